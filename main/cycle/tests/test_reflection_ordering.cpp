#include <gtest/gtest.h>

#include <vector>

#include "main/cycle/reflection_ordering.h"

namespace {

using Profile_Cw::Pattern_Work;
using Run_Model::Control_File_Model;

struct Row {
  float pos, h;
};

// Spans (1-based first and last row, 0 0 for none) of rows on points x
// with a peak range of one FWHM each side.
std::vector<std::pair<int, int>> spans(const std::vector<float>& x, bool equal, const std::vector<Row>& rows) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  p.NPTS = static_cast<int>(x.size());
  p.TXV = x;
  p.Const_Step = equal ? 1 : 0;
  p.Thmin = x.front();
  p.Step = x[1] - x[0];
  p.Wdt = 1.0f;
  Pattern_Work w;
  for (const auto& r : rows) {
    Profile_Cw::Reflection_Setup s;
    s.Usable = true, s.Code = 5, s.Pos = r.pos, s.H = r.h;
    w.Refl.push_back(s);
  }
  Profile_Cw::Reflection_Ranges(m, 1, w);
  std::vector<std::pair<int, int>> out;
  for (std::size_t k = 0; k < x.size(); ++k)
    out.push_back(w.First[k] <= w.Last[k] ? std::pair{w.First[k] + 1, w.Last[k] + 1} : std::pair{0, 0});
  return out;
}

// Ends of a range: the nearest point with a fixed step, the point at or
// below the end otherwise; a range beyond either end of the pattern marks
// nothing.
TEST(ReflectionOrdering, RangeEndsAndTheirPoints) {
  const std::vector<float> equal{1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
  const std::vector<float> unequal{1.0f, 1.1f, 1.25f, 1.4f, 1.6f, 1.8f};
  using S = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    bool equal;
    std::vector<Row> rows;
    S want;
  };
  const Case cases[] = {
      {"nearest points", true, {{1.25f, 0.11f}}, {{0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}}},
      {"at or below", false, {{1.225f, 0.075f}}, {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}}},
      // Row 2 starts at the point below its lower end; the first point whose
      // first row is 2 or more starts at row 1.
      {"below the first point", false, {{0.5f, 0.05f}, {1.6f, 0.05f}}, {{0, 0}, {0, 0}, {0, 0}, {1, 2}, {2, 2}, {0, 0}}},
      {"above the last point", true, {{1.0f, 0.02f}, {1.9f, 0.05f}}, {{1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      // Rows 1 and 3 reach point 4, row 2 does not: 1..3; point 5 (row 3
      // alone) is the first with a first row of 2 or more.
      {"span of the reaching rows", true, {{1.3f, 0.04f}, {1.5f, 0.01f}, {1.36f, 0.1f}},
       {{0, 0}, {0, 0}, {0, 0}, {1, 3}, {1, 3}, {2, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(spans(c.equal ? equal : unequal, c.equal, c.rows), c.want) << c.what;
}

}  // namespace
