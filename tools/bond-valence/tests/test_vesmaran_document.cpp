// vesmaran's document: the .tkr file read into the dialog's data and written
// back, the CIF import and the checks, with the written file run by tesvalor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/work_dir.h"
#include "tools/bond-valence/tesvalor.h"
#include "tools/bond-valence/vesmaran_document.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_text;
using test_support::WorkDir;
using Vesmaran::Document;

const fs::path kData = fs::path(TELK_TEST_DATA_DIR);

// The stream is a temporary that is closed at the end of the statement, so the text is on disk
// before the next call reads it. An existing file is truncated, which the cases below use to write
// one name several times.
void write(const fs::path& p, const std::string& s) { std::ofstream(p) << s; }

// Mixes full lines with a BVPAR line that gives no parameters, and sets both distance limits and a
// map. Another test appends keywords to this text, so the last line has to end in a newline.
const char* const kFull =
    "Title Rutile, map run\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti1 Ti+4 0.0 0.0 0.0 0.42 1.0\nAtom O1  O-2  0.3051 0.3051 0.0 0.60 1.0\n"
    "DISTANCE\nRESTRAINTS\nRESTR_FILE   my restr.tpcr\nRESTDA 2.2 80\nBVEL 8 8 6 Li+1 6.0 0.3\nSOFTBVS\n"
    "OUTMAP TNDM\nBVPARM Ti+4 O-2 1.815 0.37\nBVPAR bad\nDMAX 2.8 2.1\nTOL 25\nYKVX_CMD POLY Ti\n";

// Only a final .tkr goes: dots in directory names and inside the file name stay, so "x.y.tkr"
// gives "x.y". The full code keeps the directories, the name code drops them.
TEST(VesmaranDocument, CodesFromThePath) {
  const std::vector<std::array<std::string, 3>> cases = {
      {"/d.v1/x/rutile.tkr", "/d.v1/x/rutile", "rutile"},
      {"rutile", "rutile", "rutile"},
      {"/a/b.c/my file.tkr", "/a/b.c/my file", "my file"},
      {"x.y.tkr", "x.y", "x.y"}};
  for (const auto& [path, full, name] : cases) {
    Document d;
    Vesmaran::Set_Codes_From_Path(d, path);
    EXPECT_EQ(d.full_code, full) << path;
    EXPECT_EQ(d.name_code, name) << path;
  }
}

TEST(VesmaranDocument, ReadFillsTheFieldsAndWriteKeepsThem) {
  WorkDir w("vesmaran");
  write("r.tkr", kFull);
  Document d;
  const auto m = Vesmaran::Read_Input_Keywords(d, "r.tkr");
  // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
  // on an empty list.
  ASSERT_TRUE(m.errors.empty()) << m.errors[0];
  EXPECT_EQ(d.title, "Rutile, map run");
  EXPECT_EQ(d.spg_symbol, "P 42/m n m");
  EXPECT_FALSE(d.ops_given);
  ASSERT_EQ(d.atoms.size(), 2u);
  EXPECT_EQ(d.atoms[1], "O1  O-2  0.3051 0.3051 0.0 0.60 1.0");
  // Numbers come back as fixed fields with three decimals, not as typed: 6 characters per DMAX
  // value, 8 for TOL and RESTDA. "TOL 25" therefore reads as "  25.000".
  EXPECT_EQ(d.dmax_text, " 2.800 2.100");
  EXPECT_EQ(d.tol_text, "  25.000");
  EXPECT_EQ(d.restda_text, "   2.200  80.000");
  EXPECT_EQ(d.restraints_file, "my restr.tpcr");
  EXPECT_TRUE(d.distances && d.restraints && d.softbvs);
  EXPECT_EQ(d.map_kind, 2);
  EXPECT_EQ(d.map_text, "8 8 6 Li+1 6.0 0.3");
  EXPECT_EQ(d.ascii_kind, 3);
  ASSERT_EQ(d.bv_params.size(), 2u);  // the BVPAR line keeps an empty row
  // The first species comes back in capitals, Ti+4 as TI+4, while the numbers keep their typed
  // form.
  EXPECT_EQ(d.bv_params[0], "TI+4 O-2 1.815 0.37");
  EXPECT_EQ(d.bv_params[1], "");
  ASSERT_EQ(d.vesta_cmds.size(), 1u);
  ASSERT_TRUE(Vesmaran::Write_Input_File(d, "again.tkr"));
  Document e;
  ASSERT_TRUE(Vesmaran::Read_Input_Keywords(e, "again.tkr").errors.empty());
  // The round trip is compared through the lines the writer would produce, so a field that
  // survives the first read but not the second shows up here without a comparison of each member.
  EXPECT_EQ(Vesmaran::Input_File_Lines(e), Vesmaran::Input_File_Lines(d));
  const std::string out = file_text("again.tkr");
  // The limits are written with a map as well.
  EXPECT_NE(out.find("DISTANCE \nRESTRAINTS \nRESTR_FILE   my restr.tpcr\nRESTDA   2.200  80.000\n"), std::string::npos);
  EXPECT_NE(out.find("DMAX  2.800 2.100\nTOL    25.000\n"), std::string::npos);
  // In the input SOFTBVS stood between these two lines. The writer has its own order of keywords
  // and does not repeat that of the file read.
  EXPECT_NE(out.find("BVEL 8 8 6 Li+1 6.0 0.3\nOUTMAP TNDM\n"), std::string::npos);
}

TEST(VesmaranDocument, FallbacksAndSurplusAtoms) {
  WorkDir w("vesmaran");
  write("f.tkr", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.4 1\n"
                 "DMAX 2.8\nTOL x\nRESTDA 2.0\nTOLERANCE 12\n");
  Document d;
  EXPECT_TRUE(Vesmaran::Read_Input_Keywords(d, "f.tkr").errors.empty());
  // A line with too few values is dropped as a whole: the 2.8 of "DMAX 2.8" is not kept beside a
  // default second limit. The same holds for RESTDA, and TOLERANCE 12 does not count as TOL, so
  // the tolerance stays at 20.
  EXPECT_EQ(d.dmax_text, " 3.200 0.000");
  EXPECT_EQ(d.tol_text, "  20.000");
  EXPECT_EQ(d.restda_text, "   2.500  45.000");
  // An atom line the library cannot read: the library's own message.
  write("s.tkr", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.4 1\nAtom Bad\n");
  Document s;
  const auto ms = Vesmaran::Read_Input_Keywords(s, "s.tkr");
  ASSERT_EQ(ms.errors.size(), 1u);
  EXPECT_NE(ms.errors[0].find_first_not_of(' '), std::string::npos);
  // One atom was read before the bad line, so the message must not be the one for an empty atom
  // list.
  EXPECT_NE(ms.errors[0], "The number of atoms is zero!, Check the CIF file ");
  Document none;
  // A file with a cell and a group but no Atom line is the other case: it too has to end in
  // exactly one message.
  write("z.tkr", "Cell 4 4 4 90 90 90\nSpgr P 1\n");
  const auto z = Vesmaran::Read_Input_Keywords(none, "z.tkr");
  ASSERT_EQ(z.errors.size(), 1u);
}

TEST(VesmaranDocument, CifImportAsksBeforeReplacingAndRunsInTesvalor) {
  WorkDir w("vesmaran");
  fs::copy_file(kData / "rutile.cif", "rut.cif");
  Document d;
  Vesmaran::Messages m;
  // No file rut_tkr.tkr exists yet, so there is nothing to ask and a null callback is enough.
  ASSERT_TRUE(Vesmaran::Import_Cif_File(d, "rut.cif", nullptr, m));
  EXPECT_EQ(d.name_code, "rut_tkr");
  const std::string first = file_text("rut_tkr.tkr");
  EXPECT_EQ(first.rfind("Title   TKR-file imported from CIF-file:rut.cif\n", 0), 0u);
  EXPECT_NE(first.find("DISTANCE\nDMAX   3.200  0.000\n"), std::string::npos);
  // The extra line marks the file. It must still be there after the refused import and be gone
  // after the accepted one.
  write("rut_tkr.tkr", first + "VDIST\n");
  std::string asked;
  EXPECT_FALSE(Vesmaran::Import_Cif_File(d, "rut.cif", [&](const std::string& f) { asked = f; return false; }, m));
  EXPECT_EQ(asked, "rut_tkr.tkr");
  EXPECT_EQ(file_text("rut_tkr.tkr"), first + "VDIST\n");
  EXPECT_TRUE(Vesmaran::Import_Cif_File(d, "rut.cif", [](const std::string&) { return true; }, m));
  EXPECT_EQ(file_text("rut_tkr.tkr"), first);
  // The imported file read and written back is a run tesvalor accepts.
  Document e;
  ASSERT_TRUE(Vesmaran::Read_Input_Keywords(e, "rut_tkr.tkr").errors.empty());
  EXPECT_TRUE(e.distances);
  // The CIF gives no oxidation states: the species get them, as a user adds them.
  for (std::string& a : e.atoms) {
    // Finds the second word, the species. In a text such as "Ti1 Ti 0.0 0.0 0.0" from is 4 and to
    // is 6, so "Ti" is replaced and the rest stays. Whatever is not Ti becomes O-2, which fits
    // this two-element structure alone.
    const auto from = a.find_first_not_of(' ', a.find(' '));
    const auto to = a.find(' ', from);
    a.replace(from, to - from, a.substr(from, to - from) == "Ti" ? "Ti+4" : "O-2");
  }
  e.map_kind = 3;
  e.name_code = "saved";
  ASSERT_TRUE(Vesmaran::Write_Input_File(e, "saved.tkr"));
  std::istringstream in;
  std::ostringstream out;
  // The code goes in without extension and tesvalor finds saved.tkr in the work directory. A
  // result of 0 means that no step set the error flag; on failure the console text is shown.
  EXPECT_EQ(Tesvalor::Tesvalor_Main({"saved"}, in, out), 0) << out.str();
}

TEST(VesmaranDocument, Checks) {
  WorkDir w("vesmaran");
  Document d;
  auto e = Vesmaran::Check_Document(d);
  // An empty working directory is not reported, so a new document gives two messages and not
  // three.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0], "Codefil is not defined");
  EXPECT_EQ(e[1], "Space Group is not defined");
  // A blank inside the code is accepted: the next check complains about the directory alone.
  d.name_code = "a b";
  d.spg_symbol = "P 1";
  d.working_dir = "no/such/dir";
  e = Vesmaran::Check_Document(d);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], "The working directory no/such/dir does not exist");
  d.working_dir = ".";
  EXPECT_TRUE(Vesmaran::Check_Document(d).empty());
}

TEST(VesmaranDocument, LinesTheDialogDoesNotShowAreKept) {
  WorkDir w("vesmaran");
  write("k.tkr", std::string(kFull) + "VDIST\nBVELPAR Ti+4 O-2 6 1.7 5.5 1.0 1.9 2.0\n");
  Document d;
  ASSERT_TRUE(Vesmaran::Read_Input_Keywords(d, "k.tkr").errors.empty());
  ASSERT_TRUE(Vesmaran::Read_Input_Keywords(d, "k.tkr").errors.empty());  // read again: not doubled
  const auto out = Vesmaran::Input_File_Lines(d);
  // Lines the dialog has no field for go to the end of the file, in the order read. A doubled list
  // after the second read would change these last two entries.
  const std::vector<std::string> tail(out.end() - 2, out.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"VDIST", "BVELPAR Ti+4 O-2 6 1.7 5.5 1.0 1.9 2.0"}));
  Vesmaran::Clear_Input_Data(d);
  EXPECT_TRUE(d.kept_lines.empty());
}

TEST(VesmaranDocument, VestaPathOfTheSettingsFile) {
  WorkDir w("vesmaran");
  EXPECT_EQ(Vesmaran::Settings_File("/home/u"), "/home/u/.qmx/kvzq.set");
  EXPECT_EQ(Vesmaran::Read_Vesta_Path("missing.set"), "");
  // The cases cover a line commented out with "!", the first of two VESTA lines winning, a keyword
  // in small letters with blanks and a carriage return around the path, and a line without "=",
  // which comes back whole.
  const std::vector<std::array<std::string, 2>> cases = {
      {"! VESTA = /skipped\n\nEDITOR = gedit\nVESTA = /opt/VESTA/VESTA\nVESTA = /second\n", "/opt/VESTA/VESTA"},
      {"   vesta=  /opt/my vesta/VESTA  \r\n", "/opt/my vesta/VESTA"},
      {"VESTA /opt/VESTA/VESTA\n", "VESTA /opt/VESTA/VESTA"},
      {"EDITOR = gedit\n", ""}};
  for (const auto& [text, path] : cases) {
    write("kvzq.set", text);
    EXPECT_EQ(Vesmaran::Read_Vesta_Path("kvzq.set"), path) << text;
  }
  const std::vector<std::string> argv = {"/opt/my vesta/VESTA", "my code_str.vesta"};
  // A program path with blanks must stay one argument with or without quotes, and the quotes
  // themselves are removed.
  EXPECT_EQ(Vesmaran::Vesta_Arguments("\"/opt/my vesta/VESTA\"", "my code_str.vesta"), argv);
  EXPECT_EQ(Vesmaran::Vesta_Arguments("/opt/my vesta/VESTA", "my code_str.vesta"), argv);
}

TEST(VesmaranDocument, OperatorListOfTheRecord) {
  WorkDir w("vesmaran");
  write("p2.tkr", "Title ops\nCell 5 6 7 90 100 90\nSymm x,y,z\nSymm -x,y+1/2,-z\n"
                  "Atom A1 Fe+3 0.1 0.2 0.3 0.5 1.0\n");
  Document d;
  ASSERT_TRUE(Vesmaran::Read_Input_Keywords(d, "p2.tkr").errors.empty());
  EXPECT_TRUE(d.ops_given);
  const std::string list = Vesmaran::Operator_List_Text(d.spg);
  // The 12 characters are "Symm", two blanks, "x,y,z" and the newline; the identity comes first,
  // and the count below expects one line per operator.
  EXPECT_EQ(list.substr(0, 12), "Symm  x,y,z\n");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);
  // The group the library named from the operators is written back as them.
  const auto out = Vesmaran::Input_File_Lines(d);
  EXPECT_NE(std::find(out.begin(), out.end(), "Symm  -x,y+1/2,-z"), out.end());
  EXPECT_TRUE(Vesmaran::Check_Document(Document{d}).size() <= 1u);  // only the code is missing
}

}  // namespace
