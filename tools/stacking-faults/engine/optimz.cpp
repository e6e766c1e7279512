// The stacking optimisation: validation of the stacking description, the
// fast-path flags, the lateral profile, the symmetry-test bounds and the
// unique wedge of the h-k plane.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_I;

// Splits n into binary digits from the highest power down, for use by MATRIX_POWER. For n = 6
// digits 3 and 2 are set and pow_top is 3. A quotient other than 0 or 1 means that n is negative
// or does not fit in MAX_BIN digits.
bool BINPOW(Engine& e, long long n) {
  int first = 0;
  for (int p = MAX_BIN; p >= 1; --p) {
    const long long w = 1LL << (p - 1);
    const long long q = n / w;
    if (q == 1) {
      e.pow_digits[p - 1] = 1;
      n -= w;
      if (first == 0) first = p;
    } else if (q == 0) {
      e.pow_digits[p - 1] = 0;
    } else {
      *e.out << "  ERROR in BINPOW: Invalid exponent " << write_I(n, 8) << '\n';
      *e.out << "  Maximum No. of layers allowed = " << write_I(1022, 8) << '\n';
      *e.out << "  Maximum supported by Nolvexa is" << write_I(2047, 8) << '\n';
      e.pow_top = first;
      return false;
    }
  }
  e.pow_top = first;
  return true;
}

// Tells whether the existing transitions share one value, and returns the mean of the absolute
// values. If all entries are -2 the mean is 2 and each deviation is 4, so equal negative factors
// do not pass as uniform. With no transitions at all the answer is true and the mean 0.
bool CHK_SAME_FW(const Engine& e, const Layer_Table<double>& fw, double& mean) {
  mean = 0.0;
  int count = 0;
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j)
      if (e.trans_exists[i][j]) {
        mean += std::fabs(fw[i][j]);
        ++count;
      }
  if (count == 0) return true;
  mean /= count;
  double S = 0.0;
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j)
      if (e.trans_exists[i][j]) S += std::fabs(fw[i][j] - mean);
  // S is the sum of the deviations and not their average, so the tolerance of 0.1 percent of the
  // mean covers all transitions together.
  return std::fabs(S) <= std::fabs(0.001 * mean);
}

// Looks up the wedge of the h-k plane that has to be integrated, and how its rows are weighted.
// Rows 1 to 11 follow the group number; the twelfth is the second form of group 3. A group outside
// 1 to 11 leaves the wedge settings as they are.
void SET_WEDGE(Engine& e) {
  struct Row {
    double sh, sk, eh, ek, mult, edge;
    bool skip;
  };
  static constexpr Row rows[12] = {
      {1, 0, 1, 0, 1, 1, true},     // 1 -1
      {1, 0, -1, 0, 2, 1, true},    // 2 2/M(1)
      {1, 0, -1, 0, 2, 0.5, false}, // 3 2/M(2), h-l mirror
      {1, 0, 0, 1, 4, 0.5, false},  // 4 MMM
      {1, 0, -1, 1, 3, 1, true},    // 5 -3
      {1, 0, 0, 1, 6, 0.5, false},  // 6 -3M
      {1, 0, 0, 1, 4, 1, true},     // 7 4/M
      {1, 0, 1, 1, 8, 0.5, false},  // 8 4/MMM
      {1, 0, 0, 1, 6, 1, true},     // 9 6/M
      {1, 0, 1, 1, 12, 0.5, false}, // 10 6/MMM
      {1, 0, 1, 0, 1, 1, true},     // 11 AXIAL
      {0, 1, 0, -1, 2, 0.5, false}, // 2/M(2), k-l mirror
  };
  int g = e.sym_group_no;
  if (g < 1 || g > 11) return;
  int r = g - 1;
  if (g == 3) {
    // Group 3 needs exactly one of the two mirrors to choose its row. If both or neither are set,
    // the group itself is lowered to 1, which later code then sees as well.
    if (e.mirror_hl == e.mirror_kl) {
      *e.out << " => Nolvexa is confused about vertical mirrors.\n";
      *e.out << " => To be safe, symmetry is being set to -1\n";
      e.sym_group_no = 1;
      e.point_group = "-1          ";
      r = 0;
    } else if (e.mirror_kl) {
      r = 11;
    }
  }
  const Row& w = rows[r];
  e.wedge_start_h = w.sh;
  e.wedge_start_k = w.sk;
  e.wedge_end_h = w.eh;
  e.wedge_end_k = w.ek;
  e.row_multiplicity = w.mult;
  e.edge_factor = w.edge;
  e.skip_wedge_end = w.skip;
}

// Finds the angle of each wedge edge from the first reciprocal axis. S is the area spanned by the
// two reciprocal axes and rcp_ab / 2 their dot product. If rcp_aa = rcp_bb = rcp_ab, the edge (0,
// 1) lies at atan2(0.866, 0.5) = 60 degrees.
void Set_Wedge_Angles(Engine& e) {
  const double S = std::sqrt(e.rcp_aa * e.rcp_bb - e.rcp_ab * e.rcp_ab / 4.0);
  auto angle = [&](double h, double k) { return std::atan2(k * S, h * e.rcp_aa + k * e.rcp_ab / 2.0); };
  e.wedge_start = angle(e.wedge_start_h, e.wedge_start_k);
  e.wedge_end = angle(e.wedge_end_h, e.wedge_end_k);
  // Both edges of these groups are (1, 0), which would give a wedge of zero width, so the full
  // circle is set instead.
  if (e.sym_group_no == 1 || e.sym_group_no == 11) {
    e.wedge_start = -e.pi;
    e.wedge_end = e.pi;
  }
}

namespace {

bool check_fw(Engine& e) {
  auto& o = *e.out;
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j) {
      if (!e.trans_exists[i][j]) continue;
      // A negative value means that the damping exponent can change sign for some h, k, l, so that
      // the factor grows. With both scaled diagonal terms 1 and a scaled cross term 2 this is 1 -
      // 4 = -3, and at h = 1, k = -1 the factor is exp(0.5).
      const double c12 = e.rcp_aa * e.rcp_bb * e.FW_11[i][j] * e.FW_22[i][j] -
                         e.rcp_sqrt_ab * e.rcp_sqrt_ab * e.FW_12[i][j] * e.FW_12[i][j];
      const double c23 = e.rcp_bb * e.rcp_cc * e.FW_22[i][j] * e.FW_33[i][j] -
                         e.rcp_sqrt_bc * e.rcp_sqrt_bc * e.FW_23[i][j] * e.FW_23[i][j];
      const double c13 = e.rcp_aa * e.rcp_cc * e.FW_11[i][j] * e.FW_33[i][j] -
                         e.rcp_sqrt_ca * e.rcp_sqrt_ca * e.FW_31[i][j] * e.FW_31[i][j];
      const char* name = c12 < 0 ? "C12" : c23 < 0 ? "C23" : c13 < 0 ? "C13" : nullptr;
      // Three negative diagonal factors pass the products above, and the
      // uncertainty term would grow without bound.
      const char* diag = e.FW_11[i][j] < 0 ? "C11" : e.FW_22[i][j] < 0 ? "C22" : e.FW_33[i][j] < 0 ? "C33" : nullptr;
      if (!name && !diag) continue;
      o << " ERROR: Non-physical interlayer uncertainty factor " << (name ? name : diag) << '\n';
      o << "        for stacking from layer " << write_I(i + 1, 2) << " to " << write_I(j + 1, 2) << '\n';
      if (name)
        o << "        It is too large relative to "
          << (c12 < 0 ? "C11 and C22" : c23 < 0 ? "C22 and C33" : "C11 and C33") << '\n';
      else
        o << "        It is negative\n";
      return false;
    }
  return true;
}

// Sets the flags that let the intensity code take its shorter paths. Relies on trans_exists, which
// OPTIMZ fills beforehand.
void uniform_factors(Engine& e) {
  for (int i = 0; i < e.n_layers; ++i) {
    const int u = e.l_unique[i], m = e.l_atom_count[u];
    if (m == 0) {
      e.uniform_B[u] = false;
      continue;
    }
    double mean = 0.0, dev = 0.0;
    for (int k = 0; k < m; ++k) mean += e.atoms[u][k].Biso;
    mean /= m;
    for (int k = 0; k < m; ++k) dev += std::fabs(e.atoms[u][k].Biso - mean);
    // Makes the deviation relative to the mean. B values of 1.0 and 1.001 give 0.0005 and count as
    // uniform, 1.0 and 1.01 give 0.005 and do not. If all values are zero, dev stays 0 and the
    // layer is uniform.
    if (mean != 0.0) dev /= m * mean;
    e.uniform_B[u] = std::fabs(dev) <= 0.001;
  }
  e.fw_all_zero = true;
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j) {
      e.trans_no_fw[i][j] = e.FW_11[i][j] == 0 && e.FW_22[i][j] == 0 && e.FW_33[i][j] == 0 && e.FW_12[i][j] == 0 &&
                            e.FW_23[i][j] == 0 && e.FW_31[i][j] == 0;
      e.fw_all_zero = e.fw_all_zero && e.trans_no_fw[i][j];
    }
  // The chain stops at the first factor that varies, and the later averages are then not
  // refreshed. They may be used only while fw_uniform is true.
  bool same = CHK_SAME_FW(e, e.FW_11, e.fw_avg_11);
  if (same) same = CHK_SAME_FW(e, e.FW_22, e.fw_avg_22);
  if (same) same = CHK_SAME_FW(e, e.FW_33, e.fw_avg_33);
  if (same) same = CHK_SAME_FW(e, e.FW_12, e.fw_avg_12);
  if (same) same = CHK_SAME_FW(e, e.FW_23, e.fw_avg_23);
  if (same) same = CHK_SAME_FW(e, e.FW_31, e.fw_avg_31);
  e.fw_uniform = same;
  e.all_centro = true;
  for (int u = 0; u < e.n_unique_layers; ++u) e.all_centro = e.all_centro && e.l_symm[u] == CENTRO;
}

bool check_sequence(Engine& e) {
  e.seq_one_type = false;
  if (!e.explicit_stacking) return true;
  const int N = N_Layers_Of(e);
  // The layer numbers are checked before anything else because they index trans_exists below and
  // the layer tables in INTEN2.
  for (int k = 0; k < N; ++k)
    if (e.layer_sequence[k] < 1 || e.layer_sequence[k] > e.n_layers) {
      *e.out << " ERROR: Layer " << write_I(e.layer_sequence[k], 2) << " at position " << k + 1
             << " of the sequence is not a layer type\n";
      e.sequence_refused = true;
      return false;
    }
  // A single layer has no pair to check; seq_one_type stays false, and INTEN2 handles this case
  // before it looks at the flag.
  if (N == 1) return true;
  bool same = true;
  for (int k = 1; k < N; ++k) same = same && e.layer_sequence[k] == e.layer_sequence[0];
  e.seq_one_type = same;
  *e.out << " => Checking for conflicts in layer stackings . . .\n";
  for (int k = 0; k + 1 < N; ++k) {
    const int i = e.layer_sequence[k], j = e.layer_sequence[k + 1];
    if (!e.trans_exists[i - 1][j - 1]) {
      *e.out << " ERROR: Layer " << write_I(j, 2) << " cannot stack after layer " << write_I(i, 2) << '\n';
      e.sequence_refused = true;
      return false;
    }
  }
  return true;
}

void lateral_profile(Engine& e) {
  // One hundredth of 148 / 14, the x at which the linear tail below reaches zero, so the last
  // table entry ends the profile at 0.
  const double s = 0.10571428571428572;
  e.lat_table_step = s;
  e.lat_profile[0] = 1.0;
  for (int k = 1; k <= 100; ++k) {
    const double x = k * s;
    // A Lorentzian up to x = 7, then a straight line. Both have the value 0.02 and the slope
    // -0.0056 at x = 7, so the profile has neither a step nor a kink there.
    e.lat_profile[k] = x <= 7.0 ? 1.0 / (1.0 + x * x) : 0.0004 * (148.0 - 14.0 * x);
  }
  const double a = 1.0 / (e.diameter_a * std::sin(e.pi - e.cell_gamma)), b = 1.0 / e.diameter_b;
  e.lat_00l_width = std::sqrt(a * a + b * b);
}

}  // namespace

void OPTIMZ(Engine& e, const std::string& input_name, bool& ok) {
  (void)input_name;
  e.sequence_refused = false;
  const int n = e.n_layers;
  // Comes before all checks, since they skip transitions that do not exist. Probabilities below
  // 1e-7 count as none.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) e.trans_exists[i][j] = e.alpha_ij[i][j] >= 1e-7;
  if (e.recursive_stacking && !e.infinite_stacking) {
    const int N = N_Layers_Of(e);
    if (N < 1) {
      *e.out << " => ERROR: a finite stacking needs at least one layer (number of layers "
             << fortran_io::write_list({e.l_cnt}) << ")\n";
      ok = false;
      return;
    }
    // The exponent is N + 1 because GET_S2 needs T^(N+1); the digits stored here stay in use for
    // every point computed later.
    ok = BINPOW(e, N + 1LL);
    if (!ok) {
      *e.out << " => ERROR returned by BINPOW to OPTIMZ\n";
      *e.out << "    The argument passed was l_cnt+1 = " << write_I(N + 1LL, 6) << '\n';
      return;
    }
  }
  if (!check_fw(e)) {
    ok = false;
    return;
  }
  uniform_factors(e);
  if (!check_sequence(e)) ok = false;
  // Apart from the finite recursive case ok has not been set to true here, so the caller must pass
  // it in as true.
  if (!ok) return;
  if (e.finite_lateral) lateral_profile(e);

  // Threshold and bounds of the symmetry tests, on 2 pi positions.
  e.n_trials = 25;
  // THRESH may leave another wavelength in e.lambda. That value is kept in thresh_lambda and the
  // caller's wavelength put back, before tok is looked at, so a failure restores it too.
  const double keep = e.lambda;
  bool tok = true;
  if (e.pos_scaled) {
    THRESH(e, tok);
  } else {
    // The atoms are scaled for the tests only. Restoring the saved fractions, and not dividing by
    // 2 pi, returns exactly the original numbers.
    const auto fractions = e.atoms;
    SCALE_LAYER_ATOMS(e);
    THRESH(e, tok);
    e.atoms = fractions;
    e.pos_scaled = false;
  }
  e.thresh_lambda = e.lambda;
  e.lambda = keep;
  if (!tok) {
    ok = false;
    return;
  }
  if (e.sym_group_no == 11) *e.out << " => Axial integration only selected.\n";
  // Set before SET_WEDGE, which may lower group 3 to 1; the flag is false for both, so it stays
  // right.
  e.l_mirror = !(e.sym_group_no == 1 || e.sym_group_no == 3 || e.sym_group_no == 5 || e.sym_group_no == 6 ||
                 e.sym_group_no == 11);
  if (e.sym_checked) {
    // The order matters: the angles are computed from the edges, and from the group number, that
    // SET_WEDGE leaves behind.
    SET_WEDGE(e);
    Set_Wedge_Angles(e);
  }
}

}  // namespace Strafex_Engine
