// Draws samples of one distribution and prints them, one per line, for the
// reference script:  random_deviates_driver <name> <count> [parameters...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/random/random_deviates.h"

using namespace TELK_Random_Deviates;

// The exit status is 2 for too few arguments or an unknown name, 1 when a draw sets the error
// state, and 0 otherwise. The name is only looked up inside the loop, so a count of 0 prints
// nothing and returns 0 whatever the name.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string name = argv[1];
  const int count = std::atoi(argv[2]);
  std::vector<double> par;
  for (int i = 3; i < argc; ++i) par.push_back(std::atof(argv[i]));
  // A parameter left off the command line reads as 0.0, which then goes to the routine like a
  // given value.
  auto P = [&](std::size_t i) { return i < par.size() ? par[i] : 0.0; };
  // Fixed seeds make two runs with the same arguments print the same sample.
  const int seeds[4] = {12345, 678, 9101, 1121};
  set_random_seeds(seeds);
  Init_Err_Random();
  for (int i = 0; i < count; ++i) {
    // Only the first draw asks for a set-up; later draws reuse the constants saved for the same
    // parameters.
    const bool first = i == 0;
    float f = 0;
    int k = 0;
    bool integer = false;
    if (name == "normal") random_normal(f);
    else if (name == "normal_method") random_normal_method(static_cast<int>(P(0)), f);
    else if (name == "exponential") random_exponential(f);
    else if (name == "gamma") random_gamma(static_cast<float>(P(0)), first, f);
    else if (name == "chi_square") random_chi_square(static_cast<int>(P(0)), first, f);
    else if (name == "beta") random_beta(static_cast<float>(P(0)), static_cast<float>(P(1)), first, f);
    else if (name == "student_t") random_Student_t(static_cast<int>(P(0)), f);
    else if (name == "cauchy") random_Cauchy(f);
    else if (name == "weibull") random_Weibull(static_cast<float>(P(0)), f);
    else if (name == "inverse_gauss") random_inverse_Gauss(static_cast<float>(P(0)), static_cast<float>(P(1)), first, f);
    else if (name == "von_mises") random_von_Mises(static_cast<float>(P(0)), first, f);
    else if (name == "mvn") {
      // 3-dimensional: means 1, 2, 3 and a fixed covariance; prints the vector
      const float h[3] = {1, 2, 3};
      const float d[6] = {4, 1, 2, -0.5f, 0.3f, 1.5f};  // (1,1) (1,2) (2,2) (1,3) (2,3) (3,3)
      // Static because the factor computed on the first draw must outlive this pass of the loop; x
      // is filled anew each time.
      static float fac[6];
      float x[3];
      int ier = 0;
      random_multivariate_normal(3, h, d, fac, first, x, ier);
      std::printf("%.9g %.9g %.9g\n", x[0], x[1], x[2]);
      continue;
    } else {
      integer = true;
      if (name == "binomial") random_binomial(static_cast<int>(P(0)), static_cast<float>(P(1)), first, k);
      else if (name == "binomial_modal") random_binomial_modal(static_cast<int>(P(0)), static_cast<float>(P(1)), first, k);
      else if (name == "poisson") random_Poisson(static_cast<float>(P(0)), k);
      else if (name == "poisson_product") random_Poisson_product(static_cast<float>(P(0)), k);
      else if (name == "negative_binomial") random_negative_binomial(static_cast<float>(P(0)), static_cast<float>(P(1)), k);
      else return 2;
    }
    // The first failing draw ends the run. Its message goes to stderr, so stdout holds sample
    // values only.
    if (Err_Random) {
      std::fprintf(stderr, "%s\n", Err_Random_Message.c_str());
      return 1;
    }
    // Nine significant digits, as used for the float values, are enough to recover a float
    // exactly.
    if (integer) std::printf("%d\n", k);
    else std::printf("%.9g\n", f);
  }
  return 0;
}
