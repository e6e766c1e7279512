// cardomex's dialogs driven through the kit's answers, offscreen: each one
// filled and applied and its effect on the plot state checked, values
// outside a field's range refused at the field with the range named,
// Cancel changing nothing; pictures of the dialogs kept for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;
using End = rwkit::DialogAnswer::End;
using Answer = rwkit::DialogAnswer;

namespace {

// Offscreen unless CARDOMEX_DIALOGS_ON_SCREEN asks for the display (the run
// under Xvfb with openbox).
const bool offscreen = [] {
  if (!getenv("CARDOMEX_DIALOGS_ON_SCREEN")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  return true;
}();

const fs::path shots = fs::current_path() / "cardomex_dialog_shots";
std::string shot(const std::string& name) { return (shots / (name + ".png")).string(); }

// A run holding n patterns named with blanks, x from 10 to 110 (101 points).
Cardomex run_with(int n) {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  if (static_cast<int>(c.pat.size()) < n + 1) c.pat.resize(static_cast<std::size_t>(n + 1));
  if (static_cast<int>(c.style.size()) < n + 1) c.style.resize(static_cast<std::size_t>(n + 1));
  for (int k = 1; k <= n; ++k) {
    Pattern& p = c.pat[k - 1];
    p = Pattern{};
    for (int i = 0; i <= 100; ++i) {
      p.X.push_back(10.0f + i);
      p.Y.push_back(100.0f + 10.0f * k + std::sin(0.1f * i));
      p.sigY.push_back(1.0f);
    }
    p.nombre_de_points = 101;
    p.longueur_d_onde = 1.5406f;
    p.file.short_name = "run " + std::to_string(k) + " at 300 K.xy";
  }
  c.nb_patterns = c.nb_selected_patterns = n;
  c.selected_pattern = n ? 1 : 0;
  c.data_read_ok = n > 0;
  if (n) dessin(c);
  return c;
}

class Dialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(rwkit::initialise_kit());
    fs::create_directories(shots);
  }
  void answer(const std::vector<Answer>& a) { rwkit::set_dialog_answers(a); }
  // Every answer was taken and none failed.
  void done() {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    messages = rwkit::dialog_messages();
    rwkit::end_dialog_answers();
  }
  // The kit's refusals of the answers before the last done().
  std::vector<std::string> messages;
  bool refused_with(const std::string& text) {
    for (const auto& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  void TearDown() override { rwkit::end_dialog_answers(); }
};

}  // namespace

TEST_F(Dialogs, ShortestNumberTexts) {
  const std::pair<double, const char*> cases[] = {{3, "3"}, {0.05, "0.05"}, {0.008, "0.008"}, {-2.5, "-2.5"},
                                                  {1.5406, "1.5406"}, {0, "0"}, {20, "20"}, {0.1875, "0.1875"},
                                                  // single-precision values with the decimals single precision holds
                                                  {0.6f, "0.60000002"}, {1.3f, "1.29999995"}, {8.07f, "8.0699997"},
                                                  {-0.3f, "-0.30000001"}, {0.7f, "0.7"}, {-3.0f, "-3"}, {0.6, "0.6"}};
  for (const auto& [v, t] : cases) EXPECT_EQ(transf_variable_text_formate(v), t) << v;
  Cardomex c = run_with(2);
  EXPECT_EQ(pattern_label(c, 2), "  2- run 2 at 300 K.xy");
}

// The multi-file selection: the list the program receives equals the
// selection, for 2 and 50 files with blanks in their names; one file shows
// no dialog.
TEST_F(Dialogs, MultiFileSelection) {
  {
    Cardomex c = run_with(2);
    const fs::path log = fs::temp_directory_path() / ("cardomex_select_log_" + std::to_string(::getpid()));
    fs::remove(log);
    c.log_window_on = true, c.log_file_name = log.string();
    answer({{{{1, "0"}}, End::Press, 3, shot("select_2")}});
    EXPECT_EQ(rw_control(c, 113), 1);
    done();
    {
      std::ifstream in(log);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // each label in a field of 32 characters
      const std::string pad(32 - std::string("run 1 at 300 K.xy").size(), ' ');
      EXPECT_EQ(text, " \n > Select files to plot:\n           run 1 at 300 K.xy" + pad + ": N\n           run 2 at 300 K.xy" +
                          pad + ": Y\n");
      fs::remove(log);
    }
    EXPECT_TRUE(c.dlg.selection_ok);
    EXPECT_FALSE(c.pat[0].trace_pattern);
    EXPECT_TRUE(c.pat[1].trace_pattern);
    EXPECT_EQ(c.nb_selected_patterns, 1);
    EXPECT_EQ(c.selected_pattern, 2);
    EXPECT_EQ(c.title, "") << "a new choice blanks the title";
  }
  {
    Cardomex c = run_with(50);
    std::vector<std::pair<int, std::string>> values;
    std::vector<int> chosen = {3, 17, 21, 40, 50};
    for (int k = 1; k <= 50; ++k) values.emplace_back(k, std::find(chosen.begin(), chosen.end(), k) != chosen.end() ? "1" : "0");
    answer({{values, End::Press, 51, shot("select_50")}});
    EXPECT_EQ(rw_control(c, 113), 1);
    done();
    std::vector<int> got;
    for (int k = 1; k <= 50; ++k)
      if (c.pat[k - 1].trace_pattern) got.push_back(k);
    EXPECT_EQ(got, chosen);
    EXPECT_EQ(c.nb_selected_patterns, 5);
    EXPECT_EQ(c.selected_pattern, 3);
    // Cancel: the flags stay, the count is the loaded files'.
    answer({{{{1, "1"}}, End::Press, 52}});
    EXPECT_EQ(rw_control(c, 113), 1);
    done();
    EXPECT_FALSE(c.pat[0].trace_pattern);
    EXPECT_EQ(c.nb_selected_patterns, 50);
  }
  {
    Cardomex c = run_with(1);
    answer({});
    EXPECT_EQ(rw_control(c, 113), 1);
    done();
    EXPECT_TRUE(c.pat[0].trace_pattern) << "one file: nothing to choose";
  }
}

// A loaded pattern and a computed one: Cancel counts the loaded file and
// names the plot after the current pattern (not over a reflection curve);
// OK with no box ticked keeps the current pattern and the title.
TEST_F(Dialogs, SelectionOfALoadedAndAComputedPattern) {
  for (const bool hkl : {false, true}) {
    Cardomex c = run_with(2);
    c.nb_patterns = 1, c.nb_calculated_patterns = 1, c.nb_selected_patterns = 2;
    c.pat[1].file.short_name = "difference";
    c.selected_pattern = 2;
    c.title = "before";
    c.dlg.seq_hkl_plot = hkl;
    answer({{{}, End::Press, 4}});
    dialob_box_select_files_nb_item(c, 4);
    done();
    EXPECT_FALSE(c.dlg.selection_ok);
    EXPECT_EQ(c.nb_selected_patterns, 1) << "the loaded files, without the computed one";
    EXPECT_EQ(c.title, hkl ? "before" : "difference");
  }
  Cardomex c = run_with(2);
  c.selected_pattern = 2;
  c.title = "kept";
  answer({{{{1, "0"}, {2, "0"}}, End::Press, 3}});
  dialob_box_select_files_nb_item(c, 4);
  done();
  EXPECT_TRUE(c.dlg.selection_ok);
  EXPECT_EQ(c.nb_selected_patterns, 0);
  EXPECT_FALSE(c.pat[0].trace_pattern || c.pat[1].trace_pattern);
  EXPECT_EQ(c.selected_pattern, 2);
  EXPECT_EQ(c.title, "kept");
}

// OK and Cancel sit on the row under the last check box, in its column: under
// the second box of two, beside the first column when a 21st box opens the
// second. The dialog is as wide as its columns: one width per column.
TEST_F(Dialogs, SelectionButtonsUnderTheLastBox) {
  std::map<int, int> width;
  for (const int n : {2, 21}) {
    Cardomex c = run_with(n);
    QPoint first, second, last, ok;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (!w->findChildren<QCheckBox*>().isEmpty()) width[n] = w->width();
        for (QCheckBox* b : w->findChildren<QCheckBox*>()) {
          const std::string t = b->text().toStdString();
          if (t.rfind("  1-", 0) == 0) first = b->mapToGlobal(QPoint(0, 0));
          if (t.rfind("  2-", 0) == 0) second = b->mapToGlobal(QPoint(0, 0));
          if (t.rfind(std::string(n < 10 ? "  " : " ") + std::to_string(n) + "-", 0) == 0) last = b->mapToGlobal(QPoint(0, 0));
        }
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->text() == "OK") ok = b->mapToGlobal(QPoint(0, 0));
      }
    });
    answer({{{}, End::Press, n + 2}});
    dialob_box_select_files_nb_item(c, n + 2);
    done();
    const int row = second.y() - first.y();
    ASSERT_GT(row, 0);
    EXPECT_GT(ok.y(), last.y()) << n;
    EXPECT_LT(ok.y() - last.y(), 3 * row) << n << ": one row under the last box";
    EXPECT_EQ(ok.x(), last.x()) << n << ": at the left edge of the last box's column";
  }
  ASSERT_GT(width[2], 0);
  EXPECT_NEAR(width[21], 2 * width[2], 1) << "two columns (dialog units rounded to pixels)";
}

// The excluded regions logged: their count, then each region's limits; a
// count of 0 is logged too.
TEST_F(Dialogs, ExcludedRegionsLogged) {
  Cardomex c = run_with(1);
  const fs::path log = fs::temp_directory_path() / ("cardomex_excluded_log_" + std::to_string(::getpid()));
  fs::remove(log);
  c.log_window_on = true, c.log_file_name = log.string();
  answer({{{{2, "0"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(c, 216), 1);
  done();
  answer({{{{2, "2"}}, End::Press, 3}, {{{4, "20"}, {5, "25"}, {7, "30"}, {8, "40"}}, End::Press, 9}});
  EXPECT_EQ(rw_control(c, 216), 1);
  done();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, " \n > Excluded regions:       0\n \n > Excluded regions:       2\n    20.0000   25.0000\n"
                  "    30.0000   40.0000\n");
  fs::remove(log);
}

// The labels of the column dialog keep the pattern number right-aligned in
// three places.
TEST_F(Dialogs, ColumnLabelsKeepTheNumberRightAligned) {
  Cardomex c = run_with(2);
  c.dlg.columns_file = true;
  std::vector<std::string> shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QLabel* l : w->findChildren<QLabel*>()) shown.push_back(l->text().toStdString());
  });
  answer({{{}, End::Press, 5}});
  dialog_box_select_files(c);
  done();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "  1- run 1 at 300 K.xy"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "  2- run 2 at 300 K.xy"), shown.end());
}

// Select files names the columns while the patterns are the columns of the
// file last read, the files otherwise.
TEST_F(Dialogs, SelectFilesTitleNamesTheColumnsOfAMulticolumnFile) {
  for (const bool columns : {true, false}) {
    Cardomex c = run_with(3);
    c.multi_column_read = columns;
    std::vector<std::string> titles;
    QObject guard;  // takes a timer that never fired away with the test
    QTimer::singleShot(0, &guard, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
    });
    answer({{{}, End::Escape}});
    EXPECT_EQ(rw_control(c, 113), 1);
    done();
    const std::string want = columns ? "Select columns to plot -" : "Select files to plot -";
    EXPECT_NE(std::find(titles.begin(), titles.end(), want), titles.end()) << columns;
  }
}

// A file of several columns named on the command line asks, as from the
// menu, which columns to plot; unattended, it asks nothing.
TEST_F(Dialogs, CommandLineColumnsFileAsksTheColumns) {
  const fs::path file = fs::temp_directory_path() / ("cardomex_columns_" + std::to_string(::getpid()) + ".dat");
  std::ofstream(file) << "1 10 20 30\n2 11 21 31\n3 12 22 32\n";
  for (const bool someone : {true, false}) {
    wkit::Script script;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("snapshot 0 none.png\n", script, why)) << why;
    if (someone) wkit::set_script(script);
    Cardomex c = run_with(0);
    c.command_line_plot = true;
    c.current_file = file.string();
    c.current_format = 1;
    std::vector<std::string> titles;
    QObject guard;  // takes a timer that never fired away with the test
    QTimer::singleShot(0, &guard, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
    });
    if (someone) answer({{{}, End::Escape}});
    lecture_fichier(c);
    if (someone) done();
    wkit::end_script();
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.nb_patterns, 3);
    EXPECT_EQ(c.pat[2].file.short_name, "column  4");
    const bool asked = std::find(titles.begin(), titles.end(), "Select columns to plot -") != titles.end();
    EXPECT_EQ(asked, someone);
  }
  fs::remove(file);
}

// The XY range labels name 2theta only for the x legend "2 Theta (deg.)"
// as it stands (leading blanks count); the extension prompt shows the
// extension with its leading blanks.
TEST_F(Dialogs, XyLabelsAndExtensionFieldAsTheyStand) {
  Cardomex c = run_with(1);
  std::vector<std::string> shown;
  auto grab = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        for (QLabel* l : w->findChildren<QLabel*>()) shown.push_back(l->text().toStdString());
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) shown.push_back(e->text().toStdString());
      }
    });
  };
  int header = 0, esd = 0;
  for (const char* legend : {"2 Theta (deg.)   ", " 2 Theta (deg.)"}) {
    c.x_legend = legend;
    shown.clear();
    grab();
    answer({{{}, End::Escape}});
    dialog_box_2theta_limits_xy(c, header, esd);
    done();
    const bool named = std::any_of(shown.begin(), shown.end(), [](const std::string& t) { return t.rfind("2Theta_min (", 0) == 0; });
    EXPECT_EQ(named, legend[0] == '2') << legend;
  }
  std::string e = " *.dat   ";
  shown.clear();
  grab();
  answer({{{}, End::Escape}});
  get_extension_box(c, e);
  done();
  EXPECT_NE(std::find(shown.begin(), shown.end(), " *.dat"), shown.end());
}

TEST_F(Dialogs, ColumnsDialogAndExtension) {
  Cardomex c = run_with(3);
  c.dlg.columns_file = true;
  answer({{{{3, "0"}}, End::Press, 7, shot("columns")}});
  dialog_box_select_files(c);
  done();
  EXPECT_TRUE(c.pat[0].trace_pattern);
  EXPECT_FALSE(c.pat[1].trace_pattern) << "check box 2i-1 stands for pattern i";
  EXPECT_EQ(c.nb_selected_patterns, 2);
  const std::pair<const char*, const char*> ext[] = {{"dat", "*.dat"}, {".dat", "*.dat"}, {"*.dat", "*.dat"},
                                                     {"dat;xy", "*.dat"}, {"dat xy", "*.dat"}, {"*", "*.*"},
                                                     {"dat/xy", "*.dat"}, {"'d/t'", "*.d/t"}};
  for (const auto& [typed, want] : ext) {
    std::string e = "*.old";
    answer({{{{2, typed}}, End::Press, 3}});
    get_extension_box(c, e);
    done();
    EXPECT_TRUE(c.dlg.lecture_ok) << typed;
    EXPECT_EQ(e, want) << typed;
  }
  std::string e = "*.old";
  answer({{{{2, ""}}, End::Press, 3}});
  get_extension_box(c, e);
  done();
  EXPECT_FALSE(c.dlg.lecture_ok);
  EXPECT_EQ(e, "*.old") << "an empty field keeps the extension";
}

TEST_F(Dialogs, Formats) {
  Cardomex c = run_with(1);
  File_Filter f;
  answer({{{{13, "1"}}, End::Press, 19, shot("format")}});  // radio 11: "11. GSAS data"
  dialog_box_format(c, f);
  done();
  EXPECT_EQ(c.dlg.numero_format, 11);
  EXPECT_EQ(c.default_format_pattern, 11);
  EXPECT_EQ(f.pattern, "*.DAT;*.GSS;*.GSA");
  answer({{{}, End::Escape, 0}});
  dialog_box_format(c, f);
  done();
  EXPECT_EQ(c.dlg.numero_format, 0) << "Cancel abandons the open";
  EXPECT_EQ(c.dlg.format_items[0][12].options.state, 1) << "the next opening preselects 11";
  Cardomex kept = run_with(0);
  kept.default_format_pattern = 16;  // as the settings file left it
  answer({{{}, End::Escape, 0}});
  dialog_box_format(kept, f);
  done();
  EXPECT_EQ(kept.dlg.format_items[0][17].options.state, 1) << "the kept format is preselected";
  answer({{{{8, "1"}}, End::Press, 11}});
  dialog_box_format_raw_data(c, f);
  done();
  EXPECT_EQ(c.dlg.numero_format, 56);
  EXPECT_NE(settings_text(c).find("[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n    11  56 101\n"),
            std::string::npos)
      << "the choices are kept in the settings";
  EXPECT_EQ(f.pattern, "*.UXD");
  answer({{{{8, "1"}}, End::Press, 10}});
  select_rietveld_format(c, f);
  done();
  EXPECT_EQ(c.dlg.numero_format, 105);
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(c.dlg.rietveld_kind[5], 1);
  EXPECT_EQ(c.dlg.rietveld_kind[1], 0);
}

TEST_F(Dialogs, GsasKindsAreNotMixed) {
  // GSAS: time of flight after constant-wavelength data is refused.
  Cardomex two = run_with(2);
  two.dlg.lecture_ok = true;
  answer({{{{2, "1"}}, End::Press, 3}});
  testing::internal::CaptureStderr();
  dialog_box_2theta_tof(two);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Time of flight data cannot be mixed"), std::string::npos);
  done();
  EXPECT_FALSE(two.dlg.lecture_ok);
  EXPECT_FALSE(two.x_is_tof);
}

// A time-of-flight GSAS file read beside a constant-wavelength pattern is
// refused and not loaded; read as the only pattern it makes the data TOF.
TEST_F(Dialogs, GsasTimeOfFlightBesideConstantWavelengthIsNotLoaded) {
  const fs::path file = fs::temp_directory_path() / ("cardomex_tof_" + std::to_string(::getpid()) + ".gsa");
  std::ofstream(file) << "title\nBANK 1 2 1 CONST 20000 10 0 0 ESD\n     100      10     200      20\n";
  for (const int held : {1, 0}) {
    wkit::Script script;
    std::string why;
    const std::string box = held ? "box 1 ! Time of flight data cannot be mixed with constant wavelength data !\n" : "";
    ASSERT_TRUE(wkit::parse_script(box + "snapshot 0 none.png\n", script, why)) << why;
    wkit::set_script(script);
    Cardomex c = run_with(held);
    c.current_file = file.string();
    c.current_format = 11;
    answer({{{{2, "1"}}, End::Press, 3}});  // "Time of flight data"
    lecture_fichier(c);
    done();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(c.data_read_ok, !held) << held;
    EXPECT_EQ(c.nb_patterns, 1) << held;
    EXPECT_EQ(c.x_is_tof, !held) << held;
  }
  fs::remove(file);
}

TEST_F(Dialogs, NormalisationAndCounts) {
  Cardomex c = run_with(1);
  int normalised = 7;
  answer({{{{2, "1"}}, End::Press, 3}, {{}, End::Press, 4}});
  instrm11_data_type(c, normalised);
  EXPECT_EQ(normalised, 0);
  instrm11_data_type(c, normalised);
  done();
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_EQ(normalised, 0);
  int cps = 1;
  std::vector<std::string> titles;
  QObject guard;  // takes a timer that never fired away with the test
  QTimer::singleShot(0, &guard, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
  });
  answer({{{}, End::Press, 4, shot("cps")}});
  dialog_box_cps(c, cps, "  XRDML file :  ");
  done();
  EXPECT_EQ(cps, 1);
  EXPECT_FALSE(c.dlg.dialog_accepted);
  // the caller's title without its trailing blanks, its leading ones kept
  EXPECT_NE(std::find(titles.begin(), titles.end(), "  XRDML file :"), titles.end());
}

TEST_F(Dialogs, SectionsOfMultiCounterData) {
  Cardomex c = run_with(70);
  // every section ticked at first; all but 2 and 5 unticked
  answer({{{{1, "0"}, {3, "0"}, {4, "0"}, {6, "0"}, {7, "0"}}, End::Press, 8, shot("sections")}});
  dialog_box_select_sections(c);
  done();
  EXPECT_EQ(c.dlg.nb_sections, 2);
  EXPECT_EQ(c.title, "Sections no: 2,5");
  for (int p = 1; p <= 70; ++p) EXPECT_EQ(c.pat[p - 1].trace_pattern, (p >= 11 && p <= 20) || (p >= 41 && p <= 50)) << p;
  answer({{{{2, "0"}, {5, "0"}, {3, "1"}}, End::Press, 8}});
  dialog_box_select_sections(c);
  done();
  EXPECT_EQ(c.title, "Section no:  3");
  EXPECT_EQ(c.dlg.section_number, 3);
  c.multi_detector_data = true;  // as the 70-counter reader leaves it
  answer({{{{5, "0"}}, End::Press, 11}});  // counters 21-30: 25 unticked
  EXPECT_EQ(rw_control(c, 113), 1);
  done();
  EXPECT_EQ(c.nb_selected_patterns, 9);
  EXPECT_FALSE(c.pat[24].trace_pattern);
  // One section chosen earlier, other data now: Select files lists the files.
  Cardomex other = run_with(2);
  other.dlg.nb_sections = 1, other.dlg.section_number = 3;
  std::vector<std::string> titles;
  QObject guard;  // takes a timer that never fired away with the test
  QTimer::singleShot(0, &guard, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
  });
  answer({{{}, End::Escape}});
  EXPECT_EQ(rw_control(other, 113), 1);
  done();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Select files to plot -"), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "- Select detectors to plot - "), titles.end());
}

// OK with no section ticked clears every flag and keeps the count; the title
// keeps the list of the earlier opening, whatever the title became since.
TEST_F(Dialogs, SectionsNoneTickedKeepTheEarlierList) {
  Cardomex c = run_with(70);
  answer({{{{1, "0"}, {3, "0"}, {4, "0"}, {6, "0"}, {7, "0"}}, End::Press, 8},
          {{{2, "0"}, {5, "0"}}, End::Press, 8},
          {{{1, "1"}, {2, "1"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, "1"}}, End::Press, 8}});
  dialog_box_select_sections(c);
  c.title.clear();  // as Select files leaves it
  dialog_box_select_sections(c);
  EXPECT_EQ(c.dlg.nb_sections, 2);
  EXPECT_EQ(c.title, "Sections no: 2,5");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.dlg.trace_section[i], 0) << i;
  for (int p = 1; p <= 70; ++p) EXPECT_FALSE(c.pat[p - 1].trace_pattern) << p;
  dialog_box_select_sections(c);
  done();
  EXPECT_EQ(c.dlg.nb_sections, 7);
  EXPECT_EQ(c.title, "") << "all seven: a blank title";
}

TEST_F(Dialogs, SaveInstrm0Range) {
  Cardomex c = run_with(1);
  int layout = -1;
  answer({{{{2, "9.99"}}, End::Press, 9, shot("instrm0")}});
  dialog_box_2theta_limits(c, layout);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted) << "within one step below the data";
  EXPECT_EQ(layout, 1);
}

TEST_F(Dialogs, SaveRangesRefused) {
  Cardomex c = run_with(1);
  int layout = -1;
  answer({{{{2, "8.9"}}, End::Press, 9}});
  testing::internal::CaptureStderr();
  dialog_box_2theta_limits(c, layout);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("!! 2theta_min < 8.9 !!"), std::string::npos);
  done();
  EXPECT_FALSE(c.dlg.dialog_accepted);
}

// The range fields show their numbers in fixed point with their leading
// blanks (F12.6 and F10.5), and a refusal quotes the field as it stands.
TEST_F(Dialogs, SaveRangeFieldsKeepTheirLeadingBlanks) {
  Cardomex c = run_with(1);
  c.pat[0].nombre_de_points = 1;  // no step
  c.data_x_min = 3.0e-7f, c.data_x_max = 100;
  int layout = -1;
  std::vector<std::string> shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QLineEdit* e : w->findChildren<QLineEdit*>()) shown.push_back(e->text().toStdString());
  });
  answer({{{{2, "    0.0000001"}}, End::Press, 9}});
  testing::internal::CaptureStderr();
  dialog_box_2theta_limits(c, layout);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" !! 2theta_min <     0.0000001 !!"), std::string::npos) << err;
  done();
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "  100.000000"), shown.end());
  Cardomex x = run_with(1);
  x.dlg.x_min_save = 150, x.dlg.x_max_save = 200;
  int header = 0, esd = 0;
  answer({{{}, End::Press, 7}});
  testing::internal::CaptureStderr();
  dialog_box_2theta_limits_xy(x, header, esd);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" !! 2theta_min >  150.00000 !!"), std::string::npos) << err;
  done();
  EXPECT_FALSE(x.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(x.dlg.x_min_save, 150) << "an untouched field keeps its value";
}

// Times of flight too wide for the F10.5 and F12.6 fields are shown in as
// many columns as they need: OK on the untouched dialog keeps them.
TEST_F(Dialogs, SaveRangeFieldsHoldLargeTimesOfFlight) {
  Cardomex c = run_with(1);
  c.x_legend = "t.o.f. (microsec.)";
  c.data_x_min = 1000, c.data_x_max = 20000;
  c.dlg.x_min_save = c.dlg.x_max_save = 0;
  int header = 0, esd = 0;
  answer({{{}, End::Press, 7}});
  dialog_box_2theta_limits_xy(c, header, esd);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.x_max_save, 20000);
  Cardomex w = run_with(1);
  w.pat[0].nombre_de_points = 2;
  w.data_x_min = 1000, w.data_x_max = 150000;
  int layout = -1;
  answer({{{}, End::Press, 9}});
  dialog_box_2theta_limits(w, layout);
  done();
  EXPECT_TRUE(w.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(w.dlg.x_max_save, 150000);
  EXPECT_FLOAT_EQ(w.dlg.x_step_save, 149000);
}

// An XY range shown rounded to five decimals: OK on the untouched fields
// keeps the data's own limits (no refusal, no last point lost); a typed
// value is read as typed.
TEST_F(Dialogs, SaveXyUntouchedRangeKeepsTheDataLimits) {
  Cardomex c = run_with(1);
  c.x_legend = "d (\u00c5)";
  c.data_x_min = 0.823454f, c.data_x_max = 3.123454f;
  c.dlg.x_min_save = c.dlg.x_max_save = 0;
  int header = 0, esd = 0;
  answer({{{}, End::Press, 7}});
  dialog_box_2theta_limits_xy(c, header, esd);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.x_min_save, 0.823454f);
  EXPECT_FLOAT_EQ(c.dlg.x_max_save, 3.123454f);
  answer({{{{2, "0.9"}}, End::Press, 7}});
  dialog_box_2theta_limits_xy(c, header, esd);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.x_min_save, 0.9f);
  EXPECT_FLOAT_EQ(c.dlg.x_max_save, 3.123454f);
}

// An INSTRM_0 range shown in six decimals: OK on the untouched fields keeps
// the data's limits and step (a step of seven significant decimals would
// otherwise move the grid off the points over the pattern).
TEST_F(Dialogs, SaveInstrm0UntouchedRangeKeepsTheDataStep) {
  Cardomex c = run_with(1);
  c.pat[0].nombre_de_points = 6001;
  c.data_x_min = 10.0f, c.data_x_max = 10.0f + 6000 * 0.0131303f;
  const float step = (c.data_x_max - c.data_x_min) / 6000.0f;
  int layout = -1;
  answer({{{}, End::Press, 9}});
  dialog_box_2theta_limits(c, layout);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.x_min_save, c.data_x_min);
  EXPECT_EQ(c.dlg.x_max_save, c.data_x_max);
  EXPECT_EQ(c.dlg.x_step_save, step);
  answer({{{{6, "0.02"}}, End::Press, 9}});
  dialog_box_2theta_limits(c, layout);
  done();
  EXPECT_FLOAT_EQ(c.dlg.x_step_save, 0.02f) << "a typed step is read as typed";
  EXPECT_EQ(c.dlg.x_max_save, c.data_x_max);
}

TEST_F(Dialogs, SaveXyAndColumns) {
  Cardomex c = run_with(1);
  int header = 0, esd = 1;
  answer({{{{2, "20"}, {4, "200"}, {6, "1"}}, End::Press, 7}});
  c.dlg.x_min_save = c.dlg.x_max_save = 0;
  dialog_box_2theta_limits_xy(c, header, esd);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted) << "the maximum is not held to the data";
  EXPECT_EQ(header, 1);
  EXPECT_EQ(esd, 1);
  // The box opens unticked each time: an untouched OK saves no esd's.
  answer({{{}, End::Press, 7}});
  dialog_box_2theta_limits_xy(c, header, esd);
  done();
  EXPECT_EQ(esd, 0);
  std::vector<int> xs, ys;
  Cardomex three = run_with(3);
  three.pat[2].trace_pattern = false;
  answer({{{}, End::Press, 11, shot("save_columns")}});
  save_colonnes_dialog_box(three, xs, ys);
  done();
  EXPECT_EQ(xs, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(ys, (std::vector<int>{1, 1, 0}));
}

// The XYY column dialog: drawn patterns start ticked, names cut to 22
// characters; a second opening for as many patterns shows the ticks and
// labels as last left, another count builds it again from the drawn flags.
TEST_F(Dialogs, XyyColumnsKeptWhileTheCountStays) {
  Cardomex c = run_with(3);
  c.pat[0].file.short_name = "abcdefghijklmnopqrstuvwxyz.xy";
  c.pat[1].trace_pattern = false;
  std::vector<std::string> shown;
  std::string title;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && !w->findChildren<QCheckBox*>().empty()) title = w->windowTitle().toStdString();
      for (QLabel* l : w->findChildren<QLabel*>()) shown.push_back(l->text().toStdString());
    }
  });
  std::vector<int> ys;
  answer({{{}, End::Press, 8}});
  save_colonnes_yy_dialog_box(c, ys);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(ys, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(title, "Select Y columns to save:");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Y"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "  1- abcdefghijklmnopqrstuv"), shown.end());
  answer({{{{3, "0"}}, End::Press, 8}});
  save_colonnes_yy_dialog_box(c, ys);
  done();
  EXPECT_EQ(ys, (std::vector<int>{0, 0, 1}));
  // other files of the same count: the ticks as left
  for (Pattern& p : c.pat) p.trace_pattern = true;
  answer({{{}, End::Press, 8}});
  save_colonnes_yy_dialog_box(c, ys);
  done();
  EXPECT_EQ(ys, (std::vector<int>{0, 0, 1}));
  // the multicolumn dialog keeps its own items
  std::vector<int> xs;
  answer({{{}, End::Press, 11}});
  save_colonnes_dialog_box(c, xs, ys);
  done();
  EXPECT_EQ(xs, (std::vector<int>{1, 1, 1}));
  Cardomex four = run_with(4);
  four.pat[3].trace_pattern = false;
  four.dlg.yy_columns_items = c.dlg.yy_columns_items;
  answer({{{}, End::Press, 10}});
  save_colonnes_yy_dialog_box(four, ys);
  done();
  EXPECT_EQ(ys, (std::vector<int>{1, 1, 1, 0})) << "four patterns: built again";
}

TEST_F(Dialogs, NoColumnChosen) {
  std::vector<int> xs, ys;
  Cardomex three = run_with(3);
  answer({{{{3, "0"}, {4, "0"}, {6, "0"}, {7, "0"}, {9, "0"}, {10, "0"}}, End::Press, 11}});
  testing::internal::CaptureStderr();
  save_colonnes_dialog_box(three, xs, ys);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("! No selected column !"), std::string::npos);
  done();
  EXPECT_FALSE(three.dlg.dialog_accepted);
}

// Styles through the menu: the scope dialog, then the dialog of each pattern.
TEST_F(Dialogs, PatternStyles) {
  Cardomex c = run_with(3);
  c.pat[2].trace_pattern = false;
  // Same style for all drawn patterns: dashed.
  answer({{{}, End::Press, 4, shot("scope")}, {{{4, "1"}}, End::Press, 8, shot("style")}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  EXPECT_EQ(c.style[0].style, 2);
  EXPECT_EQ(c.style[1].style, 2);
  EXPECT_NE(c.style[2].style, 2) << "a pattern not drawn keeps its style";
  // Pen width pattern by pattern: 7 is refused at the field with the range.
  answer({{{{2, "1"}}, End::Press, 4},
          {{{2, "7"}}, End::Press, 3, shot("pen_width")},
          {{{2, "3"}}, End::Press, 3},
          {{}, End::Press, 4}});
  EXPECT_EQ(rw_control(c, 311), 1);
  done();
  EXPECT_TRUE(refused_with("from 1 to 5")) << "the range is named";
  EXPECT_EQ(c.style[0].pen_width, 3);
  EXPECT_FALSE(c.dlg.pen_width_changed) << "the last dialog of the sequence was cancelled";
  // Marker of one particular pattern: a filled square of size 2.5.
  answer({{{{3, "1"}}, End::Press, 4}, {{{2, "2"}}, End::Press, 3}, {{{8, "1"}, {11, "2.5"}}, End::Press, 12, shot("marker")}});
  EXPECT_EQ(rw_control(c, 309), 1);
  done();
  EXPECT_EQ(c.style[1].marker, 7);
  EXPECT_FLOAT_EQ(c.style[1].size, 2.5f);
  answer({{{{3, "1"}}, End::Press, 4}, {{{2, "9"}}, End::Press, 3}, {{}, End::Press, 4}});
  EXPECT_EQ(rw_control(c, 309), 1) << "a pattern number beyond the files is refused at the field";
  done();
  EXPECT_TRUE(refused_with("from 1 to 3"));
}

// The style and pen-width logs name the pattern with the leading blanks of
// its name: the style's line right-aligned in 24 places, the width's after
// the number.
TEST_F(Dialogs, StyleAndPenWidthLogsKeepTheNamesLeadingBlanks) {
  Cardomex c = run_with(1);
  c.pat[0].file.short_name = "  lead.xy";
  const fs::path log = fs::temp_directory_path() / ("cardomex_style_log_" + std::to_string(::getpid()));
  fs::remove(log);
  c.log_window_on = true, c.log_file_name = log.string();
  answer({{{{4, "1"}}, End::Press, 8}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  answer({{{{2, "3"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(c, 311), 1);
  done();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string style = "          1 " + std::string(15, ' ') + "  lead.xy" + std::string(13, ' ') + "Dashed line";
  EXPECT_NE(text.find(" " + style + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" " + std::string(10, ' ') + "  1  lead.xy   3\n"), std::string::npos) << text;
  fs::remove(log);
}

// A style or marker outside the lists (from a plot file) leaves every button
// off: OK keeps one pattern's value but still redraws; for all patterns the
// dialog's last choice (none yet: 0) is given.
TEST_F(Dialogs, StyleOutsideTheLists) {
  Cardomex c = run_with(2);
  c.style[0].style = 9, c.style[0].marker = 12;
  c.pat[1].trace_pattern = false;
  answer({{{}, End::Press, 8}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  EXPECT_EQ(c.style[0].style, 9) << "no button on: the style stays";
  EXPECT_TRUE(c.dlg.style_changed) << "OK redraws";
  c.pat[1].trace_pattern = true;
  c.style[1].style = 9;
  answer({{{}, End::Press, 4}, {{}, End::Press, 8}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  EXPECT_EQ(c.style[0].style, 0) << "no choice yet in this dialog";
  EXPECT_EQ(c.style[1].style, 0);
  answer({{{}, End::Press, 4}, {{{5, "1"}}, End::Press, 8}});  // dotted for both
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  c.style[0].style = c.style[1].style = 9;
  answer({{{}, End::Press, 4}, {{}, End::Press, 8}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  EXPECT_EQ(c.style[0].style, 3) << "the last choice of the dialog";
  EXPECT_EQ(c.style[1].style, 3);
  // markers: a circle chosen for all, then none on: the circle again
  answer({{{}, End::Press, 4}, {{{5, "1"}, {11, "2"}}, End::Press, 12}});
  EXPECT_EQ(rw_control(c, 309), 1);
  done();
  c.style[0].marker = c.style[1].marker = 12;
  answer({{{}, End::Press, 4}, {{{11, "3"}}, End::Press, 12}});
  EXPECT_EQ(rw_control(c, 309), 1);
  done();
  EXPECT_EQ(c.style[0].marker, 4);
  EXPECT_EQ(c.style[1].marker, 4);
  EXPECT_FLOAT_EQ(c.style[1].size, 3.0f);
}

// A curve is drawn with the attributes the user chose and, for the others,
// the settings' ones, unless a computed curve is held.
TEST_F(Dialogs, ChosenAttributesOverTheSettings) {
  Cardomex c = run_with(2);
  const Plot_Style settings{255, 3, 1.0f, 1, 1}, own{65280, 6, 2.0f, 3, 2};
  c.set_pattern.resize(2);
  c.set_pattern[0] = settings, c.style[0] = own;
  const auto drawn = [&] { return get_plot_features(c, 1).style; };
  EXPECT_EQ(drawn().marker, 3) << "nothing chosen: the settings";
  EXPECT_EQ(drawn().colour, 255);
  // Same line style for all drawn patterns: dotted.
  answer({{{}, End::Press, 4}, {{{5, "1"}}, End::Press, 8}});
  EXPECT_EQ(rw_control(c, 310), 1);
  done();
  const Plot_Style s = drawn();
  EXPECT_EQ(s.style, 3) << "chosen";
  EXPECT_EQ(s.marker, 3);
  EXPECT_FLOAT_EQ(s.size, 1.0f);
  EXPECT_EQ(s.colour, 255);
  EXPECT_EQ(s.pen_width, 1);
  c.nb_calculated_patterns = 1;
  EXPECT_EQ(drawn().marker, 6) << "a computed curve held: the pattern's own";
  EXPECT_EQ(drawn().colour, 65280);
  EXPECT_EQ(drawn().pen_width, 2);
}

TEST_F(Dialogs, FrameAxesAndTexts) {
  Cardomex c = run_with(2);
  answer({{{{2, "0.85"}}, End::Press, 3, shot("frame_width")}, {{{2, "0.5"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(c, 212), 1);
  done();
  EXPECT_TRUE(refused_with("from 0.2 to 0.8"));
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.5f);
  EXPECT_NEAR(c.y_legend_pos[0], 0.17f, 1e-6f);
  answer({{{{2, "0.3"}}, End::Press, 4}});
  EXPECT_EQ(rw_control(c, 212), 1);
  done();
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.5f) << "Cancel keeps the width";
  // Frame features: a bar moved shows its value at once; OK stores it and the sides.
  answer({{{{2, "5"}, {28, "0"}}, End::Press, 32, shot("frame_features")}});
  EXPECT_EQ(rw_control(c, 316), 1);
  done();
  EXPECT_EQ(c.frame_line_thickness, 5);
  EXPECT_EQ(c.gx.major_thickness, 3) << "the bars start at the values in use";
  EXPECT_EQ(c.gy.minor_length, 3);
  EXPECT_FALSE(c.dlg.draw_down_x_line);
  EXPECT_TRUE(c.dlg.draw_up_x_line);
  // Graduations: 4 major X intervals, Y automatic.
  answer({{{{2, "4"}, {5, "0"}, {8, "2"}}, End::Press, 13, shot("graduations")}});
  EXPECT_EQ(rw_control(c, 306), 1);
  done();
  EXPECT_EQ(c.gx.intervals, 4);
  EXPECT_FALSE(c.gx.automatic);
  EXPECT_TRUE(c.gy.automatic);
  EXPECT_EQ(c.gx.minor_intervals, 2);
  EXPECT_NEAR(c.gx.step, 25.0f, 1e-4f) << "the redraw used the four intervals";
  answer({{{{1, "1"}}, End::Press, 3}, {{{2, "1"}}, End::Press, 4}});
  EXPECT_EQ(rw_control(c, 307), 1);
  EXPECT_EQ(rw_control(c, 307), 1);
  done();
  EXPECT_TRUE(c.gx.grid);
  EXPECT_FALSE(c.gy.grid) << "Cancel leaves the grid";
  answer({{{{2, ""}, {6, "Brucite at 300 K"}}, End::Press, 7, shot("legend")}});
  EXPECT_EQ(rw_control(c, 805), 1);
  done();
  EXPECT_EQ(c.x_legend, "");
  EXPECT_EQ(c.title, "Brucite at 300 K");
  answer({{{{2, "0"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(c, 806), 1);
  done();
  EXPECT_TRUE(c.write_x_graduations);
  EXPECT_FALSE(c.write_y_graduations);
  // Focus: an X range; both limits equal are widened.
  answer({{{{2, "20"}, {4, "60"}}, End::Press, 5}, {{{2, "30"}, {4, "30"}}, End::Press, 5}});
  EXPECT_EQ(rw_control(c, 201), 1);
  EXPECT_TRUE(c.focus_active);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 20);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 60);
  EXPECT_EQ(rw_control(c, 201), 1);
  done();
  EXPECT_FLOAT_EQ(c.zoom_xmin, 28.5f);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 31.5f);
}

TEST_F(Dialogs, Zoom) {
  Cardomex c = run_with(1);
  // Window 20-80 in x, graduations 25 to 75 in 5 intervals; Y 100-120.
  answer({{{{3, "20"}, {6, "80"}, {9, "5"}, {10, "0"}, {12, "25"}, {13, "0"}, {15, "75"}, {16, "0"}, {18, "100"},
            {21, "120"}, {33, "2.7"}},
           End::Press, 38, shot("zoom")}});
  EXPECT_EQ(rw_control(c, 202), 1);
  done();
  EXPECT_TRUE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 20);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 80);
  EXPECT_EQ(c.gx.intervals, 5);
  EXPECT_FALSE(c.gx.auto_first);
  EXPECT_FLOAT_EQ(c.gx.first, 25);
  EXPECT_EQ(c.gx.minor_intervals, 2);
  EXPECT_NEAR(c.gx.step, 10.0f, 1e-4f);
}

// A redraw that takes the window from the data again: the zoom dialog opens
// on that window, and OK on it as shown keeps it.
TEST_F(Dialogs, ZoomOpensOnTheWindowOfTheLastRedraw) {
  Cardomex c = run_with(1);
  answer({{{{3, "20"}, {6, "80"}}, End::Press, 38}});
  rw_control(c, 202);
  done();
  ASSERT_FLOAT_EQ(c.zoom_xmin, 20);
  c.zoom_on = false;
  dessin(c);
  const float lo = c.zoom_xmin, hi = c.zoom_xmax;
  ASSERT_LT(lo, 20);
  ASSERT_GT(hi, 80);
  answer({{{}, End::Press, 38}});
  rw_control(c, 202);
  done();
  EXPECT_FLOAT_EQ(c.zoom_xmin, lo);
  EXPECT_FLOAT_EQ(c.zoom_xmax, hi);
  // a Focus keeps its window without a new reading of the data: the zoom
  // dialog still shows the data's window
  answer({{{{2, "30"}, {4, "60"}}, End::Press, 5}, {{}, End::Press, 38}});
  rw_control(c, 201);
  rw_control(c, 202);
  done();
  EXPECT_FLOAT_EQ(c.zoom_xmin, lo);
  EXPECT_FLOAT_EQ(c.zoom_xmax, hi);
}

TEST_F(Dialogs, ZoomRefusals) {
  Cardomex c = run_with(1);
  answer({{{{3, "20"}, {6, "80"}, {10, "0"}, {13, "0"}, {16, "0"}, {12, "25"}, {15, "75"}}, End::Press, 38}});
  rw_control(c, 202);
  done();
  // An emptied graduation with its box unticked stops the taking.
  answer({{{{12, ""}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 202), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Erroneous value for the first X graduation"), std::string::npos);
  done();
  EXPECT_FALSE(c.zoom_on);
  // Identical graduations on X are refused.
  answer({{{{12, "10"}, {15, "10.05"}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  rw_control(c, 202);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("First and last X graduations are identical"), std::string::npos);
  done();
  // Both graduations given, the interval box ticked over an unreadable
  // count: the taking stops without a message.
  answer({{{{12, "25"}, {15, "75"}, {9, "many"}, {10, "1"}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  rw_control(c, 202);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("Erroneous value"), std::string::npos);
  done();
  EXPECT_FALSE(c.zoom_on);
  // An emptied Xmin keeps the value shown at opening.
  answer({{{{13, "1"}, {16, "1"}, {3, ""}}, End::Press, 38}});
  rw_control(c, 202);
  done();
  EXPECT_TRUE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 20);
  // On Y both graduations given over an unreadable count: the count is named.
  answer({{{{27, "100"}, {28, "0"}, {30, "120"}, {31, "0"}, {24, "many"}, {25, "1"}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  rw_control(c, 202);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(" ! Erroneous value for the number of Y intervals !"), std::string::npos);
  done();
  EXPECT_FALSE(c.zoom_on);
  // A stop keeps the limits taken before it: Xmin 30, then an unreadable
  // last X graduation.
  answer({{{{3, "30"}, {6, "70"}, {12, "25"}, {13, "0"}, {15, "?"}, {16, "0"}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  rw_control(c, 202);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Erroneous value for the last X graduation"), std::string::npos);
  done();
  EXPECT_FALSE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 25) << "Xmin taken, then lowered to the first graduation";
  EXPECT_FLOAT_EQ(c.zoom_xmax, 70);
}

// The graduation fields show the counts and values held, also under a
// ticked box: unticking it alone on OK takes them.
TEST_F(Dialogs, ZoomShowsTheGraduationsHeld) {
  Cardomex c = run_with(1);
  ASSERT_TRUE(c.gx.automatic);
  const int n = c.gx.intervals;
  ASSERT_GT(n, 0) << "the redraw counted the automatic intervals";
  answer({{{{10, "0"}}, End::Press, 38}});
  rw_control(c, 202);
  done();
  EXPECT_FALSE(c.gx.automatic);
  EXPECT_EQ(c.gx.intervals, n);
  // a first Y graduation kept from a plot file under its Auto box
  c.gy.first = 105, c.gy.auto_first = true;
  answer({{{{28, "0"}}, End::Press, 38}});
  rw_control(c, 202);
  done();
  EXPECT_FALSE(c.gy.auto_first);
  EXPECT_FLOAT_EQ(c.gy.first, 105);
}

// A stopped step stores nothing, its Auto box neither: the graduation
// stays automatic, the box of an unreadable Xmin as it was.
TEST_F(Dialogs, ZoomStopKeepsTheBoxOfItsStep) {
  Cardomex c = run_with(1);
  ASSERT_TRUE(c.gx.auto_first);
  ASSERT_TRUE(c.dlg.auto_xmin);
  answer({{{{13, "0"}, {12, "?"}}, End::Press, 38}, {{{4, "0"}, {3, "low"}}, End::Press, 38}});
  testing::internal::CaptureStderr();
  rw_control(c, 202);
  rw_control(c, 202);
  const std::string said = testing::internal::GetCapturedStderr();
  done();
  EXPECT_NE(said.find("Erroneous value for the first X graduation"), std::string::npos);
  EXPECT_NE(said.find("Erroneous value for Xmin"), std::string::npos);
  EXPECT_TRUE(c.gx.auto_first);
  EXPECT_FLOAT_EQ(c.gx.first, 0);
  EXPECT_TRUE(c.dlg.auto_xmin);
}

TEST_F(Dialogs, ShiftsAndOffsets) {
  Cardomex c = run_with(3);
  c.pat[1].trace_pattern = false;
  answer({{{{4, "100"}}, End::Press, 5, shot("shifts")}});
  EXPECT_EQ(rw_control(c, 204), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 110);
  EXPECT_FLOAT_EQ(c.pat[1].Y[0], 120) << "a pattern not drawn is not moved";
  EXPECT_FLOAT_EQ(c.pat[2].Y[0], 130 + 200) << "but still counts";
  EXPECT_TRUE(c.dlg.y_shift_applied);
  // Zero shift z2 = 0.1: at 60 degrees x moves by 0.1 cos 30.
  Cardomex z = run_with(1);
  answer({{{{4, "0.1"}}, End::Press, 7, shot("zero_shift")}});
  EXPECT_EQ(rw_control(z, 203), 1);
  done();
  EXPECT_NEAR(z.pat[0].X[50], 60 - 0.1 * std::cos(M_PI / 6), 1e-5);
  EXPECT_NEAR(z.pat[0].X[100], 110 - 0.1 * std::cos(110 * M_PI / 360), 1e-5);
  // Offsets pattern by pattern, Cancel at the second: the first's offsets applied.
  Cardomex o = run_with(3);
  answer({{{{2, "1"}}, End::Press, 4}, {{{2, "0.5"}, {4, "-10"}}, End::Press, 5, shot("offsets")}, {{}, End::Press, 6}});
  EXPECT_EQ(rw_control(o, 205), 1);
  done();
  EXPECT_FLOAT_EQ(o.pat[0].X[0], 10.5f);
  EXPECT_FLOAT_EQ(o.pat[0].Y[0], 100);
  EXPECT_FLOAT_EQ(o.pat[1].X[0], 10) << "the walk stopped";
  // The same offset for every pattern.
  answer({{{}, End::Press, 4}, {{{2, "1"}}, End::Press, 5}});
  EXPECT_EQ(rw_control(o, 205), 1);
  done();
  EXPECT_FLOAT_EQ(o.pat[1].X[0], 11);
  EXPECT_FLOAT_EQ(o.pat[0].X[0], 11.5f);
  // The settings' offsets are each pattern's: the first dialog shows them
  // and every pattern takes them.
  const fs::path dir = fs::temp_directory_path() / ("cardomex_offsets_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "cardomex.set") << "[SHIFT AND OFFSET]\noffset_x        =      0.25000\n"
                                         "offset_y        =     -2.00000\n\n";
  Cardomex t = run_with(3);
  t.settings_file_name = (dir / "cardomex.set").string();
  read_cardomex_set(t, false);
  answer({{{{2, "1"}}, End::Press, 4}, {{}, End::Press, 5}, {{}, End::Press, 6}});
  EXPECT_EQ(rw_control(t, 205), 1);
  done();
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(t.pat[k].X[0], 10.25f) << k;
    EXPECT_FLOAT_EQ(t.pat[k].Y[0], 100 + 10 * (k + 1) - 2.0f) << k;
  }
  fs::remove_all(dir);
}

TEST_F(Dialogs, XSpaceAndWavelength) {
  Cardomex c = run_with(2);
  answer({{{}, End::Press, 4}, {{{2, "0.1"}}, End::Press, 3, shot("wavelength")}});
  EXPECT_EQ(rw_control(c, 501), 1);
  done();
  EXPECT_FALSE(c.dlg.wavelength_ok) << "0.1 is refused";
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.5406f);
  answer({{{}, End::Press, 4}, {{{2, "0.7093"}}, End::Press, 3}});
  rw_control(c, 501);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 0.7093f);
  EXPECT_FLOAT_EQ(c.pat[1].longueur_d_onde, 0.7093f) << "same wavelength for all";
  {
    // Same for all: the plotted patterns take it, a pattern not plotted keeps its own.
    Cardomex h = run_with(3);
    h.pat[1].trace_pattern = false, h.nb_selected_patterns = 2;
    answer({{{}, End::Press, 4}, {{{2, "0.7093"}}, End::Press, 3}});
    rw_control(h, 501);
    done();
    EXPECT_FLOAT_EQ(h.pat[2].longueur_d_onde, 0.7093f);
    EXPECT_FLOAT_EQ(h.pat[1].longueur_d_onde, 1.5406f);
  }
  {
    // One wavelength for each file: a Cancel keeps that pattern's own and
    // the next one is asked.
    Cardomex h = run_with(3);
    answer({{{{2, "1"}}, End::Press, 4}, {{}, End::Escape}, {{{2, "0.7093"}}, End::Press, 3}, {{}, End::Escape}});
    rw_control(h, 501);
    done();
    EXPECT_FLOAT_EQ(h.pat[0].longueur_d_onde, 1.5406f);
    EXPECT_FLOAT_EQ(h.pat[1].longueur_d_onde, 0.7093f);
    EXPECT_FLOAT_EQ(h.pat[2].longueur_d_onde, 1.5406f);
    // A particular file: a Cancel of its number asks the file numbered last.
    h.dlg.selected_file = 3;
    answer({{{{3, "1"}}, End::Press, 4}, {{}, End::Escape}, {{{2, "1.2"}}, End::Press, 3}});
    rw_control(h, 501);
    done();
    EXPECT_FLOAT_EQ(h.pat[2].longueur_d_onde, 1.2f);
    EXPECT_FLOAT_EQ(h.pat[1].longueur_d_onde, 0.7093f);
  }
  // 2theta to d through the X1-to-X2 dialog.
  const float x = c.pat[0].X[20];
  answer({{{{10, "1"}}, End::Press, 13, shot("x1_x2")}});
  EXPECT_EQ(rw_control(c, 507), 1);
  done();
  EXPECT_NEAR(c.pat[0].X[20], 0.7093 / (2 * std::sin(x * M_PI / 360)), 1e-4);
  EXPECT_EQ(c.x_space, 3);
  c.x_is_tof = true, c.x_is_2theta = false;
  answer({{{{2, "0"}}, End::Press, 3}, {{{2, "5000"}}, End::Press, 3}});
  coefficient_passage(c, 1);
  EXPECT_FALSE(c.dlg.coef_ok);
  coefficient_passage(c, 1);
  done();
  EXPECT_TRUE(c.dlg.coef_ok);
  EXPECT_FLOAT_EQ(c.dlg.p1[0], 5000);
  Cardomex k = run_with(1);
  answer({{{{2, "1"}}, End::Press, 5}});
  dialog_box_x_space(k);
  done();
  EXPECT_TRUE(k.x_is_tof);
  EXPECT_EQ(k.x_legend, "t.o.f. (microsec.)");
  // Change X to 2Theta on own x values of no known kind asks their kind.
  Cardomex u = run_with(1);
  u.x_is_2theta = u.x_is_tof = u.x_is_energy = false;
  answer({{{{3, "1"}}, End::Press, 5}});
  EXPECT_EQ(rw_control(u, 502), 1);
  done();
  EXPECT_TRUE(u.x_is_energy);
  EXPECT_EQ(u.x_space, 1);
  // X1 to X2 on x values of no known kind converts nothing, yet redraws.
  Cardomex v = run_with(1);
  v.x_is_2theta = v.x_is_tof = v.x_is_energy = false;
  const float v20 = v.pat[0].X[20];
  v.dlg.zoom_typed = false;
  answer({{{}, End::Press, 13}});
  EXPECT_EQ(rw_control(v, 507), 1);
  done();
  EXPECT_FLOAT_EQ(v.pat[0].X[20], v20);
  EXPECT_TRUE(v.dlg.zoom_typed) << "the plot is redrawn";
  EXPECT_FLOAT_EQ(u.pat[0].X[0], 10.0f) << "nothing converted";
}

TEST_F(Dialogs, SearchParameters) {
  Cardomex c = run_with(3);
  int v = 2;
  answer({{{{2, "11"}}, End::Press, 3}, {{{2, "9"}}, End::Press, 3}});
  dialog_box_enter_integer(c, "excluded regions", v);
  done();
  EXPECT_TRUE(refused_with("from 0 to 10"));
  EXPECT_EQ(v, 9);
  // Excluded regions: 2 regions, the second entered reversed.
  answer({{{{2, "2"}}, End::Press, 3}, {{{4, "20"}, {5, "25"}, {7, "40"}, {8, "30"}}, End::Press, 9, shot("excluded")}});
  EXPECT_EQ(rw_control(c, 216), 1);
  done();
  EXPECT_TRUE(c.dlg.excluded_regions_on);
  EXPECT_FLOAT_EQ(c.dlg.excluded_min[1], 30);
  EXPECT_FLOAT_EQ(c.dlg.excluded_max[1], 40);
  // Every empty limit becomes 0.0 before the first is read, also those after
  // an unreadable one.
  answer({{{{2, "2"}}, End::Press, 3}, {{{4, "abc"}, {7, ""}, {8, ""}}, End::Press, 9}});
  EXPECT_EQ(rw_control(c, 216), 1);
  done();
  EXPECT_FALSE(c.dlg.excluded_regions_on);
  EXPECT_EQ(c.dlg.excluded_items[6].text + " " + c.dlg.excluded_items[7].text, "0.0 0.0");
  // Peak search: noisy data raise the thresholds; a Cu doublet clears the wavelength.
  answer({{{{4, "4"}, {8, "1"}, {14, "1"}}, End::Press, 16, shot("peaks")}});
  dialog_box_peak_thresholds(c);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.peak_threshold, 0.05f);
  EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 10.0f);
  EXPECT_EQ(c.dlg.nb_smoothing_iterations, 50);
  EXPECT_EQ(c.dlg.peak_detection_mode, 2);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 0.0f);
  answer({{{{2, "0.08"}, {4, ""}}, End::Press, 6}});
  dialog_box_background_threshold(c);
  done();
  EXPECT_FALSE(c.dlg.dialog_accepted) << "an empty iterations field";
  EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.08f);
  // The conventional smoothing asks for the iterations the searches use:
  // 3 from the first opening of a search dialog.
  Cardomex one = run_with(1);
  one.room_for_results = true;  // as the reader leaves it with a pattern to spare
  answer({{{}, End::Escape, 0}});
  dialog_box_background_threshold(one);
  done();
  answer({{{}, End::Press, 3}});
  EXPECT_EQ(rw_control(one, 606), 1);
  done();
  EXPECT_NE(one.calc.extra_curve_label.find("with  3 iterations"), std::string::npos) << one.calc.extra_curve_label;
  answer({{{{2, "4"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(one, 606), 1);
  done();
  EXPECT_EQ(one.dlg.nb_smoothing_iterations, 4);
}

// The file number of a one-file setting lies between 1 and the files held;
// the peak search's doublets set the current pattern's wavelength, and its
// fields keep their own texts between openings.
TEST_F(Dialogs, SearchDialogCases) {
  Cardomex three = run_with(3);
  int file = 1;
  answer({{{{2, "4"}}, End::Press, 3}, {{{2, "0"}}, End::Press, 3}, {{{2, "3"}}, End::Press, 3}});
  dialog_box_enter_integer(three, "only_one_file", file);
  done();
  EXPECT_TRUE(refused_with("from 1 to 3"));
  EXPECT_EQ(file, 3);
  EXPECT_TRUE(three.dlg.dialog_accepted);
  const struct {
    const char* radio;  // the radio button ticked (items 7-11)
    int mode;
    float wavelength;
  } doublets[] = {{"7", 1, 1.5406f}, {"9", 3, 0.71354f}, {"10", 4, 1.79278f}, {"11", 5, 1.94002f}};
  for (const auto& d : doublets) {
    Cardomex c = run_with(2);
    c.selected_pattern = 2;
    answer({{{{std::stoi(d.radio), "1"}}, End::Press, 16}});
    dialog_box_peak_thresholds(c);
    done();
    EXPECT_EQ(c.dlg.peak_detection_mode, d.mode) << d.radio;
    EXPECT_FLOAT_EQ(c.pat[1].longueur_d_onde, d.wavelength) << d.radio;
    EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.5406f) << "only the current pattern's";
  }
  Cardomex c = run_with(1);
  // noisy data with a shoulder threshold of 6: kept; the Bragg positions ticked
  answer({{{{4, "6"}, {14, "1"}, {15, "1"}}, End::Press, 16}});
  dialog_box_peak_thresholds(c);
  done();
  EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 6.0f);
  EXPECT_EQ(c.dlg.nb_smoothing_iterations, 50);
  EXPECT_TRUE(c.dlg.display_bragg_positions);
  // 11 iterations become 3, in both dialogs
  answer({{{{13, "11"}, {14, "0"}, {15, "0"}}, End::Press, 16}, {{{4, "11"}}, End::Press, 6}});
  dialog_box_peak_thresholds(c);
  EXPECT_EQ(c.dlg.nb_smoothing_iterations, 3);
  EXPECT_FALSE(c.dlg.display_bragg_positions);
  c.dlg.nb_smoothing_iterations = 7;
  dialog_box_background_threshold(c);
  done();
  EXPECT_EQ(c.dlg.nb_smoothing_iterations, 3);
  // A new background threshold: the peak dialog shows its own last text.
  answer({{{{2, "0.2"}}, End::Press, 6}, {{{8, "1"}, {13, "x"}}, End::Press, 16}});
  dialog_box_background_threshold(c);
  EXPECT_EQ(c.dlg.peak_items[5].text, "0.05");
  dialog_box_peak_thresholds(c);
  done();
  EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.05f) << "the peak dialog's own text read back";
  EXPECT_FALSE(c.dlg.dialog_accepted) << "unreadable iterations";
  EXPECT_EQ(c.dlg.peak_detection_mode, 2) << "the mode stays stored";
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 0.0f);
  // Empty thresholds take their default texts, read back as numbers.
  c.dlg.peak_threshold = c.dlg.shoulder_threshold = c.dlg.background_threshold = 9;
  answer({{{{2, ""}, {4, ""}, {6, ""}, {13, "3"}}, End::Press, 16}});
  dialog_box_peak_thresholds(c);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(c.dlg.peak_items[3].text, "2.");
  EXPECT_FLOAT_EQ(c.dlg.peak_threshold, 0.02f);
  EXPECT_FLOAT_EQ(c.dlg.shoulder_threshold, 2.0f);
  EXPECT_FLOAT_EQ(c.dlg.background_threshold, 0.05f);
}

TEST_F(Dialogs, Resolution) {
  Cardomex c = run_with(1);
  c.dlg.caglioti_z = 0.3f;
  answer({{{{3, "1"}}, End::Press, 14, shot("diffractometer")}});
  dialog_box_diffractometer(c);
  done();
  EXPECT_EQ(c.dlg.diffractometer_choice, 2);
  const rwkit::DialogItems& items = c.dlg.diffractometer_items;
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items[0].kind, rwkit::GROUP_BOX);
  EXPECT_EQ(items[0].text, "X-Rays powder diffractometer:");
  EXPECT_EQ(items[5].text, "Neutron powder diffractometer:");
  EXPECT_TRUE(items[0].options.font && items[5].options.font) << "the two captions in the heading font";
  EXPECT_FLOAT_EQ(c.dlg.caglioti_u, 0.016f);
  EXPECT_FLOAT_EQ(c.dlg.caglioti_z, 0.3f);
  Cardomex own = run_with(1);
  answer({{{{12, "1"}}, End::Press, 14}, {{{4, ""}, {6, ""}, {8, ""}, {10, ""}}, End::Press, 11}});
  dialog_box_diffractometer(own);
  done();
  EXPECT_EQ(own.dlg.diffractometer_choice, 8);
  EXPECT_FLOAT_EQ(own.dlg.caglioti_w, 0.05f);
  float lo = 10, hi = 150;
  answer({{{{12, "120"}, {14, "120.5"}}, End::Press, 15, shot("caglioti")}});
  dialog_box_caglioti_params(own, lo, hi);
  done();
  EXPECT_FLOAT_EQ(lo, 0);
  EXPECT_FLOAT_EQ(hi, 179);
  answer({{{{15, ""}}, End::Press, 20, shot("irf")}});
  dialog_box_irf_hg_hl(own, 1, lo, hi);
  done();
  EXPECT_FALSE(own.dlg.dialog_accepted) << "the Z field has no default";
  // Cancel with the fields cleared: the next opening shows the defaults.
  Cardomex later = run_with(1);
  answer({{{{4, ""}, {6, ""}, {8, ""}, {10, ""}}, End::Escape},
          {{{3, ""}, {5, ""}}, End::Escape}});
  dialog_box_u_v_w(later);
  dialog_box_irf_ireso_4(later, lo, hi);
  done();
  EXPECT_FALSE(later.dlg.dialog_accepted);
  std::vector<std::string> texts;
  for (int f : {4, 6, 8, 10}) texts.push_back(later.dlg.uvw_items[static_cast<std::size_t>(f - 1)].text);
  for (int f : {3, 5}) texts.push_back(later.dlg.irf4_items[static_cast<std::size_t>(f - 1)].text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.0", "0.0", "0.05", "0.0", "0.0", "179."}));
}

TEST_F(Dialogs, ReferenceLines) {
  Cardomex c = run_with(1);
  // The vertical line outside the axis is not accepted, silently: the
  // position is kept, the flag is not; inside it is drawn.
  answer({{{{2, "200"}, {3, "1"}}, End::Press, 4, shot("vertical_line")}, {{{2, "50"}, {3, "1"}}, End::Press, 4}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 219), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("axis range"), std::string::npos);
  EXPECT_FALSE(c.dlg.draw_vertical_line);
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.dlg.x_line_position, 200);
  EXPECT_EQ(rw_control(c, 219), 1);
  done();
  EXPECT_TRUE(c.dlg.draw_vertical_line);
  EXPECT_FLOAT_EQ(c.dlg.x_line_position, 50);
}

TEST_F(Dialogs, LegendPositions) {
  Cardomex c = run_with(1);
  // Main legend centred with a rotation: refused, the file names' values kept.
  answer({{{{13, "-0.5"}, {15, "10"}, {17, "0.3"}}, End::Press, 20, shot("legend_positions")}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 821), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Centered format and non zero rotation"), std::string::npos);
  done();
  EXPECT_FLOAT_EQ(c.title_pos[0], -0.5f);
  EXPECT_FLOAT_EQ(c.title_pos[2], 10);
  EXPECT_FLOAT_EQ(c.names_pos[0], 0.7f);
  // Out of its range after OK: the warning, the taking stops there.
  answer({{{{5, "1.5"}, {6, "0.9"}}, End::Press, 20}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 821), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("!! X position in the 0. - 1. range !!"), std::string::npos);
  done();
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_NE(c.x_legend_pos[1], 0.9f) << "the later fields keep their values";
  answer({{{{5, "0.5"}, {15, "0"}}, End::Press, 20}});
  EXPECT_EQ(rw_control(c, 821), 1);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.x_legend_pos[0], 0.5f);
}

TEST_F(Dialogs, ReflectionTextsPerPhase) {
  Cardomex c = run_with(1);
  // Per phase: only d boxes ticked write positions, not indices.
  answer({{{{5, "1"}, {13, "1"}}, End::Press, 14, shot("reflexion_phases")}});
  reflexion_text_dialog_box3(c, 3);
  done();
  EXPECT_EQ(c.dlg.refl_phase_items.size(), 15u);
  EXPECT_FALSE(c.dlg.write_indices);
  EXPECT_TRUE(c.dlg.write_positions);
  EXPECT_EQ(c.dlg.write_d_reflexion, (std::vector<int>{1, 0, 1}));
}

TEST_F(Dialogs, MicrostructurePlotKinds) {
  Cardomex c = run_with(1);
  answer({{{{1, "1"}}, End::Press, 3}});
  zdvrmic_dialog_box(c);
  answer({{{{2, "1"}}, End::Press, 3}});
  testing::internal::CaptureStderr();
  zdvrmic_dialog_box(c);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("WHP and ASS plots can not be mixed"), std::string::npos);
  done();
  EXPECT_TRUE(c.dlg.whp_plot);
  EXPECT_FALSE(c.dlg.dialog_accepted);
}

TEST_F(Dialogs, LinearFit) {
  Cardomex c = run_with(1);
  Pattern& p = c.pat[0];
  for (int i = 0; i < p.nombre_de_points; ++i) p.Y[i] = 2.0f * p.X[i] + 1.0f;
  p.Y[3] = 500;  // an outlier left out of the fit
  c.current_file = "  lead.dat  ";  // the data file's name keeps its leading blanks
  answer({{{}, End::Press, 2}, {{{4, "0"}}, End::Press, 102, shot("fit_points")}});
  EXPECT_EQ(rw_control(c, 626), 1);
  const std::string report = rwkit::window_text(c.tof.linear_window);
  EXPECT_NE(report.find("    Data file:   lead.dat" + std::string(256 - 25, ' ')), std::string::npos) << report;
  EXPECT_NE(report.find("      a =    2.00000"), std::string::npos) << report;
  EXPECT_NE(report.find("      b =    1.00000"), std::string::npos) << report;
  {
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) EXPECT_EQ(l.size(), 256u) << "[" << l << "]";
  }
  done();
  EXPECT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_NEAR(c.pat[1].Y[0], 1.0f, 1e-3f) << "the line starts at x = 0";
  // With the settings' styles: the points take their micro-structure style.
  read_cardomex_set(c, false);
  definition_couleurs(c);
  c.style[0].marker = 1, c.style[0].style = 1;
  answer({{{}, End::Press, 2}, {{{4, "0"}}, End::Press, 102}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  ASSERT_FALSE(c.MIC_pattern.empty());
  EXPECT_EQ(c.style[0].marker, 5);
  EXPECT_EQ(c.style[0].style, 0);
}

// On a micro-structure plot the fitted line is drawn with its own style (a
// red line, no markers), not with the micro-structure table of its slot, and
// the fitted points keep their micro-structure look.
TEST_F(Dialogs, LinearFitLineOnAMicrostructurePlot) {
  Cardomex c = run_with(1);
  read_cardomex_set(c, false);
  definition_couleurs(c);
  c.microstructure_plot = true;
  c.dlg.whp_plot = true;
  ASSERT_GE(c.MIC_pattern.size(), 2u);
  Pattern& p = c.pat[0];
  for (int i = 0; i < p.nombre_de_points; ++i) p.Y[i] = 2.0f * p.X[i] + 1.0f;
  answer({{{}, End::Press, 1}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const Plot_Style line = get_plot_features(c, 2).style;
  EXPECT_EQ(line.colour, 255);
  EXPECT_EQ(line.style, 1) << "the line is joined";
  EXPECT_FLOAT_EQ(line.size, 0.0f);
  const Plot_Style points = get_plot_features(c, 1).style;
  EXPECT_EQ(points.marker, c.MIC_pattern[0].marker);
  EXPECT_EQ(points.style, c.MIC_pattern[0].style);
}

// On the average size-strain plot the report gives the apparent size and
// strain, or says why not; the window is reused, one report after the other.
TEST_F(Dialogs, SizeStrainLinearFit) {
  Cardomex c = run_with(1);
  c.ass_plot = c.dlg.ass_plot = true;
  Pattern& p = c.pat[0];
  for (int i = 0; i < p.nombre_de_points; ++i) p.Y[i] = 3.0f * p.X[i];
  answer({{{}, End::Press, 1}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  for (int i = 0; i < p.nombre_de_points; ++i) p.Y[i] = 4.0f;
  answer({{{}, End::Press, 1}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  const std::string report = rwkit::window_text(c.tof.linear_window);
  const std::vector<std::string> in_order{
      "    beta_f_star**2 = beta_f_star/app_size + 0.25*(app_strain*d_star)**2",
      " ===> Apparent size (A) = 1000./a   :   333.33",
      " ===> Apparent strain   = 2.sqrt(b) : not calculated !",
      " Microstructural data: linear fit",
      " ===> Apparent size is not calculated: no size broadening",
      " ===> Apparent strain   = 2.sqrt(b) :     4.00 E-04"};
  std::size_t at = 0;
  for (const auto& l : in_order) {
    at = report.find(l + "  ", at);
    ASSERT_NE(at, std::string::npos) << l << "\n" << report;
  }
}

// With the selection past the patterns read (a computed curve), the point
// list is that of the last pattern read, the one the fit takes.
TEST_F(Dialogs, LinearFitPointsOfThePatternItFits) {
  Cardomex c = run_with(2);
  Pattern& p = c.pat[1];
  p.nombre_de_points = 5;
  p.X = {1, 2, 3, 4, 5}, p.Y = {4, 7, 10, 500, 16}, p.sigY.assign(5, 1.0f);
  c.selected_pattern = 3;
  answer({{{}, End::Press, 2}, {{{4, "0"}}, End::Press, 6}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  EXPECT_EQ(c.dlg.fit_point, (std::vector<int>{1, 1, 1, 0, 1}));
  const std::string report = rwkit::window_text(c.tof.linear_window);
  EXPECT_NE(report.find("      a =    3.00000"), std::string::npos) << report;
}

// A pattern without points still shows the point list, with OK and Cancel
// only, and leaves the selection as it was.
TEST_F(Dialogs, LinearFitPointsOfAnEmptyPattern) {
  Cardomex c = run_with(1);
  c.pat[0].nombre_de_points = 0;
  c.dlg.fit_point = {1, 0, 1};
  answer({{{}, End::Press, 1}});
  fit_points_dialog_box(c);
  done();
  EXPECT_EQ(c.dlg.fit_point, (std::vector<int>{1, 0, 1}));
}

// The line is drawn over the plot as it stands: the limits do not move to
// take in its start at x = 0.
TEST_F(Dialogs, LinearFitKeepsThePlotLimits) {
  Cardomex c = run_with(1);
  const float x0 = c.zoom_xmin, x1 = c.zoom_xmax, y0 = c.zoom_ymin, y1 = c.zoom_ymax;
  ASSERT_GT(x0, 1.0f);
  answer({{{}, End::Press, 1}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], 0.0f);
  EXPECT_FLOAT_EQ(c.zoom_xmin, x0);
  EXPECT_FLOAT_EQ(c.zoom_xmax, x1);
  EXPECT_FLOAT_EQ(c.zoom_ymin, y0);
  EXPECT_FLOAT_EQ(c.zoom_ymax, y1);
}

// No pattern chosen among several: the fit and its point list take the
// current pattern of the single-pattern commands, the first.
TEST_F(Dialogs, LinearFitOfTheCurrentPattern) {
  Cardomex c = run_with(2);
  c.pat[0].nombre_de_points = c.pat[1].nombre_de_points = 4;
  c.pat[0].X = {1, 2, 3, 4}, c.pat[0].Y = {3, 5, 7, 9};
  c.pat[1].X = {1, 2, 3, 4}, c.pat[1].Y = {4, 7, 10, 13};
  c.selected_pattern = 0;
  answer({{{}, End::Press, 2}, {{}, End::Press, 5}});
  EXPECT_EQ(rw_control(c, 626), 1);
  done();
  EXPECT_EQ(c.dlg.fit_point, (std::vector<int>{1, 1, 1, 1}));
  const std::string report = rwkit::window_text(c.tof.linear_window);
  EXPECT_NE(report.find("      a =    2.00000"), std::string::npos) << report;
  EXPECT_FLOAT_EQ(c.pat[2].Y[0], 1.0f) << "the line of pattern 1, from x = 0";
}

TEST_F(Dialogs, ThreeDLinesAndOrientation) {
  Cardomex s = run_with(3);
  answer({{{{1, "101"}}, End::Press, 2, shot("lines3d")}, {{{1, "100"}}, End::Press, 2}, {{{1, "20"}}, End::Press, 2}});
  EXPECT_EQ(rw_control(s, 210), 1);
  EXPECT_EQ(s.dlg.step_3dlines, 100);
  EXPECT_TRUE(s.dlg.plot_3dlines);
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_TRUE(refused_with("from 0 to 100")) << "the step is held to the points";
  EXPECT_EQ(s.dlg.step_3dlines, 20);
  answer({{{{1, "1"}}, End::Press, 3}, {{{2, "1"}}, End::CloseBox, 0}});
  orientation_box(s);
  orientation_box(s);
  done();
  EXPECT_TRUE(s.dlg.landscape) << "the close box keeps the orientation";
}

// The step dialog over several openings: 1 shown for a step of 0, the
// title's maximum from the last pattern while the field keeps the range of
// the first opening, an empty field switching the lines off, a step above
// the points of a shorter last pattern brought to one less; each logged.
TEST_F(Dialogs, ThreeDLinesStepOverSeveralOpenings) {
  Cardomex s = run_with(2);
  const fs::path log = fs::temp_directory_path() / ("cardomex_3dlines_log_" + std::to_string(::getpid()));
  fs::remove(log);
  s.log_window_on = true, s.log_file_name = log.string();
  std::vector<std::string> titles;
  const auto opened = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Enter the step"))
          titles.push_back(w->windowTitle().toStdString());
    });
  };
  ASSERT_EQ(s.dlg.step_3dlines, 0);
  opened();
  answer({{{}, End::Press, 2}});
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_EQ(s.dlg.lines3d_items[0].text, "1");
  EXPECT_EQ(s.dlg.step_3dlines, 1);
  EXPECT_TRUE(s.dlg.plot_3dlines);
  answer({{{{1, ""}}, End::Press, 2}});
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_EQ(s.dlg.step_3dlines, 0);
  EXPECT_FALSE(s.dlg.plot_3dlines);
  // a last pattern of 201 points: the title says 200, the field stops at 100
  Pattern& last = s.pat[1];
  for (int i = 101; i <= 200; ++i) last.X.push_back(10.0f + i), last.Y.push_back(100.0f), last.sigY.push_back(1.0f);
  last.nombre_de_points = 201;
  opened();
  answer({{{{1, "150"}}, End::Press, 2}, {{{1, "100"}}, End::Press, 2}});
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_TRUE(refused_with("from 0 to 100"));
  EXPECT_EQ(s.dlg.step_3dlines, 100);
  // a last pattern of 50 points: 50 kept, 60 becomes 49
  last.nombre_de_points = 50;
  for (const auto& [entered, kept] : {std::pair{"50", 50}, {"60", 49}}) {
    answer({{{{1, entered}}, End::Press, 2}});
    EXPECT_EQ(rw_control(s, 210), 1);
    done();
    EXPECT_EQ(s.dlg.step_3dlines, kept) << entered;
    EXPECT_TRUE(s.dlg.plot_3dlines);
  }
  // Cancel: nothing logged, nothing changed
  answer({{{{1, "7"}}, End::Press, 3}});
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_EQ(s.dlg.step_3dlines, 49);
  EXPECT_FALSE(s.dlg.dialog_accepted);
  const std::vector<std::string> want_titles = {"Enter the step to plot 3D lines (1-   100):",
                                                "Enter the step to plot 3D lines (1-   200):"};
  EXPECT_EQ(titles, want_titles);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, " \n > Plot 3d lines: step =   1\n \n > Don't plot 3d lines\n \n > Plot 3d lines: step = 100\n"
                  " \n > Plot 3d lines: step =  50\n \n > Plot 3d lines: step =  49\n");
  fs::remove(log);
}

// A last pattern of one point: the step field takes 0 only.
TEST_F(Dialogs, ThreeDLinesStepOfAOnePointPattern) {
  Cardomex s = run_with(1);
  s.pat[0].nombre_de_points = 1;
  answer({{{{1, "1"}}, End::Press, 2}, {{{1, "0"}}, End::Press, 2}});
  EXPECT_EQ(rw_control(s, 210), 1);
  done();
  EXPECT_TRUE(refused_with("from 0 to 0"));
  EXPECT_EQ(s.dlg.step_3dlines, 0);
  EXPECT_FALSE(s.dlg.plot_3dlines);
}

// The notice box: one at a time, its text chosen by the mode.
TEST_F(Dialogs, ReadingNotice) {
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("snapshot 0 none.png\n", script, why)) << why;
  wkit::set_script(script);  // someone is there to read it
  Cardomex c = run_with(0);
  c.current_file = " /data/run 1.xy  ";
  create_reading_data_box(c, "reading");
  EXPECT_EQ(c.dlg.reading_items[0].text, "Cardomex is reading the data");
  EXPECT_EQ(c.dlg.reading_title, " /data/run 1.xy:");
  const int first = c.dlg.reading_box;
  EXPECT_TRUE(rwkit::dialog_exists(first));
  create_reading_data_box(c, "proc");
  EXPECT_EQ(c.dlg.reading_items[0].text, "Reading and process the data");
  EXPECT_FALSE(rwkit::dialog_exists(first)) << "two calls leave one box";
  create_reading_data_box(c, "process");
  EXPECT_EQ(c.dlg.reading_items[0].text, "Processing data for plot. Please wait ...");
  c.current_file.clear();
  create_reading_data_box(c, "read");
  EXPECT_EQ(c.dlg.reading_title, ":");
  close_reading_data_box(c);
  EXPECT_FALSE(rwkit::dialog_exists(c.dlg.reading_box));
  // The drawing and the reset take the notice down.
  Cardomex one = run_with(1);
  create_reading_data_box(one, "process");
  const int shown = one.dlg.reading_box;
  ASSERT_TRUE(rwkit::dialog_exists(shown));
  dessin(one);
  EXPECT_FALSE(rwkit::dialog_exists(shown)) << "the plot is drawn";
  create_reading_data_box(one, "read");
  const int again = one.dlg.reading_box;
  reinitialisation(one);
  EXPECT_FALSE(rwkit::dialog_exists(again)) << "the program is reset";
  // A profile file read shows the notice; a failed read takes it down.
  one.current_format = 101;
  one.current_file = "/nowhere/missing.prf";
  testing::internal::CaptureStderr();
  lecture_rietveld_file(one);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(one.dlg.reading_items[0].text, "Cardomex is reading the data");
  EXPECT_FALSE(rwkit::dialog_exists(one.dlg.reading_box));
  wkit::end_script();
}

// Without a pattern the legend positions are still set, and the graphics
// exports still ask the page orientation and write the page.
TEST_F(Dialogs, LegendsAndExportsWithoutPatterns) {
  Cardomex c = run_with(0);
  answer({{{{5, "0.25"}}, End::Press, 20}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 821), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("No data on screen"), std::string::npos);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FLOAT_EQ(c.x_legend_pos[0], 0.25f);
  const fs::path dir = fs::temp_directory_path() / ("cardomex_empty_export_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const int id : {132, 133}) {
    const fs::path out = dir / (id == 132 ? "page.eps" : "page.hgl");
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("selector " + out.string() + "\nbox 1 file has been created\n", s, why)) << why;
    wkit::set_script(s);
    // portrait chosen, then no viewer
    answer({{{{2, "1"}}, End::Press, 3}, {{}, End::Press, 4}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("No data on screen"), std::string::npos) << id;
    done();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_TRUE(fs::exists(out)) << id;
    EXPECT_FALSE(c.dlg.landscape);
  }
  fs::remove_all(dir);
}

// The point list and the pattern list keep the numbers right-aligned in
// three places and the names' leading blanks.
TEST_F(Dialogs, PointAndPatternLabelsAsTheyStand) {
  Cardomex c = run_with(2);
  c.pat[0].nombre_de_points = 2;
  c.dlg.h_ref = {"(  1  1  0)   ", "(  2  0  0)"};
  c.pat[1].file.short_name = " run b.xy  ";
  std::vector<std::string> shown;
  auto grab = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        for (QCheckBox* b : w->findChildren<QCheckBox*>()) shown.push_back(b->text().toStdString());
    });
  };
  grab();
  answer({{{}, End::Press, 3}});
  fit_points_dialog_box(c);
  done();
  EXPECT_EQ(shown, (std::vector<std::string>{"  1: (  1  1  0)", "  2: (  2  0  0)"}));
  shown.clear();
  grab();
  answer({{{}, End::Press, 3}});
  dialob_box_select_files_nb_item(c, 4);
  done();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "  2-  run b.xy");
}
