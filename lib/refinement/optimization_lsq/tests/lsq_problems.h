// Test problems of the least-squares drivers, from their published
// definitions (Moré, Garbow and Hillstrom 1981; the NIST StRD data of
// MGH09, MGH10 and MGH17 are problems 15, 10 and 17 there).  The residuals
// and the analytic Jacobian are evaluated in double from the float point.
#pragma once

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace lsq_problems {

// The sizes must agree: start has n values, f returns m and jac returns m * n, because the
// adapters below index them without checking. With n = 3, J(2, 1) is element 2 * 3 + 1 = 7.
struct Problem {
  std::string name;
  int m, n;
  std::vector<double> start;
  std::function<std::vector<double>(const std::vector<double>&)> f;
  // J(i, j) = d f(i) / d x(j), row-major m x n.
  std::function<std::vector<double>(const std::vector<double>&)> jac;
};

// Paired by index with mgh09_y, so both tables need the same 11 entries.
inline const std::vector<double> mgh09_x = {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
inline const std::vector<double> mgh09_y = {1.957e-1, 1.947e-1, 1.735e-1, 1.6e-1, 8.44e-2, 6.27e-2,
                                            4.56e-2,  3.42e-2,  3.23e-2,  2.35e-2, 2.46e-2};
// No abscissa table goes with these 16 values: the residual computes x = 50 + 5i, running from 50
// to 125.
inline const std::vector<double> mgh10_y = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                                            8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
// The 33 abscissas are computed as x = 10i, from 0 to 320, so the order of the values matters.
inline const std::vector<double> mgh17_y = {
    8.44e-1, 9.08e-1, 9.32e-1, 9.36e-1, 9.25e-1, 9.08e-1, 8.81e-1, 8.50e-1, 8.18e-1, 7.84e-1, 7.51e-1,
    7.18e-1, 6.85e-1, 6.58e-1, 6.28e-1, 6.03e-1, 5.80e-1, 5.58e-1, 5.38e-1, 5.22e-1, 5.06e-1, 4.90e-1,
    4.78e-1, 4.67e-1, 4.57e-1, 4.48e-1, 4.38e-1, 4.31e-1, 4.24e-1, 4.20e-1, 4.14e-1, 4.11e-1, 4.06e-1};
inline const std::vector<double> bard_y = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                           0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};

// The order counts, since problem() falls back to the first entry. Where there is data, a residual
// is observed minus calculated, so its Jacobian entries carry the opposite sign to the derivatives
// of the model function.
inline std::vector<Problem> problems() {
  std::vector<Problem> p;
  // At the start (-1.2, 1) the residuals are 10 * (1 - 1.44) = -4.4 and 2.2, and the Jacobian rows
  // are (24, 10) and (-1, 0).
  p.push_back({"rosenbrock", 2, 2, {-1.2, 1.0},
               [](const std::vector<double>& x) {
                 return std::vector<double>{10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]};
               },
               [](const std::vector<double>& x) { return std::vector<double>{-20.0 * x[0], 10.0, -1.0, 0.0}; }});
  p.push_back({"bard", 15, 3, {1.0, 1.0, 1.0},
               [](const std::vector<double>& x) {
                 std::vector<double> f(15);
                 for (int i = 0; i < 15; ++i) {
                   // As u rises from 1 to 15, v falls from 15 to 1, and w climbs to 8 in the
                   // middle row and drops back to 1. The first residual at the start is 0.14 - (1
                   // + 1/16) = -0.9225.
                   const double u = i + 1, v = 16 - u, w = std::min(u, v);
                   f[i] = bard_y[i] - (x[0] + u / (v * x[1] + w * x[2]));
                 }
                 return f;
               },
               [](const std::vector<double>& x) {
                 std::vector<double> j(45);
                 for (int i = 0; i < 15; ++i) {
                   const double u = i + 1, v = 16 - u, w = std::min(u, v), d = v * x[1] + w * x[2];
                   j[3 * i] = -1.0;
                   // Positive because two minus signs cancel: one from differentiating 1/d, the
                   // other from subtracting the model from the data.
                   j[3 * i + 1] = u * v / (d * d);
                   j[3 * i + 2] = u * w / (d * d);
                 }
                 return j;
               }});
  p.push_back({"box3d", 10, 3, {0.0, 10.0, 20.0},
               [](const std::vector<double>& x) {
                 std::vector<double> f(10);
                 for (int i = 0; i < 10; ++i) {
                   const double t = 0.1 * (i + 1);
                   // There is no measured data here. All ten residuals vanish at (1, 10, 1), where
                   // the two differences of exponentials are equal.
                   f[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10.0 * t));
                 }
                 return f;
               },
               [](const std::vector<double>& x) {
                 std::vector<double> j(30);
                 for (int i = 0; i < 10; ++i) {
                   const double t = 0.1 * (i + 1);
                   j[3 * i] = -t * std::exp(-t * x[0]);
                   j[3 * i + 1] = t * std::exp(-t * x[1]);
                   // The residual is linear in x[2], so this column depends on t alone and stays
                   // the same throughout a fit.
                   j[3 * i + 2] = -(std::exp(-t) - std::exp(-10.0 * t));
                 }
                 return j;
               }});
  p.push_back({"mgh09", 11, 4, {0.25, 0.39, 0.415, 0.39},
               [](const std::vector<double>& b) {
                 std::vector<double> f(11);
                 for (int i = 0; i < 11; ++i) {
                   const double x = mgh09_x[i];
                   f[i] = mgh09_y[i] - b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
                 }
                 return f;
               },
               [](const std::vector<double>& b) {
                 std::vector<double> j(44);
                 for (int i = 0; i < 11; ++i) {
                   // The numerator and denominator are shared by all four columns, and this
                   // denominator must match the one in the residual above, or the Jacobian no
                   // longer belongs to f.
                   const double x = mgh09_x[i], num = x * x + x * b[1], den = x * x + x * b[2] + b[3];
                   j[4 * i] = -num / den;
                   j[4 * i + 1] = -b[0] * x / den;
                   j[4 * i + 2] = b[0] * num * x / (den * den);
                   j[4 * i + 3] = b[0] * num / (den * den);
                 }
                 return j;
               }});
  p.push_back({"mgh10", 16, 3, {0.02, 4000.0, 250.0},
               [](const std::vector<double>& b) {
                 std::vector<double> f(16);
                 for (int i = 0; i < 16; ++i) {
                   const double x = 50.0 + 5.0 * i;
                   // At the start the exponent runs from 4000 / 300 = 13.3 in the first row to
                   // 4000 / 375 = 10.7 in the last, so small changes in b[1] or b[2] move the
                   // result strongly.
                   f[i] = mgh10_y[i] - b[0] * std::exp(b[1] / (x + b[2]));
                 }
                 return f;
               },
               [](const std::vector<double>& b) {
                 std::vector<double> j(48);
                 for (int i = 0; i < 16; ++i) {
                   const double x = 50.0 + 5.0 * i, e = std::exp(b[1] / (x + b[2]));
                   j[3 * i] = -e;
                   j[3 * i + 1] = -b[0] * e / (x + b[2]);
                   // The exponent's derivative with respect to b[2] is -b[1] / (x + b[2])^2, and
                   // the subtraction in the residual turns it positive.
                   j[3 * i + 2] = b[0] * e * b[1] / ((x + b[2]) * (x + b[2]));
                 }
                 return j;
               }});
  p.push_back({"mgh17", 33, 5, {0.5, 1.5, -1.0, 0.01, 0.02},
               [](const std::vector<double>& b) {
                 std::vector<double> f(33);
                 for (int i = 0; i < 33; ++i) {
                   const double x = 10.0 * i;
                   // In the first row x is 0 and both exponentials are 1, so the start gives 0.844
                   // - (0.5 + 1.5 - 1.0) = -0.156.
                   f[i] = mgh17_y[i] - (b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]));
                 }
                 return f;
               },
               [](const std::vector<double>& b) {
                 std::vector<double> j(165);
                 for (int i = 0; i < 33; ++i) {
                   // Equal decay rates b[3] and b[4] would make e4 and e5, and with them columns 1
                   // and 2, identical and the Jacobian singular. The start keeps them apart at
                   // 0.01 and 0.02.
                   const double x = 10.0 * i, e4 = std::exp(-x * b[3]), e5 = std::exp(-x * b[4]);
                   j[5 * i] = -1.0;
                   j[5 * i + 1] = -e4;
                   j[5 * i + 2] = -e5;
                   j[5 * i + 3] = b[1] * x * e4;
                   j[5 * i + 4] = b[2] * x * e5;
                 }
                 return j;
               }});
  return p;
}

// The problem as the drivers' float models.
inline std::vector<double> to_double(std::span<const float> x) { return {x.begin(), x.end()}; }

// The lambda keeps its own copy of p, so the model stays valid after the caller's Problem is gone.
// A call with iflag 1 fills only fvec and one with 2 fills only fjac; any other value, such as the
// print request 0, leaves both untouched.
inline TELK_Optimization_LSQ::LM_Der_Model der_model(const Problem& p) {
  return [p](int m, int n, std::span<const float> x, std::span<float> fvec, TELK_Optimization_LSQ::Matrix<float>& fjac, int& iflag) {
    const auto xd = to_double(x);
    if (iflag == 1) {
      const auto f = p.f(xd);
      for (int i = 0; i < m; ++i) fvec[i] = static_cast<float>(f[i]);
    } else if (iflag == 2) {
      const auto j = p.jac(xd);
      // Copies the flat row-major result into the matrix element by element. The stride is n, so n
      // must equal the problem's own parameter count.
      for (int i = 0; i < m; ++i)
        for (int k = 0; k < n; ++k) fjac(i, k) = static_cast<float>(j[i * n + k]);
    }
  };
}

inline TELK_Optimization_LSQ::LM_Dif_Model dif_model(const Problem& p) {
  return [p](int m, int, std::span<const float> x, std::span<float> fvec, int& iflag) {
    // A print request needs no evaluation. Every other call gets the residuals, whatever its flag,
    // because the differences are formed from residuals at shifted points.
    if (iflag == 0) return;
    const auto f = p.f(to_double(x));
    for (int i = 0; i < m; ++i) fvec[i] = static_cast<float>(f[i]);
  };
}

// Builds the whole list on each call and returns a copy, so the result does not depend on the
// temporary list.
inline Problem problem(const std::string& name) {
  for (auto& p : problems())
    if (p.name == name) return p;
  // An unknown name yields rosenbrock rather than an error, so a caller that takes names from
  // outside has to compare the returned name.
  return problems().front();
}

}  // namespace lsq_problems
