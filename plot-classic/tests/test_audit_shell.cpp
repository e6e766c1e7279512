// cardomex's shell through its commands: the settings file saved and loaded
// from the File menu with every section, the reader's cases, the close
// procedure with unsaved points, the buffer file handed to the editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/plot_file.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

// Initialised at namespace scope, so the variables are set before main creates the kit or a test.
// Qt then draws without a display, and the two folder variables of the developer's own shell
// cannot lead a test to an installed settings file.
const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  return true;
}();

// Returns the whole file as one string. A file that cannot be opened gives an empty string, the
// same as an empty file, so a test that has to tell the two apart asks fs::exists as well.
std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture that gives each test a folder of its own as current folder, a PATH that begins with that
// folder's bin, and scripted answers for the boxes and file selectors the commands open. A test
// usually builds a program with run(), queues answers with script() or set_dialog_answers(), sends
// a command number through rw_control and then looks at the state and the files left behind.
class AuditShell : public ::testing::Test {
 protected:
  // dir is the folder of the running test and is deleted at its end; home is the current folder
  // from before, to which the process has to return because the current folder is shared by the
  // tests of one process.
  fs::path dir, home;
  // The PATH as it stood before the test, put back by TearDown so that the stubs of one test are
  // not looked up by the next.
  std::string path_before;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    // The process number and the test's name both go into the folder name, so two runs of the test
    // program side by side, or two tests of one run, do not share files.
    dir = fs::temp_directory_path() / ("cardomex_audit_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed before TearDown may have left a folder of the same name. It goes
    // first, since many tests count on a file not being there yet.
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    path_before = platform::get_env("PATH").value_or("/usr/bin:/bin");
    // The test's bin folder stands first, so a stub is found before an installed program of the
    // same name. After it come just the two system folders, which the stubs need for /bin/sh and
    // its tools; the user's other PATH entries are left out.
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    fs::current_path(dir);
  }
  // The script's failure is read before end_script closes the script, so a box that did not match
  // fails the test even when the test itself never asked. The current folder is moved away before
  // dir is deleted, and the error_code form of remove_all keeps a failed deletion from throwing
  // out of TearDown.
  void TearDown() override {
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    rwkit::end_dialog_answers();
    setenv("PATH", path_before.c_str(), 1);
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Queues the answers for the coming command, one step to a line: "box 1 text" or "box 2 text"
  // answers a message box holding that text with its first or second choice, "selector path"
  // answers a file selector. A step that does not parse is a fatal failure, but ASSERT leaves just
  // this helper, so the calling test runs on without a script.
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  // Writes an executable shell script that stands in for an external program. It appends its own
  // path and its arguments to calls.txt, so a test sees which copy was started and with what. With
  // no arguments the line ends in a blank, from the space between $0 and $*. The stream is a
  // temporary and is closed at the end of its statement, before the file is made executable and
  // run.
  void stub(const std::string& name) {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // A started program writes its line in its own time, so this polls for calls.txt, 200 times 20
  // ms or about 4 seconds at most, and then waits 20 ms more for the line to be completed. If
  // nothing was started the result is empty. A test that starts a second program deletes calls.txt
  // first; otherwise the old file would end the wait at once.
  std::string calls() {
    for (int i = 0; i < 200 && !fs::exists(dir / "calls.txt"); ++i) ::usleep(20000);
    ::usleep(20000);
    return text_of(dir / "calls.txt");
  }
  // A run of the program in this folder, its boxes answered by the script.
  static Cardomex run() {
    // The order matters: init_param writes start values into tables that allocate_arrays has
    // sized, and definition_couleurs then gives the styles. No settings file is read here, so the
    // result holds the built-in defaults.
    Cardomex c;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    return c;
  }
  // Reads a settings text through a real file, since the reader takes a name. The file is called
  // case.set in each call, and a test may overwrite it and read again into the same Cardomex to
  // follow what a second reading keeps. The flag report is handed to the reader as it is; the
  // tests pass true where they look at start-up behaviour.
  Cardomex read_settings(const std::string& text, bool report = false) {
    std::ofstream(dir / "case.set") << text;
    Cardomex c;
    c.command_file_mode = true;  // messages to standard error
    allocate_arrays(c);
    init_param(c);
    c.settings_file_name = (dir / "case.set").string();
    read_cardomex_set(c, report);
    return c;
  }
};

// Every section that the writer puts comes back through "Load a setting
// file" as it was saved with "Save settings"; the backup takes the file's
// own name.
TEST_F(AuditShell, SettingsSavedAndLoadedFromTheFileMenu) {
  const std::string set = (dir / "my.set").string();
  // The file to be overwritten holds an older form of the log option and a section the program
  // does not know. Both are needed below: the backup must still have them, the new file must not.
  std::ofstream(set) << "[LOG FILE]\n y\n[MY NOTES]\n  kept = yes\n\n";
  Cardomex c = run();
  c.settings_file_name = set;
  read_cardomex_set(c, false);
  ASSERT_TRUE(c.log_window_on) << "the older form of the log option";
  // Switched off again after the older section has switched it on, so that the saved file has to
  // carry a changed value and the loaded program shows that the old section has really gone.
  c.log_window_on = false;
  // From here on the values differ from the start values, since a field that the writer or the
  // reader dropped would otherwise come back right by its default.
  c.locked_cursor = c.peak_search_write_2T = c.peak_search_write_d = true;
  c.max_write_filenames = 40;
  c.command_file_extension = ".kwd";
  c.screen_width = 1920, c.screen_height = 1080;
  c.dlg.tics_shift = 12.5f, c.dlg.tics_interval = 2.0f, c.dlg.prf_diff_shift = 0.25f;
  c.dlg.peak_threshold = 0.04f, c.dlg.shoulder_threshold = 3.0f, c.dlg.background_threshold = 0.07f;
  c.exclude_cell_from_title = true;
  c.XRF_pattern[3] = {rgb(1, 2, 3), 6, 3.5f, 2, 4};  // the styles in use are saved, not those read
  c.style_3d = {rgb(0, 0, 255), 3, 2.5f, 0, 3};
  // Only the step is set. The reader derives the switch plot_3dlines from a step above zero, which
  // is checked after loading.
  c.dlg.step_3dlines = 4;
  c.dlg.irf_u = 0.01f, c.dlg.irf_v = -0.02f, c.dlg.irf_w = 0.03f, c.dlg.irf_x = 0.1f, c.dlg.irf_y = 0.2f,
  c.dlg.irf_z = 0.3f;
  const std::string irf = (dir / "inst.irf").string();
  std::ofstream(irf) << "! irf\n";
  c.irf.irf_file = irf, c.irf.IRESO = 5;
  c.determine_intrinsic_profile = true;
  c.cardomex_data_file[0] = {"*.XY;*.ABC", "1. my columns"};
  c.single_crystal_prf_mode = -2, c.single_crystal_mic_mode = 2;
  c.default_format_pattern = 9;
  c.prf_format = 106;  // the last of the profile formats, written second
  // Answers are taken in order and matched by text, so this also says that the question comes
  // first and the confirmation second, with no other box between.
  script("box 1 Do you want to save settings ?\nbox 1 Cardomex.set file has been saved in  folder.\n");
  // Command 129 is the saving from the File menu and 128 further down is the loading. Both return
  // 1 when the command was handled, also when the user refused or the file could not be written.
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_TRUE(fs::exists(dir / "my.bak")) << "the backup of my.set is my.bak";
  EXPECT_FALSE(fs::exists(dir / "cardomex.bak"));
  EXPECT_NE(text_of(dir / "my.bak").find("[LOG FILE]"), std::string::npos) << "the backup holds the older file";
  const std::string saved = text_of(set);
  EXPECT_EQ(saved.find("[MY NOTES]"), std::string::npos) << "written anew: an unknown section is not carried over";
  EXPECT_EQ(saved.find("[LOG FILE]"), std::string::npos) << "the older form is written as its option";
  // Whole lines are compared, blanks included, because the columns are part of the format. Some of
  // them, such as follow_kvzq_folder and Y_scale, were not changed above and show that defaults
  // are written too. The peak and shoulder thresholds share one line, and style index 3 is written
  // as number 4.
  for (const char* line : {"locked_cursor          = Y\n", "follow_kvzq_folder      = N\n", "max_write_filenames   =     40\n",
                           "Y_scale               = LINEAR\n", "command_file_extension  = .kwd\n",
                           "screen_width  =    1920.\n", "prf_tics        =     12.50000     2.00000\n",
                           "[PEAK SEARCH DETECTION THRESHOLDS]\n       0.040  3.000\n", "exclude_CELL_from_title=1\n",
                           "  4 RGB(  1,  2,  3)        6       3.5       2           4\n", "3D_color      = RGB(  0,  0,255)\n",
                           "3D_lines_step =   4\n", "    0.0100 -0.0200  0.0300  0.1000  0.2000  0.3000\n",
                           "[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]\n Y\n",
                           "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n   -2    2\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << "missing: " << line;
  // The number takes 8 columns and 5 blanks follow, so a filter begins at column 14. This one has
  // 10 characters and ends at column 23; 26 blanks fill up to column 49 and the "!" stands at
  // column 50.
  EXPECT_NE(saved.find("\n       1     *.XY;*.ABC" + std::string(26, ' ') + "! 1. my columns\n"), std::string::npos)
      << "the type at column 50";
  EXPECT_NE(saved.find("  5     " + irf + "\n"), std::string::npos);

  // A second program with untouched defaults, so what it holds after loading came from the file.
  // Its settings name differs from the saved one, to show that the name chosen in the selector
  // replaces it.
  Cardomex r = run();
  r.settings_file_name = (dir / "other.set").string();
  script("selector " + set + "\n");
  EXPECT_EQ(rw_control(r, 128), 1);
  EXPECT_EQ(r.settings_file_name, set);
  // front() stands in the message part, which the macro evaluates only after a failure, that is
  // when the list has at least one entry. Called on its own it would not be allowed on an empty
  // list.
  EXPECT_TRUE(r.settings_problems.empty()) << r.settings_problems.front();
  EXPECT_FALSE(r.log_window_on);
  EXPECT_TRUE(r.locked_cursor && r.peak_search_write_2T && r.peak_search_write_d);
  EXPECT_EQ(r.max_write_filenames, 40);
  EXPECT_EQ(r.command_file_extension, ".kwd");
  EXPECT_FLOAT_EQ(r.screen_width, 1920);
  EXPECT_FLOAT_EQ(r.dlg.tics_shift, 12.5f);
  EXPECT_FLOAT_EQ(r.dlg.tics_interval, 2.0f);
  EXPECT_FLOAT_EQ(r.dlg.prf_diff_shift, 0.25f);
  EXPECT_FLOAT_EQ(r.dlg.peak_threshold, 0.04f);
  EXPECT_FLOAT_EQ(r.dlg.shoulder_threshold, 3.0f);
  EXPECT_FLOAT_EQ(r.dlg.background_threshold, 0.07f);
  EXPECT_TRUE(r.exclude_cell_from_title);
  // The reader fills set_XRF_pattern, the styles of the settings, whereas the writer took its
  // values from XRF_pattern, the styles in use. The round trip therefore goes from one table to
  // the other.
  EXPECT_EQ(r.set_XRF_pattern[3].colour, rgb(1, 2, 3));
  EXPECT_EQ(r.set_XRF_pattern[3].pen_width, 4);
  EXPECT_EQ(r.style_3d.colour, rgb(0, 0, 255));
  EXPECT_EQ(r.style_3d.style, 0);
  EXPECT_EQ(r.style_3d.pen_width, 3);
  EXPECT_EQ(r.dlg.step_3dlines, 4);
  EXPECT_TRUE(r.dlg.plot_3dlines);
  EXPECT_FLOAT_EQ(r.dlg.irf_v, -0.02f);
  EXPECT_FLOAT_EQ(r.dlg.irf_z, 0.3f);
  EXPECT_TRUE(r.resolution_given);
  EXPECT_EQ(r.irf.irf_file, irf);
  // The saved file has two sections that can set IRESO: six resolution values and the IRF file
  // line with its 5. The value of the IRF line has to win, whatever the resolution section gave.
  EXPECT_EQ(r.irf.IRESO, 5) << "the IRF file's IRESO over the resolution's";
  EXPECT_TRUE(r.determine_intrinsic_profile);
  EXPECT_EQ(r.cardomex_data_file[0][0], "*.XY;*.ABC");
  EXPECT_EQ(r.cardomex_data_file[0][1], "1. my columns");
  // Index 11 is format 12, as the table counts from 0 and the file from 1.
  EXPECT_EQ(r.cardomex_data_file[11][0], "*.CPI") << "a format the file does not give keeps its filter";
  EXPECT_EQ(r.single_crystal_prf_mode, -2);
  EXPECT_EQ(r.single_crystal_mic_mode, 2);
  EXPECT_EQ(r.default_format_pattern, 9);
  EXPECT_EQ(r.prf_format, 106);
  EXPECT_EQ(r.uxd_format, 56);
  // the reader moves the types left: the default types' leading blank goes
  EXPECT_NE(text_of(set).find("!  2. INSTRM=0: Free F.(Ti,step,Tf)\n"), std::string::npos);
  EXPECT_EQ(r.cardomex_data_file[1][1], "2. INSTRM=0: Free F.(Ti,step,Tf)");
  // The loaded program has lost the blanks in front of the default types, the first one has not.
  // Trimming them here takes away the one expected difference before the two texts are compared.
  for (auto& e : c.cardomex_data_file) e[1] = trim(e[1]);
  // This compares the complete settings text, so it also covers values that have no check of their
  // own above: anything written but not read back as it was would show here.
  EXPECT_EQ(settings_text(r), settings_text(c)) << "a second save writes the same file";

  // A folder that cannot be written: the save says so and the backup stays.
  const std::string bak_before = text_of(dir / "my.bak");
  // The folder "gone" was never made, so the file cannot be opened for writing. The question still
  // comes, and the second box then reports the failure instead of the saving.
  c.settings_file_name = (dir / "gone" / "my.set").string();
  script("box 1 Do you want to save settings ?\nbox 1 can not be written\n");
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_EQ(text_of(dir / "my.bak"), bak_before);
  // A backup that cannot be made (a folder stands in its place): the settings are saved all the same.
  c.settings_file_name = set;
  fs::remove(dir / "my.bak");
  // A folder called my.bak in place of the file, which a backup cannot simply overwrite. The next
  // save must not depend on the backup having worked.
  fs::create_directories(dir / "my.bak");
  // A fresh value for each save makes it visible whether the file was really rewritten; 33 has to
  // appear in it, and the 7 further down, after the answer No, must not.
  c.max_write_filenames = 33;
  script("box 1 Do you want to save settings ?\nbox 1 Cardomex.set file has been saved in  folder.\n");
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_NE(text_of(set).find("max_write_filenames   =     33\n"), std::string::npos);
  fs::remove_all(dir / "my.bak");
  // Answering No writes nothing.
  c.settings_file_name = set;
  const std::string before = text_of(set);
  c.max_write_filenames = 7;
  script("box 2 Do you want to save settings ?\n");
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_EQ(text_of(set), before);
}

// An IRF file in a folder with a blank and a data-file filter that reaches
// column 50 come back from the saved settings as they were.
TEST_F(AuditShell, SavedSettingsKeepAnIrfPathWithABlankAndALongFilter) {
  fs::create_directories(dir / "my data");
  // The name holds a blank in its folder, and a comma and a blank in the file name, each of which
  // would end a bare item in free-form reading. The reader's cases show a bare name cut at its
  // first blank, so the writer has to put this one in a form that is read as a single item.
  const std::string irf = (dir / "my data" / "inst, 2.irf").string();
  std::ofstream(irf) << "! irf\n";
  Cardomex c = run();
  c.irf.irf_file = irf, c.irf.IRESO = 5;
  // A filter begins at column 14, so 37 characters end exactly at column 50, where the "!" of
  // shorter entries stands. It is the longest filter the reader takes in full.
  const std::string filter = "*.XY;*.DAT;*.BGR;*.EPF;*.XYN;*.ABCDEF";  // 37 characters
  ASSERT_EQ(filter.size(), 37u);
  c.cardomex_data_file[0] = {filter, "1. my columns"};
  const std::string set = (dir / "saved.set").string();
  std::string why;
  // Calls the writer directly, without the question and the confirmation of the menu command. On
  // failure the writer returns false and leaves its reason in why.
  ASSERT_TRUE(write_cardomex_set(c, set, why)) << why;
  Cardomex r = run();
  r.command_file_mode = true;  // messages to standard error
  r.settings_file_name = set;
  // Read with report on, as at start-up, where a missing IRF file is forgotten. The file was
  // created above, so its name has to survive the check.
  read_cardomex_set(r, true);
  EXPECT_EQ(r.irf.irf_file, irf) << "the whole name, read as one item";
  EXPECT_EQ(r.irf.IRESO, 5);
  EXPECT_EQ(r.cardomex_data_file[0][0], filter);
  EXPECT_EQ(r.cardomex_data_file[0][1], "1. my columns");
  // Other sections may report what they like; just a complaint about the IRF file or the
  // extensions would mean that the writer put something its own reader rejects.
  for (const auto& p : r.settings_problems)
    EXPECT_TRUE(p.find("IRF") == std::string::npos && p.find("EXTENSIONS") == std::string::npos) << p;
}

// A filter that ends at column 49 is followed at once by the "! " of column 50;
// the type is written without its trailing blanks only.
TEST_F(AuditShell, SavedFilterEndingAtColumn49IsFollowedByTheTypeAtColumn50) {
  Cardomex c = run();
  // One character fewer than in the test above: columns 14 to 49. The "!" then follows the filter
  // without a blank between, and the reader must still tell the two apart.
  const std::string filter = "*.XY;*.DAT;*.BGR;*.EPF;*.XYN;*.ABCDE";  // 36 characters
  ASSERT_EQ(filter.size(), 36u);
  c.cardomex_data_file[0] = {filter, "1. my columns"};
  // Blanks on both sides of the type show that the writer cuts the end and leaves the front.
  c.cardomex_data_file[1] = {"*.DAT", " 2. INSTRM=0: Free F.(Ti,step,Tf)  "};
  const std::string text = settings_text(c);
  EXPECT_NE(text.find("!  2. INSTRM=0: Free F.(Ti,step,Tf)\n"), std::string::npos) << "a leading blank stays";
  EXPECT_NE(text.find("\n       1     " + filter + "! 1. my columns\n"), std::string::npos);
  const std::string set = (dir / "saved36.set").string();
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, set, why)) << why;
  Cardomex r = run();
  r.settings_file_name = set;
  read_cardomex_set(r, false);
  EXPECT_EQ(r.cardomex_data_file[0][0], filter);
  EXPECT_EQ(r.cardomex_data_file[0][1], "1. my columns");
}

// The reader's cases, each a settings text and what it gives.
TEST_F(AuditShell, SettingsReaderCases) {
  // One settings text and the check of what it gives. A null text stands for a settings file that
  // is not there. The checks get the program as const, so they can look at the result but not
  // change it.
  struct Case {
    const char* name;
    const char* text;
    std::function<void(const Cardomex&)> check;
  };
  const Case cases[] = {
      {"older option sections", "[LOG FILE]\n y\n[HELP FILES]\n  Y  myviewer\n[SIGMA ARRAYS]\n 1\n",
       [](const Cardomex& c) {
         // Each of the three older sections switches on the option it stands for, and the help
         // section also carries the viewer's name in its second column.
         EXPECT_TRUE(c.log_window_on && c.help_windows_on && c.use_sigmas);
         EXPECT_EQ(c.help_viewer, "myviewer");
       }},
      {"options in any case and spacing",
       "[options]\n Write_Log_File = y\nLOCKED_CURSOR=1\nmax_write_filenames   =     25\nY_scale = Sqrt\n"
       "command_file_extension = KWD ! my files\ndata_cps = n\n",
       [](const Cardomex& c) {
         EXPECT_TRUE(c.log_window_on && c.locked_cursor);
         EXPECT_EQ(c.max_write_filenames, 25);
         EXPECT_EQ(c.default_y_scale, 1);
         // "KWD" becomes ".kwd": the text after the "!" is dropped, the letters are made small and
         // the missing point is put in front.
         EXPECT_EQ(c.command_file_extension, ".kwd");
         EXPECT_FALSE(c.data_cps);
         // data_cps is false both by default and by this file. The separate flag tells that the
         // file gave the value, which the value alone could not show.
         EXPECT_TRUE(c.data_cps_given);
       }},
      {"an empty command-file extension is a point alone", "[OPTIONS]\ncommand_file_extension = ! none\n",
       [](const Cardomex& c) { EXPECT_EQ(c.command_file_extension, "."); }},
      {"older option sections and [OPTIONS] both switch on", "[OPTIONS]\nhelp_file = y\n\n[SIGMA ARRAYS]\n y\n",
       [](const Cardomex& c) { EXPECT_TRUE(c.help_windows_on && c.use_sigmas); }},
      {"a commented grid title first", "! no [GRID] here\n[GRID]\n  1  1\n",
       [](const Cardomex& c) { EXPECT_FALSE(c.gx.grid || c.gy.grid); }},
      {"thresholds and frame width followed by a comment",
       "[PEAK SEARCH DETECTION THRESHOLDS]\n  0.03 2.5 ! peak, shoulder\n\n[BACKGROUND THRESHOLD]\n  0.06 ! bg\n\n"
       "[FRAME WIDTH [0.2-0.8]]\n  0.65 ! of the window\n",
       [](const Cardomex& c) {
         EXPECT_FLOAT_EQ(c.dlg.peak_threshold, 0.03f);
         EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 2.5f);
         EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.06f);
         // The title holds a second pair of brackets, "[0.2-0.8]", so it must not be taken to end
         // at the first "]".
         EXPECT_FLOAT_EQ(c.frame_fraction, 0.65f);
       }},
      {"a grid line of three values: the first two read", "[GRID]\n  0  1  1 ! x and y\n",
       [](const Cardomex& c) { EXPECT_TRUE(!c.gx.grid && c.gy.grid); }},
      {"colours without the word RGB", "[TEXT COLORS]\n  main title:      (  0,128,  0)\n  X legend:        rgb(255,0,0)\n",
       [](const Cardomex& c) {
         // The name before the colon picks the colour, and three numbers in parentheses are
         // enough. The word RGB may be missing or in small letters, and neither form counts as a
         // problem.
         EXPECT_EQ(c.text_colors[0], rgb(0, 128, 0));
         EXPECT_EQ(c.text_colors[1], rgb(255, 0, 0));
         EXPECT_TRUE(c.settings_problems.empty());
       }},
      // counted lines: blanks separate the columns, commas do not
      {"wavelengths separated by commas: one column", "[MY WAVELENGTHS (A)]\n  1.6,1.7\n",
       [](const Cardomex& c) {
         // Columns are counted by blanks, so "1.6,1.7" is a single column. Its first number is
         // read as the wavelength, and with no second column the second wavelength equals the
         // first and their ratio is 1.
         EXPECT_FLOAT_EQ(c.default_wavelength, 1.6f);
         EXPECT_FLOAT_EQ(c.second_wavelength, 1.6f);
         EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f);
       }},
      {"a window placement separated by commas: not four columns",
       "[MAIN WINDOW POSITION AND SIZE]\n    0.2,0.2,0.5,0.5\n",
       [](const Cardomex& c) {
         // Four columns are needed and this line counts as one, so the placement is the default,
         // not the four numbers a comma-separated reading would have given.
         EXPECT_EQ(c.main_window_position, (std::array<float, 4>{0.1f, 0.1f, 0.8f, 0.8f}));
       }},
      {"command-line formats separated by commas: the .dat format alone",
       "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  2,101,58\n",
       [](const Cardomex& c) { EXPECT_EQ(c.dat_format, 2); EXPECT_EQ(c.uxd_format, 56); }},
      {"help files and a viewer joined by a comma: one column", "[HELP FILES]\n y,myviewer\n",
       [](const Cardomex& c) {
         EXPECT_TRUE(c.help_windows_on);
         // The comma keeps "y,myviewer" in one column. The y still switches the help on, while the
         // viewer, expected in a second column, keeps its default name.
         EXPECT_EQ(c.help_viewer, "winhlp32");
       }},
      {"two equal wavelengths", "[MY WAVELENGTHS (A)]\n  1.5406 1.5406\n",
       [](const Cardomex& c) { EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f); }},
      {"two wavelengths closer than the tolerance", "[MY WAVELENGTHS (A)]\n  1.5406 1.5406001\n",
       [](const Cardomex& c) {
         EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f);
         // Compared with EXPECT_EQ and not as nearly equal: the second wavelength has to be the
         // very same number as the first, so code that compares them exactly sees one wavelength.
         EXPECT_EQ(c.second_wavelength, c.default_wavelength) << "the second is the first";
       }},
      {"a frame feature of 10", "[FRAME FEATURES]\n  3 3 3 1 1 4 4 10 3\n",
       [](const Cardomex& c) { EXPECT_EQ(c.gx.minor_length, 3); }},
      {"resolution of four values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! HG\n! HL\n  0.1 0.2 0.3 0.4\n",
       [](const Cardomex& c) {
         // The count of values decides their meaning. With four, the last is Z and not X: U, V, W,
         // Z = 0.1, 0.2, 0.3, 0.4, X stays 0 and IRESO becomes -2. The lines that begin with "!"
         // are passed over before the values are counted.
         EXPECT_FLOAT_EQ(c.dlg.irf_z, 0.4f);
         EXPECT_FLOAT_EQ(c.dlg.irf_x, 0.0f);
         EXPECT_EQ(c.irf.IRESO, -2);
         EXPECT_TRUE(c.resolution_given);
       }},
      {"resolution of five values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n  0.1 0.2 0.3 0.4 0.5\n",
       [](const Cardomex& c) {
         // With five values the order is U, V, W, X, Y, so 0.5 goes to Y, Z is 0 and IRESO is 1.
         EXPECT_FLOAT_EQ(c.dlg.irf_y, 0.5f);
         EXPECT_FLOAT_EQ(c.dlg.irf_z, 0.0f);
         EXPECT_EQ(c.irf.IRESO, 1);
       }},
      {"resolution of two values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n  0.1 0.2\n",
       [](const Cardomex& c) {
         // Two values match none of the known counts. Nothing of the line is used, not even the
         // 0.1 for U, and the problem is recorded.
         EXPECT_FALSE(c.resolution_given);
         EXPECT_FLOAT_EQ(c.dlg.irf_u, 0.0f);
         EXPECT_FALSE(c.settings_problems.empty());
       }},
      {"an IRF file named on the line after IRESO", "[MY IRF FILE (IRESO  IRF file name)]\n  4\n   /data/inst.irf\n",
       [](const Cardomex& c) {
         // Reading in free form goes on to the next line when the first holds just the number, and
         // the blanks before the name are dropped.
         EXPECT_EQ(c.irf.irf_file, "/data/inst.irf");
         EXPECT_EQ(c.irf.IRESO, 4);
       }},
      {"an IRF file name with a blank", "[MY IRF FILE (IRESO  IRF file name)]\n  5     /data/my inst.irf\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.irf.irf_file, "/data/my") << "the name ends at its first blank";
         EXPECT_EQ(c.irf.IRESO, 5);
       }},
      {"3-D options", "[3D PLOT OPTIONS]\n3D_color      = RGB(  0,128,  0)\n3D_size       =  1.5\n3D_lines_step =   2\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.style_3d.colour, rgb(0, 128, 0));
         EXPECT_FLOAT_EQ(c.style_3d.size, 1.5f);
         EXPECT_EQ(c.style_3d.pen_width, 2) << "a key not given keeps its default";
         EXPECT_EQ(c.dlg.step_3dlines, 2);
         // The step of 2 is enough to switch the lines on; the section has no key of its own for
         // that in this text.
         EXPECT_TRUE(c.dlg.plot_3dlines);
       }},
      {"data-file extensions", "[DATA FILES EXTENSIONS]\n! format_number extension type\n     3     *.K2R   ! 3. my K2R\n"
                               "    17     *.BAD   ! beyond 16\n     4     *.NOT   ! after the end\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.cardomex_data_file[2][0], "*.K2R");
         EXPECT_EQ(c.cardomex_data_file[2][1], "3. my K2R");
         // Format 17 is beyond the table of 16, and the reader stops there. The line for format 4
         // comes after it and is therefore not read, so format 4 keeps its default filter although
         // its own line is well formed.
         EXPECT_EQ(c.cardomex_data_file[3][0], "*.DAT;*.K2S") << "the list ends at a format beyond 16";
       }},
      {"a data-file filter of more than 37 characters",
       "[DATA FILES EXTENSIONS]\n! format_number extension type\n     2     *.AAAA;*.BBBB;*.CCCC;*.DDDD;*.EEEE;*.FFFF ! 2. long\n"
       "     5     *.K5R   ! 5. after it\n",
       [](const Cardomex& c) {
         // Five filters of 7 characters with their semicolons make 35, and "*." brings it to 37.
         // The cut falls inside the sixth filter, and the line after this one is still read.
         EXPECT_EQ(c.cardomex_data_file[1][0], "*.AAAA;*.BBBB;*.CCCC;*.DDDD;*.EEEE;*.") << "cut to 37 characters";
         EXPECT_EQ(c.cardomex_data_file[4][0], "*.K5R") << "the list goes on";
       }},
      {"a data-file type of more than 37 characters after its \"!\"",
       "[DATA FILES EXTENSIONS]\n! format_number extension type\n     6     *.K6R   ! 6. a type text that runs beyond the field\n",
       [](const Cardomex& c) {
         // The 37 characters are counted from just behind the "!", so the blank before "6." is one
         // of them and the blank after "the" is the last. With both trimmed, 35 characters remain.
         EXPECT_EQ(c.cardomex_data_file[5][1], "6. a type text that runs beyond the") << "37 characters after the \"!\"";
       }},
      {"one default format", "[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  5\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.default_format_pattern, 5);
         // A format that the line does not give keeps its default, here 56 for the raw data, while
         // the given one is taken.
         EXPECT_EQ(c.default_format_raw, 56);
       }},
      {"a default format out of its range", "[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  5  40  101\n",
       [](const Cardomex& c) { EXPECT_EQ(c.default_format_pattern, 1); }},
      {"default formats under a shorter title", "[DEFAULT FORMATS]\n  2  52  102\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.default_format_pattern, 2);
         EXPECT_EQ(c.default_format_raw, 52);
         EXPECT_EQ(c.default_format_rietveld, 102);
       }},
      {"single-crystal values", "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n  -3  2\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.single_crystal_prf_mode, -3);
         EXPECT_EQ(c.single_crystal_mic_mode, 2);
       }},
      {"single-crystal values out of range", "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n  4  1\n",
       [](const Cardomex& c) {
         EXPECT_EQ(c.single_crystal_prf_mode, 1);
         ASSERT_FALSE(c.settings_problems.empty());
         // The message names the file and the line of the values, not that of the section title.
         // The ASSERT before it is needed because the first entry of an empty list must not be
         // read.
         EXPECT_NE(c.settings_problems[0].find("case.set, line 2"), std::string::npos) << c.settings_problems[0];
       }},
      {"thresholds on two lines", "[PEAK SEARCH DETECTION THRESHOLDS]\n   0.040\n\n   2.500\n",
       [](const Cardomex& c) {
         // The two thresholds may stand on lines of their own with an empty line between, as the
         // values are read in free form until both are found.
         EXPECT_FLOAT_EQ(c.dlg.peak_threshold, 0.04f);
         EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 2.5f);
       }},
      {"free-form values after blank lines", "[BACKGROUND THRESHOLD]\n\n  0.2\n[FRAME WIDTH [0.2-0.8]]\n\n  0.55\n[GRID]\n   1\n   1\n",
       [](const Cardomex& c) {
         EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.2f);
         EXPECT_FLOAT_EQ(c.frame_fraction, 0.55f);
         // Here too an empty line after the title does not end the section, and the two grid
         // values may come one to a line.
         EXPECT_TRUE(c.gx.grid && c.gy.grid);
       }},
      {"thresholds after a blank line", "[PEAK SEARCH DETECTION THRESHOLDS]\n\n   0.050  3.000\n[BACKGROUND THRESHOLD]\n  0.1\n",
       [](const Cardomex& c) {
         EXPECT_FLOAT_EQ(c.dlg.peak_threshold, 0.05f);
         EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 3.0f);
         EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.1f);
       }},
      {"profile tics and difference shift", "[SHIFT AND OFFSET]\nshift_x = 0.5\ntics_prf = 15.0 3.0\nshift_prf_diff = 0.3\n",
       [](const Cardomex& c) {
         EXPECT_FLOAT_EQ(c.shift_x, 0.5f);
         // The keys tics_prf and shift_prf_diff are accepted for the values that the dialogs hold
         // as tics_shift, tics_interval and prf_diff_shift. The saving test reads the tics under
         // prf_tics, the key the writer puts, so both spellings have to stay readable.
         EXPECT_FLOAT_EQ(c.dlg.tics_shift, 15.0f);
         EXPECT_FLOAT_EQ(c.dlg.tics_interval, 3.0f);
         EXPECT_FLOAT_EQ(c.dlg.prf_diff_shift, 0.3f);
       }},
      {"profile flags after a profile style that does not read",
       "[PRF PLOT OPTIONS]\n! n color marker size style pen_width\n  1 RGB(  0,  0,  0)  4  1.5  0  1\n  2 broken\n"
       "write_Y_negative_graduations=0\ncolored_tics=1\n\n",
       [](const Cardomex& c) {
         // Style 1 of the text is well formed and black, yet the default red is expected. One
         // style that does not read takes back the ones read before it, so the table is never part
         // file and part default.
         EXPECT_EQ(c.set_PRF_pattern[0].colour, rgb(255, 0, 0)) << "all four styles take their defaults";
         EXPECT_FALSE(c.negative_graduations) << "the flags after the line that failed are read";
         EXPECT_TRUE(c.colored_tics);
       }},
      {"no file: defaults", nullptr,
       [](const Cardomex& c) {
         // With no file at all the defaults stand and nothing is reported as a problem, even
         // though this reading has report switched on.
         EXPECT_FLOAT_EQ(c.dlg.prf_diff_shift, 0.1875f);
         EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.05f);
         EXPECT_EQ(c.command_file_extension, ".cmd");
         EXPECT_EQ(c.cardomex_data_file[0][0], "*.XY;*.DAT;*.BGR;*.EPF;*.XYN");
         EXPECT_EQ(c.set_XRF_pattern[4].marker, 8);
         EXPECT_TRUE(c.settings_problems.empty());
       }},
  };
  for (const Case& k : cases) {
    // The checks are lambdas shared by one loop, so a failure inside would give just a line
    // number; the trace adds the name of the case.
    SCOPED_TRACE(k.name);
    if (k.text) {
      k.check(read_settings(k.text));
    } else {
      Cardomex c;
      allocate_arrays(c);
      init_param(c);
      c.settings_file_name = (dir / "none.set").string();
      read_cardomex_set(c, true);
      k.check(c);
    }
  }
}

// A settings file loaded after another: frame features of another count
// than nine or five leave those of the file before; a value beyond 9 or a
// missing section gives the defaults.
// A damaged settings file loaded from the File menu takes its defaults
// quietly: no box to answer.
TEST_F(AuditShell, DamagedSettingsLoadedQuietly) {
  const std::string set = (dir / "damaged.set").string();
  // The frame width 0.95 lies beyond the range in the section's title, and the third value of the
  // placement is not a number. Each fault costs its own section and no more.
  std::ofstream(set) << "[FRAME WIDTH [0.2-0.8]]\n 0.95\n[MAIN WINDOW POSITION AND SIZE]\n 0.1 0.1 x 0.8\n";
  Cardomex r = run();
  // The script holds the selector's answer alone. A warning box would find no step to answer it,
  // which TearDown would report.
  script("selector " + set + "\n");
  EXPECT_EQ(rw_control(r, 128), 1);
  EXPECT_EQ(r.settings_file_name, set);
  EXPECT_FLOAT_EQ(r.frame_fraction, 0.7f);
  EXPECT_FLOAT_EQ(r.main_window_position[2], 0.8f);
  // Quiet means without a box, not without a trace: one problem for each damaged section is still
  // kept in the list.
  EXPECT_EQ(r.settings_problems.size(), 2u);
}

// A counted line with a "-NaN" field gets the column counter's warning, and
// its section its defaults.
TEST_F(AuditShell, NanFieldOfASettingsLineWarned) {
  // The "-NaN" stands second on both lines, which is why the two warnings have the same text. One
  // comes for the window placement and one for the wavelengths.
  const std::string set = (dir / "nan.set").string();
  std::ofstream(set) << "[MAIN WINDOW POSITION AND SIZE]\n     0.200  -NaN  0.500  0.500\n"
                        "[MY WAVELENGTHS (A)]\n   1.54056 -NaN\n";
  const std::string clean = (dir / "clean.set").string();
  std::ofstream(clean) << "[MAIN WINDOW POSITION AND SIZE]\n     0.200  0.200  0.500  0.500\n";
  Cardomex r = run();
  // the second load takes its selector answer only after both warnings
  script("selector " + set + "\nbox 1  ==> Error reading: string  2 is -NaN !!\n"
         "box 1  ==> Error reading: string  2 is -NaN !!\nselector " + clean + "\n");
  EXPECT_EQ(rw_control(r, 128), 1);
  EXPECT_FLOAT_EQ(r.main_window_position[0], 0.1f);
  // The first wavelength of the line, 1.54056, was readable but is not used: the expected 1.540598
  // is the default. The whole section falls back, as the placement does, whose 0.200 gives way to
  // 0.1.
  EXPECT_FLOAT_EQ(r.default_wavelength, 1.540598f);
  EXPECT_FLOAT_EQ(r.lambda_ratio, 0.5f);
  // The second loading shows that the first left no answer over. Had a warning been missing, the
  // next step in the script would be a box and not the selector this command asks for.
  EXPECT_EQ(rw_control(r, 128), 1);
  EXPECT_EQ(r.settings_file_name, clean);
  EXPECT_FLOAT_EQ(r.main_window_position[0], 0.2f);
}

TEST_F(AuditShell, FrameFeaturesOfAnotherCountKeepTheFileBefore) {
  Cardomex c = read_settings("[FRAME FEATURES]\n  2  2  2  2  2  2  2  2  2\n");
  ASSERT_EQ(c.gx.minor_length, 2);
  // What the second file makes of the 2 read before it. Three values are a count the section does
  // not know, so the earlier 2 stays. Five values with a 10 among them, a value that is not a
  // number, and a file without the section each give the default 3.
  const std::pair<const char*, int> next[] = {{"[FRAME FEATURES]\n  1  1  1\n", 2},
                                              {"[FRAME FEATURES]\n  1  1  1  1 10\n", 3},
                                              {"[FRAME FEATURES]\n  1  1  x\n", 3},
                                              {"[GRID]\n  0  0\n", 3}};
  for (const auto& [text, minor_length] : next) {
    // Each turn reads the nine values again first, so that the value to be kept is 2 each time and
    // not what the previous text left. case.set is then overwritten and read into the same
    // program.
    c = read_settings("[FRAME FEATURES]\n  2  2  2  2  2  2  2  2  2\n");
    std::ofstream(dir / "case.set") << text;
    read_cardomex_set(c, false);
    EXPECT_EQ(c.gx.minor_length, minor_length) << text;
    // A second field of the same section goes the same way, so the nine values are kept or
    // replaced together and not one by one.
    EXPECT_EQ(c.frame_line_thickness, minor_length == 2 ? 2 : 3) << text;
  }
}

// The command-line formats a line does not give keep the values they had
// (a second reading, as at a reset); a value out of range gives all three
// defaults; both orders of three values are taken.
TEST_F(AuditShell, CommandLineFormatsNotGivenKeepTheirValues) {
  struct Case {
    const char* line;
    int dat, uxd, prf;
  };
  // The formats before are 2, 57 and 102. "3" changes the .dat format alone, and "3  58" the raw
  // one as well, leaving 102. When the second of two values is a profile format, as in "3  103" or
  // "4  100", the raw format becomes its default 56 instead of keeping 57. "17" and "40" are out
  // of range and bring back 1, 56, 101. With three values the size of each tells which is which.
  const Case cases[] = {{"  3", 3, 57, 102},        {"  3  58", 3, 58, 102},  {"  3  103", 3, 56, 103},
                        {"  1  101  56", 1, 56, 101}, {"  1  56  101", 1, 56, 101}, {"  17", 1, 56, 101},
                        {"  3  40", 1, 56, 101},      {"  1  106  56", 1, 56, 106}, {"  1  100  57", 1, 57, 100},
                        {"  1  56  106", 1, 56, 106}, {"  4  100", 4, 56, 100}};
  for (const Case& k : cases) {
    // Starts each case from formats that differ from the defaults, so that a value kept and a
    // value reset can be told apart.
    Cardomex c = read_settings("[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  2  102  57\n");
    ASSERT_EQ(c.prf_format, 102);
    ASSERT_EQ(c.uxd_format, 57);
    std::ofstream(dir / "case.set") << "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n" << k.line << "\n";
    read_cardomex_set(c, false);
    EXPECT_EQ(c.dat_format, k.dat) << k.line;
    EXPECT_EQ(c.uxd_format, k.uxd) << k.line;
    EXPECT_EQ(c.prf_format, k.prf) << k.line;
  }
}

// An IRF file named in the settings that is not there is reported at
// start-up and forgotten.
TEST_F(AuditShell, MissingIrfFileReportedAtStartUp) {
  const std::string text = "[MY IRF FILE (IRESO  IRF file name)]\n  5     " + (dir / "no.irf").string() + "\n";
  ::testing::internal::CaptureStderr();
  // read_settings sets command_file_mode, which sends messages to standard error; without it the
  // report would be a box and could not be captured here.
  Cardomex c = read_settings(text, true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((dir / "no.irf").string() + " Erroneous IRF file defined in Cardomex.set !"), std::string::npos) << err;
  EXPECT_TRUE(c.irf.irf_file.empty());
  EXPECT_EQ(read_settings(text, false).irf.irf_file, (dir / "no.irf").string()) << "kept on a later reading";
}

// The pattern filter of the settings reaches the data file's selector.
TEST_F(AuditShell, DataFileFilterOfTheSettingsInTheSelector) {
  std::ofstream(dir / "run.abc") << "10 1\n10.1 2\n10.2 3\n10.3 2\n";
  std::ofstream(dir / "cardomex.set") << "[DATA FILES EXTENSIONS]\n! n ext type\n     1     *.ABC   ! 1. my columns\n";
  Cardomex c = run();
  c.settings_file_name = (dir / "cardomex.set").string();
  read_cardomex_set(c, false);
  c.working_directory = dir.string() + "/";
  File_Filter filter;
  // An answer for a dialog: control 3 is set to "1", then button 19 is pressed. The dialog takes
  // it when it opens, so it has to be set before the call.
  rwkit::set_dialog_answers({{{{3, "1"}}, rwkit::DialogAnswer::End::Press, 19}});  // format 1, OK
  dialog_box_format(c, filter);
  EXPECT_EQ(filter.pattern, "*.ABC");
  EXPECT_EQ(filter.description, "1. my columns") << "the settings' type names the format";
  // The list has two entries before the formats, so format n stands at index n + 1: format 1 at
  // index 2 and the untouched format 2 at index 3.
  EXPECT_EQ(c.dlg.format_items[0][2].text, "1. my columns");
  EXPECT_EQ(c.dlg.format_items[0][3].text, " 2. INSTRM=0: Free F.(Ti,step,Tf)") << "the default types of the others";
  EXPECT_EQ(c.dlg.numero_format, 1);
  // The first answer was used up by the direct call above. Command 101 opens the same dialog again
  // and then the selector, so both need a new answer.
  rwkit::set_dialog_answers({{{{3, "1"}}, rwkit::DialogAnswer::End::Press, 19}});
  script("selector " + (dir / "run.abc").string() + "\n");
  EXPECT_EQ(rw_control(c, 101), 1);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].nombre_de_points, 4);
}

// Closing with points picked and not saved offers to save them first.
TEST_F(AuditShell, CloseOffersUnsavedPoints) {
  Cardomex c = run();
  // Leaves out the exit message, so the script has to answer just the two questions about the
  // points.
  c.skip_exit_message = true;
  // Counters alone are enough for the close procedure to ask. The two patterns stand for the two
  // series of points, one of each kind, which are dropped one after the other when saving is
  // refused.
  c.nb_background_points = 3, c.nb_selected_points = 2;
  c.nb_patterns = 2;
  script("box 2 Save background points ?\nbox 2 Save selected points ?\n");
  EXPECT_EQ(shutdown_check(c, c.main_window), 1);
  EXPECT_EQ(wkit::script_failed(), false) << wkit::script_failure();
  EXPECT_EQ(c.nb_patterns, 0) << "both refused series are dropped";
}

// Closing updates cardomex.dir of the program folder; a file that cannot be
// opened there (no such folder) is skipped without a box.
TEST_F(AuditShell, CloseUpdatesTheDirectoryFileOrSkipsItSilently) {
  // The same close is run with a program folder that is missing and with one that exists. The
  // missing one comes first, so that no cardomex.dir of the other turn can be there when its
  // absence is checked.
  for (const bool folder : {false, true}) {
    Cardomex c = run();
    c.skip_exit_message = true;
    c.program_directory = folder ? dir.string() + "/" : (dir / "no such folder").string() + "/";
    c.working_directory = dir.string() + "/";
    c.last_selected_file = (dir / "data" / "run.dat").string(), c.current_format = 10;
    // An empty script: a box of whatever text would go unanswered and count as a failure, which is
    // how "without a box" is tested.
    script("");
    EXPECT_EQ(shutdown_check(c, c.main_window), 1);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(fs::exists(dir / "cardomex.dir"), folder);
    if (folder) {
      // Three lines: the folder of the last file with its separator, the bare name, and the format
      // in four columns. The folder "data" does not have to exist, as the path is only taken
      // apart.
      EXPECT_EQ(text_of(dir / "cardomex.dir"), (dir / "data").string() + "/\nrun.dat\n  10\n");
    }
  }
  // a last file without a folder: the working directory written is blank
  Cardomex c = run();
  c.skip_exit_message = true;
  c.program_directory = dir.string() + "/", c.working_directory = dir.string() + "/";
  // The name has no folder part, so the first line is empty and working_directory is emptied too,
  // although it held the test's folder before the close.
  c.last_selected_file = "run.dat", c.current_format = -1;
  script("");
  EXPECT_EQ(shutdown_check(c, c.main_window), 1);
  wkit::end_script();
  EXPECT_EQ(text_of(dir / "cardomex.dir"), "\nrun.dat\n  -1\n");
  EXPECT_EQ(c.working_directory, "");
}

// Without a program folder the log file is cardomex.log of the current folder.
TEST_F(AuditShell, LogFileWithoutProgramFolder) {
  Cardomex c = run();
  c.program_directory.clear(), c.log_file_name.clear();
  // run() has already set a log name, so both names are cleared and the start values are taken
  // again. With the variable CARDOMEX unset they have no program folder to put before the file
  // name.
  init_param(c);
  EXPECT_EQ(c.log_file_name, "cardomex.log");
  c.log_window_on = true;
  write_log_file(c, "> a line");
  EXPECT_EQ(text_of(dir / "cardomex.log"), " \n > a line\n");
}

// A command line follows a blank line in the file and in the window; a
// blank text is one blank line; a closed log window comes back at its place
// with the next line alone.
TEST_F(AuditShell, LogLinesAndAClosedLogWindow) {
  Cardomex c = run();
  c.log_file_name = (dir / "trail.log").string();
  write_log_file(c, "> Reload PRF file   ");
  write_log_file(c, "  detail  ");
  write_log_file(c, "   ");
  // In the file each line has one blank in front and loses the blanks at its end. The "> " line
  // gets an empty line before it, and the text of blanks becomes one empty line.
  EXPECT_EQ(text_of(dir / "trail.log"), " \n > Reload PRF file\n   detail\n \n");
  // The window shows the same lines without the blank in front. They are joined by line ends, so
  // the closing empty line shows up as a newline at the end.
  EXPECT_EQ(rwkit::window_text(c.log_window), "\n> Reload PRF file\n  detail\n");
  // The place is read while the window still exists; after it is destroyed there would be nothing
  // to compare the reopened one with.
  const rwkit::Rect at = rwkit::get_rect(c.log_window);
  rwkit::destroy_window(c.log_window);
  write_log_file(c, "again");
  ASSERT_TRUE(rwkit::window_exists(c.log_window));
  EXPECT_EQ(rwkit::window_text(c.log_window), "again");
  const rwkit::Rect now = rwkit::get_rect(c.log_window);
  EXPECT_EQ(now.left, at.left);
  EXPECT_EQ(now.top, at.top);
  // The file goes on where it was although the window started afresh: it is the full record, the
  // window just a view of what came since it was opened.
  EXPECT_EQ(text_of(dir / "trail.log"), " \n > Reload PRF file\n   detail\n \n again\n");
}

// Reset offers the points picked and not saved before it drops them.
TEST_F(AuditShell, ResetOffersUnsavedPoints) {
  Cardomex c = run();
  c.nb_background_points = 3, c.nb_selected_points = 2;
  c.nb_patterns = 2;
  script("box 2 Save background points ?\nbox 2 Save selected points ?\n");
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_EQ(wkit::script_failed(), false) << wkit::script_failure();
  EXPECT_EQ(c.nb_patterns, 0);
  EXPECT_EQ(c.nb_background_points + c.nb_selected_points, 0);
  // The resolution function goes with the reset, which the refusal to mix
  // data with it asks for.
  c.irf.irf_loaded = c.irf.irf_plot = true;
  // So do the shifts, excluded regions and lines of the earlier plot.
  c.dlg.total_shift_x = 0.5f, c.dlg.nb_excluded_regions = 2, c.dlg.excluded_regions_on = true;
  c.dlg.draw_horizontal_line = true;
  // and the cell typed for the volume calculation
  c.cell_parameters = {5.431f, 5.431f, 5.431f, 90, 90, 120};
  // and the mouse tools
  c.dlg.mouse_points = c.calc.integration_mode = c.calc.crystallinity_mode = true;
  // and the files remembered (no cardomex.dir gives one back here)
  c.last_data_file = (dir / "a.dat").string(), c.last_profile_file = (dir / "a.prf").string();
  c.postscript_file = (dir / "a.ps").string();
  // No script is set for this second reset. The points are gone, so it must not ask about them
  // again.
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_EQ(c.last_data_file + c.last_profile_file + c.postscript_file, "");
  EXPECT_FALSE(c.dlg.mouse_points || c.dlg.mouse_background_points || c.calc.integration_mode ||
               c.calc.crystallinity_mode);
  // The start cell is 10, 10, 10 with right angles, so the typed 120 and 5.431 show whether one of
  // the six was missed.
  EXPECT_EQ(c.cell_parameters, (std::array<float, 6>{10, 10, 10, 90, 90, 90}));
  EXPECT_FALSE(c.irf.irf_loaded || c.irf.irf_plot || c.irf.caglioti_plot);
  EXPECT_EQ(c.dlg.total_shift_x, 0.0f);
  EXPECT_EQ(c.dlg.nb_excluded_regions, 0);
  EXPECT_FALSE(c.dlg.excluded_regions_on || c.dlg.draw_horizontal_line);
}

// Starting to pick background points offers the picked points for saving
// first, and the other way round.
TEST_F(AuditShell, PickingOneKindOffersTheOtherKindsPoints) {
  Cardomex c = run();
  c.pat[0].nombre_de_points = 3, c.pat[0].X = {1, 2, 3}, c.pat[0].Y = {5, 6, 7};
  c.nb_patterns = 2, c.selected_pattern = 1;  // the data and the series of picked points
  // The series of picked points is pattern 2, and series_pattern names it. The refusal has to drop
  // that pattern and leave the data in pattern 1.
  c.nb_selected_points = 2, c.dlg.series_pattern = 2;
  script("box 2 Save selected points ?\n");
  EXPECT_EQ(rw_control(c, 406), 1);
  EXPECT_EQ(c.nb_selected_points, 0);
  EXPECT_EQ(c.nb_patterns, 1) << "the refused series is dropped";
  EXPECT_TRUE(c.dlg.mouse_background_points);
  c.nb_background_points = 2, c.nb_patterns = 2, c.dlg.series_pattern = 2;
  script("box 2 Save background points ?\n");
  // Command 406 began the picking of background points and 408 begins that of the other kind. The
  // two mouse modes exclude each other, so starting one has to switch the other off.
  EXPECT_EQ(rw_control(c, 408), 1);
  EXPECT_EQ(c.nb_background_points, 0);
  EXPECT_TRUE(c.dlg.mouse_points);
  EXPECT_FALSE(c.dlg.mouse_background_points);
}

// Another settings file chosen: its capacities give the arrays, and the
// folder of the run is kept in cardomex.dir for the settings reader.
TEST_F(AuditShell, LoadedSettingsGiveTheirCapacities) {
  fs::create_directories(dir / "prog");
  std::ofstream(dir / "big.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns =        7\n Max_Points   =   123456\n"
                                    " Max_Refl     =     9000\n";
  Cardomex c = run();
  c.program_directory = (dir / "prog").string() + "/";
  // This folder is not created; its name only has to travel through cardomex.dir and back.
  c.working_directory = (dir / "data").string() + "/";
  script("selector " + (dir / "big.set").string() + "\n");
  EXPECT_EQ(rw_control(c, 128), 1);
  EXPECT_EQ(c.max_patterns, 7);
  EXPECT_EQ(c.max_points, 123456);
  EXPECT_EQ(c.max_refl, 9000);
  // The array of patterns must have the size that was read. A capacity changed without a new
  // allocation would leave later code running past the end of the array.
  EXPECT_EQ(c.pat.size(), 7u);
  EXPECT_EQ(text_of(dir / "prog" / "cardomex.dir"), (dir / "data").string() + "/\n") << "no file chosen: one line";
  EXPECT_EQ(c.working_directory, (dir / "data").string() + "/") << "the folder read back from cardomex.dir";
  // A settings file without the section keeps the capacities in use.
  std::ofstream(dir / "small.set") << "[GRID]\n  1  0\n";
  script("selector " + (dir / "small.set").string() + "\n");
  EXPECT_EQ(rw_control(c, 128), 1);
  EXPECT_EQ(c.max_points, 123456);
  EXPECT_TRUE(c.gx.grid);
}

// The last file of cardomex.dir goes by its format to the default formats of
// the format dialogs and to the last-file name of its kind; the reader
// clears the position and d-spacing texts of the reflections and gives the
// micro-structure curves their own styles (points of 2.5, no line).
TEST_F(AuditShell, DirectoryFileFormatAndStylesOfTheReader) {
  fs::create_directories(dir / "prog");
  fs::create_directories(dir / "data");
  std::ofstream(dir / "my.set") << "[GRID]\n  1  0\n";
  Cardomex c = run();
  // the program folder of cardomex.dir, which the reset takes from CARDOMEX again
  setenv("CARDOMEX", (dir / "prog").c_str(), 1);
  // Unsets the variable when the test is left by whatever way, including a failed ASSERT. The
  // environment belongs to the process, so the variable would otherwise reach the tests that
  // follow.
  struct Unset {
    ~Unset() { unsetenv("CARDOMEX"); }
  } unset;
  c.program_directory = (dir / "prog").string() + "/";
  c.working_directory = (dir / "data").string() + "/";
  // Each format belongs to one of the three kinds, and just the default and the last name of that
  // kind may change: 104 is a profile format, 53 a raw one and 13 a pattern format. The others
  // stay at 1, 56 and 101.
  const struct {
    std::string file;
    int format;
    int pattern, raw, profile;
    std::string last, last_raw, last_profile;
  } cases[] = {{"b.prf", 104, 1, 56, 104, "", "", "b.prf"},
               {"r.uxd", 53, 1, 53, 101, "", "r.uxd", ""},
               {"d.udf", 13, 13, 56, 101, "d.udf", "", ""}};
  for (const auto& k : cases) {
    c.settings_file_name = (dir / "my.set").string();
    c.last_selected_file = (dir / "data" / k.file).string();
    c.current_format = k.format;
    reinitialisation(c);
    EXPECT_EQ(c.default_format_pattern, k.pattern) << k.file;
    EXPECT_EQ(c.default_format_raw, k.raw) << k.file;
    EXPECT_EQ(c.default_format_rietveld, k.profile) << k.file;
    // Turns a bare name of the table into its full path. An empty name stays empty, since joining
    // it to the folder would give the folder instead of nothing.
    const auto full = [&](const std::string& n) { return n.empty() ? n : (dir / "data" / n).string(); };
    EXPECT_EQ(c.last_data_file, full(k.last)) << k.file;
    EXPECT_EQ(c.last_raw_data_file, full(k.last_raw)) << k.file;
    EXPECT_EQ(c.last_profile_file, full(k.last_profile)) << k.file;
    // The next case expects these two empty, so they are cleared here. last_data_file needs no
    // clearing, as the last case is the one that sets it.
    c.last_raw_data_file.clear(), c.last_profile_file.clear();
  }
  c.dlg.write_position_reflexion = {1, 0, 1};
  c.dlg.write_d_reflexion = {1};
  read_cardomex_set(c, false);
  // The marks are set to zero in place: the lists keep their lengths of 3 and 1, so they still
  // match the reflections they belong to.
  EXPECT_EQ(c.dlg.write_position_reflexion, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(c.dlg.write_d_reflexion, (std::vector<int>{0}));
  definition_couleurs(c);
  ASSERT_GE(c.MIC_pattern.size(), 2u);
  EXPECT_EQ(c.MIC_pattern[1].colour, c.set_pattern[1].colour);
  EXPECT_EQ(c.MIC_pattern[1].marker, 5);
  EXPECT_FLOAT_EQ(c.MIC_pattern[1].size, 2.5f);
  EXPECT_EQ(c.MIC_pattern[1].style, 0);
  c.nb_patterns = 2;
  c.microstructure_plot = true;
  // Pattern numbers count from 1 here, so number 2 is entry 1 of MIC_pattern, whose marker 5 was
  // checked above.
  EXPECT_EQ(get_plot_features(c, 2).style.marker, 5) << "a micro-structure curve is drawn with its style";
  c.dlg.linear_fit_shown = true;
  EXPECT_EQ(get_plot_features(c, 2).style.marker, c.style[1].marker) << "not while a linear fit is shown";
}

// The command window and the file manager open in the working folder, from
// an argument vector.
TEST_F(AuditShell, TerminalAndFileManagerInTheWorkingFolder) {
  for (const char* name : {"x-terminal-emulator", "xdg-open"}) {
    const fs::path p = dir / "bin" / name;
    // Written here instead of through stub(), because the line must also tell the folder in which
    // the program was started.
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $* in $PWD\" >> \"" << (dir / "calls.txt").string() << "\"\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  fs::create_directories(dir / "my data");
  Cardomex c = run();
  c.working_directory = (dir / "my data").string() + "/";
  EXPECT_EQ(rw_control(c, 901), 1);
  // The two blanks before "in" show that there were no arguments: one stands on each side of the
  // empty "$*".
  EXPECT_NE(calls().find("x-terminal-emulator  in " + (dir / "my data").string()), std::string::npos) << calls();
  fs::remove(dir / "calls.txt");
  EXPECT_EQ(rw_control(c, 902), 1);
  EXPECT_NE(calls().find("xdg-open " + (dir / "my data").string() + "/ in " + (dir / "my data").string()),
            std::string::npos)
      << calls();
  EXPECT_EQ(c.redo_command, "") << "the file manager does not take the REDO button";
  // Nor does the calculator: REDO stays on the suite program started before.
  stub("vesmaran");
  stub("calc.exe");
  EXPECT_EQ(rw_control(c, 928), 1);
  EXPECT_EQ(c.redo_command, "vesmaran");
  EXPECT_EQ(rw_control(c, 902), 1);
  // Command 949 starts the calculator. Together with the file manager before it, it must leave
  // both the REDO name and its argument list on vesmaran.
  EXPECT_EQ(rw_control(c, 949), 1);
  EXPECT_EQ(c.redo_command, "vesmaran");
  ASSERT_EQ(c.redo_argv.size(), 1u);
  EXPECT_EQ(c.redo_argv[0], "vesmaran");
  // The folder does not exist, so the program cannot be started in it. The command then says so in
  // a box naming the folder, rather than starting elsewhere.
  c.working_directory = (dir / "gone").string() + "/";
  script("box 1 could be started in " + (dir / "gone").string() + "/\n");
  EXPECT_EQ(rw_control(c, 901), 1);
}

// Run Ovrin: the suite folder's copy when there is one, else the one on the
// PATH, as the other programs are found.
TEST_F(AuditShell, OvrinFromTheSuiteFolderOrThePath) {
  stub("ovrin");
  fs::create_directories(dir / "prog");
  Cardomex c = run();
  c.program_directory = (dir / "prog").string() + "/";
  EXPECT_EQ(rw_control(c, 927), 1);
  EXPECT_EQ(calls(), (dir / "bin" / "ovrin").string() + " \n");
  fs::remove(dir / "calls.txt");
  // The copy keeps the execute permission and still writes to the same calls.txt. The path it
  // reports for itself is what tells it from the one on the PATH.
  fs::copy_file(dir / "bin" / "ovrin", dir / "prog" / "ovrin");
  EXPECT_EQ(rw_control(c, 927), 1);
  EXPECT_EQ(calls(), (dir / "prog" / "ovrin").string() + " \n");
  // the editor named under OVRIN in the settings, bare or as a path
  stub("my_ovrin");
  // Entry 7 of the paths belongs to Ovrin. Once it is set it goes before the copy in the program
  // folder, which is still there and would have been chosen a moment ago.
  c.programs.path[7] = "my_ovrin";
  fs::remove(dir / "calls.txt");
  EXPECT_EQ(rw_control(c, 927), 1);
  EXPECT_EQ(calls(), (dir / "bin" / "my_ovrin").string() + " \n");
  c.programs.path[7] = (dir / "bin" / "my_ovrin").string();
  fs::remove(dir / "calls.txt");
  EXPECT_EQ(rw_control(c, 927), 1);
  EXPECT_EQ(calls(), (dir / "bin" / "my_ovrin").string() + " \n");
}

// The menu states follow the display state: a table of states and of the
// items they enable or grey.
TEST_F(AuditShell, MenuStatesFollowTheDisplayState) {
  Cardomex c = run();
  c.skip_exit_message = true;
  // Creates the main window, and with it the menus and the toolbar whose states are asked for
  // below.
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  // A menu state is a set of flags, so the grey one is picked out of it; an item can be checked
  // and grey at the same time.
  const auto grey = [](int id) { return (rwkit::menu_item_state(id) & rwkit::MenuGrey) != 0; };
  // A change to the start state, and the menu items that have to be enabled or grey after it.
  // Items not listed are not tested, so a list may be empty.
  struct Case {
    const char* name;
    std::function<void(Cardomex&)> state;
    std::vector<int> enabled, greyed;
  };
  const Case cases[] = {
      {"one pattern in its own X", [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1; },
       {216, 217, 218, 219, 121, 122, 602, 605, 612, 627, 401}, {113, 626}},
      {"one pattern in d", [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1, k.x_space = 3; },
       {216, 605}, {217, 218, 219, 121, 612}},
      {"three patterns shown",
       [](Cardomex& k) { k.nb_patterns = 3, k.nb_selected_patterns = 3; },
       {601, 603, 617, 618, 619, 620, 113, 211}, {602, 605, 610, 611, 612, 616, 627, 117, 401}},
      {"two patterns, one shown", [](Cardomex& k) { k.nb_patterns = 2, k.nb_selected_patterns = 1; }, {117, 601, 602, 603}, {}},
      {"a profile file of the main program",
       [](Cardomex& k) { k.nb_patterns = 4, k.nb_selected_patterns = 1, k.rietveld_plot = k.prf_main_program = true; },
       {701, 706, 708, 709, 800, 801, 802, 402}, {211, 213, 216, 501, 707}},
      {"picked points on display", [](Cardomex& k) { k.nb_patterns = 2, k.nb_selected_patterns = 1, k.nb_selected_points = 3; },
       {417, 418, 419, 802}, {}},
      {"instrument-format data in d",
       [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1, k.x_space = 3, k.header_features_read = true; },
       {612}, {}},
      {"the fitting mode active",
       [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1, cwl_module(k).fit_requested = true; }, {613}, {}},
      {"no fitting mode", [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1, cwl_module(k).fit_requested = false; },
       {}, {613}},
      {"the fitting mode with nothing held", [](Cardomex& k) { cwl_module(k).fit_requested = true; }, {125, 126}, {130}},
      {"nothing held, no fitting mode", [](Cardomex& k) { cwl_module(k).fit_requested = false; }, {}, {125, 126}},
      {"the time-of-flight fitting mode active",
       [](Cardomex& k) { k.nb_patterns = 1, k.nb_selected_patterns = 1, k.tof.fit_requested = true; }, {613, 125, 126}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case begins from the start values and from menus put back to their first state.
    // Otherwise the flags of one case would carry over into the next.
    init_param(c);
    redefinition_menus(c);
    k.state(c);
    for (auto& p : c.pat) p.nombre_de_points = 0;
    modification_menus(c);
    for (int id : k.enabled) EXPECT_FALSE(grey(id)) << id << " greyed";
    for (int id : k.greyed) EXPECT_TRUE(grey(id)) << id << " enabled";
  }
  c.tof.fit_requested = false;
  // Profile fitting of time-of-flight data: the menus follow the picking
  // mode (Reload enabled), then the plot file is greyed while it lasts.
  init_param(c);
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.x_is_tof = true, c.x_is_2theta = false;
  c.pat[0].nombre_de_points = 50;
  // Fifty points with X from 1000 to 1490 in steps of 10, and Y running through 100 to 106 again
  // and again, so the fit has data with some variation to work on.
  for (int i = 0; i < 50; ++i) c.pat[0].X.push_back(1000.0f + 10.0f * i), c.pat[0].Y.push_back(100.0f + i % 7);
  redefinition_menus(c);
  modification_menus(c);
  ASSERT_TRUE(grey(613));
  // Command 612 starts the profile fitting. The ASSERT after it makes sure that the picking mode
  // is on, as the menu states that follow hold just during it.
  EXPECT_EQ(rw_control(c, 612), 1);
  ASSERT_TRUE(c.tof.fit_requested);
  EXPECT_EQ(rwkit::status_texts(c.main_window),
            std::vector<std::string>{"Mouse: Left: select left background / Right: Valid & exit"})
      << "one text pane, the picking's hint";
  EXPECT_FALSE(grey(613)) << "Reload data file during the picking";
  EXPECT_FALSE(grey(126));
  EXPECT_TRUE(grey(125)) << "no plot file while the peaks are picked";
  c.tof.fit_requested = false;
  c.x_is_tof = false, c.x_is_2theta = true;
  // One pattern shown in Q: no profile fit, its button hidden.
  init_param(c);
  // In x space 2 the item is grey but its toolbar button is hidden, not just disabled. Going back
  // to space 1 has to bring the button back.
  c.nb_patterns = 1, c.nb_selected_patterns = 1, c.x_space = 2;
  modification_menus(c);
  EXPECT_TRUE(grey(612));
  EXPECT_EQ(rwkit::toolbar_item_state(612), rwkit::ToolHidden);
  c.x_space = 1;
  modification_menus(c);
  EXPECT_EQ(rwkit::toolbar_item_state(612), rwkit::ToolEnabled);
  // The file-name toggles check and uncheck their items.
  const auto checked = [](int id) { return (rwkit::menu_item_state(id) & rwkit::MenuChecked) != 0; };
  const bool names = c.write_file_names;
  // The two flags are made equal first, so that the check after the toggle shows the second one
  // moving along and not a difference that was there before.
  c.write_prf_filename = names;
  EXPECT_EQ(rw_control(c, 803), 1);
  EXPECT_EQ(checked(803), !names);
  EXPECT_EQ(c.write_prf_filename, !names) << "the settings' copy follows";
  EXPECT_EQ(rw_control(c, 803), 1);
  EXPECT_EQ(checked(803), names);
  EXPECT_EQ(c.write_file_names, names);
  EXPECT_EQ(c.write_prf_filename, names);
  EXPECT_EQ(rw_control(c, 804), 1);
  EXPECT_TRUE(checked(804));
  EXPECT_EQ(rw_control(c, 804), 1);
  EXPECT_FALSE(checked(804));
  EXPECT_EQ(rw_control(c, 213), 1);
  EXPECT_TRUE(checked(213) && c.error_bars_on);
  EXPECT_EQ(rw_control(c, 213), 1);
  EXPECT_FALSE(checked(213) || c.error_bars_on);
  // The Error bars mark follows the bars drawn: a fit draws none.
  EXPECT_EQ(rw_control(c, 213), 1);
  ASSERT_TRUE(checked(213));
  EXPECT_FALSE(grey(213)) << "the toggle stays enabled";
  // Sets the flag without the menu command, as other parts of the program may do. The mark is
  // brought into line by modification_menus, so it must be derived from the flag each time and not
  // only flipped by the toggle.
  c.error_bars_on = false;
  modification_menus(c);
  EXPECT_FALSE(checked(213));
  c.error_bars_on = true;
  modification_menus(c);
  EXPECT_TRUE(checked(213));
  // Reset: the no-data state, the greyed toggles without their marks.
  EXPECT_EQ(rw_control(c, 127), 1);
  // With no data the items are grey, while reset, loading of settings and opening of files (127,
  // 128, 110, 101) must stay usable, or there would be no way on from here.
  EXPECT_TRUE(grey(302) && grey(601) && grey(803));
  EXPECT_FALSE(checked(213) || c.error_bars_on);
  EXPECT_FALSE(grey(127) || grey(128) || grey(110) || grey(101));
  EXPECT_EQ(rwkit::toolbar_item_state(612), rwkit::ToolHidden);
  rwkit::destroy_window(c.main_window);
}

// One section chosen before a reset: the next seven-bank file offers its
// sections again, not the counters of that section.
TEST_F(AuditShell, SevenBankFileAfterAResetStartsWithAllSections) {
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  // The state left by choosing one section of a multi-bank file. If the reset kept it, the file
  // read next would be taken for a single section and offer item 113 instead of 114.
  c.dlg.nb_sections = 1, c.dlg.section_number = 3;
  EXPECT_EQ(rw_control(c, 127), 1);
  c.command_line_plot = true;  // no reading box
  c.current_file = (fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data" / "banks.mpd").string();
  c.current_format = 53;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  modification_menus(c);
  EXPECT_TRUE(rwkit::menu_item_state(113) & rwkit::MenuGrey) << "no counters of a section chosen";
  EXPECT_FALSE(rwkit::menu_item_state(114) & rwkit::MenuGrey);
  rwkit::destroy_window(c.main_window);
}

// A seven-bank file held: its menu states stay with it when one more file
// joins the plot, and go with a failed read.
TEST_F(AuditShell, SevenBankFileKeepsItsMenuStates) {
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  const auto grey = [](int id) { return (rwkit::menu_item_state(id) & rwkit::MenuGrey) != 0; };
  c.command_line_plot = true;  // no reading box
  c.current_file = (fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data" / "banks.mpd").string();
  c.current_format = 53;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  // The 70 patterns of this file are the base for the count of 71 further down, which shows that
  // the next file is added and does not replace them.
  ASSERT_EQ(c.nb_patterns, 70);
  modification_menus(c);
  EXPECT_TRUE(grey(213));
  EXPECT_FALSE(grey(114));
  std::ofstream(dir / "one.dat") << "10 5\n11 6\n12 7\n";
  c.current_file = (dir / "one.dat").string();
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 71);
  modification_menus(c);
  EXPECT_TRUE(grey(213)) << "error bars of the counters";
  // The second value is not a number, so the read fails after the file has been opened. A failed
  // read also clears multi_detector_data, and with it goes the reason for greying the error bars.
  std::ofstream(dir / "bad.dat") << "10 x\n";
  c.current_file = (dir / "bad.dat").string();
  script("box 1 Error reading X and Y data\n");
  lecture_fichier(c);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_FALSE(c.data_read_ok);
  EXPECT_FALSE(c.multi_detector_data);
  modification_menus(c);
  EXPECT_FALSE(grey(213));
  rwkit::destroy_window(c.main_window);
}

// The buffer file of a folder's files, offered to the text editor.
TEST_F(AuditShell, BufferFileOpenedInTheEditor) {
  for (const char* n : {"a.xy", "b.xy", "c.xy"}) std::ofstream(dir / n) << "1 2\n";
  stub("xdg-open");
  Cardomex c = run();
  script("box 1 data_xy.buf buffer file has been created (   3 with files extension = *.xy)\nbox 1 Edit buffer file ?\n");
  // Control 2 takes the extension without its point, and button 3 closes the dialog. The file name
  // data_xy.buf is built from what was typed.
  rwkit::set_dialog_answers({{{{2, "xy"}}, rwkit::DialogAnswer::End::Press, 3}});
  EXPECT_EQ(rw_control(c, 1001), 1);
  EXPECT_EQ(text_of(dir / "data_xy.buf"), "a.xy\nb.xy\nc.xy\n");
  EXPECT_NE(calls().find("xdg-open " + platform::current_directory() + "/data_xy.buf"), std::string::npos) << calls();
}

// The extension typed as a point alone lists the files that have none into
// data_.buf; "*" (every file) makes no buffer file and says so.
TEST_F(AuditShell, BufferFileOfFilesWithoutExtension) {
  for (const char* n : {"a.xy", "run1", "run2"}) std::ofstream(dir / n) << "1 2\n";
  // A folder without a point in its name looks like a file without extension. The box has to count
  // 2 and not 3, so folders must be left out.
  fs::create_directories(dir / "folder");
  Cardomex c = run();
  script("box 1 data_.buf buffer file has been created (   2 with files extension = *.)\nbox 2 Edit buffer file ?\n"
         "box 1 no data file with *.* extension in the current folder !\n");
  // Two answers in a row, one for each of the two calls of command 1001: first the point alone,
  // then the star.
  rwkit::set_dialog_answers({{{{2, "."}}, rwkit::DialogAnswer::End::Press, 3}, {{{2, "*"}}, rwkit::DialogAnswer::End::Press, 3}});
  EXPECT_EQ(rw_control(c, 1001), 1);
  // Both orders of the names are accepted, as a folder's entries come in no fixed order.
  std::string listed = text_of(dir / "data_.buf");
  EXPECT_TRUE(listed == "run1\nrun2\n" || listed == "run2\nrun1\n") << listed;
  c.log_window_on = true;
  EXPECT_EQ(rw_control(c, 1001), 1);
  EXPECT_FALSE(fs::exists(dir / "data_*.buf"));
  // the log repeats the box's text as it stands, its leading blank kept
  const std::string l = text_of(c.log_file_name);
  EXPECT_NE(l.find("\n  =>  no data file with *.* extension in the current folder !\n \n"), std::string::npos) << l;
  if (c.log_window) rwkit::destroy_window(c.log_window);
}

// Start-up paths: CARDOMEX, else ZANDROVI (blanks count as unset); neither
// is said and the start goes on without a program folder.
TEST_F(AuditShell, StartUpPathsFromTheEnvironment) {
  // The two variables, the program folder they should give and whether the notice appears. A
  // separator is added when it is missing, so "/opt/zdv" and "/opt/zdv/" both end as "/opt/zdv/".
  const struct {
    const char *cardomex, *zandrovi, *program;
    bool notice;
  } cases[] = {
      {nullptr, nullptr, "", true},
      {"   ", nullptr, "", true},
      {nullptr, "/opt/zdv/", "/opt/zdv/", false},
      {"  ", "/opt/zdv", "/opt/zdv/", false},
      {"/opt/cdx", "/opt/zdv", "/opt/cdx/", false},
  };
  for (const auto& k : cases) {
    k.cardomex ? setenv("CARDOMEX", k.cardomex, 1) : unsetenv("CARDOMEX");
    k.zandrovi ? setenv("ZANDROVI", k.zandrovi, 1) : unsetenv("ZANDROVI");
    Cardomex c;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(read_dimensions(c));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.program_directory, k.program) << (k.cardomex ? k.cardomex : "-");
    EXPECT_EQ(err.find("The CARDOMEX/ZANDROVI environment variable has not been set or activated") != std::string::npos,
              k.notice)
        << err;
    // no settings file here: the one of the program folder, when there is one
    EXPECT_EQ(c.settings_file_name, (*k.program ? std::string(k.program) : platform::current_directory() + "/") + "cardomex.set");
  }
  // The variables of the last case are still set. They belong to the process and not to the
  // fixture, so TearDown would not take them away.
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
}

// After the start-up paths the defaults take the program folder from
// CARDOMEX alone: ZANDROVI alone leaves none, and the log in the current
// folder; with CARDOMEX the log is the program folder's.
TEST_F(AuditShell, DefaultsTakeTheProgramFolderFromCardomexAlone) {
  const struct {
    const char *cardomex, *zandrovi, *program, *log;
  } cases[] = {
      {nullptr, "/opt/zdv/", "", "cardomex.log"},
      {"  ", "/opt/zdv", "", "cardomex.log"},
      {"/opt/cdx/", "/opt/zdv", "/opt/cdx/", "/opt/cdx/cardomex.log"},
      {nullptr, nullptr, "", "cardomex.log"},
  };
  for (const auto& k : cases) {
    k.cardomex ? setenv("CARDOMEX", k.cardomex, 1) : unsetenv("CARDOMEX");
    k.zandrovi ? setenv("ZANDROVI", k.zandrovi, 1) : unsetenv("ZANDROVI");
    Cardomex c;
    ::testing::internal::CaptureStderr();
    // The notice for the case without a variable goes to standard error and is captured just to
    // keep the output of the tests quiet. What counts is that init_param comes after
    // read_dimensions and sets the program folder anew.
    read_dimensions(c);
    ::testing::internal::GetCapturedStderr();
    allocate_arrays(c);
    init_param(c);
    EXPECT_EQ(c.program_directory, k.program) << (k.zandrovi ? k.zandrovi : "-");
    EXPECT_EQ(c.log_file_name, k.log);
  }
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
}

// The suite folder (ZANDROVI without its last separator) and whether it and
// a program folder are known: at start-up the suite folder stands in for
// CARDOMEX, the start values know a program folder from CARDOMEX alone, and
// Help > environment variables takes both again.
TEST_F(AuditShell, SuiteAndProgramFoldersKnown) {
  // Two answers about the program folder are kept for each case, since init_param may take back
  // what read_dimensions found. With ZANDROVI alone the folder is known at first and no longer
  // known afterwards.
  const struct {
    const char *cardomex, *zandrovi, *suite;
    bool suite_set, program_at_start, program_after_defaults;
  } cases[] = {
      {nullptr, nullptr, "", false, false, false},
      {nullptr, "/opt/zdv/", "/opt/zdv", true, true, false},
      {"  ", "  ", "", false, false, false},
      {"/opt/cdx", "/opt/zdv", "/opt/zdv", true, true, true},
  };
  for (const auto& k : cases) {
    k.cardomex ? setenv("CARDOMEX", k.cardomex, 1) : unsetenv("CARDOMEX");
    k.zandrovi ? setenv("ZANDROVI", k.zandrovi, 1) : unsetenv("ZANDROVI");
    const std::string which = k.zandrovi ? k.zandrovi : "-";
    Cardomex c;
    c.command_file_mode = true;
    ::testing::internal::CaptureStderr();
    read_dimensions(c);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.suite_directory, k.suite) << which;
    EXPECT_EQ(c.suite_directory_set, k.suite_set) << which;
    EXPECT_EQ(c.program_directory_set, k.program_at_start) << which;
    allocate_arrays(c);
    init_param(c);
    EXPECT_EQ(c.suite_directory, k.suite) << which;
    EXPECT_EQ(c.suite_directory_set, k.suite_set) << which;
    EXPECT_EQ(c.program_directory_set, k.program_after_defaults) << which;
  }
  // the command takes them again from the variables set now
  setenv("CARDOMEX", "/opt/cdx/", 1);
  setenv("ZANDROVI", "/srv/zdv/", 1);
  Cardomex c = run();
  // The variable is changed after the start, so the old value /opt/cdx/ must disappear when the
  // command reads the environment again. A value of blanks counts as unset, as it does at
  // start-up.
  setenv("CARDOMEX", " ", 1);
  script("box 1 ZANDROVI:   /srv/zdv\n");
  rw_control(c, 1124);
  EXPECT_EQ(c.program_directory, "");
  EXPECT_FALSE(c.program_directory_set);
  EXPECT_EQ(c.suite_directory, "/srv/zdv");
  EXPECT_TRUE(c.suite_directory_set);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
}

// The start values: a fresh start has them, and File > Reset and the start
// values alone (as after a rebuild of the tables, where they follow the
// settings reader) give them back, each value changed first.
TEST_F(AuditShell, StartValuesAtStartAndAfterReset) {
  // One start value: how to spoil it and how to tell that it is back. change has to leave a value
  // for which at_start is false, or the check after the reset would prove nothing.
  struct Value {
    const char* name;
    std::function<void(Cardomex&)> change;
    std::function<bool(const Cardomex&)> at_start;
  };
  using Indices = std::vector<std::array<int, 3>>;
// Builds an entry from a field, another value and the start value; the field's own text becomes
// the name in messages. The lambdas capture nothing, so the values are pasted into them as
// written. A value with commas inside braces needs parentheses around it, as in the entry for
// mic_hkl, or the preprocessor would split it.
#define START_VALUE(field, other, start) \
  Value { #field, [](Cardomex& c) { c.field = other; }, [](const Cardomex& c) { return c.field == start; } }
  const std::vector<Value> values = {
      START_VALUE(current_format, 56, 1),
      START_VALUE(current_file, "a.dat", ""),
      START_VALUE(command_line_plot, true, false),
      START_VALUE(navigation_toggle, 1, 0),
      START_VALUE(x_space, 3, 1),
      START_VALUE(nb_selected_patterns, 2, 0),
      START_VALUE(selected_pattern, 2, 0),
      START_VALUE(room_for_results, true, false),
      START_VALUE(same_wavelength, true, false),
      START_VALUE(common_wavelength, 2.5f, 0.0f),
      START_VALUE(difference_offset, 3.0f, 0.0f),
      START_VALUE(y_scale_linear, false, true),
      START_VALUE(y_scale_log, true, false),
      START_VALUE(x_is_2theta, false, true),
      START_VALUE(x_is_tof, true, false),
      START_VALUE(gsas_x_unit, -1, 0),
      START_VALUE(rietveld_plot, true, false),
      START_VALUE(microstructure_plot, true, false),
      START_VALUE(raw_data_plot, true, false),
      START_VALUE(cif_profile_plot, true, false),
      START_VALUE(reflections_file_read, true, false),
      START_VALUE(prf_series_numbered, true, false),
      START_VALUE(cif_block_index, 2, 0),
      START_VALUE(shift_x, 5.0f, 0.0f),
      START_VALUE(shift_y, 5.0f, 0.0f),
      START_VALUE(offset_x, 5.0f, 0.0f),
      START_VALUE(offset_y, 5.0f, 0.0f),
      START_VALUE(dlg.tics_shift, 7.0f, 20.0f),
      START_VALUE(dlg.tics_interval, 3.0f, 1.0f),
      START_VALUE(dlg.prf_diff_shift, 0.5f, 0.1875f),
      START_VALUE(default_wavelength, 0.70926f, 1.540598f),
      START_VALUE(second_wavelength, 0.71354f, 1.54439f),
      START_VALUE(default_y_scale, 2, 0),
      START_VALUE(data_cps, true, false),
      START_VALUE(command_file_extension, ".job", ".cmd"),
      START_VALUE(dlg.step_3dlines, 4, 0),
      START_VALUE(peak_search_write_2T, true, false),
      START_VALUE(gx.automatic, false, true),
      START_VALUE(gy.automatic, false, true),
      START_VALUE(dlg.total_shift_x, 2.0f, 0.0f),
      START_VALUE(dlg.x_shift_applied, true, false),
      START_VALUE(dlg.y_shift_applied, true, false),
      START_VALUE(dlg.zero_shift_z1, 0.1f, 0.0f),
      START_VALUE(dlg.zero_shift_z2, 0.1f, 0.0f),
      START_VALUE(dlg.zero_shift_z3, 0.1f, 0.0f),
      START_VALUE(write_x_graduations, false, true),
      START_VALUE(write_y_graduations, false, true),
      START_VALUE(dlg.draw_down_x_line, false, true),
      START_VALUE(dlg.draw_up_x_line, false, true),
      START_VALUE(dlg.draw_left_y_line, false, true),
      START_VALUE(dlg.draw_right_y_line, false, true),
      START_VALUE(dlg.landscape, true, false),
      START_VALUE(printing, true, false),
      START_VALUE(no_equi_f2_line, false, true),
      START_VALUE(dlg.nb_excluded_regions, 2, 0),
      START_VALUE(dlg.x_line_position, 30.0f, 0.0f),
      START_VALUE(dlg.y_line_position, 30.0f, 0.0f),
      START_VALUE(dlg.draw_vertical_line, true, false),
      START_VALUE(dlg.color_3dlines, 255, 0),
      START_VALUE(dlg.pen_width_3dlines, 3, 1),
      START_VALUE(dlg.linear_fit_shown, true, false),
      START_VALUE(dlg.same_for_all, true, false),
      START_VALUE(dlg.only_one_file, true, false),
      START_VALUE(dlg.multiply_one_file, true, false),
      START_VALUE(dlg.color_changed, true, false),
      START_VALUE(dlg.marker_changed, true, false),
      START_VALUE(dlg.style_changed, true, false),
      START_VALUE(dlg.pen_width_changed, true, false),
      START_VALUE(dlg.x_min_save, 10.0f, 0.0f),
      START_VALUE(dlg.x_max_save, 10.0f, 0.0f),
      START_VALUE(dlg.x_step_save, 0.1f, 0.0f),
      START_VALUE(dlg.mouse_points, true, false),
      START_VALUE(dlg.add_points_mode, true, false),
      START_VALUE(dlg.remove_points_mode, true, false),
      START_VALUE(powder_toolbar_on, false, true),
      START_VALUE(hkl_pair_toggle, 1, 0),
      START_VALUE(prn_output, true, false),
      START_VALUE(hklrama_stop, true, false),
      START_VALUE(cell_volume, 5.0f, 1000.0f),
      START_VALUE(last_data_file, "a.dat", ""),
      START_VALUE(last_profile_file, "a.prf", ""),
      START_VALUE(postscript_file, "a.ps", ""),
      START_VALUE(pcr_file, "a.pcr", ""),
      START_VALUE(chosen_file, "a.cif", ""),
      START_VALUE(cdmx_file_name, "a.cdmx", ""),
      START_VALUE(last_xyn_file, "a.xyn", ""),
      START_VALUE(last_xyy_file, "a.xyy", ""),
      START_VALUE(background_points_file, "a.bgr", ""),
      START_VALUE(selected_points_file, "a.pts", ""),
      START_VALUE(sup_file_name, "a.sup", ""),
      START_VALUE(peak_results_file, "a.aps", ""),
      START_VALUE(bank_file_name, "a.dat", ""),
      START_VALUE(buffer_file_name, "a.buf", ""),
      START_VALUE(xyy_file_name, "a.xyy", ""),
      START_VALUE(ykvx_file, "a1.ykvx", ""),
      START_VALUE(dlg.selected_file, 3, 1),
      START_VALUE(dlg.diffractometer_choice, 3, 0),
      START_VALUE(dlg.peak_detection_mode, 4, 1),
      START_VALUE(dlg.auto_xmin, false, true),
      START_VALUE(dlg.auto_ymax, false, true),
      START_VALUE(dlg.coef_ok, true, false),
      START_VALUE(dlg.wavelength_ok, true, false),
      START_VALUE(dlg.write_indices, true, false),
      START_VALUE(dlg.write_positions, true, false),
      START_VALUE(dlg.write_dhkl, true, false),
      START_VALUE(dlg.reflexion_comments, true, false),
      START_VALUE(calc.search_peaks_on, true, false),
      START_VALUE(calc.search_background_on, true, false),
      START_VALUE(calc.search_pattern, 2, 0),
      START_VALUE(calc.centroid_shown, true, false),
      START_VALUE(tof.fit_requested, true, false),
      Value{"the fit's peak picking",
            [](Cardomex& c) { cwl_module(c).fit_requested = cwl_module(c).add_peaks_mode = true; },
            [](const Cardomex& c) { return !c.cwl || (!c.cwl->fit_requested && !c.cwl->add_peaks_mode); }},
      START_VALUE(dlg.trace_section, std::vector<int>(7, 0), std::vector<int>(7, 1)),
      START_VALUE(dlg.nb_sections, 1, 0),
      START_VALUE(dlg.section_number, 3, 0),
      START_VALUE(dlg.p1, std::vector<float>(2, 300.0f), std::vector<float>{}),
      START_VALUE(dlg.h_ref, std::vector<std::string>{"1 0 0"}, std::vector<std::string>{}),
      START_VALUE(mic_hkl, (Indices{{1, 0, 0}}), Indices{}),
      Value{"input files",
            [](Cardomex&) { input_files() = Input_Files{"a.dic", "a.inp", "a.ito", "a.sat", "a.pik", 0.0f, ""}; },
            [](const Cardomex&) {
              // The names of the input files are not held in the Cardomex but reached through a
              // function, so the state outlives each program object. The reset has to clear it
              // separately, and the argument of these lambdas stays unused.
              const Input_Files& f = input_files();
              return f.marbix_file.empty() && f.treor_file.empty() && f.ito_file.empty() && f.sat_file.empty() && f.pik_file.empty();
            }},
      Value{"sequential browsers",
            [](Cardomex&) {
              // Shared in the same way as the input files. The start state is not zero throughout:
              // skip_background starts as true and the quantity as "intensity".
              Series_State& s = series_state();
              s.selected_reflection = s.selected_distance = 3, s.hkl_quantity = "Max_strain";
              s.use_file_order = true, s.skip_background = false;
            },
            [](const Cardomex&) {
              const Series_State& s = series_state();
              return s.selected_reflection == 0 && s.selected_distance == 0 && s.hkl_quantity == "intensity" &&
                     !s.use_file_order && s.skip_background;
            }},
      // the first 30 excluded regions cleared, the others as they were
      Value{"excluded regions",
            [](Cardomex& c) {
              c.dlg.excluded_min.assign(100, 5.0f), c.dlg.excluded_max.assign(100, 6.0f);
            },
            [](const Cardomex& c) {
              // Entries 0 to 29 must be 0. The others are compared with the last entry instead of
              // a fixed number, so the check holds both for a fresh start, where it has its own
              // value, and after the change, where they must still be 5 and 6.
              for (std::size_t k = 0; k < 100; ++k)
                if (c.dlg.excluded_min[k] != (k < 30 ? 0.0f : c.dlg.excluded_min[99]) ||
                    c.dlg.excluded_max[k] != (k < 30 ? 0.0f : c.dlg.excluded_max[99]))
                  return false;
              return true;
            }},
  };
#undef START_VALUE
  const Cardomex fresh = run();
  // First the table is tested against a program that nobody has touched. A wrong start value in
  // the table is then found here and not mistaken for a fault of the reset.
  for (const Value& v : values) EXPECT_TRUE(v.at_start(fresh)) << v.name << " at start";
  Cardomex c = run();
  for (const Value& v : values) v.change(c);
  // No script is set, so the reset must get through without a question even with these values
  // changed.
  EXPECT_EQ(rw_control(c, 127), 1);
  for (const Value& v : values) EXPECT_TRUE(v.at_start(c)) << v.name << " after File > Reset";
  // The values are spoiled again, because the reset has just restored them. This time init_param
  // has to do it alone, without the other steps of the reset.
  for (const Value& v : values) v.change(c);
  init_param(c);
  for (const Value& v : values) EXPECT_TRUE(v.at_start(c)) << v.name << " after the start values";
}

// After a reset the navigation buttons are hidden and their next toggle
// (a zoomed plot) shows them; at start-up the first toggle hides them.
TEST_F(AuditShell, NavigationButtonsShownByTheFirstToggleAfterAReset) {
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  EXPECT_EQ(c.navigation_toggle, 1);
  // Twice, because the second reset begins with the buttons shown and the first with the state of
  // the start. Both have to end hidden with the toggle at 0, so that the next call shows the
  // buttons.
  for (int reset = 0; reset < 2; ++reset) {
    EXPECT_EQ(rw_control(c, 127), 1);
    EXPECT_EQ(rwkit::toolbar_item_state(2001), rwkit::ToolHidden) << reset;
    modif_powder_toolbar(c);
    EXPECT_EQ(rwkit::toolbar_item_state(2001), rwkit::ToolEnabled) << "shown while zoomed, reset " << reset;
    modif_powder_toolbar(c);
    EXPECT_EQ(rwkit::toolbar_item_state(2012), rwkit::ToolHidden) << "hidden again on the full range";
    modif_powder_toolbar(c);  // left shown before the next reset
  }
  rwkit::destroy_window(c.main_window);
}

// The indexing programs' settings files: in the working folder that
// cardomex.dir names, else in the program folder, whichever folder the
// settings file comes from; the editor opens the one found.
TEST_F(AuditShell, IniFilesOfTheWorkingFolder) {
  fs::create_directories(dir / "prog");
  fs::create_directories(dir / "work");
  // The folder is written with blanks in front and without a separator at the end, and still has
  // to be understood.
  std::ofstream(dir / "prog/cardomex.dir") << "  " << (dir / "work").string() << "\n";
  std::ofstream(dir / "prog/cardomex.set") << "[GRID]\n  1  1\n";
  // One settings file lies in the program folder and the other in the working folder. Command 916
  // has to fall back to the first, while 915 finds the second at once.
  std::ofstream(dir / "prog/wtreor90.ini") << "treor\n";
  std::ofstream(dir / "work/wmarbix04.ini") << "marbix\n";
  setenv("CARDOMEX", (dir / "prog").string().c_str(), 1);
  Cardomex c = run();
  ASSERT_TRUE(read_dimensions(c));
  unsetenv("CARDOMEX");
  EXPECT_EQ(c.settings_file_name, (dir / "prog/cardomex.set").string());
  stub("xdg-open");
  EXPECT_EQ(rw_control(c, 915), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "work/wmarbix04.ini").string() + "\n");
  fs::remove(dir / "calls.txt");
  EXPECT_EQ(rw_control(c, 916), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "prog/wtreor90.ini").string() + "\n");
}

// The capacities at start-up: 15, 15000 and 6000 without a settings file;
// else the three lines after the section title by their place, a line
// without a number giving the default of its place.
TEST_F(AuditShell, DimensionLinesReadByTheirPlace) {
  // Makes the test's folder the program folder, so read_dimensions takes its settings from the
  // files written below.
  setenv("CARDOMEX", dir.string().c_str(), 1);
  fs::remove(dir / "cardomex.set");
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    EXPECT_EQ(c.max_patterns, 15);
    EXPECT_EQ(c.max_points, 15000);
    EXPECT_EQ(c.max_refl, 6000);
  }
  // The Max_Points under [OPTIONS] comes before the section and must be ignored. Inside it the
  // names do not matter: "Patterns" is taken as the first capacity, "abc" gives the default of the
  // second place, and a bare 77777 is the third.
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\n Max_Points = 7\n[DIMENSIONS OF ARRAYS]\n"
                                         " Patterns     =       21    ! max. number of patterns\n"
                                         " Max_Points   =      abc    ! max. number of data points\n"
                                         "   77777\n";
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    EXPECT_EQ(c.max_patterns, 21);
    // The default of the second place is 50000, not the 15000 that holds when there is no settings
    // file. The two defaults are different numbers and must not be merged.
    EXPECT_EQ(c.max_points, 50000);
    EXPECT_EQ(c.max_refl, 77777);
  }
  // a "!" before the "=": no value, the default of the line's place
  std::ofstream(dir / "cardomex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns =  21\n Max_Points ! = 7777\n"
                                         " Max_Refl   ! max = 9000\n";
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    EXPECT_EQ(c.max_patterns, 21);
    EXPECT_EQ(c.max_points, 50000);
    EXPECT_EQ(c.max_refl, 6000);
  }
  // the value read in free form: the first item, whatever follows it
  std::ofstream(dir / "cardomex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns =  21, 30\n Max_Points = 20000 pts\n"
                                         " Max_Refl = x 9000\n";
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    // "21, 30" gives 21 and "20000 pts" gives 20000, while "x 9000" gives the default, because its
    // first item is not a number and the reader does not look further.
    EXPECT_EQ(c.max_patterns, 21);
    EXPECT_EQ(c.max_points, 20000);
    EXPECT_EQ(c.max_refl, 6000);
  }
  // no bound on the sizes read: small and large alike; none at all, the default
  std::ofstream(dir / "cardomex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns =  200000\n Max_Points = 5\n"
                                         " Max_Refl = 3\n";
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    EXPECT_EQ(c.max_patterns, 200000);
    EXPECT_EQ(c.max_points, 5);
    EXPECT_EQ(c.max_refl, 3);
  }
  std::ofstream(dir / "cardomex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns =  21\n Max_Points = 60000000\n"
                                         " Max_Refl = 0\n";
  {
    Cardomex c;
    ASSERT_TRUE(read_dimensions(c));
    EXPECT_EQ(c.max_points, 60000000);
    // Zero counts as no size and gives 6000, whereas the 3 of the block above was taken as it
    // stood.
    EXPECT_EQ(c.max_refl, 6000);
  }
  unsetenv("CARDOMEX");
}

// Capacities beyond the memory: the array named, the program ended.
TEST_F(AuditShell, FailedAllocationEndsTheProgram) {
  // With this Linux setting the kernel grants requests whatever their size, so the allocation
  // would not fail and there would be nothing to test. The file is compared by its first
  // character, as a line end follows the digit.
  if (text_of("/proc/sys/vm/overcommit_memory").rfind("1", 0) == 0)
    GTEST_SKIP() << "every allocation is granted on this machine";
  Cardomex c;
  c.max_patterns = 2000000000;
  // The call runs in a child process, which is expected to end with code 1 after writing the
  // message to standard error. The test program itself carries on.
  EXPECT_EXIT(allocate_arrays(c), ::testing::ExitedWithCode(1),
              "! Problem to allocate memory for \"data_file_features\" array: Program will be stop!");
}

}  // namespace

// A .cdmx file opened again: the staircase shift of the plot first, then the
// factor and the offset of each pattern, so (y + shift) * factor + offset.
TEST_F(AuditShell, CdmxFileShiftsBeforeFactorsAndOffsets) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  std::ofstream(dir / "b.xy") << "10 10\n11 20\n12 30\n";
  Cardomex c = run();
  c.working_directory = dir.string() + "/";
  for (const char* name : {"a.xy", "b.xy"}) {
    c.current_file = (dir / name).string();
    bool unknown = false;
    // Reads the file as format 1 the way a command line does, without a dialog, and adds it to the
    // plot.
    lecture_fichier_cmd(c, 1, unknown);
    ASSERT_TRUE(c.data_read_ok) << name;
  }
  ASSERT_EQ(c.nb_patterns, 2);
  c.nb_selected_patterns = 2;
  // per_pattern takes the pattern's number counted from 1, so 2 is the second file, stored in
  // pat[1].
  per_pattern(c.calc.total_coef_mult_Y, 2) = 2.0f;
  per_pattern(c.dlg.total_offset_Y, 2) = 5.0f;
  c.dlg.total_shift_y = 100.0f;
  c.title = "  Two runs  ";  // written less its trailing blanks only
  const std::string plot = (dir / "plot.CDMX").string();
  // The same path is chosen twice, first for the saving and then for the opening by command 111.
  script("selector " + plot + "\nbox 1 file has been created\nselector " + plot + "\n");
  ASSERT_TRUE(save_as_cdmx(c));
  EXPECT_NE(text_of(dir / "plot.CDMX").find("\n[Main legend]:   Two runs\n"), std::string::npos);
  EXPECT_EQ(rw_control(c, 111), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.title, "  Two runs") << "the title's own leading blanks come back, no more";
  // The staircase shift is 0 for the first pattern and one step of 100 for the second, so the
  // first comes back unchanged.
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 100.0f);
  // (10 + 100) * 2 + 5 = 225. With the shift added after the factor and offset it would be 10 * 2
  // + 5 + 100 = 125, so the value tells the two orders apart.
  EXPECT_FLOAT_EQ(c.pat[1].Y[0], (10.0f + 100.0f) * 2.0f + 5.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[2], (30.0f + 100.0f) * 2.0f + 5.0f);
}

// A plot file path without a dot gets ".CDMX"; a dot in its folder's name
// keeps the name as chosen.
TEST_F(AuditShell, CdmxFileNameInADottedFolder) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  fs::create_directories(dir / "run.2");
  Cardomex c = run();
  c.current_file = (dir / "a.xy").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 1, unknown);
  ASSERT_TRUE(c.data_read_ok);
  fs::create_directories(dir / "run2");
  // The first box must say "plot" and the second "plot.CDMX". The two paths differ just in the
  // point of the folder name, which is looked for in the whole path and not in the file name
  // alone.
  script("selector " + (dir / "run.2" / "plot").string() + "\nbox 1 plot file has been created\n" +
         "selector " + (dir / "run2" / "plot").string() + "\nbox 1 plot.CDMX file has been created\n");
  ASSERT_TRUE(save_as_cdmx(c));
  EXPECT_TRUE(fs::exists(dir / "run.2" / "plot"));
  EXPECT_FALSE(fs::exists(dir / "run.2" / "plot.CDMX"));
  ASSERT_TRUE(save_as_cdmx(c));
  EXPECT_TRUE(fs::exists(dir / "run2" / "plot.CDMX"));
}

// A micro-structure plot is saved with x space 0 and its kind, and is in
// x space 0 from then on.
TEST_F(AuditShell, CdmxMicroStructurePlotSavedInSpaceZero) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  for (const bool size_strain : {false, true}) {
    SCOPED_TRACE(size_strain ? "size-strain" : "Williamson-Hall");
    Cardomex c = run();
    c.current_file = (dir / "a.xy").string();
    bool unknown = false;
    lecture_fichier_cmd(c, 1, unknown);
    ASSERT_TRUE(c.data_read_ok);
    c.microstructure_plot = true;
    c.ass_plot = c.dlg.ass_plot = size_strain;
    c.dlg.whp_plot = !size_strain;
    // Set to 1 on purpose: the saving itself has to change it to 0, in the file and in the
    // program.
    c.x_space = 1;
    const std::string plot = (dir / "mic.CDMX").string();
    script("selector " + plot + "\nbox 1 mic.CDMX file has been created\n");
    ASSERT_TRUE(save_as_cdmx(c));
    // The first 17 characters are the title, x space 0 in four columns and the kind in three: -2
    // for size-strain, -1 for Williamson-Hall.
    EXPECT_EQ(text_of(plot).substr(0, 17), size_strain ? "[X_space]:   0 -2" : "[X_space]:   0 -1");
    EXPECT_EQ(c.x_space, 0);
  }
}

// A pattern's title keeps its leading blanks in the pattern line, less its
// trailing ones; read back it is the title item.
TEST_F(AuditShell, CdmxPatternTitleKeepsItsLeadingBlanks) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  Cardomex c = run();
  c.current_file = (dir / "a.xy").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 1, unknown);
  ASSERT_TRUE(c.data_read_ok);
  c.pat[0].file.short_name = "  runA   ";
  const std::string plot = (dir / "plot.CDMX").string();
  script("selector " + plot + "\nbox 1 plot.CDMX file has been created\nselector " + plot + "\n");
  ASSERT_TRUE(save_as_cdmx(c));
  // The two blanks of the title follow the eight of the line, so the name is not moved to the
  // left. The blanks after it fill the field up to the factor 1.00000, whatever the title had at
  // its end.
  EXPECT_NE(text_of(plot).find(std::string(8, ' ') + "  runA" + std::string(5, ' ') + "        1.00000"), std::string::npos)
      << text_of(plot);
  EXPECT_EQ(rw_control(c, 111), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.short_name, "runA");
}

// Saving makes the plot file's folder the working folder; the curves of a
// plot read from a plot graphics file do not move it again.
TEST_F(AuditShell, CdmxSaveMakesItsFolderTheWorkingFolder) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  fs::create_directories(dir / "plots");
  Cardomex c = run();
  c.current_file = (dir / "a.xy").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 1, unknown);
  ASSERT_TRUE(c.data_read_ok);
  // Marks the plot as one read from a plot graphics file. Its curves must not set the working
  // folder again after the saving has done so.
  c.current_format = -1;
  c.working_directory = (dir / "elsewhere").string() + "/";
  script("selector " + (dir / "plots" / "plot").string() + "\nbox 1 plot.CDMX file has been created\n");
  ASSERT_TRUE(save_as_cdmx(c));
  EXPECT_EQ(c.working_directory, (dir / "plots").string() + "/");
  EXPECT_NE(text_of(dir / "plots" / "plot.CDMX").find("[Data directory]:                 " + (dir / "plots").string() + "/\n"),
            std::string::npos);
}

// The frame width of a plot file places the frame at once: the Y legend
// missing from the positions stands at 0.75 of the new left edge.
TEST_F(AuditShell, CdmxFrameWidthPlacesTheYLegendDefault) {
  std::ofstream(dir / "a.xy") << "10 100\n11 200\n12 300\n";
  Cardomex c = run();
  c.current_file = (dir / "a.xy").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 1, unknown);
  ASSERT_TRUE(c.data_read_ok);
  const std::string plot = (dir / "plot.CDMX").string();
  script("selector " + plot + "\nbox 1 file has been created\n");
  ASSERT_TRUE(save_as_cdmx(c));
  std::string t = text_of(plot);
  const auto f = t.find("[Frame features]:          ");
  ASSERT_NE(f, std::string::npos);
  // The title with its blanks is 27 characters long, so the five characters replaced are the frame
  // width. The length stays the same and the other values keep their columns.
  t.replace(f + 27, 5, " 0.50");
  const auto y = t.find("   Y legend:     ");
  ASSERT_NE(y, std::string::npos);
  t.erase(y);  // the X legend's position only
  std::ofstream(plot, std::ios::trunc) << t;
  script("selector " + plot + "\n");
  EXPECT_EQ(rw_control(c, 111), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.5f);
  // A centred frame of width 0.5 leaves 0.25 on the left, and 0.75 of that is 0.1875. Had the edge
  // still been that of the default width 0.7, which is 0.15, the legend would stand at 0.1125.
  EXPECT_FLOAT_EQ(c.y_legend_pos[0], 0.75f * 0.25f);
  EXPECT_FLOAT_EQ(c.y_legend_pos[1], 0.5f);
  EXPECT_FLOAT_EQ(c.y_legend_pos[2], 90.0f);
  // The position of the names was cut off together with the Y legend, so it comes from its default
  // as well.
  EXPECT_FLOAT_EQ(c.names_pos[0], 0.7f);
}
