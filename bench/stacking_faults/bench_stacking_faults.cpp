// Timings of the stacking-fault engine, printed as one JSON object:
//   bench_stacking_faults powder analytic|three [points.bin]   spectrum, seconds, evaluations
//   bench_stacking_faults points analytic|three   intensities of "h k l" lines on stdin
//   bench_stacking_faults streak N                the 00l streak of 2,000 points, N layers
//   bench_stacking_faults broaden                 pseudo-Voigt of 200,001 points against the full sums
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "tools/stacking-faults/engine/engine.h"

using namespace Strafex_Engine;

namespace {

const double PI = 3.14159265358979323846;

// Seconds on the monotonic clock. Its zero point is arbitrary, so only the difference between two
// calls has a meaning.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The analytic model: close-packed Ni layers, two types, R1 with p = 0.3 and
// R2 with 0.7; the three-type model adds a third type and uncertainty factors.
void model(Engine& e, const std::string& which, std::ostringstream& quiet) {
  // The engine keeps the address of the caller's stream, so quiet has to stay alive while the
  // engine can write to it. Standard output then carries nothing but the JSON object.
  e.out = &quiet;
  e.sf_file = std::string(TELK_SUITE_DIR) + "/data.sfc";
  e.radiation_type = X_RAY;
  e.lambda = 1.5406;
  e.cell_a = e.cell_b = 2.5;
  e.cell_c = 2.04;
  e.cell_gamma = 2.0 * PI / 3.0;
  e.n_unique_layers = 1;
  e.l_atom_count[0] = 1;
  e.atoms[0][0].name = "NI  ";
  e.atoms[0][0].Biso = 0.5;
  e.recursive_stacking = e.infinite_stacking = true;
  // Setting NOLAT to any value, even an empty one, turns the lateral broadening off; the diameters
  // below are assigned either way.
  e.finite_lateral = std::getenv("NOLAT") == nullptr;
  e.diameter_a = e.diameter_b = 200.0;
  e.sym_group_no = 1;
  e.point_group = "-1";
  // Any name other than "analytic" selects the three-type model; nothing rejects a misspelt one.
  if (which == "analytic") {
    e.n_layers = 2;
    // Both rows are equal, so the next junction does not depend on the present layer type, and
    // each row sums to 1. The in-plane shifts are opposite modulo the lattice: 1/3 + 2/3 = 1 on
    // both axes.
    for (int i = 0; i < 2; ++i) {
      e.alpha_ij[i][0] = 0.3;
      e.alpha_ij[i][1] = 0.7;
      e.R_ij[i][0] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
      e.R_ij[i][1] = {2.0 / 3.0, 1.0 / 3.0, 1.0};
    }
  } else {
    e.n_layers = 3;
    // Probabilities of going from type i (row) to type j (column). Each row has to sum to 1, as in
    // 0.6 + 0.1 + 0.3, so a change to one entry needs a matching change in its row.
    const double a[3][3] = {{0.2, 0.5, 0.3}, {0.6, 0.1, 0.3}, {0.25, 0.25, 0.5}};
    const double shift[3][2] = {{0, 0}, {1.0 / 3.0, 2.0 / 3.0}, {2.0 / 3.0, 1.0 / 3.0}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        e.alpha_ij[i][j] = a[i][j];
        // The shift follows the target type j alone, whereas the probability above depends on both
        // i and j.
        e.R_ij[i][j] = {shift[j][0], shift[j][1], 1.0};
        // The in-plane factors vary with the row (0.01 to 0.03) and FW_33 with the column (0.02 to
        // 0.04), so no two junctions share the same set.
        e.FW_11[i][j] = e.FW_22[i][j] = 0.01 * (1 + i);
        e.FW_33[i][j] = 0.02 + 0.01 * j;
      }
  }
  e.th2_min = 5 * PI / 180;
  e.th2_max = 120 * PI / 180;
  // A step of theta, not of 2theta: broaden() doubles d_theta to get its 2theta step, so 0.01
  // degrees here means 0.02 degrees between points.
  e.d_theta = 0.01 * PI / 180;
}

// The spectrum, its time and count of intensities; with a file name, the
// points at which the intensities were evaluated (h, k, l as doubles).
int powder(const std::string& which, const char* points_file) {
  Engine e;
  std::ostringstream quiet;
  model(e, which, quiet);
  if (!Prepare_Engine(e, "bench", nullptr)) return 1;
  // Cleared after the preparation, so the count covers only what GETSPC evaluates.
  e.n_evaluations = 0;
  std::vector<std::array<double, 3>> pts;
  if (points_file) e.evaluated_points = &pts;
  // The best of three runs; the points are those of the first.
  double best = 1e300;
  long long evaluations = 0;
  for (int run = 0; run < 3; ++run) {
    const double t0 = now();
    const bool ok = GETSPC(e, Adaptive(e), "bench");
    best = std::min(best, now() - t0);
    if (!ok) return 1;
    // Detaching the list after the first run keeps later runs from appending the same points again
    // and spares them the cost of recording. The count is taken here because the counter is not
    // cleared between runs.
    if (run == 0) {
      e.evaluated_points = nullptr;
      evaluations = e.n_evaluations;
    }
  }
  const double t0 = 0.0, t1 = best;
  if (points_file) {
    std::FILE* f = std::fopen(points_file, "wb");
    // Each point goes out as three raw doubles in the byte order of the machine, with no header,
    // so the number of points is the file size divided by 24. A short write ends the run before
    // any JSON is printed.
    if (!f || std::fwrite(pts.data(), sizeof(double) * 3, pts.size(), f) != pts.size()) return 1;
    std::fclose(f);
  }
  std::cout << "{\"seconds\": " << t1 - t0 << ", \"evaluations\": " << evaluations << ", \"n_points\": " << e.n_points
            << ", \"spectrum\": [";
  // The stream keeps its default six significant digits here, unlike points() and streak(), which
  // print 17.
  for (int i = 0; i < e.n_points; ++i) std::cout << (i ? "," : "") << e.spec[i];
  std::cout << "]}\n";
  return 0;
}

int points(const std::string& which) {
  Engine e;
  std::ostringstream quiet;
  model(e, which, quiet);
  if (!Prepare_Engine(e, "bench", nullptr)) return 1;
  // All points are read before the clock starts, so parsing is not timed. Reading stops at the end
  // of input or at the first token that is not a number, and an incomplete last triple is dropped.
  std::vector<std::array<double, 3>> pts;
  double h, k, l;
  while (std::cin >> h >> k >> l) pts.push_back({h, k, l});
  std::vector<double> out(pts.size());
  const double t0 = now();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    bool ok = true;
    // h and k are cut to integers towards zero, so 1.9 becomes 1; l stays real, as the streaks are
    // continuous along it.
    out[i] = PNTINT(e, static_cast<int>(pts[i][0]), static_cast<int>(pts[i][1]), pts[i][2], ok);
  }
  const double t1 = now();
  // 17 significant digits are enough to recover every double exactly, so the values can be
  // compared without rounding from the print.
  std::cout.precision(17);
  std::cout << "{\"seconds\": " << t1 - t0 << ", \"values\": [";
  for (std::size_t i = 0; i < out.size(); ++i) std::cout << (i ? "," : "") << out[i];
  std::cout << "]}\n";
  return 0;
}

// Two layer types of d 10 and 14 A with one C atom each, R1 junctions.
int streak(int n_layers) {
  Engine e;
  std::ostringstream quiet;
  e.out = &quiet;
  e.sf_file = std::string(TELK_SUITE_DIR) + "/data.sfc";
  e.radiation_type = X_RAY;
  e.lambda = 1.5406;
  e.cell_a = e.cell_b = 5.0;
  e.cell_c = 10.0;
  e.cell_gamma = PI / 2;
  e.n_layers = e.n_unique_layers = 2;
  // Each layer type has its own unique layer here, while the powder models share a single one
  // among all their types.
  e.l_unique = {0, 1};
  for (int u = 0; u < 2; ++u) {
    e.l_atom_count[u] = 1;
    e.atoms[u][0].name = "C   ";
  }
  const double P[2][2] = {{0.7, 0.3}, {0.6, 0.4}};
  const double d[2] = {10.0, 14.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      e.alpha_ij[i][j] = P[i][j];
      // The shift along c is the thickness of the layer being left, as a fraction of cell_c: 10/10
      // = 1 for the first type and 14/10 = 1.4 for the second.
      e.R_ij[i][j] = {0, 0, d[i] / e.cell_c};
    }
  e.recursive_stacking = true;
  e.infinite_stacking = false;
  e.l_cnt = static_cast<float>(n_layers);
  e.sym_group_no = 1;
  e.point_group = "-1";
  if (!Prepare_Engine(e, "bench", nullptr)) return 1;
  // 2theta 2 to 60 degrees in 2,000 steps of l.
  const double l0 = 2.0 * std::sin(PI / 180) / e.lambda * e.cell_c, l1 = 2.0 * std::sin(30 * PI / 180) / e.lambda * e.cell_c;
  // With l = 2 c sin(theta) / lambda the range is about 0.227 to 6.491. 2,000 points have 1,999
  // intervals, and dl is taken from the ends after their rounding to float, so that it agrees with
  // the stored limits.
  e.streaks = {{0, 0, static_cast<float>(l0), static_cast<float>(l1), (static_cast<float>(l1) - static_cast<float>(l0)) / 1999.0}};
  e.streak_first = {1, 2000};
  e.n_points = 2000;
  e.adapt_quad = 0;
  e.unbroaden = true;
  double best = 1e300;
  bool ok = true;
  // The first failed run ends the loop, and the check after it then returns 1 without printing.
  for (int run = 0; run < 5 && ok; ++run) {
    const double t0 = now();
    CALC_BROADENED_SPECTRUM(e, "bench", "bench", ok);
    best = std::min(best, now() - t0);
  }
  if (!ok) return 1;
  const double t0 = 0.0, t1 = best;
  std::cout.precision(17);
  std::cout << "{\"seconds\": " << t1 - t0 << ", \"l0\": " << l0 << ", \"dl\": " << e.streaks[0].dl << ", \"values\": [";
  for (int i = 0; i < 2000; ++i) std::cout << (i ? "," : "") << e.spec[i];
  std::cout << "]}\n";
  return 0;
}

int broaden() {
  Engine e;
  std::ostringstream quiet;
  e.out = &quiet;
  e.lambda = 1.5406;
  e.th2_min = 5 * PI / 180;
  e.th2_max = 125 * PI / 180;
  // MAX_SPEC points span MAX_SPEC - 1 intervals, and the extra division by 2 turns the 2theta
  // range into a step of theta.
  e.d_theta = (e.th2_max - e.th2_min) / 2 / (MAX_SPEC - 1);
  e.n_points = MAX_SPEC;
  e.pv_u = 0.004, e.pv_v = -0.002, e.pv_w = 0.003, e.pv_x = 0.02f, e.pv_dg = 2000.0f, e.pv_dl = 2000.0f;
  e.broadening = PSEUDO_VOIGT;
  // A background of 1 with a Gaussian of height 100 every 4,000 points, centred where i % 4000 is
  // 2000 and down to 1/e at 30 points from the centre.
  for (int i = 0; i < MAX_SPEC; ++i) e.spec[i] = 1.0 + 100.0 * std::exp(-std::pow((i % 4000 - 2000) / 30.0, 2));
  double cut = 0.0;
  const double t0 = now();
  if (!PV(e, cut)) return 1;
  const double t1 = now();
  // The full sums at 101 targets, each over every source point.
  const double step = 2.0 * e.d_theta * e.rad_to_deg;
  double worst = 0.0, top = 0.0;
  for (int i = 0; i < MAX_SPEC; ++i) top = std::max(top, e.brd_spc[i]);
  // A, B and C are rounded to single precision before use, as are t, c, HG2 and HL below. Carrying
  // them in double would shift the widths slightly and so change the reported difference.
  const float A = static_cast<float>(2.7725887298583984 * e.lambda * e.lambda * e.rad_to_deg * e.rad_to_deg);
  const float B = static_cast<float>(e.pi * e.pv_dg * e.pv_dg);
  const float C = static_cast<float>(e.rad_to_deg * 2.0 * e.lambda / e.pi);
  std::vector<double> K(MAX_SPEC), I(MAX_SPEC), J(MAX_SPEC);
  for (int s = 1; s <= MAX_SPEC; ++s) {
    const double th = e.th2_min / 2 + s * e.d_theta;
    const float t = std::tan(th), c = std::cos(th);
    const float HG2 = (float(e.pv_u) * t + float(e.pv_v)) * t + A / (B * c * c) + float(e.pv_w);
    const float HL = t * e.pv_x + C / (c * e.pv_dl);
    const double HG = std::sqrt(HG2);
    // The combined width reduces to the Gaussian one when HL is 0 and to the Lorentzian one when
    // HG is 0.
    const double H = std::pow(std::pow(HG, 5) + 2.69269 * std::pow(HG, 4) * HL + 2.42843 * std::pow(HG, 3) * HL * HL +
                                  4.47163 * HG * HG * std::pow(HL, 3) + 0.07842 * HG * std::pow(HL, 4) + std::pow(HL, 5),
                              0.2);
    // eta is the Lorentzian share. For q = 1 the coefficients sum to 1, a pure Lorentzian; for q =
    // 0 the floor of 1e-6 keeps the share positive.
    const double q = HL / H, eta = std::max(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 1e-6);
    // r is the point spacing in units of the full width, so r times a distance in points is a
    // distance in widths. At half a width J m m is 1/4, and both the exponential and the
    // Lorentzian term in the sum below fall to 1/2.
    const double r = step / H;
    J[s - 1] = r * r;
    K[s - 1] = std::sqrt(2.7725887298583984 / e.pi) * (1 - eta) * r;
    I[s - 1] = 2 * eta / e.pi * r;
  }
  // u runs 1, 2001, 4001 and so on, so the zero-based targets fall in turn midway between two
  // peaks and on a peak centre, testing both the tails and the tops.
  for (int u = 1; u <= MAX_SPEC; u += 2000) {
    double full = 0.0;
    for (int s = 1; s <= MAX_SPEC; ++s) {
      const double m = u - s;
      // The profile parameters belong to the source point s, not to the target u, because the
      // width changes with angle and each source spreads with its own.
      full += (K[s - 1] * std::exp(-2.7725887 * J[s - 1] * m * m) + I[s - 1] / (1 + 4 * J[s - 1] * m * m)) * e.spec[s - 1];
    }
    worst = std::max(worst, std::fabs(full - e.brd_spc[u - 1]));
  }
  std::cout << "{\"seconds\": " << t1 - t0 << ", \"max_difference_over_peak\": " << worst / top << "}\n";
  return 0;
}

}  // namespace

// Exit codes: 0 on success, 1 when a mode fails, 2 for an unknown mode or a missing argument. A
// layer count that is not a number reaches streak() as 0.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "powder") == 0) return powder(argv[2], argc >= 4 ? argv[3] : nullptr);
  if (argc >= 3 && std::strcmp(argv[1], "points") == 0) return points(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "streak") == 0) return streak(std::atoi(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "broaden") == 0) return broaden();
  std::cerr << "usage: bench_stacking_faults powder|points analytic|three, streak N, broaden\n";
  return 2;
}
