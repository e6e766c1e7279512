// The detector window's data without a window: numors of the 32 x 32 test
// detector (plot/tests/data/detector), frame images, the reciprocal-space
// grid, the read-out of the pointer and the panel's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "platform/os.h"
#include "kits/wkit/wkit_3d_os.h"
#include "plot/detector/plot_detector.h"

namespace {

using namespace cardomex;
namespace ID = TELK_Instrument_Data;

const std::string Data = std::string(TELK_SOURCE_DIR) + "/plot/tests/data/detector/";

SXTAL_Numor_Type read(const std::string& name) {
  SXTAL_Numor_Type n;
  ID::Read_SXTAL_Numor(Data + name, "Zorna", n);
  EXPECT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  return n;
}

TEST(DetectorNumors, TheAreaDetectorReadsWithItsLayout) {
  const auto n = read("000101");
  EXPECT_EQ(n.Numor, 101);
  EXPECT_EQ(n.Num_Frames, 9);
  EXPECT_EQ(n.Counts.rows(), 1024);
  EXPECT_EQ(text::strip(n.Scan_Type), "omega");
  EXPECT_FLOAT_EQ(n.Per_Frame_Values(3, 4), 17.0f);  // omega of frame 5
  EXPECT_EQ(Frame_Of_Strongest_Pixel(n), 5);
  // Another area detector of the same layout refuses a numor that is not its own.
  SXTAL_Numor_Type other;
  ID::Read_SXTAL_Numor(Data + "000101", "Pemrid", other);
  EXPECT_TRUE(ID::Err_Instrument_Data);
  EXPECT_EQ(ID::Err_Instrument_Data_Mess, "This numor does not match with PEMR Format");
  ID::Read_SXTAL_Numor(Data + "000101", "Lunvaro", other);  // no reader for it
  EXPECT_EQ(ID::Err_Instrument_Data_Mess, " Not Implemented for the SXTAL Instrument name: Lunvaro");
}

}  // namespace

namespace {

// A numor of F frames of n x n pixels, counts given per frame.
SXTAL_Numor_Type numor_of(int n, const std::vector<std::vector<float>>& frames) {
  SXTAL_Numor_Type num;
  ID::Init_SXTAL_Numor(num, n * n, 4, static_cast<int>(frames.size()));
  num.Num_Frames = static_cast<int>(frames.size());
  for (int f = 0; f < num.Num_Frames; ++f)
    for (int p = 0; p < n * n; ++p) num.Counts(p, f) = frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(p)];
  return num;
}

void load(int option, SXTAL_Numor_Type num) {
  auto& D = Detector();
  D = Detector_State{};
  Set_Instrument_Option(option);
  Allocate_Detector_Image();
  D.Numor_List = {std::move(num)};
  D.N_Numors = 1;
  D.Current_Numor = 1;
}

TEST(DetectorImage, FramesProjectionAndIntensityScales) {
  std::vector<float> f1(1024, 0.0f), f2(1024, 0.0f);
  f1[0] = 0.5f, f1[1] = 1.0f, f1[2] = std::exp(1.0f), f1[3] = -4.0f, f1[4] = 4.0f;
  f2[0] = 9.0f, f2[33] = 7.0f;  // pixel 34: column 2 of row 2
  load(3, numor_of(32, {f1, f2}));
  auto& D = Detector();
  D.Current_Frame = 2;
  Build_Frame_Image();
  EXPECT_FLOAT_EQ(D.Image_At(2, 2), 7.0f);
  EXPECT_FLOAT_EQ(D.Image_At(1, 1), 9.0f);
  D.Projection_View = true;  // the sum of the frames, then the scale
  Build_Frame_Image();
  EXPECT_FLOAT_EQ(D.Image_At(1, 1), 9.5f);
  D.Projection_View = false, D.Current_Frame = 1;
  struct Case {
    int scale;
    std::array<float, 5> shown;  // counts 0.5, 1, e, -4, 4
  } cases[] = {{0, {0.5f, 1, std::exp(1.0f), -4, 4}}, {1, {0, 0, 1, 0, std::log(4.0f)}}, {2, {std::sqrt(0.5f), 1, std::sqrt(std::exp(1.0f)), 0, 2}}};
  for (const auto& c : cases) {
    D.Intensity_Scale = c.scale;
    Build_Frame_Image();
    for (int p = 0; p < 5; ++p) EXPECT_NEAR(D.Image_At(p + 1, 1), c.shown[static_cast<std::size_t>(p)], 1e-6) << c.scale << " " << p;
  }
  // The first of equal maxima wins, frame by frame.
  EXPECT_EQ(Frame_Of_Strongest_Pixel(numor_of(2, {{1, 5, 0, 0}, {5, 0, 0, 0}})), 1);
  EXPECT_EQ(Frame_Of_Strongest_Pixel(numor_of(2, {{1, 2, 0, 0}, {5, 0, 0, 0}})), 2);
  EXPECT_EQ(Frame_Of_Strongest_Pixel(numor_of(2, {})), 1);
}

TEST(DetectorPanel, InstrumentsYearsZonesAndTexts) {
  auto& D = Detector();
  Set_Instrument_Option(4);  // Kelvo: the Zorna instrument with its large detector
  EXPECT_EQ(D.Instrument_Name, "Zorna       ");
  EXPECT_EQ(D.Npix_X * D.Npix_Y, 128 * 128);
  Set_Instrument_Option(3);
  EXPECT_EQ(D.Npix_X, 32);
  Set_Instrument_Option(9);  // no such option
  EXPECT_EQ(D.Npix_X, 32);
  Set_Instrument_Option(8);
  EXPECT_EQ(text::rtrim(D.Instrument_Name), "2DMatrix");
  EXPECT_FALSE(D.Geometry_Set);
  const auto years = Detector_Year_List(2013);
  ASSERT_EQ(years.size(), 42u);
  EXPECT_EQ(years.front(), "----");
  EXPECT_EQ(years[1], "1973");
  EXPECT_EQ(years.back(), "2013");
  D.Zone_Plot = {1, 10, 2, 20};
  EXPECT_TRUE(Inside_Plot_Zone(1, 20));
  EXPECT_TRUE(Inside_Plot_Zone(10, 2));
  EXPECT_FALSE(Inside_Plot_Zone(10.01f, 2));
  // Surfaces: 3 by 3 pixels is too small; 4 by 4 gives 9 facets, 5 by 4 12.
  D.Npix_X = D.Npix_Y = 32;
  struct Z {
    Zone zone;
    std::size_t facets;
  } zones[] = {{{1, 3, 1, 3}, 0}, {{1, 4, 1, 4}, 9}, {{1, 5, 1, 4}, 12}, {{0.4f, 4.5f, 0.5f, 3.6f}, 12}};
  for (const auto& z : zones) {
    int L = 0, M = 0;
    const auto f = Zone_Surface_Facets(z.zone, L, M);
    EXPECT_EQ(f.size(), z.facets) << z.zone.x1 << " " << z.zone.x2;
    if (!f.empty()) {
      EXPECT_EQ(f.front(), (std::array<int, 4>{1, 2, L + 2, L + 1}));
      EXPECT_EQ(f.back()[2], L * M);
    }
  }
}

// The graphic-area records are stored whole by number (1 to 4); a reset
// record has 0 for every lower and 1 for every upper bound.
TEST(DetectorPanel, AreaRecordsStoredByNumber) {
  Area_Record a;
  a.pg_area = {0.2f, 0.1f, 0.8f, 0.9f};
  a.pg_units = {1, 0, 50, 120};
  a.zmin = -3, a.zmax = 7;
  Set_Area_Rec(3, a);
  EXPECT_EQ(Get_Area_Rec(3).pg_units, a.pg_units);
  EXPECT_EQ(Get_Area_Rec(3).zmax, 7.0f);
  Set_Area_Rec(5, Area_Record{});  // no such record
  EXPECT_EQ(Get_Area_Rec(3).pg_area, a.pg_area);
  Set_Area_Rec(3, Area_Record{});
  const auto& r = Get_Area_Rec(3);
  EXPECT_EQ(r.area, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(r.pg_units, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(r.zmin, 0.0f);
  EXPECT_EQ(r.zmax, 1.0f);
}

// The 3-D zone stands on the counts of the image as they are.
TEST(DetectorImage, ZoneSurfaceHeightsAreTheCounts) {
  auto& D = Detector();
  D.Npix_X = D.Npix_Y = D.Image_NX = D.Image_NY = 6;
  D.Image.assign(36, 0.0f);
  for (int k = 0; k < 36; ++k) D.Image[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k);
  D.Zone_Sel = {1, 4, 2, 5};
  ASSERT_TRUE(Plot_Zone_Surface());
  const auto& m = wkit::current_model();
  ASSERT_EQ(m.vertices.size(), 16u);
  for (const auto& v : m.vertices)
    EXPECT_FLOAT_EQ(v[2], D.Image_At(static_cast<int>(v[0]), static_cast<int>(v[1])));
}

TEST(DetectorImage, ZoneViewLooksAtTheSelectedCentreFromTheTurnedAxis) {
  // The target is the centre of the zone as selected (0.4 to 4.5, not the
  // pixel columns 1 to 5); the eye is E times the turned z axis.
  wkit::Matrix4 identity{};
  for (int k = 0; k < 4; ++k) identity[static_cast<std::size_t>(5 * k)] = 1;
  auto v = Zone3D_Observer(30, identity, Zone{0.4f, 4.5f, 2, 6});
  const std::array<float, 6> straight{0, 0, 30, 2.45f, 4, 0};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[k], straight[k]) << k;
  wkit::Matrix4 turned = identity;
  turned[8] = 0.6f, turned[9] = 0, turned[10] = 0.8f;
  v = Zone3D_Observer(10, turned, Zone{10, 20, 10, 20});
  const std::array<float, 6> oblique{6, 0, 8, 15, 15, 0};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[k], oblique[k]) << k;
}

// The camera stands at three times the largest value of the whole image,
// whatever its sign; only an image with no element takes the chosen 10.
TEST(DetectorImage, ZoneViewDistanceIsThreeTimesTheImageMaximum) {
  struct C {
    std::vector<float> image;
    float E;
  } cases[] = {{{1, 7, 2}, 21}, {{0, 0, 0}, 0}, {{-4, -2}, -6}, {{2}, 6}, {{}, 10}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Zone3D_Distance(c.image), c.E) << c.image.size();
}

TEST(DetectorPanel, NumorTextsAndTheUbDialog) {
  SXTAL_Numor_Type n;
  ID::Init_SXTAL_Numor(n, 4, 4, 2);
  n.Num_Frames = 2;
  n.Scan_Type = "phi";
  n.Hmin = {0.6f, -2.4f, 2.5f};
  n.Hmax = {2, 0, 0};
  n.Angles = {10, 20, 30, 40, 0};
  n.Per_Frame_Values(3, 1) = 12.5f;
  EXPECT_EQ(Reflection_Line(n), " ===> hkl: (   1  -2   3)");
  EXPECT_EQ(Frame_Angles_Text(n, 2), "     40.0000     30.0000     20.0000     12.5000");
  n.Scan_Type = "q-scan";
  n.Hmin = {1, 0, 0};
  EXPECT_EQ(Reflection_Line(n), " => Q-scan: (  1.0  0.0  0.0) --> (  2.0  0.0  0.0)");
  n.Numor = 4711;
  load(3, n);
  auto& D = Detector();
  D.Current_Frame = 7;
  EXPECT_EQ(Frame_Title(), "2D contour plot, Numor:    4711  Frame:   7");
  D.Projection_View = true;
  EXPECT_EQ(Frame_Title(), "2D contour plot of projection for all frames");
  D.Rlu_View = true, D.L_View = false, D.K_View = true, D.Projection_View = false;
  D.Grid_K = {0.25f, 0.5f};
  D.Current_Frame = 2;
  EXPECT_EQ(Frame_Title(), "Reciprocal Space contour plot cut at qK:   0.500");
  // The matrix as three rows of 3F10.6; read back only when all three rows read.
  const std::array<std::array<float, 3>, 3> ub{{{0.1f, 0.2f, 0.3f}, {0, -0.25f, 0}, {1, 0, 0.125f}}};
  for (const std::string br : {"\n", "\r\n"}) {
    const std::string t = UB_Text(ub, br);
    EXPECT_EQ(t.substr(0, 30), "  0.100000  0.200000  0.300000");
    std::array<std::array<float, 3>, 3> back{};
    EXPECT_TRUE(Read_UB_Text(t, br, back));
    EXPECT_EQ(back, ub);
  }
  std::array<std::array<float, 3>, 3> part{};
  EXPECT_FALSE(Read_UB_Text("1 2 3\n4 5 6", "\n", part));  // the second row reads from an empty text
  EXPECT_EQ(part[0], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(part[2], (std::array<float, 3>{0, 0, 0}));  // the third is not read after it
  part[2] = {9, 9, 9};
  EXPECT_FALSE(Read_UB_Text("4 5 6\n4 x 6\n7 8 9", "\n", part));
  EXPECT_EQ(part[0], (std::array<float, 3>{4, 5, 6}));  // read before the failing row
  EXPECT_EQ(part[1], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(part[2], (std::array<float, 3>{9, 9, 9}));
}

TEST(DetectorReadout, PixelsGridPlanesAndOmegaScans) {
  load(3, read("000101"));
  auto& D = Detector();
  D.Geometry_Set = true;
  Set_Numor_Orientation(D.Numor_List[0]);
  D.Current_Frame = 5;
  Build_Frame_Image();
  D.Zone_Plot = D.Zone_Full;
  Detector_Readout(20.4f, 12.0f);  // the intensity of column 20
  EXPECT_EQ(D.Status[1], " Int= " + fortran_io::write_F(D.Image_At(20, 12), 10, 2));  // right-aligned in F10.2
  EXPECT_EQ(D.Status[2], " X=    20.4000");
  EXPECT_EQ(D.Status[0].substr(0, 20), " Last (h,k,l)-real :");
  Detector_Readout(40, 12);  // outside: every part blank
  EXPECT_EQ(D.Status, (std::array<std::string, 4>{" ", " ", " ", " "}));
  // The grid and its planes: each view is a plane of the same cells.
  std::ostringstream report;
  Build_Reciprocal_Grid(report);
  EXPECT_NE(report.str().find("   Initial divisions : "), std::string::npos);
  EXPECT_NE(report.str().find("   h-steps(1/angstr) : "), std::string::npos);
  const int nh = D.Grid_N_Along_H, nk = D.Grid_N_Along_K, nl = D.Grid_N_Along_L;
  ASSERT_GT(nh * nk * nl, 8);
  auto grid = [&](int h, int k, int l) { return D.Rlu_Grid[static_cast<std::size_t>((h - 1) + nh * ((k - 1) + nk * (l - 1)))]; };
  D.Rlu_View = true, D.L_View = false, D.K_View = true, D.H_View = false, D.Current_Frame = 3;
  Reciprocal_Grid_Image();
  EXPECT_EQ(D.Image_NX, nh);
  EXPECT_EQ(D.Image_NY, nl);
  EXPECT_FLOAT_EQ(D.Image_At(2, 4), grid(2, 3, 4));
  D.Projection_View = true;  // the sum over K for every (H, L)
  Reciprocal_Grid_Image();
  float sum = 0;
  for (int k = 1; k <= nk; ++k) sum += grid(2, k, 4);
  EXPECT_NEAR(D.Image_At(2, 4), sum, 1e-3f * std::max(sum, 1.0f));
  D.Projection_View = false, D.Intensity_Scale = 1;
  Reciprocal_Grid_Image();
  const float v = grid(2, 3, 4);
  EXPECT_FLOAT_EQ(D.Image_At(2, 4), v >= 1 ? std::log(v) : 0.0f);
  // The read-out of the plane: (h, k, l) from the axes and the cut.
  D.Zone_Plot = D.Zone_Full;
  Detector_Readout(D.Grid_H[1], D.Grid_L[3]);
  EXPECT_EQ(D.Status[0], " Last (h,k,l)-real :" + text::rtrim(fortran_io::write_F(D.Grid_H[1], 10, 3) +
                                                               fortran_io::write_F(D.Grid_K[2], 10, 3) +
                                                               fortran_io::write_F(D.Grid_L[3], 10, 3)));
  // Omega scans: the third per-frame value, scaled; zero and one count show 0 in log.
  D.Rlu_View = false, D.View_Mode = 1, D.N_Frames = 9, D.Intensity_Scale = 1;
  D.Numor_List[0].Per_Frame_Values(2, 0) = 0;
  D.Numor_List[0].Per_Frame_Values(2, 1) = 1;
  Compute_Cross_Or_Omega();
  ASSERT_EQ(D.Omega_Profile.size(), 9u);
  EXPECT_EQ(D.Omega_Profile[0], 0.0f);
  EXPECT_EQ(D.Omega_Profile[1], 0.0f);
  EXPECT_FLOAT_EQ(D.Omega_Profile[4], std::log(D.Numor_List[0].Per_Frame_Values(2, 4)));
  // An instrument not named for the graphs keeps the profiles as they were.
  D.Instrument_Name = text::fit("Quastel", 12);
  D.Omega_Profile = {42};
  Compute_Cross_Or_Omega();
  EXPECT_EQ(D.Omega_Profile, std::vector<float>{42});
}

TEST(DetectorReadout, CrossSectionsInterpolateAndKeepPointsOffTheImage) {
  load(3, numor_of(32, {std::vector<float>(1024, 0.0f)}));
  auto& D = Detector();
  for (int b = 1; b <= 32; ++b)
    for (int a = 1; a <= 32; ++a) D.Image[static_cast<std::size_t>((a - 1) + 32 * (b - 1))] = static_cast<float>(a + 100 * b);
  for (int i = 0; i < 50; ++i) D.Line_Points[static_cast<std::size_t>(i)] = {1.5f + 0.25f * static_cast<float>(i), 2.25f};
  D.Line_Points[49] = {40, 2};  // off the image
  D.Cross_Profile[49] = -1;
  Compute_Cross_Or_Omega();
  EXPECT_NEAR(D.Cross_Profile[0], 1.5f + 225.0f, 1e-4f);
  EXPECT_NEAR(D.Cross_Profile[10], 4.0f + 225.0f, 1e-4f);  // on a pixel: that pixel's value
  EXPECT_EQ(D.Cross_Profile[49], -1.0f);
  EXPECT_EQ(D.Cross_Profile[58], 0.0f);
}

}  // namespace

namespace {

const bool kOffscreenPanel = platform::set_env("QT_QPA_PLATFORM", "offscreen");

TEST(DetectorPanel, HeaderAndTitleKeepTheirLeadingBlanks) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  SXTAL_Numor_Type n;
  ID::Init_SXTAL_Numor(n, 4, 4, 1);
  n.Num_Frames = 1;
  n.Scan_Type = "omega";
  n.Header = "  4711 sample    ";
  n.Title = "   cooling run   ";
  n.Wave = 1.5406f;
  load(3, n);
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  wkit::WDialogSelect(Detector_Ids::Panel);
  Show_Numor_Info();
  std::string header, title;
  wkit::WDialogGetString(Detector_Ids::Header_Field, header);
  wkit::WDialogGetString(Detector_Ids::Title_Field, title);
  // The wavelength stands right-aligned in its F10.5 field.
  std::string wave, scan;
  wkit::WDialogGetString(Detector_Ids::Wavelength_Field, wave);
  wkit::WDialogGetString(Detector_Ids::Scan_Type_Field, scan);
  wkit::WDialogUnload(Detector_Ids::Panel);
  EXPECT_EQ(header, "  4711 sample");
  EXPECT_EQ(title, "   cooling run");
  EXPECT_EQ(wave, "   1.54060");
  EXPECT_EQ(scan, "omega");
}

}  // namespace

namespace {

// The pointer over the omega-scan graph reads in the graph's own units
// (record 2), not in those of the frame image (record 1).
TEST(DetectorPanel, OmegaScanReadoutUsesTheGraphsUnits) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  load(3, numor_of(32, {std::vector<float>(1024, 0.0f)}));
  auto& D = Detector();
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  D.Plot_Drawn = true, D.View_Mode = 1, D.N_Frames = 9, D.Display_Numor = 101;
  D.Area_Rec[0].pg_area = {0.15f, 0.15f, 0.85f, 0.85f};
  D.Area_Rec[0].pg_units = {1, 1, 32, 32};
  D.Area_Rec[1].pg_area = {0.15f, 0.15f, 0.9f, 0.9f};
  D.Area_Rec[1].pg_units = {1, 0, 9, 100};
  D.Zone_Plot = {1, 9, 0, 100};
  // Frame 5 and intensity 50 of the graph, in the units 0..1200 x 0..800.
  wkit::Message m{};
  m.kind = wkit::MessageKind::MouseMove;
  m.window = D.Win_Detector;
  m.x = 180 + 0.5f * 0.75f * 1200, m.y = 120 + 0.5f * 0.75f * 800;
  const auto S = std::make_unique<Plot_State>();
  Detector2D_Mouse(*S, m);
  EXPECT_EQ(D.Status[0], " Numor=      101");
  EXPECT_EQ(D.Status[1], " Frame=    5");
  EXPECT_EQ(D.Status[2], " Int=      50.00");
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
}

// A line drawn for a cross section takes its points when its ends lie more
// than 1e-4 apart, however small each of the two differences is; a click
// without movement keeps the line of before.
TEST(DetectorPanel, CrossSectionLineByTheDistanceOfItsEnds) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  load(3, numor_of(32, {std::vector<float>(1024, 0.0f)}));
  auto& D = Detector();
  D.Current_Numor = 0;  // no frame redrawn over the test's units
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  D.Plot_Drawn = true, D.View_Mode = 0, D.Extra_Plot = 1, D.Select_Mode = 1;
  // 1e-5 plot units per graphics unit in x and in y.
  D.Area_Rec[0].pg_area = {0.15f, 0.15f, 0.85f, 0.85f};
  D.Area_Rec[0].pg_units = {0, 0, 0.0084f, 0.0056f};
  D.Zone_Plot = {0, 0.0084f, 0, 0.0056f};
  const auto S = std::make_unique<Plot_State>();
  auto drag = [&](float dx, float dy) {
    wkit::Message m{};
    m.window = D.Win_Detector;
    m.kind = wkit::MessageKind::ButtonDown, m.value1 = 1, m.x = 600, m.y = 400;
    Detector2D_Mouse(*S, m);
    m.kind = wkit::MessageKind::ButtonUp, m.x = 600 + dx, m.y = 400 + dy;
    Detector2D_Mouse(*S, m);
  };
  D.Line_Points.fill({-7, -7});
  drag(0, 0);
  EXPECT_FLOAT_EQ(D.Line_Points[0][0], -7);
  EXPECT_FLOAT_EQ(D.Line_Points[49][1], -7);
  drag(8, 8);  // 8e-5 in each, 1.13e-4 apart
  EXPECT_NEAR(D.Line_Points[0][0], 0.0042f, 1e-6f);
  EXPECT_NEAR(D.Line_Points[0][1], 0.0028f, 1e-6f);
  EXPECT_NEAR(D.Line_Points[49][0], 0.00428f, 1e-6f);
  EXPECT_NEAR(D.Line_Points[49][1], 0.00288f, 1e-6f);
  if (D.Win_Cross > 0) wkit::WindowCloseChild(D.Win_Cross);
  D.Win_Cross = -1;
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
  D.Area_Rec = {};
}

// A drag zooms to the zone dragged over, a click keeps the zone shown, and
// the right button brings back the whole detector.
TEST(DetectorPanel, ZoomClickAndRightButtonInTheFrameView) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  load(3, numor_of(32, {std::vector<float>(1024, 1.0f)}));
  auto& D = Detector();
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  D.Plot_Drawn = true, D.View_Mode = 0, D.Extra_Plot = 0;
  const auto S = std::make_unique<Plot_State>();
  // Pixels 5 to 20 shown: 15 / 840 and 15 / 560 pixels per graphics unit.
  auto show = [&](const Zone& z) {
    D.Zone_Plot = z;
    D.Area_Rec[0].pg_area = {0.15f, 0.15f, 0.85f, 0.85f};
    D.Area_Rec[0].pg_units = {z.x1, z.y1, z.x2, z.y2};
  };
  auto press = [&](wkit::MessageKind kind, int button, float gx, float gy) {
    wkit::Message m{};
    m.window = D.Win_Detector, m.kind = kind, m.value1 = button, m.x = gx, m.y = gy;
    Detector2D_Mouse(*S, m);
  };
  auto expect_zone = [](const Zone& z, std::array<float, 4> want) {
    EXPECT_NEAR(z.x1, want[0], 1e-3f);
    EXPECT_NEAR(z.x2, want[1], 1e-3f);
    EXPECT_NEAR(z.y1, want[2], 1e-3f);
    EXPECT_NEAR(z.y2, want[3], 1e-3f);
  };
  show({5, 20, 5, 20});
  press(wkit::MessageKind::ButtonDown, 1, 180 + 168, 120 + 112);  // (8, 8)
  press(wkit::MessageKind::ButtonUp, 1, 180 + 672, 120 + 448);    // (17, 17)
  expect_zone(D.Zone_Sel, {8, 17, 8, 17});
  expect_zone(D.Zone_Plot, {8, 17, 8, 17});
  show({5, 20, 5, 20});
  press(wkit::MessageKind::ButtonDown, 1, 600, 400);
  press(wkit::MessageKind::ButtonUp, 1, 600, 400);
  expect_zone(D.Zone_Sel, {5, 20, 5, 20});
  // Pressed outside the plot: no band, the release does nothing.
  D.Zone_Sel = {0, 0, 0, 0};
  press(wkit::MessageKind::ButtonDown, 1, 100, 100);
  press(wkit::MessageKind::ButtonUp, 1, 600, 400);
  expect_zone(D.Zone_Sel, {0, 0, 0, 0});
  press(wkit::MessageKind::ButtonDown, 3, 600, 400);
  expect_zone(D.Zone_Sel, {1, 32, 1, 32});
  expect_zone(D.Zone_Plot, {1, 32, 1, 32});
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
  D.Area_Rec = {};
}

// The graphic-area records are read by number, 1 to 4.
TEST(DetectorPanel, AreaRecordsByNumber) {
  auto& D = Detector();
  for (int r = 0; r < 4; ++r) D.Area_Rec[static_cast<std::size_t>(r)].zmax = static_cast<float>(10 * (r + 1));
  for (int r = 1; r <= 4; ++r) EXPECT_FLOAT_EQ(Get_Area_Rec(r).zmax, static_cast<float>(10 * r)) << r;
  D.Area_Rec = {};
}

}  // namespace

namespace {

// The UB-matrix dialog on Windows: its rows are broken by CR LF, and the
// text box gives its lines back broken by LF alone; a typed matrix and the
// untouched one both read.  The text stands in Courier New 12 bold.
TEST(DetectorPanel, UBMatrixDialogReadsItsRowsOnEverySystem) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  SXTAL_Numor_Type n;
  ID::Init_SXTAL_Numor(n, 4, 4, 1);
  n.UB = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
  load(3, n);
  auto& D = Detector();
  D.Numors_Loaded = true;
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  std::string shown, font;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Detector_Ids::UB_Dialog);
    wkit::WDialogGetString(Detector_Ids::UB_Text, shown);
    font = wkit::dialog_field_font(Detector_Ids::UB_Text);
  });
  for (const std::string os : {"WIND", "LINU"}) {
    S->Config.Platform_Word = os;
    D.User_UB_Given = false, D.User_UB = {};
    auto run = [&](const std::string& steps) {
      wkit::Script s;
      std::string why;
      ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
      wkit::set_script(s);
      Detector2D_PushButton(*S, Detector_Ids::Read_UB_Button);
      EXPECT_FALSE(wkit::script_failed()) << os << ": " << wkit::script_failure();
      wkit::end_script();
    };
    // The numor's own matrix, untouched: OK keeps it.
    run("probe shown\nbutton 1 181\n");
    EXPECT_NE(shown.find("  0.100000  0.000000  0.000000"), std::string::npos) << os << ": " << shown;
    EXPECT_TRUE(D.User_UB_Given) << os;
    EXPECT_EQ(D.User_UB, n.UB) << os;
    EXPECT_EQ(font, "Courier New,12,bold");  // the rows' columns line up
    // A matrix typed line by line.
    run("field 1655 181 1 0 0\\n0 2 0\\n0 0 3\nbutton 1 181\n");
    // The box holds 256 characters at most: typing beyond them adds nothing.
    run("field 1655 181 " + std::string(300, '7') + "\nprobe shown\nbutton 2 181\n");
    EXPECT_EQ(shown, std::string(256, '7')) << os;
    EXPECT_EQ(D.User_UB, (std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}})) << os;
    // Two lines: the second row reads from an empty text and fails; the
    // first row is taken, the third is not read, and the box says so.
    run("field 1655 181 4 0 0\\n0 5 0\nbutton 1 181\nbox 1 Error reading the UB-Matrix\n");
    EXPECT_EQ(D.User_UB, (std::array<std::array<float, 3>, 3>{{{4, 0, 0}, {0, 2, 0}, {0, 0, 3}}})) << os;
  }
  wkit::set_script_probe({});
  wkit::WDialogUnload(Detector_Ids::Panel);
}

// Numor steps: "next" and "previous" skip up to ten missing numbers; past
// them an error box, after which "previous" goes to the first of the range
// and "next" stays where it was; "first" and "last" grey their side.
TEST(DetectorPanel, NumorStepsSkipTenMissingNumbers) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  auto with_number = [](int number, float count) {
    SXTAL_Numor_Type n = numor_of(4, {std::vector<float>(16, count), std::vector<float>(16, 2 * count)});
    n.Numor = number;
    return n;
  };
  load(3, with_number(101, 1));
  auto& D = Detector();
  D.Numor_List.push_back(with_number(102, 1));
  D.Numor_List.push_back(with_number(115, 1));
  D.N_Numors = 3;
  D.Read_First = 101, D.Read_Last = 120;
  D.Display_Numor = 102, D.Current_Numor = 2;
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  auto press = [&](int button, const std::string& steps) {
    wkit::Script s;
    std::string e;
    ASSERT_TRUE(wkit::parse_script(steps, s, e)) << e;
    wkit::set_script(s);
    Detector2D_PushButton(*S, button);
    EXPECT_FALSE(wkit::script_failed()) << button << ": " << wkit::script_failure();
    wkit::end_script();
  };
  const std::string lost = "box 1 Searched Numor is not loaded in the list\n";
  auto enabled = [](int field) { return wkit::dialog_field_state(field) == wkit::FieldState::Enabled; };
  press(Detector_Ids::Next_Numor_Button, lost);  // 103 to 113 missing
  EXPECT_EQ(D.Display_Numor, 102);
  D.Display_Numor = 115, D.Current_Numor = 3;
  press(Detector_Ids::Next_Numor_Button, lost);  // 116 to 120, then the end
  EXPECT_EQ(D.Display_Numor, 115);
  press(Detector_Ids::Previous_Numor_Button, lost);  // 114 to 104 missing: to the first
  EXPECT_EQ(D.Display_Numor, 101);
  EXPECT_EQ(D.Current_Numor, 1);
  EXPECT_EQ(D.Current_Frame, 2);  // the frame of the strongest pixel
  EXPECT_FALSE(enabled(Detector_Ids::First_Numor_Button));
  EXPECT_FALSE(enabled(Detector_Ids::Previous_Numor_Button));
  press(Detector_Ids::Next_Numor_Button, "");
  EXPECT_EQ(D.Display_Numor, 102);
  EXPECT_TRUE(enabled(Detector_Ids::First_Numor_Button) && enabled(Detector_Ids::Next_Numor_Button));
  press(Detector_Ids::Last_Numor_Button, "");  // 120 is not loaded: back to 102
  EXPECT_EQ(D.Display_Numor, 102);
  EXPECT_FALSE(enabled(Detector_Ids::Next_Numor_Button) || enabled(Detector_Ids::Last_Numor_Button));
  // A range of one numor: "next" greys only its own side, "previous" only its own.
  D.Read_First = D.Read_Last = 101;
  press(Detector_Ids::Next_Numor_Button, "");
  EXPECT_EQ(D.Display_Numor, 101);
  EXPECT_TRUE(enabled(Detector_Ids::First_Numor_Button) && enabled(Detector_Ids::Previous_Numor_Button));
  EXPECT_FALSE(enabled(Detector_Ids::Next_Numor_Button) || enabled(Detector_Ids::Last_Numor_Button));
  press(Detector_Ids::Previous_Numor_Button, "");
  EXPECT_FALSE(enabled(Detector_Ids::First_Numor_Button) || enabled(Detector_Ids::Previous_Numor_Button));
  EXPECT_TRUE(enabled(Detector_Ids::Next_Numor_Button) && enabled(Detector_Ids::Last_Numor_Button));
  wkit::WDialogUnload(Detector_Ids::Panel);
}

// The toolbar modes: the omega scan starts at frame 1 with the frame
// controls greyed; the contour view goes back to the frame of the strongest
// pixel and enables the frame field and "^"; the cross section and 3-D
// modes toggle and are ignored in the omega scan.
TEST(DetectorPanel, ToolbarViewsMarksAndFrameControls) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  std::vector<float> f1(16, 1.0f), f2(16, 1.0f), f3(16, 1.0f);
  f2[5] = 9.0f, f3[7] = 9.0f;  // the first maximum is in frame 2
  load(3, numor_of(4, {f1, f2, f3}));
  auto& D = Detector();
  D.N_Frames = 3, D.Current_Frame = 3;
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  wkit::WMenuToolbar(30107, D.Win_Detector);
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  const auto S = std::make_unique<Plot_State>();
  auto marked = [](int c) { return wkit::WMenuGetState(c, wkit::MenuState::Checked) == 1; };
  auto enabled = [](int field) { return wkit::dialog_field_state(field) == wkit::FieldState::Enabled; };
  auto frame_field = [] { int v = 0; wkit::WDialogGetInteger(Detector_Ids::Display_Frame, v); return v; };
  namespace DI = Detector_Ids;
  const int frame_controls[] = {DI::First_Frame_Button, DI::Previous_Frame_Button, DI::Next_Frame_Button,
                                DI::Last_Frame_Button, DI::Strongest_Frame_Button, DI::Display_Frame};
  Detector_Toolbar_Command(*S, Cmd_Detector_Cross_Section);
  EXPECT_EQ(D.Extra_Plot, 1);
  EXPECT_EQ(D.Select_Mode, 1);
  EXPECT_TRUE(marked(Cmd_Detector_Cross_Section) && marked(Cmd_Detector_Line_Select));
  EXPECT_FALSE(marked(Cmd_Detector_Rectangle_Select));
  Detector_Toolbar_Command(*S, Cmd_Detector_Omega_Scan);
  EXPECT_EQ(D.View_Mode, 1);
  EXPECT_EQ(D.Extra_Plot, 0);
  EXPECT_EQ(D.Select_Mode, 0);
  EXPECT_EQ(D.Current_Frame, 1);
  EXPECT_EQ(frame_field(), 1);
  for (int c : frame_controls) EXPECT_FALSE(enabled(c)) << c;
  EXPECT_TRUE(marked(Cmd_Detector_Omega_Scan) && marked(Cmd_Detector_Rectangle_Select));
  EXPECT_FALSE(marked(Cmd_Detector_Contour) || marked(Cmd_Detector_Cross_Section) || marked(Cmd_Detector_Line_Select));
  // Cross section and 3-D plot are ignored in the omega scan.
  Detector_Toolbar_Command(*S, Cmd_Detector_Cross_Section);
  Detector_Toolbar_Command(*S, Cmd_Detector_3D_Plot);
  EXPECT_EQ(D.Extra_Plot, 0);
  EXPECT_FALSE(marked(Cmd_Detector_Cross_Section) || marked(Cmd_Detector_3D_Plot));
  Detector_Toolbar_Command(*S, Cmd_Detector_Contour);
  EXPECT_EQ(D.View_Mode, 0);
  EXPECT_EQ(D.Current_Frame, 2);
  EXPECT_EQ(frame_field(), 2);
  EXPECT_TRUE(enabled(DI::Display_Frame) && enabled(DI::Strongest_Frame_Button));
  EXPECT_TRUE(marked(Cmd_Detector_Contour));
  EXPECT_FALSE(marked(Cmd_Detector_Omega_Scan));
  // 3-D on and off; the scales mark one item each.
  Detector_Toolbar_Command(*S, Cmd_Detector_3D_Plot);
  EXPECT_EQ(D.Extra_Plot, 2);
  EXPECT_TRUE(marked(Cmd_Detector_3D_Plot));
  Detector_Toolbar_Command(*S, Cmd_Detector_3D_Plot);
  EXPECT_EQ(D.Extra_Plot, 0);
  EXPECT_FALSE(marked(Cmd_Detector_3D_Plot));
  EXPECT_EQ(D.Win_Surface, -1);
  for (const auto& [c, scale] : {std::pair{Cmd_Detector_Log_Scale, 1}, {Cmd_Detector_Root_Scale, 2}, {Cmd_Detector_Linear_Scale, 0}}) {
    Detector_Toolbar_Command(*S, c);
    EXPECT_EQ(D.Intensity_Scale, scale);
    for (int o : {Cmd_Detector_Linear_Scale, Cmd_Detector_Root_Scale, Cmd_Detector_Log_Scale}) EXPECT_EQ(marked(o), o == c) << c;
  }
  wkit::WDialogUnload(Detector_Ids::Panel);
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
}

// The panel lists and reads the raw-data layer's data directory: a path
// typed into its field counts only once "..." takes it.
TEST(DetectorPanel, ListingAndReadingTakeTheDataDirectory) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("det_listing_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  for (const char* f : {"000101", "000102", "000104", "notes.txt"})
    std::filesystem::copy_file(Data + f, dir + "/" + f, std::filesystem::copy_options::overwrite_existing);
  const auto before = std::filesystem::current_path();
  load(3, SXTAL_Numor_Type{});
  auto& D = Detector();
  D.Numor_List.clear(), D.N_Numors = 0, D.Current_Numor = 0;
  ID::Instrm_Dir = dir + "/";
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  wkit::WDialogPutString(Detector_Ids::Data_Directory, dir + "/typed_but_not_taken");
  List_Numor_Files(false);
  auto value = [](int field) {
    int v = -7;
    wkit::WDialogGetInteger(field, v);
    return v;
  };
  EXPECT_EQ(value(Detector_Ids::Numor_Initial), 101);
  EXPECT_EQ(value(Detector_Ids::Numor_Final), 104);
  EXPECT_EQ(value(Detector_Ids::Read_From), 101);
  wkit::WDialogPutInteger(Detector_Ids::Read_To, 104);
  const auto S = std::make_unique<Plot_State>();
  // No box: every numor of the range is found and read.
  wkit::Script none;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("", none, why)) << why;
  wkit::set_script(none);
  Read_Numor_Range(*S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  EXPECT_EQ(D.N_Numors, 3);
  EXPECT_EQ(D.Display_Numor, 101);
  ID::Err_Instrument_Data = false;
  wkit::WDialogUnload(Detector_Ids::Panel);
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

// "..." takes the chosen folder as the data directory and lists it; a folder
// that is not there leaves the directory and its field blank, without a box;
// a cancelled selector takes the text of the field.
TEST(DetectorPanel, ChosenDataDirectoryGoesIntoTheFieldAndIsListed) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("det_chosen_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  for (const char* f : {"000101", "000102"})
    std::filesystem::copy_file(Data + f, dir + "/" + f, std::filesystem::copy_options::overwrite_existing);
  const auto before = std::filesystem::current_path();
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  auto press = [&](const std::string& steps) {
    wkit::Script s;
    std::string e;
    ASSERT_TRUE(wkit::parse_script(steps, s, e)) << e;
    wkit::set_script(s);
    Detector2D_PushButton(*S, Detector_Ids::Browse_Data_Directory);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  };
  std::string field;
  int last = 0;
  press("selector " + dir + "\n");
  wkit::WDialogGetString(Detector_Ids::Data_Directory, field);
  wkit::WDialogGetInteger(Detector_Ids::Numor_Final, last);
  EXPECT_EQ(text::rtrim(field), text::rtrim(ID::Instrm_Dir));
  EXPECT_NE(field.find("det_chosen_"), std::string::npos) << field;
  EXPECT_EQ(last, 102);
  std::filesystem::current_path(before);
  const std::string gone = dir + "/not_there";
  press("selector " + gone + "\n");
  wkit::WDialogGetString(Detector_Ids::Data_Directory, field);
  EXPECT_EQ(text::strip(field), "");
  EXPECT_FALSE(ID::Err_Instrument_Data);
  // Typed, then "..." cancelled: that folder is the data directory, listed.
  const std::string other = dir + "/other";
  std::filesystem::create_directories(other);
  std::filesystem::copy_file(Data + "000104", other + "/000104", std::filesystem::copy_options::overwrite_existing);
  wkit::WDialogPutString(Detector_Ids::Data_Directory, other);
  press("selector\n");
  wkit::WDialogGetString(Detector_Ids::Data_Directory, field);
  wkit::WDialogGetInteger(Detector_Ids::Numor_Final, last);
  EXPECT_EQ(text::rtrim(field), text::rtrim(ID::Instrm_Dir));
  EXPECT_NE(field.find("/other"), std::string::npos) << field;
  EXPECT_EQ(last, 104);
  EXPECT_EQ(Detector().Numor_Files.size(), 1u);
  wkit::WDialogUnload(Detector_Ids::Panel);
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

// A Read whose range holds no numor file (or with no listing) reads nothing
// and says nothing: the lamp turns green and no numor is shown.
TEST(DetectorPanel, ReadOfARangeWithoutFilesReadsNothingQuietly) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  const auto S = std::make_unique<Plot_State>();
  for (bool listed : {true, false}) {
    load(3, numor_of(32, {std::vector<float>(1024, 1.0f)}));
    auto& D = Detector();
    D.Npix_Total = D.Npix_X * D.Npix_Y;
    if (listed) D.Numor_Files = {"000101", "000102", "000104"}, D.Numor_Numbers = {101, 102, 104};
    ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
    wkit::WDialogPutString(Detector_Ids::Data_Directory, Data);
    ID::Instrm_Dir = Data;
    wkit::WDialogPutInteger(Detector_Ids::Read_From, 103);
    wkit::WDialogPutInteger(Detector_Ids::Read_To, 103);
    wkit::Script s;
    std::string e;
    ASSERT_TRUE(wkit::parse_script("", s, e)) << e;
    wkit::set_script(s);
    Detector2D_PushButton(*S, Detector_Ids::Read_Button);
    EXPECT_FALSE(wkit::script_failed()) << listed << ": " << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(D.N_Numors, 0);
    EXPECT_FALSE(D.Numors_Loaded);
    EXPECT_EQ(D.Current_Numor, 0);
    wkit::WDialogUnload(Detector_Ids::Panel);
  }
}

// A choice in the panel counts only where the focus stays: the instrument
// list sets name and detector (Kelvo is the large Zorna) and lists the
// instrument's folder, or boxes the missing one; a numor range edit turns the
// lamp red, enables "Read" and greys the numor information.
TEST(DetectorPanel, FieldChoicesOfTheInstrumentAndTheReadRange) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  namespace DI = Detector_Ids;
  const auto root = std::filesystem::temp_directory_path() / ("det_fields_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "data" / "zorna");
  std::filesystem::copy_file(Data + "000101", root / "data" / "zorna" / "000101",
                             std::filesystem::copy_options::overwrite_existing);
  const auto before = std::filesystem::current_path();
  const std::string saved_root = ID::Data_Root_Dir;
  ID::Data_Root_Dir = root.string() + "/";
  load(1, SXTAL_Numor_Type{});
  auto& D = Detector();
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(DI::Panel));
  auto change = [&](int field, int focus) {
    wkit::Message m;
    m.kind = wkit::MessageKind::FieldChanged, m.value1 = field, m.value2 = DI::Panel, m.value3 = focus;
    Detector_Field_Changed(*S, m);
  };
  auto run = [&](const std::string& steps, int field, int focus) {
    wkit::Script sc;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, sc, why)) << why;
    wkit::set_script(sc);
    change(field, focus);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  };
  Set_Field_States({DI::Search_Button}, false);  // as the window opens
  wkit::WDialogPutOption(DI::Instrument_List, 4);
  run("", DI::Instrument_List, DI::Load_Settings);  // the focus moved on: nothing
  EXPECT_EQ(text::strip(D.Instrument_Name), "");
  EXPECT_EQ(wkit::dialog_field_state(DI::Search_Button), wkit::FieldState::Disabled);
  run("", DI::Instrument_List, DI::Instrument_List);
  EXPECT_EQ(D.Instrument_Name, "Zorna       ");
  EXPECT_EQ(D.Npix_X * D.Npix_Y, 128 * 128);
  EXPECT_EQ(wkit::dialog_field_state(DI::Search_Button), wkit::FieldState::Enabled);
  std::string field;
  wkit::WDialogGetString(DI::Data_Directory, field);
  EXPECT_EQ(field, text::rtrim(ID::Instrm_Dir));
  EXPECT_NE(field.find("zorna"), std::string::npos) << field;
  int last = 0;
  wkit::WDialogGetInteger(DI::Numor_Final, last);
  EXPECT_EQ(last, 101);
  wkit::WDialogPutOption(DI::Instrument_List, 3);
  run("", DI::Instrument_List, DI::Instrument_List);
  EXPECT_EQ(D.Npix_X * D.Npix_Y, 32 * 32);
  // An instrument without its folder: the library's message and the hint.
  wkit::WDialogPutOption(DI::Instrument_List, 5);
  run("box 1 An instrument file should be given!\n", DI::Instrument_List, DI::Instrument_List);
  EXPECT_EQ(S->Shown_Boxes.back(), "The INSTRM directory: '" + root.string() + "/data/pemrid/' doesn't exist" +
                                       " An instrument file should be given!");
  EXPECT_FALSE(ID::Err_Instrument_Data);
  wkit::WDialogGetString(DI::Data_Directory, field);
  EXPECT_EQ(text::strip(field), "");
  // The read range.
  wkit::WDialogColour(DI::Reading_Lamp, 65280, -1);
  Set_Field_States({DI::Read_Button}, false);
  Set_Numor_Fields_State(true);
  run("", DI::Read_From, DI::Read_To);
  EXPECT_EQ(wkit::dialog_field_colour(DI::Reading_Lamp, false), 65280);
  run("", DI::Read_From, DI::Read_From);
  EXPECT_EQ(wkit::dialog_field_colour(DI::Reading_Lamp, false), 255);
  EXPECT_EQ(wkit::dialog_field_state(DI::Read_Button), wkit::FieldState::Enabled);
  EXPECT_EQ(wkit::dialog_field_state(DI::Frames_Field), wkit::FieldState::Disabled);
  wkit::WDialogUnload(DI::Panel);
  ID::Data_Root_Dir = saved_root;
  std::filesystem::current_path(before);
  std::filesystem::remove_all(root);
}

// With "Load instrument settings" ticked the detector is the last instrument
// file's: before any file is read it has no pixels and no name, the image
// stays and the panel asks for an instrument file.
TEST(DetectorPanel, InstrumentSettingsTakeTheLastInstrumentFile) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  namespace DI = Detector_Ids;
  const auto saved = ID::Current_Instrm;
  const bool saved_set = ID::Current_Instrm_Set;
  ID::Current_Instrm = {};
  ID::Current_Instrm_Set = false;
  load(3, SXTAL_Numor_Type{});
  auto& D = Detector();
  ASSERT_EQ(D.Image.size(), 32u * 32u);
  D.Image[0] = 5;
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(DI::Panel));
  auto run = [&](const std::string& steps, int field) {
    wkit::Script sc;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, sc, why)) << why;
    wkit::set_script(sc);
    wkit::Message m;
    m.kind = wkit::MessageKind::FieldChanged, m.value1 = field, m.value2 = DI::Panel, m.value3 = field;
    Detector_Field_Changed(*S, m);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  };
  wkit::WDialogPutCheckBox(DI::Load_Settings, 1);
  run("", DI::Load_Settings);
  ASSERT_TRUE(D.Load_Instrument_Settings);
  wkit::WDialogPutOption(DI::Instrument_List, 4);
  run("box 1 An instrument file should be given!\n", DI::Instrument_List);
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "An instrument name must be at least provided An instrument file should be given!");
  EXPECT_EQ(D.Npix_X, 0);
  EXPECT_EQ(D.Npix_Y, 0);
  EXPECT_EQ(D.Npix_Total, 0);
  EXPECT_EQ(D.Instrument_Name, std::string(12, ' '));
  EXPECT_TRUE(D.Geometry_Set);
  ASSERT_EQ(D.Image.size(), 32u * 32u);
  EXPECT_EQ(D.Image[0], 5.0f);
  // An instrument file read: its pixels across and down, its name.
  ID::Current_Instrm.Name = "Pemrid";
  ID::Current_Instrm.Horiz_Pixels = 64, ID::Current_Instrm.Vert_Pixels = 16;
  ID::Current_Instrm_Set = true;
  Allocate_Detector_Image();
  EXPECT_EQ(D.Npix_X, 64);
  EXPECT_EQ(D.Npix_Y, 16);
  EXPECT_EQ(D.Instrument_Name, "Pemrid      ");
  ASSERT_EQ(D.Image.size(), 64u * 16u);
  EXPECT_EQ(D.Image[0], 0.0f);
  wkit::WDialogUnload(DI::Panel);
  D.Load_Instrument_Settings = false;
  ID::Current_Instrm = saved;
  ID::Current_Instrm_Set = saved_set;
}

// "Reciprocal Space" builds the grid anew from slice 1 and shows as frames
// its points along the viewed axis; "Detector Space" marks it not built and
// gives back the numor and frame steps.
TEST(DetectorPanel, CoordinateSpaceChoices) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  namespace DI = Detector_Ids;
  load(3, read("000101"));
  auto& D = Detector();
  D.Geometry_Set = D.Numors_Loaded = true;
  Set_Numor_Orientation(D.Numor_List[0]);
  const auto S = std::make_unique<Plot_State>();
  ASSERT_TRUE(wkit::WDialogLoad(DI::Panel));
  auto choose = [&](int option) {
    wkit::WDialogPutOption(DI::Coordinates_List, option);
    wkit::Message m;
    m.kind = wkit::MessageKind::FieldChanged, m.value1 = m.value3 = DI::Coordinates_List, m.value2 = DI::Panel;
    Detector_Field_Changed(*S, m);
  };
  auto value = [](int field) {
    int v = -7;
    wkit::WDialogGetInteger(field, v);
    return v;
  };
  auto state = [](int field) { return wkit::dialog_field_state(field); };
  using FS = wkit::FieldState;
  D.H_View = D.K_View = false, D.L_View = true, D.Current_Frame = 5;
  choose(2);
  EXPECT_TRUE(D.Rlu_View && D.Rlu_Grid_Built);
  EXPECT_GT(D.Grid_N_Along_L, 1);
  EXPECT_EQ(D.N_Frames, D.Grid_N_Along_L);
  EXPECT_EQ(value(DI::Frames_Field), D.Grid_N_Along_L);
  EXPECT_EQ(value(DI::Display_Frame), 1);
  for (int f : {DI::H_View, DI::K_View, DI::L_View, DI::Accept_View, DI::Projection_Button, DI::Data_Directory})
    EXPECT_EQ(state(f), FS::Enabled) << f;
  for (int f : {DI::First_Numor_Button, DI::Previous_Numor_Button, DI::Next_Numor_Button, DI::Last_Numor_Button})
    EXPECT_EQ(state(f), FS::Disabled) << f;
  D.K_View = true, D.L_View = false;
  choose(2);
  EXPECT_EQ(value(DI::Frames_Field), D.Grid_N_Along_K);
  D.Projection_View = true;
  choose(1);
  EXPECT_FALSE(D.Rlu_View || D.Projection_View || D.Rlu_Grid_Built);
  EXPECT_GE(D.Current_Frame, 1);
  EXPECT_LE(D.Current_Frame, D.Numor_List[0].Num_Frames);
  for (int f : {DI::First_Numor_Button, DI::Next_Numor_Button, DI::First_Frame_Button, DI::Last_Frame_Button,
                DI::Strongest_Frame_Button, DI::Projection_Button})
    EXPECT_EQ(state(f), FS::Enabled) << f;
  for (int f : {DI::H_View, DI::K_View, DI::L_View, DI::Accept_View}) EXPECT_EQ(state(f), FS::Disabled) << f;
  wkit::WDialogUnload(DI::Panel);
}

// The instrument file's selector starts from the file chosen last, also
// when that one could not be read; the field keeps the last file read.
TEST(DetectorPanel, InstrumentFileSelectorStartsFromTheLastChoice) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  Register_Detector_Tables();
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("det_instrument_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string good = dir + "/good.ins", bad = dir + "/bad.ins";
  std::string why;
  ASSERT_TRUE(platform::replace_file(good,
                                     "NAME Zorna\nGEOM 4 Normal beam\nDET_TYPE Flat 2D detector 2\nDIST_DET 488.0\n"
                                     "DIM_XY 64.0 64.0 32 32\nGAPS_DET 2.0 2.0\n",
                                     &why))
      << why;
  ASSERT_TRUE(platform::replace_file(bad, "DIM_XY 2 2 2\n", &why)) << why;
  const auto S = std::make_unique<Plot_State>();
  auto& D = Detector();
  D.Instrument_File.clear();
  ASSERT_TRUE(wkit::WDialogLoad(Detector_Ids::Panel));
  auto press = [&](const std::string& steps) {
    wkit::Script s;
    std::string e;
    ASSERT_TRUE(wkit::parse_script(steps, s, e)) << e;
    wkit::set_script(s);
    Detector2D_PushButton(*S, Detector_Ids::Browse_Instrument_File);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  };
  std::string field;
  press("selector " + good + "\n");
  wkit::WDialogGetString(Detector_Ids::Instrument_File, field);
  EXPECT_EQ(field, good);
  press("selector " + bad + "\nbox 1 dimensions of the detector\n");
  EXPECT_EQ(wkit::last_selector_name(), good);
  wkit::WDialogGetString(Detector_Ids::Instrument_File, field);
  EXPECT_EQ(field, good);  // unchanged by the failed read
  press("selector\n");     // cancelled: the next one starts from the failed file
  EXPECT_EQ(wkit::last_selector_name(), bad);
  wkit::WDialogGetString(Detector_Ids::Instrument_File, field);
  EXPECT_EQ(field, good);
  wkit::WDialogUnload(Detector_Ids::Panel);
  std::filesystem::remove_all(dir);
}

}  // namespace

// A pixel zone rounds its halves away from zero: 0.5..10.5 takes columns
// and rows 1 to 11, and the drawn record keeps the zone and its z range.
TEST(DetectorImage, PixelZoneTakesTheRoundedColumnsAndRows) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  load(3, numor_of(32, {std::vector<float>(1024, 1.0f)}));
  auto& D = Detector();
  D.Rlu_View = false, D.Current_Frame = 1;
  Build_Frame_Image();
  D.Image[static_cast<std::size_t>(10 + 32 * 10)] = 99.0f;  // pixel (11, 11)
  D.Image[static_cast<std::size_t>(11 + 32 * 11)] = 500.0f;  // pixel (12, 12)
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  const auto S = std::make_unique<Plot_State>();
  Draw_Detector_Image(*S, 0.5f, 10.5f, 0.5f, 10.5f);
  const auto& A = D.Area_Rec[0];
  EXPECT_EQ(A.pg_units, (std::array<float, 4>{0.5f, 0.5f, 10.5f, 10.5f}));
  EXPECT_FLOAT_EQ(A.zmin, 1.0f);
  EXPECT_FLOAT_EQ(A.zmax, 99.0f);
  EXPECT_FLOAT_EQ(A.pg_area[0], A.pg_area[1]);
  EXPECT_FLOAT_EQ(A.pg_area[2], 1 - A.pg_area[1]);
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
}

// A flat section is contoured as any other: the custom fill of a frame of
// equal counts fills its band and keys its levels, where no contours leave
// the bare plot area.
TEST(DetectorImage, FlatSectionIsStillFilledAndKeyed) {
  ASSERT_TRUE(kOffscreenPanel && wkit::WInitialise());
  load(3, numor_of(32, {std::vector<float>(1024, 7.0f)}));
  auto& D = Detector();
  D.Rlu_View = false, D.Current_Frame = 1;
  Build_Frame_Image();
  D.Win_Detector = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                         wkit::DefaultPosition, 600, 400, "Graphics in 2D");
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  ASSERT_GT(D.Win_Detector, 0);
  const auto S = std::make_unique<Plot_State>();
  S->Prefs.Contour_BackColour = 0xFFFFFF, S->Prefs.Contour_ForeColour = 0xC0C0C0;
  S->Prefs.Contour_Colours.fill(0x0000FF);
  std::vector<std::string> shots;
  for (int type : {0, 5}) {
    S->Prefs.Contour_Type = type;
    Draw_Detector_Image(*S, 1, 32, 1, 32);
    const std::string f = (std::filesystem::temp_directory_path() /
                           ("det_flat_" + std::to_string(type) + "_" + std::to_string(::getpid()) + ".png")).string();
    wkit::process_events();
    wkit::WindowSelect(D.Win_Detector);
    ASSERT_TRUE(wkit::save_picture(f));
    std::ifstream in(f, std::ios::binary);
    shots.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(f);
  }
  EXPECT_FALSE(shots[0].empty());
  EXPECT_NE(shots[0], shots[1]) << "the flat frame drew no contours";
  wkit::WindowCloseChild(D.Win_Detector);
  D.Win_Detector = -1;
}

namespace {

// The detector geometry of a numor by the instrument's name: both spellings
// of a name give its row, a name in no row the small detector; the large
// Zorna detector (128 x 128 pixels) is measured as the Kelvo one.
TEST(DetectorPanel, GeometryByInstrumentName) {
  namespace DG = TELK_Diffractometer_Geometry;
  auto& D = Detector();
  const bool kept = D.Load_Instrument_Settings;
  D.Load_Instrument_Settings = false;
  SXTAL_Numor_Type n;
  ID::Init_SXTAL_Numor(n, 4, 4, 1);
  n.Wave = 1.0f;
  n.UB = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  struct Case {
    const char* name;
    int nx, ny;  // the panel's pixels
    float distance, width, height;
    int across, down, kind;
  } cases[] = {{"zorna", 32, 32, 488, 2, 2, 32, 32, 2},     {"Zorna", 32, 32, 488, 2, 2, 32, 32, 2},
               {"Pemrid", 32, 32, 488, 2, 2, 32, 32, 2},    {"KELVO", 128, 128, 488, 1, 1, 128, 128, 2},
               {"Zorna", 128, 128, 488, 1, 1, 128, 128, 2}, {"Quastel", 640, 256, 760, 2.5f, 1.56f, 640, 256, 3},
               {"Halvik", 3200, 128, 488, 2, 2, 32, 32, 2}};
  for (const auto& c : cases) {
    D.Instrument_Name = text::fit(c.name, 12);
    D.Npix_X = c.nx, D.Npix_Y = c.ny;
    DG::Detector_Geometry = {};
    Set_Numor_Orientation(n);
    const auto& g = DG::Detector_Geometry;
    EXPECT_EQ(g.Distance, c.distance) << c.name;
    EXPECT_EQ(g.Pixel_Width, c.width) << c.name;
    EXPECT_EQ(g.Pixel_Height, c.height) << c.name;
    EXPECT_EQ(g.N_Horiz, c.across) << c.name;
    EXPECT_EQ(g.N_Vert, c.down) << c.name;
    EXPECT_EQ(g.Detector_Kind, c.kind) << c.name;
  }
  D.Load_Instrument_Settings = kept;
}

}  // namespace
