// The viewer core: control file out and back, the binary map the engine
// writes, and the map on the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "viewers/density-engine/quendal.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace fs = std::filesystem;
using namespace Tandimor;

namespace {

// Splits at newlines. A final newline adds no empty element, so `back()` is the last line written,
// and blank lines inside the text stay as empty strings that keep the indices right.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Input shared by the writer and round-trip tests. The values are picked to hit special cases: a
// label over four characters, an atom with zero occupancy, one zero grid division, and a file path
// with a dot in its directory and mixed case. Changing one breaks the literal strings expected in
// those tests.
Input_Data sample_input() {
  Input_Data D;
  D.Map_Title = "Cu3182 difference map";
  D.Cell_Values = {7.2057f, 11.0792f, 41.2346f, 90.0f, 90.0f, 90.0f};
  D.Spgr_Symbol = "P 21 21 21";
  TELK_Atoms::Allocate_Atom_List(2, D.Atom_List);
  D.Atom_List.Atoms[0].Label = "Cu1abc";
  D.Atom_List.Atoms[0].Coord = {0.1f, 0.2f, 0.3f};
  D.Atom_List.Atoms[0].Occ = 0.5f;
  D.Atom_List.Atoms[1].Label = "Se1";
  D.Atom_List.Atoms[1].Coord = {0.5f, 0.25f, 0.125f};
  D.Atom_List.Atoms[1].Occ = 0.0f;
  D.Fourier_Type = 4;
  D.Grid_Divisions = {32, 64, 0};
  D.F000_Values = {123456.75f, 0.5f};  // wider than F10.4
  D.S_Range = {0.1f, 0.65f};
  D.Sigma_Cut = 3.0f;
  D.Reflection_File = "My.Maps/Cu.fou";
  // The index names the quantity (h, k, l, fo, fc, si, ph, a, b) and the value is its column in
  // the file, with 0 for a quantity that is absent. Here the last two, a and b, are absent.
  D.Column_Positions = {1, 2, 3, 4, 5, 6, 7, 0, 0};
  // Code 3 combines the atom list and the distance list, so two List lines are written. Code 2
  // alone stands for the distances.
  D.List_Code = 3;
  D.Distance_Limits = {1.2f, 3.5f, 2.8f};
  D.Peak_Count = 20;
  return D;
}

}  // namespace

// Pins the layout of the control text. The searches include the newlines on both sides, so a match
// proves the whole line, with its blanks and its end.
TEST(TandimorInput, WrittenLines) {
  const std::string t = Engine_Input_Text(sample_input());
  const auto l = lines_of(t);
  ASSERT_GE(l.size(), 30u);
  EXPECT_EQ(l[0], " !---- Title ----!");
  // The title has 21 characters, yet the line is 88 long: the title field is padded to a fixed
  // width.
  EXPECT_EQ(l[1].size(), 8u + 80u);
  EXPECT_EQ(l[4], " Cell   7.2057 11.0792 41.2346   90.00   90.00   90.00");
  EXPECT_NE(t.find("\n Atom  Cu1a  0.1000  0.2000  0.3000   0.500\n"), std::string::npos) << t;
  // The newline straight after z shows that a zero occupancy leaves its column out. The first
  // atom, with 0.5, has the column, and its label is cut to four characters.
  EXPECT_NE(t.find("\n Atom  Se1   0.5000  0.2500  0.1250\n"), std::string::npos);
  EXPECT_NE(t.find("\n Fourier patterson fosq\n"), std::string::npos);
  EXPECT_EQ(t.find(" Grid "), std::string::npos);  // one zero division: automatic grid
  // The first value needs more room than its field, so the line grows to hold all the digits
  // instead of losing some.
  EXPECT_NE(t.find("\n F000  123456.7500    0.5000\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n Reflec Srange     0.1000    0.6500\n"), std::string::npos);
  EXPECT_NE(t.find("\n Reflec Sigma     3.0000\n"), std::string::npos);
  // One search over three lines also fixes their order. With an empty binary name the keyword is
  // still written, followed by a blank, which the reader takes as a request for a map under a
  // derived name.
  EXPECT_NE(t.find("\n File fou My.Maps/Cu.fou\n File bin \n Form h k l fo fc si ph\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n List atom\n List dist   1.200  3.500  2.800\n"), std::string::npos);
  EXPECT_NE(t.find("\n Scan     20\n"), std::string::npos);
  EXPECT_EQ(l.back(), " End ");
}

// The text is ordered by column number, not by quantity. In the third case l is in column 1 and h
// in column 3, which gives "l k h fo". With every position zero the default of six names is
// returned.
TEST(TandimorInput, ColumnDescriptions) {
  EXPECT_EQ(Column_Description({1, 2, 3, 4, 5, 6, 7, 0, 0}), "h k l fo fc si ph");
  EXPECT_EQ(Column_Description({1, 2, 3, 0, 0, 0, 0, 4, 5}), "h k l a b");
  EXPECT_EQ(Column_Description({3, 2, 1, 4, 0, 0, 0, 0, 0}), "l k h fo");
  EXPECT_EQ(Column_Description({}), "h k l fo fc phase");
}

// Writes the sample, reads it back with the viewer's reader and then with the engine's, so that
// writer and both readers must agree on one format. What changes on the way is the case of title
// and labels and the length of the first label.
TEST(TandimorInput, ReadBackAndByTheEngine) {
  Input_Data D = sample_input();
  Input_Data R;
  std::string message;
  ASSERT_TRUE(Read_Engine_Input(lines_of(Engine_Input_Text(D)), R, message)) << message;
  EXPECT_EQ(R.Map_Title, "cu3182 difference map");
  EXPECT_FLOAT_EQ(R.Cell_Values[2], 41.2346f);
  // Compares the first ten characters, so trailing blanks or other padding after the symbol do not
  // matter.
  EXPECT_EQ(R.Spgr_Symbol.substr(0, 10), "P 21 21 21");
  ASSERT_EQ(R.Atom_List.Natoms, 2);
  EXPECT_EQ(R.Atom_List.Atoms[0].Label, "cu1a");  // in lower case, like the title
  // The written text holds no chemical symbol. The reader derives it from the label, and in proper
  // case although the label itself is lowered.
  EXPECT_EQ(R.Atom_List.Atoms[0].Chem_Symbol, "Cu");
  EXPECT_FLOAT_EQ(R.Atom_List.Atoms[0].Occ, 0.5f);
  // The atom line had no occupancy column, and the missing number reads back as the zero it stood
  // for.
  EXPECT_FLOAT_EQ(R.Atom_List.Atoms[1].Occ, 0.0f);
  EXPECT_EQ(R.Fourier_Type, 4);
  EXPECT_FLOAT_EQ(R.F000_Values[0], 123456.75f);
  EXPECT_FLOAT_EQ(R.S_Range[1], 0.65f);
  EXPECT_FLOAT_EQ(R.Sigma_Cut, 3.0f);
  EXPECT_EQ(R.Reflection_File, "My.Maps/Cu.fou");  // as typed, not lower case
  // A bare "File bin" sets the flag and leaves the name empty, so the two fields have to be looked
  // at together to tell "no map" from "map under a derived name".
  EXPECT_TRUE(R.Binary_Flag);
  EXPECT_EQ(R.Binary_File, "");
  EXPECT_EQ(R.Column_Positions, D.Column_Positions);
  EXPECT_EQ(R.List_Code, 3);
  EXPECT_FLOAT_EQ(R.Distance_Limits[2], 2.8f);
  EXPECT_EQ(R.Peak_Count, 20);
  // No field of the sample sets this directly: it follows from the Scan line that carries the peak
  // count.
  EXPECT_TRUE(R.Search_Peaks);

  // The engine reads the same file to the same values.
  std::ostringstream out;
  // The engine state keeps pointers to these streams. They are declared before it and so are
  // destroyed after it.
  std::istringstream in;
  Quendal::Engine_State E;
  E.Screen = &out;
  E.Keyboard = &in;
  Quendal::Init_Engine_State(E);
  E.ListingOpen = true;
  D.Reflection_File = "";  // the engine opens it; only the keywords matter here
  auto lines = lines_of(Engine_Input_Text(D));
  // `rfind` with position 0 can match just at the start of the line, so this removes the
  // reflection file line and keeps the "File bin" line, which is checked below.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& s) { return s.rfind(" File fou", 0) == 0; }),
              lines.end());
  Quendal::Read_Map_Input(E, lines);
  ASSERT_FALSE(E.ErrorFlag) << E.Listing.str();
  EXPECT_FLOAT_EQ(E.F000, 123456.75f);
  // The second of the two F000 values is the scale in the engine, so 123456.75 and 0.5 land in
  // separate fields there.
  EXPECT_FLOAT_EQ(E.Scale, 0.5f);
  EXPECT_EQ(E.FourierType, 4);
  EXPECT_EQ(E.PeaksWanted, 20);
  EXPECT_EQ(E.ListMode, 3);
  EXPECT_EQ(E.BinaryWanted, 1);
  EXPECT_EQ(E.Atoms.Natoms, 2);
}

// Table of short inputs for the reader. For accepted input `check` picks the block of assertions
// to run; for refused input it is a piece of the message to look for. The last case shows that
// reading stops at "end", since the incomplete grid line after it does no harm.
TEST(TandimorInput, ReaderCases) {
  struct Case {
    std::vector<std::string> lines;
    bool ok;
    std::string check;
  } cases[] = {
      {{"list dist 3.5 1.2"}, true, "dist"},
      {{"four user"}, true, "user"},
      {{"file bin Out.Map"}, true, "bin"},
      {{"file atoms My.Atoms"}, true, "atoms"},
      {{"  ! comment", "file bin"}, true, "binflag"},
      {{"grid 8 8"}, false, "In Grid values (line 1"},
      {{"atom 12 0 0 0"}, false, "Name of the atom not found"},
      {{"scan"}, false, "You need indicate the number of peaks to found..."},
      {{"end", "grid 1"}, true, ""},
  };
  for (const auto& c : cases) {
    // A fresh target for each case, so that a value left by one case cannot satisfy the checks of
    // the next.
    Input_Data R;
    std::string message;
    EXPECT_EQ(Read_Engine_Input(c.lines, R, message), c.ok) << c.lines[0];
    if (!c.ok) {
      EXPECT_NE(message.find(c.check), std::string::npos) << message;
    }
    if (c.check == "dist") {
      // Distances without atoms give 2, against 3 when both List lines are present.
      EXPECT_EQ(R.List_Code, 2);
      // The limits were typed as 3.5 then 1.2. The smaller ends up first, and the third limit,
      // which was not typed, takes the larger one.
      EXPECT_FLOAT_EQ(R.Distance_Limits[0], 1.2f);
      EXPECT_FLOAT_EQ(R.Distance_Limits[2], 3.5f);
    }
    if (c.check == "user") {
      EXPECT_EQ(R.Fourier_Type, 6);
    }
    if (c.check == "bin") {
      EXPECT_EQ(R.Binary_File, "Out.Map");
    }
    if (c.check == "atoms") {
      EXPECT_EQ(R.Atoms_File, "My.Atoms");
    }
    if (c.check == "binflag") {
      // The comment line before it, though indented, is passed over, and the keyword without a
      // name still sets the flag.
      EXPECT_TRUE(R.Binary_Flag && R.Binary_File.empty());
    }
  }
  // 801 atom lines keep 800.
  std::vector<std::string> many(801, "atom C1 0.1 0.2 0.3");
  // Too many atoms is not an error: the call returns true and the line beyond the limit is
  // dropped.
  Input_Data R;
  std::string message;
  ASSERT_TRUE(Read_Engine_Input(many, R, message));
  EXPECT_EQ(R.Atom_List.Natoms, 800);
}

// The viewer has to guess the name under which the engine will write its map. If the two rules
// drift apart, the viewer looks for a file that is not there or reads an old one.
TEST(TandimorInput, BinaryMapNameFollowsTheEngine) {
  Input_Data D;
  EXPECT_EQ(Binary_Map_Name("run.1.inp", D), "run.bin");  // up to the first "."
  // The dot in the directory does not count. The cut is made in the last part of the path, and the
  // directory is kept.
  EXPECT_EQ(Binary_Map_Name("my.maps/cu.inp", D), "my.maps/cu.bin");
  EXPECT_EQ(Binary_Map_Name("test.v2.inp", D), "test.bin");
  D.Binary_File = "x.bin";
  // A name given in the control file is used as it stands, without the directory of the control
  // file in front.
  EXPECT_EQ(Binary_Map_Name("my.maps/cu.inp", D), "x.bin");
  // The engine derives the same names.
  std::ostringstream out;
  std::istringstream in;
  Quendal::Engine_State E;
  E.Screen = &out;
  E.Keyboard = &in;
  Quendal::Init_Engine_State(E);
  Quendal::Read_Engine_Command_Line(E, {"run.1.inp"});
  // A default input is passed here because `D` now has a binary name of its own, which would win
  // over the derived one.
  EXPECT_EQ(E.BinaryMapFile, Binary_Map_Name("run.1.inp", Input_Data()));
}

// ---- Binary map ------------------------------------------------------------------------------

namespace {

// An engine map of one wave along x in a monoclinic cell, with three peaks.
std::string engine_map(bool peaks) {
  // Runs the engine inside the test process and returns the bytes of its map file, so no map has
  // to be read from disk. The reflections give amplitudes 10, 6 and 4 with phases 0, 0 and 90
  // degrees, which the round-trip test turns into a closed formula.
  std::ostringstream out;
  std::istringstream in;
  Quendal::Engine_State E;
  E.Screen = &out;
  E.Keyboard = &in;
  Quendal::Init_Engine_State(E);
  E.ListingOpen = true;
  const fs::path dir = fs::current_path() / "tandimor_map";
  fs::create_directories(dir);
  { std::ofstream((dir / "w.fou").string()) << "1 0 0 10 10 0\n0 1 0 6 6 0\n0 0 2 4 4 90\n"; }
  std::vector<std::string> lines = {"titl wave", "cell 4 5 6 90 100 90", "spgr P 1", "four fobs", "f000 10",
                                    "atom O1 0 0 0.125", "file fou " + (dir / "w.fou").string()};
  // The scan keyword must be among the lines before they are read, and the search below must run
  // as well. Without peaks the tail of the file has a fixed size, on which the offsets of the test
  // for short files rely.
  if (peaks) lines.push_back("scan 3");
  // The order matters: the input names the reflection file, the reflections feed the synthesis,
  // and the peak search needs the finished density.
  Quendal::Read_Map_Input(E, lines);
  Quendal::Read_Reflections_And_Atoms(E);
  Quendal::Fourier_Synthesis(E);
  if (peaks) Quendal::Search_Map_Peaks(E);
  // Set after the calculation and just before the bytes are made, so that the header carries these
  // short names rather than names that depend on the working directory.
  E.InputFile = "w.inp";
  E.BinaryMapFile = "w.bin";
  return Quendal::Binary_Map_Bytes(E);
}

}  // namespace

// Compares the map read from the engine's bytes with the density computed by hand from the three
// reflections, and checks the header and the limits map that the reader fills in.
TEST(TandimorMap, EngineMapRoundTrip) {
  const std::string b = engine_map(true);
  Map_State M;
  std::string message;
  ASSERT_TRUE(Read_Binary_Map_Bytes(b, M, message)) << message;
  EXPECT_EQ(M.Map_Title, "wave");
  EXPECT_EQ(M.Map_Version, "04.06");
  EXPECT_EQ(M.Input_File, "w.inp");
  EXPECT_EQ(M.Binary_File, "w.bin");
  EXPECT_EQ(M.Grid_Divisions, (std::array<int, 3>{16, 32, 32}));
  EXPECT_EQ(M.Peak_Count, 3);
  ASSERT_EQ(M.Atoms.Natoms, 3);  // O1 sits on peak 1; two free peaks
  EXPECT_EQ(M.Atoms.Atoms[0].Label, "O1");
  EXPECT_EQ(M.Atoms.Atoms[1].Label.substr(0, 3), "Pk_");
  const double V = M.Cell.Cell_Vol;
  // Samples i = 1, 6, 11, 16 and k = 1, 8, 15, 22, 29 in the plane j = 3, where y is 2/32. Unequal
  // divisions along the axes would expose a swapped index order.
  for (int i = 1; i <= 16; i += 5)
    for (int k = 1; k <= 32; k += 7) {
      const double x = (i - 1) / 16.0, y = 2 / 32.0, z = (k - 1) / 32.0;
      // The density is (F000 + 2 sum F cos(2 pi h.x - phase)) / V, the factor 2 standing for the
      // Friedel mates. Amplitudes 10, 6 and 4 so give 20, 12 and 8, and the 90 degree phase of the
      // 0 0 2 reflection gives the shift by pi / 2.
      const double expect = (10 + 20 * std::cos(2 * M_PI * x) + 12 * std::cos(2 * M_PI * y) + 8 * std::cos(2 * M_PI * 2 * z - M_PI / 2)) / V;
      EXPECT_NEAR(M.D(i, 3, k), expect, 1e-5);
      EXPECT_FLOAT_EQ(M.L(i, 3, k), M.D(i, 3, k));
    }
  // The limits map has one node more than the grid along each axis. Over a whole cell that closing
  // node falls on the first grid node again.
  EXPECT_FLOAT_EQ(M.L(17, 33, 33), M.D(1, 1, 1));
  // The flags follow the view axes, sections across c, a and b, and so depend on gamma, alpha and
  // beta in that order. That is why beta sets the third one.
  EXPECT_EQ(M.Oblique_Section, (std::array<bool, 3>{false, false, true}));  // beta 100
}

// Cuts or patches a good file at chosen places and checks that the message names the block where
// reading stopped. The offsets hold for a map of 16 x 32 x 32 points with one atom and no peaks.
TEST(TandimorMap, ShortOrCorruptFilesNameTheirBlock) {
  const std::string b = engine_map(false);
  Map_State good;
  std::string message;
  ASSERT_TRUE(Read_Binary_Map_Bytes(b, good, message));
  EXPECT_EQ(good.Peak_Count, 0);
  EXPECT_EQ(good.Atoms.Natoms, 1);
  // Counted back from the end, because the blocks there have known sizes for this map; the density
  // alone takes 4 * 16 * 32 * 32 = 65536 bytes. The number of atoms is stored as four bytes at
  // `atoms`.
  const std::size_t atoms = b.size() - 4 * 16 * 32 * 32 - 8 - 56 - 28 - 652 - 4 - 599;
  // The first grid division starts here and the second four bytes on. The four bytes just before
  // hold the peak count. The patches below rely on this.
  const std::size_t grid = b.size() - 4 * 16 * 32 * 32 - 8 - 56;
  // `cut` is the number of bytes kept. For example 82 ends two characters into the version, which
  // starts at byte 80, and `atoms` + 604 + 300 lies past the count and the single atom, inside the
  // block of file names.
  struct Case {
    std::size_t cut;
    std::string message;
  } cases[] = {
      {40, "Error reading the binary file...(Title)"},
      {82, "Version of Quendal-Tandimor NOT FOUND in the binary file"},
      {200, "Error reading the binary file...(Cell...)"},
      {500, "Error reading the binary file...(Symmetry...)"},
      {atoms + 100, "Error reading the binary file...(Number of Atoms ...)"},
      {atoms + 604 + 300, "Error reading the binary file...(Files...)"},
      {grid - 10, "Error reading the binary file...(Variables...)"},
      {grid + 20, "Error reading the binary file...(Grid size of FFT...)"},
      {b.size() - 9, "Error reading the binary file...(Density Map...)"},
  };
  for (const auto& c : cases) {
    Map_State M;
    EXPECT_FALSE(Read_Binary_Map_Bytes(b.substr(0, c.cut), M, message)) << c.cut;
    EXPECT_EQ(message, c.message) << c.cut;
  }
  // Counts that do not fit the bytes left are refused before anything is sized.
  auto patched = [&](std::size_t at, std::int32_t v) {
    // Works on a copy, so `b` stays good for the next patch. `memcpy` is used because the offset
    // need not be aligned for an integer.
    std::string x = b;
    std::memcpy(x.data() + at, &v, 4);
    return x;
  };
  Map_State M;
  EXPECT_FALSE(Read_Binary_Map_Bytes(patched(atoms, 0x7fffffff), M, message));
  EXPECT_EQ(message, "Error reading the binary file...(Number of Atoms ...)");
  // With 2^20 divisions along the first axis the density would need 2^20 * 32 * 32 * 4 = 2^32
  // bytes, against 65536 present. That size no longer fits in 32 bits, so the comparison has to be
  // made in a wider type.
  EXPECT_FALSE(Read_Binary_Map_Bytes(patched(grid, 1 << 20), M, message));
  EXPECT_EQ(message, "Error reading the binary file...(Density Map...)");
  // A zero division is refused at the grid block already, before the density is reached.
  EXPECT_FALSE(Read_Binary_Map_Bytes(patched(grid + 4, 0), M, message));
  EXPECT_NE(message.find("(Grid size of FFT...)"), std::string::npos);
  EXPECT_FALSE(Read_Binary_Map_Bytes(patched(grid - 4, 2), M, message));  // peaks announced, none there
  EXPECT_EQ(message, "Error reading the binary file...( Peaks data...)");
  // The version has to be present, but another number in its place is accepted and reported as
  // read.
  std::string other = b;
  other.replace(80, 5, "03.99");
  EXPECT_TRUE(Read_Binary_Map_Bytes(other, M, message));
  EXPECT_EQ(M.Map_Version, "03.99");
}

// Checks how the limits map is resampled from the density: at its closing nodes, between grid
// nodes, and for coordinates outside 0 to 1.
TEST(TandimorMap, LimitsMapEdges) {
  Map_State M;
  M.Grid_Divisions = {2, 2, 2};
  // The first index runs fastest, so D(1, 1, 1) is 1, D(2, 1, 1) is 2 and D(2, 2, 2) is 8.
  M.Density_Map = {1, 2, 3, 4, 5, 6, 7, 8};
  // Three nodes per axis, one more than the divisions, hence 27 values. The test sizes the array
  // before the call.
  M.Limits_Map.assign(27, 0.0f);
  M.Map_Limits = {0, 1, 0, 1, 0, 1};
  M.Cell.Cell_Ang = {90, 90, 120};
  Make_Limits_Map(M);
  for (int i : {1, 3})
    for (int j : {1, 3})
      for (int k : {1, 3}) EXPECT_FLOAT_EQ(M.L(i, j, k), 1.0f);
  EXPECT_FLOAT_EQ(M.L(2, 2, 2), 8.0f);
  EXPECT_FLOAT_EQ(M.Map_Min, 1.0f);
  EXPECT_FLOAT_EQ(M.Map_Max, 8.0f);
  EXPECT_EQ(M.Oblique_Section, (std::array<bool, 3>{true, false, false}));
  // Half the cell along x: nodes and midpoints of the first half.
  M.Map_Limits = {0, 0.5f, 0, 1, 0, 1};
  // The step is the range over the divisions, 0.5 / 2 = 0.25. Node 2 then lies at x = 0.25,
  // halfway between densities 1 and 2, and node 3 at x = 0.5, on the second grid node.
  M.Grid_Steps = {0.25f, 0.5f, 0.5f};
  Make_Limits_Map(M);
  EXPECT_FLOAT_EQ(M.L(1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(M.L(2, 1, 1), 1.5f);
  EXPECT_FLOAT_EQ(M.L(3, 1, 1), 2.0f);
  // Wrapped coordinates: -0.25 is 0.75, 1.25 is 0.25.
  M.Map_Limits = {-0.25f, 0.75f, 0, 1, 0, 1};
  M.Grid_Steps = {0.5f, 0.5f, 0.5f};
  Make_Limits_Map(M);
  EXPECT_FLOAT_EQ(M.L(1, 1, 1), 1.5f);  // x = 0.75: halfway from node 2 back to node 1
  EXPECT_FLOAT_EQ(M.L(2, 1, 1), 1.5f);  // x = 0.25
}

// ---- Frames and sections ---------------------------------------------------------------------

namespace {

// A 4 x 4 x 4 map of value i + 10 j + 100 k (1-based) in the given cell, on the whole cell.
Map_State small_map(float gamma) {
  // The digits of a value tell its place: 321 is i = 1, j = 2, k = 3, so a wrong index shows up in
  // the failure message. Cell, grid, density, limits and steps are set before `Make_Limits_Map`,
  // which works from them.
  Map_State M;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, gamma}, M.Cell);
  M.Grid_Divisions = {4, 4, 4};
  M.Density_Map.resize(64);
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 4; ++i) M.Density_Map[(i - 1) + 4 * ((j - 1) + 4 * (k - 1))] = i + 10.0f * j + 100.0f * k;
  M.Limits_Map.assign(125, 0.0f);
  M.Map_Limits = {0, 1, 0, 1, 0, 1};
  M.Grid_Steps = {0.25f, 0.25f, 0.25f};
  Make_Limits_Map(M);
  return M;
}

}  // namespace

// Checks the basic conversions on which the section and pointer code builds: fractional to
// Cartesian, the turn into a plane and back, the sense of the three rotations, and the colour by
// depth.
TEST(TandimorFrames, ConversionsRotationsAndDepth) {
  const Map_State M = small_map(90);
  float X, Y, Z;
  // With a 10 A edge this y is 0.00005 A. It is expected as exactly zero, hence the plain
  // comparison, while the 0.01 A of the next call must survive.
  Frac_To_Cartesian(M, 0.5f, 0.000005f, 0, X, Y, Z);
  EXPECT_FLOAT_EQ(X, 5.0f);
  EXPECT_EQ(Y, 0.0f);
  Frac_To_Cartesian(M, 0.5f, 0.001f, 0, X, Y, Z);
  EXPECT_NEAR(Y, 0.01f, 1e-6);
  View_State V;
  V.Plane_Angles = {33.0f, -71.0f};
  // The two rotations must undo each other for angles that are not multiples of 90 degrees, where
  // a swapped order or sign would show.
  const auto back = Rotate_From_Plane(V, Rotate_To_Plane(V, {1.5f, -2.0f, 0.25f}));
  EXPECT_NEAR(back[0], 1.5f, 1e-5);
  EXPECT_NEAR(back[1], -2.0f, 1e-5);
  EXPECT_NEAR(back[2], 0.25f, 1e-5);
  // Fixes the signs: 90 degrees takes x to -y about Z, y to -z about X, and x to +z about Y. Code
  // that combines these turns depends on this convention.
  const auto z = Rotate_About_Z({1, 0, 0}, 90), x = Rotate_About_X({0, 1, 0}, 90), y = Rotate_About_Y({1, 0, 0}, 90);
  EXPECT_NEAR(z[1], -1.0f, 1e-6);
  EXPECT_NEAR(x[2], -1.0f, 1e-6);
  EXPECT_NEAR(y[2], 1.0f, 1e-6);
  // The colour falls from 95 at the lower bound to 83 at the upper one. Halfway that is 95 - 12 *
  // 0.5 = 89, and a depth below the range is clamped to 95.
  EXPECT_EQ(Depth_Colour(0, 0, 10), 95);
  EXPECT_EQ(Depth_Colour(5, 0, 10), 89);
  EXPECT_EQ(Depth_Colour(10, 0, 10), 83);
  EXPECT_EQ(Depth_Colour(-3, 0, 10), 95);
  EXPECT_EQ(Depth_Colour(2, 4, 4), 95);  // equal bounds: no division
}

TEST(TandimorSections, ObliqueAndPlaneSampling) {
  Map_State M = small_map(120);
  ASSERT_TRUE(M.Oblique_Section[0]);
  View_State V;
  Set_Section_Grid(M, V);
  // Start and step along the horizontal, then start and step along the vertical. Starting at the
  // origin puts the first sample exactly on grid node (1, 1).
  V.Plot_Steps = {0.0f, 1.25f, 0.0f, 1.25f};
  int cols = 0, rows = 0;
  Oblique_Layer(M, V, 5, cols, rows);  // layer ns + 1 reads layer 1
  // A section of 4 x 4 divisions is sampled on 2 * 4 + 1 = 9 points each way.
  EXPECT_EQ(cols, 9);
  EXPECT_EQ(rows, 9);
  EXPECT_FLOAT_EQ(V.Section_Array[0], M.D(1, 1, 1));
  float value = 0;
  ASSERT_TRUE(Section_Value_At(M, V, 0.0f, 0.0f, value));
  EXPECT_FLOAT_EQ(value, M.D(1, 1, 1));
  // A point outside the section gives false, so the caller must test the result before it uses the
  // value.
  EXPECT_FALSE(Section_Value_At(M, V, -50.0f, 0.0f, value));
  // Positive-only sums leave negative values out.
  for (float& d : M.Density_Map) d = -d;
  V.Sum_Mode = 1;
  // Sets the 81 sums back to zero, so what the call before left cannot be mixed with this layer.
  // With the density negated and positive values alone counted, they must all still be zero
  // afterwards.
  Clear_Section(V, 9, 9);
  Oblique_Layer(M, V, 1, cols, rows);
  EXPECT_EQ(std::count(V.Section_Array.begin(), V.Section_Array.end(), 0.0f), 81);
  // Plane sections: one depth, or 11 depths 0.1 apart added up.
  Map_State P = small_map(90);
  View_State W;
  W.Plane_Mode = true;
  W.Plane_Window = {0, 0, 0, 4.9f};  // zero width: columns 1 A apart
  Plane_Section(P, W);
  ASSERT_EQ(W.Section_Columns, 50);
  EXPECT_FLOAT_EQ(W.Section_Array[0], P.D(1, 1, 1));
  // One angstrom is 0.1 of the 10 A edge and so 0.4 of a grid step: 111 + 0.4 * (112 - 111) =
  // 111.4.
  EXPECT_NEAR(W.Section_Array[1], P.D(1, 1, 1) + 0.4f * (P.D(2, 1, 1) - P.D(1, 1, 1)), 1e-4);  // u = 1 A
  View_State A = W;
  A.Adding_Layers = true;
  // For a plane these are distances in angstrom below and above the offset, not fractions of the
  // cell. With the offset at 5 A the sum runs over the depths 4.5 to 5.5 A.
  A.Add_From = A.Add_To = 0.5f;
  A.Plane_Offset = 5.0f;
  Clear_Section(A, 50, 50);
  Plane_Section(P, A);
  float sum = 0;
  for (int k = 0; k <= 10; ++k) {
    const float zf = (4.5f + 0.1f * k) / 10.0f;  // z fraction of the depth
    // Linear interpolation between two layers. At k = 0, zf * 4 is 1.8, so layer 2 gets weight 0.2
    // and layer 3 weight 0.8: 0.2 * 211 + 0.8 * 311 = 291. The remainder in the next layer's index
    // folds layer 5 back to 1.
    const float lo = std::floor(zf * 4), f = zf * 4 - lo;
    const int c = static_cast<int>(lo) + 1;
    sum += P.D(1, 1, c) * (1 - f) + P.D(1, 1, c % 4 + 1) * f;
  }
  // The tolerance is wider here because eleven values of around 311 are added in single precision.
  EXPECT_NEAR(A.Section_Array[0], sum, 1e-2);
}

TEST(TandimorSections, AsciiTableLimitsAndCaption) {
  Map_State M = small_map(120);
  M.Map_Title = "small";
  // Replaces the cell after the map was built, to get three different lengths in the header line.
  // The density and the limits map keep their values.
  TELK_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7.5f}, {90, 90, 120}, M.Cell);
  View_State V;
  Set_Section_Grid(M, V);
  V.Current_Layer = {1, 1, 2};
  const auto l = lines_of(Ascii_Map_Text(M, V));
  // Two header lines and one line for each of the 5 x 5 nodes of the section.
  ASSERT_EQ(l.size(), 27u);
  EXPECT_EQ(l[1], "CELL      5.00000     6.00000     7.50000    90.00000    90.00000   120.00000");
  EXPECT_EQ(l[2], "    0.0000    0.0000" + std::string(3 + 8, ' ') + "211.000");
  V.View_Axis = 3;
  // The section grid depends on the view axis, so it is set again after the axis changes and
  // before the table is written.
  Set_Section_Grid(M, V);
  const auto l3 = lines_of(Ascii_Map_Text(M, V));
  EXPECT_EQ(l3[3].substr(0, 10), l3[2].substr(0, 10));
  EXPECT_EQ(l3[3].substr(10, 10), "    0.2500");
  // Limits: equal refused, reversed swapped.
  std::string message;
  EXPECT_FALSE(Apply_Map_Limits(M, {0, 1, 0.3f, 0.3f, 0, 1}, message));
  EXPECT_NE(message.find("of y are equal"), std::string::npos);
  // A refused set of limits leaves the map as it was.
  EXPECT_EQ(M.Map_Limits[3], 1.0f);
  ASSERT_TRUE(Apply_Map_Limits(M, {0.5f, 0, 0, 1, 0, 1}, message));
  EXPECT_EQ(M.Map_Limits[0], 0.0f);
  EXPECT_EQ(M.Map_Limits[1], 0.5f);
  // Half the cell over 4 divisions is 0.125. The second node is then half a grid step from the
  // first, so its value is the mean of the two neighbours.
  EXPECT_FLOAT_EQ(M.Grid_Steps[0], 0.125f);
  EXPECT_FLOAT_EQ(M.L(2, 1, 1), 0.5f * (M.D(1, 1, 1) + M.D(2, 1, 1)));
  // Captions.
  Map_State C = small_map(90);
  C.Grid_Divisions = {20, 20, 20};
  C.Grid_Steps = {0.05f, 0.05f, 0.05f};
  View_State W;
  // The caption is filled with blanks to 100 characters, here 38 of text and 62 blanks. The total
  // of 21 layers counts the closing one.
  EXPECT_EQ(Section_Caption(C, W), (" Layer Z:   1/ 21" + std::string(10, ' ') + " Z:  0.0000").append(62, ' '));
  W.Adding_Layers = true;
  W.Add_From = 0.1f;
  W.Add_To = 0.25f;
  EXPECT_EQ(Section_Caption(C, W).substr(0, 42), " Add Layers Z " + std::string(10, ' ') + " 0.1000 <-> 0.2500");
  W.Plane_Mode = true;
  // Adding layers in plane mode has no caption, but the full width of blanks is still returned.
  EXPECT_EQ(Section_Caption(C, W), std::string(100, ' '));
  W.Adding_Layers = false;
  W.Plane_Normal = {1, 0, -2};
  W.Plane_Window = {1, 2, 3, 4};
  W.Plane_Offset = 0.0f;
  // The plus sign is printed before a term that is not negative, while a negative one brings its
  // own minus. The constant term shown is the one found in `Plane_D` afterwards.
  EXPECT_EQ(Section_Caption(C, W).substr(0, 62), "Plane      1.000X+      0.000Y    -2.000Z      -1.000 = 0" + std::string(5, ' '));
  EXPECT_FLOAT_EQ(W.Plane_D, -1.0f);
}

// ---- Running the engine ------------------------------------------------------------------------

TEST(TandimorEngine, RunReadsTheMapTheControlFileNames) {
  const fs::path dir = fs::current_path() / "tandimor_run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string inp = (dir / "run.1.inp").string();
  { std::ofstream(dir / "run.1.fou") << "1 0 0 10 10 0\n0 1 0 5 5 0\n0 0 1 3 3 0\n"; }
  { std::ofstream(dir / "run.1.bin") << "an old map of another run"; }
  // The directory now holds a file run.1.bin with text that is no map. That is the name one would
  // get by dropping just the last extension, so a viewer that looked there would fail below.
  Input_Data D;
  D.Map_Title = "Two dots";
  D.Cell_Values = {4, 4, 4, 90, 90, 90};
  D.Spgr_Symbol = "P 1";
  D.Reflection_File = (dir / "run.1.fou").string();
  std::string message;
  ASSERT_TRUE(Write_Engine_Input(D, inp, message)) << message;
  Map_State M;
  ASSERT_TRUE(Run_Engine_And_Read_Map(QUENDAL_PROGRAM, inp, D, M, message)) << message;
  EXPECT_EQ(M.Map_Title, "two dots");
  EXPECT_EQ(M.Binary_File, (dir / "run.bin").string());  // the engine's names: up to the first "."
  EXPECT_EQ(Engine_Listing_Name(inp), (dir / "run.fout").string());
  // A failing engine: its errors, and no map read (not even the one on disk).
  { std::ofstream(inp) << "cell 4 4 4 90 90\n"; }
  // The control file now has five cell values instead of six, so the engine stops with an error.
  // The good run.bin of the first run is still on disk, and `F` must stay empty all the same.
  Map_State F;
  EXPECT_FALSE(Run_Engine_And_Read_Map(QUENDAL_PROGRAM, inp, D, F, message));
  EXPECT_NE(message.find("=> Message Error: Cell Parameters in Input File"), std::string::npos) << message;
  EXPECT_TRUE(F.Map_Title.empty());
  {  // the listing tells the failed run up to its failure
    std::ifstream listing(dir / "run.fout");
    const std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Quendal Program finished in Error"), std::string::npos) << text;
  }
  // A stub engine that exits 1 without a word.
  const fs::path stub = dir / "stub_quendal";
  { std::ofstream(stub) << "#!/bin/sh\nexit 1\n"; }
  fs::permissions(stub, fs::perms::owner_all);
  // Removes the listing of the run before, so that its errors cannot be taken for those of the
  // stub.
  fs::remove(dir / "run.fout");
  EXPECT_FALSE(Run_Engine_And_Read_Map(stub.string(), inp, D, F, message));
  EXPECT_NE(message.find("Quendal Program finished in Error"), std::string::npos) << message;
  EXPECT_TRUE(F.Map_Title.empty());
  // A program that cannot be started gives another message than one that ran and failed.
  EXPECT_FALSE(Run_Engine_And_Read_Map((dir / "no_such_program").string(), inp, D, F, message));
  EXPECT_NE(message.find("Error executing Fourier Calculations"), std::string::npos) << message;

  // Opening files by their extension.
  int kind = 9;
  std::string in_file, bin_file;
  Map_State O;
  Input_Data I;
  ASSERT_TRUE(Open_Data_File((dir / "run.bin").string(), I, O, kind, in_file, bin_file, message)) << message;
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(O.Map_Title, "two dots");
  // Opening the table reports the binary map with the same stem beside it, so a copy is needed
  // under that name.
  fs::copy_file(dir / "run.bin", dir / "sec.bin");
  { std::ofstream(dir / "sec.asc") << "table\n"; }
  ASSERT_TRUE(Open_Data_File((dir / "sec.asc").string(), I, O, kind, in_file, bin_file, message)) << message;
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(bin_file, (dir / "sec.bin").string());
  // The kind is the three characters after the first "." of the name.
  ASSERT_TRUE(Write_Engine_Input(D, (dir / "a.b.inp").string(), message));
  // Here the three characters are "b.i", which is no known type, although the name ends in .inp.
  // For a.inp.old they are "inp", and the file is read.
  EXPECT_FALSE(Open_Data_File((dir / "a.b.inp").string(), I, O, kind, in_file, bin_file, message));
  EXPECT_EQ(message.rfind("Input file type is unknown", 0), 0u) << message;
  ASSERT_TRUE(Write_Engine_Input(D, (dir / "a.inp.old").string(), message));
  ASSERT_TRUE(Open_Data_File((dir / "a.inp.old").string(), I, O, kind, in_file, bin_file, message)) << message;
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(I.Map_Title, "two dots");
  ASSERT_TRUE(Write_Engine_Input(D, (dir / "plain.inp").string(), message));
  ASSERT_TRUE(Open_Data_File((dir / "plain").string(), I, O, kind, in_file, bin_file, message)) << message;
  EXPECT_EQ(in_file, (dir / "plain.inp").string());  // no extension of its own
  // A control file without a title after one with it: the viewer's title,
  // not the earlier file's.
  {
    std::ifstream in(dir / "plain.inp");
    std::ofstream out(dir / "untitled.inp");
    for (std::string l; std::getline(in, l);)
      if (l.find(" Title") != 0) out << l << '\n';
  }
  // `I` still holds the title of the file opened before, so this succeeds only if the input is
  // reset before reading.
  ASSERT_TRUE(Open_Data_File((dir / "untitled.inp").string(), I, O, kind, in_file, bin_file, message)) << message;
  EXPECT_EQ(I.Map_Title, "****---- Tandimor Program ----****");
  { std::ofstream(dir / "x.dat") << "x\n"; }
  EXPECT_FALSE(Open_Data_File((dir / "x.dat").string(), I, O, kind, in_file, bin_file, message));
  EXPECT_NE(message.find("Input file type is unknown"), std::string::npos);
  EXPECT_FALSE(Open_Data_File((dir / "none").string(), I, O, kind, in_file, bin_file, message));
  EXPECT_NE(message.find("Input Control File Not Found"), std::string::npos);
  EXPECT_EQ(kind, -1);
}

// ---- MAP text files ----------------------------------------------------------------------------

TEST(TandimorMapFile, ConvertedAndReadBack) {
  // Converts a text map into a binary one and reads it back. Each case varies the grid line, the
  // keyword or the data, and an empty message marks the case that must succeed.
  const fs::path dir = fs::current_path() / "tandimor_mapfile";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string head =
      "MAP file of a bond-valence run\nRutile map\nCell 4.593 4.593 2.959 90 90 90\nSpgr P 42/m n m\n"
      "Atom Ti1 Ti+4 0.0 0.0 0.0 0.42 0.125\nAtom O1  O-2  0.3051 0.3051 0.0 0.60 0.25\n";
  std::string values;
  // Puts a comma and a line break after every fifth number, so the reader has to take blanks,
  // commas and line ends alike as separators. There are 2 * 3 * 4 = 24 values.
  for (int v = 1; v <= 24; ++v) values += std::to_string(v) + (v % 5 == 0 ? ",\n" : " ");
  struct Case {
    std::string grid, keyword, data, message;
  } cases[] = {
      {"   GRID 2 3 4 0 0 0 0 0 0\n", "DENSITY_MAP\n", values, ""},
      {"grid 2 3 4 0 0 0 0 0 0\n", "DENSITY_MAP\n", values, "no GRID line"},
      {"GRID 2 3 0 0 0 0 0 0 0\n", "DENSITY_MAP\n", values, "Opening the Ascii File in MAP format (Grid Dimensions)"},
      {"GRID 2 3 4\n", "DENSITY_MAP\n", values, "nine integers after GRID"},
      {"GRID 2 3 4 0 0 0 0 0 0\n", " DENSITY_MAP\n", values, "Keyword DENSITY_MAP not provided!"},
      {"GRID 2 3 4 0 0 0 0 0 0\n", "density_map\n", values, "Keyword DENSITY_MAP not provided!"},
      {"GRID 2 3 4 0 0 0 0 0 0\n", "DENSITY_MAP\n", "1 2 3\n", "(data): 3 of 24 values"},
      {"GRID 2 3 4 0 0 0 0 0 0\n", "DENSITY_MAP\n", "1 2 x3\n", "(data): \"x3\""},
  };
  for (const auto& c : cases) {
    const std::string map = (dir / "r.map").string(), bin = (dir / "r.bin").string();
    { std::ofstream(map) << head << c.grid << c.keyword << c.data; }
    { std::ofstream(bin) << "old"; }
    Map_State M;
    std::string message;
    // The binary file already holds the word "old". It has to be unchanged after each failed
    // conversion, so the input must be found good before the output is replaced.
    const bool ok = Convert_Map_File(map, bin, Input_Data(), M, message);
    EXPECT_EQ(ok, c.message.empty()) << c.grid << message;
    if (!ok) {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      std::ifstream b(bin);
      std::string old;
      b >> old;
      EXPECT_EQ(old, "old");
      continue;
    }
    EXPECT_EQ(M.Map_Title, "Rutile map");
    EXPECT_EQ(M.Grid_Divisions, (std::array<int, 3>{2, 3, 4}));
    EXPECT_EQ(M.Peak_Count, 0);
    EXPECT_EQ(M.Atoms.Natoms, 2);
    EXPECT_TRUE(M.Input_File.empty() && M.Reflection_File.empty());
    EXPECT_EQ(M.Fourier_Type, 1);
    EXPECT_FLOAT_EQ(M.D(2, 3, 4), 24.0f);
    // The closing corner, one node past 2, 3 and 4, folds back to the first value.
    EXPECT_FLOAT_EQ(M.L(3, 4, 5), 1.0f);
    // The mean of 1 to 24 is 300 / 24 = 12.5. It is computed from the data, since the text file
    // gives none.
    EXPECT_FLOAT_EQ(M.Map_Mean, 12.5f);
  }
}

// Covers the choice of layers from fractions, their sum and the contour levels. With 20 layers,
// 0.30 / 0.05 gives layer 6, 0 is raised to 1, and 3.0 / 0.05 = 60 is cut to 20.
TEST(TandimorSections, LayersAndLevels) {
  // nint(t / step) clamped to 1..N: the planes z = 0 and z = 1 are one.
  for (const auto& [t, layer] : std::vector<std::pair<float, int>>{{0.25f, 5}, {0.30f, 6}, {0.0f, 1}, {1.0f, 20}, {3.0f, 20}, {-1.0f, 1}})
    EXPECT_EQ(Layer_Of(t, 0.05f, 20), layer) << t;
  Map_State M = small_map(90);  // values i + 10 j + 100 k
  View_State V;
  V.Current_Layer = {1, 1, 2};
  Fill_Section(M, V);
  ASSERT_EQ(V.Section_Columns, 5);
  EXPECT_FLOAT_EQ(V.Section_Array[0], M.D(1, 1, 2));
  EXPECT_FLOAT_EQ(V.Section_Array[4 + 5 * 4], M.D(1, 1, 2));  // the closing corner repeats node 1
  V.Adding_Layers = true;
  V.Add_From = 0.0f;
  // 0.5 / 0.25 is layer 2 and 0 is raised to layer 1, so the sum is 111 + 211 = 322. Each fill
  // starts afresh, as the smaller sum after it shows.
  V.Add_To = 0.5f;  // layers 1 and 2
  Fill_Section(M, V);
  EXPECT_FLOAT_EQ(V.Section_Array[0], M.D(1, 1, 1) + M.D(1, 1, 2));
  V.Add_To = 0.0f;
  Fill_Section(M, V);
  EXPECT_FLOAT_EQ(V.Section_Array[0], M.D(1, 1, 1));
  V.Add_To = 1.0f;  // the whole cell: its four planes, each once
  Fill_Section(M, V);
  EXPECT_FLOAT_EQ(V.Section_Array[0], M.D(1, 1, 1) + M.D(1, 1, 2) + M.D(1, 1, 3) + M.D(1, 1, 4));
  // Levels: strictly inside the range, in density units.
  Level_Settings L;
  L.Level_Count = 5;
  L.User_Levels = true;
  L.Level_Range = {0, 6, 0, 0};
  V.Adding_Layers = false;
  // The range is split into one part more than there are levels, 6 / 6 = 1, and both ends are left
  // out.
  EXPECT_EQ(Contour_Levels(M, V, L), (std::vector<float>{1, 2, 3, 4, 5}));
  L.Use_Sigma = true;
  M.Map_Sigma = 0.0f;  // a flat map: sigma levels are disabled
  // With sigma at zero the first pair of the range is used, although sigma levels are switched on.
  EXPECT_EQ(Contour_Levels(M, V, L), (std::vector<float>{1, 2, 3, 4, 5}));
  M.Map_Sigma = 2.0f;
  L.Level_Range = {0, 6, -2, 10};  // sigma range already times sigma
  // Now the second pair counts: from -2 to 10 the step is 12 / 6 = 2, and the levels start at 0.
  EXPECT_EQ(Contour_Levels(M, V, L), (std::vector<float>{0, 2, 4, 6, 8}));
  L.User_Levels = false;  // the map's own range, never divided by sigma
  const auto levels = Contour_Levels(M, V, L);
  // The map runs from 111 to 444, so the first level lies 333 / 6 = 55.5 above the minimum.
  EXPECT_FLOAT_EQ(levels.front(), 111.0f + (444.0f - 111.0f) / 6.0f);
  // A hexagonal section: oblique sampling on a plot window around the corners.
  Map_State H = small_map(120);
  View_State W;
  Fill_Section(H, W);
  EXPECT_EQ(W.Section_Columns, 9);
  // b along y, a in the x-y plane: corners (0, 0), (0, 10), (8.66, 5), (8.66, -5).
  EXPECT_NEAR(W.Plot_Steps[0], 0.0f, 1e-5);
  // The window is the box around the four corners, split into 8 intervals for the 9 columns. It is
  // 8.66 A wide, and its height runs from -5 to 10, which gives 15 / 8.
  EXPECT_NEAR(W.Plot_Steps[1], 10.0f * std::sqrt(3.0f) / 2.0f / 8.0f, 1e-5);
  EXPECT_NEAR(W.Plot_Steps[2], -5.0f, 1e-5);
  EXPECT_NEAR(W.Plot_Steps[3], 15.0f / 8.0f, 1e-5);
  const std::array<std::array<float, 2>, 4> corners{{{0, 0}, {0, 10}, {8.660254f, 5}, {8.660254f, -5}}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(W.Oblique_Corners[c][k], corners[c][k], 1e-4) << c;
}

// ---- Atoms-and-links file ----------------------------------------------------------------------

TEST(TandimorLinks, EntriesCentreWindowAndBadLines) {
  Map_State M = small_map(90);
  // This group has two operators, the identity and the inversion. So operator 2 is valid in the
  // file below and operator 9 is not.
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P -1", M.SpaceGroup);
  TELK_Atoms::Allocate_Atom_List(2, M.Atoms);
  M.Atoms.Atoms[0].Coord = {0.1f, 0.2f, 0.3f};
  M.Atoms.Atoms[1].Coord = {0.3f, 0.2f, 0.3f};
  const fs::path dir = fs::current_path() / "tandimor_links";
  fs::create_directories(dir);
  const std::string enl = (dir / "s.enl").string();
  { std::ofstream(enl) << "! heading\n1 1 2 2 5\n2 1 2 1 3\n1 2 0\n! another comment\n3 1 0\n1 9 0\n2 1 11 1 1 1 1 1 1 1 1 1 1 1\n"; }
  Links_State L;
  std::string notes;
  // An entry is atom, symmetry operator, number of links, then the entries it is linked to. The
  // first, "1 1 2 2 5", is atom 1 under operator 1 with links to entries 2 and 5. Bad entries end
  // up in the notes while the call still succeeds, and the line numbers there count comment lines
  // too.
  ASSERT_TRUE(Read_Links_File(enl, M, L, notes));
  ASSERT_EQ(L.Link_Table.size(), 3u);  // comment lines are not entries; bad entries skipped
  EXPECT_NE(notes.find("line 6): no atom 3"), std::string::npos) << notes;
  EXPECT_NE(notes.find("line 7): no symmetry operator 9"), std::string::npos) << notes;
  EXPECT_NE(notes.find("line 8): the number of links"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Link to entry 5 dropped"), std::string::npos) << notes;
  EXPECT_EQ(L.Link_Table[0][1], 1);
  EXPECT_EQ(L.Link_Table[1][1], 2);
  EXPECT_NEAR(L.Frac[2][0], -0.1f, 1e-6);  // atom 1 by the inversion
  // Centred on the mean of (1, 2), (3, 2), (-1, -2) A; window 20 % wider.
  EXPECT_NEAR(L.Mesh_Centre[0], 1.0f, 1e-5);
  // The centre is (1, 2/3), so x runs from -2 to 2 and y from -8/3 to 4/3 around it. Both extents
  // are 4 A, and a fifth of that, 0.8, is added on each side.
  EXPECT_NEAR(L.Plot_Window[0], -2.0f - 0.8f, 1e-5);
  EXPECT_NEAR(L.Plot_Window[1], 2.0f + 0.8f, 1e-5);
  EXPECT_NEAR(L.Plot_Window[2], -8.0f / 3.0f - 0.8f, 1e-5);
  EXPECT_NEAR(L.Plot_Window[3], 4.0f / 3.0f + 0.8f, 1e-5);
  // Two entries at one place: a window of 1 A on each side, not of zero width.
  Links_State Z;
  { std::ofstream(enl) << "1 1 1 2\n1 1 1 1\n"; }
  ASSERT_TRUE(Read_Links_File(enl, M, Z, notes));
  EXPECT_EQ(Z.Plot_Window, (std::array<float, 4>{-1, 1, -1, 1}));
  // Entries 0.5 A apart along x: their extent and 20 %, however small; only
  // the side of no width (y) takes 1 A each way.
  {
    Map_State N = M;
    N.Atoms.Atoms[1].Coord = {0.15f, 0.2f, 0.3f};
    Links_State C;
    { std::ofstream(enl) << "! heading\n1 1 1 2\n2 1 1 1\n"; }
    ASSERT_TRUE(Read_Links_File(enl, N, C, notes));
    // The atoms lie at x = 1.0 and 1.5 A, that is 0.25 on either side of the centre, and a fifth
    // of 0.5 adds 0.1.
    EXPECT_NEAR(C.Plot_Window[0], -0.35f, 1e-5);
    EXPECT_NEAR(C.Plot_Window[1], 0.35f, 1e-5);
    EXPECT_NEAR(C.Plot_Window[2], -1.0f, 1e-5);
    EXPECT_NEAR(C.Plot_Window[3], 1.0f, 1e-5);
  }
  std::vector<std::array<float, 4>> mesh = {{1, 2, 3, 7}};
  Apply_View_Frame({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, L, mesh);
  EXPECT_EQ(mesh[0], (std::array<float, 4>{1, 2, 3, 7}));
  Apply_View_Frame({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, L, mesh);
  // The point is multiplied as a row: row r of the frame is where axis r goes. So (1, 2, 3)
  // becomes x = -2, y = 1, z = 3. The fourth number is a code of the mesh, not a coordinate, and
  // must pass through unchanged.
  EXPECT_EQ(mesh[0], (std::array<float, 4>{-2, 1, 3, 7}));
  Links_State E;
  for (const char* text : {"! only a comment\n", "1 1 0\n"}) {  // one line: nothing is read
    { std::ofstream(enl) << text; }
    EXPECT_FALSE(Read_Links_File(enl, M, E, notes)) << text;
    // The second text is a valid entry, but a file of a single line is refused as a whole and
    // nothing is marked as loaded.
    EXPECT_FALSE(E.Links_File_Loaded);
  }
}

TEST(TandimorSections, PlaneByThreePoints) {
  Map_State M = small_map(90);
  View_State V;
  std::string message;
  // These points lie in the plane z = 0, which an ordinary layer already shows, so the request is
  // refused.
  std::array<std::string, 3> p = {"0 0 0", "1 0 0", "0 1 0"};
  EXPECT_FALSE(Plane_From_Points(M, V, p, 5, message));
  EXPECT_EQ(message, "For these points you don't need define a plane");
  // Three points on the body diagonal are on one line and fix no plane. Plane mode stays off after
  // both refusals.
  p = {"0 0 0", "0.5 0.5 0.5", "1 1 1"};
  EXPECT_FALSE(Plane_From_Points(M, V, p, 5, message));
  EXPECT_EQ(message, "The points aren't defining a plane");
  EXPECT_FALSE(V.Plane_Mode);
  p = {"0 0 0", "1 0 0", "0 0 1"};
  ASSERT_TRUE(Plane_From_Points(M, V, p, 5, message)) << message;
  EXPECT_TRUE(V.Plane_Mode);
  // The window is twice the radius wide.
  EXPECT_NEAR(V.Plane_Window[1] - V.Plane_Window[0], 10.0f, 1e-5);
  // On success the texts are rewritten with four decimals, so the caller shows the coordinates
  // that were really used.
  EXPECT_EQ(p[2], "0.0000   0.0000   1.0000");
  // The three points lie in the plane z' = offset.
  for (const auto& q : {std::array<float, 3>{0, 0, 0}, {10, 0, 0}, {0, 0, 10}})
    EXPECT_NEAR(Rotate_To_Plane(V, q)[2], V.Plane_Offset, 1e-4);
  p = {"0.1 0.2", "1 0 0", "0 0 1"};  // two numbers: the origin
  ASSERT_TRUE(Plane_From_Points(M, V, p, 5, message));
  EXPECT_EQ(p[0], "0.0000   0.0000   0.0000");
  // A radius below 1 A is kept: a window 1 A wide.
  ASSERT_TRUE(Plane_From_Points(M, V, p, 0.5f, message));
  EXPECT_NEAR(V.Plane_Window[1] - V.Plane_Window[0], 1.0f, 1e-5);
}

TEST(TandimorSections, AddingLayersFolded) {
  // An interval that leaves the cell is brought back by whole translations: 0.8 to 1.3 crosses 1
  // and splits into 0.8 to 1 and 0 to 0.3, while 1.2 to 1.5 is merely shifted by one. The interval
  // of 2.5 is refused for its length, and -0.5 to 1.2 because it crosses both ends.
  struct Case {
    float from, to;
    std::vector<std::array<float, 2>> ranges;
    std::string message;
  } cases[] = {
      {0.8f, 1.3f, {{0.8f, 1.0f}, {0.0f, 0.3f}}, ""},
      {1.2f, 1.5f, {{0.2f, 0.5f}}, ""},
      {-0.3f, -0.1f, {{0.7f, 0.9f}}, ""},
      {-0.2f, 0.4f, {{0.0f, 0.4f}, {0.8f, 1.0f}}, ""},
      {-1.0f, 1.5f, {}, "Interval exceedes 2 units"},
      {-0.5f, 1.2f, {}, "Upper conditions exceedes the unit"},
  };
  for (const auto& c : cases) {
    View_State V;
    std::string message;
    const bool ok = Set_Adding_Layers(V, c.from, c.to, 1, message);
    EXPECT_EQ(ok, c.message.empty()) << c.from;
    // Adding is switched on even when the interval is refused. The empty range checked below then
    // stands in for the refused one.
    EXPECT_TRUE(V.Adding_Layers);
    if (!ok) {
      // Refused: one range of 0 to 0, the values as entered, the sum mode chosen.
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(V.Layer_Ranges, (std::vector<std::array<float, 2>>{{0.0f, 0.0f}}));
      EXPECT_EQ(V.Add_From, c.from);
      EXPECT_EQ(V.Sum_Mode, 1);
      continue;
    }
    ASSERT_EQ(V.Layer_Ranges.size(), c.ranges.size()) << c.from;
    for (std::size_t r = 0; r < c.ranges.size(); ++r) {
      EXPECT_NEAR(V.Layer_Ranges[r][0], c.ranges[r][0], 1e-5);
      EXPECT_NEAR(V.Layer_Ranges[r][1], c.ranges[r][1], 1e-5);
    }
    EXPECT_EQ(V.Sum_Mode, 1);
  }
}

// ---- Isosurface ----------------------------------------------------------------------------------

TEST(TandimorIso, MeshWindowAndPolygons) {
  Map_State M;
  TELK_Crystal_Metrics::Set_Crystal_Cell({8, 8, 8}, {90, 90, 90}, M.Cell);
  const int n = 16;
  M.Grid_Divisions = {n, n, n};
  M.Density_Map.resize(n * n * n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float dx = i / 16.0f - 0.5f, dy = j / 16.0f - 0.5f, dz = k / 16.0f - 0.5f;
        // The peak has height 1 and sits at the middle of the cell, on the grid node with index 8.
        M.Density_Map[i + n * (j + n * k)] = std::exp(-40.0f * (dx * dx + dy * dy + dz * dz));
      }
  M.Map_Mean = 0.0f;
  M.Map_Sigma = 0.2f;
  Links_State L;
  Iso_State I;
  // The level is the mean plus 2.5 times sigma, 0 + 2.5 * 0.2 = 0.5. The Gaussian falls to that at
  // sqrt(ln 2 / 40) of the 8 A edge, about 1.05 A.
  I.Iso_Sigma_Level = 2.5f;  // the 0.5 surface: a sphere of radius 0.13 of the cell
  std::string note;
  Compute_Iso_Mesh(M, L, I, note, nullptr);
  ASSERT_GT(I.Iso_Mesh.size(), 20u);
  EXPECT_TRUE(note.empty());
  EXPECT_NEAR(I.Mesh_Centre[0], 4.0f, 0.2f);
  EXPECT_NEAR(I.Mesh_Centre[2], 4.0f, 0.2f);
  float r = 0;
  // Mesh points are stored relative to the mesh centre, so their length is the radius directly.
  for (const auto& p : I.Iso_Mesh) r = std::max(r, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  EXPECT_NEAR(r, 8.0f * std::sqrt(std::log(2.0f) / 40.0f), 0.25f);
  // The mesh is 2r wide and a fifth of that is added on each side: r + 0.4r = 1.4r.
  EXPECT_NEAR(I.Plot_Window[1], 1.4f * r, 0.3f);
  const auto polys = Iso_Polygons(I);
  ASSERT_FALSE(polys.empty());
  for (const auto& p : polys) {
    EXPECT_TRUE(p.corners == 3 || p.corners == 4);
    EXPECT_GE(p.colour, 83);
    EXPECT_LE(p.colour, 95);
  }
  // A blob of about 0.4 A: the window is the mesh's reach and a fifth more
  // on each side, narrower than 2 A.
  I.Iso_Sigma_Level = 4.6f;
  Compute_Iso_Mesh(M, L, I, note, nullptr);
  ASSERT_FALSE(I.Iso_Mesh.empty());
  float x0 = I.Iso_Mesh[0][0], x1 = x0;
  for (const auto& p : I.Iso_Mesh) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
  EXPECT_NEAR(I.Plot_Window[0], x0 - 0.2f * (x1 - x0), 1e-5);
  EXPECT_NEAR(I.Plot_Window[1], x1 + 0.2f * (x1 - x0), 1e-5);
  EXPECT_LT(I.Plot_Window[1] - I.Plot_Window[0], 2.0f);
  // Above the maximum: no mesh, a window of 1 A each side, nothing drawn.
  I.Iso_Sigma_Level = 10.0f;
  Compute_Iso_Mesh(M, L, I, note, nullptr);
  // The mesh of the run before has to be cleared, not just left alone, when the level of 2.0 lies
  // above the peak of 1.
  EXPECT_TRUE(I.Iso_Mesh.empty());
  EXPECT_EQ(I.Plot_Window, (std::array<float, 4>{-1, 1, -1, 1}));
  EXPECT_TRUE(Iso_Polygons(I).empty());
  // Group codes: a triangle, an unknown code (one point), a triangle and a quadrilateral.
  I.Iso_Mesh = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {5, 5, 5, 9}, {0, 0, 1, 3}, {1, 0, 1, 0}, {0, 1, 1, 0},
                {0, 0, 2, 0}, {1, 0, 2, 0}, {1, 1, 2, 0}, {0, 1, 2, 0}};
  const auto g = Iso_Polygons(I);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].corners, 3);
  EXPECT_EQ(g[0].colour, 95);  // nearest: z = zmin
  EXPECT_EQ(g[1].corners, 3);
  EXPECT_EQ(g[2].corners, 4);
  EXPECT_FALSE(g[0].line_after || g[1].line_after || g[2].line_after);
  // Codes 5 and 6: triangles, then a line to the group's last point.
  I.Iso_Mesh = {{0, 0, 0, 5}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 3, 0, 0}, {0, 0, 1, 6}, {1, 0, 1, 0}, {0, 1, 1, 0},
                {1, 1, 1, 0}, {2, 1, 1, 0}, {1, 2, 1, 0}, {4, 5, 1, 0}};
  const auto t = Iso_Polygons(I);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(t[0].line_after);
  EXPECT_EQ(t[0].line_to, (std::array<float, 2>{2, 3}));
  EXPECT_FALSE(t[1].line_after);
  EXPECT_TRUE(t[2].line_after);
  EXPECT_EQ(t[2].line_to, (std::array<float, 2>{4, 5}));
  EXPECT_EQ(t[1].corners + t[2].corners, 6);
}

// ---- Settings ----------------------------------------------------------------------------------

TEST(TandimorSettings, WrittenReadAndHelp) {
  Graphics_Settings S;
  S.Background_Colour = 0x102030;
  S.Colour_Set = 3;
  // Each colour differs from the others in all three parts, so a wrong level or a swapped red and
  // blue shows up.
  for (int k = 0; k < 20; ++k) S.User_Colours[k] = {k, 2 * k, 255 - k};
  // The colour 199 given here is not what is written: with set 3 the line takes the user colour of
  // that level. The other two numbers are kept.
  S.Level_Style[2] = {199, 2, 3};
  S.Browser = "firefox";
  const std::string text = Settings_Text(S);
  const auto l = lines_of(text);
  EXPECT_EQ(l[1], std::string(12, ' ') + " 1056816" + std::string(12, ' ') + "16777215");
  // Colours are packed with red in the lowest byte: 2 + 4 * 256 + 253 * 65536 = 16581634.
  EXPECT_EQ(l[3], "  3");
  EXPECT_EQ(l[6], "       16581634    2    3");  // level 3: (2, 4, 253), dots, width 3
  Graphics_Settings R;
  Read_Settings(l, R);
  EXPECT_EQ(R.Background_Colour, 0x102030);
  EXPECT_EQ(R.Colour_Set, 3);
  EXPECT_EQ(R.User_Colours[19], (std::array<int, 3>{19, 38, 236}));
  EXPECT_EQ(R.Level_Style[2][1], 2);
  EXPECT_EQ(R.Level_Style[2][2], 3);
  EXPECT_EQ(R.Browser, "firefox");
  EXPECT_EQ(Level_Colours(R)[5], (std::array<int, 3>{5, 10, 250}));
  EXPECT_EQ(Level_Colours(Graphics_Settings())[0], (std::array<int, 3>{128, 255, 255}));
  // A set number of none of the three sets: no level lines, the browser after it still read.
  Graphics_Settings F;
  // Set 4 has no level lines after it, so the reader must not skip a fixed number of lines before
  // it looks for the browser.
  Read_Settings({"!---- Background /Foreground ----!", "  0  16777215", "!---- Levels ----!", "  4",
                 "!---- Browser for Linux version ----!", "  Browser = firefox", " "},
                F);
  EXPECT_EQ(F.Colour_Set, 4);
  EXPECT_EQ(F.Browser, "firefox");
  EXPECT_EQ(Level_Colours(F)[0], (std::array<int, 3>{128, 255, 255}));
  // The writer leaves the level lines out for such a set too, so the browser heading follows the
  // set number directly.
  EXPECT_EQ(lines_of(Settings_Text(F))[4], "!---- Browser for Linux version ----!");
  EXPECT_EQ(Last_Directory({"Editor = vi", "LastDirectory =   /data/maps "}), "/data/maps");
  EXPECT_EQ(Last_Directory({"Editor = vi"}), "");
  // A key without a value is passed over and the search goes on. The shorter key is accepted as
  // well.
  EXPECT_EQ(Last_Directory({"LastDirectory =", "  LastDir = /data/two"}), "/data/two");
  const auto help = Help_Arguments(R, std::string(TELK_SOURCE_DIR) + "/suite");
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0], "firefox");
  // Without a browser in the settings the list is empty, so the caller has nothing to start.
  EXPECT_TRUE(Help_Arguments(Graphics_Settings(), std::string(TELK_SOURCE_DIR) + "/suite").empty());
}

// ---- Pointer -----------------------------------------------------------------------------------

TEST(TandimorPointer, ReadoutAndDrags) {
  // Covers turning a pointer position into coordinates and density, and the effect of drags on the
  // contour view and on the isosurface.
  Map_State M = small_map(90);
  View_State V;
  V.Current_Layer = {1, 1, 3};
  Fill_Section(M, V);
  std::string text;
  // The position is the fifth node along x and the second along y. The fifth folds to the first,
  // and on layer 3 that makes 321.
  ASSERT_TRUE(Pointer_Readout(M, V, 1.0f, 0.25f, text));  // the horizontal maximum still reads
  EXPECT_EQ(text.substr(0, 53), "X:  1.000   Y:  0.250   Z:  0.500   Density:  321.000");  // L(5, 2, 3) = D(1, 2, 3)
  EXPECT_EQ(text.size(), 80u);
  EXPECT_FALSE(Pointer_Readout(M, V, 1.2f, 0.25f, text));
  // Oblique, view axis 2: X is the coordinate of the layer.
  Map_State H = small_map(90);
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {100, 90, 90}, H.Cell);
  // Set by hand, because the new cell is put in after `small_map` derived the flags from angles of
  // 90 degrees.
  H.Oblique_Section = {false, true, false};
  View_State W;
  W.View_Axis = 2;
  W.Current_Layer = {2, 1, 1};
  Fill_Section(H, W);
  float Y = 0, Z = 0, X = 0;
  // Computes where the point (0.25, 0.5, 0.5) lies in the plot, so the readout has to invert this
  // conversion for a cell with alpha at 100 degrees. For this view the plot axes are Y and Z.
  Frac_To_Cartesian(H, 0.25f, 0.5f, 0.5f, X, Y, Z);
  ASSERT_TRUE(Pointer_Readout(H, W, Y, Z, text)) << Y << " " << Z;
  EXPECT_EQ(text.substr(0, 9), "X:  0.250");
  EXPECT_EQ(text.substr(12, 11), "Y:  0.500  ");
  // 3-D contour drags.
  std::array<float, 2> a{359.5f, 44.5f};
  Drag_Contour_View(a, 0.0f, 1.0f, 1);
  EXPECT_FLOAT_EQ(a[0], 358.5f);
  EXPECT_FLOAT_EQ(a[1], 45.0f);
  Drag_Contour_View(a, 2.0f, 0.0f, 1);
  EXPECT_FLOAT_EQ(a[0], 359.5f);
  EXPECT_FLOAT_EQ(a[1], 44.25f);
  Drag_Contour_View(a, 2.0f, 0.0f, 2);
  // Button 2 leaves this angle where it was.
  EXPECT_FLOAT_EQ(a[0], 359.5f);
  // Isosurface drags: a drag over the whole window turns by 45 degrees; button 3 scales.
  Iso_State I;
  I.Plot_Window = {-2, 2, -2, 2};
  I.Iso_Mesh = {{1, 0, 0, 1}};
  Links_State L;
  std::array<std::array<float, 3>, 3> frame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The window is 4 A wide, so a drag of 4 turns by the full 45 degrees. The same turn is added to
  // `frame`, which keeps the orientation of the view for later use.
  Drag_Isosurface(I, L, frame, 4.0f, 0.0f, 1);
  EXPECT_NEAR(I.Iso_Mesh[0][0], std::cos(45.0f * 3.14159265f / 180.0f), 1e-5);
  EXPECT_NEAR(frame[0][2], std::sin(45.0f * 3.14159265f / 180.0f), 1e-5);
  Drag_Isosurface(I, L, frame, 0.0f, 1.0f, 3);
  EXPECT_NEAR(I.Iso_Mesh[0][0], 1.05f * std::cos(45.0f * 3.14159265f / 180.0f), 1e-5);
  // The scaling must not touch the group code in the fourth place, or the polygons could no longer
  // be split.
  EXPECT_EQ(I.Iso_Mesh[0][3], 1.0f);
  I.Plot_Window = {0, 0, 0, 0};  // a flat window turns without dividing by zero
  Drag_Isosurface(I, L, frame, 1.0f, 1.0f, 1);
  EXPECT_TRUE(std::isfinite(I.Iso_Mesh[0][0]));
}

// ---- Input pages -------------------------------------------------------------------------------

TEST(TandimorPages, StoredOnOk) {
  Input_Data D;
  std::string message;
  // The first number chooses the source of the atoms: 2 for the list given, 1 for a file, 0 for
  // none. Each choice clears the others, so the control text cannot name both.
  ASSERT_TRUE(Store_Atoms_Page(D, 2, "", {{"Cu1abc", 0.1f, 0.2f, 0.3f, 1, 0.5f}, {"O1", 0, 0, 0, 0.5f, 1}}, message));
  EXPECT_EQ(D.Atom_List.Natoms, 2);
  EXPECT_EQ(D.Atom_List.Atoms[0].Label, "Cu1a");
  // Blanks around the file name are removed. A name that is nothing but blanks is refused further
  // down.
  ASSERT_TRUE(Store_Atoms_Page(D, 1, " cu.atm ", {}, message));
  EXPECT_EQ(D.Atoms_File, "cu.atm");
  EXPECT_EQ(D.Atom_List.Natoms, 0);  // the file replaces the list
  ASSERT_TRUE(Store_Atoms_Page(D, 2, "", {{"Se1", 0.5f, 0.5f, 0.5f, 1, 1}}, message));
  EXPECT_TRUE(D.Atoms_File.empty());  // and the list the file
  EXPECT_NE(Engine_Input_Text(D).find(" Atom  Se1 "), std::string::npos);
  EXPECT_FALSE(Store_Atoms_Page(D, 1, "  ", {}, message));
  EXPECT_NE(message.find("Some fields on Atoms informations are undefined"), std::string::npos);
  EXPECT_FALSE(Store_Atoms_Page(D, 2, "", {{" ", 0, 0, 0, 0, 0}}, message));
  ASSERT_TRUE(Store_Atoms_Page(D, 0, "", {}, message));
  EXPECT_EQ(D.Atom_List.Natoms, 0);
  EXPECT_FALSE(Store_Reflections_Page(D, " ", {1, 2, 3, 4, 5, 6, 7, 0, 0}, {0, 0}, 0, message));
  EXPECT_EQ(message, "You need select a reflection file");
  // The zero drops "si", and "ph" moves up to column 6.
  ASSERT_TRUE(Store_Reflections_Page(D, "Cu.fou", {1, 2, 3, 4, 5, 0, 6, 0, 0}, {0.1f, 0.6f}, 2, message));
  EXPECT_EQ(Column_Description(D.Column_Positions), "h k l fo fc ph");
  // With the search off the count is stored as zero, whatever number stands on the page.
  Store_Peaks_Page(D, false, 12);
  EXPECT_EQ(D.Peak_Count, 0);
  Store_Peaks_Page(D, true, 12);
  EXPECT_EQ(D.Peak_Count, 12);
  Store_Output_Page(D, false, true, {1.0f, 3.2f, 2.8f});
  EXPECT_EQ(D.List_Code, 2);
  EXPECT_NE(Engine_Input_Text(D).find("\n List dist   1.000  3.200  2.800\n"), std::string::npos);
}

TEST(TandimorPages, CellSpaceGroupAndFourier) {
  Input_Data D;
  std::string message;
  // A single zero length is enough to refuse the cell.
  EXPECT_FALSE(Store_Cell_Page(D, {5, 5, 0, 90, 90, 90}, message));
  EXPECT_NE(message.find("Some fields are undefined on Cell parameters"), std::string::npos);
  ASSERT_TRUE(Store_Cell_Page(D, {5, 6, 7, 90, 100, 90}, message));
  int number = 0;
  const int entry = Space_Group_Entry("p 21/c", number);
  // The result is a position in the table of settings, counted from 1, with 0 for an unknown
  // symbol. The group number comes back through the second argument, and lower case is accepted.
  ASSERT_GT(entry, 0);
  EXPECT_EQ(number, 14);
  EXPECT_EQ(Space_Group_Entry("Q 9 9", number), 0);
  // With this code the group number is used and the entry ignored; with 1022 below it is the other
  // way round.
  ASSERT_TRUE(Store_Space_Group_Page(D, 1021, 62, 0, message));
  EXPECT_EQ(D.Spgr_Symbol.substr(0, 1), "P");
  int n62 = 0;
  EXPECT_GT(Space_Group_Entry(D.Spgr_Symbol, n62), 0);
  EXPECT_EQ(n62, 62);
  ASSERT_TRUE(Store_Space_Group_Page(D, 1022, 0, entry, message));
  EXPECT_EQ(Space_Group_Entry(D.Spgr_Symbol, number), entry);
  // There are 230 space groups, so 231 is the first number out of range.
  EXPECT_FALSE(Store_Space_Group_Page(D, 1021, 231, 0, message));
  EXPECT_EQ(message, "The SpaceGroup Information is undefined");
  ASSERT_TRUE(Store_Fourier_Page(D, 3, {10, 0.5f}, true, {32, 0, 64}, message));
  EXPECT_EQ(D.Grid_Divisions, (std::array<int, 3>{32, 0, 64}));
  EXPECT_EQ(Engine_Input_Text(D).find(" Grid "), std::string::npos);  // one 0: automatic
  ASSERT_TRUE(Store_Fourier_Page(D, 3, {10, 0.5f}, false, {32, 32, 64}, message));
  // Without a grid chosen by the user the divisions are reset to zero, which asks for the
  // automatic grid.
  EXPECT_EQ(D.Grid_Divisions, (std::array<int, 3>{0, 0, 0}));
  EXPECT_FALSE(Store_Fourier_Page(D, 7, {0, 1}, false, {}, message));
}

// ---- Atoms on the section ----------------------------------------------------------------------

TEST(TandimorSections, AtomsOnTheBoxEdgesAndAroundTheLayer) {
  Map_State M = small_map(90);
  // Without symmetry, copies of an atom can come from lattice translations alone, which keeps the
  // expected list short.
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", M.SpaceGroup);
  TELK_Atoms::Atom_List_Type A;
  TELK_Atoms::Allocate_Atom_List(4, A);
  const char* labels[] = {"Edge", "Above", "Below", "pk3"};
  const float at[4][3] = {{1.0f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.0f}, {0.5f, 0.75f, 0.25f}};
  for (int i = 0; i < 4; ++i) {
    A.Atoms[i].Label = labels[i];
    A.Atoms[i].Coord = {at[i][0], at[i][1], at[i][2]};
  }
  View_State V;
  V.Current_Layer = {1, 1, 2};  // z = 0.25
  Fill_Section(M, V);
  struct Seen {
    std::string label;
    float h, v;
    int colour;
  };
  // The atom at x = 1 is the same as one at x = 0, so it is drawn on both edges of the box. The
  // others are a quarter of the cell above or below the layer, just within reach.
  const std::vector<Seen> want = {{"Edge", 0.0f, 0.5f, 16}, {"Edge", 1.0f, 0.5f, 16}, {"Above", 0.5f, 0.5f, 192},
                                  {"Below", 0.5f, 0.25f, 128}};
  const auto shown = Section_Atoms(M, V, A, false);
  ASSERT_EQ(shown.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(shown[i].label, want[i].label) << i;
    EXPECT_NEAR(shown[i].h, want[i].h, 1e-6) << i;
    EXPECT_NEAR(shown[i].v, want[i].v, 1e-6) << i;
    EXPECT_EQ(shown[i].colour, want[i].colour) << i;
  }
  // The peak in lower case only when peaks are asked for.
  EXPECT_EQ(Section_Atoms(M, V, A, true).size(), want.size() + 1);
  // At z = 0.75: the atom at z 0.5 below, the one at z 0 above by its
  // translation to z 1; those at z 0.25 out of reach.
  V.Current_Layer[2] = 4;
  // Here the reach is checked from the other side: z = 0.25 is 0.5 away and drops out, while z = 0
  // is just 0.25 away once it is moved to 1.
  const auto up = Section_Atoms(M, V, A, false);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].label, "Above");
  EXPECT_EQ(up[0].colour, 128);
  EXPECT_EQ(up[1].label, "Below");
  EXPECT_EQ(up[1].colour, 192);
}
