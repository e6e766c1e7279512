/*
 * Applies one cycle's parameter shifts to the model and, in the same pass, prints values, shifts
 * and sigmas to the listing, the summary and the keyword file. Write_Cycle_Results picks the
 * channels that are open, then walks the phases (header, atoms, waves, betas, further blocks,
 * profiles) and after them the patterns' global parameters. The shifting helpers go through
 * shift_value, which changes the model in place and leaves shift and sigma in two scratch arrays
 * of the Report, indexed by slot. Those arrays are reused from atom to atom and pattern to
 * pattern, so a row has to be printed before the next one is shifted. A closed channel is a null
 * stream: the printing drops out but the shifts still happen.
 */
#include "main/results/cycle_report.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/bragg_r_factors.h"
#include "main/cycle/fourier_background.h"
#include "main/cycle/least_squares_cycles.h"
#include "main/model/background_coefficients.h"
#include "main/results/cycle_report_blocks.h"
#include "main/results/thermal_ellipsoid.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Cycle_Report {

namespace detail {

// Cuts or fills to exactly n characters so that the columns after a label stay aligned: pad("Fe1",
// 6) gives "Fe1" and three blanks, and a longer label loses its tail.
std::string pad(const std::string& t, std::size_t n) {
  std::string s = t.substr(0, std::min(t.size(), n));
  s.resize(n, ' ');
  return s;
}

void screen(Report& r, const std::string& text) { Run_Model::Write_Screen_Line(r.m, text); }

// Trailing blanks of the text are dropped first, so the gap before the number comes from its field
// of 8 alone.
void screen_value(Report& r, const std::string& text, int value) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  Run_Model::Write_Screen_Line(r.m, t + fortran_io::write_I(value, 8));
}

// Writes past Write_Screen_Line, so it has to choose the stream itself (std::cout when the model
// has no Screen) and add the empty entry to Screen_Log by hand to keep the log in step with the
// screen.
void screen_blank(Report& r) {
  std::ostream& o = r.m.Screen ? *r.m.Screen : std::cout;
  o << '\n';
  r.m.Screen_Log.emplace_back();
}

// The listing text goes to s.Listing and not to r.L, so a warning is recorded even in a cycle
// whose listing blocks are switched off.
void warn(Report& r, const std::string& screen_text, const std::string& listing_text) {
  screen(r, screen_text);
  if (r.s.Listing) *r.s.Listing << listing_text << '\n';
}

// Shifts value in place and stores the shift and sigma under the 1-based slot. Calling it twice
// for one parameter in a cycle would move that parameter twice, so code that just needs the
// outcome must use Peek_Parameter_Shift, as equivalent_b does.
void shift_value(Report& r, float& value, int k, float mult, float relax, int slot, bool atom_table) {
  if (k < 0 || k > r.s.Shifts.NFIT) k = 0;  // a number beyond the solution has no shift
  const auto res = Cycle_Shifts::Apply_Parameter_Shift(r.s.Shifts, value, k, mult, relax, atom_table);
  r.shift[static_cast<std::size_t>(slot)] = res.shift;
  r.sigma[static_cast<std::size_t>(slot)] = res.sigma;
}

}  // namespace detail

namespace {

using namespace detail;
using Run_Model::Phase_Record;
using Run_Model::Pattern_Record;

bool in_use(const Pattern_Record& p) { return p.Pat_Flag != 0; }

// Choices derived once per phase from Jbt and its atoms, then shared by the header, the atom table
// and the anisotropic block so that the three agree.
struct Phase_Kind {
  bool has_atoms = true, nuclear_only = true;
  bool nt3 = false;  // a magnetic phase with an atom of N_t 3 (moments and betas)
  // Print factors of x, y, z, B, occupancy: a cell length for the coordinate
  // along the phase's axis switch, shown in angstroms.
  std::array<float, 5> pf{1, 1, 1, 1, 1};
};

// The sign of Jbt matters for 6 alone: -6 counts as magnetic while 6 stays nuclear. The other
// codes are compared by absolute value, so 10 and -10 are treated alike.
Phase_Kind classify(const Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const int a = std::abs(ph.Jbt);
  Phase_Kind k;
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3)
    k.pf[static_cast<std::size_t>(ph.Layer_Axis - 1)] = ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(ph.Layer_Axis - 1)];
  // Types 2 and 3 print no atom table, but atom_table still shifts whatever atoms such a phase
  // holds.
  k.has_atoms = a != 2 && a != 3;
  const bool magnetic_part = ph.Jbt == -6 || a == 10 || a == 15;
  k.nuclear_only = !(a == 1 || a == 5 || magnetic_part);
  // A nuclear phase skips this search, so nt3 stays false there even if it holds an atom of N_type
  // 3. The loop stops at the first match.
  if (!k.nuclear_only)
    for (int i = 1; i <= ph.Nat && !k.nt3; ++i) k.nt3 = m.Atom(m.Atom_Offset(n) + i).N_type == 3;
  return k;
}

// Looks at the whole model, not at one phase: a single active pattern is enough for the angle
// slots and the beta headings of every phase reported.
bool any_pattern_in_use(const Control_File_Model& m) {
  for (const auto& p : m.patterns)
    if (in_use(p)) return true;
  return false;
}

// ---- Phase header and atom-parameter table --------------------------------

void phase_header(Report& r, int n, const Phase_Kind& kind) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  put(r.L, R"((" ",87("-"),/,A,I2,A,A70,/," ",87("-")))",
      {std::string(" => Phase "), static_cast<long long>(n), std::string(" Name: "), pad(ph.Phase_Name, 164)});
  // The digits in the rigid-body column titles are slot numbers: x1 to o5 are slots 1 to 5, Thet7
  // and Phi8 are slots 7 and 8. Slot 6 is shifted with them but has no column.
  if (kind.has_atoms && std::abs(ph.Jbt) == 4)
    put(r.L, "(A,/,/,2A,/,3A,/)",
        {std::string(" => New parameters, shifts, and standard deviations"),
         std::string(" Atom        x1     dx1     sx1       y2     dy2     sy2       "),
         std::string("z3     dz3     sz3       b4     db4     sb4     o5     do5     so5"),
         std::string("          Thet7     dP7     sT7     Phi8     dP8     sP8")});
  else if (kind.has_atoms)
    put(r.L, "(A,/,/,3A,/)",
        {std::string(" => New parameters, shifts, and standard deviations"),
         std::string(" Atom        x       dx      sx       y       dy      sy       "),
         std::string("z       dz      sz       B       dB      sB"), std::string("      occ.    docc.   socc.")});
  if (r.S) {
    // The format spends one value per A1, so each rule of dashes needs 78 separate one-character
    // strings. The list must match the format in order: 78 dashes, four fields, 78 dashes.
    Values v(78, std::string("-"));
    v.emplace_back(std::string(" => Phase No. "));
    v.emplace_back(static_cast<long long>(n));
    v.emplace_back(pad(ph.Phase_Name, 164));
    v.emplace_back(pad(ph.SpG_Symbol, 20));
    v.insert(v.end(), 78, std::string("-"));
    put(r.S, "(/,78A1,/,A,I2,1X,A40,A20,/,78A1,/)", v);
    for (int k = 1; k <= m.Pattern_Count(); ++k) {
      const Pattern_Record& p = m.Pattern(k);
      const auto& pp = m.In_Pattern(n, k);
      // A pattern that is switched off, or to which this phase contributes nothing, gets no count
      // line.
      if (!in_use(p) || pp.Phase_Contrib == 0) continue;
      // Intensities are counted as read; the second wavelength is a profile's.
      const bool integrated = std::abs(pp.Irf) == 4;
      // The mark appears when the two wavelengths differ by more than 1.0e-6: 1.50 and 1.51 give
      // "/2", while equal ones give two blanks, which keep the line the same length.
      const char* suffix = !integrated && std::fabs(p.Lambda[0] - p.Lambda[1]) > 1.0e-6f ? "/2" : "  ";
      put(r.S, "(A,I3,A,I6,A,/)",
          {std::string(" =>  No. of reflections for pattern#: "), static_cast<long long>(k), std::string(":"),
           static_cast<long long>(integrated ? pp.Int_Set.Nref : pp.Nref_Phase), std::string(suffix)});
    }
  }
  // Phases 10 and beyond keep both digits of their number.
  put(r.R, n < 10 ? "(A,I1,1X,A30)" : "(A,I2,1X,A30)",
      {std::string("PHAS"), static_cast<long long>(n), pad(ph.Phase_Name, 164)});
  put(r.R, "(A,A20)", {std::string("SPGR "), pad(ph.SpG_Symbol, 20)});
  put(r.R, "(A,I4)", {std::string("NATM "), static_cast<long long>(ph.Nat)});
  put(r.R, "(A,4I4)",
      {std::string("COND "), static_cast<long long>(ph.Jbt), static_cast<long long>(ph.Aniso_Mode), static_cast<long long>(ph.Str),
       static_cast<long long>(ph.Furth)});
  // The two headings differ because atom_table writes a second line with the angles for rigid-body
  // atoms; headings and rows must be changed together.
  if (r.S && kind.has_atoms && std::abs(ph.Jbt) == 4) {
    put(r.S, "(/,A,/)", {std::string("   ==> ATOM PARAMETERS (Rigid Body description) :")});
    put(r.S, "(A)", {std::string("  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult")});
    put(r.S, "(A)", {std::string("            Thet7   sT7    Phi8   sP8")});
  } else if (r.S && kind.has_atoms) {
    put(r.S, "(/,A,/)", {std::string(" ==> ATOM PARAMETERS:")});
    put(r.S, "(A)", {std::string("  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult")});
  }
}

// The N_type values whose atoms get an equivalent B in the summary and an ellipsoid check. Both
// places use this test, so a new anisotropic type has to be added here.
bool has_betas(int nt) { return nt == 2 || nt == 3 || nt == 5; }

// Whether the anisotropic block of phase n reports (and shifts) its betas.
bool betas_reported(const Phase_Record& ph, const Phase_Kind& kind) {
  // Rigid-body phases are left out because Write_Rigid_Body_Block takes their place. The same test
  // decides whether anisotropic_block moves the betas and whether equivalent_b counts on that
  // move, so the two cannot drift apart.
  const int mode = ph.Aniso_Mode;
  return kind.has_atoms && std::abs(ph.Jbt) != 4 && (mode == 1 || mode == 3 || mode == 4 || kind.nt3);
}

// Beq of an anisotropic atom from its betas as the anisotropic block leaves
// them, with its s.u.
void equivalent_b(const Report& r, const Phase_Record& ph, const Phase_Kind& kind, const Run_Model::Atom_Record& at,
                  double& beq, double& sbeq) {
  // The atom table is printed before anisotropic_block shifts the betas, so slots 13 to 18 still
  // hold the old values here. The new ones are worked out in a local copy and the atom itself is
  // left alone.
  const bool shifted = betas_reported(ph, kind);
  Beta_Set b;
  for (int s = 13; s <= 18; ++s) {
    const auto q = static_cast<std::size_t>(s - 13);
    b.Beta[q] = at.Slots.Par(s);
    b.Mult[q] = at.Slots.Code(s);
    int k = at.Slots.Num(s);
    // Same range rule as in shift_value: a number outside 0..NFIT counts as not refined.
    if (k < 0 || k > r.s.Shifts.NFIT) k = 0;
    // An unrefined beta keeps its value and is given no number or sigma; the same holds when there
    // are no run arrays to read a solution from.
    if (k == 0 || !r.s.Shifts.arrays) continue;
    float after = b.Beta[q];
    b.Number[q] = k;
    // Relax[1] must be the factor that anisotropic_block applies, or the printed B would not
    // belong to the betas printed below it.
    b.Sigma[q] = Cycle_Shifts::Peek_Parameter_Shift(r.s.Shifts, b.Beta[q], k, b.Mult[q], r.m.Relax[1], after).sigma;
    // If the block will not shift the betas, the peeked value is dropped and just its sigma is
    // used.
    if (shifted) b.Beta[q] = after;
  }
  const Equivalent_Displacement e = Equivalent_B(ph.Cell_Rec, b);
  beq = e.Beq, sbeq = e.Sigma_Beq;
}

// An e.s.d. in units of the last digit written, rounded as the CIF writer rounds.
long long last_digits(double sigma, double unit) { return fortran_io::nint(static_cast<float>(sigma * unit)); }

void atom_table(Report& r, int n, const Phase_Kind& kind) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  // Slots 6 to 8 take part for nuclear phases when a pattern is in use; otherwise the shifting
  // stops at slot 5. Later code tests slots == 8 before it reads the sigmas of slots 7 and 8,
  // which would else be left over from earlier work.
  const int slots = kind.nuclear_only && any_pattern_in_use(m) ? 8 : 5;
  const auto& pf = kind.pf;
  const float r_at = m.Relax[0];
  // The atoms of all phases sit in one 1-based list, so phase n owns first + 1 to first + Nat.
  const int first = m.Atom_Offset(n);
  for (int i = first + 1; i <= first + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    // Shifting comes before the output tests and before the has_atoms test, because the model must
    // move even when nothing is printed.
    for (int s = 1; s <= slots; ++s) shift_value(r, at.Slots.Par(s), at.Slots.Num(s), at.Slots.Code(s), r_at, s, true);
    if (!kind.has_atoms) continue;
    // These read the atom and the scratch arrays at the time of the call, so they give the values
    // after the shift.
    const auto v = [&](int s) { return static_cast<double>(at.Slots.Par(s)); };
    const auto sh = [&](int s) { return static_cast<double>(r.shift[static_cast<std::size_t>(s)]); };
    const auto sg = [&](int s) { return static_cast<double>(r.sigma[static_cast<std::size_t>(s)]); };
    const std::string label = pad(at.Atom_Lab, 6);
    // The angles are stored in radians. Vek of 1 or more asks for them in degrees, through the
    // factor 57.29577951308232.
    const bool rigid = std::abs(ph.Jbt) == 4, degrees = at.Vek >= 1;
    const double deg = degrees ? 57.29577951308232 : 1.0;
    if (r.R) {
      // The keyword file gets the stored coordinates without the factors of pf, unlike the listing
      // and the summary.
      put(r.R, "(A,A,5F10.5,2I3,I5)",
          {std::string("ATOM "), label, v(1), v(2), v(3), v(4), v(5), static_cast<long long>(at.In_Fin[0]),
           static_cast<long long>(at.In_Fin[1]), static_cast<long long>(at.Spc)});
      put(r.R, "(A,5F10.5)", {std::string("SIGM     "), sg(1), sg(2), sg(3), sg(4), sg(5)});
    }
    if (r.L) {
      Values line{label};
      for (int s = 1; s <= 5; ++s) {
        const double f = pf[s - 1];
        // Value, shift and sigma take the same factor so that they stay in one unit: with a cell
        // length of 8, x = 0.25 and a sigma of 0.001 print as 2.0 and 0.008.
        line.insert(line.end(), {v(s) * f, sh(s) * f, sg(s) * f});
      }
      put(r.L, "(1X,A,2X,5(3F8.5,1X))", line);
      // The orientation angles of a rigid group, in degrees when they were given so.
      if (rigid && slots == 8)
        put(r.L, degrees ? "(1X,8X,2(3F8.3,1X))" : "(1X,8X,2(3F8.5,1X))",
            {v(7) * deg, sh(7) * deg, sg(7) * deg, v(8) * deg, sh(8) * deg, sg(8) * deg});
    }
    if (r.S) {
      Values line{label};
      for (int s = 1; s <= 3; ++s) {
        const double f = pf[s - 1];
        line.emplace_back(v(s) * f);
        // The factor 100000 matches the five decimals of F8.5, and the sigma is scaled by the cell
        // length before rounding: 0.0003 on an axis of 8 gives 0.0024, printed as 240.
        line.emplace_back(last_digits(f * static_cast<float>(sg(s)), 100000.0));
      }
      // An anisotropic atom shows its equivalent B.
      double b = v(4), sb = sg(4);
      // Replaces slot 4 in the summary line; the listing and the keyword file keep the B of slot
      // 4.
      if (has_betas(at.N_type)) equivalent_b(r, ph, kind, at, b, sb);
      // A sigma capped below 1 stays within the three digits of its field.
      line.emplace_back(b);
      // B has three decimals here, hence the factor 1000: a sigma of 0.045 prints as 45, and 1.2
      // is held at 999 so that it fits I3.
      line.emplace_back(std::min(last_digits(static_cast<float>(sb), 1000.0), 999LL));
      line.emplace_back(v(5));
      line.emplace_back(std::min(last_digits(static_cast<float>(sg(5)), 1000.0), 999LL));
      line.emplace_back(static_cast<long long>(at.Mult));
      put(r.S, R"((1X,A,1X,3(F8.5,"(",I4,") "),2(F6.3,"(",I3,") "),I4))", line);
      if (rigid) {
        // Without a pattern in use the angles were not shifted: no sigma.
        const auto sa = [&](int s) {
          // In degrees the value has three decimals, so the factor is 57.29577951308232 times
          // 1000: a sigma of 0.001 radians is 0.0573 degrees and prints as 57. The cast drops the
          // fraction, whereas last_digits rounds.
          return slots == 8 ? static_cast<long long>(sg(s) * (degrees ? 57295.77951308232 : 100000.0)) : 0LL;
        };
        put(r.S, degrees ? "(A,2(F8.3,A,I4,A))" : "(A,2(F8.5,A,I4,A))",
            {std::string(8, ' '), v(7) * deg, std::string("("), sa(7), std::string(") "), v(8) * deg, std::string("("), sa(8),
             std::string(") ")});
      }
    }
  }
}

// ---- Anisotropic betas --------------------------------------------------

void anisotropic_block(Report& r, int n, const Phase_Kind& kind) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  // Rigid-body phases are handed over whole, along with the print factors found by classify.
  if (kind.has_atoms && std::abs(ph.Jbt) == 4) return Write_Rigid_Body_Block(r, n, kind.pf);
  if (!betas_reported(ph, kind)) return;
  if (any_pattern_in_use(m)) {
    put(r.L, "(/,2A,/,2A)",
        {std::string(" Atom         B11      DB11      SB11       B22      DB22"),
         std::string("      SB22       B33      DB33      SB33"), std::string("              B12      DB12      "),
         std::string("SB12       B13      DB13      SB13       B23      DB23      SB23")});
    put(r.S, "(/,A,/,/,A,/,A,/)",
        {std::string(" =>   Anisotropic Betas*1E04"), std::string(" Name        B11     B22     B33     B12     B13     B23  "),
         std::string("            sB11    sB22    sB33    sB12    sB13    sB23  ")});
  }
  const float r_an = m.Relax[1];
  const int first = m.Atom_Offset(n);
  for (int i = first + 1; i <= first + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    // Runs ahead of the stream tests, so the betas move in a cycle without output too. The local
    // Beta_Set of equivalent_b has already shown the outcome in the atom table.
    for (int s = 13; s <= 18; ++s) shift_value(r, at.Slots.Par(s), at.Slots.Num(s), at.Slots.Code(s), r_an, s);
    const std::string label = pad(at.Atom_Lab, 6);
    if (r.L) {
      Values line{label};
      for (int s = 13; s <= 18; ++s)
        line.insert(line.end(), {static_cast<double>(at.Slots.Par(s)), static_cast<double>(r.shift[static_cast<std::size_t>(s)]),
                                 static_cast<double>(r.sigma[static_cast<std::size_t>(s)])});
      // The 18 numbers are six betas with value, shift and sigma. Nine go on a line, so B11, B22
      // and B33 come first and B12, B13 and B23 below, in slot order 13 to 18.
      put(r.L, "(1X,A,9F10.6,/,7X,9F10.6)", line);
    }
    // What follows belongs to the summary, the ellipsoid analysis included, so it is done in the
    // cycles that write one.
    if (!r.S) continue;
    std::array<float, 6> b{};
    Values line{label};
    for (int s = 13; s <= 18; ++s) {
      // b holds the betas times 10000, so 0.0012 becomes 12. The ellipsoid calls below get the
      // array in this scale and not as stored.
      b[static_cast<std::size_t>(s - 13)] = at.Slots.Par(s) * 10000.0f;
      line.emplace_back(static_cast<double>(b[static_cast<std::size_t>(s - 13)]));
    }
    for (int s = 13; s <= 18; ++s) line.emplace_back(static_cast<double>(r.sigma[static_cast<std::size_t>(s)] * 10000.0f));
    put(r.S, "(1X,A,1X,6F8.1,/,8X,6F8.1)", line);
    // The ellipsoid of an atom that has one; an isotropic atom's betas are zeros.
    if (!has_betas(at.N_type)) continue;
    if (r.s.Listing) Thermal_Ellipsoid_Report(m, n, b, *r.s.Listing);
    if (!Analyse_Ellipsoid(ph.Cell_Rec, b).Positive) {
      const std::string line = " => WARNING! The anisotropic displacement of atom " + text::strip(at.Atom_Lab) +
                               " of phase " + std::to_string(n) + " is not positive definite";
      // warn covers the screen and the listing but not the summary, which is why the line is
      // written there separately.
      warn(r, line, line);
      *r.S << line << '\n';
    }
  }
}

// ---- Background ---------------------------------------------------------

struct Global_View {
  // Kept as references, so a coefficient or sigma that background_report resets shows up in the
  // next call of v or sg.
  Pattern_Record& p;
  Report& r;
  // Slot numbers are 1-based. Glb and Glb_Num are indexed by s - 1, while the shift and sigma
  // arrays are indexed by s itself and leave element 0 unused.
  double v(int s) const { return p.Glb[static_cast<std::size_t>(s - 1)]; }
  double sh(int s) const { return r.shift[static_cast<std::size_t>(s)]; }
  double sg(int s) const { return r.sigma[static_cast<std::size_t>(s)]; }
  // A parameter number of zero means the slot was not refined in this solution.
  bool refined(int s) const { return p.Glb_Num[static_cast<std::size_t>(s - 1)] != 0; }
  // value, shift, sigma (or value, sigma) of slots a..b.
  Values vss(int a, int b) const {
    // vss(14, 15) gives six numbers: value, shift and sigma of slot 14, then of slot 15. When b is
    // below a the list is empty, as for 14 to 13 + n with n = 0.
    Values out;
    for (int s = a; s <= b; ++s) out.insert(out.end(), {v(s), sh(s), sg(s)});
    return out;
  }
  Values vs(int a, int b) const {
    Values out;
    for (int s = a; s <= b; ++s) out.insert(out.end(), {v(s), sg(s)});
    return out;
  }
  Values vals(int a, int b) const {
    Values out;
    for (int s = a; s <= b; ++s) out.emplace_back(v(s));
    return out;
  }
  Values sigs(int a, int b) const {
    Values out;
    for (int s = a; s <= b; ++s) out.emplace_back(sg(s));
    return out;
  }
};

// Puts the heading in front of the numbers, to match formats that open with an A field.
Values with(const std::string& head, Values v) {
  v.insert(v.begin(), head);
  return v;
}

void background_report(Report& r, Global_View& g) {
  const Pattern_Record& p = g.p;
  const int n = p.Nba;
  // Joins the stored size and sign into one type code: Nba 4 with a negative Nba_Sign gives -4,
  // the cosine Fourier background.
  const int nba = p.Nba * (p.Nba_Sign < 0 ? -1 : 1);
  // The interpolated background has one coefficient per point from slot 14 on: n = 5 takes slots
  // 14 to 18.
  if (p.Bkg_Refined) {
    const std::string t = " => Background Parameters (linear interpolation)  ==>";
    put(r.L, "(A,/,(5X,3E15.6))", with(t, g.vss(14, 13 + n)));
    put(r.S, "(A,/,(29X,2E15.6))", with(t, g.vs(14, 13 + n)));
  }
  // Codes 0 and -1 have six polynomial coefficients in slots 14 to 19; -3 goes on with six more in
  // slots 20 to 25. Code -1 passes through here and then adds its Debye terms below.
  if (nba == 0 || nba == -1 || nba == -3) {
    const std::string t = " => Background Polynomial Parameters ==>";
    put(r.L, "(A,/,(5X,3E12.5))", with(t, g.vss(14, 19)));
    if (nba == -3) put(r.L, "(5X,3E12.5)", g.vss(20, 25));
    put(r.S, "(A,/,(29X,2E12.5))", with(t, g.vs(14, 19)));
    if (nba == -3) put(r.S, "(29X,2E12.5)", g.vs(20, 25));
    put(r.S, "(A)", {std::string(" ")});
    put(r.R, "(A,6E12.4)", with("BACK ", g.vals(14, 19)));
    put(r.R, "(A,6E12.4)", with("SIGM ", g.sigs(14, 19)));
    if (nba == -3) {
      put(r.R, "(A,12E12.4)", with("BACK ", g.vs(20, 25)));
      put(r.R, "(A,12E12.4)", with("SIGM ", g.vs(20, 25)));
    }
  }
  if (nba == -1) {
    Values l{std::string(" => Background Debye-Parameters ==>"),
             std::string("     Bc       DBc       SBc           d       Dd        Sd")};
    Values s{std::string(" => Background Debye-Parameters ==>"),
             std::string("      Bc        SBc            d       Sd")};
    // The six amplitudes are in slots 26 to 31 and the six distances in 32 to 37. The loop pairs
    // them for a row, so i = 1 joins slots 26 and 32, whereas the keyword file writes them as two
    // separate groups.
    for (int i = 1; i <= 6; ++i) {
      l.insert(l.end(), {g.v(25 + i), g.sh(25 + i), g.sg(25 + i), g.v(31 + i), g.sh(31 + i), g.sg(31 + i)});
      s.insert(s.end(), {g.v(25 + i), g.sg(25 + i), g.v(31 + i), g.sg(31 + i)});
    }
    put(r.L, "(/,A,/,/,A,/,/,(3F10.4,2X,3F10.4))", l);
    put(r.S, "(/,A,/,/,A,/,/,(2F10.4,2X,2F10.4))", s);
    put(r.S, "(A)", {std::string(" ")});
    put(r.R, "(A,6E12.4)", with("BACQ ", g.vals(26, 31)));
    put(r.R, "(A,6E12.4)", with("SIGM ", g.sigs(26, 31)));
    put(r.R, "(A,6E12.4)", with("BACD ", g.vals(32, 37)));
    put(r.R, "(A,6E12.4)", with("SIGM ", g.sigs(32, 37)));
  }
  if (nba == -4 || nba == -5) {
    const bool cheb = nba == -5;
    const std::string tl = cheb ? " =>  Chebychev Polynomials Background Parameters ==>"
                                : " =>  Cosine Fourier Background Parameters ==>";
    const std::string ts =
        cheb ? " => Chebychev Polynomials Background Parameters ==>" : " => Cosine Fourier Background Parameters ==>";
    // Last slot of the series: 37 gives 24 Chebyshev coefficients, 31 gives 18 cosine ones. The
    // loops below print them in sixes from slot 20, so a takes 20, 26 and 32 for the first kind
    // and 20 and 26 for the second.
    const int last = cheb ? 37 : 31;
    put(r.L, "(A,/,(5X,3E12.5))", with(tl, g.vss(14, 19)));
    for (int a = 20; a < last; a += 6) put(r.L, "(5X,3E12.5)", g.vss(a, a + 5));
    put(r.S, "(A,/,(29X,2E12.5))", with(ts, g.vs(14, 19)));
    for (int a = 20; a < last; a += 6) put(r.S, "(29X,2E12.5)", g.vs(a, a + 5));
    if (cheb && Background_Model::Own_Chebyshev_Range(p)) {
      // Refined over the fitted range; the control file holds them carried to Thmin..Thmax.
      const Values range{std::string("     (argument over the fitted range"), p.Cheb_Low, std::string(" .."), p.Cheb_High,
                         std::string("; the control file holds the coefficients over Thmin..Thmax"), p.Thmin,
                         std::string(" .."), p.Thmax, std::string(")")};
      put(r.L, "(A,F10.4,A,F10.4,A,F10.4,A,F10.4,A)", range);
      put(r.S, "(A,F10.4,A,F10.4,A,F10.4,A,F10.4,A)", range);
    }
    put(r.S, "(A)", {std::string(" ")});
    for (int a : {14, 20}) {
      put(r.R, "(A,6E12.4)", with("BACK ", g.vals(a, a + 5)));
      put(r.R, "(A,6E12.4)", with("SIGM ", g.sigs(a, a + 5)));
    }
  }
  // Independent of the background type. The coefficients start at slot 291, so two added profiles
  // use 291 and 292. MORE of 3 asks for these and for microabsorption as well.
  if (p.MORE == 2 || p.MORE == 3) {
    const std::string t = " => Additional background coefficients (linear combination of user-given profiles)";
    const int k = p.N_Add_Back;
    put(r.L, "(A,/,(5X,3F15.6))", with(t, g.vss(291, 290 + k)));
    put(r.S, "(A,/,(29X,2F15.6))", with(t, g.vs(291, 290 + k)));
  }
  if (nba == 1) {
    auto& glb = g.p.Glb;
    // A refined coefficient that has run beyond its bound goes back to zero, and its sigma of
    // 0.9999 marks the reset in the printout: 0.15 in slot 16 becomes 0. It must happen before vss
    // and vals read the slots.
    if (g.refined(16) && std::fabs(glb[15]) > 0.1f) glb[15] = 0.0f, r.sigma[16] = 0.9999f;
    if (g.refined(17) && std::fabs(glb[16]) > 3.0f) glb[16] = 0.0f, r.sigma[17] = 0.9999f;
    put(r.L, "(/,A,/,(10X,3F16.6))", with(" => Background transforming coefficients ==>", g.vss(14, 17)));
    Values s{std::string(" => Background transforming coefficients  ==>"),
             std::string("         a/Sa          b/Sb          c/Sc          d/Sd ")};
    // The summary prints the four values on one row and their sigmas on the next, so the two lists
    // are appended one after the other and not in pairs.
    const Values a = g.vals(14, 17), b = g.sigs(14, 17);
    s.insert(s.end(), a.begin(), a.end());
    s.insert(s.end(), b.begin(), b.end());
    put(r.S, "(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))", s);
    put(r.S, "(A)", {std::string(" ")});
    put(r.R, "(A,6E12.4)", with("BACT ", g.vals(14, 17)));
    put(r.R, "(A,6E12.4)", with("SIGM ", g.sigs(14, 17)));
  }
}

// ---- Global parameters of a pattern ---------------------------------------

void global_parameters(Report& r, int w) {
  auto& m = r.m;
  Pattern_Record& p = m.Pattern(w);
  const float r_gl = m.Relax[3];
  // The whole block of global slots is shifted before the first one is printed, since later lines
  // and background_report read any of them from the same arrays.
  for (int s = 1; s <= Run_Model::NGL; ++s) {
    const std::size_t i = static_cast<std::size_t>(s - 1);
    shift_value(r, p.Glb[i], p.Glb_Num[i], p.Glb_Code[i], r_gl, s);
  }
  Global_View g{p, r};
  put(r.L, "(/,A,I3,/)", {std::string(" ==> GLOBAL PARAMETERS FOR PATTERN#"), static_cast<long long>(w)});
  put(r.S, "(/,A,I3,/)", {std::string(" ==> GLOBAL PARAMETERS FOR PATTERN#"), static_cast<long long>(w)});
  // Pattern type 10 has its own report; the shifts above have been applied by then, and nothing
  // below runs for it.
  if (p.Uni == 10) return Write_Laue_Globals(r, w);
  // Copies the refined wavelength into both working entries. A value that is zero or negative is
  // not taken over, and the old wavelength stays in use.
  if (g.refined(9) && p.Glb[Glb_Slot::Lambda] > 0.0f) p.Lambda[0] = p.Lambda[1] = p.Glb[Glb_Slot::Lambda];
  // The refined ratio becomes the weight of the second wavelength, again when it is positive.
  if (g.refined(13) && p.Glb[Glb_Slot::Lambda_rat] > 0.0f) p.Lambda_Weight[1] = p.Glb[Glb_Slot::Lambda_rat];
  put(r.L, R"((/," => Zero-point: ",3F10.4))", g.vss(1, 1));
  if (g.refined(9)) put(r.L, "(A,3F10.6)", with(" => Refined wavelength: ", g.vss(9, 9)));
  if (g.refined(13)) put(r.L, "(A,3F10.6)", with(" => Refined ratio(Lamba2/Lambda1): ", g.vss(13, 13)));
  const bool micro = p.MORE == 1 || p.MORE == 3;
  if (micro) {
    auto& glb = p.Glb;
    if (glb[Glb_Slot::P0_mabs] > 1.0f) {
      // Takes back the shift just applied, so 0.98 that moved by 0.05 to 1.03 returns to 0.98.
      // Halving the multiplier as well damps the parameter in later cycles.
      glb[Glb_Slot::P0_mabs] -= r.shift[10];
      p.Glb_Code[Glb_Slot::P0_mabs] *= 0.5f;
      warn(r, " Warning! Microabsorption parameter P0 > 1, fixed to previous value !",
           "\n ----> Warning! Microabsorption parameter P0 >1 !\n       Program is fixing P0 to previous value (s.d. "
           "unreliable)");
    }
    for (int s = 10; s <= 12; ++s) {
      // The first negative value among slots 10 to 12 is undone in the same way as P0, before the
      // microabsorption block is printed.
      if (glb[static_cast<std::size_t>(s - 1)] >= 0.0f) continue;
      glb[static_cast<std::size_t>(s - 1)] -= r.shift[static_cast<std::size_t>(s)];
      p.Glb_Code[static_cast<std::size_t>(s - 1)] *= 0.5f;
      screen(r, " Warning! Some microabsorption parameter < 0");
      warn(r, " Program is fixing such parameters to previous values! ",
           "\n ----> Warning! Some microabsorption parameter is negative!\n    Program is fixing such parameters to "
           "previous values (s.d. unreliables)");
      break;
    }
    put(r.L, "(/,A,/,3(1X,3F12.5,/))", with(" => Microabsorption parameters ==> ", g.vss(10, 12)));
  }
  put(r.S, R"((/," => Zero-point: ",2F10.4))", g.vs(1, 1));
  if (g.refined(9)) put(r.S, "(A,2F10.6)", with(" => Refined wavelength: ", g.vs(9, 9)));
  if (g.refined(13)) put(r.S, "(A,2F10.6)", with(" => Refined ratio(Lamba2/Lambda1): ", g.vs(13, 13)));
  if (micro) put(r.S, "(/,A,/,3(29X,2F12.5,/))", with(" => Microabsorption parameters ==> ", g.vs(10, 12)));
  put(r.R, "(A,2F10.5)", with("ZERO ", g.vs(1, 1)));
  if (g.refined(9)) put(r.R, "(A,2F10.5)", with("LAMB ", g.vs(9, 9)));
  if (micro) put(r.R, "(A,6F10.5)", with("MICR ", g.vs(10, 12)));
  // Relies on the shifts and sigmas that the loop at the top of this function left in r.
  background_report(r, g);
  // The two constants of slots 2 and 3 (value, shift, sigma in F<w>.<d>),
  // which the working constants follow.
  const auto constants = [&](const std::string& t2, const std::string& t3, const std::string& f) {
    put(r.L, "(/,A,3" + f + ")", with(t2, g.vss(2, 2)));
    put(r.L, "(A,3" + f + ")", with(t3, g.vss(3, 3)));
    put(r.S, "(/,A,2" + f + ")", with(t2, g.vs(2, 2)));
    put(r.S, "(A,2" + f + ")", with(t3, g.vs(3, 3)));
    // The working constant is the starting value plus the refined part: 5000 with a slot value of
    // 2.5 gives 5002.5. Without this step the next cycle would go on with the old constants.
    p.Dtt1_Eff = p.Dtt1_i + p.Glb[Glb_Slot::Dtt1];
    p.Dtt2_Eff = p.Dtt2_i + p.Glb[Glb_Slot::Dtt2];
  };
  // For time of flight the two constants get two decimals; the energy branch calls the same lambda
  // with five and refreshes the same pair of working constants.
  if (p.Uni == 1) {
    constants(" => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):", " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):", "F10.2");
    if (p.Npr == 10) {
      static const char* const texts[5] = {
          " => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
          " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
          " => T.O.F.- Width of cross-over in  dsp :"};
      // texts[s - 4] ties the five headings to slots 4 to 8, so their order must follow the slots.
      for (int s = 4; s <= 8; ++s) put(r.L, "(A,3F10.4)", with(texts[s - 4], g.vss(s, s)));
      for (int s = 4; s <= 8; ++s) put(r.S, "(A,2F10.4)", with(texts[s - 4], g.vs(s, s)));
      // Of the five extra slots, these two have a working constant that must be brought up to
      // date.
      p.Dtt1t_Eff = p.Dtt1t_i + p.Glb[Glb_Slot::Dtt1t];
      p.Dtt2t_Eff = p.Dtt2t_i + p.Glb[Glb_Slot::Dtt2t];
    }
  } else if (p.Uni == 2) {
    constants(" => Energy-StE1 (       Eo=StE1*s       ):", " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):", "F12.5");
  } else {
    // Chooses the label alone: slot 2 is printed either way, and the geometry decides whether it
    // is a cos(2theta) or a cos(theta) shift.
    const bool cos2 = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
    const std::string t = cos2 ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
    put(r.L, "(/,A,3F8.4)", with(t, g.vss(2, 2)));
    put(r.L, "(A,3F8.4)", with(" => Sin(2theta)-shift parameter : ", g.vss(3, 3)));
    put(r.S, "(A,2F8.4)", with(t, g.vs(2, 2)));
    put(r.S, "(A,2F8.4)", with(" => Sin(2theta)-shift parameter : ", g.vs(3, 3)));
  }
}

void reliability_factors(Report& r, int w) {
  auto& m = r.m;
  auto& s = r.s;
  // Without a record for pattern w there is nothing to print, and the index w - 1 below would fall
  // outside the vector.
  if (!s.Statistics || static_cast<int>(s.Statistics->size()) < w) return;
  // Screen lines are collected first and then sent through screen, so they take the same route as
  // the other screen output of the report.
  std::vector<std::string> lines;
  Cycle_Statistics::Report_Outputs out{s.Listing, s.Summary, s.Rpa, &lines};
  const int pp = Cycle_Statistics::Parameters_Per_Pattern(m.N_Refined, m.Npatt);
  Cycle_Statistics::Write_Reliability_Factors((*s.Statistics)[static_cast<std::size_t>(w - 1)], w, r.listing,
                                              r.summary, r.cycle, m.NCY, pp, m.Rpa, s.Condition_Number,
                                              s.Fit_Label[static_cast<std::size_t>(w - 1)], out);
  for (const auto& l : lines) screen(r, l);
}

}  // namespace

bool Write_Cycle_Results(Run_Model::Control_File_Model& m, Cycle_State& s, int cycle, int status) {
  // s outlives the cycle, so a message from an earlier failure must not remain when this report
  // succeeds.
  s.Error.clear();
  // Preparation.
  const int npatt = m.Pattern_Count();
  s.Fit_Label.assign(static_cast<std::size_t>(npatt), "L.S.");
  for (int k = 1; k <= npatt; ++k)
    if (in_use(m.Pattern(k)) && m.Pattern(k).Iwg == 1) s.Fit_Label[static_cast<std::size_t>(k - 1)] = "M.L.";
  // The shift state is kept from cycle to cycle, but its pointers and sizes belong to the current
  // solution and are set anew before Begin_Cycle.
  auto& st = s.Shifts;
  st.arrays = &m.Arrays;
  st.NFIT = m.N_Refined;
  st.Nre = m.Nre;
  st.rjac = s.RJAC;
  st.vx = s.VX;
  // The row length has to match the matrix in use: the caller's ld for its own RJAC, MaxPARAM when
  // the model's run array is read instead.
  st.ld = s.RJAC ? s.ld : m.Dims.MaxPARAM;
  Cycle_Shifts::Begin_Cycle(st);
  Report r{m, s};
  r.cycle = cycle, r.status = status;
  // One element more than MPAR, so that slot numbers can be used as indices directly.
  r.shift.assign(Run_Model::MPAR + 1, 0.0f);
  r.sigma.assign(Run_Model::MPAR + 1, 0.0f);
  // The summary is due in cycle NCY or in the extra report after convergence. It also forces the
  // listing, so a summary cycle is listed in full whatever Sho says.
  r.summary = cycle == m.NCY || status == 123;
  r.listing = r.summary || m.Sho == 0;
  r.L = r.listing ? s.Listing : nullptr;
  r.S = r.summary ? s.Summary : nullptr;
  // The keyword file needs a summary cycle and Rpa of 1 or more.
  r.R = r.summary && m.Rpa >= 1 ? s.Rpa : nullptr;
  s.Cell_Volume_Terms.resize(static_cast<std::size_t>(m.Phase_Count()));
  for (auto& row : s.Cell_Volume_Terms) row.resize(static_cast<std::size_t>(npatt));

  put(r.L, R"((" ",120("+"),/,/,A,I4))", {std::string(" => CYCLE No.: "), static_cast<long long>(cycle)});
  if (status == 123) {
    screen_blank(r);
    screen_value(r, " Convergence reached at this CYCLE !!!!: CYCLE No.", cycle);
    // Uses s.Listing directly; status 123 has opened r.L as well, since it makes this a summary
    // cycle.
    put(s.Listing, "(A,/,A)",
        {std::string(" =>  Convergence reached at this CYCLE !!!!"), std::string(" =>  Parameter shifts set to zero")});
  }
  put(r.S, "(/,A,/)", {std::string(" ==> RESULTS OF REFINEMENT:")});
  put(r.S, "(/,A,I4,/)", {std::string(" => No. of fitted parameters: "), static_cast<long long>(m.N_Refined)});

  if (m.Cry == 0 && s.Statistics) {
    // Worked out before the report loops, because reliability_factors prints these records further
    // down.
    const int pp = Cycle_Statistics::Parameters_Per_Pattern(m.N_Refined, m.Npatt);
    for (int k = 1; k <= npatt && k <= static_cast<int>(s.Statistics->size()); ++k)
      if (in_use(m.Pattern(k)) && !m.Pattern(k).Int)
        Cycle_Statistics::Compute_Pattern_Statistics((*s.Statistics)[static_cast<std::size_t>(k - 1)], pp);
  }

  for (int n = 1; n <= m.Phase_Count() && n <= m.Nph; ++n) {
    // An excluded phase is neither printed nor shifted in this loop.
    if (m.Phase(n).Phase_Excluded) continue;
    const Phase_Kind kind = classify(m, n);
    phase_header(r, n, kind);
    // Must come before anisotropic_block: equivalent_b adds the coming beta shift to the stored
    // betas, and in the opposite order that shift would be counted twice in B.
    atom_table(r, n, kind);
    if (kind.has_atoms) Write_Modulation_Waves(r, n);
    anisotropic_block(r, n, kind);
    Write_Form_Factor_Block(r, n);
    Write_Restraint_Reports(r, n);
    Write_Magnetic_Results(r, n);
    // A refused profile step ends the report at once. The shifts made so far stay in the model,
    // and the blocks below, the global parameters among them, are not reached.
    for (int k = 1; k <= npatt; ++k)
      if (in_use(m.Pattern(k)) && m.In_Pattern(n, k).Phase_Contrib != 0 && !Write_Profile_Results(r, k, n))
        return false;
  }

  for (int k = 1; k <= npatt; ++k) {
    const Pattern_Record& p = m.Pattern(k);
    // Integrated-intensity patterns have no global block here unless they are of type 10, which
    // goes to the Laue report and gets no reliability factors.
    if (!in_use(p) || (p.Int && p.Uni != 10)) continue;
    global_parameters(r, k);
    if (p.Uni != 10) reliability_factors(r, k);
  }
  Write_Linear_Restraints(r);

  if (r.listing && m.Nre != 0 && st.Out_Of_Limits_Count > 0 && s.Listing)
    Cycle_Shifts::Write_Out_Of_Limits(st, r.summary, st.Out_Of_Limits_Count, *s.Listing, s.Summary);

  const std::string chi = " => Global user-weigthed Chi2 (Bragg contrib.): ";
  put(r.L, "(/,A,E10.3)", {chi, static_cast<double>(s.Global_Chi2)});
  put(r.S, "(/,A,E10.3)", {chi, static_cast<double>(s.Global_Chi2)});
  // The screen gets the Chi2 in each cycle that comes this far, even when r.L and r.S are null.
  Run_Model::Write_Screen_Line(m, " => Global user-weigthed Chi2 (Bragg contrib.):" +
                                      fortran_io::write_F(s.Global_Chi2, 16, 4));

  // With Opt on the R-factors come with the summary switch.
  if (s.Work && (!m.Opt || r.summary)) {
    Bragg_Factors::Bragg_R_Factors(m, *s.Work, r.listing ? 1 : 0, s.Listing);
    // The factor routine reports failure through the model's error flag and not by a return value,
    // so the flag is tested here and its message passed on.
    if (m.Main_Error) {
      s.Error = m.Main_Error_Mess;
      return false;
    }
  }

  // The Fourier-filtered backgrounds for the next cycle (none follows the
  // final report after a last cycle).
  for (int k = 1; k <= npatt && m.Cry == 0 && status != Refinement_Cycle::Final_Status; ++k) {
    const Pattern_Record& p = m.Pattern(k);
    // Patterns that are off, hold integrated intensities or use another background need no
    // filtering.
    if (!in_use(p) || p.Int || !Fourier_Background::Fourier_Filtered(p)) continue;
    // Work length is four times the points plus the rounded window: 3000 points and a window of
    // 100.4 give 4 * 3100 = 12400.
    const int work = 4 * (p.NPTS + static_cast<int>(fortran_io::nint(p.Window_Fourier)));
    // A failed filter stops the refinement, since the next cycle would have no valid background
    // for this pattern.
    if (!Fourier_Background::Fourier_Filter_Background(m, k, work)) {
      s.Error = m.Main_Error_Mess;
      return false;
    }
  }
  return true;
}

}  // namespace Cycle_Report
