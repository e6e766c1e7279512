// Peak shapes per point: the axial-divergence pseudo-Voigt over a peak window
// (200 points, FWHM 0.1 degree) for several asymmetry settings, and the
// time-of-flight shapes with their derivatives.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/profiles/tof_profiles.h"

namespace F = TELK_PowderProfiles_Finger;
namespace T = tof_profiles;

namespace {

// Each window has this many points, and the item counts are iterations times it, so the reported
// rate is in points per second.
constexpr int n_points = 200;
constexpr float fwhm = 0.1f;

// Settings: 2theta0, S, D.
struct Setting {
  float tth0, s, d;
};
// Benchmarks pick a row by index, so a change in the number of rows must be matched in both
// DenseRange(0, 4) registrations.
constexpr Setting settings[] = {
    {10.0f, 0.02f, 0.03f},   // low angle, strong asymmetry (order 1000)
    {10.0f, 0.005f, 0.01f},  // low angle, weak asymmetry
    {30.0f, 0.02f, 0.02f},   // equal half-heights
    {60.0f, 0.01f, 0.02f},   // medium angle
    {120.0f, 0.02f, 0.03f},  // back reflection (order 6)
};

// The window reaches 1 degree below the peak but 0.3 above it, 10 and 3 times fwhm, as axial
// divergence draws the tail of a low-angle peak towards lower angles. For a peak at 10 it runs
// from 9.0 to 10.3 in steps of about 0.0065.
std::vector<float> window(float tth0) {
  std::vector<float> x(n_points);
  for (int i = 0; i < n_points; ++i) x[i] = tth0 - 1.0f + 1.3f * i / (n_points - 1);
  return x;
}

void BM_Prof_Val(benchmark::State& st) {
  // Called once before the timed loop, so its cost stays out of the rate.
  F::Init_Prof_Val();
  const Setting s = settings[st.range(0)];
  const auto x = window(s.tth0);
  float dt, dg, de, ds, dd, p;
  for (auto _ : st) {
    for (float tth : x) {
      F::Prof_Val(0.4f, fwhm, s.s, s.d, tth, s.tth0, dt, dg, de, ds, dd, p, true, false);
      // Without a use of the results the compiler could drop the calculation being timed.
      benchmark::DoNotOptimize(p);
      benchmark::DoNotOptimize(ds);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
  st.SetLabel("2theta0 " + std::to_string(int(s.tth0)) + " S " + std::to_string(s.s) + " D " +
              std::to_string(s.d));
}
BENCHMARK(BM_Prof_Val)->DenseRange(0, 4);

// A new reflection every window: the geometry is computed once per peak.
void BM_Prof_Val_NewPeakEachWindow(benchmark::State& st) {
  F::Init_Prof_Val();
  const auto x = window(10.0f);
  float dt, dg, de, ds, dd, p;
  int k = 0;
  for (auto _ : st) {
    // The peak alternates between 10.0 and 10.001, so two windows in a row never share a position,
    // whereas BM_Prof_Val keeps one peak throughout. The points in x stay put.
    const float shift = (k++ & 1) ? 0.001f : 0.0f;
    for (float tth : x) {
      F::Prof_Val(0.4f, fwhm, 0.02f, 0.03f, tth, 10.0f + shift, dt, dg, de, ds, dd, p, true, false);
      benchmark::DoNotOptimize(p);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
}
BENCHMARK(BM_Prof_Val_NewPeakEachWindow);

void BM_Prof_Val_Symmetric(benchmark::State& st) {
  const auto x = window(10.0f);
  float dt, dg, de, ds, dd, p;
  for (auto _ : st) {
    for (float tth : x) {
      // The first flag is false here and true in the benchmarks above; the S and D values are
      // still passed.
      F::Prof_Val(0.4f, fwhm, 0.02f, 0.03f, tth, 10.0f, dt, dg, de, ds, dd, p, false, false);
      benchmark::DoNotOptimize(p);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
}
BENCHMARK(BM_Prof_Val_Symmetric);

// Runs the same settings and windows as BM_Prof_Val, but with one call per window in place of one
// per point, so the two rates can be compared row by row. The output vector is sized before the
// loop, which keeps its allocation out of the time.
void BM_Calc_Pseudo_Voigt(benchmark::State& st) {
  F::Init_Prof_Val();
  const Setting s = settings[st.range(0)];
  const auto x = window(s.tth0);
  std::vector<float> y(x.size());
  for (auto _ : st) {
    F::Calc_Pseudo_Voigt(x, y, s.tth0, 0.4f, fwhm, s.s, s.d);
    benchmark::DoNotOptimize(y.data());
  }
  st.SetItemsProcessed(st.iterations() * n_points);
}
BENCHMARK(BM_Calc_Pseudo_Voigt)->DenseRange(0, 4);

std::vector<float> tof_window() {
  std::vector<float> x(n_points);
  // These are offsets from the peak, not absolute times: from -60 to 140 in steps of about 1.005.
  // The positive side is longer because a time-of-flight peak decays slowly after its maximum.
  for (int i = 0; i < n_points; ++i) x[i] = -60.0f + 200.0f * i / (n_points - 1);
  return x;
}

void BM_Tof_Jorgensen(benchmark::State& st) {
  const auto x = tof_window();
  T::Tof_Derivatives d;
  float v;
  for (auto _ : st) {
    for (float dt : x) {
      // Passing &d asks for the derivatives too, so the rate covers the value and its derivatives
      // together.
      T::Tof_Jorgensen(dt, 0.4f, 0.05f, 25.0f, v, &d);
      benchmark::DoNotOptimize(v);
      benchmark::DoNotOptimize(d);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
}
BENCHMARK(BM_Tof_Jorgensen);

void BM_Tof_Jorgensen_VonDreele(benchmark::State& st) {
  // This switch is shared by the whole process and keeps its value after the benchmark ends.
  // BM_Tof_Carpenter sets it as well, so neither depends on which of them ran before or on a
  // filter that leaves one out.
  T::Lorentzian_Component = st.range(0) != 0;
  const auto x = tof_window();
  T::Tof_Derivatives d;
  float v;
  for (auto _ : st) {
    for (float dt : x) {
      T::Tof_Jorgensen_VonDreele(dt, 0.4f, 0.05f, 8.0f, 0.4f, v, &d);
      benchmark::DoNotOptimize(v);
      benchmark::DoNotOptimize(d);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
  st.SetLabel(T::Lorentzian_Component ? "with Lorentzian" : "Gaussian only");
}
BENCHMARK(BM_Tof_Jorgensen_VonDreele)->Arg(0)->Arg(1);

void BM_Tof_Carpenter(benchmark::State& st) {
  T::Lorentzian_Component = st.range(0) != 0;
  const auto x = tof_window();
  T::Tof_Derivatives d;
  float v;
  for (auto _ : st) {
    for (float dt : x) {
      T::Tof_Carpenter(dt, 1.2f, 0.25f, 0.05f, 6.0f, 0.4f, 30.0f, 1.5f, v, &d);
      benchmark::DoNotOptimize(v);
      benchmark::DoNotOptimize(d);
    }
  }
  st.SetItemsProcessed(st.iterations() * n_points);
  st.SetLabel(T::Lorentzian_Component ? "with Lorentzian" : "Gaussian only");
}
// Argument 0 turns the Lorentzian part off and 1 turns it on; the label shows which rate is which.
BENCHMARK(BM_Tof_Carpenter)->Arg(0)->Arg(1);

}  // namespace
