#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;

class PnmaKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  float f2(const std::array<float, 3>& h, bool mean, std::vector<float>* d = nullptr) {
    const auto& G = m.Phase(1).Cell_Rec.GR;
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += h[i] * G[i][j] * h[j];
    return SK::Sf_Nuclear(m, 1, -1, 1, h, q / 4.0f, mean, d ? std::span<float>(*d) : std::span<float>()).F2;
  }
  void kept_rows_against_full(bool at_once);
  Control_File_Model m;
};

TEST_F(PnmaKernel, SpeciesAreSharedAndCarryTheirAnomalousTerms) {
  const auto& t = m.Scattering.Pattern[0];
  EXPECT_EQ(t.Nspe, 4);  // Ca+2, Ti+4, O (twice), Fe
  const auto& sp = m.Scattering.Atom[0];
  EXPECT_EQ(sp[2][0], sp[3][0]);
  const auto& fe = t.Species[static_cast<std::size_t>(sp[4][0] - 1)];
  EXPECT_EQ(fe.Spe_Symb, "fe");
  EXPECT_FLOAT_EQ(fe.Form_Coef[10], 26.0f);
  EXPECT_GT(fe.Dfpp, 0.0f);
}

TEST_F(PnmaKernel, UnknownSpeciesStops) {
  m.Atom(2).Atom_Typ = "Xx";
  SK::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess, " Some scattering coefficients NOT FOUND: atom Ti, type Xx");
}

// Every atom parameter's derivative, both intensity forms, with multipliers,
// against central differences; including an occupancy of 0.
TEST_F(PnmaKernel, DerivativesAreThoseOfTheF2Computed) {
  for (int i = 1; i <= 5; ++i) {
    auto& a = m.Atom(i);
    a.N_type = 2;
    a.Slots.Par(13) = 0.002f * i, a.Slots.Par(14) = 0.001f, a.Slots.Par(15) = 0.003f, a.Slots.Par(16) = 0.0005f;
    a.Slots.Par(17) = -0.0004f, a.Slots.Par(18) = 0.0002f;
  }
  m.Atom(5).Slots.Par(5) = 0.0f;  // derivative at zero occupancy
  const std::vector<int> slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  int num = 0;
  for (int i = 1; i <= 5; ++i)
    for (int s : slots) {
      m.Atom(i).Slots.Num(s) = ++num;
      m.Atom(i).Slots.Code(s) = (s == 2 ? -2.0f : 1.0f);
    }
  for (bool mean : {false, true})
    for (const std::array<float, 3>& h : {std::array<float, 3>{1, 2, 3}, std::array<float, 3>{2, 1, 1}}) {
      std::vector<float> d(static_cast<std::size_t>(num), 0.0f);
      const double F2 = f2(h, mean, &d);
      for (int i = 1; i <= 5; ++i)
        for (int s : slots) {
          auto& sl = m.Atom(i).Slots;
          const float v = sl.Par(s), mult = sl.Code(s);
          const float e = s >= 13 ? 2e-4f : s >= 4 ? 2e-2f : 1e-3f;
          sl.Par(s) = v + mult * e;
          const double up = f2(h, mean);
          sl.Par(s) = v - mult * e;
          const double dn = f2(h, mean);
          sl.Par(s) = v;
          const double fd = (up - dn) / (2 * e);
          const float an = d[static_cast<std::size_t>(sl.Num(s) - 1)];
          // Float rounding of F^2 over the step, and the curvature over it.
          EXPECT_NEAR(an, fd, 2e-2 * std::fabs(fd) + 1e-6 * F2 / e)
              << "atom " << i << " slot " << s << " mean " << mean << " h " << h[0] << h[1] << h[2];
        }
    }
}

// Value passes over kept rows give the bits of the kernel without the
// cache, whatever changed since the pass before (one atom or several, a move
// undone, B, occupancy, betas, operators taken, a species, the intensity
// form, the phase angles written, sines summed, or nothing), whichever atom
// of the order moved.
// Passes over kept rows after each change of a table of changes, row by row
// or (`at_once`) all rows of the phase at once: each row gives the bits of a
// full evaluation.
void PnmaKernel::kept_rows_against_full(bool at_once) {
  auto& tab = m.Reflections.emplace_back();
  for (const std::array<int, 3>& h : {std::array<int, 3>{1, 0, 1}, {1, 2, 3}, {2, 1, 1}, {0, 4, 0}, {3, 1, 2}, {1, 1, 5}}) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.H = h, r.H_Eff = {float(h[0]), float(h[1]), float(h[2])};
    tab.Rows.push_back(r);
  }
  tab.NREF = {static_cast<int>(tab.Rows.size())};
  m.Phase(1).Phase_Atoms_Refined = false;
  const auto x = [&](int i) -> float& { return m.Atom(i).Slots.Par(1); };
  const float x2 = x(2);
  const std::vector<std::pair<const char*, std::function<void()>>> steps{
      {"first pass", [] {}},
      {"nothing changed", [] {}},
      {"one atom moved", [&] { x(2) += 0.013f; }},
      {"the move undone", [&] { x(2) = x2; }},
      {"two atoms moved", [&] { x(1) -= 0.02f, m.Atom(4).Slots.Par(3) += 0.031f; }},
      {"B", [&] { m.Atom(3).Slots.Par(4) = 1.7f; }},
      {"occupancy", [&] { m.Atom(5).Slots.Par(5) = 0.25f; }},
      {"betas", [&] { m.Atom(4).N_type = 2, m.Atom(4).Slots.Par(13) = 0.004f, m.Atom(4).Slots.Par(16) = -0.001f; }},
      {"operators taken", [&] { m.Atom(1).In_Fin = {1, 3}; }},
      {"a species", [&] { m.Scattering.Pattern[0].Species[0].Dfp += 0.5f; }},
      {"moved after the species", [&] { x(3) += 0.2f; }},
      {"phase angles written", [&] { m.Pattern(1).Fou = 1; }},
      {"moved with the angles written", [&] { x(5) -= 0.07f; }},
      {"the last atom moved", [&] { m.Atom(5).Slots.Par(2) += 0.011f; }},
      {"a later atom moved", [&] { x(4) += 0.021f; }},
      {"then an earlier one", [&] { x(2) -= 0.017f; }},
      {"the first atom moved", [&] { m.Atom(1).Slots.Par(3) -= 0.009f; }},
      {"sines summed", [&] { m.Phase(1).Cen = 1; }},
      {"moved with the sines", [&] { x(3) += 0.05f; }},
      {"and moved back", [&] { x(3) -= 0.05f; }},
      {"moved away again", [&] { x(3) += 0.05f; }},
      {"back once more", [&] { x(3) -= 0.05f; }},
      {"back and another moved", [&] { x(3) += 0.05f; }},
      {"that one back with the first", [&] { x(3) -= 0.05f, m.Atom(2).Slots.Par(2) -= 0.004f; }},
      {"B back", [&] { m.Atom(3).Slots.Par(4) = 1.2f; }},
  };
  SK::Nuclear_Cache c;
  int n = 0;
  for (const auto& [what, change] : steps) {
    change();
    const bool mean = n++ % 3 != 2;
    SK::Begin_Pass(m, 1, 0, c);
    // Rows left out of some passes (a window) come back after changes.
    const std::string_view w(what);
    const auto left_out = [&](int r) {
      return (w == "two atoms moved" && r % 2 == 1) || ((w == "moved away again" || w == "back once more") && r < 2);
    };
    std::vector<int> rows;
    std::vector<float> s2;
    for (int r = 0; r < static_cast<int>(tab.Rows.size()); ++r) {
      if (left_out(r)) continue;
      const auto& h = tab.Rows[static_cast<std::size_t>(r)].H_Eff;
      const auto& G = m.Phase(1).Cell_Rec.GR;
      float q = 0.0f;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += h[i] * G[i][j] * h[j];
      rows.push_back(r), s2.push_back(q / 4.0f);
    }
    std::vector<float> F2(rows.size());
    if (at_once) SK::Sf_Nuclear_Values(m, 1, 1, rows, s2, mean, c, F2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = rows[i];
      const auto& h = tab.Rows[static_cast<std::size_t>(r)].H_Eff;
      const auto& row = tab.Rows[static_cast<std::size_t>(r)];
      const auto kept = at_once ? SK::Nuclear_Parts{} : SK::Sf_Nuclear(m, 1, r, 1, h, s2[i], mean, {}, &c);
      const float asfa = row.ASFA, bsfa = row.BSFA, angle = row.FHASEN;
      const auto full = SK::Sf_Nuclear(m, 1, r, 1, h, s2[i], mean);
      EXPECT_EQ(at_once ? F2[i] : kept.F2, full.F2) << what << ", row " << r;
      if (!at_once) {
        EXPECT_EQ(kept.A, full.A) << what << ", row " << r;
        EXPECT_EQ(kept.B, full.B) << what << ", row " << r;
        EXPECT_EQ(kept.Phase, full.Phase) << what << ", row " << r;
      }
      EXPECT_EQ(asfa, row.ASFA) << what << ", row " << r;
      EXPECT_EQ(bsfa, row.BSFA) << what << ", row " << r;
      EXPECT_EQ(angle, row.FHASEN) << what << ", row " << r;
    }
  }
}

// A fixed contribution read for a row (Irf -4) in the Friedel mean: the
// search's value kernel adds its imaginary part to the sine sum of f, so
// with the sine sums 0 (Pnma) its sign does not matter; the cycles' kernel
// adds it to the cosine sum of f'', which f'' makes differ with the sign.
TEST_F(PnmaKernel, FixedContributionOfTheSearchKernelJoinsTheSineSum) {
  auto& tab = m.Reflections.emplace_back();
  Run_Model::Reflection_Row row;
  row.Phase = 1, row.H = {1, 2, 1}, row.H_Eff = {1.0f, 2.0f, 1.0f};
  tab.Rows.push_back(row);
  tab.NREF = {1};
  m.In_Pattern(1, 1).Irf = -4;
  const auto& G = m.Phase(1).Cell_Rec.GR;
  float q = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += row.H_Eff[i] * G[i][j] * row.H_Eff[j];
  const auto with = [&](float bsfa) {
    tab.Rows[0].ASFA = 3.0f, tab.Rows[0].BSFA = bsfa;
    return SK::Sf_Nuclear(m, 1, 0, 1, row.H_Eff, q / 4.0f, true).F2;
  };
  m.Cry = 3;
  const float plus = with(40.0f), minus = with(-40.0f);
  EXPECT_NEAR(plus, minus, 1e-5f * plus);
  m.Cry = 0;
  EXPECT_GT(std::fabs(with(40.0f) - with(-40.0f)), 1e-3f * plus);
  EXPECT_EQ(tab.Rows[0].BSFA, -40.0f);  // a read contribution is not written over
}

TEST_F(PnmaKernel, KeptRowsGiveTheBitsOfAFullEvaluation) { kept_rows_against_full(false); }
TEST_F(PnmaKernel, KeptRowsTakenAtOnceGiveTheBitsOfAFullEvaluation) { kept_rows_against_full(true); }

// A user table is looked up with the value preset to 1: where no interval
// holds the abscissa (a NaN point) the species scatters as a table of 1.
TEST_F(PnmaKernel, UserTableWithoutAnIntervalKeepsThePresetOfOne) {
  auto& t = m.Scattering.Pattern[0];
  m.Pattern(1).Nsc = -t.Nspe;
  auto tables = [&](std::initializer_list<float> x) {
    for (auto& sp : t.Species) {
      sp.Form_Npts = static_cast<int>(x.size());
      std::size_t k = 0;
      for (float v : x) sp.Form_Sinl[k] = v, sp.Form_Coef[k] = 1.0f, ++k;
    }
  };
  const std::array<float, 3> h{1, 2, 1};
  tables({0.0f});
  const float unit = f2(h, true);
  tables({0.0f, std::nanf("")});
  EXPECT_FLOAT_EQ(f2(h, true), unit);
  float f = 0, fpp = 0;
  SK::Species_Factor(m, 1, 1, 0.01f, false, f, fpp);
  EXPECT_FLOAT_EQ(f, t.Species[0].Dfp);  // the crystal-magnetic kernels preset 0
}

// The user table between and beyond its abscissae: the end values outside,
// the straight line inside, an inner abscissa its own value.
TEST_F(PnmaKernel, UserTableLookupInterpolatesAndClampsToItsEnds) {
  auto& sp = m.Scattering.Pattern[0].Species[0];
  const auto look = [&](std::initializer_list<std::array<float, 2>> pts, float X) {
    sp.Form_Npts = static_cast<int>(pts.size());
    std::size_t k = 0;
    for (const auto& p : pts) sp.Form_Sinl[k] = p[0], sp.Form_Coef[k] = p[1], ++k;
    float v = -7.0f;
    SK::Interp_Form_Factor_Table(m, 1, X, 1, v);
    return v;
  };
  const struct {
    std::initializer_list<std::array<float, 2>> pts;
    float X, want;
  } cases[] = {
      {{{300.0f, 0.8f}}, 0.0f, 0.8f},
      {{{300.0f, 0.8f}}, 300.0f, 0.8f},
      {{{300.0f, 0.8f}}, 5000.0f, 0.8f},
      {{{0.0f, 1.0f}, {1000.0f, 0.5f}}, 500.0f, 0.75f},
      {{{0.0f, 1.0f}, {1000.0f, 0.5f}}, -10.0f, 1.0f},
      {{{0.0f, 1.0f}, {1000.0f, 0.5f}}, 1000.0f, 0.5f},
      {{{0.0f, 1.0f}, {1000.0f, 0.5f}}, 2500.0f, 0.5f},
      {{{0.0f, 1.0f}, {400.0f, 0.6f}, {1000.0f, 0.3f}}, 400.0f, 0.6f},
      {{{0.0f, 1.0f}, {400.0f, 0.6f}, {1000.0f, 0.3f}}, 700.0f, 0.45f},
  };
  for (const auto& c : cases) EXPECT_NEAR(look(c.pts, c.X), c.want, 1e-6f) << "X = " << c.X;
}

TEST_F(PnmaKernel, ElectronsAtZeroAngleTakeTheLimit) {
  SK::Set_Scattering_Coeffs(m, 1, 1, 3, 4);
  ASSERT_FALSE(m.Main_Error);
  float f = 0, fpp = 0;
  const int o = m.Scattering.Atom[0][2][0];
  SK::Species_Factor(m, 1, o, 0.0f, true, f, fpp);
  float f_small = 0;
  SK::Species_Factor(m, 1, o, 1e-3f, true, f_small, fpp);
  EXPECT_GT(f, 1.0f);
  EXPECT_TRUE(std::isfinite(f));
  EXPECT_NEAR(f, f_small, 0.02f * std::fabs(f_small));
}

}  // namespace
