// Numor reports: the powder, single-crystal and named-parameter blocks
// against texts written out by hand from their line plans.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"

namespace {

using namespace TELK_Instrument_Data;

// Builds numor records in memory, writes them through the report functions and compares the text
// with an expected one. The records come from powder, sxtal and generic, and text_of captures what
// a writer sends to its stream. The raw strings hold the expected text character by character, so
// blanks at line ends count, and a changed value in a record has to be matched in them. The
// single-crystal reports also depend on the angle units in the global Current_Instrm, which their
// test sets first and restores at the end.
const char* kH = R"( ---------------------------------------------------------------------------
 ---  Header Information about the NUMOR:    123 of instrument PL1
 ---------------------------------------------------------------------------
 
         HEADER: hdr text
          TITLE: Si standard
      INTRUMENT: PL1
      SCAN_TYPE: 2theta
     SCAN_START:         10.000
     SCAN_STEP :          0.100
      MONITOR:       1000.000
    TIME(seg):         60.500
    Temp-SETPNT:        300.000 Kelvin
    Temp-REGUL.:        299.500 Kelvin
    Temp-SAMPLE:        298.250 Kelvin
 Magnetic Field:          0.000
 
)";
const char* kP = R"( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:    123 of instrument PL1
 ---------------------------------------------------------------------------
 
         HEADER: hdr text
          TITLE: Si standard
      INTRUMENT: PL1
      SCAN_TYPE: 2theta
      ANGLE_PHI:          1.000
      ANGLE_CHI:          2.000
    ANGLE_OMEGA:          3.000
    ANGLE_GAMMA:          4.000
      ANGLE_PSI:         -5.250
     SCAN_START:         10.000
     SCAN_STEP :          0.100
     SCAN_WIDTH:         50.000
      MONITOR:       1000.000
    TIME(min):         60.500
    Temp-SETPNT:        300.000 Kelvin
    Temp-REGUL.:        299.500 Kelvin
    Temp-SAMPLE:        298.250 Kelvin
      VOLTMETER:          1.500
 Magnetic Field:          0.000
 
  Calc. angl. type:      2
  Principal  angle:      1
  Number of frames:      2
  Number of angles:      0
  Number of pixels:     25
 
  Profile with all counts in detector: 
       1       2       3       4       5       6       7       8       9      10
      11      12      13      14      15      16      17      18      19      20
      21      22      23      24      25
       3       0       0       0       0       0       0       0       0  123457
       0       0       0       0       0       0       0       0       0       0
       0       0       0       0      -3
)";
// A phi scan has its start, step and width in r.l.u.; the omega text is derived from this one by
// replacing the scan type and these units.
const char* kS_phi = R"( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:  45678 of instrument SL1
 ---------------------------------------------------------------------------
 
         HEADER: sx head
          TITLE: YMnO3 scan
      INTRUMENT: SL1
      SCAN_TYPE: phi
      HKL(Min.):   -1.000   0.000   2.500
      HKL(Max.):    1.000   0.500   3.000
     SCAN_START:         12.500 r.l.u.
     SCAN_STEP :          0.080 r.l.u.
     SCAN_WIDTH:          4.000 r.l.u.
    Temp-SETPNT:         10.000 Kelvin
    Temp-REGUL.:         10.500 Kelvin
    Temp-SAMPLE:          9.750 Kelvin
      VOLTMETER:          0.000
 Magnetic Field:          2.000
 
       ORIENTATION MATRIX  UB
 --------------------------------------
 
    -0.0989455   0.0045075  -0.1588914
     0.0671905  -0.1487497  -0.0460609
    -0.1005396  -0.0642365   0.0607861
 
)";
// Each of the last two lines gives rows 0, 1, 3, 4 and 2 of Per_Frame_Values and then the sum of
// the frame's counts. In the first frame row 2 holds 77.5, written as 78, and 1 + 2 + 3 + 4.5 =
// 10.5 is written as 11. In the second, -2.5 becomes -3 and -0.5 becomes -1.
const char* kF_omega = R"( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:  45678 of instrument SL1
 ---------------------------------------------------------------------------
 
         HEADER: sx head
          TITLE: YMnO3 scan
      INTRUMENT: SL1
      SCAN_TYPE: omega
  COUPLING_FACT:    1.250
      HKL(Min.):   -1.000   0.000   2.500
      HKL(Max.):    1.000   0.500   3.000
      DELTA-hkl:    0.100   0.050   0.000
      ANGLE_PHI:         10.000 deg 
      ANGLE_CHI:         20.000 deg 
    ANGLE_OMEGA:         30.000 deg 
    ANGLE_GAMMA:         40.000 deg 
      ANGLE_PSI:         50.000 deg 
     SCAN_START:         12.500 deg 
     SCAN_STEP :          0.080 deg 
     SCAN_WIDTH:          4.000 deg 
         PRESET:      50000.000
    Temp-SETPNT:         10.000 Kelvin
    Temp-REGUL.:         10.500 Kelvin
    Temp-SAMPLE:          9.750 Kelvin
      VOLTMETER:          0.000
 Magnetic Field:          2.000
 
       ORIENTATION MATRIX  UB
 --------------------------------------
 
    -0.0989455   0.0045075  -0.1588914
     0.0671905  -0.1487497  -0.0460609
    -0.1005396  -0.0642365   0.0607861
 
  Calc. angl. type:      1
  Principal  angle:      3
  Number of frames:      2
  Number of angles:      5
  Number of pixels:      4
 
  Profile with all counts in detector: 
        1.50     1000.00       12.35       20.00      78      11
        1.50     1001.00       12.43       20.50      -3      -1
)";

Powder_Numor_Type powder() {
  Powder_Numor_Type n;
  // This call comes first because it sizes Counts, here for 25 pixels and 2 frames, before
  // elements are set. Cells not set below are expected to print as 0.
  Init_Powder_Numor(n, 25, 0, 2);
  n.Numor = 123;
  n.Principal_Angle = 1;
  n.Calc_Angle_Type = 2;
  n.Instrm = "PL1";
  n.Header = "hdr text";
  // The trailing blanks must not reach the report, where the line ends right after the title.
  n.Title = "Si standard     ";
  n.Scan_Type = "2theta";
  n.Angles = {1, 2, 3, 4, -5.25f};
  n.Scans = {10, 0.1f, 50};
  n.Monitor = 1000;
  n.Time = 60.5f;
  n.Conditions = {300, 299.5f, 298.25f, 1.5f, 0};
  for (int p = 0; p < 25; ++p) n.Counts(p, 0) = static_cast<float>(p + 1);
  n.Counts(0, 1) = 2.5f;
  n.Counts(24, 1) = -2.5f;
  n.Counts(9, 1) = 123456.7f;
  return n;
}

SXTAL_Numor_Type sxtal(const std::string& scan) {
  SXTAL_Numor_Type n;
  Init_SXTAL_Numor(n, 4, 5, 2);
  n.Numor = 45678;
  n.Principal_Angle = 3;
  n.Calc_Angle_Type = 1;
  n.Instrm = "SL1";
  n.Header = "sx head";
  n.Title = "YMnO3 scan";
  n.Scan_Type = scan;
  n.Coupling_Factor = 1.25f;
  n.Hmin = {-1, 0, 2.5f};
  n.Hmax = {1, 0.5f, 3};
  n.Delta_Hkl = {0.1f, 0.05f, 0};
  n.Angles = {10, 20, 30, 40, 50};
  n.Scans = {12.5f, 0.08f, 4};
  n.Preset = 50000;
  n.Conditions = {10, 10.5f, 9.75f, 0, 2};
  n.UB = {{{-0.0989455f, 0.0045075f, -0.1588914f},
           {0.0671905f, -0.1487497f, -0.0460609f},
           {-0.1005396f, -0.0642365f, 0.0607861f}}};
  // Both tables are indexed by frame first, while the matrices take the row or pixel first, hence
  // the swapped indices in the loop.
  const float fv[2][5] = {{1.5f, 1000, 77.5f, 12.345f, 20}, {1.5f, 1001, -2.5f, 12.425f, 20.5f}};
  const float cs[2][4] = {{1, 2, 3, 4.5f}, {0, 0, 0, -0.5f}};
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 5; ++r) n.Per_Frame_Values(r, f) = fv[f][r];
    for (int p = 0; p < 4; ++p) n.Counts(p, f) = cs[f][p];
  }
  return n;
}

template <class N, class W>
std::string text_of(const N& n, W write) {
  std::ostringstream o;
  write(n, &o);
  return o.str();
}

TEST(NumorReports, PowderHeaderAndFullInfo) {
  const auto n = powder();
  // The same time field is "seg" in the header and "min" in the full block;
  // 25 pixels give lines of 10, 10 and 5 counts, halves rounded away from 0.
  EXPECT_EQ(text_of(n, Write_Numor_Header), kH);
  EXPECT_EQ(text_of(n, Write_Powder_Numor_Info), kP);
}

// Twenty is an exact multiple of the ten counts per line, the case in which an extra empty line
// could slip in. The counts stay as Init_Powder_Numor leaves them, and each zero takes eight
// columns.
TEST(NumorReports, TwentyPixelsGiveTwoCountLinesPerFrame) {
  Powder_Numor_Type n;
  Init_Powder_Numor(n, 20, 0, 1);
  const std::string t = text_of(n, Write_Powder_Numor_Info);
  const std::string tail = t.substr(t.find("detector: \n") + 11);
  std::string zeros;
  for (int i = 0; i < 10; ++i) zeros += "       0";
  EXPECT_EQ(tail, zeros + "\n" + zeros + "\n");
}

TEST(NumorReports, SingleCrystalScanUnits) {
  // Current_Instrm is global, so a copy is kept to stop the units set here from reaching other
  // tests.
  const Diffractometer_Type saved = Current_Instrm;
  Current_Instrm.Angl_Units = "deg";
  EXPECT_EQ(text_of(sxtal("phi"), Write_SXTAL_Numor_Info), kS_phi);
  std::string omega = kS_phi;
  omega.replace(omega.find("SCAN_TYPE: phi"), 14, "SCAN_TYPE: omega");
  // Each pass replaces one unit and searches again from the front. The loop ends because the new
  // text does not contain the pattern.
  for (auto at = omega.find(" r.l.u."); at != std::string::npos; at = omega.find(" r.l.u."))
    omega.replace(at, 7, " deg ");
  EXPECT_EQ(text_of(sxtal("omega"), Write_SXTAL_Numor_Info), omega);
  EXPECT_EQ(text_of(sxtal("omega"), Write_SXTAL_Numor_Full_Info), kF_omega);
  // "phi" is compared with case: "PHI" and a blank type take the angle units.
  for (const char* scan : {"PHI", ""}) {
    const std::string t = text_of(sxtal(scan), Write_SXTAL_Numor_Info);
    EXPECT_NE(t.find("     SCAN_STEP :          0.080 deg \n"), std::string::npos) << scan;
  }
  // EXPECT does not leave the test on a mismatch, so this line is still reached.
  Current_Instrm = saved;
}

// Some blocks carry a second entry with a blank name. The expected reports leave out such values
// of Par_1 and Group_6, but write the blank-named run text as ": second". A block not filled here
// can show up as a heading with no entries.
Tagged_Numor_Type generic(const std::string& instrm) {
  Tagged_Numor_Type n;
  n.Numor = 123;
  n.Instrm = instrm;
  n.Header_1 = "exp-42";
  n.Header_2 = "12-Mar-26 10:11:12";
  n.Run_Texts = {2, {"Name", ""}, {"Cu sample", "second"}};
  n.Par_1 = {2, {"Wavelength", ""}, {1.5f, 9.0f}};
  n.Par_2 = {1, {"Mono"}, {1234.5f}};
  n.Par_3 = {1, {"Big"}, {1.0e9f}};
  n.Par_5 = {1, {"Preset"}, {0.25f}};
  n.Group_6 = {2, {"Flag1", ""}, {1, -2}};
  n.Cell_Counts = {3, {" N. of Counts"}, {5, 6, 7}};
  return n;
}

const std::string kGenericHead =
    "#### Numor Information ####\n"
    "Numor: 000123\n";
const std::string kSample =
    "Experimental Name: exp-42\n"
    " \n"
    "#---- Sample Information ----#\n"
    "Name: Cu sample\n"
    ": second\n"
    " \n";

std::string instrument_line(const std::string& word) {
  std::string l = "Instrument: " + word;
  // Blanks fill the line to 49 characters so that the date starts in column 50: "Instrument: PL5"
  // has 15 and gets 34. The word may have at most 37 characters, or the unsigned difference wraps
  // round.
  return l + std::string(49 - l.size(), ' ') + "Date: 12-Mar-26 10:11:12\n";
}

TEST(NumorReports, NamedParametersByInstrument) {
  // Numbers keep eight significant digits in the manner of Fortran G editing: 1234.5 becomes
  // 1234.5000 with four blanks where an exponent would stand, while 1.0e9 is too large for that
  // and becomes 0.10000000E+10. The counts line gives the number of cells, 3, and not the counts
  // 5, 6 and 7.
  EXPECT_EQ(text_of(generic("PL5"), Write_Generic_Numor_Info),
            kGenericHead + instrument_line("PL5") + kSample +
                "#---- Diffractometer Optics and Reactor Parameters ----#\n"
                "Wavelength:   1.5000000    \n \n"
                "#---- Monochromator Motor Parameters ----#\n"
                "Mono:   1234.5000    \n \n"
                "#---- Diffractometer Motor Parameters ----#\n"
                "Big:  0.10000000E+10\n \n"
                "#---- Detector and DAS Parameters ----#\n \n"
                "#---- Data Acquisition Parameters ----#\n"
                "Preset:  0.25000000    \n \n"
                "#---- Sample Status ----#\n \n"
                "#---- Counts Information ----#\n"
                " N. of Counts:        3\n \n");

  auto b = generic("NRB");
  b.Par_5 = {1, {"Time"}, {12.5f}};
  // Two of the three entries are expected scaled: 120000 / 60000 = 2.000 for the time and 2500 /
  // 1000 = 2.500 for the total. The monitor keeps its value, which needs an exponent at four
  // significant digits.
  b.Cell_Counts = {3, {"Monitor", "Time", "Total"}, {120000, 120000, 2500}};
  const std::string b_head = kGenericHead + instrument_line("NRB") + kSample +
                             "#---- Data Acquisition Flags ----#\n"
                             "Flag1:      1\n \n"
                             "#---- Data Acquisition Parameters ----#\n"
                             "Time:       12.50    \n \n"
                             "#---- Counts Information ----#\n";
  EXPECT_EQ(text_of(b, Write_Generic_Numor_Info), b_head +
                                                      "Monitor:      0.1200E+06\n"
                                                      "Time:       2.000    \n"
                                                      "Total:       2.500    \n \n");
  // Fewer than three count entries: only those held are written.
  b.Cell_Counts = {1, {"Monitor"}, {120000}};
  EXPECT_EQ(text_of(b, Write_Generic_Numor_Info), b_head + "Monitor:      0.1200E+06\n \n");

  // For this word the report ends after the sample part, with no parameter or count sections.
  EXPECT_EQ(text_of(generic("XYZ"), Write_Generic_Numor_Info), kGenericHead + instrument_line("XYZ") + kSample);
}

}  // namespace
