// The scene file of the 3-D viewer: the crystal part, its display commands,
// and a reading of the file of a real control file back against the model.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/outputs/scene_file.h"
#include "main/outputs/final_outputs.h"
#include "main/reader/control_reader.h"
#include "tests/support/lines.h"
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
  // The magnetic kinds are not written here.
  std::ostringstream out;
  EXPECT_FALSE(Final_Outputs::Write_Ykvx_File(phase_model("M", "", {}), 1, 0, out, -1));
}

TEST(SceneFile, TheExampleReadsBackAsItsModel) {
  namespace fs = std::filesystem;
  Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  m.Job_Code = "zn2dobdc";
  const fs::path pcr = fs::path(TELK_SOURCE_DIR) / "examples/zn2dobdc/zn2dobdc.pcr";
  ASSERT_TRUE(fortran_io::open_unit(1, pcr.string(), fortran_io::UnitMode::Read));
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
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

TEST(SceneFile, PerCycleFilesOfEveryPhaseButTheMagneticOnes) {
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
  EXPECT_FALSE(fs::exists("cyc4.ykvx"));
  EXPECT_FALSE(fs::exists("cyc1.ykvx.tmp"));
}

}  // namespace
