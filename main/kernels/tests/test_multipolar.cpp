/*
 * Checks aspherical magnetic form factors and the flipping ratios built on them, from local frames
 * and extinction factors through the form factor terms to the complete structure factor. The same
 * record is mostly evaluated by two or more routes that must agree: a term routine, an expansion
 * built for the call, the dispatcher that keeps its weights between calls, the evaluation of many
 * vectors at once, and a direct sum over atoms and operators. Other derivatives are held against
 * central differences or closed formulas. Slots are named from 1 but stored from 0, so slot 19 is
 * xl[18] and its derivative is element 18.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/cycle/integrated_cycle.h"
#include "main/kernels/multipolar_form_factors.h"
#include "main/kernels/multipolar_kernel.h"
#include "main/setup/multipolar_setup.h"

namespace {

namespace MF = Multipolar_Form_Factors;
namespace SK = Structure_Kernels;
using V3 = std::array<float, 3>;

// A monoclinic phase with four atoms for the frames.
Run_Model::Control_File_Model frame_model() {
  Run_Model::Control_File_Model m;
  m.Nph = 1;
  m.Phase(1).Nat = 4;
  // The angle of 104 degrees makes the axes oblique, so a frame built from fractional differences
  // without conversion to Cartesian axes would fail the checks.
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 104.0f, 90.0f}, m.Phase(1).Cell_Rec);
  const char* labels[] = {"Cu1", "O1", "O2", "O3"};
  const V3 pos[] = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.25f, 0.3f}, {0.1f, 0.5f, 0.2f}, {0.2f, 0.45f, 0.6f}};
  for (int i = 0; i < 4; ++i) {
    auto& a = m.Atom(i + 1);
    a.Atom_Lab = labels[i];
    for (int c = 0; c < 3; ++c) a.Slots.Par(c + 1) = pos[i][static_cast<std::size_t>(c)];
  }
  return m;
}

V3 column(const Run_Model::RMat3& M, int j) { return {M[0][static_cast<std::size_t>(j)], M[1][static_cast<std::size_t>(j)], M[2][static_cast<std::size_t>(j)]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
// Gives the vector from atom i to atom j, both counted from 1, in Cartesian axes: the fractional
// difference multiplied by the cell's matrix.
V3 cart(const Run_Model::Control_File_Model& m, int i, int j) {
  const auto& M = m.Phase(1).Cell_Rec.Cr_Orth_cel;
  V3 d{}, r{};
  for (int c = 0; c < 3; ++c) d[static_cast<std::size_t>(c)] = m.Atom(j).Slots.Par(c + 1) - m.Atom(i).Slots.Par(c + 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(a)] += M[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] * d[static_cast<std::size_t>(c)];
  return r;
}

// Axis Ia along B - A, axis Ip in the plane of B - A and D - C, the third
// along their cross product; orthonormal, determinant -1 for a non-cyclic order.
TEST(MultipolarFrames, AxesFromFourAtoms) {
  const auto m = frame_model();
  const V3 u = cart(m, 1, 2), w = cart(m, 3, 4), n = cross(u, w);
  // Each triple holds Ia, Ip and the expected determinant. The third axis has the number 6 - Ia -
  // Ip, so 1 and 3 leave axis 2; since it still points along u x w, that order gives a left-handed
  // set.
  for (auto [ia, ip, det] : {std::array<int, 3>{1, 2, 1}, {1, 3, -1}, {3, 1, 1}, {2, 3, 1}}) {
    Run_Model::RMat3 M{};
    std::ostringstream log;
    Multipolar_Setup::Set_Local_Frame(m, 0, 1, std::to_string(ia) + " " + std::to_string(ip) + " Cu1 O1 O2 O3", M, &log);
    // A usable line must write nothing to the log.
    EXPECT_TRUE(log.str().empty());
    const V3 a = column(M, ia - 1), b = column(M, ip - 1), c = column(M, 6 - ia - ip - 1);
    EXPECT_NEAR(dot(a, u) / std::sqrt(dot(u, u)), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(b, b), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(a, b), 0.0f, 1e-6f);
    // (u x w) x u is w(u.u) - u(u.w), which is the part of w at right angles to u and so the
    // direction wanted for axis Ip.
    EXPECT_NEAR(dot(b, cross(n, u)) / std::sqrt(dot(cross(n, u), cross(n, u))), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(c, n) / std::sqrt(dot(n, n)), 1.0f, 1e-6f);
    // The triple product of the three columns is the determinant.
    EXPECT_NEAR(dot(column(M, 0), cross(column(M, 1), column(M, 2))), static_cast<float>(det), 1e-6f);
  }
}

TEST(MultipolarFrames, UnusableLinesKeepTheUnitMatrixWithTheWarning) {
  auto m = frame_model();
  // O3 becomes O2 + (0.3, 0.05, 0), and O1 - Cu1 is the same vector, so the two directions span no
  // plane.
  m.Atom(4).Slots.Par(1) = 0.4f, m.Atom(4).Slots.Par(2) = 0.55f, m.Atom(4).Slots.Par(3) = 0.2f;  // O3 - O2 parallel to O1 - Cu1
  // In turn: equal axes, an axis above 3, a word and a fraction in place of an axis number, an
  // unknown atom, a label in the wrong case, a vector of zero length, two parallel vectors, and
  // too few atoms.
  for (const char* line : {"2 2 Cu1 O1 O2 O3", "1 4 Cu1 O1 O2 O3", "x 2 Cu1 O1 O2 O3", "1.5 2 Cu1 O1 O2 O3",
                           "1 2 Cu1 O9 O2 O3", "1 2 cu1 O1 O2 O3", "1 2 Cu1 Cu1 O2 O1", "1 2 Cu1 O1 O2 O3", "1 2 Cu1"}) {
    // Starts as all zeros, so the unit matrix found afterwards must have been written by the call.
    Run_Model::RMat3 M{};
    std::ostringstream log;
    Multipolar_Setup::Set_Local_Frame(m, 0, 1, line, M, &log);
    EXPECT_EQ(M, (Run_Model::RMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})) << line;
    EXPECT_NE(log.str().find("  => WARNING! The given atom information cannot be used for calculating the rotation matrix"),
              std::string::npos)
        << line;
    EXPECT_NE(log.str().find("     The input line is:" + std::string(line) + " -> The rotation matrix is fixed to be the unit matrix"),
              std::string::npos)
        << line;
  }
}

// An extinction model with its phase: one pattern, a reflection row.
Run_Model::Control_File_Model extinction_model(int model) {
  Run_Model::Control_File_Model m;
  m.Nph = 1;
  m.Phase(1).Ext_Model = model;
  auto& pp = m.In_Pattern(1, 1);
  pp.SX_Lambda = 0.84f;
  // Ext1 to Ext6 are slots 13 to 18 and get 0.02, 0.04 up to 0.12. They all differ, so
  // coefficients taken in the wrong order change the result.
  for (int i = 0; i < 6; ++i) pp.Slots.Par(13 + i) = 0.02f * static_cast<float>(i + 1);
  return m;
}

Run_Model::Reflection_Row row_of(float h, float k, float l) {
  Run_Model::Reflection_Row r;
  r.H_Eff = {h, k, l};
  r.GAM = 0.8f;
  r.REFS = {0.5f, 0.9f, 0.2f, 0.0f, 0.0f, 0.0f};
  return r;
}

TEST(FlippingExtinction, SwitchedOffCasesGiveFactorsOne) {
  // Both amplitudes differ from zero, so a factor of one cannot come from a vanishing intensity.
  const std::complex<float> N(1.0f, 0.2f), M(0.3f, -0.1f);
  auto m = extinction_model(1);
  // 0 0 0, ipow 2, model 0 or 5, sin(theta) >= 1 (with its warning).
  EXPECT_EQ(SK::Flipping_Ratio_Extinction(m, 1, 1, row_of(0, 0, 0), 0.0f, N, M).y_plus, 1.0f);
  m.In_Pattern(1, 1).ipow = 2;
  EXPECT_EQ(SK::Flipping_Ratio_Extinction(m, 1, 1, row_of(1, 0, 0), 0.1f, N, M).y_minus, 1.0f);
  for (int model : {0, 5}) {
    auto e = extinction_model(model);
    EXPECT_EQ(SK::Flipping_Ratio_Extinction(e, 1, 1, row_of(1, 0, 0), 0.1f, N, M).y_sf, 1.0f);
  }
  // sin^2(theta) is 2 * 0.84^2 = 1.41 here, a reflection out of reach at this wavelength. The
  // square root of 1 - sin^2 would be NaN, hence the checks for finite values below.
  const auto e = SK::Flipping_Ratio_Extinction(extinction_model(1), 1, 1, row_of(9, 0, 0), 2.0f, N, M);
  EXPECT_TRUE(e.warn);
  EXPECT_EQ(e.y_plus, 1.0f);
  EXPECT_TRUE(std::isfinite(e.y_plus) && std::isfinite(e.d_plus[0]));
}

// Every derivative against central differences: Ext1..6 and Re M, Im M.
TEST(FlippingExtinction, DerivativesAgainstCentralDifferences) {
  const std::complex<float> N(1.0f, 0.2f), M(0.3f, -0.1f);
  const float s2 = 0.12f;
  for (int model : {1, 2, 3, 4}) {
    auto m = extinction_model(model);
    const auto r = row_of(1, 2, 1);
    const auto e = SK::Flipping_Ratio_Extinction(m, 1, 1, r, s2, N, M);
    // Index k picks the same quantity here and in d below: 0 for the plus factor, 1 for the minus
    // factor, 2 for the third. The two must stay in the same order.
    const auto y = [](const SK::Flipping_Extinction& x, int k) { return k == 0 ? x.y_plus : k == 1 ? x.y_minus : x.y_sf; };
    const std::array<float, 6>* d[3] = {&e.d_plus, &e.d_minus, &e.d_sf};
    for (int p = 0; p < 6; ++p) {
      const float h = 1e-3f;
      // The shifts are made on copies, so m remains the point at which e was computed.
      auto up = m, dn = m;
      up.In_Pattern(1, 1).Slots.Par(13 + p) += h, dn.In_Pattern(1, 1).Slots.Par(13 + p) -= h;
      const auto eu = SK::Flipping_Ratio_Extinction(up, 1, 1, r, s2, N, M), ed = SK::Flipping_Ratio_Extinction(dn, 1, 1, r, s2, N, M);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((*d[k])[static_cast<std::size_t>(p)], (y(eu, k) - y(ed, k)) / (2 * h), 2e-3f) << model << " " << p << " " << k;
    }
    for (int c = 0; c < 2; ++c) {
      const float h = 1e-3f;
      // c = 0 shifts the real part of M and c = 1 the imaginary part. The analytic values lie in
      // pairs, with element 2k + c for factor k.
      const std::complex<float> dM = c == 0 ? std::complex<float>(h, 0) : std::complex<float>(0, h);
      const auto eu = SK::Flipping_Ratio_Extinction(m, 1, 1, r, s2, N, M + dM), ed = SK::Flipping_Ratio_Extinction(m, 1, 1, r, s2, N, M - dM);
      // The mosaic models give no derivative with respect to M.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(e.d_nm[static_cast<std::size_t>(2 * k + c)], model == 2 || model == 3 ? 0.0f : (y(eu, k) - y(ed, k)) / (2 * h),
                    model == 2 || model == 3 ? 0.0f : 2e-3f)
            << model << " M" << c << " " << k;
    }
  }
  // dy/dM only where the intensity is above 0.001 (model 1) or at least
  // 1e-5 (model 4).
  struct Small {
    int model;
    float nm;
    bool kept;
  };
  // With N = M = nm the intensity is 3.4 nm^2. For model 1, 0.01 gives 0.00034 and 0.03 gives
  // 0.00306, on either side of 0.001. For model 4, 0.001 gives 3.4e-6 and 0.003 gives 3.06e-5, on
  // either side of 1e-5.
  for (const Small& t : {Small{1, 0.01f, false}, Small{1, 0.03f, true}, Small{4, 0.001f, false}, Small{4, 0.003f, true}}) {
    const auto e = SK::Flipping_Ratio_Extinction(extinction_model(t.model), 1, 1, row_of(1, 2, 1), s2, {t.nm, 0.0f}, {t.nm, 0.0f});
    EXPECT_EQ(e.d_nm[0] != 0.0f, t.kept) << t.model << " " << t.nm;  // I+ = 3.4 nm^2
  }
  // Model 1 with Ext1 = 0: factors 1, derivative -(c I / 2).
  auto m = extinction_model(1);
  m.In_Pattern(1, 1).Slots.Par(13) = 0.0f;
  const auto e = SK::Flipping_Ratio_Extinction(m, 1, 1, row_of(1, 0, 0), s2, N, {0.0f, 0.0f});
  EXPECT_EQ(e.y_plus, 1.0f);
  EXPECT_EQ(e.y_sf, 1.0f);
  // sin2 is (sin theta / lambda)^2 * lambda^2, and twice the square root of sin2 * (1 - sin2) is
  // sin(2 theta), so c is 0.001 lambda^3 / sin(2 theta).
  const float sin2 = s2 * 0.84f * 0.84f, c = 0.001f * 0.84f * 0.84f * 0.84f / (2.0f * std::sqrt(sin2 * (1 - sin2)));
  EXPECT_NEAR(e.d_plus[0], -0.5f * c * std::norm(N), 1e-6f);
  EXPECT_EQ(e.d_plus[0], e.d_minus[0]);  // M = 0: both from |N|^2
}

// The dispatchers: the factor 0.269542, every fixed slot masked (beyond 32
// as well), the value-only twin equal.
TEST(MultipolarDispatch, ScalesAndMasksEveryFixedSlot) {
  MF::Form_Factor_Record r;
  r.Type = MF::Expansion::Hxap;
  r.Radial = {0, 4, 0, 0, 0, 0};
  // Fills slots 19 to 33: the occupation, the amplitudes with the phase angles set among them, and
  // the exponent Zeff last.
  const float v[] = {0.8f, 0.3f, -0.2f, 40.0f, 0.5f, 10.0f, 0.1f, -30.0f, 0.7f, 5.0f, -0.4f, 60.0f, 0.9f, 20.0f, 9.0f};
  for (int i = 0; i < 15; ++i) r.xl[static_cast<std::size_t>(18 + i)] = v[i];
  const V3 q{0.3f, -0.5f, 0.8f};
  float raw_re = 0, raw_im = 0, d_raw[64] = {}, di_raw[64] = {};
  // The term routine gives the values without the common factor and without masking, so it is the
  // reference for both.
  MF::Hxap_Form_Factor(r, 0.09f, q, raw_re, raw_im, d_raw, di_raw);
  r.Num.fill(0);
  r.Num[18] = 1, r.Num[20] = 2;  // Occ and A(33-) refined, Zeff (slot 33) fixed
  float fr = 0, fi = 0, dr[64], di[64];
  // Filled with 7 so that a slot the dispatcher forgot to clear cannot pass for a zero.
  std::fill(dr, dr + 64, 7.0f), std::fill(di, di + 64, 7.0f);
  MF::Multipolar_Form_Factor(r, 0.09f, q, fr, fi, dr, di);
  EXPECT_FLOAT_EQ(fr, 0.269542f * raw_re);
  EXPECT_EQ(fi, 0.0f);
  for (int s = 0; s < 64; ++s) {
    EXPECT_FLOAT_EQ(dr[s], (s == 18 || s == 20) ? 0.269542f * d_raw[s] : 0.0f) << s + 1;
    EXPECT_EQ(di[s], 0.0f) << s + 1;
  }
  EXPECT_NE(d_raw[32], 0.0f);  // the Zeff derivative exists but is masked
  float vr = 0, vi = 0;
  MF::Multipolar_Form_Factor_Value(r, 0.09f, q, vr, vi);
  // Compared without tolerance: leaving out the derivatives must not change a bit of the value.
  EXPECT_EQ(vr, fr);
  EXPECT_EQ(vi, fi);
  // The same record changed in place (Zeff, then a fixed slot freed): new
  // weights, not those kept from the last call.
  r.xl[32] = 7.0f;
  MF::Hxap_Form_Factor(r, 0.09f, q, raw_re, raw_im, d_raw, di_raw);
  MF::Multipolar_Form_Factor(r, 0.09f, q, fr, fi, dr, di);
  EXPECT_FLOAT_EQ(fr, 0.269542f * raw_re);
  // Num[32] is still 0, so the new Zeff changes the value but its derivative stays masked.
  EXPECT_EQ(dr[32], 0.0f);
  // Nothing but the parameter number changes here. Weights kept from the last call would still
  // hold the mask, so the numbers have to count in deciding whether they can be used again.
  r.Num[32] = 3;
  MF::Multipolar_Form_Factor(r, 0.09f, q, fr, fi, dr, di);
  EXPECT_FLOAT_EQ(dr[32], 0.269542f * d_raw[32]);
  // A type without a term leaves the value as it was and the arrays zero.
  r.Type = MF::Expansion::None;
  fr = 5.0f;
  MF::Multipolar_Form_Factor(r, 0.09f, q, fr, fi, dr, di);
  EXPECT_EQ(fr, 5.0f);
  EXPECT_EQ(dr[18], 0.0f);
}

// One call per vector against the expansion built per call (the library's
// harmonics) over directions that reach every harmonic to l = 6: axes,
// poles, near-poles, diagonals, lengths other than one; and a kept record
// changed in its last bytes (the <j6> constant) gives new weights.
TEST(MultipolarDispatch, OneCallEqualsTheExpansionInEveryDirection) {
  // At the poles the azimuth is undefined and near them it is poorly determined, which is where
  // harmonics written with angles go wrong. The vectors of other lengths show that only the
  // direction counts.
  const V3 dirs[] = {{1, 0, 0},      {0, -1, 0},         {0, 0, 1},           {0, 0, -2.5f},      {1e-4f, -2e-4f, 1},
                     {0.6f, 0.8f, 0}, {-1, 1, 1},         {3, -4, 12},         {-0.7f, 0.1f, 0.2f}, {0.05f, 0.9f, -0.43f},
                     {-0.3f, -0.3f, -0.9f}, {2e-3f, 1, 1e-3f}};
  struct Case {
    MF::Expansion type;
    std::array<int, 6> radial;
  };
  const Case cases[] = {{MF::Expansion::Mult, {4, 2, 2, 4, 4, 4}}, {MF::Expansion::Quad, {0, 3, 0, 0, 0, 0}},
                        {MF::Expansion::Hxap, {0, 4, 0, 0, 0, 0}}, {MF::Expansion::Dipo, {0, 2, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    MF::Form_Factor_Record r;
    r.Type = c.type;
    r.Radial = c.radial;
    r.Num.fill(1);
    // A fixed formula gives slots 19 to 50 values of both signs that repeat from run to run. The
    // exponents among them are set to positive values just below.
    for (int s = 19; s <= 50; ++s) r.xl[static_cast<std::size_t>(s - 1)] = 0.9f * std::sin(1.7f * static_cast<float>(s));
    // A multipole expansion has one exponent for each order, in slots 20, 22, 26, 32, 40 and 50.
    // The orbital types here have a single one: slot 29 for Quad, 33 for Hxap and 25 for Dipo.
    if (c.type == MF::Expansion::Mult)
      for (int s : {20, 22, 26, 32, 40, 50}) r.xl[static_cast<std::size_t>(s - 1)] = 3.5f + 0.1f * static_cast<float>(s % 7);
    else
      r.xl[c.type == MF::Expansion::Quad ? 28 : c.type == MF::Expansion::Hxap ? 32 : 24] = 7.0f;
    for (const V3& q : dirs)
      for (float s2 : {0.04f, 0.35f}) {
        float er = 0, ei = 0, e1[64] = {}, e2[64] = {}, fr = 0, fi = 0, d1[64], d2[64];
        // The reference builds its expansion for this call alone and keeps nothing, so weights
        // wrongly kept by the dispatcher would show as a difference.
        MF::Evaluate_Expansion(MF::Expand_Form_Factor(r, s2, true, true), q, er, ei, e1, e2);
        MF::Multipolar_Form_Factor(r, s2, q, fr, fi, d1, d2);
        const std::string at = std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(q[0]) + " " +
                               std::to_string(q[1]) + " " + std::to_string(q[2]);
        // The tolerance is relative for values above one and absolute below, so that small values
        // are not held to more digits than a float sum can give.
        EXPECT_NEAR(fr, er, 1e-6f * std::max(1.0f, std::abs(er))) << at;
        EXPECT_NEAR(fi, ei, 1e-6f * std::max(1.0f, std::abs(ei))) << at;
        for (std::size_t s = 0; s < 64; ++s) {
          EXPECT_NEAR(d1[s], e1[s], 1e-6f * std::max(1.0f, std::abs(e1[s]))) << at << " slot " << s + 1;
          EXPECT_NEAR(d2[s], e2[s], 1e-6f * std::max(1.0f, std::abs(e2[s]))) << at << " slot " << s + 1;
        }
      }
  }
  MF::Form_Factor_Record r;
  r.Type = MF::Expansion::Hxap;
  r.Radial = {0, 0, 0, 0, 0, 0};  // the species' <j0> .. <j6>
  r.Num.fill(1);
  for (int s = 19; s <= 33; ++s) r.xl[static_cast<std::size_t>(s - 1)] = 0.5f + 0.05f * static_cast<float>(s);
  for (std::size_t i = 0; i < 28; ++i) r.Species[i] = 0.3f + 0.01f * static_cast<float>(i);
  const V3 q{0.3f, -0.5f, 0.8f};
  float f0 = 0, fi = 0, f1 = 0, er = 0, ei = 0;
  MF::Multipolar_Form_Factor(r, 0.2f, q, f0, fi, nullptr, nullptr);
  // Only the last of the 28 constants changes, so a comparison of records that stops short of the
  // end would return the old value.
  r.Species[27] = 2.0f;
  MF::Multipolar_Form_Factor(r, 0.2f, q, f1, fi, nullptr, nullptr);
  MF::Evaluate_Expansion(MF::Expand_Form_Factor(r, 0.2f, false, true), q, er, ei, nullptr, nullptr);
  EXPECT_NE(f1, f0);
  EXPECT_NEAR(f1, er, 1e-6f);
}

// Edge cases of the terms: s2 = 0 gives Occ, q = 0 leaves the monopole, the
// amplitudes' scale and sign change nothing but the amplitude derivatives.
TEST(MultipolarTerms, LimitsAndAmplitudeScale) {
  MF::Form_Factor_Record r;
  r.Type = MF::Expansion::Quad;
  r.Radial = {0, 3, 0, 0, 0, 0};
  const float v[] = {0.7f, 0.4f, -0.3f, 25.0f, 0.2f, 70.0f, 0.6f, -40.0f, 0.5f, 10.0f, 8.0f};
  for (int i = 0; i < 11; ++i) r.xl[static_cast<std::size_t>(18 + i)] = v[i];
  float fr = 0, fi = 0, d[64] = {};
  MF::Quad_Form_Factor(r, 0.0f, {0.2f, 0.3f, 0.9f}, fr, fi, d, nullptr);
  EXPECT_NEAR(fr, 0.7f, 1e-6f);
  EXPECT_NEAR(d[18], 1.0f, 1e-6f);
  for (int s = 20; s <= 28; ++s) EXPECT_NEAR(d[s - 1], 0.0f, 1e-6f) << s;
  float f0 = 0;
  // A zero vector has no direction, so only the spherical part remains, which is the occupation
  // times <j0>.
  MF::Quad_Form_Factor(r, 0.05f, {0.0f, 0.0f, 0.0f}, f0, fi, nullptr, nullptr);
  float j[3], dj[3];
  // The reference integrals are for n = 3, l = 2 and orders up to 4, with exponent 8 and 4 pi
  // sin(theta) / lambda as argument; j[0] is <j0>.
  MF::Hydrogen_Radial_Integrals(3, 2, 4, 8.0f, static_cast<float>(4 * M_PI * std::sqrt(0.05)), j, dj);
  EXPECT_NEAR(f0, 0.7f * j[0], 1e-6f);
  float base = 0, dbase[64] = {};
  MF::Quad_Form_Factor(r, 0.1f, {0.2f, 0.3f, 0.9f}, base, fi, dbase, nullptr);
  for (float k : {3.0f, -1.0f}) {
    auto t = r;
    // These slots hold amplitudes, and the even ones from 22 to 28 between them hold phase angles,
    // which are left as they are.
    for (int s : {20, 21, 23, 25, 27}) t.xl[static_cast<std::size_t>(s - 1)] *= k;
    float f = 0, dd[64] = {};
    MF::Quad_Form_Factor(t, 0.1f, {0.2f, 0.3f, 0.9f}, f, fi, dd, nullptr);
    EXPECT_NEAR(f, base, 1e-6f);
    for (int s : {22, 24, 26, 28}) EXPECT_NEAR(dd[s - 1], dbase[s - 1], 1e-6f) << s;
    // The value depends only on the ratios of the amplitudes, so scaling all of them by k divides
    // each derivative by k. For k = -1 the derivatives change sign while the value stays the same.
    for (int s : {20, 21, 23, 25, 27}) EXPECT_NEAR(dd[s - 1], dbase[s - 1] / k, 1e-5f) << s;
  }
  // Radial code 2 takes the species' <j0>, <j2>, <j4>: at s2 = 0 A + B + C + D of <j0>.
  auto sp = r;
  sp.Radial = {0, 2, 0, 0, 0, 0};
  // The four coefficients of <j0> are 0.4, 0.6, -0.01 and 0.02. Their sum is 1.01, and with the
  // occupation 0.7 the value at s2 = 0 is 0.707.
  sp.Species = {0.4f, 14.0f, 0.6f, 4.0f, -0.01f, 1.0f, 0.02f, 1.5f, 11.0f, 1.4f, 4.0f, 0.1f, 1.2f, 0.0f};
  MF::Quad_Form_Factor(sp, 0.0f, {0.2f, 0.3f, 0.9f}, fr, fi, d, nullptr);
  EXPECT_NEAR(fr, 0.7f * 1.01f, 1e-6f);
  // A multipole block of exponent 0 is skipped: its slots come back zero.
  MF::Form_Factor_Record mu;
  mu.Type = MF::Expansion::Mult;
  mu.Radial = {4, 4, 4, 4, 4, 4};
  for (int s = 19; s <= 49; ++s) mu.xl[static_cast<std::size_t>(s - 1)] = 0.1f;
  for (int s : {20, 22, 26, 32, 50}) mu.xl[static_cast<std::size_t>(s - 1)] = 5.0f;
  // Slot 40 is the exponent of the block in slots 33 to 40. The other exponents are 5, so only
  // this block is skipped.
  mu.xl[39] = 0.0f;  // Zed(3)
  float mr[64], mi[64];
  std::fill(mr, mr + 64, 7.0f), std::fill(mi, mi + 64, 7.0f);
  MF::Mult_Form_Factor(mu, 0.1f, {0.2f, 0.3f, 0.9f}, fr, fi, mr, mi);
  for (int s = 33; s <= 40; ++s) {
    EXPECT_EQ(mr[s - 1], 0.0f) << s;
    EXPECT_EQ(mi[s - 1], 0.0f) << s;
  }
  // A term of odd order goes into the imaginary part, so its derivative is looked for in mi and
  // not in mr.
  EXPECT_NE(mi[23], 0.0f);  // A(10+) of order 1
}

// The sp hybrid with Slater functions: a p exponent of 1e-4 or less gives
// the cross integral no derivative with respect to it; an amplitude norm of
// 1e-5 or less is a zero orbital.
TEST(MultipolarTerms, HybridCrossDerivativeVanishesForATinyExponent) {
  MF::Form_Factor_Record r;
  r.Type = MF::Expansion::Disp;
  r.Radial = {2, 2, -1, 0, 0, 0};
  r.xl[18] = 1.0f;                                  // Occ
  r.xl[19] = 0.6f, r.xl[20] = 0.3f, r.xl[22] = 0.5f;  // p amplitudes
  r.xl[24] = 0.7f;                                  // s amplitude
  r.xl[27] = 5.0f;                                  // Zeff(s)
  for (int s = 0; s < 64; ++s) r.Num[static_cast<std::size_t>(s)] = s + 1;
  const V3 q{0.3f, -0.5f, 0.8f};
  // 1e-4 itself still counts as tiny and 3e-4 no longer does, so the values test the limit from
  // both sides and on it.
  for (float zp : {5e-5f, 1e-4f, 3e-4f}) {
    r.xl[26] = zp;
    float fr = 0, fi = 0, dr[64] = {}, di[64] = {};
    MF::Disp_Form_Factor(r, 0.05f, q, fr, fi, dr, di);
    if (zp <= 1e-4f)
      EXPECT_EQ(di[26], 0.0f) << zp;
    else
      EXPECT_NE(di[26], 0.0f) << zp;
    // The s exponent in slot 28 is an ordinary one, so its derivative must survive even when that
    // of the p exponent is dropped.
    EXPECT_NE(di[27], 0.0f) << zp;
  }
  EXPECT_FALSE(MF::detail::zero_orbital_norm(r));
  // With the p amplitudes at zero, only the 5e-6 of the s amplitude is left, below the limit of
  // 1e-5.
  r.xl[19] = r.xl[20] = r.xl[22] = 0.0f, r.xl[24] = 5e-6f;
  EXPECT_TRUE(MF::detail::zero_orbital_norm(r));
}

// All vectors of a record at once equal one call each, for every type with a
// term: unscaled (the term routines, every row) and scaled (the dispatcher,
// fixed slots masked), at q = 0 and s2 = 0 too, runs of equal s2 included;
// a zero amplitude norm gives zeros; a type without a term zeros as well.
TEST(MultipolarTerms, AllVectorsAtOnceEqualOneCallEach) {
  // zslot is the slot of the orbital exponent, counted from 1. It is 0 for Mult, whose several
  // exponents are set apart.
  struct Case {
    MF::Expansion type;
    std::array<int, 6> radial;
    int zslot;
  };
  const Case cases[] = {{MF::Expansion::Dipo, {0, 2, 0, 0, 0, 0}, 25},  {MF::Expansion::Quad, {0, 3, 0, 0, 0, 0}, 29},
                        {MF::Expansion::Quad, {0, -2, 0, 0, 0, 0}, 29}, {MF::Expansion::Hxap, {0, 4, 0, 0, 0, 0}, 33},
                        {MF::Expansion::Disp, {2, 2, 0, 0, 0, 0}, 27},  {MF::Expansion::Disp, {2, 1, -1, 0, 0, 0}, 27},
                        {MF::Expansion::Mult, {4, 2, 2, 4, 4, 4}, 0},   {MF::Expansion::Mult, {2, 0, 3, 0, 6, 1}, 0},
                        // Orbitals with radial nodes (one order's sums long), high multipole powers.
                        {MF::Expansion::Quad, {0, 4, 0, 0, 0, 0}, 29},  {MF::Expansion::Dipo, {0, 5, 0, 0, 0, 0}, 25},
                        {MF::Expansion::Mult, {12, 0, 9, 1, 14, 20}, 0}};
  // Holds a zero and two pairs of equal neighbours, since an evaluation that uses radial integrals
  // again for a run of equal s2 has to take them up and drop them at the right vectors.
  std::vector<float> s2{0.0f, 0.02f, 0.02f, 0.11f, 0.11f, 0.3f, 0.45f, 0.6f};
  std::vector<V3> q{{0.3f, -0.5f, 0.8f}, {0.0f, 0.0f, 0.0f}, {-0.7f, 0.1f, 0.2f}, {0.0f, 0.0f, 1.0f},
                    {1.0f, 1.0f, -0.4f}, {0.2f, -0.9f, 0.0f}, {-0.1f, -0.1f, -0.6f}, {0.5f, 0.4f, 0.3f}};
  const auto n = s2.size();
  int seed = 3;
  const auto next = [&seed] { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return (seed % 2001 - 1000) / 1000.0f; };
  for (const Case& c : cases) {
    MF::Form_Factor_Record r;
    r.Type = c.type;
    r.Radial = c.radial;
    for (int s = 19; s <= 50; ++s) r.xl[static_cast<std::size_t>(s - 1)] = next();
    if (c.type == MF::Expansion::Mult) {
      for (int s : {20, 22, 26, 32, 40, 50}) r.xl[static_cast<std::size_t>(s - 1)] = 4.0f + next();
      r.xl[39] = 0.0f;  // an order switched off
    } else {
      for (int s = 20; s <= 33; ++s)
        if (s % 2 == 0 && s > 21) r.xl[static_cast<std::size_t>(s - 1)] = 90.0f * next();  // phases
      // Set after the loops above, which have put arbitrary values into the slots used as
      // exponents. For Disp, slot 28 was even filled as a phase and must be given its second
      // exponent.
      r.xl[static_cast<std::size_t>(c.zslot - 1)] = 7.0f;
      if (c.type == MF::Expansion::Disp) r.xl[27] = 5.0f;
    }
    // Unscaled; scaled with every third slot fixed; scaled with all refined
    // (the one-vector sums dense or sparse by how full the weights are).
    for (int pass : {0, 1, 2}) {
      const bool scaled = pass > 0;
      for (int s = 0; s < 64; ++s) r.Num[static_cast<std::size_t>(s)] = pass == 1 && s % 3 == 0 ? 0 : s + 1;
      // Prepared again in each pass, after the parameter numbers are set, because the mask of the
      // fixed slots is part of what is compared.
      const MF::Prepared_Form_Factor p = MF::Prepare_Form_Factor(r, scaled);
      // Each vector has a row of 64 derivatives, so slot s of vector i is element 64 i + s - 1.
      // The 9.0 shows up rows or elements that were never written.
      std::vector<float> fr(n), fi(n), dr(64 * n, 9.0f), di(64 * n, 9.0f);
      MF::Evaluate_Form_Factors(p, s2, q, fr.data(), fi.data(), dr.data(), di.data());
      for (std::size_t i = 0; i < n; ++i) {
        float er = 0, ei = 0, d1[64] = {}, d2[64] = {};
        // The scaled passes have the fresh expansion as reference, the unscaled pass the term
        // routines. Quad_Form_Factor stands in there for all the orbital types, Dipo, Hxap and
        // Disp included.
        if (scaled) MF::Evaluate_Expansion(MF::Expand_Form_Factor(r, s2[i], true, true), q[i], er, ei, d1, d2);
        else if (c.type == MF::Expansion::Mult) MF::Mult_Form_Factor(r, s2[i], q[i], er, ei, d1, d2);
        else MF::Quad_Form_Factor(r, s2[i], q[i], er, ei, d1, d2);
        const std::string at = std::to_string(static_cast<int>(c.type)) + (scaled ? " scaled " : " ") + std::to_string(i);
        EXPECT_NEAR(fr[i], er, 1e-6f) << at;
        EXPECT_NEAR(fi[i], ei, 1e-6f) << at;
        for (std::size_t s = 0; s < 64; ++s) {
          EXPECT_NEAR(dr[64 * i + s], d1[s], 1e-6f * std::max(1.0f, std::abs(d1[s]))) << at << " slot " << s + 1;
          EXPECT_NEAR(di[64 * i + s], d2[s], 1e-6f * std::max(1.0f, std::abs(d2[s]))) << at << " slot " << s + 1;
        }
      }
      // Values only: the same values; the dispatcher (its weights kept
      // between calls, its own sums for one vector) the same to rounding.
      std::vector<float> vr(n), vi(n);
      MF::Evaluate_Form_Factors(p, s2, q, vr.data(), vi.data(), nullptr, nullptr);
      // Equality to the last bit is required within the evaluation of many vectors, whereas the
      // dispatcher below sums in another way and is held only to rounding.
      EXPECT_EQ(vr, fr);
      EXPECT_EQ(vi, fi);
      if (scaled)
        for (std::size_t i = 0; i < n; ++i) {
          float gr = 0, gi = 0, g1[64], g2[64], hr = 0, hi = 0;
          MF::Multipolar_Form_Factor(r, s2[i], q[i], gr, gi, g1, g2);
          MF::Multipolar_Form_Factor_Value(r, s2[i], q[i], hr, hi);
          const auto near = [](float a, float b) { return std::abs(a - b) <= 1e-6f * std::max(1.0f, std::abs(b)); };
          EXPECT_TRUE(near(gr, fr[i]) && near(gi, fi[i]) && near(hr, fr[i]) && near(hi, fi[i])) << i;
          for (std::size_t s = 0; s < 64; ++s)
            EXPECT_TRUE(near(g1[s], dr[64 * i + s]) && near(g2[s], di[64 * i + s])) << i << " slot " << s + 1;
        }
    }
  }
  MF::Form_Factor_Record z;
  z.Type = MF::Expansion::Quad;
  z.Radial = {0, 3, 0, 0, 0, 0};
  z.xl[18] = 1.0f, z.xl[28] = 7.0f;  // every amplitude 0
  for (auto type : {MF::Expansion::Quad, MF::Expansion::Mpol}) {
    z.Type = type;
    // The values start at 5 and must come back as zero. This differs from the call for one vector,
    // which leaves its value untouched for a type without a term.
    std::vector<float> fr(n, 5.0f), fi(n, 5.0f), dr(64 * n, 9.0f);
    // One derivative array may be asked for without the other: here the imaginary one is null.
    MF::Evaluate_Form_Factors(MF::Prepare_Form_Factor(z, true), s2, q, fr.data(), fi.data(), dr.data(), nullptr);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(fr[i], 0.0f);
      EXPECT_EQ(fi[i], 0.0f);
    }
    for (float d : dr) EXPECT_EQ(d, 0.0f);
  }
}

// The flipping-ratio kernel (weights in crystal axes, harmonics shared by
// operators of equal or opposite h R) against the direct sum over atoms and
// operators of the dispatcher at each local direction: M and dR/dslot for
// unit, rotated, improper and non-orthogonal frames, even and odd orders,
// with and without translations, general and special reflections, phases
// by components (many operators) and per operator (few).
TEST(MultipolarKernel, StructureFactorEqualsTheDirectSum) {
  struct Site {
    MF::Expansion type;
    std::array<int, 6> radial;
    int frame;  // 0 unit, 1 rotation, 2 improper, 3 not orthogonal
  };
  // The second and the last site agree in type, radial code and frame. The last one is given the
  // second's orbital further down, so the two can share their weights.
  const std::vector<Site> sites{{MF::Expansion::Quad, {0, 3, 0, 0, 0, 0}, 0}, {MF::Expansion::Quad, {0, 3, 0, 0, 0, 0}, 1},
                                {MF::Expansion::Hxap, {0, 4, 0, 0, 0, 0}, 2}, {MF::Expansion::Disp, {2, 2, 0, 0, 0, 0}, 1},
                                {MF::Expansion::Mult, {4, 2, 2, 4, 4, 4}, 2}, {MF::Expansion::Mult, {2, 0, 3, 0, 6, 1}, 3},
                                {MF::Expansion::Mpol, {}, 0}, {MF::Expansion::Quad, {0, 3, 0, 0, 0, 0}, 1}};
  const Run_Model::RMat3 rot = TELK_Crystal_Metrics::Rot_Matrix({1.0f, 2.0f, 3.0f}, 37.0f);
  std::array<Run_Model::RMat3, 4> frames{};
  frames[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  frames[1] = rot;
  // Frame 2 is the rotation with its second row negated, which makes the determinant -1. Frame 3
  // has the first row stretched by 1.2, so its rows no longer have unit length and the matrix is
  // not orthogonal.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) frames[2][i][k] = (i == 1 ? -1.0f : 1.0f) * rot[i][k], frames[3][i][k] = (i == 0 ? 1.2f : 1.0f) * rot[i][k];
  int seed = 11;
  const auto next = [&seed] { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return (seed % 2001 - 1000) / 1000.0f; };
  // The first group has many operators with an inversion centre, the second has screw translations
  // and no centre, and the third has two operators only.
  for (const char* group : {"P 4/m m m", "P 41 21 2", "P -1"}) {
    Run_Model::Control_File_Model m;
    m.Npatt = 1, m.Nph = 1;
    Run_Model::Size_Records(m);
    auto& ph = m.Phase(1);
    ph.Jbt = 10, ph.Nat = static_cast<int>(sites.size());
    TELK_Crystal_Metrics::Set_Crystal_Cell({4.1f, 4.1f, 6.3f}, {90.0f, 90.0f, 90.0f}, ph.Cell_Rec);
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(group, ph.SpG);
    auto& pp = m.In_Pattern(1, 1);
    pp.Slots.Par(1) = 1.3f, pp.Slots.Num(1) = 0;
    m.Polarp = 0.95f, m.Polarm = 0.9f;
    SK::Multipolar_Phase mp;
    mp.Phase = 1, mp.Pattern = 1;
    int num = 0;
    for (std::size_t j = 0; j < sites.size(); ++j) {
      MF::Form_Factor_Record r;
      r.Type = sites[j].type, r.Radial = sites[j].radial, r.Atom = static_cast<int>(j) + 1;
      r.Frame = frames[static_cast<std::size_t>(sites[j].frame)];
      for (int s = 19; s <= 50; ++s) r.xl[static_cast<std::size_t>(s - 1)] = next();
      if (r.Type == MF::Expansion::Mult) {
        for (int s : {20, 22, 26, 32, 40, 50}) r.xl[static_cast<std::size_t>(s - 1)] = 4.0f + next();
      } else if (r.Type == MF::Expansion::Mpol) {
        r.Species = {0.4f, 14.0f, 0.6f, 4.0f, -0.01f, 1.0f, 0.01f, 1.5f, 11.0f, 1.4f, 4.0f, 0.1f, 1.2f, 0.0f};
        r.Has_Species = true;
      } else {
        for (int s = 22; s <= 32; s += 2) r.xl[static_cast<std::size_t>(s - 1)] = 90.0f * next();  // phases
        // Disp has two exponents, in slots 27 and 28. Slot 28 has just been filled as a phase, so
        // this has to come after the loop over phases.
        const bool disp = r.Type == MF::Expansion::Disp;
        for (int s : disp ? std::vector<int>{27, 28} : std::vector<int>{r.Type == MF::Expansion::Quad ? 29 : 33})
          r.xl[static_cast<std::size_t>(s - 1)] = s == 28 ? 5.0f : 7.0f;  // Zeff
      }
      // Copies slots 19 and up only. Position and displacement parameters remain the atom's own,
      // so the two sites share weights but not phases.
      if (j == 7) std::copy(mp.Rec[1].xl.begin() + 18, mp.Rec[1].xl.end(), r.xl.begin() + 18);  // atom 2's orbital elsewhere
      for (int c = 0; c < 3; ++c) r.xl[static_cast<std::size_t>(c)] = 0.5f + 0.5f * next();
      r.xl[3] = 0.4f, r.xl[4] = 0.9f;
      // Only atom 2 is anisotropic. Atom 8 uses the same weights without this factor, so the
      // factor must not become part of what is shared.
      if (j == 1) r.xl[12] = 0.01f, r.xl[14] = 0.004f, r.xl[15] = 0.002f;  // anisotropic
      auto& a = m.Atom(static_cast<int>(j) + 1);
      // Leaves every third slot fixed, with a start that moves from atom to atom, so the parameter
      // numbers have gaps at different slots for each.
      for (int s = 19; s <= 50; ++s)
        if ((s + static_cast<int>(j)) % 3 != 0) a.Slots.Num(s) = ++num, a.Slots.Code(s) = 1.0f, r.Num[static_cast<std::size_t>(s - 1)] = num;
      mp.Rec.push_back(r);
      mp.b.push_back({0.5f + 0.1f * static_cast<float>(j), 0.0f});
      mp.Kind.push_back(r.Type == MF::Expansion::Mpol ? 1 : 2);
    }
    for (const auto& op : ph.SpG.SymOp) mp.Rot.push_back(op.Rot), mp.Tr.push_back(op.Tr);
    const auto& oc = ph.Cell_Rec.Orth_Cr_cel;
    // Stores the transpose, so that B times the column of indices h R gives the scattering vector
    // in Cartesian axes.
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) mp.B[i][k] = oc[k][i];
    SK::Prepare_Site_Weights(mp);
    // Counted from 0: each site refers to the first one with the same weights. The first two are
    // both Quad but differ in frame and coefficients, so only the last one points to another site,
    // number 1.
    EXPECT_EQ(mp.Same_Weights, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 1}));
    for (const V3& h : std::vector<V3>{{1, 2, 3}, {2, 2, 0}, {0, 0, 4}, {3, 0, 1}, {1, 1, 1}}) {
      // This is 1/(4 d^2) for the tetragonal cell. For 0 0 4 it is 0.25 * 16 / 39.69 = 0.101.
      const float s2 = 0.25f * ((h[0] * h[0] + h[1] * h[1]) / (4.1f * 4.1f) + h[2] * h[2] / (6.3f * 6.3f));
      // The direct sum.
      std::complex<double> N{}, M{};
      std::vector<std::complex<double>> dM(64 * sites.size());
      for (std::size_t j = 0; j < sites.size(); ++j) {
        const auto& r = mp.Rec[j];
        const auto& x = r.xl;
        const double f = x[4] * std::exp(-static_cast<double>(x[3]) * s2);
        for (std::size_t o = 0; o < mp.Rot.size(); ++o) {
          V3 hp{}, qc{}, ql{};
          // The indices are a row vector multiplied by the rotation from the left; with the
          // transposed product the sum would belong to the inverse operator.
          for (std::size_t c = 0; c < 3; ++c) hp[c] = h[0] * mp.Rot[o][0][c] + h[1] * mp.Rot[o][1][c] + h[2] * mp.Rot[o][2][c];
          // The mixed terms count twice because the symmetric tensor is stored by its six
          // different elements.
          const double arg = x[12] * hp[0] * hp[0] + x[13] * hp[1] * hp[1] + x[14] * hp[2] * hp[2] +
                             2.0 * (x[15] * hp[0] * hp[1] + x[16] * hp[0] * hp[2] + x[17] * hp[1] * hp[2]);
          // The rotated indices go with the untransformed position and the original h with the
          // translation, since h.(R x + t) = (h R).x + h.t.
          const double phi = 2 * M_PI * (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + dot(h, mp.Tr[o]));
          const std::complex<double> w = std::exp(-arg) * std::complex<double>(std::cos(phi), std::sin(phi));
          for (std::size_t i = 0; i < 3; ++i) qc[i] = dot({mp.B[i][0], mp.B[i][1], mp.B[i][2]}, hp);
          // The Cartesian vector is turned into the atom's own axes, in which its harmonics are
          // defined. This is the step that frames other than the unit one test.
          for (std::size_t i = 0; i < 3; ++i) ql[i] = dot({r.Frame[i][0], r.Frame[i][1], r.Frame[i][2]}, qc);
          float fr = 0, fi = 0, dr[64] = {}, di[64] = {};
          // Mpol has no directional term, so its form factor depends on s2 alone and comes from
          // the spherical routine.
          if (r.Type == MF::Expansion::Mpol) MF::Magnetic_Form_Factor(r, s2, fr, fi, dr, di);
          else MF::Multipolar_Form_Factor(r, s2, ql, fr, fi, dr, di);
          // The nuclear sum takes the same weight w and the same factor f as the magnetic one, so
          // N and M have matching phases for the interference term.
          N += f * static_cast<double>(mp.b[j].real()) * w;
          M += f * std::complex<double>(fr, fi) * w;
          for (std::size_t s = 0; s < 64; ++s) dM[64 * j + s] += f * std::complex<double>(dr[s], di[s]) * w;
        }
      }
      const std::string at = std::string(group) + " h " + std::to_string(h[0]) + std::to_string(h[1]) + std::to_string(h[2]);
      const std::complex<float> got = SK::Spin_Density_Coefficient(mp, h, s2);
      const double tol = 2e-5 * std::max(1.0, std::abs(M));
      EXPECT_NEAR(got.real(), M.real(), tol) << at;
      EXPECT_NEAR(got.imag(), M.imag(), tol) << at;
      // dR/dslot from dM by R = u / t (no extinction), the scale 1.3.
      Run_Model::Reflection_Row row;
      row.H_Eff = h, row.GAM = 0.8f, row.ICOD = 1;
      std::vector<float> deriv(static_cast<std::size_t>(num));
      const SK::Flipping_Value v = SK::Sf_Multipolar_Magnetic(m, mp, row, s2, deriv);
      // These repeat, in double precision, the row's GAM, the two polarisations and the scale set
      // in the model above. They must be changed together.
      const double q = 0.8, Pp = 0.95, Pm = 0.9, sc = 1.3;
      // The scale multiplies the magnetic part only; N enters the ratio as it is.
      const std::complex<double> Ms = sc * M;
      const double X = (N * std::conj(Ms)).real(), N2 = std::norm(N), M2 = std::norm(Ms);
      // u and t are the intensities for the two polarisations. They differ only in the sign and
      // the polarisation factor of the interference term 2 q X.
      const double u = N2 + q * M2 + 2 * Pp * q * X, t = N2 + q * M2 - 2 * Pm * q * X;
      EXPECT_NEAR(v.R, u / t, 2e-5 * u / t) << at;
      for (std::size_t j = 0; j < sites.size(); ++j)
        for (int s = 19; s <= 50; ++s) {
          const int n = m.Atom(static_cast<int>(j) + 1).Slots.Num(s);
          // A fixed slot has number 0 and no element in deriv, so n - 1 would point before the
          // start.
          if (n == 0) continue;
          const std::complex<double> d = sc * dM[64 * j + static_cast<std::size_t>(s - 1)];
          // N does not depend on these slots, so only q |Ms|^2 and the interference term
          // contribute. The quotient rule then joins du and dt to the derivative of u / t.
          const double du = 2 * q * (std::conj(Ms) * d).real() + 2 * Pp * q * (std::conj(N) * d).real();
          const double dt = 2 * q * (std::conj(Ms) * d).real() - 2 * Pm * q * (std::conj(N) * d).real();
          const double e = (du * t - u * dt) / (t * t);
          EXPECT_NEAR(deriv[static_cast<std::size_t>(n - 1)], e, 2e-5 * std::max(1.0, std::abs(e))) << at << " atom " << j + 1 << " slot " << s;
        }
    }
  }
}

}  // namespace
