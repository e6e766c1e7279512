/*
 * Writes the conditions of one phase to the listing, with shorter lines for the summary.
 * Report_Phase_Conditions prints a heading, then one block for each contributing pattern through
 * pattern_lines, then the atom and constraint counts and the symmetry. It is not a pure report:
 * pattern_lines also changes Str of the phase and Divergence_Stop of the model, and it rejects an
 * illegal Jbt and Irf pair. A false result means that the run was stopped or Main_Error was set,
 * and the rest of the report is then not written.
 */
#include "main/setup/phase_report.h"

#include <cstdlib>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "main/data/observed_data.h"
#include "main/setup/phase_symmetry.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Run_Model::Control_File_Model;
using Run_Model::Phase_Record;

namespace {

// Short form for fixed-width integers; the width matters because the report lines are aligned by
// it.
std::string I(long long v, int w) { return fio::write_I(v, w); }

// Trailing blanks are cut because the name is put at the end of summary lines.
std::string phase_name(const Phase_Record& ph) { return text::rtrim(ph.Phase_Name); }

// Listing line, and the summary line (the listing text when empty).
void both(const std::string& out, const std::string& sum = {}) {
  // An empty sum means "same text", so this helper cannot be used to write a blank summary line
  // beside a filled listing line.
  W7(out);
  W8(sum.empty() ? out : sum);
}

// What the atom parameters of a conical phase mean and how its reflections
// are generated.
void conical_note(int n) {
  // Goes to the listing only, and n is used just in this heading. phase_kind_lines calls this for
  // Jbt 5 and -5, so the note is repeated for each contributing pattern.
  W7(" ==> Comments on Magnetic Refinement of phase:" + I(n, 3));
  W7("    Magnetic structure factor calculated for a conical");
  W7("    structure following the reference:");
  W7(" ");
  W7("  -> the published formulation of conical spin structures (journal article, 1962)");
  W7(" ");
  W7("  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
  W7("  -> P7 is the half-angle cone of the atom (degrees)");
  W7("  -> P8 is the magnetic phase of the atom ");
  W7("  -> P9    of the first atom correspond to Phi");
  W7("  -> P10   of the first atom correspond to Theta");
  W7("  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
  W7(" ");
  W7("   It is recommended to generate the reflections using L-1 as ");
  W7("   Space group symbol and use for conical structures the value");
  W7("   IRF=0 (Generates satellites+ fundamentals). For a pure helix");
  W7("   IFR=-1 (only satellites are generated)");
  W7("   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
  W7("   ");
  W7("");
}

void rigid_body_note(int n) {
  // Also listing only; the summary gets just the one-line statement that the caller writes
  // beforehand.
  W7("");
  W7("");
  W7(" ==>  Rigid Body constraints for phase " + fortran_io::write_I(n, 2));
  W7("==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
  W7("     Groups, satellites, TLS groups and Z-matrix molecules of the rigid-body phases");
  W7("                 See Zandrovi Manual for more informations");
  W7("                 =========================================");
  W7("");
}

// The tests are independent and not one chain, so a phase can collect several lines: Jbt 15 gives
// both the modulated line and the crystal plus magnetic line. Some tests use ajbt because the sign
// does not matter there; others use jbt because a negative value selects another model, as with 6
// and -6 or 1 and -1.
void phase_kind_lines(const Phase_Record& ph, int n) {
  const std::string name = phase_name(ph);
  const int jbt = ph.Jbt, ajbt = std::abs(ph.Jbt);
  if (jbt == 0) both(" => Crystal Structure Refinement", " => Crystal Structure Refinement for phase:" + name);
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3) {
    static const char* axes[] = {"a: x", "b: y", "c: z"};
    // Layer_Axis counts from 1 and the range test above protects this index: 2 picks "b: y", while
    // 0 or 4 prints nothing.
    const std::string t = std::string(" => Layered structure along ") + axes[ph.Layer_Axis - 1] +
                          "-coordinates in Angstroms trasformed to fractional ";
    both(t, t + "for phase:" + name);
  }
  if (ajbt == 4) {
    both(" => Structural model: Rigid-Body refinement", " => Rigid-Body refinement for phase:" + name);
    rigid_body_note(n);
  }
  if (jbt == 6) {
    const std::string t = " => Structural model: Refinement in terms of amplitudes of symmetry modes";
    both(t, t + " for phase:" + name);
  }
  if (jbt == -6) {
    const std::string t =
        " => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes";
    both(t, t + " for phase:" + name);
  }
  if (jbt == 1) both(" => Magnetic Structure Refinement", " => Magnetic Structure Refinement for phase:" + name);
  if (jbt == -1) {
    const std::string t = " => Magnetic Structure Refinement (Spherical)";
    both(t, t + " for phase:" + name);
  }
  if (ajbt == 15) W7(" => Modulated structure description");
  if (ajbt == 10 || ajbt == 15) {
    // The sign alone picks the wording here: 10 and 15 give the plain text, -10 and -15 the
    // spherical one.
    const std::string t = jbt > 0 ? " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement"
                                  : " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement";
    both(t, t + " for phase:" + name);
  }
  if (ph.Hel == 1) {
    // For Hel 1 the summary repeats the first line only; the remark on the calculated component
    // stays in the listing.
    const std::string t = " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0";
    both(t);
    W7("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
  } else if (ph.Hel == 2) {
    W7(" => Multi Helical structure described in real space");
    W7("    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
    W7("    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
    W7("    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
    W7("    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
    // Written with W8 alone because the summary needs the parameter names in one line, while the
    // listing has just explained them in five.
    W8(" => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ");
  }
  if (ajbt == 5) {
    both(" => Magnetic model provided by user", " => Magnetic model provided by user for phase:" + name);
    conical_note(n);
  }
  if (!ph.Time_Rev.empty()) W7(" => Time reversal operations used to describe magnetic symmetry");
}

void domain_lines(const Control_File_Model& m, const Phase_Record& ph, int n) {
  // Dom_Set is a number from 1 into Mag_Domain_Set. Zero, a negative value or one beyond the list
  // means no domain lines, and the subtraction below relies on this test.
  if (ph.Dom_Set < 1 || ph.Dom_Set > static_cast<int>(m.Mag_Domain_Set.size())) return;
  const auto& d = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
  both(" => Magnetic Domains read for phase:" + I(n, 3));
  // Chirality doubles the numbers per domain: with it, each matrix has two populations and two
  // codes; without it, only element 0 of each is printed.
  if (d.Dom_Chiral) W7("    Chirality domains are included for this phase");
  for (int k = 0; k < d.N_Dom; ++k) {
    const auto u = static_cast<std::size_t>(k);
    std::string head = "      Matrix of Magnetic Domain #:" + I(k + 1, 3);
    if (d.Dom_Chiral)
      head += " -> Populations: " + fio::write_F(d.Dom_Pop[u][0], 8, 4) + fio::write_F(d.Dom_Pop[u][1], 8, 4) +
              "  Codes:" + fio::write_F(d.Dom_Pop_Code[u][0], 8, 2) + fio::write_F(d.Dom_Pop_Code[u][1], 8, 2);
    else
      head += " -> Population: " + fio::write_F(d.Dom_Pop[u][0], 8, 4) + "  Code:" +
              fio::write_F(d.Dom_Pop_Code[u][0], 8, 2);
    W7(head);
    for (int r = 0; r < 3; ++r) {
      // Twenty blanks and three fields of four characters make a row 32 wide, which sets the
      // matrix below its heading.
      std::string row(20, ' ');
      for (int c = 0; c < 3; ++c) row += I(d.Dom_Rot[u][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], 4);
      W7(row);
    }
  }
}

// The per-pattern lines of phase n in pattern k; false on the JBT/IRF stop.
bool pattern_lines(Control_File_Model& m, int n, int k) {
  // The phase is taken by non-const reference because Str is changed below.
  Phase_Record& ph = m.Phase(n);
  const auto& pp = m.In_Pattern(n, k);
  const auto& pat = m.Pattern(k);
  const std::string name = phase_name(ph);
  both(" =>-------> Pattern#" + I(k, 3));
  // The job is printed only when the phase differs from its pattern. A Jtyp outside the listed
  // cases still gets the first line but no description.
  if (pp.Jtyp != pat.Job) {
    both(" => Different job for phase: " + I(n, 3));
    switch (pp.Jtyp) {
      case 0: both("    X-ray diffraction data"); break;
      case 1: both("    Neutron diffraction data"); break;
      case -1: both("    Neutron T.O.F. diffraction data"); break;
      case 4: both("    Electron diffraction data"); break;
      default: break;
    }
  }
  if (std::abs(pp.Irf) == 4) {
    // Str belongs to the phase and not to the pattern, so a single pattern with Irf 4 or -4 clears
    // it for the phase as a whole.
    ph.Str = 0;
    both(" => Integrated intensities or Flipping Ratios as observations for phase: " + I(n, 3));
    if (pp.Irf == -4) both("    Partial Structure Factors, Fp=A+iB, read from file");
  }
  phase_kind_lines(ph, n);
  domain_lines(m, ph, n);
  // Integrated-intensity patterns end here: the profile-matching text, the Jbt and Irf check, the
  // profile function and the preferred orientation are all skipped.
  if (pat.Int) return true;
  const int ajbt = std::abs(ph.Jbt);
  const std::string input = ph.Jbt > 0 ? " => Input data if irf=2: Integrated Intensities"
                                       : " => Input data if irf=2: F(H)^2";
  if (ajbt == 2) {
    both(" => Profile Matching (fixed scale)", " => Profile Matching (fixed scale) for phase:" + name);
    // This switch is held by the model, so one fixed-scale phase turns it off for the whole job.
    m.Divergence_Stop = false;
    W7(input);
  } else if (ajbt == 3) {
    both(" => Profile Matching (variable scale)", " => Profile Matching (variable scale) for phase:" + name);
    W7(input);
    // Variable-scale matching accepts only Irf 2; even -2 is refused. The message goes to the
    // listing and the screen before the run is stopped, and the result of Stop_Run becomes the
    // result of this function.
    if (pp.Irf != 2) {
      W7("  Illegal JBT and IRF for phase:" + I(n, 3));
      W7("  If ABS(JBT)=3 then IRF must be = 2");
      Run_Model::Write_Screen_Line(m, "  Illegal JBT and IRF for phase:" + I(n, 8));
      Run_Model::Write_Screen_Line(m, "  If ABS(JBT)=3 then IRF must be = 2");
      return Observed_Data::Stop_Run(m, " Illegal JBT and IRF ");
    }
  }
  if (pp.Irf == 3) W7(" => Reflection list & partial structure factors read from file");
  // Named only when the phase departs from the pattern's profile function, and left out for
  // integrated data (Irf 4 or -4) and for Cry 4.
  if (pp.Npr_Phase != pat.Npr && std::abs(pp.Irf) != 4 && m.Cry != 4)
    both(" => The " + I(pp.Npr_Phase, 2) + "th profile function was selected for phase no. " + I(n, 2));
  W7(" => Preferred orientation vector: " + fio::write_F(pp.Pref_hkl[0][0], 8, 4) +
     fio::write_F(pp.Pref_hkl[0][1], 8, 4) + fio::write_F(pp.Pref_hkl[0][2], 8, 4));
  return true;
}

}  // namespace

// The phase number n counts from 1. Callers must test the result, since false leaves the report
// incomplete.
bool Report_Phase_Conditions(Control_File_Model& m, int n) {
  Phase_Record& ph = m.Phase(n);
  const std::string dashes = " " + std::string(80, '-');
  W7(dashes);
  W7(" => Phase  No." + I(n, 2));
  W7("      " + phase_name(ph));
  W7(dashes);
  if (ph.More != 0) {
    // Stays empty for a Jvi that matches none of the cases, and then nothing is printed.
    std::string t;
    if (ph.Jvi == 1) t = " => Schakal File (*.sch) is output for phase:";
    else if (ph.Jvi == 2) t = " => STRUPLO File (*.sch) is output for phase:";
    else if (std::abs(ph.Jvi) == 11 || std::abs(ph.Jvi) == 12)
      t = " => Clusters of overlapped reflections is output for phase:";
    if (!t.empty()) both(t + I(n, 3));
  }
  // The order of the conditions matters: a pattern without a contribution is skipped before
  // pattern_lines could print or change anything. The first false result ends the report at once.
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.In_Pattern(n, k).Phase_Contrib != 0 && !pattern_lines(m, n, k)) return false;
  W7("");
  W7(" =>-------> Data for PHASE:" + I(n, 3));
  // Magnetic phases report moment constraints where the others report angle constraints; both
  // kinds report distances.
  const bool magnetic = std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5;
  W7(" => Number of atoms: " + I(ph.Nat, 4));
  if (magnetic) {
    W7(" => Number   of   distance    constraints: " + I(ph.Dis, 4));
    W7(" => Number of magnetic moment constraints: " + I(ph.Mom, 4));
  } else {
    W7(" => Number of distance  constraints: " + I(ph.Dis, 4));
    W7(" => Number of angle     constraints: " + I(ph.Ang, 4));
  }
  Write_Phase_Symmetry(m, n, 7);
  // The symmetry writer signals failure through the model, so the flag must be tested before the
  // space group is written.
  if (m.Main_Error) return false;
  // The stream may be null, so each group writer below is called only after a test; the heading
  // lines do not depend on it.
  std::ostream* out = fio::unit_stream(7);
  // The magnetic group is printed for Jbt 10 or -10 with Isy 2, and for Jbt -6. Jbt 6, or 10 with
  // another Isy, falls through to the ordinary space group.
  const bool shubnikov = (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
  if (std::abs(ph.Jbt) == 1) {
    const std::string d62 = "  " + std::string(62, '-');
    W7("");
    W7(d62);
    W7("  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
    W7(d62);
    W7("");
    if (out) TELK_Crystallographic_Symmetry::Write_SpaceGroup(ph.SpG, out, true);
  } else if (shubnikov) {
    if (out) TELK_Crystallographic_Symmetry::Write_Magnetic_Space_Group(ph.MSpG, out, true);
  } else if (out) {
    TELK_Crystallographic_Symmetry::Write_SpaceGroup(ph.SpG, out, false);
  }
  // The symmetry is repeated on unit 3 only if it was requested and the unit is open; the stream
  // passed to Write_SpaceGroup below relies on that test.
  if (m.Sym == 1 && fio::unit_is_open(3)) {
    auto S = [](const std::string& l) { Observed_Data::Write_Unit_Line(3, l); };
    const std::string d1 = "            --------------------------------";
    const std::string d2 = "       -------------------------------------------------";
    S("");
    S(d1);
    S("            SYMMETRY INFORMATION ON PHASE:" + I(n, 2));
    S(d1);
    S("");
    Write_Phase_Symmetry(m, n, 3);
    // The second symmetry call can fail as well, so the flag is tested again.
    if (m.Main_Error) return false;
    TELK_Crystallographic_Symmetry::Write_SpaceGroup(ph.SpG, fio::unit_stream(3), true);
    S("");
    S(d2);
    // Only the heading is written here; whatever goes to unit 3 next appears beneath it.
    S("       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:" + I(n, 3));
    S(d2);
    S("");
  }
  return true;
}

}  // namespace Prelim_Setup
