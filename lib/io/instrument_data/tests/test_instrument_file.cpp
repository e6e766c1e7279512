// Instrument definition files and frame images.
#include <gtest/gtest.h>

#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "tests/support/lines.h"
#include "tests/support/temp_dir.h"
#include "lib/maths/strings/fortran_io.h"
#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

using namespace TELK_Instrument_Data;

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed back. The name is fixed, so a second call in the same folder
// overwrites the first text.
std::string write(const test_support::TempDir& d, const std::string& text) {
  const std::string f = d.file("instr.geo");
  std::ofstream(f) << text;
  return f;
}

TEST(InstrumentFile, KeywordsOfAFullFile) {
  test_support::TempDir d;
  // The orientation is global and outlives a test, so it starts blank here. Otherwise Orient_Set
  // and the inverse checked at the end could come from an earlier read.
  Current_Orient = Orientation_Type{};
  Init_Err_Instrument_Data();
  const std::string f = write(d,
                              "! comment\n\n"
                              "  INFO  A test diffractometer with a long description that is kept whole here\n"
                              "NAME  D99\n"
                              "GEOM  2 Eulerian 4C geometry\n"
                              "BLFR  z-up\n"
                              "dist_units mm\n"
                              "ANGL_UNITS deg\n"
                              "DET_TYPE Multi-wire ipsd 3\n"
                              "DIST_DET 488.0\n"
                              "WAVE_LIMITS 2.0 2.2\n"
                              "DIM_XY 300.0 250.0 4 2\n"
                              "GAPS_DET 1.5 2.5\n"
                              "UBMAT\n 0.1 0 0\n 0 0.2 0\n 0 0 0.25\n"
                              "NUM_DISP 2\n"
                              "DISP_LIMITS\n x -10 10 0.5\n y, -20, 20, 0.25\n"
                              "DET_OFF 0.1 0.2 0.3\n"
                              "DET_ALPHAS\n 1 2 3\n 4\n 5 6 7 8\n");
  // Keywords are accepted in either case, as dist_units in the text shows, and blank lines and
  // lines starting with "!" are passed over.
  Read_Current_Instrm(f);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  const auto& I = Current_Instrm;
  EXPECT_TRUE(Current_Instrm_Set);
  EXPECT_EQ(I.Instrm_Info, "A test diffractometer with a long description that is kept whole here");
  EXPECT_EQ(I.Name, "D99");
  EXPECT_EQ(I.Geom_Code, 2);
  EXPECT_EQ(I.Geom, "Eulerian 4C geo");  // 15 characters after the code
  EXPECT_EQ(I.Dist_Units, "mm");
  // The kind is the number at the end of the DET_TYPE line, here the 3 after "ipsd".
  EXPECT_EQ(I.Det_Kind, 3);
  EXPECT_FLOAT_EQ(I.Dist_Det, 488.0f);
  EXPECT_FLOAT_EQ(I.Wave_Min, 2.0f);
  EXPECT_FLOAT_EQ(I.Wave_Max, 2.2f);
  // WAVE_LIMITS gives a band, not a single value, so the orientation gets (2.0 + 2.2) / 2 = 2.1.
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 2.1f);  // the middle of the band
  EXPECT_EQ(I.Horiz_Pixels, 4);
  EXPECT_EQ(I.Vert_Pixels, 2);
  EXPECT_FLOAT_EQ(I.Horiz_Size, 300.0f);
  // Commas separate fields just as blanks do: "y, -20, 20, 0.25" gives the name y without its
  // comma, the limits -20 and 20, and the offset 0.25.
  EXPECT_EQ(I.Disp_Names[1], "y");
  EXPECT_FLOAT_EQ(I.Disp_Limits[1][0], -20.0f);
  EXPECT_FLOAT_EQ(I.Disp_Offsets[1], 0.25f);
  EXPECT_FLOAT_EQ(I.Det_Offsets[2], 0.3f);
  // DIM_XY ends in 4 2, so the table has one row per horizontal pixel and one column per vertical
  // pixel. The eight efficiencies fill the first index fastest: 1 to 4 make column 0 and 5 to 8
  // make column 1.
  ASSERT_EQ(I.Alphas.rows(), 4);
  ASSERT_EQ(I.Alphas.cols(), 2);
  EXPECT_FLOAT_EQ(I.Alphas(3, 0), 4.0f);  // a row may run over several lines
  EXPECT_FLOAT_EQ(I.Alphas(0, 1), 5.0f);
  EXPECT_TRUE(Current_Orient.Orient_Set);
  // The UB here is diagonal, so its inverse holds the reciprocals: 1 / 0.25 = 4.
  EXPECT_FLOAT_EQ(Current_Orient.UB_Inv[2][2], 4.0f);
}

TEST(InstrumentFile, DefaultsWaveAndRefusals) {
  test_support::TempDir d;
  Current_Orient = Orientation_Type{};
  // A file without keywords is no error. The defaults stand: Wave_Min 0.5 and a 32 by 32 table of
  // ones. No UBMAT was read, so the orientation stays unset.
  Read_Current_Instrm(write(d, "# nothing but comments\n"));
  EXPECT_FALSE(Err_Instrument_Data);
  EXPECT_FLOAT_EQ(Current_Instrm.Wave_Min, 0.5f);
  EXPECT_EQ(Current_Instrm.Alphas.rows(), 32);
  EXPECT_EQ(Current_Instrm.Alphas(31, 31), 1.0f);
  EXPECT_FALSE(Current_Orient.Orient_Set);

  // UBMAT without a wavelength takes Wave_Min; a setting multiplies the UB.
  Read_Current_Instrm(write(d, "UBMAT\n1 0 0\n0 1 0\n0 0 1\nSETTING 0 1 0 -1 0 0 0 0 1\n"));
  EXPECT_FALSE(Err_Instrument_Data);
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 0.5f);
  // The nine SETTING numbers are three vectors that become the columns of the setting matrix. E1 =
  // (0, 1, 0) puts 1 in row 1 of column 0, and E2 = (-1, 0, 0) puts -1 in row 0 of column 1. Taken
  // as rows, the two signs would be swapped.
  EXPECT_FLOAT_EQ(Current_Orient.UB[1][0], 1.0f);  // columns E1, E2, E3
  EXPECT_FLOAT_EQ(Current_Orient.UB[0][1], -1.0f);
  // The determinant is 1e-2 cubed, or 1e-6, which counts as singular. The refusal covers the whole
  // orientation: the 1.5 of this file does not replace the earlier 0.5 either.
  Read_Current_Instrm(write(d, "WAVE 1.5\nUBMAT\n1e-2 0 0\n0 1e-2 0\n0 0 1e-2\n"));
  EXPECT_EQ(Err_Instrument_Data_Mess, "Singular UB or Setting Matrix");
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 0.5f);  // the previous orientation stays

  // The same path that write() uses, needed here because the expected messages quote it.
  const std::string name = d.file("instr.geo");
  // Each text breaks one rule. Limits need their motor count first, 15 angular and 10 displacement
  // motors are the most allowed, and DIM_XY needs four numbers. NUM_ANG 2 is followed by one row
  // of limits, and a 3 by 2 detector needs six efficiencies where five are given.
  const std::pair<const char*, const char*> cases[] = {
      {"ANG_LIMITS\n", ", Number of angular motors missing!"},
      {"NUM_ANG 16\n", ", more than 15 angular motors"},
      {"NUM_DISP 11\n", ", more than 10 displacement motors"},
      {"NUM_ANG 2\nANG_LIMITS\nomega -10 10 0\n", ", reading the angular limits"},
      {"UBMAT\n1 0 0\n0 1\n", ", reading the UB-matrix"},
      {"WAVE abc\n", ", reading the wavelength"},
      {"DIM_XY 2 2 2\n", ", reading the dimensions of the detector"},
      {"DIM_XY 1 1 3 2\nDET_ALPHAS\n1 1 1\n1 1\n", ", reading the efficiency of 2D-detector"},
  };
  for (const auto& [text, tail] : cases) {
    // Clearing the error first makes sure the message compared below was raised by this case and
    // not left by the one before.
    Init_Err_Instrument_Data();
    Read_Current_Instrm(write(d, text));
    EXPECT_EQ(Err_Instrument_Data_Mess, "Error in file: " + name + tail) << text;
  }
  // A file that cannot be opened has its own message, which replaces the one left by the last
  // case.
  Read_Current_Instrm(d.file("absent.geo"));
  EXPECT_EQ(Err_Instrument_Data_Mess, "Error opening the file: " + d.file("absent.geo"));
}

TEST(FrameImage, PixelOrdersAndChecks) {
  // The frame code reads the pixel counts and efficiencies from the global instrument, so they are
  // set by hand. 2 by 3 pixels match the 6 counts of a frame.
  Current_Instrm.Horiz_Pixels = 2;
  Current_Instrm.Vert_Pixels = 3;
  Current_Instrm.Alphas.assign(2, 3, 2.0f);
  SXTAL_Numor_Type n;
  Init_SXTAL_Numor(n, 6, 0, 2);
  // Columns of Counts start at 0 while frame numbers start at 1, so column 1 is the frame 2
  // requested below. The counts 1 to 6 show where each one lands in the image.
  for (int k = 0; k < 6; ++k) n.Counts(k, 1) = static_cast<float>(k + 1);
  Matrix<float> im;
  // Code 1 runs x fastest: 1 and 2 land on (0, 0) and (1, 0). Code 3 runs y fastest with x
  // reversed, so 1 lands on (1, 0). Code 4 runs x fastest with both axes reversed, so 1 lands on
  // (1, 2).
  const std::pair<int, std::vector<float>> cases[] = {
      {1, {1, 3, 5, 2, 4, 6}},  // Image(1, 1..3), then Image(2, 1..3)
      {3, {4, 5, 6, 1, 2, 3}},
      {4, {6, 4, 2, 5, 3, 1}},
  };
  for (const auto& [code, want] : cases) {
    Init_Err_Instrument_Data();
    Get_Frame_Image(2, code, n, im);
    ASSERT_FALSE(Err_Instrument_Data);
    // The image is flattened with y fastest, the order in which the expected lists are written.
    std::vector<float> got;
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 3; ++y) got.push_back(im(x, y));
    EXPECT_EQ(got, want) << "code " << code;
  }
  const bool eff = true;
  // With the flag set each count is multiplied by its efficiency: the last pixel holds 6, and 6 *
  // 2.0 = 12.
  Get_Frame_Image(2, 1, n, im, &eff);
  EXPECT_FLOAT_EQ(im(1, 2), 12.0f);
  // The numor has two frames, so frame 3 is refused.
  Get_Frame_Image(3, 1, n, im);
  EXPECT_TRUE(Err_Instrument_Data);
  // 2 by 4 pixels need 8 counts but a frame holds 6. The mismatch is an error even though frame 1
  // exists.
  Current_Instrm.Vert_Pixels = 4;
  Init_Err_Instrument_Data();
  Get_Frame_Image(1, 1, n, im);
  EXPECT_TRUE(Err_Instrument_Data);
}

}  // namespace

namespace {

using namespace TELK_Instrument_Data;

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One instrument for the three tests below. The first of them replaces "2 Eulerian" and "WAVE 1.5"
// by searching for these exact words, so a change to either must be made there too; a failed find
// would make replace throw.
const char* kInstrument =
    "INFO test instrument\nNAME D99\nGEOM 2 Eulerian\nBLFR z-up\nDIST_UNITS mm\nANGL_UNITS deg\n"
    "DET_TYPE wire ipsd 3\nDIST_DET 488.0\nWAVE 1.5\nDIM_XY 300 250 4 2\nGAPS_DET 1.5 2.5\n"
    "UBMAT\n0.1 0.01 0\n0 0.2 0\n0 0 0.25\nSETTING 1 0 0 0 1 0 0 0 1\nNUM_ANG 2\nNUM_DISP 1\n"
    "ANG_LIMITS\nomega -10 10 0.5\nphi -180 180 0\nDISP_LIMITS\nx -5 5 0.1\nDET_OFF 0.1 0.2 0.3\n"
    "DET_ALPHAS\n1 2 3 4\n5 6 7 8\n";

// The flag selects the file form, which the reader can take in again. Without it the same function
// writes the report checked in ReportLines.
std::string file_form_text() {
  std::ostringstream o;
  const bool file = true;
  Write_Current_Instrm_Data(&o, &file);
  return o.str();
}

TEST(InstrumentFileForm, ReadsBackToTheSameInstrument) {
  test_support::TempDir d;
  for (const char* geom : {"2 Eulerian", "3 Laue"}) {
    std::string text = kInstrument;
    text.replace(text.find("2 Eulerian"), 10, geom);
    // The Laue variant swaps the single wavelength for a band, so both ways of giving the
    // wavelength go through the round trip.
    if (std::string(geom) == "3 Laue") text.replace(text.find("WAVE 1.5"), 8, "WAVE_LIMITS 0.8 3.2");
    std::ofstream(d.file("a.geo")) << text;
    Init_Err_Instrument_Data();
    Read_Current_Instrm(d.file("a.geo"));
    ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
    // Copies are needed because the second read overwrites both globals.
    const Diffractometer_Type first = Current_Instrm;
    const Orientation_Type orient = Current_Orient;
    const std::string once = file_form_text();
    std::ofstream(d.file("b.geo")) << once;
    Read_Current_Instrm(d.file("b.geo"));
    ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
    // Writing what was read back must give the very same text, so a field lost or changed on the
    // way through the file form shows up here.
    EXPECT_EQ(file_form_text(), once) << geom;
    EXPECT_EQ(Current_Instrm.Det_Type, first.Det_Type);
    EXPECT_EQ(Current_Instrm.Det_Kind, 3);
    EXPECT_FLOAT_EQ(Current_Instrm.Wave_Min, first.Wave_Min);
    EXPECT_FLOAT_EQ(Current_Instrm.Wave_Max, first.Wave_Max);
    EXPECT_EQ(Current_Instrm.Ang_Names[1], "phi");
    EXPECT_EQ(Current_Instrm.Alphas, first.Alphas);
    // UB went out as decimal text and came back, so it is compared within a tolerance and not bit
    // for bit.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(Current_Orient.UB[i][j], orient.UB[i][j], 1e-7);
  }
}

TEST(InstrumentFileForm, UpdateRewritesOnlyWaveAndUBRows) {
  test_support::TempDir d;
  const std::string f = d.file("c.geo");
  // The added first line has the word WAVE inside a comment. The list of changed lines below
  // proves that it is passed over.
  const std::string text = std::string("! WAVE 9.9 in a comment\n") + kInstrument;
  std::ofstream(f) << text;
  Init_Err_Instrument_Data();
  Read_Current_Instrm(f);
  // The 0.01 sits off the diagonal in row 2, column 1. It shows whether rows are written as rows:
  // it must appear in the third line and not in the second.
  const Mat3 ub{{{0.2f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, 0.01f, 0.125f}}};
  Update_Current_Instrm_UB(f, ub, 2.36f);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  // The backup holds the file byte for byte as it was before the update.
  EXPECT_EQ(slurp(f + ".bak"), text);
  const auto before = test_support::lines_of(text), after = test_support::lines_of(slurp(f));
  ASSERT_EQ(before.size(), after.size());
  // Lines are compared pairwise, which works because the update keeps their number. Four may
  // differ: the WAVE line and the three rows under UBMAT.
  std::vector<std::string> changed;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(after[i]);
  EXPECT_EQ(changed, (std::vector<std::string>{"WAVE    2.36000", "   0.2000000   0.0000000   0.0000000",
                                               "   0.0000000   0.3000000   0.0000000",
                                               "   0.0000000   0.0100000   0.1250000"}));
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 2.36f);
  // The global orientation follows the file: the inverse has 1 / 0.125 = 8 in its last place, and
  // the 0.01 beside it does not change that element.
  EXPECT_FLOAT_EQ(Current_Orient.UB_Inv[2][2], 8.0f);

  // UBMAT is followed by two rows instead of three. The update must notice this before it writes,
  // since the file has to stay as it was.
  std::ofstream(f) << "NAME x\nWAVE 1\nUBMAT\n1 0 0\n0 1 0\n";
  const std::string short_file = slurp(f);
  Update_Current_Instrm_UB(f, ub, 1.0f);
  EXPECT_TRUE(Err_Instrument_Data);
  EXPECT_EQ(slurp(f), short_file);  // untouched
}

TEST(InstrumentFileForm, ReportLines) {
  test_support::TempDir d;
  std::ofstream(d.file("r.geo")) << kInstrument;
  Init_Err_Instrument_Data();
  Read_Current_Instrm(d.file("r.geo"));
  std::ostringstream o;
  Write_Current_Instrm_Data(&o);
  const auto l = test_support::lines_of(o.str());
  // Matches whole lines, trailing blanks included, so the padding of the report is checked too.
  auto has = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
  EXPECT_TRUE(has("  DIST_SDETR: " + fortran_io::write_F(488.0, 8, 3) + " mm  "));
  EXPECT_TRUE(has("  HORIZ_PXEL: " + fortran_io::write_I(4, 5)));
  EXPECT_TRUE(has("         omega       " + fortran_io::write_F(-10, 9, 3) + fortran_io::write_F(10, 9, 3) +
                  fortran_io::write_F(0.5, 9, 3)));
  EXPECT_TRUE(has("  WAVELENGTH:" + fortran_io::write_F(1.5, 8, 4) + " angstroms"));
  EXPECT_TRUE(has("        NAME: D99         "));
  // The total catches a line added or dropped anywhere in the report, which the single lookups
  // above would miss.
  EXPECT_EQ(l.size(), 38u);
}

}  // namespace
