// kirenza end to end: input files in a scratch folder, the console text, the
// exit status and the two output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tools/representations/kirenza.h"
#include "tools/representations/site_analysis_detail.h"
#include "tools/representations/symbolic_text.h"

namespace {
namespace fs = std::filesystem;
using TELK_Representations::Kirenza_Main;

struct Result {
  int status;
  std::string console, bsr, zdvr;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Kirenza : public ::testing::Test {
 protected:
  void SetUp() override {
    // one folder per process: the same test may run in another build at once
    dir = fs::temp_directory_path() /
          ("kirenza_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  Result run(const std::string& arg, const std::string& out_code) {
    std::ostringstream con;
    std::istringstream in;
    const auto here = fs::current_path();
    fs::current_path(dir);
    const int st = Kirenza_Main({arg}, in, con);
    fs::current_path(here);
    return {st, con.str(), slurp(dir / (out_code + ".bsr")), slurp(dir / (out_code + ".zdvr"))};
  }
  fs::path dir;
};

// The inversion at k = 0 with axial vectors on a general position: the even
// irrep has the three unit vectors on both atoms, the odd one with atom 2
// reversed.
TEST_F(Kirenza, CentricTriclinicGeneralPosition) {
  put("pm1.smb",
      "TITLE  test\nSPGR  P -1\nKVEC   0.0 0.0 0.0  GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("pm1", "pm1");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Normal End ... Results in file: pm1.bsr"), std::string::npos);
  EXPECT_NE(r.bsr.find(" -> GAMMA(Magnetic):   3 Irep_k( 1) + 3 Irep_k( 2)"), std::string::npos) << r.bsr;
  EXPECT_NE(r.zdvr.find("P -1                           <--Space group symbol for hkl generation\n"
                        "! Nsym   Cen  Laue Ireps N_Bas \n"
                        "     2     1     1    -1     3\n"),
            std::string::npos)
      << r.zdvr;
  EXPECT_NE(r.zdvr.find("SYMM x,y,z"), std::string::npos);
  EXPECT_NE(r.zdvr.find("BASR   1  0  0   0  1  0   0  0  1\nBASI   0  0  0   0  0  0   0  0  0\n"),
            std::string::npos);
  EXPECT_NE(r.zdvr.find("SYMM -x,-y,-z"), std::string::npos);
  EXPECT_NE(r.zdvr.find("BASR  -1  0  0   0 -1  0   0  0 -1\n"), std::string::npos) << r.zdvr;
  EXPECT_EQ(r.zdvr.rfind("   -------------------------------\n   Output of Kirenza for Zandrovi\n", 0), 0u);
}

// A 48-atom general site of Ia-3d: 27 functions for a three-dimensional
// irrep, more than the refinement program reads; the block is whole, with a
// warning.
TEST_F(Kirenza, LongBlockWrittenWhole) {
  put("ia.smb", "SPGR  I a -3 d\nKVEC 0 0 0 GM\nSHORT_OUTPUT\nATOM A A 0.1 0.2 0.3\n");
  const Result r = run("ia", "ia");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("has lines beyond what the refinement program reads"), std::string::npos);
  EXPECT_NE(r.zdvr.find("    Number of basis functions: 27"), std::string::npos);
  EXPECT_EQ(r.console.find("Warning! less"), std::string::npos);
  EXPECT_EQ(r.console.find("Warning! more"), std::string::npos);
  std::size_t longest = 0;
  std::istringstream z(r.zdvr);
  for (std::string line; std::getline(z, line);)
    if (line.rfind("BASR", 0) == 0) longest = std::max(longest, line.size());
  EXPECT_GT(longest, 256u);
}

// Pn-3n at R on a general position: an irrep with more than 99 functions
// numbers them in full, its block gives the count, and the character 144
// of the identity is written whole.
TEST_F(Kirenza, MoreThan99BasisFunctions) {
  put("pn.smb", "SPGR  P n -3 n\nKVEC 0.5 0.5 0.5 R\nATOM A A 0.11 0.23 0.37\n");
  const Result r = run("pn", "pn");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.bsr.find("**"), std::string::npos);
  EXPECT_EQ(r.zdvr.find("**"), std::string::npos);
  EXPECT_NE(r.bsr.find("\n BsV(100, 1: 4):Re ("), std::string::npos);
  EXPECT_NE(r.bsr.find("\n BsV(108,45:48):Re ("), std::string::npos);
  EXPECT_NE(r.zdvr.find("    Number of basis functions: 108\n"), std::string::npos);
  EXPECT_NE(r.zdvr.find("   108\n! Real(0)-Imaginary(1) indicator for Ci"), std::string::npos);
  EXPECT_NE(r.bsr.find("  Chr(T): 144.0\n"), std::string::npos);  // 3 x 48 atoms, the identity's character
}

// The irreps of P -1 at Gamma given as a block (the second irrep as modulus
// and phase lines) give the same functions as the computed ones.
TEST_F(Kirenza, IrrepsBlockFromInput) {
  const std::string rest = "KVEC   0.0 0.0 0.0  GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n";
  // The phases of the complex irrep 2 from the column where its moduli began.
  put("blk.smb", "SPGR  P -1\nLITTLE_GROUP 2 2 1 -1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nIRREPR#2: 1\nPHASE#2: 0.0\n"
                 "SG_SYMM: -x,-y,-z\nIRREPR#1: 1\nIRREPR#2: 1\nPHASE#2:   0.5\n" + rest);
  put("calc.smb", "SPGR  P -1\n" + rest);
  const Result b = run("blk", "blk"), c = run("calc", "calc");
  EXPECT_EQ(b.status, 0) << b.console;
  EXPECT_NE(b.bsr.find(" => The representations of Gk are read from the input file "), std::string::npos);
  EXPECT_EQ(b.zdvr, c.zdvr);
  // The listing of the read block: title, k and the lines as read, two for the complex irrep.
  EXPECT_NE(b.bsr.find("    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS\n"), std::string::npos) << b.bsr;
  EXPECT_NE(b.bsr.find(" => The conventional k-vector is: (  0.00000  0.00000  0.00000 )  with label: GM\n \n"
                       "LITTLE_GROUP 2 2 1 -1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nIRREPR#2: 1\nPHASE#2: 0.0\nSG_SYMM: -x,-y,-z\n"
                       "IRREPR#1: 1\nIRREPR#2: 1\nPHASE#2:   0.5\n\n"),
            std::string::npos);
  EXPECT_NE(b.bsr.find(" GEN(1): -x,-y,-z"), std::string::npos);
  // The full-group irreps name the database they normally come from, and its version.
  put("full.smb", "SPGR  P -1\nFULL_GROUP_IR 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nIRREPR#2: 1\n"
                  "SG_SYMM: -x,-y,-z\nIRREPR#1: 1\nIRREPR#2: -1\n" + rest);
  const Result f = run("full", "full");
  EXPECT_EQ(f.status, 0) << f.console;
  EXPECT_NE(f.bsr.find(" => The full representations of the space group are read from the input file \n"
                       "    Normally they have been read from the Physically Irreducible Representations database: "
                       "PIR_data.txt\n    (2011 version of the database, as its compilers distributed it)\n"),
            std::string::npos) << f.bsr;
  put("bad.smb", "SPGR  P -1\nLITTLE_GROUP 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nIRREPR#2: zz\n" + rest);
  const Result r = run("bad", "bad");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Error reading IRREPR#2: zz\n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("bad.smb, line 5: 1 values of irrep 2 for operator 1 expected"), std::string::npos);
  put("bad.smb", "SPGR  P -1\nLITTLE_GROUP 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1: 1\n");
  EXPECT_EQ(run("bad", "bad").status, 1);
  // A line of phases shorter than the tag of the moduli holds no value there.
  put("bad.smb", "SPGR  P -1\nLITTLE_GROUP 1 1 -1\nSG_SYMM: x,y,z\nIRREPR#1: 1\n  0.0\n" + rest);
  const Result p = run("bad", "bad");
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.console.find("bad.smb, line 5: 1 values of irrep 1 for operator 1 expected (phases)"), std::string::npos)
      << p.console;
}

// Inputs the reader must take although the old reader did not: atoms before
// KVEC (a structure file with an added KVEC), GEN with one blank, a code
// whose folder has dots, a group given by number.
TEST_F(Kirenza, ReaderMends) {
  fs::create_directories(dir / "run.d");
  put("run.d/ab.tkr",
      "CELL 5 5 5 90 90 90\nSPGR 14\nATOM Mn Mn 0.1 0.2 0.3\nKVEC 0 0.5 0 Y\nBASIR AXI\n");
  Result r = run("run.d/ab.tkr", "run.d/ab");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.bsr.find(" => No. of sites:    1"), std::string::npos) << r.bsr;
  EXPECT_NE(r.zdvr.find("\nP -1    "), std::string::npos) << "lattice letter of the built group";
  EXPECT_NE(r.bsr.find(" => Dimensions of Ir(reps):   2"), std::string::npos) << r.bsr;

  put("gen.smb", "GEN -x,-y,z;-x,y,-z;x,-y,-z;-y,x,z;-x,-y,-z;y,x,z\nKVEC 0 0 0 GM\n");
  r = run("gen", "gen");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.bsr.find(" => Number of elements of G_k:   16"), std::string::npos) << r.bsr;
  EXPECT_NE(r.console.find("no ATOM keywords given"), std::string::npos);
  EXPECT_NE(r.bsr.find(" => Number of generators of space group:   6\n"), std::string::npos) << "slots sized by the record";
  EXPECT_NE(r.bsr.find(" GEN(6): "), std::string::npos);

  // Generators that do not normalise the group built so far still close to 432.
  put("cub.smb", "GEN  z,x,y;-y,x,z\nKVEC 0 0 0 GM\n");
  r = run("cub", "cub");
  EXPECT_NE(r.bsr.find(" => Number of elements of G_k:   24"), std::string::npos) << r.bsr;
  EXPECT_NE(r.bsr.find(" => Dimensions of Ir(reps):   1  1  2  3  3"), std::string::npos);
  EXPECT_NE(r.bsr.find("completed by closure"), std::string::npos);
  EXPECT_NE(r.bsr.find("\n ( 24)   "), std::string::npos) << "24 coset representatives listed";
}

// A group built from generators gets the Wyckoff positions of the group its
// symbol names: P m m m from three generators lists the 26 of "SPGR P m m m".
TEST_F(Kirenza, GeneratedGroupHasTheWyckoffPositionsOfItsSymbol) {
  // The block's heading and, per position, multiplicity, letter and first
  // image (the other images follow the order of the operators).
  const auto wyckoff = [](const std::string& bsr) {
    const std::size_t at = bsr.find(" => Special Wyckoff Positions for ");
    if (at == std::string::npos) return std::string();
    std::istringstream in(bsr.substr(at));
    std::string out, l;
    std::getline(in, out);
    while (std::getline(in, l) && (l.empty() || l[0] == ' ')) {
      if (l.size() > 29 && l[6] >= '0' && l[6] <= '9') out += "\n" + l.substr(0, 49);
      if (l.empty()) break;
    }
    return out;
  };
  put("pmmm_gen.smb", "GEN -x,-y,z;-x,y,-z;-x,-y,-z\nKVEC 0 0 0 GM\nATOM Mn Mn 0.1 0.2 0.3\n");
  put("pmmm_hms.smb", "SPGR P m m m\nKVEC 0 0 0 GM\nATOM Mn Mn 0.1 0.2 0.3\n");
  const Result g = run("pmmm_gen", "pmmm_gen");
  const Result h = run("pmmm_hms", "pmmm_hms");
  ASSERT_EQ(g.status, 0) << g.console;
  const std::string block = wyckoff(h.bsr);
  ASSERT_NE(block.find("for P m m m\n"), std::string::npos) << h.bsr;
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 26) << block;
  EXPECT_EQ(wyckoff(g.bsr), block) << g.bsr;
}

// A standard symbol is built in the setting of the International Tables
// (Pnma: 2z, 2y, 2x in their order there); any other symbol from the Hall
// symbol of its setting (Pbnm, -P 2c 2ab: 2c before 2ab).  The k-vector's
// heading is written list-directed, after the run-time's blank.
TEST_F(Kirenza, GroupBuiltAsItsSymbolSays) {
  struct Case {
    const char* code;
    const char* symbol;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"pnma", "P n m a",
       {" => SYMM(  2): -x+1/2,-y,z+1/2 ", " => SYMM(  3): -x,y+1/2,-z ", " => SYMM(  4): x+1/2,-y+1/2,-z+1/2 ",
        "\n GEN(1): -x+1/2,-y,z+1/2 ", "\n GEN(2): -x,y+1/2,-z ",
        "\n  The conventional k-vector is\n     0.00000     0.00000     0.00000\n"}},
      {"pbnm", "P b n m", {" => SYMM(  2): -x,-y,z+1/2 ", "\n GEN(1): -x,-y,z+1/2 ", "\n GEN(2): x+1/2,-y+1/2,-z "}},
  };
  for (const Case& c : cases) {
    put(std::string(c.code) + ".smb",
        std::string("SPGR  ") + c.symbol + "\nKVEC 0 0 0 GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
    const Result r = run(c.code, c.code);
    ASSERT_EQ(r.status, 0) << r.console;
    for (const std::string& line : c.lines) EXPECT_NE(r.bsr.find(line), std::string::npos) << c.symbol << ": " << line;
  }
}

// Coordinates and k components as reals or fractions, under one rule: on
// ATOM, SUBL position and KVEC lines alike.
TEST_F(Kirenza, FractionsReadAsFractions) {
  put("fr.smb", "SPGR  P -1\nKVEC 1/2 0 0 X\nATOM Fe Fe 0 0 1/2\nATOM Co Co 1/2,1/4,0\nSUBL Ni 1\nAt   1/2 1/2 0\n");
  const Result r = run("fr", "fr");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.bsr.find(" => Propagation vector:   0.5000  0.0000  0.0000"), std::string::npos) << r.bsr;
  EXPECT_NE(r.bsr.find(" -> Fe_1    :   0.0000  0.0000  0.5000"), std::string::npos) << r.bsr;
  EXPECT_NE(r.bsr.find(" -> Co_1    :   0.5000  0.2500  0.0000"), std::string::npos) << r.bsr;
  EXPECT_NE(r.bsr.find(" -> Ni_1    :   0.5000  0.5000  0.0000"), std::string::npos) << r.bsr;
  put("bad.smb", "SPGR  P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 0 1/0 0\n");
  EXPECT_EQ(run("bad", "bad").status, 1);
}

// Bad input: one clear message naming the file and line, status 1, and the
// outputs of an earlier run left as they were, also without KVEC; no input
// file: nothing written.
TEST_F(Kirenza, BadInput) {
  struct Bad {
    const char* text;
    const char* message;
  };
  const std::vector<Bad> cases = {
      {"KVEC 0 0 0\nSPGR P 1\n", "please provide SPGR/GEN before KVEC"},
      {"SPGR P 1\nKVEC 0 x 0\n", "bad.smb, line 2: three components of k expected"},
      {"SPGR P 2/m\nKVEC 0 0 0\nSUBL Fe 2\nAt   0.1 0.2 0.3\nAt   0.3 0.3 0.3\n", "are not one orbit"},
      {"SPGR P 2/m\nKVEC 0 0 0\nSUBL Fe 2\nAt   0.1 0.2 0.3\nAt   0.3 zz\n", "bad.smb, line 5: three coordinates"},
      {"SPGR P 2/m\nKVEC 0 0 0\nATOM Fe Fe 0.1\n", "bad.smb, line 3: three coordinates expected"},
      {"TITLE t\nSPGR Q 9 9\nKVEC 0 0 0\n", "bad.smb, line 2: the space group could not be built"},
      {"TITLE t\nGEN x,y,z;q\n\nKVEC 0 0 0\n", "bad.smb, line 2: the space group could not be built"},
      {"SPGR P 1\n", "no KVEC keyword given"},
  };
  for (const auto& c : cases) {
    put("bad.smb", c.text);
    put("bad.bsr", "earlier\n");
    put("bad.zdvr", "earlier\n");
    const Result r = run("bad", "bad");
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << c.text << "\n" << r.console;
    const bool no_kvec = std::string(c.message) == "no KVEC keyword given";
    EXPECT_NE(r.console.find(no_kvec ? "bad.smb has no KVEC line: bad.bsr and bad.zdvr are left as they were"
                                     : "bad.smb holds an error: bad.bsr and bad.zdvr are left as they were"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.bsr, "earlier\n") << c.text;
    EXPECT_EQ(r.zdvr, "earlier\n") << c.text;
  }
  // A missing input file, or an argument that is no option, writes nothing.
  put("missing.bsr", "earlier\n");
  Result r = run("missing", "missing");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Error opening the input file of code: missing"), std::string::npos);
  EXPECT_EQ(r.bsr, "earlier\n");
  EXPECT_FALSE(fs::exists(dir / "missing.zdvr"));
  r = run("--help", "--help");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("kirenza: unknown option --help"), std::string::npos) << r.console;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 4) << "files created";  // bad.*
}

// A code with a "." names the input file; the outputs take the name up to its
// first ".", beside it.
TEST_F(Kirenza, OutputsNamedUpToTheFirstDot) {
  fs::create_directories(dir / "run.v2");
  put("run.v2/fe.b.smb", "SPGR  P -1\nKVEC 0 0 0 GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("run.v2/fe.b.smb!comment", "run.v2/fe");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("Results in file: run.v2/fe.bsr"), std::string::npos) << r.console;
  EXPECT_NE(r.zdvr.find("BASR"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "run.v2/fe.b.bsr"));
}

// The screw axis 2_1 along c at k = (0, 0, 0.35): the symbolic table names the
// phase kz/2 of the screw a, the one half a turn away -a, with their
// exponents; the Seitz symbols carry the axis and the translation letter.
TEST_F(Kirenza, SymbolicTableAndConstants) {
  put("s.smb", "SPGR  P 1 1 21\nKVEC   0.0 0.0 0.35  DT\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("s", "s");
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* line : {
           " => Number of elements of G_k:    2\n => Number of irreducible representations of G_k:    2\n"
           " => Dimensions of Ir(reps):   1  1\n",
           " -> SYMM_K( 2):  -x,-y,z+1/2              :   2 ( 0, 0, z) ->  h4           Int. symbol: 2 (0,0,1/2) "
           "0,0,z\n    Phase factor for correcting input data:  0.0000\n    Matrix of IRrep( 1):\n"
           "                      0.4540+0.8910i \n",
           "{1|000}               {2_00z|00p}\n",
           "\n IRrep( 1):           1                         a\n\n IRrep( 2):           1                        -a\n",
           "  Phase factor:  a = exp{2.pi.i. 0.17500} = ( 0.45399, 0.89101)     Exponent(fraction 2pi) = 1/2.kz\n"
           "  Phase factor: -a = exp{2.pi.i. 0.67500} = (-0.45399,-0.89101)     Exponent(fraction 2pi) = "
           "1/2.kz+1/2\n"})
    EXPECT_NE(r.bsr.find(line), std::string::npos) << line << "\n----\n" << r.bsr;
  // Three operators' worth of dashes: one per operator and one for the head.
  EXPECT_NE(r.bsr.find("\n" + std::string(75, '-') + "\n  Ireps "), std::string::npos);
}

// Elements read as moduli and phases: 0.7071 at a quarter turn keeps its
// decimals in the long listing (not rounded to i) and shows its modulus in
// the table; " i" uses up the letter a, so the next phase gets b.
TEST_F(Kirenza, ElementTextsOfReadIrreps) {
  put("el.smb", "SPGR  P 1\nLITTLE_GROUP 1 2 -1 -1\nSG_SYMM: x,y,z\nIRREPR#1: 0.7071\nPHASE#1: 0.25\nIRREPR#2: 1\n"
                "PHASE#2: 0.125\n"
                "KVEC   0 0 0  GM\n");
  const Result r = run("el", "el");
  ASSERT_EQ(r.status, 0) << r.console;
  for (const std::string& line :
       {"    Matrix of IRrep( 1):\n" + std::string(22, ' ') + "0.7071i \n    Matrix of IRrep( 2):\n" +
            std::string(22, ' ') + "0.7071+0.7071i \n",
        std::string("\n IRrep( 1): 0.7: i\n\n IRrep( 2):           b\n"),
        std::string("  Phase factor:  b = exp{2.pi.i. 0.12500} = ( 0.70711, 0.70711)     Exponent(fraction 2pi) = 1/8\n")})
    EXPECT_NE(r.bsr.find(line), std::string::npos) << line << "\n----\n" << r.bsr;
}

// An irrep whose character of the two-fold axis is 0.5 (not a representation):
// its exchange multiplet (3 - 0.25)/2 is no integer, and the console says so.
TEST_F(Kirenza, NonIntegerExchangeMultiplet) {
  put("ex.smb", "SPGR  P 2\nLITTLE_GROUP 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nSG_SYMM: -x,y,-z\nIRREPR#1: 0.5\n"
                "KVEC   0 0 0  GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("ex", "ex");
  EXPECT_NE(r.console.find(" => Warning! Non-integer N_nu! (In exchange Multiplets) -> 1.37500\n"), std::string::npos)
      << r.console;
}

// P 4 at Gamma: the complex pair of irreps shows i and -i in the table and in
// the Fourier coefficients; the standard symbol brings its generators.
TEST_F(Kirenza, ImaginaryUnitAndStandardGenerators) {
  put("t.smb", "SPGR  P 4\nKVEC   0 0 0  GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("t", "t");
  ASSERT_EQ(r.status, 0) << r.console;
  for (const std::string& line :
       std::vector<std::string>{" => The given space group P 4 is standard, IT generators will be used \n => List of space group generators: ",
        "\n IRrep( 3):           1                        -1                         i                        -i\n",
        "  Phase factor:  i = exp{2.pi.i. 0.25000} = ( 0.00000, 1.00000)     Exponent(fraction 2pi) = 1/4\n",
        "\n       SYMM -y,x,z" + std::string(54, ' ') + "   Atom: Fe_3     -0.2000  0.1000  0.3000\n"
        "       Sk(3): i.(v,-u,-w)\n"})
    EXPECT_NE(r.bsr.find(line), std::string::npos) << line << "\n----\n" << r.bsr;
}

// The two irreps of the screw axis of P 1 21 1 along k = (0, k, 0): g^2 has
// the phase 24k, and irrep j takes the root of phase (24(j - 1) + 24k)/2, also
// when 24k lies beyond half a turn.
TEST_F(Kirenza, ScrewAxisIrrepsNumberedByTheirRoots) {
  const struct {
    const char* k;
    const char* one;
    const char* two;
  } cases[] = {{"0.25", "0.7071+0.7071i", "-0.7071-0.7071i"},
               {"0.5", "i", "-i"},
               {"0.75", "-0.7071+0.7071i", "0.7071-0.7071i"}};
  for (const auto& c : cases) {
    put("s.smb", std::string("SPGR  P 1 21 1\nKVEC   0.0 ") + c.k + " 0.0  DT\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
    const Result r = run("s", "s");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto at = r.bsr.find(" -> SYMM_K( 2):  -x,y+1/2,-z");
    ASSERT_NE(at, std::string::npos) << r.bsr;
    const std::string block = r.bsr.substr(at, 400);
    auto pad = [](const std::string& v) { return std::string(22 - (v[0] == '-' ? 1 : 0), ' ') + v + " \n"; };
    EXPECT_NE(block.find("    Matrix of IRrep( 1):\n" + pad(c.one) + "    Matrix of IRrep( 2):\n" + pad(c.two)),
              std::string::npos)
        << c.k << "\n" << block;
  }
}

// Complex basis functions: non-integral parts become the constants r0, r1,
// listed after the atoms, with the hints unless SHORT_OUTPUT is given.
TEST_F(Kirenza, FourierCoefficientsWithConstants) {
  for (bool shrt : {false, true}) {
    put("f.smb", std::string(shrt ? "SHORT_OUTPUT\n" : "") + "SPGR  P 21\nKVEC   0.0 0.125 0.0  DT\nBASIR AXIAL\n"
                 "ATOM Fe Fe 0.1 0.2 0.3\n");
    const Result r = run("f", "f");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.bsr.find(" ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients "
                         "u,v,w,p,q ....(may be complex!)\n       \n       The general expressions"),
              std::string::npos);
    EXPECT_NE(r.bsr.find("       Sk(1): r0.(u,v,w)\n"), std::string::npos) << r.bsr;
    EXPECT_NE(r.bsr.find("       Sk(2): r1.(-u,v,-w)+i.(u,-v,w)\n"), std::string::npos) << r.bsr;
    EXPECT_NE(r.bsr.find("\n\n        Values of real constants r0,r1,...\n              r0 =   2.613126    r1 =   "
                         "2.414213\n"),
              std::string::npos);
    EXPECT_EQ(r.bsr.find("check combinations of values by pairs") == std::string::npos, shrt);
  }
}

// P 41 along its axis: the atom made by the two-fold screw (z+1/2) carries
// the phase k.t = 0.1 x 1/2 of its translation, written after the vector.
TEST_F(Kirenza, FourierCoefficientPhase) {
  put("ph.smb", "SPGR  P 41\nKVEC   0 0 0.1  DT\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("ph", "ph");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.bsr.find("       Sk(2): (r1-i.r3).(u,v,-w) = (u,v,-w) . exp{-2.pi.i. 0.05000"), std::string::npos) << r.bsr;
}

// The text rewriting of the coefficients on hand-made lines.
TEST(CoefficientText, FactorAndSimplify) {
  using namespace TELK_Representations;
  EXPECT_EQ(Factor_Common_Constant("r0.u", "0", "-r0.u"), "r0.(u,0,-u)");
  EXPECT_EQ(Factor_Common_Constant("u", "v", "0"), "(u,v,0)");
  EXPECT_EQ(Factor_Common_Constant("r0.u-r1.v", "r0.v", "0"), "(r0.u-r1.v,r0.v,0)");
  EXPECT_EQ(Factor_Common_Constant("r0.u-r0.v+r0.w", "r0.v", "0"), "r0.(u-v+w,v,0)");
  struct Case {
    const char *re, *im, *out;
  };
  for (const Case& c : {Case{"       Sk( 1): r0.(u,v,w)", "  + i  r1.(u,v,w)", "Sk(1): (r0+i.r1).(u,v,w)"},
                        Case{"       Sk( 1): r0.(u,-v,0)", "  + i  r1.(-u,v,0)", "Sk(1): (r0-i.r1).(u,-v,0)"},
                        Case{"       Sk( 1): r0.(u,v,0)", "  + i  r1.(v,u,0)", "Sk(1):r0.(u,v,0)+ir1.(v,u,0)"},
                        Case{"       Sk( 1): (u,v,0)", "", "Sk(1):(u,v,0)"}})
    EXPECT_EQ(Simplify_Coefficient(c.re, c.im), c.out) << c.re << c.im;
  EXPECT_EQ(Sign_Positions("-u+v  "), (std::vector<int>{1, 3}));
  EXPECT_EQ(TELK_Representations::Substring_Positions("aaa", "aa  "), (std::vector<int>{1, 2}));
  EXPECT_EQ(TELK_Representations::Substring_Positions("r0.u-r0.v  ", "r0"), (std::vector<int>{1, 6}));
  std::string seitz;
  Seitz_Symbol("x,y,z", seitz);
  EXPECT_EQ(seitz, "{ 1 | 0 0 0}");
  Seitz_Symbol("-x,y+1/2,-z", seitz);
  EXPECT_EQ(seitz, "{ 2 | 0 p 0}");
  Seitz_Symbol("x+1/12,y-1/4,z", seitz);
  EXPECT_EQ(seitz, "{ t | 0-s 0}");  // a pure translation; 1/12 has no letter
  // The translation wherever the text puts it.
  for (const char* xyz : {"1/2-x,y,z", "-x+1/2,y,z"}) {
    Seitz_Symbol(xyz, seitz);
    EXPECT_EQ(seitz.substr(4), "| p 0 0}") << xyz;
  }
  Seitz_Symbol("x,y,-1/4+z", seitz);
  EXPECT_EQ(seitz.substr(4), "| 0 0-s}");
}

// An operator table that is not closed (a four-fold axis without its square):
// the image of the second atom is no atom of the site.  The run warns, goes
// on to the basis functions and ends with a failure status.
TEST_F(Kirenza, MissingReturningVectorGoesOn) {
  put("m.smb", "SPGR  P 4\nLITTLE_GROUP 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1: 1\nIRREPR#2: 1\nSG_SYMM: -y,x,z\n"
               "IRREPR#1: 1\nIRREPR#2: -1\nKVEC   0.0 0.0 0.0  GM\nATOM Fe Fe 0.1 0.2 0.3\n");
  const Result r = run("m", "m");
  EXPECT_NE(r.status, 0);
  const std::string w = " => Warning! no returning vector found for atom at:  -0.1000 -0.2000  0.3000\n";
  EXPECT_NE(r.console.find(w), std::string::npos) << r.console;
  EXPECT_NE(r.bsr.find(w + " subsequent calculations are wrong!!!\n => Check the list of atoms in your input file!\n"),
            std::string::npos);
  EXPECT_NE(r.bsr.find("       Sk(2): "), std::string::npos) << "no basis functions after the warning";
  EXPECT_NE(r.zdvr.find(" ----- End-of-block of lines for PCR"), std::string::npos);
}

// 251 one-atom sites: the site list reports the limit and no site is analysed.
TEST_F(Kirenza, TooManySites) {
  std::string in = "SPGR  P 1\nKVEC   0 0 0  GM\n";
  for (int i = 0; i < 251; ++i) in += "ATOM A" + std::to_string(i) + " Fe " + std::to_string(i * 0.003) + " 0 0\n";
  put("many.smb", in);
  const Result r = run("many", "many");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.bsr.find(" => No. of sites:  251\n \n => Too many sites! Diminish the input number of atoms!\n"
                       " => The number of sites is limited to: 250\n"),
            std::string::npos)
      << r.bsr;
  const std::string m = " => Calculation of basis functions omitted ... too many atoms given! \n";
  EXPECT_NE(r.console.find(m), std::string::npos) << r.console;
  EXPECT_NE(r.bsr.find(m), std::string::npos);
  EXPECT_EQ(r.bsr.find("CALCULATIONS FOR SITE"), std::string::npos);
}

// A function is divided by its smallest real or imaginary part above 0.01,
// by its largest when all are smaller, and a null one stays null.
TEST(BasisFunctions, NormalisedOnTheirSmallestPart) {
  using C = std::complex<float>;
  struct Case {
    const char* what;
    std::vector<C> in, out;
  } cases[] = {
      {"real", {C(2, 0), C(-4, 0), C(0, 0)}, {C(1, 0), C(-2, 0), C(0, 0)}},
      {"imaginary smallest", {C(0.5f, 0), C(0, -0.25f), C(0.005f, 0)}, {C(2, 0), C(0, -1), C(0.02f, 0)}},
      {"all below 0.01", {C(0.004f, 0), C(-0.008f, 0), C(0, 0)}, {C(0.5f, 0), C(-1, 0), C(0, 0)}},
      {"null", {C(0, 0), C(0, 0), C(0, 0)}, {C(0, 0), C(0, 0), C(0, 0)}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<C>> basis{c.in};
    TELK_Representations::site_detail::normalise_basis_functions(basis);
    for (std::size_t q = 0; q < c.out.size(); ++q) {
      EXPECT_NEAR(basis[0][q].real(), c.out[q].real(), 1e-6) << c.what << ' ' << q;
      EXPECT_NEAR(basis[0][q].imag(), c.out[q].imag(), 1e-6) << c.what << ' ' << q;
    }
  }
}

}  // namespace
