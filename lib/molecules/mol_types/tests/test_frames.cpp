// Connectivity, reference-atom ordering and the internal frame.
#include <gtest/gtest.h>

#include "lib/molecules/mol_types/molecules.h"

namespace {

using namespace TELK_Molecules;

// Each label joins the species to the atom's number in the given list, starting at 1. Labels move
// with their atoms, so after a renumbering "C3" still tells which atom was third at the start.
Molecule_Type cartesian(const std::vector<std::pair<const char*, Vec3>>& atoms) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int>(atoms.size()));
  m.Coordinate_Type = "C";
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m.Atom_Species[i] = atoms[i].first;
    m.Atom_Label[i] = std::string(atoms[i].first) + std::to_string(i + 1);
    m.Atom_Coor[i] = atoms[i].second;
  }
  return m;
}

TEST(Connectivity, MethaneAndWaterKeepTheirOrder) {
  auto ch4 = cartesian({{"C", {0, 0, 0}},
                        {"H", {0.63f, 0.63f, 0.63f}},
                        {"H", {-0.63f, -0.63f, 0.63f}},
                        {"H", {-0.63f, 0.63f, -0.63f}},
                        {"H", {0.63f, -0.63f, -0.63f}}});
  Init_Err_Molec();
  Connectivity(ch4);
  ASSERT_FALSE(Err_Molec);
  // Each C-H distance is 0.63 * sqrt(3) = 1.09 and hydrogens do not bond to each other, so carbon
  // comes first in each reference list. The places after it are filled with other earlier atoms,
  // as far as there are some: atom 3 has two references, atoms 4 and 5 have three.
  const std::vector<IVec3> want{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(ch4.Conn, want);
  EXPECT_EQ(ch4.Atom_Label[4], "H5");
  auto water = cartesian({{"H", {0.96f, 0, 0}}, {"O", {0, 0, 0}}, {"H", {-0.24f, 0.93f, 0}}});
  Connectivity(water);
  // Atom 3 is bonded to the oxygen, atom 2, so 2 comes before 1 here.
  EXPECT_EQ(water.Conn, (std::vector<IVec3>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
}

// The bond 1-2 is read from the labels, not from Conn: if it is missing, atom 3, which is 1.0 from
// atom 1, takes the second place and "C3" shows up there. The comparison with !c.bonded checks
// both directions.
TEST(Connectivity, BondRules) {
  // limits belong to the range; two hydrogens never bond; " H" is hydrogen, "h" is not
  const struct {
    const char* a;
    const char* b;
    float d;
    bool bonded;
  } cases[] = {{"C", "C", 0.6f, true},  {"C", "C", 3.0f, true},   {"C", "C", 0.59f, false},
               {"C", "C", 3.01f, false}, {"H", "H", 1.0f, false}, {" H", "H", 1.0f, false},
               {"h", "H", 1.0f, true}};
  for (const auto& c : cases) {
    // atom 3 is bonded to atom 1 only; it leans on atom 2 only through a bond 1-2
    auto m = cartesian({{c.a, {0, 0, 0}}, {c.b, {c.d, 0, 0}}, {"C", {0, 0, -1.0f}}});
    Init_Err_Molec();
    Connectivity(m);
    ASSERT_FALSE(Err_Molec);
    // without the bond 1-2 atom 2 has no partner before it: the molecule is renumbered
    EXPECT_EQ(m.Atom_Label[1] == "C3", !c.bonded) << c.a << "-" << c.b << " at " << c.d;
  }
}

TEST(Connectivity, RenumbersAndAppendsIsolatedAtoms) {
  // bonds 1-5, 2-3, 3-4, 4-5 only
  auto m = cartesian({{"C", {0, 0, 0}},
                      {"C", {6.4f, 0, 0}},
                      {"C", {4.8f, 0, 0}},
                      {"C", {3.2f, 0, 0}},
                      {"C", {1.6f, 0, 0}}});
  Init_Err_Molec();
  Connectivity(m);
  ASSERT_FALSE(Err_Molec);
  EXPECT_EQ(m.Atom_Label, (std::vector<std::string>{"C1", "C5", "C3", "C2", "C4"}));
  // C3 is 4.8 from C1 and 3.2 from C5, both beyond the upper limit of 3.0, and still refers to
  // them. A reference has to be an earlier atom, not a bonded one.
  EXPECT_EQ(m.Conn[2], (IVec3{1, 2, 0}));
  // Index i holds atom number i + 1, so a reference below i + 1 names an earlier atom or is 0.
  for (std::size_t i = 1; i < 5; ++i)
    for (int r : m.Conn[i]) EXPECT_LT(r, static_cast<int>(i) + 1);

  // an atom without any partner goes to the end; references stay in range
  auto iso = cartesian({{"C", {0, 0, 0}}, {"Ar", {9, 9, 9}}, {"C", {1.5f, 0, 0}}, {"C", {2.2f, 1.3f, 0}}});
  Connectivity(iso);
  ASSERT_FALSE(Err_Molec);
  EXPECT_EQ(iso.Atom_Label, (std::vector<std::string>{"C1", "C3", "C4", "Ar2"}));
  EXPECT_EQ(iso.Conn[3], (IVec3{1, 2, 3}));

  // a lower limit of 0: atoms in one place are not bonded
  auto same = cartesian({{"C", {0, 0, 0}}, {"C", {0, 0, 0}}, {"C", {1.5f, 0, 0}}, {"C", {1.5f, 1.5f, 0}}});
  // A distance of 0 would satisfy a lower limit of 0, so coincident atoms have to be excluded
  // separately. The loop checks that the references stay between 0 and the atom before.
  Connectivity(same, 0.0f);
  ASSERT_FALSE(Err_Molec);
  for (std::size_t i = 1; i < 4; ++i)
    for (int r : same.Conn[i]) {
      EXPECT_GE(r, 0);
      EXPECT_LT(r, static_cast<int>(i) + 1);
    }
  auto frac = cartesian({{"C", {0, 0, 0}}});
  frac.Coordinate_Type = "c";
  Connectivity(frac);
  EXPECT_EQ(Err_Molec_Mess, "Error in Connectivity: the input molecule is not in Cartesian coordinates");
}

TEST(FixReference, MovesAtomsAndRenumbersEveryReference) {
  Molecule_Type m;
  Init_Molecule(m, 6);
  m.Has_Connectivity = true;
  for (int i = 0; i < 6; ++i) m.Atom_Label[static_cast<std::size_t>(i)] = "A" + std::to_string(i + 1);
  // each atom's references name atoms by their old numbers
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}};
  Molecule_Type out;
  // The three numbers pick the atoms for the origin, the X axis and the XY plane, in that order.
  // They go to the head, and the others follow in their old order: 2, 4, 6.
  Fix_Reference(m, &out, 5, 3, 1);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  EXPECT_EQ(out.Atom_Label, (std::vector<std::string>{"A5", "A3", "A1", "A2", "A4", "A6"}));
  // old -> new: 1->3, 2->4, 3->2, 4->5, 5->1, 6->6
  const std::vector<IVec3> want{{5, 2, 4}, {4, 3, 0}, {0, 0, 0}, {3, 0, 0}, {2, 4, 3}, {1, 5, 2}};
  // A5 referred to {4, 3, 2} and now, as atom 1, refers to {5, 2, 4}; a 0 stays 0. The numbers are
  // only translated, so a reference may now point to a later atom, and the result need not meet
  // the order a Z-matrix requires.
  EXPECT_EQ(out.Conn, want);
  EXPECT_EQ(m.Atom_Label[0], "A1");  // the input stays

  const struct {
    int o, x, xy;
    const char* message;
  } bad[] = {{2, 2, 3, "The atom defining origin and X axis is the same"},
             {1, 2, 2, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
             {1, 2, 9, "Error in Fix_Reference: a reference atom number is outside the molecule"},
             {0, 2, 3, "Error in Fix_Reference: a reference atom number is outside the molecule"}};
  for (const auto& b : bad) {
    Err_Molec = false;
    Fix_Reference(m, &out, b.o, b.x, b.xy);
    EXPECT_EQ(Err_Molec_Mess, b.message);
    EXPECT_EQ(out.Natoms, 0);
  }
  Molecule_Type empty;
  // No reset stands before this call, so it has to leave the flag down by itself after the
  // refusals above. An empty molecule is nothing to do in place, but an error when an output is
  // asked for.
  Fix_Reference(empty);
  EXPECT_FALSE(Err_Molec);
  Fix_Reference(empty, &out);
  EXPECT_EQ(Err_Molec_Mess, "Error in Fix_Reference: The optional variable was not dimensioned!");
}

TEST(FixOrientCartesian, FramesOfTheReferenceAtoms) {
  auto m = cartesian({{"C", {1, 1, 1}}, {"C", {3, 1, 1}}, {"C", {1, 4, 1}}});
  Mat3 axes{};
  Molecule_Type out;
  Fix_Orient_Cartesian(m, &out, 1, 2, 3, &axes);
  ASSERT_FALSE(Err_Molec);
  const std::vector<Vec3> want{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  EXPECT_EQ(out.Atom_Coor, want);
  EXPECT_EQ(axes, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

  auto flip = cartesian({{"C", {0, 0, 0}}, {"C", {-2, 0, 0}}, {"C", {0, 1, 0}}, {"C", {0, 0, 1}}});
  Fix_Orient_Cartesian(flip, nullptr, 1, 2, 3, &axes);
  // Atom 2 lies on -x, so the new X axis is -x while Y stays +y. To keep the frame right-handed Z
  // becomes -z, and the atom at z = 1 moves to z = -1.
  EXPECT_EQ(flip.Atom_Coor[3], (Vec3{0, 0, -1}));
  EXPECT_EQ(axes, (Mat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));

  // reference numbers bring the atoms to the head first
  auto r = cartesian({{"C", {5, 0, 0}}, {"C", {0, 2, 0}}, {"O", {0, 0, 0}}, {"N", {0, 0, 3}}});
  // Atom 3 becomes the origin, atom 1 gives the X axis and atom 2 the XY plane; the nitrogen keeps
  // its place at the end.
  Fix_Orient_Cartesian(r, nullptr, 3, 1, 2);
  EXPECT_EQ(r.Atom_Species, (std::vector<std::string>{"O", "C", "C", "N"}));
  EXPECT_NEAR(r.Atom_Coor[1][0], 5, 1e-6);
  EXPECT_NEAR(r.Atom_Coor[2][1], 2, 1e-6);

  auto two = cartesian({{"C", {1, 1, 1}}, {"O", {1, 1, -0.2f}}});
  Fix_Orient_Cartesian(two);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  // Two atoms fix only the X axis, which is enough: the distance 1 - (-0.2) = 1.2 along z becomes
  // x.
  EXPECT_NEAR(two.Atom_Coor[1][0], 1.2f, 1e-6);
  EXPECT_NEAR(two.Atom_Coor[1][1], 0, 1e-6);

  auto line = cartesian({{"C", {0, 0, 0}}, {"C", {1, 1, 1}}, {"C", {2, 2, 2}}});
  // Only the flag is raised beforehand; the refusal still has to write its own message, empty out
  // and leave line as it was.
  Err_Molec = true;
  Fix_Orient_Cartesian(line, &out);
  EXPECT_EQ(Err_Molec_Mess, "Error in Fix_Orient_Cartesian: the reference atoms coincide or lie on one line");
  EXPECT_EQ(out.Natoms, 0);
  EXPECT_EQ(line.Atom_Coor[2], (Vec3{2, 2, 2}));
}

}  // namespace
