// The scene file of the 3-D viewer: the crystal part, its display commands,
// and a reading of the file of a real control file back against the model.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/magnetic_scene.h"
#include "main/outputs/scene_file.h"
#include "main/outputs/final_outputs.h"
#include "main/reader/control_reader.h"
#include "tests/support/lines.h"
#include "main/outputs/tests/example_model.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;

// One phase with one or two atoms.
Control_File_Model phase_model(const std::string& name, const std::string& cell_info,
                               const std::vector<std::pair<std::string, std::string>>& atoms) {
  Control_File_Model m;
  m.Nph = 1;
  Run_Model::Size_Records(m);
  auto& ph = m.Phase(1);
  ph.Phase_Name = name;
  ph.SpG_Symbol = "P 63/m m c";
  ph.Cell_Info = cell_info;
  ph.Cell_Rec.Cell_Len = {3.144f, 3.144f, 4.77f};
  ph.Cell_Rec.Cell_Ang = {90.0f, 90.0f, 120.0f};
  ph.Nat = static_cast<int>(atoms.size());
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    Run_Model::Atom_Record a;
    a.Atom_Lab = "A" + std::to_string(k + 1);
    a.Atom_Typ = atoms[k].first;
    a.Atom_Line_Rest = atoms[k].second;
    a.Slots.Par(1) = 0.3333333f, a.Slots.Par(2) = 0.6666667f, a.Slots.Par(3) = 0.25f;
    m.atoms.push_back(a);
  }
  return m;
}

std::vector<std::string> scene(const Control_File_Model& m) {
  std::ostringstream out;
  EXPECT_TRUE(Final_Outputs::Write_Ykvx_File(m, 1, 0, out, 0));
  return test_support::lines_of(out.str());
}

TEST(SceneFile, HeaderCellAtomsAndDisplayCommands) {
  // Neither "#" nor "BOX": DISPLAY MULTIPLE and the default box.
  auto l = scene(phase_model("Brucite", "", {{"O2-", ""}, {"FE3+", ""}}));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "!   FILE for Lumidor: generated automatically by Zandrovi ");
  EXPECT_EQ(l[1], "!Title: Brucite" + std::string(164 - 7, ' '));
  EXPECT_EQ(l[2], "SPACEG P 63/m m c          ");
  EXPECT_EQ(l[3], "CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   DISPLAY MULTIPLE");
  EXPECT_EQ(l[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
  EXPECT_EQ(l[5], "ATOM A1      O       0.33333  0.66667  0.25000  ");
  EXPECT_EQ(l[6], "ATOM A2      Fe      0.33333  0.66667  0.25000  ");

  struct Row {
    const char* name;
    const char* cell_info;
    const char* atom_text;
    std::vector<std::string> expected;  // lines from the cell line on
  };
  const Row rows[] = {
      // "VIEW" wins over "ROTAX" (later in the keyword list), wherever it stands.
      {"Phase VIEW 0 0 1 ROTAX 1 2 3", "", "",
       {"CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   DISPLAY MULTIPLE",
        "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ", "VIEW 0 0 1 ROTAX 1 2 3", "ATOM A1      O       0.33333  0.66667  0.25000  "}},
      // A background colour by name, without a view.
      {"Phase bkg gold", "", "",
       {"CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   DISPLAY MULTIPLE",
        "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ", "BKG  1.00 0.84 0.00 1.00",
        "ATOM A1      O       0.33333  0.66667  0.25000  "}},
      // Background numbers after a view are copied as typed.
      {"Phase ROTAX 1 0 0 BKG 0.1 0.2 0.3 1", "", "",
       {"CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   DISPLAY MULTIPLE",
        "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ", "ROTAX 1 0 0", "BKG  0.1 0.2 0.3 1",
        "ATOM A1      O       0.33333  0.66667  0.25000  "}},
      // "#" then BOX: the cell line ends in blanks, the box as typed.
      {"Phase", "# BOX -1 2 -1 2 0 1", "",
       {"CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   ", "BOX -1 2 -1 2 0 1" + std::string(61, ' '),
        "ATOM A1      O       0.33333  0.66667  0.25000  "}},
      // COLOR RED then BOND: the colour fields, and the bond on its own line.
      {"Phase", "", "# COLOR RED BOND O O 0.0 2.5 0.1 GREEN",
       {"CELL     3.144000    3.144000    4.770000  90.0000  90.0000 120.0000   DISPLAY MULTIPLE",
        "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ", "ATOM A1      O       0.33333  0.66667  0.25000   COLOR  1.00 0.00 0.00 1.00",
        "BOND O O 0.0 2.5 0.1 GREEN" + std::string(80 - 38, ' ')}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    l = scene(phase_model(r.name, r.cell_info, {{"O", r.atom_text}}));
    ASSERT_GE(l.size(), 3u + r.expected.size());
    EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.end()), r.expected);
  }
}

TEST(SceneFile, TheExampleReadsBackAsItsModel) {
  Control_File_Model m;
  std::ostringstream screen;
  ASSERT_NO_FATAL_FAILURE(test_support::read_example_model(m, screen, "zn2dobdc"));
  const auto l = scene(m);
  const auto& ph = m.Phase(1);
  int atoms = 0;
  bool cell = false, group = false;
  for (const auto& line : l) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "CELL") {
      cell = true;
      for (int k = 0; k < 6; ++k) {
        double v = 0;
        in >> v;
        const double want = k < 3 ? ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(k)] : ph.Cell_Rec.Cell_Ang[static_cast<std::size_t>(k - 3)];
        EXPECT_NEAR(v, want, 1e-4);
      }
    } else if (key == "SPACEG") {
      group = line.substr(7) == ph.SpG_Symbol.substr(0, 20) + std::string(20 - std::min<std::size_t>(20, ph.SpG_Symbol.size()), ' ');
    } else if (key == "ATOM") {
      ++atoms;
      const auto& a = m.Atom(atoms);
      std::string label, el;
      double x = 0, y = 0, z = 0;
      in >> label >> el >> x >> y >> z;
      EXPECT_EQ(label, a.Atom_Lab.substr(0, a.Atom_Lab.find(' ')));
      EXPECT_EQ(el[0], static_cast<char>(std::toupper(static_cast<unsigned char>(a.Atom_Typ[0]))));
      EXPECT_NEAR(x, a.Slots.Par(1), 1e-5);
      EXPECT_NEAR(y, a.Slots.Par(2), 1e-5);
      EXPECT_NEAR(z, a.Slots.Par(3), 1e-5);
    }
  }
  EXPECT_TRUE(cell);
  EXPECT_TRUE(group);
  EXPECT_EQ(atoms, ph.Nat);
  EXPECT_EQ(atoms, 9);
}

TEST(SceneFile, PerCycleFilesOfEveryPhase) {
  namespace fs = std::filesystem;
  test_support::WorkDir dir;
  Control_File_Model m;
  m.Nph = 4;
  Run_Model::Size_Records(m);
  m.Job_Code = "cyc";
  const int jbt[] = {0, 2, -6, 1};
  for (int ph = 1; ph <= 4; ++ph) m.Phase(ph).Jbt = jbt[ph - 1], m.Phase(ph).Jvi = ph == 1 ? 1 : 0;
  Final_Outputs::Write_Cycle_Scene_Files(m);
  EXPECT_FALSE(fs::exists("cyc1.ykvx"));  // Ls2 is not 5
  m.Pattern(1).Ls2 = 5;
  Final_Outputs::Write_Cycle_Scene_Files(m);
  EXPECT_TRUE(fs::exists("cyc1.ykvx"));
  EXPECT_TRUE(fs::exists("cyc2.ykvx"));
  EXPECT_TRUE(fs::exists("cyc3.ykvx"));
  EXPECT_TRUE(fs::exists("cyc4.ykvx"));  // a magnetic phase in a file of its own
  EXPECT_FALSE(fs::exists("cyc1.ykvx.tmp"));
}

// A magnetic phase (Fourier coefficients) of two atoms in P -1: the first on
// (0.1, 0.2, 0.3) with moment R, the second on the same site with k-vector 2.
Control_File_Model magnetic_model() {
  auto m = phase_model("Mn moments", "", {{"MMN2", "# COLOR RED"}, {"MMN3", ""}});
  auto& ph = m.Phase(1);
  ph.Jbt = 1, ph.Isy = -1, ph.Cen = 1, ph.Nvk = 2;
  ph.SpG_Symbol = "P -1";
  ph.Cell_Rec.Cell_Len = {5.0f, 5.5f, 6.0f};
  ph.Cell_Rec.Cell_Ang = {90.0f, 97.0f, 90.0f};
  ph.Kvec = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
  ph.Sym_Lines = {"SYMM x, y, z", "MSYM u,v,w,0.0", "SYMM -x,-y,-z", "MSYM u,v,w,0.0"};
  ph.N_SymLines = 4;
  for (std::size_t k = 0; k < m.atoms.size(); ++k) {
    auto& a = m.atoms[k];
    a.N_type = 1, a.Mag = 1, a.Vek = static_cast<int>(k) + 1;
    a.Slots.Par(1) = 0.1f, a.Slots.Par(2) = 0.2f, a.Slots.Par(3) = 0.3f;
    a.Slots.Par(6) = 0.8f + static_cast<float>(k), a.Slots.Par(7) = -0.5f, a.Slots.Par(8) = 0.25f;
  }
  return m;
}

std::vector<std::string> lines_with(const std::vector<std::string>& l, const std::string& key) {
  std::vector<std::string> r;
  for (const auto& s : l)
    if (s.rfind(key, 0) == 0) r.push_back(s);
  return r;
}

TEST(MagneticScene, BlockOfAMagneticPhaseInAFileOfItsOwn) {
  const auto m = magnetic_model();
  std::ostringstream out;
  ASSERT_TRUE(Final_Outputs::Write_Ykvx_File(m, 1, 0, out, -1));
  const auto l = test_support::lines_of(out.str());
  EXPECT_EQ(l[2], "SPACEG P 1");  // no centre: the lattice only
  const std::vector<std::string> block(l.begin() + 5, l.end());
  const std::vector<std::string> want = {
      "", "{", "LATTICE P", "K     0.50000   0.00000   0.00000", "K     0.00000   0.50000   0.00000",
      "SYMM x,y,z", "MSYM u,v,w,0.0", "SYMM -x,-y,-z", "MSYM u,v,w,0.0",
      "MATOM A1      Mn      0.10000  0.20000  0.30000  SCALE 1.0 GROUP",
      "SKP           1  1  0.80000 -0.50000  0.25000    0.00000  0.00000  0.00000    0.00000   COLOR  1.00 0.00 0.00 1.00",
      // The second atom on the same site: no MATOM line of its own, its own k-vector.
      "SKP           2  1  1.80000 -0.50000  0.25000    0.00000  0.00000  0.00000    0.00000", "}"};
  ASSERT_EQ(block.size(), want.size()) << out.str();
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(text::rtrim(block[k]), want[k]) << k;
}

// Nvk -1 stores k with -k: the block lists k alone.
TEST(MagneticScene, VectorsGivenWithTheirOppositesListTheFirstHalf) {
  auto m = magnetic_model();
  auto& ph = m.Phase(1);
  ph.K_Equiv_Flag = "Y";
  ph.Kvec = {{0.3f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f}};
  for (auto& a : m.atoms) a.Vek = 1;
  std::ostringstream out;
  ASSERT_TRUE(Final_Outputs::Write_Ykvx_File(m, 1, 0, out, -1));
  EXPECT_EQ(lines_with(test_support::lines_of(out.str()), "K "),
            std::vector<std::string>{"K     0.30000   0.00000   0.00000"}) << out.str();
}

TEST(MagneticScene, CentreRepeatsTheOperatorsInvertedAndHostsTakeTheBlock) {
  auto m = magnetic_model();
  m.Phase(1).Cen = 2;
  std::ostringstream out;
  Final_Outputs::Write_Magnetic_Block(m, 1, 0, out, 1);
  const auto symm = lines_with(test_support::lines_of(out.str()), "SYMM");
  EXPECT_EQ(symm, (std::vector<std::string>{"SYMM x,y,z", "SYMM -x,-y,-z", "SYMM -x,-y,-z", "SYMM x,y,z"}));
  EXPECT_EQ(lines_with(test_support::lines_of(out.str()), "MSYM").size(), 4u);
  // Phase 2 magnetic: its block goes to phase 1's file when phase 1's name says magph2.
  Control_File_Model two;
  two.Nph = 2;
  Run_Model::Size_Records(two);
  two.Phase(1).Phase_Name = "Nuclear magph2 ";
  two.Phase(2).Jbt = -1;
  auto t = Final_Outputs::Scene_File_Target(two, 2, true);
  EXPECT_EQ(t.Flag, 1);
  EXPECT_EQ(t.File_Phase, 1);
  two.Phase(1).Phase_Name = "Nuclear magph21";
  t = Final_Outputs::Scene_File_Target(two, 2, true);
  EXPECT_EQ(t.Flag, -1);
  EXPECT_EQ(t.File_Phase, 2);
  two.Phase(2).Jbt = -6;
  EXPECT_EQ(Final_Outputs::Scene_File_Target(two, 2, true).Flag, -10);
  EXPECT_EQ(Final_Outputs::Scene_File_Target(two, 2, false).Flag, 0);
}

TEST(MagneticScene, MomentConversionsAndOperatorSymbols) {
  const Run_Model::RMat3 A{{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};  // cubic, a = 4
  const auto c = Final_Outputs::Spher_To_Crystal_Moment(3.0f, 40.0f, 0.0f, A, {4.0f, 4.0f, 4.0f});
  EXPECT_NEAR(c[0], 0.0f, 1e-6f);
  EXPECT_NEAR(c[1], 0.0f, 1e-6f);
  EXPECT_NEAR(c[2], 3.0f, 1e-6f);
  const auto x = Final_Outputs::Spher_To_Crystal_Moment(2.0f, 0.0f, 90.0f, A, {4.0f, 4.0f, 4.0f});
  EXPECT_NEAR(x[0], 2.0f, 1e-6f);
  const Run_Model::IMat3 inv{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, c2z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(text::rtrim(Final_Outputs::Get_Moment_Operator_Symbol(inv, 1)), "u,v,w");
  EXPECT_EQ(text::rtrim(Final_Outputs::Get_Moment_Operator_Symbol(c2z, -1)), "u,v,-w");
}

// The numbers of the SKP lines of a block: R and I, and the phase.
std::vector<std::vector<float>> skp_values(const std::string& block) {
  std::vector<std::vector<float>> r;
  for (const auto& l : lines_with(test_support::lines_of(block), "SKP")) {
    std::istringstream in(l.substr(3));
    std::vector<float> v;
    float x = 0.0f;
    int k = 0, second = 0;
    in >> k >> second;
    while (v.size() < 7 && in >> x) v.push_back(x);
    r.push_back(v);
  }
  return r;
}

// Helix and cone moments in a monoclinic cell against numpy in the cell's
// Cartesian frame (z along c, y in the bc plane): components along a, b, c.
TEST(MagneticScene, HelixAndConeMomentsInAMonoclinicCell) {
  auto m = magnetic_model();
  auto& ph = m.Phase(1);
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.0f, 5.5f, 6.0f}, {90.0f, 97.0f, 90.0f}, ph.Cell_Rec);
  ph.Hel = 2;
  for (auto& a : m.atoms) {
    const float v[] = {3.0f, 2.0f, 30.0f, 50.0f, 20.0f};
    for (int i = 0; i < 5; ++i) a.Slots.Par(6 + i) = v[i];
  }
  std::ostringstream out;
  Final_Outputs::Write_Magnetic_Block(m, 1, 0, out, -1);
  auto skp = skp_values(out.str());
  ASSERT_EQ(skp.size(), 2u) << out.str();
  const float helix[] = {0.42339f, 2.83440f, -0.83700f, -1.94535f, 0.39349f, 0.10494f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(skp[0][static_cast<std::size_t>(i)], helix[i], 2e-5f) << i;
  // Cone: the axis from the first atom's angles (phi 40, theta 60); half-angles 35, 0 and 90.
  ph.Hel = 0, ph.Jbt = 5;
  m.atoms[0].Slots.Par(9) = 40.0f, m.atoms[0].Slots.Par(10) = 60.0f;
  m.atoms[1].Slots.Par(9) = 0.0f, m.atoms[1].Slots.Par(10) = 0.0f;
  for (float half : {35.0f, 0.0f, 90.0f}) {
    for (auto& a : m.atoms) a.Slots.Par(6) = 2.5f, a.Slots.Par(7) = half, a.Slots.Par(8) = 0.0f;
    std::ostringstream cone;
    Final_Outputs::Write_Magnetic_Block(m, 1, 0, cone, -1);
    skp = skp_values(cone.str());
    ASSERT_EQ(skp.size(), 4u) << cone.str();
    const float c = std::cos(half * 0.017453292f), s = std::sin(half * 0.017453292f);
    // A moment of 2.5 along the axis (F), e1 (R) and e2 (I).
    const float F[] = {1.67099f, 1.39168f, 1.45364f}, R[] = {0.96475f, 0.80348f, -2.04749f}, I[] = {-1.61904f, 1.91511f, -0.19731f};
    for (std::size_t at = 0; at < 4; at += 2)  // both atoms take the first atom's axis
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(skp[at][i], c * F[i], 3e-5f) << half;
        EXPECT_NEAR(skp[at][3 + i], 0.0f, 1e-6f);
        EXPECT_NEAR(skp[at + 1][i], s * R[i], 3e-5f) << half;
        EXPECT_NEAR(skp[at + 1][3 + i], s * I[i], 3e-5f) << half;
      }
  }
}

TEST(MagneticScene, DomainFilesTurnMomentsAndMovePositionsByTheirOperators) {
  namespace fs = std::filesystem;
  test_support::WorkDir dir;
  auto m = magnetic_model();
  m.Phase(1).Dom_Set = 1;
  auto& ds = m.Mag_Domain_Set[0];
  ds.N_Dom = 3;
  ds.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ds.Dom_Rot[1] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  ds.Dom_Rot[2] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  std::string why;
  ASSERT_TRUE(Final_Outputs::Write_Domain_Ykvx_Files(m, 1, "dm", why)) << why;
  for (int d = 1; d <= 3; ++d) EXPECT_TRUE(fs::exists("dm_ph1_dom" + std::to_string(d) + ".ykvx")) << d;
  auto read = [](const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return test_support::lines_of(s.str());
  };
  const auto l2 = read("dm_ph1_dom2.ykvx");
  EXPECT_EQ(l2[0], "!   FILE for Lumidor: Magnetic Domain # 2");
  // Without translations the positions stay; the moments turn; every atom has its MATOM line.
  EXPECT_EQ(lines_with(l2, "MATOM").size(), 2u);
  EXPECT_EQ(text::rtrim(lines_with(l2, "SKP")[0]).substr(0, 45),
            "SKP           1  1 -0.50000  0.80000  0.25000");
  EXPECT_NE(lines_with(l2, "MATOM")[0].find("0.10000  0.20000  0.30000"), std::string::npos);
  // With translations the positions move too.
  ds.Dom_Trans = 1;
  ds.Dom_Tr[2] = {0.5f, 0.0f, 0.0f};
  ASSERT_TRUE(Final_Outputs::Write_Domain_Ykvx_Files(m, 1, "dm", why)) << why;
  const auto l3 = read("dm_ph1_dom3.ykvx");
  EXPECT_NE(lines_with(l3, "MATOM")[0].find("0.40000 -0.20000  0.30000"), std::string::npos) << lines_with(l3, "MATOM")[0];
  // Twin domains give no files.
  fs::remove("dm_ph1_dom1.ykvx");
  ds.Dom_Twin = 1;
  ASSERT_TRUE(Final_Outputs::Write_Domain_Ykvx_Files(m, 1, "dm", why));
  EXPECT_FALSE(fs::exists("dm_ph1_dom1.ykvx"));
}

}  // namespace
