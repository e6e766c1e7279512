// lumidor_core_driver MODE FILE...: what the viewer builds from a scene file,
// printed for the reference scripts.
//   atoms FILE       every atom copy drawn in the box: label x y z (fractional)
//   bonds FILE       every bond segment drawn: bond number, both ends, length (A)
//   polys FILE       every polyhedron copy: "poly" centre, then "v" vertex lines
//                    (Cartesian) and "f" face lines (vertex numbers from 0)
//   hulls FILE       point sets (x y z lines, a blank line between): per set its
//                    face count, area and volume; the time on stderr
//   moments FILE     the moment listing
//   roundtrip FILE OUT   read, write OUT, read OUT, write again: "same" or "differ"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/strings/text_helpers.h"
#include "viewers/structure-viewer/lumidor_scene.h"

using namespace lumidor;

namespace {

template <class F>
void lattice(Scene& s, int lo, int hi, F&& f) {
  const auto& b = *s.Box;
  const auto X = Translations(b[0], b[1], lo, hi), Y = Translations(b[2], b[3], lo, hi), Z = Translations(b[4], b[5], lo, hi);
  for (int i = X[0]; i <= X[1]; ++i)
    for (int j = Y[0]; j <= Y[1]; ++j)
      for (int k = Z[0]; k <= Z[1]; ++k) f(Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
}

Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

void atoms(Scene& s) {
  for (const auto& a : s.Atoms) {
    if (s.Molecule_Mode) {
      std::printf("%s %.5f %.5f %.5f\n", text::rtrim(a.Label).c_str(), a.Orbit[0][0], a.Orbit[0][1], a.Orbit[0][2]);
      continue;
    }
    lattice(s, -1, 1, [&](const Vec3& t) {
      for (const auto& o : a.Orbit) {
        const Vec3 p = plus(o, t);
        if (In_Box(s, p)) std::printf("%s %.5f %.5f %.5f\n", text::rtrim(a.Label).c_str(), p[0], p[1], p[2]);
      }
    });
  }
}

void bonds(Scene& s) {
  int n = 0;
  for (const auto& b : s.Bonds) {
    ++n;
    for (const auto& p : b.Pairs)
      lattice(s, -1, 0, [&](const Vec3& t) {
        for (const auto& seg : p.Segments) {
          const Vec3 e1 = plus(seg[0], t), e2 = plus(seg[1], t);
          if (!In_Box(s, e1) || !In_Box(s, e2)) continue;
          const Vec3 c1 = Frac_To_Cart(s, e1), c2 = Frac_To_Cart(s, e2);
          std::printf("%d %.5f %.5f %.5f %.5f %.5f %.5f %.5f\n", n, e1[0], e1[1], e1[2], e2[0], e2[1], e2[2],
                      Vector_Length({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]}));
        }
      });
  }
}

void polys(Scene& s) {
  for (const auto& p : s.Polys)
    for (const auto& g : p.Groups)
      for (std::size_t m = 0; m < g.Centres.size(); ++m) {
        std::printf("poly %s %.5f %.5f %.5f %d\n", text::rtrim(p.Label).c_str(), g.Centres[m][0], g.Centres[m][1],
                    g.Centres[m][2], g.Hulls[m].error ? 0 : 1);
        for (const auto& v : g.Cartesian[m]) std::printf("v %.5f %.5f %.5f\n", v[0], v[1], v[2]);
        for (const auto& f : g.Hulls[m].faces) std::printf("f %d %d %d\n", f[0], f[1], f[2]);
      }
}

double area_volume(const std::vector<Vec3>& p, const Hull& h, double& volume) {
  double area = 0;
  volume = 0;
  for (const auto& f : h.faces) {
    const Vec3 &a = p[static_cast<std::size_t>(f[0])], &b = p[static_cast<std::size_t>(f[1])], &c = p[static_cast<std::size_t>(f[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    area += 0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    volume += (a[0] * x[0] + a[1] * x[1] + a[2] * x[2]) / 6.0;
  }
  return area;
}

int hulls(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<Vec3>> sets(1);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    Vec3 v{};
    if (w >> v[0] >> v[1] >> v[2])
      sets.back().push_back(v);
    else if (!sets.back().empty())
      sets.emplace_back();
  }
  if (sets.back().empty()) sets.pop_back();
  std::vector<Hull> out(sets.size());
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < sets.size(); ++i) out[i] = chull3D(sets[i]);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    double vol = 0;
    const double a = area_volume(sets[i], out[i], vol);
    std::printf("%zu %.6f %.6f\n", out[i].faces.size(), a, vol);
  }
  std::fprintf(stderr, "hull seconds %.4f\n", sec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumidor_core_driver MODE FILE [OUT]\n");
    return 2;
  }
  const std::string mode = argv[1], file = argv[2];
  if (mode == "hulls") return hulls(file);
  Scene s;
  Quat view{1, 0, 0, 0};
  if (!Read_Scene_File(s, file, &view)) {
    std::fprintf(stderr, "%s: cannot be opened\n", file.c_str());
    return 1;
  }
  if (!s.Box) Reset_Box(s);
  if (mode == "atoms") atoms(s);
  else if (mode == "bonds") bonds(s);
  else if (mode == "polys") polys(s);
  else if (mode == "moments") List_Magnetic_Structure(s, std::cout);
  else if (mode == "roundtrip" && argc > 3) {
    std::string why;
    if (!Write_Scene_File(s, argv[3], view, why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
    Scene t;
    Quat v2{};
    Read_Scene_File(t, argv[3], &v2);
    const bool same = Scene_File::Scene_Text(Scene_To_Write(s, view)) == Scene_File::Scene_Text(Scene_To_Write(t, v2));
    std::printf("%s\n", same ? "same" : "differ");
    return same ? 0 : 1;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
