// The profile file: header, layouts, intensity scaling and reflection marks,
// read back by a small reader that follows the file's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/job/job.h"
#include "main/outputs/prf_file.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;

// A newline at the end of the text adds no empty last element, so the sizes checked below are the
// true numbers of lines. Blank lines inside the text are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Empty fields are kept, so the result has one element more than there are tabs and an index
// always means the same column. A line without tabs gives one element.
std::vector<std::string> tabs(const std::string& l) {
  std::vector<std::string> v;
  std::size_t a = 0;
  for (std::size_t b; (b = l.find('\t', a)) != std::string::npos; a = b + 1) v.push_back(l.substr(a, b - a));
  v.push_back(l.substr(a));
  return v;
}

// A pattern of npt points from x0 in steps of 0.1, y = 100 + i, yc = y - 1,
// background 10; reflections at 2theta 11, 12, ... of the given phases.
void make_model(Control_File_Model& m, int nph, int npt, const std::vector<int>& refl_phase, int prf = 3) {
  // The counts must be set before Size_Records, because the phase and pattern filled below are
  // reached through the sized records.
  m.Nph = nph;
  m.Npatt = 1;
  Run_Model::Size_Records(m);
  m.Title = "COMM first test";
  auto& ph = m.Phase(1);
  ph.Cell_Rec.Cell_Len = {4.0f, 4.0f, 5.0f};
  ph.Cell_Rec.Cell_Ang = {90.0f, 90.0f, 120.0f};
  ph.SpG_Symbol = "P -3 m 1";
  auto& p = m.Pattern(1);
  p.Prf = prf;
  p.Lambda = {1.5406f, 1.5406f};
  p.TSAMP = 295.0f;
  p.Glb[0] = 0.05f;
  p.NPTS = npt;
  for (int i = 0; i < npt; ++i) {
    p.TXV.push_back(10.0f + 0.1f * static_cast<float>(i));
    p.Y.push_back(100.0f + static_cast<float>(i));
    p.YC.push_back(99.0f + static_cast<float>(i));
    p.BK.push_back(10.0f);
  }
  // TXV ends one element longer than NPTS. The number of points written therefore has to follow
  // NPTS and not the size of this vector.
  p.TXV.push_back(0.0f);
  m.Reflections.resize(1);
  auto& r = m.Reflections[0];
  // NREF has 16 slots, one per phase from 1, and is counted up along with the rows so that the two
  // agree. A phase number in refl_phase above 16 would write past its end.
  r.NREF.assign(16, 0);
  for (std::size_t k = 0; k < refl_phase.size(); ++k) {
    Run_Model::Reflection_Row row;
    row.Phase = refl_phase[k];
    row.H = {1, 0, static_cast<int>(k)};
    row.REFS[1] = 11.0f + static_cast<float>(k);
    row.REFS[3] = 2.0f;
    r.Rows.push_back(row);
    ++r.NREF[static_cast<std::size_t>(row.Phase - 1)];
  }
}

// The model is not const because the writer may change the pattern's Prf, which the fallback test
// relies on. The range handed over is the whole reflection list, from 1 to the number of rows.
std::string prf(Control_File_Model& m, float ymax, float bmin = 10.0f) {
  std::ostringstream out;
  const int nref = static_cast<int>(m.Reflections[0].Rows.size());
  EXPECT_TRUE(Final_Outputs::Write_Prf_File(m, out, 1, nref, 0, bmin, ymax));
  return out.str();
}

TEST(ProfileFile, LayoutThreeHeaderPointsAndReflections) {
  Control_File_Model m;
  make_model(m, 2, 5, {1, 1, 2});
  auto& p = m.Pattern(1);
  p.Nex = 1;
  // The limits are copied from the points instead of typed as 10.1 and 10.2, so they equal the
  // stored floats exactly and the inclusive ends are really tested.
  p.Excl_Low = {p.TXV[1]};
  p.Excl_High = {p.TXV[2]};  // points 2 and 3, both ends included
  const auto l = lines_of(prf(m, 200.0f));
  ASSERT_EQ(l.size(), 5u + 5u + 3u);
  EXPECT_EQ(l[0],
            " first test    CELL:    4.00000   4.00000   5.00000   90.0000   90.0000  120.0000   SPGR: P -3 m 1  "
            "             TEMP:    295.00");
  EXPECT_EQ(l[1], "  2      5     1.54060     1.54060     0.05000     0.00000     0.00000    0");
  EXPECT_EQ(l[2], "     2     1     0     0     1");
  EXPECT_EQ(l[3], "      10.10000      10.20000");
  EXPECT_EQ(l[4], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  EXPECT_EQ(l[4].size(), 46u);
  // E = 200: three decimals; difference and background offsets by E/4 and Bmin/4.
  EXPECT_EQ(l[5], "     10.0000\t 100.000\t  99.000\t -49.000\t   7.500");
  // Points 2 and 3 are excluded, so their difference counts as 0 and just the offset of -200/4
  // remains. Point 4 is outside the region and shows 103 - 102 - 50 = -49 again.
  EXPECT_EQ(tabs(l[6])[3], " -50.000");
  EXPECT_EQ(tabs(l[7])[3], " -50.000");
  EXPECT_EQ(tabs(l[8])[3], " -49.000");
  // Reflections: position plus zero, empty columns, mark row -(phase-1)*step.
  EXPECT_EQ(l[10], "     11.0500\t        \t        \t        \t        \t       0\t(  1  0  0)\t  0  1");
  EXPECT_EQ(l[12].substr(0, 12), "     13.0500");
  EXPECT_EQ(tabs(l[12])[5], "     -12");  // step = trunc(200 / 16)
}

TEST(ProfileFile, IntensityScaleAndDecimals) {
  struct Row {
    float ymax;
    const char* yobs;  // point 1, Yobs = 100
    int posr;          // mark row of phase 2
  };
  // From a maximum of 1e6 on, intensities are divided by 10, so Yobs 100 is written as 10 and
  // 2.5e6 gives a mark step of 250000/16 = 15625. The rows at 99.9, 100 and 99999 are not scaled
  // and show four, three and one decimals. The step is cut, not rounded: 99999/16 = 6249.9 gives
  // 6249.
  const Row rows[] = {{2.5e6f, "     10.", -15625}, {99.9f, "100.0000", -6}, {100.0f, " 100.000", -6},
                      {99999.0f, "   100.0", -6249}, {1.0e6f, "     10.", -6250}};
  for (const auto& r : rows) {
    Control_File_Model m;
    make_model(m, 2, 2, {2});
    const auto l = lines_of(prf(m, r.ymax));
    EXPECT_EQ(tabs(l[4])[1], r.yobs) << r.ymax;
    // Four heading lines and two points come before the only reflection, which is therefore l[6].
    // Being of phase 2, it is marked one step below zero.
    EXPECT_EQ(std::stoi(tabs(l[6])[5]), r.posr) << r.ymax;
  }
}

TEST(ProfileFile, SideBySideLayoutAndFallback) {
  Control_File_Model m;
  make_model(m, 1, 4, {1, 1, 1}, -3);
  auto l = lines_of(prf(m, 200.0f));
  // Each reflection shares a line with a point, so the number of lines after the heading is that
  // of the points, not the sum of both. The three reflections fill lines l[4] to l[6], and the
  // fourth point is left with its own five fields.
  ASSERT_EQ(l.size(), 4u + 4u);
  EXPECT_EQ(l[2], "    3    0    0");
  EXPECT_EQ(l[3].size(), 52u);
  EXPECT_EQ(l[4], "     10.0000\t 100.000\t  99.000\t -49.000\t   7.500\t     11.0500\t       0\t(  1  0  0)\t  0  1");
  EXPECT_EQ(tabs(l[6]).size(), 9u);
  EXPECT_EQ(tabs(l[7]).size(), 5u);  // the last point alone
  EXPECT_EQ(m.Pattern(1).Prf, -3);
  // More reflections than points: layout 3, and Prf 3 from then on.
  Control_File_Model f;
  // Three reflections cannot be placed beside two points, so the file has separate reflection
  // lines, and the model itself is changed to match.
  make_model(f, 1, 2, {1, 1, 1}, -3);
  l = lines_of(prf(f, 200.0f));
  EXPECT_EQ(l[3].size(), 46u);
  EXPECT_EQ(l.size(), 4u + 2u + 3u);
  EXPECT_EQ(f.Pattern(1).Prf, 3);
  // Another switch (a step layout too narrow for the pattern) gets the point layout.
  f.Pattern(1).Prf = 1;
  std::ostringstream other;
  EXPECT_TRUE(Final_Outputs::Write_Prf_File(f, other, 1, 3, 0, 0.0f, 200.0f));
  EXPECT_EQ(lines_of(other.str()).size(), 4u + 2u + 3u);
}

TEST(ProfileFile, NinePhasesTwoCountLinesAndPhaseTenMarks) {
  Control_File_Model m;
  make_model(m, 10, 3, {1, 9, 10});
  const auto l = lines_of(prf(m, 160.0f));
  std::string first = "     1";
  for (int k = 0; k < 15; ++k) first += "     0";
  // The counts run 16 to a line. Ten phases have ten counts and ten zeros, here ordered as eight
  // of each on the first line, then two of each for phases 9 and 10, followed by the number of
  // excluded regions.
  EXPECT_EQ(l[2], first);
  EXPECT_EQ(l[3], "     1     1     0     0     0");
  // The index adds up four heading lines, the second count line, three points and two earlier
  // reflections. The step is 160/16 = 10, so phase 10 is marked at -90.
  EXPECT_EQ(std::stoi(tabs(l[4 + 1 + 3 + 2])[5]), -9 * 10);
}

TEST(ProfileFile, TimeOfFlightAndEnergyPositions) {
  struct Row {
    int uni, npr, prf;
    const char* heading;
    float position;
  };
  // T = 11, d = 2, Zero 0.05, Zero_i 0.5, Dtt2 0.2, Dtt2_i 0.2.
  const Row rows[] = {{1, 7, 3, " T.O.F.", 11.0f + 0.55f + 0.4f * 4.0f},
                      {1, 10, 3, " T.O.F.", 11.0f},
                      {2, 7, 3, " Energy", 11.0f + 0.05f + 0.4f / 4.0f},
                      {2, 7, -3, " Energy", 11.0f + 0.05f + 0.4f / 4.0f}};
  for (const auto& r : rows) {
    Control_File_Model m;
    make_model(m, 1, 3, {1}, r.prf);
    auto& p = m.Pattern(1);
    p.Uni = r.uni;
    p.Npr = r.npr;
    p.Zero_i = 0.5f;
    p.Glb[2] = 0.2f;
    p.Dtt2_i = 0.2f;
    const auto l = lines_of(prf(m, 200.0f));
    EXPECT_EQ(std::stoi(l[1].substr(70)), r.uni);
    // The heading shows the sum of both zeros in every row, even where the position does not use
    // it.
    EXPECT_EQ(l[1].substr(34, 12), "     0.55000");
    EXPECT_EQ(tabs(l[3])[0], r.heading);
    // With separate lines the reflection is the last line and its position the first field. Side
    // by side, the last line is a bare point, so the record is taken from the first point's line,
    // where the position follows the five point fields.
    const auto& rec = tabs(l.back().find('(') != std::string::npos ? l.back() : l[4]);
    const std::string pos = r.prf == 3 ? rec[0] : rec[5];
    EXPECT_NEAR(std::stof(pos), r.position, 1e-4) << r.uni << ' ' << r.npr << ' ' << r.prf;
  }
}

// Line 4 of the step layout holds the total conversion coefficients of a
// time-of-flight or energy pattern: refined plus instrumental terms.
TEST(ProfileFile, StepLayoutLineFourTotals) {
  namespace fs = std::filesystem;
  test_support::WorkDir wd("prf-step-totals");
  for (int uni : {1, 2}) {
    Control_File_Model m;
    make_model(m, 1, 3, {1}, 1);
    m.Job_Code = "job";
    auto& p = m.Pattern(1);
    p.Uni = uni;
    p.Zero_i = 0.5f;
    p.Glb[1] = 6000.0f, p.Dtt1_i = 12.5f;
    p.Glb[2] = 0.2f, p.Dtt2_i = 0.1f;
    Refinement_Job::Job job;
    Final_Outputs::Profile_File_Step(job, m, 1, 1, 10.0f, 200.0f);
    const auto l = lines_of(test_support::file_text("job.prf"));
    ASSERT_GT(l.size(), 3u);
    // The totals are 0.05 + 0.5, 6000 + 12.5 and 0.2 + 0.1. They stand in fields of 10 characters
    // with no blank guaranteed between them, so 6012.50000 touches its neighbour and the line has
    // to be read by position.
    EXPECT_EQ(l[3].substr(30), "   0.550006012.50000   0.30000") << uni;
  }
}

TEST(ProfileFile, FinalOutputStepByProfileSwitch) {
  namespace fs = std::filesystem;
  test_support::WorkDir wd("prf-step");
  struct Row {
    int prf, npatt;
    const char* file;  // written, or blank
    const char* screen;  // part of the screen line, or blank for none
  };
  const Row rows[] = {{3, 1, "job.prf", ""},
                      {-3, 2, "job_2.prf", ""},
                      {1, 1, "job.prf", ""},
                      {7, 1, "job_2.agr", ""},
                      {9, 1, "job.prf", ""},  // no layout: opened and left empty
                      {0, 1, "", ""}};
  for (const auto& r : rows) {
    // The directory is emptied for each row, because the check below compares its whole content
    // with the one file expected.
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    Control_File_Model m;
    make_model(m, 1, 4, {1, 1}, r.prf);
    m.Job_Code = "job";
    std::ostringstream screen;
    m.Screen = &screen;
    Refinement_Job::Job job;
    // The row's npatt decides just the numbering of the file name. The model has two patterns in
    // every row and the step is run for the second, so the unnumbered name job.prf is also
    // expected for pattern 2.
    job.Numbering = r.npatt > 1;
    m.Npatt = 2;
    // Pattern 2 is a copy of pattern 1 with its reflections and phase settings, so it has the same
    // Prf and the expected contents can be worked out from make_model.
    m.patterns.push_back(m.Pattern(1));
    m.Reflections.push_back(m.Reflections[0]);
    m.in_pattern[0].push_back(m.in_pattern[0][0]);
    Final_Outputs::Profile_File_Step(job, m, 2, 2, 10.0f, 200.0f);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename().string());
    if (*r.file) {
      ASSERT_EQ(files, std::vector<std::string>{r.file}) << r.prf;
      // The expected text is tied to a place in the file: at its very start for switch 7, and
      // directly after the first line for switch 1. For 3 the file has four heading lines, four
      // points and two reflections, while for -3 the reflections share the lines of the points.
      if (r.prf == 7)
        EXPECT_EQ(test_support::file_text(r.file).rfind("# Grace project file\n#\n@version 50110\n", 0), 0u);
      else if (r.prf == 1)
        EXPECT_EQ(test_support::file_text(r.file).find("\n3111   1.0000"), lines_of(test_support::file_text(r.file))[0].size());
      else if (r.prf == 9)
        EXPECT_EQ(test_support::file_text(r.file), "");
      else
        EXPECT_EQ(lines_of(test_support::file_text(r.file)).size(), r.prf == 3 ? 4u + 4u + 2u : 4u + 4u);
    } else {
      EXPECT_TRUE(files.empty()) << r.prf;
    }
    if (*r.screen)
      EXPECT_NE(screen.str().find(r.screen), std::string::npos) << screen.str();
    else
      EXPECT_EQ(screen.str(), "") << r.prf;
  }
}

}  // namespace
