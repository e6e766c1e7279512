// Loader of magnetic_data.txt: the committed database, the path rules and
// faulty files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"

namespace db = TELK_Magnetic_Database;
using magnetic_test::Env_Guard;

// Checks the loader of the magnetic group tables on the committed database and on edited copies of
// it. The tables and the error state live at namespace level and outlast a test, so the tests load
// the good file where they need a known start. For a faulty or reformatted file a Scratch_Suite
// writes the copy, an Env_Guard points ZANDROVI to it, and read_magnetic_data is called again.
// Tables are empty after a release, so a test asserts success before it indexes them.
TEST(MagneticDatabase, LoadsTheCommittedFile) {
  db::read_magnetic_data();
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  ASSERT_TRUE(db::magnetic_db_allocated);
  ASSERT_EQ(db::magnetic_groups.size(), 1651u);
  EXPECT_EQ(db::point_symbol[1], "2x");
  // The file numbers its operators from 1, so index 1 holds operator 2.
  EXPECT_EQ(db::point_xyz[1], "x,-y,-z");
  EXPECT_EQ(db::point_symbol_hex[1], "6z");
  // 6z is x-y,x,z: row 1 (1,-1,0), row 2 (1,0,0)
  EXPECT_EQ(db::point_matrix_hex[1][0][1], -1);
  EXPECT_EQ(db::point_matrix_hex[1][1][0], 1);
  const auto& g1 = db::magnetic_groups[0];
  EXPECT_EQ(g1.bns_number, "1.1");
  EXPECT_EQ(g1.bns_symbol, "P1");
  EXPECT_EQ(g1.og_number, "1.1.1");
  EXPECT_EQ(g1.magnetic_type, 1);
  EXPECT_EQ(g1.bns_lattice_count, 3);
  const auto& last = db::magnetic_groups[1650];
  EXPECT_EQ(last.bns_number, "230.149");
  // A type 4 group: P_S1 carries its OG block.
  const auto& g3 = db::magnetic_groups[2];
  EXPECT_EQ(g3.magnetic_type, 4);
  EXPECT_EQ(g3.og_symbol, "P_2s1");
  EXPECT_EQ(g3.og_op_point.size(), 2u);
  EXPECT_EQ(g3.og_bns_den, 1);
  // P_anma (62.450): the BNS cell is 2c,-b,a of the OG cell, row by row.
  const auto& g548 = db::magnetic_groups[547];
  EXPECT_EQ(g548.og_bns_matrix, (db::IMat3{{{0, 0, 2}, {0, -1, 0}, {1, 0, 0}}}));
  // Numerators over the denominator below: (1,1,1) over 2 is a shift of 1/2 along each axis.
  EXPECT_EQ(g548.og_bns_origin, (db::IVec3{1, 1, 1}));
  EXPECT_EQ(g548.og_bns_den, 2);
}

namespace {

// A temporary suite directory holding a copy of the database, edited by fn.
class Scratch_Suite {
 public:
  explicit Scratch_Suite(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() / ("telk_magdb_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Docs");
  }
  ~Scratch_Suite() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir() const { return dir_.string(); }
  void write(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the loader opens it.
    std::ofstream(dir_ / "Docs" / "magnetic_data.txt", std::ios::binary) << text;
  }

 private:
  std::filesystem::path dir_;
};

// line_no counts from 1. A replacement with line breaks inside moves the later lines down, so of
// several edits the one furthest down must come first.
std::string replace_line(const std::string& text, int line_no, const std::string& line) {
  std::istringstream in(text);
  std::ostringstream out;
  std::string l;
  for (int n = 1; std::getline(in, l); ++n) out << (n == line_no ? line : l) << '\n';
  return out.str();
}

}  // namespace

TEST(MagneticDatabase, PathTakesOneSeparatorBeforeDocs) {
  EXPECT_EQ(db::magnetic_data_path("/opt/zdv"), "/opt/zdv/Docs/magnetic_data.txt");
  EXPECT_EQ(db::magnetic_data_path("/opt/zdv/"), "/opt/zdv/Docs/magnetic_data.txt");
  // The separator follows the directory: a path written with backslashes gets them too.
  EXPECT_EQ(db::magnetic_data_path("C:\\Zdv\\"), "C:\\Zdv\\Docs\\magnetic_data.txt");
  EXPECT_EQ(db::magnetic_data_path("C:\\Zdv"), "C:\\Zdv\\Docs\\magnetic_data.txt");
}

TEST(MagneticDatabase, MissingOrBlankVariableAndMissingFile) {
  // An empty optional stands for an unset variable; a value of blanks only is treated the same
  // way.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    Env_Guard env("ZANDROVI", value);
    db::read_magnetic_data();
    EXPECT_TRUE(db::err_magnetic_db);
    EXPECT_EQ(db::err_magnetic_db_mess.rfind(" => The ZANDROVI environment variable is not defined! \r\n", 0), 0u);
    EXPECT_EQ(db::err_magnetic_db_mess.size(), 179u);
  }
  Env_Guard env("ZANDROVI", std::string("/nonexistent/zdv"));
  db::read_magnetic_data();
  EXPECT_TRUE(db::err_magnetic_db);
  EXPECT_EQ(db::err_magnetic_db_mess, "     Error opening the data base: /nonexistent/zdv/Docs/magnetic_data.txt");
}

TEST(MagneticDatabase, FaultyFilesAreReportedWithTheirLine) {
  const std::string good = magnetic_test::read_file(magnetic_test::database_text_path());
  db::read_magnetic_data();  // the committed tables, to see that they survive
  ASSERT_FALSE(db::err_magnetic_db);
  const auto before = db::magnetic_groups[5];
  struct Case {
    std::string name;
    int line;
    std::string text;
    std::string message;  // part of the expected message
  };
  // Line 1 is the header, lines 2-49 the non-hexagonal point operators; the
  // first group starts on line 74.
  const std::vector<Case> cases = {
      {"numbering", 4, "  4 \"2y\" \"-x,y,-z\" -1 0 0 0 1 0 0 0 -1", "Error in numbering of nonhexagonal point operators"},
      {"hexnumbering", 51, "  3 \"6z\" \"x-y,x,z\" 1 1 0 -1 0 0 0 0 1", "Error in numbering of hexagonal point operators"},
      {"type", 75, "7", "line 75: group type 7 outside 1-4 (group 1)"},
      {"number", 74, "999 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"", "line 74: group numbers out of range"},
      {"opcount", 76, "97", "line 76: operator count 97 outside 1-96"},
      {"latcount", 78, "7", "line 78: lattice-vector count 7 outside 0-6"},
      {"den", 77, "1 0 0 0 0 1", "line 77: a translation with denominator 0"},
      {"bad", 77, "1 0 0 x 1 1", "line 77: bad value in the operators"},
  };
  for (const Case& c : cases) {
    Scratch_Suite suite(c.name);
    suite.write(replace_line(good, c.line, c.text));
    Env_Guard env("ZANDROVI", suite.dir());
    db::read_magnetic_data();
    EXPECT_TRUE(db::err_magnetic_db) << c.name;
    EXPECT_NE(db::err_magnetic_db_mess.find(c.message), std::string::npos) << c.name << ": "
                                                                          << db::err_magnetic_db_mess;
    // The faults sit in the point operators or in group 1, so group 6 shows that a failed read
    // does not empty the tables.
    EXPECT_TRUE(db::magnetic_groups[5] == before) << c.name;
  }
  // The third operator out of sequence: the first three are stored.
  {
    Scratch_Suite suite("third");
    suite.write(replace_line(good, 4, "  4 \"2q\" \"-x,y,-q\" 1 2 3 4 5 6 7 8 9"));
    Env_Guard env("ZANDROVI", suite.dir());
    db::read_magnetic_data();
    EXPECT_EQ(db::err_magnetic_db_mess, "Error in numbering of nonhexagonal point operators");
    // The faulty entry is stored although its number is refused, so a failed read can change the
    // point operators.
    EXPECT_EQ(db::point_symbol[2], "2q");
    EXPECT_EQ(db::point_matrix[2][1][0], 2);  // the values run column by column
    EXPECT_EQ(db::point_matrix[2][0][1], 4);
  }
  // A truncated file.
  {
    Scratch_Suite suite("short");
    suite.write(good.substr(0, good.size() / 2));
    Env_Guard env("ZANDROVI", suite.dir());
    db::read_magnetic_data();
    EXPECT_TRUE(db::err_magnetic_db);
    EXPECT_NE(db::err_magnetic_db_mess.find("end of file"), std::string::npos) << db::err_magnetic_db_mess;
  }
  // The file without its header line (the bare format) reads the same.
  {
    Scratch_Suite suite("bare");
    suite.write(good.substr(good.find('\n') + 1));
    Env_Guard env("ZANDROVI", suite.dir() + "/");
    db::read_magnetic_data();
    ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
    EXPECT_TRUE(db::magnetic_groups[5] == before);
  }
  // Values spread over several lines, separated by commas, with repeats.
  {
    Scratch_Suite suite("spread");
    std::string t = replace_line(good, 82, "0 0 0 1 1 3*0 1 3*0 1 1 3*0, 1 0 0 0 1   ! trailing text");
    t = replace_line(t, 77, "1,0 0\n0 , 1\n1");
    suite.write(t);
    Env_Guard env("ZANDROVI", suite.dir());
    db::read_magnetic_data();
    ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
    // Fifth of the six values that now run over three lines: 1, 0 0 0, 1, 1.
    EXPECT_EQ(db::magnetic_groups[0].bns_op_den[0], 1);
    EXPECT_EQ(db::magnetic_groups[0].bns_wyckoff_mom[0][0][2][2], 1);
    // The last group still reads correctly, so the loader stays in step to the end of the file.
    EXPECT_EQ(db::magnetic_groups[1650].bns_number, "230.149");
  }
}

TEST(MagneticDatabase, ReleaseAndReload) {
  db::read_magnetic_data();
  ASSERT_FALSE(db::err_magnetic_db);
  // A copy, because the release below empties the vector.
  const auto g = db::magnetic_groups[1000];
  db::release_magnetic_tables();
  EXPECT_FALSE(db::magnetic_db_allocated);
  EXPECT_TRUE(db::magnetic_groups.empty());
  db::release_magnetic_tables();  // nothing to do
  db::read_magnetic_data();
  // Reading again onto filled tables must succeed and leave the same contents.
  db::read_magnetic_data();
  EXPECT_FALSE(db::err_magnetic_db);
  EXPECT_TRUE(db::magnetic_db_allocated);
  EXPECT_TRUE(db::magnetic_groups[1000] == g);
}
