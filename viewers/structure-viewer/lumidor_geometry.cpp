// Vector operations, quaternions, the display box, coordinates, the
// trackball, the unit cell and the quality of the unit primitives.
#include <algorithm>
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

namespace {
// Supplies the scene's mathematics: vector, quaternion and colour functions beside setters that
// store their results in Scene. Fractional positions are brought into the cell, shifted by lattice
// translations, tested against the box and made Cartesian with the matrix Set_Cell builds. Box and
// cell together fix the view centre and scene size, so a change of either recomputes both.
// Set_Cell and the quality setters flag what has to be rebuilt and draw nothing themselves. Angles
// passed in or out are in degrees, and quaternions hold the scalar part first.
constexpr float kDeg = 57.29578f;
}

Vec3 Unit_Vector(const Vec3& a) {
  const float r = Vector_Length(a);
  return {a[0] / r, a[1] / r, a[2] / r};
}
float Vector_Length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
float Dot_Product(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Returns length, azimuth and elevation above the xy plane. A vector along z has no azimuth and
// gets 0; a zero vector gives {0, 0, 90}. The clamp keeps rounding from pushing the argument of
// acos past 1.
Vec3 Direction_Angles(const Vec3& a) {
  const float r = Vector_Length(a);
  const float az = (a[0] == 0.0f && a[1] == 0.0f) ? 0.0f : std::atan2(a[1], a[0]) * kDeg;
  const float el = r == 0.0f ? 90.0f : 90.0f - std::acos(std::clamp(a[2] / r, -1.0f, 1.0f)) * kDeg;
  return {r, az, el};
}

Quat Quaternion_Product(const Quat& a, const Quat& b) {
  const Vec3 u{a[1], a[2], a[3]}, v{b[1], b[2], b[3]};
  const Vec3 c = TELK_Math_3D::Cross_Product_sp(u, v);
  return {a[0] * b[0] - Dot_Product(u, v), a[0] * v[0] + b[0] * u[0] + c[0], a[0] * v[1] + b[0] * u[1] + c[1],
          a[0] * v[2] + b[0] * u[2] + c[2]};
}

// The half angle goes into the quaternion, and dividing the sine by the axis length means the axis
// need not be normalised. An axis too short to give a direction yields the identity.
Quat Quaternion_From_Axis_Angle(float angle, const Vec3& axis) {
  const float l = Vector_Length(axis);
  if (l < 1e-8f) return {1, 0, 0, 0};
  const float h = angle / kDeg / 2.0f, s = std::sin(h) / l;
  return {std::cos(h), axis[0] * s, axis[1] * s, axis[2] * s};
}

void Quaternion_To_Axis_Angle(const Quat& q, float& angle, Vec3& axis) {
  angle = 2.0f * std::acos(std::clamp(q[0], -1.0f, 1.0f)) * kDeg;
  const float s = std::sin(angle / kDeg / 2.0f);
  axis = {q[1], q[2], q[3]};
  // Near a zero angle the sine vanishes and the axis is undefined, so the vector part is then
  // returned unscaled.
  if (std::fabs(s) > 1e-10f)
    for (float& x : axis) x /= s;
}

// For a unit quaternion. The sixteen values run column by column: the first four are the image of
// the x axis.
Mat4 Quaternion_To_Matrix(const Quat& q) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,
          2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,
          2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,
          0, 0, 0, 1};
}

// Forms q v q*, where the conjugate stands for the inverse, which holds for unit quaternions only.
// In a product a b it is therefore b that turns the vector first.
Vec3 Rotate_By_Quaternion(const Quat& q, const Vec3& v) {
  const Quat r = Quaternion_Product(Quaternion_Product(q, {0, v[0], v[1], v[2]}), {q[0], -q[1], -q[2], -q[3]});
  return {r[1], r[2], r[3]};
}

// ---- Box and coordinates

namespace {
// Needs s.Box to be set. With a cell the size is the longest box edge in cell lengths, whatever
// the cell angles; without one the box limits are taken as lengths directly.
void centre_and_size(Scene& s) {
  const auto& b = *s.Box;
  s.View_Centre = Frac_To_Cart(s, {(b[0] + b[1]) * 0.5f, (b[2] + b[3]) * 0.5f, (b[4] + b[5]) * 0.5f});
  const float ex = b[1] - b[0], ey = b[3] - b[2], ez = b[5] - b[4];
  if (s.Cell)
    s.Scene_Size = std::max({ex * s.Cell->a, ey * s.Cell->b, ez * s.Cell->c});
  else
    s.Scene_Size = std::max({ex, ey, ez});
}
}  // namespace

void Set_Box(Scene& s, float x1, float x2, float y1, float y2, float z1, float z2) {
  s.Box = std::array<float, 6>{x1, x2, y1, y2, z1, z2};
  s.Box_Changed = true;
  centre_and_size(s);
}

void Reset_Box(Scene& s) {
  s.Box = std::array<float, 6>{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
  centre_and_size(s);
}

// The scene is not const because a missing box is first set to the default limits.
bool In_Box(Scene& s, const Vec3& p) {
  if (!s.Box) Reset_Box(s);
  const auto& b = *s.Box;
  // A position on a face is inside: the tolerance takes the rounding of a
  // lattice copy (0.1 + 1 against 1.1).
  constexpr float tol = 1e-5f;
  return b[0] - tol <= p[0] && p[0] <= b[1] + tol && b[2] - tol <= p[1] && p[1] <= b[3] + tol && b[4] - tol <= p[2] &&
         p[2] <= b[5] + tol;
}

Vec3 Cell_Position(const Vec3& x) {
  Vec3 r = x;
  for (float& v : r) {
    // Values already in range stay bit for bit as they are, so reducing a position twice changes
    // nothing.
    if (v >= 0.0f && v < 1.0f) continue;
    const double d = static_cast<double>(v);
    v = static_cast<float>(d - std::floor(d));
    // A tiny negative value such as -1e-9 becomes 1 - 1e-9, which rounds to 1 as a float; it has
    // to wrap to 0 to stay below 1.
    if (v >= 1.0f) v = 0.0f;
  }
  return r;
}

Vec3 Frac_To_Cart(const Scene& s, const Vec3& p) {
  if (!s.Cell) return p;
  const auto& M = s.Cell->Cart_Matrix;
  Vec3 r{};
  // The rows of the matrix are the cell edges, so the position is the sum of the edges weighted by
  // its fractions.
  for (std::size_t i = 0; i < 3; ++i) r[i] = M[0][i] * p[0] + M[1][i] * p[1] + M[2][i] * p[2];
  return r;
}

std::vector<Vec3> Frac_To_Cart_List(const Scene& s, const std::vector<Vec3>& p) {
  std::vector<Vec3> r(p.size());
  std::transform(p.begin(), p.end(), r.begin(), [&](const Vec3& x) { return Frac_To_Cart(s, x); });
  return r;
}

// Maps a window pixel to the unit sphere, with y turned upwards: in a window 200 wide, x = 150
// gives 0.5. Points beyond the sphere's outline are drawn back to its rim, where z is 0. Width and
// height must be positive.
Vec3 Trackball_Point(int x, int y, int width, int height) {
  float px = x < 0 ? -1.0f : x > width ? 1.0f : static_cast<float>(2 * x - width) / static_cast<float>(width);
  float py = y < 0 ? 1.0f : y > height ? -1.0f : static_cast<float>(height - 2 * y) / static_cast<float>(height);
  const float r = std::sqrt(px * px + py * py);
  if (r > 1.0f) return {px / r, py / r, 0.0f};
  return {px, py, std::sqrt(std::max(0.0f, 1.0f - px * px - py * py))};
}

Quat Trackball_Rotation(const Vec3& p1, const Vec3& p2) {
  const Vec3 axis = Unit_Vector(TELK_Math_3D::Cross_Product_sp(p1, p2));
  const float d = Vector_Length({p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]});
  // Equal points have no usable axis, so this return must come before the axis is read.
  if (d <= 1e-8f) return {1, 0, 0, 0};
  // h is half the turn in radians: points a distance 1 apart turn the model by 112.5 degrees.
  const float h = 112.5f * d * 0.008726646f;
  return {std::cos(h), axis[0] * std::sin(h), axis[1] * std::sin(h), axis[2] * std::sin(h)};
}

void Reset_Rotation(Scene& s) {
  s.Model_Rotation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  s.Model_Rotation_Start = s.Model_Rotation;
}

void Pan_View(Scene& s, int x0, int y0, int x1, int y1) {
  s.Pan_Offset[0] += x1 - x0;
  s.Pan_Offset[1] += y0 - y1;
}

// Truncation goes towards zero, so lo and hi must widen the range to reach copies beyond the
// limits. Limits -0.15 and 1.15 with lo = -1 and hi = 1 give -1 to 2; an atom at 0.9 needs that -1
// to appear at -0.1.
std::array<int, 2> Translations(float lo_limit, float hi_limit, int lo, int hi) {
  return {static_cast<int>(std::trunc(lo_limit)) + lo, static_cast<int>(std::trunc(hi_limit)) + hi};
}

std::vector<Vec3> Copy_Translations(Scene& s, int lo, int hi) {
  if (s.Molecule_Mode) return {Vec3{0, 0, 0}};
  if (!s.Box) Reset_Box(s);
  const auto& b = *s.Box;
  const auto X = Translations(b[0], b[1], lo, hi), Y = Translations(b[2], b[3], lo, hi), Z = Translations(b[4], b[5], lo, hi);
  std::vector<Vec3> t;
  for (int i = X[0]; i <= X[1]; ++i)
    for (int j = Y[0]; j <= Y[1]; ++j)
      for (int k = Z[0]; k <= Z[1]; ++k) t.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
  return t;
}

bool Copy_In_Box(Scene& s, const Vec3& p) { return s.Molecule_Mode || In_Box(s, p); }

// ---- Cell

namespace {
float luminance(const Colour& c) {
  auto lin = [](float v) { return std::pow(std::clamp(v, 0.0f, 1.0f), 2.2f); };
  return 0.2126f * lin(c[0]) + 0.7152f * lin(c[1]) + 0.0722f * lin(c[2]);
}
}  // namespace

// The ratio runs from 1 for equal luminances to 21 for black against white.
float Contrast(const Colour& a, const Colour& b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Colour Axis_Label_Colour(const Colour& axis, const Colour& background) {
  // At luminance 0.18 black reaches a contrast of 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 = 4.57.
  // Going towards black above it and white below it therefore meets the 4.5 asked for by the last
  // step at the latest.
  const bool light = luminance(background) > 0.18f;
  Colour c = axis;
  for (int step = 0; step <= 20; ++step) {
    const float t = static_cast<float>(step) / 20.0f;
    for (std::size_t i = 0; i < 3; ++i) c[i] = light ? axis[i] * (1 - t) : axis[i] + (1 - axis[i]) * t;
    if (Contrast(c, background) >= 4.5f) break;
  }
  c[3] = 1.0f;
  return c;
}

bool Cell_Closes(const Vec3& l, const Vec3& ang) {
  if (!std::all_of(l.begin(), l.end(), [](float v) { return v > 0; }) ||
      !std::all_of(ang.begin(), ang.end(), [](float v) { return v > 0 && v < 180; }))
    return false;
  const double k = 0.017453292519943295;
  const double ca = std::cos(ang[0] * k), cb = std::cos(ang[1] * k), cg = std::cos(ang[2] * k);
  // This is the squared volume of a cell with unit edges. Three right angles give 1; three angles
  // of 120 degrees give 1 - 0.75 - 0.25 = 0, a flat cell, which is refused.
  return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 1e-6;
}

bool Set_Cell(Scene& s, const Vec3& l, const Vec3& ang) {
  if (!s.Box) Reset_Box(s);
  // Angles that close no cell would give a volume that is no number (or
  // none) and every position with it: the cell as it was is kept.
  if (!Cell_Closes(l, ang)) return false;
  const float k = 0.017453292f;
  const float ca = std::cos(ang[0] * k), cb = std::cos(ang[1] * k), cg = std::cos(ang[2] * k), sg = std::sin(ang[2] * k);
  const float radicand = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  // The axes display is created along with the first cell; later calls keep its settings.
  if (!s.Cell) s.Cell = Cell_Display{}, s.Axes = Axes_Display{};
  auto& c = *s.Cell;
  c.a = l[0], c.b = l[1], c.c = l[2], c.alpha = ang[0], c.beta = ang[1], c.gamma = ang[2];
  const float V = l[0] * l[1] * l[2] * std::sqrt(radicand);
  c.Cell_Volume = V;
  // Edge a lies along x and b in the xy plane, and the z part of c is the volume over the base
  // area. Unit_Matrix holds the same directions with each edge divided by its length.
  c.Cart_Matrix = {Vec3{l[0], 0, 0}, Vec3{l[1] * cg, l[1] * sg, 0},
                   Vec3{l[2] * cb, l[2] * (ca - cb * cg) / sg, V / (l[0] * l[1] * sg)}};
  c.Unit_Matrix = {Vec3{1, 0, 0}, Vec3{cg, sg, 0}, Vec3{cb, (ca - cb * cg) / sg, V / (l[0] * l[1] * l[2] * sg)}};
  TELK_Crystal_Metrics::Set_Crystal_Cell(l, ang, s.Cell_Metrics);
  s.Cell_Changed = true;
  s.Axes_Stale = true;
  // Has to follow the new matrix, which the view centre is computed with.
  centre_and_size(s);
  return true;
}

// ---- Quality of the unit primitives

void Set_Chosen_Quality(Scene& s) {
  s.Sphere_Slices = s.User_Sphere_Slices, s.Bond_Slices = s.User_Bond_Slices, s.Bond_Stacks = s.User_Bond_Stacks;
  s.Arrow_Slices = s.User_Arrow_Slices, s.Arrow_Stacks = s.User_Arrow_Stacks;
  s.Primitives_Stale = s.Arrow_Stale = true;
}

// Leaves the User_ values alone, so that Set_Chosen_Quality can bring the chosen quality back.
void Set_Fast_Quality(Scene& s) {
  s.Arrow_Slices = 6, s.Arrow_Stacks = 1, s.Bond_Slices = 2, s.Bond_Stacks = 1, s.Sphere_Slices = 6;
  s.Primitives_Stale = s.Arrow_Stale = true;
}

void Set_Quality(Scene& s, int n) {
  if (n < 6 || n > 60) return;
  s.Sphere_Slices = s.Bond_Slices = s.Arrow_Slices = n;
  s.User_Sphere_Slices = s.User_Bond_Slices = s.User_Arrow_Slices = n;
  // The stacks do not depend on n; copying them undoes the single stacks of Set_Fast_Quality.
  s.Bond_Stacks = s.User_Bond_Stacks, s.Arrow_Stacks = s.User_Arrow_Stacks;
  s.Graphic_Quality = n;
  s.Primitives_Stale = s.Arrow_Stale = true;
}

void Set_Moment_Radius(Scene& s, int n) {
  if (n < 5) return;
  s.Moment_Radius = n / 100.0;
  s.Arrow_Stale = true;
}

void Set_Arrow_Width(Scene& s, int n) {
  // n counts hundredths, and a width below the present moment radius is refused.
  if (n < 5 || s.Moment_Radius > n / 100.0) return;
  s.Arrow_Width = n / 100.0;
  s.Arrow_Stale = true;
}

void Set_Head_Length(Scene& s, int n) {
  if (n < 5 || n > 95) return;
  // n is the head's share in percent, while the field keeps what is left: n = 30 stores 0.7.
  s.Arrow_Length = (100 - n) / 100.0;
  s.Arrow_Stale = true;
}

}  // namespace lumidor
