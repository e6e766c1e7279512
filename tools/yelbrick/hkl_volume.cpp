// The I(qh,qk,ql) volume of single-crystal area-detector numors: the
// reachable range, the limits and divisions asked on the console, pixels
// binned on the grid, empty interior cells filled, the binary file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <ostream>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

namespace TELK_Yelbrick {

namespace ID = TELK_Instrument_Data;
namespace DG = TELK_Diffractometer_Geometry;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

using Vec3 = ID::Vec3;

// Bins the pixels of a set of numors on a regular h,k,l grid and writes the averaged grid as one
// binary file. Build_HKL_Volume drives the work: it finds the reachable range, asks for limits and
// divisions, derives the step, then runs accumulate, average_and_fill and write_volume in that
// order. They share one Volume, whose grids can be sized only once ndiv is known and filled only
// once hkl_lo and hkl_step are set. Orientation and detector size are read from globals, which
// must be set before the call. End of input at a question or a failed check ends the run through
// run.finish.
struct Volume {
  ID::Mat3 ub{}, ub_inv{};
  std::array<float, 6> cell{}, rcell{};
  // range_min and range_max are what the numors reach; hkl_lo and hkl_hi are the limits the user
  // chose inside them.
  Vec3 range_min{}, range_max{}, hkl_lo{}, hkl_hi{}, hkl_step{};
  std::array<int, 3> ndiv{};
  // The two grids of the volume: summed counts and hits, then the
  // averages (filled) and their unfilled copy.
  std::vector<float> sum;
  // Holds hit counts only until average_and_fill overwrites them with the unfilled averages.
  std::vector<float> hits;
  std::size_t index(int i, int j, int k) const {  // 1-based, h fastest
    // With ndiv = {10, 5, 4}, cell (3, 2, 1) gives (0 * 5 + 1) * 10 + 2 = 12. Nothing checks the
    // bounds here, so callers must keep each index within 1..ndiv.
    return (static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ndiv[1]) + static_cast<std::size_t>(j - 1)) *
               static_cast<std::size_t>(ndiv[0]) +
           static_cast<std::size_t>(i - 1);
  }
};

// The hkl of a pixel; false when the geometry cannot place it.
bool pixel_hkl(const Volume& v, int iv, int ih, int f, const ID::SXTAL_Numor_Type& num, Vec3& h) {
  Vec3 z{};
  int flag = 0;
  DG::Pixel_To_Z4(iv, ih, f, num, z, flag);
  // h is left untouched on this path, so callers must test the result before using it.
  if (flag != 0) return false;
  h = TELK_Math_3D::mat_vec(v.ub_inv, z);
  return true;
}

// One answer line, the prompt left open; false at the end of input.
bool ask(Retrieval_Run& run, const std::string& prompt, std::string& line) {
  run.con << prompt << std::flush;
  if (!std::getline(run.in, line)) {
    run.con << '\n';
    return false;
  }
  // Input with CRLF line ends leaves a carriage return that getline does not remove.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

enum class Answer { accepted, again, end };

Answer read_reals(Retrieval_Run& run, const std::string& prompt, Vec3& out) {
  std::string line;
  if (!ask(run, prompt, line)) return Answer::end;
  Vec3 v{};
  const auto r = fortran_io::read_list(line, {&v[0], &v[1], &v[2]});
  if (r.status != 0 || r.count != 3) {
    run.say(" => Warning! Three numbers are needed: '" + text::strip(line) + "'");
    return Answer::again;
  }
  // The numbers are parsed into a local first, so a malformed line leaves the earlier limits as
  // they were.
  out = v;
  return Answer::accepted;
}

Answer limits_dialogue(Retrieval_Run& run, Volume& v) {
  for (;;) {
    run.say("");
    std::string l = " => HKL range, hmin=(";
    for (float x : v.range_min) l += write_F(x, 8, 3);
    l += ")   hmax=(";
    for (float x : v.range_max) l += write_F(x, 8, 3);
    run.say(l + ")");
    Answer a = read_reals(run, " => Enter (h,k,l)min: ", v.hkl_lo);
    if (a == Answer::accepted) a = read_reals(run, " => Enter (h,k,l)max: ", v.hkl_hi);
    if (a == Answer::end) return a;
    // A malformed line for either limit restarts the round, so hmin is asked again even when only
    // hmax was bad.
    if (a == Answer::again) continue;
    bool outside = false, crossed = false;
    for (int i = 0; i < 3; ++i) {
      // Both limits may lie exactly on the edge of the range; only values beyond it are refused.
      outside = outside || v.range_min[i] > v.hkl_lo[i] || v.hkl_lo[i] > v.range_max[i] ||
                v.range_min[i] > v.hkl_hi[i] || v.hkl_hi[i] > v.range_max[i];
      // Equal limits are refused too: they would give a zero step, and accumulate divides by the
      // step.
      crossed = crossed || v.hkl_lo[i] >= v.hkl_hi[i];
    }
    if (outside) {
      run.say(" => Warning! given hmin,hmax out of range!");
    } else if (crossed) {
      run.say(" => Warning! All hmin components have to be lower than hmax components!");
    } else {
      return Answer::accepted;
    }
  }
}

Answer divisions_dialogue(Retrieval_Run& run, Volume& v) {
  for (;;) {
    std::string line;
    if (!ask(run, " => Enter the number of divisions for h,k and l: ", line)) return Answer::end;
    std::array<int, 3> n{};
    const auto r = fortran_io::read_list(line, {&n[0], &n[1], &n[2]});
    if (r.status != 0 || r.count != 3) {
      run.say(" => Warning! Three integers are needed: '" + text::strip(line) + "'");
      continue;
    }
    if (n[0] < 1 || n[1] < 1 || n[2] < 1) {
      run.say(" => Warning! Every number of divisions has to be at least 1");
      continue;
    }
    // Starting from 4.0 makes the whole product a double, so large answers cannot overflow int.
    // The figure is for one grid of floats: 500 x 500 x 500 gives exactly 5.0e8 and still passes.
    const double bytes = 4.0 * n[0] * n[1] * static_cast<double>(n[2]);
    if (bytes > 5.0e8) {
      run.say(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...");
      continue;
    }
    v.ndiv = n;
    return Answer::accepted;
  }
}

// Starts from the range stored in the first numor and widens it with the hkl of the detector
// corners in the first and last frame of the n numors. There must be at least one numor, since
// num[0] is read unconditionally.
void reachable_range(Volume& v, const std::vector<ID::SXTAL_Numor_Type>& num, int n, int nh, int nv) {
  v.range_min = num[0].Hmin;
  v.range_max = num[0].Hmax;
  for (int r = 0; r < n; ++r) {
    const auto& rec = num[static_cast<std::size_t>(r)];
    for (int iv : {1, nv})
      for (int ih : {1, nh})
        for (int f : {1, rec.Num_Frames}) {
          Vec3 h{};
          if (!pixel_hkl(v, iv, ih, f, rec, h)) continue;
          for (int i = 0; i < 3; ++i) {
            v.range_min[i] = std::min(v.range_min[i], h[i]);
            v.range_max[i] = std::max(v.range_max[i], h[i]);
          }
        }
  }
}

// Pixels binned by nearest cell; returns the number of pixels placed.
long long accumulate(Volume& v, const std::vector<ID::SXTAL_Numor_Type>& num, int n, int nh, int nv) {
  long long placed = 0;
  for (int r = 0; r < n; ++r) {
    const auto& rec = num[static_cast<std::size_t>(r)];
    for (int f = 1; f <= rec.Num_Frames; ++f) {
      int p = 0;
      // Pixels run with the vertical index fastest, so p = (ih - 1) * nv + iv - 1. The step of p
      // sits in the loop header so that a pixel skipped by continue still advances it.
      for (int ih = 1; ih <= nh; ++ih)
        for (int iv = 1; iv <= nv; ++iv, ++p) {
          Vec3 h{};
          if (!pixel_hkl(v, iv, ih, f, rec, h)) continue;
          std::array<int, 3> m{};
          bool inside = true;
          for (int i = 0; i < 3 && inside; ++i) {
            // Cell m is centred on hkl_lo + m * hkl_step. With a lower limit of 0 and a step of
            // 0.1, h = 0.26 gives nint(2.6) = 3, while h = 0.04 rounds to 0 and is dropped.
            m[i] = static_cast<int>(fortran_io::nint((h[i] - v.hkl_lo[i]) / v.hkl_step[i]));
            inside = m[i] >= 1 && m[i] <= v.ndiv[i];
          }
          if (!inside) continue;
          const std::size_t q = v.index(m[0], m[1], m[2]);
          v.hits[q] += 1.0f;
          v.sum[q] += std::trunc(rec.Counts(p, f - 1));
          ++placed;
        }
    }
  }
  return placed;
}

// Averages; empty interior cells get the mean of their six neighbours'
// averages (a filled value never feeds another filling).
void average_and_fill(Volume& v) {
  // Cells without hits keep their sum of 0, which avoids a division by zero.
  for (std::size_t q = 0; q < v.sum.size(); ++q)
    if (v.hits[q] != 0.0f) v.sum[q] /= v.hits[q];
  // From here on hits is the unfilled copy: the loop reads only from it and writes only to sum.
  v.hits = v.sum;
  const auto& avg = v.hits;
  const auto [n1, n2, n3] = v.ndiv;
  // The outer layer is left out so that all six neighbours exist; with fewer than three divisions
  // along an axis nothing is filled.
  for (int k = 2; k <= n3 - 1; ++k)
    for (int j = 2; j <= n2 - 1; ++j)
      for (int i = 2; i <= n1 - 1; ++i) {
        const std::size_t q = v.index(i, j, k);
        // The test is on the average, so a cell whose pixels all counted zero is filled like one
        // without hits. Empty neighbours count as 0: averages of 6, 0, 0, 0, 0, 0 give 1.
        if (!(avg[q] < 0.001f)) continue;
        const float s = avg[v.index(i - 1, j, k)] + avg[v.index(i + 1, j, k)] + avg[v.index(i, j - 1, k)] +
                        avg[v.index(i, j + 1, k)] + avg[v.index(i, j, k - 1)] + avg[v.index(i, j, k + 1)];
        v.sum[q] = s / 6.0f;
      }
}

// Appends the bytes of x as they lie in memory, so the file has the byte order of the machine that
// writes it.
template <class T>
void put(std::string& b, T x) {
  char c[sizeof(T)];
  std::memcpy(c, &x, sizeof(T));
  b.append(c, sizeof(T));
}

bool write_volume(Retrieval_Run& run, const Volume& v, const std::string& name) {
  std::string b;
  // The header takes 80 bytes of title, five floats and three 32-bit integers: 80 + 20 + 12 = 112.
  // The cells follow as floats, h fastest.
  b.reserve(112 + 4 * v.sum.size());
  b += text::fit("Z_HKL Binary File", 80);
  for (int i = 0; i < 3; ++i) put(b, 100.0f * v.rcell[static_cast<std::size_t>(i)]);
  put(b, v.rcell[3]);
  put(b, v.rcell[4]);
  for (int d : v.ndiv) put(b, static_cast<std::int32_t>(d));
  for (float x : v.sum) put(b, x);
  std::string err;
  if (!platform::replace_file(name, b, &err)) {
    run.error("The volume file " + name + " cannot be written: " + err);
    return false;
  }
  return true;
}

}  // namespace

void Build_HKL_Volume(Retrieval_Run& run, const std::vector<ID::SXTAL_Numor_Type>& numors, int n) {
  Volume v;
  v.ub = ID::Current_Orient.UB;
  v.ub_inv = ID::Current_Orient.UB_Inv;
  DG::Cell_From_UB(v.ub, nullptr, &v.cell, &v.rcell);
  std::string l = " => Cell parameters: ";
  for (int i = 0; i < 3; ++i) l += write_F(v.cell[static_cast<std::size_t>(i)], 10, 4);
  for (int i = 3; i < 6; ++i) l += write_F(v.cell[static_cast<std::size_t>(i)], 8, 2);
  run.say(l);
  const int nh = DG::Detector_Geometry.N_Horiz, nv = DG::Detector_Geometry.N_Vert;
  for (int r = 0; r < n; ++r) {
    const auto& rec = numors[static_cast<std::size_t>(r)];
    // accumulate indexes Counts by pixel and frame without checks of its own, so a numor smaller
    // than the detector or its frame count must be turned away before any binning.
    if (rec.Counts.rows() < nh * nv || rec.Counts.cols() < rec.Num_Frames || rec.Num_Frames < 1) {
      run.error("The Numor " + write_I(rec.Numor, 6, 6) + " holds " + std::to_string(rec.Counts.rows()) +
                " pixels in " + std::to_string(rec.Num_Frames) + " frames; the detector has " + std::to_string(nh) +
                " x " + std::to_string(nv) + " pixels: no volume written");
      run.finish(1);
      return;
    }
  }
  reachable_range(v, numors, n, nh, nv);
  Answer a = limits_dialogue(run, v);
  if (a == Answer::accepted) a = divisions_dialogue(run, v);
  // Closing the input is an ordinary way to leave, hence status 0, unlike the error paths that
  // finish with 1.
  if (a == Answer::end) {
    run.both(" => End of input: the program stops, no volume written.");
    run.finish(0);
    return;
  }
  // Needs both dialogues accepted: hi > lo and ndiv >= 1 make each step positive.
  for (int i = 0; i < 3; ++i) v.hkl_step[i] = (v.hkl_hi[i] - v.hkl_lo[i]) / static_cast<float>(v.ndiv[i]);
  using fortran_io::Value;
  auto free_line = [&](const char* label, auto values) {
    std::vector<Value> items{std::string(label)};
    for (auto x : values) items.emplace_back(x);
    run.say(fortran_io::write_list(items));
  };
  free_line("    Number of divisions : ", std::array<long long, 3>{v.ndiv[0], v.ndiv[1], v.ndiv[2]});
  free_line("        h-steps(r.l.u.) : ", v.hkl_step);
  free_line("      h-steps(1/angstr) : ",
            std::array<float, 3>{v.hkl_step[0] * v.rcell[0], v.hkl_step[1] * v.rcell[1], v.hkl_step[2] * v.rcell[2]});
  const std::size_t total = static_cast<std::size_t>(v.ndiv[0]) * static_cast<std::size_t>(v.ndiv[1]) *
                            static_cast<std::size_t>(v.ndiv[2]);
  try {
    v.sum.assign(total, 0.0f);
    v.hits.assign(total, 0.0f);
  } catch (const std::bad_alloc&) {
    run.error("Not enough memory for a volume of " + std::to_string(total) + " cells: no volume written");
    run.finish(1);
    return;
  }
  const long long placed = accumulate(v, numors, n, nh, nv);
  run.note(" => Pixels placed in the volume: " + std::to_string(placed));
  average_and_fill(v);
  const std::string name = "Z_hkl_" + write_I(numors[0].Numor, 6, 6) + "_" +
                           write_I(numors[static_cast<std::size_t>(n - 1)].Numor, 6, 6) + ".bin";
  if (!write_volume(run, v, name)) {
    run.finish(1);
    return;
  }
  run.note(" => Writing file: " + name);
}

}  // namespace TELK_Yelbrick
