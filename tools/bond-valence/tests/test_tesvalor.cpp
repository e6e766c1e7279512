// tesvalor run as the user runs it: the code as argument or typed, the
// console lines, the listing and the files of the run.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/text_helpers.h"
#include "tests/support/work_dir.h"
#include "tools/bond-valence/tesvalor.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_text;
using test_support::WorkDir;

const fs::path kData = fs::path(TELK_TEST_DATA_DIR);

struct Result {
  int status = 0;
  std::string screen;
};

Result run(const std::vector<std::string>& args, const std::string& keyboard = "") {
  std::istringstream in(keyboard);
  std::ostringstream out;
  Result r;
  r.status = Tesvalor::Tesvalor_Main(args, in, out);
  r.screen = out.str();
  return r;
}

void write(const fs::path& p, const std::string& s) { std::ofstream(p) << s; }

std::string rutile_with(const std::string& extra) { return file_text(kData / "rutile.tkr") + extra; }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TesvalorCode, ExtensionIsTheFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc.tkr", "abc"},           {"abc.cif", "abc"},         {"abc", "abc"},
      {"dir.v1/abc", "dir.v1/abc"}, {"my file.TKR", "my file.TKR"}, {"my file.tkr", "my file"}, {"a.tkr.b.cif", "a.tkr.b"},
      {"abc.pcr", "abc.pcr"}};
  for (const auto& [arg, code] : cases) EXPECT_EQ(Tesvalor::Code_From_Argument(arg), code) << arg;
}

TEST(TesvalorInstructions, KeywordsAndFallbacks) {
  using Tesvalor::Scan_Instructions;
  auto s = Scan_Instructions({"  dmax 2.8 0.0", "TOL 0", "vdist", "TITLE My structure", "DIST", "MAPS 1 2 3"}, "f");
  EXPECT_FLOAT_EQ(s.dmax, 2.8f);
  EXPECT_FLOAT_EQ(s.tol, 30.0f);
  EXPECT_TRUE(s.vdist);
  EXPECT_EQ(s.title, " MY STRUCTURE");
  EXPECT_FALSE(s.distance);
  EXPECT_FALSE(s.bvs_map);
  s = Scan_Instructions({"DMAX 2.8", "TOL 15", "RESTDA 2.0", "DISTANCES", "RESTR_FILE   my restr.tpcr"}, "f");
  EXPECT_FLOAT_EQ(s.dmax, 3.2f);
  EXPECT_FLOAT_EQ(s.dangl, 0.0f);
  EXPECT_FLOAT_EQ(s.tol, 15.0f);
  EXPECT_FLOAT_EQ(s.rdmax, 2.5f);
  EXPECT_FLOAT_EQ(s.ramin, 45.0f);
  EXPECT_TRUE(s.distance);
  EXPECT_TRUE(s.restraints);
  EXPECT_EQ(s.restraints_file, "my restr.tpcr");
  s = Scan_Instructions({"MAP 40 40 40 Li+1 4.0"}, "f");
  EXPECT_TRUE(s.bvs_map);
  EXPECT_FLOAT_EQ(s.delta, 0.0f);
  EXPECT_FLOAT_EQ(s.ion_charge, 1.0f);
  EXPECT_EQ(s.species, "LI+1");
  EXPECT_EQ(s.ion_symbol, "LI");
  s = Scan_Instructions({"BVEL 32 32 32 O-2 5.0 0.5", "OUTMAP TNDM"}, "f");
  EXPECT_TRUE(s.bvel_map);
  EXPECT_FLOAT_EQ(s.ion_charge, -2.0f);
  EXPECT_FLOAT_EQ(s.delta, 0.5f);
  EXPECT_TRUE(s.outmap && s.map_format);
  s = Scan_Instructions({"OUTMAP"}, "f");
  EXPECT_TRUE(s.outmap && !s.map_format);
  // Every parameter and viewer line is held, past the fifteen of the old tables.
  std::vector<std::string> many;
  for (int i = 0; i < 17; ++i) many.push_back("BVPARM TI+4 O-2 1.815 0.37");
  for (int i = 0; i < 16; ++i) many.push_back("YKVX_CMD POLY Ti");
  s = Scan_Instructions(many, "f");
  EXPECT_EQ(s.bv_lines.size(), 17u);
  EXPECT_EQ(s.vesta_lines.size(), 16u);
  EXPECT_EQ(s.bv_lines[16].substr(0, 20), "TI+4 O-2 1.815 0.37 ");
}

TEST(TesvalorInstructions, UnusableMapLinesAreErrorsNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MAP 0 40 40 Li+1 4.0", "the grid divisions must be at least 1"},
      {"BVEL 8 8 8 Li+1 0.0", "the distance cutoff must be positive"},
      {"MAP 8 8 8 Li 4.0", "the test species LI carries no charge"},
      {"MAP nonsense", "no test species"}};
  for (const auto& [line, why] : cases) {
    const auto s = Tesvalor::Scan_Instructions({"VDIST", line}, "x.tkr");
    ASSERT_EQ(s.errors.size(), 1u) << line;
    EXPECT_TRUE(has(s.errors[0], "x.tkr, line 2 (" + line + "): " + why)) << s.errors[0];
    EXPECT_FALSE(s.bvs_map || s.bvel_map) << line;
  }
}

TEST(TesvalorRun, RutileListingAndFiles) {
  WorkDir w("tesvalor");
  write("rutile.tkr", rutile_with(""));
  const Result r = run({"rutile.tkr"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => Normal End of: PROGRAM TESVALOR \n => Global results in File: rutile.bvs\n"));
  EXPECT_TRUE(has(r.screen, " => Summary of BVS in File: rutile_sum.bvs"));
  EXPECT_FALSE(has(r.screen, "VESTA"));
  const std::string lst = file_text("rutile.bvs");
  EXPECT_TRUE(has(lst, "====== PROGRAM TESVALOR ======"));
  EXPECT_TRUE(has(lst, " => Content of the input file: \n\n          TITLE Rutile TiO2\n"));
  EXPECT_TRUE(has(lst, " => WARNING!! Electro-neutrality is not satisfied") ||
              has(lst, " => Electro-neutrality satisfied"));
  EXPECT_TRUE(has(lst, "  {--- BONDS DISTRIBUTIONS (UP TO  3.200 ) ---}"));
  // Ti-O seen from Ti: four short and two long bonds.
  EXPECT_TRUE(has(lst, " Bond type: TI - O       Num:    6\n  Num. Bonds         Distance\n"));
  EXPECT_TRUE(has(lst, "  ---- Distortion for Coordination Polyhedra ----"));
  EXPECT_TRUE(has(lst, " Coordination number:   6\n"));
  EXPECT_TRUE(has(lst, "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}"));
  EXPECT_TRUE(has(lst, "\n => Normal End of: PROGRAM TESVALOR \n => CPU-time: "));
  EXPECT_TRUE(fs::exists("rutile_sum.bvs"));
  EXPECT_TRUE(fs::exists("rutile_gen.cif"));
  EXPECT_FALSE(fs::exists("rutile_str.vesta"));
}

TEST(TesvalorRun, RestraintsFileNamedWithBlanks) {
  WorkDir w("tesvalor");
  write("rr.tkr", rutile_with("RESTR_FILE   my restr.tpcr\nRESTDA 2.1 80.0\nDMAX 3.0 2.5\n"));
  const Result r = run({"rr"});
  ASSERT_EQ(r.status, 0) << r.screen;
  // the name and the two limits in free format
  EXPECT_TRUE(has(r.screen, "    => rdmax,ramin: my restr.tpcr   2.09999990       80.0000000    \n")) << r.screen;
  const std::string restr = file_text("my restr.tpcr");
  EXPECT_TRUE(has(restr, "DFIX")) << restr;
  EXPECT_FALSE(fs::exists("TELK_Restraints.tpcr"));
}

TEST(TesvalorRun, CodeTypedAtThePromptAndBlankAnswer) {
  WorkDir w("tesvalor");
  write("my rutile.tkr", rutile_with(""));
  Result r = run({}, "my rutile\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => Code of the file xx.tkr(cif) (give xx): "));
  EXPECT_TRUE(fs::exists("my rutile.bvs"));
  r = run({}, "   \n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(has(r.screen, "End of input"));
  r = run({}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.screen, " => End of input: no code given, the program ends"));
}

// The console opens with the banner and two empty lines; an upper-case
// extension is part of the code, so RUT.TKR names no rutile.tkr.
TEST(TesvalorRun, BannerAndTheCodeOfAnUpperCaseExtension) {
  WorkDir w("tesvalor");
  write("rut.tkr", rutile_with(""));
  Result r = run({"rut.tkr"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.rfind("\n\n                      ==============================\n", 0), 0u) << r.screen;
  EXPECT_TRUE(has(r.screen, "(TELK suite, release 2026)\n\n\n")) << r.screen;
  fs::remove("rut.bvs");
  r = run({"rut.TKR"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.screen, " File: rut.TKR.tkr (or .cif) does'nt exist!")) << r.screen;
  EXPECT_FALSE(fs::exists("rut.bvs"));
}

TEST(TesvalorRun, CifInputWritesTkrFileWhateverTheCode) {
  WorkDir w("tesvalor");
  fs::copy_file(kData / "rutile.cif", "rut.cif");
  const Result r = run({"rut.cif"});
  // Without oxidation states in this CIF there are no sums; the run ends normally.
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => A TKR-file has been generated from CIF -> TKR_file.tkr\n"
                            "    This file may be used to add instructions for TESVALOR\n"));
  EXPECT_TRUE(has(file_text("TKR_file.tkr"), "Title  TKR-file generated from CIF file: rut.cif\n"));
  EXPECT_FALSE(fs::exists("rut_tkr.tkr"));
  EXPECT_FALSE(fs::exists("rut_gen.cif"));
  EXPECT_TRUE(fs::exists("rut.bvs"));
  // The starting file reads back to the same structure.
  TELK_Crystal_Metrics::Cell_Type c1, c2;
  TELK_Crystallographic_Symmetry::Space_Group_Type g1, g2;
  TELK_Atoms::Atom_List_Type a1, a2;
  const std::string cif = "CIF", tkr = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure("rut.cif", c1, g1, a1, &cif);
  TELK_Structure_Files::Read_Xtal_Structure("TKR_file.tkr", c2, g2, a2, &tkr);
  ASSERT_FALSE(TELK_Structure_Files::Err_XtalFile) << TELK_Structure_Files::Err_XtalFile_Mess;
  ASSERT_EQ(a1.Natoms, a2.Natoms);
  EXPECT_EQ(g1.General_Multip, g2.General_Multip);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c1.Cell_Len[i], c2.Cell_Len[i], 1e-4);
  for (int i = 0; i < a1.Natoms; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a1.Atoms[i].Coord[k], a2.Atoms[i].Coord[k], 1e-4);
  // A CIF that cannot be read leaves the earlier file.
  const std::string first = file_text("TKR_file.tkr");
  write("bad.cif", "data_bad\n_cell_length_a 0\n");
  EXPECT_NE(run({"bad"}).status, 0);
  EXPECT_EQ(file_text("TKR_file.tkr"), first);
}

TEST(TesvalorRun, MapRunWritesGridAndVestaFile) {
  WorkDir w("tesvalor");
  write("rm.tkr", rutile_with("MAP 12 12 8 Li+1 4.0 0.2\nYKVX_CMD box -0.5 1.5 -0.5 1.5 -0.5 1.5\n"
                              "YKVX_CMD CONN Ti O 0.0 2.5\nYKVX_CMD POLY Ti\n"));
  const Result r = run({"rm"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => Bond Valence Map in File: rm.map\n => VESTA File: rm_str.vesta\n"));
  EXPECT_TRUE(fs::exists("rm_bvs.pgrid"));
  EXPECT_TRUE(fs::exists("rm.map"));
  const std::string lst = file_text("rm.bvs");
  EXPECT_TRUE(has(lst, " => Delta (Output for valence +/- delta):    0.2000 valence units"));
  EXPECT_EQ(file_text("rm_str.vesta"),
            "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n  RUTILE TIO2\n \nIMPORT_STRUCTURE\nrm_gen.cif\n \n"
            "IMPORT_DENSITY 1\n+1.000000E+000 rm_bvs.pgrid\n \nBOUND\n -0.5 1.5 -0.5 1.5 -0.5 1.5\n"
            "  0   0   0   0  0\nSBOND\n  1  Ti  O   0.0 2.5  0  1  1  0  1\n  0 0 0 0\n \nSTYLE\n"
            "MODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\nPOLYS  1\n");
}

// MAP and BVEL together: the energy-landscape parameters are listed and the
// bond-valence-sum map is the one computed.
TEST(TesvalorRun, BothMapsListLandscapeParametersAndComputeTheSumMap) {
  WorkDir w("tesvalor");
  write("both.tkr", rutile_with("MAP 8 8 8 Li+1 4.0\nBVEL 8 8 8 Li+1 4.0\n"));
  const Result r = run({"both"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string lst = file_text("both.bvs");
  EXPECT_TRUE(has(lst, " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:")) << lst;
  EXPECT_TRUE(has(lst, "       Calculation of Bond-Valence Map with softBVS parameters")) << lst;
  EXPECT_TRUE(has(r.screen, " => Bond Valence Map in File: both.map")) << r.screen;
  EXPECT_TRUE(has(file_text("both.map"), "BVS Map for species LI+1"));
  EXPECT_TRUE(fs::exists("both_bvs.pgrid"));
  EXPECT_FALSE(fs::exists("both_bvel.pgrid"));
  EXPECT_TRUE(has(file_text("both_str.vesta"), "+1.000000E+000 both_bvs.pgrid\n"));
}

TEST(TesvalorRun, EnergyLandscapeNamesOnlyItsOwnFiles) {
  WorkDir w("tesvalor");
  write("re.tkr", rutile_with("BVEL 8 8 6 Li+1 6.0 0.005\n"));
  const Result r = run({"re"});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, " => Bond Valence Energy Landscape in File: re_bvel.pgrid\n"));
  EXPECT_FALSE(has(r.screen, "re_bvel.map"));
  EXPECT_TRUE(fs::exists("re_bvel.pgrid"));
  EXPECT_FALSE(fs::exists("re.map"));
  const std::string lst = file_text("re.bvs");
  EXPECT_TRUE(has(lst, "       Calculation of Bond-Valence Energy Landscape Map"));
  EXPECT_TRUE(has(lst, "   Type  2: TI+4 with type  3: O-2 "));
  EXPECT_FALSE(has(lst, "Value of Delta"));  // 0.005 is below the energy window threshold
  // the reference of the pair's own code (33)
  EXPECT_TRUE(has(lst, "   R-cutoff =  5.50000   => Reference: Phys. Status Solidi A 208(8), 1746-1753 (2011)\n"))
      << lst;
  EXPECT_TRUE(has(file_text("re_str.vesta"), "+1.000000E+000 re_bvel.pgrid\n"));
}

// Soft parameters for a nitride: the N-3 cells carry no coordination number,
// so the Morse parameters are derived with 6, and the pair cites code 34.
TEST(TesvalorRun, EnergyLandscapeFromSoftNitrideParameters) {
  WorkDir w("tesvalor");
  write("li3n.tkr", "TITLE Li3N\nCell 3.648 3.648 3.875 90 90 120\nSpgr P 6/m m m\n"
                    "Atom Li1 Li+1 0 0 0.5 1.0 0.0833333\nAtom Li2 Li+1 0.333333 0.666667 0 1.0 0.166667\n"
                    "Atom N1 N-3 0 0 0 1.0 0.0833333\nSOFTBVS\nBVEL 8 8 8 Li+1 6.0\n");
  const Result r = run({"li3n"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string lst = file_text("li3n.bvs");
  EXPECT_TRUE(has(lst, "   Type  1: LI+1 with type  2: N-3 \n    D0  =  2.75932       Rmin =  2.24603  Alpha =  1.56986\n"
                       "  Av. Coord.=  6.00000    R0  =  1.15430   R-cutoff =  6.00000   => Reference: Structure and "
                       "Bonding 158, 91-128 (2013)"))
      << lst;
}

// A cation-anion pair that no table holds is named: its sums would be no
// bond valences (Ga+3 with N-3 has no cell in the bond-valence table).
TEST(TesvalorRun, PairWithoutParametersIsNamed) {
  WorkDir w("tesvalor");
  write("gan.tkr", "Cell 3.189 3.189 5.185 90 90 120\nSpgr P 63 m c\n"
                   "Atom Ga1 Ga+3 0.333333 0.666667 0 0.5 0.16667\nAtom N1 N-3 0.333333 0.666667 0.377 0.5 0.16667\n");
  const Result r = run({"gan"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string warning = " => Warning!! the pair GA+3 - N-3 has no bond-valence parameters (d0 = 0)";
  EXPECT_TRUE(has(r.screen, warning)) << r.screen;
  EXPECT_TRUE(has(file_text("gan.bvs"), warning));
  fs::copy(kData / "rutile.tkr", "rutile.tkr");
  EXPECT_FALSE(has(run({"rutile"}).screen, "no bond-valence parameters"));
}

// Pairs whose table cell is the suite's choice among the compilation's entries,
// or a private communication taken from a later entry: the parameter line of
// the listing, in a rock-salt cell of the pair.
TEST(TesvalorRun, TableParametersOfChosenPairs) {
  WorkDir w("tesvalor");
  struct Case {
    std::string cation, anion, line;
  };
  const std::vector<Case> cases = {
      {"Ni+2", "O-2", "NI+2 with type  2: O-2  d0= 1.654    B0= 0.370   => Reference: Brown and Altermatt, (1985)"},
      {"Sn+2", "Cl-1", "SN+2 with type  2: CL-1 d0= 2.360    B0= 0.370   => Reference: Brese and O'Keeffe, (1991)"},
      {"Ce+4", "N-3", "CE+4 with type  2: N-3  d0= 2.179    B0= 0.370   => Reference: Private communication\n"},
      {"Bi+3", "Br-1",
       "BI+3 with type  2: BR-1 d0= 2.597    B0= 0.370   => Reference: Private communication (second source)\n"},
  };
  for (const auto& c : cases) {
    write("pair.tkr", "Cell 5.0 5.0 5.0 90 90 90\nSpgr F m -3 m\nAtom X1 " + c.cation + " 0 0 0 0.3 0.02083\nAtom Y1 " +
                          c.anion + " 0.5 0.5 0.5 0.3 0.02083\n");
    const Result r = run({"pair"});
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(has(file_text("pair.bvs"), "   Type  1: " + c.line)) << c.cation << " " << c.anion;
  }
}

TEST(TesvalorRun, ThreeLigandsGiveZeroVolumesAndNoZeroDivisions) {
  WorkDir w("tesvalor");
  fs::copy_file(kData / "co3.tkr", "co3.tkr");
  const Result r = run({"co3"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string lst = file_text("co3.bvs");
  const auto at = lst.find(" Central Atom (Fract. & Cartesian Coord.): C1");
  ASSERT_NE(at, std::string::npos) << lst;
  const std::string block = lst.substr(at, lst.find("\n \n", at) - at);
  EXPECT_TRUE(has(block, " Coordination number:   3\n"));
  EXPECT_TRUE(has(block, " Polyhedron volume:    0.000\n"));
  EXPECT_TRUE(has(block, " Volume of  coordination Polyhedron:      0.000\n"));
  EXPECT_TRUE(has(block, " Volume of the idealized Polyhedron:      0.000\n"));
  EXPECT_TRUE(has(block, " Volume of the idealized Polyhedron:      0.000\n"
                         " Volume   discrepancy factor (v%)  :      0.000\n Volume eccentricity:"));
  EXPECT_FALSE(has(block, "NaN") || has(block, "nan") || has(block, "***"));
  EXPECT_TRUE(has(block, " Average distance from Centroid: 1.28"));
  EXPECT_TRUE(has(block, " Linear eccentricity:      0.000\n"));
}

// Bad input: the message, the status, and no file of an earlier run replaced.
// A partly inverted spinel in site fractions, its first site shared by Mg
// and Al, listed with Mg1 first and with O1 first.
TEST(TesvalorRun, OccupanciesAreRelativeToTheFirstAtom) {
  WorkDir w("tesvalor");
  const std::string head = "TITLE Spinel\nCell 8.0806 8.0806 8.0806 90 90 90\nSpgr F d -3 m:2\n";
  const std::string cations =
      "Atom Mg1 Mg+2 0.125 0.125 0.125 0.5 0.032583\nAtom Al2 Al+3 0.125 0.125 0.125 0.5 0.009083\n"
      "Atom Al1 Al+3 0.5 0.5 0.5 0.5 0.074250\nAtom Mg2 Mg+2 0.5 0.5 0.5 0.5 0.009083\n";
  const std::string oxygen = "Atom O1  O-2  0.2624 0.2624 0.2624 0.6 0.166667\n";
  write("first.tkr", head + cations + oxygen);
  write("last.tkr", head + oxygen + cations);
  ASSERT_EQ(run({"first"}).status, 0);
  ASSERT_EQ(run({"last"}).status, 0);
  // label -> BVSum column of the summary
  auto sums = [](const std::string& file) {
    std::map<std::string, double> v;
    std::istringstream in(file_text(file));
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string label, c[5];
      if (!(f >> label >> c[0] >> c[1] >> c[2] >> c[3] >> c[4])) continue;
      std::string sum;
      if (!(f >> sum) || sum.find('(') == std::string::npos || !std::isdigit(static_cast<unsigned char>(sum[0]))) continue;
      v[label] = std::stod(sum.substr(0, sum.find('(')));
    }
    return v;
  };
  const auto a = sums("first_sum.bvs"), b = sums("last_sum.bvs");
  ASSERT_EQ(a.size(), 5u) << file_text("first_sum.bvs");
  // Occupancies are taken relative to the first atom, which counts as full:
  // with Mg1 (0.032583 x 192 / 8 = 0.781992 of its site) first, every
  // occupancy and so every sum is 1 / 0.781992 of the one with O1 first.
  for (const auto& [label, v] : a) EXPECT_NEAR(v, b.at(label) / 0.781992, 0.004) << label;
  // With the full oxygen site first the oxygen carries about its formal valence.
  EXPECT_NEAR(b.at("O1"), 2.0, 0.15);
}

// A non-coordinated atom adds no term to the global indices but still counts
// in Num_Atoms and N_Atoms_UCell: Na2 is 7.5 A from Cl1.
TEST(TesvalorRun, NonCoordinatedAtomsCountInTheIndices) {
  WorkDir w("tesvalor");
  write("lone.tkr",
        "TITLE lone\nCell 10 10 10 90 90 90\nSpgr P 1\nAtom Na1 Na+1 0 0 0 0.5 1.0\n"
        "Atom Cl1 Cl-1 0.25 0 0 0.5 1.0\nAtom Na2 Na+1 0.5 0.5 0.5 0.5 1.0\n");
  const Result r = run({"lone"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string sum = file_text("lone_sum.bvs");
  // |r1| = 1 - exp((2.15 - 2.5)/0.37) = 0.6117 on Na1 and Cl1, over 3 atoms:
  // sqrt(2/3) 0.6117 and 2/3 0.6117 (61.17 when Na2 is left out).
  EXPECT_TRUE(has(sum, "/Num_Atoms} ) =  49.9")) << sum;
  EXPECT_TRUE(has(sum, "*mult}       /N_Atoms_UCell =  40.78 /100")) << sum;
  EXPECT_TRUE(has(sum, "*mult/abs(q)}/N_Atoms_UCell =  40.78 %")) << sum;
  EXPECT_TRUE(has(sum, "^2*mult}       /N_Atoms_UCell}=  49.9")) << sum;
  // rows for the two atoms with a sum only
  EXPECT_TRUE(has(sum, "\n    Na1 ")) << sum;
  EXPECT_TRUE(has(sum, "\n    Cl1 ")) << sum;
  EXPECT_FALSE(has(sum, "Na2")) << sum;
}

TEST(TesvalorRun, BadInputTable) {
  struct Case {
    std::string name, file, text, arg, screen;
    bool listing;  // the run reaches the listing
    bool in_error = true;  // the stop line " => PROGRAM TESVALOR finished in error!" follows the message
  };
  const std::vector<Case> cases = {
      {"no file", "", "", "none", " File: none.tkr (or .cif) does'nt exist!", false, false},
      {"restraints file", "rf.tkr", rutile_with("RESTRAINTS\nRESTR_FILE nodir/rf.tpcr\n"), "rf",
       "\n => The restraints file cannot be opened: nodir/rf.tpcr\n", true, false},
      {"bad cif", "bad.cif", "data_x\n_cell_length_a 4\nloop_\n_atom_site_label\n", "bad", "", false},
      {"map divisions", "m0.tkr", rutile_with("MAP 0 40 40 Li+1 4.0\n"), "m0",
       " => Error in m0.tkr, line 9 (MAP 0 40 40 Li+1 4.0): the grid divisions must be at least 1", true},
      {"bad symbol", "bs.tkr", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m x m\nAtom Ti1 Ti+4 0 0 0 0.4 1\n", "bs",
       " => The file bs.tkr gives no usable space group: Wrong space-group symbol: P 42/m x m", false},
      {"zero edge", "c0.tkr", "Cell 0 4.594 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.4 0.125\n", "c0",
       " => The file c0.tkr, line 1 (Cell 0 4.594 2.959 90 90 90) gives no usable cell: the cell 0.0000 4.5940 2.9590 "
       "90.0000 90.0000 90.0000 has an edge that is not positive",
       false},
      {"no volume", "cv.tkr", "Title x\nCell 4 4 4 60 60 150\nSpgr P 1\nAtom Ti1 Ti+4 0 0 0 0.4 1\n", "cv",
       " => The file cv.tkr, line 2 (Cell 4 4 4 60 60 150) gives no usable cell: the cell 4.0000 4.0000 4.0000 60.0000 "
       "60.0000 150.0000 has angles that make no cell",
       false},
      {"no charge", "nq.tkr",
       "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti 0 0 0 0.4 1\nAtom O1 O 0.3051 0.3051 0 0.6 1\n"
       "MAP 8 8 8 Li+1 4.0\n",
       "nq", "    Species on list: The Atom Ti1", true},
  };
  for (const auto& c : cases) {
    WorkDir w("tesvalor");
    if (!c.file.empty()) write(c.file, c.text);
    write(c.arg + ".bvs", "earlier listing\n");
    write(c.arg + "_str.vesta", "earlier vesta\n");
    write(c.arg + "_sum.bvs", "earlier summary\n");
    const Result r = run({c.arg});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.screen;
    EXPECT_TRUE(has(r.screen, c.screen)) << c.name << "\n" << r.screen;
    EXPECT_EQ(has(r.screen, " => PROGRAM TESVALOR finished in error!"), c.in_error) << c.name << "\n" << r.screen;
    EXPECT_FALSE(has(r.screen, "Normal End")) << c.name;
    EXPECT_EQ(file_text(c.arg + "_str.vesta"), "earlier vesta\n") << c.name;
    if (!c.listing) {
      EXPECT_EQ(file_text(c.arg + "_sum.bvs"), "earlier summary\n") << c.name;
    }
    EXPECT_FALSE(fs::exists(c.arg + ".map") || fs::exists(c.arg + "_bvs.pgrid")) << c.name;
    if (c.listing) {
      const std::string lst = file_text(c.arg + ".bvs");
      EXPECT_EQ(has(lst, " => PROGRAM TESVALOR finished in error!"), c.in_error) << c.name;
      EXPECT_FALSE(has(lst, "Normal End")) << c.name;
      if (!c.in_error) {
        EXPECT_TRUE(has(lst, c.screen)) << c.name << "\n" << lst;
      }
    } else {
      EXPECT_EQ(file_text(c.arg + ".bvs"), "earlier listing\n") << c.name;
    }
  }
}

// Two atoms on one position: the distance routines leave the pair out, so
// the anion there has no bond; both are named.  Rutile itself has no such pair.
TEST(TesvalorRun, AtomsOnOnePositionAreNamed) {
  WorkDir w("tesvalor");
  write("two.tkr", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.4 0.125\n"
                   "Atom O2 O-2 0 0 0 0.6 0.125\nAtom O1 O-2 0.3051 0.3051 0 0.6 0.25\n");
  const Result r = run({"two"});
  const std::string warning = " => Warning!! atoms Ti1 and O2 are on one position (  0.0000  0.0000  0.0000 ): the bond "
                              "between them is left out of the sums";
  EXPECT_TRUE(has(r.screen, warning)) << r.screen;
  EXPECT_TRUE(has(file_text("two.bvs"), warning));
  fs::copy(kData / "rutile.tkr", "rutile.tkr");
  EXPECT_FALSE(has(run({"rutile"}).screen, "on one position"));
}

// Without oxidation states there are no sums, but the distances, the
// generated CIF and the restraints are made and the run ends normally, from
// a library file and from a CIF; the screen says why the sums are missing.
TEST(TesvalorRun, MissingChargesStillListDistancesAndEndNormally) {
  WorkDir w("tesvalor");
  write("nq.tkr", "Cell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti 0 0 0 0.4 1\n"
                  "Atom O1 O 0.3051 0.3051 0 0.6 1\nDISTANCE\nRESTRAINTS\nRESTR_FILE nq_restr.tpcr\n");
  for (const std::string arg : {"nq", "nq.cif"}) {
    if (arg == "nq.cif") {  // no .tkr beside it: the CIF is read
      fs::remove("nq.tkr");
      fs::remove("nq_gen.cif");
      fs::remove("nq_restr.tpcr");
      fs::copy_file(kData / "rutile.cif", "nq.cif");
    }
    write("nq.bvs", "earlier listing\n");
    const Result r = run({arg});
    EXPECT_EQ(r.status, 0) << arg << "\n" << r.screen;
    EXPECT_TRUE(has(r.screen, " => No bond-valence sums: ionic charges must be provided (the atom Ti")) << r.screen;
    EXPECT_TRUE(has(r.screen, arg == "nq" ? "give them on the Atom lines of nq.tkr" : "give the charges in TKR_file.tkr"))
        << r.screen;
    EXPECT_TRUE(has(r.screen, " => Normal End of: PROGRAM TESVALOR ")) << r.screen;
    EXPECT_FALSE(has(r.screen, "finished in error")) << r.screen;
    EXPECT_FALSE(has(r.screen, "Summary of BVS"));
    const std::string lst = file_text("nq.bvs");
    EXPECT_TRUE(has(lst, "\n => Bond-Valence calculations imposible: ionic charges must be provided!\n")) << lst;
    EXPECT_TRUE(has(lst, "    Distances less than  3.2000  to atom:  Ti")) << lst;
    EXPECT_FALSE(has(lst, "Weighted positive charge")) << lst;
    EXPECT_FALSE(fs::exists("nq_sum.bvs"));
    EXPECT_EQ(fs::exists("nq_gen.cif"), arg == "nq");
    EXPECT_EQ(fs::exists("nq_restr.tpcr"), arg == "nq");
    EXPECT_EQ(fs::exists("TKR_file.tkr"), arg == "nq.cif");
  }
}

}  // namespace

// The header of the distributions heads the section also when no atom is listed.
TEST(TesvalorDistributions, HeaderWithoutAtoms) {
  TELK_Atoms::Atom_List_Type none;
  none.Natoms = 0;
  std::ostringstream o;
  Tesvalor::Bond_Distributions(none, 2.8f, o);
  EXPECT_EQ(o.str(),
            "\n  ---------------------------------------------\n  {--- BONDS DISTRIBUTIONS (UP TO  2.800 ) ---}\n"
            "  ---------------------------------------------\n");
}

// The distortion section is headed also when the list holds no atom.
TEST(TesvalorDistortion, HeaderWithoutAtoms) {
  TELK_Bond_Valence::BV_Atom_List_Type none;
  none.Num_Atoms = 0;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Crystal_Metrics::Cell_Type cell;
  std::ostringstream o;
  Tesvalor::Polyhedra_Distortion(none, spg, cell, o, nullptr);
  EXPECT_EQ(o.str(),
            "\n  -----------------------------------------------\n  ---- Distortion for Coordination Polyhedra ----\n"
            "  -----------------------------------------------\n \n");
}
