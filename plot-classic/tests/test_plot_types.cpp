// Single-crystal profile files through the plot-type box: F2calc against
// F2obs sorted by x, the flipping ratio against the reflection number, and
// a cancelled box loading nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/profile_formats.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

class PlotTypes : public ::testing::Test {
 protected:
  fs::path file = fs::temp_directory_path() / ("cardomex_crystal_" + std::to_string(::getpid()) + ".prf");
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    std::ofstream out(file);
    out << "crystal\n Sinthet/lamb   F2obs  F2calc\n";
    const double rows[3][3] = {{0.1, 300, 290}, {0.2, 100, 110}, {0.3, 200, 205}};
    for (const auto& r : rows) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d", r[0], r[1], r[2], 1.0, 0.0, 1, 0, 0);
      out << buf << "\n";
    }
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    fs::remove(file);
  }
  Cardomex read() {
    Cardomex c;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    c.current_format = 101;
    c.current_file = file.string();
    lecture_rietveld_file(c);
    return c;
  }
};

}  // namespace

TEST_F(PlotTypes, ChosenInTheBox) {
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {4, "1"}}, .press = 5},
                             {.values = {{3, "1"}}, .press = 5},
                             {.press = 6}});
  Cardomex f2 = read();
  ASSERT_TRUE(f2.data_read_ok);
  EXPECT_EQ(f2.nb_patterns, 1);
  EXPECT_EQ(f2.pat[0].X, (std::vector<float>{100, 200, 300})) << "F2obs, sorted";
  EXPECT_EQ(f2.pat[0].Y, (std::vector<float>{110, 205, 290}));
  EXPECT_EQ(f2.x_legend, "F2obs");
  EXPECT_EQ(f2.mouse.prf_file_time, rwkit::get_file_time(file.string())) << "the file's time taken";
  Cardomex ratio = read();
  ASSERT_TRUE(ratio.data_read_ok);
  EXPECT_EQ(ratio.pat[0].X, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ratio.pat[1].Y, (std::vector<float>{290, 110, 205}));
  EXPECT_EQ(ratio.x_legend, "reflection number");
  Cardomex none = read();
  EXPECT_FALSE(none.data_read_ok);
  EXPECT_EQ(none.nb_patterns, 0);
  // A cancelled plot type closes the reflection information windows.
  rwkit::set_dialog_answers({{.press = 6}});
  Cardomex shown;
  allocate_arrays(shown);
  init_param(shown);
  shown.dlg.reflections_window = rwkit::create_window("reflections", 0.1, 0.1, 0.3, 0.3);
  shown.dlg.fit_reflections_window = rwkit::create_window("fitted reflections", 0.1, 0.1, 0.3, 0.3);
  const int a = shown.dlg.reflections_window, b = shown.dlg.fit_reflections_window;
  ASSERT_TRUE(rwkit::window_exists(a) && rwkit::window_exists(b));
  shown.current_format = 101;
  shown.current_file = file.string();
  lecture_rietveld_file(shown);
  EXPECT_FALSE(shown.data_read_ok);
  EXPECT_FALSE(rwkit::window_exists(a));
  EXPECT_FALSE(rwkit::window_exists(b));
}

// A result file that does not read leaves the single-crystal plot held as
// it was: F2calc against F2obs in its square frame.
TEST_F(PlotTypes, FailedReadKeepsTheSingleCrystalPlot) {
  rwkit::set_dialog_answers({{.values = {{1, "1"}, {4, "1"}}, .press = 5}});
  Cardomex c = read();
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.crystal_prf_plot && c.plot_F2_F2);
  const fs::path bad = fs::temp_directory_path() / ("cardomex_bad_" + std::to_string(::getpid()) + ".prf");
  std::ofstream(bad) << "A damaged profile\nnot a second line\n";
  c.command_file_mode = true;  // the refusals on standard error
  c.current_file = bad.string();
  testing::internal::CaptureStderr();
  lecture_rietveld_file(c);
  testing::internal::GetCapturedStderr();
  fs::remove(bad);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_TRUE(c.crystal_prf_plot);
  // a file of another refinement program keeps the cell and group of the
  // profile file read last
  c.prf_cell = " 5.43 5.43 5.43", c.prf_space_group = " F d -3 m";
  std::ofstream(bad) << "not a Jana file\n";
  c.current_format = 102, c.current_file = bad.string();
  testing::internal::CaptureStderr();
  lecture_rietveld_file(c);
  testing::internal::GetCapturedStderr();
  fs::remove(bad);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.prf_cell, " 5.43 5.43 5.43");
  EXPECT_EQ(c.prf_space_group, " F d -3 m");
  c.current_format = 101;
  // the same for a pair-distribution or a powder CIF plot held
  for (bool* flag : {&c.gr_prf, &c.cif_profile_plot}) {
    c.crystal_prf_plot = false, *flag = true;
    std::ofstream(bad) << "A damaged profile\nnot a second line\n";
    c.current_file = bad.string();
    testing::internal::CaptureStderr();
    lecture_rietveld_file(c);
    testing::internal::GetCapturedStderr();
    fs::remove(bad);
    EXPECT_TRUE(*flag);
    *flag = false;
  }
}

// A single-crystal profile file is one of the main program's: its difference,
// negative by nature, does not bar the logarithmic scale, and the difference
// is placed anew below the profiles on the new scale.
TEST_F(PlotTypes, SingleCrystalIntensitiesTakeTheLogScale) {
  rwkit::set_dialog_answers({{.values = {{2, "1"}}, .press = 5}});
  Cardomex c = read();
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.crystal_prf_plot && c.plot_I_stl);
  ASSERT_EQ(c.nb_patterns, 3);
  c.command_file_mode = true;  // a refusal on standard error
  testing::internal::CaptureStderr();
  EXPECT_TRUE(log_y_scale(c, "no_plot"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(c.y_scale_log);
  EXPECT_EQ(c.y_legend, "log[Intensity (arb. units)]");
  ASSERT_EQ(c.pat[2].nombre_de_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(c.pat[0].Y[i], std::log(std::vector<float>{300, 100, 200}[i]));
    EXPECT_FLOAT_EQ(c.pat[2].Y[i], c.pat[0].Y[i] - c.pat[1].Y[i] - c.difference_offset) << i;
  }
}

// From sinTheta/lambda to 2theta a single-crystal profile asks for the
// wavelength of its first pattern when under 0.1 A, and gives it to the
// calculated and difference patterns.
TEST_F(PlotTypes, SingleCrystalTo2ThetaAsksTheWavelength) {
  rwkit::set_dialog_answers({{.values = {{2, "1"}}, .press = 5}});
  Cardomex c = read();
  ASSERT_TRUE(c.data_read_ok && c.crystal_prf_plot && c.plot_I_stl);
  c.pat[0].longueur_d_onde = 0.05f, c.pat[1].longueur_d_onde = c.pat[2].longueur_d_onde = 1.54f;
  rwkit::set_dialog_answers({{.values = {{2, "0.71"}}, .press = 3}});
  EXPECT_TRUE(transf_x_space(c, "stl", "2theta"));
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c.pat[k].longueur_d_onde, 0.71f) << k;
  EXPECT_NEAR(c.pat[0].X[0], 2 * std::asin(0.071) * 180 / M_PI, 1e-3);
  EXPECT_NEAR(c.pat[2].X[0], c.pat[0].X[0], 1e-4);
  EXPECT_EQ(c.x_legend, "2 Theta (deg.)");
}

// A single-crystal profile file opened from the menu whose plot type is
// cancelled still takes its place among the folder's profile files.
TEST_F(PlotTypes, CancelledPlotTypeKeepsItsPlaceAmongTheFolderFiles) {
  const fs::path d = fs::temp_directory_path() / ("cardomex_crystal_folder_" + std::to_string(::getpid()));
  fs::create_directories(d);
  for (const char* n : {"a.prf", "b.prf", "c.prf"}) fs::copy_file(file, d / n, fs::copy_options::overwrite_existing);
  rwkit::set_dialog_answers({{.press = 6}});
  Cardomex c;
  allocate_arrays(c);
  init_param(c);
  c.current_format = 101;
  c.current_file = (d / "b.prf").string();
  lecture_rietveld_file(c);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_TRUE(c.prf_series_list);
  EXPECT_EQ(c.prf_series_count, 3);
  EXPECT_EQ(c.prf_series_index, 2);
  fs::remove_all(d);
}

// Sorted by increasing x as the exchange sort does: reflections of equal
// sinTheta/lambda change places through the exchange with a smaller one.
TEST_F(PlotTypes, SortByXExchangesEqualAbscissae) {
  {
    std::ofstream out(file);
    out << "crystal\n Sinthet/lamb   F2obs  F2calc\n";
    const double rows[3][4] = {{0.2, 100, 110, 1}, {0.2, 200, 210, 2}, {0.1, 300, 310, 3}};
    for (const auto& r : rows) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d", r[0], r[1], r[2], 1.0, 0.0,
                    static_cast<int>(r[3]), 0, 0);
      out << buf << "\n";
    }
  }
  rwkit::set_dialog_answers({{.values = {{2, "1"}, {4, "1"}}, .press = 5}});
  Cardomex c = read();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{0.1f, 0.2f, 0.2f}));
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{300, 200, 100}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{310, 210, 110}));
  ASSERT_EQ(c.refl_labels.size(), 3u);
  EXPECT_EQ(c.refl_labels[0].substr(0, 4), "(  3");
  EXPECT_EQ(c.refl_labels[1].substr(0, 4), "(  2");
  EXPECT_EQ(c.refl_labels[2].substr(0, 4), "(  1");
}

// Each plot type names its patterns, its y axis and its x space.
TEST_F(PlotTypes, NamesLegendsAndXSpaceOfEachType) {
  struct Case {
    int button;
    std::vector<std::string> names;
    std::string y_legend;
    int x_space;
  } cases[] = {{1, {"F2calc"}, "F2calc", -1},
               {2, {"F2obs", "F2calc", "F2obs-F2calc"}, "Intensity (arb. units)", 4},
               {3, {"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"}, "Flipping ratio I+/I-", -2}};
  std::vector<rwkit::DialogAnswer> answers;
  for (const auto& k : cases) answers.push_back({.values = {{k.button, "1"}}, .press = 5});
  rwkit::set_dialog_answers(answers);
  for (const auto& k : cases) {
    Cardomex c = read();
    ASSERT_TRUE(c.data_read_ok) << k.button;
    ASSERT_EQ(c.nb_patterns, static_cast<int>(k.names.size())) << k.button;
    for (std::size_t i = 0; i < k.names.size(); ++i) EXPECT_EQ(c.pat[i].file.short_name, k.names[i]) << k.button;
    EXPECT_EQ(c.y_legend, k.y_legend) << k.button;
    EXPECT_EQ(c.x_space, k.x_space) << k.button;
    // Saved as a graphics file, the plot type comes back with the file.
    const std::string pgf = pgf_text(c);
    EXPECT_NE(pgf.find("\n# X SPACE:" + std::string(9, ' ') + fortran_io::write_I(k.x_space, 3) + "  0\n"), std::string::npos)
        << k.button << pgf.substr(0, 200);
    const fs::path saved = fs::temp_directory_path() / ("cardomex_crystal_" + std::to_string(::getpid()) + ".pgf");
    std::ofstream(saved) << pgf;
    Cardomex d;
    allocate_arrays(d);
    init_param(d);
    d.plot_I_stl = k.x_space != 4;  // from an earlier plot
    d.current_file = saved.string();
    lecture_fichier_pgf(d);
    fs::remove(saved);
    ASSERT_TRUE(d.data_read_ok) << k.button;
    EXPECT_EQ(d.x_space, k.x_space) << k.button;
    EXPECT_EQ(d.plot_F2_F2, k.x_space == -1) << k.button;
    EXPECT_EQ(d.plot_I_stl, k.x_space == 4) << k.button;
    EXPECT_EQ(d.plot_flipping_ratio, k.x_space == -2) << k.button;
  }
}

// A pair-distribution profile file: G(r) against the distance, its pairs
// file's distances as marks; the counts are read free-format.
TEST_F(PlotTypes, PairDistributionLegends) {
  const fs::path pairs = fs::temp_directory_path() / ("cardomex_pairs_" + std::to_string(::getpid()));
  std::ofstream(file) << "NiO\n# R  G(r) obs  G(r) calc\nPairs file: " << pairs.filename().string()
                      << "\nNPOINTS: 2 points\nLegend_X: r\nLegend_Y: G\n1.0 0.5 0.0 0.4\n1.1 0.6 0.0 0.7\n";
  std::ofstream(pairs) << "pairs\nNumber of pairs: 1, Ni-O\n  n\n       1\n Label    bi\nNi-O  0.5\n Num   Rij\n  1  2.0840  0.0  6\n";
  Cardomex c;
  allocate_arrays(c);
  init_param(c);
  c.dlg.reflexion_comments = true;  // from an earlier plot
  c.command_file_mode = true;        // a refusal on standard error, no box
  c.current_format = 101;
  c.current_file = file.string();
  lecture_rietveld_file(c);
  fs::remove(pairs);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.x_legend, "Distance (r) (\u00c5)");
  EXPECT_EQ(c.y_legend, "G(r) * 1000");
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{500, 600}));
  EXPECT_EQ(c.pat[3].nombre_de_points, 1) << "the pair's distance";
  // The marks are distances: their own name and x space, no comments.
  EXPECT_EQ(c.pat[3].file.short_name, "Distance r (A)");
  EXPECT_EQ(c.x_space, -10);
  EXPECT_FALSE(c.dlg.reflexion_comments);
  // A pairs file without a name: the curves with the warning, no marks.
  std::ofstream(file) << "NiO\n# R  G(r) obs  G(r) calc\nPairs file:   \nNPOINTS: 1\nLegend_X: r\nLegend_Y: G\n1.0 0.5 0.0 0.4\n";
  Cardomex d;
  d.command_file_mode = true;  // the refusal on standard error, no box
  allocate_arrays(d);
  init_param(d);
  d.current_format = 101;
  d.current_file = file.string();
  testing::internal::CaptureStderr();
  lecture_rietveld_file(d);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(d.data_read_ok) << said;
  EXPECT_NE(said.find(" does not exist in the current directory !"), std::string::npos) << said;
  EXPECT_EQ(d.pat[0].Y, (std::vector<float>{500}));
  EXPECT_EQ(d.pat[3].nombre_de_points, 0);
}

// The distances of two kinds of pair stand on one row below the curves,
// not on a row per kind as the reflections of two phases do.
TEST_F(PlotTypes, PairDistributionMarksOnOneRow) {
  const fs::path pairs = fs::temp_directory_path() / ("cardomex_pairs2_" + std::to_string(::getpid()));
  std::ofstream(file) << "NiO\n# R  G(r) obs  G(r) calc\nPairs file: " << pairs.filename().string()
                      << "\nNPOINTS: 4\nLegend_X: r\nLegend_Y: G\n1.0 0.5 0.0 0.4\n2.0 0.9 0.0 0.7\n3.0 0.2 0.0 0.3\n"
                      << "4.0 0.6 0.0 0.5\n";  // the band leaves the end points out
  std::ofstream(pairs) << "pairs\nNumber of pairs: 2\n  n\n       1\n       1\n"
                       << " Label    bi\nNi-O  0.5\n Num   Rij\n  1  2.0840  0.0  6\n"
                       << " Label    bi\nNi-Ni  0.5\n Num   Rij\n  1  2.9470  0.0  12\n";
  Cardomex c = read();
  fs::remove(pairs);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[3].nombre_de_points, 2);
  EXPECT_EQ(c.pat[3].phase, (std::vector<int>{1, 2}));
  EXPECT_FLOAT_EQ(c.pat[3].Y[0], c.pat[3].Y[1]);
  EXPECT_LT(c.pat[3].Y[0], 200.0f) << "below the lowest curve value";
}

// A G(r) curve line that does not read is not reported: the curves end
// before it, and the pairs file is still read; a missing pairs file only
// warns.
TEST_F(PlotTypes, PairDistributionBadCurveLineEndsTheCurves) {
  const fs::path pairs = fs::temp_directory_path() / ("cardomex_pairs3_" + std::to_string(::getpid()));
  std::ofstream(file) << "NiO\n# R  G(r) obs  G(r) calc\nPairs file: " << pairs.filename().string()
                      << "\nNPOINTS: 4\nLegend_X: r\nLegend_Y: G\n1.0 0.5 0.0 0.4\n2.0 0.9 0.0 0.7\n3.0 bad\n"
                      << "4.0 0.6 0.0 0.5\n";
  std::ofstream(pairs) << "pairs\nNumber of pairs: 2\n  n\n       3\n       4\n"
                       << " Label    bi\nNi-O  0.5\n Num   Rij\n  1  2.0840  0.0  6\n  2  2.1 0.0 6\n  3  2.2 0.0 6\n"
                       << " Label    bi\nNi-Ni  0.5\n Num   Rij\n  1  2.9470  0.0  12\n  2 3.0 0.0 1\n  3 3.1 0.0 1\n"
                       << "  4 3.2 0.0 1\n";
  const auto quiet = [&] {  // messages on standard error, no box
    Cardomex q;
    allocate_arrays(q);
    init_param(q);
    q.command_file_mode = true;
    q.current_format = 101;
    q.current_file = file.string();
    lecture_rietveld_file(q);
    return q;
  };
  testing::internal::CaptureStderr();
  Cardomex c = quiet();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(c.data_read_ok) << said;
  EXPECT_EQ(said.find("Error reading"), std::string::npos) << said;
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{400.0f, 700.0f}));
  EXPECT_EQ(c.pat[3].phase, (std::vector<int>{1, 1, 1, 2, 2, 2, 2}));
  fs::remove(pairs);
  testing::internal::CaptureStderr();
  Cardomex d = quiet();
  const std::string warned = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_NE(warned.find("does not exist in the current directory !"), std::string::npos) << warned;
  EXPECT_EQ(d.pat[0].Y, (std::vector<float>{500.0f, 900.0f}));
}

// Read without the box, a single-crystal file takes the plot type of the
// settings' command-line values: 1 F2calc = F2obs, 2 sinTheta/lambda, 3
// flipping ratio (no settings: 1).
TEST_F(PlotTypes, WithoutTheBoxTheSettingsChoose) {
  const fs::path set = fs::temp_directory_path() / ("cardomex_crystal_" + std::to_string(::getpid()) + ".set");
  const std::pair<const char*, const char*> cases[] = {
      {"  1  1", "F2obs"}, {"  2  1", "sinTheta / lambda (\xc3\x85-1)"}, {" -3  2", "reflection number"}, {nullptr, "F2obs"}};
  for (const auto& [line, legend] : cases) {
    if (line) {
      std::ofstream(set) << "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n" << line << "\n";
    } else {
      fs::remove(set);
    }
    Cardomex c;
    allocate_arrays(c);
    init_param(c);
    c.settings_file_name = set.string();
    read_cardomex_set(c, false);
    definition_couleurs(c);
    c.command_line_plot = true;
    c.current_format = 101;
    c.current_file = file.string();
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << (line ? line : "none");
    EXPECT_EQ(c.x_legend, legend) << (line ? line : "none");
  }
  // a negative mode also sorts the reflections by increasing x
  for (const auto& [line, order] : {std::pair{"  1  1", std::vector<float>{300, 100, 200}},
                                    std::pair{" -1  1", std::vector<float>{100, 200, 300}}}) {
    std::ofstream(set) << "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n" << line << "\n";
    Cardomex c;
    allocate_arrays(c);
    init_param(c);
    c.settings_file_name = set.string();
    read_cardomex_set(c, false);
    definition_couleurs(c);
    c.command_line_plot = true;
    c.current_format = 101;
    c.current_file = file.string();
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << line;
    ASSERT_EQ(c.pat[0].nombre_de_points, 3) << line;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.pat[0].X[i], order[i]) << line << " point " << i + 1;
  }
  fs::remove(set);
}


// Each reflection's label is its indices and the text after them as it
// stands; a line whose indices or further values do not read stops the load.
TEST_F(PlotTypes, SingleCrystalLabelsAndBadFields) {
  const auto write = [&](const std::string& tail) {
    std::ofstream out(file);
    out << "crystal\n Sinthet/lamb   F2obs  F2calc\n";
    char buf[128];
    std::snprintf(buf, sizeof buf, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d", 0.1, 300.0, 290.0, 1.0, 0.0, 1, 0, 0);
    out << buf << "  strong   \n" << tail;
  };
  const auto quiet = [&] {
    Cardomex c;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    c.command_file_mode = true, c.plot_I_stl = true;  // no box: messages go to stderr
    c.current_format = 101;
    c.current_file = file.string();
    lecture_rietveld_file(c);
    return c;
  };
  write("     0.20000      100.00      110.00        1.00        0.00   2   0   0\n");
  Cardomex c = quiet();
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.refl_labels.size(), 2u);
  EXPECT_EQ(c.refl_labels[0], "(  1  0  0)  strong");
  EXPECT_EQ(c.refl_labels[1], "(  2  0  0)");
  for (const char* bad : {"     0.20000      100.00      110.00        1.00        0.00   x   0   0\n",
                          "     0.20000      100.00      110.00        one         0.00   2   0   0\n"}) {
    write(bad);
    Cardomex d = quiet();
    EXPECT_FALSE(d.data_read_ok) << bad;
  }
}

// The exchange sort carries its companions; only the first n take part.
TEST(ExchangeSort, CompanionsFollowTheirAbscissa) {
  const struct {
    std::vector<float> x;
    int n;
    std::vector<float> sorted;
    std::vector<std::string> names;
  } table[] = {
      {{2, 2, 1}, 3, {1, 2, 2}, {"c", "b", "a"}},        // equal x change places through the smaller one
      {{3, 1, 2, 0}, 3, {1, 2, 3, 0}, {"b", "c", "a", "d"}},  // the last one stays
      {{2, 1}, 0, {2, 1}, {"a", "b"}},                    // nothing to sort
      {{1}, 1, {1}, {"a"}}};
  for (const auto& r : table) {
    std::vector<float> x = r.x, y(x.size()), a2(x.size());
    std::vector<int> a1(x.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < x.size(); ++i)
      y[i] = 10.0f * static_cast<float>(i), a1[i] = static_cast<int>(i), a2[i] = -static_cast<float>(i),
      names.push_back(std::string(1, static_cast<char>('a' + i)));
    classement_par_ordre_croissant(x, y, r.n, &names, &a1, &a2);
    EXPECT_EQ(x, r.sorted);
    EXPECT_EQ(names, r.names);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const int from = names[i][0] - 'a';
      EXPECT_EQ(y[i], 10.0f * static_cast<float>(from));
      EXPECT_EQ(a1[i], from);
      EXPECT_EQ(a2[i], -static_cast<float>(from));
    }
  }
  // without companions, and labels kept to their length
  std::vector<float> x{2, 1}, y{0, 1};
  classement_par_ordre_croissant(x, y, 2);
  EXPECT_EQ(y, (std::vector<float>{1, 0}));
  std::vector<std::string> long_names{std::string(300, 'x'), "y"};
  classement_par_ordre_croissant(x, y, 2, &long_names);
  EXPECT_EQ(long_names[0].size(), 256u);
}
