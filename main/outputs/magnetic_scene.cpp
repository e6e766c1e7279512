/*
 * Writes the magnetic part of a structure scene: a block with the lattice letter, the propagation
 * vectors, the symmetry operators and the atoms with their Fourier moments. Both writers at the
 * end go through block, which puts out everything up to the symmetry lines and then hands over to
 * magnetic_atoms. The flag and the domain given to block are passed on unchanged, and both
 * functions choose their branches from them and from the phase's Jbt, Isy and Hel, so a condition
 * changed in one has to be matched in the other. SKP lines refer to the K lines by number, which
 * makes the order of the K lines part of the result. The model is only read.
 */
#include "main/outputs/magnetic_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/io/structure_writers/scene_file.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/outputs/scene_file.h"

namespace Final_Outputs {

namespace detail {

// Sums the basis functions of operator op (0-based) with the atom's coefficients into the complex
// moment R + iI. The result is a zero moment when the atom's set number falls outside the stored
// sets.
void basis_moment(const Run_Model::Control_File_Model& m, int n, const Run_Model::Atom_Record& a, int op, Run_Model::Vec3& R,
                  Run_Model::Vec3& I) {
  const auto& ph = m.Phase(n);
  R = I = Run_Model::Vec3{};
  int set = a.Mag;
  // a.Mag counts sets within the phase, while m.Irreps runs through all phases, so the sets of the
  // earlier phases are added first. With |MagMat| 2 and 1 in phases 1 and 2, Mag 1 of phase 3 is
  // set 4, at index 3.
  for (int q = 1; q < n; ++q) set += std::abs(m.Phase(q).MagMat);
  if (set < 1 || set > static_cast<int>(m.Irreps.size())) return;
  const auto& ir = m.Irreps[static_cast<std::size_t>(set - 1)];
  const auto o = static_cast<std::size_t>(op);
  for (int b = 0; b < ph.N_Bas && b < Run_Model::NBASIS; ++b) {
    // Coefficients 0 to 5 are in slots 6 to 11 and the later ones from slot 13 on. Slot 12 is
    // skipped because it holds the atom's phase.
    const float C = a.Slots.Par(b < 6 ? 6 + b : 13 + (b - 6));
    // f = 1 marks a purely imaginary coefficient: iC(br + i bi) = -C bi + iC br, which is what the
    // two sums below give. With f = 0 they reduce to C br and C bi.
    const float f = ph.Coef_Imag[static_cast<std::size_t>(b)] != 0 ? 1.0f : 0.0f;
    const Run_Model::Vec3 br = o < ir.Bas_Real.size() ? ir.Bas_Real[o][static_cast<std::size_t>(b)] : Run_Model::Vec3{};
    const Run_Model::Vec3 bi = o < ir.Bas_Imag.size() ? ir.Bas_Imag[o][static_cast<std::size_t>(b)] : Run_Model::Vec3{};
    for (std::size_t i = 0; i < 3; ++i) {
      R[i] += C * ((1.0f - f) * br[i] - f * bi[i]);
      I[i] += C * (f * br[i] + (1.0f - f) * bi[i]);
    }
  }
}

}  // namespace detail

namespace {

using detail::basis_moment;

using Run_Model::IMat3;
using Run_Model::RMat3;
using Run_Model::Vec3;
using fortran_io::append_F;
using fortran_io::append_I;
namespace CS = TELK_Crystallographic_Symmetry;

constexpr float kDeg = 0.017453292519943295f;

// Degrees in, evaluated in double and rounded to float only at the end.
float sind(float a) { return static_cast<float>(std::sin(static_cast<double>(a) * 0.017453292519943295)); }
float cosd(float a) { return static_cast<float>(std::cos(static_cast<double>(a) * 0.017453292519943295)); }

// Crystal components of a Cartesian vector: s_i (A v)_i.
Vec3 crystal(const RMat3& A, const Vec3& s, const Vec3& v) {
  Vec3 c{};
  for (int i = 0; i < 3; ++i) {
    float t = 0.0f;
    for (int j = 0; j < 3; ++j) t += A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * v[static_cast<std::size_t>(j)];
    // The matrix yields fractions of the cell edges; the edge length turns them back into moment
    // units along each axis. For a cubic cell of edge 4, a Cartesian moment of 3 along z gives
    // 0.75 and then 3 again.
    c[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(i)] * t;
  }
  return c;
}

Vec3 scaled(const Vec3& v, float f) { return {f * v[0], f * v[1], f * v[2]}; }

RMat3 cart_to_frac(const Run_Model::Phase_Record& ph) {
  RMat3 A{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          ph.Cell_Rec.Orth_Cr_cel[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return A;
}

Vec3 lengths(const Run_Model::Phase_Record& ph) {
  return {ph.Cell_Rec.Cell_Len[0], ph.Cell_Rec.Cell_Len[1], ph.Cell_Rec.Cell_Len[2]};
}

Vec3 rotate(const IMat3& M, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[static_cast<std::size_t>(i)] +=
          static_cast<float>(M[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) * v[static_cast<std::size_t>(j)];
  return r;
}

// The crystal components R, I of one atom's moment (forms 1-3: helix,
// spherical components, crystal components).
void atom_moment(const Run_Model::Phase_Record& ph, const Run_Model::Atom_Record& a, bool spherical, Vec3& R, Vec3& I) {
  const auto& s = a.Slots;
  const RMat3 A = cart_to_frac(ph);
  const Vec3 L = lengths(ph);
  if (ph.Hel == 2) {
    const float al = s.Par(8), be = s.Par(9), ga = s.Par(10);
    // u and w are perpendicular unit vectors spanning the plane of the helix, from three rotation
    // angles in degrees. With all three angles zero they are (1,0,0) and (0,1,0). Slots 6 and 7
    // are the amplitudes along them, so unequal values describe an ellipse.
    const Vec3 u{cosd(be) * cosd(ga) * cosd(al) - sind(be) * sind(al), sind(be) * cosd(ga) * cosd(al) + cosd(be) * sind(al),
                 -sind(ga) * cosd(al)};
    const Vec3 w{-cosd(be) * cosd(ga) * sind(al) - sind(be) * cosd(al), cosd(be) * cosd(al) - sind(be) * cosd(ga) * sind(al),
                 sind(ga) * sind(al)};
    R = crystal(A, L, scaled(u, s.Par(6)));
    I = crystal(A, L, scaled(w, s.Par(7)));
  } else if (spherical) {
    R = Spher_To_Crystal_Moment(s.Par(6), s.Par(7), s.Par(8), A, L);
    I = Spher_To_Crystal_Moment(s.Par(9), s.Par(10), s.Par(11), A, L);
  } else {
    R = {s.Par(6), s.Par(7), s.Par(8)};
    I = {s.Par(9), s.Par(10), s.Par(11)};
  }
}

// Display text and group text of a magnetic atom.
struct Atom_Text {
  std::string group;  // kept from one atom to the next
  std::string text;
};
// Splits what follows an atom's data into group and display text. An ENVELOP line replaces the
// group and leaves no text; any other line sets the text and keeps the group of the atoms before
// it, so the same Atom_Text must be passed along in atom order.
void atom_text(const std::string& rest, bool with_poly, Atom_Text& t) {
  const std::string T = text::fit(rest, 80), U = text::upper(T);
  if (const std::size_t p = Scene_Text::Position(U, "ENVELOP")) {
    t.group = Scene_Text::Part(T, p, 80);
    t.text.clear();
    return;
  }
  const std::size_t h = Scene_Text::Position(U, "#");
  // One past the last of the 80 characters, so that without a keyword the text runs to the end.
  // Without a "#" h is 0 and the text starts at the first character.
  std::size_t e = 81;
  // The keys are tried in this order and the first one present ends the text, even if another
  // stands further left. Without with_poly a POLY entry does not end it and stays in the text.
  for (const char* key : {"BOND", "CONN", "POLY"}) {
    if (!with_poly && std::string(key) == "POLY") continue;
    if (const std::size_t p = Scene_Text::Position(U, key)) {
      e = p;
      break;
    }
  }
  t.text = text::rtrim(Replace_Colour_Name(Scene_Text::Part(T, h + 1, e - 1), true, false));
}

void matom_line(std::ostream& out, const std::string& label, int width, const std::string& species, const Vec3& r,
                const std::string& group) {
  out << Scene_File::Atom_Line("MATOM", label, Scene_Text::Element_Of(species, true), r, {width, 4, 2, 9, 5})
      << "  SCALE 1.0 GROUP " << text::rtrim(group) << '\n';
}

// The text is added only when both phase and txt are given; a null txt leaves the coefficients
// alone on the line.
void skp_line(std::ostream& out, int k, int second, const Vec3& R, const Vec3& I, const float* phase,
              const std::string* txt) {
  std::string l = Scene_File::Skp_Line(k, second, R, I, phase, 9, 2, 9, 5);
  if (phase && txt) l += "  " + text::rtrim(*txt);
  out << l << '\n';
}

void identity(std::ostream& out) { out << "SYMM  x,y,z\nMSYM  u,v,w,0.0\n"; }

// A stored line left-justified, to 132 characters, its first word and the
// rest without blanks.
std::string rewritten(const std::string& line) {
  // For example "SYMM  x, y, z" comes out as "SYMM x,y,z": one blank after the keyword and none
  // later.
  const std::string s = text::fit(text::ltrim(line), 132);
  const auto blank = s.find(' ');
  if (blank == std::string::npos) return text::rtrim(s);
  std::string rest = text::ltrim(s.substr(blank));
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return text::rtrim(s.substr(0, blank + 1) + rest);
}

// The stored symmetry lines; with a centre of symmetry (Cen 2) once more,
// each "SYMM" operator inverted.
void stored_lines(const Run_Model::Phase_Record& ph, std::ostream& out) {
  const int n = std::min<int>(ph.N_SymLines, static_cast<int>(ph.Sym_Lines.size()));
  for (int k = 0; k < n; ++k) out << rewritten(ph.Sym_Lines[static_cast<std::size_t>(k)]) << '\n';
  if (ph.Cen != 2) return;
  for (int k = 0; k < n; ++k) {
    const std::string line = text::ltrim(ph.Sym_Lines[static_cast<std::size_t>(k)]);
    if (text::upper(line.substr(0, 4)) == "SYMM") {
      IMat3 R{};
      Vec3 t{};
      CS::Read_Xsym(line, 5, R, &t, false);
      // Only the rotation is negated and the translation stays, which is the operator applied
      // after an inversion at the origin: R(-x) + t = -Rx + t. A translation of 1/2 is therefore
      // still 1/2 in the second copy.
      for (auto& row : R)
        for (auto& v : row) v = -v;
      std::string symb;
      CS::Get_SymSymbI(R, t, symb);
      out << rewritten("SYMM " + symb) << '\n';
    } else {
      // Lines other than SYMM, such as MSYM, are repeated unchanged, since a moment is an axial
      // vector and inversion does not turn it.
      out << rewritten(line) << '\n';
    }
  }
}

bool group_lines(const Run_Model::Phase_Record& ph) {
  return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
}

// The moments and positions of a domain file (domain d, 0-based) or of the
// phase itself (no domain).
struct Domain {
  // Both pointers refer to matrices owned by the model and are not freed here. A null Rot means
  // the phase itself; Tr may be set only together with Rot, because placing an atom uses both.
  const IMat3* Rot = nullptr;
  const Vec3* Tr = nullptr;
};

// The atoms of a magnetic block after the symmetry lines.
void magnetic_atoms(const Run_Model::Control_File_Model& m, int n, int offset, int flag, const Domain& dom,
                    std::ostream& out) {
  const auto& ph = m.Phase(n);
  // The same test stands in block and has to stay the same: the cone's SKP numbers rely on the K
  // lines written there.
  const bool cone = std::abs(ph.Jbt) == 5 && flag != -10 && !dom.Rot;
  const bool poly = flag > 0;
  Atom_Text t;
  const auto turned = [&](Vec3 v) { return dom.Rot ? rotate(*dom.Rot, v) : v; };
  // Positions move only when the domain has a translation, and then they are rotated first and
  // shifted afterwards. Moments are rotated for every domain.
  const auto placed = [&](Vec3 r) {
    if (!dom.Tr) return r;
    r = rotate(*dom.Rot, r);
    for (int i = 0; i < 3; ++i) r[static_cast<std::size_t>(i)] += (*dom.Tr)[static_cast<std::size_t>(i)];
    return r;
  };
  // Atoms are numbered from 1 through all phases; offset is the number before this phase, and the
  // end is clipped to the atoms that exist.
  const int last = std::min(offset + ph.Nat, m.Atom_Count());
  if (cone) {
    // The cone axis from the first atom's angles.
    const auto& first = m.Atom(offset + 1);
    // All atoms of the phase share this axis, so angles given on later atoms are not read. With
    // both angles zero e1, e2 and e3 are x, y and z.
    const float phi = first.Slots.Par(9), th = first.Slots.Par(10);
    const Vec3 e1{cosd(phi) * cosd(th), sind(phi) * cosd(th), -sind(th)}, e2{-sind(phi), cosd(phi), 0.0f},
        e3{cosd(phi) * sind(th), sind(phi) * sind(th), cosd(th)};
    const RMat3 A = cart_to_frac(ph);
    const Vec3 L = lengths(ph);
    const int irf = m.Pattern_Count() >= 1 ? m.In_Pattern(n, 1).Irf : 0;
    const Vec3 k = ph.Kvec.empty() ? Vec3{} : ph.Kvec[0];
    for (int j = offset + 1; j <= last; ++j) {
      const auto& a = m.Atom(j);
      atom_text(a.Atom_Line_Rest, poly, t);
      const Vec3 r{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
      matom_line(out, a.Atom_Lab, 6, a.Atom_Typ, r, t.group);
      // The moment splits into a part turning in the plane of e1 and e2 and a constant part along
      // e3. A modulus of 4 with a half angle of 30 degrees gives 2 in the plane and about 3.46
      // along the axis.
      const float mod = a.Slots.Par(6), half = a.Slots.Par(7);
      const Vec3 R = crystal(A, L, scaled(e1, mod * sind(half))), I = crystal(A, L, scaled(e2, mod * sind(half)));
      const Vec3 F = crystal(A, L, scaled(e3, mod * cosd(half)));
      const float phase = k[0] * r[0] + k[1] * r[1] + k[2] * r[2] + a.Slots.Par(8) + a.Slots.Par(12);
      if (irf == 0) {
        const float zero = 0.0f;
        skp_line(out, 1, 1, F, Vec3{}, &zero, &t.text);
        skp_line(out, 2, 1, R, I, &phase, flag > 0 ? &t.text : nullptr);
      } else {
        skp_line(out, 1, 1, R, I, &phase, &t.text);
      }
    }
    return;
  }
  // With basis functions the moment is worked out separately for each operator, so the atom is
  // written once per operator, labelled for instance Fe1_3 for the third.
  if (ph.Isy == -2) {
    for (int j = offset + 1; j <= last; ++j) {
      const auto& a = m.Atom(j);
      if (a.N_type == 0 || a.N_type == 2) continue;
      atom_text(a.Atom_Line_Rest, poly || flag == -10, t);
      // The domain acts on the atom first and the operators of the group after it. The resulting
      // positions are not brought back into the cell.
      const Vec3 r0 = placed({a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)});
      const int nops = std::min<int>(ph.Nsym, static_cast<int>(ph.SpG.SymOp.size()));
      for (int s = 1; s <= nops; ++s) {
        const auto& op = ph.SpG.SymOp[static_cast<std::size_t>(s - 1)];
        Vec3 r = rotate(op.Rot, r0);
        for (int i = 0; i < 3; ++i) r[static_cast<std::size_t>(i)] += op.Tr[static_cast<std::size_t>(i)];
        std::string label = text::rtrim(a.Atom_Lab) + "_" + std::to_string(s);
        label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
        Vec3 R, I;
        basis_moment(m, n, a, s - 1, R, I);
        matom_line(out, label, 10, a.Atom_Typ, r, t.group);
        const float phase = a.Slots.Par(12);
        // A Vek of 0 means the first vector, and the sign of a negative one is dropped, because
        // the number has to name one of the K lines.
        skp_line(out, a.Vek == 0 ? 1 : std::abs(a.Vek), 1, turned(R), turned(I), &phase, &t.text);
      }
    }
    return;
  }
  const bool spherical = flag == -10 ? ph.Jbt == -10 : ph.Jbt == -1;
  // A magnetic-mode phase shows the moments that its modes give.
  const bool modes = flag == -10 && ph.Jbt == -6 && ph.Hel != 2;
  const Structure_Kernels::Moment_Record mode_moments =
      modes ? Structure_Kernels::Convert_Moments(m, n) : Structure_Kernels::Moment_Record{};
  for (int j = offset + 1; j <= last; ++j) {
    const auto& a = m.Atom(j);
    if (flag == -10 && a.N_type != 1 && a.N_type != 3) continue;
    atom_text(a.Atom_Line_Rest, poly, t);
    Vec3 R, I;
    const auto jj = static_cast<std::size_t>(j - offset - 1);
    // Atoms beyond the converted list fall back to the moment from their own parameters.
    if (modes && jj < mode_moments.Atom.size())
      R = mode_moments.Atom[jj].R, I = Vec3{};
    else
      atom_moment(ph, a, spherical, R, I);
    const Vec3 r{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
    // An atom within 0.001 of an earlier one (sum over the axes) adds just its SKP line, which
    // lets one site carry several vectors. That line lands below the MATOM line written last, so
    // atoms sharing a site have to follow one another. Lattice translations are not considered: x
    // = 0 and x = 1 are different sites. Domain files repeat the MATOM line for each atom.
    bool earlier = false;
    if (!dom.Rot)
      for (int q = offset + 1; q < j && !earlier; ++q) {
        const auto& b = m.Atom(q);
        earlier = std::fabs(b.Slots.Par(1) - r[0]) + std::fabs(b.Slots.Par(2) - r[1]) + std::fabs(b.Slots.Par(3) - r[2]) < 0.001f;
      }
    if (!earlier) matom_line(out, a.Atom_Lab, 6, a.Atom_Typ, placed(r), t.group);
    const float phase = a.Slots.Par(12);
    skp_line(out, a.Vek == 0 ? 1 : std::abs(a.Vek), a.Mag, turned(R), turned(I), &phase, &t.text);
  }
}

void block(const Run_Model::Control_File_Model& m, int n, int offset, int flag, const Domain& dom, std::ostream& out) {
  const auto& ph = m.Phase(n);
  const bool cone = std::abs(ph.Jbt) == 5 && flag != -10 && !dom.Rot;
  const std::string letter = text::fit(ph.SpG_Symbol, 1);
  out << " \n" << Scene_File::Open_Block_Line() << '\n';
  out << (group_lines(ph) && !cone && !dom.Rot ? std::string("LATTICE  P") : "LATTICE " + letter) << '\n';
  auto k_line = [&](const Vec3& k) { out << Scene_File::K_Line(k, 2, 10, 5) << '\n'; };
  // A list holding every k with -k shows its first half only.
  const int nk = std::min<int>(ph.K_Equiv_Flag == "Y" ? ph.Nvk / 2 : ph.Nvk, static_cast<int>(ph.Kvec.size()));
  if (cone) {
    const int irf = m.Pattern_Count() >= 1 ? m.In_Pattern(n, 1).Irf : 0;
    if (irf == 0) out << "K     0.00000   0.00000   0.00000\n";
    k_line(ph.Kvec.empty() ? Vec3{} : ph.Kvec[0]);
    identity(out);
  } else {
    // A phase without vectors still gets one K line, so that vector number 1, the default of the
    // SKP lines, exists.
    if (nk == 0) out << "K     0.00000   0.00000   0.00000\n";
    for (int v = 0; v < nk; ++v) k_line(ph.Kvec[static_cast<std::size_t>(v)]);
    const bool stored = ph.N_SymLines > 0 && !ph.Sym_Lines.empty();
    if (dom.Rot) {
      // With Isy -2 the atoms are already expanded by the operators, so the identity is enough;
      // further operators would generate them again.
      if (!stored || ph.Isy == -2)
        identity(out);
      else
        for (int k = 0; k < std::min<int>(ph.N_SymLines, static_cast<int>(ph.Sym_Lines.size())); ++k)
          out << rewritten(ph.Sym_Lines[static_cast<std::size_t>(k)]) << '\n';
    } else if (flag != -10) {
      if (!stored || ph.Isy == -2)
        identity(out);
      else
        stored_lines(ph, out);
    } else if (stored && ph.Isy != -2 && ph.Isy != 2) {
      stored_lines(ph, out);
    } else if (ph.Isy == 2) {
      // The count is cut to the shorter of the two symbol lists, as each SYMM line needs its MSYM
      // partner.
      const int nops = std::min(ph.MSpG.Multip, static_cast<int>(std::min(ph.MSpG.SymopSymb.size(), ph.MSpG.MSymopSymb.size())));
      for (int j = 0; j < nops; ++j)
        out << "SYMM  " << text::rtrim(ph.MSpG.SymopSymb[static_cast<std::size_t>(j)]) << "\nMSYM  "
            << text::rtrim(ph.MSpG.MSymopSymb[static_cast<std::size_t>(j)]) << ",0.0\n";
    } else if (!ph.Time_Rev.empty() && ph.Time_Rev[0] == 1) {
      // Each operator is paired with its time-reversal sign, and the moment operator is derived
      // from the rotation and that sign.
      const int nred = std::min(ph.SpG.Num_Ops, static_cast<int>(ph.SpG.SymOp.size()));
      auto op_lines = [&](int j, int sign) {
        out << "SYMM " << text::fit(ph.SpG.SymopSymb[static_cast<std::size_t>(j)], 50) << "\nMSYM "
            << text::rtrim(Get_Moment_Operator_Symbol(ph.SpG.SymOp[static_cast<std::size_t>(j)].Rot, sign)) << ",0.0\n";
      };
      // Operators beyond the end of the sign list count as +1.
      const auto sign = [&](int j) { return j < static_cast<int>(ph.Time_Rev.size()) ? ph.Time_Rev[static_cast<std::size_t>(j)] : 1; };
      for (int j = 0; j < nred; ++j) op_lines(j, sign(j));
      // The second half of the operator list holds the inverted copies of the first. Its sign is
      // that of the inversion, stored at index nred, times that of the operator it came from. With
      // nred = 4, operator 5 takes the signs at 4 and 1, and -1 with -1 gives +1.
      if (ph.SpG.Centred == 2)
        for (int j = nred; j < 2 * nred && j < static_cast<int>(ph.SpG.SymOp.size()); ++j)
          op_lines(j, sign(nred) * sign(j - nred));
    } else {
      identity(out);
    }
  }
  magnetic_atoms(m, n, offset, flag, dom, out);
  out << Scene_File::Close_Block_Line() << '\n';
}

}  // namespace

// phi is the angle from x in the xy plane and theta the angle from z, both in degrees. M = 2 with
// phi = theta = 90 is the Cartesian vector (0, 2, 0) before it is taken to the cell axes.
Vec3 Spher_To_Crystal_Moment(float M, float phi, float theta, const RMat3& A, const Vec3& s) {
  const Vec3 c{M * sind(theta) * cosd(phi), M * sind(theta) * sind(phi), M * cosd(theta)};
  return crystal(A, s, c);
}

std::string Get_Moment_Operator_Symbol(const IMat3& R, int tr) {
  // Moments are axial vectors and transform with tr det(R) R. For inversion with tr = 1 the
  // determinant cancels the sign and the symbol is that of the identity, u,v,w; with tr = -1 all
  // three components change sign.
  const int e = TELK_Math_3D::Determ_A_I(R) < 0 ? -tr : tr;
  IMat3 eR = R;
  for (auto& row : eR)
    for (auto& v : row) v *= e;
  std::string symb;
  CS::Get_SymSymbI(eR, Vec3{}, symb);
  const std::size_t n = text::len_trim(symb);
  for (std::size_t i = 0; i < n; ++i) {
    if (symb[i] == 'x') symb[i] = 'u';
    else if (symb[i] == 'y') symb[i] = 'v';
    else if (symb[i] == 'z') symb[i] = 'w';
  }
  return symb;
}

// offset is the number of atoms before phase n, as m.Atom_Offset(n) gives it. A flag of -10
// selects only atoms of type 1 or 3 in the general case, and a positive flag ends the display text
// at POLY.
void Write_Magnetic_Block(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag) {
  block(m, n, offset, flag, Domain{}, out);
}

// Writes one file per domain of the phase's set. True is also returned when there is nothing to
// write: no valid set number, or a set with Dom_Twin other than 0. A file that fails adds its name
// and error to why, and the remaining domains are still written.
bool Write_Domain_Ykvx_Files(const Run_Model::Control_File_Model& m, int n, const std::string& code,
                             std::string& why) {
  const auto& ph = m.Phase(n);
  if (ph.Dom_Set < 1 || ph.Dom_Set > static_cast<int>(m.Mag_Domain_Set.size())) return true;
  const auto& ds = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
  if (ds.Dom_Twin != 0) return true;
  const int offset = m.Atom_Offset(n);
  bool ok = true;
  // All files use this one unit in turn, so each has to be closed before the next is opened.
  const int unit = 129;
  for (int d = 1; d <= std::min(ds.N_Dom, Run_Model::N_DOM); ++d) {
    const std::string name = text::rtrim(code) + "_ph" + std::to_string(n) + "_dom" + std::to_string(d) + ".ykvx";
    std::string err;
    if (!fortran_io::open_unit(unit, name, fortran_io::UnitMode::Replace, &err)) {
      why += (why.empty() ? "" : "; ") + name + ": " + err;
      ok = false;
      continue;
    }
    auto& out = *fortran_io::unit_stream(unit);
    std::string head = "!   FILE for Lumidor: Magnetic Domain #";
    append_I(head, d, 2);
    out << head << '\n';
    out << "!Title: " << text::fit(ph.Phase_Name, 164) << '\n';
    out << Scene_File::Spaceg_Line(ph.SpG_Symbol) << '\n';
    Scene_Text::Cell_Lines(ph, std::string(), std::string(), out);
    Domain dom;
    dom.Rot = &ds.Dom_Rot[static_cast<std::size_t>(d - 1)];
    if (ds.Dom_Trans != 0) dom.Tr = &ds.Dom_Tr[static_cast<std::size_t>(d - 1)];
    // Flag -1 leads to neither the -10 branches nor the POLY handling. Because the domain has a
    // rotation, a conical phase is written here with its ordinary atom moments.
    block(m, n, offset, -1, dom, out);
    // Closing is checked as well as opening, so a file that fails only at this point still makes
    // the result false.
    if (!fortran_io::close_unit(unit, &err)) {
      why += (why.empty() ? "" : "; ") + name + ": " + err;
      ok = false;
    }
  }
  return ok;
}

}  // namespace Final_Outputs
