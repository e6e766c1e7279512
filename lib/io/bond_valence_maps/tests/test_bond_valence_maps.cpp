/*
 * Checks the energy and valence-sum maps end to end by reading back the ".map" text written into a
 * temporary directory. A case builds a small P 1 structure, then its species table, then the pair
 * tables, and only then asks for a map. Energies are held against an independent lattice sum over
 * a wide box, valence sums against hand-worked values or a tolerance band. The error flag and the
 * pair tables are globals shared by the tests, so a case resets the flag and builds its own tables
 * instead of relying on an earlier one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/crystal/bond_valence/tests/bv_structures.h"
#include "lib/io/bond_valence_maps/bond_valence_maps.h"
#include "tests/support/temp_dir.h"

using namespace TELK_Bond_Valence;
namespace fs = std::filesystem;

namespace {

// Mg2+ and O2- with a Li+ point atom, in any cell of group P 1.
bv_test::Structure oxide(const TELK_Atoms::Vec3& len, const TELK_Atoms::Vec3& ang) {
  auto s = bv_test::make_structure(len, ang, "P 1",
                                   {{"Mg1", "Mg", {0.1f, 0.2f, 0.3f}, 2.0f, 1},
                                    {"O1", "O", {0.6f, 0.55f, 0.7f}, -2.0f, 1},
                                    {"LI+1", "Li", {0.0f, 0.0f, 0.0f}, 1.0f, 1}},
                                   1.0f);
  // The map routines leave an old error standing, so the flag is cleared here, before the first
  // step that may set it.
  Init_Err_BondValence();
  Set_Species_Table(s.bv, 1);
  return s;
}

// Returns what follows the first line starting with marker, without that line itself, down to the
// end of the file. A missing file or marker gives an empty vector, which the callers' size or
// count checks then catch.
std::vector<std::string> lines_after(const std::string& path, const std::string& marker) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    if (on) out.push_back(line);
    if (line.rfind(marker, 0) == 0) on = true;
  }
  return out;
}

// Energy of the test ion at P from every translation in a wide box.
double brute_energy(const bv_test::Structure& s, const TELK_Atoms::Vec3& P, float Drmax, int& count) {
  const auto& A = s.bv;
  const int t = 1;  // LI+1
  auto n_of = [](const std::string& key) {
    for (const auto& r : TELK_Bond_Valence_Tables::Atomic_Prop_Table)
      if (TELK_Bond_Valence_Tables::Equal_Key(r.Species, key)) return static_cast<double>(r.N_Principal);
    return 0.0;
  };
  double em = 0, ec = 0;
  count = 0;
  // Only the two framework atoms are summed; the third atom is the test ion, which never
  // contributes.
  for (int a = 0; a < 2; ++a) {
    const auto& at = A.Atoms[a];
    const int sp = Species_Index(at);
    const double rho = 0.74 * (A.Species_Radius[t - 1] + A.Species_Radius[sp - 1]);
    // The box must outreach Drmax even in the skewed cell of the first test: with a = 3, b = 3.2
    // and gamma = 20 degrees the lattice rows are only about 3 sin 20 = 1.03 apart, so a radius of
    // 6 spans about 6 cells along a, where 6 / 3 would suggest 2.
    for (int i = -30; i <= 30; ++i)
      for (int j = -30; j <= 30; ++j)
        for (int k = -8; k <= 8; ++k) {
          const TELK_Atoms::Vec3 x{at.Coord[0] + i, at.Coord[1] + j, at.Coord[2] + k};
          double d = TELK_Geometry_Calc::Cell_Distance_dp({P[0], P[1], P[2]}, {x[0], x[1], x[2]}, s.cell);
          // Keeps the division by d finite when the point falls on an atom.
          d = std::max(d, 1e-4);
          if (d > Drmax) continue;
          ++count;
          if (at.Charge > 0) {
            const double K = 1.0 * at.Charge / std::sqrt(n_of("LI+1") * n_of(A.Species_Name[sp - 1]));
            // Same-sign ions repel through a screened Coulomb term; subtracting its value at Drmax
            // brings it to zero at the cutoff, so there is no step there.
            ec += K * (std::erfc(d / rho) / d - std::erfc(Drmax / rho) / Drmax);
          } else {
            // Opposite charges take a Morse term without a cutoff shift: at d = Rmin the
            // exponential is 1, x1 is 0 and the energy is -D0.
            const double x1 = std::exp(Pair_BVEL_Alpha(t - 1, sp - 1) * (Pair_BVEL_Rmin(t - 1, sp - 1) - d)) - 1;
            em += Pair_BVEL_D0(t - 1, sp - 1) * (x1 * x1 - 1);
          }
        }
  }
  return em + 14.39964485168457 * ec;
}

}  // namespace

TEST(BondValenceMaps, EnergyLandscapeMatchesWideSearchInObliqueCell) {
  test_support::TempDir dir("telk_bvmap");
  auto s = oxide({3.0f, 3.2f, 6.0f}, {90.0f, 90.0f, 20.0f});
  Set_Species_BVEL_Table(s.bv);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const std::string root = dir.file("mgo");
  float vol = 0, emin = 0;
  int npix = -1;
  const float Drmax = 6.0f;
  // The trailing blanks on the root and the lower-case species are deliberate: the files must
  // still appear under the plain root, and the ion must still match LI+1.
  Calc_Map_BVEL(s.bv, s.sg, s.cell, root + "   ", 4, 3, 2, "li+1", Drmax, 0.5f, &vol, &emin, &npix, false);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  ASSERT_TRUE(fs::exists(root + "_bvel.pgrid"));
  const auto rows = lines_after(root + ".map", "    X         Y         Z        Energy(eV)");
  ASSERT_EQ(rows.size(), 24u);
  // brute_energy looks up principal quantum numbers here, so the table must be filled before the
  // first call; a key not found would give 0 and an infinite K.
  TELK_Bond_Valence_Tables::Set_Atomic_Prop_Table();
  double e0 = 1e30;
  std::vector<double> ref;
  for (const auto& line : rows) {
    std::istringstream in(line);
    float x, y, z, e;
    int c;
    in >> x >> y >> z >> e >> c;
    int cref = 0;
    const double er = brute_energy(s, {x, y, z}, Drmax, cref);
    EXPECT_EQ(c, cref) << line;
    EXPECT_NEAR(e, er, 2e-4 + 2e-5 * std::abs(er)) << line;
    e0 = std::min(e0, er);
    ref.push_back(er);
  }
  // Recounts the points within Delta = 0.5 of the lowest reference energy. Each stands for 1/24 of
  // the cell, since the grid has 4 x 3 x 2 points.
  int n = 0;
  for (double e : ref) n += e <= e0 + 0.5 ? 1 : 0;
  EXPECT_NEAR(emin, e0, 1e-3);
  EXPECT_EQ(npix, n);
  EXPECT_NEAR(vol, npix * s.cell.Cell_Vol / 24.0f, 1e-3 * vol);
  // the block form: ten values a line, the same energies
  Calc_Map_BVEL(s.bv, s.sg, s.cell, root, 4, 3, 2, "LI+1", Drmax, std::nullopt, nullptr, nullptr, nullptr, true);
  const auto block = lines_after(root + ".map", "DENSITY_MAP");
  // 24 values at ten a line make rows of 10, 10 and 4; at 14 characters a value, the full row has
  // 140 and the last 56.
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0].size(), 140u);
  EXPECT_EQ(block[2].size(), 56u);
  std::istringstream in(block[0]);
  float e = 0;
  in >> e;
  EXPECT_NEAR(e, ref[0], 1e-4 * std::abs(ref[0]) + 1e-5);
}

TEST(BondValenceMaps, NothingOrErrorsWithoutFiles) {
  test_support::TempDir dir("telk_bvmap");
  auto s = oxide({4.2f, 4.2f, 4.2f}, {90, 90, 90});
  Set_Species_BVEL_Table(s.bv);
  const std::string root = dir.file("m");
  int npix = 7;
  Calc_Map_BVEL(s.bv, s.sg, s.cell, root, 0, 3, 3, "LI+1", 5.0f, 0.1f, nullptr, nullptr, &npix);
  // An empty grid returns before the outputs are touched, so the preset 7 survives.
  EXPECT_EQ(npix, 7);
  Calc_Map_BVEL(s.bv, s.sg, s.cell, root, 3, 3, 3, "na+1", 5.0f);
  EXPECT_EQ(Err_BondValence_Mess, "The point atom na+1 is not in the Species Table");
  Init_Err_BondValence();
  Pair_BV_d0 = {};  // pair tables of another list are refused, not read
  Calc_Map_BVS(s.bv, s.sg, s.cell, root, 3, 3, 3, "LI+1", 5.0f);
  EXPECT_EQ(Err_BondValence_Mess, " The species-pair parameter tables are not built for this atom list");
  Init_Err_BondValence();
  Set_Species_BVS_Table(s.bv);
  Calc_Map_BVS(s.bv, s.sg, s.cell, dir.file("no/such/dir/m"), 3, 3, 3, "LI+1", 5.0f);
  EXPECT_TRUE(Err_BondValence);
  EXPECT_NE(Err_BondValence_Mess.find("cannot be created"), std::string::npos);
  // Covers all the calls above: a refused map must not leave a partial file behind.
  EXPECT_TRUE(fs::is_empty(dir.path));

  // a same-sign species without principal quantum number has no Coulomb term
  auto x = bv_test::make_structure({4.2f, 4.2f, 4.2f}, {90, 90, 90}, "P 1",
                                   {{"Q1", "Xx", {0.1f, 0.2f, 0.3f}, 2.0f, 1},
                                    {"O1", "O", {0.6f, 0.55f, 0.7f}, -2.0f, 1},
                                    {"LI+1", "Li", {0, 0, 0}, 1.0f, 1}},
                                   1.0f);
  Init_Err_BondValence();
  Set_Species_Table(x.bv, 1);
  // The XX+2 pair is supplied by hand so that the table builds without error and the failure comes
  // from the map itself.
  Set_Species_BVEL_Table(x.bv, 1, {"XX+2 O-2 6 2.0 6 1.0 2.1 2.0"});
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  Calc_Map_BVEL(x.bv, x.sg, x.cell, root, 3, 3, 3, "LI+1", 5.0f);
  EXPECT_EQ(Err_BondValence_Mess.substr(0, 16), "The species XX+2");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(BondValenceMaps, FavourablePositionsAreComparedWithoutTranslation) {
  // One O2- in a 10.5 A cube: along the row y = z = 0 a Li+ gets 2 exp((d0 - 5.25)/b) = 1
  // at x = 0, the best point.  A candidate replaces a stored entry closer than 0.8 A
  // only when its sum is nearer 1; x = 0.98 is 10.29 A from x = 0 without a
  // translation and so keeps an entry of its own.  The list as a Python walk of the
  // same grid gives it: 0 (1.000), 0.98 (1.002), then 0.2 and 0.8 (1.007 each).
  test_support::TempDir dir("telk_bvmap");
  auto s = bv_test::make_structure({10.5f, 10.5f, 10.5f}, {90, 90, 90}, "P 1",
                                   {{"O1", "O", {0.5f, 0.0f, 0.0f}, -2.0f, 1},
                                    {"LI+1", "Li", {0, 0, 0}, 1.0f, 1}},
                                   1.0f);
  Init_Err_BondValence();
  Set_Species_Table(s.bv, 1);
  Set_Species_BVS_Table(s.bv);
  // Given after the standard table so that these values replace it. d0 = 5.25 - 3 ln 2 makes
  // exp((d0 - 5.25) / 3) = 1/2, so the two oxygens at 5.25 sum to 1.
  Set_Given_BVS_Pairs(s.bv, 1, {"LI+1 O-2 " + std::to_string(5.25 - 3.0 * std::log(2.0)) + " 3.0"});
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const std::string root = dir.file("v");
  const int nx = 50;
  // The cutoff of 6 shapes the expected list: at x = 0.2 the oxygens lie at 3.15 and 7.35, only
  // the nearer counts, and the sum is exp(2.1 / 3) / 2 = 1.007.
  Calc_Map_BVS(s.bv, s.sg, s.cell, root, nx, 1, 1, "LI+1", 6.0f);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  ASSERT_TRUE(fs::exists(root + "_bvs.pgrid"));
  const auto fav = lines_after(root + ".map", "! List ot favourable positions for inserting the species LI+1");
  std::vector<float> x, v;
  for (const auto& line : fav) {
    if (line[0] != '#') break;
    TELK_Atoms::Vec3 p;
    float val;
    std::sscanf(line.c_str() + line.find('(') + 1, "%f %f %f", &p[0], &p[1], &p[2]);
    std::sscanf(line.c_str() + line.find("Valence:") + 8, "%f", &val);
    EXPECT_EQ(p[1], 0.0f);
    x.push_back(p[0]);
    v.push_back(val);
  }
  ASSERT_EQ(x.size(), 4u) << testing::PrintToString(x);
  EXPECT_FLOAT_EQ(x[0], 0.0f);
  EXPECT_FLOAT_EQ(x[1], 0.98f);
  // 0.2 and 0.8 are mirror images with equal sums, so their order in the list is left open.
  EXPECT_EQ(std::min(x[2], x[3]), 0.2f);
  EXPECT_EQ(std::max(x[2], x[3]), 0.8f);
  const float want[] = {1.0f, 1.002f, 1.007f, 1.007f};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(v[k], want[k], 0.0015f) << k;
}

TEST(BondValenceMaps, ValenceSumMapWithTolerance) {
  test_support::TempDir dir("telk_bvmap");
  auto s = oxide({4.0f, 4.4f, 5.0f}, {80.0f, 95.0f, 70.0f});
  Set_Species_BVS_Table(s.bv);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const std::string root = dir.file("v");
  const int nx = 20, ny = 20, nz = 24;
  float vol = -1;
  Calc_Map_BVS(s.bv, s.sg, s.cell, root, nx, ny, nz, "LI+1", 7.0f, 0.1f, &vol);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const auto grid = lines_after(root + ".map", "DENSITY_MAP");
  int kept = 0;
  for (const auto& line : grid) {
    std::istringstream in(line);
    float v;
    while (in >> v) {
      // Points rejected by the tolerance are written as zero, so the nonzero values are those
      // kept.
      if (v != 0.0f) {
        ++kept;
        EXPECT_NEAR(v, 1.0f, 0.1f + 1e-4f);
      }
    }
  }
  // Without a kept point the band check above would pass without testing anything.
  EXPECT_GT(kept, 0);
  EXPECT_NEAR(vol, kept * s.cell.Cell_Vol / (nx * ny * nz), 1e-3f * (vol + 1));
}
