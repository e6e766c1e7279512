#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/reflections/intensity_file.h"
#include "main/reflections/reflection_lists.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;
using Run_Model::Reflection_Row;
namespace RL = Reflection_Lists;

Reflection_Row row_at(float pos, int tag, int phase = 1) {
  Reflection_Row r;
  r.REFS[1] = pos;
  r.MLT = tag;
  r.Phase = phase;
  return r;
}

TEST(SortPatternReflections, OnePhaseBlockStableAndAllPhasesMerged) {
  Control_File_Model m;
  m.Reflections.resize(1);
  auto& t = m.Reflections[0];
  t.NREF = {3, 4};
  t.Rows = {row_at(30, 1), row_at(10, 2), row_at(20, 3),
            row_at(25, 4, 2), row_at(5, 5, 2), row_at(25, 6, 2), row_at(1, 7, 2)};
  RL::Sort_Pattern_Reflections(m, 1, 2);
  std::vector<int> tags;
  for (const auto& r : t.Rows) tags.push_back(r.MLT);
  // Phase 1 untouched; equal positions (rows 4 and 6) keep their order.
  EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 7, 5, 4, 6}));
  RL::Sort_Pattern_Reflections(m, 1, RL::All_Phases);
  tags.clear();
  for (const auto& r : t.Rows) tags.push_back(r.MLT);
  EXPECT_EQ(tags, (std::vector<int>{7, 5, 2, 3, 4, 6, 1}));
}

TEST(PackedIndex, SignPhaseAndComponentBytes) {
  Reflection_Row r;
  r.H = {1, -2, 3};
  r.Component = 2;
  r.Phase = 3;
  EXPECT_EQ(Run_Model::Packed_Index(r), (3 + 128) + 256 * (-2 + 128) + 65536 * (1 + 128) + 2 * 16777216 + 3 * 134217728);
  r.Phase = 11;
  EXPECT_EQ(Run_Model::Packed_Index(r), -((3 + 128) + 256 * (-2 + 128) + 65536 * (1 + 128) + 2 * 16777216 + 3 * 134217728));
  r.H = {200, 0, 0};  // beyond the byte: the row keeps it, the packed word cannot
  EXPECT_EQ(Run_Model::Packed_Index(r), 0);
}

class NaclRows : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("nacl-min.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
  }
  Control_File_Model m;
};

TEST_F(NaclRows, TwoComponentsSortedWithinRange) {
  std::ostringstream listing;
  RL::Generate_Reflections(m, 1, 20000, 1, &listing);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& t = m.Reflections[0];
  ASSERT_GT(t.Nref(1), 10);
  EXPECT_EQ(t.Nref(1), static_cast<int>(t.Rows.size()));
  int n1 = 0, n2 = 0;
  for (std::size_t i = 0; i < t.Rows.size(); ++i) {
    const auto& r = t.Rows[i];
    if (i > 0) {
      EXPECT_LE(t.Rows[i - 1].REFS[1], r.REFS[1]);
    }
    (r.Component == 1 ? n1 : n2)++;
    EXPECT_EQ(r.IHKL, 0);
    // Fm-3m: all even or all odd.
    EXPECT_EQ((r.H[0] + r.H[1]) % 2, 0);
    EXPECT_EQ((r.H[1] + r.H[2]) % 2, 0);
  }
  EXPECT_GT(n1, 0);
  EXPECT_GT(n2, 0);
  EXPECT_NE(listing.str().find(" => Laue symmetry m-3m"), std::string::npos) << listing.str();
  EXPECT_NE(listing.str().find(" => The number of reflections generated is:"), std::string::npos);
  // The (2 0 0) pair: component 2 at the longer wavelength lies higher.
  float p1 = 0, p2 = 0;
  for (const auto& r : t.Rows)
    if (r.H == std::array<int, 3>{2, 0, 0}) {
      (r.Component == 1 ? p1 : p2) = r.REFS[1];
    }
  EXPECT_NEAR(p1, 2.0f * std::asin(1.54056f / 5.64f) * 57.29578f, 1e-3f);
  EXPECT_GT(p2, p1);
}

TEST_F(NaclRows, PropagationVectorAddsSatellitesAndOriginRows) {
  auto& ph = m.Phase(1);
  ph.Nvk = 1;
  ph.Kvec = {{0.0f, 0.0f, 0.5f}};
  m.Pattern(1).Lambda[1] = m.Pattern(1).Lambda[0];
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  int origin = 0, fundamental = 0, satellites = 0;
  for (const auto& r : rows) {
    EXPECT_EQ(r.Component, 1);
    if (r.IHKL == 0) {
      ++fundamental;
    } else if (r.H == std::array<int, 3>{0, 0, 0}) {
      ++origin;
      EXPECT_EQ(r.MLT, 2);
    } else {
      ++satellites;
      EXPECT_NEAR(std::fabs(r.H_Eff[2] - static_cast<float>(r.H[2])), 0.5f, 1e-6f);
    }
  }
  EXPECT_EQ(origin, 1);
  EXPECT_GT(fundamental, 0);
  EXPECT_GT(satellites, fundamental);
  // No satellite twice, nor as the opposite of another.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].IHKL == 0 || rows[j].IHKL == 0) continue;
      const auto& a = rows[i].H_Eff;
      const auto& b = rows[j].H_Eff;
      const bool same = a == b;
      const bool opp = a[0] == -b[0] && a[1] == -b[1] && a[2] == -b[2];
      EXPECT_FALSE(same || opp) << i << " " << j;
    }
}

// A negative Nvk lists -k beside k: each origin row counts once, with or
// without EFF_MOMENT (which only weights the satellites and drops opposites).
TEST_F(NaclRows, OriginRowsOfVectorPairsCountOnce) {
  for (int eff : {0, 1}) {
    auto& ph = m.Phase(1);
    ph.Nvk = 2, ph.K_Equiv_Flag = "Y", ph.Eff_Moment = eff;
    ph.Kvec = {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -0.5f}};
    m.Pattern(1).Lambda[1] = m.Pattern(1).Lambda[0];
    RL::Generate_Reflections(m, 1, 20000, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    int origin = 0;
    for (const auto& r : m.Reflections[0].Rows)
      if (r.IHKL != 0 && r.H == std::array<int, 3>{0, 0, 0}) {
        ++origin;
        EXPECT_EQ(r.MLT, 1) << "EFF_MOMENT " << eff;
      }
    EXPECT_EQ(origin, 2) << "EFF_MOMENT " << eff;
  }
}

TEST_F(NaclRows, OverflowStopsWithMessageAndLaterPhaseRowsStartAfterEarlierOnes) {
  RL::Generate_Reflections(m, 1, 5, 1);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_NE(m.Main_Error_Mess.find("Too many reflections"), std::string::npos);
  m.Main_Error = false;
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error);
  const int n = m.Reflections[0].Nref(1);
  // A second generation of the same phase replaces its rows, it does not add to them.
  RL::Generate_Reflections(m, 1, 20000, 1);
  EXPECT_EQ(m.Reflections[0].Nref(1), n);
  EXPECT_EQ(static_cast<int>(m.Reflections[0].Rows.size()), n);
}

// A time-of-flight pattern without a d-to-time constant cannot place its reflections.
TEST_F(NaclRows, TimeOfFlightWithoutDtt1StopsWithClearMessage) {
  m.Pattern(1).Uni = 1;
  m.Pattern(1).Dtt1_Eff = 0.0f;
  RL::Generate_Reflections(m, 1, 20000, 1);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_NE(m.Main_Error_Mess.find("Dtt1 of pattern 1 is not positive"), std::string::npos) << m.Main_Error_Mess;
}

// Time of flight and energy: the d limits come from Dtt1 at the ends of the
// range (time of flight: less a margin that grows with d, past an excluded
// region holding the start; energy: up to an excluded region holding the
// end), and no peak lies beyond the last x of the pattern.
TEST_F(NaclRows, TimeOfFlightAndEnergyLimitsFromDtt1AndExcludedRegions) {
  struct Case {
    int uni;
    float dtt1, thmin, thmax, ex_low, ex_high;
    float d_floor, d_below;  // every d >= d_floor, some d < d_below
  };
  // NaCl (a 5.64): d(220) 1.994 lies at 19940 us, beyond a range that ends at 19800.
  const Case cases[] = {{1, 10000.0f, 5000.0f, 19800.0f, 0.0f, 0.0f, 0.42f, 0.46f},
                        {1, 10000.0f, 5000.0f, 19800.0f, 0.0f, 6000.0f, 0.5f, 0.52f},
                        {2, 60.0f, 20.0f, 90.0f, 0.0f, 0.0f, 60.0f / 90.0f, 0.70f},
                        {2, 60.0f, 20.0f, 90.0f, 80.0f, 100.0f, 0.75f, 0.78f}};
  for (const auto& c : cases) {
    Control_File_Model k = m;
    auto& p = k.Pattern(1);
    p.Uni = c.uni, p.Dtt1_Eff = c.dtt1, p.Dtt2_Eff = 0.0f, p.Thmin = c.thmin, p.Thmax = c.thmax;
    p.Lambda = {0.0f, 0.0f};
    p.Nex = c.ex_high > 0.0f ? 1 : 0;
    p.Excl_Low.assign(static_cast<std::size_t>(p.Nex), c.ex_low), p.Excl_High.assign(static_cast<std::size_t>(p.Nex), c.ex_high);
    RL::Generate_Reflections(k, 1, 20000, 1);
    ASSERT_FALSE(k.Main_Error) << k.Main_Error_Mess;
    const auto& rows = k.Reflections[0].Rows;
    ASSERT_FALSE(rows.empty());
    float dmin = 1e9f, xmax = 0.0f;
    for (const auto& r : rows) dmin = std::min(dmin, r.REFS[3]), xmax = std::max(xmax, r.REFS[1]);
    const float x_end = c.uni == 2 && p.Nex ? c.ex_low : c.thmax;
    EXPECT_GE(dmin, c.d_floor - 1e-4f) << "Uni " << c.uni << " excluded " << c.ex_high;
    EXPECT_LT(dmin, c.d_below) << "Uni " << c.uni << " excluded " << c.ex_high;
    EXPECT_LE(xmax, x_end) << "Uni " << c.uni << " excluded " << c.ex_high;
  }
}

// Indices beyond the packed word's byte (|l| > 127 on a 400 A axis) give no row.
TEST_F(NaclRows, IndicesAboveTheByteAreSkipped) {
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.64f, 5.64f, 400.0f}, {90, 90, 90}, m.Phase(1).Cell_Rec);
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", m.Phase(1).SpG);
  m.Pattern(1).Thmax = 30.0f;  // d down to 2.97 A: l up to 134
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  int top = 0;
  for (const auto& r : rows) {
    top = std::max(top, std::abs(r.H[2]));
    EXPECT_NE(Run_Model::Packed_Index(r), 0);
  }
  EXPECT_EQ(top, 127);
}

// A profile-matching phase without atoms starts from the observed net
// height at the point nearest each peak, times its width, shared among the
// reflections expected per step; the other intensity factors are divided out.
TEST_F(NaclRows, ProfileMatchingStartsFromTheObservedNetHeight) {
  auto& ph = m.Phase(1);
  ph.Jbt = 2, ph.Nat = 0;
  auto& p = m.Pattern(1);
  p.NPTS = 5001;
  p.TXV.resize(5001), p.Y.resize(5001), p.BK.assign(5001, 100.0f);
  for (int i = 0; i < p.NPTS; ++i) {
    p.TXV[static_cast<std::size_t>(i)] = 20.0f + 0.02f * static_cast<float>(i);
    // Net counts that grow with the angle, so that the nearest point matters.
    p.Y[static_cast<std::size_t>(i)] = 100.0f + 10.0f * static_cast<float>(i);
  }
  m.In_Pattern(1, 1).Slots.Par(1) = 2.0f;
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  ASSERT_GT(rows.size(), 10u);
  const float V = 5.64f * 5.64f * 5.64f, lam = 1.54056f;
  const float D0 = 0.02f * V * 0.8772982f / (lam * lam * lam);
  for (const auto& r : rows) {
    const float x = r.REFS[1];
    const int j = static_cast<int>((x - 20.0f) / 0.02f + 1.5f);
    const float net = 10.0f * static_cast<float>(std::clamp(j, 1, 5001) - 1);
    const float sinth = std::sin(0.5f * x / 57.29578f), costh = std::cos(0.5f * x / 57.29578f);
    const float n_step = std::max(D0 * sinth * sinth * costh, 1.0f);
    const float want = std::max(net * r.REFS[0] / n_step, 0.001f) / (r.REFS[2] * 2.0f * r.CORR * r.MLT);
    EXPECT_NEAR(r.FF, want, 2e-3f * want) << r.H[0] << r.H[1] << r.H[2] << " component " << r.Component;
  }
}

// The generated rows carry the hkl-dependent terms: the position the shift
// of the phase's shift model, the TCH widths its strain and size terms.
TEST_F(NaclRows, GeneratedRowsTakeShiftStrainAndSize) {
  auto& ph = m.Phase(1);
  auto& sl = m.In_Pattern(1, 1).Slots;
  m.In_Pattern(1, 1).Npr_Phase = 7;
  ph.Str = 0, ph.Strain_Model = 2, ph.Size_Model = 23, ph.ModS = -1;
  ph.Shift_Axis = {0.0f, 0.0f, 1.0f, 1.0f / (5.64f * 5.64f)};
  sl.Par(18) = 0.2f, sl.Par(51) = 0.3f, sl.Par(38) = 0.05f, sl.Par(33) = 0.4f;
  sl.Par(15) = 0.01f, sl.Par(16) = 0.02f;
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  ASSERT_GT(rows.size(), 10u);
  namespace LB = Line_Broadening;
  const auto g = LB::Phase_Metric(m, 1, 1);
  int shifted = 0, strained = 0;
  for (std::size_t q = 0; q < rows.size(); ++q) {
    const auto& r = rows[q];
    const auto& h = r.H_Eff;
    const float Q = g.A * h[0] * h[0] + g.B * h[1] * h[1] + g.C * h[2] * h[2];
    const float lam = m.Pattern(1).Lambda[static_cast<std::size_t>(r.Component - 1)];
    const float sinth = 0.5f * std::sqrt(Q) * lam, th = std::asin(sinth), t = std::tan(th), c = std::cos(th);
    float S = 0, L = 0, D = 0;
    LB::STRAIN(m, 1, static_cast<int>(q), h[0], h[1], h[2], 1, S, Q, g);
    LB::Size_Broadening(m, 1, static_cast<int>(q), r.Component, h[0], h[1], h[2], 1, L, Q, g);
    LB::Reflection_Shift(m, 1, static_cast<int>(q), r.Component, h[0], h[1], h[2], 1, t, D, Q, g);
    shifted += std::fabs(D) > 1e-3f, strained += S > 0.0f;
    EXPECT_NEAR(r.REFS[1], 2.0f * th * 57.29578f + D, 2e-4f) << h[0] << h[1] << h[2];
    const float HG = std::sqrt((0.010f + 0.36f * S) * t * t - 0.005f * t + 0.005f);
    const float HL = (L + 0.02f) / c + (0.01f + 0.4f * std::sqrt(S)) * t;
    float H = 0, eta = 0;
    Peak_Shapes::Tch_Fwhm_Eta(HG, HL, H, eta);
    EXPECT_NEAR(r.HALFG, HG, 1e-4f * HG) << h[0] << h[1] << h[2];
    EXPECT_NEAR(r.HALFL, HL, 1e-4f * HL) << h[0] << h[1] << h[2];
    EXPECT_NEAR(r.REFS[0], H, 1e-4f * H) << h[0] << h[1] << h[2];
  }
  EXPECT_GT(shifted, 3);
  EXPECT_GT(strained, 3);
}

// A reflection file gives the rows of its reflections within reach, both
// wavelength components; the intensities read become the first intensities
// of a profile-matching phase with the other factors divided out (Jbt 2 with
// the scale, Jbt 3 without it, Jbt -3 the number read is F); with Jbt 2 the
// second component takes the first one's.
TEST_F(NaclRows, ReflectionFileGivesRowsAndFirstIntensities) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  {
    std::ofstream f("nacl1.hkl");
    f << " Pattern#  1 Phase No:   1 NaCl\n      3       0    0.00  SPGr: F m -3 m\n"
         "   1   1   1    8       1000.000         10.000\n   2   0   0    6\n  500.0\n"
         "   9   9   9    8         50.000          1.000\n";
  }
  m.In_Pattern(1, 1).Slots.Par(1) = 2.0f;
  for (int jbt : {2, 3, -3}) {
    SCOPED_TRACE(jbt);
    m.Phase(1).Jbt = jbt;
    m.In_Pattern(1, 1).Irf = 2;
    std::ostringstream listing;
    RL::Read_Reflection_File(m, 1, 20000, 1, &listing);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const auto& rows = m.Reflections[0].Rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(listing.str().find(" => The Number of Reflections read for phase     1 and pattern#   1 is:   4"),
              std::string::npos)
        << listing.str();
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].REFS[1], rows[i].REFS[1]);
    for (const auto& r : rows) {
      // Jbt 2: the file holds the first wavelength's intensity, which the
      // later component takes as it is, as the cycle gives it.
      if (jbt == 2 && r.Component > 1) {
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [&](const auto& q) { return q.Component == 1 && q.H == r.H; });
        ASSERT_NE(first, rows.end());
        EXPECT_EQ(r.FF, first->FF) << r.H[0] << r.H[1] << r.H[2];
        continue;
      }
      const float I = r.H[0] == 1 ? 1000.0f : 500.0f, w = r.Component == 1 ? 1.0f : 0.5f;
      const float k = r.MLT * r.REFS[2] * r.CORR;
      const float got = jbt == 2 ? r.FF * k * 2.0f : jbt == 3 ? r.FF * k : r.FF;
      const float want = jbt == -3 ? I * I : I * w;
      EXPECT_NEAR(got, want, 1e-4f * want) << r.H[0] << r.H[1] << r.H[2] << " component " << r.Component;
      EXPECT_EQ(r.MLT, r.H[0] == 1 ? 8 : 6);
    }
  }
  m.In_Pattern(1, 1).Hkl_File = "none.hkl";
  RL::Read_Reflection_File(m, 1, 20000, 1);
  EXPECT_EQ(m.Main_Error_Mess, " => Error opening the file none.hkl");
}

// The reach of a reflection file: the 2theta margin is the Caglioti width at
// Thmax times Wdt, and a neutron pattern's SyCos term follows cos(2theta).
TEST_F(NaclRows, ReflectionFileReachOfThePattern) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  std::ofstream("nacl1.hkl") << " NaCl\n title\n   2   0   0    6\n   2   2   0   12\n   5   3   3   24\n";
  m.Phase(1).Jbt = 0;
  m.In_Pattern(1, 1).Irf = 1;
  struct Case {
    const char* what;
    int uni, job;
    float sycos, thmin, thmax;
    std::vector<std::array<int, 4>> rows;  // h k l component, in order
  };
  const std::vector<Case> cases = {
      // 220 at 45.45 (K-alpha1) and 45.57: the margin at 45 is 0.55 degrees.
      {"margin", 0, 0, 0.0f, 20.0f, 45.0f, {{2, 0, 0, 1}, {2, 0, 0, 2}, {2, 2, 0, 1}}},
      // 200 at 31.70 less 10 cos(2theta) lies at 23.2, less 10 cos(theta) at 22.1.
      {"sycos", 0, 1, -10.0f, 22.5f, 40.0f, {{2, 0, 0, 1}, {2, 0, 0, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = m.Pattern(1);
    p.Uni = c.uni, p.Job = c.job, p.Thmin = c.thmin, p.Thmax = c.thmax;
    p.Glb[Run_Model::Glb_Slot::SyCos] = c.sycos;
    if (c.uni == 1) p.Dtt1_Eff = 10000.0f, p.Dtt2_Eff = 0.0f;
    RL::Read_Reflection_File(m, 1, 20000, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    std::vector<std::array<int, 4>> got;
    for (const auto& r : m.Reflections[0].Rows) got.push_back({r.H[0], r.H[1], r.H[2], r.Component});
    EXPECT_EQ(got, c.rows);
  }
}

// Profile matching from an index list on a time-of-flight pattern starts
// from the observed net height too, shared among 4 pi V step / (Dtt1 d^4)
// reflections per step.
TEST_F(NaclRows, ReflectionFileProfileMatchingTimeOfFlightFirstIntensity) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  std::ofstream("nacl1.hkl") << " NaCl\n title\n   2   0   0    6\n   2   2   0   12\n   5   3   3   24\n";
  m.Phase(1).Jbt = 2;
  m.In_Pattern(1, 1).Irf = 1;
  m.In_Pattern(1, 1).Slots.Par(1) = 2.0f;
  auto& p = m.Pattern(1);
  p.Uni = 1, p.Job = 1, p.Thmin = 10000.0f, p.Thmax = 30000.0f, p.Step = 5.0f, p.Const_Step = true;
  p.Dtt1_Eff = 10000.0f, p.Dtt2_Eff = 0.0f;
  p.NPTS = 4001;
  p.TXV.resize(4001), p.Y.resize(4001), p.BK.assign(4001, 100.0f);
  for (int i = 0; i < p.NPTS; ++i) {
    p.TXV[static_cast<std::size_t>(i)] = 10000.0f + 5.0f * static_cast<float>(i);
    p.Y[static_cast<std::size_t>(i)] = 100.0f + 10.0f * static_cast<float>(i);
  }
  RL::Read_Reflection_File(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  ASSERT_GE(rows.size(), 2u);
  const float rho0 = 4.0f * 3.14159265f * 5.64f * 5.64f * 5.64f * 5.0f / 10000.0f;
  for (const auto& r : rows) {
    const float d = r.REFS[3];
    const int j = static_cast<int>((r.REFS[1] - 10000.0f) / 5.0f + 1.5f);
    const float net = 10.0f * static_cast<float>(std::clamp(j, 1, 4001) - 1);
    const float rho = std::max(rho0 / (d * d * d * d), 1.0f);
    const float want = std::max(net * r.REFS[0] / rho, 0.001f) / (r.REFS[2] * 2.0f * r.MLT);
    EXPECT_NEAR(r.FF, want, 2e-3f * want) << r.H[0] << r.H[1] << r.H[2];
  }
}

// Without CODE1.hkl the reflections come from the data file's name with
// ".int"; a file found under a later name sends the phase reflection file
// to "hkl_out1.hkl", so that the file read is not replaced.
TEST_F(NaclRows, ReflectionFileFallsBackToTheDataFileName) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  m.Pattern(1).Dat_Name = "obs";
  {
    std::ofstream f("obs.int");
    f << " Pattern#  1 Phase No:   1 NaCl\n      1       0    0.00  SPGr: F m -3 m\n"
         "   1   1   1    8       1000.000         10.000\n";
  }
  m.Phase(1).Jbt = 3;
  m.In_Pattern(1, 1).Irf = 2;
  RL::Read_Reflection_File(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  EXPECT_EQ(m.Reflections[0].Rows.size(), 2u);
  EXPECT_EQ(m.Reflection_Fallback, 1);
  EXPECT_EQ(Intensity_File::Phase_Reflection_Name(m, "nacl", 1, 1), "hkl_out1.hkl");
  std::ofstream("nacl1.hkl") << " Pattern#  1 Phase No:   1 NaCl\n      1       0    0.00  SPGr: F m -3 m\n"
                                "   2   0   0    6        500.000         10.000\n";
  RL::Read_Reflection_File(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  EXPECT_EQ(m.Reflections[0].Rows.front().H, (std::array<int, 3>{2, 0, 0}));
  EXPECT_EQ(Intensity_File::Phase_Reflection_Name(m, "nacl", 1, 1), "nacl1.hkl");
}

// Rows of a reflection listed as special (indices and propagation vector)
// carry the mark and the first of its five parameter slots.
TEST_F(NaclRows, SpecialReflectionsAreMarkedWithTheirFirstSlot) {
  auto& pp = m.In_Pattern(1, 1);
  pp.Nsp_Ref = 2;
  pp.Spec_Hkl = {{2, 0, 0, 0}, {2, 2, 0, 1}};
  RL::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  int marked = 0;
  for (const auto& r : m.Reflections[0].Rows) {
    const bool special = r.H == std::array<int, 3>{2, 0, 0};
    EXPECT_EQ(r.SPEC_REF, special ? -1 : 0);
    EXPECT_EQ(r.ICOD, special ? m.Special_Slot(1, 1, 1) : 0);
    marked += special;
  }
  EXPECT_EQ(marked, 2);  // both wavelength components
  EXPECT_EQ(m.Special_Slot(1, 1, 1), 98);
}

}  // namespace

// With propagation vectors the observed statistics are also kept for the
// fundamental reflections and the satellites; F data give SumF over F as
// read and the F^2 sums over the squares, weighted as in the cycles.
TEST_F(NaclRows, IntensityFileSumsOfFundamentalsAndSatellites) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  auto& ph = m.Phase(1);
  ph.Nvk = 1;
  ph.Kvec = {{0.0f, 0.0f, 0.5f}};
  auto& pp = m.In_Pattern(1, 1);
  pp.Irf = 4;
  pp.Rmub = 0.0f;
  m.Pattern(1).Iwg = 0;
  for (int itypd : {0, 1}) {
    SCOPED_TRACE(itypd);
    {
      std::ofstream f("nacl1.hkl");
      f << "sums\n(4i4,2f10.3,i4)\n1.5406 " << itypd << " 0 0 0 0 0 0\n1\n1 0.0 0.0 0.5\n"
        << "   1   1   1   0    10.000     1.000   1\n   2   0   0   0    20.000     2.000   1\n"
           "   0   0   1   1     4.000     0.500   1\n   1   1   1   1     2.000     0.500   1\n"
           "   2   2   0   1    -1.000     0.500   1\n   0   0   0   0\n";
    }
    m.Reflections.clear();
    Intensity_File::Read_Integrated_Data(m, 1, 1, 20000, nullptr);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const auto& s = pp.Int_Set;
    EXPECT_EQ(s.Nobs, 4);
    EXPECT_EQ(s.Nobs_Fund, 2);
    EXPECT_EQ(s.Nobs_Sat, 2);
    if (itypd == 0) {
      EXPECT_NEAR(s.SumF2_Fund, 30.0, 1e-4);
      EXPECT_NEAR(s.SumF2_Sat, 6.0, 1e-4);
      EXPECT_NEAR(s.SumF2w_Fund, 100.0 + 100.0, 1e-3);
      EXPECT_NEAR(s.SumF2w_Sat, 64.0 + 16.0, 1e-3);
      EXPECT_NEAR(s.SumF_Fund, std::sqrt(10.0) + std::sqrt(20.0), 1e-4);
      EXPECT_NEAR(s.SumF_Sat, 2.0 + std::sqrt(2.0), 1e-4);
    } else {
      // F^2 = F^2, sigma(F^2) = 2 F sigma(F): w (F^2)^2 = F^2 / (4 sigma^2).
      EXPECT_NEAR(s.SumF_Fund, 30.0, 1e-4);
      EXPECT_NEAR(s.SumF_Sat, 6.0, 1e-4);
      EXPECT_NEAR(s.SumF2_Fund, 500.0, 1e-3);
      EXPECT_NEAR(s.SumF2_Sat, 20.0, 1e-4);
      EXPECT_NEAR(s.SumF2w_Fund, 100.0 / 4.0 + 400.0 / 16.0, 1e-3);
      EXPECT_NEAR(s.SumF2w_Sat, 16.0 + 4.0, 1e-3);
      EXPECT_NEAR(s.SumF2w, 50.0 + 20.0, 1e-3);
    }
  }
}

// Time-of-flight clusters give sin(theta) of the bank where others give the
// wavelength: the pattern's bank angle follows it.
TEST_F(NaclRows, TimeOfFlightClustersSetTheBankAngle) {
  test_support::WorkDir dir;
  m.Job_Code = "nacl";
  auto& pp = m.In_Pattern(1, 1);
  pp.Irf = 4, pp.Jtyp = -1, pp.Rmub = 0.0f;
  m.Pattern(1).Iwg = 0;
  {
    std::ofstream f("nacl1.hkl");
    f << "clusters\n(3i4,2f10.3,i4)\n0.5 0 -2 0 0 0 0 0\n"
      << "   1   1   1    10.000     1.000   1\n   2   0   0    20.000     2.000   1\n   0   0   0\n";
  }
  m.Reflections.clear();
  Intensity_File::Read_Integrated_Data(m, 1, 1, 20000, nullptr);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  EXPECT_NEAR(m.Pattern(1).TwoTheta_Bank, 60.0f, 1e-3f);
  EXPECT_NEAR(m.Pattern(1).Glb[Run_Model::Glb_Slot::TOF_2Theta], 1.0f, 1e-6f);
}
