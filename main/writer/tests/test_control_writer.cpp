// The updated control file: read, write, read again over control files of
// every kind the reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/pattern_edits.h"
#include "main/reader/control_reader.h"
#include "main/writer/control_writer.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using Run_Model::Control_File_Model;

// The fixtures are found from TELK_SOURCE_DIR, while the tests work on copies that they open by
// bare name in the working directory. A test may therefore overwrite a .pcr file and leave the
// source tree as it is.
const fs::path kReaderData = fs::path(TELK_SOURCE_DIR) / "main/reader/tests/data";
const fs::path kOwnData = fs::path(TELK_SOURCE_DIR) / "main/writer/tests/data";
const fs::path kExamples = fs::path(TELK_SOURCE_DIR) / "examples";
const fs::path kKernelData = fs::path(TELK_SOURCE_DIR) / "main/kernels/tests/data";

using test_support::file_text;

// The working directory of a test, with the control files and the data
// files they name.
struct Scratch {
  // A member is built before the constructor body runs, so the working directory is there when the
  // copies below are made under bare file names.
  test_support::WorkDir work{"telk-writer"};
  explicit Scratch() {
    // Folders that do not exist are passed over. The files of the others land in one flat
    // directory, and copy_file without options throws when its target exists, so a file name may
    // occur just once across these folders: a new fixture needs a name that none of the others
    // has.
    for (const fs::path& d : {kReaderData, kOwnData, kKernelData, kExamples / "zn2dobdc", kExamples / "brucite",
                                kExamples / "flipping"})
      if (fs::exists(d))
        for (const auto& e : fs::directory_iterator(d)) fs::copy_file(e.path(), e.path().filename());
  }
};

// Reads code.pcr of the working directory; dat names the data file of a
// single-pattern file.
bool read(Control_File_Model& m, const std::string& code, const std::string& dat, std::string& error) {
  // The model keeps the pointer after this function returns, so the stream has to outlive the
  // call: static gives it the life of the program. The models of the tests share it, and the tests
  // do not look at what it collects.
  static std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = code;
  // The name is cut at its last dot, and the extension keeps the dot: SiC_Zn.dat gives SiC_Zn and
  // .dat. Without a dot find_last_of returns npos, substr(0, npos) takes the whole name and the
  // extension is empty.
  const auto dot = dat.find_last_of('.');
  m.Pattern(1).Dat_Name = dat.substr(0, dot);
  m.Pattern(1).Dat_Ext = dot == std::string::npos ? "" : dat.substr(dot);
  if (!fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read)) {
    error = "cannot open " + code + ".pcr";
    return false;
  }
  // The unit is closed before the outcome is looked at, so a refused file does not leave unit 1
  // open for the next read; several tests read three or more files in one process.
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  // A refusal can show in two places: the status that FindFMT keeps as global state, and the error
  // flag of the model. Both are asked and their messages joined. The text is appended to error,
  // which a successful read leaves as it was, so a caller can pass the same string to several
  // reads.
  if (TELK_String_Utilities::FindFMT_Status != 0 || m.Main_Error) {
    const auto& msg = TELK_String_Utilities::FindFMT_Message;
    for (int k = 0; k < msg.nlines; ++k) error += msg.txt[static_cast<std::size_t>(k)] + "\n";
    error += m.Main_Error_Mess;
    return false;
  }
  return true;
}

// The tolerance is 0.001 up to a magnitude of 1 and one part in a thousand above: a = 250 allows
// 0.25, and a = 0.0005 passes against b = 0. The scale is taken from a, the model read first. A
// NaN on either side makes the comparison false.
bool near(float a, float b) { return std::abs(a - b) <= 1.0e-3f * std::max(1.0f, std::abs(a)); }

// The model fields the file carries, compared to the written digits.
void expect_same(const Control_File_Model& a, const Control_File_Model& b) {
  // ASSERT is used for counts and sizes that govern an index below, as a differing count could
  // send a loop past the end of the shorter model. EXPECT lets the comparison go on, so that one
  // differing value does not hide the next. A failed ASSERT ends this function, not the test that
  // called it, which goes on to its second write.
  ASSERT_EQ(a.Npatt, b.Npatt);
  ASSERT_EQ(a.Nph, b.Nph);
  EXPECT_EQ(a.Title, b.Title);
  EXPECT_EQ(a.Cry, b.Cry);
  EXPECT_EQ(a.NCY, b.NCY);
  EXPECT_EQ(a.N_Refined, b.N_Refined);
  EXPECT_EQ(a.Nre, b.Nre);
  EXPECT_EQ(a.NLI, b.NLI);
  EXPECT_EQ(a.Opt, b.Opt);
  EXPECT_EQ(a.Aut, b.Aut);
  EXPECT_TRUE(near(a.Polarp, b.Polarp) && near(a.Polarm, b.Polarm));
  for (int k = 1; k <= a.Npatt; ++k) {
    const auto &p = a.Pattern(k), &q = b.Pattern(k);
    SCOPED_TRACE("pattern " + std::to_string(k));
    EXPECT_EQ(p.Job, q.Job);
    EXPECT_EQ(p.Nba, q.Nba);
    EXPECT_EQ(p.Nba_Sign, q.Nba_Sign);
    EXPECT_EQ(p.Nex, q.Nex);
    EXPECT_EQ(p.Uni, q.Uni);
    EXPECT_EQ(p.Iwg, q.Iwg);
    EXPECT_EQ(p.Ratio_Neg, q.Ratio_Neg);
    EXPECT_EQ(p.Iabscor, q.Iabscor);
    EXPECT_EQ(p.Vary_Line, q.Vary_Line);
    EXPECT_EQ(p.Fix_Line, q.Fix_Line);
    EXPECT_EQ(p.Dat_Name + p.Dat_Ext, q.Dat_Name + q.Dat_Ext);
    EXPECT_TRUE(near(p.W_PAT, q.W_PAT));
    EXPECT_TRUE(near(p.Lambda[0], q.Lambda[0]) && near(p.Lambda_Weight[1], q.Lambda_Weight[1]));
    EXPECT_TRUE(near(p.muR[0], q.muR[0]));
    EXPECT_TRUE(near(p.Thmin, q.Thmin) && near(p.Step, q.Step) && near(p.Thmax, q.Thmax));
    EXPECT_EQ(p.Bkpos_Points.size(), q.Bkpos_Points.size());
    // The EXPECT on the sizes does not stop the test, so the loop is bounded by the shorter list.
    for (std::size_t i = 0; i < std::min(p.Bkpos_Points.size(), q.Bkpos_Points.size()); ++i)
      EXPECT_TRUE(near(p.Bkpos_Points[i], q.Bkpos_Points[i]));
    for (std::size_t i = 0; i < p.Glb.size(); ++i) {
      EXPECT_TRUE(near(p.Glb[i], q.Glb[i])) << "parameter " << i + 1 << ": " << p.Glb[i] << " " << q.Glb[i];
      EXPECT_TRUE(near(p.Glb_Code[i], q.Glb_Code[i])) << "code " << i + 1;
    }
    for (std::size_t i = 0; i < std::min(a.Arrays.WGHT.size(), b.Arrays.WGHT.size()); ++i)
      EXPECT_EQ(a.Arrays.WGHT[i].Refine, b.Arrays.WGHT[i].Refine);
  }
  for (int n = 1; n <= a.Nph; ++n) {
    const auto &f = a.Phase(n), &g = b.Phase(n);
    SCOPED_TRACE("phase " + std::to_string(n));
    EXPECT_EQ(f.Phase_Name, g.Phase_Name);
    EXPECT_EQ(f.Nat, g.Nat);
    EXPECT_EQ(f.Jbt, g.Jbt);
    EXPECT_EQ(f.SpG_Symbol, g.SpG_Symbol);
    EXPECT_EQ(f.Sym_Input, g.Sym_Input);
    EXPECT_EQ(f.Isy, g.Isy);
    EXPECT_EQ(f.Nsym, g.Nsym);
    EXPECT_EQ(f.Cen, g.Cen);
    EXPECT_EQ(f.Laue, g.Laue);
    EXPECT_EQ(f.MagMat, g.MagMat);
    EXPECT_EQ(f.N_Bas, g.N_Bas);
    EXPECT_EQ(f.Coef_Imag, g.Coef_Imag);
    EXPECT_EQ(f.Op_Rot, g.Op_Rot);
    ASSERT_EQ(f.Op_Tr.size(), g.Op_Tr.size());
    for (std::size_t i = 0; i < f.Op_Tr.size(); ++i)
      for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(near(f.Op_Tr[i][c], g.Op_Tr[i][c])) << "operator " << i + 1;
    EXPECT_EQ(f.Sym_Lines, g.Sym_Lines);
    EXPECT_EQ(f.SpG.General_Multip, g.SpG.General_Multip);
    EXPECT_EQ(f.Command_Lines, g.Command_Lines);
    EXPECT_EQ(f.Cell_Info, g.Cell_Info);
    for (int k = 1; k <= a.Npatt; ++k) {
      const auto &pp = a.In_Pattern(n, k), &qq = b.In_Pattern(n, k);
      EXPECT_EQ(pp.Phase_Contrib, qq.Phase_Contrib);
      EXPECT_EQ(pp.Irf, qq.Irf);
      EXPECT_EQ(pp.Npr_Phase, qq.Npr_Phase);
      EXPECT_EQ(pp.itypd, qq.itypd);
      EXPECT_EQ(pp.ipow, qq.ipow);
      EXPECT_TRUE(near(pp.SX_Lambda, qq.SX_Lambda));
      for (std::size_t j = 0; j < 6; ++j) EXPECT_TRUE(near(pp.Phase_Cell[j], qq.Phase_Cell[j]));
      // The bound is the larger of the two tables, so that a slot which just one of the models has
      // is compared too.
      for (int s = 1; s <= std::max(pp.Slots.Size(), qq.Slots.Size()); ++s) {
        EXPECT_TRUE(near(pp.Slots.Par(s), qq.Slots.Par(s))) << "slot " << s;
        EXPECT_TRUE(near(pp.Slots.Code(s), qq.Slots.Code(s))) << "slot code " << s;
      }
    }
  }
  ASSERT_EQ(a.Atom_Count(), b.Atom_Count());
  for (int i = 1; i <= a.Atom_Count(); ++i) {
    const auto &x = a.Atom(i), &y = b.Atom(i);
    EXPECT_EQ(x.Atom_Lab, y.Atom_Lab);
    EXPECT_EQ(x.N_type, y.N_type);
    EXPECT_EQ(x.Atom_Line_Rest, y.Atom_Line_Rest);
    for (int s = 1; s <= Run_Model::NAT_P; ++s) {
      EXPECT_TRUE(near(x.Slots.Par(s), y.Slots.Par(s))) << x.Atom_Lab << " slot " << s;
      EXPECT_TRUE(near(x.Slots.Code(s), y.Slots.Code(s))) << x.Atom_Lab << " code " << s;
    }
  }
  // ILI holds parameter numbers counted from 1, and the limits are stored by parameter: ILI[0] = 5
  // compares VLIM1[4]. The ASSERT on ILI comes first because q is worked out from model a and then
  // used on both.
  for (int i = 0; i < a.Nre; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    ASSERT_EQ(a.Arrays.ILI[e], b.Arrays.ILI[e]);
    const std::size_t q = static_cast<std::size_t>(a.Arrays.ILI[e] - 1);
    EXPECT_TRUE(near(a.Arrays.VLIM1[q], b.Arrays.VLIM1[q]) && near(a.Arrays.VLIM2[q], b.Arrays.VLIM2[q]));
    // DVX is stored by entry, not by parameter number, so it is taken at e and not at q. It is
    // compared for Cry 3 and -3, say, and passed over for 0, 1 and 2 of either sign.
    if (std::abs(a.Cry) > 2) {
      EXPECT_TRUE(near(a.Arrays.DVX[e], b.Arrays.DVX[e]));
    }
  }
  for (int n = 1; n <= a.Nph; ++n) {
    const auto& pa = a.Phase(n);
    const auto& pb = b.Phase(n);
    ASSERT_EQ(pa.Jdi, pb.Jdi);
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_TRUE(near(pa.Jdi_Shift[r], pb.Jdi_Shift[r]));
      for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(near(pa.Jdi_Matrix[r][c], pb.Jdi_Matrix[r][c]));
    }
  }
  ASSERT_EQ(a.Multipolar_Sites.size(), b.Multipolar_Sites.size());
  for (std::size_t i = 0; i < a.Multipolar_Sites.size(); ++i) {
    const auto &x = a.Multipolar_Sites[i], &y = b.Multipolar_Sites[i];
    EXPECT_EQ(x.Frame_Flag, y.Frame_Flag);
    EXPECT_EQ(x.Frame_Text, y.Frame_Text);
    EXPECT_EQ(x.Radial, y.Radial);
    EXPECT_TRUE(near(x.Angle, y.Angle));
    for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(near(x.Axis[c], y.Axis[c]));
  }
  // The coefficients and sigmas are not compared here; RestraintsComeBack checks them on its own
  // restraint.
  ASSERT_EQ(a.Linear_Restraints.size(), b.Linear_Restraints.size());
  for (std::size_t i = 0; i < a.Linear_Restraints.size(); ++i) {
    EXPECT_EQ(a.Linear_Restraints[i].LR_Par, b.Linear_Restraints[i].LR_Par);
    EXPECT_TRUE(near(a.Linear_Restraints[i].LR_Value, b.Linear_Restraints[i].LR_Value));
  }
}

struct Case {
  const char* pcr;  // control file (code without extension)
  const char* dat;  // data file of a single-pattern file
};
// GoogleTest names the case by its files, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.pcr << ".pcr with " << c.dat; }

class RoundTrip : public ::testing::TestWithParam<Case> {};

// Two checks of different strength: the models are compared within the tolerance of near, the two
// texts byte by byte. The second check finds what the first forgives, such as a value that drifts
// in its last digit with each write and read, or a comment line that changes its form.
TEST_P(RoundTrip, ReadWriteReadKeepsTheModelAndASecondWriteIsIdentical) {
  const Case c = GetParam();
  Scratch s;
  Control_File_Model m1;
  std::string error;
  ASSERT_TRUE(read(m1, c.pcr, c.dat, error)) << error;
  std::string text1, why;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  { std::ofstream("rt.pcr", std::ios::binary) << text1; }
  Control_File_Model m2;
  // The stream above is a temporary that is destroyed at the end of its statement, so the text is
  // flushed and the file closed before the read opens it.
  ASSERT_TRUE(read(m2, "rt", c.dat, error)) << error << "\n" << text1;
  expect_same(m1, m2);
  // read set the job code to rt, and a single-pattern text names the job in a comment line
  // (PCR-file: variants, say). Without the first code put back, the two texts would differ there.
  m2.Job_Code = m1.Job_Code;
  std::string text2;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
  EXPECT_EQ(text1, text2);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTrip,
                         ::testing::Values(Case{"nacl-min", "SiC_Zn.dat"}, Case{"neutron", "D1A5.dat"},
                                           Case{"sic-zn", "SiC_Zn.dat"}, Case{"two-patterns", "SiC_Zn.dat"},
                                           Case{"variants", "SiC_Zn.dat"}, Case{"tof", "SiC_Zn.dat"},
                                           Case{"zn2dobdc", "zn2dobdc.dat"},
                                           Case{"brucite", "brucite.xy"}, Case{"brucite-aniso", "brucite.xy"},
                                           Case{"brucite-jdi", "brucite.xy"},
                                           Case{"ops-p21c", "SiC_Zn.dat"},
                                           Case{"symm-lines", "SiC_Zn.dat"}, Case{"symm-lines-c", "SiC_Zn.dat"},
                                           Case{"symm-basis", "SiC_Zn.dat"}, Case{"dz2", "dz2.int"},
                                           Case{"form-factors", "SiC_Zn.dat"},
                                           // Rigid bodies with angles in degrees and in radians.
                                           Case{"p21c-rigid", "SiC_Zn.dat"}, Case{"p21c-satellite", "SiC_Zn.dat"}),
                         [](const auto& info) {
                           // GoogleTest takes letters, digits and underscores in the name of a
                           // parameterized case, so nacl-min becomes nacl_min. The names have to
                           // differ after the change as well: a-b and a_b could not both be
                           // listed.
                           std::string n = info.param.pcr;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// Every control file of the tree (examples and test fixtures; not the fuzz
// corpus), in the working directory with the files of its own folder.
std::vector<std::string> every_control_file() {
  // The list is made when the cases are registered, not inside a test, so a new .pcr file under
  // these folders becomes a case with no change here. A folder that is absent is skipped, because
  // the iterator would throw on it.
  std::vector<std::string> files;
  const fs::path root(TELK_SOURCE_DIR);
  for (const char* top : {"examples", "main", "bench", "converters", "editor", "tools", "tests"}) {
    if (!fs::is_directory(root / top)) continue;
    // The loop names its iterator because disable_recursion_pending is a call on the iterator
    // itself: it keeps the walk out of a folder called fuzz, while the walk goes on with the
    // entries beside it.
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "fuzz") it.disable_recursion_pending();
      // brucite_sa reads the .spr file a run of brucite_spr writes (rewrite_runs.sh runs both).
      if (it->is_regular_file() && it->path().extension() == ".pcr" && it->path().stem() != "brucite_sa")
        files.push_back(fs::relative(it->path(), root).generic_string());
    }
  }
  // A directory walk gives no fixed order, so the paths are sorted to list the cases in the same
  // order from one machine to the next. They are relative to the source root and use forward
  // slashes, which keeps the place of the source tree out of the test names.
  std::sort(files.begin(), files.end());
  return files;
}

// The parameter is the path of a control file relative to TELK_SOURCE_DIR.
class EveryControlFile : public ::testing::TestWithParam<std::string> {};

// The reader asks that the data files a file names exist; their points are
// read by a run only.
void touch_data_files(const std::string& pcr, const std::string& dat) {
  std::ifstream in(pcr);
  std::string line;
  // Switched on by the comment heading of the data files; from then on the lines are taken as
  // names, until a blank line or another comment ends the list.
  bool names = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '!' && line.find("File names of data") != std::string::npos) {
      names = true;
    } else if (names) {
      const std::string name = text::strip(line);
      if (name.empty() || name[0] == '!') break;
      // A file that exists is left as it is, since opening it with ofstream would empty it.
      if (!fs::exists(name)) std::ofstream{name};
    }
  }
  // The data file of a single-pattern job is given by the caller and not by a list in the control
  // file, so it is made separately.
  if (!fs::exists(dat)) std::ofstream{dat};
}

// MAGDOM command lines are written again with the populations of their
// domains: the text before the ":" comes back, the populations in the
// domain records.
void expect_same_commands(Control_File_Model& a, const Control_File_Model& b) {
  // a is changed on the way: once the part before the colon has been compared, the line of b is
  // copied over it. expect_same compares Command_Lines exactly, so this function has to run before
  // it. A MAGDOM line read with 0.7 0.0 and written with 0.70000 0.00 would fail the plain
  // comparison.
  for (int n = 1; n <= std::min(a.Nph, b.Nph); ++n) {
    auto& x = a.Phase(n).Command_Lines;
    const auto& y = b.Phase(n).Command_Lines;
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const auto colon = x[i].find(':');
      // The word is looked for in an upper-case copy, so that it is found however the file spells
      // it. A line without the word or without a colon is left alone and must come back unaltered.
      if (text::upper(x[i]).find("MAGDOM") != std::string::npos && colon != std::string::npos) {
        EXPECT_EQ(x[i].substr(0, colon), y[i].substr(0, colon));
        x[i] = y[i];
      }
    }
  }
  // The populations that were taken out of the text comparison are checked here as numbers,
  // together with their codes.
  for (std::size_t s = 0; s < a.Mag_Domain_Set.size(); ++s)
    for (std::size_t d = 0; d < a.Mag_Domain_Set[s].Dom_Pop.size(); ++d)
      for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(near(a.Mag_Domain_Set[s].Dom_Pop[d][c], b.Mag_Domain_Set[s].Dom_Pop[d][c]));
        EXPECT_TRUE(near(a.Mag_Domain_Set[s].Dom_Pop_Code[d][c], b.Mag_Domain_Set[s].Dom_Pop_Code[d][c]));
      }
}

TEST_P(EveryControlFile, ReadWriteReadKeepsTheModel) {
  const fs::path pcr = fs::path(TELK_SOURCE_DIR) / GetParam();
  test_support::WorkDir work{"telk-writer-all"};
  // The folder of the file is copied first and skip_existing keeps what is there, so its own files
  // win over reader fixtures of the same name. The option is also needed when the control file
  // lies in the reader's data folder itself: the same files are then offered twice.
  for (const fs::path& d : {pcr.parent_path(), kReaderData})
    for (const auto& e : fs::directory_iterator(d))
      if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename(), fs::copy_options::skip_existing);
  const std::string code = pcr.stem().string();
  // The data file is the first of code.dat, code.xy and code.int that exists. With none of them
  // dat stays code.dat, which touch_data_files then creates.
  std::string dat = code + ".dat";
  for (const char* ext : {".dat", ".xy", ".int"})
    if (fs::exists(code + ext)) {
      dat = code + ext;
      break;
    }
  touch_data_files(code + ".pcr", dat);
  Control_File_Model m1;
  std::string error;
  ASSERT_TRUE(read(m1, code, dat, error)) << error;
  std::string text1, why;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  { std::ofstream("rt.pcr", std::ios::binary) << text1; }
  Control_File_Model m2;
  ASSERT_TRUE(read(m2, "rt", dat, error)) << error << "\n" << text1;
  // First the MAGDOM lines of m1 are brought in line with m2, then the models are compared in
  // full. text1 was made before m1 is changed, and m2, from which the second text comes, is passed
  // as const to both calls.
  expect_same_commands(m1, m2);
  expect_same(m1, m2);
  m2.Job_Code = m1.Job_Code;
  std::string text2;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
  EXPECT_EQ(text1, text2);
}

INSTANTIATE_TEST_SUITE_P(Tree, EveryControlFile, ::testing::ValuesIn(every_control_file()), [](const auto& info) {
  // A path such as main/reader/x-y.pcr becomes main_reader_x_y_pcr. The cast to unsigned char is
  // there because isalnum is undefined for negative values other than EOF.
  std::string n = info.param;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// A job on integrated intensities is read as one pattern: with a pattern
// added it is written as its first pattern alone, the file of the job
// without the copy in the same layout, and it reads back.
TEST(ControlFileWriter, IntegratedIntensityJobWithTwoPatternsReadsBack) {
  Scratch s;
  Control_File_Model m1, m2;
  std::string error, text1, text2, why;
  ASSERT_TRUE(read(m1, "dz2", "dz2.int", error)) << error;
  ASSERT_TRUE(read(m2, "dz2", "dz2.int", error)) << error;
  // Both models are put in the multi-pattern layout, so that the added pattern is the one
  // difference left between them and the texts can be compared whole.
  m1.Single_Format = false;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  // The test raises Npatt itself after the copy. The second pattern gets a data name of its own,
  // copy, so that a text which took that name from it would differ from text1.
  ASSERT_TRUE(Run_Model::Copy_Pattern(m2, 1));
  ++m2.Npatt;
  m2.Pattern(2).Dat_Name = "copy";
  m2.Single_Format = false;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
  EXPECT_EQ(text2, text1);
  // The heading counts the patterns written: 1 with a single flag, although Npatt in m2 is 2.
  EXPECT_NE(text2.find("\nNPATT      1       1 <-"), std::string::npos) << text2;
  { std::ofstream("rt.pcr", std::ios::binary) << text2; }
  Control_File_Model m3;
  ASSERT_TRUE(read(m3, "rt", "dz2.int", error)) << error << "\n" << text2;
  EXPECT_EQ(m3.Npatt, 1);
  EXPECT_EQ(m3.Cry, 1);
  EXPECT_EQ(m3.Multipolar_Sites.size(), m1.Multipolar_Sites.size());
}

// A multi-pattern sequential series: each data-file name moves on to the next
// existing file of its numbered series, or stays when there is none.
TEST(ControlFileWriter, MultiPatternSeriesNamesMoveToTheNextFile) {
  Scratch s;
  Control_File_Model m;
  std::string error, text, why;
  ASSERT_TRUE(read(m, "two-patterns", "SiC_Zn.dat", error)) << error;
  ASSERT_EQ(m.Npatt, 2);
  // The names try the search from several sides. run_0007 has no successor 0008, so it moves over
  // the gap to run_0009 and not on to run_0011; run_009.dat has fewer digits and is not taken for
  // a member of the series. bank_12 has just a lower neighbour, bank_11, and so stays.
  m.Pattern(1).Dat_Name = "run_0007", m.Pattern(1).Dat_Ext = ".dat";
  m.Pattern(2).Dat_Name = "bank_12", m.Pattern(2).Dat_Ext = ".xy";
  for (const char* f : {"run_0007.dat", "run_0009.dat", "run_0011.dat", "run_009.dat", "bank_12.xy", "bank_11.xy"})
    std::ofstream(f) << "x\n";
  // Writes the model and returns the lines under the data-file heading, up to the next comment
  // line. The 36 is the length of that heading with its newline. Without the heading the EXPECT
  // fails and an empty string is returned, so that npos is not used as a position.
  auto names = [&] {
    EXPECT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
    const auto at = text.find("!File names of data(patterns) files\n");
    EXPECT_NE(at, std::string::npos) << text.substr(0, 2000);
    return at == std::string::npos ? std::string() : text.substr(at + 36, text.find("\n!", at + 36) - at - 36);
  };
  EXPECT_EQ(names(), "run_0007.dat\nbank_12.xy");  // outside a series the names stay
  // The names in the model are still run_0007 and bank_12, as the writer takes the model as const:
  // the next name of the series appears in the text alone.
  m.Seq_Mode = 1, m.Multi_Pattern_Seq = true;
  EXPECT_EQ(names(), "run_0009.dat\nbank_12.xy");
}

// Special reflections: their lines after the profile block, read back into
// the same indices and the same five parameters each.
TEST(ControlFileWriter, SpecialReflectionsComeBack) {
  Scratch s;
  Control_File_Model m1;
  std::string error, text1, why;
  ASSERT_TRUE(read(m1, "brucite", "brucite.xy", error)) << error;
  auto& pp = m1.In_Pattern(1, 1);
  m1.Phase(1).More = 1;
  pp.Nsp_Ref = 2;
  pp.Spec_Hkl = {{1, 0, 1, 0}, {0, 0, 1, 0}};
  // The ten values differ: reflection 1 gets 0.11 to 0.15 and reflection 2 gets 0.21 to 0.25.
  // Neighbours lie 0.01 apart, ten times the tolerance of near, so exchanged parameters or
  // reflections are noticed.
  for (int j = 1; j <= 2; ++j)
    for (int i = 0; i < 5; ++i) pp.Slots.Par(m1.Special_Slot(1, 1, j) + i) = 0.01f * static_cast<float>(j * 10 + i + 1);
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  EXPECT_NE(text1.find("! Special reflections: \n!  h   k   l  nvk       D-HG^2  Cod_D-HG^2"), std::string::npos) << text1;
  { std::ofstream("sp.pcr", std::ios::binary) << text1; }
  Control_File_Model m2;
  ASSERT_TRUE(read(m2, "sp", "brucite.xy", error)) << error << "\n" << text1;
  const auto& qq = m2.In_Pattern(1, 1);
  ASSERT_EQ(qq.Nsp_Ref, 2);
  EXPECT_EQ(qq.Spec_Hkl, pp.Spec_Hkl);
  // After the read the second reflection must start at slot 103, so its five values take slots 103
  // to 107.
  EXPECT_EQ(m2.Special_Slot(1, 1, 2), 103);
  // Their index table counts 16 bytes for 200 entries of each phase and pattern.
  EXPECT_EQ(m2.Allocated_Memory - m1.Allocated_Memory, 16 * 200 * m2.Nph * m2.Npatt);
  for (int j = 1; j <= 2; ++j)
    for (int i = 0; i < 5; ++i) {
      // The slot is worked out from m1 and used on both models, so the values have to come back in
      // the same slots and not just in the same order.
      const int c = m1.Special_Slot(1, 1, j) + i;
      EXPECT_TRUE(near(qq.Slots.Par(c), pp.Slots.Par(c))) << "slot " << c;
    }
  m2.Job_Code = m1.Job_Code;
  std::string text2;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
  EXPECT_EQ(text1, text2);
}

// Soft constraints and linear restraints: their lines read back into the
// same model, an angle sigma of 0.004 degrees included (two decimals would
// give 0, which the reader raises to 1e-4: a weight 1600 times too large);
// the linear restraint's current value is that of the parameters written.
TEST(ControlFileWriter, RestraintsComeBack) {
  Scratch s;
  Control_File_Model m1;
  std::string error, text1, why;
  ASSERT_TRUE(read(m1, "zn2dobdc_atoms", "zn2dobdc.dat", error)) << error;
  auto& ph = m1.Phase(1);
  // The counts Dis, Ang and Mom have to match the lists filled below: two distances, one angle and
  // one moment.
  ph.Dis = 2, ph.Ang = 1, ph.Mom = 1, ph.More = 1;
  Run_Model::Distance_Restraint d;
  d.Dis_Lab = {"C2", "C4"}, d.Dis_Sym = -1, d.Dis_Trans = {0.666667f, 0.333333f, 0.333333f};
  d.Dis_Val = 1.4f, d.Dis_Sig = 0.002f;
  // The second distance starts as a copy of the first and then gets other labels and another
  // operator, 26 against -1, so that operators of both signs are written and read.
  ph.Dis_Restraints = {d, d};
  ph.Dis_Restraints[1].Dis_Lab = {"C1", "O1"}, ph.Dis_Restraints[1].Dis_Sym = 26;
  Run_Model::Angle_Restraint a;
  a.Ang_Lab = {"O1", "C1", "O2"}, a.Ang_Sym = {1, -14}, a.Ang_Trans = {0, 0, 0, 0.5f, 0, 1};
  a.Ang_Val = 124.0f, a.Ang_Sig = 0.004f;
  ph.Ang_Restraints = {a};
  ph.Mom_Restraints = {{"Zn1", 0.5f, 0.01f}};
  m1.NLI = 1;
  Run_Model::Linear_Restraint lr;
  lr.LR_Ident = "BOC", lr.LR_Ncoef = 2, lr.LR_Value = 0.0f, lr.LR_Sigma = 0.02f;
  lr.LR_Coef = {1.0f, -1.0f}, lr.LR_Par = {29, 39};
  m1.Linear_Restraints = {lr};
  // VALX is read at the parameter number itself, without a - 1, so 60 entries cover the numbers 29
  // and 39. The current value of the restraint is then 1.0 x 1.25 + (-1.0) x 1.0 = 0.25, the
  // 0.250000 looked for in the text.
  m1.Arrays.VALX.assign(60, 0.0f);
  m1.Arrays.VALX[29] = 1.25f, m1.Arrays.VALX[39] = 1.0f;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  EXPECT_NE(text1.find("! Soft distance constraints:\nC2     C4      -1    0.66667    0.33333    0.33333    1.40000"
                       "    0.00200\n"),
            std::string::npos)
      << text1;
  EXPECT_NE(text1.find("-> Current calculated value:         0.250000\n"), std::string::npos) << text1;
  { std::ofstream("rs.pcr", std::ios::binary) << text1; }
  Control_File_Model m2;
  ASSERT_TRUE(read(m2, "rs", "zn2dobdc.dat", error)) << error << "\n" << text1;
  const auto& q = m2.Phase(1);
  ASSERT_EQ(q.Dis_Restraints.size(), 2u);
  ASSERT_EQ(q.Ang_Restraints.size(), 1u);
  ASSERT_EQ(q.Mom_Restraints.size(), 1u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto &x = ph.Dis_Restraints[i], &y = q.Dis_Restraints[i];
    EXPECT_EQ(x.Dis_Lab, y.Dis_Lab);
    EXPECT_EQ(x.Dis_Sym, y.Dis_Sym);
    // The translations are written with five decimals: 0.666667 comes out as 0.66667, off by about
    // 3e-6, hence a tolerance here and not equality.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(x.Dis_Trans[c], y.Dis_Trans[c], 1e-5);
    EXPECT_FLOAT_EQ(x.Dis_Val, y.Dis_Val);
    EXPECT_FLOAT_EQ(x.Dis_Sig, y.Dis_Sig);
  }
  // The reader resolves the labels: C2 and C4 come back with the atom numbers 6 and 8, which the
  // test did not set.
  EXPECT_EQ(q.Dis_Restraints[0].Dis_Atom, (std::array<int, 2>{6, 8}));
  const auto& y = q.Ang_Restraints[0];
  EXPECT_EQ(y.Ang_Lab, a.Ang_Lab);
  EXPECT_EQ(y.Ang_Sym, a.Ang_Sym);
  for (std::size_t c = 0; c < 6; ++c) EXPECT_NEAR(y.Ang_Trans[c], a.Ang_Trans[c], 1e-4);
  EXPECT_FLOAT_EQ(y.Ang_Val, 124.0f);
  EXPECT_FLOAT_EQ(y.Ang_Sig, 0.004f);
  EXPECT_EQ(q.Mom_Restraints[0].Mom_Lab, "Zn1");
  EXPECT_FLOAT_EQ(q.Mom_Restraints[0].Mom_Sig, 0.01f);
  ASSERT_EQ(m2.Linear_Restraints.size(), 1u);
  EXPECT_EQ(m2.Linear_Restraints[0].LR_Ident, "BOC");
  EXPECT_EQ(m2.Linear_Restraints[0].LR_Coef, lr.LR_Coef);
  EXPECT_FLOAT_EQ(m2.Linear_Restraints[0].LR_Sigma, 0.02f);
  expect_same(m1, m2);
  m2.Job_Code = m1.Job_Code;
  // The line with the calculated value is computed from VALX, so m2 gets the values of m1 and both
  // texts can say 0.250000.
  m2.Arrays.VALX = m1.Arrays.VALX;
  std::string text2;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
  EXPECT_EQ(text1, text2);
  // A coefficient of more digits than the four decimals keeps them.
  m1.Linear_Restraints[0].LR_Coef = {1.0f, -1.0f / 3.0f};
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
  // The coefficient 1.0 keeps four decimals while -1/3 gets five. At four, -0.3333 would be 3.3e-5
  // away from the value and miss the tolerance of 1e-5 below; -0.33333 is 3.3e-6 away.
  EXPECT_NE(text1.find("  1.0000 29 -0.33333 39"), std::string::npos) << text1;
  { std::ofstream("rs.pcr", std::ios::binary) << text1; }
  Control_File_Model m3;
  ASSERT_TRUE(read(m3, "rs", "zn2dobdc.dat", error)) << error << "\n" << text1;
  EXPECT_NEAR(m3.Linear_Restraints.at(0).LR_Coef.at(1), -1.0f / 3.0f, 1e-5f);
}

// One model is written twice with nothing but the title changed in between, so what differs
// between the two texts follows from the title.
TEST(ControlFileWriter, LayoutFollowsTheTitleAndSignsComeBack) {
  Scratch s;
  Control_File_Model m;
  std::string error, text, why;
  ASSERT_TRUE(read(m, "variants", "SiC_Zn.dat", error)) << error;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  // Single-pattern layout kept for a "COMM" title, with the file comment.
  EXPECT_NE(text.find("! Files => DAT-file: SiC_Zn.dat,  PCR-file: variants\n"), std::string::npos);
  EXPECT_EQ(text.find("NPATT"), std::string::npos);
  // The reader splits such signs from their values: Nba is held as 3 beside Nba_Sign, and Ratio
  // has its sign in Ratio_Neg. The text has to show them joined again, while the model must still
  // hold them apart after the write.
  EXPECT_NE(text.find("   0   5   1  -3   0"), std::string::npos);  // Nba -3
  EXPECT_NE(text.find(" 1.540560 1.544390 -0.50000"), std::string::npos);  // Ratio negative
  EXPECT_NE(text.find("0.9100 -0.5000"), std::string::npos);  // muR negative
  EXPECT_NE(text.find("HALL -P 2ac 2n"), std::string::npos);
  EXPECT_EQ(m.Pattern(1).Nba, 3);  // the model keeps what the reader made of it
  EXPECT_EQ(m.Pattern(1).Ratio_Neg, 1);
  // Without "COMM" the same file is written in the multi-pattern layout.
  m.Title = "Variants";
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  // rfind with position 0 can match at the start of the text alone, so this asks what the text
  // begins with.
  EXPECT_EQ(text.rfind("Variants\n! Current global Chi2 (Bragg contrib.) =", 0), 0u);
  EXPECT_NE(text.find("\nNPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)\n"), std::string::npos);
  EXPECT_EQ(text.find("! Files => DAT-file"), std::string::npos);
  EXPECT_NE(text.find("   0   5  -3   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1"), std::string::npos);
}

// Three writes of one model: one refused for its value, one with a target that cannot be replaced,
// and one that succeeds. After each failure the status, the message and the files on disk are
// checked.
TEST(ControlFileWriter, FailuresKeepTheOldFile) {
  Scratch s;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read(m, "variants", "SiC_Zn.dat", error)) << error;
  const std::string old = file_text("variants.pcr");
  // A value that is not a number: nothing written.
  m.In_Pattern(1, 1).Slots.Par(1) = std::nanf("");
  auto r = Pcr_Writer::Write_Control_File(m, 1);
  EXPECT_EQ(r.Status, Pcr_Writer::Write_Status::Failed);
  EXPECT_NE(r.Message.find("not a number"), std::string::npos) << r.Message;
  EXPECT_EQ(file_text("variants.pcr"), old);
  // A finite value again, so that the next write meets the obstacle of its target and does not
  // stop at the NaN.
  m.In_Pattern(1, 1).Slots.Par(1) = 1.0f;
  // A target that cannot be replaced (a directory of that name).
  fs::create_directory("variants.new");
  r = Pcr_Writer::Write_Control_File(m, 2);
  EXPECT_EQ(r.Status, Pcr_Writer::Write_Status::Failed);
  EXPECT_EQ(r.Path, "variants.new");
  EXPECT_NE(r.Message.find("Error opening file: variants.new"), std::string::npos) << r.Message;
  EXPECT_TRUE(fs::is_directory("variants.new"));
  // The write goes through a temporary file, which has to be gone after a failure too.
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  // A good write replaces the file whole.
  r = Pcr_Writer::Write_Control_File(m, 1);
  ASSERT_EQ(r.Status, Pcr_Writer::Write_Status::Written) << r.Message;
  std::string text, why;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why));
  // The file must hold, byte for byte, what Control_File_Text returns for the same model and the
  // same pcr.
  EXPECT_EQ(file_text("variants.pcr"), text);
}

// Operators given as numbers or as symmetry lines come back in the form they
// were read in.
TEST(ControlFileWriter, OperatorLinesKeepTheirForm) {
  Scratch s;
  struct Want {
    const char* pcr;
    int nsym, cen;
    const char* block;
  };
  // The expected block begins right after the symbol line and ends at the !Atom heading, so an
  // extra or a lost line in between fails as well. One case has four numeric operators with Cen 1,
  // the other two SYMM lines with Cen 2; neither form may be turned into the other.
  for (const Want& w : {Want{"ops-p21c", 4, 1,
                             "!Nsym Cen Laue MagMat\n   4   1   2   0\n"
                             "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
                             "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
                             "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n"
                             "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
                             "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.500000\n!Atom"},
                        Want{"symm-lines", 2, 2,
                             "!Nsym Cen Laue MagMat\n   2   2   2   0\n!\nSYMM x,y,z\nSYMM -x,y+1/2,-z+1/2\n!\n!Atom"}}) {
    SCOPED_TRACE(w.pcr);
    Control_File_Model m;
    std::string error;
    ASSERT_TRUE(read(m, w.pcr, "SiC_Zn.dat", error)) << error;
    EXPECT_EQ(m.Phase(1).Nsym, w.nsym);
    EXPECT_EQ(m.Phase(1).Cen, w.cen);
    std::string text, why;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
    EXPECT_NE(text.find(std::string("<--Space group symbol\n") + w.block), std::string::npos) << text;
  }
}

// A phase whose symbol line announces magnetic symmetry keeps the marker,
// with its operators (Isy 1) or with its time-reversal line (Isy 0).
TEST(ControlFileWriter, MagneticSymmetryMarkerComesBack) {
  Scratch s;
  // The control files of this test are made by editing the text of dz2.pcr. The two ASSERTs below
  // guard the edits: std::string::replace throws when it is given npos as its position.
  const std::string dz2 = file_text("dz2.pcr");
  const std::string phase = "   2   0   0 0.0 0.0 1.0  10   4   0   0   0";
  const std::string symbol = "P 4/m m m                  <--Space group symbol\n";
  ASSERT_NE(dz2.find(phase), std::string::npos);
  ASSERT_NE(dz2.find(symbol), std::string::npos);
  struct Case {
    int isy;
    const char* lines;
    const char* written;
  } const cases[] = {
      {1,
       "P 4/m m m            Magnetic symmetry below\n!Nsym Cen Laue MagMat\n   1   1   1   1\n"
       "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
       "   1   0   0   0   1   0   0   0   1    0.000000\n",
       "P 4/m m m            Magnetic symmetry below\n!Nsym Cen Laue MagMat\n   1   1   1   1\n"},
      {0, "P 4/m m m            Magnetic symmetry below\n! time reversal\n  1  1  1  1  1  1  1  1 -1\n",
       "P 4/m m m            Magnetic symmetry below\n! Time Reversal Operations on Crystal Space Group\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isy);
    std::string text = dz2;
    // The eleven fields of the line are four characters wide, 44 in all. The digit replaces the
    // character at index 36, the blank after the ninth value, Isy: its 0 becomes 01 or 00, which
    // reads as 1 or 0, and the line keeps its length.
    text.replace(text.find(phase), phase.size(), phase.substr(0, phase.size() - 8) + std::to_string(c.isy) + phase.substr(phase.size() - 7));
    text.replace(text.find(symbol), symbol.size(), c.lines);
    std::ofstream("marker.pcr") << text;
    Control_File_Model m;
    std::string error, written, why;
    ASSERT_TRUE(read(m, "marker", "dz2.int", error)) << error;
    // Asked of the first read already: if the marker were not recognised there, two models without
    // it would agree and the comparison at the end would show nothing.
    ASSERT_EQ(m.Phase(1).Mag_Below, 1);
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, written, why)) << why;
    // c.written holds just the start of the block, so the headings are checked as text and the
    // values after them through the second read.
    EXPECT_NE(written.find(c.written), std::string::npos) << written.substr(0, 2000);
    std::ofstream("marker2.pcr") << written;
    Control_File_Model b;
    ASSERT_TRUE(read(b, "marker2", "dz2.int", error)) << error;
    EXPECT_EQ(b.Phase(1).Mag_Below, 1);
    EXPECT_EQ(b.Phase(1).MagMat, m.Phase(1).MagMat);
    EXPECT_EQ(b.Phase(1).Time_Rev, m.Phase(1).Time_Rev);
  }
}

// Kept is not the same as Failed: here no write is tried, because the model asks for a phase type
// that the writer has no layout for. The type is set on phase 2 of a model already read, and the
// message has to name that phase.
TEST(ControlFileWriter, SectionsNotWrittenKeepTheOldFile) {
  Scratch s;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read(m, "magnetic", "D1A5.dat", error)) << error;
  const std::string old = file_text("magnetic.pcr");
  m.Phase(2).Jbt = 15, m.Phase(2).Isy = -2;  // modulated phases of basis functions are not written
  const auto r = Pcr_Writer::Write_Control_File(m, 1);
  EXPECT_EQ(r.Status, Pcr_Writer::Write_Status::Kept);
  EXPECT_NE(r.Message.find("Phase#2"), std::string::npos) << r.Message;
  EXPECT_EQ(file_text("magnetic.pcr"), old);
}

// A Fourier-coefficient phase: matrices, moment lines and propagation vector
// read back to the same model.
TEST(ControlFileWriter, MagneticPhaseReadsBack) {
  Scratch s;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read(m, "magnetic", "D1A5.dat", error)) << error;
  std::string text, why;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  std::ofstream("magnetic2.pcr") << text;
  Control_File_Model b;
  ASSERT_TRUE(read(b, "magnetic2", "D1A5.dat", error)) << error;
  const auto& p = m.Phase(2);
  const auto& q = b.Phase(2);
  EXPECT_EQ(q.Nsym, p.Nsym);
  EXPECT_EQ(q.MagMat, p.MagMat);
  ASSERT_EQ(q.Kvec.size(), p.Kvec.size());
  EXPECT_FLOAT_EQ(q.Kvec[0][0], 0.5f);
  for (std::size_t i = 0; i < p.Op_Matrices.size(); ++i) EXPECT_EQ(q.Op_Matrices[i].Mag_Rot[0], p.Op_Matrices[i].Mag_Rot[0]);
  // The atoms of the phases follow one another in one list, so Atom_Offset(2) + 1 is the first
  // atom of phase 2. Its values are compared to a few units in the last place, closer than near
  // would, and its parameter numbers for equality.
  const int a = m.Atom_Offset(2) + 1;
  for (int sl = 1; sl <= 15; ++sl) {
    EXPECT_FLOAT_EQ(b.Atom(a).Slots.Par(sl), m.Atom(a).Slots.Par(sl)) << sl;
    EXPECT_EQ(b.Atom(a).Slots.Num(sl), m.Atom(a).Slots.Num(sl)) << sl;
  }
  EXPECT_EQ(b.Atom(a).Mag, 1);
  EXPECT_EQ(b.Atom(a).Vek, 1);
  // Domain lines are written with the populations of the model.
  std::string with = file_text("magnetic.pcr");
  const auto at = with.find("MnO magnetic\n");
  ASSERT_NE(at, std::string::npos);
  // The commands go in right after the line with the phase name; 13 is the length of that line
  // with its newline.
  with.insert(at + 13, "COMMANDS\nMAGDOM  u,v,w,0.0 : 0.7 0.0\nMAGDOM  -u,-v,w,0.0 : 0.3 0.0\nEND COMMANDS\n");
  std::ofstream("magdom.pcr") << with;
  Control_File_Model d;
  ASSERT_TRUE(read(d, "magdom", "D1A5.dat", error)) << error;
  // Dom_Set counts the sets from 1, hence the - 1 for the vector index. set is a reference into d,
  // so the populations changed through it are those of the model that is written.
  auto& set = d.Mag_Domain_Set[static_cast<std::size_t>(d.Phase(2).Dom_Set - 1)];
  ASSERT_EQ(set.N_Dom, 2);
  // The values differ from the 0.7 and 0.3 of the command lines, so a text that merely repeated
  // those lines would be caught. As 5/8 and 3/8 they are exact in binary and have few decimals, so
  // they can come back without a rounding error.
  set.Dom_Pop[0][0] = 0.625f, set.Dom_Pop[1][0] = 0.375f;  // as refined
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(d, 1, text, why)) << why;
  std::ofstream("magdom2.pcr") << text;
  Control_File_Model e;
  ASSERT_TRUE(read(e, "magdom2", "D1A5.dat", error)) << error;
  const auto& back = e.Mag_Domain_Set[static_cast<std::size_t>(e.Phase(2).Dom_Set - 1)];
  ASSERT_EQ(back.N_Dom, 2);
  EXPECT_FLOAT_EQ(back.Dom_Pop[0][0], 0.625f);
  EXPECT_FLOAT_EQ(back.Dom_Pop[1][0], 0.375f);
  EXPECT_EQ(back.Dom_Rot[1], set.Dom_Rot[1]);
  EXPECT_NE(text.find("MAGDOM  -u,-v,w,0.0 :   0.37500    0.00"), std::string::npos) << text.substr(0, 4000);
  EXPECT_EQ(back.Dom_Twin, 0);
  // A twin set keeps its word on every rewritten line and reads back as twinned.
  std::string twin = with;
  // Both strings are 10 characters long with their newline. The first 9 are kept and the word is
  // put before the line end: the line that ended in 0.7 0.0 now ends in 0.7 0.0 TWIN.
  for (const char* l : {": 0.7 0.0\n", ": 0.3 0.0\n"}) twin.replace(twin.find(l), 10, std::string(l, 9) + " TWIN\n");
  std::ofstream("twin.pcr") << twin;
  Control_File_Model t;
  ASSERT_TRUE(read(t, "twin", "D1A5.dat", error)) << error;
  ASSERT_NE(t.Mag_Domain_Set[static_cast<std::size_t>(t.Phase(2).Dom_Set - 1)].Dom_Twin, 0);
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(t, 1, text, why)) << why;
  EXPECT_NE(text.find("MAGDOM  u,v,w,0.0 :   0.70000    0.00    TWIN\n"), std::string::npos) << text.substr(0, 4000);
  EXPECT_NE(text.find("MAGDOM  -u,-v,w,0.0 :   0.30000    0.00    TWIN\n"), std::string::npos) << text.substr(0, 4000);
  std::ofstream("twin2.pcr") << text;
  Control_File_Model tb;
  ASSERT_TRUE(read(tb, "twin2", "D1A5.dat", error)) << error;
  EXPECT_NE(tb.Mag_Domain_Set[static_cast<std::size_t>(tb.Phase(2).Dom_Set - 1)].Dom_Twin, 0);
}

// A modulated atom with moments and betas (N_t 3) keeps both.
TEST(ControlFileWriter, ModulatedAtomKeepsItsBetas) {
  Scratch s;
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main/kernels/tests/data/mag_modulated.pcr", "wave.pcr");
  Control_File_Model m;
  std::string error, text, why;
  ASSERT_TRUE(read(m, "wave", "wave.dat", error)) << error;
  ASSERT_EQ(std::abs(m.Phase(1).Jbt), 15);
  auto& a = m.Atom(m.Atom_Offset(1) + 1);
  // With N_type 3 the betas take slots 13 to 18 and the waves begin at slot 19. Just the first
  // beta gets a code other than 0, so a row of codes that had moved by one place would show at
  // slot 13.
  a.N_type = 3;
  const float beta[6] = {0.004f, 0.003f, 0.005f, 0.0005f, -0.0002f, 0.0001f};
  for (int k = 0; k < 6; ++k) a.Slots.Par(13 + k) = beta[k], a.Slots.Code(13 + k) = k == 0 ? 21.0f : 0.0f;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  // Moment, beta and wave lines start in column 1 (F10.5 fields).
  for (const char* note : {" <-MagPar\n", " <-Betas\n", " <-DepPar\n"}) {
    const auto end = text.find(note);
    ASSERT_NE(end, std::string::npos) << note << text;
    const auto start = text.rfind('\n', end) + 1;
    // The width up to the note is ten times the number of fields: seven for MagPar, six for the
    // betas and eight for DepPar. A blank put before the first field would make it one longer.
    EXPECT_EQ(end - start, std::string(note) == " <-DepPar\n" ? 80u : std::string(note) == " <-Betas\n" ? 60u : 70u)
        << text.substr(start, end - start);
  }
  std::ofstream("wave2.pcr") << text;
  Control_File_Model b;
  ASSERT_TRUE(read(b, "wave2", "wave.dat", error)) << error;
  const auto& c = b.Atom(b.Atom_Offset(1) + 1);
  EXPECT_EQ(c.N_type, 3);
  // Slots 6 to 12 come before the betas and 13 to 18 are the betas, so a beta line lost on the way
  // out or in would show here.
  for (int sl = 6; sl <= 18; ++sl) EXPECT_FLOAT_EQ(c.Slots.Par(sl), a.Slots.Par(sl)) << sl;
  EXPECT_FLOAT_EQ(c.Slots.Code(13), 21.0f);
  EXPECT_EQ(c.N_Dep_Lines, a.N_Dep_Lines);
  EXPECT_FLOAT_EQ(c.Slots.Par(19), a.Slots.Par(19));  // the first wave after the betas
}

// A chiral phase (k and -k not equivalent): each pattern's fraction under
// its own heading; files with the older single heading still read.
TEST(ControlFileWriter, ChiralFractionPerPattern) {
  Scratch s;
  std::string pcr = file_text("mag_fourier.pcr");
  // A failed ASSERT inside a lambda ends the lambda and not the test. It keeps replace from being
  // called with npos, which would throw.
  const auto replace = [&](const std::string& a, const std::string& b) {
    const auto at = pcr.find(a);
    ASSERT_NE(at, std::string::npos) << a;
    pcr.replace(at, a.size(), b);
  };
  // Two edits make the phase chiral: a 1 on the phase line becomes -1, and the propagation vector
  // moves from 0.5 to 0.1. At 0.5, k and -k lie a whole reciprocal-lattice vector apart and are
  // equivalent; at 0.1 they are not. The second edit also adds the fraction 0.375 with the code
  // 91.
  replace("0.000   1   0   0\nP -1", "0.000  -1   0   0\nP -1");
  replace("   0.5000000   0.0000000   0.0000000          Propagation Vector  1\n    0.000000    0.000000    0.000000\n",
          "   0.1000000   0.0000000   0.0000000          Propagation Vector  1\n    0.000000    0.000000    0.000000\n"
          "! Chiral fraction + code\n   0.37500  91.00\n");
  std::ofstream("chiral.pcr") << pcr;
  Control_File_Model m;
  std::string error, text, why;
  ASSERT_TRUE(read(m, "chiral", "chiral.dat", error)) << error;
  ASSERT_TRUE(m.Phase(2).Chiral_Flag);
  EXPECT_FLOAT_EQ(m.In_Pattern(2, 1).Slots.Par(39), 0.375f);
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  EXPECT_NE(text.find("\n! Propagation vectors: \n   0.1000000"), std::string::npos) << text;
  EXPECT_NE(text.find("\n! Chiral fraction + code\n       0.37500      91.00000\n"), std::string::npos) << text;
  std::ofstream("chiral2.pcr") << text;
  Control_File_Model b;
  ASSERT_TRUE(read(b, "chiral2", "chiral.dat", error)) << error;
  EXPECT_TRUE(b.Phase(2).Chiral_Flag);
  EXPECT_FLOAT_EQ(b.In_Pattern(2, 1).Slots.Par(39), 0.375f);
  EXPECT_FLOAT_EQ(b.In_Pattern(2, 1).Slots.Code(39), 91.0f);
  // A second pattern: a heading and a pair for each.
  ASSERT_TRUE(Run_Model::Copy_Pattern(m, 1));
  ++m.Npatt;
  m.Single_Format = false;
  m.In_Pattern(2, 2).Slots.Par(39) = 0.25f;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  EXPECT_NE(text.find("\n! Chiral fraction + code\n       0.37500      91.00000\n"
                      "! Chiral fraction + code\n       0.25000      91.00000\n"),
            std::string::npos)
      << text;
  std::ofstream("chiral3.pcr") << text;
  std::ofstream("chiral.dat") << "";  // the two patterns name it
  Control_File_Model c;
  ASSERT_TRUE(read(c, "chiral3", "chiral.dat", error)) << error;
  ASSERT_EQ(c.Npatt, 2);
  EXPECT_FLOAT_EQ(c.In_Pattern(2, 1).Slots.Par(39), 0.375f);
  EXPECT_FLOAT_EQ(c.In_Pattern(2, 2).Slots.Par(39), 0.25f);
}

// Values that fill their fields (internal coordinates in degrees, say)
// still come back: the reader splits the line at blanks.
TEST(ControlFileWriter, ValuesFillingTheirFieldsReadBack) {
  Scratch s;
  Control_File_Model m;
  std::string error, text, why;
  ASSERT_TRUE(read(m, "brucite", "brucite.xy", error)) << error;
  auto& a = m.Atom(m.Atom_Offset(1) + 1);
  // The values need different numbers of places before the point. If the second were printed right
  // against the first, 1.40000 and 115.0 would run together into one token and could not be split
  // at a blank; the search of the text below looks for just that.
  const float v[5] = {1.4f, 115.0f, -1234.5f, 0.25f, 12345.0f};
  for (int k = 0; k < 5; ++k) a.Slots.Par(k + 1) = v[k];
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
  EXPECT_EQ(text.find("1.40000115.0"), std::string::npos);
  std::ofstream("wide.pcr") << text;
  Control_File_Model b;
  ASSERT_TRUE(read(b, "wide", "brucite.xy", error)) << error;
  const auto& c = b.Atom(b.Atom_Offset(1) + 1);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(c.Slots.Par(k + 1), v[k]) << k;
}

}  // namespace

// Size, strain and shift models: every model's lines read back into the
// same switches, directions, conditions and parameters, and the second write is
// identical to the first.
TEST(ControlFileWriter, SizeAndStrainModelsComeBack) {
  // slots lists the phase parameters that the lines of a model carry, and just these are compared
  // afterwards: what the file does not hold cannot come back. mods stays 0 for the rows that do
  // not try a shift model.
  struct Model {
    int str, strain, size;
    std::vector<int> slots;  // parameters the lines carry
    int mods = 0;            // with Sol 1 when not 0
  };
  // Both ends belong to the range: span(51, 53) is 51, 52, 53. join takes its first list by value
  // and returns it with the second added, so calls can be nested.
  auto span = [](int a, int b) {
    std::vector<int> v;
    for (int s = a; s <= b; ++s) v.push_back(s);
    return v;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A row reads Str, Strain_Model, Size_Model, slots and, for the shift models, ModS. The row 0,
  // 7, 0 with slots 18 and 33 is thus strain model 7 without a size model; as its Str is 0, its
  // Strain_Axis is checked too. A new model needs a row with the slots that its lines hold.
  const std::vector<Model> models{
      {0, 0, 1, {51}},
      {0, 0, -3, span(51, 53)},
      {0, 0, 16, span(51, 57)},
      {0, 0, 21, span(51, 58)},
      {0, 0, 17, span(51, 55)},
      {0, 7, 0, {18, 33}},
      {0, 10, 0, join(span(18, 25), {33})},
      {1, 9, 0, join(span(18, 20), {33})},
      {1, 1, 0, join(span(18, 32), {33})},
      {1, 2, 0, join(span(18, 26), {33})},
      {1, 0, 0, span(21, 32)},
      {4, 9, 0, join(span(18, 24), {33})},
      {4, -2, 0, join(span(18, 26), {33})},
      {4, 14, 0, join(span(18, 21), {33})},
      {2, 0, 0, span(51, 56)},
      {3, 0, 30, join(span(51, 56), span(21, 32))},
      {-1, 5, 0, join(span(51, 56), join(span(18, 21), {33}))},
      {0, 0, 0, span(38, 40), 1},
      {0, 0, 0, join(span(38, 40), span(64, 66)), -3},
      {0, 0, 0, join(span(64, 69), span(70, 84)), 101},
      {0, 0, 0, join(span(64, 67), span(70, 78)), -102},
      {0, 0, 0, join(span(64, 66), span(70, 75)), 103},
      {0, 0, 0, join(span(64, 65), span(70, 72)), 109},
      {0, 0, 0, join({64}, span(70, 71)), 113},
  };
  Scratch s;
  for (const auto& md : models) {
    SCOPED_TRACE("Str " + std::to_string(md.str) + " Strain-Model " + std::to_string(md.strain) + " Size-Model " +
                 std::to_string(md.size) + " ModS " + std::to_string(md.mods));
    Control_File_Model m1;
    std::string error, text1, why;
    ASSERT_TRUE(read(m1, "brucite", "brucite.xy", error)) << error;
    auto& ph = m1.Phase(1);
    auto& pp = m1.In_Pattern(1, 1);
    ph.Str = md.str, ph.Strain_Model = md.strain, ph.Size_Model = md.size;
    if (md.mods != 0) ph.Sol = 1, ph.More = 1, ph.ModS = md.mods;
    // The axes and conditions are set whatever the model is. Which of them are looked at after the
    // read depends on the model, through the conditions further down.
    ph.Shift_Axis = {0, 1, 0, 0};
    ph.Shift_Cond = {{0, 0, 1, 2, 0}, {0, 0, 0, 1, 1}, {1, -1, 0, 3, 0}};
    ph.Platelet_Axis = {0, 0, 1, 0}, ph.Strain_Axis = {1, 0, 0, 0};
    ph.Size_Add_Cond = {{0, 0, 0}, {1, 0, 3}, {0, 0, 0}};
    ph.Size_Cond = {{0, 0, 0, 0, 0}, {1, 0, 0, 2, 1}, {0, 0, 1, 2, 0}};
    // Slot 18 gets 0.018, slot 51 gets 0.051 and slot 84 gets 0.084: a value that came back as 0
    // would be far outside the tolerance of 0.001. The zero codes keep these slots out of the
    // refinement.
    for (int sl : md.slots) pp.Slots.Par(sl) = 0.001f * static_cast<float>(sl), pp.Slots.Code(sl) = 0.0f;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text1, why)) << why;
    { std::ofstream("ss.pcr", std::ios::binary) << text1; }
    Control_File_Model m2;
    ASSERT_TRUE(read(m2, "ss", "brucite.xy", error)) << error << "\n" << text1;
    const auto& qh = m2.Phase(1);
    const auto& qq = m2.In_Pattern(1, 1);
    EXPECT_EQ(qh.Str, md.str);
    EXPECT_EQ(qh.Strain_Model, md.strain);
    EXPECT_EQ(qh.Size_Model, md.size);
    EXPECT_EQ(qh.ModS, md.mods);
    // The axes have four elements, of which the first three are compared here and for the
    // platelets and the strain; the lists of conditions are compared whole.
    if (md.mods == 1) {
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(qh.Shift_Axis[c], ph.Shift_Axis[c]);
    }
    if (md.mods == -3) {
      EXPECT_EQ(qh.Shift_Cond, ph.Shift_Cond);
    }
    for (int sl : md.slots) EXPECT_TRUE(near(qq.Slots.Par(sl), pp.Slots.Par(sl))) << "slot " << sl << "\n" << text1;
    if (std::abs(md.size) == 1) {
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(qh.Platelet_Axis[c], ph.Platelet_Axis[c]);
    }
    if (md.str == 0 && md.strain == 7) {
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(qh.Strain_Axis[c], ph.Strain_Axis[c]);
    }
    if (md.size == -3) {
      EXPECT_EQ(qh.Size_Add_Cond, ph.Size_Add_Cond);
      EXPECT_EQ(qh.Size_Cond, ph.Size_Cond);
    }
    m2.Job_Code = m1.Job_Code;
    std::string text2;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m2, m2.Pcr, text2, why)) << why;
    EXPECT_EQ(text1, text2);
  }
}

// Values too wide for their fields: every parameter value of the patterns,
// the phases in their patterns and the atoms that the file carries (those
// that come back when they fit) set to large numbers of either sign,
// written and read back to the same values, no field of asterisks.
std::map<std::string, float*> parameter_values(Control_File_Model& m) {
  // The keys name a value by its place, so maps of two models can be matched by key. The pointers
  // lead into m: they hold as long as m lives and its tables are not resized. The map orders its
  // keys as text, slot 10 before slot 2, but in the same way for each model read from the same
  // file, so value number k goes to the same parameter in each round.
  std::map<std::string, float*> v;
  for (int p = 1; p <= m.Npatt; ++p)
    for (std::size_t i = 0; i < m.Pattern(p).Glb.size(); ++i)
      v["pattern " + std::to_string(p) + " parameter " + std::to_string(i + 1)] = &m.Pattern(p).Glb[i];
  for (int n = 1; n <= m.Nph; ++n)
    for (int p = 1; p <= m.Npatt; ++p) {
      auto& sl = m.In_Pattern(n, p).Slots;
      for (int i = 1; i <= sl.Size(); ++i)
        v["phase " + std::to_string(n) + " in pattern " + std::to_string(p) + " slot " + std::to_string(i)] = &sl.Par(i);
    }
  for (int i = 1; i <= m.Atom_Count(); ++i)
    for (int j = 1; j <= Run_Model::NAT_P; ++j)
      v["atom " + std::to_string(i) + " slot " + std::to_string(j)] = &m.Atom(i).Slots.Par(j);
  return v;
}

TEST(ControlFileWriter, WideValuesReadBack) {
  // Six values of both signs, from about 1.2e5 to 2.5e30 in size, dealt out in turn: parameter
  // number k gets the one at k modulo 6.
  const float wide[] = {-36021868.0f, 4.5e11f, -7.25e15f, 123456.79f, -2.5e30f, 9.875e7f};
  Scratch s;
  struct Wide_Case {
    const char* pcr;
    const char* dat;
    bool positive;  // the reader refuses negative values of some fields (Zeff)
  };
  for (const Wide_Case& c : {Wide_Case{"sic-zn", "SiC_Zn.dat", false}, Wide_Case{"two-patterns", "SiC_Zn.dat", false},
                             Wide_Case{"tof", "SiC_Zn.dat", false}, Wide_Case{"brucite-aniso", "brucite.xy", false},
                             Wide_Case{"dz2", "dz2.int", true}, Wide_Case{"p21c-rigid", "SiC_Zn.dat", false}}) {
    SCOPED_TRACE(c.pcr);
    // Written with the values given, read back: the values read.
    auto round_trip = [&](const std::function<float(std::size_t)>& value, std::string& text) {
      // Each round starts from a fresh read of the file, so that nothing set in an earlier round
      // is left in the model.
      Control_File_Model m1, m2;
      std::string error, why;
      EXPECT_TRUE(read(m1, c.pcr, c.dat, error)) << error;
      std::size_t k = 0;
      std::map<std::string, float> given, back;
      // x is a pointer into the model, so this one assignment puts the value both in the model and
      // in given, the record that the values read back are held against.
      for (auto& [key, x] : parameter_values(m1)) *x = given[key] = value(k++);
      // Fixed values: no code ties one to another.
      for (auto& p : m1.patterns) std::fill(p.Glb_Code.begin(), p.Glb_Code.end(), 0.0f);
      for (int n = 1; n <= m1.Nph; ++n)
        for (int p = 1; p <= m1.Npatt; ++p)
          for (int i = 1; i <= m1.In_Pattern(n, p).Slots.Size(); ++i) m1.In_Pattern(n, p).Slots.Code(i) = 0.0f;
      for (int i = 1; i <= m1.Atom_Count(); ++i)
        for (int j = 1; j <= Run_Model::NAT_P; ++j) m1.Atom(i).Slots.Code(j) = 0.0f;
      // With the codes gone there is nothing refined or restrained either: the counts and the list
      // of restraints are cleared to agree with them.
      m1.N_Refined = 0, m1.Nre = 0, m1.NLI = 0;
      m1.Linear_Restraints.clear();
      EXPECT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text, why)) << why;
      { std::ofstream("wide.pcr", std::ios::binary) << text; }
      EXPECT_TRUE(read(m2, "wide", c.dat, error)) << error << "\n" << text;
      for (auto& [key, x] : parameter_values(m2)) back[key] = *x;
      return std::pair{given, back};
    };
    // A value is carried when two sets of small values that fit every field
    // come back as given (not derived by symmetry, not replaced by a rule
    // of the reader).
    std::string text;
    // Both sets are multiples of 1/16 and exact in binary, so kept can ask for equality. Their
    // cycles have lengths 3 and 5: values number 0 and 3 are both 0.5 in the first set but 0.25
    // and 0.4375 in the second, so a parameter that is merely a copy of another can pass the first
    // and still be found out by the second.
    const auto a = round_trip([](std::size_t k) { return 0.5f + 0.125f * static_cast<float>(k % 3); }, text);
    const auto b = round_trip([](std::size_t k) { return 0.25f + 0.0625f * static_cast<float>(k % 5); }, text);
    // Negative values: where a negative small value comes back (a reader's
    // floor replaces some).
    const auto n = c.positive ? a : round_trip([](std::size_t k) { return -0.5f - 0.125f * static_cast<float>(k % 3); }, text);
    // A key that the model read back does not have counts as not kept, so at is not asked for a
    // key that could be absent.
    auto kept = [](const auto& r, const std::string& key) {
      return r.second.count(key) && r.second.at(key) == r.first.at(key);
    };
    const auto [given, back] = round_trip(
        [&](std::size_t k) { return c.positive ? std::abs(wide[k % std::size(wide)]) : wide[k % std::size(wide)]; }, text);
    EXPECT_EQ(text.find("****"), std::string::npos) << text;
    int checked = 0;
    for (const auto& [key, x] : given) {
      // A large value is judged when its place has carried both small sets and, if it is negative,
      // the negative set as well. In a case marked positive the large values are taken without
      // their sign, so that last condition does not come into play.
      if (!kept(a, key) || !kept(b, key) || (x < 0.0f && !kept(n, key))) continue;
      ++checked;
      // A key that is gone counts as 0, which is off by the whole of x and fails. The limit of
      // 6e-4 leaves a little room above the worst rounding to four significant digits, 5e-4 of the
      // value, which is met just above a power of ten: 1.0005 shown as 1.000.
      const float y = back.count(key) ? back.at(key) : 0.0f;
      // Within the precision of the field (four significant digits of a G field).
      EXPECT_LE(std::abs(y - x), 6.0e-4f * std::abs(x)) << key << ": " << x << " read as " << y;
    }
    // Guards against an empty check: if the filter above let nothing through, the loop would pass
    // without having compared a value.
    EXPECT_GT(checked, 30);
    // Tiny values keep the digits the fields' decimals would lose.
    const float tiny[] = {0.0218094f, -0.0017396f, 2.769e-4f, -3.3333333e-3f, 1.25e-7f, -4.5e-12f};
    const auto [tgiven, tback] = round_trip(
        [&](std::size_t k) { return c.positive ? std::abs(tiny[k % std::size(tiny)]) : tiny[k % std::size(tiny)]; }, text);
    checked = 0;
    for (const auto& [key, x] : tgiven) {
      if (!kept(a, key) || !kept(b, key) || (x < 0.0f && !kept(n, key))) continue;
      ++checked;
      const float y = tback.count(key) ? tback.at(key) : 0.0f;
      EXPECT_LE(std::abs(y - x), 6.0e-4f * std::abs(x)) << key << ": " << x << " read as " << y << "\n" << text;
    }
    EXPECT_GT(checked, 30);
  }
}

// A text the reader refuses (a negative Zeff) is not written when it is read
// back first: the old file stays, no temporary file is left; without the
// read-back the same model is written.
TEST(ControlFileWriter, ReadBackRefusalKeepsTheOldFile) {
  Scratch s;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read(m, "dz2", "dz2.int", error)) << error;
  const std::string old = file_text("dz2.pcr");
  // The slot is found by its content: the first from 6 on that holds 6.0 for atom 1. Here 0 stands
  // for not found, and the ASSERT then ends the test before the index is used.
  int zeff = 0;
  for (int j = 6; j <= Run_Model::NAT_P && !zeff; ++j)
    if (m.Atom(1).Slots.Par(j) == 6.0f) zeff = j;
  ASSERT_NE(zeff, 0);
  // -6 is a finite number, so the text can be made without complaint and the refusal has to come
  // from the reader. The last line of the test shows this: the same model is written when it is
  // not read back.
  m.Atom(1).Slots.Par(zeff) = -6.0f;
  const auto r = Pcr_Writer::Write_Control_File(m, 1, true);
  EXPECT_EQ(r.Status, Pcr_Writer::Write_Status::Failed);
  EXPECT_NE(r.Message.find("The control file dz2.pcr is not written: the text written does not read back"),
            std::string::npos)
      << r.Message;
  EXPECT_NE(r.Message.find("Zeff"), std::string::npos) << r.Message;
  EXPECT_EQ(file_text("dz2.pcr"), old);
  // The prefix with its closing dot matches a temporary name that starts with dz2.pcr and a dot,
  // but not dz2.pcr itself.
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind("dz2.pcr.", 0), std::string::npos) << e.path();
  // FindFMT_Status is global, and the read helper above takes a value other than 0 for a failure.
  // The refusal met during the read-back must therefore not be left standing for the next read.
  EXPECT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
  // This comes last because it replaces dz2.pcr, which the comparison with old needs as it was.
  EXPECT_EQ(Pcr_Writer::Write_Control_File(m, 1).Status, Pcr_Writer::Write_Status::Written);
}

// The annealing block follows the limits for Cry 3 and -3 (the reader takes
// it for both); Cry 2 writes the Monte Carlo line, Cry -2 neither.
TEST(ControlFileWriter, SearchBlockBySignOfCry) {
  Scratch s;
  Control_File_Model m;
  std::string error;
  ASSERT_TRUE(read(m, "sic-zn", "SiC_Zn.dat", error)) << error;
  // The same model is written four times with nothing but Cry changed, so the headings found
  // depend on Cry alone.
  for (int cry : {3, -3, 2, -2}) {
    SCOPED_TRACE("Cry " + std::to_string(cry));
    m.Cry = cry;
    std::string text, why;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
    const bool annealing = std::abs(cry) == 3;
    // Comparing what is found with what is expected tests both ways: for Cry -2 the three headings
    // must be absent, for 3 and -3 the first two present and the third absent.
    EXPECT_EQ(text.find("\n!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf") != std::string::npos, annealing);
    EXPECT_EQ(text.find("\n! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n") != std::string::npos, annealing);
    EXPECT_EQ(text.find("\n! Nconfg   Nsolu  Num_Ref  Nscalef\n") != std::string::npos, cry == 2);
  }
}

// Q and 1/d patterns (Uni 3, 4) are read with the range and zero lines of
// 2theta: the writer writes them, and the file reads back.
TEST(ControlFileWriter, QAndInverseDPatternsKeepTheirRangeAndZeroLines) {
  Scratch s;
  for (const bool single : {true, false})
    for (const int uni : {3, 4}) {
      SCOPED_TRACE(std::to_string(uni) + (single ? " single" : " multi"));
      Control_File_Model m1, m2;
      std::string error, why, text;
      ASSERT_TRUE(read(m1, "brucite", "brucite.xy", error)) << error;
      // COMM in the title selects the single-pattern layout and its absence the multi-pattern one,
      // so the two loops give four files.
      m1.Title = single ? "COMM Q pattern" : "Q pattern";
      auto& p = m1.Pattern(1);
      p.Uni = uni;
      p.Thmin = 0.36f, p.Step = 0.001f, p.Thmax = 7.9f;
      p.Glb[0] = 0.0125f;
      ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text, why)) << why;
      { std::ofstream("uni.pcr", std::ios::binary) << text; }
      ASSERT_TRUE(read(m2, "uni", "brucite.xy", error)) << error << "\n" << text;
      const auto& q = m2.Pattern(1);
      EXPECT_EQ(q.Uni, uni);
      EXPECT_FLOAT_EQ(q.Thmin, 0.36f);
      EXPECT_FLOAT_EQ(q.Step, 0.001f);
      EXPECT_FLOAT_EQ(q.Thmax, 7.9f);
      EXPECT_FLOAT_EQ(q.Glb[0], 0.0125f);
      // Glb[13] was not set by this test: it must come back as brucite.pcr gave it.
      EXPECT_FLOAT_EQ(q.Glb[13], p.Glb[13]);
    }
}

// The window of a Fourier-filtered background follows a line "!"; in the
// multi-pattern layout the range of an energy pattern is Emin, Step, Emax
// alone.
TEST(ControlFileWriter, FourierWindowAndEnergyRangeLines) {
  Scratch s;
  Control_File_Model m;
  std::string error, why, text;
  ASSERT_TRUE(read(m, "brucite", "brucite.xy", error)) << error;
  m.Title = "Energy pattern";
  auto& p = m.Pattern(1);
  p.Uni = 2;
  // The number and its sign are stored apart: 2 with -1 stands for the -2 of the control file.
  p.Nba = 2, p.Nba_Sign = -1;
  p.Window_Fourier = 25.0f;
  // PSD and Sent0 get values other than 0, so that they would show on the range line if they were
  // written there. The expected line ends after Emax, 60.0000.
  p.Thmin = 5.0f, p.Step = 0.01f, p.Thmax = 60.0f, p.PSD = 3.0f, p.Sent0 = 4.0f;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
  EXPECT_NE(text.find("\n!\n     25.00    Window for Fourier filtering for Pattern#  1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n!      Emin      <Step>       Emax    -> Patt#: 1\n     5.0000   0.010000    60.0000\n"), std::string::npos)
      << text;
}

namespace {

// The fields of a record format, one token each: "I4", "F12.3" or "X1"
// (blanks); the line must hold each in its columns: an integer, or a number
// with exactly the decimals, right-justified; blanks where blanks are.
void expect_columns(const std::string& line, const std::vector<std::string>& fields) {
  std::size_t at = 0;
  for (const std::string& f : fields) {
    // For I4 there is no dot, and a length of npos - 1 just runs to the end of the string, so the
    // width is 4. For F12.3 the width is the 12 in front of the dot.
    const auto dot = f.find('.');
    const int w = std::stoi(f.substr(1, dot - 1));
    // substr throws when it starts past the end, so a line that is too short gives an empty cut,
    // which the size check below then reports.
    const std::string cut = at < line.size() ? line.substr(at, static_cast<std::size_t>(w)) : "";
    SCOPED_TRACE(f + " at column " + std::to_string(at + 1) + " of \"" + line + "\"");
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(w));
    if (f[0] == 'X') {
      EXPECT_EQ(cut.find_first_not_of(' '), std::string::npos);
    } else if (f[0] == 'I') {
      EXPECT_TRUE(std::regex_match(cut, std::regex(" *-?[0-9]+"))) << "\"" << cut << "\"";
    } else {
      const std::string d = f.substr(dot + 1);
      // regex_match has to fit the whole cut, so blanks may stand in front but not behind: that is
      // the check of the right justification. Digits before the point may be absent, as in -.500,
      // while F12.3 asks for exactly three after it.
      EXPECT_TRUE(std::regex_match(cut, std::regex(" *-?[0-9]*\\.[0-9]{" + d + "}"))) << "\"" << cut << "\"";
    }
    at += static_cast<std::size_t>(w);
  }
  // Nothing may follow the last field, not even blanks.
  EXPECT_EQ(line.size(), at) << line;
}

// A count and a format stand for that many equal fields: 2 with F12.2 gives F12.2 twice. The
// groups are joined in the order given.
std::vector<std::string> fields(std::initializer_list<std::pair<int, const char*>> groups) {
  std::vector<std::string> out;
  for (const auto& [n, f] : groups)
    for (int i = 0; i < n; ++i) out.push_back(f);
  return out;
}

}  // namespace

// The records of a single-pattern file, column by column, in the formats
// of the control file: the line after each comment header.
TEST(ControlFileWriter, RecordsKeepTheirColumns) {
  Scratch s;
  Control_File_Model m;
  std::string error, why, text;
  ASSERT_TRUE(read(m, "brucite", "brucite.xy", error)) << error;
  auto& p = m.Pattern(1);
  // Nex and the two lists go together: region 1 runs from 5.0 to 7.5 and region 2 from 120.25 to
  // 150.0. They give two records under the heading of the excluded regions, which the table below
  // checks with skip 1 and skip 2.
  p.Nex = 2;
  p.Excl_Low = {5.0f, 120.25f};
  p.Excl_High = {7.5f, 150.0f};
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  struct Record {
    const char* header;  // the start of the line before the record
    int skip;            // records after the header line (a second line of codes)
    std::vector<std::string> fields;
  };
  const std::vector<Record> records{
      {"!Job Npr Nph Nba", 1, fields({{19, "I4"}})},
      {"!Ipr Ppl Ioc Mat", 1, fields({{17, "I4"}})},
      {"! Lambda1  Lambda2", 1,
       {"F9.6", "F9.6", "F9.5", "F9.3", "F8.4", "F8.4", "F8.4", "F8.2", "X1", "F9.4", "F8.4"}},
      {"!NCY  Eps", 1,
       {"I3", "X1", "F5.2", "X1", "F5.2", "X1", "F5.2", "X1", "F5.2", "X1", "F5.2", "X1", "F11.4", "F11.6", "F11.4",
        "F8.3", "F8.3"}},
      {"! Excluded regions (LowT  HighT)", 1, fields({{2, "F12.2"}})},
      {"! Excluded regions (LowT  HighT)", 2, fields({{2, "F12.2"}})},
      {"!  Zero    Code", 1, {"F9.5", "F7.1", "F9.5", "F7.1", "F9.5", "F7.1", "F9.6", "F8.2", "I4"}},
      {"!   Background coefficients/codes", 1, fields({{6, "F12.3"}})},
      {"!   Background coefficients/codes", 2, fields({{6, "F12.2"}})},
      {"!Nat Dis Ang Pr1", 1, {"I4", "I4", "I4", "F4.1", "F4.1", "F4.1", "I4", "I4", "I4", "I4", "I4", "F15.3", "I4", "I4", "I4"}},
      {"!  2Th1/TOF1", 1, {"F12.3", "F12.3", "I8"}},
  };
  for (const Record& r : records) {
    // The first line that starts with the header is taken, so a header in the table has to be long
    // enough to tell its line from earlier ones. The record checked lies skip lines below it.
    const auto h = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(r.header, 0) == 0; });
    ASSERT_NE(h, lines.end()) << r.header << "\n" << text;
    ASSERT_LT(h + r.skip, lines.end()) << r.header;
    SCOPED_TRACE(r.header);
    expect_columns(*(h + r.skip), r.fields);
  }
  // The refined-parameter count: eight columns and its comment.
  EXPECT_NE(text.find("\n      15    !Number of refined parameters\n"), std::string::npos);
}

// With a resolution file the alpha and beta of a time-of-flight phase are
// shifts of the instrument's: the comment line above them gives the sums,
// or says that a table replaces them; the alph0t line of Npr 10 gives its
// sums whatever the table.
TEST(ControlFileWriter, TimeOfFlightInstrumentalLinesAboveTheShifts) {
  Scratch s;
  Control_File_Model m;
  std::string error, why, text;
  ASSERT_TRUE(read(m, "tof", "SiC_Zn.dat", error)) << error;
  auto& p = m.Pattern(1);
  auto& pp = m.In_Pattern(1, 1);
  ASSERT_EQ(p.Uni, 1);
  p.Res = 5;
  pp.Npr_Phase = 10;
  auto& r = p.Resolution;
  // With 0.25 in slots 60 to 63 the sums are 1.0 + 0.25 = 1.25, 0.02 + 0.25 = 0.27, 0.5 + 0.25 =
  // 0.75 and 0.001 + 0.25 = 0.251, the four numbers expected under the alph0t heading.
  r.Alpha0t_i = 1.0f, r.Beta0t_i = 0.02f, r.Alpha1t_i = 0.5f, r.Beta1t_i = 0.001f;
  for (int k = 60; k <= 63; ++k) pp.Slots.Par(k) = 0.25f;
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "table" : "values");
    r.alf_bet_table = table;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
    // Returns the line under a heading. The heading is looked for with its newline, so it has to
    // reach to the end of its line. When it is not found the result says so, which tells a lost
    // heading from a wrong line in the message of the failed check.
    const auto after = [&](const std::string& head) {
      const auto at = text.find(head + "\n");
      if (at == std::string::npos) return std::string("(no heading)");
      const auto from = at + head.size() + 1;
      return text.substr(from, text.find('\n', from) - from);
    };
    const std::string ab = after("!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    if (table)
      EXPECT_EQ(ab, "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
    else
      EXPECT_EQ(ab.rfind("!  Instr. par. + shifts:", 0), 0u) << ab;
    EXPECT_EQ(after("!     alph0t      beta0t      alph1t      beta1t"),
              "!  Instr. par. + shifts:    1.250000    0.270000    0.750000    0.251000 <- Only shifts are refined");
  }
}

// The switches of the mode amplitudes come back whatever their mix: 0 and 1
// alone in two columns, -1 (not selected) among them as the list itself.
TEST(ControlFileWriter, ModeSwitchesComeBack) {
  Scratch s;
  // Five switches in each case. A mixed list of 0 and 1 takes two columns per switch, one with a
  // -1 in it three. The uniform lists shrink to a single number: 5 for all 1, -5 for all 0 and -3
  // for all -1.
  const std::vector<std::pair<std::vector<int>, std::string>> cases{
      {{1, 1, 0, 1, 0}, "A_MODES    5     1 1 0 1 0"},    {{0, 1, -1, 1, 1}, "A_MODES    5      0  1 -1  1  1"},
      {{-1, -1, -1, 1, 0}, "A_MODES    5     -1 -1 -1  1  0"}, {{1, 1, 1, 1, 1}, "A_MODES    5        5"},
      {{0, 0, 0, 0, 0}, "A_MODES    5       -5"},        {{-1, -1, -1, -1, -1}, "A_MODES    5    -3"}};
  for (const auto& [st, line] : cases) {
    Control_File_Model m1;
    std::string error;
    ASSERT_TRUE(read(m1, "pnma-modes", "SiC_Zn.dat", error)) << error;
    // The file is read afresh for each case and the switches are replaced in the model. The lists
    // have as many entries as the phase has amplitudes, the 5 on the line, so the writer neither
    // cuts nor fills them.
    m1.Phase(1).Modes.States = st;
    std::string text, why;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m1, m1.Pcr, text, why)) << why;
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    { std::ofstream("rt.pcr", std::ios::binary) << text; }
    Control_File_Model m2;
    ASSERT_TRUE(read(m2, "rt", "SiC_Zn.dat", error)) << error << "\n" << text;
    // The line and the switches read from it are checked separately, as a shortcut such as -3 has
    // to be turned back into five times -1.
    EXPECT_EQ(m2.Phase(1).Modes.States, st) << line;
  }
}
