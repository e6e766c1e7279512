/*
 * Accumulates the profile agreement sums of a pattern, derives its reliability factors and prints
 * them, once for all non-excluded points and once for those with Bragg contributions. Scor_Factor
 * fills the sums and the R-factors that need no degrees of freedom; Compute_Pattern_Statistics
 * then adds Rexp, Chi2 and the other values that depend on N - P; Write_Reliability_Factors prints
 * both sets and needs the two earlier steps done. The point count N is read from each set but not
 * computed here, so it must be filled in beforehand.
 */
#include <algorithm>
#include "main/results/pattern_statistics.h"

#include <cmath>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/results/report_lines.h"

namespace Cycle_Statistics {

namespace {

// A zero denominator gives 0, so an empty point set yields zero factors instead of infinities or
// NaN.
float ratio(double a, double b) { return b != 0.0 ? static_cast<float>(a / b) : 0.0f; }
float root_ratio(double a, double b) { return b > 0.0 && a >= 0.0 ? static_cast<float>(std::sqrt(a / b)) : 0.0f; }

// A variance that is zero or negative becomes 1, which gives the point unit weight and keeps the
// divisions and square roots by it finite.
float variance_at(const Pattern_Points& p, int i) {
  const float v = p.var[i];
  return v > 0.0f ? v : 1.0f;
}

// Both 0 and max_reflx in kr mean no reflection at the point; points past the end of kr count as
// 0.
bool has_bragg(const Pattern_Points& p, int i) {
  const int k = i < static_cast<int>(p.kr.size()) ? p.kr[i] : 0;
  return k != 0 && k != p.max_reflx;
}

// Sums of one point set.
struct Sums {
  // Kept in double because the Bragg sums come from subtracting two totals. The order of the
  // fields matters: minus() fills them by position.
  double ydif = 0, yobs = 0, ycal = 0, wyobs2 = 0, resid = 0, ynet = 0, wynet2 = 0, inv_yc = 0, dev = 0, dw = 0;
  // dw is left to the caller, since it needs the residual of the preceding point as well.
  void add(double d, double y, double yc, double var, double ynet_v, double dev_term) {
    dev += dev_term;
    if (std::fabs(yc) > 1e-10) inv_yc += 1.0 / yc;
    ydif += std::fabs(d);
    resid += d * d / var;
    yobs += y;
    wyobs2 += y * y / var;
    ycal += yc;
    ynet += ynet_v;
    wynet2 += ynet_v * ynet_v / var;
  }
  Sums minus(const Sums& o) const {
    return {ydif - o.ydif, yobs - o.yobs, ycal - o.ycal, wyobs2 - o.wyobs2, resid - o.resid,
            ynet - o.ynet, wynet2 - o.wynet2, inv_yc - o.inv_yc, dev - o.dev, dw - o.dw};
  }
};

// With ydif = 50 and yobs = 1000, Rp is 5; with resid = 400 and wyobs2 = 40000, Rwp is 100 *
// sqrt(0.01) = 10. The _Conv factors divide by the background-subtracted sums instead.
void finish(Point_Set_Statistics& s, const Sums& u) {
  s.SumYdif = static_cast<float>(u.ydif);
  s.SumYobs = static_cast<float>(u.yobs);
  s.SumYcal = static_cast<float>(u.ycal);
  s.SumwYobsSQ = static_cast<float>(u.wyobs2);
  s.Residual = static_cast<float>(u.resid);
  s.SumYnet = static_cast<float>(u.ynet);
  s.SumwYnetSQ = static_cast<float>(u.wynet2);
  s.DW_Stat = ratio(u.dw, u.resid);
  s.Rp = 100.0f * ratio(u.ydif, u.yobs);
  s.Rwp = 100.0f * root_ratio(u.resid, u.wyobs2);
  s.Rp_Conv = 100.0f * ratio(u.ydif, u.ynet);
  s.Rwp_Conv = 100.0f * root_ratio(u.resid, u.wynet2);
  s.Dev_Correction = static_cast<float>(u.inv_yc / 6.0);
  s.Deviance = static_cast<float>(2.0 * u.dev);
}

// 1-based point index of a region limit.  Unequal steps: the first point at
// or above a low limit, the last at or below a high one, so that no point
// outside the region is left out.
int region_index(const Pattern_Points& p, float limit, bool low) {
  // Rounds to the nearest point: thmin 10, step 0.02 and limit 10.04 give 2 + 1.5 = 3.5, cut to
  // index 3. The result can lie outside the pattern, so the caller clamps it.
  if (p.equal_step) return static_cast<int>((limit - p.thmin) / p.step + 1.5f);
  const auto x = p.txv.first(std::min(p.txv.size(), p.y.size()));
  // The searches need txv in ascending order. For x = 1, 2, 3, 4 and a region from 2 to 3, the low
  // search gives offset 1, plus 1 is index 2; the high search gives offset 3, which already is the
  // 1-based index of the last point inside.
  if (low) return static_cast<int>(std::lower_bound(x.begin(), x.end(), limit) - x.begin()) + 1;
  return static_cast<int>(std::upper_bound(x.begin(), x.end(), limit) - x.begin());
}

// Stage 2: runs of equal sign among the Bragg points.
float correlation_factor(const Pattern_Points& p, const std::vector<char>& excl, float residual) {
  // h holds the amount still to be squared into s: the sum of the current run, or a single
  // normalised residual. The starting d_prev = 0 sends the first point used to the else branch,
  // where it adds nothing.
  float d_prev = 0, var_prev = 1, h = 0, s = 0;
  bool in_run = false;
  for (int i = 1; i < static_cast<int>(p.y.size()); ++i) {
    if (!has_bragg(p, i) || excl[i]) continue;
    const float d = p.y[i] - p.bk[i] - p.yc[i];
    const float var = variance_at(p, i);
    if (d_prev * d > 0.0f) {
      // A run begins: the pending single residual is closed on its own before h starts to sum the
      // run.
      if (!in_run) {
        s += h * h;
        h = 0;
        in_run = true;
      }
      // The previous point is charged here, one step behind the loop. If c and d * d / var are
      // both 1, t is 3.545 and u is 0.639, so h grows by 0.639 and s by 1 - 0.409 = 0.591. Larger
      // residuals bring u nearer to 1 and put more of the point into the run sum.
      const float c = d_prev * d_prev / var_prev;
      const float t = std::sqrt(6.2831855f * (d * d / var + c));
      const float u = t / (2.0f + t);
      h += std::sqrt(c) * u;
      s += c * (1.0f - u * u);
    } else {
      // The sign changed or a product was zero: what was pending is closed, and the previous point
      // becomes the new pending single.
      s += h * h;
      in_run = false;
      h = std::fabs(d_prev) / std::sqrt(var_prev);
    }
    d_prev = d;
    var_prev = var;
  }
  // Closes the run or single still pending when the points end.
  s += h * h;
  return residual != 0.0f ? std::sqrt(s / residual) : 1.0f;
}

// The e.s.d.s written already carry sqrt(max(1, C)), C the global Chi2 with
// which the last cycle was solved (the solution scales the inverse matrix by
// it); Scor comes on top of that.  The qualifier says so.
constexpr const char* esd_chi2_qualifier =
    "Standard deviations given already multiplied by sqrt(Chi2) when Chi2 > 1: the global user-weigthed Chi2 "
    "(Bragg contrib.) of the last cycle, before its shifts";

void write_scor(float scor, std::ostream* listing, std::ostream* summary) {
  if (summary)
    *summary << " => Scor:" << fortran_io::write_F(scor, 7, 4) << '\n' << " => " << esd_chi2_qualifier << '\n';
  if (listing)
    *listing << "\n\n   Standard deviations have to be multiplied by:" << fortran_io::write_F(scor, 7, 4) << '\n'
             << "   (correlated residuals) See references:\n"
             << "   - Serial correlation of least-squares residuals in profile refinement (1991)\n"
             << "   - Standard deviations of refined parameters in powder work (1992)\n"
             << "   (" << esd_chi2_qualifier << ")\n\n";
}

}  // namespace

// Returns one flag per point, 0-based, from 1-based region limits. A low limit without a matching
// high one is ignored, overlapping regions simply set the same flag again, and a region with no
// points inside gives an empty loop.
std::vector<char> Excluded_Points(const Pattern_Points& p) {
  const int n = static_cast<int>(p.y.size());
  std::vector<char> ex(n, 0);
  const std::size_t regions = std::min(p.excl_low.size(), p.excl_high.size());
  for (std::size_t k = 0; k < regions; ++k) {
    const int a = region_index(p, p.excl_low[k], true), b = region_index(p, p.excl_high[k], false);
    for (int i = std::max(1, a); i <= std::min(n, b); ++i) ex[i - 1] = 1;
  }
  return ex;
}

// One pass collects the sums of all used points and of those without Bragg contribution; the Bragg
// set is their difference. Because of this, the Durbin-Watson term of a Bragg point is taken
// against the preceding used point, even when that one has no Bragg contribution.
void Scor_Factor(Pattern_Statistics& s, const Pattern_Points& p, bool last, std::ostream* listing,
                 std::ostream* summary) {
  const auto excl = Excluded_Points(p);
  Sums all, off;
  double r_prev = 0;
  int used = 0;
  for (int i = 0; i < static_cast<int>(p.y.size()); ++i) {
    if (excl[i]) continue;
    ++used;
    const double var = variance_at(p, i);
    // p.yc holds the calculated profile without background, so the background is added before
    // comparing with y.
    const double y = p.y[i], b = p.bk[i], yc = b + p.yc[i], d = y - yc;
    const double r = d / std::sqrt(var), ynet = y - b;
    double dw = 0;
    // The first used point has no predecessor and adds no term. Excluded points are skipped, so
    // the difference can span a gap.
    if (used > 1) dw = (r - r_prev) * (r - r_prev);
    r_prev = r;
    // Half the deviance of the point; finish() doubles the sum. For y = 110 and yc = 100 it is 110
    // * ln(1.1) - 10 = 0.484. Values near zero give 0, as the logarithm or the quotient would not
    // be finite.
    const double dev = (std::fabs(yc) <= 1e-10 || std::fabs(y) <= 1e-10) ? 0.0 : y * std::log(std::fabs(y / yc)) - d;
    all.add(d, y, yc, var, ynet, dev);
    all.dw += dw;
    if (!has_bragg(p, i)) {
      off.add(d, y, yc, var, ynet, dev);
      off.dw += dw;
    }
  }
  finish(s.All_Points, all);
  finish(s.Bragg_Points, all.minus(off));
  if (last) {
    // Needs the Bragg residual that finish() has just stored.
    s.Scor = correlation_factor(p, excl, s.Bragg_Points.Residual);
    write_scor(s.Scor, listing, summary);
  }
}

namespace {
// Without positive degrees of freedom the dependent values are zeroed and false is returned, which
// avoids dividing by zero. Otherwise, with N = 110, p_prime = 10, SumwYobsSQ = 40000 and Rwp = 10,
// Dof is 100, Rexp is 5, Chi2 is 4 and GoF_Nsigma is 3 * sqrt(50) = 21.2.
bool derive(Point_Set_Statistics& s, int p_prime) {
  const int m = s.N - p_prime;
  if (m <= 0) {
    s.Dof = 0;
    s.Rexp = s.Chi2 = s.Dev_Star = s.DW_Exp = s.GoF_Nsigma = 0;
    return false;
  }
  s.Dof = static_cast<float>(m);
  s.Rexp = 100.0f * root_ratio(s.Dof, s.SumwYobsSQ);
  s.Chi2 = s.Rexp != 0.0f ? (s.Rwp / s.Rexp) * (s.Rwp / s.Rexp) : 0.0f;
  s.Dev_Star = ratio(s.Deviance, s.Dev_Correction + s.Dof);
  s.DW_Exp = 2.0f * ((s.N - 1) / s.Dof - 3.0902f / std::sqrt(static_cast<float>(s.N + 2)));
  s.GoF_Nsigma = (s.Chi2 - 1.0f) * std::sqrt(s.Dof / 2.0f);
  return true;
}
}  // namespace

bool Compute_Pattern_Statistics(Pattern_Statistics& s, int p_prime) {
  // Both calls are made before the test, so that a failure in the first set does not leave the
  // second one underived.
  const bool a = derive(s.All_Points, p_prime);
  const bool b = derive(s.Bragg_Points, p_prime);
  return a && b;
}

namespace {

using fortran_io::Value;

using report_lines::put;

// Keeps just the first record, so the format must describe a single line.
std::string line(std::string_view fmt, const std::vector<Value>& v) {
  const auto recs = fortran_io::Format::parse(fmt).write(v);
  return recs.empty() ? std::string() : recs.front();
}

// Steps that repeat for both sets; bragg selects the title and the keys.
void write_set(Point_Set_Statistics& s, int n, bool bragg, bool listing, bool final, int cycle, int ncy, int p_prime,
               int rpa, float condition, const std::string& label, const Report_Outputs& out) {
  const std::string title = bragg ? " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:"
                                  : " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
  // Most output goes through these two pointers: lst is null unless listing is asked for, sum is
  // null before the final cycle.
  std::ostream* lst = listing ? out.listing : nullptr;
  std::ostream* sum = final ? out.summary : nullptr;
  const std::string r_line = line("(' => R-Factors: ',2G10.3,' Chi2:',G10.3,' DW-Stat.:',F8.4,'   Patt#:',I3)",
                                  {s.Rp, s.Rwp, s.Chi2, s.DW_Stat, static_cast<long long>(n)});
  const std::string e_line = line("(' => Expected :          ',G10.3,26(' '),F8.4)", {s.Rexp, s.DW_Exp});
  put(lst, "(/A,I3/)", {title, static_cast<long long>(n)});
  if (lst) *lst << r_line << '\n' << e_line << '\n';
  put(lst, "(' => Deviance :',G10.3,'     Dev*: ',G11.4)", {s.Deviance, s.Dev_Star});
  put(lst, "(' => GoF-index:',G9.2,'     Sqrt(Residual/N)')", {root_ratio(s.Residual, s.N)});
  // The screen gets the factors of the all-points set alone.
  if (!bragg && out.screen) {
    out.screen->push_back(r_line);
    out.screen->push_back(e_line);
  }
  if (bragg)
    put(sum, "(/A,I3/)", {title, static_cast<long long>(n)});
  else
    put(sum, "(/A,I3//2(A,I3))",
        {title, static_cast<long long>(n), std::string("  => Cycle:"), static_cast<long long>(cycle),
         std::string(" => MaxCycle:"), static_cast<long long>(ncy)});
  const long long m = s.N - p_prime;
  put(lst, "(' => N-P+C: ',I5)", {m});
  put(sum, "(' => N-P+C: ',I5)", {m});
  put(lst,
      "(/' =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition'/' ',6G14.4/)",
      {s.SumYdif, s.SumYobs, s.SumYcal, s.SumwYobsSQ, s.Residual, condition});
  // Stored in s here, not in derive(), so it is current only after this function has run; it uses
  // the Dof left by derive().
  s.Rexp_Conv = 100.0f * root_ratio(s.Dof, s.SumwYnetSQ);
  // The net sum cancels in the quotient, so apart from rounding this equals Residual / Dof, the
  // same as Chi2, whenever the sums are positive.
  const float chi2c = s.Rexp_Conv != 0.0f ? (s.Rwp_Conv / s.Rexp_Conv) * (s.Rwp_Conv / s.Rexp_Conv) : 0.0f;
  put(lst,
      "(/' => Conventional Rietveld Rp,Rwp,Re and Chi2: ',3G10.3,G11.4/' => (Values obtained using Ynet, but "
      "true sigma(y))'/' =>  SumYnet, Sum(w Ynet**2): ',2G14.4/)",
      {s.Rp_Conv, s.Rwp_Conv, s.Rexp_Conv, chi2c, s.SumYnet, s.SumwYnetSQ});
  if (!bragg && out.screen) {
    out.screen->push_back(" Conventional Rietveld R-factors for Pattern: " + std::to_string(n));
    out.screen->push_back(line("(A,G10.3,A,G10.3,A,F8.2,A,G10.3)",
                               {std::string(" => Rp:"), s.Rp_Conv, std::string(" Rwp:"), s.Rwp_Conv,
                                std::string(" Rexp:"), s.Rexp_Conv, std::string("                        Chi2:"),
                                chi2c}));
  }
  if (!final) return;
  put(sum,
      "(' =>  R-factors (not corrected for background) for Pattern:',I3/' => Rp:',G10.3,' Rwp:',G10.3,' Rexp:',"
      "F8.2,' Chi2:',G10.3,'  ',A,' refinement')",
      {static_cast<long long>(n), s.Rp, s.Rwp, s.Rexp, s.Chi2, label});
  put(sum,
      "(' => Conventional Rietveld R-factors for Pattern:',I3/' => Rp:',G10.3,' Rwp:',G10.3,' Rexp:',F8.2,' "
      "Chi2:',G10.3)",
      {static_cast<long long>(n), s.Rp_Conv, s.Rwp_Conv, s.Rexp_Conv, chi2c});
  put(sum, "(' => Deviance: ',G10.3,'     Dev*  : ',G11.4/' => DW-Stat.: ',F9.4,'     DW-exp: ',F10.4)",
      {s.Deviance, s.Dev_Star, s.DW_Stat, s.DW_Exp});
  if (rpa > 0) {
    // The last letter or the third one of each tag tells the sets apart: B for Bragg points, A for
    // all points.
    put(out.rpa, "(A,4G11.4)", {std::string(bragg ? "RFBR " : "RFAR "), s.Rp, s.Rwp, s.Rexp, s.Chi2});
    put(out.rpa, "(A,4G11.4,I8)",
        {std::string(bragg ? "RFBC " : "RFAC "), s.Rp_Conv, s.Rwp_Conv, s.Rexp_Conv, chi2c, m});
    put(out.rpa, "(A,4G11.4)", {std::string(bragg ? "DEVB " : "DEVA "), s.Deviance, s.Dev_Star, s.DW_Stat, s.DW_Exp});
  }
  const std::string fmt = bragg ? "(A,F12.3)" : "(A,F8.3)";
  // Uses out.listing directly, so in the final cycle this line is written even when listing is
  // false.
  put(out.listing, fmt, {std::string(" => N-sigma of the GoF: "), s.GoF_Nsigma});
  put(out.summary, fmt, {std::string(" => N-sigma of the GoF: "), s.GoF_Nsigma});
}

}  // namespace

void Write_Reliability_Factors(Pattern_Statistics& s, int n, bool listing, bool final, int cycle, int ncy,
                               int p_prime, int rpa, float condition, const std::string& label,
                               const Report_Outputs& out) {
  write_set(s.All_Points, n, false, listing, final, cycle, ncy, p_prime, rpa, condition, label, out);
  write_set(s.Bragg_Points, n, true, listing, final, cycle, ncy, p_prime, rpa, condition, label, out);
}

}  // namespace Cycle_Statistics
