// The viewer's core: input file, messages and the points of the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace fs = std::filesystem;
using quelvane::Viewer_State;

namespace {

struct Files {
  fs::path dir;
  Files() {
    dir = fs::temp_directory_path() / ("quelvane_core_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  ~Files() { fs::remove_all(dir); }
  std::string put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

Viewer_State open(const std::string& file) {
  Viewer_State s;
  s.Input_File = file;
  quelvane::Read_Viewer_File(s);
  return s;
}

const char* kCubic10 = "title square net\ncell 10 10 10 90 90 90\nspgr P 1\n";

}  // namespace

TEST(QuelvaneInput, DefaultsAndKeywords) {
  Files f;
  Viewer_State s = open(f.put("a.tkr", std::string(kCubic10) + "D_MIN 0.8\nLAMBDA 0.7 0.8\nRADIATION Neutrons\n"));
  ASSERT_EQ(s.Viewer_Error, 0) << (s.Messages.empty() ? "" : s.Messages.back());
  EXPECT_FLOAT_EQ(s.D_min, 0.8f);
  EXPECT_FLOAT_EQ(s.Xyz_Limits[0], -1.25f);
  EXPECT_FLOAT_EQ(s.Xyz_Limits[5], 1.25f);
  EXPECT_FLOAT_EQ(s.Wavelength, 0.7f);
  EXPECT_EQ(s.Radiation, "neutrons");
  EXPECT_EQ(s.Dif_Geom, -1);
  EXPECT_EQ(s.Title, "square net");
  EXPECT_EQ(s.Ref_Obs.NRef, 0);  // no atoms: no generated list
}

TEST(QuelvaneInput, BadInputGivesMessageAndError) {
  struct Case {
    std::string extra, message;
  } cases[] = {
      {"cell 5 6 7 90 90\n", "The number of items for defining the Cell Parameters is wrong"},
      {"WAVE 0.7 0.8\n", "Error reading the Wavelength"},
      {"D_MIN 0\n", "The value of D_MIN must be positive"},
      {"DETSAMP 1 2\n", "Error reading the Distance between Detector and Sample"},
      {"DIFGEOM 1 2\n", "Error reading the Diffractometer Geometry"},
      {"HKLFIL nowhere.hkl\n", "Reflection file not found. Please check it!"},
      {"ANGFIL ANGS\n", "Diffractometer Geometry not known!"},
      {"DIFGEOM 7\nANGFIL ANGS\n", "Diffractometer Geometry not known!"},
      {"DIFGEOM 2\nANGFIL ANGS\n", "Error reading the angles for (4C+2D)"},
  };
  for (const auto& c : cases) {
    Files f;
    const std::string ang = f.put("angs.txt", "10 20 30 40 50\n");
    std::string extra = c.extra;
    if (auto p = extra.find("ANGS"); p != std::string::npos) extra.replace(p, 4, ang);
    Viewer_State s = open(f.put("bad.tkr", std::string(kCubic10) + extra));
    EXPECT_EQ(s.Viewer_Error, -1) << c.extra;
    ASSERT_FALSE(s.Messages.empty()) << c.extra;
    EXPECT_EQ(s.Messages.back().substr(0, c.message.size()), c.message) << c.extra;
  }
}

TEST(QuelvaneInput, CellsAndResetBetweenFiles) {
  Files f;
  const std::string spots = f.put("spots.txt", "1 0 0 50\n1 2\n0.5 0.5 0 7\n");
  Viewer_State s = open(f.put("a.tkr", std::string(kCubic10) + "cell 3 4 5 90 90 90\ncell 4 5 6 90 90 90\ncell 9 9 9 90 90 90\nREFFIL " + spots + "\n"));
  ASSERT_EQ(s.Viewer_Error, 0);
  EXPECT_EQ(s.N_Cells, 3);
  EXPECT_FLOAT_EQ(s.Cells[2].Cell_Len[0], 4.0f);
  ASSERT_EQ(s.Obs_Spots.size(), 2u);
  EXPECT_FLOAT_EQ(s.Obs_Spots[1].H[0], 0.5f);
  // A second Open keeps nothing of the first file.
  s.Input_File = f.put("b.tkr", kCubic10);
  quelvane::Read_Viewer_File(s);
  ASSERT_EQ(s.Viewer_Error, 0);
  EXPECT_TRUE(s.Obs_Spots.empty());
  EXPECT_EQ(s.N_Angle_Recs, 0);
  EXPECT_EQ(s.N_Cells, 1);
}

// The busy cursor is on while the spot file is read and off again, also when
// the file holds no spot.
TEST(QuelvaneInput, BusyCursorWhileTheSpotsAreRead) {
  Files f;
  std::vector<bool> calls;
  for (const char* text : {"1 0 0 50\n0.5 0.5 0 7\n", "1 2\n"}) {
    calls.clear();
    const std::string spots = f.put("spots.txt", text);
    Viewer_State s;
    s.Busy = [&](bool on) { calls.push_back(on); };
    s.Input_File = f.put("a.tkr", std::string(kCubic10) + "REFFIL " + spots + "\n");
    quelvane::Read_Viewer_File(s);
    EXPECT_EQ(calls, (std::vector<bool>{true, false})) << text;
  }
}

TEST(QuelvaneInput, ReflectionFileKeptWithBlankLines) {
  Files f;
  const std::string hkl = f.put("r.hkl", "1 0 0 10.0 1.0\n\n0 2 0 20.0 5.0 2.0\n\n");
  Viewer_State s = open(f.put("a.tkr", std::string(kCubic10) + "atom C1 C 0 0 0 0.5\nHKLFIL " + hkl + "\n"));
  ASSERT_EQ(s.Viewer_Error, 0) << s.Messages.back();
  ASSERT_EQ(s.Ref_Obs.NRef, 2);  // blank lines make no 0 0 0 entries, the read list stands
  EXPECT_EQ(s.Ref_Obs.Ref[1].H[1], 2);
  EXPECT_NEAR(s.Ref_Obs.Ref[1].S, 0.1f, 1e-6f);  // sin(theta)/lambda of d = 5
  EXPECT_GT(s.Ref_Obs.Ref[0].Fc, 1.0f);          // five numbers: Fcalc computed
  EXPECT_FLOAT_EQ(s.Ref_Obs.Ref[1].Fc, 5.0f);    // six numbers: Fcalc as read
  quelvane::Estimate_Lattice_Points(s);
  ASSERT_EQ(s.N_Spots, 2);
  EXPECT_NEAR(s.Spot_Xyz[1][4], 5.0f, 1e-4f);  // column 5 holds d
}

TEST(QuelvaneInput, DetectorBlock) {
  namespace DG = TELK_Diffractometer_Geometry;
  Files f;
  // Lines before the block do not count; a second psd_data line does not reset it.
  const std::string head = std::string(kCubic10) + "nh_nv_pixels 1 1\n";
  Viewer_State s = open(f.put("a.tkr", head + "  PSD_DATA\n! comment\nName_Inst   D19-Banana-Large\n"
                                              "nh_nv_pixels 320 128\npixel_mm_hv 2.0 1.0\npsd_data\n"));
  ASSERT_EQ(s.Viewer_Error, 0) << (s.Messages.empty() ? "" : s.Messages.back());
  ASSERT_TRUE(s.Psd_Read);
  EXPECT_EQ(s.Psd.Name, "D19-Banana-L");  // cut to 12 characters, case kept
  EXPECT_EQ(s.Psd.N_H, 320);
  EXPECT_EQ(s.Psd.N_V, 128);
  EXPECT_FLOAT_EQ(s.Psd.Pixel_H, 2.0f);
  EXPECT_EQ(DG::Detector_Geometry.N_Horiz, 320);
  EXPECT_FLOAT_EQ(DG::Detector_Geometry.Distance, 764.0f);
  EXPECT_EQ(DG::Detector_Geometry.Detector_Kind, 3);
  // Unreadable pixel counts return to the defaults; no block leaves the defaults unread.
  s = open(f.put("b.tkr", std::string(kCubic10) + "psd_data\nnh_nv_pixels many\n"));
  EXPECT_EQ(s.Psd.N_H, 640);
  EXPECT_EQ(s.Psd.N_V, 256);
  s = open(f.put("c.tkr", kCubic10));
  EXPECT_FALSE(s.Psd_Read);
}

TEST(QuelvanePoints, SquareNetCounts) {
  Files f;
  Viewer_State s = open(f.put("a.tkr", kCubic10));
  ASSERT_EQ(s.Viewer_Error, 0);
  quelvane::Estimate_Plane_Reflections(s, {1, 0, 0}, {0, 1, 0}, 0.95f);
  EXPECT_EQ(s.Ref_Est.Ref.size(), 625u);
  EXPECT_EQ(s.Ref_Est.NRef, 348);
  EXPECT_FLOAT_EQ(s.Spot_Size_Ref, 0.07f);
  // [000] and parallel vectors: a message, the previous plane stays.
  for (auto r2 : {quelvane::Vec3{0, 0, 0}, quelvane::Vec3{2, 0, 0}}) {
    quelvane::Estimate_Plane_Reflections(s, {1, 0, 0}, r2, 0.95f);
    EXPECT_EQ(s.Ref_Est.NRef, 348);
    EXPECT_FALSE(s.Messages.empty());
  }
}

TEST(QuelvanePoints, CellAxesAndIndexRanges) {
  Files f;
  Viewer_State s = open(f.put("a.tkr", "cell 5 10 20 90 90 90\nspgr P 1\n"));
  ASSERT_EQ(s.Viewer_Error, 0);
  quelvane::Set_Cell_Axes(s);
  EXPECT_NEAR(s.Cell_Axes[0][1][0], 0.2f, 1e-6f);
  EXPECT_NEAR(s.Cell_Axes[0][2][1], 0.1f, 1e-6f);
  EXPECT_NEAR(s.Cell_Axes[0][3][2], 0.05f, 1e-6f);
  EXPECT_NEAR(s.Lattice_Mat_Inv[0][0], 5.0f, 1e-4f);
  s.Ref_Obs.Ref.resize(2);
  s.Ref_Obs.NRef = 2;
  s.Ref_Obs.Ref[0].H = {-5, 2, 3};
  s.Ref_Obs.Ref[1].H = {7, 9, 4};
  quelvane::Set_Index_Ranges(s);
  EXPECT_EQ(s.Hkl_Range[0][0], -5);
  EXPECT_EQ(s.Hkl_Range[0][1], 7);
  EXPECT_EQ(s.Layer_Index[0], 0);
  EXPECT_EQ(s.Layer_Index[1], 2);
}

TEST(QuelvaneED, PlanesReadSortedAndLabelled) {
  Viewer_State s;
  std::istringstream in(
      "Camera_Constant abc\nreciprocal_bases\n0.300 0.500 90\n0.300 0.400 60.0 15.0\n0.400 0.200 90\n"
      "0.2 0.3 0 0 C ! (1 1 0) Zone\n0.1 0.1 90 0 Q\n\n0.9 0.9 90\n");
  std::ostringstream out;
  s.Out = &out;
  quelvane::Read_ED_File(s, in);
  EXPECT_NE(out.str().find(" => Error reading camera_constant, line-> camera_constant abc"), std::string::npos);
  EXPECT_NE(out.str().find("Unknown centring type"), std::string::npos);
  ASSERT_EQ(s.N_ED_Planes, 4);  // the Q plane is refused, the line after the blank ignored
  // Order by u1: the C plane (0.4) and C-line plane (0.4) follow the 0.3 run sorted by u2.
  EXPECT_FLOAT_EQ(s.ED_Planes[0].u2_module, 0.4f);
  EXPECT_FLOAT_EQ(s.ED_Planes[0].ref_angle, 15.0f);
  EXPECT_EQ(s.ED_Labels[0], " Input plane number:   2");
  EXPECT_FLOAT_EQ(s.ED_Planes[1].ref_angle, 0.0f);
  EXPECT_FLOAT_EQ(s.ED_Planes[2].ref_angle, 25.0f);
  EXPECT_FLOAT_EQ(s.ED_Planes[3].u1_module, 0.4f);
  EXPECT_NEAR(s.ED_Planes[3].u2_module, 0.3606f, 1e-4f);
  EXPECT_NEAR(s.ED_Planes[3].u_angle, 56.31f, 1e-2f);
  EXPECT_EQ(s.ED_Planes[3].cent_type, 'P');
  EXPECT_EQ(s.ED_Labels[3], " (1 1 0) Zone");
  // A second file starts from an empty list.
  std::istringstream none("camera_constant 2\n");
  quelvane::Read_ED_File(s, none);
  EXPECT_EQ(s.N_ED_Planes, 0);
  // The tolerances take any number read; only text that is no number falls back.
  std::ostringstream tol_out;
  s.Out = &tol_out;
  std::istringstream tol("angular_tolerance 0\nreciprocal_length_tolerance -0.01\nmax_unindexed x\n");
  quelvane::Read_ED_File(s, tol);
  EXPECT_FLOAT_EQ(s.Angular_Tolerance, 0.0f);
  EXPECT_FLOAT_EQ(s.Length_Tolerance, -0.01f);
  EXPECT_EQ(s.Max_Unindexed, 0);
  EXPECT_EQ(tol_out.str().find("tolerance"), std::string::npos) << tol_out.str();
  EXPECT_NE(tol_out.str().find(" => Error reading max_unindexed, line-> max_unindexed x"), std::string::npos);
}

TEST(QuelvaneED, PointsOfASquarePlane) {
  Viewer_State s;
  s.D_min = 1.0f;
  s.Xyz_Limits = {-0.6f, -0.6f, -0.6f, 0.6f, 0.6f, 0.6f};
  s.N_ED_Planes = 2;
  s.ED_Planes[0] = {0.5f, 0.5f, 90.0f, 90.0f, {}, {}, 'P', true, 0, 0};
  s.ED_Planes[1] = {0.5f, 0.5f, 90.0f, 0.0f, {}, {}, 'P', false, 0, 0};
  quelvane::Set_ED_Points(s);
  ASSERT_EQ(s.N_Spots, 12);
  EXPECT_EQ(s.Spot_Xyz.size(), 49u);
  const auto& u2 = s.Spot_Xyz[static_cast<std::size_t>(s.ED_Planes[0].spot_u2 - 1)];
  EXPECT_NEAR(u2[2], 0.5f, 1e-6f);  // (0, 0.5, 0) turned by 90 degrees about x
  EXPECT_FLOAT_EQ(u2[3], 10.0f);
  EXPECT_FLOAT_EQ(u2[4], 2.0f);
  EXPECT_EQ(s.ED_Planes[1].spot_u1, 0);
  int on = 0;
  for (int i = 0; i < 12; ++i) on += s.Spot_On[static_cast<std::size_t>(i)];
  EXPECT_EQ(on, 8);  // the four points at 1.0 are outside +-0.6
}

TEST(QuelvaneAngles, ScatteringVectorsByGeometry) {
  Viewer_State s;
  s.Wavelength = 1.0f;
  s.Xyz_Limits = {-2, -2, -2, 2, 2, 2};
  s.Dif_Geom = 0;
  s.Angle_Recs = {quelvane::Angle_Record_Type{0, 0, 30, 0, 0, 0, 0, 0, 0, 0}};
  quelvane::Spots_From_Angles(s);
  EXPECT_NEAR(s.Spot_Xyz[0][0], -1.0f, 1e-5f);
  EXPECT_NEAR(s.Spot_Xyz[0][1], 0.0f, 1e-5f);
  // Normal beam with an area detector: the centre pixel is the point-detector vector.
  s.Det_Distance = 100.0f;
  for (auto [g, nu, om] : {std::array<float, 3>{40, 10, 25}, {-70, -5, 130}}) {
    s.Dif_Geom = 4;
    s.Angle_Recs = {quelvane::Angle_Record_Type{g, nu, om, 0, 0, 0, 0, 0, 0, 0}};
    quelvane::Spots_From_Angles(s);
    const auto area = s.Spot_Xyz[0];
    s.Dif_Geom = 3;
    quelvane::Spots_From_Angles(s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(area[static_cast<std::size_t>(i)], s.Spot_Xyz[0][static_cast<std::size_t>(i)], 1e-5f);
  }
  // Off-centre pixels with the detector arm at 0: |z| = |k - s0| / lambda, whatever omega, chi, phi.
  for (int geom : {2, 4}) {
    s.Dif_Geom = geom;
    s.Angle_Recs = {quelvane::Angle_Record_Type{0, 0, 20, 40, 60, 30, -20, 0, 0, 0}};
    quelvane::Spots_From_Angles(s);
    const float L = std::sqrt(30.0f * 30.0f + 100.0f * 100.0f + 20.0f * 20.0f);
    const float k0 = 30 / L, k1 = 100 / L - 1, k2 = -20 / L;
    const auto& z = s.Spot_Xyz[0];
    EXPECT_NEAR(std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]), std::sqrt(k0 * k0 + k1 * k1 + k2 * k2), 1e-5f)
        << geom;
  }
  // Area detector, all angles 0, centre pixel: the origin.
  s.Dif_Geom = 2;
  s.Angle_Recs = {quelvane::Angle_Record_Type{}};
  quelvane::Spots_From_Angles(s);
  EXPECT_NEAR(std::fabs(s.Spot_Xyz[0][0]) + std::fabs(s.Spot_Xyz[0][1]) + std::fabs(s.Spot_Xyz[0][2]), 0.0f, 1e-6f);
  // No angle records: a message, nothing built.
  Viewer_State e;
  e.Dif_Geom = 1;
  quelvane::Spots_From_Angles(e);
  EXPECT_EQ(e.N_Spots, 0);
  EXPECT_FALSE(e.Messages.empty());
}

TEST(QuelvanePoints, IntensityClasses) {
  struct Case {
    float v, vmin, vmax;
    int cls;
  } cases[] = {{0, 0, 18, 1}, {18, 0, 18, 18}, {3, 0, 18, 3}, {7, 7, 7, 1}, {0, 0, 0, 1}, {-5, -5, 13, 1}};
  for (const auto& c : cases) EXPECT_EQ(quelvane::Intensity_Class(c.v, c.vmin, c.vmax), c.cls) << c.v;
}

TEST(QuelvaneCellSearch, ObservedReflectionsGiveTheirCell) {
  Files f;
  // The reflections of a 4 x 5 x 6 orthorhombic cell, seen in the frame of a 10 A cube.
  std::string hkl;
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l)
        if (h || k || l) hkl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " 10 1\n";
  const std::string file = f.put("r.hkl", hkl);
  Viewer_State s = open(f.put("a.tkr", "cell 4 5 6 90 90 90\nspgr P 1\nD_MIN 1\nHKLFIL " + file + "\n"));
  ASSERT_EQ(s.Viewer_Error, 0);
  quelvane::Estimate_Lattice_Points(s);
  ASSERT_EQ(s.N_Spots, 124);
  s.Spot_On[5] = 0;  // an off spot still gets indices
  const quelvane::IVec3 h5 = s.Spot_Hkl[5];
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, s.Cells[0]);
  std::ostringstream out;
  s.Out = &out;
  ASSERT_TRUE(quelvane::Determine_Unit_Cell(s)) << out.str();
  ASSERT_FALSE(s.Found.empty());
  // The best cell becomes cell 1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s.Cells[0].Cell_Len[i], s.Found[0].Par[static_cast<std::size_t>(i)]);
    EXPECT_FLOAT_EQ(s.Cells[0].Cell_Ang[i], s.Found[0].Par[static_cast<std::size_t>(i + 3)]);
  }
  std::array<float, 3> len{s.Cells[0].Cell_Len[0], s.Cells[0].Cell_Len[1], s.Cells[0].Cell_Len[2]};
  std::sort(len.begin(), len.end());
  EXPECT_NEAR(len[0], 4.0f, 1e-3f);
  EXPECT_NEAR(len[1], 5.0f, 1e-3f);
  EXPECT_NEAR(len[2], 6.0f, 1e-3f);
  EXPECT_NE(out.str().find(" -> Cell #   1:"), std::string::npos);
  // The spot keeps its lattice point: the same index magnitudes in the found axes.
  std::array<int, 3> a{std::abs(h5[0]), std::abs(h5[1]), std::abs(h5[2])};
  std::array<int, 3> b{std::abs(s.Spot_Hkl[5][0]), std::abs(s.Spot_Hkl[5][1]), std::abs(s.Spot_Hkl[5][2])};
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // Two spots give no cell and change nothing.
  Viewer_State two;
  two.Spot_Xyz = {{0.25f, 0, 0, 1, 4}, {0, 0.2f, 0, 1, 5}};
  two.Spot_On = {1, 1};
  two.Spot_Hkl.assign(2, {});
  two.N_Spots = 2;
  std::ostringstream two_out;
  two.Out = &two_out;
  EXPECT_FALSE(quelvane::Determine_Unit_Cell(two));
  // The report still runs through the directions to the count of cells.
  EXPECT_NE(two_out.str().find(" => There are      2 non-parallel vectors"), std::string::npos) << two_out.str();
  EXPECT_NE(two_out.str().find(" => A total of    0 different cells has been found"), std::string::npos);
}
