// Code words: decoding, encoding, the decoding of a model with its value
// rules and automatic numbering, the refined-phase marks and the cell rules.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/maths/strings/string_utilities.h"
#include "main/codes/refinement_codes.h"

namespace {

namespace MC = Main_Codes;
using Run_Model::Control_File_Model;

// The number is the whole part of |c|/10 and the rest, with the sign of c, is the multiplier:
// -21.5 gives 2 and -1.5. 21.3 leaves 1.2999992 because the subtraction is done in single
// precision.
TEST(CodeWords, DecodeAndEncodeExamples) {
  struct Case {
    float code;
    int number;
    float multiplier;
  };
  const Case cases[] = {{11.00f, 1, 1.0f},  {-21.50f, 2, -1.5f}, {0.5f, 0, 0.5f},   {10.0f, 1, 0.0f},
                        {99.99f, 9, 99.99f - 90.0f}, {21.3f, 2, 1.2999992f}, {-10.0f, 1, -0.0f}, {0.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    const auto d = MC::Decode_Code(c.code);
    EXPECT_EQ(d.number, c.number) << c.code;
    EXPECT_FLOAT_EQ(d.multiplier, c.multiplier) << c.code;
  }
  // The float comparison above takes -0.0 and 0.0 as equal, so the sign of the zero multiplier is
  // checked on its own.
  EXPECT_TRUE(std::signbit(MC::Decode_Code(-10.0f).multiplier));
  EXPECT_EQ(MC::Encode_Code(3, -0.5f, false), -30.5f);
  // Exact equality: the rounded rest added back to 20 must give the very code word that was read.
  EXPECT_EQ(MC::Encode_Code(2, 1.2999992f, false), 21.3f);
  EXPECT_EQ(MC::Encode_Code(1, -0.0f, false), 10.0f);  // -0.0 counts as positive
  EXPECT_EQ(MC::Encode_Code(0, 0.5f, false), 0.0f);
  EXPECT_EQ(MC::Encode_Code(0, 0.5f, true), 0.5f);
}

// One phase of two atoms in one pattern, codes as the file gives them.
Control_File_Model small_model() {
  Control_File_Model m;
  m.Dims = Run_Model::Standard_Dimensions;
  m.Npatt = 1;
  m.Nph = 1;
  m.Phase(1).Nat = 2;
  m.In_Pattern(1, 1).Phase_Contrib = 1;
  m.Atom(1);
  m.Atom(2);
  return m;
}

// Numbers 1, 2 and 3 come from an atom slot, a pattern slot and a pair of atom slots that share a
// parameter. After decoding, Code holds the multiplier and Num the number; encoding must bring
// back the words that were read.
TEST(DecodeModel, NumbersMultipliersAndStartingValues) {
  Control_File_Model m = small_model();
  auto& a1 = m.Atom(1).Slots;
  auto& a2 = m.Atom(2).Slots;
  a1.Par(4) = 0.7f, a1.Code(4) = -31.0f;  // the first carrier has a negative multiplier
  a2.Par(4) = 0.9f, a2.Code(4) = 30.5f;
  a1.Par(1) = 0.25f, a1.Code(1) = 11.0f;
  m.Pattern(1).Glb[0] = 0.05f, m.Pattern(1).Glb_Code[0] = 21.0f;
  // The status is global and outlives a test, so it is cleared before the call whose result is
  // checked.
  TELK_String_Utilities::FindFMT_Status = 0;
  MC::Decode_Refinement_Codes(m);
  ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
  EXPECT_TRUE(m.Codes_Decoded);
  EXPECT_EQ(m.Maximum_Lcode, 3);
  EXPECT_EQ(a1.Num(4), 3);
  EXPECT_FLOAT_EQ(a1.Code(4), -1.0f);
  EXPECT_FLOAT_EQ(a2.Code(4), 0.5f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[3], 0.9f);  // from the second slot, the first positive one
  EXPECT_FLOAT_EQ(m.Arrays.VALX[1], 0.25f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[2], 0.05f);
  MC::Encode_Refinement_Codes(m);
  EXPECT_FALSE(m.Codes_Decoded);
  EXPECT_FLOAT_EQ(a1.Code(4), -31.0f);
  EXPECT_FLOAT_EQ(a2.Code(4), 30.5f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[0], 21.0f);
}

// The limit applies to the number, not to the code word: 5009.99 still has number 500, 5010 has
// 501. The atom decoded before the error keeps its number.
TEST(DecodeModel, NumberAboveMaxParamIsACodeError) {
  Control_File_Model m = small_model();
  m.Atom(1).Slots.Code(1) = 5009.99f;  // parameter 500: accepted
  m.Pattern(1).Glb_Code[0] = 5010.0f;  // parameter 501
  TELK_String_Utilities::FindFMT_Status = 0;
  MC::Decode_Refinement_Codes(m);
  EXPECT_EQ(TELK_String_Utilities::FindFMT_Status, 100);
  EXPECT_EQ(TELK_String_Utilities::FindFMT_Message.txt[0], "                        Error in a code:      5010.00");
  EXPECT_EQ(TELK_String_Utilities::FindFMT_Message.txt[1], "    The maximum number of parameters is:  500");
  EXPECT_EQ(m.Atom(1).Slots.Num(1), 500);
  TELK_String_Utilities::FindFMT_Status = 0;
}

TEST(DecodeModel, AutomaticNumberingAndClosingOfGaps) {
  Control_File_Model m = small_model();
  m.Aut = true;
  auto& s = m.Atom(1).Slots;
  // Explicit numbers 1, 4 and 5 leave the gaps 2 and 3. The highest number moves into the lowest
  // gap, so closing them does not keep the order of the parameters.
  s.Code(1) = 11.0f, s.Code(2) = 41.0f, s.Code(3) = 51.0f;
  TELK_String_Utilities::FindFMT_Status = 0;
  MC::Decode_Refinement_Codes(m);
  EXPECT_EQ(s.Num(1), 1);
  EXPECT_EQ(s.Num(3), 2);  // 5 becomes 2
  EXPECT_EQ(s.Num(2), 3);  // 4 becomes 3
  EXPECT_EQ(m.N_Refined, 3);

  Control_File_Model b = small_model();
  b.Aut = true;
  auto& g = b.Pattern(1).Glb_Code;
  // Bare multipliers are numbered in slot order, and 0.0005 is too small to count as refined.
  // Above 1 in size they lose 1: 2.0 ends as 1.0 and -1.5 as -0.5.
  g[0] = 1.0f, g[1] = 2.0f, g[2] = -1.5f, g[3] = 0.0005f, g[4] = 0.5f;
  MC::Decode_Refinement_Codes(b);
  const auto& n = b.Pattern(1).Glb_Num;
  EXPECT_EQ(n[0], 1);
  EXPECT_EQ(n[1], 2);
  EXPECT_FLOAT_EQ(g[1], 1.0f);
  EXPECT_EQ(n[2], 3);
  EXPECT_FLOAT_EQ(g[2], -0.5f);
  EXPECT_EQ(n[3], 0);
  EXPECT_EQ(n[4], 4);
  EXPECT_EQ(b.N_Refined, 4);

  // Automatic numbers past MaxPARAM: the code error, no number handed out.
  Control_File_Model c = small_model();
  c.Aut = true;
  // Room for two parameters and three bare multipliers, so the third one must fail and stay
  // without a number.
  c.Dims.MaxPARAM = 2;
  for (int i = 0; i < 3; ++i) c.Pattern(1).Glb_Code[static_cast<std::size_t>(i)] = 1.0f;
  MC::Decode_Refinement_Codes(c);
  EXPECT_EQ(TELK_String_Utilities::FindFMT_Status, 100);
  EXPECT_EQ(c.Pattern(1).Glb_Num[2], 0);
  TELK_String_Utilities::FindFMT_Status = 0;
}

// The stages of the decoding called on their own, as the module offers them.
TEST(DecodeModel, StagesOnTheirOwn) {
  namespace SU = TELK_String_Utilities;
  Control_File_Model m = small_model();
  m.Nph = 2;
  m.Phase(2).Nat = 1;
  m.In_Pattern(2, 1).Phase_Contrib = 1;
  m.Atom(3);
  m.Atom(1).Slots.Code(1) = 5010.0f;  // past MaxPARAM: the rest of phase 1 is skipped
  m.Atom(2).Slots.Code(1) = 21.0f;
  m.Atom(3).Slots.Code(2) = 41.0f;
  // This type is what the expected extras level 3 of phase 2 below goes with.
  m.Atom(3).N_type = 4;
  m.Pattern(1).Glb_Code[0] = 1.0f;  // a bare multiplier
  // An arbitrary value that the call must leave alone; the highest number is handed back only as
  // the return value.
  m.Maximum_Lcode = 77;
  SU::FindFMT_Status = 0;
  // The rejected number 501 does not count towards the highest, and neither does the bare
  // multiplier, which has no number yet.
  EXPECT_EQ(MC::Decode_And_Count_Codes(m), 4);
  EXPECT_EQ(SU::FindFMT_Status, 100);
  EXPECT_EQ(m.Atom(2).Slots.Num(1), 0);  // skipped, its code word kept
  EXPECT_FLOAT_EQ(m.Atom(2).Slots.Code(1), 21.0f);
  EXPECT_EQ(m.Atom(3).Slots.Num(2), 4);  // the next phase goes on
  EXPECT_EQ(m.Phase(2).Atom_Model_Level, 3);
  EXPECT_FALSE(m.Aut);
  EXPECT_FALSE(m.Codes_Decoded);
  EXPECT_EQ(m.Maximum_Lcode, 77);
  SU::FindFMT_Status = 0;

  // Numbering alone: the gaps 1 to 3 below the highest number 4 are filled
  // first, then 4 is closed down to the first gap left.
  Control_File_Model b = small_model();
  b.Atom(2).Slots.Code(2) = 41.0f;
  b.Pattern(1).Glb_Code[0] = 1.0f;
  const int highest = MC::Decode_And_Count_Codes(b);
  ASSERT_EQ(highest, 4);
  // Aut is still off in this model: the stage numbers the codes because it is called, not because
  // of the flag.
  EXPECT_TRUE(MC::Number_Codes_Automatically(b, highest));
  EXPECT_EQ(b.Pattern(1).Glb_Num[0], 1);
  EXPECT_EQ(b.Atom(2).Slots.Num(2), 2);
  EXPECT_EQ(b.N_Refined, 2);

  Control_File_Model one = small_model();
  one.Atom(2).Slots.Code(3) = 31.0f;
  // The counter goes in as 1 and has to be raised to the 3 that is met, so several phases can
  // share one running maximum.
  int nmax = 1;
  EXPECT_TRUE(MC::Decode_Phase_Atom_Codes(one, 1, nmax));
  EXPECT_EQ(nmax, 3);
  EXPECT_EQ(one.Atom(2).Slots.Num(3), 3);
}

// Codes of a pattern that is not used, and of a phase that does not contribute to a pattern, must
// not receive numbers, even where the words are explicit.
TEST(DecodeModel, UnusedPatternAndExcludedPhase) {
  Control_File_Model m = small_model();
  m.Npatt = 2;
  m.Pattern(2).Pat_Flag = 0;
  m.In_Pattern(1, 2).Phase_Contrib = 0;
  m.In_Pattern(1, 2).Slots.Code(1) = 71.0f;
  m.Pattern(2).Glb_Code[0] = 61.0f;
  m.Atom(1).Slots.Code(1) = 11.0f;
  MC::Decode_Refinement_Codes(m);
  EXPECT_EQ(m.In_Pattern(1, 2).Slots.Num(1), 0);
  EXPECT_EQ(m.Pattern(2).Glb_Num[0], 0);
  EXPECT_FALSE(m.Aut);  // switched on for the call, restored with N_Refined 0
  EXPECT_EQ(m.N_Refined, 0);
  EXPECT_FALSE(m.Phase(1).Phase_Excluded);
  m.In_Pattern(1, 1).Phase_Contrib = 0;
  // Decoded slots hold bare multipliers, so the words have to be rebuilt before the model can be
  // decoded a second time.
  MC::Encode_Refinement_Codes(m);
  MC::Decode_Refinement_Codes(m);
  EXPECT_TRUE(m.Phase(1).Phase_Excluded);
  EXPECT_EQ(m.Atom(1).Slots.Num(1), 0);
}

// Slots 7 and 8 hold the angles of the real part of the moment, 10 and 11 those of the imaginary
// part. Slot 10 is the one that the constraint sets.
TEST(DecodeModel, MomentConstraintWithoutPerpendicularDirectionWarns) {
  Control_File_Model m = small_model();
  std::ostringstream sink;
  m.Screen = &sink;
  auto& ph = m.Phase(1);
  ph.Jbt = -1;
  ph.Hel = 1;
  m.Phase(1).Nat = 1;
  // Right angles make all three cell cosines zero, which reduces the condition to the cotangent
  // formula used below.
  for (int i = 9; i <= 11; ++i) m.In_Pattern(1, 1).Slots.Par(i) = 90.0f;
  auto& s = m.Atom(1).Slots;
  s.Par(7) = 10.0f, s.Code(7) = 11.0f;  // Rphi refined
  s.Par(8) = 10.0f, s.Par(11) = 20.0f;  // -cot(10) cot(20) is far below -1
  s.Par(10) = 33.0f;
  MC::Decode_Refinement_Codes(m);
  // The cosine needed would be about -15.6, so the value read stays in place and a line goes to
  // the screen log.
  EXPECT_FLOAT_EQ(s.Par(10), 33.0f);
  EXPECT_FALSE(std::isnan(s.Par(10)));
  ASSERT_FALSE(m.Screen_Log.empty());
  // A reachable perpendicular direction: Iphi = Rphi + acos(-cot Rt cot It).
  s.Par(8) = 80.0f, s.Par(11) = 60.0f;
  MC::Encode_Refinement_Codes(m);
  MC::Decode_Refinement_Codes(m);
  // With 80 and 60 degrees the cosine is about -0.102, the angle about 95.84 degrees, and the
  // expected value about 105.84.
  const double want = 10.0 + std::acos(-1.0 / std::tan(80.0 / 57.29577951308232) / std::tan(60.0 / 57.29577951308232)) *
                                 57.29577951308232;
  EXPECT_NEAR(s.Par(10), want, 1e-4);
}

TEST(MarkRefinedPhases, StructureFixedUnlessAnAtomSlotIsNumbered) {
  Control_File_Model m = small_model();
  MC::Decode_Refinement_Codes(m);
  MC::Mark_Refined_Phases(m);
  EXPECT_FALSE(m.Phase(1).Phase_Atoms_Refined);
  Control_File_Model r = small_model();
  r.Atom(2).Slots.Code(5) = 10.0f;  // a number with multiplier 0 counts
  MC::Decode_Refinement_Codes(r);
  MC::Mark_Refined_Phases(r);
  EXPECT_TRUE(r.Phase(1).Phase_Atoms_Refined);
}

// Each row gives a Laue class with a cell and codes that break its rules, and what must come out.
// In the two class 2 rows the setting decides which angle stays free, gamma for "-c1" and beta for
// "b1". In the class 9 row gamma is set to 120 and its slot takes the code word of a.
TEST(CellConstraints, ValuesAndCodesByLaueClass) {
  struct Case {
    int laue;
    std::string setting;
    std::array<float, 6> cell, codes, want_cell, want_codes;
  };
  const Case cases[] = {
      {9, "", {5, 5.1f, 13, 80, 80, 100}, {11, 0, 0, 0, 0, 0}, {5, 5, 13, 90, 90, 120}, {11, 11, 0, 0, 0, 11}},
      {2, "-c1", {5, 6, 7, 80, 85, 100}, {0, 0, 0, 21, 31, 41}, {5, 6, 7, 90, 90, 100}, {0, 0, 0, 0, 0, 41}},
      {2, "b1", {5, 6, 7, 80, 85, 100}, {0, 0, 0, 21, 31, 41}, {5, 6, 7, 90, 85, 90}, {0, 0, 0, 0, 31, 0}},
      {3, "", {5, 6, 7, 90, 95, 90}, {0, 0, 0, 0, 21, 0}, {5, 6, 7, 90, 90, 90}, {0, 0, 0, 0, 0, 0}},
      {7, "", {5, 5.2f, 5.3f, 70, 71, 72}, {11, 0, 0, 21, 0, 0}, {5, 5, 5, 70, 70, 70}, {11, 11, 11, 21, 21, 21}},
      {14, "", {5.40f, 5.41f, 5.39f, 90, 90, 90}, {31, 0, 0, 0, 0, 0}, {5.4f, 5.4f, 5.4f, 90, 90, 90}, {31, 31, 31, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Control_File_Model m;
    m.Phase(1).Laue = c.laue;
    m.Phase(1).SpG.Setting_Choice = c.setting;
    auto& s = m.In_Pattern(1, 1).Slots;
    // Slots 6 to 11 hold a, b, c, alpha, beta, gamma in that order.
    for (int j = 0; j < 6; ++j) s.Code(6 + j) = c.codes[static_cast<std::size_t>(j)];
    MC::Cell_Work cw;
    cw.Cell = c.cell;
    ASSERT_TRUE(MC::Apply_Cell_Constraints(m, 1, 1, cw)) << c.laue;
    for (int j = 0; j < 6; ++j) {
      EXPECT_FLOAT_EQ(cw.Cell[static_cast<std::size_t>(j)], c.want_cell[static_cast<std::size_t>(j)]) << c.laue << " " << j;
      EXPECT_FLOAT_EQ(s.Code(6 + j), c.want_codes[static_cast<std::size_t>(j)]) << c.laue << " " << j;
    }
    EXPECT_TRUE(m.Phase(1).Cell_Done);
  }
  // Bare multipliers numbered by the symmetry pass: a and alpha of Laue 7.
  Control_File_Model m;
  m.Phase(1).Laue = 7;
  auto& s = m.In_Pattern(1, 1).Slots;
  for (int j = 0; j < 6; ++j) s.Par(6 + j) = j < 3 ? 5.0f : 70.0f;
  // With the counter at 4, a gets number 5 and alpha number 6. The 0.5 on alpha is not kept: its
  // word becomes 61, with multiplier 1, and beta and gamma share it.
  s.Code(6) = 1.0f, s.Code(9) = 0.5f;
  int counter = 4;
  MC::Apply_Cell_Codes(m, 1, 1, counter);
  EXPECT_EQ(counter, 6);
  EXPECT_FLOAT_EQ(s.Code(6), 51.0f);
  EXPECT_FLOAT_EQ(s.Code(8), 51.0f);
  EXPECT_FLOAT_EQ(s.Code(9), 61.0f);
  EXPECT_FLOAT_EQ(s.Code(11), 61.0f);
  EXPECT_FALSE(m.Phase(1).Cell_Done);  // the code pass builds no cell record
  // A cell that cannot be built.
  MC::Cell_Work bad;
  // Three angles of 120 degrees add up to 360, so the axes lie in one plane and the cell has no
  // volume.
  bad.Cell = {5, 5, 5, 120, 120, 120};
  Control_File_Model z;
  EXPECT_FALSE(MC::Apply_Cell_Constraints(z, 1, 1, bad));
}

}  // namespace
