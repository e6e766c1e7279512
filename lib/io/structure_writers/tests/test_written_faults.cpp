// Structures written and read back as real files bring them: a group known
// only by its operators, negative coordinates and occupancies of 1/6 in .tkr
// files, Ueq in an oblique cell, occupancy s.u. on special positions, SHELX
// residues with repeated labels, rounded special positions in PDB files.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/test_support.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"

namespace sf = TELK_Structure_Files;
namespace ex = TELK_Export;
using writers_test::read_lines;

namespace {

const std::string kFaults = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/";

struct Structure {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
};

Structure read(const std::string& path, const std::string& mode) {
  Structure s;
  sf::Read_Xtal_Structure(path, s.cell, s.spg, s.atoms, &mode);
  EXPECT_FALSE(sf::Err_XtalFile) << path << ": " << sf::Err_XtalFile_Mess;
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

Structure read_tkr(const std::string& text) {
  const auto L = lines_of(text);
  Structure s;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Structure(L, static_cast<int>(L.size()), s.cell, s.spg, s.atoms);
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  return s;
}

// The row of a CIF loop whose first word is `label`.
std::vector<std::string> row_of(const std::vector<std::string>& lines, const std::string& label, int nth = 1) {
  for (const auto& l : lines) {
    std::istringstream in(l);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    if (!w.empty() && w[0] == label && --nth == 0) return w;
  }
  return {};
}

}  // namespace

class WrittenFaults : public writers_test::Scratch {};

TEST_F(WrittenFaults, GroupKnownByItsOperatorsIsWrittenByThem) {
  // P 21/c with its origin moved: identified (No. 14) but no symbol names it
  const Structure s = read(kFaults + "cif_faults/operators_shifted_14.cif", "CIF");
  ASSERT_EQ(s.spg.Spg_Num, 14);
  std::ostringstream out;
  sf::Write_TKR(out, s.cell, s.spg, s.atoms);
  EXPECT_EQ(out.str().find("Spgr"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Symm  -x+1/2,-y+1/4,-z"), std::string::npos) << out.str();
  const Structure back = read_tkr(out.str());
  EXPECT_EQ(back.spg.General_Multip, 4);
  EXPECT_EQ(back.spg.Spg_Num, 14);
  EXPECT_EQ(back.spg.SymopSymb, s.spg.SymopSymb);

  ex::Write_PDB_File(s.cell, s.spg, s.atoms, path("shifted"));
  const auto P = read_lines(path("shifted.pdb"));
  EXPECT_NE(std::find(P.begin(), P.end(), "REMARK 290      3555   -X+1/2,-Y+1/4,-Z"), P.end());
  const auto cryst = std::find_if(P.begin(), P.end(), [](const std::string& l) { return l.rfind("CRYST1", 0) == 0; });
  ASSERT_NE(cryst, P.end());
  EXPECT_EQ(cryst->substr(55, 11), "P 1        ");  // the ATOM records hold the whole cell
  EXPECT_EQ(std::count_if(P.begin(), P.end(), [](const std::string& l) { return l.rfind("ATOM", 0) == 0; }), 4);
}

TEST_F(WrittenFaults, TkrNumbersReadBackWithTheirDigits) {
  auto A = writers_fixture::atoms();
  A.Atoms[0].Coord = {-0.0033496f, 0.0033496f, -0.1234567f};
  A.Atoms[0].Coord_Sigma = {0.0f, 0.0f, 0.0f};
  A.Atoms[1].Occ = 1.0f / 6.0f;
  A.Atoms[1].Occ_Sigma = 0.0f;
  std::ostringstream out;
  sf::Write_TKR(out, writers_fixture::cell(), writers_fixture::group(), A);
  const Structure back = read_tkr(out.str());
  ASSERT_EQ(back.atoms.Natoms, A.Natoms);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(back.atoms.Atoms[0].Coord[k], A.Atoms[0].Coord[k]) << k;
  EXPECT_FLOAT_EQ(back.atoms.Atoms[1].Occ, 1.0f / 6.0f);
  // values with an s.u. keep the short form
  EXPECT_NE(out.str().find(" 0.12340(20)"), std::string::npos) << out.str();
}

TEST_F(WrittenFaults, CifUeqOccupancySuAndLabelsReadBack) {
  // Ueq of an anisotropic site in the monoclinic fixture: from the metric, not the mean of U11, U22, U33
  const auto cell = writers_fixture::cell();
  const auto A = writers_fixture::atoms();
  sf::Write_CIF_Template(path("m.cif"), 2, "m", cell, writers_fixture::group(), A);
  const auto M = read_lines(path("m.cif"));
  const auto o2 = row_of(M, "O2");
  ASSERT_GE(o2.size(), 5u);
  const auto u = TELK_Crystal_Metrics::Convert_Betas_U(A.Atoms[3].Aniso, cell);
  const float ueq = TELK_Crystal_Metrics::U_Equiv(cell, u);
  EXPECT_NEAR(std::stof(o2[4]), ueq, 5e-6f);  // written to five decimals
  EXPECT_GT(std::fabs(ueq - (u[0] + u[1] + u[2]) / 3.0f), 5e-4f);

  // an occupancy of 0.910(8) on a special position is written as it was read
  const Structure o = read(kFaults + "cif_faults/occupancy_su_special.cif", "CIF");
  sf::Write_CIF_Template(path("o.cif"), 2, "o", o.cell, o.spg, o.atoms);
  const auto fe = row_of(read_lines(path("o.cif")), "Fe1");
  ASSERT_GE(fe.size(), 6u);
  EXPECT_EQ(fe[5], "0.910(8)");

  // SHELX residues repeat their labels: written apart, every Uij comes back
  const Structure r = read(kFaults + "shx_faults/residues_ionic.ins", "SHX");
  ASSERT_EQ(r.atoms.Natoms, 3);
  sf::Write_CIF_Template(path("r.cif"), 2, "r", r.cell, r.spg, r.atoms);
  const auto R = read_lines(path("r.cif"));
  EXPECT_FALSE(row_of(R, "C1_2").empty());
  EXPECT_EQ(row_of(R, "FE1").back(), "Fe3+");  // the ionic SFAC name as type symbol
  const Structure back = read(path("r.cif"), "CIF");
  ASSERT_EQ(back.atoms.Natoms, 3);
  for (int k = 0; k < 2; ++k) {
    const auto& a = back.atoms.Atoms[static_cast<std::size_t>(k)];
    EXPECT_EQ(a.Therm_Type, "aniso") << a.Label;
    for (int j = 0; j < 6; ++j)
      EXPECT_NEAR(a.Aniso[j], r.atoms.Atoms[static_cast<std::size_t>(k)].Aniso[j], 1e-6f) << a.Label << " " << j;
  }
}

TEST_F(WrittenFaults, PdbRoundedSpecialPositionsOnce) {
  // La on 4f of P 63/m m c with coordinates rounded to four decimals
  const auto spg = writers_fixture::group("P 63/m m c");
  TELK_Atoms::Atom_List_Type A;
  A.Atoms.push_back(writers_fixture::atom("La1", "La", 0.3333f, 0.6667f, 0.0612f, 4, 1.0f, 0.5f));
  A.Natoms = 1;
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({3.9f, 3.9f, 12.1f}, {90.0f, 90.0f, 120.0f}, c, std::string("A"));
  ex::Write_PDB_File(c, spg, A, path("la"));
  const auto L = read_lines(path("la.pdb"));
  EXPECT_EQ(std::count_if(L.begin(), L.end(), [](const std::string& l) { return l.rfind("ATOM", 0) == 0; }), 4);
  EXPECT_EQ(std::count_if(L.begin(), L.end(), [](const std::string& l) { return l.rfind("REMARK", 0) == 0; }), 0);
}
