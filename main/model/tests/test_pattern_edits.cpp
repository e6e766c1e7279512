// A pattern added to and taken out of a model: the patterns behind a deleted
// one move forward with all their settings and their phase contributions.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "main/model/pattern_edits.h"
#include "main/model/phase_edits.h"
#include "main/model/run_arrays.h"

namespace {

using Run_Model::Control_File_Model;

// Three patterns told apart by their data file, weight, phase contribution
// and weighting record.
void three_patterns(Control_File_Model& m, std::ostringstream& screen) {
  m.Screen = &screen;
  m.Npatt = 3;
  m.Nph = 2;
  // The records are sized from the counts, so Npatt and Nph are set first. Arrays.WGHT is a plain
  // vector beside them and is sized by hand on the next line. It counts from 0, so pattern k has
  // its weighting record at k - 1.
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

// Each case starts from a fresh model, deletes one of three patterns and reads all three slots
// back. The later records are copied one slot forward and the last slot keeps its old content:
// deleting pattern 1 leaves d2, d3, d3. The weighting records are really shortened, which is why
// the expected names have three entries and the expected weights two.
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
    // Anm was set to the pattern's number, so the digit in the expected name gives the value: "d2"
    // in slot 1 after deleting pattern 1 means 2, and "d1" in the other two cases means 1.
    EXPECT_EQ(m.Pattern(1).Anm, c.names[0][1] - '0');  // every setting follows its pattern
    // A fatal check, because the two lines below index the vector and would read past its end if
    // it were shorter.
    ASSERT_EQ(m.Arrays.WGHT.size(), 2u);
    EXPECT_EQ(m.Arrays.WGHT[0].Coef[0], c.wght[0]);
    EXPECT_EQ(m.Arrays.WGHT[1].Coef[0], c.wght[1]);
    EXPECT_EQ(screen.str(), "");
  }
}

// Three refusals and growths in sequence on one model, with the limit 7 passed in. Extending adds
// a record but leaves Npatt alone, so the test sets the count itself before it asks again.
TEST(PatternEdits, ArraysGrowUpToTheLimitAndAModelOfOnePatternDoesNotShrink) {
  Control_File_Model m;
  std::ostringstream screen;
  three_patterns(m, screen);
  EXPECT_TRUE(Run_Model::Extend_Pattern_Arrays(m, 7));
  EXPECT_EQ(m.Arrays.WGHT.size(), 4u);
  EXPECT_EQ(m.Arrays.WGHT[2].Coef[0], 3.0f);  // the existing records kept
  // Just the count is raised here, while WGHT still holds 4 records. The refusal that follows
  // therefore comes from comparing Npatt with the limit, not from the length of the arrays.
  m.Npatt = 7;
  EXPECT_FALSE(Run_Model::Extend_Pattern_Arrays(m, 7));
  EXPECT_NE(screen.str().find("You have the maximum possible!"), std::string::npos);
  m.Npatt = 1;
  // The number in the message is what may still be taken away. One pattern has to stay, so a model
  // of one pattern has 0 to delete.
  EXPECT_FALSE(Run_Model::Reduce_Pattern_Arrays(m, 1));
  EXPECT_NE(screen.str().find("You have 0 Patterns to delete!"), std::string::npos);
}

// The byte count follows a pattern column added or removed, at the fixed
// rates per reflection row (121 added, 165 removed) and point.
TEST(PatternEdits, MemoryCountFollowsTheColumns) {
  // R and P must agree with the row and point counts in Standard_Dimensions. An added column is
  // then 121 * 20000 + 24 * 70000 = 4,100,000 bytes and a removed one 165 * 20000 + 24 * 70000 =
  // 4,980,000. The extra 4 * P in the cases is 280,000 bytes: it is counted when growing from two
  // or more patterns and when shrinking from three or more.
  const std::int64_t R = 20000, P = 70000, column = 121 * R + 24 * P, removed = 165 * R + 24 * P;
  const struct {
    int npatt;
    std::int64_t grown, reduced;  // change of the count
  } cases[] = {{1, column, 0}, {2, column + 4 * P, -removed}, {3, column + 4 * P, -removed - 4 * P},
               {79, column + 4 * P, -removed - 4 * P}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.npatt);
    Control_File_Model m;
    std::ostringstream screen;
    m.Screen = &screen;
    // The dimensions and the pattern count have to be in place before the allocation, which
    // derives the array sizes and the byte count from them. The start value is read afterwards, so
    // the checks compare differences and do not depend on the total.
    m.Dims = Run_Model::Standard_Dimensions;
    m.Npatt = c.npatt;
    Run_Model::Allocate_Run_Arrays(m);
    const std::int64_t start = m.Allocated_Memory;
    ASSERT_TRUE(Run_Model::Extend_Pattern_Arrays(m));
    EXPECT_EQ(m.Allocated_Memory - start, c.grown);
    // Npatt still has the case's value after the extension, so the reduction is judged by that
    // number and not by one more. The case of one pattern is left out because its reduction is
    // refused.
    if (c.npatt >= 2) {
      const std::int64_t before = m.Allocated_Memory;
      ASSERT_TRUE(Run_Model::Reduce_Pattern_Arrays(m, 1));
      EXPECT_EQ(m.Allocated_Memory - before, c.reduced);
    }
    Run_Model::Deallocate_Run_Arrays(m);
    // Freeing the arrays brings the count back to the fixed part rather than to zero, even though
    // the column added and the one removed were counted at different rates.
    EXPECT_EQ(m.Allocated_Memory, Run_Model::Fixed_Array_Memory);
    EXPECT_EQ(screen.str(), "");
  }
  // Refused at the limit: the count as it was; a copy counts its column.
  Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  m.Dims = Run_Model::Standard_Dimensions;
  m.Npatt = 80;
  const std::int64_t start = m.Allocated_Memory;
  EXPECT_FALSE(Run_Model::Extend_Pattern_Arrays(m));
  EXPECT_FALSE(Run_Model::Copy_Pattern(m, 1));
  EXPECT_EQ(m.Allocated_Memory, start);
  // Back to one pattern, so the copy adds the plain column of 4,100,000 bytes, as in the first
  // case above, without the extra 4 bytes per point.
  m.Npatt = 1;
  ASSERT_TRUE(Run_Model::Copy_Pattern(m, 1));
  EXPECT_EQ(m.Allocated_Memory - start, column);
}

}  // namespace

namespace {

// Three phases of 2, 1 and 3 atoms, told apart by their names and atom labels.
void three_phases(Run_Model::Control_File_Model& m) {
  m.Npatt = 1;
  m.Nph = 3;
  Run_Model::Size_Records(m);
  // The atoms of all phases lie in one list, hence the running index a below: phase 1 takes rows 1
  // and 2, phase 2 row 3, phase 3 rows 4 to 6. The label "A32" is the second atom of phase 3, in
  // row 5.
  const int nat[] = {2, 1, 3};
  int a = 0;
  for (int n = 1; n <= 3; ++n) {
    m.Phase(n).Phase_Name = "phase " + std::to_string(n);
    m.Phase(n).Nat = nat[n - 1];
    m.In_Pattern(n, 1).Phase_Contrib = n;
    for (int i = 1; i <= nat[n - 1]; ++i) m.Atom(++a).Atom_Lab = "A" + std::to_string(n) + std::to_string(i);
  }
  // Each atom's species index tells its phase and place: 10 n + i.
  m.Scattering.Atom.assign(1, {});
  // The entries are appended in the same order as the atom rows, so entry row - 1 belongs to atom
  // row. The second atom of phase 3 gets 32, which the deletion test turns back into "A32".
  for (int n = 1; n <= 3; ++n)
    for (int i = 1; i <= nat[n - 1]; ++i) m.Scattering.Atom[0].push_back({10 * n + i, 0});
}

// Deleting a phase must close the gap in three places at once: the phase records, the shared atom
// list and the species table that runs parallel to it. Without phase 2, row 3 drops out and rows 4
// to 6 become 3 to 5.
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
    // The count is lowered after the call, since the deletion needs the old count to know which
    // phases lie behind the deleted one.
    m.Nph = 2;
    for (int n = 1; n <= 2; ++n)
      EXPECT_EQ(m.Phase(n).Phase_Name, c.names[static_cast<std::size_t>(n - 1)]) << c.deleted;
    std::vector<std::string> labels;
    for (int n = 1; n <= 2; ++n)
      for (int i = 1; i <= m.Phase(n).Nat; ++i) labels.push_back(m.Atom(m.Atom_Offset(n) + i).Atom_Lab);
    EXPECT_EQ(labels, c.atoms) << c.deleted;
    std::vector<std::string> species;
    for (int i = 1; i <= static_cast<int>(labels.size()); ++i) {
      // The tens digit is the phase and the units digit the atom's place, so 31 becomes "A31". The
      // decoding holds as long as both numbers stay below 10.
      const int v = m.Scattering.Atom[0][static_cast<std::size_t>(i - 1)][0];
      species.push_back("A" + std::to_string(v / 10) + std::to_string(v % 10));
    }
    EXPECT_EQ(species, c.atoms) << "the species indices move with the atom rows, phase " << c.deleted;
    // Slot 2 receives phase 3 when phase 1 or 2 goes. When phase 3 itself is deleted, slot 2 still
    // holds phase 2.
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

namespace {

TEST(PatternEdits, CopiedPatternIsAWholeIndependentCopyBehindTheLast) {
  // The first pattern and the last one as source; with 3 the source lies directly in front of the
  // copy. The copy is read in slot 4 although Npatt is still 3.
  for (int k : {1, 3}) {
    Control_File_Model m;
    std::ostringstream screen;
    three_patterns(m, screen);
    m.Pattern(k).Glb_Code[0] = 21.0f;
    m.Pattern(k).Sets.Laue_Sets = 2;
    m.In_Pattern(1, k).Slots.Code(6) = 31.0f;
    m.Reflections.resize(3);
    m.Reflections[static_cast<std::size_t>(k - 1)].NREF = {5, 7};
    ASSERT_TRUE(Run_Model::Copy_Pattern(m, k));
    EXPECT_EQ(m.Npatt, 3) << "the caller raises the count";
    const auto& c = m.Pattern(4);
    EXPECT_EQ(c.Dat_Name, "d" + std::to_string(k));
    EXPECT_EQ(c.W_PAT, m.Pattern(k).W_PAT);
    EXPECT_EQ(c.Anm, k);
    EXPECT_EQ(c.Sets.Laue_Sets, 2);
    EXPECT_EQ(c.Glb_Code[0], 21.0f) << "codes kept: the copy refines the source's numbers";
    EXPECT_EQ(m.In_Pattern(2, 4).Phase_Contrib, k);
    EXPECT_EQ(m.In_Pattern(1, 4).Slots.Code(6), 31.0f);
    ASSERT_EQ(m.Arrays.WGHT.size(), 4u);
    EXPECT_EQ(m.Arrays.WGHT[3].Coef[0], static_cast<float>(k));
    ASSERT_EQ(m.Reflections.size(), 4u);
    EXPECT_EQ(m.Reflections[3].NREF, (std::vector<int>{5, 7}));
    // Editing the copy leaves the source alone.
    m.Pattern(4).Dat_Name = "copy";
    m.In_Pattern(1, 4).Slots.Code(6) = 0.0f;
    EXPECT_EQ(m.Pattern(k).Dat_Name, "d" + std::to_string(k));
    EXPECT_EQ(m.In_Pattern(1, k).Slots.Code(6), 31.0f);
    EXPECT_EQ(screen.str(), "");
  }
}

// Every per-pattern table of the model, compared whole with the model's own
// comparison: the copy equals its source in each, and shares none of them.
TEST(PatternEdits, CopyEqualsItsSourceInEveryTableAndSharesNone) {
  using M = Control_File_Model;
  // The slot numbers passed to both functions count from 1, so the entries on plain vectors
  // subtract 1 themselves. The edits reach into nested lists where a table has them, because
  // storage shared between copy and source would show up there.
  const struct {
    const char* table;
    std::function<bool(const M&, int, const M&, int)> same;  // slot i of a, slot j of b
    std::function<void(M&, int)> change;                      // an edit of slot k
  } tables[] = {
      {"pattern record", [](const M& a, int i, const M& b, int j) { return a.Pattern(i) == b.Pattern(j); },
       [](M& m, int k) { m.Pattern(k).Sf[0].Sf_Coef[1] += 1.0f; }},
      {"phase 1 in the pattern",
       [](const M& a, int i, const M& b, int j) { return a.In_Pattern(1, i) == b.In_Pattern(1, j); },
       [](M& m, int k) { m.In_Pattern(1, k).Spec_Hkl[0][2] += 1; }},
      {"phase 2 in the pattern",
       [](const M& a, int i, const M& b, int j) { return a.In_Pattern(2, i) == b.In_Pattern(2, j); },
       [](M& m, int k) { m.In_Pattern(2, k).Slots.Par(120) += 1.0f; }},
      {"weighting record",
       [](const M& a, int i, const M& b, int j) { return a.Arrays.WGHT[i - 1] == b.Arrays.WGHT[j - 1]; },
       [](M& m, int k) { m.Arrays.WGHT[k - 1].Coef[3] += 1.0f; }},
      {"reflection rows",
       [](const M& a, int i, const M& b, int j) { return a.Reflections[i - 1] == b.Reflections[j - 1]; },
       [](M& m, int k) { m.Reflections[k - 1].Rows[1].REFS[1] += 1.0f; }},
      {"scattering-factor tables",
       [](const M& a, int i, const M& b, int j) { return a.Scattering.Pattern[i - 1] == b.Scattering.Pattern[j - 1]; },
       [](M& m, int k) { m.Scattering.Pattern[k - 1].Species[0].Form_Coef[4] += 1.0f; }},
      {"species of the atoms",
       [](const M& a, int i, const M& b, int j) { return a.Scattering.Atom[i - 1] == b.Scattering.Atom[j - 1]; },
       [](M& m, int k) { m.Scattering.Atom[k - 1][1][1] += 1; }},
  };
  Control_File_Model m;
  std::ostringstream screen;
  three_patterns(m, screen);
  const int k = 2, c = 4;
  auto& p = m.Pattern(k);
  // The fixture has to fill what the edits above touch: Sf[0], Spec_Hkl[0], Rows[1], Species[0]
  // and the second atom of the species table must exist in the source, or the edit of the copy
  // would index an empty list.
  p.Sf.resize(2);
  p.Sf[0].Sf_Label = "Fe3+", p.Sf[0].Sf_Coef = {1.5f, 2.5f, 3.5f};
  p.Resolution.Title = "own resolution", p.Resolution.Table.n_points = 3;
  p.Corrections.N = 2, p.Corrections.A[1] = 0.5f;
  p.Sets.Files = {"a.int", "b.int"};
  p.TXV = {1.0f, 2.0f}, p.Y = {10.0f, 20.0f}, p.BKPROF = {{1.0f, 2.0f}};
  p.Glb[13] = 40.0f, p.Glb_Code[13] = 21.0f, p.Glb_Num[13] = 2;
  m.In_Pattern(1, k).Spec_Hkl = {{1, 0, 2, 0}};
  m.In_Pattern(1, k).Int_Set.File = "phase1.hkl";
  m.In_Pattern(2, k).Slots.Par(120) = 3.0f;
  m.Arrays.WGHT[k - 1].Refine = true;
  m.Reflections.resize(3);
  m.Reflections[k - 1].NREF = {1, 1};
  m.Reflections[k - 1].Rows.resize(2);
  m.Reflections[k - 1].Rows[1].REFS[1] = 33.0f;
  m.Reflections[k - 1].Corrections.Table_X = {0.1f};
  m.Scattering.Pattern.resize(3);
  m.Scattering.Pattern[k - 1].Nspe = 1;
  m.Scattering.Pattern[k - 1].Species.resize(1);
  m.Scattering.Pattern[k - 1].Species[0].Spe_Symb = "FE3+";
  m.Scattering.Pattern[k - 1].Species[0].Form_Coef[4] = 7.0f;
  m.Scattering.Atom.assign(3, std::vector<std::array<int, 2>>(2));
  m.Scattering.Atom[k - 1] = {{{1, 0}, {2, 3}}};
  // A snapshot of the whole model taken before the copy. The last check of each table compares the
  // source with it, which relies on the model's own copy being independent of the original.
  const Control_File_Model before = m;
  ASSERT_TRUE(Run_Model::Copy_Pattern(m, k));
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    // If the source equalled pattern 1 in some table, a copy wrongly taken from pattern 1 would
    // pass unnoticed. The order of the checks matters too: equality is tested before the edit that
    // breaks it.
    EXPECT_FALSE(t.same(before, k, before, 1)) << "the fixture tells the source from pattern 1";
    EXPECT_TRUE(t.same(m, c, m, k)) << "the copy equals its source";
    t.change(m, c);
    EXPECT_FALSE(t.same(m, c, m, k)) << "the edit of the copy";
    EXPECT_TRUE(t.same(m, k, before, k)) << "the source is as it was before the copy";
  }
  EXPECT_EQ(screen.str(), "");
}

TEST(PatternEdits, CopyUpToTheLimitAndNoFurther) {
  Control_File_Model m;
  std::ostringstream screen;
  three_patterns(m, screen);
  // The records and the weighting vector are both brought to 79, so that the copy lands in slot
  // 80, the highest pattern index the model accepts.
  m.Npatt = 79;
  Run_Model::Size_Records(m);
  m.Arrays.WGHT.resize(79);
  m.Pattern(2).Dat_Name = "two";
  ASSERT_TRUE(Run_Model::Copy_Pattern(m, 2));
  EXPECT_EQ(m.Pattern(80).Dat_Name, "two");
  m.Npatt = 80;
  EXPECT_FALSE(Run_Model::Copy_Pattern(m, 2));
  EXPECT_EQ(m.Pattern_Count(), 80);
  EXPECT_EQ(m.Arrays.WGHT.size(), 80u);
  EXPECT_NE(screen.str().find("You already have the maximum number of patterns allowed!"), std::string::npos);
  // The editor's own limit.
  m.Npatt = 7;
  // The third argument replaces the general limit. The model still has 80 records, so the refusal
  // again follows from Npatt having reached the limit of 7.
  EXPECT_FALSE(Run_Model::Copy_Pattern(m, 1, 7));
}

// Phase 1 of three (2, 1 and 3 atoms) copied: a fourth phase with the
// source's settings and atoms, behind the atoms of phase 3.
TEST(PhaseEdits, CopiedPhaseTakesItsAtomsBehindTheLastPhase) {
  const struct {
    int source;
    std::vector<std::string> atoms;  // rows 7.. afterwards
  } cases[] = {{1, {"A11", "A12"}}, {2, {"A21"}}, {3, {"A31", "A32", "A33"}}};
  for (const auto& c : cases) {
    Run_Model::Control_File_Model m;
    three_phases(m);
    // Replaces the values set by three_phases with plain row numbers. The first copied atom, in
    // row 7, must then carry the source's first row: for phase 3 the offset is 3, so the value is
    // 4.
    m.Scattering.Atom.assign(1, std::vector<std::array<int, 2>>(6));
    for (int i = 1; i <= 6; ++i) m.Scattering.Atom[0][static_cast<std::size_t>(i - 1)] = {i, -i};
    m.Phase(c.source).Jbt = 5;
    m.Phase(c.source).Shub_Group = 7;
    m.Atom(m.Atom_Offset(c.source) + 1).Slots.Code(1) = 41.0f;
    m.In_Pattern(c.source, 1).Slots.Code(6) = 51.0f;
    ASSERT_TRUE(Run_Model::Copy_Phase(m, c.source));
    EXPECT_EQ(m.Nph, 3) << "the caller raises the count";
    m.Nph = 4;
    EXPECT_EQ(m.Phase(4).Phase_Name, "phase " + std::to_string(c.source));
    EXPECT_EQ(m.Phase(4).Jbt, 5);
    EXPECT_EQ(m.Phase(4).Shub_Group, 7);
    EXPECT_EQ(m.In_Pattern(4, 1).Phase_Contrib, c.source);
    EXPECT_EQ(m.In_Pattern(4, 1).Slots.Code(6), 51.0f);
    std::vector<std::string> labels;
    for (int i = 1; i <= m.Phase(4).Nat; ++i) labels.push_back(m.Atom(6 + i).Atom_Lab);
    EXPECT_EQ(labels, c.atoms) << c.source;
    EXPECT_EQ(m.Atom(7).Slots.Code(1), 41.0f) << "codes kept";
    EXPECT_EQ(m.Scattering.Atom[0][6][0], m.Atom_Offset(c.source) + 1) << "species of the atom kept";
    // The phases and atoms in front do not move.
    const char* before[] = {"A11", "A12", "A21", "A31", "A32", "A33"};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(m.Atom(i).Atom_Lab, before[i - 1]);
    // Editing the copy leaves the source alone.
    m.Atom(7).Atom_Lab = "Z";
    m.Phase(4).Phase_Name = "copy";
    EXPECT_EQ(m.Atom(m.Atom_Offset(c.source) + 1).Atom_Lab, c.atoms[0]);
    EXPECT_EQ(m.Phase(c.source).Phase_Name, "phase " + std::to_string(c.source));
  }
}

TEST(PhaseEdits, CopyRefusedWhenThePhasesOrTheAtomsAreFull) {
  std::ostringstream screen;
  // Builds a model with 10 atoms in phase 1 and last_atoms in the last phase, as counts without
  // atom rows. The stream is declared outside because the returned model keeps a pointer to it.
  auto model = [&](int nph, int last_atoms) {
    Run_Model::Control_File_Model m;
    m.Screen = &screen;
    m.Nph = nph;
    Run_Model::Size_Records(m);
    m.Phase(1).Nat = 10;
    m.Phase(nph).Nat += last_atoms;
    return m;
  };
  // 830 atoms exactly: made, the last row used.
  auto m = model(15, 810);
  m.Phase(1).Phase_Name = "one";
  ASSERT_TRUE(Run_Model::Copy_Phase(m, 1));
  EXPECT_EQ(m.Phase(16).Phase_Name, "one");
  // The phases held 10 + 810 = 820 atoms, and the copy's 10 go to rows 821 to 830. Atom_Count
  // follows the rows in the list, which had none before the copy, so it is 830 although Nph has
  // not been raised.
  EXPECT_EQ(m.Atom_Count(), 830);
  EXPECT_EQ(screen.str(), "");
  // One atom more gives 821 + 10 = 831, just over the limit. No phase record may have been added
  // when the copy is refused.
  m = model(15, 811);
  EXPECT_FALSE(Run_Model::Copy_Phase(m, 1));
  EXPECT_NE(screen.str().find("The maximum number of atoms allowed was superada!"), std::string::npos);
  EXPECT_EQ(m.Phase_Count(), 15);
  // Sixteen phases: refused with the phase message, whatever the atoms.
  screen.str("");
  m = model(16, 811);
  EXPECT_FALSE(Run_Model::Copy_Phase(m, 1));
  EXPECT_EQ(screen.str().find("superada"), std::string::npos);
  EXPECT_NE(screen.str().find("You already have the maximum number of phases allowed!"), std::string::npos);
  // A phase without atoms copies no row.
  m = model(2, 0);
  m.Phase(2).Nat = 0;
  ASSERT_TRUE(Run_Model::Copy_Phase(m, 2));
  EXPECT_EQ(m.Phase(3).Nat, 0);
  // Phase 1 still claims 10 atoms, but no row was ever written for them. The count of 0 shows that
  // copying an empty phase does not lengthen the atom list.
  EXPECT_EQ(m.Atom_Count(), 0);
}

// Special reflections follow those of the phases in front: the copy's go
// behind all of them, with the source's values.
TEST(PhaseEdits, CopiedSpecialReflectionsMoveToTheCopysSlots) {
  Run_Model::Control_File_Model m;
  m.Nph = 2;
  Run_Model::Size_Records(m);
  for (int n = 1; n <= 2; ++n) m.In_Pattern(n, 1).Nsp_Ref = 1;
  auto& s = m.In_Pattern(1, 1).Slots;
  // Parameters 98 to 102 get 1 to 5 and their codes 21, 31, 41, 51, 61, so that a slot shifted by
  // one or a code mixed up with a parameter would be noticed.
  for (int i = 0; i < 5; ++i) s.Par(98 + i) = 1.0f + static_cast<float>(i), s.Code(98 + i) = 10.0f * static_cast<float>(i + 2) + 1.0f;
  ASSERT_TRUE(Run_Model::Copy_Phase(m, 1));
  m.Nph = 3;
  // A special reflection takes five slots, beginning at 98. With one in phase 1 and one in phase
  // 2, the third phase starts at 98 + 2 * 5 = 108. The copy therefore cannot keep the source's
  // slot numbers and has to move the values from 98 to 108.
  ASSERT_EQ(m.Special_Slot(3, 1, 1), 108);
  const auto& c = m.In_Pattern(3, 1).Slots;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.Par(108 + i), 1.0f + static_cast<float>(i)) << i;
    EXPECT_EQ(c.Code(108 + i), 10.0f * static_cast<float>(i + 2) + 1.0f) << i;
  }
}

}  // namespace
