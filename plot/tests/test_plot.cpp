// The parts of the plotting program that need no window: the command line,
// the file names of the start-up, the extension table and the recent files.
#include <gtest/gtest.h>

#include <filesystem>

#include "main/job/directory_file.h"
#include "platform/os.h"
#include "plot/plot_state.h"

namespace {

using namespace cardomex;

// Each case starts from a fresh Plot_State, so a size left by one case cannot reach the next.
TEST(PlotStartUp, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    // The expected size after the call, 800 x 500 where nothing overrides it. With two size words
    // each is judged alone: "wide" "600" keeps the width 800 and still takes the height 600.
    int width, height;
  } cases[] = {
      {{}, "", 800, 500},
      {{"\"my data/a b.prf\""}, "my data/a b.prf", 800, 500},
      {{"a b.PRF"}, "a b.PRF", 800, 500},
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

TEST(PlotStartUp, IdentityAndFileNames) {
  Plot_State S;
  init_configure(S);
  EXPECT_EQ(S.Config.Preferences_File_Name, "cdmxp050.set");
  EXPECT_EQ(S.Config.Recent_Files_File_Name, "cardomex.mlf");
  EXPECT_EQ(S.Config.Program_Table.size(), 11u);
  // The list has five places, 0 to 4, and "-" marks an unused one.
  EXPECT_EQ(S.Config.Recent_Files[4], "-");
}

TEST(PlotStartUp, DirectorySettingsFromTheSettingsFolder) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const std::string home = std::filesystem::temp_directory_path().string() + "/plot_home_" + std::to_string(::getpid());
  platform::make_directory(home);
  const std::string work = home + "/work";
  platform::make_directory(work);
  const auto old_home = platform::get_env("HOME");
  const std::string old_dir = platform::current_directory();
  // HOME has to point to the temporary folder before the settings are read, or .qmx would be
  // looked for in the user's real home.
  platform::set_env("HOME", home);
  platform::set_env("ZANDROVI", home);
  Plot_State S;
  init_configure(S);
  Read_Directory_Settings(S);  // creates ~/.qmx
  EXPECT_TRUE(platform::directory_exists(home + "/.qmx"));
  // This has to follow the first read, which makes the folder the file goes into. The line end is
  // not part of the name: Last_Directory must equal work without it.
  platform::replace_file(home + "/.qmx/cardomex.dir", work + "\n");
  ASSERT_TRUE(Job_Directory_File::Write_Directory_File(home + "/.qmx/zandrovi.dir", {" /tmp/jobs ", "brucite.pcr"}));
  Read_Directory_Settings(S);
  EXPECT_EQ(S.Config.Last_Directory, work);
  EXPECT_EQ(platform::current_directory(), work);
  // The control file is the second entry written to zandrovi.dir, while Last_Directory comes from
  // cardomex.dir and not from the first entry here.
  EXPECT_EQ(S.Config.Last_Control_File, "brucite.pcr");
  // The second read moved the whole process into work, so the old folder is put back for the tests
  // that follow.
  platform::change_directory(old_dir);
  if (old_home) platform::set_env("HOME", *old_home);
}

TEST(PlotFiles, ExtensionTableAndRecentFiles) {
  // Format numbers count from 1 and 0 means no known format, hence the - 1 when the word list is
  // indexed below. Case does not matter: .XYE gives 9.
  EXPECT_EQ(Data_Format_Of_Extension(".xrdml"), 12);
  EXPECT_EQ(Data_Format_Of_Extension(".XYE"), 9);
  EXPECT_EQ(Data_Format_Of_Extension(".uxd"), 8);
  EXPECT_EQ(Data_Format_Of_Extension(".dat"), 0);
  EXPECT_EQ(Data_Format_Words()[Data_Format_Of_Extension(".xy") - 1], "XYSIGMA");
  Plot_State S;
  // The newest name goes first, which leaves /e /d /c /b /a.
  for (const char* f : {"/a", "/b", "/c", "/d", "/e"}) Add_Recent_File(S, f);
  EXPECT_EQ(S.Config.Recent_Files[0], "/e");
  Add_Recent_File(S, "/e");  // already first: nothing changes
  // An exchange, not a move to the front: the list becomes /b /d /c /e /a.
  Add_Recent_File(S, "/b");  // entry 4 exchanges places with entry 1
  EXPECT_EQ(S.Config.Recent_Files[0], "/b");
  EXPECT_EQ(S.Config.Recent_Files[3], "/e");
  // A new name pushes the others down and the last one, /a, drops out.
  Add_Recent_File(S, "f");  // a relative name is kept with the current folder
  EXPECT_EQ(S.Config.Recent_Files[0], platform::current_directory() + "/f");
  EXPECT_EQ(S.Config.Recent_Files[1], "/b");
  EXPECT_EQ(S.Config.Recent_Files[4], "/e");
}

}  // namespace

namespace {

TEST(PlotFiles, RecentFilesListRoundTripAndDamage) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/plot_recent_" + std::to_string(::getpid());
  platform::make_directory(dir);
  cardomex::Plot_State S;
  S.Config.Settings_Directory = dir;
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
  T.Config.Settings_Directory = dir;
  ASSERT_TRUE(cardomex::Read_Recent_Files(T, message));
  // Compares all five places, so the unused ones must survive the round trip as "-" too.
  EXPECT_EQ(T.Config.Recent_Files, S.Config.Recent_Files);
  struct Case {
    std::string body, says;
  } cases[] = {{"a\nb\nc\nd\ne\nf\n", "line 6: more than five"},
               {"a\n" + std::string(201, 'x') + "\n", "line 2: a name longer than 200"},
               {std::string("ok\n\x01\x02\xff\n", 7), "line 2: a character that no file name holds"}};
  for (const auto& c : cases) {
    platform::replace_file(dir + "/cardomex.mlf", c.body);
    cardomex::Plot_State D;
    D.Config.Settings_Directory = dir;
    EXPECT_FALSE(cardomex::Read_Recent_Files(D, message));
    EXPECT_NE(message.find(dir + "/cardomex.mlf, " + c.says), std::string::npos) << message;
    EXPECT_EQ(D.Config.Recent_Files[0], "-");
  }
}

}  // namespace
