// TELK_Random_Deviates: random deviates of the common continuous and discrete
// distributions, a random permutation and the seeding of the uniform stream.
//
// Every deviate is built from one process-wide stream of single-precision
// uniform values in (0, 1).  The stream is xoshiro128** (Blackman and Vigna,
// 2018): four 32-bit words of state, 23 high bits of each output mapped to
// (k + 0.5) / 2^23, so that 2^-24 <= u <= 1 - 2^-24.  It starts from a fixed
// default seed, so a program that never seeds it draws the same numbers in
// every run.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace TELK_Random_Deviates {

// Module error state: set by failing routines, cleared by Init_Err_Random.
extern bool Err_Random;
extern std::string Err_Random_Message;  // at most 150 characters

void Init_Err_Random();

// ---- The uniform stream
float uniform_random();                       // one draw, 0 < u < 1
int random_seed_count();                      // number of seed integers (4)
void set_random_seeds(std::span<const int> seeds);  // install seeds (missing ones taken as 0)
std::vector<int> get_random_seeds();          // the seeds last installed
void set_random_seeds_default();              // back to the default seed

// ---- Continuous distributions
void random_normal(float& fn_val);
void random_normal_method(int method, float& fn_val);
void random_exponential(float& fn_val);
void random_gamma(float s, bool first, float& fn_val);
void random_gamma_large_shape(float s, bool first, float& fn_val);
void random_gamma_small_shape(float s, bool first, float& fn_val);
void random_chi_square(int ndf, bool first, float& fn_val);
void random_beta(float aa, float bb, bool first, float& fn_val);
void random_Student_t(int m, float& fn_val);
void random_Cauchy(float& fn_val);
void random_Weibull(float a, float& fn_val);
void random_inverse_Gauss(float h, float b, bool first, float& fn_val);
// Means h(n); covariance d packed by columns of its upper triangle
// (n(n+1)/2 values); f the packed lower-triangular factor, computed when
// first and reused otherwise; x(n) the deviate; ier 0, or 1 when the
// covariance is not positive definite.
void random_multivariate_normal(int n, std::span<const float> h, std::span<const float> d,
                                std::span<float> f, bool first, std::span<float> x, int& ier);
void random_von_Mises(float k, bool first, float& fn_val);
void von_Mises_integral(float a, float b, float& result, double k);

// ---- Discrete distributions, permutation, seeding
void log_gamma(double x, double& fn_val);
void binomial_probability(int n, float p, int r, float& fn_val);
// A search that passes 0 and n without a value (only through rounding, or a p
// that is not a number) returns the mode and sets the error state.
void random_binomial_modal(int n, float p, bool first, int& ival);
void random_binomial(int n, float pp, bool first, int& ival);
void random_Poisson(float mean, int& ival);
void random_Poisson_product(float mean, int& ival);
void random_Poisson_normal(float mean, int method, int approximation, int& ival);
void random_negative_binomial(float sk, float p, int& ival);
// order(1..n) receives a random ordering of 1..n (order must hold n values).
void random_permutation(std::span<int> order, int n);
// Prompts on the standard output, reads the seeds from in, echoes them on out
// and installs them.  On a failed read the stream is left as it was and the
// error state is set.
void read_random_seeds(std::istream& in, std::ostream& out);
void read_random_seeds(std::istream& in);
void read_random_seeds();

}  // namespace TELK_Random_Deviates
