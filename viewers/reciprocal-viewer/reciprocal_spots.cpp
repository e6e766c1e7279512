// Spot builders: the electron-diffraction file and its planes' points, and the
// scattering vectors of diffractometer angle records.
#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

namespace {

namespace GC = TELK_Geometry_Calc;
namespace DG = TELK_Diffractometer_Geometry;
const std::string kDeg = "D";  // angles of the rotation matrices in degrees


// Accepts a word only if the number uses all of it: "1.5" passes, while "1.5x" stops before the
// end and fails.
bool parse_float(const std::string& w, float& v) {
  std::istringstream is(w);
  is >> v;
  return is && is.eof();
}

// Runs of separators give no empty words, so "10.5,, 8.2" yields two. Callers can therefore read
// the first character of any word.
std::vector<std::string> words(const std::string& t) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : t) {
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// The leading numbers of a text, at most n.
int leading_numbers(const std::vector<std::string>& w, int n, std::array<float, 4>& v) {
  // Counting stops at the first word that is not a number, so "12 8 P 90" gives 2 even though 90
  // follows.
  int k = 0;
  while (k < n && k < static_cast<int>(w.size()) && parse_float(w[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)])) ++k;
  return k;
}

// One parameter line; an unreadable value (or, where `positive`, one that is
// not above zero) takes the fall-back.
template <class T>
void parameter(Viewer_State& s, const std::string& line, const std::string& key, T& field, T fallback,
               bool positive) {
  // key is the start of line, so cutting off its length leaves the value text.
  std::istringstream is(line.substr(key.size()));
  T v{};
  if (!(is >> v) || (positive && !(v > T(0)))) {
    if (s.Out) *s.Out << " => Error reading " << key << ", line-> " << line << "\n";
    v = fallback;
  }
  field = v;
}

// A plane line of a reciprocal_bases block; false ends the block.
bool plane_line(Viewer_State& s, const std::string& raw, float& ref_angle) {
  // Text after '!' is the plane's label and is removed before the numbers are read, so digits in a
  // label cannot count as values.
  const auto bang = raw.find('!');
  const std::string nums = bang == std::string::npos ? raw : raw.substr(0, bang);
  const auto w = words(nums);
  std::array<float, 4> v{};
  const int n = leading_numbers(w, 4, v);
  char type = 'P';
  // A centring letter is read only after four numbers; otherwise the type stays P. Three numbers
  // advance the reference angle by 10 from the previous line, and fewer than three end the block.
  if (n == 4 && w.size() >= 5) type = w[4][0];
  else if (n == 3) ref_angle += 10.0f;
  else if (n < 3) return false;
  if (n == 4) ref_angle = v[3];
  const int p = s.N_ED_Planes;
  ED_Plane_Type pl;
  const float A = v[0], B = v[1], C = v[2];
  switch (type) {
    case 'P': case 'p': pl.u1_module = A; pl.u2_module = B; pl.u_angle = C; pl.cent_type = type; break;
    case 'C': case 'c':
      // A and B are the half edges of a centred rectangle, reduced here to a primitive cell. A = 3
      // and B = 4 give u1 = 6, u2 = 5 and an angle of about 53.13 degrees.
      pl.u1_module = 2 * A; pl.u2_module = std::sqrt(A * A + B * B);
      pl.u_angle = static_cast<float>(std::atan2(B, A) * 180.0 / M_PI); pl.cent_type = 'P'; break;
    case 'L': case 'l': pl.u1_module = 2 * A; pl.u2_module = B; pl.u_angle = C; pl.cent_type = 'P'; break;
    default:
      if (s.Out) *s.Out << " => Unknown centring type '" << type << "' (P, C or L), plane ignored: " << raw << "\n";
      // Returning true skips this plane but keeps the block open, as false would drop the planes
      // after it.
      return true;
  }
  // Set_ED_Points divides by both moduli, so a zero must not enter the list.
  if (!(pl.u1_module > 0.0f) || !(pl.u2_module > 0.0f)) {
    if (s.Out) *s.Out << " => The moduli of a plane must be positive, plane ignored: " << raw << "\n";
    return true;
  }
  pl.ref_angle = ref_angle;
  // The caller has to make sure that p is below Max_ED_Planes; Read_ED_File tests this before it
  // fetches each line.
  s.ED_Planes[static_cast<std::size_t>(p)] = pl;
  std::string label;
  if (bang != std::string::npos) {
    label = raw.substr(bang + 1, 80);
  } else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", p + 1);
    label = std::string(" Input plane number: ") + buf;
  }
  s.ED_Labels[static_cast<std::size_t>(p)] = label;
  ++s.N_ED_Planes;
  return true;
}

// Scales the moduli, then orders planes and labels together by u1. It scales in place, so it must
// run only once for each list read.
void sort_planes(Viewer_State& s) {
  const int n = s.N_ED_Planes;
  for (int i = 0; i < n; ++i) {
    s.ED_Planes[static_cast<std::size_t>(i)].u1_module *= s.Camera_Constant;
    s.ED_Planes[static_cast<std::size_t>(i)].u2_module *= s.Camera_Constant;
  }
  std::vector<int> idx(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) idx[static_cast<std::size_t>(i)] = i;
  auto& P = s.ED_Planes;
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return P[a].u1_module < P[b].u1_module; });
  // run counts the leading planes whose u1 agrees with its neighbour within 1e-5. Only this group
  // is reordered by u2: for u1 of 5, 5, 7, 7 the first two are sorted again and the others keep
  // their order.
  std::size_t run = n > 0 ? 1 : 0;
  while (run < idx.size() && std::fabs(P[idx[run]].u1_module - P[idx[run - 1]].u1_module) < 1e-5f) ++run;
  std::stable_sort(idx.begin(), idx.begin() + static_cast<long>(run),
                   [&](int a, int b) { return P[a].u2_module < P[b].u2_module; });
  // The permutation reads from copies, because writing in place would overwrite entries still to
  // be moved.
  auto planes = s.ED_Planes;
  auto labels = s.ED_Labels;
  for (int i = 0; i < n; ++i) {
    s.ED_Planes[static_cast<std::size_t>(i)] = planes[static_cast<std::size_t>(idx[static_cast<std::size_t>(i)])];
    s.ED_Planes[static_cast<std::size_t>(i)].active = true;
    s.ED_Labels[static_cast<std::size_t>(i)] = labels[static_cast<std::size_t>(idx[static_cast<std::size_t>(i)])];
  }
}

Vec3 mul(const Mat3& m, const Vec3& v) { return TELK_Math_3D::mat_vec(m, v); }

Mat3 mat_mul(const Mat3& a, const Mat3& b) { return TELK_Math_3D::mat_mul(a, b); }

// For a rotation matrix the transpose is the inverse, so this undoes the rotation.
Vec3 transpose_mul(const Mat3& m, const Vec3& v) { return TELK_Math_3D::mat_vec(TELK_Math_3D::transpose(m), v); }

// Limits are inclusive, so a point lying on a face counts as inside.
bool inside(const Viewer_State& s, const Vec3& w) {
  for (int i = 0; i < 3; ++i)
    if (w[i] < s.Xyz_Limits[i] || w[i] > s.Xyz_Limits[i + 3]) return false;
  return true;
}

int nint(float x) { return static_cast<int>(std::lround(x)); }

// The unit pixel direction (h, D, v) of an area detector.
Vec3 pixel_direction(const Angle_Record_Type& e, float dist) {
  // The beam runs along y, so the detector distance is the y component and h and v are the offsets
  // across it.
  Vec3 k{e[5], dist, e[6]};
  const float L = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
  if (L > 0.0f)
    for (float& c : k) c /= L;
  return k;
}

// Turns one angle record into a scattering vector for the geometry in Dif_Geom. The cases that use
// gonio or w_of form (k - s0) / lambda from unit directions, whose length is 1/d, and then undo
// the sample rotations.
Vec3 scattering_vector(const Viewer_State& s, const Angle_Record_Type& e, bool& ok) {
  const float lam = s.Wavelength;
  const Vec3 s0{0, 1, 0};
  ok = true;
  auto w_of = [&](const Mat3& A, const Vec3& k) {
    const Vec3 a = mul(A, k);
    return Vec3{(a[0] - s0[0]) / lam, (a[1] - s0[1]) / lam, (a[2] - s0[2]) / lam};
  };
  auto gonio = [&](float om, float chi, float phi) {
    // The rightmost matrix acts first: phi, then chi, then omega. transpose_mul with this product
    // takes a laboratory vector back to the crystal at zero angles.
    return mat_mul(mat_mul(GC::Matrix_Rz(om, kDeg), GC::Matrix_Ry(chi, kDeg)), GC::Matrix_Rz(phi, kDeg));
  };
  switch (s.Dif_Geom) {
    // The detector angle is taken as twice omega, so the gamma slot is not read. An omega of 15
    // turns the beam direction by 30 degrees.
    case 0: return transpose_mul(gonio(e[2], e[3], e[4]), w_of(GC::Matrix_Rz(2 * e[2], kDeg), {0, 1, 0}));
    case 1: return DG::Z4_From_Angles(lam, e[0], e[2], e[3], e[4]);
    // Here gamma comes from its own slot and the pixel offsets shift the direction, so
    // Det_Distance has to be set.
    case 2: return transpose_mul(gonio(e[2], e[3], e[4]), w_of(GC::Matrix_Rz(e[0], kDeg), pixel_direction(e, s.Det_Distance)));
    case 3: return DG::Z1_From_Normal_Beam(lam, e[0], e[2], e[1]);
    case 4:
    case 5: {
      // Detector turned by gamma and lifted by nu, then back through omega;
      // the centre pixel gives Z1_From_Normal_Beam(lambda, gamma, omega, nu).
      const Mat3 D = mat_mul(GC::Matrix_Rz(-e[0], kDeg), GC::Matrix_Rx(e[1], kDeg));
      return DG::Z2_From_Z1(w_of(D, pixel_direction(e, s.Det_Distance)), e[2]);
    }
    // The z already stored in the record is handed back, so writing it again changes nothing.
    default: ok = false; return {e[7], e[8], e[9]};
  }
}

}  // namespace

// Reads keyword lines and plane blocks, then scales and sorts once at the end, so a
// camera_constant line placed after the block still applies. Parameters the file does not name
// keep their earlier values.
void Read_ED_File(Viewer_State& s, std::istream& in) {
  s.N_ED_Planes = 0;  // every file starts an empty list
  s.ED_Planes = {};
  s.ED_Labels = {};
  std::string raw;
  while (std::getline(in, raw)) {
    if (raw.size() > 132) raw.resize(132);
    // Lower case is used for keywords only; plane lines are parsed from raw, which keeps the case
    // of their labels.
    const std::string line = text::lower(text::strip(raw, " \t\r"));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string key = line.substr(0, line.find(' '));
    if (key == "max_unindexed") parameter(s, line, key, s.Max_Unindexed, 0, false);
    // A constant of zero or below would leave the planes without length.
    else if (key == "camera_constant") parameter(s, line, key, s.Camera_Constant, 1.0f, true);
    else if (key == "angular_tolerance") parameter(s, line, key, s.Angular_Tolerance, 3.0f, false);
    else if (key == "reciprocal_length_tolerance") parameter(s, line, key, s.Length_Tolerance, 0.002f, false);
    else if (key == "end_reciprocal_bases") break;
    else if (key == "reciprocal_bases") {
      // A later block replaces the planes of an earlier one.
      s.N_ED_Planes = 0;
      // Starting at -10 gives the first plane without its own angle a reference of 0, the next one
      // 10.
      float ref = -10.0f;
      // The count is tested first, so no further line is consumed once the table is full.
      while (s.N_ED_Planes < Max_ED_Planes && std::getline(in, raw)) {
        if (raw.size() > 132) raw.resize(132);
        if (!plane_line(s, raw, ref)) break;
      }
    }
  }
  sort_planes(s);
}

// After Read_ED_File the moduli listed are already multiplied by the camera constant and in sorted
// order.
void Write_ED_Planes(const Viewer_State& s, std::ostream& out) {
  out << " => List of processed Electron Diffraction reciprocal experimental planes\n";
  out << "   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type\n";
  for (int i = 0; i < s.N_ED_Planes; ++i) {
    const auto& p = s.ED_Planes[static_cast<std::size_t>(i)];
    char buf[100];
    std::snprintf(buf, sizeof buf, "%13.4f%13.4f%13.4f%13.4f          %c", p.u1_module, p.u2_module, p.u_angle,
                  p.ref_angle, p.cent_type);
    out << buf << "\n";
  }
}

// Works in two passes over the active planes: the first adds up the rows needed, the second fills
// them. D_min must be above zero.
void Set_ED_Points(Viewer_State& s, const std::optional<Mat3>& rot) {
  const float smax = 1.0f / s.D_min;
  for (auto& p : s.ED_Planes) p.spot_u1 = p.spot_u2 = 0;
  long long cap = 0;
  for (int k = 0; k < s.N_ED_Planes; ++k) {
    const auto& p = s.ED_Planes[static_cast<std::size_t>(k)];
    if (!p.active) continue;
    // Uses the same extents as the filling loops, so c cannot pass cap. With smax = 1 and moduli
    // 0.25 and 0.2 the extents are 5 and 6, which gives 11 * 13 = 143 rows.
    cap += (2LL * (nint(smax / p.u1_module) + 1) + 1) * (2LL * (nint(smax / p.u2_module) + 1) + 1);
  }
  s.Spot_Xyz.assign(static_cast<std::size_t>(cap), {});
  s.Spot_Hkl.assign(static_cast<std::size_t>(cap), IVec3{});
  s.Spot_On.assign(static_cast<std::size_t>(cap), 0);
  int c = 0;
  for (int k = 0; k < s.N_ED_Planes; ++k) {
    auto& p = s.ED_Planes[static_cast<std::size_t>(k)];
    if (!p.active) continue;
    const int P = nint(smax / p.u1_module) + 1, Q = nint(smax / p.u2_module) + 1;
    const double ang = p.u_angle * M_PI / 180.0;
    const Vec3 u1{p.u1_module, 0, 0};
    const Vec3 u2{static_cast<float>(p.u2_module * std::cos(ang)), static_cast<float>(p.u2_module * std::sin(ang)), 0};
    // Planes share the x axis along u1, and each is tilted about it by its reference angle.
    const Mat3 R = GC::Matrix_Rx(p.ref_angle, kDeg);
    for (int i = -P; i <= P; ++i)
      for (int j = -Q; j <= Q; ++j) {
        if (i == 0 && j == 0) continue;
        const Vec3 v{i * u1[0] + j * u2[0], i * u1[1] + j * u2[1], 0};
        const float L2 = v[0] * v[0] + v[1] * v[1];
        // Squares are compared, so the root is needed only for points that are kept.
        if (L2 > smax * smax) continue;
        // c is raised before use because spot_u1 and spot_u2 hold 1-based rows, with 0 meaning no
        // such spot. The row index is therefore c - 1.
        ++c;
        if (i == 0 && j == 1) p.spot_u2 = c;
        if (i == 1 && j == 0) p.spot_u1 = c;
        const Vec3 w = mul(R, v);
        auto& row = s.Spot_Xyz[static_cast<std::size_t>(c - 1)];
        // The intensity column carries the plane number times ten, so points of the third plane
        // hold 30. The tilt does not change lengths, so d can come from the untilted L2.
        row = {w[0], w[1], w[2], 10.0f * (k + 1), 1.0f / std::sqrt(L2)};
        s.Spot_On[static_cast<std::size_t>(c - 1)] = inside(s, w);
      }
  }
  // The rotation comes after the limit test, so Spot_On refers to unrotated coordinates.
  if (rot)
    for (int i = 0; i < c; ++i) {
      auto& row = s.Spot_Xyz[static_cast<std::size_t>(i)];
      const Vec3 w = mul(*rot, {row[0], row[1], row[2]});
      row[0] = w[0], row[1] = w[1], row[2] = w[2];
    }
  // The tables were sized to cap, and only the first N_Spots rows are filled.
  s.N_Spots = c;
  s.Have_Spots = c > 0;
  if (s.Out) {
    char buf[60];
    std::snprintf(buf, sizeof buf, " => D_min=%8.3f   N_refobs=%6d", s.D_min, c);
    *s.Out << buf << "\n";
  }
}

void Spots_From_Angles(Viewer_State& s, const std::optional<Mat3>& rot) {
  // Geometry 5 may go on without records and then leaves an empty table with Have_Spots false. The
  // early return leaves the previous spots in place.
  if (s.Dif_Geom < 0 || s.Dif_Geom > 5 || (s.Dif_Geom != 5 && s.Angle_Recs.empty())) {
    s.Messages.push_back("No angle records for the diffractometer geometry: give them with ANGFIL");
    return;
  }
  bool ok = true;
  for (auto& e : s.Angle_Recs) {
    const Vec3 z = scattering_vector(s, e, ok);
    // The vector is kept in the record before any rotation, so a later call with another rot
    // starts from the same coordinates.
    e[7] = z[0], e[8] = z[1], e[9] = z[2];
  }
  const std::size_t n = s.Angle_Recs.size();
  s.Spot_Xyz.assign(n, {});
  s.Spot_Hkl.assign(n, IVec3{});
  s.Spot_On.assign(n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    const auto& e = s.Angle_Recs[r];
    Vec3 z{e[7], e[8], e[9]};
    const float L = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // The limits are tested before the rotation, as in Set_ED_Points, so turning the view does not
    // change which spots are on.
    s.Spot_On[r] = inside(s, z);
    if (rot) z = mul(*rot, z);
    // The records supply no intensity here, so each spot gets the same 100. A zero vector takes d
    // = 0 instead of a division by zero.
    s.Spot_Xyz[r] = {z[0], z[1], z[2], 100.0f, L > 0.0f ? 1.0f / L : 0.0f};
  }
  s.N_Spots = static_cast<int>(n);
  s.Have_Spots = n > 0;
}

}  // namespace quelvane
