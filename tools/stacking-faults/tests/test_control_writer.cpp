// Steps of the control-file writer on small models.
#include <gtest/gtest.h>

#include "tools/stacking-faults/control/writer_steps.h"

namespace {

using namespace Strafex_Control;

TEST(StrafexControlWriter, StackingSectionOfEachKind) {
  // The heading is the same for the five kinds, so each case below holds only what follows it.
  const std::string head = "  \n STACKING\n!stacking type\n";
  const struct {
    const char* kind;
    std::string text;
  } cases[] = {
      {"recursive", " RECURSIVE\n!number of layers\n  80.0\n  31.0\n"},
      {"infinite", " RECURSIVE\n!number of layers\n INFINITE\n"},
      {"semirandom", " EXPLICIT \n!number of layers\n SEMIRANDOM   80.0\n SEQ    1    2    0    0\n"},
      {"specific", " EXPLICIT \n SPECIFIC\n" + std::string(" 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1\n 2 1\n")},
      {"random", " EXPLICIT \n!number of layers\n RANDOM   80.0\n"},
  };
  for (const auto& c : cases) {
    Stacking_Model_Type m;
    m.Layer_Count = 80.0;
    // The code 31.0 is set for every kind but may appear only in the recursive text, under the
    // number of layers; the other expected texts leave it out.
    m.Global_Codes[16] = 31.0;
    const std::string k = c.kind;
    m.Infinite_Thickness = k == "infinite";
    m.Explicit_Stacking = k == "semirandom" || k == "specific" || k == "random";
    m.Semirandom_Sequence = k == "semirandom";
    m.Specific_Sequence = k == "specific";
    m.Random_Sequence = k == "random";
    m.Sequence_Run = {1, 2, 0, 0};
    if (m.Specific_Sequence) {
      m.Layer_Count = 27.4;  // rounded to 27 layers, 25 to a line
      // Types alternate 1, 2, 1 and so on, so the 25th is 1 and the second line holds the last
      // two, 2 and 1.
      for (int i = 0; i < 27; ++i) m.Layer_Sequence[static_cast<std::size_t>(i)] = 1 + i % 2;
    }
    // Starting from "x" shows that the step appends to the text it is given and does not replace
    // it.
    std::string t = "x";
    detail::Kwep_Stacking_Text(m, t);
    EXPECT_EQ(t, "x" + head + c.text) << c.kind;
  }
}

TEST(StrafexControlWriter, InstrumentalSectionRefusesAnUnknownProfile) {
  Stacking_Model_Type m;
  m.Title = "t";
  m.Profile_Kind = 4;
  m.Trim_Origin = true;
  std::string t, error;
  ASSERT_TRUE(detail::Kwep_Instrument_Text(m, t, error));
  EXPECT_NE(t.find("    Gaussian    "), std::string::npos);
  EXPECT_NE(t.find(" TRIM\n"), std::string::npos);
  EXPECT_NE(t.find(" Radiation      X-RAY\n"), std::string::npos);
  // Kind 4 was written as Gaussian above; kind 2 has no written form here, so the step must return
  // false and set the message, which is compared letter for letter.
  m.Profile_Kind = 2;
  t.clear();
  EXPECT_FALSE(detail::Kwep_Instrument_Text(m, t, error));
  EXPECT_EQ(error, "ERROR writing *.kewp file: Problem with instrumental parameters!");
}

// The simulation's POWDER line: its scale factor in the general form G14.5.
TEST(StrafexControlWriter, PowderLineScaleFactorInTheGeneralForm) {
  // G14.5 keeps five significant digits. From 0.1 up to 100000 it uses fixed notation and four
  // blanks, as for 1.5; 0.00012345 and 123456 lie outside and take the exponent form, the latter
  // rounded to 0.12346E+06.
  const struct {
    double scale;
    const char* text;
  } cases[] = {{1.5, "    1.5000    "}, {0.00012345, "   0.12345E-03"}, {123456.0, "   0.12346E+06"}};
  for (const auto& c : cases) {
    Stacking_Model_Type m;
    m.Profile_Kind = 3;
    m.Run_Mode = SIMULATION, m.Calculation_Type = POWDER;
    m.Th2_Min_Deg = 10, m.Th2_Max_Deg = 120, m.Step_Deg = 0.01f;
    m.Scale_Factor = c.scale;
    std::string t, error;
    ASSERT_TRUE(Kwep_File_Text(m, t, error)) << error;
    EXPECT_NE(t.find(std::string("POWDER   10.0000  120.0000    0.0100    ScaleF ") + c.text + "   Bckg_Level   100.0000\n"),
              std::string::npos)
        << c.scale << "\n" << t;
  }
}

}  // namespace
