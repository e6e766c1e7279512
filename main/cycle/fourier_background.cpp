/*
 * Smooths what is left of the observed counts after the calculated values and the current
 * background, and adds the result to BK. Each call corrects the BK it finds, so BK must be filled
 * beforehand, and a repeated call adds a further correction.
 */
#include "main/cycle/fourier_background.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "lib/maths/fft/fft.h"
#include "lib/maths/general/math_general.h"
#include "main/model/job_error.h"

namespace Fourier_Background {

namespace {

// Point index of abscissa x: from the step for equal steps, else by
// bisection in the abscissae.
int point_index(const Run_Model::Pattern_Record& p, int N, float x) {
  if (p.Const_Step == 1 && p.Step != 0.0f) {
    // Rounds to the nearest point: with Thmin = 10 and Step = 0.5, x = 11.1 gives trunc(2.2 + 1.5)
    // = 3. The clamp comes before the cast because converting an out-of-range double to int is
    // undefined; callers must still bound the result to 1..N.
    const double t = std::trunc(static_cast<double>((x - p.Thmin) / p.Step + 1.5f));
    return static_cast<int>(std::clamp(t, -1.0, static_cast<double>(N) + 1.0));
  }
  return TELK_Math_General::Locate_R(std::span<const float>(p.TXV.data(), static_cast<std::size_t>(N)), N, x);
}

}  // namespace

bool Fourier_Filtered(const Run_Model::Pattern_Record& p) { return std::abs(p.Nba) == 2 && p.Nba_Sign < 0; }

bool Fourier_Low_Pass(std::vector<float>& v, int n, float w, int capacity) {
  const float sum = static_cast<float>(n) + 2.0f * w;
  const double x = std::trunc(static_cast<double>(sum));
  // b becomes the first power of two not below n + 2w: n = 1000 and w = 10 give 1024, w = 20 gives
  // 2048.
  std::int64_t b = 2;
  while (static_cast<double>(b) < x && b <= capacity) b *= 2;
  if (b > capacity || static_cast<std::int64_t>(v.size()) < capacity || n < 0) return false;
  std::fill(v.begin() + std::min<std::int64_t>(n, b), v.begin() + b, 0.0f);
  const std::int64_t M = b / 2;
  std::vector<TELK_FFT::Complex_SP> z(static_cast<std::size_t>(M));
  for (std::int64_t j = 0; j < M; ++j) z[static_cast<std::size_t>(j)] = {v[static_cast<std::size_t>(j)], 0.0f};
  TELK_FFT::FFT_Pow2_In_Place(z);
  // Window weights g_k for 0 < k < M/2 (the pair k and M - k), g_(M/2) apart;
  // once a scaled weight drops to 1e-8 every higher frequency is cleared.
  const float wb2 = (w / static_cast<float>(b)) * (w / static_cast<float>(b));
  const float fM = static_cast<float>(M);
  float previous = 1.0f;
  for (std::int64_t k = 1; k < M / 2; ++k) {
    float g = 0.0f;
    if (std::fabs(previous) > 1.0e-8f) {
      // The weight is 1 - (k w / b)^2, cut off at 0. With w / b = 0.01, k = 50 keeps 0.75 and k =
      // 100 nothing. Frequency 0 is not touched, so the mean level passes.
      const float f = std::max(0.0f, (1.0f - static_cast<float>(k * k) * wb2) / fM);
      previous = f;
      g = f * fM;
    }
    // Both halves of the pair need the same weight, or the inverse transform would no longer be
    // real.
    z[static_cast<std::size_t>(k)] *= g;
    z[static_cast<std::size_t>(M - k)] *= g;
  }
  if (M >= 2) z[static_cast<std::size_t>(M / 2)] *= std::max(0.0f, 1.0f - 0.25f * w * w);
  TELK_FFT::FFT_Pow2_In_Place(z, "INV");  // carries the 1/M
  for (std::int64_t j = 0; j < M; ++j) v[static_cast<std::size_t>(j)] = 0.5f * z[static_cast<std::size_t>(j)].real();
  return true;
}

bool Fourier_Filter_Background(Run_Model::Control_File_Model& m, int pattern, int work) {
  auto& p = m.Pattern(pattern);
  const int N = std::min<int>({p.NPTS, static_cast<int>(p.Y.size()), static_cast<int>(p.YC.size()),
                               static_cast<int>(p.BK.size()), static_cast<int>(p.TXV.size())});
  if (N < 1) return true;
  // Fourier_Low_Pass refuses a buffer shorter than its capacity, here work, while the loops below
  // need at least N entries.
  std::vector<float> r(static_cast<std::size_t>(std::max(work, 2 * N)), 0.0f);
  for (int i = 0; i < N; ++i) {
    const auto k = static_cast<std::size_t>(i);
    r[k] = (p.Y[k] - p.YC[k]) - p.BK[k];
  }
  // Every excluded region is cleared, whatever its place in the list.
  const int nex = std::min<int>({p.Nex, static_cast<int>(p.Excl_Low.size()), static_cast<int>(p.Excl_High.size())});
  for (int e = 0; e < nex; ++e) {
    const float lo = p.Excl_Low[static_cast<std::size_t>(e)], hi = p.Excl_High[static_cast<std::size_t>(e)];
    if (hi <= p.Thmin) continue;
    const int i1 = std::max(1, point_index(p, N, lo)), i2 = std::min(N, point_index(p, N, hi));
    for (int i = i1; i <= i2; ++i) r[static_cast<std::size_t>(i - 1)] = 0.0f;
  }
  if (!Fourier_Low_Pass(r, 2 * N, p.Window_Fourier, work)) {
    Run_Model::Set_Main_Error(m, "=> Too many points for Fourier filtering!");
    return false;
  }
  // The factor 2 undoes the 0.5 that Fourier_Low_Pass applies to its output.
  for (int i = 0; i < N; ++i) p.BK[static_cast<std::size_t>(i)] += 2.0f * r[static_cast<std::size_t>(i)];
  return true;
}

}  // namespace Fourier_Background
