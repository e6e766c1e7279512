// CIF files as users write them: loop order, tabs, CR LF, blank lines, case,
// quotes, text fields, operator loops, and the faults that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/io/structure_files/cif_document.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"
#include "tests/support/lines.h"

namespace sf = TELK_Structure_Files;
namespace cs = TELK_Crystallographic_Symmetry;

namespace {

// Drives the CIF reader at three levels: fixture files through read_structure, text built in
// memory through Read_CIF_Structure, and bare tokens through cif::Parse, Parse_Text and Number.
// Structure results come back in a Read, but success or failure sits in the global Err_XtalFile
// and its message, so a test looks at them before it starts the next read. The in-memory helpers
// clear that state before they read. Token tests find theirs in the Document's ok and error
// instead.
const std::string kDir = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/cif_faults/";

using sf_test::Read;

Read read_file(const std::string& name) { return sf_test::read_structure(kDir + name, "CIF"); }

// Writes a blank after every atom, the last one too, so the expected strings end in a blank. One
// comparison then checks the number, order, labels and elements of the sites.
std::string labels(const Read& r) {
  std::string s;
  for (const auto& a : r.atoms.Atoms) s += a.Label + "/" + a.Chem_Symbol + " ";
  return s;
}

}  // namespace

TEST(CifFiles, LayoutsUsersWrite) {
  struct Case {
    const char* file;
    const char* sites;  // label/element of every site
    float a;
  };
  const Case cases[] = {
      {"aniso_first.cif", "Fe1/Fe O1/O ", 5.0f},   {"text_field.cif", "Na1/Na Cl1/Cl ", 4.0f},
      {"tabs.cif", "Si1/Si O1/O O2/O ", 5.5f},     {"crlf.cif", "Cu1/Cu Cu2/Cu ", 3.0f},
      {"blank_after_header.cif", "Zn1/Zn S1/S ", 5.0f}, {"upper_tags.cif", "Mg1/Mg ", 6.0f},
      {"quoted_labels.cif", "C(11)/C O'1/O Cl2/Cl ", 7.0f},
  };
  for (const auto& c : cases) {
    const Read r = read_file(c.file);
    EXPECT_FALSE(sf::Err_XtalFile) << c.file << ": " << sf::Err_XtalFile_Mess;
    EXPECT_EQ(labels(r), c.sites) << c.file;
    EXPECT_FLOAT_EQ(r.cell.Cell_Len[0], c.a) << c.file;
  }
  // the anisotropic loop before the sites still belongs to its atom, s.u. converted alike
  const Read r = read_file("aniso_first.cif");
  // Stops the test here if the count is wrong, since atoms 0 and 1 are indexed below.
  ASSERT_EQ(r.atoms.Natoms, 2);
  const auto& fe = r.atoms.Atoms[0];
  EXPECT_EQ(fe.Therm_Type, "aniso");
  EXPECT_EQ(fe.Aniso_Type, "beta");
  // Value and s.u. are multiplied by the same factor when U becomes beta, so their ratio is that
  // of the file: a U of 0.020(2) gives 0.1 whatever the cell.
  EXPECT_NEAR(fe.Aniso_Sigma[0] / fe.Aniso[0], 0.1, 1e-5);
  EXPECT_NEAR(fe.Aniso_Sigma[1] / fe.Aniso[1], 0.1, 1e-5);
  EXPECT_EQ(fe.Sfac_Symbol, "Fe3+");
  EXPECT_EQ(r.atoms.Atoms[1].Therm_Type, "isotr");
  // B is 8 pi^2 U, and 8 pi^2 is 78.95683, so an s.u. of 0.002 on U becomes about 0.158 on B.
  EXPECT_NEAR(r.atoms.Atoms[1].Biso_Sigma, 0.002 * 78.95683, 1e-5);
  EXPECT_NEAR(r.atoms.Atoms[1].Occ, 0.5, 1e-6);  // general position of P21/c
  EXPECT_NEAR(read_file("upper_tags.cif").atoms.Atoms[0].Biso, 0.5, 1e-6);
}

TEST(CifFiles, OperatorsMakeTheGroup) {
  // origin choice 2 of P n n n by its operators, whatever the symbol says
  const Read r = read_file("operators_win.cif");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.spg.General_Multip, 8);
  EXPECT_EQ(r.spg.Spg_Num, 48);
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 2);  // 1/4,1/4,1/4 is the centre's 2a site in this origin
  // Occ is the site occupancy times multiplicity over group order: 1 * 2/8 = 0.25 for a full site.
  EXPECT_NEAR(r.atoms.Atoms[0].Occ, 0.25, 1e-6);
  const Read h = read_file("rhombohedral_ops.cif");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(h.spg.General_Multip, 6);
  // The first atom is left in place by all six operators and so has multiplicity 1; the second is
  // moved by each of them and has 6.
  EXPECT_EQ(h.atoms.Atoms[0].Mult, 1);
  EXPECT_EQ(h.atoms.Atoms[1].Mult, 6);
}

TEST(CifFiles, FaultsAreErrorsWithFileAndLine) {
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"bad_symbol.cif", "'Q 4 4' at line 5"},
      {"bad_operator.cif", "operators at line 7"},
      {"unclosed_quote.cif", "line 3"},
      {"short_row.cif", "line 4"},
  };
  for (const auto& c : cases) {
    const Read r = read_file(c.file);
    EXPECT_TRUE(sf::Err_XtalFile) << c.file;
    // The message must carry both the fault's own text and, checked next, the file name. A
    // multiplicity of 0 shows that no group was left behind by the failed read.
    EXPECT_NE(sf::Err_XtalFile_Mess.find(c.says), std::string::npos) << c.file << ": " << sf::Err_XtalFile_Mess;
    EXPECT_NE(sf::Err_XtalFile_Mess.find(c.file), std::string::npos) << sf::Err_XtalFile_Mess;
    EXPECT_EQ(r.spg.General_Multip, 0) << c.file;
  }
}

TEST(CifTokens, BlocksFramesLoopsAndValues) {
  const auto lines = test_support::lines_of(
      "# comment\n"
      "data_one\n"
      "_a 'it''s'  # quote inside a word is not a closing quote\n"
      "_b \"x y\"\n"
      "_c\n;\nline 1\nline 2\n;\n"
      "save_frame1\n_d 4\nsave_\n"
      "loop_ _t1 _t2 1 2 3 4\n"
      "_e ?\n_f '?' _k [0 0 1/2]\n"
      "data_two\n_g 5\n");
  TELK_Structure_Files::cif::Document doc;
  TELK_Structure_Files::cif::Parse(lines, 1, static_cast<int>(lines.size()), doc);
  ASSERT_TRUE(doc.ok) << doc.error;
  // Block 0 holds whatever stands before the first data_ line, so it exists even when that is only
  // a comment, and the named blocks start at index 1.
  ASSERT_EQ(doc.blocks.size(), 3u);
  const auto& b = doc.blocks[1];
  EXPECT_EQ(b.name, "one");
  EXPECT_EQ(b.find("_a")->text(), "it''s");
  EXPECT_EQ(b.find("_b")->text(), "x y");
  // The text starts right after the opening semicolon, whose line is otherwise empty, hence the
  // leading newline. The newline before the closing semicolon is not part of the value.
  EXPECT_EQ(b.find("_c")->text(), "\nline 1\nline 2");
  EXPECT_EQ(b.find("_d"), nullptr);  // inside the save frame
  ASSERT_EQ(b.frames.size(), 1u);
  EXPECT_EQ(b.frames[0].find("_d")->text(), "4");
  ASSERT_NE(b.find_loop("_t2"), nullptr);
  EXPECT_EQ(b.find_loop("_t2")->rows(), 2u);
  EXPECT_EQ(b.column("_t2")[1].text(), "4");
  EXPECT_TRUE(b.find("_e")->missing());
  // Only a bare ? means missing. The quoted one is an ordinary string, so a value has to remember
  // that it was quoted.
  EXPECT_FALSE(b.find("_f")->missing());
  // A bracketed value stays whole although it contains blanks.
  EXPECT_EQ(b.find("_k")->text(), "[0 0 1/2]");
  EXPECT_EQ(doc.blocks[2].find("_g")->line, 17);

  // In turn: a tag followed by another tag instead of its value, a value without a tag, a text
  // field never closed, and a loop row with one value for two tags.
  for (const char* bad : {"data_x\n_a\n_b 1\n", "data_x\n1 2\n", "data_x\n_a\n;\nopen\n", "data_x\nloop_\n_a _b\n1\n"}) {
    const auto l = test_support::lines_of(bad);
    TELK_Structure_Files::cif::Parse(l, 1, static_cast<int>(l.size()), doc);
    EXPECT_FALSE(doc.ok) << bad;
    EXPECT_EQ(doc.error.rfind("line ", 0), 0u) << doc.error;
  }
}

// Long bare words end at any CIF blank, tested eight characters at a time;
// other control characters and bytes above 127 stay inside the word.
TEST(CifTokens, LongBareWordsInLoopRows) {
  // The first word is 16 characters, two full groups of eight, so its tab opens the next group;
  // \x01 is the eighth character of its word. That literal is split after \x01 because a hex
  // escape would otherwise take in the digits that follow. Vertical tab and form feed separate
  // words here, and loop_x is a value although it begins like a keyword.
  const std::string text =
      "data_w\r\nloop_\r\n_x _y _z\r\n"
      "abcdefghijklmnop\t0.123456789(12)\vq\r\n"
      "0123456\x01" "89abcdef \xc3\xa9t\xc3\xa9_long_word\f loop_x\r\n"
      "data_tail\n";
  TELK_Structure_Files::cif::Document doc;
  TELK_Structure_Files::cif::Parse_Text(text, doc);
  ASSERT_TRUE(doc.ok) << doc.error;
  const auto* l = doc.blocks[1].find_loop("_y");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->rows(), 2u);
  const std::vector<std::string> want{"abcdefghijklmnop", "0.123456789(12)", "q",
                                      "0123456\x01" "89abcdef", "\xc3\xa9t\xc3\xa9_long_word", "loop_x"};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(l->values[k].text(), want[k]) << k;
    EXPECT_EQ(l->values[k].line, k < 3 ? 4 : 5) << k;
  }
  EXPECT_EQ(doc.blocks.size(), 3u);
}

TEST(CifTokens, Numbers) {
  struct Case {
    const char* text;
    bool ok;
    double v, su;
  };
  // The s.u. counts units of the last digit written, scaled by the exponent: in 1.5e2(3) that
  // digit is worth 0.1 * 100 = 10, which gives 30, and in .25(10) it is worth 0.01, which gives
  // 0.1.
  const Case cases[] = {{"1.234(5)", true, 1.234, 0.005}, {"-0.5", true, -0.5, 0.0},     {"12(3)", true, 12, 3},
                        {"1.5e2(3)", true, 150, 30},       {"+.25(10)", true, 0.25, 0.1}, {"?", false, 0, 0},
                        {"1.2(", false, 0, 0},             {"abc", false, 0, 0},          {"1.2(3)x", false, 0, 0}};
  for (const auto& c : cases) {
    // Starting from -1 shows that Number also writes zeros to both results when it refuses the
    // text.
    double v = -1.0;
    double su = -1.0;
    EXPECT_EQ(TELK_Structure_Files::cif::Number(c.text, v, su), c.ok) << c.text;
    EXPECT_NEAR(v, c.v, 1e-12) << c.text;
    EXPECT_NEAR(su, c.su, 1e-12) << c.text;
  }
}

TEST(CifFiles, RhombohedralSymbolFollowsTheCell) {
  auto text = [](const char* cell) {
    return std::string("data_r\n") + cell +
           "_symmetry_space_group_name_H-M 'R -3 c'\n"
           "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nAl1 0 0 0\n";
  };
  auto read = [](const std::string& t) {
    const auto lines = test_support::lines_of(t);
    Read r;
    sf::Init_Err_XtalFile();
    sf::Read_CIF_Structure(lines, static_cast<int>(lines.size()), r.cell, r.spg, r.atoms);
    return r;
  };
  const Read hex = read(text("_cell_length_a 4.76\n_cell_length_b 4.76\n_cell_length_c 12.99\n"
                             "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"));
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  // 12 operators times the 3 lattice points of the hexagonal R cell.
  EXPECT_EQ(hex.spg.General_Multip, 36);
  const Read rho = read(text("_cell_length_a 5.13\n_cell_length_b 5.13\n_cell_length_c 5.13\n"
                             "_cell_angle_alpha 55.3\n_cell_angle_beta 55.3\n_cell_angle_gamma 55.3\n"));
  // rhombohedral axes: 12 operators, never the 36 of the hexagonal setting
  if (sf::Err_XtalFile) {
    // Two outcomes pass: a refusal that names the rhombohedral setting, or the group in that
    // setting. Silent use of the hexagonal one fails.
    EXPECT_NE(sf::Err_XtalFile_Mess.find("R -3 c :R"), std::string::npos) << sf::Err_XtalFile_Mess;
  } else {
    EXPECT_EQ(rho.spg.General_Multip, 12);
    // The origin is a -3 site of order 6, so 12/6 = 2 positions.
    EXPECT_EQ(rho.atoms.Atoms[0].Mult, 2);
  }
}

namespace {

// The text has no space group symbol, so the group can come only from the operators. Each is
// quoted to stay one value, and the atom sits at a general position.
Read read_operators(const std::vector<const char*>& ops) {
  std::string t = "data_r\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n";
  for (const char* o : ops) t += std::string("'") + o + "'\n";
  t += "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nAl1 0.1 0.2 0.3\n";
  const auto lines = test_support::lines_of(t);
  Read r;
  sf::Init_Err_XtalFile();
  sf::Read_CIF_Structure(lines, static_cast<int>(lines.size()), r.cell, r.spg, r.atoms);
  return r;
}

}  // namespace

TEST(CifFiles, OperatorsOfAnotherBasis) {
  // R 3 in the basis -a-c,b,a as cctbx writes it: components of four terms
  // ("-x-y+z+1/3") and coefficients with "*" ("2*x")
  const Read r = read_operators({"x,y,z",
                       "x,x-z,2*x+y-z",
                       "x,-x-y+z,x-y",
                       "x+1/3,y+2/3,z+2/3",
                       "x+1/3,x-z+2/3,2*x+y-z+2/3",
                       "x+1/3,-x-y+z+2/3,x-y+2/3",
                       "x+2/3,y+1/3,z+1/3",
                       "x+2/3,x-z+1/3,2*x+y-z+1/3",
                       "x+2/3,-x-y+z+1/3,x-y+1/3"});
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.spg.Spg_Num, 146);
  EXPECT_EQ(r.spg.General_Multip, 9);
  int with_two = 0;
  // Nine operators are three rotations times three translations, so the matrix of "x,x-z,2*x+y-z"
  // must turn up three times; each match adds 1.
  for (const auto& o : r.spg.SymOp) with_two += o.Rot == cs::IMat3{{{1, 0, 0}, {1, 0, -1}, {2, 1, -1}}};
  EXPECT_EQ(with_two, 3);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 9);
  // P m m 2 in the same basis: rotations outside the tables that name
  // point groups, the group still read and named
  const Read o = read_operators({"x,y,z", "x,-y,2*x-z", "x,y,2*x-z", "x,-y,z"});
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(o.spg.Spg_Num, 25);
  EXPECT_EQ(o.spg.General_Multip, 4);
  EXPECT_EQ(o.spg.Laue_Class.substr(0, 3), "mmm");
}
