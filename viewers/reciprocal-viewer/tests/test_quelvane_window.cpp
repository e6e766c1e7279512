// The frame of quelvane in-process on the offscreen kit: settings file,
// picking, detector points, the pointer in 3-D, the dialogs and their events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "lib/maths/math3d/math_3d.h"
#include "platform/os.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"
#include "kits/wkit/wkit_dialogs.h"

namespace fs = std::filesystem;
using quelvane::Frame_State;
using quelvane::IVec3;
using quelvane::Vec3;

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

fs::path temp_dir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("quelvane_window_" + std::to_string(::getpid()) + "_" + name);
  fs::create_directories(d);
  return d;
}

class QuelvaneFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    quelvane::Register_Tables();
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 800, 700,
                                 30001, "quelvane"));
    plot = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 4).plot;
    ASSERT_GT(plot, 0);
    wkit::WMessageEnable(wkit::MessageKind::Expose, false);
  }
  static void TearDownTestSuite() { wkit::WindowClose(); }
  void SetUp() override {
    dir = temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    quelvane::Init_Frame(F);
    F.plot_window = plot;
    wkit::clear_messages();
  }
  void TearDown() override {
    wkit::end_script();
    fs::remove_all(dir);
  }
  // Reads a .tkr into the frame's state without the file selector.
  void read(const std::string& text) {
    const std::string file = (dir / "a.tkr").string();
    std::ofstream(file) << text;
    F.V.Input_File = file;
    quelvane::Read_Viewer_File(F.V);
    ASSERT_EQ(F.V.Viewer_Error, 0) << (F.V.Messages.empty() ? "" : F.V.Messages.back());
  }
  void script(const std::string& text) {
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(text, steps, why)) << why;
    wkit::set_script(steps);
  }
  wkit::Message move(float gx, float gy, int keys) {
    wkit::Message m;
    m.kind = wkit::MessageKind::MouseMove;
    m.window = plot;
    m.x = gx, m.y = gy;
    m.keys = keys;
    return m;
  }
  static inline int plot = -1;
  fs::path dir;
  Frame_State F;
};

TEST_F(QuelvaneFrame, SettingsFileKeepsLongFoldersWhole) {
  EXPECT_EQ(quelvane::Settings_Folder("  LastDirectory = /data/run 1  "), "/data/run 1");
  EXPECT_EQ(quelvane::Settings_Folder("lastdir"), "lastdir");  // no "=": the whole line, a folder that is not there
  const fs::path deep = dir / std::string(70, 'x') / "and further";
  fs::create_directories(deep);
  fs::create_directories(dir / ".qmx");
  std::ofstream(dir / ".qmx" / "quel.set") << "! Last Working Directory\n\nLASTDIRECTORY = " << deep.string() << "\n";
  const std::string home = platform::get_env("HOME").value_or(""), here = platform::current_directory();
  platform::set_env("HOME", dir.string());
  quelvane::Read_Settings_File(F);
  EXPECT_EQ(F.last_directory, deep.string());
  EXPECT_EQ(fs::current_path(), deep);
  platform::change_directory(dir.string());
  quelvane::Write_Settings_File(F);
  EXPECT_EQ(platform::current_directory(), here);  // back to the start folder
  std::ifstream in(dir / ".qmx" / "quel.set");
  std::stringstream body;
  body << in.rdbuf();
  EXPECT_EQ(body.str(), "! Last Working Directory \n  LastDirectory = " + dir.string() + "\n   \n");
  platform::set_env("HOME", home);
}

TEST_F(QuelvaneFrame, PickingTakesTheFirstReflectionInTheBoxAndTheLayer) {
  read("cell 5 5 5 90 90 90\nspgr P 1\n");
  F.view_2d = true, F.view_axis = 3, F.layer = {0, 0, 2, 0};
  quelvane::Estimate_Plane_Reflections(F.V, {1, 0, 0}, {0, 1, 0}, 1.0f);
  F.plot_scale = 100.0f;  // 20 units between neighbours
  IVec3 h{};
  ASSERT_TRUE(quelvane::Find_Reflection_At(F, 40.0f + 5.0f, 20.0f - 5.0f, h));  // (2 1) at the edge of the box
  EXPECT_EQ(h, (IVec3{2, 1, 2}));  // l is the layer shown
  EXPECT_FALSE(quelvane::Find_Reflection_At(F, 40.0f + 5.01f, 20.0f, h));
  F.plot_scale = 10.0f;  // several in the box: the first of the list
  ASSERT_TRUE(quelvane::Find_Reflection_At(F, 0.0f, 0.0f, h));
  IVec3 first{};
  for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    if (std::fabs(x[0] * 10) <= 5 && std::fabs(x[1] * 10) <= 5) {
      first = F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].H;
      break;
    }
  }
  first[2] = 2;
  EXPECT_EQ(h, first);
}

TEST_F(QuelvaneFrame, DetectorPointsNearAReflection) {
  auto spot = [](float h, float k, float l) {
    quelvane::Obs_Spot_Type s;
    s.H = {h, k, l};
    s.Intensity = 1;
    return s;
  };
  F.V.Obs_Spots = {spot(2.5f, 1, 0), spot(2.5001f, 1, 0), spot(2, 1.5f, 0.05f), spot(2, 1, 0.06f), spot(2.06f, 1, 0)};
  std::vector<std::array<float, 3>> pts;
  F.view_axis = 3;
  quelvane::Collect_Detector_Points(F, {2, 1, 0}, pts);
  ASSERT_EQ(pts.size(), 3u);  // 0.5 in the plane and 0.05 across it are kept
  EXPECT_FLOAT_EQ(pts[0][0], 2.5f);
  F.view_axis = 1;  // along a*: h within 0.05 (h + 0.06 is not), x and y are k and l
  quelvane::Collect_Detector_Points(F, {2, 1, 0}, pts);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_FLOAT_EQ(pts[0][0], 1.5f);
  EXPECT_FLOAT_EQ(pts[1][1], 0.06f);
  F.view_axis = 4;
  quelvane::Collect_Detector_Points(F, {2, 1, 0}, pts);
  EXPECT_TRUE(pts.empty());
  F.view_axis = 3;
  F.V.Obs_Spots.assign(1001, spot(2, 1, 0));
  quelvane::Collect_Detector_Points(F, {2, 1, 0}, pts);
  EXPECT_EQ(pts.size(), 1000u);
}

TEST_F(QuelvaneFrame, DraggingIn3DTurnsWhatTheKeysChoose) {
  namespace M3 = TELK_Math_3D;
  read("cell 5 6 7 90 90 90\nspgr P 1\natom C1 C 0.1 0.2 0.3 0.5\nD_MIN 2.0\n");
  F.view_3d = true, F.show_observed = true, F.mouse_rotate_xy = true;
  quelvane::Estimate_Lattice_Points(F.V);
  quelvane::Set_Cell_Axes(F.V);
  quelvane::Select_Window_Drawing(F);
  quelvane::Fit_Plot_To_Window(F);
  const float W = static_cast<float>(wkit::window_width(plot));
  const float step = W / 18.0f;  // 10 degrees about y
  const auto spots0 = F.V.Spot_Xyz;
  const auto axes0 = F.V.Cell_Axes, boxes0 = F.V.Cell_Axes_View;
  auto drag = [&](int keys) {
    wkit::Message down = move(0, 0, 0);
    down.kind = wkit::MessageKind::ButtonDown;
    down.value1 = 1;
    quelvane::Mouse_Button_Down(F, down);
    quelvane::Mouse_Move(F, move(step, 0, keys));
    wkit::Message up = down;
    up.kind = wkit::MessageKind::ButtonUp;
    quelvane::Mouse_Button_Up(F, up);
    EXPECT_FALSE(F.dragging);
  };
  auto near = [](const Vec3& a, const Vec3& b) {
    return std::fabs(a[0] - b[0]) < 1e-4f && std::fabs(a[1] - b[1]) < 1e-4f && std::fabs(a[2] - b[2]) < 1e-4f;
  };
  const Vec3 p0{spots0[0][0], spots0[0][1], spots0[0][2]};
  auto spot0 = [&] { return Vec3{F.V.Spot_Xyz[0][0], F.V.Spot_Xyz[0][1], F.V.Spot_Xyz[0][2]}; };
  // Shift: points and axes, not the drawn cells.
  drag(wkit::HeldLeft | wkit::KeyShift);
  EXPECT_TRUE(near(spot0(), M3::Rotate_OY(p0, 10.0f)));
  EXPECT_TRUE(near(F.V.Cell_Axes[0][1], M3::Rotate_OY(axes0[0][1], 10.0f)));
  EXPECT_TRUE(near(F.V.Cell_Axes_View[0][1], boxes0[0][1]));
  // Ctrl: the drawn cells alone; a cell that does not move stays.
  F.cell_moves[0] = false;
  drag(wkit::HeldLeft | wkit::KeyCtrl);
  EXPECT_TRUE(near(F.V.Cell_Axes_View[0][1], boxes0[0][1]));
  F.cell_moves[0] = true;
  drag(wkit::HeldLeft | wkit::KeyCtrl);
  EXPECT_TRUE(near(F.V.Cell_Axes_View[0][1], M3::Rotate_OY(boxes0[0][1], 10.0f)));
  EXPECT_TRUE(near(spot0(), M3::Rotate_OY(p0, 10.0f)));
  // Hidden observations: no turn, no zoom; a translation still moves.
  F.show_observed = false;
  drag(wkit::HeldLeft);
  EXPECT_TRUE(near(spot0(), M3::Rotate_OY(p0, 10.0f)));
  F.mouse_rotate_xy = false, F.mouse_translate = true;
  drag(wkit::HeldLeft);
  EXPECT_NEAR(F.plot_shift_x, step / F.plot_scale, 1e-4f);
  // Zoom: one pixel upwards is a factor 1.1, the d-spacing kept.
  F.show_observed = true, F.mouse_translate = false, F.mouse_zoom_mode = true;
  const auto before = F.V.Spot_Xyz[0];
  wkit::Message down = move(0, 0, 0);
  down.kind = wkit::MessageKind::ButtonDown;
  down.value1 = 1;
  quelvane::Mouse_Button_Down(F, down);
  quelvane::Mouse_Move(F, move(0, 1.0f, wkit::HeldLeft));
  EXPECT_NEAR(F.V.Spot_Xyz[0][0], 1.1f * before[0], 1e-5f);
  EXPECT_FLOAT_EQ(F.V.Spot_Xyz[0][4], before[4]);
  EXPECT_NEAR(F.zoom, 1.1f, 1e-6f);
}

TEST_F(QuelvaneFrame, ProfileDragTurnsAzimuthAndClampsElevation) {
  read("cell 5 5 5 90 90 90\nspgr P 1\n");
  F.view_2d = true, F.view_axis = 3;
  F.V.Obs_Spots = {};
  quelvane::Draw_Detector_Profile(F, {1, 0, 0});
  ASSERT_GT(F.detail_window, 0);
  wkit::Message m;
  m.kind = wkit::MessageKind::ButtonDown, m.window = F.detail_window, m.value1 = 1, m.x = 0.5f, m.y = 0.5f;
  quelvane::Mouse_Button_Down(F, m);
  ASSERT_TRUE(F.dragging);
  m.kind = wkit::MessageKind::MouseMove;
  for (int i = 1; i <= 15; ++i) {
    m.x = 0.5f - 0.01f * i, m.y = 0.5f + 0.01f * i;  // left and up
    quelvane::Mouse_Move(F, m);
    if (i == 2) {
      EXPECT_FLOAT_EQ(F.detail_azimuth, -4.0f);
    }
  }
  EXPECT_FLOAT_EQ(F.detail_elevation, 45.0f);
  for (int i = 1; i <= 40; ++i) m.y -= 0.01f, quelvane::Mouse_Move(F, m);
  EXPECT_FLOAT_EQ(F.detail_elevation, 0.0f);
  wkit::WindowCloseChild(F.detail_window);
}

TEST_F(QuelvaneFrame, DynamicCellTrackbarsFollowTheCrystalSystem) {
  auto trackbar = [&](int id, int t) {
    wkit::WDialogSelect(115);
    wkit::WDialogPutTrackbar(id, t);
    wkit::clear_messages();
    wkit::Message m;
    m.kind = wkit::MessageKind::FieldChanged, m.value1 = m.value3 = id, m.value2 = 115;
    quelvane::Dialog_Field_Changed(F, m);
  };
  read("cell 5 5 5 90 90 90\nspgr P m -3 m\n");
  quelvane::Open_Dynamic_Cell_Dialog(F);
  EXPECT_EQ(F.crystal_system_text, "Cubic");
  trackbar(1057, 10);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(F.dynamic_cell[p], 5.5f, 1e-4f);
  int t = 0;
  wkit::WDialogGetTrackbar(1059, t);
  EXPECT_EQ(t, 10);
  EXPECT_NEAR(F.V.Cells[0].Cell_Len[2], 5.5f, 1e-4f);
  trackbar(1058, -20);  // b follows a in a cubic cell
  EXPECT_NEAR(F.dynamic_cell[1], 5.5f, 1e-4f);
  wkit::WDialogUnload(115);

  read("cell 5 6 7 90 100 90\nspgr P 21/c\n");
  quelvane::Open_Dynamic_Cell_Dialog(F);
  trackbar(1060, 10);  // alpha of a monoclinic cell stays
  EXPECT_FLOAT_EQ(F.dynamic_cell[3], 90.0f);
  trackbar(1061, 10);
  EXPECT_NEAR(F.dynamic_cell[4], 110.0f, 1e-3f);
  // Fine for gamma: its own divisor and labels, beta's untouched.
  wkit::WDialogPutCheckBox(1512, 1);
  wkit::Message m;
  m.kind = wkit::MessageKind::FieldChanged, m.value1 = m.value3 = 1512, m.value2 = 115;
  quelvane::Dialog_Field_Changed(F, m);
  EXPECT_FLOAT_EQ(F.dynamic_percent[5], 200.0f);
  EXPECT_FLOAT_EQ(F.dynamic_percent[4], 100.0f);
  std::string label;
  wkit::WDialogGetString(1519, label);
  EXPECT_EQ(label, "+20%");
  wkit::WDialogUnload(115);

  // Hexagonal: a and c move, gamma is 120 whatever is typed.  A typed
  // value changes nothing by itself: the next trackbar step reads it.
  read("cell 4 4 6 90 90 120\nspgr P 6/m m m\n");
  quelvane::Open_Dynamic_Cell_Dialog(F);
  EXPECT_EQ(wkit::dialog_field_state(1057), wkit::FieldState::Enabled);
  EXPECT_EQ(wkit::dialog_field_state(1059), wkit::FieldState::Enabled);
  for (int id : {1058, 1060, 1061, 1062}) EXPECT_EQ(wkit::dialog_field_state(id), wkit::FieldState::Disabled) << id;
  wkit::WDialogPutReal(1056, 100.0);
  wkit::WDialogPutReal(1053, 4.4);
  for (int id : {1056, 1053}) {
    m.value1 = m.value3 = id;
    quelvane::Dialog_Field_Changed(F, m);
  }
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Len[2], 6.0f);
  trackbar(1057, -10);
  EXPECT_NEAR(F.dynamic_cell[1], 3.6f, 1e-4f);  // b = a
  EXPECT_NEAR(F.V.Cells[0].Cell_Len[2], 4.4f, 1e-4f);
  EXPECT_FLOAT_EQ(F.dynamic_cell[5], 120.0f);
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Ang[2], 120.0f);
  wkit::WDialogUnload(115);
}

TEST_F(QuelvaneFrame, ModalDialogsKeepWhatTheyCannotRead) {
  read("cell 5 5 5 90 90 90\nspgr P m -3 m\n");
  // Multiple cells unchecked: only cell 1 is read.
  script("field 1042 111 6 6 6 90 90 90\nfield 1043 111 4 4 4 90 90 90\nbutton 1 111\n");
  EXPECT_EQ(quelvane::Unit_Cells_Dialog(F), 0);
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Len[0], 6.0f);
  EXPECT_EQ(F.V.N_Cells, 1);
  script("field 1042 111 7 7 7 90 90\nfield 1043 111 4 4 4 90 90 90\nfield 1044 111 1\nbutton 1 111\nbox 1 6 real numbers\n");
  EXPECT_EQ(quelvane::Unit_Cells_Dialog(F), 0);
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Len[0], 6.0f);  // five numbers: cell 1 stays
  EXPECT_EQ(F.V.N_Cells, 2);
  EXPECT_FLOAT_EQ(F.V.Cells[1].Cell_Len[0], 4.0f);
  // Three cells, then the third cleared: back to two.
  script("field 1045 111 3 3 3 90 90 90\nfield 1044 111 1\nbutton 1 111\n");
  EXPECT_EQ(quelvane::Unit_Cells_Dialog(F), 0);
  EXPECT_EQ(F.V.N_Cells, 3);
  script("field 1045 111\nfield 1044 111 1\nbutton 1 111\n");
  EXPECT_EQ(quelvane::Unit_Cells_Dialog(F), 0);
  EXPECT_EQ(F.V.N_Cells, 2);
  // A refused cell 2 becomes cell 1 as it was before the dialog, not the new cell 1.
  script("field 1042 111 8 8 8 90 90 90\nfield 1043 111 -4 4 4 90 90 90\nfield 1044 111 1\nbutton 1 111\n"
         "box 1 Bad cell\n");
  EXPECT_EQ(quelvane::Unit_Cells_Dialog(F), 0);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Len[0], 8.0f);
  EXPECT_FLOAT_EQ(F.V.Cells[1].Cell_Len[0], 6.0f);
  EXPECT_EQ(F.V.N_Cells, 2);
  // A rejected space group leaves the old one.
  script("field 1039 109 Q 9 9\nbutton 1 109\nbox 1\n");
  EXPECT_EQ(quelvane::Space_Group_Dialog(F), 0);
  EXPECT_EQ(F.V.Space_Group.Crystal_Sys, "Cubic");
  // Zones: two numbers are no direction; [1 1 0] of the cubic cell is.
  script("field 1034 105 1 1\nbutton 1 105\n");
  EXPECT_EQ(quelvane::Zone_Axis_Dialog(F), -1);
  // No basis for [0 0 0]: the result says so, without a message.
  script("field 1034 105 0 0 0\nbutton 1 105\n");
  EXPECT_EQ(quelvane::Zone_Axis_Dialog(F), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  script("field 1034 105 1 1 0\nbutton 1 105\n");
  EXPECT_EQ(quelvane::Zone_Axis_Dialog(F), 0);
  EXPECT_EQ(F.view_axis, 4);
  EXPECT_EQ(F.zone_uvw, (IVec3{1, 1, 0}));
  // d_min lowered to 0.8: limits of 1.25; raised: they stay.
  script("field 1040 110 0.8\nbutton 1 110\n");
  EXPECT_EQ(quelvane::D_Min_Dialog(F), 0);
  EXPECT_FLOAT_EQ(F.V.Xyz_Limits[0], -1.25f);
  script("field 1040 110 2.0\nbutton 1 110\n");
  EXPECT_EQ(quelvane::D_Min_Dialog(F), 0);
  EXPECT_FLOAT_EQ(F.V.Xyz_Limits[5], 1.25f);
  EXPECT_FLOAT_EQ(F.V.D_min, 2.0f);
  // Limits: a cell that does not read keeps its value.
  script("cell 1063 116 1 1 -3\ncell 1063 116 2 1 x\nbutton 1 116\n");
  EXPECT_EQ(quelvane::XYZ_Limits_Dialog(F), 0);
  EXPECT_FLOAT_EQ(F.V.Xyz_Limits[0], -3.0f);
  EXPECT_FLOAT_EQ(F.V.Xyz_Limits[3], 1.25f);
}

TEST_F(QuelvaneFrame, ResolutionCirclesSkipASlotWithoutD) {
  read("cell 5 5 5 90 90 90\nspgr P 1\n");
  script("cell 1009 103 2 1 1\ncell 1009 103 3 1 2.0\ncell 1009 103 2 2 1\ncell 1009 103 2 3 1\n"
         "cell 1009 103 3 3 1.5\ncell 1009 103 7 1 1\ncell 1009 103 8 1 3.0\ncell 1009 103 7 1 0\nbutton 1 103\n");
  quelvane::Resolution_Circles_Dialog(F);
  ASSERT_EQ(F.circles.size(), 2u);
  EXPECT_FLOAT_EQ(F.circles[0].d, 2.0f);
  EXPECT_FLOAT_EQ(F.circles[1].d, 1.5f);
  EXPECT_EQ(F.circles[1].colour, F.circle_colours[2]);
  script("button 2 103\n");  // Cancel keeps the list
  quelvane::Resolution_Circles_Dialog(F);
  EXPECT_EQ(F.circles.size(), 2u);
}

TEST_F(QuelvaneFrame, DepthOrderDrawsTheNearerPointLast) {
  read("cell 5 5 5 90 90 90\nspgr P 1\n");
  F.view_3d = true, F.show_observed = true;
  F.V.Spot_Xyz = {{0.3f, 0.2f, 0.5f, 10.0f, 5.0f}, {0.3f, 0.2f, -0.5f, 0.0f, 5.0f}, {-0.4f, -0.4f, 0, 5.0f, 5.0f}};
  F.V.Spot_On = {1, 1, 1};
  F.V.N_Spots = 3;
  quelvane::Set_Cell_Axes(F.V);
  quelvane::Select_Window_Drawing(F);
  quelvane::Fit_Plot_To_Window(F);
  quelvane::Draw_3D_View(F);
  double px = 0, py = 0;
  wkit::units_to_pixels(plot, 0.3f * F.plot_scale, 0.2f * F.plot_scale, px, py);
  // The largest intensity is class 20; it has the larger z and covers the other.
  EXPECT_EQ(wkit::picture_pixel(plot, int(px), int(py)), long(F.intensity_colours[19]));
}

// The depth order is a stable sort by z: equal depths (+0 and -0 among them)
// keep the order given, negatives before positives, infinities at the ends;
// the buffers serve a smaller set next.
TEST(DepthSort, StableByZAsTheNumbersCompare) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> cases = {
      {0.5f, -0.5f, 0.0f, -0.0f, 0.0f, 1e-30f, -1e-30f, 3.0f, -3.0f, 0.5f},
      {inf, 2.0f, -inf, 2.0f, -2.0f, 1e30f, -1e30f, 2.0f},
      {1.0f},
      {},
  };
  quelvane::Depth_Buffers b;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    std::vector<std::array<float, 5>> P;
    for (float z : cases[c]) P.push_back({0, 0, z, 0, 0});
    // All shown, given in reverse, so that the order given is not the index order.
    b.order.clear();
    for (int i = static_cast<int>(P.size()) - 1; i >= 0; --i) b.order.push_back(i);
    std::vector<int> want = b.order;
    std::stable_sort(want.begin(), want.end(), [&](int x, int y) { return P[std::size_t(x)][2] < P[std::size_t(y)][2]; });
    quelvane::Sort_By_Depth(P, b);
    EXPECT_EQ(b.order, want);
  }
  // Many points over a wide range of depths.
  std::vector<std::array<float, 5>> P;
  for (int i = 0; i < 5000; ++i) P.push_back({0, 0, std::ldexp(float((i * 7919) % 201 - 100), (i % 60) - 30), 0, 0});
  b.order.clear();
  for (int i = 0; i < 5000; i += 2) b.order.push_back(i);
  std::vector<int> want = b.order;
  std::stable_sort(want.begin(), want.end(), [&](int x, int y) { return P[std::size_t(x)][2] < P[std::size_t(y)][2]; });
  quelvane::Sort_By_Depth(P, b);
  EXPECT_EQ(b.order, want);
}

}  // namespace

// Open of plain data whose plane holds no reflection: the message, and the
// picture is not fitted nor drawn.
TEST_F(QuelvaneFrame, OpenStopsWhenThePlaneHasNoReflection) {
  const std::string file = (dir / "far.tkr").string();
  std::ofstream(file) << "cell 4 5 6 90 90 90\nspgr P 1\nD_MIN 50\n";
  script("box 1 Number of estimated reflections was zero!\n");
  F.plot_scale = 7.0f;
  EXPECT_TRUE(quelvane::Open_File(F, file));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(F.view_2d);
  EXPECT_FLOAT_EQ(F.plot_scale, 1.0f);  // reset with the state, not fitted to the window
}

// Before a file only Close, Print and the two views are greyed, and the
// settings dialogs run on the empty state; the other commands do nothing.
// With plain data the ED planes are greyed; a zone plane greys layers and net.
TEST_F(QuelvaneFrame, MenusBeforeAFileAndTheDialogsThatRunThen) {
  using quelvane::Menu_Command;
  using wkit::MenuState;
  auto enabled = [](int id) { return wkit::WMenuGetState(id, MenuState::Enabled); };
  wkit::WMenuToolbar(30101, 0);  // the 2-D and 3-D items are buttons
  wkit::status_bar_parts(0, {110, 330, 90, 110, 40, 110, -1}, {0, 1, 0, 1, 0, 1, 0});
  quelvane::Sync_Menus(F);
  for (int id : {quelvane::Cmd_Close, quelvane::Cmd_Print, quelvane::Cmd_2D, quelvane::Cmd_3D})
    EXPECT_EQ(enabled(id), 0) << id;
  for (int id : {quelvane::Cmd_Open, quelvane::Cmd_Edit_Input, quelvane::Cmd_Export_PS, quelvane::Cmd_Export_Metafile,
                 quelvane::Cmd_View_A, quelvane::Cmd_View_B, quelvane::Cmd_View_C, quelvane::Cmd_IObs,
                 quelvane::Cmd_ICalc, quelvane::Cmd_IDiff, quelvane::Cmd_Circles, quelvane::Cmd_Cells,
                 quelvane::Cmd_Dynamic_Cell, quelvane::Cmd_Space_Group, quelvane::Cmd_D_Min,
                 quelvane::Cmd_XYZ_Limits, quelvane::Cmd_ED_Planes, quelvane::Cmd_Find_Cell})
    EXPECT_EQ(enabled(id), 1) << id;

  // The view, toggle, mode and output commands do nothing without a file.
  for (int id : {quelvane::Cmd_View_A, quelvane::Cmd_View_Zone, quelvane::Cmd_Layer_Up, quelvane::Cmd_Observed,
                 quelvane::Cmd_Show_Cell, quelvane::Cmd_IDiff, quelvane::Cmd_Rotate_Z, quelvane::Cmd_New_Centre,
                 quelvane::Cmd_Export_PS, quelvane::Cmd_Edit_Input, quelvane::Cmd_ED_Planes, quelvane::Cmd_2D,
                 quelvane::Cmd_3D})
    Menu_Command(F, id);
  EXPECT_FALSE(F.view_2d || F.view_3d || F.show_observed || F.show_cell);
  EXPECT_EQ(F.view_axis, 0);
  // The dialogs run: each step below fails when its dialog is not shown.
  script("field 1040 110 0.8\nbutton 1 110\n"
         "field 1042 111 5 6 7 90 90 90\nbutton 1 111\n"
         "field 1039 109 P n m a\nbutton 1 109\n"
         "cell 1063 116 1 1 -2\nbutton 1 116\n"
         "cell 1009 103 2 1 1\ncell 1009 103 3 1 2.0\nbutton 1 103\n"
         "box 1 The unit cell has not been determined\n");
  for (int id : {quelvane::Cmd_D_Min, quelvane::Cmd_Cells, quelvane::Cmd_Space_Group, quelvane::Cmd_XYZ_Limits,
                 quelvane::Cmd_Circles, quelvane::Cmd_Find_Cell})
    Menu_Command(F, id);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FLOAT_EQ(F.V.D_min, 0.8f);
  EXPECT_FLOAT_EQ(F.V.Cells[0].Cell_Len[1], 6.0f);
  EXPECT_EQ(F.V.Space_Group.Crystal_Sys, "Orthorhombic");
  EXPECT_FLOAT_EQ(F.V.Xyz_Limits[0], -2.0f);
  EXPECT_EQ(F.circles.size(), 1u);
  EXPECT_EQ(wkit::status_bar_text(0, 2), "");  // the status stays blank without a file
  EXPECT_EQ(wkit::status_bar_text(0, 4), "");
  Menu_Command(F, quelvane::Cmd_Dynamic_Cell);
  EXPECT_TRUE(F.dynamic_dialog_open);
  EXPECT_EQ(F.crystal_system_text, "Orthorhombic");
  quelvane::Dialog_Button(F, [] {
    wkit::Message m;
    m.kind = wkit::MessageKind::PushButton, m.value1 = 2, m.value2 = 115;
    return m;
  }());
  EXPECT_FALSE(F.view_2d || F.view_3d);

  // Plain data: 2-D, no electron-diffraction planes; a zone greys layers and net.
  const std::string file = (dir / "p.tkr").string();
  std::ofstream(file) << "cell 7.1 9.2 11.6 90.0 97.4 90.0\nspgr P 21/c\nD_MIN 1.2\n";
  ASSERT_TRUE(quelvane::Open_File(F, file));
  EXPECT_EQ(wkit::status_bar_text(0, 4), "P 21/c");
  for (int id : {quelvane::Cmd_Close, quelvane::Cmd_Print, quelvane::Cmd_2D, quelvane::Cmd_3D,
                 quelvane::Cmd_Layer_Up, quelvane::Cmd_Layer_Down, quelvane::Cmd_Show_Cell})
    EXPECT_EQ(enabled(id), 1) << id;
  EXPECT_EQ(enabled(quelvane::Cmd_ED_Planes), 0);
  script("field 1034 105 1 1 0\nbutton 1 105\n");
  Menu_Command(F, quelvane::Cmd_View_Zone);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(F.view_axis, 4);
  for (int id : {quelvane::Cmd_Layer_Up, quelvane::Cmd_Layer_Down, quelvane::Cmd_Show_Cell})
    EXPECT_EQ(enabled(id), 0) << id;
  Menu_Command(F, quelvane::Cmd_Close);
  for (int id : {quelvane::Cmd_Close, quelvane::Cmd_2D, quelvane::Cmd_3D}) EXPECT_EQ(enabled(id), 0) << id;
  for (int id : {quelvane::Cmd_ED_Planes, quelvane::Cmd_Cells, quelvane::Cmd_View_C}) EXPECT_EQ(enabled(id), 1) << id;
}

// "View on User choice" is checked, and the layers and the net greyed, before
// its dialog: a Cancel keeps the plane shown and the choice; choosing it again
// goes back to c* without a dialog.
TEST_F(QuelvaneFrame, ZoneChoiceCancelledStaysCheckedAndReturnsToCStar) {
  using quelvane::Menu_Command;
  using wkit::MenuState;
  wkit::WMenuToolbar(30101, 0);
  const std::string file = (dir / "p.tkr").string();
  std::ofstream(file) << "cell 7.1 9.2 11.6 90.0 97.4 90.0\nspgr P 21/c\nD_MIN 1.2\n";
  ASSERT_TRUE(quelvane::Open_File(F, file));
  Menu_Command(F, quelvane::Cmd_View_A);
  script("button 2 105\n");
  Menu_Command(F, quelvane::Cmd_View_Zone);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(F.view_axis, 1);  // the a* plane stays on show
  EXPECT_EQ(wkit::WMenuGetState(quelvane::Cmd_View_Zone, MenuState::Checked), 1);
  EXPECT_EQ(wkit::WMenuGetState(quelvane::Cmd_View_A, MenuState::Checked), 0);
  for (int id : {quelvane::Cmd_Layer_Up, quelvane::Cmd_Layer_Down, quelvane::Cmd_Show_Cell})
    EXPECT_EQ(wkit::WMenuGetState(id, MenuState::Enabled), 0) << id;
  const int layer = F.layer[0];
  Menu_Command(F, quelvane::Cmd_Layer_Up);
  EXPECT_EQ(F.layer[0], layer);
  script("");  // no dialog this time
  Menu_Command(F, quelvane::Cmd_View_Zone);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(F.view_axis, 3);
  EXPECT_EQ(wkit::WMenuGetState(quelvane::Cmd_View_C, MenuState::Checked), 1);
  EXPECT_EQ(wkit::WMenuGetState(quelvane::Cmd_View_Zone, MenuState::Checked), 0);
  EXPECT_EQ(wkit::WMenuGetState(quelvane::Cmd_Layer_Up, MenuState::Enabled), 1);
  // Back in 3-D the lattice is new (zoom 1) and the translation kept.
  Menu_Command(F, quelvane::Cmd_3D);
  F.plot_shift_x = 0.25f, F.zoom = 2.0f;
  Menu_Command(F, quelvane::Cmd_2D);
  Menu_Command(F, quelvane::Cmd_3D);
  ASSERT_TRUE(F.view_3d);
  EXPECT_FLOAT_EQ(F.plot_shift_x, 0.25f);
  EXPECT_FLOAT_EQ(F.zoom, 1.0f);
  Menu_Command(F, quelvane::Cmd_Close);
}

// "Determine Unit Cell" in 3-D: the best cell found becomes cell 1.
TEST_F(QuelvaneFrame, DetermineUnitCellAdoptsTheBestCell) {
  std::string hkl;
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l)
        if (h || k || l) hkl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " 10 1\n";
  std::ofstream(dir / "r.hkl") << hkl;
  const std::string file = (dir / "r.tkr").string();
  std::ofstream(file) << "cell 4 5 6 90 90 90\nspgr P 1\nD_MIN 1\nHKLFIL " << (dir / "r.hkl").string() << "\n";
  ASSERT_TRUE(quelvane::Open_File(F, file));
  quelvane::Menu_Command(F, quelvane::Cmd_3D);
  ASSERT_TRUE(F.view_3d);
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, F.V.Cells[0]);
  quelvane::Menu_Command(F, quelvane::Cmd_Find_Cell);
  ASSERT_FALSE(F.V.Found.empty());
  std::array<float, 3> len{F.V.Cells[0].Cell_Len[0], F.V.Cells[0].Cell_Len[1], F.V.Cells[0].Cell_Len[2]};
  std::sort(len.begin(), len.end());
  EXPECT_NEAR(len[0], 4.0f, 1e-3f);
  EXPECT_NEAR(len[1], 5.0f, 1e-3f);
  EXPECT_NEAR(len[2], 6.0f, 1e-3f);
  quelvane::Menu_Command(F, quelvane::Cmd_Close);
}
