// lumidor_core_driver MODE FILE...: what the viewer builds from a scene file,
// printed for the reference scripts.
//   atoms FILE       every atom copy drawn in the box: label x y z (fractional)
//   bonds FILE [E1 E2 DMIN DMAX]   every bond segment drawn: bond number, both
//                    ends, length (A); with the four words a bond between the
//                    elements is added first
//   polys FILE [CENTRE E1 E2 DMIN DMAX]   every polyhedron copy: "poly" centre,
//                    then "v" vertex lines (Cartesian) and "f" face lines (vertex
//                    numbers from 0); with the words, the bond and a polyhedron
//                    on the label CENTRE are added first
//   moments FILE     the moment listing
//   roundtrip FILE OUT   read, write OUT, read OUT: "same" model, or "differ" and both
#include <algorithm>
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
      for (const Vec3& t : Copy_Translations(s, -1, 0)) {
        for (const auto& seg : p.Segments) {
          const Vec3 e1 = plus(seg[0], t), e2 = plus(seg[1], t);
          if (!Copy_In_Box(s, e1) || !Copy_In_Box(s, e2)) continue;
          const Vec3 c1 = Frac_To_Cart(s, e1), c2 = Frac_To_Cart(s, e2);
          std::printf("%d %.5f %.5f %.5f %.5f %.5f %.5f %.5f\n", n, e1[0], e1[1], e1[2], e2[0], e2[1], e2[2],
                      Vector_Length({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]}));
        }
      }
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

// The model as the comparison of a round trip sees it: cell, box, the set of
// operators, atoms with their orbits, bonds with their segments, moments at
// every position, polyhedra with their hulls.  The values kept from the
// file (title, cell, box, positions, radii, distances, propagation vectors,
// moment terms) to the last digit of their float, derived ones to 3 decimals.
std::string exact(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}
std::string summary(const Scene& s, const Quat& view) {
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(3);
  o << "title " << s.Title << '\n';
  if (s.Cell)
    for (float v : {s.Cell->a, s.Cell->b, s.Cell->c, s.Cell->alpha, s.Cell->beta, s.Cell->gamma}) o << "cell " << exact(v) << '\n';
  if (s.Box) for (float b : *s.Box) o << exact(b) << ' ';
  if (s.K_Vectors)
    for (const auto& k : *s.K_Vectors) o << "\nk " << exact(k[0]) << ' ' << exact(k[1]) << ' ' << exact(k[2]);
  o << "\nview";
  for (float q : view) o << ' ' << q;
  std::vector<std::string> ops;
  if (s.Space_Group)
    for (int i = 0; i < s.Space_Group->General_Multip; ++i) ops.push_back(text::rtrim(s.Space_Group->SymopSymb[static_cast<std::size_t>(i)]));
  std::sort(ops.begin(), ops.end());
  for (const auto& op : ops) o << "\nop " << op;
  for (const auto& a : s.Atoms) {
    o << "\natom " << text::rtrim(a.Label) << ' ' << a.Element << ' ' << exact(a.Radius) << ' ' << a.Hidden << " at "
      << exact(a.Position[0]) << ' ' << exact(a.Position[1]) << ' ' << exact(a.Position[2]);
    for (const auto& x : a.Orbit) o << " (" << x[0] << ',' << x[1] << ',' << x[2] << ')';
  }
  for (const auto& b : s.Bonds) {
    std::size_t n = 0;
    for (const auto& p : b.Pairs) n += p.Segments.size();
    o << "\nbond " << text::rtrim(b.Name1) << '-' << text::rtrim(b.Name2) << ' ' << exact(b.D_Min) << ' ' << exact(b.D_Max) << ' ' << n;
  }
  for (const auto& g : s.Moments) {
    o << "\nmoment " << text::rtrim(g.Label) << ' ' << exact(g.Scale) << ' ' << g.Group_Sum << " at " << exact(g.Position[0])
      << ' ' << exact(g.Position[1]) << ' ' << exact(g.Position[2]);
    for (const auto& t : g.Terms) {
      o << "\nterm " << t.k_number << ' ' << t.set << ' ' << exact(t.phase);
      for (const auto& c : t.S) o << ' ' << exact(c.real()) << ' ' << exact(c.imag());
    }
    for (std::size_t p = 0; p < g.Positions.size(); ++p) {
      const Vec3 m = Moment_At(s, g, p, {0, 0, 0});
      o << " [" << m[0] << ',' << m[1] << ',' << m[2] << ']';
    }
  }
  for (const auto& p : s.Polys)
    for (const auto& g : p.Groups) o << "\npoly " << text::rtrim(p.Label) << ' ' << g.Hulls.size();
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumidor_core_driver MODE FILE [OUT]\n");
    return 2;
  }
  const std::string mode = argv[1], file = argv[2];
  Scene s;
  Quat view{1, 0, 0, 0};
  if (!Read_Scene_File(s, file, &view)) {
    std::fprintf(stderr, "%s: cannot be opened\n", file.c_str());
    return 1;
  }
  if (!s.Box) Reset_Box(s);
  const int extra = mode == "polys" ? 4 : 3;
  if (argc >= extra + 4 && (mode == "bonds" || mode == "polys")) {
    const int e = extra;
    Add_Bond_By_Element(s, argv[e], argv[e + 1], std::stof(argv[e + 2]), std::stof(argv[e + 3]), 0.1f, false);
    if (mode == "polys") Add_Polyhedron(s, argv[3], false);
  }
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
    const std::string a = summary(s, view), b = summary(t, v2);
    const bool same = a == b;
    std::printf("%s\n", same ? "same" : ("differ\n" + a + "\n----\n" + b).c_str());
    return same ? 0 : 1;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
