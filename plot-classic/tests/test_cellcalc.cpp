// The Tools-menu calculators through the dispatcher, offscreen, their
// dialogs filled through the kit's answers and their console windows
// through the kit's script: the symbol list, the reflection list files and
// the lattice forcing, the group report in both modes, the cell volume and
// the molecular-weight dialogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/readers/control_file.h"

namespace fs = std::filesystem;
using namespace cardomex;
using End = rwkit::DialogAnswer::End;
using Step = wkit::ScriptStep;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  return true;
}();

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> v;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Typed lines for the console windows.
void typed(const std::vector<std::string>& answers) {
  wkit::Script s;
  for (const auto& a : answers) s.push_back(wkit::script_step(Step::Kind::Field, 0, 0, a));
  wkit::set_script(s);
}

class Cellcalc : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rwkit::initialise_kit()); }
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_cellcalc_" + std::to_string(::getpid()) + "_" + std::to_string(rand()));
    fs::create_directories(dir);
    fs::current_path(dir);
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
  }
  void TearDown() override {
    rwkit::end_dialog_answers();
    wkit::end_script();
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // The dialog of the reflection list filled: title, cell, wavelength,
  // range, list entry; `press` 23 is OK, 24 Cancel.
  void hkl_dialog(const std::array<std::string, 6>& cell, const std::string& wave, const std::string& lo,
                  const std::string& hi, int group, int press = 23, const std::string& title = "test") {
    std::vector<std::pair<int, std::string>> v = {{2, title}, {16, wave}, {18, lo}, {20, hi}, {22, std::to_string(group)}};
    for (int i = 0; i < 6; ++i) v.emplace_back(4 + 2 * i, cell[static_cast<std::size_t>(i)]);
    rwkit::set_dialog_answers({{v, End::Press, press}});
    rw_control(c, 1006);
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    rwkit::end_dialog_answers();
  }
  std::string stderr_of(int id, const std::vector<std::pair<int, std::string>>& values, int press) {
    rwkit::set_dialog_answers({{values, End::Press, press}});
    testing::internal::CaptureStderr();
    rw_control(c, id);
    rwkit::end_dialog_answers();
    return testing::internal::GetCapturedStderr();
  }
  Cardomex c;
  fs::path dir, old;
};

}  // namespace

// Every symbol of the list is a group the library builds, with that number.
TEST_F(Cellcalc, SymbolListBuildsEveryGroup) {
  definition_space_groups();
  EXPECT_EQ(space_group_symbol(14), "P 21/C");
  EXPECT_EQ(space_group_symbol(15), "C 2/C");
  EXPECT_EQ(space_group_symbol(146), "R 3");
  EXPECT_EQ(space_group_symbol(166), "R -3 M");
  EXPECT_EQ(space_group_entry(64), " 64. C M C A");
  std::size_t longest = 0;
  for (int n = 1; n <= 230; ++n) {
    longest = std::max(longest, space_group_symbol(n).size());
    EXPECT_LE(space_group_entry(n).size(), 32u);
    TELK_Crystallographic_Symmetry::Space_Group_Type sg;
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(space_group_symbol(n), sg);
    EXPECT_EQ(sg.Spg_Num, n) << space_group_symbol(n);
  }
  EXPECT_EQ(longest, 10u);
  EXPECT_EQ(space_group_symbol(0), "");
}

// Group 225 with a cubic cell typed wrong: both files carry the forced cell,
// the dialog reopens with it, the run's cell keeps what was typed; the
// running numbers start at 1 in increasing 2theta.
TEST_F(Cellcalc, ReflectionListFilesAndLatticeForcing) {
  c.working_directory = "/elsewhere/";
  hkl_dialog({"4", "5", "6", "80", "80", "80"}, "1.5406", "0", "0", 225);
  const auto out = lines_of(dir / "gen_hkl.out"), txt = lines_of(dir / "gen_hkl_out.txt");
  ASSERT_GT(out.size(), 16u);
  EXPECT_EQ(out[8], " Cell parameters:    4.00000   4.00000   4.00000");
  EXPECT_EQ(out[9], " Cell angles:       90.00000  90.00000  90.00000");
  EXPECT_EQ(out[6], " 2theta_max:   180.00000") << "a maximum of 0 is 180";
  EXPECT_EQ(out[7], " Space group:  F M 3 M            ");
  EXPECT_EQ(txt[8], "!Cell parameters:    4.00000   4.00000   4.00000");
  EXPECT_EQ(out[13], "          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)");
  EXPECT_EQ(out[15].substr(0, 39), "     1    1   1   1     8       0.21651");
  EXPECT_EQ(txt[15], " 38.969   (   1   1   1)");
  float last = 0;
  for (std::size_t k = 15; k < txt.size(); ++k) {
    const float tt = std::stof(txt[k].substr(0, 7));
    EXPECT_GE(tt, last);
    last = tt;
  }
  EXPECT_EQ(c.cell_parameters, (std::array<float, 6>{4, 5, 6, 80, 80, 80}));
  EXPECT_EQ(c.hkl_cell, (std::array<float, 6>{4, 4, 4, 90, 90, 90}));
  EXPECT_EQ(fs::path(c.working_directory), fs::current_path() / "") << "the lists' folder is the data folder";
  EXPECT_TRUE(rwkit::window_exists(c.gen_window));
  EXPECT_NE(rwkit::window_text(c.gen_window).find(" HKL list generation:"), std::string::npos);
  // the range 50-40 becomes 0-180; group 194 forces gamma to 120
  hkl_dialog({"3.2", "3.2", "5.2", "90", "90", "90"}, "1.5406", "50", "40", 194, 23, "  Hexagonal");
  const auto hex = lines_of(dir / "gen_hkl.out");
  ASSERT_GT(hex.size(), 3u);
  EXPECT_EQ(hex[3], " Title:       " + std::string("  Hexagonal") + std::string(21, ' ')) << "the title with its leading blanks";
  EXPECT_EQ(hex[5], " 2theta_min:     0.00000");
  EXPECT_EQ(hex[6], " 2theta_max:   180.00000");
  EXPECT_EQ(hex[9], " Cell angles:       90.00000  90.00000 120.00000");
  // sin(theta)/lambda reaching 1/lambda gives 180
  EXPECT_FLOAT_EQ(calcul_2theta(1.0f / 1.5406f, 1.5406f), 180.0f);
  EXPECT_NEAR(calcul_2theta(0.25f, 1.5406f), 45.306, 0.001);
  // degrees by the single-precision 1/pi (a division by pi rounds otherwise)
  EXPECT_EQ(calcul_2theta(9.00000014e-05f, 1.5406f), 0.0158885755f);
  EXPECT_EQ(calcul_2theta(0.000329999981f, 1.5406f), 0.0582581088f);
}

// OK on the reflection dialog as shown keeps the cell and the wavelength of
// more digits than their fields show.
TEST_F(Cellcalc, ReflectionDialogAsShownKeepsItsValues) {
  const std::array<float, 6> fine{5.43091234f, 5.43091234f, 5.43091234f, 90.0004f, 90.0004f, 90.0004f};
  c.cell_parameters = fine;
  rwkit::set_dialog_answers({{{{22, "1"}}, End::Press, 23}});
  rw_control(c, 1006);
  EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
  rwkit::end_dialog_answers();
  EXPECT_EQ(c.cell_parameters, fine);
  EXPECT_EQ(c.gen_wavelength, 1.540598f);
  const auto out = lines_of(dir / "gen_hkl.out");
  ASSERT_GT(out.size(), 9u);
  EXPECT_EQ(out[4], " Wavelength:     1.54060");
  // a field typed anew is read as typed
  hkl_dialog({"5.4309", "5.4309", "5.4309", "90", "90", "90"}, "1.54", "0", "90", 1);
  EXPECT_EQ(c.cell_parameters[0], 5.4309f);
  EXPECT_EQ(c.gen_wavelength, 1.54f);
}

// Cancel, an empty cell field or an unreadable or non-positive value: no
// file; the values read before the faulty one stay for the next dialog.
TEST_F(Cellcalc, RefusedReflectionDialogsWriteNothing) {
  hkl_dialog({"4", "4", "4", "90", "90", "90"}, "1.5406", "0", "90", 221, 24);
  hkl_dialog({"", "4", "4", "90", "90", "90"}, "1.5406", "0", "90", 221);
  hkl_dialog({"4.5", "4.5", "-1", "90", "90", "90"}, "1.5406", "0", "90", 221);
  EXPECT_FLOAT_EQ(c.hkl_cell[2], -1.0f) << "the refused value stays, shown as 10 next time";
  hkl_dialog({"4.5", "4.5", "4.5", "90", "90", "90"}, "abc", "0", "90", 221);
  EXPECT_FALSE(fs::exists(dir / "gen_hkl.out"));
  EXPECT_FALSE(fs::exists(dir / "gen_hkl_out.txt"));
  EXPECT_FLOAT_EQ(c.hkl_cell[0], 4.5f) << "read before the faulty value";
  EXPECT_EQ(c.gen_spg_number, 0) << "no group chosen yet";
}

// "PCR" mode reports the control file's group, and nothing before one was
// read; the interactive mode reports each typed group and leaves no file.
TEST_F(Cellcalc, SpaceGroupReports) {
  rw_control(c, 1004);
  EXPECT_EQ(c.sg_report_window, 0);
  EXPECT_FALSE(fs::exists(dir / "sg.out"));
  {
    std::ofstream pcr(dir / "x.pcr");
    pcr << "COMM test\nF d -3 m                 <--Space group symbol\n";
  }
  read_pcr_file(c, (dir / "x.pcr").string(), "SPACE_GROUP");
  rw_control(c, 1004);
  ASSERT_TRUE(rwkit::window_exists(c.sg_report_window));
  const std::string report = rwkit::window_text(c.sg_report_window);
  EXPECT_NE(report.find("Number of Space group: 227"), std::string::npos) << report.substr(0, 400);
  EXPECT_NE(report.find("reflections conditions"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "sg.out"));
  // a number, then a symbol, then an empty line: both windows closed, and
  // the report file, the one of the control file's group too, deleted
  std::vector<std::string> shown;
  wkit::Script s = {wkit::script_step(Step::Kind::Field, 0, 0, "62"), wkit::script_step(Step::Kind::Field, 0, 0, "I a -3 d"),
                    wkit::script_step(Step::Kind::Field, 0, 0, "")};
  wkit::set_script(s);
  rw_control(c, 1005);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(rwkit::window_exists(c.sg_console_window));
  EXPECT_FALSE(rwkit::window_exists(c.sg_report_window));
  EXPECT_FALSE(fs::exists(dir / "sg.out")) << "the scratch report is removed";
  // a symbol the library cannot read is said so, and the console goes on
  typed({"Q 7 z", ""});
  testing::internal::CaptureStderr();
  rw_control(c, 1005);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Q 7 z is not a space group"), std::string::npos);
  std::string report_text;
  EXPECT_TRUE(space_group_report("P 63/m m c", report_text));
  EXPECT_NE(report_text.find("Number of Space group: 194"), std::string::npos);
}

// The volume box for the two cells of the worked examples; a zero or
// negative value, an empty field and an impossible set of angles.
TEST_F(Cellcalc, CellVolumeBox) {
  const auto fields = [](std::array<const char*, 6> v) {
    std::vector<std::pair<int, std::string>> f;
    for (int i = 0; i < 6; ++i) f.emplace_back(2 + 2 * i, v[static_cast<std::size_t>(i)]);
    return f;
  };
  EXPECT_NE(stderr_of(1007, fields({"10", "10", "10", "90", "90", "90"}), 13).find(">>>> VOLUME (A3) =        1000.000"),
            std::string::npos);
  EXPECT_NE(stderr_of(1007, fields({"3", "3", "5", "90", "90", "120"}), 13).find(">>>> VOLUME (A3) =          38.971"),
            std::string::npos);
  EXPECT_EQ(c.hkl_cell, (std::array<float, 6>{3, 3, 5, 90, 90, 120})) << "the reflection list's cell";
  const std::string box = stderr_of(1007, fields({"3", "3", "5", "90", "90", "120"}), 13);
  EXPECT_NE(box.find("--------- Unit cell volume calculation ---------------\n\n"
                     "                    a (A) =      3.00000               alpha (deg) =       90.000\n"
                     "                    b (A) =      3.00000               beta  (deg) =       90.000\n"),
            std::string::npos)
      << box;
  for (const auto& bad : {fields({"0", "3", "5", "90", "90", "120"}), fields({"3", "-3", "5", "90", "90", "120"}),
                          fields({"3", "3", "", "90", "90", "120"}), fields({"3", "3", "5", "x", "90", "120"})})
    EXPECT_EQ(stderr_of(1007, bad, 13), "");
  EXPECT_EQ(stderr_of(1007, fields({"3", "3", "5", "90", "90", "90"}), 14), "") << "Cancel";
  // the values read up to a refused one stay, the refused one too; those after it do not
  stderr_of(1007, fields({"4", "-2", "6", "80", "80", "80"}), 13);
  EXPECT_EQ(c.cell_parameters, (std::array<float, 6>{4, -2, 5, 90, 90, 120}));
  EXPECT_NE(stderr_of(1007, fields({"3", "3", "5", "150", "150", "150"}), 13).find("form no unit cell"), std::string::npos);
  // OK on the dialog as shown keeps the cell of more digits than its fields show
  const std::array<float, 6> fine{5.43091234f, 5.43091234f, 5.43091234f, 109.4712206f, 109.4712206f, 109.4712206f};
  c.cell_parameters = fine;
  EXPECT_NE(stderr_of(1007, {}, 13).find(">>>> VOLUME"), std::string::npos);
  EXPECT_EQ(c.cell_parameters, fine);
  EXPECT_EQ(c.hkl_cell, fine);
}

// The dialogue's answers and what they give.
TEST_F(Cellcalc, MolecularWeightDialogue) {
  const auto run = [&](const std::vector<std::string>& answers) {
    typed(answers);
    rw_control(c, 1008);
    const std::string t = rwkit::window_exists(c.weight_window) ? rwkit::window_text(c.weight_window) : "";
    return t;
  };
  // the last answer missing: the window stays open with the results
  std::string t = run({"2", "fe", "2", "o", "3"});
  EXPECT_NE(t.find("      Fe           55.8470          2.00           40.00           69.94"), std::string::npos) << t;
  EXPECT_NE(t.find("       O           15.9994          3.00           60.00           30.06"), std::string::npos);
  EXPECT_NE(t.find(" >> Molecular formula   :                   Fe2O3\n"), std::string::npos);
  EXPECT_NE(t.find(" >> Molecular weight (g):                  159.69\n"), std::string::npos);
  // Enter at the end closes it
  run({"1", "Si", "1", ""});
  EXPECT_FALSE(rwkit::window_exists(c.weight_window));
  // 11 types and a blank answer close it at once; 10 are asked for
  EXPECT_EQ(run({"11"}), "");
  EXPECT_EQ(run({""}), "");
  t = run({"10"});
  EXPECT_NE(t.find("Enter label for atom type # 1:"), std::string::npos);
  // a label of three letters is no element
  t = run({"1", "FEO", "1"});
  EXPECT_NE(t.find(" >>> incorrect atomic symbol !!"), std::string::npos);
  // deuterium, a count of 2.5 (2 in the formula), counts of 0, -1 and text asked again
  t = run({"2", "d", "0", "-1", "two", "2.5", "o", "1"});
  EXPECT_NE(t.find("       D            2.0158          2.50"), std::string::npos) << t;
  EXPECT_NE(t.find(" >>> two is not a number"), std::string::npos);
  EXPECT_NE(t.find("D2O1\n"), std::string::npos);
  std::vector<Weight_Row> rows = {{"D", 2.00797f, 2.5f}, {"O", 15.9994f, 1}};
  std::string formula;
  double w = 0;
  molecular_formula(rows, formula, w);
  EXPECT_NEAR(w, 2.5 * 2.00797 + 15.9994, 1e-4);
  // the calculator's own weights: Ni 58.7, Ti 47.905, Zn 65.38 (171.985 in single precision)
  t = run({"3", "ni", "1", "ti", "1", "zn", "1"});
  EXPECT_NE(t.find(" >> Molecular weight (g):                  171.98\n"), std::string::npos) << t;
  // the weight summed in single precision: 6 x 1.0079 + 4 x 15.9994 gives 70.04
  t = run({"2", "h", "6", "o", "4"});
  EXPECT_NE(t.find(" >> Molecular weight (g):                   70.04\n"), std::string::npos) << t;
  // counts of 1000 and more, however large, add no number to the formula
  t = run({"2", "c", "1000", "h", "1e20"});
  EXPECT_NE(t.find(" >> Molecular formula   :                      CH\n"), std::string::npos) << t;
  // a negative number of types shows the result for no atoms
  t = run({"-2"});
  EXPECT_NE(t.find(" >> Molecular weight (g):                    0.00"), std::string::npos) << t;
  EXPECT_NE(t.find("\n >> Molecular formula   :\n"), std::string::npos) << "without its trailing blanks: " << t;
}

// The element table: 104 slots, upper-case symbols, the same at every call.
TEST(CellcalcWeights, DefinitionDataTable) {
  const auto t = definition_data();
  ASSERT_EQ(t.size(), 104u);
  EXPECT_EQ(t.front().first, "H");
  EXPECT_EQ(t[25].first, "FE");
  EXPECT_FLOAT_EQ(t[25].second, 55.847f);
  EXPECT_EQ(t[102].first, "LW");
  EXPECT_EQ(t.back().first, "D");
  EXPECT_EQ(definition_data(), t);
  struct { const char* label; bool found; float w; } cases[] = {{"fe", true, 55.847f}, {" O ", true, 15.9994f},
                                                                {"d", true, 2.0158f}, {"Xx", false, -1.0f}};
  for (const auto& k : cases) {
    float w = -1.0f;
    EXPECT_EQ(element_weight(k.label, w), k.found) << k.label;
    EXPECT_FLOAT_EQ(w, k.w) << k.label;
  }
}
