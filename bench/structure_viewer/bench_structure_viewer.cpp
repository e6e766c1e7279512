// bench_structure_viewer frames: a perovskite supercell scene (20,000 atoms in
// the box, Ti-O bonds, 2,000 TiO6 octahedra) read, built, and drawn offscreen
// while it is turned; prints the build time and the frame times (ms).
// bench_structure_viewer hulls FILE: the convex hulls of the point sets of
// FILE (x y z lines, a blank line between sets); prints per set the face
// count, area and volume, and the seconds on stderr.
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_draw.h"
#include "kits/wkit/wkit.h"

using namespace lumidor;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int frames() {
  // Qt reads this variable when its application object is created, so it has to be set before
  // WInitialise.
  platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!wkit::WInitialise()) return std::fprintf(stderr, "no kit\n"), 1;
  // 10 atoms a cell (Sr, Ti, 3 O, 5 more), 2,000 cells in the box.
  const std::string scene = (std::filesystem::temp_directory_path() / "bench_lumidor.ykvx").string();
  {
    // The enclosing block closes the stream, and so flushes the text, before Read_Scene_File opens
    // the same path.
    std::ofstream out(scene);
    out << "SPACEG P 1\nCELL 3.9 3.9 3.9 90 90 90\nBOX 0 12.55 0 12.55 0 12.55\n"
           "ATOM Sr1 Sr 0 0 0\nATOM Ti1 Ti 0.5 0.5 0.5\nATOM O1 O 0.5 0.5 0\nATOM O2 O 0.5 0 0.5\nATOM O3 O 0 0.5 0.5\n"
           "ATOM H1 H 0.2 0.2 0.2\nATOM H2 H 0.8 0.2 0.2\nATOM H3 H 0.2 0.8 0.2\nATOM H4 H 0.2 0.2 0.8\nATOM H5 H 0.8 0.8 0.8\n"
           "CONN Ti O 0 2.1 RADIUS 0.1\nPOLY Ti1 EDGE\n";
  }
  const int n = 800;
  const int bitmap = wkit::WBitmapCreate(n, n);
  // Init_GL and all drawing below need a current OpenGL context, so the bitmap is selected first.
  if (bitmap <= 0 || !wkit::gl_select_bitmap(bitmap)) return std::fprintf(stderr, "no OpenGL\n"), 1;
  Scene S;
  Gl_Lists G;
  S.Win_Width = S.Win_Height = n;
  Init_GL(S, G);
  auto t0 = Clock::now();
  Quat q{1, 0, 0, 0};
  Read_Scene_File(S, scene, &q);
  const double read_ms = ms_since(t0);
  // Counted apart from the drawing, for the report only. Each orbit position is tried with
  // whole-cell shifts of -1 to 13, one cell beyond the box of 0 to 12.55 on either side, and
  // In_Box adds 0 or 1.
  std::size_t copies = 0, polys = 0;
  for (const auto& a : S.Atoms) {
    const auto& b = *S.Box;
    for (int i = -1; i <= 13; ++i)
      for (int j = -1; j <= 13; ++j)
        for (int k = -1; k <= 13; ++k)
          for (const auto& o : a.Orbit) copies += In_Box(S, {o[0] + i, o[1] + j, o[2] + k});
    (void)b;
  }
  // The octahedra are centred on Ti at the middle of each cell, from 0.5 to 12.5 along an axis,
  // which makes 13 x 13 x 13 = 2,197 candidates.
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j <= 12; ++j)
      for (int k = 0; k <= 12; ++k) polys += In_Box(S, {0.5f + i, 0.5f + j, 0.5f + k});
  t0 = Clock::now();
  Draw_Scene(S, G);
  // OpenGL may return before the drawing is done. glFinish waits for it, so the time covers the
  // whole frame and not just the handing over of commands.
  glFinish();
  const double first_ms = ms_since(t0);
  // Mean time of frames_n frames, each after a further small turn about a fixed axis. The rotation
  // is worked out before the clock starts, and S keeps the new orientation, so successive calls go
  // on turning from where the last one stopped. frames_n has to be above 0, as the sum is divided
  // by it.
  auto turn = [&](int frames_n) {
    std::vector<double> ms;
    for (int f = 0; f < frames_n; ++f) {
      S.View_Quat = Quaternion_Product(Quaternion_From_Axis_Angle(3, {0.3f, 1, 0.2f}), S.View_Quat);
      S.Model_Rotation = Quaternion_To_Matrix(S.View_Quat);
      const auto t = Clock::now();
      Draw_Scene(S, G);
      glFinish();
      ms.push_back(ms_since(t));
    }
    double sum = 0;
    for (double v : ms) sum += v;
    return sum / static_cast<double>(ms.size());
  };
  const double chosen = turn(10);
  // A drag: pressed (the coarse primitives, compiled on the first press
  // only), turned, released, and pressed again.
  auto frame = [&] {
    const auto t = Clock::now();
    Draw_Scene(S, G);
    glFinish();
    return ms_since(t);
  };
  Set_Fast_Quality(S);
  const double press = frame();
  // Measured after the first press, so the one-time compilation is in first_press_ms and not in
  // this mean.
  const double fast = turn(10);
  Set_Chosen_Quality(S);
  const double release = frame();
  Set_Fast_Quality(S);
  const double press_again = frame();
  std::printf("atoms_in_box %zu\npolyhedra_in_box %zu\nread_build_ms %.1f\nfirst_frame_ms %.1f\n", copies, polys, read_ms,
              first_ms);
  std::printf("rotation_frame_ms_quality20 %.1f\nrotation_frame_ms_fast %.1f\n", chosen, fast);
  std::printf("first_press_ms %.1f\nrelease_ms %.1f\nnext_press_ms %.1f\n", press, release, press_again);
  wkit::gl_release();
  return 0;
}

int hulls(const std::string& path) {
  std::ifstream in(path);
  // One empty set is there from the start, so sets.back() is valid for the first line read.
  std::vector<std::vector<Vec3>> sets(1);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    Vec3 v{};
    // Any line without three leading numbers ends the current set. The test for a non-empty set
    // keeps several blank lines in a row from making empty ones.
    if (w >> v[0] >> v[1] >> v[2])
      sets.back().push_back(v);
    else if (!sets.back().empty())
      sets.emplace_back();
  }
  // A blank line at the end, or an empty file, leaves an unused set behind; without this it would
  // go to chull3D.
  if (sets.back().empty()) sets.pop_back();
  std::vector<Hull> out(sets.size());
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < sets.size(); ++i) out[i] = chull3D(sets[i]);
  const double sec = ms_since(t0) / 1000.0;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    double area = 0, vol = 0;
    const auto& p = sets[i];
    for (const auto& f : out[i].faces) {
      const Vec3 &a = p[static_cast<std::size_t>(f[0])], &b = p[static_cast<std::size_t>(f[1])], &c = p[static_cast<std::size_t>(f[2])];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      // x is the cross product of two edges, and half its length is the area of the face. The
      // volume adds signed tetrahedra from the origin, so it relies on all faces being wound the
      // same way. The face (1,0,0), (0,1,0), (0,0,1) gives x = (1,1,1), area 0.866 and volume 1/6.
      const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      area += 0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
      vol += (a[0] * x[0] + a[1] * x[1] + a[2] * x[2]) / 6.0;
    }
    std::printf("%zu %.6f %.6f\n", out[i].faces.size(), area, vol);
  }
  // The time goes to stderr, so the results on stdout can be compared between runs.
  std::fprintf(stderr, "hull_seconds %.4f\n", sec);
  return 0;
}

}  // namespace

// With no argument the frames mode runs; hulls without a file falls through to the usage text and
// exit code 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "frames";
  if (mode == "hulls" && argc > 2) return hulls(argv[2]);
  if (mode == "frames") return frames();
  std::fprintf(stderr, "usage: bench_structure_viewer frames | hulls FILE\n");
  return 2;
}
