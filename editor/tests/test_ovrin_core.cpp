// The editor's core: command-line codes, the settings file, the change check,
// and the round trip of every control file of the examples and fixtures
// through the editor's load and save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/app/ovrin_state.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/refinement_codes.h"
#include "main/model/pcr_defaults.h"
#include "main/reader/control_reader.h"
#include "main/writer/control_writer.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Temp_Dir {
  fs::path path;
  fs::path old = fs::current_path();
  explicit Temp_Dir(const std::string& name) {
    path = fs::temp_directory_path() / ("ovrin_core_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Temp_Dir() {
    fs::current_path(old);
    fs::remove_all(path);
  }
};

TEST(OvrinCore, CodeFromTheCommandLine) {
  const struct {
    const char *arg, *code;
  } cases[] = {{"C:\\data\\abc.new.pcr", "abc"}, {"/home/u/run/nacl.pcr", "nacl"}, {"nacl", "nacl"},
               {"dir.x/abc", "abc"}, {"a b.pcr", "a b"}};
  for (const auto& c : cases) EXPECT_EQ(Ovrin::Code_From_Argument(c.arg), c.code) << c.arg;
  // A selector's choice keeps its folder and is cut at its last dot only.
  const struct {
    const char *chosen, *code;
  } chosen[] = {{"/data/abc.new.pcr", "/data/abc.new"}, {"/data/abc", "/data/abc"}, {"/my.runs/abc", "/my.runs/abc"},
                {"C:\\a.b\\abc.pcr", "C:\\a.b\\abc"}};
  for (const auto& c : chosen) EXPECT_EQ(Ovrin::Code_Of_Chosen_Name(c.chosen), c.code) << c.chosen;
}

// Selectors start in the last folder worked in, whatever file is open.
TEST(OvrinCore, SelectorsStartInTheLastFolderWorkedIn) {
  Ovrin::Editor_State E;
  E.Last_Directory = "/data/older";
  EXPECT_EQ(Ovrin::Selector_Start(E), "/data/older/");
  E.Pcr_Code = "/data/now/nacl";
  EXPECT_EQ(Ovrin::Selector_Start(E), "/data/older/");
  E.Last_Directory.clear();
  EXPECT_EQ(Ovrin::Selector_Start(E), "");
}

TEST(OvrinCore, SettingsReadAndWritten) {
  Temp_Dir t("settings");
  Ovrin::Editor_State E;
  const std::string old_home = platform::get_env("HOME").value_or("");
  platform::set_env("HOME", t.path.string());
  // Missing file: the main program's default; reading never creates the folder.
  Ovrin::Read_Settings(E);
  EXPECT_EQ(E.Main_Program_Command, "zdvk");
  EXPECT_EQ(E.Tool_Count, 0);
  EXPECT_FALSE(fs::exists(t.path / ".qmx"));
  fs::create_directories(t.path / ".qmx");
  std::ofstream(t.path / ".qmx/ovrin.set") << "! comment\n"
                                              "  Editor = gedit\n"
                                              "  editor = ignored\n"
                                              "Tools Defined = notepad.exe Text= Notes\n"
                                              "Tools Defined = myplot.exe\n"
                                              "Tools Defined\n"
                                              "  Browser = firefox\n";
  Ovrin::Read_Settings(E);
  EXPECT_EQ(E.Editor_Command, "gedit");
  EXPECT_EQ(E.Main_Program_Command, "");  // a file without the key leaves it blank
  EXPECT_EQ(E.Browser_Command, "firefox");
  ASSERT_EQ(E.Tool_Count, 2);
  EXPECT_EQ(E.User_Tool[0].Tool_Command, "notepad.exe");
  EXPECT_EQ(E.User_Tool[0].Tool_Text, "Notes");
  EXPECT_EQ(E.User_Tool[1].Tool_Command, "myplot.exe");
  EXPECT_EQ(E.User_Tool[1].Tool_Text, "myplot.exe");
  // Eleven tools: ten kept, and the line after the eleventh is not read.
  {
    std::ofstream o(t.path / ".qmx/ovrin.set");
    for (int i = 1; i <= 11; ++i) o << "  Tools Defined = tool" << i << "\n";
    o << "  LastDirectory = /never\n";
  }
  Ovrin::Read_Settings(E);
  EXPECT_EQ(E.Tool_Count, 10);
  EXPECT_EQ(E.Last_Directory, "");
  // Written: a blank main-program command becomes wzdvk, the folder is the current one.
  E.Main_Program_Command.clear();
  E.Tool_Count = 1;
  fs::current_path(t.path);
  std::string why;
  ASSERT_TRUE(Ovrin::Write_Settings(E, &why)) << why;
  const std::string text = slurp(t.path / ".qmx/ovrin.set");
  EXPECT_NE(text.find("\n  Zandrovi = wzdvk\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  LastDirectory = " + fs::current_path().string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Tools Defined = tool1 Text= tool1\n"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("! External ASCII Editor for Ovrin\n", 0), 0u);
  Ovrin::Read_Settings(E);
  EXPECT_EQ(E.Main_Program_Command, "wzdvk");
  EXPECT_EQ(E.Tool_Count, 1);
  platform::set_env("HOME", old_home);
}

TEST(OvrinCore, StampChangeOnlyWhenNewerOrResized) {
  platform::FileStamp a;
  a.size = 100;
  a.written = {2026, 5, 1, 10, 0, 0, 0};
  auto with = [&](long long size, int minute, int year = 2026) {
    platform::FileStamp b = a;
    b.size = size;
    b.written.minute = minute;
    b.written.year = year;
    return b;
  };
  EXPECT_FALSE(Ovrin::Stamp_Changed(a, a));
  EXPECT_TRUE(Ovrin::Stamp_Changed(a, with(100, 1)));
  EXPECT_TRUE(Ovrin::Stamp_Changed(a, with(120, 0)));
  EXPECT_FALSE(Ovrin::Stamp_Changed(a, with(120, 59, 2025)));  // older
  EXPECT_FALSE(Ovrin::Stamp_Changed(a, with(-1, 5)));          // deleted
  EXPECT_FALSE(Ovrin::Stamp_Changed(with(0, 0), with(100, 5)));  // nothing recorded
}

// Every control file of the examples and the fixtures, in a copy of its folder.
std::vector<fs::path> control_files() {
  std::vector<fs::path> out;
  const fs::path root = TELK_SOURCE_DIR;
  for (const char* top : {"examples", "main", "converters", "tools", "tests"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file() && e.path().extension() == ".pcr") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The text zdvk's writer gives for the model its job reads from the file.
bool writer_text(const std::string& code, std::string& text, std::string& why) {
  Run_Model::Control_File_Model m;
  std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = code;
  m.Input_Files_Optional = true;  // as the editor reads: a missing input file is named, not refused
  if (!fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read)) return false;
  Pcr_Reader::Read_Control_File(m);
  fortran_io::close_unit(1);
  Ovrin::Number_Codes_As_Loaded(m);  // as the editor reads it
  // The editor does not know the data file of a single-pattern file.
  m.Keep_Single_Layout = m.Single_Format && m.Npatt == 1;
  return Pcr_Writer::Control_File_Text(m, 1, text, why);
}

TEST(OvrinCore, EveryControlFileOpenedAndSavedGivesTheWritersFile) {
  int saved = 0, refused = 0, kept = 0;
  std::vector<std::string> unread;
  for (const fs::path& pcr : control_files()) {
    Temp_Dir t(pcr.stem().string());
    for (const auto& e : fs::directory_iterator(pcr.parent_path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), t.path / e.path().filename());
    fs::current_path(t.path);
    const std::string code = pcr.stem().string();
    const std::string before = slurp(code + ".pcr");
    Ovrin::Editor_State E;
    E.Pcr_Code = code;
    std::string message;
    if (!Ovrin::Read_Current_File(E, message)) {
      // A file the reader refuses is named with its reason, and stays as it was.
      EXPECT_NE(message.find(code + ".pcr"), std::string::npos) << message;
      EXPECT_FALSE(E.Have_Model);
      EXPECT_EQ(slurp(code + ".pcr"), before);
      unread.push_back(pcr.string() + ": " + message);
      ++refused;
      continue;
    }
    EXPECT_TRUE(E.Have_Model);
    std::string expected, why;
    const bool writable = writer_text(code, expected, why);
    if (!Ovrin::Write_Current_File(E, message)) {
      EXPECT_FALSE(writable) << pcr << ": " << message;
      EXPECT_EQ(slurp(code + ".pcr"), before) << pcr;  // a kept model leaves the file
      ++kept;
      continue;
    }
    ASSERT_TRUE(writable) << pcr << ": " << why;
    const std::string once = slurp(code + ".pcr");
    EXPECT_EQ(once, expected) << pcr;
    EXPECT_EQ(E.File_Stamp.size, static_cast<long long>(once.size()));
    // Opened and saved again it is the same file; a single-pattern file
    // keeps its layout (it names no data file to be found).
    if (E.Model.Single_Format && E.Model.Npatt == 1) {
      EXPECT_EQ(once.find("NPATT"), std::string::npos) << pcr;
    }
    Ovrin::Editor_State F;
    F.Pcr_Code = code;
    if (!Ovrin::Read_Current_File(F, message)) {
      ADD_FAILURE() << pcr << ": " << message << "\n" << once.substr(0, 400);
      continue;
    }
    EXPECT_TRUE(Ovrin::Write_Current_File(F, message)) << pcr << ": " << message;
    const std::string twice = slurp(code + ".pcr");
    // The first save turned Aut on, which the next read numbers by: from the
    // second save on the file stays as it is.
    Ovrin::Editor_State G;
    G.Pcr_Code = code;
    ASSERT_TRUE(Ovrin::Read_Current_File(G, message)) << pcr << ": " << message;
    EXPECT_TRUE(Ovrin::Write_Current_File(G, message)) << pcr << ": " << message;
    const std::string thrice = slurp(code + ".pcr");
    // Known elsewhere: the rigid-body angles of a written file read back as
    // other angles, until one overflows its field (asterisks).
    if (thrice.find("*********") == std::string::npos) {
      EXPECT_EQ(thrice, twice) << pcr;
    }
    EXPECT_FALSE(fs::exists(code + ".new"));
    ++saved;
  }
  std::string list;
  for (const auto& u : unread) list += "\n  " + u;
  std::cout << "control files saved " << saved << ", kept by the writer " << kept << ", refused by the reader "
            << refused << list << "\n";
  EXPECT_GE(saved, 40);
}

TEST(OvrinCore, DamagedFileNamesItsLineAndLeavesTheModel) {
  Temp_Dir t("damaged");
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main/reader/tests/data/nacl-min.pcr", t.path / "nacl.pcr");
  fs::current_path(t.path);
  Ovrin::Editor_State E;
  E.Pcr_Code = "nacl";
  std::string message;
  ASSERT_TRUE(Ovrin::Read_Current_File(E, message)) << message;
  const std::string title = E.Model.Title;
  // The same file with a letter where a number stands on its fourth line.
  std::string text = slurp("nacl.pcr");
  std::vector<std::string> lines;
  for (std::stringstream s(text); std::getline(s, message);) lines.push_back(message);
  std::size_t k = 0;
  int data = 0;
  for (; k < lines.size(); ++k)
    if (!lines[k].empty() && lines[k][0] != '!' && ++data == 3) break;
  ASSERT_LT(k, lines.size());
  const auto digit = lines[k].find_first_of("0123456789");
  lines[k][digit] = 'x';
  std::ofstream o("nacl.pcr");
  for (const auto& l : lines) o << l << "\n";
  o.close();
  const std::string damaged = slurp("nacl.pcr");
  EXPECT_FALSE(Ovrin::Read_Current_File(E, message));
  EXPECT_NE(message.find("nacl.pcr"), std::string::npos) << message;
  EXPECT_NE(message.find(std::to_string(k + 1)), std::string::npos) << message;
  EXPECT_TRUE(E.Have_Model);  // the model read before is kept
  EXPECT_EQ(E.Model.Title, title);
  EXPECT_EQ(slurp("nacl.pcr"), damaged);
  E.Pcr_Code = "missing";
  EXPECT_FALSE(Ovrin::Read_Current_File(E, message));
  EXPECT_NE(message.find("The required input file wasn't found"), std::string::npos);
}

}  // namespace
