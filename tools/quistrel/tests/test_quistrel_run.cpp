// The program end to end on structures solved from their own calculated
// intensities, the incremental cost against the full one, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "tools/quistrel/quistrel.h"

namespace Q = TELK_Quistrel;
namespace RC = TELK_Refinement_Codes;
namespace SF = TELK_Structure_Factors;
namespace fs = std::filesystem;

namespace {

// The stream closes when the function returns, so the text is complete on disk before a run reads
// it; an existing file is cut to nothing first.
void write(const std::string& f, const std::string& text) {
  std::ofstream o(f);
  o << text;
}

// A file that cannot be opened gives an empty string, which makes a later search for a phrase or a
// comparison with known text fail.
std::string slurp(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The calculated F squared of the true structure in `tkr` as an observed
// reflection file, every h k l of sin(theta)/lambda <= smax.
void own_intensities(const std::string& tkr, const std::string& hkl, const std::string& radiation, float smax) {
  // The helper is void because the ASSERT macros return from the function they stand in. Such a
  // return leaves only this helper, not the test that called it.
  Q::Quistrel_Run g;
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure(tkr, g.Cell, g.SpG, g.Atoms, &mode);
  ASSERT_FALSE(TELK_Structure_Files::Err_XtalFile) << TELK_Structure_Files::Err_XtalFile_Mess;
  {
    // The inner block closes all_hkl.tmp before Read_Observed_Reflections opens it; without it the
    // last lines could still sit in the stream's buffer.
    std::ofstream o("all_hkl.tmp");
    // An index cannot exceed 2 * axis * smax, so 12 cuts nothing here: the rutile cell at 0.6
    // gives 2 * 4.593 * 0.6 = 5.5, the walk cell at 0.4 gives 2 * 5.4 * 0.4 = 4.3. A larger cell
    // or smax needs this checked again.
    const int m = 12;
    for (int h = 0; h <= m; ++h)
      for (int k = -m; k <= m; ++k)
        for (int l = -m; l <= m; ++l) {
          // The origin has s = 0 and would pass the smax test, though it is no measurable
          // reflection.
          if (h == 0 && k == 0 && l == 0) continue;
          const float s = TELK_Reflections_Utilities::Hs_I({h, k, l}, g.Cell);
          // Just the indices count here: the 1.0 and 0.1 fill the columns the reader expects, and
          // the output below takes its intensities from Fc.
          if (s <= smax) o << h << " " << k << " " << l << " 1.0 0.1\n";
        }
  }
  Q::Read_Observed_Reflections(g, "all_hkl.tmp", true);
  SF::Init_Structure_Factors(g.Obs.Reflex, g.Atoms, g.SpG, radiation, 1.5406f);
  SF::Calc_Structure_Factors(g.Atoms, g.SpG, g.Obs.Reflex, radiation, 1.5406f);
  ASSERT_FALSE(SF::SF_Error) << SF::SF_Error_Mess;
  std::ofstream o(hkl);
  for (const auto& r : g.Obs.Reflex.Ref) {
    const float f2 = r.Fc * r.Fc;
    // The sigma is one per cent of F squared plus 0.01, so that an absent reflection still has a
    // sigma above zero: 0 gives 0.01, 100 gives 1.01.
    o << r.H[0] << " " << r.H[1] << " " << r.H[2] << " " << f2 << " " << 0.01f * f2 + 0.01f << "\n";
  }
}

// Stands in for the terminal of one run. A default `in` is already at its end, so a run that
// prompts without prepared text meets end of input instead of waiting.
struct Console {
  std::ostringstream out;
  std::istringstream in;
};

// The arguments begin with the code of the structure, without a program name in front; the tests
// pass it both with and without ".tkr".
int run(const std::vector<std::string>& args, Console& c) { return Q::Run_Quistrel(args, c.out, c.in); }

// The last number of each atom line equals the multiplicity of its site over the 16 of the general
// position: 2/16 = 0.125 for Ti1, 4/16 = 0.25 for O1.
const char* kRutile =
    "TITLE Rutile\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti1 Ti 0.0 0.0 0.0 0.42 0.125\nAtom O1  O  0.3051 0.3051 0.0 0.60 0.25\n";

// `atom` counts from 1. EXPECT is used because ASSERT cannot stand in a function that returns a
// value. A list that is too short gives -1, which fails the callers' checks: the nearer of x and
// 1-x is then still 1.3 away from 0.3051.
float atom_x(const std::string& tkr, int atom) {
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystallographic_Symmetry::Space_Group_Type g;
  TELK_Atoms::Atom_List_Type a;
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure(tkr, c, g, a, &mode);
  EXPECT_FALSE(TELK_Structure_Files::Err_XtalFile) << tkr << ": " << TELK_Structure_Files::Err_XtalFile_Mess;
  return a.Natoms >= atom ? a.Atoms[static_cast<std::size_t>(atom - 1)].Coord[0] : -1.0f;
}

}  // namespace

TEST(QuistrelRun, RutileFromItsOwnIntensitiesOneAndThreeConfigurations) {
  write("rutile_true.tkr", kRutile);
  own_intensities("rutile_true.tkr", "rutile.hkl", "NUC", 0.6f);
  // Shared by both runs; just the ALGOR_T line added in the loop differs, in its count of
  // configurations.
  const std::string body = std::string(kRutile) +
                           "vary xyz O1 0 1 0.05 0\nOPTIMIZE F2obs-F2cal 1.0\nHKL-OBS rutile.hkl\n"
                           "YKVX_CMD  cell on ! shown\nSIM_ANN\nCOSTNAM  rutile F2\nTEMPARM 3 0.8 20\n"
                           "SEEDVAL 31\n";
  for (int nconf : {1, 3}) {
    // The code names every output, so separate codes keep the files of the two runs apart for the
    // checks after the loop.
    const std::string code = nconf == 1 ? "rutile_one" : "rutile_three";
    write(code + ".tkr", body + "ALGOR_T 0 " + std::to_string(nconf) + " 40 4 0.01\n");
    Console c;
    ASSERT_EQ(run({code + ".tkr"}, c), 0) << c.out.str();
    const std::string out = slurp(code + ".out");
    EXPECT_NE(out.find("Q U I S T R E L"), std::string::npos);
    EXPECT_NE(out.find(" => Seed of the random generator: 31"), std::string::npos);
    EXPECT_NE(c.out.str().find(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES"), std::string::npos);
    const float x = atom_x(code + "_sol.tkr", 2);  // x x 0 or its image 1-x 1-x 0
    // Taking the smaller distance accepts either image: x = 0.6949 is 0.3898 from the true value
    // directly, but 1 - 0.6949 - 0.3051 = 0.
    EXPECT_NEAR(std::min(std::fabs(x - 0.3051f), std::fabs(1.0f - x - 0.3051f)), 0.0f, 2e-3) << x;
    if (nconf == 3) {
      // With several configurations each one leaves its own solution, numbered from 01, beside the
      // best one in _sol.tkr.
      for (const char* s : {"_sol01.tkr", "_sol02.tkr", "_sol03.tkr"}) EXPECT_TRUE(fs::exists(code + s)) << s;
    }
    EXPECT_TRUE(fs::exists(code + "_gen.cif"));
    EXPECT_TRUE(fs::exists(code + ".vesta"));
    const std::string scene = slurp(code + ".ykvx");
    // The command must reach the scene without its "! shown" remark and without the blanks before
    // it.
    EXPECT_NE(scene.find("\ncell on\n!\n"), std::string::npos) << scene;
    EXPECT_NE(scene.find("\nSPACEG P 42/m n m\nCELL "), std::string::npos) << scene;
    // The reflection reader names the unit it takes.
    EXPECT_NE(c.out.str().find("  Logical unit "), std::string::npos);
    // The final agreement of the best structure, in per cent.
    const auto fpos = out.find("Final Cost:");
    // This must stop the test before the number is read: npos + 11 wraps round to 10 and would
    // read unrelated text.
    ASSERT_NE(fpos, std::string::npos);
    // "Final Cost:" is 11 characters long, so the slice starts right behind the colon; stof skips
    // leading blanks and stops after the number.
    EXPECT_LT(std::stof(out.substr(fpos + 11, 12)), 0.1f);
  }
  // The same seed repeats the run.
  const std::string first = slurp("rutile_one_sol.tkr");
  Console c;
  // The rerun writes over rutile_one_sol.tkr, which is why its text was kept in `first`
  // beforehand.
  ASSERT_EQ(run({"rutile_one"}, c), 0);
  EXPECT_EQ(slurp("rutile_one_sol.tkr"), first);
}

// Combined_Cost and Combined_Cost_Full get the same vector after each single-parameter move and
// must agree. Moves are never taken back, so the walk drifts far from the true structure and
// covers poor geometries as well as good ones.
TEST(QuistrelRun, IncrementalCostEqualsFullCostAlongAWalk) {
  // Four atoms in P 1, O1 and O2 tied through EQUAL; every term that has an
  // incremental path is on.
  const std::string cell = "Cell 5.0 5.2 5.4 90 95 90\nSpgr P 1\n";
  const std::string atoms =
      "Atom Si1 Si+4 0.10 0.12 0.15 0.5 1.0\nAtom O1 O-2 0.40 0.20 0.10 0.8 1.0\n"
      "Atom O2 O-2 0.15 0.45 0.30 0.8 1.0\nAtom O3 O-2 0.05 0.10 0.47 0.8 1.0\n";
  write("walk_true.tkr", "TITLE walk\n" + cell + atoms);
  own_intensities("walk_true.tkr", "walk.hkl", "NUC", 0.4f);
  write("walk.tkr", "TITLE walk\n" + cell + atoms +
                        "vary xyz Si1 O1 O2 O3 0 1 0.05 1\nequal X_O1 X_O2\n"
                        "DFIX 1.62 0.02 Si1 O1 Si1 O2 Si1 O3\nAFIX 109.5 2.0 O1 Si1 O2\nTFIX 60 5 O1 Si1 O2 O3\n"
                        "damin O O 2.5 6\ncoordination 4 2 2 2\nOPTIMIZE F2obs-F2cal 1 dis-restr 1 ang-restr 1 "
                        "tor-restr 1 bond-valence 1 bvs_coulomb 1 0.01 coordination 1 anti_bump 1\nHKL-OBS walk.hkl\n");
  Console c;
  // Prepare_Run is called directly here, not through Run_Quistrel, so the test itself has to
  // direct the messages into c.
  TELK_Messages::Console::Set_Console(&c.out, &c.in);
  Q::Quistrel_Run r;
  r.Code = "walk";
  ASSERT_EQ(Q::Prepare_Run(r), 0) << c.out.str();
  ASSERT_GE(RC::Refinable_Count, 8);
  bool tied = false;
  for (const auto& p : r.Parameter_Atoms) tied = tied || p.size() > 1;
  // Without a parameter that moves more than one atom, the walk would pass without having tried
  // the EQUAL case at all.
  ASSERT_TRUE(tied);
  TELK_Simulated_Annealing::Vec80 v{};
  for (int i = 0; i < RC::Refinable_Count; ++i) v[i] = RC::Refinable_Values[static_cast<std::size_t>(i)];
  // A fixed seed makes the moves the same at each run, so a reported worst move can be found
  // again.
  std::mt19937 gen(5);
  // Both ends of this distribution are included, hence the - 1.
  std::uniform_int_distribution<int> pick(0, RC::Refinable_Count - 1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  float inc = 0, full = 0;
  // One cost at the starting values comes first, so that the first move already differs from an
  // evaluated vector in one parameter.
  Q::Combined_Cost(r, v, full);
  int worst = 0;
  float worst_diff = 0;
  for (int move = 0; move < 10000; ++move) {
    const int j = pick(gen);
    v[j] = u(gen);
    const long long before = r.Evaluations;
    Q::Combined_Cost(r, v, inc);
    Q::Combined_Cost_Full(r, v, full);
    // Each of the two calls has to count as one evaluation.
    ASSERT_EQ(r.Evaluations, before + 2);
    // The difference is relative for costs above 1 and absolute below, so a cost near zero does
    // not blow it up: 200 against 200.01 gives 5e-5, and so does 0.01 against 0.01005.
    const float diff = std::fabs(inc - full) / std::max(1.0f, std::fabs(full));
    if (diff > worst_diff) {
      worst_diff = diff;
      worst = move;
    }
  }
  EXPECT_LT(worst_diff, 1e-4f) << "move " << worst;
  // c.out and c.in end with this test, so the console may not keep their addresses.
  TELK_Messages::Console::Set_Console(nullptr, nullptr);
}

TEST(QuistrelRun, BadInputIsRefusedAndReplacesNothing) {
  write("bad_true.tkr", kRutile);
  own_intensities("bad_true.tkr", "bad.hkl", "NUC", 0.5f);
  // A valid annealing part, so that a case using it is refused for the fault in its other lines.
  const std::string ok_block = "SIM_ANN\nTEMPARM 3 0.8 2\nALGOR_T 0 1 10 2 0.01\n";
  std::string many_atoms = "TITLE many\nCell 10 10 10 90 90 90\nSpgr P 1\n";
  std::string labels;
  // 27 atoms with three coordinates each make 81 parameters, the count the bad_81 case needs to be
  // refused.
  for (int i = 0; i < 27; ++i) {
    many_atoms += "Atom C" + std::to_string(i + 1) + " C 0." + std::to_string(10 + i) + " 0.2 0.3 1.0 1.0\n";
    labels += " C" + std::to_string(i + 1);
  }
  // `name` is the code of the run, `tkr` the input text, with "" for no file at all, and `message`
  // a piece of text the console must show.
  struct Case {
    std::string name, tkr, message;
  };
  const std::string head = std::string(kRutile) + "vary xyz O1 0 1 0.05 0\n";
  std::string spgr = head;
  // 10 is the length of "P 42/m n m"; a different symbol in kRutile needs both changed.
  spgr.replace(spgr.find("P 42/m n m"), 10, "Q 9 zz");
  std::string binary(900, '\0');
  // 37 is odd, so each stretch of 256 bytes runs through every byte value once, zero bytes and
  // line ends included; the first two are 11 and 48.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 37 + 11) % 256);
  const std::vector<Case> cases = {
      {"bad_none", "", "does'nt exist!"},
      {"bad_empty", "\n", "contains nothing"},
      {"bad_binary", binary, "bad_binary.tkr"},
      {"bad_spgr", spgr + ok_block, " => The space group Q 9 zz of bad_spgr.tkr is not known (line: Spgr Q 9 zz)"},
      {"bad_algor", head + "SIM_ANN\nTEMPARM 3 0.8 2\n", "Error in line: Algor_T"},
      {"bad_81", many_atoms + "vary xyz" + labels + " 0 1 0.1 0\n" + ok_block,
       "Too many parameters"},
      {"bad_conf", head + "SIM_ANN\nTEMPARM 3 0.8 2\nALGOR_T 0 31 10 2 0.01\n", "configurations"},
      {"bad_therm", head + "SIM_ANN\nTEMPARM 3 0.8 2\nALGOR_T 0 1 10 10 0.01\n", "num_therm"},
      {"bad_coord", head + "coordination 6 3\nOPTI coordination\n" + ok_block, "Coordination cost requires"},
      {"bad_zero", head + "OPTI fobs-fcal\nHKL-OBS zero.hkl\n" + ok_block, "No observed intensity"},
      {"bad_points", head + "OPTI powder_wprofile\nHKL-OBS bad.hkl\nWEIGHT 0\nPROFILE-OBS one.spr\n" + ok_block,
       "points for 1 free parameters"},
      {"bad_nopar", std::string(kRutile) + "OPTI fobs-fcal\nHKL-OBS bad.hkl\n" + ok_block, "Zero parameters"},
  };
  // A profile with a single point, set against the single free parameter of O1 in bad_points.
  write("one.spr", "! Npoi Neff\n     1     1     0\n! h\n! h\n"
                   "     1     1     1     1      10.000       4.000       9.000       1.000      10.000\n"
                   "                              1.0000\n");
  write("zero.hkl", "1 1 0 0.0 1.0\n1 0 1 0.0 1.0\n");
  for (const auto& c : cases) {
    // The "\n" in the table only marks this case as having a file; what is written is a file of
    // length zero.
    if (c.name == "bad_empty") write(c.name + ".tkr", "");
    else if (!c.tkr.empty()) write(c.name + ".tkr", c.tkr);
    // Known text planted in both outputs shows a replacement as well as a removal, since a missing
    // file reads as "".
    write(c.name + "_sol.tkr", "earlier\n");
    write(c.name + ".out", "earlier\n");
    Console con;
    EXPECT_NE(run({c.name}, con), 0) << c.name << "\n" << con.out.str();
    EXPECT_NE(con.out.str().find(c.message), std::string::npos) << c.name << "\n" << con.out.str();
    EXPECT_EQ(slurp(c.name + "_sol.tkr"), "earlier\n") << c.name;
    // A stopped run replaces no log.
    EXPECT_EQ(slurp(c.name + ".out"), "earlier\n") << c.name;
  }
  // A named reflection or profile file that is missing switches its terms
  // off and the run goes on.
  for (const auto& [name, obs] : {std::pair{"gone_hkl", std::string("OPTI fobs-fcal\nHKL-OBS nothere.hkl\n")},
                                  std::pair{"gone_prf", std::string("OPTI powder_wprofile\nHKL-OBS bad.hkl\nPROFILE-OBS nothere.spr\n")}}) {
    write(std::string(name) + ".tkr", head + obs + ok_block);
    Console con;
    EXPECT_EQ(run({name}, con), 0) << name << "\n" << con.out.str();
    // `name` is a plain character pointer, so it is made a string to compare the text and not the
    // address.
    EXPECT_NE(con.out.str().find(std::string(name) == "gone_hkl" ? " => No hkl-file (or wrong name!) has been provided!"
                                                                  : " => No profile-file (or wrong name!) has been provided!"),
              std::string::npos)
        << con.out.str();
  }
  // A blank code at the prompt ends the program with no listing.
  Console con;
  con.in.str("   \n");
  EXPECT_EQ(run({}, con), 0);
  EXPECT_NE(con.out.str().find(" => Code of the file xx.tkr (give xx): "), std::string::npos);
  Console eof;
  // Here the prompt finds no line at all, unlike the blank line above; both ways end with code 0.
  EXPECT_EQ(run({}, eof), 0);
  EXPECT_NE(eof.out.str().find("End of input at the prompt"), std::string::npos);
}

TEST(QuistrelRun, BondValenceCoordinationAndContactsWithoutData) {
  // The oxygen starts at 0.20, away from the answer, and no reflection file is named, so the
  // geometry terms alone must move it.
  const std::string tkr =
      "TITLE Rutile bvs\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
      "Atom Ti1 Ti+4 0.0 0.0 0.0 0.42 0.125\nAtom O1  O-2  0.20 0.20 0.0 0.60 0.25\n"
      "vary xyz O1 0.1 0.45 0.05 0\ncoordination 6 3\ndamin O O 2.6 6\n"
      "OPTIMIZE bond-valence 1 coordination 0.5 anti_bump 0.2\nLOCAL_OPT\n"
      "SIM_ANN\nTEMPARM 2 0.8 10\nALGOR_T 0 2 30 3 0.01\nSEEDVAL 9\n";
  write("rutile_bvs.tkr", tkr);
  Console c;
  ASSERT_EQ(run({"rutile_bvs"}, c), 0) << c.out.str();
  const std::string out = slurp("rutile_bvs.out");
  EXPECT_NE(out.find("Anti-Bump relations:"), std::string::npos);
  EXPECT_NE(out.find("  Obs-Calc Coordination for Atom "), std::string::npos);
  EXPECT_NE(out.find("Cost(bond-valence)"), std::string::npos);
  // The bond-valence minimum of rutile is near its observed oxygen site.
  const float x = atom_x("rutile_bvs_sol.tkr", 2);
  // The upper limit 0.45 on x shuts out the image at 0.6949, so one direct comparison is enough.
  EXPECT_NEAR(x, 0.3051f, 0.03f);
}

TEST(QuistrelRun, RutileFromPowderClusters) {
  // Clusters of two reflections each: the first line of a cluster carries
  // G = 0, the second the sum of the two moduli.
  write("clu_true.tkr", kRutile);
  own_intensities("clu_true.tkr", "clu_f2.hkl", "NUC", 0.5f);
  std::ifstream in("clu_f2.hkl");
  std::ofstream out("clu.hkl");
  // Needed for its space group, by which equivalent reflections are recognised below.
  Q::Quistrel_Run g;
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure("clu_true.tkr", g.Cell, g.SpG, g.Atoms, &mode);
  std::vector<std::array<int, 3>> seen;
  std::string line;
  // A negative value means that no cluster is open. Moduli are never negative, so even a first
  // reflection of modulus 0 keeps its cluster open.
  float pending = -1.0f;
  int clusters = 0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    int h, k, l;
    float f2, s;
    w >> h >> k >> l >> f2 >> s;
    // One reflection of each set of equivalents, as a powder pattern has them.
    bool equivalent = false;
    for (const auto& e : seen) equivalent = equivalent || TELK_Reflections_Utilities::Hkl_EquivI({h, k, l}, e, g.SpG, true);
    if (equivalent) continue;
    seen.push_back({h, k, l});
    const float f = std::sqrt(std::max(f2, 0.0f));
    if (pending < 0.0f) {
      out << h << " " << k << " " << l << " 0.0 0.0 1\n";
      pending = f;
    } else {
      out << h << " " << k << " " << l << " " << pending + f + 1e-3f << " 0.1 1\n";
      pending = -1.0f;
      ++clusters;
    }
  }
  // Closing writes out the buffer; the run below reads clu.hkl while `out` is still in scope.
  out.close();
  ASSERT_GT(clusters, 5);
  write("rutile_clu.tkr", std::string(kRutile) +
                              "vary xyz O1 0 1 0.05 0\nOPTIMIZE fofc-powder 1\nHKL-OBS clu.hkl\n"
                              "SIM_ANN\nTEMPARM 3 0.8 20\nALGOR_T 0 2 40 4 0.01\nSEEDVAL 5\n");
  Console c;
  ASSERT_EQ(run({"rutile_clu"}, c), 0) << c.out.str();
  const std::string log = slurp("rutile_clu.out");
  EXPECT_NE(log.find("LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(NEUTRONS)"), std::string::npos);
  const auto rpos = log.find("R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} =");
  ASSERT_NE(rpos, std::string::npos);
  // The phrase is 46 characters long, so the slice also passes over the character behind the "=".
  EXPECT_LT(std::stof(log.substr(rpos + 47, 12)), 0.5f);
  const float x = atom_x("rutile_clu_sol.tkr", 2);
  EXPECT_NEAR(std::min(std::fabs(x - 0.3051f), std::fabs(1.0f - x - 0.3051f)), 0.0f, 3e-3) << x;
}
