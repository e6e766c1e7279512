// A space group moved to another cell and origin and closed again from the
// transformed operators that look conventional.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/ns_settings_detail.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace mg = TELK_Math_General;
namespace su = TELK_String_Utilities;

using Window = std::pair<float, float>;  // (lower, upper)

// Carries each operator of a group into a new cell and origin, writes it as text and has
// Set_SpaceGroup close the surviving texts into the new group. The centring letter must be settled
// first, because it seeds the generator list and helps to pick the translation windows. The texts
// are then filtered twice: by the source group's crystal system name, and again by the system
// found from the rotations just collected. The inversion partner joins after these filters, and a
// final loop drops generators from the end while the closed group still holds a translation
// foreign to its lattice.
bool passes(const Vec3& t, const Window& w) {
  for (float c : t) {
    if (c > w.second) return false;
    // Zero and negative components skip the lower bound. With the window (0.25, 0.75), 0 and 0.25
    // pass while 0.125 and 0.8 fail.
    if (c > 0.0f && c < w.first) return false;
  }
  return true;
}

// Equal bounds such as {0.5, 0.5} leave 0 and 1/2 as the non-negative values that pass. A system
// name not listed here gets that narrow window too.
Window first_window(const std::string& sys, char letter) {
  if (sys == "Triclinic") return {0.0f, 1.0f};
  if (sys == "Monoclinic") return {0.5f, 0.5f};
  if (sys == "Orthorhombic") return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
  if (sys == "Tetragonal" || sys == "Cubic") return {0.25f, 0.75f};
  if (sys == "Rhombohedral" || sys == "Hexagonal" || sys == "Trigonal") return {0.16666667f, 0.8333333f};
  return {0.5f, 0.5f};
}

// The same bounds keyed by system number. Unlike first_window, a number outside 1 to 7, such as
// the 0 of an empty list, gets the widest window.
Window second_window(int ncr, char letter) {
  switch (ncr) {
    case 1: return {0.0f, 1.0f};
    case 2: return {0.5f, 0.5f};
    case 3: return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
    case 4:
    case 7: return {0.25f, 0.75f};
    case 5:
    case 6: return {0.16666667f, 0.8333333f};
    default: return {0.0f, 1.0f};
  }
}

// Gives just enough generators for the closure to find the rest: for F, (1/2,1/2,0) + (1/2,0,1/2)
// gives (0,1/2,1/2) modulo 1, and for R, doubling (2/3,1/3,1/3) gives (1/3,2/3,2/3).
std::vector<std::string> centring_texts(char letter) {
  switch (letter) {
    case 'A': return {"x,y+1/2,z+1/2"};
    case 'B': return {"x+1/2,y,z+1/2"};
    case 'C': return {"x+1/2,y+1/2,z"};
    case 'I': return {"x+1/2,y+1/2,z+1/2"};
    case 'F': return {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"};
    case 'R': return {"x+2/3,y+1/3,z+1/3"};
    default: return {};
  }
}

// Letter of a set of centring vectors that is not conventional as a whole.
char letter_from_twelfths(int n, const std::vector<Vec3>& v) {
  if (n <= 0) return 'P';
  bool a = false, b = false, c = false, i = false, r = false, f = false;
  for (int k = 0; k < n; ++k) {
    const Vec3& x = v[static_cast<std::size_t>(k)];
    // Whole twelfths make the comparison with the table exact: 2/3 becomes 8 whatever its float
    // rounding.
    const IVec3 u{detail::nint(12.0f * x[0]), detail::nint(12.0f * x[1]), detail::nint(12.0f * x[2])};
    for (int row = 0; row < 6; ++row)
      if (u == Centring_Twelfths[static_cast<std::size_t>(row)]) {
        if (row == 0) a = true;
        else if (row == 1) b = true;
        else if (row == 2) c = true;
        else if (row == 3) i = true;
        else r = true;
        break;
      }
  }
  // Two different face centrings imply the third, since A + B = (1/2,1/2,1), which is C modulo 1;
  // the set therefore counts as F.
  if ((a && (b || c)) || (b && c)) {
    f = true;
    a = b = c = i = false;
  }
  char l = 'P';
  if (a) l = 'A';
  if (b) l = 'B';
  if (c) l = 'C';
  if (i) l = 'I';
  if (r) l = 'R';
  if (f) l = 'F';
  return l;
}

}  // namespace

void Similar_Transf_SG(const RMat3& Mat, const Vec3& Orig, const Space_Group_Type& SpG, Space_Group_Type& Spgn,
                       const std::string& Matkind, const std::optional<std::string>& Fix_Lat) {
  // Spgn is emptied before SpG is read, so the two must be different records.
  Spgn = Space_Group_Type{};
  Symm_Error_Flag = false;
  std::string setting;
  Get_Setting_Info(Mat, Orig, setting, Matkind, 80);
  const std::string packed = detail::rtrim(su::Pack_String(SpG.HM_Symbol));
  const std::string sys = detail::rtrim(SpG.Crystal_Sys);
  const RMat3 p = detail::setting_matrix(Mat, Matkind);
  const int kdet = static_cast<int>(std::trunc(TELK_Math_3D::Determ_A_R(Mat)));
  RMat3 pinv{};
  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(p, pinv, ifail);
  if (ifail != 0) {
    detail::set_error("Inversion Matrix Failed on: similar_SG");
    return;
  }

  char letter = 'P';
  if (Fix_Lat) {
    letter = Fix_Lat->empty() ? ' ' : (*Fix_Lat)[0];
  } else {
    std::vector<Vec3> cand;
    // A determinant that truncates below 2, negative ones included, is passed on as 1.
    detail::centring_search(pinv, SpG, kdet >= 2 ? kdet : 1, cand);
    // The count is taken before the resize pads the list, so that the calls below can tell found
    // vectors from padding.
    int count = static_cast<int>(cand.size());
    cand.resize(Max_Lattice_Vectors - 1);
    std::string lt;
    Get_Centring_Vectors(count, cand, lt);
    letter = lt.empty() ? 'P' : lt[0];
    if (letter == 'Z') letter = letter_from_twelfths(count, cand);
  }
  const std::string lat(1, letter);

  std::vector<std::string> gen = centring_texts(letter);
  const Window w1 = first_window(sys, letter);
  const int nin = std::min<int>(SpG.Num_Ops, static_cast<int>(SpG.SymOp.size()));
  // Starts after the first operator and stops at Num_Ops, so inversion partners and centred copies
  // are left out; the inversion is handled further down and the centring by its own texts.
  for (int i = 1; i < nin; ++i) {
    const Sym_Oper_Type& op = SpG.SymOp[static_cast<std::size_t>(i)];
    const RMat3 r = detail::to_real(op.Rot);
    // The rotation in the new axes is P^-1 R P. It is kept when it is integral with entries from
    // -1 to 1: a fourfold axis along c in a cell doubled along a gets an entry of 1/2 and is
    // dropped.
    const RMat3 rn = detail::matmul(pinv, detail::matmul(r, p));
    IMat3 ir{};
    bool ok = mg::ZbelongM(rn);
    for (int a = 0; a < 3 && ok; ++a)
      for (int b = 0; b < 3 && ok; ++b) {
        ir[a][b] = detail::nint(rn[a][b]);
        if (std::abs(ir[a][b]) > 1) ok = false;
      }
    if (!ok) continue;
    const Vec3 t = detail::new_translation(pinv, r, op.Tr, Orig);
    if (!passes(t, w1)) continue;
    std::string s;
    Get_SymSymbI(ir, t, s);
    gen.push_back(detail::rtrim(s));
  }

  // Crystal system of the list chooses the second window.
  std::vector<IMat3> rots;
  for (const std::string& g : gen) {
    IMat3 r{};
    Vec3 t{};
    Read_Xsym(g, 1, r, t);
    rots.push_back(r);
  }
  int ncr = 0;
  char crys = ' ';
  if (!rots.empty()) Get_Crystal_System_R_Op(static_cast<int>(rots.size()), rots, ncr, crys);
  const Window w2 = second_window(ncr, letter);

  std::vector<std::string> kept;
  for (const std::string& g : gen) {
    IMat3 r{};
    Vec3 t{};
    Read_Xsym(g, 1, r, t);
    if (!passes(t, w2)) continue;
    const std::size_t f = g.find(','), l = g.rfind(',');
    if (f == std::string::npos || l == f) continue;
    const std::string c1 = g.substr(0, f), c2 = g.substr(f + 1, l - f - 1), c3 = g.substr(l + 1);
    auto has = [](const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; };
    bool fail = false;
    // Systems 1 to 3 accept only texts whose components each use their own letter, so "-x,y,-z"
    // stays and "y,x,z" goes. Systems 4 to 6 may mix x and y but keep z apart, and system 7 has no
    // such test.
    if (ncr >= 1 && ncr <= 3)
      fail = has(c1, "yz") || has(c2, "xz") || has(c3, "xy");
    else if (ncr >= 4 && ncr <= 6)
      fail = has(c1, "z") || has(c2, "z") || has(c3, "xy");
    if (!fail) kept.push_back(g);
  }
  gen = std::move(kept);

  // The operator just past the reduced set stands for the inversion. Its rotation is written
  // without transformation because -1 commutes with every matrix; only its translation depends on
  // the new cell and origin.
  if (SpG.Centred != 1 && SpG.Num_Ops >= 0 && static_cast<std::size_t>(SpG.Num_Ops) < SpG.SymOp.size()) {
    const Sym_Oper_Type& c = SpG.SymOp[static_cast<std::size_t>(SpG.Num_Ops)];
    Vec3 t = detail::new_translation(pinv, detail::to_real(c.Rot), c.Tr, Orig);
    // A translation that belongs to the lattice is replaced by zero, which puts the centre at the
    // origin.
    if (Lattice_Trans(t, lat)) t = Vec3{};
    if (passes(t, w2)) {
      std::string s;
      Get_SymSymbI(c.Rot, t, s);
      gen.push_back(detail::rtrim(s));
    }
  }

  // Each round closes the list anew and looks for an operator whose symbol starts with 't' but
  // whose translation is not in the lattice. Popping from the end gives up the inversion first and
  // the centring texts last; the list shrinks each time, so the loop ends.
  for (;;) {
    Set_SpaceGroup("", Spgn, gen, static_cast<int>(gen.size()), "GEN");
    bool extra = false;
    for (int i = 0; i < Spgn.General_Multip && static_cast<std::size_t>(i) < Spgn.SymOp.size() && !extra; ++i) {
      std::string s;
      Symmetry_Symbol_Str(Spgn.SymOp[static_cast<std::size_t>(i)].Rot, Spgn.SymOp[static_cast<std::size_t>(i)].Tr, s);
      s = text::strip(s);
      if (!s.empty() && s[0] == 't' && !Lattice_Trans(Spgn.SymOp[static_cast<std::size_t>(i)].Tr, Spgn.Lattice_Letter))
        extra = true;
    }
    if (!extra || gen.empty()) break;
    gen.pop_back();
  }

  // The base constructor derives nothing from generators: the new group
  // takes its number, classes and setting from its own Hall symbol here.
  if (!detail::derive_generator_symbols) Get_HallSymb_from_Gener(Spgn);
  // The name is cut at 20 characters: "From(", an eight-character symbol, ") Lat:" and one letter
  // fill it exactly.
  std::string hm = "From(" + packed + (Fix_Lat ? ") Lat:" + detail::rtrim(*Fix_Lat) : std::string(")"));
  if (hm.size() > 20) hm.resize(20);
  Spgn.HM_Symbol = detail::rtrim(hm);
  Spgn.Setting_Info = detail::rtrim(setting);
}

}  // namespace TELK_Crystallographic_Symmetry
