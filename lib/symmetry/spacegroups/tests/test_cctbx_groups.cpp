// The core routines over the 530 Hall settings of cctbx: lattice letters,
// Laue class and point group, geometric symbols of every operator, orbits
// and multiplicities of every Wyckoff position, displacement constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/tests/cctbx_fixture.h"

namespace CS = TELK_Crystallographic_Symmetry;
using sg_test::build_group;
using sg_test::cctbx_groups;

namespace {

// Rank of a small real matrix given by rows.
int rank_of(std::vector<std::vector<double>> a) {
  // Gauss-Jordan elimination on a by-value copy, so the caller's matrix is untouched. A matrix
  // without rows has rank 0.
  int rank = 0;
  const int rows = static_cast<int>(a.size());
  const int cols = rows ? static_cast<int>(a[0].size()) : 0;
  for (int c = 0; c < cols && rank < rows; ++c) {
    // Takes the largest remaining entry of the column as pivot, which keeps the divisions below
    // well conditioned.
    int p = rank;
    for (int r = rank + 1; r < rows; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // A column with no usable pivot is skipped without using up a row; this also keeps the divisor
    // below away from zero.
    if (std::fabs(a[p][c]) < 1e-6) continue;
    std::swap(a[p], a[rank]);
    for (int r = 0; r < rows; ++r) {
      if (r == rank) continue;
      const double f = a[r][c] / a[rank][c];
      for (int k = 0; k < cols; ++k) a[r][k] -= f * a[rank][k];
    }
    ++rank;
  }
  return rank;
}

// A location text "x,-x+1/4,1/8" as p -> M p + c.
struct Affine {
  // Column j of m holds the coefficients of the j-th variable, so the rank of m is the dimension
  // of the location: 2 for "x,y,0", 1 for "0,0,z", 0 for a point.
  CS::IMat3 m{};
  CS::Vec3 c{};
};
Affine parse_location(const std::string& s) {
  Affine a;
  CS::Read_Xsym(s, 1, a.m, a.c, false);
  return a;
}

// A vector such as "1/2,0,0" has no variables, so its components are the constant part of the
// parsed text.
CS::Vec3 parse_vector(const std::string& s) { return parse_location(s).c; }

// Compares the coordinates as they stand, without reduction modulo lattice translations: 0 and 1
// count as different.
bool near_vec(const CS::Vec3& a, const CS::Vec3& b, float tol = 2e-4f) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > tol) return false;
  return true;
}

// The fixed points of w form a space of dimension 3 minus this rank. For the mirror diag(1,1,-1)
// the difference is diag(0,0,-2), so the rank is 1 and the fixed space is a plane.
int rank_rot_minus_identity(const CS::IMat3& w) {
  std::vector<std::vector<double>> a(3, std::vector<double>(3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = w[i][j] - (i == j ? 1 : 0);
  return rank_of(a);
}

// True when the location is exactly the fixed-point set of (w, t) and holds
// the point o.
std::string check_location(const Affine& loc, const CS::IMat3& w, const CS::Vec3& t, const CS::Vec3& o) {
  // m is the linear part of the location; mo is the same matrix with o - c as a fourth column.
  std::vector<std::vector<double>> m(3, std::vector<double>(3)), mo(3, std::vector<double>(4));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = mo[i][j] = loc.m[i][j];
  for (int i = 0; i < 3; ++i) mo[i][3] = o[i] - loc.c[i];
  const int rm = rank_of(m);
  if (rm != 3 - rank_rot_minus_identity(w)) return "dimension " + std::to_string(rm);
  // The extra column leaves the rank unchanged exactly when M p + c = o has a solution, that is,
  // when o lies on the location.
  if (rank_of(mo) != rm) return "cctbx point not on the element";
  // Tests c and c plus each column of M. An affine map that fixes these four points fixes
  // everything they span, so together with the dimension check above the location is the whole
  // fixed set.
  for (int k = 0; k < 4; ++k) {
    CS::Vec3 p{};
    for (int i = 0; i < 3; ++i) p[i] = loc.c[i] + (k > 0 ? static_cast<float>(loc.m[i][k - 1]) : 0.0f);
    for (int i = 0; i < 3; ++i) {
      float img = t[i];
      for (int j = 0; j < 3; ++j) img += static_cast<float>(w[i][j]) * p[j];
      if (std::fabs(img - p[i]) > 2e-4f) return "location point not fixed";
    }
  }
  return "";
}

// Compares the geometric symbol of one operator with cctbx; empty when equal.
std::string compare_symbol(const sg_test::Fixture_Op& o) {
  std::string s;
  CS::Symmetry_Symbol_Str(o.rot, o.tr, s);
  // The text is taken as a word, an optional vector in brackets and a location. "2 (0,0,1/2)
  // 0,0,z" gives the word "2", the vector (0,0,1/2) and the rest "0,0,z".
  const std::size_t sp = s.find(' ');
  const std::string word = s.substr(0, sp);
  std::string rest = sp == std::string::npos ? "" : s.substr(sp + 1);
  // Moves a leading bracketed vector from rest into u. Without one it returns false and changes
  // neither, so callers can treat the vector as required or optional.
  auto take_vector = [&](CS::Vec3& u) {
    if (rest.empty() || rest[0] != '(') return false;
    const std::size_t close = rest.find(')');
    u = parse_vector(rest.substr(1, close - 1));
    // Skips the bracket and the blank after it. When the bracket ends the text, as in a pure
    // translation, nothing is left and substr would be out of range.
    rest = close + 2 <= rest.size() ? rest.substr(close + 2) : "";
    return true;
  };
  const CS::Vec3 zero{};
  if (o.type == 1) {
    if (near_vec(o.tr, zero)) return word == "1" ? "" : "identity";
    CS::Vec3 u;
    if (word != "t" || !take_vector(u)) return "translation form";
    return near_vec(u, o.tr) ? "" : "translation";
  }
  if (o.type == -1) {
    if (word != "-1") return "inversion type";
    return near_vec(parse_vector(rest), o.origin) ? "" : "centre";
  }
  if (o.type == -2 || o.type == 2 || o.type == 3 || o.type == 4 || o.type == 6) {
    CS::Vec3 u{};
    const char first = word.empty() ? ' ' : word[0];
    if (o.type == -2) {
      if (word.size() != 1 || std::string("mabcndg").find(first) == std::string::npos) return "reflection type";
      // The letters a, b and c imply a glide of half an axis and carry no vector, whereas n, d and
      // g must spell theirs out. For m the vector stays zero.
      if (first == 'a') u = {0.5f, 0, 0};
      if (first == 'b') u = {0, 0.5f, 0};
      if (first == 'c') u = {0, 0, 0.5f};
      if (first == 'n' || first == 'd' || first == 'g')
        if (!take_vector(u)) return "glide vector";
    } else {
      if (first - '0' != o.type) return "rotation type";
      // Three-, four- and six-fold rotations need a sign of sense. A half turn is the same in both
      // directions, so a two-fold one must have none.
      if (o.type != 2 && (word.size() != 2 || (word[1] != '+' && word[1] != '-'))) return "sense sign";
      if (o.type == 2 && word.size() != 1) return "two-fold sign";
      // The result is ignored on purpose: a pure rotation has no vector and u stays zero, while a
      // screw rotation supplies its own.
      take_vector(u);
    }
    if (!near_vec(u, o.intrinsic)) return "intrinsic part";
    const Affine loc = parse_location(rest);
    CS::Vec3 tl{};
    for (int i = 0; i < 3; ++i) tl[i] = o.tr[i] - u[i];
    const std::string e = check_location(loc, o.rot, tl, o.origin);
    if (!e.empty()) return e;
    // The sign of a rotation depends on which way its axis points. Summing the coefficients of
    // each row gives the direction of the printed axis, and a negative product with ev means the
    // two run in opposite directions, so our sign is flipped before comparing. With "0,0,z" and ev
    // = (0,0,-1), a "+" has to match sense -1.
    if (o.type >= 3) {
      float dot = 0;
      for (int i = 0; i < 3; ++i)
        dot += static_cast<float>(loc.m[i][0] + loc.m[i][1] + loc.m[i][2]) * static_cast<float>(o.ev[i]);
      const int ours = word[1] == '+' ? 1 : -1;
      if (ours * (dot > 0 ? 1 : -1) != o.sense) return "sense";
    }
    return "";
  }
  if (o.type == -3 || o.type == -4 || o.type == -6) {
    if (word.size() != 3 || word[0] != '-' || word[1] - '0' != -o.type) return "rotoinversion type";
    // Rotoinversions give two locations, the axis and then the inversion point, separated by a
    // semicolon and a blank.
    const std::size_t semi = rest.find(';');
    if (semi == std::string::npos) return "rotoinversion form";
    const CS::Vec3 centre = parse_vector(rest.substr(semi + 2));
    if (!near_vec(centre, o.origin)) return "inversion point";
    const Affine axis = parse_location(rest.substr(0, semi));
    // A rotoinversion fixes just its inversion point, so its axis cannot be tested on the operator
    // itself. Its square is a proper rotation about the same axis, and the fixed points of that
    // square are the axis.
    CS::IMat3 w2{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) w2[i][j] += o.rot[i][k] * o.rot[k][j];
    // Applying (W, t) twice gives W(Wx + t) + t, so the translation of the square is Wt + t.
    CS::Vec3 t2{};
    for (int i = 0; i < 3; ++i) {
      t2[i] = o.tr[i];
      for (int j = 0; j < 3; ++j) t2[i] += static_cast<float>(o.rot[i][j]) * o.tr[j];
    }
    // Passing the centre as the point also checks that the inversion point lies on the axis.
    const std::string e = check_location(axis, w2, t2, centre);
    if (!e.empty()) return "axis: " + e;
    // Same direction correction as for proper rotations, with the sign now in the third character
    // of the word.
    float dot = 0;
    for (int i = 0; i < 3; ++i)
      dot += static_cast<float>(axis.m[i][0] + axis.m[i][1] + axis.m[i][2]) * static_cast<float>(o.ev[i]);
    const int ours = word[2] == '+' ? 1 : -1;
    if (ours * (dot > 0 ? 1 : -1) != o.sense) return "sense";
    return "";
  }
  return "unexpected type";
}

// Folds symbols that differ in the orientation of the axes into one name per class, such as "312"
// into "32"; other symbols pass through unchanged.
std::string pg_type(const std::string& s) {
  static const std::map<std::string, std::string> m = {{"m2m", "mm2"},  {"2mm", "mm2"},  {"-4m2", "-42m"},
                                                       {"-6m2", "-62m"}, {"312", "32"},   {"31m", "3m"},
                                                       {"-31m", "-3m"}};
  const auto it = m.find(s);
  return it == m.end() ? s : it->second;
}

}  // namespace

TEST(CctbxGroups, FixtureIsComplete) {
  const auto& g = cctbx_groups();
  // Fatal on purpose: the checks of the other tests sit in loops over this list, and an empty one
  // would leave many of them unexercised.
  ASSERT_EQ(g.size(), 530u);
  std::size_t ops = 0;
  for (const auto& x : g) {
    EXPECT_EQ(static_cast<int>(x.ltr.size()), x.n_ltr);
    EXPECT_EQ(static_cast<int>(x.smx.size()), x.n_smx);
    // The full list is the reduced set times the lattice vectors, doubled by an inversion: 4
    // operators, 2 vectors and a centre make 16.
    EXPECT_EQ(x.ops.size(), x.smx.size() * x.ltr.size() * (x.centric ? 2 : 1)) << x.hall;
    ops += x.ops.size();
  }
  EXPECT_GT(ops, 7000u);
}

TEST(CctbxGroups, LatticeLaueAndPointGroup) {
  int n = 0;
  for (const auto& x : cctbx_groups()) {
    const CS::Space_Group_Type g = build_group(x);
    // A Hall symbol may open with a minus sign for the inversion, so the lattice letter is then
    // the second character.
    const char hall_letter = x.hall[x.hall[0] == '-' ? 1 : 0];
    EXPECT_EQ(g.Lattice_Letter, std::string(1, hall_letter)) << x.hall;
    std::string t;
    std::vector<CS::Vec3> cent(x.ltr.begin() + 1, x.ltr.end());
    CS::Get_Lattice_Type(static_cast<int>(cent.size()), cent, t);
    EXPECT_EQ(t, g.Lattice_Letter) << x.hall;
    // every operator of the record is in cctbx's list, modulo integral shifts
    for (const auto& o : g.SymOp) {
      bool found = false;
      for (const auto& r : x.ops) {
        CS::Sym_Oper_Type c{r.rot, r.tr};
        // The letter "P" restricts the match to integral shifts. With the group's own letter,
        // operators that differ by a centring vector could also match and hide a wrong
        // translation.
        if (CS::Equiv_Symop(o, c, "P")) found = true;
      }
      EXPECT_TRUE(found) << x.hall;
    }
    std::string laue, pg;
    CS::Get_Laue_PG(g, laue, pg);
    EXPECT_FALSE(CS::Symm_Error_Flag) << x.hall << CS::Symm_Error_Text;
    EXPECT_EQ(pg_type(pg), x.point_group) << x.hall << " point group " << pg;
    EXPECT_EQ(pg_type(laue), x.laue) << x.hall << " Laue class " << laue;
    int ncr = 0;
    char c = ' ';
    std::vector<CS::IMat3> rots;
    // Just the rotations of the reduced set, without inversion or centring copies.
    for (const auto& o : x.smx) rots.push_back(o.Rot);
    CS::Get_Crystal_System_R_Op(static_cast<int>(rots.size()), rots, ncr, c);
    EXPECT_GE(ncr, 1);
    ++n;
  }
  EXPECT_EQ(n, 530);
}

TEST(CctbxGroups, GeometricSymbolsOfEveryOperator) {
  int total = 0, bad = 0;
  for (const auto& x : cctbx_groups()) {
    for (const auto& o : x.ops) {
      ++total;
      const std::string e = compare_symbol(o);
      if (!e.empty()) {
        ++bad;
        std::string xyz, s;
        CS::Get_SymSymbI(o.rot, o.tr, xyz);
        CS::Symmetry_Symbol_Str(o.rot, o.tr, s);
        // Details are limited to the first 20 mismatches; the count goes on, and the check after
        // the loops still fails the test.
        if (bad <= 20) ADD_FAILURE() << x.hall << "  " << xyz << "  ->  " << s << "  : " << e;
      }
    }
  }
  EXPECT_EQ(bad, 0) << "of " << total << " operators";
}

TEST(CctbxGroups, OrbitsAndMultiplicities) {
  int sites = 0;
  for (const auto& x : cctbx_groups()) {
    const CS::Space_Group_Type g = build_group(x);
    // Output buffers are sized for a general position, the largest orbit a site can have.
    std::vector<CS::Vec3> orb(g.General_Multip);
    std::vector<int> ptr(g.General_Multip);
    std::vector<CS::Vec3> atr(g.General_Multip);
    for (const auto& s : x.sites) {
      ++sites;
      EXPECT_EQ(CS::Get_Multip_Pos(s.point, g), s.multiplicity) << x.hall << " " << s.letter;
      // The occupancy factor is the site's share of the general multiplicity: 4 of 16 gives 0.25.
      EXPECT_FLOAT_EQ(CS::Get_Occ_Site(s.point, g), static_cast<float>(s.multiplicity) / g.General_Multip);
      // the multiplicity routines leave the default epsilon; the orbit
      // takes the caller's
      EXPECT_FLOAT_EQ(TELK_Math_General::Epsg, 1e-5f);
      TELK_Math_General::Set_Epsg(2e-5f);
      int mult = 0;
      CS::Get_Orbit(s.point, g, mult, orb, ptr);
      EXPECT_EQ(mult, s.multiplicity) << x.hall << " " << s.letter;
      // The last argument leaves out the centring copies, so the count has to be multiplied by the
      // number of lattice vectors to reach the full multiplicity.
      CS::Get_Orbit(s.point, g, mult, orb, ptr, true);
      EXPECT_EQ(mult * g.Num_Lat, s.multiplicity) << x.hall << " " << s.letter;
      int order = 0;
      CS::Get_Stabilizer(s.point, g, order, ptr, atr);
      // Orbit-stabilizer theorem: the operators that keep the point, times the size of its orbit,
      // make up the whole group.
      EXPECT_EQ(order * s.multiplicity, g.General_Multip) << x.hall << " " << s.letter;
    }
  }
  // The epsilon is shared state, so it is put back for the tests that run afterwards.
  TELK_Math_General::Set_Epsg_Default();
  EXPECT_GT(sites, 3000);
}

TEST(CctbxGroups, DisplacementConstraintsOfEverySite) {
  int bad = 0, sites = 0;
  for (const auto& x : cctbx_groups()) {
    const CS::Space_Group_Type g = build_group(x);
    std::vector<int> ptr(g.General_Multip);
    std::vector<CS::Vec3> atr(g.General_Multip);
    for (const auto& s : x.sites) {
      ++sites;
      int order = 0;
      CS::Get_Stabilizer(s.point, g, order, ptr, atr);
      // the relations of every operator of the site, as linear equations
      std::vector<std::vector<double>> eq;
      std::vector<std::pair<std::array<int, 6>, std::array<float, 6>>> rel;
      for (int k = 0; k < order; ++k) {
        std::array<int, 6> codes;
        std::array<float, 6> mult;
        // The pointers from Get_Stabilizer count from 1. Each relation reads as component c =
        // mult[c] times component codes[c], again counted from 1.
        CS::Sym_B_Relations_Op(g.SymOp[static_cast<std::size_t>(ptr[k] - 1)].Rot, codes, mult);
        ASSERT_FALSE(CS::Symm_Error_Flag) << x.hall << " " << s.letter;
        rel.push_back({codes, mult});
        for (int c = 0; c < 6; ++c) {
          // A component equal to itself is no constraint.
          if (codes[c] == c + 1 && mult[c] == 1.0f) continue;
          std::vector<double> e(6, 0.0);
          e[c] += 1.0;
          // Subtracting, rather than assigning, matters when a component refers to itself: a
          // factor of -1 gives the coefficient 1 + 1 = 2, which forces that component to zero.
          e[codes[c] - 1] -= mult[c];
          eq.push_back(e);
        }
      }
      // Six components less the independent equations. A site whose operators impose nothing has
      // no equations and keeps all 6 free.
      const int free = 6 - (eq.empty() ? 0 : rank_of(eq));
      bool ok = free == s.n_independent;
      // The count alone could agree for a different subspace, so each cctbx direction must also
      // satisfy each relation.
      for (const auto& d : s.directions)
        for (const auto& [codes, mult] : rel)
          for (int c = 0; c < 6; ++c)
            if (std::fabs(d[c] - mult[c] * d[codes[c] - 1]) > 1e-6) ok = false;
      // The counter moves on failing sites alone, and details stop after 10.
      if (!ok && ++bad <= 10) ADD_FAILURE() << x.hall << " site " << s.letter << ": " << free << " free, cctbx "
                                            << s.n_independent;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << sites << " sites";
}

#include "lib/symmetry/tables/symmetry_tables.h"

TEST(CctbxGroups, WyckoffOrbitsOfTheWyckoffTable) {
  namespace ST = TELK_Symmetry_Tables;
  ST::Set_Spgr_Info();
  ST::Set_Wyckoff_Info();
  // Points into the static fixture list, which outlives the map.
  std::map<std::string, const sg_test::Fixture_Group*> by_hall;
  for (const auto& x : cctbx_groups()) by_hall[x.hall] = &x;
  // entry, settings row, and the multiplicity cctbx gives each text
  std::ifstream f(std::string(TELK_SOURCE_DIR) + "/lib/symmetry/tables/tests/data/cctbx_wyckoff.txt");
  std::string line;
  const sg_test::Fixture_Group* x = nullptr;
  int entry = 0, checked = 0;
  CS::Space_Group_Type g;
  while (std::getline(f, line)) {
    // The min keeps substr in range for lines shorter than two characters.
    std::istringstream in(line.substr(std::min<std::size_t>(2, line.size())));
    if (line[0] == 'W') {
      int row = 0;
      in >> entry >> row;
      const std::string hall(ST::Spgr_Info(row).Hall);
      // The table text can end in blanks, which would spoil the lookup, so it is cut after the
      // last other character.
      const auto it = by_hall.find(hall.substr(0, hall.find_last_not_of(' ') + 1));
      // A setting that is not in the fixture sets x to null, which skips its T lines until the
      // next W line.
      x = it == by_hall.end() ? nullptr : it->second;
      if (x) g = build_group(*x);
    } else if (line[0] == 'T' && x) {
      int k = 0, mult = 0;
      std::string letter;
      in >> k >> letter >> mult;
      // The text index k in the file counts from 1.
      const std::string text(ST::Wyckoff_Info(entry).Orbit_Text[static_cast<std::size_t>(k - 1)]);
      std::vector<std::string> orbit(g.General_Multip);
      int n = 0;
      CS::Wyckoff_Orbit(g, text, n, orbit);
      // The orbit is counted without the centring translations, so the number of lattice vectors
      // brings it up to the cctbx multiplicity.
      EXPECT_EQ(n * g.Num_Lat, mult) << x->hall << " " << text;
      ++checked;
    }
  }
  // Guards against passing with nothing checked, as would happen if the file did not open or few
  // Hall symbols matched.
  EXPECT_GT(checked, 1500);
}

TEST(CctbxGroups, LauePointGroupOfEveryTabulatedSetting) {
  namespace ST = TELK_Symmetry_Tables;
  ST::Set_Spgr_Info();
  std::map<std::string, const sg_test::Fixture_Group*> by_hall;
  for (const auto& x : cctbx_groups()) by_hall[x.hall] = &x;
  int checked = 0;
  for (int row = 1; row <= 612; ++row) {
    const auto& e = ST::Spgr_Info(row);
    std::string hall(e.Hall);
    hall = hall.substr(0, hall.find_last_not_of(' ') + 1);
    const auto it = by_hall.find(hall);
    // Rows whose Hall symbol is not in the fixture are passed over; the lower bound at the end
    // keeps this from emptying the test.
    if (it == by_hall.end()) continue;
    const CS::Space_Group_Type g = build_group(*it->second);
    std::string laue, pg, tlaue, tpg;
    CS::Get_Laue_PG(g, laue, pg);
    CS::Get_Laue_Str(e.Laue, tlaue);
    CS::Get_PointGroup_Str(e.Pg, tpg);
    // Compared without pg_type, so the orientation of the symbol has to agree too: "312" would not
    // pass for "32".
    EXPECT_EQ(pg, tpg) << row << " " << e.HM << " " << hall;
    // the routine names trigonal classes without the table's setting forms
    if (tlaue == "-3m1" || tlaue == "-3m R") tlaue = "-3m";
    if (tlaue == "-3 R") tlaue = "-3";
    EXPECT_EQ(laue, tlaue) << row << " " << e.HM << " " << hall;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}
