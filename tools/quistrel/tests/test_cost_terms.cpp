// Cost lines, the cost terms on the worked numbers, and the result files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "tools/quistrel/quistrel.h"

namespace Q = TELK_Quistrel;
namespace RC = TELK_Refinement_Codes;

namespace {

// Returns the whole file as one string. A file that cannot be opened gives an empty string, which
// then fails the checks on its content.
std::string slurp(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the run's input lines and keeps the separate count in step with them.
void set_lines(Q::Quistrel_Run& r, const std::vector<std::string>& l) {
  r.Lines.line = l;
  r.Lines.nlines = static_cast<int>(l.size());
}

Q::Quistrel_Run rutile_run() {
  Q::Quistrel_Run r;
  // A name of this process's own: the tests run side by side in one folder.
  const std::string name = "terms_rutile_" + std::to_string(::getpid()) + ".tkr";
  {
    // The inner block closes the stream, so that the text is on disk before the reader opens the
    // file.
    std::ofstream f(name);
    f << "TITLE Rutile\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
         "Atom Ti1 Ti+4 0.0 0.0 0.0 0.42 0.125\nAtom O1  O-2  0.3051 0.3051 0.0 0.60 0.25\n";
  }
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure(name, r.Cell, r.SpG, r.Atoms, &mode);
  std::remove(name.c_str());
  return r;
}

}  // namespace

TEST(CostLines, SelectionsAndWeights) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::pair<int, float>> weights;  // active terms and their weights
  };
  // Weights are divided by their sum, so 2 and 1 become 2/3 and 1/3, and a missing weight counts
  // as 1. In the third case the second opti line replaces the first: the f2obs term is gone and
  // the weights are 1/4 and 3/4.
  const std::vector<Case> cases = {
      {{"OPTIMIZE fobs-fcal 2.0 dis-restr 1.0"}, {{1, 2.0f / 3}, {2, 1.0f / 3}}},
      {{"optimize fobs-fcal"}, {{1, 1.0f}}},
      {{"opti f2obs-f2cal 1", "opti ang-restr 1 tor-restr 3"}, {{3, 0.25f}, {4, 0.75f}}},
      {{"opti powder_wprofile 3 powder_profile 1"}, {{10, 0.25f}, {11, 0.75f}}},
      {{"", "# comment", "! note", "OPTI dis-restr"}, {{2, 1.0f}}},
  };
  for (const auto& c : cases) {
    Q::Quistrel_Run r = rutile_run();
    set_lines(r, c.lines);
    Q::Readn_Set_CostFunctPars(r);
    ASSERT_FALSE(r.Cost.Cost_Error) << r.Cost.Cost_Error_Message;
    // Counting the active terms also catches a term that was switched on without being listed in
    // the case.
    int n_active = 0;
    for (int k = 0; k < 12; ++k) n_active += r.Cost.Cost_Active[k];
    EXPECT_EQ(n_active, static_cast<int>(c.weights.size())) << c.lines.back();
    for (const auto& [k, w] : c.weights) {
      EXPECT_EQ(r.Cost.Cost_Active[k], 1) << c.lines.back() << " term " << k;
      EXPECT_NEAR(r.Cost.Cost_Weight[k], w, 1e-6) << c.lines.back() << " term " << k;
    }
  }
}

TEST(CostLines, BondValenceCoulombAndCoordination) {
  Q::Quistrel_Run r = rutile_run();
  // One keyword takes two weights, which are normalised together and stored for terms 5 and 6,
  // although only term 6 is flagged active.
  set_lines(r, {"opti bvs_coulomb 2 1", "radiation x-rays", "wave 1.5406", "dmax 3.0",
                "damin O O 2.5 6", "damin O 2.5"});
  std::ostringstream out;
  std::istringstream in;
  TELK_Messages::Console::Set_Console(&out, &in);
  Q::Readn_Set_CostFunctPars(r);
  // The console is detached before the first ASSERT, because an early return would otherwise leave
  // it pointing at destroyed local streams.
  TELK_Messages::Console::Set_Console(nullptr, nullptr);
  ASSERT_FALSE(r.Cost.Cost_Error) << r.Cost.Cost_Error_Message;
  EXPECT_EQ(r.Cost.Cost_Active[5], 0);
  EXPECT_EQ(r.Cost.Cost_Active[6], 1);
  EXPECT_NEAR(r.Cost.Cost_Weight[5], 2.0f / 3, 1e-6);
  EXPECT_NEAR(r.Cost.Cost_Weight[6], 1.0f / 3, 1e-6);
  EXPECT_EQ(r.Cost.Radiation_Kind, "XRA");
  EXPECT_FLOAT_EQ(r.Cost.Wavelength, 1.5406f);
  EXPECT_FLOAT_EQ(r.Cost.Dmax_Coordination, 3.0f);
  // "damin O 2.5" lacks its second species. It is dropped with a console message and does not
  // raise the cost error.
  ASSERT_EQ(r.Cost.Anti_Bump_List.size(), 1u);
  EXPECT_NE(out.str().find("some anti-bump relations are badly written"), std::string::npos);
  std::ostringstream rep;
  Q::Write_Cost_Functions(r, rep);
  EXPECT_NE(rep.str().find("C5=Sum{|q-BVS|/tot_Atoms}}, with weight:   0.6667"), std::string::npos) << rep.str();
  EXPECT_NE(rep.str().find("C6=Sum{qi qj/dij},          with weight:   0.3333"), std::string::npos);

  // Coordination: off before its "coor" line, on after it; alone it is refused.
  Q::Quistrel_Run a = rutile_run();
  // The lines are read in order: coordination is requested before its own line has been seen, so
  // it stays off while bond-valence keeps the selection valid.
  set_lines(a, {"opti coordination bond-valence", "coordination 6 3"});
  Q::Readn_Set_CostFunctPars(a);
  EXPECT_EQ(a.Cost.Cost_Active[8], 0);
  Q::Quistrel_Run b = rutile_run();
  set_lines(b, {"coordination 6 3", "opti coordination bond-valence"});
  Q::Readn_Set_CostFunctPars(b);
  EXPECT_EQ(b.Cost.Cost_Active[8], 1);
  EXPECT_NEAR(b.Cost.Coordination_Norm, 100.0f / 9.0f, 1e-4);
  Q::Quistrel_Run c = rutile_run();
  set_lines(c, {"coordination 6 3", "opti coordination"});
  Q::Readn_Set_CostFunctPars(c);
  EXPECT_TRUE(c.Cost.Cost_Error);
  EXPECT_NE(c.Cost.Cost_Error_Message.find("Coordination"), std::string::npos);
}

TEST(CostTerms, WorkedNumbers) {
  Q::Quistrel_Run r;
  r.Obs.Reflex.NRef = 2;
  r.Obs.Reflex.Ref.resize(2);
  r.Obs.Reflex.Ref[0].Fobs = 10;
  r.Obs.Reflex.Ref[0].Fc = 1;
  r.Obs.Reflex.Ref[1].Fobs = 20;
  r.Obs.Reflex.Ref[1].Fc = 3;
  r.Obs.Obs_Sum = 30;
  float v = 0;
  Q::Term_Fobs_Fcal(r, v);
  // The scale is 30 / (1 + 3) = 7.5, so the calculated values are 7.5 and 22.5. The differences
  // 2.5 + 2.5 over 30 give 16.6667 percent.
  EXPECT_NEAR(v, 16.6667f, 1e-3);
  EXPECT_FLOAT_EQ(r.Obs.Scale_Factor, 7.5f);
  // All calculated moduli zero: scale 1, value 100.
  r.Obs.Reflex.Ref[0].Fc = r.Obs.Reflex.Ref[1].Fc = 0;
  Q::Term_F2obs_F2cal(r, v);
  EXPECT_FLOAT_EQ(v, 100.0f);
  EXPECT_FLOAT_EQ(r.Obs.Scale_Factor, 1.0f);
  // No observed sum gives a finite value, never NaN.
  r.Obs.Obs_Sum = 0;
  Q::Term_Fobs_Fcal(r, v);
  EXPECT_TRUE(std::isfinite(v));

  // Profile: two points, one reflection each.
  r.Obs.Reflex.Ref[0].Fc = 1;
  r.Obs.Reflex.Ref[1].Fc = 2;
  auto& P = r.Obs.Profile;
  P.Points.resize(2);
  for (int i = 0; i < 2; ++i) {
    P.Points[i].nref = 1;
    // first and last are reflection numbers counted from 1, so point 0 refers to Ref[0].
    P.Points[i].first = P.Points[i].last = i + 1;
    P.Points[i].contrib = {1.0f};
    P.Points[i].var = 4.0f;
  }
  P.Points[0].yobs = 10;
  P.Points[1].yobs = 30;
  P.Npoints = 2;
  P.Yobs_Sum = 40;
  P.Mean_Variance = 4;
  Q::Term_Powder_Profile(r, v);
  // The squared moduli 1 and 4 add up to 5, and the scale is 40 / 5 = 8. The profile is 8 and 32
  // against 10 and 30, so the value is 4 / 40 = 10 percent.
  EXPECT_NEAR(v, 10.0f, 1e-5);
  EXPECT_FLOAT_EQ(P.Points[0].ycalc, 8.0f);
  EXPECT_FLOAT_EQ(P.Points[1].ycalc, 32.0f);
  // The profile scale has no floor: tiny moduli scale up to the same profile.
  r.Obs.Reflex.Ref[0].Fc = 1e-5f;
  r.Obs.Reflex.Ref[1].Fc = 2e-5f;
  Q::Term_Powder_Profile(r, v);
  EXPECT_NEAR(v, 10.0f, 1e-3);
  EXPECT_NEAR(P.Points[1].ycalc, 32.0f, 1e-3);
  r.Obs.Reflex.Ref[0].Fc = 1;
  r.Obs.Reflex.Ref[1].Fc = 2;
  RC::Allocate_Refinable_Parameters(1);
  // With one refinable parameter, two points leave a divisor of 1. The weighted squares are 4/4 +
  // 4/4 = 2, which is the value expected below.
  RC::Refinable_Count = 1;
  r.Obs.Weight_Given = true;
  r.Obs.Weight_Code = 0;
  Q::Term_Powder_Profile(r, v);
  EXPECT_NEAR(v, 2.0f, 1e-5);
  // A point beyond the reflection list reads nothing past it.
  P.Points[1].first = P.Points[1].last = 7;
  Q::Term_Powder_Profile(r, v);
  EXPECT_TRUE(std::isfinite(v));
  // The count is global and would otherwise change the divisor in later tests.
  RC::Refinable_Count = 0;
}

TEST(CostTerms, DistanceRestraintAndAntiBump) {
  Q::Quistrel_Run r = rutile_run();
  RC::Distance_Restraints.assign(1, {});
  RC::Distance_Restraint_Count = 1;
  auto& d = RC::Distance_Restraints[0];
  d.Target = 2.00f;
  d.Sigma = 0.02f;
  // Atom numbers count from 1: titanium at the origin and oxygen at (0.3051, 0.3051, 0).
  d.Atoms = {1, 2};
  d.Sym_Codes[0] = "";
  float v = 0;
  Q::Term_Dis_Restr(r, v);
  const float dist = d.Calculated;
  EXPECT_NEAR(dist, 4.593f * 0.3051f * std::sqrt(2.0f), 1e-4);
  // The distance is about 1.982, so the term is (0.018 / 0.02)^2, about 0.83. The unrounded
  // distance is used because the small sigma magnifies rounding.
  EXPECT_NEAR(v, (2.0f - dist) * (2.0f - dist) / 0.0004f, 1e-2);
  // An atom no restraint names: the stored value stands.
  d.Calculated = 2.04f;
  Q::Term_Dis_Restr_Atom(r, {7}, v);
  EXPECT_NEAR(v, 4.0f, 1e-3);
  // Restraints live in global lists, so list and count are both cleared for the tests that follow.
  RC::Distance_Restraints.clear();
  RC::Distance_Restraint_Count = 0;

  // Two oxygen atoms 2.0 apart, each the other's only neighbour.
  r.Cost.BV.Num_Atoms = 2;
  r.Cost.BV.Atoms = r.Atoms.Atoms;
  r.Cost.BV.Atoms[0].Chem_Symbol = "O";
  r.Cost.BV.Atoms[1].Chem_Symbol = "O";
  r.Cost.Anti_Bump_List = {{"O ", "O ", 2.5f, 6}};
  // The global neighbour table is filled by hand in place of a geometry calculation. Its atom
  // numbers also count from 1.
  auto& C = TELK_Geometry_Calc::Coordination_Info;
  C.Coord_Count = {1, 1};
  C.Neighbour_Atom = {{2}, {1}};
  C.Neighbour_Dist = {{2.0f}, {2.0f}};
  Q::Term_Anti_Bump(r, v);
  // The pair is counted once from each side: 2 * (2.5 / 2.0)^6, about 7.63.
  EXPECT_NEAR(v, 2.0 * std::pow(1.25, 6), 1e-3);
  C = {};
}

TEST(ResultFiles, ProfileVestaAndScene) {
  Q::Quistrel_Run r = rutile_run();
  r.Code = "files_case";
  r.Obs.Lambda_Obs = 1.5406f;
  r.Obs.Profile.Points.resize(2);
  // The fields are given by position: observed 120, calculated 100 and the abscissa 10.
  r.Obs.Profile.Points[0] = {120.0f, 100.0f, 0, 0, 10.0f, 0, 0, 0, {}};
  r.Obs.Profile.Points[1] = {5.0f, 150.0f, 0, 0, 11.0f, 0, 0, 0, {}};
  r.Obs.Reflex.NRef = 1;
  r.Obs.Reflex.Ref.resize(1);
  r.Obs.Reflex.Ref[0].H = {1, 0, -2};
  r.Obs.Positions = {12.3456f};
  Q::Write_Profile_Prf(r);
  const auto prf = text::split_lines(slurp("files_case.prf"));
  // Four heading lines, two points and one reflection.
  ASSERT_EQ(prf.size(), 7u);
  // The maximum 150 is the calculated value of the second point, so the difference is 20 - 37.5 =
  // -17.5. The last column is a quarter of the smallest observed value, 5, with its sign reversed.
  EXPECT_EQ(prf[4], "     10.0000\t 120.000\t 100.000\t -17.500\t  -1.250");
  EXPECT_EQ(prf[6], "     12.3456\t        \t        \t        \t        \t       0\t(  1  0 -2)\t  0  1");
  // Without a position in the file it follows from sin(theta)/lambda.
  r.Obs.Positions = {0.0f};
  r.Obs.Reflex.Ref[0].S = 0.2f;
  Q::Write_Profile_Prf(r);
  const auto prf2 = text::split_lines(slurp("files_case.prf"));
  ASSERT_EQ(prf2.size(), 7u);
  EXPECT_NEAR(std::stof(prf2[6].substr(0, 12)), 2.0 * std::asin(0.2 * 1.5406) * 180.0 / M_PI, 1e-3);

  r.Scene_Commands = "conn Fe O 0.0 2.2; poly Fe; box -0.5 1.5 0 1 0 1 ";
  ASSERT_TRUE(Q::Write_Vesta_Import_File(r));
  const std::string vesta = slurp("files_case.vesta");
  // The bond line ends in 1 because the poly command names Fe, the first species of this bond.
  EXPECT_NE(vesta.find("  1  Fe O 0.0 2.2  0  1  1  0  1\n"), std::string::npos) << vesta;
  EXPECT_NE(vesta.find("POLYS  1\n"), std::string::npos);
  EXPECT_NE(vesta.find("IMPORT_STRUCTURE\nfiles_case_gen.cif\n"), std::string::npos);
  EXPECT_NE(vesta.find("BOUND\n -0.5 1.5 0 1 0 1\n"), std::string::npos) << vesta;
  EXPECT_NE(vesta.find("TITLE\n   file generated by Quistrel\n"), std::string::npos) << vesta;

  // More commands than pieces: the first ones are held.
  std::string many;
  // The closing semicolon adds an empty piece to the 40 commands; the limit of 30 must cut this
  // longer list.
  for (int i = 0; i < 40; ++i) many += "conn O O 0 " + std::to_string(i) + ";";
  EXPECT_EQ(Q::Split_Commands(many, 30).size(), 30u);
  EXPECT_EQ(Q::Split_Commands("a;b", 30), (std::vector<std::string>{"a", "b"}));

  // The scene shows the configuration passed; the run's atoms stay as they were.
  RC::Init_Refinement_Codes(&r.Atoms);
  RC::Allocate_Refinable_Parameters(22);
  RC::Refinable_Count = 0;
  set_lines(r, {"vary xyz O1 0 1 0.1 0"});
  RC::Read_Refinement_Codes_File(r.Lines, 1, 1, r.Atoms, &r.SpG);
  // Oxygen lies at x, x, 0, so "vary xyz" leaves a single free parameter that drives both x and y.
  ASSERT_EQ(RC::Refinable_Count, 1);
  TELK_Simulated_Annealing::Vec80 conf{};
  conf[0] = 0.2f;
  // File name and commands arrive in one string; the extension marks where the name ends.
  Q::Write_YKVX(r, "files_case.ykvx  cell on;  axes ", conf);
  EXPECT_FLOAT_EQ(r.Atoms.Atoms[1].Coord[0], 0.3051f);
  // The writer borrows the global values to place its copied atoms, so they must hold the old
  // value again after the call.
  EXPECT_FLOAT_EQ(RC::Refinable_Values[0], 0.3051f);
  RC::Refinable_Count = 0;
  const auto y = text::split_lines(slurp("files_case.ykvx"));
  ASSERT_GE(y.size(), 6u);
  EXPECT_NE(y[5].find("     0.20000     0.20000     0.00000"), std::string::npos) << y[5];
  ASSERT_GE(y.size(), 8u);
  EXPECT_EQ(y[0], "TITLE  YKVX-file generated with Write_YKVX");
  EXPECT_EQ(y[1].rfind("SPACEG P 42/m n m", 0), 0u);
  EXPECT_EQ(y[y.size() - 3], "cell on");
  EXPECT_EQ(y[y.size() - 2], "axes");
  EXPECT_EQ(y.back(), "!");
}

TEST(ObservationReaders, IntegratedIntensityFilesAndClusters) {
  Q::Quistrel_Run r = rutile_run();
  {
    std::ofstream f("empty.int");
    f << "title\nformat\n 1.5406 0 0\n";
  }
  Q::Read_Observed_Reflections(r, "empty.int", true);
  // A file with only its three heading lines is valid: no reflections, no error, and the
  // wavelength is still taken from the third line.
  EXPECT_FALSE(r.Obs.Read_Error);
  EXPECT_EQ(r.Obs.Reflex.NRef, 0);
  EXPECT_EQ(r.Obs.Obs_Sum, 0.0);
  EXPECT_FLOAT_EQ(r.Obs.Lambda_Obs, 1.5406f);
  {
    std::ofstream f("two.int");
    f << "title\nformat\n 1.5406 0 0\n 1 1 0 -3.0 1.0 0 0 0 27.4\n 1 0 1 12.0 1.0 0 0 0 36.1\n";
  }
  Q::Read_Observed_Reflections(r, "two.int", true);
  ASSERT_EQ(r.Obs.Reflex.NRef, 2);
  EXPECT_FLOAT_EQ(r.Obs.Reflex.Ref[0].Fobs, 1e-5f);  // negative intensities kept just above 0
  EXPECT_FLOAT_EQ(r.Obs.Positions[1], 36.1f);        // file order, with the file's angles
  // S is computed from half the angle in the file: sin(36.1 / 2) over the wavelength.
  EXPECT_NEAR(r.Obs.Reflex.Ref[1].S, std::sin(18.05 * M_PI / 180.0) / 1.5406, 1e-5);
  // Clusters: the last one, without its closing line, is lost; ".INT" has a header here.
  {
    std::ofstream f("clusters.INT");
    // A row with intensity 0 continues its cluster and the next non-zero one closes it. The first
    // two rows form one cluster of 12.3, and the third row is never closed.
    f << "t\nf\n 1.5406\n 1 0 0 0 0.5 1\n 0 1 0 12.3 0.8 1\n 1 1 0 0 0 1\n";
  }
  Q::Read_Observed_Clusters(r, "clusters.INT", true);
  ASSERT_FALSE(r.Obs.Read_Error);
  ASSERT_EQ(r.Obs.Obs.NObs, 1);
  EXPECT_EQ(r.Obs.Obs.Ob[0].Nref, 2);
  EXPECT_FLOAT_EQ(r.Obs.Obs.Ob[0].Gobs, 12.3f);
  EXPECT_FLOAT_EQ(r.Obs.Obs.Ob[0].SGobs, 0.8f);
  EXPECT_EQ(r.Obs.Reflex.NRef, 1);  // 1 0 0 and 0 1 0 are one reflection in 4/mmm
  // Both members refer to reflection 1, since the indices count from 1 and the two were merged by
  // symmetry.
  EXPECT_EQ(r.Obs.Obs.Ob[0].Ind[0], 1);
  EXPECT_EQ(r.Obs.Obs.Ob[0].Ind[1], 1);
  Q::Read_Observed_Reflections(r, "missing.hkl", true);
  EXPECT_TRUE(r.Obs.Read_Error);
  EXPECT_EQ(r.Obs.Read_Error_Message, "  Error opening the file: missing.hkl");
}
