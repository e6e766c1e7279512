/*
 * Checks Write_Cycle_Results, the step that turns the solution of one least-squares cycle into new
 * model values and report text. Most tests build a Report_Fixture, tie parameter numbers to model
 * slots with code(), put shifts and deviations straight into the solution arrays with solve(), and
 * call run(). They then compare the changed model, the recorded values and whole lines of the
 * listing, summary, keyword and screen streams. The set-up must come before run(), because the
 * shifts are applied to the model in that call. One test instead lets the real cycle driver fill
 * the same arrays and call the report as its hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "main/cycle/least_squares_cycles.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/results/cycle_report.h"
#include "tests/support/lines.h"

namespace {

using Run_Model::Control_File_Model;

using test_support::lines_of;

// The whole line must match, so column widths, leading blanks and trailing blanks are all part of
// what is checked; a changed field width fails here even when the numbers are right.
bool has_line(const std::string& text, const std::string& line) {
  for (const auto& l : lines_of(text))
    if (l == line) return true;
  return false;
}

// The five-atom Pnma fixture with n refined parameters whose solution is set
// by hand: RJAC diagonal e.s.d.^2, VX the shifts.
struct Report_Fixture {
  // The model comes from the control file and is changed in place by run(), so a second run()
  // starts from the values and multipliers the first one left.
  Control_File_Model m;
  int n = 0;
  // The solution state s holds raw pointers into these two vectors. They get their size once in
  // the constructor and must not be resized later, or RJAC and VX would point at freed storage.
  std::vector<float> rjac, vx;
  std::vector<Cycle_Statistics::Pattern_Statistics> stats{1};
  std::ostringstream listing, summary, rpa, screen;
  // Its pointers lead to members of this same fixture, so a copy of the fixture would still read
  // and write the original's arrays and streams. Build each fixture where it is used.
  Cycle_Report::Cycle_State s;

  // The argument is the number of refined parameters n, and sizes every array below. With 0
  // nothing is refined and the matrix is empty, which suits tests that look only at what is
  // printed or refused.
  explicit Report_Fixture(int refined) : n(refined) {
    pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
    m.Screen = &screen;
    m.N_Refined = n;
    auto& a = m.Arrays;
    const std::size_t z = static_cast<std::size_t>(n);
    // VALX and SVALX are indexed by the parameter number from 1, hence the extra element; DVX and
    // the arrays of the next line count from 0. Parameter 1 is therefore VALX[1] but DVX[0].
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
    // The parameter number k counts from 1 and the arrays from 0.
    vx[static_cast<std::size_t>(k - 1)] = shift;
    // Stores the variance, since the report prints its square root. The index is that of the
    // diagonal and is the same by rows or by columns: with n = 3, k = 2 goes to element 1 x 3 + 1
    // = 4.
    rjac[static_cast<std::size_t>((k - 1) * n + (k - 1))] = esd * esd;
  }
  // Links a slot to parameter k, with mult as the factor between the solved shift and the shift of
  // that slot. Several slots may share one k, which is how constraints are expressed.
  static void code(Run_Model::Slot_Table& t, int slot, int k, float mult) { t.Num(slot) = k, t.Code(slot) = mult; }
  // The defaults are an ordinary cycle: the first one, with status 0 for not converged. Status 123
  // reports convergence, and a cycle equal to NCY is the last one.
  bool run(int cycle = 1, int status = 0) { return Cycle_Report::Write_Cycle_Results(m, s, cycle, status); }
};

}  // namespace

TEST(CycleReport, AppliesEveryShiftWithItsRelaxationAndMultiplier) {
  // Four different relaxation factors show which one each kind of parameter takes: the coordinate
  // 0.01 x 0.5 = 0.005, the scale 0.5 x 0.8 = 0.4 and the zero 0.04 x 0.25 = 0.01.
  Report_Fixture f(3);
  auto& m = f.m;
  m.Relax = {0.5f, 1.0f, 0.8f, 0.25f};
  // 1: x of Ca (m 1) and of O1 (m -1); 2: the scale; 3: the zero.
  Report_Fixture::code(m.Atom(1).Slots, 1, 1, 1.0f);
  // The multiplier -1 moves O1 against Ca by the same amount: 0.5712 - 0.005 = 0.5662, while Ca
  // goes to 0.0064 + 0.005 = 0.0114.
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
  // Parameter 1 sits on two atoms, and the recorded value is that of Ca, whose multiplier is 1,
  // not the 0.5662 of O1.
  EXPECT_FLOAT_EQ(m.Arrays.VALX[1], 0.0114f);
  // The deviation stays as solved, 0.002. Relaxation scales the shift but not the sigma.
  EXPECT_FLOAT_EQ(m.Arrays.SVALX[1], 0.002f);
  // DVX holds the shift after relaxation, 0.01 x 0.5, not the solved one.
  EXPECT_FLOAT_EQ(m.Arrays.DVX[0], 0.005f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[2], 1.4f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[3], 0.01f);
  // Ordinary cycle before the last: listing only.
  EXPECT_TRUE(has_line(f.listing.str(), " => CYCLE No.:    1"));
  EXPECT_TRUE(has_line(f.listing.str(),
                       " Ca       0.01140 0.00500 0.00200  0.25000 0.00000 0.00000  0.01300 0.00000 0.00000  0.60000 "
                       "0.00000 0.00000  0.50000 0.00000 0.00000"));
  // O1 lists its own shift with its sign, -0.00500, but its deviation is positive although its
  // multiplier is -1.
  EXPECT_TRUE(has_line(f.listing.str(), " O1       0.56620-0.00500 0.00200  0.25000 0.00000 0.00000 -0.06880 0.00000 "
                                        "0.00000  0.80000 0.00000 0.00000  0.50000 0.00000 0.00000"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Overall scale factor:      1.399999976     0.400000006     0.050000001"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Zero-point:     0.0100    0.0100    0.0100"));
  EXPECT_TRUE(has_line(f.listing.str(), " => Global user-weigthed Chi2 (Bragg contrib.):  0.250E+01"));
  // Status 0 in a cycle before the last leaves the summary and the keyword file empty; they are
  // written when the run has converged or reached NCY.
  EXPECT_EQ(f.summary.str(), "");
  EXPECT_EQ(f.rpa.str(), "");
  EXPECT_TRUE(has_line(f.screen.str(), " => Global user-weigthed Chi2 (Bragg contrib.):          2.5000"));
}

// Text fields are blank-filled to a fixed width in the reports, and has_line compares those blanks
// too. A text longer than n would be cut.
std::string padded(const std::string& t, std::size_t n) {
  std::string s = t;
  s.resize(n, ' ');
  return s;
}

// Cuts each record to its first four characters, so that the order of records can be compared
// without their numbers. A phase number that follows directly, as in PHAS1, drops out.
std::vector<std::string> keywords(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(text)) out.push_back(l.substr(0, 4));
  return out;
}

TEST(CycleReport, ConvergedCycleWritesTheSummaryAndTheKeywordRecords) {
  Report_Fixture f(2);
  auto& m = f.m;
  m.Rpa = 1;
  m.Pattern(1).MORE = 1;
  // This is global slot 10, which comes back as the first value of the MICR record, 0.50000.
  m.Pattern(1).Glb[9] = 0.5f;
  Report_Fixture::code(m.Atom(1).Slots, 1, 1, 1.0f);
  Report_Fixture::code(m.In_Pattern(1, 1).Slots, 6, 2, 1.0f);
  f.solve(1, 0.01f, 0.002f);
  // A zero shift with a deviation on slot 6, the first metric coefficient, leaves the cell lengths
  // unchanged but gives a its sigma.
  f.solve(2, 0.0f, 1e-5f);
  // Convergence alone must bring the final output here, since cycle 3 is not the last. The x shift
  // is still applied: 0.0064 + 0.01 = 0.0164.
  ASSERT_TRUE(f.run(3, 123));  // before the last cycle (Ncy 10)
  const std::string L = f.listing.str(), S = f.summary.str(), R = f.rpa.str();
  EXPECT_TRUE(has_line(L, " =>  Convergence reached at this CYCLE !!!!"));
  EXPECT_TRUE(has_line(L, " =>  Parameter shifts set to zero"));
  EXPECT_TRUE(has_line(f.screen.str(), " =>  Convergence reached at this CYCLE !!!!: CYCLE No.       3"));
  EXPECT_TRUE(has_line(S, " ==> RESULTS OF REFINEMENT:"));
  EXPECT_TRUE(has_line(S, " => No. of fitted parameters:    2"));
  EXPECT_TRUE(has_line(S, std::string(78, '-')));
  EXPECT_TRUE(has_line(S, " => Phase No.  1 " + padded("PnmaX", 40) + padded("P n m a", 20)));
  EXPECT_TRUE(has_line(S, " =>  No. of reflections for pattern#:   1:     0  "));
  // In the coordinate columns the bracket counts units of the fifth decimal: 0.002 x 100000 = 200.
  EXPECT_TRUE(has_line(S, " Ca      0.01640( 200)  0.25000(   0)  0.01300(   0)  0.600(  0)  0.500(  0)    0"));
  // a = A^-1/2: sigma(a) = sigma(A) / (2 A^3/2) = 0.000805.
  EXPECT_TRUE(has_line(S, "                              5.44000   0.00080"));
  EXPECT_TRUE(has_line(S, " => overall scale factor :      1.000000000     0.000000000"));
  EXPECT_TRUE(has_line(S, "                             -0.01000   0.00000"));
  EXPECT_TRUE(has_line(S, "                              0.10000E+03 0.00000E+00"));
  // Each of the five atoms gives an ATOM and a SIGM record, which fill positions 4 to 13. The
  // fixed positions read below depend on this order: CELL is 14, SCAL 17, HUVW 20 and MICR 27.
  const std::vector<std::string> order = {
      "PHAS", "SPGR", "NATM", "COND", "ATOM", "SIGM", "ATOM", "SIGM", "ATOM", "SIGM", "ATOM", "SIGM", "ATOM",
      "SIGM", "CELL", "SIGM", "NNVK", "SCAL", "SHAP", "BOVE", "HUVW", "PREF", "ASYM", "XYPA", "STRA", "SIZE",
      "ZERO", "MICR", "BACK", "SIGM", "RFAR", "RFAC", "DEVA", "RFBR", "RFBC", "DEVB"};
  EXPECT_EQ(keywords(R), order);
  const auto rec = lines_of(R);
  ASSERT_GE(rec.size(), 18u);
  EXPECT_EQ(rec[0], "PHAS1 " + padded("PnmaX", 30));
  EXPECT_EQ(rec[1], "SPGR " + padded("P n m a", 20));
  EXPECT_EQ(rec[2], "NATM    5");
  EXPECT_EQ(rec[3], "COND    0   0   0   0");
  EXPECT_EQ(rec[4], "ATOM Ca       0.01640   0.25000   0.01300   0.60000   0.50000  0  0    0");
  EXPECT_EQ(rec[5], "SIGM        0.00200   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(rec[14], "CELL    5.44000   7.64000   5.38000  90.00000  90.00000  90.00000");
  // Cubing a = 5.44 gives 160.989, so sigma(a) is 0.00001 x 160.989 / 2 = 0.000804945, which
  // prints as 0.00080 rather than 0.00081.
  EXPECT_EQ(rec[15], "SIGM    0.00080   0.00000   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(rec[17], "SCAL    1.000000000   0.000000000");
  EXPECT_EQ(rec[20], "HUVW    0.0200   0.0000  -0.0100   0.0000   0.0120   0.0000");
  EXPECT_EQ(rec[27], "MICR    0.50000   0.00000   0.00000   0.00000   0.00000   0.00000");
}

// Phases numbered 10 and beyond keep both digits in the keyword file.
TEST(CycleReport, PhaseTenKeepsBothDigits) {
  Control_File_Model m;
  // With NCY 1, cycle 1 is the last one, so the keyword records are written without convergence.
  m.Npatt = 1, m.Nph = 10, m.NCY = 1, m.Rpa = 1;
  Run_Model::Size_Records(m);
  std::ostringstream screen, rpa;
  m.Screen = &screen;
  // Excluded phases write no records, which makes that of phase 10 the first line of the stream.
  for (int n = 1; n <= 9; ++n) m.Phase(n).Phase_Excluded = true;
  m.Phase(10).Phase_Name = "Tenth", m.Phase(10).Jbt = 2;
  // Nothing is refined here, so the matrix and shift pointers are left as the state sets them;
  // only the keyword stream is connected.
  Cycle_Report::Cycle_State s;
  s.Rpa = &rpa;
  ASSERT_TRUE(Cycle_Report::Write_Cycle_Results(m, s, 1, 0));
  EXPECT_EQ(lines_of(rpa.str()).at(0), "PHAS10 " + padded("Tenth", 30));
}

TEST(CycleReport, SuppressedListingStillAppliesShiftsAndWarns) {
  Report_Fixture f(1);
  auto& m = f.m;
  // Sho 1 silences the tables of the listing but not the warnings, and the shifts are applied all
  // the same.
  m.Sho = 1;
  Report_Fixture::code(m.In_Pattern(1, 1).Slots, 1, 1, 1.0f);
  f.solve(1, -1.3f, 0.1f);
  ASSERT_TRUE(f.run(2, 0));
  // The scale becomes 1 - 1.3 = -0.3, which is not allowed, so it is replaced by a tiny positive
  // value and its multiplier is halved to damp the next shift.
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(1), 1.0e-10f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Code(1), 0.5f);
  EXPECT_FLOAT_EQ(m.Arrays.VALX[1], -0.3f);  // recorded before the repair
  // Comparing the whole stream, not one line, proves that the warning is the only text left in the
  // listing.
  EXPECT_EQ(f.listing.str(), " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2\n");
  EXPECT_EQ(f.summary.str(), "");
  const std::string sc = f.screen.str();
  EXPECT_TRUE(has_line(sc, " =>  WARNING, Negative Scale factor for phase:       1"));
  EXPECT_TRUE(has_line(sc, " =>  Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts"));
  EXPECT_TRUE(has_line(sc, " => Global user-weigthed Chi2 (Bragg contrib.):          2.5000"));
}

// A value repaired in every cycle halves its multiplier down to 0.001 and no
// further: the control file written after the run must still refine it.
TEST(CycleReport, RepeatedRepairsKeepAWritableMultiplier) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Sho = 1;
  Report_Fixture::code(m.In_Pattern(1, 1).Slots, 1, 1, 1.0f);
  for (int cycle = 1; cycle <= 14; ++cycle) {
    // The repair leaves 1.E-10 in the slot, so the scale is put back to 1 to make every round
    // start alike and need the repair again.
    m.In_Pattern(1, 1).Slots.Par(1) = 1.0f;
    f.solve(1, -5000.0f, 0.1f);  // negative whatever the multiplier
    ASSERT_TRUE(f.run(2, 0));
  }
  // Nine halvings give 0.00195 and the tenth would give 0.00098, so the floor of 0.001 holds from
  // the tenth round on. Even then the shift is -5000 x 0.001 = -5 and the scale still turns
  // negative.
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Code(1), 0.001f);
}

TEST(CycleReport, ValuesSetToALimitAreListed) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Nre = 1;
  // Gives parameter 1 the range 0 to 0.01. Its x would become 0.0064 + 0.01 = 0.0164 and is
  // therefore set to the upper limit.
  m.Arrays.NUMPAR[0] = 1, m.Arrays.VLIM1[0] = 0.0f, m.Arrays.VLIM2[0] = 0.01f;
  Report_Fixture::code(m.Atom(1).Slots, 1, 1, 1.0f);
  m.Relax[0] = 1.0f;
  f.solve(1, 0.01f, 0.002f);
  ASSERT_TRUE(f.run(1, 0));
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Par(1), 0.01f);
  // The move that really took place is only 0.0036, but DVX keeps the full 0.01.
  EXPECT_FLOAT_EQ(m.Arrays.DVX[0], 0.01f);  // the shift as solved
  const std::string L = f.listing.str();
  EXPECT_TRUE(has_line(L, " => WARNING!! the following parameters have gone out of limits!"));
  EXPECT_TRUE(has_line(L, "  -> Parameter no.:   1 Fixed to:     0.0100"));
}

// Range repairs: one parameter (number 1) on the slot, its shift, the value
// and multiplier it ends with.
TEST(CycleReport, RangeRepairs) {
  enum Where { Profile, Global };
  // The trailing members default to a pattern that triggers no special model, so a case names only
  // the switches up to the last one it needs. They follow the order nre, npr, nor, nba, more.
  struct Case {
    const char* what;
    Where where;
    int slot;
    float start, shift;
    float end, mult;
    int nre = 0, npr = 7, nor = 0, nba = 0, more = 0;
  };
  // Some values go to a bound, some return to where they started. Pref2 reaches 0.5 + 1.2 = 1.7
  // and is set to 1; P0 reaches 0.9 + 0.3 = 1.2 and goes back to 0.9. The last case tests the
  // magnitude: -0.05 - 0.1 = -0.15 is beyond 0.1, so it is reset to 0 with its multiplier kept.
  // The cases marked as kept show that a repair depends on the model in use.
  const Case cases[] = {
      {"Pref2 above 1", Profile, 13, 0.5f, 1.2f, 1.0f, 0.5f},
      {"Pref2 below 0", Profile, 13, 0.1f, -0.3f, 0.0f, 0.5f},
      {"March-Dollase Pref1 below 0 with Nor 1", Profile, 12, 0.1f, -0.3f, 1.0f, 0.5f, 0, 7, 1},
      {"Pref1 below 0 with Nor 0 kept", Profile, 12, 0.1f, -0.3f, -0.2f, 1.0f},
      {"X below 0 with Npr 7", Profile, 15, 0.01f, -0.02f, 0.0001f, 0.5f},
      {"X below 0 with Npr 5 kept", Profile, 15, 0.01f, -0.02f, -0.01f, 1.0f, 0, 5},
      {"X below 0 within limits: no sweep repair", Profile, 15, 0.01f, -0.02f, -0.01f, 1.0f, 1},
      {"P0 above 1 back to its start", Global, 10, 0.9f, 0.3f, 0.9f, 0.5f, 0, 7, 0, 0, 1},
      {"microabsorption below 0 back to its start", Global, 11, 0.1f, -0.3f, 0.1f, 0.5f, 0, 7, 0, 0, 3},
      {"transforming coefficient c above 0.1 reset", Global, 16, -0.05f, -0.1f, 0.0f, 1.0f, 0, 7, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Report_Fixture f(1);
    auto& m = f.m;
    m.Nre = c.nre;
    if (c.nre) m.Arrays.NUMPAR[0] = 0;  // limits in use, none on this parameter
    // Relaxation of 1 throughout makes start + shift the exact value that the range check sees.
    m.Relax = {1, 1, 1, 1};
    m.Pattern(1).Nor = c.nor, m.Pattern(1).MORE = c.more;
    if (c.nba) m.Pattern(1).Nba = c.nba, m.Pattern(1).Nba_Sign = 1;
    m.In_Pattern(1, 1).Npr_Phase = c.npr;
    // These point into the model itself, so after run() they show the repaired value and
    // multiplier, whichever table holds them.
    float* value;
    float* mult;
    if (c.where == Profile) {
      auto& t = m.In_Pattern(1, 1).Slots;
      Report_Fixture::code(t, c.slot, 1, 1.0f);
      t.Par(c.slot) = c.start;
      value = &t.Par(c.slot), mult = &t.Code(c.slot);
    } else {
      auto& p = m.Pattern(1);
      const std::size_t i = static_cast<std::size_t>(c.slot - 1);
      p.Glb_Num[i] = 1, p.Glb_Code[i] = 1.0f, p.Glb[i] = c.start;
      value = &p.Glb[i], mult = &p.Glb_Code[i];
    }
    f.solve(1, c.shift, 0.01f);
    ASSERT_TRUE(f.run(1, 0));
    // A tolerance is needed because values that are kept, such as 0.1 - 0.3, carry rounding of
    // single precision.
    EXPECT_NEAR(*value, c.end, 1e-6f);
    EXPECT_FLOAT_EQ(*mult, c.mult);
  }
}

TEST(CycleReport, MicroabsorptionFixesOneSlotPerCycle) {
  Report_Fixture f(2);
  auto& m = f.m;
  m.Relax = {1, 1, 1, 1};
  auto& p = m.Pattern(1);
  p.MORE = 1;
  p.Glb_Num[9] = 1, p.Glb_Code[9] = 1, p.Glb[9] = 0.2f;
  p.Glb_Num[10] = 2, p.Glb_Code[10] = 1, p.Glb[10] = 0.2f;
  // Both slots would reach 0.2 - 0.5 = -0.3.
  f.solve(1, -0.5f, 0.01f);
  f.solve(2, -0.5f, 0.01f);
  ASSERT_TRUE(f.run(1, 0));
  // The first offending slot returns to its start and ends the check, so the second keeps its
  // negative value until a later cycle.
  EXPECT_FLOAT_EQ(p.Glb[9], 0.2f);
  EXPECT_FLOAT_EQ(p.Glb[10], -0.3f);
  EXPECT_TRUE(has_line(f.listing.str(), " ----> Warning! Some microabsorption parameter is negative!"));
}

TEST(CycleReport, TransformingCoefficientResetPrintsSigmaOfOne) {
  Report_Fixture f(1);
  auto& m = f.m;
  // Makes cycle 1 the last, so that the summary with the deviations is written.
  m.NCY = 1;
  auto& p = m.Pattern(1);
  p.Nba = 1, p.Nba_Sign = 1;
  p.Glb_Num[15] = 1, p.Glb_Code[15] = 1, p.Glb[15] = -0.15f;
  ASSERT_TRUE(f.run(1, 0));
  EXPECT_FLOAT_EQ(p.Glb[15], 0.0f);
  EXPECT_TRUE(has_line(f.summary.str(), "     100.00000       0.00000       0.00000       0.00000"));
  // The third column belongs to the slot that was reset. No deviation was set with solve(), so the
  // value near 1 comes from the reset and not from the matrix.
  EXPECT_TRUE(has_line(f.summary.str(), "       0.00000       0.00000       0.99990       0.00000"));
}

TEST(CycleReport, ARefusedCellEndsTheCyclesNamingThePhase) {
  Report_Fixture f(0);
  auto& t = f.m.In_Pattern(1, 1).Slots;
  // Slots 6 to 11 hold the six metric coefficients. With all of them zero there is no cell to
  // rebuild, so the call returns false and leaves the reason in Error.
  for (int s = 6; s <= 11; ++s) t.Par(s) = 0.0f;
  EXPECT_FALSE(f.run(1, 0));
  EXPECT_NE(f.s.Error.find("phase 1"), std::string::npos) << f.s.Error;
}

TEST(CycleReport, TimeOfFlightConstantsAndSecondWavelengthWidths) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Relax = {1, 1, 1, 1};
  auto& p = m.Pattern(1);
  p.Uni = 1, p.Dtt1_i = 5000.0f, p.Ratio_Neg = 1;
  p.Glb_Num[1] = 1, p.Glb_Code[1] = 1, p.Glb[1] = 2.0f;
  f.solve(1, 1.5f, 0.25f);
  m.In_Pattern(1, 1).Slots.Par(43) = 0.03f;
  ASSERT_TRUE(f.run(1, 0));
  // The refined slot is an offset to the constant given at input: 2.0 + 1.5 = 3.5, and 5000 + 3.5
  // is the value in effect. The listing shows only the offset.
  EXPECT_FLOAT_EQ(p.Dtt1_Eff, 5003.5f);
  const std::string L = f.listing.str();
  EXPECT_TRUE(has_line(L, " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):      3.50      1.50      0.25"));
  EXPECT_TRUE(has_line(L, " => T.O.F. extinct. parameter :     0.000000    0.000000    0.000000"));
  EXPECT_TRUE(has_line(L, " => U,V,W for Lambda(2): "));
  EXPECT_TRUE(has_line(L, "      0.03000 0.00000 0.00000"));
}

// Multi-axial March-Dollase: the last fraction is 1 minus the others; an
// inconsistent set is reset to 1/D.
TEST(CycleReport, MultiAxialFractions) {
  struct Case {
    const char* what;
    std::vector<float> fractions;  // of directions 1..D-1
    float shift;                   // on the first fraction
    std::vector<float> end;        // all D fractions after the report
    float first_mult;
  };
  // In the second case the fraction becomes 0.9 + 0.3 = 1.2, so both are reset to 1/2 and the
  // multiplier of the first is halved. In the third, 0.6 + 0.7 = 1.3 breaks only the sum, so all
  // three become 1/3 and the multiplier stays.
  const Case cases[] = {
      {"consistent", {0.9f}, 0.0f, {0.9f, 0.1f}, 1.0f},
      {"first diverging", {0.9f}, 0.3f, {0.5f, 0.5f}, 0.5f},
      {"sum above 1", {0.6f, 0.7f}, 0.0f, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Report_Fixture f(1);
    auto& m = f.m;
    m.Relax = {1, 1, 1, 1};
    m.Pattern(1).Nor = 2;
    auto& pp = m.In_Pattern(1, 1);
    const int D = static_cast<int>(c.fractions.size()) + 1;
    pp.Naxes = D;
    auto& t = pp.Slots;
    // Direction d keeps its March coefficient in slot 83 + 2d and its fraction in 84 + 2d, so the
    // first fraction is slot 86. The last fraction starts at 0 to show that the report fills it
    // in.
    for (int d = 1; d <= D; ++d) t.Par(83 + 2 * d) = 1.0f, t.Par(84 + 2 * d) = d < D ? c.fractions[d - 1] : 0.0f;
    Report_Fixture::code(t, 86, 1, 1.0f);
    f.solve(1, c.shift, 0.01f);
    ASSERT_TRUE(f.run(1, 0));
    for (int d = 1; d <= D; ++d) EXPECT_NEAR(t.Par(84 + 2 * d), c.end[d - 1], 1e-6f) << d;
    EXPECT_FLOAT_EQ(t.Code(86), c.first_mult);
    EXPECT_TRUE(has_line(f.listing.str(), "     Pref-hkl         March-Dollase(r)          Fraction  "));
  }
}

TEST(CycleReport, PropagationVectorsAndPhaseShifts) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.NCY = 1, m.Rpa = 1;
  m.Relax = {1, 1, 1, 1};
  auto& ph = m.Phase(1);
  ph.Nvk = 1, ph.K_Equiv_Flag = "N";
  // Only the third component carries a parameter number, so it alone moves, from 0.25 to 0.26.
  ph.Kvec = {{0.5f, 0.0f, 0.25f}}, ph.Kvec_Code = {{0, 0, 1}}, ph.Kvec_Num = {{0, 0, 1}};
  m.In_Pattern(1, 1).Ph_Shift = 1;
  ph.Sol = 1, ph.ModS = 1;
  f.solve(1, 0.01f, 0.002f);
  ASSERT_TRUE(f.run(1, 0));
  EXPECT_FLOAT_EQ(ph.Kvec[0][2], 0.26f);
  // The phase-dependent shifts come before the additional shift parameters.
  for (const std::string& text : {f.listing.str(), f.summary.str()}) {
    // Both positions are checked against npos first: npos is the largest value, so at < add alone
    // would hold with the second heading absent.
    const auto at = text.find(" =>  Phase-dependent shift parameters "), add = text.find(" => Additional Shift Parameters");
    EXPECT_TRUE(at != std::string::npos && add != std::string::npos && at < add) << text;
  }
  const std::string comment = " -> K non-equivalent to -K (1/2 * Fourier_C)";
  EXPECT_TRUE(has_line(f.listing.str(), " => Propagation Vector  1 [K]=  0.5000  0.0000  0.0000   0.0000  0.0000  0.0000  "
                                        " 0.2600  0.0100  0.0020 " + padded(comment, 50)));
  EXPECT_TRUE(has_line(f.summary.str(), "    1   0.50000   0.00000   0.26000 ->" + padded("K non-equivalent to -K (1/2 * Fourier_C)", 50)));
  EXPECT_TRUE(has_line(f.summary.str(), "        0.00000   0.00000   0.00200"));
  EXPECT_TRUE(has_line(f.rpa.str(), "NNVK     1"));
  EXPECT_TRUE(has_line(f.rpa.str(), "VECK 1   0.50000   0.00000   0.26000"));
  EXPECT_TRUE(has_line(f.listing.str(), "       Zero_Ph:       0.000000      0.000000      0.000000"));
}

// Special reflections: their five parameters with the standard deviations,
// after the heading, in the listing only.
TEST(CycleReport, SpecialReflectionParameters) {
  Report_Fixture f(0);
  auto& m = f.m;
  m.NCY = 1;
  auto& pp = m.In_Pattern(1, 1);
  pp.Nsp_Ref = 1;
  pp.Spec_Hkl = {{1, 0, 1, 0}};
  // Offset 2 is the third of the five parameters of this reflection.
  pp.Slots.Par(m.Special_Slot(1, 1, 1) + 2) = 0.02f;
  ASSERT_TRUE(f.run(1, 0));
  const std::string& l = f.listing.str();
  EXPECT_TRUE(has_line(l, " => Parameters of special reflections selected by the user:")) << l;
  std::string want = "   1   0   1    0";
  // The ten columns are five pairs of value and deviation, so the third value is at index 4.
  for (int i = 0; i < 10; ++i) want += i == 4 ? "     0.02000" : "     0.00000";
  EXPECT_TRUE(has_line(l, want)) << l;
  // NCY 1 makes this the last cycle and the summary is written, so the absence of the block there
  // is a real result.
  EXPECT_EQ(f.summary.str().find("special reflections"), std::string::npos);
}

// Bragg R-factors: every cycle with Opt off; with Opt on in the cycles that
// write the summary.
TEST(CycleReport, BraggRFactorsFollowOpt) {
  struct Case {
    bool opt;
    int cycle;
    bool written;
  };
  for (const Case c : {Case{false, 1, true}, Case{true, 1, false}, Case{true, 10, true}}) {
    SCOPED_TRACE(std::to_string(c.opt) + " " + std::to_string(c.cycle));
    Report_Fixture f(0);
    f.m.Opt = c.opt;
    f.m.Reflections.resize(1);
    // An empty work record without reflections is enough: only the presence of the block is
    // tested, and its R-factor prints as zero.
    std::vector<Profile_Cw::Pattern_Work> work(1);
    f.s.Work = &work;
    ASSERT_TRUE(f.run(c.cycle, 0));
    EXPECT_EQ(has_line(f.listing.str(), " => ---------> Pattern#  1"), c.written);
    EXPECT_EQ(has_line(f.listing.str(), " =>    Bragg R-factor: 0.000E+00"), c.written);
  }
}


// The report as the cycle driver's hook: a peak of fixed shape whose scale
// (phase slot 1) and flat background (global slot 14) are refined; the
// model the report leaves is what the next pass calculates.
TEST(CycleReport, DrivesTheCyclesToTheTrueValues) {
  namespace RC = Refinement_Cycle;
  Report_Fixture f(2);
  auto& m = f.m;
  m.Relax = {1, 1, 1, 1};
  m.NCY = 10;
  // References into the model: the hooks below read through them, so each pass calculates with
  // whatever the previous report left.
  auto& scale = m.In_Pattern(1, 1).Slots.Par(1);
  auto& back = m.Pattern(1).Glb[13];
  Report_Fixture::code(m.In_Pattern(1, 1).Slots, 1, 1, 1.0f);
  m.Pattern(1).Glb_Num[13] = 2, m.Pattern(1).Glb_Code[13] = 1.0f;
  scale = 1.0f, back = 100.0f;
  std::vector<float> x, y;
  const auto shape = [](float xi) { return 1000.0f * std::exp(-0.5f * (xi - 30.0f) * (xi - 30.0f) / 0.04f); };
  // The data are exact, with scale 2 and background 50, so the refinement has a known end. The
  // background also keeps y at 50 or more, which the weight 1/y needs.
  for (int i = 0; i < 300; ++i) x.push_back(28.0f + 0.0133f * i), y.push_back(2.0f * shape(x.back()) + 50.0f);
  std::vector<RC::Pattern_Pass> passes(1);
  RC::Cycle_Hooks h;
  h.profile = [&](int, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The derivatives stand in the order of the parameter numbers: scale first, then background,
      // for which every point has derivative 1.
      const float d[2] = {shape(x[i]), 1.0f};
      acc.Add_Point(d, 1.0f / y[i], y[i] - (scale * d[0] + back));
    }
    pats[0].Points_With_Peaks = static_cast<int>(x.size());
    return true;
  };
  h.statistics = [&](int, int, std::vector<RC::Pattern_Pass>& pats) {
    float s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const float r = y[i] - (scale * shape(x[i]) + back);
      s += r * r / y[i];
    }
    pats[0].Residual = s;
  };
  h.report = [&](int c, int status) {
    float total = 0;
    f.s.Global_Chi2 = RC::Global_Chi2_Of(passes, 2, total, nullptr);
    // This call moves the model. Without it every pass would repeat the same calculation.
    return Cycle_Report::Write_Cycle_Results(m, f.s, c, status);
  };
  RC::Cycle_Settings set;
  set.NCY = m.NCY, set.N_Refined = 2, set.Eps = 0.01f;
  std::ostringstream driver_listing;
  // The driver writes into the fixture's own matrix and shift vector, the very buffers that f.s
  // points to; that is how the report sees each solution.
  const auto out = RC::Least_Squares_Cycles(set, h, passes, f.rjac.data(), 2, f.vx.data(), driver_listing);
  EXPECT_EQ(out.Cycles_Failed, 0);
  EXPECT_NEAR(scale, 2.0f, 1e-4f);
  EXPECT_NEAR(back, 50.0f, 1e-2f);
  EXPECT_NEAR(m.Arrays.VALX[1], 2.0f, 1e-4f);
  EXPECT_GT(m.Arrays.SVALX[1], 0.0f);
  EXPECT_FALSE(f.summary.str().empty());  // the converged or the last cycle
}

// Betas shift with R_an (not R_at) and come in their own block: value,
// shift and sigma in the listing, x 10^4 in the summary, followed by the
// principal axes in the listing; the keyword file's COND carries Aniso_Mode.
TEST(CycleReport, AnisotropicBetasHaveTheirBlockAndEllipsoid) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Rpa = 1;
  m.Relax = {1.0f, 0.5f, 1.0f, 1.0f};
  m.Phase(1).Aniso_Mode = 1;
  auto& ca = m.Atom(1);
  ca.N_type = 2;
  const float b[6] = {0.0123f, 0.002f, 0.003f, 0.0f, 0.0005f, 0.0f};
  for (int s = 13; s <= 18; ++s) ca.Slots.Par(s) = b[s - 13];
  Report_Fixture::code(ca.Slots, 13, 1, 1.0f);
  f.solve(1, 0.002f, 0.0004f);
  ASSERT_TRUE(f.run(m.NCY, 0));
  // The second relaxation factor applies: 0.002 x 0.5 = 0.001, and 0.0123 + 0.001 = 0.0133. With
  // the first factor it would be 0.0143.
  EXPECT_FLOAT_EQ(ca.Slots.Par(13), 0.0133f);
  const std::string L = f.listing.str(), S = f.summary.str();
  EXPECT_TRUE(has_line(S, " =>   Anisotropic Betas*1E04")) << S;
  EXPECT_TRUE(has_line(S, " Ca        133.0    20.0    30.0     0.0     5.0     0.0")) << S;
  EXPECT_TRUE(has_line(S, "             4.0     0.0     0.0     0.0     0.0     0.0")) << S;
  EXPECT_TRUE(has_line(L, " Ca      0.013300  0.001000  0.000400  0.002000  0.000000  0.000000  0.003000  0.000000  0.000000"))
      << L;
  // One ellipsoid: Ca only; the isotropic atoms list zero betas without one.
  EXPECT_EQ(L.find("U-Eigen Value"), L.rfind("U-Eigen Value"));
  EXPECT_LT(L.find(" Ca      0.013300"), L.find("U-Eigen Value"));
  EXPECT_LT(L.find("U-Eigen Value"), L.find(" Ti      0.000000"));
  EXPECT_TRUE(has_line(f.rpa.str(), "COND    0   1   0   0"));
}

// With the axis switch on z the table shows z in angstroms (times c); the
// keyword file keeps the fraction.
TEST(CycleReport, AxisSwitchPrintsThatCoordinateInAngstroms) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Rpa = 1;
  m.Phase(1).Layer_Axis = 3;
  Report_Fixture::code(m.Atom(1).Slots, 3, 1, 1.0f);
  // The fraction becomes 0.013 + 0.001 = 0.014 before it is converted for the table.
  f.solve(1, 0.001f, 0.0002f);
  ASSERT_TRUE(f.run(m.NCY, 0));
  const std::string S = f.summary.str();
  // z = 0.014 x 5.38 = 0.07532, its sigma 0.0002 x 5.38 x 10^5 = 107.6, rounded as the CIF rounds.
  EXPECT_TRUE(has_line(S, " Ca      0.00640(   0)  0.25000(   0)  0.07532( 108)  0.600(  0)  0.500(  0)    0")) << S;
  EXPECT_NE(f.rpa.str().find("ATOM Ca       0.00640   0.25000   0.01400"), std::string::npos) << f.rpa.str();
}

// The user-defined model reduces its refined angles by the sign of its type:
// type 5 P7 and P9.. modulo 360; type -5 as a spherical model, P9 and P12
// kept from that rule, P6 kept from zero and P12 to its fractional part.
TEST(CycleReport, UserDefinedReductionsFollowTheSignOfTheType) {
  for (const int jbt : {5, -5}) {
    Report_Fixture f(4);
    auto& m = f.m;
    m.Phase(1).Jbt = jbt;
    auto& sl = m.Atom(1).Slots;
    sl.Par(6) = 0.0004f, sl.Par(7) = 370.0f, sl.Par(9) = 370.0f, sl.Par(12) = 1.3f;
    // No shift is set, so any change in these four slots comes from the reductions alone.
    Report_Fixture::code(sl, 6, 1, 1.0f);
    Report_Fixture::code(sl, 7, 2, 1.0f);
    Report_Fixture::code(sl, 9, 3, 1.0f);
    Report_Fixture::code(sl, 12, 4, 1.0f);
    ASSERT_TRUE(f.run());
    EXPECT_FLOAT_EQ(sl.Par(7), 10.0f) << jbt;
    EXPECT_FLOAT_EQ(sl.Par(9), jbt > 0 ? 10.0f : 370.0f) << jbt;
    EXPECT_NEAR(sl.Par(12), jbt > 0 ? 1.3f : 0.3f, 1e-6f) << jbt;
    EXPECT_FLOAT_EQ(sl.Par(6), jbt > 0 ? 0.0004f : 0.001f) << jbt;
  }
}

// Within a phase: the atom table, the displacement waves, the betas, then
// the distance restraints, then the moments.
TEST(CycleReport, PhaseBlocksComeInTheirOrder) {
  Report_Fixture f(0);
  auto& m = f.m;
  m.Phase(1).Jbt = 15;
  m.Phase(1).Aniso_Mode = 1;
  m.Atom(1).N_Dep_Lines = 1;
  m.Atom(2).N_type = 1;
  m.Phase(1).Dis = 1;
  m.Phase(1).Dis_Restraints.resize(1);
  auto& d = m.Phase(1).Dis_Restraints[0];
  d.Dis_Lab = {"Ca", "O1"}, d.Dis_Val = 2.4f, d.Dis_Calc = 2.38f, d.Dis_Sig = 0.01f;
  ASSERT_TRUE(f.run(m.NCY, 0));
  const std::string L = f.listing.str();
  const auto waves = L.find(" => Atomic Displacement parameters, shifts, and standard deviations");
  const auto betas = L.find(" Atom         B11      DB11");
  const auto dist = L.find(" => Distance  restraints:");
  const auto moments = L.find(" => Magnetic moment parameters, shifts, and standard deviations");
  ASSERT_NE(waves, std::string::npos);
  // A missing last heading would give npos, and the final comparison would then pass without
  // proof.
  ASSERT_NE(moments, std::string::npos);
  EXPECT_LT(waves, betas);
  EXPECT_LT(betas, dist);
  EXPECT_LT(dist, moments);
}

// A spherical moment with an imaginary part lists Im, Iphi, Itheta and the
// imaginary part's components along the cell axes.
TEST(CycleReport, SphericalImaginaryPartIsListed) {
  Report_Fixture f(1);
  auto& m = f.m;
  m.Rpa = 1;
  m.Phase(1).Jbt = -1;
  auto& at = m.Atom(2);
  at.N_type = 1, at.Vek = 0;
  auto& sl = at.Slots;
  sl.Par(6) = 3.0f, sl.Par(7) = 0.0f, sl.Par(8) = 90.0f;
  // The imaginary part has length 2 and both angles zero, hence points along c.
  sl.Par(9) = 2.0f, sl.Par(10) = 0.0f, sl.Par(11) = 0.0f;
  Report_Fixture::code(sl, 9, 1, 1.0f);
  f.solve(1, 0.0f, 0.05f);
  ASSERT_TRUE(f.run(m.NCY, 0));
  const std::string L = f.listing.str(), S = f.summary.str();
  EXPECT_TRUE(has_line(L, "            2.000   0.000   0.050    0.000   0.000   0.000    0.000   0.000   0.000 -> Imaginary components"))
      << L;
  EXPECT_TRUE(has_line(S, "           2.000( 0.050)    0.000( 0.000)    0.000( 0.000) -> Imag. components")) << S;
  // Along c: (0, 0, 2) with the sigma of Im (the zeros may carry a sign).
  EXPECT_NE(S.find("0.000( 0.000)    2.000( 0.050) -> Imag. components\n\n"), std::string::npos) << S;
  EXPECT_TRUE(has_line(f.rpa.str(), "SPHI Ti       2.00000   0.00000   0.00000")) << f.rpa.str();
}

// Three domains without chirality: the populations take their shifts, the
// last becomes what the others leave; a negative multiplier reports a
// negative deviation.
TEST(CycleReport, DomainPopulationsSumToOne) {
  Report_Fixture f(2);
  auto& m = f.m;
  m.Phase(1).Jbt = 1;
  m.Phase(1).Dom_Set = 1;
  auto& set = m.Mag_Domain_Set[0];
  set.N_Dom = 3;
  set.Dom_Pop[0][0] = 0.5f, set.Dom_Pop[1][0] = 0.3f, set.Dom_Pop[2][0] = 0.2f;
  set.Dom_Pop_Num[0][0] = 1, set.Dom_Pop_Code[0][0] = 1.0f;
  set.Dom_Pop_Num[1][0] = 2, set.Dom_Pop_Code[1][0] = -1.0f;
  f.solve(1, 0.05f, 0.01f);
  f.solve(2, 0.02f, 0.004f);
  ASSERT_TRUE(f.run(m.NCY, 0));
  // The first two become 0.5 + 0.05 = 0.55 and 0.3 - 0.02 = 0.28, and the last takes 1 - 0.55 -
  // 0.28 = 0.17 although it has no parameter of its own.
  EXPECT_NEAR(set.Dom_Pop[0][0], 0.55f, 1e-6f);
  EXPECT_NEAR(set.Dom_Pop[1][0], 0.28f, 1e-6f);
  EXPECT_NEAR(set.Dom_Pop[2][0], 0.17f, 1e-6f);
  const std::string L = f.listing.str(), S = f.summary.str();
  EXPECT_TRUE(has_line(L, "      Domain # 2 Pop:     0.28000    -0.02000    -0.00400")) << L;
  EXPECT_TRUE(has_line(L, "      Domain # 3 Pop:     0.17000     0.00000     0.00000")) << L;
  EXPECT_TRUE(has_line(S, "      Domain # 2 Pop:     0.28000    -0.00400")) << S;
}

// The imaginary part of an axial moment is listed unless the atom's vector
// is equivalent to its opposite.
TEST(CycleReport, ImaginaryPartFollowsThePropagationVector) {
  struct Case {
    int vek;
    Run_Model::Vec3 k;
    bool listed;
  };
  // Twice (1/2, 0, 0) is a whole lattice vector, so that vector equals its opposite and the
  // imaginary part is left out. Twice 1/3 is not whole, and with Vek 0 the atom is not tied to the
  // vector, so both are listed.
  for (const Case& c : {Case{0, {0.5f, 0.0f, 0.0f}, true}, Case{1, {0.5f, 0.0f, 0.0f}, false},
                        Case{1, {1.0f / 3.0f, 0.0f, 0.0f}, true}}) {
    Report_Fixture f(0);
    auto& m = f.m;
    m.Phase(1).Jbt = 1, m.Phase(1).Nvk = 1;
    m.Phase(1).Kvec.assign(1, c.k);
    m.Phase(1).Kvec_Code.assign(1, {});
    m.Phase(1).Kvec_Num.assign(1, {});
    auto& at = m.Atom(2);
    at.N_type = 1, at.Vek = c.vek;
    at.Slots.Par(6) = 1.0f, at.Slots.Par(9) = 0.5f;
    ASSERT_TRUE(f.run(m.NCY, 0));
    EXPECT_EQ(f.summary.str().find("-> Imag. components") != std::string::npos, c.listed) << c.vek << " " << c.k[0];
  }
}

// Every moment slot of a magnetic atom takes its shift, the imaginary slots
// of a phase of type 10 given by a Shubnikov group (Isy 2) too.
TEST(CycleReport, ImaginarySlotsTakeTheirShiftInEveryMomentModel) {
  for (int isy : {0, 2}) {
    Report_Fixture f(2);
    auto& m = f.m;
    m.Phase(1).Jbt = 10, m.Phase(1).Isy = isy;
    auto& at = m.Atom(2);
    at.N_type = 1, at.Vek = 0;
    auto& sl = at.Slots;
    sl.Par(6) = 2.0f, sl.Par(9) = 0.5f;
    Report_Fixture::code(sl, 6, 1, 1.0f);
    Report_Fixture::code(sl, 9, 2, 1.0f);
    f.solve(1, 0.1f, 0.01f);
    f.solve(2, 0.2f, 0.02f);
    ASSERT_TRUE(f.run(m.NCY, 0));
    // The real slot gives 2 + 0.1 = 2.1 and the imaginary one 0.5 + 0.2 = 0.7, for both values of
    // Isy.
    EXPECT_NEAR(sl.Par(6), 2.1f, 1e-6f) << isy;
    EXPECT_NEAR(sl.Par(9), 0.7f, 1e-6f) << isy;
    EXPECT_NEAR(m.Arrays.VALX[2], 0.7f, 1e-6f) << isy;
  }
}
