// strafex end to end: the executable on small control files, its pattern
// file against the engine called directly, and the refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/strafex.h"

namespace {

using namespace Strafex_Control;

// A file that cannot be opened gives an empty string, not an error, so a check that some text is
// absent also passes when the file does not exist. Where that matters, the caller tests
// file_exists as well.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Tests call this after a Work_Dir has changed the current directory, so the data macro must hold
// a path that is valid from any directory.
std::string fixture(const std::string& name) { return slurp(std::string(TELK_TEST_DATA_DIR) + "/" + name); }

// A fresh directory for one test, entered; left on destruction.
struct Work_Dir {
  // Taken in the member initialiser, before the constructor body runs, because the body builds the
  // new path from it and the destructor returns to it. A Work_Dir made while another is alive
  // therefore nests below the first one's directory and leads back there.
  std::string old = platform::current_directory();
  explicit Work_Dir(const std::string& name) {
    const std::string dir = old + "/strafex_work/" + name;
    platform::make_directory(dir);
    // Outputs of an earlier run would otherwise satisfy the file_exists checks, or break those
    // that expect no file. Only these five names are cleared: a test that uses others, such as
    // model1.sadp or job_new.kwep, has to delete them itself.
    for (const char* f : {"model.kwep", "model1.out", "model1.dat", "model2.out", "screen.txt"})
      platform::delete_file(dir + "/" + f);
    platform::change_directory(dir);
  }
  // Runs on a failed ASSERT too, since that returns from the test body, so a failing test does not
  // leave the next one in the wrong directory.
  ~Work_Dir() { platform::change_directory(old); }
};

// Runs strafex on model.kwep (holding text) in the current directory.
platform::RunResult run_strafex(const std::string& text, std::string& screen) {
  // The outputs take their names from this one: model.kwep gives model1.out, model1.dat and
  // model1.sadp, the names the tests look for. The file stays in place afterwards, so the engine
  // can be run directly on the same input.
  platform::replace_file("model.kwep", text);
  const auto r = platform::run_program({STRAFEX_EXE, "model.kwep"}, "screen.txt");
  // Screen is replaced at each call, so a test with several runs must check it before the next
  // one.
  screen = slurp("screen.txt");
  return r;
}

// Splits a pattern file into its two heading lines, joined by a newline with none at the end, and
// the numbers after them. Reading stops at the first word that is not a number, so stray text
// shows up as a wrong count of values.
std::vector<float> dat_values(const std::string& text, std::string& header) {
  std::istringstream s(text);
  std::string l1, l2;
  std::getline(s, l1);
  std::getline(s, l2);
  header = l1 + "\n" + l2;
  std::vector<float> v;
  float x;
  while (s >> x) v.push_back(x);
  return v;
}

// The powder pattern from the engine called directly on the same file, with
// the noise drawn from the default seeds as the program draws it.
std::vector<float> engine_pattern(const std::string& file, std::vector<double>& mean) {
  static Strafex::Run run;
  std::ostringstream quiet;
  run.engine.out = &quiet;
  // Set by hand because the engine is called here without the program's own search for the
  // scattering-factor file, which depends on ZANDROVI.
  run.engine.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
  EXPECT_TRUE(Read_Kwep_File(file, run.model, quiet)) << quiet.str();
  // The order is fixed: the file fills the model, the model is copied into the engine, the engine
  // is prepared, and only then can GOSPEC compute the spectrum that the loop below reads from
  // brd_spc.
  Load_Model_Into_Engine(run.model, run.engine);
  EXPECT_TRUE(Strafex_Engine::Prepare_Engine(run.engine, file, nullptr)) << quiet.str();
  bool ok = true;
  Strafex_Engine::GOSPEC(run.engine, file, "x.dat", ok);
  EXPECT_TRUE(ok);
  // Each Poisson draw moves the generator on, so the seeds are reset just before the first draw
  // and the points are taken in ascending order. One extra draw or another order would change the
  // counts from there on.
  TELK_Random_Deviates::set_random_seeds_default();
  std::vector<float> v;
  for (int i = 0; i < run.engine.n_points; ++i) {
    // The noiseless intensity: a point where the spectrum is 0 has the mean Bckg_Level. It is
    // handed back beside the counts so that peaks and background can be checked without noise.
    mean.push_back(run.model.Bckg_Level + run.model.Scale_Factor * run.engine.brd_spc[i]);
    int d = 0;
    TELK_Random_Deviates::random_Poisson(static_cast<float>(mean.back()), d);
    v.push_back(static_cast<float>(d));
  }
  return v;
}

// Compares the program with the engine in two steps: first the wording and layout of the screen
// and the listing, then the pattern, point by point.
TEST(StrafexRun, PowderSimulationMatchesTheEngine) {
  Work_Dir w("powder");
  std::string screen;
  const auto r = run_strafex(fixture("close_packed.kwep"), screen);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find(" => 2Theta max, 2Theta min, stepsize: 100.00  20.00   0.05"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Writing the calculated Powder Pattern file: model1.dat"), std::string::npos) << screen;
  // The symmetry found, and its tolerance in six columns.
  EXPECT_NE(screen.find(" => Diffraction point symmetry is -3M\n    to within a tolerance of one part in    100\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" => Strafex ended normally...."), std::string::npos) << screen;
  EXPECT_NE(screen.find(" seconds\n\n => Press <Enter> to finish ...\n"), std::string::npos) << screen;
  ASSERT_TRUE(platform::file_exists("model1.dat"));
  const std::string listing = slurp("model1.out");
  EXPECT_NE(listing.find(" => Seeds of the counting noise:"), std::string::npos);
  EXPECT_NE(listing.find(" => Strafex ended normally...."), std::string::npos);
  // The echo: the profile values after the blank column and 21 blanks; blank
  // lines keep the blank column before CALCULATION and start in column 1 after.
  EXPECT_NE(listing.find("\n" + std::string(22, ' ') + "    0.010   -0.010    0.010    0.000     5000.000     5000.000\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("    0.000    0.000\n  \n  \n CALCULATION  \n SIMULATION\n"), std::string::npos);
  EXPECT_NE(listing.find("   Bckg_Level    20.0000\n \n \n"), std::string::npos);

  std::string header;
  const auto values = dat_values(slurp("model1.dat"), header);
  // Start, step and end of the 2theta range, in that order.
  EXPECT_EQ(header, " ! model1.dat\n     20.0000      0.0500    100.0000");
  std::vector<double> mean;
  const auto expected = engine_pattern("model.kwep", mean);
  // (100 - 20) / 0.05 = 1600 steps make 1601 points, both ends included.
  ASSERT_EQ(values.size(), 1601u);
  // Checked before the loop, which indexes both vectors with the same counter.
  ASSERT_EQ(expected.size(), values.size());
  // Exact comparison of floats is right here: both sides are whole counts drawn from the same
  // seeds, not rounded intensities.
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], expected[i]) << "point " << i;
  // Peaks above the flat background: the fcc 111 of nickel near 44.5 degrees.
  const auto from = mean.begin() + 470, to = mean.begin() + 510;  // 43.5 to 45.5 degrees
  // Measured from the start of the whole pattern, not of the window, so that the index converts
  // straight to an angle: index 490 is 20.0 + 0.05 * 490 = 44.5 degrees.
  const auto peak = std::max_element(from, to) - mean.begin();
  EXPECT_NEAR(20.0 + 0.05 * peak, 44.5, 0.3);
  EXPECT_GT(mean[peak], 500.0);
  // Uses the mean, since counts drawn around 20 scatter by about the square root of 20, some 4.5,
  // and would miss a tolerance of 1.
  EXPECT_NEAR(*std::min_element(mean.begin(), mean.end()), 20.0, 1.0);
}

// Atoms 0.6 c above and below the middle of a layer (its inversion image)
// reach 0.41 A into the next layer, one c above.
TEST(StrafexRun, LayersReachingIntoTheNextAreNamed) {
  Work_Dir w("overlap");
  std::string screen;
  std::string text = fixture("close_packed.kwep");
  const std::string atom = "ATOM  Ni 1  0.0 0.0 0.0  0.0  1.0";
  // Without the phrase, the replace below would get npos as its position and throw
  // std::out_of_range; the ASSERT stops the test with a clear message first.
  ASSERT_NE(text.find(atom), std::string::npos);
  // The unchanged file is the control: with the atom in the middle of its layer there must be no
  // warning, so the warnings further down come from the shifted atom alone.
  run_strafex(text, screen);
  EXPECT_EQ(screen.find("extend into layer"), std::string::npos) << screen;
  // With c = 2.04 the atom lies at 0.6 c and the inverted atom of the layer above at 1 - 0.6 = 0.4
  // c. They pass each other by 0.2 c, which is 0.2 * 2.04 = 0.41 A.
  text.replace(text.find(atom), atom.size(), "ATOM  Ni 1  0.0 0.0 0.6  0.0  1.0");
  run_strafex(text, screen);
  EXPECT_NE(screen.find(" WARNING: Atoms from layer  2 extend into layer  1\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" WARNING: Atoms from layer  1 extend into layer  2\n"), std::string::npos) << screen;
}

// A point group named in the control file: the fit or the re-evaluation, each
// tolerance line one blank before its own lead.
TEST(StrafexRun, NamedPointGroupFitOrReevaluated) {
  Work_Dir w("named_group");
  const std::string good = fixture("close_packed.kwep");
  struct Case {
    const char* symm;
    const char* lines;
  };
  // The cell has an angle of 120 degrees, which suits -3M but not 4/M, as a fourfold axis needs
  // 90. The first case therefore reports a fit, and the second gives up the named group and
  // searches for the symmetry as if none had been named.
  const Case cases[] = {
      {"SYMM  -3M", "\n => The diffraction data fits the point group symmetry '-3M'\n    with a tolerance of one part in  1.4\n"},
      {"SYMM  4/M",
       "\n The cell angle of120.000 degrees,\n  is inconsistent with point group symmetry '4/M'\n"
       " Re-evaluating diffraction symmetry\n Diffraction point symmetry is found to be '-3M'\n"
       "   with a tolerance of one part in    100\n"},
  };
  for (const auto& c : cases) {
    std::string text = good, screen;
    // 13 is the length of "SYMM  UNKNOWN", its two blanks included. The phrase and the count must
    // change together.
    text.replace(text.find("SYMM  UNKNOWN"), 13, c.symm);
    const auto r = run_strafex(text, screen);
    // A group that does not suit the cell is no error: the run goes on with the symmetry found and
    // ends with status 0 in both cases.
    EXPECT_EQ(r.exit_status, 0) << screen;
    EXPECT_NE(screen.find(c.lines), std::string::npos) << c.symm << "\n" << screen;
  }
}

// Atoms closer than 0.1 A along each edge with more than full occupancy
// between them, an inversion image included; coordinates are compared as
// listed, not across the cell edge.
TEST(StrafexRun, CloseAtomsAreNamedWithTheirOccupancy) {
  Work_Dir w("close_atoms");
  // An atom takes two lines, its parameters and its refinement codes. Both are replaced together;
  // a codes line left behind would follow the wrong atom.
  const std::string atom = "ATOM  Ni 1  0.0 0.0 0.0  0.0  1.0\n          0.0 0.0 0.0 0.0 0.0\n";
  // Makes a variant of the standard file with other atoms, another layer symmetry and another cell
  // height c. The counts 21 and 4 are the lengths of "LSYM  CENTROSYMMETRIC" and "2.04"; the
  // longer search text, with the angle in it, picks out the cell line.
  auto with = [&](const std::string& atoms, const std::string& lsym, const std::string& c) {
    std::string t = fixture("close_packed.kwep");
    t.replace(t.find(atom), atom.size(), atoms);
    t.replace(t.find("LSYM  CENTROSYMMETRIC"), 21, "LSYM  " + lsym);
    t.replace(t.find("2.04    120.0"), 4, c);
    return t;
  };
  std::string screen;
  // Atoms 1 and 3 share a site and add up to 0.6 + 0.5 = 1.1, above full occupancy, so they are
  // named. Atom 2 would also reach 1.1 with atom 1, and lies 0.001 of an edge away across the cell
  // boundary, but as listed they are 0.999 apart, so it must stay out of the warnings.
  run_strafex(with("ATOM  Ni 1  0.0 0.0 0.0  0.0  0.6\n 0 0 0 0 0\nATOM  Ni 2  0.999 0.0 0.0  0.0  0.5\n 0 0 0 0 0\n"
                   "ATOM  Ni 3  0.0 0.0 0.0  0.0  0.5\n 0 0 0 0 0\n",
                   "NONE", "2.04"),
              screen);
  EXPECT_NE(screen.find(" => Checking for conflicts in atomic positions . . .\n"
                        " WARNING: Atom NI   (number   3) and atom NI   (number   1)\n"
                        "          are too close in layer  1\n"
                        " Their combined occupancy is   1.1000    \n => "),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("(number   2)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("No overlap"), std::string::npos) << screen;
  // 0.005 c below and above the layer's middle, c = 10 A: 0.1 A apart.
  run_strafex(with("ATOM  Ni 1  0.0 0.0 0.005  0.0  0.6\n 0 0 0 0 0\nATOM  Ni 2  0.01 0.3 0.3  0.0  1.0\n 0 0 0 0 0\n",
                   "CENTROSYMMETRIC", "10.0"),
              screen);
  // The atom conflicts with its own inversion image, hence the same number twice and 0.6 + 0.6 =
  // 1.2. Atom 2 is close to atom 1 in x only (0.01 against 0.0) and far off in y and z, so it is
  // not named.
  EXPECT_NE(screen.find(" WARNING: Atom NI   (number   1) and atom NI   (number   1)\n"
                        "          (inverted) are too close in layer  1\n"
                        " Their combined occupancy is   1.2000    \n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("(number   2)"), std::string::npos) << screen;
  // Fifteen atoms on one site: 105 pairs, the check ends after the 101st.
  std::string many;
  // With full occupancy on one site, each of the 15 * 14 / 2 = 105 pairs is a conflict with a
  // combined occupancy of 2.0, enough to pass the limit of 100 errors.
  for (int k = 1; k <= 15; ++k) many += "ATOM  Ni " + std::to_string(k) + "  0.0 0.0 0.0  0.0  1.0\n 0 0 0 0 0\n";
  run_strafex(with(many, "NONE", "2.04"), screen);
  std::size_t pairs = 0;
  // The phrase occurs once in a warning, and the search resumes one character after the last hit,
  // so the loop counts warnings.
  for (auto p = screen.find("are too close in layer"); p != std::string::npos; p = screen.find("are too close", p + 1))
    ++pairs;
  EXPECT_EQ(pairs, 101u);
  EXPECT_NE(screen.find("(number   7) and atom NI   (number   3)\n"), std::string::npos);
  // Going over the limit ends only this check: the symmetry search follows at once, so conflicts
  // between atoms never stop the run here.
  EXPECT_NE(screen.find(" 2.0000    \n  => WARNING: Number of errors exceeds   100\n => Diffraction point"),
            std::string::npos)
      << screen;
}

// Bad input: the message on the screen, a non-zero status, no listing and no
// pattern file.
TEST(StrafexRun, BadInputIsRefusedWithoutFiles) {
  const std::string good = fixture("close_packed.kwep");
  // Replaces the first occurrence of a phrase in a copy of the good file, so each case differs
  // from valid input in one respect. A phrase no longer in the fixture is named by the EXPECT
  // before the replace throws.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const auto p = t.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    return t.replace(p, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    bool end_lines = false;  // a refusal without a named error ends through the end lines
  };
  // The values sit just outside what is allowed where there is a limit: 21 layer types against 20,
  // 180.0001 degrees against 180, and probabilities of 0.3 + 0.6 = 0.9 in place of 1. The order
  // case cuts the STACKING section out and appends it at the end, so the file is complete but out
  // of order. Line numbers in the messages refer to the edited text, so a line added to the
  // fixture shifts them.
  const Case cases[] = {
      {"symm23", edit("SYMM  UNKNOWN", "SYMM 23"), "ERROR: unknown Laue symmetry 23; expected one of -1 2/M(1)"},
      {"nlayers21", edit("NLAYERS 2", "NLAYERS 21"), "ERROR reading number of layer types: 1 to 20 allowed"},
      {"occupancy", edit("0.0  1.0\n", "0.0  1.2\n"),
       "ERROR reading atomic parameters. Occupation must be between 0 and 1 (model.kwep, line 23)"},
      {"localopt", edit("SIMULATION", "LOCAL_OPTIMIZER SIMPLEX"), "ERROR:  calculation parameters missing!"},
      {"order", edit("STACKING\nRECURSIVE\nINFINITE\n", "") + "STACKING\nRECURSIVE\nINFINITE\n",
       "ERROR: the section"},
      {"sum", edit("LT  0.7   2/3 1/3 1.0", "LT  0.6   2/3 1/3 1.0"), " => Stacking probabilities from LAYER   1 do not sum  1."},
      // The failures that write their own lines are named once more on one line.
      {"vector", edit("LT  0.7   2/3 1/3 1.0", "LT  0.7   x/3 1/3 1.0"),
       " => ERROR reading transition vectors coordinates\n Error reading the numerator of a fraction! -> X\n"
       " => at line 33 of model.kwep\n => ERROR reading transition vectors coordinates: Error reading the numerator "
       "of a fraction! -> X (model.kwep, line 33)\n"},
      // A failed range or SADP check is reported by its own line alone.
      {"th2max", edit("POWDER  20.0 100.0", "POWDER  20.0 180.0001"),
       " => ERROR: 2theta max exceeds 180 degrees.\n => at line 42 of model.kwep\n => Strafex was terminated abnormally!\n"
       " => Total CPU-time: ", true},
      {"sadp", edit("POWDER  20.0 100.0 0.05", "SADP 5 2.0 0 1.0"),
       " => ERROR: Illegal reciprocal plane choice\n => at line 42 of model.kwep\n => Strafex was terminated abnormally!\n"
       " => Total CPU-time: ", true},
      {"seq", edit("RECURSIVE\nINFINITE\n", "EXPLICIT\nSEMIRANDOM 20\nRUN 1 2 1 2\n"),
       " => ERROR : Layer explicit sequences missing\n => at line 29 of model.kwep\n"
       " => ERROR : Layer explicit sequences missing (model.kwep, line 29)\n"},
  };
  for (const auto& c : cases) {
    // One directory for each case, so the checks for missing output files cannot be upset by
    // another case.
    Work_Dir w(std::string("bad_") + c.name);
    std::string screen;
    const auto r = run_strafex(c.text, screen);
    EXPECT_NE(r.exit_status, 0) << c.name;
    EXPECT_NE(screen.find(c.message), std::string::npos) << c.name << "\n" << screen;
    // A named error is the run's last line: no end lines after it.
    const auto named = screen.find(" => ERROR in model.kwep: ");
    // The two ways to end exclude each other: either the error is named with its file, or the run
    // closes with the termination and CPU-time lines. Having both, or neither, fails here or in
    // the next two checks.
    EXPECT_EQ(named == std::string::npos, c.end_lines) << c.name << "\n" << screen;
    EXPECT_EQ(screen.find(" => Strafex was terminated abnormally!") != std::string::npos, c.end_lines)
        << c.name << "\n" << screen;
    EXPECT_EQ(screen.find("CPU-time") != std::string::npos, c.end_lines) << c.name;
    // Some messages bring their own " => " lead; it must not be doubled when they are put behind
    // another one.
    EXPECT_EQ(screen.find("=> =>"), std::string::npos) << c.name << "\n" << screen;
    // The input is refused before the listing is opened, unlike a model refused by the stacking
    // optimisation, which does leave a listing.
    EXPECT_FALSE(platform::file_exists("model1.out")) << c.name;
    EXPECT_FALSE(platform::file_exists("model1.dat")) << c.name;
  }
  Work_Dir w("bad_missing");
  // Called directly, because run_strafex would first write a model.kwep, and the count of files
  // below must find nothing but the screen output.
  const auto r = platform::run_program({STRAFEX_EXE, "absent.kwep"}, "screen.txt");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(slurp("screen.txt").find(" => ERROR in absent.kwep: ERROR :  The file absent.kwep doesn't exist"),
            std::string::npos);
  // An argument that is no option: the usage, and no file but the screen.
  const auto h = platform::run_program({STRAFEX_EXE, "--help"}, "screen.txt");
  EXPECT_EQ(h.exit_status, 1);
  EXPECT_NE(slurp("screen.txt").find(" => strafex: unknown option --help\n => Usage: strafex file.kwep"),
            std::string::npos)
      << slurp("screen.txt");
  // Counts all entries of the directory, so any file created by either of the two runs is noticed,
  // whatever its name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator{}), 1);
}

// A model that the stacking optimisation refuses is still echoed into the
// listing before the run ends; a refused layer sequence ends it first.
TEST(StrafexRun, RefusedStackingIsEchoedInTheListing) {
  const std::string good = fixture("close_packed.kwep");
  // The first transition, from layer 1 to layer 1, with its line of zeros. An FW line belongs to
  // the LT block before it, so text inserted after this string applies to that transition, and the
  // messages name layers 1 and 1.
  const std::string lt = "LT  0.3   1/3 2/3 1.0\n    0.0   0.0 0.0 0.0\n";
  ASSERT_NE(good.find(lt), std::string::npos);
  {
    Work_Dir w("refused_fw");
    std::string text = good, screen;
    // The first four factors are C11, C22, C33 and C12. C12 = 1.0 is far too large beside C11 =
    // C22 = 0.1, whose product is only 0.01.
    text.replace(text.find(lt), lt.size(), lt + "FW  0.1 0.1 0.0 1.0 0.0 0.0\n    0.0 0.0 0.0 0.0 0.0 0.0\n");
    EXPECT_NE(run_strafex(text, screen).exit_status, 0);
    EXPECT_NE(screen.find(" ERROR: Non-physical interlayer uncertainty factor C12\n"), std::string::npos) << screen;
    const std::string listing = slurp("model1.out");
    EXPECT_NE(listing.find(" Writing input data parameter read in file model.kwep\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   1  1 |    0.100    0.100    0.000    1.000    0.000    0.000\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find(" => Strafex was terminated abnormally!"), std::string::npos);
  }
  {
    // One negative diagonal factor fails the product of its pair; three of
    // them pass every product and are named as negative.
    Work_Dir w("negative_fw");
    // With C11 = -0.1 and C22 = 0.1 the product is -0.01, below the square of C12 = 0, so C12 gets
    // the blame. With all three at -0.1 each product is +0.01 and passes, and only the test of the
    // sign finds C11.
    const struct {
      const char* fw;
      const char* lines;
    } cases[] = {{"FW -0.1 0.1 0.0 0.0 0.0 0.0\n",
                  " ERROR: Non-physical interlayer uncertainty factor C12\n        for stacking from layer  1 to  1\n"
                  "        It is too large relative to C11 and C22\n"},
                 {"FW -0.1 -0.1 -0.1 0.0 0.0 0.0\n",
                  " ERROR: Non-physical interlayer uncertainty factor C11\n        for stacking from layer  1 to  1\n"
                  "        It is negative\n"}};
    for (const auto& c : cases) {
      std::string text = good, screen;
      text.replace(text.find(lt), lt.size(), lt + c.fw + "    0.0 0.0 0.0 0.0 0.0 0.0\n");
      EXPECT_NE(run_strafex(text, screen).exit_status, 0) << c.fw;
      EXPECT_NE(screen.find(c.lines), std::string::npos) << c.fw << screen;
    }
  }
  Work_Dir w("refused_sequence");
  std::string text = good, screen;
  // 19 is the length of the two replaced lines with their newlines. The sequence 1 1 puts layer 1
  // on layer 1, the step that the next edit makes impossible.
  text.replace(text.find("RECURSIVE\nINFINITE\n"), 19, "EXPLICIT\nSPECIFIC\n1 1\n");
  // Both probabilities of layer 1 are changed so that they still add up to 1 (0.0 + 1.0).
  // Otherwise the check of the sums would refuse the file before the sequence is looked at.
  text.replace(text.find("LT  0.3"), 7, "LT  0.0");
  text.replace(text.find("LT  0.7"), 7, "LT  1.0");
  EXPECT_NE(run_strafex(text, screen).exit_status, 0);
  EXPECT_NE(screen.find(" ERROR: Layer  1 cannot stack after layer  1\n"), std::string::npos) << screen;
  // Also holds when there is no listing, as slurp then returns an empty string.
  EXPECT_EQ(slurp("model1.out").find("Writing input data parameter"), std::string::npos);
}

// Without ZANDROVI the scattering-factor file is looked for in the working
// directory: a missing one is named with that folder.
TEST(StrafexRun, MissingScatteringFileNamesTheFolder) {
  Work_Dir w("no_suite");
  // The program is started with the environment of this process, so the variable is emptied here
  // and set back right after the run, before the checks, for the sake of the later tests that need
  // the file found.
  const std::string old = platform::get_env("ZANDROVI").value_or("");
  platform::set_env("ZANDROVI", "");
  std::string screen;
  const auto r = run_strafex(fixture("close_packed.kwep"), screen);
  platform::set_env("ZANDROVI", old);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_NE(screen.find(" => Scattering factor file 'data.sfc' not found in the folder " +
                        platform::current_directory()),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("DEFECTIVE"), std::string::npos) << screen;
}

// The base name ends at the first dot after the last slash, so "a.b" shrinks to "a" while the dots
// of "../runs" are left alone. An ending "_new" is dropped too, and a name without a dot gives an
// empty result.
TEST(StrafexRun, BaseNames) {
  EXPECT_EQ(Strafex::Base_Name_Of("sample_new.kwep"), "sample");
  EXPECT_EQ(Strafex::Base_Name_Of("../runs/a.b.kwep"), "../runs/a");
  EXPECT_EQ(Strafex::Base_Name_Of("plain"), "");
  EXPECT_EQ(Strafex::Base_Name_Of("runs/.kwep"), "runs/");
  EXPECT_EQ(Strafex::Base_Name_Of("a.b_new.kwep"), "a");
}

}  // namespace

namespace {

// Two readings of the same text give the same model, as far as the writer
// writes it: the text written from each is the same.
TEST(StrafexControl, WrittenFileReadsBackToTheSameModel) {
  // One plain file and one with refinement codes, an average stack and a fixed sequence, so that
  // the writer goes through its optional parts as well.
  for (const char* name : {"close_packed.kwep", "three_layers.kwep"}) {
    Work_Dir w(std::string("round_") + name);
    std::ostringstream quiet;
    Stacking_Model_Type a, b;
    ASSERT_TRUE(Read_Kwep_File(std::string(TELK_TEST_DATA_DIR) + "/" + name, a, quiet)) << quiet.str();
    ASSERT_TRUE(Write_Kwep_File(a, "written.kwep", quiet)) << quiet.str();
    ASSERT_TRUE(Read_Kwep_File("written.kwep", b, quiet)) << quiet.str() << slurp("written.kwep");
    std::string ta, tb, error;
    ASSERT_TRUE(Kwep_File_Text(a, ta, error));
    ASSERT_TRUE(Kwep_File_Text(b, tb, error));
    // Comparing the two texts covers whatever the writer puts out, but not a field it leaves out
    // in both; the comparisons of single fields below work on the models themselves.
    EXPECT_EQ(ta, tb) << name;
    if (std::string(name) == "three_layers.kwep") {
      // Codes written back as words: parameter 1 and 2 with multiplier 1.
      EXPECT_NE(ta.find("\n" + std::string(16, ' ') + "       11.00        0.00       21.00        0.00       0.00\n"),
                std::string::npos) << ta;
    }
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Profile_Kind, b.Profile_Kind);
    EXPECT_DOUBLE_EQ(a.Dg, b.Dg);
    EXPECT_DOUBLE_EQ(a.x, b.x);
    EXPECT_EQ(a.Laue_Code, b.Laue_Code);
    EXPECT_EQ(a.Average_Stack, b.Average_Stack);
    // The probability has been through decimal text, so it is compared with a tolerance and not
    // bit for bit.
    EXPECT_NEAR(a.Alpha[0][1], b.Alpha[0][1], 1e-6);
    EXPECT_EQ(a.Global_Codes, b.Global_Codes);
  }
}

TEST(StrafexControl, SectionsOfARicherFile) {
  std::ostringstream screen;
  Stacking_Model_Type m;
  ASSERT_TRUE(Read_Kwep_File(std::string(TELK_TEST_DATA_DIR) + "/three_layers.kwep", m, screen)) << screen.str();
  EXPECT_EQ(m.Title, "Three layer types, a table of thirds");
  EXPECT_EQ(m.Radiation, 0);
  EXPECT_DOUBLE_EQ(m.Lambda2, 1.5444);
  EXPECT_EQ(m.Profile_Kind, 4);
  EXPECT_DOUBLE_EQ(m.x, 0.25);  // u v w x Dg, as the writer writes them
  EXPECT_DOUBLE_EQ(m.Dg, 150);
  EXPECT_DOUBLE_EQ(m.Dl, 100000);
  EXPECT_TRUE(m.Trim_Origin);
  // A code is ten times the parameter number plus the multiplier: 11.0 = 10 * 1 + 1.0 and 21.0 =
  // 10 * 2 + 1.0. After reading, the number and the multiplier are kept apart, in Global_Numbers
  // and Global_Codes.
  EXPECT_EQ(m.Global_Numbers[4], 1);  // codes 11.0 and 21.0: parameters 1 and 2, multiplier 1
  EXPECT_EQ(m.Global_Numbers[6], 2);
  EXPECT_DOUBLE_EQ(m.Global_Codes[6], 1.0);
  EXPECT_EQ(m.Global_Numbers[12], 3);
  // The atoms share one numbering with the global parameters, which end at 3, so the atom codes
  // checked here are 4 and 5 and the count is 5.
  EXPECT_EQ(m.atoms[0][0].numbers[3], 4);
  EXPECT_EQ(m.atoms[1][0].numbers[2], 5);
  EXPECT_EQ(m.Parameter_Count, 5);
  EXPECT_EQ(m.Laue_Code, 10);
  EXPECT_DOUBLE_EQ(m.Symmetry_Tolerance, 0.02);
  // The cell angle is held in radians, while Global_Values keeps it in degrees as read.
  EXPECT_NEAR(m.cell_gamma, 120 * 3.14159265358979323846 / 180, 1e-12);
  EXPECT_DOUBLE_EQ(m.Global_Values[13], 120);
  EXPECT_TRUE(m.Finite_Width);
  ASSERT_EQ(m.Average_Stack.size(), 31u);
  EXPECT_EQ(m.Average_Stack.back(), 1);
  ASSERT_EQ(m.Scene_Commands.size(), 1u);
  EXPECT_TRUE(m.Scene_Sequence);
  EXPECT_EQ(m.N_Distinct_Layers, 2);
  // Type 2 repeats the structure of type 1, so both point to stored layer 0 and type 3 to layer 1.
  // Three types thus need two distinct layers, and atoms is indexed by the stored layer, not by
  // the type.
  EXPECT_EQ((std::vector<int>{m.Layer_Of_Type[0], m.Layer_Of_Type[1], m.Layer_Of_Type[2]}), (std::vector<int>{0, 0, 1}));
  ASSERT_EQ(m.atoms[0].size(), 2u);
  EXPECT_EQ(m.atoms[0][0].name, "CARB");
  EXPECT_DOUBLE_EQ(m.atoms[0][0].occ, 0.5);
  // The tight tolerance shows that the fraction in the file was divided in double precision, not
  // taken from rounded decimals.
  EXPECT_NEAR(m.atoms[0][1].pos[1], 2.0 / 3.0, 1e-15);
  EXPECT_EQ(m.Layer_Symmetry[0], 1);
  EXPECT_EQ(m.Layer_Symmetry[1], 0);
  EXPECT_TRUE(m.Specific_Sequence);
  EXPECT_EQ(m.Layer_Count, 9);
  EXPECT_EQ(m.Layer_Sequence[8], 1);
  EXPECT_NEAR(m.Alpha[2][1], 1.0 / 3.0, 1e-15);
  EXPECT_DOUBLE_EQ(m.Transition_Vector[1][2][2], 1.0);
  // (80 - 5) / 0.02 = 3750 steps, so 3751 points.
  EXPECT_EQ(m.N_Points, 3751);
  // The file gives the step in 2theta, 0.02 degrees; the model keeps half of it, the step in
  // theta, in radians.
  EXPECT_NEAR(m.d_theta, 0.01 * 3.14159265358979323846 / 180, 1e-15);
  EXPECT_DOUBLE_EQ(m.Scale_Factor, 1.5);
  EXPECT_DOUBLE_EQ(m.Bckg_Level, 10);
  EXPECT_TRUE(m.Replace_Files);
  EXPECT_NE(screen.str().find(" => 2Theta max, 2Theta min, stepsize:  80.00   5.00   0.02"), std::string::npos);
}

// The average space group is built when the file is read (case kept, the
// remark cut), and the written file reads back to the same group.
TEST(StrafexControl, AverageSpaceGroupBuiltWhenRead) {
  Work_Dir w("average_group");
  std::string t = fixture("close_packed.kwep");
  // A replaced length of 0 makes this an insertion: the SpGR line goes in before SYMM, which
  // stays.
  t.replace(t.find("SYMM  UNKNOWN"), 0, "SpGR  P 63/m m c  ! the average structure\n");
  platform::replace_file("model.kwep", t);
  std::ostringstream screen;
  Stacking_Model_Type m;
  ASSERT_TRUE(Read_Kwep_File("model.kwep", m, screen)) << screen.str();
  EXPECT_TRUE(m.Average_Spg_Given);
  EXPECT_EQ(m.Average_Spg_Symbol, "P 63/m m c");
  // 194 is the number of P 63/m m c in the International Tables, so the symbol was really turned
  // into a group and not just stored.
  EXPECT_EQ(m.Average_Spg.Spg_Num, 194);
  std::string text, error;
  ASSERT_TRUE(Kwep_File_Text(m, text, error)) << error;
  platform::replace_file("model.kwep", text);
  // A new model, so that nothing left from the first reading can hide a symbol the writer failed
  // to write.
  Stacking_Model_Type back;
  ASSERT_TRUE(Read_Kwep_File("model.kwep", back, screen)) << screen.str();
  EXPECT_EQ(back.Average_Spg.Spg_Num, 194);
  EXPECT_EQ(back.Average_Spg_Symbol, "P 63/m m c");
}

// The failing words are reported as given, "x" in lower case, while the same fault read from a
// control file is reported as "X": the change to capitals happens in the file reader, not here.
TEST(StrafexControl, RealOrFraction) {
  struct Case {
    const char* word;
    bool ok;
    double value;
    const char* message;
  } cases[] = {{"1/3", true, 1.0 / 3.0, ""},
               {"-1/2", true, -0.5, ""},
               {"0.25", true, 0.25, ""},
               {"x/3", false, 0, " Error reading the numerator of a fraction! -> x"},
               {"1/y", false, 0, " Error reading the denominator of a fraction! -> y"},
               {"abc", false, 0, " Error reading a real number! "}};
  for (const auto& c : cases) {
    double v = 0;
    std::string msg;
    EXPECT_EQ(Read_Real_Or_Fraction(c.word, v, msg), c.ok) << c.word;
    if (c.ok) EXPECT_NEAR(v, c.value, 1e-15) << c.word;
    else EXPECT_EQ(msg, c.message);
  }
}

}  // namespace

namespace {

// Keeps the fixture up to its CALCULATION section and puts a simulation with the given lines in
// its place. The argument may hold several lines; the last newline is added here.
std::string with_calculation(const std::string& calc) {
  std::string t = fixture("close_packed.kwep");
  return t.substr(0, t.find("CALCULATION")) + "CALCULATION\nSIMULATION\n" + calc + "\n";
}

// The engine prepared directly on model.kwep.
Strafex::Run& direct_run() {
  // One Run is shared by all callers and loaded again at each call, so a reference from an earlier
  // call shows the newer model. The file is read from the current directory: call this inside the
  // test's Work_Dir, after model.kwep has been written.
  static Strafex::Run run;
  // Static like the run, because the engine goes on writing to it after this function has
  // returned.
  static std::ostringstream quiet;
  run.engine.out = &quiet;
  run.engine.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
  EXPECT_TRUE(Read_Kwep_File("model.kwep", run.model, quiet)) << quiet.str();
  Load_Model_Into_Engine(run.model, run.engine);
  EXPECT_TRUE(Strafex_Engine::Prepare_Engine(run.engine, "model.kwep", nullptr)) << quiet.str();
  return run;
}

TEST(StrafexRun, StreakSimulationMatchesTheEngine) {
  Work_Dir w("streak");
  std::string screen;
  const auto r = run_strafex(with_calculation("STREAK 1 1 0 0.0 2.0 0.05"), screen);
  EXPECT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find(" => Writing the STREAK calculated pattern file: model1.dat"), std::string::npos) << screen;
  std::istringstream s(slurp("model1.dat"));
  std::string line;
  std::vector<std::string> head;
  // A short file ends the loop early, and the ASSERT on the size then protects head[4] and
  // head[5].
  for (int k = 0; k < 6 && std::getline(s, line); ++k) head.push_back(line);
  ASSERT_EQ(head.size(), 6u);
  EXPECT_EQ(head[0], "! Title:  Streak: (  1,  0 )  Close-packed nickel layers, growth faults p = 0.3");
  EXPECT_EQ(head[4], "! model1.dat     h =    1  k =    0");
  // Start, step and end of l, as in the powder file.
  EXPECT_EQ(head[5], "    0.0000    0.0500    2.0000");
  std::vector<double> values;
  double x;
  while (s >> x) values.push_back(x);
  // Must come before the downward streak below, which works in a directory of its own with another
  // model.kwep.
  auto& run = direct_run();
  bool ok = true;
  Strafex_Engine::CALC_BROADENED_SPECTRUM(run.engine, "model.kwep", "x.dat", ok);
  ASSERT_TRUE(ok);
  // l runs from 0.0 to 2.0 in steps of 0.05: 40 steps, 41 points.
  ASSERT_EQ(values.size(), 41u);
  // The file holds the engine's intensity times 100000 as decimal text, so the comparison allows a
  // fixed 0.006 for rounding and a small relative part for large values.
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_NEAR(values[i], 100000.0 * run.engine.brd_spc[i], 0.006 + 1e-9 * values[i]) << i;
  EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.0);
  // A streak may run from l = 2 down to 0 (each point integrates the step
  // that starts at it, so the values are not those upwards reversed).
  auto streak = [&](const std::string& dir, const std::string& line5) {
    // Nested below the streak directory and left again when the lambda returns, so the two runs do
    // not share a model1.dat.
    Work_Dir d(dir);
    const auto rr = run_strafex(with_calculation(line5 + "\nUNBROADEN"), screen);
    EXPECT_EQ(rr.exit_status, 0) << screen;
    std::istringstream sd(slurp("model1.dat"));
    // The empty body is intended: the loop skips the headings and leaves the sixth, the one with
    // the range, in line. As k is tested before getline, no seventh line is consumed and the
    // values are still there to read.
    for (int k = 0; k < 6 && std::getline(sd, line); ++k) {
    }
    std::vector<double> v;
    while (sd >> x) v.push_back(x);
    return std::make_pair(line, v);
  };
  const auto down = streak("streak_down", "STREAK 1 1 0 2.0 0.0 -0.05");
  EXPECT_EQ(down.first, "    2.0000   -0.0500    0.0000");
  ASSERT_EQ(down.second.size(), 41u);
  // The smallest value has to be positive, so the downward run gives a real intensity at all 41
  // points, not only at the peaks.
  EXPECT_GT(*std::min_element(down.second.begin(), down.second.end()), 0.0);
}

TEST(StrafexRun, SelectedAreaPatternMatchesTheEngine) {
  Work_Dir w("sadp");
  // Work_Dir does not clear this name, and a file from an earlier run would pass the check for
  // existence.
  platform::delete_file("model1.sadp");
  std::string screen;
  const auto r = run_strafex(with_calculation("SADP 1 2.0 0 1.0"), screen);
  EXPECT_EQ(r.exit_status, 0) << screen;
  ASSERT_TRUE(platform::file_exists("model1.sadp")) << screen;
  const std::string bytes = slurp("model1.sadp");
  auto& run = direct_run();
  bool ok = true;
  int hk_lim = 0;
  // GETSAD computes the pattern inside the engine and returns the index limit in hk_lim, which
  // WRTSAD_Image needs to lay out the picture, so the two calls cannot change places.
  Strafex_Engine::GETSAD(run.engine, Strafex_Engine::Adaptive(run.engine), run.engine.i_plane, run.engine.l_upper, hk_lim,
                         "model.kwep", ok);
  ASSERT_TRUE(ok);
  const auto image = Strafex_Engine::WRTSAD_Image(run.engine, run.engine.l_upper, hk_lim);
  // std::equal is given only the end of the image and would read past the end of a shorter file,
  // so the sizes have to agree first.
  ASSERT_EQ(bytes.size(), image.size());
  // The file's bytes are viewed as unsigned, like the image; as plain char, values above 127 could
  // turn negative and never match.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), reinterpret_cast<const unsigned char*>(bytes.data())));

  // With REPLACE_FILES the pattern is named after the input file itself,
  // "_new" kept, while the other outputs take the base name.
  for (const char* f : {"model_new.sadp", "model.sadp", "model.out"}) platform::delete_file(f);
  platform::replace_file("model_new.kwep", with_calculation("SADP 1 2.0 0 1.0\nREPLACE_FILES"));
  const auto again = platform::run_program({STRAFEX_EXE, "model_new.kwep"}, "screen.txt");
  EXPECT_EQ(again.exit_status, 0) << slurp("screen.txt");
  // Here the names carry no running number: model_new.kwep gives model_new.sadp but model.out.
  EXPECT_TRUE(platform::file_exists("model_new.sadp"));
  EXPECT_FALSE(platform::file_exists("model.sadp"));
  EXPECT_TRUE(platform::file_exists("model.out"));
}

}  // namespace

namespace {

// Input beyond the tables or unreadable: refused with the line and the limit.
TEST(StrafexControl, UncheckedInputIsRefused) {
  const std::string good = fixture("close_packed.kwep");
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const auto p = t.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    return t.replace(p, from.size(), to);
  };
  // Two layer types allow 2 * 2 = 4 transitions, which the fixture already has, so this block,
  // added before CALCULATION, is a fifth.
  const std::string lt = "LT  0.7   2/3 1/3 1.0\n    0.0   0.0 0.0 0.0\n";
  // Several limits follow from the fixture's two layer types: two rows in a table, no type 3 in a
  // sequence, no LAYER 3. SEQ 3 12 runs past the ten layers of SEMIRANDOM 10. A streak step of
  // -0.05 is refused because l goes up from 0.0 to 2.0; the same step is accepted when l goes
  // down.
  struct Case {
    std::string text, message;
  } cases[] = {
      {edit("CALCULATION", lt + "CALCULATION"), "ERROR: more LT lines than pairs of layer types (n x n) (model.kwep, line 40)"},
      {edit("TRANSITIONS\n", "TRANSITIONS\nFW 0 0 0 0 0 0\n 0 0 0 0 0 0\n"), "ERROR: FW line without a preceding LT line"},
      {edit("CALCULATION", "TABLE ALPHA\n0.3 0.7\nCALCULATION"), "ERROR reading table: 2 rows expected"},
      {edit("CALCULATION", "TABLE Q\n0 0\n0 0\nCALCULATION"), "ERROR: unknown TABLE kind Q"},
      {edit("ATOM  Ni 1", "ATOM  Ni x"), "ERROR reading atomic parameters: atom number (model.kwep, line 23)"},
      {edit("RECURSIVE\nINFINITE", "EXPLICIT\nSEMIRANDOM 10\nSEQ 3 12 1 2"), "ERROR: SEQ positions or layer types out of range"},
      {edit("RECURSIVE\nINFINITE", "EXPLICIT\nSPECIFIC\n1 2 3"), "ERROR: layer type out of range in the explicit sequence"},
      {edit("POWDER  20.0 100.0 0.05", "STREAK 1 1 0 0.0 2.0 0.0"), "ERROR reading STREAK information: dl must be non-zero"},
      {edit("POWDER  20.0 100.0 0.05", "STREAK 1 1 0 0.0 2.0 -0.05"), "ERROR reading STREAK information: dl must be non-zero"},
      {edit("LAYER 2 = 1", "LAYER 2 = 1\nLAYER 3 = 1"), "ERROR with the number of layer types."},
  };
  for (const auto& c : cases) {
    Work_Dir w("unchecked");
    platform::replace_file("model.kwep", c.text);
    std::ostringstream screen;
    Stacking_Model_Type m;
    EXPECT_FALSE(Read_Kwep_File("model.kwep", m, screen)) << c.message;
    // A failed reading must set the flag and the message as well as return false, since callers
    // build their own report from the message.
    EXPECT_TRUE(m.Reader_Error) << c.message;
    EXPECT_NE(m.Reader_Message.find(c.message), std::string::npos) << m.Reader_Message;
  }
}

}  // namespace

namespace {

// The name typed at the prompt; the end of input there ends the run cleanly.
TEST(StrafexRun, NameFromThePromptAndCifUsage) {
  Work_Dir w("prompt");
  platform::replace_file("model.kwep", fixture("close_packed.kwep"));
  static Strafex::Run run;
  std::ostringstream screen;
  // The first line answers the question for the file name, the empty second line the prompt to
  // press Enter at the end.
  std::istringstream keys("model.kwep\n\n");
  run.out = &screen;
  run.in = &keys;
  EXPECT_EQ(Strafex::Strafex_Main(run), 0) << screen.str();
  EXPECT_NE(screen.str().find(" => Enter the complete name of the structure input file: "), std::string::npos);
  EXPECT_NE(screen.str().find(" => Press <Enter> to finish ..."), std::string::npos);
  EXPECT_TRUE(platform::file_exists("model1.dat"));

  // A second Run, so that no name or state from the finished run can stand in for the missing
  // input.
  static Strafex::Run empty;
  std::ostringstream screen2;
  std::istringstream none("");
  empty.out = &screen2;
  empty.in = &none;
  // Giving no name is not treated as an error, so the status is 0, unlike the usage refusals,
  // which end with 1.
  EXPECT_EQ(Strafex::Strafex_Main(empty), 0);
  EXPECT_NE(screen2.str().find(" => End of input: no file name given, nothing done"), std::string::npos);

  // A CIF needs the number of layer types and the layer thickness after it. No layers.cif is
  // created here, so the refusal rests on the arguments, not on the file's contents.
  const auto r = platform::run_program({STRAFEX_EXE, "layers.cif"}, "screen.txt");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(slurp("screen.txt").find(" => Usage: strafex file.kwep | strafex file.cif number-of-layer-types layer-thickness"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(StrafexControl, RefinementCodesNumbered) {
  // Explicit numbers are kept first, bare codes then take the lowest free ones, and gaps are
  // closed at the end. In 11, 31, 1 the bare 1.0 gets number 2; in 51, 1 it gets 1 and the 5 moves
  // down to 2. Equal numbers share a parameter: -21.0 and 20.5 are both number 2, with multipliers
  // -1 and 0.5. A code of 0 means fixed, and 0.0005 is too small to count and stays as it is.
  struct Case {
    std::vector<double> codes;
    std::vector<int> numbers;
    std::vector<double> multipliers;
    int count;
  } cases[] = {
      {{11.0, 31.0, 1.0}, {1, 3, 2}, {1, 1, 1}, 3},
      {{51.0, 1.0}, {2, 1}, {1, 1}, 2},
      {{21.0, 21.0, 0.0}, {1, 1, 0}, {1, 1, 0}, 1},
      {{0.0005}, {0}, {0.0005}, 0},
      {{-21.0, 20.5, 1.5, -1.5, 2.0}, {2, 2, 1, 3, 4}, {-1, 0.5, 0.5, -0.5, 1}, 4},
  };
  for (const auto& c : cases) {
    Stacking_Model_Type m;
    // Only the first Global_Count slots are in use, so it has to match the number of codes copied
    // in.
    m.Global_Count = static_cast<int>(c.codes.size());
    std::copy(c.codes.begin(), c.codes.end(), m.Global_Codes.begin());
    // Works in place: Global_Codes holds the full codes before the call and only the multipliers
    // after it.
    Number_Refinement_Codes(m);
    EXPECT_EQ(m.Parameter_Count, c.count) << c.codes[0];
    for (std::size_t k = 0; k < c.codes.size(); ++k) {
      EXPECT_EQ(m.Global_Numbers[k], c.numbers[k]) << c.codes[0] << " slot " << k;
      EXPECT_NEAR(m.Global_Codes[k], c.multipliers[k], 1e-12) << c.codes[0] << " slot " << k;
    }
  }
}

}  // namespace

namespace {

// The control-file utilities: section heads found in order, the title, and
// the copy of the rewritten file over the original.
TEST(StrafexControl, IndexTitleAndCopyOfTheNewFile) {
  Work_Dir w("utilities");
  // The title section mixes a remark, two title lines and a line in braces; the remark and the
  // braces are skipped and the later title wins, without its blanks. EXPERIMENTAL stands ahead of
  // CALCULATION on purpose.
  platform::replace_file("heads.kwep",
                         "TITLE\n! a comment\nFirst title\n  Faulted graphite  \n{ braces }\nINSTRUMENTAL\nx\n"
                         "STRUCTURAL\nLAYER 1\nSTACKING\nTRANSITIONS\nEXPERIMENTAL\nCALCULATION\n");
  Stacking_Model_Type m;
  bool ok = false;
  Index_Control_File("heads.kwep", m, ok);
  ASSERT_TRUE(ok);
  // EXPERIMENTAL before CALCULATION: CALCULATION is found, EXPERIMENTAL is not.
  EXPECT_EQ(m.section_line, (std::array<int, 8>{1, 6, 8, 9, 10, 11, 13, 0}));
  // Relies on the lines and section positions that Index_Control_File has stored in the same
  // model.
  Read_Title_Line(m, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(m.Title, "Faulted graphite");

  platform::replace_file("empty.kwep", "");
  Stacking_Model_Type e;
  Index_Control_File("empty.kwep", e, ok);
  // The flag was still true from the calls above, so this also shows that a failure clears it.
  EXPECT_FALSE(ok);
  EXPECT_TRUE(e.Reader_Error);
  EXPECT_EQ(e.Reader_Message, "ERROR :  The file empty.kwep contains nothing");

  // Not among the names Work_Dir clears; one left from an earlier run would make the first copy
  // succeed.
  platform::delete_file("job_new.kwep");
  platform::replace_file("job.kwep", "old\n");
  EXPECT_FALSE(Copy_New_Control_File("job"));  // no job_new.kwep: the file stays
  EXPECT_EQ(slurp("job.kwep"), "old\n");
  platform::replace_file("job_new.kwep", "new\nlines\n");
  EXPECT_TRUE(Copy_New_Control_File("job"));
  EXPECT_EQ(slurp("job.kwep"), "new\nlines\n");
}

}  // namespace
