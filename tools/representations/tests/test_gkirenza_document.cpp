// gkirenza's document: the lines of the .smb file and their reading back.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/work_dir.h"
#include "tools/representations/gkirenza_document.h"

namespace {

using Gkirenza::Atom;
using Gkirenza::Document;
using test_support::WorkDir;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a reader opens it; earlier content is replaced.
void write(const std::string& p, const std::string& s) { std::ofstream(p) << s; }

// Baseline that the tests copy and alter. Here polar 0 yields AXIAL and atoms_in_cell yields CEL
// on the BASIR line.
Document sample() {
  Document d;
  d.title = "Ho2BaNiO5";
  d.spg_text = "I m m m";
  d.k = {0.5, 0, 0.5};
  d.bz_label = "X";
  d.polar = 0;
  d.atoms_in_cell = true;
  d.short_output = true;
  d.atoms = {{"Ni", 0, 0, 0}, {"Ho", 0.5, 0, 0.2015}};
  return d;
}

TEST(GkirenzaDocument, LinesOfTheFile) {
  const auto l = Gkirenza::Input_File_Lines(sample());
  // The label X is padded to two characters, hence the blank that ends the KVEC line.
  const std::vector<std::string> want = {"TITLE Ho2BaNiO5", "SHORT_OUTPUT", "SPGR  I m m m",
                                         "KVEC   0.5000  0.0000  0.5000 X ", "BASIR AXIAL CEL",
                                         "ATOM Ni   Ni    0.00000  0.00000  0.00000",
                                         "ATOM Ho   Ho    0.50000  0.00000  0.20150"};
  EXPECT_EQ(l, want);
  Document g = sample();
  // A list of operators instead of a symbol turns the SPGR line into GEN. With full_reps the
  // warning takes index 3, where KVEC stands otherwise.
  g.spg_text = "-x,-y,z;-x,y,-z";
  g.full_reps = true;
  const auto lg = Gkirenza::Input_File_Lines(g);
  EXPECT_EQ(lg[2], "GEN  -x,-y,z;-x,y,-z");
  EXPECT_EQ(lg[3], "! Warning! The writing of the Irreps from the database PIR_data failed! ");
}

TEST(GkirenzaDocument, SublatticeBlocksFollowThePrefixes) {
  Document d = sample();
  d.sublattices = true;
  // Blocks follow runs of equal prefixes in atom order and are not merged: Fe_3 after O_1 opens a
  // second Fe block, giving counts 2, 1, 1. Three headers and four positions make the seven lines
  // compared.
  d.atoms = {{"Fe_1", 0.1, 0, 0}, {"Fe_2", 0.2, 0, 0}, {"O_1", 0.3, 0, 0}, {"Fe_3", 0.4, 0, 0}};
  const auto l = Gkirenza::Input_File_Lines(d);
  const std::vector<std::string> tail(l.end() - 7, l.end());
  const std::vector<std::string> want = {"SUBL Fe       2", "At     0.10000  0.00000  0.00000",
                                         "At     0.20000  0.00000  0.00000", "SUBL O        1",
                                         "At     0.30000  0.00000  0.00000", "SUBL Fe       1",
                                         "At     0.40000  0.00000  0.00000"};
  EXPECT_EQ(tail, want);
  // The prefix is empty without an underscore and also when nothing precedes it.
  EXPECT_EQ(Gkirenza::Sublattice_Prefix("Fe"), "");
  EXPECT_EQ(Gkirenza::Sublattice_Prefix("_1"), "");
}

TEST(GkirenzaDocument, WrittenFileReadsBack) {
  WorkDir w("gkirenza");
  for (bool subl : {false, true}) {
    Document d = sample();
    d.sublattices = subl;
    for (Atom& a : d.atoms) a.y = 0.123456;
    if (subl) {
      d.atoms.clear();
      // The At lines carry no label, so the reader has to rebuild Mn_1 to Mn_11 from the block
      // name and the order, two-digit numbers included.
      for (int i = 1; i <= 11; ++i) d.atoms.push_back({"Mn_" + std::to_string(i), 0.01 * i, 0.123456, 0.5});
    }
    ASSERT_TRUE(Gkirenza::Write_Input_File(d, "a.smb"));
    Document r;
    // Cleared first, so that the true checked below must come from the SHORT_OUTPUT line.
    r.short_output = false;
    EXPECT_TRUE(Gkirenza::Read_Input_Keywords(r, "a.smb").empty());
    EXPECT_EQ(r.title, d.title);
    EXPECT_EQ(r.spg_text, d.spg_text);
    // Exact comparison holds because 0.5 and 0 survive both four decimals and binary storage.
    EXPECT_EQ(r.k, d.k);
    EXPECT_EQ(r.bz_label, "X ");
    EXPECT_EQ(r.polar, 0);
    EXPECT_TRUE(r.atoms_in_cell && r.short_output);
    EXPECT_EQ(r.sublattices, subl);
    ASSERT_EQ(r.atoms.size(), d.atoms.size());
    for (std::size_t i = 0; i < d.atoms.size(); ++i) {
      EXPECT_EQ(r.atoms[i].label, d.atoms[i].label);
      // The written 0.12346 differs from 0.123456 by 4e-6, more than the tolerance, so an
      // unrounded value would fail.
      EXPECT_NEAR(r.atoms[i].y, 0.12346, 1e-6);  // five decimals
    }
  }
}

TEST(GkirenzaDocument, ReadingEdgeCases) {
  WorkDir w("gkirenza");
  struct Case {
    const char* text;
    std::array<double, 3> k;
    const char* label;
    int polar;
    std::size_t atoms;
    const char* message;
  };
  // In the first case k stays zero and 0.2 is cut to the two-character label "0.". An ATOM line
  // with two coordinates is dropped without a message, while a short At line or a missing one is
  // reported and the atoms read before it stay.
  const Case cases[] = {
      {"KVEC 0.1 0.2\nBASIR axial\n", {0, 0, 0}, "0.", 1, 0, ""},  // last number taken as label; lower case: polar
      {"KVEC 0.5 0 0 M\nATOM Fe Fe 0.1 0.2\nATOM Co Co 0.1 0.2 0.3\n", {0.5, 0, 0}, "M ", 1, 1, ""},
      {"SUBL Fe 3\nAt   0.1 0.2 0.3\nAt   0.1 0.2\nBASIR\n", {0, 0, 0}, "  ", 1, 1,
       "b.smb, line 3: three coordinates of atom 2 of sublattice Fe expected"},
      {"SUBL Fe 2\nAt   0.1 0.2 0.3\n", {0, 0, 0}, "  ", 1, 1, "b.smb: the file ends in sublattice Fe after 1 of 2"},
      {"SUBL Fe x\n", {0, 0, 0}, "  ", 1, 0, "b.smb, line 1: the number of atoms of the sublattice expected"},
  };
  for (const Case& c : cases) {
    write("b.smb", c.text);
    Document d;
    const auto m = Gkirenza::Read_Input_Keywords(d, "b.smb");
    EXPECT_EQ(d.k, c.k) << c.text;
    EXPECT_EQ(d.bz_label, c.label) << c.text;
    EXPECT_EQ(d.polar, c.polar) << c.text;
    EXPECT_EQ(d.atoms.size(), c.atoms) << c.text;
    if (*c.message) {
      // Stops here on a wrong count, since m[0] is read next.
      ASSERT_EQ(m.size(), 1u) << c.text;
      EXPECT_NE(m[0].find(c.message), std::string::npos) << m[0];
    } else {
      EXPECT_TRUE(m.empty()) << c.text;
    }
  }
}

TEST(GkirenzaDocument, NewKeepsFourFlags) {
  Document d = sample();
  // With short_output already true in the sample, these make the four flags that must survive
  // clearing.
  d.full_reps = d.extended = d.sublattices = true;
  d.name_code = "x";
  Gkirenza::Clear_Input_Data(d);
  EXPECT_TRUE(d.full_reps && d.extended && d.sublattices && d.short_output);
  EXPECT_FALSE(d.atoms_in_cell);
  // The sample holds 0, so 1 shows that clearing resets the value.
  EXPECT_EQ(d.polar, 1);
  EXPECT_TRUE(d.atoms.empty() && d.name_code.empty() && d.title.empty());
  EXPECT_EQ(d.bz_label, "  ");
}

}  // namespace
