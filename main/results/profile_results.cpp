// The profile parameters of one phase in one pattern: shifts, range repairs,
// propagation vectors, the cell rebuilt from its metric, and their blocks.
#include <cmath>
#include <ostream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/cycle/normal_equations.h"
#include "main/results/cycle_report_blocks.h"
#include "main/results/profile_results_steps.h"

namespace Cycle_Report {

// Slots 6 to 11 hold the six coefficients of the cell metric, not cell lengths and angles. The
// routine collects their parameter numbers, multipliers and values, has the covariance block of
// the metric built in v, and then has both turned into the cell. The caller reads the sigmas of
// the cell from the diagonal of v, so v has to hold a full 6 by 6 block.
void Cell_Covariance(const Run_Model::Control_File_Model& m, const float* rjac, int ld, int n, float v[36],
                     float cell[6], int p) {
  const auto& sl = m.In_Pattern(p, n).Slots;
  int codes[6];
  float mult[6], coeff[6];
  for (int j = 0; j < 6; ++j) {
    // A parameter number above N_Refined is passed on as 0, so that the covariance block does not
    // pick a matrix row for it. With N_Refined = 10, number 7 stays 7 and number 12 becomes 0.
    codes[j] = sl.Num(6 + j) <= m.N_Refined ? sl.Num(6 + j) : 0;
    mult[j] = sl.Code(6 + j), coeff[j] = sl.Par(6 + j);
  }
  // The covariance block has to be filled first, because the conversion to the cell takes the
  // metric coefficients together with v.
  Normal_Equations::Metric_Covariance_Block(rjac, ld, codes, mult, v);
  Normal_Equations::Cell_From_Metric(coeff, v, cell);
}

namespace detail {

namespace {

using Run_Model::Pattern_Record;
using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;

// Gives the listing routines value, shift and sigma of a slot as doubles, the type the layout
// values are built from. It holds references, so a repair made to the slot table after the view
// was built shows up in the blocks written later. Slot numbers index the shift and sigma arrays
// directly, without an offset of one.
struct Slots_View {
  Run_Model::Slot_Table& t;
  Report& r;
  double v(int s) const { return t.Par(s); }
  double sh(int s) const { return r.shift[static_cast<std::size_t>(s)]; }
  double sg(int s) const { return r.sigma[static_cast<std::size_t>(s)]; }
};

// The values are taken by copy, so the caller's list stays as it was. The label goes in front
// because the layouts used with this helper begin with a text field followed by the numbers.
Values with(const std::string& head, Values v) {
  v.insert(v.begin(), head);
  return v;
}

// A repair of the sweep or after it: new value, halved multiplier.  The
// multiplier stops at 0.001, the last one the control file can hold: a
// parameter repaired in every cycle would otherwise be written with a code of
// multiplier 0, and the next run would stop on a singular matrix.
void halve(Run_Model::Slot_Table& t, int s) {
  constexpr float Least_Multiplier = 0.001f;
  const float m = t.Code(s) * 0.5f;
  // A multiplier of 0 stays 0, so a slot without one does not gain one here. Otherwise the size is
  // kept at 0.001 or more and the sign is preserved: 0.5 becomes 0.25, 0.0015 would become 0.00075
  // and is set to 0.001, and -0.0015 becomes -0.001.
  t.Code(s) = std::fabs(m) >= Least_Multiplier || m == 0.0f ? m : std::copysign(Least_Multiplier, m);
}

bool npr_4_or_7(int npr) { return npr == 4 || npr == 7; }

// Sweep repairs of slot s (the shift went past the limits test).
void sweep_repair(Report& r, const Pattern_Record& p, const Phase_Pattern_Record& pp, Run_Model::Slot_Table& t,
                  int s) {
  // Sets value, multiplier and sigma together. The repairs to a constant pass a sigma of 1.0, and
  // the repairs that step back to the previous value pass 0.0. The same text serves as both
  // messages of the warning.
  const auto fix = [&](float value, float sigma, const std::string& text) {
    t.Par(s) = value;
    halve(t, s);
    r.sigma[static_cast<std::size_t>(s)] = sigma;
    warn(r, text, text);
  };
  // The repairs below deal with negative values only. A negative value in a slot that matches none
  // of the branches is left as the shift made it, since many parameters may be negative.
  if (t.Par(s) >= 0.0f) return;
  const bool tof_res0 = p.Uni == 1 && p.Res == 0;
  // The meaning of a slot depends on the profile function and on the kind of pattern, so each
  // branch tests the slot number together with the condition under which the slot has that
  // meaning. The last two branches undo the recorded shift: a value of -0.2 reached by a shift of
  // -0.5 goes back to 0.3.
  if (s == 15 && npr_4_or_7(pp.Npr_Phase))
    fix(0.0001f, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
  else if (s == 33 && npr_4_or_7(pp.Npr_Phase))
    fix(0.00001f, 1.0f, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2");
  else if (s == 16 && npr_4_or_7(pp.Npr_Phase))
    fix(0.0001f, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2");
  else if (s == 41 && p.Uni == 1 && p.Iabscor == 4)
    fix(0.0001f, 1.0f, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
  else if (s == 47 && tof_res0)
    fix(t.Par(s) - r.shift[47], 0.0f,
        " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2");
  else if (s == 4 && tof_res0)
    fix(t.Par(s) - r.shift[4], 0.0f, " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2");
}

// The slots of the scale factors 1..24 of an integrated-intensity phase.
constexpr int integrated_scale_slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                              26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// Unlike the sweep repairs, these look at the slot values whether or not the slot was refined in
// this cycle, and they leave the sigma in the report unchanged. They run after the sweep has gone
// through the whole table and before the listings, so the blocks show the repaired values.
void after_sweep_repairs(Report& r, int phase, const Pattern_Record& p, const Phase_Pattern_Record& pp,
                         Run_Model::Slot_Table& t) {
  const std::string fixing = " Program is fixing ";
  if (std::abs(pp.Irf) == 4) {
    // The scale factors (or domain fractions) of integrated intensities;
    // slot 12 holds the sixth.
    for (int s : integrated_scale_slots)
      if (t.Par(s) < 0.0f) {
        t.Par(s) = 1.0e-10f, halve(t, s);
        screen_value(r, " WARNING, Negative Scale factor number:", s == 12 ? 6 : s);
        warn(r, fixing + "SCALE to 1.E-10 and dividing by 2 the multiplier of shifts",
             " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
      }
    // The tests below must not run for an integrated-intensity phase. Its slots 13 to 19 are
    // extinction parameters and slot 12 is a scale factor or domain fraction, so an extinction
    // value of 1.4 in slot 13, for example, would be cut to 1.0 as if it were a preferred
    // orientation fraction.
    return;
  }
  if (t.Par(1) < 0.0f) {
    t.Par(1) = 1.0e-10f, halve(t, 1);
    screen_value(r, " WARNING, Negative Scale factor for phase:", phase);
    warn(r, fixing + "SCALE to 1.E-10 and dividing by 2 the multiplier of shifts",
         " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
  }
  // Slot 17 is the extinction parameter only when Uni is 1. In other patterns it holds the eta or
  // m shape parameter, which is not tested here.
  if (p.Uni == 1 && t.Par(17) < 0.0f) {
    t.Par(17) = 0.0001f, halve(t, 17);
    screen_value(r, " WARNING, Negative Extinction for phase:", phase);
    warn(r, fixing + "Extinction to 0.0001 and dividing by 2 the multiplier of shifts",
         " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
  }
  if (p.Uni == 1 && p.Iabscor == 4 && t.Par(41) < 0.0f) {
    t.Par(41) = 0.0001f, halve(t, 41);
    warn(r, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2",
         " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
  }
  // Shorter than the helper of the sweep repairs: it changes value and multiplier but not the
  // sigma.
  const auto fix = [&](int s, float value, const std::string& text) {
    t.Par(s) = value, halve(t, s);
    warn(r, text, text);
  };
  // Slot 13 is kept within 0 to 1 by this test and the next one: -0.2 becomes 0.0 and 1.3 becomes
  // 1.0. A value set to 0.0 here does not trigger the second test, so the multiplier is halved
  // once at most.
  if (t.Par(13) < 0.0f) fix(13, 0.0f, " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
  if (t.Par(13) > 1.0f)
    fix(13, 1.0f, " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
  // The replacement is 1.0 and not 0.0 because a March-Dollase coefficient of 1 stands for no
  // preferred orientation. The test is tied to Nor = 1, since slot 12 is that coefficient only
  // under this model.
  if (p.Nor == 1 && t.Par(12) < 0.0f)
    fix(12, 1.0f, " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
}

// Removes the rounding noise a cell angle can carry after being rebuilt from the metric. A float
// near 90 or 120 has a spacing of about 7.6e-6, so the tolerance covers roughly two and a half
// steps: 90.00001 becomes 90, while 89.9999 is kept as a real deviation.
float snap_angle(float a) {
  if (std::fabs(a - 90.0f) < 2.0e-5f) a = 90.0f;
  if (std::fabs(a - 120.0f) < 2.0e-5f) a = 120.0f;
  return a;
}

// The slots of the domain fractions 1..23 of an integrated-intensity phase.
constexpr int fraction_slots[23] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// The scale factors of an integrated-intensity phase without domains, six a
// block, through the report's own row writer.
template <class Rows>
void scale_factor_rows(const Phase_Pattern_Record& pp, const Rows& rows) {
  // The first six scale factors are written without a test. Slots 6 to 11 belong to the cell
  // metric, which is why the sixth factor sits in slot 12 and the seventh starts at slot 20.
  rows(" => Scale factors ( 1: 6): ", {1, 2, 3, 4, 5, 12});
  // Rows are written whole: with Num_ScaleFact = 7 the second row still lists slots 20 to 25, and
  // with 6 it is left out. The caller's row writer decides whether shifts are included, so listing
  // and summary share this grouping.
  if (pp.Num_ScaleFact > 6) rows(" => Scale factors ( 7:12): ", {20, 21, 22, 23, 24, 25});
  if (pp.Num_ScaleFact > 12) rows(" => Scale factors (13:18): ", {26, 27, 28, 29, 30, 31});
  if (pp.Num_ScaleFact > 18) rows(" => Scale factors (19:24): ", {32, 33, 34, 36, 37, 38});
}

// The scale factors (or scale and domain fractions) and the extinction
// parameters of an integrated-intensity phase in the listing: value, shift
// and sigma of each.
void integrated_listing(Report& r, const Pattern_Record& p, const Phase_Record& ph, const Phase_Pattern_Record& pp,
                        Slots_View& g) {
  // The repeat count of the layout comes from the number of slots, so six slots give
  // (/,A,/,6(A,3F16.6,/)). Each slot adds a blank text and three numbers, which has to match the
  // repeated group exactly.
  const auto rows = [&](const std::string& head, std::initializer_list<int> slots) {
    Values v{head};
    for (int s : slots) v.insert(v.end(), {std::string("     "), g.v(s), g.sh(s), g.sg(s)});
    put(r.L, "(/,A,/," + std::to_string(slots.size()) + "(A,3F16.6,/))", v);
  };
  // At most 24 domains are handled: 23 fractions stored in slots and one derived from them. The
  // cap keeps the index into the slot table of the fractions within its 23 entries.
  const int N = std::min(ph.N_Domains, 24);
  if (N > 0) {
    put(r.L, "(/,A,3F16.6,/)", {std::string(" => Scale factor : "), g.v(1), g.sh(1), g.sg(1)});
    rows(" => Domain Fractions ( 1: 5): ", {2, 3, 4, 5, 12});
    // N domains have N - 1 stored fractions, so the first row of five is enough up to N = 6. With
    // N = 7 the sixth stored fraction lies in slot 20 and the second row is needed; the next two
    // tests follow the same count.
    if (N > 6) rows(" => Domain Fractions ( 6:11): ", {20, 21, 22, 23, 24, 25});
    if (N > 12) rows(" => Domain Fractions (12:17): ", {26, 27, 28, 29, 30, 31});
    if (N > 18) rows(" => Domain Fractions (18:23): ", {32, 33, 34, 36, 37, 38});
    double sum = 0.0, var = 0.0;
    // The last fraction is not a parameter: it is one minus the others, and its sigma is the root
    // of the sum of their squared sigmas, without correlations. With N = 3 and fractions 0.5
    // (sigma 0.03) and 0.3 (sigma 0.04), it is 0.2 with sigma 0.05. With N = 1 the loop is empty
    // and the result is 1 with sigma 0.
    for (int d = 1; d < N; ++d) {
      const int s = fraction_slots[d - 1];
      sum += g.v(s), var += g.sg(s) * g.sg(s);
    }
    put(r.L, "(A,I2,A,2F16.6,/)",
        {std::string(" => Domain Fraction  ( "), static_cast<long long>(N), std::string("): "), 1.0 - sum, std::sqrt(var)});
  } else {
    scale_factor_rows(pp, rows);
  }
  rows(" => Extinction Parameters: ", {13, 14, 15, 16, 17, 18, 19});
  // Slot 35 is the Lambda/2 parameter here, which is why the tables of scale and fraction slots go
  // from 34 to 36. The block is left out for patterns with Uni = 10.
  if (p.Uni != 10) {
    put(r.L, "(/,A)", {std::string(" => Lambda/2 param: ")});
    put(r.L, "(A,3F16.6)", {std::string("      "), g.v(35), g.sh(35), g.sg(35)});
  }
}

// Main profile block of the listing; for an integrated-intensity phase its
// scale, domain and extinction blocks instead (no profile of a powder).
void profile_listing(Report& r, const Pattern_Record& p, const Phase_Record& ph, const Phase_Pattern_Record& pp,
                     Slots_View& g, const float cell[6], const float cell_sig[6]) {
  if (!r.L) return;
  // An integrated-intensity phase uses the same slot numbers for other quantities, so it branches
  // off before any of the profile labels below is applied.
  if (std::abs(pp.Irf) == 4) return integrated_listing(r, p, ph, pp, g);
  const bool tof = p.Uni == 1;
  // Returns the three numbers of one slot in the order the layouts expect: value, shift, sigma.
  const auto vss = [&](int s) { return Values{g.v(s), g.sh(s), g.sg(s)}; };
  const auto group = [&](const std::string& label, std::initializer_list<int> slots, const char* layout) {
    put(r.L, "(A)", {label});
    for (int s : slots) put(r.L, layout, vss(s));
  };
  put(r.L, "(/,A,3F16.9)", with(" => Overall scale factor: ", vss(1)));
  put(r.L, !tof && ph.Str == 0 ? "(A,3F10.6)" : "(A,3F12.6)",
      with(tof ? " => T.O.F. extinct. parameter : " : " => Eta(p-Voigt) or m(Pearson VII): ", vss(17)));
  put(r.L, "(A,3F12.6)", with(" => Overall tem. factor: ", vss(2)));
  group(tof ? " => T.O.F. FWHM: sig2,sig1,sig0: " : " => Halfwidth parameters: ", {3, 4, 5}, "(5X,3F12.6)");
  put(r.L, "(A)", {std::string(" => Cell parameters: ")});
  // The cell values and sigmas come from the arguments, because the slots hold metric
  // coefficients. The shifts can be read through the view, since the rebuilding of the cell has
  // already replaced the shifts of slots 6 to 11 with the changes of the cell itself.
  for (int i = 0; i < 6; ++i)
    put(r.L, "(4X,3F12.6)", {static_cast<double>(cell[i]), g.sh(6 + i), static_cast<double>(cell_sig[i])});
  group(" => Preferred orientation: ", {12, 13}, "(5X,3F12.6)");
  group(tof ? " => T.O.F. shape a0,b0,a1,b1/kappa: " : " => Asymmetry parameters: ", {14, 35, 36, 37},
        "(5X,3F12.6)");
  group(tof ? " => Xtof and Ytof parameters: " : " => X and Y parameters: ", {15, 16}, "(5X,3F12.6)");
  if (ph.Str == 0)
    group(tof ? " => Strain parameters s2,s1,s0: " : " => Strain parameters: ", {18, 19, 20}, "(5X,3F12.6)");
  group(tof ? " => Size   parameters z1,z0: " : " => Size   parameters (G,L): ", {34, 51}, "(5X,3F12.6)");
  if (ph.Str == 0) {
    // Slots 46 to 49 have two meanings. For profile function 11 they belong to the split
    // pseudo-Voigt parameters, and for a T.O.F. pattern 46 to 48 are the Lorentzian widths and 49
    // is the LSTR strain.
    if (pp.Npr_Phase == 11) group(" => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ", {46, 47, 48, 49, 50}, "(5X,3F12.6)");
    if (tof) {
      put(r.L, "(/,A)", {std::string(" => T.O.F. FWHM: GAM2,GAM1,GAM0: ")});
      for (int s : {46, 47, 48}) put(r.L, "(5X,3F12.6)", vss(s));
      group(" => STRAIN PARAMETER  LSTR : ", {49}, "(5X,3F12.6)");
    }
  }
  if (p.Ratio_Neg == 1) {
    // The nine numbers are gathered in one list because a single layout writes the label and then
    // one line of three numbers for each of slots 43 to 45.
    Values v{std::string(" => U,V,W for Lambda(2): ")};
    for (int s = 43; s <= 45; ++s) v.insert(v.end(), {g.v(s), g.sh(s), g.sg(s)});
    put(r.L, "(A,3(/,5X,3F8.5))", v);
  }
  // Slots 41 and 42 are listed for profile function 4 and for those above 6. The label follows the
  // pattern first and the function second: T.O.F. gives absorption, function 7 gives S_L and D_L,
  // and the rest get the general wording.
  if (pp.Npr_Phase == 4 || pp.Npr_Phase > 6) {
    const std::string t = tof                 ? " => Absorption parameters: "
                          : pp.Npr_Phase == 7 ? " => Further shape parameters (S_L and D_L): "
                                              : " => Further shape parameters : ";
    Values v = vss(41);
    const Values w = vss(42);
    v.insert(v.end(), w.begin(), w.end());
    put(r.L, "(A,2(/,5X,3F10.6))", with(t, v));
  }
}

// The scale factors (or scale and domain fractions) and the extinction
// parameters of an integrated-intensity phase in the summary.
void integrated_summary(Report& r, const Phase_Record& ph, const Phase_Pattern_Record& pp, Slots_View& g) {
  // The summary leaves out the shifts, so each slot adds a blank text and two numbers where the
  // listing adds three.
  const auto rows = [&](const std::string& head, std::initializer_list<int> slots) {
    Values v{head};
    for (int s : slots) v.insert(v.end(), {std::string("     "), g.v(s), g.sg(s)});
    put(r.S, "(/,A,/," + std::to_string(slots.size()) + "(A,2F16.6,/))", v);
  };
  put(r.S, "(/,A,/,/)", {std::string(" ==> OVERALL PARAMETERS:")});
  const int N = std::min(ph.N_Domains, 24);
  if (N > 0) {
    put(r.S, "(/,A,2F16.6,/)", {std::string(" => Scale factor           : "), g.v(1), g.sg(1)});
    double sum = 0.0, var = 0.0;
    for (int d = 1; d < N; ++d) {
      // The number printed is the domain, not the slot, and the two are linked only through the
      // table: domain 5 is in slot 12 and domain 6 in slot 20.
      const int s = fraction_slots[d - 1];
      sum += g.v(s), var += g.sg(s) * g.sg(s);
      put(r.S, "(A,I2,A,2F16.6)", {std::string(" => Domain fraction ( "), static_cast<long long>(d), std::string("):  "), g.v(s), g.sg(s)});
    }
    put(r.S, "(A,I2,A,2F16.6)",
        {std::string(" => Domain fraction ( "), static_cast<long long>(N), std::string("):  "), 1.0 - sum, std::sqrt(var)});
  } else {
    scale_factor_rows(pp, rows);
  }
  rows(" => Extinction parameters: ", {13, 14, 15, 16, 17, 18, 19});
}

// Main profile block of the summary of a phase fitted to a profile.
void powder_summary(Report& r, const Pattern_Record& p, const Phase_Record& ph, const Phase_Pattern_Record& pp,
                    Slots_View& g) {
  const bool tof = p.Uni == 1;
  const auto vs = [&](int s) { return Values{g.v(s), g.sg(s)}; };
  const auto group = [&](const std::string& label, std::initializer_list<int> slots) {
    // The first slot shares the line of the label and the others go below it. The labels are
    // padded to 27 characters so that the 27X of the following lines puts the numbers in the same
    // columns. The list must not be empty, because its first element is read without a test.
    auto it = slots.begin();
    put(r.S, "(A,2F10.5)", with(label, vs(*it)));
    for (++it; it != slots.end(); ++it) put(r.S, "(27X,2F10.5)", vs(*it));
  };
  put(r.S, "(A,2F16.9)", with(tof ? " => Overall scale factor : " : " => overall scale factor : ", vs(1)));
  group(tof ? " => T.O.F. extinction    : " : " => Eta(p-v) or m(p-vii) : ", {17});
  group(" => Overall tem. factor  : ", {2});
  group(tof ? " => T.O.F. FWHM sig-2,1,0: " : " => Halfwidth parameters : ", {3, 4, 5});
  group(" => Preferred orientation: ", {12, 13});
  group(tof ? " => T.O.F.   a0,b0,a1,b1 : " : " => Asymmetry parameters : ", {14, 35, 36, 37});
  group(tof ? " => Xtof and ytof params : " : " => X and y parameters   : ", {15, 16});
  if (ph.Str == 0) group(tof ? " => Strain par. s2,s1,s0 : " : " => Strain parameters    : ", {18, 19, 20});
  group(tof ? " => Size parameters z1,z0: " : " => Size parameters (G,L): ", {34, 51});
  if (ph.Str == 0) {
    if (pp.Npr_Phase == 11) {
      put(r.S, "(A)", {std::string(" => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ")});
      for (int s = 46; s <= 50; ++s) put(r.S, "(27X,2F10.5)", vs(s));
    }
    if (tof) {
      put(r.S, "(/,A,2F10.5)", with(" => T.O.F. FWHM gam-2,1,0: ", vs(46)));
      for (int s : {47, 48}) put(r.S, "(27X,2F10.5)", vs(s));
      put(r.S, "(A,2F10.5)", with(" => Strain parameter LSTR: ", vs(49)));
    }
  }
}

// Main profile block of the summary and its keyword records.
void profile_summary(Report& r, const Pattern_Record& p, const Phase_Record& ph, const Phase_Pattern_Record& pp,
                     Slots_View& g) {
  // Without a summary stream the keyword records are not written either, even when their own
  // stream is present.
  if (!r.S) return;
  if (std::abs(pp.Irf) == 4) integrated_summary(r, ph, pp, g);
  else powder_summary(r, p, ph, pp, g);
  const bool tof = p.Uni == 1, integrated = std::abs(pp.Irf) == 4;
  if (r.R) {
    // Values and sigmas alternate here, so the number of fields in the layout has to be twice the
    // number of slots: three slots for HUVW need 6F9.4.
    const auto pairs = [&](const std::string& key, std::initializer_list<int> slots, const char* layout) {
      Values v{key};
      for (int s : slots) v.insert(v.end(), {g.v(s), g.sg(s)});
      put(r.R, layout, v);
    };
    pairs("SCAL ", {1}, "(A,2F14.9)");
    pairs("SHAP ", {17}, "(A,2F9.5)");
    pairs("BOVE ", {2}, "(A,2F9.4)");
    pairs("HUVW ", {3, 4, 5}, "(A,6F9.4)");
    pairs("PREF ", {12, 13}, "(A,4F9.4)");
    pairs("ASYM ", {14, 35, 36, 37}, "(A,8F9.4)");
    pairs("XYPA ", {15, 16}, "(A,4F9.4)");
    if (ph.Str == 0) {
      pairs("STRA ", {18, 19, 20}, "(A,6F9.4)");
      pairs("SIZE ", {34, 51}, "(A,4F9.4)");
    } else {
      // When Str is not 0 these slots hold coefficients of another strain model, so the STRA
      // record is written with its keyword alone.
      put(r.R, "(A)", {std::string("STRA ")});
    }
  }
  // What follows reads shape and wavelength slots that have a meaning only for a phase fitted to a
  // profile. The return comes after the keyword records because those are written for both kinds
  // of phase.
  if (integrated) return;
  if (p.Ratio_Neg == 1) {
    Values v{std::string(" => U,V,W for Lambda(2)  : ")};
    for (int s = 43; s <= 45; ++s) v.insert(v.end(), {g.v(s), g.sg(s)});
    put(r.S, "(A,/,3(27X,2F10.5,/),/)", v);
  }
  if (pp.Npr_Phase == 4 || pp.Npr_Phase > 6) {
    Values v{std::string(tof ? " => Absorption parameters: " : " => Add. shape parameters: ")};
    for (int s : {41, 42}) v.insert(v.end(), {g.v(s), g.sg(s)});
    put(r.S, "(/,A,/,2(27X,2F10.5,/),/)", v);
  }
}

// One listing row of value, shift and sigma per slot; "#" in the layout
// takes the count.
void value_shift_sigma_row(Report& r, const Slots_View& g, const char* layout, int first, int count) {
  Values v;
  for (int s = first; s < first + count; ++s) v.insert(v.end(), {g.v(s), g.sh(s), g.sg(s)});
  // The layout must contain the sign, because replacing at a position that was not found throws an
  // exception. With a count of 3, (1X,#(3F8.4,1X)) becomes (1X,3(3F8.4,1X)), which takes the nine
  // numbers of three slots.
  put(r.L, std::string(layout).replace(std::string(layout).find('#'), 1, std::to_string(count)), v);
}

// Summary: values, then sigmas.
void values_sigmas(Report& r, const Slots_View& g, const char* layout, int first, int count) {
  // Two passes over the slots put all values on one line and all sigmas on the next, so the layout
  // needs twice as many fields as there are slots.
  Values v;
  for (int s = first; s < first + count; ++s) v.emplace_back(g.v(s));
  for (int s = first; s < first + count; ++s) v.emplace_back(g.sg(s));
  put(r.S, layout, v);
}

}  // namespace

// Each row gives a heading, its first slot and the number of slots. The rows follow each other
// without a gap from slot 64 on: for 101 they start at 64, 70, 75 and 80 and end at slot 84, just
// below slot 85, where the March-Dollase pairs begin. Heading and count have to be changed
// together, or the columns no longer match their names.
std::vector<Shift_Row> Shift_Rows_Of(int ms) {
  const char* q5 = " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
  std::vector<Shift_Row> rows;
  switch (ms) {
    case 101:
      rows = {{" =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110", 64, 6},
              {q5, 70, 5},
              {" =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_310", 75, 5},
              {" =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031", 80, 5}};
      break;
    case 102:
      rows = {{" =>        D2_200              D2_020              D2_002              D2_101", 64, 4}, {q5, 70, 5},
              {" =>        D4_022                   D4_121                   D4_301                   D4_103", 75, 4}};
      break;
    case -102:
      rows = {{" =>        D2_200              D2_020              D2_002              D2_110", 64, 4}, {q5, 70, 5},
              {" =>        D4_022                   D4_112                   D4_310                   D4_130", 75, 4}};
      break;
    case 103:
      rows = {{" =>        D2_200              D2_020              D2_002", 64, 3}, {q5, 70, 5}, {" =>        D4_022", 75, 1}};
      break;
    case 104: case 105:
      rows = {{" =>        D2_200              D2_002", 64, 2},
              {" =>        D4_400                   D4_004                   D4_220                     D4_202 ", 70, 4}};
      break;
    case 106: case 107:
      rows = {{" =>        D2_200              D2_002", 64, 2},
              {" =>        D4_400                   D4_004                   D4_112                    D4_211 ", 70, 4}};
      break;
    case 113: case 114:
      rows = {{" =>        D2_200", 64, 1}, {" =>        D4_400                   D4_220", 70, 2}};
      break;
    default:
      // Of the values the caller lets through, 108 to 112 end up here, with two quadratic and
      // three quartic terms in slots 64, 65 and 70 to 72.
      rows = {{" =>        D2_200              D2_002", 64, 2},
              {" =>        D4_400                   D4_004                   D4_112", 70, 3}};
      break;
  }
  return rows;
}

// Each row holds the listing heading, the width it is padded to (0 for no padding), the summary
// heading, the number of coefficients and the summary layout. No slot is given, because the caller
// counts on from slot 18. The longest model has 15 coefficients and so ends at slot 32, just below
// the mixing parameter in slot 33.
std::vector<Strain_Row> Strain_Rows_Of(int st) {
  const char* d5 = " =>           S_400                      S_040                      S_004                      S_220                        S_202";
  const char* s5 = " =>    S_400       S_040       S_004       S_220       S_202";
  std::vector<Strain_Row> rows;
  switch (st) {
    case 1:
      rows = {{d5, 130, s5, 5, "(5F12.6,/,5F12.5)"},
              {" =>           S_022                      S_211                      S_121                      S_112                        S_310", 0,
               " =>    S_022       S_211       S_121       S_112       S_310", 5, "(5F12.5,/,5F12.6)"},
              {" =>           S_301                      S_130                      S_103                      S_013                        S_031", 0,
               " =>    S_301       S_130       S_103       S_013       S_031", 5, "(5F12.6,/,5F12.6)"}};
      break;
    case 2:
      rows = {{" =>           S_400                      S_040                      S_004                      S_220                      S_202", 128,
               s5, 5, "(5F12.6,/,5F12.6)"},
              {" =>           S_022                      S_121                      S_301                      S_103", 0,
               " =>    S_022       S_121       S_301       S_103", 4, "(4F12.6,/,4F12.6)"}};
      break;
    case -2:
      rows = {{d5, 130, s5, 5, "(5F12.6,/,5F12.6)"},
              {" =>           S_022                      S_112                      S_310                      S_130", 0,
               " =>    S_022       S_112       S_310       S_130", 4, "(4F12.6,/,4F12.6)"}};
      break;
    case 3:
      rows = {{" =>            S_400                       S_040                       S_004                       S_220"
               "                                S_202                       S_022", 0,
               " =>    S_400       S_040       S_004       S_220       S_202       S_022", 6, "(6F12.6,/,6F12.6)"}};
      break;
    case 4: case 5:
      rows = {{" =>             S_400                        S_004                        S_220                        S_202", 0,
               " =>    S_400       S_004       S_220       S_202", 4, "(4F12.6,/,4F12.6)"}};
      break;
    case 6: case 7:
      rows = {{" =>             S_400                        S_004                        S_112                        S_211", 0,
               " =>    S_400       S_004       S_112       S_211", 4, "(4F12.6,/,4F12.6)"}};
      break;
    case 8: case 9: case 10: case 11: case 12:
      rows = {{" =>             S_400                        S_004                        S_112", 0,
               " =>    S_400       S_004       S_112", 3, "(3F12.6,/,3F12.6)"}};
      break;
    case 13: case 14:
      rows = {{" =>             S_400                        S_220", 0, " =>    S_400       S_220", 2, "(2F12.6,/,2F12.6)"}};
      break;
    // An unknown model gives no rows, and the caller then writes its titles without any
    // coefficients.
    default: break;
  }
  return rows;
}

namespace {

// The hkl-conditioned shifts (ModS -2..-10): the condition and the shift of each.
void shift_condition_rows(Report& r, const Phase_Record& ph, const Slots_View& g) {
  const int ms = ph.ModS;
  static const char* const txt[5] = {"H + ", "K + ", "L = ", "n +/- ", "   Shift-param:"};
  // A negative ModS gives the number of conditions, and condition i has its shift in slot 63 + i:
  // ModS = -3 lists slots 64, 65 and 66. The lowest value handled, -10, ends at slot 73.
  for (int i = 1; i <= -ms; ++i) {
    const auto idx = static_cast<std::size_t>(i - 1);
    // A condition that is not in the table is shown as five zeros instead of being read past the
    // end; its parameter is still listed.
    const auto c = idx < ph.Shift_Cond.size() ? ph.Shift_Cond[idx] : decltype(ph.Shift_Cond)::value_type{};
    Values v;
    for (int j = 0; j < 5; ++j) v.insert(v.end(), {static_cast<long long>(c[static_cast<std::size_t>(j)]), std::string(txt[j])});
    // The condition is copied before the numbers are added, because the listing takes value, shift
    // and sigma and the summary only value and sigma.
    Values vl = v;
    vl.insert(vl.end(), {g.v(63 + i), g.sh(63 + i), g.sg(63 + i)});
    v.insert(v.end(), {g.v(63 + i), g.sg(63 + i)});
    put(r.L, "(3X,5(I3,A),3F12.5)", vl);
    put(r.S, "(3X,5(I3,A),2F12.5)", v);
  }
}

// The additional shift parameters of a phase with shifts (Sol nonzero).
void shift_parameters(Report& r, const Phase_Record& ph, const Slots_View& g) {
  const int ms = ph.ModS;
  put(r.L, "(/,/,A,/)", {std::string(" => Additional Shift Parameters")});
  put(r.S, "(/,A,/)", {std::string(" => Additional Shift Parameters")});
  // ModS selects one of three layouts: 1 and 2 use slots 38 to 40, -2 to -10 use hkl conditions,
  // and -102 and 101 to 114 use the tables of quadratic and quartic terms. Any other value leaves
  // the title without numbers below it.
  if (ms == 1 || ms == 2) {
    put(r.L, "(A)", {std::string("    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ")});
    value_shift_sigma_row(r, g, "(1X,#(3F8.4,1X))", 38, 3);
    put(r.S, "(22X,A)", {std::string(" Shift1    Shift2    Shift3")});
    values_sigmas(r, g, "(22X,3F10.5,/,22X,3F10.5)", 38, 3);
  } else if (ms <= -2 && ms >= -10) {
    shift_condition_rows(r, ph, g);
  } else if (ms == -102 || (ms >= 101 && ms <= 114)) {
    for (const auto& w : Shift_Rows_Of(ms)) {
      put(r.L, "(A)", {std::string(w.head)});
      // The row of six terms of model 101 gets narrower fields: six groups of 3F7.3 take 133
      // columns, where 3F8.4 would take 151.
      value_shift_sigma_row(r, g, ms == 101 && w.first == 64 ? "(1X,#(3F7.3,1X))" : "(1X,#(3F8.4,1X))", w.first, w.count);
    }
  }
  put(r.L, "(/,/)", {});
}

// The size parameters: the hkl-conditioned ones (Size_Model -2..-9), or the
// quadratic form or spherical harmonics coefficients.
void size_parameters(Report& r, const Phase_Record& ph, const Slots_View& g) {
  const int sm = ph.Size_Model;
  if (sm >= -9 && sm <= -2) {
    for (std::ostream* o : {r.L, r.S}) put(o, "(/,A)", {std::string(" => Size-broadening parameters + hkl-conditions:")});
    static const char* const txt[5] = {" H + ", " K + ", " L = ", " n +/- ", "   Size-param:"};
    // Condition i has its size parameter in slot 50 + i, so -9 ends at slot 59, the same upper end
    // as the coefficients of the other branch. Unlike the shift conditions, these five numbers are
    // real and are printed as F6.2.
    for (int i = 1; i <= -sm; ++i) {
      const auto idx = static_cast<std::size_t>(i - 1);
      const std::array<float, 5> c = idx < ph.Size_Cond.size() ? ph.Size_Cond[idx] : std::array<float, 5>{};
      Values v;
      for (int j = 0; j < 5; ++j) v.insert(v.end(), {static_cast<double>(c[static_cast<std::size_t>(j)]), std::string(txt[j])});
      Values vl = v;
      vl.insert(vl.end(), {g.v(50 + i), g.sh(50 + i), g.sg(50 + i)});
      v.insert(v.end(), {g.v(50 + i), g.sg(50 + i)});
      put(r.L, "(3X,5(F6.2,A),3F12.5)", vl);
      put(r.S, "(3X,5(F6.2,A),2F12.5)", v);
    }
  } else if (sm == 30 || sm > 14) {
    // The quadratic form's fourth and sixth values multiply 2kl and 2hk.
    const std::string head = sm == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2kl  2hl  2hk"
                                      : " => Spherical Harmonics coeff.(size):";
    Values vl, vs;
    // Nine slots give 27 numbers in the listing and 18 in the summary. Both layouts break them
    // into three lines of three slots, so the loop bounds and the layouts depend on each other.
    for (int s = 51; s <= 59; ++s) vl.insert(vl.end(), {g.v(s), g.sh(s), g.sg(s)}), vs.insert(vs.end(), {g.v(s), g.sg(s)});
    put(r.L, "(/,A)", {head});
    put(r.L, "(3(/,3(1X,3F14.6)))", vl);
    put(r.S, "(/,A)", {head});
    put(r.S, "(3(/,3(1X,2F11.5)))", vs);
  }
}

// The generalized S_HKL strain parameters of strain model st, from slot 18
// on, with their keyword records.
void hkl_strain_parameters(Report& r, int st, const Slots_View& g) {
  const std::vector<Strain_Row> rows = Strain_Rows_Of(st);
  put(r.L, "(/,A,/)", {std::string(" => Generalized S_HKL strain parameters:")});
  put(r.S, "(/,A,/)", {std::string(" => Generalized S_HKL strain parameters ==>")});
  // The coefficients lie one after another, so each row starts where the last one ended. For model
  // 1, with three rows of five, the rows start at slots 18, 23 and 28.
  int first = 18;
  for (const auto& w : rows) {
    put(r.L, "(A)", {w.list_len ? pad(w.list, w.list_len) : std::string(w.list)});
    value_shift_sigma_row(r, g, "(1X,#(3F12.6,1X))", first, w.count);
    put(r.S, "(A)", {std::string(w.sum)});
    values_sigmas(r, g, w.sum_layout, first, w.count);
    if (r.R) {
      // Each row becomes a GSTR line of values followed by a SIGM line of sigmas, both with the
      // row's own count: five coefficients give (A,5F12.6,/,A,5F12.6).
      Values a{std::string("GSTR ")};
      for (int s = first; s < first + w.count; ++s) a.emplace_back(g.v(s));
      a.emplace_back(std::string("SIGM "));
      for (int s = first; s < first + w.count; ++s) a.emplace_back(g.sg(s));
      const std::string n = std::to_string(w.count);
      put(r.R, "(A," + n + "F12.6,/,A," + n + "F12.6)", a);
    }
    first += w.count;
  }
}

// The ten generalized strain coefficients (Str 1 or 3) with their keyword records.
void generalized_strain(Report& r, const Slots_View& g) {
  put(r.L, "(/,/,A,/,/)", {std::string(" => Generalized strain parameters:")});
  // The ten coefficients in slots 18 to 27 are split into two rows of five in all three outputs,
  // so the starting slots 18 and 23 have to agree in each of them.
  value_shift_sigma_row(r, g, "(1X,#(3F8.2,1X))", 18, 5);
  put(r.L, "(/,/)", {});
  value_shift_sigma_row(r, g, "(1X,#(3F8.2,1X))", 23, 5);
  put(r.S, "(/,A,/)", {std::string(" => Generalized strain parameters ==>")});
  values_sigmas(r, g, "(5F10.5,/,5F10.5)", 18, 5);
  values_sigmas(r, g, "(5F10.5,/,5F10.5)", 23, 5);
  put(r.S, "(A)", {std::string(" ")});
  if (r.R)
    for (int first : {18, 23}) {
      Values a{std::string("GSTR ")};
      for (int s = first; s < first + 5; ++s) a.emplace_back(g.v(s));
      a.emplace_back(std::string("SIGM "));
      for (int s = first; s < first + 5; ++s) a.emplace_back(g.sg(s));
      put(r.R, "(A,5F10.5,/,A,5F10.5)", a);
    }
}

// The ten spherical harmonics strain coefficients (Str 4).
void spherical_strain(Report& r, const Slots_View& g) {
  put(r.L, "(/,/,A,/,/)", {std::string(" => Spherical harmonics strain parameters:")});
  // Uses the same slots 18 to 27 as the generalized strain, but with six decimals and without
  // keyword records.
  value_shift_sigma_row(r, g, "(1X,#(3F12.6,1X))", 18, 5);
  put(r.L, "(/,/)", {});
  value_shift_sigma_row(r, g, "(1X,#(3F12.6,1X))", 23, 5);
  put(r.S, "(/,A,/)", {std::string(" => Spherical harmonics strain parameters ==>")});
  values_sigmas(r, g, "(5F12.6,/,5F12.6)", 18, 5);
  values_sigmas(r, g, "(5F12.6,/,5F12.6)", 23, 5);
  put(r.S, "(A)", {std::string(" ")});
}

// The quadratic size form: h2, k2, l2, 2kl, 2hl, 2hk.
void quadratic_size(Report& r, const Slots_View& g) {
  put(r.L, "(/,/,A,/,/)", {std::string(" => Generalized size parameters ==>")});
  Values l, sv;
  // Six slots give 18 numbers, which the layout breaks into two lines of nine. The summary
  // collects the same slots as six values and then six sigmas.
  for (int k = 51; k <= 56; ++k) l.insert(l.end(), {g.v(k), g.sh(k), g.sg(k)});
  put(r.L, "(2X,9F12.4,/,2X,9F12.4)", l);
  for (int k = 51; k <= 56; ++k) sv.emplace_back(g.v(k));
  for (int k = 51; k <= 56; ++k) sv.emplace_back(g.sg(k));
  put(r.S, "(/,A,/)", {std::string(" => Generalized size parameters ==>")});
  put(r.S, "(6F12.6,/,6F12.6)", sv);
  put(r.S, "(A)", {std::string(" ")});
}

// The size, strain and Lorentzian strain mixing coefficients: value, shift
// and sigma in the listing, value and sigma in the summary.
void size_strain_listing(Report& r, const Phase_Record& ph, const Phase_Pattern_Record& pp, Slots_View& g) {
  // Str decides what the slots from 18 on mean and Strain_Model refines that choice. The blocks
  // are not exclusive: Str = 3 writes a strain block here and also the quadratic size form at the
  // end.
  const int str = ph.Str, st = ph.Strain_Model;
  if (ph.Sol != 0) shift_parameters(r, ph, g);
  // With Str = 0, slots 18 to 20 have already been written in the main profile block, so only the
  // five that follow, 21 to 25, are added here.
  if (st > 8 && str == 0) {
    put(r.L, "(/,/,A,/,/)", {std::string(" => Additional strain parameters:")});
    value_shift_sigma_row(r, g, "(1X,#(3F8.2,1X))", 21, 5);
    put(r.L, "(/,/)", {});
    put(r.S, "(/,A,/)", {std::string(" => Additional strain parameters ==>")});
    values_sigmas(r, g, "(5F10.5,/,5F10.5)", 21, 5);
  }
  size_parameters(r, ph, g);
  // The order of the tests matters: for Str 1 or 3 a nonzero Strain_Model means the S_HKL terms
  // named by the model, and only a model of 0 falls through to the ten plain coefficients.
  if ((str == 1 || str == 3) && st != 0)
    hkl_strain_parameters(r, st, g);
  else if (str == 1 || str == 3)
    generalized_strain(r, g);
  else if (str == 4)
    spherical_strain(r, g);
  // The mixing parameter in slot 33 is shown only with a strain model and a profile function above
  // 6, independently of Str.
  if (st != 0 && pp.Npr_Phase > 6) {
    for (std::ostream* o : {r.L, r.S}) put(o, "(/,A)", {std::string(" =>   Lorentzian-Anisotropic-Strain Mixing Parameter")});
    put(r.L, "(5X,3F12.6)", {g.v(33), g.sh(33), g.sg(33)});
    put(r.S, "(5X,2F12.6)", {g.v(33), g.sg(33)});
  }
  if (str == 2 || str == 3) quadratic_size(r, g);
}

}  // namespace

std::array<float, 3> Cell_Volume_Terms_Of(const float cell[6], const float cell_sig[6], float sigma_scale) {
  constexpr float rad = 3.14159265f / 180.0f;
  const float ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad), cg = std::cos(cell[5] * rad);
  // The usual triclinic volume formula. Rounding or impossible angles can make the term under the
  // root negative, and the lower bound of 0 then gives a volume of 0 instead of a NaN.
  const float vol = cell[0] * cell[1] * cell[2] * std::sqrt(std::max(0.0f, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
  float rel = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (cell[i] > 0.0f) rel += cell_sig[i] * cell_sig[i] / (cell[i] * cell[i]);
  // The second and third terms are squares of sigmas, not sigmas. The volume term uses the lengths
  // only: a cube of 10 with sigma 0.01 on each edge gives a volume of 1000 and 1000000 * 0.000003
  // = 3, a sigma of about 1.73. The angle sigmas do not enter, and a length of 0 is skipped so
  // that nothing is divided by it.
  return {vol, vol * vol * rel, sigma_scale * sigma_scale};
}

namespace {

// 1. The sweep over the phase's slots: each refined one shifted, repaired
// when out of range, and its stored value and sigma those after the repair.
void parameter_sweep(Report& r, const Pattern_Record& p, const Phase_Pattern_Record& pp, Run_Model::Slot_Table& t) {
  auto& m = r.m;
  auto& s = r.s;
  const float r_pr = m.Relax[2];
  const bool limited = m.Nre != 0;
  // Shift and sigma are cleared for the whole table first, because slots that are not refined are
  // skipped below and the listings print them too. Without this they would show what the arrays
  // held before.
  std::fill(r.shift.begin(), r.shift.end(), 0.0f);
  std::fill(r.sigma.begin(), r.sigma.end(), 0.0f);
  for (int sl = 1; sl <= t.Size(); ++sl) {
    const int k = t.Num(sl);
    if (k <= 0 || k > s.Shifts.NFIT) continue;
    // Has to be read before the shift is applied, since that step may mark the parameter as
    // stored. The comparison afterwards tells whether this slot was the one that stored it.
    const bool was_stored = k <= static_cast<int>(s.Shifts.Param_Stored.size()) && s.Shifts.Param_Stored[k - 1];
    shift_value(r, t.Par(sl), k, t.Code(sl), r_pr, sl);
    // With limits active, a parameter numbered up to N_Refined gets no repair in the sweep. What
    // the shift step stored for it is left as it is.
    if (limited && k <= m.N_Refined) continue;
    sweep_repair(r, p, pp, t, sl);
    // The stored value and sigma are those after the repair.
    if (!was_stored && k <= static_cast<int>(s.Shifts.Param_Stored.size()) && s.Shifts.Param_Stored[k - 1]) {
      // Only the slot that stored the parameter updates the stored pair. If slots 15 and 16 share
      // parameter 5, slot 15 comes first and writes VALX[5], and a later repair of slot 16 leaves
      // it alone. These arrays are indexed by the parameter number itself, while Param_Stored
      // starts at 0.
      if (static_cast<std::size_t>(k) < m.Arrays.VALX.size()) m.Arrays.VALX[k] = t.Par(sl);
      if (static_cast<std::size_t>(k) < m.Arrays.SVALX.size())
        m.Arrays.SVALX[k] = r.sigma[static_cast<std::size_t>(sl)];
    }
  }
}

// 5. The propagation vectors shifted: their shifts and sigmas by vector.
struct Vector_Shifts {
  // The number of vectors actually shifted, which is also the length of both lists; the listing
  // routines loop up to it and not up to the phase's own count.
  int nvk = 0;
  std::vector<std::array<float, 3>> shift, sigma;
};
Vector_Shifts propagation_vector_shifts(Report& r, Phase_Record& ph) {
  auto& s = r.s;
  const float r_pr = r.m.Relax[2];
  Vector_Shifts k;
  // The count is limited to the vectors that exist, and a negative one gives empty lists, so the
  // later loops cannot run past either container.
  k.nvk = std::min<int>(ph.Nvk, static_cast<int>(ph.Kvec.size()));
  k.shift.assign(static_cast<std::size_t>(std::max(k.nvk, 0)), {});
  k.sigma = k.shift;
  for (int v = 0; v < k.nvk; ++v)
    for (int c = 0; c < 3; ++c) {
      auto& val = ph.Kvec[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)];
      int n = ph.Kvec_Num[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)];
      // A parameter number outside 0 to NFIT is replaced by 0, so it cannot select an entry beyond
      // the fitted parameters.
      if (n < 0 || n > s.Shifts.NFIT) n = 0;
      const float mult = ph.Kvec_Code[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)];
      const auto res = Cycle_Shifts::Apply_Parameter_Shift(s.Shifts, val, n, mult, r_pr);
      k.shift[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)] = res.shift;
      k.sigma[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)] = res.sigma;
    }
  return k;
}

// 6. The cell from the refined metric with its sigmas: kept in the phase,
// in the stored values and in the volume terms; false (the error set) when
// it is not a valid cell.
bool refined_cell(Report& r, int pattern, int phase, float cell[6], float cell_sig[6]) {
  auto& m = r.m;
  auto& s = r.s;
  Phase_Record& ph = m.Phase(phase);
  Phase_Pattern_Record& pp = m.In_Pattern(phase, pattern);
  const auto& t = pp.Slots;
  float v[36];
  // The matrix supplied by the cycle is preferred, and the model's own array is used when none is
  // given. In both cases the row length is the one kept with the shifts.
  const float* rjac = s.RJAC ? s.RJAC : m.Arrays.RJAC.data();
  Cell_Covariance(m, rjac, s.Shifts.ld, pattern, v, cell, phase);
  // Snapping comes before the cell is compared, stored or used for the volume, so that all of
  // these see the same exact 90 or 120.
  for (int i = 3; i < 6; ++i) cell[i] = snap_angle(cell[i]);
  // After the conversion, the diagonal of v, elements 0, 7, 14, 21, 28 and 35, is taken as the
  // sigmas directly, without a square root.
  for (int i = 0; i < 6; ++i) cell_sig[i] = v[i * 6 + i];
  for (int i = 0; i < 6; ++i) {
    // The difference has to be taken before the old cell is overwritten on the next line. It
    // replaces the shift of the metric coefficient left by the sweep, so that the listing shows
    // changes of lengths and angles.
    r.shift[static_cast<std::size_t>(6 + i)] = cell[i] - pp.Phase_Cell[static_cast<std::size_t>(i)];
    pp.Phase_Cell[static_cast<std::size_t>(i)] = cell[i];
  }
  const bool hexagonal_axes = ph.Laue >= 8 && ph.Laue <= 12;
  // The stored entry of a parameter is overwritten with the cell value in place of the metric
  // coefficient. Slots without a parameter number are passed over, and so are numbers beyond the
  // end of the arrays.
  const auto keep = [&](int slot, int i) {
    const int k = t.Num(slot);
    if (k <= 0) return;
    if (static_cast<std::size_t>(k) < m.Arrays.VALX.size()) m.Arrays.VALX[k] = cell[i];
    if (static_cast<std::size_t>(k) < m.Arrays.SVALX.size()) m.Arrays.SVALX[k] = cell_sig[i];
  };
  // Only a and c are stored for hexagonal axes. If the slot of an angle or of b shares the
  // parameter number of slot 6, storing all six in turn would leave the last one written under
  // that number, for instance 120 in place of a.
  if (hexagonal_axes) {
    keep(6, 0), keep(8, 2);
  } else {
    for (int i = 0; i < 6; ++i) keep(6 + i, i);
  }
  // Pattern and phase count from 1, the table from 0. The third term is built from the sigma of
  // slot 1, the scale factor.
  s.Cell_Volume_Terms[static_cast<std::size_t>(phase - 1)][static_cast<std::size_t>(pattern - 1)] =
      Cell_Volume_Terms_Of(cell, cell_sig, r.sigma[1]);
  // With hexagonal axes the angles are fixed by symmetry, so no sigma is reported for them. This
  // is done after the stored values, the volume terms and the shifts have been set.
  if (hexagonal_axes) cell_sig[3] = cell_sig[4] = cell_sig[5] = 0.0f;
  // The error state is cleared first, so that the flag tested below can only come from this cell.
  TELK_Crystal_Metrics::Init_Err_Crys();
  TELK_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, ph.Cell_Rec,
                                         std::string("A"));
  // At this point Phase_Cell, the stored values and the volume terms already hold the new cell.
  // The error text and the return value are what tell the caller to stop.
  if (TELK_Crystal_Metrics::Crys_Err_Flag) {
    s.Error = " The refined cell of phase " + std::to_string(phase) + " in pattern " + std::to_string(pattern) +
              " is not a valid cell: " + TELK_Crystal_Metrics::Crys_Err_Text;
    warn(r, s.Error, s.Error);
    return false;
  }
  // The sigmas are added after the cell has been set and accepted; a rejected cell returns before
  // reaching this.
  ph.Cell_Rec.Len_Sigma = {cell_sig[0], cell_sig[1], cell_sig[2]};
  ph.Cell_Rec.Ang_Sigma = {cell_sig[3], cell_sig[4], cell_sig[5]};
  return true;
}

// The propagation vectors in the listing: value, shift and sigma of each
// component (of the first half when -K is equivalent).
void vector_listing(Report& r, const Phase_Record& ph, const Vector_Shifts& k) {
  const int nvk = k.nvk;
  if (!r.L || nvk <= 0) return;
  bool first = true;
  for (int q = 1; q <= nvk; ++q) {
    const bool equiv = ph.K_Equiv_Flag == "Y";
    // With equivalent K and -K the second half of the list is skipped: four vectors give rows 1
    // and 2, and without the equivalence all four are written.
    if (!(q <= nvk / 2 || !equiv)) continue;
    const std::string comment = std::abs(ph.Jbt) == 5 ? " "
                                : equiv               ? " -> K equivalent to -K "
                                                      : " -> K non-equivalent to -K (1/2 * Fourier_C)";
    // The column heading is written just before the first vector that passes the test, so it does
    // not appear when none does.
    if (first) put(r.L, "(/,35X,A)", {std::string("Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz")});
    first = false;
    Values line{std::string(" => Propagation Vector"), static_cast<long long>(q), std::string(" [K]=")};
    for (int c = 0; c < 3; ++c)
      line.insert(line.end(), {static_cast<double>(ph.Kvec[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c)]),
                               static_cast<double>(k.shift[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c)]),
                               static_cast<double>(k.sigma[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c)])});
    // The remark is padded to 50 characters and ends the line, after three groups of value, shift
    // and sigma for Kx, Ky and Kz.
    line.emplace_back(pad(comment, 50));
    put(r.L, "(A,I3,A,3(3F8.4,1X),A)", line);
  }
}

// The cell and the propagation vectors in the summary and the keyword file
// (a phase fitted to a profile).
void cell_vector_summary(Report& r, const Phase_Record& ph, const Phase_Pattern_Record& pp, const float cell[6],
                         const float cell_sig[6], const Vector_Shifts& k) {
  // Integrated-intensity phases leave here, so neither their cell nor their vectors reach the
  // summary or the keyword records through this routine.
  if (!r.S || std::abs(pp.Irf) == 4) return;
  put(r.S, "(/,A)", {std::string(" => Cell parameters      :")});
  for (int i = 0; i < 6; ++i) put(r.S, "(27X,2F10.5)", {static_cast<double>(cell[i]), static_cast<double>(cell_sig[i])});
  put(r.S, "(A)", {std::string(" ")});
  if (r.R) {
    // Cell and sigmas are built side by side but written as two records with the same layout, so
    // that each sigma stands under its value.
    Values c{std::string("CELL ")}, sg{std::string("SIGM ")};
    for (int i = 0; i < 6; ++i) c.emplace_back(static_cast<double>(cell[i])), sg.emplace_back(static_cast<double>(cell_sig[i]));
    put(r.R, "(A,6F10.5)", c);
    put(r.R, "(A,6F10.5)", sg);
    put(r.R, "(A,I5)", {std::string("NNVK "), static_cast<long long>(ph.Nvk)});
  }
  if (k.nvk <= 0) return;
  put(r.S, "(/,A,/)", {std::string(" => Propagation vectors [K]:")});
  const bool equiv = ph.K_Equiv_Flag == "Y";
  const std::string comment = std::abs(ph.Jbt) == 5 ? " "
                              : equiv               ? " K equivalent to -K "
                                                    : "K non-equivalent to -K (1/2 * Fourier_C)";
  // Unlike the listing, the summary writes all vectors, also when K and -K are equivalent. Each
  // takes one line of values with the remark and one line of sigmas below.
  for (int q = 1; q <= k.nvk; ++q) {
    const auto& kv = ph.Kvec[static_cast<std::size_t>(q - 1)];
    const auto& ks = k.sigma[static_cast<std::size_t>(q - 1)];
    put(r.S, "(I5,3F10.5,' ->',A,/,5X,3F10.5)",
        {static_cast<long long>(q), static_cast<double>(kv[0]), static_cast<double>(kv[1]),
         static_cast<double>(kv[2]), pad(comment, 50), static_cast<double>(ks[0]), static_cast<double>(ks[1]),
         static_cast<double>(ks[2])});
    put(r.R, "(A,I2,3F10.5,/,A,3F10.5)",
        {std::string("VECK"), static_cast<long long>(q), static_cast<double>(kv[0]), static_cast<double>(kv[1]),
         static_cast<double>(kv[2]), std::string("SIGM "), static_cast<double>(ks[0]), static_cast<double>(ks[1]),
         static_cast<double>(ks[2])});
  }
  put(r.S, "(A)", {std::string(" ")});
}

// The phase-dependent zero and displacement shifts.
void phase_shift_block(Report& r, const Slots_View& g) {
  static const char* const labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
  put(r.L, "(/,/,A)", {std::string(" =>  Phase-dependent shift parameters ")});
  // The three parameters lie in slots 95 to 97, directly after the last March-Dollase pair, which
  // for five axes ends at slot 94.
  for (int i = 0; i < 3; ++i) put(r.L, "(A,3F14.6)", {std::string(labels[i]), g.v(95 + i), g.sh(95 + i), g.sg(95 + i)});
  put(r.S, "(/,/,A)", {std::string(" =>  Phase-dependent shift parameters ")});
  for (int i = 0; i < 3; ++i) put(r.S, "(A,2F14.6)", {std::string(labels[i]), g.v(95 + i), g.sg(95 + i)});
}

// The multi-axial March-Dollase model: parameters out of range put back,
// the last fraction one less the others (all 1/naxes when it would be
// negative), then its block in the listing and the summary.
void march_dollase_block(Report& r, const Pattern_Record& p, Phase_Pattern_Record& pp) {
  auto& t = pp.Slots;
  // The arrays have room for five axes, so a larger Naxes is cut. The count must be at least 1,
  // because the last fraction is addressed as D - 1; the caller tests this.
  const int D = std::min(pp.Naxes, 5);
  std::array<float, 5> rr{}, rs{}, f{}, fs{};
  for (int d = 1; d <= D; ++d) {
    // Coefficient and fraction alternate from slot 85 on: axis 1 uses 85 and 86, axis 2 uses 87
    // and 88, and axis 5 uses 93 and 94.
    const int sr = 83 + 2 * d, sf = 84 + 2 * d;
    rr[d - 1] = t.Par(sr), f[d - 1] = t.Par(sf);
    rs[d - 1] = r.sigma[static_cast<std::size_t>(sr)], fs[d - 1] = r.sigma[static_cast<std::size_t>(sf)];
    if (rr[d - 1] < 0.0f || rr[d - 1] > 3.0f) {
      const std::string w =
          " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2";
      warn(r, w, w);
      // Taking away the recorded shift brings back the value from before this cycle: 3.2 reached
      // by a shift of 0.5 returns to 2.7. The smaller multiplier then damps the next step.
      t.Par(sr) -= r.shift[static_cast<std::size_t>(sr)], halve(t, sr);
    }
    if (f[d - 1] < 0.0f || f[d - 1] > 1.0f) {
      const std::string w =
          " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2";
      warn(r, w, w);
      t.Par(sf) -= r.shift[static_cast<std::size_t>(sf)], halve(t, sf);
    }
  }
  float F = 1.0f;
  // The last fraction is derived and not refined freely, so the sum is 1. With three axes and
  // fractions 0.5 and 0.3 the third is 0.2, written to slot 90. With one axis the loop is empty
  // and the fraction is 1.
  for (int d = 1; d < D; ++d) F -= f[d - 1];
  f[D - 1] = F;
  t.Par(84 + 2 * D) = F;
  // The first fractions can each be in range and still add up to more than 1: 0.7 and 0.6 of three
  // axes leave -0.3, and then the three slots are set to 1/3.
  if (F < 0.0f) {
    const std::string w = " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes";
    warn(r, w, w);
    for (int d = 1; d <= D; ++d) t.Par(84 + 2 * d) = 1.0f / static_cast<float>(D);
  }
  for (std::ostream* o : {r.L, r.S}) {
    put(o, "(/,/,A)", {std::string(" =>  March-Dollase multi-axial model for preferred orientation ")});
    put(o, "(A,I5)", {std::string("     Number of Preferred Orientation Directions: "), static_cast<long long>(D)});
    // The number of integration steps belongs to the variant with Nor = 3, so it is left out for
    // Nor = 2.
    if (p.Nor == 3)
      put(o, "(A,I5)",
          {std::string("     Number of Steps for Integration of cones around (hkl): "),
           static_cast<long long>(pp.N_Int_steps)});
    put(o, "(A)", {std::string("     Pref-hkl         March-Dollase(r)          Fraction  ")});
    for (int d = 0; d < D; ++d) {
      const auto& h = pp.Pref_hkl[static_cast<std::size_t>(d)];
      put(o, "(3F6.2,2(F12.4,F9.4))",
          {static_cast<double>(h[0]), static_cast<double>(h[1]), static_cast<double>(h[2]),
           static_cast<double>(rr[d]), static_cast<double>(rs[d]), static_cast<double>(f[d]),
           static_cast<double>(fs[d])});
    }
  }
}

// The parameters of the special reflections the user selected.
void special_reflections_block(Report& r, const Pattern_Record& p, const Phase_Pattern_Record& pp, const Slots_View& g,
                               int pattern, int phase) {
  put(r.L, "(/,/,A,/,A,A)",
      {std::string(" => Parameters of special reflections selected by the user:"),
       std::string("   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"),
       std::string("     Del_U/sig1    Sigma     Del_Y/gam2    Sigma")});
  // For T.O.F. patterns the first value and its sigma get three decimals instead of five, which
  // leaves room for larger numbers in the same width. The field count stays at ten in both
  // layouts.
  const std::string fmt = p.Uni == 1 ? "(3I4,I5,2F12.3,8F12.5)" : "(3I4,I5,10F12.5)";
  // Both the declared number and the size of the table bound the loop, so a count larger than the
  // table does not read past its end.
  for (int j = 1; j <= pp.Nsp_Ref && j <= static_cast<int>(pp.Spec_Hkl.size()); ++j) {
    const auto& e = pp.Spec_Hkl[static_cast<std::size_t>(j - 1)];
    // The model gives the first of five consecutive slots for the reflection; value and sigma of
    // each follow the indices in the row.
    const int c = r.m.Special_Slot(phase, pattern, j);
    put(r.L, fmt,
        {static_cast<long long>(e[0]), static_cast<long long>(e[1]), static_cast<long long>(e[2]),
         static_cast<long long>(e[3]), g.v(c), g.sg(c), g.v(c + 1), g.sg(c + 1), g.v(c + 2), g.sg(c + 2),
         g.v(c + 3), g.sg(c + 3), g.v(c + 4), g.sg(c + 4)});
  }
}

}  // namespace

// Runs the steps in a fixed order: the slots are shifted and repaired first, then the vectors and
// the cell follow, and the listings come last because they read the shifts and sigmas those steps
// left in the report. Returns false when the refined cell is rejected.
bool Write_Profile_Results(Report& r, int pattern, int phase) {
  auto& m = r.m;
  Pattern_Record& p = m.Pattern(pattern);
  Phase_Record& ph = m.Phase(phase);
  Phase_Pattern_Record& pp = m.In_Pattern(phase, pattern);
  auto& t = pp.Slots;
  // Has to be the first step, since it clears the shift and sigma arrays that the repairs, the
  // cell and the blocks below read or overwrite.
  parameter_sweep(r, p, pp, t);
  Write_Mode_Amplitudes(r, pattern, phase);
  // Section heading.
  const std::string head = pp.Irf == 4 ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                       : " ==> PROFILE PARAMETERS FOR PATTERN#";
  put(r.L, "(/,A,I3)", {head, static_cast<long long>(pattern)});
  put(r.S, "(/,A,I3)", {head, static_cast<long long>(pattern)});
  after_sweep_repairs(r, phase, p, pp, t);
  const Vector_Shifts k = propagation_vector_shifts(r, ph);
  float cell[6], cell_sig[6];
  // A rejected cell ends the routine here. The heading and any warnings have been written by then,
  // but none of the parameter blocks.
  if (!refined_cell(r, pattern, phase, cell, cell_sig)) return false;
  // Listings.
  Slots_View g{t, r};
  profile_listing(r, p, ph, pp, g, cell, cell_sig);
  vector_listing(r, ph, k);
  cell_vector_summary(r, ph, pp, cell, cell_sig, k);
  profile_summary(r, p, ph, pp, g);
  if (pp.Ph_Shift != 0) phase_shift_block(r, g);
  // This block also changes slots 85 to 94 and not just prints them, so it takes the phase-pattern
  // record itself instead of the view. Naxes has to be 1 or more for its array indices to be
  // valid.
  if ((p.Nor == 2 || p.Nor == 3) && pp.Naxes >= 1) march_dollase_block(r, p, pp);
  size_strain_listing(r, ph, pp, g);
  if (pp.Nsp_Ref >= 1) special_reflections_block(r, p, pp, g, pattern, phase);
  return true;
}

}  // namespace detail

}  // namespace Cycle_Report
