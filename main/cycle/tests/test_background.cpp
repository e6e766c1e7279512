#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "main/cycle/background.h"

namespace BM = Background_Model;

namespace {

// sum c_k T_k(2 (x - mid) / (hi - lo)), by the recurrence (no clipping).
double series(const std::vector<double>& c, double lo, double hi, double x) {
  const double u = (2.0 * x - (lo + hi)) / (hi - lo);
  double t0 = 1.0, t1 = u, v = c[0] + (c.size() > 1 ? c[1] * u : 0.0);
  for (std::size_t k = 2; k < c.size(); ++k) {
    const double t2 = 2.0 * u * t1 - t0;
    t0 = t1, t1 = t2;
    v += c[k] * t2;
  }
  return v;
}

// A Chebyshev pattern 5-150 deg in steps of 0.5 with counts of 400 and the
// given coefficients (as the control file gives them) and excluded regions.
Run_Model::Pattern_Record pattern(const std::vector<float>& b, const std::vector<std::pair<float, float>>& excluded) {
  Run_Model::Pattern_Record p;
  p.Nba = 5, p.Nba_Sign = -1, p.Const_Step = 1;
  p.Thmin = 5.0f, p.Step = 0.5f, p.Thmax = 150.0f;
  p.NPTS = 291;
  for (int i = 0; i < p.NPTS; ++i) p.TXV.push_back(5.0f + 0.5f * i), p.VAR.push_back(400.0f);
  for (auto [lo, hi] : excluded) p.Excl_Low.push_back(lo), p.Excl_High.push_back(hi);
  p.Nex = static_cast<int>(excluded.size());
  for (std::size_t k = 0; k < b.size(); ++k) p.Glb[13 + k] = b[k];
  return p;
}

}  // namespace

// A series rewritten for another range of its argument is the same
// polynomial of x, inside and outside both ranges, and back again.
TEST(BackgroundChebyshev, RebasedSeriesIsTheSamePolynomial) {
  const std::vector<double> c{400.0, -250.0, 90.0, -30.0, 12.0, -4.0, 2.0, -1.0};
  for (auto [lo, hi] : {std::pair{5.0, 60.0}, std::pair{20.0, 150.0}, std::pair{-3.0, 170.0}}) {
    std::vector<double> d = c;
    BM::Rebase_Chebyshev(d, 5.0, 150.0, lo, hi);
    for (double x : {5.0, 17.5, 44.0, 60.0, 99.0, 150.0})
      EXPECT_NEAR(series(d, lo, hi, x), series(c, 5.0, 150.0, x), 1e-9 * std::fabs(series(c, 5.0, 150.0, x)) + 1e-6) << lo << " " << x;
    BM::Rebase_Chebyshev(d, lo, hi, 5.0, 150.0);
    for (std::size_t k = 0; k < c.size(); ++k) EXPECT_NEAR(d[k], c[k], 1e-7) << k;
  }
}

// The upper part excluded: the coefficients move to the fitted range (the
// first to the last point outside the region) and mean the same background
// at every point, excluded ones too; written back they are the file's.
TEST(BackgroundChebyshev, FittedRangeKeepsTheBackgroundAndTheFileValues) {
  const std::vector<float> b{300.0f, -120.0f, 40.0f, -15.0f, 6.0f, -2.0f};
  auto p = pattern(b, {{60.0f, 150.0f}});
  float t[24];
  std::vector<float> before;
  for (float x : p.TXV) before.push_back(BM::Chebyshev_Terms(p, x, t));
  BM::Chebyshev_To_Fitted_Range(p);
  EXPECT_FLOAT_EQ(p.Cheb_Low, 5.0f);
  EXPECT_FLOAT_EQ(p.Cheb_High, 59.5f);
  for (std::size_t i = 0; i < p.TXV.size(); ++i)
    EXPECT_NEAR(BM::Chebyshev_Terms(p, p.TXV[i], t), before[i], 2e-3f) << p.TXV[i];
  bool faithful = false;
  const auto back = BM::Chebyshev_File_Words(p, &faithful);
  EXPECT_TRUE(faithful);
  for (std::size_t k = 0; k < 24; ++k) EXPECT_NEAR(std::stod(back[k]), k < b.size() ? b[k] : 0.0f, 1e-3) << k;
}

// No region at an end: nothing moves, the values and terms stay those of
// the argument over Thmin..Thmax.
TEST(BackgroundChebyshev, WholeRangeLeavesTheCoefficients) {
  const std::vector<float> b{300.0f, -120.0f, 40.0f};
  for (const auto& excluded : {std::vector<std::pair<float, float>>{}, {{40.0f, 50.0f}}}) {
    auto p = pattern(b, excluded);
    const auto glb = p.Glb;
    BM::Chebyshev_To_Fitted_Range(p);
    EXPECT_EQ(p.Glb, glb);
    EXPECT_FALSE(p.Cheb_Low < p.Cheb_High);
    float t[24];
    const float u = 2.0f * (33.0f - 0.5f * (5.0f + 150.0f)) / (150.0f - 5.0f);
    const float v = BM::Chebyshev_Terms(p, 33.0f, t);
    EXPECT_NEAR(t[2], std::cos(2.0 * std::acos(static_cast<double>(u))), 1e-6);
    EXPECT_FLOAT_EQ(v, 300.0f - 120.0f * u + 40.0f * t[2]);
  }
}

// A fit of many terms over a third of the pattern needs coefficients over
// Thmin..Thmax far beyond single precision: they are written with the
// digits they need, and a run that reads them fits from the same background.
TEST(BackgroundChebyshev, ManyTermsOverAThirdGoBackToTheFile) {
  const std::vector<float> b{50.0f, 1.0f};
  auto p = pattern(b, {{60.0f, 150.0f}});
  BM::Chebyshev_To_Fitted_Range(p);
  p.Glb[13 + 11] = 2.0f;  // terms of the refined fit
  p.Glb[13 + 23] = -0.75f;
  bool faithful = false;
  const auto words = BM::Chebyshev_File_Words(p, &faithful);
  ASSERT_TRUE(faithful);
  EXPECT_GT(std::fabs(std::stod(words[23])), 1e6) << "the file's coefficients are large";
  // Read as the reader does: the floats and the words.
  auto q = pattern({}, {{60.0f, 150.0f}});
  for (std::size_t k = 0; k < 24; ++k) {
    q.Glb[13 + k] = std::stof(words[k]);
    q.Cheb_Text[k] = words[k];
  }
  BM::Chebyshev_To_Fitted_Range(q);
  EXPECT_EQ(q.Cheb_Low, p.Cheb_Low);
  EXPECT_EQ(q.Cheb_High, p.Cheb_High);
  float t[24];
  for (std::size_t i = 0; i < 110; ++i)
    EXPECT_NEAR(BM::Chebyshev_Terms(q, p.TXV[i], t), BM::Chebyshev_Terms(p, p.TXV[i], t), 4e-3f) << p.TXV[i];
  // A file whose words were left out (single precision only) is the fault.
  for (auto& w : q.Cheb_Text) w.clear();
  for (std::size_t k = 0; k < 24; ++k) q.Glb[13 + k] = std::stof(words[k]);
  q.Cheb_Low = q.Cheb_High = 0.0f;
  BM::Chebyshev_To_Fitted_Range(q);
  double worst = 0.0;
  for (std::size_t i = 0; i < 110; ++i)
    worst = std::max(worst, std::fabs(double(BM::Chebyshev_Terms(q, p.TXV[i], t)) - BM::Chebyshev_Terms(p, p.TXV[i], t)));
  EXPECT_GT(worst, 1.0);
}

// A file's words are written back where they hold more than the value's
// own text (the editor's save of a file it did not refine), not otherwise.
TEST(BackgroundChebyshev, WordsReadAreKeptWhereTheyCarryMoreDigits) {
  auto p = pattern({}, {});
  const char* words[] = {"50", "50635625.3822", "0.0218094", "-1.500"};
  for (std::size_t k = 0; k < 4; ++k) {
    p.Cheb_Text[k] = words[k];
    p.Glb[13 + k] = std::stof(words[k]);
  }
  p.Cheb_Text[4] = "7.25";
  p.Glb[13 + 4] = 7.5f;  // changed since read
  const auto out = BM::Chebyshev_File_Words(p);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "50635625.3822");
  EXPECT_EQ(out[2], "0.0218094");
  EXPECT_EQ(out[3], "");
  EXPECT_EQ(out[4], "");
}

// The double-double arithmetic that stands in for quadruple precision where
// the compiler has none: the same words and carried coefficients for fits
// whose file coefficients need up to thirty digits; beyond, words of its own
// (a decimal more) that give the refined background back as well; and the
// same verdict on a fit that no words can carry.
TEST(BackgroundChebyshev, DoubleDoubleStandsInForQuadruplePrecision) {
  struct Case {
    float cut;   // excluded from here to 150
    int terms;   // refined terms with a value
    bool same;   // the same words as quadruple precision
  };
  for (const Case c : {Case{60.0f, 12, true}, Case{40.0f, 24, true}, Case{30.0f, 24, false}, Case{20.0f, 24, true}}) {
    auto p = pattern({50.0f, 1.0f}, {{c.cut, 150.0f}});
    BM::Chebyshev_To_Fitted_Range(p);
    for (int k = 2; k < c.terms; ++k) p.Glb[13 + static_cast<std::size_t>(k)] = (k % 2 ? 1.0f : -1.0f) / static_cast<float>(k);
    bool native_faithful = false, portable_faithful = false;
    const auto native = BM::Chebyshev_File_Words(p, &native_faithful);
    const auto portable = BM::detail::Chebyshev_File_Words_Double_Double(p, &portable_faithful);
    EXPECT_EQ(portable_faithful, native_faithful) << c.cut;
    EXPECT_EQ(BM::detail::Chebyshev_Carried_Double_Double(p, 5.0f, 150.0f), BM::Chebyshev_Carried(p, 5.0f, 150.0f)) << c.cut;
    if (c.same) {
      EXPECT_EQ(portable, native) << c.cut;
    }
    if (c.cut == 20.0f) {
      EXPECT_FALSE(native_faithful) << "a case beyond what the words can carry";
      continue;
    }
    std::size_t longest = 0;
    for (const auto& w : portable) longest = std::max(longest, w.size());
    if (c.cut == 30.0f) {
      EXPECT_GT(longest, 30u) << "a case with words beyond 64-bit integers";
    }
    // The portable words, read as the reader does: the refined background
    // at every fitted point to 1/10000 of its sigma (20).
    auto q = pattern({}, {{c.cut, 150.0f}});
    for (std::size_t k = 0; k < 24; ++k) q.Glb[13 + k] = std::stof(portable[k]), q.Cheb_Text[k] = portable[k];
    BM::Chebyshev_To_Fitted_Range(q);
    float t[24];
    for (std::size_t i = 0; i < p.TXV.size() && p.TXV[i] < c.cut; ++i)
      EXPECT_NEAR(BM::Chebyshev_Terms(q, p.TXV[i], t), BM::Chebyshev_Terms(p, p.TXV[i], t), 2e-3f) << c.cut << " " << p.TXV[i];
  }
}

// The Debye-like terms take Q from the abscissa of every kind of pattern:
// A sin(Q R) / (Q R) added to the polynomial (here B_0 = 10).
TEST(BackgroundDebye, ScatteringVectorOfEveryUnit) {
  struct Case {
    int uni;
    float x, Q;
  } cases[] = {{0, 60.0f, 12.566371f * 0.5f / 1.5f}, {1, 20000.0f, 6.2831855f * 10000.0f / 20000.0f},
               {2, 30.0f, 6.2831855f * 30.0f / 10000.0f}, {3, 4.0f, 4.0f}, {4, 0.5f, 0.5f / 12.566371f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uni);
    Run_Model::Control_File_Model m;
    m.Npatt = 1;
    auto& p = m.Pattern(1);
    p.Nba = 1, p.Nba_Sign = -1, p.Uni = c.uni, p.Bkpos = 40.0f;
    p.Lambda[0] = 1.5f;
    p.Glb[1] = 10000.0f;              // Dtt1 (time of flight, energy)
    p.Glb[13] = 10.0f;                // B_0
    p.Glb[25] = 3.0f, p.Glb[31] = 2.0f;  // A_0, R_0
    std::vector<BM::Term> t;
    const float v = BM::Background_Terms(m, 1, c.x, t);
    const float qr = c.Q * 2.0f;
    EXPECT_NEAR(v, 10.0f + 3.0f * std::sin(qr) / qr, 1e-4f);
    const auto a0 = std::find_if(t.begin(), t.end(), [](const BM::Term& e) { return e.Slot == 26; });
    ASSERT_NE(a0, t.end());
    EXPECT_NEAR(a0->Factor, std::sin(qr) / qr, 1e-5f);
  }
}
