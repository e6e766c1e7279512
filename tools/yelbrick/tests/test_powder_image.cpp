// The detector image and vertical integration of the 128-tube instrument on
// numors built in memory: checks, cell order, grid, band, and the frames,
// cells and angles that take no part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/yelbrick/yelbrick.h"

namespace {

namespace ID = TELK_Instrument_Data;
namespace PF = TELK_Pattern_Files;
using TELK_Yelbrick::Integrate_2D_Powder_Detector;
using TELK_Yelbrick::Retrieval_Run;

constexpr int kPix = 128 * 128;

struct Fixture {
  std::ostringstream out;
  std::istringstream in{""};
  Retrieval_Run run{out, in};
  std::filesystem::path dir, old;
  Fixture() {
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          ("yelbrick_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    run.opt.instrument = "PL3";
    run.log.open("test.log");
  }
  ~Fixture() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  std::string log() {
    run.log.flush();
    std::ifstream f("test.log");
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
};

// A numor of nf frames from angle t0 by step, every count value, monitor m.
ID::Powder_Numor_Type numor(int nf, float t0, float step, float value = 10.0f, float m = 1000.0f) {
  ID::Powder_Numor_Type n;
  n.Numor = 77;
  n.Title = "image test";
  n.Num_Frames = nf;
  n.Per_Frame_Values.assign(5, nf, 0.0f);
  n.Counts.assign(kPix, nf, value);
  for (int f = 0; f < nf; ++f) {
    n.Per_Frame_Values(1, f) = m;
    n.Per_Frame_Values(3, f) = t0 + step * static_cast<float>(f);
  }
  return n;
}

std::vector<std::int32_t> image_file() {
  std::ifstream f("pl3.bin", std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::int32_t> v(b.size() / 4);
  std::memcpy(v.data(), b.data(), v.size() * 4);
  return v;
}

struct Call {
  explicit Call(std::vector<ID::Powder_Numor_Type> l, std::vector<bool> a = {})
      : list(std::move(l)), active(std::move(a)) {}
  std::vector<ID::Powder_Numor_Type> list;
  std::vector<bool> active;
  std::vector<bool> excl = std::vector<bool>(128, false);
  PF::Diffraction_Pattern pat;
};

void integrate(Fixture& fx, Call& c, const float* vert = nullptr, const ID::Calibration_Detector_Type* cal = nullptr,
               const float* norm = nullptr) {
  if (c.active.empty()) c.active.assign(c.list.size(), true);
  Integrate_2D_Powder_Detector(fx.run, c.list, static_cast<int>(c.list.size()), c.active, c.excl, c.pat, norm, vert,
                               cal);
}

TEST(YelbrickImage, RefusalsLeaveThePatternEmpty) {
  struct Case {
    const char* name;
    std::vector<ID::Powder_Numor_Type> list;
    std::vector<bool> active;
    const char* message;
  };
  const Case cases[] = {
      {"no numor", {}, {}, " Number of Numors in the List is zero!"},
      {"none active", {numor(2, 100, 0.05f)}, {false}, " Number of active Numors in the List was zero!"},
      {"1.44 degrees", {numor(25, 100, 0.06f)}, {true},
       " The number of frames and step for each frame are incompatible with this routine!"},
      {"no frames", {numor(0, 100, 0.05f)}, {true}, " The active Numors hold no frames: no image"},
      {"zero step", {numor(1, 0.01f, 0.0f)}, {true}, " The 2theta grid is empty"},
      {"zero monitors", {numor(3, 100, 0.05f, 10.0f, 0.0f)}, {true}, " Every frame of the active Numors"},
  };
  for (const auto& cs : cases) {
    Fixture fx;
    Call c(cs.list, cs.active);
    c.pat.npts = 5;
    integrate(fx, c);
    EXPECT_TRUE(ID::Err_Instrument_Data) << cs.name;
    EXPECT_EQ(ID::Err_Instrument_Data_Mess.rfind(cs.message, 0), 0u) << cs.name << ": " << ID::Err_Instrument_Data_Mess;
    EXPECT_EQ(c.pat.npts, 0) << cs.name;
    EXPECT_FALSE(std::filesystem::exists("pl3.bin")) << cs.name;
    EXPECT_EQ(fx.out.str(), "") << cs.name;
  }
}

TEST(YelbrickImage, GridOfTwentyFiveFramesAndItsFile) {
  Fixture fx;
  Call c({numor(25, 158.8f, 0.05f)});  // tube 1 up to 160 degrees
  integrate(fx, c);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  EXPECT_EQ(std::filesystem::file_size("pl3.bin"), 8u + 128u * 3200u * 4u);
  EXPECT_EQ(c.pat.npts, 3199);
  ASSERT_EQ(c.pat.x.size(), 3200u);
  EXPECT_NEAR(c.pat.x[0], 0.05f, 1e-6);
  EXPECT_NEAR(c.pat.step, 0.05f, 1e-6);
  EXPECT_NEAR(c.pat.x[3199], 160.0f, 1e-3);
  EXPECT_NE(fx.out.str().find(" => Vertical Integration between cells:    1 128"), std::string::npos);
  EXPECT_NE(fx.out.str().find(" => CPU-time for calculating and writing image and diff-pat: "), std::string::npos);
}

TEST(YelbrickImage, EvenTubesAreReadBackwards) {
  Fixture fx;
  Call c({numor(1, 160.0f, 0.0f, 0.0f)});
  c.list[0].Counts(128 * 1 + 0, 0) = 100.0f;  // tube 2, raw position 1
  c.list[0].Counts(127, 0) = 50.0f;            // tube 1, raw position 128
  integrate(fx, c);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  const auto v = image_file();
  ASSERT_EQ(v.size(), 2u + 128u * 128u);
  std::vector<int> cells;
  for (std::size_t i = 2; i < v.size(); ++i)
    if (v[i] != 0) cells.push_back(static_cast<int>((i - 2) % 128) + 1);
  EXPECT_EQ(cells, (std::vector<int>{128, 128}));
}

TEST(YelbrickImage, BandOfCells) {
  const std::pair<float, const char*> cases[] = {
      {100.0f, "   1 128"}, {31.25f, "  45  84"}, {0.78f, "  64  65"}, {0.1f, "  64  65"}, {150.0f, "   1 128"}};
  for (const auto& [p, cells] : cases) {
    Fixture fx;
    Call c({numor(2, 120.0f, 0.05f)});
    integrate(fx, c, &p);
    EXPECT_NE(fx.out.str().find(std::string(" => Vertical Integration between cells: ") + cells), std::string::npos)
        << p << ": " << fx.out.str();
  }
}

// Frames of zero monitor, cells of efficiency 0 and 2theta below the grid
// take no part; nothing piles onto the first grid point.
TEST(YelbrickImage, FramesCellsAndAnglesThatTakeNoPart) {
  Fixture fx;
  Call c({numor(3, 100.6f, 0.05f)});  // no tube between the first two grid points
  c.list[0].Per_Frame_Values(1, 1) = 0.0f;
  ID::Calibration_Detector_Type cal;
  cal.NDet = cal.NPointsDet = 128;
  cal.PosX.assign(128, 0.0f);
  for (int d = 0; d < 128; ++d) cal.PosX[static_cast<std::size_t>(d)] = -1.25f * static_cast<float>(d);
  cal.Effic.assign(128, 128, 1.0f);
  cal.Active.assign(128, 128, true);
  cal.Effic(5, 3) = 0.0f;
  integrate(fx, c, nullptr, &cal);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  const std::string log = fx.log();
  EXPECT_NE(log.find("Numor 000077, frame 2: zero monitor, left out"), std::string::npos) << log;
  EXPECT_NE(log.find("Cell 6 of tube 4 has efficiency 0: left out"), std::string::npos) << log;
  EXPECT_NE(log.find("cell values outside the 2theta grid dropped"), std::string::npos) << log;
  const auto v = image_file();
  for (std::size_t i = 2; i < 2 + 128; ++i) EXPECT_EQ(v[i], 0) << "grid point 1, cell " << i - 1;
  for (float y : c.pat.y) ASSERT_TRUE(std::isfinite(y));
}

// A tube within one step above the last grid point belongs to that point.
TEST(YelbrickImage, LastStepFallsOnTheLastGridPoint) {
  Fixture fx;
  // One frame: 128 points of 0.792 degrees from 0.05, the last at 100.634.
  Call c({numor(1, 100.64115f, 0.0f)});
  integrate(fx, c);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  ASSERT_NEAR(c.pat.step, 0.792f, 1e-6);
  const auto v = image_file();
  ASSERT_EQ(v.size(), 2u + 128u * 128u);
  // Each cell of tube 1 once, times 16384 cells over 128 hits.
  for (std::size_t cell = 0; cell < 128; ++cell) EXPECT_EQ(v[2 + 127 * 128 + cell], 1280) << "cell " << cell + 1;
}

// A tube exactly one step above the last grid point has no grid point: with
// the first tube at 1.33 degrees the grid is 0.05 + 0.01 j up to 1.32, and
// only that tube's 128 cells are dropped.
TEST(YelbrickImage, TubeOneStepAboveTheLastPointIsDropped) {
  Fixture fx;
  const float hi = static_cast<float>(50 + 127 * 10) * 0.001f + static_cast<float>(10) * 0.001f;
  Call c({numor(1, hi, 0.0f)});
  ID::Calibration_Detector_Type cal;
  cal.NDet = cal.NPointsDet = 128;
  cal.PosX.assign(128, 0.0f);
  for (int d = 1; d < 128; ++d) cal.PosX[static_cast<std::size_t>(d)] = -0.01f * static_cast<float>(d);
  cal.Effic.assign(128, 128, 1.0f);
  cal.Active.assign(128, 128, true);
  integrate(fx, c, nullptr, &cal);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  ASSERT_NEAR(c.pat.step, 0.01f, 1e-6);
  ASSERT_EQ(c.pat.x.size(), 128u);
  const std::string log = fx.log();
  EXPECT_NE(log.find(" => 128 cell values outside the 2theta grid dropped"), std::string::npos) << log;
}

// A negative norm normalises every frame to that counting time (row 1 of the
// frame values) whatever its monitor; a frame without a time is left out.
TEST(YelbrickImage, TimeNormalisation) {
  const auto frames = [](float t0, float t1, float m0, float m1) {
    auto n = numor(2, 120.0f, 0.0f);  // both frames at one angle: one grid
    n.Per_Frame_Values(0, 0) = t0, n.Per_Frame_Values(0, 1) = t1;
    n.Per_Frame_Values(1, 0) = m0, n.Per_Frame_Values(1, 1) = m1;
    return n;
  };
  const float by_time = -2.0f, by_monitor = 1000.0f;
  Fixture fx;
  Call t({frames(1.0f, 4.0f, 700.0f, 900.0f)}), m({frames(1.0f, 1.0f, 1000.0f, 1000.0f)});
  integrate(fx, t, nullptr, nullptr, &by_time);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  // Frames of 1 s and 4 s taken to 2 s: counts times 2 and 0.5, as two
  // frames of equal monitor taken to 1000 x 1.25.
  auto& counts = m.list[0].Counts;
  for (int i = 0; i < counts.rows(); ++i)
    for (int f = 0; f < counts.cols(); ++f) counts(i, f) *= 1.25f;
  integrate(fx, m, nullptr, nullptr, &by_monitor);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  ASSERT_EQ(t.pat.y.size(), m.pat.y.size());
  for (std::size_t i = 0; i < t.pat.y.size(); ++i) ASSERT_NEAR(t.pat.y[i], m.pat.y[i], 1e-4f * (1.0f + m.pat.y[i])) << i;

  Fixture none;
  Call z({frames(0.0f, 4.0f, 700.0f, 900.0f)});
  integrate(none, z, nullptr, nullptr, &by_time);
  ASSERT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  EXPECT_NE(none.log().find("Numor 000077, frame 1: zero counting time, left out"), std::string::npos) << none.log();
  for (float y : z.pat.y) ASSERT_TRUE(std::isfinite(y));
}

// A call without a calibration works with the initial tables, whatever an
// earlier call brought.
TEST(YelbrickImage, NoCalibrationMeansTheInitialTables) {
  Fixture fx;
  Call a({numor(4, 130.0f, 0.05f)});
  integrate(fx, a);
  ID::Calibration_Detector_Type cal;
  cal.PosX.assign(128, 0.0f);
  cal.Effic.assign(128, 128, 2.0f);
  cal.Active.assign(128, 128, true);
  cal.Active(0, 0) = false;
  Call b(a.list);
  integrate(fx, b, nullptr, &cal);
  Call c(a.list);
  integrate(fx, c);
  ASSERT_FALSE(ID::Err_Instrument_Data);
  EXPECT_EQ(a.pat.y, c.pat.y);
  EXPECT_NE(a.pat.y, b.pat.y);
}

}  // namespace
