// Frames, vector transforms, UB matrices and the cell of a UB matrix.
#include <ostream>

#include "lib/io/diffractometer_geometry/geometry_detail.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Diffractometer_Geometry {

using namespace detail;

// Moves vectors between the crystal frame and the frames of the goniometer axes, and builds or
// analyses UB matrices. A crystal vector z4 is turned by phi, then chi, giving z2, then by omega,
// giving z1; each way back multiplies by the transpose, which inverts a rotation.
// UB_From_Two_Reflections and UB_From_Zone_Axis share place_pair, which places two vectors and
// lets UB_From_Two_Vectors match their frames through Orthonormal_Frame. Cell_From_UB goes the
// other way, from a matrix to its cell.
Mat3 detail::goniometer(float omega, float chi, float phi) {
  return mat_mul(Phi_Rotation(omega), mat_mul(Chi_Rotation(chi), Phi_Rotation(phi)));
}

// Leaves both 180 and -180 as they are, while 190 becomes -170. It steps one turn at a time.
float Reduce_Angle_180(float angle) {
  while (angle > 180.0f) angle -= 360.0f;
  while (angle < -180.0f) angle += 360.0f;
  return angle;
}

// A positive angle turns clockwise about z: at 90, x goes to -y.
Mat3 Phi_Rotation(float a) {
  const float c = Cosd_sp(a), s = Sind_sp(a);
  return {{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}
Mat3 Chi_Rotation(float a) {
  const float c = Cosd_sp(a), s = Sind_sp(a);
  return {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}
// Turns y towards z for a positive angle and leaves x alone, so the psi code can turn about the
// first axis of a frame.
Mat3 X_Rotation(float a) {
  const float c = Cosd_sp(a), s = Sind_sp(a);
  return {{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

// Success writes 0 to flag, wiping an earlier failure, so callers have to stop or remember before
// the next call. A null vector is left as it was.
void Normalize_Vector(Vec3& v, int& flag) {
  const float s = dot(v, v);
  if (!(s > 0.0f)) {
    flag = -1;
    return;
  }
  flag = 0;
  const float l = std::sqrt(s);
  for (float& c : v) c /= l;
}

// chi is the elevation above the xy plane, from -90 to 90. A null vector yields chi = 90 and phi =
// 0, so callers test the length themselves.
void Polar_Angles(const Vec3& v, float& chi, float& phi) {
  if (v[0] != 0.0f || v[1] != 0.0f) {
    phi = Atan2d_sp(v[1], v[0]);
    chi = Atan2d_sp(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
  } else {
    phi = 0.0f;
    chi = v[2] >= 0.0f ? 90.0f : -90.0f;
  }
}

void B_Matrix_From_Cell(const Cell_Type& cell, Mat3& B) {
  const auto& r = cell.RCell_Len;
  const auto& ra = cell.RCell_Ang;
  B = {{{r[0], r[1] * Cosd_sp(ra[2]), r[2] * Cosd_sp(ra[1])},
        {0.0f, r[1] * Sind_sp(ra[2]), -r[2] * Sind_sp(ra[1]) * Cosd_sp(cell.Cell_Ang[0])},
        {0.0f, 0.0f, 1.0f / cell.Cell_Len[2]}}};
}

// flag is 1 for a vector too short to use and 2 for one out of reach, where d is still valid. With
// lambda = 1 and length 0.5, d = 2 and theta = asin(0.25), about 14.5.
void Theta_From_Vector(float lambda, const Vec3& z, float& d, float& theta, int& flag) {
  const float s = norm(z);
  if (!(s > 1.0e-4f)) {
    flag = 1;
    d = theta = 0.0f;
    return;
  }
  d = 1.0f / s;
  const float x = lambda * s / 2.0f;
  if (std::fabs(x) <= 1.0f) {
    flag = 0;
    theta = Asind_sp(x);
  } else {
    flag = 2;
    theta = 0.0f;
  }
}

void Theta_From_Cell(float lambda, const Vec3& h, float a, float b, float c, float alpha, float beta, float gamma,
                     float& d, float& theta, int& flag) {
  const float x = h[0] / a, y = h[1] / b, z = h[2] / c;
  const float ca = Cosd_sp(alpha), cb = Cosd_sp(beta), cg = Cosd_sp(gamma);
  const float D = (-cb + 2.0f * ca * cg) * cb + (1.0f - ca * ca - cg * cg);
  if (D == 0.0f) {
    d = theta = 0.0f;
    flag = -1;
    return;
  }
  const float S = ((1.0f - ca * ca) * x * x + (1.0f - cb * cb) * y * y + (1.0f - cg * cg) * z * z +
                   2.0f * x * y * (ca * cb - cg) + 2.0f * x * z * (ca * cg - cb) + 2.0f * y * z * (cb * cg - ca)) /
                  D;
  // h = 0 ends here, and d then returns S itself and not a spacing.
  if (!(S > 0.0f)) {
    d = S;
    theta = 0.0f;
    flag = 1;
    return;
  }
  d = 1.0f / std::sqrt(S);
  const float q = lambda / (2.0f * d);
  if (std::fabs(q) > 1.0f) {
    theta = 0.0f;
    flag = 2;
  } else {
    theta = Asind_sp(q);
    flag = 0;
  }
}

// Overwrites p and q with unit axes: p keeps its direction and q loses its part along p. For p =
// (2,0,0) and q = (1,1,0), T is the identity. Parallel or null input gives flag -1 and leaves T
// alone.
void Orthonormal_Frame(Vec3& p, Vec3& q, Mat3& T, int& flag) {
  flag = -1;
  if (dot(p, p) > 0.0f) Normalize_Vector(p, flag);
  Vec3 t3 = TELK_Math_3D::Cross_Product_sp(p, q);
  if (dot(t3, t3) > 0.0f) Normalize_Vector(t3, flag);
  else flag = -1;
  const bool f12 = flag == 0 && dot(p, p) > 0.0f;
  q = TELK_Math_3D::Cross_Product_sp(t3, p);
  if (dot(q, q) > 0.0f && f12) {
    Normalize_Vector(q, flag);
    for (int i = 0; i < 3; ++i) {
      // The axes are columns, so T maps frame coordinates to the input frame and its transpose
      // maps back.
      T[i][0] = p[i];
      T[i][1] = q[i];
      T[i][2] = t3[i];
    }
  } else {
    flag = -1;
  }
}

void Psi_Reference_Vectors(const Vec3& h, const Mat3& UB, Vec3& a, Vec3& b, int& flag) {
  if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) < 1.0e-4f) {
    flag = -1;
    return;
  }
  flag = 0;
  // The product vanishes for h along (0,0,1), which could not then serve as a second direction;
  // (0,0,2) therefore takes (0,1,0).
  const Vec3 hx = TELK_Math_3D::Cross_Product_sp(h, {0.0f, 0.0f, 1.0f});
  const Vec3 C = (std::fabs(hx[0]) + std::fabs(hx[1]) + std::fabs(hx[2]) <= 1.0e-4f) ? Vec3{0.0f, 1.0f, 0.0f}
                                                                                      : Vec3{0.0f, 0.0f, 1.0f};
  a = mat_vec(UB, C);
  b = {0.0f, 0.0f, 1.0f};
}

Vec3 Z2_From_Z4(const Vec3& v, float chi, float phi) {
  return mat_vec(mat_mul(Chi_Rotation(chi), Phi_Rotation(phi)), v);
}
Vec3 Z4_From_Z2(const Vec3& v, float chi, float phi) {
  return mat_vec(transpose(mat_mul(Chi_Rotation(chi), Phi_Rotation(phi))), v);
}
Vec3 Z1_From_Z2(const Vec3& v, float omega) { return mat_vec(Phi_Rotation(omega), v); }
Vec3 Z2_From_Z1(const Vec3& v, float omega) { return mat_vec(transpose(Phi_Rotation(omega)), v); }
Vec3 Z1_From_Z4(const Vec3& v, float omega, float chi, float phi) { return mat_vec(goniometer(omega, chi, phi), v); }
Vec3 Z4_From_Z1(const Vec3& v, float omega, float chi, float phi) {
  return mat_vec(transpose(goniometer(omega, chi, phi)), v);
}

// Unit diffracted ray minus unit incident ray along y, over lambda: lambda = 1, gamma = 90 and nu
// = 0 give (1,-1,0).
Vec3 Z1_From_Gamma_Nu(float lambda, float gamma, float nu) {
  const float cn = Cosd_sp(nu);
  return {Sind_sp(gamma) * cn / lambda, (Cosd_sp(gamma) * cn - 1.0f) / lambda, Sind_sp(nu) / lambda};
}
Vec3 Z1_From_Normal_Beam(float lambda, float gamma, float omega, float nu) {
  return Z2_From_Z1(Z1_From_Gamma_Nu(lambda, gamma, nu), omega);
}
// chi and phi come before gamma and omega here, unlike in Z4_From_Angles; a swap of these floats
// would compile unnoticed.
Vec3 Z4_From_Normal_Beam(float lambda, float chi, float phi, float gamma, float omega, float nu) {
  return Z4_From_Z1(Z1_From_Gamma_Nu(lambda, gamma, nu), omega, chi, phi);
}
Vec3 Z4_From_Angles(float lambda, float gamma, float omega, float chi, float phi) {
  return Z4_From_Normal_Beam(lambda, chi, phi, gamma, omega, 0.0f);
}
// With omega equal to theta, co is 1 and so is 0, and the vector points along elevation chi and
// azimuth phi, the reverse of Bisecting_Angles.
Vec3 Z4_From_Four_Circle(float lambda, float two_theta, float omega, float chi, float phi) {
  const float th = two_theta / 2.0f;
  const float s = 2.0f * Sind_sp(th) / lambda;
  const float cp = Cosd_sp(phi), sp = Sind_sp(phi), cc = Cosd_sp(chi), sc = Sind_sp(chi);
  const float co = Cosd_sp(omega - th), so = Sind_sp(omega - th);
  return {s * (cp * cc * co - so * sp), s * (sp * cc * co + so * cp), s * co * sc};
}

// ---- UB matrices

void UB_From_Two_Vectors(const Mat3& B, const Vec3& hA, const Vec3& hB, const Vec3& tA, const Vec3& tB, Mat3& UB,
                         int& flag) {
  Vec3 uA = mat_vec(B, hA), uB = mat_vec(B, hB);
  Mat3 Tc{}, Tp{};
  Orthonormal_Frame(uA, uB, Tc, flag);
  if (flag == 0) {
    Vec3 a = tA, b = tB;
    Orthonormal_Frame(a, b, Tp, flag);
  }
  if (flag == 0) {
    // Tp times the transpose of Tc is the rotation. It matches the first direction exactly, while
    // the second only fixes the turn about it.
    UB = mat_mul(mat_mul(Tp, transpose(Tc)), B);
  } else {
    UB = Mat3{};
    flag = -1;
  }
}

namespace {

float recip_length(const Cell_Type& cell, const Vec3& h) { return std::sqrt(dot(h, mat_vec(cell.GR, h))); }

// The equatorial vector of a reflection of length s at theta, turned back by omega.
Vec3 equatorial(float omega, float s, float theta) {
  // In the frame after omega, an equatorial vector at Bragg angle theta is s (cos theta, -sin
  // theta, 0), as Z1_From_Gamma_Nu gives for gamma = 2 theta and nu = 0.
  return mat_vec(transpose(Phi_Rotation(omega)), Vec3{s * Cosd_sp(theta), -s * Sind_sp(theta), 0.0f});
}

// Steps shared by the two-reflection and zone-axis builders: the second
// reflection measured at omega, the first placed in the horizontal plane.
bool place_pair(float lambda, const Cell_Type& cell, const Vec3& hA, const Vec3& hB, float omegaB, Mat3& UB, bool& ok,
                std::string& message) {
  const float sA = recip_length(cell, hA), sB = recip_length(cell, hB);
  const float xA = lambda * sA / 2.0f, xB = lambda * sB / 2.0f;
  if (!(std::fabs(xA) <= 1.0f) || !(std::fabs(xB) <= 1.0f)) {
    ok = false;
    message = "A reflection is out of reach for the wavelength, no UB-matrix can be calculated";
    return false;
  }
  const float thA = Asind_sp(xA), thB = Asind_sp(xB);
  const float phiAB = Acosd_sp(dot(hA, mat_vec(cell.GR, hB)) / (sA * sB));
  const Vec3 tB = equatorial(omegaB, sB, thB);
  // equatorial puts a vector at azimuth omega - theta, so this omega sets A phiAB ahead of B. With
  // omegaB = 20, thB = 10 and phiAB = 90, B lies at 10 and A at 100.
  const Vec3 tA = equatorial(omegaB + thA - thB + phiAB, sA, thA);
  int flag = 0;
  UB_From_Two_Vectors(cell.BL_M, hA, hB, tA, tB, UB, flag);
  if (flag != 0) {
    ok = false;
    message = "Error in the calculation of UB-matrix ";
    return false;
  }
  return true;
}

}  // namespace

void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3& hA, const Vec3& hB, float omegaB,
                             Mat3& UB, bool& ok, std::string& message) {
  ok = true;
  message = " ";
  // Parallel reflections leave the rotation about them open.
  if (TELK_Math_General::Co_Linear_R(hA, hB, 3)) {
    ok = false;
    message = "The two provided reflections are co-linear, no UB-matrix can be calculated";
    return;
  }
  place_pair(lambda, cell, hA, hB, omegaB, UB, ok, message);
}

void UB_From_Zone_Axis(float lambda, const Cell_Type& cell, Zone_Basis_Type& zone, const Vec3& h, float omega,
                       Mat3& UB, bool& ok, std::string& message) {
  ok = true;
  message = " ";
  const Vec3 u{static_cast<float>(zone.UVW[0]), static_cast<float>(zone.UVW[1]), static_cast<float>(zone.UVW[2])};
  // A reflection belongs to the zone only when h . uvw = 0: for uvw (1,1,0), (1,-1,0) passes and
  // (1,0,0), with product 1, is refused.
  if (std::fabs(dot(h, u)) > 0.01f) {
    ok = false;
    message = "The given reflection: ";
    for (float c : h) message += fortran_io::write_F(c, 8, 3);
    message += " is not perpendicular to: ";
    for (float c : u) message += fortran_io::write_F(c, 8, 3);
    return;
  }
  TELK_Crystal_Metrics::Get_Basis_from_UVW(1.0f, zone.UVW, cell, zone, ok);
  if (!ok) {
    message = "Error in the calculation of reflection plane ";
    return;
  }
  Vec3 v{static_cast<float>(zone.Vec1[0]), static_cast<float>(zone.Vec1[1]), static_cast<float>(zone.Vec1[2])};
  // The pair must span a plane, so the second basis vector steps in when the first runs along h.
  if (TELK_Math_General::Co_Linear_R(h, v, 3))
    v = {static_cast<float>(zone.Vec2[0]), static_cast<float>(zone.Vec2[1]), static_cast<float>(zone.Vec2[2])};
  // v is the first reflection, placed in the plane; h the one measured at omega.
  place_pair(lambda, cell, v, h, omega, UB, ok, message);
}

void Cell_From_UB(const Mat3& UB, std::ostream* unit, std::array<float, 6>* direct, std::array<float, 6>* reciprocal) {
  // The rotation in UB cancels in this product, leaving the reciprocal metric tensor; its inverse
  // is the direct one.
  const Mat3 GR = mat_mul(transpose(UB), UB);
  auto cell_of = [](const Mat3& G) {
    std::array<float, 6> c{};
    for (int i = 0; i < 3; ++i) c[i] = std::sqrt(std::max(G[i][i], 0.0f));
    auto ang = [&](int i, int j) { return c[i] * c[j] > 0.0f ? Acosd_sp(G[i][j] / (c[i] * c[j])) : 90.0f; };
    c[3] = ang(1, 2);
    c[4] = ang(2, 0);
    c[5] = ang(0, 1);
    return c;
  };
  const std::array<float, 6> rc = cell_of(GR);
  const std::array<float, 6> dc = cell_of(TELK_Math_3D::Invert_sp(GR));
  if (direct) *direct = dc;
  if (reciprocal) *reciprocal = rc;
  if (!unit) return;
  using fortran_io::write_F;
  std::ostream& o = *unit;
  o << "\n => Parameters deduced from the UB matrix \n";
  o << " => Direct     cell dimensions: ";
  for (int i = 0; i < 3; ++i) o << write_F(dc[i], 12, 5);
  o << "    ";
  for (int i = 3; i < 6; ++i) o << write_F(dc[i], 9, 4);
  o << "\n => Reciprocal cell dimensions: ";
  for (int i = 0; i < 3; ++i) o << write_F(rc[i], 12, 8);
  o << "    ";
  for (int i = 3; i < 6; ++i) o << write_F(rc[i], 9, 4);
  o << "\n\n =>  Inverse of UB-Matrix \n\n";
  o << "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n";
  const Mat3 inv = TELK_Math_3D::Invert_sp(UB);
  const char* hkl[3] = {"          H", "          K", "          L"};
  for (int i = 0; i < 3; ++i) {
    o << hkl[i];
    for (int j = 0; j < 3; ++j) o << write_F(inv[i][j], 14, 8);
    o << "\n";
  }
  std::array<std::array<float, 3>, 3> angle{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Column j of UB is reciprocal axis j, so an element over its length is the cosine to
      // diffractometer axis i.
      const float x = rc[j] > 0.0f ? UB[i][j] / rc[j] : 0.0f;
      if (x > 1.0f) {
        o << " Error x >1.0! Values of x,ub,acal: " << fortran_io::format("(3E12.4)", {double(x), double(UB[i][j]),
                                                                                        double(dc[i])})
          << "\n";
        angle[i][j] = 0.0f;
      } else {
        angle[i][j] = Acosd_sp(x);
      }
    }
  o << "\n    With all diffractometer angles set to 0, the angles between the \n";
  o << "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n";
  const char* rows[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 0; i < 3; ++i) {
    o << rows[i];
    for (int j = 0; j < 3; ++j) o << write_F(angle[i][j], 12, 4);
    o << ")\n";
  }
}

}  // namespace TELK_Diffractometer_Geometry
