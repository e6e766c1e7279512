// cardomex's sequential series run by the main program through the menu
// commands: dialog answers, the files around the run, the list files, the
// results table plotted; the main program's start through a stub.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/model/seq_file.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/programs.h"
#include "plot-classic/tests/session_fixture.h"

namespace fs = std::filesystem;
using namespace cardomex;
using rwkit::DialogAnswer;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  return true;
}();

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dialog's answer: control file, data text, numbers, ticks.
DialogAnswer series_answer(const std::string& data, int first, int last,
                           std::vector<std::pair<int, std::string>> more = {}) {
  DialogAnswer a{.values = {{4, data}, {6, std::to_string(first)}, {8, std::to_string(last)}}, .press = 25};
  a.values.insert(a.values.end(), more.begin(), more.end());
  return a;
}

// A reflection list of two data files at x 100 and 200, (1 0 0) of
// intensity 100 in both.
std::string one_reflection_list() {
  std::string list = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  for (int n : {1, 2})
    list += "#\n Pattern#  1 Phase No:   1\n       1       0   " + std::to_string(100 * n) +
            ".00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n";
  return list;
}

// The same with (1 1 0) after it, of intensity 50 and 100.
std::string two_reflection_list() {
  std::string list = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  for (int n : {1, 2})
    list += "#\n Pattern#  1 Phase No:   1\n       2       0   " + std::to_string(100 * n) +
            ".00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n"
            "   1   1   0    6        " + std::to_string(50 * n) + ".000          1.000      20.0000       0.2000\n";
  return list;
}

// A pattern of a data file held as pattern 1, as a read leaves it.
void hold_a_data_file_pattern(Cardomex& c) {
  c.nb_patterns = 1;
  Pattern& p = c.pat[0];
  p.X = {10, 20}, p.Y = {5, 6}, p.sigY = {0, 0}, p.nombre_de_points = 2, p.trace_pattern = true;
  p.file.file_name = p.file.short_name = "old.xy";
  p.file.format_number = 1;
}

class Series : public ::testing::Test {
 protected:
  fs::path dir, home;
  std::string path_before, home_before;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_series_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "zdv");
    setenv("ZANDROVI", (dir / "zdv").c_str(), 1);
    home_before = platform::get_env("HOME").value_or("");
    setenv("HOME", (dir / "zdv").c_str(), 1);  // the main program's record of its run
    path_before = platform::get_env("PATH").value_or("/usr/bin:/bin");
    series_state() = Series_State{};
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    // a main window the test opened goes, with the windows beside it: the
    // next test opens its own
    cardomex_tests::close_every_window();
    setenv("PATH", path_before.c_str(), 1);
    setenv("HOME", home_before.c_str(), 1);
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  static Cardomex run() {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    return c;
  }
  // A main program on the PATH that records its arguments.
  void stub(const std::string& name, const std::string& extra = "") {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\n" << extra;
    fs::permissions(p, fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":" + path_before).c_str(), 1);
  }
  void touch(const std::string& name, const std::string& text = "x\n") { std::ofstream(dir / name) << text; }
  // The console main program as the settings' Zandrovi: a run starts over
  // from the settings file, so the entry is read from one.
  void zandrovi_from_settings(Cardomex& c) {
    touch("cardomex.set", "[RUN PROGRAMS]\n Zandrovi = zdvk\n");
    c.settings_file_name = (dir / "cardomex.set").string();
    read_cardomex_set(c, false);
  }
  // A series of one data file, a1<ext>, on the control file x.pcr (made by
  // the test): the main program's stub runs `program`, the script answers the
  // control file's selector and then `boxes`. Gives back the run's answer.
  int one_file_series(const std::string& program, const std::string& boxes = "", const std::string& ext = ".dat") {
    touch("a1" + ext);
    stub("wzdvk", program);
    script("selector " + (dir / "x.pcr").string() + "\n" + boxes);
    rwkit::set_dialog_answers({series_answer("a" + ext, 1, 1, {{12, "1"}})});
    Cardomex c = run();
    return rw_control(c, 918);
  }
};

}  // namespace

TEST_F(Series, DataTextCommandLineAndScript) {
  struct Case {
    const char *text, *code, *ext;
  } const cases[] = {{"x.xy", "x", ".xy"}, {"x", "x", ".dat"}, {" x.dat", "x", ".dat"}, {"x.y.z", "x", ".y.z"}};
  for (const auto& k : cases) {
    std::string code, ext;
    split_data_text(k.text, code, ext);
    EXPECT_EQ(code, k.code) << k.text;
    EXPECT_EQ(ext, k.ext) << k.text;
  }
  Series_State& s = series_state();
  s.data_file_code = "x";
  s.data_file_extension = ".dat";
  Series_Answers a;
  a.first = 1, a.last = 20, a.save_hkl = true;
  EXPECT_EQ(seq_command_text("/opt/zdv/zdvk", "x", a, false),
            "\"/opt/zdv/zdvk\" cyc x x.dat        1       20 n y n n n");
  EXPECT_EQ(seq_command_text("/opt/zdv/zdvk", "x", a, true),
            "\"/opt/zdv/zdvk\" seq x x.dat        1       20 n y n n n");
  a.temperatures_file = "t.txt";
  EXPECT_EQ(seq_command_text("zdvk", "x", a, true), "\"zdvk\" cyc x x.dat        1       20 n y n n n -temp t.txt");
  EXPECT_EQ(seq_arguments("zdvk", "x", a),
            (std::vector<std::string>{"zdvk", "cyc", "x", "x.dat", "1", "20", "n", "y", "n", "n", "n", "n", "-temp",
                                      "t.txt"}));
}

// Refusals change nothing but the save copy made before the dialog; the
// old table is kept.
TEST_F(Series, RefusalsChangeNothing) {
  touch("x.pcr", "control\n");
  touch("x.SEQ", "old table\n");
  touch("zdv/.zandrovi_dir", "/elsewhere\nold\n");
  stub("wzdvk");
  const std::string pick = "selector " + (dir / "x.pcr").string() + "\n";
  script(pick + pick + "box 1 Please fill the data file code\n" + pick + "box 1 Illegal format for names of data files! -> a0.dat\n" +
         "box 1 Initial Datafile -> a1.dat\n" + pick +
         "box 1 SEQ_x.bat script file has been created.\n");
  rwkit::set_dialog_answers({{.press = 26},
                             series_answer("", 1, 2),
                             series_answer("a.dat", 1, 3),
                             series_answer("b.dat", 1, 2, {{18, "0"}, {19, "1"}})});
  touch("b1.dat");
  touch("b2.dat");
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "x_save.pcr"), "control\n") << "copied before the dialog, also when it is cancelled";
  EXPECT_EQ(series_state().seq_file, "x.SEQ");
  fs::remove(dir / "x_save.pcr");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_TRUE(fs::exists(dir / "x.SEQ")) << "cancel, an empty code, no data file keep the old table";
  EXPECT_TRUE(fs::exists(dir / "x_save.pcr"));
  fs::remove(dir / "x_save.pcr");
  EXPECT_EQ(text_of(dir / "zdv/.zandrovi_dir"), "/elsewhere\nold\n");
  // Script only: the directory file and the script written, nothing started.
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "zdv/.zandrovi_dir"), dir.string() + "/\nx\n");
  EXPECT_EQ(text_of(dir / "SEQ_x.bat"), "\"wzdvk\" seq x b.dat        1        2 n n n n n\n");
  EXPECT_FALSE(fs::exists(dir / "calls.txt"));
  EXPECT_TRUE(fs::exists(dir / "x.SEQ"));
  EXPECT_EQ(text_of(dir / "x_save.pcr"), "control\n") << "the script's series keeps its control file too";
  EXPECT_FALSE(series_state().seq_run_on);
  EXPECT_TRUE(series_state().seq_script_on);
}

// OK with an empty data-file code: the control file typed in the dialog is
// the current one all the same; Cancel keeps the one chosen.
TEST_F(Series, RefusedDataCodeKeepsTheTypedControlFile) {
  touch("x.pcr", "control\n");
  const std::string pick = "selector " + (dir / "x.pcr").string() + "\n";
  script(pick + "box 1 Please fill the data file code\n" + pick);
  DialogAnswer typed = series_answer("", 1, 2, {{2, "y.pcr"}});
  rwkit::set_dialog_answers({typed, {.press = 26}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(c.pcr_file, dir.string() + "/y.pcr");
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(c.pcr_file, dir.string() + "/x.pcr");
}

// The working directory is the first line of the main program's record,
// also a blank one; without a record it stays.
TEST_F(Series, WorkingDirectoryFromTheRecordsFirstLine) {
  script("selector\nselector\n");
  Cardomex c = run();
  c.working_directory = "/w/";
  touch("zdv/.zandrovi_dir", "\nold\n");
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(c.working_directory, "");
  c.working_directory = "/w/";
  fs::remove(dir / "zdv/.zandrovi_dir");
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(c.working_directory, "/w/");
}

// A control file with a dot in its name: the main program's record names
// the whole job, the command line the name up to its first dot.
TEST_F(Series, JobOfAControlFileWithADotInItsName) {
  touch("x.y.pcr", "control\n");
  touch("zdv/.zandrovi_dir", "/elsewhere\nold\n");
  touch("b1.dat");
  touch("b2.dat");
  script("selector " + (dir / "x.y.pcr").string() + "\nbox 1 SEQ_x.bat script file has been created.\n");
  rwkit::set_dialog_answers({series_answer("b.dat", 1, 2, {{18, "0"}, {19, "1"}})});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "zdv/.zandrovi_dir"), dir.string() + "/\nx.y\n");
  EXPECT_EQ(text_of(dir / "SEQ_x.bat"), "\"wzdvk\" seq x b.dat        1        2 n n n n n\n");
}

// A run on a control file with a dot in its name removes the old table of
// its own job, not the one of the job named up to the first dot.
TEST_F(Series, RunRemovesTheTableOfItsOwnJob) {
  touch("x.y.pcr", "control\n");
  touch("x.y.SEQ", "old table\n");
  touch("x.SEQ", "table of x\n");
  touch("b1.dat");
  stub("wzdvk");
  script("selector " + (dir / "x.y.pcr").string() + "\n");
  rwkit::set_dialog_answers({series_answer("b.dat", 1, 1, {{14, "0"}, {15, "1"}})});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_TRUE(fs::exists(dir / "calls.txt"));
  EXPECT_FALSE(fs::exists(dir / "x.y.SEQ"));
  EXPECT_EQ(text_of(dir / "x.SEQ"), "table of x\n");
}

// A series offers the numbers of the last one again, also after a reset; a
// reset forgets the run's data code and files, which head the column files
// of a table.
TEST_F(Series, SeriesOffersTheLastNumbersAgain) {
  touch("x.pcr", "control\n");
  for (int n = 1; n <= 5; ++n) touch("b" + std::to_string(n) + ".dat");
  const std::string pick = "selector " + (dir / "x.pcr").string() + "\nbox 1 SEQ_x.bat script file has been created.\n";
  script(pick + pick);
  rwkit::set_dialog_answers({series_answer("b.dat", 3, 5, {{18, "0"}, {19, "1"}}),
                             {.values = {{4, "b.dat"}, {18, "0"}, {19, "1"}}, .press = 25}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "SEQ_x.bat"), "\"wzdvk\" seq x b.dat        3        5 n n n n n\n");
  EXPECT_EQ(series_state().data_file_code, "b");
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "SEQ_x.bat"), "\"wzdvk\" seq x b.dat        3        5 n n n n n\n");
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_EQ(series_state().first_numor, 3);
  EXPECT_EQ(series_state().last_numor, 5);
  EXPECT_EQ(series_state().nb_data_files, 0);
  EXPECT_EQ(series_state().data_file_code, "");
  EXPECT_EQ(series_state().first_data_file, "");
  EXPECT_EQ(series_state().pcr_file, "");
}

// Browse opens on the temperatures file of the last series and puts the
// chosen file's name into the field.
TEST_F(Series, BrowseStartsFromTheLastTemperaturesFile) {
  touch("x.pcr", "control\n");
  touch("t.txt", "300\n");
  series_state().temperatures_file = "last.txt";
  script("selector " + (dir / "x.pcr").string() + "\nselector " + (dir / "t.txt").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{23, "typed.txt"}}, .press = 24}, {.press = 26}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(wkit::last_selector_name(), "last.txt");
}

// The control-file selector of a series offers the names in capitals too.
TEST_F(Series, ControlFileSelectorOffersCapitalPcr) {
  script("selector\n");
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(rwkit::last_selector_title(), "Select Zandrovi input file");
  EXPECT_NE(wkit::last_selector_filter().find("*.PCR"), std::string::npos) << wkit::last_selector_filter();
}

// Browse cancelled keeps the series dialog open: the series goes on with
// what the dialog then holds.
TEST_F(Series, BrowseCancelledKeepsTheDialogOpen) {
  touch("x.pcr", "control\n");
  touch("x1.dat");
  touch("x2.dat");
  script("selector " + (dir / "x.pcr").string() + "\nselector\n");
  rwkit::set_dialog_answers({{.values = {{23, "typed.txt"}}, .press = 24},
                             series_answer("x.dat", 1, 2, {{18, "0"}})});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(series_state().data_file_code, "x");
  EXPECT_EQ(series_state().temperatures_file, "typed.txt");
}

// A run of the main program, once or in sequential mode, and a first
// results table start the program over, even when the selector is then
// cancelled; the control file and the folder stay for the single run; a
// table shown stays for a further one.
TEST_F(Series, RunsStartOverKeepingTheControlFile) {
  Cardomex c = run();
  for (const int id : {917, 918, 919}) {
    c.nb_patterns = 2;
    c.pat[0].nombre_de_points = 5;
    c.pcr_file = "kept.pcr";
    c.working_directory = (dir / "w").string() + "/";
    script("selector\n");
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.nb_patterns, 0) << id;
    EXPECT_EQ(c.pat[0].nombre_de_points, 0) << id;
    if (id == 919) {
      EXPECT_EQ(c.pcr_file, "") << "only a run of the main program keeps the control file";
    }
    if (id == 917) {
      EXPECT_EQ(c.pcr_file, "kept.pcr");
      EXPECT_EQ(c.working_directory, (dir / "w").string() + "/");
    }
  }
  c.nb_patterns = 2;
  c.pat[0].file.format_number = -10;
  series_state().table_read = true;  // a results table shown
  script("selector\n");
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.nb_patterns, 2);
}

// A stub main program: its argument vector, the copies around the run, one
// reflection list per phase.
TEST_F(Series, StubRunCopiesAndListsPerPhase) {
  touch("x.pcr", "control before\n");
  touch("x.SEQ", "old table\n");
  for (const char* f : {"a001.dat", "a002.dat", "a003.dat"}) touch(f);
  // The stub rewrites the control file and leaves per-file results of two phases.
  stub("wzdvk",
       "echo rewritten > x.pcr\nfor n in 001 002 003; do for k in 1 2; do\n"
       "printf ' Pattern#  1 Phase No:   %s\\n       1       0   %s.00\\n   1   0   0    6        100.000          2.000      10.0000       0.1000\\n' $k $n"
       " > a${n}_$k.hkl; done; done\n");
  script("selector " + (dir / "x.pcr").string() + "\n");
  rwkit::set_dialog_answers({series_answer("a.dat", 3, 1, {{10, "1"}, {14, "0"}, {16, "1"}}),
                             {.values = {{1, "1"}, {3, "1"}}, .press = 7}});
  Cardomex c = run();
  rw_main(c, false);
  // the temperature of loaded pattern 3 goes with data file 3
  c.nb_patterns = 3;
  c.pat[2].temperature = 300.5f;
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "calls.txt"), (dir / "bin/wzdvk").string() + " cyc x a.dat 3 1 n y n n n n\n");
  EXPECT_EQ(text_of(dir / "x_save.pcr"), "control before\n");
  EXPECT_EQ(text_of(dir / "x_final.pcr"), "rewritten\n");
  EXPECT_EQ(text_of(dir / "x.pcr"), "control before\n");
  EXPECT_FALSE(fs::exists(dir / "x.SEQ")) << "the old table is removed when the run starts";
  // the first phase's list under the series' list name, the second beside it
  EXPECT_FALSE(fs::exists(dir / "a_1_zdvrseq.hkl"));
  for (int k : {1, 2}) {
    const std::string list = text_of(dir / (k == 1 ? "a_zdvrseq.hkl" : "a_2_zdvrseq.hkl"));
    EXPECT_EQ(list.rfind("# Sequential Zandrovi: \n# Number of data files:     3\n#\n#  PCR file: x.pcr\n"
                         "#  DAT file: a003.dat\n#  HKL file: a003_" + std::to_string(k) +
                             ".hkl\n#  TEMPERATURE:  300.50\n Pattern#",
                         0),
              0u)
        << list;
  }
  // Phase 1 plotted: the position of (1 0 0) over the three files, downwards.
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0)");
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{10, 10, 10}));
  EXPECT_EQ(c.y_legend, "Bragg position");
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled) << "the series' redo button kept by the curve's reset";
  EXPECT_EQ(c.pcr_file, (dir / "x.pcr").string()) << "the series' control file is the current one";  // so does the list's fresh start
  EXPECT_EQ(series_state().data_file_code, "a");
  EXPECT_EQ(series_state().first_numor, 3);
  EXPECT_EQ(series_state().nb_data_files, 3);
  EXPECT_EQ(series_state().seq_hkl_list_file, "a_zdvrseq.hkl") << "the list plotted";
}


// The control file that cannot be given back is named in a box; the lists
// are made all the same.
TEST_F(Series, FailedCopyBackStillMakesTheLists) {
  touch("x.pcr", "control before\n");
  EXPECT_EQ(one_file_series("echo rewritten > x.pcr\nrm x_save.pcr\nprintf ' d 1\\n' > a1_1.dis\n",
                            "box 1 x_save.pcr could not be copied to x.pcr\n"),
            1);
  EXPECT_EQ(text_of(dir / "x_final.pcr"), "rewritten\n");
  EXPECT_NE(text_of(dir / "a_1_seq.dis").find("#  DIS file: a1_1.dis\n d 1\n"), std::string::npos);
  EXPECT_EQ(series_state().seq_dis_list_file, "a_1_seq.dis");
}

// A run whose control file cannot be kept as x_final.pcr: the run's control
// file stays as the main program left it, and the lists are made all the same.
TEST_F(Series, FailedFinalCopyKeepsTheRunsControlFileAndMakesTheLists) {
  touch("x.pcr", "control before\n");
  fs::create_directories(dir / "x_final.pcr");  // no file can take its place
  EXPECT_EQ(one_file_series("echo rewritten > x.pcr\nprintf ' d 1\\n' > a1_1.dis\n",
                            "box 1 could not be copied to x_final.pcr\n"),
            1);
  EXPECT_EQ(text_of(dir / "x.pcr"), "rewritten\n");
  EXPECT_NE(text_of(dir / "a_1_seq.dis").find("#  DIS file: a1_1.dis\n d 1\n"), std::string::npos);
  EXPECT_EQ(series_state().seq_dis_list_file, "a_1_seq.dis");
}

// An extension with dots: the per-file results are named after the data
// file less the whole extension.
TEST_F(Series, ResultsNamedWithoutTheWholeExtension) {
  touch("x.pcr", "control\n");
  EXPECT_EQ(one_file_series("printf ' d 1\\n' > a1_1.dis\n", "", ".y.z"), 1);
  EXPECT_NE(text_of(dir / "a_1_seq.dis").find("#  DAT file: a1.y.z\n#  DIS file: a1_1.dis\n d 1\n"), std::string::npos);
}

// The external parameter named in the series dialog is the x legend that the
// results table's dialog offers after the run: OK on it keeps it.
TEST_F(Series, SeriesLegendOfferedByTheTableAfterTheRun) {
  touch("x.pcr", "control\n");
  for (const char* f : {"a1.dat", "a2.dat"}) touch(f);
  stub("wzdvk",
       "cat > x.SEQ <<'EOF'\n"
       "NEW_REFINEMENT       a1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
       "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
       "     1  Weight_Fraction:  100.0  0.0\n"
       "NEW_REFINEMENT       a2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
       "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
       "     1  Weight_Fraction:  100.0  0.0\nEOF\n");
  script("selector " + (dir / "x.pcr").string() + "\n");
  // five curves: 1-5 the boxes, 9 the legend, 10 OK
  rwkit::set_dialog_answers({series_answer("a.dat", 1, 2, {{21, " Temperature (K)"}}),
                             {.values = {{1, "1"}}, .press = 10}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{10, 20}));
  EXPECT_EQ(c.x_legend, " Temperature (K)");  // the table's fresh start keeps the run it shows: its column files name it
  EXPECT_EQ(series_state().data_file_code, "a");
  EXPECT_EQ(series_state().first_numor, 1);
  EXPECT_EQ(series_state().last_numor, 2);
  EXPECT_EQ(series_state().nb_data_files, 2);
}
// The lines of a per-file result go into the list up to 256 characters.
TEST_F(Series, ListLinesCutAt256Characters) {
  touch("x.pcr", "control\n");
  EXPECT_EQ(one_file_series("printf '%0300d  \\n' 0 > a1_1.dis\n"), 1);
  const std::string list = text_of(dir / "a_1_seq.dis");
  EXPECT_NE(list.find("#  DIS file: a1_1.dis\n" + std::string(256, '0') + "\n"), std::string::npos) << list;
}

// The list files are written in the program's code page: the main
// program's UTF-8 lines come out one byte a character, cut at 256 of them,
// and the list reads back as the main program wrote it.
TEST_F(Series, ListFilesInTheProgramsCodePage) {
  touch("x.pcr", "control\n");
  EXPECT_EQ(one_file_series("printf '  d  90.0\\302\\260\\n' > a1_1.dis\n"
                            "i=0; while [ $i -lt 300 ]; do printf '\\303\\251'; i=$((i+1)); done >> a1_1.dis\n"
                            "echo >> a1_1.dis\n"),
            1);
  ASSERT_EQ(text_of(dir / "a1_1.dis").substr(0, 11), "  d  90.0\xc2\xb0");
  const std::string list = text_of(dir / "a_1_seq.dis");
  EXPECT_NE(list.find("#  DIS file: a1_1.dis\n  d  90.0\xb0\n" + std::string(256, '\xe9') + "\n"), std::string::npos)
      << list;
}

// Five runs of the main program set up from the dialogs: the results table
// plotted, its last cell parameter equal to the control file the last run
// wrote (kept as x_final.pcr), the control file given back as it was.
TEST_F(Series, FiveRunsOfTheMainProgram) {
  const fs::path ex = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  std::string pcr = text_of(ex / "brucite.pcr");
  std::istringstream in(pcr);
  std::ostringstream out;
  int n = 0;
  for (std::string l; std::getline(in, l); ++n) {
    if (n == 5) l = "   0   0   1   0   1   0   4   0   0   3  10  -3   0   0   0   0   0";  // Rpa -3: the table
    if (n == 10) l.replace(0, 3, "  5");                                                  // 5 cycles a run
    out << l << '\n';
  }
  pcr = out.str();
  touch("br.pcr", pcr);
  for (int k = 1; k <= 5; ++k) fs::copy_file(ex / "brucite.xy", dir / ("b" + std::to_string(k) + ".xy"));
  fs::create_symlink(ZDVK_PATH, dir / "bin" / "zdvk");
  setenv("PATH", ((dir / "bin").string() + ":" + path_before).c_str(), 1);
  script("selector " + (dir / "br.pcr").string() + "\nbox 1 Unknown or erroneous external parameter values\n");
  // Yes to the background question: 1 + 4 + 15 - 5 background curves; Chi2
  // and Cell_A (curve 11) ticked.
  rwkit::set_dialog_answers(
      {series_answer("b.xy", 1, 5), {.press = 2}, {.values = {{1, "1"}, {11, "1"}}, .press = 20}});
  Cardomex c = run();
  zandrovi_from_settings(c);  // the series starts the settings' Zandrovi
  EXPECT_EQ(rw_control(c, 918), 1);
  EXPECT_EQ(text_of(dir / "br.pcr"), pcr);
  EXPECT_EQ(c.pcr_file, (dir / "br.pcr").string()) << "the series' control file is the current one";
  ASSERT_EQ(c.nb_patterns, 15);
  EXPECT_EQ(c.nb_selected_patterns, 2);
  EXPECT_EQ(c.pat[0].file.file_name, "GLOBAL_CHI_2");
  EXPECT_EQ(c.pat[3].file.file_name, "Unit_Cell_Volume_1");
  const Pattern& a = c.pat[10];
  EXPECT_EQ(a.file.file_name, "Cell_A_ph1_pat1");
  ASSERT_EQ(a.nombre_de_points, 5);
  EXPECT_EQ(a.X, (std::vector<float>{0, 1, 2, 3, 4})) << "the runs' numbers: the external parameters are all 0";
  EXPECT_EQ(c.x_legend, "File order");
  EXPECT_TRUE(a.trace_pattern && c.pat[0].trace_pattern && !c.pat[1].trace_pattern);
  // The cell line of the last run's control file.
  std::istringstream fin(text_of(dir / "br_final.pcr"));
  float cell_a = 0;
  for (std::string l; std::getline(fin, l);)
    if (l.find("#Cell Info") != std::string::npos && l.find('!') == std::string::npos) cell_a = std::stof(l);
  EXPECT_NEAR(a.Y[4], cell_a, 2e-6f);
  EXPECT_GT(a.sigY[4], 0.0f);
  const auto t = Final_Outputs::Read_Seq((dir / "br.seq").string()).Table;
  ASSERT_EQ(t.Blocks.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c.pat[0].Y[i], static_cast<float>(t.Blocks[i].Chi2));
}

// The main program on a control file: its profile file plotted after the run.
TEST_F(Series, RunZandroviPlotsItsProfile) {
  const fs::path ex = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  fs::copy_file(ex / "brucite.pcr", dir / "brucite.pcr");
  fs::copy_file(ex / "brucite.xy", dir / "brucite.dat");  // found beside the code
  fs::create_symlink(ZDVK_PATH, dir / "bin" / "zdvk");
  setenv("PATH", ((dir / "bin").string() + ":" + path_before).c_str(), 1);
  touch("zdv/.zandrovi_dir", "/elsewhere\nold\n");
  script("selector " + (dir / "brucite.pcr").string() + "\n");
  Cardomex c = run();
  zandrovi_from_settings(c);
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.redo_argv, (std::vector<std::string>{"zdvk", "brucite", "brucite.dat"}));
  EXPECT_EQ(text_of(dir / "zdv/.zandrovi_dir"), dir.string() + "/\nbrucite\n");
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_GT(c.pat[0].nombre_de_points, 1000);
}

// A chosen .new file: the control file kept as .pcr.bak, then replaced; a
// copy that fails stops the run with a box; no main program: its box.
TEST_F(Series, NewFileKeptControlFileAndMissingProgram) {
  touch("t.pcr", "old control\n!Job\n   2\n");
  touch("t.new", "new control\n!Job\n   2\n");
  stub("zdvk");
  script("selector " + (dir / "t.new").string() + "\nbox 1 is copied to .PCR file\n" +
         "selector " + (dir / "t.new").string() + "\nbox 1 could not be kept as t.pcr.bak\n" +
         "selector " + (dir / "t.pcr").string() + "\nbox 1 Zandrovi can not be launched : Is zdvk really exists?\n");
  Cardomex c = run();
  zandrovi_from_settings(c);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Cardomex message: Zandrovi input file .NEW is copied to .PCR file before launching Zandrovi\n"),
            std::string::npos)
      << "the notice as it stands";
  EXPECT_EQ(text_of(dir / "t.pcr.bak"), "old control\n!Job\n   2\n");
  EXPECT_EQ(c.zandrovi_run.copy_command, "copy t.new t.pcr");
  EXPECT_EQ(text_of(dir / "t.pcr"), "new control\n!Job\n   2\n");
  EXPECT_EQ(text_of(dir / "calls.txt"), (dir / "bin/zdvk").string() + " t\n") << "job 2 needs no data file";
  // A .pcr.bak that cannot be replaced: nothing copied, nothing started.
  fs::remove(dir / "t.pcr.bak");
  fs::create_directory(dir / "t.pcr.bak");
  touch("t.new", "newer\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(text_of(dir / "t.pcr"), "new control\n!Job\n   2\n");
  EXPECT_EQ(text_of(dir / "calls.txt"), (dir / "bin/zdvk").string() + " t\n");
  setenv("PATH", path_before.c_str(), 1);
  EXPECT_EQ(rw_control(c, 917), 1);
}

// The entries of the sequential results: a table chosen and a second added
// after it; a reflection list browsed with previous/next; bad files named.
TEST_F(Series, ResultEntriesAndBrowsing) {
  const std::string table =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0123  0.0001\n"
      "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
      "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0124  0.0001\n";
  touch("s.seq", table);
  touch("bad.seq", "NEW_REFINEMENT a\nNUMPAR 1\nNPHASE 1\nPARVAL x\n");
  const std::string list = two_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "s.seq\n" + pick + "bad.seq\nbox 1 Invalid PARVAL line !\n" +
         pick + "a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{2, "1"}, {10, "Temperature (K)"}}, .press = 11},
                             {.values = {{1, "1"}}, .press = 11},
                             {.values = {{1, "2"}, {2, "1"}}, .press = 7}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 6);
  EXPECT_EQ(c.pat[1].file.file_name, "RB_1 (%)");
  EXPECT_EQ(pattern_label(c, 2), "  2- RB_1 (%)") << "the curve's name in the selection dialogs";
  EXPECT_EQ(c.pat[1].X, (std::vector<float>{10, 20}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{4.5f, 4.7f}));
  EXPECT_EQ(c.x_legend, "Temperature (K)");
  EXPECT_EQ(c.y_legend, "RB_1 (%)");
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.nb_patterns, 12) << "a second table follows the first";
  EXPECT_EQ(c.y_legend, "") << "two curves shown";
  EXPECT_EQ(rw_control(c, 919), 1);
  // the reflection's curve follows the tables' curves
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 13);
  EXPECT_EQ(c.pat[12].file.file_name, "(   1   1   0)");
  EXPECT_EQ(pattern_label(c, 13), " 13- (   1   1   0)");
  EXPECT_EQ(c.pat[12].X, (std::vector<float>{100, 200}));
  EXPECT_EQ(c.pat[12].Y, (std::vector<float>{50, 100}));
  EXPECT_EQ(rw_control(c, 2013), 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0)");
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{100, 100}));
  EXPECT_EQ(rw_control(c, 2013), 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0)") << "no step before the first";
  // the step keeps the plot's settings as the user left them
  c.style[0].colour = 4242;
  EXPECT_EQ(rw_control(c, 2014), 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.style[0].colour, 4242);
  plot_following_hkl(c, -1);  // the buttons' routine itself
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0)");
  // the reflection's curve read again from the list in hand
  series_state().selected_reflection = 2;
  read_zdvrseq_hkl_file(c, false);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
}

// The background question: No keeps the background parameters among the
// curves, Yes and the question's close box leave them out.
TEST_F(Series, BackgroundQuestionClosedCountsAsYes) {
  const std::string table =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     2\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1  Bck_0  120.0  1.5\n     2  Scale_ph1  0.0123  0.0001\n"
      "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
      "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1  Bck_0  121.0  1.5\n     2  Scale_ph1  0.0124  0.0001\n";
  touch("s.seq", table);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "s.seq\n" + pick + "s.seq\n");
  using End = rwkit::DialogAnswer::End;
  // the question (Yes, No), then the curves' dialog: 6 or 7 curves, OK after them
  rwkit::set_dialog_answers({{.press = 3}, {.values = {{1, "1"}}, .press = 12},
                             {.press = 2}, {.values = {{1, "1"}}, .press = 11},
                             {.end = End::CloseBox}, {.values = {{1, "1"}}, .press = 11}});
  Cardomex c = run();
  for (const std::size_t curves : {7u, 6u, 6u}) {
    c.nb_patterns = 0;  // each table starts over
    EXPECT_EQ(rw_control(c, 919), 1);
    ASSERT_EQ(c.nb_patterns, static_cast<int>(curves));
    EXPECT_EQ(c.pat[5].file.file_name, curves == 7 ? "Bck_0" : "Scale_ph1");
  }
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
}

// A reflection curve added to a results table leaves a sequential plot: a
// further table follows both; a reflection list plotted alone starts over.
TEST_F(Series, TableAfterAListOfTheSamePlotFollowsIt) {
  const std::string table =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0123  0.0001\n"
      "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
      "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0124  0.0001\n";
  touch("s.seq", table);
  std::string list = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  for (int n : {1, 2})
    list += "#\n Pattern#  1 Phase No:   1\n       2       0   " + std::to_string(10 * n) +
            ".00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n"
            "   1   1   0    6         50.000          1.000      20.0000       0.2000\n";
  touch("a_1_zdvrseq.hkl", list);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "a_1_zdvrseq.hkl\n" + pick + "s.seq\n" + pick + "a_1_zdvrseq.hkl\n" + pick +
         "s.seq\n");
  const rwkit::DialogAnswer seq{.values = {{1, "1"}}, .press = 11}, hkl{.values = {{1, "1"}}, .press = 7};
  rwkit::set_dialog_answers({seq, hkl, seq, hkl, seq});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 7) << "the reflection's curve follows the table's";
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 13) << "the further table follows the table and the reflection";
  EXPECT_EQ(c.pat[6].file.file_name, "(   1   0   0)");
  EXPECT_EQ(c.pat[7].file.file_name, "GLOBAL_CHI_2");
  // the reflection buttons still step through the list, its curve alone
  EXPECT_EQ(rw_control(c, 2014), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  // a reset, then a reflection plotted alone: a table starts over
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 6);
  EXPECT_EQ(c.pat[0].file.file_name, "GLOBAL_CHI_2");
}

// A first table becomes the file in memory; a further table added to it
// leaves that name, the one the exports and the plot heading take.
TEST_F(Series, FurtherTableKeepsTheFirstAsTheCurrentFile) {
  const std::string table =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0123  0.0001\n"
      "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
      "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
      "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0124  0.0001\n";
  touch("s.seq", table);
  touch("t.seq", table);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "t.seq\n");
  rwkit::set_dialog_answers({{.values = {{2, "1"}}, .press = 11}, {.values = {{2, "1"}}, .press = 11}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.current_file, (dir / "s.seq").string());
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 12) << "the second table follows the first";
  EXPECT_EQ(c.current_file, (dir / "s.seq").string()) << "the table added leaves the file in memory";
}

// A list plotted on its own starts the plot over and becomes the current
// file, the name the exports and the plot heading take.
TEST_F(Series, FirstListCurveMakesTheListTheCurrentFile) {
  const std::string list = one_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  touch("old.xy", "1 2\n");
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 7}});
  Cardomex c = run();
  c.current_file = (dir / "old.xy").string();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.current_file, (dir / "a_1_zdvrseq.hkl").string());
}

// A list chosen while patterns read from data files are held adds its curve
// behind them: the patterns stay, both are drawn, no title over two curves;
// the distance list likewise.
TEST_F(Series, ListCurveFollowsThePatternsInMemory) {
  const std::string list = one_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  std::string dis = "# Sequential Zandrovi: \n# Number of data files:     1\n PROGRAM TESVALOR\n";
  dis += " Distances less than  3.0\n";
  for (int k = 0; k < 8; ++k) dis += "\n";
  // a line of blanks with texts put at their columns (from 1)
  const auto at = [](std::initializer_list<std::pair<std::size_t, std::string>> parts) {
    std::string l(64, ' ');
    for (const auto& [col, t] : parts) l.replace(col - 1, t.size(), t);
    return l + "\n";
  };
  dis += at({{17, "Fe1"}, {26, "O2"}, {47, "( 0"}, {53, " 0"}, {58, " 1)"}}) + " ----------\n";
  dis += " Distances less than  3.0\n\n" + at({{16, "(Fe1"}, {32, ")"}, {34, "2.0345(12)"}}) + " ==========\n";
  touch("a_1_seq.dis", dis);
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\nselector " + dir.string() + "/a_1_seq.dis\nselector " +
         dir.string() + "/a_1_seq.dis\n");
  rwkit::set_dialog_answers(
      {{.values = {{1, "1"}}, .press = 7}, {.values = {{1, "1"}}, .press = 4}, {.values = {{1, "1"}}, .press = 5}});
  Cardomex c = run();
  c.rietveld_plot = true;  // as a profile file leaves it
  hold_a_data_file_pattern(c);
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 2) << "the reflection's curve follows the pattern held";
  EXPECT_EQ(c.pat[0].file.file_name, "old.xy");
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{5, 6}));
  EXPECT_EQ(c.pat[1].file.file_name, "(   1   0   0)");
  EXPECT_EQ(c.pat[1].X, (std::vector<float>{100, 200}));
  EXPECT_EQ(c.selected_pattern, 2);
  EXPECT_EQ(c.nb_selected_patterns, 2);
  EXPECT_EQ(c.title, "") << "no title over two curves";
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FALSE(c.rietveld_plot) << "a list's curve is no profile";
  EXPECT_FALSE(c.dlg.seq_dist_plot);
  EXPECT_EQ(rw_control(c, 921), 1);
  ASSERT_EQ(c.nb_patterns, 3) << "the distance's curve follows them";
  EXPECT_EQ(c.pat[0].file.file_name, "old.xy");
  EXPECT_EQ(c.pat[2].file.file_name, "(Fe1  - O2_556)");
  EXPECT_FLOAT_EQ(c.pat[2].Y.at(0), 2.0345f);
  EXPECT_TRUE(c.dlg.seq_dist_plot);
  // the distance list cancelled on its own: no distance curve shown
  Cardomex d = run();
  d.dlg.dialog_accepted = true;
  EXPECT_EQ(rw_control(d, 921), 1);
  EXPECT_FALSE(d.dlg.dialog_accepted);
  EXPECT_FALSE(d.dlg.seq_dist_plot);
  EXPECT_EQ(d.nb_patterns, 0);
}

// A further table with no curve ticked still joins the plot: one curve shown
// names the y axis again, the title is cleared.
TEST_F(Series, FurtherSeqTableWithNoCurveTickedNamesTheShownCurve) {
  touch("s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n     1Scale_ph1  0.0123  0.0001\n");
  const std::string pick = "selector " + dir.string() + "/s.seq\n";
  script(pick + pick);
  rwkit::set_dialog_answers({{.values = {{2, "1"}}, .press = 11}, {.press = 11}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 6);
  c.y_legend = "typed legend", c.title = "typed title";
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.nb_patterns, 12);
  EXPECT_EQ(c.nb_selected_patterns, 1);
  EXPECT_EQ(c.y_legend, "RB_1 (%)");
  EXPECT_EQ(c.title, "");
}

// OK with no curve ticked and nothing shown before: nothing drawn, the
// menus brought up to date.
TEST_F(Series, SeqTableWithNoCurveTickedUpdatesTheMenus) {
  touch("s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n");
  script("selector " + dir.string() + "/s.seq\n");
  rwkit::set_dialog_answers({{.press = 10}});  // five curves: OK is item 10
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.nb_patterns, 0);
  std::vector<int> states;
  for (int id = 100; id < 1000; ++id) states.push_back(rwkit::menu_item_state(id));
  modification_menus(c);
  for (int id = 100; id < 1000; ++id) EXPECT_EQ(rwkit::menu_item_state(id), states[static_cast<std::size_t>(id - 100)]) << id;
}

// A first table read (as after a series) becomes the file the selectors
// propose; a table added to one shown leaves that as it was.
TEST_F(Series, FirstSeqTableIsTheLastSelectedFile) {
  touch("s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 10}, {.values = {{1, "1"}}, .press = 10}});
  Cardomex c = run();
  c.last_selected_file = "other.dat";
  series_state().seq_file = (dir / "s.seq").string();
  lecture_seq_file(c);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.last_selected_file, (dir / "s.seq").string());
  c.last_selected_file = "other.dat";
  lecture_seq_file(c);
  EXPECT_EQ(c.nb_patterns, 10);
  EXPECT_EQ(c.last_selected_file, "other.dat");
}

// A block begins at "NEW_REFINEMENT" in the first columns: a header with a
// blank before it, or in lower case, is no block of its own, and the
// values of its lines replace those of the block before it.
TEST_F(Series, SeqBlockBeginsAtItsHeaderInTheFirstColumns) {
  const std::string block2 = "PARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
                             "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
                             "     1  Weight_Fraction:  100.0  0.0\n";
  const std::string head = "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
                           "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
                           "     1  Weight_Fraction:  100.0  0.0\n";
  for (const std::string header : {" NEW_REFINEMENT       s2.dat\n", "new_refinement       s2.dat\n"}) {
    touch("s.seq", head + header + block2);
    rwkit::set_dialog_answers({{.values = {{1, "1"}, {7, "1"}}, .press = 10}});
    Cardomex c = run();
    series_state() = Series_State{};
    series_state().seq_file = (dir / "s.seq").string();
    lecture_seq_file(c);
    ASSERT_EQ(c.nb_patterns, 5) << header;
    EXPECT_EQ(c.pat[0].X, (std::vector<float>{20})) << header;
    EXPECT_EQ(c.pat[0].Y, (std::vector<float>{1.7f})) << header;
    EXPECT_EQ(c.pat[1].Y, (std::vector<float>{4.7f})) << header;
  }
}

// The selection dialog's title names the table by its file name, a
// leading blank of the name kept.
TEST_F(Series, SeqDialogTitleKeepsTheNamesLeadingBlank) {
  touch(" s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 10}});
  Cardomex c = run();
  series_state().seq_file = (dir / " s.seq").string();
  lecture_seq_file(c);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(rwkit::last_dialog_title(), "SEQ file:  s.seq");
}

// The x values follow the choice of each dialog: file numbers with " File
// order", then the PARVAL values with " External parameter"; the first and
// last data files are those of the NEW_REFINEMENT lines.
TEST_F(Series, SeqXValuesFollowTheDialogChoice) {
  const std::string table =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n"
      "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
      "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
      "     1  Weight_Fraction:  100.0  0.0\n";
  touch("s.seq", table);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "s.seq\n");
  // five curves: boxes 1-5, 6 " File order", 7 " External parameter", 9 the legend, 10 OK
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {6, "1"}}, .press = 10},
                             {.values = {{1, "1"}, {7, "1"}}, .press = 10}});
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);  // the menu bar, for the error bars' check
  check_menu_item(213, false);
  ASSERT_EQ(rwkit::menu_item_state(213) & rwkit::MenuChecked, 0);
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_TRUE(c.error_bars_on);
  EXPECT_EQ(rwkit::menu_item_state(213) & rwkit::MenuChecked, rwkit::MenuChecked) << "the error bars' menu check";
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1, 2}));
  EXPECT_EQ(series_state().first_data_file, "s1.dat");
  EXPECT_EQ(series_state().last_data_file, "s2.dat");
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 10);
  EXPECT_EQ(c.pat[5].X, (std::vector<float>{10, 20}));
}

// A table whose last block is cut in its parameter lines: that parameter's
// curve has a point less, also in file order; every table read clears the
// excluded regions.
TEST_F(Series, SeqTableCutInItsLastParameters) {
  touch("s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     2\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n    1 Scale_1  0.5  0.01\n    2 Zero_1  0.02  0.001\n"
        "NEW_REFINEMENT       s2.dat\nPARVAL     2     10.0000        2\nGLOBAL_CHI_2          1.7\n"
        "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
        "     1  Weight_Fraction:  100.0  0.0\n    1 Scale_1  0.6  0.01\n");
  const std::string pick = "selector " + dir.string() + "/s.seq\n";
  const std::string order = "box 1 File order will be used\n";
  script(pick + order + pick + order);
  // seven curves: boxes 1-7, 9 " External parameter", 12 OK
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {9, "1"}}, .press = 12},
                             {.values = {{1, "1"}, {9, "1"}}, .press = 12}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 7);
  EXPECT_EQ(c.pat[5].X, (std::vector<float>{1, 2}));
  EXPECT_EQ(c.pat[6].file.file_name, "Zero_1");
  EXPECT_EQ(c.pat[6].X, (std::vector<float>{1}));
  EXPECT_EQ(c.pat[6].nombre_de_points, 1);
  c.dlg.nb_excluded_regions = 1;
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 14) << "the second table follows the first";
  EXPECT_EQ(c.dlg.nb_excluded_regions, 0);
}

// A block's bad line refuses the table once the background question is
// answered; a table without phases is refused before it is asked.
TEST_F(Series, SeqTableBadBlockAfterTheBackgroundQuestion) {
  const std::string head =
      "NEW_REFINEMENT       s1.dat\nNUMPAR     1\nNPHASE     1\nPARVAL     1     10.0000        1\n"
      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
      "     1  Weight_Fraction:  100.0  0.0\n    1 Bck_0  120.0  1.5\n";
  touch("bad.seq", head + "NEW_REFINEMENT       s2.dat\nPARVAL     two\n");
  touch("nophase.seq", "NEW_REFINEMENT a\nNUMPAR 1\n    1 Bck_0  120.0  1.5\n");
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "bad.seq\nbox 1 Invalid PARVAL line !\n" + pick +
         "nophase.seq\nbox 1 Number of phase not defined !!\n");
  rwkit::set_dialog_answers({{.press = 2}});  // Yes to the background question
  Cardomex c = run();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(rw_control(c, 919), 1);
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  // the reader's words as they stand, nothing before them
  EXPECT_NE(boxes.find("cardomex: Cardomex message: Invalid PARVAL line !\n"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("cardomex: Cardomex message: Number of phase not defined !!\n"), std::string::npos) << boxes;
  EXPECT_EQ(c.nb_patterns, 0);
}

// A refused table clears the table's place in the plot: the next table
// starts over instead of following the curves still shown.
TEST_F(Series, RefusedSeqTableStartsTheNextOver) {
  touch("s.seq", "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
                 "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
                 "     1  Weight_Fraction:  100.0  0.0\n");
  touch("nophase.seq", "NEW_REFINEMENT a\nNUMPAR 1\nGLOBAL_CHI_2 1\n");
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "nophase.seq\nbox 1 Number of phase not defined !!\n" + pick +
         "s.seq\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 10}, {.values = {{2, "1"}}, .press = 10}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.current_format, -10) << "a SEQ table is the data in memory";
  EXPECT_EQ(c.last_selected_file, dir.string() + "/s.seq") << "the fresh start keeps the table as the last file";
  EXPECT_EQ(c.selected_short_name, "s.seq");
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 5) << "the third table replaces the first";
  EXPECT_EQ(c.pat[1].file.file_name, "RB_1 (%)");
  EXPECT_TRUE(c.pat[1].trace_pattern);
}

// The fresh start of a first table makes room for 1000 curves of 1000
// points: a second table of as many curves follows it, beyond the 15
// patterns the settings give.
TEST_F(Series, FreshStartOfATableMakesRoomForFurtherTables) {
  std::string table = "NEW_REFINEMENT       s1.dat\nNUMPAR     6\nNPHASE     1\nPARVAL     1     10.0000        1\n"
                      "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
                      "     1  Weight_Fraction:  100.0  0.0\n";
  for (int k = 1; k <= 6; ++k) table += "     " + std::to_string(k) + "  P" + std::to_string(k) + "  0.5  0.01\n";
  touch("s.seq", table);
  const std::string pick = "selector " + dir.string() + "/s.seq\n";
  script(pick + pick);
  // eleven curves: boxes 1-11, OK item 16
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 16}, {.values = {{1, "1"}}, .press = 16}});
  Cardomex c = run();
  ASSERT_EQ(c.max_patterns, 15);
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 11);
  EXPECT_GE(c.max_patterns, 1000);
  EXPECT_GE(c.max_points, 1000);
  EXPECT_EQ(rw_control(c, 919), 1);
  ASSERT_EQ(c.nb_patterns, 22) << "the second table follows the first";
  EXPECT_EQ(c.pat[11].file.file_name, "GLOBAL_CHI_2");
  EXPECT_TRUE(c.pat[11].trace_pattern);
}

// The next-reflection button steps through a list whose curve follows a
// pattern of a data file: the next curve alone as pattern 1.
TEST_F(Series, NextReflectionAfterACurveBehindAPattern) {
  const std::string list = two_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 7}});
  Cardomex c = run();
  hold_a_data_file_pattern(c);
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(rw_control(c, 2014), 1);
  ASSERT_EQ(c.nb_patterns, 1) << "a step rebuilds one curve";
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{50, 100}));
}

// The curve of a reflection list has one point per data file of line 2:
// blocks beyond that count are not read.
TEST_F(Series, ReflectionCurveReadsTheCountedDataFiles) {
  std::string list = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  for (int n : {1, 2, 3})
    list += "#\n Pattern#  1 Phase No:   1\n       1       0   " + std::to_string(100 * n) +
            ".00\n   1   0   0    6        " + std::to_string(10 * n) + ".000          2.000      10.0000       0.1000\n";
  touch("a_1_zdvrseq.hkl", list);
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 7}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_GE(c.max_patterns, 1000) << "a first list curve makes room for 1000 curves of 1000 points";
  EXPECT_GE(c.max_points, 1000);
  EXPECT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{100, 200}));
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{10, 20}));
}

// A first reflection curve, drawn after the fresh start, is still a
// sequential reflection plot.
TEST_F(Series, FirstReflectionCurveIsAReflectionPlot) {
  const std::string list = one_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {2, "1"}}, .press = 7}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.title, "(   1   0   0)");
  EXPECT_TRUE(c.dlg.seq_hkl_plot);
  // The list chosen again and its dialog cancelled: the curve stays, still a
  // reflection plot.
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.press = 8}});
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.title, "(   1   0   0)");
  EXPECT_TRUE(c.dlg.seq_hkl_plot);
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
  // with no reflection curve shown, a cancelled list sets no reflection plot
  Cardomex d = run();
  script("selector " + dir.string() + "/a_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.press = 8}});
  EXPECT_EQ(rw_control(d, 920), 1);
  EXPECT_FALSE(d.dlg.seq_hkl_plot);
}

// A reflection list chosen again adds its curve after the one in memory;
// a step to the next reflection rebuilds one curve.
TEST_F(Series, ListChosenAgainAddsItsCurve) {
  const std::string list = two_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  const std::string pick = "selector " + dir.string() + "/a_1_zdvrseq.hkl\n";
  script(pick + pick);
  rwkit::set_dialog_answers({{.values = {{1, "2"}, {2, "1"}}, .press = 7},
                             {.values = {{1, "1"}, {2, "1"}}, .press = 7},
                             {.values = {{1, "0"}}, .press = 3}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.selected_short_name, "a_1_zdvrseq.hkl") << "the list's name, after the reader's fresh start";
  EXPECT_EQ(c.title, "(   1   1   0)");
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.title, "") << "no title over two curves";
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  EXPECT_EQ(c.pat[1].file.file_name, "(   1   0   0)");
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{100, 100}));
  // One reflection curve picked among those shown: the title stays.
  const std::string title = c.title;
  EXPECT_EQ(rw_control(c, 113), 1);
  EXPECT_EQ(c.nb_selected_patterns, 1);
  EXPECT_EQ(c.title, title);
  EXPECT_EQ(rw_control(c, 2014), 1);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");

  EXPECT_FALSE(series_state().use_file_order) << "x values that differ";

  // The count of data files on line 2: 0 gives no curve, none refuses the list.
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
  touch("z_1_zdvrseq.hkl", std::string(list).replace(list.find("2\n"), 1, "0"));
  touch("y_1_zdvrseq.hkl", "# Sequential Zandrovi: \n" + list.substr(list.find("#\n")));
  script("selector " + dir.string() + "/z_1_zdvrseq.hkl\nbox 1 Number of data files = 0 !\nselector " +
         dir.string() + "/y_1_zdvrseq.hkl\nbox 1 y_1_zdvrseq.hkl, line 2: no \"Number of data files:\"\n");
  rwkit::set_dialog_answers({{.values = {{1, "2"}}, .press = 7}});
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)") << "the curve shown stays";
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(c.nb_patterns, 1);

  // Blocks of one x value: file order, which the next SEQ table's dialog opens with.
  std::string same = list;
  for (std::size_t at; (at = same.find("200.00")) != std::string::npos;) same.replace(at, 6, "100.00");
  touch("w_1_zdvrseq.hkl", same);
  script("selector " + dir.string() + "/w_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 7}});
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_GE(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[static_cast<std::size_t>(c.nb_patterns - 1)].X, (std::vector<float>{1, 2}));
  EXPECT_EQ(c.x_legend, "File order");
  EXPECT_TRUE(series_state().use_file_order);
}

// A list opens on the reflection last chosen in it, and after File > Reset
// on its first reflection again.
TEST_F(Series, ListOpensOnItsFirstReflectionAfterAReset) {
  const std::string list = two_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  const std::string pick = "selector " + dir.string() + "/a_1_zdvrseq.hkl\n";
  script(pick + pick + pick);
  rwkit::set_dialog_answers({{.values = {{1, "2"}}, .press = 7}, {.press = 7}, {.press = 7}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].file.file_name, "(   1   1   0)") << "the reflection last chosen";
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0)") << "the first reflection after the reset";
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
}

// The indexing programs on their input files: argument vectors recorded by
// stubs, ITO's copy of its input, a program that is not installed named.
TEST_F(Series, IndexingProgramsAndEditor) {
  stub("Wmarbix06");
  stub("wito15", "cat ito_inp.dat > ito_seen.txt\n");
  stub("habrinel");
  stub("xdg-open");
  fs::create_directories(dir / "a b");
  std::ofstream(dir / "a b" / "s.dic") << "dic\n";
  touch("x.ito", "ito input\n");
  touch("t.inp", "treor\n");
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "a b/s.dic\n" + pick + "t.inp\nbox 1 wtreor90 is not installed\n" + pick + "x.ito\n" + pick +
         "t.inp\nselector " + (dir / "bin/habrinel").string() + "\n");
  Cardomex c = run();
  for (int id : {923, 924, 925, 926, 907, 942}) EXPECT_EQ(rw_control(c, id), 1);
  // The programs run on by themselves: five lines, habrinel twice (Run Habrinel, the chosen executable).
  const auto count = [&] {
    const std::string t = text_of(dir / "calls.txt");
    return std::count(t.begin(), t.end(), '\n');
  };
  for (int i = 0; i < 1000 && count() < 5; ++i) ::usleep(20000);
  const std::string calls = text_of(dir / "calls.txt");
  EXPECT_NE(calls.find("habrinel \n"), calls.rfind("habrinel \n")) << calls;
  for (const std::string& line : {(dir / "bin/Wmarbix06").string() + " " + (dir / "a b/s.dic").string() + "\n",
                                  (dir / "bin/wito15").string() + " \n",
                                  (dir / "bin/habrinel").string() + " \n",
                                  (dir / "bin/xdg-open").string() + " " + (dir / "t.inp").string() + "\n"})
    EXPECT_NE(calls.find(line), std::string::npos) << line << " in\n" << calls;
  EXPECT_EQ(text_of(dir / "ito_inp.dat"), "ito input\n");
  for (int i = 0; i < 1000 && text_of(dir / "ito_seen.txt") != "ito input\n"; ++i) ::usleep(20000);
  EXPECT_EQ(text_of(dir / "ito_seen.txt"), "ito input\n") << "ITO started in the folder of its input";
}

// An ITO input that cannot be copied to ito_inp.dat is named in a box and
// ITO is not started on an older ito_inp.dat.
TEST_F(Series, ItoNotStartedWhenItsInputCannotBeCopied) {
  stub("wito15");
  touch("x.ito", "ito input\n");
  fs::create_directories(dir / "ito_inp.dat");  // a folder in its place: the copy fails
  script("selector " + (dir / "x.ito").string() + "\nbox 1 could not be copied to\n");
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 925), 1);
  ::usleep(300000);
  EXPECT_EQ(text_of(dir / "calls.txt"), "");
}

// A console built-in entry of the run-program table starts in a terminal
// without asking for argument files: its kind word's "(1)" counts for the
// user's programs alone.
TEST_F(Series, ConsoleIndexingEntryAsksNoFile) {
  stub("x-terminal-emulator");
  touch("cardomex.set", "[RUN PROGRAMS]\n   Habrinel = habrinel ! cell search ! DOS version (1)\n"
                        "   Mine = mine ! my program ! DOS version (1)\n\n");
  Cardomex c = run();
  c.settings_file_name = (dir / "cardomex.set").string();
  read_cardomex_set(c, false);
  EXPECT_EQ(c.programs.version[4], "DOS version (1)");
  EXPECT_EQ(c.programs.nb_dos_arg[4], 0);
  EXPECT_EQ(c.programs.nb_dos_arg[8], 1) << "a user program takes its count";
  EXPECT_EQ(rw_control(c, 926), 1);
  for (int i = 0; i < 1000 && text_of(dir / "calls.txt").empty(); ++i) ::usleep(20000);
  EXPECT_EQ(text_of(dir / "calls.txt"), (dir / "bin/x-terminal-emulator").string() + " -e habrinel\n");
}

// The ITO input file: the layout of its lines, the dialog's values.
TEST_F(Series, ItoInputFile) {
  const std::string t = ito_text("", 1.5406f, 0.02f, {26.6512f});
  EXPECT_EQ(t, "NAME=  ITO input parameters:\n00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0\n"
               "   0.02000   4.00000  14.00000   0.00000\n       26.65120\n0.0 \nEND\n");
  const std::string control = t.substr(t.find('\n') + 1, 44);
  EXPECT_EQ(control.size(), 44u);
  EXPECT_EQ(ito_text("Si", 0.0f, 0.0f, {}), "NAME= Si\n9\n   0.00000   4.00000  14.00000   0.00000\n0.0 \nEND\n");
  EXPECT_EQ(ito_text("x", 12345.678f, 0, {}).substr(8, 44).substr(20, 10), "**********");
  EXPECT_EQ(ito_text("  Si  ", 0.0f, 0.0f, {}).substr(0, 11), "NAME=   Si\n") << "leading blanks of the title kept";
  EXPECT_EQ(ito_text("   ", 0.0f, 0.0f, {}).substr(0, 29), "NAME=  ITO input parameters:\n");
  // a blank as 64th character: the cut title ends without it
  EXPECT_EQ(ito_text(std::string(63, 'a') + " bc", 0.0f, 0.0f, {}).substr(0, 70), "NAME= " + std::string(63, 'a') + "\n");
  fs::current_path(dir);
  // a box that is no number ends the dialog without a file and without a box
  script("box 1 sample.ito file has been created\n");
  rwkit::set_dialog_answers({{.values = {{2, "Si standard"}, {5, "1.5406"}, {7, "0.01"}}, .press = 8},
                             {.values = {{5, "abc"}}, .press = 8},
                             {.values = {{5, "1.3"}, {7, ""}}, .press = 8}});
  Cardomex c = run();
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "sample.old.dat";
  std::vector<float> peaks(20);
  for (int i = 0; i < 20; ++i) peaks[static_cast<std::size_t>(i)] = 10.0f + i;
  EXPECT_TRUE(dialog_box_ito(c, peaks));
  const std::string file = text_of(dir / "sample.ito");
  EXPECT_EQ(file.rfind("NAME= Si standard\n", 0), 0u);
  EXPECT_NE(file.find("   0.01000   4.00000"), std::string::npos);
  EXPECT_NE(file.find("       29.00000\n0.0 \nEND\n"), std::string::npos);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.5406f);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dialog_box_ito(c, peaks)) << "a wavelength that is no number";
  EXPECT_EQ(text_of(dir / "sample.ito"), file);
  EXPECT_FALSE(dialog_box_ito(c, peaks)) << "a blank zero shift";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no message for a box that is no number";
  EXPECT_EQ(text_of(dir / "sample.ito"), file);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.3f) << "the wavelength read before the bad box stays";
  // The menu command on the points selected on the plot (the series after the pattern).
  script("box 1 !No selected peaks !\nbox 1 !20 selected peaks are necessary to run ITO!\n"
         "box 1 sample.ito file has been created\n");
  rwkit::set_dialog_answers({{.values = {{7, "0"}}, .press = 8}});
  EXPECT_EQ(rw_control(c, 413), 1);
  c.nb_patterns = 2;
  c.dlg.series_pattern = 2;
  c.pat[1].X = {40, 41, 42, 43, 44};
  c.nb_selected_points = 5;
  c.peak_list_on = true;
  EXPECT_EQ(rw_control(c, 413), 1);
  for (int i = 0; i < 15; ++i) c.pat[1].X.push_back(45.0f + i);
  c.nb_selected_points = 20;
  EXPECT_EQ(rw_control(c, 413), 1);
  const std::string menu = text_of(dir / "sample.ito");
  EXPECT_NE(menu.find("       40.00000\n       41.00000\n"), std::string::npos) << menu;
  EXPECT_NE(menu.find("       59.00000\n0.0 \nEND\n"), std::string::npos) << menu;
}

// The TREOR input file of the points selected on the plot: its keyword
// block, the refused numbers, TREOR started on it.
TEST_F(Series, TreorInputFile) {
  Treor_Values v;
  v.data_file = "si.dat", v.instrument = 10, v.choice = 3, v.doublet = 2;
  EXPECT_EQ(treor_text(v, {{28.44f, 100.0f}}),
            "! DATA FILE: si.dat\n! INSTRM: 10\n! WAVE:   1.54060  1.54439   0.5\n  TREOR input parameters:\n"
            "         28.44000        100.00000\n \n  CHOICE=3,\n  WAVE= 1.54060,\n  MONO=125.00,\n  VOL=  1500.,\n"
            "  CEM=  20.,\n  MERIT=  10.,\n  END*\n");
  v.title = "  Si  ";
  EXPECT_NE(treor_text(v, {}).find("\n   Si\n"), std::string::npos) << "leading blanks of the title kept";
  v.title.clear();
  v.mono = 0, v.merit = 0, v.cem = 0, v.doublet = 7;
  const std::string t = treor_text(v, {});
  EXPECT_EQ(t.find("MONO="), std::string::npos);
  EXPECT_EQ(t.find("MERIT="), std::string::npos);
  EXPECT_EQ(t.find("WAVE:"), std::string::npos);
  EXPECT_NE(t.find("  CEM=  20.,\n"), std::string::npos);
  fs::current_path(dir);
  stub("wtreor90");
  // a MERIT that is no number: no file and no box
  script("box 1 !No selected peaks !\nbox 1 sample.inp file has been created\n"
         "box 2 Edit WTREOR90 input file ?\nbox 1 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.values = {{21, "x"}}, .press = 22}, {.values = {{2, "Si"}}, .press = 22}});
  Cardomex c = run();
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "sample.dat";
  EXPECT_EQ(rw_control(c, 412), 1);
  c.nb_patterns = 2;
  c.dlg.series_pattern = 2;
  c.pat[1].X = {40, 41};
  c.pat[1].Y = {500, 250};
  c.nb_selected_points = 2;
  c.peak_list_on = true;
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_FALSE(fs::exists(dir / "sample.inp"));
  EXPECT_EQ(rw_control(c, 412), 1);
  const std::string file = text_of(dir / "sample.inp");
  EXPECT_NE(file.find(" Si\n         40.00000        500.00000\n         41.00000        250.00000\n \n  CHOICE=3,\n"),
            std::string::npos)
      << file;
  // The program runs beside the test: wait for its whole line (a busy machine may take seconds).
  std::string calls;
  for (int i = 0; i < 500 && (calls = text_of(dir / "calls.txt")).find('\n') == std::string::npos; ++i) ::usleep(20000);
  EXPECT_EQ(calls, (dir / "bin/wtreor90").string() + " sample.inp\n");
  EXPECT_EQ(c.redo_command, "\"wtreor90\" \"sample.inp\"") << "program and file each in double quotes";
}

// The box that names the TREOR file holds 128 characters: a long name
// leaves no room for the rest of the sentence.
TEST_F(Series, TreorFileBoxHolds128Characters) {
  fs::current_path(dir);
  const std::string stem(130, 'l');
  script("box 1 " + stem.substr(0, 128) + "\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.press = 22}});
  Cardomex c = run();
  c.selected_pattern = 1;
  c.pat[0].file.short_name = stem + ".dat";
  c.log_window_on = true, c.log_file_name = (dir / "t.log").string();
  EXPECT_TRUE(dialog_box_treor(c, {{40.0f, 500.0f}}));
  EXPECT_TRUE(fs::exists(dir / (stem + ".inp")));
  const std::string log = text_of(dir / "t.log");
  EXPECT_NE(log.find(" => " + stem.substr(0, 128) + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("file has been created"), std::string::npos) << log;
}

// The spacing-data code follows the data-type buttons, one of them ticked
// by the x space; with none ticked it stays that of the file before.
TEST_F(Series, TreorSpacingCodeFromTheButtons) {
  fs::current_path(dir);
  struct Case {
    int x_space;
    std::vector<std::pair<int, std::string>> ticked;
    int code;
  };
  const Case cases[] = {{1, {}, 3}, {2, {}, 3}, {1, {{4, "1"}}, 2}, {4, {}, 2}, {3, {}, 4}, {2, {{5, "1"}}, 3}};
  for (const Case& k : cases) {
    script("box 1 sample.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
    rwkit::set_dialog_answers({{.values = k.ticked, .press = 22}});
    Cardomex c = run();
    c.selected_pattern = 1;
    c.pat[0].file.short_name = "sample.dat";
    c.x_space = k.x_space;
    EXPECT_TRUE(dialog_box_treor(c, {{40.0f, 500.0f}})) << k.x_space;
    EXPECT_NE(text_of(dir / "sample.inp").find("\n  CHOICE=" + std::to_string(k.code) + ",\n"), std::string::npos)
        << k.x_space << " " << k.code;
  }
}

// The TREOR dialog shows the pattern's wavelength in full: accepted as it
// stands, the pattern keeps it and the file writes it.
TEST_F(Series, TreorDialogKeepsTheWavelength) {
  fs::current_path(dir);
  for (const float w : {1.540598f, 0.7093171f}) {
    script("box 1 sample.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
    rwkit::set_dialog_answers({{.press = 22}});
    Cardomex c = run();
    c.selected_pattern = 1;
    c.pat[0].file.short_name = "sample.dat";
    c.pat[0].longueur_d_onde = w;
    c.nb_patterns = 2;
    c.dlg.series_pattern = 2;
    c.pat[1].X = {40, 41};
    c.pat[1].Y = {500, 250};
    c.nb_selected_points = 2;
    c.peak_list_on = true;
    EXPECT_EQ(rw_control(c, 412), 1);
    EXPECT_EQ(c.pat[0].longueur_d_onde, w);
    EXPECT_NE(text_of(dir / "sample.inp").find("  WAVE=" + fortran_io::write_F(w, 8, 5) + ",\n"), std::string::npos);
    // ITO likewise, with its zero shift.
    script("box 1 sample.ito file has been created\nbox 1 sample.ito file has been created\n");
    rwkit::set_dialog_answers({{.values = {{7, "123.456789"}}, .press = 8}, {.press = 8}});
    for (int i = 0; i < 18; ++i) c.pat[1].X.push_back(42.0f + i);
    c.nb_selected_points = 20;
    EXPECT_EQ(rw_control(c, 413), 1);
    EXPECT_EQ(rw_control(c, 413), 1);
    EXPECT_EQ(c.pat[0].longueur_d_onde, w);
    EXPECT_NE(text_of(dir / "sample.ito").find(" 123.45679   4.00000"), std::string::npos) << "the zero shift kept";
  }
}

// The section headings of the indexing dialogs are the bold variant of the
// dialogs' font: a larger dialog font makes them grow with the dialog.
TEST_F(Series, IndexingDialogHeadingsFollowTheDialogFont) {
  fs::current_path(dir);
  const rwkit::DialogFont before = rwkit::dialog_font();
  // The share of the dialog's width that the ink of a band of rows takes.
  const auto ink_share = [](const std::string& png, double top, double bottom) {
    QImage im(QString::fromStdString(png));
    im = im.convertToFormat(QImage::Format_RGB32);
    int first = im.width(), last = -1;
    for (int y = static_cast<int>(top * im.height()); y < static_cast<int>(bottom * im.height()); ++y)
      for (int x = 0; x < im.width(); ++x)
        if (qGray(im.pixel(x, y)) < 80) first = std::min(first, x), last = std::max(last, x);
    return last < first ? 0.0 : double(last - first + 1) / im.width();
  };
  struct Case {
    int command, press;
    double top, bottom;  // the heading's band, in shares of the dialog's height
  };
  const Case cases[] = {
      {411, 52, 181.0 / 285, 189.0 / 285},
      {412, 23, 66.0 / 185, 74.0 / 185},
      {415, 36, 108.0 / 185, 116.0 / 185},
      {413, 8, 10.0 / 80, 18.0 / 80},
  };
  for (const Case& k : cases) {
    double share[2] = {0, 0};
    for (int big = 0; big < 2; ++big) {
      rwkit::set_dialog_font({before.face, big ? 18 : 9});
      const std::string png = (dir / ("h" + std::to_string(k.command) + std::to_string(big) + ".png")).string();
      rwkit::set_dialog_answers({{.press = k.press, .snapshot = png}});
      Cardomex c = run();
      c.selected_pattern = 1;
      c.pat[0].file.short_name = "sample.dat";
      c.nb_patterns = 2;
      c.dlg.series_pattern = 2;
      c.pat[1].X = {40, 41};
      c.pat[1].Y = {500, 250};
      c.nb_selected_points = 2;
      c.peak_list_on = true;
      if (k.command == 413) {  // ITO asks for 20 points
        for (int i = 0; i < 18; ++i) c.pat[1].X.push_back(42.0f + i);
        c.nb_selected_points = 20;
      }
      EXPECT_EQ(rw_control(c, k.command), 1);
      share[big] = ink_share(png, k.top, k.bottom);
    }
    ASSERT_GT(share[0], 0.0) << k.command;
    EXPECT_GT(share[1] / share[0], 0.8) << k.command;
  }
  rwkit::set_dialog_font(before);
}

// A console editor and a console TREOR (kind "DOS version") run in a terminal
// window; TREOR's "(1)" asks for no further file.
TEST_F(Series, ConsoleProgramsRunInATerminal) {
  fs::current_path(dir);
  stub("x-terminal-emulator");
  script("box 1 sample.inp file has been created\nbox 1 Edit WTREOR90 input file ?\nbox 1 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.press = 22}});
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "   Edit = ed ! editor ! DOS version", "   TREOR = tr ! indexing ! DOS version (1)"},
                        true);
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "sample.dat";
  c.nb_patterns = 2;
  c.dlg.series_pattern = 2;
  c.pat[1].X = {40, 41};
  c.pat[1].Y = {500, 250};
  c.nb_selected_points = 2;
  c.peak_list_on = true;
  EXPECT_EQ(rw_control(c, 412), 1);
  std::vector<std::string> lines;
  for (int i = 0; i < 100 && lines.size() < 2; ++i) {
    ::usleep(20000);
    lines.clear();
    std::istringstream in(text_of(dir / "calls.txt"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  std::sort(lines.begin(), lines.end());
  const std::string term = (dir / "bin/x-terminal-emulator").string();
  EXPECT_EQ(lines, (std::vector<std::string>{term + " -e ed sample.inp", term + " -e tr sample.inp"}));
}

// A reflection of a propagation vector: the title shows its number after "\\ k#".
TEST_F(Series, ReflectionOfAVectorTitle) {
  std::string list = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  for (int n : {1, 2})
    list += "#\n Pattern#  1 Phase No:   1\n       1       0   " + std::to_string(100 * n) +
            ".00\n Number of propagation vectors:  1\n  0.5 0.5 0.5\n"
            "   1   0   0   1    6        100.000          2.000      10.0000       0.1000\n";
  touch("v_1_zdvrseq.hkl", list);
  script("selector " + dir.string() + "/v_1_zdvrseq.hkl\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {2, "1"}}, .press = 7}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 920), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   0   1)");
  // the label's rest keeps its leading blanks
  EXPECT_EQ(c.title, "(   1   0   0  \\ k#   1)");
}

// Legends with leading blanks: the series dialog, the curve selection of a
// table and the reflection list keep them on an OK over the field as shown,
// and " 2 Theta" is no beginning of a default x legend.
// The temperatures file keeps its leading blanks: OK on the dialog as shown
// keeps it, the script's line has it, the main program gets the name.
TEST_F(Series, TemperaturesFileKeepsItsLeadingBlanks) {
  Cardomex c = run();
  Series_Answers a;
  a.pcr_file = "x.pcr";
  series_state().temperatures_file = " t.txt";
  rwkit::set_dialog_answers({series_answer("a.dat", 1, 2)});
  ASSERT_TRUE(get_zdvrseq_arguments(c, a));
  EXPECT_EQ(a.temperatures_file, " t.txt");
  EXPECT_EQ(series_state().temperatures_file, " t.txt");
  EXPECT_EQ(seq_command_text("zdvk", "x", a, true), "\"zdvk\" cyc x a.dat        1        2 n n n n n -temp  t.txt");
  const auto argv = seq_arguments("zdvk", "x", a);
  EXPECT_EQ(argv.back(), "t.txt");
}

TEST_F(Series, XLegendsKeepTheirLeadingBlanks) {
  Cardomex c = run();
  c.x_legend = " Temperature (K)";
  Series_Answers a;
  a.pcr_file = "x.pcr";
  rwkit::set_dialog_answers({series_answer("a.dat", 1, 2)});
  ASSERT_TRUE(get_zdvrseq_arguments(c, a));
  EXPECT_EQ(a.x_legend, " Temperature (K)");
  EXPECT_EQ(c.x_legend, " Temperature (K)");
  touch("s.seq",
        "NEW_REFINEMENT       s1.dat\nNUMPAR     0\nNPHASE     1\nPARVAL     1     10.0000        1\n"
        "GLOBAL_CHI_2          1.5\n     1  R_Bragg(%):  4.5  3.2\n     1  Unit_Cell_Volume:  100.0  0.01\n"
        "     1  Weight_Fraction:  100.0  0.0\n"
        "NEW_REFINEMENT       s2.dat\nPARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.7\n"
        "     1  R_Bragg(%):  4.7  3.3\n     1  Unit_Cell_Volume:  100.5  0.02\n"
        "     1  Weight_Fraction:  100.0  0.0\n");
  const std::string list = one_reflection_list();
  touch("a_1_zdvrseq.hkl", list);
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "s.seq\n" + pick + "s.seq\n" + pick + "a_1_zdvrseq.hkl\n");
  // five curves: 9 the legend, 10 OK; the list: 6 the legend, 7 OK
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {9, " 2 Theta"}}, .press = 10},
                             {.values = {{2, "1"}}, .press = 10},
                             {.values = {{1, "1"}}, .press = 7}});
  c.pcr_file = "kept.pcr";
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.x_legend, " 2 Theta");
  EXPECT_EQ(c.pcr_file, "") << "the command's fresh start forgets the control file";
  EXPECT_EQ(rw_control(c, 919), 1);
  EXPECT_EQ(c.nb_patterns, 10);
  EXPECT_EQ(c.x_legend, " 2 Theta") << "the field as shown";
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(c.nb_patterns, 11);
  EXPECT_EQ(c.x_legend, " 2 Theta");
}

// The digit count and layout of a series number: by decades up to eight
// digits, nine outside 1..99999999.
TEST_F(Series, FormaDigitsOfASeriesNumber) {
  const std::pair<int, int> cases[] = {{1, 1},        {9, 1},         {10, 2},  {99, 2},       {100, 3},
                                       {99999999, 8}, {100000000, 9}, {0, 9},   {-3, 9},       {12345, 5}};
  for (const auto& [n, d] : cases) {
    std::string format;
    int digits = 0;
    forma(n, format, digits);
    EXPECT_EQ(digits, d) << n;
    EXPECT_EQ(format, "(a,i" + std::to_string(d) + ",a)") << n;
  }
}

// The Browse button's call-back: the chosen file's bare name into the
// field before the button; a cancel changes nothing and keeps the result.
TEST_F(Series, SelectFileFillsTheFieldBeforeTheButton) {
  touch("temps.txt", "300\n");
  series_state().temperatures_file = "last.txt";
  rwkit::DialogItems items(24);
  items[22].text = "typed.txt";
  script("selector\nselector " + (dir / "temps.txt").string() + "\nselector\n");
  select_file(0, items, 24);
  EXPECT_EQ(rwkit::last_selector_title(), "Select temperature file");
  EXPECT_EQ(wkit::last_selector_name(), "last.txt");
  EXPECT_EQ(items[22].text, "typed.txt") << "cancelled";
  EXPECT_EQ(select_file(0, items, 24), 1);
  EXPECT_EQ(items[22].text, "temps.txt");
  EXPECT_EQ(select_file(0, items, 24), 1) << "1 from the first choice on";
  EXPECT_EQ(items[22].text, "temps.txt");
}

// A list chosen from the selector is the list file of its kind, also when
// its reader refuses it; a cancelled selector leaves every name as it was.
TEST_F(Series, ChosenListFileNamedByItsKind) {
  touch("b_zdvrseq.hkl");
  touch("b_1_seq.dis");
  touch("b_seq.mic");
  const std::string pick = "selector " + dir.string() + "/";
  script(pick + "b_zdvrseq.hkl\nbox 1 Number of data files\n" + pick + "b_1_seq.dis\nbox 1 Number of data files\n" + pick +
         "b_seq.mic\nbox 1 no reflection under the microstructure column header\nselector\nselector\nselector\n");
  Cardomex c = run();
  const Series_State& s = series_state();
  for (int id : {920, 921, 922}) EXPECT_EQ(rw_control(c, id), 1);
  EXPECT_EQ(s.seq_hkl_list_file, (dir / "b_zdvrseq.hkl").string());
  EXPECT_EQ(s.seq_dis_list_file, (dir / "b_1_seq.dis").string());
  EXPECT_EQ(s.seq_mic_list_file, (dir / "b_seq.mic").string());
  const std::string folder = c.working_directory;
  for (int id : {920, 921, 922}) EXPECT_EQ(rw_control(c, id), 1);
  EXPECT_EQ(s.seq_hkl_list_file, (dir / "b_zdvrseq.hkl").string()) << "cancelled";
  EXPECT_EQ(s.seq_dis_list_file, (dir / "b_1_seq.dis").string());
  EXPECT_EQ(s.seq_mic_list_file, (dir / "b_seq.mic").string());
  EXPECT_EQ(c.working_directory, folder);
}
