// Cycle_Statistics: reliability factors of one pattern over its two point
// sets (every point not excluded, and the points a reflection reaches), the
// correction for serially correlated residuals and their report.
//
// The routines work on a view of the pattern's point columns, 0-based, so the
// cycle and the tests hand them the same arrays.  Every ratio whose
// denominator is zero is reported as 0; a variance of 0 or less counts as 1.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace Cycle_Statistics {

struct Point_Set_Statistics {
  int N = 0;
  float SumYdif = 0, SumYobs = 0, SumYcal = 0, SumwYobsSQ = 0, Residual = 0, SumYnet = 0, SumwYnetSQ = 0;
  float Dev_Correction = 0, Deviance = 0, DW_Stat = 0;
  float Rp = 0, Rwp = 0, Rp_Conv = 0, Rwp_Conv = 0;
  float Dof = 0, Rexp = 0, Chi2 = 0, Dev_Star = 0, DW_Exp = 0, GoF_Nsigma = 0, Rexp_Conv = 0;
};

struct Pattern_Statistics {
  Point_Set_Statistics All_Points, Bragg_Points;
  float Scor = 0;
};

// The point columns of one pattern.  bk is the background at each point, yc
// the calculated profile without it.  kr is the reflection-range word: 0 for
// no reflection, max_reflx for a point the cycle leaves out.
struct Pattern_Points {
  std::span<const float> y, yc, bk, var;
  std::span<const int> kr;
  int max_reflx = 0;
  // Excluded regions in the scattering variable.
  std::span<const float> excl_low, excl_high;
  bool equal_step = true;
  float thmin = 0, step = 1;
  std::span<const float> txv;  // positions when not equally spaced
};

// Excluded-point mask from the regions.
std::vector<char> Excluded_Points(const Pattern_Points& p);

// Stage 1 (sums and the factors that follow from them) on every call; stage 2
// (Scor) when last is true, with its summary and listing lines when the
// streams are given.
void Scor_Factor(Pattern_Statistics& s, const Pattern_Points& p, bool last, std::ostream* listing = nullptr,
                 std::ostream* summary = nullptr);

// Degrees of freedom, Rexp, Chi2, Dev*, DW bound and N-sigma of both sets with
// P' parameters.  Returns false when N - P' <= 0 for a set (the values that
// depend on Dof are then 0).
bool Compute_Pattern_Statistics(Pattern_Statistics& s, int p_prime);

// P' = refined parameters / patterns (integer division).
inline int Parameters_Per_Pattern(int refined, int patterns) { return patterns > 0 ? refined / patterns : refined; }

struct Report_Outputs {
  std::ostream* listing = nullptr;  // .out
  std::ostream* summary = nullptr;  // .sum
  std::ostream* rpa = nullptr;      // .rpa, written only when given and Rpa > 0
  std::vector<std::string>* screen = nullptr;
};

// The reliability-factor blocks of pattern n; stores Rexp_Conv of both sets.
void Write_Reliability_Factors(Pattern_Statistics& s, int n, bool listing, bool final, int cycle, int ncy,
                               int p_prime, int rpa, float condition, const std::string& label,
                               const Report_Outputs& out);

}  // namespace Cycle_Statistics
