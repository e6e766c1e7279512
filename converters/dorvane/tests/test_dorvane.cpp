// dorvane run as the user runs it: names, console lines, the listing and
// the rigid-body blocks of the .tpcr file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "converters/dorvane/dorvane.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_text;
const fs::path kData = fs::path(TELK_TEST_DATA_DIR);

struct Result {
  int status = 0;
  std::string screen;
};

// Runs the whole program in this process, with string streams as keyboard and screen. Without a
// keyboard text the first prompt meets the end of input at once.
Result run(const std::vector<std::string>& args, const std::string& keyboard = "") {
  std::istringstream in(keyboard);
  std::ostringstream out;
  Result r;
  r.status = Dorvane::Dorvane_Main(args, in, out);
  r.screen = out.str();
  return r;
}

void write(const fs::path& p, const std::string& s) {
  // A bare file name has no parent, so there is no folder to make.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the program reads it.
  std::ofstream(p) << s;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The atom lines of one block: [label] -> (x, y, z fractional) and the
// internal coordinates on the line after the codes.
struct Block_Atom {
  std::string label;
  std::array<float, 3> frac{}, internal{};
};
// Reads a block back from the output text, taking four lines per atom. A title that does not occur
// leaves the index past the last line, and the result is empty.
std::vector<Block_Atom> block_atoms(const std::string& text, const std::string& title) {
  std::vector<Block_Atom> atoms;
  const auto lines = text::split_lines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != title) ++i;
  i += 4;  // blank line, two header lines
  for (bool first = true; i + 3 < lines.size() && !lines[i].empty() && lines[i][0] != '!'; first = false) {
    Block_Atom a;
    a.label = text::strip(lines[i].substr(0, 4));
    // The numbers start at column 11, after a label of four, a blank, a species of four and two
    // blanks. The internal coordinates stand two lines below, past the line of zeros.
    std::istringstream f(lines[i].substr(11)), c(lines[i + 2]);
    f >> a.frac[0] >> a.frac[1] >> a.frac[2];
    c >> a.internal[0] >> a.internal[1] >> a.internal[2];
    atoms.push_back(a);
    i += 4;
    (void)first;
    // The blank line before the next title ends the block.
    if (i < lines.size() && lines[i].empty()) break;
  }
  return atoms;
}

const char* kSph = " => Spherical internal coordinates r,the,phi";
const char* kCart = " => Cartesian internal coordinates xc,yc,zc";
const char* kZmat = " => Z-matrix type: distance - bond angle - torsion angle";

TEST(Dorvane, FramedFractionalLinkerGivesThreeBlocks) {
  test_support::WorkDir work("telk-dorvane");
  fs::copy_file(kData / "linker_f.tkr", "linker.tkr");
  const Result r = run({"linker"});
  ASSERT_EQ(r.status, 0) << r.screen;
  // The counts are written two places wide, so a single digit has an extra blank in front.
  EXPECT_TRUE(has(r.screen, " => Number of molecules read:  1\n        Name of molecule # 1: linker\n"
                            "        Type of coordinates : F\n"))
      << r.screen;
  EXPECT_TRUE(has(r.screen, " => Program finished ... see output file: linker.tpcr\n"));
  const std::string t = file_text("linker.tpcr");
  EXPECT_EQ(t.rfind("  ----------------------------------------------------------------------\n"
                    "  PROGRAM DORVANE: Conversion of molecules to rigid bodies for Zandrovi\n",
                    0),
            0u);
  EXPECT_TRUE(has(t, "Metric information"));
  EXPECT_TRUE(has(t, "\n => INPUT MOLECULE # 1\n"));
  EXPECT_TRUE(has(t, std::string(" => Euler Matrix (get_euler_from_fract)") + std::string(22, ' ') +
                         "Input Points                      Fractional to Cartesian\n"));
  EXPECT_TRUE(has(t, "\n => OUTPUT MOLECULE # 1\n"));
  // All three blocks must agree on the last atom's fractional z, because each takes its positions
  // from the fractional description and not from its own coordinates.
  for (const char* title : {kSph, kCart, kZmat}) {
    const auto atoms = block_atoms(t, title);
    ASSERT_EQ(atoms.size(), 8u) << title;
    EXPECT_EQ(atoms[0].label, "O1");
    EXPECT_NEAR(atoms[7].frac[2], -0.158f, 1e-4f) << title;
  }
  // The frame's origin is P3 (C1): its internal Cartesian coordinates vanish,
  // and C2 (P1) lies on the +z axis.
  const auto cart = block_atoms(t, kCart);
  for (float c : cart[3].internal) EXPECT_NEAR(c, 0.0f, 2e-3f);
  EXPECT_NEAR(cart[4].internal[0], 0.0f, 2e-3f);
  EXPECT_NEAR(cart[4].internal[1], 0.0f, 2e-3f);
  EXPECT_GT(cart[4].internal[2], 1.0f);
  // The first atom line carries P6 1.0 (spherical, Cartesian) and 4.0 (Z-matrix).
  EXPECT_TRUE(has(t, "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND\n"));
  const auto lines = text::split_lines(t);
  for (std::size_t i = 0; i + 4 < lines.size(); ++i) {
    if (lines[i] == kZmat) {
      // P6 is the sixth number of the atom line: 11 + 5 * 9 = 56 is where it starts, and it is
      // nine wide. The first atom line is four lines below the title, after a blank and two header
      // lines.
      EXPECT_EQ(lines[i + 4].substr(56, 9), "  4.00000") << lines[i + 4];
    }
  }
}

// A round trip. The Cartesian block of a first run is rewritten as a Cartesian input molecule with
// the same centre and angles, and the second run has to come back to the fractional positions of
// the original.
TEST(Dorvane, CartesianCopyOfTheFrameReturnsTheFractionalInput) {
  test_support::WorkDir work("telk-dorvane");
  fs::copy_file(kData / "linker_f.tkr", "linker.tkr");
  ASSERT_EQ(run({"linker.tkr", "first"}).status, 0);
  const std::string t = file_text("first.tpcr");
  const auto cart = block_atoms(t, kCart);
  ASSERT_EQ(cart.size(), 8u);
  // Centre and angles of the framed molecule, from its Cartesian block.
  const auto lines = text::split_lines(t);
  std::size_t i = 0;
  while (lines[i] != kCart) ++i;
  // The line at i + 4 holds the first atom with theta and phi, the one at i + 6 its internal
  // coordinates, the centre and chi.
  std::istringstream first(lines[i + 4].substr(11)), second(lines[i + 6]);
  float x, y, z, b, occ, p6, theta, phi, c1, c2, c3, x0, y0, z0, chi;
  first >> x >> y >> z >> b >> occ >> p6 >> theta >> phi;
  second >> c1 >> c2 >> c3 >> x0 >> y0 >> z0 >> chi;
  // The input wants phi before theta, the reverse of the order in which the block prints them.
  std::string c = "cell 25.9292 25.9292 6.7962 90 90 120\nMOLEX 8 linkc C\n" + fortran_io::write_list({x0, y0, z0, phi, theta, chi}) +
                  " P ISO\n0 0 0 0 0 0\n";
  // The species is the first letter of the label, which is enough here because the labels look
  // like "O1" and "C2".
  for (const auto& a : cart)
    c += a.label + " " + a.label.substr(0, 1) + fortran_io::write_list({a.internal[0], a.internal[1], a.internal[2]}) + "\n";
  c += "xyz_frame 0.32670 0.20580 0.28590  0.33050 0.29680 0.38160  0.31660 0.24500 0.42870\n";
  write("linkc.tkr", c);
  const Result r = run({"linkc.tkr"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const auto back = block_atoms(file_text("linkc.tpcr"), kSph);
  ASSERT_EQ(back.size(), 8u);
  const std::string input = file_text("linker.tkr");
  const float expect[8][3] = {{0.33050f, 0.29680f, 0.38160f}, {0.29990f, 0.22730f, 0.60270f},
                              {0.35410f, 0.27230f, 0.00130f}, {0.31660f, 0.24500f, 0.42870f},
                              {0.32670f, 0.20580f, 0.28590f}, {0.34410f, 0.22350f, 0.09400f},
                              {0.35210f, 0.18450f, -0.02940f}, {0.36510f, 0.19420f, -0.15800f}};
  // The tolerance leaves room for rounding, since the values passed through text with five
  // decimals for lengths and three for angles.
  for (int a = 0; a < 8; ++a)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[a].frac[k], expect[a][k], 1e-4f) << back[a].label;
}

// Neither a missing cell nor a missing frame makes the run fail: the status stays 0, and the
// listing holds the descriptions that could be made. The first input is a Z-matrix molecule, which
// reaches Cartesian and spherical form without a cell.
TEST(Dorvane, NoFramePathsListOnlyWhatConverted) {
  test_support::WorkDir work("telk-dorvane");
  fs::copy_file(kData / "nocell_z.tkr", "water.tkr");
  Result r = run({"water"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => No cell given! ... program interrupted!\n"));
  EXPECT_TRUE(has(r.screen, "No XYZ_Frame instruction has been given for molecule #"));
  EXPECT_TRUE(has(r.screen, "Transformation from Z-matrix to cartesian of molecule #"));
  std::string t = file_text("water.tpcr");
  // Without a frame there is neither an input listing nor any rigid-body block.
  EXPECT_FALSE(has(t, "INPUT MOLECULE"));
  EXPECT_FALSE(has(t, kSph));
  EXPECT_TRUE(has(t, "Z-MATRIX"));
  EXPECT_TRUE(has(t, "SPHERICAL COORDINATES"));
  EXPECT_TRUE(has(t, "CARTESIAN COORDINATES"));
  // A Cartesian molecule with a cell and no frame: both conversions fail,
  // only its fractional copy is listed.
  write("c.tkr", "cell 5 5 5 90 90 90\nMOLE 3 w c\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H -0.2 0.9 0\n");
  r = run({"c.tkr"});
  ASSERT_EQ(r.status, 0) << r.screen;
  t = file_text("c.tpcr");
  EXPECT_TRUE(has(t, "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"));
  EXPECT_TRUE(has(t, "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"));
  // Only the copy in the fractional slot, itself Cartesian, is listed.
  EXPECT_FALSE(has(t, "Z-MATRIX"));
  // Equal first and last positions mean that the heading does not occur twice.
  EXPECT_EQ(t.find("CARTESIAN COORDINATES"), t.rfind("CARTESIAN COORDINATES"));
}

// The reader brings each torsion into -180..180 by one shift: 200 is listed
// as -160 (and places its atom where -160 does), 270 as -90, -200 as 160,
// 540 as 180.
TEST(Dorvane, TorsionShiftedOnceIntoRange) {
  test_support::WorkDir work("telk-dorvane");
  // Three fixed atoms define the plane; the fourth, added for each case, hangs on them with the
  // torsion under test.
  const std::string head = "MOLE 4 zz Z\nA C 0 0 0\nB C 1.5 0 0\nC C 1.5 110 0 2 1\n";
  // One shift is 360 degrees: 540 - 360 = 180 and -200 + 360 = 160. The expected texts are padded
  // to ten characters, so the match below checks the column as well.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"200", "-160.00000"}, {"-160", "-160.00000"}, {"270", " -90.00000"}, {"-200", " 160.00000"}, {"540", " 180.00000"}};
  int n = 0;
  for (const auto& [in, out] : cases) {
    const std::string code = "t" + std::to_string(++n);
    write(code + ".tkr", head + "D O 1.4 105 " + in + " 3 2 1\n");
    ASSERT_EQ(run({code}).status, 0) << in;
    EXPECT_TRUE(has(file_text(code + ".tpcr"), "1.40000   105.00000  " + out + "   3   2   1")) << in << "\n"
                                                                                            << file_text(code + ".tpcr");
  }
  // Files t1 and t2 hold 200 and -160. Equal text from the spherical listing onwards shows that
  // both torsions put the atom in the same place.
  const auto from = [](const std::string& t) { return t.substr(t.find("SPHERICAL COORDINATES")); };
  EXPECT_EQ(from(file_text("t1.tpcr")), from(file_text("t2.tpcr")));
}

TEST(Dorvane, AFailedZmatrixLosesItsBlockOnly) {
  test_support::WorkDir work("telk-dorvane");
  // The first atom lies at 0.1 instead of the origin, which the Z-matrix conversion refuses while
  // the spherical and Cartesian ones accept it.
  write("off.tkr",
        "cell 10 10 10 90 90 90\nMOLEX 3 w c\n0.5 0.5 0.5 0 0 0 P ISO\n0 0 0 0 0 0\n"
        "O1 O 0.1 0 0\nH1 H 1.06 0 0\nH2 H -0.1 0.9 0\n"
        "xyz_frame 0.5 0.5 0.6  0.6 0.5 0.5  0.5 0.5 0.5\n");
  const Result r = run({"off"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string t = file_text("off.tpcr");
  // The reason is indented by three blanks in the file but by four on the screen, so the two are
  // matched separately.
  EXPECT_TRUE(has(t, " => ERROR for Molecule # 1\n   Error in Cartesian_to_Zmatrix: First atom not at the origin"));
  EXPECT_TRUE(has(r.screen, " => ERROR for Molecule # 1\n    Error in Cartesian_to_Zmatrix:"));
  EXPECT_TRUE(has(t, kSph));
  EXPECT_TRUE(has(t, kCart));
  EXPECT_FALSE(has(t, kZmat));
}

TEST(Dorvane, NamesAndBadInput) {
  test_support::WorkDir work("telk-dorvane");
  const std::string nomol = " => No molecule is loaded!... program interrupted!\n";
  // A folder with a dot in its name: cutting at that dot would write data.tpcr, which is why its
  // absence is tested too.
  fs::create_directories("data.v2");
  fs::copy_file(kData / "linker_f.tkr", "data.v2/benzene.tkr");
  ASSERT_EQ(run({"data.v2/benzene.tkr"}).status, 0);
  EXPECT_TRUE(fs::exists("data.v2/benzene.tpcr"));
  EXPECT_FALSE(fs::exists("data.tpcr"));
  fs::copy_file(kData / "linker_f.tkr", "a.b.tkr");
  ASSERT_EQ(run({"a.b.tkr"}).status, 0);
  EXPECT_TRUE(fs::exists("a.tpcr"));  // everything after the first "." is replaced
  EXPECT_FALSE(fs::exists("a.b.tpcr"));
  // Prompts: the answers name the files; an empty first answer loads nothing.
  Result r = run({}, "a.b.tkr\nprompted\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " =>  Input Data File (.tkr ):  => Output Data File (.tpcr): "));
  EXPECT_TRUE(fs::exists("prompted.tpcr"));
  // Two empty lines are answers, unlike a closed keyboard: both prompts appear, and the run ends
  // with the missing-molecule message.
  EXPECT_EQ(run({}, "\n\n").screen, " =>  Input Data File (.tkr ):  => Output Data File (.tpcr): " + nomol);
  r = run({});  // the keyboard closed at the prompt
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, " =>  Input Data File (.tkr ): \n => End of input: nothing is converted\n");
  // More than two arguments are refused without a prompt.
  EXPECT_EQ(run({"a", "b", "c"}).screen, nomol);

  // Stands in the way of the failing cases below, which name "keep" as their output.
  write("keep.tpcr", "good\n");
  // Two blocks more than the ten that are read, so the warning must say 2.
  std::string twelve = "cell 10 10 10 90 90 90\n";
  for (int i = 1; i <= 12; ++i) twelve += "MOLE 1 m" + std::to_string(i) + " F\nC1 C 0.1 0.2 0.3\n";
  write("twelve.tkr", twelve);
  struct Case {
    std::vector<std::string> args;
    std::string text;
    int status;
  };
  const std::string linker = file_text("a.b.tkr");
  std::string nocell = linker;
  // Removes the whole cell line; the + 1 takes its line end along.
  nocell.erase(nocell.find("cell"), nocell.find('\n', nocell.find("cell")) - nocell.find("cell") + 1);
  write("nocell.tkr", nocell);
  // The three points all lie on the z axis, so they span no plane and give no frame.
  write("line.tkr", linker.substr(0, linker.find("xyz_frame")) + "xyz_frame 0 0 0.5  0 0 0.25  0 0 0\n");
  write("cellonly.tkr", "cell 10 10 10 90 90 90\n");
  // Two atoms are announced but one follows, so the first block already fails and nothing is left
  // to convert.
  write("bad.tkr", "cell 10 10 10 90 90 90\nMOLE 2 x c\nA A 1 2 3\n");
  // Only the second molecule has an unknown coordinate type. The first is kept, and the run ends
  // with status 0.
  write("second.tkr", "cell 10 10 10 90 90 90\nMOLE 1 a F\nC1 C 0.1 0.2 0.3\nMOLE 2 x q\nA A 1 2 3\n");
  // Status 1 belongs to the runs that load no molecule at all. A fault in a later block, a missing
  // cell or a bad frame is reported on the screen but still gives an output file.
  for (const Case& c : std::vector<Case>{
           {{"missing.tkr", "keep"}, " => ERROR: the input file cannot be opened: missing.tkr\n", 1},
           {{"bad.tkr", "keep"}, "  Error in read_molecule: Error reading Molecule information!\n" + nomol, 1},
           {{"twelve.tkr"}, " => Warning: 2 molecule block(s) after the tenth were not read\n", 0},
           {{"cellonly.tkr"}, "  Error in read_molecule: Molecule not found in file!\n" + nomol, 1},
           {{"second.tkr"}, " => Error in read_molecule for molecule #2: Coordinates Type for Molecule Unknown!", 0},
           {{"nocell.tkr"}, " => ERROR: the xyz_frame of molecule #1 needs a cell\n", 0},
           {{"line.tkr"}, " => ERROR: the xyz_frame points of molecule #1 coincide or lie on one line", 0}}) {
    r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.screen;
    EXPECT_TRUE(has(r.screen, c.text)) << c.args[0] << "\n" << r.screen;
  }
  // Checked after the loop: the runs on missing.tkr and bad.tkr stopped before writing, so the old
  // text must still be there.
  EXPECT_EQ(file_text("keep.tpcr"), "good\n");
  EXPECT_TRUE(has(run({"twelve.tkr"}).screen, " => Number of molecules read: 10\n"));
  // A rejected frame leaves the molecule without rigid-body blocks.
  EXPECT_FALSE(has(file_text("line.tpcr"), kSph));
}

}  // namespace
