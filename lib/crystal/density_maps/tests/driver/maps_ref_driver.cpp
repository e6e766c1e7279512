// Reference driver of the density-map module.  Grids are raw little-endian
// 4-byte files, i varying fastest.
//   stats  <grid> na nb nc
//   box    <grid> na nb nc x1 x2 y1 y2 z1 z2 <out>
//   refine <int grid> na nb nc I J K
//   maxima <grid> na nb nc              (1-based i j k of the P 1 maxima)
//   contour <grid> ni nj nlev levels... (segments x1 y1 x2 y2 level)
//   mesh   <grid> na nb nc level mode <out>   (x y z type, 4-byte reals)
//   peaks  <grid> na nb nc <group> a b c alpha beta gamma npeaks [minima]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "lib/crystal/density_maps/density_maps.h"
#include "lib/crystal/density_maps/density_maps_detail.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace dm = TELK_Density_Maps;

namespace {

template <class T>
dm::Grid3<T> read_grid(const char* path, int na, int nb, int nc) {
  dm::Grid3<T> g(na, nb, nc);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size() * sizeof(T)));
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    std::exit(2);
  }
  return g;
}

template <class T>
void write_raw(const char* path, const std::vector<T>& v) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

float f(const char* s) { return std::strtof(s, nullptr); }
int i(const char* s) { return std::atoi(s); }

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (argc < 6) {
    std::cerr << "usage: see the head of maps_ref_driver.cpp\n";
    return 2;
  }
  const int na = i(argv[3]), nb = i(argv[4]), nc = i(argv[5]);
  if (cmd == "stats") {
    const auto g = read_grid<float>(argv[2], na, nb, nc);
    float mx, mn, mean, sd;
    dm::Grid_Statistics(g, mx, mn, mean, sd);
    std::printf("%.9g %.9g %.9g %.9g\n", mx, mn, mean, sd);
  } else if (cmd == "box" && argc > 12) {
    const auto g = read_grid<float>(argv[2], na, nb, nc);
    dm::Density_Grid r;
    dm::Interpolate_Box_Grid(g, {na, nb, nc}, {f(argv[6]), f(argv[7]), f(argv[8]), f(argv[9]), f(argv[10]), f(argv[11])},
                             r);
    write_raw(argv[12], r.v);
  } else if (cmd == "refine" && argc > 8) {
    const auto g = read_grid<int>(argv[2], na, nb, nc);
    const auto p = dm::Refine_Peak_Position(g, i(argv[6]), i(argv[7]), i(argv[8]));
    std::printf("%.9g %.9g %.9g\n", p[0], p[1], p[2]);
  } else if (cmd == "maxima") {
    const auto g = read_grid<float>(argv[2], na, nb, nc);
    dm::Space_Group_Type p1;
    TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", p1);
    const auto S = dm::detail::scaled_grid(g, false);
    for (const auto& m : dm::detail::local_maxima(S, dm::detail::search_box(p1, na, nb, nc)))
      std::printf("%d %d %d\n", m.i, m.j, m.k);
  } else if (cmd == "contour") {
    // ni = na, nj = nb; argv[5] is the number of levels.
    const int nlev = nc;
    const auto g = read_grid<float>(argv[2], na, nb, 1);
    std::vector<float> levels, xs, ys;
    for (int k = 0; k < nlev; ++k) levels.push_back(f(argv[6 + k]));
    for (int a = 0; a < na; ++a) xs.push_back(static_cast<float>(a));
    for (int b = 0; b < nb; ++b) ys.push_back(static_cast<float>(b));
    int np = 0;
    std::vector<dm::Contour_Point> pts;
    dm::Calculate_Contours(g.v, 1, na, 1, nb, xs, ys, levels, nlev, np, pts);
    for (int p = 0; p + 1 < np; p += 2)
      std::printf("%.9g %.9g %.9g %.9g %g\n", pts[p][0], pts[p][1], pts[p + 1][0], pts[p + 1][1], pts[p][2]);
  } else if (cmd == "mesh" && argc > 8) {
    const auto g = read_grid<float>(argv[2], na, nb, nc);
    std::vector<int> counts;
    std::vector<dm::Mesh_Point> pts;
    const std::vector<float> levels = {f(argv[6])};
    dm::Calculate_Mesh(g, {na, nb, nc}, 1, levels, argv[7], counts, pts);
    std::vector<float> flat;
    for (const auto& p : pts) flat.insert(flat.end(), p.begin(), p.end());
    write_raw(argv[8], flat);
  } else if (cmd == "peaks" && argc > 13) {
    const auto g = read_grid<float>(argv[2], na, nb, nc);
    dm::Space_Group_Type sg;
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(argv[6], sg);
    dm::Cell_Type cell;
    TELK_Crystal_Metrics::Set_Crystal_Cell({f(argv[7]), f(argv[8]), f(argv[9])}, {f(argv[10]), f(argv[11]), f(argv[12])},
                                           cell);
    int n = i(argv[13]);
    dm::Peak_List_Type list(5, n);
    dm::Search_Density_Peaks(g, sg, cell, n, list, argc > 14 ? std::optional<bool>(true) : std::nullopt);
    for (int p = 0; p < n; ++p)
      std::printf("%.9g %.9g %.9g %.9g\n", list.at(0, p), list.at(1, p), list.at(2, p), list.at(3, p));
  } else {
    std::cerr << "unknown command " << cmd << "\n";
    return 2;
  }
  return 0;
}
