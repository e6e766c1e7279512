// Molecule conversions, the conversion frame and its error state.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/molecules/mol_types/molecules.h"

namespace {

using namespace TELK_Molecules;

// One atom of a test molecule. What c means follows the type given to make: x, y, z for "C",
// fractions of the cell for "F", distance, polar angle and azimuth for "S", distance, bond angle
// and torsion for "Z", with angles in degrees. conn names reference atoms by numbers that start at
// 1; a 0 means no reference.
struct Row {
  const char* label;
  const char* species;
  Vec3 c;
  IVec3 conn;
};

// Init_Molecule has to size the arrays before the loop fills them by index. The rows' references
// go into Conn, but neither Has_Connectivity nor the crystal data is set here; a test that needs
// them sets them on the result.
Molecule_Type make(const std::string& type, const std::vector<Row>& rows) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int>(rows.size()));
  m.Name = "test";
  m.Coordinate_Type = type;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    m.Atom_Label[i] = rows[i].label;
    m.Atom_Species[i] = rows[i].species;
    m.Atom_Coor[i] = rows[i].c;
    m.Conn[i] = rows[i].conn;
    m.Atom_Occ[i] = 1.0f;
    m.Atom_Biso[i] = 0.5f;
  }
  return m;
}

Cell_Type cubic(float a) {
  Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c);
  return c;
}

// No angle is 90 and no two edges are equal, so a swapped axis or a lost off-diagonal term of the
// cell changes the result, which the cubic cell could hide.
Cell_Type triclinic() {
  Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({7.1f, 8.3f, 9.6f}, {78.0f, 95.0f, 104.0f}, c);
  return c;
}

// The tolerance is absolute and holds for each component. With tol 0 the values must be equal, and
// a NaN fails because its comparison is false.
void expect_near(const Vec3& a, const Vec3& b, float tol) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

// Err_Molec and Err_Molec_Mess are global and outlive a call, so a test that wants a quiet start
// resets them itself. Here they are left raised, as if an unrelated call had failed before the
// conversion under test.
void set_stale_error() {
  Init_Err_Molec();
  Err_Molec = true;
  Err_Molec_Mess = "earlier failure";
}

TEST(ZmatrixToCartesian, PlacesTheExampleAtoms) {
  // atom 3 bonded to atom 1 or to atom 2; atom 4 by its torsion
  auto m = make("Z", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {1.5f, 0, 0}, {1, 0, 0}}, {"C", "C", {1, 90, 0}, {1, 0, 0}}});
  Init_Err_Molec();
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  EXPECT_EQ(m.Coordinate_Type, "C");
  // Atom 3 lies 1 from atom 1, at 90 degrees to the direction of atom 2 on +x. With no torsion to
  // choose a side, it goes to +y in the XY plane.
  expect_near(m.Atom_Coor[2], {0, 1, 0}, 1e-6f);
  // The conversion fills in the missing second reference: atom 3 came with {1, 0, 0}, and the only
  // other earlier atom is 2.
  EXPECT_EQ(m.Conn[2], (IVec3{1, 2, 0}));
  m = make("Z", {{"A", "C", {}, {}}, {"B", "C", {1.5f, 0, 0}, {1, 0, 0}}, {"C", "C", {1, 90, 0}, {2, 0, 0}}});
  Zmatrix_to_Cartesian(m);
  expect_near(m.Atom_Coor[2], {1.5f, 1, 0}, 1e-6f);
  EXPECT_EQ(m.Conn[2], (IVec3{2, 1, 0}));

  const struct {
    float tau;
    Vec3 want;
  } torsions[] = {{0, {0, 1, 0}}, {90, {0, 0, 1}}, {-90, {0, 0, -1}}, {180, {0, -1, 0}}};
  for (const auto& t : torsions) {
    auto z = make("Z", {{"A", "C", {}, {}},
                        {"B", "C", {1, 0, 0}, {1, 0, 0}},
                        {"C", "C", {1, 90, 0}, {2, 1, 0}},
                        {"D", "C", {1, 90, t.tau}, {1, 2, 3}}});
    Molecule_Type out;
    Zmatrix_to_Cartesian(z, &out);
    ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
    expect_near(out.Atom_Coor[3], t.want, 1e-5f);
    EXPECT_EQ(z.Coordinate_Type, "Z");  // the input stays as it was
    EXPECT_EQ(z.Atom_Coor[3][2], t.tau);
  }
}

TEST(ZmatrixToCartesian, FewAtomsAndBadReferences) {
  auto two = make("Z", {{"A", "C", {}, {}}, {"B", "C", {1.2f, 0, 0}, {}}});
  Init_Err_Molec();
  Zmatrix_to_Cartesian(two);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  // Tolerance 0: atom 2 goes on the x axis at exactly its distance. Its empty reference is
  // accepted, as only atom 1 can be meant.
  expect_near(two.Atom_Coor[1], {1.2f, 0, 0}, 0);

  // Atom 4 names itself as its third reference. A reference must have a lower number than its
  // atom, because only earlier atoms have a position to measure from.
  auto forward = make("Z", {{"A", "C", {}, {}},
                            {"B", "C", {1, 0, 0}, {1, 0, 0}},
                            {"C", "C", {1, 90, 0}, {2, 1, 0}},
                            {"D", "C", {1, 90, 0}, {1, 2, 4}}});
  Zmatrix_to_Cartesian(forward);
  ASSERT_TRUE(Err_Molec);
  EXPECT_EQ(Err_Molec_Mess, "Error in Zmatrix_to_Cartesian: the reference atoms must come before the atom: D");
  EXPECT_EQ(forward.Coordinate_Type, "Z");

  // atoms 1, 2 and 3 on one line: only a bond angle of 0 or 180 is defined
  auto line = make("Z", {{"A", "C", {}, {}},
                         {"B", "C", {1, 0, 0}, {1, 0, 0}},
                         {"C", "C", {1, 180, 0}, {2, 1, 0}},
                         {"D", "C", {2, 180, 0}, {1, 2, 3}}});
  Init_Err_Molec();
  Zmatrix_to_Cartesian(line);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  // Atom 3 is at (2, 0, 0). An angle of 180 at atom 1 puts atom 4 opposite atom 2, at x = -2,
  // whatever the torsion, so no plane is needed.
  expect_near(line.Atom_Coor[3], {-2, 0, 0}, 1e-5f);
  line = make("Z", {{"A", "C", {}, {}},
                    {"B", "C", {1, 0, 0}, {1, 0, 0}},
                    {"C", "C", {1, 180, 0}, {2, 1, 0}},
                    {"D", "C", {2, 90, 0}, {1, 2, 3}}});
  Zmatrix_to_Cartesian(line);
  ASSERT_TRUE(Err_Molec);
  EXPECT_EQ(Err_Molec_Mess, "Error in Zmatrix_to_Cartesian: coincident or collinear reference atoms for atom: D");
  // At 90 degrees the torsion does matter, and three atoms on a line give no plane to measure it
  // from. The refusal must not leave NaN in a molecule that is converted in place.
  for (float v : line.Atom_Coor[3]) EXPECT_FALSE(std::isnan(v));
}

TEST(ConversionFrame, RefusalsLeaveTheOutputEmpty) {
  Molecule_Type out;
  // The type letter is case-sensitive for the conversions: "c" does not count as Cartesian.
  auto m = make("c", {{"A", "C", {1, 2, 3}, {}}});
  // Fills out first, so that the empty result below can only come from the refusal.
  out = m;
  Init_Err_Molec();
  Cartesian_to_Spherical(m, &out);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates");
  EXPECT_EQ(out.Natoms, 0);
  EXPECT_TRUE(out.Atom_Coor.empty());
  Molecule_Type none;
  none.Coordinate_Type = "S";
  Init_Err_Molec();
  Spherical_to_Cartesian(none, &out);
  EXPECT_EQ(Err_Molec_Mess, "Error in Spherical_to_Cartesian: No atoms are defined");
  EXPECT_EQ(out.Natoms, 0);
  // an output that is the input converts in place
  auto s = make("S", {{"A", "C", {2, 90, 0}, {}}});
  Init_Err_Molec();
  Spherical_to_Cartesian(s, &s);
  ASSERT_FALSE(Err_Molec);
  expect_near(s.Atom_Coor[0], {2, 0, 0}, 1e-6f);
}

TEST(ConversionFrame, AnEarlierErrorNeitherFailsNorIsLost) {
  const Cell_Type cell = cubic(10);
  auto s = make("S", {{"A", "C", {1, 90, 90}, {}}});
  s.In_Crystal = true;
  s.Rotation_Type = "P";
  set_stale_error();
  Spherical_to_Fractional(s, cell);
  EXPECT_EQ(s.Coordinate_Type, "F");
  // The flag stays up after a success, so a caller who wants to judge this conversion alone has to
  // reset the state before it or look at Coordinate_Type.
  EXPECT_TRUE(Err_Molec);
  EXPECT_EQ(Err_Molec_Mess, "earlier failure");

  // Fractional_to_Cartesian of a molecule outside a crystal re-orients it,
  // which clears the state on its own; the earlier error comes back
  auto f = make("F", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {0.1f, 0, 0}, {}}, {"C", "C", {0, 0.1f, 0}, {}}});
  set_stale_error();
  Fractional_to_Cartesian(f, cell);
  EXPECT_EQ(f.Coordinate_Type, "C");
  EXPECT_EQ(Err_Molec_Mess, "earlier failure");

  auto z = make("Z", {{"A", "C", {}, {}}, {"B", "C", {1, 0, 0}, {}}, {"C", "C", {1, 90, 0}, {1, 0, 0}}});
  set_stale_error();
  Zmatrix_to_Spherical(z);
  EXPECT_EQ(z.Coordinate_Type, "S");
  EXPECT_EQ(Err_Molec_Mess, "earlier failure");
}

TEST(CartesianToSpherical, AnglesOfTheAxes) {
  // Theta is measured from +z, and phi takes the sign of y: -y gives -90, not 270. Angles that are
  // undefined, at the origin and for phi on the z axis, come out as 0. For (1, 1, 1) theta is
  // acos(1/sqrt(3)) = 54.7356.
  const struct {
    Vec3 c, s;
  } cases[] = {{{0, 0, 0}, {0, 0, 0}},         {{0, 0, 2}, {2, 0, 0}},       {{0, 0, -2}, {2, 180, 0}},
               {{1, 1, 0}, {1.4142135f, 90, 45}}, {{-1, 0, 0}, {1, 90, 180}},   {{0, -1, 0}, {1, 90, -90}},
               {{1, 1, 1}, {1.7320508f, 54.73561f, 45}}, {{3, 4, 0}, {5, 90, 53.1301f}}};
  for (const auto& c : cases) {
    auto m = make("C", {{"A", "C", c.c, {}}});
    Init_Err_Molec();
    Cartesian_to_Spherical(m);
    ASSERT_FALSE(Err_Molec);
    expect_near(m.Atom_Coor[0], c.s, 1e-4f);
    Spherical_to_Cartesian(m);
    expect_near(m.Atom_Coor[0], c.c, 1e-5f);
  }
}

TEST(CartesianToFractional, PlacesByCentreAndOrientation) {
  const Cell_Type cell = cubic(10);
  auto m = make("C", {{"A", "C", {1, 2, 3}, {}}});
  m.In_Crystal = true;
  m.Rotation_Type = "P";
  m.Centre = {0.5f, 0.5f, 0.5f};
  Init_Err_Molec();
  Cartesian_to_Fractional(m, cell);
  ASSERT_FALSE(Err_Molec);
  // Position over cell edge plus centre, for x: 1/10 + 0.5 = 0.6.
  expect_near(m.Atom_Coor[0], {0.6f, 0.7f, 0.8f}, 1e-6f);
  EXPECT_TRUE(m.Has_Orient_Matrix);
  auto r = make("C", {{"A", "C", {1, 0, 0}, {}}});
  r.In_Crystal = true;
  r.Rotation_Type = "P";
  // A first angle of 90 turns +x onto +y, so the atom at x = 1 ends at 0.1 along the second cell
  // axis.
  r.Orientation = {90, 0, 0};
  Cartesian_to_Fractional(r, cell);
  expect_near(r.Atom_Coor[0], {0, 0.1f, 0}, 1e-6f);
  auto loose = make("C", {{"A", "C", {1, 0, 0}, {}}});
  Cartesian_to_Fractional(loose, cell);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
}

// Without crystal information the second step refuses in its own words and
// the Cartesian form of the first step is delivered, into the output or over
// the input.
TEST(ZmatrixToFractional, WithoutCrystalDeliversTheCartesianStep) {
  const Cell_Type cell = cubic(10);
  auto z = make("Z", {{"A", "C", {}, {}}, {"B", "C", {1.5f, 0, 0}, {}}, {"C", "C", {1, 90, 0}, {1, 0, 0}}});
  const auto before = z;
  const char* refusal = "Error in Cartesian_to_Fractional: the input molecule haven't crystal information";
  Molecule_Type out;
  Init_Err_Molec();
  Zmatrix_to_Fractional(z, cell, &out);
  ASSERT_TRUE(Err_Molec);
  EXPECT_EQ(Err_Molec_Mess, refusal);
  // Unlike the refusals that empty the output, this one leaves a usable molecule there, so
  // Err_Molec together with Coordinate_Type tells how far the chain came.
  ASSERT_EQ(out.Natoms, 3);
  EXPECT_EQ(out.Coordinate_Type, "C");
  expect_near(out.Atom_Coor[1], {1.5f, 0, 0}, 1e-6f);
  expect_near(out.Atom_Coor[2], {0, 1, 0}, 1e-6f);
  EXPECT_EQ(out.Atom_Label, before.Atom_Label);
  EXPECT_EQ(z.Coordinate_Type, "Z");
  EXPECT_EQ(z.Atom_Coor, before.Atom_Coor);
  Init_Err_Molec();
  Zmatrix_to_Fractional(z, cell);
  EXPECT_EQ(Err_Molec_Mess, refusal);
  EXPECT_EQ(z.Coordinate_Type, "C");
  EXPECT_EQ(z.Atom_Coor, out.Atom_Coor);
}

// A placed molecule keeps every atom's place in the crystal through its
// Z-matrix, in either rotation convention, and the stored angles give the
// stored matrix back.
TEST(CartesianToZmatrix, PlacedMoleculeKeepsItsAtomsInTheCrystal) {
  const Cell_Type cell = triclinic();
  for (const char* rot : {"E", "P"}) {
    auto m = make("C", {{"O1", "O", {0.3f, -0.2f, 0.1f}, {}},
                        {"H1", "H", {1.2f, 0.1f, 0.3f}, {}},
                        {"H2", "H", {0.0f, 0.7f, -0.1f}, {}},
                        {"C1", "C", {-0.9f, -1.0f, 0.6f}, {}}});
    m.In_Crystal = true;
    m.Rotation_Type = rot;
    m.Centre = {0.25f, 0.4f, 0.6f};
    m.Orientation = {30, 50, -70};
    Molecule_Type frac, z, back;
    Init_Err_Molec();
    // The positions to compare with are taken first, because Cartesian_to_Zmatrix writes
    // connectivity into m even when it has a separate output, and that step can renumber atoms.
    Cartesian_to_Fractional(m, cell, &frac);
    // A Z-matrix puts atom 1 at the origin, but here it starts at (0.3, -0.2, 0.1). The centre has
    // to take up that shift in fractional units, which needs the cell.
    Cartesian_to_Zmatrix(m, &z, &cell);
    ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
    EXPECT_TRUE(m.Has_Connectivity);
    EXPECT_EQ(m.Coordinate_Type, "C");
    Mat3 e{};
    // Rebuilds the matrix from the angles stored in z; the two must describe one rotation, since a
    // later step may read either.
    Set_Euler_Matrix(z.Rotation_Type, z.Orientation[0], z.Orientation[1], z.Orientation[2], e);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(e[i][j], z.Orient_Matrix[i][j], 2e-5f);
    // the connectivity kept the atom order here, so positions compare atom by atom
    ASSERT_EQ(m.Atom_Label, frac.Atom_Label);
    Zmatrix_to_Fractional(z, cell, &back);
    ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
    for (std::size_t i = 0; i < 4; ++i) expect_near(back.Atom_Coor[i], frac.Atom_Coor[i], 1e-5f);
  }
}

TEST(CartesianToZmatrix, RefusalsAndTheFirstAtom) {
  auto m = make("C", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {1.5f, 0, 0}, {}}});
  Molecule_Type out;
  Init_Err_Molec();
  Cartesian_to_Zmatrix(m, &out);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Zmatrix: You need at least three atoms");
  EXPECT_EQ(out.Natoms, 0);

  auto p = make("C", {{"A", "C", {0.01f, 0, 0}, {}}, {"B", "C", {1.5f, 0, 0}, {}}, {"C", "C", {0, 1.4f, 0}, {}}});
  p.In_Crystal = true;
  Init_Err_Molec();
  Cartesian_to_Zmatrix(p);
  EXPECT_EQ(Err_Molec_Mess,
            "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  // An offset of 0.001 on each axis still counts as the origin, while 0.01 on x alone did not, so
  // the limit lies between them.
  p.Atom_Coor[0] = {0.001f, 0.001f, 0.001f};
  Init_Err_Molec();
  Cartesian_to_Zmatrix(p);
  EXPECT_FALSE(Err_Molec) << Err_Molec_Mess;

  // a stored connectivity naming an atom that does not exist
  auto c = make("C", {{"A", "C", {0, 0, 0}, {}},
                      {"B", "C", {1.5f, 0, 0}, {1, 0, 0}},
                      {"C", "C", {0, 1.4f, 0}, {1, 2, 0}},
                      {"D", "C", {0, 0, 1.4f}, {1, 2, 7}}});
  // With this flag set the stored Conn is checked and used as it stands, not built anew from the
  // distances.
  c.Has_Connectivity = true;
  Init_Err_Molec();
  Cartesian_to_Zmatrix(c);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Zmatrix: a reference atom is outside the molecule for atom: D");
  // Atom 4 needs three references, so a 0 in the third place is refused too, with a message of its
  // own. The refusal before left c Cartesian, which lets it be used again.
  c.Conn[3] = {1, 2, 0};
  Init_Err_Molec();
  Cartesian_to_Zmatrix(c);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: D");
  // atoms on one line cannot give the frame of a placed molecule
  auto l = make("C", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {1.5f, 0, 0}, {}}, {"C", "C", {3.0f, 0, 0}, {}}});
  l.In_Crystal = true;
  Init_Err_Molec();
  Cartesian_to_Zmatrix(l);
  EXPECT_EQ(Err_Molec_Mess, "Error in Cartesian_to_Zmatrix: the first three atoms are collinear");
  EXPECT_EQ(l.Coordinate_Type, "C");
}

TEST(SphericalToZmatrix, ChainMessages) {
  auto s = make("S", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {1.5f, 90, 0}, {}}});
  Molecule_Type out;
  Init_Err_Molec();
  Spherical_to_ZMatrix(s, &out);
  // The cause is that two atoms are too few, but the chain reports its own message in place of
  // that one; (II) marks the second step, from Cartesian to Z-matrix.
  EXPECT_EQ(Err_Molec_Mess, "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
  EXPECT_EQ(out.Natoms, 0);
  EXPECT_EQ(s.Coordinate_Type, "S");
  auto ok = make("S", {{"A", "C", {0, 0, 0}, {}}, {"B", "C", {1.5f, 90, 0}, {}}, {"C", "C", {1.4f, 90, 90}, {}}});
  Init_Err_Molec();
  Spherical_to_ZMatrix(ok);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  EXPECT_EQ(ok.Coordinate_Type, "Z");
  // In Cartesian terms atom 3 is at (0, 1.4, 0): 1.4 from atom 1, 90 degrees from the direction of
  // atom 2, and torsion 0 as it has no third reference.
  expect_near(ok.Atom_Coor[2], {1.4f, 90, 0}, 1e-4f);
}

TEST(FractionalToCartesian, PlacedAndLooseMolecules) {
  const Cell_Type cell = cubic(10);
  auto m = make("F", {{"A", "C", {0.5f, 0.5f, 0.5f}, {}}, {"B", "C", {0.6f, 0.5f, 0.5f}, {}}});
  m.In_Crystal = true;
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.Has_Orient_Matrix = true;
  m.Orient_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m.Orientation = {40, 50, 60};  // ignored: the stored matrix decides
  Init_Err_Molec();
  Fractional_to_Cartesian(m, cell);
  ASSERT_FALSE(Err_Molec);
  expect_near(m.Atom_Coor[0], {0, 0, 0}, 1e-6f);
  // The centre is taken off before scaling: (0.6 - 0.5) * 10 = 1.
  expect_near(m.Atom_Coor[1], {1, 0, 0}, 1e-5f);
  // outside a crystal: atom 1 at the origin, atom 2 on +x; a lone atom too
  auto two = make("F", {{"A", "C", {0.1f, 0.1f, 0.1f}, {}}, {"B", "C", {0.1f, 0.3f, 0.1f}, {}}});
  Fractional_to_Cartesian(two, cell);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  // The atoms are (0.3 - 0.1) * 10 = 2 apart along y; the re-orientation turns that line onto +x.
  expect_near(two.Atom_Coor[1], {2, 0, 0}, 1e-5f);
  auto one = make("F", {{"A", "C", {0.1f, 0.1f, 0.1f}, {}}});
  Fractional_to_Cartesian(one, cell);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  expect_near(one.Atom_Coor[0], {0, 0, 0}, 0);
  // atoms on one line have no frame: refused, nothing delivered
  auto line = make("F", {{"A", "C", {0.1f, 0.1f, 0.1f}, {}}, {"B", "C", {0.2f, 0.2f, 0.2f}, {}},
                         {"C", "C", {0.3f, 0.3f, 0.3f}, {}}});
  Molecule_Type out;
  Fractional_to_Cartesian(line, cell, &out);
  // Here the message of the inner routine comes through unchanged, unlike in Spherical_to_ZMatrix.
  EXPECT_EQ(Err_Molec_Mess, "Error in Fix_Orient_Cartesian: the reference atoms coincide or lie on one line");
  EXPECT_EQ(out.Natoms, 0);
  EXPECT_EQ(line.Coordinate_Type, "F");
}

}  // namespace
