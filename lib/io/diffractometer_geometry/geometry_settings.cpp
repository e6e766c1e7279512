// Four-circle settings, azimuthal scans, normal-beam and Laue angles.
#include <algorithm>
#include <iostream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/diffractometer_geometry/geometry_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Diffractometer_Geometry {

using namespace detail;
namespace ID = TELK_Instrument_Data;

// Turns a diffraction vector or indices hkl into goniometer and detector angles for several
// instrument layouts, and moves a setting about an azimuth. Solvers given a wavelength refuse a
// vector that is null or out of its reach. The azimuth routines build one frame in the crystal and
// one in the laboratory, rotate by psi between them and read the angles off the resulting matrix
// through angles_of. Values of flag differ in meaning between routines.
void Bisecting_Angles(float lambda, const Vec3& z4, float& two_theta, float& omega, float& chi, float& phi,
                      int& flag) {
  float c = 0.0f, p = 0.0f;
  Polar_Angles(z4, c, p);
  const float s = norm(z4);
  const float x = lambda * s / 2.0f;
  if (!(s > 1.0e-4f)) flag = 1;
  else if (std::fabs(x) > 1.0f) flag = 2;
  else flag = 0;
  if (flag != 0) {
    two_theta = omega = chi = phi = 0.0f;
    return;
  }
  omega = Asind_sp(x);
  two_theta = 2.0f * omega;
  chi = c;
  phi = p;
}

void Setting_Angles_HKL(const Vec3& h, float& two_theta, float& omega, float& chi, float& phi, int& flag,
                        std::optional<float> lambda, const Mat3* UB, std::optional<int> geometry) {
  // lambda and UB replace the current values only when all three options are given, but a geometry
  // given without the others still picks the layout.
  const bool given = lambda && UB && geometry;
  const float lam = given ? *lambda : ID::Current_Orient.Wave;
  const Mat3 M = given ? *UB : ID::Current_Orient.UB;
  const int code = geometry ? *geometry : ID::Current_Instrm.Geom_Code;
  float lo = 0.0f, hi = 180.0f, chi_lim = code == 2 ? 200.0f : 170.0f;
  if (!given) {
    lo = ID::Current_Instrm.Ang_Limits[0][0];
    hi = ID::Current_Instrm.Ang_Limits[0][1];
    chi_lim = ID::Current_Instrm.Ang_Limits[2][1];
  }
  const Vec3 z = mat_vec(M, h);
  const float s = norm(z);
  const float x = lam * s / 2.0f;
  // A null vector (no orientation) cannot be set, like one out of reach.
  if (!(s > 1.0e-4f) || std::fabs(x) > 1.0f) {
    flag = 1;
    return;
  }
  flag = 0;
  const float theta = Asind_sp(x);
  omega = theta;
  two_theta = 2.0f * theta;
  if (two_theta < lo || two_theta > hi) {
    flag = 1;
    return;
  }
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  auto one_turn = [](float a) { return a > 180.0f ? a - 360.0f : (a < -180.0f ? a + 360.0f : a); };
  switch (code) {
    case 1:
    case 2: {
      float p = Atan2d_sp(z[1], z[0]), c = Atan2d_sp(z[2], r);
      // The same direction reached from the other side: elevation 40 at azimuth 30 becomes chi =
      // 140 and phi = 210, wrapped to -150.
      if (code == 2) {
        p += 180.0f;
        c = 180.0f - c;
      }
      phi = one_turn(p);
      c = one_turn(c);
      chi = (chi_lim > 180.0f && c >= -180.0f && c < chi_lim - 360.0f) ? c + 360.0f : c;
      break;
    }
    case 3:
      chi = -90.0f;
      phi = -Atan2d_sp(z[0], z[1]);
      omega = theta + 90.0f - Atan2d_sp(z[2], r);
      break;
    // phi turns the vector to (0, -r, z[2]) and chi = 90 lays it in the horizontal plane as (z[2],
    // -r, 0); omega then brings its azimuth to -theta.
    case 4:
      chi = 90.0f;
      phi = Atan2d_sp(z[0], -z[1]);
      omega = theta + Atan2d_sp(-r, z[2]);
      break;
    default:
      break;
  }
}

namespace {

// The goniometer angles of a rotation R = Omega X(chi) Phi.
void angles_of(const Mat3& R, const Vec3& z1, float& omega, float& chi, float& phi) {
  // R[2][2] is cos(chi). In general the last column yields omega and the last row phi. At chi = 0
  // or 180 both turn about the same axis and only their sum or difference is fixed, so omega is
  // taken from z1 and phi gets the rest.
  if (std::fabs(R[2][2]) < 1.0f) {
    omega = Atan2d_sp(-R[1][2], R[0][2]);
    chi = Atan2d_sp(std::sqrt(R[0][2] * R[0][2] + R[1][2] * R[1][2]), R[2][2]);
    phi = Atan2d_sp(-R[2][1], -R[2][0]);
  } else {
    omega = Atan2d_sp(-z1[1], z1[0]) + 90.0f;
    chi = R[2][2] > 0.0f ? 0.0f : 180.0f;
    phi = reduce_turn((Atan2d_sp(R[0][1], R[1][1]) - omega) * sign_of(R[2][2]));
  }
}

// The turned setting of steps 3 to 6 of Psi_Rotated_Setting.
bool turned_setting(const Vec3& z4, const Vec3& z1in, const Vec3& a, const Vec3& b, float psi, float& omega,
                    float& chi, float& phi) {
  Vec3 p1 = z4, q1 = a, p2 = z1in, q2 = b;
  Mat3 F1{}, F2{};
  int f = 0;
  Orthonormal_Frame(p1, q1, F1, f);
  if (f != 0) return false;
  Orthonormal_Frame(p2, q2, F2, f);
  if (f != 0) return false;
  // Carries z4 onto z1in, the first axis of each frame, and turns by psi about it. At psi = 0 the
  // reference a falls on the same side as b.
  const Mat3 R = mat_mul(mat_mul(F2, X_Rotation(psi)), transpose(F1));
  angles_of(R, z1in, omega, chi, phi);
  return true;
}

}  // namespace

// psi is absolute, measured from the reference vectors, and is not added to the present azimuth.
// The incoming angles only fix where the vector points in the laboratory, which the new setting
// keeps. On failure they stay as they were.
void Psi_Rotated_Setting(const Vec3& h, const Vec3& z4, float psi, const Mat3& UB, float& omega, float& chi,
                         float& phi, int& flag) {
  const Vec3 z1 = mat_vec(goniometer(omega, chi, phi), z4);
  Vec3 a{}, b{};
  Psi_Reference_Vectors(h, UB, a, b, flag);
  if (flag != 0) return;
  float o = omega, c = chi, p = phi;
  if (!turned_setting(z4, z1, a, b, psi, o, c, p)) {
    flag = -1;
    return;
  }
  omega = o, chi = c, phi = p;
}

// Solves the relation of turned_setting for psi: with the setting known, the transpose of F2 times
// G times F1 is X_Rotation(psi), whose second row is (0, cos psi, -sin psi).
void Psi_Of_Setting(const Vec3& r, const Vec3& v, float omega, float chi, float phi, const Mat3& UB, float& psi,
                    int& flag) {
  const Mat3 G = goniometer(omega, chi, phi);
  Vec3 z1 = mat_vec(G, v);
  Vec3 a{}, b{};
  Psi_Reference_Vectors(r, UB, a, b, flag);
  if (flag != 0) return;
  Vec3 p1 = v;
  Mat3 F1{}, F2{};
  Orthonormal_Frame(p1, a, F1, flag);
  if (flag != 0) return;
  Orthonormal_Frame(z1, b, F2, flag);
  if (flag != 0) return;
  const Mat3 R = mat_mul(mat_mul(transpose(F2), G), F1);
  psi = Atan2d_sp(-R[1][2], R[1][1]);
}

void Setting_About_Direct_Axis(float lambda, const Vec3& z4, const Mat3& UB, Vec3& uvw, float& psi, float& chi,
                               float& phi, float& gamma, float& omega, float& nu, int& flag) {
  auto failed = [&](int f) {
    flag = f;
    psi = chi = phi = gamma = omega = nu = 0.0f;
  };
  // Gives the direct lattice vector in the frame of z4, since its dot product with UB h is h .
  // uvw.
  Vec3 g = mat_vec(TELK_Math_3D::Invert_sp(transpose(UB)), uvw);
  if (!(dot(g, g) > 0.0f)) return failed(-1);
  int f = 0;
  Normalize_Vector(g, f);
  float d = dot(g, z4);
  if (d < 0.0f) {
    // The axis is reversed so that its projection on z4 is not negative; uvw changes for the
    // caller too.
    for (int i = 0; i < 3; ++i) g[i] = -g[i], uvw[i] = -uvw[i];
    d = -d;
  }
  const float s = norm(z4);
  if (!(s > 1.0e-4f)) return failed(1);
  const float x = lambda * s / 2.0f;
  if (std::fabs(x) > 1.0f) return failed(2);
  flag = 0;
  const float theta = Asind_sp(x);
  // With the axis along x and omega equal to gamma, the x component of the diffraction vector is
  // sin(gamma) / lambda; it must equal d, so y is sin(gamma).
  const float y = lambda * d;
  if (y > 1.0f) return failed(-1);
  const float gam = std::fabs(theta) <= 45.0f ? Asind_sp(y) : 180.0f - Asind_sp(y);
  float n = 0.0f;
  if (y < 1.0f) {
    const float q = Cosd_sp(2.0f * theta) / Cosd_sp(gam);
    if (std::fabs(q) > 1.0f) return failed(-2);
    n = Acosd_sp(q);
  }
  float c = 0.0f, p = 0.0f;
  Polar_Angles(g, c, p);
  float psi0 = 0.0f;
  Psi_Of_Setting(uvw, g, gam, c, p, UB, psi0, f);
  if (f != 0) return failed(f);
  const Vec3 w = mat_vec(mat_mul(Chi_Rotation(c), Phi_Rotation(p)), z4);
  const Vec3 u = Z1_From_Normal_Beam(lambda, gam, gam, n);
  // Both vectors share their x component d, so a turn about x takes one to the other; the
  // difference of their azimuths about x corrects psi0.
  const float ps = reduce_turn(psi0 - Atan2d_sp(w[2], w[1]) + Atan2d_sp(u[2], u[1]));
  Vec3 a{}, b{};
  Psi_Reference_Vectors(uvw, UB, a, b, f);
  if (f != 0) return failed(-1);
  float o = gam;
  const Vec3 z1 = mat_vec(goniometer(gam, c, p), g);
  if (!turned_setting(g, z1, a, b, ps, o, c, p)) return failed(-1);
  psi = ps;
  chi = c;
  phi = p;
  gamma = gam;
  omega = o;
  nu = n;
}

void Psi_Scan(const Vec3& z, float a, float psi1, float psi2, int n, const TELK_Math_General::Matrix<float>& limits,
              std::vector<float>& psi, std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi,
              std::vector<bool>& inside, Mat3* R) {
  const auto m = static_cast<std::size_t>(std::max(n, 0));
  psi.assign(m, 0.0f), omega.assign(m, 0.0f), chi.assign(m, 0.0f), phi.assign(m, 0.0f), inside.assign(m, false);
  if (n <= 0) return;
  const Vec3 u{0.0f, Sind_sp(a), Cosd_sp(a)};
  Mat3 R0{};
  TELK_Geometry_Calc::Rotation_Onto_Vector(z, u, R0);
  if (R) *R = R0;
  const float step = n > 1 ? (psi2 - psi1) / static_cast<float>(n - 1) : 0.0f;
  for (int i = 0; i < n; ++i) {
    const float p = static_cast<float>(i) * step + psi1;
    const Mat3 T = mat_mul(TELK_Crystal_Metrics::Rot_Matrix(u, p), R0);
    float om = 0.0f, ch = 0.0f, ph = 0.0f;
    TELK_Geometry_Calc::Init_Err_Geometry();
    TELK_Geometry_Calc::Get_OmegaChiPhi(T, om, ch, ph, std::string("D"));
    if (TELK_Geometry_Calc::Err_Geometry) {
      std::cout << text::rtrim(TELK_Geometry_Calc::Err_Geometry_Mess) << '\n';
      continue;
    }
    const std::array<float, 3> s1{om, ch, ph};
    // Adding 180 to omega and phi and negating chi gives the same rotation, so this setting is
    // tried when the first breaks a limit.
    const std::array<float, 3> s2{Reduce_Angle_180(om + 180.0f), Reduce_Angle_180(-ch), Reduce_Angle_180(ph + 180.0f)};
    const auto k = static_cast<std::size_t>(i);
    if (TELK_Math_General::In_Limits_sp(3, limits, s1)) {
      omega[k] = om, chi[k] = ch, phi[k] = ph, psi[k] = p, inside[k] = true;
    } else if (TELK_Math_General::In_Limits_sp(3, limits, s2)) {
      omega[k] = om + 180.0f, chi[k] = -ch, phi[k] = ph + 180.0f, psi[k] = p, inside[k] = true;
    } else {
      // Outside the limits the angles are still reported, but psi stays 0 and inside false.
      omega[k] = om, chi[k] = ch, phi[k] = ph;
    }
  }
}

// ---- Normal beam

void Normal_Beam_Angles(float lambda, const Vec3& z2, float& gamma, float& omega, float& nu, int& flag) {
  gamma = omega = nu = 0.0f;
  const float s = norm(z2);
  const float x = lambda * s / 2.0f;
  if (!(s > 1.0e-4f)) {
    flag = 1;
    return;
  }
  if (std::fabs(x) > 1.0f) {
    flag = 2;
    return;
  }
  flag = 0;
  const float theta = Asind_sp(x);
  const float r = std::sqrt(z2[0] * z2[0] + z2[1] * z2[1]);
  if (!(r > 1.0e-10f)) {
    flag = -1;
    return;
  }
  const float st = Sind_sp(theta);
  // Diffraction requires the y component after omega to be -2 sin(theta)^2 / lambda; q is its size
  // relative to r, and above 1 no omega can reach it.
  const float q = 2.0f * st * st / (r * lambda);
  if (q > 1.0f) {
    flag = -2;
    return;
  }
  float om = -Asind_sp(q) - Atan2d_sp(z2[1], -z2[0]);
  const Vec3 v = Z1_From_Z2(z2, om);
  // Two omegas give that y component; this step swaps to the one with positive x, which matches a
  // positive gamma.
  if (!(v[0] > 0.0f)) om -= 2.0f * Atan2d_sp(-v[0], -v[1]);
  omega = reduce_turn(om);
  nu = Asind_sp(lambda * z2[2]);
  gamma = Acosd_sp(Cosd_sp(2.0f * theta) / Cosd_sp(nu));
}

void Normal_Beam_Angles_Z4(float lambda, const Vec3& z4, float chi, float phi, float& gamma, float& omega, float& nu,
                           int& flag) {
  Normal_Beam_Angles(lambda, Z2_From_Z4(z4, chi, phi), gamma, omega, nu, flag);
}

void Normal_Beam_Setting_HKL(float lambda, const Mat3& UB, const Vec3& h, int& solution, std::array<float, 4>& angles,
                             int& flag, const Vec3* offsets, std::optional<int> nu_sign) {
  angles.fill(0.0f);
  const float sgn = static_cast<float>(nu_sign.value_or(1));
  if (solution == 0) solution = 1;
  const float S = static_cast<float>(solution);
  const Vec3 z = mat_vec(UB, h);
  const float r2 = z[0] * z[0] + z[1] * z[1];
  const float s = std::sqrt(z[2] * z[2] + r2);
  if (s < 1.0e-6f) {
    flag = 4;
    return;
  }
  if (std::fabs(lambda * s / 2.0f) > 1.0f) {
    flag = 1;
    return;
  }
  flag = 0;
  const float theta = Asind_sp(lambda * s / 2.0f);
  const float sn = z[2] * sgn * lambda;
  if (std::fabs(sn) > 1.0f || r2 < 1.0e-5f) {
    flag = 2;
    return;
  }
  const float cn = std::sqrt(1.0f - sn * sn);
  // The in-plane length fixes gamma: lambda^2 r2 = 1 + cn^2 - 2 cn cos(gamma).
  const float cg = ((1.0f - lambda * lambda * r2) + cn * cn) / (2.0f * cn);
  if (std::fabs(cg) > 1.0f) {
    flag = 3;
    return;
  }
  const float A = 1.0f - cn * cg;
  const float B = S * S * cn * std::sqrt(1.0f - cg * cg);
  angles[0] = S * Acosd_sp(cg);
  angles[1] = Atan2d_sp((z[1] * B + z[0] * A) * S, z[0] * B - z[1] * A);
  angles[2] = Asind_sp(sn);
  angles[3] = S * theta;
  if (offsets)
    for (int i = 0; i < 3; ++i) angles[i] += (*offsets)[i];
}

// The crystal stays fixed and the wavelength is solved for: z2 = (1,-1,0) has S = 2, so lambda =
// 1, gamma = 90 and nu = 0. flag is written only on failure, so the caller clears it first.
void Laue_Angles(const Vec3& z2, float& lambda, float& gamma, float& nu, int& flag) {
  const float S = dot(z2, z2);
  if (!(-2.0f * z2[1] > 0.0f) || !(S > 0.0f)) {
    lambda = gamma = nu = 0.0f;
    flag = 1;
    return;
  }
  lambda = -2.0f * z2[1] / S;
  const float sn = z2[2] * lambda;
  if (std::fabs(sn) == 1.0f) {
    nu = 90.0f;
    gamma = 0.0f;
    return;
  }
  if (std::fabs(sn) < 1.0f) {
    const float c = std::sqrt(1.0f - sn * sn);
    if (std::fabs(z2[0] * lambda / c) <= 1.0f) {
      nu = Asind_sp(sn);
      gamma = Atan2d_sp(z2[0] * lambda / c, (1.0f + z2[1] * lambda) / c);
      return;
    }
  }
  nu = gamma = 0.0f;
  flag = 1;
}

void Angles_Fixed_Nu(float lambda, const Vec3& z4, float nu, float& chi, float& phi, float& gamma, float& omega,
                     int& flag) {
  float chiv = 0.0f, phiv = 0.0f;
  Polar_Angles(z4, chiv, phiv);
  phi = phiv;
  auto failed = [&](int f) {
    flag = f;
    chi = phi = gamma = omega = 0.0f;
  };
  const float s = norm(z4);
  if (!(s > 1.0e-4f)) return failed(1);
  if (std::fabs(lambda * s / 2.0f) > 1.0f) return failed(2);
  flag = 0;
  const float theta = Asind_sp(lambda * s / 2.0f);
  // cos(2 theta) = cos(gamma) cos(nu); at nu near 90 the right side is 0, so only theta = 45 can
  // be set and gamma is fixed at 90.
  if (std::fabs(Cosd_sp(nu)) > 1.0e-4f) {
    const float c = Cosd_sp(2.0f * theta) / Cosd_sp(nu);
    if (std::fabs(c) > 1.0f) return failed(-2);
    gamma = Acosd_sp(c);
    const Vec3 q = Z1_From_Gamma_Nu(lambda, gamma, nu);
    omega = Atan2d_sp(-q[1], q[0]);
    const float t = Asind_sp(Sind_sp(nu) / (2.0f * Sind_sp(theta)));
    // phi brings z4 into the xz plane at elevation chiv, and chi lowers it to t, the elevation
    // that nu demands.
    chi = reduce_turn(chiv - t);
  } else if (theta > 44.99f && theta < 45.01f) {
    gamma = 90.0f;
    omega = 90.0f;
    chi = reduce_turn(chiv - 45.0f * sign_of(nu));
  } else {
    failed(-1);
  }
}

// Takes two_theta, omega, chi, phi and returns gamma, omega, nu. fc[1] is not read, as a bisecting
// setting is assumed. two_theta 60, chi 30 and phi 0 give nu = 30, gamma = 54.74 and omega =
// 35.26.
void Four_Circle_To_Normal_Beam(const std::array<float, 4>& fc, std::array<float, 3>& nb, int& flag) {
  flag = 0;
  const float s = Sind_sp(fc[0] / 2.0f);
  const float sn = 2.0f * Sind_sp(fc[2]) * s;
  nb[2] = sn;
  if (std::fabs(sn) > 1.0f) {
    flag = 1;
    return;
  }
  const float nu = std::fabs(Asind_sp(sn)) * (fc[2] < 0.0f ? -1.0f : 1.0f);
  nb[2] = nu;
  const float c = Cosd_sp(fc[0]) / Cosd_sp(nu);
  nb[0] = c;
  if (std::fabs(c) > 1.0f) {
    flag = 2;
    return;
  }
  const float sg = fc[0] < 0.0f ? -1.0f : 1.0f;
  nb[0] = Acosd_sp(c) * sg;
  const float sv = Sind_sp(nu);
  const float q = 2.0f * s * s / std::sqrt(4.0f * s * s - sv * sv);
  // At chi = 90 the root above vanishes or turns NaN through rounding; the negated test catches an
  // infinite q and a NaN alike.
  if (!(std::fabs(q) <= 1.0f)) {
    flag = 3;
    return;
  }
  nb[1] = fc[3] - (Acosd_sp(q) - 90.0f) * sg;
}

// Inverts the function above: gamma 54.74, omega 35.26 and nu 30 return two_theta 60, chi 30 and
// phi 0. There is no flag, and gamma and nu must not both be 0, because st is a divisor.
void Normal_Beam_To_Four_Circle(const std::array<float, 3>& nb, std::array<float, 4>& fc) {
  const float sg = nb[0] < 0.0f ? -1.0f : 1.0f;
  const float t = Acosd_sp(Cosd_sp(nb[0]) * Cosd_sp(nb[2])) * sg;
  fc[0] = t;
  fc[1] = t / 2.0f;
  const float st = Sind_sp(t / 2.0f);
  const float sv = Sind_sp(nb[2]);
  fc[2] = std::fabs(Asind_sp(sv / (2.0f * st))) * (nb[2] < 0.0f ? -1.0f : 1.0f);
  fc[3] = (Acosd_sp(2.0f * st * st / std::sqrt(4.0f * st * st - sv * sv)) - 90.0f) * sg + nb[1];
}

}  // namespace TELK_Diffractometer_Geometry
