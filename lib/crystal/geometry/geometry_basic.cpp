// Angles, distances, rotation matrices, orientation angles and the
// quantities with standard deviations.
#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/crystal/geometry/geometry_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Geometry_Calc {

// Error state shared by the whole module. In this code Angle_And_Sigma and Torsion_And_Sigma clear
// it on entry, but Get_PhiTheChi and Get_OmegaChiPhi do not, so call Init_Err_Geometry before
// those two if the flag is to speak for that call alone.
bool Err_Geometry = false;
std::string Err_Geometry_Mess;

void Init_Err_Geometry() {
  Err_Geometry = false;
  Err_Geometry_Mess.clear();
}

using namespace detail;
using TELK_Math_3D::Cross_Product_sp;
using TELK_Math_General::Acosd_sp;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 57.29577951308232;

// Only the first letter counts. An absent or empty code means radians.
bool degrees(const std::optional<std::string>& code) { return code && !code->empty() && ((*code)[0] == 'D' || (*code)[0] == 'd'); }

double to_rad(float ang, const std::optional<std::string>& code) {
  return degrees(code) ? static_cast<double>(ang) * (kPi / 180.0) : static_cast<double>(ang);
}

// The size of the angle is the one between the normals of the planes (b1, b2) and (b2, b3). If two
// neighbouring bonds are nearly parallel, or one is zero, a normal vanishes and the result is 0,
// which cannot be told from a true zero angle.
float dihedral_from_bonds(const Vec3& b1, const Vec3& b2, const Vec3& b3) {
  const Vec3 p = Cross_Product_sp(b1, b2);
  const Vec3 q = Cross_Product_sp(b2, b3);
  const float pn = norm(p), qn = norm(q);
  if (pn < 1.0e-5f || qn < 1.0e-5f) return 0.0f;
  const float c = dot(p, q) / pn / qn;
  const float w = Acosd_sp(c);
  const float s = dot(Cross_Product_sp(p, q), b2);
  return s < 0.0f ? w : -w;
}

template <class T>
float angle_uv(std::span<const T> u, std::span<const T> v, std::span<const float> G) {
  // Vectors of unequal length are compared over the shorter length n. G is then read row by row
  // with row length n, so it has to be an n by n metric. An empty or too small G selects the
  // ordinary dot product.
  const std::size_t n = std::min(u.size(), v.size());
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (G.size() >= n * n && !G.empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      float gu = 0.0f, gv = 0.0f;
      for (std::size_t j = 0; j < n; ++j) {
        gu += G[i * n + j] * static_cast<float>(u[j]);
        gv += G[i * n + j] * static_cast<float>(v[j]);
      }
      a += static_cast<float>(u[i]) * gu;
      b += static_cast<float>(v[i]) * gv;
      // With a metric, the lengths and the product are u'Gu, v'Gv and u'Gv. For G = diag(9, 16,
      // 1), u = (1, 1, 0) and v = (1, 0, 0), they give lengths 5 and 3 and product 9, so the
      // cosine is 0.6 and the angle 53.13 degrees.
      c += static_cast<float>(u[i]) * gv;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      a += static_cast<float>(u[i]) * static_cast<float>(u[i]);
      b += static_cast<float>(v[i]) * static_cast<float>(v[i]);
      c += static_cast<float>(u[i]) * static_cast<float>(v[i]);
    }
  }
  a = std::sqrt(a);
  b = std::sqrt(b);
  if (a < 1.0e-5f || b < 1.0e-5f) return 0.0f;
  return Acosd_sp(c / a / b);
}

std::array<float, 9> flat(const Mat3& g) {
  return {g[0][0], g[0][1], g[0][2], g[1][0], g[1][1], g[1][2], g[2][0], g[2][1], g[2][2]};
}

// A zero vector comes back unchanged instead of turning into NaN; Get_Euler_From_Frame relies on
// this for collinear points.
Vec3 normalised(const Vec3& v) {
  const float n = norm(v);
  if (n <= 0.0f) return v;
  return {v[0] / n, v[1] / n, v[2] / n};
}

// Sum of |M'M - I|.
float orthogonality_defect(const Mat3& m) {
  // The sum runs over all nine entries: diag(1, 1, 1.001) gives about 0.002, far above the 5e-5
  // that the angle routines accept. A reflection passes, because the sign of the determinant is
  // not tested.
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float d = 0.0f;
      for (int k = 0; k < 3; ++k) d += m[k][i] * m[k][j];
      s += std::fabs(d - (i == j ? 1.0f : 0.0f));
    }
  return s;
}

// Rounding can push a cosine just past 1, where acos returns NaN.
float clamped_acos(float x) { return std::acos(std::clamp(x, -1.0f, 1.0f)); }

}  // namespace

float Dihedral_Angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
  return dihedral_from_bonds(sub(p2, p1), sub(p3, p2), sub(p4, p3));
}

float Dihedral_Angle_Vectors(const Vec3& b1, const Vec3& b2, const Vec3& b3) { return dihedral_from_bonds(b1, b2, b3); }

float Angle_UvR(std::span<const float> u, std::span<const float> v, std::span<const float> G) {
  return angle_uv<float>(u, v, G);
}
float Angle_UvI(std::span<const int> u, std::span<const int> v, std::span<const float> G) {
  return angle_uv<int>(u, v, G);
}
float Angle_UvR(const Vec3& u, const Vec3& v, const Mat3& G) {
  const auto g = flat(G);
  return angle_uv<float>(u, v, g);
}
float Angle_UvI(const std::array<int, 3>& u, const std::array<int, 3>& v, const Mat3& G) {
  const auto g = flat(G);
  return angle_uv<int>(u, v, g);
}

// Adding 6 pi keeps the argument of fmod positive for x down to -6 pi, and from there up the
// result lies between -pi and pi. For x = 4 the remainder is 4, which exceeds pi and becomes
// -2.283.
float Reduce_Angle(float x) {
  double y = std::fmod(static_cast<double>(x) + 18.84955592153876, 6.283185307179586);
  if (y > kPi) y -= 6.283185307179586;
  return static_cast<float>(y);
}

std::vector<float> Reduce_Angle_V(std::span<const float> x) {
  std::vector<float> r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = Reduce_Angle(x[i]);
  return r;
}

// The offset of 10 makes values from -10 up positive before truncation, so -0.25 becomes 9.75 and
// then 0.75. It also costs digits: near 10 a float resolves about 1e-6.
float Reduce_Frac(float x) {
  const float a = x + 10.0f;
  return a - std::trunc(a);
}

std::vector<float> Reduce_Frac_V(std::span<const float> x) {
  std::vector<float> r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = Reduce_Frac(x[i]);
  return r;
}

// Takes fractional coordinates and applies no lattice translation: 0.05 and 0.95 along one axis
// are 0.9 of the cell apart, not 0.1.
float Cell_Distance(const Vec3& x0, const Vec3& x1, const Cell_Type& Cell) {
  return norm(mat_vec(Cell.Cr_Orth_cel, sub(x1, x0)));
}

// The differences and sums are carried in double, but the matrix elements are single precision and
// still limit the accuracy.
double Cell_Distance_dp(const DVec3& x0, const DVec3& x1, const Cell_Type& Cell) {
  const DVec3 e{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    for (int j = 0; j < 3; ++j) c += static_cast<double>(Cell.Cr_Orth_cel[i][j]) * e[j];
    s += c * c;
  }
  return std::sqrt(s);
}

float Point_Distance(const Vec3& p0, const Vec3& p1, const std::optional<std::string>& Code) {
  char c = 'C';
  // A missing code means Cartesian, while an empty one becomes a blank, matches neither system and
  // yields 0. An unknown letter does the same, so 0 need not mean that the points coincide.
  if (Code) c = Code->empty() ? ' ' : (*Code)[0];
  if (c == 'C' || c == 'c') return norm(sub(p1, p0));
  if (c == 'S' || c == 's') {
    using TELK_Math_General::Cosd_sp;
    using TELK_Math_General::Sind_sp;
    // Spherical points are (r, polar angle from z, azimuth) with both angles in degrees. (1, 90,
    // 0) and (1, 90, 90) become the x and y unit vectors, 1.414 apart.
    auto cart = [](const Vec3& p) {
      return Vec3{p[0] * Sind_sp(p[1]) * Cosd_sp(p[2]), p[0] * Sind_sp(p[1]) * Sind_sp(p[2]), p[0] * Cosd_sp(p[1])};
    };
    return norm(sub(cart(p1), cart(p0)));
  }
  return 0.0f;
}

// The three axis matrices act on column vectors and turn counter-clockwise: 90 degrees takes y to
// z here, z to x in Matrix_Ry and x to y in Matrix_Rz.
Mat3 Matrix_Rx(float ang, const std::optional<std::string>& Code) {
  const double a = to_rad(ang, Code);
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  return Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Mat3 Matrix_Ry(float ang, const std::optional<std::string>& Code) {
  const double a = to_rad(ang, Code);
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  return Mat3{{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

Mat3 Matrix_Rz(float ang, const std::optional<std::string>& Code) {
  const double a = to_rad(ang, Code);
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  return Mat3{{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

// The product Rz(phi) Ry(theta) Rz(chi) written out. Its third column is the image of the z axis,
// with polar angle theta and azimuth phi, and Get_PhiTheChi reads the angles back from that column
// and the last row.
Mat3 Matrix_PhiTheChi(float phi, float theta, float chi, const std::optional<std::string>& Code) {
  const double p = to_rad(phi, Code), t = to_rad(theta, Code), x = to_rad(chi, Code);
  const float cp = static_cast<float>(std::cos(p)), sp = static_cast<float>(std::sin(p));
  const float ct = static_cast<float>(std::cos(t)), st = static_cast<float>(std::sin(t));
  const float cc = static_cast<float>(std::cos(x)), sc = static_cast<float>(std::sin(x));
  return Mat3{{{cp * ct * cc - sp * sc, -cp * ct * sc - sp * cc, cp * st},
               {sp * ct * cc + cp * sc, -sp * ct * sc + cp * cc, sp * st},
               {-st * cc, st * sc, ct}}};
}

// The product Rx(a1) Ry(a2) Rz(a3), so the z rotation acts first on a column vector. Unlike the
// matrices above, it takes degrees without a code.
Mat3 Matrix_RxRyRz(float a1, float a2, float a3) {
  const double r = kPi / 180.0;
  const float c1 = static_cast<float>(std::cos(a1 * r)), s1 = static_cast<float>(std::sin(a1 * r));
  const float c2 = static_cast<float>(std::cos(a2 * r)), s2 = static_cast<float>(std::sin(a2 * r));
  const float c3 = static_cast<float>(std::cos(a3 * r)), s3 = static_cast<float>(std::sin(a3 * r));
  return Mat3{{{c2 * c3, -c2 * s3, s2},
               {c1 * s3 + s1 * s2 * c3, c1 * c3 - s1 * s2 * s3, -s1 * c2},
               {s1 * s3 - c1 * s2 * c3, s1 * c3 + c1 * s2 * s3, c1 * c2}}};
}

// ---- Orientation angles ---------------------------------------------------------

void Get_PhiTheChi(const Mat3& M, float& phi, float& theta, float& chi, const std::optional<std::string>& Code) {
  // On refusal the three output angles keep whatever the caller had in them.
  if (orthogonality_defect(M) > 5.0e-5f) {
    set_error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    return;
  }
  // Near theta = 0 the elements that fix phi and chi separately vanish and only their sum is
  // defined, so phi is set to 0 and chi takes the whole turn: 30, 0, 40 degrees comes back as 0,
  // 0, 70. The tolerance reports any theta below about 0.26 degrees as 0.
  if (std::fabs(M[2][2] - 1.0f) < 1.0e-5f) {
    theta = 0.0f;
    phi = 0.0f;
    chi = std::atan2(M[1][0], M[0][0]);  // signed: Rz(-a) gives -a
  } else if (std::fabs(M[2][2] + 1.0f) < 1.0e-5f) {
    // With phi = 0 and theta = pi the first column is (-cos chi, sin chi, 0), hence the sign
    // change on M[0][0].
    theta = 3.1415927f;
    phi = 0.0f;
    chi = std::atan2(M[1][0], -M[0][0]);
  } else {
    theta = clamped_acos(M[2][2]);
    phi = std::atan2(M[1][2], M[0][2]);
    chi = std::atan2(M[2][1], -M[2][0]);
  }
  if (degrees(Code)) {
    phi = static_cast<float>(phi * kDeg);
    theta = static_cast<float>(theta * kDeg);
    chi = static_cast<float>(chi * kDeg);
  }
}

void Get_OmegaChiPhi(const Mat3& M, float& omega, float& chi, float& phi, const std::optional<std::string>& Code) {
  if (orthogonality_defect(M) > 5.0e-5f) {
    set_error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
    return;
  }
  if (std::fabs(M[2][2] - 1.0f) < 1.0e-5f) {
    chi = 0.0f;
    omega = 0.0f;
    phi = std::atan2(M[0][1], M[0][0]);
  } else if (std::fabs(M[2][2] + 1.0f) < 1.0e-5f) {
    chi = 3.1415927f;
    omega = 0.0f;
    phi = std::atan2(-M[0][1], M[0][0]);
  } else {
    // In this general case the matrix is read as Rz(-omega) Ry(chi) Rz(-phi), so the middle angle
    // is chi and the outer two turn the opposite way to those of Get_PhiTheChi. The non-negative
    // root keeps chi between 0 and pi.
    omega = std::atan2(-M[1][2], M[0][2]);
    phi = std::atan2(-M[2][1], -M[2][0]);
    chi = std::atan2(std::sqrt(M[2][0] * M[2][0] + M[2][1] * M[2][1]), M[2][2]);
  }
  if (degrees(Code)) {
    omega = static_cast<float>(omega * kDeg);
    chi = static_cast<float>(chi * kDeg);
    phi = static_cast<float>(phi * kDeg);
  }
}

void Get_Euler_From_Frame(const Vec3& x1, const Vec3& x2, const Vec3& x0, const Mat3& M, float& phi, float& theta,
                          float& chi, Mat3* Frame, const std::optional<std::string>& Code) {
  // The frame has its z axis along x1 - x0 and its y axis normal to the plane of the three points;
  // M brings coordinate differences to Cartesian axes. With M the identity, x0 at the origin, x1
  // on z and x2 on x, the frame is the identity.
  const Vec3 e1 = normalised(mat_vec(M, sub(x1, x0)));
  const Vec3 w = normalised(mat_vec(M, sub(x2, x0)));
  const Vec3 e3 = normalised(Cross_Product_sp(e1, w));
  const Vec3 e2 = Cross_Product_sp(e3, e1);
  Mat3 F{};
  // The column order e2, e3, e1 is a cyclic permutation, which keeps the frame right-handed;
  // swapping two columns would make it a reflection that the orthogonality test cannot detect.
  for (int i = 0; i < 3; ++i) {
    F[i][0] = e2[i];
    F[i][1] = e3[i];
    F[i][2] = e1[i];
  }
  // The frame is handed out before the angles are extracted. If the points are collinear e3 is
  // zero, Get_PhiTheChi reports an error and leaves the angles alone, but Frame has already been
  // written.
  if (Frame) *Frame = F;
  Get_PhiTheChi(F, phi, theta, chi, Code);
}

void Rotation_Onto_Vector(const Vec3& u, const Vec3& v, Mat3& R, Vec3* Axis, float* Angle) {
  if (Angle) *Angle = 0.0f;
  if (Axis) *Axis = Vec3{0.0f, 0.0f, 0.0f};
  // l and k are the positions of the largest components of u and v. Parallel vectors have them in
  // the same place, and dividing by that component is the best conditioned way to get the ratio r.
  int l = 0, k = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(u[i]) > std::fabs(u[l])) l = i;
    if (std::fabs(v[i]) > std::fabs(v[k])) k = i;
  }
  bool collinear = false;
  if (l == k) {
    if (std::fabs(v[l]) <= 1.0e-5f) {
      collinear = true;
    } else {
      const float r = u[l] / v[l];
      collinear = true;
      for (int i = 0; i < 3; ++i)
        if (std::fabs(u[i] - r * v[i]) > 1.0e-5f) collinear = false;
    }
  }
  if (collinear) {
    // Collinear vectors define no unique axis, so Axis and Angle stay zero. R is the identity for
    // the same sense and minus the identity, an inversion, for opposite senses.
    const float s = u[l] * v[l] < 0.0f ? -1.0f : 1.0f;
    R = Mat3{{{s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, s}}};
    return;
  }
  const Vec3 ax = Cross_Product_sp(u, v);
  const float nu = norm(u), nv = norm(v);
  const float ang = (nu > 0.0f && nv > 0.0f) ? Acosd_sp(dot(u, v) / nu / nv) : 0.0f;
  R = TELK_Crystal_Metrics::Rot_Matrix(ax, ang);
  // The axis is the raw cross product, not a unit vector, and the angle is in degrees.
  if (Axis) *Axis = ax;
  if (Angle) *Angle = ang;
}

void Axis_Angle_From_Matrix(const Mat3& M, Vec3& Axis, float& Angle) {
  const float c = std::clamp((M[0][0] + M[1][1] + M[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
  Angle = Acosd_sp(c);
  // The off-diagonal differences used for other angles are proportional to sin(Angle) and vanish
  // at 180 degrees, so the axis comes from the diagonal there. A half turn about z, diag(-1, -1,
  // 1), gives (0, 0, 1.414). Neither branch returns a unit vector, and the identity matrix gives a
  // zero axis.
  if (std::fabs(std::fabs(Angle) - 180.0f) < 0.001f) {
    auto root = [](float x) { return std::sqrt(std::max(x, 0.0f)); };
    Axis = {root(M[0][0] + 1.0f), (M[0][1] < 0.0f ? -1.0f : 1.0f) * root(M[1][1] + 1.0f),
            (M[0][2] < 0.0f ? -1.0f : 1.0f) * root(M[2][2] + 1.0f)};
  } else {
    Axis = {M[1][2] - M[2][1], M[2][0] - M[0][2], M[0][1] - M[1][0]};
  }
}

// ---- Quantities with standard deviations ---------------------------------------------

void Distance_And_Sigma(const Cell_Type& Cell, const Deriv3x3x6& D, const Vec3& x0, const Vec3& x1, const Vec3& s0,
                        const Vec3& s1, float& dis, float& s) {
  const Mat3& M = Cell.Cr_Orth_cel;
  const Vec3 e = sub(x1, x0);
  const Vec3 v = mat_vec(M, e);
  dis = norm(v);
  if (dis <= 0.0f) {
    s = 0.0f;
    return;
  }
  float S = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // g / dis is the derivative of the distance with respect to fractional coordinate i, equal in
    // size for both atoms. With a = 10 in an orthogonal cell, a separation of 0.1 and sigmas of
    // 0.001 along x, g is 10, S is 0.0002 and s is 0.014 when the cell has no sigmas.
    const float g = M[0][i] * v[0] + M[1][i] * v[1] + M[2][i] * v[2];
    S += (g * s1[i]) * (g * s1[i]) + (g * s0[i]) * (g * s0[i]);
  }
  // D[i][j][k] is used as the change of matrix element (i, j) with cell parameter k, lengths first
  // and then angles. Angle sigmas are converted from degrees to radians before they multiply it.
  for (int k = 0; k < 6; ++k) {
    float h = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float de = 0.0f;
      for (int j = 0; j < 3; ++j) de += D[i][j][k] * e[j];
      h += de * v[i];
    }
    const float sig = k < 3 ? Cell.Len_Sigma[k] : static_cast<float>(Cell.Ang_Sigma[k - 3] * 0.017453292519943295);
    S += (h * sig) * (h * sig);
  }
  s = std::sqrt(S) / dis;
}

void Angle_And_Sigma(const Cell_Type& Cell, const Deriv3x3x6& D, const Vec3& x1, const Vec3& x2, const Vec3& x3,
                     const Vec3& s1, const Vec3& s2, const Vec3& s3, float& ang, float& s) {
  Init_Err_Geometry();
  ang = 0.0f;
  s = 0.0f;
  float d12, s12, d32, s32, d13, s13;
  Distance_And_Sigma(Cell, D, x1, x2, s1, s2, d12, s12);
  Distance_And_Sigma(Cell, D, x3, x2, s3, s2, d32, s32);
  Distance_And_Sigma(Cell, D, x1, x3, s1, s3, d13, s13);
  // x2 is the vertex. Coinciding end atoms are refused as well as a zero bond, and the outputs
  // stay at the zeros set above.
  if (d12 <= 1.0e-4f || d32 <= 1.0e-4f || d13 <= 1.0e-4f) {
    set_error("Some of the distances between atoms are zero! ");
    return;
  }
  // The law of cosines divided through by the two bond lengths. Sides 3 and 4 with 5 opposite give
  // (0.75 + 1.3333 - 2.0833) / 2 = 0, which is 90 degrees.
  const float c = (d12 / d32 + d32 / d12 - d13 * d13 / d12 / d32) * 0.5f;
  ang = Acosd_sp(c);
  const float a = s13 * d13 / (d12 * d32), b = s12 / d12, e = s32 / d32;
  s = static_cast<float>(std::sqrt(a * a + b * b + e * e) * kDeg);
}

void Torsion_And_Sigma(const Cell_Type& Cell, const Vec3& x1, const Vec3& x2, const Vec3& x3, const Vec3& x4,
                       const Vec3& sx1, const Vec3& sx2, const Vec3& sx3, const Vec3& sx4, float& tor, float& s) {
  Init_Err_Geometry();
  tor = 0.0f;
  s = 0.0f;
  const Mat3& M = Cell.Cr_Orth_cel;
  Mat3 Ma{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Ma[i][j] = std::fabs(M[i][j]);
  // Reduces the three coordinate sigmas of an atom to one isotropic value, the root mean square
  // over the Cartesian axes. The matrix of absolute values keeps negative elements of an oblique
  // cell from cancelling contributions. Cell sigmas do not enter the torsion.
  auto iso = [&](const Vec3& sx) {
    const Vec3 S = mat_vec(Ma, sx);
    return std::sqrt((S[0] * S[0] + S[1] * S[1] + S[2] * S[2]) / 3.0f);
  };
  const float sg1 = iso(sx1), sg2 = iso(sx2), sg3 = iso(sx3), sg4 = iso(sx4);
  const Vec3 X1 = mat_vec(M, x1), X2 = mat_vec(M, x2), X3 = mat_vec(M, x3), X4 = mat_vec(M, x4);
  // B runs from x3 back to x2, so cA and cB are the cosines of the bond angles at x2 and x3.
  const Vec3 A = sub(X2, X1), B = sub(X2, X3), C = sub(X4, X3);
  const float L1 = norm(A), L2 = norm(B), L3 = norm(C);
  if (L1 <= 1.0e-4f || L2 <= 1.0e-4f || L3 <= 1.0e-4f) {
    set_error("Some of the distances between atoms are zero! ");
    return;
  }
  const char* problem = "Problem in Torsion and Sigma routine!. Please check!";
  const Vec3 a{A[0] / L1, A[1] / L1, A[2] / L1}, b{B[0] / L2, B[1] / L2, B[2] / L2},
      c{C[0] / L3, C[1] / L3, C[2] / L3};
  const float cA = dot(a, b), cB = dot(b, c);
  // A bond angle within about 0.8 degrees of 0 or 180 leaves the torsion undefined, and the
  // divisions by sA and sB below would blow up.
  if (std::fabs(cA) > 0.9999f || std::fabs(cB) > 0.9999f) {
    set_error(problem);
    return;
  }
  const float sA = std::sqrt(1.0f - cA * cA), sB = std::sqrt(1.0f - cB * cB);
  if (std::fabs(sA * sB) < 1.0e-5f) {
    set_error(problem);
    return;
  }
  const Vec3 n = Cross_Product_sp(a, b), m = Cross_Product_sp(b, c);
  // n and m have lengths sA and sB, so this division turns the products into the cosine and sine
  // of the torsion, and atan2 keeps the quadrant.
  const float ct = dot(m, n) / (sA * sB);
  const float st = -dot(c, n) / (sA * sB);
  float t = static_cast<float>(std::atan2(st, ct) * kDeg);
  if (t > 180.0f) t -= 360.0f;
  const float p = (L2 - L1 * cA) / (L1 * sA), q = (L2 - L3 * cB) / (L3 * sB);
  const float cotA = cA / sA, cotB = cB / sB;
  // An end atom contributes its sigma over its distance from the central bond: 0.015 at 1.5 with a
  // right angle is 0.01 radian, or 0.57 degrees. The inner atoms move both planes, which is why
  // their terms in V also contain cotangents and ct.
  const float r1 = sg1 / (L1 * sA), r2 = sg2 / L2, r3 = sg3 / L2, r4 = sg4 / (L3 * sB);
  const float V = r1 * r1 + r2 * r2 * (cotB * (cotB - 2.0f * p * ct) + p * p) +
                  r3 * r3 * (cotA * (cotA - 2.0f * q * ct) + q * q) + r4 * r4;
  // With ct between -1 and 1 no term of V can be negative, so this guards the root against
  // rounding.
  if (V < 0.0f) {
    set_error(problem);
    return;
  }
  s = static_cast<float>(std::sqrt(V) * kDeg);
  // The torsion is stored last, so an early return leaves both outputs at 0.
  tor = t;
}

}  // namespace TELK_Geometry_Calc
