// The data behind the detector views: the detector image of a frame, the
// reciprocal-space grid of a numor and its planes, the pixel-to-(h,k,l)
// conversion, cross sections and omega scans, the read-out of the pointer
// and the texts of the numor-information fields.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "lib/crystal/density_maps/density_maps.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/detector/plot_detector.h"

namespace cardomex {

namespace ID = TELK_Instrument_Data;
namespace DG = TELK_Diffractometer_Geometry;
using fortran_io::nint;

// Holds the one detector state behind the views and turns the selected numor into images, profiles
// and texts. For detector space, Build_Frame_Image fills D.Image from the counts; for reciprocal
// space, Build_Reciprocal_Grid averages the counts into D.Rlu_Grid and Reciprocal_Grid_Image cuts
// or sums that grid into the same D.Image, putting r.l.u. axes in Pixel_X and Pixel_Y. The
// read-out, the cross section and the drawing code work on whichever image was built last.
// Pixel_Hkl relies on the global orientation and detector geometry, so these must be set for the
// numor before the grid is built. Pixels, frames, numors and cells are numbered from 1.
Detector_State& Detector() {
  static Detector_State D;
  return D;
}

// A record number outside 1..4 is clamped, so the reference returned is valid for any argument: 0
// reads record 1 and 9 reads record 4.
const Area_Record& Get_Area_Rec(int record) {
  return Detector().Area_Rec[static_cast<std::size_t>(std::clamp(record, 1, 4) - 1)];
}

// Unlike the reading side, a number outside 1..4 is dropped here and not clamped, so a bad number
// cannot overwrite record 1 or 4.
void Set_Area_Rec(int record, const Area_Record& A) {
  if (record >= 1 && record <= 4) Detector().Area_Rec[static_cast<std::size_t>(record - 1)] = A;
}

// Null while no numor is selected (0) or when the number lies past the end of the list, so callers
// test the result. The pointer refers to the list element itself and holds only while that element
// stays in place.
const SXTAL_Numor_Type* Current_Numor_Record() {
  const auto& D = Detector();
  if (D.Current_Numor < 1 || D.Current_Numor > static_cast<int>(D.Numor_List.size())) return nullptr;
  return &D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)];
}

namespace {

// The argument must be at least 1: 0 would wrap to the largest size_t.
std::size_t u(int i) { return static_cast<std::size_t>(i - 1); }  // from 1
std::string F(double v, int w, int d) { return fortran_io::write_F(v, w, d); }
std::string I(long long v, int w) { return fortran_io::write_I(v, w); }

// A pixel or frame outside the table counts as 0, so an image larger than the numor's own table is
// filled without reading out of bounds.
float count_of(const SXTAL_Numor_Type& n, int p, int f) {  // pixel p, frame f, from 1
  if (p < 1 || f < 1 || p > n.Counts.rows() || f > n.Counts.cols()) return 0.0f;
  return n.Counts(p - 1, f - 1);
}

// Coordinate i (from 1) of a grid axis, 0 outside it.
float grid_at(const std::vector<float>& g, int i) { return i >= 1 && i <= static_cast<int>(g.size()) ? g[u(i)] : 0.0f; }

// The axes of the plane shown: columns, rows.
const std::vector<float>& x_axis(const Detector_State& D) { return D.H_View ? D.Grid_K : D.Grid_H; }
// Together with x_axis this gives K and L for the H view, H and L for the K view, H and K for the
// L view. Reciprocal_Grid_Image lays out its columns and rows in the same order, and the two must
// stay in step.
const std::vector<float>& y_axis(const Detector_State& D) { return D.L_View ? D.Grid_K : D.Grid_L; }

}  // namespace

// Works in place: 1 takes the natural logarithm, 2 the square root, any other value leaves the
// counts alone. Values below 1 give 0 on the logarithmic scale, so the result has no negative
// values: 0.5 gives 0 and 100 gives 4.61. A second call on the same image would scale it twice, so
// the image builders call it once, on freshly summed data.
void Apply_Intensity_Scale(std::vector<float>& v, int scale) {
  if (scale == 1)
    for (float& a : v) a = a >= 1.0f ? std::log(a) : 0.0f;
  else if (scale == 2)
    for (float& a : v) a = a > 0.0f ? std::sqrt(a) : 0.0f;
}

// Sets the pixel numbers, the full zone, the axes and a zeroed image together, so that their sizes
// agree. Without loaded instrument settings the pixel numbers already in the state are used.
void Allocate_Detector_Image() {
  auto& D = Detector();
  if (D.Load_Instrument_Settings) {
    // The detector of the last instrument file (none read: no pixels, no
    // name): pixels across, then down.
    D.Npix_X = ID::Current_Instrm.Horiz_Pixels;
    D.Npix_Y = ID::Current_Instrm.Vert_Pixels;
    D.Instrument_Name = text::fit(text::strip(ID::Current_Instrm.Name), 12);
    D.Geometry_Set = true;
  }
  D.Npix_Total = D.Npix_X * D.Npix_Y;
  // Pixel centres lie on whole numbers, so the full zone of 32 pixels runs from 1 to 32.
  D.Zone_Full = {1.0f, static_cast<float>(D.Npix_X), 1.0f, static_cast<float>(D.Npix_Y)};
  // With no pixels the previous axes and image are left as they were.
  if (D.Npix_Total <= 0) return;
  D.Pixel_X.resize(static_cast<std::size_t>(D.Npix_X));
  D.Pixel_Y.resize(static_cast<std::size_t>(D.Npix_Y));
  for (int i = 1; i <= D.Npix_X; ++i) D.Pixel_X[u(i)] = static_cast<float>(i);
  for (int j = 1; j <= D.Npix_Y; ++j) D.Pixel_Y[u(j)] = static_cast<float>(j);
  D.Image.assign(static_cast<std::size_t>(D.Npix_Total), 0.0f);
  D.Image_NX = D.Npix_X, D.Image_NY = D.Npix_Y;
}

// Looks for the single highest count, not the highest frame sum. The comparison is strict, so the
// earliest frame wins a tie: peaks of 5, 9 and 9 in frames 1 to 3 give frame 2. A numor without
// counts gives 1.
int Frame_Of_Strongest_Pixel(const SXTAL_Numor_Type& n) {
  float best = -std::numeric_limits<float>::infinity();
  int frame = 1;
  for (int f = 1; f <= n.Counts.cols(); ++f)
    for (int p = 1; p <= n.Counts.rows(); ++p)
      if (n.Counts(p - 1, f - 1) > best) best = n.Counts(p - 1, f - 1), frame = f;
  return frame;
}

// Sums one frame, or all of them in the projection view, into the image. The image is cleared
// before the test for a numor, so a missing numor shows as an empty image and not as the previous
// one.
void Build_Frame_Image() {
  auto& D = Detector();
  const SXTAL_Numor_Type* n = Current_Numor_Record();
  if (D.Npix_Total < 1) return;
  // The reciprocal-space view puts an image of another size, and its own axes, in the same
  // members; allocating again brings back the pixel axes as well as the size.
  if (static_cast<int>(D.Image.size()) != D.Npix_X * D.Npix_Y) Allocate_Detector_Image();
  D.Image_NX = D.Npix_X, D.Image_NY = D.Npix_Y;
  std::fill(D.Image.begin(), D.Image.end(), 0.0f);
  if (!n) return;
  const int first = D.Projection_View ? 1 : D.Current_Frame;
  const int last = D.Projection_View ? n->Counts.cols() : D.Current_Frame;
  // Counts are numbered along a detector row first. With 32 pixels across, i = 3 and j = 2 read
  // pixel 35 and add to image element 34.
  for (int f = first; f <= last; ++f)
    for (int j = 1; j <= D.Npix_Y; ++j)
      for (int i = 1; i <= D.Npix_X; ++i)
        D.Image[static_cast<std::size_t>((i - 1) + D.Npix_X * (j - 1))] += count_of(*n, (j - 1) * D.Npix_X + i, f);
  // The scale comes after the sum: two frames of 10 counts show log(20) = 3.0, not 2 log(10) =
  // 4.6.
  Apply_Intensity_Scale(D.Image, D.Intensity_Scale);
}

// Converts through the orientation held in Current_Orient, not through numor.UB, so
// Set_Numor_Orientation must have run for this numor first. On a failed conversion it returns
// false and leaves hkl untouched.
bool Pixel_Hkl(int i, int j, int frame, const SXTAL_Numor_Type& numor, std::array<float, 3>& hkl) {
  std::array<float, 3> z4{};
  int flag = 0;
  // i runs across the detector (the horizontal angle), j down it.
  DG::Pixel_To_Z4(j, i, frame, numor, z4, flag);
  if (flag != 0) return false;
  // UB takes (h,k,l) to the Cartesian vector, so its inverse takes the vector z4 back to
  // reciprocal lattice units.
  hkl = TELK_Math_3D::mat_vec(ID::Current_Orient.UB_Inv, z4);
  return true;
}

namespace {

// Box and cells of the grid, one element each for h, k and l; range is hi - lo, and div is the
// number of steps that fit in it.
struct Grid_Extent {
  std::array<float, 3> lo{}, hi{}, step{}, range{};
  std::array<int, 3> div{};
};

// Steps 1-3: the box of the measurement, the steps from the centre pixel.
Grid_Extent grid_extent(const SXTAL_Numor_Type& R, int ni, int nj, int F) {
  Grid_Extent g;
  // Starting from the numor's own limits, the corners can widen the box but not shrink it.
  g.lo = R.Hmin, g.hi = R.Hmax;
  // The four detector corners on the first and on the last frame stand for the whole measurement.
  // A pixel that still falls outside the box is skipped when the grid is filled.
  const int corners[8][3] = {{1, 1, 1}, {1, nj, 1}, {ni, 1, 1}, {ni, nj, 1},
                             {1, 1, F}, {1, nj, F}, {ni, 1, F}, {ni, nj, F}};
  for (const auto& c : corners) {
    std::array<float, 3> h{};
    if (!Pixel_Hkl(c[0], c[1], c[2], R, h)) continue;
    for (int a = 0; a < 3; ++a) g.lo[a] = std::min(g.lo[a], h[a]),
                                g.hi[a] = std::max(g.hi[a], h[a]);
  }
  // A single frame has no centre frame F / 2: frame 1, with no neighbour along f.
  const int ci = std::max(ni / 2, 1), cj = std::max(nj / 2, 1), cf = std::max(F / 2, 1);
  std::array<float, 3> c{};
  Pixel_Hkl(ci, cj, cf, R, c);
  const int next[3][3] = {{ci + 1, cj, cf}, {ci, cj + 1, cf}, {ci, cj, cf + 1}};
  // The step on each axis is the largest change caused by moving one pixel across, one down or one
  // frame on. Changes in h of 0.01, 0.002 and 0.03 give an h step of 0.03.
  for (const auto& n : next) {
    if (n[2] > F) continue;
    std::array<float, 3> h{};
    if (!Pixel_Hkl(n[0], n[1], n[2], R, h)) continue;
    for (int a = 0; a < 3; ++a) g.step[a] = std::max(g.step[a], std::fabs(h[a] - c[a]));
  }
  for (int a = 0; a < 3; ++a) {
    g.range[a] = g.hi[a] - g.lo[a];
    // A range of 1.2 with a step of 0.05 gives 24 divisions; an axis along which nothing changed
    // gets 0 and avoids a division by zero.
    g.div[a] = g.step[a] > 0 ? static_cast<int>(nint(g.range[a] / g.step[a])) : 0;
  }
  return g;
}

// Six lines in free format (list-directed), each a label and three values.
void report(std::ostream& out, const Grid_Extent& g) {
  auto line = [&](const char* label, const std::array<float, 3>& v) {
    out << fortran_io::write_list({std::string(label), v[0], v[1], v[2]}) << '\n';
  };
  line("       h-min(r.l.u.) : ", g.lo);
  line("       h-max(r.l.u.) : ", g.hi);
  line("     h-range(r.l.u.) : ", g.range);
  out << fortran_io::write_list({std::string("   Initial divisions : "), static_cast<long long>(g.div[0]),
                                 static_cast<long long>(g.div[1]), static_cast<long long>(g.div[2])})
      << '\n';
  line("     h-steps(r.l.u.) : ", g.step);
  // A step of one r.l.u. along a* is |a*| per angstrom.
  std::array<float, 3> per_angstrom{};
  const auto& ub = ID::Current_Orient.UB;
  for (int a = 0; a < 3; ++a) {
    // Column a of UB is the reciprocal axis, so its length is summed over the three rows. A column
    // (0.1, 0, 0) and a step of 0.05 give 0.005.
    const float len = std::sqrt(ub[0][a] * ub[0][a] + ub[1][a] * ub[1][a] +
                                ub[2][a] * ub[2][a]);
    per_angstrom[a] = g.step[a] * len;
  }
  line("   h-steps(1/angstr) : ", per_angstrom);
}

}  // namespace

// Bins each convertible pixel of each frame into the cell nearest to its (h,k,l) and stores the
// mean count per cell. Without a numor it returns at once and the previous grid stays.
void Build_Reciprocal_Grid(std::ostream& out) {
  auto& D = Detector();
  const SXTAL_Numor_Type* R = Current_Numor_Record();
  if (!R) return;
  const int F = R->Num_Frames;
  const int ni = DG::Detector_Geometry.N_Horiz, nj = DG::Detector_Geometry.N_Vert;
  Grid_Extent g = grid_extent(*R, ni, nj, F);
  report(out, g);
  // Step 5: about as many cells as measured pixels.
  const double cells = static_cast<double>(g.div[0]) * g.div[1] * g.div[2];
  // Both products are formed in double, since a grid of 2000 divisions a side already has 8e9
  // cells, more than a 32-bit int can hold.
  const double pixels = static_cast<double>(std::max(F, 1)) * ni * nj;
  if (cells > 0 && pixels > 0) {
    // Stretching all three steps by the cube root of the ratio divides the number of cells by the
    // ratio itself. With 200 x 200 x 200 cells for a million pixels the ratio is 8 and the factor
    // 2, which leaves 100 x 100 x 100.
    const float factor = static_cast<float>(std::cbrt(cells / pixels));
    for (int a = 0; a < 3; ++a) {
      g.step[a] *= factor;
      g.div[a] = static_cast<int>(nint(g.range[a] / g.step[a]));
    }
  } else {
    g.div = {0, 0, 0};  // a degenerate orientation: no cells
  }
  D.Grid_N_Along_H = g.div[0], D.Grid_N_Along_K = g.div[1], D.Grid_N_Along_L = g.div[2];
  // The axis starts one step above the minimum: index round((v - min) / step)
  // then names the cell whose coordinate is nearest to v.
  auto axis = [&](int a, std::vector<float>& v) {
    // With a minimum of -1 and a step of 0.1 the axis starts at -0.9; a value of -0.52 gives
    // round(4.8) = 5, and cell 5 lies at -0.5.
    v.resize(static_cast<std::size_t>(std::max(g.div[u(a)], 0)));
    for (int n = 1; n <= g.div[u(a)]; ++n) v[u(n)] = g.lo[u(a)] + static_cast<float>(n) * g.step[u(a)];
  };
  axis(1, D.Grid_H), axis(2, D.Grid_K), axis(3, D.Grid_L);
  const int nh = g.div[0], nk = g.div[1], nl = g.div[2];
  const std::size_t total = static_cast<std::size_t>(std::max(nh, 0)) * std::max(nk, 0) * std::max(nl, 0);
  // Assigned even when there are no cells, so that an old grid does not outlive its axes.
  D.Rlu_Grid.assign(total, 0.0f);
  std::vector<float> hits(total, 0.0f);
  // h runs fastest, then k, then l, the order in which Reciprocal_Grid_Image reads the grid. With
  // nh = 10, cell (3, 2, 1) is element 12.
  auto cell = [&](int h, int k, int l) { return static_cast<std::size_t>((h - 1) + nh * ((k - 1) + nk * (l - 1))); };
  if (total > 0) {
    for (int f = 1; f <= F; ++f)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
          const int p = (j - 1) * ni + i;
          // The geometry may have more pixels than the numor has counts; counting those as hits of
          // zero would pull the means down.
          if (p > R->Counts.rows()) continue;
          const float c = std::trunc(count_of(*R, p, f));
          std::array<float, 3> t{};
          if (!Pixel_Hkl(i, j, f, *R, t)) continue;
          int idx[3];
          bool inside = true;
          for (int a = 0; a < 3; ++a) {
            // The division is sound because total > 0 means that each div is at least 1, which
            // needs a step above zero.
            idx[a] = static_cast<int>(nint((t[a] - g.lo[a]) / g.step[a]));
            inside = inside && idx[a] >= 1 && idx[a] <= g.div[a];
          }
          if (!inside) continue;
          hits[cell(idx[0], idx[1], idx[2])] += 1.0f;
          D.Rlu_Grid[cell(idx[0], idx[1], idx[2])] += c;
        }
    // The sums become means, so a cell hit by several pixels is not brighter for that reason:
    // counts of 6, 9 and 12 in one cell give 9.
    for (std::size_t q = 0; q < total; ++q)
      if (hits[q] != 0.0f) D.Rlu_Grid[q] /= hits[q];
    // Holes inside the grid take the mean of their six neighbours (from a copy).
    if (nl >= 3) {
      // Reading from the copy keeps a filled hole from feeding the next one. The loops stay one
      // cell inside the borders so that all six neighbours exist. A measured zero is below 0.001
      // too and is filled like a cell without pixels.
      const std::vector<float> copy = D.Rlu_Grid;
      for (int l = 2; l < nl; ++l)
        for (int k = 2; k < nk; ++k)
          for (int h = 2; h < nh; ++h)
            if (copy[cell(h, k, l)] < 0.001f)
              D.Rlu_Grid[cell(h, k, l)] = (copy[cell(h - 1, k, l)] + copy[cell(h + 1, k, l)] + copy[cell(h, k - 1, l)] +
                                           copy[cell(h, k + 1, l)] + copy[cell(h, k, l - 1)] + copy[cell(h, k, l + 1)]) /
                                          6.0f;
    }
  }
}

// Reduces the grid to a plane: na columns and nb rows are shown, and nc is the depth along the
// view axis. The projection sums the full depth; otherwise one plane is taken, with Current_Frame
// serving as the plane number.
void Reciprocal_Grid_Image() {
  auto& D = Detector();
  const int nh = D.Grid_N_Along_H, nk = D.Grid_N_Along_K, nl = D.Grid_N_Along_L;
  auto grid = [&](int h, int k, int l) {
    return D.Rlu_Grid[static_cast<std::size_t>((h - 1) + nh * ((k - 1) + nk * (l - 1)))];
  };
  int na = 0, nb = 0, nc = 0;
  if (D.L_View) na = nh, nb = nk, nc = nl;
  else if (D.K_View) na = nh, nb = nl, nc = nk;
  else na = nk, nb = nl, nc = nh;
  D.Image.assign(static_cast<std::size_t>(std::max(na, 0) * std::max(nb, 0)), 0.0f);
  D.Image_NX = na, D.Image_NY = nb;
  const int cut_at = std::clamp(D.Current_Frame, 1, std::max(nc, 1));
  for (int b = 1; b <= nb; ++b)
    for (int a = 1; a <= na; ++a) {
      float v = 0;
      // Limiting the end to nc leaves the loop empty for a grid without depth, where cut_at is
      // still 1.
      for (int s = D.Projection_View ? 1 : cut_at; s <= (D.Projection_View ? nc : std::min(cut_at, nc)); ++s)
        v += D.L_View ? grid(a, b, s) : D.K_View ? grid(a, s, b) : grid(s, a, b);
      D.Image[static_cast<std::size_t>((a - 1) + na * (b - 1))] = v;
    }
  // The zone and the axes are in r.l.u. from here on, and zone_indices and the read-out search
  // these axes in this view.
  D.Pixel_X = x_axis(D), D.Pixel_Y = y_axis(D);
  D.Npix_Total = na * nb;
  if (!D.Pixel_X.empty() && !D.Pixel_Y.empty())
    D.Zone_Full = {D.Pixel_X.front(), D.Pixel_X.back(), D.Pixel_Y.front(), D.Pixel_Y.back()};
  Apply_Intensity_Scale(D.Image, D.Intensity_Scale);
}

// Writes the four status texts for a pointer position given in plot units. Outside the plot zone
// all four are blanked; inside it, a text that cannot be worked out keeps its previous content.
void Detector_Readout(float x, float y) {
  auto& D = Detector();
  auto& st = D.Status;
  if (!Inside_Plot_Zone(x, y)) {
    st = {" ", " ", " ", " "};
    return;
  }
  // In the omega scan x is the frame and y the intensity, so no image look-up is needed.
  if (D.View_Mode == 1) {
    st[0] = " Numor= " + text::rtrim(I(D.Display_Numor, 8));
    st[1] = " Frame= " + text::rtrim(I(nint(x), 4));
    st[2] = " Int= " + text::rtrim(F(y, 10, 2));
    return;
  }
  st[2] = " X= " + text::rtrim(F(x, 10, 4));
  st[3] = " Y= " + text::rtrim(F(y, 10, 4));
  int a = 0, b = 0;
  if (D.Rlu_View) {
    a = TELK_Math_General::Locate_Rb(x_axis(D), x);
    b = TELK_Math_General::Locate_Rb(y_axis(D), y);
  } else {
    a = static_cast<int>(nint(x)), b = static_cast<int>(nint(y));
  }
  if (a >= 1 && b >= 1 && a <= D.Image_NX && b <= D.Image_NY) st[1] = " Int= " + text::rtrim(F(D.Image_At(a, b), 10, 2));
  if (!D.Geometry_Set) return;
  std::array<float, 3> hkl{};
  if (D.Rlu_View) {
    // In a reciprocal-space view the pointer already gives two of the indices, and the third is
    // the coordinate of the plane shown.
    if (D.L_View) hkl = {x, y, grid_at(D.Grid_L, D.Current_Frame)};
    else if (D.K_View) hkl = {x, grid_at(D.Grid_K, D.Current_Frame), y};
    else hkl = {grid_at(D.Grid_H, D.Current_Frame), x, y};
  } else {
    const SXTAL_Numor_Type* n = Current_Numor_Record();
    if (!n || !Pixel_Hkl(a, b, D.Current_Frame, *n, hkl)) return;
  }
  st[0] = " Last (h,k,l)-real :" + text::rtrim(F(hkl[0], 10, 3) + F(hkl[1], 10, 3) + F(hkl[2], 10, 3));
}

// Fills Cross_Profile or Omega_Profile, depending on View_Mode, for Draw_Cross_Or_Omega to plot.
// For instruments other than these three both profiles stay unchanged.
void Compute_Cross_Or_Omega() {
  auto& D = Detector();
  const std::string name = text::rtrim(D.Instrument_Name);
  if (name != "Zorna" && name != "Pemrid" && name != "Kelvo") return;
  if (D.View_Mode == 0) {
    const int nx = static_cast<int>(D.Pixel_X.size()), ny = static_cast<int>(D.Pixel_Y.size());
    for (int i = 0; i < 50; ++i) {
      const float x = D.Line_Points[i][0], y = D.Line_Points[i][1];
      int j = 0, k = 0;
      // Takes the first interval that holds x. On the axis 1, 2, 3 the value 2.25 gives j = 2 and
      // a fraction of 0.25, while 2 itself belongs to the first interval with a fraction of 1.
      for (int q = 1; q <= nx - 1 && j == 0; ++q)
        if (D.Pixel_X[u(q)] <= x && x <= D.Pixel_X[q]) j = q;
      for (int q = 1; q <= ny - 1 && k == 0; ++q)
        if (D.Pixel_Y[u(q)] <= y && y <= D.Pixel_Y[q]) k = q;
      // A point off the image keeps its previous value.
      if (j == 0 || k == 0 || j + 1 > D.Image_NX || k + 1 > D.Image_NY) continue;
      // The fractions within the bracketing interval (also on its upper
      // end, and for axes of r.l.u. whose step is not one).
      const float fx = (x - D.Pixel_X[u(j)]) / (D.Pixel_X[j] - D.Pixel_X[u(j)]);
      const float fy = (y - D.Pixel_Y[u(k)]) / (D.Pixel_Y[k] - D.Pixel_Y[u(k)]);
      D.Cross_Profile[i] = TELK_Density_Maps::Bilinear_Interpolation(
          fx, fy, D.Image_At(j, k), D.Image_At(j, k + 1), D.Image_At(j + 1, k), D.Image_At(j + 1, k + 1));
    }
  } else if (D.View_Mode == 1) {
    const SXTAL_Numor_Type* n = Current_Numor_Record();
    D.Omega_Profile.assign(static_cast<std::size_t>(std::max(D.N_Frames, 0)), 0.0f);
    for (int f = 1; f <= D.N_Frames; ++f) {
      float c = 0;
      // The third row of the per-frame values supplies the intensity; a frame without one stays at
      // 0.
      if (n && f <= n->Per_Frame_Values.cols() && n->Per_Frame_Values.rows() >= 3) c = n->Per_Frame_Values(2, f - 1);
      switch (D.Intensity_Scale) {
        case 1: c = c > 0 ? std::log(c) : 0.0f; break;
        case 2: c = c > 0 ? std::sqrt(c) : 0.0f; break;
        default: break;
      }
      D.Omega_Profile[u(f)] = c;
    }
  }
}

// Splits the zone into quadrilaterals between neighbouring pixels. Vertices are numbered from 1
// along the rows, so with L = 5 the first facet is 1, 2, 7, 6. Plot_Zone_Surface must supply its
// vertices in that order. L and M are set even when no facets are returned.
std::vector<std::array<int, 4>> Zone_Surface_Facets(const Zone& z, int& L, int& M) {
  const auto& D = Detector();
  const int c1 = std::max(1, static_cast<int>(nint(z.x1))), c2 = std::min(D.Npix_X, static_cast<int>(nint(z.x2)));
  const int r1 = std::max(1, static_cast<int>(nint(z.y1))), r2 = std::min(D.Npix_Y, static_cast<int>(nint(z.y2)));
  L = c2 - c1 + 1, M = r2 - r1 + 1;
  std::vector<std::array<int, 4>> facets;
  // At least four pixels are needed in each direction.
  if (std::abs(c2 - c1) < 3 || std::abs(r2 - r1) < 3) return facets;
  for (int a = 1; a <= M - 1; ++a)
    for (int b = 1; b <= L - 1; ++b) facets.push_back({(a - 1) * L + b, (a - 1) * L + b + 1, a * L + b + 1, a * L + b});
  return facets;
}

// ---- Numor information texts

std::string Frame_Angles_Text(const SXTAL_Numor_Type& n, int frame) {
  // The numor's angles are the defaults; the per-frame row of the scanned angle replaces them
  // where that row and frame exist. A q-scan moves all four, taken from rows 4 to 7.
  float phi = n.Angles[0], chi = n.Angles[1], omega = n.Angles[2], gamma = n.Angles[3];
  const std::string scan = text::strip(n.Scan_Type);
  auto value = [&](int row, float& v) {
    if (frame >= 1 && frame <= n.Per_Frame_Values.cols() && row <= n.Per_Frame_Values.rows())
      v = n.Per_Frame_Values(row - 1, frame - 1);
  };
  if (scan == "omega") value(4, omega);
  else if (scan == "phi") value(4, phi);
  else if (scan == "q-scan") value(4, gamma), value(5, omega), value(6, chi), value(7, phi);
  // The text runs gamma, omega, chi, phi, the reverse of the order in n.Angles.
  return F(gamma, 12, 4) + F(omega, 12, 4) + F(chi, 12, 4) + F(phi, 12, 4);
}

// A q-scan shows its two end points with one decimal; other scans show one reflection, rounded to
// whole indices, so 1.98 reads as 2.
std::string Reflection_Line(const SXTAL_Numor_Type& n) {
  if (text::strip(n.Scan_Type) == "q-scan") {
    std::string t = " => Q-scan: (";
    for (float v : n.Hmin) t += F(v, 5, 1);
    t += ") --> (";
    for (float v : n.Hmax) t += F(v, 5, 1);
    return t + ")";
  }
  std::string t = " ===> hkl: (";
  for (float v : n.Hmin) t += I(nint(v), 4);
  return t + ")";
}

std::string Frame_Title() {
  const auto& D = Detector();
  if (!D.Rlu_View) {
    if (D.Projection_View) return "2D contour plot of projection for all frames";
    const SXTAL_Numor_Type* n = Current_Numor_Record();
    return "2D contour plot, Numor: " + I(n ? n->Numor : 0, 7) + "  Frame: " + I(D.Current_Frame, 3);
  }
  if (D.Projection_View)
    return std::string("Reciprocal Space contour plot projection along ") + (D.L_View ? "L:" : D.K_View ? "K:" : "H:");
  if (D.L_View) return "Reciprocal Space contour plot cut at qL:" + F(grid_at(D.Grid_L, D.Current_Frame), 8, 3);
  if (D.K_View) return "Reciprocal Space contour plot cut at qK:" + F(grid_at(D.Grid_K, D.Current_Frame), 8, 3);
  return "Reciprocal Space contour plot cut at qH:" + F(grid_at(D.Grid_H, D.Current_Frame), 8, 3);
}

// Puts a break between rows but none after the last, which is the form Read_UB_Text splits again.
std::string UB_Text(const std::array<std::array<float, 3>, 3>& ub, const std::string& br) {
  std::string t;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) t += br;
    for (int j = 0; j < 3; ++j) t += F(ub[i][j], 10, 6);
  }
  return t;
}

// The first and last breaks delimit the three rows; with a single break the middle row is an empty
// string. As ub may be partly overwritten on failure, a caller that needs the old matrix should
// pass a copy.
bool Read_UB_Text(const std::string& text, const std::string& br, std::array<std::array<float, 3>, 3>& ub) {
  const auto first = text.find(br), last = text.rfind(br);
  if (first == std::string::npos) return false;
  const std::string rows[3] = {text.substr(0, first),
                               last > first ? text.substr(first + br.size(), last - first - br.size()) : std::string(),
                               text.substr(last + br.size())};
  // Row by row: the rows before a failing one are taken, none after it.
  for (int i = 0; i < 3; ++i) {
    std::array<float, 3> row{};
    const auto r = fortran_io::read_list_reals(rows[i], row);
    if (r.status != 0 || r.count != 3) return false;
    ub[i] = row;
  }
  return true;
}

}  // namespace cardomex
