// Reads one case a line from standard input and prints the results on one
// line, for the reference script:  <command> <arguments...>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"

using namespace TELK_Crystal_Metrics;

namespace {

void put(float x) { std::printf(" %.9g", static_cast<double>(x)); }
template <std::size_t N> void put(const std::array<float, N>& v) {
  for (float x : v) put(x);
}
void put(const Mat3& m) {
  for (const auto& r : m) put(r);
}
Vec3 v3(const std::vector<float>& a, std::size_t o) { return {a[o], a[o + 1], a[o + 2]}; }
Mat3 m3(const std::vector<float>& a, std::size_t o) { return {v3(a, o), v3(a, o + 3), v3(a, o + 6)}; }
Tensor6 t6(const std::vector<float>& a, std::size_t o) {
  Tensor6 t{};
  for (int i = 0; i < 6; ++i) t[i] = a[o + i];
  return t;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, code;
    in >> cmd;
    if (cmd == "cell" || cmd == "deriv" || cmd == "prim") in >> code;
    std::vector<float> a;
    std::vector<double> d;  // the same values in double precision
    for (std::string w; in >> w;) {
      a.push_back(std::strtof(w.c_str(), nullptr));  // nan and inf too
      d.push_back(std::strtod(w.c_str(), nullptr));
    }
    d.resize(std::max<std::size_t>(d.size(), 6), 0.0);
    a.resize(std::max<std::size_t>(a.size(), 40), 0.0f);
    std::printf("%s", cmd.c_str());
    Cell_Type c;
    if (cmd == "cell") {
      // cell <code> a b c alpha beta gamma
      if (code == "-")
        Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      else
        Set_Crystal_Cell(v3(a, 0), v3(a, 3), c, code);
      std::printf(" %d", Crys_Err_Flag ? 1 : 0);
      put(c.RCell_Len);
      put(c.RCell_Ang);
      put(c.Cell_Vol);
      put(c.RCell_Vol);
      put(c.GD);
      put(c.GR);
      put(c.Cr_Orth_cel);
      put(c.Orth_Cr_cel);
      put(c.BL_M);
      put(c.BL_Minv);
    } else if (cmd == "orth") {
      // orth a b c alpha beta gamma x y z: Cartesian vectors of the direct,
      // reciprocal and B-matrix kinds, and a rotation about the direct axis
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      const Vec3 v = v3(a, 6);
      put(Cart_Vector("D", v, c));
      put(Cart_Vector("R", v, c));
      put(Cart_Vector("BL", v, c));
      put(Cart_Vector("BLD", v, c));
      put(Cart_u_Vector("d", v, c));
      put(Rot_Matrix(v, a[9], &c));
    } else if (cmd == "deriv") {
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      Deriv3x3x6 d{};
      if (code == "-")
        Get_Deriv_Orth_Cell(c, d);
      else
        Get_Deriv_Orth_Cell(c, d, code);
      for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) put(d[i][j][k]);
    } else if (cmd == "volsig") {
      // volsig a b c alpha beta gamma sa sb sc salpha sbeta sgamma
      float vc = 0, sv = 0;
      Volume_Sigma_from_Cell(v3(a, 0), v3(a, 3), v3(a, 6), v3(a, 9), vc, sv);
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c, std::nullopt, v3(a, 6), v3(a, 9));
      put(vc);
      put(sv);
      put(Cell_Volume_Sigma(c));
    } else if (cmd == "adp") {
      // adp a b c alpha beta gamma U(6) B(6) beta(6) Biso
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      const Tensor6 u = t6(a, 6), b = t6(a, 12), be = t6(a, 18);
      put(Convert_U_Betas(u, c));
      put(Convert_B_Betas(b, c));
      put(Convert_Betas_U(be, c));
      put(Convert_Betas_B(be, c));
      put(Convert_U_B(u));
      put(Convert_B_U(b));
      put(Get_Betas_from_Biso(a[24], c));
      put(U_Equiv(c, u));
    } else if (cmd == "setting") {
      // setting a b c alpha beta gamma M(9 by rows)
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      Cell_Type n, n2;
      Change_Setting_Cell(c, m3(a, 6), n);
      Mat3 mt{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mt[i][j] = a[6 + 3 * j + i];
      Change_Setting_Cell(c, mt, n2, std::string("IT"));
      put(n.Cell_Len);
      put(n.Cell_Ang);
      put(n2.Cell_Len);
      put(n2.Cell_Ang);
    } else if (cmd == "prim") {
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      Cell_Type p;
      Mat3 t{};
      Get_Primitive_Cell(code, c, p, t);
      put(p.Cell_Len);
      put(p.Cell_Ang);
    } else if (cmd == "niggli" || cmd == "nigglip" || cmd == "nigglid") {
      // niggli a b c alpha beta gamma: flag, reduced parameters, transform,
      // Niggli point; nigglip takes the six values (angles tested first),
      // nigglid the six values in double precision
      Cell_Type red;
      Mat3 t{};
      Niggli_Point np{};
      if (cmd == "niggli") {
        Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
        Niggli_Cell_Type(c, &np, &red, &t);
      } else if (cmd == "nigglid") {
        Niggli_Cell_Params(d[0], d[1], d[2], d[3], d[4], d[5], &np, &red, &t);
      } else {
        float pa = a[0], pb = a[1], pc = a[2], al = a[3], be = a[4], ga = a[5];
        Niggli_Cell_Params(pa, pb, pc, al, be, ga, &np, &red, &t);
      }
      // flag 2: refused after the passes allowed
      const bool passes = Crys_Err_Text.find("limit of iterations") != std::string::npos;
      std::printf(" %d", Crys_Err_Flag ? (passes ? 2 : 1) : 0);
      put(red.Cell_Len);
      put(red.Cell_Ang);
      put(t);
      put(np);
    } else if (cmd == "conv") {
      // conv a b c alpha beta gamma tolerance: axes found, then the
      // conventional cell, the determinant of the matrix and the message
      Set_Crystal_Cell(v3(a, 0), v3(a, 3), c);
      Twofold_Axes_Type tf;
      Get_TwoFold_Axes(c, a[6], tf);
      Cell_Type cc;
      IMat3 tr{};
      std::string msg;
      bool ok = false;
      Get_Conventional_Cell(tf, cc, tr, msg, ok);
      const int det = tr[0][0] * (tr[1][1] * tr[2][2] - tr[1][2] * tr[2][1]) -
                      tr[0][1] * (tr[1][0] * tr[2][2] - tr[1][2] * tr[2][0]) +
                      tr[0][2] * (tr[1][0] * tr[2][1] - tr[1][1] * tr[2][0]);
      std::printf(" %d %d %d", tf.N_Axes, ok ? 1 : 0, det);
      put(cc.Cell_Len);
      put(cc.Cell_Ang);
      std::printf(" |%s", msg.c_str());
    } else if (cmd == "nigglivect") {
      // nigglivect: three Cartesian basis vectors
      Cell_Type red;
      Mat3 t{};
      Niggli_Cell_Vect(v3(a, 0), v3(a, 3), v3(a, 6), nullptr, &red, &t);
      std::printf(" %d", Crys_Err_Flag ? 1 : 0);
      put(red.Cell_Len);
      put(red.Cell_Ang);
      put(t);
    }
    std::printf("\n");
  }
  return 0;
}
