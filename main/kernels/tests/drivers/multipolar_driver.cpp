// Reads commands from stdin, one a line, and prints the values of the
// multipolar form-factor routines for the reference tests:
//   H n l lmax zeff k        hydrogen-like radial integrals, then derivatives
//   S m lmax zeta k          Slater radial integrals, then derivatives
//   G l1 m1 p1 l2 m2 p2 L M P  Gaunt coefficient of real harmonics
//   Y l m p x y z            real spherical harmonic
//   T type r1..r6 s2 qx qy qz v19..v50 [28 species coefficients]
//                            term routine (MPOL: Magnetic_Form_Factor with
//                            every weight refined): f_re f_im, d_re and d_im
//                            of slots 19..50
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/harmonics/spherical_harmonics.h"
#include "main/kernels/multipolar_form_factors.h"

namespace MF = Multipolar_Form_Factors;

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "H" || cmd == "S") {
      int n = 0, l = 0, lmax = 0;
      float z = 0, k = 0;
      if (cmd == "H") in >> n >> l >> lmax >> z >> k;
      else in >> n >> lmax >> z >> k;
      float fl[8] = {}, dfl[8] = {};
      if (cmd == "H") MF::Hydrogen_Radial_Integrals(n, l, lmax, z, k, fl, dfl);
      else MF::Slater_Radial_Integrals(n, lmax, z, k, fl, dfl);
      for (int j = 0; j <= lmax / 2; ++j) std::printf(" %.9g", fl[j]);
      for (int j = 0; j <= lmax / 2; ++j) std::printf(" %.9g", dfl[j]);
      std::printf("\n");
    } else if (cmd == "G") {
      int v[9];
      for (int& x : v) in >> x;
      std::printf("%.9g\n", MF::Real_Gaunt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
    } else if (cmd == "Y") {
      int l, m, p;
      Run_Model::Vec3 q;
      in >> l >> m >> p >> q[0] >> q[1] >> q[2];
      std::printf("%.9g %.9g\n", TELK_Spherical_Harmonics::Real_Spherical_Harmonic(l, m, p, q),
                  TELK_Spherical_Harmonics::Real_Spherical_Harmonic_Tab(l, m, p, q));
    } else if (cmd == "T") {
      std::string type;
      MF::Form_Factor_Record r;
      float s2;
      Run_Model::Vec3 q;
      in >> type;
      for (int& x : r.Radial) in >> x;
      in >> s2 >> q[0] >> q[1] >> q[2];
      for (int s = 19; s <= 50; ++s) in >> r.xl[static_cast<std::size_t>(s - 1)];
      for (float& c : r.Species) in >> c;
      r.Num.fill(1);
      r.Type = MF::Expansion_Type(type);
      float fr = 0, fi = 0, dr[64] = {}, di[64] = {};
      switch (r.Type) {
        case MF::Expansion::Mpol: MF::Magnetic_Form_Factor(r, s2, fr, fi, dr, di); break;
        case MF::Expansion::Dipo: MF::Dipo_Form_Factor(r, s2, q, fr, fi, dr, di); break;
        case MF::Expansion::Quad: MF::Quad_Form_Factor(r, s2, q, fr, fi, dr, di); break;
        case MF::Expansion::Hxap: MF::Hxap_Form_Factor(r, s2, q, fr, fi, dr, di); break;
        case MF::Expansion::Disp: MF::Disp_Form_Factor(r, s2, q, fr, fi, dr, di); break;
        case MF::Expansion::Mult: MF::Mult_Form_Factor(r, s2, q, fr, fi, dr, di); break;
        default: break;
      }
      std::printf("%.9g %.9g", fr, fi);
      for (int s = 19; s <= 50; ++s) std::printf(" %.9g", dr[s - 1]);
      for (int s = 19; s <= 50; ++s) std::printf(" %.9g", di[s - 1]);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
