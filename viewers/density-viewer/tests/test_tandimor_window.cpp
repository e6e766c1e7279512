// The window program: its own rules, and the graphics window's commands and
// dialogs driven through the kit's script on a small map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "platform/os.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

using Tandimor::Export_Name;
using Tandimor::Viewer_State;

TEST(TandimorWindow, ExportNameReplacesWhatFollowsTheFirstDotOfTheFileName) {
  const struct {
    const char *chosen, *ext, *name;
  } cases[] = {
      {"cu", "ps", "cu.ps"},
      {"cu.wmf", "ps", "cu.ps"},
      {"run.1.x", "ps", "run.ps"},
      {"my.maps/cu", "ps", "my.maps/cu.ps"},
      {"my.maps/cu.asc", "wmf", "my.maps/cu.wmf"},
      {"/a.b/c.d/map", "asc", "/a.b/c.d/map.asc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Export_Name(c.chosen, c.ext), c.name) << c.chosen;
}

// A 20^3 map of a 10 A cubic cell: a Gaussian blob at the centre, a smaller
// one at (0.2, 0.2, 0.2); one atom on each and a peak.
Viewer_State blob_state() {
  Viewer_State S;
  auto& M = S.Map;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, M.Cell);
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", M.SpaceGroup);
  TELK_Atoms::Allocate_Atom_List(3, M.Atoms);
  const char* labels[] = {"O1", "O2", "pk1"};
  const float at[3][3] = {{0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {0.5f, 0.2f, 0.5f}};
  for (int i = 0; i < 3; ++i) {
    M.Atoms.Atoms[i].Label = labels[i];
    M.Atoms.Atoms[i].Coord = {at[i][0], at[i][1], at[i][2]};
  }
  const int n = 20;
  M.Grid_Divisions = {n, n, n};
  M.Density_Map.resize(n * n * n);
  double sum = 0, sum2 = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        auto g = [&](float c, float w) {
          const float x = i / 20.0f - c, y = j / 20.0f - c, z = k / 20.0f - c;
          return std::exp(-(x * x + y * y + z * z) * 100.0f / w);
        };
        const float v = 10.0f * g(0.5f, 1.0f) + 4.0f * g(0.2f, 0.5f);
        M.Density_Map[i + n * (j + n * k)] = v;
        sum += v, sum2 += double(v) * v;
      }
  M.Map_Mean = float(sum / (n * n * n));
  M.Map_Sigma = float(std::sqrt(sum2 / (n * n * n) - double(M.Map_Mean) * M.Map_Mean));
  M.Map_Title = "Two blobs";
  M.Map_Limits = {0, 1, 0, 1, 0, 1};
  M.Grid_Steps = {0.05f, 0.05f, 0.05f};
  Tandimor::Make_Limits_Map(M);
  S.Map_Loaded = true;
  S.Code_File = "blobs";
  return S;
}

class TandimorGraphics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (wkit::window_exists(0)) return;
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    Tandimor::Register_Viewer_Tables();
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 800, 600,
                                 30001, "Tandimor Program"));
    wkit::status_bar_parts(0, {300, 200, -1});
  }
  void SetUp() override {
    wkit::end_script();
    wkit::clear_messages();
    S = blob_state();
  }
  // The graphics window run on the script; the window is left with 40033.
  // A script that must stop at a step the window refuses (a disabled button).
  void run_refused(const std::string& steps, const std::string& why) {
    wkit::Script script;
    std::string bad;
    ASSERT_TRUE(wkit::parse_script(steps, script, bad)) << bad;
    wkit::set_script(script);
    Tandimor::Graphics_Window(S);
    EXPECT_TRUE(wkit::script_failed());
    EXPECT_NE(wkit::script_failure().find(why), std::string::npos) << wkit::script_failure();
    wkit::end_script();
  }
  void run(const std::string& steps) {
    wkit::Script script;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps + "menu 40033\n", script, why)) << why;
    wkit::set_script(script);
    Tandimor::Graphics_Window(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
  Viewer_State S;
};

TEST_F(TandimorGraphics, EveryDialogTableIsRegistered) {
  const auto ids = wkit::registered_dialogs();
  for (int d : {101, 107, 113, 108, 110, 112, 114, 117, 120, 121, 116, 102, 103, 104, 105, 106, 109, 115, 118})
    EXPECT_NE(std::find(ids.begin(), ids.end(), d), ids.end()) << "dialog " << d;
}

// Pictures of every dialog (into TELK_KEEP_PICTURES when it names a folder).
TEST_F(TandimorGraphics, EveryDialogIsDrawn) {
  const std::string dir = platform::get_env("TELK_KEEP_PICTURES").value_or(platform::current_directory());
  for (int d : {101, 107, 108, 110, 112, 113, 114, 117, 120, 121, 116}) {
    const std::string file = dir + "/tandimor-dialog" + std::to_string(d) + ".png";
    EXPECT_TRUE(wkit::save_dialog_picture(d, file)) << d << ": " << wkit::error_text();
    EXPECT_TRUE(platform::file_exists(file)) << file;
  }
}

// The metafile export writes SVG: its selector offers *.svg, not *.wmf.
TEST_F(TandimorGraphics, MetafileExportOffersWhatItWrites) {
  const std::string file = platform::current_directory() + "/blobs_metafile";
  std::remove((file + ".svg").c_str());
  run("menu 40041\nselector " + file + "\n");
  EXPECT_NE(wkit::last_selector_filter().find("*.svg"), std::string::npos) << wkit::last_selector_filter();
  EXPECT_EQ(wkit::last_selector_filter().find("wmf"), std::string::npos) << wkit::last_selector_filter();
  EXPECT_TRUE(platform::file_exists(file + ".svg"));
  // A chosen name with two dots keeps what stands before the first one.
  const std::string dots = platform::current_directory() + "/blobs_run";
  for (const char* e : {".asc", ".1.asc"}) std::remove((dots + e).c_str());
  run("menu 40043\nselector " + dots + ".1.txt\n");
  EXPECT_TRUE(platform::file_exists(dots + ".asc"));
  EXPECT_FALSE(platform::file_exists(dots + ".1.asc"));
}

TEST_F(TandimorGraphics, LevelsInDensityAndSigmaUnitsAndCancel) {
  // Sigma values 1 to 3: stored as densities; drawn between them.  The
  // count typed before the switch of units is set back; the one after it kept.
  run("menu 40047\nfield 1088 114 7\nfield 1180 114 1\nfield 1088 114 5\nfield 1089 114 1\nfield 1090 114 3\n"
      "button 1 114\n");
  const float s = S.Map.Map_Sigma;
  EXPECT_TRUE(S.Levels.User_Levels);
  EXPECT_TRUE(S.Levels.Use_Sigma);
  EXPECT_EQ(S.Levels.Level_Count, 5);
  EXPECT_NEAR(S.Levels.Level_Range[2], s, 1e-5);
  EXPECT_NEAR(S.Levels.Level_Range[3], 3 * s, 1e-5);
  const auto levels = Tandimor::Contour_Levels(S.Map, S.View, S.Levels);
  ASSERT_EQ(levels.size(), 5u);
  EXPECT_NEAR(levels.front(), s + 2 * s / 6, 1e-5);
  // Cancel after changes: everything back; a density range read as typed.
  const auto before = S.Levels.Level_Range;
  run("menu 40047\nfield 1088 114 7\nfield 1179 114 1\nfield 1089 114 -4\nbutton 2 114\n");
  EXPECT_EQ(S.Levels.Level_Count, 5);
  EXPECT_EQ(S.Levels.Level_Range, before);
  run("menu 40047\nfield 1179 114 1\nfield 1089 114 0.5\nfield 1090 114 8\nbutton 1 114\n");
  EXPECT_FALSE(S.Levels.Use_Sigma);
  EXPECT_FLOAT_EQ(S.Levels.Level_Range[0], 0.5f);
  EXPECT_FLOAT_EQ(S.Levels.Level_Range[1], 8.0f);
}

TEST_F(TandimorGraphics, StyleOnlyInTheContourLinesAndColoursFromTheChooser) {
  run_refused("menu 40074\nmenu 40047\nbutton 1244 114\n", "1244");
  S = blob_state();
  run("menu 40002\nselector 4013373\n");
  EXPECT_EQ(S.Settings.Background_Colour, 4013373);
  EXPECT_TRUE(S.Settings_Changed);
  // Cancelled: no change.
  run("menu 40003\nselector\n");
  EXPECT_EQ(S.Settings.Foreground_Colour, 16777215);
}

TEST_F(TandimorGraphics, FlatMapOffersNoSigmaUnits) {
  std::fill(S.Map.Density_Map.begin(), S.Map.Density_Map.end(), 1.0f);
  S.Map.Map_Sigma = 0.0f;
  Tandimor::Make_Limits_Map(S.Map);
  S.Levels.Use_Sigma = true;
  run("menu 40047\nbutton 1 114\n");
  EXPECT_FALSE(S.Levels.Use_Sigma);
  for (float l : Tandimor::Contour_Levels(S.Map, S.View, S.Levels)) EXPECT_TRUE(std::isfinite(l));
}

TEST_F(TandimorGraphics, ColoursAndLineTypesKeptThroughACancelledLevelsDialog) {
  run("menu 40047\nbutton 1243 114\nfield 1242 112 1\nfield 1224 112 0\nselector 255\nbutton 1 112\n"
      "button 1244 114\nfield 1246 117 3\nfield 1245 117 2\nfield 1248 117 1\nbutton 1 117\nbutton 2 117\n"
      "button 2 114\n");
  EXPECT_EQ(S.Settings.Colour_Set, 3);
  EXPECT_TRUE(S.User_Set_Defined);
  EXPECT_EQ(S.Settings.User_Colours[2], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(S.Settings.Level_Style[2][1], 2);  // dots
  EXPECT_EQ(S.Settings.Level_Style[2][2], 2);
  EXPECT_TRUE(S.Settings_Changed);
  EXPECT_FALSE(S.Levels.User_Levels);
}

TEST_F(TandimorGraphics, AddingLayersFoldedOrRefused) {
  run("menu 40048\nfield 1115 108 0.8\nfield 1173 108 1.3\nfield 1099 108 1\nbutton 1 108\n");
  ASSERT_TRUE(S.View.Adding_Layers);
  ASSERT_EQ(S.View.Layer_Ranges.size(), 2u);
  EXPECT_NEAR(S.View.Layer_Ranges[0][0], 0.8f, 1e-5);
  EXPECT_NEAR(S.View.Layer_Ranges[1][1], 0.3f, 1e-5);
  EXPECT_EQ(S.View.Sum_Mode, 1);
  run("menu 40048\nfield 1115 108 -1\nfield 1173 108 1.5\nbutton 1 108\nbox 1 Interval exceedes 2 units\n");
  // Refused: adding stays on with one range 0 to 0, so the next drawing shows layer 1.
  EXPECT_TRUE(S.View.Adding_Layers);
  ASSERT_EQ(S.View.Layer_Ranges.size(), 1u);
  EXPECT_EQ(S.View.Layer_Ranges[0], (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(S.View.Sum_Mode, 0);
  run("menu 40048\nfield 1115 108 -0.5\nfield 1173 108 1.2\nbutton 1 108\nbox 1 Upper conditions exceedes the unit\n");
  EXPECT_EQ(S.View.Layer_Ranges.size(), 1u);
  run("menu 40048\nbutton 2 108\n");
  EXPECT_FALSE(S.View.Adding_Layers);
}

TEST_F(TandimorGraphics, PlaneByThreePointsAndItsRefusals) {
  run("menu 40038\nfield 1095 101 0 0 0\nfield 1096 101 1 0 0\nfield 1097 101 0 0 1\nfield 1059 101 5\nbutton 1 101\n");
  ASSERT_TRUE(S.View.Plane_Mode);
  EXPECT_NEAR(S.View.Plane_Window[1] - S.View.Plane_Window[0], 10.0f, 1e-4);
  EXPECT_EQ(S.Plane_Points[1], "1.0000   0.0000   0.0000");
  // The simulation runs the plane from 1 A below to 1 A above and puts it back.
  const float offset = S.View.Plane_Offset;
  run("menu 40004\n");
  EXPECT_FLOAT_EQ(S.View.Plane_Offset, offset);
  run("menu 40049\nmenu 40049\n");  // drawn again as it stands
  Viewer_State keep = S;
  run("menu 40038\nfield 1095 101 0 0 0\nfield 1096 101 0.5 0.5 0.5\nfield 1097 101 1 1 1\nbutton 1 101\n"
      "box 1 defining a plane\n");
  EXPECT_EQ(S.View.Plane_Window, keep.View.Plane_Window);
  // The plane kept on is the same plane: its angles stay, through a refusal
  // and a cancelled dialog, and it draws the same section.
  run("menu 40038\nbutton 2 101\n");
  EXPECT_EQ(S.View.Plane_Angles, keep.View.Plane_Angles);
  run("menu 40049\nmenu 40049\n");
  EXPECT_EQ(S.View.Section_Array, keep.View.Section_Array);
  run("menu 40034\n");
  EXPECT_FALSE(S.View.Plane_Mode);
}

TEST_F(TandimorGraphics, MapLimitsSwappedEqualRefusedAndCancelResetsLayers) {
  S.View.Current_Layer = {3, 4, 5};
  run("menu 40035\nfield 1071 110 0.5\nfield 1074 110 0.1\nfield 1072 110 0\nfield 1075 110 0.5\n"
      "field 1073 110 0\nfield 1076 110 1\nbutton 1 110\n");
  EXPECT_FLOAT_EQ(S.Map.Map_Limits[0], 0.1f);
  EXPECT_FLOAT_EQ(S.Map.Map_Limits[1], 0.5f);
  EXPECT_NEAR(S.Map.Grid_Steps[0], 0.4f / 20, 1e-6);
  EXPECT_EQ(S.View.Current_Layer, (std::array<int, 3>{1, 1, 1}));
  const auto limits = S.Map.Map_Limits;
  run("menu 40035\nfield 1071 110 0.3\nfield 1074 110 0.3\nbutton 1 110\nbox 1 are equal\nkey 110 Escape\n");
  EXPECT_EQ(S.Map.Map_Limits, limits);
  // The graphics reset puts the whole cell back.
  run("menu 40044\n");
  EXPECT_EQ(S.Map.Map_Limits, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
}

// The atoms-and-links file is read beside the data, in the folder of the
// file opened, also when the program runs in another folder.
TEST_F(TandimorGraphics, LinksFileIsReadBesideTheData) {
  const std::string dir = platform::current_directory() + "/links-beside";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(platform::replace_file(dir + "/blobs.enl", "! O1 and O2 linked\n1 1 1 2\n2 1 1 1\n"));
  S.Work_Dir = dir;
  run("menu 40076\n");
  EXPECT_TRUE(S.Links.Links_File_Loaded);
  ASSERT_EQ(S.Links.Link_Table.size(), 2u);
  EXPECT_EQ(S.Links.Link_Table[0][2], 2);
  std::filesystem::remove_all(dir);
}

// The listing's child window closed while the graphics window runs: its
// handle is given up, so the next listing opens a window of its own.
TEST_F(TandimorGraphics, ListingWindowClosedInTheGraphicsWindowIsForgotten) {
  S.Output_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition,
                                          300, 200, "View of calculations");
  ASSERT_GT(S.Output_Window, 0);
  run("close " + std::to_string(S.Output_Window) + "\n");
  EXPECT_EQ(S.Output_Window, -1);
}

TEST_F(TandimorGraphics, IsosurfaceLevelBoxAndDrag) {
  run("menu 40076\nmenu 40076\n");  // the second time does nothing
  EXPECT_EQ(S.View_Mode, 4);
  ASSERT_FALSE(S.Iso.Iso_Mesh.empty());
  const std::size_t points = S.Iso.Iso_Mesh.size();
  // Entered again: the buttons the view disables stay off; the level changes the mesh.
  run("menu 40047\nfield 1256 120 0.5\nbutton 1 120\n");
  EXPECT_FLOAT_EQ(S.Iso.Iso_Sigma_Level, 0.5f);
  EXPECT_GT(S.Iso.Iso_Mesh.size(), points);
  for (int id : {40034, 40036, 40048, 40030, 40032, 40038, 40003})
    run_refused("menu " + std::to_string(id) + "\n", "is disabled");
  // A box of 3 A about the small blob: the mesh inside it only.
  run("menu 40035\nfield 1261 121 0.2\nfield 1262 121 0.2\nfield 1263 121 0.2\nfield 1260 121 3\nbutton 1 121\n");
  EXPECT_NEAR(S.Iso_Box[1] - S.Iso_Box[0], 0.3f, 1e-5);
  EXPECT_TRUE(S.Iso.Iso_Window_Set);
  const float reach = S.Iso.Plot_Window[1] - S.Iso.Plot_Window[0];
  EXPECT_LE(reach, 3.0f + 2 * 0.5f);  // the box and the grid cells it cuts
  // The window of a box is the reach of its mesh, without a margin, also
  // when that is less than 2 A.
  run("menu 40035\nfield 1261 121 0.2\nfield 1262 121 0.2\nfield 1263 121 0.2\nfield 1260 121 0.2\nbutton 1 121\n");
  ASSERT_FALSE(S.Iso.Iso_Mesh.empty());
  EXPECT_LT(S.Iso.Plot_Window[1] - S.Iso.Plot_Window[0], 2.0f);
  float x0 = 1e30f, x1 = -1e30f;
  for (const auto& p : S.Iso.Iso_Mesh) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
  EXPECT_NEAR(S.Iso.Plot_Window[0], x0, 1e-5);
  EXPECT_NEAR(S.Iso.Plot_Window[1], x1, 1e-5);
  // A drag turns the frame and the mesh.
  run("drag 0 0.3 0.5 0.6 0.5\n");
  EXPECT_LT(S.View_Frame[0][0], 1.0f - 1e-4f);
  // Back to contours: buttons on again, the window of the box forgotten.
  run("menu 40072\n");
  EXPECT_EQ(S.View_Mode, 1);
  EXPECT_FALSE(S.Iso.Iso_Window_Set);
  run("menu 40034\nmenu 40048\nbutton 2 108\n");
  // "Defining a Plane" comes back only on the next entry of the window.
  run_refused("menu 40076\nmenu 40072\nmenu 40038\n", "40038 is disabled");
  run("menu 40038\nbutton 2 101\n");
}

TEST_F(TandimorGraphics, ContourViewTurnsByDrag) {
  run("menu 40075\ndrag 0 0.5 0.5 0.7 0.5\n");
  EXPECT_EQ(S.View_Mode, 3);
  // Four moves to the right: +1 each; the elevation lowered by 0.75 each.
  EXPECT_FLOAT_EQ(S.View_Angles[0], -86.0f);
  EXPECT_FLOAT_EQ(S.View_Angles[1], 19.5f);
}

TEST_F(TandimorGraphics, LayersStepWithinTheMapAndTheAxisTurns) {
  run("menu 40037\nmenu 40034\nmenu 40034\nmenu 40034\n");
  EXPECT_EQ(S.View.Current_Layer[2], 1);
  EXPECT_EQ(S.View.View_Axis, 1);
  std::string steps;
  for (int i = 0; i < 25; ++i) steps += "menu 40036\n";
  run(steps);
  EXPECT_EQ(S.View.Current_Layer[2], 21);
  run("menu 40004\n");
  EXPECT_EQ(S.View.Current_Layer[2], 21);
}

TEST_F(TandimorGraphics, PointerReadoutAndCaptionOutsideThePlot) {
  run("menu 40030\n");
  EXPECT_TRUE(S.Pointer_Active);
  // Drawn by hand and the read-out asked at the middle of the plot and outside it.
  S.Graphics_Bitmap = wkit::WBitmapCreate(800, 600);
  Tandimor::Draw_Section(S);
  float gx = 0, gy = 0;
  wkit::IPgUnitsToGrUnits(0.5f, 0.5f, gx, gy);
  wkit::Message m;
  m.kind = wkit::MessageKind::MouseMove;
  m.x = gx, m.y = gy;
  Tandimor::Track_Pointer(S, m);
  EXPECT_EQ(wkit::status_bar_text(0, 1).substr(0, 42), "X:  0.500   Y:  0.500   Z:  0.000   Densit");
  m.x = 0.01f, m.y = 0.01f;
  Tandimor::Track_Pointer(S, m);
  EXPECT_EQ(wkit::status_bar_text(0, 1).substr(0, 10), " Layer Z: ");
  wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = 0;
}

TEST_F(TandimorGraphics, AtomsOnTheSectionAndPeaksOnlyWhenAsked) {
  S.View.Current_Layer[2] = 11;  // z = 0.5
  run("menu 40032\nbox 2\n");
  EXPECT_TRUE(S.Show_Atoms);
  EXPECT_FALSE(S.Show_Peaks);
  TELK_Atoms::Atom_List_Type cell;
  TELK_Atoms::Atom_List_To_Cell(S.Map.SpaceGroup, S.Map.Atoms, cell, true);
  Tandimor::Fill_Section(S.Map, S.View);
  auto shown = Tandimor::Section_Atoms(S.Map, S.View, cell, false);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].label, "O1");
  EXPECT_EQ(shown[0].colour, 16);
  shown = Tandimor::Section_Atoms(S.Map, S.View, cell, true);
  EXPECT_EQ(shown.size(), 2u);
}

// ---- Dialog 116 --------------------------------------------------------------------------------

class TandimorInputDialog : public TandimorGraphics {
 protected:
  void input(int page, const std::string& steps) {
    wkit::Script script;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, script, why)) << why;
    wkit::set_script(script);
    S.Cancel_Flag = false;
    Tandimor::Dialog_Input_Data(S, page);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
};

// A new input typed page by page (code "two", reflections from fou); OK
// refused while the code is blank.
std::string new_input_steps(const std::string& fou) {
  // Two atoms: every cell of their rows (an empty cell is an undefined field).
  std::string atom_cells;
  const char* rows[2][6] = {{"Cu1", "0.1", "0", "0", "1", "0.5"}, {"O1", "0", "0", "0.25", "0.5", "1"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c)
      atom_cells += "cell 1007 118 " + std::to_string(c + 1) + " " + std::to_string(r + 1) + " " + rows[r][c] + "\n";
  return "field 1147 116 Two atoms\n"
         "field 1008 103 5\nfield 1009 103 6\nfield 1010 103 7\nfield 1011 103 90\nfield 1012 103 100\n"
         "field 1013 103 90\n"
         "field 1020 104 14\n"
         "field 1016 106 3\nfield 1024 106 1\nfield 1025 106 20\nfield 1026 106 24\nfield 1027 106 28\n"
         "field 1005 118 1\nfield 1268 118 2\n" + atom_cells +
         "field 1002 116 115\nbutton 1271 115\nselector " + fou + "\nfield 1134 115 5\nfield 1149 115 0.6\n"
         "field 1031 109 1\nfield 1030 109 12\n"
         "field 1118 105 1\nfield 1119 105 1\nfield 1122 105 3.2\nfield 1126 105 2.8\n"
         "button 1 116\nbox 1 Some fields are undefined on Data File Dialog\n"
         "field 1028 102 two\nbutton 1 116\n";
}

TEST_F(TandimorInputDialog, NewInputThroughEveryPage) {
  S.Input = Tandimor::Input_Data();
  const std::string fou = platform::current_directory() + "/two.fou";
  ASSERT_TRUE(platform::replace_file(fou, "1 0 0 1 1 0\n"));
  input(0, new_input_steps(fou));
  const auto& D = S.Input;
  EXPECT_FALSE(S.Cancel_Flag);
  EXPECT_EQ(S.Code_File, "two");
  EXPECT_EQ(D.Map_Title, "Two atoms");
  EXPECT_EQ(D.Cell_Values, (std::array<float, 6>{5, 6, 7, 90, 100, 90}));
  EXPECT_EQ(D.Spgr_Symbol.substr(0, 7), "P 1 21/");
  EXPECT_EQ(D.Fourier_Type, 3);
  EXPECT_EQ(D.Grid_Divisions, (std::array<int, 3>{20, 24, 28}));
  ASSERT_EQ(D.Atom_List.Natoms, 2);
  EXPECT_EQ(D.Atom_List.Atoms[0].Label, "Cu1");
  EXPECT_FLOAT_EQ(D.Atom_List.Atoms[1].Coord[2], 0.25f);
  EXPECT_FLOAT_EQ(D.Atom_List.Atoms[1].Occ, 0.5f);
  EXPECT_EQ(D.Reflection_File, fou);
  EXPECT_EQ(D.Column_Positions[3], 5);
  EXPECT_FLOAT_EQ(D.S_Range[1], 0.6f);
  EXPECT_EQ(D.Peak_Count, 12);
  EXPECT_EQ(D.List_Code, 2);
  EXPECT_EQ(D.Distance_Limits, (std::array<float, 3>{1.0f, 3.2f, 2.8f}));
  const std::string text = Tandimor::Engine_Input_Text(D);
  EXPECT_NE(text.find(" List dist "), std::string::npos) << text;
  // Opened again on the atoms page: the same data back; Cancel keeps them.
  input(118, "field 1268 118 1\nbutton 2 116\n");
  EXPECT_TRUE(S.Cancel_Flag);
  EXPECT_EQ(S.Input.Atom_List.Natoms, 2);
  // The title page and OK: every page read back unchanged from its own write.
  input(-1, "field 1147 116 Renamed\nbutton 1 116\n");
  EXPECT_TRUE(S.Modified_Flag);
  EXPECT_EQ(S.Input.Map_Title, "Renamed");
  EXPECT_EQ(S.Input.Atom_List.Natoms, 2);
  EXPECT_EQ(S.Input.Grid_Divisions, (std::array<int, 3>{20, 24, 28}));
  EXPECT_EQ(S.Input.Spgr_Symbol, D.Spgr_Symbol);
}

TEST_F(TandimorInputDialog, PagesRefuseWhatTheyCannotStore) {
  S.Input = Tandimor::Input_Data();
  S.Input.Cell_Values = {5, 5, 5, 90, 90, 90};
  S.Input.Spgr_Symbol = "P 1";
  S.Input.Reflection_File = "x.fou";
  S.Code_File = "x";
  const struct {
    const char* steps;
    const char* message;
  } cases[] = {
      {"field 1010 103 0\n", "Some fields are undefined on Cell parameters"},
      {"field 1050 115 \n", "You need select a reflection file"},
      {"field 1004 118 1\nfield 1006 118 \n", "Some fields on Atoms informations are undefined"},
  };
  for (const auto& c : cases) {
    input(103, std::string(c.steps) + "button 1 116\nbox 1 " + c.message + "\nbutton 2 116\n");
    EXPECT_TRUE(S.Cancel_Flag) << c.message;
  }
  EXPECT_EQ(S.Input.Cell_Values[2], 5.0f);
}

}  // namespace

namespace {

// The texts of the bitmap's drawing record, in drawing order.
std::vector<std::string> bitmap_texts(int bitmap) {
  // one file per process: the tests of this program run side by side
  const std::string file = ::testing::TempDir() + "tandimor_texts_" + std::to_string(::getpid()) + ".svg";
  std::vector<std::string> out;
  wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap);
  const bool ok = wkit::export_picture(file, wkit::ExportKind::Svg);
  wkit::WindowSelect(0);
  if (!ok) return out;
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex text("<text[^>]*>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  std::remove(file.c_str());
  return out;
}

}  // namespace

// The 3-D contour view: eleven ticks on each axis of the section, from its
// maximum down in tenths (the vertical axis first), the axes' titles and the
// density's.  Over the whole cell both run 1.0 to 0.0.
TEST_F(TandimorGraphics, ContourViewScalesCarryElevenTicksAndTitles) {
  S.View_Mode = 3;
  S.Show_Legends = false;
  S.Graphics_Bitmap = wkit::WBitmapCreate(800, 600);
  Tandimor::Draw_Section(S);
  const auto texts = bitmap_texts(S.Graphics_Bitmap);
  const std::vector<std::string> tenths = {"1.0", "0.9", "0.8", "0.7", "0.6", "0.5", "0.4", "0.3", "0.2", "0.1", "0.0"};
  ASSERT_GE(texts.size(), 22u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 11), tenths);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 11, texts.begin() + 22), tenths);
  for (const char* t : {"y/b", "x/a", "Density"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  // Another view axis: the titles turn with it.
  S.View.View_Axis = 2;
  Tandimor::Draw_Section(S);
  const auto turned = bitmap_texts(S.Graphics_Bitmap);
  const auto title = std::find(turned.begin(), turned.end(), "z/c");
  ASSERT_NE(title, turned.end());
  EXPECT_EQ(*(title + 1), "y/b");
  // The density axis runs over the whole level range, not from the first
  // level to the last: levels 1 to 5 of the range 0 to 6.
  S.Levels.User_Levels = true;
  S.Levels.Level_Count = 5;
  S.Levels.Level_Range = {0, 6, 0, 0};
  Tandimor::Draw_Section(S);
  const auto ranged = bitmap_texts(S.Graphics_Bitmap);
  ASSERT_GE(ranged.size(), 25u);
  const std::vector<std::string> density(ranged.begin() + 22, std::find(ranged.begin(), ranged.end(), "z/c"));
  ASSERT_GE(density.size(), 2u);
  EXPECT_EQ(density.front(), "0");
  EXPECT_EQ(density.back(), "6");
  wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = 0;
}

// An oblique section (gamma 120) in contour lines carries the values of its
// corners, hmin and hmax along A-D and vmin and vmax along A-B, before the
// axis titles; a plane section carries none.
TEST_F(TandimorGraphics, ObliqueFrameCarriesItsCornerValues) {
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 120}, S.Map.Cell);
  S.Map.Oblique_Section = {true, false, false};
  S.View_Mode = 1;
  S.Show_Legends = false;
  S.Show_Atoms = false;
  S.Graphics_Bitmap = wkit::WBitmapCreate(800, 600);
  Tandimor::Draw_Section(S);
  auto texts = bitmap_texts(S.Graphics_Bitmap);
  const auto title = std::find(texts.begin(), texts.end(), "x/a");
  ASSERT_GE(title - texts.begin(), 4);
  EXPECT_EQ(std::vector<std::string>(title - 4, title), (std::vector<std::string>{"0.0", "1.0", "0.0", "1.0"}));
  S.View.Plane_Mode = true;
  S.View.Plane_Window = {0, 5, 0, 5};
  Tandimor::Draw_Section(S);
  texts = bitmap_texts(S.Graphics_Bitmap);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.size() <= 4 && t.find('.') != std::string::npos; }),
            0);
  wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = 0;
}

// ---- Main window ---------------------------------------------------------------------------------

// The main menu comes back from the graphics window with the states it had.
TEST_F(TandimorGraphics, MainMenuStatesComeBackFromTheGraphicsWindow) {
  using wkit::MenuState;
  const int kept[][2] = {{40027, 0}, {40028, 0}, {40005, 1}, {40022, 1}};
  for (const auto& k : kept) wkit::WMenuSetState(k[0], MenuState::Enabled, k[1]);
  S.Input_File.clear();
  run("");
  for (const auto& k : kept) EXPECT_EQ(wkit::WMenuGetState(k[0], MenuState::Enabled), k[1]) << k[0];
}

// Open: the status bar names the whole file opened, of each of the four
// kinds; a selector left without OK blanks the working folder.
TEST_F(TandimorGraphics, OpenNamesTheWholeFileAndCancelBlanksTheFolder) {
  const std::string dir = platform::current_directory() + "/";
  std::string values;
  for (int v = 1; v <= 24; ++v) values += std::to_string(v) + " ";
  ASSERT_TRUE(platform::replace_file(dir + "opened.map",
                                     "MAP file\nRutile map\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 1\n"
                                     "GRID 2 3 4 0 0 0 0 0 0\nDENSITY_MAP\n" + values + "\n"));
  ASSERT_TRUE(platform::replace_file(dir + "opened.asc", "table\n"));
  ASSERT_TRUE(platform::replace_file(dir + "opened.fou", "1 0 0 10 10 0\n"));
  Tandimor::Input_Data D;
  D.Map_Title = "Opened";
  D.Cell_Values = {4, 4, 4, 90, 90, 90};
  D.Spgr_Symbol = "P 1";
  D.Reflection_File = dir + "opened.fou";
  std::string message;
  ASSERT_TRUE(Tandimor::Write_Engine_Input(D, dir + "opened.inp", message)) << message;
  const auto open = [&](const std::string& steps) {
    wkit::Script script;
    std::string why;
    EXPECT_TRUE(wkit::parse_script(steps, script, why)) << why;
    wkit::set_script(script);
    const bool map = Tandimor::Open_Input_File(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    return map;
  };
  // The kind is the three characters after the first "." of the name:
  // two.dots.inp is of none.
  ASSERT_TRUE(platform::copy_file(dir + "opened.inp", dir + "two.dots.inp"));
  EXPECT_FALSE(open("selector " + dir + "two.dots.inp\nbox 1 Input file type is unknown\n"));
  const struct {
    const char* file;
    bool map;
  } cases[] = {{"opened.map", true}, {"opened.bin", true}, {"opened.asc", true}, {"opened.inp", false}};
  for (const auto& c : cases) {
    S.Work_Dir.clear();
    EXPECT_EQ(open("selector " + dir + c.file + "\n"), c.map) << c.file;
    EXPECT_EQ(wkit::status_bar_text(0, 2), std::string("File: ") + c.file);
    EXPECT_EQ(S.Work_Dir + "/", dir) << c.file;  // the folder of the file opened
    EXPECT_EQ(S.Code_File, "opened");
  }
  S.Work_Dir = dir;
  S.Cancel_Flag = false;
  EXPECT_FALSE(open("selector\n"));
  EXPECT_TRUE(S.Work_Dir.empty());
  EXPECT_TRUE(S.Cancel_Flag);
  EXPECT_EQ(S.Input_File, dir + "opened.inp");  // the data opened before stay
  // A control file with a malformed line after a map: what was read before
  // it stays loaded as the current control file, to be edited and saved.
  ASSERT_TRUE(platform::replace_file(dir + "broken.inp", " Title Broken\n Cell 5 6 7 90 90 90\n Grid 8 8\n End\n"));
  EXPECT_TRUE(open("selector " + dir + "opened.bin\n"));
  EXPECT_FALSE(open("selector " + dir + "broken.inp\nbox 1 In Grid values\n"));
  EXPECT_TRUE(S.Error_Flag);
  EXPECT_EQ(S.Input_Kind, 0);
  EXPECT_EQ(S.Input_File, dir + "broken.inp");
  EXPECT_EQ(S.Input.Cell_Values[2], 7.0f);
  EXPECT_EQ(wkit::status_bar_text(0, 2), "File: broken.inp");
  EXPECT_EQ(wkit::WMenuGetState(40005, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40022, wkit::MenuState::Enabled), 0);
}

// New: the dialog, then the save selector; the status bar names the control
// file saved.
TEST_F(TandimorInputDialog, NewInputSavedAndNamedInTheStatusBar) {
  S.Input = Tandimor::Input_Data();
  const std::string dir = platform::current_directory() + "/";
  ASSERT_TRUE(platform::replace_file(dir + "two.fou", "1 0 0 1 1 0\n"));
  std::remove((dir + "two_saved.inp").c_str());
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script(new_input_steps(dir + "two.fou") + "selector " + dir + "two_saved.inp\n", script,
                                 why))
      << why;
  wkit::set_script(script);
  Tandimor::New_Input(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_TRUE(platform::file_exists(dir + "two_saved.inp"));
  EXPECT_EQ(S.Input_Kind, 0);
  EXPECT_EQ(wkit::status_bar_text(0, 2), "File: two_saved.inp");
}

// Save: a name without extension gets ".inp"; the input stays marked as
// modified after a save (only a run of the engine or a cancelled save clears
// the mark), and a cancelled selector writes nothing.
TEST_F(TandimorInputDialog, SaveAddsInpAndKeepsTheModifiedMark) {
  S.Input = Tandimor::Input_Data();
  S.Input.Cell_Values = {5, 5, 5, 90, 90, 90};
  S.Input.Spgr_Symbol = "P 1";
  S.Input.Reflection_File = "x.fou";
  const std::string dir = platform::current_directory() + "/";
  std::remove((dir + "kept.inp").c_str());
  auto save = [&](const std::string& steps) {
    wkit::Script script;
    std::string why;
    EXPECT_TRUE(wkit::parse_script(steps, script, why)) << why;
    wkit::set_script(script);
    const bool ok = Tandimor::Save_Input(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    return ok;
  };
  S.Modified_Flag = true;
  ASSERT_TRUE(save("selector " + dir + "kept\n"));
  EXPECT_TRUE(platform::file_exists(dir + "kept.inp"));
  EXPECT_TRUE(S.Modified_Flag);
  EXPECT_FALSE(S.Cancel_Flag);
  EXPECT_FALSE(save("selector\n"));
  EXPECT_TRUE(S.Cancel_Flag);
  EXPECT_FALSE(S.Modified_Flag);
  // After a binary map: its name up to the first "." with "inp".
  S.Input_File.clear();
  S.Input_Kind = 1;
  S.Binary_File = dir + "run.1.bin";
  S.Code_File = "run.1";
  EXPECT_FALSE(save("selector\n"));
  EXPECT_EQ(wkit::last_selector_name(), dir + "run.inp");
}

// "Quendal Program" does nothing while a cancelled selector's mark stands;
// once cleared, the run is tried (here with an engine that cannot start).
TEST_F(TandimorInputDialog, EngineHeldBackByACancel) {
  const std::string dir = platform::current_directory() + "/";
  ASSERT_TRUE(platform::replace_file(dir + "held.inp", " End \n"));
  S.Input_File = dir + "held.inp";
  S.Engine = dir + "no-such-engine";
  auto command = [&](const std::string& steps) {
    wkit::Script script;
    std::string why;
    EXPECT_TRUE(wkit::parse_script(steps, script, why)) << why;
    wkit::set_script(script);
    const bool ok = Tandimor::Engine_Command(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    return ok;
  };
  S.Cancel_Flag = true;
  EXPECT_FALSE(command(""));
  S.Cancel_Flag = false;
  EXPECT_FALSE(command("box 1\n"));  // "Error executing Fourier Calculations"
  // The failed run holds the next one back, as a control file that failed to
  // open does, until a file is opened or saved.
  EXPECT_FALSE(command(""));
  ASSERT_TRUE(platform::replace_file(dir + "bad.inp", " Cell 4 4 4 90 90 90\n Grid 1 2\n End \n"));
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("selector " + dir + "held.inp\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_FALSE(Tandimor::Open_Input_File(S));
  wkit::end_script();
  EXPECT_FALSE(S.Error_Flag);
  ASSERT_TRUE(wkit::parse_script("selector " + dir + "bad.inp\nbox 1 In Grid values\n", script, why)) << why;
  wkit::set_script(script);
  EXPECT_FALSE(Tandimor::Open_Input_File(S));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S.Input_File, dir + "bad.inp");
  EXPECT_FALSE(command(""));  // no run on the file that failed to read
  S.Error_Flag = false;

  // A run that leaves its map: the map can be plotted, saved and printed.
  ASSERT_TRUE(platform::replace_file(dir + "ran.map", "MAP file\nRan map\nCell 4 4 4 90 90 90\nSpgr P 1\n"
                                                      "GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n1 2 3 4 5 6 7 8\n"));
  Tandimor::Map_State M;
  Tandimor::Input_Data D;
  std::string message;
  ASSERT_TRUE(Tandimor::Convert_Map_File(dir + "ran.map", dir + "ran.bin", D, M, message)) << message;
  ASSERT_TRUE(platform::replace_file(dir + "ran.inp", " End \n"));
  ASSERT_TRUE(platform::replace_file(dir + "engine.sh", "#!/bin/sh\nexit 0\n"));
  std::filesystem::permissions(dir + "engine.sh", std::filesystem::perms::owner_all);
  S.Input_File = dir + "ran.inp";
  S.Input = Tandimor::Input_Data();
  S.Engine = dir + "engine.sh";
  for (int id : {40022, 40027, 40028, 40005}) wkit::WMenuSetState(id, wkit::MenuState::Enabled, 0);
  ASSERT_TRUE(command(""));
  for (int id : {40022, 40027, 40028, 40005}) EXPECT_EQ(wkit::WMenuGetState(id, wkit::MenuState::Enabled), 1) << id;
}
