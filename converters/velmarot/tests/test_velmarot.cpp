// velmarot run as the user runs it: arguments, console lines, the control
// file it writes and that file read back by the refinement program's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <sstream>

#include "converters/velmarot/velmarot.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "main/reader/control_reader.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
namespace CS = TELK_Crystallographic_Symmetry;
using Run_Model::Control_File_Model;
using test_support::file_text;

const fs::path kData = fs::path(TELK_TEST_DATA_DIR);

struct Result {
  int status = 0;
  std::string screen;
};

// The default keyboard input is one newline, the answer to the "Press <enter>" prompt. Both
// streams live in memory, so a test can compare the whole console output as a string.
Result run(const std::vector<std::string>& args, const std::string& keyboard = "\n") {
  std::istringstream in(keyboard);
  std::ostringstream out;
  Result r;
  r.status = Velmarot::Velmarot_Main(args, in, out);
  r.screen = out.str();
  return r;
}

void write(const fs::path& p, const std::string& s) {
  // A bare file name has no parent folder to create.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the program under test opens the file.
  std::ofstream(p) << s;
}

// Reads code.pcr as zdvk does; the reader's message when it fails.
bool read_back(Control_File_Model& m, const std::string& code, std::string& error) {
  // Static because the model keeps a pointer to it and belongs to the caller, who goes on using it
  // after this function returns.
  static std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = code;
  m.Pattern(1).Dat_Name = code;
  m.Pattern(1).Dat_Ext = ".dat";
  if (!fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read)) {
    error = "cannot open " + code + ".pcr";
    return false;
  }
  Pcr_Reader::Read_Control_File(m, 1);
  // Closed before the outcome is looked at, so a failed read does not leave unit 1 open for the
  // next call.
  fortran_io::close_unit(1);
  // A failure can show in either of two places, the format reader's status or the model's own
  // error flag; the texts of both are joined into the message.
  if (TELK_String_Utilities::FindFMT_Status != 0 || m.Main_Error) {
    const auto& msg = TELK_String_Utilities::FindFMT_Message;
    for (int k = 0; k < msg.nlines; ++k) error += msg.txt[static_cast<std::size_t>(k)] + "\n";
    error += m.Main_Error_Mess;
    return false;
  }
  return true;
}

std::vector<std::string> lines_of(const fs::path& p) { return text::split_lines(file_text(p)); }

// A group's operators as rotations and translations in 24ths modulo the cell.
std::set<std::array<int, 12>> operator_keys(const CS::Space_Group_Type& g) {
  // A set, so two groups compare equal whatever the order of their operators.
  std::set<std::array<int, 12>> keys;
  for (int k = 0; k < g.General_Multip && k < static_cast<int>(g.SymOp.size()); ++k) {
    const auto& o = g.SymOp[static_cast<std::size_t>(k)];
    std::array<int, 12> key{};
    for (int i = 0; i < 3; ++i) {
      // The first nine numbers of a key are the rotation, row by row; the last three are the
      // translation.
      for (int j = 0; j < 3; ++j) key[static_cast<std::size_t>(3 * i + j)] = o.Rot[i][j];
      // Rounding to 24ths absorbs float error, and adding 24 before the second remainder brings
      // negative values into 0 to 23. A translation of -0.5 gives -12 and then 12, the same as
      // +0.5; 1/3 gives 8.
      key[static_cast<std::size_t>(9 + i)] = ((static_cast<int>(std::lround(24.0f * o.Tr[i])) % 24) + 24) % 24;
    }
    keys.insert(key);
  }
  return keys;
}

// A P1 structure of n carbon atoms.
std::string p1_cif(int n, const std::vector<std::string>& labels = {}) {
  std::string s =
      "data_p1\n_cell_length_a 10\n_cell_length_b 11\n_cell_length_c 12\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  // Labels may be shorter than n: the remaining atoms are named C2, C3 and so on by position. Each
  // atom is typed C whatever its label, and x grows by 0.01 so that they do not coincide.
  for (int i = 0; i < n; ++i) {
    const std::string label = i < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(i)]
                                                                   : "C" + std::to_string(i + 1);
    s += label + " C " + std::to_string(0.01 * i) + " 0.1 0.2 0.01\n";
  }
  return s;
}

// Checks the output twice: a few header lines as exact text, then the values the refinement
// program's own reader gets from the file. The second part would catch a file that looks right but
// does not read.
TEST(Velmarot, SingleCifGivesTheZn2dobdcPhaseAndReadsBack) {
  test_support::WorkDir work("telk-velmarot");
  fs::copy_file(kData / "1517474.cif", "zn.cif");
  const Result r = run({"zn.cif"});
  ASSERT_EQ(r.status, 0) << r.screen;
  // A single file that converts without trouble prints nothing, not even the closing prompt.
  EXPECT_EQ(r.screen, "");
  const auto l = lines_of("zn.pcr");
  // Stops the test before the fixed indexes below could run past the end of a short file.
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[0], "COMM  Phases extracted from file: zn");
  EXPECT_EQ(l[1], "! Current global Chi2 (Bragg contrib.) =     0.1000E+06");
  EXPECT_EQ(l[2], "! Files => DAT-file: zn.dat,  PCR-file: zn.pcr");
  EXPECT_EQ(l[4], "   0   7   1  -5   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1");
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read_back(m, "zn", error)) << error;
  EXPECT_EQ(m.Nph, 1);
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Phase_Name, "zn.cif");
  EXPECT_EQ(text::strip(ph.SpG_Symbol), "R -3");
  // Fatal on a mismatch, since the loop below looks up nine atoms by number.
  ASSERT_EQ(ph.Nat, 9);
  const char* labels[] = {"Zn1", "O1", "O2", "O3", "C1", "C2", "C3", "C4", "H"};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(text::strip(m.Atom(i).Atom_Lab), labels[i - 1]);
  EXPECT_NEAR(m.Atom(1).Slots.Par(4), 1.65809f, 2e-5f);
  EXPECT_NEAR(m.Atom(1).Slots.Par(1), 0.3833f, 1e-4f);
  const auto& cell = m.In_Pattern(1, 1).Phase_Cell;
  EXPECT_NEAR(cell[0], 25.9292f, 1e-3f);
  EXPECT_NEAR(cell[5], 120.0f, 1e-4f);
  const auto& pp = m.In_Pattern(1, 1).Slots;
  EXPECT_NEAR(pp.Par(3), 0.004133f, 1e-6f);
  EXPECT_NEAR(pp.Par(12), 1.0f, 1e-6f);
  EXPECT_EQ(m.Pattern(1).Nex, 2);
  EXPECT_NEAR(m.Pattern(1).Thmax, 120.0f, 1e-4f);
}

TEST(Velmarot, BufferNumbersAtomsOnAndReportsTheFailedPhaseOnly) {
  test_support::WorkDir work("telk-velmarot");
  fs::copy_file(kData / "TiO2_rutile.cif", "rutile.cif");
  fs::copy_file(kData / "thpp.cif", "thpp.cif");
  // The file that does not exist stands in the middle, so the test shows that the phase after it
  // is still read and numbered correctly.
  write("phases.buf", "rutile.cif\nmissing.cif\nthpp.cif\n");
  const Result r = run({"phases.buf"});
  ASSERT_EQ(r.status, 1) << r.screen;  // written, with the failed phase empty
  const auto s = text::split_lines(r.screen);
  ASSERT_GE(s.size(), 5u) << r.screen;
  EXPECT_EQ(s[0], " => Phase #  1  file: rutile.cif");
  EXPECT_EQ(s[1], " => Phase #  2  file: missing.cif");
  EXPECT_EQ(s[2], " => Phase #  3  file: thpp.cif");
  EXPECT_EQ(s[3], " => TOTAL number of phases:   3");
  // rfind with position 0 matches only at the start of the string, so this is a starts-with test.
  EXPECT_EQ(s[4].rfind(" => ERROR: ", 0), 0u) << r.screen;
  // Exactly five lines: three phases, the total and one error. The good phases add no message.
  EXPECT_EQ(s.size(), 5u) << r.screen;
  EXPECT_EQ(lines_of("phases.pcr")[0], "COMM  Phases extracted from file: phases.buf");
  // The failed phase keeps its slot with no atoms, group P 1 and a unit
  // cell: the file reads back whole.
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read_back(m, "phases", error)) << error;
  EXPECT_EQ(m.Nph, 3);
  EXPECT_EQ(m.Phase(1).Nat, 2);
  // The expected occupancy is the site multiplicity over that of the general position, which is 16
  // in this group: 2/16 = 0.125.
  EXPECT_NEAR(m.Atom(1).Slots.Par(5), 0.125f, 1e-6f);  // Ti on 2a of P 42/m n m
  // The factor is 8 pi squared, which turns a U value into B: 0.00532 becomes about 0.42005.
  EXPECT_NEAR(m.Atom(1).Slots.Par(4), 0.00532f * 78.95683f, 1e-4f);
  EXPECT_EQ(m.Phase(2).Nat, 0);
  EXPECT_EQ(text::strip(m.Phase(2).SpG_Symbol), "P 1");
  const std::array<float, 6> unit_cell{1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  EXPECT_EQ(m.In_Pattern(2, 1).Phase_Cell, unit_cell);
  EXPECT_GT(m.Phase(3).Nat, 10);
  // Atoms are numbered through all phases. Rutile takes 1 and 2 and the failed phase none, so the
  // third phase begins at 3.
  EXPECT_EQ(m.Atom(3).N_type, 2);  // thpp anisotropic, numbered after rutile's two
  // An anisotropic atom has zero in the isotropic slot and its values in the later ones, of which
  // the next check looks at one.
  EXPECT_NEAR(m.Atom(3).Slots.Par(4), 0.0f, 1e-7f);
  EXPECT_GT(std::abs(m.Atom(3).Slots.Par(13)), 0.0f);
  EXPECT_EQ(text::strip(m.Phase(3).SpG_Symbol), "P 1 21/n 1");
}

TEST(Velmarot, ResolutionArgumentsAndNames) {
  test_support::WorkDir work("telk-velmarot");
  // The folder itself contains ".cif". A base name cut from the whole path would end at "x" and
  // give x.pcr, which the checks below exclude.
  fs::create_directories("x.cif_files");
  fs::copy_file(kData / "TiO2_rutile.cif", "x.cif_files/abc.cif");
  ASSERT_EQ(run({"x.cif_files/abc.cif", "1", "inst.irf"}).status, 0);
  EXPECT_TRUE(fs::exists("x.cif_files/abc.pcr"));
  EXPECT_FALSE(fs::exists("x.pcr"));
  const std::string t = file_text("x.cif_files/abc.pcr");
  // The header names the files without their folder, although the control file is written inside
  // it.
  EXPECT_NE(t.find("! Files => DAT-file: abc.dat,  PCR-file: abc.pcr\n"), std::string::npos);
  EXPECT_NE(t.find("!  Resolution file for Pattern#   1\ninst.irf\n"), std::string::npos);
  EXPECT_NE(t.find("   0.000000   0.000000   0.000000   0.000000"), std::string::npos);
  fs::copy_file(kData / "TiO2_rutile.cif", "two.cif");
  ASSERT_EQ(run({"two.cif", "2"}).status, 0);
  const auto l = lines_of("two.pcr");
  // Values on this line are four characters wide, so offset 44 is the twelfth one.
  EXPECT_EQ(l[4].substr(44, 4), "   2");  // Res
  // Without a file name the resolution line is still written, but empty, so the lines after it
  // keep their places.
  EXPECT_NE(file_text("two.pcr").find("!  Resolution file for Pattern#   1\n\n"), std::string::npos);
  // The base name ends at the first ".cif" of the name.
  fs::copy_file(kData / "TiO2_rutile.cif", "ru.cif.v2.cif");
  ASSERT_EQ(run({"ru.cif.v2.cif"}).status, 0);
  EXPECT_TRUE(fs::exists("ru.pcr"));
  EXPECT_EQ(lines_of("ru.pcr")[0], "COMM  Phases extracted from file: ru");
}

// Each case must return a nonzero status and show its message. Where a control file already
// existed, its text must still be "good", which proves that a refused run did not overwrite it.
TEST(Velmarot, BadInputStopsAndKeepsTheGoodFile) {
  test_support::WorkDir work("telk-velmarot");
  const std::string invocation = " => The program should be invoked with the name of a CIF file or a buffer file!\n";
  const std::string prompt = " => Press <enter> to finish \n";
  // The suffix is matched with its case: the .CIF name is refused with the invocation message
  // although the file exists.
  fs::copy_file(kData / "TiO2_rutile.cif", "abc.CIF");
  fs::copy_file(kData / "TiO2_rutile.cif", "abc.cif");
  write("abc.pcr", "good\n");
  std::string big;
  write("big.cif", p1_cif(60));
  // Sixteen phases of 60 atoms would make 960, but the message expected below says 840. The count
  // stops at the first phase that passes the limit of 830: 13 phases hold 780, 14 hold 840.
  for (int i = 0; i < 16; ++i) big += "big.cif\n";
  write("many.buf", big);
  write("many.pcr", "good\n");
  // A CIF that is empty, missing or a folder: the earlier control file stays.
  write("empty.cif", "");
  fs::create_directory("folder.cif");
  for (const char* code : {"empty", "gone", "folder"}) write(std::string(code) + ".pcr", "good\n");
  const std::string kept = " => Nothing written: the control file ";
  struct Case {
    std::vector<std::string> args;
    std::string screen_has;
    // Null when the case has no earlier control file to compare.
    const char* kept;
  };
  for (const Case& c : std::vector<Case>{
           {{}, invocation + prompt, nullptr},
           {{"abc.CIF"}, invocation + prompt, nullptr},
           {{"abc.cif", "x", "inst.irf"}, " => Bad number for the IRF file !\n" + prompt, "abc.pcr"},
           {{"nothere.buf"}, " => ERROR: the buffer file cannot be opened: nothere.buf\n", nullptr},
           {{"many.buf"}, " => ERROR: The phases hold 840 atoms, more than the 830 of a control file\n"
                          " => Nothing written: the control file many.pcr is left as it was\n", "many.pcr"},
           {{"empty.cif"}, " => ERROR: The file empty.cif contains nothing\n" + kept + "empty.pcr", "empty.pcr"},
           {{"gone.cif"}, " => ERROR: The file gone.cif does not exist\n" + kept + "gone.pcr", "gone.pcr"},
           {{"folder.cif"}, " => ERROR: The file folder.cif cannot be read: it is a folder\n" + kept + "folder.pcr",
            "folder.pcr"}}) {
    const Result r = run(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find(c.screen_has), std::string::npos) << r.screen;
    // Only the cases that began with a control file are compared.
    if (c.kept) {
      EXPECT_EQ(file_text(c.kept), "good\n") << c.kept;
    }
  }
  // A buffer file that cannot be opened must not leave a control file of its name behind.
  EXPECT_FALSE(fs::exists("nothere.pcr"));
}

TEST(Velmarot, BufferEdgesAndWarnings) {
  test_support::WorkDir work("telk-velmarot");
  fs::copy_file(kData / "TiO2_rutile.cif", "r.cif");
  std::string twenty;
  // Twenty names against a limit of 16 phases: the last four must be ignored with a warning, and
  // the run still succeeds.
  for (int i = 0; i < 20; ++i) twenty += "r.cif\n";
  write("twenty.buf", twenty);
  Result r = run({"twenty.buf"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(" => Phase # 16  file: r.cif\n"), std::string::npos);
  EXPECT_EQ(r.screen.find(" => Phase # 17"), std::string::npos);
  EXPECT_NE(r.screen.find(" => Warning: 4 line(s) after the 16th of the buffer file are ignored"), std::string::npos);
  EXPECT_NE(r.screen.find(" => TOTAL number of phases:  16\n"), std::string::npos);
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read_back(m, "twenty", error)) << error;
  EXPECT_EQ(m.Nph, 16);
  // Sixteen copies of rutile with two atoms each.
  EXPECT_EQ(m.Atom_Count(), 32);

  // No phase: a control file would not read back; an earlier one is kept.
  write("empty.buf", "");
  write("empty.pcr", "kept\n");
  r = run({"empty.buf"});
  ASSERT_EQ(r.status, 1) << r.screen;
  // The whole screen is compared, so an extra message would fail the test as well.
  EXPECT_EQ(r.screen, " => TOTAL number of phases:   0\n"
                      " => Nothing written: the buffer file names no phase file; the control file empty.pcr is left as it was\n");
  EXPECT_EQ(file_text("empty.pcr"), "kept\n");

  write("notes.txt", "hello\n");
  // Control-file labels hold six characters. O1_water and O1_wat2 both become O1_wat, which must
  // give the warning checked at the end; Zn is short enough to stay as it is.
  write("labels.cif", p1_cif(3, {"O1_water", "O1_wat2", "Zn"}));
  // The blank middle line counts as a phase without a name, so labels.cif is phase 3.
  write("odd.buf", "notes.txt\n\nlabels.cif\n");
  r = run({"odd.buf"});
  ASSERT_EQ(r.status, 1) << r.screen;
  EXPECT_TRUE(fs::exists("odd.pcr"));
  // A file no reader takes gives a phase titled with its name, no atoms and no message.
  EXPECT_EQ(r.screen.find("notes.txt\n => ERROR"), std::string::npos) << r.screen;
  // The search text runs from the title through the heading to the start of the values line, so it
  // ties the atom count of 0 to this very phase.
  EXPECT_NE(file_text("odd.pcr").find("\nnotes.txt\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n   0 "),
            std::string::npos);
  EXPECT_NE(r.screen.find(" => ERROR: Impossible to detect the type of atoms data\n"), std::string::npos);
  // The file no reader takes and the nameless phase read back as P 1 phases with no atoms.
  Control_File_Model odd;
  ASSERT_TRUE(read_back(odd, "odd", error)) << error;
  ASSERT_EQ(odd.Nph, 3);
  for (int n : {1, 2}) {
    EXPECT_EQ(odd.Phase(n).Nat, 0);
    EXPECT_EQ(text::strip(odd.Phase(n).SpG_Symbol), "P 1");
  }
  EXPECT_EQ(text::strip(odd.Phase(1).Phase_Name), "notes.txt");
  EXPECT_EQ(odd.Phase(3).Nat, 3);
  EXPECT_NE(r.screen.find(" => Warning: the label O1_wat2 of phase #3 cut to 6 characters equals another one: O1_wat"),
            std::string::npos)
      << r.screen;
}

// One buffer mixes a control file, an upper-case .INS file and a .tkr file. Each phase is then
// checked for its atoms, and two of them for their space group as well.
TEST(Velmarot, EveryFileKindOfTheBuffer) {
  test_support::WorkDir work("telk-velmarot");
  fs::copy_file(kData / "zn2dobdc_phase.pcr", "zn.pcr");
  fs::copy_file(kData / "thpp.ins", "thpp.INS");
  write("nacl.tkr", "TITLE salt\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nATOM Na1 Na 0 0 0 0.5\n"
                    "ATOM Cl1 Cl 0.5 0.5 0.5 0.6\n");
  // The buffer's own name gives the output, kinds.pcr, so the zn.pcr used as input is not
  // overwritten.
  write("kinds.buf", "zn.pcr\nthpp.INS\nnacl.tkr\n");
  const Result r = run({"kinds.buf"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << r.screen;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read_back(m, "kinds", error)) << error;
  ASSERT_EQ(m.Nph, 3);
  EXPECT_EQ(m.Phase(1).Nat, 9);
  EXPECT_EQ(text::strip(m.Phase(1).SpG_Symbol), "R -3");
  EXPECT_GT(m.Phase(2).Nat, 10);
  EXPECT_EQ(m.Phase(3).Nat, 2);
  EXPECT_EQ(text::strip(m.Phase(3).SpG_Symbol), "F m -3 m");
  // Atom_Offset(3) is the number of atoms in the phases before the third, so adding 1 gives its
  // first atom.
  const int na = m.Atom_Offset(3) + 1;
  EXPECT_EQ(text::strip(m.Atom(na).Atom_Lab), "Na1");
  // The 0.5 at the end of the ATOM line arrives unchanged, whereas the rutile CIF value in the
  // buffer test is multiplied by 8 pi squared.
  EXPECT_NEAR(m.Atom(na).Slots.Par(4), 0.5f, 1e-6f);
}

TEST(Velmarot, TheDataBlockWithTheStructureIsTaken) {
  test_support::WorkDir work("telk-velmarot");
  // The first block holds only publication items. Taking it would give no structure, so the reader
  // must go on to block p1 and say on the screen which one it used.
  write("two.cif", "data_paper\n_publ_section_title 'A paper'\n_journal_year 2020\n\n" + p1_cif(2));
  const Result r = run({"two.cif"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen, " => Structure read from data block: p1\n");
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read_back(m, "two", error)) << error;
  EXPECT_EQ(m.Phase(1).Nat, 2);
}

// Operators of a setting without an H-M symbol (an axis off the origin):
// written with their Hall symbol, which the refinement program's reader turns
// back into the file's group.  A trigonal or hexagonal group on permuted axes
// has rotations the control file cannot hold: refused naming the file's
// setting, the basis and origin that carry the table's group onto the
// file's operators (each checked by hand against the table's operators).
TEST(Velmarot, OperatorsOutsideTheHmSymbolsAreWrittenByTheirHallSymbol) {
  // A case lists a cell and operators and expects one of two outcomes: a Hall symbol in the
  // control file, or a refusal with the given text and no file.
  struct Case {
    const char* name;
    const char* cell;
    std::vector<const char*> ops;
    const char* symbol;   // empty: refused
    const char* refusal;  // what the refusal names
  };
  const char* on_axes = " => ERROR: The symmetry operators of the file are on axes a control file cannot hold: ";
  // In a Hall symbol, a adds 1/2 along x and w adds 1/4 along z. So -1aw stands for
  // -x+1/2,-y,-z+1/4, whose centre lies at half that shift, 1/4,0,1/8, as the case name says.
  const std::vector<Case> cases = {
      {"P 2 through x = 1/4", "5 6 7 90 100 90", {"x,y,z", "-x+1/2,y,-z"}, "P 2ya", ""},
      {"P -1 centred at 1/4,0,1/8", "5 6 7 80 100 95", {"x,y,z", "-x+1/2,-y,-z+1/4"}, "P 1 -1aw", ""},
      {"P 3 on b,c,a", "7 11.9 7 90 120 90", {"x,y,z", "-x+z,y,-x", "-z,y,x-z"}, "", "P 3 (No. 143) in the setting (a,-c,b; 0,0,0); "},
      {"P 31 2 1 on b,c,a",
       "7 11.9 7 90 120 90",
       {"x,y,z", "-x+z,y+1/3,-x", "-z,y+2/3,x-z", "x-z,-y+1/3,-z", "-x,-y+2/3,-x+z", "z,-y,x"},
       "",
       "P 31 2 1 (No. 152) in the setting (a,-c,b; 0,0,0); "},
      {"P 6/m m m on c,a,b", "11.9 7 7 120 90 90", {"x,y,z", "x,y-z,y", "-x,z,y", "-x,-y,-z"}, "",
       "P 6/m m m (No. 191) in the setting (-c,b,a; 0,0,0); "},
      {"R 3 on b,c,a", "7 11.9 7 90 120 90", {"x,y,z", "-x+z,y,-x", "x+1/3,y+1/3,z+2/3"}, "",
       "R 3 (No. 146) in the setting (a,-c,b; 0,0,0); "},
  };
  for (const Case& c : cases) {
    // Adds the case name to any failure message, since every case runs through the same checks.
    SCOPED_TRACE(c.name);
    // Each case has its own work folder, because all of them use the names g.cif and g.pcr and a
    // refused case checks that g.pcr does not exist.
    test_support::WorkDir work("telk-velmarot");
    std::istringstream cell(c.cell);
    const char* names[] = {"a", "b", "c", "alpha", "beta", "gamma"};
    std::string cif = "data_g\n";
    for (const char* n : names) {
      std::string v;
      cell >> v;
      // The one-letter names are cell lengths and the longer ones angles, so the name's length
      // picks the CIF tag. The values are copied as text, in the order a, b, c, alpha, beta,
      // gamma.
      cif += std::string(std::strlen(n) == 1 ? "_cell_length_" : "_cell_angle_") + n + " " + v + "\n";
    }
    cif += "loop_\n_symmetry_equiv_pos_as_xyz\n";
    for (const char* o : c.ops) cif += std::string("'") + o + "'\n";
    cif += "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
           "_atom_site_U_iso_or_equiv\nC1 0.1 0.2 0.3 0.01\n";
    write("g.cif", cif);
    const Result r = run({"g.cif"});
    if (!*c.symbol) {
      EXPECT_EQ(r.status, 1);
      // The fixed opening and the setting are searched as one string, so the setting has to follow
      // directly after it.
      EXPECT_NE(r.screen.find(on_axes + std::string(c.refusal)), std::string::npos) << r.screen;
      EXPECT_FALSE(fs::exists("g.pcr"));
      // A refused case has no control file to read back.
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.screen;
    Control_File_Model m;
    std::string error;
    ASSERT_TRUE(read_back(m, "g", error)) << error;
    EXPECT_EQ(text::strip(m.Phase(1).SpG_Symbol), c.symbol);
    // the group the refinement program builds holds the file's operators, and no more
    const CS::Space_Group_Type& g = m.Phase(1).SpG;
    // A second group is built straight from the operators of the case, without passing through the
    // symbol, so the comparison is independent of what was written.
    CS::Space_Group_Type file;
    const std::vector<std::string> ops(c.ops.begin(), c.ops.end());
    ASSERT_TRUE(CS::detail::group_from_operators(ops, file)) << CS::Symm_Error_Text;
    EXPECT_EQ(operator_keys(g), operator_keys(file));
    // Two groups holding nothing but the identity would also compare equal; this makes sure the
    // other operators took part.
    EXPECT_GT(g.General_Multip, 1);
  }
}

// The same group written in another order, spelling or origin: the symbol
// written must give back the file's operators, whatever their order.
TEST(Velmarot, SymbolCheckTakesTheOperatorsAsASet) {
  struct Case {
    const char* ops;
    const char* symbol;  // empty: refused
  };
  // The first two cases are the same four operators, reordered and spelled as 1/2-y or 0.5+y, and
  // must give the same symbol. In the third the inversion centre is at 1/4,1/4,1/4: the n of -1n
  // is the shift 1/2,1/2,1/2 and the ac of 2yac the shift 1/2,0,1/2.
  const Case cases[] = {
      {"'x,y,z'\n'-x,y+1/2,-z+1/2'\n'-x,-y,-z'\n'x,-y+1/2,z+1/2'\n", "P 1 21/c 1"},
      {"'-x,-y,-z'\n'x,1/2-y,1/2+z'\n'x,y,z'\n'-x,0.5+y,0.5-z'\n", "P 1 21/c 1"},
      {"'x,y,z'\n'-x+1/2,-y+1/2,-z+1/2'\n'-x+1/2,y,-z+1/2'\n'x,-y+1/2,z'\n", "P 2yac -1n"},
  };
  for (const Case& c : cases) {
    test_support::WorkDir work("telk-velmarot");
    // The angle beta differs from 90, which suits the twofold axis along b in all the cases.
    write("g.cif", std::string("data_g\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n"
                               "_cell_angle_beta 100\n_cell_angle_gamma 90\nloop_\n_symmetry_equiv_pos_as_xyz\n") +
                       c.ops +
                       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                       "_atom_site_U_iso_or_equiv\nC1 0.1 0.2 0.3 0.01\n");
    const Result r = run({"g.cif"});
    SCOPED_TRACE(c.ops);
    if (*c.symbol) {
      // The run must report no error at all, and the symbol is then looked for in the text of the
      // control file rather than through the reader.
      EXPECT_EQ(r.screen.find(" => ERROR: "), std::string::npos) << r.screen;
      const std::string pcr = file_text("g.pcr");
      EXPECT_NE(pcr.find(c.symbol), std::string::npos) << pcr;
    } else {
      EXPECT_NE(r.screen.find("symmetry operators of the file"), std::string::npos) << r.screen;
    }
  }
}

}  // namespace
