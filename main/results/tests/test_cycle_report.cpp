#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/results/cycle_report.h"

namespace {

using Run_Model::Control_File_Model;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool has_line(const std::string& text, const std::string& line) {
  for (const auto& l : lines_of(text))
    if (l == line) return true;
  return false;
}

// The five-atom Pnma fixture with n refined parameters whose solution is set
// by hand: RJAC diagonal e.s.d.^2, VX the shifts.
struct Report_Fixture {
  Control_File_Model m;
  int n = 0;
  std::vector<float> rjac, vx;
  std::vector<Cycle_Statistics::Pattern_Statistics> stats{1};
  std::ostringstream listing, summary, rpa, screen;
  Cycle_Report::Cycle_State s;

  explicit Report_Fixture(int refined) : n(refined) {
    pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
    m.Screen = &screen;
    m.N_Refined = n;
    auto& a = m.Arrays;
    const std::size_t z = static_cast<std::size_t>(n);
    a.VALX.assign(z + 1, 0), a.SVALX.assign(z + 1, 0), a.DVX.assign(z, 0);
    a.NUMPAR.assign(z, 0), a.IANA.assign(z, 0), a.SHF.assign(z, 0), a.VLIM1.assign(z, 0), a.VLIM2.assign(z, 0);
    rjac.assign(z * z, 0.0f), vx.assign(z, 0.0f);
    s.RJAC = rjac.data(), s.ld = n, s.VX = vx.data();
    s.Statistics = &stats;
    s.Listing = &listing, s.Summary = &summary, s.Rpa = &rpa;
    s.Global_Chi2 = 2.5f;
  }
  // Parameter k: shift and e.s.d.
  void solve(int k, float shift, float esd) {
    vx[static_cast<std::size_t>(k - 1)] = shift;
    rjac[static_cast<std::size_t>((k - 1) * n + (k - 1))] = esd * esd;
  }
  static void code(Run_Model::Slot_Table& t, int slot, int k, float mult) { t.Num(slot) = k, t.Code(slot) = mult; }
  bool run(int cycle = 1, int status = 0) { return Cycle_Report::Write_Cycle_Results(m, s, cycle, status); }
};

}  // namespace

TEST(CycleReport, AppliesEveryShiftWithItsRelaxationAndMultiplier) {
  Report_Fixture f(3);
  auto& m = f.m;
  m.Relax = {0.5f, 1.0f, 0.8f, 0.25f};
  // 1: x of Ca (m 1) and of O1 (m -1); 2: the scale; 3: the zero.
  Report_Fixture::code(m.Atom(1).Slots, 1, 1, 1.0f);
  Report_Fixture::code(m.Atom(3).Slots, 1, 1, -1.0f);
  Report_Fixture::code(m.In_Pattern(1, 1).Slots, 1, 2, 1.0f);
  m.Pattern(1).Glb_Num[0] = 3, m.Pattern(1).Glb_Code[0] = 1.0f;
  f.solve(1, 0.01f, 0.002f);
  f.solve(2, 0.5f, 0.05f);
  f.solve(3, 0.04f, 0.01f);
  ASSERT_TRUE(f.run());
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Par(1), 0.0064f + 0.005f);
  EXPECT_FLOAT_EQ(m.Atom(3).Slots.Par(1), 0.5712f - 0.005f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(1), 1.0f + 0.4f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb[0], 0.01f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[1], 0.0114f);
  EXPECT_FLOAT_EQ(m.Arrays.SVALX[1], 0.002f);
  EXPECT_FLOAT_EQ(m.Arrays.DVX[0], 0.005f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[2], 1.4f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[3], 0.01f);
  // Ordinary cycle before the last: listing only.
  EXPECT_TRUE(has_line(f.listing.str(), " => CYCLE No.:    1"));
  EXPECT_TRUE(has_line(f.listing.str(),
                       " Ca       0.01140 0.00500 0.00200  0.25000 0.00000 0.00000  0.01300 0.00000 0.00000  0.60000 "
                       "0.00000 0.00000  0.50000 0.00000 0.00000"));
  EXPECT_TRUE(has_line(f.listing.str(), " O1       0.56620-0.00500 0.00200  0.25000 0.00000 0.00000 -0.06880 0.00000 "
                                        "0.00000  0.80000 0.00000 0.00000  0.50000 0.00000 0.00000"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Overall scale factor:      1.399999976     0.400000006     0.050000001"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Zero-point:     0.0100    0.0100    0.0100"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Global user-weigthed Chi2 (Bragg contrib.):  0.250E+01"));
  EXPECT_EQ(f.summary.str(), "");
  EXPECT_EQ(f.rpa.str(), "");
  EXPECT_TRUE(has_line(f.screen.str(), " => Global user-weigthed Chi2 (Bragg contrib.):          2.5000"));
}
