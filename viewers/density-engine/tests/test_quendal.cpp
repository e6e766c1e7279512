// The engine through its own steps and through whole runs on small files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "viewers/density-engine/quendal.h"

namespace fs = std::filesystem;
using namespace Quendal;

namespace {

// Checks the engine's steps on states from fresh_state, whole runs through run() on small files,
// and the merging of atoms with peaks. Files go into a Folder, are written by spit and read back
// by slurp. Binary maps are read through walk(), which finds the blocks from counts stored in the
// bytes, so a change of layout in the writer has to be repeated there. Several tests first fill
// the output files with "old" to see which of them a run replaces.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's content. Binary mode keeps line ends as given, and the stream closes on
// return, so the engine can read the file straight away.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder per test under the test's working folder.
struct Folder {
  fs::path dir;
  explicit Folder(const std::string& name) : dir(fs::current_path() / ("quendal_" + name)) {
    // Files left by an earlier run would satisfy the existence checks, so the folder is emptied
    // first. It stays on disk after the test, and two tests must not share a name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Gives an absolute path as a string, ready to be pasted into a control line or passed as an
  // argument.
  std::string operator/(const std::string& f) const { return (dir / f).string(); }
};

struct Run_Result {
  int status = 0;
  std::string screen;
};

// Runs the engine in this process, with args lacking the program name. An empty keyboard text
// means end of input at the first prompt.
Run_Result run(const std::vector<std::string>& args, const std::string& keyboard = "") {
  std::istringstream in(keyboard);
  std::ostringstream out;
  Run_Result r;
  r.status = Run_Engine(args, in, out);
  r.screen = out.str();
  return r;
}

// The state keeps pointers to both streams, so they must outlive it. ListingOpen is set because
// Engine_Error writes to the screen until a listing exists, and the tests look for messages in
// E.Listing.
Engine_State fresh_state(std::ostream& out, std::istream& in) {
  Engine_State E;
  E.Screen = &out;
  E.Keyboard = &in;
  Init_Engine_State(E);
  E.ListingOpen = true;
  return E;
}

// A cubic P1 control file of 10 A with the reflection file beside it.
std::string p1_control(const std::string& extra) {
  // The extra text follows a finished line and must itself consist of whole lines, each with its
  // line end.
  return "titl single wave\ncell 10 10 10 90 90 90\nspgr P 1\nfour fobs\nf000 100\n" + extra;
}

}  // namespace

// ---- Command line and names --------------------------------------------------------------------

TEST(QuendalNames, DerivedFromTheControlFileName) {
  // The root ends at the first dot of the file name, so run.1.inp gives run, while dots in a
  // folder name such as my.maps do not count. The name map gets .inp added, but run.1 already has
  // a dot and stays as it is. A second argument changes the listing name alone.
  struct Case {
    std::vector<std::string> args;
    std::string input, root, listing;
  } cases[] = {
      {{"map"}, "map.inp", "map", "map.fout"},
      {{"run.1.inp"}, "run.1.inp", "run", "run.fout"},
      {{"my.maps/run.1"}, "my.maps/run.1", "my.maps/run", "my.maps/run.fout"},
      {{"my.maps/cu.inp"}, "my.maps/cu.inp", "my.maps/cu", "my.maps/cu.fout"},
      {{"my.maps/cu"}, "my.maps/cu.inp", "my.maps/cu", "my.maps/cu.fout"},
      {{"map", "out"}, "map.inp", "map", "out.fout"},
      {{"map", "out.txt"}, "map.inp", "map", "out.txt"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    Engine_State E = fresh_state(out, in);
    // The command line is read before a listing exists, so the state is put back to that stage.
    E.ListingOpen = false;
    Read_Engine_Command_Line(E, c.args);
    EXPECT_FALSE(E.ErrorFlag) << c.args[0];
    EXPECT_EQ(E.InputFile, c.input);
    EXPECT_EQ(E.RootName, c.root);
    EXPECT_EQ(E.ListingFile, c.listing);
    EXPECT_EQ(E.PeaksFile, c.root + ".pks");
    EXPECT_EQ(E.BinaryMapFile, c.root + ".bin");
    EXPECT_EQ(E.ReflectionFile, c.root + ".fou");
  }
}

TEST(QuendalNames, PromptsAndWrongArguments) {
  Run_Result r = run({"a", "b", "c"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find(" => Message Error: Wrong arguments in command line"), std::string::npos);
  // An empty line answers the first prompt with no name. The run must fail there and not go on to
  // ask for the output file.
  r = run({}, "\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find(" Input Data File (.inp): "), std::string::npos);
  EXPECT_EQ(r.screen.find(" Output Data File (.out): "), std::string::npos);
  r = run({}, "");  // end of input at the first prompt: a clean end
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find(" => End of input: no map computed"), std::string::npos);
  Folder f("nofile");
  r = run({f / "absent"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("Input Control File does not exist"), std::string::npos);
  // With no control file to work on, the run leaves no listing behind either.
  EXPECT_FALSE(fs::exists(f / "absent.fout"));
}

// ---- Control-file reader -----------------------------------------------------------------------

TEST(QuendalInput, KeywordLines) {
  std::ostringstream out;
  std::istringstream in;
  Engine_State E = fresh_state(out, in);
  // Mixes upper and lower case, a blank line and a comment between the commands. The faulty cell
  // line after "end" must stay unread, or the run of checks below would stop at the first one.
  Read_Map_Input(E, {"TITL My Structure", "  ", "   ! a comment", "Cell 5.43 5.43 5.43 90 90 90", "spgr P 4/m m m",
                     "f000 120.5 0.5", "Atom Fe12a 0.1 0.2 0.3", "atom O1 0 0 0 0.5",
                     "Fourier Patt FOSQ", "refl sran 0.5 0.1", "refl sigm 3", "grid 30 31 32", "scan 12",
                     "form h k l fobs fcalc phase", "list dist 3.0 1.5 2.8", "list atom",
                     "tran matr 1 0 0", "0 1 0", "0 0 1", "end", "cell 1 2"});
  ASSERT_FALSE(E.ErrorFlag) << E.Listing.str();
  // The title comes back in lower case, unlike atom labels and file names, which keep their case.
  EXPECT_EQ(E.Title, "my structure");
  EXPECT_NEAR(E.Cell.Cell_Len[0], 5.43f, 1e-6);
  EXPECT_EQ(E.SpaceGroup.General_Multip, 16);
  EXPECT_FLOAT_EQ(E.F000, 120.5f);
  EXPECT_FLOAT_EQ(E.Scale, 0.5f);
  ASSERT_EQ(E.Atoms.Natoms, 2);
  // The label Fe12a is cut to four characters, and the element symbol is taken from its leading
  // letters.
  EXPECT_EQ(E.Atoms.Atoms[0].Label, "Fe12");
  EXPECT_EQ(E.Atoms.Atoms[0].Chem_Symbol, "Fe");
  EXPECT_NEAR(E.Atoms.Atoms[0].Occ, 1.0f, 1e-6);    // 0 read, then the site's share
  EXPECT_NEAR(E.Atoms.Atoms[1].Occ, 0.5f, 1e-6);    // read, kept until the file step
  EXPECT_EQ(E.Atoms.Atoms[1].Mult, 1);  // 1a
  EXPECT_EQ(E.FourierType, 4);
  // The line gives the larger limit first: "sran 0.5 0.1" has to end as Smin 0.1 and Smax 0.5. The
  // distances below follow the same order.
  EXPECT_FLOAT_EQ(E.Smin, 0.1f);
  EXPECT_FLOAT_EQ(E.Smax, 0.5f);
  EXPECT_FLOAT_EQ(E.SigmaCut, 3.0f);
  EXPECT_EQ(E.NX, 30);
  EXPECT_EQ(E.NZ, 32);
  EXPECT_EQ(E.PeaksWanted, 12);
  // Columns count from 1, and h, k and l take the first three, so fobs is column 4.
  EXPECT_EQ(E.ColFo, 4);
  EXPECT_EQ(E.ColFc, 5);
  EXPECT_EQ(E.ColPhase, 6);
  // The two list lines add up: "dist" and "atom" together give 3, for which Write_Listing prints
  // both blocks.
  EXPECT_EQ(E.ListMode, 3);
  EXPECT_FLOAT_EQ(E.DistMin, 1.5f);
  EXPECT_FLOAT_EQ(E.DistMax, 3.0f);
  EXPECT_FLOAT_EQ(E.DistThird, 2.8f);
  // The matrix spans three lines, its first row on the command line and the others on the two
  // lines after it; this is the last element of the third row.
  EXPECT_EQ(E.TransformMatrix[2][2], 1.0f);
  EXPECT_EQ(E.TransformGiven, 1);
}

TEST(QuendalInput, WrongLinesNameTheirMessageAndLine) {
  struct Case {
    std::string line, message;
  } cases[] = {
      {"cell 5.43 5.43 5.43 90 90", "Cell Parameters in Input File"},
      {"f000 1 2 3", "F000 Parameters in Input File"},
      {"atom 12 0 0 0", "Name of the atom not found"},
      {"atom Cu1 0 0", "Coordinates of the atom are wrong"},
      {"four patt", "Patterson type wrong"},
      {"four sums", "Fourier Synthesis Type Wrong"},
      {"four fobs mem absent.den", "File with Maximum Entropy Density doesn't exist!"},
      {"refl sran 0.5", "You must write the values for (Smax-Smin) range"},
      {"refl smax", "Write the value for Smax"},
      {"refl wide 1", "In reflections limits"},
      {"grid 8 8", "In Grid values"},
      {"grid 8 8 8 8", "In Grid values"},
      {"form h k l fo fc xx", "In the format instructions"},
      {"form", "You are using an incorrect format for reading data..."},
      {"file hkl x", "In File command..."},
      {"file fou absent.fou", "Opening the HKL - F's Data File: absent.fou"},
      {"scan", "You need indicate the number of peaks to found..."},
      {"list dist 2", "In List Dist values"},
      {"list bond", "In List command..."},
      {"tran matr 1 2", "In U transformation matrix"},
      {"tran matr 1 0 0", "Invalid format for transformation U matrix"},
      {"bogus 1", "Unknown command name: bogu"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    Engine_State E = fresh_state(out, in);
    E.InputFile = "x.inp";
    Read_Map_Input(E, {"titl t", c.line, "cell 1 1 1 90 90 90"});
    EXPECT_TRUE(E.ErrorFlag) << c.line;
    const std::string l = E.Listing.str();
    EXPECT_NE(l.find(" => Message Error: " + c.message), std::string::npos) << c.line << "\n" << l;
    EXPECT_NE(l.find("x.inp, line " + std::string(c.line == "tran matr 1 0 0" ? "3" : "2")), std::string::npos) << l;
    // Reading stops at the first error, so the good cell line at the end must not have been taken
    // as a cell.
    EXPECT_EQ(E.CellGiven, 0) << "reading goes on after " << c.line;
  }
}

TEST(QuendalInput, OptionsAreWordsAndNamesKeepTheirCase) {
  Folder f("words");
  spit(f / "Dens.Den", "x\n");
  std::ostringstream out;
  std::istringstream in;
  Engine_State E = fresh_state(out, in);
  // The file name alone has 94 characters; the path must come back whole, without being cut to a
  // fixed width.
  const std::string longname = f / (std::string(90, 'L') + ".fou");
  spit(longname, "1 0 0 1 1 0\n");
  // Here "memory" and "msfx" merely begin like the options mem and msf, and must switch nothing
  // on. Out.Map has an extension and keeps it, while mymap in the next call gets .bin added.
  Read_Map_Input(E, {"four fobs memory msfx", "file fou " + longname, "file bin Out.Map"});
  ASSERT_FALSE(E.ErrorFlag) << E.Listing.str();
  EXPECT_FALSE(E.MemDensity);
  EXPECT_FALSE(E.SignedFo);
  EXPECT_EQ(E.ReflectionFile, longname);
  EXPECT_EQ(E.BinaryMapFile, "Out.Map");
  // Reads into the same state again, now with the exact option words, so the switches that stayed
  // off above must come on.
  Read_Map_Input(E, {"four fobs msf sflist mem " + (f / "Dens.Den"), "file bin mymap"});
  ASSERT_FALSE(E.ErrorFlag) << E.Listing.str();
  EXPECT_TRUE(E.SignedFo && E.ListReflections && E.MemDensity);
  EXPECT_EQ(E.MemDensityFile, f / "Dens.Den");
  EXPECT_EQ(E.BinaryMapFile, "mymap.bin");
  // "atom" after "file" is a word of which four letters count.
  spit(f / "Cu.atm", "Cu1 0 0 0\n");
  Engine_State A = fresh_state(out, in);
  Read_Map_Input(A, {"file atoms " + (f / "Cu.atm")});
  ASSERT_FALSE(A.ErrorFlag) << A.Listing.str();
  EXPECT_EQ(A.AtomFile, f / "Cu.atm");
  EXPECT_EQ(A.FilesGiven, 2);
}

// ---- Grid choice --------------------------------------------------------------------------------

TEST(QuendalGrid, PowerOfTwoRule) {
  // With a 10 A edge the automatic size is 64. A given 20 is below 2 x 12 = 24, so the message
  // appears and the automatic 64 is taken, not 32, the next power of two above 24. A given 30
  // exceeds 2 x 10 and is merely rounded up to 32, without a message.
  struct Case {
    int given, m, expected;
    bool message;
  } cases[] = {{0, 12, 64, false}, {20, 12, 64, true}, {30, 10, 32, false}, {5, 2, 8, false}, {64, 12, 64, false}};
  for (const auto& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    Engine_State E = fresh_state(out, in);
    // The automatic size depends on the cell edges, so the cell must be set before Choose_Grid.
    TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, E.Cell);
    E.GridGiven = c.given > 0;
    E.NX = E.NY = E.NZ = c.given;
    E.Hmax = E.Kmax = E.Lmax = c.m;
    E.Hmin = E.Kmin = E.Lmin = -c.m;
    Choose_Grid(E);
    EXPECT_EQ(E.NX, c.expected) << c.given;
    EXPECT_EQ(E.NZ, c.expected);
    EXPECT_EQ(E.Listing.str().find("Modifying your Grid dimensions: Grid > 2 H max") != std::string::npos, c.message);
  }
  // Sizes start at 8, even for a request of 1.
  EXPECT_EQ(Power_Of_Two_Size(1), 8);
  EXPECT_EQ(Power_Of_Two_Size(33), 64);
  // Just above 2^20 the size comes back unrounded.
  EXPECT_EQ(Power_Of_Two_Size((1 << 20) + 1), (1 << 20) + 1);
}

// ---- Whole runs ---------------------------------------------------------------------------------

namespace {

// Block offsets of a binary map, as a reader walks it.
struct Bin_Layout {
  // The space-group block starts after 80 bytes of title, 5 of release and 297 of cell data, 382
  // in total. The remaining offsets depend on counts in the file and are filled in by walk.
  std::size_t sg = 382, atoms = 0, files = 0, vars = 0, grid = 0, rho = 0, merged = 0;
  int nx = 0, ny = 0, nz = 0, peaks = 0;
};

// Copies the bytes because an offset need not be aligned for an int. The value is taken in host
// order, which matches the writer's low-byte-first order on a little-endian machine.
std::int32_t i4(const std::string& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

float r4(const std::string& b, std::size_t at) {
  float v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Steps through the blocks in the order Binary_Map_Bytes writes them. No bounds are checked, so b
// must hold a whole map.
Bin_Layout walk(const std::string& b) {
  Bin_Layout L;
  std::size_t p = L.sg + 164;
  const int numlat = i4(b, p);
  // The first count sets the number of 12-byte entries that follow it; 151 bytes of fixed size
  // come before the next count.
  p += 4 + 12 * static_cast<std::size_t>(numlat) + 151;
  const int multip = i4(b, p);
  p += 8 + 98 * static_cast<std::size_t>(multip) + 24;
  const int w = i4(b, p);
  p += 4;
  // These entries differ in length, as each begins with its own count: a count of 2 takes 4 + 40 +
  // 80 = 124 bytes. The count is read at p before p moves on.
  for (int o = 0; o < w; ++o) p += 4 + 40 + 40 * static_cast<std::size_t>(i4(b, p));
  L.atoms = p;
  // An atom record has 599 bytes and the list begins with a 4-byte count. A negative count is
  // taken as 0, since the cast would turn it into a huge offset.
  L.files = p + 4 + 599 * static_cast<std::size_t>(std::max(0, i4(b, p)));
  L.vars = L.files + 652;
  // Six 4-byte values, from F000 to SigmaCut, come before the peak count.
  L.peaks = i4(b, L.vars + 24);
  L.grid = L.vars + 28;
  L.nx = i4(b, L.grid);
  L.ny = i4(b, L.grid + 4);
  L.nz = i4(b, L.grid + 8);
  // The 56 bytes are three sizes, two density limits, six grid values and three steps; the 8 after
  // them are mean and sigma.
  L.rho = L.grid + 56 + 8;
  // The cast makes the whole product size_t. A grid of 64 points per axis takes 1,048,576 bytes.
  L.merged = L.rho + 4 * static_cast<std::size_t>(L.nx) * L.ny * L.nz;
  return L;
}

}  // namespace

TEST(QuendalRun, SingleWaveInP1) {
  Folder f("wave");
  // Mixes a title, a comment, aligned lines and free-form lines. Neither the 0 0 0 line nor the 2
  // 0 0 reflection after it may add to the map: the listing counts 3 reflections, and the sum
  // below has no such wave.
  spit(f / "wave.fou", "title line\n! comment\n   1   0   0   10.0  9.0  0.0\n0 1 0 3 3 0\n0 0 1 2 2 0\n   0   0   0  1 1 0\n   2 0 0 5 5 0\n");
  spit(f / "wave.inp", p1_control("file fou\nfile bin\nscan 3\natom Cu1 0 0 0\n"));
  spit(f / "wave.bin", "old");
  const Run_Result r = run({f / "wave"});
  ASSERT_EQ(r.status, 0) << r.screen << slurp(f / "wave.fout");
  const std::string listing = slurp(f / "wave.fout");
  EXPECT_NE(listing.find("       Quendal Program finished OK"), std::string::npos);
  EXPECT_NE(listing.find("       Reflections used:        3"), std::string::npos);
  const std::string b = slurp(f / "wave.bin");
  const Bin_Layout L = walk(b);
  ASSERT_EQ(L.nx, 64);  // 4 x 10 A + 0.5 -> 40 -> 64
  EXPECT_EQ(L.ny, 64);
  EXPECT_EQ(b.substr(80, 5), "04.06");
  EXPECT_EQ(b.substr(0, 11), "single wave");
  // A step of 7 samples ten points along x, with y and z held at indices 5 and 9.
  for (int i = 0; i < L.nx; i += 7) {
    const double x = static_cast<double>(i) / L.nx;
    const double y = 5.0 / 64, z = 9.0 / 64;
    // Each reflection counts twice, together with its Friedel mate, so Fo = 10 gives a wave of
    // height 20. The sum is divided by the cell volume of 1000. At x = 0 the expected density is
    // about 0.1278.
    const double expected =
        (100.0 + 20.0 * std::cos(2.0 * M_PI * x) + 6.0 * std::cos(2.0 * M_PI * y) + 4.0 * std::cos(2.0 * M_PI * z)) /
        1000.0;
    // x runs fastest, then y, then z, so the first sample is value 64 x (5 + 64 x 9) = 37184 of
    // the map.
    EXPECT_NEAR(r4(b, L.rho + 4 * (static_cast<std::size_t>(i) + 64 * (5 + 64 * 9))), expected, 1e-6);
  }
  ASSERT_EQ(L.peaks, 3);
  // Merged list: the atom on peak 1 first, then "Pk_" entries for the other peaks.
  ASSERT_GE(b.size(), L.merged + 4);
  // One atom sits on a peak, which leaves two free peaks and a list of 3.
  EXPECT_EQ(i4(b, L.merged), 1 + (L.peaks - 1));
  // The length of 7 is given because the count contains zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(b.substr(L.merged, 4 + 3), std::string("\x03\0\0\0Cu1", 7));
  EXPECT_EQ(b.substr(L.merged + 4 + 20, 2), " 2");  // the peak next to the origin
  EXPECT_EQ(b.substr(L.merged + 4 + 599, 6), "Pk_2  ");
  // The merged list is the last block, so nothing may follow its final record.
  EXPECT_EQ(b.size(), L.merged + 4 + 599 * static_cast<std::size_t>(i4(b, L.merged)));
  for (const char* ext : {".vts", ".pdb", ".pgrid", ".pks"}) EXPECT_TRUE(fs::exists(f / ("wave" + std::string(ext))));
  const std::string pks = slurp(f / "wave.pks");
  EXPECT_EQ(pks.substr(0, 30), "       Number of Peaks =     3");
  const std::size_t p1 = pks.find("\n       Pk_1 ");
  ASSERT_NE(p1, std::string::npos) << pks;
  // The length of the peak line without its line end: 11 characters up to the label's end, then
  // five columns of ten.
  EXPECT_EQ(pks.find('\n', p1 + 1) - p1 - 1, 11u + 5 * 10) << pks;
  // The three waves peak together at the origin with (100 + 20 + 6 + 4) / 1000 = 0.13. The
  // coordinate 0.9966 lies just below 1, next to the origin across the cell edge.
  EXPECT_NE(pks.find("\n       Pk_2    0.0000    0.9966    0.9966    1.0000    0.1300\n"), std::string::npos) << pks;
}

TEST(QuendalRun, SizeWithoutScanAndSignedAmplitudes) {
  Folder f("signed");
  // With msf a negative Fo is allowed: -12.5 becomes an amplitude of 12.5 with phase 180, which
  // the listing line at the end of the test shows.
  spit(f / "s.fou", "1 0 0 -12.5 0 0\n0 1 0 4 0 -90\n");
  spit(f / "s.inp", "cell 4 4 4 90 90 90\nspgr P 1\nfour fobs msf sflist\nfile fou\nfile bin\n");
  const Run_Result r = run({f / "s.inp"});
  ASSERT_EQ(r.status, 0) << slurp(f / "s.fout");
  const std::string b = slurp(f / "s.bin");
  const Bin_Layout L = walk(b);
  EXPECT_EQ(L.peaks, 0);
  // Without a scan there is no merged list, so the file ends with the last density value.
  EXPECT_EQ(b.size(), L.merged);
  // Adds up the fixed blocks independently of walk; only the length of the space-group block is
  // taken from it. The 4 is the count of an empty atom list, and a 4 A edge gives 16 points per
  // axis.
  EXPECT_EQ(L.merged, 85u + 297u + (L.atoms - 382) + 4 + 652 + 28 + 56 + 8 + 4u * 16 * 16 * 16);
  const std::string listing = slurp(f / "s.fout");
  EXPECT_NE(listing.find("        1   0   0         12.50000      12.50000       180.000"), std::string::npos)
      << listing;
}

TEST(QuendalRun, AmplitudeAndPhaseFromAB) {
  std::ostringstream out;
  std::istringstream in;
  Engine_State E = fresh_state(out, in);
  Folder f("ab");
  spit(f / "ab.fou", "h k l a b\nheader\n1 0 0 0 5\n0 1 0 0 0\n0 0 1 -3 0\n");
  // The amplitude and phase are not in the file and have to be worked out from the a and b
  // columns.
  Read_Map_Input(E, {"cell 5 5 5 90 90 90", "spgr P 1", "four user", "form h k l a b", "file fou " + (f / "ab.fou")});
  ASSERT_FALSE(E.ErrorFlag);
  Read_Reflections_And_Atoms(E);
  ASSERT_FALSE(E.ErrorFlag) << E.Listing.str();
  ASSERT_EQ(E.ReflectionCount, 3);
  // The amplitude is the root of A² + B²: (0, 5) gives 5. For the phases below, (0, 0) must give 0
  // and (-3, 0) must give 180.
  EXPECT_FLOAT_EQ(E.Reflections[0].Fc, 5.0f);
  EXPECT_FLOAT_EQ(E.Reflections[0].Phase, 90.0f);  // (0, 5): atan2, not 0
  EXPECT_FLOAT_EQ(E.Reflections[1].Phase, 0.0f);
  EXPECT_FLOAT_EQ(E.Reflections[2].Phase, 180.0f);
}

TEST(QuendalRun, BadInputFailsAndKeepsEarlierFiles) {
  // An empty fou text means that no reflection file is written. The case with four text lines
  // before the data must fail, although the two in ab.fou above are accepted.
  struct Case {
    std::string inp, fou, message;
  } cases[] = {
      {p1_control("file fou absent.fou\nfile bin\n"), "", "Opening the HKL - F's Data File"},
      {p1_control("file fou\nfile bin\nbogus\n"), "1 0 0 1 1 0\n", "Unknown command name: bogu"},
      {"cell 5 5 5 90 90\nspgr P 1\nfour fobs\nfile fou\nfile bin\n", "1 0 0 1 1 0\n",
       "Cell Parameters in Input File"},
      {p1_control("form h k l fo xx\nfile fou\nfile bin\n"), "1 0 0 1 1 0\n", "In the format instructions"},
      {p1_control("file fou\nfile bin\n"), "a\nb\nc\nd\n1 0 0 1 1 0\n", "In the Reflections File..."},
      {"cell 5 5 5 90 90 90\nfour fobs\nfile fou\nfile bin\n", "1 0 0 1 1 0\n",
       "You must provide the symbol of the Space Group"},
      {"cell 5 5 5 90 90 90\nspgr P 1\nfile fou\nfile bin\n", "1 0 0 1 1 0\n",
       "You need give the type of Fourier synthesis"},
  };
  // The counter gives each case a folder of its own, bad1, bad2 and so on.
  int n = 0;
  for (const auto& c : cases) {
    Folder f("bad" + std::to_string(++n));
    spit(f / "m.inp", c.inp);
    if (!c.fou.empty()) spit(f / "m.fou", c.fou);
    for (const char* ext : {".fout", ".bin", ".vts", ".pdb", ".pgrid", ".pks"}) spit(f / ("m" + std::string(ext)), "old");
    const Run_Result r = run({f / "m.inp"});
    EXPECT_NE(r.status, 0) << c.message;
    // The errors and the control file on the screen; the earlier files kept.
    EXPECT_NE(r.screen.find(" => Message Error: " + c.message), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" => Quendal Program finished in Error on " + (f / "m.inp")), std::string::npos)
        << r.screen;
    // The listing is missing from this loop because a failed run does write it; its new content is
    // checked below.
    for (const char* ext : {".bin", ".vts", ".pdb", ".pgrid", ".pks"})
      EXPECT_EQ(slurp(f / ("m" + std::string(ext))), "old") << c.message << " replaced " << ext;
    // The listing holds the run up to the failure and its end section.
    const std::string listing = slurp(f / "m.fout");
    EXPECT_NE(listing.find(" => Message Error: " + c.message), std::string::npos) << listing;
    EXPECT_NE(listing.find("       Quendal Program finished in Error\n"), std::string::npos) << listing;
  }
}

// A step that fails after the map was made: the exchange files and the peaks
// file of that map are written, the binary map is not.
TEST(QuendalRun, FailureAfterTheMapStillWritesItsExchangeFiles) {
  Folder f("late");
  spit(f / "m.fou", "1 0 0 10 9 0\n0 1 0 3 3 0\n0 0 1 2 2 0\n");
  // The folder nodir does not exist, so the run gets through the map and the peak search and fails
  // when it writes the binary file.
  spit(f / "m.inp", p1_control("file fou\nfile bin nodir/m\nscan 2\n"));
  for (const char* ext : {".fout", ".bin", ".vts", ".pdb", ".pgrid", ".pks"}) spit(f / ("m" + std::string(ext)), "old");
  const Run_Result r = run({f / "m.inp"});
  EXPECT_NE(r.status, 0);
  const std::string listing = slurp(f / "m.fout");
  EXPECT_NE(listing.find(" => Message Error: Opening the Binary File: "), std::string::npos) << listing;
  EXPECT_NE(listing.find("       Quendal Program finished in Error\n"), std::string::npos) << listing;
  EXPECT_NE(r.screen.find("the map's exchange files and the peaks file are written, no binary map"), std::string::npos) << r.screen;
  for (const char* ext : {".vts", ".pdb", ".pgrid", ".pks"})
    EXPECT_NE(slurp(f / ("m" + std::string(ext))), "old") << ext << " not written";
  // The search itself ended well, so its peaks file is new and holds the two peaks asked for.
  EXPECT_EQ(slurp(f / "m.pks").substr(0, 30), "       Number of Peaks =     2");
  EXPECT_EQ(slurp(f / "m.bin"), "old");
  // The engine must not create the missing folder to make the write succeed.
  EXPECT_FALSE(fs::exists(f / "nodir"));
  // A count of peaks below 1 fails the peak search: the map's exchange files
  // are written, the peaks file, the binary map and the listing's report not.
  for (const char* scan : {"scan 0\n", "scan -3\n"}) {
    // The run before has replaced these files, so the marks are set again for each scan line.
    for (const char* ext : {".fout", ".bin", ".vts", ".pks"}) spit(f / ("m" + std::string(ext)), "old");
    spit(f / "m.inp", p1_control("file fou\nfile bin\n") + scan);
    const Run_Result z = run({f / "m.inp"});
    EXPECT_NE(z.status, 0) << scan;
    const std::string l = slurp(f / "m.fout");
    EXPECT_NE(l.find(" => Message Error: Number of peaks to found is zero"), std::string::npos) << l;
    // The map exists, but after a failed search the listing must not go on to the report blocks.
    EXPECT_EQ(l.find(" !----     FFT Information"), std::string::npos) << l;
    EXPECT_NE(slurp(f / "m.vts"), "old") << scan;
    EXPECT_EQ(slurp(f / "m.pks"), "old") << scan;
    EXPECT_EQ(slurp(f / "m.bin"), "old") << scan;
  }
}

// A grid line with sizes below 1 leaves the choice to the automatic grid.
TEST(QuendalRun, GridBelowOneTakesTheAutomaticGrid) {
  Folder f("grid0");
  spit(f / "g.fou", "1 0 0 10 9 0\n0 1 0 3 3 0\n0 0 1 2 2 0\n");
  spit(f / "g.inp", p1_control("file fou\nfile bin\ngrid 0 0 0\n"));
  const Run_Result r = run({f / "g.inp"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string listing = slurp(f / "g.fout");
  // Zeros are accepted as a grid line; the change of size is then announced by the message checked
  // next.
  EXPECT_EQ(listing.find("In Grid values"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Modifying your Grid dimensions: Grid > 2 H max"), std::string::npos) << listing;
  const Bin_Layout L = walk(slurp(f / "g.bin"));
  EXPECT_EQ(L.nx, 64);  // 4 x 10 A + 0.5 = 40, raised to a power of two
  EXPECT_EQ(L.nz, 64);
}

// ---- Maximum-entropy density --------------------------------------------------------------------

namespace {

// Axis line of a density file: origin, extent, two unread columns, matrix row.
std::string mem_axis(const char* origin, const char* extent, const char* row) {
  // The fields are placed by column: origin and extent take six characters each, and two blanks
  // stand for the unread columns.
  return std::string(origin) + extent + "  " + row + "\n";
}

// Writes a 2 x 2 x 2 grid with the values 1, 2, 3 and so on, so each number shows where it came
// from. A count below 8 makes a file that ends too early, and extent_c must be six characters
// wide, even when blank.
std::string mem_file(const char* extent_c, int values) {
  std::string den = "density\n   2   2   2\n" + mem_axis(" 0.000", " 1.000", " 1.000 0.000 0.000") +
                    mem_axis(" 0.000", " 1.000", " 0.000 1.000 0.000") +
                    mem_axis(" 0.000", extent_c, " 0.000 0.000 1.000") + "values\n";
  for (int v = 1; v <= values; ++v) {
    char field[16];
    std::snprintf(field, sizeof field, "%10.4f", static_cast<double>(v));
    den += field;
    // Lines hold eight values; the last line is closed even when it is shorter.
    if (v % 8 == 0 || v == values) den += "\n";
  }
  return den;
}

}  // namespace

TEST(QuendalMem, HalfCellFilledByInversion) {
  Folder f("mem");
  // Two layers over half the c edge are a quarter of the cell apart, so the full cell needs four
  // layers along z.
  spit(f / "half.den", mem_file(" 0.500", 8));
  spit(f / "m.inp", "cell 4 4 4 90 90 90\nspgr P -1\nfour fobs mem " + (f / "half.den") + "\nfile bin\n");
  const Run_Result r = run({f / "m"});
  ASSERT_EQ(r.status, 0) << slurp(f / "m.fout");
  const std::string b = slurp(f / "m.bin");
  const Bin_Layout L = walk(b);
  ASSERT_EQ(L.nx, 2);
  ASSERT_EQ(L.ny, 2);
  ASSERT_EQ(L.nz, 4);
  // The three sizes, two density limits and six grid values take 44 bytes, and the steps along x
  // and y another 8, hence 52.
  EXPECT_FLOAT_EQ(r4(b, L.grid + 52), 0.25f);  // GridStep along z
  auto rho = [&](int x, int y, int z) { return r4(b, L.rho + 4 * static_cast<std::size_t>(x + 2 * (y + 2 * z))); };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_FLOAT_EQ(rho(x, y, 0), 1.0f + x + 2 * y);
      // The eight values fill x first, then y, then z, so the second layer starts at 5.
      EXPECT_FLOAT_EQ(rho(x, y, 1), 5.0f + x + 2 * y);
      EXPECT_FLOAT_EQ(rho(x, y, 2), 0.0f);  // no image reaches z = 1/2
      // Inversion takes layer 1 to layer 3. With two points along x and y, -x and x are the same
      // grid point, so the values keep their places.
      EXPECT_FLOAT_EQ(rho(x, y, 3), 5.0f + x + 2 * y);
    }
  // The files block names the files of the run, a reflection file beside the
  // control file included, and no line of its own for the density file.
  spit(f / "m.fou", "1 0 0 1 1 0\n");
  // The second run differs by the reflection file alone, which has the root name of the control
  // file.
  ASSERT_EQ(run({f / "m"}).status, 0);
  const std::string listing = slurp(f / "m.fout");
  const std::size_t files = listing.find(" !----     Files Information");
  const std::size_t cell = listing.find(" !----     Cell parameters Information");
  ASSERT_LT(files, cell);
  // The search is limited to the text between the two headings, so a mention of the density file
  // elsewhere in the listing does not count.
  const std::string block = listing.substr(files, cell - files);
  EXPECT_NE(block.find("\n        HKL- F Data:  " + (f / "m.fou") + "\n"), std::string::npos) << block;
  EXPECT_EQ(block.find("half.den"), std::string::npos) << block;
}

TEST(QuendalMem, ShortOrBadFilesNameTheLine) {
  // The messages end with an open bracket because the path and the line number follow it, and the
  // check below joins them. The blank extent keeps its six characters so that the later columns
  // stay in place.
  struct Case {
    std::string den, message;
  } cases[] = {
      {mem_file(" 0.000", 8), "the extent must lie in (0, 1] (" },
      {mem_file("      ", 8), "the extent must lie in (0, 1] (" },
      {mem_file(" 1.000", 5), "5 of 8 values ("},
      {"density\n   0   2   2\n", "grid sizes N1 N2 N3 must be above 0 ("},
      {"density\n", "the file ends before its grid ("},
  };
  int n = 0;
  for (const auto& c : cases) {
    Folder f("membad" + std::to_string(++n));
    spit(f / "d.den", c.den);
    spit(f / "m.inp", "cell 4 4 4 90 90 90\nspgr P -1\nfour fobs mem " + (f / "d.den") + "\nfile bin\n");
    spit(f / "m.bin", "old");
    const Run_Result r = run({f / "m"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find(c.message + (f / "d.den") + ", line"), std::string::npos) << r.screen;
    EXPECT_EQ(slurp(f / "m.bin"), "old");
    EXPECT_NE(slurp(f / "m.fout").find("Quendal Program finished in Error"), std::string::npos);  // up to the failure
  }
}

TEST(QuendalMerge, AtomsOnPeaksFirstThenFreePeaks) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell);
  TELK_Crystallographic_Symmetry::Space_Group_Type sg;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P -1", sg);
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Atoms::Allocate_Atom_List(2, atoms);
  atoms.Atoms[0].Label = "O1";
  atoms.Atoms[0].Coord = {0.3f, 0.3f, 0.3f};
  atoms.Atoms[1].Label = "Cu1";
  // Cu1 lies 0.1 A beyond the cell edge from the origin side of the list's first peak's x, since
  // 0.995 and 0.005 differ by 0.01 of a 10 A edge.
  atoms.Atoms[1].Coord = {0.995f, 0.0f, 0.0f};
  // Across the cell edge, 0.995 and 0.005 differ by 0.01 of 10 A, so the first peak is 0.1 A from
  // Cu1. Inverting the third gives (0.31, 0.3, 0.3), 0.1 A from O1.
  const std::vector<std::array<float, 5>> peaks = {
      {0.005f, 0.0f, 0.0f, 0.5f, 9.0f},  // next to Cu1 across the cell edge
      {0.5f, 0.5f, 0.5f, 0.5f, 5.0f},
      {-0.31f, -0.3f, -0.3f, 1.0f, 4.0f},  // an inversion image near O1
  };
  TELK_Atoms::Atom_List_Type merged;
  TELK_Atoms::Merge_Atoms_Peaks(cell, atoms, 3, peaks, sg, merged);
  ASSERT_EQ(merged.Natoms, 3);
  // Atoms keep the order of their own list, so O1 comes first although its peak is the third. The
  // symbol field now holds the peak number.
  EXPECT_EQ(merged.Atoms[0].Label, "O1");
  EXPECT_EQ(merged.Atoms[0].Chem_Symbol, " 3");
  EXPECT_EQ(merged.Atoms[1].Label, "Cu1");
  EXPECT_EQ(merged.Atoms[1].Chem_Symbol, " 1");
  // The number in the label is the place in the merged list: the second peak becomes Pk_3 because
  // two atoms stand before it.
  EXPECT_EQ(merged.Atoms[2].Label, "Pk_3");
  EXPECT_EQ(merged.Atoms[2].Chem_Symbol, "**");
  // The occupancy is the fourth value of the peak. The point (0.5, 0.5, 0.5) is an inversion
  // centre of P -1, hence the multiplicity of 1.
  EXPECT_FLOAT_EQ(merged.Atoms[2].Occ, 0.5f);
  EXPECT_EQ(merged.Atoms[2].Mult, 1);
  TELK_Atoms::Atom_List_Type none;
  // The same output list is used again and must be refilled, not extended. The count of 2 leaves
  // the third peak out, although the vector holds it.
  TELK_Atoms::Merge_Atoms_Peaks(cell, none, 2, peaks, sg, merged);
  ASSERT_EQ(merged.Natoms, 2);
  EXPECT_EQ(merged.Atoms[0].Label, "Pk_1");
}

// The synthesis on 8 x 8 x 32 (its even and odd layers in one transform of
// half the size) sampled every fourth layer is the synthesis on 8 x 8 x 8
// (the whole complex grid), every |l| below 4.  The list holds an absent
// reflection (its equivalents overwrite each other), F000 with a phase and
// a reflection on the Nyquist index of x: points that are their own Friedel
// mates add only their real part to a real map.
TEST(QuendalSynthesis, HalfSizeTransformGivesTheWholeGridMap) {
  std::ostringstream screen;
  std::istringstream keyboard;
  // Builds a new state for each size, so the two maps differ in nz alone.
  auto synthesis = [&](int nz) {
    Engine_State E;
    E.Screen = &screen;
    E.Keyboard = &keyboard;
    Init_Engine_State(E);
    TELK_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.3f, 8.9f}, {90, 90, 90}, E.Cell);
    TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 21 21 21", E.SpaceGroup);
    E.FourierType = 2;
    E.F000 = 40.0f;
    E.Scale = 1.5f;
    E.Smin = 0.0f;
    // The wide range keeps all eight reflections, whose S is 0.1.
    E.Smax = 10.0f;
    // On 8 points along x the index 4 of (4, 0, 0) coincides with -4. The largest |l| is 3, so the
    // coarse z grid can still hold these waves.
    const int hkl[][3] = {{1, 0, 0}, {0, 0, 1}, {1, 2, 3}, {2, 1, -3}, {0, 0, 0}, {4, 0, 0}, {3, 3, 2}, {1, 1, 1}};
    const float fc[] = {12.0f, 7.0f, 5.5f, 4.0f, 3.0f, 2.5f, 6.0f, 9.0f};
    const float ph[] = {10.0f, 45.0f, 123.0f, 250.0f, 30.0f, 77.0f, 300.0f, 180.0f};
    for (int r = 0; r < 8; ++r) {
      Reflection_Record f;
      f.H = hkl[r][0], f.K = hkl[r][1], f.L = hkl[r][2];
      f.Fo = f.Fc = fc[r];
      f.Phase = ph[r];
      f.S = 0.1f;
      E.Reflections.push_back(f);
    }
    E.NX = 8, E.NY = 8, E.NZ = nz;
    Fourier_Synthesis(E);
    // An ASSERT would need a function without a return value, so the check in this lambda is an
    // EXPECT.
    EXPECT_FALSE(E.ErrorFlag);
    return E.Rho;
  };
  const auto whole = synthesis(8), half = synthesis(32);
  // The map must have its full 2048 values, even though the transform worked on half the layers.
  ASSERT_EQ(half.v.size(), 8u * 8u * 32u);
  float top = 0.0f, worst = 0.0f;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        top = std::max(top, std::fabs(whole(i, j, k)));
        // Layer k of 8 and layer 4k of 32 lie at the same height: k = 3 and layer 12 are both at z
        // = 0.375.
        worst = std::max(worst, std::fabs(whole(i, j, k) - half(i, j, 4 * k)));
      }
  // The limit scales with the largest density, so it does not depend on F000 or Scale.
  EXPECT_LE(worst, 1e-5f * top) << "largest difference " << worst << " of " << top;
}
