// Writes the fixture structure and grids into a folder for the reference
// script:  writers_driver DIR.  Prints the crystal-to-Cartesian matrix and
// the error states.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/tables/symmetry_tables.h"

// writers_driver settings DIR LIST: each line of LIST names a setting and
// gives its cell and operators (name;a b c alpha beta gamma;op;op;...).  Each group is written as a SHELX
// template DIR/sN.ins and read back; prints "SET N ok name" and the
// operators read back, "OPS N op;op;...".
int settings(const std::string& dir, const std::string& list) {
  namespace cs = TELK_Crystallographic_Symmetry;
  namespace sf = TELK_Structure_Files;
  std::FILE* f = std::fopen(list.c_str(), "r");
  if (!f) return 2;
  char buf[8192];
  int n = 0;
  while (std::fgets(buf, sizeof buf, f)) {
    std::string l(buf);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    std::vector<std::string> w;
    for (std::size_t p = 0, q; p <= l.size(); p = q + 1) {
      q = l.find(';', p);
      if (q == std::string::npos) q = l.size();
      w.push_back(l.substr(p, q - p));
    }
    if (w.size() < 3) continue;
    float p[6] = {};
    if (std::sscanf(w[1].c_str(), "%f %f %f %f %f %f", p, p + 1, p + 2, p + 3, p + 4, p + 5) != 6) continue;
    TELK_Crystal_Metrics::Cell_Type c;
    TELK_Crystal_Metrics::Set_Crystal_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c, std::string("A"));
    const std::vector<std::string> gens(w.begin() + 2, w.end());
    cs::Space_Group_Type g;
    const std::string path = dir + "/s" + std::to_string(n) + ".ins";
    // built as the CIF reader builds a group of its operator loop
    if (!cs::detail::group_from_operators(gens, g)) {  // a setting the library cannot build: no writer's case
      std::printf("SET %d 2 %s: %s\n", n++, w[0].c_str(), cs::Symm_Error_Text.c_str());
      continue;
    }
    sf::Init_Err_XtalFile();
    const bool ok = sf::Write_SHX_Template(path, 0, w[0], 0.71073f, 1, c, g, {});
    std::printf("SET %d %d %s\n", n, ok ? 1 : 0, w[0].c_str());
    if (ok) {
      TELK_Crystal_Metrics::Cell_Type rc;
      cs::Space_Group_Type rg;
      TELK_Atoms::Atom_List_Type ra;
      const std::string mode = "SHX";
      sf::Read_Xtal_Structure(path, rc, rg, ra, &mode);
      std::printf("OPS %d ", n);
      for (int i = 0; i < rg.General_Multip && i < static_cast<int>(rg.SymopSymb.size()); ++i)
        std::printf("%s%s", i ? ";" : "", rg.SymopSymb[static_cast<std::size_t>(i)].c_str());
      std::printf("\n");
    }
    ++n;
  }
  std::fclose(f);
  return 0;
}

// writers_driver origins DIR: every table setting with an origin choice,
// built from its Hall symbol and from its operators, written as a CIF
// DIR/oN_hal.cif and DIR/oN_gen.cif (and the first as DIR/oN_hal.pdb);
// prints "ORG N table-symbol".
int origins(const std::string& dir) {
  namespace cs = TELK_Crystallographic_Symmetry;
  namespace tab = TELK_Symmetry_Tables;
  namespace sf = TELK_Structure_Files;
  tab::Set_Spgr_Info();
  const auto atoms = writers_fixture::atoms();
  for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
    const auto& e = tab::Spgr_Info(i);
    if (e.Table_Setting.empty() || (e.Table_Setting[0] != '1' && e.Table_Setting[0] != '2')) continue;
    cs::Space_Group_Type hal, gen;
    cs::Set_SpaceGroup(std::string(e.Hall), hal, nullptr, std::nullopt, std::string("HAL"));
    std::vector<std::string> ops(hal.SymopSymb.begin(), hal.SymopSymb.begin() + hal.General_Multip);
    cs::Set_SpaceGroup("", gen, ops, static_cast<int>(ops.size()), "GEN");
    TELK_Crystal_Metrics::Cell_Type c;
    const bool cubic = e.NumSpg >= 195;
    TELK_Crystal_Metrics::Set_Crystal_Cell({8.1f, cubic ? 8.1f : 9.2f, cubic ? 8.1f : 10.3f}, {90, 90, 90}, c,
                                           std::string("A"));
    sf::Write_CIF_Template(dir + "/o" + std::to_string(i) + "_hal.cif", 2, "hal", c, hal, atoms);
    sf::Write_CIF_Template(dir + "/o" + std::to_string(i) + "_gen.cif", 2, "gen", c, gen, atoms);
    TELK_Export::Write_PDB_File(c, hal, atoms, dir + "/o" + std::to_string(i) + "_hal");
    std::printf("ORG %d %s\n", i, std::string(e.HM).c_str());
  }
  std::printf("ERR_XTAL %d\n", sf::Err_XtalFile ? 1 : 0);
  return 0;
}

// writers_driver pdbs DIR: every setting of the table built from its Hall
// symbol and written as DIR/pN.pdb; prints "PDB N Hall-symbol".
int pdbs(const std::string& dir) {
  namespace cs = TELK_Crystallographic_Symmetry;
  namespace tab = TELK_Symmetry_Tables;
  tab::Set_Spgr_Info();
  const auto atoms = writers_fixture::atoms();
  for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
    const auto& e = tab::Spgr_Info(i);
    cs::Space_Group_Type g;
    cs::Set_SpaceGroup(std::string(e.Hall), g, nullptr, std::nullopt, std::string("HAL"));
    TELK_Crystal_Metrics::Cell_Type c;
    TELK_Crystal_Metrics::Set_Crystal_Cell({8.1f, 9.2f, 10.3f}, {90, 90, 90}, c, std::string("A"));
    TELK_Export::Write_PDB_File(c, g, atoms, dir + "/p" + std::to_string(i));
    std::printf("PDB %d %s\n", i, std::string(e.Hall).c_str());
  }
  std::printf("ERR_EXPORT %d\n", TELK_Export::Err_Export ? 1 : 0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "settings") return settings(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "pdbs") return pdbs(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "origins") return origins(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const auto cell = writers_fixture::cell();
  const auto spg = writers_fixture::group();
  const auto atoms = writers_fixture::atoms();

  TELK_Crystal_Metrics::Cell_Type tri;
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 100.0f}, tri, std::string("A"));
  const std::array<int, 3> n{3, 4, 5};
  std::vector<float> rho;
  std::vector<double> rho_dp;
  for (int k = 0; k < n[2]; ++k)
    for (int j = 0; j < n[1]; ++j)
      for (int i = 0; i < n[0]; ++i) {
        rho.push_back(static_cast<float>(i + 10 * j + 100 * k) + 0.25f);
        rho_dp.push_back(static_cast<double>(i + 10 * j + 100 * k) + 0.1);
      }
  TELK_Export::Write_Grid_VTK(rho, n, tri, 0.0f, 1.0f, -0.5f, 0.5f, 0.2f, 1.2f, dir + "grid");
  TELK_Export::Write_Grid_VESTA(rho, n, tri, "Test grid title", dir + "grid", "p");
  TELK_Export::Write_Grid_VESTA_dp(rho_dp, n, tri, "Double grid", dir + "grid_dp", "g");
  TELK_Export::Write_PDB_File(cell, spg, atoms, dir + "struct");
  namespace sf = TELK_Structure_Files;
  for (int kind = 0; kind < 3; ++kind)
    sf::Write_CIF_Template(dir + "kind" + std::to_string(kind) + ".cif", kind, "fixture", cell, spg, atoms);
  sf::Write_CIF_Powder_Profile(dir + "profile.cif", 7);

  // SHELX templates of a few groups (Patterson job): file shxN.ins, its cell and Hall symbol
  struct G {
    const char* symbol;
    float a, b, c, alpha, beta, gamma;
  };
  const G groups[] = {{"P 1 21/c 1", 5.4321f, 6.789f, 8.1234f, 90, 101.25f, 90},
                      {"C 1 2/m 1", 9.1f, 5.2f, 7.3f, 90, 112.5f, 90},
                      {"C 1 2 1", 9.1f, 5.2f, 7.3f, 90, 95.5f, 90},
                      {"I 41/a m d", 3.785f, 3.785f, 9.514f, 90, 90, 90},
                      {"F d -3 m", 8.08f, 8.08f, 8.08f, 90, 90, 90},
                      {"P 1", 5.1f, 6.2f, 7.3f, 80, 95, 100},
                      {"R -3", 4.98f, 4.98f, 17.06f, 90, 90, 120},
                      {"P 63/m m c", 2.46f, 2.46f, 6.71f, 90, 90, 120}};
  int ng = 0;
  for (const G& g : groups) {
    const auto sg = writers_fixture::group(g.symbol);
    TELK_Crystal_Metrics::Cell_Type c;
    TELK_Crystal_Metrics::Set_Crystal_Cell({g.a, g.b, g.c}, {g.alpha, g.beta, g.gamma}, c, std::string("A"));
    const std::string f = dir + "shx" + std::to_string(ng) + ".ins";
    const bool ok = sf::Write_SHX_Template(f, 0, g.symbol, 0.71073f, 4, c, sg, atoms);
    std::printf("SHX %d %d %.4f %.4f %.4f %.3f %.3f %.3f %s\n", ng++, ok ? 1 : 0, g.a, g.b, g.c, g.alpha, g.beta,
                g.gamma, sg.Hall_Symbol.c_str());
  }
  // read, write, read: structures from real files written again as CIF and PDB
  if (argc > 2) {
    const std::string data = argv[2];
    const char* inputs[][3] = {{"thpp.cif", "CIF", "rt_thpp_cif"},
                               {"1517474.cif", "CIF", "rt_1517474"},
                               {"cu3182sup1.cif", "CIF", "rt_cu3182"},
                               {"cif_faults/aniso_first.cif", "CIF", "rt_aniso_first"},
                               {"thpp.ins", "SHX", "rt_thpp_ins"},
                               {"riding.ins", "SHX", "rt_riding"},
                               {"shx_faults/ionic.ins", "SHX", "rt_ionic"}};
    for (const auto& in : inputs) {
      TELK_Crystal_Metrics::Cell_Type c;
      TELK_Crystallographic_Symmetry::Space_Group_Type g;
      TELK_Atoms::Atom_List_Type a;
      const std::string mode = in[1];
      sf::Read_Xtal_Structure(data + "/" + in[0], c, g, a, &mode);
      if (sf::Err_XtalFile) {
        std::printf("RT_ERROR %s %s\n", in[0], sf::Err_XtalFile_Mess.c_str());
        continue;
      }
      sf::Write_CIF_Template(dir + in[2] + ".cif", 2, in[2], c, g, a);
      TELK_Export::Write_PDB_File(c, g, a, dir + in[2]);
      std::printf("RT %s %s %s %d\n", in[0], in[1], in[2], a.Natoms);
    }
  }
  std::printf("M");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) std::printf(" %.9g", tri.Cr_Orth_cel[i][j]);
  std::printf("\n");
  std::printf("ERR_EXPORT %d\nERR_XTAL %d\n", TELK_Export::Err_Export ? 1 : 0, sf::Err_XtalFile ? 1 : 0);
  return 0;
}
