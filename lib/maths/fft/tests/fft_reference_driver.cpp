// Reference driver: reads complex values ("re im" per line) from standard
// input, applies the transform named by the arguments and prints the result
// one value per line.
//   pow2 N fwd|inv          mixed N fwd|inv          fft1d N fwd|inv
//   fft2d E1 E2 fwd|inv     fft3dmixed E1 E2 E3 fwd|inv
//   fft3d N1 N2 N3 DIR      conv N X0 X1 (no input; prints the convolution)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/fft/fft.h"

using namespace TELK_FFT;

namespace {

std::vector<Complex_SP> read_values(std::int64_t n) {
  std::vector<Complex_SP> v(static_cast<std::size_t>(n));
  for (auto& c : v) {
    float re = 0, im = 0;
    std::cin >> re >> im;
    c = Complex_SP(re, im);
  }
  return v;
}

void print(const std::vector<Complex_SP>& v) {
  for (const auto& c : v) std::printf("%.9g %.9g\n", c.real(), c.imag());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  auto num = [&](int i) { return std::atoll(argv[i]); };
  if (what == "pow2") {
    auto v = read_values(num(2));
    int flag = -1;
    FFT_Pow2_In_Place(v, std::string(argv[3]) == "inv" ? "INV" : "", &flag);
    if (flag != 0) return 3;
    print(v);
  } else if (what == "mixed") {
    const std::int64_t n = num(2);
    auto v = read_values(n);
    int status = -1;
    FFT_Mixed_Radix(v, n, n, n, std::string(argv[3]) == "inv", &status);
    if (status != 0) return 3;
    print(v);
  } else if (what == "fft1d") {
    auto v = read_values(num(2));
    print(FFT_1D(v, std::nullopt, std::string(argv[3]) == "inv"));
    if (FFT_Status != 0) return 3;
  } else if (what == "fft2d") {
    Complex_Array<2> a;
    a.shape = {num(2), num(3)};
    a.values = read_values(a.shape[0] * a.shape[1]);
    print(FFT_2D(a, std::nullopt, std::string(argv[4]) == "inv").values);
  } else if (what == "fft3dmixed") {
    Complex_Array<3> a;
    a.shape = {num(2), num(3), num(4)};
    a.values = read_values(a.shape[0] * a.shape[1] * a.shape[2]);
    print(FFT_3D_Mixed(a, std::nullopt, std::string(argv[5]) == "inv").values);
  } else if (what == "fft3d") {
    const std::array<std::int64_t, 3> n{num(2), num(3), num(4)};
    auto v = read_values(n[0] * n[1] * n[2]);
    int flag = -1;
    FFT_3D(v.data(), n, std::atoi(argv[5]), flag);
    if (flag != 0) return 3;
    print(v);
  } else if (what == "conv") {
    // f: Gaussian of width p[0] about the interval's midpoint plus p[1];
    // g: two Gaussians and a step.
    auto f = [](float x, std::span<const float> p) {
      const float t = (x - p[1]) / p[0];
      return std::exp(-t * t);
    };
    auto g = [](float x, std::span<const float>) {
      return std::exp(-(x - 1.0f) * (x - 1.0f) * 4.0f) + 0.5f * std::exp(-(x + 2.0f) * (x + 2.0f)) +
             (x > 2.5f ? 0.2f : 0.0f);
    };
    Sampling_Interval_Type s;
    s.Npoints = static_cast<int>(num(2));
    s.X_First = std::strtof(argv[3], nullptr);
    s.X_Last = std::strtof(argv[4], nullptr);
    const float mid = 0.5f * (s.X_First + s.X_Last);
    const std::vector<float> pf{0.3f, mid};
    const std::vector<float> r = Convolve_On_Interval(f, pf, g, {}, s);
    for (float v : r) std::printf("%.9g\n", v);
  } else {
    return 2;
  }
  return 0;
}
