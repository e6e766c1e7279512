// Initial atom tables of a phase: multiplicities, covalent radii and the
// listing table in the layout of the phase's kind.
#include "main/setup/atom_tables.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/data/observed_data.h"
#include "main/kernels/rigid_bodies.h"
#include "main/setup/mode_setup_report.h"
#include "main/setup/phase_report.h"
#include "main/setup/rigid_body_report.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

namespace fio = fortran_io;
using Run_Model::Atom_Record;
using Run_Model::Phase_Record;

// The layout picks the headings and the row function and decides whether site-symmetry records are
// possible, so a new kind needs a case both in header and in Initial_Atom_Tables.
enum class Layout { Nuclear, Rigid_Body, Magnetic, Crystal_Magnetic, Modulated };

// The order of the tests matters: Isy 2 gives the nuclear layout even when Jbt is 4 or 10, and the
// last line takes whatever was not caught above. Jbt -4 with Isy 0 is Rigid_Body; Jbt 5 with Isy 0
// is Magnetic.
Layout layout_of(const Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  if (ph.Jbt == 0 || a == 2 || a == 6 || ph.Isy == 2) return Layout::Nuclear;
  if (a == 4) return Layout::Rigid_Body;
  if (a == 10) return Layout::Crystal_Magnetic;
  if (a == 15) return Layout::Modulated;
  return Layout::Magnetic;
}

// ---- Row pieces --------------------------------------------------------
std::string values(const Atom_Record& a, std::initializer_list<int> slots, int d = 5) {
  // Slots are printed in the order given, ten columns each, so a caller may reorder them, as
  // magnetic_row does with slot 12.
  std::string s;
  for (int k : slots) fio::append_F(s, a.Slots.Par(k), 10, d);
  return s;
}

std::string codes(const Atom_Record& a, std::initializer_list<int> slots, int d) {
  std::string s;
  for (int k : slots) fio::append_F(s, a.Slots.Code(k), 10, d);
  return s;
}

// Continuation line: 17 blanks and a 7-character tag.
void cont(const std::string& tag, const std::string& body) { W7(std::string(17, ' ') + tag + body); }

// Twelve characters: a blank, six of label, a blank and four of type. The row functions fill up to
// 24, the width of the blanks and tag in cont, so that values and codes stand under each other.
std::string head(const Atom_Record& a) { return " " + text::fit(a.Atom_Lab, 6) + " " + text::fit(a.Atom_Typ, 4); }

std::string I(long long v, int w) { return fio::write_I(v, w); }

// ---- Headers -----------------------------------------------------------
void header(const Phase_Record& ph, Layout lay) {
  W7("");
  const int a = std::abs(ph.Jbt);
  // The remaining magnetic modes get the blank line above but no headings, although their rows are
  // still printed.
  if (lay == Layout::Magnetic && a != 1 && a != 5) return;
  W7(lay == Layout::Magnetic && ph.Jbt == 1 && ph.Isy == -2
         ? " => Initial parameters (Ci-> Coefficients of basis vectors) ==>"
         : " => Initial parameters ==>");
  switch (lay) {
    case Layout::Nuclear:
      W7(" Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
      W7("                             B11       B22       B33       B12       B13       B23");
      break;
    case Layout::Rigid_Body:
      W7("");
      W7(" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
      W7("    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
      W7("    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
      W7("     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
      W7("");
      W7(" Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     "
         "Spc   Mult ");
      W7("                               P9       P10       P11       P12       P13       P14       P15       P16");
      W7("");
      break;
    case Layout::Magnetic:
      // The narrower cases come first: Jbt 1 with Isy -2 before plain Jbt 1, and Jbt -1 with Hel 2
      // before plain Jbt -1, which would otherwise take them.
      if (ph.Jbt == 1 && ph.Isy == -2) {
        W7(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ");
        W7("                              C4        C5        C6        C7        C8       C9     MagPhase");
      } else if (ph.Jbt == 1) {
        W7(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr");
        W7("                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
      } else if (ph.Jbt == -1 && ph.Hel == 2) {
        W7(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi");
        W7("                            Phi       Theta    unused       b11       b22      b33    Mag-Phase");
      } else if (ph.Jbt == -1) {
        W7(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr");
        W7("                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase");
      } else {
        // Only |Jbt| 5 gets here, because header has already returned for the other values.
        W7(" Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ");
        W7("                            THETA       PHI       P11       P13       P14       P15       P12");
      }
      break;
    case Layout::Crystal_Magnetic:
      W7(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
      break;
    case Layout::Modulated:
      W7(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ");
      break;
  }
}

// ---- Rows --------------------------------------------------------------
void formf_pairs(const Atom_Record& a, int pairs) {
  for (int p = 0; p < pairs; ++p) {
    // Each pair takes seven slots from 19 on: two pairs cover 19 to 32, five reach 53.
    const int f = 19 + 7 * p;
    cont("Formf: ", values(a, {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6}));
    cont("Codes: ", codes(a, {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6}, 5));
  }
}

// The decimals of the codes are a parameter because the nuclear table prints codes with 5 and the
// crystal-magnetic and modulated tables with 2.
void betas(const Atom_Record& a, int code_decimals) {
  cont("Betas: ", values(a, {13, 14, 15, 16, 17, 18}));
  cont("Codes: ", codes(a, {13, 14, 15, 16, 17, 18}, code_decimals));
}

// The spherical-harmonic expansion of a SASH atom: its terms and frame.
void sash_block(const Control_File_Model& m, const Atom_Record& a) {
  // Spc counts from 1 into m.Sash here; an atom whose number lies outside the list gets no block.
  if (a.Spc < 1 || a.Spc > static_cast<int>(m.Sash.size())) return;
  const auto& x = m.Sash[static_cast<std::size_t>(a.Spc - 1)];
  W7("  Symmetry Adapted Spherical Harmonics: " + x.Type + "   Number of coefficients: " + I(x.N, 3));
  W7("  Transformation matrix to local cartesian axes: ");
  for (const auto& row : x.Mat) {
    std::string l(15, ' ');
    for (float v : row) fio::append_F(l, v, 10, 4);
    W7(l);
  }
  const bool ylmp = text::rtrim(x.Type) == "ylmp";
  const std::string lead = ylmp ? "  Indices of ylmp (l,m,p): " : "  Indices of Klj (l,j): ";
  std::string l = lead;
  for (int j = 0; j < x.N && j < Run_Model::N_SASH_TERMS; ++j) {
    const auto& t = x.Terms[static_cast<std::size_t>(j)];
    l += " (" + std::to_string(t[0]) + "," + std::to_string(t[1]) + (ylmp ? "," + std::to_string(t[2]) : "") + ")";
    // Twelve terms fill a line. With 14 terms a line is written after j = 11, and the last two go
    // on a new one, indented by the length of the lead.
    if (j % 12 == 11) W7(l), l = std::string(lead.size(), ' ');
  }
  // After exactly 12 terms l holds only blanks and is skipped; with no terms the lead alone is
  // still written.
  if (text::len_trim(l) > 0) W7(l);
}

// What the coefficients of a multipolar object mean and its local axes.
void multipolar_model(const Control_File_Model& m, const Atom_Record& a) {
  struct Model {
    const char* typ;
    std::vector<const char*> lines;
  };
  // Built once, on the first call, and searched by atom type. A type that is not in the table,
  // such as SASH, makes the function return without output.
  static const Model models[] = {
      {"MULT",
       {" Scattering density approximated by multipolar development ", " List of 32 coefficients read:",
        "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
        "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
        "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
        "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)", "     A(41+),  A(41-), A(40+),  Zed(4)"}},
      {"DIPO",
       {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
        "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"}},
      {"QUAD",
       {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
        "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)", "     Phi(21-), A(20+), Phi(20+), Zeff"}},
      {"HXAP",
       {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
        "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
        "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"}},
      {"DISP",
       {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
        "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)", "     Phi(00+), Zeff(p),  Zeff(s)"}},
  };
  const std::string t = text::strip(a.Atom_Typ);
  const Model* md = nullptr;
  for (const auto& x : models)
    if (t == x.typ) md = &x;
  // Spc now counts into m.Multipolar_Sites, whereas sash_block uses the same field for m.Sash; the
  // atom type decides which list is meant.
  if (!md || a.Spc < 1 || a.Spc > static_cast<int>(m.Multipolar_Sites.size())) return;
  const auto& site = m.Multipolar_Sites[static_cast<std::size_t>(a.Spc - 1)];
  for (const char* l : md->lines) W7(std::string("  ") + l);
  const auto& n = site.Radial;
  // How Radial is read depends on the type: MULT prints every entry, DISP the first two, and the
  // single-orbital types only the second, n[1].
  if (t == "MULT") {
    std::string l = "   Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):";
    for (int v : n) l += I(v, 3);
    W7(l);
  } else if (t == "DISP") {
    W7("   Radial Model (np, ns):" + I(n[0], 3) + I(n[1], 3));
  } else {
    W7("   Radial Model (n):" + I(n[1], 3));
  }
  // Flag -1 prints the stored text of the frame; any other value prints Angle and Axis, so just
  // one of the two descriptions appears.
  if (site.Frame_Flag == -1) {
    W7("   Local cartesian axes obtained from the following info: ");
    W7("   -> V1 V2  Atoms 1->4 : " + text::strip(site.Frame_Text));
  } else {
    W7("   Rotation to local cartesian axes: ");
    std::string l = std::string(15, ' ') + " -> Angle: ";
    fio::append_F(l, site.Angle, 10, 4);
    l += "    -> Axis: ";
    for (float v : site.Axis) fio::append_F(l, v, 10, 4);
    W7(l);
  }
}

// Slots 1 to 5 come first, then what N_type asks for. Its sign is ignored here, so -2 and 2 both
// add betas; type 4 adds two form-factor pairs, and the harmonic terms if the atom type is SASH.
void nuclear_row(const Control_File_Model& m, const Atom_Record& a) {
  W7(head(a) + std::string(12, ' ') + values(a, {1, 2, 3, 4, 5}) + std::string(7, ' ') + I(a.In_Fin[0], 5) +
     I(a.In_Fin[1], 5) + I(a.Spc, 5) + I(a.Mult, 5));
  cont("Codes: ", codes(a, {1, 2, 3, 4, 5}, 5));
  const int nt = std::abs(a.N_type);
  if (nt == 2 || nt == 5)
    betas(a, 5);
  else if (nt == 4)
    formf_pairs(a, 2);
  if (nt == 4 && text::strip(a.Atom_Typ) == "SASH") sash_block(m, a);
}

// DEG (kept in Vek) not 0: the angles P7, P8, P10, P11, P15, P16 with 3 decimals.
void rigid_body_row(const Atom_Record& a) {
  const int d = a.Vek != 0 ? 3 : 5;
  W7(head(a) + std::string(12, ' ') + values(a, {1, 2, 3, 4, 5, 6}) + values(a, {7, 8}, d) + I(a.Spc, 5) +
     I(a.Mult, 5));
  cont("Codes: ", codes(a, {1, 2, 3, 4, 5, 6, 7, 8}, 2));
  cont(" P9--> ", values(a, {9}) + values(a, {10, 11}, d) + values(a, {12, 13, 14}) + values(a, {15, 16}, d));
  // The codes stop at 15, in line with the fifteen parameters of the heading; P16 is shown as a
  // value only.
  cont("Codes: ", codes(a, {9, 10, 11, 12, 13, 14, 15}, 2));
}

// The phase is not const because printing an atom also marks its vector in Kvec_Used.
void magnetic_row(Phase_Record& ph, const Atom_Record& a) {
  W7(head(a) + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " + values(a, {1, 2, 3, 4, 5, 6, 7, 8}));
  cont("Codes: ", codes(a, {1, 2, 3, 4, 5, 6, 7, 8}, 2));
  const std::string tag = std::abs(ph.Jbt) == 5 ? "P9-15->" : (ph.Isy == -2 || ph.Hel == 2) ? "       " : " Imm-> ";
  // Slot 12 is moved to the end because the headings put the phase, or P12, in the last column;
  // the code line below must keep the same order.
  cont(tag, values(a, {9, 10, 11, 13, 14, 15, 12}));
  cont("Codes: ", codes(a, {9, 10, 11, 13, 14, 15, 12}, 5));
  if (a.Mag != 0) {
    // The same flag as the atom-line reader's: vector 1 for an atom that names none.
    const int v = a.Vek == 0 ? 1 : a.Vek;
    if (v >= 1 && v <= Run_Model::N_EQ) {
      // The list is indexed by the vector number itself, so vector 3 needs at least 4 entries. It
      // only grows here, which keeps the flags set by earlier atoms.
      if (static_cast<int>(ph.Kvec_Used.size()) < v + 1) ph.Kvec_Used.resize(static_cast<std::size_t>(v + 1), 0);
      ph.Kvec_Used[static_cast<std::size_t>(v)] = 1;
    }
  }
}

// N_type counts with its sign here, unlike in nuclear_row: 1 adds the moment slots, 2 the betas, 3
// both, 4 form-factor pairs, 5 betas and pairs. Other values add nothing to the first two lines.
void crystal_magnetic_row(const Control_File_Model& m, const Atom_Record& a) {
  W7(head(a) + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " + values(a, {1, 2, 3, 4, 5}) + I(a.N_type, 8) +
     I(a.Spc, 5) + I(a.Mult, 5));
  cont("Codes: ", codes(a, {1, 2, 3, 4, 5}, 2));
  const int nt = a.N_type;
  if (nt == 1 || nt == 3) {
    W7(std::string(16, ' ') + "Mag Par " + values(a, {6, 7, 8, 9, 10, 11, 12}));
    cont("Codes: ", codes(a, {6, 7, 8, 9, 10, 11, 12}, 2));
  }
  if (nt == 2 || nt == 3 || nt == 5) betas(a, 2);
  if (nt == 4 || nt == 5) {
    // MULT prints five pairs, slots 19 to 53; the other types print two, slots 19 to 32.
    formf_pairs(a, text::rtrim(a.Atom_Typ) == "MULT" ? 5 : 2);
    if (text::strip(a.Atom_Typ) == "SASH") sash_block(m, a);
    multipolar_model(m, a);
  }
}

// The average atom, then its moment or betas and its displacement waves.
void modulated_row(const Atom_Record& a) {
  W7(head(a) + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " + values(a, {1, 2, 3, 4, 5}) + I(a.N_type, 4) +
     I(a.N_Dep_Lines, 4) + I(a.Mult, 5));
  cont("Codes: ", codes(a, {1, 2, 3, 4, 5}, 2));
  const int nt = a.N_type;
  if (nt == 2 || nt == 5) betas(a, 2);
  if (nt == 4 || nt == 5) formf_pairs(a, 2);
  // Types 0, 2, 4 and 5 have no moment line; any other value prints one, negative values included.
  if (nt != 0 && nt != 2 && nt != 4 && nt != 5) {
    W7(std::string(16, ' ') + "Mag Par " + values(a, {6, 7, 8, 9, 10, 11, 12}));
    cont("Codes: ", codes(a, {6, 7, 8, 9, 10, 11, 12}, 2));
  }
  // The row above shows N_Dep_Lines as stored, but at most six waves are listed; zero lists none.
  for (int w = 1; w <= std::min(a.N_Dep_Lines, 6); ++w) {
    // Wave 1 starts at slot 19 and each wave takes seven slots, so wave 6 covers 54 to 60.
    const int f = 7 * w + 12;
    cont("depla: ", values(a, {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6}) +
                        I(a.Wave_Dep[static_cast<std::size_t>(w - 1)], 4) + I(a.Wave_Vek[static_cast<std::size_t>(w - 1)], 4));
    cont("Codes: ", codes(a, {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6}, 2));
  }
}

// ---- Site symmetry (symmetry file, unit 3) ------------------------------
void W3(const std::string& line) { Observed_Data::Write_Unit_Line(3, line); }

// Text from column col (1-based): the line padded with blanks to col - 1.
std::string at_column(std::string s, std::size_t col, const std::string& t) {
  // A string already longer than col - 1 is not cut; t follows it directly, further right. col
  // must be at least 1, because col - 1 is unsigned and would wrap.
  if (s.size() < col - 1) s.resize(col - 1, ' ');
  return s + t;
}

std::string op_text(const TELK_Crystallographic_Symmetry::Sym_Oper_Type& op) {
  std::string t;
  TELK_Crystallographic_Symmetry::Get_SymSymbI(op.Rot, op.Tr, t);
  return text::rtrim(t);
}

// Orbit and stabilizer are computed from the reduced position x0, while the heading shows the
// coordinates as stored. The multiplicity in the heading is a.Mult, so multiplicities must have
// run before.
void site_symmetry_record(const Control_File_Model& m, const Phase_Record& ph, const Atom_Record& a) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const CS::Vec3 x{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
  const CS::Vec3 x0 = TELK_Math_General::Modulo_Lat(x);
  // A crystallographic point group has at most 48 operators, and the four lattice points of an F
  // cell make 192 positions; the arrays are sized for these.
  std::vector<CS::Vec3> orb(192);
  std::vector<int> optr(192), sptr(48);
  std::vector<CS::Vec3> atr(48);
  int mult = 0, order = 0;
  CS::Get_Orbit(x0, ph.SpG, mult, orb, optr);
  CS::Get_Stabilizer(x0, ph.SpG, order, sptr, atr);
  W3("");
  std::string l = "  -> Information on Atom: " + text::fit(a.Atom_Lab, 6) + " at position: ";
  for (float v : x) fio::append_F(l, v, 10, 5);
  W3(l + "  Multiplicity: " + I(a.Mult, 4));
  // Order 1 means that the identity alone keeps the atom in place. For higher orders the list
  // below starts at the second operator.
  if (order < 2) {
    W3("     The above atom is in a general position (no constraints in atom positions)");
  } else {
    W3("     List of symmetry operators and symmetry elements of the site point group:");
    for (int k = 2; k <= order; ++k) {
      // The operator numbers in sptr count from 1, hence the - 1. op is a copy, so the change to
      // its translation leaves the space group as it was.
      CS::Sym_Oper_Type op = ph.SpG.SymOp[static_cast<std::size_t>(sptr[static_cast<std::size_t>(k - 1)] - 1)];
      // The added translation brings the image back onto the atom: inversion takes x = 0.5 to
      // -0.5, and adding 1 returns it to 0.5, so that axis reads as -x+1.
      for (int i = 0; i < 3; ++i) op.Tr[static_cast<std::size_t>(i)] += atr[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)];
      const std::string t = op_text(op);
      std::string e;
      CS::Symmetry_Symbol_Xyz(t, e);
      W3(at_column(at_column("     Operator " + I(k, 2) + ": ", 20, t), 50, text::rtrim(e)));
    }
    // The constraint codes are listed for special positions only, since a general position was
    // reported above as unconstrained.
    if (m.Aut) {
      W3("     Codes for atom coordinates  (Automatic Constraints):" + codes(a, {1, 2, 3}, 4));
      W3("     Codes for anisotropic betas (Automatic Constraints):" + codes(a, {13, 14, 15, 16, 17, 18}, 4));
    }
  }
  W3("");
  W3("     --> Complete orbit of the atom: " + text::rtrim(a.Atom_Lab));
  W3("");
  for (int n = 1; n <= mult; ++n) {
    std::string r = std::string(9, ' ') + text::rtrim(a.Atom_Lab) + "(" + I(n, 3) + ")";
    std::string c;
    for (float v : orb[static_cast<std::size_t>(n - 1)]) fio::append_F(c, v, 9, 5);
    const auto& op = ph.SpG.SymOp[static_cast<std::size_t>(optr[static_cast<std::size_t>(n - 1)] - 1)];
    // A label of five characters fills the 19 columns before the coordinates exactly; a sixth
    // moves the rest of the line one column to the right.
    W3(at_column(r, 20, c + "    " + text::fit(op_text(op), 50)));
  }
}

// The multiple-cell transformation (a',b',c') = (a,b,c) M with its origin shift.
void multiple_cell_matrix(const Phase_Record& ph) {
  W7(" => Transformation Matrix for Multiple Cell coordinate calculations: ");
  // The caller lets through Jdi 2 and -2. The sign only selects the convention named in the
  // heading; the matrix is printed as stored in both cases.
  W7(ph.Jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                 : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
  for (int i = 0; i < 3; ++i) {
    std::string l;
    for (int j = 0; j < 3; ++j) fio::append_F(l, ph.Jdi_Matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 6, 1);
    // The shift component of each axis closes its matrix row, as a fourth number.
    fio::append_F(l, ph.Jdi_Shift[static_cast<std::size_t>(i)], 8, 5);
    W7(l);
  }
}

// ---- Values ------------------------------------------------------------
bool needs_distances(const Phase_Record& ph) {
  // Decides only whether covalent radii are looked up. Mode 6 needs them just with Jdi 3 or 4, and
  // Jbt 0, |Jbt| 4 and |Jbt| 10 whatever Jdi is.
  const int a = std::abs(ph.Jbt);
  return ph.Jbt == 0 || a == 4 || a == 10 || (a == 6 && (ph.Jdi == 3 || ph.Jdi == 4));
}

void covalent_radii(Control_File_Model& m, int n) {
  const Phase_Record& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    Atom_Record& a = m.Atom(off + i);
    // For types 4 and 5 Atom_Typ can be a form-factor name such as SASH or MULT, which is no
    // element, so the label is looked up instead; type 1 uses the label too.
    const bool by_label = a.N_type == 1 || a.N_type == 4 || a.N_type == 5;
    TELK_Scattering_Chemical_Tables::Get_Covalent_Radius(by_label ? a.Atom_Lab : a.Atom_Typ, a.Cov_Rad);
  }
}

void multiplicities(Control_File_Model& m, int n) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const Phase_Record& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    Atom_Record& a = m.Atom(off + i);
    // Stored in the atom because the rows and the site-symmetry records print it later; it depends
    // on the coordinates in slots 1 to 3 at the time of the call.
    a.Mult = CS::Get_Multip_Pos(CS::Vec3{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)}, ph.SpG);
  }
}

}  // namespace

// Fills the radii and multiplicities of phase n first, then prints headings and rows, and ends
// with the mode, cell-transformation and cell-content reports. Most layouts are printed by the
// loop over atoms; rigid bodies go through Set_Rigid_Body_Groups, whose failure is the one case
// that returns false.
bool Initial_Atom_Tables(Control_File_Model& m, int n) {
  namespace MG = TELK_Math_General;
  Phase_Record& ph = m.Phase(n);
  const int ajbt = std::abs(ph.Jbt);
  // |Jbt| 3, and |Jbt| 2 without atoms, have no table; this counts as success, and the reports at
  // the end are skipped too.
  if (ajbt == 3 || (ajbt == 2 && ph.Nat < 1)) return true;
  const Layout lay = layout_of(ph);
  if (needs_distances(ph)) covalent_radii(m, n);
  // Set ahead of the multiplicities and still in force for the site-symmetry records, so both work
  // under the same setting.
  MG::Set_Epsg(0.001f);
  multiplicities(m, n);
  header(ph, lay);
  const int off = m.Atom_Offset(n);
  // Needs Sym 1, an open unit 3 and one of two layouts. The test is made once, since none of the
  // three changes from atom to atom.
  const bool site_records = m.Sym == 1 && fio::unit_is_open(3) &&
                            (lay == Layout::Nuclear || lay == Layout::Crystal_Magnetic);
  for (int i = 1; i <= ph.Nat && lay != Layout::Rigid_Body; ++i) {
    const Atom_Record& a = m.Atom(off + i);
    if (site_records) site_symmetry_record(m, ph, a);
    switch (lay) {
      case Layout::Nuclear: nuclear_row(m, a); break;
      case Layout::Magnetic: magnetic_row(ph, a); break;
      case Layout::Crystal_Magnetic: crystal_magnetic_row(m, a); break;
      case Layout::Modulated: modulated_row(a); break;
      case Layout::Rigid_Body: break;
    }
  }
  // Rigid bodies: each atom's rows, then its angles into radians (with the
  // limits of the refined ones) or its Uij into betas; the groups placed.
  if (lay == Layout::Rigid_Body) {
    // The callback gets the atom's number within the phase, so off is added to reach its place in
    // the model. Rows are printed from inside this call because the values change during it.
    if (!Structure_Kernels::Set_Rigid_Body_Groups(m, n, [&m, off](int j) { rigid_body_row(m.Atom(off + j)); }))
      return false;
    bool first = true;
    // Stays true only if no earlier phase is a rigid-body one: with phase 2 rigid, phase 3 passes
    // false to the report.
    for (int k = 1; k < n; ++k) first = first && !Structure_Kernels::Rigid_Phase(m.Phase(k));
    Report_Rigid_Body_Groups(m, n, first);
  }
  Report_Mode_Blocks(m, n);
  if (std::abs(ph.Jdi) == 2) multiple_cell_matrix(ph);
  Report_Cell_Content(m, n);
  MG::Set_Epsg_Default();
  return true;
}

}  // namespace Prelim_Setup
