// The builders against cctbx: operator sets of the 612 tabulated settings by
// the Hall, Hermann-Mauguin and number routes, and groups closed from random
// generators (fixtures made by scripts/generate/space-group-builders/make_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

using Key = std::array<int, 12>;

// Cuts the text at each separator and keeps empty fields between separators. An empty text gives
// no fields at all, not one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  // getline yields nothing after a final separator, so the empty last field is added by hand:
  // "a|b|" gives "a", "b" and "". Without it a row whose last column is empty would come out one
  // field short.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Reads operators separated by ';', each as twelve integers in the layout that key() produces. The
// result is sorted, so it can be compared with ops_of() by == and searched by bisection.
std::vector<Key> parse_ops(const std::string& s) {
  std::vector<Key> ops;
  for (const std::string& t : split(s, ';')) {
    std::istringstream in(t);
    Key k{};
    for (int& v : k) in >> v;
    ops.push_back(k);
  }
  std::sort(ops.begin(), ops.end());
  return ops;
}

// Turns a translation into whole twelfths of the cell, reduced to 0..11. Rounding comes before the
// modulus, so 0.99999 becomes 12 and then 0 instead of 11. The remainder of a negative number is
// negative in C++, hence the correction: -1/3 gives -4 and then 8.
int tw(float x) {
  int v = static_cast<int>(std::lround(12.0f * x)) % 12;
  return v < 0 ? v + 12 : v;
}

// The nine rotation elements row by row, then the three translations in twelfths. Operators that
// differ by whole cell translations get the same key.
Key key(const CS::Sym_Oper_Type& o) {
  Key k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[3 * i + j] = o.Rot[i][j];
  for (int i = 0; i < 3; ++i) k[9 + i] = tw(o.Tr[i]);
  return k;
}

// Takes the first General_Multip operators of the record. Duplicates are kept, so an operator
// listed twice makes the comparison with the reference fail even if the set of operators is right.
std::vector<Key> ops_of(const CS::Space_Group_Type& sg) {
  std::vector<Key> ops;
  for (int i = 0; i < sg.General_Multip; ++i) ops.push_back(key(sg.SymOp[i]));
  std::sort(ops.begin(), ops.end());
  return ops;
}

// One reference row with its translations in twelfths; ltr and ops are both kept sorted for direct
// comparison.
struct HallRow {
  int row;
  std::string hall;
  int order;
  bool centric, origin_centric;
  std::string lattice;
  std::vector<std::array<int, 3>> ltr;
  std::vector<Key> ops;
  std::string point_group;
};

std::filesystem::path data_dir() {
#ifdef SG_BUILDERS_DATA_DIR
  return SG_BUILDERS_DATA_DIR;
#else
  return std::filesystem::path(__FILE__).parent_path() / "data";
#endif
}

// Splits the rows at '|', leaving out blank lines and those that begin with '#'. A file that
// cannot be opened gives an empty list and no error, which is why the tests check the number of
// rows they have handled.
std::vector<std::vector<std::string>> read_rows(const std::string& name) {
  std::ifstream in(data_dir() / name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') rows.push_back(split(line, '|'));
  return rows;
}

// The columns are taken by position, so each row needs at least nine fields, and stoi throws if a
// number column holds no number.
std::vector<HallRow> load_hall_rows(const std::string& name) {
    std::vector<HallRow> out;
    for (const auto& f : read_rows(name)) {
      HallRow r;
      r.row = std::stoi(f[0]);
      r.hall = f[1];
      r.order = std::stoi(f[2]);
      r.centric = f[3] == "1";
      r.origin_centric = f[4] == "1";
      r.lattice = f[5];
      for (const std::string& v : split(f[6], ';')) {
        std::istringstream in(v);
        std::array<int, 3> a{};
        in >> a[0] >> a[1] >> a[2];
        r.ltr.push_back(a);
      }
      std::sort(r.ltr.begin(), r.ltr.end());
      r.ops = parse_ops(f[7]);
      r.point_group = f[8];
      out.push_back(r);
    }
    return out;
}

// The file is read on the first call and the rows are then shared by the tests of this program.
const std::vector<HallRow>& hall_rows() {
  static const std::vector<HallRow> rows = load_hall_rows("sg_builders_hall_reference.txt");
  return rows;
}

// Point-group symbol without the orientation of the setting.
std::string plain_point_group(const std::string& pg) {
  if (pg == "m2m" || pg == "2mm") return "mm2";
  if (pg == "-4m2") return "-42m";
  if (pg == "312") return "32";
  if (pg == "31m") return "3m";
  if (pg == "-31m") return "-3m";
  if (pg == "-6m2") return "-62m";
  return pg;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this function only,
// skipping the remaining rows, while a failed EXPECT goes on to the next check.
void check_hall_rows(const std::vector<HallRow>& rows) {
  int bad = 0;
  for (const HallRow& r : rows) {
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(r.hall, sg, nullptr, std::nullopt, std::string("HAL"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << r.row << " " << r.hall << ": " << CS::Symm_Error_Text;
    const bool same = ops_of(sg) == r.ops;
    EXPECT_TRUE(same) << "row " << r.row << " " << r.hall;
    bad += !same;
    EXPECT_EQ(sg.General_Multip, r.order) << r.hall;
    // Centred is 1 without an inversion, 2 with one at the origin and 0 with one elsewhere, so
    // both 0 and 2 count as centric.
    EXPECT_EQ(sg.Centred != 1, r.centric) << r.hall;
    if (r.origin_centric) {
      EXPECT_EQ(sg.Centred, 2) << r.hall;
    }
    EXPECT_EQ(sg.Lattice_Letter, r.lattice) << r.hall;
    EXPECT_EQ(plain_point_group(sg.Point_Group), r.point_group) << r.hall << " " << sg.Point_Group;
    std::vector<std::array<int, 3>> ltr;
    for (int i = 0; i < sg.Num_Lat; ++i)
      ltr.push_back({tw(sg.Latt_trans[i][0]), tw(sg.Latt_trans[i][1]), tw(sg.Latt_trans[i][2])});
    std::sort(ltr.begin(), ltr.end());
    EXPECT_EQ(ltr, r.ltr) << r.hall;
    // Inversion through a point c takes x to 2c - x, so its translation is twice the centre: a
    // centre at 1/4 gives 1/2, or six twelfths.
    if (sg.Centred == 0) {
      // The centre: the inversion through it is an operator of the group.
      Key inv{-1, 0, 0, 0, -1, 0, 0, 0, -1, tw(2 * sg.Centre_Coord[0]), tw(2 * sg.Centre_Coord[1]),
              tw(2 * sg.Centre_Coord[2])};
      EXPECT_TRUE(std::binary_search(r.ops.begin(), r.ops.end(), inv)) << r.hall;
    }
  }
  EXPECT_EQ(bad, 0);
}

// The row counts from 1, as the table does. The table is filled before it is read, so the tests do
// not depend on the order they run in.
std::string entry_hm(int row) {
  TELK_Symmetry_Tables::Set_Spgr_Info();
  return std::string(TELK_Symmetry_Tables::Spgr_Info(row).HM);
}

}  // namespace

TEST(SgBuildersReference, HallRouteAllSettings) {
  ASSERT_EQ(hall_rows().size(), 612u);
  check_hall_rows(hall_rows());
  const std::vector<HallRow> rows530 = load_hall_rows("sg_builders_hall530_reference.txt");
  ASSERT_EQ(rows530.size(), 530u);
  check_hall_rows(rows530);
}

TEST(SgBuildersReference, NumberAndSymbolRoutes) {
  const auto& rows = hall_rows();
  // By the symbol as tabulated (":" settings and seven others go through the
  // Hall symbol, the rest through the Hermann-Mauguin rules).
  for (const HallRow& r : rows) {
    CS::Space_Group_Type sg;
    const std::string hm = entry_hm(r.row);
    CS::Set_SpaceGroup(hm, sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << hm << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(ops_of(sg), r.ops) << "row " << r.row << " " << hm << " (" << sg.Setting_Info << ")";
  }
  // By number: the first setting of each group.
  int last = 0;
  for (const HallRow& r : rows) {
    CS::Space_Group_Type sg;
    TELK_Symmetry_Tables::Set_Spgr_Info();
    const int num = TELK_Symmetry_Tables::Spgr_Info(r.row).NumSpg;
    // Relies on the settings of one group standing next to each other in the rows; only the first
    // of them is compared.
    if (num == last) continue;
    last = num;
    CS::Set_SpaceGroup(std::to_string(num), sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << num;
    EXPECT_EQ(ops_of(sg), r.ops) << num;
    EXPECT_EQ(sg.Spg_Num, num);
  }
}

TEST(SgBuildersReference, HermannMauguinRulesAgainstHall) {
  // The Hermann-Mauguin rules give the standard origin (-1 at the origin) and
  // hexagonal axes: origin choice 1 and rhombohedral axes are other settings.
  // Seven settings the rules do not reproduce are built from their Hall
  // symbol in the HMS mode as well.
  const std::set<int> documented = {211, 213, 215, 375, 429, 457, 463};
  int compared = 0;
  std::vector<int> mismatched;
  for (const HallRow& r : hall_rows()) {
    const std::string hm = entry_hm(r.row);
    const std::size_t colon = hm.find(':');
    if (colon != std::string::npos && (hm.substr(colon) == ":1" || hm.substr(colon) == ":R")) continue;
    CS::Space_Group_Type sg;
    // Without a colon the position is npos and substr returns the whole symbol; otherwise the
    // suffix is cut off before the rules see it.
    CS::Set_SpaceGroup(hm.substr(0, colon), sg, nullptr, std::nullopt, std::string("HMS"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << hm << ": " << CS::Symm_Error_Text;
    // Checks the route as well as the result, so a symbol that silently fell back to its Hall
    // symbol cannot pass as a success of the rules.
    ASSERT_EQ(sg.Setting_Info, documented.count(r.row) ? "Generated from Hall symbol"
                                                       : "IT (Generated from Hermann-Mauguin symbol)")
        << hm;
    ++compared;
    if (ops_of(sg) != r.ops) mismatched.push_back(r.row);
  }
  EXPECT_TRUE(mismatched.empty()) << "rows: " << ::testing::PrintToString(mismatched);
  // Guards against the filter above skipping so many settings that the empty mismatch list means
  // little.
  EXPECT_GT(compared, 500);
}

TEST(SgBuildersReference, RandomGeneratorsClose) {
  int n = 0;
  for (const auto& f : read_rows("sg_builders_generators_reference.txt")) {
    const std::vector<std::string> gens = split(f[1], ';');
    const std::vector<Key> ref = parse_ops(f[3]);
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    ASSERT_FALSE(CS::Symm_Error_Flag) << "row " << f[0] << " " << f[1] << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(ops_of(sg), ref) << "row " << f[0] << " " << f[1];
    EXPECT_EQ(sg.General_Multip, std::stoi(f[2])) << f[1];
    ++n;
  }
  // Three generator sets for each of the 612 settings, 1836 rows in all.
  EXPECT_EQ(n, 3 * 612);
}

TEST(SgBuildersReference, HallSymbolsWithImproperGenerators) {
  // cctbx's 530 Hall symbols with the sign of one generator changed.  Where
  // cctbx finds more lattice translations than the lattice letter gives, the
  // symbol is refused; a group of 48 rotations written without the inversion
  // exceeds the 24 entries of the closure before the inversion appears.
  int same = 0, refused = 0, full = 0;
  for (const auto& f : read_rows("sg_builders_hall_variants_reference.txt")) {
    const std::string& hall = f[0];
    const int order = std::stoi(f[1]);
    const bool centric = f[2] == "1";
    const int nltr = std::stoi(f[3]);
    const char letter = hall[0] == '-' ? hall[1] : hall[0];
    // Lattice points per cell for the letter: 1 for P, 3 for R, 4 for F and 2 for the remaining
    // letters.
    const int conventional = letter == 'P' ? 1 : letter == 'R' ? 3 : letter == 'F' ? 4 : 2;
    const bool written_centric = hall[0] == '-' || hall.find(" -1") != std::string::npos;
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(hall, sg, nullptr, std::nullopt, std::string("HAL"));
    if (nltr != conventional) {
      EXPECT_TRUE(CS::Symm_Error_Flag) << hall;
      EXPECT_NE(CS::Symm_Error_Text, "") << hall;
      ++refused;
    } else if (order / nltr == 48 && !written_centric) {
      // Dividing by the lattice translations leaves the number of rotations: order 192 with an F
      // lattice gives 192 / 4 = 48.
      EXPECT_EQ(CS::Symm_Error_Text, " Dimension of Table exceeded (II)") << hall;
      ++full;
    } else {
      ASSERT_FALSE(CS::Symm_Error_Flag) << hall << ": " << CS::Symm_Error_Text;
      EXPECT_EQ(ops_of(sg), parse_ops(f[4])) << hall;
      EXPECT_EQ(sg.General_Multip, order) << hall;
      EXPECT_EQ(sg.Centred != 1, centric) << hall;
      ++same;
    }
  }
  // The three counts are fixed so that a symbol moving from one outcome to another, or a lost row,
  // is noticed; together they cover 875 symbols.
  EXPECT_EQ(same, 798);
  EXPECT_EQ(refused, 55);
  EXPECT_EQ(full, 22);
}
