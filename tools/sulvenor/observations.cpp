// sulvenor: reflection-file layouts, index treatment and ordering.
#include <cmath>
#include <istream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/sulvenor/sulvenor.h"

namespace TELK_Sulvenor {

namespace fio = fortran_io;

namespace {

const char* kDefault5 = "(i6,3f6.2,f8.0,f4.0,4f8.2)";

bool next_line(std::istream& in, std::string& l) {
  if (!std::getline(in, l)) return false;
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return true;
}

bool blank(const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; }

// Code 5: the layout from the first data line (the width of the index fields).
std::string layout_code5(const std::string& first, bool& derived) {
  derived = false;
  if (first.size() >= 10 && first[9] == '.') return kDefault5;
  const auto p = first.find('.');
  if (p == std::string::npos) return kDefault5;
  const auto q = first.find('.', p + 1);
  if (q == std::string::npos) return kDefault5;
  const int pp = static_cast<int>(p) + 1;  // 1-based position
  const int w = static_cast<int>(q - p);
  const int d = w - pp + 6;
  if (w < 1 || d < 0 || d > 9) return kDefault5;
  derived = true;
  return "(i6,3f" + std::to_string(w) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
}

}  // namespace

void Read_Observations(Reduction_Run& run, std::istream& input) {
  Reduction_Settings& s = run.set;
  const int code = s.format_code;
  const bool needs_cell = code == 0 || code == 1 || code == 2 || code == 7 || code == 8;
  const bool needs_wave = code == 0 || code == 1 || code == 2 || code == 8;
  if (needs_cell && !s.cell_given) run.stop(fio::write_list({std::string(" => UNIT CELL not GIVEN! Modify your input file.")}));
  if (needs_wave && !s.wave_given) run.stop(fio::write_list({std::string(" => WAVELENGTH not GIVEN! Modify your input file.")}));
  if (code < 0 || code > 9) return;

  std::string layout;
  switch (code) {
    case 0: layout = "(3i4,2f8.2)"; break;
    case 2: layout = "(i6,3f7.3,2f10.2,3f8.2)"; break;
    case 4: layout = "(i6,3i4,2f10.2,4f8.2)"; break;
    case 6: layout = "(i4,3f6.2,2f10.2,4f8.2)"; break;
    case 8: layout = "(i8,6f8.3,2f10.2)"; break;
    case 9: layout = "(i6,3f10.4,2f10.2,4f8.2)"; break;
    default: break;
  }
  std::string l;
  std::string pending;  // code 5: the first line, read again as data
  bool have_pending = false;
  if (code == 3) {
    std::string title, wave;
    if (!next_line(input, title) || !next_line(input, layout) || !next_line(input, wave)) return;
    run.last_line = wave;
    float lam = 0.0f;
    if (fio::read_list(wave, {&lam}).status == 0) s.lambda = lam;
    const auto a = layout.find_first_not_of(' ');
    layout = a == std::string::npos ? std::string() : layout.substr(a);
    while (!layout.empty() && layout.back() == ' ') layout.pop_back();
  } else if (code == 5) {
    if (!next_line(input, pending)) return;
    have_pending = true;
    layout = layout_code5(pending, run.derived_layout);
    if (run.derived_layout) run.say(fio::write_list({std::string("=> Will use format "), layout}));
  }
  std::vector<Vec3> kvecs;  // code 7: the propagation vectors of the header
  if (code == 7) {
    bool found = false;
    int lineno = 0;
    while (next_line(input, l)) {
      ++lineno;
      run.header7 += l + '\n';
      if (!l.empty() && l[0] == '(') {
        layout = l.substr(0, l.find_last_not_of(' ') + 1).substr(0, 50);
        found = true;
        break;
      }
    }
    if (!found) return;
    if (!next_line(input, l)) return;
    ++lineno;
    run.header7 += l + '\n';
    run.last_line = l;
    if (s.kvec_given) {
      int nk = 0;
      if (!next_line(input, l) || fio::read_list(l, {&nk}).status != 0 || nk < 1)
        run.stop(" => Error in " + s.input_name + ", line " + std::to_string(lineno + 1) +
                 ": the number of propagation vectors cannot be read: " + l);
      ++lineno;
      run.header7 += l + '\n';
      for (int i = 0; i < nk; ++i) {
        int dummy = 0;
        Vec3 k{};
        if (!next_line(input, l) || fio::read_list(l, {&dummy, &k[0], &k[1], &k[2]}).status != 0)
          run.stop(" => Error in " + s.input_name + ", line " + std::to_string(lineno + 1) +
                   ": the propagation vector " + std::to_string(i + 1) + " cannot be read: " + l);
        ++lineno;
        run.header7 += l + '\n';
        kvecs.push_back(k);
      }
      s.real_indices = true;
    }
    std::string lay = layout;
    if (!lay.empty() && lay.back() == ')') lay.pop_back();
    run.layout7 = lay + ",a)";
  }
  run.format_layout = layout;
  fio::Format fmt;
  if (!layout.empty()) {
    fmt = fio::Format::parse(layout);
    if (!fmt.ok()) run.stop(" => Error in " + s.input_name + ": the layout " + layout + " cannot be used: " + fmt.error());
  }
  const bool integer_indices = code == 0 || code == 3 || code == 4;

  long long data_line = 0;
  for (;;) {
    if (have_pending) {
      l = pending;
      have_pending = false;
    } else if (!next_line(input, l)) {
      break;
    }
    // A free-format read passes over blank lines; the fixed layouts end there.
    if (blank(l) && code != 1) break;
    ++data_line;
    if (blank(l)) continue;
    if (code == 7 && (l[0] == '#' || l[0] == '!')) {
      run.header7 += l + '\n';
      continue;
    }
    run.last_line = l;
    Observed_Reflection r;
    int ih = 0, ik = 0, il = 0, dummy = 0;
    float I = 0.0f, sg = 0.0f;
    auto& an = r.angles;
    bool ok = true;
    switch (code) {
      case 0: ok = fmt.read({l}, {&ih, &ik, &il, &I, &sg}).status == 0; break;
      case 1: ok = fio::read_list(l, {&r.h[0], &r.h[1], &r.h[2], &I, &sg}).status == 0; break;
      case 2:
        ok = fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &I, &sg, &an[1], &an[2], &an[3]}).status == 0;
        break;
      case 3: ok = fmt.read({l}, {&ih, &ik, &il, &I, &sg, &dummy, &an[0], &an[1], &an[2], &an[3]}).status == 0; break;
      case 4: ok = fmt.read({l}, {&r.numor, &ih, &ik, &il, &I, &sg, &an[0], &an[1], &an[2], &an[3]}).status == 0; break;
      case 5:
      case 6:
      case 9:
        ok = fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &I, &sg, &an[0], &an[1], &an[2], &an[3]}).status == 0;
        break;
      case 7:
        ok = (s.kvec_given ? fmt.read({l}, {&ih, &ik, &il, &r.ivk, &I, &sg, &r.cod, &r.further[0], &r.further[1],
                                            &r.further[2], &r.further[3]})
                           : fmt.read({l}, {&ih, &ik, &il, &I, &sg, &r.cod, &r.further[0], &r.further[1],
                                            &r.further[2], &r.further[3]}))
                 .status == 0;
        break;
      case 8: ok = fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &an[1], &an[3], &an[2], &I, &sg}).status == 0; break;
      default: ok = false;
    }
    if (!ok) break;
    if (code == 0 && ih == 0 && ik == 0 && il == 0) break;
    if (code == 4 && r.numor == 0) break;
    if (code == 7 && ih == 0 && ik == 0 && il == 0 && r.ivk == 0) break;
    if (code == 2) {  // the second line of the pair
      std::string second;
      next_line(input, second);
    }

    // Index treatment.
    if (code == 7) {
      r.h = {static_cast<float>(ih), static_cast<float>(ik), static_cast<float>(il)};
      if (s.kvec_given && r.ivk != 0) {
        if (r.ivk < 0 || r.ivk > static_cast<int>(kvecs.size()))
          run.stop(" => Error in " + s.input_name + ", data line " + std::to_string(data_line) +
                   ": the propagation vector number " + std::to_string(r.ivk) + " is not in 1.." +
                   std::to_string(kvecs.size()) + ": " + l);
        const Vec3& k = kvecs[static_cast<std::size_t>(r.ivk - 1)];
        for (int c = 0; c < 3; ++c) r.h[c] += k[c];
      }
      if (s.trans_given) r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
    } else if (integer_indices) {
      r.h = {static_cast<float>(ih), static_cast<float>(ik), static_cast<float>(il)};
      if (s.trans_given) r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
    } else if (TELK_Math_General::ZbelongV(r.h)) {
      if (s.trans_given)
        r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
      else
        for (float& x : r.h) x = static_cast<float>(fio::nint(x));
    } else if (s.kvec_given && code != 8) {
      s.real_indices = true;  // a satellite, kept as read
    } else if (!s.trans_given) {
      run.say(" => Removed reflection (non-integer): " + fio::write_F(r.h[0], 8, 3) + fio::write_F(r.h[1], 8, 3) +
              fio::write_F(r.h[2], 8, 3));
      continue;
    } else {
      r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
      if (code == 1 && !TELK_Math_General::ZbelongV(r.h)) {
        run.say(" => Removed reflection (non-integer): " + fio::write_F(r.h[0], 8, 3) + fio::write_F(r.h[1], 8, 3) +
                fio::write_F(r.h[2], 8, 3));
        continue;
      }
    }

    // Scattering angle from the cell (code 7: sin(theta)/lambda).
    if (code == 7) an[0] = TELK_Reflections_Utilities::Hs_R(r.h, s.cell);
    const bool always = code == 0 || code == 1 || code == 2 || code == 8;
    if (code != 7 && (always || (s.cell_given && s.wave_given))) {
      const float st = TELK_Reflections_Utilities::Hs_R(r.h, s.cell);
      const float x = s.lambda * st;
      if (!(x <= 1.0f))
        run.stop(" => Error in " + s.input_name + ": the reflection " + fio::write_F(r.h[0], 8, 3) +
                 fio::write_F(r.h[1], 8, 3) + fio::write_F(r.h[2], 8, 3) +
                 " lies beyond the limiting sphere of the wavelength: " + l);
      an[0] = 2.0f * TELK_Math_General::Asind_sp(x);
    }

    // Intensity and sigma guards.
    if (code == 0 || code == 1 || code == 7) {
      I = std::max(I, 0.0001f);
      if (sg < 0.00001f) sg = std::sqrt(std::fabs(I));
    }
    if (I <= 0.0f) I = 0.001f;
    if (sg <= 0.0f) sg = 0.004f;
    r.intensity = I;
    r.sigma = sg;
    run.obs.push_back(r);
  }
}

void Order_Observations(Reduction_Run& run) {
  const int n = static_cast<int>(run.obs.size());
  std::vector<float> key(run.obs.size());
  for (int i = 0; i < n; ++i) key[static_cast<std::size_t>(i)] = run.obs[static_cast<std::size_t>(i)].angles[0];
  std::vector<int> indx;
  TELK_Math_General::Sort_R(key, n, indx);
  std::vector<Observed_Reflection> sorted;
  sorted.reserve(run.obs.size());
  for (int i = 0; i < n; ++i) sorted.push_back(run.obs[static_cast<std::size_t>(indx[static_cast<std::size_t>(i)] - 1)]);
  run.obs.swap(sorted);
}

}  // namespace TELK_Sulvenor
