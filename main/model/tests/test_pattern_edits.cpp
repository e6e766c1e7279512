// A pattern added to and taken out of a model: the patterns behind a deleted
// one move forward with all their settings and their phase contributions.
#include <gtest/gtest.h>

#include <sstream>

#include "main/model/pattern_edits.h"
#include "main/model/phase_edits.h"

namespace {

using Run_Model::Control_File_Model;

// Three patterns told apart by their data file, weight, phase contribution
// and weighting record.
void three_patterns(Control_File_Model& m, std::ostringstream& screen) {
  m.Screen = &screen;
  m.Npatt = 3;
  m.Nph = 2;
  Run_Model::Size_Records(m);
  m.Arrays.WGHT.resize(3);
  for (int k = 1; k <= 3; ++k) {
    m.Pattern(k).Dat_Name = "d" + std::to_string(k);
    m.Pattern(k).W_PAT = 0.1f * static_cast<float>(k);
    m.Pattern(k).Anm = k;
    m.In_Pattern(2, k).Phase_Contrib = k;
    m.Arrays.WGHT[static_cast<std::size_t>(k - 1)].Coef[0] = static_cast<float>(k);
  }
}

TEST(PatternEdits, DeletedPatternIsReplacedByTheOnesBehindIt) {
  const struct {
    int deleted;
    std::array<const char*, 3> names;  // slots 1..3 afterwards
    std::array<int, 3> contrib;
    std::array<float, 2> wght;
  } cases[] = {{1, {"d2", "d3", "d3"}, {2, 3, 3}, {2, 3}},
               {2, {"d1", "d3", "d3"}, {1, 3, 3}, {1, 3}},
               {3, {"d1", "d2", "d3"}, {1, 2, 3}, {1, 2}}};  // the last: nothing moves
  for (const auto& c : cases) {
    Control_File_Model m;
    std::ostringstream screen;
    three_patterns(m, screen);
    Run_Model::Delete_Pattern(m, c.deleted);
    EXPECT_EQ(m.Npatt, 3) << "the caller lowers the count";
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.Pattern(k).Dat_Name, c.names[static_cast<std::size_t>(k - 1)]) << c.deleted << " " << k;
      EXPECT_EQ(m.In_Pattern(2, k).Phase_Contrib, c.contrib[static_cast<std::size_t>(k - 1)]) << c.deleted << " " << k;
    }
    EXPECT_EQ(m.Pattern(1).Anm, c.names[0][1] - '0');  // every setting follows its pattern
    ASSERT_EQ(m.Arrays.WGHT.size(), 2u);
    EXPECT_EQ(m.Arrays.WGHT[0].Coef[0], c.wght[0]);
    EXPECT_EQ(m.Arrays.WGHT[1].Coef[0], c.wght[1]);
    EXPECT_EQ(screen.str(), "");
  }
}

TEST(PatternEdits, ArraysGrowUpToTheLimitAndAModelOfOnePatternDoesNotShrink) {
  Control_File_Model m;
  std::ostringstream screen;
  three_patterns(m, screen);
  EXPECT_TRUE(Run_Model::Extend_Pattern_Arrays(m, 7));
  EXPECT_EQ(m.Arrays.WGHT.size(), 4u);
  EXPECT_EQ(m.Arrays.WGHT[2].Coef[0], 3.0f);  // the existing records kept
  m.Npatt = 7;
  EXPECT_FALSE(Run_Model::Extend_Pattern_Arrays(m, 7));
  EXPECT_NE(screen.str().find("You have the maximum possible!"), std::string::npos);
  m.Npatt = 1;
  EXPECT_FALSE(Run_Model::Reduce_Pattern_Arrays(m, 1));
  EXPECT_NE(screen.str().find("You have 0 Patterns to delete!"), std::string::npos);
}

}  // namespace

namespace {

// Three phases of 2, 1 and 3 atoms, told apart by their names and atom labels.
void three_phases(Run_Model::Control_File_Model& m) {
  m.Npatt = 1;
  m.Nph = 3;
  Run_Model::Size_Records(m);
  const int nat[] = {2, 1, 3};
  int a = 0;
  for (int n = 1; n <= 3; ++n) {
    m.Phase(n).Phase_Name = "phase " + std::to_string(n);
    m.Phase(n).Nat = nat[n - 1];
    m.In_Pattern(n, 1).Phase_Contrib = n;
    for (int i = 1; i <= nat[n - 1]; ++i) m.Atom(++a).Atom_Lab = "A" + std::to_string(n) + std::to_string(i);
  }
}

TEST(PhaseEdits, DeletedPhaseTakesItsAtomsAndTheLaterPhasesMoveForward) {
  const struct {
    int deleted;
    std::array<const char*, 2> names;
    std::vector<std::string> atoms;
  } cases[] = {{1, {"phase 2", "phase 3"}, {"A21", "A31", "A32", "A33"}},
               {2, {"phase 1", "phase 3"}, {"A11", "A12", "A31", "A32", "A33"}},
               {3, {"phase 1", "phase 2"}, {"A11", "A12", "A21"}}};
  for (const auto& c : cases) {
    Run_Model::Control_File_Model m;
    three_phases(m);
    Run_Model::Delete_Phase(m, c.deleted);
    m.Nph = 2;
    for (int n = 1; n <= 2; ++n)
      EXPECT_EQ(m.Phase(n).Phase_Name, c.names[static_cast<std::size_t>(n - 1)]) << c.deleted;
    std::vector<std::string> labels;
    for (int n = 1; n <= 2; ++n)
      for (int i = 1; i <= m.Phase(n).Nat; ++i) labels.push_back(m.Atom(m.Atom_Offset(n) + i).Atom_Lab);
    EXPECT_EQ(labels, c.atoms) << c.deleted;
    EXPECT_EQ(m.In_Pattern(2, 1).Phase_Contrib, c.deleted == 3 ? 2 : 3) << c.deleted;
  }
  Run_Model::Control_File_Model none;
  std::ostringstream screen;
  none.Screen = &screen;
  none.Nph = 0;
  Run_Model::Delete_Phase(none, 1);
  EXPECT_NE(screen.str().find("None phase is defined at the moment!"), std::string::npos);
}

}  // namespace
