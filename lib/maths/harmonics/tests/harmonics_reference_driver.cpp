// Reference driver: the first argument names the function; every input line
// holds its arguments and gives one output line.
//   legendre: l m x            ylm: l m p vx vy vz       ylmang: l m p theta phi
//   tab: l m p vx vy vz        cubic: l j vx vy vz       cubicang: l j theta phi
//   bessel: n x  -> nm, then j_0..j_nm, then j'_0..j'_nm
//   slater: n l z s
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/harmonics/spherical_harmonics.h"

using namespace TELK_Spherical_Harmonics;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    if (what == "legendre") {
      int l, m;
      float x;
      in >> l >> m >> x;
      std::printf("%.9g\n", Associated_Legendre(l, m, x));
    } else if (what == "ylm" || what == "tab") {
      int l, m, p;
      std::array<float, 3> v;
      in >> l >> m >> p >> v[0] >> v[1] >> v[2];
      std::printf("%.9g\n", what == "ylm" ? Real_Spherical_Harmonic(l, m, p, v) : Real_Spherical_Harmonic_Tab(l, m, p, v));
    } else if (what == "ylmang") {
      int l, m, p;
      float t, f;
      in >> l >> m >> p >> t >> f;
      std::printf("%.9g\n", Real_Spherical_Harmonic_Ang(l, m, p, t, f));
    } else if (what == "cubic") {
      int l, j;
      std::array<float, 3> v;
      in >> l >> j >> v[0] >> v[1] >> v[2];
      std::printf("%.9g\n", Cubic_Harmonic(l, j, v));
    } else if (what == "cubicang") {
      int l, j;
      float t, f;
      in >> l >> j >> t >> f;
      std::printf("%.9g\n", Cubic_Harmonic_Ang(l, j, t, f));
    } else if (what == "bessel") {
      int n;
      double x;
      in >> n >> x;
      std::vector<double> sj, dj;
      int nm = 0;
      Spherical_Bessel_Jn(n, x, nm, sj, dj);
      std::printf("%d", nm);
      for (int k = 0; k <= nm; ++k) std::printf(" %.17g", sj[k]);
      for (int k = 0; k <= nm; ++k) std::printf(" %.17g", dj[k]);
      std::printf("\n");
    } else if (what == "slater") {
      int n, l;
      float z, s;
      in >> n >> l >> z >> s;
      std::printf("%.9g\n", Slater_Bessel_Integral(n, l, z, s));
    } else {
      return 2;
    }
  }
  return 0;
}
