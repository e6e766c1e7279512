// Steps of the simulated annealing search, reachable by tests.
#pragma once

namespace Configuration_Search::detail {

// The step of a parameter for the next temperature from the share of its
// moves accepted over the M cycles after thermalisation: widened above 60%,
// narrowed below 40% (up to three times at the extremes), at most the
// parameter's range.
float adapted_step(float step, int accepted, int M, float range);

}  // namespace Configuration_Search::detail
