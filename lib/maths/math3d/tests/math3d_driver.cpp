// Reads one case a line from standard input and prints the result on one
// line, for the reference script:  <command> <numbers...>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Math_3D;

namespace {
// Takes the three numbers from index o on, so the line must hold at least o + 3 of them. For int
// the cast drops the fraction, so 2.9 becomes 2.
template <class T> std::array<T, 3> vec(const std::vector<double>& a, std::size_t o) {
  return {static_cast<T>(a[o]), static_cast<T>(a[o + 1]), static_cast<T>(a[o + 2])};
}
// Nine numbers in row order: with o = 0, element [1][2] comes from a[5].
template <class T> std::array<std::array<T, 3>, 3> mat(const std::vector<double>& a, std::size_t o) {
  return {vec<T>(a, o), vec<T>(a, o + 3), vec<T>(a, o + 6)};
}
// Seventeen significant digits let a double be read back exactly. Float and 32-bit int values
// widen to double without loss, so one format serves the three types.
template <class T> void put(const std::array<T, 3>& v) {
  for (T x : v) std::printf(" %.17g", static_cast<double>(x));
}
// Prints the rows one after another on the same line, in the order mat() reads them.
template <class T> void put(const std::array<std::array<T, 3>, 3>& m) {
  for (auto& r : m) put(r);
}
}  // namespace

// Echoes the command, appends the result and ends the line, so output lines pair one to one with
// input lines, even for a blank or unknown command.
int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<double> a;
    // Stops at the end of the line or at the first token that is not a number; anything after that
    // token is ignored.
    for (double v; in >> v;) a.push_back(v);
    std::printf("%s", cmd.c_str());
    if (cmd == "cross_i") put(Cross_Product_In(vec<int>(a, 0), vec<int>(a, 3)));
    else if (cmd == "cross_dp") put(Cross_Product_dp(vec<double>(a, 0), vec<double>(a, 3)));
    else if (cmd == "cross_cdp") {
      std::array<std::complex<double>, 3> u, v;
      for (int i = 0; i < 3; ++i) {
        // Real and imaginary parts alternate, first the six numbers of u, then those of v. For i =
        // 1, u takes a[2] and a[3], v takes a[8] and a[9].
        u[i] = {a[2 * i], a[2 * i + 1]};
        v[i] = {a[6 + 2 * i], a[6 + 2 * i + 1]};
      }
      for (auto& c : Cross_Product_Cmpl_dp(u, v)) std::printf(" %.17g %.17g", c.real(), c.imag());
    } else if (cmd == "matcross_dp") put(Mat_Cross_dp(vec<double>(a, 0)));
    else if (cmd == "tensor_dp") put(Tensor_Product_dp(vec<double>(a, 0), vec<double>(a, 3)));
    else if (cmd == "det_i") std::printf(" %d", Determ_A_I(mat<int>(a, 0)));
    else if (cmd == "detv_i") std::printf(" %d", Determ_V_I(vec<int>(a, 0), vec<int>(a, 3), vec<int>(a, 6)));
    else if (cmd == "det_r") std::printf(" %.9g", Determ_A_R(mat<float>(a, 0)));
    else if (cmd == "detv_r") std::printf(" %.9g", Determ_V_R(vec<float>(a, 0), vec<float>(a, 3), vec<float>(a, 6)));
    else if (cmd == "inv_dp") put(Invert_dp(mat<double>(a, 0)));
    else if (cmd == "inv_sp") put(Invert_sp(mat<float>(a, 0)));
    else if (cmd == "minv") {
      std::array<std::array<float, 3>, 3> b;
      int ifail;
      Matrix_Inverse(mat<float>(a, 0), b, ifail);
      // The status goes before the matrix, which is printed on failure too.
      std::printf(" %d", ifail);
      put(b);
    } else if (cmd == "eig") {
      std::array<float, 3> e;
      std::array<std::array<float, 3>, 3> v;
      Matrix_DiagEigen(mat<float>(a, 0), e, v);
      // The flag belongs to the latest library call, so it is read before another one can change
      // it.
      std::printf(" %d", Err_Math3D ? 1 : 0);
      put(e);
      put(v);
    } else if (cmd == "veclength") std::printf(" %.9g", Veclength(mat<float>(a, 0), vec<float>(a, 9)));
    else if (cmd == "cyl_dp" || cmd == "cyl_sp") {
      // A nonzero fourth number asks for the angle in degrees.
      const std::string mode = a[3] != 0 ? "D" : "";
      if (cmd == "cyl_dp") {
        double r, p, z;
        Get_Cylindr_Coord_dp(vec<double>(a, 0), r, p, z, mode);
        std::printf(" %.17g %.17g %.17g", r, p, z);
      } else {
        float r, p, z;
        Get_Cylindr_Coord_sp(vec<float>(a, 0), r, p, z, mode);
        std::printf(" %.9g %.9g %.9g", r, p, z);
      }
    } else if (cmd == "sph_dp" || cmd == "sph_sp") {
      // Lower case here and upper case for the cylindrical commands, so both spellings of the
      // degree mode get used.
      const std::string mode = a[3] != 0 ? "d" : "";
      if (cmd == "sph_dp") {
        double r, t, p;
        Get_Spheric_Coord_dp(vec<double>(a, 0), r, t, p, mode);
        std::printf(" %.17g %.17g %.17g", r, t, p);
      } else {
        float r, t, p;
        Get_Spheric_Coord_sp(vec<float>(a, 0), r, t, p, mode);
        std::printf(" %.9g %.9g %.9g", r, t, p);
      }
    } else if (cmd == "from_cyl_dp") {
      std::array<double, 3> x;
      // Input order is rho, phi, z, then the degree flag.
      Get_Cart_From_Cylin_dp(a[0], a[1], a[2], x, a[3] != 0 ? "D" : "");
      put(x);
    } else if (cmd == "from_sph_dp") {
      std::array<double, 3> x;
      // Input order is r, theta, phi, then the degree flag.
      Get_Cart_From_Spher_dp(a[0], a[1], a[2], x, a[3] != 0 ? "D" : "");
      put(x);
    } else if (cmd == "from_sph_sp") {
      std::array<float, 3> x;
      Get_Cart_From_Spher_sp(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]), x,
                             a[3] != 0 ? "D" : "");
      put(x);
    } else if (cmd == "rot") {
      // a[0] picks the axis, so the vector starts at index 1 and the angle, in degrees, is a[4].
      // Any axis number other than 1 or 2 turns about OZ.
      const auto v = vec<float>(a, 1);
      const float ang = static_cast<float>(a[4]);
      put(a[0] == 1 ? Rotate_OX(v, ang) : a[0] == 2 ? Rotate_OY(v, ang) : Rotate_OZ(v, ang));
    } else if (cmd == "solve3") {
      std::array<float, 3> ts, x;
      std::array<int, 3> ip;
      // Twelve numbers: nine integer coefficients by rows, then the three right-hand sides.
      Resolv_Sist_3x3(mat<int>(a, 0), vec<float>(a, 9), ts, x, ip);
      // 2: a plane or line whose equations have no zero coefficient, which
      // the parametric form does not represent
      std::printf(" %d", !Err_Math3D ? 0 : Err_Math3D_Message == "Inconsistent case ax+by+cz=t (1x3)" ? 2 : 1);
      // Printed after a failure too, so ten numbers, the status and three triples, stand at fixed
      // places on the line.
      put(ts);
      put(x);
      put(ip);
      // The message contains blanks, so it comes last, behind a bar that marks where the numbers
      // end.
      if (Err_Math3D) std::printf(" |%s", Err_Math3D_Message.c_str());
    } else {
      std::printf(" unknown");
    }
    std::printf("\n");
  }
  return 0;
}
