// A weighted peak on a sloping background for the Marquardt fits: the data,
// the v1 and v2 models and the start vector.
#pragma once

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace marquardt_fixture {

namespace lsq = TELK_Optimization_LSQ;

// Parameters: height, centre, width, background at 0, background slope.
inline double peak(double x, const double* a) {
  const double u = (x - a[1]) / a[2];
  return a[0] * std::exp(-0.5 * u * u) + a[3] + a[4] * x;
}

inline void peak_derivatives(double x, const double* a, double* d) {
  const double u = (x - a[1]) / a[2], g = std::exp(-0.5 * u * u);
  d[0] = g;
  d[1] = a[0] * g * u / a[2];
  d[2] = a[0] * g * u * u / a[2];
  d[3] = 1.0;
  d[4] = x;
}

struct Data {
  std::vector<float> x, y, w;
};

inline Data data() {
  const double truth[5] = {1000.0, 35.3, 1.7, 50.0, 0.5};
  Data d;
  for (int i = 0; i < 121; ++i) {
    const double x = 20.0 + 0.25 * i, yt = peak(x, truth);
    const double y = yt + std::sqrt(yt) * std::sin(7.1 * i + 0.3);
    d.x.push_back(static_cast<float>(x));
    d.y.push_back(static_cast<float>(y));
    d.w.push_back(static_cast<float>(1.0 / y));
  }
  return d;
}

inline const std::vector<float> start = {800.0f, 35.0f, 2.0f, 40.0f, 0.6f};

// codes: 0 fixed, else the position among the refined parameters.
inline lsq::LSQ_State_Vector_Type vector(const std::vector<short>& codes) {
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 5;
  const char* names[5] = {"Height", "Centre", "Sigma_width", "Bkg_0", "Bkg_slope"};
  for (int j = 0; j < 5; ++j) {
    vs.Values[j] = start[j];
    vs.Codes[j] = codes[j];
    vs.Param_Names[j] = names[j];
  }
  return vs;
}

// v1: a holds the refined values in refined order; fixed ones from vs.
inline lsq::Marquardt_Model_v1 model_v1(const lsq::LSQ_State_Vector_Type& vs) {
  return [&vs](int, float x, float& yc, std::span<const float> a, std::span<float>* dyda) {
    double p[5], d[5];
    for (int j = 0; j < 5; ++j) p[j] = vs.Codes[j] ? a[vs.Codes[j] - 1] : vs.Values[j];
    yc = static_cast<float>(peak(x, p));
    if (!dyda) return;
    peak_derivatives(x, p, d);
    for (int j = 0; j < 5; ++j)
      if (vs.Codes[j]) (*dyda)[vs.Codes[j] - 1] = static_cast<float>(d[j]);
  };
}

inline lsq::Marquardt_Model_v2 model_v2() {
  return [](int, float x, float& yc, lsq::LSQ_State_Vector_Type& vs, bool want) {
    double p[5], d[5];
    for (int j = 0; j < 5; ++j) p[j] = vs.Values[j];
    yc = static_cast<float>(peak(x, p));
    if (!want) return;
    peak_derivatives(x, p, d);
    for (int j = 0; j < 5; ++j) vs.Derivatives[j] = static_cast<float>(d[j]);
  };
}

}  // namespace marquardt_fixture
