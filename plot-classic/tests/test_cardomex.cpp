// cardomex's shell and readers without a screen: text utilities, the format
// numbers of the command line, the free-format reader, the settings file
// read and written, the dispatcher's answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <tuple>
#include <optional>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <filesystem>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/tests/plot_pixels.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/further_formats.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/settings_sections.h"
#include "plot-classic/shell/tables.h"
#include "plot-classic/writers/plot_file.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  return true;
}();

struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() / ("cardomex_test_" + std::to_string(::getpid()) + "_" + std::to_string(rand()));
    fs::create_directories(dir);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

// A run whose messages go to standard error (no box waits).
Cardomex quiet_run() {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  return c;
}

// Reads `file` in `format` on the run and gives back what it wrote to
// standard error.
std::string read_said(Cardomex& c, int format, const std::string& file) {
  c.current_format = format;
  c.current_file = file;
  testing::internal::CaptureStderr();
  lecture_fichier(c);
  return testing::internal::GetCapturedStderr();
}

// A command-line run (no unit asked) of Max_Points 3 reads a GSAS file whose
// first bank of four points is binned `binning`; what it said is given back.
std::string read_long_first_bank(Cardomex& c, const Folder& f, const std::string& binning) {
  c.command_line_plot = true;
  c.max_points = 3;
  return read_said(c, 11,
                   f.write("long.gsa", "title\nBANK 1 4 1 " + binning +
                                           " 20000 10 0 0 ESD\n"
                                           "     100      10     200      20     300      30     400      40\n"));
}

}  // namespace

TEST(CardomexText, ColumnsColoursAndDecimals) {
  EXPECT_EQ(nombre_de_colonnes("  12.0   100  "), 2);
  EXPECT_EQ(nombre_de_colonnes("\"my data.dat\" 1"), 2);
  EXPECT_EQ(nombre_de_colonnes("1 -NaN 3"), -2);
  EXPECT_EQ(nombre_de_colonnes(""), 0);
  // blanks alone separate; all up to the last double quote is one column
  EXPECT_EQ(nombre_de_colonnes("1.0 2.0 3.0"), 3);
  EXPECT_EQ(nombre_de_colonnes("1.0,2.0,3.0"), 1);
  EXPECT_EQ(nombre_de_colonnes("\"run one\" 10.5 3"), 3);
  EXPECT_EQ(nombre_de_colonnes("\"a b\" \"c d\" 1 2"), 3);
  EXPECT_EQ(nombre_de_colonnes("\"abc 1 2"), 3);
  EXPECT_EQ(nombre_de_colonnes("\"ab\"1 2"), 2);
  EXPECT_EQ(nombre_de_colonnes("10.5 -NaN 3"), -2);
  EXPECT_EQ(nombre_de_colonnes("-NaN"), -1);
  // the -NaN check reads the columns back with apostrophes as blanks and
  // commas inside words
  EXPECT_EQ(nombre_de_colonnes("1 '-NaN' 3"), -2);
  EXPECT_EQ(nombre_de_colonnes("a'-NaN 3"), -2);
  EXPECT_EQ(nombre_de_colonnes("1,-NaN 3"), 2);
  EXPECT_EQ(nombre_de_colonnes("\"x -NaN\" 3"), 2);
  EXPECT_EQ(get_rgb_color(rgb(255, 0, 128)), "RGB(255,  0,128)");
  int c = 0;
  EXPECT_TRUE(decode_rgb_color("rgb( 1 ,2,3 )", c));
  EXPECT_EQ(c, rgb(1, 2, 3));
  EXPECT_FALSE(decode_rgb_color("RGB(1,2)", c));
  EXPECT_FALSE(decode_rgb_color("RGB(300,2,3)", c));
  const std::pair<double, int> decimals[] = {{0.25, 2}, {0.5, 1}, {130.0, 0}, {0.00125, 4}, {-2.5, 1}};
  for (const auto& [v, d] : decimals) EXPECT_EQ(graduation_decimals(v), d) << v;
  // with a maximum, single precision: 1.3 is held as 1.29999995
  const std::tuple<double, int, int> most[] = {{2.125, 3, 3}, {2.5, 3, 1}, {1.25, 8, 2}, {3.0, 8, 0},
                                               {1.3, 8, 8},   {-1.3, 4, 1}, {1e-5, 8, 5}, {0.3, 8, 8},
                                               {2.9999, 3, 3}, {0.99996, 4, 4}};
  for (const auto& [v, m, d] : most) EXPECT_EQ(determ_format(v, m), d) << v << " " << m;
  const std::tuple<const char*, float, float> esd[] = {
      {"1.2345(12)", 1.2345f, 0.0012f}, {"153(2)", 153, 2}, {"  2.5", 2.5f, 0}, {"0.5(3", 0.5f, 0.3f}, {"7.25()", 7.25f, 0}};
  for (const auto& [t, v, e] : esd) {
    float value = -1, dev = -1;
    EXPECT_TRUE(get_value_esd(t, value, dev)) << t;
    EXPECT_FLOAT_EQ(value, v) << t;
    EXPECT_FLOAT_EQ(dev, e) << t;
  }
  float value = 0, dev = 0;
  EXPECT_FALSE(get_value_esd("(12)", value, dev));
  EXPECT_EQ(graduation_labels(0.0, 0.25, 2), (std::vector<std::string>{"0.00", "0.25", "0.50"}));
}

// The case routines in place and determ_format's default maximum of 8
// decimals (1.3 is held as 1.29999995 in single precision).
TEST(CardomexText, CaseInPlaceAndDefaultDecimals) {
  std::string t = "Run_1.XY \xe9z";
  upper_case(t);
  EXPECT_EQ(t, "RUN_1.XY \xe9Z");
  lower_case(t);
  EXPECT_EQ(t, "run_1.xy \xe9z");
  const std::pair<double, int> decimals[] = {{1.3, 8}, {1.25, 2}, {3.0, 0}, {0.00125, 5}, {100.0, 0}};
  for (const auto& [v, d] : decimals) EXPECT_EQ(determ_format(v), d) << v;
}

TEST(CardomexText, FixedTextRoutines) {
  std::string t = "a,b,,c";
  without_car(t, ',');
  EXPECT_EQ(t, "abc");
  const std::tuple<const char*, const char*, const char*> removes[] = {
      {"a b  c", " ", "abc"}, {"a b  c   ", " ", "abc   "}, {"xxabxab", "ab", "xxx"}, {"abc", "z", "abc"}};
  for (const auto& [text, sub, want] : removes) EXPECT_EQ(remove_car(text, sub), want) << text << "|" << sub;
  const std::tuple<const char*, const char*, const char*, const char*> replaces[] = {
      {"run1.dat", ".dat", ".xy ", "run1.xy "},  // the length kept
      {"a-b-c", "-", "+", "a+b+c"},
      {"x1y1", "1", "22", "x22y"},
      {"nothing", "z", "y", "nothing"}};
  for (const auto& [text, old, neu, want] : replaces) {
    std::string s = text;
    replace_car(s, old, neu);
    EXPECT_EQ(s, want) << text;
  }
  const std::pair<const char*, const char*> lefts[] = {{"000120", "120"}, {"0", ""}, {"1000", "1000"}, {"", ""}};
  for (const auto& [text, want] : lefts) {
    std::string s = text;
    remove_character_left('0', s);
    EXPECT_EQ(s, want) << text;
  }
  const std::pair<const char*, int> alphas[] = {{"a1", 1}, {"Z", 1}, {"1a", 0}, {" a", 0}, {"", 0}, {"\xe9", 0}};
  for (const auto& [text, want] : alphas) {
    int flag = -1;
    test_alpha_character(text, flag);
    EXPECT_EQ(flag, want) << text;
  }
  char letter = ' ';
  verif_logical_item(5, letter);
  EXPECT_EQ(letter, 'T');
  verif_logical_item(0, letter);
  EXPECT_EQ(letter, 'F');
  std::string r;
  chaine_caractere(1.5f, r);
  EXPECT_EQ(r, "1.50000000");
  chaine_caractere(-0.25f, r);
  EXPECT_EQ(r, "-0.250000000");
  // names: a point anywhere, also in a folder, counts
  const std::pair<const char*, const char*> names[] = {
      {"run1", "run1.prn"}, {"run1.dat", "run1.dat"}, {"c:\\my.data\\run1", "c:\\my.data\\run1"}, {"run1  ", "run1.prn"}};
  for (const auto& [name, want] : names) {
    std::string n = name;
    test_extension(n, ".prn");
    EXPECT_EQ(n, want) << name;
  }
  const std::tuple<float, int, const char*> formats[] = {
      {254.0f, 0, "(I3)"}, {-1.25f, 2, "(F5.2)"}, {-7.9f, 0, "(I2)"}, {123456789.0f, 0, "(I9)"}, {0.5f, 3, "(F5.3)"}};
  for (const auto& [x, d, want] : formats) {
    std::string f;
    format_ecriture(x, d, f);
    EXPECT_EQ(f, want) << x << " " << d;
  }
}

TEST(CardomexText, LinesOfAFile) {
  std::istringstream in("! comment\n   !second\n\n  two words\r\n");
  std::string line = "x";
  EXPECT_TRUE(get_texte(in, line));
  EXPECT_EQ(line, "");  // a blank line is a line
  EXPECT_TRUE(get_texte(in, line));
  EXPECT_EQ(line, "two words");
  EXPECT_FALSE(get_texte(in, line));
  const std::tuple<const char*, int, const char*> searches[] = {
      {"x\n  [Sigma Arrays]\nmore\n", 1, "[sigma arrays]"},
      {"! SIGMA ARRAYS\n[SIGMA ARRAYS]\n", 0, "! sigma arrays"},
      {"# sigma arrays here\n", 0, "# sigma arrays here"},
      {"nothing\n", 0, ""}};
  for (const auto& [text, found_want, line_want] : searches) {
    std::istringstream f(text);
    std::string key = "SIGMA ARRAYS", got;
    int found = -1;
    recherche(f, key, found, got);
    EXPECT_EQ(key, "sigma arrays");
    EXPECT_EQ(found, found_want) << text;
    EXPECT_EQ(got, line_want) << text;
  }
  // the search goes on from where the file stands
  std::istringstream f("[A]\nb\n[A]\n");
  std::string key = "[a]", got;
  int found = 0;
  recherche(f, key, found, got);
  std::string next;
  EXPECT_TRUE(get_texte(f, next));
  EXPECT_EQ(next, "b");
}

TEST(CardomexShell, ArraysStatusAndSmallServices) {
  Cardomex c = quiet_run();
  c.max_points = 120;
  allocate_tmp_arrays(c);
  EXPECT_EQ(c.tmp_ALOW.size(), 100u);
  EXPECT_EQ(c.tmp_AHIGH.size(), 100u);
  for (const auto* v : {&c.tmp_X, &c.tempo_X, &c.tmp_Y, &c.tempo_Y, &c.tmp_sigY}) EXPECT_EQ(v->size(), 120u);
  EXPECT_EQ(c.tmp_int.size(), 120u);
  deallocate_arrays(c);
  EXPECT_TRUE(c.pat.empty());
  deallocate_arrays(c);  // nothing left to release
  EXPECT_EQ(c.tmp_X.size(), 120u);  // the scratch arrays are not the tables
  allocate_arrays(c);
  EXPECT_EQ(c.pat.size(), static_cast<std::size_t>(c.max_patterns));

  // an input status: the flag, and a box only above 0
  const std::tuple<int, std::optional<std::string>, bool, const char*> statuses[] = {
      {0, std::nullopt, true, ""},
      {-1, std::string("end"), true, ""},
      {5, std::nullopt, false, "! Problem !"},
      {2, std::string("bad line 3"), false, "bad line 3"}};
  for (const auto& [status, text, ok, shown] : statuses) {
    c.data_read_ok = !ok;
    testing::internal::CaptureStderr();
    gestion_des_erreurs(c, status, "run1.dat ", text);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.data_read_ok, ok) << status;
    if (*shown) EXPECT_NE(err.find(shown), std::string::npos) << err;
    else EXPECT_TRUE(err.empty()) << err;
  }

  Pattern& p = c.pat[0];
  p.X = {10, 20, 30}, p.Y = {1, 2, 3}, p.nombre_de_points = 3;
  c.nb_patterns = c.selected_pattern = 1;
  const std::tuple<float, int, int> indices[] = {{5, 0, 1}, {20, 0, 3}, {29.9f, 0, 3}, {30, 7, 7}, {40, 2, 2}};
  for (const auto& [x, start, want] : indices) {
    int i = start;
    determine_indice(c, x, i);
    EXPECT_EQ(i, want) << x;
  }

  EXPECT_FLOAT_EQ(detail::seconds_of_day(12, 0, 0, 500), 43200.5f);
  EXPECT_EQ(detail::seconds_of_day(23, 59, 59, 999), 86400.0f);  // single precision near midnight
  float now = -1;
  get_time(now);
  EXPECT_GE(now, 0.0f);
  EXPECT_LE(now, 86400.0f);

  EXPECT_EQ(detail::operating_system_text(false, false, false, true, false, false),
            "Your operating system is Windows NT");
  EXPECT_EQ(detail::operating_system_text(true, true, true, false, true, true),
            "Your operating system is Win32S Windows 98 4.0 3.51");
  EXPECT_EQ(detail::operating_system_text(false, true, false, false, false, false),
            "Your operating system is Windows 95");

  const std::tuple<float, float, float, float> limits[] = {{1, 2, 1, 2}, {5, -1, -1, 5}, {3, 3, 3, 3}};
  for (const auto& [a0, b0, a1, b1] : limits) {
    float a = a0, b = b0;
    permut_real(a, b);
    EXPECT_EQ(a, a1);
    EXPECT_EQ(b, b1);
  }

  // after a zoom the full data range again, graduations automatic
  c.data_x_min = 10, c.data_x_max = 30, c.data_y_min = 1, c.data_y_max = 3;
  c.zoom_xmin = 15, c.zoom_xmax = 16, c.zoom_on = true, c.gx.automatic = c.gy.auto_last = false;
  init_grad(c);
  EXPECT_EQ(c.zoom_xmin, 10);
  EXPECT_EQ(c.zoom_xmax, 30);
  EXPECT_EQ(c.zoom_ymax, 3);
  EXPECT_FALSE(c.zoom_on);
  EXPECT_TRUE(c.gx.automatic && c.gy.auto_last);
}

TEST(CardomexSettings, ColourLinesAndTheDirectoryFile) {
  const std::tuple<const char*, int, int, int> lines[] = {{" Main title   :  255", 7, 1, 255},
                                                          {"X legend: RGB(  0,128,  0)", 7, 1, 32768},
                                                          {"Y legend: nonsense", 7, 0, 7},
                                                          {"indices :    ", 7, 1, 7},
                                                          {"RGB(1,2,3)", 7, 1, rgb(1, 2, 3)}};
  for (const auto& [line, start, ok_want, colour_want] : lines) {
    int colour = start, ok = 1;
    read_color(line, colour, ok);
    EXPECT_EQ(ok, ok_want) << line;
    EXPECT_EQ(colour, colour_want) << line;
  }
  Folder f;
  Cardomex c = quiet_run();
  set_detail::Set_File file;
  file.exists = true;
  file.lines = {"[TEXT COLORS]", " Main title : RGB(255,  0,  0)"};
  int exists = 1;
  read_cardomex_set_suite(c, file, false, exists);
  EXPECT_EQ(exists, 0);  // no program folder: no cardomex.dir
  EXPECT_EQ(c.text_colors[0], 255);
  c.program_directory = f.dir.string() + "/";
  f.write("cardomex.dir", (f.dir / "work").string() + "\n");
  exists = 1;
  read_cardomex_set_suite(c, file, false, exists);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(c.working_directory, (f.dir / "work").string() + "/");
}

TEST(CardomexSettings, TextFontBlocks) {
  Cardomex c = quiet_run();
  c.fonts[0] = Font_Spec{"Arial", 16, false, false, false, true};
  const std::tuple<const char*, std::size_t, const char*> kinds[] = {
      {"set", 11, "[TEXT FONTS]    Typeface"}, {"cdmx", 10, "[TEXT FONTS]:    Typeface"}, {"pgf", 9, "# TEXT FONTS:     Typeface"}};
  for (const auto& [kind, count, head] : kinds) {
    std::vector<std::string> L{"before"};
    write_text_fonts(c, kind, L);
    ASSERT_EQ(L.size(), count) << kind;
    const std::size_t h = std::string(kind) == "set" ? 2 : 1;
    if (h == 2) {
      EXPECT_EQ(L[1], "");
    }
    EXPECT_EQ(L[h].rfind(head, 0), 0u) << kind << ": " << L[h];
    EXPECT_EQ(L[h].substr(L[h].size() - 4), "bold");
    const std::string first = L[h + 1];
    const std::string tf = std::string(10, ' ');
    const std::string want = "Arial" + std::string(15 + 5, ' ') + " 16" + tf + "F" + tf + "F" + tf + "F" + tf + "T";
    EXPECT_NE(first.find(want), std::string::npos) << kind << ": " << first;
  }
}

TEST(CardomexShell, SelectedReflectionsMarked) {
  Cardomex c = quiet_run();
  Pattern& p = c.pat[0];
  p.X = {1, 2, 3}, p.Y = {10, 20, 30}, p.nombre_de_points = 3;
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.style[0].marker = 3, c.style[0].size = 1.5f, c.style[0].style = 1;
  int count = 0;
  c.room_for_results = false;
  create_selected_hkl_file(c, 2, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(c.nb_calculated_patterns, 0);  // no room: the count alone
  c.room_for_results = true;
  count = 0;
  create_selected_hkl_file(c, 3, count);
  create_selected_hkl_file(c, 1, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(c.nb_calculated_patterns, 1);
  const Pattern& mk = c.pat[1];
  EXPECT_EQ(mk.X, (std::vector<float>{3, 1}));
  EXPECT_EQ(mk.Y, (std::vector<float>{30, 10}));
  EXPECT_EQ(mk.nombre_de_points, 2);
  EXPECT_EQ(trim(mk.file.short_name), "selected_(hkl)");
  EXPECT_EQ(c.marker_style.colour, 255);
  EXPECT_EQ(c.marker_style.marker, 3);
  EXPECT_FLOAT_EQ(c.marker_style.size, 1.5f);
  EXPECT_EQ(c.marker_style.style, 0);
}

TEST(CardomexCommandLine, FormatNumbers) {
  Cardomex c = quiet_run();
  const std::pair<const char*, int> table[] = {{"a.XY", 1}, {"b.int", 1}, {"c.sub", 2}, {"d.dat", 1},
                                               {"e.uxd", 56}, {"f.prf", 101}, {"g.xyy", -2}, {"h.seq", -10},
                                               {"i.abc", 999}, {"dir.v2/run", 999}, {"j.ipc", 999},
                                               {"k.whp", 202}};
  for (const auto& [name, n] : table) EXPECT_EQ(get_numero_format(c, name, 999), n) << name;
  for (int n : {-2, -1, 1, 16, 51, 58, 100, 106, 201, 204}) EXPECT_TRUE(test_format(n)) << n;
  for (int n : {-10, 0, 17, 50, 59, 99, 107, 200, 205, 999}) EXPECT_FALSE(test_format(n)) << n;
}

TEST(CardomexCommandLine, RefusalsOfArguments) {
  Folder f;
  const std::string data = f.write("run.dat", "10 1\n11 2\n");
  const std::string plain = f.write("noext", "10 1\n11 2\n");
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {{{data, "INSTRM=7"}, "! Erroneous Cardomex format number !"},
                        {{data, "instrm=3"}, "! Problem in reading second command line argument !"},
                        {{data, "17"}, "! Erroneous Cardomex format number !"},
                        {{data, "1", "x"}, "! Problem in reading third command line argument !"},
                        {{plain}, "! No extension in the data file name !"},
                        {{(f.dir / "gone.dat").string()}, "does not exist in the current directory"},
                        {{(f.dir / "a.seq").string(), "-10"}, "! Erroneous Cardomex format number !"},
                        // a -NaN word is refused by the word count, before any argument is read
                        {{data, "-NaN"}, " ==> Error reading: string  2 is -NaN !!"},
                        {{data, "1", "-NaN"}, " ==> Error reading: string  3 is -NaN !!"}};
  for (const Case& k : cases) {
    Cardomex c = quiet_run();
    testing::internal::CaptureStderr();
    ligne_commande(c, k.args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.text), std::string::npos) << k.args[0] << ": " << err;
    EXPECT_FALSE(c.command_line_plot);
    EXPECT_EQ(c.nb_patterns, 0);
  }
  // Blank words are no command line: nothing said, the start goes on.
  Cardomex c = quiet_run();
  testing::internal::CaptureStderr();
  ligne_commande(c, {"  ", ""});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(c.command_line_plot);
}

// A point in the folder's name is the name's point: the file without an
// extension of its own goes to the reader of the format given beside it
// (here a file of no numbers, refused by that reader, so no window opens).
TEST(CardomexCommandLine, PointOfTheFolderCounts) {
  Folder f;
  fs::create_directories(f.dir / "set.v2");
  const std::string data = f.write("set.v2/scan1", "no numbers here\n");
  Cardomex c = quiet_run();
  testing::internal::CaptureStderr();
  ligne_commande(c, {data, "1"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("No extension"), std::string::npos) << err;
  EXPECT_NE(err.find("scan1"), std::string::npos) << err;
  EXPECT_EQ(c.current_format, 1) << err;
  EXPECT_FALSE(c.command_line_plot);
}

// "last" is the first four letters of the argument as given: a data file
// in a folder whose name begins so is that file, not the last plot.
TEST(CardomexCommandLine, LastOnlyAtTheStartOfTheArgument) {
  Folder f;
  const std::string data = f.write("lastrun.dat", "no numbers here\n");
  Cardomex c = quiet_run();
  c.program_directory = f.dir.string();
  testing::internal::CaptureStderr();
  ligne_commande(c, {data});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.current_file, data) << err;
  EXPECT_EQ(err.find("last.pgf"), std::string::npos) << err;
  EXPECT_FALSE(c.command_line_plot);
  // a command file whose name begins with "last" is the last plot too
  Cardomex k = quiet_run();
  k.program_directory = f.dir.string();
  testing::internal::CaptureStderr();
  ligne_commande(k, {"lastjob.cmd"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find((f.dir / "last.pgf").string() + " does not exist in the current directory"), std::string::npos)
      << said;
  EXPECT_EQ(k.exit_status, 0);
}

// A buffer file that cannot be read leaves the start-up its empty window.
TEST(CardomexCommandLine, UnreadableBufferFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "every file can be read here";
  Folder f;
  const std::string list = f.write("runs.buf", "a.dat\n");
  fs::permissions(list, fs::perms::none);
  Cardomex c = quiet_run();
  testing::internal::CaptureStderr();
  ligne_commande(c, {list, "1"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR OPENING THE"), std::string::npos) << err;
  EXPECT_FALSE(c.command_line_plot);
}

// A buffer file named alone is taken in lower case: its list is read in
// either case, and its extension has no format.
TEST(CardomexCommandLine, BufferFileAloneInEitherCase) {
  for (const char* name : {"runs.buf", "RUNS.BUF"}) {
    Folder f;
    const std::string list = f.write(name, "a.dat\nb.dat\n");
    Cardomex c = quiet_run();
    testing::internal::CaptureStderr();
    ligne_commande(c, {list});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.nb_selected_patterns, 2) << name << ": " << err;
    EXPECT_NE(err.find("! Erroneous (or unknown) format in command line !"), std::string::npos) << name << ": " << err;
    EXPECT_EQ(c.nb_patterns, 0) << name;
    EXPECT_EQ(c.current_file, list) << name << ": the name keeps its case";
  }
}

TEST(CardomexReaders, FreeFormatFiles) {
  Folder f;
  struct Case {
    const char* text;
    int patterns;
    std::vector<float> x, y, sig;
    const char* name = nullptr;
    const char* title = nullptr;
  };
  const Case cases[] = {
      // an XYDATA head: the title line as it stands, four lines, then the data
      {"XYDATA\n  XY title\na\nb\nc\nd\n1 10\n2 20\n", 1, {1, 2}, {10, 20}, {}, nullptr, "  XY title"},
      {"# header\n12.0 100\n12.1 110\n", 1, {12.0f, 12.1f}, {100, 110}, {10.0f, std::sqrt(110.0f)}},
      {"5\n6\n7\n8\n9\n", 1, {1, 2, 3, 4, 5}, {5, 6, 7, 8, 9}, {}},
      {"REM made by hand\n1 10\n1 11\n2 12\n", 1, {1, 2}, {10, 12}, {}},          // a repeated x is dropped
      {"1 10 0\n2 11 3\n", 1, {1, 2}, {10, 11}, {1, 3}},                           // sigma 0 becomes 1
      {"1\t10\t20\t30\t40\n2\t11\t21\t31\t41\n3\t12\t22\t32\t42\n", 4, {1, 2, 3}, {10, 11, 12}, {}},
      // an IGOR text file keeps a repeated x, up to its END line
      {"IGOR\nWAVES/O x, y\nBEGIN\n1 10\n1 11\n2 12\nEND\n3 13\n", 1, {1, 1, 2}, {10, 11, 12}, {}, "igor.int"},
      // x and y of each IGOR line, the sigma from the counts, what follows them ignored
      {"IGOR\nWAVES/O x, y, s, b\nBEGIN\n1 10 4 7\n2 12 5 8\nEND\n", 1, {1, 2}, {10, 12}, {std::sqrt(10.0f), std::sqrt(12.0f)},
       "igor4.int"},
      // a GENERAL head of a ".int" file is two lines: the data start on line 3
      {"GENERAL\n(2F10.3)\n1 10\n2 12\n", 1, {1, 2}, {10, 12}, {}, "general.int"},
  };
  int k = 0;
  for (const Case& t : cases) {
    Cardomex c = quiet_run();
    c.current_file = f.write(t.name ? std::string(t.name) : "p" + std::to_string(k++) + ".dat", t.text);
    c.current_format = 1;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << t.text;
    ASSERT_EQ(c.nb_patterns, t.patterns) << t.text;
    const Pattern& p = c.pat[0];
    ASSERT_EQ(p.nombre_de_points, static_cast<int>(t.x.size())) << t.text;
    for (std::size_t i = 0; i < t.x.size(); ++i) {
      EXPECT_FLOAT_EQ(p.X[i], t.x[i]);
      EXPECT_FLOAT_EQ(p.Y[i], t.y[i]);
      if (!t.sig.empty()) {
        EXPECT_FLOAT_EQ(p.sigY[i], t.sig[i]);
      }
    }
    if (t.title) {
      EXPECT_EQ(c.title, t.title);
    }
    if (t.patterns == 4 && c.max_patterns == 15) {
      EXPECT_EQ(c.pat[3].file.short_name, "column  5");
      EXPECT_FLOAT_EQ(c.pat[3].Y[2], 42);
    }
  }
}

// CPI and Rigaku files whose first angle lies above 180 hold times of flight.
TEST(CardomexReaders, FirstAngleAbove180IsTimeOfFlight) {
  Folder f;
  const struct {
    int format;
    const char *name, *text;
  } cases[] = {{12, "t.cpi", "comment\n2000\n2010\n5\nCu\n1.5406\nSCANDATA\n1\n2\n3\n"},
               {15, "t.txt", "Sample\tT\nStart\t2000\nStop\t2010\nStep\t5\n2000 1\n2005 2\n2010 3\n"},
               {15, "t.asc", "*START\t= 2000\n*STOP\t= 2010\n*STEP\t= 5\n*COUNT\t= 3\n1 2 3\n"}};
  for (const auto& k : cases) {
    Cardomex c = quiet_run();
    c.current_file = f.write(k.name, k.text);
    c.current_format = k.format;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << k.name;
    EXPECT_TRUE(c.x_is_tof) << k.name;
    EXPECT_FALSE(c.x_is_2theta) << k.name;
    EXPECT_EQ(c.x_legend, "t.o.f. (microsec.)") << k.name;
  }
}


// The data of a Rigaku text export: a line of one value (or a separator and
// nothing after it) ends them; a word that is no number is a read error.
TEST(CardomexReaders, RigakuTextDataEndOrError) {
  Folder f;
  const std::string head = "Start\t5.0\nStep\t0.02\n5.00 123\n5.02,124\n";
  const struct {
    const char* rest;
    int npts;
    const char* message;
  } cases[] = {{"5.04\n5.06 125\n", 2, nullptr},
               {"5.04,\n5.06 125\n", 2, nullptr},
               {"5.04 abc\n5.06 125\n", 0, "Error reading X and Y data"},
               {"5.04,abc\n5.06 125\n", 0, "Error reading Y data"}};
  for (const auto& t : cases) {
    Cardomex c = quiet_run();
    const std::string err = read_said(c, 15, f.write("r.txt", head + t.rest));
    if (!t.message) {
      ASSERT_TRUE(c.data_read_ok) << t.rest << err;
      EXPECT_EQ(c.pat[0].nombre_de_points, t.npts) << t.rest;
      continue;
    }
    EXPECT_FALSE(c.data_read_ok) << t.rest;
    EXPECT_EQ(c.nb_patterns, 0) << t.rest;
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
}
TEST(CardomexReaders, RefusedFiles) {
  Folder f;
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {{"! only a comment\n\n", "file contains no data !!"},
                        {"10 1\n11 x\n", "Error reading X and Y data (bad.dat, line 2)"},
                        {"1 2 3\n2 3 y\n", "Error reading X, Y and sigmas data (bad.dat, line 2)"},
                        // an END line ends an IGOR text file only
                        {"10 1\n11 2\nEND\n", "Error reading X and Y data (bad.dat, line 3)"}};
  for (const Case& t : cases) {
    Cardomex c = quiet_run();
    const std::string err = read_said(c, 1, f.write("bad.dat", t.text));
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_EQ(c.nb_patterns, 0) << "the pattern slot is given back";
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
  // Time of flight after constant wavelength data is refused; the first pattern stays.
  Cardomex c = quiet_run();
  c.current_file = f.write("cw.dat", "10 1\n11 2\n");
  c.current_format = 1;
  lecture_fichier(c);
  c.current_file = f.write("tof.dat", "2000 1\n2010 2\n");
  testing::internal::CaptureStderr();
  lecture_fichier(c);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be mixed with time of flight"), std::string::npos);
  EXPECT_EQ(c.nb_patterns, 1);
  // An IGOR text file takes its pairs as they stand: no time-of-flight check,
  // the main program's format left unnamed.
  c.current_file = f.write("igor.int", "IGOR\nWAVES/O x, y\nBEGIN\n2000 1\n2010 2\nEND\n");
  lecture_fichier(c);
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_FALSE(c.x_is_tof);
  EXPECT_EQ(c.pat[1].ZDVR_format, -99);
  // More points than Max_Points: the read fails with the notice.
  Cardomex s = quiet_run();
  s.max_points = 3;
  EXPECT_NE(read_said(s, 1, f.write("long.dat", "1 1\n2 2\n3 3\n4 4\n"))
                .find("! NPTS = 4. Please increase MaxPoints in \"cardomex.set !"),
            std::string::npos);
  EXPECT_FALSE(s.data_read_ok);
}

TEST(CardomexSettings, WrittenWholeAndReadBack) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set", "[RUN PROGRAMS]\n  prog_1 = /bin/true\n\n[MY NOTES]\n  kept = yes\n\n");
  read_cardomex_set(c, true);
  c.main_window_position = {0.2f, 0.1f, 0.6f, 0.5f};
  c.log_window_on = true;
  c.frame_fraction = 0.55f;
  c.style[2] = {rgb(10, 20, 30), 5, 2.5f, 2, 3};  // the styles in use are saved
  c.gx.grid = true;
  c.gy.intervals = 4, c.gy.automatic = false;
  c.gx.minor_intervals = 2;
  c.default_wavelength = 0.70930f;
  c.excluded_regions_color = rgb(1, 2, 3);
  c.fonts[Font_X_Grad] = {"Courier", 9, true, false, false, true, 0};
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, c.settings_file_name, why)) << why;
  EXPECT_TRUE(platform::file_exists((f.dir / "cardomex.bak").string()));
  Cardomex r = quiet_run();
  r.settings_file_name = c.settings_file_name;
  read_cardomex_set(r, true);
  definition_couleurs(r);
  EXPECT_TRUE(r.settings_problems.empty()) << r.settings_problems.front();
  EXPECT_FLOAT_EQ(r.main_window_position[0], 0.2f);
  EXPECT_FLOAT_EQ(r.main_window_position[3], 0.5f);
  EXPECT_TRUE(r.log_window_on);
  EXPECT_FLOAT_EQ(r.frame_fraction, 0.55f);
  EXPECT_EQ(r.set_pattern[2].colour, rgb(10, 20, 30));
  EXPECT_EQ(r.set_pattern[2].marker, 5);
  EXPECT_EQ(r.set_pattern[2].pen_width, 3);
  EXPECT_TRUE(r.gx.grid);
  EXPECT_FALSE(r.gy.automatic);
  EXPECT_EQ(r.gy.intervals, 4);
  EXPECT_EQ(r.gx.minor_intervals, 5) << "the minor counts are not saved";
  EXPECT_NEAR(r.default_wavelength, 0.7093f, 1e-5f);
  EXPECT_EQ(r.excluded_regions_color, rgb(1, 2, 3));
  EXPECT_EQ(r.fonts[Font_X_Grad].face, "Courier");
  EXPECT_EQ(r.fonts[Font_X_Grad].size, 9);
  EXPECT_TRUE(r.fonts[Font_X_Grad].italic && r.fonts[Font_X_Grad].bold);
  for (auto& e : c.cardomex_data_file) e[1] = trim(e[1]);  // the types come back moved left
  EXPECT_EQ(settings_text(r), settings_text(c)) << "a second write gives the same file";
  std::ifstream in(c.settings_file_name);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(" X graduations:  Courier                    9          T          F          F          T\n"),
            std::string::npos)
      << "the typeface left in its 20 columns";
  EXPECT_NE(text.find("[GRADUATIONS]\n   0  4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n     1  56 101\n"), std::string::npos);
  EXPECT_EQ(text.find("[MY NOTES]"), std::string::npos) << "the file is written anew: a section of the older file goes";
  EXPECT_NE(text.find("[RUN PROGRAMS]\n     Zandrovi = wzdvk    ! Zandrovi program    !  Windows version\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("       prog_1 = /bin/true  !   !\n"), std::string::npos) << "the user program written back";
}

// Without legend positions the Y legend stands left of the frame the reading
// puts in use (0.7 wide), whatever frame width the file gives.
TEST(CardomexSettings, YLegendDefaultBesideTheFrameInUse) {
  Folder f;
  Cardomex c = quiet_run();
  for (const char* width : {"0.50", "0.80", "0.70"}) {
    c.settings_file_name = f.write("cardomex.set", std::string("[FRAME WIDTH [0.2-0.8]]\n  ") + width + "\n");
    read_cardomex_set(c, true);
    EXPECT_NEAR(c.y_legend_pos[0], 0.07f, 1e-6f) << width;
    EXPECT_FLOAT_EQ(c.y_legend_pos[1], 0.5f);
    EXPECT_FLOAT_EQ(c.y_legend_pos[2], 90.0f);
  }
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.7f);
}

TEST(CardomexSettings, DamagedLinesReportedDefaultsUsed) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set",
                            "[MAIN WINDOW POSITION AND SIZE]\n 0.1 0.1 x 0.8\n"
                            "[FRAME WIDTH [0.2-0.8]]\n 0.95\n"
                            "[PATTERNS PLOT OPTIONS]\n! comment\n  1 RGB(255,  0,  0)  4  1.5  1  1\n  2 RGB(nope)\n"
                            "[BACKGROUND SCREEN]\n  background screen color: RGB(1,2,3)\n  text: blue\n");
  read_cardomex_set(c, true);
  ASSERT_EQ(c.settings_problems.size(), 4u);
  EXPECT_NE(c.settings_problems[0].find("cardomex.set, line 2 (MAIN WINDOW POSITION AND SIZE)"), std::string::npos);
  EXPECT_NE(c.settings_problems[1].find("line 8 (PATTERNS PLOT OPTIONS)"), std::string::npos);
  EXPECT_NE(c.settings_problems[2].find("line 4 (FRAME WIDTH)"), std::string::npos);
  EXPECT_NE(c.settings_problems[3].find("line 11 (BACKGROUND SCREEN)"), std::string::npos);
  EXPECT_FLOAT_EQ(c.main_window_position[2], 0.8f);
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.7f);
  EXPECT_EQ(c.set_pattern[0].colour, rgb(255, 0, 0));
  EXPECT_EQ(c.set_pattern[1].colour, rgb(255, 0, 0)) << "record 2 takes its default";
  EXPECT_EQ(c.screen_color, rgb(1, 2, 3));
  EXPECT_EQ(c.screen_text_color, rgb(0, 0, 255));
}

// A style record is read in free form: the words after the values of its
// form do not end the list.
TEST(CardomexSettings, StyleRecordsReadInFreeForm) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set",
                            "[PATTERNS PLOT OPTIONS]\n! comment\n  1 255 4 1.5 1 1 red\n"
                            "  2 RGB(  0,  0,255)      5      2.0       0          2  ! blue\n"
                            "  3 RGB(  0,128,  0)      6      2.5       1          1\n");
  read_cardomex_set(c, true);
  EXPECT_TRUE(c.settings_problems.empty()) << c.settings_problems.front();
  EXPECT_EQ(c.set_pattern[0].colour, 255);
  EXPECT_EQ(c.set_pattern[1].colour, rgb(0, 0, 255));
  EXPECT_EQ(c.set_pattern[1].marker, 5);
  EXPECT_EQ(c.set_pattern[1].pen_width, 2);
  EXPECT_EQ(c.set_pattern[2].marker, 6) << "the list goes on after them";
}

// One legend-position line: three reals after the colon, nothing for a blank value.
TEST(CardomexSettings, LegendPositionLine) {
  struct { const char* line; int ok; float x, y, a; } cases[] = {
      {"   X legend:     0.5 0.9 0.0", 1, 0.5f, 0.9f, 0.0f},
      {"   Y legend: 0.1, 0.5, 90 and more", 1, 0.1f, 0.5f, 90.0f},
      {"   main title:   ", 1, 7.0f, 8.0f, 9.0f},
      {"   no colon 0.1 0.2 0.3", 1, 7.0f, 8.0f, 9.0f},
      {"   file names: 0.7 0.25", 0, 7.0f, 8.0f, 9.0f},
      {"   file names: a b c", 0, 7.0f, 8.0f, 9.0f}};
  for (const auto& k : cases) {
    float x = 7, y = 8, a = 9;
    int ok = 1;
    read_legende_positions(k.line, x, y, a, ok);
    EXPECT_EQ(ok, k.ok) << k.line;
    EXPECT_FLOAT_EQ(x, k.x) << k.line;
    EXPECT_FLOAT_EQ(y, k.y) << k.line;
    EXPECT_FLOAT_EQ(a, k.a) << k.line;
  }
}

// A legend-position line gives x, y and the angle in free form: a fourth
// value or a comment after them is not looked at; two values are too few.
TEST(CardomexSettings, LegendPositionsReadInFreeForm) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set",
                            "[LEGENDS POSITIONS AND ROTATION]\n"
                            "   X legend:      0.550  0.900   0.0   7.5\n"
                            "   Y legend:      0.060  0.450  90.0  ! left of the frame\n"
                            " main title:      0.300  0.040\n"
                            "files names:      0.650, 0.200, 0.0\n");
  read_cardomex_set(c, true);
  EXPECT_FLOAT_EQ(c.x_legend_pos[0], 0.55f);
  EXPECT_FLOAT_EQ(c.x_legend_pos[1], 0.9f);
  EXPECT_FLOAT_EQ(c.y_legend_pos[0], 0.06f);
  EXPECT_FLOAT_EQ(c.y_legend_pos[2], 90.0f);
  EXPECT_FLOAT_EQ(c.title_pos[0], -1.0f) << "two values: the main title keeps its defaults";
  EXPECT_FLOAT_EQ(c.title_pos[1], 0.05f);
  EXPECT_FLOAT_EQ(c.names_pos[0], 0.65f);
  EXPECT_FLOAT_EQ(c.names_pos[1], 0.2f);
  ASSERT_EQ(c.settings_problems.size(), 1u);
  EXPECT_NE(c.settings_problems[0].find("line 4 (LEGENDS POSITIONS AND ROTATION)"), std::string::npos);
}

// A colour line holds a packed colour read free form (a comment after it
// is not looked at) or a colour text.
TEST(CardomexSettings, ColourLinesReadInFreeForm) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set",
                            "[TEXT COLORS]\n"
                            "  main title:      255  ! red\n"
                            "  X legend:        65280,\n"
                            "  Y legend:        RGB(  0,  0,255)\n"
                            "  X graduations:   1.5\n");
  read_cardomex_set(c, true);
  EXPECT_EQ(c.text_colors[0], 255);
  EXPECT_EQ(c.text_colors[1], rgb(0, 255, 0));
  EXPECT_EQ(c.text_colors[2], rgb(0, 0, 255));
  EXPECT_EQ(c.text_colors[3], 0) << "no integer nor colour text: black";
  ASSERT_EQ(c.settings_problems.size(), 1u);
  EXPECT_NE(c.settings_problems[0].find("line 5 (TEXT COLORS)"), std::string::npos);
}

// Under a zoom the y extent of the data follows a change of scale.
TEST(CardomexScales, ZoomedScaleChangeRenewsTheDataExtent) {
  Cardomex c = quiet_run();
  c.nb_patterns = 1;
  c.pat[0].X = {1, 2, 3};
  c.pat[0].Y = {1, 100, 10000};
  c.pat[0].nombre_de_points = 3;
  c.zoom_xmin = 0, c.zoom_xmax = 4, c.zoom_on = true;
  sqrt_y_scale(c, "no_plot");
  EXPECT_FLOAT_EQ(c.data_y_min, 1.0f);
  EXPECT_FLOAT_EQ(c.data_y_max, 100.0f);
  EXPECT_TRUE(c.zoom_on);
  log_y_scale(c, "no_plot");
  EXPECT_NEAR(c.data_y_max, std::log(10000.0f), 1e-4f);
  EXPECT_FLOAT_EQ(c.data_y_min, 0.0f);
}

// After a change of the intensities the limits follow them; the points past
// a pattern's count take no part, under a zoom its x range stays.
TEST(CardomexScales, YLimitsFollowChangedIntensities) {
  Cardomex c = quiet_run();
  c.nb_patterns = 1;
  c.pat[0].X = {1, 2, 3, 4};
  c.pat[0].Y = {5, 50, 20, -900};
  c.pat[0].nombre_de_points = 3;
  c.zoom_xmin = 1.5f, c.zoom_xmax = 2.5f, c.zoom_on = true;
  get_ymin_ymax(c);
  EXPECT_FLOAT_EQ(c.data_y_min, 5.0f);
  EXPECT_FLOAT_EQ(c.data_y_max, 50.0f);
  EXPECT_FLOAT_EQ(c.initial_ymin, 5.0f);
  EXPECT_FLOAT_EQ(c.initial_ymax, 50.0f);
  EXPECT_TRUE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 1.5f);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 2.5f);
}

// A single-crystal profile against sin(theta)/lambda goes to 2theta with one
// wavelength for its three patterns, the default one when under 0.1 A.
TEST(CardomexScales, SingleCrystalProfileToTwoTheta) {
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = 3;
  for (int k = 0; k < 3; ++k) {
    c.pat[k] = Pattern{};
    c.pat[k].X = {0.1f, 0.2f};
    c.pat[k].Y = {1, 2};
    c.pat[k].nombre_de_points = 2;
    c.pat[k].longueur_d_onde = 0.05f;
    c.pat[k].file.format_number = 101;  // the main program's profile file
  }
  c.crystal_prf_plot = c.rietveld_plot = true;
  c.x_is_2theta = true;
  c.default_wavelength = 1.5406f;
  ASSERT_TRUE(transf_x_space(c, "stl", "2theta"));
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c.pat[k].longueur_d_onde, 1.5406f) << k;
  EXPECT_NEAR(c.pat[0].X[1], 2 * std::asin(0.2 * 1.5406) * 180 / 3.14159265, 1e-3);
}

TEST(CardomexScales, RoundTripsAndRefusal) {
  Cardomex c = quiet_run();
  c.nb_patterns = 1;
  c.pat[0].X = {1, 2, 3};
  c.pat[0].Y = {1e-6f, -4, 9};
  c.pat[0].nombre_de_points = 3;
  sqrt_y_scale(c, "no_plot");
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], -2);
  EXPECT_EQ(c.y_legend, "SQRT[Intensity (arb. units)]");
  linear_y_scale(c, "no_plot");
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], -4);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(log_y_scale(c, "no_plot")) << "a negative value refuses the logarithm";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("LOG(Y) can not be calculated"), std::string::npos);
  EXPECT_TRUE(c.y_scale_linear);
  c.pat[0].Y = {1e-6f, 4, 9};
  ASSERT_TRUE(log_y_scale(c, "no_plot"));
  linear_y_scale(c, "no_plot");
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 1.0f) << "e^0";
  EXPECT_NEAR(c.pat[0].Y[2], 9.0f, 1e-5f);
  // x space: d to sin(theta)/lambda and back use 1/(2x); 1/d to stl halves x.
  c.pat[0].X = {1, 2, 4};
  ASSERT_TRUE(transf_x_space(c, "d", "stl"));
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 0.125f);
  ASSERT_TRUE(transf_x_space(c, "stl", "1sdd"));
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 0.25f);
  ASSERT_TRUE(transf_x_space(c, "1sd", "stl"));
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 0.125f);
  EXPECT_FALSE(transf_x_space(c, "q", "q"));
  EXPECT_FALSE(transf_x_space(c, "q", "z"));
}

// A fit-profile file's difference curve is the file's own: a change of
// scale and back gives it again, not one placed anew below the profiles.
TEST(CardomexScales, FitProfileDifferenceKeptThroughAScale) {
  Cardomex c = quiet_run();
  c.current_file = (fs::path(TELK_SOURCE_DIR) / "plot-classic/tests/data/sample.xrf").string();
  c.current_format = 100;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  const std::vector<float> diff = c.pat[2].Y, back = c.pat[3].Y;
  ASSERT_FLOAT_EQ(diff[0], 3.09f);
  for (void (*scale)(Cardomex&, const std::string&) : {sqrt_y_scale, y_q2_scale}) {
    scale(c, "no_plot");
    linear_y_scale(c, "no_plot");
    for (std::size_t i = 0; i < diff.size(); ++i) {
      EXPECT_NEAR(c.pat[2].Y[i], diff[i], 1e-3f * (1 + std::fabs(diff[i]))) << i;
      EXPECT_NEAR(c.pat[3].Y[i], back[i], 1e-3f * (1 + back[i])) << i;
    }
  }
}

// A fit-profile file gives its four profiles of N points, the peaks and
// their three profile values; the count read is the file's N.
TEST(CardomexScales, FitProfileFileCountsAndPeaks) {
  Cardomex c = quiet_run();
  c.current_file = (fs::path(TELK_SOURCE_DIR) / "plot-classic/tests/data/sample.xrf").string();
  c.current_format = 100;
  c.read_point_count = 7;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.read_point_count, 20);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.pat[k].nombre_de_points, 20) << k;
  EXPECT_EQ(c.pat[4].nombre_de_points, 2);
  ASSERT_EQ(c.Profile_parameter.size(), 2u);
  EXPECT_EQ(c.title.rfind(" => TITLE: silicon test fit", 0), 0u);
}

// Data whose variable is none of 2theta, time of flight and energy (an
// omega scan) have no conversion of their measured variable.
// A zoom stays on its range in the new x space: the limits are converted
// with the data, and the redraw keeps them.
TEST(CardomexScales, ZoomKeptThroughAnXSpaceChange) {
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.pat[0] = Pattern{};
  for (int i = 0; i <= 80; ++i) c.pat[0].X.push_back(10 + i), c.pat[0].Y.push_back(100 + i);
  c.pat[0].nombre_de_points = 81;
  c.pat[0].longueur_d_onde = 1.5406f;
  c.x_is_2theta = true, c.x_space = 1;
  dessin(c);
  c.zoom_xmin = 40, c.zoom_xmax = 60, c.zoom_ymin = 100, c.zoom_ymax = 200, c.zoom_on = true;
  dessin(c);
  ASSERT_TRUE(transf_x_space(c, "2theta", "d"));
  EXPECT_TRUE(c.zoom_on);
  const float d60 = 1.5406f / (2 * std::sin(30 * M_PI / 180)), d40 = 1.5406f / (2 * std::sin(20 * M_PI / 180));
  EXPECT_NEAR(c.zoom_xmin, d60, 1e-4);
  EXPECT_NEAR(c.zoom_xmax, d40, 1e-4);
  dessin(c);
  // the axis on the zoomed range (its graduations round it), not on the
  // whole data (d from 1.09 to 8.9)
  EXPECT_LE(c.gx.axis_min, d60);
  EXPECT_GT(c.gx.axis_min, 1.4f);
  EXPECT_GE(c.gx.axis_max, d40);
  EXPECT_LT(c.gx.axis_max, 2.5f);
}

// Time of flight goes to sin(theta)/lambda and 1/d through d and Q, and
// comes back the same way: each point as the single steps give it.
TEST(CardomexScales, TimeOfFlightMeetsStlThroughQ) {
  const auto tof_plot = [] {
    Cardomex c = quiet_run();
    c.nb_patterns = c.nb_selected_patterns = 1;
    c.pat[0] = Pattern{};
    for (int i = 0; i < 400; ++i) c.pat[0].X.push_back(3000.0f + 37.3f * i), c.pat[0].Y.push_back(100);
    c.pat[0].nombre_de_points = 400;
    c.dlg.p1.assign(4, 4877.31f);
    c.dlg.coef_ok = true;
    c.x_is_tof = true, c.x_is_2theta = c.x_is_energy = false, c.x_space = 1;
    dessin(c);
    return c;
  };
  for (const char* to : {"stl", "1sdd"}) {
    Cardomex a = tof_plot(), b = tof_plot();
    ASSERT_TRUE(transf_x_space(a, "tof", to)) << to;
    ASSERT_TRUE(transf_x_space(b, "tof", "q"));
    ASSERT_TRUE(transf_x_space(b, "q", to));
    EXPECT_EQ(a.pat[0].X, b.pat[0].X) << to;
    EXPECT_EQ(a.x_legend, b.x_legend) << to;
    // and back: by Q and d
    Cardomex e = a;
    ASSERT_TRUE(transf_x_space(a, to, "tof")) << to;
    ASSERT_TRUE(transf_x_space(e, to, "q"));
    ASSERT_TRUE(transf_x_space(e, "q", "d"));
    ASSERT_TRUE(transf_x_space(e, "d", "tof"));
    EXPECT_EQ(a.pat[0].X, e.pat[0].X) << to;
    EXPECT_EQ(a.x_legend, "t.o.f. (microsec.)");
  }
}

TEST(CardomexScales, NoMeasuredKindNoConversion) {
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.pat[0].X = {10, 20};
  c.pat[0].Y = {1, 2};
  c.pat[0].nombre_de_points = 2;
  c.pat[0].longueur_d_onde = 1.5406f;
  c.x_is_2theta = c.x_is_tof = c.x_is_energy = false;
  c.x_legend = " Omega (deg.)", c.x_space = 6;
  for (const char* to : {"q", "d", "stl", "1sdd"}) {
    EXPECT_FALSE(transf_x_space(c, "2theta", to)) << to;
    EXPECT_FLOAT_EQ(c.pat[0].X[1], 20.0f) << to;
    EXPECT_EQ(c.x_legend, " Omega (deg.)") << to;
    EXPECT_EQ(c.x_space, 6) << to;
  }
  ASSERT_TRUE(transf_x_space(c, "d", "stl")) << "the derived spaces among themselves";
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 0.025f);
}

// A graphics file spells the standard 2theta legend in the Greek font's
// letters, and names that font for the legend when it is the standard one
// or a leading part of it.
TEST(CardomexPlot, GraphicsFileTwoThetaLegendAndItsFont) {
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.pat[0].X = {10, 20};
  c.pat[0].Y = {1, 2};
  c.pat[0].nombre_de_points = 2;
  c.fonts[Font_X_Legend].face = "Arial";
  const struct {
    const char* legend;
    const char* text;
    const char* face;
  } cases[] = {{"2 Theta", "2 Theta", "Symbol"},
               {"2 Theta (deg.)", "2q (\xC2\xB0)", "Symbol"},  // 0xB0 in the file
               {"2 Theta (deg.) x", "2q (\xC2\xB0)", "Arial"},
               {"d (A)", "d (A)", "Arial"}};
  for (const auto& k : cases) {
    c.x_legend = k.legend;
    const std::string pgf = pgf_text(c);
    EXPECT_NE(pgf.find(std::string("# X LEGEND TEXT   : ") + k.text + "\n"), std::string::npos) << k.legend;
    std::string face = k.face;
    face.resize(20, ' ');
    EXPECT_NE(pgf.find("#      X LEGEND:  " + face), std::string::npos) << k.legend;
  }
}

// The standard x legends drawn with Greek letters: the legend less its
// trailing blanks compared with the start of each standard text.
TEST(CardomexPlot, StandardXLegends) {
  const struct {
    const char* legend;
    int kind;
  } cases[] = {{"2 Theta (deg.)", 1}, {"2 Theta", 1}, {"2 Theta (deg.)   ", 1}, {"2 Theta (degrees)", 0},
               {" 2 Theta", 0},      {"t.o.f. (microsec.)", 2}, {"t.o.f.", 2}, {"sinTheta / lambda (\u00c5-1)", 3},
               {"sin", 3},           {"sinTheta/lambda", 0},    {"d (A)", 0}};
  for (const auto& k : cases) EXPECT_EQ(standard_x_legend(k.legend), k.kind) << k.legend;
}

// Time of flight to Q by way of d = t / p1, from the menu: the same Q as
// 2 pi over the d of the d-space item, whatever the calibration's zero and DIFA.
TEST(CardomexScales, TimeOfFlightToQByTheDSpacing) {
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.pat[0].X = {2000, 5000, 9000};
  c.pat[0].Y = {1, 2, 3};
  c.pat[0].sigY = {1, 1, 1};
  c.pat[0].nombre_de_points = 3;
  c.data_read_ok = true;
  c.x_is_tof = true, c.x_is_2theta = c.x_is_energy = false;
  c.dlg.p1.assign(4, 0.0f);
  c.dlg.p1[0] = 4000.0f;
  c.dlg.coef_ok = true;
  c.dlg.zero_shift_z1 = 12.0f, c.dlg.zero_shift_z2 = 4100.0f, c.dlg.zero_shift_z3 = -3.0f;  // a quadratic calibration
  rw_control(c, 503);  // Plot in Q space
  ASSERT_EQ(c.x_space, 2);
  for (int i = 0; i < 3; ++i) {
    const double t = std::vector<double>{2000, 5000, 9000}[i];
    EXPECT_NEAR(c.pat[0].X[i], 2 * M_PI / (t / 4000.0), 1e-5) << i;
  }
}

TEST(CardomexDispatch, Answers) {
  ASSERT_TRUE(rwkit::initialise_kit());
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 Command not yet implemented\nbox 1 No data on screen\n", script, why))
      << why;
  wkit::set_script(script);
  Cardomex c = quiet_run();
  c.command_file_mode = false;
  EXPECT_EQ(rw_control(c, 104), 1) << "a sub-menu's position has no command";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // every other position without a command, and the two spare button numbers
  std::string boxes;
  for (int k = 0; k < 8; ++k) boxes += "box 1 Command not yet implemented\n";
  ASSERT_TRUE(wkit::parse_script(boxes, script, why)) << why;
  wkit::set_script(script);
  for (int id : {118, 124, 131, 206, 410, 1131, 2029, 2030}) EXPECT_EQ(rw_control(c, id), 1) << id;
  EXPECT_EQ(rw_control(c, 16386), 0) << "the kit's help on help is handed back";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // a reflection file is chosen and read without a plot: no refusal
  const std::string refl = (std::filesystem::temp_directory_path() / ("cardomex_refl_" + std::to_string(::getpid()) + ".txt")).string();
  std::ofstream(refl) << "12.345 (1 0 0)\n";
  ASSERT_TRUE(wkit::parse_script("selector " + refl + "\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_EQ(rw_control(c, 800), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.reflection_file_x, (std::vector<float>{12.345f}));
  std::filesystem::remove(refl);
  setenv("CARDOMEX", "/opt/cardomex/", 1);
  ASSERT_TRUE(wkit::parse_script("box 1 CARDOMEX:   /opt/cardomex\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_EQ(rw_control(c, 1124), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(c.program_directory, "/opt/cardomex/") << "the program directory taken again";
  unsetenv("CARDOMEX");
  c.program_directory = "/from/the/suite/";
  ASSERT_TRUE(wkit::parse_script("box 1 CARDOMEX:  not defined\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_EQ(rw_control(c, 1124), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(c.program_directory, "") << "no program directory without CARDOMEX";
  wkit::end_script();
  EXPECT_GT(command_count(), 230);
}

TEST(CardomexPlot, ReflectionUnderThePointer) {
  Cardomex c = quiet_run();
  c.rietveld_plot = true;
  c.nb_patterns = 4;
  for (int k = 0; k < 3; ++k) c.pat[k].X = {10, 20, 30}, c.pat[k].Y = {0, 100, 0}, c.pat[k].nombre_de_points = 3;
  c.pat[3].X = {12, 18.5f, 25}, c.pat[3].Y = {-10, -10, -10}, c.pat[3].nombre_de_points = 3, c.pat[3].phase = {1, 2, 1};
  c.refl_labels = {" (  1  0  0) ph: 1", " (  1  1  0) ph: 2", " (  2  0  0) ph: 1"};
  c.data_read_ok = true;
  dessin(c);  // limits, frame and graduations without a window
  const double fx = c.frame_left + (18.5 - c.gx.axis_min) * c.gx.scale;
  const double fy = c.frame_bottom - (-10 - c.gy.axis_min) * c.gy.scale;
  const std::string line = reflection_under(c, fx, fy);
  EXPECT_NE(line.find("      2      18.5000   (  1  1  0) ph: 2  2"), std::string::npos) << line;
  EXPECT_EQ(reflection_under(c, fx + 0.01, fy), "") << "beyond the picking tolerance";
  EXPECT_EQ(reflection_under(c, fx, fy - 0.05), "");
  // Both forms count the reflections found; the click one lists them.
  for (const char* form : {"move", "click"}) {
    int hits = -1;
    rwkit::PopupMenu menu;
    affichage_hkl(c, form, hits, fx, fy, menu);
    EXPECT_EQ(hits, 1) << form;
    EXPECT_EQ(menu.items.size(), std::string(form) == "click" ? 1u : 0u) << form;
    affichage_hkl(c, form, hits, fx + 0.01, fy, menu);
    EXPECT_EQ(hits, 0) << form;
  }
  EXPECT_EQ(c.dlg.marked_reflections, std::vector<int>{});
}

TEST(CardomexPlot, RangeButtons) {
  Cardomex c = quiet_run();
  c.nb_patterns = 1;
  c.pat[0].X = {0, 50, 100};
  c.pat[0].Y = {0, 10, 20};
  c.pat[0].nombre_de_points = 3;
  c.data_read_ok = true;
  dessin(c);
  const struct {
    int id;
    float xl, xh, yl, yh;
  } steps[] = {{2005, 10, 90, 0, 20}, {2002, 2, 82, 0, 20}, {2004, 20, 100, 0, 20}, {2001, 0, 80, 0, 20},
               {2006, -8, 88, 0, 20}, {2007, 0, 100, 0, 20}, {2011, 0, 100, 2, 22}, {2012, 0, 100, 0, 20},
               {2009, 0, 100, 0, 22}, {2008, 0, 100, 0, 19.8f}};
  for (const auto& s : steps) {
    EXPECT_EQ(rw_control(c, s.id), 1);
    EXPECT_NEAR(c.zoom_xmin, s.xl, 1e-4) << s.id;
    EXPECT_NEAR(c.zoom_xmax, s.xh, 1e-4) << s.id;
    EXPECT_NEAR(c.zoom_ymin, s.yl, 1e-4) << s.id;
    EXPECT_NEAR(c.zoom_ymax, s.yh, 1e-4) << s.id;
    EXPECT_TRUE(c.zoom_on);
  }
}

TEST(CardomexWindows, FileInfosAndNames) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = quiet_run();
  c.nb_patterns = 2;
  for (int k = 0; k < 2; ++k) {
    c.pat[k].X = {10, 20.5f}, c.pat[k].Y = {1, 250.25f + k}, c.pat[k].nombre_de_points = 2;
    c.pat[k].file = {1, "/data/run" + std::to_string(k + 1) + ".xy", "run" + std::to_string(k + 1) + ".xy", {}};
  }
  EXPECT_EQ(rw_control(c, 116), 1);
  const std::string text = rwkit::window_text(c.info_window);
  EXPECT_NE(text.find("      File_name     data_format             points           Ymin"), std::string::npos) << text;
  EXPECT_NE(text.find("   2  run2.xy        1. X,Y data + INSTRM=       2          1.00000        251.25000"
                      "         10.00000         20.50000"),
            std::string::npos)
      << text;
  // The description of each kind of file from the format tables; the sum of
  // the intensities for data files only; raw data lines take the first file's format.
  const struct {
    int format;
    bool rietveld, micro, raw;
    const char* description;
    bool sum;
  } kinds[] = {{12, false, false, false, "12. CPI (Xrays)       ", true},
               {15, false, false, false, "15. Rigaku RINT       ", true},
               {104, true, false, false, "104: Debvin GRA file  ", false},
               {202, false, true, false, "202: Williamson Hall p", false},
               {57, false, false, true, "57. 8X6 single/multipl", false}};
  for (const auto& k : kinds) {
    c.pat[0].file.format_number = k.format, c.pat[1].file.format_number = 1;
    c.rietveld_plot = k.rietveld, c.microstructure_plot = k.micro, c.raw_data_plot = k.raw;
    rw_control(c, 116);
    const std::string info = rwkit::window_text(c.info_window);
    EXPECT_NE(info.find("   1  run1.xy       " + std::string(k.description) + "       2"), std::string::npos) << info;
    std::string second = info.substr(info.find("   2  run2.xy"));
    second = second.substr(0, second.find('\n'));
    EXPECT_EQ(second.substr(20, 22), k.raw ? k.description : " 1. X,Y data + INSTRM=") << second;
    EXPECT_EQ(second.size() > 120, k.sum) << second;
  }
  c.rietveld_plot = c.microstructure_plot = c.raw_data_plot = false;
  EXPECT_EQ(rw_control(c, 804), 1);
  EXPECT_NE(rwkit::window_text(c.names_window).find("     2. run2.xy"), std::string::npos);
  EXPECT_EQ(rw_control(c, 804), 1);
  EXPECT_EQ(c.names_window, 0) << "the toggle off removes the window";
  // a name's leading blanks stay, its trailing ones go
  c.pat[1].file.short_name = "  run 2   ";
  EXPECT_EQ(rw_control(c, 804), 1);
  const std::string names = rwkit::window_text(c.names_window);
  EXPECT_NE(names.find("     2.   run 2"), std::string::npos) << names;
  EXPECT_EQ(names.find("run 2 "), std::string::npos) << names;
  EXPECT_EQ(rw_control(c, 804), 1);
}

// The main window over one pattern of two points in 2theta, shown and selected.
Cardomex two_point_window() {
  Cardomex c = quiet_run();
  c.skip_exit_message = true;
  rw_main(c, false);
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.pat[0].X = {10, 20.5f}, c.pat[0].Y = {1, 250.25f}, c.pat[0].nombre_de_points = 2, c.pat[0].trace_pattern = true;
  c.pat[0].longueur_d_onde = 1.5406f;
  return c;
}

// A change of X space redraws the open file information window in the new
// space, and leaves the reflections list only to 2theta.
TEST(CardomexWindows, XSpaceChangeRefreshesTheInfosAndTheListItem) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = two_point_window();
  c.pat[0].file = {1, "/data/run1.xy", "run1.xy", {}};
  c.calc.search_peaks_on = true;
  EXPECT_EQ(rw_control(c, 116), 1);
  ASSERT_NE(rwkit::window_text(c.info_window).find("10.00000"), std::string::npos);
  rwkit::change_menu_item_enable(802, true);
  EXPECT_EQ(rw_control(c, 503), 1);
  ASSERT_EQ(c.x_space, 2);
  const std::string q = rwkit::window_text(c.info_window);
  EXPECT_EQ(q.find("10.00000"), std::string::npos) << q;
  EXPECT_NE(q.find("0.71"), std::string::npos) << q;
  EXPECT_TRUE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  // Q asked again in Q: nothing converted, the item greyed again
  rwkit::change_menu_item_enable(802, true);
  EXPECT_EQ(rw_control(c, 503), 1);
  ASSERT_EQ(c.x_space, 2);
  EXPECT_NE(rwkit::window_text(c.info_window).find("0.71"), std::string::npos);
  EXPECT_TRUE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  EXPECT_EQ(rw_control(c, 502), 1);
  ASSERT_EQ(c.x_space, 1);
  EXPECT_NE(rwkit::window_text(c.info_window).find("10.00000"), std::string::npos);
  EXPECT_FALSE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  // 2theta asked again in 2theta: the item set again by the search held
  rwkit::change_menu_item_enable(802, false);
  EXPECT_EQ(rw_control(c, 502), 1);
  EXPECT_NEAR(c.pat[0].X[0], 10.0f, 1e-4f);
  EXPECT_FALSE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  rwkit::destroy_window(c.main_window);
}

// Back in 2theta, the reflections list follows the points picked with Select
// points as it follows a peak search.
TEST(CardomexWindows, XSpaceBackTo2ThetaSetsTheListItemForPickedPoints) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = two_point_window();
  EXPECT_EQ(rw_control(c, 408), 1);
  ASSERT_TRUE(c.dlg.mouse_points);
  EXPECT_EQ(rw_control(c, 504), 1);
  ASSERT_EQ(c.x_space, 3);
  EXPECT_TRUE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  EXPECT_EQ(rw_control(c, 502), 1);
  ASSERT_EQ(c.x_space, 1);
  EXPECT_FALSE(rwkit::menu_item_state(802) & rwkit::MenuGrey);
  rwkit::destroy_window(c.main_window);
}

TEST(CardomexPlot, StackedView) {
  Cardomex c = quiet_run();
  c.nb_patterns = 3;
  for (int k = 0; k < 3; ++k) c.pat[k].X = {0, 50, 100}, c.pat[k].Y = {0, 20, 0}, c.pat[k].nombre_de_points = 3;
  c.data_read_ok = true;
  dessin(c);  // the shifts are based on the first plot's ranges: 100 and 20
  ASSERT_FLOAT_EQ(c.shift_base_x, 100);
  ASSERT_FLOAT_EQ(c.shift_base_y, 20);
  plot_3d_options(c, "+");
  const float sx = 100 * 0.1f / 3, sy = 2 * 20.0f / 3;
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 50) << "pattern 1 does not move";
  EXPECT_FLOAT_EQ(c.pat[1].X[1], 50 + sx);
  EXPECT_FLOAT_EQ(c.pat[2].Y[1], 20 + 2 * sy);
  EXPECT_TRUE(c.plot_hidden_parts);
  plot_3d_options(c, "-");
  EXPECT_NEAR(c.pat[2].X[1], 50, 1e-4) << "the negative shifts undo the positive ones";
  EXPECT_FALSE(c.plot_hidden_parts);
  EXPECT_EQ(c.style[1].colour, 255) << "the 3-D style";
}

// The stacked view of a profile file: its curves keep the profile table.
TEST(CardomexPlot, StackedViewOfAProfileFile) {
  Cardomex c = quiet_run();
  c.nb_patterns = 5;
  for (int k = 0; k < 5; ++k) c.pat[k].X = {0, 50, 100}, c.pat[k].Y = {0, 20, 0}, c.pat[k].nombre_de_points = 3;
  c.pat[0].file.format_number = 102;
  c.rietveld_plot = true;
  c.data_read_ok = true;
  c.PRF_pattern[0] = Plot_Style{12345, 4, 1.5f, 0, 1};
  c.PRF_pattern[3] = Plot_Style{54321, 8, 2.0f, 0, 2};
  dessin(c);
  EXPECT_EQ(rw_control(c, 208), 1);  // the stacked view, "+"
  ASSERT_EQ(c.style[0].colour, c.style_3d.colour);
  EXPECT_EQ(get_plot_features(c, 1).style.colour, 12345);
  EXPECT_EQ(get_plot_features(c, 4).style.colour, 54321);
  EXPECT_EQ(get_plot_features(c, 5).style.colour, c.style_3d.colour) << "past the profile curves";
  c.plot_order_positive = false;
  EXPECT_EQ(get_plot_features(c, 1).style.colour, c.style_3d.colour) << "descending order";
}

TEST(CardomexReaders, MultiColumnXyyFile) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_file = f.write("two.xyy",
                           "! written by hand\n"
                           "!2theta\tY1\tsig(Y1)\tY2\n"
                           "10\t5\t0.5\t\n"
                           "11\t6\t0.6\t\n"
                           "10\t\t\t7\n"
                           "11\t\t\t8\n"
                           "12\t\t\t9\n");
  ASSERT_FALSE(c.use_sigmas);
  // what an earlier file left goes with the reset; a file that does not open leaves it
  c.title = "earlier title", c.y_legend = "earlier y";
  const std::string file = c.current_file;
  c.current_file = (f.dir / "none.xyy").string();
  lecture_fichier_xyy(c);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.y_legend, "earlier y");
  c.current_file = file, c.current_format = -2;
  lecture_fichier_xyy(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.current_file, file);
  EXPECT_EQ(c.current_format, -2);
  EXPECT_EQ(c.max_patterns, 1000) << "the tables of a multi-column file";
  EXPECT_EQ(c.max_points, 15000) << "never below the capacity of the settings (none here), 15000";
  EXPECT_EQ(c.working_directory, f.dir.string() + "/") << "the file's folder";
  EXPECT_EQ(c.y_legend, "") << "the legends of the reset";
  EXPECT_EQ(c.title, "");
  EXPECT_TRUE(c.error_bars_on) << "a sigma column";
  EXPECT_TRUE(c.use_sigmas) << "the sigma arrays are made, so saves and sums keep each pattern's sigmas";
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_EQ(c.pat[1].nombre_de_points, 3);
  EXPECT_EQ(c.pat[0].file.short_name, "Y1");
  EXPECT_EQ(c.pat[1].file.short_name, "Y2");
  EXPECT_TRUE(c.pat[0].sigma);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 0.6f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[2], 9);
  EXPECT_EQ(c.x_legend, "2theta");
  // The x title keeps its leading blanks; titles and values keep 16
  // characters; the first filled column after x is the y column, a sigma
  // column too.
  Cardomex t = quiet_run();
  t.current_file = f.write("wide.xyy",
                           "!   2theta (deg.)\t      a long title cut\tsig(a)\n"
                           "10\t12345678901234567\t1\n"
                           "11\t\t2\n");
  lecture_fichier_xyy(t);
  ASSERT_TRUE(t.data_read_ok);
  EXPECT_EQ(t.x_legend, "   2theta (deg.)");
  ASSERT_EQ(t.nb_patterns, 2);
  EXPECT_EQ(t.pat[0].file.short_name, "a long tit");
  EXPECT_FLOAT_EQ(t.pat[0].Y[0], 1234567890123456.0f);
  EXPECT_EQ(t.pat[1].file.short_name, "sig(a)");
  EXPECT_FLOAT_EQ(t.pat[1].Y[0], 2.0f);
  // A title line that begins with a TAB has an empty x title: the y titles
  // keep their columns.
  Cardomex e = quiet_run();
  e.current_file = f.write("nox.xyy", "\tY1\tY2\n10\t5\t\n10\t\t7\n11\t\t8\n");
  lecture_fichier_xyy(e);
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_EQ(e.nb_patterns, 2);
  EXPECT_EQ(e.pat[0].file.short_name, "Y1");
  EXPECT_EQ(e.pat[1].file.short_name, "Y2");
  EXPECT_EQ(e.pat[1].nombre_de_points, 2);
  EXPECT_EQ(e.x_legend, "");
  // A file of more patterns than Max_Patterns gets room for them, not a cut.
  Cardomex m = quiet_run();
  m.max_patterns = 4;
  allocate_arrays(m);
  std::string text = "x\ta\tb\tc\td\te\n";
  for (int k = 1; k <= 5; ++k) {
    std::string line = "1";
    for (int j = 1; j <= 5; ++j) line += "\t" + std::string(j == k ? "3" : "");
    text += line + "\n";
  }
  m.current_file = f.write("five.xyy", text);
  lecture_fichier_xyy(m);
  ASSERT_TRUE(m.data_read_ok);
  EXPECT_EQ(m.nb_patterns, 5);
  EXPECT_EQ(m.pat[4].file.short_name, "e");
  // A value that does not read names the file and the line.
  Cardomex b = quiet_run();
  b.current_file = f.write("bad.xyy", "x\ty\n1\t2\n2\tzz\n");
  testing::internal::CaptureStderr();
  lecture_fichier_xyy(b);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(bad.xyy, line 3)"), std::string::npos);
  EXPECT_FALSE(b.data_read_ok);
}

TEST(CardomexReaders, WavelengthFromTheHeader) {
  Folder f;
  Cardomex c = quiet_run();
  c.default_wavelength = 1.5406f;
  c.current_file = f.write("w.dat", "# Wavelength = 0.70930\n10 1\n11 2\n");
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 0.7093f);
  c.current_file = f.write("n.dat", "10 1\n11 2\n");
  lecture_fichier(c);
  EXPECT_FLOAT_EQ(c.pat[1].longueur_d_onde, 0.7093f) << "no wavelength in the file: the one the header set";
  EXPECT_TRUE(c.same_wavelength);
  // A WAVE value that does not read leaves lambda1; a lambda1 of zero still
  // gives the copper pair.
  Cardomex z = quiet_run();
  z.default_wavelength = 0.0f, z.second_wavelength = 0.0f, z.lambda_ratio = 0.0f;
  z.current_file = f.write("z.dat", "# WAVE = x\n10 1\n11 2\n");
  z.current_format = 1;
  lecture_fichier(z);
  ASSERT_TRUE(z.data_read_ok);
  EXPECT_FLOAT_EQ(z.default_wavelength, 1.540598f);
  EXPECT_FLOAT_EQ(z.second_wavelength, 1.544390f);
  EXPECT_FLOAT_EQ(z.lambda_ratio, 0.5f);
}

// The vendor formats go to the library's readers; their points against xylib's xyconv.
TEST(CardomexReaders, VendorFilesAgainstXyconv) {
  if (!platform::program_on_path("xyconv")) GTEST_SKIP() << "xyconv is not installed";
  Folder f;
  const std::string data = std::string(TELK_SOURCE_DIR) + "/lib/io/pattern_files/tests/data/";
  const std::pair<const char*, int> files[] = {{"BT86_.UXD", 9}, {"empyrean.xrdml", 13}, {"scan.udf", 13}};
  for (const auto& [name, format] : files) {
    Cardomex c = quiet_run();
    c.current_file = data + name;
    c.current_format = format;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << name;
    const std::string out = (f.dir / (std::string(name) + ".txt")).string();
    ASSERT_TRUE(platform::run_program({"xyconv", data + name, out}).ok);
    std::ifstream in(out);
    std::vector<std::pair<float, float>> want;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      float x = 0, y = 0;
      if (ls >> x >> y) want.emplace_back(x, y);
    }
    const Pattern& p = c.pat[0];
    ASSERT_EQ(p.nombre_de_points, static_cast<int>(want.size())) << name;
    const float xtol = std::string(name).find(".UXD") != std::string::npos ? 0.0156f : 1e-3f;
    for (int i = 0; i < p.nombre_de_points; ++i) {
      EXPECT_NEAR(p.X[i], want[i].first, xtol) << name << " point " << i + 1;
      EXPECT_NEAR(p.Y[i], want[i].second, 1e-3f * std::max(1.0f, std::fabs(want[i].second))) << name;
    }
    EXPECT_EQ(p.file.short_name, name);
  }
}

TEST(CardomexWindows, MenuStatesFollowTheData) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = quiet_run();
  c.screen_color = rgb(166, 202, 240);
  rw_main(c, false);
  ASSERT_NE(c.main_window, 0);
  EXPECT_TRUE(rwkit::menu_item_state(302) & rwkit::MenuGrey) << "no data: the Y scales are greyed";
  c.nb_patterns = 1;
  c.pat[0].X = {1, 2}, c.pat[0].Y = {1, 2}, c.pat[0].nombre_de_points = 2;
  modification_menus(c);
  EXPECT_FALSE(rwkit::menu_item_state(302) & rwkit::MenuGrey);
  EXPECT_TRUE(rwkit::menu_item_state(701) & rwkit::MenuGrey) << "no profile file: the profile options stay greyed";
  // A single-crystal profile file: the equi-F2 line and the x spaces follow its plot type.
  c.rietveld_plot = c.prf_main_program = c.crystal_prf_plot = true;
  for (const bool f2 : {true, false}) {
    c.plot_F2_F2 = f2, c.plot_I_stl = !f2;
    rwkit::change_menu_item_enable(502, true);
    modification_menus(c);
    EXPECT_EQ(!(rwkit::menu_item_state(707) & rwkit::MenuGrey), f2) << "the y = x line only over F2obs against F2calc";
    EXPECT_EQ(!(rwkit::menu_item_state(502) & rwkit::MenuGrey), !f2) << "F2obs against F2calc has no x space to change";
  }
  c.rietveld_plot = c.prf_main_program = c.crystal_prf_plot = false;
  c.plot_F2_F2 = false, c.plot_I_stl = true;
  modification_menus(c);
  EXPECT_FALSE(rwkit::menu_item_state(1125) & rwkit::MenuChecked);
  EXPECT_EQ(rw_control(c, 1125), 1);
  EXPECT_TRUE(c.help_windows_on);
  EXPECT_TRUE(rwkit::menu_item_state(1125) & rwkit::MenuChecked);
  EXPECT_EQ(rwkit::toolbar_item_count(), 62) << "the powder toolbar";
  EXPECT_EQ(rwkit::toolbar_item_state(2001), rwkit::ToolHidden) << "navigation buttons start hidden";
  const rwkit::ToolbarItem& group_end = powder_toolbar()[21];
  EXPECT_TRUE(group_end.style & rwkit::ToolSeparator);
  EXPECT_FALSE(group_end.state & rwkit::ToolHidden) << "the separator after them is created shown";
  modif_powder_toolbar(c);
  EXPECT_EQ(rwkit::toolbar_item_state(2001), rwkit::ToolHidden) << "the first toggle after start-up hides";
  modif_powder_toolbar(c);
  EXPECT_EQ(rwkit::toolbar_item_state(2001), rwkit::ToolEnabled);
  modif_toolbar(c, "prf ");
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolEnabled) << "a trailing blank is ignored";
  modif_toolbar(c, "PRF");
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolEnabled) << "another case is another name";
  update_toolbar_redo(c, "  \"wzdvk\" a.pcr   ");
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled);
  EXPECT_EQ(rwkit::toolbar_item_hint(2023), "REDO command:   \"wzdvk\" a.pcr") << "trailing blanks off, leading ones kept";
  update_toolbar_redo(c, "   ");
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolHidden);
  EXPECT_EQ(rwkit::toolbar_item_hint(2023), "REDO command:   \"wzdvk\" a.pcr") << "a blank command keeps the hint";
  rwkit::destroy_window(c.main_window);
}

TEST(CardomexTools, BufferFileAndBlankLines) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  const std::string here = platform::current_directory();
  ASSERT_TRUE(platform::change_directory(f.dir.string()));
  for (const char* n : {"a.xy", "b.xy", "c.xy", "d.dat"}) f.write(n, "1 2\n");
  Cardomex c = quiet_run();
  c.command_file_mode = false;
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 data_xy.buf buffer file has been created (   3 with files extension = *.xy)\n"
                                 "box 2 Edit buffer file ?\n"
                                 "box 1 no data file with *.zz extension\n",
                                 script, why));
  wkit::set_script(script);
  rwkit::set_dialog_answers({{{{2, "xy"}}, rwkit::DialogAnswer::End::Press, 3}, {{{2, ".zz"}}, rwkit::DialogAnswer::End::Press, 3}});
  EXPECT_EQ(rw_control(c, 1001), 1);
  std::ifstream in(f.dir / "data_xy.buf");
  const std::string listed((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(listed, "a.xy\nb.xy\nc.xy\n");
  f.write("data_zz.buf", "old.zz\n");  // the listing of an earlier run
  EXPECT_EQ(rw_control(c, 1001), 1);
  EXPECT_FALSE(platform::file_exists((f.dir / "data_zz.buf").string())) << "no buffer file is left, nor an earlier one";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  rwkit::end_dialog_answers();
  // Blank lines removed into a copy beside the file.
  const std::string src = f.write("run1.dat", "1 2\n   \n\n3 4   \n\t\n");
  ASSERT_TRUE(wkit::parse_script("selector " + src + "\nbox 1 run1_noemptylines.dat has been created\n", script, why));
  wkit::set_script(script);
  EXPECT_EQ(rw_control(c, 1009), 1);
  std::ifstream cp(f.dir / "run1_noemptylines.dat");
  const std::string copy((std::istreambuf_iterator<char>(cp)), {});
  EXPECT_EQ(copy, "1 2\n3 4\n\t\n") << "a line holding a tab is kept";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  platform::change_directory(here);
}

TEST(CardomexReaders, MoreColumnsThanPatterns) {
  Folder f;
  Cardomex c = quiet_run();
  c.max_patterns = 4;
  allocate_arrays(c);
  definition_couleurs(c);
  c.current_file = f.write("six.dat", "1 1 2 3 4 5 6\n2 1 2 3 4 5 7\n");
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 6) << "every column is read, none dropped";
  EXPECT_FLOAT_EQ(c.pat[5].Y[1], 7);
  EXPECT_EQ(c.pat[5].file.short_name, "column  7");
}

// A multi-analyser or multi-counter file of comment lines only is refused
// with the no-data notice before it replaces the plot or enlarges the tables.
TEST(CardomexReaders, EmptyMultiPatternFileKeepsThePlot) {
  Folder f;
  for (int format : {51, 52, 53}) {
    SCOPED_TRACE(format);
    Cardomex c = quiet_run();
    c.current_format = 1;
    c.current_file = f.write("held.xy", "10 100\n11 400\n");
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    const int capacity = c.max_patterns;
    c.current_format = format;
    c.current_file = f.write("empty.dat", "# no data\n\n! none\n");
    lecture_fichier(c);
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_EQ(c.nb_patterns, 1);
    EXPECT_EQ(c.nb_selected_patterns, 1);
    EXPECT_EQ(c.max_patterns, capacity);
    EXPECT_EQ(c.pat[0].Y, (std::vector<float>{100, 400}));
  }
}

// Files that need more patterns than the tables hold rebuild them as at
// start: every pattern, the 16th and later too, takes its plot style from
// the settings (the colour table by position).
TEST(CardomexReaders, EnlargedTablesTakeTheSettingsStyles) {
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = (f.dir / "none.set").string();
  read_cardomex_set(c, false);
  definition_couleurs(c);
  ASSERT_EQ(c.max_patterns, 15);
  c.current_format = 53;
  c.current_file = std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/banks.mpd";
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.max_patterns, 75);
  ASSERT_EQ(c.nb_patterns, 70);
  EXPECT_EQ(c.pat[19].file.short_name, "counter_20");
  EXPECT_EQ(c.style[19].colour, rgb(0, 255, 255)) << "entry 10 of the colour table";
  EXPECT_EQ(c.style[19].marker, 4);
  // sixteen scans of one point: a series of 32 patterns
  std::string scans;
  for (int k = 1; k <= 16; ++k)
    scans += "FILE scan " + std::to_string(k) + "\nx\n 1\nx\ntype : 1\nx\nx\n 0 0 0 0 " + std::to_string(k) +
             " 0 0\n " + std::to_string(1000 + k) + " 0 0 0 " + std::to_string(100 + k) + "\n";
  Cardomex d = quiet_run();
  d.settings_file_name = c.settings_file_name;
  read_cardomex_set(d, false);
  definition_couleurs(d);
  d.current_format = 57;
  d.current_file = f.write("series.q7v", scans);
  lecture_fichier(d);
  ASSERT_TRUE(d.data_read_ok);
  ASSERT_EQ(d.nb_patterns, 16);
  EXPECT_EQ(d.max_patterns, 32);
  EXPECT_EQ(d.pat[15].file.short_name, "#16 (  16   0   0)");
  EXPECT_EQ(d.style[15].colour, rgb(0, 255, 0)) << "entry 6 of the colour table";
  EXPECT_FLOAT_EQ(d.pat[15].X[0], 10.16f);
}

// Normalised time-of-flight banks: y and sigma times 1000, and the sigma
// arrays switched on so that every bank keeps its own.
TEST(CardomexReaders, BanksKeepTheirSigmas) {
  Folder f;
  Cardomex c = quiet_run();
  ASSERT_FALSE(c.use_sigmas);
  c.current_format = 14;
  c.current_file = f.write("banks.dat", "title\nBANK 1\n1000 2 0.1\n1010 3 0.2\nBANK 2\n2000 5 0.5\n2010 6 0.6\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.use_sigmas);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 200.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[0], 5000.0f);
  EXPECT_EQ(c.pat[1].file.short_name, "BANK_2");

  // a pattern held before the sigma arrays are switched on was read without
  // them: it has none afterwards, the banks keep theirs
  Cardomex e = quiet_run();
  e.current_format = 1;
  e.current_file = f.write("held.xy", "1000 100\n1010 400\n");
  lecture_fichier(e);
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_TRUE(e.pat[0].sigma);
  e.current_format = 14;
  e.current_file = f.write("more_banks.dat", "title\nBANK 1\n1000 2 0.1\n1010 3 0.2\n");
  lecture_fichier(e);
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_EQ(e.nb_patterns, 2);
  EXPECT_TRUE(e.use_sigmas);
  EXPECT_FALSE(e.pat[0].sigma) << "no sigmas for the pattern read before";
  EXPECT_FLOAT_EQ(e.pat[0].sigY[1], 0.0f);
  EXPECT_TRUE(e.pat[1].sigma);
  EXPECT_FLOAT_EQ(e.pat[1].sigY[1], 200.0f);

  // the comment lines at the top are passed first: the title line is the
  // first line after them
  Cardomex d = quiet_run();
  d.current_format = 14;
  d.current_file = f.write("commented_banks.dat", "# normalised banks\n! two\ntitle\nBANK 1\n1000 2 0.1\n1010 3 0.2\n");
  lecture_fichier(d);
  ASSERT_TRUE(d.data_read_ok);
  ASSERT_EQ(d.nb_patterns, 1);
  EXPECT_EQ(d.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(d.pat[0].Y[1], 3000.0f);
}

// A single-crystal scan file starts the sigma arrays afresh too: the
// pattern held, read without them, has none; the scan keeps its own.
TEST(CardomexReaders, ScanFileStartsTheSigmaArraysAfresh) {
  Folder f;
  Cardomex c = quiet_run();
  ASSERT_FALSE(c.use_sigmas);
  c.current_format = 1;
  c.current_file = f.write("held.xy", "10 100\n11 400\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.pat[0].sigma);
  c.current_format = 57;
  c.current_file = f.write("one.q7v", "FILE scan 1\nx\n 2\nx\ntype : 1\nx\nx\n 0 0 0 0 1 0 0\n 1000 0 0 0 100\n 1010 0 0 0 400\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.use_sigmas);
  EXPECT_FALSE(c.pat[0].sigma) << "no sigmas for the pattern read before";
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 0.0f);
  EXPECT_TRUE(c.pat[1].sigma);
  EXPECT_FLOAT_EQ(c.pat[1].sigY[1], 20.0f);
}

// A scan that declares no point is a pattern of none among the scans of a
// series, labelled in its turn; a file of empty scans alone gives no plot.
TEST(CardomexReaders, ScanOfNoPointInASeries) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_format = 57;
  c.current_file = f.write("two.q7v",
                           "FILE scan one\nx\n 2\nx\ntype : 1\nx\nx\n 0 0 0 0 1 0 -2\n 1000 0 0 0 100\n 1010 0 0 0 400\n"
                           "FILE scan two\nx\n 0\nx\ntype : 1\nx\nx\n 0 0 0 0 2 0 0\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_EQ(c.pat[1].nombre_de_points, 0);
  EXPECT_EQ(c.pat[1].file.short_name, "#2 (   2   0   0)");
  // each scan's reflection vector is kept by pattern
  ASSERT_GE(c.qhc_pat.size(), 2u);
  EXPECT_EQ(c.qhc_pat[0], (std::array<float, 3>{1, 0, -2}));
  EXPECT_EQ(c.qhc_pat[1], (std::array<float, 3>{2, 0, 0}));
  // a scan of a kind not read (type 5) keeps its place in the numbering
  Cardomex d = quiet_run();
  d.current_format = 57;
  d.current_file = f.write("three.q7v",
                           "FILE scan one\nx\n 1\nx\ntype : 1\nx\nx\n 0 0 0 0 1 0 0\n 1000 0 0 0 100\n"
                           "FILE scan two\nx\n 1\nx\ntype : 5\nx\nx\n 0 0 0 0 2 0 0\n 1000 0 0 0 100\n"
                           "FILE scan three\nx\n 1\nx\ntype : 1\nx\nx\n 0 0 0 0 3 0 0\n 1000 0 0 0 300\n");
  lecture_fichier(d);
  ASSERT_TRUE(d.data_read_ok);
  ASSERT_EQ(d.nb_patterns, 3);
  EXPECT_EQ(d.pat[1].nombre_de_points, 0);
  EXPECT_EQ(d.pat[1].file.short_name, "#2 (   2   0   0)");
  EXPECT_EQ(d.pat[2].file.short_name, "#3 (   3   0   0)");
  EXPECT_FLOAT_EQ(d.pat[2].Y[0], 300.0f);
  Cardomex e = quiet_run();
  e.current_format = 57;
  e.current_file = f.write("none.q7v", "FILE scan none\nx\n 0\nx\ntype : 2\nx\nx\n 0 0 0 0 2 0 0\n");
  lecture_fichier(e);
  EXPECT_FALSE(e.data_read_ok);
  EXPECT_EQ(e.nb_patterns, 0);
}

// The x unit of GSAS data holds for the files after the first one until a
// reset: 2theta in centidegrees, then, after the reset, time of flight.
TEST(CardomexReaders, GsasUnitDecidedAgainAfterAReset) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;  // nobody to answer: decided from the binning
  const auto esd = [&](const std::string& name, int start, int step) {
    return f.write(name, "title\nBANK 1 2 1 CONST " + std::to_string(start) + " " + std::to_string(step) +
                             " 0 0 ESD\n     100      10     200      20\n");
  };
  c.current_format = 11;
  c.current_file = esd("cw.gsa", 1000, 5);
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 10.05f) << "centidegrees";
  EXPECT_EQ(c.gsas_x_unit, 1);
  init_param(c);
  c.current_format = 11;
  c.current_file = esd("tof.gsa", 20000, 10);
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 20010.0f) << "microseconds, the unit decided anew";
  EXPECT_TRUE(c.x_is_tof);
}

// A first bank of more points than Max_Points is refused before the unit is
// asked: the unit stays undecided for the next file.
TEST(CardomexReaders, GsasFirstBankTooLongDecidesNoUnit) {
  Folder f;
  Cardomex c = quiet_run();
  const std::string err = read_long_first_bank(c, f, "CONST");
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find("! NPTS = 3. Please increase MaxPoints"), std::string::npos) << err;
  EXPECT_EQ(c.gsas_x_unit, 0);
  EXPECT_EQ(c.nb_patterns, 0);
}

// GSAS deviations as written: one of 1e-5 or less counts 1, a negative one
// too (ESD, FXYE and ALT records alike); a deviation above it is kept.
TEST(CardomexReaders, GsasSmallOrNegativeDeviationsCountOne) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  c.current_file = f.write("sd.gsa", "title\n"
                                      "BANK 1 3 1 CONST 20000 10 0 0 ESD\n"
                                      "     100     -10     200       0     300      30\n"
                                      "BANK 2 2 2 CONST 20000 10 0 0 FXYE\n"
                                      "20000 100 -3\n20010 200 4\n"
                                      "BANK 3 2 1 CONST 640000 320 0 0 ALT\n"
                                      "  640000 100.00-2.00  640320 200.003.000\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 3);
  const std::vector<std::vector<float>> want = {{1.0f, 1.0f, 30.0f}, {1.0f, 4.0f}, {1.0f, 3.0f}};
  for (std::size_t k = 0; k < want.size(); ++k)
    for (std::size_t i = 0; i < want[k].size(); ++i)
      EXPECT_FLOAT_EQ(c.pat[k].sigY[i], want[k][i]) << "bank " << k + 1 << " point " << i + 1;
  EXPECT_FLOAT_EQ(c.pat[2].X[1], 20010.0f);
}

// The last bank of a GSAS file is named by its pattern number when its
// reader gave it a bank name; a bank of another record type keeps its file's.
TEST(CardomexReaders, GsasLastBankNamedByItsPattern) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  const std::string fxye = "title\nBANK 1 2 2 CONST 20000 10 0 0 FXYE\n20000 100 3\n20010 200 4\n";
  c.current_file = f.write("one.gsa", fxye);
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  c.current_file = f.write("two.gsa", fxye);
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].file.short_name, "BANK_1");
  EXPECT_EQ(c.pat[1].file.short_name, "BANK_2");
  c.current_file = f.write("esd.gsa", "title\nBANK 1 2 1 CONST 20000 10 0 0 ESD\n     100      10     200      20\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[2].file.short_name, "esd.gsa");
}

// The words of a BANK line run to column 128: a record type and binning
// written beyond column 80 are still read.
TEST(CardomexReaders, GsasBankLineReadToColumn128) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  const std::string bank = "BANK 1 2 1 CONST" + std::string(60, ' ') + "20000 10 0 0 ESD";
  ASSERT_GT(bank.size(), 80u);
  ASSERT_LE(bank.size(), 128u);
  c.current_file = f.write("wide.gsa", "title\n" + bank + "\n     100       4     200       9\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 1);
  ASSERT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 20010.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 200.0f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 9.0f) << "ESD records, not STD";
}

// ALT records are F8.0, F7.4, F5.4: a count written without a point has four
// implied decimals, with constant binning as with RALF.
TEST(CardomexReaders, GsasAltCountsWithImpliedDecimals) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  c.current_file = f.write("alt.gsa", "title\nBANK 1 2 1 CONST 640000 320 0 0 ALT\n"
                                       "  6400001234567 2000  640320 25000030000\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 20010.0f);
  EXPECT_NEAR(c.pat[0].Y[0], 123.4567f, 1e-3f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 25.0f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[0], 0.2f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 3.0f);
}

// The record type is a word of five characters: a longer one is named by
// its first five in the refusal.
TEST(CardomexReaders, GsasUnknownTypeNamedByFiveCharacters) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  const std::string err = read_said(
      c, 11, f.write("type.gsa", "title\nBANK 1 2 1 CONST 20000 10 0 0 COUNTS\n     100      10     200      20\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find(" !! COUNT keyword not recognized by Cardomex !!"), std::string::npos) << err;
}

// A first bank of more points than Max_Points is refused as too long before
// its binning is looked at.
TEST(CardomexReaders, GsasPointCountCheckedBeforeBinning) {
  Folder f;
  Cardomex c = quiet_run();
  const std::string err = read_long_first_bank(c, f, "SLOG");
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find("! NPTS = 3. Please increase MaxPoints"), std::string::npos) << err;
  EXPECT_EQ(err.find("Only BINTYP=CONST"), std::string::npos) << err;
  EXPECT_EQ(c.read_point_count, 3);
}

// Every BANK line starts a bank of its own, in the order of the file, also
// when two banks carry the same number.
TEST(CardomexReaders, GsasBanksReadInTheirOrderWhateverTheirNumbers) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  c.current_file = f.write("twice.gsa", "title\n"
                                         "BANK 1 2 1 CONST 20000 10 0 0 ESD\n     100      10     200      20\n"
                                         "BANK 1 2 1 CONST 30000 10 0 0 ESD\n     500      50     600      60\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 20000.0f);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], 30000.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[1], 600.0f);
}

// A bank refused after a good one leaves the good one loaded (the read
// still fails); the point count of the bank read is kept.
TEST(CardomexReaders, GsasBanksBeforeARefusedBankStay) {
  const std::string good = "BANK 1 2 1 CONST 20000 10 0 0 ESD\n     100      10     200      20\n";
  struct Case {
    const char* what;
    std::string second;
  } cases[] = {
      {"binning", "BANK 2 2 1 RALF 30000 10 0 0 ESD\n     500      50     600      60\n"},
      {"type", "BANK 2 2 1 CONST 30000 10 0 0 XYZ\n     500      50     600      60\n"},
      {"points", "BANK 2 4 1 CONST 30000 10 0 0 ESD\n     500      50     600      60     1 1     1 1\n"},
  };
  for (const Case& k : cases) {
    Folder f;
    Cardomex c = quiet_run();
    c.command_line_plot = true;
    c.max_points = 3;
    read_said(c, 11, f.write("two.gsa", "title\n" + good + k.second));
    EXPECT_FALSE(c.data_read_ok) << k.what;
    ASSERT_EQ(c.nb_patterns, 1) << k.what;
    EXPECT_EQ(c.pat[0].nombre_de_points, 2) << k.what;
    EXPECT_FLOAT_EQ(c.pat[0].Y[1], 200.0f) << k.what;
  }
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  c.current_file = f.write("one.gsa", "title\n" + good);
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.read_point_count, 2);
}

// The after-run line is written as three words, the editor word the first
// switch that is on (edit_pcr, edit_new, ovrin), and read again as written.
TEST(CardomexSettings, AfterRunWordsOnSave) {
  struct Case {
    const char* words;
    const char* written;
    bool pcr, fresh, ovrin;
  };
  for (const Case& k : {Case{"edit_pcr  edit_new", "  plot_prf  edit_pcr  no_draw_ykvx", true, false, false},
                        Case{"edit_new", "  plot_prf  edit_new  no_draw_ykvx", false, true, false},
                        Case{"ovrin  edit_pcr", "  plot_prf  edit_pcr  no_draw_ykvx", true, false, false},
                        Case{"no_plot_prf  ovrin  draw_ykvx", "  no_plot_prf  ovrin  draw_ykvx", false, false, true},
                        Case{"", "  plot_prf  no_edit_pcr  no_draw_ykvx", false, false, false}}) {
    Folder f;
    Cardomex c = quiet_run();
    c.settings_file_name = f.write("cardomex.set", std::string("[AFTER ZANDROVI RUN]\n  plot_prf  ") + k.words + "\n\n");
    read_cardomex_set(c, true);
    std::string why;
    ASSERT_TRUE(write_cardomex_set(c, c.settings_file_name, why)) << why;
    std::ifstream in(c.settings_file_name);
    std::string line, after;
    while (std::getline(in, line))
      if (line == "[AFTER ZANDROVI RUN]") std::getline(in, after);
    EXPECT_EQ(after, k.written) << k.words;
    Cardomex r = quiet_run();
    r.settings_file_name = c.settings_file_name;
    read_cardomex_set(r, true);
    EXPECT_EQ(r.programs.edit_pcr_after_run, k.pcr) << k.words;
    EXPECT_EQ(r.programs.edit_new_after_run, k.fresh) << k.words;
    EXPECT_EQ(r.programs.ovrin_after_run, k.ovrin) << k.words;
  }
}

TEST(CardomexSettings, OutsidePrograms) {
  // Kind words and the argument counts of console programs.
  const std::pair<const char*, int> kinds[] = {{"Windows version", 7}, {"wx", 7}, {"DOS version", 0},
                                               {"DOS version (2)", 2}, {"DOS version (7)", 3}, {"DOS version (0)", 0},
                                               {"(1)", 1}, {"DOS version (2)   ", 2}};
  for (const auto& [kind, n] : kinds) {
    Outside_Programs p;
    p.version[9] = kind;
    p.nb_dos_arg[9] = 7;
    windows_or_dos_version(p, 10);
    EXPECT_EQ(p.nb_dos_arg[9], n) << kind;
  }
  {
    // a built-in row without a kind word is written without trailing blanks
    Outside_Programs p;
    p.path[4] = "habrinel";
    const auto lines = outside_program_lines(p);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "     Habrinel = habrinel    ! Habrinel program    !");
  }
  Folder f;
  Cardomex c = quiet_run();
  c.settings_file_name = f.write("cardomex.set",
                            "[RUN PROGRAMS]\n"
                            "   Edit = \"/usr/bin/my editor\" ! My favorite editor ! Windows version\n"
                            "@  Lumidor = /opt/lum/lumidor ! Zandrovi-like fit ! DOS version (2)\n"
                            "   Shortcut = C:\\progs\\x.lnk ! refused ! Windows version\n"
                            "   Later = /bin/later ! not read after a refused line ! Windows version\n\n"
                            "[SYSTEM APPLICATIONS]\nBrowser          = firefox\nPDFreader        = evince\n\n"
                            "[WEB SITES]\nSuite = https://example.org ! the suite\n\n"
                            "[AFTER ZANDROVI RUN]\n  no_plot_prf  ovrin  draw_ykvx\n\n"
                            "[EDIT FILES]\n!    extension   type\n     *.sum         !Summary files\n");
  read_cardomex_set(c, true);
  const Outside_Programs& p = c.programs;
  EXPECT_EQ(p.path[2], "/usr/bin/my editor") << "quotes removed";
  EXPECT_EQ(p.path[0], "wzdvk") << "a row not given takes its default";
  ASSERT_EQ(p.user.size(), 1u) << "a .lnk path ends the section";
  EXPECT_EQ(p.user[0].name, "Lumidor");
  EXPECT_EQ(p.user[0].help, "Zandrovi-like fit");
  EXPECT_TRUE(p.user[0].link && p.user[0].zandrovi);
  EXPECT_EQ(p.nb_dos_arg[8], 2);
  ASSERT_EQ(p.links.size(), 1u);
  EXPECT_EQ(p.links[0].second, "Run /opt/lum/lumidor program");
  EXPECT_EQ(p.system[0], "firefox") << "the path as written";
  EXPECT_EQ(p.system[2], "evince") << "key in any case";
  ASSERT_EQ(p.web.size(), 1u);
  EXPECT_EQ(p.web[0].address, "https://example.org");
  EXPECT_FALSE(p.plot_prf_after_run);
  EXPECT_TRUE(p.ovrin_after_run && p.draw_ykvx_after_run);
  EXPECT_EQ(p.user_files[0].second, "Summary files");
  // Written and read again: the same tables.
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, c.settings_file_name, why)) << why;
  Cardomex r = quiet_run();
  r.settings_file_name = c.settings_file_name;
  read_cardomex_set(r, true);
  for (auto& e : c.cardomex_data_file) e[1] = trim(e[1]);  // the types come back moved left
  EXPECT_EQ(settings_text(r), settings_text(c));
  EXPECT_EQ(r.programs.user[0].path, "/opt/lum/lumidor");
  EXPECT_EQ(r.programs.version[8], "DOS version (2)");
  // The menu of user programs shows the one defined; the eleven others are
  // there too, blank and live like every item of the menu.
  ASSERT_TRUE(rwkit::initialise_kit());
  rw_main(r, false);
  EXPECT_FALSE(rwkit::menu_item_state(930) & rwkit::MenuGrey);
  EXPECT_FALSE(rwkit::menu_item_state(931) & rwkit::MenuGrey);
  EXPECT_FALSE(rwkit::menu_item_state(941) & rwkit::MenuGrey);
  rwkit::destroy_window(r.main_window);
  // The toolbar's last folder, from the file where the toolbar writes it
  // (~/.qmx here, not the suite folder), the blank after "=" left out.
  const std::string suite = (f.dir / "suite").string(), home = (f.dir / "home").string();
  fs::create_directories(suite);
  fs::create_directories(home + "/.qmx");
  std::ofstream(suite + "/kvzq.set") << "! kvzq\nLastDirectory = /elsewhere\n";
  std::ofstream(home + "/.qmx/kvzq.set") << "! kvzq\nEditor = vi\nLastDirectory = /data/run 7\n";
  const std::string old_home = platform::get_env("HOME").value_or("");
  setenv("ZANDROVI", suite.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  get_kvzq_working_directory(r);
  unsetenv("ZANDROVI");
  setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(r.working_directory, "/data/run 7/");
  EXPECT_EQ(fs::directory_iterator(suite) != fs::directory_iterator(), true);
  EXPECT_FALSE(fs::exists(f.dir / "task.bat")) << "no batch file";
  // the key with no folder after it leaves no working folder; a file
  // without the key leaves the folder as it was
  std::ofstream(home + "/.qmx/kvzq.set") << "LastDirectory =\n";
  setenv("HOME", home.c_str(), 1);
  get_kvzq_working_directory(r);
  EXPECT_EQ(r.working_directory, "");
  r.working_directory = "/kept/";
  std::ofstream(home + "/.qmx/kvzq.set") << "lastdirectory = /lower\n";
  get_kvzq_working_directory(r);
  setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(r.working_directory, "/kept/");
}

using cardomex_tests::pixel_at;

TEST(CardomexPlot, PickingWithTheMouse) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = quiet_run();
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  c.data_read_ok = true;
  rw_main(c, false);
  dessin(c);
  const int w = c.main_window;
  const auto at = [&](float x, float y) {
    return pixel_at(w, c.frame_left + (x - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  };
  EXPECT_EQ(rw_control(c, 406), 1);
  EXPECT_TRUE(c.dlg.mouse_background_points);
  for (auto [x, y] : {std::pair{20.0f, 5.0f}, std::pair{60.0f, 8.0f}, std::pair{c.gx.axis_max, 2.0f}})
    EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, at(x, y), w));
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, pixel_at(w, 0.02, 0.5), w)) << "outside the frame: taken, not stored";
  EXPECT_EQ(c.nb_background_points, 3) << "the right edge of the frame counts as inside";
  EXPECT_EQ(c.nb_patterns, 2) << "the series is a pattern of its own";
  EXPECT_EQ(c.pat[1].file.short_name, "background_points");
  EXPECT_NE(rwkit::window_text(c.dlg.background_window).find("      2      60.0"), std::string::npos)
      << rwkit::window_text(c.dlg.background_window);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseRightClick, at(50, 5), w));
  EXPECT_FALSE(c.dlg.mouse_background_points);
  ASSERT_EQ(c.dlg.background_x.size(), 3u);
  EXPECT_NEAR(c.dlg.background_x[1], 60.0f, 0.5f);
  EXPECT_NEAR(c.dlg.background_y[0], 5.0f, 0.2f);
  // A new series of selected points replaces the window with one line; the
  // background points not saved are offered first (here refused and dropped).
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 2 Save background points ?\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_EQ(rw_control(c, 408), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(c.nb_background_points, 0);
  EXPECT_EQ(c.nb_patterns, 1) << "the refused background series is dropped";
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, at(30, 3), w));
  EXPECT_EQ(c.nb_selected_points, 1);
  EXPECT_EQ(c.pat[1].file.short_name, "selected_points");
  picking_mouse(c, rwkit::MouseRightClick, at(30, 3), w);
  EXPECT_EQ(c.dlg.select_point_X.size(), 1u);
  EXPECT_EQ(rw_control(c, 419), 1);
  EXPECT_EQ(c.nb_patterns, 1) << "the last series is no longer shown";
  // With one pattern alone: it stays, and so do the items' states.
  rwkit::change_menu_item_enable(419, true);
  EXPECT_EQ(rw_control(c, 419), 1);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(rwkit::menu_item_state(419) & rwkit::MenuGrey, 0);
  rwkit::destroy_window(c.main_window);
}

// Selected points are drawn as green sticks; symbols the user chose stay.
TEST(CardomexPlot, SelectedPointsKeepTheUserSymbols) {
  ASSERT_TRUE(rwkit::initialise_kit());
  for (bool user : {false, true}) {
    Cardomex c = quiet_run();
    c.nb_patterns = 1;
    c.room_for_results = true;  // as a reader leaves it
    c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
    c.data_read_ok = true;
    c.markers_changed = user;
    const Plot_Style own{16711680, 3, 2.0f, 2, 1};
    for (auto* v : {&c.style, &c.set_pattern}) {
      if (v->size() < 2) v->resize(2);
      (*v)[1] = own;
    }
    rw_main(c, false);
    dessin(c);
    const int w = c.main_window;
    EXPECT_EQ(rw_control(c, 408), 1);
    const auto px = pixel_at(w, c.frame_left + (30 - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (3 - c.gy.axis_min) * c.gy.scale);
    EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, px, w));
    ASSERT_EQ(c.nb_patterns, 2);
    const Plot_Style st = get_plot_features(c, 2).style;  // as drawn
    SCOPED_TRACE(user);
    EXPECT_EQ(st.colour, 32768);
    EXPECT_EQ(st.marker, user ? 3 : 1);
    EXPECT_FLOAT_EQ(st.size, user ? 2.0f : 0.0f);
    EXPECT_EQ(st.style, user ? 2 : 4);
    rwkit::destroy_window(c.main_window);
  }
}

// In zoom mode a left click on reflection marks lists them in the
// information window and in a pop-up menu, and marks them on the plot.
TEST(CardomexPlot, ClickedReflections) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Cardomex c = quiet_run();
  c.rietveld_plot = true;
  c.nb_patterns = 4;
  for (int k = 0; k < 3; ++k) c.pat[k].X = {10, 20, 30}, c.pat[k].Y = {0, 100, 0}, c.pat[k].nombre_de_points = 3;
  c.pat[3].X = {18.5f, 18.5f, 25}, c.pat[3].Y = {-10, -10, -10}, c.pat[3].nombre_de_points = 3, c.pat[3].phase = {1, 2, 1};
  c.refl_labels = {" (  1  1  0) ph: 1  Lambda:  1", " (  1  0  1) ph: 2  Lambda:  2", " (  2  0  0) ph: 1  Lambda:  1"};
  c.data_read_ok = true;
  c.room_for_results = true;  // as a result file's reader leaves it
  rw_main(c, false);
  dessin(c);
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("menu 0\n", script, why)) << why;
  wkit::set_script(script);
  const rwkit::Point p = pixel_at(c.main_window, c.frame_left + (18.5 - c.gx.axis_min) * c.gx.scale,
                                  c.frame_bottom - (-10 - c.gy.axis_min) * c.gy.scale);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, p, c.main_window));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(c.dlg.marked_reflections, (std::vector<int>{1, 2})) << "both reflections at the click";
  const std::string text = rwkit::window_text(c.dlg.reflections_window);
  // the labels' leading blank kept after the three of the layout
  EXPECT_NE(text.find("      1      18.5000    (  1  1  0)  1      1"), std::string::npos) << text;
  EXPECT_NE(text.find("      2      18.5000    (  1  0  1)  2      2"), std::string::npos) << text;
  // the pop-up menu's lines as the window's, without their trailing blanks
  const auto& items = rwkit::last_pop_up_menu().items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text.rfind("      1      18.5000    (  1  1  0)  1      1", 0), 0u) << items[0].text;
  EXPECT_NE(items[0].text.back(), ' ');
  // no room for the marker pattern: the line written, no menu
  c.room_for_results = false;
  const rwkit::Point q = pixel_at(c.main_window, c.frame_left + (25 - c.gx.axis_min) * c.gx.scale,
                                  c.frame_bottom - (-10 - c.gy.axis_min) * c.gy.scale);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, q, c.main_window));
  EXPECT_NE(rwkit::window_text(c.dlg.reflections_window).find("      3      25.0000    (  2  0  0)  1"), std::string::npos);
  ASSERT_EQ(rwkit::last_pop_up_menu().items.size(), 2u) << "the earlier menu is the last one shown";
  rwkit::destroy_window(c.main_window);
}

// The comment lines at the top of a file are passed before its reader
// starts: the range of a format-3 file, the four lines of a format-10 file
// and the head of a CPI file follow them.
TEST(CardomexReaders, GridReadersStartAfterTheCommentLines) {
  Folder f;
  const struct {
    int format;
    const char* text;
    std::vector<float> y;
  } cases[] = {
      {3, "! counts of counters\n# two\n10.0 0.1 10.2\n 1   100 1   200 2   300\n", {100, 200, 300}},
      // a count of 0 takes the count of the point before it
      {5, "# note\nREM two\n10.0 0.5 11.0\n     100     200       0\n     1.0     2.0     3.0\n", {100, 200, 200}},
      {10, "! comment\ntitle\nb\nc\nd\n 10.0 0.5 11.0\n     1       100     2       100     4       200\n",
       {233.333328f, 116.666664f, 116.666664f}},
      {12, "! note\n\nSCAN HEAD\n10.0\n10.04\n0.02\nCu\n1.5406\nSCANDATA\n5\n6\n7\n", {5, 6, 7}},
  };
  for (const auto& t : cases) {
    Cardomex c = quiet_run();
    c.current_format = t.format;
    c.current_file = f.write("commented" + std::to_string(t.format) + ".dat", t.text);
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << t.format;
    const Pattern& p = c.pat[0];
    ASSERT_EQ(p.nombre_de_points, static_cast<int>(t.y.size())) << t.format;
    EXPECT_FLOAT_EQ(p.X[0], 10.0f);
    for (std::size_t i = 0; i < t.y.size(); ++i) EXPECT_FLOAT_EQ(p.Y[i], t.y[i]) << t.format << " " << i;
  }
  // a refusal names the line of the file, the comment lines counted
  Cardomex c = quiet_run();
  const std::string err = read_said(c, 3, f.write("flat.dat", "! comment\n10.0 0.1 10.0\n 1   100\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find("! THmin <= THmax ! (flat.dat, line 2)"), std::string::npos) << err;
}

// A powder CIF longer than Max_Points loads its first Max_Points points; the
// notice names the point where the profile loop stopped.
TEST(CardomexReaders, CifProfileStopsAtMaxPoints) {
  Cardomex c = quiet_run();
  c.max_points = 10;
  c.current_format = 105;
  c.cif_profile_plot = true;
  c.current_file = std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/sample_pd.cif";
  testing::internal::CaptureStderr();
  lecture_rietveld_file(c);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(c.data_read_ok) << err;
  EXPECT_EQ(c.pat[0].nombre_de_points, 10);
  EXPECT_NE(err.find("! NPTS = 10. Please increase MaxPoints"), std::string::npos) << err;
}

// The multi-counter files read their headers after the comment lines at the
// top, as the files without them.
TEST(CardomexReaders, CounterFilesStartAfterTheCommentLines) {
  Folder f;
  const std::string data = std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/";
  for (const auto& [format, name] : {std::pair{52, "bank.r4m"}, std::pair{53, "banks.mpd"}}) {
    std::ifstream in(data + name);
    std::stringstream text;
    text << in.rdbuf();
    Cardomex plain = quiet_run();
    plain.current_format = format;
    plain.current_file = data + name;
    lecture_fichier(plain);
    ASSERT_TRUE(plain.data_read_ok) << name;
    Cardomex c = quiet_run();
    c.current_format = format;
    c.current_file = f.write(std::string("commented_") + name, "! a comment line\n# another\n" + text.str());
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << name;
    ASSERT_EQ(c.nb_patterns, plain.nb_patterns) << name;
    for (int k = 0; k < c.nb_patterns; k += 7) {
      ASSERT_EQ(c.pat[k].nombre_de_points, plain.pat[k].nombre_de_points) << name << " " << k;
      EXPECT_EQ(c.pat[k].X, plain.pat[k].X) << name << " " << k;
      EXPECT_EQ(c.pat[k].Y, plain.pat[k].Y) << name << " " << k;
    }
    EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, plain.pat[0].longueur_d_onde) << name;
  }
}

// Format 6: the point count is the integer part of range / step + 1.5, so
// a range of Max_Points points and a fraction is read.
TEST(CardomexReaders, Format6CountOfMaxPointsAndAFraction) {
  Folder f;
  Cardomex c = quiet_run();
  const int m = c.max_points;
  // (end - start) / step + 1.5 = m + 0.7
  char range[64];
  std::snprintf(range, sizeof range, " 0.0 0.5 %.2f\n", (m - 1 + 0.2) * 0.5);
  std::string text = "title\nl2\nl3\n     0       0.0       0.0    0       0.0       0.0\n" + std::string(range);
  for (int i = 0; i < m; ++i) text += "5\n";
  c.current_file = f.write("full.dat", text);
  c.current_format = 6;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].nombre_de_points, m);
}

// A comment line goes to the header decoder in its first 132 columns; the
// first line of a y-only file that does not read is an x-y read error.
TEST(CardomexReaders, CommentLineColumnsAndFirstLineError) {
  Folder f;
  Cardomex c = quiet_run();
  c.default_wavelength = 1.5406f;
  const std::string pad(130, 'x');
  c.current_file = f.write("long.dat", "# " + pad + " WAVE = 0.7093\n10 1\n11 2\n");
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.5406f) << "the wavelength lies past column 132";
  const struct {
    const char *text, *message;
  } cases[] = {{"abc\n5\n", "Error reading X and Y data (y.dat, line 1)"},
               {"4\nabc\n", "Error reading Y data (y.dat, line 2)"}};
  for (const auto& t : cases) {
    Cardomex y = quiet_run();
    const std::string err = read_said(y, 1, f.write("y.dat", t.text));
    EXPECT_FALSE(y.data_read_ok) << t.text;
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
}

// A file too long for Max_Points after time-of-flight data gets the mixing
// notice after the point notice; a refused time-of-flight file leaves the
// x kind as it was.
TEST(CardomexReaders, TooManyPointsThenTheTimeOfFlightCheck) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_format = 1;
  c.current_file = f.write("tof.dat", "2000 1\n2010 2\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.x_is_tof);
  c.max_points = 3;
  c.current_file = f.write("cw.dat", "10 1\n11 2\n12 3\n13 4\n");
  testing::internal::CaptureStderr();
  lecture_fichier(c);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(c.data_read_ok);
  const auto npts = err.find("! NPTS = 4"), mixed = err.find("cannot be mixed with time of flight");
  ASSERT_NE(npts, std::string::npos) << err;
  ASSERT_NE(mixed, std::string::npos) << err;
  EXPECT_LT(npts, mixed);
  EXPECT_EQ(c.nb_patterns, 1);
  // a first pattern of times of flight, too long: refused, the x kind kept
  Cardomex d = quiet_run();
  d.max_points = 3;
  err = read_said(d, 1, f.write("long_tof.dat", "2000 1\n2010 2\n2020 3\n2030 4\n"));
  EXPECT_FALSE(d.data_read_ok);
  EXPECT_EQ(err.find("cannot be mixed"), std::string::npos) << err;
  EXPECT_FALSE(d.x_is_tof);
}

// Format 6: line 4 is the fourth line whatever it holds; the standard
// deviations are ten F8.2 fields a line, those a short line lacks blank.
TEST(CardomexReaders, Format6ParameterLineAndSigmaFields) {
  Folder f;
  const std::string head = "title\nl2\nl3\n", params = "     3       0.0       0.0    1       0.0       0.0\n";
  Cardomex c = quiet_run();
  const std::string err = read_said(
      c, 6, f.write("bang.dat", head + "! a note\n" + params + "10 1 11\n4 9 16\n    2.00    3.00    4.00\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find("Error reading line 4 (bang.dat, line 4)"), std::string::npos) << err;
  // 12 points: a sigma line of two fields, then a line of ten
  Cardomex s = quiet_run();
  s.current_format = 6;
  std::string counts;
  for (int i = 0; i < 12; ++i) counts += "100 ";
  std::string full;
  for (int i = 0; i < 10; ++i) full += "    5.00";
  s.current_file = f.write("short.dat", head + params + "10 1 21\n" + counts + "\n    2.00    3.00\n" + full + "\n");
  lecture_fichier(s);
  ASSERT_TRUE(s.data_read_ok);
  const Pattern& p = s.pat[0];
  ASSERT_EQ(p.nombre_de_points, 12);
  EXPECT_FLOAT_EQ(p.sigY[0], 2.0f);
  EXPECT_FLOAT_EQ(p.sigY[1], 3.0f);
  for (int i = 2; i < 10; ++i) EXPECT_FLOAT_EQ(p.sigY[i], 1.0f) << "blank field " << i;
  EXPECT_FLOAT_EQ(p.sigY[10], 5.0f);
  EXPECT_FLOAT_EQ(p.sigY[11], 5.0f);
}

// Formats 5 and 10: a range line that does not read is named so, at its line.
TEST(CardomexReaders, RangeLineErrorsOfFormats5And10) {
  Folder f;
  const struct {
    int format;
    const char *text, *message;
  } cases[] = {
      {5, "10 abc 20\n", "Error reading the \"2Theta_min step 2Theta_max\" line (r.dat, line 1)"},
      {10, "l1\nl2\nl3\nl4\n10 abc 11\n     1        10\n", "Error reading the \"2Theta_min step 2Theta_max\" line (r.dat, line 5)"},
  };
  for (const auto& t : cases) {
    Cardomex c = quiet_run();
    const std::string err = read_said(c, t.format, f.write("r.dat", t.text));
    EXPECT_FALSE(c.data_read_ok) << t.format;
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
}

// Formats 4, 6, 7 and 8: a header line that does not read is an input error
// of the file, in the box of read errors, named with its line.
TEST(CardomexReaders, HeaderReadErrorsOfTheInstrumentFormats) {
  Folder f;
  const struct {
    int format;
    const char *text, *message;
  } cases[] = {
      {4, "l1\nl2\nl3\n1 2 abc 4 5 6 7 8 9\n  24\n", "Error reading line 4 (h.dat, line 4)"},
      {4, "l1\nl2\nl3\n1 2 10 4 5 6 7 8 0.5\n  x4\n", "Error reading line 5 (h.dat, line 5)"},
      {6, "t\nl2\nl3\n     3      abc\n10 0.5 11\n1 2 3\n", "Error reading line 4 (h.dat, line 4)"},
      {7, "t\n                abc\n", "Error reading the \"Step\" parameter (h.dat, line 2)"},
      {8, "t\nl2\n10 abc 11\n1 2 3\n", "Error reading the \"2Theta_min step 2Theta_max\" line (h.dat, line 3)"},
  };
  for (const auto& t : cases) {
    Cardomex c = quiet_run();
    const std::string err = read_said(c, t.format, f.write("h.dat", t.text));
    EXPECT_FALSE(c.data_read_ok) << t.format;
    EXPECT_NE(err.find("Cardomex message: ERROR in file " + c.current_file), std::string::npos) << err;
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
}

// Format 8: start, step and end are read free, over two lines if they take them.
TEST(CardomexReaders, Format8RangeOverTwoLines) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_format = 8;
  c.current_file = f.write("two.dat", "title\nl2\n10 0.5\n11\n1 2 3\n4 5 0\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  const Pattern& p = c.pat[0];
  ASSERT_EQ(p.nombre_de_points, 3);
  EXPECT_FLOAT_EQ(p.X[2], 11.0f);
  EXPECT_FLOAT_EQ(p.Y[2], 3.0f);
  EXPECT_FLOAT_EQ(p.sigY[1], 5.0f);
  EXPECT_FLOAT_EQ(p.sigY[2], 1.0f);
}

// Format 6: the range line's three numbers are read, a note after them is not.
TEST(CardomexReaders, Format6RangeLineWithANote) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_format = 6;
  c.current_file = f.write("note.dat", "title\nl2\nl3\n     3       0.0       0.0    0       0.0       0.0\n"
                                       "10 0.5 11 sample=\"Ni rod\"\n4 9 16\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[2], 4.0f);
}

// Format 5: start, step and end read free over two lines; the blocks of
// counts and standard deviations follow them, a refusal names the file's line.
TEST(CardomexReaders, Format5RangeOverTwoLines) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_format = 5;
  c.current_file = f.write("two5.dat", "# c\n10 0.5\n11\n     100     200       0\n     4.0     5.0     6.0\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  const Pattern& p = c.pat[0];
  ASSERT_EQ(p.nombre_de_points, 3);
  EXPECT_FLOAT_EQ(p.X[2], 11.0f);
  EXPECT_FLOAT_EQ(p.Y[2], 200.0f);
  EXPECT_FLOAT_EQ(p.sigY[0], 4.0f);
  EXPECT_FLOAT_EQ(p.sigY[2], 6.0f);
  Cardomex e = quiet_run();
  const std::string err = read_said(e, 5, f.write("bad5.dat", "10 0.5\n11\n       1       2       3\nabc\n"));
  EXPECT_FALSE(e.data_read_ok);
  EXPECT_NE(err.find("(bad5.dat, line 4)"), std::string::npos) << err;
}

// Format 10: the pairs follow a range read over two lines; a zero time is
// named by its point and line.
TEST(CardomexReaders, Format10PairsAfterARangeOverTwoLines) {
  Folder f;
  Cardomex c = quiet_run();
  const std::string err = read_said(
      c, 10,
      f.write("z10.dat", "l1\nl2\nl3\nl4\n10 0.5\n     11.0\n     1        10     0        10     3        10\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find(" ! Zero time at     2point ! (z10.dat, line 7)"), std::string::npos) << err;
}

// Format 10, normalised: a file that ends before its points has no time for
// the first point missing, which is named as a zero time.
TEST(CardomexReaders, Format10ShortFileNamesTheFirstMissingTime) {
  Folder f;
  Cardomex c = quiet_run();
  const std::string err =
      read_said(c, 10, f.write("s10.dat", "l1\nl2\nl3\nl4\n10.0 0.1 10.3\n    1.        10    2.        10\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find(" ! Zero time at     3point ! (s10.dat, line 6)"), std::string::npos) << err;
  EXPECT_EQ(err.find("Zero time in"), std::string::npos) << err;
}

// Format 10: a range of more points than the tables hold is refused with the
// Max_Points notice before any time is looked at, a zero time among them
// included.
TEST(CardomexReaders, Format10BeyondMaxPointsBeforeItsTimes) {
  Folder f;
  for (const char* times : {"     1        10     0        10     3        10\n",
                            "     1        10     2        10     3        10\n"}) {
    Cardomex c = quiet_run();
    c.max_points = 2;
    const std::string err = read_said(c, 10, f.write("m10.dat", std::string("l1\nl2\nl3\nl4\n10 1 12\n") + times));
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_NE(err.find("! NPTS = 2. Please increase MaxPoints"), std::string::npos) << err;
    EXPECT_EQ(err.find("Zero time"), std::string::npos) << err;
  }
}

// The TAB count looks at the first 512 characters of the length given.
TEST(TabCount, FirstCharactersOfTheLengthGiven) {
  const std::string late = std::string(511, 'x') + "\t\t";
  const struct {
    std::string line;
    int length, tabs;
  } table[] = {{"", 0, 0},          {"1.0\t2.0\t3.0", 11, 2}, {"\t\t\t", 2, 2},
               {"a b c", 5, 0},     {late, 513, 1},           {"\t", -1, 0}};
  for (const auto& r : table) {
    int ntab = -7;
    get_tab_nb(r.line, ntab, r.length);
    EXPECT_EQ(ntab, r.tabs) << r.line.size() << " " << r.length;
  }
}

// One counter's scan: angles in hundredths of a degree after the FILE line
// and six more; a file without a FILE line or with a bad count is refused.
TEST(CardomexReaders, SingleCounterScanInHundredths) {
  Folder f;
  const std::string head = "header\nFILE scan\n1\n2\n3\n4\n5\n6\n";
  const struct {
    std::string text;
    bool ok;
    std::vector<float> x, y;
  } table[] = {
      {head + "1234 0 0 0 100\n1244 0 0 0 0\n1254 1 2\n3 400\n", true, {12.34f, 12.44f, 12.54f}, {100, 0, 400}},
      {head + "1000 0 0 0 9\n1010 0 0", true, {10.0f}, {9}},  // the file ends inside a point
      {"no scan\n1234 0 0 0 100\n", false, {}, {}},
      {head + "1234 0 0 0 abc\n", false, {}, {}},
      {head, false, {}, {}}};
  for (const auto& r : table) {
    Cardomex c = quiet_run();
    c.nb_patterns = c.nb_selected_patterns = 1;
    c.current_file = f.write("scan.dat", r.text);
    read_single_counter_scan(c);
    ASSERT_EQ(c.data_read_ok, r.ok) << r.text;
    if (!r.ok) continue;
    ASSERT_EQ(c.pat[0].nombre_de_points, static_cast<int>(r.x.size()));
    for (std::size_t i = 0; i < r.x.size(); ++i) {
      EXPECT_FLOAT_EQ(c.pat[0].X[i], r.x[i]);
      EXPECT_EQ(c.pat[0].Y[i], r.y[i]);
      EXPECT_FLOAT_EQ(c.pat[0].sigY[i], r.y[i] > 0 ? std::sqrt(r.y[i]) : 1.0f);
    }
    if (r.x.size() > 1) {
      EXPECT_NEAR(c.pat[0].step_size, 0.1f, 1e-5f);
    }
  }
  // At most Max_Points records are read: the scan keeps them, with no notice.
  Cardomex c = quiet_run();
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.max_points = 2;
  c.current_file = f.write("scan.dat", head + "1234 0 0 0 100\n1244 0 0 0 4\n1254 0 0 0 9\n");
  testing::internal::CaptureStderr();
  read_single_counter_scan(c);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(c.data_read_ok) << err;
  EXPECT_EQ(err.find("Please increase MaxPoints"), std::string::npos) << err;
  ASSERT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 12.44f);
  EXPECT_EQ(c.pat[0].Y[1], 4.0f);
}

// A counter bank has as many counters as header line 5 gives shifts: 50,
// else 20 (the number found goes back to the caller), none when it gives fewer.
TEST(CardomexReaders, CounterBankOfFiftyOrTwentyCounters) {
  Folder f;
  const auto file = [](int shifts) {
    std::string t = "bank\n lambda : 1.5\n3\n4\n";
    for (int j = 0; j < shifts; ++j) t += " " + std::to_string(j) + ".5";
    t += "\n6\n7\n8\n9\n10\n11\n12\n";
    for (int r = 0; r < 2; ++r) {
      t += std::to_string(10 + r);
      for (int j = 0; j < 50; ++j) t += " " + std::to_string(100 * r + j);
      t += " 1000.0\n";
    }
    return t;
  };
  for (const auto& [shifts, counters] : {std::pair{50, 50}, {20, 20}, {12, 0}}) {
    Cardomex c = quiet_run();
    c.current_format = 52;
    c.current_file = f.write("bank.dat", file(shifts));
    prepare_further_format(c);  // room for 50 counters, as the dispatcher makes it
    int n = -1;
    testing::internal::CaptureStderr();
    read_counter_bank(c, n);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(n, counters) << shifts;
    ASSERT_EQ(c.data_read_ok, counters > 0) << shifts;
    if (counters == 0) continue;
    EXPECT_EQ(c.nb_patterns, counters);
    EXPECT_FLOAT_EQ(c.pat[1].X[0], 10.0f - 1.5f) << "the angle less the counter's shift";
    EXPECT_EQ(c.pat[1].Y[0], 1.0f);
  }
}

// A detector of 400 cells steps by 0.2 degree from the 7th line's start,
// one of 800 by 0.1 from the start after "DETEC. MOVE"; a later file of
// another count keeps the last grid.
TEST(CardomexReaders, PositionSensitiveDetectorOf400Or800Cells) {
  Folder f;
  const auto file = [&](int lines, const std::string& six, const std::string& seven) {
    std::string t = "  detector run \n2\n3\n4\n5\n" + six + "\n" + seven + "\n";
    for (int k = 0; k < lines; ++k) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%3d%9d%9d%9d%9d%9d%9d%9d%9.1f", k, 8 * k + 1, 2, 3, 4, 5, 6, 7, 0.5);
      t += std::string(buf) + "\n";
    }
    return t;
  };
  const struct {
    std::string text;
    bool ok;
    int n;
    float start, step;
  } table[] = {
      {file(50, "6", std::string(18, ' ') + "  23957"), true, 400, 20.0f, 0.2f},
      {file(100, "  DETEC. MOVE     1500", "7"), true, 800, 15.0f, 0.1f},
      {file(3, "6", "7"), true, 24, 15.0f, 0.1f},  // the grid of the file before
      {file(50, "6", std::string(18, ' ') + "  abcde"), false, 0, 0, 0},
      {"title\n2\n3\n", false, 0, 0, 0}};
  for (const auto& r : table) {
    Cardomex c = quiet_run();
    c.nb_patterns = c.nb_selected_patterns = 1;
    c.current_file = f.write("psd.dat", r.text);
    data_psd_400_800(c);
    ASSERT_EQ(c.data_read_ok, r.ok) << r.n;
    if (!r.ok) continue;
    ASSERT_EQ(c.pat[0].nombre_de_points, r.n);
    EXPECT_FLOAT_EQ(c.pat[0].X[0], r.start);
    EXPECT_NEAR(c.pat[0].X[static_cast<std::size_t>(r.n - 1)], r.start + static_cast<float>(r.n - 1) * r.step, 1e-3f);
    EXPECT_EQ(c.pat[0].Y[8], 9.0f);   // the second line's first count
    EXPECT_EQ(c.pat[0].Y[7], 0.5f);   // a count with its decimal point
    EXPECT_EQ(c.pat[0].sigY[0], 1.0f);
    EXPECT_EQ(c.title, "  detector run");  // trailing blanks cut, leading ones kept
  }
}

// x-y banks: a deviation of exactly 1e-5 is kept (only one below counts 1),
// while ESD counts it 1.
TEST(CardomexReaders, GsasXyDeviationAtTheLimitKept) {
  Folder f;
  Cardomex c = quiet_run();
  c.command_line_plot = true;
  c.current_format = 11;
  c.current_file = f.write("lim.gsa", "title\nBANK 1 2 1 CONST 1000 5 0 0 FXYE\n 10.5 100 0.00001\n 10.6 0 0.000001\n"
                                       "BANK 2 2 1 CONST 1000 5 0 0 ESD\n     100 0.00001     200      20\n");
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[0], 1e-5f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 1.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 1.0f);
  EXPECT_FLOAT_EQ(c.pat[1].sigY[0], 1.0f);
}

// The x range of the last instrument or GSAS header read: start, step and
// end as the header gives them (format 7 gives no end and leaves it), and a
// range beyond 180 taken as times of flight by the legends.
TEST(CardomexReaders, HeaderRangeKept) {
  Folder f;
  const std::string f7 = "seven\n" + std::string(16, ' ') + "   0.050\n  10.000\n1000.000   0.500\n" +
                         " 1    50 1    60\n 1    70 1    80\n" + " 0 -1000\n";
  struct Case {
    int format;
    const char* name;
    std::string text;
    float min, step, max;
    int count = -1;  // the header's point count kept, where one is
  } const cases[] = {
      {2, "two.dat", "10.0 0.05 10.2 sample\n1 2 3 4 5\n", 10.0f, 0.05f, 10.2f},
      {6, "six.dat", "six\nl2\nl3\n     5      0.000     0.000    0       0.0       0.0\n10 0.5 11\n1 2 3\n", 10.0f, 0.5f,
       11.0f, 5},
      {5, "five.dat", "10 1 11\n       5       6\n     2.0     3.0\n", 10.0f, 1.0f, 11.0f, 2},
      {3, "three.dat", "10.0\n0.1 10.2\n 1   100 1   400 2   900\n", 10.0f, 0.1f, 10.2f},
      {10, "ten.dat", "a\nb\nc\nd\n10 1 12\n     1        10     2        10     1        10\n", 10.0f, 1.0f, 12.0f},
      {4, "four.dat", "l1\n" + std::string(32, ' ') + "four\nl3\n0 0 10.0 0 0 0 0 0 0.5\n   2\n 1     100 1     200\n", 10.0f,
       0.5f, 10.5f},
      {8, "eight.dat", "eight\nl2\n10 1 12\n5 6 7\n1 2 3\n", 10.0f, 1.0f, 12.0f},
      {7, "seven.dat", f7, 10.0f, 0.05f, -1.0f},
      {11, "std.gsa", "title\nBANK 1 3 1 CONST 1000 5 0 0 STD\n 1   100 1   101 1   102\n", 10.0f, 0.05f, 10.1f},
      {11, "alt.gsa", "title\nBANK 1 2 1 RALF 1024000 10240 0 0 ALT\n   32000  10000 1000   32320  20000 2000\n", 32000.0f,
       320.0f, 1010.0f},
  };
  for (const Case& t : cases) {
    Cardomex c = quiet_run();
    c.command_line_plot = true;  // nobody to answer: GSAS units from the binning
    c.theta_max = -1.0f;
    c.read_point_count = -1;
    c.current_format = t.format;
    c.current_file = f.write(t.name, t.text);
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << t.name;
    EXPECT_FLOAT_EQ(c.theta_min, t.min) << t.name;
    EXPECT_FLOAT_EQ(c.theta_step, t.step) << t.name;
    EXPECT_FLOAT_EQ(c.theta_max, t.max) << t.name;
    if (t.count >= 0) {
      EXPECT_EQ(c.read_point_count, t.count) << t.name;
    }
  }
  Cardomex c = quiet_run();
  // a refused header (its start above its end) leaves the range as it was
  read_said(c, 2, f.write("refused.dat", "1000 1 500\n1 2 3\n"));
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.theta_min, 0.0f);
  c.theta_min = 1000.0f;
  definition_legendes(c);
  EXPECT_TRUE(c.x_is_tof);
  EXPECT_FALSE(c.x_is_2theta);
  EXPECT_EQ(c.x_legend, "t.o.f. (microsec.)");
  init_param(c);
  EXPECT_FLOAT_EQ(c.theta_min, 0.0f);
}
