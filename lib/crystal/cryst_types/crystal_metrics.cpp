// TELK_Crystal_Metrics: the cell record, its frame matrices and metric
// utilities; displacement-parameter conversions.
#include "lib/crystal/cryst_types/crystal_metrics.h"

#include <cmath>
#include <limits>

#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Crystal_Metrics {

using TELK_Math_General::Acosd_sp;
using TELK_Math_General::Cosd_sp;
using TELK_Math_General::Sind_sp;

// Shared error state: Set_Crystal_Cell clears it on entry and detail::fail sets it, so a caller
// must read it before the next Set_Crystal_Cell call wipes it.
bool Crys_Err_Flag = false;
std::string Crys_Err_Text;

void Init_Err_Crys() {
  Crys_Err_Flag = false;
  Crys_Err_Text.clear();
}

namespace detail {

// Only records the failure, without throwing, so the calling routine must return by itself. A
// later failure replaces the earlier text, which is cut to 150 characters.
void fail(const std::string& text) {
  Crys_Err_Flag = true;
  Crys_Err_Text = text.substr(0, 150);
}

// Inverse of metric_of, reading the diagonal and upper triangle only. The lengths come first
// because the cosines divide by them: lengths 4 and 4 with g[0][1] = -8 give cosine -0.5, so gamma
// = 120.
void params_from_metric(const Mat3& g, Vec3& len, Vec3& ang) {
  for (int i = 0; i < 3; ++i) len[i] = std::sqrt(g[i][i]);
  ang[0] = Acosd_sp(g[1][2] / (len[1] * len[2]));
  ang[1] = Acosd_sp(g[0][2] / (len[0] * len[2]));
  ang[2] = Acosd_sp(g[0][1] / (len[0] * len[1]));
}

}  // namespace detail

namespace {

constexpr float to_rad = static_cast<float>(3.14159265358979323846 / 180.0);

// Only the first letter counts; an absent or empty code selects the other frame.
bool frame_a(const std::optional<std::string>& code) {
  return code && !code->empty() && ((*code)[0] == 'A' || (*code)[0] == 'a');
}

// Squared volume of a cell with unit edges, from the cosines of its angles. Angles 90, 90, 120
// give 1 - 0.25 = 0.75, while 30, 30, 90 give 1 - 0.75 - 0.75 = -0.5: no such cell exists.
float d_value(float ca, float cb, float cg) { return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg; }

template <class A>
bool all_finite(const A& a) {
  for (float x : a)
    if (!std::isfinite(x)) return false;
  return true;
}
bool mat_finite(const Mat3& m) { return all_finite(m[0]) && all_finite(m[1]) && all_finite(m[2]); }

// Element i,j is the dot product of axes i and j, so the same code serves direct and reciprocal
// parameters. Angle alpha belongs to the pair b, c, beta to a, c and gamma to a, b.
Mat3 metric_of(const Vec3& a, const Vec3& ang) {
  const float ca = Cosd_sp(ang[0]), cb = Cosd_sp(ang[1]), cg = Cosd_sp(ang[2]);
  Mat3 g{};
  g[0][0] = a[0] * a[0];
  g[1][1] = a[1] * a[1];
  g[2][2] = a[2] * a[2];
  g[0][1] = g[1][0] = a[0] * a[1] * cg;
  g[0][2] = g[2][0] = a[0] * a[2] * cb;
  g[1][2] = g[2][1] = a[1] * a[2] * ca;
  return g;
}

// Steps shared by Set_Crystal_Cell and Recip: volume (absolute value under
// the root), reciprocal lengths and angles.
void reciprocal(const Vec3& a, const Vec3& ang, Vec3& ar, Vec3& angr, float& vol, float& volr, float& dval) {
  const float ca = Cosd_sp(ang[0]), cb = Cosd_sp(ang[1]), cg = Cosd_sp(ang[2]);
  const float sa = Sind_sp(ang[0]), sb = Sind_sp(ang[1]), sg = Sind_sp(ang[2]);
  // dval goes back with its sign because the root below hides it: Set_Crystal_Cell refuses a cell
  // on it, Recip drops it.
  dval = d_value(ca, cb, cg);
  vol = a[0] * a[1] * a[2] * std::sqrt(std::fabs(dval));
  volr = 1.0f / vol;
  ar[0] = a[1] * a[2] * sa / vol;
  ar[1] = a[2] * a[0] * sb / vol;
  ar[2] = a[0] * a[1] * sg / vol;
  // Spherical-triangle relation for the reciprocal angles. With 90, 90, 120 the third line gives
  // (0 + 0.5) / 1, so gamma* = 60.
  angr[0] = Acosd_sp((cb * cg - ca) / (sb * sg));
  angr[1] = Acosd_sp((ca * cg - cb) / (sa * sg));
  angr[2] = Acosd_sp((ca * cb - cg) / (sa * sb));
}

}  // namespace

// Imposes the metric of the system in place, with a as the length that the others copy and b as
// the monoclinic axis (beta is kept). Names must match exactly; any other text, "Triclinic"
// included, changes nothing.
void Constrain_Cell_To_System(const std::string& Crystal_Sys, Vec3& cellv, Vec3& angl) {
  const std::string& s = Crystal_Sys;
  if (s == "Monoclinic") angl[0] = angl[2] = 90.0f;
  if (s == "Orthorhombic") angl = {90.0f, 90.0f, 90.0f};
  if (s == "Tetragonal") cellv[1] = cellv[0], angl = {90.0f, 90.0f, 90.0f};
  if (s == "Trigonal" || s == "Hexagonal") cellv[1] = cellv[0], angl = {90.0f, 90.0f, 120.0f};
  if (s == "Cubic") cellv[1] = cellv[2] = cellv[0], angl = {90.0f, 90.0f, 90.0f};
}

// The columns are a, b and c in Cartesian components, so the matrix takes fractional coordinates
// to Cartesian ones. Frame A puts a along x and b in the xy plane; the default puts c along z and
// b in the yz plane.
void Get_Cryst_Orthog_Matrix(const Vec3& cellv, const Vec3& ang, Mat3& CrystOrt,
                             const std::optional<std::string>& CarType) {
  const float ca = Cosd_sp(ang[0]), cb = Cosd_sp(ang[1]), cg = Cosd_sp(ang[2]);
  const float sa = Sind_sp(ang[0]), sb = Sind_sp(ang[1]), sg = Sind_sp(ang[2]);
  CrystOrt = Mat3{};
  if (frame_a(CarType)) {
    // Cosine of alpha*. For angles that cannot close a cell it leaves the range -1 to 1 and the
    // root below gives NaN, which Set_Crystal_Cell looks for.
    const float cas = (cb * cg - ca) / (sb * sg);
    CrystOrt[0][0] = cellv[0];
    CrystOrt[0][1] = cellv[1] * cg;
    CrystOrt[1][1] = cellv[1] * sg;
    CrystOrt[0][2] = cellv[2] * cb;
    CrystOrt[1][2] = -cellv[2] * sb * cas;
    CrystOrt[2][2] = cellv[2] * sb * std::sqrt(1.0f - cas * cas);
  } else {
    const float cgs = (ca * cb - cg) / (sa * sb);
    CrystOrt[0][0] = cellv[0] * sb * std::sqrt(1.0f - cgs * cgs);
    CrystOrt[1][0] = -cellv[0] * sb * cgs;
    CrystOrt[2][0] = cellv[0] * cb;
    CrystOrt[1][1] = cellv[1] * sa;
    CrystOrt[2][1] = cellv[1] * ca;
    CrystOrt[2][2] = cellv[2];
  }
}

// Fills the record in dependency order: reciprocal parameters, orthogonalising matrix, its
// inverse, metrics, then the BL matrices. A failure returns early with the later members not
// updated, so test Crys_Err_Flag before using Celda.
void Set_Crystal_Cell(const Vec3& cellv, const Vec3& angl, Cell_Type& Celda, const std::optional<std::string>& CarType,
                      const std::optional<Vec3>& Scell, const std::optional<Vec3>& Sangl) {
  Init_Err_Crys();
  // Sigmas are taken only as a pair; with just one given, both are zeroed.
  if (Scell && Sangl) {
    Celda.Len_Sigma = *Scell;
    Celda.Ang_Sigma = *Sangl;
  } else {
    Celda.Len_Sigma = Vec3{};
    Celda.Ang_Sigma = Vec3{};
    Celda.Len_Aux = {};
    Celda.Ang_Aux = {};
  }
  Celda.Cell_Len = cellv;
  // An angle below 1e-5, zero or negative included, counts as not given and becomes 90. A NaN
  // fails the comparison, stays, and is refused further down.
  for (int i = 0; i < 3; ++i) Celda.Cell_Ang[i] = angl[i] < 1.0e-5f ? 90.0f : angl[i];

  float dval = 0.0f;
  reciprocal(Celda.Cell_Len, Celda.Cell_Ang, Celda.RCell_Len, Celda.RCell_Ang, Celda.Cell_Vol, Celda.RCell_Vol, dval);

  if (CarType) {
    Get_Cryst_Orthog_Matrix(Celda.Cell_Len, Celda.Cell_Ang, Celda.Cr_Orth_cel, CarType);
    Celda.Orth_Code = CarType->empty() ? std::string(" ") : CarType->substr(0, 1);
  } else {
    Get_Cryst_Orthog_Matrix(Celda.Cell_Len, Celda.Cell_Ang, Celda.Cr_Orth_cel);
    Celda.Orth_Code = "C";
  }

  // Angles that cannot close a cell (D <= 0), non-positive lengths and
  // non-numbers would give a record of meaningless or NaN matrices.
  const bool lengths_ok = Celda.Cell_Len[0] > 0.0f && Celda.Cell_Len[1] > 0.0f && Celda.Cell_Len[2] > 0.0f;
  // The negated test also refuses a NaN dval, which a plain dval <= 0 would let through.
  if (!(dval > 0.0f) || !lengths_ok || !all_finite(Celda.Cell_Len) || !all_finite(Celda.Cell_Ang) ||
      !std::isfinite(Celda.Cell_Vol) || !mat_finite(Celda.Cr_Orth_cel)) {
    detail::fail(" Bad cell parameters ");
    return;
  }

  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(Celda.Cr_Orth_cel, Celda.Orth_Cr_cel, ifail);
  if (ifail != 0 || !mat_finite(Celda.Orth_Cr_cel)) {
    detail::fail(" Bad cell parameters ");
    return;
  }

  // GR relies on the reciprocal parameters set by reciprocal() above.
  Celda.GD = metric_of(Celda.Cell_Len, Celda.Cell_Ang);
  Celda.GR = metric_of(Celda.RCell_Len, Celda.RCell_Ang);

  if (Celda.Orth_Code == "C") {
    // The rows of Orth_Cr_cel are a*, b*, c* in Cartesian components, so its transpose takes
    // reciprocal components to the same Cartesian frame. The inverse of a transpose is the
    // transpose of the inverse, which saves a second inversion.
    Celda.BL_M = detail::transpose(Celda.Orth_Cr_cel);
    Celda.BL_Minv = detail::transpose(Celda.Cr_Orth_cel);
  } else {
    const Vec3& r = Celda.RCell_Len;
    const Vec3& ra = Celda.RCell_Ang;
    // Upper triangular form with a* along x and b* in the xy plane. The direct c axis is then
    // along z, which is why the last element is simply 1/c.
    Mat3 b{};
    b[0][0] = r[0];
    b[0][1] = r[1] * Cosd_sp(ra[2]);
    b[0][2] = r[2] * Cosd_sp(ra[1]);
    b[1][1] = r[1] * Sind_sp(ra[2]);
    b[1][2] = -r[2] * Sind_sp(ra[1]) * Cosd_sp(Celda.Cell_Ang[0]);
    b[2][2] = 1.0f / Celda.Cell_Len[2];
    Celda.BL_M = b;
    TELK_Math_3D::Matrix_Inverse(Celda.BL_M, Celda.BL_Minv, ifail);
    if (ifail != 0) {
      detail::fail(" Bad cell parameters ");
      return;
    }
  }
  if (!mat_finite(Celda.GD) || !mat_finite(Celda.GR) || !mat_finite(Celda.BL_M) || !mat_finite(Celda.BL_Minv) ||
      !all_finite(Celda.RCell_Len) || !std::isfinite(Celda.RCell_Vol))
    detail::fail(" Bad cell parameters ");
}

Mat3 Metrics(const Vec3& a, const Vec3& ang) { return metric_of(a, ang); }

// Makes no validity check and leaves the error flag alone: angles that cannot close a cell can
// still yield a volume, through the absolute value.
void Recip(const Vec3& a, const Vec3& ang, Vec3& ar, Vec3& angr, float& Vol, float& Volr) {
  float dval = 0.0f;
  reciprocal(a, ang, ar, angr, Vol, Volr, dval);
}

// Codes d and bld take direct components, r and bl reciprocal ones. The metric first converts
// between the two where the matrix expects the other kind: GR for r, GD for bld. Trailing blanks
// are ignored, but mixed case such as "Bl" is an unknown code.
Vec3 Cart_Vector(const std::string& Code, const Vec3& v, const Cell_Type& Celda) {
  std::string c = Code;
  while (!c.empty() && c.back() == ' ') c.pop_back();
  if (c == "d" || c == "D") return detail::mat_vec(Celda.Cr_Orth_cel, v);
  if (c == "r" || c == "R") return detail::mat_vec(Celda.Cr_Orth_cel, detail::mat_vec(Celda.GR, v));
  if (c == "bl" || c == "BL") return detail::mat_vec(Celda.BL_M, v);
  if (c == "bld" || c == "BLD") return detail::mat_vec(Celda.BL_M, detail::mat_vec(Celda.GD, v));
  return v;  // an unknown code leaves the components as given
}

// A zero vector comes back as zero, not as NaN from 0/0.
Vec3 Cart_u_Vector(const std::string& Code, const Vec3& v, const Cell_Type& Celda) {
  Vec3 u = Cart_Vector(Code, v, Celda);
  const float len = std::sqrt(detail::dot(u, u));
  if (len > 0.0f)
    for (float& x : u) x /= len;
  return u;
}

// Rotation by W degrees about U, which is in direct cell components when Celda is given and
// Cartesian otherwise. The result acts on Cartesian columns: U along z and W = 90 give r[1][0] =
// 1, so x turns into y.
Mat3 Rot_Matrix(const Vec3& U, float W, const Cell_Type* Celda) {
  Vec3 ax = Celda ? detail::mat_vec(Celda->Cr_Orth_cel, U) : U;
  const float len = std::sqrt(detail::dot(ax, ax));
  // An axis too short to normalise is replaced by z, so the result is still a rotation.
  if (len < std::numeric_limits<float>::min())
    ax = {0.0f, 0.0f, 1.0f};
  else
    for (float& x : ax) x /= len;
  const float c = Cosd_sp(W), s = Sind_sp(W), t = 1.0f - c;
  const float x = ax[0], y = ax[1], z = ax[2];
  Mat3 r{};
  r[0][0] = t * x * x + c;
  r[0][1] = t * x * y - s * z;
  r[0][2] = t * x * z + s * y;
  r[1][0] = t * x * y + s * z;
  r[1][1] = t * y * y + c;
  r[1][2] = t * y * z - s * x;
  r[2][0] = t * x * z - s * y;
  r[2][1] = t * y * z + s * x;
  r[2][2] = t * z * z + c;
  return r;
}

// Adds the squared relative errors of the lengths and the angle terms, treating all six parameters
// as uncorrelated, then scales by the volume. Three edges of 10 with sigma 0.01 give sqrt(3e-6) *
// 1000 = 1.73 for a rectangular cell.
float Cell_Volume_Sigma(const Cell_Type& Cell) {
  float sl = 0.0f, sa = 0.0f;
  for (int i = 0; i < 3; ++i) {
    sl += std::fabs(Cell.Len_Sigma[i]);
    sa += std::fabs(Cell.Ang_Sigma[i]);
  }
  if (sl < 1.0e-5f && sa < 1.0e-5f) return 0.0f;
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float q = Cell.Len_Sigma[i] / Cell.Cell_Len[i];
    s += q * q;
  }
  if (sa > 1.0e-5f) {
    const Vec3& ang = Cell.Cell_Ang;
    const float ca = Cosd_sp(ang[0]), cb = Cosd_sp(ang[1]), cg = Cosd_sp(ang[2]);
    const float sna = Sind_sp(ang[0]), snb = Sind_sp(ang[1]), sng = Sind_sp(ang[2]);
    const float d = d_value(ca, cb, cg);
    Vec3 sr{};
    // The derivatives below are per radian, while the sigmas are stored in degrees.
    for (int i = 0; i < 3; ++i)
      sr[i] = static_cast<float>(static_cast<double>(Cell.Ang_Sigma[i]) * (3.14159265358979323846 / 180.0));
    const float d2 = d * d;
    const float ta = ca - cb * cg, tb = cb - ca * cg, tg = cg - ca * cb;
    // Each term is the squared derivative of ln V by one angle, for alpha sin(alpha) * ta / d,
    // times the variance of that angle.
    s += (sr[0] * sr[0] / d2) * sna * sna * ta * ta + (sr[1] * sr[1] / d2) * snb * snb * tb * tb +
         (sr[2] * sr[2] / d2) * sng * sng * tg * tg;
  }
  return std::sqrt(s) * Cell.Cell_Vol;
}

// Same propagation as Cell_Volume_Sigma, but with absolute derivatives and no cell record. Vc is
// set even when all sigmas are zero. The root has no absolute value here, so angles that cannot
// close a cell give NaN.
void Volume_Sigma_from_Cell(const Vec3& Cell, const Vec3& Angl, const Vec3& Sigc, const Vec3& Siga, float& Vc,
                            float& SigVc) {
  Vc = 0.0f;
  SigVc = 0.0f;
  const float ca = Cosd_sp(Angl[0]), cb = Cosd_sp(Angl[1]), cg = Cosd_sp(Angl[2]);
  const float w = std::sqrt(d_value(ca, cb, cg));
  const float abc = Cell[0] * Cell[1] * Cell[2];
  Vc = abc * w;
  float sl = 0.0f, sa = 0.0f;
  for (int i = 0; i < 3; ++i) {
    sl += std::fabs(Sigc[i]);
    sa += std::fabs(Siga[i]);
  }
  if (sl < 1.0e-5f && sa < 1.0e-5f) return;
  const float t1 = Sigc[0] * Cell[1] * Cell[2] * w;
  const float t2 = Sigc[1] * Cell[0] * Cell[2] * w;
  const float t3 = Sigc[2] * Cell[0] * Cell[1] * w;
  const float t4 = (ca - cb * cg) * Siga[0] * abc * Sind_sp(Angl[0]) / w * to_rad;
  const float t5 = (cb - ca * cg) * Siga[1] * abc * Sind_sp(Angl[1]) / w * to_rad;
  const float t6 = (cg - ca * cb) * Siga[2] * abc * Sind_sp(Angl[2]) / w * to_rad;
  SigVc = std::sqrt(t1 * t1 + t2 * t2 + t3 * t3 + t4 * t4 + t5 * t5 + t6 * t6);
}

// De[i][j][p] is the derivative of element i,j of the Get_Cryst_Orthog_Matrix result by parameter
// p, in the order a, b, c, alpha, beta, gamma. Angle derivatives are per radian. CarType must
// select the frame the matrix was built with; elements not assigned stay zero.
void Get_Deriv_Orth_Cell(const Cell_Type& Cellp, Deriv3x3x6& De, const std::optional<std::string>& CarType) {
  De = Deriv3x3x6{};
  const float a = Cellp.Cell_Len[0], b = Cellp.Cell_Len[1], c = Cellp.Cell_Len[2];
  const Vec3& ang = Cellp.Cell_Ang;
  const float ca = Cosd_sp(ang[0]), cb = Cosd_sp(ang[1]), cg = Cosd_sp(ang[2]);
  const float sa = Sind_sp(ang[0]), sb = Sind_sp(ang[1]), sg = Sind_sp(ang[2]);
  if (frame_a(CarType)) {
    // L and R are the y and z components of c per unit length. R follows from L through R^2 = sb^2
    // - L^2, hence the division by R in its derivatives.
    const float L = (ca - cb * cg) / sg;
    const float R = std::sqrt(sb * sb - L * L);
    De[0][0][0] = 1.0f;
    De[0][1][1] = cg;
    De[1][1][1] = sg;
    De[0][2][2] = cb;
    De[1][2][2] = L;
    De[2][2][2] = R;
    De[1][2][3] = -c * sa / sg;
    De[2][2][3] = c * L * sa / (R * sg);
    De[0][2][4] = -c * sb;
    De[1][2][4] = c * sb * cg / sg;
    De[2][2][4] = c * (sb * cb - L * sb * cg / sg) / R;
    const float q = cb - ca * cg;
    De[0][1][5] = -b * sg;
    De[1][1][5] = b * cg;
    De[1][2][5] = c * q / (sg * sg);
    De[2][2][5] = -c * L * q / (R * sg * sg);
  } else {
    // M and Q play the same part for a in the default frame: its y and x components per unit
    // length.
    const float M = (cg - ca * cb) / sa;
    const float Q = std::sqrt(sb * sb - M * M);
    De[0][0][0] = Q;
    De[1][0][0] = M;
    De[2][0][0] = cb;
    De[1][1][1] = sa;
    De[2][1][1] = ca;
    De[2][2][2] = 1.0f;
    const float M1 = (cb - ca * cg) / (sa * sa);
    De[0][0][3] = -a * M * M1 / Q;
    De[1][0][3] = a * M1;
    De[1][1][3] = b * ca;
    De[2][1][3] = -b * sa;
    const float M2 = ca * sb / sa;
    De[0][0][4] = a * (sb * cb - M * M2) / Q;
    De[1][0][4] = a * M2;
    De[2][0][4] = -a * sb;
    De[0][0][5] = a * M * sg / (sa * Q);
    De[1][0][5] = -a * sg / sa;
  }
}

// ---- Displacement parameters ----------------------------------------------------

namespace {
constexpr float eight_pi2 = 78.95683f;
constexpr float two_pi2 = 19.739208f;
// Tensor indices of the six components in the order 11 22 33 12 13 23; k = 4 gives 0 and 2, the 13
// term.
constexpr int pair_i[6] = {0, 1, 2, 0, 0, 1};
constexpr int pair_j[6] = {0, 1, 2, 1, 2, 2};
}  // namespace

// beta_ij = B_ij a*_i a*_j / 4. Off-diagonal terms use the product of lengths, since GR[i][j]
// would bring in the cosine of the reciprocal angle. With a* = 0.1, B11 = 2 gives 0.005.
Tensor6 Convert_B_Betas(const Tensor6& B, const Cell_Type& Cell) {
  Tensor6 r{};
  for (int k = 0; k < 3; ++k) r[k] = B[k] * Cell.GR[k][k] * 0.25f;
  for (int k = 3; k < 6; ++k) r[k] = B[k] * Cell.RCell_Len[pair_i[k]] * Cell.RCell_Len[pair_j[k]] * 0.25f;
  return r;
}

Tensor6 Convert_Betas_B(const Tensor6& Beta, const Cell_Type& Cell) {
  Tensor6 r{};
  for (int k = 0; k < 3; ++k) r[k] = 4.0f * Beta[k] / Cell.GR[k][k];
  for (int k = 3; k < 6; ++k) r[k] = 4.0f * Beta[k] / (Cell.RCell_Len[pair_i[k]] * Cell.RCell_Len[pair_j[k]]);
  return r;
}

// Same scaling with 2 pi^2 in place of 1/4, as B = 8 pi^2 U.
Tensor6 Convert_U_Betas(const Tensor6& U, const Cell_Type& Cell) {
  Tensor6 r{};
  for (int k = 0; k < 3; ++k) r[k] = two_pi2 * U[k] * Cell.GR[k][k];
  for (int k = 3; k < 6; ++k) r[k] = two_pi2 * U[k] * Cell.RCell_Len[pair_i[k]] * Cell.RCell_Len[pair_j[k]];
  return r;
}

Tensor6 Convert_Betas_U(const Tensor6& Beta, const Cell_Type& Cell) {
  Tensor6 r{};
  for (int k = 0; k < 3; ++k) r[k] = Beta[k] / (two_pi2 * Cell.GR[k][k]);
  for (int k = 3; k < 6; ++k) r[k] = Beta[k] / (two_pi2 * Cell.RCell_Len[pair_i[k]] * Cell.RCell_Len[pair_j[k]]);
  return r;
}

// U and B refer to the same axes, so one factor serves all six terms and no cell is needed: B = 1
// gives U = 0.01267.
Tensor6 Convert_B_U(const Tensor6& B) {
  Tensor6 r{};
  for (int k = 0; k < 6; ++k) r[k] = B[k] / eight_pi2;
  return r;
}

Tensor6 Convert_U_B(const Tensor6& U) {
  Tensor6 r{};
  for (int k = 0; k < 6; ++k) r[k] = eight_pi2 * U[k];
  return r;
}

// The rows of Orth_Cr_cel are the reciprocal axes, so each dot product is a*_i . a*_j with its
// cosine. An isotropic B therefore has non-zero off-diagonal betas in an oblique cell.
Tensor6 Get_Betas_from_Biso(float Biso, const Cell_Type& Cell) {
  const float q = Biso * 0.25f;
  const Mat3& o = Cell.Orth_Cr_cel;
  Tensor6 r{};
  for (int k = 0; k < 6; ++k) r[k] = q * detail::dot(o[pair_i[k]], o[pair_j[k]]);
  return r;
}

// One third of the sum of U_ij a*_i a*_j (a_i . a_j), with each off-diagonal term counted twice.
// In a rectangular cell a * as is 1 and the cosines vanish, leaving the mean of the diagonal:
// 0.01, 0.02, 0.03 give 0.02.
float U_Equiv(const Cell_Type& Cell, const Tensor6& U) {
  const float a = Cell.Cell_Len[0], b = Cell.Cell_Len[1], c = Cell.Cell_Len[2];
  const float as = Cell.RCell_Len[0], bs = Cell.RCell_Len[1], cs = Cell.RCell_Len[2];
  const float ca = Cosd_sp(Cell.Cell_Ang[0]), cb = Cosd_sp(Cell.Cell_Ang[1]), cg = Cosd_sp(Cell.Cell_Ang[2]);
  const float t = a * as * (U[0] * a * as + 2.0f * U[3] * b * bs * cg + 2.0f * U[4] * c * cs * cb) +
                  b * bs * (U[1] * b * bs + 2.0f * U[5] * c * cs * ca) + U[2] * c * c * cs * cs;
  return 0.33333334f * t;
}

}  // namespace TELK_Crystal_Metrics
