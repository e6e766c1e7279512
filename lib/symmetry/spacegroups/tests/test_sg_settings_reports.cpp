// Printed reports of space groups, Wyckoff positions, magnetic groups and
// single operators, compared byte for byte with the expected texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <vector>
#include <string>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

// Characters from `at` of a line, at most `width`, without trailing blanks.
std::string text_at(const std::string& l, std::size_t at, std::size_t width) {
  // substr throws when the start lies beyond the end of the string, so a short line gives an empty
  // text here instead.
  if (at >= l.size()) return "";
  std::string t = l.substr(at, width);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The operator is read from its text into Rot and Tr. Symm_Error_Flag is not looked at here, so a
// mistyped text would show up only as a difference in the report that prints the operator.
CS::Sym_Oper_Type op(const std::string& t) {
  CS::Sym_Oper_Type o;
  CS::Read_Xsym(t, 1, o.Rot, o.Tr, false);
  return o;
}

// A record filled by hand: the report is tested alone, not the constructor.
CS::Space_Group_Type p21c_record() {
  CS::Space_Group_Type g;
  g.Spg_Num = 14;
  g.HM_Symbol = "P 1 21/c 1";
  g.Hall_Symbol = "-P 2ybc";
  g.Crystal_Sys = "Monoclinic";
  g.Laue_Class = "2/m";
  g.Point_Group = "2/m";
  g.Setting_Choice = "b1";
  g.Setting_Info = "Hand made";
  g.Lattice_Letter = "P";
  g.Lattice_Symbol = "mP";
  // Num_Lat counts the null vector, which must stand first in Latt_trans. A primitive cell
  // therefore has the count 1, and the full report shows it as 0 centring vectors.
  g.Num_Lat = 1;
  g.Latt_trans = {CS::Vec3{}};
  g.Bravais = "  P: { 000 }";
  g.Centre_Text = "Centric (-1 not at origin)";
  // With Centred 0 the report ends its header with the "Centre at" line, taken from Centre_Coord.
  g.Centred = 0;
  g.Centre_Coord = {0.25f, 0.0f, 0.0f};
  // The first Num_Ops entries of the operator list form the reduced set, and the short report
  // prints just those. The other two are the same operators combined with the inversion at
  // (1/4,0,0): -x,y+1/2,-z+1/2 becomes x+1/2,-y+1/2,z+1/2 once the translations are reduced to [0,
  // 1).
  g.Num_Ops = 2;
  g.General_Multip = 4;
  g.Num_Generators = 1;
  // SymOp and SymopSymb are parallel lists. Both are filled from one text in the same step, so the
  // printed text and the symbol worked out for an operator belong together.
  for (const char* t : {"x,y,z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,-z", "x+1/2,-y+1/2,z+1/2"}) {
    g.SymOp.push_back(op(t));
    g.SymopSymb.push_back(t);
  }
  // The z limits test the number format: -0.125 needs room for a sign and 10.5 for two digits
  // before the point, and both must keep the columns aligned.
  g.Asym_Unit = {{{0.0f, 1.0f}, {0.0f, 0.25f}, {-0.125f, 10.5f}}};
  return g;
}

// The header shared by the short and the full report; each test appends only what follows it. Any
// change to a field of p21c_record that is printed here must be made in both places.
const std::string kHead =
    "\n"
    "\n"
    "        Information on Space Group: \n"
    "        --------------------------- \n"
    "\n"
    " =>   Number of Space group:  14\n"
    " =>  Hermann-Mauguin Symbol: P 1 21/c 1\n"
    " =>             Hall Symbol: -P 2ybc\n"
    " =>    Table Setting Choice: b1\n"
    " =>            Setting Type: Hand made\n"
    " =>          Crystal System: Monoclinic\n"
    " =>              Laue Class: 2/m\n"
    " =>             Point Group: 2/m\n"
    " =>         Bravais Lattice: P\n"
    " =>          Lattice Symbol: mP\n"
    " =>  Reduced Number of S.O.:   2\n"
    " =>    General multiplicity:   4\n"
    " =>          Centrosymmetry: Centric (-1 not at origin)\n"
    " =>  Generators (exc. -1&L):   1\n"
    " =>         Asymmetric unit:  0.000 <= x <=  1.000\n"
    "                              0.000 <= y <=  0.250\n"
    "                             -0.125 <= z <= 10.500\n"
    " =>               Centre at: (1/4,0,0)\n";

// The text must not be longer than n: the subtraction is unsigned, so a longer text would ask for
// an enormous run of blanks and the string constructor would throw.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

// The reduced operators are printed two to a line, without symbols. With an even count the list is
// followed by an empty line.
TEST(SgSettingsReports, ShortReport) {
  std::ostringstream out;
  CS::Write_SpaceGroup(p21c_record(), &out);
  EXPECT_EQ(out.str(), kHead +
                           "\n"
                           " => List of S.O. without inversion and lattice centring translations\n"
                           " => SYMM(  1): x,y,z                               => SYMM(  2): -x,y+1/2,-z+1/2\n"
                           "\n");
}

TEST(SgSettingsReports, FullReportOfAPrimitiveGroup) {
  std::ostringstream out;
  CS::Write_SpaceGroup(p21c_record(), &out, true);
  // Centring vectors are set two to a line in cells of 50 characters, and a last line is written
  // even when nothing is left for it. No vector thus gives one line of 100 blanks, one vector
  // gives one padded line, and two give a full line and then a blank one.
  EXPECT_EQ(out.str(), kHead + " => Centring vectors:  0\n" + std::string(100, ' ') +
                           "\n"
                           "\n"
                           " => List of all Symmetry Operators and Symmetry Symbols\n"
                           "\n"
                           " => SYMM(  1): x,y,z                             Symbol: 1\n"
                           " => SYMM(  2): -x,y+1/2,-z+1/2                   Symbol: 2 (0,1/2,0) 0,y,1/4\n"
                           " => SYMM(  3): -x+1/2,-y,-z                      Symbol: -1 1/4,0,0\n"
                           " => SYMM(  4): x+1/2,-y+1/2,z+1/2                Symbol: n (1/2,0,1/2) x,1/4,z\n");
}

// Optional lines: the setting choice of one character, the generalised Hall
// symbol, the centre; the centring block of a Z lattice; the listing of an
// odd number of operators; "Symbol: " at column 50 over a long text.
TEST(SgSettingsReports, OptionalLinesAndCentringBlocks) {
  CS::Space_Group_Type g = p21c_record();
  g.Setting_Choice = "2";
  g.GHall_Symbol = "-P 2ybc";
  // Centre_Coord still holds (1/4,0,0), so the missing "Centre at" line below is due to Centred
  // alone.
  g.Centred = 2;
  std::ostringstream a;
  CS::Write_SpaceGroup(g, &a);
  const std::string s = a.str();
  EXPECT_EQ(s.find("Table Setting Choice"), std::string::npos);
  EXPECT_EQ(s.find("Centre at"), std::string::npos);
  EXPECT_NE(s.find(" =>             Hall Symbol: -P 2ybc\n => Generalized Hall Symbol: -P 2ybc\n"), std::string::npos);

  // I centring, three reduced operators: one vector; the odd listing ends at once
  g.Lattice_Letter = "I";
  g.Num_Lat = 2;
  g.Latt_trans = {CS::Vec3{}, CS::Vec3{0.5f, 0.5f, 0.5f}};
  // General_Multip stays 4; only the reduced count becomes odd, which leaves the third operator
  // alone on its line.
  g.Num_Ops = 3;
  std::ostringstream b;
  CS::Write_SpaceGroup(g, &b);
  EXPECT_EQ(b.str().find("Centring vectors"), std::string::npos);
  EXPECT_NE(b.str().find("-z+1/2\n => SYMM(  3): -x+1/2,-y,-z\n"), std::string::npos);
  // The tail is exactly 16 characters with its newline, so an extra empty line after an odd list,
  // or padding behind the last operator, would make this fail.
  EXPECT_EQ(b.str().substr(b.str().size() - 16), "): -x+1/2,-y,-z\n");
  std::ostringstream c;
  CS::Write_SpaceGroup(g, &c, true);
  EXPECT_NE(c.str().find(" => Centring vectors:  1\n" + pad(" => Latt( 1): (1/2,1/2,1/2)", 100) + "\n\n"),
            std::string::npos);

  // Z: the header counts the null vector; two vectors fill one line, then a blank line
  g.Lattice_Letter = "Z";
  g.Num_Lat = 3;
  g.Latt_trans = {CS::Vec3{}, CS::Vec3{0.5f, 0.5f, 0.0f}, CS::Vec3{0.0f, 0.0f, 0.5f}};
  std::ostringstream d;
  // This is again the short report: unlike I, a Z lattice has its vectors listed there too, since
  // the letter alone does not tell them.
  CS::Write_SpaceGroup(g, &d);
  EXPECT_NE(d.str().find(" => Non-conventional Centring vectors:  3\n" +
                         pad(pad(" => Latt( 1): (1/2,1/2,0)", 50) + " => Latt( 2): (0,0,1/2)", 100) + "\n" +
                         std::string(100, ' ') + "\n"),
            std::string::npos);

  // an operator text that runs past column 49 is overwritten by "Symbol: "
  g = p21c_record();
  // The prefix takes 15 characters and this text 36, which makes 51. "Symbol: " starts after 49,
  // so the final "12" is lost.
  g.SymopSymb[1] = "-x+y-z+1/12,-x+y-z+1/12,-x+y-z+11/12";
  g.SymOp[1] = op(g.SymopSymb[1]);
  std::ostringstream e;
  CS::Write_SpaceGroup(g, &e, true);
  const std::string line2 = e.str().substr(e.str().find(" => SYMM(  2)"));
  // The comparison stops at 49 + 8 = 57 characters, just behind "Symbol: ". The three rows of this
  // operator are equal, so it is no real symmetry operation and the symbol printed for it is left
  // unchecked.
  EXPECT_EQ(line2.substr(0, 57), " => SYMM(  2): -x+y-z+1/12,-x+y-z+1/12,-x+y-z+11/Symbol: ");
}

TEST(SgSettingsReports, WyckoffPositions) {
  CS::Wyckoff_Block_Type w;
  w.Num_Orbits = 4;
  // The counts cover a single image, a partly filled line, an overflow beyond three images, and a
  // tie between orbits 1 and 4 that the sorted listing has to settle.
  const int images[4] = {1, 4, 2, 1};
  for (int o = 0; o < 4; ++o) {
    CS::Wyckoff_Orbit_Entry& e = w.Orbits[o];
    // Every image starts as 40 blanks, so the slots beyond Num_Images hold blank text rather than
    // empty strings.
    e.Images.fill(std::string(40, ' '));
    e.Num_Images = images[o];
    e.Multiplicity = 2 * images[o];
    for (int m = 0; m < images[o]; ++m) e.Images[m] = "p" + std::to_string(o + 1) + "i" + std::to_string(m + 1);
  }
  // Builds one expected line: multiplicity from column 4, site letter from 14 and images from 29,
  // 49 and 69, counted from zero. A line holds three images, so the fourth image of orbit 2 needs
  // a second line whose multiplicity and letter are blank.
  auto row = [](const std::string& mult, const std::string& site, const std::string& i1, const std::string& i2,
                const std::string& i3) {
    return pad(pad(pad(pad("    " + mult, 14) + site, 29) + i1, 49) + i2, 69) + pad(i3, 40) + "\n";
  };
  const std::string head =
      "\n => Special Wyckoff Positions for P 1 2/m 1\n \n"
      "    Multp     Site        Representative Coordinates (centring translations excluded)\n";
  std::ostringstream out;
  // The symbol is passed with trailing blanks, which must not reach the heading. Unsorted, the
  // orbits are printed from last to first, so orbit 4 comes first with letter d and orbit 1 last
  // with a.
  CS::Write_Wyckoff(w, "P 1 2/m 1   ", &out);
  EXPECT_EQ(out.str(), head + row("  2", "d", "p4i1", "", "") + " \n" + row("  4", "c", "p3i1", "p3i2", "") + " \n" +
                           row("  8", "b", "p2i1", "p2i2", "p2i3") + row("   ", "", "p2i4", "", "") + " \n" +
                           row("  2", "a", "p1i1", "", "") + " \n");
  // sorted: from the most to the fewest images, letters by printing position
  std::ostringstream sorted;
  // The image counts now run 4, 2, 1, 1, which is orbits 2, 3, 4, 1. Letters follow the printed
  // place, so orbit 2 changes from b to d and orbit 4 from d to b.
  CS::Write_Wyckoff(w, "P 1 2/m 1", &sorted, true);
  EXPECT_EQ(sorted.str(), head + row("  8", "d", "p2i1", "p2i2", "p2i3") + row("   ", "", "p2i4", "", "") + " \n" +
                              row("  4", "c", "p3i1", "p3i2", "") + " \n" + row("  2", "b", "p4i1", "", "") + " \n" +
                              row("  2", "a", "p1i1", "", "") + " \n");
  // Without orbits not even the heading is written.
  w.Num_Orbits = 0;
  std::ostringstream none;
  CS::Write_Wyckoff(w, "P 1", &none);
  EXPECT_EQ(none.str(), "");
}

// Sorted, the positions of P M M M (26, image counts tied in long runs) are
// printed in the reverse of the library's index sort of their image counts,
// which decides the letters; a stable sort gives another order.
TEST(SgSettingsReports, SortedWyckoffFollowsTheIndexSort) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup("P M M M", g);
  ASSERT_EQ(g.Wyckoff_Block.Num_Orbits, 26);
  const int n = g.Wyckoff_Block.Num_Orbits;
  std::vector<int> keys, indx, stable(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) keys.push_back(g.Wyckoff_Block.Orbits[static_cast<std::size_t>(i)].Num_Images);
  TELK_Math_General::Sort_I(keys, n, indx);
  // The indices start at 1 to match those returned by Sort_I; otherwise the two orders would
  // differ for that reason alone and the check below would prove nothing.
  std::iota(stable.begin(), stable.end(), 1);
  std::stable_sort(stable.begin(), stable.end(), [&](int a, int b) { return keys[a - 1] < keys[b - 1]; });
  ASSERT_NE(indx, stable) << "the case must tell the two sorts apart";
  std::ostringstream out;
  CS::Write_Wyckoff(g.Wyckoff_Block, "P m m m", &out, true);
  // The first image of each printed position, in printed order.
  std::vector<std::string> printed;
  std::istringstream lines(out.str());
  // A line that opens a position has the last digit of its multiplicity in column 6. Continuation
  // lines are blank there and the column heading has a letter, so both are skipped. The length
  // test comes first and keeps the indexing in range.
  for (std::string l; std::getline(lines, l);)
    if (l.size() > 29 && l.compare(0, 4, "    ") == 0 && l[6] >= '0' && l[6] <= '9') printed.push_back(text_at(l, 29, 20));
  ASSERT_EQ(static_cast<int>(printed.size()), n) << out.str();
  // Sort_I orders by rising image count and the report runs the other way: with n = 26, printed
  // position 1 is indx[25], less one for the zero-based Orbits.
  for (int k = 0; k < n; ++k)
    EXPECT_EQ(printed[static_cast<std::size_t>(k)],
              text_at(g.Wyckoff_Block.Orbits[static_cast<std::size_t>(indx[static_cast<std::size_t>(n - 1 - k)] - 1)].Images[0], 0, 40))
        << "printed position " << k + 1;
}

// A full report of a constructed group ends with its Wyckoff block.
TEST(SgSettingsReports, FullReportEndsWithTheWyckoffBlock) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup("P 2/m", g);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  ASSERT_GT(g.Wyckoff_Block.Num_Orbits, 0);
  std::ostringstream full, wyck;
  CS::Write_SpaceGroup(g, &full, true);
  CS::Write_Wyckoff(g.Wyckoff_Block, g.HM_Symbol, &wyck);
  const std::string f = full.str();
  // Ensures that the subtraction in the next check cannot wrap around.
  ASSERT_GE(f.size(), wyck.str().size());
  EXPECT_EQ(f.substr(f.size() - wyck.str().size()), wyck.str());
  EXPECT_NE(f.find(" => SYMM(  4): x,-y,z                            Symbol: m x,0,z\n"), std::string::npos);
}

TEST(SgSettingsReports, MagneticGroup) {
  TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type m;
  m.Sh_number = 12;
  m.BNS_num = "2.7";
  m.OG_num = "2.3.7";
  m.BNS_symb = "P-1'";
  m.OG_symb = "P-1'";
  m.PG_symb = "-1'";
  m.MagType = 3;
  m.Parent_num = 2;
  m.Parent_spg = "P -1";
  m.trn_from_parent = "a,b,c;0,0,0";
  m.CrystalSys = "Triclinic";
  m.Lat_type = "P";
  m.Lat_symb = "P";
  // As in the ordinary record, this count includes the null vector, so 2 is printed. The
  // anti-translations have no null vector, and their count is printed unchanged.
  m.Num_Lat = 3;
  m.Latt_trans = {CS::Vec3{}, CS::Vec3{0.5f, 0.5f, 0.0f}, CS::Vec3{0.0f, 0.5f, 0.5f}};
  m.Num_aLat = 1;
  m.aLatt_trans = {CS::Vec3{0.0f, 0.0f, 0.5f}};
  m.Centre = "Centric";
  m.Centred = 1;
  m.Centre_coord = {0.25f, 0.0f, 0.0f};
  m.NumOps = 2;
  m.Multip = 2;
  m.SymopSymb = {"x,y,z", "-x,-y,-z"};
  m.SymOp = {op("x,y,z"), op("-x,-y,-z")};
  CS::MSym_Oper_Type m1, m2;
  m1.Rot = op("x,y,z").Rot;
  m1.Phas = 1.0f;
  m2.Rot = op("-x,-y,-z").Rot;
  // The moment part is printed as stored: the rotation gives -mx,-my,-mz and the phase follows as
  // -1, without being multiplied into the signs.
  m2.Phas = -1.0f;
  m.MSymOp = {m1, m2};
  std::ostringstream out;
  CS::Write_Magnetic_Space_Group(m, &out);
  const std::string expected =
      "\n\n        Information on Magnetic Space Group: \n"
      "        ------------------------------------ \n\n"
      " =>              Shubnikov Number:   12\n"
      " =>                    BNS Number: 2.7\n"
      " =>                     OG Number: 2.3.7\n"
      " =>                    BNS Symbol: P-1'\n"
      " =>                     OG Symbol: P-1'\n"
      " =>        Type of Magnetic group:   3\n"
      " =>           Parent group number:   2\n"
      " =>           Parent group Symbol: P -1\n"
      " =>   Magnetic point group Symbol: -1'\n"
      " =>    Transformation from parent: a,b,c;0,0,0\n"
      " =>    Transformation to standard: \n"
      " =>  Transformation from standard: \n"
      " =>                Crystal system: Triclinic   \n"
      " =>                  Lattice type: P  \n"
      " =>           Lattice type Symbol: P   \n"
      " =>    Number of centring vectors:   2\n"
      " =>   Number of anti-translations:   1\n"
      " => Number of reduced set of S.O.:   2\n"
      " =>         General Multiplicitiy:   2\n"
      " =>                       Centred:   1\n"
      " =>                     Centre at: (1/4,0,0)\n"
      " =>                Centrosymmetry: " + pad("Centric", 80) + "\n"
      " =>        Generators (exc. -1&L):   0\n"
      " => Centring vectors:  2\n" +
      pad(pad(" => Latt( 1): (1/2,1/2,0)", 50) + " => Latt( 2): (0,1/2,1/2)", 100) + "\n" + std::string(100, ' ') +
      "\n"
      "\n => Anti-Centring vectors:  1\n" +
      pad(" => aLatt( 1): (0,0,1/2)", 100) +
      "\n"
      "\n => List of all Symmetry Operators and Symmetry Symbols\n\n" +
      pad(" => SYMM(  1): x,y,z mx,my,mz +1", 59) + "Symbol: 1\n" +
      pad(" => SYMM(  2): -x,-y,-z -mx,-my,-mz -1", 59) + "Symbol: -1' 0,0,0\n";
  EXPECT_EQ(out.str(), expected);

  // the reduced set only, when it is shorter than the whole list
  m.Multip = 4;
  // SymOp, SymopSymb and MSymOp still hold two entries although Multip is now 4, so the listing
  // must stay within NumOps.
  std::ostringstream red;
  CS::Write_Magnetic_Space_Group(m, &red);
  EXPECT_NE(red.str().find("\n => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols\n\n"),
            std::string::npos);
}

TEST(SgSettingsReports, OneOperator) {
  // Hexa is a global that selects between operator tables, so it is saved here and put back at the
  // end. The checks in between are EXPECT rather than ASSERT, because a fatal failure would return
  // before the restore and affect later tests.
  const bool hexa = CS::Hexa;
  CS::Hexa = false;
  std::ostringstream out;
  // The translation is passed separately from the rotation, so the expected text shows z+1/2
  // although the operator was read from "-x,-y,z".
  CS::Write_Sym(out, 2, op("-x,-y,z").Rot, CS::Vec3{0.0f, 0.0f, 0.5f}, 0.5f, true);
  const std::string kov = std::string(CS::Cubic_Kov_Table[1]);
  std::string mag(CS::Cubic_Mag_Table[1]);
  mag.resize(13, ' ');
  EXPECT_EQ(out.str(), "   2 :: " + std::string(CS::Cubic_SymEl_Table[1]) + " :: " +
                           kov.substr(0, kov.find_last_not_of(' ') + 1) +
                           " :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}\n      ( 2): " + mag +
                           " MPhas:       0.5000\n");
  // Pins the table entry itself, since the expected line above is built from the same tables and
  // would follow any change in them.
  EXPECT_EQ(std::string(CS::Cubic_SymEl_Table[1]), "  2 ( 0, 0, z)");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  // a rotation of no cubic entry: the error is set and the line still written
  std::ostringstream bad;
  // x-y,x,z is a sixfold rotation on hexagonal axes, which no cubic group contains. The flag was
  // seen to be clear just before, so the error comes from this call.
  CS::Write_Sym(bad, 7, op("x-y,x,z").Rot, CS::Vec3{}, 0.0f, false);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(bad.str().substr(0, 8), "   7 :: ");
  CS::Hexa = hexa;
}
