// .tkr atoms, structures and job information; control-file phases; reading by file kind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"
#include "tests/support/lines.h"

namespace sf = TELK_Structure_Files;
namespace cs = TELK_Crystallographic_Symmetry;
namespace at = TELK_Atoms;

namespace {

using test_support::lines_of;

using sf_test::temp_file;

struct Read {
  TELK_Crystal_Metrics::Cell_Type cell;
  cs::Space_Group_Type spg;
  at::Atom_List_Type atoms;
  sf::Job_Info_Type job;
};

Read read_tkr(const std::string& text, int phase = 1) {
  const auto lines = lines_of(text);
  Read r;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Structure(lines, static_cast<int>(lines.size()), r.cell, r.spg, r.atoms, "A", phase, &r.job);
  return r;
}

}  // namespace

TEST(TkrAtoms, AtomLines) {
  at::Atom_Type a;
  std::string l = "Atom Fe1 Fe3+ 0.1 0.2 0.3 0.5 1.0";
  sf::Read_TKR_Atom(l, a);
  ASSERT_FALSE(sf::Err_XtalFile);
  EXPECT_EQ(a.Chem_Symbol, "Fe");
  EXPECT_EQ(a.Sfac_Symbol, "Fe3+");
  EXPECT_FLOAT_EQ(a.Charge, 3.0f);
  EXPECT_FLOAT_EQ(a.Biso, 0.5f);
  EXPECT_FLOAT_EQ(a.Occ, 1.0f);
  l = "ATOM O1 O2- 0.25(2) 0.5 0 1.2(3)";
  sf::Read_TKR_Atom(l, a);
  EXPECT_NEAR(a.Coord_Sigma[0], 0.02f, 1e-7);
  EXPECT_NEAR(a.Biso_Sigma, 0.3f, 1e-7);
  EXPECT_FLOAT_EQ(a.Occ, 0.0f);
  EXPECT_FLOAT_EQ(a.Charge, -2.0f);
  EXPECT_EQ(a.Chem_Symbol, "O");
  l = "ATOM Fe1 Fe3+ 0 0 0 0.5 1.0 0 2";
  sf::Read_TKR_Atom(l, a);
  EXPECT_FLOAT_EQ(a.Charge, 2.0f);
  l = "ATOM O1 O 0 0 0 # apical oxygen";
  sf::Read_TKR_Atom(l, a);
  EXPECT_EQ(a.Info, " apical oxygen");
  l = "ATOM O1 O 0.1 0.2";
  sf::Read_TKR_Atom(l, a);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "Error reading Coordinates of atom:O1                  ");
  l = "ATOM O1 O";
  sf::Read_TKR_Atom(l, a);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind("Error reading parameters of atom:O1", 0), 0u);
  l = "ATOX O1 O 0 0 0";
  sf::Read_TKR_Atom(l, a);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Error reading the ATOM keyword");
  for (const auto& [sp, q] : std::vector<std::pair<std::string, float>>{
           {"O-2", -2}, {"Cl1-", -1}, {"Na+1", 1}, {"Cl-", 0}, {"Fe", 0}}) {
    l = "ATOM X " + sp + " 0 0 0";
    sf::Read_TKR_Atom(l, a);
    EXPECT_FLOAT_EQ(a.Charge, q) << sp;
  }
}

TEST(TkrAtoms, ListsAndAnisotropicLines) {
  const auto lines = lines_of(
      "ATOM A1 C 0 0 0\nb_ij 1 1 1 0 0 0\n ATOM A2 C 0 0 0\nATOM A3 C 0.1 0.1 0.1\nATOM A4 C 0.2 0.2 0.2\n"
      "U_IJ 0.01 0.01 0.01\nATOM A5 O 0.3 0.3 0.3\nATOM A6 O 0.4");
  at::Atom_List_Type list;  // not allocated: the list grows
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Atoms(lines, 1, static_cast<int>(lines.size()), list);
  ASSERT_EQ(list.Natoms, 3);
  EXPECT_EQ(list.Atoms[0].Aniso_Type, "b_ij");
  EXPECT_EQ(list.Atoms[0].Therm_Type, "aniso");
  EXPECT_EQ(list.Atoms[1].Label, "A3");  // indented A2 is no atom line, A4 is dropped
  EXPECT_EQ(list.Atoms[2].Label, "A5");
  EXPECT_TRUE(sf::Err_XtalFile);  // the last atom line failed
  EXPECT_NE(sf::Err_XtalFile_Mess.find("(line 8)"), std::string::npos) << sf::Err_XtalFile_Mess;
}

TEST(TkrAtoms, Points) {
  const auto lines = lines_of("ATOM Long_label_here C 0.1 0.2 0.3 0.5\nATOM B O 1\nATOM C O 0.4 0.5 0.6\n");
  TELK_Geometry_Calc::Position_List_Type pl;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Points(lines, 1, 3, pl);
  ASSERT_EQ(pl.Num_Points, 2);
  EXPECT_EQ(pl.Labels[0], "Long_label_h");
  EXPECT_EQ(pl.Tags[1], 0);
  EXPECT_FLOAT_EQ(pl.Positions[1][2], 0.6f);
  EXPECT_FALSE(sf::Err_XtalFile);  // the failing line is not the last atom line
}

TEST(TkrStructure, PhasesSymbolsAndOccupancies) {
  const std::string text =
      "cell 1 1 1 90 90 90\nTITLE my compound\nphase_1 NaCl\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\n"
      "ATOM Na1 Na+1 0 0 0 0.5\nATOM Cl1 Cl-1 0.5 0.5 0.5 0.6 1.0\nATOM X1 O 0.25 0.25 0.25 0.7\nU_IJ 0.01 0.01 0.01 0 0 0\n"
      "phase_2 other\ncell 3 4 5 90 90 90\nsymm x,y,z\nsymm -x,-y,-z\nATOM Q1 O 0.1 0.2 0.3\n";
  Read r = read_tkr(text, 1);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_FLOAT_EQ(r.cell.Cell_Len[0], 5.64f);
  ASSERT_EQ(r.atoms.Natoms, 3);
  const auto& na = r.atoms.Atoms[0];
  EXPECT_EQ(na.Mult, 4);
  EXPECT_NEAR(na.Occ, 4.0f / 192.0f, 1e-7);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].Occ, 1.0f);
  const auto& x = r.atoms.Atoms[2];
  EXPECT_EQ(x.Aniso_Type, "beta");
  EXPECT_NEAR(x.Aniso[0], 2.0 * M_PI * M_PI * 0.01 / (5.64 * 5.64), 1e-6);
  EXPECT_FLOAT_EQ(x.Biso, 0.7f);
  EXPECT_EQ(r.job.Phase_Count, 2);
  EXPECT_EQ(r.job.Phase_Names[0], " NaCl");
  EXPECT_EQ(r.job.Title, " General Job: Telkora");  // the TITLE line is outside phase 1
  Read r2 = read_tkr(text, 2);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r2.spg.General_Multip, 2);
  ASSERT_EQ(r2.atoms.Natoms, 1);
  // without phase_ lines, phase 2 is the last line only
  Read r3 = read_tkr("cell 3 4 5 90 90 90\nspgr P 1\nATOM Q1 O 0.1 0.2 0.3\n", 2);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Bad Cell Parameters...");
  Read r4 = read_tkr("cell 3 4 5 90 90 90\nATOM Q1 O 0.1 0.2 0.3\n");
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Problems reading the Space Group symbol/number");
  EXPECT_EQ(r4.atoms.Natoms, 0);
  Read r5 = read_tkr("cell 3 4 5 90 90 90\ngen -x,y,-z\nsymm x,y,z\nATOM Q1 O 0.1 0.2 0.3\n");
  EXPECT_FALSE(sf::Err_XtalFile);
  EXPECT_EQ(r5.spg.General_Multip, 2);
}

TEST(TkrStructure, JobInformation) {
  const auto lines = lines_of(
      "TITLE my compound\nPATT_1 NEUT_TOF 6000 -2 1000 20000\nPATT_2 XRAY_2THE 0 0 0 10 5\nCMDL   run fast\n");
  sf::Job_Info_Type job;
  sf::Read_TKR_Job_Info(lines, 1, 4, job);
  EXPECT_EQ(job.Title, "MY COMPOUND");
  ASSERT_EQ(job.Pattern_Count, 2);
  EXPECT_FLOAT_EQ(job.Dtt1[0], 6000.0f);
  EXPECT_FLOAT_EQ(job.Dtt2[0], -2.0f);
  EXPECT_FLOAT_EQ(job.Tof_Range[0].maxv, 20000.0f);
  EXPECT_GT(job.D_Range[0].maxv, job.D_Range[0].minv);
  EXPECT_FLOAT_EQ(job.Wavelengths[1].minv, 1.5405f);
  EXPECT_FLOAT_EQ(job.Wavelengths[1].maxv, 1.5405f);
  EXPECT_FLOAT_EQ(job.Two_Theta_Range[1].minv, 10.0f);
  EXPECT_FLOAT_EQ(job.Two_Theta_Range[1].maxv, 120.0f);
  ASSERT_EQ(job.Command_Count, 1);
  EXPECT_EQ(job.Command_Lines[0], "run fast");
  EXPECT_EQ(job.Phase_Names[0], "MY COMPOUND");
  const auto none = lines_of("CMDL  go\n");
  sf::Read_TKR_Job_Info(none, 1, 1, job);
  EXPECT_EQ(job.Pattern_Kind[0], "XRAY_2THE");
  EXPECT_NEAR(job.Stl_Range[0].maxv, 0.56217f, 1e-5);
  EXPECT_NEAR(job.Q_Range[0].maxv, 7.0645f, 1e-3);
  EXPECT_NEAR(job.D_Range[0].minv, 0.88941f, 1e-5);
}

namespace {
const char* kPcr =
    "COMM two phases\n!Job Npr Nph Nba\n   0   5   2   0   0\n!\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Spinel\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   0   0\n"
    "!\nF d -3 m                 <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "O1     O       0.25000  0.25000  0.25000  0.50000   1.00000   0   0   0    0  # oxygen\n"
    "                  0.00     0.00     0.00     0.00      0.00\n"
    "Fe1    FE+3    0.00000  0.00000  0.00000  0.30000   0.50000   0   0   2    0\n"
    "                  0.00     0.00     0.00     0.00      0.00\n"
    "  0.00100  0.00100  0.00100  0.00000  0.00000  0.00000\n"
    "     0.00     0.00     0.00     0.00     0.00     0.00\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   8.39000   8.39000   8.39000  90.00000  90.00000  90.00000   # cubic\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Second\n!Nat\n   0\nP 1      <--Space group symbol\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   3.0 4.0 5.0 90 90 90 7\n";
}

TEST(PcrStructure, PhasesCellGroupAtoms) {
  const auto lines = lines_of(kPcr);
  TELK_Crystal_Metrics::Cell_Type cell;
  cs::Space_Group_Type spg;
  at::Atom_List_Type atoms;
  sf::Init_Err_XtalFile();
  sf::Read_PCR_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 8.39f);
  EXPECT_EQ(spg.General_Multip, 192);
  ASSERT_EQ(atoms.Natoms, 2);
  const auto& o = atoms.Atoms[0];
  EXPECT_EQ(o.Label, "O1");
  EXPECT_FLOAT_EQ(o.Biso, 0.5f);
  EXPECT_FLOAT_EQ(o.Occ, 1.0f);
  EXPECT_EQ(o.Therm_Type, "isotr");
  EXPECT_EQ(o.Mult, 32);  // 32e x,x,x
  EXPECT_EQ(atoms.Atoms[1].Mult, 16);  // 16c
  const auto& fe = atoms.Atoms[1];
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_EQ(fe.Therm_Type, "aniso");
  EXPECT_FLOAT_EQ(fe.Aniso[0], 0.001f);
  sf::Init_Err_XtalFile();
  sf::Read_PCR_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms, nullptr, 2);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind(" => Problems reading Cell Parameters on PCR file ", 0), 0u)
      << sf::Err_XtalFile_Mess;
}

TEST(ReadXtalStructure, ModesAndLineLists) {
  const std::string cif = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/thpp.cif";
  TELK_Crystal_Metrics::Cell_Type cell;
  cs::Space_Group_Type spg;
  at::Atom_List_Type atoms;
  sf::Job_Info_Type job;
  job.Title = "old";
  sf::Line_List_Type list;
  for (const std::string mode : {"CIF", "Cif", "cifx"}) {
    sf::Read_Xtal_Structure(cif, cell, spg, atoms, &mode, nullptr, &job, &list);
    ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
    EXPECT_EQ(atoms.Natoms, 18);
    EXPECT_EQ(job.Title, " General Job: Telkora");
  }
  EXPECT_EQ(list.nlines, 113);
  // the list is used as it is: the file name is not opened
  sf::Read_Xtal_Structure("/nonexistent.cif", cell, spg, atoms, nullptr, nullptr, nullptr, &list);
  EXPECT_TRUE(sf::Err_XtalFile);  // read as a .tkr file: no cell line
  const std::string mode = "cif";
  sf::Read_Xtal_Structure("/nonexistent.cif", cell, spg, atoms, &mode, nullptr, nullptr, &list);
  EXPECT_FALSE(sf::Err_XtalFile);
  sf::Line_List_Type empty;
  sf::Read_Xtal_Structure("/nonexistent.cif ", cell, spg, atoms, &mode, nullptr, nullptr, &empty);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "The file /nonexistent.cif contains nothing");
  EXPECT_EQ(atoms.Natoms, 0);
  // a .tkr file by default, with its job information
  const std::string tkr = temp_file("s.tkr", "TITLE si\ncell 5.43 5.43 5.43 90 90 90\nspgr F d -3 m\nATOM Si Si 0 0 0 0.4\n");
  sf::Read_Xtal_Structure(tkr, cell, spg, atoms, nullptr, nullptr, &job);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(atoms.Natoms, 1);
  EXPECT_EQ(job.Title, "SI");
  // a reader's failure names the file it read
  const std::string bad = temp_file("bad.tkr", "cell 5.43 5.43\n");
  sf::Read_Xtal_Structure(bad, cell, spg, atoms);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Bad Cell Parameters... (file " + bad + ")");
  const std::string shx = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/thpp.ins";
  const std::string m2 = "SHX";
  const int phase = 3;
  sf::Read_Xtal_Structure(shx, cell, spg, atoms, &m2, &phase, &job);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(atoms.Natoms, 18);
  EXPECT_EQ(job.Phase_Count, 0);
}
