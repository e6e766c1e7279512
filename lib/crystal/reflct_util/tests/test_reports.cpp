// Reflection conditions and reflection reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "lib/crystal/reflct_util/tests/test_support.h"
#include "lib/maths/strings/text_helpers.h"
#include "tests/support/lines.h"

namespace {

using namespace TELK_Reflections_Utilities;
using namespace refl_test;

using test_support::lines_of;

// Condition numbers listed in a report.
std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  for (const std::string& l : lines_of(text))
    if (l.rfind("     #", 0) == 0) out.push_back(std::stoi(l.substr(6, 2)));
  return out;
}

// Runs one condition report into a string. The table of condition texts must be filled before any
// report, and the flag set here keeps later calls from filling it again. A call through a function
// pointer has no default argument, so the stream is passed explicitly.
std::string report(const Space_Group_Type& g, void (*fn)(const Space_Group_Type&, std::ostream*)) {
  if (!Ref_Cond_Loaded) {
    Init_Ref_Cond();
    Ref_Cond_Loaded = true;
  }
  std::ostringstream os;
  fn(g, &os);
  return os.str();
}

TEST(ReflectionConditions, NoConditions) {
  for (const char* s : {"P 1", "P -1", "P 1 2/m 1"}) {
    // The junk text shows whether each line is really written: blank report lines must replace it,
    // and so must the first element past the report, lines[15].
    std::vector<std::string> lines(100, "junk");
    int n = 0;
    Search_Extinctions_File(group(s), n, lines);
    // Three sections of five lines each: integral, zonal and serial.
    ASSERT_EQ(n, 15) << s;
    for (int i : {1, 4, 6, 9, 11, 14}) EXPECT_EQ(lines[i - 1], "") << s << " line " << i;
    EXPECT_EQ(lines[1], "  >>> Integral reflections conditions for centred lattices:");
    EXPECT_EQ(lines[2], " " + std::string(58, '-'));
    EXPECT_EQ(lines[4], "      =====>>> no general reflection condition");
    EXPECT_EQ(lines[9], "      =====>>> no zonal reflection condition");
    EXPECT_EQ(lines[14], "      =====>>> no serial reflection condition");
    EXPECT_EQ(lines[15], "");
  }
  // Built in memory: no scratch file is left in the working directory.
  EXPECT_FALSE(std::filesystem::exists("search_extin_xyx.tmp"));
}

TEST(ReflectionConditions, LatticesGlidesAndScrews) {
  // An F lattice also meets the conditions of one-face centring, so several numbers appear; number
  // 1 is listed for the C lattice below as well.
  EXPECT_EQ(numbers(report(group("F m -3 m"), Integral_Conditions)), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(numbers(report(group("I 2 2 2"), Integral_Conditions)), (std::vector<int>{4}));
  const auto zonal_i = numbers(report(group("I 1 2 1"), Glide_Planes_Conditions));
  for (int n : {25, 26, 27}) EXPECT_NE(std::find(zonal_i.begin(), zonal_i.end(), n), zonal_i.end()) << n;
  EXPECT_EQ(numbers(report(group("R 3"), Integral_Conditions)), (std::vector<int>{6}));
  EXPECT_EQ(numbers(report(group("P 1 2/c 1"), Glide_Planes_Conditions)), (std::vector<int>{12}));
  // The two groups are mirror images of each other, and absences cannot tell them apart, so both
  // must give the same list.
  for (const char* s : {"P 43 3 2", "P 41 3 2"}) {
    const auto g = group(s);
    EXPECT_EQ(numbers(report(g, Screw_Axis_Conditions)),
              (std::vector<int>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}))
        << s;
    EXPECT_TRUE(numbers(report(g, Integral_Conditions)).empty());
    EXPECT_TRUE(numbers(report(g, Glide_Planes_Conditions)).empty());
  }
  EXPECT_EQ(numbers(report(group("P 31"), Screw_Axis_Conditions)), (std::vector<int>{53, 54}));
  // A reflection with l = 6n also has l = 2n and l = 3n, so the 61 axis lists the numbers found
  // for P 31 and P 63/m m c along with its own.
  EXPECT_EQ(numbers(report(group("P 61"), Screw_Axis_Conditions)), (std::vector<int>{52, 53, 54, 55, 56, 57, 58}));
  EXPECT_EQ(numbers(report(group("P 63/m m c"), Screw_Axis_Conditions)), (std::vector<int>{52}));
  // The 63 screw of P 63/m m c also passes the hexagonal glide tests (c glides).
  const std::string z = report(group("P 63/m m c"), Glide_Planes_Conditions);
  const auto zn = numbers(z);
  EXPECT_NE(std::find(zn.begin(), zn.end(), 22), zn.end());
  // The line layout: five blanks, "#", the number in two, ": ", the text of 80.
  const auto l = lines_of(report(group("C 1 2/m 1"), Integral_Conditions));
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[4], "     # 1: " + Ref_Cond[0]);
  // 5 + 1 + 2 + 2 + 80 = 90 characters, so the trailing blanks of the text are kept in a stream
  // report.
  EXPECT_EQ(l[4].size(), 90u);
  // No unit, no report.
  Integral_Conditions(group("C 1 2/m 1"));
}

TEST(ReflectionConditions, FileRoutineRepeatsAndMatchesUnitReport) {
  const auto g = group("P 21 21 21");
  std::vector<std::string> a(100), b(100);
  int na = 0, nb = 0;
  Search_Extinctions_File(g, na, a);
  // A second run must give the same lines, so nothing may carry over from the first.
  Search_Extinctions_File(g, nb, b);
  EXPECT_EQ(na, nb);
  EXPECT_EQ(a, b);
  std::ostringstream os;
  Search_Extinctions_Iunit(g, os);
  const auto l = lines_of(os.str());
  ASSERT_EQ(static_cast<int>(l.size()), na);
  // The stream keeps trailing blanks and the array does not, so they are cut before comparing. For
  // an all-blank line find_last_not_of returns npos, and npos + 1 wraps to 0, which gives the
  // empty string.
  for (int i = 0; i < na; ++i) EXPECT_EQ(l[i].substr(0, l[i].find_last_not_of(" ") + 1), a[i]);
  // A short array keeps the first lines; a short element length cuts them.
  std::vector<std::string> few(3);
  Search_Extinctions_File(g, na, few, 10);
  EXPECT_EQ(na, 3);
  EXPECT_EQ(few[1], "  >>> Inte");
}

TEST(ReflectionReports, WriteAsu) {
  std::ostringstream os;
  Write_Asu(group("F m -3 m"), &os);
  std::string expect = " => Reciprocal Asymmetric Unit \n    [m-3m ]  hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
  // The heading with its newline takes 32 characters; the second line is padded to 123, made up of
  // 13 for the bracketed Laue class and 110 for the text.
  expect.resize(expect.size() + (123 - (expect.size() - 32)), ' ');
  EXPECT_EQ(os.str(), expect + "\n");
  auto text_of = [](const Space_Group_Type& g) {
    std::ostringstream o;
    Write_Asu(g, &o);
    const auto l = lines_of(o.str());
    // Drops the 13 leading columns and returns the text field; the question mark stands for a
    // report that does not have two lines.
    return l.size() == 2 ? l[1].substr(13) : std::string("?");
  };
  EXPECT_EQ(text::rtrim(text_of(group("P 3 1 2"))), "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0");
  EXPECT_EQ(text::rtrim(text_of(group("P 3 2 1"))), "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0");
  auto g14 = group("P 1 21/c 1");
  // For monoclinic groups the axis letter in Setting_Choice selects the text; a leading minus
  // sign, as in -a1 below, does not prevent that.
  g14.Setting_Choice = "b1";
  EXPECT_EQ(text::rtrim(text_of(g14)), "hkl: k >=0, l >=0   hk0: h >=0");
  g14.Setting_Choice = "c1";
  EXPECT_EQ(text::rtrim(text_of(g14)), "hkl: k >=0, l >=0   h0l: h >=0");
  g14.Setting_Choice = "-a1";
  EXPECT_EQ(text::rtrim(text_of(g14)), "hkl: h >=0, l >=0   0kl: l >=0");
  // No text applies: a blank field, not an earlier line.
  g14.Setting_Choice = "x1";
  EXPECT_EQ(text_of(g14), std::string(110, ' '));
  Space_Group_Type g;
  g.Spg_Num = 231;
  g.Laue_Class = "m-3m";
  EXPECT_EQ(text_of(g), std::string(110, ' '));
  // With number 0 the Laue class alone has to select the text, here the same one as for P 3 2 1.
  g.Spg_Num = 0;
  g.Laue_Class = "-3m";
  EXPECT_EQ(text::rtrim(text_of(g)), "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0");
  g.Spg_Num = 232;
  g.Laue_Class = "2/m";
  EXPECT_EQ(text::rtrim(text_of(g)), "hkl: k >=0, l >=0   hk0: h >=0");
  // Unknown Laue class: error, nothing written.
  Init_Err_Refl();
  g.Spg_Num = 0;
  g.Laue_Class = "-3m1";
  std::ostringstream bad;
  Write_Asu(g, &bad);
  EXPECT_TRUE(Refl_Err_Flag);
  EXPECT_EQ(Refl_Err_Text, " SpaceGroup Laue Wrong");
  EXPECT_EQ(bad.str(), "");
  // The error state belongs to the module and would otherwise stay set for the tests that follow.
  Init_Err_Refl();
  EXPECT_FALSE(Refl_Err_Flag);
  EXPECT_EQ(Refl_Err_Text, "");
}

TEST(ReflectionReports, WriteRefListInfo) {
  Reflection_List_Type list;
  Init_RefList(list, 2);
  list.Ref[0].H = {1, -2, 3};
  list.Ref[0].Mult = 4;
  list.Ref[0].S = 0.25f;
  list.Ref[0].Fobs = 12.5f;
  list.Ref[0].Fc = 13.25f;
  list.Ref[0].SFobs = 0.5f;
  // Both 10000 and -1000 need five characters, one more than the index columns of the summary
  // hold, so they must print as asterisks.
  list.Ref[1].H = {10000, 0, -1000};
  std::ostringstream os;
  Write_RefList_Info(list, &os, std::string("nuc"));
  const auto l = lines_of(os.str());
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  EXPECT_EQ(l[3], "    " + std::string(51, '='));
  EXPECT_EQ(l[5], "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  // Delta is Fobs - Fc: 12.5 - 13.25 = -0.75.
  EXPECT_EQ(l[7], "   1  -2   3    4     0.25000    12.50000     0.50000    13.25000    -0.75000");
  EXPECT_EQ(l[7].size(), 77u);
  EXPECT_EQ(l[9], " ");
  EXPECT_EQ(l[11], " => Number of Reflections:      2");
  EXPECT_EQ(l[12], " => H_max: ****    K_max:    0    L_max:    3");
  EXPECT_EQ(l[13], " => H_min:    1    K_min:   -2    L_min: ****");
  EXPECT_EQ(l[14], " ");
  std::ostringstream x1, x2;
  // The mode is case sensitive: "Nuc" is not "nuc" and falls back to the X-ray heading.
  Write_RefList_Info(list, &x1, std::string("Nuc"));
  EXPECT_EQ(lines_of(x1.str())[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  Reflection_List_Type empty;
  Write_RefList_Info(empty, &x2);
  const auto e = lines_of(x2.str());
  EXPECT_EQ(e[0], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  // The underline is as long as the title, and X-RAYS is two letters shorter than NEUTRONS: 49
  // instead of 51.
  EXPECT_EQ(e[1], "    " + std::string(49, '='));
  EXPECT_EQ(e[7], " => Number of Reflections:      0");
  // With no reflections there is no maximum to show, and the fields are filled with asterisks.
  EXPECT_EQ(e[8], " => H_max: ****    K_max: ****    L_max: ****");
}

}  // namespace
