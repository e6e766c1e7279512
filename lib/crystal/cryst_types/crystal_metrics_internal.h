// Helpers shared by the sources of TELK_Crystal_Metrics.
#pragma once

#include <array>
#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Crystal_Metrics::detail {

// Sets the module error state (message cut to 150 characters).
void fail(const std::string& text);

inline float dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

using TELK_Math_3D::mat_vec;

using TELK_Math_3D::transpose;

// M G M^T, summed in the same order wherever a cell is transformed; in the
// precision of G (the Niggli reduction works on an integer M and a G of
// doubles).
template <class M, class T>
std::array<std::array<T, 3>, 3> transform_metric(const M& m, const std::array<std::array<T, 3>, 3>& g) {
  std::array<std::array<T, 3>, 3> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      T s = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += m[i][k] * g[k][l] * m[j][l];
      r[i][j] = s;
    }
  return r;
}

// Lengths and angles of a direct metric tensor; an arc cosine in degrees
// as Acosd_sp gives it.
void params_from_metric(const Mat3& g, Vec3& len, Vec3& ang);

}  // namespace TELK_Crystal_Metrics::detail
