#include <gtest/gtest.h>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/preliminary.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using Run_Model::Control_File_Model;

// Standard atomic weights: Si 28.0855, C 12.0107, Zn 65.38 (65.409 in older tables).
TEST(CellMass, FullSitesOfTheTwoPhaseFixture) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("SiC_Zn.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  TELK_Scattering_Chemical_Tables::Set_Chem_Info();
  setup_test::Listing_Files files;
  float mass = 0.0f, atz = 0.0f;
  // SiC, F-43m: Si at 4a and C at 4c, each with the full occupancy 1/24 (as 0.04167).
  Prelim_Setup::Write_Atomic_Masses(m, 1, mass, atz, true);
  EXPECT_EQ(m.Atom(1).Mult, 4);
  EXPECT_EQ(m.Atom(2).Mult, 4);
  const float c = 96.0f * 0.04167f / 4.0f;
  EXPECT_NEAR(m.Phase(1).Occ_Normaliser, c, 1e-5f);
  EXPECT_NEAR(mass, 4.0f * (28.0855f + 12.0107f), 0.05f);
  EXPECT_NEAR(atz, c * c * mass, 1e-3f);
  // Zn, P63/mmc: Zn at 2c with 0.08333 of 24 operators.
  Prelim_Setup::Write_Atomic_Masses(m, 2, mass, atz);
  EXPECT_EQ(m.Atom(3).Mult, 2);
  EXPECT_NEAR(m.Atom(3).Chem_Occ, 1.0f, 1e-4f);  // normalised by the first site
  EXPECT_NEAR(mass, 2.0f * 65.38f, 0.1f);  // tables of 65.38 and 65.41 both pass
  EXPECT_NEAR(atz, mass * m.Phase(2).Occ_Normaliser * m.Phase(2).Occ_Normaliser, 1e-3f);
  // The element from the species: charge signs and magnetic prefixes.
  struct Case {
    const char* typ;
    int nt;
    float mass;
  } cases[] = {{"O-2", 0, 15.999f}, {"MFE3", 1, 55.845f}, {"XX", 0, 0.0f}};
  for (const auto& k : cases) {
    m.Atom(3).Atom_Typ = k.typ;
    m.Atom(3).N_type = k.nt;
    Prelim_Setup::Write_Atomic_Masses(m, 2, mass, atz);
    EXPECT_NEAR(mass, 2.0f * k.mass, 0.01f) << k.typ;
  }
  const auto out = files.out();
  EXPECT_TRUE(setup_test::contains(out, "      -> Atom: SI  ,  Chemical element: SI  Atomic Mass:    28.0855"));
  EXPECT_EQ(out.size(), 2u);  // one line per atom of the listed phase only
}

}  // namespace
