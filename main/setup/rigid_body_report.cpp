/*
 * Reports the rigid-body groups of a phase on the screen and in the listing, both at the set-up of
 * a run and in the cycles. The two public entry points lead to report(), which walks through the
 * atoms in order and uses the number in each label to tell free atoms from group atoms and to step
 * from group to group. The groups in the phase's Rigid record must have been built beforehand, and
 * their order must follow the order of the atoms. Negative options ask for output of a group, and
 * the tables of Write_TL_Diagonalization also reach the summary in the last cycle.
 */
#include "main/setup/rigid_body_report.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/kernels/rigid_bodies.h"
#include "main/kernels/rigid_molecules.h"
#include "main/model/run_arrays.h"
#include "main/setup/setup_report.h"
#include "platform/os.h"

namespace Prelim_Setup {

namespace {

namespace fio = fortran_io;
using Run_Model::Control_File_Model;
using Group = Run_Model::Rigid_Build::Group;
using V = fio::Value;

std::string F(double v, int w, int d) { return fio::write_F(static_cast<float>(v), w, d); }
std::string I(int v, int w) { return fio::write_I(v, w); }

// A line to the screen and the same to the listing.
void both(Control_File_Model& m, const std::string& line) {
  Run_Model::Write_Screen_Line(m, line);
  W7(line);
}

// The first three slots hold the fractional coordinates; atom is a number in the job's whole list,
// not within the phase.
std::array<float, 3> frac_of(const Control_File_Model& m, int atom) {
  const auto& s = m.Atom(atom).Slots;
  return {s.Par(1), s.Par(2), s.Par(3)};
}

// Takes a difference of fractional coordinates and measures it with the cell of the given phase,
// so both ends have to belong to that phase.
float length(const Control_File_Model& m, int phase, const std::array<float, 3>& d) {
  return TELK_Math_3D::Veclength(m.Phase(phase).Cell_Rec.Cr_Orth_cel, d);
}

void banner(Control_File_Model& m) {
  const std::string title = "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
  const std::string who = text::fit("Rigid bodies, satellites, TLS groups and Z-matrix molecules", 72);
  const std::string rule = "    " + std::string(72, '=');
  Run_Model::Write_Screen_Line(m, "");
  Run_Model::Write_Screen_Line(m, std::string(8, ' ') + title);
  Run_Model::Write_Screen_Line(m, "");
  Run_Model::Write_Screen_Line(m, "    " + who);
  Run_Model::Write_Screen_Line(m, rule);
  for (const std::string& l : {std::string(), std::string(8, ' ') + title, std::string(), "    " + who, rule, std::string()}) W7(l);
}

void tls_lines(Control_File_Model& m, int phase, const Group& g, int k, int cycle, int ncy) {
  const auto& M = m.Phase(phase).Cell_Rec.Orth_Cr_cel;
  std::array<float, 3> c{};
  // Com is a Cartesian offset from the group's origin. It is turned into fractions of the cell
  // before it is added to Origin, which is already fractional.
  for (int a = 0; a < 3; ++a) {
    c[a] = g.Origin[a];
    for (int b = 0; b < 3; ++b) c[a] += M[a][b] * g.Com[b];
  }
  W7(" ==> TLS option: coord. of centre of mass:" + F(c[0], 6, 3) + F(c[1], 6, 3) + F(c[2], 6, 3));
  const auto& T = g.T;
  // L and S are converted in copies, because the group must keep its radian values. L holds
  // squared angles and takes the square of 57.29578, so 0.001 becomes 3.28 square degrees; S has
  // one angle in it and takes the factor once.
  std::array<float, 6> L = g.L;
  for (auto& v : L) v *= 3282.8064f;
  std::array<std::array<float, 3>, 3> S = g.S;
  for (auto& row : S)
    for (auto& v : row) v *= 57.29578f;
  // The six values are stored as 11, 22, 33, 12, 13, 23, so the first row of T and L uses indices
  // 0, 3, 4. Only the upper triangle is printed, with seven blanks for each entry left out; S is
  // not symmetric and is printed in full.
  const auto t = [&](int i) { return F(T[i], 6, 4) + " "; };
  const auto l = [&](int i) { return F(L[i], 6, 2) + " "; };
  const auto s = [&](int i, int j) { return F(S[i][j], 6, 4) + " "; };
  // The listing and the screen differ by a blank before each bar.
  const auto rows = [&](const std::string& b, const std::string& tt, const std::string& lt, const std::string& st) {
    return std::array<std::string, 3>{
        b + "|" + t(0) + t(3) + t(4) + "|" + b + "|" + l(0) + l(3) + l(4) + "|" + b + "|" + s(0, 0) + s(0, 1) + s(0, 2) + "|",
        tt + std::string(7, ' ') + t(1) + t(5) + "|" + lt + std::string(7, ' ') + l(1) + l(5) + "|" + st + s(1, 0) + s(1, 1) + s(1, 2) + "|",
        b + "|" + std::string(14, ' ') + t(2) + "|" + b + "|" + std::string(14, ' ') + l(2) + "|" + b + "|" + s(2, 0) + s(2, 1) + s(2, 2) + "|"};
  };
  for (const auto& r : rows("    ", " T= |", " L= |", " S= |")) W7(r);
  Run_Model::Write_Screen_Line(m, " ==> TLS option: coord. of centre of mass:" + F(c[0], 7, 3) + F(c[1], 7, 3) + F(c[2], 7, 3));
  for (const auto& r : rows("   ", " T=|", " L=|", " S=|")) Run_Model::Write_Screen_Line(m, r);
  // The unscaled g.T and g.L are passed, since the called function applies its own factors; the
  // converted copy of L would be scaled twice.
  Write_TL_Diagonalization(g.Prefix, g.T, g.L, k, 7, 8, cycle, ncy);
}

void atom_line(Control_File_Model& m, int atom, int seq, const std::array<float, 3>& in) {
  const auto x = frac_of(m, atom);
  both(m, " " + I(seq, 2) + F(x[0], 6, 3) + F(x[1], 6, 3) + F(x[2], 6, 3) + F(m.Atom(atom).Slots.Par(4), 8, 3) + F(in[0], 8, 3) +
              F(in[1], 8, 3) + F(in[2], 8, 3));
}

void satellite_lines(Control_File_Model& m, int phase, const Group& g, int atom, int seq, float rz) {
  // V is used without a test, so a satellite group must have a valid first reference atom. W may
  // be 0, which means that there is no second one and no angle.
  const auto x = frac_of(m, atom), pv = frac_of(m, g.V);
  const auto lab = [&](int a) { return text::fit(m.Atom(a).Atom_Lab, 6); };
  std::string prefix;
  int sv = 0, sw = 0;
  Structure_Kernels::Split_Label(m.Atom(g.V).Atom_Lab, 6, prefix, sv);
  const std::array<float, 3> av{pv[0] - x[0], pv[1] - x[1], pv[2] - x[2]};
  const float dav = length(m, phase, av);
  // A zero distance is only reported; the atom's line is still written below.
  if (dav < 1e-6f) both(m, " **** The distance (" + lab(atom) + ")-(" + lab(g.V) + ") is zero ****");
  const std::string head = " " + I(seq, 2) + F(x[0], 6, 3) + F(x[1], 6, 3) + F(x[2], 6, 3) + F(m.Atom(atom).Slots.Par(4), 8, 3);
  float angle = 0.0f;
  if (g.W != 0) {
    Structure_Kernels::Split_Label(m.Atom(g.W).Atom_Lab, 6, prefix, sw);
    const auto pw = frac_of(m, g.W);
    const float dvw = length(m, phase, {pw[0] - pv[0], pw[1] - pv[1], pw[2] - pv[2]});
    const float daw = length(m, phase, {pw[0] - x[0], pw[1] - x[1], pw[2] - x[2]});
    if (dvw < 1e-6f) {
      Run_Model::Write_Screen_Line(m, " *** PB of distance in the main chain ***");
      both(m, " **** The distance (" + lab(g.W) + ")-(" + lab(g.V) + ") is zero ****");
    }
    if (daw < 1e-6f) both(m, " **** The distance (" + lab(atom) + ")-(" + lab(g.W) + ") is zero ****");
    // The angle at V follows from the three sides by the cosine rule. With all three distances 1.5
    // the cosine is 2.25 / 4.5 = 0.5 and the angle 60 degrees. The test keeps zero lengths out of
    // the divisor, and the clamp keeps rounding from pushing a straight chain outside the range of
    // acos.
    if (dvw >= 1e-6f && dav >= 1e-6f)
      angle = static_cast<float>(std::acos(std::clamp((dav * dav + dvw * dvw - daw * daw) / (2.0f * dvw * dav), -1.0f, 1.0f)) * 57.29577951308232);
  }
  // An angle of zero stands for one that was not computed, and its columns are left blank.
  if (g.W != 0 && std::fabs(angle) > 1e-7f)
    both(m, head + " D(" + I(seq, 2) + "-" + I(sv, 2) + ") :" + F(dav, 6, 3) + " (" + I(seq, 2) + "-" + I(sv, 2) + "-" + I(sw, 2) + ") :" +
                F(angle, 8, 3) + " RZ:" + F(rz, 6, 3));
  else
    both(m, head + " D(" + I(seq, 2) + "-" + I(sv, 2) + ") :" + F(dav, 6, 3) + "                      RZ:" + F(rz, 6, 3));
}

// The three forms of every molecule of the phase.
void molecules(Control_File_Model& m, int phase, const Run_Model::Rigid_Build& b) {
  std::ostream* out = fio::unit_stream(7);
  if (!out) return;
  const int off = m.Atom_Offset(phase);
  const auto& ph = m.Phase(phase);
  for (const auto& g : b.Groups) {
    if (std::abs(g.Option) != 4) continue;
    int n = 0;
    std::string prefix;
    int seq = 0;
    // Head is the 1-based place of the first atom in the phase. The molecule runs on while the
    // prefix stays the same and the numbers stay above 1, so labels numbered 1, 2, 3, 1 give n = 3
    // and the second 1 starts another molecule of the same prefix.
    while (g.Head + n <= ph.Nat) {
      Structure_Kernels::Split_Label(m.Atom(off + g.Head + n).Atom_Lab, 6, prefix, seq);
      if ((n > 0 && seq <= 1) || prefix != g.Prefix) break;
      ++n;
    }
    namespace RM = Rigid_Molecules;
    RM::Rigid_Molecule_Type mol;
    RM::Init_Rigid_Molecule(mol, n);
    mol.Name = "RGB_" + g.Prefix;
    mol.Connectivity_Defined = true, mol.Coor_Type = "Z", mol.Therm = "ISO";
    // The first atom's slots 7, 8 and 12 to 15 carry the orientation and centre of the whole
    // molecule.
    const auto& h = m.Atom(off + g.Head).Slots;
    mol.Centre = {h.Par(12), h.Par(13), h.Par(14)};
    mol.Orient = {static_cast<float>(h.Par(8) * 57.29577951308232), static_cast<float>(h.Par(7) * 57.29577951308232),
                  static_cast<float>(h.Par(15) * 57.29577951308232)};
    // The matrix is made from the angles in radians, whereas Orient keeps the same three in
    // degrees for the output.
    mol.Euler = TELK_Geometry_Calc::Matrix_PhiTheChi(h.Par(8), h.Par(7), h.Par(15));
    for (int i = 0; i < n; ++i) {
      const auto& a = m.Atom(off + g.Head + i);
      const auto k = static_cast<std::size_t>(i);
      mol.AtName[k] = a.Atom_Lab, mol.AtSymb[k] = a.Atom_Typ;
      // A distance and two angles; the angles are kept in radians in the slots and given to the
      // molecule in degrees.
      mol.I_Coor[k] = {a.Slots.Par(9), static_cast<float>(a.Slots.Par(10) * 57.29577951308232),
                       static_cast<float>(a.Slots.Par(11) * 57.29577951308232)};
      mol.Biso[k] = a.Slots.Par(4), mol.Occ[k] = a.Slots.Par(5);
      // The first atom has no connections: its slots 7 and 8 are the orientation angles read
      // above. For the others the slots hold atom numbers as reals, hence the rounding.
      if (i > 0)
        mol.Conn[k] = {static_cast<int>(std::lround(a.Slots.Par(6))), static_cast<int>(std::lround(a.Slots.Par(7))),
                       static_cast<int>(std::lround(a.Slots.Par(8)))};
    }
    RM::Write_Rigid_Molecule(mol, *out);
    // Each form is computed from the one before in the same object, so every write has to come
    // before the next conversion. If this conversion fails, the molecule is left with its first
    // form only and the loop goes on to the next one.
    RM::Rigid_Zmatrix_to_Cartesian(mol);
    if (RM::Err_Rigid_Mol) continue;
    RM::Write_Rigid_Molecule(mol, *out);
    RM::Rigid_Cartesian_to_Fractional(mol, ph.Cell_Rec);
    RM::Write_Rigid_Molecule(mol, *out);
  }
}

// The verification file of the first rigid-body phase: the position and the
// betas used for every free atom and every TLS atom.
void check_file(Control_File_Model& m, int phase) {
  const auto& b = m.Phase(phase).Rigid;
  const int off = m.Atom_Offset(phase);
  std::string text;
  for (int j = 1; j <= m.Phase(phase).Nat && j <= static_cast<int>(b.Beta.size()); ++j) {
    const auto& a = m.Atom(off + j);
    std::string prefix;
    int seq = 0;
    Structure_Kernels::Split_Label(a.Atom_Lab, 6, prefix, seq);
    const auto& beta = b.Beta[static_cast<std::size_t>(j - 1)];
    // A group atom is listed when its group, or the group it is a satellite of, is a TLS group.
    const Run_Model::Rigid_Build::Group* g = nullptr;
    // The last group that starts at or before atom j is taken, which relies on Groups being sorted
    // by Head.
    for (const auto& x : b.Groups)
      if (x.Head <= j) g = &x;
    // Ref is a 1-based number within this phase's groups and is checked before it is used as an
    // index.
    const bool tls = g && (g->Tls || (std::abs(g->Option) == 2 && g->Ref >= 1 && g->Ref <= static_cast<int>(b.Groups.size()) &&
                                      b.Groups[static_cast<std::size_t>(g->Ref - 1)].Tls));
    // Number 0 in the label marks a free atom, which is listed whatever group precedes it.
    if (seq != 0 && !tls) continue;
    const std::string sp = text::fit(a.Atom_Typ, 2);
    text += "ATOM      " + sp + I(j, 2) + F(a.Slots.Par(1), 8, 5) + F(a.Slots.Par(2), 8, 5) + F(a.Slots.Par(3), 8, 5) + "\n";
    text += "BETA      " + sp + I(j, 2) + " ";
    for (float v : beta) text += F(v, 8, 5);
    text += "\n";
  }
  std::string why;
  // Only the last digit of the phase number enters the name, so phase 12 gives a name ending in
  // 2.ort.
  const std::string path = text::rtrim(m.Job_Code) + std::to_string(phase % 10) + ".ort";
  // The text is gathered first and written in one go. A failure is shown on the screen and does
  // not stop the run.
  if (!platform::replace_file(path, text, &why)) Run_Model::Write_Screen_Line(m, " => The file " + path + " was not written: " + why);
}

// Step 4.1 and 5 of the second pass: a free atom's line (negative P6) and its
// betas (negative P8), after the conversion of its Uij.
void free_atom_lines(Control_File_Model& m, const Run_Model::Rigid_Build& b, int j, int atom) {
  const auto& s = m.Atom(atom).Slots;
  if (s.Par(6) < 0.0f) {
    const auto x = frac_of(m, atom);
    both(m, " " + text::fit(m.Atom(atom).Atom_Lab, 6) + F(x[0], 6, 3) + F(x[1], 6, 3) + F(x[2], 6, 3) + "  Biso:" + F(s.Par(4), 6, 3));
  }
  // With all six anisotropic slots at zero there are no betas to show, even when P8 asks for them.
  float sum = 0.0f;
  for (int k = 13; k <= 18; ++k) sum += std::fabs(s.Par(k));
  if (sum < 1e-7f || s.Par(8) >= 0.0f) return;
  const auto k = static_cast<std::size_t>(j - 1);
  // The heading appears only for an atom whose values really were converted; betas given as such
  // are printed without it.
  const bool converted = k < b.Uij_Converted.size() && b.Uij_Converted[k];
  const std::string head = std::string("==> Converting ") + "Uij" + " factors into Betaij factors";
  std::string betas = " Betaij: ";
  for (int i = 13; i <= 18; ++i) betas += F(s.Par(i), 10, 5);
  if (converted) W7(head);
  W7(betas);
  if (converted) Run_Model::Write_Screen_Line(m, head);
  Run_Model::Write_Screen_Line(m, betas);
}

// Step 6: the lines of a group of negative option at its first atom; `nr`
// its number, `offset` the groups of the earlier rigid-body phases.
void group_lines(Control_File_Model& m, int phase, const Group& g, int nr, int offset, bool setup, int cycle, int ncy) {
  const int e = g.Option;
  if (e == -1 || e == -5) {
    Run_Model::Write_Screen_Line(m, "");
    Run_Model::Write_Screen_Line(m, " ==> Standard option : rigid-body group " + g.Prefix + " Nr " + I(nr, 2));
    W7("");
    W7(" ==> Standard option : rigid-body group " + g.Prefix + " Nr " + I(nr, 2));
    if (setup && g.Frame) both(m, " ==> Generating spherical coordinates");
  } else if (e == -2) {
    // Without a second reference atom the label of V is printed twice. Ref counts within the
    // phase, so offset is added to get the number in the job: offset 3 and Ref 2 give Nr 5.
    const auto lab = [&](int a) { return text::fit(m.Atom(a).Atom_Lab, 6); };
    both(m, " ==> Satellite group " + g.Prefix + " Nr " + I(nr, 2) + "  -> reference atoms : (" + lab(g.V) + "," +
                lab(g.W != 0 ? g.W : g.V) + ") of group Nr " + I(offset + g.Ref, 2));
  }
  // Option -4 is left out because its molecules are printed in full by molecules() at the set-up.
  if (e != -4)
    both(m, " " + g.Prefix + " :" + F(g.Origin[0], 6, 3) + F(g.Origin[1], 6, 3) + F(g.Origin[2], 6, 3) + "    Theta :" + F(g.Theta, 6, 3) +
                "  Phi :" + F(g.Phi, 6, 3) + "  Chi :" + F(g.Chi, 6, 3));
  if (e == -5) tls_lines(m, phase, g, nr, cycle, ncy);
  // Column heads for the lines of atom_line, which follow as report() goes on through the atoms;
  // hence they come after the TLS block.
  if (e == -1 || e == -5) both(m, " Nr   X     Y     Z     Biso      D     Alpha     Rz");
}

// The report of one set-up of a phase: the banner and the molecules at the
// run's set-up only (`setup`), the frame groups' lines while they are frame
// groups, the rest in every cycle; the TL tables to the summary in the cycle
// numbered `ncy`.
void report(Control_File_Model& m, int phase, bool setup, bool first, int cycle, int ncy) {
  if (first) {
    banner(m);
    if (!text::rtrim(m.Job_Code).empty()) check_file(m, phase);
  }
  const auto& b = m.Phase(phase).Rigid;
  const int off = m.Atom_Offset(phase);
  bool reported = false;
  // The phase heading is written only if some group has a negative option, so a silent phase
  // leaves no empty heading in each cycle.
  for (const auto& g : b.Groups) reported = reported || g.Option < 0;
  if (reported) {
    Run_Model::Write_Screen_Line(m, "");
    Run_Model::Write_Screen_Line(m, "==========> Phase " + I(phase, 2));
    W7("");
    W7(" ==========> Phase " + I(phase, 2));
  }
  for (std::size_t k = 0; k < b.Groups.size() && setup; ++k) {
    const auto& g = b.Groups[k];
    // The mass and centre are listed for frame groups with Ipg 1, whatever the sign of their
    // option.
    if (!g.Frame || g.Ipg != 1) continue;
    const auto& M = m.Phase(phase).Cell_Rec.Orth_Cr_cel;
    std::string c;
    for (int a = 0; a < 3; ++a) {
      float v = g.Origin[a];
      for (int e = 0; e < 3; ++e) v += M[a][e] * g.Com[e];
      c += F(v, 9, 4);
    }
    W7("");
    W7(" => Mass of RBG no.: " + I(b.Group_Offset + static_cast<int>(k) + 1, 2) + " is " + F(g.Mass, 8, 1) + " atomic units");
    W7(" => Fractional coordinates of the Center of Mass:" + c);
    W7("");
  }
  // The second pass, atom by atom.
  int k = -1;
  for (int j = 1; j <= m.Phase(phase).Nat; ++j) {
    std::string prefix;
    int seq = 0;
    Structure_Kernels::Split_Label(m.Atom(off + j).Atom_Lab, 6, prefix, seq);
    // A free atom does not close the current group: k is kept, and later atoms numbered above 1
    // are still counted to it.
    if (seq == 0) {
      free_atom_lines(m, b, j, off + j);
      continue;
    }
    // Number 1 starts the next group, so the group lines come just before its first atom. The
    // labels and Groups must agree in order, or atoms are reported under the wrong group. When no
    // group is left, k stays at the last one.
    if (seq == 1 && k + 1 < static_cast<int>(b.Groups.size())) {
      ++k;
      if (b.Groups[static_cast<std::size_t>(k)].Option < 0)
        group_lines(m, phase, b.Groups[static_cast<std::size_t>(k)], b.Group_Offset + k + 1, b.Group_Offset, setup, cycle, ncy);
    }
    // A numbered atom before the first group has nothing to refer to and is passed over.
    if (k < 0) continue;
    const auto& g = b.Groups[static_cast<std::size_t>(k)];
    // Internal is indexed by the atom's place in the phase and needs an entry for every group
    // atom.
    const auto& in = b.Internal[static_cast<std::size_t>(j - 1)];
    if (g.Option == -1 || g.Option == -5) atom_line(m, off + j, seq, in);
    else if (g.Option == -2) satellite_lines(m, phase, g, off + j, seq, in[2]);
  }
  if (setup) molecules(m, phase, b);
}

}  // namespace

void Write_TL_Diagonalization(const std::string& prefix, const std::array<float, 6>& T, const std::array<float, 6>& L, int group,
                              int unit, int summary_unit, int cycle, int ncy) {
  // The summary receives the tables once, in the cycle equal to ncy, while unit gets them at every
  // call.
  const bool last = cycle == ncy;
  const auto out = [&](const std::string& line, bool summary) {
    Observed_Data::Write_Unit_Line(unit, line);
    if (summary && last) Observed_Data::Write_Unit_Line(summary_unit, line);
  };
  const auto table = [&](const std::array<float, 6>& X, float f, const std::string& head, bool first) {
    // Builds the full symmetric matrix from the six stored values, scaled to the units named in
    // the heading: T times 100, L from square radians to square degrees.
    const std::array<std::array<float, 3>, 3> A{{{X[0] * f, X[3] * f, X[4] * f}, {X[3] * f, X[1] * f, X[5] * f}, {X[4] * f, X[5] * f, X[2] * f}}};
    std::array<float, 3> e{};
    std::array<std::array<float, 3>, 3> v{};
    TELK_Math_3D::Matrix_DiagEigen(A, e, v);
    // The introductory lines go to the summary only, ahead of the T table; the L table follows
    // under the same introduction.
    if (first && last) {
      Observed_Data::Write_Unit_Line(summary_unit, "");
      Observed_Data::Write_Unit_Line(summary_unit, " => TL-tensors of RBG defined for the refined phase(s) below:");
      Observed_Data::Write_Unit_Line(summary_unit, "");
    }
    out(head + I(group, 2) + "(" + prefix + ")", true);
    out("    Eigen Value ---->    Eigen vector(Orth. syst.)", true);
    // The eigenvectors are the columns of v, so the row index runs along the printed line beside
    // eigenvalue i.
    for (int i = 0; i < 3; ++i)
      out("   " + F(e[i], 10, 4) + "   ----" + " " + F(v[0][i], 10, 5) + " " + F(v[1][i], 10, 5) + " " + F(v[2][i], 10, 5), true);
  };
  table(T, 100.0f, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.", true);
  table(L, 3282.8064f, " => Diagonalization of L-tensor(degrees**2) of RBG no.", false);
  if (last) Observed_Data::Write_Unit_Line(summary_unit, " ");
}

// The set-up counts as cycle 1, so in a run with NCY 1 this call already writes the tables to the
// summary.
void Report_Rigid_Body_Groups(Control_File_Model& m, int phase, bool first) { report(m, phase, true, first, 1, m.NCY); }

void Report_Rigid_Body_Cycle(Control_File_Model& m, int cycle, int ncy) {
  // Brings the groups up to date before they are read; if that ends in an error, nothing is
  // reported.
  Structure_Kernels::Ensure_Rigid_Bodies(m);
  if (m.Main_Error) return;
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n)
    if (Structure_Kernels::Rigid_Phase(m.Phase(n)) && std::abs(m.Cry) < 2) report(m, n, false, false, cycle, ncy);
}

}  // namespace Prelim_Setup
