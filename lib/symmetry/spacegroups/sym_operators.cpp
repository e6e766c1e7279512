// Operator algebra: application, comparison, products, inverses and the
// reduction of translations into the cell.
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {
// Does the arithmetic on operators held as an integer rotation and a float translation:
// comparison, products, inverses and reduction into the cell. Comparisons allow this tolerance on
// each translation component but need equal rotations. Products and inverses leave translations
// unreduced unless the caller asks for it, so results that differ by a lattice vector compare as
// different.
constexpr float kTrTol = 0.0002f;

bool same_tr(const Vec3& a, const Vec3& b) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(a[k] - b[k]) > kTrTol) return false;
  return true;
}
}  // namespace

bool Equal_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2) {
  return same_tr(op1.Tr, op2.Tr) && op1.Rot == op2.Rot;
}

// The count n is capped at the list's size, and an empty list makes any operator new.
bool Is_New_Op(const Sym_Oper_Type& op, int n, std::span<const Sym_Oper_Type> list) {
  const int m = std::min<int>(n, static_cast<int>(list.size()));
  for (int j = 0; j < m; ++j)
    if (Equal_Symop(op, list[static_cast<std::size_t>(j)])) return false;
  return true;
}

// op2 acts first: the rotation is R1 R2 and the translation t1 + R1 t2, so swapping the arguments
// generally changes the result.
Sym_Oper_Type Product_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2) {
  Sym_Oper_Type r;
  for (int i = 0; i < 3; ++i) {
    float t = op1.Tr[i];
    for (int k = 0; k < 3; ++k) t += static_cast<float>(op1.Rot[i][k]) * op2.Tr[k];
    r.Tr[i] = t;
    for (int j = 0; j < 3; ++j) {
      int s = 0;
      for (int k = 0; k < 3; ++k) s += op1.Rot[i][k] * op2.Rot[k][j];
      r.Rot[i][j] = s;
    }
  }
  return r;
}

Sym_Oper_Type Sym_Prod(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2, bool modlat) {
  Sym_Oper_Type r = Product_Symop(op1, op2);
  if (modlat) r.Tr = TELK_Math_General::Modulo_Lat(r.Tr);
  return r;
}

void Mod_Trans(int n, int m, std::span<Vec3> tr, int* k) {
  const int nn = std::min<int>(n, static_cast<int>(tr.size()));
  for (int j = 0; j < nn; ++j) tr[static_cast<std::size_t>(j)] = TELK_Math_General::Modulo_Lat(tr[static_cast<std::size_t>(j)]);
  if (k) *k = 2 - m;
}

// The inverse is R^-1 with translation -R^-1 t: "-x,-y,z+1/2" gives "-x,-y,z-1/2". The outputs are
// cleared before the inputs are read, so they must not share storage, and they stay zero when the
// matrix is singular.
void Inverse_Symm(const IMat3& r, const Vec3& t, IMat3& s, Vec3& ts) {
  Init_Err_Symm();
  s = IMat3{};
  ts = Vec3{};
  RMat3 a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = static_cast<float>(r[i][j]);
  RMat3 b{};
  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(a, b, ifail);
  if (ifail != 0) {
    detail::set_error("Inversion Matrix Failed");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s[i][j] = detail::nint(b[i][j]);
    ts[i] = -(b[i][0] * t[0] + b[i][1] * t[1] + b[i][2] * t[2]);
  }
}

}  // namespace TELK_Crystallographic_Symmetry
