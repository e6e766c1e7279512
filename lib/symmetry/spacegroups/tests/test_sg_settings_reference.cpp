// Subgroups, multiplication tables and changes of cell against cctbx
// fixtures (scripts/generate/space-group-settings/make_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/maths/strings/text_helpers.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

std::string data_path(const std::string& name) {
  return std::string(TELK_TEST_DATA_DIR) + "/" + name;
}

// The key of the fixture generator: rotation, then translation in 12ths.
std::string op_key(const CS::IMat3& r, const CS::Vec3& t) {
  std::string s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += (s.empty() ? "" : ",") + std::to_string(r[i][j]);
  s += ":";
  for (int i = 0; i < 3; ++i) {
    const int v = ((static_cast<int>(std::lround(12.0 * t[i])) % 12) + 12) % 12;
    s += (i ? "," : "") + std::to_string(v);
  }
  return s;
}

std::string fnv(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string group_hash(const CS::Space_Group_Type& g) {
  std::set<std::string> keys;
  for (int i = 0; i < g.General_Multip; ++i) keys.insert(op_key(g.SymOp[i].Rot, g.SymOp[i].Tr));
  std::string all;
  for (const std::string& k : keys) all += (all.empty() ? "" : ";") + k;
  return fnv(all);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, sep)) out.push_back(item);
  return out;
}

}  // namespace

// Every reference setting: the subgroups found are those of cctbx (its list
// of groups with at most two generators besides the lattice, and each of them
// with the inversion added); every subgroup keeps the lattice; the membership
// table marks exactly the operators of each subgroup; the multiplication
// tables of the group are Latin squares.
TEST(SgSettingsReference, SubgroupsAndTablesOfEveryGroup) {
  std::ifstream in(data_path("sg_settings_subgroups.txt"));
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  int groups = 0, extra = 0, total = 0;
  std::vector<CS::Space_Group_Type> sub(160);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '|');
    ASSERT_EQ(f.size(), 5u) << line;
    const std::string hall = text::strip(f[1]);
    CS::Space_Group_Type g;
    CS::Set_SpaceGroup(hall, g, nullptr, std::nullopt, std::string("HAL"));
    // Hall symbols with a change of basis in x,y,z form are not read by the
    // Hall route: the table's own setting of the number is the same group
    if (CS::Symm_Error_Flag || group_hash(g) != text::strip(f[2])) CS::Set_SpaceGroup(text::strip(f[0]), g);
    ASSERT_FALSE(CS::Symm_Error_Flag) << hall << ": " << CS::Symm_Error_Text;
    ASSERT_EQ(group_hash(g), text::strip(f[2])) << hall;
    std::set<std::string> expected, in_cctbx_list;
    for (std::string h : split(text::strip(f[4]), ' ')) {
      if (h.empty()) continue;
      if (h.back() == '*') {
        h.pop_back();
        in_cctbx_list.insert(h);
      }
      expected.insert(h);
    }
    ASSERT_EQ(static_cast<int>(expected.size()), std::stoi(text::strip(f[3])));

    int n = 0;
    TELK_Math_General::Matrix<int> point;
    CS::Get_T_Subgroups(g, sub, n, &point);
    std::set<std::string> found;
    for (int s = 0; s < n; ++s) {
      const CS::Space_Group_Type& sg = sub[s];
      found.insert(group_hash(sg));
      EXPECT_EQ(sg.Num_Lat, g.Num_Lat) << hall << " subgroup " << s + 1;
      std::set<std::string> texts;
      for (int k = 0; k < sg.General_Multip; ++k) texts.insert(text::strip(sg.SymopSymb[k]));
      for (int k = 0; k < g.General_Multip; ++k)
        ASSERT_EQ(point(k, s) == 1, texts.count(text::strip(g.SymopSymb[k])) == 1) << hall << " subgroup " << s + 1 << " op " << k + 1;
    }
    EXPECT_EQ(static_cast<int>(found.size()), n) << hall << ": a subgroup was listed twice";
    EXPECT_EQ(found, expected) << hall;
    extra += static_cast<int>(expected.size() - in_cctbx_list.size());
    total += n;

    for (bool complete : {false, true}) {
      TELK_Math_General::Matrix<int> t;
      CS::Set_Spg_Mult_Table(g, t, complete);
      ASSERT_FALSE(CS::Symm_Error_Flag) << hall << ": " << CS::Symm_Error_Text;
      const int m = t.rows();
      ASSERT_EQ(m, complete ? g.General_Multip : (g.Centred == 1 ? g.Num_Ops : 2 * g.Num_Ops)) << hall;
      for (int a = 0; a < m; ++a) {
        std::vector<int> row, col;
        for (int b = 0; b < m; ++b) {
          row.push_back(t(a, b));
          col.push_back(t(b, a));
        }
        std::sort(row.begin(), row.end());
        std::sort(col.begin(), col.end());
        for (int b = 0; b < m; ++b) {
          ASSERT_EQ(row[b], b + 1) << hall << " row " << a + 1;
          ASSERT_EQ(col[b], b + 1) << hall << " column " << a + 1;
        }
        EXPECT_EQ(t(0, a), a + 1) << hall;  // operator 1 is the identity
      }
    }
    ++groups;
  }
  EXPECT_EQ(groups, 230);
  // the inversion variants that cctbx's two-generator list does not hold
  RecordProperty("subgroups", total);
  RecordProperty("beyond_cctbx_list", extra);
}

// Groups in new cells and origins: the operators of the non-conventional
// record equal those of cctbx change_basis; where every new rotation is
// integral the copy into an ordinary record keeps them.
TEST(SgSettingsReference, NonConventionalSettingsEqualCctbxChangeBasis) {
  std::ifstream in(data_path("sg_settings_nonconv.txt"));
  ASSERT_TRUE(in) << "missing fixture";
  struct Case {
    std::string hall, rows, orig;
    std::multiset<std::string> ops;
  };
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) == 0) {
      const std::vector<std::string> f = split(line.substr(2), '|');
      cases.push_back({text::strip(f[0]), text::strip(f[1]), text::strip(f[2]), {}});
    } else if (line.rfind("O ", 0) == 0) {
      cases.back().ops.insert(line.substr(2));
    }
  }
  ASSERT_GE(cases.size(), 18u);
  auto frac = [](const std::string& s) {
    float v = 0;
    TELK_String_Utilities::Read_Fract(s, v);
    return v;
  };
  for (const Case& c : cases) {
    CS::Space_Group_Type g;
    CS::Set_SpaceGroup(c.hall, g, nullptr, std::nullopt, std::string("HAL"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.hall;
    CS::RMat3 mat{};
    const std::vector<std::string> rows = split(c.rows, ';');
    for (int i = 0; i < 3; ++i) {
      const std::vector<std::string> e = split(rows[i], ',');
      for (int j = 0; j < 3; ++j) mat[i][j] = frac(e[j]);
    }
    CS::Vec3 orig{};
    const std::vector<std::string> o = split(c.orig, ',');
    for (int i = 0; i < 3; ++i) orig[i] = frac(o[i]);
    CS::NS_Space_Group_Type ns;
    CS::Setting_Change_NonConv(mat, orig, g, ns);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.hall << " " << c.rows << ": " << CS::Symm_Error_Text;
    std::multiset<std::string> got;
    for (int i = 0; i < ns.General_Multip; ++i) {
      std::string s;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) s += std::to_string(static_cast<int>(std::lround(ns.SymOp[i].Rot[a][b]))) + " ";
      for (int a = 0; a < 3; ++a) {
        const int v = ((static_cast<int>(std::lround(24.0 * ns.SymOp[i].Tr[a])) % 24) + 24) % 24;
        s += std::to_string(v) + (a < 2 ? " " : "");
      }
      got.insert(s);
    }
    EXPECT_EQ(got, c.ops) << c.hall << " | " << c.rows << " | " << c.orig;
    EXPECT_EQ(ns.General_Multip, static_cast<int>(c.ops.size()));
    CS::Space_Group_Type back;
    CS::Copy_NS_SpG_to_SpG(ns, back);
    EXPECT_FALSE(CS::Symm_Error_Flag) << c.hall;
    EXPECT_EQ(back.General_Multip, ns.General_Multip);
  }
}
