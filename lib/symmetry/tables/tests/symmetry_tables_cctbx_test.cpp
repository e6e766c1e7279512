// The tables against fixtures generated from cctbx
// (scripts/generate/symmetry-tables/make_fixtures.py): numbers, Laue classes and point
// groups of the 612 Hall symbols, asymmetric-unit boxes against the group
// operators, Wyckoff texts against cctbx's Wyckoff tables.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/tables/symmetry_tables.h"

namespace ST = TELK_Symmetry_Tables;

namespace {

// Maps a point x to r x + t, with r stored row by row and t in fractions of the cell edges.
struct Op {
  std::array<int, 9> r;
  std::array<double, 3> t;
};

// One setting of the fixture; order is the number read from the file, kept apart from ops.size()
// so that the two can be compared.
struct Group {
  int number = 0, order = 0;
  std::string laue, pg;
  std::vector<Op> ops;  // every operator, centring included
};

// An R line opens a setting, its S lines give operators and its L lines lattice translations. The
// order of the R lines becomes the order of the result, which the tests match to table rows.
std::vector<Group> read_groups() {
  std::ifstream in(std::string(TELK_TEST_DATA_DIR) + "/cctbx_settings.txt");
  std::vector<Group> groups;
  std::vector<Op> smx;
  std::vector<std::array<double, 3>> ltr;
  // Crosses the collected S and L lines: 4 operators and 2 translations give 8. A setting without
  // an L line would end up with no operators, so a primitive one needs its zero translation
  // listed.
  auto close = [&]() {
    // The first R line arrives before there is a group to receive operators.
    if (groups.empty()) return;
    for (const auto& l : ltr)
      for (Op o : smx) {
        for (int k = 0; k < 3; ++k) o.t[k] += l[k];
        groups.back().ops.push_back(o);
      }
    smx.clear();
    ltr.clear();
  };
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "R") {
      close();
      Group g;
      int row;
      s >> row >> g.number >> g.order >> g.laue >> g.pg;
      groups.push_back(g);
    } else if (tag == "S") {
      Op o;
      for (int& v : o.r) s >> v;
      for (double& v : o.t) {
        int n;
        s >> n;
        // Translations are whole numbers of 24ths: 6 is read as 0.25.
        v = n / 24.0;
      }
      smx.push_back(o);
    } else if (tag == "L") {
      std::array<double, 3> v;
      for (double& x : v) {
        int n;
        s >> n;
        x = n / 24.0;
      }
      ltr.push_back(v);
    }
  }
  // No R line follows the last setting, so its operators are added here.
  close();
  return groups;
}

// The result is not brought back into the cell; callers reduce it in the way their own comparison
// needs.
std::array<double, 3> apply(const Op& o, const std::array<double, 3>& p) {
  std::array<double, 3> q;
  for (int i = 0; i < 3; ++i) q[i] = o.r[3 * i] * p[0] + o.r[3 * i + 1] * p[1] + o.r[3 * i + 2] * p[2] + o.t[i];
  return q;
}

// Takes codes 1 to 14. Codes 6 and 8 both give "-3", and 7, 9 and 10 all give "-3m", so a
// comparison by name cannot tell them apart.
const char* laue_name(int code) {
  static const char* names[] = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3",   "-3m",
                                "-3", "-3m", "-3m", "6/m", "6/mmm", "m-3", "m-3m"};
  return names[code - 1];
}

// Takes codes 1 to 39 and folds orientation variants together: code 17 is "-4m2", which comes back
// as "-42m".
std::string pg_name(int code) {
  static const char* names[] = {"1",    "-1",  "2",   "m",   "2/m",  "222",  "mm2",   "m2m",
                                "2mm",  "mmm", "4",   "-4",  "4/m",  "422",  "4mm",   "-42m",
                                "-4m2", "4/mmm", "3", "-3",  "32",   "3m",   "-3m",   "312",
                                "31m",  "-31m", "6",  "-6",  "6/m",  "622",  "6mm",   "-62m",
                                "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"};
  // the same group in another orientation, as cctbx names it
  static const std::map<std::string, std::string> same = {
      {"m2m", "mm2"}, {"2mm", "mm2"}, {"-4m2", "-42m"}, {"312", "32"},
      {"31m", "3m"},  {"-31m", "-3m"}, {"-6m2", "-62m"}};
  std::string n = names[code - 1];
  auto it = same.find(n);
  return it == same.end() ? n : it->second;
}

// The file is read on the first call and shared by the tests afterwards; table row i is element i
// - 1.
const std::vector<Group>& groups() {
  static const std::vector<Group> g = read_groups();
  return g;
}

}  // namespace

TEST(CctbxSettings, NumberLaueAndPointGroupOfEveryHallSymbol) {
  ST::Set_Spgr_Info();
  ASSERT_EQ(groups().size(), 612u);
  for (int i = 1; i <= 612; ++i) {
    const auto& r = ST::Spgr_Info(i);
    const Group& g = groups()[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(r.NumSpg, g.number) << i;
    EXPECT_EQ(laue_name(r.Laue), g.laue) << i << " " << r.HM;
    EXPECT_EQ(pg_name(r.Pg), g.pg) << i << " " << r.HM;
    // Compares the expanded operators with the order in the file, which shows that the S and L
    // lines were read and crossed completely.
    EXPECT_EQ(static_cast<int>(g.ops.size()), g.order) << i;
  }
}

TEST(CctbxSettings, EveryPointHasAnImageInTheAsymmetricUnit) {
  ST::Set_Spgr_Info();
  ASSERT_EQ(groups().size(), 612u);
  // The fixed seed makes a failing point come up again on the next run.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double eps = 1e-9;
  for (int i = 1; i <= 612; ++i) {
    const auto& r = ST::Spgr_Info(i);
    const Group& g = groups()[static_cast<std::size_t>(i - 1)];
    std::array<double, 3> lo, hi;
    for (int k = 0; k < 3; ++k) {
      lo[k] = r.Asu[k] / 24.0;
      hi[k] = r.Asu[k + 3] / 24.0;
    }
    const double vol = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    // The images of the box must be able to fill the cell, so its volume times the order is at
    // least 1. Row 8, "P -1", has a box of 1/2 and order 2, which just meets the limit.
    EXPECT_GE(vol * g.order, 1.0 - eps) << i << " " << r.HM;
    for (int trial = 0; trial < 60; ++trial) {
      const std::array<double, 3> p = {u(rng), u(rng), u(rng)};
      bool inside = false;
      for (const Op& o : g.ops) {
        auto q = apply(o, p);
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
          // The box may reach below 0 or above 1, so wrapping starts at its lower edge: with lo =
          // -0.25, a coordinate of 0.8 becomes -0.2.
          q[k] -= std::floor(q[k] - lo[k]);  // into [lo, lo + 1)
          ok = q[k] <= hi[k] + eps;
        }
        if (ok) {
          inside = true;
          break;
        }
      }
      if (!inside) {
        ADD_FAILURE() << "row " << i << " " << r.HM << ": no image of (" << p[0] << "," << p[1] << ","
                      << p[2] << ") in the box";
        // One missed point is enough; the remaining trials would only repeat the failure for the
        // same row.
        break;
      }
    }
  }
}

namespace {

// A point of a triplet text with the variables given.
std::array<double, 3> point_of(std::string_view text, const std::array<double, 3>& xyz) {
  std::array<double, 3> p{0, 0, 0};
  int c = 0;
  std::size_t i = 0;
  // Components are cut at the commas; after the last one i is text.size() + 1, which ends the
  // loop.
  while (i <= text.size() && c < 3) {
    std::size_t j = text.find(',', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view comp = text.substr(i, j - i);
    double v = 0;
    std::size_t k = 0;
    while (k < comp.size()) {
      double sign = 1;
      if (comp[k] == '+' || comp[k] == '-') sign = comp[k++] == '-' ? -1 : 1;
      double coef = 1;
      // A constant fraction has one digit on either side of the slash and takes three characters.
      // In "-x+1/2" with x = 0.1 the terms add up to 0.4.
      if (k + 1 < comp.size() && comp[k + 1] == '/') {
        v += sign * (comp[k] - '0') / double(comp[k + 2] - '0');
        k += 3;
        continue;
      }
      // A digit at the end or before a plus sign is a constant, as in "0"; otherwise it is the
      // factor of the variable behind it, as in "2x".
      if (std::isdigit(static_cast<unsigned char>(comp[k])) && (k + 1 == comp.size() || comp[k + 1] == '+')) {
        v += sign * (comp[k] - '0');
        ++k;
        continue;
      }
      if (std::isdigit(static_cast<unsigned char>(comp[k]))) coef = comp[k++] - '0';
      v += sign * coef * xyz[static_cast<std::size_t>(comp[k] - 'x')];
      ++k;
    }
    p[static_cast<std::size_t>(c++)] = v;
    i = j + 1;
  }
  return p;
}

// Number of operators that leave the point where it is (modulo the lattice).
int site_order(const Group& g, const std::array<double, 3>& p) {
  int n = 0;
  for (const Op& o : g.ops) {
    auto q = apply(o, p);
    bool same = true;
    for (int k = 0; k < 3; ++k) {
      double d = q[k] - p[k];
      // Only the distance to the nearest whole number matters, so an image shifted by one full
      // cell still counts as the same point.
      if (std::fabs(d - std::round(d)) > 1e-7) same = false;
    }
    if (same) ++n;
  }
  return n;
}

// cctbx's description of the position of one text: its letter, multiplicity
// and the projector onto it (x lies on the position when P x = x).
struct Position {
  char letter = ' ';
  int mult = 0;
  std::array<double, 9> r{};
  std::array<double, 3> t{};
};

// row is the row of the settings table that the entry belongs to, and count the number of texts
// announced for it.
struct WyckoffRef {
  int row = 0, count = 0;
  std::vector<Position> texts;
};

// Reads "-1/4" as -0.25 and a text without a slash as a plain number.
double fraction(const std::string& s) {
  const auto slash = s.find('/');
  if (slash == std::string::npos) return std::stod(s);
  return std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
}

// True when some image of p under the group lies on the position.
bool on_position(const Group& g, const Position& pos, const std::array<double, 3>& p) {
  for (const Op& o : g.ops) {
    auto q = apply(o, p);
    for (double& v : q) v -= std::floor(v);
    for (int l = 0; l < 27; ++l) {
      // The projector describes one point, line or plane in space, while q was wrapped into the
      // cell. The 27 values of l try the shifts -1, 0 and 1 along each axis; l = 13 is no shift.
      const std::array<double, 3> x = {q[0] + l % 3 - 1, q[1] + (l / 3) % 3 - 1, q[2] + l / 9 - 1};
      bool fixed = true;
      for (int i = 0; i < 3 && fixed; ++i) {
        const double px = pos.r[3 * i] * x[0] + pos.r[3 * i + 1] * x[1] + pos.r[3 * i + 2] * x[2] + pos.t[i];
        fixed = std::fabs(px - x[i]) < 1e-7;
      }
      if (fixed) return true;
    }
  }
  return false;
}

// T lines are added to the entry opened last, so a W line has to come before them.
std::vector<WyckoffRef> read_wyckoff() {
  std::ifstream in(std::string(TELK_TEST_DATA_DIR) + "/cctbx_wyckoff.txt");
  std::vector<WyckoffRef> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "W") {
      WyckoffRef w;
      int e;
      s >> e >> w.row >> w.count;
      out.push_back(w);
    } else if (tag == "T") {
      int k, den;
      Position pos;
      s >> k >> pos.letter >> pos.mult;
      for (double& v : pos.r) s >> v;
      // The nine projector entries share this one denominator, whereas the translations below are
      // written as separate fractions.
      s >> den;
      for (double& v : pos.r) v /= den;
      for (double& v : pos.t) {
        std::string f;
        s >> f;
        v = fraction(f);
      }
      out.back().texts.push_back(pos);
    }
  }
  return out;
}

}  // namespace

TEST(CctbxWyckoff, EveryTextIsThePositionOfItsLetter) {
  ST::Set_Spgr_Info();
  ST::Set_Wyckoff_Info();
  const auto ref = read_wyckoff();
  ASSERT_EQ(ref.size(), 273u);
  ASSERT_EQ(groups().size(), 612u);
  // Settings other than cctbx's reference setting: cctbx names their positions
  // with the letters of the reference setting, which International Tables
  // permutes there.  In "P N -3 M" the tables and cctbx name i and j the other
  // way round.
  const std::set<std::string_view> own_letters = {
      "A 2/M",        "I 2/M",        "P 2/N",      "P 21/N",     "P 21/A",     "A 2/N",
      "I 2/A",        "P 42/N N M:1", "P 42/N M C:1", "P 42/N C M:1", "I 41/A M D:1", "P N -3:1",
      "P N -3 M:1",   "P N -3 M"};
  std::mt19937 rng(7);
  // The range keeps variables away from 0 and 1/2, where a text such as "x,0,0" could land on a
  // position of higher symmetry and give a smaller multiplicity.
  std::uniform_real_distribution<double> u(0.05, 0.45);
  for (int e = 1; e <= 273; ++e) {
    const auto& w = ST::Wyckoff_Info(e);
    const WyckoffRef& r = ref[static_cast<std::size_t>(e - 1)];
    EXPECT_EQ(ST::Spgr_Info(r.row).HM, w.HM_Symbol) << e;
    EXPECT_EQ(w.Num_Orbits, r.count) << e << " " << w.HM_Symbol;
    ASSERT_EQ(static_cast<int>(r.texts.size()), w.Num_Orbits) << e;
    const Group& g = groups()[static_cast<std::size_t>(r.row - 1)];
    std::set<char> seen;
    for (int k = 0; k < w.Num_Orbits; ++k) {
      const Position& pos = r.texts[static_cast<std::size_t>(k)];
      // insert fails when a letter was met before, so two texts of one entry cannot describe the
      // same position.
      EXPECT_TRUE(seen.insert(pos.letter).second) << w.HM_Symbol << " text " << k + 1;
      if (!own_letters.count(w.HM_Symbol)) {
        EXPECT_EQ(pos.letter, 'a' + k) << w.HM_Symbol << " " << w.Orbit_Text[k];
      }
      const auto p = point_of(w.Orbit_Text[k], {u(rng), u(rng), u(rng)});
      // Multiplicity is the group order divided by the number of operators fixing the point. In "P
      // 21/c", of order 4, the point 0,0,0 is fixed by the identity and the inversion, which gives
      // 2.
      EXPECT_EQ(g.order / site_order(g, p), pos.mult) << w.HM_Symbol << " " << w.Orbit_Text[k];
      // Several positions can share a multiplicity, so the point is also checked against the
      // projector itself.
      EXPECT_TRUE(on_position(g, pos, p)) << w.HM_Symbol << " " << w.Orbit_Text[k];
    }
  }
}

TEST(CctbxWyckoff, PairsOfSettingsListTheSamePositions) {
  ST::Set_Wyckoff_Info();
  const auto ref = read_wyckoff();
  ASSERT_EQ(ref.size(), 273u);
  int pairs = 0;
  for (int e = 1; e < 273; ++e) {
    const auto& a = ST::Wyckoff_Info(e);
    const auto& b = ST::Wyckoff_Info(e + 1);
    const std::string ka(a.HM_Symbol);
    const bool origin = ka.size() > 2 && ka.substr(ka.size() - 2) == ":1";
    const bool axes = std::string(b.HM_Symbol) == ka + ":R";
    // The partner is expected in the very next entry: either the first key ends in ":1", or the
    // second is the first with ":R" added.
    if (!origin && !axes) continue;
    ++pairs;
    ASSERT_EQ(a.Num_Orbits, b.Num_Orbits) << ka;
    for (int k = 0; k < a.Num_Orbits; ++k) {
      const int ma = ref[static_cast<std::size_t>(e - 1)].texts[static_cast<std::size_t>(k)].mult;
      const int mb = ref[static_cast<std::size_t>(e)].texts[static_cast<std::size_t>(k)].mult;
      // The hexagonal cell holds three times the volume of the rhombohedral one, so "R 3" has
      // multiplicity 3 where "R 3:R" has 1. Two origin choices share one cell size.
      EXPECT_EQ(ma, axes ? 3 * mb : mb) << ka << " letter " << char('a' + k);
    }
  }
  // Without this count, a change in the keys or their order could skip pairs unnoticed.
  EXPECT_EQ(pairs, 31);
}
