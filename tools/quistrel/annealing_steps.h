// Steps of the annealing runs, reachable from their tests.
#pragma once

#include "tools/quistrel/annealing.h"

namespace TELK_Simulated_Annealing::detail {

// Sums over the accepted moves of one temperature after thermalisation.
struct Gen_Sums {
  int n = 0;
  double csum = 0, dsum = 0, d2sum = 0, dabs = 0;
};

// The averages of one temperature of a single-configuration run.
struct Gen_Averages {
  float mcost = 0, mdabs = 0, cp = 0, pacc = 0, mstep = 0;
};

// Averages of one temperature from its sums: no accepted move counts as one
// with the current cost and the last change. Mean and sigma of each of the
// np parameters over nstat cycles go to mean and sig.
Gen_Averages Temperature_Averages(Gen_Sums s, float cur_cost, float last_d, float T, float ntot, int np, int nstat,
                                  const Vec80& step, const Vec80& sum, const Vec80& sumsq, Vec80& mean, Vec80& sig);

// Two configurations are the same when their means differ by less, summed over
// the parameters, than the smaller of 0.2 and half their summed sigmas.
bool Same_Configuration(const Vec80& mean_a, const Vec80& sig_a, const Vec80& mean_b, const Vec80& sig_b);

}  // namespace TELK_Simulated_Annealing::detail
