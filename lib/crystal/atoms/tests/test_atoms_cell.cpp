// Atoms of the asymmetric unit expanded to the cell, and peaks merged into a list.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/maths/general/math_general.h"
#include "tests/support/groups.h"

namespace AT = TELK_Atoms;
namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;

namespace {

using test_support::group;

// The chemical symbol is simply the first two characters of the label, so "O1" gives the symbol
// "O1", digit included.
AT::Atom_List_Type one_atom(const std::string& label, const AT::Vec3& x, float occ = 1.0f) {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(1, l);
  l.Atoms[0].Label = label;
  l.Atoms[0].Chem_Symbol = label.substr(0, 2);
  l.Atoms[0].Coord = x;
  l.Atoms[0].Occ = occ;
  return l;
}

CM::Cell_Type cubic(float a) {
  CM::Cell_Type c;
  CM::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c);
  return c;
}

}  // namespace

// The inverse of (0.1, 0.2, 0.3) must come back folded into the cell as (0.9, 0.8, 0.7). The first
// image keeps the plain label and the second gets the suffix "_2".
TEST(AtomListToCell, CentrosymmetricTriclinic) {
  const auto sg = group("P -1");
  auto l = one_atom("Fe1", {0.1f, 0.2f, 0.3f});
  AT::Atom_List_Type out;
  AT::Atom_List_To_Cell(sg, l, out, false);
  ASSERT_EQ(out.Natoms, 2);
  ASSERT_EQ(out.Atoms.size(), 2u);
  EXPECT_EQ(out.Atoms[0].Label, "Fe1");
  EXPECT_EQ(out.Atoms[1].Label, "Fe1_2");
  EXPECT_NEAR(out.Atoms[1].Coord[0], 0.9f, 1e-6);
  EXPECT_NEAR(out.Atoms[1].Coord[1], 0.8f, 1e-6);
  EXPECT_NEAR(out.Atoms[1].Coord[2], 0.7f, 1e-6);
  EXPECT_EQ(out.Atoms[0].Occ, 1.0f);
  EXPECT_EQ(out.Atoms[1].Occ, 1.0f);
  EXPECT_EQ(out.Atoms[1].Mult, 1);

  // On the inversion centre both operators give the same point. One atom remains and its occupancy
  // is the sum 1 + 1 = 2. Reusing out also shows that the earlier two atoms are replaced.
  auto o = one_atom("O1", {0, 0, 0});
  AT::Atom_List_To_Cell(sg, o, out, false);
  ASSERT_EQ(out.Natoms, 1);
  EXPECT_EQ(out.Atoms[0].Occ, 2.0f);
}

// P 4/m m m has 16 operators. Atom A sits where all of them coincide, so its occupancies add up to
// 0.25 * 16 = 4. B is inactive and leaves no trace, and C in a general position gives 16 atoms,
// for 1 + 16 = 17 in all.
TEST(AtomListToCell, InactiveAtomsAndOccupancySums) {
  const auto sg = group("P 4/m m m");
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(3, l);
  l.Atoms[0].Label = "A";
  l.Atoms[0].Coord = {0.5f, 0.5f, 0.5f};
  l.Atoms[0].Occ = 0.25f;
  l.Atoms[1].Label = "B";
  l.Atoms[1].Active = false;
  l.Atoms[2].Label = "C";
  l.Atoms[2].Coord = {0.1f, 0.2f, 0.3f};
  l.Atoms[2].Occ = 1.0f;
  AT::Atom_List_Type out;
  AT::Atom_List_To_Cell(sg, l, out, true);
  ASSERT_EQ(out.Natoms, 17);
  EXPECT_EQ(out.Atoms[0].Label, "A");
  EXPECT_FLOAT_EQ(out.Atoms[0].Occ, 0.25f * 16);
  EXPECT_EQ(out.Atoms[1].Label, "C");
  EXPECT_EQ(out.Atoms[16].Label, "C_16");
  for (int i = 1; i < 17; ++i) EXPECT_EQ(out.Atoms[i].Occ, 1.0f);
}

TEST(SetAtomsInCell, PrimitiveAndConventionalModes) {
  const auto sg = group("I m m m");
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(2, l);
  l.Atoms[0].Label = "Fe1";
  l.Atoms[0].Coord = {1.1f, 0.0f, 0.0f};
  l.Atoms[1].Label = "O1";
  l.Atoms[1].Coord = {0.1f, 0.2f, 0.3f};
  l.Atoms[1].Charge = -2.0f;
  AT::Atoms_In_Cell_Type ac;
  AT::Allocate_Atoms_In_Cell(2, sg.General_Multip, 1.0f, ac);
  std::ostringstream os;
  AT::Set_Atoms_In_Cell(os, false, true, sg, l, ac);
  // With the first flag false nothing may reach the stream.
  EXPECT_TRUE(os.str().empty());
  EXPECT_EQ(l.Atoms[0].Mult, 4);
  EXPECT_EQ(l.Atoms[1].Mult, 16);
  EXPECT_EQ(ac.Natoms, 20);
  EXPECT_EQ(ac.Cell_Label[0], "Fe1_1");
  EXPECT_FLOAT_EQ(ac.Cell_Coord[0][0], 1.1f);  // first image as given
  EXPECT_EQ(ac.Cell_Label[4], "O1_1");
  EXPECT_EQ(ac.Cell_Label[19], "O1_16");
  EXPECT_EQ(ac.Cell_Charge[19], -2.0f);
  // Starts at 1 because image 0 keeps the coordinate 1.1 it was given; the other images are folded
  // into the range from 0 up to, but not including, 1.
  for (int n = 1; n < 20; ++n)
    for (float v : ac.Cell_Coord[n]) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 1.0f);
    }
  // The same list and record are used again without being reset, so Mult and Natoms must be
  // recomputed and not accumulated.
  AT::Set_Atoms_In_Cell(os, false, false, sg, l, ac);
  EXPECT_EQ(l.Atoms[0].Mult, 2);
  EXPECT_EQ(l.Atoms[1].Mult, 8);
  EXPECT_EQ(ac.Natoms, 10);
}

// A general position of F m -3 m has 48 * 4 = 192 images, while the record is allocated for one.
// The call must enlarge it; the size check allows spare room.
TEST(SetAtomsInCell, GrowsATooSmallRecord) {
  const auto sg = group("F m -3 m");
  auto l = one_atom("Cu", {0.1f, 0.2f, 0.35f});
  AT::Atoms_In_Cell_Type ac;
  AT::Allocate_Atoms_In_Cell(1, 1, 1.0f, ac);
  std::ostringstream os;
  AT::Set_Atoms_In_Cell(os, false, true, sg, l, ac);
  EXPECT_EQ(ac.Natoms, 192);
  ASSERT_GE(ac.Cell_Coord.size(), 192u);
  EXPECT_EQ(ac.Cell_Label[191], "Cu_192");
}

// The expected text fixes the layout: labels are cut to five characters, "Oxygen1" becoming
// "Oxyge", and every image repeats the moment and charge of its parent atom.
TEST(SetAtomsInCell, PrintedBlock) {
  const auto sg = group("P -1");
  auto l = one_atom("Oxygen1", {0.1f, 0.2f, 0.3f});
  l.Atoms[0].Moment = 1.5f;
  l.Atoms[0].Charge = -2.0f;
  AT::Atoms_In_Cell_Type ac;
  AT::Allocate_Atoms_In_Cell(1, 2, 1.0f, ac);
  std::ostringstream os;
  AT::Set_Atoms_In_Cell(os, true, false, sg, l, ac);
  EXPECT_EQ(os.str(),
            "\n     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL \n"
            "     =========================================== \n\n"
            "\n => Equivalent positions of atom: Oxyge\n"
            "       Oxyge     0.10000   0.20000   0.30000   M =  1.500 Q = -2.000\n"
            "       Oxyge     0.90000   0.80000   0.70000   M =  1.500 Q = -2.000\n"
            "\n\n");
}

// Checks the number of images listed against the multiplicity computed by Get_Multip_Pos. The
// points mix special and general positions, and the groups include centred lattices, screw axes
// and glide planes.
TEST(WriteAtomsInCell, OrbitsAgreeWithSiteMultiplicity) {
  const char* groups[] = {"P 21/c", "F m -3 m", "P 63/m m c", "I 41/a m d", "R -3 m", "P 21 21 21"};
  const AT::Vec3 points[] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f}, {0.25f, 0.25f, 0.25f},
                             {0.0f, 0.0f, 0.3f}, {0.0f, 0.25f, 0.125f}, {0.3f, 0.3f, 0.3f}};
  const auto cell = cubic(10.0f);
  for (const char* g : groups) {
    const auto sg = group(g);
    AT::Atom_List_Type l;
    AT::Allocate_Atom_List(static_cast<int>(std::size(points)), l);
    for (std::size_t i = 0; i < std::size(points); ++i) l.Atoms[i].Coord = points[i];
    AT::Atom_Orbit_List_Type orb;
    AT::Write_Atoms_In_Cell(sg, cell, l, orb);
    ASSERT_EQ(orb.Natoms, static_cast<int>(std::size(points)));
    for (std::size_t i = 0; i < std::size(points); ++i) {
      EXPECT_EQ(orb.Orbits[i].Mult, CS::Get_Multip_Pos(points[i], sg)) << g << " point " << i;
      EXPECT_EQ(orb.Orbits[i].Orbit_Coord.size(), static_cast<std::size_t>(orb.Orbits[i].Mult));
    }
  }
}

// Here the first image is folded too: x = -0.1 is listed as 0.9, unlike in Set_Atoms_In_Cell,
// which keeps it as given. With a 2 A cubic cell the last three columns are twice the fractional
// ones, so 0.9 becomes 1.8.
TEST(WriteAtomsInCell, PrintedBlock) {
  const auto sg = group("P -1");
  auto l = one_atom("Fe1", {-0.1f, 0.2f, 0.25f});
  l.Atoms[0].Chem_Symbol = "Fe";
  AT::Atom_Orbit_List_Type orb;
  std::ostringstream os;
  AT::Write_Atoms_In_Cell(sg, cubic(2.0f), l, orb, &os);
  ASSERT_EQ(orb.Orbits.size(), 1u);
  EXPECT_EQ(orb.Orbits[0].Chem_Symbol, "Fe");
  EXPECT_EQ(orb.Orbits[0].Orbit_Label[1], "Fe1_2");
  EXPECT_EQ(os.str(),
            "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"
            "     =============================================== \n\n"
            "\n => Equivalent positions of atom: Fe1                 \n"
            "                                    x         y         z          Xc        Yc        Zc\n"
            "       Fe1_1                    0.90000   0.20000   0.25000     1.80000   0.40000   0.50000\n"
            "       Fe1_2                    0.10000   0.80000   0.75000     0.20000   1.60000   1.50000\n"
            "\n\n");
}

// Images on either side of a cell face (1/3 + 2/3 rounding to 0.99999994 in
// one operator and to 0 in another) are one atom.
TEST(AtomsAcrossCellFaces, RhombohedralCentring) {
  const auto sg = group("R -3 m");
  auto l = one_atom("Bi", {1.0f / 3, 2.0f / 3, 0.25f});
  // The point is a lattice translation away from the threefold axis, hence 6 images and not the 36
  // of a general position.
  const int want = CS::Get_Multip_Pos(l.Atoms[0].Coord, sg);
  EXPECT_EQ(want, 6);
  AT::Atom_Orbit_List_Type orb;
  AT::Write_Atoms_In_Cell(sg, cubic(5.0f), l, orb);
  EXPECT_EQ(orb.Orbits[0].Mult, want);
  AT::Atom_List_Type out;
  AT::Atom_List_To_Cell(sg, l, out, true);
  EXPECT_EQ(out.Natoms, want);
  // Merging images must not lose occupancy. Each of the 36 operators contributes 1, so the six
  // atoms together carry 36.
  float occ = 0.0f;
  for (const auto& a : out.Atoms) occ += a.Occ;
  EXPECT_FLOAT_EQ(occ, static_cast<float>(sg.General_Multip));
}

// With no atoms to match, every peak becomes an atom of its own. The fourth number of a peak goes
// to Occ, the symbol is "**", and Mult follows from the position: 1 at the origin, 48 for the
// general point.
TEST(AddPeaks, EmptyListGivesPeakAtoms) {
  const auto sg = group("P m -3 m");
  const std::array<float, 4> peaks[] = {{0, 0, 0, 5}, {0.5f, 0.5f, 0.5f, 3}, {0.1f, 0.2f, 0.3f, 1}};
  AT::Atom_List_Type a, b;
  AT::Add_Peaks_To_Atom_List(cubic(4.0f), a, 3, peaks, sg, b);
  ASSERT_EQ(b.Natoms, 3);
  EXPECT_EQ(b.Atoms[0].Label, "Pk_1");
  EXPECT_EQ(b.Atoms[2].Label, "Pk_3");
  EXPECT_EQ(b.Atoms[1].Chem_Symbol, "**");
  EXPECT_EQ(b.Atoms[0].Occ, 5.0f);
  EXPECT_EQ(b.Atoms[0].Mult, 1);
  EXPECT_EQ(b.Atoms[2].Mult, 48);
}

// Brackets the matching distance between 0.24 and 0.26 A. A peak inside it is not added; its
// number is written into the symbol of the matched atom instead.
TEST(AddPeaks, TiedAtomsAndDistanceLimit) {
  const auto sg = group("P -1");
  const auto cell = cubic(10.0f);
  auto a = one_atom("Fe1", {0.2f, 0.2f, 0.2f});
  // Peak 2 meets the atom through the inversion (0.8 -> 0.2) at 0.24 A.
  std::array<float, 4> peaks[] = {{0.5f, 0.5f, 0.5f, 1}, {0.8f, 0.8f, 0.776f, 2}, {0.0f, 0.0f, 0.1f, 3}};
  AT::Atom_List_Type b;
  AT::Add_Peaks_To_Atom_List(cell, a, 3, peaks, sg, b);
  ASSERT_EQ(b.Natoms, 3);
  EXPECT_EQ(b.Atoms[0].Label, "Fe1");
  EXPECT_EQ(b.Atoms[0].Chem_Symbol, " 2");
  // Labels follow the place in the new list and not the peak number: this is peak 1, as its
  // occupancy of 1 shows.
  EXPECT_EQ(b.Atoms[1].Label, "Pk_2");
  EXPECT_EQ(b.Atoms[1].Occ, 1.0f);
  EXPECT_EQ(b.Atoms[2].Label, "Pk_3");
  EXPECT_EQ(b.Atoms[2].Occ, 3.0f);
  // The inverse image now has z = 0.226, and 0.026 * 10 = 0.26 A is too far to match. All three
  // peaks are added to the one atom.
  peaks[1][2] = 0.774f;  // 0.26 A away
  AT::Add_Peaks_To_Atom_List(cell, a, 3, peaks, sg, b);
  ASSERT_EQ(b.Natoms, 4);
  // The symbol is "Fe" again, so the second call started from an input list that the first one had
  // left unmarked.
  EXPECT_EQ(b.Atoms[0].Chem_Symbol, "Fe");
  EXPECT_EQ(b.Atoms[2].Label, "Pk_3");
}

// Repeats the distance bracket for peaks of five numbers. The fourth still supplies the occupancy,
// as the 0.5 at the end shows; the fifth must not take its place.
TEST(MergeAtomsPeaks, NearestImageAcrossTheCell) {
  const auto sg = group("P -1");
  const auto cell = cubic(10.0f);
  auto a = one_atom("Fe1", {0.2f, 0.2f, 0.2f});
  // Peak 2's inverse image (-0.8, -0.8, -0.776) is one cell from the atom, 0.24 A.
  std::array<float, 5> peaks[] = {{0.5f, 0.5f, 0.5f, 1, 9}, {0.8f, 0.8f, 0.776f, 0.5f, 8}};
  AT::Atom_List_Type b;
  AT::Merge_Atoms_Peaks(cell, a, 2, peaks, sg, b);
  // Peak 2 is absorbed by the atom, so the list holds the atom and peak 1, which is labelled by
  // its place as "Pk_2".
  ASSERT_EQ(b.Natoms, 2);
  EXPECT_EQ(b.Atoms[0].Label, "Fe1");
  EXPECT_EQ(b.Atoms[0].Chem_Symbol, " 2");
  EXPECT_EQ(b.Atoms[1].Label, "Pk_2");
  peaks[1][2] = 0.774f;  // 0.26 A away
  AT::Merge_Atoms_Peaks(cell, a, 2, peaks, sg, b);
  ASSERT_EQ(b.Natoms, 3);
  EXPECT_EQ(b.Atoms[0].Chem_Symbol, "Fe");
  EXPECT_EQ(b.Atoms[2].Label, "Pk_3");
  EXPECT_EQ(b.Atoms[2].Occ, 0.5f);
}
