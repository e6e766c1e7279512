// Reads a model description from standard input and prints intensities, for
// the comparisons with numpy and PyXRD.  Lines:
//   radiation lambda a b c gamma_deg      (radiation 0 X-ray, 1 neutron)
//   n_layers  mode N                      (mode: inf, fin, seq)
//   per layer type: name x y z Biso occ centro
//   per origin i: n_layers lines "alpha Rx Ry Rz FW11 FW22 FW33 FW12 FW31 FW23"
//   [seq: N layer types]
//   then query lines "p h k l" (point), "i h k l0 l1" (integral), "a f" (every
//   transition factor set to f) or "s 2theta_min 2theta_max step" (the
//   unbroadened powder spectrum, degrees: its count, then its points)
#include <iostream>
#include <sstream>
#include <vector>

#include "lib/maths/general/lu_double.h"

#include "tools/stacking-faults/engine/engine.h"

using namespace Strafex_Engine;

namespace {

// "lu r n" then n rows of n reals and n right-hand sides; "lu z n" the same in
// (re, im) pairs: the solution by the real or the complex LU solver.
int solve(const std::string& kind, int n) {
  using namespace TELK_Math_General;
  std::cout.precision(17);
  if (kind == "r") {
    std::vector<double> a(n * n), b(n), scale(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) std::cin >> a[i + j * n];
    for (double& v : b) std::cin >> v;
    std::vector<int> indx(n);
    double det = 0;
    if (!LUDCMP(a.data(), indx.data(), n, n, det, scale, std::cerr)) return 1;
    LU_SOLVE(a.data(), indx.data(), b.data(), n, n);
    for (double v : b) std::cout << v << '\n';
    return 0;
  }
  std::vector<zdouble> a(n * n), b(n);
  auto get = [] {
    double re, im;
    std::cin >> re >> im;
    return zdouble(re, im);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i + j * n] = get();
  for (auto& v : b) v = get();
  std::vector<int> ipvt(n);
  int info = 0;
  CMPLX_LU_FACTOR(a.data(), n, n, ipvt.data(), info);
  if (info != 0) return 1;
  CMPLX_LU_SOLVE(a.data(), n, n, ipvt.data(), b.data(), 0);
  for (auto v : b) std::cout << v.real() << ' ' << v.imag() << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "lu") return solve(argv[2], std::atoi(argv[3]));
  Engine e;
  std::ostringstream quiet;
  e.out = &quiet;
  double gamma = 0;
  std::string mode;
  double N = 0;
  std::cin >> e.radiation_type >> e.lambda >> e.cell_a >> e.cell_b >> e.cell_c >> gamma;
  std::cin >> e.n_layers >> mode >> N;
  e.cell_gamma = gamma * e.pi / 180.0;
  e.n_unique_layers = e.n_layers;
  for (int i = 0; i < e.n_layers; ++i) {
    auto& a = e.atoms[i][0];
    int centro = 0;
    std::cin >> a.name >> a.pos[0] >> a.pos[1] >> a.pos[2] >> a.Biso >> a.occ >> centro;
    a.name.resize(4, ' ');
    e.l_atom_count[i] = 1;
    e.l_unique[i] = i;
    e.l_symm[i] = centro;
  }
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j)
      std::cin >> e.alpha_ij[i][j] >> e.R_ij[i][j][0] >> e.R_ij[i][j][1] >> e.R_ij[i][j][2] >> e.FW_11[i][j] >>
          e.FW_22[i][j] >> e.FW_33[i][j] >> e.FW_12[i][j] >> e.FW_31[i][j] >> e.FW_23[i][j];
  e.recursive_stacking = mode != "seq";
  e.infinite_stacking = mode == "inf";
  e.explicit_stacking = mode == "seq";
  e.l_cnt = static_cast<float>(N);
  if (mode == "seq")
    for (int p = 0; p < static_cast<int>(N); ++p) std::cin >> e.layer_sequence[p];
  const char* dir = std::getenv("ZANDROVI");
  e.sf_file = Sf_File_Path(dir ? dir : "");
  e.sym_group_no = 1;
  e.point_group = "-1";
  if (!Prepare_Engine(e, "driver", nullptr)) {
    std::cerr << quiet.str();
    return 1;
  }
  std::cout.precision(17);
  std::string q;
  while (std::cin >> q) {
    if (q == "a") {
      double f;
      std::cin >> f;
      for (auto& row : e.alpha_scale) row.fill(f);
      continue;
    }
    if (q == "s") {
      double t0, t1, st;
      std::cin >> t0 >> t1 >> st;
      e.th2_min = t0 * e.deg_to_rad, e.th2_max = t1 * e.deg_to_rad, e.d_theta = 0.5 * st * e.deg_to_rad;
      if (!GETSPC(e, Adaptive(e), "driver")) {
        std::cerr << quiet.str();
        return 1;
      }
      std::cout << e.n_points << '\n';
      for (int i = 0; i < e.n_points; ++i) std::cout << e.spec[i] << '\n';
      continue;
    }
    int h, k;
    double l0, l1 = 0;
    std::cin >> h >> k >> l0;
    bool ok = true;
    if (q == "p") {
      std::cout << PNTINT(e, h, k, l0, ok) << '\n';
    } else {
      std::cin >> l1;
      Row_Preparation(e, h, k);
      std::cout << AGLQ16(e, h, k, l0, l1, ok) << '\n';
    }
    if (!ok) {
      std::cerr << quiet.str();
      return 1;
    }
  }
  return 0;
}
