// Commands on standard input, one a line, results on standard output, for
// the reference test of the diffractometer geometry:
//   z4nb lam chi phi gamma omega nu        -> z4 (normal beam) and z4 (four-circle form, nu 0)
//   bisect lam z1 z2 z3                    -> flag 2theta omega chi phi
//   nbeam lam z1 z2 z3                     -> flag gamma omega nu
//   fixnu lam z1 z2 z3 nu                  -> flag chi phi gamma omega
//   laue z1 z2 z3                          -> flag lambda gamma nu
//   bmat a b c al be ga                    -> B (9, rows) and the cell's BL_M (9)
//   cellub u11 .. u33                      -> direct (6) and reciprocal (6) cell
//   ubvec a b c al be ga hA(3) hB(3) tA(3) tB(3) -> flag UB (9)
//   ubrefl lam a b c al be ga hA(3) hB(3) omB -> ok UB (9)
//   pixel kind dist pw ph nh nv gamma0 px pz -> gamma nu, then the pixel back: flag px pz
//   pixz4 kind dist pw ph nh nv lam omega chi phi gamma0 pv ph -> flag z4
#include <iostream>
#include <sstream>
#include <string>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"

namespace DG = TELK_Diffractometer_Geometry;
namespace CM = TELK_Crystal_Metrics;
namespace ID = TELK_Instrument_Data;

static void put(const DG::Vec3& v) { std::cout << ' ' << v[0] << ' ' << v[1] << ' ' << v[2]; }
static void put(const DG::Mat3& m) {
  for (const auto& r : m) put(r);
}

int main() {
  std::cout.precision(9);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string c;
    in >> c;
    auto vec = [&] {
      DG::Vec3 v{};
      in >> v[0] >> v[1] >> v[2];
      return v;
    };
    auto cell = [&] {
      DG::Vec3 l{}, a{};
      in >> l[0] >> l[1] >> l[2] >> a[0] >> a[1] >> a[2];
      CM::Cell_Type cl;
      CM::Set_Crystal_Cell(l, a, cl);
      return cl;
    };
    if (c == "z4nb") {
      float lam, chi, phi, g, om, nu;
      in >> lam >> chi >> phi >> g >> om >> nu;
      put(DG::Z4_From_Normal_Beam(lam, chi, phi, g, om, nu));
      put(DG::Z4_From_Four_Circle(lam, g, om, chi, phi));
    } else if (c == "bisect") {
      float lam, t, o, ch, ph;
      int f;
      in >> lam;
      DG::Bisecting_Angles(lam, vec(), t, o, ch, ph, f);
      std::cout << f << ' ' << t << ' ' << o << ' ' << ch << ' ' << ph;
    } else if (c == "nbeam") {
      float lam, g, o, n;
      int f;
      in >> lam;
      DG::Normal_Beam_Angles(lam, vec(), g, o, n, f);
      std::cout << f << ' ' << g << ' ' << o << ' ' << n;
    } else if (c == "fixnu") {
      float lam, nu, ch, ph, g, o;
      int f;
      in >> lam;
      const auto z = vec();
      in >> nu;
      DG::Angles_Fixed_Nu(lam, z, nu, ch, ph, g, o, f);
      std::cout << f << ' ' << ch << ' ' << ph << ' ' << g << ' ' << o;
    } else if (c == "laue") {
      float lam = 0, g = 0, n = 0;
      int f = 0;
      DG::Laue_Angles(vec(), lam, g, n, f);
      std::cout << f << ' ' << lam << ' ' << g << ' ' << n;
    } else if (c == "bmat") {
      const auto cl = cell();
      DG::Mat3 B{};
      DG::B_Matrix_From_Cell(cl, B);
      put(B);
      put(cl.BL_M);
    } else if (c == "cellub") {
      DG::Mat3 U{};
      for (auto& r : U) r = vec();
      std::array<float, 6> d{}, r{};
      DG::Cell_From_UB(U, nullptr, &d, &r);
      for (float v : d) std::cout << ' ' << v;
      for (float v : r) std::cout << ' ' << v;
    } else if (c == "ubvec") {
      const auto cl = cell();
      const auto hA = vec(), hB = vec(), tA = vec(), tB = vec();
      DG::Mat3 UB{};
      int f = 0;
      DG::UB_From_Two_Vectors(cl.BL_M, hA, hB, tA, tB, UB, f);
      std::cout << f;
      put(UB);
    } else if (c == "ubrefl") {
      float lam, om;
      in >> lam;
      const auto cl = cell();
      const auto hA = vec(), hB = vec();
      in >> om;
      DG::Mat3 UB{};
      bool ok = false;
      std::string msg;
      DG::UB_From_Two_Reflections(lam, cl, hA, hB, om, UB, ok, msg);
      std::cout << (ok ? 1 : 0);
      put(UB);
    } else if (c == "pixel" || c == "pixz4") {
      int kind, nh, nv;
      float d, pw, ph;
      in >> kind >> d >> pw >> ph >> nh >> nv;
      DG::Set_Detector_Geometry(d, pw, ph, nh, nv, kind);
      if (c == "pixel") {
        float g0, px, pz, g = 0, n = 0, x = 0, z = 0;
        int f = 0;
        in >> g0 >> px >> pz;
        DG::Convert_Detector_Pixel(1, g0, g, n, x, z, px, pz, f);
        std::cout << g << ' ' << n;
        float qx = 0, qz = 0;
        DG::Convert_Detector_Pixel(-1, g0, g, n, x, z, qx, qz, f);
        std::cout << ' ' << f << ' ' << qx << ' ' << qz;
      } else {
        float lam, om, chi, phi, g0;
        int pv, phz, f = 0;
        in >> lam >> om >> chi >> phi >> g0 >> pv >> phz;
        DG::Mat3 I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        ID::Set_Instrm_UB(lam, I);
        ID::SXTAL_Numor_Type num;
        num.Angles = {phi, chi, om, g0, 0.0f};
        num.Scan_Type = "omega";
        num.Per_Frame_Values.assign(4, 1, 0.0f);
        num.Per_Frame_Values(3, 0) = om;
        DG::Vec3 z4{};
        DG::Pixel_To_Z4(pv, phz, 1, num, z4, f);
        std::cout << f;
        put(z4);
      }
    }
    std::cout << '\n';
  }
  return 0;
}
