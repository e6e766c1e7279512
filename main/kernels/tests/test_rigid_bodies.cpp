#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lib/crystal/geometry/geometry_calc.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/kernels/rigid_bodies.h"
#include "main/kernels/rigid_molecules.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/writer/control_writer.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;
namespace RM = Rigid_Molecules;
using D3 = std::array<double, 3>;

std::string fixture_text() {
  std::ifstream in(pcr_test::data_path("p21c-rigid.pcr"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// P2_1/c: a free Zn, a standard group C1..C4 (spherical), a TLS group
// O1..O3 (Cartesian, angles in degrees) and a Z-matrix molecule N1..N5.
class RigidBodies : public ::testing::Test {
 protected:
  void SetUp() override { read(fixture_text()); }
  void read(const std::string& text) {
    m = Control_File_Model{};
    pcr_test::read_text(m, text, "rigid.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    ASSERT_TRUE(SK::Set_Rigid_Body_Groups(m, 1)) << m.Main_Error_Mess;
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
  D3 frac(int atom) const {
    const auto& s = m.Atom(atom).Slots;
    return {s.Par(1), s.Par(2), s.Par(3)};
  }
  Control_File_Model m;
};

// Rz(phi) Ry(theta) Rz(chi) written out from its factors.
std::array<D3, 3> euler(double t, double p, double x) {
  const auto mul = [](const std::array<D3, 3>& a, const std::array<D3, 3>& b) {
    std::array<D3, 3> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
  };
  const auto rz = [](double a) { return std::array<D3, 3>{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; };
  const std::array<D3, 3> ry{{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
  return mul(mul(rz(p), ry), rz(x));
}

D3 place(const Control_File_Model& m, const std::array<D3, 3>& E, const D3& v, const D3& origin) {
  const auto& M = m.Phase(1).Cell_Rec.Orth_Cr_cel;
  D3 c{}, f{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) c[i] += E[i][k] * v[k];
  for (int i = 0; i < 3; ++i) {
    f[i] = origin[i];
    for (int k = 0; k < 3; ++k) f[i] += M[i][k] * c[k];
  }
  return f;
}

TEST(RigidLabels, SplitLabelGivesPrefixAndSequence) {
  struct Case { const char* label; const char* prefix; int seq; };
  for (const Case& c : {Case{"C12", "C ", 12}, Case{"CA1", "CA", 1}, Case{"OW", "OW", 0}, Case{"C01", "C ", 1}, Case{"C0", "C ", 0}}) {
    std::string p;
    int s = -1;
    SK::Split_Label(c.label, 6, p, s);
    EXPECT_EQ(p, c.prefix) << c.label;
    EXPECT_EQ(s, c.seq) << c.label;
  }
  std::string sym = "zn";
  float mass = 0;
  int err = 0;
  SK::Element_Mass(sym, mass, err);
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(mass, 65.38f, 0.05f);
  sym = "O2";
  SK::Element_Mass(sym, mass, err);
  EXPECT_EQ(err, 1);
  // The group masses' own table: deuterium, its rounded values, no noble gases.
  const std::pair<const char*, float> table[] = {{"D", 2.0f}, {"Ni", 58.71f}, {"ti", 47.9f}, {"TC", 98.91f}, {"LR", 260.0f}};
  for (const auto& [s, w] : table) {
    sym = s, mass = 0, err = 1;
    SK::Element_Mass(sym, mass, err);
    EXPECT_EQ(err, 0) << s;
    EXPECT_EQ(mass, w) << s;
  }
  for (const char* s : {"HE", "Ar", "KR", "XE", "RN"}) {
    sym = s, mass = -1.0f;
    SK::Element_Mass(sym, mass, err);
    EXPECT_EQ(err, 1) << s;
    EXPECT_EQ(mass, -1.0f) << s;
  }
}

// Positions of the groups against Rz Ry Rz built here from its factors; the
// angles given in degrees are held in radians; the free atom stays.
TEST_F(RigidBodies, GroupAtomsArePlacedFromOriginAnglesAndInternalCoordinates) {
  const auto E = euler(0.7, 0.3, 0.4);
  const std::vector<D3> sph{{1.40, 1.2, 0.5}, {1.45, 2.0, -0.8}, {1.35, 0.6, 2.5}, {2.10, 1.7, 1.1}};
  for (int j = 0; j < 4; ++j) {
    const D3 v{sph[j][0] * std::sin(sph[j][1]) * std::cos(sph[j][2]), sph[j][0] * std::sin(sph[j][1]) * std::sin(sph[j][2]),
               sph[j][0] * std::cos(sph[j][1])};
    const D3 want = place(m, E, v, {0.25, 0.15, 0.35});
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frac(2 + j)[c], want[c], 2e-6) << "C" << j + 1;
  }
  const double d = 0.017453292519943295;
  EXPECT_NEAR(m.Atom(6).Slots.Par(7), 40.0 * d, 1e-6);
  const auto E2 = euler(40.0 * d, -25.0 * d, 70.0 * d);
  const std::vector<D3> cart{{0.3, -0.4, 1.1}, {1.2, 0.3, -0.2}, {-0.5, 1.1, 0.6}};
  for (int j = 0; j < 3; ++j) {
    const D3 want = place(m, E2, cart[j], {0.70, 0.55, 0.15});
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frac(6 + j)[c], want[c], 2e-6) << "O" << j + 1;
  }
  EXPECT_NEAR(frac(1)[0], 0.1, 1e-7);
}

// The molecule against its Z-matrix: distances, bond angles and torsions of
// the placed atoms (torsion 200 degrees is -160, not 160).
TEST_F(RigidBodies, MoleculeKeepsItsZmatrixGeometry) {
  const auto& C = m.Phase(1).Cell_Rec;
  std::vector<TELK_Crystal_Metrics::Vec3> x;
  for (int a = 9; a <= 13; ++a) {
    const D3 f = frac(a);
    TELK_Crystal_Metrics::Vec3 c{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) c[i] += C.Cr_Orth_cel[i][k] * static_cast<float>(f[k]);
    x.push_back(c);
  }
  namespace G = TELK_Geometry_Calc;
  const auto dist = [&](int i, int j) { return G::Point_Distance(x[i], x[j]); };
  EXPECT_NEAR(dist(1, 0), 1.3, 1e-4);
  EXPECT_NEAR(dist(2, 1), 1.4, 1e-4);
  EXPECT_NEAR(dist(3, 2), 1.5, 1e-4);
  EXPECT_NEAR(dist(4, 3), 1.1, 1e-4);
  const auto ang = [&](int a, int b, int c) {
    D3 u{}, v{};
    for (int i = 0; i < 3; ++i) u[i] = x[a][i] - x[b][i], v[i] = x[c][i] - x[b][i];
    return std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                     std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
  };
  EXPECT_NEAR(ang(2, 1, 0), 2.0, 1e-4);
  EXPECT_NEAR(ang(3, 2, 1), 1.9, 1e-4);
  EXPECT_NEAR(ang(4, 3, 2), 1.95, 1e-4);
  // The Z-matrix torsion is the library's dihedral, sign included: a mirror
  // image keeps every distance and angle and fails only here.
  EXPECT_NEAR(G::Dihedral_Angle(x[3], x[2], x[1], x[0]), 3.5 / 0.017453292519943295 - 360.0, 2e-2);
  EXPECT_NEAR(G::Dihedral_Angle(x[4], x[3], x[2], x[1]), -1.0 / 0.017453292519943295, 2e-2);
}

// Cartesian -> Z-matrix -> Cartesian gives the molecule back.
TEST(RigidMolecules, CartesianZmatrixRoundTrip) {
  RM::Rigid_Molecule_Type mol;
  RM::Init_Rigid_Molecule(mol, 6);
  const std::vector<std::array<float, 3>> xyz{{0.1f, 0.2f, -0.3f}, {1.5f, 0.1f, 0.0f}, {2.0f, 1.4f, 0.2f},
                                              {3.5f, 1.5f, 0.4f}, {4.0f, 2.1f, 1.6f}, {1.0f, -1.2f, -0.4f}};
  for (int i = 0; i < 6; ++i) mol.I_Coor[static_cast<std::size_t>(i)] = xyz[static_cast<std::size_t>(i)], mol.AtName[static_cast<std::size_t>(i)] = "C" + std::to_string(i + 1);
  mol.Coor_Type = "C";
  mol.Euler = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({7.0f, 8.0f, 9.0f}, {90.0f, 100.0f, 90.0f}, cell);
  RM::Cartesian_to_Zmatrix(mol, cell);
  ASSERT_FALSE(RM::Err_Rigid_Mol) << RM::Err_Rigid_Mol_Mess;
  // Its torsions are the library's dihedrals of the Cartesian atoms.
  for (std::size_t k = 3; k < 6; ++k) {
    const auto& c = mol.Conn[k];
    const auto P = [&](int i) { return xyz[static_cast<std::size_t>(i - 1)]; };
    EXPECT_NEAR(mol.I_Coor[k][2], TELK_Geometry_Calc::Dihedral_Angle(xyz[k], P(c[0]), P(c[1]), P(c[2])), 2e-2) << "atom " << k + 1;
  }
  RM::Rigid_Molecule_Type back = mol;
  RM::Rigid_Zmatrix_to_Cartesian(back);
  ASSERT_FALSE(RM::Err_Rigid_Mol) << RM::Err_Rigid_Mol_Mess;
  // Same shape: every distance kept; placed through the new frame, same points.
  RM::Rigid_Molecule_Type f = back;
  RM::Rigid_Cartesian_to_Fractional(f, cell);
  for (int i = 0; i < 6; ++i) {
    std::array<float, 3> want{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) want[a] += cell.Orth_Cr_cel[a][b] * xyz[static_cast<std::size_t>(i)][b];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.I_Coor[static_cast<std::size_t>(i)][c], want[c], 2e-5) << "atom " << i + 1;
  }
  // A molecule of two atoms, a reference to a later atom: errors naming the atom.
  RM::Rigid_Molecule_Type bad = mol;
  bad.Conn[4] = {6, 2, 1};
  RM::Rigid_Zmatrix_to_Cartesian(bad);
  EXPECT_TRUE(RM::Err_Rigid_Mol);
  EXPECT_NE(RM::Err_Rigid_Mol_Mess.find("atom C5"), std::string::npos) << RM::Err_Rigid_Mol_Mess;
  std::vector<std::array<double, 3>> out;
  EXPECT_FALSE(RM::Zmatrix_Positions({{0, 0, 0}, {1, 0, 0}}, {{}, {}}, out).empty());
}

// TLS atoms take 2 pi^2 M U M^T with U = T + A L A^T + A S + (A S)^T; S22 is
// rewritten as -(S11 + S33).
TEST_F(RigidBodies, TlsBetasComeFromTheGroupTensors) {
  const auto b = SK::Build_Rigid_Bodies(m, 1);
  ASSERT_TRUE(b.Error.empty()) << b.Error;
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(97 + 14), -(0.001f - 0.0005f));
  for (int j = 1; j <= 4; ++j)
    for (float v : b.Beta[static_cast<std::size_t>(j)]) EXPECT_EQ(v, 0.0f) << "plain group atom " << j + 1;
  // T alone (L = S = 0): every TLS atom has the betas of T.
  auto& sl = m.In_Pattern(1, 1).Slots;
  for (int k = 7; k <= 21; ++k) sl.Par(97 + k) = 0.0f;
  const auto t = SK::Build_Rigid_Bodies(m, 1);
  const auto want = SK::Beta_From_U(m.Phase(1).Cell_Rec.Orth_Cr_cel, {0.01, 0.012, 0.015, 0.001, 0.002, -0.001});
  for (int j = 5; j <= 7; ++j)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(t.Beta[static_cast<std::size_t>(j)][k], want[k], 1e-7);
}

// Every refined group parameter: dF^2/dp against central differences of the
// F^2 computed, both intensity forms, multipliers of both signs.
TEST_F(RigidBodies, DerivativesAreThoseOfTheF2Computed) {
  struct P { int atom, slot; float code, step; };
  const std::vector<P> atom_pars{{2, 7, 1.0f, 1e-3f},  {2, 8, -1.0f, 1e-3f}, {2, 15, 0.5f, 1e-3f}, {2, 12, 1.0f, 1e-3f},
                                 {2, 14, 1.0f, 1e-3f}, {3, 9, 1.0f, 1e-3f},  {3, 10, 1.0f, 1e-3f}, {4, 11, 2.0f, 1e-3f},
                                 {6, 7, 1.0f, 1e-3f},  {7, 9, 1.0f, 1e-3f},  {9, 8, 1.0f, 1e-3f}, {9, 13, 1.0f, 1e-3f}, {9, 15, 1.0f, 1e-3f},
                                 {12, 9, 1.0f, 1e-3f}, {13, 10, 1.0f, 1e-3f}, {13, 11, 1.0f, 1e-3f}, {12, 11, -1.0f, 1e-3f}};
  const std::vector<std::pair<int, float>> tls{{1, 1.0f}, {4, 1.0f}, {8, 1.0f}, {13, 1.0f}, {15, 1.0f}, {16, 1.0f}, {20, -1.0f}};
  int num = 0;
  for (const auto& p : atom_pars) m.Atom(p.atom).Slots.Num(p.slot) = ++num, m.Atom(p.atom).Slots.Code(p.slot) = p.code;
  auto& sl = m.In_Pattern(1, 1).Slots;
  for (auto [k, c] : tls) sl.Num(97 + k) = ++num, sl.Code(97 + k) = c;
  SK::Ensure_Rigid_Bodies(m);
  const auto central = [&](float& v, float c, float step, const std::array<float, 3>& h, bool mean) {
    const float v0 = v;
    v = v0 + c * step;
    const double up = f2(h, mean);
    v = v0 - c * step;
    const double down = f2(h, mean);
    v = v0;
    return (up - down) / (2.0 * step);
  };
  for (bool mean : {true, false})
    for (const std::array<float, 3> h : {std::array<float, 3>{1, 2, 3}, {2, 1, -2}, {3, 0, 2}, {-1, 3, 2}}) {
      std::vector<float> d(static_cast<std::size_t>(num), 0.0f);
      const float F2 = f2(h, mean, &d);
      ASSERT_GT(F2, 0.0f);
      for (std::size_t i = 0; i < atom_pars.size(); ++i) {
        const auto& p = atom_pars[i];
        const double want = central(m.Atom(p.atom).Slots.Par(p.slot), p.code, p.step, h, mean);
        EXPECT_NEAR(d[i], want, 2e-3 * F2 + 1e-3 * std::fabs(want)) << "atom " << p.atom << " slot " << p.slot;
      }
      for (std::size_t i = 0; i < tls.size(); ++i) {
        auto [k, c] = tls[i];
        const double want = central(sl.Par(97 + k), c, 1e-4f, h, mean);
        EXPECT_NEAR(d[atom_pars.size() + i], want, 2e-3 * F2 + 2e-3 * std::fabs(want)) << "TLS parameter " << k;
      }
    }
}

// Faults of the groups stop the set-up with a message naming the atom.
TEST_F(RigidBodies, BadGroupsAreRefusedNamingTheAtom) {
  struct Case { std::string from, to, says; };
  const std::vector<Case> cases{
      {"C3     C   ", "N3     C   ", "atom N3"},                                              // prefix differs
      {"  1.00000  0.70000  0.30000  0", "  2.51000  0.70000  0.30000  0", "decimals of .50"},  // P6 2.51
      {"  1.00000  0.70000  0.30000  0", "  7.00000  0.70000  0.30000  0", " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
  };
  const std::string base = fixture_text();
  for (const auto& c : cases) {
    std::string t = base;
    const auto at = t.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    t.replace(at, c.from.size(), c.to);
    Control_File_Model mm;
    pcr_test::read_text(mm, t, "bad.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    EXPECT_FALSE(SK::Set_Rigid_Body_Groups(mm, 1)) << c.says;
    std::string said;
    for (const auto& l : mm.Screen_Log) said += l + "\n";
    said += mm.Main_Error_Mess;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  // A molecule atom referring to a later atom.
  std::string t = base;
  const std::string n4 = "  3.00000  2.00000  1.00000";
  t.replace(t.find(n4), n4.size(), "  5.00000  2.00000  1.00000");
  Control_File_Model mm;
  pcr_test::read_text(mm, t, "bad.pcr");
  EXPECT_FALSE(SK::Set_Rigid_Body_Groups(mm, 1));
  EXPECT_NE(mm.Main_Error_Mess.find("atom N4"), std::string::npos) << mm.Main_Error_Mess;
}

// The control file written back reads again to the same model (angles of
// the degree group written in degrees, the model keeping radians).
TEST_F(RigidBodies, ControlFileReadsBackToTheSameModel) {
  std::string text, why;
  ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
  EXPECT_NEAR(m.Atom(6).Slots.Par(7), 40.0 * 0.017453292519943295, 1e-6);
  Control_File_Model back;
  pcr_test::read_text(back, text, "back.pcr");
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages() << text;
  ASSERT_TRUE(SK::Set_Rigid_Body_Groups(back, 1)) << back.Main_Error_Mess;
  ASSERT_EQ(back.Atom_Count(), m.Atom_Count());
  for (int a = 1; a <= m.Atom_Count(); ++a) {
    EXPECT_EQ(back.Atom(a).Atom_Lab, m.Atom(a).Atom_Lab);
    EXPECT_EQ(back.Atom(a).Mag, m.Atom(a).Mag);
    for (int s = 1; s <= 16; ++s) EXPECT_NEAR(back.Atom(a).Slots.Par(s), m.Atom(a).Slots.Par(s), 2e-5) << "atom " << a << " slot " << s;
  }
  for (int k = 98; k <= 118; ++k) EXPECT_NEAR(back.In_Pattern(1, 1).Slots.Par(k), m.In_Pattern(1, 1).Slots.Par(k), 1e-6);
}

// Limits of refined angles given in degrees follow their values into
// radians, once: the body angles, and the internal angles by KIND (theta and
// phi of spherical coordinates, the angle alone of cylindrical ones).
TEST(RigidLimits, LimitsOfAnglesInDegreesTurnIntoRadians) {
  struct Case { const char* deg_kind; bool theta, p10, p11; };
  const std::vector<Case> cases{{"     1     0", true, true, true}, {"     1     2", true, true, false}, {"     0     0", false, false, false}};
  for (const Case& c : cases) {
    std::string t = fixture_text();
    const auto swap = [&](const std::string& from, const std::string& to) {
      const auto at = t.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      t.replace(at, from.size(), to);
    };
    swap("   0   0   0   0   0   0   0   0   0   0   0   0\n", "   0   0   0   0   0   0   3   0   0   0   0   0\n");
    swap("    0    !Number of refined parameters", "    3    !Number of refined parameters");
    swap("0.00     0.00     0.00     0.00\n      1.40000", "0.00     0.00    11.00     0.00\n      1.40000");
    swap("  0.35000  0.40000  0.00000     0     0", std::string("  0.35000  0.40000  0.00000") + c.deg_kind);
    swap("-0.80000\n         0.00     0.00     0.00", "-0.80000\n         0.00    21.00    31.00");
    t += "   1     10.0000     50.0000      1.0000   0  ThRGB_C1\n   2     20.0000     60.0000      2.0000   0  TheIn_C2\n"
         "   3     30.0000     70.0000      3.0000   0  PhiIn_C2\n";
    Control_File_Model m;
    pcr_test::read_text(m, t, "limits.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    ASSERT_EQ(m.Nre, 3);
    ASSERT_TRUE(SK::Set_Rigid_Body_Groups(m, 1)) << m.Main_Error_Mess;
    const std::array<bool, 3> want{c.theta, c.p10, c.p11};
    // Asked again, the converted entries stay as they are.
    std::vector<int> again;
    for (int k = 0; k < 3; ++k)
      if (want[static_cast<std::size_t>(k)]) again.push_back(k + 1);
    SK::Angle_Limits_To_Radians(m, again);
    const auto& a = m.Arrays;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::string(c.deg_kind) + " entry " + std::to_string(k + 1));
      const double f = want[static_cast<std::size_t>(k)] ? 0.017453292519943295 : 1.0;
      EXPECT_EQ(a.VL_Ch[static_cast<std::size_t>(k)] != 0, want[static_cast<std::size_t>(k)]);
      EXPECT_NEAR(a.VLIM1[static_cast<std::size_t>(k)], (10.0 + 10.0 * k) * f, 1e-5);
      EXPECT_NEAR(a.VLIM2[static_cast<std::size_t>(k)], (50.0 + 10.0 * k) * f, 1e-5);
      EXPECT_NEAR(a.DVX[static_cast<std::size_t>(k)], (1.0 + k) * f, 1e-6);
    }
    // The control file written back holds them in degrees, as the values.
    std::string text, why;
    ASSERT_TRUE(Pcr_Writer::Control_File_Text(m, m.Pcr, text, why)) << why;
    EXPECT_NE(text.find("   2     20.0000     60.0000      0.0000   0  TheIn_C2"), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// A satellite S1..S3 of the first group on C2, oriented along C2 - C3, and a
// frame group F1, F2 (option 3, centre of mass asked).
class RigidSatellites : public RigidBodies {
 protected:
  void SetUp() override {
    std::ifstream in(pcr_test::data_path("p21c-satellite.pcr"));
    std::stringstream s;
    s << in.rdbuf();
    read(s.str());
  }
};

TEST_F(RigidSatellites, SatelliteSitsOnItsReferenceAtomAlongTheReferenceBond) {
  const auto& C = m.Phase(1).Cell_Rec.Cr_Orth_cel;
  const D3 v = frac(3), w = frac(4);
  D3 d{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) d[i] += C[i][k] * (v[k] - w[k]);
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double t = std::acos(d[2] / r), p = std::atan2(d[1], d[0]);
  const auto E = euler(t, p, 0.3);
  const std::vector<D3> sph{{1.2, 1.0, 0.4}, {1.5, 2.2, -1.2}, {1.1, 0.5, 2.0}};
  for (int j = 0; j < 3; ++j) {
    const D3 u{sph[j][0] * std::sin(sph[j][1]) * std::cos(sph[j][2]), sph[j][0] * std::sin(sph[j][1]) * std::sin(sph[j][2]),
               sph[j][0] * std::cos(sph[j][1])};
    const D3 want = place(m, E, u, v);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frac(9 + j)[c], want[c], 2e-6) << "S" << j + 1;
  }
  // The satellite's origin and angles are written back.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.Atom(9).Slots.Par(12 + c), v[c], 1e-6);
  EXPECT_NEAR(m.Atom(9).Slots.Par(7), t, 1e-5);
  EXPECT_NEAR(m.Atom(9).Slots.Par(8), p, 1e-5);
}

// A frame group keeps its atoms where they were given and becomes a
// standard group in spherical internal coordinates.
TEST_F(RigidSatellites, FrameGroupBecomesAStandardGroupInPlace) {
  EXPECT_NEAR(frac(12)[0], 0.45, 2e-6);
  EXPECT_NEAR(frac(12)[2], 0.81, 2e-6);
  const D3 f2_given{0.31, 0.66, 0.88};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(frac(13)[c], f2_given[c], 2e-6);
  EXPECT_FLOAT_EQ(m.Atom(12).Slots.Par(6), 1.0f);
  EXPECT_EQ(m.Atom(12).Mag, 0);
  EXPECT_EQ(m.Atom(13).Mag, 0);
  // Built again from what was written: the same places.
  const auto b = SK::Build_Rigid_Bodies(m, 1);
  ASSERT_TRUE(b.Error.empty()) << b.Error;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.Pos[12][c], frac(13)[c], 1e-6);
}

// Derivatives through the satellite chain (the main group's angles and
// origin move the satellite) and of the converted frame group.
TEST_F(RigidSatellites, DerivativesFollowTheSatelliteChain) {
  struct P { int atom, slot; float step; };
  const std::vector<P> pars{{2, 7, 1e-3f}, {2, 12, 1e-3f}, {3, 10, 1e-3f}, {9, 15, 1e-3f}, {10, 9, 1e-3f}, {12, 8, 1e-3f}, {12, 13, 1e-3f}};
  int num = 0;
  for (const auto& p : pars) m.Atom(p.atom).Slots.Num(p.slot) = ++num, m.Atom(p.atom).Slots.Code(p.slot) = 1.0f;
  for (const std::array<float, 3> h : {std::array<float, 3>{1, 2, 3}, {2, 1, -2}, {-1, 3, 2}}) {
    std::vector<float> d(static_cast<std::size_t>(num), 0.0f);
    const float F2 = f2(h, true, &d);
    for (std::size_t i = 0; i < pars.size(); ++i) {
      float& v = m.Atom(pars[i].atom).Slots.Par(pars[i].slot);
      const float v0 = v;
      v = v0 + pars[i].step;
      const double up = f2(h, true);
      v = v0 - pars[i].step;
      const double down = f2(h, true);
      v = v0;
      const double want = (up - down) / (2.0 * pars[i].step);
      EXPECT_NEAR(d[i], want, 2e-3 * F2 + 1e-3 * std::fabs(want)) << "atom " << pars[i].atom << " slot " << pars[i].slot;
    }
  }
}

}  // namespace
