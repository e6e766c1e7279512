// The step of a parameter for the next temperature from its acceptance.
#include <gtest/gtest.h>

#include "main/search/annealing_search_steps.h"

TEST(AnnealingSteps, StepFromAcceptance) {
  struct Case {
    float step;
    int accepted, M;
    float range, next;
  };
  const Case cases[] = {
      {0.3f, 5, 10, 10.0f, 0.3f},   // 50%: kept
      {0.3f, 6, 10, 10.0f, 0.3f},   // 60% and 40%: kept
      {0.3f, 4, 10, 10.0f, 0.3f},
      {0.3f, 7, 10, 10.0f, 0.45f},  // 70%: times 1.5
      {0.3f, 10, 10, 10.0f, 0.9f},  // all: times 3
      {0.3f, 0, 10, 10.0f, 0.1f},   // none: a third
      {0.3f, 3, 10, 10.0f, 0.2f},   // 30%: over 1.5
      {0.3f, 10, 10, 0.5f, 0.5f},   // at most the range
      {0.8f, 5, 10, 0.5f, 0.5f},    // a step wider than the range is cut to it
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Configuration_Search::detail::adapted_step(c.step, c.accepted, c.M, c.range), c.next, 1e-6f)
        << c.step << ' ' << c.accepted << '/' << c.M << ' ' << c.range;
}
