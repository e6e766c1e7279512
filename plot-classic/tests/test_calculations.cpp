// cardomex's pattern calculations on small fixtures: the x-space members'
// edge values and the chain through them, the computed curves of the
// arithmetic and their warnings, background interpolation and subtraction,
// the integration of a range, the crystallinity rate.  Dialogs are answered
// through the kit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QToolBar>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sys/resource.h>
#include <csignal>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/io/pattern_files/x_space.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"

using namespace cardomex;
using Answer = rwkit::DialogAnswer;

namespace {

// The program's icon in a folder of the test's, before any window takes it.
const std::string icon_folder = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string d = std::filesystem::temp_directory_path() / ("cardomex_calc_icons_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  static const unsigned char png[] = {  // one grey pixel
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0xb5, 0x1c, 0x0c, 0x02, 0x00,
      0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00,
      0x02, 0x30, 0x81, 0xd0, 0x2f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::ofstream(d + "/cardomex_icon.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  rwkit::set_image_folder(d);
  return d;
}();
const struct Icon_Folder_Removed {
  ~Icon_Folder_Removed() {
    std::error_code ec;
    std::filesystem::remove_all(icon_folder, ec);
  }
} icon_folder_removed;

// The window of that title was given an icon of its own.
bool window_with_icon(const std::string& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QString::fromStdString(title) && w->isVisible()) return w->testAttribute(Qt::WA_SetWindowIcon);
  return false;
}

Cardomex run_with(const std::vector<std::vector<std::pair<float, float>>>& patterns) {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  for (const auto& pts : patterns) {
    Pattern& p = c.pat[static_cast<std::size_t>(c.nb_patterns++)];
    p = Pattern{};
    for (auto [x, y] : pts) p.X.push_back(x), p.Y.push_back(y), p.sigY.push_back(2.0f);
    p.nombre_de_points = static_cast<int>(pts.size());
    p.sigma = true;
    p.longueur_d_onde = 1.5406f;
    p.file.short_name = "p" + std::to_string(c.nb_patterns);
  }
  c.selected_pattern = 1;
  c.nb_selected_patterns = c.nb_patterns;  // as the reader leaves them
  c.room_for_results = c.nb_patterns + 2 <= c.max_patterns;
  c.data_read_ok = true;
  return c;
}

std::vector<std::pair<float, float>> line(int n, float x0, float step, float y) {
  std::vector<std::pair<float, float>> v;
  for (int i = 0; i < n; ++i) v.push_back({x0 + i * step, y});
  return v;
}

class Calc : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rwkit::initialise_kit()); }
  void answer(const std::vector<Answer>& a) { rwkit::set_dialog_answers(a); }
  void done() {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
  }
  static Answer ok(std::vector<std::pair<int, std::string>> v = {}) { return {v, Answer::End::Enter}; }
};

}  // namespace

TEST_F(Calc, XSpaceMembersEdgeValues) {
  Cardomex c = run_with({{{0.05f, 1}, {-1e-7f, 1}, {60, 1}}});
  Cardomex q = c;
  ASSERT_TRUE(passage_2theta_d(c));
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 99.0f) << "within 0.1 degree of 0";
  EXPECT_NEAR(c.pat[0].X[2], 1.5406f, 1e-5f);
  ASSERT_TRUE(passage_2theta_q(q));
  EXPECT_FLOAT_EQ(q.pat[0].X[1], 0.0f) << "negative angles at most 1e-6 go to 0";
  Cardomex r = run_with({{{1e-7f, 1}, {2, 1}, {-4, 1}}});
  ASSERT_TRUE(passage_d_q_q_d(r));
  EXPECT_FLOAT_EQ(r.pat[0].X[0], 99.0f);
  EXPECT_NEAR(r.pat[0].X[1], 3.14159265f, 1e-6f);
  // Energy to d leaves zero and negative energies unchanged.
  Cardomex e = run_with({{{0, 1}, {-3, 1}, {5, 1}}});
  e.x_is_energy = true;
  per_pattern(e.dlg.p1, 1) = 10.0f;
  e.dlg.coef_ok = true;
  ASSERT_TRUE(passage_energy_d_d_energy(e));
  EXPECT_EQ(e.pat[0].X[0], 0.0f);
  EXPECT_EQ(e.pat[0].X[1], -3.0f);
  EXPECT_FLOAT_EQ(e.pat[0].X[2], 2.0f);
  // Q to 2theta beyond the sphere gives 180; negative Q a negative angle.
  Cardomex b = run_with({{{20, 1}, {-2, 1}}});
  ASSERT_TRUE(passage_q_2theta(b));
  EXPECT_FLOAT_EQ(b.pat[0].X[0], 180.0f);
  EXPECT_LT(b.pat[0].X[1], 0.0f);
}

TEST_F(Calc, TwoThetaInSinglePrecisionAndTinyStlPoints) {
  // theta by the single-precision arctangent, not by a double arcsine
  EXPECT_NEAR(bragg_get_2theta(0.9998255f), 177.85918f, 2e-5f);
  EXPECT_EQ(bragg_get_2theta(-1.0f), 180.0f);
  Cardomex c = run_with({{{0.8f, 1}, {2.0f, 1}}});
  c.pat[0].longueur_d_onde = 1.0f;
  ASSERT_TRUE(passage_d_2theta(c));
  EXPECT_EQ(c.pat[0].X[0], 77.3643799f) << "sin(theta) = 0.625";
  // s to d divides every point but 0, however small
  Cardomex s = run_with({{{0.0f, 1}, {5e-7f, 1}, {0.25f, 1}}});
  ASSERT_TRUE(passage_stl_d_d_stl(s));
  EXPECT_EQ(s.pat[0].X[0], 99.0f);
  EXPECT_FLOAT_EQ(s.pat[0].X[1], 1.0e6f);
  EXPECT_FLOAT_EQ(s.pat[0].X[2], 2.0f);
}

TEST_F(Calc, ExcludedRegionsStayOrderedAndTofRelation) {
  Cardomex c = run_with({{{1, 1}, {2, 1}, {4, 1}}});
  c.dlg.nb_excluded_regions = 1;
  c.dlg.excluded_min[0] = 2, c.dlg.excluded_max[0] = 4;
  ASSERT_TRUE(passage_stl_d_d_stl(c));
  EXPECT_FLOAT_EQ(c.dlg.excluded_min[0], 0.125f);
  EXPECT_FLOAT_EQ(c.dlg.excluded_max[0], 0.25f);
  float x = 0, d = 0;
  const struct { float t, z1, z2, z3, d; } table[] = {
      {0.05f, 0, 1000, 0, 0},                          // below 0.1: zero
      {5010, 10, 1000, 0, 5.0f},                       // linear relation
      {5010, 10, 1000, 0.05f, 5.0f},                   // |z3/z2^2| <= 1e-4: linear
      {1000 * 2 + 200 * 4 + 5, 5, 1000, 200, 2.0f}};   // quadratic root
  for (const auto& r : table) {
    TELK_X_Space::calcul_tof(r.t, r.z1, r.z2, r.z3, x, d);
    EXPECT_NEAR(d, r.d, 1e-4f) << r.t << " " << r.z3;
  }
  EXPECT_EQ(x_space_chain("2theta", "stl"), (std::vector<std::string>{"2theta", "q", "stl"}));
  EXPECT_EQ(x_space_chain("q", "tof"), (std::vector<std::string>{"q", "d", "tof"}));
  EXPECT_TRUE(x_space_chain("tof", "energy").size() == 3);
}

// The reciprocal members divide bounds and limits however small they are:
// only 0 has no image (limits below 1e-6 in d or energy are 0 first).
TEST_F(Calc, ReciprocalMembersDivideTinyBoundsAndLimits) {
  const struct { bool (*member)(Cardomex&); float lo, hi, new_lo, new_hi, lim_lo, lim_hi; } table[] = {
      {passage_stl_d_d_stl, 5e-7f, 0.25f, 2.0f, 1.0e6f, 2.0f, 1.0e6f},
      {passage_d_q_q_d, 5e-7f, 2.0f, 3.14159265f, 12566371.0f, 3.14159265f, 99.0f},
  };
  for (const auto& r : table) {
    Cardomex c = run_with({{{1, 1}, {2, 1}}});
    c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = r.lo, c.dlg.excluded_max[0] = r.hi;
    c.data_x_min = c.zoom_xmin = r.lo, c.data_x_max = c.zoom_xmax = r.hi;
    ASSERT_TRUE(r.member(c));
    EXPECT_FLOAT_EQ(c.dlg.excluded_min[0], r.new_lo) << r.hi;
    EXPECT_FLOAT_EQ(c.dlg.excluded_max[0], r.new_hi) << r.hi;
    EXPECT_FLOAT_EQ(c.data_x_min, r.lim_lo) << r.hi;
    EXPECT_FLOAT_EQ(c.data_x_max, r.lim_hi) << r.hi;
  }
}

TEST_F(Calc, SumAverageDifferenceAndTheirWarnings) {
  Cardomex c = run_with({line(5, 10, 1, 3), line(5, 10, 1, 5), line(5, 10, 1, 7)});
  c.use_sigmas = true;
  moyenne(c);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const Pattern& a = c.pat[3];
  EXPECT_FLOAT_EQ(a.Y[2], 5.0f);
  EXPECT_NEAR(a.sigY[2], 2.0f / std::sqrt(3.0f), 1e-6f) << "s / sqrt(3)";
  EXPECT_TRUE(a.sigma);
  Cardomex d = run_with({line(5, 10, 1, 3), line(6, 10, 1, 5)});
  addition(d);
  EXPECT_EQ(d.nb_calculated_patterns, 0) << "point counts differ: the warning, no curve";
  // Pattern b with one extra point: the points after it pair with b's next index.
  Cardomex e = run_with({{{10, 1}, {11, 2}, {12, 3}, {13, 4}}, {{10, 1}, {10.5f, 9}, {11, 1}, {12, 1}, {13, 1}}});
  soustraction(e, "CMD");
  ASSERT_EQ(e.nb_calculated_patterns, 1);
  const Pattern& r = e.pat[2];
  ASSERT_EQ(r.nombre_de_points, 4);
  EXPECT_FLOAT_EQ(r.X[2], 12.0f);
  EXPECT_FLOAT_EQ(r.Y[3], 3.0f);
  // The label names the patterns with their leading blanks, without their trailing ones.
  e.pat[0].file.short_name = "  a1  ", e.pat[1].file.short_name = " b2 ";
  const std::string names_log =
      (std::filesystem::temp_directory_path() / ("cardomex_names_log_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(names_log);
  e.log_window_on = true, e.log_file_name = names_log;
  soustraction(e, "CMD");
  e.log_window_on = false;
  EXPECT_EQ(e.calc.extra_curve_label, "  a1 -  b2");
  {
    // the log gives the label with its leading blanks, after ten of its own
    std::ifstream in(names_log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, std::string(13, ' ') + "a1 -  b2\n");
  }
  std::filesystem::remove(names_log);
  Cardomex g = run_with({line(5, 10, 1, 3), line(5, 10, 1, 5)});
  g.pat[1].file.short_name = "  last  ";
  moyenne(g);
  EXPECT_EQ(g.calc.extra_curve_label, "Average curve:   last \\ ");
  // an average of the reference alone warns, and the reference names the label
  Cardomex h = run_with({line(5, 10, 1, 3), line(4, 10, 1, 5)});
  h.pat[0].file.short_name = " ref  ";
  h.calc.extra_curve_label = "earlier";
  moyenne(h);
  EXPECT_EQ(h.nb_calculated_patterns, 0);
  EXPECT_EQ(h.calc.extra_curve_label, " ref \\ ");
  // No pair at all: the warning, then the curve's label, in the log.
  Cardomex f = run_with({line(3, 10, 1, 1), line(3, 20, 1, 1)});
  const std::string log = (std::filesystem::temp_directory_path() / ("cardomex_calc_log_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(log);
  f.log_window_on = true, f.log_file_name = log;
  soustraction(f, "CMD");
  EXPECT_EQ(f.nb_calculated_patterns, 0);
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("  => WARNING: X values are not identical !\n \n           p1 - p2\n"), std::string::npos) << text;
  std::filesystem::remove(log);
}

TEST_F(Calc, MultiplyAndNormaliseThroughTheMenu) {
  Cardomex c = run_with({{{10, 500}, {11, 2500}}});
  c.use_sigmas = true;
  c.zoom_on = true, c.zoom_xmin = 10.2f, c.zoom_xmax = 10.8f, c.zoom_ymin = 0, c.zoom_ymax = 3000;
  answer({ok({{2, "100"}})});
  EXPECT_EQ(rw_control(c, 608), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 100.0f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 2.0f * 0.04f);
  // the limits are the new extrema; the zoom switch is left as it was
  EXPECT_TRUE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 10.0f);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 11.0f);
  EXPECT_FLOAT_EQ(c.zoom_ymin, 20.0f);
  EXPECT_FLOAT_EQ(c.zoom_ymax, 100.0f);
  answer({ok({{2, "-2"}, {4, "0"}})});
  EXPECT_EQ(rw_control(c, 604), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 11.0f) << "coefficients below 1e-6 become 1";
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 100.0f);
}

// The coefficient dialog is titled with the pattern's number and its name,
// leading blanks kept; a cancel leaves the coefficients.
TEST_F(Calc, CoefficientDialogTitleKeepsTheNamesLeadingBlanks) {
  Cardomex c = run_with({line(3, 10, 1, 3)});
  c.pat[0].file.short_name = "  a1  ";
  answer({{{}, Answer::End::Escape}});
  enter_coef(c, 1);
  done();
  EXPECT_EQ(rwkit::last_dialog_title(), "  1-   a1");
  EXPECT_FALSE(c.dlg.dialog_accepted);
}

// A coefficient read as 0 beside an unreadable one is kept as it was typed
// and offered again; the totals stay; a pattern never multiplied offers 1.
TEST_F(Calc, CoefficientReadBesideAnUnreadableOneIsOfferedAgain) {
  Cardomex c = run_with({line(3, 10, 1, 3)});
  answer({ok({{2, "0"}, {4, "x"}})});
  enter_coef(c, 1);
  done();
  EXPECT_TRUE(c.dlg.dialog_accepted);
  EXPECT_FALSE(c.calc.coefficients_read);
  answer({{{}, Answer::End::Escape}});
  enter_coef(c, 1);
  done();
  EXPECT_EQ(per_pattern(c.calc.coef_mult_X, 1), 0.0f) << "the dialog offers the 0 read";
  EXPECT_EQ(per_pattern(c.calc.coef_mult_Y, 1), 1.0f);
  EXPECT_EQ(per_pattern(c.calc.total_coef_mult_X, 1), 1.0f);
  answer({ok()});
  enter_coef(c, 1);
  done();
  EXPECT_TRUE(c.calc.coefficients_read);
  EXPECT_EQ(per_pattern(c.calc.coef_mult_X, 1), 1.0f) << "OK on the 0 offered: below 1e-6, 1";
}

// The pattern recalculated for another wavelength goes to the data file's
// name with ".NWL" in place of its extension, or added to a name without one.
TEST_F(Calc, AnotherWavelengthNamesItsFileAfterTheData) {
  const std::string dir = std::filesystem::temp_directory_path() / ("cardomex_nwl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir + "/v1.2");
  for (const std::string name : {"sic.dat", "sic"}) {
    Cardomex c = run_with({{{120, 5}, {100, 7}}});
    c.pat[0].file.file_name = dir + "/v1.2/" + name;
    answer({ok({{2, "0.7"}})});
    change_wave_length(c);
    done();
    EXPECT_TRUE(std::filesystem::exists(dir + "/v1.2/sic.NWL")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir + "/v1.2/.NWL")) << name;
    ASSERT_EQ(c.nb_patterns, 2);
    EXPECT_NEAR(c.pat[1].X[0], 46.35f, 0.01f);
    std::filesystem::remove(dir + "/v1.2/sic.NWL");
  }
  std::filesystem::remove_all(dir);
}

// The file of another wavelength: its head names the data file with the
// name's leading blanks, then the two wavelengths; a line per point kept.
TEST_F(Calc, AnotherWavelengthFileHead) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cardomex_nwl3_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Cardomex c = run_with({{{120, 5}, {100, 7}}});
  c.pat[0].file.file_name = " sic.dat  ";
  answer({ok({{2, "0.7"}})});
  change_wave_length(c);
  done();
  std::filesystem::current_path(here);
  std::ifstream in(dir / " sic.NWL", std::ios::binary);
  std::string l1, l2, l3, l4, l5;
  std::getline(in, l1), std::getline(in, l2), std::getline(in, l3), std::getline(in, l4);
  EXPECT_EQ(l1, "! Powder Diffraction Pattern calculated from :  sic.dat");
  EXPECT_EQ(l2, "! Old wavelength:    1.54060 \xC5");
  EXPECT_EQ(l3, "! New wavelength:    0.70000 \xC5");
  EXPECT_EQ(l4, "       46.34424        5.00000");
  ASSERT_TRUE(std::getline(in, l5));
  EXPECT_EQ(l5.size(), 30u);
  EXPECT_FALSE(std::getline(in, l5));
  std::filesystem::remove_all(dir);
}

// The new wavelength is asked on the new slot's own value: a slot never used
// offers 0, which OK does not accept; a computed curve held there keeps its
// points when the dialog is cancelled and gives its wavelength otherwise.
TEST_F(Calc, NewWavelengthStartsOnTheNewSlotsOwnValue) {
  const std::string dir = std::filesystem::temp_directory_path() / ("cardomex_nwl2_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    Cardomex c = run_with({{{120, 5}, {100, 7}}});
    c.pat[0].file.file_name = dir + "/a.dat";
    answer({ok()});
    change_wave_length(c);
    done();
    EXPECT_EQ(c.nb_patterns, 1) << "the slot's 0 is no wavelength";
    EXPECT_FALSE(c.dlg.dialog_accepted);
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.NWL"));
  }
  Cardomex c = run_with({{{120, 5}, {100, 7}}, {{120, 1}, {100, 1}}});
  c.pat[0].file.file_name = dir + "/a.dat";
  addition(c);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  c.pat[2].longueur_d_onde = 0.7f;
  answer({{{}, Answer::End::Escape}});
  change_wave_length(c);
  done();
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[2].nombre_de_points, 2) << "the computed curve is kept";
  EXPECT_EQ(c.pat[2].file.short_name, "summed_curve");
  answer({ok()});
  change_wave_length(c);
  done();
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_FLOAT_EQ(c.pat[2].longueur_d_onde, 0.7f);
  ASSERT_EQ(c.pat[2].nombre_de_points, 2);
  EXPECT_NEAR(c.pat[2].X[0], 46.35f, 0.01f);
  EXPECT_EQ(c.nb_calculated_patterns, 0) << "the new pattern takes the computed curve's slot";
  std::filesystem::remove_all(dir);
}

// A sum carries deviations only when some were summed: a pattern with them
// whose points all miss the reference's adds none.
TEST_F(Calc, SumCarriesDeviationsOnlyWhenSomeWereSummed) {
  Cardomex c = run_with({{{10, 5}, {11, 7}}, {{10.5f, 1}, {11.5f, 1}}});
  c.use_sigmas = true;
  c.pat[0].sigma = false;
  addition(c);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_FALSE(c.pat[2].sigma);
  c.pat[1].X = {10, 11};
  addition(c);
  EXPECT_TRUE(c.pat[2].sigma);
  EXPECT_FLOAT_EQ(c.pat[2].sigY[0], 2.0f);
}

// The Fourier filter keeps the scale of the values (a flat pattern stays
// flat away from its ends); a window too long for the work array is refused.
TEST_F(Calc, FourierFilteringKeepsTheScale) {
  std::vector<std::pair<float, float>> flat;
  for (int i = 0; i < 64; ++i) flat.push_back({10 + 0.1f * i, 100.0f});
  Cardomex c = run_with({flat});
  answer({ok({{2, "2"}})});
  calcul_fourier_filtering(c);
  done();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const Pattern& s = c.pat[1];
  ASSERT_EQ(s.nombre_de_points, 64);
  EXPECT_NEAR(s.Y[32], 100.0f, 1.0f);
  EXPECT_EQ(c.calc.extra_curve_label, "p1 smoothed_curve with a window of  2 points");
  Cardomex d = run_with({flat});
  answer({ok({{2, "200"}})});
  calcul_fourier_filtering(d);
  done();
  EXPECT_EQ(d.nb_calculated_patterns, 0) << "m = 512 is more than the 256 values held";
  // the label keeps the leading blanks of the pattern's name
  d.pat[0].file.short_name = "  flat  ";
  answer({ok({{2, "3"}})});
  calcul_fourier_filtering(d);
  done();
  EXPECT_EQ(d.calc.extra_curve_label, "  flat smoothed_curve with a window of  3 points");
  answer({ok({{2, "1"}})});
  calcul_smoothing(d);
  done();
  EXPECT_EQ(d.calc.extra_curve_label, "  flat smoothed_curve with  1 iterations:");
}

// The calculated curves through the menu are appended only while there is
// room for one more pattern; without it only the log line, no dialog.
TEST_F(Calc, CalculatedCurvesNeedRoomForOneMorePattern) {
  for (const int id : {601, 603}) {
    Cardomex c = run_with({line(5, 10, 1, 3), line(5, 10, 1, 5)});
    c.calc.search_peaks_on = true;
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.nb_calculated_patterns, 1) << id << " with room";
    // held as a background result, no longer as a peak list
    EXPECT_TRUE(c.calc.search_background_on) << id;
    EXPECT_FALSE(c.calc.search_peaks_on) << id;
  }
  for (const int id : {601, 602, 603, 605, 606, 607}) {
    Cardomex c = run_with({line(5, 10, 1, 3), line(5, 10, 1, 5)});
    if (id >= 605) c.nb_selected_patterns = 1;
    c.room_for_results = false;
    answer({});
    EXPECT_EQ(rw_control(c, id), 1);
    done();
    EXPECT_EQ(c.nb_calculated_patterns, 0) << id << " without room";
    EXPECT_EQ(c.nb_patterns, 2) << id;
  }
  // A filter's dialog cancelled: a curve held from before is not taken up
  // again as the result.
  for (const int id : {606, 607}) {
    Cardomex c = run_with({line(5, 10, 1, 3)});
    c.nb_calculated_patterns = 1;
    c.calc.search_peaks_on = true;
    answer({{{}, Answer::End::Escape}});
    EXPECT_EQ(rw_control(c, id), 1);
    done();
    EXPECT_TRUE(c.calc.search_peaks_on) << id;
    EXPECT_FALSE(c.calc.search_background_on) << id;
  }
  // Nor when the answer is 0, or the filter window does not fit: nothing
  // is made, the zoom and the switches stay as they were.
  for (const auto& [id, value] : {std::pair{606, "0"}, std::pair{607, "0"}, std::pair{607, "200"}}) {
    Cardomex c = run_with({line(5, 10, 1, 3)});
    c.nb_selected_patterns = 1;
    c.nb_calculated_patterns = 1;
    c.calc.search_peaks_on = true;
    c.zoom_on = true;
    answer({ok({{2, value}})});
    EXPECT_EQ(rw_control(c, id), 1);
    done();
    EXPECT_TRUE(c.zoom_on) << id << " " << value;
    EXPECT_TRUE(c.calc.search_peaks_on) << id << " " << value;
    EXPECT_FALSE(c.calc.search_background_on) << id << " " << value;
  }
  // The difference of three selected patterns and the filters of two: no
  // calculation, no dialog.
  for (const int id : {602, 605, 606, 607}) {
    Cardomex c = run_with({line(5, 10, 1, 3), line(5, 10, 1, 5), line(5, 10, 1, 7)});
    c.nb_selected_patterns = id == 602 ? 3 : 2;
    answer({});
    EXPECT_EQ(rw_control(c, id), 1);
    done();
    EXPECT_EQ(c.nb_calculated_patterns, 0) << id;
  }
}

// A profile file named on the command line leaves room for one more
// pattern: the derivative of its observed pattern is appended.
TEST_F(Calc, CommandLineProfileLeavesRoomForACurve) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / ("cardomex_calc_prf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  std::string t = "Test phase\n"
                  "  1     21     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
                  "     1     0     0\n"
                  " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char text[160];
  for (int i = 0; i <= 20; ++i) {
    const double x = 18 + 0.5 * i, y = 100 + 1000 * std::exp(-(x - 25) * (x - 25));
    std::snprintf(text, sizeof text, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", x, y, 0.9 * y, 0.1 * y - 500, 50.0);
    t += text;
  }
  std::snprintf(text, sizeof text, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n", 25.0, 0, 1, 1,
                1, 0, 1);
  t += text;
  std::ofstream(d / "test.prf") << t;
  Cardomex c = run_with({});
  c.room_for_results = false;  // as at start-up
  c.command_line_plot = true;
  c.current_file = (d / "test.prf").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 101, unknown);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.room_for_results);
  c.nb_selected_patterns = 1;
  answer({});
  EXPECT_EQ(rw_control(c, 605), 1);
  done();
  EXPECT_EQ(c.nb_calculated_patterns, 1);
  std::filesystem::remove_all(d);
}

// Starting the integration takes the clicks from a pending fit's peak
// picking and from point picking.
TEST_F(Calc, IntegrationTakesOverTheMouse) {
  Cardomex c = run_with({line(5, 10, 1, 3)});
  c.tof.fit_requested = c.tof.fit_shown = true;
  c.dlg.mouse_points = true;
  c.nb_selected_points = 3, c.nb_background_points = 2;
  EXPECT_EQ(rw_control(c, 611), 1);
  EXPECT_TRUE(c.calc.integration_mode);
  EXPECT_FALSE(c.tof.fit_requested || c.tof.fit_shown || c.dlg.mouse_points || c.dlg.mouse_background_points);
  EXPECT_EQ(c.nb_selected_points + c.nb_background_points, 0);
}

// Picking background points or points takes the clicks from the integration
// and from a fit's peak picking.
TEST_F(Calc, PointPickingTakesOverTheMouse) {
  for (const int id : {406, 408}) {
    Cardomex c = run_with({line(5, 10, 1, 3)});
    c.calc.integration_mode = true;
    c.tof.fit_requested = c.tof.fit_shown = true;
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_FALSE(c.calc.integration_mode || c.tof.fit_requested || c.tof.fit_shown) << id;
    EXPECT_TRUE(id == 406 ? c.dlg.mouse_background_points : c.dlg.mouse_points) << id;
  }
}

// Starting a profile fit's peak picking takes the clicks from the
// integration and the point picking, for both kinds of data.
TEST_F(Calc, ProfileFitTakesOverTheMouse) {
  for (const bool tof : {false, true}) {
    Cardomex c = run_with({line(50, tof ? 5000 : 10, tof ? 10 : 0.05f, 3)});
    if (tof) c.x_is_tof = true, c.x_is_2theta = false;
    c.calc.integration_mode = true;
    c.dlg.mouse_background_points = true;
    c.nb_background_points = 2;
    EXPECT_EQ(rw_control(c, 612), 1);
    EXPECT_TRUE(tof ? c.tof.fit_requested : c.cwl && c.cwl->fit_requested) << tof;
    EXPECT_FALSE(c.calc.integration_mode || c.dlg.mouse_background_points || c.dlg.mouse_points) << tof;
    EXPECT_EQ(c.nb_background_points, 0) << tof;
  }
}

// Multiply asks every coefficient before it changes anything: a Cancel in
// the second dialog leaves the first pattern as it was; a particular
// pattern is chosen by its index.
TEST_F(Calc, MultiplyAsksEveryCoefficientFirst) {
  Cardomex c = run_with({{{10, 500}, {11, 2500}}, {{10, 100}, {11, 200}}});
  for (int k = 0; k < 2; ++k) c.pat[k].trace_pattern = true;
  c.nb_selected_patterns = 2;
  answer({ok(), ok({{4, "2"}}), {{}, Answer::End::Escape}});
  EXPECT_EQ(rw_control(c, 604), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 2500.0f);
  answer({ok({{2, "1"}}), ok({{2, "2"}}), ok({{4, "3"}})});
  EXPECT_EQ(rw_control(c, 604), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 2500.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[1], 600.0f);
  EXPECT_FLOAT_EQ(c.calc.total_coef_mult_Y[1], 3.0f);
  // With one plotted pattern left, the particular pattern chosen before is
  // asked again; no longer plotted, it is neither asked nor multiplied, and
  // the plotted one stays as it was.
  c.pat[1].trace_pattern = false;
  c.nb_selected_patterns = 1;
  answer({ok()});
  EXPECT_EQ(rw_control(c, 604), 1);
  done();
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 2500.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[1], 600.0f);
  // An unreadable Y coefficient: the X one read is kept for the next
  // dialog, nothing is multiplied and the totals stay.
  c.pat[1].trace_pattern = true;
  c.nb_selected_patterns = 2;
  answer({ok(), ok({{2, "4"}, {4, "abc"}}), {{}, Answer::End::Escape}});
  EXPECT_EQ(rw_control(c, 604), 1);
  done();
  EXPECT_FLOAT_EQ(c.calc.coef_mult_X[0], 4.0f);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 11.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 2500.0f);
  EXPECT_FLOAT_EQ(c.calc.total_coef_mult_X[0], 1.0f);
}

TEST_F(Calc, BackgroundInterpolationAndSubtraction) {
  Cardomex c = run_with({{{5, 300}, {10, 300}, {15, 300}, {20, 300}, {25, 300}, {35, 300}}});
  c.use_sigmas = true;
  // The background points as the last pattern, as the mouse mode leaves them.
  Pattern& b = appended_pattern(c);
  b.X = {10, 20, 30}, b.Y = {100, 200, 150}, b.sigY = {0, 0, 0}, b.nombre_de_points = 3;
  c.nb_background_points = 3;
  c.calc.background_X = b.X, c.calc.background_Y = b.Y;
  // the curves keep their own pen widths
  c.style.resize(std::max<std::size_t>(c.style.size(), 3)), c.set_pattern.resize(std::max<std::size_t>(c.set_pattern.size(), 3));
  c.style[1].pen_width = 2, c.set_pattern[1].pen_width = 3;
  c.style[2].pen_width = 4, c.set_pattern[2].pen_width = 5;
  interpolate_background_points(c, 1);
  EXPECT_EQ(get_plot_features(c, 2).style.colour, 32768);
  EXPECT_EQ(get_plot_features(c, 2).style.pen_width, 3);
  c.nb_calculated_patterns = 1;  // beside a computed curve: the style table, its own pen width
  EXPECT_EQ(get_plot_features(c, 2).style.colour, 32768);
  EXPECT_EQ(get_plot_features(c, 2).style.pen_width, 2);
  c.nb_calculated_patterns = 0;
  const std::vector<float> expect = {100, 100, 150, 200, 175, 150};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(c.pat[1].Y[i], expect[i]) << i;
  EXPECT_EQ(c.nb_background_points, 0);
  data_moins_background(c);
  EXPECT_FLOAT_EQ(c.pat[2].Y[2], 150.0f);
  EXPECT_FLOAT_EQ(c.pat[2].sigY[2], std::sqrt(4.0f + 150.0f)) << "sqrt(sigma^2 + background)";
  EXPECT_EQ(get_plot_features(c, 3).style.colour, 8388608);
  EXPECT_EQ(get_plot_features(c, 3).style.pen_width, 4);
  // the slot's settings attributes too: once no computed curve is counted,
  // the slot is drawn with them
  c.nb_calculated_patterns = 0;
  EXPECT_EQ(get_plot_features(c, 3).style.colour, 8388608);
  EXPECT_EQ(get_plot_features(c, 3).style.marker, 5);
  EXPECT_EQ(get_plot_features(c, 3).style.pen_width, 5) << "the settings twin keeps its pen width";
  c.nb_calculated_patterns = 1;
  // One point: a constant background.
  c.calc.background_X = {12}, c.calc.background_Y = {42};
  interpolate_background_points(c, 1);
  EXPECT_FLOAT_EQ(c.pat[1].Y[0], 42.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[5], 42.0f);
  // Points exist: the selection does nothing (no dialog asked).
  c.nb_background_points = 2;
  answer({});
  background_points_selection(c);
  done();
}

// An automatic background selection redraws the plot only when its points
// join the one pattern shown.
TEST_F(Calc, AutomaticBackgroundRedrawsBesideOnePattern) {
  std::vector<std::pair<float, float>> peak;
  for (int i = 0; i < 60; ++i) {
    const float x = 10 + 0.25f * i;
    peak.push_back({x, 100 + 400 * std::exp(-(x - 17) * (x - 17))});
  }
  for (int n : {1, 2}) {
    Cardomex c = run_with(std::vector<std::vector<std::pair<float, float>>>(static_cast<std::size_t>(n), peak));
    dessin(c);
    c.dlg.zoom_typed = false;  // set again by a redraw
    answer({ok(), ok()});
    background_points_selection(c);
    done();
    ASSERT_EQ(c.nb_patterns, n + 1) << n;
    EXPECT_EQ(c.dlg.zoom_typed, n == 1) << n;
  }
}

// Subtracting while the mouse picks background points: the picked points
// are used and the plot goes back to the data's whole range.
TEST_F(Calc, SubtractionEndsTheMousePickingOnTheWholeRange) {
  Cardomex c = run_with({{{5, 300}, {10, 300}, {15, 300}, {20, 300}, {25, 300}, {35, 300}}});
  dessin(c);
  Pattern& b = appended_pattern(c);
  b.X = {10, 20, 30}, b.Y = {100, 200, 150}, b.sigY = {0, 0, 0}, b.nombre_de_points = 3;
  b.file.short_name = "background_points";
  c.nb_background_points = 3;
  c.calc.automatic_background = false;
  c.dlg.mouse_background_points = c.dlg.picking_background = true;
  c.range_from_command = true;
  c.zoom_xmin = 12, c.zoom_xmax = 18;
  answer({ok()});
  EXPECT_EQ(rw_control(c, 622), 1);
  done();
  EXPECT_FALSE(c.dlg.mouse_background_points);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_FLOAT_EQ(c.pat[1].Y[3], 200.0f);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 5.0f);
  EXPECT_FLOAT_EQ(c.zoom_xmax, 35.0f);
}

// A spline background through points with a repeated last abscissa: where
// the bracketing interval is shorter than 1e-6 nothing is written (the
// value stays 0), never a NaN.
TEST_F(Calc, SplineBackgroundKeepsCoincidentInterval) {
  Cardomex c = run_with({{{0.5f, 300}, {1.5f, 300}, {2.5f, 300}}});
  Pattern& b = appended_pattern(c);
  b.X = {0, 1, 2, 2}, b.Y = {100, 110, 120, 130}, b.sigY = {0, 0, 0, 0}, b.nombre_de_points = 4;
  c.nb_background_points = 4;
  c.calc.background_X = b.X, c.calc.background_Y = b.Y;
  interpolate_background_points(c, 2);
  EXPECT_EQ(c.pat[1].Y[2], 0.0f);
}

TEST_F(Calc, IntegrationCases) {
  // One point of height p above a zero background on a step h: A = p h.
  Cardomex c = run_with({{{1, 0}, {1.5f, 0}, {2, 8}, {2.5f, 0}, {3, 0}}});
  c.calc.limit_x[0] = 1, c.calc.limit_x[1] = 3, c.calc.limit_y[0] = c.calc.limit_y[1] = 0;
  int i1 = 5, i2 = 1;
  calcul_integration(c, i1, i2);
  EXPECT_TRUE(window_with_icon("p1")) << "the results window, with the program's icon";
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 5) << "swapped in the caller's variables";
  EXPECT_DOUBLE_EQ(c.calc.last_integration[0], 4.0);
  EXPECT_DOUBLE_EQ(c.calc.last_integration[4], 2.0) << "centroid";
  // Below the background line: A = A-, A+ = 0.
  c.calc.limit_y[0] = c.calc.limit_y[1] = 10;
  calcul_integration(c, i1, i2);
  EXPECT_LT(c.calc.last_integration[0], 0);
  EXPECT_DOUBLE_EQ(c.calc.last_integration[1], 0.0);
  EXPECT_DOUBLE_EQ(c.calc.last_integration[0], c.calc.last_integration[2]);
  // Standard deviations read with the data give the +/- line, whatever the
  // sigma_arrays setting; computed ones give none.
  c.calc.limit_y[0] = c.calc.limit_y[1] = 0;
  Pattern& p = c.pat[static_cast<std::size_t>(current_pattern(c) - 1)];
  p.sigY = {1, 1, 2, 1, 1}, p.sigma = p.raw_sigma = true;
  c.use_sigmas = false;
  calcul_integration(c, i1, i2);
  EXPECT_NEAR(c.calc.last_integration[3], 0.5 + 0.5 * std::sqrt(7.0) + 0.5, 1e-5);
  EXPECT_NE(rwkit::window_text(c.calc.integration_window).find(std::string(24, ' ') + "+/-        2.32"), std::string::npos)
      << rwkit::window_text(c.calc.integration_window);
  // the log gets the window's lines with their leading blanks
  const std::string log = (std::filesystem::temp_directory_path() / ("cardomex_int_log_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(log);
  c.log_window_on = true, c.log_file_name = log;
  calcul_integration(c, i1, i2);
  c.log_window_on = false;
  {
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\n    . low limit            =       1.0000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + std::string(25, ' ') + "+/-        2.32\n"), std::string::npos) << text;
  }
  std::filesystem::remove(log);
  p.raw_sigma = false;
  c.use_sigmas = true;
  calcul_integration(c, i1, i2);
  EXPECT_EQ(c.calc.last_integration[3], 0.0);
  EXPECT_EQ(rwkit::window_text(c.calc.integration_window).find("+/-"), std::string::npos);
  // Both limits on one point: refused with a message, nothing divided by zero.
  const auto before = c.calc.last_integration;
  int j = 2, k = 2;
  calcul_integration(c, j, k);
  EXPECT_EQ(c.calc.last_integration, before);
}

TEST_F(Calc, CrystallinityRate) {
  Cardomex c = run_with({{{0, 50}, {1, 100}, {2, 200}, {3, 100}, {4, 50}, {5, 10}}});
  Pattern& b = appended_pattern(c);
  b.X = {0, 4}, b.Y = {50, 50}, b.nombre_de_points = 2;
  c.dlg.series_pattern = c.nb_patterns, c.nb_background_points = 2;  // as the mouse selection leaves them
  c.calc.crystallinity_mode = true;
  // the box shows the rate's text with its leading blank
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("box 1 Cardomex message\n", script, why)) << why;
  script[0].text = " > Estimated crystallinity rate of polymer:   0.50";
  wkit::set_script(script);
  crystallinity_rate(c);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_NEAR(c.calc.last_crystallinity, 1.0 - 250.0 / 500.0, 1e-6) << "points on the background ends count";
  EXPECT_FALSE(c.calc.crystallinity_mode);
  // the background points clicked from right to left give the same rate
  b.X = {4, 0};
  c.calc.last_crystallinity = 0;
  c.calc.crystallinity_mode = true;
  crystallinity_rate(c);
  EXPECT_NEAR(c.calc.last_crystallinity, 1.0 - 250.0 / 500.0, 1e-6);
}

TEST_F(Calc, ZeroShiftAndStaircase) {
  Cardomex c = run_with({line(3, 10, 1, 1), line(3, 10, 1, 1), line(3, 10, 1, 1)});
  c.dlg.zero_shift_z1 = 0.05f;
  float s = 0;
  decalage_angulaire(c, 40, s);
  EXPECT_FLOAT_EQ(s, 0.05f) << "z2 = z3 = 0: the constant";
  c.dlg.zero_shift_z2 = 0.3f;
  decalage_angulaire(c, 180, s);
  EXPECT_NEAR(s, 0.05f, 1e-7f) << "cos(90) vanishes at 180";
  c.pat[1].trace_pattern = false;
  shift_calc(c, 'Y', 10);
  EXPECT_FLOAT_EQ(c.pat[1].Y[0], 1.0f) << "a hidden pattern stays";
  EXPECT_FLOAT_EQ(c.pat[2].Y[0], 21.0f) << "but counts: pattern 3 moves by 20";
  offset_calc(c, 'X', 2, 2);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], 12.0f) << "an offset moves a hidden pattern";
  // an axis other than X or Y moves nothing
  shift_calc(c, 'Z', 10);
  offset_calc(c, 'Z', 2, 3);
  EXPECT_FLOAT_EQ(c.pat[2].Y[0], 21.0f);
  EXPECT_FLOAT_EQ(c.pat[2].X[0], 10.0f);
}

// A search on a small synthetic pattern: two Gaussian peaks on a sloping
// background; the peak list, the fit's starting model, the files.
TEST_F(Calc, PeakSearchPreparesTheFit) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 800; ++i) {
    const float x = 20 + 0.025f * i;
    const float y = 100 - x + 2000 * std::exp(-0.5f * std::pow((x - 28) / 0.08f, 2)) +
                    800 * std::exp(-0.5f * std::pow((x - 34) / 0.08f, 2));
    pts.push_back({x, y});
  }
  Cardomex c = run_with({pts});
  dessin(c);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  ASSERT_EQ(c.calc.position_pic.size(), 2u);
  EXPECT_NEAR(c.calc.position_pic[0], 28.0f, 0.01f);
  EXPECT_NEAR(c.calc.position_pic[1], 34.0f, 0.01f);
  EXPECT_EQ(c.nb_patterns, 2) << "the peaks shown as a pattern";
  EXPECT_EQ(c.pat[1].file.short_name, "peaks.aps");
  ASSERT_TRUE(c.calc.search_fit_ready);
  const auto& f = c.calc.search_fit;
  EXPECT_EQ(f.Peaks.size(), 2u);
  EXPECT_NEAR(f.Peaks[0].Intensity, 2000.0f, 40.0f) << "net of the background";
  EXPECT_EQ(f.Bac_Points.size(), 5u) << "28 background points: groups of five";
  EXPECT_FLOAT_EQ(f.Glb_Par[0], 0.2f);
  // A doublet mode takes its two wavelengths from the program's K-alpha table.
  {
    Cardomex d = run_with({pts});
    d.kalpha_wavelengths[1] = {0.7093f, 0.7136f};
    d.dlg.peak_detection_mode = 3;
    dessin(d);
    answer({ok()});
    EXPECT_EQ(rw_control(d, 401), 1);
    done();
    ASSERT_TRUE(d.calc.search_fit_ready);
    EXPECT_FLOAT_EQ(d.calc.search_fit.Lambda1, 0.7093f);
    EXPECT_FLOAT_EQ(d.calc.search_fit.Lambda2, 0.7136f);
    EXPECT_FLOAT_EQ(d.calc.search_fit.Ka_Ratio, 0.5f);
  }
  // A new search takes the previous peaks pattern back.
  answer({ok()});
  EXPECT_EQ(rw_control(c, 405), 1);
  done();
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].file.short_name, "background");
  // Two patterns shown: the old result dropped, no search asked.
  c.nb_selected_patterns = 2;
  answer({});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_FALSE(c.calc.search_peaks_on || c.calc.search_background_on);
}

// The searched peaks and background points style their pattern through the
// settings twin of its slot, its pen width kept: what the user chose for
// all curves stays in use.
TEST_F(Calc, SearchResultStyleKeepsTheUsersChoices) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  for (const int id : {401, 405})
    for (const bool chosen : {false, true}) {
      SCOPED_TRACE(std::to_string(id) + (chosen ? ", user styles" : ""));
      Cardomex c = run_with({pts});
      dessin(c);
      c.set_pattern.resize(2), c.style.resize(2);
      c.set_pattern[1].pen_width = 3;
      c.style[1] = Plot_Style{16711680, 6, 1.5f, 2, 2};  // the user's choice for curve 2
      c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = chosen;
      answer({ok()});
      EXPECT_EQ(rw_control(c, id), 1);
      done();
      ASSERT_EQ(c.nb_patterns, 2);
      const Plot_Style st = get_plot_features(c, 2).style;
      const Plot_Style want = chosen      ? Plot_Style{16711680, 6, 1.5f, 2, 2}
                              : id == 401 ? Plot_Style{32768, 1, 0.0f, 4, 3}
                                          : Plot_Style{32768, 5, 3.0f, 1, 3};
      EXPECT_EQ(st.colour, want.colour);
      EXPECT_EQ(st.marker, want.marker);
      EXPECT_FLOAT_EQ(st.size, want.size);
      EXPECT_EQ(st.style, want.style);
      EXPECT_EQ(st.pen_width, want.pen_width);
    }
}

// More than 100 peaks: everything shown and written, but no fit prepared,
// and the profile-fit item and its toolbar button greyed.
TEST_F(Calc, OverAHundredPeaksGreyTheProfileFit) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 12000; ++i) {
    const float x = 10 + 0.01f * i;
    float y = 100;
    const int near = static_cast<int>(std::lround(x - 10.5f));
    for (int k = std::max(0, near - 1); k <= std::min(109, near + 1); ++k)
      y += 1000 * std::exp(-0.5f * std::pow((x - 10.5f - k) / 0.05f, 2));
    pts.push_back({x, y});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("cardomex_many_peaks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Cardomex c = run_with({pts});
  rw_main(c, false);
  dessin(c);
  QAction* button = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QToolBar* tb : w->findChildren<QToolBar*>())
      for (QAction* a : tb->actions())
        if (a->toolTip() == "Profile peaks fitting") button = a;
  ASSERT_NE(button, nullptr);
  rwkit::update_toolbar_item(612, rwkit::ToolEnabled);
  rwkit::change_menu_item_enable(612, true);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  EXPECT_GT(c.calc.position_pic.size(), 100u);
  EXPECT_EQ(c.nb_patterns, 2) << "the peaks shown as a pattern";
  EXPECT_FALSE(c.calc.search_fit_ready);
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(button->isEnabled()) << "the profile-fit button greyed";
  EXPECT_TRUE(rwkit::menu_item_state(612) & rwkit::MenuGrey);
  rwkit::destroy_window(c.main_window);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
}

// The points picked with the mouse are held as one pattern after the data: a
// search takes it back before it appends its own result.  The search
// redraws only when its result follows a single pattern.
TEST_F(Calc, SearchTakesBackThePickedPointsAndRedrawsAfterOnePattern) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  for (const int id : {401, 405}) {
    SCOPED_TRACE(id);
    Cardomex c = run_with({pts});
    dessin(c);
    Pattern& picked = c.pat[1];
    picked = Pattern{};
    picked.X = {22, 25, 27}, picked.Y = {100, 2100, 100}, picked.sigY = {0, 0, 0}, picked.nombre_de_points = 3;
    picked.file.short_name = id == 401 ? "selected_points" : "background_points";
    c.nb_patterns = 2, c.dlg.series_pattern = 2, c.dlg.series_background = id == 405;
    (id == 401 ? c.nb_selected_points : c.nb_background_points) = 3;
    c.data_x_min = -999;
    answer({ok()});
    EXPECT_EQ(rw_control(c, id), 1);
    done();
    EXPECT_EQ(c.nb_patterns, 2) << "the picked points' pattern replaced";
    EXPECT_EQ(c.pat[1].file.short_name, id == 401 ? "peaks.aps" : "background");
    EXPECT_EQ(c.dlg.series_pattern, 0);
    EXPECT_NE(c.data_x_min, -999) << "one pattern and the result: redrawn";
  }
  // A series picked before a reset is gone with it: two patterns read
  // after it both stay, the result follows them.
  {
    Cardomex c = run_with({pts});
    c.pat[1] = c.pat[0], c.nb_patterns = 2, c.dlg.series_pattern = 2, c.nb_selected_points = 2;
    c.dlg.picking_points = true;
    allocate_arrays(c);
    init_param(c);  // the start values of the reset
    EXPECT_EQ(c.dlg.series_pattern, 0);
    EXPECT_FALSE(c.dlg.picking_points);
    const Cardomex two = run_with({pts, pts});
    for (int k = 0; k < 2; ++k) c.pat[static_cast<std::size_t>(k)] = two.pat[static_cast<std::size_t>(k)];
    c.nb_patterns = c.nb_selected_patterns = 2, c.selected_pattern = 1, c.data_read_ok = true;
    c.room_for_results = true;
    dessin(c);
    answer({ok()});
    EXPECT_EQ(rw_control(c, 405), 1);
    done();
    ASSERT_EQ(c.nb_patterns, 3) << "the second pattern read is no series";
    EXPECT_EQ(c.pat[1].file.short_name, "p2");
  }
  // Points being picked: their pattern and their count go, the mode stays.
  {
    Cardomex c = run_with({pts});
    dessin(c);
    c.dlg.mouse_points = true;
    c.pat[1] = Pattern{};
    c.pat[1].X = {22, 25}, c.pat[1].Y = {100, 2100}, c.pat[1].sigY = {0, 0}, c.pat[1].nombre_de_points = 2;
    c.nb_patterns = 2, c.dlg.series_pattern = 2, c.nb_selected_points = 2;
    answer({ok()});
    EXPECT_EQ(rw_control(c, 405), 1);
    done();
    EXPECT_EQ(c.nb_patterns, 2);
    EXPECT_EQ(c.pat[1].file.short_name, "background");
    EXPECT_EQ(c.nb_selected_points, 0) << "no count left of a pattern taken back";
    EXPECT_TRUE(c.dlg.mouse_points);
  }
  // Three patterns held, one shown: the result is appended as the fourth, not redrawn.
  Cardomex c = run_with({pts, pts, pts});
  c.pat[1].trace_pattern = c.pat[2].trace_pattern = false;
  c.nb_selected_patterns = 1;
  dessin(c);
  c.data_x_min = -999;
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_TRUE(c.calc.search_peaks_on);
  EXPECT_EQ(c.data_x_min, -999) << "not redrawn";
}

// Picking background points after a peak search: the searched peaks are no
// longer the list (no search results to save), and the next search
// takes their pattern back.
TEST_F(Calc, BackgroundPointsAfterAPeakSearch) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  Cardomex c = run_with({pts});
  dessin(c);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  ASSERT_TRUE(c.calc.search_peaks_on);
  ASSERT_EQ(c.nb_patterns, 2);
  c.nb_selected_points = 0;  // nothing offered for saving
  EXPECT_EQ(rw_control(c, 406), 1);
  EXPECT_TRUE(c.dlg.mouse_background_points);
  EXPECT_FALSE(c.calc.search_peaks_on) << "no search results to save or to fit";
  EXPECT_TRUE(c.calc.search_background_on);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 405), 1);
  done();
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].file.short_name, "background");
}

// On a profile plot the search works on the difference curve lifted by the
// smallest observed value: a peak the model misses is found and listed on
// the scale of the difference curve as drawn.
TEST_F(Calc, SatelliteSearchOnTheDifferenceCurve) {
  std::vector<std::pair<float, float>> obs, calc, diff, refl = {{25, 0}};
  for (int i = 0; i <= 600; ++i) {
    const float x = 20 + 0.02f * i;
    const float model = 200 + 3000 * std::exp(-0.5f * std::pow((x - 25) / 0.06f, 2));
    const float missed = 400 * std::exp(-0.5f * std::pow((x - 28) / 0.06f, 2));
    obs.push_back({x, model + missed}), calc.push_back({x, model}), diff.push_back({x, 0});
  }
  Cardomex c = run_with({obs, calc, diff, refl});
  c.rietveld_plot = c.prf_main_program = true;
  c.prf_phases = 1;
  c.zoom_xmin = 20.0f, c.zoom_xmax = 32.0f;  // the profile's range, as its reader sets it
  position_y3y4(c);
  dessin(c);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 402), 1);
  done();
  ASSERT_EQ(c.calc.position_pic.size(), 1u);
  EXPECT_NEAR(c.calc.position_pic[0], 28.0f, 0.01f);
  EXPECT_NEAR(c.calc.difference_shift, 200.0f + c.difference_offset, 1e-3f);
  EXPECT_NEAR(c.calc.intensite_pic[0], 400.0f - c.difference_offset, 5.0f) << "on the drawn difference scale";
}

// "Data - background" with no points chosen runs the automatic background
// search first, then asks for the interpolation.
TEST_F(Calc, SubtractionWithAnAutomaticBackground) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.05f * i;
    pts.push_back({x, 50 + 2 * x + 900 * std::exp(-0.5f * std::pow((x - 30) / 0.1f, 2))});
  }
  Cardomex c = run_with({pts});
  dessin(c);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 622), 1);
  done();
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].file.short_name, "background (linear interpol.)");
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const Pattern& d = c.pat[2];
  EXPECT_EQ(d.file.short_name, "data - background");
  EXPECT_NEAR(d.Y[0], 0.0f, 2.0f);
  EXPECT_NEAR(d.Y[200], 900.0f, 10.0f) << "the peak stands on a removed background";
  // The difference counts as one more data set: the one-pattern commands
  // (peak search, derivative, filters) then only write their log line.
  EXPECT_EQ(c.nb_selected_patterns, 2);
  answer({});
  for (const int id : {401, 605, 606, 607}) {
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_FALSE(c.calc.search_peaks_on) << id;
    EXPECT_EQ(c.pat[2].file.short_name, "data - background") << id;
  }
  done();
  // Nothing chosen and nothing found: the message, no curve.
  Cardomex e = run_with({line(3, 10, 1, 5)});
  dessin(e);
  EXPECT_EQ(rw_control(e, 622), 1);
  EXPECT_EQ(e.nb_calculated_patterns, 0);
}

// After a peak search, "Data - background" finds its own background points:
// the peaks pattern is never taken for background points.
TEST_F(Calc, SubtractionAfterAPeakSearch) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.05f * i;
    pts.push_back({x, 100 + 900 * std::exp(-0.5f * std::pow((x - 30) / 0.1f, 2))});
  }
  Cardomex c = run_with({pts});
  dessin(c);
  answer({ok(), ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  EXPECT_EQ(rw_control(c, 622), 1);
  done();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[c.nb_patterns - 1].file.short_name, "background (linear interpol.)");
  EXPECT_NEAR(c.pat[c.nb_patterns].Y[0], 0.0f, 2.0f);
}

// X values of no known kind go to Q, d, sin(theta)/lambda or 1/d as 2theta.
TEST_F(Calc, XValuesOfNoKnownKindConvertAs2Theta) {
  for (const int id : {503, 504}) {
    Cardomex c = run_with({{{30, 5}, {60, 7}}});
    c.x_is_2theta = c.x_is_tof = c.x_is_energy = false;
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.x_space, id - 501) << id;
    EXPECT_TRUE(c.x_is_2theta) << id;
    const double s = std::sin(15.0 * M_PI / 180.0);
    EXPECT_NEAR(c.pat[0].X[0], id == 503 ? 4 * M_PI * s / 1.5406 : 1.5406 / (2 * s), 1e-4) << id;
  }
}

// The X space and point-selection commands work also with no data held (a
// failed read of a profile file leaves them enabled).
TEST_F(Calc, XSpaceWithNoDataHeld) {
  Cardomex c = run_with({});
  EXPECT_EQ(rw_control(c, 504), 1);
  EXPECT_EQ(c.x_space, 3);
  EXPECT_EQ(rw_control(c, 502), 1);
  EXPECT_EQ(c.x_space, 1);
  answer({ok()});  // from 2theta to Q, as the dialog proposes
  EXPECT_EQ(rw_control(c, 507), 1);
  done();
  EXPECT_EQ(c.x_space, 2);
  // the point modes start too
  for (const int id : {406, 408}) {
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_TRUE(id == 406 ? c.dlg.mouse_background_points : c.dlg.mouse_points) << id;
  }
  EXPECT_EQ(c.nb_patterns, 0);
}

// A hidden pattern follows the plot's space (with the first shown pattern's
// wavelength when it has none), so that it is right when shown again.
TEST_F(Calc, HiddenPatternsFollowTheSpace) {
  Cardomex c = run_with({line(2, 30, 30, 1), line(2, 30, 30, 1)});
  c.pat[1].trace_pattern = false;
  c.pat[1].longueur_d_onde = 0;
  ASSERT_TRUE(transf_x_space(c, "2theta", "d"));
  EXPECT_FLOAT_EQ(c.pat[1].X[0], c.pat[0].X[0]);
  EXPECT_EQ(c.x_space, 3);
}

// d to 2theta: each pattern with its own wavelength, the excluded regions
// with pattern 1's and the limits with the smallest (exchanged, not
// ordered).  Q to 2theta on a profile plot asks pattern 1 only; 2theta to Q
// asks every shown pattern without a wavelength.
TEST_F(Calc, WavelengthsOfTheTwoThetaMembers) {
  Cardomex c = run_with({line(1, 2, 1, 1), line(1, 2, 1, 1)});
  c.pat[0].longueur_d_onde = 1.5f, c.pat[1].longueur_d_onde = 1.0f;
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = 2, c.dlg.excluded_max[0] = 4;
  c.data_x_min = c.zoom_xmin = 1, c.data_x_max = c.zoom_xmax = 4;
  ASSERT_TRUE(passage_d_2theta(c));
  EXPECT_EQ(c.pat[0].X[0], bragg_get_2theta(0.375f));
  EXPECT_EQ(c.pat[1].X[0], bragg_get_2theta(0.25f));
  EXPECT_EQ(c.dlg.excluded_min[0], bragg_get_2theta(1.5f / 8));
  EXPECT_EQ(c.dlg.excluded_max[0], bragg_get_2theta(1.5f / 4));
  EXPECT_EQ(c.data_x_min, bragg_get_2theta(1.0f / 8));
  EXPECT_EQ(c.data_x_max, bragg_get_2theta(1.0f / 2));
  EXPECT_EQ(c.zoom_xmin, c.data_x_min);

  Cardomex p = run_with({line(2, 1, 1, 1), line(2, 1, 1, 1), line(2, 1, 1, 1)});
  for (auto& q : p.pat) q.longueur_d_onde = 0;
  p.rietveld_plot = true;
  answer({ok({{2, "1.5"}})});
  ASSERT_TRUE(passage_q_2theta(p)) << "one dialog, for pattern 1";
  done();
  Cardomex t = run_with({line(2, 10, 1, 1), line(2, 10, 1, 1), line(2, 10, 1, 1)});
  t.pat[0].longueur_d_onde = t.pat[2].longueur_d_onde = 0;
  t.pat[1].trace_pattern = false, t.pat[1].longueur_d_onde = 0;
  answer({ok({{2, "1.5"}}), ok({{2, "0.7"}})});
  ASSERT_TRUE(passage_2theta_q(t)) << "patterns 1 and 3 asked, the hidden one not";
  done();
  EXPECT_EQ(t.pat[2].longueur_d_onde, 0.7f);
}

// The intensity at the centroid comes from the two points around it, for
// abscissae that fall with the index (2theta data in d) as for ones that
// rise (time-of-flight data in d): a Gaussian of sigma 0.1 and height 2000
// on a flat 100 gives about 2000 at the centre and a FWHM of 0.2355.
TEST_F(Calc, CentroidIntensityInEitherOrderOfTheAbscissae) {
  for (const bool rising : {true, false}) {
    SCOPED_TRACE(rising);
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i <= 400; ++i) {
      const float x = rising ? 1 + 0.005f * i : 3 - 0.005f * i;
      pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 2) / 0.1f, 2))});
    }
    Cardomex c = run_with({pts});
    c.x_is_2theta = !rising, c.x_is_tof = rising;
    c.x_space = 3;
    dessin(c);
    calcul_centroide(c, 1.0f, 3.0f);
    ASSERT_TRUE(c.calc.centroid_shown);
    EXPECT_NEAR(c.calc.centroid_x, 2.0f, 1e-4f);
    EXPECT_NEAR(c.calc.centroid_height, 2000.0f, 2.0f);
    EXPECT_NEAR(c.calc.centroid_fwhm, 0.2355f, 1e-3f);
  }
}

// The centroid's, the peak and background searches' results windows and the
// file information and file-names windows carry the program's icon.
TEST_F(Calc, ResultsWindowsCarryTheProgramsIcon) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  Cardomex c = run_with({pts});
  dessin(c);
  const int icon = rwkit::load_icon("cardomex_icon");
  ASSERT_NE(icon, 0);
  calcul_centroide(c, 24.0f, 26.0f);
  ASSERT_TRUE(c.calc.centroid_shown);
  EXPECT_EQ(rwkit::window_icon(c.calc.centroid_window), icon);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  ASSERT_EQ(c.calc.position_pic.size(), 1u);
  EXPECT_EQ(rwkit::window_icon(c.calc.peaks_window), icon);
  // the background points (after the peak list too), the file information
  // and the file names too
  EXPECT_FALSE(c.dlg.background_window && rwkit::window_exists(c.dlg.background_window))
      << "the peak search keeps its background levels to itself";
  answer({ok()});
  EXPECT_EQ(rw_control(c, 405), 1);
  done();
  ASSERT_TRUE(rwkit::window_exists(c.dlg.background_window));
  EXPECT_EQ(rwkit::window_icon(c.dlg.background_window), icon);
  rw_control(c, 116);
  ASSERT_TRUE(rwkit::window_exists(c.info_window));
  EXPECT_EQ(rwkit::window_icon(c.info_window), icon);
  rw_control(c, 804);
  ASSERT_TRUE(rwkit::window_exists(c.names_window));
  EXPECT_EQ(rwkit::window_icon(c.names_window), icon);
  for (const int w : {c.dlg.background_window, c.info_window, c.names_window}) rwkit::destroy_window(w);
}

// The difference curve's offset of a profile plot, |ymin - (shift x phases +
// 1) x range x 0.2| in that order in single precision: a band from 1.2 to
// 951.7 with the diff. shift 0.5 of one phase puts it 283.94998 below.
TEST_F(Calc, ProfileDifferenceOffsetInItsOrder) {
  const std::vector<float> y = {500, 1.2f, 951.7f, 300, 400, 500, 600, 700, 800, 900};
  std::vector<std::pair<float, float>> obs, ticks = {{2.5f, 0}};
  for (int i = 0; i < 10; ++i) obs.push_back({float(i), y[i]});
  Cardomex c = run_with({obs, obs, obs, ticks});
  c.rietveld_plot = true, c.prf_main_program = true, c.prf_phases = 1;
  for (int k = 0; k < 4; ++k) c.pat[k].phase.assign(c.pat[k].X.size(), 1);
  dessin(c);
  answer({ok({{2, "1"}, {6, "0.5"}})});
  rw_control(c, 705);
  done();
  EXPECT_EQ(c.difference_offset, 283.94998f);
  EXPECT_EQ(c.pat[2].Y[3], 0.0f - 283.94998f);
}

// The sum's standard deviations grow pattern by pattern,
// sqrt(s^2 + s_i^2) at each step in single precision, as the sum's menu
// command makes them: 33.2, 28.6 and 8.4 give 44.617935.
TEST_F(Calc, SumSigmasAccumulatedPatternByPattern) {
  std::vector<std::vector<std::pair<float, float>>> p(3);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) p[k].push_back({10.0f + i, 100.0f});
  Cardomex c = run_with(p);
  c.use_sigmas = true;
  const float s[3] = {33.2f, 28.6f, 8.4f};
  for (int k = 0; k < 3; ++k) c.pat[k].sigY.assign(3, s[k]);
  rw_control(c, 601);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[3].sigY[1], 44.617935f);
  moyenne(c);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[3].sigY[1], 44.617935f / 3.0f);
}

// The search files name the pattern as it is held, leading blanks kept; a
// "background.xy" that cannot be made is reported with the advice to check it.
TEST_F(Calc, SearchFilesKeepLeadingBlanksOfTheNames) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("cardomex_search_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Cardomex c = run_with({pts});
  c.pat[0].file.short_name = "  lead  ";
  c.pat[0].file.file_name = " lead.dat  ";
  c.pat[0].file.format_number = -99;
  dessin(c);
  answer({ok()});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  const auto first = [&](const char* f, int n) {
    std::ifstream in(dir / f);
    std::string l;
    for (int k = 0; k < n; ++k) std::getline(in, l);
    return l;
  };
  EXPECT_EQ(first("peak.aps", 1), "!   lead");
  EXPECT_EQ(first("background.xy", 1), "! Data file:  lead.dat");
  EXPECT_EQ(first("background.xy", 2), "! Format:     -99");
  std::filesystem::remove(dir / "background.xy");
  std::filesystem::create_directory(dir / "background.xy");
  testing::internal::CaptureStderr();
  answer({ok()});
  EXPECT_EQ(rw_control(c, 405), 1);
  done();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Problem opening the 'background.xy' file: please check file properties."), std::string::npos) << err;
  EXPECT_FALSE(c.calc.search_background_on);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
}

// The centroid command marks the peak in its own redraw; the next redraw of
// the same range shows the plot without the marks, the results kept.
TEST_F(Calc, CentroidMarksBelongToTheCommandsRedraw) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2))});
  }
  Cardomex c = run_with({pts});
  rw_main(c, false);
  for (auto& st : c.style) st.colour = 0;  // only the marks red
  const auto dir = std::filesystem::temp_directory_path() / ("cardomex_centroid_marks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto red = [&](const char* name) {
    const auto f = dir / name;
    EXPECT_TRUE(rwkit::save_drawing_picture(c.main_window, f.string()));
    const QImage im(QString::fromStdString(f.string()));
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) n += im.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  dessin(c);
  const int before = red("before.png");
  EXPECT_EQ(rw_control(c, 610), 1);
  EXPECT_NEAR(c.calc.centroid_x, 25.0f, 1e-3f);
  EXPECT_GT(red("marked.png"), before) << "the marks of the command's redraw";
  dessin(c);
  EXPECT_EQ(red("again.png"), before) << "no marks at the next redraw";
  EXPECT_NEAR(c.calc.centroid_x, 25.0f, 1e-3f) << "the results kept";
  rwkit::destroy_window(c.calc.centroid_window);
  rwkit::destroy_window(c.main_window);
  std::filesystem::remove_all(dir);
}

// A "peak.aps" that cannot be written ends the peak search after the peaks
// without a background beneath them are named in the results window: the
// box names the file, the flags are cleared.
TEST_F(Calc, PeakFileFailureKeepsTheSearchWindows) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 600; ++i) {
    const double x = 27 + 0.01 * i;
    pts.push_back({float(x), float(50 + 1000 * std::exp(-0.5 * std::pow((x - 27.3) / 0.1, 2)) +
                                   1000 * std::exp(-0.5 * std::pow((x - 30) / 0.3, 2)))});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("cardomex_peak_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "peak.aps");
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Cardomex c = run_with({pts});
  dessin(c);
  testing::internal::CaptureStderr();
  answer({ok({{13, "0"}})});
  EXPECT_EQ(rw_control(c, 401), 1);
  done();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Problem opening the 'peak.aps' file"), std::string::npos) << err;
  EXPECT_FALSE(c.calc.search_peaks_on || c.calc.search_background_on);
  EXPECT_TRUE(c.calc.position_pic.empty());
  ASSERT_TRUE(c.calc.peaks_window && rwkit::window_exists(c.calc.peaks_window));
  const std::string told = rwkit::window_text(c.calc.peaks_window);
  EXPECT_TRUE(window_with_icon("Automatic peaks search results: ")) << "the title of the dropped peaks' window";
  EXPECT_NE(told.find("  X=        27.3"), std::string::npos) << told;
  EXPECT_NE(told.find(" :   >> negative background value !"), std::string::npos) << told;
  rwkit::destroy_window(c.calc.peaks_window);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
}

// Lines of "background.xy" that cannot be written (the file-size limit of
// the process stops them) give the writing box, not the opening one, and
// end the search with its flags cleared.
TEST_F(Calc, BackgroundFileNotWrittenWhole) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 600; ++i) {
    const double x = 27 + 0.01 * i;
    pts.push_back({float(x), float(50 + 1000 * std::exp(-0.5 * std::pow((x - 28) / 0.1, 2)))});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("cardomex_bkg_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Cardomex c = run_with({pts});
  dessin(c);
  testing::internal::CaptureStderr();
  answer({ok({{13, "0"}})});
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 400;  // the captured messages fit, the file of 24 points does not
  setrlimit(RLIMIT_FSIZE, &small);
  rw_control(c, 401);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  done();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Problem writing in the 'background.xy' file: please check file properties !"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("Problem opening"), std::string::npos) << err;
  EXPECT_FALSE(c.calc.search_peaks_on || c.calc.search_background_on);
  EXPECT_FALSE(std::filesystem::exists(dir / "background.xy"));
  if (c.dlg.background_window && rwkit::window_exists(c.dlg.background_window))
    rwkit::destroy_window(c.dlg.background_window);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
}

// Four points in the range carry the centroid (the three-point means at the
// two ends share points); two are refused.
TEST_F(Calc, CentroidOfFourPointsInTheRange) {
  Cardomex c = run_with({{{0, 5}, {1, 10}, {2, 100}, {3, 100}, {4, 10}, {5, 5}}});
  dessin(c);
  calcul_centroide(c, 0.5f, 4.5f);  // a flat line at 70, nets -60, 30, 30, -60
  ASSERT_TRUE(c.calc.centroid_shown);
  EXPECT_NEAR(c.calc.centroid_x, 2.5f, 1e-5f);
  EXPECT_NEAR(c.calc.centroid_bg, 70.0f, 1e-4f);
  testing::internal::CaptureStderr();
  calcul_centroide(c, 0.5f, 2.5f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(c.calc.centroid_shown);
  EXPECT_NE(err.find("At least three points"), std::string::npos) << err;
  rwkit::destroy_window(c.calc.centroid_window);
}

// The math module's spline, derivative, smoothing and transforms.
TEST(CalcMath, SplineDerivativeSmoothingAndTransforms) {
  const std::vector<float> x{1.0f, 2.0f, 4.0f}, line{3.0f, 5.0f, 9.0f};
  std::vector<float> y2;
  derivee_seconde(x, line, 3, y2);
  ASSERT_EQ(y2.size(), 3u);
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
  struct { float at, want; } cases[] = {{1.0f, 3.0f}, {2.0f, 5.0f}, {3.0f, 7.0f}, {4.0f, 9.0f}, {5.0f, 11.0f}};
  for (const auto& k : cases) {
    float v = -1.0f;
    interpolation_cubic_spline(x, line, 3, k.at, v);
    EXPECT_NEAR(v, k.want, 1e-5f) << k.at;
  }
  // The spline's value: a knot gives its ordinate, outside the end cubic;
  // an interval shorter than 1e-6 leaves the value as it was.
  const std::vector<float> xq{0.0f, 1.0f, 3.0f, 4.0f}, yq{0.0f, 1.0f, 9.0f, 16.0f};
  std::vector<float> q2;
  derivee_seconde(xq, yq, 4, q2);
  for (const auto& k : {std::pair{1.0f, 1.0f}, std::pair{3.0f, 9.0f}}) {
    float v = -1.0f;
    splint(xq, yq, 4, q2, k.first, v);
    EXPECT_NEAR(v, k.second, 1e-5f) << k.first;
  }
  float out = -1.0f, spline_end = -1.0f;
  splint(xq, yq, 4, q2, 5.0f, out);
  interpolation_cubic_spline(xq, yq, 4, 5.0f, spline_end);
  EXPECT_FLOAT_EQ(out, spline_end);
  const std::vector<float> xs{1.0f, 1.0f + 5e-7f, 2.0f}, ys{1.0f, 2.0f, 3.0f};
  std::vector<float> s2{0.0f, 0.0f, 0.0f};
  float kept = 42.0f;
  splint(xs, ys, 3, s2, 1.0000002f, kept);
  EXPECT_EQ(kept, 42.0f);
  std::vector<float> dy;
  derivee_premiere(x, line, 3, dy, y2);
  ASSERT_GE(dy.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dy[i], 2.0f, 1e-5f) << i;
  // A constant stays constant; one spike spreads over its neighbours only.
  std::vector<float> flat(8, 4.0f), spike(8, 0.0f);
  smoothing_proc(flat, 8, 3);
  for (float v : flat) EXPECT_NEAR(v, 4.0f, 1e-6f);
  spike[4] = 32.0f;
  smoothing_proc(spike, 8, 1);
  EXPECT_NEAR(spike[4], 0.0f, 1e-6f);
  EXPECT_NEAR(spike[3], 10.0f, 1e-6f);
  EXPECT_NEAR(spike[1], 32.0f / 26.0f, 1e-5f);
  // A unit impulse transforms to ones; forward then back gives n/2 times.
  std::vector<float> c{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  fourier(c, 4, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(c[2 * k], 1.0f, 1e-6f);
    EXPECT_NEAR(c[2 * k + 1], 0.0f, 1e-6f);
  }
  std::vector<float> r{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
  realft(r, 8, 1);
  EXPECT_NEAR(r[0], 36.0f, 1e-4f);
  realft(r, 8, -1);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(r[i], 4.0f * (i + 1), 1e-4f) << i;
}

// The background and interpolation choices: the preselected first button,
// the second one, and Cancel that leaves the choice as it was.
TEST_F(Calc, BackgroundAndInterpolationTypeBoxes) {
  Cardomex c = run_with({{{5, 300}, {10, 300}}});
  for (bool interpolation : {false, true}) {
    const auto box = [&](int& k) { interpolation ? interpolation_type_box(c, k) : background_type_box(c, k); };
    int k = 7;
    answer({ok(), ok({{1, "0"}, {2, "1"}}), {{}, Answer::End::Escape}});
    box(k);
    EXPECT_TRUE(c.dlg.dialog_accepted);
    EXPECT_EQ(k, 1);
    box(k);
    EXPECT_TRUE(c.dlg.dialog_accepted);
    EXPECT_EQ(k, 2);
    box(k);
    EXPECT_FALSE(c.dlg.dialog_accepted);
    EXPECT_EQ(k, 2);
    done();
  }
}

// The search steps under the program's names: a doublet's second line
// dropped, the background under each peak, a peak with none beneath it left out.
TEST(CalcSearchSteps, DoubletsBackgroundAndHeights) {
  namespace PF = TELK_Peak_Fitting;
  const float p2 = 2 * std::asin(1.0025f * std::sin(20 / 57.29578f)) * 57.29578f;
  struct { int type; float second; std::size_t kept; } cases[] = {{2, 60, 1}, {1, 60, 2}, {2, 100, 2}};
  for (const auto& k : cases) {
    PF::Search_Work w;
    w.Peak_Pos = {40, p2}, w.Peak_Int = {110, k.second}, w.Peak_Bkg = {10, 10};
    PF::Search_Pars.peak_type = k.type;
    search_doublets(w);
    EXPECT_EQ(w.Peak_Pos.size(), k.kept) << k.type << " " << k.second;
  }
  PF::Search_Pars.peak_type = 1;
  PF::Search_Work w;
  w.Bkg_X = {0, 10}, w.Bkg_Y = {5, 5};
  w.Peak_Pos = {-1, 4}, w.Peak_Int = {50, 50};
  bruit_de_fond_pic(w);
  ASSERT_EQ(w.Peak_Bkg.size(), 2u);
  EXPECT_NEAR(w.Peak_Bkg[1], 5.0f, 1e-5);
  w.xu = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, w.yu.assign(10, 50.0f), w.np = 10;
  verif_intensite(w);
  EXPECT_EQ(w.Peak_Pos, std::vector<float>{4});
  // An empty window finds no background point and no peak.
  PF::Search_Work none;
  recherche_du_bruit_de_fond(none);
  new_recherche_de_pics(none);
  EXPECT_TRUE(none.Bkg_X.empty());
  EXPECT_TRUE(none.Peak_Pos.empty());
}

// The integrated area: light grey under the pen in force, the plot's
// background brush back after it.
TEST_F(Calc, IntegrationAreaGreyUnderThePenInForce) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    pts.push_back({x, 100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.3f, 2))});
  }
  Cardomex c = run_with({pts});
  rw_main(c, false);
  for (auto& st : c.style) st.colour = 0;
  dessin(c);
  c.calc.limit_x[0] = pts[160].first, c.calc.limit_y[0] = 100;
  c.calc.limit_x[1] = pts[240].first, c.calc.limit_y[1] = 100;
  rwkit::Target t;
  ASSERT_TRUE(rwkit::restart_autopaint(c.main_window, t));
  rwkit::new_pen(t, 255, 0, 0, 1);
  filled_polygone(c, t, 1, 81, 161, 241);
  rwkit::draw_rectangle(t, 0.02, 0.02, 0.06, 0.06);  // after the area: the background brush
  rwkit::end_autopaint(t);
  const auto f = std::filesystem::temp_directory_path() / ("cardomex_area_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(rwkit::save_drawing_picture(c.main_window, f.string()));
  const QImage im(QString::fromStdString(f.string()));
  std::filesystem::remove(f);
  int red = 0, grey = 0, grey_box = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const bool in_box = x > 0.03 * im.width() && x < 0.05 * im.width() && y > 0.03 * im.height() && y < 0.05 * im.height();
      red += im.pixel(x, y) == qRgb(255, 0, 0);
      grey += !in_box && im.pixel(x, y) == qRgb(192, 192, 192);
      grey_box += in_box && im.pixel(x, y) == qRgb(192, 192, 192);
    }
  EXPECT_GT(grey, 100) << "the area filled in light grey";
  EXPECT_GT(red, 50) << "outlined with the pen in force";
  EXPECT_EQ(grey_box, 0) << "the brush set back to the plot background";
  rwkit::destroy_window(c.main_window);
}
