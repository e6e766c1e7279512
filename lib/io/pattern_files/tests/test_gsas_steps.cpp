// The values of a GSAS BANK line and the refusals of a bad one.
#include <gtest/gtest.h>

#include <string>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/pattern_files/pattern_read_neutron_steps.h"

namespace PF = TELK_Pattern_Files;

// Feeds each line through gsas_bank_fields and bank_line_values and compares the returned message,
// then the values. The pairs show what decides: two BCOEF numbers are enough and the others read
// as 0, while one is refused; FXYE is accepted or refused according to xy_records alone.
TEST(GsasSteps, BankLineValues) {
  struct Case {
    const char* line;
    bool xy_records;
    const char* message;  // empty: read
    // The defaults let a refused line be listed with its message only, as its values are not
    // compared.
    int npts = 0;
    const char* bintyp = "";
    float bcoef0 = 0, bcoef1 = 0, bcoef3 = 0;
    const char* dtype = "";
    bool xy = false;
  };
  // The table keeps pointers into this string, so it must be declared before the table and outlive
  // it.
  const std::string no_points = " Error in Intensity file, check your instr parameter!";
  const Case cases[] = {
      {"BANK 1 2000 200 CONST 1000.0 5.0 0 0", false, "", 2000, "CONST", 1000.0f, 5.0f, 0.0f, "STD", false},
      {"BANK 2 10 3 RALF 480.0 32.0 3.5e-4 0.0015 ALT", false, "", 10, "RALF", 480.0f, 32.0f, 0.0015f, "ALT", false},
      {"BANK 1 5 1 CONST 10 2 0 0 ESD", false, "", 5, "CONST", 10.0f, 2.0f, 0.0f, "ESD", false},
      {"BANK 1 5 1 CONST 10 2", false, "", 5, "CONST", 10.0f, 2.0f, 0.0f, "STD", false},
      {"BANK 1 5 2 CONST 10 2 0 0 FXYE", true, "", 5, "CONST", 10.0f, 2.0f, 0.0f, "FXYE", true},
      {"BANK 1 5 2 CONST 10 2 0 0 FXY", true, "", 5, "CONST", 10.0f, 2.0f, 0.0f, "FXY", true},
      {"BANK 1 5 2 CONST 10 2 0 0 FXYE", false, " Error in Intensity file, unknown GSAS data type: FXYE"},
      {"BANK 1 5 2 CONST 10 2 0 0 XYZ", true, " Error in Intensity file, unknown GSAS data type: XYZ"},
      {"BANK 1", false, no_points.c_str()},
      {"BANK 1 0 1 CONST 1 1", false, no_points.c_str()},
      {"BANK 1 -4 1 CONST 1 1", false, no_points.c_str()},
      {"BANK 1 many 1 CONST 1 1", false, no_points.c_str()},
      {"BANK 1 5 1 CONST 10", false, " Error in Intensity file, the BANK line lacks BINTYP or BCOEF values"},
      {"BANK 1 5 1 CONST 10 x", false, " Error in Intensity file, unreadable BCOEF value on the BANK line"},
  };
  for (const Case& c : cases) {
    int npts = 0;
    // A new object for each line, so no value can carry over from the line before.
    PF::detail::Gsas_Bank_Line bl;
    const std::string why = PF::detail::bank_line_values(PF::scan::gsas_bank_fields(c.line), c.xy_records, npts, bl);
    EXPECT_EQ(why, c.message) << c.line;
    // The message has already been compared; after a refusal there are no values to check.
    if (!why.empty()) continue;
    EXPECT_EQ(npts, c.npts) << c.line;
    EXPECT_EQ(bl.bintyp, c.bintyp) << c.line;
    EXPECT_FLOAT_EQ(bl.bcoef[0], c.bcoef0) << c.line;
    EXPECT_FLOAT_EQ(bl.bcoef[1], c.bcoef1) << c.line;
    EXPECT_FLOAT_EQ(bl.bcoef[3], c.bcoef3) << c.line;
    EXPECT_EQ(bl.dtype, c.dtype) << c.line;
    EXPECT_EQ(bl.xy, c.xy) << c.line;
  }
}
