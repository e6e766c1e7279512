// Adding powder numors: sums, normalisation and the spline averages.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/io/instrument_data/instrument_data.h"

namespace {

using namespace TELK_Instrument_Data;

Powder_Numor_Type psd(const char* instrm, int numor, float wave, int cells, float base) {
  Powder_Numor_Type n;
  Init_Powder_Numor(n, cells, 0, 1);
  n.Instrm = instrm;
  n.Numor = numor;
  n.Wave = wave;
  n.Num_Pixels = cells;
  n.Scans = {10.0f, 0.1f, 0.0f};
  n.Monitor = 1000.0f;
  n.Time = 120.0f;
  n.Title = "run";
  for (int k = 0; k < cells; ++k) n.Counts(k, 0) = base + static_cast<float>(k);
  return n;
}

TEST(AddNumors, CellSumsAndNormalisation) {
  std::vector<Powder_Numor_Type> list = {psd("PL2", 11, 1.28f, 5, 100), psd("PL2", 12, 1.35f, 5, 200)};
  Diffraction_Pattern p;
  Add_Numors(list, 2, {true, true}, p);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  ASSERT_EQ(p.npts, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(p.y[i], 300.0f + 2.0f * i);
    EXPECT_FLOAT_EQ(p.sigma[i], p.y[i]);
    EXPECT_FLOAT_EQ(p.x[i], 10.0f + 0.1f * i);
  }
  EXPECT_FLOAT_EQ(p.monitor, 2000.0f);
  EXPECT_FLOAT_EQ(p.norm_monitor, 2000.0f);
  EXPECT_EQ(p.title, "run, Instr: PL2, Header: Numors added from      11 to      12");

  const float norm = -60.0f;  // to a counting time of 60 s out of 240 s
  Add_Numors(list, 2, {true, true}, p, {&norm});
  EXPECT_FLOAT_EQ(p.y[0], 300.0f / 4);
  EXPECT_FLOAT_EQ(p.sigma[0], 300.0f / 16);
  EXPECT_FLOAT_EQ(p.norm_monitor, 500.0f);

  list[1].Wave = 1.45f;
  Add_Numors(list, 2, {true, true}, p);
  EXPECT_EQ(Err_Instrument_Data_Mess,
            "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  EXPECT_EQ(p.npts, 0);
  // The empty sum is still converted: the pattern's texts are those of an
  // empty numor, the message that of the sum.
  EXPECT_EQ(p.title, ", Instr: , Header: Numors added from      11 to      12");
  EXPECT_EQ(p.diffraction_kind, "neutrons_cw");
  Add_Numors(list, 2, {true, true}, p, {&norm});
  EXPECT_EQ(Err_Instrument_Data_Mess,
            "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  list[1] = psd("PL2", 12, 1.28f, 4, 0);  // fewer cells than the first
  Add_Numors(list, 2, {true, true}, p);
  EXPECT_TRUE(Err_Instrument_Data);
  EXPECT_EQ(p.npts, 0);

  list = {psd("PL5", 5, 1.0f, 3, 10)};
  list[0].Monitor = 0.0f;
  const float to_monitor = 1000.0f;
  Add_Numors(list, 1, {true}, p, {&to_monitor});
  EXPECT_EQ(Err_Instrument_Data_Mess, "Impossible to normalise: the monitor of the numors is zero");

  Add_Numors(list, 0, {true}, p);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Number of Numors in the List was zero!");
  Add_Numors(list, 1, {false}, p);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Number of active Numors in the List was zero!");
  list = {psd("PL3", 7, 1.0f, 3, 10)};
  Add_Numors(list, 1, {true}, p);
  EXPECT_FALSE(Err_Instrument_Data);
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(p.title, "Numors added from       7 to       7");
}

// Nine banks whose counts are linear in 2theta: a natural spline is exact,
// so the average on the grid is the line itself.
Powder_Numor_Type banks(int numor, float origin, float monitor) {
  Powder_Numor_Type n;
  Init_Powder_Numor(n);
  n.Instrm = "PL4";
  n.Numor = numor;
  n.Monitor = monitor;
  n.Time = 60.0f;
  n.Num_Pixels = 64;
  n.Num_Frames = 9;
  n.Counts.assign(64, 9, 0.0f);
  n.Per_Frame_Values.assign(9, 9, 0.0f);
  n.Per_Frame_Values(2, 0) = origin;
  for (int b = 0; b < 9; ++b)
    for (int c = 0; c < 64; ++c) n.Counts(c, b) = monitor * (2.0f + 0.5f * (c * 0.125f + b * 15.0f + origin));
  return n;
}

TEST(AddNumors, BankAveragesOnTheCommonGrid) {
  std::vector<Powder_Numor_Type> list = {banks(1, 0.0f, 50.0f), banks(2, 5.0f, 100.0f), banks(3, 5.0625f, 200.0f)};
  Diffraction_Pattern p;
  Add_Numors(list, 3, {false, true, true}, p);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_FLOAT_EQ(p.monitor, 100.0f);  // the first active numor's
  EXPECT_FLOAT_EQ(p.x_min, 5.0f);
  EXPECT_NEAR(p.x_max, 5.0625f + 8 * 15 + 63 * 0.125f, 1e-4);
  EXPECT_EQ(p.npts, static_cast<int>(std::lround((p.x_max - p.x_min) * 8)) + 1);
  int both = 0;
  for (int j = 0; j < p.npts; ++j) {
    if (p.contributions[j] == 0) {
      EXPECT_EQ(p.y[j], 0.0f);
      EXPECT_EQ(p.sigma[j], 1.0f);
      continue;
    }
    EXPECT_NEAR(p.y[j], 100.0f * (2.0f + 0.5f * p.x[j]), 2e-3f * p.y[j]) << p.x[j];
    if (p.contributions[j] == 2) ++both;
  }
  EXPECT_GT(both, 500);
  EXPECT_NE(p.title.find("Numors added from       2 to       3"), std::string::npos);

  const int bank = 5;
  Add_Numors(list, 3, {false, true, false}, p, {nullptr, &bank});
  for (int j = 0; j < p.npts; ++j) {
    const bool inside = p.x[j] >= 5.0f + 60.0f - 1e-4f && p.x[j] <= 5.0f + 60.0f + 63 * 0.125f + 1e-4f;
    EXPECT_EQ(p.contributions[j], inside ? 1 : 0) << p.x[j];
  }

  // A calibration that switches every cell off: no points.
  Calibration_Detector_Type cal;
  cal.NDet = 9;
  cal.NPointsDet = 64;
  cal.PosX.assign(9, 0.0f);
  cal.Effic.assign(64, 9, 1.0f);
  cal.Active.assign(64, 9, false);
  Add_Numors_PL4(list, 3, {true, true, true}, p, nullptr, nullptr, &cal);
  EXPECT_EQ(p.npts, 0);
}

TEST(AddNumors, DetectorRowScannedInFrames) {
  // Three detectors 6 degrees apart, four frames 0.5 degrees apart.
  Powder_Numor_Type n;
  Init_Powder_Numor(n);
  n.Instrm = "PL1";
  n.Numor = 9;
  n.Counts.assign(3, 4, 0.0f);
  n.Per_Frame_Values.assign(4, 4, 0.0f);
  for (int f = 0; f < 4; ++f) {
    n.Per_Frame_Values(1, f) = 10.0f * (f + 1);  // monitor
    n.Per_Frame_Values(2, f) = 20.0f + 0.5f * f;  // angle
    for (int d = 0; d < 3; ++d) n.Counts(d, f) = n.Per_Frame_Values(1, f) * 7.0f;
  }
  Diffraction_Pattern p;
  Add_Numors({n}, 1, {true}, p);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_FLOAT_EQ(p.step, 0.5f);
  EXPECT_FLOAT_EQ(p.x_min, 8.0f);
  EXPECT_FLOAT_EQ(p.x_max, 21.5f);
  EXPECT_EQ(p.npts, 28);
  for (int j = 0; j < p.npts; ++j) {
    if (p.contributions[j] > 0) {
      EXPECT_NEAR(p.y[j], 70.0f, 1e-3f);  // normalised to the first monitor, 10
    }
  }
  EXPECT_EQ(p.contributions[0], 1);
  EXPECT_EQ(p.contributions[5], 0);  // between two detectors
  n.Per_Frame_Values(2, 1) = 20.0f;
  Add_Numors({n}, 1, {true}, p);
  EXPECT_TRUE(Err_Instrument_Data);  // no step
}

}  // namespace
