// The magnetic kernels through their dispatch: every analytic derivative
// against central differences (axial and spherical moments, chiral mates,
// domains with and without translations, twins), and the values that must
// agree between descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/atom_orbits.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/modes_kernel.h"
#include "main/kernels/modulated_kernel.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/outputs/magnetic_files.h"
#include "main/outputs/moment_components.h"
#include "main/reader/tests/pcr_fixture.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;

float s2_of(const Control_File_Model& m, int phase, const std::array<float, 3>& h) {
  const auto& G = m.Phase(phase).Cell_Rec.GR;
  float q = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[i] * G[i][j] * h[j];
  return q / 4.0f;
}

struct Param {
  std::function<float&()> value;
  float mult;
  float step;
  std::function<float&()> partner = {};  // moves the other way (a population and the reference one)
};

// F^2 of the row and its derivatives against central differences of every
// parameter (value moved by step times its multiplier).
void check_derivatives(Control_File_Model& m, Run_Model::Reflection_Row row, const std::vector<Param>& ps,
                       const char* what) {
  const float s2 = s2_of(m, row.Phase, row.H_Eff);
  std::vector<float> d(ps.size(), 0.0f);
  const double F2 = SK::Sf_Phase_Dispatch(m, 1, row, s2, d);
  ASSERT_GT(F2, 1e-3) << what;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    float& v = ps[k].value();
    float dummy = 0.0f;
    float& w = ps[k].partner ? ps[k].partner() : dummy;
    const float v0 = v, w0 = w, e = ps[k].step;
    v = v0 + ps[k].mult * e, w = w0 - ps[k].mult * e;
    const double up = SK::Sf_Phase_Dispatch(m, 1, row, s2, {});
    v = v0 - ps[k].mult * e, w = w0 + ps[k].mult * e;
    const double dn = SK::Sf_Phase_Dispatch(m, 1, row, s2, {});
    v = v0, w = w0;
    const double num = (up - dn) / (2.0 * e);
    EXPECT_NEAR(d[k], num, 2e-3 * (std::fabs(num) + F2)) << what << ": parameter " << k + 1 << " at " << row.H[0] << " " << row.H[1] << " " << row.H[2] << " " << row.IHKL;
  }
}

// Numbers 1..n for the listed atom slots (multiplier 1, -0.5 on the first
// moment slot), returned as parameters for the check.
std::vector<Param> number_slots(Control_File_Model& m, int atom, const std::vector<int>& slots, int& n) {
  std::vector<Param> out;
  for (int s : slots) {
    auto& sl = m.Atom(atom).Slots;
    sl.Num(s) = ++n;
    sl.Code(s) = s == 6 ? -0.5f : 1.0f;
    const float step = s <= 3 ? 1e-3f : s >= 13 ? 1e-3f : 1e-2f;
    out.push_back({[&m, atom, s]() -> float& { return m.Atom(atom).Slots.Par(s); }, sl.Code(s), step});
  }
  return out;
}

// Atom `atom` of phase 1 made a form-factor object of type `typ` with the
// shape parameters p19.. and p26.. (N_type 4, no waves), species set again.
void make_object(Control_File_Model& m, int atom, const char* typ, const std::array<float, 7>& p19,
                 const std::array<float, 7>& p26) {
  auto& a = m.Atom(atom);
  a.Atom_Typ = typ, a.N_type = 4, a.N_Dep_Lines = 0;
  for (int k = 0; k < 7; ++k) a.Slots.Par(19 + k) = p19[static_cast<std::size_t>(k)], a.Slots.Par(26 + k) = p26[static_cast<std::size_t>(k)];
  SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
}

// The objects' tests: a sphere, an oriented spheroid and an oriented pair of
// cylinders, each with the slots whose derivatives are checked.
struct Object_Case {
  const char* typ;
  std::array<float, 7> p19, p26;
  std::vector<int> slots;
};
const std::vector<Object_Case>& object_cases() {
  static const std::vector<Object_Case> c{
      {"SPHE", {1.1f, 2.5f, 1.0f, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {19, 20}},
      {"ELLI", {0.6f, 0.9f, 1.3f, 1.4f, 0, 0, 0}, {0.4f, 0.7f, 0.2f, 0.5f, 1.0f, 0.3f, 0}, {19, 20, 21, 22, 26, 27, 29, 30, 31}},
      {"CYLI", {0.5f, 0.9f, 1.1f, 0, 0, 0, 0}, {0.3f, 0.8f, -0.2f, 0.7f, 1.2f, 0, 0}, {19, 20, 21, 26, 27, 29, 30}}};
  return c;
}

// A uniform sphere: 3 (sin x - x cos x) / x^3 at x = 4 pi sqrt(s^2) R.
double sphere_factor(double s2, double R) {
  const double x = 4.0 * 3.141592653589793 * std::sqrt(s2) * R;
  return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

class Shubnikov : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("mag_shub.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    auto& fe = m.Atom(1);
    fe.N_type = 3;
    const std::array<float, 18> p{0.11f, 0.23f, 0.07f, 0.4f, 0.125f, 0.7f, -1.1f, 2.5f, 0, 0, 0, 0, 0.004f, 0.003f, 0.002f, 0.0005f, -0.0003f, 0.0002f};
    for (int s = 1; s <= 18; ++s) fe.Slots.Par(s) = p[static_cast<std::size_t>(s - 1)];
    m.Atom(2).Slots.Par(1) = 0.31f, m.Atom(2).Slots.Par(2) = 0.12f, m.Atom(2).Slots.Par(3) = 0.44f;
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  Run_Model::Reflection_Row row(int h, int k, int l, int contribution) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.H = {h, k, l}, r.H_Eff = {float(h), float(k), float(l)}, r.IHKL = contribution;
    return r;
  }
  Control_File_Model m;
};

TEST_F(Shubnikov, DerivativesOfNuclearAndMagneticParts) {
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18}, n);
  auto po = number_slots(m, 2, {1, 2, 3, 4, 5}, n);
  ps.insert(ps.end(), po.begin(), po.end());
  for (auto [h, k, l, c] : {std::array<int, 4>{1, 0, 2, 1}, {1, 2, 1, 2}, {2, 1, 1, 0}})
    check_derivatives(m, row(h, k, l, c), ps, "Shubnikov, axial");
  // Spherical moments: modulus and angles.
  m.Phase(1).Jbt = -10;
  auto& sl = m.Atom(1).Slots;
  sl.Par(6) = 2.8f, sl.Par(7) = 35.0f, sl.Par(8) = 60.0f;
  check_derivatives(m, row(1, 2, 1, 2), ps, "Shubnikov, spherical");
}

TEST_F(Shubnikov, DomainsAndTwins) {
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 5, 6, 7, 8}, n);
  auto& set = m.Mag_Domain_Set[0];
  m.Phase(1).Dom_Set = 1;
  set.N_Dom = 2;
  set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  set.Dom_Rot[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  set.Dom_Tr[1] = {0.5f, 0.0f, 0.25f};
  set.Dom_Pop[0][0] = 0.6f, set.Dom_Pop[1][0] = 0.4f;
  set.Dom_Pop_Num[0][0] = ++n;
  ps.push_back({[&set]() -> float& { return set.Dom_Pop[0][0]; }, 1.0f, 1e-2f, [&set]() -> float& { return set.Dom_Pop[1][0]; }});
  for (int variant = 0; variant < 3; ++variant) {
    set.Dom_Trans = variant == 1 ? -1 : 0;
    set.Dom_Twin = variant == 2 ? -1 : 0;
    check_derivatives(m, row(1, 2, 1, 2), ps, variant == 0 ? "domains" : variant == 1 ? "domains with translations" : "twins");
  }
  // A twin domain set whose only domain is the identity changes nothing.
  set.N_Dom = 1, set.Dom_Pop[0][0] = 1.0f, set.Dom_Twin = -1;
  const auto r = row(1, 2, 1, 1);
  const float s2 = s2_of(m, 1, r.H_Eff);
  auto a = r;
  const float with = SK::Sf_Phase_Dispatch(m, 1, a, s2, {});
  m.Phase(1).Dom_Set = 0;
  auto b = r;
  EXPECT_NEAR(with, SK::Sf_Phase_Dispatch(m, 1, b, s2, {}), 1e-5f * with);
}

// A twin domain set: a reflection with a nuclear part alone takes the
// nuclear part of the last domain's call, as the others do.
TEST_F(Shubnikov, NuclearPartOfATwinSetIsTheLastDomains) {
  auto& set = m.Mag_Domain_Set[0];
  m.Phase(1).Dom_Set = 1;
  set.Dom_Twin = -1, set.Dom_Trans = 0;
  const Run_Model::IMat3 turn{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto F2 = [&](const std::vector<Run_Model::IMat3>& rots, const std::array<int, 3>& h) {
    set.N_Dom = static_cast<int>(rots.size());
    for (std::size_t j = 0; j < rots.size(); ++j) set.Dom_Rot[j] = rots[j], set.Dom_Pop[j][0] = 1.0f / static_cast<float>(rots.size());
    auto r = row(h[0], h[1], h[2], 0);
    return SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 1, r.H_Eff), {});
  };
  int differ = 0;
  for (auto h : {std::array<int, 3>{2, 1, 1}, {1, 2, 3}, {3, 1, 2}}) {
    const float last = F2({turn}, h);
    EXPECT_NEAR(F2({one, turn}, h), last, 1e-5f * last + 1e-7f) << h[0] << h[1] << h[2];
    if (std::fabs(F2({one}, h) - last) > 1e-3f * last) ++differ;
  }
  EXPECT_GE(differ, 1);
}

TEST_F(Shubnikov, MomentAlongTheScatteringVectorGivesNoMagneticIntensity) {
  auto& sl = m.Atom(1).Slots;
  sl.Par(6) = 0.0f, sl.Par(7) = 0.0f, sl.Par(8) = 3.0f;
  for (int s = 13; s <= 18; ++s) sl.Par(s) = 0.0f;
  sl.Par(1) = sl.Par(2) = sl.Par(3) = 0.0f;
  auto r = row(0, 0, 1, 1);
  EXPECT_NEAR(SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 1, r.H_Eff), {}), 0.0f, 1e-6f);
  EXPECT_NEAR(r.Mag_F2, 0.0f, 1e-6f);
  auto q = row(1, 0, 0, 1);  // perpendicular: |M|^2
  const float F2 = SK::Sf_Phase_Dispatch(m, 1, q, s2_of(m, 1, q.H_Eff), {});
  EXPECT_GT(F2, 0.0f);
  EXPECT_NEAR(F2, std::norm(q.Mhv[2]), 1e-4f * F2);
}


// An object beside the magnetic atom of a Shubnikov phase scatters in the
// nuclear part with its factor: a sphere alone gives (a Phi)^2 times the
// unit scatterer (profile code 0); the derivatives of every object's slots
// and of the atoms' positions against central differences.
TEST_F(Shubnikov, FormFactorObjectsInTheNuclearPart) {
  make_object(m, 2, "SPHE", {1.1f, 2.5f, 0.0f, 0, 0, 0, 0}, {});
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const float occ = m.Atom(1).Slots.Par(5);
  m.Atom(1).Slots.Par(5) = 0.0f;
  // (h + k + l even: the anti-centring takes the others away.)
  for (auto [h, k, l] : {std::array<int, 3>{1, 1, 2}, {2, 1, 1}, {0, 2, 2}}) {
    auto r = row(h, k, l, 0);
    const float s2 = s2_of(m, 1, r.H_Eff);
    m.Atom(2).Slots.Par(21) = 0.0f;
    const double unit = SK::Sf_Phase_Dispatch(m, 1, r, s2, {});
    m.Atom(2).Slots.Par(21) = 1.0f;
    const double sphere = SK::Sf_Phase_Dispatch(m, 1, r, s2, {});
    const double u = 2.5 * sphere_factor(s2, 1.1);
    ASSERT_GT(unit, 1e-3) << h << k << l;
    EXPECT_NEAR(sphere, u * u * unit, 1e-4 * unit) << h << k << l;
  }
  // A refinable magnetic form factor scatters in the nuclear part with the
  // Fermi length of the element its label names (O here).
  {
    auto r = row(1, 1, 2, 0);
    const float s2 = s2_of(m, 1, r.H_Eff);
    m.Atom(2).Atom_Typ = "O", m.Atom(2).N_type = 0;
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    const double plain = SK::Sf_Phase_Dispatch(m, 1, r, s2, {});
    make_object(m, 2, "DIPO", {}, {});
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    EXPECT_NEAR(SK::Sf_Phase_Dispatch(m, 1, r, s2, {}), plain, 1e-5 * plain);
    EXPECT_NEAR(SK::Sf_Nuclear(m, 1, -1, 1, r.H_Eff, s2, true).F2 / plain, 1.0, 1e-5);
  }
  m.Atom(1).Slots.Par(5) = occ;
  for (const auto& c : object_cases()) {
    make_object(m, 2, c.typ, c.p19, c.p26);
    m.Atom(2).Slots.Par(1) = 0.31f, m.Atom(2).Slots.Par(2) = 0.12f, m.Atom(2).Slots.Par(3) = 0.44f;
    int n = 0;
    auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6}, n);
    auto po = number_slots(m, 2, {1, 2, 3, 4, 5}, n);
    ps.insert(ps.end(), po.begin(), po.end());
    po = number_slots(m, 2, c.slots, n);
    for (auto& p : po) p.step = 2e-3f;
    ps.insert(ps.end(), po.begin(), po.end());
    for (auto [h, k, l, con] : {std::array<int, 4>{1, 2, 1, 2}, {2, 1, 1, 0}, {1, 1, 3, 2}})
      check_derivatives(m, row(h, k, l, con), ps, c.typ);
    for (int s = 1; s <= 64; ++s) m.Atom(1).Slots.Num(s) = m.Atom(2).Slots.Num(s) = 0;
  }
}

class Fourier : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("mag_fourier.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    SK::Set_Scattering_Coeffs(m, 1, 2, 3, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    auto& a = m.Atom(3);
    const std::array<float, 18> p{0.13f, 0.21f, 0.34f, 0.4f, 0.9f, 1.5f, 2.0f, 0.8f, 0.3f, -0.6f, 0.2f, 0.1f, 0.004f, 0.003f, 0.002f, 0, 0, 0};
    for (int s = 1; s <= 18; ++s) a.Slots.Par(s) = p[static_cast<std::size_t>(s - 1)];
    m.Phase(2).Phase_Atoms_Refined = true;
  }
  Run_Model::Reflection_Row row(int h, int k, int l) {
    Run_Model::Reflection_Row r;
    const auto& kv = m.Phase(2).Kvec[0];
    r.Phase = 2, r.H = {h, k, l}, r.IHKL = 1;
    r.H_Eff = {h + kv[0], k + kv[1], l + kv[2]};
    return r;
  }
  Control_File_Model m;
};

TEST_F(Fourier, DerivativesOfAxialAndSphericalCoefficients) {
  int n = 0;
  auto ps = number_slots(m, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, n);
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {1, 1, 2}})
    check_derivatives(m, row(h, k, l), ps, "Fourier, axial");
  m.Phase(2).Jbt = -1;
  auto& sl = m.Atom(3).Slots;
  sl.Par(6) = 2.2f, sl.Par(7) = 40.0f, sl.Par(8) = 70.0f, sl.Par(9) = 0.7f, sl.Par(10) = 130.0f, sl.Par(11) = 20.0f;
  for (int s : {7, 8, 10, 11}) ps[static_cast<std::size_t>(s - 1)].step = 0.5f;
  check_derivatives(m, row(1, -1, 1), ps, "Fourier, spherical");
  // Cosines only (Cen 2): the MagPh derivative is that of the cosine sums.
  m.Phase(2).Cen = 2, m.Phase(2).Nsym = 1;
  ps[11].step = 1e-3f;
  for (auto [h, k, l] : {std::array<int, 3>{1, -1, 1}, {1, 1, 2}}) check_derivatives(m, row(h, k, l), ps, "Fourier, Cen 2");
}

// Each pass starts from a refined MagPh reduced to its signed fractional
// part (kept in the atom, so the control file gets it); a fixed one stays.
TEST_F(Fourier, RefinedMagneticPhaseKeepsItsSignedFraction) {
  auto& sl = m.Atom(3).Slots;
  const struct {
    float start, want;
    int num;
  } cases[] = {{1.25f, 0.25f, 6}, {-1.25f, -0.25f, 6}, {0.75f, 0.75f, 6}, {2.0f, 0.0f, 6}, {1.25f, 1.25f, 0}};
  // A modulated phase (+-15) reduces its MagPh the same way.
  for (const int jbt : {1, 15, -15})
    for (const auto& c : cases) {
      m.Phase(2).Jbt = jbt;
      sl.Par(12) = c.start;
      sl.Num(12) = c.num;
      SK::Nuclear_Cache cache;
      SK::Begin_Pass(m, 1, 0, cache);
      EXPECT_NEAR(sl.Par(12), c.want, 1e-6f) << "Jbt " << jbt << ": " << c.start << " code " << c.num;
    }
}

TEST_F(Fourier, ChiralMixtureAndChiralDomains) {
  auto& ph = m.Phase(2);
  ph.Kvec[0] = {0.3f, 0.1f, 0.0f};  // not equivalent to -k
  ph.Chiral_Flag = true;
  auto& pp = m.In_Pattern(2, 1);
  pp.Slots.Par(39) = 0.3f;
  int n = 0;
  auto ps = number_slots(m, 3, {1, 6, 7, 8, 9, 10, 11, 12}, n);
  pp.Slots.Num(39) = ++n;
  ps.push_back({[&pp]() -> float& { return pp.Slots.Par(39); }, 1.0f, 1e-2f});
  for (auto [h, k, l] : {std::array<int, 3>{1, -1, 1}, {0, 1, 2}}) check_derivatives(m, row(h, k, l), ps, "chiral mixture");
  // The row keeps the structure-factor vector of the last kernel call: the
  // mate's, or in a chiral domain set that of the last domain's mate.
  const auto vector_of = [&](bool mate, const SK::Domain_Op* d) {
    SK::Magnetic_Vector v{};
    const auto r = row(1, -1, 1);
    SK::Sf_Magnetic_Fourier(m, 1, 2, 1, r.H_Eff, s2_of(m, 2, r.H_Eff), SK::Convert_Moments(m, 2), mate, d, {}, &v);
    return v;
  };
  const auto kept = [&] {
    auto r = row(1, -1, 1);
    SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {});
    return r.Mhv;
  };
  const SK::Magnetic_Vector plain = vector_of(false, nullptr), mate = vector_of(true, nullptr);
  ASSERT_GT(std::abs(plain[0] - mate[0]) + std::abs(plain[1] - mate[1]) + std::abs(plain[2] - mate[2]), 1e-4f);
  EXPECT_EQ(kept(), mate);
  ph.Chiral_Flag = false;
  ps.pop_back();
  pp.Slots.Num(39) = 0, --n;
  // A chiral domain set of two domains, with translations.
  auto& set = m.Mag_Domain_Set[0];
  ph.Dom_Set = 1;
  set.N_Dom = 2, set.Dom_Pairs = -1, set.Dom_Trans = -1;
  set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  set.Dom_Rot[1] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  set.Dom_Tr[1] = {0.0f, 0.5f, 0.0f};
  set.Dom_Pop[0] = {0.4f, 0.1f}, set.Dom_Pop[1] = {0.3f, 0.2f};
  // The chiral partner of the last domain is the reference (1 minus the others).
  for (int j = 0; j < 2; ++j)
    for (int p = 0; p < 2; ++p) {
      if (j == 1 && p == 1) continue;
      set.Dom_Pop_Num[j][p] = ++n;
      ps.push_back({[&set, j, p]() -> float& { return set.Dom_Pop[j][p]; }, 1.0f, 1e-2f,
                    [&set]() -> float& { return set.Dom_Pop[1][1]; }});
    }
  check_derivatives(m, row(1, -1, 1), ps, "chiral domains");
  SK::Domain_Op last;
  last.Rot = set.Dom_Rot[1], last.Trans = set.Dom_Tr[1], last.With_Translation = true;
  EXPECT_EQ(kept(), vector_of(true, &last));
  set.Dom_Pairs = 0;
  EXPECT_EQ(kept(), vector_of(false, &last));
}

// The centre given as an operator (Cen 1) or as Cen 2 on the identity alone:
// one F^2 (real coefficients, a centre that keeps the moments).
TEST_F(Fourier, CentreAsOperatorOrAsCen2) {
  auto& sl = m.Atom(3).Slots;
  sl.Par(9) = sl.Par(10) = sl.Par(11) = sl.Par(12) = 0.0f;
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 0, 3}}) {
    auto r = row(h, k, l);
    const float s2 = s2_of(m, 2, r.H_Eff);
    auto& ph = m.Phase(2);
    ph.Cen = 1, ph.Nsym = 2;
    const float both = SK::Sf_Phase_Dispatch(m, 1, r, s2, {});
    ph.Cen = 2, ph.Nsym = 1;
    const float cen2 = SK::Sf_Phase_Dispatch(m, 1, r, s2, {});
    EXPECT_NEAR(both, cen2, 1e-5f * both + 1e-7f);
    EXPECT_FLOAT_EQ(r.Mhv[0].imag(), 0.0f);
  }
}

// The same moments as Fourier coefficients and as coefficients of basis
// vectors (the vectors M_l e_q of each operator): one F^2; then the basis
// kernel's derivatives with complex vectors and an imaginary coefficient.
TEST_F(Fourier, BasisFunctionsAgreeAndTheirDerivatives) {
  auto& ph = m.Phase(2);
  auto& sl = m.Atom(3).Slots;
  sl.Par(9) = sl.Par(10) = sl.Par(11) = 0.0f;
  for (int q = 13; q <= 18; ++q) sl.Par(q) = 0.0f;  // no betas: slots 13..15 are C7..C9 in the basis layout
  std::vector<std::pair<std::array<int, 3>, float>> fourier;
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {1, 1, 2}, {2, 0, -1}}) {
    auto r = row(h, k, l);
    fourier.push_back({{h, k, l}, SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {})});
  }
  ph.Isy = -2, ph.N_Bas = 3;
  m.Irreps.assign(1, {});
  auto& ir = m.Irreps[0];
  ir.Bas_Real.assign(2, {}), ir.Bas_Imag.assign(2, {});
  for (int l = 0; l < 2; ++l)
    for (int q = 0; q < 3; ++q) ir.Bas_Real[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)][static_cast<std::size_t>(q)] = 1.0f;
  for (const auto& [hkl, f2] : fourier) {
    auto r = row(hkl[0], hkl[1], hkl[2]);
    EXPECT_NEAR(SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {}), f2, 1e-5f * f2 + 1e-7f);
  }
  // Complex vectors, an imaginary coefficient, six coefficients.
  ph.N_Bas = 6;
  ph.Coef_Imag[4] = 1;
  for (int l = 0; l < 2; ++l)
    for (int q = 3; q < 6; ++q) {
      ir.Bas_Real[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)] = {0.3f * q, -0.2f, l == 0 ? 0.5f : -0.5f};
      ir.Bas_Imag[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)] = {0.1f, 0.4f * l, -0.3f};
    }
  sl.Par(9) = 0.7f, sl.Par(10) = -0.4f, sl.Par(11) = 0.9f, sl.Par(12) = 0.15f;
  int n = 0;
  auto ps = number_slots(m, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, n);
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {1, 1, 2}})
    check_derivatives(m, row(h, k, l), ps, "basis functions");
  ph.Cen = 2, ph.Nsym = 1;  // cosines only, times Cen
  check_derivatives(m, row(1, 1, 2), ps, "basis functions, Cen 2");
}

// An elliptic helix (Hel 2: Mr, Mi, Chi, Phi, Theta) is the Fourier
// coefficient R = Mr u, I = Mi v of a vector not equivalent to -k; its
// derivatives against central differences.
TEST_F(Fourier, HelixIsItsFourierCoefficients) {
  auto& ph = m.Phase(2);
  ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
  auto& sl = m.Atom(3).Slots;
  const float mr = 2.5f, mi = 1.5f, chi = 20.0f, phi = 35.0f, th = 70.0f;
  ph.Jbt = -1, ph.Hel = 2;
  sl.Par(6) = mr, sl.Par(7) = mi, sl.Par(8) = chi, sl.Par(9) = phi, sl.Par(10) = th, sl.Par(11) = 0.0f;
  const auto mom = SK::Convert_Moments(m, 2);
  std::vector<std::pair<std::array<int, 3>, float>> helix;
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {1, 1, 2}}) {
    auto r = row(h, k, l);
    helix.push_back({{h, k, l}, SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {})});
  }
  int n = 0;
  auto ps = number_slots(m, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, n);
  for (int s : {8, 9, 10}) ps[static_cast<std::size_t>(s - 1)].step = 0.5f;
  ps.back().step = 1e-3f;
  check_derivatives(m, row(1, -1, 1), ps, "helix");
  ph.Jbt = 1, ph.Hel = 0;
  for (int k = 0; k < 3; ++k) sl.Par(6 + k) = mom.Atom[0].R[k], sl.Par(9 + k) = mom.Atom[0].I[k];
  for (const auto& [hkl, f2] : helix) {
    auto r = row(hkl[0], hkl[1], hkl[2]);
    EXPECT_NEAR(SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {}), f2, 1e-4f * f2 + 1e-7f);
  }
}

// A helix with a domain set given with translations: in least squares the
// domains turn the moments alone (only the Fourier description moves the
// positions); a simulation moves the positions as well.
TEST_F(Fourier, HelicalDomainsMoveThePositionsOnlyInASimulation) {
  auto& ph = m.Phase(2);
  ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
  ph.Jbt = -1, ph.Hel = 2;
  auto& sl = m.Atom(3).Slots;
  sl.Par(6) = 2.5f, sl.Par(7) = 1.5f, sl.Par(8) = 20.0f, sl.Par(9) = 35.0f, sl.Par(10) = 70.0f, sl.Par(11) = 0.0f;
  auto& set = m.Mag_Domain_Set[0];
  ph.Dom_Set = 1;
  set.N_Dom = 2, set.Dom_Pairs = 0;
  set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  set.Dom_Rot[1] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  set.Dom_Tr[1] = {0.0f, 0.5f, 0.25f};
  set.Dom_Pop[0] = {0.6f, 0.0f}, set.Dom_Pop[1] = {0.4f, 0.0f};
  auto F2 = [&](int cry, int trans, std::array<int, 3> h) {
    m.Cry = cry, set.Dom_Trans = trans;
    auto r = row(h[0], h[1], h[2]);
    return SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {});
  };
  int moved = 0;
  for (auto h : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {1, 1, 2}, {2, 1, -1}}) {
    const float turned = F2(0, 0, h);
    EXPECT_NEAR(F2(0, -1, h), turned, 1e-6f * turned + 1e-9f) << h[0] << h[1] << h[2];
    EXPECT_NEAR(F2(4, 0, h), turned, 1e-6f * turned + 1e-9f) << h[0] << h[1] << h[2];
    if (std::fabs(F2(4, -1, h) - turned) > 1e-3f * turned) ++moved;
  }
  EXPECT_GE(moved, 2);
  m.Cry = 0;
}

// A cone (type 5): derivatives of moment, half-angle, phase, positions and
// the first atom's cone axis, on satellites and on the ferromagnetic part;
// a half-angle of 0 leaves the satellites empty.
TEST_F(Fourier, ConeDerivativesAndLimits) {
  auto& ph = m.Phase(2);
  ph.Jbt = 5, ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
  auto& sl = m.Atom(3).Slots;
  sl.Par(6) = 3.0f, sl.Par(7) = 40.0f, sl.Par(8) = 0.12f, sl.Par(9) = 30.0f, sl.Par(10) = 50.0f;
  int n = 0;
  auto ps = number_slots(m, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, n);
  for (int s : {7, 9, 10}) ps[static_cast<std::size_t>(s - 1)].step = 0.5f;
  check_derivatives(m, row(1, -1, 1), ps, "cone, satellite");
  auto fm = row(1, 1, 0);
  fm.IHKL = 0, fm.H_Eff = {1.0f, 1.0f, 0.0f};
  check_derivatives(m, fm, ps, "cone, k = 0 part");
  sl.Par(7) = 0.0f;
  auto r = row(1, -1, 1);
  EXPECT_NEAR(SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 2, r.H_Eff), {}), 0.0f, 1e-7f);
}

// ---- The values written out term by term, in double precision and in a
// Cartesian frame of their own: the direct axes from the cell's
// crystal-to-Cartesian matrix, the scattering vector from the reciprocal
// axes, M_perp = M - (M.q) q / q^2.

using C64 = std::complex<double>;
using CVec64 = std::array<C64, 3>;
using Rows64 = std::array<std::array<double, 3>, 3>;

struct Frame64 {
  Rows64 A{}, B{};  // direct and reciprocal axes (rows), Cartesian
  // q of indices h and |q|^2 / 4.
  std::array<double, 3> q(const Run_Model::Vec3& h) const {
    std::array<double, 3> v{};
    for (int i = 0; i < 3; ++i)
      for (int x = 0; x < 3; ++x) v[x] += h[i] * B[i][x];
    return v;
  }
  double s2(const Run_Model::Vec3& h) const {
    const auto v = q(h);
    return 0.25 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  // |M_perp|^2 of a vector given along the unit axis vectors.
  double perp2(const CVec64& mu, const Run_Model::Vec3& h) const {
    CVec64 M{};
    for (int a = 0; a < 3; ++a) {
      const double la = std::sqrt(A[a][0] * A[a][0] + A[a][1] * A[a][1] + A[a][2] * A[a][2]);
      for (int x = 0; x < 3; ++x) M[x] += mu[a] * (A[a][x] / la);
    }
    const auto v = q(h);
    const double qq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    C64 along{};
    for (int x = 0; x < 3; ++x) along += M[x] * v[x];
    double m2 = 0.0;
    for (int x = 0; x < 3; ++x) m2 += std::norm(M[x]);
    return m2 - std::norm(along) / qq;
  }
};

Frame64 frame_of(const Control_File_Model& m, int phase) {
  const auto& C = m.Phase(phase).Cell_Rec.Cr_Orth_cel;  // fractional to Cartesian: columns are a, b, c
  Frame64 f;
  for (int a = 0; a < 3; ++a)
    for (int x = 0; x < 3; ++x) f.A[a][x] = C[x][a];
  const auto& A = f.A;
  const double vol = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                     A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  f.B = {cross(A[1], A[2]), cross(A[2], A[0]), cross(A[0], A[1])};
  for (auto& r : f.B)
    for (auto& v : r) v /= vol;
  return f;
}

// <j0> of the magnetic species of global atom `atom` in pattern 1.
double j0_of(const Control_File_Model& m, int atom, double s2) {
  const int s = m.Scattering.Atom[0][static_cast<std::size_t>(atom - 1)][1];
  const auto& c = m.Scattering.Pattern[0].Species[static_cast<std::size_t>(s - 1)].Form_Coef;
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

constexpr double pi2 = 6.283185307179586;

// One atom of phase 2 of the Fourier fixture (operators x,y,z and -x,-y,-z):
// the magnetic structure factor as a sum over the operators,
//   M = p g sum_s T_s exp(i phi_s) M_s (R - i sigma I),
//   phi_s = 2 pi [h_s.r + h.t_s + sigma_k (Ph_s + MagPh)],
// the imaginary terms dropped and the cosines doubled for Cen 2.
CVec64 fourier_by_hand(const Control_File_Model& m, const Run_Model::Vec3& h, double s2, double g, double sigma_k,
                       double sigma, int cen, const std::array<Rows64, 2>& Ms, const std::array<double, 2>& Ph) {
  const auto& ph = m.Phase(2);
  const auto& sl = m.Atom(3).Slots;
  const double p = 0.269542 * sl.Par(5) * std::exp(-sl.Par(4) * s2) * j0_of(m, 3, s2);
  const int nops = cen == 1 ? 2 : 1;
  CVec64 M{};
  for (int s = 0; s < nops; ++s) {
    const double sg = s == 0 ? 1.0 : -1.0;  // the second operator is -x,-y,-z
    const std::array<double, 3> u{sg * h[0], sg * h[1], sg * h[2]};
    const double q = sl.Par(13) * u[0] * u[0] + sl.Par(14) * u[1] * u[1] + sl.Par(15) * u[2] * u[2] +
                     2.0 * (sl.Par(16) * u[0] * u[1] + sl.Par(17) * u[0] * u[2] + sl.Par(18) * u[1] * u[2]);
    const double phi = pi2 * (u[0] * sl.Par(1) + u[1] * sl.Par(2) + u[2] * sl.Par(3) + sigma_k * (Ph[s] + sl.Par(12)));
    const C64 e = std::exp(-q) * (cen == 1 ? std::exp(C64(0.0, phi)) : C64(cen * std::cos(phi), 0.0));
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const C64 part = cen == 1 ? C64(sl.Par(6 + b), -sigma * sl.Par(9 + b)) : C64(sl.Par(6 + b), 0.0);
        M[a] += p * g * e * Ms[s][a][b] * part;
      }
  }
  (void)ph;
  return M;
}

TEST_F(Fourier, ValueIsTheSumOverOperatorsTermByTerm) {
  auto& ph = m.Phase(2);
  auto& sl = m.Atom(3).Slots;
  sl.Par(16) = 0.0005f;
  // Operator 2 carries the rotation -x,y,-z (table entry 3) with phase 0.2,
  // operator 1 the identity with phase 0.05.
  const auto& t3 = TELK_Crystallographic_Symmetry::Rot_Ref_Table[2];
  ASSERT_EQ(t3, (Run_Model::IMat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  ph.Op_Matrices[0].Mag_Rot[0] = 1, ph.Op_Matrices[0].Mag_Phase[0] = 0.05f;
  ph.Op_Matrices[1].Mag_Rot[0] = 3, ph.Op_Matrices[1].Mag_Phase[0] = 0.2f;
  const std::array<Rows64, 2> Ms{Rows64{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Rows64{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}};
  const std::array<double, 2> Ph{0.05, 0.2};
  const Frame64 fr = frame_of(m, 2);
  const double NL = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0;
  struct Case {
    Run_Model::Vec3 k;
    bool mate;
    int cen;
    double g, sigma_k;
  };
  // k = (1/2,0,0) is its own opposite: g = 1, sigma_k = -1; (0.3,0.1,0) is
  // not, and as vector 1 of 1 it lies above Nvk/2 = 0: g = 1/2, sigma_k = +1.
  const Case cases[] = {{{0.5f, 0.0f, 0.0f}, false, 1, 1.0, -1.0}, {{0.5f, 0.0f, 0.0f}, true, 1, 1.0, -1.0},
                        {{0.3f, 0.1f, 0.0f}, false, 1, 0.5, 1.0},  {{0.3f, 0.1f, 0.0f}, true, 1, 0.5, 1.0},
                        {{0.3f, 0.1f, 0.0f}, false, 2, 0.5, 1.0}};
  for (const auto& c : cases) {
    ph.Kvec[0] = c.k;
    ph.Cen = c.cen, ph.Nsym = c.cen == 1 ? 2 : 1;
    const SK::Moment_Record mom = SK::Convert_Moments(m, 2);
    for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 1, -2}}) {
      const Run_Model::Vec3 hv{h + c.k[0], k + c.k[1], l + c.k[2]};
      const double s2 = fr.s2(hv);
      const double sigma = c.sigma_k * (c.mate ? -1.0 : 1.0);
      const CVec64 M = fourier_by_hand(m, hv, s2, c.g, c.sigma_k, sigma, c.cen, Ms, Ph);
      const double want = NL * NL * fr.perp2(M, hv);
      SK::Magnetic_Vector mhv{};
      const float got = SK::Sf_Magnetic_Fourier(m, 1, 2, 1, hv, static_cast<float>(s2), mom, c.mate, nullptr, {}, &mhv);
      const std::string what = "k " + std::to_string(c.k[0]) + (c.mate ? " mate" : "") + " Cen " + std::to_string(c.cen) +
                               " at " + std::to_string(h) + std::to_string(k) + std::to_string(l);
      ASSERT_GT(want, 1e-4) << what;
      EXPECT_NEAR(got, want, 2e-5 * want) << what;
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(mhv[static_cast<std::size_t>(a)].real(), NL * M[static_cast<std::size_t>(a)].real(), 1e-5 * std::sqrt(want)) << what;
        EXPECT_NEAR(mhv[static_cast<std::size_t>(a)].imag(), NL * M[static_cast<std::size_t>(a)].imag(), 1e-5 * std::sqrt(want)) << what;
      }
    }
  }
  // Without propagation vectors an atom of a vector adds nothing.
  const int nvk = ph.Nvk, vek = m.Atom(3).Vek;
  const Run_Model::Vec3 hv{1.0f, -1.0f, 1.0f};
  const auto s2 = static_cast<float>(fr.s2(hv));
  ph.Nvk = 0;
  for (int v : {0, 1, -1}) {
    m.Atom(3).Vek = v;
    const float f2 = SK::Sf_Magnetic_Fourier(m, 1, 2, 0, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    if (v == 0) EXPECT_GT(f2, 1e-4f);
    else EXPECT_EQ(f2, 0.0f) << "Vek " << v;
  }
  ph.Nvk = nvk, m.Atom(3).Vek = vek;
}

// Basis vectors: M = sum_l pf exp(i phi_l) sum_m g C_m ((1 - I_m) - i s I_m)
// (BASR + i beta BASI), phi_l = 2 pi (h_l.r + h.t_l + s MagPh), beta = -s
// (+s for the mate); no Debye-Waller factor of the operators.
TEST_F(Fourier, BasisValueIsTheSumOverOperatorsTermByTerm) {
  auto& ph = m.Phase(2);
  auto& sl = m.Atom(3).Slots;
  ph.Isy = -2, ph.N_Bas = 2, ph.Coef_Imag = {};
  ph.Coef_Imag[1] = 1;
  sl.Par(6) = 1.7f, sl.Par(7) = -0.9f;
  m.Irreps.assign(1, {});
  auto& ir = m.Irreps[0];
  ir.Bas_Real.assign(2, {}), ir.Bas_Imag.assign(2, {});
  const std::array<std::array<std::array<float, 3>, 2>, 2> br{{{{{0.4f, 1.0f, -0.2f}, {0.0f, 0.3f, 0.9f}}}, {{{-0.5f, 0.8f, 0.1f}, {0.6f, 0.0f, -0.7f}}}}};
  const std::array<std::array<std::array<float, 3>, 2>, 2> bi{{{{{0.2f, 0.0f, 0.5f}, {-0.3f, 0.4f, 0.0f}}}, {{{0.0f, -0.6f, 0.3f}, {0.1f, 0.2f, 0.5f}}}}};
  for (int l = 0; l < 2; ++l)
    for (int q = 0; q < 2; ++q)
      for (int i = 0; i < 3; ++i) {
        ir.Bas_Real[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)][static_cast<std::size_t>(i)] = br[l][q][i];
        ir.Bas_Imag[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)][static_cast<std::size_t>(i)] = bi[l][q][i];
      }
  const Frame64 fr = frame_of(m, 2);
  const double NL = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0;
  for (const auto& [k, g, s] : {std::tuple<Run_Model::Vec3, double, double>{{0.5f, 0.0f, 0.0f}, 1.0, -1.0},
                                {{0.3f, 0.1f, 0.0f}, 0.5, 1.0}}) {
    ph.Kvec[0] = k;
    const SK::Moment_Record mom = SK::Convert_Moments(m, 2);
    for (const bool mate : {false, true})
      for (auto [h1, h2, h3] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 1, -2}}) {
        const Run_Model::Vec3 hv{h1 + k[0], h2 + k[1], h3 + k[2]};
        const double s2 = fr.s2(hv);
        const double beta = mate ? s : -s;
        const double pf = sl.Par(5) * 0.269542 * std::exp(-sl.Par(4) * s2) * j0_of(m, 3, s2);
        CVec64 M{};
        for (int l = 0; l < 2; ++l) {
          const double sg = l == 0 ? 1.0 : -1.0;
          const double phi = pi2 * (sg * (hv[0] * sl.Par(1) + hv[1] * sl.Par(2) + hv[2] * sl.Par(3)) + s * sl.Par(12));
          for (int q = 0; q < 2; ++q) {
            const C64 coef = g * sl.Par(6 + q) * (ph.Coef_Imag[static_cast<std::size_t>(q)] ? C64(0.0, -s) : C64(1.0, 0.0));
            for (int i = 0; i < 3; ++i) M[static_cast<std::size_t>(i)] += pf * std::exp(C64(0.0, phi)) * coef * C64(br[l][q][i], beta * bi[l][q][i]);
          }
        }
        const double want = NL * NL * fr.perp2(M, hv);
        const float got = SK::Sf_Magnetic_Basis(m, 1, 2, 1, hv, static_cast<float>(s2), mom, mate, nullptr, {});
        ASSERT_GT(want, 1e-4);
        EXPECT_NEAR(got, want, 2e-5 * want) << "k " << k[0] << (mate ? " mate" : "") << " at " << h1 << h2 << h3;
      }
  }
  // Real vectors, the same on the centre: Cen 2 (cosines times Cen) is the
  // centre written as the second operator.
  ph.Coef_Imag = {};
  sl.Par(12) = 0.0f;
  ir.Bas_Imag.assign(2, {});
  ir.Bas_Real[1] = ir.Bas_Real[0];
  for (auto [h1, h2, h3] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 1, -2}}) {
    const Run_Model::Vec3 hv{h1 + 0.3f, h2 + 0.1f, static_cast<float>(h3)};
    const auto s2 = static_cast<float>(fr.s2(hv));
    ph.Cen = 1, ph.Nsym = 2;
    const float both = SK::Sf_Magnetic_Basis(m, 1, 2, 1, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    ph.Cen = 2, ph.Nsym = 1;
    const float cen2 = SK::Sf_Magnetic_Basis(m, 1, 2, 1, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    ASSERT_GT(both, 1e-4f);
    EXPECT_NEAR(cen2, both, 1e-5f * both) << "Cen 2 at " << h1 << h2 << h3;
  }
  // Type 10 with a centre that reverses time: cosines and sines of the listed
  // operators at the full amplitude, as without the centre.
  const int jbt = ph.Jbt;
  for (auto [h1, h2, h3] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 1, -2}}) {
    const Run_Model::Vec3 hv{h1 + 0.3f, h2 + 0.1f, static_cast<float>(h3)};
    const auto s2 = static_cast<float>(fr.s2(hv));
    ph.Jbt = jbt, ph.Cen = 1, ph.Nsym = 1, ph.Time_Rev = {};
    const float plain = SK::Sf_Magnetic_Basis(m, 1, 2, 1, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    ph.Jbt = 10, ph.Cen = 2, ph.Time_Rev = {1, -1};
    ASSERT_TRUE(SK::Reversed_Centre(ph));
    const float reversed = SK::Sf_Magnetic_Basis(m, 1, 2, 1, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    ASSERT_GT(plain, 1e-4f);
    EXPECT_NEAR(reversed, plain, 1e-5f * plain) << "time-reversed centre at " << h1 << h2 << h3;
  }
  ph.Jbt = jbt, ph.Time_Rev = {};
  // Without propagation vectors an atom of a vector adds nothing.
  const int nvk = ph.Nvk, vek = m.Atom(3).Vek;
  const Run_Model::Vec3 hv{1.0f, -1.0f, 1.0f};
  const auto s2 = static_cast<float>(fr.s2(hv));
  ph.Nvk = 0;
  for (int v : {0, 1, -1}) {
    m.Atom(3).Vek = v;
    const float f2 = SK::Sf_Magnetic_Basis(m, 1, 2, 0, hv, s2, SK::Convert_Moments(m, 2), false, nullptr, {});
    if (v == 0) EXPECT_GT(f2, 1e-4f);
    else EXPECT_EQ(f2, 0.0f) << "Vek " << v;
  }
  ph.Nvk = nvk, m.Atom(3).Vek = vek;
}

// A cone: T (Fr^2 + Fi^2) with the cosine c of the angle between the axis
// (Phi, Theta of the first atom, Cartesian) and q, T = |1 - c^2| on the
// reflections without vector and (1 + c^2) / 4 on the satellites; phases
// 2 pi (H.r + s Cone_Phase) on the integer indices.
TEST_F(Fourier, ConeValueTermByTerm) {
  auto& ph = m.Phase(2);
  ph.Jbt = 5, ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
  auto& sl = m.Atom(3).Slots;
  sl.Par(6) = 3.0f, sl.Par(7) = 40.0f, sl.Par(8) = 0.12f, sl.Par(9) = 30.0f, sl.Par(10) = 50.0f;
  const Frame64 fr = frame_of(m, 2);
  const double d2r = pi2 / 360.0;
  const double phi = sl.Par(9) * d2r, th = sl.Par(10) * d2r;
  const std::array<double, 3> n{std::cos(phi) * std::sin(th), std::sin(phi) * std::sin(th), std::cos(th)};
  for (const int kappa : {1, 0})
    for (auto H : {Run_Model::IVec3{1, -1, 1}, Run_Model::IVec3{0, 1, 2}, Run_Model::IVec3{2, 0, -1}}) {
      const Run_Model::Vec3 hv{H[0] + (kappa ? 0.3f : 0.0f), H[1] + (kappa ? 0.1f : 0.0f), static_cast<float>(H[2])};
      const double s2 = fr.s2(hv);
      const auto q = fr.q(hv);
      const double c = (n[0] * q[0] + n[1] * q[1] + n[2] * q[2]) / (2.0 * std::sqrt(s2));
      const double T = kappa == 0 ? std::fabs(1.0 - c * c) : 0.25 * (1.0 + c * c);
      const double w = kappa == 0 ? std::cos(sl.Par(7) * d2r) : std::sin(sl.Par(7) * d2r);
      const double s = 1.0;  // vector 1 of 1, not its own opposite
      const double ang = pi2 * (H[0] * sl.Par(1) + H[1] * sl.Par(2) + H[2] * sl.Par(3) + (kappa ? s * sl.Par(8) : 0.0));
      const double pf = std::exp(-sl.Par(4) * s2) * 0.269542 * sl.Par(5) * j0_of(m, 3, s2);
      const double want = T * std::norm(pf * w * sl.Par(6) * std::exp(C64(0.0, ang)));
      const float got = SK::Sf_Magnetic_Conical(m, 1, 2, kappa, H, hv, static_cast<float>(s2), {});
      ASSERT_GT(want, 1e-4);
      EXPECT_NEAR(got, want, 2e-5 * want) << kappa << " at " << H[0] << H[1] << H[2];
    }
}

// A crystal-and-magnetic phase without a Shubnikov group (type 10, magnetic
// matrices on SYMM lines, k = (1/2,0,0)): the nuclear kernel on the
// fundamentals, the Fourier kernel on the satellites.
class Crystal_Fourier : public ::testing::Test {
 protected:
  void SetUp() override { read(pcr_test::data_path("mag_crystal.pcr")); }
  void read(const std::string& path) {
    m = Control_File_Model{};
    pcr_test::read_file(m, path);
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    auto& a = m.Atom(1);
    const std::array<float, 18> p{0.13f, 0.21f, 0.34f, 0.4f, 0.9f, 1.5f, 2.0f, 0.8f, 0.3f, -0.6f, 0.2f, 0.1f, 0, 0, 0, 0, 0, 0};
    for (int s = 1; s <= 18; ++s) a.Slots.Par(s) = p[static_cast<std::size_t>(s - 1)];
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  Run_Model::Reflection_Row row(int h, int k, int l, int kappa) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.H = {h, k, l}, r.IHKL = kappa;
    const auto kv = kappa ? m.Phase(1).Kvec[0] : Run_Model::Vec3{};
    r.H_Eff = {h + kv[0], k + kv[1], l + kv[2]};
    return r;
  }
  float F2(Run_Model::Reflection_Row r) { return SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 1, r.H_Eff), {}); }
  Control_File_Model m;
};

TEST_F(Crystal_Fourier, DerivativesOfFundamentalsAndSatellites) {
  ASSERT_TRUE(SK::Magnetic_Kernel_Available(m.Phase(1)));
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, n);
  auto po = number_slots(m, 2, {1, 2, 3, 4, 5}, n);
  ps.insert(ps.end(), po.begin(), po.end());
  for (auto [h, k, l, u] : {std::array<int, 4>{0, 1, 0, 1}, {1, -1, 1, 1}, {1, 1, 2, 0}, {2, 0, -1, 0}})
    check_derivatives(m, row(h, k, l, u), ps, u ? "type 10, satellite" : "type 10, fundamental");
  // No propagation vector: the moments add their k = 0 part to the fundamentals.
  m.Phase(1).Nvk = 0;
  check_derivatives(m, row(1, 1, 2, 0), ps, "type 10, k = 0 moments");
  auto r = row(1, 1, 2, 0);
  const float both = F2(r);
  auto q = row(1, 1, 2, 0);
  m.Phase(1).MagMat = 0;  // no matrices: the nuclear part alone
  const float N = F2(q);
  EXPECT_EQ(q.Mag_F2, 0.0f);
  m.Phase(1).MagMat = 1;
  SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 1, r.H_Eff), {});
  EXPECT_NEAR(both, N + r.Mag_F2, 1e-5f * both);
  EXPECT_GT(r.Mag_F2, 1e-3f);
}

// The orbits of the phase's atoms (P -1 from its operators): a line of three
// blanks, then each position in F14.8 with the type and label.
TEST_F(Crystal_Fourier, AtomOrbitsListEveryPosition) {
  std::ostringstream out;
  SK::Write_Atom_Orbits(m, 1, 0, out);
  std::istringstream in(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "   ");
  const struct {
    float x[3];
    const char* name;
  } want[] = {{{0.13f, 0.21f, 0.34f}, "MMN2  Mn        "}, {{0.87f, 0.79f, 0.66f}, "MMN2  Mn        "},
              {{0.4f, 0.1f, 0.8f}, "O     O         "}, {{0.6f, 0.9f, 0.2f}, "O     O         "}};
  for (const auto& w : want) {
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.size(), 3u * 14u + 10u + 16u) << line;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::stof(line.substr(14 * c, 14)), w.x[c], 1e-6f) << line;
    EXPECT_EQ(line.substr(42, 10), std::string(10, ' ')) << line;
    EXPECT_EQ(line.substr(52), w.name) << line;
  }
  EXPECT_FALSE(std::getline(in, line)) << line;
}

// One structure in one phase of type 10 and as a nuclear phase beside a
// Fourier phase of type 1 (the fixtures hold the same atoms): the same
// F^2 on the fundamentals and the satellites.
TEST_F(Crystal_Fourier, EqualsNuclearPhaseBesideFourierPhase) {
  Control_File_Model two;
  pcr_test::read_file(two, pcr_test::data_path("mag_fourier.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  SK::Set_Scattering_Coeffs(two, 1, 1, 3, 1);
  SK::Set_Scattering_Coeffs(two, 1, 2, 3, 1);
  for (int s = 1; s <= 18; ++s) two.Atom(3).Slots.Par(s) = m.Atom(1).Slots.Par(s);
  for (int s = 1; s <= 5; ++s) two.Atom(1).Slots.Par(s) = m.Atom(1).Slots.Par(s), two.Atom(2).Slots.Par(s) = m.Atom(2).Slots.Par(s);
  for (auto [h, k, l] : {std::array<int, 3>{0, 1, 0}, {1, -1, 1}, {2, 1, -3}}) {
    const auto fund = row(h, k, l, 0);
    const float s2 = s2_of(m, 1, fund.H_Eff);
    const float nuclear = SK::Sf_Nuclear(two, 1, -1, 1, fund.H_Eff, s2, true).F2;
    EXPECT_NEAR(F2(fund), nuclear, 1e-5f * nuclear) << h << k << l;
    auto sat = row(h, k, l, 1);
    sat.Phase = 2;
    const float magnetic = SK::Sf_Phase_Dispatch(two, 1, sat, s2_of(two, 2, sat.H_Eff), {});
    EXPECT_NEAR(F2(row(h, k, l, 1)), magnetic, 1e-5f * magnetic + 1e-7f) << h << k << l;
  }
}

// The centre as an operator or as Cen 2 on the identity: the F^2 of Cen 2
// is a quarter of the other for the nuclear and the magnetic parts alike
// (with magnetic matrices the factor is the centring count alone; the
// Fourier part takes half the amplitude on the doubled cosines).  A centre
// that reverses time, as the operator -x,-y,-z with the matrix -u,-v,-w or
// as time-reversal signs on the symbol P -1 (both images summed, with
// sines): one F^2, and the derivatives of the signs' form.
TEST_F(Crystal_Fourier, CentreAsOperatorCen2OrTimeReversed) {
  std::ifstream in(pcr_test::data_path("mag_crystal.pcr"));
  const std::string base((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string block = "P -1                      <--Space group symbol\n!Nsym Cen Laue MagMat\n   2   1   1   1\n!\n"
                            "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n";
  const std::string vectors = "! Propagation vectors:\n   0.5000000   0.0000000   0.0000000          Propagation Vector  1\n"
                              "    0.000000    0.000000    0.000000\n";
  const std::string header = "  10   0  -1   0   0         0.000   1   0   0";
  ASSERT_NE(base.find(block), std::string::npos);
  ASSERT_NE(base.find(vectors), std::string::npos);
  auto edit = [](std::string t, const std::vector<std::pair<std::string, std::string>>& e) {
    for (const auto& [from, to] : e) t.replace(t.find(from), from.size(), to);
    return t;
  };
  auto params = m.Atom(1).Slots;
  auto values = [&](const std::string& text, const std::vector<std::array<int, 4>>& hkl) {
    const std::string path = pcr_test::test_dir() + "variant.pcr";
    std::ofstream(path) << text;
    read(path);
    m.Atom(1).Slots = params;
    std::vector<float> v;
    for (const auto& h : hkl) v.push_back(F2(row(h[0], h[1], h[2], h[3])));
    return v;
  };
  const std::vector<std::array<int, 4>> mixed{{0, 1, 0, 1}, {1, -1, 1, 1}, {1, 1, 2, 0}, {2, 0, -1, 0}};
  // Real coefficients: a centre that keeps the moments is Cen 2.
  const auto complex = params;
  params.Par(9) = params.Par(10) = params.Par(11) = params.Par(12) = 0.0f;
  const auto one = values(base, mixed);
  const auto cen2 = values(edit(base, {{"   2   1   1   1\n!\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n",
                                        "   1   2   1   1\n!\nSYMM x,y,z\nMSYM u,v,w,0.0\n"}}),
                           mixed);
  for (std::size_t i = 0; i < mixed.size(); ++i)
    EXPECT_NEAR(4.0f * cen2[i], one[i], 1e-5f * one[i] + 1e-7f) << "Cen 2, " << i;
  // k = 0 moments on a time-reversed centre.
  params = complex;
  const std::vector<std::array<int, 4>> fund{{0, 1, 0, 0}, {1, -1, 1, 0}, {1, 1, 2, 0}, {2, 0, -1, 0}, {0, 0, 1, 0}};
  const std::string k0 = edit(base, {{header, "  10   0  -1   0   0         0.000   0   0   0"}, {vectors, ""}});
  const auto ops = values(edit(k0, {{"SYMM -x,-y,-z\nMSYM u,v,w,0.0", "SYMM -x,-y,-z\nMSYM -u,-v,-w,0.0"}}), fund);
  const auto signs = values(edit(k0, {{"  10   0  -1   0   0", "  10   0   0   0   0"},
                                      {block, "P -1                 Magnetic symmetry below\n"
                                              "! Time Reversal Operations on Crystal Space Group\n  1 -1\n"}}),
                            fund);
  ASSERT_TRUE(SK::Reversed_Centre(m.Phase(1)));
  EXPECT_EQ(m.Phase(1).Nsym, 1);
  for (std::size_t i = 0; i < fund.size(); ++i)
    EXPECT_NEAR(signs[i], ops[i], 1e-5f * ops[i] + 1e-7f) << "time-reversed centre, " << i;
  // The model read last is the signs' one.
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8}, n);
  for (const auto& h : fund) check_derivatives(m, row(h[0], h[1], h[2], 0), ps, "time-reversed centre");
}

// Moments of a type-10 phase as coefficients of basis vectors (e_x, e_y, e_z
// on the identity, the centre as Cen 2) and as a helix: the F^2 of the same
// Fourier coefficients, and their derivatives.
TEST_F(Crystal_Fourier, BasisVectorsAndHelicesOfType10) {
  std::ifstream in(pcr_test::data_path("mag_crystal.pcr"));
  const std::string base((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string block = "!Nsym Cen Laue MagMat\n   2   1   1   1\n!\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n";
  const std::string header = "  10   0  -1   0   0         0.000   1   0   0";
  ASSERT_NE(base.find(block), std::string::npos);
  ASSERT_NE(base.find(header), std::string::npos);
  auto params = m.Atom(1).Slots;
  params.Par(9) = params.Par(10) = params.Par(11) = params.Par(12) = 0.0f;
  const std::vector<std::array<int, 4>> mixed{{0, 1, 0, 1}, {1, -1, 1, 1}, {2, 1, -3, 1}, {1, 1, 2, 0}, {2, 0, -1, 0}};
  auto values = [&](const std::string& text) {
    const std::string path = pcr_test::test_dir() + "variant.pcr";
    std::ofstream(path) << text;
    read(path);
    m.Atom(1).Slots = params;
    std::vector<float> v;
    for (const auto& h : mixed) v.push_back(F2(row(h[0], h[1], h[2], h[3])));
    return v;
  };
  const auto fourier = values(base);
  std::string basis = base;
  basis.replace(basis.find(block), block.size(),
                "! Nsym   Cen  Laue Ireps N_Bas\n     1     2     1     1     3\n! Real(0)-Imaginary(1) indicator for Ci\n"
                "  0  0  0\nSYMM x,y,z\nBASR  1 0 0  0 1 0  0 0 1\n");
  basis.replace(basis.find(header), header.size(), "  10   0  -2   0   0         0.000   1   0   0");
  const auto coefficients = values(basis);
  ASSERT_TRUE(SK::Magnetic_Kernel_Available(m.Phase(1)));
  ASSERT_EQ(m.Phase(1).N_Bas, 3);
  // Cen 2 on the identity: a quarter of the F^2 of the centre as an operator.
  for (std::size_t i = 0; i < mixed.size(); ++i)
    EXPECT_NEAR(4.0f * coefficients[i], fourier[i], 1e-5f * fourier[i] + 1e-7f) << "basis vectors, " << i;
  // Basis vectors of twice the length give the satellites back (the
  // fundamentals keep their quarter); their derivatives.
  basis.replace(basis.find("BASR  1 0 0  0 1 0  0 0 1"), 25, "BASR  2 0 0  0 2 0  0 0 2");
  const auto doubled = values(basis);
  for (std::size_t i = 0; i < mixed.size(); ++i)
    EXPECT_NEAR((mixed[i][3] != 0 ? 1.0f : 4.0f) * doubled[i], fourier[i], 1e-5f * fourier[i] + 1e-7f)
        << "doubled basis vectors, " << i;
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8}, n);
  for (const auto& h : mixed) check_derivatives(m, row(h[0], h[1], h[2], h[3]), ps, "type 10, basis vectors");
  // A helix on a vector not equivalent to -k against its Fourier coefficients.
  values(base);
  auto& ph = m.Phase(1);
  ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
  auto& sl = m.Atom(1).Slots;
  ph.Jbt = -10, ph.Hel = 2;
  sl.Par(6) = 2.5f, sl.Par(7) = 1.5f, sl.Par(8) = 20.0f, sl.Par(9) = 35.0f, sl.Par(10) = 70.0f;
  ASSERT_TRUE(SK::Helical_Moments(ph));
  const auto mom = SK::Convert_Moments(m, 1);
  std::vector<float> helix;
  for (const auto& h : mixed) helix.push_back(F2(row(h[0], h[1], h[2], h[3])));
  n = 0;
  ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, n);
  for (int s : {8, 9, 10}) ps[static_cast<std::size_t>(s - 1)].step = 0.5f;
  ps.back().step = 1e-3f;
  check_derivatives(m, row(1, -1, 1, 1), ps, "type -10, helix");
  ph.Jbt = 10, ph.Hel = 0;
  for (int k = 0; k < 3; ++k) sl.Par(6 + k) = mom.Atom[0].R[k], sl.Par(9 + k) = mom.Atom[0].I[k];
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    const auto& h = mixed[i];
    EXPECT_NEAR(F2(row(h[0], h[1], h[2], h[3])), helix[i], 1e-4f * helix[i] + 1e-7f) << "helix, " << i;
  }
  // With a centre that reverses time the helix sums the centric partners
  // too: still the F^2 of its Fourier coefficients.
  ph.Cen = 2, ph.Nsym = 1, ph.Fac_SF = 2.0f, ph.Time_Rev = {1, -1};
  ph.Op_Matrices[1].Mag_Rot[0] = -1;
  ASSERT_TRUE(SK::Reversed_Centre(ph));
  std::vector<float> fourier_reversed;
  for (const auto& h : mixed) fourier_reversed.push_back(F2(row(h[0], h[1], h[2], h[3])));
  ph.Jbt = -10, ph.Hel = 2;
  sl.Par(6) = 2.5f, sl.Par(7) = 1.5f, sl.Par(8) = 20.0f, sl.Par(9) = 35.0f, sl.Par(10) = 70.0f;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    const auto& h = mixed[i];
    EXPECT_NEAR(F2(row(h[0], h[1], h[2], h[3])), fourier_reversed[i], 1e-4f * fourier_reversed[i] + 1e-7f)
        << "helix on a time-reversed centre, " << i;
  }
}

// A modulated phase (type 15): displacement waves on k1 = (1/3,0,0) (Mn two
// waves, O one, with betas), a moment on k2 = (1/2,0,0).
class Modulated : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("mag_modulated.pcr"));
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  Run_Model::Reflection_Row row(int h, int k, int l, int kappa) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.H = {h, k, l}, r.IHKL = kappa;
    const auto kv = kappa ? m.Phase(1).Kvec[static_cast<std::size_t>(kappa - 1)] : Run_Model::Vec3{};
    r.H_Eff = {h + kv[0], k + kv[1], l + kv[2]};
    return r;
  }
  float F2(Run_Model::Reflection_Row r) { return SK::Sf_Phase_Dispatch(m, 1, r, s2_of(m, 1, r.H_Eff), {}); }
  Control_File_Model m;
};

TEST_F(Modulated, ReadsWavesAndTheirVectors) {
  const auto& ph = m.Phase(1);
  ASSERT_TRUE(SK::Magnetic_Kernel_Available(ph));
  EXPECT_EQ(ph.DepMat, 1);
  EXPECT_EQ(m.Atom(1).N_Dep_Lines, 2);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Par(26 + 6), -0.1f);  // phase of wave 2
  EXPECT_EQ(m.Atom(2).Wave_Vek[0], 1);
  EXPECT_FLOAT_EQ(m.Atom(2).Slots.Par(13), 0.004f);
  ASSERT_GE(ph.Kvec_Mod.size(), 2u);
  EXPECT_EQ(ph.Kvec_Mod[1], 1);
  ASSERT_GE(ph.Kvec_Used.size(), 3u);
  EXPECT_EQ(ph.Kvec_Used[2], 1);
  EXPECT_EQ(ph.Op_Matrices[1].Dep_Rot[0], -1);
  EXPECT_FLOAT_EQ(ph.Op_Matrices[1].Dep_Phase[0], 0.1f);
  // The moment's vector stays out of the commensurate cell.
  EXPECT_EQ(SK::Modulation_Cell_Size(ph), (std::array<int, 3>{3, 1, 1}));
}

// An object atom of a modulated phase (no waves of its own) scatters with
// its factor on every reflection: a sphere alone gives (a Phi)^2 times the
// unit scatterer, fundamentals and satellites alike; without waves the
// fundamentals equal the nuclear kernel's, objects included; derivatives of
// the objects' slots, of the waves of the other atom and of the positions
// against central differences, acentric and with Cen 2.
TEST_F(Modulated, FormFactorObjectsOnFundamentalsAndSatellites) {
  const std::vector<std::array<int, 4>> hkl{{1, 1, 2, 0}, {2, 0, -1, 0}, {0, 1, 0, 1}, {1, -1, 1, 1}};
  make_object(m, 2, "SPHE", {1.1f, 2.5f, 0.0f, 0, 0, 0, 0}, {});
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  m.Atom(2).Slots.Par(13) = 0.0f;  // isotropic: the same factor on every operator
  const float occ = m.Atom(1).Slots.Par(5);
  m.Atom(1).Slots.Par(5) = 0.0f;
  for (const auto& h : hkl) {
    const auto r = row(h[0], h[1], h[2], 0);
    const float s2 = s2_of(m, 1, r.H_Eff);
    m.Atom(2).Slots.Par(21) = 0.0f;
    const double unit = F2(r);
    m.Atom(2).Slots.Par(21) = 1.0f;
    const double u = 2.5 * sphere_factor(s2, 1.1);
    EXPECT_NEAR(F2(r), u * u * unit, 1e-4 * unit + 1e-9) << h[0] << h[1] << h[2];
  }
  m.Atom(1).Slots.Par(5) = occ;
  for (const auto& c : object_cases()) {
    make_object(m, 2, c.typ, c.p19, c.p26);
    m.Atom(1).N_Dep_Lines = 0;
    for (const auto& h : hkl) {
      if (h[3] != 0) continue;
      const auto r = row(h[0], h[1], h[2], 0);
      const float nuclear = SK::Sf_Nuclear(m, 1, -1, 1, r.H_Eff, s2_of(m, 1, r.H_Eff), true).F2;
      EXPECT_NEAR(F2(r), nuclear, 1e-5f * nuclear) << c.typ;
    }
    m.Atom(1).N_Dep_Lines = 2;
    // The satellites take the waves of Mn; the object's share of them is
    // zero up to rounding, so its slots are checked on the fundamentals.
    int n = 0;
    const auto waves = number_slots(m, 1, {1, 2, 3, 4, 5, 19, 20, 21, 26, 27}, n);
    auto ps = waves;
    auto po = number_slots(m, 2, {1, 2, 3, 4, 5, 13, 14, 15}, n);
    ps.insert(ps.end(), po.begin(), po.end());
    po = number_slots(m, 2, c.slots, n);
    for (auto& p : po) p.step = 2e-3f;
    ps.insert(ps.end(), po.begin(), po.end());
    auto& ph = m.Phase(1);
    for (int cen : {1, 2}) {
      if (cen == 2) ph.Cen = 2, ph.Nsym = 1, ph.Fac_SF = 2.0f;
      for (const auto& h : hkl) {
        const auto r = row(h[0], h[1], h[2], h[3]);
        if (h[3] == 0) check_derivatives(m, r, ps, c.typ);
        else check_derivatives(m, r, waves, c.typ);
      }
    }
    ph.Cen = 1, ph.Nsym = 2, ph.Fac_SF = 1.0f;
    for (int s = 1; s <= 64; ++s) m.Atom(1).Slots.Num(s) = m.Atom(2).Slots.Num(s) = 0;
  }
}

TEST(ModulationCell, DenominatorsAndCells) {
  for (auto [x, den] : std::vector<std::pair<float, int>>{{0.5f, 2}, {-0.5f, 2}, {0.333f, 3}, {0.123f, 49}, {0.0002f, 834}, {2.0f, 1}, {1.0f / 7.0f, 7}})
    EXPECT_EQ(SK::Modulation_Denominator(x), den) << x;
  Run_Model::Phase_Record ph;
  ph.Kvec = {{0.5f, 0.0f, 0.0f}, {0.25f, 0.0f, 1.0f / 3.0f}};
  ph.Nvk = 2;
  EXPECT_EQ(SK::Modulation_Cell_Size(ph), (std::array<int, 3>{4, 1, 3}));
  // -k added by the reader: the first half alone.
  ph.Kvec = {{0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}};
  ph.K_Equiv_Flag = "Y";
  EXPECT_EQ(SK::Modulation_Cell_Size(ph), (std::array<int, 3>{2, 1, 1}));
  ph.Nvk = 0;
  EXPECT_EQ(SK::Modulation_Cell_Size(ph), (std::array<int, 3>{1, 1, 1}));
}

TEST_F(Modulated, DerivativesOfWavesPositionsAndMoments) {
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, n);
  for (int s = 19; s <= 32; ++s) {
    auto more = number_slots(m, 1, {s}, n);
    more[0].step = s == 25 || s == 32 ? 1e-3f : 2e-3f;
    ps.insert(ps.end(), more.begin(), more.end());
  }
  auto po = number_slots(m, 2, {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, n);
  for (auto& p : po) p.step = 1e-3f;
  po.back().step = 5e-3f;  // the phase of a small wave: a step above the rounding of F^2
  ps.insert(ps.end(), po.begin(), po.end());
  const std::vector<std::array<int, 4>> hkl{{1, 1, 2, 0}, {2, 0, -1, 0}, {0, 1, 0, 1}, {1, -1, 1, 1}, {0, 1, 1, 2}};
  for (const auto& h : hkl) check_derivatives(m, row(h[0], h[1], h[2], h[3]), ps, h[3] == 2 ? "type 15, moment" : "type 15, waves");
  // Cosines and their centric partners (Cen 2 on the identity).
  auto& ph = m.Phase(1);
  ph.Cen = 2, ph.Nsym = 1, ph.Fac_SF = 2.0f;
  for (const auto& h : hkl)
    if (h[3] != 2) check_derivatives(m, row(h[0], h[1], h[2], h[3]), ps, "type 15, Cen 2");
}

// Without waves the modulated kernel is the nuclear one on the fundamentals
// and gives nothing on the satellites of its structural vector.  The centric
// partner of Cen 2 is the image at -(R r + t) displaced by D u with the wave
// phase moved by -(kx + ky + kz): the operator -x,-y,-z written out with
// D = 1 and that phase gives the same F^2.
// Magnetic domains of a modulated phase turn the moments of the magnetic
// satellites (the populations weight them; their derivatives against central
// differences) and leave the fundamentals and the displacement satellites.
TEST_F(Modulated, DomainsTurnTheMomentSatellites) {
  auto& ph = m.Phase(1);
  const std::vector<std::array<int, 4>> hkl{{1, 1, 2, 0}, {0, 1, 0, 1}, {0, 1, 1, 2}, {2, 1, -1, 2}};
  std::vector<float> one;
  for (const auto& h : hkl) one.push_back(F2(row(h[0], h[1], h[2], h[3])));
  auto& set = m.Mag_Domain_Set[0];
  ph.Dom_Set = 1;
  set.N_Dom = 2;
  set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  set.Dom_Rot[1] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  set.Dom_Pop[0] = {0.65f, 0.0f}, set.Dom_Pop[1] = {0.35f, 0.0f};
  // Each domain alone: the second one's moments turned.
  std::array<std::vector<float>, 2> alone;
  for (int d = 0; d < 2; ++d) {
    set.Dom_Pop[0][0] = d == 0 ? 1.0f : 0.0f, set.Dom_Pop[1][0] = d == 1 ? 1.0f : 0.0f;
    for (const auto& h : hkl) alone[static_cast<std::size_t>(d)].push_back(F2(row(h[0], h[1], h[2], h[3])));
  }
  set.Dom_Pop[0] = {0.65f, 0.0f}, set.Dom_Pop[1] = {0.35f, 0.0f};
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    const float mixed = F2(row(hkl[i][0], hkl[i][1], hkl[i][2], hkl[i][3]));
    EXPECT_NEAR(alone[0][i], one[i], 1e-6f * one[i]) << i;
    if (hkl[i][3] != 2) {
      EXPECT_NEAR(mixed, one[i], 1e-6f * one[i]) << "no moments on " << i;
    } else {
      EXPECT_GT(std::fabs(alone[1][i] - one[i]), 1e-3f * one[i]) << "the turned domain differs on " << i;
      EXPECT_NEAR(mixed, 0.65f * alone[0][i] + 0.35f * alone[1][i], 1e-5f * mixed) << i;
    }
  }
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 6, 7, 8, 12}, n);
  set.Dom_Pop_Num[0][0] = ++n;
  ps.push_back({[&set]() -> float& { return set.Dom_Pop[0][0]; }, 1.0f, 1e-2f, [&set]() -> float& { return set.Dom_Pop[1][0]; }});
  for (const auto& h : hkl) check_derivatives(m, row(h[0], h[1], h[2], h[3]), ps, "type 15, domains");
}

// A helix (Hel 2) on the moment vector of a modulated phase gives the F^2 of
// its Fourier coefficients.
TEST_F(Modulated, HelixIsItsFourierCoefficients) {
  auto& ph = m.Phase(1);
  auto& sl = m.Atom(1).Slots;
  ph.Jbt = -15, ph.Hel = 2;
  ph.Kvec[1] = {0.3f, 0.1f, 0.0f};  // the moment vector, not equivalent to -k
  sl.Par(6) = 2.5f, sl.Par(7) = 1.5f, sl.Par(8) = 20.0f, sl.Par(9) = 35.0f, sl.Par(10) = 70.0f, sl.Par(11) = 0.0f;
  ASSERT_TRUE(SK::Magnetic_Kernel_Available(ph));
  const auto mom = SK::Convert_Moments(m, 1);
  const std::vector<std::array<int, 4>> hkl{{0, 1, 1, 2}, {1, -1, 1, 2}, {2, 1, 0, 2}, {1, 0, 1, 2}, {0, 2, -1, 2}};
  std::vector<float> helix;
  for (const auto& h : hkl) helix.push_back(F2(row(h[0], h[1], h[2], h[3])));
  int n = 0;
  auto ps = number_slots(m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, n);
  for (int s : {8, 9, 10}) ps[static_cast<std::size_t>(s - 1)].step = 0.5f;
  ps.back().step = 1e-3f;
  EXPECT_GE(std::count_if(helix.begin(), helix.end(), [](float v) { return v > 1e-3f; }), 3);
  for (std::size_t i = 0; i < hkl.size(); ++i)
    if (helix[i] > 1e-3f) check_derivatives(m, row(hkl[i][0], hkl[i][1], hkl[i][2], hkl[i][3]), ps, "type -15, helix");
  ph.Jbt = 15, ph.Hel = 0;
  for (int k = 0; k < 3; ++k) sl.Par(6 + k) = mom.Atom[0].R[k], sl.Par(9 + k) = mom.Atom[0].I[k];
  for (std::size_t i = 0; i < hkl.size(); ++i)
    EXPECT_NEAR(F2(row(hkl[i][0], hkl[i][1], hkl[i][2], hkl[i][3])), helix[i], 1e-4f * helix[i]) << i;
}

// The modulated value written out: per atom, operator and basic cell of the
// commensurate cell (3 x 1 x 1: vector 2 carries moments), the displaced
// position's term exp(i [2 pi H.L + phi_k + Delta]) with
// Delta = 2 pi sum_w G.(R cos beta_w + I sin beta_w)/a, G = H D(m,k),
// beta_w = 2 pi (k_w.L + Ph_w + Ph(m,k)); the Bijvoet mean of the sums.
TEST_F(Modulated, ValueTermByTerm) {
  const auto& ph = m.Phase(1);
  ASSERT_EQ(SK::Modulation_Cell_Size(ph), (std::array<int, 3>{3, 1, 1}));
  const double len[3] = {ph.Cell_Rec.Cell_Len[0], ph.Cell_Rec.Cell_Len[1], ph.Cell_Rec.Cell_Len[2]};
  const double Dsign[2] = {1.0, -1.0}, Dph[2] = {0.0, 0.1};  // DSYM u,v,w,0.0 and -u,-v,-w,0.1
  const double nl = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0;
  for (const auto& h : std::vector<std::array<int, 4>>{{1, 1, 2, 0}, {2, 0, -1, 0}, {0, 1, 0, 1}, {1, -1, 1, 1}, {2, 1, -2, 1}}) {
    const auto r = row(h[0], h[1], h[2], h[3]);
    const double s2 = s2_of(m, 1, r.H_Eff);
    double A1 = 0.0, B1 = 0.0, A2 = 0.0, B2 = 0.0;
    for (int j = 1; j <= ph.Nat; ++j) {
      const auto& a = m.Atom(j);
      const auto& sl = a.Slots;
      float f = 0.0f, fpp = 0.0f;
      SK::Species_Factor(m, 1, m.Scattering.Atom[0][static_cast<std::size_t>(j - 1)][0], static_cast<float>(s2), false, f, fpp);
      const double g = sl.Par(5) * std::exp(-sl.Par(4) * s2);
      double Aj = 0.0, Bj = 0.0;
      for (int k = 0; k < 2; ++k) {
        const double sg = k == 0 ? 1.0 : -1.0;  // SYMM x,y,z and -x,-y,-z
        const double Hk[3] = {sg * r.H_Eff[0], sg * r.H_Eff[1], sg * r.H_Eff[2]};
        const double G[3] = {Dsign[k] * r.H_Eff[0], Dsign[k] * r.H_Eff[1], Dsign[k] * r.H_Eff[2]};
        const double q = sl.Par(13) * Hk[0] * Hk[0] + sl.Par(14) * Hk[1] * Hk[1] + sl.Par(15) * Hk[2] * Hk[2] +
                         2.0 * (sl.Par(16) * Hk[0] * Hk[1] + sl.Par(17) * Hk[0] * Hk[2] + sl.Par(18) * Hk[1] * Hk[2]);
        const double phik = pi2 * (Hk[0] * sl.Par(1) + Hk[1] * sl.Par(2) + Hk[2] * sl.Par(3));
        for (int L1 = 0; L1 < 3; ++L1) {
          double delta = 0.0;
          for (int w = 1; w <= a.N_Dep_Lines; ++w) {
            const int base = 7 * w + 12;
            const auto& kw = ph.Kvec[static_cast<std::size_t>(a.Wave_Vek[static_cast<std::size_t>(w - 1)] - 1)];
            const double beta = pi2 * (kw[0] * L1 + sl.Par(base + 6) + Dph[k]);
            for (int i = 0; i < 3; ++i) delta += pi2 * G[i] * (sl.Par(base + i) * std::cos(beta) + sl.Par(base + 3 + i) * std::sin(beta)) / len[i];
          }
          const double psi = pi2 * r.H_Eff[0] * L1 + phik + delta;
          Aj += std::exp(-q) * std::cos(psi) / 3.0, Bj += std::exp(-q) * std::sin(psi) / 3.0;
        }
      }
      A1 += g * f * Aj, B1 += g * f * Bj, A2 += g * fpp * Aj, B2 += g * fpp * Bj;
    }
    const double want = nl * nl * (A1 * A1 + B1 * B1 + A2 * A2 + B2 * B2);
    const float got = SK::Sf_Modulated(m, 1, -1, 1, r.H_Eff, static_cast<float>(s2), {});
    ASSERT_GT(want, 1e-5) << h[0] << h[1] << h[2] << " " << h[3];
    EXPECT_NEAR(got, want, 1e-4 * want) << h[0] << h[1] << h[2] << " " << h[3];
  }
}

TEST_F(Modulated, LimitsAndCentre) {
  std::vector<float> with;
  const std::vector<std::array<int, 4>> hkl{{1, 1, 2, 0}, {2, 0, -1, 0}, {0, 1, 0, 1}, {1, -1, 1, 1}, {2, 1, -2, 1}, {0, 1, 1, 2}};
  for (const auto& h : hkl) with.push_back(F2(row(h[0], h[1], h[2], h[3])));
  for (int j = 1; j <= 2; ++j) m.Atom(j).N_Dep_Lines = 0;
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    const auto& h = hkl[i];
    if (h[3] == 2) continue;
    const float v = F2(row(h[0], h[1], h[2], h[3]));
    if (h[3] == 0) {
      const auto r = row(h[0], h[1], h[2], 0);
      const float nuclear = SK::Sf_Nuclear(m, 1, -1, 1, r.H_Eff, s2_of(m, 1, r.H_Eff), true).F2;
      EXPECT_NEAR(v, nuclear, 1e-5f * nuclear) << i;
    } else {
      EXPECT_NEAR(v, 0.0f, 1e-6f * with[i] + 1e-9f) << i;
    }
    EXPECT_GT(std::fabs(with[i] - v), 1e-6f * with[i]) << "the waves change reflection " << i;
  }
  m.Atom(1).N_Dep_Lines = 2, m.Atom(2).N_Dep_Lines = 1;
  auto& ph = m.Phase(1);
  const auto& k = ph.Kvec[0];
  ph.Op_Matrices[1].Dep_Rot[0] = 1;
  ph.Op_Matrices[1].Dep_Phase[0] = -(k[0] + k[1] + k[2]);
  std::vector<float> ops;
  for (const auto& h : hkl) ops.push_back(F2(row(h[0], h[1], h[2], h[3])));
  ph.Cen = 2, ph.Nsym = 1, ph.Fac_SF = 2.0f;
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    const auto& h = hkl[i];
    EXPECT_NEAR(F2(row(h[0], h[1], h[2], h[3])), ops[i], 1e-4f * ops[i] + 1e-7f) << "Cen 2, " << i;
  }
}

// The value-only form of every kernel (a simulation, Cry 4: no derivative
// branch) equals the value the refinement forms with its derivatives, to
// 1e-6, for each description: Shubnikov group with domains, Fourier
// coefficients (chiral), basis vectors, helix, cone, crystal and moments
// with a time-reversed centre, modulated with moments.
TEST(ValueOnly, EqualsTheValueWithDerivatives) {
  struct Case {
    const char* file;
    int phase;
    std::function<void(Control_File_Model&)> edit;
    std::vector<std::array<int, 4>> hkl;  // h, k, l, IHKL
  };
  const std::vector<Case> cases = {
      {"mag_shub.pcr", 1, [](Control_File_Model& m) {
         auto& set = m.Mag_Domain_Set[0];
         m.Phase(1).Dom_Set = 1, set.N_Dom = 2, set.Dom_Trans = -1;
         set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
         set.Dom_Rot[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
         set.Dom_Tr[1] = {0.5f, 0.0f, 0.25f};
         set.Dom_Pop[0][0] = 0.6f, set.Dom_Pop[1][0] = 0.4f;
         m.Atom(1).Slots.Par(8) = 2.5f;
       }, {{1, 0, 2, 1}, {1, 2, 1, 2}, {2, 1, 1, 0}}},
      {"mag_fourier.pcr", 2, [](Control_File_Model& m) {
         m.Phase(2).Kvec[0] = {0.3f, 0.1f, 0.0f};
         m.Phase(2).Chiral_Flag = true;
         m.In_Pattern(2, 1).Slots.Par(39) = 0.3f;
         m.Atom(3).Slots.Par(9) = 0.4f, m.Atom(3).Slots.Par(12) = 0.1f;
         m.Atom(3).Slots.Par(1) = 0.13f, m.Atom(3).Slots.Par(3) = 0.34f;  // off the fixture's zeros of cos
       }, {{0, 1, 0, 1}, {1, -1, 1, 1}, {1, 1, 2, 1}}},
      {"mag_fourier.pcr", 2, [](Control_File_Model& m) {
         auto& ph = m.Phase(2);
         ph.Jbt = -1, ph.Hel = 2, ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
         auto& sl = m.Atom(3).Slots;
         sl.Par(6) = 2.5f, sl.Par(7) = 1.5f, sl.Par(8) = 20.0f, sl.Par(9) = 35.0f, sl.Par(10) = 70.0f;
         sl.Par(1) = 0.13f, sl.Par(3) = 0.34f;
       }, {{0, 1, 0, 1}, {1, -1, 1, 1}}},
      {"mag_fourier.pcr", 2, [](Control_File_Model& m) {
         auto& ph = m.Phase(2);
         ph.Jbt = 5, ph.Kvec[0] = {0.3f, 0.1f, 0.0f};
         auto& sl = m.Atom(3).Slots;
         sl.Par(6) = 3.0f, sl.Par(7) = 40.0f, sl.Par(8) = 0.12f, sl.Par(9) = 30.0f, sl.Par(10) = 50.0f;
       }, {{1, -1, 1, 1}, {1, 1, 0, 0}}},
      {"mag_crystal.pcr", 1, [](Control_File_Model& m) {
         auto& ph = m.Phase(1);
         ph.Nvk = 0, ph.Cen = 2, ph.Nsym = 1, ph.Fac_SF = 2.0f, ph.Time_Rev = {1, -1};
         ph.Op_Matrices[1].Mag_Rot[0] = -1;
         m.Atom(1).Slots.Par(9) = 0.3f;
         ASSERT_TRUE(SK::Reversed_Centre(ph));
       }, {{1, 1, 2, 0}, {2, 0, -1, 0}, {0, 1, 0, 0}}},
      {"mag_modulated.pcr", 1, [](Control_File_Model&) {}, {{1, 1, 2, 0}, {0, 1, 0, 1}, {1, -1, 1, 1}, {0, 1, 1, 2}}},
      {"mag_modulated.pcr", 1, [](Control_File_Model& m) {
         auto& set = m.Mag_Domain_Set[0];
         m.Phase(1).Dom_Set = 1, set.N_Dom = 2;
         set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
         set.Dom_Rot[1] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
         set.Dom_Pop[0][0] = 0.6f, set.Dom_Pop[1][0] = 0.4f;
       }, {{1, 1, 2, 0}, {0, 1, 1, 2}, {2, 1, -1, 2}}},
  };
  for (const auto& c : cases) {
    Control_File_Model m;
    pcr_test::read_file(m, pcr_test::data_path(c.file));
    ASSERT_EQ(pcr_test::status(), 0) << c.file;
    for (int p = 1; p <= m.Nph; ++p) SK::Set_Scattering_Coeffs(m, 1, p, 3, 1);
    c.edit(m);
    m.Phase(c.phase).Phase_Atoms_Refined = true;
    // Every atom parameter refined.
    int n = 0;
    for (int i = 1; i <= m.Phase(c.phase).Nat; ++i) {
      auto& sl = m.Atom(m.Atom_Offset(c.phase) + i).Slots;
      for (int s = 1; s <= 32; ++s) sl.Num(s) = ++n, sl.Code(s) = 1.0f;
    }
    for (const auto& h : c.hkl) {
      Run_Model::Reflection_Row r;
      r.Phase = c.phase, r.H = {h[0], h[1], h[2]}, r.IHKL = h[3];
      const int kv = std::abs(m.Phase(c.phase).Jbt) == 10 && m.Phase(c.phase).Isy == 2 ? 0 : h[3];
      const auto k = kv ? m.Phase(c.phase).Kvec[static_cast<std::size_t>(kv - 1)] : Run_Model::Vec3{};
      r.H_Eff = {h[0] + k[0], h[1] + k[1], h[2] + k[2]};
      const float s2 = s2_of(m, c.phase, r.H_Eff);
      std::vector<float> d(static_cast<std::size_t>(n), 0.0f);
      m.Cry = 0;
      auto a = r;
      const float with = SK::Sf_Phase_Dispatch(m, 1, a, s2, d);
      m.Cry = 4;
      auto b = r;
      std::vector<float> none;
      const float value = SK::Sf_Phase_Dispatch(m, 1, b, s2, none);
      EXPECT_NEAR(value, with, 1e-6f * std::fabs(with) + 1e-12f) << c.file << " " << h[0] << h[1] << h[2] << " " << h[3];
      EXPECT_NEAR(b.Mag_F2, a.Mag_F2, 1e-6f * std::fabs(a.Mag_F2) + 1e-12f) << c.file;
      EXPECT_GT(with, 0.0f) << c.file << " " << h[0] << h[1] << h[2];
    }
  }
}


TEST_F(Fourier, MomentComponentsOfSphericalCoefficients) {
  // Monoclinic cell of the fixture: the printed components along the unit
  // axis vectors rebuild the Cartesian moment; the deviation of each comes
  // from those of the modulus (0.1) and of phi (2 degrees), theta fixed.
  auto& ph = m.Phase(2);
  ph.Jbt = -1;
  auto& a = m.Atom(3);
  a.N_type = 1;
  auto& sl = a.Slots;
  sl.Par(6) = 2.2f, sl.Par(7) = 40.0f, sl.Par(8) = 70.0f, sl.Par(9) = 0.0f, sl.Par(12) = 0.25f;
  sl.Num(6) = 1, sl.Code(6) = 1.0f, sl.Num(7) = 2, sl.Code(7) = -1.0f;
  m.N_Refined = 2;
  m.Arrays.SVALX.assign(3, 0.0f);
  m.Arrays.SVALX[1] = 0.1f, m.Arrays.SVALX[2] = 2.0f;
  std::ostringstream out;
  const auto rows = Final_Outputs::Write_Moment_Fourier_Components(m, 2, out);
  ASSERT_EQ(rows.size(), 1u);
  const auto& c = ph.Cell_Rec;
  const double d = 3.14159265358979 / 180.0;
  const double want[3] = {2.2 * std::cos(40 * d) * std::sin(70 * d), 2.2 * std::sin(40 * d) * std::sin(70 * d), 2.2 * std::cos(70 * d)};
  for (int i = 0; i < 3; ++i) {
    double v = 0.0;
    for (int j = 0; j < 3; ++j) v += c.Cr_Orth_cel[i][j] * rows[0].R[j] / c.Cell_Len[j];
    EXPECT_NEAR(v, want[i], 1e-5) << i;
  }
  auto comps = [&](float phi) {
    sl.Par(7) = phi;
    return SK::Convert_Moments(m, 2).Atom[0].R;
  };
  const auto up = comps(40.5f), down = comps(39.5f);
  sl.Par(7) = 40.0f;
  for (int i = 0; i < 3; ++i) {
    const double dphi = (up[i] - down[i]) / 1.0;
    const double sig = std::sqrt(std::pow(rows[0].R[i] / 2.2 * 0.1, 2) + std::pow(dphi * 2.0, 2));
    EXPECT_NEAR(rows[0].Sigma_R[i], sig, 1e-3 * sig + 1e-6) << i;
  }
  EXPECT_TRUE(rows[0].Kept);
  const std::string text = out.str();
  EXPECT_EQ(text.find(" => Crystallographic components of Fourier Coefficients of Magnetic Moments\n\n    Atom        Rx"), 1u) << text;
  const std::string label = "     " + a.Atom_Lab.substr(0, 6);
  EXPECT_NE(text.find(label), std::string::npos) << text;
  EXPECT_NE(text.find("    0.2500\n"), std::string::npos) << text;
  // A fixed moment keeps zero deviations.
  sl.Num(6) = 0, sl.Num(7) = 0;
  std::ostringstream quiet;
  const auto fixed = Final_Outputs::Write_Moment_Fourier_Components(m, 2, quiet);
  for (float v : fixed[0].Sigma_R) EXPECT_EQ(v, 0.0f);
}

}  // namespace

namespace {

// A Shubnikov phase whose positions and moments are built from displacive and
// magnetic mode amplitudes (type -6).
class Magnetic_Modes : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("mag_modes.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 1);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    for (int i = 1; i <= 2; ++i)
      for (int s = 1; s <= 18; ++s) m.Atom(i).Slots.Num(s) = 0, m.Atom(i).Slots.Code(s) = 0.0f;
    m.Atom(1).Slots.Par(4) = 0.4f, m.Atom(2).Slots.Par(2) = 0.12f;
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  Run_Model::Reflection_Row row(int h, int k, int l, int contribution = 2) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.H = {h, k, l}, r.H_Eff = {float(h), float(k), float(l)}, r.IHKL = contribution;
    return r;
  }
  Param amplitude(int e, float mult, int& n) {
    auto& s = m.In_Pattern(1, 1).Slots;
    s.Num(97 + e) = ++n, s.Code(97 + e) = mult;
    return {[this, e]() -> float& { return m.In_Pattern(1, 1).Slots.Par(97 + e); }, mult, 1e-3f};
  }
  Control_File_Model m;
};

}  // namespace

TEST_F(Magnetic_Modes, ReadsBothBlocksAndBuildsPositionsAndMoments) {
  const auto& md = m.Phase(1).Modes;
  ASSERT_EQ(md.N_Amp, 1);
  ASSERT_EQ(md.N_Mag_Amp, 2);
  ASSERT_EQ(md.Mag_Vectors.size(), 3u);
  EXPECT_EQ(m.Phase(1).Furth, 3);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(99), 2.0f);  // magnetic amplitude 1 after the structural one
  const auto pos = SK::Build_Mode_Positions(m, 1).Pos;
  EXPECT_NEAR(pos[0][2], 0.01f, 1e-7f);
  EXPECT_NEAR(pos[1][0], 0.02f, 1e-7f);
  // Reference (0, 0, 1) plus A.Coeff.M.l along each axis (a = 4, b = 4.2, c = 6).
  const auto mom = SK::Convert_Moments(m, 1);
  EXPECT_NEAR(mom.Atom[0].R[0], 0.8f, 1e-5f);
  EXPECT_NEAR(mom.Atom[0].R[1], 0.84f, 1e-5f);
  EXPECT_NEAR(mom.Atom[0].R[2], 7.0f, 1e-5f);
  EXPECT_FALSE(mom.Atom[1].Magnetic);
  // Slot 12 above 1: the moment in spherical form, no modes.
  m.Atom(1).Slots.Par(12) = 1.5f;
  m.Atom(1).Slots.Par(6) = 2.0f, m.Atom(1).Slots.Par(7) = 90.0f, m.Atom(1).Slots.Par(8) = 90.0f;
  const auto sph = SK::Convert_Moments(m, 1);
  EXPECT_NEAR(sph.Atom[0].R[1], 2.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(sph.Atom[0].R[0]) + std::fabs(sph.Atom[0].R[2]), 0.0f, 1e-4f);
}

// An anisotropic magnetic atom in a monoclinic cell: the magnetic CIF gives
// its Ueq (cctbx: 0.009762 for U = (.01, .012, .008, 0, .004, 0), beta 110),
// not the mean of U11, U22 and U33.
TEST_F(Magnetic_Modes, MagneticCifGivesTheEquivalentUOfAnAnisotropicAtom) {
  auto& ph = m.Phase(1);
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.0f, 4.2f, 6.0f}, {90.0f, 110.0f, 90.0f}, ph.Cell_Rec);
  auto& fe = m.Atom(1);
  fe.N_type = 3;
  const float betas[6] = {0.0139713421f, 0.0134280332f, 0.00496758829f, 0.0f, 0.00372569122f, 0.0f};
  for (int k = 0; k < 6; ++k) fe.Slots.Par(13 + k) = betas[k];
  test_support::WorkDir wd("mcif-ueq");
  ASSERT_EQ(Final_Outputs::Write_Mcif_File(m, 1, "ueq1.mcif"), "");
  std::istringstream in(test_support::file_text("ueq1.mcif"));
  std::string line, found;
  while (std::getline(in, line))
    if (line.rfind(" Fe ", 0) == 0 && line.find("Uani") != std::string::npos) found = line;
  std::istringstream words(found);
  std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  ASSERT_EQ(w.size(), 8u) << found;  // label, type, x, y, z, U, occupancy, kind
  EXPECT_NEAR(std::stof(w[5]), 0.009762f, 1e-5f) << found;
}

TEST_F(Magnetic_Modes, EqualsTheShubnikovKernelOnTheBuiltStructure) {
  Control_File_Model x = m;
  const auto pos = SK::Build_Mode_Positions(m, 1).Pos;
  const auto mom = SK::Convert_Moments(m, 1);
  x.Phase(1).Jbt = 10;
  x.Phase(1).Modes = {};
  for (int j = 1; j <= 2; ++j)
    for (int c = 0; c < 3; ++c) {
      x.Atom(j).Slots.Par(1 + c) = pos[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c)];
      if (mom.Atom[static_cast<std::size_t>(j - 1)].Magnetic)
        x.Atom(j).Slots.Par(6 + c) = mom.Atom[static_cast<std::size_t>(j - 1)].R[static_cast<std::size_t>(c)];
    }
  for (const auto& h : std::vector<std::array<int, 3>>{{1, 0, 0}, {0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {0, 0, 1}})
    for (int contribution : {0, 1, 2}) {
      auto r1 = row(h[0], h[1], h[2], contribution), r2 = r1;
      const float s2 = s2_of(m, 1, r1.H_Eff);
      const float a = SK::Sf_Phase_Dispatch(m, 1, r1, s2, {}), b = SK::Sf_Phase_Dispatch(x, 1, r2, s2, {});
      EXPECT_NEAR(a, b, 1e-5f * (1.0f + std::fabs(b))) << h[0] << h[1] << h[2] << " kind " << contribution;
      EXPECT_NEAR(r1.Mag_F2, r2.Mag_F2, 1e-5f * (1.0f + std::fabs(r2.Mag_F2)));
    }
}

TEST_F(Magnetic_Modes, AmplitudeDerivativesAgainstCentralDifferences) {
  int n = 0;
  std::vector<Param> ps{amplitude(1, 1.0f, n), amplitude(2, -0.5f, n), amplitude(3, 1.0f, n)};
  for (const auto& h : std::vector<std::array<int, 3>>{{1, 0, 1}, {0, 1, 1}, {2, 1, 3}})
    check_derivatives(m, row(h[0], h[1], h[2]), ps, "amplitudes");
  // A moment component refined itself takes its derivative from the modes:
  // the amplitude that moves only that component then receives nothing.
  auto& fe = m.Atom(1).Slots;
  fe.Num(8) = ++n, fe.Code(8) = 1.0f;
  auto r = row(1, 0, 1);
  const float s2 = s2_of(m, 1, r.H_Eff);
  std::vector<float> d(4, 0.0f);
  SK::Sf_Phase_Dispatch(m, 1, r, s2, d);
  EXPECT_EQ(d[1], 0.0f);
  EXPECT_NE(d[3], 0.0f);
  auto& amp = m.In_Pattern(1, 1).Slots;
  amp.Num(99) = 0, amp.Num(100) = 2, fe.Num(8) = 3;
  const Param rz{[this]() -> float& { return m.Atom(1).Slots.Par(8); }, 1.0f, 1e-2f};
  check_derivatives(m, row(0, 1, 1), {ps[0], ps[2], rz}, "own component");
}

// Slot 12 above 1: Rmom, RPhi, RThet of a mode phase take their derivatives
// in the spherical form (no amplitude chain), beside the position and B.
TEST_F(Magnetic_Modes, SphericalMomentDerivativesAgainstCentralDifferences) {
  auto& fe = m.Atom(1).Slots;
  fe.Par(12) = 1.5f;
  fe.Par(6) = 2.0f, fe.Par(7) = 35.0f, fe.Par(8) = 60.0f;
  int n = 0;
  auto ps = number_slots(m, 1, {1, 3, 4, 6, 7, 8}, n);
  ps.push_back(amplitude(2, 1.0f, n));  // a magnetic amplitude: no effect on a spherical moment
  for (const auto& h : std::vector<std::array<int, 3>>{{1, 0, 1}, {0, 1, 1}, {2, 1, 3}})
    check_derivatives(m, row(h[0], h[1], h[2]), ps, "spherical");
}
