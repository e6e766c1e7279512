// The geometry menu driven from typed scripts, and the plane-net routines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "tools/calculator/tests/calc_test_support.h"

using calc_test::CalculatorTest;
using calc_test::count;

namespace {

// Keystrokes that open the geometry menu, enter a 4 A cube in its cell submenu, answer the pause
// and step back with 0. A script that follows therefore goes on at the geometry menu.
const std::string Cubic4 = "5\n1\n1\nC\n4 4 4 90 90 90\n\n0\n";
// Leaves the geometry menu, then the principal menu, and answers the closing prompt. An option
// still asking for input needs its own blank line first.
const std::string Leave = "0\n0\n\n";

bool has(const calc_test::Run_Result& r, const std::string& s) { return r.screen.find(s) != std::string::npos; }

}  // namespace

TEST_F(CalculatorTest, CellEntryShowAndRefusedCell) {
  // No cell: shown as missing; five numbers are an error; a singular cell is
  // refused and the previous one kept.
  auto r = run("5\n1\n2\n\n1\nx\n4 4 4 90 90\n\n1\nC\n4 4 4 90 90 90\n\n1\nC\n1 1 1 120 120 120\n\n2\n\n0\n" + Leave);
  EXPECT_TRUE(has(r, " -> You have to provide first the cell parameters!"));
  EXPECT_TRUE(has(r, " -> Error in the unit cell parameters ... retry!"));
  EXPECT_TRUE(has(r, "the cell is not changed"));
  // With three angles of 120 degrees, 1 - 3cos^2 + 2cos^3 = 1 - 0.75 - 0.25 = 0, so that cell has
  // no volume. The old volume, 4*4*4 = 64, must still be there for the last show.
  EXPECT_EQ(count(r.screen, "Direct Cell Volume =      64.0000"), 2);
  EXPECT_EQ(count(r.log, "Direct Cell Volume =      64.0000"), 2);
}

TEST_F(CalculatorTest, StructureCellIsTakenOverOnce) {
  write("s.tkr", "Title s\nCell 3 5 7 90 90 90\nSpgr P 1\nAtom A Na+1 0 0 0 0.5 1.0\n");
  const auto r = run("3\n2\ns.tkr\n\n0\n5\n1\n2\n\n0\n" + Leave);
  // 3*5*7 = 105: the script enters no cell in the geometry menu, so the volume can come only from
  // the structure file.
  EXPECT_TRUE(has(r, "Direct Cell Volume =     105.0000"));
}

TEST_F(CalculatorTest, ZoneAxisOfTwoPlanes) {
  const auto r = run("5\n2\n1 0 0\n0 1 0\n\n2,0,0\n0 2 0\n\n1 1 0\n2 2 0\n\n1 0\n\n\n0\n" + Leave);
  EXPECT_TRUE(has(r, "         1   0   0         0   1   0         0   0   1\n"));
  // The axis is the plain cross product, not divided by its common factor: (2 0 0) x (0 2 0) gives
  // 0 0 4. Parallel planes give 0 0 0 and are listed like the others.
  EXPECT_TRUE(has(r, "         2   0   0         0   2   0         0   0   4\n"));
  EXPECT_TRUE(has(r, "         1   1   0         2   2   0         0   0   0\n"));
  EXPECT_TRUE(has(r, " -> Error in the indices ... retry!"));
  EXPECT_EQ(count(r.log, "         1   0   0         0   1   0         0   0   1"), 1);
}

TEST_F(CalculatorTest, AnglesBetweenDirections) {
  const auto r = run(Cubic4 + "3\n1 0 0\n1 0 0\n\n1 0 0\n-1 0 0\n\n\n5\n1 0 0\n0 1 0\n\n\n4\n0 0 0\n1 0 0\n\n\n" + Leave);
  // Parallel and opposite directions are the limits of the arc cosine, where a cosine rounded past
  // 1 would print as nan.
  EXPECT_TRUE(has(r, "     Angle:   0.00000 degrees  or  180-Angle: 180.00000\n"));
  EXPECT_TRUE(has(r, "     Angle: 180.00000 degrees  or  180-Angle:   0.00000\n"));
  EXPECT_TRUE(has(r, "     Angle:  90.00000 degrees  or 180-Angle:  90.00000\n"));
  EXPECT_TRUE(has(r, " -> One of the directions is [0 0 0] ... retry!"));
  // Along a, index 1 is 4 A in Cartesian axes, and 1 times a squared is 16.
  EXPECT_TRUE(has(r, "     First:  1.0000  0.0000  0.0000    4.0000  0.0000  0.0000     16.000    0.000    0.000\n"));
}

TEST_F(CalculatorTest, UnitVectorsInBothSpaces) {
  const auto r = run(Cubic4 + "7\n1 0 0\n\n\n6\n1 0 0\n\n0 0 0\n\n\n" + Leave);
  // The reciprocal vector 1 0 0 is 1/4 long, so its unit vector has index 4; the direct one is 4
  // long and needs 0.25.
  EXPECT_TRUE(has(r, "                        [hkl]*: [   1.0000   0.0000   0.0000]  -> Unit vector: [   4.0000   0.0000   0.0000]\n"));
  EXPECT_TRUE(has(r, "      Direct Unit vector[uvw] : [   0.2500   0.0000   0.0000]*\n"));
  EXPECT_TRUE(has(r, "  Reciprocal Unit vector[hkl]*: [   4.0000   0.0000   0.0000]*\n"));
  EXPECT_TRUE(has(r, " -> The directions is [0 0 0] ... retry!"));
}

TEST_F(CalculatorTest, BasisChangeAndSingularMatrix) {
  const auto r = run("5\n1\n1\nC\n4 4 6 90 90 90\n\n0\n8\n2A+B,C,-B\n\na,a,c\n\n\n" + Leave);
  EXPECT_TRUE(has(r, "           2.00000  1.00000  0.00000\n"));
  // Lengths from the old 4 4 6 cell: 2A+B is sqrt(64+16) = 8.9443, C is 6, -B is 4. The cosine of
  // beta is -16/(8.9443*4) = -0.447, and the determinant 2 doubles the volume from 96 to 192.
  EXPECT_TRUE(has(r, "         a =       8.9443      b =       6.0000      c =       4.0000"));
  EXPECT_TRUE(has(r, "beta =      116.565"));
  EXPECT_TRUE(has(r, "Direct Cell Volume =     192.0000"));
  EXPECT_TRUE(has(r, " -> The transformation a,a,c has a singular matrix"));
  EXPECT_EQ(count(r.log, " => New metric information <="), 1);
}

TEST_F(CalculatorTest, ZonePlanesAndSpecialAngles) {
  // With dmin 3 only the four planes of type (1 0 0), d = 4, stay in the net; (1 1 0) has d =
  // 2.83.
  const auto r = run(Cubic4 + "9\n0 0 1\n1\n90\n0.2\n3\n\n0 0 1\n0\n0\n\n\n" + Leave);
  for (const char* row : {"      -1   0   0       0  -1   0         90.0000         90.0000\n",
                          "      -1   0   0       1   0   0        180.0000          0.0000\n",
                          "       0  -1   0       1   0   0         90.0000         90.0000\n"})
    EXPECT_TRUE(has(r, row)) << row;
  // Ten blanks stand before each angle here, nine in the pair rows above, so this count leaves
  // those rows out.
  EXPECT_EQ(count(r.screen, "          90.0000          90.0000\n"), 3);
  EXPECT_EQ(count(r.log, "    Face indices    Face indices     Normal Angle     Face Angle"), 1);
  EXPECT_TRUE(has(r, " -> Error in dmin ... retry! (it must be positive)"));
  const auto r2 = run(Cubic4 + "9\n0 0 1\n0\n0.0001\n\n\n" + Leave);
  EXPECT_TRUE(has(r2, " -> The net of this limit is too large to list ... retry!"));
}

TEST_F(CalculatorTest, PlanesAtZoneAxisBoundsHByA) {
  // a much longer than b: planes with h up to a/dmin are found.
  const auto r = run("5\n11\n\n1\n1\nC\n20 4 4 90 90 90\n\n0\n11\n1 0 0\n0 0 1\n0 180\n1\n\n1 0 0\n0 0 1\n0 180\n0\n\n\n" +
                     Leave);
  EXPECT_TRUE(has(r, " -> The unit cell must be given first !"));
  // (19 1 0) has 1/d^2 = 0.9025 + 0.0625 = 0.965, so d = 1.018 is just inside dmin 1. A bound on h
  // taken from b would stop at 4 and miss it.
  EXPECT_TRUE(has(r, "  (hkl):  19   1   0  Angle:"));
  EXPECT_TRUE(has(r, "  (hkl):   0   1   0  Angle:   90.000 degrees"));
  EXPECT_TRUE(has(r, "  (hkl):   0  -1   0  Angle:   90.000 degrees"));
  EXPECT_TRUE(has(r, " -> The minimum d-spacing must be positive ... retry!"));
  // A dmin that would make the search box endless is refused.
  const auto r2 = run("5\n1\n1\nC\n20 4 4 90 90 90\n\n0\n11\n1 0 0\n0 0 1\n0 180\n0.0001\n\n\n" + Leave);
  EXPECT_TRUE(has(r2, " -> The search box of this dmin is too large"));
}

TEST_F(CalculatorTest, EulerFrame) {
  // substr(2) drops the leading "5" and its line end, because the script is already in the
  // geometry menu.
  const auto r = run("5\n12\n\n" + Cubic4.substr(2) + "12\n0 0 90\n1 0 0\n0 0 1\n\n\n" + Leave);
  EXPECT_TRUE(has(r, " -> The unit cell must be given first !"));
  EXPECT_TRUE(has(r, " => u =(   0.00000   0.00000  -1.00000)\n"));
  EXPECT_TRUE(has(r, " => w =(   1.00000   0.00000   0.00000)\n"));
  // h = 1 0 0 lies along w, hence 0 degrees; the figure called complementary is 180 minus the
  // angle.
  EXPECT_TRUE(has(r, "    Angle(w,h) =   0.00000 Complementary: 180.00000\n"));
  EXPECT_EQ(count(r.log, "    Angle(u,h) ="), 2);
}

TEST_F(CalculatorTest, TrapezoidEdges) {
  const auto r = run(Cubic4 + "10\n0 0 1\n90\n45\n135\n6\n1\n\n1 1 1\n90\n90\n90\n6\n0.2\n\n\n" + Leave);
  EXPECT_TRUE(has(r, " -> The best solution is that of number:   1 of R-Factor(%)=  0.000"));
  // In the (1 1 1) plane the only vectors up to 6 A are the six of type [1 -1 0], 5.66 A long and
  // 60 degrees apart, so no right angle can be matched.
  EXPECT_TRUE(has(r, " => NO solution! ... increase tolerance?"));
}

// The blank line before the 9 leaves the trapezoid option. If the failure paused, the pause would
// take that blank and the 9 would be read as face indices.
TEST_F(CalculatorTest, ZeroIndicesGiveNoBasis) {
  // Face (0 0 0) and zone [0 0 0]: the basis search finds nothing and the
  // next pass starts at once, without a pause.
  const auto r = run(Cubic4 + "10\n0 0 0\n90\n90\n90\n6\n1\n\n9\n0 0 0\n0\n3\n\n" + Leave);
  EXPECT_TRUE(has(r, " => Problem in getting the basis in the direct plane perpendicular to [  0  0  0]*\n"));
  EXPECT_TRUE(has(r, " => Problem in getting the basis in the reciprocal plane perpendicular to [  0  0  0]\n"));
  EXPECT_FALSE(has(r, "give no plane"));
  EXPECT_EQ(count(r.log, "Indexing edges of trapezoids"), 0);
}

TEST_F(CalculatorTest, PolygonEdges) {
  std::istringstream in("1 0 0\n1 1 0\n");
  std::ostringstream out;
  TELK_Calculator::Calculator calc(in, out);
  TELK_Calculator::Index_Polygon_Edges(calc);
  EXPECT_NE(out.str().find(" -> The unit cell must be given first !"), std::string::npos);
  std::istringstream in2("0 0 1\n4\n90\n90\n90\n90\n6\n0.2\n\n\n");
  TELK_Calculator::Calculator calc2(in2, out);
  TELK_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, calc2.geom_cell);
  // The option is called directly, without the menu that enters a cell, so the test sets both the
  // cell and its flag.
  calc2.geom_cell_given = true;
  TELK_Calculator::Index_Polygon_Edges(calc2);
  EXPECT_NE(out.str().find("    Edge indices      n_uvw(Angstroms)"), std::string::npos);
  EXPECT_NE(out.str().find("  a1:    1   0   0"), std::string::npos);
  EXPECT_NE(out.str().find("    Solutions #    1:"), std::string::npos) << out.str();
}

// A limit of 1.5 A keeps reciprocal vectors up to 1/1.5 = 0.667, which for a = 4 means h^2 + k^2
// <= 7.1. (2 2 0) gives 8 and is out; (2 0 0) is short enough but missing, being a multiple of (1
// 0 0).
TEST(PlaneNet, ReciprocalNetOfTheCubeFace) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cell);
  TELK_Calculator::Net_Vector_List net;
  TELK_Calculator::Get_Net_Vectors({1, 0, 0}, {0, 1, 0}, 1.5f, cell, net, false);
  const std::vector<std::array<int, 3>> want = {{-2, -1, 0}, {-2, 1, 0}, {-1, -2, 0}, {-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0},
                                                {-1, 2, 0},  {0, -1, 0}, {0, 1, 0},   {1, -2, 0},  {1, -1, 0}, {1, 0, 0},
                                                {1, 1, 0},   {1, 2, 0},  {2, -1, 0},  {2, 1, 0}};
  ASSERT_EQ(net.nvec, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(net.vind[i], want[i]) << i;
  // Entry 13 is (1 2 0): 1/4 and 2/4 along the axes, length sqrt(0.3125) = 0.559.
  EXPECT_NEAR(net.vcart[13][0], 0.25f, 1e-6f);
  EXPECT_NEAR(net.vcart[13][1], 0.5f, 1e-6f);
  EXPECT_NEAR(net.vlen[13], 0.559f, 1e-3f);
  // A limit below half the shortest vectors lists nothing; zero is refused.
  TELK_Calculator::Get_Net_Vectors({1, 0, 0}, {0, 1, 0}, 10.0f, cell, net, false);
  // 1/10 = 0.1 is shorter than the shortest vector, 0.25. The same list held 16 entries before, so
  // the call must also reset the count.
  EXPECT_EQ(net.nvec, 0);
  TELK_Calculator::Get_Net_Vectors({1, 0, 0}, {0, 1, 0}, 0.0f, cell, net, false);
  EXPECT_EQ(net.nvec, 0);
}
