// lumidor's scene model without a display: vectors, quaternions, the box and
// trackball, the cell, orbits, bonds, hulls, polyhedra, moments, the listing
// and the scene file read, written and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace {

using namespace lumidor;
namespace fs = std::filesystem;

std::string write_temp(const std::string& name, const std::string& body) {
  const fs::path p = fs::temp_directory_path() / ("lumidor_core_" + name);
  std::ofstream(p) << body;
  return p.string();
}

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Number of copies of an orbit drawn in the box (the atom loops).
int copies_in_box(Scene& s, const Atom_Node& a) {
  const auto& b = *s.Box;
  int n = 0;
  const auto X = Translations(b[0], b[1], -1, 1), Y = Translations(b[2], b[3], -1, 1), Z = Translations(b[4], b[5], -1, 1);
  for (int i = X[0]; i <= X[1]; ++i)
    for (int j = Y[0]; j <= Y[1]; ++j)
      for (int k = Z[0]; k <= Z[1]; ++k)
        for (const auto& o : a.Orbit)
          n += In_Box(s, {o[0] + static_cast<float>(i), o[1] + static_cast<float>(j), o[2] + static_cast<float>(k)});
  return n;
}

TEST(Vectors, DirectionAnglesAndQuaternions) {
  struct Case { Vec3 v, want; };
  for (const Case& c : {Case{{0, 0, 1}, {1, 0, 90}}, Case{{0, 0, -2}, {2, 0, -90}}, Case{{0, 1, 0}, {1, 90, 0}},
                        Case{{-1, 0, 0}, {1, 180, 0}}, Case{{0, 0, 0}, {0, 0, 90}}}) {
    const Vec3 d = Direction_Angles(c.v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.want[i], 1e-4) << i;
  }
  EXPECT_EQ(Quaternion_From_Axis_Angle(90, {0, 0, 0}), (Quat{1, 0, 0, 0}));
  float angle = -1;
  Vec3 axis{9, 9, 9};
  Quaternion_To_Axis_Angle({1, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(axis, (Vec3{0, 0, 0}));
  const float h = std::sqrt(0.5f);
  const Mat4 m = Quaternion_To_Matrix({h, 0, 0, h});
  const Mat4 want{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6) << i;
  // Saved and read back: the same rotation.
  const Quat q = Quaternion_From_Axis_Angle(73, {1, 2, -0.5f});
  Quaternion_To_Axis_Angle(q, angle, axis);
  const Quat r = Quaternion_From_Axis_Angle(angle, axis);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], r[i], 1e-5);
}

TEST(View, BoxTrackballAndPan) {
  Scene s;
  Reset_Box(s);
  EXPECT_TRUE(In_Box(s, {1.15f, 0, 0}));
  EXPECT_FALSE(In_Box(s, {1.1501f, 0, 0}));
  EXPECT_NEAR(s.View_Centre[0], 0.5, 1e-6);
  EXPECT_NEAR(s.Scene_Size, 1.3, 1e-6);
  Set_Cell(s, {10, 5, 2}, {90, 90, 90});
  EXPECT_NEAR(s.Scene_Size, 13, 1e-4);
  EXPECT_NEAR(s.View_Centre[0], 5, 1e-4);
  EXPECT_NEAR(s.View_Centre[1], 2.5, 1e-4);
  const Vec3 p = Trackball_Point(0, 0, 200, 100);
  EXPECT_NEAR(p[0], -0.7071, 1e-4);
  EXPECT_NEAR(p[1], 0.7071, 1e-4);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(Trackball_Point(100, 50, 200, 100), (Vec3{0, 0, 1}));
  const float z = std::sqrt(1 - 0.0625f);
  const Quat q = Trackball_Rotation({0.25f, 0, z}, {-0.25f, 0, z});
  EXPECT_NEAR(2 * std::acos(q[0]) * 57.29578, 56.25, 1e-3);
  Pan_View(s, 10, 10, 15, 20);
  EXPECT_EQ(s.Pan_Offset, (std::array<int, 2>{5, -10}));
}

TEST(Cell, MatricesAndRefusals) {
  Scene s;
  Set_Cell(s, {4, 4, 6}, {90, 90, 120});
  ASSERT_TRUE(s.Cell);
  EXPECT_NEAR(s.Cell->Cart_Matrix[1][0], -2, 1e-4);
  EXPECT_NEAR(s.Cell->Cart_Matrix[1][1], 3.4641, 1e-4);
  EXPECT_NEAR(s.Cell->Cart_Matrix[2][2], 6, 1e-4);
  Set_Cell(s, {1, 1, 1}, {90, 90, 0});  // refused
  EXPECT_NEAR(s.Cell->a, 4, 0);
  EXPECT_FALSE(Set_Cell(s, {3, 5.5f, 6.1f}, {85, 95, 10}));  // flat: beta = alpha + gamma
  EXPECT_FALSE(Set_Cell(s, {3, 5.5f, 6.1f}, {120, 120, 120}));
  EXPECT_TRUE(Set_Cell(s, {3, 5.5f, 6.1f}, {85, 95, 11}));
}

TEST(Atoms, OrbitsAndCopiesInTheBox) {
  Scene s;
  Reset_Box(s);
  Add_Atom(s, "O1", "O", {0, 0, 0}, 0.5f, 1, false);
  ASSERT_EQ(s.Atoms[0].Orbit.size(), 1u);
  EXPECT_NEAR(s.Atoms[0].Orbit[0][0], 0.0001, 1e-7);
  EXPECT_EQ(copies_in_box(s, s.Atoms[0]), 8);
  Add_Atom(s, "O2", "O", {0.5f, 0, 0}, 0.5f, 1, false);
  EXPECT_EQ(copies_in_box(s, s.Atoms[1]), 4);
  Set_Group(s, "P -1");
  Add_Atom(s, "Fe", "Fe", {0.25f, 0.25f, 0.25f}, 0.5f, 1, false);
  ASSERT_EQ(s.Atoms[2].Multiplicity, 2);
  EXPECT_NEAR(s.Atoms[2].Orbit[1][0], 0.75, 1e-6);
  EXPECT_TRUE(s.Atoms[2].Colour_From_Table);
  EXPECT_EQ(s.Atoms[2].Colour_, (Colour{0.62f, 0.31f, 0.01f, 1}));
  // Special positions: F m -3 m 4a has 4 positions in the cell, P -1 1a one
  // (copies that differ by a lattice translation are one position).
  Set_Group(s, "F m -3 m");
  Add_Atom(s, "Na", "Na", {0, 0, 0}, 0.5f, 1, false);
  EXPECT_EQ(s.Atoms[3].Multiplicity, 4);
  Set_Group(s, "P -1");
  Add_Atom(s, "Ca", "Ca", {0, 0, 0.5f}, 0.5f, 1, false);
  EXPECT_EQ(s.Atoms[4].Multiplicity, 1);
  s.Atoms.pop_back();
  EXPECT_EQ(Atom_Names_List(s).back().substr(0, 10), "-New atom-");
  EXPECT_EQ(Atom_Names_List(s)[2].substr(0, 6), "Fe Fe ");
  EXPECT_EQ(Get_Atom(s, 99).label.substr(0, 3), "???");
  Hide_H_Atoms(s, true);
  Add_Atom(s, "H1", "H", {0.1f, 0.1f, 0.1f}, 0.5f, 1, false);
  Add_Atom(s, "Ho", "Ho", {0.1f, 0.1f, 0.1f}, 0.5f, 1, false);
  Hide_H_Atoms(s, true);
  EXPECT_TRUE(s.Atoms[4].Hidden);
  EXPECT_FALSE(s.Atoms[5].Hidden);
  Delete_Atom(s, 99);
  EXPECT_EQ(s.Atoms.size(), 6u);
  // Copies on a face of the box are drawn: 2 x 2 x 2 for each of the two
  // positions of P -1 (z 0.9 gives -0.1 and 0.9; z 0.1 gives 0.1 and 1.1).
  {
    Scene t;
    Set_Cell(t, {4, 5, 6}, {80, 85, 95});
    Set_Group(t, "P -1");
    Set_Box(t, -0.3f, 1.3f, -0.3f, 1.3f, -0.4f, 1.1f);
    Add_Atom(t, "Na1", "Na", {0.1f, 0.2f, 0.9f}, 0.5f, 1, false);
    EXPECT_EQ(copies_in_box(t, t.Atoms[0]), 16);
  }
  // Molecule mode keeps the position and draws it once.
  Scene m;
  m.Molecule_Mode = true;
  Add_Atom(m, "C1", "C", {3.2f, -1.5f, 7.0f}, 0.5f, 1, false);
  EXPECT_EQ(m.Atoms[0].Position, (Vec3{3.2f, -1.5f, 7.0f}));
  EXPECT_EQ(m.Atoms[0].Multiplicity, 1);
}

TEST(Elements, DefaultsAndFallback) {
  EXPECT_EQ(Scene_File::Element_Colour("FE"), (Colour{0.62f, 0.31f, 0.01f, 1}));
  EXPECT_EQ(Scene_File::Element_Radius("Fe"), 0.75f);
  EXPECT_EQ(Scene_File::Element_Colour("fe"), (Colour{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(Scene_File::Element_Radius("O "), 1.26f);
  EXPECT_EQ(Scene_File::Element_Radius("Ar"), 0.71f);
  EXPECT_EQ(Scene_File::Element_Radius("U "), 1.0f);
  EXPECT_EQ(Scene_File::Element_Radius("D "), 1.0f);
}

TEST(Bonds, PairsAcrossCellFacesAndSameSets) {
  Scene s;
  Set_Cell(s, {4, 4, 4}, {90, 90, 90});
  Set_Group(s, "P 1");
  Add_Atom(s, "Si", "Si", {0, 0, 0}, 0.5f, 1, false);
  Add_Atom(s, "O", "O", {0.5f, 0, 0}, 0.5f, 1, false);
  Add_Bond_By_Label(s, "Si", "O", 0, 2.1f, 0.1f, false);
  ASSERT_EQ(s.Bonds.size(), 1u);
  ASSERT_EQ(s.Bonds[0].Pairs.size(), 1u);
  EXPECT_EQ(s.Bonds[0].Pairs[0].Segments.size(), 2u);  // to +x and, across the face, to -x
  // O-O by element: a position to its own translate along each axis, each
  // bond once (to -x is the bond to +x a lattice vector away).
  Add_Bond_By_Element(s, "O", "O", 0, 4.1f, 0.1f, false);
  EXPECT_EQ(s.Bonds[1].Pairs[0].Segments.size(), 3u);
  EXPECT_EQ(Bond_Names_List(s)[0].substr(0, 6), "Si--O ");
  EXPECT_EQ(Bond_Names_List(s).back().substr(0, 10), "-New bond-");
  // No atom of that name: nothing added.
  Add_Bond_By_Label(s, "Xx", "O", 0, 2, 0.1f, false);
  EXPECT_EQ(s.Bonds.size(), 2u);
  Scene e;
  EXPECT_EQ(Bond_Names_List(e).size(), 1u);
  // A distance of thousands of cells is searched over a bounded number of
  // images: one segment at most per translation tried.
  Scene f;
  Set_Cell(f, {3, 5.5f, 6.1f}, {85, 95, 100});
  Set_Group(f, "P 1");
  Add_Atom(f, "Na1", "Na", {0.2f, 0.3f, 0.35f}, 0.5f, 1, false);
  Add_Atom(f, "Cl1", "Cl", {0.7f, 0.8f, 0.85f}, 0.5f, 1, false);
  Add_Bond_By_Element(f, "Na", "Cl", 0, 3335, 0.1f, false);
  ASSERT_EQ(f.Bonds.size(), 1u);
  const std::size_t side = 2 * (kBond_Reach_Cells + 1) + 1;
  EXPECT_GT(f.Bonds[0].Pairs[0].Segments.size(), 1u);
  EXPECT_LE(f.Bonds[0].Pairs[0].Segments.size(), side * side * side);
}

// A molecule is no lattice: its atoms are bonded where they are and every
// bond is drawn once (C1-C2 only; no bonds to copies 1 A away).
TEST(Bonds, MoleculeBondedWhereItIs) {
  Scene s;
  ASSERT_TRUE(Read_Scene_File(s, write_temp("molecule.ykvx",
                                            "MOLECULE\nATOM C1 C 0 0 0\nATOM C2 C 1.5 0 0\nATOM C3 C 3 2 1\n"
                                            "CONN C C 0 1.6\n"),
                              nullptr));
  ASSERT_TRUE(s.Molecule_Mode);
  ASSERT_EQ(s.Bonds.size(), 1u);
  std::vector<std::array<Vec3, 2>> segments;
  for (const auto& p : s.Bonds[0].Pairs) segments.insert(segments.end(), p.Segments.begin(), p.Segments.end());
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(Vector_Length({segments[0][1][0] - segments[0][0][0], segments[0][1][1] - segments[0][0][1],
                             segments[0][1][2] - segments[0][0][2]}),
              1.5f, 1e-6);
  EXPECT_EQ(Copy_Translations(s, -1, 0), (std::vector<Vec3>{{0, 0, 0}}));
  EXPECT_TRUE(Copy_In_Box(s, {9, 9, 9}));
  // In a crystal the copies run over the box: -1..1 for the default box.
  Scene c;
  Reset_Box(c);
  EXPECT_EQ(Copy_Translations(c, -1, 0).size(), 27u);
  EXPECT_FALSE(Copy_In_Box(c, {1.2f, 0, 0}));
}

// A group set after the atoms gives them its orbits at once: rock salt with
// its SPACEG line after the ATOM lines has the bonds of the file in the
// usual order (each of the 4 Na of the cell to its six Cl).
TEST(Bonds, AtomsReadBeforeTheirGroup) {
  const std::string tail = "CONN Na Cl 0 3.0\n";
  const std::string atoms = "ATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\n", group = "SPACEG F m -3 m\n";
  const std::string cell = "CELL 5.64 5.64 5.64 90 90 90\n";
  Scene before, after;
  ASSERT_TRUE(Read_Scene_File(before, write_temp("nacl_group_first.ykvx", cell + group + atoms + tail), nullptr));
  ASSERT_TRUE(Read_Scene_File(after, write_temp("nacl_group_last.ykvx", cell + atoms + group + tail), nullptr));
  ASSERT_EQ(after.Atoms.size(), 2u);
  EXPECT_EQ(after.Atoms[0].Multiplicity, 4);
  ASSERT_EQ(after.Bonds.size(), 1u);
  ASSERT_EQ(before.Bonds.size(), 1u);
  auto segments = [](const Scene& s) {
    std::size_t n = 0;
    for (const auto& p : s.Bonds[0].Pairs) n += p.Segments.size();
    return n;
  };
  EXPECT_EQ(segments(before), 24u);  // 4 Na x 6 Cl, each pair once
  EXPECT_EQ(segments(after), segments(before));
}

TEST(Hull, SolidsAndFailures) {
  struct Case { std::vector<Vec3> p; std::size_t faces, lines; const char* message; };
  const std::vector<Case> cases{
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 6, nullptr},
      {{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, 8, 12, nullptr},
      {{{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 0, 1}}, 6, 8, nullptr},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, 4, 6, nullptr},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0, 0, " At least 4 points are required for 3D convex Hull"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 0, "The Hull is coplanar."},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0, "All points are colinear."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Hull h = chull3D(cases[i].p);
    EXPECT_EQ(h.faces.size(), cases[i].faces) << i;
    EXPECT_EQ(h.lines.size(), cases[i].lines) << i;
    EXPECT_EQ(h.error, cases[i].message != nullptr) << i;
    if (cases[i].message) {
      EXPECT_EQ(h.message, cases[i].message) << i;
    }
  }
}

TEST(Polyhedra, OctahedronAndPlanarCentres) {
  Scene s;
  Set_Cell(s, {4, 4, 4}, {90, 90, 90});
  Set_Group(s, "P m -3 m");
  Add_Atom(s, "Ti", "Ti", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false);
  Add_Atom(s, "O1", "O", {0.5f, 0.5f, 0}, 0.5f, 1, false);
  Add_Bond_By_Label(s, "Ti", "O1", 0, 2.1f, 0.1f, false);
  ASSERT_TRUE(Add_Polyhedron(s, "Ti", false));
  ASSERT_EQ(s.Polys[0].Groups[0].Hulls.size(), 1u);
  EXPECT_EQ(s.Polys[0].Groups[0].Hulls[0].faces.size(), 8u);
  EXPECT_EQ(s.Polys[0].Groups[0].Colour_, s.Atoms[0].Colour_);
  // A bond whose second name is the centre contributes nothing.
  Add_Bond_By_Label(s, "O1", "O1", 0, 3.0f, 0.1f, false);
  EXPECT_FALSE(Add_Polyhedron(s, "O1", false));
  EXPECT_FALSE(Add_Polyhedron(s, "Zz", false));
  // Square-planar centre: the node exists, its hull failed (not drawn).
  Scene q;
  Set_Cell(q, {4, 4, 8}, {90, 90, 90});
  Add_Atom(q, "Cu1", "Cu", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false);
  for (const Vec3& x : {Vec3{0, 0.5f, 0.5f}, Vec3{0.5f, 0, 0.5f}})
    Add_Atom(q, "O", "O", x, 0.5f, 1, false);
  Add_Bond_By_Label(q, "Cu1", "O", 0, 2.1f, 0.1f, false);
  ASSERT_TRUE(Add_Polyhedron(q, "Cu1", false));
  EXPECT_TRUE(q.Polys[0].Groups[0].Hulls[0].error);
  EXPECT_EQ(q.Polys[0].Groups[0].Vertices[0].size(), 4u);
}

Scene magnetic_scene(const Vec3& k, std::array<std::complex<float>, 3> S) {
  Scene s;
  Set_Cell(s, {4, 4, 4}, {90, 90, 90});
  Set_Box(s, 0, 3.5f, 0, 0.5f, 0, 0.5f);
  Store_Magnetic_Description(s, {"P", {k}, {"x,y,z"}, {{"u,v,w,0.0"}}});
  Scene_File::Moment_Item m{"Fe1", "Fe", {0, 0, 0}, {{1, 1, S, 0, {1, 0, 0, 1}}}, 1, true, true, false,
                            std::nullopt, {0, 0, 0, 1}, 1};
  EXPECT_TRUE(Add_Moment_Group(s, m, false));
  return s;
}

TEST(Moments, CommensurateAndHelical) {
  {
    Scene s = magnetic_scene({0.5f, 0, 0}, {std::complex<float>(2, 0), 0, 0});
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Moment_At(s, s.Moments[0], 0, {i, 0, 0})[0], i % 2 ? -2 : 2, 1e-5) << i;
    EXPECT_EQ(s.Moments[0].Envelope_Colour, (Colour{1, 0, 0, 0.5f}));
  }
  Scene s = magnetic_scene({0.25f, 0, 0}, {std::complex<float>(1, 0), std::complex<float>(0, 1), 0});
  const Vec3 m0 = Moment_At(s, s.Moments[0], 0, {0, 0, 0}), m1 = Moment_At(s, s.Moments[0], 0, {1, 0, 0});
  EXPECT_NEAR(Dot_Product(m0, m1), 0, 1e-5);
  EXPECT_NEAR(Vector_Length(m0), 1, 1e-5);
  for (int J = 0; J <= 200; J += 25) EXPECT_NEAR(Vector_Length(Envelope_Point(s, s.Moments[0], 0, J)), 0.5, 1e-5);
  // A term that names a missing propagation vector is refused.
  Scene_File::Moment_Item bad{"Fe2", "Fe", {0, 0, 0}, {{3, 1, {}, 0, {}}}, 1, false, false, false, std::nullopt, {}, 1};
  EXPECT_FALSE(Add_Moment_Group(s, bad, false));
  std::ostringstream out;
  List_Magnetic_Structure(s, out);
  EXPECT_NE(out.str().find(" Magnetic lattice type : P"), std::string::npos);
  EXPECT_NE(out.str().find("(   0,   0,   0)"), std::string::npos);
  Scene none;
  std::ostringstream o2;
  List_Magnetic_Structure(none, o2);
  EXPECT_EQ(o2.str(), "No moments found\n");
  // The vector of a term deleted (the dialog's k-vector Delete): the term
  // adds nothing, in the drawing and in the listing.
  Delete_K_Vector(s, 1);
  EXPECT_EQ(Moment_At(s, s.Moments[0], 0, {1, 0, 0}), (Vec3{0, 0, 0}));
  std::ostringstream o3;
  List_Magnetic_Structure(s, o3);
  EXPECT_NE(o3.str().find("Atom : Fe1"), std::string::npos);
  // Edited in place: a group of a new moment, and a refused edit keeps it.
  Scene t = magnetic_scene({0, 0, 0}, {std::complex<float>(2, 0), 0, 0});
  Scene_File::Moment_Item e = Moment_Group_Item(t.Moments[0]);
  e.terms[0].s = {0, std::complex<float>(3, 0), 0};
  EXPECT_TRUE(Modify_Moment_Group(t, 1, e, true));
  EXPECT_NEAR(Moment_At(t, t.Moments[0], 0, {2, 0, 0})[1], 3, 1e-5);
  EXPECT_TRUE(t.Moments[0].Hidden);
  e.terms[0].k_number = 2;
  EXPECT_FALSE(Modify_Moment_Group(t, 1, e, false));
  EXPECT_FALSE(Modify_Moment_Group(t, 2, Moment_Group_Item(t.Moments[0]), false));
  EXPECT_NEAR(Moment_At(t, t.Moments[0], 0, {2, 0, 0})[1], 3, 1e-5);
  EXPECT_EQ(Moment_Names_List(t), std::vector<std::string>{"Fe Fe1       "});
}

// More propagation vectors, terms and operators than the original tables
// held (24, 24, 384) are all kept.
TEST(SceneFile, LargeMagneticBlocksAreNotCut) {
  std::ostringstream f;
  f << "SPACEG P 1\nCELL 4 4 4 90 90 90\nMAG_STRUCTURE\nLATTICE P\n";
  for (int i = 0; i < 30; ++i) f << "K " << 0.01 * i << " 0 0\n";
  for (int i = 0; i < 400; ++i) f << "SYMM x,y,z\nMSYM u,v,w,0.0\n";
  f << "MATOM Fe1 Fe 0.1 0.2 0.3 GROUP\n";
  for (int i = 0; i < 30; ++i) f << "SKP " << i + 1 << " 1 1 0 0 0 0 0 0\n";
  f << "END_MAG_STRUCTURE\n";
  Scene s;
  ASSERT_TRUE(Read_Scene_File(s, write_temp("large.ykvx", f.str()), nullptr));
  EXPECT_EQ(s.K_Vectors->size(), 30u);
  EXPECT_EQ(s.Symm_Strings->size(), 400u);
  ASSERT_EQ(s.Moments.size(), 1u);
  EXPECT_EQ(s.Moments[0].Terms.size(), 30u);
  EXPECT_EQ(s.Moments[0].Positions.size(), 400u);
}

// The operator lines of a magnetic-structure listing ("mx,my,mz" form and
// time-reversal numbers) become the group and the moment operators.
TEST(SceneFile, ListFormOfOperators) {
  Scene s;
  const std::string f = write_temp("list.ykvx",
                                   "CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0 0 0\n"
                                   "1 x,y,z mx,my,mz\n2 -x,-y,-z mx,my,mz\n"
                                   "MATOM Fe1 Fe 0.1 0.2 0.3 GROUP\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_TRUE(Read_Scene_File(s, f, nullptr));
  ASSERT_TRUE(s.Msym_Strings);
  ASSERT_EQ(s.Msym_Strings->size(), 2u);
  EXPECT_EQ((*s.Msym_Strings)[1][0], "u,v,w,0.0");
  EXPECT_EQ(s.Space_Group->General_Multip, 2);
  const std::string g = write_temp("list_tr.ykvx",
                                   "CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0 0 0 SHUB\n"
                                   "1 x,y,z +1\n2 -x,-y,-z +1\n3 -x,y,z -1\n"
                                   "MATOM Fe1 Fe 0.1 0.2 0.3 GROUP\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  Scene t;
  ASSERT_TRUE(Read_Scene_File(t, g, nullptr));
  ASSERT_TRUE(t.Msym_Strings);
  ASSERT_GE(t.Msym_Strings->size(), 3u);
  EXPECT_EQ((*t.Msym_Strings)[1][0], "u,v,w,0.0");   // the inversion with +1
  EXPECT_EQ((*t.Msym_Strings)[2][0], "-u,v,w,0.0");  // a mirror with -1: -1 x det(-1) x R
}

// A library input file: its Cell, Spgr and Atom lines (with values after the
// coordinates) make the scene; its other lines are passed over.
TEST(SceneFile, LibraryInputFile) {
  Scene s;
  ASSERT_TRUE(Read_Scene_File(s, std::string(TELK_TEST_DATA_DIR) + "/rutile.tkr", nullptr));
  ASSERT_TRUE(s.Cell);
  EXPECT_NEAR(s.Cell->c, 2.959, 1e-5);
  EXPECT_EQ(text::rtrim(s.Space_Group->HM_Symbol), "P 42/m n m");
  ASSERT_EQ(s.Atoms.size(), 2u);
  EXPECT_EQ(s.Atoms[0].Element, "Ti");
  EXPECT_EQ(s.Atoms[0].Multiplicity, 2);
  EXPECT_EQ(s.Atoms[1].Multiplicity, 4);
}

TEST(SceneFile, ReaderKeywords) {
  Scene s;
  Quat view{};
  const std::string f = write_temp("kw.ykvx",
                                   "! comment ATOM X1 C 0 0 0\n"
                                   "SPGR P -1\n"
                                   "GENR x,y,z\n"
                                   "CELL 5.0 6.0(2) 7.0 90 90 90 MULTIPLE\n"
                                   "ATOM Fe1 Fe 0.1(3) 0.2 0.3 0.7\n"
                                   "ATOM O1 O 0.3 0.2 0.3 COLOR 1 0 0 1 RADIUS 0.5\n"
                                   "BOND Fe1 O1 0.5 1.5\n"
                                   "ROTAX 0 0 0 0\n"
                                   "BKG 0.1 0.2\n");
  ASSERT_TRUE(Read_Scene_File(s, f, &view));
  EXPECT_EQ(text::rtrim(s.Space_Group->HM_Symbol), "P -1");
  ASSERT_EQ(s.Atoms.size(), 2u);
  EXPECT_NEAR(s.Atoms[0].Position[0], 0.1, 1e-6);
  EXPECT_EQ(s.Atoms[0].Multiplicity, 2);
  EXPECT_FLOAT_EQ(s.Atoms[0].Radius, 0.75f);
  EXPECT_FALSE(s.Atoms[1].Colour_From_Table);
  EXPECT_FLOAT_EQ(s.Atoms[1].Radius, 0.5f);
  EXPECT_NEAR(s.Cell->b, 6, 1e-6);
  EXPECT_TRUE(s.Cell->Lattice_Cells);
  EXPECT_EQ(view, (Quat{1, 0, 0, 0}));
  EXPECT_EQ(s.Background, (Colour{0.1f, 0.2f, 0.9f, 1}));
  EXPECT_EQ(s.Bonds.size(), 1u);
  // A missing file keeps the scene.
  EXPECT_FALSE(Read_Scene_File(s, f + ".none", nullptr));
  EXPECT_EQ(s.Atoms.size(), 2u);
  // Damaged lines are named and take their fallback; the rest is read.
  const std::string five = write_temp("five.ykvx",
                                      "CELL 1 2 3 90 90\nSPGR Q 99\nBOX 0 1 0\nATOM C1 C 0 0 0\nATOM C2 C 0 x 0\n"
                                      "CONN C C 0 x\nBOND C1 C1 3 1\nBOND C1 C1 1 3\n");
  std::string fault;
  std::vector<std::string> notes;
  s.Box = std::array<float, 6>{0, 3, 0, 3, 0, 3};
  ASSERT_TRUE(Read_Scene_File(s, five, nullptr, false, &fault, &notes));
  EXPECT_EQ(fault, "");
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[0], "line 1 (CELL 1 2 3 90 90) does not give six numbers: the cell 10 10 10 90 90 90 is taken");
  EXPECT_EQ(notes[1].rfind("its space group \"Q 99\" is not known (", 0), 0u) << notes[1];
  EXPECT_EQ(notes[2], "line 3 (BOX 0 1 0) does not give six limits: the default box is taken");
  EXPECT_EQ(notes[3], "line 5 (ATOM C2 C 0 x 0) does not give a label, an element and three coordinates: the line is passed over");
  EXPECT_EQ(notes[4], "line 6 (CONN C C 0 x) does not give two names and two distances: the line is passed over");
  EXPECT_EQ(notes[5], "line 7 (BOND C1 C1 3 1) has a minimum distance above its maximum: the line is passed over");
  EXPECT_NEAR(s.Cell->a, 10, 0);
  EXPECT_EQ(text::rtrim(s.Space_Group->HM_Symbol), "P 1");
  ASSERT_EQ(s.Atoms.size(), 1u);
  EXPECT_EQ(s.Bonds.size(), 1u);
  EXPECT_FALSE(s.Box && *s.Box == (std::array<float, 6>{0, 3, 0, 3, 0, 3}));
  // No line of a scene: an empty scene, named.
  const std::string none = write_temp("none.ykvx", "COMM brucite\n   0   7   1   0\n");
  ASSERT_TRUE(Read_Scene_File(s, none, nullptr, false, &fault, &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("it is not a scene file", 0), 0u);
  EXPECT_TRUE(s.Atoms.empty());
  // A CELL word without values: 10 10 10 90 90 90; molecule-mode box.
  const std::string g = write_temp("mol.ykvx", "CELL\nMOLECULE\nATOM C1 C 5 0.2 0.5\nATOM C2 C 8 0.8 0.6\n");
  ASSERT_TRUE(Read_Scene_File(s, g, nullptr));
  EXPECT_NEAR(s.Cell->a, 10, 0);
  EXPECT_EQ(*s.Box, (std::array<float, 6>{2, 8, 0.2f, 0.8f, 0.5f, 0.6f}));
}

TEST(SceneFile, MagneticBlockAndRoundTrip) {
  Scene s;
  Quat view{};
  const std::string f = write_temp("mag.ykvx",
                                   "SPACEG P 1\nCELL 4 4 4 90 90 90\nBOX 0 2 0 1 0 1\n"
                                   "MAG_STRUCTURE\nLATTICE -P\nK 0.5 0 0\nK 0 0.5 0\n"
                                   "SYMM x,y,z\nMSYM u,v,w,0.0\n"
                                   "MATOM Fe1 Fe 0.1 0.2 0.3 SCALE 1.5 GROUP\n"
                                   "SKP 1 1 2 0 0 0 0 0 0 COLOR 1 0 0 1\nCOLOR 0 1 0 1\nSKP 2 1 0 1 0 0 0 0 0\n"
                                   "END_MAG_STRUCTURE\n"
                                   "ATOM O1 O 0.5 0.5 0.5\nCONN Fe O 0 2.5\nROTAX 30 0 0 1\n");
  ASSERT_TRUE(Read_Scene_File(s, f, &view));
  ASSERT_TRUE(s.K_Vectors);
  EXPECT_EQ(s.K_Vectors->size(), 2u);
  ASSERT_EQ(s.Symm_Strings->size(), 2u);  // centric: doubled by the inverse
  EXPECT_EQ((*s.Symm_Strings)[1], "-x,-y,-z");
  ASSERT_EQ(s.Moments.size(), 1u);
  EXPECT_EQ(s.Moments[0].Positions.size(), 2u);
  EXPECT_TRUE(s.Moments[0].Group_Sum);
  EXPECT_FLOAT_EQ(s.Moments[0].Scale, 1.5f);
  EXPECT_EQ(s.Moments[0].Terms[1].colour, (Colour{0, 1, 0, 1}));
  ASSERT_EQ(s.Atoms.size(), 2u);  // the magnetic atom is shown (no ATOM before it)
  EXPECT_FLOAT_EQ(s.Max_Conn_Distance, 2.5f);
  // Written, read again: the same model.
  const std::string out = (fs::temp_directory_path() / "lumidor_core_round.ykvx").string();
  std::string why;
  ASSERT_TRUE(Write_Scene_File(s, out, view, why)) << why;
  Scene t;
  Quat view2{};
  ASSERT_TRUE(Read_Scene_File(t, out, &view2));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(view[i], view2[i], 1e-4);
  ASSERT_EQ(t.Atoms.size(), s.Atoms.size());
  for (std::size_t i = 0; i < s.Atoms.size(); ++i) {
    EXPECT_EQ(t.Atoms[i].Label, s.Atoms[i].Label);
    EXPECT_EQ(t.Atoms[i].Orbit.size(), s.Atoms[i].Orbit.size());
  }
  ASSERT_EQ(t.Moments.size(), 1u);
  EXPECT_EQ(t.Moments[0].Positions.size(), 2u);
  EXPECT_EQ(t.Bonds.size(), s.Bonds.size());
  EXPECT_EQ(*t.Box, *s.Box);
  EXPECT_EQ(Scene_File::Scene_Text(Scene_To_Write(t, view2)), Scene_File::Scene_Text(Scene_To_Write(s, view)));
  // The empty scene's lines.
  Scene e;
  Reset_Box(e);
  Set_Group_P1(e);
  const std::string text = Scene_File::Scene_Text(Scene_To_Write(e, {1, 0, 0, 0}));
  EXPECT_EQ(text.substr(0, 32), "BKG  0.900  0.900  0.900  1.000\n");
  EXPECT_NE(text.find("ROTAX     0.000  0.00000  0.00000  0.00000\n"), std::string::npos);
  EXPECT_NE(text.find("{\n}\n"), std::string::npos);
  // A folder in the way: the writer refuses and says so.
  EXPECT_FALSE(Write_Scene_File(e, fs::temp_directory_path().string(), {1, 0, 0, 0}, why));
  EXPECT_EQ(why.substr(0, 24), " Error opening the file ");
  (void)slurp;
}

// A magnetic atom whose term names a vector the block does not give draws no
// moments, and the reader says so.
TEST(SceneFile, RefusedMomentsAreNamed) {
  Scene s;
  std::vector<std::string> notes;
  ASSERT_TRUE(Read_Scene_File(s, write_temp("refused_moment.ykvx",
                                            "SPACEG P 1\nCELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0 0 0\n"
                                            "SYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nSKP 2 1 1 0 0 0 0 0 0\n"
                                            "MATOM Fe2 Fe 0.5 0.5 0.5\nSKP 1 1 1 0 0 0 0 0 0\n}\n"),
                              nullptr, false, nullptr, &notes));
  ASSERT_EQ(s.Moments.size(), 1u);
  EXPECT_EQ(text::rtrim(s.Moments[0].Label), "Fe2");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].substr(0, 27), "its magnetic atom Fe1 has a");
}

// Numbers written as read: the field's decimals when they give the same
// float back, else as many more as it needs; the title line kept.
TEST(SceneFile, ValuesKeptAsRead) {
  struct Case { float v; int w, d; const char* text; };
  for (const Case& c : {Case{8.465462f, 10, 4, "    8.465462"}, Case{90.0f, 10, 4, "   90.0000"}, Case{0.9f, 7, 3, "  0.900"},
                        Case{0.38330f, 9, 5, "  0.38330"}, Case{-0.3333333f, 9, 5, " -0.3333333"},
                        Case{255.0f / 256.0f, 7, 3, "  0.99609375"}, Case{-0.15f, 8, 3, "  -0.150"}})
    EXPECT_EQ(Scene_File::Kept(c.v, c.w, c.d), c.text) << c.v;
  // The main program's builders keep their fixed fields.
  EXPECT_EQ(Scene_File::Cell_Line({8.465462f, 8.465462f, 9.1f, 90, 90, 120}), "CELL     8.4655    8.4655    9.1000   90.0000   90.0000  120.0000");
  const std::string f = write_temp("kept.ykvx", "!   FILE for Lumidor\n!Title: Ba2 Fe O4, refined\nSPACEG P 1\n"
                                                "CELL 8.465462 8.465462 9.100001 90 90 120\nATOM Fe1 Fe 0.123457 0.5 -0.25\n");
  Scene s;
  ASSERT_TRUE(Read_Scene_File(s, f, nullptr));
  EXPECT_EQ(s.Title, "Ba2 Fe O4, refined");
  const std::string out = (fs::temp_directory_path() / "lumidor_kept_out.ykvx").string();
  std::string why;
  ASSERT_TRUE(Write_Scene_File(s, out, {1, 0, 0, 0}, why)) << why;
  const std::string text = slurp(out);
  EXPECT_EQ(text.rfind("!Title: Ba2 Fe O4, refined\n", 0), 0u) << text;
  EXPECT_NE(text.find("CELL     8.465462    8.465462    9.100001   90.0000   90.0000  120.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("ATOM Fe1       Fe  0.123457  0.50000  0.75000"), std::string::npos) << text;
  Scene t;
  ASSERT_TRUE(Read_Scene_File(t, out, nullptr));
  EXPECT_EQ(t.Title, s.Title);
  EXPECT_EQ(t.Cell->a, 8.465462f);
  EXPECT_EQ(t.Cell->c, 9.100001f);
  EXPECT_EQ(t.Atoms[0].Position, (Vec3{0.123457f, 0.5f, 0.75f}));
}

}  // namespace

// A group that has no symbol is saved as GENR lines, one per operator, and
// reads back as the same group.
TEST(SceneFile, GroupWithoutSymbolSavedAsGenrLines) {
  Scene s;
  const std::string f = write_temp("nosymbol.ykvx",
                                   "SYMM x,y,z\nSYMM -x+1/4,-y,z+1/2\nCELL 4 4 4 90 90 90\nATOM C1 C 0.1 0.2 0.3\n");
  ASSERT_TRUE(Read_Scene_File(s, f, nullptr));
  ASSERT_EQ(s.Space_Group->General_Multip, 2);
  const std::string out = (fs::temp_directory_path() / "lumidor_core_nosymbol_out.ykvx").string();
  std::string why;
  ASSERT_TRUE(Write_Scene_File(s, out, {1, 0, 0, 0}, why)) << why;
  const std::string text = slurp(out);
  EXPECT_NE(text.find("\nGENR x,y,z\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SYMM"), std::string::npos) << text;
  EXPECT_EQ(text.find("SPACEG"), std::string::npos) << text;
  Scene t;
  ASSERT_TRUE(Read_Scene_File(t, out, nullptr));
  EXPECT_EQ(t.Space_Group->General_Multip, 2);
  EXPECT_EQ(t.Atoms.at(0).Multiplicity, 2);
}
