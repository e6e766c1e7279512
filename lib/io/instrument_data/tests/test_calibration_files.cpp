// Detector calibration files of the four instrument kinds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace TELK_Instrument_Data;

std::string put(const test_support::TempDir& d, const std::string& text) {
  const std::string f = d.file("calib.dat");
  std::ofstream(f) << text;
  return f;
}

std::string row(int n, float first, float step) {
  std::ostringstream s;
  for (int i = 0; i < n; ++i) s << ' ' << first + step * i;
  return s.str();
}

TEST(Calibration, DetectorBank) {
  test_support::TempDir d;
  Calibration_Detector_Type cal;
  std::string e = row(24, 1.0f, 0.0f) + " -1";
  Read_Calibration_File(put(d, "title\nx\n" + row(25, 0.0f, -6.0f) + "\n" + e + "\n"), "pl1", cal);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_EQ(cal.NDet, 25);
  EXPECT_FLOAT_EQ(cal.PosX[24], -144.0f);
  EXPECT_FALSE(cal.Active(0, 24));
  EXPECT_FLOAT_EQ(cal.Effic(0, 24), -1.0f);
  Read_Calibration_File(put(d, "t\nx\n" + row(25, 0, 1) + "\n" + row(24, 1, 0) + "\n"), "PL1", cal);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Problems reading Efficiency values for Detectors of PL1 Instrument");
  EXPECT_FLOAT_EQ(cal.PosX[3], 3.0f);  // filled before the failure
  Read_Calibration_File(put(d, "t\nx\n" + row(26, 0, 1) + "\n"), "PL1", cal);  // more than the buffer
  EXPECT_EQ(Err_Instrument_Data_Mess, " Problems reading Positions of Detectors for PL1 Instrument");
  Read_Calibration_File(d.file("calib.dat"), "xyz", cal);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Problems reading Calibration File for xyz Instrument");
  EXPECT_EQ(cal.NDet, 0);
}

TEST(Calibration, TubePairs) {
  test_support::TempDir d;
  std::string f = "angles\n";
  for (int i = 0; i < 21; ++i) f += row(6, 6.0f * i, 1.0f) + "\n";
  f += "126 127\nzones\n 1 128 129 256\n 5 120 140 250\n";
  for (int t = 5; t < 128; t += 2) f += " 1 0 129 128\n";  // nothing active
  f += "efficiencies\n";
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 21; ++i) f += row(6, 1.0f + t, 0.0f) + "\n";
    f += t == 1 ? "-1 -2\n" : "1 1\n";
  }
  Calibration_Detector_Type cal;
  Read_Calibration_File(put(d, f), "tubes", cal);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_FLOAT_EQ(cal.PosX[127], 127.0f);
  for (int c = 1; c <= 128; ++c) {
    EXPECT_TRUE(cal.Active(c - 1, 0));
    EXPECT_EQ(static_cast<bool>(cal.Active(c - 1, 1)), c > 2);  // negative efficiencies below
    EXPECT_EQ(static_cast<bool>(cal.Active(c - 1, 2)), c >= 5 && c <= 120) << c;
    EXPECT_EQ(static_cast<bool>(cal.Active(c - 1, 3)), c >= 7 && c <= 117) << c;
    EXPECT_FALSE(cal.Active(c - 1, 4));
  }
  // The even tube's efficiencies run from its far end: 2 and 1 inactive.
  EXPECT_FLOAT_EQ(cal.Effic(0, 1), -2.0f);
  EXPECT_FALSE(cal.Active(0, 1));
  EXPECT_FALSE(cal.Active(1, 1));
  EXPECT_TRUE(cal.Active(2, 1));
  EXPECT_FLOAT_EQ(cal.Effic(5, 2), 3.0f);

  std::string angles = "angles\n";
  for (int i = 0; i < 21; ++i) angles += row(6, 0, 1) + "\n";
  Read_Calibration_File(put(d, angles + "1 2\nzones\n0 128 129 256\n"), "TUBES", cal);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Problems reading active zones for Detectors in TUBES Instrument");
  EXPECT_TRUE(cal.PosX.empty());
}

TEST(Calibration, CellBanks) {
  test_support::TempDir d;
  std::string f = "# bank calibration\nangles\n";
  for (int b = 1; b <= 9; ++b) f += (b == 4 ? "\n   # comment\n" : "") + std::to_string(b) + " " + std::to_string(15 * b) + ".5\n";
  f += "effic\n 3 64 0.5\n# x\n 1 1 -0.2\n";
  Calibration_Detector_Type cal;
  Read_Calibration_File(put(d, f), "PL4", cal);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_FLOAT_EQ(cal.PosX[8], 135.5f);
  EXPECT_FLOAT_EQ(cal.Effic(63, 2), 0.5f);
  EXPECT_FALSE(cal.Active(0, 0));
  EXPECT_FLOAT_EQ(cal.Effic(1, 1), 1.0f);
  std::string nine = "angles\n";
  for (int b = 1; b <= 9; ++b) nine += "1 2\n";
  for (const char* bad : {"effic\n10 1 0.5\n", "effic\n1 65 0.5\n", "effic\n1 2\n"}) {
    Read_Calibration_File(put(d, nine + bad), "PL4", cal);
    EXPECT_TRUE(Err_Instrument_Data) << bad;
    EXPECT_EQ(Err_Instrument_Data_Mess.rfind(" Problems reading Efficiencies values for Detectors in PL4 Instrument", 0), 0u);
    EXPECT_TRUE(cal.PosX.empty());
  }
}

TEST(Calibration, MultidetectorAndCellOrder) {
  test_support::TempDir d;
  Calibration_Detector_Type cal;
  Read_Calibration_File(put(d, "cells (8) of the detector\n3.5 1.0 2.0\n1.0,-4.0 2.0 9.0 0.5\n0.5 1 1 0 1 -1 1 4\n"),
                        "PL5", cal);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  EXPECT_EQ(cal.NDet, 8);
  // numpy.argsort(kind="stable") + 1 of the positions.
  EXPECT_EQ(Calib_Cell_Order, (std::vector<int>{5, 8, 2, 4, 3, 6, 1, 7}));
  EXPECT_FLOAT_EQ(cal.Effic(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(cal.Effic(0, 7), 0.25f);
  EXPECT_FALSE(cal.Active(0, 3));
  EXPECT_FLOAT_EQ(cal.Effic(0, 5), -1.0f);
  Read_Calibration_File(put(d, "8) cells\n1 2 3\n"), "PL5", cal);
  EXPECT_EQ(Err_Instrument_Data_Mess,
            " Problem reading cell positions of PL5 detector in calibration file: " + d.file("calib.dat"));
  Read_Calibration_File(put(d, "no count\n"), "PL5", cal);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Problem reading the number of points of the PL5 detector in calibration file: " +
                                          d.file("calib.dat"));
  EXPECT_TRUE(cal.PosX.empty());
}

}  // namespace
