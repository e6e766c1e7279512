// Listing reports: matrix dump, strong correlations, final parameter list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "main/outputs/listing_reports.h"
#include "main/model/control_model.h"

namespace {

// Parameter k gets value k and sigma 0.1 * k, so a printed line can be traced to its parameter.
// Inverse is a flat n by n matrix stored by rows, with 4 on the diagonal and 0 elsewhere, so no
// two parameters correlate until a test sets an element. With n = 0 all the vectors are empty.
Final_Outputs::Refined_Parameters params(int n) {
  Final_Outputs::Refined_Parameters p;
  for (int k = 1; k <= n; ++k) {
    p.Names.push_back("Par_" + std::to_string(k));
    p.Values.push_back(k);
    p.Sigmas.push_back(0.1 * k);
    p.Shifts.push_back(0.01);
  }
  p.Inverse.assign(static_cast<std::size_t>(n * n), 0.0);
  for (int k = 0; k < n; ++k) p.Inverse[static_cast<std::size_t>(k * n + k)] = 4.0;
  return p;
}

TEST(ListingReports, CorrelationsListedAboveFiftyPercentRounded) {
  auto p = params(4);
  // C(i,j) / 4 gives the correlation: 50.5 %, 50.4 %, -90 %, and 100 % with a negative diagonal product.
  auto set = [&](int i, int j, double v) {
    // Indices count from 1, and just the element (i,j) above the diagonal is set. The mirrored
    // element stays 0, so the expected lines depend on the upper triangle being read.
    p.Inverse[static_cast<std::size_t>((i - 1) * 4 + j - 1)] = v;
  };
  set(1, 2, 4.0 * 0.505);
  set(1, 3, 4.0 * 0.504);
  set(2, 3, -4.0 * 0.9);
  set(3, 4, -4.0);
  p.Inverse[15] = -4.0;  // C(4,4) < 0: q < 0 flips the sign to +100
  // Of the four pairs set, two are listed: 50.5 % is printed as 51, and the pair with the negative
  // diagonal gives 100. The 50.4 % pair rounds to 50 and is left out, and so is -90 %, since the
  // limit applies to the signed value.
  const auto l = Final_Outputs::Matrix_And_Correlation_Lines(p, 1);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], " => Parameters with Correlation greater that 50% ==>");
  EXPECT_EQ(l[1], " -> Correlation of parameter: Par_1                     with: Par_2                 ->   51%");
  EXPECT_NE(l[2].find("Par_3                     with: Par_4                 ->  100%"), std::string::npos);
  // A single parameter has no pair to correlate, so even switch 3, which also dumps the matrix,
  // gives no lines. Switch 0 turns the report off whatever the number of parameters.
  EXPECT_TRUE(Final_Outputs::Matrix_And_Correlation_Lines(params(1), 3).empty());
  EXPECT_TRUE(Final_Outputs::Matrix_And_Correlation_Lines(params(4), 0).empty());
}

TEST(ListingReports, MatrixDumpWrapsNumbersAndHoldsEveryColumn) {
  const auto l = Final_Outputs::Matrix_And_Correlation_Lines(params(60), 3);
  // Blank, title, blank, two number lines, 60 rows, correlation title.
  ASSERT_EQ(l.size(), 3u + 2u + 60u + 1u);
  // The line of column numbers breaks after 50 numbers of 11 characters, so 60 parameters need a
  // second line with the last 10. The matrix rows below are not broken: each holds its 60 elements
  // on one line.
  EXPECT_EQ(l[3].size(), 4u + 50u * 11u);
  EXPECT_EQ(l[4].size(), 4u + 10u * 11u);
  // The second number line goes on with 51 directly after the 4-character margin.
  EXPECT_EQ(l[4].substr(4, 11), "         51");
  EXPECT_EQ(l[5].size(), 4u + 60u * 11u + 14u);
}

TEST(ListingReports, FinalParameterList) {
  auto l = Final_Outputs::Final_Parameter_Lines(params(2));
  // Five heading lines come before the parameters, so l[6] is the line of the second one. The
  // heading is written even for an empty list, as the last check shows.
  ASSERT_EQ(l.size(), 5u + 2u);
  EXPECT_EQ(l[2], "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  EXPECT_EQ(l[6].substr(0, 54), "      ->  Parameter number    2 : Par_2               ");
  EXPECT_NE(l[6].find("( +/-"), std::string::npos);
  EXPECT_EQ(l[6].substr(l[6].size() - 2), " )");
  EXPECT_EQ(Final_Outputs::Final_Parameter_Lines(params(0)).size(), 5u);
}

}  // namespace

namespace {

// The fields hold mostly different values, so that a column filled from the wrong field shows up
// in the entry text. H_Sat differs from H in its first index, 2.5 against 2, which tells the two
// sets of indices apart.
Final_Outputs::Pass_Reflection listed_reflection() {
  Final_Outputs::Pass_Reflection r;
  r.Number = 3, r.Code = 1, r.H = {2, -1, 4}, r.H_Sat = {2.5f, -1.0f, 4.0f}, r.Ivk = 1, r.Mult = 12;
  r.Fwhm = 0.123456f, r.T = 45.678f, r.d = 1.98765f, r.Corr = 2.0f, r.R3 = 3.5f, r.F2 = 77.25f;
  r.I.Icalc = 1234.5f, r.I.Iobs = 1300.2f, r.I.Sigma_Iobs = 12.345f, r.I.I_mag = 10.0f;
  r.HwG = 0.1f, r.HwL = 0.05f, r.Eta = 0.4f, r.H_R = 0.3f, r.Eta_R = 0.6f, r.Alpha = 0.25f, r.Beta = 0.03125f;
  r.Listed = true;
  return r;
}

}  // namespace

TEST(ReflectionList, EntryLayoutsByProfileCodeAndPhaseKind) {
  struct Row {
    int code, jbt, nvk, uni;
    float fwhm;
    const char* header;  // start of the column header
    const char* entry;
  };
  // The last column is 7.000000 for code 7, which is Corr * R3 = 2.0 * 3.5, and 2.000000, Corr
  // alone, in the other rows. The two rows of code 5 differ in Nvk: with 1 the entry gains the IVK
  // column and shows H_Sat where the other row has F2.
  const Row rows[] = {
      {7, 0, 0, 0, 0.123456f, "   No.  Code     H   K   L  Mult     Hw         2theta      Icalc",
       "      3   1      2  -1   4    12  0.123456      45.678     1234.5     1300.2     12.345  0.100000  0.050000"
       "  0.400000  1.987650      7.000000"},
      {11, 10, 0, 0, 0.2f, "   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Imag",
       "      3   1      2  -1   4    12   0.250      45.678     1234.5       10.0     1300.2     12.345   0.200"
       "   0.300   0.400   0.600  1.987650      2.000000"},
      {9, 0, 0, 1, 0.123456f, "   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Iobs      Sigma    HwG",
       "      3   1      2  -1   4    12     0.123      45.678     1234.5     1300.2     12.345   0.100   0.050"
       "   0.400  1.987650  0.250000  0.031250      2.000000"},
      {5, 0, 1, 0, 0.123456f, "   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M",
       "      3   1      2  -1   4    1    12  0.123456  0.400000      45.678     1234.5     1300.2     12.345"
       "  2.5000 -1.0000  4.0000  1.987650      2.000000"},
      {5, 0, 0, 0, 0.123456f, "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs",
       "      3   1      2  -1   4    12  0.123456  0.400000      45.678     1234.5     1300.2     12.345"
       "         77.2500  1.987650      2.000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    Run_Model::Control_File_Model m;
    m.Nph = 1;
    m.Npatt = 1;
    // The records are sized from Nph and Npatt, so both are set before this call and the records
    // are filled after it.
    Run_Model::Size_Records(m);
    m.Pattern(1).Uni = row.uni;
    m.Phase(1).Jbt = row.jbt;
    m.Phase(1).Nvk = row.nvk;
    m.In_Pattern(1, 1).Npr_Phase = row.code;
    Final_Outputs::Phase_Pass pass;
    pass.Refl.push_back(listed_reflection());
    pass.Refl[0].Fwhm = row.fwhm;
    pass.Refl[0].Number = 1;
    const auto lines = Final_Outputs::Reflection_List_Lines(m, 1, 1, pass);
    ASSERT_FALSE(lines.empty());
    const auto head = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("   No.", 0) == 0; });
    ASSERT_NE(head, lines.end());
    EXPECT_EQ(head->substr(0, std::string(row.header).size()), row.header);
    std::string expected = row.entry;
    // The table entries carry number 3 but the reflection was renumbered to 1, so the 7-character
    // number field is replaced before the comparison.
    expected.replace(0, 7, "      1");
    EXPECT_EQ(lines.back(), expected);
  }
}

TEST(ReflectionList, HeaderEverySixtyEntriesAndTheListingSwitch) {
  Run_Model::Control_File_Model m;
  m.Nph = 1;
  m.Npatt = 1;
  Run_Model::Size_Records(m);
  m.In_Pattern(1, 1).Npr_Phase = 5;
  Final_Outputs::Phase_Pass pass;
  for (int k = 1; k <= 130; ++k) {
    auto r = listed_reflection();
    r.Number = k;
    pass.Refl.push_back(r);
  }
  // This extra reflection must add no line, which the exact line count below confirms.
  auto unlisted = listed_reflection();
  unlisted.Listed = false;
  pass.Refl.push_back(unlisted);
  const auto lines = Final_Outputs::Reflection_List_Lines(m, 1, 1, pass);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("   No.", 0) == 0; }), 3);
  // The 130 entries start a new header at 1, 61 and 121, and each header takes two lines, giving
  // 136 lines in all.
  EXPECT_EQ(lines.size(), 130u + 3u * 2u);
  m.Pattern(1).Ioc = 0;
  EXPECT_TRUE(Final_Outputs::Reflection_List_Lines(m, 1, 1, pass).empty());
  // The name is cut to 30 characters, which ends it inside the word "than".
  const auto h = Final_Outputs::Phase_Header_Lines(12, 3, "A phase name that is longer than thirty characters");
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0], "");
  EXPECT_EQ(h[1], " " + std::string(110, '-'));
  EXPECT_EQ(h[2], " Pattern# 12 Phase No:   3 Phase name: A phase name that is longer th");
  EXPECT_EQ(h[3], h[1]);
}
