// The three-dimensional model workspace: building a surface with rods and
// texts as the plotting program does, and its model file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kits/wkit/wkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr float S = 3, U = 2, H = 2.5;  // all scale factors 1

// The x-axis rod profile: a rod of radius 0.005 with five tick discs.
void rod_profile(float t, std::vector<float>& a, std::vector<float>& r) {
  a = {-t / 2,        -t / 2,   -t / 2 + 0.005f, -t / 2 + 0.005f, -t / 4, -t / 4,          -t / 4 + 0.005f,
       -t / 4 + 0.005f, -0.0025f, -0.0025f,        0.0025f,         0.0025f, t / 4,           t / 4,
       t / 4 - 0.005f,  t / 4 - 0.005f, t / 2,     t / 2,           t / 2 - 0.005f, t / 2 - 0.005f};
  r = {0,     0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f,
       0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0};
}

// A surface of nx points by nz patterns, an x-axis rod and one tick label.
void build(int nx, int nz) {
  const int n = nx * nz;
  ASSERT_TRUE(wkit::W3dWorkspace(3 * n, 9 * n, 30));
  std::vector<float> x, y, z;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      x.push_back(-S / 2 + i * S / (nx - 1));
      y.push_back(static_cast<float>((i + j) % 3) / 2 * H - H / 3);
      z.push_back(-U / 2 + j * U / (nz - 1));
    }
  ASSERT_TRUE(wkit::W3dVertices(x, y, z));
  ASSERT_TRUE(wkit::W3dEdgeColour(0));
  ASSERT_TRUE(wkit::W3dMaterialN(1));
  for (int j = 1; j < nz; ++j)
    for (int i = 1; i < nx; ++i) {
      const int k = (j - 1) * nx + i;
      ASSERT_TRUE(wkit::W3dFacet({k, k + 1, k + nx + 1, k + nx, k}, 1));
    }
  wkit::W3dTransformReset();
  ASSERT_TRUE(wkit::W3dMaterialN(6));
  wkit::W3dRotate(wkit::Axis::Z, -90);
  wkit::W3dTranslate(H / 3, 0, 0.55f * U);
  std::vector<float> a, r;
  rod_profile(S, a, r);
  ASSERT_TRUE(wkit::W3dRevolve(a, r, 8));
  ASSERT_TRUE(wkit::W3dTextFont(102, wkit::TextAlign3d::Centre));
  wkit::W3dTransformReset();
  wkit::W3dRotate(wkit::Axis::X, -90);
  wkit::W3dScale(0.05f, 0.12f, 0.08f);
  wkit::W3dTranslate(-0.75f / 0.05f, -0.625f * U / 0.12f, -(H / 3) / 0.08f);
  ASSERT_TRUE(wkit::W3dText("12.5 \"deg\""));
  ASSERT_TRUE(wkit::W3dMaterial(1, 0xC032A0));
  ASSERT_TRUE(wkit::W3dMaterial(6, 0));
}

TEST(Model3d, SurfaceRodsAndTextsArePlacedByTheTransformation) {
  build(10, 4);
  const wkit::ModelCounts c = wkit::W3dCounts();
  // 40 surface vertices and 27 facets; the rod: 2 end points, 18 rings of 8.
  EXPECT_EQ(c.vertices, 40 + 2 + 18 * 8);
  EXPECT_EQ(c.facets, 27 + 19 * 8);
  EXPECT_EQ(c.max_vertices, 120);
  EXPECT_EQ(c.max_facets, 360);
  EXPECT_EQ(c.materials, 30);
  EXPECT_EQ(c.texts, 1);
  const wkit::Model3d& m = wkit::current_model();
  EXPECT_EQ(m.facets[0].vertices, (std::vector<int>{1, 2, 12, 11}));
  EXPECT_EQ(m.facets[0].material, 1);
  // The rod runs along x at y = -H/3, z = 0.55 U, from -S/2 to S/2.
  float xmin = 1e9, xmax = -1e9;
  for (std::size_t k = 40; k < m.vertices.size(); ++k) {
    const auto& v = m.vertices[k];
    EXPECT_NEAR(v[1], -H / 3, 0.0251);
    EXPECT_NEAR(v[2], 0.55 * U, 0.0251);
    xmin = std::min(xmin, v[0]);
    xmax = std::max(xmax, v[0]);
  }
  EXPECT_NEAR(xmin, -S / 2, 1e-5);
  EXPECT_NEAR(xmax, S / 2, 1e-5);
  EXPECT_EQ(m.facets[27].material, 6);
  EXPECT_EQ(m.facets[27].vertices.size(), 3u);  // closed end: triangles
  // The label's origin lies flat on the base plane in front of the axis,
  // its tops towards -z, its depth downwards.
  const auto& t = m.texts[0];
  const auto o = wkit::transform_point(t.matrix, 0, 0, 0);
  EXPECT_NEAR(o[0], -0.75, 1e-5);
  EXPECT_NEAR(o[1], -H / 3, 1e-5);
  EXPECT_NEAR(o[2], 0.625 * U, 1e-5);
  const auto up = wkit::transform_point(t.matrix, 0, 1, 0);
  EXPECT_NEAR(up[2] - o[2], -0.12, 1e-5);
  const auto deep = wkit::transform_point(t.matrix, 0, 0, 1);
  EXPECT_NEAR(deep[1] - o[1], 0.08, 1e-5);
  EXPECT_EQ(t.align, wkit::TextAlign3d::Centre);
  EXPECT_EQ(t.material, 6);
  EXPECT_EQ(m.materials[0], 0xC032A0u);
}

TEST(Model3d, BadInputIsRefusedAndTheModelKept) {
  wkit::clear_error();
  EXPECT_FALSE(wkit::W3dWorkspace(0, 10, 1));
  ASSERT_TRUE(wkit::W3dWorkspace(4, 1, 2));
  EXPECT_FALSE(wkit::W3dVertices({0, 1}, {0, 1}, {0}));
  ASSERT_TRUE(wkit::W3dVertices({0, 1, 1}, {0, 0, 1}, {0, 0, 0}));
  EXPECT_FALSE(wkit::W3dFacet({1, 2, 5}));
  EXPECT_NE(wkit::error_text().find("no vertex 5"), std::string::npos);
  EXPECT_FALSE(wkit::W3dFacet({1, 2, 1}));  // two corners
  ASSERT_TRUE(wkit::W3dFacet({1, 2, 3, 1}));
  // Past the room reserved, within the ceiling: taken.
  ASSERT_TRUE(wkit::W3dFacet({1, 2, 3}));
  ASSERT_TRUE(wkit::W3dVertices({0, 0}, {0, 0}, {0, 0}));
  // Past the ceiling (4 x 4 + 10,000 vertices): refused whole.
  wkit::take_service_error();
  const std::vector<float> many(10'012, 0.5f);
  EXPECT_FALSE(wkit::W3dVertices(many, many, many));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::ModelFull);
  EXPECT_NE(wkit::error_text().find("at most 10016 vertices"), std::string::npos) << wkit::error_text();
  EXPECT_FALSE(wkit::W3dRevolve({0, 1}, {1, 1}, 5006));
  EXPECT_FALSE(wkit::W3dMaterial(3, 0));
  EXPECT_FALSE(wkit::W3dMaterialN(0));
  EXPECT_FALSE(wkit::W3dTextFont(105, wkit::TextAlign3d::Left));
  const wkit::ModelCounts c = wkit::W3dCounts();
  EXPECT_EQ(c.vertices, 5);
  EXPECT_EQ(c.facets, 2);
  EXPECT_EQ(c.max_vertices, 4);
}

TEST(Model3d, TheModelFileReadsBackAsWritten) {
  test_support::TempDir dir("telk_w3d");
  build(10, 4);
  const wkit::Model3d before = wkit::current_model();
  const std::string path = dir.file("model.w3d");
  ASSERT_TRUE(wkit::W3dSave(path)) << wkit::error_text();
  std::ifstream in(path);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "w3d 1");
  EXPECT_EQ(second, "capacity 120 360 30");
  ASSERT_TRUE(wkit::W3dWorkspace(1, 1, 1));
  ASSERT_TRUE(wkit::W3dLoad(path)) << wkit::error_text();
  const wkit::Model3d& after = wkit::current_model();
  EXPECT_EQ(after.vertices, before.vertices);
  ASSERT_EQ(after.facets.size(), before.facets.size());
  for (std::size_t i = 0; i < after.facets.size(); ++i) {
    EXPECT_EQ(after.facets[i].vertices, before.facets[i].vertices);
    EXPECT_EQ(after.facets[i].material, before.facets[i].material);
    EXPECT_EQ(after.facets[i].flag, before.facets[i].flag);
  }
  ASSERT_EQ(after.texts.size(), 1u);
  EXPECT_EQ(after.texts[0].text, "12.5 \"deg\"");
  EXPECT_EQ(after.texts[0].matrix, before.texts[0].matrix);
  EXPECT_EQ(after.materials, before.materials);

  // A folder that cannot be written: false, nothing left behind, the old file kept.
  fs::create_directories(dir.path / "ro");
  fs::permissions(dir.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = ::access((dir.path / "ro").c_str(), W_OK) == 0;
  if (!root) {
    EXPECT_FALSE(wkit::W3dSave((dir.path / "ro" / "m.w3d").string()));
    EXPECT_NE(wkit::error_text().find("m.w3d"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path / "ro"));
  }
  fs::permissions(dir.path / "ro", fs::perms::owner_all);
  EXPECT_FALSE(wkit::W3dSave((dir.path / "no" / "such" / "m.w3d").string()));
  EXPECT_FALSE(fs::exists(dir.path / "no"));

  // Bad files name the line; the model stays as it was.
  struct Bad {
    std::string text, why;
  };
  for (const Bad& b : std::vector<Bad>{{"w3d 2\n", "line 1"},
                                       {"w3d 1\ncapacity 2 1 1\nvertex 0 0\nend\n", "line 3"},
                                       {"w3d 1\ncapacity 3 1 1\nvertex 0 0 0\nfacet 1 1 3 1 1 2\nend\n", "line 4"},
                                       {"w3d 1\ncapacity 3 1 1\nmaterial 2 0 0 0\nend\n", "line 3"},
                                       {"w3d 1\ncapacity 3 1 1\nsphere 1\nend\n", "sphere"},
                                       {"w3d 1\ncapacity 3 1 1\n", "before \"end\""}}) {
    std::ofstream(dir.file("bad.w3d")) << b.text;
    wkit::clear_error();
    EXPECT_FALSE(wkit::W3dLoad(dir.file("bad.w3d"))) << b.text;
    EXPECT_NE(wkit::error_text().find(b.why), std::string::npos) << wkit::error_text();
    EXPECT_NE(wkit::error_text().find("bad.w3d"), std::string::npos);
    EXPECT_EQ(wkit::W3dCounts().vertices, static_cast<int>(before.vertices.size()));
  }
}

}  // namespace

namespace {

// The zone view takes its eye from elements 9 to 11 (the third column) of
// the accumulated rotation: along +z before any drag, turned with the drags.
TEST(Model3d, RotationsComposeAsTheViewsReadThem) {
  wkit::W3dTransformReset();
  const wkit::Matrix4 start = wkit::W3dGetMatrix();
  EXPECT_EQ(std::vector<float>(start.begin() + 8, start.begin() + 11), (std::vector<float>{0, 0, 1}));
  wkit::W3dRotate(wkit::Axis::Y, 30);
  wkit::W3dRotate(wkit::Axis::X, 20);
  const wkit::Matrix4 m = wkit::W3dGetMatrix();
  // Ry(30) Rx(20) applied to +z.
  const double a = 30 * M_PI / 180, b = 20 * M_PI / 180;
  const double eye[3] = {std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b)};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[8 + k], eye[k], 1e-6) << k;
  // Later transformations act first: translate, then rotate.
  wkit::W3dTransformReset();
  wkit::W3dRotate(wkit::Axis::Z, 90);
  wkit::W3dTranslate(1, 0, 0);
  const auto p = wkit::transform_point(wkit::W3dGetMatrix(), 0, 0, 0);
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_NEAR(p[1], 1, 1e-6);
  // Set and read back.
  wkit::W3dSetMatrix(m);
  EXPECT_EQ(wkit::W3dGetMatrix(), m);
  wkit::W3dTransformReset();
}

}  // namespace
