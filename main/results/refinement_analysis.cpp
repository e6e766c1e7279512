/*
 * Judges how well one pattern has been refined and prints the result as a listing, with an
 * optional second stream of short tagged records. Write_Refinement_Analysis drives the work: phase
 * intensities become fractions, a simulated counting residual is formed, the refined parameters
 * are classed, and overlapping reflections are reduced to an effective number. That number, set
 * against the count of intensity parameters, feeds the ratios, the degrees of freedom and the
 * closing assessment. The fractions must come first, because the caller's Sum_Io is overwritten in
 * place and both the reflection step and the phase table read it as fractions.
 */
#include "main/results/refinement_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <span>
#include <string>

#include "lib/maths/general/math_general.h"
#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/background.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Refinement_Analysis {

namespace {

namespace fio = fortran_io;
using V = fio::Value;
// Multiples p of a reflection's width used as overlap windows. The three-element arrays E, S, Rr,
// dof and chi share this order, and the listing labels them by position, so reordering the levels
// would mislabel the output.
constexpr std::array<float, 3> Levels{1.0f, 0.5f, 0.25f};

// One formatted statement: every record on its own line.
void put(std::ostream& o, std::string_view fmt, const std::vector<V>& v = {}) {
  // A slash in the format ends a record, so one call can give several lines. Values are consumed
  // in order and must match the descriptors in number and kind.
  for (const auto& r : fio::Format::parse(fmt).write(v)) o << r << '\n';
}
V I(long long v) { return v; }
// An infinity or NaN is printed as zero, so a failed division or root does not reach the
// formatter.
V R(double v) { return std::isfinite(v) ? v : 0.0; }
V A(const std::string& s) { return s; }

// A zero divisor yields 0 instead of an infinity, so an empty sum or a zero wavelength leaves a
// plain zero in the listing.
double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// ---- Steps 1 and 2 -----------------------------------------------------
struct Pattern_Figures {
  double B_avg = 0.0, RF_avg = 0.0;  // weighted averages of the phases
  std::array<double, 4> Region{};    // sum of Y - YC by quarter
  double Exp_Rp = 0.0, Exp_cRp = 0.0;
};

// Works in two passes because the total must be complete before the first division. Sums of 30 and
// 10 become 0.75 and 0.25; with R_Bragg of 4 and 8, B_avg is 3 + 2 = 5. Phases with Irf 4 stay out
// of the total and keep their raw sum, so later readers must test Irf before using Sum_Io as a
// fraction.
void phase_fractions(const Control_File_Model& m, int n, int nph, Phase_Inputs& in, Pattern_Figures& f) {
  double total = 0.0;
  for (int j = 0; j < nph; ++j)
    if (m.In_Pattern(j + 1, n).Irf != 4) total += in.Sum_Io[static_cast<std::size_t>(j)];
  for (int j = 0; j < nph; ++j) {
    if (m.In_Pattern(j + 1, n).Irf == 4) continue;
    const auto u = static_cast<std::size_t>(j);
    in.Sum_Io[u] = static_cast<float>(ratio(in.Sum_Io[u], total));
    f.B_avg += in.Sum_Io[u] * in.R_Bragg[u];
    f.RF_avg += in.Sum_Io[u] * in.R_F[u];
  }
}

// The spans borrow the pattern's arrays without copying them. The caller must keep npts within the
// size of Y; TXV may be shorter and is cut to its own length here.
std::vector<char> excluded_points(const Run_Model::Pattern_Record& pat, int npts) {
  Cycle_Statistics::Pattern_Points pts;
  const auto N = static_cast<std::size_t>(npts);
  pts.y = std::span<const float>(pat.Y.data(), N);
  pts.excl_low = pat.Excl_Low;
  pts.excl_high = pat.Excl_High;
  pts.equal_step = pat.Const_Step != 0;
  pts.thmin = pat.Thmin;
  pts.step = pat.Step;
  pts.txv = std::span<const float>(pat.TXV.data(), std::min(N, pat.TXV.size()));
  return Cycle_Statistics::Excluded_Points(pts);
}

// Simulated residuals of Poisson counts and the residuals by quarter, over
// the points of the cycles: those no reflection reaches only when the
// background is refined at every point.
void expected_rp(const Control_File_Model& m, int n, const Cycle_Statistics::Pattern_Statistics& st,
                 const Point_Rows& pr, Pattern_Figures& f) {
  const auto& pat = m.Pattern(n);
  const bool every_point = Background_Model::Refine_All_Points(pat);
  // The count is cut to the shortest of the three arrays, since the loop reads them with the same
  // index.
  const int npts = std::min<int>(pat.NPTS, static_cast<int>(std::min({pat.Y.size(), pat.YC.size(), pat.VAR.size()})));
  const auto excl = excluded_points(pat, npts);
  // Seeded from the clock: the figure differs slightly from run to run.
  const auto now = platform::local_date_time();
  // Adding 1 keeps the millisecond seed above zero; day and month start at 1 already.
  const std::array<int, 4> seed{now.hour * 3600 + now.minute * 60 + now.second, now.millisecond + 1, now.day, now.month};
  TELK_Random_Deviates::set_random_seeds(seed);
  // Integer division sends the remainder to the last quarter: 10 points give w = 2, so the
  // quarters hold points 1-2, 3-4, 5-6 and 7-10.
  const int w = npts / 4;
  double E = 0.0;
  for (int i = 1; i <= npts; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (k < excl.size() && excl[k]) continue;
    // First greater than Last marks an empty span, a point that no reflection reaches. A point
    // without an entry in the span arrays is kept.
    if (!every_point && k < pr.First.size() && k < pr.Last.size() && pr.First[k] > pr.Last[k]) continue;
    const float y = pat.Y[k], var = pat.VAR[k];
    if (var == 0.0f) continue;  // no counting statistics to simulate
    // For Poisson counts y / var is the factor from intensity to counts. With y = 50 and var = 25,
    // r is 2 and the mean is 100 counts; a draw of 110 scales back to 55 and adds 5 to the sum.
    float r = y / var;
    // A tiny or negative factor would spoil the scaling back by 1 / r, so the intensity is then
    // taken as the count itself.
    if (r < 1.0e-4f) r = 1.0f;
    int c = 0;
    // The generator is called for a positive mean alone. Otherwise c stays 0 and the point adds
    // the size of y to the sum.
    if (y * r > 0.0f) TELK_Random_Deviates::random_Poisson(y * r, c);
    E += std::fabs(y - static_cast<float>(c) / r);
    const int q = i <= w ? 0 : i <= 2 * w ? 1 : i <= 3 * w ? 2 : 3;
    f.Region[static_cast<std::size_t>(q)] += y - pat.YC[k];
  }
  // One simulated sum serves both figures; they differ in the divisor alone, and a zero divisor
  // gives 0.
  f.Exp_Rp = 100.0 * ratio(E, st.All_Points.SumYobs);
  f.Exp_cRp = 100.0 * ratio(E, st.All_Points.SumYnet);
}

// ---- Steps 3 and 4 -----------------------------------------------------
// Where a refinement code stands: its class (1 global, 2 profile, 3
// propagation vector, 4 intensity) and phase (0 for a global slot).
struct Place {
  // Num is the parameter number held by the slot. The same number may stand in several places,
  // which is how shared parameters are recognised later.
  int Num = 0, Class = 0, Phase = 0;
  bool Pref = false;
};

// Collects places in a fixed order: global slots, then for each phase its profile slots,
// propagation vectors and atoms. The order matters because classify gives a parameter the class
// and phase of the first place that holds it.
std::vector<Place> code_places(const Control_File_Model& m, int n, int nph) {
  std::vector<Place> out;
  const auto& pat = m.Pattern(n);
  for (int s = 0; s < Run_Model::NGL; ++s) out.push_back({pat.Glb_Num[static_cast<std::size_t>(s)], 1, 0, false});
  for (int ph = 1; ph <= nph; ++ph) {
    const auto& sl = m.In_Pattern(ph, n).Slots;
    for (int s = 1; s <= sl.Size(); ++s) {
      // Slots 12 and 13 are the preferred-orientation ones. They sit among the profile slots but
      // count as intensity parameters, as the listing tells the reader.
      const bool pref = s == 12 || s == 13;
      out.push_back({sl.Num(s), pref ? 4 : 2, ph, pref});
    }
    for (const auto& kv : m.Phase(ph).Kvec_Num)
      for (int c : kv) out.push_back({c, 3, ph, false});
    // The atoms of the phases share one 1-based list, so this phase owns entries off + 1 to off +
    // Nat.
    const int off = m.Atom_Offset(ph);
    for (int a = 1; a <= m.Phase(ph).Nat; ++a) {
      const auto& asl = m.Atom(off + a).Slots;
      for (int s = 1; s <= std::min(asl.Size(), 64); ++s) out.push_back({asl.Num(s), 4, ph, false});
    }
  }
  return out;
}

// Occ counts the places that hold a parameter, and Distinct counts those whose class differs from
// the first one. Parameter 5 in a global slot and in a profile slot of phase 2 gets Class 1, Phase
// 0, Occ 2 and Distinct 1, and adds one to Ng and nothing to Np.
struct Parameter_Classes {
  std::vector<int> Class, Phase, Occ, Distinct;  // by k - 1
  int Ng = 0, Np = 0, Ni = 0;
  std::vector<int> Ni_Phase, Np_Phase;  // by phase - 1
  bool Pref = false;
};

// The first pass settles class and phase, the second compares the places with them, and the last
// loop counts parameters instead of places, so a shared parameter counts once. Pref is set when
// the first place of a parameter is a preferred-orientation slot.
Parameter_Classes classify(const std::vector<Place>& places, int P, int nph) {
  Parameter_Classes c;
  const auto uP = static_cast<std::size_t>(std::max(P, 0));
  c.Class.assign(uP, 0), c.Phase.assign(uP, 0), c.Occ.assign(uP, 0), c.Distinct.assign(uP, 0);
  c.Ni_Phase.assign(static_cast<std::size_t>(nph), 0), c.Np_Phase.assign(static_cast<std::size_t>(nph), 0);
  for (const auto& pl : places) {
    // Numbers outside 1..P are not refined parameters; skipping them also keeps the index k within
    // the vectors.
    if (pl.Num < 1 || pl.Num > P) continue;
    const auto k = static_cast<std::size_t>(pl.Num - 1);
    if (c.Class[k] == 0) {
      c.Class[k] = pl.Class, c.Phase[k] = pl.Phase;
      if (pl.Pref) c.Pref = true;
    }
  }
  for (const auto& pl : places) {
    if (pl.Num < 1 || pl.Num > P) continue;
    const auto k = static_cast<std::size_t>(pl.Num - 1);
    ++c.Occ[k];
    if (pl.Class != c.Class[k]) ++c.Distinct[k];
  }
  // Propagation-vector parameters are counted with the profile ones. A parameter shared between
  // phases is credited to the phase of its first place, and a number found at no place keeps class
  // 0 and enters no count.
  for (std::size_t k = 0; k < uP; ++k) {
    const int cl = c.Class[k], ph = c.Phase[k];
    if (cl == 1) ++c.Ng;
    if (cl == 2 || cl == 3) {
      ++c.Np;
      if (ph >= 1 && ph <= nph) ++c.Np_Phase[static_cast<std::size_t>(ph - 1)];
    }
    if (cl == 4) {
      ++c.Ni;
      if (ph >= 1 && ph <= nph) ++c.Ni_Phase[static_cast<std::size_t>(ph - 1)];
    }
  }
  return c;
}

// ---- Step 5 ------------------------------------------------------------
struct Phase_Reflections {
  // H_Min starts high so that the first narrower reflection replaces it. A phase with no accepted
  // reflection keeps 1000 and 0.
  float H_Min = 1000.0f, P_Min = 0.0f;
  int Count = 0;
  std::array<double, 3> E{};
};
// First and Last are the stored positions of the first and last accepted rows, so they follow the
// order of the rows and leave out the zero and displacement corrections.
struct Reflection_Figures {
  int Count = 0;
  double Width_Sum = 0.0;
  float First = 0.0f, Last = 0.0f;
  std::array<double, 3> E{};
  std::vector<Phase_Reflections> Phase;
};

// Adds the zero shift and the corrections that suit the pattern's unit to the stored position. Uni
// 1 adds a term in d squared, Uni 2 one in its inverse, and the remaining case adds cosine and
// sine shifts, each the sum of a pattern value and a phase value. Rows and their neighbours both
// pass through here, so their distances compare like with like.
float peak_position(const Control_File_Model& m, int n, const Run_Model::Reflection_Row& row) {
  const auto& pat = m.Pattern(n);
  const float P = row.REFS[1], d = row.REFS[3];
  float t = P + pat.Glb[Glb_Slot::Zero];
  if (pat.Uni == 1) return t + pat.Dtt2_Eff * d * d + pat.Zero_i;
  if (pat.Uni == 2) return d != 0.0f ? t + pat.Dtt2_Eff / (d * d) : t;
  const auto& sl = m.In_Pattern(row.Phase, n).Slots;
  const bool cos2 = pat.Job == 1 || pat.Job == 3 || pat.Ilo == 3 || pat.Ilo == -2;
  const float th = P * 0.017453292f;
  // The cosine takes the full angle or half of it by Job and Ilo: at P = 60 degrees c is 0.5 or
  // 0.866. The sine term below uses the full angle in both cases.
  const float c = cos2 ? std::cos(th) : std::cos(0.5f * th);
  return t + (pat.Glb[Glb_Slot::SyCos] + sl.Par(Run_Model::Phase_Slot::SyCos_ph)) * c + sl.Par(Run_Model::Phase_Slot::Zero_ph) + (pat.Glb[Glb_Slot::SySin] + sl.Par(Run_Model::Phase_Slot::SySin_ph)) * std::sin(th);
}

// The margin widens a region at both ends: 30 to 32 with a margin of 0.5 rejects positions from
// 29.5 to 32.5, ends included.
bool in_excluded_region(const Run_Model::Pattern_Record& pat, float t, float margin) {
  const int nex = std::min<int>(pat.Nex, static_cast<int>(std::min(pat.Excl_Low.size(), pat.Excl_High.size())));
  for (int r = 0; r < nex; ++r)
    if (t >= pat.Excl_Low[static_cast<std::size_t>(r)] - margin && t <= pat.Excl_High[static_cast<std::size_t>(r)] + margin)
      return true;
  return false;
}

// The point nearest to t (0-based), clamped to the pattern.
int nearest_point(const Run_Model::Pattern_Record& pat, int npts, float t) {
  int i = 1;
  // Adding 1.5 rounds to the nearest step and makes the index 1-based. With Thmin 10, Step 0.5 and
  // t = 11.2 the sum is 3.9, cut to 3, the point at 11.0; the function returns 2. Uneven steps
  // need a search in TXV.
  if (pat.Const_Step != 0 && pat.Step != 0.0f)
    i = static_cast<int>((t - pat.Thmin) / pat.Step + 1.5f);
  else
    i = TELK_Math_General::Locate_R(std::span<const float>(pat.TXV.data(), static_cast<std::size_t>(npts)), npts, t);
  // Without points the result is still 0, so the caller must check that the pattern has some
  // before indexing with it.
  return std::clamp(i, 1, std::max(npts, 1)) - 1;
}

// Each accepted row adds x / max(S, 1), where x is its phase's fraction and S sums the fractions
// of the reflections within p widths, itself included. In a single phase, x = 1, a lone reflection
// adds 1 and two overlapping ones add 0.5 each. With fractions 0.75 and 0.25 an overlapping pair
// has S = 1 and adds 0.75 and 0.25. The same sum restricted to the row's own phase gives the phase
// figures.
Reflection_Figures reflections(const Control_File_Model& m, int n, int nph, const Phase_Inputs& in, const Point_Rows& pr) {
  Reflection_Figures f;
  f.Phase.assign(static_cast<std::size_t>(nph), {});
  const auto& pat = m.Pattern(n);
  const auto& rows = m.Reflections[static_cast<std::size_t>(n - 1)].Rows;
  const int npts = std::min<int>(pat.NPTS, static_cast<int>(pat.TXV.size()));
  // The margin is zero unless Dum is 3; then it is Wdt widths of the reflection, so peaks whose
  // tails reach into an excluded region drop out too.
  const float margin_factor = m.Dum == 3 ? 1.0f : 0.0f;
  // Phases with Irf 4 weigh nothing, since their Sum_Io was never turned into a fraction. Their
  // rows still enter Count and the mean width.
  auto x_of = [&](int ph) {
    return ph >= 1 && ph <= nph && m.In_Pattern(ph, n).Irf != 4 ? in.Sum_Io[static_cast<std::size_t>(ph - 1)] : 0.0f;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.Component != 1) continue;
    const float H = row.REFS[0], t = peak_position(m, n, row);
    // Rows past the end of the pattern are not observed (nor listed).
    if (npts < 1 || t > pat.TXV[static_cast<std::size_t>(npts - 1)]) continue;
    if (in_excluded_region(pat, t, pat.Wdt * margin_factor * H)) continue;
    f.Width_Sum += H;
    if (f.Count++ == 0) f.First = row.REFS[1];
    f.Last = row.REFS[1];
    const int ph = row.Phase;
    // A row whose phase lies outside 1..nph has no phase record; it still counts in the pattern
    // totals, and the later uses of own test for null.
    Phase_Reflections* own = ph >= 1 && ph <= nph ? &f.Phase[static_cast<std::size_t>(ph - 1)] : nullptr;
    if (own && H < own->H_Min) own->H_Min = H, own->P_Min = row.REFS[1];
    // Candidates: positions q in the sorted order (the row itself alone
    // without the point spans).
    int lo = 0, hi = 0;
    bool spans = false;
    if (npts > 0) {
      const auto i = static_cast<std::size_t>(nearest_point(pat, npts, t));
      // The span of reflections reaching the nearest point limits the neighbours to be tested,
      // which avoids comparing every pair of rows.
      if (i < pr.First.size() && i < pr.Last.size()) lo = pr.First[i], hi = pr.Last[i], spans = true;
    }
    const int held = spans && !pr.Order.empty() ? static_cast<int>(pr.Order.size()) : static_cast<int>(rows.size());
    // Bounds the span to the list that q indexes. An empty span leaves S at 0, and the floor of 1
    // in the divisor then makes the row add its plain fraction.
    lo = std::max(lo, 0), hi = std::min(hi, held - 1);
    std::array<double, 3> S{}, Sp{};
    for (int q = lo; q <= hi; ++q) {
      // A candidate is the row itself without spans, row q when no sorted order is given, and
      // otherwise the row that Order names at position q.
      const int c = !spans ? static_cast<int>(r) : pr.Order.empty() ? q : pr.Order[static_cast<std::size_t>(q)];
      if (c < 0 || c >= static_cast<int>(rows.size())) continue;
      const auto& cand = rows[static_cast<std::size_t>(c)];
      if (cand.Component != 1) continue;
      const float u = peak_position(m, n, cand), xc = x_of(cand.Phase);
      for (std::size_t p = 0; p < 3; ++p) {
        // The window uses the width H of the current row, not the candidate's, so a broad peak can
        // count a sharp one as neighbour without the reverse holding. At t = 30, H = 0.2 and p =
        // 0.5 it runs from 29.9 to 30.1.
        if (!Value_In_Range(u, t - Levels[p] * H, t + Levels[p] * H)) continue;
        S[p] += xc;
        if (cand.Phase == ph) Sp[p] += xc;
      }
    }
    const float x = x_of(ph);
    for (std::size_t p = 0; p < 3; ++p) {
      f.E[p] += x / std::max(S[p], 1.0);
      if (own) own->E[p] += x / std::max(Sp[p], 1.0);
    }
    if (own) ++own->Count;
  }
  return f;
}

// ---- Steps 6 and 7 -----------------------------------------------------
struct Reciprocal { double s = 0.0, d = 0.0, stl = 0.0, Q = 0.0; };
// Finds s = 1/d by the pattern's unit and derives the other values from it. For an angle of 60
// degrees and a wavelength of 1.5, s is 0.6667, d 1.5, sin(theta)/lambda 0.3333 and Q 4.1888. If s
// is zero, the rest come out zero as well.
Reciprocal reciprocal_of(const Run_Model::Pattern_Record& pat, float P) {
  Reciprocal r;
  if (pat.Uni == 0)
    r.s = ratio(2.0 * std::sin(0.5 * P * 0.017453292519943295), pat.Lambda[0]);
  else if (pat.Uni == 1)
    r.s = ratio(pat.Dtt1_Eff, P);
  else
    r.s = ratio(P, pat.Dtt1_Eff);
  r.d = ratio(1.0, r.s);
  r.stl = ratio(0.5, r.d);
  r.Q = 2.0 * 3.141592653589793 * r.s;
  return r;
}

struct Sharpest { double Q = 0.0, DQ = 0.0, Delta = 0.0, Dd = 0.0; };
// Turns the narrowest peak's position and width into Q and its spread. For angles Q is 4 pi
// sin(theta) / lambda, and DQ is its derivative times the width; 0.10966 is 4 pi times pi / 360,
// which covers both halving the angle and the change to radians. In the other units Q is
// proportional to P or 1 / P, so the relative width H / P carries over unchanged.
Sharpest sharpest(const Control_File_Model& m, int n, int ph, const Phase_Reflections& pr) {
  const auto& pat = m.Pattern(n);
  const double P = pr.P_Min, H = pr.H_Min;
  Sharpest s;
  if (pat.Uni == 0) {
    const double h = 0.5 * P * 0.017453292519943295;
    s.Q = ratio(12.566371 * std::sin(h), pat.Lambda[0]);
    s.DQ = ratio(0.10966220 * H * std::cos(h), pat.Lambda[0]);
  } else {
    s.Q = pat.Uni == 1 ? 6.283185307 * ratio(pat.Dtt1_Eff, P) : 6.283185307 * ratio(P, pat.Dtt1_Eff);
    s.DQ = s.Q * ratio(H, P);
  }
  s.Dd = 100.0 * ratio(s.DQ, s.Q);
  // The constant is 2 pi squared. The expected spacing falls with the square of Q, so doubling Q
  // quarters Delta.
  s.Delta = ratio(19.739208 * m.Phase(ph).SpG.Num_Ops, m.In_Pattern(ph, n).Cell_Volume * s.Q * s.Q);
  return s;
}

// Decides which phases get rows in the tables. The modified Scott listing tests Irf alone, so a
// phase with no contribution still appears there, with zeros.
bool phase_shown(const Control_File_Model& m, int ph, int n) {
  const auto& pp = m.In_Pattern(ph, n);
  return pp.Phase_Contrib != 0 && pp.Irf != 4;
}

// ---- Output pieces -----------------------------------------------------
void global_block(std::ostream& o, const Control_File_Model& m, int n, const Pattern_Figures& f,
                  const Reflection_Figures& rf, const Cycle_Statistics::Pattern_Statistics& st, double hav,
                  double hav_step) {
  const auto& pat = m.Pattern(n);
  const std::string dash = "       ----------------------------------------------------";
  put(o, "(//A)", {A(dash)});
  put(o, "(A,I2,A)", {A("       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # "), I(n), A("   -")});
  put(o, "(A//)", {A(dash)});
  put(o, "(A/)", {A(" => GLOBAL INDICATORS:")});
  put(o, "(A)", {A("    The first and last reflections appears at:")});
  put(o, "(A,2F14.3)", {A("    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => "), R(rf.First), R(rf.Last)});
  // The conversions start from the stored positions in First and Last, not from the corrected peak
  // positions.
  const Reciprocal a = reciprocal_of(pat, rf.First), b = reciprocal_of(pat, rf.Last);
  put(o, "(A,2F10.4)", {A("    s (angstroms-1) => "), R(a.s), R(b.s)});
  put(o, "(A,2F10.4)", {A("    D (angstroms  ) => "), R(a.d), R(b.d)});
  put(o, "(A,2F10.4)", {A("    sin(theta/lamb) => "), R(a.stl), R(b.stl)});
  put(o, "(A,2F10.4/)", {A("    Q (angstroms-1) => "), R(a.Q), R(b.Q)});
  put(o, "(2(A,F8.4))", {A("    The average FWHM is: "), R(hav), A("  Fwhm(av)/step = "), R(hav_step)});
  const auto& g = f.Region;
  put(o, "(/A,4F11.2,A/A,F11.2/)", {A(" => Sum(Yiobs-Yical): "), R(g[0]), R(g[1]), R(g[2]), R(g[3]),
                                     A(" <- Four regions"), A("            Total ->  "), R(g[0] + g[1] + g[2] + g[3])});
  put(o, "(A,F8.2,A,F8.2)", {A("  Expected Rp (background uncorrected): "), R(f.Exp_Rp), A(" Observed-> "),
                             R(st.All_Points.Rp)});
  put(o, "(A,F8.2,A,F8.2)", {A("  Expected cRp(background   corrected): "), R(f.Exp_cRp), A(" Observed-> "),
                             R(st.All_Points.Rp_Conv)});
  put(o, "(A,F8.2)", {A("  -> Ratio Rp/Exp=cRp/cExp: "), R(ratio(st.All_Points.Rp, f.Exp_Rp))});
  put(o, "(A,F8.2)", {A("  Weighted Average Bragg R-factor: "), R(f.B_avg)});
  put(o, "(A,F8.2)", {A("  Weighted Average      RF-factor: "), R(f.RF_avg)});
  put(o, "(A,F8.2/)", {A("  Reduced Chi-square : "), R(st.Bragg_Points.Chi2)});
}

void reflection_block(std::ostream& o, const Reflection_Figures& rf, const Parameter_Classes& c) {
  put(o, "(A,I6)", {A(" => Total number of \"independent\" reflections: "), I(rf.Count)});
  put(o, "(A/3(A,F6.1/))", {A("    Effective number (account for resolution) of reflections: "),
                            A("                      at level p=1.00  :"), R(rf.E[0]),
                            A("                      at level p=0.50  :"), R(rf.E[1]),
                            A("                      at level p=0.25  :"), R(rf.E[2])});
  put(o, "(A/A/A//A//A/)", {A("    A reflection contributes as x/(x+nearest), where \"x\"  "),
                            A("    is the fraction of the total area of the current phase and "),
                            A("   \"nearest\" is the number of adjacent reflections verifying the formula:"),
                            A("    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM "),
                            A("   \"nearest\" is weighted by the corresponding \"x(s)\" ")});
  put(o, "(3(A,I6/),A)", {A(" =>             Number of global  refined parameters: "), I(c.Ng),
                          A("                Number of profile refined parameters: "), I(c.Np),
                          A("    Number of intensity-affecting refined parameters: "), I(c.Ni),
                          A("      (Preferred orientation belongs to this class)   ")});
  // With no intensity parameter refined the divisor is 1, so the ratios equal the effective
  // numbers themselves.
  const double ni = std::max(c.Ni, 1);
  // The lines run p = 0.25, 1, 0.5, so the elements of E are taken as 2, 0, 1 to match their
  // labels.
  put(o, "(/A,3(/A,F6.1))", {A(" => (Effective Number of reflections)/(Number of intensity parameters)= refni"),
                             A("      Ratio ( Optimistic view,p=0.25): "), R(rf.E[2] / ni),
                             A("      Ratio (Pessimistic view,p=1.00): "), R(rf.E[0] / ni),
                             A("      Ratio (   Eclectic view,p=0.50): "), R(rf.E[1] / ni)});
}

// Combines chi-square C, the average Bragg factor B and the p = 0.5 ratio e into warnings and a
// verdict. The score arrives with 4 for each parameter shared between classes and gains 1 for most
// warnings here; a higher score withholds the favourable verdicts.
void assessment(std::ostream& o, const Control_File_Model& m, int n, double C, double B, double e, bool pref,
                int score) {
  // At most one of these becomes nonzero: A_v grades fits with B below 8, B_v those above. C = 2
  // with B = 4 gives A_v = 10, C = 4 with B = 4 gives 5, and C = 2 with B = 12 gives B_v = 5. Both
  // stay 0 when C exceeds 10, so no verdict follows.
  int A_v = 0, B_v = 0;
  if (C < 0.9) {
    put(o, "(A/A/A/A)", {A(" => WARNING!:"), A("  Reduced Chi-square  TOO LOW, probably the standard deviations"),
                         A("  of the data are not correct and/or you are using an excessive"),
                         A("  number of parameters")});
    ++score;
  }
  if (pref && std::abs(m.Pattern(n).Job) == 1) {
    put(o, "(A/A)", {A(" => WARNING!:"), A("  Are you really dealing with a preferred orientation problem?")});
    ++score;
  }
  if (C > 10.0) {
    // A low B beside a high chi-square points to the profile and not the structure, so this
    // warning leaves the score alone.
    if (B < 8.0) {
      put(o, "(A/A/A)", {A(" => WARNING!:"), A("  Reduced Chi-square  TOO HIGH, the model is probably good but"),
                         A("  the residuals are dominated by systematic errors in profile.")});
      if (B > 5.0) put(o, "(A)", {A("  Try to improve the peak shape model!")});
    } else {
      put(o, "(A/A/A)", {A(" => WARNING!:"), A("  Reduced Chi-square and average R-Bragg are TOO HIGH"),
                         A("  the model should be improved  ")});
      ++score;
    }
  } else if (B < 5.0) {
    A_v = C < 3.0 ? 10 : C > 3.0 ? 5 : 1;
  } else if (B < 8.0) {
    A_v = 1;
  } else if (B < 15.0) {
    B_v = C < 3.0 ? 5 : 1;
  } else {
    B_v = 1;
  }
  if (e < 4.0) {
    put(o, "(A/A)", {A(" => WARNING!:"), A("  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint"),
                     A("  your intensity-affecting parameters could be rather inaccurate !")});
    ++score;
  }
  // The tests above add at most 3, as the low and high chi-square cases exclude each other, so
  // reaching 4 takes a parameter shared between classes. A score of 2 or 3 prints neither this
  // line nor a verdict.
  if (score >= 4) put(o, "(A)", {A(" => Please, check carefully what are you doing!")});
  if (score < 2 && A_v == 1) put(o, "(A)", {A(" => Your refinement could still be improved!")});
  if (score < 2 && A_v == 5) put(o, "(A)", {A(" => Your refinement seems to be rather good!")});
  if (score <= 0 && A_v == 10) put(o, "(A)", {A(" => Your refinement seems to be very good!")});
  if (score < 2 && B_v == 1)
    put(o, "(A/A)", {A(" => Your Chi-square is NOT HIGH but the model could be improved"),
                     A("    if the statistic is good enough!")});
  if (score < 2 && B_v == 5)
    put(o, "(A/A)", {A(" => Chi-square is LOW but the HIGH R-Bragg factor can be due to"),
                     A("    a bad structural model and/or a rather poor statistic")});
}

}  // namespace

// Both ends belong to the range, and a NaN is never inside it.
bool Value_In_Range(float x, float low, float high) { return low <= x && x <= high; }

void Write_Refinement_Analysis(const Control_File_Model& m, int n, int nph, int P, Phase_Inputs& in,
                               const Cycle_Statistics::Pattern_Statistics& st, const Point_Rows& rows,
                               std::ostream& o, std::ostream* rpa_stream) {
  // This bounds the phase loops and the vectors sized by nph below.
  nph = std::clamp(nph, 0, 16);
  // Either a nonpositive Rpa or a null stream turns the tagged records off, so each write to rpa
  // must be guarded.
  std::ostream* rpa = m.Rpa > 0 ? rpa_stream : nullptr;
  const auto& pat = m.Pattern(n);
  // 1-2. Fractions, expected Rp, residuals by region.
  Pattern_Figures f;
  phase_fractions(m, n, nph, in, f);
  expected_rp(m, n, st, rows, f);
  // 3-4. Classes and occurrences of the refined parameters.
  const Parameter_Classes c = classify(code_places(m, n, nph), P, nph);
  // 5. Reflections and their effective numbers.
  const Reflection_Figures rf = reflections(m, n, nph, in, rows);
  const double hav = ratio(rf.Width_Sum, rf.Count);
  const int npts = std::min<int>(pat.NPTS, static_cast<int>(pat.TXV.size()));
  // Uneven patterns use the mean step: a width of 0.2 over 101 points from 10 to 20 gives 0.2 *
  // 100 / 10 = 2 steps per width.
  const double hav_step = pat.Const_Step != 0 ? ratio(hav, pat.Step)
                          : npts >= 2 ? ratio(hav * (npts - 1), pat.TXV[static_cast<std::size_t>(npts - 1)] - pat.TXV[0])
                                      : 0.0;
  const double C = st.Bragg_Points.Chi2;
  // 11. Output.
  global_block(o, m, n, f, rf, st, hav, hav_step);
  reflection_block(o, rf, c);
  const double ni = std::max(c.Ni, 1);
  if (rpa) {
    put(*rpa, "(A,2F8.3)", {A("EXRP "), R(f.Exp_Rp), R(ratio(st.All_Points.Rp, f.Exp_Rp))});
    put(*rpa, "(A,I5,3F8.2)", {A("REFL "), I(rf.Count), R(rf.E[0]), R(rf.E[1]), R(rf.E[2])});
    put(*rpa, "(A,3I5)", {A("REFP "), I(c.Ng), I(c.Np), I(c.Ni)});
    put(*rpa, "(A,3F8.2)", {A("SOLV "), R(rf.E[0] / ni), R(rf.E[1] / ni), R(rf.E[2] / ni)});
  }
  put(o, "(/A/)", {A(" => PHASE DEPENDENT INDICATORS:")});
  put(o, "(A)", {A(" => Positions and FWHM of the sharpest reflection")});
  put(o, "(/A/)", {A("     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)")});
  for (int ph = 1; ph <= nph; ++ph) {
    if (!phase_shown(m, ph, n)) continue;
    const auto& pr = rf.Phase[static_cast<std::size_t>(ph - 1)];
    const Sharpest s = sharpest(m, n, ph, pr);
    put(o, "(I8,2X,F9.2,F9.4,F9.4,2F9.5,F7.3)", {I(ph), R(pr.P_Min), R(pr.H_Min), R(s.Q), R(s.DQ), R(s.Delta), R(s.Dd)});
  }
  put(o, "(/A/A/)", {A("   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms"),
                     A(" Delta is the expected step between consecutive reflections at Q")});
  // 8. Ratios, degrees of freedom and Chi2 of the intensities by phase.
  std::vector<std::array<double, 3>> Rr(static_cast<std::size_t>(nph)), dof(Rr), chi(Rr);
  // An effective number of 50 with 10 intensity parameters gives a ratio of 5 and 40 degrees of
  // freedom, so a Chi2I of 80 becomes 2. When the parameters outnumber the effective reflections,
  // the floor of 1 keeps the divisor positive.
  for (int ph = 1; ph <= nph; ++ph) {
    const auto j = static_cast<std::size_t>(ph - 1);
    const double nip = std::max(c.Ni_Phase[j], 1);
    for (std::size_t p = 0; p < 3; ++p) {
      Rr[j][p] = rf.Phase[j].E[p] / nip;
      dof[j][p] = std::max(1.0, Rr[j][p] * nip - c.Ni_Phase[j]);
      chi[j][p] = in.Chi2I[j] / dof[j][p];
    }
  }
  put(o, "(A)", {A(" Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)")});
  put(o, "(A)", {A("                                         R:p=1  R:p=1/2  R:p=1/4")});
  for (int ph = 1; ph <= nph; ++ph) {
    if (!phase_shown(m, ph, n)) continue;
    const auto j = static_cast<std::size_t>(ph - 1);
    const auto& pr = rf.Phase[j];
    put(o, "(1X,I5,F8.2,3I8,3F8.2)", {I(ph), R(100.0 * in.Sum_Io[j]), I(c.Ni_Phase[j]), I(c.Np_Phase[j]), I(pr.Count),
                                      R(pr.E[0]), R(pr.E[1]), R(pr.E[2])});
    put(o, "(38X,3F8.2)", {R(Rr[j][0]), R(Rr[j][1]), R(Rr[j][2])});
  }
  put(o, "(7(A/))", {A("  Where:"), A("  %Cont: percentage of the total integrated intensity (100x)"),
                     A(" Nintdp: Number of intensity-affecting refined parameters"),
                     A(" Nprofp: Number of profile refined parameters"),
                     A("   Nref: Number \"independent\" contributing reflections"),
                     A("  Enref: Effective Number of reflections for each p-value"),
                     A("R:p=1/n: Ratio Enref(Effective)/Nintdp <- \"Solvability Index\" ")});
  // 9. Scott's formula.
  const double X = std::trunc(st.Bragg_Points.Residual + c.Ng + c.Np - st.Bragg_Points.N);
  // With a residual of 1100, 5 global and 15 profile parameters and N = 1000, X is 120; for E = 50
  // and 10 intensity parameters S is 120 / 40 + 1 = 4. If E equals the parameter count, ratio
  // gives 0 and S is 1.
  std::array<double, 3> S{};
  for (std::size_t p = 0; p < 3; ++p) S[p] = std::fabs(ratio(X, rf.E[p] - c.Ni) + 1.0);
  put(o, "(/A/)", {A(" => ANALYSIS OF STANDARD DEVIATIONS")});
  for (int ph = 1; ph <= nph; ++ph) {
    if (!phase_shown(m, ph, n)) continue;
    const auto j = static_cast<std::size_t>(ph - 1);
    put(o, "(A,I2,A,3F8.2)", {A("    Phase: "), I(ph), A(" Degrees of freedom for p=1, 1/2, 1/4: "), R(dof[j][0]),
                              R(dof[j][1]), R(dof[j][2])});
    put(o, "(A,A,3F8.2)", {A("             "), A(" Chi2 based on integrated intensities: "), R(chi[j][0]),
                           R(chi[j][1]), R(chi[j][2])});
  }
  put(o, "(A,A,3F8.2)", {A("             "), A(" Calculated with Scott'S FORMULA     : "), R(S[0]), R(S[1]), R(S[2])});
  // 10. Correction factors.
  put(o, "(/A/A/A/A)", {A(" => Standard deviations concern the PRECISION of parameters and"),
                        A("    represent ACCURACY only if there is no systematic errors"),
                        A("    A better estimate of the accuracy of structural parameters"),
                        A("    is obtained multiplying sigmas by the parameter SCOR")});
  put(o, "(A,F8.4,A)", {A(" -> SCOR = "), R(st.Scor), A(" {Berar-Lelann runs}")});
  // The factor is the root of the mean width counted in steps, so 9 steps per width give 3. The
  // floor at zero keeps a negative step from producing a NaN.
  put(o, "(A,F8.4,A)", {A(" -> SCOR = "), R(std::sqrt(std::max(hav_step, 0.0))), A(" {Pawley'S FORMULA}")});
  if (rpa) put(*rpa, "(A,F10.4)", {A("SCOR "), R(st.Scor)});
  put(o, "(A)", {A(" -> Application of modified Scott'S FORMULA")});
  for (int ph = 1; ph <= nph; ++ph) {
    if (m.In_Pattern(ph, n).Irf == 4) continue;
    const auto j = static_cast<std::size_t>(ph - 1);
    std::array<double, 3> sc{};
    // A phase that contributes nothing keeps zeros but still prints its line. For the others the
    // factor compares the phase's chi-square with the pattern's: 8 against 2 gives 2.
    if (m.In_Pattern(ph, n).Phase_Contrib != 0)
      for (std::size_t p = 0; p < 3; ++p) sc[p] = std::sqrt(std::max(ratio(chi[j][p], C), 0.0));
    put(o, "(A,3F8.4)", {A("    SCOR(p=1,1/2,1/4) = "), R(sc[0]), R(sc[1]), R(sc[2])});
    if (rpa) put(*rpa, "(A,I1,2X,3F8.2)", {A("SCOR"), I(ph), R(sc[0]), R(sc[1]), R(sc[2])});
  }
  put(o, "(A,3F8.4)", {A("    SCOR(expected Si) = "), R(std::sqrt(ratio(S[0], C))), R(std::sqrt(ratio(S[1], C))),
                       R(std::sqrt(ratio(S[2], C)))});
  put(o, "(A/A)", {A("   Warning! Do not take into account Scott'S SCOR"), A("            These indicators are under test....")});
  // Shared parameters.
  int score = 0, shared = 0;
  put(o, "(/A/)", {A(" => ANALYSIS OF CORRELATED PARAMETERS ")});
  for (int k = 1; k <= P; ++k)
    if (const int occ = c.Occ[static_cast<std::size_t>(k - 1)]; occ > 1) {
      put(o, "(A,I4,A,I4,A)", {A("  -> The parameter: "), I(k), A(" appears"), I(occ), A(" times")});
      ++shared;
    }
  put(o, "(A,I4/)", {A("  -> The number of correlated parameters is :"), I(shared)});
  // Sharing between classes, such as a global and an intensity slot, weighs 4, enough by itself to
  // suppress the favourable verdicts in the assessment. Sharing within one class is listed above
  // without touching the score.
  for (int k = 1; k <= P; ++k)
    if (c.Distinct[static_cast<std::size_t>(k - 1)] > 0) {
      put(o, "(A,I4,A)", {A(" => WARNING!!!  Parameter: "), I(k), A(" -> correlation of distinct kind")});
      score += 4;
    }
  // 12. Assessment.
  assessment(o, m, n, C, f.B_avg, rf.E[1] / ni, c.Pref, score);
}

}  // namespace Refinement_Analysis
