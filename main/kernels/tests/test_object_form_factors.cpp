#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "main/kernels/object_form_factors.h"

namespace {

namespace SK = Structure_Kernels;
using Q3 = std::array<double, 3>;

Run_Model::Slot_Table params(const std::vector<std::pair<int, float>>& v) {
  Run_Model::Slot_Table t(Run_Model::NAT_P, Run_Model::NAT_P);
  for (auto [k, x] : v) t.Par(k) = x;
  return t;
}

const auto cyl = params({{19, 1.5f}, {20, 3.0f}, {21, 4.0f}, {26, 0.3f}, {27, 0.7f}, {28, 0.2f}, {29, 0.8f}, {30, 1.2f}});
const auto box = params({{19, 2.0f}, {20, 1.0f}, {21, 3.0f}, {22, 1.0f}, {23, 0.5f}, {24, 2.0f}, {26, 0.4f}, {27, 1.1f},
                         {28, -0.3f}, {29, 1.0f}, {30, -0.5f}});
const auto ell = params({{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {22, 1.6f}, {26, 0.2f}, {27, 0.9f}, {28, 0.5f}, {29, 0.5f},
                         {30, 1.0f}, {31, 0.3f}});
const auto sphere1 = params({{19, 2.5f}, {20, 3.0f}, {21, 1.0f}});
const auto sphere2 = params({{19, 2.5f}, {20, 3.0f}, {21, 2.0f}});

// Every parameter derivative against central differences of u.
TEST(ObjectFormFactor, DerivativesOfTheFactorComputed) {
  struct Case {
    const char* typ;
    Run_Model::Slot_Table p;
    std::vector<int> slots;
  };
  const std::vector<Case> cases{{"CYLI", cyl, {19, 20, 21, 26, 27, 28, 29, 30}},
                                {"PARA", box, {19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30}},
                                {"ELLI", ell, {19, 20, 21, 22, 26, 27, 28, 29, 30, 31}},
                                {"SPHE", sphere1, {19, 20}},
                                {"SPHE", sphere2, {19, 20}},
                                {"SPHS", params({{19, 2.0f}, {20, 1.5f}}), {19, 20}},
                                {"ANOM", params({{19, 0.4f}, {20, 0.2f}}), {19, 20}}};
  for (const auto& c : cases)
    for (const Q3& q : {Q3{0.11, -0.07, 0.19}, Q3{-0.2, 0.05, 0.03}}) {
      const auto f = SK::Object_Form_Factor(c.typ, c.p, q, true);
      for (int k : c.slots) {
        auto p = c.p;
        const float v = p.Par(k), h = 1e-3f;
        p.Par(k) = v + h;
        const double up = SK::Object_Form_Factor(c.typ, p, q, false).u;
        p.Par(k) = v - h;
        const double dn = SK::Object_Form_Factor(c.typ, p, q, false).u;
        const double want = (up - dn) / (2.0 * h);
        EXPECT_NEAR(f.dU[static_cast<std::size_t>(k - 1)], want, 2e-3 * std::max(1.0, std::fabs(want)))
            << c.typ << " p" << k << " q " << q[0];
      }
    }
}

// Removable singularities: q along and across a cylinder's axis, q = 0,
// a zero half-edge, a zero radius; e = 1 makes a spheroid a sphere.
TEST(ObjectFormFactor, LimitsWhereTheClosedFormsDivideByZero) {
  const double pi = 3.141592653589793;
  auto upright = cyl;
  for (int k : {26, 27, 28}) upright.Par(k) = 0.0f;
  const double Q = 2.0 * pi * 0.15;
  // Along the axis: pi H sinc(H Q) sum D R^2; across: pi H sum D R^2 2 J1(R Q)/(R Q).
  const double along = SK::Object_Form_Factor("CYLI", upright, {0, 0, 0.15}, false).u;
  const double sum = 0.8 * 1.5 * 1.5 + 1.2 * 9.0;
  EXPECT_NEAR(along, pi * 4.0 * std::sin(4.0 * Q) / (4.0 * Q) * sum, 1e-6 * sum);
  const double across = SK::Object_Form_Factor("CYLI", upright, {0.15, 0, 0}, false).u;
  const double b = 0.8 * 1.5 * 1.5 * 2.0 * std::cyl_bessel_j(1.0, 1.5 * Q) / (1.5 * Q) +
                   1.2 * 9.0 * 2.0 * std::cyl_bessel_j(1.0, 3.0 * Q) / (3.0 * Q);
  EXPECT_NEAR(across, pi * 4.0 * b, 1e-6 * sum);
  // Just off the axis the factor is continuous.
  EXPECT_NEAR(SK::Object_Form_Factor("CYLI", upright, {1e-7, 0, 0.15}, false).u, along, 1e-5 * sum);
  EXPECT_NEAR(SK::Object_Form_Factor("CYLI", upright, {0, 0, 0}, false).u, pi * 4.0 * sum, 1e-6 * sum);
  // Boxes: q = 0 gives the volumes; a zero half-edge a box of no volume.
  EXPECT_NEAR(SK::Object_Form_Factor("PARA", box, {0, 0, 0}, false).u, 8.0 * 6.0 - 0.5 * 8.0, 1e-5);
  auto flat = box;
  flat.Par(20) = 0.0f;
  EXPECT_NEAR(SK::Object_Form_Factor("PARA", flat, {0.1, 0.05, 0.02}, false).u,
              -0.5 * SK::Object_Form_Factor("PARA", params({{19, 1.0f}, {20, 0.5f}, {21, 2.0f}, {26, 0.4f}, {27, 1.1f},
                                                            {28, -0.3f}, {29, 1.0f}}),
                                           {0.1, 0.05, 0.02}, false)
                          .u,
              1e-6);
  // Spheres: a at q = 0 for both profiles, 1 for another code, a zero radius.
  EXPECT_NEAR(SK::Object_Form_Factor("SPHE", sphere1, {0, 0, 0}, false).u, 3.0, 1e-12);
  EXPECT_NEAR(SK::Object_Form_Factor("SPHE", sphere2, {1e-5, 0, 0}, false).u, 3.0, 1e-6);
  EXPECT_EQ(SK::Object_Form_Factor("SPHE", params({{19, 2.5f}, {20, 3.0f}}), {0.1, 0, 0}, false).u, 1.0);
  EXPECT_NEAR(SK::Object_Form_Factor("SPHE", params({{20, 3.0f}, {21, 1.0f}}), {0.1, 0, 0}, false).u, 3.0, 1e-12);
  // Spheroid with e = 1: orientation does not matter, nor do its derivatives.
  auto round = ell;
  round.Par(22) = 1.0f;
  const auto f1 = SK::Object_Form_Factor("ELLI", round, {0.1, 0.2, -0.05}, true);
  round.Par(27) = 0.1f, round.Par(26) = 2.0f;
  EXPECT_NEAR(SK::Object_Form_Factor("ELLI", round, {0.1, 0.2, -0.05}, false).u, f1.u, 1e-9);
  for (int k : {26, 27, 28}) EXPECT_NEAR(f1.dU[static_cast<std::size_t>(k - 1)], 0.0, 1e-9);
  // A shell of the species: f a at q = 0 (also for a zero radius), w = f'';
  // refinable anomalous terms: f0 + p19 and p20.
  const auto shell = SK::Object_Form_Factor("SPHS", params({{19, 0.0f}, {20, 1.5f}}), {0.2, 0, 0}, true, 6.0, 0.3);
  EXPECT_NEAR(shell.u, 9.0, 1e-12);
  EXPECT_EQ(shell.w, 0.3);
  EXPECT_NEAR(shell.dU[18], 0.0, 1e-12);
  const auto anom = SK::Object_Form_Factor("ANOM", params({{19, 0.4f}, {20, 0.2f}}), {0.2, 0, 0}, true, 6.0, 0.3, 5.5);
  EXPECT_NEAR(anom.u, 5.9, 1e-6);
  EXPECT_NEAR(anom.w, 0.2, 1e-7);
  EXPECT_EQ(anom.dW[19], 1.0);
  // Multipolar codes and unknown oriented objects are unit scatterers.
  EXPECT_EQ(SK::Object_Form_Factor("MPOL", cyl, {0.1, 0, 0}, true).u, 1.0);
  EXPECT_EQ(SK::Object_Form_Factor("TORE", cyl, {0.1, 0, 0}, true).u, 1.0);
}

}  // namespace

#include "main/codes/refinement_codes.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

// Through the kernel: F^2 of a sphere at the origin of P 1 is (a Phi)^2,
// and the radius takes the derivative of that.
TEST(ObjectFormFactor, KernelUsesTheObjectAndItsDerivatives) {
  Run_Model::Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("sphere-object.pcr"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  m.Phase(1).Phase_Atoms_Refined = true;
  Main_Codes::Decode_Refinement_Codes(m);
  auto& a = m.Atom(1).Slots;
  EXPECT_EQ(a.Num(19), 1);
  EXPECT_EQ(a.Code(19), 1.0f);
  const std::array<float, 3> h{1, 2, 1};
  const auto& G = m.Phase(1).Cell_Rec.GR;
  float q2 = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q2 += h[i] * G[i][j] * h[j];
  auto f2 = [&](std::vector<float>* d) {
    return Structure_Kernels::Sf_Nuclear(m, 1, -1, 1, h, q2 / 4.0f, true, d ? std::span<float>(*d) : std::span<float>()).F2;
  };
  const double Q = 2.0 * 3.141592653589793 * std::sqrt(q2), x = Q * 2.2;
  const double u = 3.0 * 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  EXPECT_NEAR(f2(nullptr), u * u, 1e-4 * u * u);
  std::vector<float> d(1, 0.0f);
  f2(&d);
  const float r = a.Par(19);
  a.Par(19) = r + 1e-3f;
  const double up = f2(nullptr);
  a.Par(19) = r - 1e-3f;
  const double dn = f2(nullptr);
  EXPECT_NEAR(d[0], (up - dn) / 2e-3, 2e-3 * std::fabs((up - dn) / 2e-3));
}

// Every object code takes the chemical species its label names, with the
// listing's code line and, when the table holds the species, its line.
TEST(ObjectFormFactor, ObjectsTakeTheSpeciesOfTheirLabel) {
  struct Case {
    const char* typ;
    const char* label;
    int radiation;
    const char* symbol;  // of the species, empty when no table holds it
    const char* species_line;
  } const cases[] = {
      {"PARA", "Mg1", 0, "mg", " => X-ray chemical Species form-factor associated to the object:\n MG   "},
      {"SPHE", "H", 0, "h", " => X-ray chemical Species form-factor associated to the object:\n H    "},
      {"TORE", "O1", 0, "", ""},
      {"CYLI", "O1", 1, "O", " => Fermi length of the Chemical Species of the object: O     "},
      {"ELLI", "Ni2", 1, "NI", " => Fermi length of the Chemical Species of the object: NI    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typ) + " " + c.label);
    Run_Model::Control_File_Model m;
    pcr_test::read_file(m, pcr_test::data_path("sphere-object.pcr"));
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    m.Atom(1).Atom_Typ = c.typ, m.Atom(1).Atom_Lab = c.label;
    std::ostringstream out;
    Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, c.radiation, &out);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const int M = m.Scattering.Atom[0][0][0];
    ASSERT_LT(M, 0);
    const auto& sp = m.Scattering.Pattern[0].Species[static_cast<std::size_t>(-M - 1)];
    EXPECT_EQ(sp.Spe_Symb, c.symbol);
    const std::string code_line = std::string(" ") + c.typ + "   Form-factor of an user-supplied object\n";
    EXPECT_NE(out.str().find(code_line), std::string::npos) << out.str();
    if (*c.species_line) EXPECT_NE(out.str().find(code_line + c.species_line), std::string::npos) << out.str();
    else EXPECT_EQ(out.str().find("associated"), std::string::npos) << out.str();
    if (c.radiation == 0 && !*c.symbol) {
      EXPECT_EQ(sp.Dfp, 1.0f);
      EXPECT_EQ(sp.Form_Coef[9], 0.0f);
    }
    // The shape is described for the oriented objects only.
    EXPECT_EQ(out.str().find("Form factor option") != std::string::npos, std::string(c.typ) != "SPHE");
  }
  // A refinable magnetic form factor has no X-ray scattering: the run stops.
  Run_Model::Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("sphere-object.pcr"));
  m.Atom(1).Atom_Typ = "QUAD", m.Atom(1).Atom_Lab = "Ni3";
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess.rfind(" Some scattering coefficients NOT FOUND", 0), 0u) << m.Main_Error_Mess;
}

// A seventeenth species stops the run on the MPOL path too.
TEST(ObjectFormFactor, SeventeenthSpeciesOfAMagneticObjectStops) {
  Run_Model::Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("sphere-object.pcr"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  m.Atom(1).Atom_Typ = "MPOL", m.Atom(1).Atom_Lab = "Mn3a";
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  for (int full : {0, 1}) {
    auto& t = m.Scattering.Pattern[0];
    t.Species.assign(16, {});
    for (int s = 0; s < 16; ++s) t.Species[static_cast<std::size_t>(s)].Spe_Symb = "X" + std::to_string(s);
    int n = full ? 16 : 15;
    m.Main_Error = false;
    Structure_Kernels::Set_Magnetic_Species(m, 1, 1, n, nullptr);
    if (full) {
      EXPECT_TRUE(m.Main_Error);
      EXPECT_EQ(m.Main_Error_Mess, " Too many chemical species");
    } else {
      ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
      EXPECT_EQ(m.Scattering.Atom[0][0][1], -16);
      EXPECT_EQ(t.Species[15].Spe_Symb, "MMN3");
    }
  }
}

}  // namespace

namespace {

// SASH: derivatives of u and w with respect to the radius, the scale and
// each coefficient against central differences; l = 0 alone gives a f j0.
TEST(SashFormFactor, DerivativesAndTheSingleTerm) {
  Run_Model::Sash_Record rec;
  rec.Type = "ylmp", rec.N = 3;
  rec.Terms[0] = {0, 0, 1}, rec.Terms[1] = {1, 1, 1}, rec.Terms[2] = {3, 2, 0};
  auto p = params({{19, 1.3f}, {20, 2.0f}, {21, 1.0f}, {22, 0.7f}, {23, -0.4f}});
  const Q3 q{0.12, -0.05, 0.2};
  const double f = 1.5, fpp = 0.3;
  const auto o = SK::Sash_Form_Factor(rec, p, q, f, fpp, true);
  EXPECT_GT(std::fabs(o.w), 1e-3);
  for (int k : {19, 20, 21, 22, 23}) {
    auto t = p;
    const float v = t.Par(k);
    t.Par(k) = v + 1e-3f;
    const auto up = SK::Sash_Form_Factor(rec, t, q, f, fpp, false);
    t.Par(k) = v - 1e-3f;
    const auto dn = SK::Sash_Form_Factor(rec, t, q, f, fpp, false);
    EXPECT_NEAR(o.dU[static_cast<std::size_t>(k - 1)], (up.u - dn.u) / 2e-3, 2e-3) << k;
    EXPECT_NEAR(o.dW[static_cast<std::size_t>(k - 1)], (up.w - dn.w) / 2e-3, 2e-3) << k;
  }
  rec.N = 1;
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), x = 2.0 * 3.141592653589793 * qn * 1.3;
  const auto one = SK::Sash_Form_Factor(rec, p, q, f, 0.0, false);
  EXPECT_NEAR(one.u, 2.0 * f * std::sin(x) / x, 1e-5);
  EXPECT_NEAR(one.w, 0.0, 1e-7);
}

// Bad SASH blocks stop the reader naming the atom and the line.
TEST(SashFormFactor, BadBlocksAreRefused) {
  std::ifstream in(pcr_test::data_path("sphere-object.pcr"));
  std::stringstream ss;
  ss << in.rdbuf();
  std::string base = ss.str();
  base.replace(base.find("Obj    SPHE  "), 13, "Ni1    SASH  ");
  const std::string anchor = "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n  1.0000";
  const auto k = base.find(anchor);
  ASSERT_NE(k, std::string::npos);
  auto with = [&](const std::string& block) {
    std::string t = base;
    return t.insert(k + 71, block);
  };
  {
    Run_Model::Control_File_Model m;
    pcr_test::read_text(m, with("ylmp   2   0 0 0 0 0 0 0 0 0\n  0 0 1  2 1 1\n"), "good.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    ASSERT_EQ(m.Sash.size(), 1u);
    EXPECT_EQ(m.Atom(1).Spc, 1);
    EXPECT_EQ(m.Sash[0].Mat[1][1], 1.0f);  // zeros: the identity
    EXPECT_EQ(m.Sash[0].Terms[1], (std::array<int, 3>{2, 1, 1}));
  }
  const std::vector<std::pair<std::string, std::string>> bad{
      {"ylmp  13   1 0 0 0 1 0 0 0 1\n  0 0 1\n", "has  13 terms"},
      {"ylmp   1   1 0 0 0 1 0 0 0 1\n 20 0 1\n", "has l = 20"},
      {"ylmp   1   1 0 0 0 1 0 0 0 1\n  2 3 1\n", "m =  3"},
      {"ylmx   1   1 0 0 0 1 0 0 0 1\n  0 0 1\n", "Error in the type of SASH"}};
  for (const auto& [block, what] : bad) {
    Run_Model::Control_File_Model m;
    pcr_test::read_text(m, with(block), "bad.pcr");
    EXPECT_NE(pcr_test::status(), 0) << block;
    EXPECT_NE(pcr_test::messages().find(what), std::string::npos) << pcr_test::messages();
  }
}

}  // namespace
