// The plots of a series, the plot range, the reflection label box, the
// generic graphics files and the model's geometry and view, without a window.
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "main/model/seq_file.h"
#include "plot/engine/plot_graphics.h"
#include "plot/fit/plot_fit.h"

namespace {

using namespace cardomex;

Diffraction_Pattern pattern(std::vector<float> x, float value, float temperature = 0, std::string var = "2theta") {
  Diffraction_Pattern p;
  p.x = std::move(x);
  p.npts = static_cast<int>(p.x.size());
  p.y.assign(p.x.size(), value);
  p.y_calc = p.y;
  p.x_min = p.x.front(), p.x_max = p.x.back();
  p.t_sample = temperature;
  p.scat_var = var;
  return p;
}
std::vector<float> steps(float a, float b, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(a + (b - a) * static_cast<float>(i) / static_cast<float>(n - 1));
  return v;
}
void add(Plot_State& S, Diffraction_Pattern p, PRF_Reflections r = {}) {
  ASSERT_TRUE(Append_Profile(S, std::move(p), std::move(r)));
}
// n profiles of ten points at temperatures 100, 110, ... on one checked grid.
::testing::AssertionResult grid_of_profiles(Plot_State& S, int n) {
  for (int k = 0; k < n; ++k)
    if (!Append_Profile(S, pattern(steps(1, 10, 10), 1, static_cast<float>(100 + 10 * k)), {}))
      return ::testing::AssertionFailure() << "profile " << k << " not added";
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 11, 1, n, st, m);
  if (st != 0) return ::testing::AssertionFailure() << m;
  return ::testing::AssertionSuccess();
}
std::string temp_file(const std::string& name, const std::string& body) {
  const auto p = std::filesystem::temp_directory_path() / ("plotg_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(p) << body;
  return p.string();
}

TEST(PlotRange, ExtentAndSideRegions) {
  Plot_State S;
  add(S, pattern(steps(10, 100, 91), 1));
  add(S, pattern(steps(5, 80, 76), 1));
  auto r = Get_Profiles_Xrange(S);
  EXPECT_FLOAT_EQ(r.XminAll, 5);
  EXPECT_FLOAT_EQ(r.XmaxAll, 100);
  // Side regions trim only with the preference; a middle one does nothing.
  struct Case {
    std::vector<std::array<float, 2>> regions;
    float lo, hi;
  } cases[] = {{{{0, 15}, {90, 120}}, 15, 90}, {{{-5, 12}}, 12, 100}, {{{30, 40}}, 10, 100}, {{{0, 60}, {50, 120}}, 120, 50}};
  for (const auto& c : cases) {
    PRF_Reflections refl;
    refl.Num_Excluded = static_cast<int>(c.regions.size());
    for (std::size_t k = 0; k < c.regions.size(); ++k)
      refl.Excluded_Low[k] = c.regions[k][0], refl.Excluded_High[k] = c.regions[k][1];
    float lo = 0, hi = 0;
    Trim_Excluded_Sides(S.ProfilePat[0], refl, lo, hi);
    EXPECT_FLOAT_EQ(lo, c.lo);
    EXPECT_FLOAT_EQ(hi, c.hi);
  }
  // A region [-5, 12] of a profile from 20 leaves 20.
  Diffraction_Pattern late = pattern(steps(20, 50, 31), 1);
  PRF_Reflections early;
  early.Num_Excluded = 1, early.Excluded_Low[0] = -5, early.Excluded_High[0] = 12;
  float lo = 0, hi = 0;
  Trim_Excluded_Sides(late, early, lo, hi);
  EXPECT_FLOAT_EQ(lo, 20);
  // A trim that empties every profile keeps the untrimmed extent.
  Plot_State T;
  PRF_Reflections all;
  all.Num_Excluded = 2, all.Excluded_Low[0] = 0, all.Excluded_Low[1] = 50, all.Excluded_High[0] = 60,
  all.Excluded_High[1] = 120;
  add(T, pattern(steps(10, 100, 91), 1), all);
  T.Prefs.ExclRegion_IgnoreSides = true;
  bool empty = false;
  Get_Profiles_Xrange_Excl(T, lo, hi, empty);
  EXPECT_TRUE(empty);
  r = Get_Profiles_Xrange(T);
  EXPECT_FLOAT_EQ(r.XminAll, 10);
  EXPECT_FLOAT_EQ(r.XmaxAll, 100);
}

TEST(PlotRange, FocusFitsTheWindowOnly) {
  Plot_State S;
  Diffraction_Pattern p = pattern(steps(0, 99, 100), 0);
  for (int i = 0; i < 100; ++i) p.y[static_cast<std::size_t>(i)] = static_cast<float>(i);
  add(S, p);
  S.Plot_Mode = "single";
  S.set_shown_view({10, 20, -5, 500});
  Focus_Plot(S);
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 10);  // x kept
  EXPECT_NEAR(S.Plot_Ymin, 11 - 0.4f, 1e-4);
  EXPECT_NEAR(S.Plot_Ymax, 19 + 0.4f, 1e-4);
  // No point strictly inside, or one value only: nothing changes.
  for (View v : {View{10, 11, -1, 1}, View{200, 300, -1, 1}}) {
    S.set_shown_view(v);
    Focus_Plot(S);
    EXPECT_FLOAT_EQ(S.Plot_Ymin, -1);
  }
  // The log plot fits the values it draws: a count of 1 or below at 0.
  S.ProfilePat[0].y[15] = -3;
  S.Plot_Mode = "multi_log";
  S.set_shown_view({12, 18, 0, 1});
  Focus_Plot(S);
  const float top = std::log(17.0f), pad = 0.05f * top;
  EXPECT_NEAR(S.Plot_Ymin, -pad, 1e-5);
  EXPECT_NEAR(S.Plot_Ymax, top + pad, 1e-5);
}

// The log plot draws every count of 1 or below at 0.
TEST(PlotRange, LogPlotDrawsCountsOfOneOrBelowAtZero) {
  Diffraction_Pattern p = pattern({1, 2, 3, 4, 5, 6}, 0);
  p.y = {-2, 0, 0.5f, 1, static_cast<float>(M_E), 100};
  const auto v = Log_Intensities(p);
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], 0.0f) << i;
  EXPECT_FLOAT_EQ(v[4], 1);
  EXPECT_NEAR(v[5], std::log(100.0f), 1e-6);
}

void open_main_window();

// A remake gives the plot an open y range: a flat pattern keeps its level
// inside the range, a log plot of counts under 1 runs from 0 up; from a 3-D
// view (after the generic graphics) it goes back to the 2-D plot.
TEST(PlotRange, RemakeKeepsAnOpenYRange) {
  open_main_window();
  Plot_State S;
  Diffraction_Pattern flat = pattern(steps(10, 100, 91), 5);
  flat.y_min = flat.y_max = 5;
  add(S, flat);
  Plot_ReMake(S);
  EXPECT_EQ(S.Plot_Mode, "single");
  EXPECT_LT(S.Plot_Ymin, 5.0f);
  EXPECT_GT(S.Plot_Ymax, 5.0f);
  Plot_State L;
  for (int i = 0; i < 2; ++i) {
    Diffraction_Pattern p = pattern(steps(10, 100, 91), 0.5f);
    p.y_min = 0, p.y_max = 0.5f;
    add(L, p);
  }
  L.Plot_Mode = "multi_log";
  Plot_ReMake(L);
  EXPECT_EQ(L.Plot_Mode, "multi_log");
  EXPECT_FLOAT_EQ(L.Plot_Ymin, 0);
  EXPECT_TRUE(std::isfinite(L.Plot_Ymax) && L.Plot_Ymax > 0) << L.Plot_Ymax;
  for (const char* mode : {"graph3d", "graph3dsurf", "graph2dcontour"}) {
    L.Plot_Mode = mode;
    Plot_ReMake(L);
    EXPECT_EQ(L.Plot_Mode, "multi") << mode;
    EXPECT_FLOAT_EQ(L.Plot_Xmin, 10) << mode;
  }
}

TEST(PatternsGrid, RefusalsInOrder) {
  struct Case {
    int patterns, points;
    std::string var;
    float xmin, xmax;
    bool odd_size, odd_x;
    std::string message;
  } cases[] = {
      {5, 50, "r.l.u.", 0, 100, true, true, "Graphic type not permitted in present xspace"},
      {5, 50, "distance", 0, 100, true, true, "Graphic type not permitted in present xspace"},  // words keep their case
      {5, 50, "2theta", 0, 100, true, true, "X Size mismatch data"},
      {5, 50, "TOF", 0, 100, false, true, "X-values of different patterns are not equal "},
      {3, 50, "2theta", 0, 100, false, false, "Data points along Y < 4"},
      {4, 50, "2theta", 10, 20, false, false, "Data points along X < 10"},  // 9 points strictly inside
      {4, 50, "Distance", 9.5f, 20, false, false, ""},
  };
  for (const auto& c : cases) {
    Plot_State S;
    for (int k = 0; k < c.patterns; ++k) {
      auto x = steps(1, 50, c.points);
      if (k == 2 && c.odd_size) x.push_back(51);
      if (k == 1 && c.odd_x) x[3] += 0.01f;
      add(S, pattern(x, static_cast<float>(k), 0, c.var));
    }
    int st = 0;
    std::string m;
    Check_Patterns_Grid(S, c.xmin, c.xmax, 1, S.nperfiles, st, m);
    EXPECT_EQ(m, c.message) << c.var;
    EXPECT_EQ(st, c.message.empty() ? 0 : -1);
  }
}

TEST(PatternsGrid, AxisAndLogarithm) {
  struct Case {
    std::vector<float> t;
    std::string title;
  } cases[] = {{{10, 20, 20, 30, 40}, "Pattern"}, {{30, 20, 10, 5, 1}, "Temperature"}, {{5, 6, 7, 8, 9}, "Temperature"}};
  for (const auto& c : cases) {
    Plot_State S;
    for (float t : c.t) add(S, pattern(steps(0, 20, 21), t - 10, t));
    int st = 0;
    std::string m;
    Check_Patterns_Grid(S, -1, 30, 2, 5, st, m, "log");
    ASSERT_EQ(st, 0) << m;
    const auto& G = Patterns_Grid();
    EXPECT_EQ(G.Grid_Y_Title, c.title);
    EXPECT_EQ(G.nx, 21);
    EXPECT_EQ(G.ny, 4);
    EXPECT_FLOAT_EQ(G.Grid_Y[0], c.title == "Pattern" ? 2.0f : c.t[1]);
    // ln of max(value, 1): a pattern of zero or negative counts shows 0.
    for (int j = 0; j < 4; ++j)
      EXPECT_FLOAT_EQ(G.Grid_Z[static_cast<std::size_t>(5 + 21 * j)], std::log(std::max(c.t[static_cast<std::size_t>(j + 1)] - 10, 1.0f)));
  }
}

// A drag on a map of pattern numbers takes the patterns rounded from its
// heights, the x range within the map drawn; a click keeps the map.
TEST(ContourMap, DragTakesRoundedPatternNumbers) {
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 20, 1, 6, st, m);
  ASSERT_EQ(st, 0) << m;
  plot_graph2dcontour(S, 0, 20, 1, 6);
  S.Plot_Mode = "graph2dcontour";
  auto gx = [](float x) { return 180 + x / 20 * 840; };
  auto gy = [](float y) { return 120 + (y - 1) / 5 * 560; };
  auto drag = [&](float x1, float y1, float x2, float y2) {
    wkit::Message down, up;
    down.kind = wkit::MessageKind::ButtonDown, up.kind = wkit::MessageKind::ButtonUp;
    down.value1 = up.value1 = 1;
    down.x = gx(x1), down.y = gy(y1), up.x = gx(x2), up.y = gy(y2);
    MouseMovement_graph2dcontour(S, down);
    MouseMovement_graph2dcontour(S, up);
  };
  drag(4, 2.4f, 12, 4.6f);
  ASSERT_TRUE(S.Shown_Boxes.empty()) << S.Shown_Boxes.front();
  EXPECT_EQ(Series().Plot_FirstProfile, 2);
  EXPECT_EQ(Series().Plot_NProfiles, 5);
  EXPECT_NEAR(S.Plot_Xmin, 4, 0.5);
  EXPECT_NEAR(S.Plot_Xmax, 12, 0.5);
  const float xmax = S.Plot_Xmax;
  drag(6, 2, 6.005f, 3);  // a click
  EXPECT_EQ(Series().Plot_FirstProfile, 2);
  EXPECT_EQ(S.Plot_Xmax, xmax);
}

TEST(ContourMap, PreferenceCorrectionsAndKey) {
  struct Case {
    int levels, granularity, want_levels, want_granularity;
  } cases[] = {{0, 13, 3, 12}, {80, 2, 50, 4}, {30, 25, 30, 20}, {3, 16, 3, 16}};
  for (const auto& c : cases) {
    Plot_Preferences P;
    P.Contour_Levels = c.levels, P.Contour_Granularity = c.granularity;
    Correct_Contour_Preferences(P);
    EXPECT_EQ(P.Contour_Levels, c.want_levels);
    EXPECT_EQ(P.Contour_Granularity, c.want_granularity);
  }
  EXPECT_EQ(Contour_Key_Labels(4), (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
  EXPECT_EQ(Contour_Key_Labels(20).back(), "20 Max");
}

TEST(ReflectionMarks, LabelBoxPlacement) {
  const auto b = Reflection_Label_Box(100, 100, 12, 3);
  EXPECT_FLOAT_EQ(b.x1 - b.x0, 120);
  EXPECT_FLOAT_EQ(b.y1 - b.y0, 60);
  const auto right = Reflection_Label_Box(1150, 790, 12, 3);
  EXPECT_FLOAT_EQ(right.x0, 550);  // half the width further left, not clipped
  EXPECT_FLOAT_EQ(right.y0, 390);
}

TEST(ReflectionMarks, SearchInTheTickRowOfThePhase) {
  Plot_State S;
  Diffraction_Pattern p = pattern(steps(0, 100, 101), 0);
  p.y_min = 0, p.y_max = 100;
  PRF_Reflections r;
  r.Kind = "PRF";
  r.Num_Phases = 2, r.Num_Reflections = 3;
  r.ref_pos = {20, 20.5f, 50};
  r.Refl_Phase = {1, 2, 1};
  r.ref_label = {"(1 0 0)", "(0 0 1)", "(1 1 0)"};
  add(S, p, r);
  S.ProfilePRFloaded = true, S.ProfilePRFactive = 1;
  // Band of 14 under y 0, 36 steps: rows 10-17 and 18-25 steps below its top.
  Set_Tick_Band(S, 0, 100, 2);
  float top = 0, bottom = 0;
  Tick_Row(S, 2, top, bottom);
  EXPECT_FLOAT_EQ(top, -14 + 14 - 18 * 14 / 36.0f);
  EXPECT_FLOAT_EQ(bottom, -14 + 14 - 25 * 14 / 36.0f);
  EXPECT_EQ(Search_PRF_Refl(S, 20.2f, -4, 1), std::vector<int>{0});   // row of phase 1
  EXPECT_EQ(Search_PRF_Refl(S, 20.2f, -8, 1), std::vector<int>{1});   // row of phase 2
  EXPECT_TRUE(Search_PRF_Refl(S, 35, -4, 1).empty());
  EXPECT_TRUE(Search_PRF_Refl(S, 20, 40, 1).empty());  // over the pattern
}

TEST(GenericFile, ReadsKeywordsBlocksAndOptions) {
  const std::string f = temp_file("a.gdf",
                                  "! a comment line with TITLE in it\n"
                                  "TITLE Cell volume against temperature\n"
                                  "n_plots 2 curves\n"
                                  "LEGEND_X T (K)\n"
                                  "PLOT_TYPE HISTOGRAM\n"
                                  "  {/ Volume of  cell\n"
                                  "N_POINTS 3\n"
                                  "10.0 345.21 0.02\n"
                                  "100.0 345.60 comment\n"
                                  "200.0 346.35 0.03\n"
                                  "Marker\n"
                                  "errbar\n"
                                  "/}\n"
                                  "{/ Second\n"
                                  "N_POINTS 5\n"
                                  "1 1\n2 2\n3 3\n4 4\n5 5\n"
                                  "markers\n"
                                  "scatter\n"
                                  "/}\n");
  std::string m;
  ASSERT_TRUE(Read_Generic_Data_File(f, m)) << m;
  const auto& G = Generic();
  EXPECT_EQ(G.Gen_Title, "Cell volume against temperature");
  EXPECT_EQ(G.Gen_N_Plots, 2);
  EXPECT_EQ(G.Gen_Legend_X, "T (K)");
  EXPECT_EQ(G.Gen_Plot_Type, "histo");
  EXPECT_EQ(G.Gen_Curve_Name[0], "Volume of  cell");  // the rest of the line as it stands
  EXPECT_EQ(G.Rows, 5);
  EXPECT_FLOAT_EQ(G.y(1, 0), 345.60f);
  EXPECT_FLOAT_EQ(G.err(1, 0), 0);  // reading stops at the word
  EXPECT_FLOAT_EQ(G.x(4, 0), 0);    // rows past curve 1's points hold 0
  EXPECT_TRUE(G.Gen_Marker[0] && G.Gen_Errbar[0] && !G.Gen_Legend[0]);
  EXPECT_TRUE(G.Gen_Marker[1] && G.Gen_Scatter[1] && !G.Gen_Errbar[1]);
  // No PLOT_TYPE keeps the kind; options do not carry over.
  const std::string g = temp_file("b.gdf", "N_PLOTS 1\n{/ A\nN_POINTS 1\n1 2\n/}\n");
  ASSERT_TRUE(Read_Generic_Data_File(g, m)) << m;
  EXPECT_EQ(G.Gen_Plot_Type, "histo");
  EXPECT_FALSE(G.Gen_Marker[0]);
}

TEST(GenericFile, Refusals) {
  struct Case {
    std::string body, message;
  } cases[] = {
      {"", "No lines could be read"},
      {"N_PLOTS 1 2\n", "Error reading the number of Plots!"},
      {"TITLE x\n", "Error reading the number of Plots!"},
      {"N_PLOTS 0\n", "Number of plots to draw is zero!"},
      {"N_PLOTS 2\n{/ a\nN_POINTS 1\n1 1\n/}\n{/ b\nN_POINTS 1\n1 1\n/}\n{/ c\nN_POINTS 1\n1 1\n/}\n",
       "Plot information incompatible with the number of curves!"},
      {"N_PLOTS 1\n/}\n{/ a\nN_POINTS 0\n/}\n", "Error reading the maximum points for curves!"},
      {"N_PLOTS 1\n{/ a\nN_POINTS 2\nx 1\n2 2\n/}\n", "Error reading data!"},
      {"N_PLOTS 1\n{/ a\nN_POINTS 4\n1 1\n/}\n", "Error reading data!"},  // the block ends first
  };
  for (const auto& c : cases) {
    const std::string f = temp_file("bad.gdf", c.body);
    std::string m;
    EXPECT_FALSE(Read_Generic_Data_File(c.body.empty() ? f + ".none" : f, m));
    EXPECT_EQ(m.substr(0, c.message.size()), c.message) << c.body;
  }
}

// The points are the lines right after the N_POINTS line, wherever it stands
// in the block and whatever word follows its number.
TEST(GenericFile, PointsFollowTheirCountLine) {
  for (const std::string count : {"N_POINTS 2", "N_POINTS 2 points", "  n_points 2 pts"}) {
    const std::string f = temp_file("count.gdf", "N_PLOTS 1\n{/ a\nlegend\n" + count + "\n1 10\n2 20\n/}\n");
    std::string m;
    ASSERT_TRUE(Read_Generic_Data_File(f, m)) << count << ": " << m;
    const auto& G = Generic();
    EXPECT_EQ(G.Gen_N_Points[0], 2) << count;
    EXPECT_FLOAT_EQ(G.x(0, 0), 1) << count;
    EXPECT_FLOAT_EQ(G.y(1, 0), 20) << count;
    EXPECT_TRUE(G.Gen_Legend[0]) << count;
  }
  // A count far past the file's lines fails at the data, with tables of the
  // file's size; a count past the int32 range is the largest one.
  const std::string f = temp_file("huge.gdf", "N_PLOTS 1\n{/ a\nN_POINTS 2000000000\n1 10\n/}\n");
  std::string m;
  EXPECT_FALSE(Read_Generic_Data_File(f, m));
  EXPECT_EQ(m.substr(0, 19), "Error reading data!");
  EXPECT_LE(Generic().Rows, 5);
  const std::string g = temp_file("huge2.gdf", "N_PLOTS 1e10\n{/ a\nN_POINTS 1\n1 10\n/}\n");
  EXPECT_FALSE(Read_Generic_Data_File(g, m));
  EXPECT_EQ(m, "Plot information incompatible with the number of curves!");
}

TEST(GenericFile, PieLabelsAndExportNames) {
  const std::string f = temp_file("pie.gdf", "N_PLOTS 1\nPLOT_TYPE piechart\n{/ shares\nN_POINTS 2\n1 30 iron\n2 70 nickel\n/}\n");
  std::string m;
  ASSERT_TRUE(Read_Generic_Data_File(f, m)) << m;
  EXPECT_EQ(Generic().Gen_Plot_Type, "piech");
  EXPECT_EQ(Generic().Gen_Curve_Name[0], "iron");
  EXPECT_EQ(Generic().Gen_Curve_Name[1], "nickel");
  // The kit takes the two reals off the front, commas or blanks between.
  const std::string g = temp_file("pie2.gdf", "N_PLOTS 1\nPLOT_TYPE piech\n{/ s\nN_POINTS 2\n1,30,iron\n2, 70  nickel\n/}\n");
  ASSERT_TRUE(Read_Generic_Data_File(g, m)) << m;
  EXPECT_FLOAT_EQ(Generic().y(0, 0), 30);
  EXPECT_FLOAT_EQ(Generic().y(1, 0), 70);
  EXPECT_EQ(Generic().Gen_Curve_Name[0], "iron");
  EXPECT_EQ(Generic().Gen_Curve_Name[1], "nickel");
  const std::string h = temp_file("pie3.gdf", "N_PLOTS 1\nPLOT_TYPE piech\n{/ s\nN_POINTS 1\n1 iron\n/}\n");
  EXPECT_FALSE(Read_Generic_Data_File(h, m));
  EXPECT_EQ(m.substr(0, 19), "Error reading data!");
  EXPECT_FLOAT_EQ(Generic().x(0, 0), 1);  // the slice's x was read before its value failed
  struct Case {
    std::string in, ext, out;
  } cases[] = {{"plot.eps", "ps", "plot.ps"}, {"plot", "ps", "plot.ps"}, {"a.ps", "emf", "a.emf"},
               {"data.set/run12", "ps", "data.set/run12.ps"}};
  for (const auto& c : cases) EXPECT_EQ(Generic_Export_Name(c.in, c.ext), c.out);
}

TEST(SequentialFile, QuantitiesFromEveryBlock) {
  // Two phases, three parameters, twelve blocks; the PARVAL record of the
  // later blocks runs over two lines.
  std::string body;
  for (int b = 1; b <= 12; ++b) {
    body += "NEW_REFINEMENT       run" + std::to_string(b) + "\nNUMPAR 3\nN_PATT 1\nNPHASE 2\n";
    body += "PARVAL " + std::to_string(b) + "  " + std::to_string(100 + 10 * b) + ".0000 12\n";
    if (b > 6) body += "  more values of a long record\n";
    body += "GLOBAL_CHI_2 " + std::to_string(1.5 + b) + "\n";
    for (int ph = 1; ph <= 2; ++ph)
      body += std::to_string(ph) + " R_Bragg(%): 5.0 6.0\n" + std::to_string(ph) + " Unit_Cell_Volume: 100.5 0.25\n" +
              std::to_string(ph) + " Weight_Fraction: 50 1\n";
    body += "1 Scale 1.5 0.01\n2 Zero " + std::to_string(0.01 * b) + " 0.002\n3 \"B iso\" 0.4 0.05\n";
  }
  const std::string f = temp_file("s.seq", body);
  const Final_Outputs::Seq_Reading r = Final_Outputs::Read_Seq(f);
  ASSERT_TRUE(r.File_Error.empty()) << r.File_Error;
  const Final_Outputs::Seq_File& s = r.File;
  EXPECT_EQ(s.Seq_Blocks.size(), 12u);
  EXPECT_EQ(s.Seq_Names, (std::vector<std::string>{"Temperature", "Global Chi**2", "R_Bragg(%)", "Unit_Cell_Volume",
                                               "Weight_Fraction", "Scale", "Zero", "B iso"}));
  float v = 0, sd = 0;
  ASSERT_TRUE(Final_Outputs::Seq_Quantity(s, 1, 3, v, sd));
  EXPECT_FLOAT_EQ(v, 130);
  ASSERT_TRUE(Final_Outputs::Seq_Quantity(s, 2, 9, v, sd));
  EXPECT_NEAR(v, 10.5, 1e-5);
  ASSERT_TRUE(Final_Outputs::Seq_Quantity(s, 7, 10, v, sd));
  EXPECT_NEAR(v, 0.10, 1e-6);
  EXPECT_NEAR(sd, 0.002, 1e-7);
  ASSERT_TRUE(Final_Outputs::Seq_Quantity(s, 4, 1, v, sd));
  EXPECT_FLOAT_EQ(sd, 0.25f);
  struct Bad {
    std::string body, message;
  } bad[] = {{"nothing here\n", "No Sequential Blocks was found!"},
             {"  new_refinement x\nNPHASE 1\n", "Error reading the number of Parameters!"},
             {"NEW_REF x\nNUMPAR 1\nNPHASE 1\n", "Error reading the number of Patterns!"},
             {"NEW_REF x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2\nGLOBAL_CHI_2 1\n1 R: 1\n", "Error reading the Phase Parameters!"},
             {"NEW_REF x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2\nGLOBAL_CHI_2 1\n1 R: 1 2\n1 V: 1 2\n1 W: 1 2\n1 a b 2 3\n",
              "Error reading the Plot Parameters!"}};
  for (const auto& c : bad) {
    const std::string m = Final_Outputs::Read_Seq(temp_file("bad.seq", c.body)).File_Error;
    EXPECT_EQ(m.substr(0, c.message.size()), c.message);
  }
  // A phase line is read by its first four words; a parameter line must hold four.
  const Final_Outputs::Seq_Reading five = Final_Outputs::Read_Seq(temp_file(
      "five.seq", "NEW_REF x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 300\nGLOBAL_CHI_2 1\n1 R: 1 2 (phase one)\n"
                  "1 V: 1 2\n1 W: 1 2\n1 a 2 3\n"));
  ASSERT_TRUE(five.File_Error.empty()) << five.File_Error;
  EXPECT_EQ(five.File.Seq_Names, (std::vector<std::string>{"Temperature", "Global Chi**2", "R", "V", "W", "a"}));
  ASSERT_TRUE(Final_Outputs::Seq_Quantity(five.File, 3, 1, v, sd));
  EXPECT_FLOAT_EQ(sd, 2.0f);
}

TEST(Model3D, ViewSteps) {
  auto& M = Model3D();
  const auto o = Position_Vector(22.5f, -45, 20);
  EXPECT_NEAR(o[0], -13.065629f, 1e-4);
  EXPECT_NEAR(o[1], 7.653669f, 1e-4);
  EXPECT_NEAR(o[2], 13.065629f, 1e-4);
  const auto l = Position_Vector(45, 0, 12);
  EXPECT_NEAR(l[1], 8.485281f, 1e-4);
  struct Case {
    float from, step, to;
  } cases[] = {{178, 5, -175}, {-178, -5, 175}, {0, 2, 2}};
  for (const auto& c : cases) {
    M.Observer_Rotation = c.from, M.Step_Angle = c.step;
    Model3D_Animation_Step();
    EXPECT_FLOAT_EQ(M.Observer_Rotation, c.to);
  }
  // A drag over the whole width turns by 180 degrees; up the whole height
  // stops at -89.9.
  M.Observer_Rotation = -45, M.Observer_Elevation = 22.5f, M.Previous_X = 1200, M.Previous_Y = 0;
  Model3D_Drag_Step(0, 800);
  EXPECT_FLOAT_EQ(M.Observer_Rotation, 135);
  EXPECT_FLOAT_EQ(M.Observer_Elevation, -89.9f);
  struct Name {
    std::string in, out;
  } names[] = {{"model", "model.w3d"}, {"model.txt", "model.w3d"}, {"model.", "model.w3d"},
               {"data.set/run12", "data.set/run12.w3d"}};
  for (const auto& n : names) EXPECT_EQ(W3d_Name(n.in), n.out);
}

TEST(Model3D, SurfaceGeometryOfTheGrid) {
  Plot_State S;
  for (int k = 0; k < 4; ++k) {
    auto p = pattern(steps(1, 10, 10), 0, static_cast<float>(k));
    for (int i = 0; i < 10; ++i) p.y[static_cast<std::size_t>(i)] = static_cast<float>(i + 10 * k);
    add(S, p);
  }
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 11, 1, 4, st, m);
  ASSERT_EQ(st, 0) << m;
  Model3D().Scale_X = Model3D().Scale_Y = Model3D().Scale_Z = 1;
  Build_Model3D(S);
  const auto& model = wkit::current_model();
  ASSERT_GE(model.vertices.size(), 40u);
  EXPECT_EQ(std::count_if(model.facets.begin(), model.facets.end(), [](const auto& f) { return f.material == 1; }), 27);
  EXPECT_NEAR(model.vertices[0][0], -1.5f, 1e-5);       // first point, first pattern
  EXPECT_NEAR(model.vertices[0][1], -2.5f / 3, 1e-5);   // the lowest intensity at the base
  EXPECT_NEAR(model.vertices[0][2], -1.0f, 1e-5);       // the first pattern at the back
  EXPECT_NEAR(model.vertices[39][1], 5.0f / 3, 1e-5);   // the highest at 2H/3
  EXPECT_NEAR(model.vertices[39][2], 1.0f, 1e-5);
  // The low-pass filter keeps the ends of every line.
  const float corner = Patterns_Grid().Grid_Z[0];
  LowPass_Model3D();
  EXPECT_FLOAT_EQ(Patterns_Grid().Grid_Z[0], corner);
}

// The x ticks are the first x, its quarters to the last and the last itself,
// each in F20.1; with four profiles only the outer z ticks carry values.
TEST(Model3D, TickLabelsOfTheAxes) {
  Plot_State S;
  ASSERT_TRUE(grid_of_profiles(S, 4));
  // A last x whose F20.1 differs from that of first + (last - first).
  auto& G = Patterns_Grid();
  G.Grid_X.front() = 8.1f, G.Grid_X.back() = 59.95f;
  Build_Model3D(S);
  const auto& texts = wkit::current_model().texts;
  ASSERT_GE(texts.size(), 11u);
  const auto f1 = [](float v) { return text::strip(fortran_io::write_F(v, 20, 1)); };
  const std::vector<std::string> x_ticks{texts[0].text, texts[1].text, texts[2].text, texts[3].text, texts[4].text};
  EXPECT_EQ(x_ticks, (std::vector<std::string>{"8.1", f1(8.1f + 0.25f * (59.95f - 8.1f)),
                                               f1(8.1f + 0.5f * (59.95f - 8.1f)),
                                               f1(8.1f + 0.75f * (59.95f - 8.1f)), f1(59.95f)}));
  const std::vector<std::string> z_ticks{texts[6].text, texts[7].text, texts[8].text, texts[9].text, texts[10].text};
  EXPECT_EQ(z_ticks, (std::vector<std::string>{f1(G.Grid_Y[3]), "", "", "", f1(G.Grid_Y[0])}));
}

// With five profiles every z tick carries its value; rods, labels and titles
// lie on the base plane where the model puts them (all scales 1).
TEST(Model3D, AxesAndLabelsOnTheBasePlane) {
  Plot_State S;
  ASSERT_TRUE(grid_of_profiles(S, 5));
  auto& M = Model3D();
  M.Scale_X = M.Scale_Y = M.Scale_Z = 1;
  M.Model_Colour = 160 + 256 * 50 + 65536 * 192;
  Build_Model3D(S);
  const auto& model = wkit::current_model();
  const auto& G = Patterns_Grid();
  const float base = -2.5f / 3;
  ASSERT_EQ(model.texts.size(), 12u);
  const auto f1 = [](float v) { return text::strip(fortran_io::write_F(v, 20, 1)); };
  // z ticks from the front (U/2) to the back: v(m), v(3m/4), v(m/2), v(m/4), v(1), m = 5.
  const std::vector<std::string> z_ticks{model.texts[6].text, model.texts[7].text, model.texts[8].text,
                                         model.texts[9].text, model.texts[10].text};
  EXPECT_EQ(z_ticks, (std::vector<std::string>{f1(G.Grid_Y[4]), f1(G.Grid_Y[2]), f1(G.Grid_Y[1]), f1(G.Grid_Y[0]),
                                               f1(G.Grid_Y[0])}));
  struct Place {
    std::size_t text;
    float x, z;
    wkit::TextAlign3d align;
  } places[] = {{0, -1.5f, 1.25f, wkit::TextAlign3d::Centre}, {2, 0, 1.25f, wkit::TextAlign3d::Centre},
                {5, 0, 1.4f, wkit::TextAlign3d::Centre},     {6, -1.68f, 1, wkit::TextAlign3d::Right},
                {10, -1.68f, -1, wkit::TextAlign3d::Right},  {11, -2.1f, 0, wkit::TextAlign3d::Centre}};
  for (const auto& p : places) {
    const auto o = wkit::transform_point(model.texts[p.text].matrix, 0, 0, 0);
    EXPECT_NEAR(o[0], p.x, 1e-4) << p.text;
    EXPECT_NEAR(o[1], base, 1e-4) << p.text;
    EXPECT_NEAR(o[2], p.z, 1e-4) << p.text;
    EXPECT_EQ(model.texts[p.text].align, p.align) << p.text;
    EXPECT_EQ(model.texts[p.text].material, 6) << p.text;
  }
  EXPECT_EQ(model.texts[11].text, "Temperature");
  // The rods: after the 50 surface vertices, the x axis at z = 1.1, then the z axis at x = -1.65.
  const std::size_t surface = 50, rod = (model.vertices.size() - surface) / 2;
  for (std::size_t k = surface; k < model.vertices.size(); ++k) {
    const auto& v = model.vertices[k];
    EXPECT_NEAR(v[1], base, 0.0251f) << k;
    if (k < surface + rod) {
      EXPECT_NEAR(v[2], 1.1f, 0.0251f) << k;
      EXPECT_LE(std::fabs(v[0]), 1.5f + 1e-5f) << k;
    } else {
      EXPECT_NEAR(v[0], -1.65f, 0.0251f) << k;
      EXPECT_LE(std::fabs(v[2]), 1.0f + 1e-5f) << k;
    }
  }
  const std::vector<unsigned> materials(model.materials.begin(), model.materials.begin() + 6);
  EXPECT_EQ(materials, (std::vector<unsigned>{160 + 256 * 50 + 65536 * 192, 30 + 256 * 212 + 65536 * 192, 192,
                                              256 * 192, 65536 * 192, 0}));
  EXPECT_EQ(model.max_vertices, 150);
  EXPECT_EQ(model.max_facets, 450);
}

}  // namespace

namespace {

// The main window with its menus, as the program opens it, for the model
// window's tests: whichever test of the run came first, the window is there
// and the model's menus and dialogs are known.
void open_model_main_window() {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  Register_Tables();
  Register_Graphics_Tables();
  if (!wkit::window_exists(0)) {
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot")) << wkit::error_text();
  }
}

}  // namespace

// A polar plot draws its scales in the style of the x scale: bold and plain
// give different pictures.
// The model window's status bar: parts 1 to 4 hold 45, 15, 15 and 15 % of
// its width, also after the window is resized.
TEST(Model3D, StatusBarPartsKeepTheirSharesWhenTheWindowIsResized) {
  open_model_main_window();
  Plot_State S;
  ASSERT_TRUE(grid_of_profiles(S, 4));
  S.Plot_Mode = "multi";
  std::map<std::string, std::vector<int>> widths;
  // The window's number is the kit's to give: the resize takes it from the
  // model once the window is open.
  wkit::set_script_probe([&](const std::string& name) {
    const int w = Model3D().Win_Model3D;
    if (name == "resize") {
      EXPECT_TRUE(wkit::window_resize(w, 1400, 600)) << wkit::error_text();
      return;
    }
    for (int part = 1; part <= 4; ++part) widths[name].push_back(wkit::status_bar_part_width(w, part));
    widths[name].push_back(wkit::window_width(w));
  });
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("probe opened\nprobe resize\nprobe wide\nmenu 40041\n", steps, why)) << why;
  wkit::set_script(steps);
  Model3D_Main(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::set_script_probe({});
  for (const char* name : {"opened", "wide"}) {
    const auto& w = widths[name];
    ASSERT_EQ(w.size(), 5u) << name;
    const double width = w[4];
    EXPECT_NEAR(w[0], 0.45 * width, 0.02 * width) << name;
    for (int part = 1; part < 4; ++part) EXPECT_NEAR(w[part], 0.15 * width, 0.02 * width) << name << " part " << part + 1;
  }
  EXPECT_GT(widths["wide"][0], widths["opened"][0] + 200);
}

// The model's scale factors: 0.2 and 5.0 are taken, 0.19 in one field
// refuses all three; "Save as..." only points to the W3D option.
TEST(Model3D, ScaleFactorsAndSaveMessage) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  Register_Graphics_Tables();
  Plot_State S;
  ASSERT_TRUE(grid_of_profiles(S, 4));
  auto& M = Model3D();
  M.Scale_X = M.Scale_Y = M.Scale_Z = 1;
  const auto run = [](const std::string& text, const std::function<void()>& call) {
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(text, steps, why)) << why;
    wkit::set_script(steps);
    call();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  };
  run("field 1308 131 0.2\nfield 1309 131 5.0\nfield 1310 131 2.5\nbutton 1 131\n", [&] { Scale_Model3D(S); });
  EXPECT_NEAR(M.Scale_X, 0.2f, 1e-6);
  EXPECT_NEAR(M.Scale_Y, 5.0f, 1e-6);
  EXPECT_NEAR(M.Scale_Z, 2.5f, 1e-6);
  run("field 1308 131 1\nfield 1309 131 0.19\nfield 1310 131 1\nbutton 1 131\nbox 1 Invalid value\n",
      [&] { Scale_Model3D(S); });
  EXPECT_NEAR(M.Scale_X, 0.2f, 1e-6);
  EXPECT_NEAR(M.Scale_Z, 2.5f, 1e-6);
  run("box 1 please use the W3D option\n", [&] { Save_Model3D_Message(S); });
}

// Within the open model window: the observer preview fills the position
// texts of its dialog and the rotation and elevation parts of the status
// bar; the info and about dialogs come up modal and close.
TEST(Model3D, PreviewInfoAndAboutInTheOpenWindow) {
  open_model_main_window();
  Plot_State S;
  ASSERT_TRUE(grid_of_profiles(S, 4));
  S.Plot_Mode = "multi";
  std::string rotation, elevation, x_text, light_y;
  std::vector<std::string> previews;
  wkit::set_script_probe([&](const std::string&) {
    auto& M = Model3D();
    ASSERT_TRUE(wkit::WDialogLoad(123));
    M.Observer_Rotation = 12.5f, M.Observer_Elevation = -30;
    Set_Observer_Vector();
    Draw_Observer_Preview();
    rotation = wkit::status_bar_text(M.Win_Model3D, 3);
    elevation = wkit::status_bar_text(M.Win_Model3D, 4);
    wkit::WDialogSelect(123);
    wkit::WDialogGetString(1268, x_text);
    previews.push_back(wkit::dialog_image_file(1311));
    wkit::WDialogUnload(123);
    ASSERT_TRUE(wkit::WDialogLoad(130));
    Draw_Light_Preview();
    wkit::WDialogSelect(130);
    wkit::WDialogGetString(1272, light_y);
    previews.push_back(wkit::dialog_image_file(1045));
    wkit::WDialogUnload(130);
    Info_Model3D();
    About_Model3D(S);
  });
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("probe open\nbutton 1 132\nbutton 1 103\nmenu 40041\n", steps, why)) << why;
  wkit::set_script(steps);
  Model3D_Main(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::set_script_probe({});
  EXPECT_EQ(rotation, " Rotation :    12.50");
  EXPECT_EQ(elevation, " Elevation :   -30.00");
  const auto o = Position_Vector(-30, 12.5f, 20);
  EXPECT_EQ(text::strip(x_text), text::strip(fortran_io::write_F(o[0], 8, 2)));
  EXPECT_EQ(text::strip(light_y), "8.49");
  // Both pictures were shown, and the files that brought them are gone.
  ASSERT_EQ(previews.size(), 2u);
  for (const auto& f : previews) {
    EXPECT_FALSE(f.empty());
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
}

// The trackbars of the light and observer dialogs under their captions,
// between the texts of their ends.
TEST(Model3D, ControlDialogsNameTheirTrackbarsAndTheirEnds) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  Register_Graphics_Tables();
  const struct {
    int dialog;
    std::vector<std::pair<int, std::string>> texts;
  } dialogs[] = {{130, {{1320, "Ang. Elevation"}, {1321, "-90"}, {1322, "+90"}, {1323, "Ang. Rotation"},
                        {1324, "-180"}, {1325, "+180"}}},
                 {123, {{1320, "Ang. Elevation"}, {1323, "Ang. Rotation"}, {1326, "Distance"}, {1327, "2"}, {1328, "30"}}}};
  for (const auto& d : dialogs) {
    ASSERT_TRUE(wkit::WDialogLoad(d.dialog)) << d.dialog;
    wkit::WDialogSelect(d.dialog);
    for (const auto& [id, want] : d.texts) {
      std::string got;
      wkit::WDialogGetString(id, got);
      EXPECT_EQ(text::strip(got), want) << d.dialog << " field " << id;
    }
    wkit::WDialogUnload(d.dialog);
  }
}

TEST(GenericFile, PolarScalesTakeTheirStyle) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  const std::string f = temp_file("polar.gdf", "N_PLOTS 1\nPLOT_TYPE polar\n{/ r\nN_POINTS 4\n1 0\n2 90\n3 180\n4 270\n/}\n");
  std::string m;
  ASSERT_TRUE(Read_Generic_Data_File(f, m)) << m;
  ASSERT_EQ(Generic().Gen_Plot_Type, "polar");
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  Generic().Gen_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 500, 500, "polar");
  ASSERT_GE(Generic().Gen_Window, 0);
  Plot_State S;
  std::vector<std::string> shots;
  for (int style : {1, 2}) {
    S.Prefs.G2D_Scale[0].Style = style;
    S.Prefs.G2D_Scale[0].Size = 20;
    Draw_Generic_Plot(S);
    shots.push_back(temp_file("polar_" + std::to_string(style) + ".png", ""));
    wkit::WindowSelect(Generic().Gen_Window);
    ASSERT_TRUE(wkit::save_picture(shots.back()));
  }
  std::ifstream a(shots[0], std::ios::binary), b(shots[1], std::ios::binary);
  const std::string pa((std::istreambuf_iterator<char>(a)), {}), pb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_FALSE(pa.empty());
  EXPECT_TRUE(pa != pb) << "bold and plain scales drew the same picture";
  wkit::WindowCloseChild(Generic().Gen_Window);
  Generic().Gen_Window = -1;
}

// A failed read leaves counts that promise more curves or points than the
// value tables hold (N_PLOTS above the blocks, or above 40): a redraw then
// shows what the tables hold and nothing read from past their ends.
TEST(GenericFile, FailedReadRedrawsWhatTheTablesHold) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  Init_Generic_Graphics();
  Generic().Gen_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 500, 400, "failed");
  ASSERT_GE(Generic().Gen_Window, 0);
  Plot_State S;
  const std::string block = "{/ a\nN_POINTS 3\n1 1\n2 3\n3 2\n/}\n";
  auto read = [](const std::string& name, const std::string& body) {
    std::string m;
    return Read_Generic_Data_File(temp_file(name, body), m);
  };
  auto picture = [&](const std::string& name) {
    for (const char* kind : {"polyl", "histo", "polar"}) Generic().Gen_Plot_Type = kind, Draw_Generic_Plot(S);
    Generic().Gen_Plot_Type = "polyl";
    Draw_Generic_Plot(S);
    const std::string f = temp_file(name, "");
    wkit::WindowSelect(Generic().Gen_Window);
    EXPECT_TRUE(wkit::save_picture(f));
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // Two curves, the second far above, then one curve in the same tables.
  ASSERT_TRUE(read("two.gdf", "N_PLOTS 2\n" + block + "{/ b\nN_POINTS 3\n1 1000\n2 2000\n3 3000\n/}\n"));
  ASSERT_TRUE(read("one.gdf", "N_PLOTS 1\n" + block));
  const std::string one = picture("one.png");
  EXPECT_FALSE(one.empty());
  ASSERT_FALSE(read("short.gdf", "N_PLOTS 2\n" + block));
  EXPECT_EQ(Generic().Gen_N_Plots, 2);
  EXPECT_TRUE(picture("short.png") == one) << "a curve the tables do not hold was drawn";
  ASSERT_FALSE(read("many.gdf", "N_PLOTS 50\n" + block));
  EXPECT_EQ(Generic().Gen_N_Plots, 50);
  EXPECT_TRUE(picture("many.png") == one) << "fifty curves promised, one held";
  wkit::WindowCloseChild(Generic().Gen_Window);
  Generic().Gen_Window = -1;
}

// The title and the legends of a generic plot keep their leading blanks
// (only trailing ones go): a title typed after blanks stands further right.
TEST(GenericFile, TitleKeepsItsLeadingBlanks) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  const std::string f = temp_file("lead.gdf", "N_PLOTS 1\nPLOT_TYPE polyl\n{/ c\nN_POINTS 3\n1 1\n2 4\n3 9\n/}\n");
  std::string m;
  ASSERT_TRUE(Read_Generic_Data_File(f, m)) << m;
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  Generic().Gen_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 500, 500, "lead");
  ASSERT_GE(Generic().Gen_Window, 0);
  Plot_State S;
  for (int k = 0; k < 2; ++k) S.Prefs.G2D_Text[static_cast<std::size_t>(k)].Position = 2;  // left
  std::vector<std::string> shots;
  for (const char* title : {"Volume   ", "        Volume"}) {
    Generic().Gen_Title = title;
    Generic().Gen_Legend_X = title;
    Draw_Generic_Plot(S);
    shots.push_back(temp_file("lead_" + std::to_string(shots.size()) + ".png", ""));
    wkit::WindowSelect(Generic().Gen_Window);
    ASSERT_TRUE(wkit::save_picture(shots.back()));
  }
  std::ifstream a(shots[0], std::ios::binary), b(shots[1], std::ios::binary);
  const std::string pa((std::istreambuf_iterator<char>(a)), {}), pb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_FALSE(pa.empty());
  EXPECT_TRUE(pa != pb) << "leading blanks of the title were dropped";
  wkit::WindowCloseChild(Generic().Gen_Window);
  Generic().Gen_Window = -1;
}

// The plots dialog of a sequential file: the y ticks are taken at each
// change, so a cancelled dialog shows them again when it is reopened
// without reading the file anew; a change in the x column clears the x
// ticks kept, so after a cancel no x quantity is ticked.
TEST(SequentialFile, YTicksOfACancelledDialogComeBack) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  std::string body;
  for (int b = 1; b <= 2; ++b)
    body += "NEW_REFINEMENT run\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 " + std::to_string(100 * b) +
            "\nGLOBAL_CHI_2 1.5\n1 R: 5 1\n1 V: 100 1\n1 W: 50 1\n1 Scale 1.5 0.01\n";
  const std::string f = temp_file("ticks.seq", body);
  Plot_State S;
  Register_Graphics_Tables();
  auto run = [](const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  };
  int y3 = -1, x1 = -1, x2 = -1;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(175);
    wkit::WGridGetCellCheckBox(1634, 1, 3, y3);
    wkit::WGridGetCellCheckBox(1633, 1, 1, x1);
    wkit::WGridGetCellCheckBox(1633, 1, 2, x2);
  });
  std::string m;
  run("cell 1634 175 1 3 1\ncell 1633 175 1 2 1\nbutton 2 175\n");
  EXPECT_FALSE(Read_Sequential_File(S, f, true, m));
  run("probe ticks\nbutton 2 175\n");
  EXPECT_FALSE(Read_Sequential_File(S, f, false, m));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  wkit::end_script();
  EXPECT_EQ(y3, 1);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 0);
}

// The plots dialog: one x quantity at most, at most 40 curves (the 41st
// tick is undone with its message), Histogram greys the E and M columns.
TEST(SequentialFile, OneXQuantityAndFortyCurvesAtMost) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  std::string body;
  for (int b = 1; b <= 3; ++b) {
    body += "NEW_REFINEMENT run\nNUMPAR 40\nN_PATT 1\nNPHASE 1\nPARVAL 1 " + std::to_string(100 * b) +
            "\nGLOBAL_CHI_2 " + std::to_string(b) + ".5\n1 R: 5 1\n1 V: 100 1\n1 W: 50 1\n";
    for (int p = 1; p <= 40; ++p) body += std::to_string(p) + " P" + std::to_string(p) + " " + std::to_string(p) + " 0.1\n";
  }
  const std::string f = temp_file("forty.seq", body);
  Plot_State S;
  Register_Graphics_Tables();
  std::string steps = "cell 1633 175 1 2 1\n";
  for (int r = 1; r <= 41; ++r) steps += "cell 1634 175 1 " + std::to_string(r) + " 1\n";
  steps += "box 1\nfield 1639 175 1\nprobe state\nbutton 1 175\n";
  int x1 = -1, x2 = -1, y41 = -1;
  wkit::FieldState e = wkit::FieldState::Enabled, mk = wkit::FieldState::Enabled;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(175);
    wkit::WGridGetCellCheckBox(1633, 1, 1, x1);
    wkit::WGridGetCellCheckBox(1633, 1, 2, x2);
    wkit::WGridGetCellCheckBox(1634, 1, 41, y41);
    e = wkit::grid_cell_state(1634, 3, 1), mk = wkit::grid_cell_state(1634, 4, 1);
  });
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
  wkit::set_script(s);
  std::string m;
  EXPECT_TRUE(Read_Sequential_File(S, f, true, m)) << m;
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  wkit::end_script();
  EXPECT_EQ(x1, 0);  // the second x tick took the first one's place
  EXPECT_EQ(x2, 1);
  EXPECT_EQ(y41, 0);
  EXPECT_EQ(e, wkit::FieldState::ReadOnly);
  EXPECT_EQ(mk, wkit::FieldState::ReadOnly);
  ASSERT_FALSE(S.Shown_Boxes.empty());
  EXPECT_EQ(S.Shown_Boxes.back(), "Maximum number of curves attained!");
  const auto& G = Generic();
  EXPECT_EQ(G.Gen_Plot_Type, "histo");
  EXPECT_EQ(G.Gen_N_Plots, 40);
  EXPECT_EQ(G.Gen_N_Points[39], 3);
  EXPECT_FLOAT_EQ(G.x(2, 0), 3.5f);   // Global Chi**2 of block 3 on the x axis
  EXPECT_FLOAT_EQ(G.x(2, 39), 3.5f);  // in every column
  EXPECT_FLOAT_EQ(G.y(1, 0), 200);    // curve 1: the temperature
  EXPECT_EQ(text::rtrim(G.Gen_Curve_Name[39]), "P35");
  EXPECT_FLOAT_EQ(G.y(0, 39), 35);
  EXPECT_FLOAT_EQ(G.err(0, 39), 0.1f);
}

// A quantity's name is shown in the grids as its first 50 characters.
TEST(SequentialFile, NamesOfFiftyCharacters) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  const std::string longname(60, 'N');
  const std::string f = temp_file("long.seq", "NEW_REFINEMENT run\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 300\n"
                                              "GLOBAL_CHI_2 1.5\n1 R: 5 1\n1 V: 100 1\n1 W: 50 1\n1 " +
                                                  longname + " 1.5 0.01\n");
  Plot_State S;
  Register_Graphics_Tables();
  std::string x6, y6;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(175);
    wkit::WGridGetCellString(1633, 2, 6, x6);
    wkit::WGridGetCellString(1634, 2, 6, y6);
  });
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("probe names\ncell 1634 175 1 6 1\nbutton 1 175\n", s, why)) << why;
  wkit::set_script(s);
  std::string m;
  EXPECT_TRUE(Read_Sequential_File(S, f, true, m)) << m;
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  wkit::end_script();
  EXPECT_EQ(text::rtrim(x6), longname.substr(0, 50));
  EXPECT_EQ(text::rtrim(y6), longname.substr(0, 50));
  EXPECT_EQ(text::rtrim(Generic().Gen_Curve_Name[0]), longname.substr(0, 40));
}

// The title and axis legends typed in the plots dialog are kept as their
// first 132 characters; shorter ones as typed.
TEST(SequentialFile, TitleAndLegendsOf132Characters) {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  const std::string f = temp_file("titles.seq", "NEW_REFINEMENT run\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2 300\n"
                                                "GLOBAL_CHI_2 1.5\n1 R: 5 1\n1 V: 100 1\n1 W: 50 1\n1 P 1.5 0.01\n");
  Plot_State S;
  Register_Graphics_Tables();
  const std::string title = std::string(100, 'T') + std::string(50, 'U');
  const std::string x_legend = std::string(140, 'X');
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("field 1635 175 " + title + "\nfield 1636 175 " + x_legend +
                                     "\nfield 1637 175 Cell volume\ncell 1634 175 1 2 1\nbutton 1 175\n",
                                 s, why))
      << why;
  wkit::set_script(s);
  std::string m;
  EXPECT_TRUE(Read_Sequential_File(S, f, true, m)) << m;
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(Generic().Gen_Title, title.substr(0, 132));
  EXPECT_EQ(Generic().Gen_Legend_X, x_legend.substr(0, 132));
  EXPECT_EQ(text::rtrim(Generic().Gen_Legend_Y), "Cell volume");
}

namespace {

std::string picture_of_main(const std::string& name) {
  const std::string f = temp_file(name + ".png", "");
  wkit::WindowSelect(0);
  EXPECT_TRUE(wkit::save_picture(f));
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void open_main_window() {
  ASSERT_TRUE(platform::set_env("QT_QPA_PLATFORM", "offscreen") && wkit::WInitialise());
  if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 600, 400, 0, "plot");
  ASSERT_TRUE(wkit::window_exists(0));
}

}  // namespace

namespace {

// The main window's picture as SVG text (empty when the export fails).
std::string main_window_svg(const std::string& name) {
  const std::string f = temp_file(name, "");
  wkit::WindowSelect(0);
  if (!wkit::export_picture(f, wkit::ExportKind::Svg)) return {};
  std::ifstream in(f);
  std::string svg((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(f);
  return svg;
}

}  // namespace

// The title keeps its leading blanks; the logarithmic map adds its suffix
// behind the trimmed title.
TEST(ContourMap, TitleKeepsItsLeadingBlanks) {
  open_main_window();
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 20, 1, 6, st, m);
  ASSERT_EQ(st, 0) << m;
  S.Prefs.Contour_Title = "  Runs map   ";
  S.Prefs.G2D_Text[0].Position = 3;
  for (const char* mode : {"graph2dcontour", "graph2dcontour_log"}) {
    S.Plot_Mode = mode;
    plot_graph2dcontour(S, 0, 20, 1, 6);
    const std::string want = S.Plot_Mode == "graph2dcontour" ? ">  Runs map" : ">  Runs map (Log-Scale)<";
    EXPECT_NE(main_window_svg(std::string(mode) + ".svg").find(want), std::string::npos) << mode;
  }
}

// The x title of the map follows its position; position 1 ("-none-")
// leaves it out, as it leaves out the title and the y title.
TEST(ContourMap, TitlesOfPositionOneAreLeftOut) {
  open_main_window();
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  Set_Axis_Legends(S, "2theta", false, "Angle of the runs");
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 20, 1, 6, st, m);
  ASSERT_EQ(st, 0) << m;
  S.Prefs.Contour_Title = "Runs map";
  S.Plot_Mode = "graph2dcontour";
  for (const int position : {3, 1}) {
    for (auto& t : S.Prefs.G2D_Text) t.Position = position;
    plot_graph2dcontour(S, 0, 20, 1, 6);
    const std::string svg = main_window_svg("titles" + std::to_string(position) + ".svg");
    for (const char* t : {">Runs map<", ">Angle of the runs<", ">Pattern<"})
      EXPECT_EQ(svg.find(t) != std::string::npos, position != 1) << position << " " << t;
  }
}

// The titles of the 3-D plot and of the surface keep their leading blanks.
TEST(Graph3D, TitlesKeepTheirLeadingBlanks) {
  open_main_window();
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 0, 20, 1, 6, st, m);
  ASSERT_EQ(st, 0) << m;
  S.Prefs.G3D_Title = "  Lines view  ";
  S.Prefs.Surf_Title = "  Surface view  ";
  for (const bool surface : {false, true}) {
    if (surface) plot_graph3dsurf(S, 0, 22);
    else plot_graph3d(S, 6, 0, 20, 0, 20, 0, 22);
    EXPECT_NE(main_window_svg(surface ? "surf.svg" : "lines.svg").find(surface ? ">  Surface view<" : ">  Lines view<"),
              std::string::npos)
        << surface;
  }
}

// The scale numbers of the 3-D lines are written in the plot's text size,
// the size of its title; only the axis titles are smaller.
TEST(Graph3D, ScaleNumbersInTheTextSize) {
  open_main_window();
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  S.Prefs.G3D_Title = "Lines view";
  plot_graph3d(S, 6, 0, 20, 0, 20, 0, 22);
  const std::string svg = main_window_svg("scales.svg");
  // The font size of the text element whose content is `t`.
  auto size_of = [&svg](const std::string& t) {
    const auto at = svg.find(">" + t + "<");
    if (at == std::string::npos) return std::string("(no text " + t + ")");
    const auto start = svg.rfind("<text", at);
    const auto f = svg.find("font-size=\"", start);
    if (f == std::string::npos || f > at) return std::string("(no size)");
    return svg.substr(f + 11, svg.find('"', f + 11) - f - 11);
  };
  const std::string title = size_of("Lines view");
  EXPECT_EQ(size_of("Patterns"), size_of(text::strip(Plot_X_Legend(S))));
  EXPECT_NE(size_of("Patterns"), title);
  EXPECT_EQ(size_of("20"), title);  // a number of the Y (x values) scale
}

// "Graph 3D" spans the x range of the 2-D view shown; turning the view
// then spans the data's whole extent, which a redraw keeps.
TEST(Graph3D, MenuTakesTheViewRangeAndTurningTheWholeExtent) {
  open_main_window();
  Plot_State S;
  for (int k = 0; k < 6; ++k) add(S, pattern(steps(0, 20, 41), 10.0f + k, 7));
  for (auto& p : S.ProfilePat) p.y_min = p.y_max = p.y.front();
  S.Plot_Mode = "multi";
  S.set_shown_view({5, 9, 0, 20});
  plot_graph3d(S, 6, 5, 9, 10, 15, 0, 22);
  const std::string view = main_window_svg("g3d_view.svg");
  plot_graph3d(S, 6, 0, 20, 10, 15, 0, 22);
  const std::string whole = main_window_svg("g3d_whole.svg");
  ASSERT_NE(view, whole);
  ASSERT_TRUE(Graphics_Command(S, Cmd_Graph3D));
  EXPECT_EQ(S.Plot_Mode, "graph3d");
  const std::string menu = main_window_svg("g3d_menu.svg");
  EXPECT_TRUE(menu == view) << "the menu's 3-D plot does not span the view's x range";
  Plot_Refresh(S);
  EXPECT_TRUE(main_window_svg("g3d_redraw.svg") == view) << "a redraw changes the x range";
  // One move right and one up with the button held: rotation 1, elevation 23.
  wkit::Message m;
  m.kind = wkit::MessageKind::ButtonDown, m.x = 100, m.y = 100;
  MouseMovement_graph3d(S, m);
  m.kind = wkit::MessageKind::MouseMove, m.x = 110, m.y = 110;
  MouseMovement_graph3d(S, m);
  m.kind = wkit::MessageKind::ButtonUp;
  MouseMovement_graph3d(S, m);
  plot_graph3d(S, 6, 0, 20, 10, 15, 1, 23);
  const std::string turned = main_window_svg("g3d_turned_direct.svg");
  Plot_Refresh(S);
  EXPECT_TRUE(main_window_svg("g3d_turned.svg") == turned) << "the turned view does not span the whole extent";
}

// The start picture shows the version and its date.
TEST(EmptyWindow, ShowsVersionAndDate) {
  open_main_window();
  Plot_State S;
  Draw_Empty_Window(S);
  const std::string a = picture_of_main("empty_a");
  S.Config.Program_Date = "July 2031";
  Draw_Empty_Window(S);
  const std::string b = picture_of_main("empty_b");
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a != b) << "the date is not drawn";
}

// The name and version in the corner take the small size of the Courier
// family and leave the font style of the drawing as it stood.
TEST(PrintFooter, KeepsTheFontStyle) {
  open_main_window();
  Plot_State S;
  wkit::WindowSelect(0);
  for (int style : {0, 1, 3}) {
    wkit::WGrTextFont(102, style, 0.02f, 0.04f);
    Draw_Window_Title(S);
    EXPECT_EQ(wkit::text_style(), style);
  }
}

// The background tool draws its points from two on: one point alone shows
// the plot as without any.
TEST(EditOverlay, BackgroundFromTwoPoints) {
  open_main_window();
  Plot_State S;
  add(S, pattern(steps(10, 100, 91), 5));
  S.set_shown_view({10, 100, 0, 10});
  S.Plot_Mode = "calculation";
  S.Overlay_Kind = 3;
  std::vector<std::string> shots;
  for (std::size_t n : {0u, 1u, 2u}) {
    S.Background_Points.clear();
    for (std::size_t k = 0; k < n; ++k) {
      S.Background_Points.emplace_back();
      S.Background_Points.back().x = 30.0f + 40.0f * static_cast<float>(k);
      S.Background_Points.back().y = 2.0f;
    }
    Plot_Refresh(S);
    shots.push_back(picture_of_main("bac_" + std::to_string(n)));
  }
  EXPECT_TRUE(shots[0] == shots[1]) << "one background point drawn";
  EXPECT_TRUE(shots[1] != shots[2]) << "two background points not drawn";
}

// A point of the editing tools is an ellipse three quarters as high as it
// is wide: dark blue over olive.
TEST(EditOverlay, PointMarkersAreFlatEllipses) {
  open_main_window();
  Plot_State S;
  add(S, pattern(steps(10, 100, 91), 5));
  S.set_shown_view({10, 100, 0, 10});
  S.Plot_Mode = "calculation";
  S.Overlay_Kind = 3;
  S.Background_Points.assign(2, {});
  S.Background_Points[0].x = 30, S.Background_Points[0].y = 2;
  S.Background_Points[1].x = 70, S.Background_Points[1].y = 8;
  ASSERT_TRUE(wkit::window_resize(0, 2400, 1600));  // markers of some pixels
  wkit::process_events();
  Plot_Refresh(S);
  // The point (30, 2) in graphics units, and the inner radius 0.005 of the x range.
  const float gx = 180 + (30 - 10) / 90.0f * 840, gy = 120 + 0.2f * 560, g = 0.005f * 840;
  double cx = 0, cy = 0, ex = 0, ey = 0;
  wkit::units_to_pixels(0, gx, gy, cx, cy);
  wkit::units_to_pixels(0, gx + g, gy, ex, ey);
  const double pr = ex - cx;
  ASSERT_GT(pr, 6.0);
  const long blue = 200L * 65536, olive = 128L + 256L * 128;
  EXPECT_EQ(wkit::picture_pixel(0, int(cx - 0.85 * pr), int(cy)), blue);
  EXPECT_EQ(wkit::picture_pixel(0, int(cx), int(cy + 0.85 * pr)), olive);
  wkit::window_resize(0, 600, 400);
  wkit::process_events();
}

// The 2-D plot drawn with given limits takes them as the view shown and
// draws what a redraw of that view draws.
TEST(ProfilePlot, Graph2DTakesItsLimits) {
  open_main_window();
  wkit::process_events();
  Plot_State S;
  add(S, pattern(steps(10, 100, 91), 5));
  S.Plot_Mode = "single";
  auto& st = S.Prefs.Profile_Styles[0];
  st.MarkerType = 2, st.MarkerSize = 10, st.MarkerColour = 255;  // red squares
  st.LineColour = 255 * 256;
  S.set_shown_view({20, 60, 0, 8});
  Plot_Refresh(S);
  const std::string view = picture_of_main("g2d_view");
  S.set_shown_view({10, 100, 0, 10});
  Plot_Refresh(S);
  ASSERT_TRUE(picture_of_main("g2d_whole") != view);
  plot_graph2d(S, S.nperfiles, 20, 60, 0, 8);
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 20);
  EXPECT_FLOAT_EQ(S.Plot_Ymax, 8);
  EXPECT_TRUE(picture_of_main("g2d_direct") == view) << "the limits are not those drawn";
}

// The fit tool draws its range and peaks until a fit is done; its results
// are then shown without them.
TEST(EditOverlay, FitPointsUntilTheFitIsDone) {
  open_main_window();
  Plot_State S;
  add(S, pattern(steps(10, 100, 91), 5));
  S.set_shown_view({10, 100, 0, 10});
  S.Plot_Mode = "calculation";
  S.Overlay_Kind = 1;
  const auto shot = [&](const std::string& name) {
    Plot_Refresh(S);
    return picture_of_main(name);
  };
  const std::string none = shot("fit_none");
  S.Fit_Range = {20, 2, 80, 3, true, true};
  Fit_Peak p;
  p.position = 50, p.height = 8, p.Selected = true;
  S.Fit_Peak_List = {p};
  Fit_State().Peak_Fit_Done = false;
  const std::string picked = shot("fit_picked");
  Fit_State().Peak_Fit_Done = true;
  const std::string done = shot("fit_done");
  Fit_State().Peak_Fit_Done = false;
  // The overlay drawn on its own over the plain plot gives the same picture.
  S.Overlay_Kind = 0;
  Plot_Refresh(S);
  Draw_Fit_Overlay(S);
  EXPECT_TRUE(picture_of_main("fit_alone") == picked) << "the fit overlay alone differs";
  EXPECT_TRUE(picked != none) << "the picked range and peak are not drawn";
  EXPECT_TRUE(done == none) << "the picked points are drawn over a finished fit";
}

// The ticks of a profile result are drawn only when it names phases: a
// result without phases leaves its reflections unmarked, even with tick
// rows left from an earlier plot.
TEST(ProfilePlot, TicksOnlyForAResultWithPhases) {
  open_main_window();
  for (const int phases : {0, 1}) {
    SCOPED_TRACE(phases);
    Plot_State S;
    Diffraction_Pattern p = pattern(steps(10, 100, 91), 5);
    p.y_min = 5, p.y_max = 5;
    PRF_Reflections r;
    r.Kind = "PRF";
    r.Num_Phases = phases, r.Num_Reflections = 3;
    r.ref_pos = {30, 50, 70};
    r.Refl_Phase = {1, 1, 1};
    r.hkl_code = {1, 1, 1};
    r.ref_label = {"(1 0 0)", "(1 1 0)", "(1 1 1)"};
    add(S, p, r);
    S.ProfilePRFloaded = true, S.ProfilePRFactive = 1;
    S.Plot_Mode = "single";
    S.set_shown_view({10, 100, -5, 10});
    Set_Tick_Band(S, 0, 10, 1);
    S.Refl_NPhases = 1;
    Build_Tick_Rows(S, S.Refl_BandHeight);
    S.Ops.PRF_ShowDiff = false;
    S.Prefs.PRF_Refl.Colour = 255, S.Prefs.PRF_Refl.Width = 3;
    S.Ops.PRF_ShowRefl = false;
    Plot_Refresh(S);
    const std::string without = picture_of_main("ticks_off");
    S.Ops.PRF_ShowRefl = true;
    Plot_Refresh(S);
    const std::string with = picture_of_main("ticks_on");
    EXPECT_EQ(with != without, phases > 0) << "ticks drawn or left out wrongly";
  }
}

// The first profile's y legend becomes the plot's with its leading blanks,
// less its trailing ones; a profile result keeps the legend it has.
TEST(ProfilePlot, YLegendOfTheFirstProfile) {
  open_main_window();
  for (const bool result : {false, true}) {
    Plot_State S;
    Diffraction_Pattern p = pattern(steps(10, 100, 91), 5);
    p.legend_y = "  Counts per step   ";
    PRF_Reflections r;
    r.Kind = result ? "PRF" : "DATA";
    add(S, p, r);
    S.ProfilePRFloaded = result, S.ProfilePRFactive = result ? 1 : 0;
    S.Plot_Mode = "single";
    S.set_shown_view({10, 100, 0, 10});
    S.Xspace.Plot_YLegend = "Intensity (arb. units)";
    Plot_Refresh(S);
    EXPECT_EQ(S.Xspace.Plot_YLegend, result ? "Intensity (arb. units)" : "  Counts per step") << result;
  }
}

// A profile result whose entry draws its calculated curve (a Rietveld data
// file fitted in place) keeps that curve while the result's own calculated
// curve is switched off; hidden, it draws neither.
TEST(ProfilePlot, ResultKeepsTheCalculatedCurveOfItsEntry) {
  open_main_window();
  Plot_State S;
  Diffraction_Pattern p = pattern(steps(10, 100, 91), 5);
  p.y_calc.assign(p.y.size(), 8);
  PRF_Reflections r;
  r.Kind = "PRF";
  add(S, p, r);
  S.ProfilePRFloaded = true, S.ProfilePRFactive = 1;
  S.Plot_Mode = "single";
  S.set_shown_view({10, 100, 0, 10});
  S.Prefs.PRF_Calc.Colour = 255;
  S.Ops.PRF_ShowYcal = S.Ops.PRF_ShowDiff = S.Ops.PRF_ShowBackg = S.Ops.PRF_ShowRefl = false;
  auto shot = [&](bool own, bool shown, const std::string& name) {
    S.Ops.Profile_ShowYcal[0] = own;
    S.Ops.Profile_Shown.assign(1, shown);
    Plot_Refresh(S);
    return picture_of_main(name);
  };
  EXPECT_TRUE(shot(true, true, "own_on") != shot(false, true, "own_off")) << "the entry's curve is not drawn";
  EXPECT_TRUE(shot(true, false, "own_hidden") == shot(false, false, "own_hidden_off"));
}
