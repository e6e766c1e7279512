// sulvenor: reflection-file layouts, index treatment and ordering.
#include <cmath>
#include <istream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/sulvenor/observations_steps.h"
#include "tools/sulvenor/sulvenor.h"

namespace TELK_Sulvenor {

namespace fio = fortran_io;

namespace {

// Used for code 5 when the first data line does not reveal another width for the index fields.
const char* kDefault5 = "(i6,3f6.2,f8.0,f4.0,4f8.2)";

bool next_line(std::istream& in, std::string& l) {
  if (!std::getline(in, l)) return false;
  // Files with CR LF line ends leave a CR here. Without removing it, an empty line would not count
  // as blank and would not end the data.
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return true;
}

bool blank(const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; }

// Code 5: the layout from the first data line (the width of the index fields).
std::string layout_code5(const std::string& first, bool& derived) {
  derived = false;
  // With i6 and f6.2 the first index fills columns 7 to 12 and its point stands in column 10,
  // which is position 9 counted from 0. Such a line fits the default layout.
  if (first.size() >= 10 && first[9] == '.') return kDefault5;
  const auto p = first.find('.');
  if (p == std::string::npos) return kDefault5;
  const auto q = first.find('.', p + 1);
  if (q == std::string::npos) return kDefault5;
  const int pp = static_cast<int>(p) + 1;  // 1-based position
  const int w = static_cast<int>(q - p);
  // The distance between two points is the field width w. The first field ends at column 6 + w, so
  // 6 + w - pp digits follow its point. Points in columns 11 and 19 give w = 8 and d = 3, hence
  // (i6,3f8.3,2f10.2,4f8.2).
  const int d = w - pp + 6;
  if (w < 1 || d < 0 || d > 9) return kDefault5;
  derived = true;
  return "(i6,3f" + std::to_string(w) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
}

// The layout of the codes that have a fixed one (empty for the others).
std::string fixed_layout(int code) {
  // Codes 3, 5 and 7 take their layout from the file and code 1 is read in free format, so these
  // get an empty string.
  switch (code) {
    case 0: return "(3i4,2f8.2)";
    case 2: return "(i6,3f7.3,2f10.2,3f8.2)";
    case 4: return "(i6,3i4,2f10.2,4f8.2)";
    case 6: return "(i4,3f6.2,2f10.2,4f8.2)";
    case 8: return "(i8,6f8.3,2f10.2)";
    case 9: return "(i6,3f10.4,2f10.2,4f8.2)";
    default: return std::string();
  }
}

// Code 3: a title line, the layout and the wavelength.
bool read_header3(Reduction_Run& run, std::istream& input, std::string& layout) {
  std::string title, wave;
  if (!next_line(input, title) || !next_line(input, layout) || !next_line(input, wave)) return false;
  run.last_line = wave;
  float lam = 0.0f;
  // If the line does not start with a readable number, the wavelength set before stays in force.
  if (fio::read_list(wave, {&lam}).status == 0) run.set.lambda = lam;
  const auto a = layout.find_first_not_of(' ');
  layout = a == std::string::npos ? std::string() : layout.substr(a);
  while (!layout.empty() && layout.back() == ' ') layout.pop_back();
  return true;
}

// Code 7: header lines up to the layout, one more line, and with k the
// propagation vectors; the header is kept for the .int file.
bool read_header7(Reduction_Run& run, std::istream& input, std::string& layout, std::vector<Vec3>& kvecs) {
  Reduction_Settings& s = run.set;
  std::string l;
  bool found = false;
  int lineno = 0;
  // Each line passed is stored in header7, because Write_Reduced_Int copies the header to the .int
  // file. The first line that starts with a parenthesis is the layout, of which at most 50
  // characters are used.
  while (next_line(input, l)) {
    ++lineno;
    run.header7 += l + '\n';
    if (!l.empty() && l[0] == '(') {
      layout = l.substr(0, l.find_last_not_of(' ') + 1).substr(0, 50);
      found = true;
      break;
    }
  }
  if (!found) return false;
  if (!next_line(input, l)) return false;
  ++lineno;
  run.header7 += l + '\n';
  run.last_line = l;
  if (s.kvec_given) {
    int nk = 0;
    // lineno counts the lines already accepted, so the message names the next one.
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
  // The closing parenthesis is replaced by a text field for the mark of dubious groups that line7
  // appends: (3i4,2f8.2,i4,4f8.2) becomes (3i4,2f8.2,i4,4f8.2,a).
  run.layout7 = lay + ",a)";
  return true;
}

// The numbers of one data line as read, before the index treatment.
struct Raw_Line {
  // Integer index fields are read into these and copied to r.h by treat_indices; layouts with real
  // indices fill r.h directly.
  int ih = 0, ik = 0, il = 0, dummy = 0;
  float I = 0.0f, sg = 0.0f;
};

// One data line in the layout of its code; false when it cannot be read.
bool read_fields(int code, bool kvec_given, const fio::Format& fmt, const std::string& l, Observed_Reflection& r,
                 Raw_Line& w) {
  auto& an = r.angles;
  // The targets must follow the order of the fields in the layout. Codes 0, 1, 2 and 8 do not fill
  // angles[0]; scattering_angle computes it for them.
  switch (code) {
    case 0: return fmt.read({l}, {&w.ih, &w.ik, &w.il, &w.I, &w.sg}).status == 0;
    case 1: return fio::read_list(l, {&r.h[0], &r.h[1], &r.h[2], &w.I, &w.sg}).status == 0;
    case 2:
      return fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &w.I, &w.sg, &an[1], &an[2], &an[3]}).status == 0;
    case 3:
      return fmt.read({l}, {&w.ih, &w.ik, &w.il, &w.I, &w.sg, &w.dummy, &an[0], &an[1], &an[2], &an[3]}).status == 0;
    case 4:
      return fmt.read({l}, {&r.numor, &w.ih, &w.ik, &w.il, &w.I, &w.sg, &an[0], &an[1], &an[2], &an[3]}).status == 0;
    case 5:
    case 6:
    case 9:
      return fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &w.I, &w.sg, &an[0], &an[1], &an[2], &an[3]})
                 .status == 0;
    case 7:
      return (kvec_given ? fmt.read({l}, {&w.ih, &w.ik, &w.il, &r.ivk, &w.I, &w.sg, &r.cod, &r.further[0],
                                          &r.further[1], &r.further[2], &r.further[3]})
                         : fmt.read({l}, {&w.ih, &w.ik, &w.il, &w.I, &w.sg, &r.cod, &r.further[0], &r.further[1],
                                          &r.further[2], &r.further[3]}))
                 .status == 0;
    case 8:
      return fmt.read({l}, {&r.numor, &r.h[0], &r.h[1], &r.h[2], &an[1], &an[3], &an[2], &w.I, &w.sg}).status == 0;
    default: return false;
  }
}

// The line that ends the data of its code: zero indices, or numor 0 for code 4.
bool end_marker(int code, const Raw_Line& w, const Observed_Reflection& r) {
  if (code == 0 && w.ih == 0 && w.ik == 0 && w.il == 0) return true;
  if (code == 4 && r.numor == 0) return true;
  // With propagation vectors, indices 0 0 0 and a vector number other than 0 are a genuine
  // satellite of the origin, so the vector number must be zero too.
  return code == 7 && w.ih == 0 && w.ik == 0 && w.il == 0 && r.ivk == 0;
}

void say_removed(Reduction_Run& run, const Vec3& h) {
  run.say(" => Removed reflection (non-integer): " + fio::write_F(h[0], 8, 3) + fio::write_F(h[1], 8, 3) +
          fio::write_F(h[2], 8, 3));
}

// The indices: with k added (code 7), transformed, rounded or kept as real;
// false for a reflection that is removed.
bool treat_indices(Reduction_Run& run, int code, Observed_Reflection& r, const Raw_Line& w,
                   const std::vector<Vec3>& kvecs, long long data_line, const std::string& l) {
  Reduction_Settings& s = run.set;
  const bool integer_indices = code == 0 || code == 3 || code == 4;
  if (code == 7) {
    r.h = {static_cast<float>(w.ih), static_cast<float>(w.ik), static_cast<float>(w.il)};
    if (s.kvec_given && r.ivk != 0) {
      // Checked before ivk - 1 is used as an index into kvecs.
      if (r.ivk < 0 || r.ivk > static_cast<int>(kvecs.size()))
        run.stop(" => Error in " + s.input_name + ", data line " + std::to_string(data_line) +
                 ": the propagation vector number " + std::to_string(r.ivk) + " is not in 1.." +
                 std::to_string(kvecs.size()) + ": " + l);
      const Vec3& k = kvecs[static_cast<std::size_t>(r.ivk - 1)];
      // The vector is added before the transformation, so that the matrix acts on the full
      // position: (1, 0, 2) with k = (0.5, 0, 0) becomes (1.5, 0, 2).
      for (int c = 0; c < 3; ++c) r.h[c] += k[c];
    }
    if (s.trans_given) r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
  } else if (integer_indices) {
    r.h = {static_cast<float>(w.ih), static_cast<float>(w.ik), static_cast<float>(w.il)};
    if (s.trans_given) r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
  } else if (TELK_Math_General::ZbelongV(r.h)) {
    if (s.trans_given)
      r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
    else
      for (float& x : r.h) x = static_cast<float>(fio::nint(x));
  } else if (s.kvec_given && code != 8) {
    s.real_indices = true;  // a satellite, kept as read
  } else if (!s.trans_given) {
    say_removed(run, r.h);
    return false;
  } else {
    r.h = TELK_Math_3D::mat_vec(s.trans, r.h);
    // For code 1 the matrix must lead to integers, or the reflection is dropped. Other codes keep
    // what the transformation gives.
    if (code == 1 && !TELK_Math_General::ZbelongV(r.h)) {
      say_removed(run, r.h);
      return false;
    }
  }
  return true;
}

// Scattering angle from the cell (code 7: sin(theta)/lambda).
void scattering_angle(Reduction_Run& run, int code, Observed_Reflection& r, const std::string& l) {
  const Reduction_Settings& s = run.set;
  auto& an = r.angles;
  if (code == 7) an[0] = TELK_Reflections_Utilities::Hs_R(r.h, s.cell);
  // These layouts contain no scattering angle, so it must be calculated. The other codes bring
  // their own, which is replaced when both cell and wavelength are known.
  const bool always = code == 0 || code == 1 || code == 2 || code == 8;
  if (code != 7 && (always || (s.cell_given && s.wave_given))) {
    const float st = TELK_Reflections_Utilities::Hs_R(r.h, s.cell);
    const float x = s.lambda * st;
    // The arcsine has no value above 1. The negated form also stops on a NaN, which x > 1 would
    // let pass.
    if (!(x <= 1.0f))
      run.stop(" => Error in " + s.input_name + ": the reflection " + fio::write_F(r.h[0], 8, 3) +
               fio::write_F(r.h[1], 8, 3) + fio::write_F(r.h[2], 8, 3) +
               " lies beyond the limiting sphere of the wavelength: " + l);
    // Bragg's law: sin(theta) is lambda times sin(theta)/lambda. A wavelength of 1 and a value of
    // 0.5 give theta = 30 and an angle of 60 degrees.
    an[0] = 2.0f * TELK_Math_General::Asind_sp(x);
  }
}

// The data lines up to the end of the file, a blank line (free format passes
// over them), an unreadable line or the end marker of the code.
void read_data_lines(Reduction_Run& run, std::istream& input, const fio::Format& fmt, const std::vector<Vec3>& kvecs,
                     std::string pending, bool have_pending) {
  const int code = run.set.format_code;
  std::string l;
  long long data_line = 0;
  for (;;) {
    // The line that was read to find the layout of code 5 is used once as data, so the first
    // reflection is not lost.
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
    // Comment lines among the data are added to the header and so appear at the top of the .int
    // file.
    if (code == 7 && (l[0] == '#' || l[0] == '!')) {
      run.header7 += l + '\n';
      continue;
    }
    run.last_line = l;
    Observed_Reflection r;
    Raw_Line w;
    // An unreadable line ends the data without an error; the observations read so far are kept.
    if (!read_fields(code, run.set.kvec_given, fmt, l, r, w)) break;
    if (end_marker(code, w, r)) break;
    // The second line must be passed over before treat_indices can skip the reflection, or it
    // would be taken for the next reflection. Its contents are not used.
    if (code == 2) {  // the second line of the pair
      std::string second;
      next_line(input, second);
    }
    if (!treat_indices(run, code, r, w, kvecs, data_line, l)) continue;
    scattering_angle(run, code, r, l);
    detail::Guard_Intensity(code, w.I, w.sg);
    r.intensity = w.I;
    r.sigma = w.sg;
    run.obs.push_back(r);
  }
}

}  // namespace

namespace detail {

void Guard_Intensity(int code, float& I, float& sg) {
  if (code == 0 || code == 1 || code == 7) {
    // The intensity is raised first, so the sigma derived from it is at least 0.01. An intensity
    // of 400 without a sigma gets 20, the error of a plain count.
    I = std::max(I, 0.0001f);
    if (sg < 0.00001f) sg = std::sqrt(std::fabs(I));
  }
  // For the other codes these limits keep both values positive, which the weights 1/sigma² and the
  // division by the mean in Average_Equivalents need.
  if (I <= 0.0f) I = 0.001f;
  if (sg <= 0.0f) sg = 0.004f;
}

}  // namespace detail

// Fills run.obs in file order. Missing cell or wavelength data is reported before anything is
// read, for the codes that must calculate the angle. A header that cannot be read, or a code
// outside 0..9, leaves the list as it was.
void Read_Observations(Reduction_Run& run, std::istream& input) {
  Reduction_Settings& s = run.set;
  const int code = s.format_code;
  const bool needs_cell = code == 0 || code == 1 || code == 2 || code == 7 || code == 8;
  const bool needs_wave = code == 0 || code == 1 || code == 2 || code == 8;
  if (needs_cell && !s.cell_given) run.stop(fio::write_list({std::string(" => UNIT CELL not GIVEN! Modify your input file.")}));
  if (needs_wave && !s.wave_given) run.stop(fio::write_list({std::string(" => WAVELENGTH not GIVEN! Modify your input file.")}));
  if (code < 0 || code > 9) return;

  std::string layout = fixed_layout(code);
  std::string pending;  // code 5: the first line, read again as data
  bool have_pending = false;
  std::vector<Vec3> kvecs;  // code 7: the propagation vectors of the header
  if (code == 3) {
    if (!read_header3(run, input, layout)) return;
  } else if (code == 5) {
    if (!next_line(input, pending)) return;
    have_pending = true;
    layout = layout_code5(pending, run.derived_layout);
    if (run.derived_layout) run.say(fio::write_list({std::string("=> Will use format "), layout}));
  } else if (code == 7) {
    if (!read_header7(run, input, layout, kvecs)) return;
  }
  run.format_layout = layout;
  fio::Format fmt;
  // Code 1 has no layout; its lines go through the free-format reader and fmt stays unused.
  if (!layout.empty()) {
    fmt = fio::Format::parse(layout);
    if (!fmt.ok()) run.stop(" => Error in " + s.input_name + ": the layout " + layout + " cannot be used: " + fmt.error());
  }
  read_data_lines(run, input, fmt, kvecs, pending, have_pending);
}

// Sorts by angles[0], on which Average_Equivalents relies. It must run before any groups exist,
// since these refer to observations by position.
void Order_Observations(Reduction_Run& run) {
  const int n = static_cast<int>(run.obs.size());
  std::vector<float> key(run.obs.size());
  for (int i = 0; i < n; ++i) key[static_cast<std::size_t>(i)] = run.obs[static_cast<std::size_t>(i)].angles[0];
  std::vector<int> indx;
  TELK_Math_General::Sort_R(key, n, indx);
  std::vector<Observed_Reflection> sorted;
  sorted.reserve(run.obs.size());
  // Sort_R delivers positions counted from 1, hence the -1.
  for (int i = 0; i < n; ++i) sorted.push_back(run.obs[static_cast<std::size_t>(indx[static_cast<std::size_t>(i)] - 1)]);
  run.obs.swap(sorted);
}

}  // namespace TELK_Sulvenor
