// Steps 4 and 5 of a run: the Fourier synthesis over the whole cell (or the
// import of an outside maximum-entropy density) and the peak search.
#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <new>

#include "lib/maths/fft/fft.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

namespace Quendal {

namespace CS = TELK_Crystallographic_Symmetry;
namespace DM = TELK_Density_Maps;
using TELK_FFT::Complex_SP;

namespace {

constexpr double Two_Pi = 6.283185307179586;

// (h mod n) in 0..n-1.
int wrap(int h, int n) {
  // The % of C++ keeps the sign of h, so negative indices need n added: with n = 16, h = -1 leaves
  // -1 and becomes 15, while h = -16 leaves 0 and stays there.
  const int r = h % n;
  return r < 0 ? r + n : r;
}

// Rewrites CoefA and CoefB of every reflection for the current FourierType, so it has to run
// before place_reflections reads them. Phase is taken in degrees. Weight enters types 1 and 2
// alone, types 4 and 5 keep the imaginary part at 0, and any type outside 1 to 5 takes A and B as
// stored. The cell volume is not divided out here but in place_reflections.
void coefficients(Engine_State& E) {
  for (auto& f : E.Reflections) {
    const double p = f.Phase * Two_Pi / 360.0;
    double a = 0.0, b = 0.0;
    switch (E.FourierType) {
      case 1: a = f.Weight * f.Fo * std::cos(p), b = f.Weight * f.Fo * std::sin(p); break;
      case 2: a = f.Weight * f.Fc * std::cos(p), b = f.Weight * f.Fc * std::sin(p); break;
      case 3: a = (f.Fo - f.Fc) * std::cos(p), b = (f.Fo - f.Fc) * std::sin(p); break;
      case 4: a = static_cast<double>(f.Fo) * f.Fo; break;
      case 5: a = static_cast<double>(f.Fc) * f.Fc; break;
      default: a = f.A, b = f.B; break;
    }
    f.CoefA = static_cast<float>(a);
    f.CoefB = static_cast<float>(b);
  }
}

// Every point of Rho is written by the synthesis: a grid of the same size is
// kept as it is.
bool allocate_rho(Engine_State& E, int nx, int ny, int nz) {
  // The product is formed in 64 bits: three sizes of 2048 give 2^33, which would overflow an int
  // before the comparison with the limit.
  const long long n = static_cast<long long>(nx) * ny * nz;
  if (nx >= 1 && ny >= 1 && nz >= 1 && n <= Max_Grid_Points && E.Rho.na == nx && E.Rho.nb == ny && E.Rho.nc == nz &&
      E.Rho.v.size() == static_cast<std::size_t>(n))
    return true;
  // The old map is dropped before the new one is requested, so the two need not fit in memory
  // together. After a failure below, Rho stays this default grid and not a map of the wrong size.
  E.Rho = DM::Density_Grid();
  if (nx < 1 || ny < 1 || nz < 1 || n > Max_Grid_Points) {
    Engine_Error(E, "Allocating memory for RHO array");
    return false;
  }
  try {
    E.Rho = DM::Density_Grid(nx, ny, nz, 0.0f);
  } catch (const std::bad_alloc&) {
    Engine_Error(E, "Allocating memory for RHO array");
    return false;
  }
  return true;
}

// Places one reflection and its equivalents on the coefficient grid.
// |F|^2 is the same for every equivalent: Patterson maps take no phase shift.
// put(index, value) sets one point of the coefficient grid; a later value
// of the same point replaces an earlier one.
template <class Put>
void place_reflection(const Engine_State& E, const Reflection_Record& f, std::complex<double> c, Put&& put) {
  const bool patterson = E.FourierType == 4 || E.FourierType == 5;
  const auto& sg = E.SpaceGroup;
  // The smaller of the two counts keeps the loop inside SymOp even when General_Multip is larger
  // than the stored list.
  const int nops = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymOp.size()));
  const std::size_t nx = static_cast<std::size_t>(E.NX), nxy = nx * static_cast<std::size_t>(E.NY);
  // Index of a coefficient with h running fastest, then k, then l, negative indices wrapped to the
  // upper end. On a 16 x 16 x 16 grid (-1, 0, 1) gives 15 + 0 + 256 = 271. fold_points takes this
  // index apart again, so both must keep the same layout.
  auto at = [&](int h, int k, int l) {
    return static_cast<std::size_t>(wrap(h, E.NX)) + nx * static_cast<std::size_t>(wrap(k, E.NY)) +
           nxy * static_cast<std::size_t>(wrap(l, E.NZ));
  };
  for (int o = 0; o < nops; ++o) {
    const auto& R = sg.SymOp[o].Rot;
    const auto& t = sg.SymOp[o].Tr;
    std::array<int, 3> h{};
    // The indices multiply the rotation from the left, as a row vector: h'[j] sums over the rows
    // of R, not over its columns. Using R the other way round would give the transposed operation.
    for (int j = 0; j < 3; ++j) h[j] = f.H * R[0][j] + f.K * R[1][j] + f.L * R[2][j];
    std::complex<double> cp = c;
    if (!patterson) {
      // The equivalent h' = hR has the amplitude of h and a phase moved by -2 pi (h . t), computed
      // with the original indices. For h = (1, 0, 0) and t = (1/2, 0, 0) the factor is exp(-i pi)
      // = -1.
      const double arg = -Two_Pi * (f.H * static_cast<double>(t[0]) + f.K * static_cast<double>(t[1]) +
                                    f.L * static_cast<double>(t[2]));
      cp *= std::complex<double>(std::cos(arg), std::sin(arg));
    }
    // Of each Friedel pair the member with l > 0 is taken, or with h > 0 when l = 0, or with k >=
    // 0 when both are 0. Thus (-1, 2, 0) becomes (1, -2, 0) with the conjugate value. The two
    // writes below then come in the same order whichever mate the operation produced, which
    // matters where both fall on one point.
    if (h[2] < 0 || (h[2] == 0 && h[0] < 0) || (h[2] == 0 && h[0] == 0 && h[1] < 0)) {
      h = {-h[0], -h[1], -h[2]};
      cp = std::conj(cp);
    }
    put(at(h[0], h[1], h[2]), Complex_SP(static_cast<float>(cp.real()), static_cast<float>(cp.imag())));
    // The mate gets the conjugate value, which makes the map real. Where both indices wrap to the
    // same point, such as (0, 0, 0), this second write is the one that stays.
    put(at(-h[0], -h[1], -h[2]), Complex_SP(static_cast<float>(cp.real()), static_cast<float>(-cp.imag())));
  }
}

// Every reflection within the limits, with its equivalents.
template <class Put>
void place_reflections(Engine_State& E, Put&& put) {
  const double V = E.Cell.Cell_Vol;
  for (const auto& f : E.Reflections) {
    // Both limits on S are inclusive, and a reflection with Fo exactly SigmaCut times Sigma is
    // kept.
    if (f.S < E.Smin || f.S > E.Smax || f.Fo < E.SigmaCut * f.Sigma) continue;
    // Counts reflections of the list, not their equivalents. It adds to the existing value, so the
    // caller sets the counter to 0 first.
    ++E.ReflectionsUsed;
    place_reflection(E, f, std::complex<double>(f.CoefA, f.CoefB) / V, put);
  }
}

// rho(z) = sum_l G_l w^(l z), w = exp(-2 pi i / NZ): the layers 2z and 2z+1
// are the real and imaginary parts of sum_l' C_l' w^(2 l' z), l' < NZ/2,
// with C_l' = (G_l' + G_l'+NZ/2) + i w^l' (G_l' - G_l'+NZ/2).  The points
// set on G (the last value of each, as on the whole grid) are added into C.
// A point that is its own Friedel mate (each index 0 or half the grid) adds
// only its real part, as on the whole grid, whose map is the real part.
void fold_points(const std::vector<std::pair<std::size_t, Complex_SP>>& points, int nx, int ny, int half,
                 std::vector<Complex_SP>& c) {
  const std::size_t plane = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const std::size_t total = 2 * plane * static_cast<std::size_t>(half);
  const std::size_t ux = static_cast<std::size_t>(nx), uy = static_cast<std::size_t>(ny);
  const std::size_t uh = static_cast<std::size_t>(half);
  // Without this test an imaginary part on such a point would leak into the map: a value ib at the
  // origin adds ib - b to C, which lowers the even layers by b and raises the odd ones by b. The
  // unfolded route discards it by taking the real part at the end.
  auto own_mate = [&](std::size_t at) {
    const std::size_t i = at % ux, j = (at / ux) % uy, l = at / plane;
    return (i == 0 || 2 * i == ux) && (j == 0 || 2 * j == uy) && (l == 0 || l == uh);
  };
  std::vector<Complex_SP> iw(static_cast<std::size_t>(half));  // i w^l'
  for (int l = 0; l < half; ++l) {
    const double ang = -Two_Pi * l / (2.0 * half);
    // With w^l' = cos(ang) + i sin(ang), the product with i is -sin(ang) + i cos(ang). At l' = 0
    // this is i itself.
    iw[static_cast<std::size_t>(l)] = Complex_SP(static_cast<float>(-std::sin(ang)), static_cast<float>(std::cos(ang)));
  }
  std::vector<bool> seen(total, false);
  const std::size_t hp = plane * static_cast<std::size_t>(half);
  // The list is walked from its end, so the first visit to a point meets its last value and seen
  // skips the earlier ones. A plain sum over the list would count a point once for every
  // equivalent that lands on it.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    const std::size_t at = it->first;
    if (seen[at]) continue;
    seen[at] = true;
    const bool low = at < hp;
    const std::size_t q = low ? at : at - hp;
    const Complex_SP g = own_mate(at) ? Complex_SP(it->second.real(), 0.0f) : it->second, r = g * iw[q / plane];
    // Layers l' and l' + half share one point of C and differ in the sign of the second term,
    // since w^half = -1. For NZ = 16, values of layers 3 and 11 both go to layer 3, as g + r and g
    // - r.
    c[q] += low ? g + r : g - r;
  }
}

// The half-size transform (scaled by 1/N') back into the layers of Rho.
void unfold_layers(Engine_State& E, const std::vector<Complex_SP>& grid, int half, double f000) {
  const std::size_t plane = static_cast<std::size_t>(E.NX) * static_cast<std::size_t>(E.NY);
  // Multiplying by the number of points of the half-size grid, not of the whole map, undoes the
  // scaling of this transform.
  const float n = static_cast<float>(plane * static_cast<std::size_t>(half));  // a power of two
  const float scale = static_cast<float>(E.Scale), shift = static_cast<float>(E.Scale * f000);
  for (int l = 0; l < half; ++l) {
    const Complex_SP* c = grid.data() + static_cast<std::size_t>(l) * plane;
    // Layer l of the transform fills two neighbouring layers of Rho: with half = 8, l = 3 gives
    // layers 6 and 7, and l = 7 gives 14 and 15, the last ones.
    float* even = E.Rho.v.data() + static_cast<std::size_t>(2 * l) * plane;
    float* odd = even + plane;
    for (std::size_t p = 0; p < plane; ++p) {
      even[p] = scale * (n * c[p].real()) + shift;
      odd[p] = scale * (n * c[p].imag()) + shift;
    }
  }
}

}  // namespace

// Turns the reflections into Rho over one whole cell, on the grid NX x NY x NZ. Coefficients are
// computed and Rho is sized first, then the points are placed, transformed and scaled, and the
// statistics come last. A failure after the allocation leaves Rho filled with zeros, not with a
// partial or earlier map, and the statistics are not renewed.
void Fourier_Synthesis(Engine_State& E) {
  E.ErrorFlag = false;
  for (int a = 0; a < 3; ++a) E.Grid[a] = {0.0f, 1.0f};
  E.ReflectionsUsed = 0;
  coefficients(E);
  if (!allocate_rho(E, E.NX, E.NY, E.NZ)) return;
  // Comes after allocate_rho, which has refused sizes below 1, so there is no division by zero.
  E.GridStep = {1.0f / E.NX, 1.0f / E.NY, 1.0f / E.NZ};
  const double V = E.Cell.Cell_Vol;
  const double f000 = E.F000 / V;
  const std::size_t plane = static_cast<std::size_t>(E.NX) * static_cast<std::size_t>(E.NY);
  // Folding pairs the layers 2z and 2z + 1, so NZ must be even. Odd or small NZ takes the direct
  // route with a grid of full size.
  const bool folded = E.NZ >= 16 && E.NZ % 2 == 0;
  int flag = 0;
  try {
    if (folded) {
      // The map is real: its even and odd layers along z come out together
      // as the real and imaginary parts of one transform of half the size.
      const int half = E.NZ / 2;
      std::vector<Complex_SP> grid(plane * static_cast<std::size_t>(half), Complex_SP(0.0f, 0.0f));
      // The points are collected before folding because fold_points adds into its grid and so must
      // know the final value of each point. The direct route can simply overwrite.
      std::vector<std::pair<std::size_t, Complex_SP>> points;
      place_reflections(E, [&](std::size_t at, Complex_SP v) { points.emplace_back(at, v); });
      fold_points(points, E.NX, E.NY, half, grid);
      TELK_FFT::FFT_3D(grid.data(), {E.NX, E.NY, half}, -1, flag);
      if (flag == 0) unfold_layers(E, grid, half, f000);
    } else {
      std::vector<Complex_SP> grid(E.Rho.v.size(), Complex_SP(0.0f, 0.0f));
      place_reflections(E, [&](std::size_t at, Complex_SP v) { grid[at] = v; });
      TELK_FFT::FFT_3D(grid.data(), {E.NX, E.NY, E.NZ}, -1, flag);
      // The transform carries a factor 1/N, which n takes out again. F000/V is added to every
      // point here instead of being placed on the grid at (0, 0, 0).
      const double n = static_cast<double>(grid.size());
      if (flag == 0)
        for (std::size_t i = 0; i < grid.size(); ++i)
          E.Rho.v[i] = static_cast<float>(E.Scale * (n * grid[i].real() + f000));
    }
  } catch (const std::bad_alloc&) {
    E.ReflectionsUsed = 0;
    std::fill(E.Rho.v.begin(), E.Rho.v.end(), 0.0f);
    return Engine_Error(E, "Allocating memory for Re[RHO]");
  }
  if (flag != 0) {
    std::fill(E.Rho.v.begin(), E.Rho.v.end(), 0.0f);
    return Engine_Error(E, flag == 2 ? "Allocating memory for the FFT" : "Grid size not supported by the FFT");
  }
  DM::Grid_Statistics(E.Rho, E.DensityMax, E.DensityMin, E.DensityMean, E.DensitySigma);
}

// ---- Maximum-entropy density ------------------------------------------------------

namespace {

bool real_field(const std::string& line, std::size_t from, std::size_t width, float& v) {
  // The test on the length is needed because substr throws when its start lies beyond the end of
  // the string. A field that is missing altogether is handed on as an empty one.
  const std::string f = from < line.size() ? line.substr(from, width) : std::string();
  return fortran_io::read_F(f, 3, v);
}

bool int_field(const std::string& line, std::size_t from, std::size_t width, int& v) {
  long long x = 0;
  const std::string f = from < line.size() ? line.substr(from, width) : std::string();
  // The value is read in 64 bits and checked before narrowing, so a number too large for an int is
  // an error and not a wrapped value. On failure v keeps what it had.
  if (!fortran_io::read_I(f, x) || x < -2147483647LL || x > 2147483647LL) return false;
  v = static_cast<int>(x);
  return true;
}

std::string clean(std::string line) {
  // Lines ended by CR LF keep the CR after getline where the platform does not translate it, and
  // it would end up in the last field.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Sizes, ranges and matrix rows stand in the order of the file axes. Import_Mem_Density carries
// them over to the cell axes.
struct Mem_Head {
  std::array<int, 3> n{};
  std::array<std::array<float, 2>, 3> range{};  // origin, extent per file axis
  std::array<std::array<float, 3>, 3> m{};
};

// Reads five fixed-column lines: the first is passed over, the second holds three sizes of 4
// columns, and the other three describe one file axis each, with origin and extent in columns 1-12
// and a matrix row in columns 15-32. line_no is raised before each read, so a message names the
// line that failed, and the caller goes on counting from it.
bool read_mem_head(Engine_State& E, std::istream& in, Mem_Head& h, long& line_no) {
  std::string line;
  const std::string& file = E.MemDensityFile;
  auto bad = [&](const std::string& what) {
    Engine_Error(E, "Reading the Maximum Entropy Density file: " + what + " (" + file + ", line " +
                        std::to_string(line_no) + ")");
    return false;
  };
  for (int l = 1; l <= 5; ++l) {
    ++line_no;
    if (!std::getline(in, line)) return bad("the file ends before its grid");
    line = clean(line);
    if (l == 2) {
      for (int a = 0; a < 3; ++a)
        if (!int_field(line, 4 * a, 4, h.n[a]) || h.n[a] < 1) return bad("grid sizes N1 N2 N3 must be above 0");
    } else if (l >= 3) {
      const int i = l - 3;
      if (!real_field(line, 0, 6, h.range[i][0]) || !real_field(line, 6, 6, h.range[i][1]))
        return bad("origin and extent");
      // Written as a negated condition so that a NaN is refused too. The lower bound also protects
      // the later division by the extent.
      if (!(h.range[i][1] > 0.0f && h.range[i][1] <= 1.0f)) return bad("the extent must lie in (0, 1]");
      for (int c = 0; c < 3; ++c)
        if (!real_field(line, 14 + 6 * c, 6, h.m[i][c])) return bad("axis matrix");
    }
  }
  return true;
}

}  // namespace

void Import_Mem_Density(Engine_State& E) {
  E.ErrorFlag = false;
  std::ifstream in(E.MemDensityFile);
  if (!in) return Engine_Error(E, "File with Maximum Entropy Density doesn't exist! " + E.MemDensityFile);
  Mem_Head h;
  long line_no = 0;
  if (!read_mem_head(E, in, h, line_no)) return;
  // Which cell axis each file axis is.
  std::array<int, 3> axis{0, 1, 2};
  // A permutation matrix has a sum of 3. A sum of 1.5 or less, such as that of a matrix of zeros,
  // is taken as no matrix given, and the file axes stay a, b, c.
  float sum = 0.0f;
  for (const auto& row : h.m)
    for (float x : row) sum += std::fabs(x);
  if (sum > 1.5f) {
    // The largest element of row i names the cell axis of file axis i: rows (0 1 0), (0 0 1), (1 0
    // 0) give axis = {1, 2, 0}. Two rows with the same answer would leave one cell axis without a
    // size, hence the test below.
    for (int i = 0; i < 3; ++i)
      axis[i] = static_cast<int>(std::max_element(h.m[i].begin(), h.m[i].end()) - h.m[i].begin());
    if (axis[0] == axis[1] || axis[0] == axis[2] || axis[1] == axis[2])
      return Engine_Error(E, "The axes matrix of the density file is not a permutation (" + E.MemDensityFile + ")");
  }
  std::array<int, 3> size{}, rep{1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    E.Grid[axis[i]] = h.range[i];
    size[axis[i]] = h.n[i];
  }
  bool partial = false;
  for (int a = 0; a < 3; ++a) partial = partial || E.Grid[a][1] < 1.0f;
  if (partial)
    for (int a = 0; a < 3; ++a) {
      // An extent of 0.5 gives 2 repeats, so 32 points in the file become 64 along the cell. The
      // extent is then set to 1 because Rho covers the whole axis from here on.
      rep[a] = std::max(1, static_cast<int>(fortran_io::nint(1.0 / E.Grid[a][1])));
      E.Grid[a][1] = 1.0f;
    }
  std::array<int, 3> full{};
  for (int a = 0; a < 3; ++a) {
    full[a] = size[a] * rep[a];
    E.GridStep[a] = 1.0f / static_cast<float>(full[a]);
  }
  std::vector<float> file_grid;
  const long long nfile = static_cast<long long>(h.n[0]) * h.n[1] * h.n[2];
  try {
    // Thrown by hand so that a grid above the limit ends in the same message as a failed
    // allocation.
    if (nfile > Max_Grid_Points) throw std::bad_alloc();
    file_grid.resize(static_cast<std::size_t>(nfile));
  } catch (const std::bad_alloc&) {
    return Engine_Error(E, "Allocating memory for RHOr array");
  }
  if (!allocate_rho(E, full[0], full[1], full[2])) return;
  // Marks the points of Rho that already have a value, so that the symmetry step below fills gaps
  // alone.
  std::vector<char> mark(E.Rho.v.size(), 0);
  std::string line;
  // One line between the header and the values is skipped unread, but it must exist.
  ++line_no;
  if (!std::getline(in, line))
    return Engine_Error(E, "Reading the Maximum Entropy Density file: no values (" + E.MemDensityFile + ", line " +
                               std::to_string(line_no) + ")");
  std::size_t got = 0;
  while (got < file_grid.size()) {
    ++line_no;
    if (!std::getline(in, line))
      return Engine_Error(E, "Reading the Maximum Entropy Density file: " + std::to_string(got) + " of " +
                                 std::to_string(file_grid.size()) + " values (" + E.MemDensityFile + ", line " +
                                 std::to_string(line_no) + ")");
    line = clean(line);
    // Length without trailing blanks, 0 for a blank line. Padding at the end of a short line is
    // thus not mistaken for values.
    const std::size_t used = line.find_last_not_of(' ') == std::string::npos ? 0 : line.find_last_not_of(' ') + 1;
    // Up to eight fields of 10 columns per line, fewer on the last: 20 values stand as 8, 8 and 4.
    // Anything after the final value is ignored.
    for (int f = 0; f < 8 && got < file_grid.size(); ++f) {
      // A field past the end of the line is a missing value, not a zero.
      if (static_cast<std::size_t>(10 * f) >= used)
        return Engine_Error(E, "Reading the Maximum Entropy Density file: " + std::to_string(got) + " of " +
                                   std::to_string(file_grid.size()) + " values (" + E.MemDensityFile + ", line " +
                                   std::to_string(line_no) + ")");
      if (!real_field(line, static_cast<std::size_t>(10 * f), 10, file_grid[got++]))
        return Engine_Error(E, "Reading the Maximum Entropy Density file: a value is not a number (" +
                                   E.MemDensityFile + ", line " + std::to_string(line_no) + ")");
    }
  }
  // Cell point c takes the file value at the file indices f[i] = c[axis[i]].
  for (int z = 0; z < size[2]; ++z)
    for (int y = 0; y < size[1]; ++y)
      for (int x = 0; x < size[0]; ++x) {
        const std::array<int, 3> c{x, y, z};
        // The first file axis runs fastest. With axis = {1, 2, 0} the point (x, y, z) is read at y
        // + n0 * (z + n1 * x).
        const std::size_t fi = static_cast<std::size_t>(c[axis[0]]) +
                               static_cast<std::size_t>(h.n[0]) *
                                   (static_cast<std::size_t>(c[axis[1]]) +
                                    static_cast<std::size_t>(h.n[1]) * static_cast<std::size_t>(c[axis[2]]));
        const std::size_t ri = E.Rho.index(x, y, z);
        E.Rho.v[ri] = file_grid[fi];
        mark[ri] = 1;
      }
  // The file covered part of the cell, so its values are copied to their symmetry equivalents. The
  // source points x, y, z stay below size and were all set above, so no copy is made from an empty
  // point.
  if (partial) {
    std::vector<CS::Vec3> orbit(static_cast<std::size_t>(std::max(1, E.SpaceGroup.General_Multip)) * 2);
    for (int z = 0; z < size[2]; ++z)
      for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x) {
          const CS::Vec3 p{x * E.GridStep[0], y * E.GridStep[1], z * E.GridStep[2]};
          int mult = 0;
          CS::Get_Orbit(p, E.SpaceGroup, mult, orbit);
          const float v = E.Rho(x, y, z);
          for (int o = 1; o < std::min<int>(mult, static_cast<int>(orbit.size())); ++o) {
            std::array<int, 3> g{};
            for (int a = 0; a < 3; ++a) {
              const long long q = fortran_io::nint(orbit[o][a] / E.GridStep[a]);
              // Brings the index into 0..full-1 for equivalents outside the cell: with 64 points,
              // -0.25 gives -16 and then 48, and 1.0 gives 64 and then 0.
              g[a] = static_cast<int>(((q % full[a]) + full[a]) % full[a]);
            }
            const std::size_t ri = E.Rho.index(g[0], g[1], g[2]);
            // A value from the file is not overwritten, and among equivalents the first one to
            // reach a point stays.
            if (!mark[ri]) {
              mark[ri] = 1;
              E.Rho.v[ri] = v;
            }
          }
        }
  }
  // The sizes of the state change only once the whole import has succeeded. A later
  // Fourier_Synthesis takes its grid from them.
  E.NX = full[0];
  E.NY = full[1];
  E.NZ = full[2];
  DM::Grid_Statistics(E.Rho, E.DensityMax, E.DensityMin, E.DensityMean, E.DensitySigma);
}

// ---- Peaks --------------------------------------------------------------------------

void Write_Peaks_List(const Engine_State& E, std::ostream& out) {
  out << "       Number of Peaks = " << fortran_io::write_I(E.PeaksFound, 5) << "\n \n"
      << "       Peak    x/a       y/b       z/c      Occ      Density\n \n";
  // The second bound keeps the loop inside Peaks if PeaksFound is larger than the list.
  for (int i = 0; i < E.PeaksFound && i < static_cast<int>(E.Peaks.size()); ++i) {
    const std::string label = "Pk_" + std::to_string(i + 1);
    // Right-aligns the label in 11 columns: "Pk_12" gets 6 blanks. A longer label is written
    // whole, without a negative count of blanks.
    out << std::string(label.size() < 11 ? 11 - label.size() : 0, ' ') << label;
    for (float v : E.Peaks[static_cast<std::size_t>(i)]) out << fortran_io::write_F(v, 10, 4);
    out << '\n';
  }
}

// Searches the map now in Rho, so a synthesis or an import has to come first. The peaks are stored
// in the state before the file is written, so they remain there when the file cannot be written.
void Search_Map_Peaks(Engine_State& E) {
  E.ErrorFlag = false;
  E.Peaks.clear();
  if (E.PeaksWanted <= 0) return Engine_Error(E, "Number of peaks to found is zero");
  DM::Peak_List_Type list(5, E.PeaksWanted);
  // Goes in as the number of peaks wanted and is read back below as the number found.
  int n = E.PeaksWanted;
  DM::Search_Density_Peaks(E.Rho, E.SpaceGroup, E.Cell, n, list, true);
  if (DM::Err_Maps) return Engine_Error(E, DM::Err_Maps_Mess);
  E.PeaksWanted = n;
  E.PeaksFound = n;
  for (int i = 0; i < n; ++i) {
    const CS::Vec3 x{list.at(0, i), list.at(1, i), list.at(2, i)};
    // The order is that of the columns in Write_Peaks_List: three coordinates, occupation,
    // density. The density is row 3 of the list but comes last here, after the occupation computed
    // from the position.
    E.Peaks.push_back({x[0], x[1], x[2], CS::Get_Occ_Site(x, E.SpaceGroup), list.at(3, i)});
  }
  std::string err;
  if (!platform::replace_file(E.PeaksFile, [&](std::ostream& o) {
        Write_Peaks_List(E, o);
        return true;
      }, &err)) {
    *E.Screen << " => Message Error: Opening the Peaks Information File: " << E.PeaksFile << '\n';
    Engine_Error(E, "Opening the Peaks Information File: " + E.PeaksFile);
  }
}

}  // namespace Quendal
