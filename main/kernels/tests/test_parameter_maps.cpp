#include <gtest/gtest.h>

#include <vector>

#include "main/codes/refinement_codes.h"
#include "main/kernels/parameter_maps.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;

// Mn (atom 1): x parameter 5, Biso 3, Rx 6; O (atom 2): Biso 3 with
// multiplier 2; the phase's scale parameter 1 and its U parameter 3; the first
// populations of domains 1 and 2 parameter 4 (multipliers 1 and -1), domain 3
// the remainder; the background parameter 2; nothing uses parameter 7.
class DomainCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("mag_domain_codes.pcr"));
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    Main_Codes::Decode_Refinement_Codes(m);
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    ASSERT_EQ(m.Phase(1).Dom_Set, 1);
    ASSERT_EQ(m.Mag_Domain_Set[0].N_Dom, 3);
    for (int i = 1; i <= npar; ++i) m.Arrays.ILI[static_cast<std::size_t>(i - 1)] = i;
  }
  struct Map {
    std::vector<int> counts, atoms, phases, domains;
    bool ok = false;
  };
  Map map(std::size_t length = 2 * npar) {
    Map r{std::vector<int>(npar, -9), std::vector<int>(length, -9), std::vector<int>(length, -9),
          std::vector<int>(length, -9)};
    r.ok = SK::Map_Parameter_Places(m, 1, 1, m.Phase(1).Nat, m.Atom_Offset(1), npar, r.counts, r.atoms, r.phases,
                                    r.domains);
    return r;
  }
  // The model's value at a place of a list.
  float value(char list, int code) {
    if (list == 'a') return m.Atom(code / 65).Slots.Par(code % 65);
    if (list == 'p') return m.In_Pattern(1, 1).Slots.Par(code);
    const auto& set = m.Mag_Domain_Set[0];
    const int nd = set.N_Dom;
    return code <= nd ? set.Dom_Pop[static_cast<std::size_t>(code - 1)][0]
                      : set.Dom_Pop[static_cast<std::size_t>(code - nd - 1)][1];
  }
  // The first place of parameter i by its map.
  float first_value(const Map& r, int i) {
    const int c = r.counts[static_cast<std::size_t>(i - 1)];
    const auto at = static_cast<std::size_t>(i - 1);
    if (c > 0) return value('a', r.atoms[at]);
    return r.phases[at] != 0 ? value('p', r.phases[at]) : value('d', r.domains[at]);
  }
  void set(int number, float v) { ASSERT_TRUE(SK::Set_Phase_Parameter(m, 1, 1, m.Atom_Offset(1), m.Phase(1).Nat, number, v)); }
  static constexpr int npar = 7;
  Control_File_Model m;
};

TEST_F(DomainCodes, MapListsAtomPlacesFirstThenPhaseThenDomains) {
  // The second population of domain 2 given parameter 7: coded Nd + 2.
  m.Mag_Domain_Set[0].Dom_Pop_Num[1][1] = 7;
  m.Mag_Domain_Set[0].Dom_Pop_Code[1][1] = 1.0f;
  const Map r = map();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.counts, (std::vector<int>{-1, 0, 2, -2, 1, 1, -1}));
  EXPECT_EQ(r.phases[0], 1);                    // the scale
  EXPECT_EQ(r.atoms[2], 65 + 4);                // Mn Biso; the U slot is not listed
  EXPECT_EQ(r.atoms[7], 130 + 4);               // O Biso, first overflow entry (npar + 1)
  EXPECT_EQ(r.domains[3], 1);                   // domain 1, then domain 2 in overflow entry npar + 2
  EXPECT_EQ(r.domains[8], 2);
  EXPECT_EQ(r.atoms[4], 65 + 1);                // Mn x
  EXPECT_EQ(r.domains[6], 3 + 2);
  EXPECT_FLOAT_EQ(value('a', r.atoms[5]), 1.5f);  // Mn Rx
  // Nothing else is written: parameter 2's entries, the other lists' entries
  // of each parameter, unused overflow.
  const std::vector<int> atoms{0, 0, 69, 0, 66, r.atoms[5], 0, 134, 0, 0, 0, 0, 0, 0};
  const std::vector<int> phases{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<int> domains{0, 0, 0, 1, 0, 0, 5, 0, 2, 0, 0, 0, 0, 0};
  EXPECT_EQ(r.atoms, atoms);
  EXPECT_EQ(r.phases, phases);
  EXPECT_EQ(r.domains, domains);
}

TEST_F(DomainCodes, SetMovesEveryPlaceByItsMultiplierAndMapFindsTheValue) {
  set(3, 0.5f);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Par(4), 0.5f);
  EXPECT_FLOAT_EQ(m.Atom(2).Slots.Par(4), 0.45f + 2 * 0.2f);  // multiplier 2
  EXPECT_FLOAT_EQ(m.Arrays.DERIV[2], 0.3f);
  EXPECT_FLOAT_EQ(m.Arrays.SHF[2], 0.2f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(3), 0.05f + 0.2f);  // U, though the map lists atoms only
  set(4, 0.6f);
  EXPECT_FLOAT_EQ(m.Mag_Domain_Set[0].Dom_Pop[0][0], 0.6f);
  EXPECT_FLOAT_EQ(m.Mag_Domain_Set[0].Dom_Pop[1][0], 0.2f);  // multiplier -1
  EXPECT_FLOAT_EQ(m.Mag_Domain_Set[0].Dom_Pop[2][0], 0.2f);  // not refined
  // Every parameter the phase uses: the value set is at its mapped place,
  // and gathered from there.
  const Map r = map();
  for (int i : {1, 3, 4, 5, 6}) {
    set(i, 0.125f * i);
    EXPECT_FLOAT_EQ(first_value(r, i), 0.125f * i) << i;
  }
  SK::Gather_Phase_Parameters(m, 1, 1, m.Atom_Offset(1), m.Phase(1).Nat);
  for (int i = 1; i <= npar; ++i) {
    const bool used = r.counts[static_cast<std::size_t>(i - 1)] != 0;
    EXPECT_EQ(m.Arrays.IANA[static_cast<std::size_t>(i - 1)], used ? 1 : 0) << i;
    if (used) {
      EXPECT_FLOAT_EQ(m.Arrays.DVX[static_cast<std::size_t>(i - 1)], 0.125f * i) << i;
    }
  }
}

TEST_F(DomainCodes, NumberZeroAndShortListsChangeNothingOutside) {
  // Number 0 would match every place not refined.
  const float x = m.Atom(2).Slots.Par(1), pop = m.Mag_Domain_Set[0].Dom_Pop[2][0];
  EXPECT_FALSE(SK::Set_Phase_Parameter(m, 1, 1, 0, 2, 0, 9.0f));
  EXPECT_FALSE(SK::Set_Phase_Parameter(m, 1, 1, 0, 2, m.Dims.MaxPARAM + 1, 9.0f));
  EXPECT_FLOAT_EQ(m.Atom(2).Slots.Par(1), x);
  EXPECT_FLOAT_EQ(m.Mag_Domain_Set[0].Dom_Pop[2][0], pop);
  // An ILI entry 0 names no places.
  m.Arrays.ILI[1] = 0;
  EXPECT_EQ(map().counts[1], 0);
  // Lists without room for overflow: their first places only, counts whole.
  const Map r = map(npar);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.counts[2], 2);
  EXPECT_EQ(r.atoms[2], 69);
}

}  // namespace
