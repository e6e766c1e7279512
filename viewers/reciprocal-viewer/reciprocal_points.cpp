// Points of the views: frame matrices, plane and lattice points, index ranges, cell axes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

namespace {

namespace M3 = TELK_Math_3D;
namespace MG = TELK_Math_General;
namespace RU = TELK_Reflections_Utilities;

// Candidate third basis vectors for Plane_Frame_Matrix, tried in this order, so the simple axes
// win over mixed directions.
const std::array<Vec3, 16> kTrial{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
                                   {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {1, -1, 1},
                                   {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}}};

Vec3 mul(const Mat3& m, const Vec3& v) { return TELK_Math_3D::mat_vec(m, v); }

int nint(float x) { return static_cast<int>(std::lround(x)); }

IVec3 nint3(const Vec3& h) { return {nint(h[0]), nint(h[1]), nint(h[2])}; }

// Marks an estimate as failed. Callers return straight after it, and the box text goes to
// Messages.
void zero_estimate(Viewer_State& s) {
  s.Messages.push_back("Number of estimated reflections was zero!");
  s.Viewer_Error = -1;
}

}  // namespace

// Divides the range into n steps and rounds to the nearest one. With 0 to 36 and n = 18 the step
// is 2, so 7 gives 3.5 and class 4, while 0 rounds to 0 and is clamped up to 1.
int Intensity_Class(float v, float vmin, float vmax, int n) {
  const float w = std::fabs(vmax - vmin) / static_cast<float>(n);
  // A zero step would be a division by zero below; the negated test catches NaN as well.
  if (!(w > 0.0f)) return 1;
  return std::clamp(nint((v - vmin) / w), 1, n);
}

float Inverse_D(const Viewer_State& s, const Vec3& h) { return MG::Norm_R(h, s.Cells[0].GR); }

// Builds the frame by writing r1, r2 and a third vector t in Cartesian form, then solving for the
// matrix that maps their indices there. r1 and r2 must be non-zero and not parallel, since their
// lengths and s12 are divisors.
void Plane_Frame_Matrix(Viewer_State& s, const Vec3& r1, const Vec3& r2, const TELK_Crystal_Metrics::Cell_Type& cell,
                        Mat3& m) {
  m = Mat3{};
  const auto& g = cell.GR;
  const float L1 = MG::Norm_R(r1, g), L2 = MG::Norm_R(r2, g);
  const float c12 = MG::Scalar_R(r1, r2, g) / (L1 * L2);
  // Rounding can push c12 squared slightly above 1, and the cap keeps the root real.
  const float s12 = std::sqrt(1.0f - std::min(1.0f, c12 * c12));
  // Every call overwrites this shared size, so it follows the r1 of the latest frame built.
  s.Spot_Size_Ref = 0.7f * L1;
  Vec3 t = kTrial[15];
  float det = 0.0f;
  for (const Vec3& tr : kTrial) {
    det = M3::Determ_V_R(r1, r2, tr);
    if (det > 0.1f) { t = tr; break; }
    // Reversing t makes the basis right-handed. For r1 = (0,1,0) and r2 = (1,0,0), the trial
    // (0,0,1) has determinant -1, so t becomes (0,0,-1).
    if (det < -0.1f) { t = {-tr[0], -tr[1], -tr[2]}; break; }
    t = tr;
  }
  const float D = std::fabs(det);
  const float L3 = MG::Norm_R(t, g);
  const float c13 = MG::Scalar_R(r1, t, g) / (L1 * L3);
  const float vstar = std::sqrt(M3::Determ_A_R(g));
  // D * vstar is the volume spanned by r1, r2 and t, and L1 * L2 * s12 is the area of their base.
  // The quotient is the height of t above the plane, divided here by L3 and multiplied back in C.
  const float w = D * vstar / (L1 * L2 * L3 * s12);
  // The y component follows from t . r2, so a c* below the a*b* y-axis keeps its sign
  // (taking it always positive would distort every mixed vector).
  const float y = (MG::Scalar_R(r2, t, g) - L2 * c12 * L3 * c13) / (L2 * s12);
  // Rows are the Cartesian forms of r1, r2 and t, in the same order as the index rows of P.
  const Mat3 C{{{L1, 0, 0}, {L2 * c12, L2 * s12, 0}, {L3 * c13, y, L3 * w}}};
  const Mat3 P{{r1, r2, t}};
  const Mat3 Pi = M3::Invert_sp(P);
  // m = C^T (P^-1)^T
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float a = 0.0f;
      for (int k = 0; k < 3; ++k) a += C[k][i] * Pi[j][k];
      m[i][j] = a;
    }
}

void Estimate_Plane_Reflections(Viewer_State& s, const Vec3& r1, const Vec3& r2, float dmin) {
  const float L1 = Inverse_D(s, r1), L2 = Inverse_D(s, r2);
  // Zero or parallel basis vectors span no plane: the previous plane stays.
  const Vec3 cr = M3::Cross_Product_sp(r1, r2);
  // The cross product is taken on indices, not lengths, which is enough to detect parallel
  // vectors. The negated comparisons also reject NaN.
  if (!(dmin > 0.0f) || !(L1 > 1e-6f) || !(L2 > 1e-6f) || std::fabs(cr[0]) + std::fabs(cr[1]) + std::fabs(cr[2]) < 1e-6f) {
    s.Messages.push_back("The plane basis vectors must be non-zero and not parallel");
    return;
  }
  Mat3 pm{};
  Plane_Frame_Matrix(s, r1, r2, s.Cells[0], pm);
  const float smax = 1.0f / dmin;
  // With dmin = 1, L1 = 0.3 and L2 = 0.2, m1 is 3 + 1 = 4 and m2 is 5 + 1 = 6, so n = 13 * 9 = 117
  // rows, one for each pair the loops visit.
  const int m1 = nint(smax / L1) + 1, m2 = nint(smax / L2) + 1;
  const long long n = (2LL * m2 + 1) * (2LL * m1 + 1);
  if (n < 1) return zero_estimate(s);
  s.Plane_Mat = pm;
  RU::Init_RefList(s.Ref_Est, static_cast<int>(n));
  s.Plane_Xyz.assign(static_cast<std::size_t>(n), Vec3{});
  int cnt = 0;
  for (int k = -m1; k <= m1; ++k)
    for (int l = -m2; l <= m2; ++l) {
      // The origin has zero length, so its d would be infinite and would pass the resolution test.
      if (k == 0 && l == 0) continue;
      const Vec3 h{k * r1[0] + l * r2[0], k * r1[1] + l * r2[1], k * r1[2] + l * r2[2]};
      const float d = 1.0f / Inverse_D(s, h);
      if (d < dmin) continue;
      auto& e = s.Ref_Est.Ref[static_cast<std::size_t>(cnt)];
      // H is rounded to whole indices, while the position below uses the unrounded h, which
      // matters when the basis vectors are fractional.
      e.H = nint3(h);
      e.S = d;
      s.Plane_Xyz[static_cast<std::size_t>(cnt)] = mul(pm, h);
      ++cnt;
    }
  // The tables keep n rows, but only the first NRef hold points.
  s.Ref_Est.NRef = cnt;
  if (cnt == 0) zero_estimate(s);
}

// Fills two sets: the generated points down to D_min, always unrotated, and the spots of the
// observed reflections, turned by rot when it is given.
void Estimate_Lattice_Points(Viewer_State& s, const std::optional<Mat3>& rot) {
  if (!(s.D_min > 0.0f)) return zero_estimate(s);
  Mat3 lm{};
  Plane_Frame_Matrix(s, {1, 0, 0}, {0, 1, 0}, s.Cells[0], lm);
  s.Lattice_Mat = lm;
  const float smax = 1.0f / s.D_min;
  const auto& rc = s.Cells[0].RCell_Len;
  const int m1 = nint(smax / rc[0]) + 1, m2 = nint(smax / rc[1]) + 1, m3 = nint(smax / rc[2]) + 1;
  const long long n = (2LL * m1 + 1) * (2LL * m2 + 1) * (2LL * m3 + 1);
  // The three-dimensional box grows with the cube of the resolution, so n is counted in 64 bits
  // and checked before the cast to int and the allocation.
  if (n < 1 || n > RU::Max_Work_Reflections) return zero_estimate(s);
  RU::Init_RefList(s.Ref_Est, static_cast<int>(n));
  s.Plane_Xyz.assign(static_cast<std::size_t>(n), Vec3{});
  int cnt = 0;
  for (int h = -m1; h <= m1; ++h)
    for (int k = -m2; k <= m2; ++k)
      for (int l = -m3; l <= m3; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3 v{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
        const float d = 1.0f / Inverse_D(s, v);
        if (d < s.D_min) continue;
        auto& e = s.Ref_Est.Ref[static_cast<std::size_t>(cnt)];
        e.H = {h, k, l};
        e.S = d;
        s.Plane_Xyz[static_cast<std::size_t>(cnt)] = mul(lm, v);
        ++cnt;
      }
  s.Ref_Est.NRef = cnt;
  const int no = s.Ref_Obs.NRef;
  // Without observed reflections the earlier spot table and Have_Spots stay as they were.
  if (no <= 0) return;
  s.Spot_Xyz.assign(static_cast<std::size_t>(no), {});
  s.Spot_Hkl.assign(static_cast<std::size_t>(no), IVec3{});
  s.Spot_On.assign(static_cast<std::size_t>(no), 1);
  for (int j = 0; j < no; ++j) {
    const auto& r = s.Ref_Obs.Ref[static_cast<std::size_t>(j)];
    const Vec3 v{static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
    Vec3 x = mul(lm, v);
    if (rot) x = mul(*rot, x);
    auto& row = s.Spot_Xyz[static_cast<std::size_t>(j)];
    row[0] = x[0];
    row[1] = x[1];
    row[2] = x[2];
    row[3] = s.Int_Choice == 0 ? r.Fobs : s.Int_Choice == 1 ? r.Fc : s.Int_Choice == 2 ? r.Free_1 : 0.0f;
    // In Ref_Obs, S is sin(theta)/lambda, unlike Ref_Est where it is d. S = 0.25 gives d = 2, and
    // S = 0 is stored as d = 0.
    row[4] = r.S > 0.0f ? 0.5f / r.S : 0.0f;  // d = 1/(2 sin(theta)/lambda)
    s.Spot_Hkl[static_cast<std::size_t>(j)] = r.H;
  }
  s.N_Spots = no;
  s.Have_Spots = true;
}

void Set_Index_Ranges(Viewer_State& s) {
  s.Hkl_Range = {};
  s.Layer_Index = {};
  if (s.Ref_Obs.NRef <= 0) return;
  // The limits start reversed, so the first reflection sets both of them.
  IVec3 lo{INT_MAX, INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN, INT_MIN};
  for (int j = 0; j < s.Ref_Obs.NRef; ++j)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], s.Ref_Obs.Ref[static_cast<std::size_t>(j)].H[i]);
      hi[i] = std::max(hi[i], s.Ref_Obs.Ref[static_cast<std::size_t>(j)].H[i]);
    }
  for (int i = 0; i < 3; ++i) {
    s.Hkl_Range[i] = {lo[i], hi[i]};
    // The layer starts at 0 when the range begins below it: -5 to 5 gives 0, and 2 to 7 gives 2.
    s.Layer_Index[i] = std::max(0, lo[i]);
  }
}

void Set_Cell_Axes(Viewer_State& s) {
  Mat3 first{};
  // Cell 0 is handled even when N_Cells is 0. N_Cells must not exceed the three slots of Cells and
  // Cell_Axes.
  for (int r = 0; r < std::max(1, s.N_Cells); ++r) {
    Mat3 m{};
    Plane_Frame_Matrix(s, {1, 0, 0}, {0, 1, 0}, s.Cells[r], m);
    auto& ax = s.Cell_Axes[r];
    ax[0] = {0, 0, 0};
    // Column c of m is the Cartesian image of the unit index vector c, so points 1 to 3 are the
    // ends of a*, b* and c*, with the origin at 0.
    for (int c = 0; c < 3; ++c) ax[c + 1] = {m[0][c], m[1][c], m[2][c]};
    if (r == 0) first = m;
  }
  // The inverse belongs to the first cell alone and turns Cartesian coordinates back into its
  // indices.
  s.Lattice_Mat_Inv = M3::Invert_sp(first);
  s.Cell_Axes_View = s.Cell_Axes;
}

}  // namespace quelvane
