// cardomex's indexing-program input files, user programs, system
// applications, viewers and browser, and the distance and microstructure
// lists of a series, through the menu commands: dialog answers, the files
// written, the argument vectors that stubs on the PATH record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/programs/indexing.h"
#include "plot-classic/programs/launchers.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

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

std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The distance program's listing of one data file: Fe1-O2 distances.
std::string listing(const std::string& d1, const std::string& d2, bool second) {
  const std::string dash = "    -------------------------------------------------------------------";
  std::string t = "#\n#  DIS file: a.dis\n\n                      ==============================\n"
                  "                      ====== PROGRAM TESVALOR ======\n"
                  "                      ==============================\n\n\n" + dash +
                  "\n    Distances less than  3.0000  to atom: Fe1      0.0000  0.0000  0.0000\n" + dash + "\n\n\n\n\n"
                  " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  t += "    1   2   1  (Fe1   )-(O2    ):" + d1 + "  0.0000  0.0000  1.0000  (0,0,1)        x,y,z\n";
  if (second) t += "    1   2   2  (Fe1   )-(O2    ):" + d2 + "  0.0000 -1.0000  0.0000  (0,-1,0)       x,y,z\n";
  return t + "\n\n   -------------------------------------------------------\n   -  Angles around atom: Fe1\n";
}

class Programs : public ::testing::Test {
 protected:
  fs::path dir, home;
  std::string path_before;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_programs_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "zdv");
    setenv("ZANDROVI", (dir / "zdv").c_str(), 1);
    path_before = platform::get_env("PATH").value_or("/usr/bin:/bin");
    // Only the stubs and the system's own tools: no real program of these names.
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    series_state() = Series_State{};
    habrinel_module() = Habrinel_Module{};
    qorvex_module() = Qorvex_Module{};
    input_files() = Input_Files{};
    fs::current_path(dir);
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    wkit::set_script_probe({});
    setenv("PATH", path_before.c_str(), 1);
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
  // A program on the PATH that records its argument vector, one line a call.
  void stub(const std::string& name, const std::string& extra = "") {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\n" << extra;
    fs::permissions(p, fs::perms::owner_all);
  }
  // The calls recorded once n of them are there (the programs run on by themselves).
  std::string calls(int n = 1) {
    for (int i = 0; i < 200; ++i) {
      const auto l = lines_of(text_of(dir / "calls.txt"));
      if (static_cast<int>(l.size()) >= n) break;
      ::usleep(20000);
    }
    return text_of(dir / "calls.txt");
  }
  void touch(const std::string& name, const std::string& text = "x\n") { std::ofstream(dir / name) << text; }
  static Cardomex run() {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    return c;
  }
  // n points selected on the plot after one pattern named sample.v2.dat.
  static void select_points(Cardomex& c, int n) {
    c.selected_pattern = 1;
    c.pat[0].file.short_name = "sample.v2.dat";
    c.pat[0].longueur_d_onde = 0;
    c.nb_patterns = 2;
    c.dlg.series_pattern = 2;
    c.pat[1].X.clear();
    c.pat[1].Y.clear();
    for (int i = 0; i < n; ++i) {
      c.pat[1].X.push_back(20.0f + i);
      c.pat[1].Y.push_back(1000.0f + 10 * i);
    }
    c.nb_selected_points = n;
    c.peak_list_on = true, c.peak_list_auto = false;
  }
};

}  // namespace

// The four layouts, line by line, on the cases that show their fields.
TEST_F(Programs, InputFileLayouts) {
  Marbix_Parameters m;
  m.N = 20, m.ITYPE = 2, m.JC = 1, m.EPS = 0.03f, m.ZERO_refinement = 1;
  auto l = lines_of(marbix_text(m, "quartz.dat", 10, 2, 1.540598f, "01-02-2026  at 03:04:05", {{28.4432f, 1523.7f}}));
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0], "# Input file for WMARBIX06 (created by Cardomex)");
  EXPECT_EQ(l[1], "# created by Cardomex: 01-02-2026  at 03:04:05");
  EXPECT_EQ(l[3], "! INSTRM: 10");
  EXPECT_EQ(l[4], "! WAVE:   1.54060  1.54439   0.5");
  EXPECT_EQ(l[5], "  MARBIX input parameters:");
  EXPECT_EQ(l[6], "  20   2   1   0   0   0   0   0" + std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR ");
  EXPECT_EQ(l[7], "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  EXPECT_EQ(l[8], "  1.54060    0.000    0.000    0.000" + std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN");
  EXPECT_EQ(l[9].substr(0, 38), "    0.030   10.000   0   0   1   0   1");
  EXPECT_EQ(l[10], "         28.44320       1523.69995");
  m.AMAX = 1000, m.title = "Mo data";
  l = lines_of(marbix_text(m, "x", 0, 3, 1.7f, "d", {}));
  EXPECT_EQ(l[4], "! WAVE:   0.70926  0.71354   0.5");
  EXPECT_EQ(l[5], " Mo data");
  EXPECT_EQ(l[7].substr(0, 6), " *****");
  EXPECT_EQ(lines_of(marbix_text(m, "x", 0, 1, 1.7f, "d", {}))[4], "! WAVE:   1.70000  1.70000  1.0");
  EXPECT_EQ(lines_of(marbix_text(m, "x", 0, 0, 1.7f, "d", {}))[4], " Mo data") << "no wavelength line";

  EXPECT_EQ(mcmaille_text("", 1.540598f, 0, {{20, 1500.25f}}),
            " McMaille input parameters:\n! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)\n"
            "  1.540598   0.000  3\n! List of 2theta positions, intensity (min.=20)\n"
            "      20.00000    1500.25000\n");

  Habrinel_Module h;
  h.title = "Ho2BaNiO5", h.Nobser = 2, h.TOL = 0.3f, h.Nsol = 5, h.Idat = 1, h.Ind = 1, h.K_VT = 0;
  h.a = 3.76f, h.b = 5.75f, h.c = 11.3f, h.alpha = h.beta = h.gamma = 90, h.Wavelength = 1.5406f;
  h.IAmax = h.IBmax = h.ICmax = 5, h.NTRIALS = 1, h.CSYSTEM = 3, h.delta_A = h.delta_B = h.delta_C = 0.1f;
  l = lines_of(habrinel_text(h, {12.3456f, 20.0f, 30.0f}));
  ASSERT_EQ(l.size(), 6u + 2 + 6);
  EXPECT_EQ(l[2], "    2   0.300   5       1                      1                     0");
  EXPECT_EQ(l[4], "   3.76000    5.75000   11.30000   90.00000   90.00000   90.00000   1.54060");
  EXPECT_EQ(l[5], "! 2*theta (deg.)");
  EXPECT_EQ(l[6], " 12.34560");
  EXPECT_EQ(l[9], "       5       5       5");
  EXPECT_EQ(l[11], "        1        3");
  EXPECT_EQ(l[13], "   0.1000   0.1000   0.1000      0.0000      0.0000      0.0000");
  h.K_VT = 1, h.Idat = 2, h.Lattice_Type = 1, h.Harmonics = 1, h.Conditions = {1, 0, 1, 0, 0, 0, 0, 1};
  h.ndiv_a = h.ndiv_b = h.ndiv_c = 10, h.R_admis = 1, h.Nobser = 9;
  l = lines_of(habrinel_text(h, {12.3456f, 20.0f}));
  ASSERT_EQ(l.size(), 6u + 2 + 10) << "a count beyond the points written is the number of lines written";
  EXPECT_EQ(l[2].substr(0, 5), "    2");
  EXPECT_EQ(l[5], "! 1/d (A-1)");
  EXPECT_EQ(l[9], "           1           1");
  EXPECT_EQ(l[11], "   1 0 1 0 0 0 0 1");
  EXPECT_EQ(l[13], "    0.00    1.00        0.00    1.00        0.00    1.00");
  EXPECT_EQ(l[15], "      10      10      10");
  EXPECT_EQ(l[17], "   1.000");
  h.Conditions[7] = 0;
  EXPECT_EQ(lines_of(habrinel_text(h, {1.0f})).size(), 6u + 1 + 6);
  h.Nobser = 0;
  EXPECT_EQ(lines_of(habrinel_text(h, {1.0f})).size(), 6u + 6) << "no position line";

  Qorvex_Module q;
  q.qorvex_title = "", q.wavelength_text = "1.5406", q.intensity_offset = 10;
  q.short_output = 1, q.special_k = 1;
  EXPECT_EQ(qorvex_text(q, "/d/x.prf", "P", "5 5 5 90 90 90", "01-02-2026  at 03:04:05", {{20, 1500.25f}}),
            "! Input file for Qorvex (cardomex)\n! created by Cardomex: 01-02-2026  at 03:04:05\n"
            "! PRF data file : /d/x.prf\nTITLE \nSPGR  P\nCELL  5 5 5 90 90 90\nSHORT-OUTPUT\nK_COMMENSURATE\n"
            "CWTOL 1.5406    0.3\nK_RANGE 0.0  0.5   0.0  0.5   0.0  0.5\nK_DIV   100  100  100\n"
            "! peak_position  peak_intensity  peak_background\n2THETA_LIST     1\n"
            "       20.00000     1510.25000       10.00000\n");
  EXPECT_NE(qorvex_text(q, "", "", "", "d", {}).find("2THETA_LIST     0\n"), std::string::npos);
}

// The MARBIX menu command: the refusal without peaks, N lowered to the
// peaks, the impurity refusal, a bad box, then the file written, edited and
// the program started (a stub) or named as not installed.
TEST_F(Programs, MarbixFromTheMenu) {
  Cardomex c = run();
  stub("xdg-open");
  script("box 1 !No selected peaks !\n"
         "box 1 ! Number of impurity lines = Number of peaks !\n"
         "box 1 sample.dic file has been created\nbox 1 Edit MARBIX06 input file ?\nbox 1 Run MARBIX06 ?\n"
         "box 1 The program Wmarbix06 is not installed\n"
         "box 1 sample.dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 1 Run MARBIX06 ?\n");
  EXPECT_EQ(rw_control(c, 411), 1);
  select_points(c, 12);
  c.x_space = 1;
  rwkit::set_dialog_answers({{.values = {{47, "12"}}, .press = 51},
                             {.values = {{4, "50"}, {43, ""}}, .press = 51},
                             {.values = {{4, "50"}, {47, "-3"}, {2, "Quartz"}}, .press = 51},
                             {.values = {{13, "1"}, {15, "1"}}, .press = 51}});
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.540598f) << "a wavelength of 0 replaced at the opening";
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FALSE(fs::exists(dir / "sample.dic")) << "an empty EPS box writes nothing";
  EXPECT_EQ(rw_control(c, 411), 1);
  auto l = lines_of(text_of(dir / "sample.dic"));
  ASSERT_EQ(l.size(), 10u + 12);
  EXPECT_EQ(l[2], "! DATA FILE: sample.v2.dat");
  EXPECT_EQ(l[5], " Quartz");
  EXPECT_EQ(l[6].substr(0, 32), "  12   2   1   0   0   0   0   0") << "50 lowered to the 12 peaks, cubic by default";
  EXPECT_EQ(l[9].substr(18, 4), "  -3");
  EXPECT_EQ(l[21], "         31.00000       1110.00000");
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " sample.dic\n");
  stub("Wmarbix06");
  EXPECT_EQ(rw_control(c, 411), 1);
  l = lines_of(text_of(dir / "sample.dic"));
  EXPECT_EQ(l[6].substr(0, 32), "  12   2   0   0   1   0   1   0") << "hexagonal and monoclinic";
  EXPECT_EQ(lines_of(calls(2)).back(), (dir / "bin/Wmarbix06").string() + " sample.dic");
  EXPECT_EQ(c.redo_command, "\"Wmarbix06\" \"sample.dic\"") << "program and file each in double quotes";
}

// The MARBIX file is in the Latin-1 code page: a title typed with accents
// and the data file's name are written a byte a character, a character
// beyond Latin-1 as '?', a byte already in Latin-1 as it is.
TEST_F(Programs, MarbixFileInLatin1) {
  Cardomex c = run();
  select_points(c, 12);
  c.pat[0].file.short_name = "\xc3\xa9" "chantillon\xe9.dat";
  c.x_space = 1;
  const std::string created = "box 1 \xc3\xa9" "chantillon\xe9.dic file has been created\n";
  script(created + "box 2 Edit MARBIX06 input file ?\nbox 2 Run MARBIX06 ?\n");
  rwkit::set_dialog_answers({{.values = {{2, "Quartz \xc3\x85 \xc2\xb0 \xce\xb1"}}, .press = 51}});
  EXPECT_EQ(rw_control(c, 411), 1);
  const auto l = lines_of(text_of(dir / "\xc3\xa9" "chantillon\xe9.dic"));
  ASSERT_EQ(l.size(), 10u + 12);
  EXPECT_EQ(l[2], "! DATA FILE: \xe9" "chantillon\xe9.dat");
  EXPECT_EQ(l[5], " Quartz \xc5 \xb0 ?");
  EXPECT_EQ(l[6].substr(0, 8), "  12   2");
}

// The indexing files are written in the program's current folder; the
// editor and the indexing programs are started there on them, also when the
// last file selector left the working folder elsewhere.
TEST_F(Programs, IndexingFilesStartedWhereTheyAreWritten) {
  Cardomex c = run();
  select_points(c, 20);
  c.x_space = 1;
  fs::create_directories(dir / "elsewhere");
  c.working_directory = (dir / "elsewhere").string() + "/";
  // each program tells the folder it runs in and whether its file is there
  for (const char* name : {"xdg-open", "Wmarbix06", "wtreor90"})
    stub(name, "echo \"ran in $(pwd) $([ -f \"$1\" ] && echo found)\" >> \"" + (dir / "calls.txt").string() + "\"\n");
  script("box 1 sample.dic file has been created\nbox 1 Edit MARBIX06 input file ?\nbox 1 Run MARBIX06 ?\n"
         "box 1 sample.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 1 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.press = 51}, {.press = 22}});
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_EQ(rw_control(c, 412), 1);
  const auto l = lines_of(calls(6));
  ASSERT_EQ(l.size(), 6u) << calls();
  EXPECT_EQ(std::count(l.begin(), l.end(), "ran in " + fs::canonical(dir).string() + " found"), 3) << calls();
  EXPECT_EQ(c.working_directory, (dir / "elsewhere").string() + "/") << "the working folder stays";
}

// The indexing programs started on a chosen input file: each selector shows
// its own filter; MARBIX and TREOR get the file with its folder, ITO its copy
// ito_inp.dat in that folder and no argument.
TEST_F(Programs, IndexingProgramsStartedOnAChosenFile) {
  Cardomex c = run();
  fs::create_directories(dir / "a b");
  fs::create_directories(dir / "idx");
  touch("a b/s.dic", "marbix\n");
  touch("a b/t.inp", "treor\n");
  touch("idx/x.ito", "ito peaks\n");
  for (const char* p : {"Wmarbix06", "wtreor90", "wito15"}) stub(p);
  const std::string dic = (dir / "a b" / "s.dic").string();
  struct Case {
    int id;
    std::string file, filter, call;
  } cases[] = {
      {923, dic, "MARBIX input files|*.DIC;*.DIC04;*.in|", (dir / "bin/Wmarbix06").string() + " " + dic},
      {924, (dir / "a b" / "t.inp").string(), "TREOR input files|*.INP|",
       (dir / "bin/wtreor90").string() + " " + (dir / "a b" / "t.inp").string()},
      {925, (dir / "idx" / "x.ito").string(), "ITO input files|*.ITO|", (dir / "bin/wito15").string() + " "},
  };
  int n = 0;
  for (const Case& k : cases) {
    script("selector " + k.file + "\n");
    EXPECT_EQ(rw_control(c, k.id), 1);
    EXPECT_EQ(wkit::last_selector_filter(), k.filter) << k.id;
    EXPECT_EQ(lines_of(calls(++n)).back(), k.call) << k.id;
    EXPECT_EQ(c.working_directory, platform::split_path(k.file).folder) << k.id << ": the file's folder";
    if (k.id == 923) {
      EXPECT_EQ(c.redo_command, "\"Wmarbix06\" \"" + dic + "\"");
    }
  }
  EXPECT_EQ(text_of(dir / "idx" / "ito_inp.dat"), "ito peaks\n");
  EXPECT_EQ(input_files().ito_file, (dir / "idx" / "x.ito").string());
}

// The editor's selectors show the filter of their kind; a file of any case
// is offered.
TEST_F(Programs, EditorSelectorsShowTheirKindsFilter) {
  Cardomex c = run();
  const std::pair<int, const char*> kinds[] = {{904, "PCR files|*.PCR;*.new|"},
                                               {906, "MARBIX input files|*.DIC;*.DIC04;*.in|"},
                                               {907, "TREOR input files|*.INP|"},
                                               {908, "ITO input files|*.ito|"},
                                               {905, "Profile fitting input files|*.PIK;*NEW|"},
                                               {909, "HabrINEL input files|*.SAT;*.PIC|"}};
  for (const auto& [id, filter] : kinds) {
    script("selector\n");
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(wkit::last_selector_filter(), filter) << id;
    wkit::end_script();
  }
  stub("notepad");
  touch("si.pcr", "title\n");
  script("selector " + (dir / "si.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 904), 1);
  EXPECT_EQ(c.pcr_file, (dir / "si.pcr").string());
}

// A MARBIX dialog that ends on an unreadable experiment box leaves the
// pattern's wavelength as it was; the wavelength is the pattern's once the
// whole experiment line has been read.
TEST_F(Programs, MarbixWavelengthTakenWithTheExperimentLine) {
  Cardomex c = run();
  select_points(c, 12);
  c.x_space = 1;
  c.pat[0].longueur_d_onde = 1.2f;
  script("box 1 sample.dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 2 Run MARBIX06 ?\n");
  rwkit::set_dialog_answers({{.values = {{34, "1.7"}, {36, "x"}}, .press = 51},
                             {.values = {{34, "1.7"}, {40, "y"}}, .press = 51},
                             {.values = {{34, "1.7"}, {43, "z"}}, .press = 51},
                             {.values = {{34, "1.8"}}, .press = 51}});
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.2f) << "molecular weight unreadable";
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.2f) << "density error unreadable";
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.7f) << "a later box (EPS) unreadable: the wavelength is taken";
  EXPECT_FALSE(fs::exists(dir / "sample.dic"));
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.8f);
  EXPECT_EQ(lines_of(text_of(dir / "sample.dic"))[8].substr(0, 9), "  1.80000");
}

// The MARBIX guide beside its dialog: kept after a refused impurity count,
// closed after Cancel and once the file is written. A console MARBIX entry
// ("DOS version (1)") runs on its file in a terminal, no further file asked.
TEST_F(Programs, MarbixGuideAndConsoleRun) {
  Cardomex c = run();
  fs::create_directories(dir / "cd" / "docs");
  std::ofstream(dir / "cd" / "docs" / "wmarbix04.ins") << "marbix guide\n";
  setenv("CARDOMEX", (dir / "cd").c_str(), 1);
  c.help_windows_on = true;
  read_outside_programs(c.programs, {"[RUN PROGRAMS]", "   MARBIX = mx ! indexing ! DOS version (1)", ""}, true);
  stub("x-terminal-emulator");
  select_points(c, 5);
  std::vector<bool> guide_up;  // the guide's window while the message naming the file is up
  wkit::set_script_probe([&](const std::string&) { guide_up.push_back(rwkit::window_exists(guide_window())); });
  script("box 1 ! Number of impurity lines = Number of peaks !\n"
         "probe guide\nbox 1 sample.dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 1 Run MARBIX06 ?\n");
  rwkit::set_dialog_answers({{.values = {{47, "5"}}, .press = 51}, {.press = 52}, {.values = {{47, "0"}}, .press = 51}});
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_TRUE(rwkit::window_exists(guide_window())) << "the guide stays open after the refusal";
  EXPECT_EQ(guide_text(), "marbix guide");
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FALSE(rwkit::window_exists(guide_window())) << "closed after Cancel";
  EXPECT_FALSE(fs::exists(dir / "sample.dic"));
  EXPECT_EQ(rw_control(c, 411), 1);
  EXPECT_FALSE(rwkit::window_exists(guide_window())) << "closed once the file is written";
  EXPECT_EQ(guide_up, std::vector<bool>{true}) << "open beside the message that names the file";
  EXPECT_TRUE(fs::exists(dir / "sample.dic"));
  EXPECT_EQ(calls(), (dir / "bin/x-terminal-emulator").string() + " -e mx sample.dic\n");
  unsetenv("CARDOMEX");
}

// The TREOR guide beside its dialog: kept after an unreadable box, closed
// after Cancel, and open while the message names the file written, closed
// after it.
TEST_F(Programs, TreorGuideOpenUntilTheFileIsAnnounced) {
  Cardomex c = run();
  fs::create_directories(dir / "cd" / "docs");
  std::ofstream(dir / "cd" / "docs" / "treor.ins") << "treor guide\n";
  setenv("CARDOMEX", (dir / "cd").c_str(), 1);
  c.help_windows_on = true;
  select_points(c, 5);
  std::vector<bool> guide_up;
  wkit::set_script_probe([&](const std::string&) { guide_up.push_back(rwkit::window_exists(guide_window())); });
  // an unreadable MERIT ends the dialog without a box
  script("probe guide\nbox 1 sample.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.values = {{21, "x"}}, .press = 22}, {.press = 23}, {.values = {{2, "Si"}}, .press = 22}});
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_TRUE(rwkit::window_exists(guide_window())) << "the guide stays open after an unreadable box";
  EXPECT_EQ(guide_text(), "treor guide");
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_FALSE(rwkit::window_exists(guide_window())) << "closed after Cancel";
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_FALSE(fs::exists(dir / "sample.inp"));
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_EQ(guide_up, std::vector<bool>{true}) << "open beside the message that names the file";
  EXPECT_FALSE(rwkit::window_exists(guide_window())) << "closed after it";
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_TRUE(fs::exists(dir / "sample.inp"));
  unsetenv("CARDOMEX");
}

// MARBIX started from its menu item on a chosen file: a console entry
// ("DOS version (1)") runs in a terminal on that file alone; the
// kind word's first letter counts as written, so "dos" starts it as it is.
TEST_F(Programs, MarbixMenuStartByKind) {
  stub("mx");
  stub("x-terminal-emulator");
  touch("run.dic");
  const std::string pick = "selector " + (dir / "run.dic").string() + "\n";
  {
    Cardomex c = run();
    read_outside_programs(c.programs, {"[RUN PROGRAMS]", "   MARBIX = mx ! indexing ! DOS version (1)", ""}, true);
    script(pick);
    EXPECT_EQ(rw_control(c, 923), 1);
    EXPECT_EQ(calls(), (dir / "bin/x-terminal-emulator").string() + " -e mx " + (dir / "run.dic").string() + "\n");
  }
  fs::remove(dir / "calls.txt");
  Cardomex c = run();
  read_outside_programs(c.programs, {"[RUN PROGRAMS]", "   MARBIX = mx ! indexing ! dos version (1)", ""}, true);
  script(pick);
  EXPECT_EQ(rw_control(c, 923), 1);
  EXPECT_EQ(calls(), (dir / "bin/mx").string() + " " + (dir / "run.dic").string() + "\n");
  EXPECT_EQ(c.redo_command, "\"mx\" \"" + (dir / "run.dic").string() + "\"");
  // the starter itself, the chosen file proposed next time
  fs::remove(dir / "calls.txt");
  touch("again.dic");
  script("selector " + (dir / "again.dic").string() + "\n");
  calcul_marbix(c);
  EXPECT_EQ(calls(), (dir / "bin/mx").string() + " " + (dir / "again.dic").string() + "\n");
  EXPECT_EQ(trim(input_files().marbix_file), (dir / "again.dic").string());
}

// REDO after an indexing program's start runs it again and waits for it to
// end; the start takes back a no-wait left by an earlier one.
TEST_F(Programs, RedoOfAnIndexingStartWaitsForIt) {
  const fs::path ended = dir / "ended.txt";
  stub("hab", "sleep 0.4\necho done > \"" + ended.string() + "\"\n");
  Cardomex c = run();
  read_outside_programs(c.programs, {"[RUN PROGRAMS]", "   HABRINEL = hab ! cell search ! Windows version", ""}, true);
  c.zandrovi_run.redo_no_wait = true;
  EXPECT_EQ(rw_control(c, 926), 1);
  EXPECT_FALSE(c.zandrovi_run.redo_no_wait);
  EXPECT_FALSE(c.zandrovi_run.redo_after_run);
  for (int i = 0; i < 200 && !fs::exists(ended); ++i) ::usleep(20000);
  ASSERT_TRUE(fs::exists(ended)) << "the first start ran";
  fs::remove(ended);
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_TRUE(fs::exists(ended)) << "REDO returned before the program ended";
  EXPECT_EQ(lines_of(calls(2)).size(), 2u);
  // a start that is not to be waited for returns at once
  fs::remove(ended);
  c.zandrovi_run.redo_no_wait = true;
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_FALSE(fs::exists(ended));
  for (int i = 0; i < 200 && !fs::exists(ended); ++i) ::usleep(20000);
}

// A title beyond ASCII goes into the ITO file in Latin-1, and the file is
// announced as created.
TEST_F(Programs, ItoFileTitleInLatin1) {
  Cardomex c = run();
  select_points(c, 20);
  script("box 1 sample.ito file has been created\n");
  rwkit::set_dialog_answers({{.values = {{2, "Fe\xc3\xa0 300 \xc2\xb0" "C"}}, .press = 8}});
  EXPECT_EQ(rw_control(c, 413), 1);
  EXPECT_EQ(lines_of(text_of(dir / "sample.ito")).at(0), "NAME= Fe\xe0 300 \xb0" "C");
}

// OK on an untouched MARBIX, ITO or McMaille dialog keeps every value shown:
// the wavelength in full, the kept limits and zero shifts.
TEST_F(Programs, UntouchedIndexingDialogsKeepTheirValues) {
  Cardomex c = run();
  select_points(c, 20);
  c.x_space = 1;
  const std::string marbix = "box 1 sample.dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 2 Run MARBIX06 ?\n";
  script(marbix + marbix + "box 1 sample.ito file has been created\nbox 1 sample.ito file has been created\n"
         "box 1 sample_mcmy.dat file has been created\nbox 1 sample_mcmy.dat file has been created\n");
  rwkit::set_dialog_answers({{.values = {{19, "25.3"}, {38, "2.37"}}, .press = 51},
                             {.press = 51},
                             {.values = {{7, "0.3"}}, .press = 8},
                             {.press = 8},
                             {.values = {{7, "-0.07"}}, .press = 8},
                             {.press = 8}});
  EXPECT_EQ(rw_control(c, 411), 1);
  const std::string dic = text_of(dir / "sample.dic");
  EXPECT_EQ(rw_control(c, 411), 1);
  const Marbix_Parameters& m = marbix_parameters();
  EXPECT_EQ(m.AMAX, 25.3f);
  EXPECT_EQ(m.DENS, 2.37f);
  EXPECT_EQ(m.EPS, 0.03f);
  EXPECT_EQ(m.WAVE, 1.540598f);
  EXPECT_EQ(c.pat[0].longueur_d_onde, 1.540598f);
  EXPECT_EQ(lines_of(text_of(dir / "sample.dic"))[7], lines_of(dic)[7]);
  EXPECT_EQ(rw_control(c, 413), 1);
  EXPECT_EQ(rw_control(c, 413), 1);
  EXPECT_EQ(input_files().zero_shift, 0.3f);
  EXPECT_EQ(c.pat[0].longueur_d_onde, 1.540598f);
  EXPECT_EQ(lines_of(text_of(dir / "sample.ito"))[2].substr(0, 10), "   0.30000");
  EXPECT_EQ(rw_control(c, 414), 1);
  EXPECT_EQ(rw_control(c, 414), 1);
  EXPECT_EQ(c.pat[0].longueur_d_onde, 1.540598f);
  EXPECT_EQ(lines_of(text_of(dir / "sample_mcmy.dat"))[2], "  1.540598  -0.070  3");
}

// McMaille, Habrinel and Qorvex from the menu: their refusals, dialogs and files.
TEST_F(Programs, McMailleHabrinelQorvexFromTheMenu) {
  Cardomex c = run();
  select_points(c, 5);
  c.x_space = 3;
  stub("qorvex");
  const std::string sat = (dir / "h.sat").string(), qsat = (dir / "q.sat").string();
  script("box 1 ! Data have to be displayed in 2theta!\nbox 1 !20 selected peaks are necessary to run McMaille!\n"
         "box 1 sample_mcmy.dat file has been created\n"
         "box 1 ! Erroneous B parameter value !\n"
         "selector " + sat + "\nbox 1 h.sat has been created\n"
         "selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 1 Run Qorvex ?\n"
         "box 1 !No selected points !\n");
  EXPECT_EQ(rw_control(c, 414), 1);
  c.x_space = 1;
  EXPECT_EQ(rw_control(c, 414), 1);
  select_points(c, 20);
  rwkit::set_dialog_answers({{.values = {{2, ""}, {5, "0"}, {7, "0.01"}}, .press = 8}});
  EXPECT_EQ(rw_control(c, 414), 1);
  auto l = lines_of(text_of(dir / "sample_mcmy.dat"));
  ASSERT_EQ(l.size(), 4u + 20);
  EXPECT_EQ(l[0], " McMaille input parameters:");
  EXPECT_EQ(l[2], "  1.540598   0.010  3");
  EXPECT_EQ(input_files().mcmaille_file, "sample_mcmy.dat") << "the file written is kept";
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.540598f);

  // Habrinel: a refused cell keeps the values before it; then a commensurate search.
  c.x_is_2theta = true;
  rwkit::set_dialog_answers({{.values = {{9, "-3"}, {7, "abc"}, {24, "0"}, {32, "0"}}, .press = 35},
                             {.values = {{9, ""}, {16, "1"}}, .press = 35},
                             {.values = {{4, "-3"}, {11, ""}, {19, "1"}, {28, "abc"}}, .press = 33}});
  EXPECT_EQ(rw_control(c, 415), 1);
  const Habrinel_Module& h = habrinel_module();
  EXPECT_EQ(h.Nsol, 5);
  EXPECT_FLOAT_EQ(h.TOL, 0.03f);
  EXPECT_FLOAT_EQ(h.a, 5.0f) << "the preset stays; the cell is not taken";
  EXPECT_FALSE(fs::exists(sat));
  EXPECT_EQ(rw_control(c, 415), 1);
  EXPECT_EQ(h.Nobser, 20);
  EXPECT_EQ(h.Ind, 3);
  EXPECT_EQ(h.IAmax, -3);
  EXPECT_EQ(h.NTRIALS, 1) << "an empty box reads as 1";
  l = lines_of(text_of(sat));
  ASSERT_EQ(l.size(), 6u + 20 + 6);
  EXPECT_EQ(l[2], "   20   0.030   5       1                      3                     0");
  EXPECT_EQ(l[4].substr(0, 10), "   5.00000");
  EXPECT_EQ(l[6], " 20.00000");
  EXPECT_EQ(l[27], "      -3       5       5");
  EXPECT_EQ(l[29], "        1        7") << "the seventh system";
  EXPECT_EQ(l[31], "   0.0000   0.0000   0.0000      0.0000      0.0000      0.0000");

  // Qorvex: the file, no edit, qorvex started on it (the REDO button keeps
  // the last command); the points are then used up.
  c.prf_title = "Ho2BaNiO5 at 1.5 K";
  update_toolbar_redo(c, "\"editor\" \"h.sat\"");
  rwkit::set_dialog_answers({{.values = {{4, "P"}, {6, "3.76 5.75 11.3 90 90 90"}, {16, "1"}}, .press = 19}});
  EXPECT_EQ(rw_control(c, 416), 1);
  const std::string qfile = text_of(qsat);
  EXPECT_NE(qfile.find("TITLE Ho2BaNiO5 at 1.5 K\nSPGR  P\nCELL  3.76 5.75 11.3 90 90 90\nLONG-OUTPUT\nK_COMMENSURATE\n"
                       "CWTOL 1.54059803    0.3\n"),
            std::string::npos)
      << qfile;
  EXPECT_NE(qfile.find("2THETA_LIST    20\n       20.00000     1000.00000        0.00000\n"), std::string::npos);
  EXPECT_EQ(calls(), (dir / "bin/qorvex").string() + " " + qsat + "\n");
  EXPECT_EQ(c.redo_command, "\"editor\" \"h.sat\"");
  EXPECT_EQ(c.nb_selected_points, 0);
  EXPECT_EQ(rw_control(c, 416), 1);
}

// The box that names the McMaille file holds 128 characters: a long name
// leaves no room for the whole sentence.
TEST_F(Programs, McMailleFileBoxHolds128Characters) {
  Cardomex c = run();
  select_points(c, 20);
  c.x_space = 1;
  const std::string stem(110, 'm');
  c.pat[0].file.short_name = stem + ".xy";
  c.log_window_on = true, c.log_file_name = (dir / "t.log").string();
  const std::string shown = (stem + "_mcmy.dat file has been created").substr(0, 128);
  script("box 1 " + shown + "\n");
  rwkit::set_dialog_answers({{.press = 8}});
  EXPECT_EQ(rw_control(c, 414), 1);
  EXPECT_TRUE(fs::exists(dir / (stem + "_mcmy.dat")));
  const std::string log = text_of(dir / "t.log");
  EXPECT_NE(log.find(" => " + shown + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("been created"), std::string::npos) << log;
}

// The Habrinel and Qorvex files name the file last chosen; the two Qorvex
// questions follow a cancelled selector too, on the last file written.
TEST_F(Programs, HabrinelAndQorvexFilesAndACancelledSelector) {
  Cardomex c = run();
  select_points(c, 3);
  stub("qorvex");
  stub("editor");
  c.programs.path[2] = "editor";
  const std::string sat = (dir / "h.sat").string(), qsat = (dir / "q.sat").string();
  c.selected_short_name = "earlier.xy";
  script("selector " + sat + "\nbox 1 h.sat has been created\n");
  rwkit::set_dialog_answers({{.press = 35}, {.press = 33}});
  EXPECT_EQ(rw_control(c, 415), 1);
  EXPECT_EQ(c.selected_short_name, "h.sat");
  EXPECT_EQ(c.working_directory, dir.string() + "/");
  // No Qorvex file yet: the questions all the same, nothing edited or run.
  script("selector\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n"
         "selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n"
         "selector\nbox 1 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n");
  rwkit::set_dialog_answers({{.press = 19}});
  EXPECT_EQ(rw_control(c, 416), 1);
  EXPECT_FALSE(fs::exists(qsat));
  EXPECT_EQ(c.selected_short_name, "h.sat") << "a cancelled selector chooses nothing";
  select_points(c, 3);
  rwkit::set_dialog_answers({{.press = 19}});
  EXPECT_EQ(rw_control(c, 416), 1);
  EXPECT_EQ(c.selected_short_name, "q.sat");
  // Cancelled after a file was written: Yes edits that file.
  select_points(c, 3);
  rwkit::set_dialog_answers({{.press = 19}});
  EXPECT_EQ(rw_control(c, 416), 1);
  EXPECT_EQ(calls(), (dir / "bin/editor").string() + " " + qsat + "\n");
}

// The lattice and cell of the Qorvex file come from the profile file's first
// line ("CELL: ... SPGR: ..."), edited in the dialog and kept; a profile
// without them blanks both.
TEST_F(Programs, QorvexLatticeAndCellOfTheProfileFile) {
  const fs::path corpus = fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles" / "brucite.prf";
  std::ifstream in(corpus);
  std::string first, rest;
  std::getline(in, first);
  for (std::string l; std::getline(in, l);) rest += l + "\n";
  touch("cell.prf", "Quartz  CELL:  4.913 4.913 5.405 90 90 120  SPGR: P 32 2 1    TEMP:    295.00\n" + rest);
  touch("bare.prf", "Quartz again\n" + rest);
  const std::string qsat = (dir / "q.sat").string();
  Cardomex c = run();
  script("selector " + (dir / "cell.prf").string() + "\n");
  EXPECT_EQ(rw_control(c, 2017), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.prf_cell, "  4.913 4.913 5.405 90 90 120  ");
  EXPECT_EQ(c.prf_space_group, " P 32 2 1    ");
  EXPECT_EQ(c.prf_title, "Quartz");
  // a guide asked for in between names its own file, not the profile file
  script("box 1 doesn't exist\n");
  EXPECT_EQ(rw_control(c, 1102), 1);
  select_points(c, 3);
  // OK on what the dialog shows, then the cell edited.
  script("selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n"
         "selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n");
  rwkit::set_dialog_answers({{.press = 19}, {.values = {{6, "4.9 4.9 5.4 90 90 120"}}, .press = 19}});
  EXPECT_EQ(rw_control(c, 416), 1);
  EXPECT_NE(text_of(qsat).find("\nSPGR   P 32 2 1\nCELL    4.913 4.913 5.405 90 90 120\n"), std::string::npos)
      << text_of(qsat);
  EXPECT_NE(text_of(qsat).find("\n! PRF data file : " + (dir / "cell.prf").string() + "\nTITLE "), std::string::npos)
      << text_of(qsat);
  select_points(c, 3);
  c.rietveld_plot = false;  // as after a profile fit on it: the file still names the profile read
  EXPECT_EQ(rw_control(c, 416), 1);
  EXPECT_NE(text_of(qsat).find("\nCELL  4.9 4.9 5.4 90 90 120\n"), std::string::npos) << text_of(qsat);
  EXPECT_NE(text_of(qsat).find("\n! PRF data file : " + (dir / "cell.prf").string() + "\nTITLE "), std::string::npos)
      << text_of(qsat);
  EXPECT_EQ(c.prf_cell, "4.9 4.9 5.4 90 90 120") << "kept for the next opening";
  script("selector " + (dir / "bare.prf").string() + "\n");
  EXPECT_EQ(rw_control(c, 2017), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.prf_cell, "");
  EXPECT_EQ(c.prf_space_group, "");
}

// OK on the Habrinel dialog as it opens keeps what it shows: the presets
// of a first opening, the data kind of a d-spacing display left as it was.
TEST_F(Programs, HabrinelDialogUntouched) {
  Cardomex c = run();
  habrinel_module() = Habrinel_Module{};
  select_points(c, 7);
  c.x_space = 1, c.x_is_2theta = true;
  c.pat[0].longueur_d_onde = 1.540598f;
  rwkit::set_dialog_answers({{.press = 35}, {.press = 35}});
  dialog_box_habrinel(c);
  const Habrinel_Module& h = habrinel_module();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(h.Nobser, 7);
  EXPECT_FLOAT_EQ(h.TOL, 0.3f);
  EXPECT_EQ(h.Nsol, 5) << "the 0 shown stores 5";
  EXPECT_EQ(h.Idat, 1);
  EXPECT_EQ(std::vector<float>({h.a, h.b, h.c, h.alpha, h.beta, h.gamma}),
            std::vector<float>({5, 5, 5, 90, 90, 90}));
  EXPECT_EQ(h.Wavelength, 1.540598f);
  c.x_space = 3;
  dialog_box_habrinel(c);
  EXPECT_EQ(h.Idat, 1) << "no data kind selected: the last one kept";
  EXPECT_EQ(h.TOL, 0.3f);
  EXPECT_EQ(h.Nsol, 5);
}

// The wavelength shown: that of the pattern plotted alone, else of the first
// plotted one in the drawing order (the reverse order begins at the last).
TEST_F(Programs, HabrinelWavelengthOfTheDisplayedPattern) {
  Cardomex c = run();
  select_points(c, 3);
  c.nb_patterns = 3;
  c.pat[0].longueur_d_onde = 1.5406f, c.pat[1].longueur_d_onde = 0.0f, c.pat[2].longueur_d_onde = 2.4f;
  c.pat[0].trace_pattern = c.pat[2].trace_pattern = true, c.pat[1].trace_pattern = false;
  c.nb_selected_patterns = 2;
  struct Case {
    bool positive;
    int alone;  // the pattern plotted alone, 0: two plotted
    float shown;
  } const cases[] = {{true, 0, 1.5406f}, {false, 0, 2.4f}, {true, 3, 2.4f}, {true, 2, 1.0f}};
  for (const Case& k : cases) {
    c.plot_order_positive = k.positive;
    c.nb_selected_patterns = k.alone ? 1 : 2;
    c.selected_pattern = k.alone ? k.alone : 1;
    rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
    dialog_box_habrinel(c);
    EXPECT_FLOAT_EQ(habrinel_module().Wavelength, k.shown) << k.positive << " " << k.alone;
    EXPECT_FALSE(c.dlg.dialog_accepted);
  }
}

// The Habrinel edit-box test and the incommensurate dialog's defaults.
TEST_F(Programs, HabrinelBoxesAndIncommensurateSearch) {
  struct Case {
    const char* text;
    int refused;
  } const cases[] = {{"5", 0}, {"5, 7", 0}, {"5 x", 0}, {"0.0001", 0}, {"0", 1}, {"-5", 1}, {"", 1}, {"abc", 1}};
  for (const auto& k : cases) EXPECT_EQ(verif_edit_box(k.text), k.refused) << k.text;
  Cardomex c = run();
  habrinel_module() = Habrinel_Module{};
  rwkit::set_dialog_answers({{.press = 46}, {.values = {{21, "1"}, {22, "1"}, {29, "2"}}, .press = 46}});
  dialog_box_kvt_1(c);
  const Habrinel_Module& h = habrinel_module();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(h.Lattice_Type, 1);
  EXPECT_EQ(h.Conditions, (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(h.Kx_max, 1.0f) << "the ranges kept without ICOND";
  EXPECT_EQ(h.Harmonics, 0);
  dialog_box_kvt_1(c);
  EXPECT_EQ(h.Conditions, (std::array<int, 8>{1, 0, 1, 0, 0, 0, 0, 1})) << "Kz = 0. and ICOND";
  EXPECT_FLOAT_EQ(h.Kz_min, 2.0f);
}

// The commensurate dialog: zero multipliers shown as 5 (kept even on
// Cancel), an emptied count box reads 1, a negative one stays, a delta
// that does not read is 0.
TEST_F(Programs, HabrinelCommensurateSearch) {
  Cardomex c = run();
  habrinel_module() = Habrinel_Module{};
  Habrinel_Module& h = habrinel_module();
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  dialog_box_kvt_0(c);
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_EQ(h.IAmax, 5);
  EXPECT_EQ(h.ICmax, 5);
  EXPECT_EQ(h.heading, "=> Input parameter for a commensurate Habrinel search:");
  h.delta_C = 0.25f;
  rwkit::set_dialog_answers({{.press = 33}, {.values = {{4, ""}, {6, "-3"}, {22, "abc"}, {24, "0.05"}}, .press = 33}});
  dialog_box_kvt_0(c);
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ((std::array<int, 4>{h.IAmax, h.IBmax, h.ICmax, h.NTRIALS}), (std::array<int, 4>{5, 5, 5, 1}));
  EXPECT_EQ(h.CSYSTEM, 1);
  EXPECT_FLOAT_EQ(h.delta_C, 0.25f) << "OK on the untouched box keeps the value";
  dialog_box_kvt_0(c);
  EXPECT_EQ((std::array<int, 3>{h.IAmax, h.IBmax, h.ICmax}), (std::array<int, 3>{1, -3, 5}));
  EXPECT_FLOAT_EQ(h.delta_A, 0.0f);
  EXPECT_FLOAT_EQ(h.delta_B, 0.05f);
}

// The user programs of the settings file: a windowed one with a file
// argument, a console McMaille with its lattice files, one plotted after
// its run, a cancelled argument; the EXPO configuration.
TEST_F(Programs, UserPrograms) {
  Cardomex c = run();
  std::vector<std::string> lines = {"[RUN PROGRAMS]", "  ZANDROVI = wzdvk ! Windows version",
                                    "  Prog = " + (dir / "bin/prog").string() + " ! my program ! Windows version (1)",
                                    "  MCMAILLE = mcmaille ! indexing ! DOS version (1)",
                                    "  Fit = fitter ! zandrovi run ! DOS version (1)", ""};
  read_outside_programs(c.programs, lines, true);
  ASSERT_EQ(c.programs.user.size(), 3u);
  c.programs.nb_dos_arg[8] = 1;  // a windowed program given one argument
  stub("prog");
  stub("mcmaille");
  fs::create_directories(dir / "data");
  touch("data/x.v1.dat");
  for (const char* f : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "tet.hkl", "tri.hkl"}) touch(std::string("data/") + f);
  const std::string pick = "selector " + (dir / "data/x.v1.dat").string() + "\n";
  script(pick + pick + "box 1 ! rho.hkl file is missing in the current directory!\n" + "selector\n" + pick);
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(calls(), (dir / "bin/prog").string() + " x.v1.dat\n");
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/prog").string() + "\"  x.v1.dat") << "two blanks before the argument";
  EXPECT_EQ(c.working_directory, (dir / "data").string() + "/");
  EXPECT_EQ(rw_control(c, 931), 1);
  EXPECT_EQ(lines_of(calls()).size(), 1u) << "McMaille not started without rho.hkl";
  touch("data/rho.hkl");
  EXPECT_EQ(rw_control(c, 931), 1) << "a cancelled argument starts nothing";
  EXPECT_EQ(lines_of(calls()).size(), 1u);
  stub("x-terminal-emulator");
  EXPECT_EQ(rw_control(c, 931), 1);
  EXPECT_EQ(lines_of(calls(2)).back(), (dir / "bin/x-terminal-emulator").string() + " -e mcmaille x")
      << "a console program in a terminal, its argument cut before its first dot";

  EXPECT_EQ(expo_configuration({"a", "b", "c", "d", "e", "f"}, false, " /w/ "),
            (std::vector<std::string>{"a", "/w/", "expo.in", "expo.out", "e", "f"}));
  EXPECT_EQ(expo_configuration({"a", "b", "c", "d", "e  "}, true, "/w/"),
            (std::vector<std::string>{"a", "b", "c", "/w/", "e"}));
}

// The label, the kind word and the program's file name of a user program
// are compared as written: a label "Mcmaille" is no McMaille (no lattice
// files asked, its argument whole), a kind "dos version" neither a console
// nor a windowed one (no argument asked, the program started as it
// stands), a program INELSCAN no "inel" program (not waited for, nothing
// loaded after it).
TEST_F(Programs, UserProgramLabelAndKindAsWritten) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Mcmaille = mcmaille ! indexing ! DOS version (1)",
                         "  Inel2 = " + (dir / "bin/cutter").string() + " ! inel ! Windows version (1)",
                         "  Low = " + (dir / "bin/lowprog").string() + " ! low ! dos version (1)",
                         "  Scan = " + (dir / "bin/INELSCAN").string() + " ! scan ! Windows version (1)", ""},
                        true);
  ASSERT_EQ(c.programs.user.size(), 4u);
  c.programs.nb_dos_arg[9] = c.programs.nb_dos_arg[11] = 1;
  for (const char* s : {"mcmaille", "cutter", "lowprog", "x-terminal-emulator", "INELSCAN"}) stub(s);
  fs::create_directories(dir / "data");
  touch("data/x.v1.dat");
  const std::string pick = "selector " + (dir / "data/x.v1.dat").string() + "\n";
  script(pick + pick + pick);
  const auto last_call = [&](int n) {
    const auto l = lines_of(calls(n));
    return static_cast<int>(l.size()) >= n ? l[static_cast<std::size_t>(n - 1)] : std::string("(no call)");
  };
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(last_call(1), (dir / "bin/x-terminal-emulator").string() + " -e mcmaille x.v1.dat")
      << "started without the lattice files, its argument not cut";
  EXPECT_EQ(rw_control(c, 931), 1);
  EXPECT_EQ(last_call(2), (dir / "bin/cutter").string() + " x.v1.dat");
  EXPECT_EQ(rw_control(c, 932), 1);
  EXPECT_EQ(last_call(3), (dir / "bin/lowprog").string() + " ") << "no argument asked";
  EXPECT_EQ(rw_control(c, 933), 1);
  EXPECT_EQ(last_call(4), (dir / "bin/INELSCAN").string() + " x.v1.dat");
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/INELSCAN").string() + "\"  x.v1.dat") << "started as any other program";
}

// A user program plotted after its run: without a record of the run
// nothing is plotted, a missing profile greys "Reload Rietveld file"; no
// box either way.
TEST_F(Programs, UserProgramPlottedAfterItsRunWithoutAProfile) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Fit = " + (dir / "bin/fitter").string() + " ! zandrovi run ! Windows version", ""},
                        true);
  ASSERT_TRUE(c.programs.user.at(0).zandrovi);
  stub("fitter");
  const std::string home = platform::get_env("HOME").value_or("");
  setenv("HOME", (dir / "zdv").c_str(), 1);
  rw_main(c, false);
  rwkit::change_menu_item_enable(703, true);
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(rwkit::menu_item_state(703) & rwkit::MenuGrey, 0) << "no record: nothing done";
  touch("zdv/.zandrovi_dir", dir.string() + "/\nrun\n");
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(rwkit::menu_item_state(703) & rwkit::MenuGrey, rwkit::MenuGrey);
  EXPECT_EQ(c.pcr_file, dir.string() + "/run.pcr") << "the control file of the run recorded";
  EXPECT_EQ(lines_of(calls(2)).size(), 2u);
  // REDO runs the program again, waits for it and plots as after a run
  rwkit::change_menu_item_enable(703, true);
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_EQ(lines_of(text_of(dir / "calls.txt")), (std::vector<std::string>(3, (dir / "bin/fitter").string() + " ")))
      << "waited for, without its arguments";
  EXPECT_EQ(rwkit::menu_item_state(703) & rwkit::MenuGrey, rwkit::MenuGrey) << "its after-run steps";
  setenv("HOME", home.c_str(), 1);
}

// A user program plotted after its run that cannot be started: the box
// names it, and the after-run steps still run on the files there are.
TEST_F(Programs, UserProgramPlottedAfterAFailedStart) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Fit = " + (dir / "bin/absent").string() + " ! zandrovi run ! Windows version", ""},
                        true);
  ASSERT_TRUE(c.programs.user.at(0).zandrovi);
  const std::string home = platform::get_env("HOME").value_or("");
  setenv("HOME", (dir / "zdv").c_str(), 1);
  rw_main(c, false);
  touch("zdv/.zandrovi_dir", dir.string() + "/\nrun\n");
  rwkit::change_menu_item_enable(703, true);
  script("box 1 ! The program " + (dir / "bin/absent").string() + " is not installed (not found on the PATH) !\n");
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(rwkit::menu_item_state(703) & rwkit::MenuGrey, rwkit::MenuGrey) << "the after-run steps ran";
  setenv("HOME", home.c_str(), 1);
}

// A user program that cannot be started leaves its command line, with its
// arguments, on the REDO button all the same.
TEST_F(Programs, UserProgramNotStartedKeepsItsCommandOnTheRedoButton) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Prog = " + (dir / "bin/absent").string() + " ! my program ! Windows version (1)", ""},
                        true);
  c.programs.nb_dos_arg[8] = 1;
  touch("x.dat");
  script("selector " + (dir / "x.dat").string() + "\nbox 1 ! The program " + (dir / "bin/absent").string() +
         " is not installed (not found on the PATH) !\n");
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/absent").string() + "\"  x.dat");
  EXPECT_EQ(c.redo_argv, (std::vector<std::string>{(dir / "bin/absent").string(), "x.dat"}));
}

// The editor and a program of the settings' list that cannot be started
// leave their command, each name in double quotes, on the REDO button all
// the same.
TEST_F(Programs, EditorAndListedProgramNotStartedKeepTheirCommandOnTheRedoButton) {
  Cardomex c = run();
  c.programs.path[2] = (dir / "bin/absent_editor").string();
  c.programs.path[3] = (dir / "bin/absent_marbix").string();
  script("box 1 ! The program " + (dir / "bin/absent_editor").string() + " is not installed\n" + "box 1 ! The program " +
         (dir / "bin/absent_marbix").string() + " is not installed\n");
  edition_fichier(c, "my file.dat");
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/absent_editor").string() + "\" \"my file.dat\"");
  EXPECT_EQ(c.redo_argv, (std::vector<std::string>{(dir / "bin/absent_editor").string(), "my file.dat"}));
  execute(c, 4, "Wmarbix06", "sample.dic");
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/absent_marbix").string() + "\" \"sample.dic\"");
  EXPECT_EQ(c.redo_argv, (std::vector<std::string>{(dir / "bin/absent_marbix").string(), "sample.dic"}));
  EXPECT_FALSE(fs::exists(dir / "calls.txt")) << "nothing started";
}

// A user program whose argument is not given, or a McMaille entry without
// its lattice files, starts nothing and leaves the program itself, without
// arguments, on the REDO button.
TEST_F(Programs, UserProgramNotGivenItsArgumentsPutsTheProgramOnTheRedoButton) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Prog = " + (dir / "bin/prog").string() + " ! my program ! Windows version (1)",
                         "  MCMAILLE = " + (dir / "bin/mcmaille").string() + " ! indexing ! DOS version (1)", ""},
                        true);
  c.programs.nb_dos_arg[8] = 1;
  stub("prog");
  stub("mcmaille");
  touch("x.dat");
  for (const int id : {930, 931}) {
    const std::string p = (dir / (id == 930 ? "bin/prog" : "bin/mcmaille")).string();
    c.redo_argv = {"earlier"}, c.redo_command = "\"earlier\"";
    script(id == 930 ? "selector\n"
                     : "selector " + (dir / "x.dat").string() + "\nbox 1 ! cub.hkl file is missing in the current directory!\n");
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.redo_command, "\"" + p + "\"") << id;
    EXPECT_EQ(c.redo_argv, std::vector<std::string>{p}) << id;
  }
  EXPECT_FALSE(fs::exists(dir / "calls.txt")) << "nothing started";
}

// The peak program: waited for, its .txt result loaded as free-format data
// with the menus left as they were.
TEST_F(Programs, PeakProgramResultLoadedWithoutTheMenuUpdate) {
  Cardomex c = run();
  read_outside_programs(c.programs,
                        {"[RUN PROGRAMS]", "  Peaks = " + (dir / "bin/peakoc").string() + " ! peaks ! Windows version (1)", ""},
                        true);
  c.programs.nb_dos_arg[8] = 1;
  stub("peakoc", "printf '10.0 0.1 10.4\\n5 6 7 8 9\\n' > \"$(dirname \"$1\")/run.txt\"\n");
  touch("run.dat");
  rw_main(c, false);
  ASSERT_EQ(rwkit::menu_item_state(201) & rwkit::MenuGrey, rwkit::MenuGrey) << "no data: greyed";
  script("selector " + (dir / "run.dat").string() + "\n");
  EXPECT_EQ(rw_control(c, 930), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].nombre_de_points, 5);
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/peakoc").string() + "\"");
  EXPECT_EQ(rwkit::menu_item_state(201), rwkit::MenuGrey) << "the menus are not updated after the peak program";
}

// Saved settings: no backup before the first save; the backup of a second
// save holds the first.
TEST_F(Programs, SettingsBackupHoldsTheEarlierSave) {
  Cardomex c = run();
  c.settings_file_name = (dir / "cardomex.set").string();
  const std::string saved = "box 1 Do you want to save settings ?\nbox 1 Cardomex.set file has been saved in " +
                            dir.string() + "/ folder.\n";
  script(saved);
  c.gx.grid = true;
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_TRUE(fs::exists(c.settings_file_name));
  EXPECT_FALSE(fs::exists(dir / "cardomex.bak")) << "nothing to back up";
  script(saved);
  c.gx.grid = false;
  EXPECT_EQ(rw_control(c, 129), 1);
  EXPECT_NE(text_of(dir / "cardomex.bak").find("[GRID]\n   1  0\n"), std::string::npos) << "the first save";
  EXPECT_NE(text_of(dir / "cardomex.set").find("[GRID]\n   0  0\n"), std::string::npos);
}

// A user program plotted after its run: waited for, then its profile file drawn.
TEST_F(Programs, UserProgramPlottedAfterItsRun) {
  Cardomex c = run();
  read_outside_programs(c.programs, {"[RUN PROGRAMS]", "  Fit = fitter ! zandrovi run ! DOS version (1)", ""}, true);
  // The stub leaves the profile of its argument, as the main program does.
  stub("fitter", "printf 'x\\n' > /dev/null\n");
  touch("run.dat");
  script("selector " + (dir / "run.dat").string() + "\nbox 1 run.PRF does not exist\n");
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(text_of(dir / "calls.txt"), (dir / "bin/fitter").string() + " run.dat\n") << "waited for: its call is there at once";
}

// The system applications: the dialog saves them in the settings file; the
// viewers and the browser on their files and links; missing and blank paths.
TEST_F(Programs, ViewersAndBrowser) {
  Cardomex c = run();
  c.settings_file_name = (dir / "cardomex.set").string();
  stub("viewer");
  stub("browser");
  const std::string viewer = (dir / "bin/viewer").string();
  const rwkit::DialogAnswer paths{.values = {{5, "browser"}, {8, "'" + viewer + "\""}, {11, viewer}, {20, "nowhere"}},
                                   .press = 22};
  rwkit::set_dialog_answers({{.values = {{5, "browser"}, {8, viewer}}, .press = 23}, paths, paths});
  c.dlg.dialog_accepted = true;
  EXPECT_EQ(rw_control(c, 943), 1);
  EXPECT_TRUE(trim(c.programs.system[0]).empty()) << "Cancel keeps every path";
  EXPECT_FALSE(c.dlg.dialog_accepted) << "the dialog's flag cleared by Cancel";
  // confirmed: the settings are saved as Save settings saves them, asked first
  script("box 2 Do you want to save settings ?\n");
  EXPECT_EQ(rw_control(c, 943), 1);
  EXPECT_TRUE(c.dlg.dialog_accepted) << "and set by OK";
  EXPECT_EQ(c.programs.system[1], "'" + viewer + "\"");
  EXPECT_FALSE(fs::exists(dir / "cardomex.set")) << "not saved when the answer is No";
  script("box 1 Do you want to save settings ?\nbox 1 Cardomex.set file has been saved in\n");
  EXPECT_EQ(rw_control(c, 943), 1);
  EXPECT_NE(text_of(dir / "cardomex.set").find(viewer), std::string::npos) << "saved";
  touch("plot.ps");
  touch("m.pdf");
  fs::create_directories(dir / "zdv/tutorials");
  touch("zdv/tutorials/cardomex.pdf");
  script("selector " + (dir / "plot.ps").string() + "\nselector " + (dir / "m.pdf").string() +
         "\nbox 1 nowhere doesn't exist !\nbox 1  Please define a HGL viewer in the Cardomex.set file!\n"
         "box 1 zdv/tutorials/zandrovi_manual.pdf doesn't exist !\n"
         "box 1  No browser defined in the Cardomex.Set file!\n");
  EXPECT_EQ(rw_control(c, 945), 1);  // the PostScript file asked, the quoted viewer started on it
  calls(1);
  EXPECT_EQ(rw_control(c, 944), 1);  // the PDF asked, not the PostScript file of before
  calls(2);
  EXPECT_EQ(rw_control(c, 948), 1);  // the CIF viewer does not exist
  EXPECT_EQ(rw_control(c, 947), 1);  // no HGL viewer
  EXPECT_EQ(rw_control(c, 1102), 1);  // the manual found in the tutorials
  calls(3);
  EXPECT_EQ(rw_control(c, 1104), 1);  // found nowhere
  EXPECT_EQ(rw_control(c, 1132), 1);
  calls(4);
  EXPECT_EQ(rw_control(c, 1127), 1);
  EXPECT_EQ(calls(5), viewer + " " + (dir / "plot.ps").string() + "\n" + viewer + " " + (dir / "m.pdf").string() + "\n" +
                          viewer + " " + (dir / "zdv/tutorials/cardomex.pdf").string() + "\n" +
                          (dir / "bin/browser").string() + " https://ccp14.example.org\n" +
                          (dir / "bin/browser").string() + " https://cardomex.example.org/cardomex\n");
  EXPECT_EQ(browser_target("  ccp14", "/s/"), "https://ccp14.example.org");
  EXPECT_EQ(browser_target("iucr_powder", "/s/"), "https://iucr.example.org/iucr-top/comm/cpd");
  EXPECT_EQ(browser_target("kirenza.htm", "/s/"), "/s/Docs/kirenza.htm");
  EXPECT_EQ(browser_target("www.x.org/a ", "/s/"), "www.x.org/a");
  c.programs.system[0].clear();
  EXPECT_EQ(rw_control(c, 1133), 1);
}

// Distance and microstructure lists of a series: their lists, the curve of
// one item over the data files, the previous and next buttons.
TEST_F(Programs, DistanceAndMicrostructureLists) {
  touch("a_1_seq.dis", "# Sequential Zandrovi: \n# Number of data files:     3\n" +
                           listing("  2.0345(12)", "  2.1000(5) ", true) + listing(" 2.040000(123)", "  2.1100(5) ", true) +
                           listing("  2.0500(12)", "", false));
  const std::string header =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH\n";
  const auto mic_block = [&](float size) {
    std::string b = "#\n#  MIC file: a.mic\n" + header;
    for (int r = 1; r <= 2; ++r) {
      char l[200];
      std::snprintf(l, sizeof l, "%6.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.2f    %6d%6d%6d%14.4f\n",
                    0.1 * r, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, size * r, 7.5 * r, r, 0, 1, 20.0 * r);
      b += l;
    }
    return b + "\n";
  };
  touch("a_1_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     2\n" + mic_block(100) + mic_block(110));
  Cardomex c = run();
  script("selector " + (dir / "a_1_seq.dis").string() + "\nselector " + (dir / "a_1_seq.mic").string() +
         "\nselector " + (dir / "a_1_seq.mic").string() + "\n");
  // the legend typed with a leading blank keeps it
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {3, " Temperature (K)"}}, .press = 4},
                             {.values = {{1, "2"}, {3, "1"}, {5, "run"}}, .press = 6},
                             {.values = {{1, "1"}, {5, "run"}}, .press = 6}});
  EXPECT_EQ(rw_control(c, 921), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_556)");
  EXPECT_EQ(c.title, "dist_(Fe1  - O2_556)");
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1, 2, 3}));
  ASSERT_EQ(c.pat[0].Y.size(), 3u);
  EXPECT_NEAR(c.pat[0].Y[0], 2.0345f, 1e-6);
  EXPECT_NEAR(c.pat[0].Y[2], 2.05f, 1e-6);
  EXPECT_NEAR(c.pat[0].sigY[0], 0.0012f, 1e-7);
  // the ")" beyond the distance's columns: the deviation's digits run to their end
  EXPECT_NEAR(c.pat[0].Y[1], 2.04f, 1e-6);
  EXPECT_NEAR(c.pat[0].sigY[1], 0.000123f, 1e-9);
  EXPECT_TRUE(c.error_bars_on);
  EXPECT_EQ(c.x_legend, " Temperature (K)");
  EXPECT_EQ(c.y_legend, "distance (\xc3\x85)");
  EXPECT_EQ(rw_control(c, 2018), 1);  // before the first: nothing changes
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_556)");
  EXPECT_EQ(rw_control(c, 2019), 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_545)");
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1, 2})) << "the third listing lacks the distance";
  plot_next_dist(c, -1);  // the buttons' routine itself
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_556)");
  series_state().selected_distance = 2;
  read_seq_dis_file(c, false);  // the chosen distance from the list in hand
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_545)");
  // A list of another kind adds its curve after the distance.
  EXPECT_EQ(rw_control(c, 922), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_545)");
  EXPECT_EQ(c.pat[1].file.file_name, "(   2   0   1)");
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{15, 15})) << "Max_strain of the second reflection";
  EXPECT_EQ(c.nb_selected_patterns, 2);
  EXPECT_EQ(c.y_legend, "strain (%% x10000)");
  EXPECT_EQ(c.x_legend, "run");
  EXPECT_EQ(c.title, "") << "no title over two curves";
  EXPECT_EQ(c.x_space, 0) << "file numbers are no diffraction variable";
  EXPECT_EQ(rw_control(c, 2013), 1);
  ASSERT_EQ(c.nb_patterns, 1) << "a step rebuilds one curve";
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   0   1)");
  EXPECT_EQ(c.title, "(   1   0   1)");
  // The list chosen again: a second curve, and the title of the first only.
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.title, "");
  // The x legend field as shown, leading blanks and all: OK keeps the legend.
  c.x_legend = "  run";
  script("selector " + (dir / "a_1_seq.mic").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 6}});
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.x_legend, "  run");
}

// A microstructure series of one file is plotted against the file order;
// a longer one added next takes the legend typed in the dialog and leaves
// the file order set.
TEST_F(Programs, MicrostructureSeriesLegendAfterOneFile) {
  const std::string header =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l\n";
  std::string block = "#\n" + header;
  block += "0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    100.00      7.50"
           "         1     0     1\n\n";
  touch("one_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     1\n" + block);
  touch("two_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     2\n" + block + block);
  Cardomex c = run();
  script("selector " + (dir / "one_seq.mic").string() + "\nselector " + (dir / "two_seq.mic").string() +
         "\nselector " + (dir / "one_seq.mic").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {5, "run"}}, .press = 6},
                             {.values = {{1, "1"}, {5, "Temperature (K)"}}, .press = 6},
                             {.values = {{1, "1"}, {5, "T (K)"}}, .press = 6}});
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1}));
  EXPECT_EQ(c.x_legend, "File order");
  EXPECT_EQ(c.current_file, (dir / "one_seq.mic").string()) << "the list is the file in hand";
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.pat[c.nb_patterns - 1].X, (std::vector<float>{1, 2}));
  EXPECT_EQ(c.current_file, (dir / "one_seq.mic").string()) << "a curve added keeps it";
  EXPECT_EQ(c.x_legend, "Temperature (K)");
  EXPECT_TRUE(series_state().use_file_order) << "file order stays set for the series added";
  // file order already set: a further series of one file keeps the dialog's legend
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.x_legend, "T (K)");
  rwkit::end_dialog_answers();
}

// A microstructure file ending before the block of its last data file, or
// with an unreadable reflection line, gives no curve.
TEST_F(Programs, MicrostructureSeriesShortFileGivesNoCurve) {
  const std::string header =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l\n";
  const std::string line = "0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    "
                           "100.00      7.50         1     0     1\n";
  const std::string block = "#\n" + header + line + "\n";
  touch("short_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     3\n" + block + block);
  touch("bad_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     2\n" + block + "#\n" + header +
                           "0.1000    0.1000    x\n\n");
  Cardomex c = run();
  script("selector " + (dir / "short_seq.mic").string() + "\nselector " + (dir / "bad_seq.mic").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 6}, {.values = {{1, "1"}}, .press = 6}});
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 0) << "two blocks for three data files";
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 0) << "an unreadable reflection line";
  rwkit::end_dialog_answers();
}

// A microstructure list whose line 2 gives no count of data files: the
// dialog all the same, then silently no curve.  A series started afresh
// makes room for 1000 curves whatever the settings' Max_Patterns.
TEST_F(Programs, MicrostructureSeriesCountAndRoom) {
  const std::string header =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l\n";
  const std::string block = "#\n" + header +
                            "0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    0.1000    "
                            "100.00      7.50         1     0     1\n\n";
  touch("nocount_seq.mic", "# Sequential Zandrovi: \n# data files\n" + block + block);
  touch("two_seq.mic", "# Sequential Zandrovi: \n# Number of data files:     2\n" + block + block);
  Cardomex c = run();
  ASSERT_LT(c.max_patterns, 20);
  script("selector " + (dir / "nocount_seq.mic").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 6}});
  EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 0);
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
  rwkit::end_dialog_answers();
  EXPECT_FALSE(wkit::script_failed()) << "no box: " << wkit::script_failure();
  wkit::end_script();
  std::string picks;
  std::vector<rwkit::DialogAnswer> answers;
  for (int k = 0; k < 20; ++k) {
    picks += "selector " + (dir / "two_seq.mic").string() + "\n";
    answers.push_back({.values = {{1, "1"}}, .press = 6});
  }
  script(picks);
  rwkit::set_dialog_answers(answers);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(rw_control(c, 922), 1);
  EXPECT_EQ(c.nb_patterns, 20);
  EXPECT_EQ(c.max_patterns, 1000);
  rwkit::end_dialog_answers();
}

// A list chosen in the file selector: its phase is not known, the dialog's
// title names none, whatever the file's name.
TEST_F(Programs, ChosenListsNameNoPhase) {
  touch("a_2_seq.dis", "# Sequential Zandrovi: \n# Number of data files:     1\n" + listing("  2.0345(12)", "", false));
  touch("a_2_zdvrseq.hkl", "# Sequential Zandrovi: \n# Number of data files:     1\n#\n Pattern#  1 Phase No:   2\n"
                           "       1       0   100.00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n");
  Cardomex c = run();
  script("selector " + (dir / "a_2_seq.dis").string() + "\nselector " + (dir / "a_2_zdvrseq.hkl").string() + "\n");
  // no answer: the dialog closes as cancelled and its title is named
  for (const auto& [id, title] : {std::pair{921, "\"Select calculated distance to plot:\""},
                                  std::pair{920, "\"Select reflexion to plot:\""}}) {
    rwkit::set_dialog_answers({});
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_NE(rwkit::dialog_answers_failure().find(title), std::string::npos) << rwkit::dialog_answers_failure();
    EXPECT_EQ(c.nb_patterns, 0);
  }
  rwkit::end_dialog_answers();
}

// The x legend typed in a list's dialog replaces the "File order" that a
// list of one data file left, once the x values differ.
TEST_F(Programs, ListDialogLegendReplacesFileOrder) {
  const std::string head = "# Sequential Zandrovi: \n# Number of data files:     ";
  touch("a_1_seq.dis", head + "1\n" + listing("  2.0345(12)", "", false));
  touch("b_1_seq.dis", head + "2\n" + listing("  2.0345(12)", "", false) + listing("  2.0400(12)", "", false));
  std::string hkl = head + "2\n";
  for (int n : {1, 2})
    hkl += "#\n Pattern#  1 Phase No:   1\n       1       0   " + std::to_string(100 * n) +
           ".00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n";
  touch("b_1_zdvrseq.hkl", hkl);
  Cardomex c = run();
  script("selector " + (dir / "a_1_seq.dis").string() + "\nselector " + (dir / "b_1_seq.dis").string() +
         "\nselector " + (dir / "a_1_seq.dis").string() + "\nselector " + (dir / "b_1_zdvrseq.hkl").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{3, "Pressure (GPa)"}}, .press = 4},
                             {.values = {{3, "Pressure (GPa)"}}, .press = 4},
                             {.values = {{3, "Pressure (GPa)"}}, .press = 4},
                             {.values = {{6, "Temperature (K)"}}, .press = 7}});
  EXPECT_EQ(rw_control(c, 921), 1);
  EXPECT_EQ(c.x_legend, "File order") << "one data file";
  EXPECT_EQ(rw_control(c, 921), 1);
  EXPECT_EQ(c.pat[c.nb_patterns - 1].X, (std::vector<float>{1, 2}));
  EXPECT_EQ(c.x_legend, "Pressure (GPa)");
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.title, "") << "no title over two distance curves";
  EXPECT_EQ(rw_control(c, 921), 1);
  EXPECT_EQ(c.x_legend, "File order");
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(c.pat[c.nb_patterns - 1].X, (std::vector<float>{100, 200}));
  EXPECT_EQ(c.x_legend, "Temperature (K)");
  rwkit::end_dialog_answers();
}

// A reflection list and a distance list each open on the item last chosen
// in a list of their kind, not on the other kind's.
TEST_F(Programs, ListsOpenOnTheirOwnLastChoice) {
  const std::string head = "# Sequential Zandrovi: \n# Number of data files:     2\n";
  touch("a_1_seq.dis", head + listing("  2.0345(12)", "  2.1000(5) ", true) + listing(" 2.040000(123)", "  2.1100(5) ", true));
  std::string hkl = head;
  for (int n : {1, 2})
    hkl += "#\n Pattern#  1 Phase No:   1\n       2       0   " + std::to_string(100 * n) +
           ".00\n   1   0   0    6        100.000          2.000      10.0000       0.1000\n"
           "   1   1   0    6         50.000          1.000      20.0000       0.2000\n";
  touch("a_1_zdvrseq.hkl", hkl);
  Cardomex c = run();
  const std::string dis = "selector " + (dir / "a_1_seq.dis").string() + "\n";
  const std::string ref = "selector " + (dir / "a_1_zdvrseq.hkl").string() + "\n";
  script(dis + ref + dis + ref);
  // the list's own choice only where it is typed; the others keep their opening state
  rwkit::set_dialog_answers({{.values = {{1, "2"}}, .press = 4}, {.press = 7}, {.press = 4}, {.press = 7}});
  const auto last = [&] { return c.pat[static_cast<std::size_t>(c.nb_patterns - 1)].file.file_name; };
  EXPECT_EQ(rw_control(c, 921), 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_545)");
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(c.nb_patterns, 2) << "the reflection's curve follows the distance";
  EXPECT_EQ(last(), "(   1   0   0)") << "the reflection list opens on its first reflection";
  EXPECT_EQ(rw_control(c, 2014), 1);  // next reflection
  EXPECT_EQ(c.pat[0].file.file_name, "(   1   1   0)");
  EXPECT_EQ(rw_control(c, 921), 1);
  EXPECT_EQ(last(), "(Fe1  - O2_545)") << "the distance list opens on the distance chosen before";
  EXPECT_EQ(rw_control(c, 920), 1);
  EXPECT_EQ(last(), "(   1   1   0)") << "and the reflection list on the reflection stepped to";
  rwkit::end_dialog_answers();
}

// A file of the user's own kinds opened in the editor; the help file in the
// help viewer (its contents page), not in the editor; no help file, nothing.
TEST_F(Programs, UserFileKindsAndHelpFile) {
  Cardomex c = run();
  stub("xdg-open");
  c.programs.user_files[0] = {"*.cif", "CIF files"};
  setenv("CARDOMEX", dir.c_str(), 1);
  script("selector " + (dir / "new.cif").string() + "\n");
  EXPECT_EQ(rw_control(c, 911), 1);  // no kind declared: nothing asked
  EXPECT_EQ(rw_control(c, 910), 1);  // a new name may be typed
  calls(1);
  EXPECT_EQ(rw_control(c, 1126), 1);  // no cardomex.hlp: nothing shown
  touch("cardomex.hlp");
  touch("cardomex.html");
  EXPECT_EQ(rw_control(c, 1126), 1);
  unsetenv("CARDOMEX");
  EXPECT_EQ(calls(2), (dir / "bin/xdg-open").string() + " " + (dir / "new.cif").string() + "\n" +
                          (dir / "bin/xdg-open").string() + " " + (dir / "cardomex.html").string() + "\n");
}

// A series whose runs leave distance listings: one list per phase gathered
// and its first distance plotted over the three files, downwards.
TEST_F(Programs, SeriesPlotsItsDistances) {
  touch("x.pcr", "control\n");
  for (const char* f : {"a1.dat", "a2.dat", "a3.dat"}) touch(f);
  std::string body;
  for (int n = 1; n <= 3; ++n)
    body += "cat > a" + std::to_string(n) + "_1.dis <<'EOF'\n" +
            listing("  2.0" + std::to_string(n) + "00(10)", "  2.1000(5) ", true) + "EOF\n";
  stub("wzdvk", body);
  script("selector " + (dir / "x.pcr").string() + "\n");
  rwkit::set_dialog_answers({{.values = {{4, "a.dat"}, {6, "3"}, {8, "1"}, {12, "1"}, {15, "1"}}, .press = 25},
                             {.values = {{1, "1"}, {3, "Pressure"}}, .press = 4}});
  Cardomex c = run();
  EXPECT_EQ(rw_control(c, 918), 1);
  const std::string list = text_of(dir / "a_1_seq.dis");
  EXPECT_EQ(list.rfind("# Sequential Zandrovi: \n# Number of data files:     3\n#\n#  PCR file: x.pcr\n"
                       "#  DAT file: a3.dat\n#  DIS file: a3_1.dis\n", 0),
            0u)
      << list;
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.file_name, "(Fe1  - O2_556)");
  ASSERT_EQ(c.pat[0].Y.size(), 3u);
  EXPECT_NEAR(c.pat[0].Y[0], 2.03f, 1e-6) << "the first listing is the first run's, a3.dat";
  EXPECT_NEAR(c.pat[0].Y[2], 2.01f, 1e-6);
  EXPECT_EQ(c.x_legend, "Pressure");
}

// The question after a bitmap is written: OK starts the viewer on it, NO
// nothing.  It is owned by a window of its own without caption, not by the
// main window, and that window goes with it.
TEST_F(Programs, ViewerOfAFileJustWritten) {
  Cardomex c = run();
  stub("viewer");
  c.programs.system[3] = (dir / "bin/viewer").string();
  c.bitmap_file = (dir / "plot.BMP").string();
  rwkit::set_dialog_answers({{.press = 4}, {.press = 3}});
  launch_appli(c, "BMP");
  const rwkit::DialogOwner owner = rwkit::last_dialog_owner();
  EXPECT_EQ(rwkit::last_dialog_title(), "Cardomex");
  EXPECT_NE(owner.window, 0);
  EXPECT_FALSE(owner.caption);
  EXPECT_FALSE(rwkit::window_exists(owner.window)) << "destroyed after the question";
  launch_appli(c, "BMP");
  EXPECT_EQ(calls(), c.programs.system[3] + " " + c.bitmap_file + "\n");
}

// Without its viewer, the bitmap (and HP-GL) viewer asks its file first and
// then names the missing viewer; the PostScript viewer names it at once.
TEST_F(Programs, ViewerAskedOrCheckedFirst) {
  Cardomex c = run();
  for (auto& p : c.programs.system) p.clear();
  touch("p.BMP");
  touch("p.HGL");
  script("selector " + (dir / "p.BMP").string() + "\nbox 1  No BMP viewer defined in the Cardomex.Set file!\n" +
         "selector " + (dir / "p.HGL").string() + "\nbox 1  No HGL viewer defined in the Cardomex.Set file!\n" +
         "box 1  No PostScript viewer defined in the Cardomex.Set file!\n");
  run_bmp_viewer(c);
  EXPECT_EQ(c.current_file, (dir / "p.BMP").string()) << "the file chosen is the current one";
  run_hgl_viewer(c);
  EXPECT_EQ(c.current_file, (dir / "p.HGL").string());
  run_ps_viewer(c);
  EXPECT_TRUE(c.postscript_file.empty()) << "no file asked";
  EXPECT_EQ(c.current_file, (dir / "p.HGL").string());
}

// Browse offers the row's stored path (double quotes removed, single ones
// kept), not what was typed, and fills only that row's box; Cancel keeps all.
TEST_F(Programs, DefineApplicationsBrowse) {
  Cardomex c = run();
  stub("viewer");
  const std::string viewer = (dir / "bin/viewer").string();
  c.programs.system[0] = "\"/opt/web/browser\"";
  c.programs.system[1] = "'/opt/ps/view'";
  c.programs.path[2] = "  /opt/ed/edit";
  rwkit::set_dialog_answers({{.values = {{8, "typed"}}, .press = 9}, {.press = 23}, {.press = 6}, {.press = 9},
                             {.press = 22}});
  std::vector<std::string> offered;
  wkit::set_script_probe([&](const std::string&) { offered.push_back(wkit::last_selector_name()); });
  script("probe a\nselector " + viewer + "\nprobe a\nselector\nprobe a\nselector " + viewer + "\n");
  EXPECT_FALSE(define_system_applications(c));
  EXPECT_EQ(c.programs.system[1], "'/opt/ps/view'") << "Cancel after a Browse choice";
  EXPECT_FALSE(c.dlg.dialog_accepted);
  EXPECT_TRUE(define_system_applications(c));
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_EQ(offered, (std::vector<std::string>{"'/opt/ps/view'", "/opt/web/browser", "'/opt/ps/view'"}));
  EXPECT_EQ(wkit::last_selector_filter(), "executable file|*|");
  EXPECT_EQ(rwkit::last_selector_title(), "Select PostScript viewer");
  EXPECT_EQ(c.programs.system[0], "\"/opt/web/browser\"") << "a cancelled Browse changes nothing";
  EXPECT_EQ(c.programs.system[1], viewer);
  EXPECT_EQ(c.programs.path[2], "  /opt/ed/edit") << "leading blanks stay";
  for (int k = 2; k < 6; ++k) EXPECT_TRUE(c.programs.system[static_cast<std::size_t>(k)].empty()) << k;
}

// A viewer starts in the program's own folder, where its file was found,
// whatever folder the selectors open in, and leaves the REDO button alone.
TEST_F(Programs, ViewerStartsInTheCurrentFolderWithoutTheRedoButton) {
  Cardomex c = run();
  unsetenv("ZANDROVI");
  stub("viewer", "pwd >> \"" + (dir / "calls.txt").string() + "\"\n");
  const std::string viewer = (dir / "bin/viewer").string();
  c.programs.system[2] = viewer;
  fs::create_directories(dir / "elsewhere");
  c.working_directory = (dir / "elsewhere").string() + "/";
  touch("cardomex.pdf");
  update_toolbar_redo(c, "\"wzdvk\" a.pcr");
  c.redo_argv = {"wzdvk", "a.pcr"};
  EXPECT_EQ(rw_control(c, 1102), 1);
  EXPECT_EQ(calls(2), viewer + " cardomex.pdf\n" + fs::current_path().string() + "\n");
  EXPECT_EQ(c.redo_command, "\"wzdvk\" a.pcr");
  EXPECT_EQ(c.redo_argv, (std::vector<std::string>{"wzdvk", "a.pcr"}));
}

// The file selectors of the viewers offer the kind's own patterns.
TEST_F(Programs, ViewerSelectorsOfferTheirKindsPatterns) {
  Cardomex c = run();
  stub("viewer");
  for (auto& p : c.programs.system) p = (dir / "bin/viewer").string();
  const std::pair<int, const char*> cases[] = {{944, "PDF file|*.pdf|"},       {945, "PostScript file|*.PS;*.EPS|"},
                                               {946, "Bitmap file|*.BMP|"},    {947, "HGL file|*.HGL|"},
                                               {948, "CIF file|*.CIF|"}};
  for (const auto& [id, filter] : cases) {
    script("selector\n");
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(wkit::last_selector_filter(), filter) << id;
  }
  const std::pair<void (*)(Cardomex&), const char*> asks[] = {
      {run_ps_viewer, "PostScript file|*.PS;*.EPS|"}, {run_bmp_viewer, "Bitmap file|*.BMP|"}, {run_hgl_viewer, "HGL file|*.HGL|"}};
  for (const auto& [routine, filter] : asks) {
    script("selector\n");
    routine(c);
    EXPECT_EQ(wkit::last_selector_filter(), filter);
  }
  EXPECT_FALSE(fs::exists(dir / "calls.txt")) << "nothing started when the selector is cancelled";
}

// A viewer command forgets the last file of its kind, written or chosen:
// the next export of that kind proposes no name.
TEST_F(Programs, ViewerCommandsBlankTheirKindsFile) {
  Cardomex c = run();
  stub("viewer");
  for (auto& p : c.programs.system) p = (dir / "bin/viewer").string();
  struct Case {
    int id;
    std::string Cardomex::*file;
  };
  const Case cases[] = {{945, &Cardomex::postscript_file}, {946, &Cardomex::bitmap_file}, {947, &Cardomex::hgl_file}};
  for (const auto& [id, file] : cases) {
    c.postscript_file = "old.EPS", c.bitmap_file = "old.BMP", c.hgl_file = "old.HGL", c.chosen_file = "old.txt";
    script("selector\n");
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.*file, "") << id;
    EXPECT_EQ(c.chosen_file, "") << id;
    for (const auto& other : cases) {
      if (other.id != id) {
        EXPECT_FALSE((c.*other.file).empty()) << id << " keeps the other kinds";
      }
    }
  }
}

// A manual named past 256 characters in the suite's Docs folder is tried
// under its cut name, then in the tutorials.
TEST_F(Programs, ManualNameCutAt256) {
  Cardomex c = run();
  stub("viewer");
  c.programs.system[2] = (dir / "bin/viewer").string();
  const fs::path suite = dir / std::string(220, 's');
  fs::create_directories(suite / "Docs");
  touch((suite / "Docs/cardomex.pdf").string());
  setenv("ZANDROVI", suite.c_str(), 1);
  ASSERT_GT((suite / "Docs/cardomex.pdf").string().size(), 256u);
  script("box 1 " + (suite / "tutorials/cardomex.pdf").string() + " doesn't exist !\n");
  EXPECT_EQ(rw_control(c, 1102), 1);
  EXPECT_EQ(c.current_file, (suite / "tutorials/cardomex.pdf").string()) << "the reader neither tested nor started";
}

// The programs whose files the plotting program prepares or reads back: the
// summing program's result loaded, the EXPO configuration rewritten.
TEST_F(Programs, SummingAndExpoPrograms) {
  Cardomex c = run();
  setenv("CARDOMEX", dir.c_str(), 1);
  const std::vector<std::string> settings = {
      "[RUN PROGRAMS]", "  Sum = " + (dir / "bin/mpdsumw").string() + " ! sum ! Windows version",
      "  Expo = " + (dir / "bin/expo").string() + " ! expo ! Windows version", ""};
  read_outside_programs(c.programs, settings, true);
  stub("mpdsumw", "printf 'sum.dat\\n1\\n' > \"$CARDOMEX/sum_dat.tmp\"\nprintf '12.0 100\\n12.1 110\\n' > sum.dat\n");
  stub("expo", "pwd >> \"" + (dir / "expo_cwd.txt").string() + "\"\n");
  touch("bin/sirware.cfg", "one\ntwo\nthree\nfour\nfive\nsix\n");
  c.working_directory = dir.string() + "/";
  // qd5_mpd.tmp names the file loaded last when it was read in the MPD format
  struct Loaded {
    const char* file;
    int format;
    const char* tmp;
  };
  for (const Loaded& l : {Loaded{"bank.dat", 53, "bank.dat\n"}, Loaded{"x.mpd", 2, ""}}) {
    c.current_file = l.file, c.current_format = l.format, c.data_read_ok = true;
    EXPECT_EQ(rw_control(c, 930), 1);
    EXPECT_EQ(text_of(dir / "qd5_mpd.tmp"), l.tmp) << l.file;
    if (l.format == 53) fs::remove(dir / "calls.txt");  // the calls below count from the last sum
    read_outside_programs(c.programs, settings, true);
    c.working_directory = dir.string() + "/";
  }
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{12.0f, 12.1f}));
  EXPECT_EQ(c.redo_command, "\"" + (dir / "bin/mpdsumw").string() + "\"") << "the summing program on the redo button";
  read_outside_programs(c.programs, settings, true);  // loading read the (absent) settings file again
  c.working_directory = dir.string() + "/";
  EXPECT_EQ(rw_control(c, 931), 1);
  EXPECT_EQ(lines_of(calls(2)).back(), (dir / "bin/expo").string() + " ");
  EXPECT_EQ(text_of(dir / "bin/sirware.cfg"), "one\n" + dir.string() + "/\nexpo.in\nexpo.out\nfive\nsix\n");
  // REDO starts EXPO again, in its own folder.
  EXPECT_EQ(c.redo_command, (dir / "bin/expo").string());
  c.working_directory = "/";
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_EQ(lines_of(calls(3)), (std::vector<std::string>{lines_of(calls())[0], (dir / "bin/expo").string() + " ",
                                                         (dir / "bin/expo").string() + " "}));
  for (int i = 0; i < 200 && lines_of(text_of(dir / "expo_cwd.txt")).size() < 2; ++i) ::usleep(20000);
  EXPECT_EQ(text_of(dir / "expo_cwd.txt"), (dir / "bin").string() + "\n" + (dir / "bin").string() + "\n");
  unsetenv("CARDOMEX");
}

// An EXPO entry of another file name runs "expo" (or "expo2004") of its folder
// after the configuration of that program is written.
TEST_F(Programs, ExpoEntriesRunTheirFoldersProgram) {
  Cardomex c = run();
  stub("expo");
  stub("expo2004");
  stub("expo_gui");
  stub("expo2004_gui");
  touch("bin/expo2004.cfg", "one\ntwo\nthree\nfour\nfive\n");
  struct Case {
    const char* entry;
    const char* started;
  };
  int n = 0;
  for (const Case& k : {Case{"expo_gui", "expo"}, Case{"expo2004_gui", "expo2004"}}) {
    const std::vector<std::string> settings = {
        "[RUN PROGRAMS]", "  Expo = " + (dir / "bin" / k.entry).string() + " ! expo ! Windows version", ""};
    read_outside_programs(c.programs, settings, true);
    c.working_directory = dir.string() + "/";
    EXPECT_EQ(rw_control(c, 930), 1);
    EXPECT_EQ(lines_of(calls(++n)).back(), (dir / "bin" / k.started).string() + " ") << k.entry;
    EXPECT_EQ(c.redo_command, (dir / "bin" / k.started).string()) << k.entry;
  }
  EXPECT_EQ(text_of(dir / "bin/expo2004.cfg"), "one\ntwo\nthree\n" + dir.string() + "/\nfive\n");
}

// An EXPO entry named without its folder: the configuration file of the
// current folder takes the working directory, and nothing is started.
TEST_F(Programs, ExpoEntryWithoutFolderEditsTheConfigurationHere) {
  Cardomex c = run();
  stub("expo2004");
  touch("expo2004.cfg", "one\ntwo\nthree\nfour\nfive\n");
  read_outside_programs(c.programs, {"[RUN PROGRAMS]", "  Expo = expo2004 ! expo ! Windows version", ""}, true);
  c.working_directory = (dir / "w").string() + "/";
  EXPECT_EQ(rw_control(c, 930), 1);
  EXPECT_EQ(text_of(dir / "expo2004.cfg"), "one\ntwo\nthree\n" + (dir / "w").string() + "/\nfive\n");
  EXPECT_FALSE(fs::exists(dir / "calls.txt")) << "a program without its folder is not started";
  EXPECT_EQ(c.redo_command, "");
}

// The guides: a chapter of the program's guide (leading blanks dropped, the
// end heading left out, a missing heading gives the last line), a window
// replaced when shown again, the guides of the other programs and their
// missing files, the Help menu's guides in the editor, the settings view.
TEST_F(Programs, GuidesChaptersAndSettingsView) {
  Cardomex c = run();
  fs::create_directories(dir / "cd" / "docs");
  std::ofstream(dir / "cd" / "docs" / "cardomex.ins")
      << "Cardomex guide\n  4.1 Automatic peak search  \n      Thresholds are read first.   \nThen the points.\n"
         "4.4 Select background points\n   last line   \n";
  setenv("CARDOMEX", (dir / "cd").c_str(), 1);
  cardomex_ins_text(c, "4.1 Automatic peak search", "4.4 Select background ", 25, 22);
  const int first = guide_window();
  EXPECT_EQ(rwkit::window_text(first), "4.1 Automatic peak search\nThresholds are read first.\nThen the points.");
  cardomex_ins_text(c, "9.9 Nowhere", "1.2  open ", 11, 10);
  EXPECT_FALSE(rwkit::window_exists(first)) << "the chapter window is replaced";
  EXPECT_EQ(rwkit::window_text(guide_window()), "last line");
  // The data-format dialog shows its chapter while it is open, help files
  // on, and closes it with itself.
  std::ofstream(dir / "cd" / "docs" / "cardomex.ins", std::ios::app)
      << "the data files format:\n  12 = a format\n1.2  open a file\n";
  c.help_windows_on = true;
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  File_Filter filter;
  dialog_box_format(c, filter);
  EXPECT_EQ(guide_text(), "the data files format:\n12 = a format");
  EXPECT_FALSE(rwkit::window_exists(guide_window())) << "the chapter is closed with the dialog";

  // CARDOMEX unset: cardomex.ins of the current folder.
  unsetenv("CARDOMEX");
  touch("cardomex.ins", "6.9 Profile fitting\nfit\n6.10 Reload\n");
  cardomex_ins_text(c, "6.9 Profile fitting", "6.10 Reload", 19, 11);
  EXPECT_EQ(rwkit::window_text(guide_window()), "6.9 Profile fitting\nfit");

  // The main program's guide, $ZANDROVI with or without its trailing '/'.
  fs::create_directories(dir / "zdv" / "docs");
  std::ofstream(dir / "zdv" / "docs" / "zandrovi.ins") << "zandrovi guide\n";
  for (const std::string& z : {(dir / "zdv").string(), (dir / "zdv").string() + "/"}) {
    setenv("ZANDROVI", z.c_str(), 1);
    zandrovi_ins_affichage(c);
    EXPECT_EQ(rwkit::window_text(guide_window()), "zandrovi guide") << z;
  }
  // The other guides do nothing without CARDOMEX; a missing file is named.
  const int before = guide_window();
  treor_ins_affichage(c);
  EXPECT_EQ(guide_window(), before);
  setenv("CARDOMEX", (dir / "cd").c_str(), 1);
  script("box 1 " + (dir / "cd/docs/treor.ins").string() + " does not exist\n");
  treor_ins_affichage(c);

  // Help menu: a guide opened in the editor, a missing one named.
  stub("xdg-open");
  std::ofstream(dir / "cd" / "docs" / "wmarbix04.ins") << "marbix\n";
  c.redo_argv = {"previous"};
  c.programs.version[2] = "Windows version";  // as the settings' defaults give it
  EXPECT_EQ(rw_control(c, 1108), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "cd/docs/wmarbix04.ins").string() + "\n");
  EXPECT_EQ(c.redo_argv, std::vector<std::string>{"previous"}) << "a guide is no REDO command";
  // A console editor shows the guide in a terminal window, no argument files asked.
  c.programs.version[2] = "DOS version (2)", c.programs.nb_dos_arg[2] = 2;
  stub("x-terminal-emulator");
  fs::remove(dir / "calls.txt");
  EXPECT_EQ(rw_control(c, 1108), 1);
  EXPECT_EQ(calls(), (dir / "bin/x-terminal-emulator").string() + " -e xdg-open " +
                         (dir / "cd/docs/wmarbix04.ins").string() + "\n");
  EXPECT_EQ(c.redo_argv, std::vector<std::string>{"previous"});
  c.programs.version[2] = "Windows version", c.programs.nb_dos_arg[2] = 0;
  script("box 1 " + (dir / "zdv/docs/zdvk.inf").string() + " does not exist\n");
  EXPECT_EQ(rw_control(c, 1120), 1);

  // The settings view: the file, or the defaults when there is none.
  c.settings_file_name = (dir / "none.set").string();
  script("box 1 Cardomex setting file (cardomex.set) does not exist. Default parameters values will be used\n");
  EXPECT_EQ(rw_control(c, 1123), 1);
  const std::string defaults = rwkit::window_text(guide_window());
  EXPECT_NE(defaults.find(" Max_Patterns =     15! max. number of patterns"), std::string::npos) << defaults;
  EXPECT_NE(defaults.find("! Sigma arrays: N"), std::string::npos) << defaults;
  touch("cardomex.set", "[WINDOW]\n");
  c.settings_file_name = (dir / "cardomex.set").string();
  EXPECT_EQ(rw_control(c, 1123), 1);
  EXPECT_EQ(rwkit::window_text(guide_window()), "[WINDOW]");
  script("box 1 Cardomex, a graphic tool for powder diffraction [May 2016]\n");
  EXPECT_EQ(rw_control(c, 1139), 1);
  // with the log on, the about text goes to it between two blank lines
  c.log_window_on = true;
  c.log_file_name = (dir / "about.log").string();
  script("box 1 Cardomex, a graphic tool for powder diffraction [May 2016]\n");
  EXPECT_EQ(rw_control(c, 1139), 1);
  const std::string log = text_of(dir / "about.log");
  EXPECT_NE(log.find(" \n Cardomex, a graphic tool for powder diffraction [May 2016]\n \n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 41), " https://cardomex.example.org/cardomex\n \n") << log;
  EXPECT_EQ(log.find("=>"), std::string::npos) << log;
  c.log_window_on = false;
}

// An indexing program's settings file found at start-up in the program
// directory opens in the editor.
TEST_F(Programs, IniFileFromTheProgramDirectory) {
  Cardomex c = run();
  fs::create_directories(dir / "prog");
  c.treor_ini_file = (dir / "prog/wtreor90.ini").string();
  stub("xdg-open");
  touch("prog/wtreor90.ini");
  EXPECT_EQ(rw_control(c, 916), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "prog/wtreor90.ini").string() + "\n");
  // in neither folder: start-up names the program directory's, which goes
  // to the editor
  fs::remove(dir / "calls.txt");
  c.marbix_ini_file = (dir / "prog/wmarbix04.ini").string();
  EXPECT_EQ(rw_control(c, 915), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "prog/wmarbix04.ini").string() + "\n");
}

// The shell's own starts: the indexing programs' settings files beside
// cardomex.set in the editor, a script, the calculator named when missing,
// the Lumidor manual, the colour of the excluded regions.
TEST_F(Programs, ShellStartsAndExcludedColour) {
  Cardomex c = run();
  c.settings_file_name = (dir / "cardomex.set").string();
  c.marbix_ini_file = (dir / "wmarbix04.ini").string(), c.treor_ini_file = (dir / "wtreor90.ini").string();
  stub("xdg-open");
  stub("pdf");
  touch("wmarbix04.ini");
  EXPECT_EQ(rw_control(c, 915), 1);
  EXPECT_EQ(calls(), (dir / "bin/xdg-open").string() + " " + (dir / "wmarbix04.ini").string() + "\n");
  // no such file beside the settings and no program directory: blank at
  // start-up, nothing to edit
  c.treor_ini_file.clear();
  script("box 1 The program calc.exe is not installed\n"
         "selector " + (dir / "go.sh").string() + "\n");
  EXPECT_EQ(rw_control(c, 916), 1);
  EXPECT_EQ(rw_control(c, 949), 1);
  std::ofstream(dir / "go.sh") << "#!/bin/sh\necho \"$0\" >> \"" << (dir / "calls.txt").string() << "\"\n";
  fs::permissions(dir / "go.sh", fs::perms::owner_all);
  EXPECT_EQ(rw_control(c, 1002), 1);
  EXPECT_NE(calls(2).find((dir / "go.sh").string()), std::string::npos);
  fs::create_directories(dir / "zdv" / "Docs");
  touch("zdv/Docs/Manual_Lumidor.pdf");
  c.programs.system[2] = (dir / "bin/pdf").string();
  EXPECT_EQ(rw_control(c, 1112), 1);
  EXPECT_NE(calls(3).find("bin/pdf " + (dir / "zdv/Docs/Manual_Lumidor.pdf").string()), std::string::npos);
  script("selector 255\nselector\n");
  EXPECT_EQ(rw_control(c, 217), 1);
  EXPECT_EQ(c.excluded_regions_color, 255);
  EXPECT_EQ(rw_control(c, 217), 1);
  EXPECT_EQ(c.excluded_regions_color, 255) << "cancelled";
  // Multi-scan normalisation on data of one scan: said so.
  script("box 1 This routine is adapted for multiscans data files !\n");
  EXPECT_EQ(rw_control(c, 609), 1);
}

// A Browse button of the applications dialog fills its own row with the
// file chosen and keeps the dialog open; a cancelled one leaves the row; OK
// stores the rows.
TEST_F(Programs, BrowseButtonsOfTheApplicationsDialog) {
  Cardomex c = run();
  system_application(c, 2) = "\"/opt/a browser\"";
  system_application(c, 3) = "gv";
  const std::string viewer = (dir / "viewer").string();
  touch("viewer");
  script("selector " + viewer + "\nselector\n");
  rwkit::set_dialog_answers({{.press = 6}, {.press = 9}, {.press = 22}});
  EXPECT_TRUE(define_system_applications(c));
  EXPECT_EQ(system_application(c, 2), viewer);
  EXPECT_EQ(system_application(c, 3), "gv") << "cancelled";
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
  // the button's own result: 1 for a choice, 0 for a cancelled selector
  rwkit::DialogItems items(23);
  script("selector " + viewer + "\nselector\n");
  EXPECT_EQ(browse_exe(c, 0, items, 9), 1);
  EXPECT_EQ(browse_exe(c, 0, items, 9), 0);
}

// After cardomex.set is opened in the editor: the restart notice, then the
// quit question (No goes on with the old settings, Yes ends the program).
TEST_F(Programs, EditedSettingsAskForARestart) {
  stub("xdg-open");
  touch("cardomex.set", "[MY EDITOR]\n");
  for (const char* answer : {"2", "1"}) {
    Cardomex c = run();
    c.settings_file_name = (dir / "cardomex.set").string();
    script("box 1 Restart Cardomex to take into account changes in the " + c.settings_file_name + " file\nbox " + answer +
           " Do you really want to quit Cardomex?\n");
    if (std::string(answer) == "1") edit_cardomex_set(c);  // the command's routine itself
    else EXPECT_EQ(rw_control(c, 914), 1);
    EXPECT_EQ(c.stop_requested, std::string(answer) == "1") << answer;
  }
  EXPECT_EQ(calls(2), (dir / "bin/xdg-open").string() + " " +
                          (dir / "cardomex.set").string() + "\n" + (dir / "bin/xdg-open").string() + " " +
                          (dir / "cardomex.set").string() + "\n");
}

// The suite's own guide: every chapter the dialogs and commands ask for is
// there, from its heading to the next one, with text under the heading.
TEST_F(Programs, SuiteGuideHasEveryChapterAsked) {
  Cardomex c = run();
  setenv("CARDOMEX", SUITE_DIR, 1);  // the program folder whose docs hold the guide
  c.help_windows_on = true;
  const auto chapter = [](const std::string& heading) {
    const std::string text = guide_text();
    EXPECT_EQ(text.substr(0, heading.size()), heading) << text;
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2) << heading << ": " << text;
  };
  // the passages of the two data-format dialogs (which close them with themselves)
  cardomex_ins_text(c, "the data files format:", "1.2  open ", 22, 10);
  chapter("the data files format:");
  cardomex_ins_text(c, "the raw data files format:", "1.2  open ", 26, 10);
  chapter("the raw data files format:");
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  dialog_box_peak_thresholds(c);
  chapter("4.1 Automatic peak search");
  const int shown = guide_window();
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  dialog_box_background_threshold(c);
  EXPECT_EQ(guide_window(), shown) << "the background dialog shows no chapter";
  rw_control(c, 612);
  chapter("6.9 Profile fitting");
  stub("editor");
  c.programs.path[2] = "editor";
  touch("fit.pik");
  script("selector " + (dir / "fit.pik").string() + "\n");
  EXPECT_EQ(rw_control(c, 905), 1);
  calls(1);
  EXPECT_EQ(c.redo_command, "\"editor\" \"" + (dir / "fit.pik").string() + "\"") << "both in double quotes";
  chapter("2. From a .PIK file");
  rwkit::end_dialog_answers();
  unsetenv("CARDOMEX");
}

// A console program's vector wrapped for a terminal: every word kept as one
// argument, blanks and quotes included.
TEST(ProgramsConsole, ExecuteDosProgrKeepsTheArguments) {
  std::vector<std::string> wrapped{"left over"};
  execute_dos_progr({"/opt/my tools/mx", "a b.dat", "\"q\"", "x;y"}, wrapped);
  EXPECT_EQ(wrapped,
            (std::vector<std::string>{"x-terminal-emulator", "-e", "/opt/my tools/mx", "a b.dat", "\"q\"", "x;y"}));
  execute_dos_progr({"mx"}, wrapped);
  EXPECT_EQ(wrapped, (std::vector<std::string>{"x-terminal-emulator", "-e", "mx"}));
}

// The lattice files of McMaille, tested in their order: the first missing
// one alone is named; a name without a folder is refused without a word.
TEST_F(Programs, McMailleLatticeFilesFirstMissingNamed) {
  Cardomex c = run();
  fs::create_directories(dir / "w");
  for (const char* f : {"cub.hkl", "hex.hkl", "ort.hkl", "tet.hkl", "tri.hkl"}) touch(std::string("w/") + f);
  c.working_directory = (dir / "w").string() + "/";
  script("box 1 ! mon.hkl file is missing in the current directory!\n");
  EXPECT_FALSE(test_mcmaille_files(c)) << "mon.hkl and rho.hkl missing: only mon.hkl named";
  EXPECT_EQ(rwkit::last_box_title(), "Cardomex message: launching McMaille");
  c.working_directory = "  ";
  EXPECT_FALSE(test_mcmaille_files(c)) << "a blank working directory: no box";
  EXPECT_FALSE(mcmaille_hkl_exist(c, "cub.hkl", true)) << "no folder";
  EXPECT_TRUE(mcmaille_hkl_exist(c, "/w/cub.hkl", true));
  script("box 1 ! tri.hkl file is missing in the current directory!\n");
  EXPECT_FALSE(mcmaille_hkl_exist(c, "/w/tri.hkl", false));
}
