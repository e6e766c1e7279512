// The end of the set-up: the soft constraints of each phase, the decoding of
// the codes for the cycles, the limits, the search settings, the names of the
// varied parameters and the checks before the first cycle.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/parameter_names.h"
#include "main/codes/refinement_codes.h"
#include "main/cycle/integrated_cycle.h"
#include "main/data/observed_data.h"
#include "main/setup/preliminary.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
using Run_Model::Phase_Record;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }

// "     (nn) symbol + {t1 t2 t3}" for an operator code of a constraint:
// 1..24 cubic rotations, 25..36 hexagonal ones, negative with the inversion.
std::string operator_line(int code, const float* t) {
  // Codes are positions in two symbol tables that hold the inverted operators after the plain
  // ones. Cubic code 5 gives pos 5 and -5 gives 29; hexagonal code 30 gives 6 and -30 gives 18. A
  // code outside these ranges leaves pos 0 and a blank symbol, and the line is still written with
  // its translation.
  const int a = std::abs(code);
  int pos = 0;
  std::string symbol;
  if (a >= 1 && a <= 24) {
    pos = a + (code < 0 ? 24 : 0);
    symbol = std::string(CS::Cubic_Xyz_Table[static_cast<std::size_t>(pos - 1)]);
  } else if (a >= 25 && a <= 36) {
    pos = a - 24 + (code < 0 ? 12 : 0);
    symbol = std::string(CS::Hexa_Xyz_Table[static_cast<std::size_t>(pos - 1)]);
  }
  return "     (" + I(pos, 2) + ") " + text::fit(symbol, 14) + " + {" + F(t[0], 8, 4) + F(t[1], 8, 4) +
         F(t[2], 8, 4) + "}";
}

void head(const std::string& text, int n) {
  W7("");
  W7(text + I(n, 3));
  W7("");
  W8(text + I(n, 3));
}

// The test is a plain function pointer, so a lambda passed to it cannot capture anything. The scan
// ends at the first pattern that passes; a model with no patterns gives false.
bool any_pattern(const Control_File_Model& m, bool (*test)(const Run_Model::Pattern_Record&)) {
  for (int k = 1; k <= m.Npatt; ++k)
    if (test(m.Pattern(k))) return true;
  return false;
}

void report_limits(Control_File_Model& m) {
  auto& a = m.Arrays;
  W7("");
  W7(" => The following parameter limits have been read:");
  W7("");
  // Two indices are in play: k is the place in the list of limits and serves DVX and JPOUT, q is
  // the parameter number less one and serves VLIM1 and VLIM2. For a second limit set on parameter
  // 7, k is 1 and q is 6.
  for (int i = 1; i <= m.Nre; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const int p = a.ILI[k];
    const std::size_t q = static_cast<std::size_t>(p - 1);
    W7("  -> Parameter no.: " + I(p, 4) + " Limits: " + F(a.VLIM1[q], 10, 4) + F(a.VLIM2[q], 10, 4) +
       " Step for SA & BoundaryCond: " + F(a.DVX[k], 10, 4) + I(a.JPOUT[k], 5));
  }
  // The limits above are printed before this call works on them; when it answers true, a second
  // list shows the internal limits of the cell parameters.
  if (!Set_Cell_Limits(m)) return;
  for (int t = 1; t <= m.Npatt; ++t)
    for (int n = 1; n <= m.Nph; ++n)
      for (int i = 1; i <= m.Nre; ++i) {
        const int p = a.ILI[static_cast<std::size_t>(i - 1)];
        // Slots 6 to 11 hold the six cell parameters. Where one number serves several of them, as
        // a and b of a tetragonal cell, leaving at the first match prints its limits once for this
        // phase and pattern.
        for (int s = 6; s <= 11; ++s)
          if (p != 0 && m.In_Pattern(n, t).Slots.Num(s) == p) {
            const std::size_t q = static_cast<std::size_t>(p - 1);
            W7("  -> Modified internal limit for cell parameter no.: " + I(p, 4) + " Limits: " + F(a.VLIM1[q], 12, 5) +
               F(a.VLIM2[q], 12, 5));
            break;
          }
      }
}

void report_search(const Control_File_Model& m) {
  // NCyclM has two meanings: the number of random configurations for Cry 2 and the cycles per
  // temperature for Cry 3. Other values of Cry print nothing here.
  if (m.Cry == 2) {
    W7("");
    W7("  => A number of " + I(m.NCyclM, 7) + " random configurations will be tested on " + I(m.Num_Ref, 4) +
       " observations");
    W7("     The best " + I(m.Nsolu, 3) + " solutions will be printed");
    if (m.Nscalef != 0) W7("     The scale factor will be calculated automatically");
  } else if (m.Cry == 3) {
    W7("");
    W7("  => SIMULATED ANNELING PARAMETERS    ");
    W7("");
    W7("  => The Initial temperature for SA is    :" + F(m.T_ini, 9, 5));
    W7("  => The annealing parameter        is    :" + F(m.Anneal, 9, 3));
    W7("  => The minimun accepted conf.(%)  is    :" + F(m.Accept, 9, 5));
    W7("  => The maximum number of temperatures is:" + I(m.NumTemps, 9));
    W7(m.InitConf != 0 ? "  => The initial configuration is read from PCR file"
                       : "  => The initial configuration is selected at random");
    W7("  => A number of " + I(m.NCyclM, 7) + " cycles/temperature will be performed on " + I(m.Num_Ref, 4) +
       " observations");
    W7("  => A number of " + I(m.NumThCyc, 7) + " thermalization cycles will be performed before taking averages");
    W7("     The best " + I(m.Nsolu, 3) + " solutions will be printed");
    if (m.ISwap != 0) W7("  => Swaping of coordinates are allowed in this SAn run");
    if (m.Var_Real_Imag != 0) {
      std::string l = " => Coefficients allowed to switch Real/Imaginary:";
      for (int i = 0; i < m.Var_Real_Imag && i < static_cast<int>(m.Real_Imag_Coef.size()); ++i)
        l += I(m.Real_Imag_Coef[static_cast<std::size_t>(i)], 4);
      W7(l);
    }
    W7(m.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                      : "     The scale factor is fixed (or in the parameter set)");
    W7(m.NAlgor != 0 ? "     The steps in parameter space are fixed by user"
                     : "     The Corana Algorithm is selected (variable steps)");
  }
}

// A name of a search job: cut before its last "_ph1", the first eight
// characters right-justified.
std::string search_name(std::string name) {
  // For "Rx_Fe1_ph1" the cut leaves "Rx_Fe1", which is padded in front to "  Rx_Fe1". A longer
  // "Moment_Fe12_ph1" keeps "Moment_F" as its first eight characters, followed by the remaining
  // "e12". A name without the mark comes back unchanged.
  const auto at = name.rfind("_ph1");
  if (at == std::string::npos) return name;
  name = name.substr(0, at);
  std::string eight = text::rtrim(name.substr(0, 8));
  return std::string(8 - eight.size(), ' ') + eight + (name.size() > 8 ? name.substr(8) : std::string());
}

void report_names(Control_File_Model& m) {
  const int n = m.N_Refined;
  auto& a = m.Arrays;
  // NAMPAR has to be filled before the loop below shortens its names and the list at the end
  // prints them. It is indexed from 0, while VALX and start are indexed by the parameter number
  // itself.
  Main_Codes::Build_Parameter_Names(m, n);
  if (m.Cry != 0)
    for (int i = 1; i <= n; ++i) {
      std::string& name = a.NAMPAR[static_cast<std::size_t>(i - 1)];
      // The short name goes back into the model, so the limit lines of a control file written
      // later show it too.
      if (name.find("_ph1") != std::string::npos) name = text::fit(search_name(name), 20);
    }
  const std::string dashes = "     --------------------------------------------------------------";
  W7("");
  W7(dashes);
  W7("      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  W7(dashes);
  W7("");
  // Initial values: those of the parameters, with the cell parameters shown
  // as lengths and angles rather than as the refined metric coefficients.
  std::vector<float> start(static_cast<std::size_t>(n) + 1, 0.0f);
  for (int i = 1; i <= n && i < static_cast<int>(a.VALX.size()); ++i)
    start[static_cast<std::size_t>(i)] = a.VALX[static_cast<std::size_t>(i)];
  for (int t = 1; t <= m.Npatt; ++t)
    for (int f = 1; f <= m.Nph; ++f) {
      const auto& pp = m.In_Pattern(f, t);
      const int laue = m.Phase(f).Laue;
      const bool hexagonal = laue >= 8 && laue <= 12;
      for (int s = 6; s <= 11; ++s) {
        // In these Laue classes only a and c are taken. If a, b and gamma shared one number, the
        // later slots would overwrite the length with the angle of slot 11.
        if (hexagonal && s != 6 && s != 8) continue;
        const int p = pp.Slots.Num(s);
        if (p >= 1 && p <= n) start[static_cast<std::size_t>(p)] = pp.Phase_Cell[static_cast<std::size_t>(s - 6)];
      }
    }
  for (int i = 1; i <= n; ++i)
    W7("      ->  Parameter number " + I(i, 4) + "   -> Symbolic Name: " +
       text::fit(a.NAMPAR[static_cast<std::size_t>(i - 1)], 20) + fio::write_E(start[static_cast<std::size_t>(i)], 18, 8));
}

// Where a parameter number p is first used, in the order of the code
// groups: not_used, used_outside_atoms, or the phase (1..Nph) whose atoms
// hold it first.
constexpr int not_used = -1;
constexpr int used_outside_atoms = 0;

// The order of the searches decides the answer: a number used both by a pattern and by an atom
// counts as used outside the atoms, and one shared by the atoms of phases 1 and 3 belongs to phase
// 1. Propagation vectors and domain populations come last, so atoms win over them.
int first_use(const Control_File_Model& m, int p) {
  for (int k = 1; k <= m.Npatt; ++k)
    for (int g : m.Pattern(k).Glb_Num)
      if (g == p) return used_outside_atoms;
  for (int k = 1; k <= m.Npatt; ++k)
    for (int n = 1; n <= m.Nph; ++n) {
      const auto& s = m.In_Pattern(n, k).Slots;
      for (int j = 1; j <= s.Size(); ++j)
        if (s.Num(j) == p) return used_outside_atoms;
    }
  for (int n = 1; n <= m.Nph; ++n)
    for (int i = 1; i <= m.Phase(n).Nat; ++i) {
      const auto& s = m.Atom(m.Atom_Offset(n) + i).Slots;
      for (int j = 1; j <= s.Size(); ++j)
        if (s.Num(j) == p) return n;
    }
  for (int n = 1; n <= m.Nph; ++n)
    for (const auto& v : m.Phase(n).Kvec_Num)
      for (int c : v)
        if (c == p) return used_outside_atoms;
  for (const auto& d : m.Mag_Domain_Set)
    for (int j = 0; j < d.N_Dom && j < Run_Model::N_DOM; ++j)
      for (int c : d.Dom_Pop_Num[static_cast<std::size_t>(j)])
        if (c == p) return used_outside_atoms;
  return not_used;
}

// Phase_Par_Count of each phase: the refined parameters 1..n first used by
// its atoms, the divisor of its Chi2(Intens).
void count_phase_parameters(Control_File_Model& m, int n) {
  // Set to 0 first, so that a second call does not add to the counts of the first. Numbers used
  // outside the atoms (0) and unused ones (-1) fail the test below and go to no phase.
  for (int f = 1; f <= m.Nph; ++f) m.Phase(f).Phase_Par_Count = 0;
  for (int p = 1; p <= n; ++p) {
    const int use = first_use(m, p);
    if (use > 0) ++m.Phase(use).Phase_Par_Count;
  }
}

bool no_domains(const Control_File_Model& m) {
  for (int n = 1; n <= m.Nph; ++n)
    if (m.Phase(n).N_Domains != 0) return false;
  return true;
}

// A varied value and its starting value in the parameter vector times f.
void rescale(Control_File_Model& m, float& value, int num, float f) {
  // A fixed value (num 0) is left alone. For a varied one the model and the parameter vector must
  // change together, otherwise the value would be lost when the parameters are next taken from the
  // vector.
  if (num == 0) return;
  value *= f;
  auto& v = m.Arrays.VALX;
  if (num > 0 && num < static_cast<int>(v.size())) v[static_cast<std::size_t>(num)] = value;
}

// Phases of single-crystal intensities whose summed observations and
// calculated intensities differ by more than half: their varied scale
// factors (or, with the scale fixed, the moments of a magnetic phase, by the
// square root) take the ratio.  A ratio of 0 (nothing calculated) changes
// nothing.
void estimate_scales(Control_File_Model& m, int k) {
  const std::vector<float> ratio = Integrated_Cycle::Observed_Calculated_Ratios(m, k);
  for (int n = 1; n <= m.Nph && n <= static_cast<int>(ratio.size()); ++n) {
    auto& pp = m.In_Pattern(n, k);
    const float r = ratio[static_cast<std::size_t>(n - 1)];
    // The threshold works on either side of 1: a ratio of 1.5 gives 50 and is left alone, 1.6
    // gives 60 and is applied, and so is 0.4. Writing the test as !(r > 0) also turns away a ratio
    // that is not a number.
    if (pp.Irf != 4 || pp.Phase_Contrib == 0 || !(r > 0.0f) || std::abs(r - 1.0f) * 100.0f <= 50.0f) continue;
    const int jbt = m.Phase(n).Jbt;
    auto& s = pp.Slots;
    if (s.Num(1) != 0 && std::abs(jbt) != 1) {
      for (int slot : {1, 2, 3, 4, 5, 12})
        rescale(m, s.Par(slot), s.Num(slot), r);
      // Slot 35 lies inside the range but is no scale factor: the control file lists it as the
      // lambda/2 value.
      for (int slot = 20; slot <= 38; ++slot)
        if (slot != 35) rescale(m, s.Par(slot), s.Num(slot), r);
      W7(" => Scale factors of phase" + I(n, 3) + " multiplied by the ratio of observed to calculated intensities:" +
         F(r, 12, 5));
    } else if (s.Num(1) == 0 && (std::abs(jbt) == 1 || std::abs(jbt) == 10)) {
      // Magnetic intensity goes with the square of the moment, so a ratio of 4 doubles the
      // moments.
      const float f = std::sqrt(r);
      const int off = m.Atom_Offset(n);
      for (int i = 1; i <= m.Phase(n).Nat; ++i) {
        auto& a = m.Atom(off + i);
        if (a.N_type != 1 && a.N_type != 3) continue;
        // With a negative Jbt the moments are in spherical form and only slots 6 and 9, the two
        // moduli, are scaled; the others are angles. With a positive Jbt all six are components.
        for (int p = 6; p <= 11; ++p)
          if (jbt > 0 || p == 6 || p == 9) rescale(m, a.Slots.Par(p), a.Slots.Num(p), f);
      }
      W7(" => Magnetic moments of phase" + I(n, 3) + " multiplied by the square root of the ratio of observed to"
         " calculated intensities:" + F(r, 12, 5));
    }
  }
}

}  // namespace

void Report_Soft_Constraints(Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const std::string see = "    (See output file *.OUT for symmetry details)";
  if (ph.Dis > 0) {
    head(" => Constraints on distances for phase", n);
    for (const auto& d : ph.Dis_Restraints) {
      const std::string l = "    Distance between " + text::fit(d.Dis_Lab[0], 6) + " and " +
                            text::fit(d.Dis_Lab[1], 6) + " is " + F(d.Dis_Val, 9, 5) +
                            " with standard error: " + F(d.Dis_Sig, 9, 5);
      W7(l);
      W8(l);
      W7(" -> The following operation will be applied to the second atom:");
      W7("    ITnum  Rotation part       Associated Translation");
      W7(operator_line(d.Dis_Sym, d.Dis_Trans.data()));
    }
    W8(see);
  }
  if (ph.Ang > 0) {
    head(" => Constraints on angles for phase", n);
    for (const auto& c : ph.Ang_Restraints) {
      const std::string l = "    Angle between atoms " + text::fit(c.Ang_Lab[0], 6) + ", " +
                            text::fit(c.Ang_Lab[1], 6) + " and " + text::fit(c.Ang_Lab[2], 6) + " is " +
                            F(c.Ang_Val, 9, 5) + " with standard error: " + F(c.Ang_Sig, 9, 5);
      W7(l);
      W8(l);
      W7(" -> The following operation will be applied to the second and third atoms:");
      W7("    ITnum  Rotation part       Associated Translation");
      // Ang_Trans holds six numbers in a row: the first three go with the operator of the second
      // atom, the last three with that of the third.
      W7(operator_line(c.Ang_Sym[0], &c.Ang_Trans[0]));
      W7(operator_line(c.Ang_Sym[1], &c.Ang_Trans[3]));
    }
    W8(see);
  }
  if (ph.Mom > 0) {
    head(" => Constraints on magnetic moments for phase", n);
    for (const auto& c : ph.Mom_Restraints) {
      const std::string l = "    Moment of " + text::fit(c.Mom_Lab, 6) + " is " + F(c.Mom_Val, 8, 3) +
                            " with standard error: " + F(c.Mom_Sig, 8, 5);
      W78(l);
      W78("");
    }
  }
}

bool Report_Varied_Parameters(Control_File_Model& m) {
  // The Laue reflections of intensity sets (Uni 10) are prepared by the
  // caller before this.
  Main_Codes::Decode_Refinement_Codes(m);
  if (SU::FindFMT_Status > 0) {
    Run_Model::Write_Screen_Line(m, " => W A R N I N G : error after modifying codes! ");
    return false;
  }
  Main_Codes::Mark_Refined_Phases(m);
  if (m.Nre > 0) report_limits(m);
  report_search(m);
  if (m.N_Refined >= 1) report_names(m);
  return true;
}

// Codes that name parameters above the count of refined parameters would
// be left out of the normal equations without a word: the run stops naming
// the file, the line of the count and those parameters.
bool codes_within_count(Control_File_Model& m) {
  const int n = m.N_Refined;
  const std::vector<int> above = Main_Codes::Numbers_Above(m, n);
  if (above.empty()) return true;
  std::string list;
  // At most ten numbers are listed. With twelve above the count, the message shows the first ten
  // and then "... (12 numbers)".
  for (std::size_t i = 0; i < above.size() && i < 10; ++i) list += " " + std::to_string(above[i]);
  if (above.size() > 10) list += " ... (" + std::to_string(above.size()) + " numbers)";
  const std::string where = text::rtrim(m.Job_Code) + ".pcr, line " + std::to_string(m.N_Refined_Line);
  W7(" => " + where + ": the number of refined parameters is " + std::to_string(n) +
     " but codes refine parameter(s)" + list);
  return Observed_Data::Stop_Run(m, " Refinement codes above the number of refined parameters (" + where + ": " +
                                        std::to_string(n) + "): parameter(s)" + list);
}

bool Check_Before_Cycles(Control_File_Model& m) {
  const int n = m.N_Refined;
  // The count is tested before the search for holes, since that search only looks at the numbers 1
  // to n and would not notice a higher one.
  if (std::abs(m.Cry) < 2 && !codes_within_count(m)) return false;
  if (std::abs(m.Cry) < 2 && n >= 1) {
    count_phase_parameters(m, n);
    bool hole = false;
    // A number that nothing uses would give a row and column of zeros in the normal matrix, which
    // then cannot be inverted. The loop runs to the end, so one run reports every hole before it
    // stops.
    for (int p = 1; p <= n; ++p) {
      if (first_use(m, p) != not_used) continue;
      hole = true;
      Run_Model::Write_Screen_Line(m, " => Hole in the matrix!, missing element:" + I(p, 5));
      W7(" => Hole in the matrix!, element " + I(p, 3) + "in the Normal matrix is missing");
    }
    if (hole) return Observed_Data::Stop_Run(m, " Hole(s) in the Normal Matrix ");
  }
  if (m.Cry == 0)
    for (int k = 1; k <= m.Npatt; ++k) {
      auto& p = m.Pattern(k);
      if (p.Int) continue;
      // The loop is held to the shortest of the point count and the two arrays it changes.
      const int npts = std::min<int>(p.NPTS, static_cast<int>(std::min(p.VAR.size(), p.Y.size())));
      for (int i = 1; i <= npts; ++i) {
        float& var = p.VAR[static_cast<std::size_t>(i - 1)];
        // Weights go as one over the variance, so a variance near 0 would let a single empty point
        // dominate the fit. A variance of 1E6 leaves the point in place with next to no weight.
        if (var > 1.0e-6f) continue;
        W7(" => Zero counts at step no." + I(i, 7) + " at 2theta/TOF/E(KeV): " +
           F(p.TXV[static_cast<std::size_t>(i - 1)], 14, 4) + "  Intensity fixed to 1.0 and variance to 1E6");
        p.Y[static_cast<std::size_t>(i - 1)] = 1.0f;
        var = 1.0e6f;
      }
    }
  bool single_crystal = false;
  for (int k = 1; k <= m.Npatt; ++k) {
    long long reflections = 0;
    for (int f = 1; f <= m.Nph; ++f) {
      auto& pp = m.In_Pattern(f, k);
      if (static_cast<int>(m.Reflections.size()) >= k) reflections += m.Reflections[static_cast<std::size_t>(k - 1)].Nref(f);
      reflections += pp.Int_Set.Nobs;  // and its observed integrated intensities
      // Done before the test on Irf 4 below, so a phase with Jbt 2 or -2 never counts there as
      // single-crystal data.
      if (std::abs(m.Phase(f).Jbt) == 2) pp.Irf = 2;
      if (pp.Irf == 4 && pp.Phase_Contrib != 0 && m.Cry != 4) single_crystal = true;
    }
    // Points and reflections share one limit, and reaching it already stops the run: with room for
    // 1000 and 400 reflections, 599 points pass and 600 do not.
    if (m.Pattern(k).NPTS >= m.Dims.MaxPOINT - reflections)
      return Observed_Data::Stop_Run(m, " Too many reflections or too many points! ");
    // Scales are estimated only for a job of one pattern, not of intensity sets, in which no phase
    // has domains.
    if (single_crystal && m.Npatt == 1 && m.Pattern(k).Uni != 10 && no_domains(m)) estimate_scales(m, k);
  }
  return true;
}

bool Any_Calculation_Pattern(const Control_File_Model& m) {
  return any_pattern(m, [](const Run_Model::Pattern_Record& p) { return std::abs(p.Job) >= 2; });
}

}  // namespace Prelim_Setup
