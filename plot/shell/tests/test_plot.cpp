// The parts of the plotting program that need no window: the command line,
// the file names of the start-up, the extension table and the recent files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>
#include <unistd.h>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/directory_file.h"
#include "platform/os.h"
#include "plot/fit/plot_fit.h"
#include "plot/readers/plot_irf.h"
#include "plot/shell/plot_state.h"
#include "plot/shell/plot_tables_detail.h"

// Allocations of at least this many bytes fail (0: none), as when the
// memory is exhausted.
static std::size_t Failing_Allocation = 0;

// The replacements below pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (Failing_Allocation != 0 && n >= Failing_Allocation) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace cardomex;

TEST(PlotStartUp, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    int width, height;
  } cases[] = {
      {{}, "", 800, 500},
      {{"\"my data/a b.prf\""}, "my data/a b.prf", 800, 500},
      {{"a b.PRF"}, "a b.PRF", 800, 500},
      {{"\"x.prf"}, "x.prf", 800, 500},
      {{"x.prf\"  "}, "x.prf", 800, 500},  // a quote as the last non-blank character
      {{"\"  a b.prf\""}, "a b.prf", 800, 500},  // left-adjusted once the quotes are blanks
      {{"  x.dat"}, "x.dat", 800, 500},
      {{"x.dat", "640"}, "x.dat", 800, 500},  // one number: both from the preferences
      {{"x.dat", "wide", "600"}, "x.dat", 800, 600},
      {{"x.dat", "1024", "700"}, "x.dat", 1024, 700},
  };
  for (const auto& c : cases) {
    Plot_State S;
    Read_Command_Line(S, c.args);
    EXPECT_EQ(S.Command_Line_File, c.file);
    EXPECT_EQ(S.Config.Main_Width, c.width);
    EXPECT_EQ(S.Config.Main_Height, c.height);
  }
}

// The tools and the programs of each platform.
TEST(PlotStartUp, PlatformDefaults) {
  struct Case {
    std::string word, editor, explorer, browser, pdf, compression, prefix, main_program;
    char separator;
  } cases[] = {
      {"LINU", "gedit", "gnome-open", "firefox", "acroread", "gzip", "xterm -e", "wzdvk", '/'},
      {"MACO", "bbedit", "open .", "open -a firefox", "open -a acroread", "", "xterm -e", "wzdvk", '/'},
      {"WIND", "notepad.exe", "explorer.exe", "C:\\Program Files\\Internet Explorer\\iexplore.exe", "", "7zFM ",
       "conhost.exe", "wzdvk.exe", '\\'},
  };
  for (const auto& c : cases) {
    Plot_Program_Config C;
    C.Platform_Word = c.word;
    Platform_Defaults(C);
    EXPECT_EQ(C.Text_Editor, c.editor) << c.word;
    EXPECT_EQ(C.File_Explorer, c.explorer) << c.word;
    EXPECT_EQ(C.Browser_Path, c.browser) << c.word;
    EXPECT_EQ(C.Pdf_Reader, c.pdf) << c.word;
    EXPECT_EQ(C.Compression, c.compression) << c.word;
    EXPECT_EQ(C.Console_Prefix, c.prefix) << c.word;
    EXPECT_EQ(C.Program_Table.front(), c.main_program) << c.word;
    EXPECT_EQ(C.Program_Table[9], "Yelbrick") << c.word;
    EXPECT_EQ(C.Path_Separator, c.separator) << c.word;
  }
}

TEST(PlotStartUp, IdentityAndFileNames) {
  Plot_State S;
  init_configure(S);
  EXPECT_EQ(S.Config.Preferences_File_Name, "cdmxp050.set");
  EXPECT_EQ(S.Config.Recent_Files_File_Name, "cardomex.mlf");
  EXPECT_EQ(S.Config.Program_Table.size(), 11u);
  EXPECT_EQ(S.Config.Recent_Files[4], "-");
}

TEST(PlotStartUp, DirectorySettingsFromTheSettingsFolderAndTheMainProgramsRecord) {
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_home_" + std::to_string(::getpid());
  std::filesystem::remove_all(home);  // a folder left by an earlier run of the same process number
  platform::make_directory(home);
  const std::string work = home + "/work";
  platform::make_directory(work);
  const auto old_home = platform::get_env("HOME");
  const std::string old_dir = platform::current_directory();
  platform::set_env("HOME", home);
  platform::set_env("ZANDROVI", home);
  Plot_State S;
  init_configure(S);
  Read_Directory_Settings(S);  // creates ~/.qmx
  EXPECT_TRUE(platform::directory_exists(home + "/.qmx"));
  platform::replace_file(home + "/.qmx/cardomex.dir", work + "\n");
  // A record in the settings folder is not the main program's.
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(home + "/.qmx/zandrovi.dir", {"/tmp/other/", "brucite"}));
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, "");
  const std::string record = Job_Directory_File::Directory_File_Path();
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(record, {" /tmp/jobs/ ", "brucite"}));
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Directory, work);
  EXPECT_EQ(platform::current_directory(), work);
  // A bare code lies in the directory of line 1, joined as written; a path stands alone.
  EXPECT_EQ(S.Config.Last_Control_File, "/tmp/jobs/brucite");
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(record, {"/tmp/jobs", "brucite"}));
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, "/tmp/jobsbrucite");
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(record, {"/tmp/jobs", "/data/run/b.pcr"}));
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, "/data/run/b.pcr");
  // Lines lose their trailing blanks only; line 2 is read in 132 characters.
  platform::replace_file(record, " /tmp/jobs/  \r\n  brucite  \n");
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, " /tmp/jobs/  brucite");
  platform::replace_file(record, "/tmp/jobs/\n" + std::string(130, ' ') + "abcd\n");
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, "/tmp/jobs/" + std::string(130, ' ') + "ab");
  platform::replace_file(record, "/tmp/jobs/\n   \n");
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Control_File, "");
  // cardomex.dir keeps a leading blank, so its line is no directory here.
  platform::change_directory(old_dir);
  platform::replace_file(home + "/.qmx/cardomex.dir", " " + work + "  \n");
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Directory, " " + work);
  EXPECT_EQ(platform::current_directory(), old_dir);
  platform::change_directory(old_dir);
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(home);
}

// A settings file that is there but cannot be opened ends the reading: the
// directory stays and the main program's record is not read.
TEST(PlotStartUp, SettingsFileThatCannotBeOpenedEndsTheReading) {
  if (::geteuid() == 0) GTEST_SKIP() << "every file opens for root";
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_locked_" + std::to_string(::getpid());
  platform::make_directory(home + "/.qmx");
  const auto old_home = platform::get_env("HOME");
  const std::string old_dir = platform::current_directory();
  platform::set_env("HOME", home);
  platform::set_env("ZANDROVI", home);
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(Job_Directory_File::Directory_File_Path(), {"/tmp/jobs/", "brucite"}));
  for (const char* name : {"kvzq.set", "cardomex.dir"}) {
    const std::string f = home + "/.qmx/" + name;
    platform::replace_file(f, std::string(name) == "kvzq.set" ? "LastDirectory = " + home + "\n" : home + "\n");
    std::filesystem::permissions(f, std::filesystem::perms::none);
    Plot_State S;
    init_configure(S);
    Read_Directory_Settings(S);
    EXPECT_EQ(S.Config.Last_Directory, "") << name;
    EXPECT_EQ(S.Config.Last_Control_File, "") << name;
    EXPECT_EQ(platform::current_directory(), old_dir) << name;
    std::filesystem::remove(f);
  }
  std::filesystem::remove_all(home);
  platform::change_directory(old_dir);
  if (old_home) platform::set_env("HOME", *old_home);
}

TEST(PlotFiles, ExtensionTableAndRecentFiles) {
  EXPECT_EQ(Data_Format_Of_Extension(".xrdml"), 12);
  EXPECT_EQ(Data_Format_Of_Extension(".XYE"), 9);
  EXPECT_EQ(Data_Format_Of_Extension(".uxd"), 8);
  EXPECT_EQ(Data_Format_Of_Extension(".dat"), 0);
  EXPECT_EQ(Data_Format_Words()[Data_Format_Of_Extension(".xy") - 1], "XYSIGMA");
  Plot_State S;
  for (const char* f : {"/a", "/b", "/c", "/d", "/e"}) Add_Recent_File(S, f);
  EXPECT_EQ(S.Config.Recent_Files[0], "/e");
  Add_Recent_File(S, "/e");  // already first: nothing changes
  Add_Recent_File(S, "/b");  // entry 4 exchanges places with entry 1
  EXPECT_EQ(S.Config.Recent_Files[0], "/b");
  EXPECT_EQ(S.Config.Recent_Files[3], "/e");
  Add_Recent_File(S, "f");  // a relative name is kept with the current folder
  EXPECT_EQ(S.Config.Recent_Files[0], platform::current_directory() + "/f");
  EXPECT_EQ(S.Config.Recent_Files[1], "/b");
  EXPECT_EQ(S.Config.Recent_Files[4], "/e");
  // A name listed twice (an edited list): its last place takes the old first.
  S.Config.Recent_Files = {"/a", "/x", "/c", "/x", "/e"};
  Add_Recent_File(S, "/x");
  EXPECT_EQ(S.Config.Recent_Files, (std::array<std::string, 5>{"/x", "/x", "/c", "/a", "/e"}));
  // A name is kept as its first 200 characters, as the list file holds it;
  // the same name again is the first entry already (trailing blanks aside).
  const std::string long_name = "/" + std::string(240, 'q') + ".prf";
  Add_Recent_File(S, long_name);
  EXPECT_EQ(S.Config.Recent_Files[0], long_name.substr(0, 200));
  S.Config.Recent_Files[0] += "  ";
  Add_Recent_File(S, long_name);
  EXPECT_EQ(text::rtrim(S.Config.Recent_Files[0]), long_name.substr(0, 200));
  EXPECT_EQ(S.Config.Recent_Files[1], "/x");
}

}  // namespace

namespace {

// An integrated-intensity list that an editor left with blank lines opens
// as the profile result of the main window, one mark per reflection.
TEST(PlotFiles, IntegratedIntensityListWithBlankLinesOpens) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_int_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string path = dir + "/nacl.prf";
  platform::replace_file(path, "NaCl\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n"
                               " 0.15 50.0 52.0 1.5 -1.3 2 0 0 0\n\n 0.25 100.0 98.0 2.0 1.0 1 1 1 0\n\n");
  Plot_State S;
  bool error = true;
  std::string message;
  Open_Prf_File(S, path, error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(S.nperfiles, 1);
  EXPECT_EQ(S.ProfilePRF[0].Kind, "MONO");
  EXPECT_EQ(S.ProfilePRF[0].Num_Reflections, 2);
  EXPECT_EQ(S.ProfilePat[0].npts, 2);
  EXPECT_TRUE(S.ProfilePRFloaded);
  EXPECT_EQ(S.Config.Recent_Files[0], path);
  std::filesystem::remove_all(dir);
}

TEST(PlotFiles, RecentFilesListRoundTripAndDamage) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_recent_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);  // a folder of an earlier process with the same number
  platform::make_directory(dir);
  cardomex::Plot_State S;
  S.Config.Start_Directory = dir;
  std::string message;
  EXPECT_TRUE(cardomex::Read_Recent_Files(S, message));  // no file: the list stays
  EXPECT_EQ(S.Config.Recent_Files[0], "-");
  platform::replace_file(dir + "/cardomex.mlf", "/data/a b.prf\n/data/c.xy\n");
  ASSERT_TRUE(cardomex::Read_Recent_Files(S, message)) << message;
  EXPECT_EQ(S.Config.Recent_Files[0], "/data/a b.prf");
  EXPECT_EQ(S.Config.Recent_Files[2], "-");
  cardomex::Add_Recent_File(S, "/data/new.prf");
  ASSERT_TRUE(cardomex::Write_Recent_Files(S));
  cardomex::Plot_State T;
  T.Config.Start_Directory = dir;
  ASSERT_TRUE(cardomex::Read_Recent_Files(T, message));
  EXPECT_EQ(T.Config.Recent_Files, S.Config.Recent_Files);
  // Lines past the fifth are not read; a long one is cut to 200 characters.
  platform::replace_file(dir + "/cardomex.mlf", "a\n" + std::string(201, 'x') + "\nc\nd\ne\nf\n");
  ASSERT_TRUE(cardomex::Read_Recent_Files(T, message)) << message;
  EXPECT_EQ(T.Config.Recent_Files[1], std::string(200, 'x'));
  EXPECT_EQ(T.Config.Recent_Files[4], "e");
  // Any line is taken as written, with nothing reported; entries past the file keep "-".
  platform::replace_file(dir + "/cardomex.mlf", std::string("ok\n\x01\x02\xff\n", 7));
  cardomex::Plot_State D;
  D.Config.Start_Directory = dir;
  message.clear();
  EXPECT_TRUE(cardomex::Read_Recent_Files(D, message));
  EXPECT_TRUE(message.empty()) << message;
  EXPECT_EQ(D.Config.Recent_Files[0], "ok");
  EXPECT_EQ(D.Config.Recent_Files[1], "\x01\x02\xC3\xBF") << "a byte above 127 a Latin-1 character";
  EXPECT_EQ(D.Config.Recent_Files[2], "-");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

// A run's preferences: the defaults of the start-up.
Plot_State with_defaults() {
  Plot_State S;
  init_configure(S);
  Init_Environment_Preferences(S);
  Init_Plot_Titles(S);
  return S;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t a = 0;
  for (std::size_t b; (b = text.find('\n', a)) != std::string::npos; a = b + 1) out.push_back(text.substr(a, b - a));
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

TEST(PlotPreferences, WrittenWholeUnderQmxAndReadBack) {
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_prefs_" + std::to_string(::getpid());
  std::filesystem::remove_all(home);
  platform::make_directory(home);
  const auto old_home = platform::get_env("HOME");
  platform::set_env("HOME", home);
  Plot_State S = with_defaults();
  S.Prefs.MainWin_Width = 1024;
  S.Prefs.Env_TextEditor = "my editor";
  S.Prefs.Env_MainProgramExe = " /opt/suite/zdvk";  // leading blanks stay
  S.Prefs.Env_ConsolePrefix = "  xterm -e";
  S.Prefs.Profile_Styles[11].MatchColour = false;
  S.Prefs.Profile_Styles[11].MarkerSize = -3;
  S.Prefs.G2D_TitleSingle = "Brucite at 300 K";
  S.Prefs.ExclRegion_IgnoreSides = true;
  S.Prefs.Contour_Colours[19] = 16777215;
  S.Prefs.QV_Flag = false;
  int status = 1;
  std::string message;
  // Both modes write to the hidden folder, which is created on first use.
  for (const char* mode : {"local", "global"}) {
    Write_Preferences_File(S, status, message, mode);
    ASSERT_EQ(status, 0) << message;
  }
  const std::string path = home + "/.qmx/cdmxp050.set";
  EXPECT_EQ(Preferences_Path(S, "local"), path);
  const auto lines = split_lines(Preferences_File_Text(S));
  ASSERT_EQ(lines.size(), 59u);
  EXPECT_EQ(lines[0], "<<<<< Preferences setting file (do not edit and modify) >>>>>");
  EXPECT_EQ(lines[1], "Cardomex-2006 Version: 0.50 June 2013");
  EXPECT_EQ(lines[3], " 1024  500   8571010  16711680  T");
  EXPECT_EQ(lines[7].size(), 200u);
  EXPECT_EQ(lines[29].size(), 50u);
  EXPECT_EQ(lines[44].size(), 120u);
  EXPECT_EQ(lines[57], "  F");
  Plot_State T = with_defaults();
  Read_Preferences_File(T, path, status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_TRUE(T.Prefs == S.Prefs);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(home + "/.qmx")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(home);
}

// The preferences and the list of recent files in the Latin-1 code page: "Å"
// and "°" one byte each on disk, read back to the same texts; the same files
// in UTF-8, as earlier versions wrote them, read the same.
TEST(PlotCodePage, FilesInLatin1ReadBackAndUtf8FilesStillRead) {
  const std::string home =
      std::filesystem::temp_directory_path().string() + "/plot_code_page_" + std::to_string(::getpid());
  std::filesystem::remove_all(home);
  platform::make_directory(home);
  const auto old_home = platform::get_env("HOME");
  platform::set_env("HOME", home);
  const std::string ring = "\xC3\x85", degree = "\xC2\xB0";
  struct Kind {
    const char* name;
    std::function<std::string(Plot_State&)> write;  // the file written
    std::function<void(Plot_State&, const std::string&)> read;
    std::function<std::string(const Plot_State&)> texts;
  };
  const std::vector<Kind> kinds{
      {"preferences",
       [&](Plot_State& S) {
         S.Prefs.G2D_TitleSingle = "Ni " + ring + " at 20" + degree;
         int status = 1;
         std::string message;
         Write_Preferences_File(S, status, message, "local");
         EXPECT_EQ(status, 0) << message;
         return Preferences_Path(S, "local");
       },
       [](Plot_State& T, const std::string& path) {
         int status = 1;
         std::string message;
         Read_Preferences_File(T, path, status, message);
         EXPECT_EQ(status, 0) << message;
       },
       [](const Plot_State& S) { return text::rtrim(S.Prefs.G2D_TitleSingle); }},
      {"recent files",
       [&](Plot_State& S) {
         S.Config.Start_Directory = home;
         Add_Recent_File(S, "/data/" + ring + "ngstr" + degree + "m.prf");
         EXPECT_TRUE(Write_Recent_Files(S));
         return Recent_Files_Path(S);
       },
       [&](Plot_State& T, const std::string&) {
         T.Config.Start_Directory = home;
         std::string message;
         EXPECT_TRUE(Read_Recent_Files(T, message));
       },
       [](const Plot_State& S) { return S.Config.Recent_Files[0]; }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Plot_State S = with_defaults();
    const std::string path = k.write(S);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    const std::string disk = o.str();
    EXPECT_NE(disk.find('\xC5'), std::string::npos);
    EXPECT_NE(disk.find('\xB0'), std::string::npos);
    EXPECT_EQ(disk.find(ring), std::string::npos) << "no UTF-8 on disk";
    Plot_State T = with_defaults();
    k.read(T, path);
    EXPECT_EQ(k.texts(T), k.texts(S));
    ASSERT_TRUE(platform::replace_file(path, text::utf8_from_latin1(disk)));
    Plot_State U = with_defaults();
    k.read(U, path);
    EXPECT_EQ(k.texts(U), k.texts(S));
  }
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(home);
}

// On Windows "local" writes to the current directory, "global" to the
// suite directory of the preferences or, when that is blank, to the
// directory the program started in.
TEST(PlotPreferences, WindowsFoldersByMode) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("plot_prefs_wind_" + std::to_string(::getpid()));
  const fs::path here = root / "here", start = root / "start", suite = root / "suite";
  for (const auto& d : {here, start, suite}) fs::create_directories(d);
  const std::string old = platform::current_directory();
  platform::change_directory(here.string());
  Plot_State S = with_defaults();
  S.Config.Platform_Word = "WIND";
  S.Config.Path_Separator = '/';
  S.Config.Start_Directory = start.string();
  struct Case {
    std::string suite_path, mode;
    fs::path folder;
  } cases[] = {{"", "local", here}, {"", "global", start}, {suite.string() + "  ", "global", suite},
               {suite.string(), "local", here}};
  for (const auto& c : cases) {
    S.Prefs.Env_SuitePath = c.suite_path;
    int status = 1;
    std::string message;
    Write_Preferences_File(S, status, message, c.mode);
    ASSERT_EQ(status, 0) << message;
    const fs::path file = c.folder / "cdmxp050.set";
    EXPECT_TRUE(fs::exists(file)) << c.mode << " " << c.suite_path;
    Plot_State T = with_defaults();
    Read_Preferences_File(T, file.string(), status, message);
    EXPECT_EQ(status, 0) << message;
    fs::remove(file);
  }
  EXPECT_FALSE(fs::exists(root / ".qmx"));
  platform::change_directory(old);
  fs::remove_all(root);
}

TEST(PlotPreferences, OptionalLinesCutTitlesAndDamage) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_prefs_read_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string path = dir + "/p.set";
  Plot_State S = with_defaults();
  const auto lines = split_lines(Preferences_File_Text(S));
  int status = 0;
  std::string message;
  {  // Without lines 14 and 15: both keep their values, the rest is read.
    auto l = lines;
    l.erase(l.begin() + 13, l.begin() + 15);
    l[16] = l[16].substr(0, 10) + "         7" + l[16].substr(20);  // style 3, line style
    platform::replace_file(path, join_lines(l));
    Plot_State T = with_defaults();
    T.Prefs.Env_MainProgramExe = "kept";
    T.Prefs.Env_ConsolePrefix = "kept too";
    Read_Preferences_File(T, path, status, message);
    ASSERT_EQ(status, 0) << message;
    EXPECT_EQ(T.Prefs.Env_MainProgramExe, "kept");
    EXPECT_EQ(T.Prefs.Env_ConsolePrefix, "kept too");
    EXPECT_EQ(T.Prefs.Profile_Styles[2].LineStyle, 7);
  }
  {  // A blank line 15 keeps the prefix; a long 2-D title is cut to 50.
    auto l = lines;
    l[14] = "   ";
    l[29] = std::string(60, 'a');
    platform::replace_file(path, join_lines(l));
    Plot_State T = with_defaults();
    T.Prefs.Env_ConsolePrefix = "kept";
    Read_Preferences_File(T, path, status, message);
    ASSERT_EQ(status, 0) << message;
    EXPECT_EQ(T.Prefs.Env_ConsolePrefix, "kept");
    EXPECT_EQ(T.Prefs.G2D_TitleSingle, std::string(50, 'a'));
  }
  {  // Without line 15, "zdvk" past column 100 of line 14 is not seen: the
     // line is read again as the console prefix.
    auto l = lines;
    l[13] = std::string(101, 'x') + "zdvk";
    l.erase(l.begin() + 14);
    platform::replace_file(path, join_lines(l));
    Plot_State T = with_defaults();
    T.Prefs.Env_MainProgramExe = "kept";
    Read_Preferences_File(T, path, status, message);
    ASSERT_EQ(status, 0) << message;
    EXPECT_EQ(T.Prefs.Env_MainProgramExe, "kept");
    EXPECT_EQ(T.Prefs.Env_ConsolePrefix, std::string(30, 'x'));
  }
  {  // With both lines, line 14 is the executable whatever its name, so that
     // a file written with any executable reads back whole.
    Plot_State W = with_defaults();
    W.Prefs.Env_MainProgramExe = " /opt/suite/bin/refine";
    W.Prefs.Env_ConsolePrefix = "konsole -e";
    W.Prefs.Profile_Styles[0].LineStyle = 3;
    platform::replace_file(path, Preferences_File_Text(W));
    Plot_State T = with_defaults();
    Read_Preferences_File(T, path, status, message);
    ASSERT_EQ(status, 0) << message;
    EXPECT_EQ(T.Prefs.Env_MainProgramExe, " /opt/suite/bin/refine");
    EXPECT_EQ(T.Prefs.Env_ConsolePrefix, "konsole -e");
    EXPECT_TRUE(T.Prefs == W.Prefs);
  }
  struct Case {
    std::vector<std::string> body;
    std::string says;
  } cases[] = {
      {std::vector<std::string>(lines.begin(), lines.begin() + 46), "Error reading graphic 2D contour preferences values"},
      {[&] { auto l = lines; l[20] = "   255 red"; return l; }(), "Error reading setting of profiles data"},
      {[&] { auto l = lines; l[57] = "  X"; return l; }(), "Error reading QuickView preferences values"},
      {[&] { auto l = lines; l[3] = " 8x0"; return l; }(), "Error reading main window preferences values"},
      {{}, "Error reading line 1 of header"},
  };
  for (const auto& c : cases) {
    platform::replace_file(path, join_lines(c.body));
    Plot_State T = with_defaults();
    Read_Preferences_File(T, path, status, message);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message, c.says);
  }
  Read_Preferences_File(S, dir + "/none.set", status, message);
  EXPECT_EQ(message, "Unable to read setting file");
  std::filesystem::remove_all(dir);
}

// At start on Windows the preferences are looked for in the current
// directory, then in the suite directory; elsewhere under HOME/.qmx only,
// whatever the current directory holds.
TEST(PlotStartUp, PreferencesFileLookedForByPlatform) {
  const std::string root = std::filesystem::temp_directory_path().string() + "/plot_startprefs_" + std::to_string(::getpid());
  const std::string here = root + "/here", suite = root + "/suite";
  for (const auto& d : {here, suite, root + "/.qmx"}) std::filesystem::create_directories(d);
  const std::string old = platform::current_directory();
  const auto old_home = platform::get_env("HOME");
  platform::set_env("HOME", root);
  platform::change_directory(here);
  Plot_State S;
  init_configure(S);
  S.Config.Suite_Directory = suite;
  std::ofstream(here + "/cdmxp050.set") << "x\n";
  EXPECT_EQ(Startup_Preferences_Path(S), root + "/.qmx/cdmxp050.set");
  S.Config.Platform_Word = "WIND";
  EXPECT_EQ(Startup_Preferences_Path(S), platform::current_directory() + "/cdmxp050.set");
  std::filesystem::remove(here + "/cdmxp050.set");
  EXPECT_EQ(Startup_Preferences_Path(S), suite + "/cdmxp050.set");
  platform::change_directory(old);
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(root);
}

TEST(PlotStartUp, LastDirectoryFromTheToolbarSettings) {
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_kvzq_" + std::to_string(::getpid());
  const std::string there = home + "/last dir", not_there = home + "/other";
  platform::make_directory(home + "/.qmx");
  platform::make_directory(there);
  platform::make_directory(not_there);
  const auto old_home = platform::get_env("HOME");
  const std::string old_dir = platform::current_directory();
  platform::set_env("HOME", home);
  platform::set_env("ZANDROVI", home);
  // The comment before the key line is skipped; cardomex.dir is not read.
  platform::replace_file(home + "/.qmx/kvzq.set", "! LastDirectory = " + not_there + "\n\n   LastDirectory = " + there + "\n");
  platform::replace_file(home + "/.qmx/cardomex.dir", not_there + "\n");
  Plot_State S;
  init_configure(S);
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Directory, there);
  EXPECT_EQ(platform::current_directory(), there);
  // No key line: the directory stays.
  platform::change_directory(old_dir);
  platform::replace_file(home + "/.qmx/kvzq.set", "! nothing\nEditor = gedit\n");
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Directory, "");
  EXPECT_EQ(platform::current_directory(), old_dir);
  platform::change_directory(old_dir);
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(home);
}

}  // namespace

namespace {

using namespace cardomex;

Diffraction_Pattern linear_pattern(int n, float x0, float x1) {
  Diffraction_Pattern p;
  p.npts = n;
  p.title = "linear";
  p.scat_var = "2theta";
  for (int i = 0; i < n; ++i) {
    // Uneven steps: the export resamples them on an equal step.
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    p.x.push_back(x0 + (x1 - x0) * (t + 0.3f * t * (1 - t)));
    p.y.push_back(10.0f + 2.0f * p.x.back());
    p.sigma.push_back(static_cast<float>(i % 3) * 4.0f);
  }
  p.x_min = p.x.front(), p.x_max = p.x.back();
  p.sigma_is_variance = true;
  return p;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return split_lines(ss.str());
}

TEST(PlotExports, FreeFormatOnAnEqualStep) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_export_" + std::to_string(::getpid());
  platform::make_directory(dir);
  struct Case {
    int n;
    float x0, x1;
    std::size_t data_lines;
    std::string header;
  } cases[] = {{3, 10, 20, 1, "      10.000000       5.000000      20.000000  linear"},
               {25, 0, 24, 3, "       0.000000       1.000000      24.000000  linear"}};
  for (const auto& c : cases) {
    const auto p = linear_pattern(c.n, c.x0, c.x1);
    ASSERT_TRUE(Write_Free_Format_Export(p, dir + "/f.dat"));
    const auto l = file_lines(dir + "/f.dat");
    ASSERT_EQ(l.size(), 1 + c.data_lines);
    EXPECT_EQ(l[0], c.header);
    // A straight line is reproduced by the spline at the equal steps.
    const float step = (c.x1 - c.x0) / static_cast<float>(c.n - 1);
    for (int i = 0; i < c.n; ++i) {
      const std::string f = l[1 + static_cast<std::size_t>(i / 10)].substr(static_cast<std::size_t>(i % 10) * 8, 8);
      EXPECT_NEAR(std::stof(f), 10.0f + 2.0f * (c.x0 + static_cast<float>(i) * step), 2e-3) << i;
    }
  }
  {
    // The grid spans the profile's x range, not its first and last points
    // (the old profile kind keeps the file's range beside shifted points).
    auto p = linear_pattern(11, 10, 20);
    p.x_min = 10.5f, p.x_max = 20.5f;
    ASSERT_TRUE(Write_Free_Format_Export(p, dir + "/g.dat"));
    const auto l = file_lines(dir + "/g.dat");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].substr(0, 45), "      10.500000       1.000000      20.500000");
  }
  {
    // The step in single precision: 3000.6 / 3 is 1000.199951 there.
    auto p = linear_pattern(4, 0.1f, 3000.7f);
    ASSERT_TRUE(Write_Free_Format_Export(p, dir + "/h.dat"));
    const auto l = file_lines(dir + "/h.dat");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].substr(0, 45), "       0.100000    1000.199951    3000.699951");
  }
  // Largest intensity against decimals.
  const std::pair<float, int> table[] = {{99.4f, 4}, {99.5f, 3}, {9999.4f, 2}, {12000.0f, 1}, {-3.0f, 1}, {0.0f, 4}};
  for (const auto& [largest, d] : table) EXPECT_EQ(Free_Format_Decimals(largest), d) << largest;
  std::filesystem::remove_all(dir);
}

TEST(PlotExports, XyWindowAndLinearBackground) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_xys_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const auto p = linear_pattern(20, 10, 30);
  auto data = [](const std::vector<std::string>& l) {
    std::vector<std::array<double, 3>> rows;
    for (const auto& s : l) {
      if (s.empty() || s[0] == '!' || std::isalpha(static_cast<unsigned char>(s[0]))) continue;
      std::array<double, 3> r{};
      if (std::sscanf(s.c_str(), "%lf %lf %lf", &r[0], &r[1], &r[2]) == 3) rows.push_back(r);
    }
    return rows;
  };
  ASSERT_TRUE(Write_Xys_Export(p, dir + "/a.xys", p.x_min, p.x_max, 0, 0));
  auto rows = data(file_lines(dir + "/a.xys"));
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_NEAR(rows[i][1], p.y[i], 1e-3);
    EXPECT_NEAR(rows[i][2], std::sqrt(p.sigma[i]), 1e-4);  // 0 variance: 0
  }
  ASSERT_TRUE(Write_Xys_Export(p, dir + "/b.xys", 15, 25, 2, 10));
  rows = data(file_lines(dir + "/b.xys"));
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    EXPECT_TRUE(r[0] >= 15 && r[0] <= 25);
    EXPECT_NEAR(r[1], 0.0, 1e-3);
  }
  // A window that holds no point writes no point.
  ASSERT_TRUE(Write_Xys_Export(p, dir + "/c.xys", 40, 50, 0, 0));
  EXPECT_TRUE(data(file_lines(dir + "/c.xys")).empty());
  EXPECT_EQ(file_lines(dir + "/c.xys").front(), "XYDATA");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotBufferFiles, ListHeaderAndPlaces) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_buf_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string buf = dir + "/series.buf";
  struct Case {
    std::string body;
    std::vector<std::string> files;
    std::string title;
  } cases[] = {
      {"! runs of May\nTITLE Heating series\n  COMMENT cooling\na.xy\n/data/b.xy\n\nc.xy\n",
       {dir + "/a.xy", "/data/b.xy"}, "cooling"},  // a blank line ends the list
      {"\n! not a header\na.xy\n", {}, ""},        // a blank first line: nothing listed
      {"! head\n\na.xy\n", {}, ""},                // a blank line after the header: nothing listed
      {"/a.xy\n  b.xy\n! c\n", {dir + "/a.xy", dir + "/  b.xy", dir + "/! c"}, ""},  // a lone separator: beside it
      // The keywords in any case; the title as written.
      {"Title Heating Series\n  comment Warm runs\na.xy\n", {dir + "/a.xy"}, "Warm runs"},
      {"title  Cooling\nb.xy\n", {dir + "/b.xy"}, " Cooling"},
  };
  for (const auto& c : cases) {
    platform::replace_file(buf, c.body);
    std::vector<std::string> files;
    std::string title;
    bool has_title = false;
    ASSERT_TRUE(Read_Buffer_File(buf, files, title, has_title));
    EXPECT_EQ(files, c.files) << c.body;
    EXPECT_EQ(has_title ? title : std::string(), c.title);
  }
  std::vector<std::string> files;
  std::string title;
  bool has_title = false;
  EXPECT_FALSE(Read_Buffer_File(dir + "/none.buf", files, title, has_title));
  // Only data profiles are written, each with its folder.
  Plot_State S;
  for (const char* kind : {"DATA", "PRF", "DATA"}) {
    PRF_Reflections r;
    r.Kind = kind;
    r.File_Name = std::string(kind) + ".xy";
    r.Directory = kind == std::string("PRF") ? "/p" : (S.nperfiles == 0 ? "/data/set 1" : "");
    Append_Profile(S, Diffraction_Pattern{}, r);
  }
  EXPECT_EQ(Buffer_File_Text(S), "/data/set 1/DATA.xy\nDATA.xy\n");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotEditing, BackgroundPointsAndDetectedPeaks) {
  // the four message boxes are answered, whether or not an earlier test of
  // this process opened the kit
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1\nbox 1\nbox 1\nbox 1\n", steps, why)) << why;
  wkit::set_script(steps);
  Plot_State S;
  S.set_shown_view({0, 100, 0, 1000});
  // Background points: kept sorted, at most 300, removed only near in x and y.
  for (int i = 0; i < 300; ++i) Mouse_Background_Point(S, static_cast<float>(299 - i) * 0.3f, 10, true, false);
  EXPECT_EQ(S.Background_Points.size(), 300u);
  EXPECT_TRUE(std::is_sorted(S.Background_Points.begin(), S.Background_Points.end(),
                             [](const auto& a, const auto& b) { return a.x < b.x; }));
  Mouse_Background_Point(S, 50, 10, true, false);
  EXPECT_EQ(S.Background_Points.size(), 300u);
  EXPECT_EQ(S.Shown_Boxes.back(), "The limit number of background points has been attained!");
  S.Background_Points = {{10, 100}, {20, 200}};
  Mouse_Background_Point(S, 10.5f, 150, false, true);  // near in x, not in y
  EXPECT_EQ(S.Shown_Boxes.back(), "No background point found in this position for removing");
  Mouse_Background_Point(S, 10.5f, 105, false, true);
  ASSERT_EQ(S.Background_Points.size(), 1u);
  EXPECT_EQ(S.Background_Points[0].x, 20);
  Mouse_Background_Point(S, 30, 5, true, true);  // both flags: nothing
  EXPECT_EQ(S.Background_Points.size(), 1u);
  // Points of equal x keep the order the exchange sort gives them.
  S.Background_Points = {{5, 10}, {5, 20}};
  Mouse_Background_Point(S, 3, 1, true, false);
  ASSERT_EQ(S.Background_Points.size(), 3u);
  const float ys[3] = {1, 20, 10};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(S.Background_Points[i].y, ys[i]) << i;
  S.Background_Points = {{20, 200}};
  // Detected peaks: the width of a new one from its neighbours.
  S.Peak_List = {{10, 500, 0.10f}, {20, 400, 0.20f}};
  Mouse_Peak_Point(S, 15, 300, true, false);
  Mouse_Peak_Point(S, 30, 300, true, false);
  Mouse_Peak_Point(S, 5, 300, true, false);
  ASSERT_EQ(S.Peak_List.size(), 5u);
  const float want[5][2] = {{5, 0.125f}, {10, 0.10f}, {15, 0.15f}, {20, 0.20f}, {30, 0.20f}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(S.Peak_List[i].position, want[i][0]);
    EXPECT_NEAR(S.Peak_List[i].width, want[i][1], 1e-6) << i;
  }
  Mouse_Peak_Point(S, 15.5f, 9999, false, true);  // only x counts: 0.5 < 1 (a hundredth of the view)
  EXPECT_EQ(S.Peak_List.size(), 4u);
  Mouse_Peak_Point(S, 25, 300, false, true);
  EXPECT_EQ(S.Shown_Boxes.back(), "No peaks found in this position for removing");
  S.Peak_List.assign(300, Detected_Peak{});
  Mouse_Peak_Point(S, 25, 300, true, false);
  EXPECT_EQ(S.Peak_List.size(), 300u);
  EXPECT_EQ(S.Shown_Boxes.back(), "The limit number of peaks has been attained!");
  EXPECT_EQ(S.Shown_Boxes.size(), 4u);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
}

TEST(PlotEditing, FitRangeAndFitPeaks) {
  // the two message boxes are answered, whether or not an earlier test of
  // this process opened the kit
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 ERROR: The maximal X-value CANNOT\n"
                                 "box 1 The maximum number of peaks to fit was reached!\n",
                                 steps, why))
      << why;
  wkit::set_script(steps);
  Plot_State S;
  Diffraction_Pattern p;
  p.scat_var = "2theta";
  for (int i = 0; i <= 2000; ++i) {
    const float x = 20 + 0.01f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(100 + 1000 * std::exp(-0.5f * std::pow((x - 30) / 0.2f, 2.0f)));
  }
  p.npts = static_cast<int>(p.x.size());
  p.x_min = 20, p.x_max = 40;
  Append_Profile(S, p, PRF_Reflections{});
  Mouse_Fit_Peaks(S, 25, 100, false);
  EXPECT_TRUE(S.Fit_Range.Fit_LeftSet);
  Mouse_Fit_Peaks(S, 25, 100, false);  // on the lower x: refused, asked again
  EXPECT_FALSE(S.Fit_Range.Fit_RightSet);
  EXPECT_NE(S.Shown_Boxes.back().find("ERROR: The maximal X-value CANNOT"), std::string::npos);
  Mouse_Fit_Peaks(S, 35, 100, false);
  EXPECT_TRUE(S.Fit_Range.Fit_RightSet);
  Mouse_Fit_Peaks(S, 30, 1100, false);
  ASSERT_EQ(S.Fit_Peak_List.size(), 1u);
  const auto& f = S.Fit_Peak_List[0];
  EXPECT_NEAR(f.fwhm, 2.3548f * 0.2f, 0.02f);  // the Gaussian's width
  EXPECT_NEAR(f.half_level, 600, 1e-3);
  EXPECT_NEAR(f.left_half, 30 - f.fwhm / 2, 1e-5);
  Mouse_Fit_Peaks(S, 36, 500, false);  // outside the range: ignored
  EXPECT_EQ(S.Fit_Peak_List.size(), 1u);
  Mouse_Fit_Peaks(S, 30.009f, 1100, false);  // within 0.1 % of the range: removed
  EXPECT_TRUE(S.Fit_Peak_List.empty());
  Mouse_Fit_Peaks(S, 30.02f, 1100, false);  // further: added
  EXPECT_EQ(S.Fit_Peak_List.size(), 1u);
  // A full list refuses every click, removals too.
  S.Fit_Peak_List.resize(300);
  S.Fit_Peak_List.back().position = 30;
  Mouse_Fit_Peaks(S, 30, 1100, false);
  EXPECT_EQ(S.Fit_Peak_List.size(), 300u);
  EXPECT_EQ(S.Shown_Boxes.back(), "The maximum number of peaks to fit was reached!");
  // The click of the fitting tool by the first profile's variable: a time of
  // flight without a width, another word nothing.
  S.Fit_Peak_List.clear();
  S.Overlay_Kind = 1;
  for (const char* word : {"Energy", "d-space"}) {
    S.ProfilePat.front().scat_var = word;
    Edit_Click(S, 30, 1100);
    EXPECT_TRUE(S.Fit_Peak_List.empty()) << word;
  }
  S.ProfilePat.front().scat_var = "TOF ";
  Edit_Click(S, 30, 1100);
  ASSERT_EQ(S.Fit_Peak_List.size(), 1u);
  EXPECT_TRUE(S.Fit_Peak_List[0].Selected && !S.Fit_Peak_List[0].Half_Set);
  EXPECT_EQ(S.Fit_Peak_List[0].fwhm, 0);
  S.ProfilePat.front().scat_var = "2Theta";
  Edit_Click(S, 30.1f, 1100);
  ASSERT_EQ(S.Fit_Peak_List.size(), 2u);
  EXPECT_TRUE(S.Fit_Peak_List[1].Half_Set && S.Fit_Peak_List[1].fwhm > 0);
  // A width that cannot be found (a pattern without its points) changes nothing.
  S.ProfilePat.front().npts = 0;
  Edit_Click(S, 31, 1100);
  EXPECT_EQ(S.Fit_Peak_List.size(), 2u);
  EXPECT_EQ(S.Shown_Boxes.size(), 2u);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotRawData, MultidetectorFile) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_raw_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string path = dir + "/run.d50";
  const std::string head = "Ni powder\nsome text lambda : 2.5243\nfree\n2.0 0.5 0\n0.0 0.1 -0.2\n0.1\n1000\n20\n300\nowner\nfree\ndesc\n";
  platform::replace_file(path, head + "10.0 100 200 300\n\n10.5 110 210 310\n11.0,120,220,320\n   \n11.5 130 230 330\n");
  std::vector<Diffraction_Pattern> pats;
  std::vector<PRF_Reflections> refls;
  std::string message;
  ASSERT_TRUE(Read_Multidetector_File(path, 3, false, pats, refls, 6, message)) << message;
  ASSERT_EQ(pats.size(), 3u);
  EXPECT_EQ(pats[0].npts, 4);
  EXPECT_EQ(pats[0].title, "Detector No.      6 of " + path);
  EXPECT_FLOAT_EQ(pats[0].y[1], 55.0f);    // 110 / 2.0
  EXPECT_FLOAT_EQ(pats[2].y[3], 330.0f);   // efficiency 0: divided by 1
  EXPECT_FLOAT_EQ(pats[1].x[0], 9.9f);     // shift 0.1
  EXPECT_FLOAT_EQ(pats[2].x_max, 11.7f);
  EXPECT_FLOAT_EQ(pats[0].wavelengths[0], 2.5243f);
  EXPECT_EQ(refls[1].Kind, "RAW");
  EXPECT_EQ(refls[1].File_Name, "run.d50");
  ASSERT_TRUE(Read_Multidetector_File(path, 3, true, pats, refls, 1, message));
  EXPECT_FLOAT_EQ(pats[0].y[1], 110.0f);  // efficiencies ignored
  struct Case {
    std::string body, says;
  } cases[] = {{"t\nl\nf\n1 1 1\n0 0 0\n0.1\n", "ERROR: Reading line #7: monitor value"},
               {"t\nl\nf\n1 1\n", "ERROR: Reading line #4:"},
               {"t\nl\nf\n1 1 1\n0 0\n", "ERROR: Reading line #5: detectors shift"},
               {head + "10 1 2 3\n10.5 1 2\n", "ERROR: Reading line #14: 3 values, the angle and 3 counts expected"}};
  for (const auto& c : cases) {
    platform::replace_file(path, c.body);
    EXPECT_FALSE(Read_Multidetector_File(path, 3, false, pats, refls, 1, message));
    EXPECT_EQ(message, c.says);
    EXPECT_TRUE(pats.empty());
  }
  EXPECT_FALSE(Read_Multidetector_File(dir + "/none.d50", 3, false, pats, refls, 1, message));
  EXPECT_EQ(message, "ERROR 00: File not found");
  EXPECT_EQ(Raw_Detector_Count("a.d50"), 50);
  EXPECT_EQ(Raw_Detector_Count("a.d70"), 70);
  EXPECT_EQ(Raw_Detector_Count("a.d70.d20"), 20);
  // A selector's double NUL ends one name; NULs inside it separate several.
  Plot_State S;
  S.Raw_Efficiency_Correction = true;
  platform::replace_file(path, head + "10.0 100 200 300\n");
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 Trying to select more than one file!\n", steps, why)) << why;
  wkit::set_script(steps);
  Open_Raw_Data_File(S, dir + std::string("\0run.d50\0b.d50\0\0", 17));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_FALSE(S.Shown_Boxes.empty());
  EXPECT_EQ(S.Shown_Boxes.back(), "Trying to select more than one file!");
  EXPECT_TRUE(S.Raw_Efficiency_Correction);
  ASSERT_TRUE(wkit::parse_script("button 1526 158\nbutton 1 158\nbox 1\n", steps, why)) << why;
  wkit::set_script(steps);
  Open_Raw_Data_File(S, path + std::string("\0\0", 2));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_FALSE(S.Raw_Efficiency_Correction);
  EXPECT_EQ(S.Shown_Boxes.back(), "ERROR: Reading line #4:");  // the reader's text alone
  EXPECT_EQ(S.nperfiles, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotProfiles, ShiftAndScaleOnlyTheSelected) {
  Plot_State S;
  for (int k = 0; k < 2; ++k) {
    Diffraction_Pattern p;
    p.x = {10, 20}, p.y = {100, 200}, p.npts = 2;
    p.x_min = 10, p.x_max = 20, p.y_min = 100, p.y_max = 200;
    PRF_Reflections r;
    r.Num_Excluded = 1, r.Excluded_Low = {12}, r.Excluded_High = {14};
    Append_Profile(S, p, r);
  }
  ASSERT_EQ(S.Selection_Marks, (std::vector<int>{1, 1}));
  S.Selection_Marks[1] = 0;
  Shift_Profiles(S, 1.5f, -10);
  EXPECT_EQ(S.ProfilePat[0].x, (std::vector<float>{11.5f, 21.5f}));
  EXPECT_EQ(S.ProfilePat[0].y_max, 190);
  EXPECT_EQ(S.ProfilePRF[0].Excluded_High[0], 15.5f);
  EXPECT_EQ(S.ProfilePat[1].x, (std::vector<float>{10, 20}));
  Scale_Profiles(S, 2, true);
  EXPECT_EQ(S.ProfilePat[0].x_max, 43);
  EXPECT_EQ(S.ProfilePRF[0].Excluded_Low[0], 27);
  Scale_Profiles(S, 0.5f, false);
  EXPECT_EQ(S.ProfilePat[0].y, (std::vector<float>{45, 95}));
  EXPECT_EQ(S.ProfilePat[1].y, (std::vector<float>{100, 200}));
}

}  // namespace

namespace {

using namespace cardomex;

// Two entries exchange everything: header, arrays of any length, marks.
TEST(PlotProfiles, SwapExchangesWholeRecords) {
  Diffraction_Pattern a, b;
  a.npts = 2, a.x = {1, 2}, a.y = {5, 6}, a.title = "first";
  b.npts = 3, b.x = {7, 8, 9}, b.title = "second";
  Swap_Diffraction_Pattern(a, b);
  EXPECT_EQ(a.npts, 3);
  EXPECT_EQ(a.x, (std::vector<float>{7, 8, 9}));
  EXPECT_TRUE(a.y.empty());
  EXPECT_EQ(a.title, "second");
  EXPECT_EQ(b.y, (std::vector<float>{5, 6}));
  EXPECT_EQ(b.title, "first");
  PRF_Reflections r, t;
  r.File_Name = "r.prf", r.ref_pos = {10, 20}, r.Num_Excluded = 1;
  t.File_Name = "t.prf";
  Swap_Prf_Reflections(r, t);
  EXPECT_EQ(r.File_Name, "t.prf");
  EXPECT_TRUE(r.ref_pos.empty());
  EXPECT_EQ(r.Num_Excluded, 0);
  EXPECT_EQ(t.ref_pos, (std::vector<float>{10, 20}));
  EXPECT_EQ(t.Num_Excluded, 1);
}

// The data lines of a control file: comments skipped after leading blanks,
// a blank line is a data line, lines left-adjusted and cut to 150 columns.
TEST(PlotProfiles, DataLinesOfAControlFile) {
  std::istringstream in("! head\r\n   ! indented\n  12 3\r\n\n" + std::string(149, ' ') + "xy\n");
  std::string line = "old";
  bool found = false;
  const std::vector<std::string> want{"12 3", "", "x"};
  for (const auto& w : want) {
    Read_Data_Line(in, line, found);
    ASSERT_TRUE(found) << w;
    EXPECT_EQ(line, w);
  }
  Read_Data_Line(in, line, found);
  EXPECT_FALSE(found);
}

TEST(PlotProfiles, SortAndTrimTheList) {
  Plot_State S;
  for (float k : {3.0f, 1.0f, 2.0f, 1.0f}) {
    Diffraction_Pattern p;
    p.npts = static_cast<int>(k);
    p.x.assign(static_cast<std::size_t>(k), k);
    PRF_Reflections r;
    r.File_Name = std::to_string(static_cast<int>(k)) + (S.nperfiles == 3 ? "b" : "");
    Append_Profile(S, p, r);
  }
  auto names = [&S] {
    std::string t;
    for (const auto& r : S.ProfilePRF) t += r.File_Name + " ";
    return t;
  };
  std::vector<float> keys{3, 1, 2, 1};
  Sort_Profile_List(S, 0, keys);
  EXPECT_EQ(names(), "3 1 2 1b ");
  Sort_Profile_List(S, 1, keys);
  EXPECT_EQ(names(), "1 1b 2 3 ");  // equal keys keep their order
  EXPECT_EQ(keys, (std::vector<float>{1, 1, 2, 3}));
  EXPECT_EQ(S.ProfilePat[3].x.size(), 3u);  // both records moved together
  Sort_Profile_List(S, 2, keys);
  EXPECT_EQ(names(), "3 2 1 1b ");
  std::vector<float> nan{NAN, 0, 5, 1};
  Sort_Profile_List(S, 1, nan);
  EXPECT_TRUE(std::isnan(nan[0]));
  // Trimming to the record's own count from the newest entry.
  Diffraction_Pattern q;
  q.npts = 1;
  q.x = {9, 9, 9};
  Load_Pattern_From_List(S, q);
  EXPECT_EQ(q.x.size(), 1u);
  EXPECT_TRUE(q.y.empty());
  // A profile registered with arrays longer than its points keeps the leading ones.
  Diffraction_Pattern w;
  w.npts = 2;
  w.x = {1, 2, 3, 4};
  w.y = {5, 6, 7, 8};
  w.sigma = {1, 1, 1};
  w.status = {0, 0, 0, 0};
  Append_Profile(S, w, PRF_Reflections{});
  const auto& last = S.ProfilePat.back();
  EXPECT_EQ(last.x, (std::vector<float>{1, 2}));
  EXPECT_EQ(last.y, (std::vector<float>{5, 6}));
  EXPECT_EQ(last.sigma.size(), 2u);
  EXPECT_EQ(last.status.size(), 2u);
  EXPECT_TRUE(last.y_calc.empty());
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotPeakFitFile, TimeOfFlightRoundTripAndNames) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_pik_" + std::to_string(::getpid());
  platform::make_directory(dir);
  Peak_Fit_Parameters P;
  P.Tof = true;
  P.Ang_init = 12000.5f, P.Ang_fin = 18000.25f, P.Ncyc = 30, P.Weight = 1, P.Corr = 60, P.Constr = true, P.Percent = 2.5f;
  P.d2tof = 7020.123f;
  P.Glb_Par = {0.1f, 0.02f, 10, 5, 1, 0.5f};
  P.Glb_Flags = {1, 0, 1, 0, 0, 1};
  P.Bac_Points = {{12100, 55.5f}, {17900, 40.25f}};
  P.Bac_Flags = {1, 0};
  P.Fit_Peaks = {Pik_Peak{14000, 1500, 0.1f, 0, 0, 0, 1, {1, 1, 1, 0, 0, 0}},
                 Pik_Peak{15000, 900, 0, 0, 0, 0, 0, {1, 1, 0, 0, 0, 0}},  // left out: not active
                 Pik_Peak{16000, 700.5f, 0, 0.01f, 0, 0, 1, {1, 1, 0, 0, 1, 0}}};
  std::string written, message;
  ASSERT_TRUE(Write_TOF_Pik_File(P, 1.2345, dir + "/run.dat", "Ni run 12", written, message)) << message;
  EXPECT_EQ(written, dir + "/run.pik");
  Peak_Fit_Parameters Q;
  ASSERT_TRUE(Read_Pik_File(written, Q, message)) << message;
  EXPECT_TRUE(Q.Tof && Q.Pik_Read && Q.Constr);
  EXPECT_EQ(Q.Pik_Title, "Ni run 12");
  EXPECT_FLOAT_EQ(Q.d2tof, 7020.123f);
  EXPECT_EQ(Q.Npeak, 2);
  ASSERT_EQ(Q.Fit_Peaks.size(), 2u);
  EXPECT_FLOAT_EQ(Q.Fit_Peaks[1].Intensity, 700.5f);
  EXPECT_EQ(Q.Fit_Peaks[1].Flags, (std::array<int, 6>{1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(Q.Glb_Flags, P.Glb_Flags);
  EXPECT_FLOAT_EQ(Q.Bac_Points[1][1], 40.25f);
  EXPECT_EQ(Q.Percent, 3.0f);  // rounded, halves away from zero
  for (const char* next : {"/run_01.pik", "/run_02.pik"}) {
    ASSERT_TRUE(Write_TOF_Pik_File(P, 1, dir + "/run.dat", "t", written, message));
    EXPECT_EQ(written, dir + next);
  }
  std::filesystem::remove_all(dir);
}

// Both fits with no storage for their points: the box, error 1, the report's
// head in base_pf.out, and nothing fitted, drawn or stored back.
TEST(PlotPeakFit, StorageForThePointsNotAvailable) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_fitmem_" + std::to_string(::getpid());
  platform::make_directory(dir);
  // the error box of each fit is answered, whether or not an earlier test of
  // this process opened the kit
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  for (const bool tof : {false, true}) {
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("box 1 Error allocating Space for\n", steps, why)) << why;
    wkit::set_script(steps);
    Plot_State S;
    Diffraction_Pattern p;
    const int n = 300000;
    p.npts = n, p.title = "big", p.scat_var = tof ? "TOF" : "2theta";
    for (int i = 0; i < n; ++i) {
      p.x.push_back(tof ? 10000.0f + 0.02f * i : 10.0f + 0.0001f * i);
      p.y.push_back(100.0f), p.sigma.push_back(100.0f);
    }
    p.sigma_is_variance = true;
    S.ProfilePat.push_back(p);
    PRF_Reflections r;
    r.File_Name = dir + (tof ? "/tof.dat" : "/cw.dat");
    S.ProfilePRF.push_back(r);
    S.nperfiles = 1;
    auto& P = S.Pik;
    P.Tof = tof, P.d2tof = 7000;
    P.Ang_init = p.x[1], P.Ang_fin = p.x[n - 2];
    P.Lambda1 = P.Lambda2 = 1.5406f;
    P.Glb_Par = tof ? std::array<float, 6>{0.1f, 0.02f, 10, 5, 1, 0.5f} : std::array<float, 6>{0, 0, 0.01f, 0, 0.5f, 0};
    P.Glb_Flags = {0, 0, 1, 0, 0, 0};
    P.Bac_Points = {{P.Ang_init, 100}, {P.Ang_fin, 100}};
    P.Bac_Flags = {1, 1}, P.Nbac = 2;
    const float at = tof ? 13000.0f : 25.0f;
    P.Fit_Peaks = {Pik_Peak{at, 500, 0.1f, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0}}};
    P.Npeak = 1;
    int error = 0;
    Failing_Allocation = 512 * 1024;
    if (tof) TOF_Peak_Fit_Program(S, error);
    else CW_Peak_Fit_Program(S, error);
    Failing_Allocation = 0;
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(error, 1);
    ASSERT_FALSE(S.Shown_Boxes.empty());
    EXPECT_EQ(S.Shown_Boxes.back(), tof ? "Error allocating Space for TOF Fitting Procedure!"
                                        : "Error allocating Space for Fitting Procedure!");
    const auto report = file_lines(dir + (tof ? "/tof_pf.out" : "/cw_pf.out"));
    ASSERT_FALSE(report.empty());
    std::string all;
    for (const auto& l : report) all += l + "\n";
    EXPECT_NE(all.find(" => TITLE: big"), std::string::npos) << all;
    EXPECT_EQ(all.find("Final   Chi2"), std::string::npos) << all;
    EXPECT_FALSE(S.ProfilePRFactive == 1 && S.ProfilePRFloaded);
    EXPECT_FALSE(S.ProfilePat.front().y_calc_allocated);
    EXPECT_FLOAT_EQ(S.Pik.Fit_Peaks[0].Intensity, 500);
    EXPECT_FALSE(Fit_State().Peak_Fit_Done);
  }
  std::filesystem::remove_all(dir);
}

// A first-line mixing below its floor of 1e-6 is used as 1e-6 and keeps the
// derivative taken there, for the mixing shift, eta0 and X alike.
TEST(PlotPeakFit, MixingBelowItsFloorKeepsItsDerivative) {
  Peak_Fit_Parameters P;
  P.Ang_init = 28, P.Ang_fin = 32;
  P.Lambda1 = P.Lambda2 = 1.5406f;
  P.Glb_Par = {0, 0, 0.01f, 0, 0, 0};
  P.Glb_Flags = {0, 0, 1, 0, 1, 1};
  P.Bac_Points = {{28, 100}, {32, 100}};
  P.Bac_Flags = {1, 1}, P.Nbac = 2;
  P.Fit_Peaks = {Pik_Peak{30, 500, 0.1f, 0, 0, -0.2f, 1, {1, 1, 1, 1, 0, 0}}};
  P.Npeak = 1;
  TELK_Peak_Fitting::CW_Fit f;
  std::string why;
  ASSERT_TRUE(TELK_Peak_Fitting::CW_Layout(CW_Setup_Of(P, 30), f, why)) << why;
  auto& v = f.Fit_Vector;
  const int p = f.Nbac + 9;
  TELK_Peak_Fitting::CW_Profile_Point(f, 0, 30.05f, v, true);
  ASSERT_LT(f.Work[0].Eta, 1.0e-6f);
  const float dE = v.Derivatives[p + 3];
  EXPECT_GT(std::fabs(dE), 1.0e-3f) << "the mixing shift's derivative at the floor";
  EXPECT_FLOAT_EQ(v.Derivatives[7], dE);
  EXPECT_FLOAT_EQ(v.Derivatives[8], dE * v.Values[p]);
}

// The fit conditions of the control file (weighting, box constraints and
// their percentage) hold for both kinds of fit; the correlation threshold
// and the tolerance are the fit's own.
TEST(PlotPeakFit, ConditionsOfTheControlFile) {
  Peak_Fit_Parameters P;
  P.Ang_init = 10000, P.Ang_fin = 12000, P.d2tof = 7000;
  P.Lambda1 = P.Lambda2 = 1.5406f;
  P.Bac_Points = {{10000, 100}, {12000, 100}};
  P.Bac_Flags = {1, 1}, P.Nbac = 2;
  P.Fit_Peaks = {Pik_Peak{11000, 500, 0.1f, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0}}};
  P.Npeak = 1;
  P.Weight = 1, P.Constr = true, P.Percent = 5, P.Corr = 30;
  std::string why;
  TELK_Peak_Fitting::TOF_Fit t;
  ASSERT_TRUE(TELK_Peak_Fitting::TOF_Layout(TOF_Setup_Of(P, 30), t, why)) << why;
  TELK_Peak_Fitting::CW_Fit c;
  P.Ang_init = 20, P.Ang_fin = 40, P.Bac_Points = {{20, 100}, {40, 100}}, P.Fit_Peaks[0].Position = 30;
  ASSERT_TRUE(TELK_Peak_Fitting::CW_Layout(CW_Setup_Of(P, 30), c, why)) << why;
  for (const auto* cond : {&t.Fit_Cond, &c.Fit_Cond}) {
    EXPECT_EQ(cond->Weighting, 1);
    EXPECT_TRUE(cond->Box_Constrained);
    EXPECT_FLOAT_EQ(cond->Box_Percent, 5);
    EXPECT_EQ(cond->Corrmax, 70);
    EXPECT_FLOAT_EQ(cond->Tol, 1.0e-5f);
  }
}

TEST(PlotPeakFitFile, ConstantWavelengthAndDamage) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_pikcw_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string path = dir + "/a.pik";
  auto file = [](int nbac, const std::string& peak) {
    std::string t = "! comment before the title\n   Brucite 001\n"
                    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
                    "   17.0  19.5 " + std::to_string(nbac) + " 1 20 0 1 0 1 0 0 10\n"
                    "  1.540560  1.544390  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n"
                    "  0.5 1 <= Kalph2/Kalph1 ratio\n 0.01 0 <= Asymmetry-1\n 0.02 0 <= Asymmetry-2\n";
    for (int k = 0; k < 6; ++k) t += " 0.0" + std::to_string(k) + " 1 <= Parameter\n";
    t += "!  Background Parameters:\n";
    for (int k = 0; k < nbac; ++k) t += " " + std::to_string(16.5 + k) + " 100 1\n";
    return t + "!  Reflection Parameters:\n" + peak;
  };
  platform::replace_file(path, file(4, "  18.1 5000 0.1 0.5 1 1 0 0\n"));
  Peak_Fit_Parameters P;
  std::string message;
  ASSERT_TRUE(Read_Pik_File(path, P, message)) << message;
  EXPECT_FALSE(P.Tof);
  EXPECT_EQ(P.Pik_Title, "Brucite 001");
  EXPECT_EQ(P.Corr, 50);  // 0 becomes 50
  EXPECT_FALSE(P.Constr);
  EXPECT_FLOAT_EQ(P.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(P.Ang_init, 16.5f);  // widened to the background points
  EXPECT_FLOAT_EQ(P.Ang_fin, 19.5f);
  EXPECT_FLOAT_EQ(P.Fit_Peaks[0].Shift_Eta, 0.5f);
  struct Case {
    std::string body, says;
  } cases[] = {{file(121, ""), " => Error: too many background parameters ! "},
               {file(1, "\n"), " => Error at reading peak parameter: "},
               {file(1, "  18.1 5000 x\n"), " => Error at reading peak parameter: 18.1 5000 x"},
               // A line is cut at column 150 before its leading blanks go.
               {file(1, std::string(140, ' ') + "18.1 5000 0.1 0.5 1 1 0 0\n"),
                " => Error at reading peak parameter: 18.1 5000"},
               {"! only comments\n", "  => Error in pik input file at reading TITLE !"}};
  for (const auto& c : cases) {
    platform::replace_file(path, c.body);
    Peak_Fit_Parameters Q;
    EXPECT_FALSE(Read_Pik_File(path, Q, message));
    EXPECT_EQ(message, c.says);
    EXPECT_FALSE(Q.Pik_Read);
  }
  EXPECT_FALSE(Read_Pik_File(dir + "/none.pik", P, message));
  EXPECT_EQ(message, "ERROR opening the file: " + dir + "/none.pik");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotResolutionFile, KeywordsOfBothKindsAndTables) {
  const std::string data = std::string(TELK_SOURCE_DIR) + "/main/data/tests/data/";
  Irf_Fit irf;
  std::string message;
  ASSERT_EQ(Read_Irf_For_Fitting(data + "tof_keywords.irf", irf, message), 0) << message;
  EXPECT_EQ(irf.Job, 5);
  EXPECT_EQ(irf.Irf_Given[Irf_TOFRG], 1);
  EXPECT_FLOAT_EQ(irf.Range[2], 19000);
  EXPECT_FLOAT_EQ(irf.D2TOF[0], 7476.91f);
  EXPECT_FLOAT_EQ(irf.D2TOF[1], 0);  // one value unless ireso is 6
  EXPECT_FLOAT_EQ(irf.SIGMA[0], 99);  // the later line wins
  EXPECT_FLOAT_EQ(irf.ALFBE[3], 0.04f);
  EXPECT_EQ(irf.Irf_Given[Irf_ALFBT], 0);
  EXPECT_EQ(irf.Rows6, 2);  // the table: two rows kept
  EXPECT_FLOAT_EQ(irf.Irf_Rows6[1][1], 20.0f);
  // Without its extension the same file opens.
  ASSERT_EQ(Read_Irf_For_Fitting(data + "cw_keywords", irf, message), 0) << message;
  EXPECT_EQ(irf.Job, 3);
  EXPECT_FLOAT_EQ(irf.WAVE[1], 1.5444f);
  EXPECT_EQ(irf.Geometry, 3);
  EXPECT_FLOAT_EQ(irf.Geometry_Value, 0.8f);
  EXPECT_EQ(irf.Profile, 5);
  EXPECT_FLOAT_EQ(irf.Profile_Values[2], 0.002f);
  EXPECT_FLOAT_EQ(irf.ASYM[1], 0.03f);
  EXPECT_FLOAT_EQ(irf.Irf_Rows6[0][0], 0.004f);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_irf_" + std::to_string(::getpid());
  platform::make_directory(dir);
  platform::replace_file(dir + "/a.irf", "title ireso 6\nD2TOF 100 2\njobt tofc\nPROF 7 0.1 0.2\nGEOM XYZW\n1 2 3\n5\n");
  ASSERT_EQ(Read_Irf_For_Fitting(dir + "/a.irf", irf, message), 0);
  EXPECT_EQ(irf.ireso, 6);
  EXPECT_FLOAT_EQ(irf.D2TOF[1], 2);
  EXPECT_EQ(irf.Job, 6);
  EXPECT_EQ(irf.Profile, 7);  // an integer and two reals: no flag
  EXPECT_EQ(irf.Irf_Given[Irf_PROF], 0);
  EXPECT_EQ(irf.Irf_Given[Irf_GEOM], 1);
  EXPECT_EQ(irf.Geometry, 0);
  // The profile number is an integer: a real there is no PROF line.
  platform::replace_file(dir + "/p.irf", "title\nPROF 1.5 0.1 0.2 0.3\n");
  Irf_Fit real_number;
  ASSERT_EQ(Read_Irf_For_Fitting(dir + "/p.irf", real_number, message), 0);
  EXPECT_EQ(real_number.Irf_Given[Irf_PROF], 0);
  EXPECT_EQ(real_number.Profile, 0);
  EXPECT_FLOAT_EQ(irf.Irf_Rows3[0][2], 3);
  EXPECT_EQ(irf.Irf_Count, 5);
  // The job word: its first four characters, case-free; XR and XRC by their
  // first three.  Any other word leaves the code and the flag as they were.
  for (const auto& [word, code] : std::vector<std::pair<std::string, int>>{
           {"XR", 1}, {"xr 5", 1}, {"XRC", 2}, {"XRCX", 2}, {"NEUT", 3}, {"neutrons", 3}, {"NEUC", 4},
           {"tof", 5}, {"TOF,1", 5}, {"TOFC", 6}, {"XRAY", 0}, {"X", 0}, {"TOFX", 0}, {"NEU", 0}}) {
    platform::replace_file(dir + "/j.irf", "title\nJOBT " + word + "\n");
    ASSERT_EQ(Read_Irf_For_Fitting(dir + "/j.irf", irf, message), 0);
    EXPECT_EQ(irf.Job, code) << word;
    EXPECT_EQ(irf.Irf_Given[Irf_JOBT], code != 0) << word;
  }
  platform::replace_file(dir + "/j.irf", "title\nJOBT NEUT\nJOBT XRAY\n");
  ASSERT_EQ(Read_Irf_For_Fitting(dir + "/j.irf", irf, message), 0);
  EXPECT_EQ(irf.Job, 3);
  // The word holding "ireso" goes with it; numbers are read up to the first word that is not one.
  platform::replace_file(dir + "/c.irf", "title ireso: 6 (TOF)\nD2TOF 100 2\n1 2 3 bank\n0.5 1 2 3 4 5 six\n");
  ASSERT_EQ(Read_Irf_For_Fitting(dir + "/c.irf", irf, message), 0);
  EXPECT_EQ(irf.ireso, 6);
  EXPECT_FLOAT_EQ(irf.D2TOF[1], 2);
  EXPECT_FLOAT_EQ(irf.Irf_Rows3[0][2], 3);
  EXPECT_EQ(irf.Rows6, 1);
  EXPECT_FLOAT_EQ(irf.Irf_Rows6[0][5], 5);
  platform::replace_file(dir + "/b.irf", "");
  EXPECT_EQ(Read_Irf_For_Fitting(dir + "/b.irf", irf, message), 1);
  EXPECT_EQ(message, "Error reading IRF File: " + dir + "/b.irf");
  EXPECT_EQ(Read_Irf_For_Fitting(dir + "/none", irf, message), 1);
  EXPECT_EQ(message, "Error when openning the IRF File: " + dir + "/none.irf");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

using namespace cardomex;

TEST(PlotPicture, TitleAndLogarithmicIntensities) {
  Plot_State S;
  init_configure(S);
  Init_Plot_Titles(S);
  Diffraction_Pattern p;
  p.title = "Brucite Mg(OH)2   CELL:  3.15 3.15 4.77 90 90 120  SPGR: P -3 m 1";
  p.y = {0.5f, 1.0f, static_cast<float>(M_E), 100};
  p.x = {1, 2, 3, 4};
  p.npts = 4;
  PRF_Reflections r;
  r.File_Name = "b.prf";
  Append_Profile(S, p, r);
  EXPECT_EQ(Plot_Title(S), "Brucite Mg(OH)2");  // without the cell
  S.Prefs.G2D_TitleSingle = "Abcd";               // under five characters: the profile's own
  EXPECT_EQ(Plot_Title(S), "Brucite Mg(OH)2");
  S.Prefs.G2D_TitleSingle = "Heating run";
  EXPECT_EQ(Plot_Title(S), "Heating run");
  Append_Profile(S, p, r);
  EXPECT_EQ(Plot_Title(S), "Plot multi file");  // its 50 characters without the padding
  // Trimmed of trailing blanks only: a leading blank stays, and counts.
  S.Prefs.G2D_TitleMulti = "  Runs";
  EXPECT_EQ(Plot_Title(S), "  Runs");
  S.nperfiles = 1, S.ProfilePat.resize(1), S.ProfilePRF.resize(1), S.Selection_Marks.resize(1);
  S.Prefs.G2D_TitleSingle = "  Run   ";
  EXPECT_EQ(Plot_Title(S), "  Run");
  S.Prefs.G2D_TitleSingle = "";
  S.ProfilePat[0].title = "  Brucite  CELL: 3.15";
  EXPECT_EQ(Plot_Title(S), "  Brucite");
  // A profile without a title gives a plot without one, and a long title is whole.
  Plot_State T;
  init_configure(T);
  Init_Plot_Titles(T);
  Diffraction_Pattern q = p;
  q.title = "   ";
  Append_Profile(T, q, r);
  EXPECT_EQ(Plot_Title(T), "");
  T.ProfilePat[0].title = std::string(60, 'a') + " " + std::string(60, 'b');
  EXPECT_EQ(Plot_Title(T), T.ProfilePat[0].title);
  const auto l = Log_Intensities(p);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(l[1], 0);
  EXPECT_NEAR(l[2], 1, 1e-6);
  EXPECT_NEAR(l[3], std::log(100.0f), 1e-6);
}

// The format dialog holds a radio button per word of the format table, in
// its order, each with the installation's layout word where it has one;
// the file dialogs have distinct numbers and no number twice in a dialog.
TEST(PlotTables, FormatButtonsFollowTheFormatTable) {
  const auto fields = tables_detail::format_fields();
  const auto& words = Data_Format_Words();
  ASSERT_EQ(fields.size(), words.size() + 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(fields[i].kind, wkit::FieldKind::RadioButton) << i;
    EXPECT_EQ(fields[i].radio_group, 1) << i;
    EXPECT_EQ(fields[i].group, 1) << i;
  }
  for (std::size_t i : {1u, 3u, 4u}) EXPECT_EQ(fields[i].caption.rfind(words[i], 0), 0u) << fields[i].caption;
  EXPECT_EQ(fields[words.size()].caption, "OK");
  EXPECT_EQ(fields[words.size() + 1].caption, "Cancel");
  std::vector<int> ids;
  for (const auto& d : tables_detail::file_dialogs()) {
    ids.push_back(d.resource);
    std::vector<int> fids;
    for (const auto& f : d.fields) fids.push_back(f.id);
    std::sort(fids.begin(), fids.end());
    EXPECT_EQ(std::adjacent_find(fids.begin(), fids.end()), fids.end()) << d.title;
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

}  // namespace

namespace {

// A selection read from its last name to its first: a file that cannot be
// read ends the opening with its name (no folder) and the reader's message;
// the files read before it stay, those after it are not read.
TEST(PlotFiles, UnreadableFileOfASelectionEndsTheOpening) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_open_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string good;
  for (int i = 0; i < 20; ++i) good += std::to_string(10.0 + 0.1 * i) + " " + std::to_string(100 + i) + " 10\n";
  platform::replace_file(dir + "/a.xy", good);
  platform::replace_file(dir + "/c.xy", good);
  std::string binary;
  for (int k = 0; k < 40; ++k)
    for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
  platform::replace_file(dir + "/b.xy", binary);
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("selector " + dir + "/a.xy|" + dir + "/b.xy|" + dir + "/c.xy\nbox 1\n", steps, why))
      << why;
  Plot_State S;
  wkit::set_script(steps);
  Open_Data_Files(S, "");
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_EQ(S.nperfiles, 1);
  EXPECT_EQ(S.ProfilePRF[0].File_Name, "c.xy");
  ASSERT_EQ(S.Shown_Boxes.size(), 1u);
  EXPECT_EQ(S.Shown_Boxes[0], "ERROR in file: b.xy\r" + text::strip(TELK_Pattern_Files::ERR_Patt_Mess));
  std::filesystem::remove_all(dir);
}

// A listed file of a buffer that cannot be read: one header, the name as
// listed, then the reader's message.
TEST(PlotFiles, UnreadableFileOfABufferNamesItOnce) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_buf_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string good;
  for (int i = 0; i < 20; ++i) good += std::to_string(10.0 + 0.1 * i) + " " + std::to_string(100 + i) + " 10\n";
  platform::replace_file(dir + "/a.xy", good);
  platform::replace_file(dir + "/list.buf", dir + "/a.xy\n" + dir + "/none.xy\n");
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("field 1010 104 1\nbutton 1 104\nbox 1\n", steps, why)) << why;
  Plot_State S;
  wkit::set_script(steps);
  Load_Buffer_File(S, dir + "/list.buf");
  wkit::end_script();
  EXPECT_EQ(S.nperfiles, 0);
  ASSERT_EQ(S.Shown_Boxes.size(), 1u);
  EXPECT_EQ(S.Shown_Boxes[0], "ERROR Opening file: " + dir + "/none.xy\r" + text::strip(TELK_Pattern_Files::ERR_Patt_Mess));
  // A listed name keeps its leading blanks in the message.
  platform::replace_file(dir + "/list.buf", "  " + dir + "/none.xy\n");
  S = Plot_State();
  ASSERT_TRUE(wkit::parse_script("field 1010 104 1\nbutton 1 104\nbox 1\n", steps, why)) << why;
  wkit::set_script(steps);
  Load_Buffer_File(S, dir + "/list.buf");
  wkit::end_script();
  ASSERT_EQ(S.Shown_Boxes.size(), 1u);
  EXPECT_EQ(S.Shown_Boxes[0].rfind("ERROR Opening file:   " + dir + "/none.xy\r", 0), 0u) << S.Shown_Boxes[0];
  // A missing buffer file taken on with OK: the message names no file.
  S = Plot_State();
  ASSERT_TRUE(wkit::parse_script("box 1\nfield 1010 104 1\nbutton 1 104\nbox 1\n", steps, why)) << why;
  wkit::set_script(steps);
  Load_Buffer_File(S, dir + "/gone.buf");
  wkit::end_script();
  ASSERT_EQ(S.Shown_Boxes.size(), 1u);
  EXPECT_EQ(S.Shown_Boxes[0], "Unable to read buffer file ");
  EXPECT_EQ(S.nperfiles, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// OK on the untouched wavelength field of the ITO and TREOR dialogs keeps
// the first profile's wavelength: a value with more decimals than the field's
// first form shows writes the file as the value itself would.
TEST(PlotPeakFiles, UntouchedWavelengthFieldKeepsTheValue) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_peaks_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  TELK_Peak_Fitting::Search_Pars.peak_type = 1;
  Plot_State S;
  init_configure(S);
  Diffraction_Pattern p;
  p.x = {10, 20, 30};
  p.y = {1, 2, 3};
  p.npts = 3;
  p.wavelengths[0] = p.wavelengths[1] = 1.2345649f;  // 1.234565 at six decimals
  PRF_Reflections r;
  r.File_Name = "w.dat";
  Append_Profile(S, p, r);
  S.Peak_List.resize(2);
  S.Peak_List[0].position = 12.5f, S.Peak_List[1].position = 25.0f;
  struct Case {
    const char *format, *ending, *want;
    int dialog;
  };
  for (const Case& c : {Case{"ItoFormat", ".ito", "   1.23456", 167}, Case{"TreorFormat", ".inp", "WAVE= 1.23456,", 168}}) {
    const std::string out = dir + "/peaks" + c.ending;
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("button 1 " + std::to_string(c.dialog) + "\nselector " + out + "\n", steps, why))
        << why;
    wkit::set_script(steps);
    bool error = true;
    std::string message, written = "stale";
    Save_Peaks_File(S, c.format, error, message, &written);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(written, out);  // the name the outside program is started on
    EXPECT_EQ(message, out);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find(c.want), std::string::npos) << c.format << "\n" << text;
  }
  // The fields of the QORVEX dialog hold 80 characters: a longer title is cut.
  S.ProfilePat[0].title = std::string(100, 'T');
  S.ProfilePat[0].scat_var = "2theta";
  {
    const std::string out = dir + "/peaks.sat";
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("button 1 164\nselector " + out + "\n", steps, why)) << why;
    wkit::set_script(steps);
    bool error = true;
    std::string message;
    Save_Peaks_File(S, "qorvexFormat", error, message);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    ASSERT_FALSE(error) << message;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\nTITLE " + std::string(80, 'T') + "\nSPGR    "), std::string::npos) << text;
  }
  // Nothing written: the name argument is left blank.
  S.Peak_List.clear();
  bool error = false;
  std::string message, written = "stale";
  Save_Peaks_File(S, "ItoFormat", error, message, &written);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "No peaks has been selected");
  EXPECT_EQ(written, "");
  std::filesystem::remove_all(dir);
}

// A peak picked by mouse among detected ones takes the background level of
// its neighbours (of the last peak past it, the mean of the first two before
// it), and the peak list writes it.
TEST(PlotPeakFiles, PickedPeakTakesTheBackgroundOfItsNeighbours) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_picked_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  Plot_State S;
  init_configure(S);
  S.set_shown_view({0, 100, 0, 1000});
  S.Peak_List = {{10, 500, 0, 100}, {20, 400, 0, 200}};
  Mouse_Peak_Point(S, 15, 300, true, false);
  Mouse_Peak_Point(S, 30, 250, true, false);
  Mouse_Peak_Point(S, 5, 350, true, false);
  ASSERT_EQ(S.Peak_List.size(), 5u);
  const std::string out = dir + "/picked.aps";
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("selector " + out + "\n", steps, why)) << why;
  wkit::set_script(steps);
  bool error = true;
  std::string message;
  Save_Peaks_File(S, "FreeFormat", error, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_FALSE(error) << message;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u);
  const char* want[5] = {"        5.00000      350.00000      125.00000", "       10.00000      500.00000      100.00000",
                         "       15.00000      300.00000      150.00000", "       20.00000      400.00000      200.00000",
                         "       30.00000      250.00000      200.00000"};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(lines[3 + k], want[k]) << k;
  std::filesystem::remove_all(dir);
}


// The main window's status bar: parts 1 to 4 hold 45, 15, 15 and 15 % of the
// window's width, also after the window is resized.
TEST(PlotStartUp, StatusBarPartsKeepTheirSharesWhenTheWindowIsResized) {
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_status_" + std::to_string(::getpid());
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const std::string old = platform::current_directory();
  const auto old_home = platform::get_env("HOME");
  platform::set_env("HOME", home);
  platform::set_env("ZANDROVI", "");
  platform::change_directory(home);
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  std::map<std::string, std::vector<int>> widths;
  wkit::set_script_probe([&](const std::string& name) {
    for (int part = 1; part <= 4; ++part) widths[name].push_back(wkit::status_bar_part_width(0, part));
    widths[name].push_back(wkit::window_width(0));
  });
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 No preferences file\nprobe opened\nresize 0 1600 600\nprobe wide\n"
                                 "resize 0 700 500\nprobe narrow\nclose 0\n",
                                 steps, why))
      << why;
  wkit::set_script(steps);
  Plot_State S;
  EXPECT_EQ(Plot_Program_Main(S, {}), 0);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::set_script_probe({});
  platform::change_directory(old);
  if (old_home) platform::set_env("HOME", *old_home);
  std::filesystem::remove_all(home);
  for (const char* name : {"opened", "wide", "narrow"}) {
    const auto& w = widths[name];
    ASSERT_EQ(w.size(), 5u) << name;
    const double width = w[4];
    EXPECT_NEAR(w[0], 0.45 * width, 0.02 * width) << name;
    for (int part = 1; part < 4; ++part) EXPECT_NEAR(w[part], 0.15 * width, 0.02 * width) << name << " part " << part + 1;
  }
  EXPECT_GT(widths["wide"][0], widths["opened"][0] + 200);
  EXPECT_LT(widths["narrow"][0], widths["opened"][0]);
}

}  // namespace
