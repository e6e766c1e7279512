/*
 * Builds small ion lists and a rock-salt cell, then compares the species table, the pair tables,
 * the reports and the costs with tabulated or hand-derived values. Data flows one way:
 * Set_Species_Table numbers the species of a list, Set_Species_BVS_Table or Set_Species_BVEL_Table
 * fills the shared Pair_ tables by those numbers, and Calc_BVS and the cost functions combine them
 * with the neighbours found by rock_salt. The Pair_ tables and the error flag with its message are
 * global, so a test clears the error with Init_Err_BondValence and sets up its own species before
 * it reads a pair.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/bond_valence/tests/bv_structures.h"
#include "lib/crystal/chem_tables/chem_tables.h"
#include "tests/support/temp_dir.h"

using namespace TELK_Bond_Valence;
using bv_test::rock_salt;

namespace {

// Labels are the symbol plus the position counted from 1, so the second ion "Xx" becomes "Xx2",
// the name the error messages show. Multiplicity and occupancy of 1 make N_Atoms_UCell equal to
// the number of ions.
BV_Atom_List_Type ions(const std::vector<std::pair<std::string, float>>& v) {
  BV_Atom_List_Type A;
  Allocate_BV_Atom_List(static_cast<int>(v.size()), A);
  for (std::size_t i = 0; i < v.size(); ++i) {
    A.Atoms[i].Label = v[i].first + std::to_string(i + 1);
    A.Atoms[i].Chem_Symbol = v[i].first;
    A.Atoms[i].Charge = v[i].second;
    A.Atoms[i].Mult = 1;
    A.Atoms[i].Occ = 1.0f;
  }
  return A;
}

// Returns the species number counted from 1, like Species_Index, and 0 for a name not held.
// Callers subtract 1 to index Species_Radius and the Pair_ tables, so the name must exist there,
// in upper case and blank-padded ("O-2 ").
int species_of(const BV_Atom_List_Type& A, const std::string& name) {
  for (int i = 0; i < A.Num_Species; ++i)
    if (A.Species_Name[i] == name) return i + 1;
  return 0;
}

// A file that cannot be opened gives an empty string, so a missing summary shows up as a failed
// text search.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// ---- species table ---------------------------------------------------------

TEST(BondValenceSpecies, NamesOrderAndIndices) {
  Init_Err_BondValence();
  // Four atoms give three species. The result lists cations before anions and FE+2 before FE+3,
  // although the trivalent iron comes first in the input, so atom 1 gets number 2 and atom 2
  // number 1.
  BV_Atom_List_Type A = ions({{"Fe", 3.0f}, {"Fe", 2.0f}, {"O", -2.0f}, {"Fe", 2.6f}});
  Set_Species_Table(A);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  ASSERT_EQ(A.Num_Species, 3);
  EXPECT_EQ(A.Num_Cations, 2);
  EXPECT_EQ(A.Num_Anions, 1);
  EXPECT_EQ(A.Species_Name, (std::vector<std::string>{"FE+2", "FE+3", "O-2 "}));
  EXPECT_EQ(Species_Index(A.Atoms[0]), 2);
  EXPECT_EQ(Species_Index(A.Atoms[1]), 1);
  EXPECT_EQ(Species_Index(A.Atoms[2]), 3);
  EXPECT_EQ(Species_Index(A.Atoms[3]), 2);  // 2.6 counts as 3
  EXPECT_FLOAT_EQ(A.Species_Radius[2], 1.40f);
  // The expected radii are read from the element table instead of being written out, which ties
  // the species table to the same ionic radii for states 2 and 3.
  float r2 = 0, r3 = 0, rc = 0;
  TELK_Scattering_Chemical_Tables::Get_Ionic_Radius("FE", 2, r2);
  TELK_Scattering_Chemical_Tables::Get_Ionic_Radius("FE", 3, r3);
  EXPECT_FLOAT_EQ(A.Species_Radius[0], r2);
  EXPECT_FLOAT_EQ(A.Species_Radius[1], r3);
  EXPECT_FLOAT_EQ(A.N_Atoms_UCell, 4.0f);
  // A second call on the same list rebuilds its species data, so the ionic radii checked above are
  // replaced.
  Set_Species_Table(A, std::nullopt, std::nullopt, true);  // covalent radii
  TELK_Scattering_Chemical_Tables::Get_Covalent_Radius("FE", rc);
  EXPECT_FLOAT_EQ(A.Species_Radius[1], rc);
  // The full species name works as a symbol here: Get_Covalent_Radius keeps two characters, "O-",
  // and blanks the second because it is no letter, which leaves "O ".
  TELK_Scattering_Chemical_Tables::Get_Covalent_Radius("O-2 ", rc);
  EXPECT_FLOAT_EQ(A.Species_Radius[2], rc);
}

TEST(BondValenceSpecies, RadiusRules) {
  Init_Err_BondValence();
  // no ionic radius for the cation: 0.8; an anion outside the known list takes the
  // atomic-properties radius (1.0 when the table has none)
  BV_Atom_List_Type A = ions({{"Xx", 3.0f}, {"O", -2.0f}, {"Du", -1.0f}, {"Ox", -2.0f}, {"Qq", -2.0f}});
  Set_Species_Table(A);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  EXPECT_FLOAT_EQ(A.Species_Radius[species_of(A, "XX+3") - 1], 0.8f);
  EXPECT_FLOAT_EQ(A.Species_Radius[species_of(A, "DU-1") - 1], 1.0f);
  // OX-2 has a row of its own among the atomic properties, hence 1.33 and not the 1.40 that O-2
  // gets from the list of known anions.
  EXPECT_FLOAT_EQ(A.Species_Radius[species_of(A, "OX-2") - 1], 1.33f);
  EXPECT_FLOAT_EQ(A.Species_Radius[species_of(A, "QQ-2") - 1], 1.0f);
  // radii from the atomic properties (covalent and soft)
  BV_Atom_List_Type B = ions({{"Fe", 3.0f}, {"O", -2.0f}});
  // The third argument is the radius tolerance in percent, kept in Radii_Tol. The last flag
  // switches from the element table to the atomic properties, which moves O-2 from 1.40 to 1.33.
  Set_Species_Table(B, std::nullopt, 30.0f, true, true);
  EXPECT_FLOAT_EQ(B.Species_Radius[0], 1.26f);
  EXPECT_FLOAT_EQ(B.Species_Radius[1], 1.33f);
  EXPECT_FLOAT_EQ(B.Radii_Tol, 30.0f);
  float r = 0;
  Get_Prop_Radius("AR-0", r);
  EXPECT_FLOAT_EQ(r, 1.0f);
  Get_Prop_Radius("ZZ+1", r);
  EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST(BondValenceSpecies, EverySpeciesIsHeld) {
  Init_Err_BondValence();
  // Six elements with charges 1 to 9 give 54 cations, and oxygen makes 55. Charge 9 is the highest
  // accepted, since 10 is refused, and the anion must come last because cations are numbered
  // first.
  std::vector<std::pair<std::string, float>> v;
  for (const char* s : {"Fe", "Co", "Ni", "Mn", "Cr", "Ti"})
    for (int q = 1; q <= 9; ++q) v.push_back({s, static_cast<float>(q)});
  v.push_back({"O", -2.0f});
  BV_Atom_List_Type A = ions(v);
  Set_Species_Table(A);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  EXPECT_EQ(A.Num_Species, 55);
  for (const auto& a : A.Atoms) EXPECT_GT(Species_Index(a), 0) << a.Label;
  EXPECT_EQ(A.Species_Name[Species_Index(A.Atoms.back()) - 1], "O-2 ");
}

TEST(BondValenceSpecies, Refusals) {
  // A charge of 0.4 rounds to 0 and therefore counts as no charge, while 10 would need a second
  // digit in the species name. After either refusal the list must report zero species, so that no
  // half-built table is used.
  struct Case {
    std::vector<std::pair<std::string, float>> atoms;
    std::string message;
  } cases[] = {
      {{{"Fe", 3.0f}, {"Xx", 0.4f}}, " The Atom Xx2                 has not charge"},
      {{{"U", 10.0f}, {"O", -2.0f}}, " The Atom U1 has a charge of 10 or more"},
  };
  for (const auto& c : cases) {
    Init_Err_BondValence();
    BV_Atom_List_Type A = ions(c.atoms);
    Set_Species_Table(A);
    EXPECT_TRUE(Err_BondValence);
    // Just the beginning of the message is compared, over the length of the expected text, so a
    // case need not spell out what follows.
    EXPECT_EQ(Err_BondValence_Mess.substr(0, c.message.size()), c.message);
    EXPECT_EQ(A.Num_Species, 0);
  }
  // atom 1 without occupancy is no reference of the others: no refusal
  Init_Err_BondValence();
  // With Occ 0 atom 1 cannot serve as the divisor. Atom 2 then keeps its own value, 1.0 * 4 / 4 =
  // 1.
  BV_Atom_List_Type A = ions({{"Fe", 3.0f}, {"O", -2.0f}});
  A.Atoms[0].Occ = 0.0f;
  A.Atoms[0].Mult = A.Atoms[1].Mult = 4;
  A.Atoms[1].Occ = 1.0f;
  Set_Species_Table(A, 4);
  EXPECT_FALSE(Err_BondValence);
  EXPECT_FLOAT_EQ(BV_Occ(A.Atoms[1]), 1.0f);
  // an empty list is left alone, tolerance included
  Init_Err_BondValence();
  BV_Atom_List_Type E;
  Allocate_BV_Atom_List(0, E);
  Set_Species_Table(E, std::nullopt, 50.0f);
  EXPECT_FLOAT_EQ(E.Radii_Tol, 20.0f);
  EXPECT_FALSE(Err_BondValence);
}

// With Mult every occupancy is taken relative to atom 1, which counts as
// fully occupied, each site by its own multiplicity (M = 16 unless given).
TEST(BondValenceSpecies, OccupanciesRelativeToTheFirstAtom) {
  // The site occupancy is Occ * M / Mult, divided by that of atom 1. In the third case atom 1 has
  // 0.2 * 16 / 4 = 0.8 and atom 2 has 0.25 * 16 / 8 = 0.5, so atom 2 ends at 0.5 / 0.8 = 0.625.
  // The cell content sums this value times Mult: 4 * 1 + 8 * 0.625 + 4 * 1.25 = 14.
  struct Case {
    int M;
    std::vector<int> mult;
    std::vector<float> occ, bv;
    float cell;
  } cases[] = {
      {4, {2, 2}, {0.25f, 0.25f}, {1.0f, 1.0f}, 4.0f},                                 // half-filled like atom 1
      {16, {4, 8, 4}, {0.25f, 0.25f, 0.25f}, {1.0f, 0.5f, 1.0f}, 4.0f + 4.0f + 4.0f},  // full first site
      {16, {4, 8, 4}, {0.2f, 0.25f, 0.25f}, {1.0f, 0.625f, 1.25f}, 4.0f + 5.0f + 5.0f},  // atom 1 at 0.8 counts as full
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, float>> spec = {{"Fe", 3.0f}, {"O", -2.0f}, {"O", -2.0f}};
    // The list is cut to the number of sites in the case, so the first case runs with one Fe and
    // one O.
    spec.resize(c.mult.size());
    BV_Atom_List_Type A = ions(spec);
    for (std::size_t i = 0; i < c.mult.size(); ++i) {
      A.Atoms[i].Mult = c.mult[i];
      A.Atoms[i].Occ = c.occ[i];
      // The sigma is a tenth of the occupancy and must be scaled by the same factor. For atom 2 of
      // the third case that is 2.5, which takes 0.025 to 0.0625.
      A.Atoms[i].Occ_Sigma = 0.1f * c.occ[i];
    }
    Set_Species_Table(A, c.M);
    for (std::size_t i = 0; i < c.mult.size(); ++i) {
      EXPECT_FLOAT_EQ(BV_Occ(A.Atoms[i]), c.bv[i]) << c.M << " atom " << i;
      EXPECT_FLOAT_EQ(BV_Occ_Sigma(A.Atoms[i]), 0.1f * c.bv[i]) << c.M << " atom " << i;
    }
    EXPECT_FLOAT_EQ(A.N_Atoms_UCell, c.cell) << c.M;
  }
}

// ---- pair tables -------------------------------------------------------------

TEST(BondValencePairs, TableValuesAndGivenLines) {
  Init_Err_BondValence();
  BV_Atom_List_Type A = ions({{"Fe", 3.0f}, {"Mg", 2.0f}, {"O", -2.0f}});
  Set_Species_Table(A);
  Set_Species_BVS_Table(A);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  // Positions are looked up by name because the pair tables follow the species order and not the
  // order of the atoms.
  const int fe = species_of(A, "FE+3") - 1, mg = species_of(A, "MG+2") - 1, o = species_of(A, "O-2 ") - 1;
  EXPECT_FLOAT_EQ(Pair_BV_d0(fe, o), 1.759f);
  // Pairs are stored in both orders, so a reader may put either species first.
  EXPECT_FLOAT_EQ(Pair_BV_d0(o, fe), 1.759f);
  EXPECT_FLOAT_EQ(Pair_BV_d0(mg, o), 1.693f);
  // Two cations form no bond: d0 stays 0 while b keeps its default 0.37, so a division by b
  // remains defined.
  EXPECT_EQ(Pair_BV_d0(fe, mg), 0.0f);
  EXPECT_FLOAT_EQ(Pair_BV_b(fe, mg), 0.37f);
  EXPECT_EQ(Pair_Ref(fe, o), 1);
  // The full table is needed just while the pairs are filled and must not stay in memory
  // afterwards.
  EXPECT_TRUE(TELK_Bond_Valence_Tables::BVS_Table.empty());

  // the order of the names does not matter; three words take b = 0.37
  Set_Given_BVS_Pairs(A, 2, {"O-2 Fe+3 1.8 0.4", "mg+2 O-2 1.7"});
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  EXPECT_FLOAT_EQ(Pair_BV_d0(fe, o), 1.8f);
  EXPECT_FLOAT_EQ(Pair_BV_b(o, fe), 0.4f);
  // A given line replaces the tabulated reference with code 0, the entry "Unknown" in
  // BV_References.
  EXPECT_EQ(Pair_Ref(fe, o), 0);
  EXPECT_FLOAT_EQ(Pair_BV_d0(mg, o), 1.7f);
  EXPECT_FLOAT_EQ(Pair_BV_b(mg, o), 0.37f);

  // The cases are a line without numbers, an anion absent from the list, a pair with no cation in
  // it, and a number with trailing text. The last shows that "1.7x" is refused as a whole and not
  // read as 1.7.
  struct Case {
    std::string line, message;
  } bad[] = {
      {"FE+3 O-2", "Cation-Anion D0,b parameters must be provided"},
      {"FE+3 S-2 2.0 0.37", "The given Cation or Anion cannot be found in the atom list"},
      {"O-2 O-2 2.0 0.37", "One of the given cations is not found in the atom list"},
      {"FE+3 O-2 1.7x 0.37", "The value \"1.7x\" of a given parameter line is not a number"},
  };
  for (const auto& c : bad) {
    // The error is cleared for each case, so the flag and the message belong to the line just
    // tried.
    Init_Err_BondValence();
    Set_Given_BVS_Pairs(A, 2, {"", c.line});
    EXPECT_TRUE(Err_BondValence) << c.line;
    EXPECT_EQ(Err_BondValence_Mess, c.message);
  }
}

TEST(BondValencePairs, MissingSpecies) {
  Init_Err_BondValence();
  BV_Atom_List_Type A = ions({{"Xx", 3.0f}, {"O", -2.0f}});
  Set_Species_Table(A);
  Set_Species_BVS_Table(A);
  EXPECT_EQ(Err_BondValence_Mess, " Cation not found on the internal list: XX+3");
  Init_Err_BondValence();
  // Parameters given for the pair stand in for the missing table row, so the same list is now
  // accepted. Cations come first, hence pair (0, 1).
  Set_Species_BVS_Table(A, 1, {"XX+3 O-2 2.0 0.4"});
  EXPECT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  EXPECT_FLOAT_EQ(Pair_BV_d0(0, 1), 2.0f);

  Init_Err_BondValence();
  // The energy-landscape rows hold one set of values per cation, matching the oxide cells, so a
  // fluoride is refused by its anion.
  BV_Atom_List_Type F = ions({{"Li", 1.0f}, {"F", -1.0f}});
  Set_Species_Table(F);
  Set_Species_BVEL_Table(F);
  EXPECT_EQ(Err_BondValence_Mess, " Anion not found on the internal list: F-1 ");
  Init_Err_BondValence();
  // This list never went through Set_Species_Table and therefore has zero species, which is
  // refused before any pair is filled.
  BV_Atom_List_Type E;
  Set_Species_BVS_Table(E);
  EXPECT_EQ(Err_BondValence_Mess, " The number of different species is zero, tables cannot be set");
}

TEST(BondValencePairs, EnergyLandscapeFromTableAndFromSoftParameters) {
  Init_Err_BondValence();
  BV_Atom_List_Type A = ions({{"Pt", 2.0f}, {"W", 6.0f}, {"H", 1.0f}, {"O", -2.0f}});
  Set_Species_Table(A);
  Set_Species_BVEL_Table(A);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const int o = species_of(A, "O-2 ") - 1;
  // Keys are four characters wide, so "W+6 " and "H+1 " carry a trailing blank. The values are
  // read back once with the cation first and once with the anion first.
  struct Row {
    const char* key;
    float D0, Rmin;
  } rows[] = {{"PT+2", 2.14999f, 1.80179f}, {"W+6 ", 1.84267f, 1.77713f}, {"H+1 ", 1.8858f, 1.12768f}};
  for (const auto& r : rows) {
    const int c = species_of(A, r.key) - 1;
    EXPECT_FLOAT_EQ(Pair_BVEL_D0(c, o), r.D0) << r.key;
    EXPECT_FLOAT_EQ(Pair_BVEL_Rmin(o, c), r.Rmin) << r.key;
  }
  // the soft route derives the same depths and minima, d-block cations included
  Set_Species_BVEL_Table(A, std::nullopt, {}, true);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  for (const auto& r : rows) {
    const int c = species_of(A, r.key) - 1;
    // These values are calculated and not copied from a row, hence the tolerance of 2e-4 in place
    // of a float comparison.
    EXPECT_NEAR(Pair_BVEL_D0(c, o), r.D0, 2e-4) << r.key;
    EXPECT_NEAR(Pair_BVEL_Rmin(c, o), r.Rmin, 2e-4) << r.key;
    EXPECT_EQ(Pair_Ref(c, o), 33);
  }
  // The soft route needs the atomic properties for its calculation and must free them when it is
  // done.
  EXPECT_TRUE(TELK_Bond_Valence_Tables::Atomic_Prop_Table.empty());

  // a soft cell without coordination number counts 6; alpha = 1/b
  BV_Atom_List_Type S = ions({{"Ag", 1.0f}, {"Se", -2.0f}});
  Set_Species_Table(S);
  Set_Species_BVEL_Table(S, std::nullopt, {}, true);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  EXPECT_FLOAT_EQ(Pair_BVEL_Nc(0, 1), 6.0f);
  EXPECT_FLOAT_EQ(Pair_BVEL_R0(0, 1), 2.17409f);
  // b of this cell is 0.385, so alpha comes out near 2.597.
  EXPECT_FLOAT_EQ(Pair_BVEL_Alpha(0, 1), 1.0f / 0.385f);
  EXPECT_FLOAT_EQ(Pair_BVEL_Rcut(0, 1), 5.0f);

  // given energy-landscape lines
  Set_Given_BVEL_Pairs(S, 1, {"SE-2 AG+1 4 2.1 6 0.5 2.4 2.2"});
  // Six numbers follow the two names, with D0 the fourth and alpha the last. The anion may come
  // first. Dropping one number, as in the next call, makes the line incomplete and it is refused.
  EXPECT_FLOAT_EQ(Pair_BVEL_D0(1, 0), 0.5f);
  EXPECT_FLOAT_EQ(Pair_BVEL_Alpha(0, 1), 2.2f);
  Set_Given_BVEL_Pairs(S, 1, {"SE-2 AG+1 4 2.1 6 0.5 2.4"});
  EXPECT_EQ(Err_BondValence_Mess, "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided");
}

// ---- sums and costs ------------------------------------------------------------

TEST(BondValenceSums, RockSaltReportAndSummary) {
  test_support::TempDir dir("telk_bvs");
  Init_Err_BondValence();
  auto s = rock_salt();
  // The group multiplicity is passed because make_structure stores occupancies as Mult / M, and
  // this call turns them back into full sites.
  Set_Species_Table(s.bv, s.sg.General_Multip);
  Set_Species_BVS_Table(s.bv);
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const float d0 = Pair_BV_d0(0, 1), b = Pair_BV_b(0, 1);
  // Each ion has six equal bonds, so its sum has a closed form: with d0 = 2.15 and b = 0.37, 6 *
  // exp(-0.67 / 0.37) is about 0.981.
  const float bvs = 6.0f * std::exp((d0 - 2.82f) / b);
  std::ostringstream out;
  // The detailed report goes to the stream, and the summary to a file named from the last argument
  // plus "_sum.bvs".
  Calc_BVS(s.bv, &out, std::nullopt, {}, dir.file("nacl"));
  ASSERT_FALSE(Err_BondValence) << Err_BondValence_Mess;
  const std::string rep = out.str();
  EXPECT_NE(rep.find(" Coordination number:     6      Eff.Coor. number:  6.00  for atom: Na1"), std::string::npos);
  // The expected number is printed with the report's own width and precision, so the comparison is
  // made on the rounded text.
  char sums[80];
  std::snprintf(sums, sizeof sums, "Sums: %8.3f(", bvs);
  EXPECT_NE(rep.find(sums), std::string::npos) << rep;
  // both sites deviate by |bvs - 1| with weight 4 of 8 atoms in the cell
  char gii[20];
  // The weighted mean equals the common deviation, (4 * 0.0189 + 4 * 0.0189) / 8 = 0.0189, which
  // prints as 1.89 /100.
  std::snprintf(gii, sizeof gii, "%7.2f /100", std::abs(bvs - 1.0f) * 100.0f);
  const std::string sum = slurp(dir.file("nacl_sum.bvs"));
  EXPECT_NE(sum.find("  Title: Summary of Bond-Valence calculations for file: " + dir.file("nacl") + ".tkr"),
            std::string::npos);
  EXPECT_NE(sum.find("    Na1       6.00  2.8200(   0)"), std::string::npos) << sum;
  EXPECT_NE(sum.find("GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =" + std::string(gii)),
            std::string::npos)
      << sum;
  EXPECT_NE(rep.find("   Type  1: NA+1 with type  2: CL-1 d0= 2.150    B0= 0.370   => Reference: Brese and O'Keeffe, (1991), Acta Cryst. B47, 192-197 (extrapolated)\n"),
            std::string::npos);
}

TEST(BondValenceSums, SameSignNeverBondsAndRadiusLimitCounts) {
  Init_Err_BondValence();
  auto s = rock_salt();
  Set_Species_Table(s.bv, s.sg.General_Multip);
  Set_Species_BVS_Table(s.bv);
  // radius sum x 1.2 just below 2.82: Na loses its bonds
  s.bv.Species_Radius[0] = 2.82f / 1.2f - s.bv.Species_Radius[1] - 0.001f;
  std::ostringstream out;
  test_support::TempDir dir("telk_bvs");
  Calc_BVS(s.bv, &out, std::nullopt, {}, dir.file("x"));
  // The limit is now (2.35 - 0.001) * 1.2 = 2.8188, so the six Cl at 2.82 drop out. The twelve Na
  // at 3.988 are within the search distance of 4.1, yet they count as no bond either, which leaves
  // Na without coordination.
  EXPECT_NE(out.str().find(" => Warning!! atom: Na1                  is non-coordinated"), std::string::npos);
}

TEST(BondValenceSums, RefusesWhatIndicesWouldDivideBy) {
  test_support::TempDir dir("telk_bvs");
  Init_Err_BondValence();
  auto s = rock_salt();
  Set_Species_Table(s.bv, s.sg.General_Multip);
  Set_Species_BVS_Table(s.bv);
  auto bad = s.bv;
  // The copy is spoiled and s.bv stays intact for the second half. The GII sums divide by this
  // number, so zero must be refused.
  bad.N_Atoms_UCell = 0.0f;
  Calc_BVS(bad, nullptr, std::nullopt, {}, dir.file("z"));
  EXPECT_TRUE(Err_BondValence);
  EXPECT_NE(Err_BondValence_Mess.find("N_Atoms_UCell"), std::string::npos);
  // No summary file may appear, so the refusal has to come before the file is opened.
  EXPECT_FALSE(std::filesystem::exists(dir.file("z_sum.bvs")));
  // Starting from -1 shows that a refused call still writes its result, namely 0.
  float cost = -1;
  BVS_Cost(bad, cost);
  EXPECT_TRUE(Err_BondValence);
  EXPECT_EQ(cost, 0.0f);
  bad = s.bv;
  // Species numbers start at 1, so 0 marks an atom without a species; less one it would index
  // before the start of the pair tables.
  Species_Index(bad.Atoms[1]) = 0;
  Calc_BVS(bad, nullptr);
  EXPECT_EQ(Err_BondValence_Mess, " The Atom Cl1 has no species: build the species table first");
}

TEST(BondValenceCosts, InstabilityRepulsionAndCoulomb) {
  Init_Err_BondValence();
  auto s = rock_salt();
  Set_Species_Table(s.bv, s.sg.General_Multip);
  Set_Species_BVS_Table(s.bv);
  const float d0 = Pair_BV_d0(0, 1), b = Pair_BV_b(0, 1);
  // The deviation is about 0.981 - 1 = -0.019 for both ions, which makes the cost near 1.89. dd
  // below is the like-ion distance, 5.64 / sqrt(2) = 3.988.
  const float r1 = 6.0f * std::exp((d0 - 2.82f) / b) - 1.0f;
  const float rNa = s.bv.Species_Radius[0], rCl = s.bv.Species_Radius[1];
  const float dd = 5.64f / std::sqrt(2.0f);
  float cost = 0, rep = 0;
  BVS_Cost(s.bv, cost, &rep);
  EXPECT_NEAR(cost, std::abs(r1) * 100.0f, 1e-3);
  // Twelve like-charged neighbours per site each add (0.8 * sum of radii / distance)^18. The
  // opposite ions contribute nothing to this term.
  const double rep_ref = 12 * std::pow(0.8 * 2 * rNa / dd, 18) + 12 * std::pow(0.8 * 2 * rCl / dd, 18);
  EXPECT_NEAR(rep, rep_ref, 1e-5 * rep_ref);
  EXPECT_FLOAT_EQ(s.bv.Atoms[0].Free_Var[2], 6.0f);
  // The last flag asks for the RMS form, which equals the mean here because both sites deviate
  // equally.
  BVS_Cost(s.bv, cost, nullptr, true);
  EXPECT_NEAR(cost, std::abs(r1) * 100.0f, 1e-3);
  // an atom marked in its fifth spare real is left out of BVS_Cost only
  s.bv.Atoms[0].Free_Var[4] = 0.5f;
  BVS_Cost(s.bv, cost, &rep);
  // The divisor stays at the 8 atoms of the cell while Cl alone contributes 4, so the cost halves.
  // The Na repulsion term disappears as well.
  EXPECT_NEAR(cost, std::abs(r1) * 50.0f, 1e-3);
  EXPECT_NEAR(rep, 12 * std::pow(0.8 * 2 * rCl / dd, 18), 1e-5 * rep_ref);
  float coul = 0;
  BVS_Coulomb_Cost(s.bv, cost, coul);
  EXPECT_NEAR(cost, std::abs(r1) * 100.0f, 1e-3);
  // The Coulomb part has 12 like-charged pairs of unit charge for each of two sites, 24 / dd in
  // all. Its repulsion uses the full radius sum, without the 0.8 of BVS_Cost.
  const double coul_ref = 24 * (1.0 / dd) + 12 * std::pow(2 * rNa / dd, 18) + 12 * std::pow(2 * rCl / dd, 18);
  EXPECT_NEAR(coul, coul_ref, 1e-5 * coul_ref);
  // sums equal to the charges give a zero RMS cost
  Pair_BV_d0(0, 1) = Pair_BV_d0(1, 0) = 2.82f + b * std::log(1.0f / 6.0f);
  // Na is counted again, so the zero below covers both sites. The d0 just set, 2.82 - 0.37 * ln 6
  // = 2.157, makes six bonds add up to exactly one charge.
  s.bv.Atoms[0].Free_Var[4] = 0.0f;
  BVS_Cost(s.bv, cost, nullptr, true);
  EXPECT_NEAR(cost, 0.0f, 1e-3);
}
