// Shubnikov groups from their symbol: primes completed by closure, bad symbols refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/magnetic/shubnikov_group.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;
namespace cs = TELK_Crystallographic_Symmetry;

// Builds Shubnikov groups from symbols with primes and checks the sign, +1 or -1, that
// Time_Reversal gives each operator. Hand-picked symbols are tested on single operators and on
// closure under multiplication, and then every type 3 group is compared with its database
// counterpart. The remaining tests cover symbols without primes, refused symbols and the printed
// report. Errors arrive on two shared flags: Err_MagSym for the magnetic part and Symm_Error_Flag
// for the space group.
bool text_equal(const std::string& a, const std::string& b) {
  auto t = [](std::string s) { while (!s.empty() && s.back() == ' ') s.pop_back(); return s; };
  return t(a) == t(b);
}

// Finds an operator by equal rotation and a translation equal up to whole cells: 3/4 and -1/4
// differ by 1 and match, while a centring shift of 1/2 does not. Returns -1 when there is none.
int index_of(const cs::Space_Group_Type& g, const cs::IMat3& r, const cs::Vec3& t) {
  for (int j = 0; j < g.General_Multip; ++j) {
    bool same = g.SymOp[j].Rot == r;
    for (int i = 0; i < 3 && same; ++i) {
      const float d = g.SymOp[j].Tr[i] - t[i];
      same = std::fabs(d - std::round(d)) < 1e-4f;
    }
    if (same) return j;
  }
  return -1;
}

// The signs form a homomorphism of the group onto +1 and -1.
void expect_closed(const ms::Shubnikov_Group_Type& G) {
  const auto& g = G.SpG;
  for (int a = 0; a < g.General_Multip; ++a)
    for (int b = 0; b < g.General_Multip; ++b) {
      cs::IMat3 r{};
      // The product "b first, then a" has rotation Ra Rb and translation ta + Ra tb, so t starts
      // from ta and the loops add the rest.
      cs::Vec3 t = g.SymOp[a].Tr;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          t[i] += g.SymOp[a].Rot[i][j] * g.SymOp[b].Tr[j];
          for (int k = 0; k < 3; ++k) r[i][j] += g.SymOp[a].Rot[i][k] * g.SymOp[b].Rot[k][j];
        }
      const int p = index_of(g, r, t);
      // Needed before p is used as an index. A failed ASSERT leaves only this function; the
      // calling test goes on.
      ASSERT_GE(p, 0);
      ASSERT_EQ(G.Time_Reversal[p], G.Time_Reversal[a] * G.Time_Reversal[b]) << a << " " << b;
    }
}

int primed(const ms::Shubnikov_Group_Type& G) {
  int n = 0;
  for (int j = 0; j < G.SpG.General_Multip; ++j) n += G.Time_Reversal[j] < 0;
  return n;
}

TEST(ShubnikovGroup, TypeThreeSymbolsOfEverySystem) {
  struct Case {
    const char* symbol;
    const char* plain_ops_of;  // operator that must be primed ("" none)
    const char* unprimed;      // operator that must not be
  };
  // Primes follow from products: in P m' m' m the two primed mirrors give the two-fold along z the
  // sign (-1) x (-1) = 1.
  const Case cases[] = {
      {"P -1'", "-x,-y,-z", "x,y,z"},
      {"P 21'/c'", "-x,y+1/2,-z+1/2", "-x,-y,-z"},
      {"P 2'/m", "-x,y,-z", "x,-y,z"},
      {"P m' m' m", "-x,y,z", "-x,-y,z"},         // the two-fold along z stays unprimed
      {"P m m' m'", "x,-y,z", "x,-y,-z"},
      {"P n n' a'", "-x+1/2,-y,z", "-x,-y,-z"},
      {"P n' n n':1", "-x+1/2,y+1/2,z+1/2", "x+1/2,-y+1/2,z+1/2"},
      {"P 4' 2 2'", "-y,x,z", "x,-y,-z"},
      {"P 4/m' m m", "x,y,-z", "-x,y,z"},
      {"P 4'/m m m'", "y,x,z", "-x,y,z"},
      {"I 41'/a", "-y+3/4,x+1/4,z+1/4", "-x,-y,-z"},
      {"R -3' m", "-x,-y,-z", "-y,-x,z"},
      {"P 6' 2 2'", "x-y,x,z", "x-y,-y,-z"},
      {"P 63/m' m c", "x,y,-z+1/2", "-x,-y,z+1/2"},
      {"F m' -3' m", "-x,-y,-z", "y,x,z"},
      {"P 4' 3 2'", "-y,x,z", "z,x,y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    ms::Shubnikov_Group_Type G;
    ms::Magnetic_Structure_Type MS;
    // A leftover value that the call has to replace with the default name.
    MS.Model_Name = "kept?";
    ms::Set_Shubnikov_Group(c.symbol, G, MS);
    ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
    ASSERT_FALSE(cs::Symm_Error_Flag) << cs::Symm_Error_Text;
    EXPECT_EQ(MS.Model_Name, "Unnamed Model");
    const auto& g = G.SpG;
    // In a type 3 group exactly half the operators are primed, since the unprimed ones form a
    // subgroup of index 2.
    EXPECT_EQ(2 * primed(G), g.General_Multip);
    expect_closed(G);
    auto sign_of = [&](const std::string& xyz) {
      for (int j = 0; j < g.General_Multip; ++j)
        if (text_equal(g.SymopSymb[j], xyz)) return G.Time_Reversal[j];
      // 0 stands for "no such operator" and fails both checks below, so a mistyped operator text
      // cannot pass unnoticed.
      return 0;
    };
    EXPECT_EQ(sign_of(c.plain_ops_of), -1);
    EXPECT_EQ(sign_of(c.unprimed), 1);
  }
}

// Every type 3 group of the database from its BNS symbol (written with
// blanks, "P4_2'2_1'2" as "P 42' 21' 2"): its primed operators are those of
// the group built from the database, screw axes and glide planes off the
// origin included.
TEST(ShubnikovGroup, EveryTypeThreeGroupOfTheDatabase) {
  namespace db = TELK_Magnetic_Database;
  magnetic_test::Env_Guard env("ZANDROVI", magnetic_test::suite_dir());
  db::read_magnetic_data();
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  // One match is one symmetry direction. The first form takes a number with its sign, subscript,
  // prime and any "/m" part as a single piece, so "2_1'/c'" stays whole; the second takes a lone
  // letter such as "m'".
  const std::regex element("(-?[0-9](?:_[0-9])?'?(?:/[a-z]'?)?)|([a-z]'?)");
  int groups = 0;
  for (int h = 1; h <= db::Magnetic_Group_Count; ++h) {
    // Group numbers start at 1 and the table at 0.
    if (db::magnetic_groups[h - 1].magnetic_type != 3) continue;
    const std::string bns = db::magnetic_groups[h - 1].bns_symbol;
    std::string symbol = bns.substr(0, 1);
    const std::string rest = bns.substr(1);
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), element); it != std::sregex_iterator(); ++it) {
      std::string w = it->str();
      // The symbol reader wants "42'", not "4_2'".
      w.erase(std::remove(w.begin(), w.end(), '_'), w.end());
      symbol += " " + w;
    }
    SCOPED_TRACE(bns + " as " + symbol);
    ms::Shubnikov_Group_Type G;
    ms::Magnetic_Structure_Type MS;
    ms::Set_Shubnikov_Group(symbol, G, MS);
    ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
    ms::Magnetic_Space_Group_Type g;
    // The tables have to stay loaded, since the loop goes on reading magnetic_groups; they are
    // released after it.
    ms::Set_Magnetic_Space_Group(std::to_string(h), "", g, nullptr, std::nullopt, true);
    ASSERT_EQ(g.Multip, G.SpG.General_Multip);
    for (int j = 0; j < G.SpG.General_Multip; ++j) {
      const cs::Sym_Oper_Type& op = G.SpG.SymOp[j];
      // The two listings need not share an order, so each operator is searched for by rotation and
      // by translation up to whole cells. If nothing matches, k ends at Multip, and the assertion
      // below stops the test before k is used as an index.
      int k = 0;
      while (k < g.Multip && !(g.SymOp[k].Rot == op.Rot && cs::Lattice_Trans(
                                   cs::Vec3{g.SymOp[k].Tr[0] - op.Tr[0], g.SymOp[k].Tr[1] - op.Tr[1],
                                            g.SymOp[k].Tr[2] - op.Tr[2]},
                                   "P")))
        ++k;
      ASSERT_LT(k, g.Multip) << G.SpG.SymopSymb[j];
      ASSERT_EQ(G.Time_Reversal[j], g.MSymOp[k].Phas < 0 ? -1 : 1) << G.SpG.SymopSymb[j];
    }
    ++groups;
  }
  // Guards against a filter that skips groups: there are 674 of type 3.
  EXPECT_EQ(groups, 674);
  db::release_magnetic_tables();
}

TEST(ShubnikovGroup, SymbolsWithoutPrimesAndTheStoredSymbol) {
  ms::Shubnikov_Group_Type G;
  ms::Magnetic_Structure_Type MS;
  ms::Set_Shubnikov_Group("  P 21/C", G, MS);
  ASSERT_FALSE(ms::Err_MagSym);
  // The stored symbol has lost its leading blanks, and the glide letter is in lower case.
  EXPECT_EQ(G.Shubnikov_Symbol, "P 21/c");
  EXPECT_EQ(G.SpG.General_Multip, 4);
  for (int v : G.Time_Reversal) EXPECT_EQ(v, 1);
}

TEST(ShubnikovGroup, BadSymbolsAreRefused) {
  // The first three contradict their own products. Two primed two-folds make the third +1, so 2'
  // 2' 2' cannot hold; 4' times 2' must be unprimed, as in the accepted P 4' 2 2'; and with 4 and
  // m unprimed the last mirror cannot carry a prime.
  const char* bad[] = {"P 2' 2' 2'", "P 4' 2' 2'", "P 4/m m m'", "P m' m' m' m'", "P 21111'/c"};
  for (const char* s : bad) {
    ms::Shubnikov_Group_Type G;
    ms::Magnetic_Structure_Type MS;
    ms::Set_Shubnikov_Group(s, G, MS);
    EXPECT_TRUE(ms::Err_MagSym) << s;
    EXPECT_FALSE(ms::Err_MagSym_Mess.empty()) << s;
    // A refused symbol must leave no half-completed signs behind.
    for (int v : G.Time_Reversal) ASSERT_EQ(v, 1) << s;
  }
  ms::Shubnikov_Group_Type G;
  ms::Magnetic_Structure_Type MS;
  ms::Set_Shubnikov_Group("Q 99", G, MS);
  // An unknown space group is reported on the crystallographic flag, and the group is left without
  // operators.
  EXPECT_TRUE(cs::Symm_Error_Flag);
  EXPECT_EQ(G.SpG.General_Multip, 0);
}

TEST(ShubnikovGroup, Report) {
  ms::Shubnikov_Group_Type G;
  ms::Magnetic_Structure_Type MS;
  ms::Set_Shubnikov_Group("F m' -3' m", G, MS);
  std::ostringstream out;
  ms::Write_Shubnikov_Group(G, &out);
  const std::string t = out.str();
  EXPECT_EQ(t.rfind("\n\n        Information on Space Group: \n        --------------------------- \n\n"
                    " =>       Shubnikov Symbol: F m' -3' m                    \n"
                    " =>  Number of Space group: 225\n",
                    0),
            0u)
      << t;
  EXPECT_NE(t.find(" =>         Centrosymmetry: Centric (-1 at origin)" + std::string(58, ' ') +
                   "\n => Generators (exc. -1&L):   3\n =>        Asymmetric unit:  0.000 <= x <=  0.500\n" +
                   std::string(28, ' ') + " 0.000 <= y <=  0.250\n"),
            std::string::npos)
      << t;
  // Three centring vectors: two side by side, the third alone, no empty line after them.
  EXPECT_NE(t.find(" => Centring vectors:  3\n => Latt( 1): (1/2,1/2,0)" + std::string(25, ' ') +
                   " => Latt( 2): (1/2,0,1/2)" + std::string(25, ' ') + "\n => Latt( 3): (0,1/2,1/2)" +
                   std::string(75, ' ') +
                   "\n\n => List of all Symmetry Operators and Symmetry Symbols\n\n"
                   " => SYMM(  1): x,y,z                             Symbol: 1\n"
                   " => SYMM(  2): x,-y,-z                           Symbol: 2 x,0,0\n"),
            std::string::npos)
      << t;
  // A primitive group has no centring vectors, yet the report still prints their line. It is 100
  // blanks long, the width of two entries of 50.
  ms::Set_Shubnikov_Group("P 21/c", G, MS);
  std::ostringstream o2;
  ms::Write_Shubnikov_Group(G, &o2);
  EXPECT_NE(o2.str().find(" => Centring vectors:  0\n" + std::string(100, ' ') + "\n\n => List of all"),
            std::string::npos)
      << o2.str();
}

}  // namespace
