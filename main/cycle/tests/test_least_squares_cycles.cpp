#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "main/cycle/least_squares_cycles.h"

namespace RC = Refinement_Cycle;

namespace {

// A Gaussian peak on a flat background: parameters scale, position, width,
// background.  The observed pattern is the model at the true values.
struct Synthetic {
  std::vector<float> truth{1000.0f, 50.0f, 0.8f, 20.0f}, p{900.0f, 49.8f, 0.9f, 25.0f};
  std::vector<float> x, y;
  std::vector<float> rjac, vx;
  std::vector<std::string> names{"Scale", "Pos", "Width", "Back"};
  std::vector<int> reports;
  bool poison = false, flat = false;
  int n = 4;
  Synthetic() {
    for (int i = 0; i < 400; ++i) {
      x.push_back(45.0f + 0.025f * i);
      y.push_back(model(truth, x.back(), nullptr));
    }
    rjac.assign(16, 0.0f);
    vx.assign(4, 0.0f);
  }
  static float model(const std::vector<float>& q, float xi, float* d) {
    const float t = (xi - q[1]) / q[2], g = std::exp(-0.5f * t * t);
    if (d) {
      d[0] = g;
      d[1] = q[0] * g * t / q[2];
      d[2] = q[0] * g * t * t / q[2];
      d[3] = 1.0f;
    }
    return q[0] * g + q[3];
  }
  float residual() const {
    float s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const float d = y[i] - model(p, x[i], nullptr);
      s += d * d / std::max(y[i], 1.0f);
    }
    return s;
  }
  RC::Cycle_Hooks hooks() {
    RC::Cycle_Hooks h;
    h.profile = [this](int, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
      float d[4];
      for (std::size_t i = 0; i < x.size(); ++i) {
        const float yc = model(p, x[i], d);
        acc.Add_Point(d, 1.0f / std::max(y[i], 1.0f), y[i] - yc);
      }
      pats[0].Points_With_Peaks = static_cast<int>(x.size());
      return true;
    };
    h.statistics = [this](int, int, std::vector<RC::Pattern_Pass>& pats) {
      pats[0].Residual = poison ? std::numeric_limits<float>::quiet_NaN() : flat ? 100.0f : residual();
    };
    h.report = [this](int c, int status) {
      reports.push_back(status == RC::Converged_Status ? -c : c);
      for (int k = 0; k < n; ++k) p[k] += vx[k];
      return true;
    };
    return h;
  }
  RC::Cycle_Outcome run(RC::Cycle_Settings set) {
    set.NAMPAR = &names;
    std::vector<RC::Pattern_Pass> pats(1);
    std::ostringstream listing;
    return RC::Least_Squares_Cycles(set, hooks(), pats, rjac.data(), 4, vx.data(), listing);
  }
};

}  // namespace

TEST(LeastSquaresCycles, SyntheticPeakConvergesWithTheConvergedReport) {
  Synthetic s;
  RC::Cycle_Settings set;
  set.NCY = 30;
  set.N_Refined = 4;
  const auto out = s.run(set);
  EXPECT_EQ(out.Cycles_Failed, 0);
  ASSERT_TRUE(out.Converged);
  EXPECT_EQ(out.Current_Cycle, 30);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.p[k], s.truth[k], 1e-3f * std::fabs(s.truth[k])) << s.names[k];
  ASSERT_GE(s.reports.size(), 2u);
  EXPECT_LT(s.reports.back(), 0);  // the status-123 report follows the last cycle's report
  EXPECT_EQ(-s.reports.back(), s.reports[s.reports.size() - 2]);
  EXPECT_LT(out.Global_Chi2, 1e-3f);
  EXPECT_GT(out.Initial_Chi2, 1.0f);  // the Chi2 of cycle 1
  for (float v : s.vx) EXPECT_EQ(v, 0.0f);
}

TEST(LeastSquaresCycles, LastCycleWithoutConvergenceIsFollowedByTheFinalReport) {
  // Stopped after two cycles far from the minimum: the final statistics are
  // those of the values the last report left, and its shifts are zero.
  Synthetic s;
  RC::Cycle_Settings set;
  set.NCY = 2;
  set.N_Refined = 4;
  std::vector<int> statuses;
  std::vector<float> pre_shift;  // the Chi2 of each cycle before its shifts
  auto h = s.hooks();
  const auto statistics = h.statistics;
  h.statistics = [&](int c, int status, std::vector<RC::Pattern_Pass>& pats) {
    statistics(c, status, pats);
    statuses.push_back(status);
    pre_shift.push_back(s.residual() / 396.0f);
  };
  std::vector<float> final_vx;
  h.report = [&](int c, int status) {
    s.reports.push_back(status == RC::Final_Status ? 1000 + c : c);
    if (status == RC::Final_Status) final_vx = s.vx;
    for (int k = 0; k < s.n; ++k) s.p[k] += s.vx[k];
    return true;
  };
  std::vector<RC::Pattern_Pass> pats(1);
  std::ostringstream listing;
  set.NAMPAR = &s.names;
  const auto out = RC::Least_Squares_Cycles(set, h, pats, s.rjac.data(), 4, s.vx.data(), listing);
  EXPECT_EQ(out.Cycles_Failed, 0);
  EXPECT_FALSE(out.Converged);
  EXPECT_EQ(s.reports, (std::vector<int>{1, 2, 1002}));
  EXPECT_EQ(statuses, (std::vector<int>{0, 0, RC::Final_Status}));
  EXPECT_EQ(final_vx, std::vector<float>(4, 0.0f));
  EXPECT_FLOAT_EQ(out.Global_Chi2, s.residual() / 396.0f);
  EXPECT_LT(out.Global_Chi2, 0.5f * pre_shift[1]);
}

TEST(LeastSquaresCycles, SameBitsForAnyThreadCount) {
  Synthetic a, b;
  RC::Cycle_Settings set;
  set.NCY = 3;
  set.N_Refined = 4;
  a.run(set);
  set.threads = 4;
  b.run(set);
  EXPECT_EQ(std::memcmp(a.p.data(), b.p.data(), 16), 0);
  EXPECT_EQ(std::memcmp(a.rjac.data(), b.rjac.data(), 64), 0);
}

TEST(LeastSquaresCycles, EndsWithoutCyclesOrReports) {
  struct Case { const char* what; int ncy, n; bool calc_only; bool converged; std::vector<int> reports; };
  const Case cases[] = {
      {"no cycle", 0, 4, false, false, {}},
      {"calculation only", 5, 4, true, false, {}},
      {"nothing refined", 5, 0, false, true, {1, -1}},
  };
  for (const auto& c : cases) {
    Synthetic s;
    s.n = c.n;
    RC::Cycle_Settings set;
    set.NCY = c.ncy;
    set.N_Refined = c.n;
    set.Calculation_Only = c.calc_only;
    const auto out = s.run(set);
    EXPECT_EQ(out.Cycles_Failed, 0) << c.what;
    EXPECT_EQ(out.Converged, c.converged) << c.what;
    EXPECT_EQ(s.reports, c.reports) << c.what;
  }
}

TEST(LeastSquaresCycles, FailuresSetTheFlag) {
  {  // a NaN Chi2 is a strong divergence, never a convergence
    Synthetic s;
    s.poison = true;
    RC::Cycle_Settings set;
    set.NCY = 5;
    set.N_Refined = 4;
    const auto out = s.run(set);
    EXPECT_EQ(out.Cycles_Failed, 1);
    EXPECT_FALSE(out.Converged);
    EXPECT_TRUE(s.reports.empty());
  }
  {  // Chi2 not decreasing with Dum = 2: the second cycle stops the run
    Synthetic s;
    s.flat = true;
    RC::Cycle_Settings set;
    set.NCY = 5;
    set.N_Refined = 4;
    set.Dum = 2;
    const auto out = s.run(set);
    EXPECT_EQ(out.Cycles_Failed, 1);
    EXPECT_TRUE(out.Program_Stop);
    EXPECT_EQ(s.reports, (std::vector<int>{1, 2}));
  }
  {  // a parameter without derivative: the singular diagonal ends the cycles
    Synthetic s;
    s.x.assign(s.x.size(), 100.0f);  // far from the peak: only the background has a derivative
    RC::Cycle_Settings set;
    set.NCY = 2;
    set.N_Refined = 4;
    const auto out = s.run(set);
    EXPECT_EQ(out.Cycles_Failed, 1);
    EXPECT_TRUE(s.reports.empty());
  }
}

TEST(LeastSquaresCycles, GlobalChi2WithoutDegreesOfFreedom) {
  std::vector<RC::Pattern_Pass> pats(2);
  pats[0] = {1.0f, 50.0f, 30, "one"};
  pats[1] = {0.5f, 8.0f, 3, "two"};  // 3 - 10 div 2 <= 0: divides by 1
  float total = 0;
  std::vector<std::string> warnings;
  const float c = RC::Global_Chi2_Of(pats, 10, total, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_FLOAT_EQ(c, 50.0f / 25 + 0.5f * 8.0f);
  EXPECT_FLOAT_EQ(total, 54.0f);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("two"), std::string::npos);
}

namespace {

// A 6-term Chebyshev background seen on a third of its range, u in
// [-1, -1/3] (the upper part of the pattern excluded), with a ripple on the
// counts: a linear least-squares problem whose normal matrix single
// precision cannot carry (variance inflation near 1e8).  One cycle reaches
// its solution.
struct Chebyshev_Background {
  static constexpr int n = 6, points = 900;
  std::vector<float> rows, w, y;
  std::vector<float> c = std::vector<float>(n, 0.0f), rjac = std::vector<float>(n * n), vx = std::vector<float>(n);
  std::vector<std::string> names{"B0", "B1", "B2", "B3", "B4", "B5"};
  int passes = 0, repeats = 0;
  double tie = 0.0;  // weight of an observation B0 = 0 added by the soft-constraint hook
  Chebyshev_Background() {
    const double truth[n] = {400.0, -250.0, 90.0, -30.0, 12.0, -4.0};
    for (int i = 0; i < points; ++i) {
      const double t = std::acos(-1.0 + (2.0 / 3.0) * i / (points - 1));
      double v = 3.0 * std::sin(0.37 * i);
      for (int k = 0; k < n; ++k) {
        rows.push_back(static_cast<float>(std::cos(k * t)));
        v += truth[k] * rows.back();
      }
      y.push_back(static_cast<float>(v));
      w.push_back(1.0f / y.back());
    }
  }
  float yc(int i) const {
    float v = 0.0f;
    for (int k = 0; k < n; ++k) v += c[k] * rows[i * n + k];
    return v;
  }
  RC::Cycle_Hooks hooks() {
    RC::Cycle_Hooks h;
    h.profile = [this](int, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
      ++passes;
      for (int i = 0; i < points; ++i) acc.Add_Point(&rows[i * n], w[i], y[i] - yc(i));
      pats[0].Points_With_Peaks = points;
      return true;
    };
    h.repeat_profile = [this, h](int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
      ++repeats;
      EXPECT_TRUE(acc.Double_Precision());
      return h.profile(c, acc, pats);
    };
    h.statistics = [this](int, int, std::vector<RC::Pattern_Pass>& pats) {
      double r = 0.0;
      for (int i = 0; i < points; ++i) r += w[i] * (y[i] - yc(i)) * (y[i] - yc(i));
      pats[0].Residual = static_cast<float>(r);
    };
    h.report = [this](int, int) {
      for (int k = 0; k < n; ++k) c[k] += vx[k];
      return true;
    };
    if (tie > 0.0)
      h.soft_constraints = [this](float) {
        rjac[0] += static_cast<float>(tie);
        vx[0] -= static_cast<float>(tie) * c[0];
      };
    return h;
  }
  // The weighted least-squares coefficients of the same single-precision
  // rows (and the tie), by modified Gram-Schmidt in double (no normal matrix).
  std::vector<double> least_squares() const {
    const int m = points + (tie > 0.0 ? 1 : 0);
    std::vector<double> q(static_cast<std::size_t>(m) * n, 0.0), r(n * n, 0.0), z(m, 0.0);
    for (int i = 0; i < points; ++i) {
      const double s = std::sqrt(static_cast<double>(w[i]));
      for (int k = 0; k < n; ++k) q[i * n + k] = s * rows[i * n + k];
      z[i] = s * y[i];
    }
    if (m > points) q[points * n] = std::sqrt(static_cast<double>(static_cast<float>(tie)));
    for (int k = 0; k < n; ++k) {
      double norm = 0.0;
      for (int i = 0; i < m; ++i) norm += q[i * n + k] * q[i * n + k];
      r[k * n + k] = std::sqrt(norm);
      for (int i = 0; i < m; ++i) q[i * n + k] /= r[k * n + k];
      for (int j = k + 1; j < n; ++j) {
        double d = 0.0;
        for (int i = 0; i < m; ++i) d += q[i * n + k] * q[i * n + j];
        r[k * n + j] = d;
        for (int i = 0; i < m; ++i) q[i * n + j] -= d * q[i * n + k];
      }
    }
    std::vector<double> qz(n, 0.0), x(n, 0.0);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < m; ++i) qz[k] += q[i * n + k] * z[i];
    for (int k = n - 1; k >= 0; --k) {
      double v = qz[k];
      for (int j = k + 1; j < n; ++j) v -= r[k * n + j] * x[j];
      x[k] = v / r[k * n + k];
    }
    return x;
  }
};

}  // namespace

// The single-precision matrix proves ill-conditioned in the first cycle: the
// pass runs once more into double precision, which gives the least-squares
// solution in one cycle; the later cycles accumulate in double at once.
TEST(LeastSquaresCycles, IllConditionedMatrixSolvedInDoublePrecision) {
  Chebyshev_Background s;
  RC::Cycle_Settings set;
  set.NCY = 1;
  set.N_Refined = s.n;
  set.NAMPAR = &s.names;
  std::vector<RC::Pattern_Pass> pats(1);
  std::ostringstream listing;
  const auto out = RC::Least_Squares_Cycles(set, s.hooks(), pats, s.rjac.data(), s.n, s.vx.data(), listing);
  EXPECT_EQ(out.Cycles_Failed, 0);
  EXPECT_EQ(s.passes, 2);
  EXPECT_EQ(s.repeats, 1);
  EXPECT_NE(listing.str().find(" => Normal matrix ill-conditioned at cycle    1"), std::string::npos) << listing.str();
  const auto x = s.least_squares();
  for (int k = 0; k < s.n; ++k) EXPECT_NEAR(s.c[k], x[k], 1e-4 * std::fabs(x[0])) << k;

  set.NCY = 3;
  set.Eps = 1e-9f;  // no convergence: three cycles
  Chebyshev_Background t;
  const auto out3 = RC::Least_Squares_Cycles(set, t.hooks(), pats, t.rjac.data(), t.n, t.vx.data(), listing);
  EXPECT_EQ(out3.Cycles_Failed, 0);
  EXPECT_EQ(t.repeats, 1);
  EXPECT_EQ(t.passes, 4);
  for (int k = 0; k < t.n; ++k) EXPECT_NEAR(t.c[k], x[k], 1e-4 * std::fabs(x[0])) << k;
}

// What the soft-constraint hook adds to RJAC and VX enters the double-precision
// solution: a tie B0 = 0 of weight 1e3 (the counts' weights are near 1/300).
TEST(LeastSquaresCycles, HookTermsEnterTheDoublePrecisionSolution) {
  Chebyshev_Background s;
  s.tie = 1e3;
  RC::Cycle_Settings set;
  set.NCY = 1;
  set.N_Refined = s.n;
  set.NAMPAR = &s.names;
  set.Mat = 3;
  std::vector<RC::Pattern_Pass> pats(1);
  std::ostringstream listing;
  RC::Least_Squares_Cycles(set, s.hooks(), pats, s.rjac.data(), s.n, s.vx.data(), listing);
  ASSERT_EQ(s.repeats, 1);
  const auto x = s.least_squares();
  for (int k = 0; k < s.n; ++k) EXPECT_NEAR(s.c[k], x[k], 1e-4 * std::fabs(x[1])) << k;
  EXPECT_NE(listing.str().find(" => LSQ matrix and vector before inversion at cycle:"), std::string::npos);
}

// After convergence the final Chi2 (with the last shifts) is compared with
// the lowest of the cycles: a last step that spoils the fit is said on the
// screen and in the listing, a sound one is not.
TEST(LeastSquaresCycles, FinalChi2AboveTheBestCycleIsSaid) {
  for (bool spoil : {false, true}) {
    Synthetic s;
    RC::Cycle_Settings set;
    set.NCY = 5;
    set.N_Refined = s.n;
    set.Eps = 1e6f;  // converged at the first cycle
    set.NAMPAR = &s.names;
    auto h = s.hooks();
    if (spoil) {
      const auto report = h.report;
      h.report = [&s, report](int c, int status) {
        for (auto& v : s.vx) v *= -3.0f;
        return report(c, status);
      };
    }
    std::string screen;
    h.screen = [&screen](const std::string& t) { screen += t + "\n"; };
    std::vector<RC::Pattern_Pass> pats(1);
    std::ostringstream listing;
    const auto out = RC::Least_Squares_Cycles(set, h, pats, s.rjac.data(), 4, s.vx.data(), listing);
    ASSERT_TRUE(out.Converged);
    EXPECT_EQ(out.Best_Cycle, 1);
    EXPECT_EQ(out.Global_Chi2 > out.Best_Chi2, spoil);
    const std::string w = RC::Worse_Final_Warning(out);
    EXPECT_EQ(w.empty(), !spoil);
    if (!spoil) continue;
    EXPECT_NE(w.find("the final Chi2"), std::string::npos) << w;
    EXPECT_NE(screen.find(w), std::string::npos);
    EXPECT_NE(listing.str().find(w), std::string::npos);
  }
}

// A well-conditioned matrix keeps single precision: one pass per cycle.
TEST(LeastSquaresCycles, WellConditionedMatrixStaysInSinglePrecision) {
  Synthetic s;
  int passes = 0;
  auto h = s.hooks();
  const auto profile = h.profile;
  h.profile = [&](int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
    ++passes;
    EXPECT_FALSE(acc.Double_Precision());
    return profile(c, acc, pats);
  };
  RC::Cycle_Settings set;
  set.NCY = 4;
  set.N_Refined = 4;
  set.NAMPAR = &s.names;
  std::vector<RC::Pattern_Pass> pats(1);
  std::ostringstream listing;
  const auto out = RC::Least_Squares_Cycles(set, h, pats, s.rjac.data(), 4, s.vx.data(), listing);
  EXPECT_EQ(passes, out.Current_Cycle);
  EXPECT_EQ(listing.str().find("ill-conditioned"), std::string::npos);
}

#include "main/model/control_model.h"

TEST(LeastSquaresCycles, RefusesFeaturesTheCyclesCannotRun) {
  Run_Model::Control_File_Model m;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.NLI = 2;  // linear restraints run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.NLI = 0;
  m.Cry = 4;
  EXPECT_EQ(RC::Refused_Feature(m), "");  // single-crystal simulation runs
  m.Cry = 0;
  // Blocks the report does not have yet.
  Run_Model::Size_Records(m);
  m.atoms.resize(1);
  m.Pattern(1).Nba = 2, m.Pattern(1).Nba_Sign = -1;
  EXPECT_EQ(RC::Refused_Feature(m), "");  // the report filters it
  m.Pattern(1).Nba_Sign = 1;
  m.Phase(1).Dis = 2, m.Phase(1).Ang = 1;  // distance and angle constraints run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Mom = 1;  // moment constraints run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Mom = 0;
  m.Phase(1).Jbt = -6, m.Phase(1).Furth = 3;  // magnetic symmetry modes and their amplitudes run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Furth = 0;
  m.Phase(1).Jbt = 10, m.Phase(1).Isy = -2;  // basis vectors and helices of a type-10 phase run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Hel = 2;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 15;  // a modulated phase has no basis vectors
  EXPECT_EQ(RC::Refused_Feature(m), "phase 1 (Jbt 15, Isy -2)");
  m.Phase(1).Isy = -1;  // its helices run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Hel = 0, m.Phase(1).Jbt = 10;
  m.Phase(1).Isy = -1;  // crystal and moments without a group, and modulated phases, run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 15;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 5;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 1, m.Phase(1).Isy = -1;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 10, m.Phase(1).Isy = 2;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Isy = 0;
  m.Phase(1).Jbt = 4, m.Phase(1).Furth = 21;
  EXPECT_EQ(RC::Refused_Feature(m), "");  // rigid bodies and their TLS parameters run
  m.Phase(1).Jbt = 0, m.Phase(1).Furth = 2;
  EXPECT_EQ(RC::Refused_Feature(m), "");  // further parameters of other phases are read and kept
  m.Phase(1).Furth = 0, m.Phase(1).Size_Model = 1, m.Phase(1).Str = 4, m.Phase(1).Strain_Model = 9;
  m.Phase(1).ModS = -2;
  EXPECT_EQ(RC::Refused_Feature(m), "");  // size, strain and shift models run
  m.Phase(1).Size_Model = 0, m.Phase(1).Str = 0, m.Phase(1).Strain_Model = 0, m.Phase(1).ModS = 0;
  m.Atom(1).N_type = 2;  // anisotropic atoms run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  // Form-factor lines of objects and of plain species, of every sign, run
  // in every phase kind.
  const std::string typ = m.Atom(1).Atom_Typ;
  for (int jbt : {0, 10, 15, -6})
    for (int nt : {4, 5, -4, -5})
      for (const char* t : {"CYLI", "SASH", "Fe"}) {
        m.Phase(1).Jbt = jbt, m.Atom(1).N_type = nt, m.Atom(1).Atom_Typ = t;
        EXPECT_EQ(RC::Refused_Feature(m), "") << jbt << " " << nt << " " << t;
      }
  m.Phase(1).Jbt = 15, m.Phase(1).Isy = 2;  // a modulated phase with a Shubnikov group
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Isy = 3;  // operator lines in text
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 10;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Phase(1).Jbt = 0, m.Phase(1).Isy = 0;
  m.Atom(1).N_type = 0, m.Atom(1).Atom_Typ = typ;
  // Integrated intensities, Laue sets and intensity phases of a profile pattern run.
  m.Pattern(1).Int = true, m.In_Pattern(1, 1).Irf = 4, m.In_Pattern(1, 1).Phase_Contrib = 1;
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Uni = 10;  // monochromatic sets run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Sets.Inc_Spect = 1;  // a spectrum of fixed coefficients runs
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Glb_Code[40] = 1.0f;  // refined spectrum and efficiency coefficients run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Sets.Inc_Spect = 2, m.Pattern(1).Sets.Abs_Model = 1;  // a histogram file and fixed absorption run
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Glb_Code[20] = 1.0f;  // refined absorption runs: the cycle names it singular
  EXPECT_EQ(RC::Refused_Feature(m), "");
  m.Pattern(1).Glb_Code = {};
  m.Pattern(1).Sets = {};
  m.Pattern(1).Uni = 0, m.Pattern(1).Int = false;
  EXPECT_EQ(RC::Refused_Feature(m), "");
}
