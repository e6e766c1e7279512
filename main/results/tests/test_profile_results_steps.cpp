#include <gtest/gtest.h>

#include <string>

#include "main/results/profile_results_steps.h"

namespace {

using namespace Cycle_Report::detail;

int terms_in(const char* text, const char* tag) {
  int n = 0;
  for (std::string s(text); s.find(tag) != std::string::npos; s.erase(0, s.find(tag) + 1)) ++n;
  return n;
}

// Every row of the S_HKL strain tables names as many terms as it lists, in
// the listing's heading and the summary's, and the terms of a model add up
// to those of its Laue class (15 triclinic, 9 monoclinic, 6 orthorhombic,
// 2 cubic); the summary layout holds the count twice.
TEST(ProfileResultsSteps, StrainRowsNameTheirTerms) {
  const std::pair<int, int> totals[] = {{1, 15}, {2, 9}, {-2, 9}, {3, 6}, {4, 4}, {5, 4}, {6, 4}, {7, 4},
                                        {8, 3},  {12, 3}, {13, 2}, {14, 2}, {0, 0}, {15, 0}};
  for (const auto& [st, total] : totals) {
    int sum = 0;
    for (const auto& w : Strain_Rows_Of(st)) {
      EXPECT_EQ(terms_in(w.list, "S_"), w.count) << st << " " << w.list;
      EXPECT_EQ(terms_in(w.sum, "S_"), w.count) << st << " " << w.sum;
      const std::string n = std::to_string(w.count) + "F12.";
      EXPECT_EQ(terms_in(w.sum_layout, n.c_str()), 2) << st << " " << w.sum_layout;
      sum += w.count;
    }
    EXPECT_EQ(sum, total) << st;
  }
}

// The hkl-dependent shift tables: the D2 terms from slot 64, the D4 terms
// from slot 70 in consecutive slots, each heading naming its count.
TEST(ProfileResultsSteps, ShiftRowsNameTheirTerms) {
  for (int ms : {-102, 101, 102, 103, 104, 105, 106, 107, 108, 110, 112, 113, 114}) {
    const auto rows = Shift_Rows_Of(ms);
    ASSERT_GE(rows.size(), 2u) << ms;
    EXPECT_EQ(rows[0].first, 64);
    EXPECT_EQ(terms_in(rows[0].head, "D2_"), rows[0].count) << ms;
    EXPECT_EQ(rows[1].first, 70);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(terms_in(rows[i].head, "D4_"), rows[i].count) << ms << " " << rows[i].head;
      if (i > 1) {
        EXPECT_EQ(rows[i].first, rows[i - 1].first + rows[i - 1].count) << ms;
      }
    }
  }
}

// The cell volume (against gemmi), the relative variance of the lengths and
// the scale's variance.
TEST(ProfileResultsSteps, CellVolumeTerms) {
  struct Case {
    float cell[6], sig[6];
    float volume;
  };
  const Case cases[] = {
      {{5.1f, 6.2f, 7.3f, 81.5f, 97.25f, 103.75f}, {0.001f, 0.002f, 0.003f, 0.01f, 0.01f, 0.01f}, 220.749672f},
      {{4.0f, 4.0f, 6.0f, 90, 90, 120}, {0.0004f, 0.0004f, 0.0012f, 0, 0, 0}, 83.138439f},
  };
  for (const auto& c : cases) {
    const auto t = Cell_Volume_Terms_Of(c.cell, c.sig, 0.5f);
    EXPECT_NEAR(t[0], c.volume, 2e-5f * c.volume);
    double rel = 0.0;
    for (int i = 0; i < 3; ++i) rel += double(c.sig[i]) * c.sig[i] / (double(c.cell[i]) * c.cell[i]);
    EXPECT_NEAR(t[1], double(c.volume) * c.volume * rel, 1e-4 * t[1]);
    EXPECT_FLOAT_EQ(t[2], 0.25f);
  }
}

}  // namespace
