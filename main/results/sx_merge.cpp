/*
 * Reduces an intensity list to one weighted mean per group of equivalent reflections and measures
 * how well the members agree. Merge_Equivalents and Merge_Magnetic each hand their own test of
 * equivalence and member-line layout to the shared template merge. That template sorts its
 * caller's copy by Stl, then gathers, averages and prints each group in one pass while it
 * accumulates the agreement sums. Merge_Equivalents adds the unique list and the summary to its
 * listing. A refused merge comes back with Error set and nothing written.
 */
#include "main/results/sx_merge.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"

namespace Sx_Merge {

namespace {

namespace fio = fortran_io;

// The 18 blanks span the NEqv, Ini and Fin columns of the group line (three of width 6), so Fobs
// and Sigma line up with the group's mean and sigma.
std::string member_line(int pos, const Record& r) {
  return fio::write_I(pos, 5) + fio::write_I(r.H[0], 4) + fio::write_I(r.H[1], 4) + fio::write_I(r.H[2], 4) +
         std::string(18, ' ') + fio::write_F(r.Fobs, 12, 3) + fio::write_F(r.Sigma, 12, 3) + std::string(12, ' ') +
         fio::write_F(r.Stl, 10, 4);
}

// Groups the records sorted by sin(theta)/lambda: a record opens a group and
// takes in the later ones within 1e-5 for which `eq` holds.  `line` writes a
// member line (its position, the group's first position); with_ivk adds the
// propagation vector to the group lines.
template <class Eq, class Line>
Result merge(std::vector<Record>& rec, Eq eq, Line line, const char* head, bool with_ivk, std::ostream* out) {
  Result res;
  // Written as a negated comparison so that a negative or NaN sigma is refused as well as 0. It
  // runs before the sort and the first output, because the weights below divide by the squared
  // sigma.
  for (const auto& r : rec)
    if (!(r.Sigma > 0.0f)) {
      res.Error = " Sigma of 0 cannot weigh reflection" + fio::write_I(r.H[0], 4) + fio::write_I(r.H[1], 4) +
                  fio::write_I(r.H[2], 4) + ": the equivalent reflections are not merged";
      return res;
    }
  const int n = static_cast<int>(rec.size());
  // The early break in the inner loop relies on this order. Stability keeps records of equal Stl
  // in input order, and so settles which one opens a group and lends it its indices.
  std::stable_sort(rec.begin(), rec.end(), [](const Record& a, const Record& b) { return a.Stl < b.Stl; });
  if (out) *out << "    DETAILED TREATMENT OF REFLECTIONS\n    =================================\n\n" << head << '\n';
  // For each sorted position, the position of its group's first record, or -1 while unclaimed. A
  // claimed record neither opens nor joins another group.
  std::vector<int> owner(static_cast<std::size_t>(n), -1);
  double SI = 0, SA = 0, SD = 0, SW = 0, sum_sigma = 0;
  for (int x = 0; x < n; ++x) {
    if (owner[static_cast<std::size_t>(x)] >= 0) continue;
    owner[static_cast<std::size_t>(x)] = x;
    Group g;
    g.First = rec[static_cast<std::size_t>(x)];
    // Ini and Fin are the 1-based positions of the first and last member. Groups of nearly equal
    // Stl can interleave: if records 1 and 3 are equivalent and 2 is not, NEqv is 2 while Ini is 1
    // and Fin is 3.
    g.NEqv = 1, g.Ini = g.Fin = x + 1;
    std::vector<int> members{x};
    if (out) *out << line(x + 1, x + 1, rec[static_cast<std::size_t>(x)]) << '\n';
    for (int j = x + 1; j < n; ++j) {
      const auto& a = rec[static_cast<std::size_t>(x)];
      const auto& b = rec[static_cast<std::size_t>(j)];
      // The distance is taken from the group's first record, not from the previous member, so a
      // group cannot drift along a chain of close values.
      if (std::abs(a.Stl - b.Stl) > 1.0e-5f) break;
      if (owner[static_cast<std::size_t>(j)] >= 0) continue;
      if (!eq(a, b)) continue;
      owner[static_cast<std::size_t>(j)] = x;
      members.push_back(j);
      ++g.NEqv, g.Fin = j + 1;
      if (out) *out << line(j + 1, x + 1, b) << '\n';
    }
    double sw = 0.0, mean = 0.0;
    // Sigma is widened to double before squaring, since the square of a very small float could
    // underflow to 0.
    for (int i : members) sw += 1.0 / (static_cast<double>(rec[static_cast<std::size_t>(i)].Sigma) * rec[static_cast<std::size_t>(i)].Sigma);
    for (int i : members) {
      const auto& r = rec[static_cast<std::size_t>(i)];
      mean += (1.0 / (static_cast<double>(r.Sigma) * r.Sigma) / sw) * r.Fobs;
    }
    // The spread: the weighted variance of the members (unbiased for
    // unequal weights) over their number, the variance of the mean.
    double sww = 0.0, swd = 0.0;
    for (int i : members) {
      const auto& r = rec[static_cast<std::size_t>(i)];
      const double wi = 1.0 / (static_cast<double>(r.Sigma) * r.Sigma);
      sww += wi * wi;
      swd += wi * (mean - r.Fobs) * (mean - r.Fobs);
    }
    // Fobs 10 and 14 with sigma 1 give mean 12, sw 2, sww 2 and swd 8. The spread is 2 / (4 - 2) *
    // 8 / 2 = 4, above 1 / sw = 0.5, so the group's sigma is 2.
    const double spread = g.NEqv > 1 && sw * sw > sww ? sw / (sw * sw - sww) * swd / g.NEqv : 0.0;
    g.Mean = mean;
    g.Sigma = std::sqrt(std::max(1.0 / sw, spread));
    sum_sigma += g.Sigma;
    if (out) {
      *out << "   =>" << fio::write_I(g.First.H[0], 4) << fio::write_I(g.First.H[1], 4) << fio::write_I(g.First.H[2], 4);
      if (with_ivk) *out << fio::write_I(g.First.Ivk, 3);
      *out << fio::write_I(g.NEqv, 6) << fio::write_I(g.Ini, 6) << fio::write_I(g.Fin, 6) << fio::write_F(g.Mean, 12, 3)
           << fio::write_F(g.Sigma, 12, 3) << "\n\n";
    }
    if (g.NEqv >= 2) {
      // Dividing by the group's total weight keeps precisely measured groups from dominating
      // R_Weighted. Singles are left out, as their deviation is 0 and would only dilute the
      // R-factors.
      const double W = 1.0 / sw;
      for (int i : members) {
        const auto& r = rec[static_cast<std::size_t>(i)];
        const double d = mean - r.Fobs;
        ++res.Members;
        SI += r.Fobs;
        SA += std::abs(d);
        SD += W * d * d / (static_cast<double>(r.Sigma) * r.Sigma);
        SW += W * (r.Fobs / r.Sigma) * (r.Fobs / r.Sigma);
      }
    }
    res.Groups.push_back(g);
  }
  // The floor of 1 under both denominators gives 0 instead of a division by zero when no group has
  // two members.
  res.R_Internal = 100.0 * SA / std::max(1.0, SI);
  res.R_Weighted = 100.0 * std::sqrt(SD / std::max(1.0, SW));
  // Unlike the R-factors, this average takes in the groups of one reflection.
  res.Average_Sigma = res.Groups.empty() ? 0.0 : sum_sigma / static_cast<double>(res.Groups.size());
  return res;
}

std::string hkl(const Record& r) { return fio::write_I(r.H[0], 4) + fio::write_I(r.H[1], 4) + fio::write_I(r.H[2], 4); }

}  // namespace

void Write_Summary(std::ostream& out, int n, const Result& res) {
  out << "\n => Number of reflections read               : " << fio::write_I(n, 6)
      << "\n => Number of valid independent   reflections: " << fio::write_I(static_cast<int>(res.Groups.size()), 6)
      << "\n => Number of equivalent          reflections: " << fio::write_I(res.Members, 6)
      << "\n => R-internal for equivalent reflections (%): " << fio::write_F(res.R_Internal, 6, 2)
      << "\n => R-weighted for equivalent reflections (%): " << fio::write_F(res.R_Weighted, 6, 2)
      << "\n => Average sigfob  equivalent reflections   : " << fio::write_F(res.Average_Sigma, 6, 2) << '\n';
}

Result Merge_Equivalents(std::vector<Record> rec, const TELK_Crystallographic_Symmetry::Space_Group_Type& group,
                         bool friedel, std::ostream* out) {
  const int n = static_cast<int>(rec.size());
  auto eq = [&](const Record& a, const Record& b) { return TELK_Reflections_Utilities::Hkl_EquivI(a.H, b.H, group, friedel); };
  auto line = [](int pos, int, const Record& r) { return member_line(pos, r); };
  Result res =
      merge(rec, eq, line, "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda", false, out);
  // The unique list pairs the group's mean and sigma with the indices, Fcalc, Phase and Stl of its
  // first member.
  if (out && res.Error.empty()) {
    *out << "\n  FINAL LIST OF UNIQUE REFLECTIONS\n  ================================\n\n"
         << "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda\n";
    for (const auto& g : res.Groups)
      *out << hkl(g.First) << fio::write_F(g.Mean, 14, 8) << fio::write_F(g.Sigma, 14, 8) << fio::write_F(g.First.Fcalc, 14, 8)
           << fio::write_F(g.First.Phase, 14, 8) << fio::write_F(g.First.Stl, 14, 8) << '\n';
    Write_Summary(*out, n, res);
  }
  return res;
}

Result Merge_Magnetic(std::vector<Record> rec, bool with_ivk, std::ostream* out) {
  // Equal within 1e-4, relative above 1.
  auto eq = [](const Record& a, const Record& b) {
    // The tolerance scales with the larger value: around 1000 it is 0.1, so 1000.00 and 1000.05
    // match, while below 1 it stays at 1e-4.
    return std::abs(a.Fcalc - b.Fcalc) < 1.0e-4f * std::max({1.0f, std::abs(a.Fcalc), std::abs(b.Fcalc)});
  };
  auto line = [&](int, int first, const Record& r) {
    return fio::write_I(first, 5) + hkl(r) + (with_ivk ? fio::write_I(r.Ivk, 3) : std::string()) + std::string(18, ' ') +
           fio::write_F(r.Fobs, 12, 3) + fio::write_F(r.Sigma, 12, 3) + std::string(12, ' ') + fio::write_F(r.Stl, 10, 4);
  };
  return merge(rec, eq, line,
               with_ivk ? "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda"
                        : "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda",
               with_ivk, out);
}

}  // namespace Sx_Merge
