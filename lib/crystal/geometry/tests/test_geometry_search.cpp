/*
 * Runs the neighbour searches, position lists, setting changes, listings and restraint files on
 * small structures whose neighbours can be counted by hand. The searches leave their result in the
 * global Coordination_Info and report failure through Err_Geometry and Err_Geometry_Mess, so tests
 * read these after a call and clear the error state after a case that is meant to fail. Text
 * output is captured in string streams or written below a temporary directory and compared by line
 * or column. Capacity matters throughout: some routines enlarge their arrays, while others keep
 * the size they were given and report an overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "tests/support/lines.h"

using namespace TELK_Geometry_Calc;
namespace fs = std::filesystem;

namespace {

Cell_Type cell(Vec3 len, Vec3 ang = {90, 90, 90}) {
  Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, c, std::string("A"));
  return c;
}

Space_Group_Type group(const std::string& s) {
  Space_Group_Type g;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(s, g);
  return g;
}

// Sets only labels and coordinates; the other atom fields stay as Allocate_Atom_List leaves them.
Atom_List_Type atoms(const std::vector<std::pair<std::string, Vec3>>& v) {
  Atom_List_Type A;
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(v.size()), A);
  for (std::size_t i = 0; i < v.size(); ++i) {
    A.Atoms[i].Label = v[i].first;
    A.Atoms[i].Coord = v[i].second;
  }
  return A;
}

using test_support::lines_of;

// A file that cannot be opened yields an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TempDir {
  fs::path path;
  TempDir() {
    // Process id and test name together keep tests that run at the same time from sharing a
    // directory.
    path = fs::temp_directory_path() / ("telk_geometry_" + std::to_string(::getpid()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes leftovers of an earlier run that had the same process id, so no old file can satisfy
    // a check.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // Tests that make this the working directory must change back before the object goes out of
  // scope.
  ~TempDir() { fs::remove_all(path); }
};

// The perovskite-like test structure: Ti at the centre, O at a face centre.
struct Perovskite {
  // With a 4 A edge Ti-O is 2.0 and the shortest O-O is 2.83, so the limit of 2.1 used below
  // selects Ti-O bonds only.
  Cell_Type c = cell({4, 4, 4});
  Space_Group_Type g = group("P m -3 m");
  Atom_List_Type A = atoms({{"Ti1", {0.5f, 0.5f, 0.5f}}, {"O", {0.5f, 0.5f, 0.0f}}});
};

}  // namespace

TEST(GeometryCoordination, FullSearchRecordAndSpecialCases) {
  // Ti on the centre (multiplicity 1): six O neighbours, each once, carrying the
  // first operator that produced it; O sees two Ti.
  Perovskite p;
  int mc = 0;
  Allocate_Coordination_Arrays(2, p.g.General_Multip, 2.1f, mc);
  EXPECT_EQ(mc, 144);  // max(2 x 48, trunc((2.1/0.4)^3))
  // A reference to the global record, so C shows the result of whichever search ran last.
  const auto& C = Coordination_Info;
  EXPECT_EQ(C.Max_Coordination, mc);
  Set_Coordination_Info(mc, 2.1f, p.c, p.g, p.A);
  ASSERT_EQ(C.Coord_Count[0], 6);
  // The O at z = 0 lies between the Ti at z = 0.5 and its image at z = -0.5.
  EXPECT_EQ(C.Coord_Count[1], 2);
  // Rows are indexed from 0 but the stored atom and operator numbers count from 1: the 2 is the O
  // atom, found in row 0 for Ti.
  EXPECT_EQ(C.Neighbour_Atom[0][0], 2);
  EXPECT_EQ(C.Neighbour_Op[0][0], 1);
  EXPECT_FLOAT_EQ(C.Neighbour_Dist[0][0], 2.0f);
  EXPECT_EQ(C.Neighbour_Trans[0][0], (Vec3{0, 0, 0}));
  // The second entry is the same O moved by one cell along z, also 2.0 from Ti.
  EXPECT_EQ(C.Neighbour_Trans[0][1], (Vec3{0, 0, 1}));
  // a neighbour at exactly d_max is listed; the atom's own translation too
  const Cell_Type small = cell({3, 3, 3});
  const Space_Group_Type p1 = group("P 1");
  const Atom_List_Type one = atoms({{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.1f, 0.2f, 0.3f}}});
  Allocate_Coordination_Arrays(2, 1, 3.0f, mc);
  Set_Coordination_Info(mc, 3.0f, small, p1, one);
  EXPECT_EQ(C.Coord_Count[0], 12);  // six images of A and six of B; B itself (0 A) is not one
  for (int j = 0; j < C.Coord_Count[0]; ++j) EXPECT_FLOAT_EQ(C.Neighbour_Dist[0][j], 3.0f);
  // Just below the edge length nothing is left, which also shows that a new search resets the old
  // counts.
  Set_Coordination_Info(mc, 2.999f, small, p1, one);
  EXPECT_EQ(C.Coord_Count[0], 0);
  // an empty list leaves the record alone
  Set_Coordination_Info(mc, 3.0f, small, p1, atoms({}));
  EXPECT_EQ(C.Coord_Count[0], 0);
}

TEST(GeometryCoordination, RecordGrowsBeyondItsCapacity) {
  // one atom in a small cell: capacity max(1, trunc((0.45/0.4)^3)) = 1, six neighbours
  const Cell_Type c = cell({0.44f, 0.44f, 0.44f});
  const Space_Group_Type p1 = group("P 1");
  const Atom_List_Type A = atoms({{"A", {0, 0, 0}}});
  int mc = 0;
  Allocate_Coordination_Arrays(1, 1, 0.45f, mc);
  EXPECT_EQ(mc, 1);
  Set_Coordination_Info(mc, 0.45f, c, p1, A);
  const auto& C = Coordination_Info;
  // The six images lie at 0.44, inside the limit; the next ones, across a face diagonal, are at
  // 0.62.
  ASSERT_EQ(C.Coord_Count[0], 6);
  EXPECT_GE(C.Max_Coordination, 6);
  // Growing must lengthen the rows as well as raise Max_Coordination, since the two are used
  // together.
  EXPECT_EQ(C.Neighbour_Dist[0].size(), static_cast<std::size_t>(C.Max_Coordination));
  // the listing routine keeps its capacity and reports the overflow
  Calc_Distances_Angles(0.45f, 0.0f, c, p1, A);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, " => Too many distances around atom: A    ");
  // After the overflow the atom is left with a count of 0, not with a partly filled row.
  EXPECT_EQ(C.Coord_Count[0], 0);
  Init_Err_Geometry();
}

TEST(GeometryCoordination, IncrementalUpdateMatchesFullSearch) {
  const Cell_Type c = cell({7.0f, 8.0f, 9.0f}, {90, 100, 90});
  const Space_Group_Type g = group("P 1 21/c 1");
  Atom_List_Type A = atoms({{"A1", {0.1f, 0.1f, 0.1f}},
                            {"A2", {0.3f, 0.15f, 0.2f}},
                            {"A3", {0.6f, 0.4f, 0.7f}},
                            {"A4", {0.12f, 0.35f, 0.15f}},
                            {"A5", {0.8f, 0.8f, 0.4f}}});
  const float d = 3.0f;
  int mc = 0;
  Allocate_Coordination_Arrays(5, g.General_Multip, d, mc);
  Set_Coordination_Info(mc, d, c, g, A);
  // A copy, not a reference: the next search overwrites the global record.
  const Coordination_Info_Type before = Coordination_Info;
  // move atom 2 next to atom 3
  A.Atoms[1].Coord = {0.55f, 0.45f, 0.65f};
  // The atom is named by its number counted from 1, so 2 stands for A.Atoms[1], which was just
  // moved.
  Set_Coordination_Info_Orbits(2, mc, d, c, g, A);
  const Coordination_Info_Type inc = Coordination_Info;
  Set_Coordination_Info(mc, d, c, g, A);
  const Coordination_Info_Type full = Coordination_Info;
  // Takes the row i from 0 but the atom number k from 1, as the record stores it; hence the i + 1
  // in the calls below.
  auto has = [](const Coordination_Info_Type& r, int i, int k) {
    for (int j = 0; j < r.Coord_Count[i]; ++j)
      if (r.Neighbour_Atom[i][j] == k) return true;
    return false;
  };
  for (int i = 0; i < 5; ++i) {
    // A move changes the rows of the moved atom, of its old neighbours, which lose it, and of its
    // new ones, which gain it. Only these must agree with a full search.
    const bool touched = i == 1 || has(before, 1, i + 1) || has(full, 1, i + 1);
    if (touched) {
      ASSERT_EQ(inc.Coord_Count[i], full.Coord_Count[i]) << i;
      for (int j = 0; j < full.Coord_Count[i]; ++j) {
        // Compared entry by entry, so the update must also reproduce the order of the full search.
        EXPECT_EQ(inc.Neighbour_Atom[i][j], full.Neighbour_Atom[i][j]);
        EXPECT_EQ(inc.Neighbour_Dist[i][j], full.Neighbour_Dist[i][j]);
      }
    } else {
      // Rows outside that set must keep the count they had before the move.
      EXPECT_EQ(inc.Coord_Count[i], before.Coord_Count[i]) << i;
    }
  }
  // Makes sure the move really drops one neighbour and gains another; otherwise the loop above
  // would prove little.
  EXPECT_TRUE(has(before, 1, 1));  // A1 was a neighbour of A2 ...
  EXPECT_TRUE(has(full, 1, 3));    // ... A3 is one now
}

TEST(GeometryPositionLists, AllocationAndTransform) {
  Position_List_Type P;
  int ierr = 0;
  Allocate_Position_List(0, P, ierr);
  // A size of zero is refused with ierr = 1 and leaves the arrays empty.
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(P.Labels.empty());
  Allocate_Position_List(2, P, ierr);
  EXPECT_EQ(ierr, 0);
  P.Num_Points = 2;
  P.Tags[1] = 5;
  // a second allocation clears everything; a larger one gives room for its points
  Allocate_Position_List(4, P, ierr);
  EXPECT_EQ(P.Labels.size(), 4u);
  EXPECT_EQ(P.Num_Points, 0);
  EXPECT_EQ(P.Tags[1], 0);
  // a smaller one keeps the capacity
  P.Num_Points = 4;
  P.Labels[3] = "X";
  P.Positions[3] = {0.5f, 0.5f, 0.5f};
  Allocate_Position_List(1, P, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(P.Labels.size(), 4u);
  EXPECT_EQ(P.Tags.size(), 4u);
  EXPECT_EQ(P.Positions.size(), 4u);
  EXPECT_EQ(P.Num_Points, 0);
  // Cleared labels are twelve blanks, not empty strings.
  EXPECT_EQ(P.Labels[3], std::string(12, ' '));
  EXPECT_EQ(P.Positions[3][0], 0.0f);
  P.Num_Points = 3;
  Deallocate_Position_List(P);
  // Deallocation empties the arrays but leaves Num_Points alone, so the count says nothing about
  // the storage afterwards.
  EXPECT_EQ(P.Num_Points, 3);
  EXPECT_TRUE(P.Positions.empty());

  Position_List_Type in, out;
  Allocate_Position_List(1, in, ierr);
  in.Num_Points = 1;
  in.Labels[0] = "O1";
  in.Positions[0] = {0.1f, 0.2f, 0.3f};
  Allocate_Position_List(1, out, ierr);  // too small: the output grows
  // Starts from a value that is neither success nor failure, so the 0 below must have been written
  // by the call.
  int ifail = -7;
  // Doubling a halves x: 0.1 becomes 0.05, and the second old cell inside the new one adds a copy
  // at 0.55. The labels get a running number after the underscore.
  Transform_Position_List({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, in, out, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(out.Num_Points, 2);
  EXPECT_EQ(out.Labels[0], "O1_1");
  EXPECT_EQ(out.Labels[1], "O1_2");
  EXPECT_NEAR(out.Positions[0][0], 0.05f, 1e-6);
  EXPECT_NEAR(out.Positions[1][0], 0.55f, 1e-6);
  EXPECT_NEAR(out.Positions[1][2], 0.3f, 1e-6);
  // serial numbers of 10 and 100
  Allocate_Position_List(1, in, ierr);
  in.Num_Points = 1;
  in.Labels[0] = "Fe";
  in.Positions[0] = {0.01f, 0.02f, 0.03f};
  // The determinant is 5 x 5 x 5 = 125, so one point becomes 125 and the serial numbers reach
  // three digits.
  Transform_Position_List({{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}}, {0, 0, 0}, in, out, ifail);
  ASSERT_EQ(out.Num_Points, 125);
  EXPECT_EQ(out.Labels[9], "Fe_10");
  EXPECT_EQ(out.Labels[99], "Fe_100");
  // singular matrix: output untouched
  Transform_Position_List({{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, in, out, ifail);
  EXPECT_EQ(ifail, 1);
  // The 125 points of the previous call are still there: on failure the output is not cleared.
  EXPECT_EQ(out.Num_Points, 125);
  // orbit tags
  Position_List_Type q;
  Allocate_Position_List(3, q, ierr);
  q.Num_Points = 3;
  q.Positions[0] = {0.1f, 0.2f, 0.3f};
  q.Positions[1] = {0.4f, 0.4f, 0.4f};
  q.Positions[2] = {0.9f, 0.8f, 0.7f};
  Position_List_Orbits(group("P -1"), q);
  // Inversion takes (0.1, 0.2, 0.3) to (0.9, 0.8, 0.7) after adding whole cells, so points 1 and 3
  // share tag 1, while point 2 starts its own orbit.
  EXPECT_EQ(q.Tags, (std::vector<int>{1, 2, 1}));
}

TEST(GeometrySetting, ChangeSettingLabelsCodesAndErrors) {
  const Space_Group_Type g = group("P m -3 m");
  TELK_Atoms::Atom_Orbit_List_Type orb;
  orb.Natoms = 2;
  orb.Orbits.resize(2);
  orb.Orbits[0].Mult = 1;
  orb.Orbits[0].Orbit_Label = {"Cu2_a"};
  // z = 1.5 lies outside the cell on purpose; it must come back as 0.5.
  orb.Orbits[0].Orbit_Coord = {{0.5f, 0.5f, 1.5f}};
  orb.Orbits[1].Mult = 3;
  orb.Orbits[1].Orbit_Label = {"VeryLongLabelNoUnderscore", "x", "y"};
  // The three face centres, which form one orbit in the cubic group.
  orb.Orbits[1].Orbit_Coord = {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
  const Mat3 I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Atom_List_Type out;
  Init_Err_Geometry();
  Change_Setting_SG(g, orb, I, {0, 0, 0}, out);
  EXPECT_FALSE(Err_Geometry);
  ASSERT_EQ(out.Natoms, 2);
  // The label is cut at the underscore: "Cu2_a" gives the root "Cu2".
  EXPECT_EQ(out.Atoms[0].Label, "Cu2");
  EXPECT_EQ(out.Atoms[0].Coord, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(out.Atoms[0].Mult, 1);
  // Occupancy is the multiplicity over that of the general position, here 1/48.
  EXPECT_FLOAT_EQ(out.Atoms[0].Occ, 1.0f / 48.0f);
  // Without an underscore the root is the first twelve characters.
  EXPECT_EQ(out.Atoms[1].Label, "VeryLongLabe");
  EXPECT_EQ(out.Atoms[1].Mult, 3);
  EXPECT_EQ(out.Atoms[1].Biso, 0.0f);
  // splitting into the orbits of a subgroup: root, then letters
  Change_Setting_SG(group("P 4/m m m"), orb, I, {0, 0, 0}, out);
  // The tetragonal group no longer links z with x and y, so (0.5, 0.5, 0) separates from the other
  // two face centres: orbits of 1 and 2, plus the Cu atom.
  ASSERT_EQ(out.Natoms, 3);
  EXPECT_EQ(out.Atoms[1].Label, "VeryLongLabe");
  EXPECT_EQ(out.Atoms[2].Label, "VeryLongLabea");
  EXPECT_EQ(out.Atoms[1].Mult + out.Atoms[2].Mult, 3);
  // the column convention only with IT or it
  const Mat3 M{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};
  Atom_List_Type a, b, c2;
  Change_Setting_SG(group("P 1"), orb, M, {0, 0, 0}, a, std::string("IT"));
  Change_Setting_SG(group("P 1"), orb, M, {0, 0, 0}, b, std::string("It"));
  Change_Setting_SG(group("P 1"), orb, M, {0, 0, 0}, c2);
  ASSERT_GE(a.Natoms, 2);
  // "It" is not one of the accepted spellings and acts like no code at all; the exact comparison
  // confirms it.
  EXPECT_EQ(b.Atoms[1].Coord, c2.Atoms[1].Coord);
  EXPECT_NE(a.Atoms[1].Coord, b.Atoms[1].Coord);
  // a smaller cell: the orbit of four face-centred positions is more than the
  // capacity 2 m |det| = 2 and falls on one point of the primitive cell
  TELK_Atoms::Atom_Orbit_List_Type fcc;
  fcc.Natoms = 1;
  fcc.Orbits.resize(1);
  fcc.Orbits[0].Mult = 4;
  fcc.Orbits[0].Orbit_Label = {"Na"};
  fcc.Orbits[0].Orbit_Coord = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  // The rows are the primitive vectors. The position (0, 0.5, 0.5) is the first of them, becomes
  // (1, 0, 0) in the new cell and reduces to the origin; the other two do likewise, which leaves
  // multiplicity 1.
  Change_Setting_SG(group("P 1"), fcc, {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}}, {0, 0, 0}, out);
  EXPECT_FALSE(Err_Geometry);
  ASSERT_EQ(out.Natoms, 1);
  EXPECT_EQ(out.Atoms[0].Label, "Na");
  EXPECT_EQ(out.Atoms[0].Mult, 1);
  // errors
  Change_Setting_SG(g, orb, {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, out);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, "Inversion Matrix Failed on: Change_Setting_SG");
  // A singular matrix empties the output list here, unlike Transform_Position_List, which leaves
  // its output as it was.
  EXPECT_EQ(out.Natoms, 0);
  Init_Err_Geometry();
  TELK_Atoms::Atom_Orbit_List_Type none;
  Change_Setting_SG(g, none, I, {0, 0, 0}, out);
  // An empty orbit list asks for a position list of size 0, which the allocation refuses; the
  // count is printed in a fixed width, hence the blanks.
  EXPECT_EQ(Err_Geometry_Mess, " Error allocating PL for        0 values");
  Init_Err_Geometry();
}

TEST(GeometrySetting, DoubledCellAndTrace) {
  TempDir t;
  const fs::path old = fs::current_path();
  // The trace goes to a fixed file name in the working directory, so the test moves there first.
  fs::current_path(t.path);
  TELK_Atoms::Atom_Orbit_List_Type orb;
  orb.Natoms = 1;
  orb.Orbits.resize(1);
  orb.Orbits[0].Mult = 1;
  orb.Orbits[0].Orbit_Label = {"O1"};
  orb.Orbits[0].Orbit_Coord = {{0.1f, 0.2f, 0.3f}};
  Atom_List_Type out;
  Change_Setting_SG(group("P 1"), orb, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, out, std::nullopt, true);
  // Must be read before changing back, since the name is relative. Returning ahead of the first
  // ASSERT also means a failure cannot leave the process in a removed directory.
  const std::string trace = read_file("similar_debug.lis");
  fs::current_path(old);
  ASSERT_EQ(out.Natoms, 2);
  EXPECT_EQ(out.Atoms[1].Label, "O1a");
  EXPECT_NEAR(out.Atoms[1].Coord[0], 0.55f, 1e-6);
  // Compared byte for byte, spelling and column widths included, so a change to the trace text
  // must be made here too.
  EXPECT_EQ(trace,
            "  Debugging SIMILAR calculations  \n  ============================== \n\n"
            "   1  Atom: O1           at (  0.1000  0.2000  0.3000) trasform to (  0.0500  0.2000  0.3000)\n"
            "   2  Atom: O1           at (  0.1000  0.2000  0.3000) trasform to (  0.5500  0.2000  0.3000)\n");
}

TEST(GeometryListings, CalcDistancesAnglesLines) {
  Perovskite p;
  std::ostringstream os;
  Calc_Distances_Angles(2.1f, 2.1f, p.c, p.g, p.A, &os);
  EXPECT_FALSE(Err_Geometry);
  const auto L = lines_of(os.str());
  // Guards the fixed line indices below; a shorter listing would otherwise be read past its end.
  ASSERT_GT(L.size(), 40u);
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(L[2], std::string(" => SYMM(25): -x,-y,-z              => SYMM(26): -x,y,z") + std::string(25, ' '));
  EXPECT_EQ(L[13].size(), 80u);  // twelve lines of operators 25-48
  EXPECT_EQ(L[17], "    Distances less than  2.1000  to atom: Ti1    0.5000  0.5000  0.5000");
  EXPECT_EQ(L[23], " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
  const std::string d1 = "    1   2   5  (Ti1  )-(O    ):   2.0000     0.5000  0.0000  0.5000  (0,0,0)";
  // The operator text starts in column 84 whatever comes before it, so the padding is computed
  // from the length of the left part.
  EXPECT_EQ(L[28], d1 + std::string(84 - d1.size(), ' ') + "y,z,x" + std::string(20, ' '));
  EXPECT_EQ(L[35], "   -  Angles around atom: Ti1    0.5000  0.5000  0.5000");
  // The two O atoms lie on opposite sides of Ti, so d13 = 2 + 2 = 4 and the angle is 180.
  EXPECT_EQ(L[39], "     Atm-1   Atm-2   Atm-3            d12 =  2.0000  d23 =  2.0000   d13 =  4.0000");
  EXPECT_EQ(L[40], "    (O    )-(Ti1  )-(O    ): 180.000");
  EXPECT_EQ(L[43], "         (O    ) :  0.5000  0.5000  0.0000  (O    ) :  0.5000  0.5000  1.0000");
  // the record: translations include the centring vector (none here), no operator
  EXPECT_EQ(Coordination_Info.Coord_Count[0], 6);
  EXPECT_EQ(Coordination_Info.Neighbour_Op[0][0], 0);
  // without a unit nothing is written, the record is filled; no angles at 0.001
  Calc_Distances_Angles(2.1f, 0.001f, p.c, p.g, p.A);
  EXPECT_EQ(Coordination_Info.Coord_Count[1], 2);
  std::ostringstream os2;
  Calc_Distances_Angles(2.1f, 0.001f, p.c, p.g, p.A, &os2);
  EXPECT_EQ(os2.str().find("Angles around"), std::string::npos);
  // an odd reduced number of operators leaves the first left half empty
  std::ostringstream os3;
  // P -3 has six operators, three of them combined with the inversion centre. Only the header
  // matters here: at 1.0 no two atoms are close enough to be listed.
  Calc_Distances_Angles(1.0f, 0.0f, cell({5, 5, 6}, {90, 90, 120}), group("P -3"), p.A, &os3);
  const auto L3 = lines_of(os3.str());
  EXPECT_EQ(L3[2], std::string(35, ' ') + " => SYMM( 4): -x,-y,-z" + std::string(23, ' '));
}

TEST(GeometryListings, ListDistancesAndCentring) {
  const Cell_Type c = cell({4, 4, 4});
  // One atom at the origin; its neighbours come from the F centring, at 4/sqrt(2) = 2.8284, while
  // the cell edge of 4 lies beyond the limit of 2.9.
  const Atom_List_Type A = atoms({{"Na", {0, 0, 0}}});
  std::ostringstream os;
  List_Distances(os, 2.9f, c, group("F m -3 m"), A);
  const auto L = lines_of(os.str());
  int n = 0;
  for (const auto& l : L)
    if (l.find("(Na   )-(Na   )") != std::string::npos) {
      ++n;
      EXPECT_EQ(l.size(), 89u);
      EXPECT_EQ(l.substr(32, 10), "    2.8284");
    }
  EXPECT_EQ(n, 12);  // the centring vectors make the twelve face-centre neighbours
  const std::string first = "    1   1   1   (Na   )-(Na   ):    2.8284  (0,-1/2,-1/2)";
  bool seen = false;
  // rfind with position 0 tests whether the line starts with the text, so the columns after the
  // translation are left open.
  for (const auto& l : L) seen = seen || l.rfind(first, 0) == 0;
  EXPECT_TRUE(seen);
}

TEST(GeometryRestraints, FileListsAndCifLoops) {
  TempDir t;
  Perovskite p;
  const fs::path file = t.path / "perov.tpcr";
  std::ostringstream listing, cif;
  Write_Restraints_File(2.1f, 2.1f, p.c, p.g, p.A, &listing, 44, &cif, file.string());
  EXPECT_FALSE(Err_Geometry);
  const auto R = lines_of(read_file(file));
  ASSERT_GT(R.size(), 20u);
  EXPECT_EQ(R[0], " FILE with lines for soft distance and angle constraints (restraints).");
  EXPECT_EQ(R[6], "");
  EXPECT_EQ(R[7], " Warning! ");
  EXPECT_EQ(R[10], "");
  EXPECT_EQ(R[11], "=> Help for possible angle restraints around atom Ti1                 ");
  EXPECT_EQ(R[12], "O      Ti1      O      1   1   0.0000  0.0000  0.0000   0.0000  0.0000  1.0000 180.00   0.00");
  // the six Ti-O bonds are one restraint; (O, Ti) is not repeated
  std::vector<std::string> tail(R.end() - 21, R.end());
  // In a label such as O_1.556 the operator number comes first, then three digits that are the
  // cell translations plus 5: 556 is (0, 0, 1) and 554 is (0, 0, -1). O_5 is operator 5 without
  // translation. Ti1 and two O at right angles form a triangle with legs of 2.0, hence 90, 45 and
  // 45 degrees.
  const std::vector<std::string> expect{"",
                                        "=> Total number of independent distances:     1",
                                        "   List of possible restraints: ",
                                        "",
                                        " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA",
                                        "  Ti1   O       1   0.00000   0.00000   0.00000      2.0000 0.0000",
                                        "",
                                        "   ========================================= ",
                                        "   List of possible restraints in TKR format ",
                                        "   ========================================= ",
                                        "",
                                        "",
                                        "=> Total number of independent distance restraints:     1",
                                        "DFIX   2.00000  0.00000  Ti1  O",
                                        "",
                                        "=> Total number of possible angle restraints:     5",
                                        "AFIX   180.000    0.000   O  Ti1   O_1.556",
                                        "AFIX    45.000    0.000  Ti1   O   O_5",
                                        "AFIX    45.000    0.000  Ti1   O_5   O",
                                        "AFIX    90.000    0.000   O  Ti1   O_5",
                                        "AFIX   180.000    0.000  Ti1  O  Ti1_1.554"};
  EXPECT_EQ(tail, expect);
  // record with sigmas and operators
  EXPECT_EQ(Coordination_Info.Coord_Count[0], 6);
  EXPECT_EQ(Coordination_Info.Neighbour_Op[0][2], 5);
  // CIF
  const auto C = lines_of(cif.str());
  EXPECT_EQ(C[0], " ");
  EXPECT_EQ(C[4], "_symmetry_cell_setting                Cubic");
  EXPECT_EQ(C[5], "_symmetry_space_group_name_H-M       'P m -3 m'");
  EXPECT_EQ(C[6], "_symmetry_space_group_name_Hall      '-P 4 2 3'");
  EXPECT_EQ(C[9], "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  EXPECT_EQ(C[10], "'x,y,z'");
  const std::string all = cif.str();
  // The code 5_565 is operator 5 followed by one cell along b.
  EXPECT_NE(all.find("\nTi1   O     2.00000       5_565 ?\n"), std::string::npos);
  EXPECT_NE(all.find("\n  O   Ti1   O    90.0000        1_555    5_555 ?\n"), std::string::npos);
  // angles of exactly 45 degrees at the centre are not in the CIF loop
  EXPECT_EQ(all.find(" 45.0000 "), std::string::npos);
  // distance restraint limit: none at 1.9
  Write_Restraints_File(2.1f, 0.0f, p.c, p.g, p.A, nullptr, 44, nullptr, file.string(), 1.9f);
  const std::string r2 = read_file(file);
  EXPECT_NE(r2.find("=> Total number of independent distances:     0"), std::string::npos);
  EXPECT_EQ(r2.find("=> Help"), std::string::npos);
}

TEST(GeometryRestraints, DefaultNameUnopenableFileAndNoCaps) {
  TempDir t;
  const fs::path old = fs::current_path();
  fs::current_path(t.path);
  Perovskite p;
  // Without a file name the default one is created in the working directory, hence the change to
  // the temporary directory.
  Write_Restraints_File(2.1f, 2.1f, p.c, p.g, p.A, nullptr, 45);
  EXPECT_TRUE(fs::exists("TELK_Restraints.tpcr"));
  fs::current_path(old);
  // a file that cannot be created sets the error state
  Write_Restraints_File(2.1f, 2.1f, p.c, p.g, p.A, nullptr, 45, nullptr, (t.path / "no/such/dir/r.tpcr").string());
  EXPECT_TRUE(Err_Geometry);
  EXPECT_NE(Err_Geometry_Mess.find("cannot be opened"), std::string::npos);
  // more than 3500 restraints and 1500 bond lines: all kept
  std::vector<std::pair<std::string, Vec3>> v;
  // A fixed seed gives the same 200 positions on each run. The unsigned arithmetic wraps modulo
  // 2^32 by definition, so it needs no care about overflow.
  unsigned s = 12345;
  auto rnd = [&]() {
    s = s * 1103515245u + 12345u;
    // Takes 16 bits above the lowest eight and scales them into [0, 1): 0x8000 gives 0.5.
    return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int i = 0; i < 200; ++i) {
    char lab[8];
    std::snprintf(lab, sizeof lab, "A%03d", i + 1);
    // Elements in braces are evaluated from left to right, so the three draws go to x, y and z in
    // a defined order.
    v.push_back({lab, {rnd(), rnd(), rnd()}});
  }
  const Atom_List_Type many = atoms(v);
  std::ostringstream cif;
  // A sphere of radius 5 in this cell holds about 60 of the 200 atoms, which makes roughly 6000
  // pairs and clears both thresholds.
  Write_Restraints_File(5.0f, 0.0f, cell({12, 12, 12}), group("P 1"), many, nullptr, 45, &cif,
                        (t.path / "many.tpcr").string());
  EXPECT_FALSE(Err_Geometry);
  long long total = 0;
  for (int i = 0; i < 200; ++i) total += Coordination_Info.Coord_Count[i];
  const std::string r = read_file(t.path / "many.tpcr");
  const auto pos = r.find("=> Total number of independent distances:");
  ASSERT_NE(pos, std::string::npos);
  // The heading is 41 characters long; one blank is skipped and the next five columns hold the
  // number. stoi ignores the leading blanks.
  const int n = std::stoi(r.substr(pos + 42, 5));
  EXPECT_GT(n, 3500);
  EXPECT_EQ(n, total / 2);  // each pair met from both ends, distances all different
  int bonds = 0;
  // Data rows of the CIF loops end in " ?". With the angle limit at 0 there are only bond rows,
  // one for each neighbour entry, so a pair counts twice here but once among the restraints.
  for (const auto& l : lines_of(cif.str())) bonds += l.size() > 3 && l.substr(l.size() - 2) == " ?";
  EXPECT_EQ(bonds, total);
  EXPECT_GT(bonds, 1500);
}

TEST(GeometryUnitCell, P1DistancesMatrixAndPairs) {
  // two atoms of a 3 A cubic cell: each sees its own translations and the other
  TELK_Atoms::Atoms_In_Cell_Type ac;
  // The limit passed here sets the room for neighbours, so it has to suit the limit used in
  // P1_dist.
  TELK_Atoms::Allocate_Atoms_In_Cell(2, 1, 3.0f, ac);
  ac.Cell_Label[0] = "Fe_1";
  ac.Cell_Label[1] = "Fe_2";
  ac.Cell_Coord[0] = {0, 0, 0};
  ac.Cell_Coord[1] = {0.5f, 0.5f, 0.5f};
  std::ostringstream os;
  P1_dist(3.0f, cell({3, 3, 3}), group("P 1"), ac, &os);
  EXPECT_FALSE(Err_Geometry) << Err_Geometry_Mess;
  EXPECT_EQ(ac.Neighb_Count[0], 14);  // 8 x Fe_2 at 2.598, 6 x Fe_1 at 3
  // Labels are compared by the part before the underscore, so Fe_1 and Fe_2 count as the same kind
  // and equal distances between them merge.
  EXPECT_EQ(ac.Num_Dist, 2);          // Fe-Fe at 2.598 and at 3.0, met from both atoms
  const auto L = lines_of(os.str());
  const std::vector<std::string> tail(L.end() - 11, L.end());
  // Entry (i, j) counts the neighbours of atom i that are images of atom j: six of its own kind
  // along the edges and eight of the other at the corners.
  const std::vector<std::string> expect{"",   "",   " -------------------", " Neighbouring matrix",
                                        " -------------------", "", "       1  2", "", "  1    6  8",
                                        "  2    8  6", ""};
  EXPECT_EQ(tail, expect);
  // The printed position is the shifted one: 0.5 - 1 = -0.5 on each axis.
  EXPECT_NE(os.str().find("    1   2   (Fe_1  )-(Fe_2  ):    2.5981  (-1,-1,-1)          -0.5000 -0.5000 -0.5000\n"),
            std::string::npos);
  // labels without "_" never match: every neighbour is a distinct distance
  ac.Cell_Label[0] = "Fe1";
  ac.Cell_Label[1] = "Fe2";
  P1_dist(3.0f, cell({3, 3, 3}), group("P 1"), ac);
  // Nothing merges, so the count is 2 atoms x 14 neighbours = 28.
  EXPECT_EQ(ac.Num_Dist, 28);
  // capacity: the record holds fewer than the neighbours found
  TELK_Atoms::Allocate_Atoms_In_Cell(2, 1, 1.0f, ac);
  ac.Cell_Label[0] = "Fe_1";
  ac.Cell_Label[1] = "Fe_2";
  ac.Cell_Coord[1] = {0.5f, 0.5f, 0.5f};
  // Kept to show that a failed search leaves the number of distances as it was.
  const int before = ac.Num_Dist;
  P1_dist(3.0f, cell({3, 3, 3}), group("P 1"), ac);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, "Too many connected atoms! in sub. P1_dist");
  EXPECT_EQ(ac.Num_Dist, before);
  Init_Err_Geometry();
}

// A large distance limit must not ask for gigabytes up front: the searches
// grow the record as they need.
TEST(GeometrySearch, FirstCapacityIsBoundedForLargeLimits) {
  int mc = 0;
  Allocate_Coordination_Arrays(500, 4, 20.0f, mc);
  EXPECT_EQ(Coordination_Info.Num_Coord_Atoms, 500);
  // The bound may not go below atoms times operators, here 500 x 4 = 2000.
  EXPECT_GE(mc, 500 * 4);
  // The estimate (20/0.4)^3 = 125000 for 500 atoms would be 62.5 million entries. The product is
  // formed in long long so that it cannot overflow an int.
  EXPECT_LE(static_cast<long long>(mc) * 500, 20000000LL);
  Allocate_Coordination_Arrays(2, 1, 3.0f, mc);
  EXPECT_EQ(mc, 421);  // (3.0/0.4)^3 truncated: small limits keep the sphere estimate
  // Releases the global record, which would otherwise keep its storage after the test.
  Deallocate_Coordination_Arrays();
}
