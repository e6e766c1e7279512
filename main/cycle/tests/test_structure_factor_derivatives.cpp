#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/cycle/structure_factor_derivatives.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;
namespace CSF = Cycle_Structure_Factor;

using H = std::array<float, 3>;
const std::vector<H> indices{{1, 0, 1}, {1, 2, 3}, {2, 1, 1}, {0, 4, 0}, {3, 1, 2}, {1, 1, 5}, {2, 3, 1}};

// The five-atom X-ray phase (Ca, Ti, O, O, Fe with its f'') in Pnma, or in
// the acentric P 21 21 21, with one reflection row per index.
class FiveAtoms : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(TELK_SOURCE_DIR) + "/main/kernels/tests/data/pnma-x.pcr");
    std::stringstream text;
    text << in.rdbuf();
    std::string pcr = text.str();
    pcr.replace(pcr.find("P n m a   "), 10, std::string(GetParam()) + std::string(10 - std::string(GetParam()).size(), ' '));
    pcr_test::read_text(m, pcr);
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    m.Phase(1).Phase_Atoms_Refined = true;
    m.Pattern(1).Fou = 1;  // the main kernel writes its phase angles
    auto& tab = m.Reflections.emplace_back();
    for (const H& h : indices) {
      Run_Model::Reflection_Row r;
      r.Phase = 1, r.H = {int(h[0]), int(h[1]), int(h[2])}, r.H_Eff = h;
      tab.Rows.push_back(r);
    }
    tab.NREF = {static_cast<int>(tab.Rows.size())};
  }
  float s2(const H& h) const {
    const auto& G = m.Phase(1).Cell_Rec.GR;
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += h[i] * G[i][j] * h[j];
    return q / 4.0f;
  }
  int all_ops() const { return static_cast<int>(m.Phase(1).SpG.SymOp.size()); }
  SK::Nuclear_Parts full(int row, const H& h, std::vector<float>* d = nullptr, int mode = 1) {
    return CSF::Structure_Factor_With_Derivatives(m, 1, row, 1, all_ops(), m.Phase(1).Nat, 0, mode, h, s2(h),
                                                  d ? std::span<float>(*d) : std::span<float>());
  }
  Run_Model::Reflection_Row& row(int r) { return m.Reflections[0].Rows[static_cast<std::size_t>(r)]; }
  Control_File_Model m;
};

// The main kernel sums the reduced list times the phase's multiplier; over
// the whole list the routine gives the same A, B, F^2 and phase angle, for
// X-rays and electrons and both intensity forms.
TEST_P(FiveAtoms, AgreesWithTheMainKernel) {
  for (int radiation : {0, 4})
    for (bool single : {false, true}) {
      m.In_Pattern(1, 1).Jtyp = radiation;
      m.In_Pattern(1, 1).Irf = single ? 4 : 0;
      for (int r = 0; r < static_cast<int>(indices.size()); ++r) {
        const H& h = indices[static_cast<std::size_t>(r)];
        const float F2 = SK::Sf_Nuclear(m, 1, r, 1, h, s2(h), !single).F2;
        const float A = row(r).ASFA, B = row(r).BSFA, phase = row(r).FHASEN;
        row(r).ASFA = row(r).BSFA = row(r).FHASEN = -7.0f;
        const auto out = full(r, h);
        const std::string what = std::string(GetParam()) + " radiation " + std::to_string(radiation) + " single " +
                                 std::to_string(single) + " row " + std::to_string(r);
        const float F = std::sqrt(F2);
        EXPECT_NEAR(out.F2, F2, 2e-5f * F2 + 1e-4f) << what;
        EXPECT_NEAR(row(r).ASFA, A, 2e-5f * F + 1e-4f) << what;
        EXPECT_NEAR(row(r).BSFA, B, 2e-5f * F + 1e-4f) << what;
        EXPECT_FLOAT_EQ(out.A, row(r).ASFA);
        if (F > 1e-2f) {
          EXPECT_NEAR(std::remainder(row(r).FHASEN - phase, 6.2831855f), 0.0f, 1e-3f) << what;
        }
        EXPECT_FLOAT_EQ(row(r).FHASEN, out.Phase);
      }
    }
}

// Every derivative against central differences of the F^2 computed: both
// intensity forms, multipliers of either sign and size, an occupancy of 0.
TEST_P(FiveAtoms, DerivativesAreThoseOfTheF2Computed) {
  for (int i = 1; i <= 5; ++i) {
    auto& sl = m.Atom(i).Slots;
    sl.Par(13) = 0.002f * i, sl.Par(14) = 0.001f, sl.Par(15) = 0.003f, sl.Par(16) = 0.0005f, sl.Par(17) = -0.0004f,
    sl.Par(18) = 0.0002f;
  }
  m.Atom(5).Slots.Par(5) = 0.0f;
  const std::vector<int> slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  int num = 0;
  for (int i = 1; i <= 5; ++i)
    for (int s : slots) m.Atom(i).Slots.Num(s) = ++num, m.Atom(i).Slots.Code(s) = s == 2 ? -2.0f : s == 4 ? 0.5f : 1.0f;
  for (bool single : {false, true}) {
    m.In_Pattern(1, 1).Irf = single ? 4 : 0;
    for (const H& h : {H{1, 2, 3}, H{2, 1, 1}, H{3, 1, 2}}) {
      std::vector<float> d(static_cast<std::size_t>(num), 0.0f);
      const double F2 = full(-1, h, &d).F2;
      for (int i = 1; i <= 5; ++i)
        for (int s : slots) {
          auto& sl = m.Atom(i).Slots;
          const float v = sl.Par(s), mult = sl.Code(s);
          const float e = s >= 13 ? 2e-4f : s >= 4 ? 2e-2f : 1e-3f;
          sl.Par(s) = v + mult * e;
          const double up = full(-1, h).F2;
          sl.Par(s) = v - mult * e;
          const double dn = full(-1, h).F2;
          sl.Par(s) = v;
          const double fd = (up - dn) / (2 * e);
          EXPECT_NEAR(d[static_cast<std::size_t>(sl.Num(s) - 1)], fd, 2e-2 * std::fabs(fd) + 1e-6 * F2 / e)
              << GetParam() << " atom " << i << " slot " << s << " single " << single;
        }
    }
  }
  // Mode 0: no beta derivatives; |Cry| 2: none at all.
  std::vector<float> d(static_cast<std::size_t>(num), 0.0f);
  full(-1, H{1, 2, 3}, &d, 0);
  EXPECT_EQ(d[5], 0.0f);
  EXPECT_NE(d[0], 0.0f);
  m.Cry = 2;
  std::fill(d.begin(), d.end(), 0.0f);
  full(-1, H{1, 2, 3}, &d);
  EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](float x) { return x == 0.0f; }));
}

// Irf 3: the row's stored parts are added to A_r and B_r and kept.
TEST_P(FiveAtoms, StoredPartsAreAddedAndKept) {
  const H h{1, 2, 3};
  const auto plain = full(-1, h);
  m.In_Pattern(1, 1).Irf = 3;
  row(1).ASFA = 1.5f, row(1).BSFA = -0.75f;
  const auto out = full(1, h);
  EXPECT_NEAR(out.A, plain.A + 1.5f, 1e-4f);
  EXPECT_NEAR(out.B, plain.B - 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(row(1).ASFA, 1.5f);
  EXPECT_FLOAT_EQ(row(1).BSFA, -0.75f);
}

INSTANTIATE_TEST_SUITE_P(Groups, FiveAtoms, ::testing::Values("P n m a", "P 21 21 21"));

}  // namespace
