// Area-detector pixels: flat and cylindrical detectors, time-of-flight
// detectors and the diffraction vector of a pixel of a single-crystal numor.
#include <numbers>

#include "lib/io/diffractometer_geometry/geometry_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Diffractometer_Geometry {

using namespace detail;
namespace ID = TELK_Instrument_Data;

// Converts area-detector pixels to the angles gamma and nu and back, working from module-wide
// records. Set_Detector_Geometry fills Detector_Geometry and must run before the conversions that
// read it, which raise flag to -1 on an unusable record. Pixel_To_Z4 sends a pixel through the
// same pixel_angles step and on to Z4_From_Normal_Beam, taking the wavelength from the current
// orientation. The time-of-flight conversion reads TOF_Detector instead and ties flight time to
// wavelength.
Detector_Geometry_Type Detector_Geometry;
bool Detector_Geometry_Set = false;
TOF_Detector_Type TOF_Detector;

namespace {

constexpr float to_rad = std::numbers::pi_v<float> / 180.0f;
constexpr float to_deg = 180.0f / std::numbers::pi_v<float>;

// Both limits are exclusive, so the outermost rows and columns count as off: with N_Horiz = 256,
// px must lie strictly between 0 and 255.
bool on_detector(const Detector_Geometry_Type& g, float px, float pz) {
  return px > 0.0f && px < static_cast<float>(g.N_Horiz - 1) && pz > 0.0f && pz < static_cast<float>(g.N_Vert - 1);
}

bool usable(const Detector_Geometry_Type& g) {
  return g.Detector_Kind >= 1 && g.Detector_Kind <= 3 && g.Distance > 0.0f &&
         g.Pixel_Width != 0.0f && g.Pixel_Height != 0.0f;
}

// Pixel to angles; false when the geometry cannot serve.
bool pixel_angles(float gamma0, float px, float pz, float& gamma, float& nu, float& x, float& z) {
  const auto& g = Detector_Geometry;
  if (!usable(g)) return false;
  const float xc = static_cast<float>(g.N_Horiz - 1) / 2.0f, zc = static_cast<float>(g.N_Vert - 1) / 2.0f;
  x = (xc - px) * g.Pixel_Width;
  const float X = g.X_Offset + x;
  const float D = g.Distance;
  switch (g.Detector_Kind) {
    case 1: {
      z = (zc - pz) * g.Pixel_Height;
      // z is an arc length on a vertical curve of radius D, so z / D is the elevation in radians.
      const float alpha = z / D;
      const float Y = D * std::cos(alpha) + g.Y_Offset, Z = D * std::sin(alpha) + g.Z_Offset;
      gamma = gamma0 + Atan2d_sp(X, Y);
      nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
      return true;
    }
    case 2: {
      // The flat detector counts pz upwards, the opposite of the two curved kinds; the inverse
      // conversion repeats this sign.
      z = (pz - zc) * g.Pixel_Height;
      const float Y = D + g.Y_Offset, Z = g.Z_Offset + z;
      gamma = gamma0 + Atan2d_sp(X, Y);
      nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
      return true;
    }
    // Only kind 3 gets here, as usable bars the rest. The curve is horizontal, so X is an arc and
    // X / Y an angle in radians.
    default: {
      z = (zc - pz) * g.Pixel_Height;
      const float Y = D + g.Y_Offset, Z = g.Z_Offset + z;
      if (Y == 0.0f) return false;
      gamma = gamma0 + (X / Y) * to_deg;
      nu = Atan2d_sp(Z, Y);
      return true;
    }
  }
}

}  // namespace

// The six values count only together: if one is absent, those given are ignored and the whole
// record comes from the current instrument, offsets included.
void Set_Detector_Geometry(std::optional<float> distance, std::optional<float> pixel_width,
                           std::optional<float> pixel_height, std::optional<int> n_horiz, std::optional<int> n_vert,
                           std::optional<int> kind) {
  auto& g = Detector_Geometry;
  if (distance && pixel_width && pixel_height && n_horiz && n_vert && kind) {
    g.Distance = *distance;
    g.Pixel_Width = *pixel_width;
    g.Pixel_Height = *pixel_height;
    g.N_Horiz = *n_horiz;
    g.N_Vert = *n_vert;
    g.Detector_Kind = *kind;
    g.X_Offset = g.Y_Offset = g.Z_Offset = 0.0f;
  } else {
    const auto& I = ID::Current_Instrm;
    g.X_Offset = I.Det_Offsets[0];
    g.Y_Offset = I.Det_Offsets[1];
    g.Z_Offset = I.Det_Offsets[2];
    g.Distance = I.Dist_Det;
    g.Pixel_Width = I.Cathode_Gap;
    g.Pixel_Height = I.Anode_Gap;
    g.N_Horiz = I.Horiz_Pixels;
    g.N_Vert = I.Vert_Pixels;
    g.Detector_Kind = I.Det_Kind;
  }
  Detector_Geometry_Set = true;
}

// A direction of zero or more goes from pixel to angles, a negative one back. Only the way back
// tests that the pixel lies on the detector, and it leaves px and pz in place when that test
// fails.
void Convert_Detector_Pixel(int direction, float gamma0, float& gamma, float& nu, float& x, float& z, float& px,
                            float& pz, int& flag) {
  flag = 0;
  const auto& g = Detector_Geometry;
  if (!usable(g)) {
    flag = -1;
    return;
  }
  if (direction >= 0) {
    if (!pixel_angles(gamma0, px, pz, gamma, nu, x, z)) flag = -1;
    return;
  }
  const float xc = static_cast<float>(g.N_Horiz - 1) / 2.0f, zc = static_cast<float>(g.N_Vert - 1) / 2.0f;
  const float dg = gamma - gamma0, tg = std::tan(dg * to_rad), tn = std::tan(nu * to_rad);
  const float D = g.Distance, Xo = g.X_Offset, Yo = g.Y_Offset, Zo = g.Z_Offset;
  switch (g.Detector_Kind) {
    case 1: {
      const float B = std::sqrt(tg * tg + 1.0f);
      // From Z = B tn Y with Y = D cos(alpha) + Yo and Z = D sin(alpha) + Zo, sin(alpha - atan(B
      // tn)) equals arg. With dg = nu = 0, Yo = 0, Zo = 10 and D = 1000, arg is -0.01 and z comes
      // out near -10, which cancels the offset.
      const float arg = (B * tn * Yo - Zo) / (D * std::sqrt(1.0f + B * B * tn * tn));
      // Written as a negation so that a NaN fails too, before asin sees it.
      if (!(std::fabs(arg) <= 1.0f)) {
        flag = -1;
        return;
      }
      const float alpha = std::atan(B * tn) + std::asin(arg);
      z = alpha * D;
      x = tg * (Yo + D * std::cos(alpha)) - Xo;
      pz = zc - z / g.Pixel_Height;
      px = xc - x / g.Pixel_Width;
      break;
    }
    case 2:
      x = tg * (Yo + D) - Xo;
      z = tn * (Yo + D) / std::cos(dg * to_rad) - Zo;
      px = xc - x / g.Pixel_Width;
      pz = zc + z / g.Pixel_Height;
      break;
    default:
      z = tn * (Yo + D) - Zo;
      x = dg * to_rad * (Yo + D) - Xo;
      px = xc - x / g.Pixel_Width;
      pz = zc - z / g.Pixel_Height;
      break;
  }
  if (!on_detector(g, px, pz)) flag = -1;
}

// flag is written only on failure, so the caller has to clear it first. The curve equations are
// those of kind 1.
void Convert_Detector_Pixel_Vertical(int direction, float& gamma, float& nu, float& px, float& pz, int& flag) {
  const auto& g = Detector_Geometry;
  if (!usable(g)) {
    flag = -1;
    return;
  }
  const float xc = static_cast<float>(g.N_Horiz - 1) / 2.0f, zc = static_cast<float>(g.N_Vert - 1) / 2.0f;
  const float D = g.Distance;
  if (direction < 0) {
    // This column makes X zero, so it lies in the vertical plane through the detector's own gamma.
    px = xc + g.X_Offset / g.Pixel_Width;
    if (!(px > 0.0f && px < static_cast<float>(g.N_Horiz - 1))) {
      flag = -1;
      return;
    }
    const float arg = (g.Z_Offset * Cosd_sp(nu) - g.Y_Offset * Sind_sp(nu)) / D;
    if (!(std::fabs(arg) <= 1.0f)) {
      flag = -1;
      return;
    }
    const float beta = std::asin(arg);
    pz = zc - D * (nu * to_rad - beta) / g.Pixel_Height;
    if (!(pz > 0.0f && pz < static_cast<float>(g.N_Vert - 1))) flag = -1;
    return;
  }
  const float X = g.X_Offset + (xc - px) * g.Pixel_Width;
  const float alpha = (zc - pz) * g.Pixel_Height / D;
  const float Y = D * std::cos(alpha) + g.Y_Offset, Z = D * std::sin(alpha) + g.Z_Offset;
  // gamma enters as the detector angle and leaves as that of the pixel, so a second call must
  // start from the detector angle again.
  gamma = gamma + Atan2d_sp(X, Y);
  nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
}

void Pixel_To_Z4(int vertical, int horizontal, int frame, const ID::SXTAL_Numor_Type& numor, Vec3& z4, int& flag) {
  flag = 0;
  z4 = {0.0f, 0.0f, 0.0f};
  float phi = numor.Angles[0], chi = numor.Angles[1], omega = numor.Angles[2], gamma0 = numor.Angles[3];
  const std::string scan = text::rtrim(numor.Scan_Type);
  const auto& P = numor.Per_Frame_Values;
  auto value = [&](int row, float& v) {  // row counted from 1
    if (frame < 1 || frame > P.cols() || row > P.rows()) return false;
    v = P(row - 1, frame - 1);
    return true;
  };
  // Scan types other than the three below keep the header angles for each frame.
  bool ok = true;
  if (scan == "omega") ok = value(4, omega);
  else if (scan == "phi") ok = value(4, phi);
  else if (scan == "q-scan") ok = value(4, gamma0) && value(5, omega) && value(6, chi) && value(7, phi);
  float gamma = 0.0f, nu = 0.0f, x = 0.0f, z = 0.0f;
  const float lambda = ID::Current_Orient.Wave;
  if (!ok || !(lambda > 0.0f) ||
      !pixel_angles(gamma0, static_cast<float>(horizontal), static_cast<float>(vertical), gamma, nu, x, z)) {
    flag = -1;
    return;
  }
  z4 = Z4_From_Normal_Beam(lambda, chi, phi, gamma, omega, nu);
}

// Here pixels count from the detector centre, and Width and Height span the whole detector: with
// Width 320 and N_Horiz 64, px = 10 gives x = 50. flag is written only on failure.
void Convert_TOF_Detector_Pixel(int direction, float gamma0, float& lambda, float& nu, float& gamma, float& x,
                                float& z, float& px, float& t, float& pz, int& flag) {
  const auto& d = TOF_Detector;
  const float D = d.Distance + d.Y_Offset;
  auto on = [&](float a, float b) {
    return std::fabs(a) <= static_cast<float>(d.N_Horiz / 2) && std::fabs(b) <= static_cast<float>(d.N_Vert / 2);
  };
  if (d.Width == 0.0f || d.Height == 0.0f || d.N_Horiz == 0 || d.N_Vert == 0) {
    flag = -1;
    return;
  }
  if (direction < 0) {
    const float dg = gamma - gamma0;
    if (!(std::fabs(dg) < 90.0f)) {
      flag = -1;
      return;
    }
    const float tg = std::tan(dg * to_rad);
    const float X = D * tg;
    x = X - d.X_Offset;
    px = x * static_cast<float>(d.N_Horiz) / d.Width;
    const float Z = std::sqrt(tg * tg + 1.0f) * D * std::tan(nu * to_rad);
    z = Z - d.Z_Offset;
    pz = z * static_cast<float>(d.N_Vert) / d.Height;
    if (on(px, pz) && d.TOF_Factor != 0.0f)
      t = ((std::sqrt(X * X + D * D + Z * Z) + d.Primary_Path) * lambda) / d.TOF_Factor - d.Time_Offset;
    else
      flag = -1;
    return;
  }
  if (!on(px, pz)) {
    flag = -1;
    return;
  }
  x = px * d.Width / static_cast<float>(d.N_Horiz);
  z = pz * d.Height / static_cast<float>(d.N_Vert);
  const float X = d.X_Offset + x, Z = d.Z_Offset + z;
  gamma = gamma0 + Atan2d_sp(X, D);
  nu = Atan2d_sp(Z, std::sqrt(X * X + D * D));
  // Wavelength is the corrected time multiplied by TOF_Factor over the total path, primary path
  // plus pixel distance; the negative direction solves the same relation for t.
  lambda = ((d.Time_Offset + t) * d.TOF_Factor) / (std::sqrt(Z * Z + X * X + D * D) + d.Primary_Path);
}

}  // namespace TELK_Diffractometer_Geometry
