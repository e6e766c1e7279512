// Observed reflections and clusters of overlapped reflections, and their
// listings against the calculated structure factors.
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

namespace RU = TELK_Reflections_Utilities;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// The values of a file read one after another, a line that holds fewer
// values than asked for taking the rest from the next ones.
class Value_Stream {
 public:
  // Takes in the whole stream at once, so the file is not needed after construction.
  explicit Value_Stream(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
  }
  // Counts all lines of the file, not those still unread. The cluster reader uses it as an upper
  // bound on the number of observations.
  std::size_t size() const { return lines_.size(); }
  // The next line's first n values; false (nothing consumed) on a bad value
  // or the end of the file.
  bool next(std::vector<std::string>& v, std::size_t n) {
    v.clear();
    // The position advances in a local copy and is stored only on success, which is what leaves a
    // failed call without effect.
    std::size_t l = line_;
    while (v.size() < n && l < lines_.size()) {
      std::string t = lines_[l++];
      // Commas, tabs and carriage returns count as blanks, so "1,0,2" is three values and Windows
      // line ends do no harm.
      for (char& c : t)
        if (c == ',' || c == '\t' || c == '\r') c = ' ';
      // Words beyond the n-th are dropped, because the next call begins on a new line. With n = 5,
      // a line of 3 words followed by one of 4 takes 2 from the second and discards its other 2.
      for (const auto& w : text::words_of(t))
        if (v.size() < n) v.push_back(w);
    }
    if (v.size() < n) return false;
    line_ = l;
    return true;
  }
  // Stops at the end of the file when fewer lines are left than asked for.
  void skip(std::size_t n) { line_ = std::min(lines_.size(), line_ + n); }

 private:
  std::vector<std::string> lines_;
  std::size_t line_ = 0;
};

bool to_int(const std::string& s, int& v) { return fortran_io::read_list(s, {&v}).status == 0; }
bool to_real(const std::string& s, float& v) { return fortran_io::read_list(s, {&v}).status == 0; }

// Only records the error, with the message cut to 256 characters. The caller has to test
// Read_Error after reading.
void open_error(Observed_Data& o, const std::string& name) {
  o.Read_Error = true;
  o.Read_Error_Message = ("  Error opening the file: " + text::strip(name)).substr(0, 256);
}

// Ascending sin(theta)/lambda order of the library's sort (1-based).
std::vector<int> order_by(const std::vector<float>& s) {
  std::vector<int> idx;
  TELK_Math_General::Sort_R(s, static_cast<int>(s.size()), idx);
  idx.resize(s.size());
  return idx;
}

}  // namespace

void Read_Observed_Reflections(Quistrel_Run& r, const std::string& filename, bool friedel) {
  Observed_Data& o = r.Obs;
  // Everything from an earlier read is dropped first, so a file that cannot be opened leaves an
  // empty list.
  o.Reflex = RU::Reflection_List_Type{};
  o.Positions.clear();
  int lun = 0;
  TELK_String_Utilities::Get_LogUnit(lun);
  TELK_Messages::Console::Write_Scroll_Text("  Logical unit " + std::to_string(lun));
  std::ifstream f(text::strip(filename));
  if (!f) {
    open_error(o, filename);
    return;
  }
  Value_Stream vs(f);
  // The name decides the format, and ".int" may stand anywhere in it, in lower case only.
  const bool int_file = filename.find(".int") != std::string::npos;
  struct Row {
    IVec3 h{};
    float fobs = 0, sig = 0, tth = 0, s = 0;
  };
  std::vector<Row> rows;
  std::vector<std::string> v;
  if (int_file) {
    // Such a file has two lines before the one whose first value is the wavelength. The
    // reflections start on the line after that.
    vs.skip(2);
    if (vs.next(v, 1)) to_real(v[0], o.Lambda_Obs);
  }
  // Rows hold the three indices, the observed value and its sigma. An .int row goes on with three
  // values that are checked but not kept, and the scattering angle 2theta.
  const std::size_t nvals = int_file ? 9 : 5;
  while (vs.next(v, nvals)) {
    Row w;
    float dummy = 0;
    bool ok = to_int(v[0], w.h[0]) && to_int(v[1], w.h[1]) && to_int(v[2], w.h[2]) && to_real(v[3], w.fobs) &&
              to_real(v[4], w.sig);
    if (ok && int_file)
      ok = to_real(v[5], dummy) && to_real(v[6], dummy) && to_real(v[7], dummy) && to_real(v[8], w.tth);
    // The first row that does not convert ends the reading without an error, and the rows before
    // it are kept.
    if (!ok) break;
    // Negative intensities of an .int file become a tiny positive value, so they add practically
    // nothing to the observed sum.
    if (int_file && w.fobs < 0.0f) w.fobs = 1e-5f;
    rows.push_back(w);
  }
  if (int_file) {
    // With 2theta = 60 degrees and a wavelength of 1.5, S is sin(30)/1.5 = 0.3333. Without a
    // wavelength S is 0, which avoids the division. These rows keep the order of the file.
    for (auto& w : rows) w.s = o.Lambda_Obs > 0 ? TELK_Math_General::Sind_sp(0.5f * w.tth) / o.Lambda_Obs : 0.0f;
  } else {
    std::vector<float> s;
    // A plain file has no angles, so S comes from the indices and the cell, and the rows are
    // sorted by it.
    for (auto& w : rows) s.push_back(w.s = RU::Hs_I(w.h, r.Cell));
    std::vector<Row> sorted;
    for (int k : order_by(s)) sorted.push_back(rows[static_cast<std::size_t>(k - 1)]);
    rows.swap(sorted);
  }
  o.Reflex.NRef = static_cast<int>(rows.size());
  o.Obs_Sum = 0.0;
  for (const auto& w : rows) {
    RU::Reflection_Type ref;
    ref.H = w.h;
    ref.Mult = RU::Hkl_MultI(w.h, r.SpG, friedel);
    ref.Fobs = w.fobs;
    ref.SFobs = w.sig;
    ref.S = w.s;
    o.Reflex.Ref.push_back(ref);
    // A plain file gives no positions: they come from sin(theta)/lambda.
    o.Positions.push_back(int_file ? w.tth : 0.0f);
    // check_observations later requires this sum to be above zero.
    o.Obs_Sum += std::fabs(w.fobs);
  }
}

void Read_Observed_Clusters(Quistrel_Run& r, const std::string& filename, bool friedel) {
  Observed_Data& o = r.Obs;
  o.Reflex = RU::Reflection_List_Type{};
  o.Obs = Observation_List_Type{};
  o.Positions.clear();
  std::ifstream f(text::strip(filename));
  if (!f) {
    open_error(o, filename);
    return;
  }
  Value_Stream vs(f);
  std::vector<std::string> v;
  if (filename.find(".int") != std::string::npos || filename.find(".INT") != std::string::npos) {
    vs.skip(2);
    if (vs.next(v, 1)) to_real(v[0], o.Lambda_Obs);
  }
  Observation_Type cur;
  // Each successful read uses up at least one line, so the number of observations cannot pass the
  // number of lines.
  while (static_cast<std::size_t>(o.Obs.NObs) < vs.size() && vs.next(v, 6)) {
    IVec3 h{};
    float g = 0, sg = 0;
    int code = 0;
    if (!(to_int(v[0], h[0]) && to_int(v[1], h[1]) && to_int(v[2], h[2]) && to_real(v[3], g) && to_real(v[4], sg) &&
          to_int(v[5], code)))
      break;
    cur.H.push_back(h);
    cur.Icod.push_back(code);
    ++cur.Nref;
    // A positive value closes the cluster. Three rows with 0, 0 and 125 make one observation of
    // three reflections with Gobs = 125. Rows at the end of the file that no positive value
    // follows are not stored.
    if (g > 0.0f) {
      cur.Gobs = g;
      cur.SGobs = sg;
      o.Obs.Ob.push_back(cur);
      ++o.Obs.NObs;
      cur = Observation_Type{};
    }
  }
  o.Obs_Sum = 0.0;
  for (const auto& c : o.Obs.Ob) o.Obs_Sum += c.Gobs;
  // Every reflection read, in sin(theta)/lambda order; equivalent ones that
  // follow each other share one entry of the reflection list.
  struct Member {
    // Where the reflection came from: the observation and the place within it, both counted from
    // 0.
    int obs, pos;
    float s;
  };
  std::vector<Member> all;
  std::vector<float> s;
  for (int j = 0; j < o.Obs.NObs; ++j)
    for (int m = 0; m < o.Obs.Ob[j].Nref; ++m) {
      const float sv = RU::Hs_I(o.Obs.Ob[j].H[m], r.Cell);
      all.push_back({j, m, sv});
      s.push_back(sv);
    }
  // Zero marks a reflection without a list entry. The loop below gives each one a number from 1
  // upwards.
  for (auto& c : o.Obs.Ob) c.Ind.assign(static_cast<std::size_t>(c.Nref), 0);
  const std::vector<int> idx = order_by(s);
  std::size_t p = 0;
  while (p < idx.size()) {
    // The sort counts from 1, hence the subtraction.
    const Member& head = all[static_cast<std::size_t>(idx[p] - 1)];
    const IVec3 h = o.Obs.Ob[head.obs].H[head.pos];
    RU::Reflection_Type ref;
    ref.H = h;
    ref.Mult = RU::Hkl_MultI(h, r.SpG, friedel);
    ref.S = head.s;
    o.Reflex.Ref.push_back(ref);
    // Taken after the push, so entry numbers count from 1, as resolution_cut and
    // Write_Cluster_Factors expect.
    const int entry = static_cast<int>(o.Reflex.Ref.size());
    o.Obs.Ob[head.obs].Ind[head.pos] = entry;
    ++p;
    while (p < idx.size()) {
      const Member& m = all[static_cast<std::size_t>(idx[p] - 1)];
      // Equivalent reflections have the same S and so lie close together after sorting. Each is
      // compared with the head of the group, and the first one that is not equivalent starts a new
      // entry.
      if (!RU::Hkl_EquivI(o.Obs.Ob[m.obs].H[m.pos], h, r.SpG, friedel)) break;
      o.Obs.Ob[m.obs].Ind[m.pos] = entry;
      ++p;
    }
  }
  o.Reflex.NRef = static_cast<int>(o.Reflex.Ref.size());
  o.Positions.assign(o.Reflex.Ref.size(), 0.0f);
}

// ---- Listings

namespace {

void title(std::ostream& lun, const std::string& radiation, bool clusters) {
  const bool neutrons = radiation == "NUC" || radiation == "nuc";
  const std::string kind = neutrons ? "(NEUTRONS)" : "(X-RAYS)";
  const std::string t = clusters ? "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS" + kind
                                 : "    LIST OF REFLECTIONS AND STRUCTURE FACTORS" + kind;
  // The underline is four shorter than the title because the title begins with four blanks.
  lun << "\n\n" << t << "\n    " << std::string(t.size() - 4, '=') << "\n\n";
}

std::string hkl_mult(const RU::Reflection_Type& h) {
  return write_I(h.H[0], 4) + write_I(h.H[1], 4) + write_I(h.H[2], 4) + write_I(h.Mult, 5);
}

}  // namespace

void Write_Reflection_Factors(std::ostream& lun, const Quistrel_Run& r) {
  title(lun, r.Cost.Radiation_Kind, false);
  lun << "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     Delta/Sigma\n\n";
  const float s = r.Obs.Scale_Factor;
  double dsum = 0.0, osum = 0.0;
  for (int i = 0; i < r.Obs.Reflex.NRef; ++i) {
    const auto& h = r.Obs.Reflex.Ref[static_cast<std::size_t>(i)];
    const float delta = h.Fobs - s * h.Fc;
    // The sigma is held at 1e-4 or more, so a reflection with zero sigma does not divide by zero.
    lun << hkl_mult(h) << write_F(h.S, 12, 5) << write_F(h.Fobs / s, 12, 5) << write_F(h.SFobs, 12, 5)
        << write_F(h.Fc, 12, 5) << write_F(delta, 12, 5) << write_F(delta / std::max(h.SFobs, 1e-4f), 12, 5) << "\n";
    dsum += std::fabs(delta);
    osum += h.Fobs;
  }
  // Differences of 5 in total against an observed sum of 100 give 5 per cent. An empty or all-zero
  // list gives 0.
  const double rf = osum != 0.0 ? 100.0 * dsum / osum : 0.0;
  lun << "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = " << write_F(rf, 12, 5) << "\n";
}

void Write_Cluster_Factors(std::ostream& lun, Quistrel_Run& r) {
  title(lun, r.Cost.Radiation_Kind, true);
  lun << "   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    Delta/Sigma\n\n";
  double sfc = 0.0;
  for (const auto& h : r.Obs.Reflex.Ref) sfc += std::fabs(h.Fc);
  // Recalculated from the current structure factors and stored in r, which is why r is not const
  // here. An observed sum of 5000 against 2500 gives a scale of 2. A vanishing calculated sum
  // gives 1 instead of a division by zero.
  r.Obs.Scale_Factor = sfc > 1e-7 ? static_cast<float>(r.Obs.Obs_Sum / sfc) : 1.0f;
  const float s = r.Obs.Scale_Factor;
  double dsum = 0.0, osum = 0.0;
  for (const auto& c : r.Obs.Obs.Ob) {
    double g = 0.0;
    for (int m = 0; m < c.Nref; ++m) {
      const int k = c.Ind[static_cast<std::size_t>(m)];
      // Passes over entries that do not point into the reflection list.
      if (k < 1 || k > r.Obs.Reflex.NRef) continue;
      const auto& h = r.Obs.Reflex.Ref[static_cast<std::size_t>(k - 1)];
      lun << hkl_mult(h) << write_F(h.S, 12, 5) << std::string(24, ' ') << write_F(h.Fc, 12, 5) << "\n";
      g += h.Fc;
    }
    // The observation is brought to the scale of the calculated values: Gobs = 300 with a scale of
    // 2 is 150, and members of 100 and 45 leave a delta of 5.
    const double go = c.Gobs / s, so = c.SGobs / s, delta = go - g;
    lun << std::string(29, ' ') << write_F(go, 12, 5) << write_F(so, 12, 5) << write_F(g, 12, 5)
        << write_F(delta, 12, 5) << write_F(delta / std::max(so, 1e-4), 12, 5) << "\n";
    dsum += std::fabs(delta);
    osum += go;
  }
  const double rf = osum != 0.0 ? 100.0 * dsum / osum : 0.0;
  lun << "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = " << write_F(rf, 12, 5) << "\n";
}

}  // namespace TELK_Quistrel
