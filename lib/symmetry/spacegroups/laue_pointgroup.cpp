// Laue classes, point groups, signed orders of rotations and crystal systems.
#include <cstdlib>

#include "lib/maths/math3d/math_3d.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

// Names the Laue class, point group and crystal system of a set of operators by counting rotation
// orders. Axes_Rotation turns a matrix into a signed order from its determinant and trace;
// Get_Crystal_System_R_Op and Get_Laue_PG tally these orders and match the totals, testing high
// symmetry before low. Where two settings share the same totals, Get_Laue_PG looks up the
// direction of one twofold axis or mirror with SearchOp. Both tables number their names from 1 and
// end with second spellings of two cubic names. Failures go to the module's shared error state.
const std::array<std::string_view, 16> Laue_Class_Table = {"-1",  "2/m",  "mmm", "4/m",  "4/mmm", "-3 R",
                                                           "-3m R", "-3", "-3m1", "-31m", "6/m",   "6/mmm",
                                                           "m-3", "m-3m", "m3",   "m3m"};

const std::array<std::string_view, 41> Point_Group_Table = {
    "1",   "-1",  "2",    "m",   "2/m", "222",  "mm2", "m2m", "2mm", "mmm",   "4",   "-4",  "4/m", "422",
    "4mm", "-42m", "-4m2", "4/mmm", "3", "-3",  "32",  "3m",  "-3m", "312",   "31m", "-31m", "6",  "-6",
    "6/m", "622", "6mm",  "-62m", "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m", "m3",  "m3m"};

namespace {

// The first five characters after the leading blanks, without trailing blanks.
std::string key5(const std::string& text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  // Five characters cover the longest names, such as "6/mmm" and "-3m R", so text after them is
  // ignored. Blanks inside the name count: "-3 R" and "-3" are different keys. A blank text gives
  // an empty key, which matches no entry.
  return detail::rtrim(std::string_view(text).substr(b, 5));
}

template <std::size_t N>
int find_in(const std::array<std::string_view, N>& table, const std::string& text) {
  const std::string k = key5(text);
  for (std::size_t i = 0; i < N; ++i)
    if (k == table[i]) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

int Get_Laue_Num(const std::string& laue) {
  const int n = find_in(Laue_Class_Table, laue);
  // "m3" is found at 15 and returns 13, the number of "m-3"; "m3m" goes from 16 to 14. An unknown
  // name stays 0 and leaves the error state untouched.
  return n == 15 ? 13 : n == 16 ? 14 : n;
}

void Get_Laue_Str(int ilaue, std::string& str_laue) {
  Init_Err_Symm();
  // 15 and 16 are accepted and give the short spellings, so 15 gives "m3" although
  // Get_Laue_Num("m3") gives 13. For a number out of range str_laue keeps its old text.
  if (ilaue < 1 || ilaue > 16) {
    detail::set_error(" Laue Number Incorrect");
    return;
  }
  str_laue = std::string(Laue_Class_Table[static_cast<std::size_t>(ilaue - 1)]);
}

int Get_PointGroup_Num(const std::string& pgname) {
  const int n = find_in(Point_Group_Table, pgname);
  return n == 40 ? 36 : n == 41 ? 39 : n;
}

void Get_PointGroup_Str(int ipg, std::string& str_pg) {
  Init_Err_Symm();
  if (ipg < 1 || ipg > 41) {
    detail::set_error(" Point Group Number Incorrect");
    return;
  }
  str_pg = std::string(Point_Group_Table[static_cast<std::size_t>(ipg - 1)]);
}

int Axes_Rotation(const IMat3& r) {
  const int det = TELK_Math_3D::Determ_A_I(r);
  // A rotation by an angle w has trace 1 + 2 cos w in any basis, so the order also comes out right
  // in hexagonal axes; with determinant -1 the trace is negated. The mirror diag(1,1,-1) has
  // determinant -1 and trace 1, hence -2. Summing in long long keeps large entries from
  // overflowing.
  const long long t = static_cast<long long>(r[0][0]) + r[1][1] + r[2][2];
  if (det == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  if (det == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

bool Is_Hexa(int n, std::span<const IMat3> ss) {
  const int m = std::min<int>(n, static_cast<int>(ss.size()));
  // The first operator is skipped, so the identity belongs there. On orthogonal axes a column
  // holds a single 1 or -1, while the hexagonal threefold -y,x-y,z has the second column
  // (-1,-1,0), whose sum 2 gives true.
  for (int k = 1; k < m; ++k) {
    const IMat3& r = ss[static_cast<std::size_t>(k)];
    if (std::abs(r[0][0]) + std::abs(r[1][0]) + std::abs(r[2][0]) > 1) return true;
    if (std::abs(r[0][1]) + std::abs(r[1][1]) + std::abs(r[2][1]) > 1) return true;
  }
  return false;
}

void Get_Crystal_System_R_Op(int n, std::span<const IMat3> ss, int& ncr, char& crys) {
  const int m = std::min<int>(n, static_cast<int>(ss.size()));
  int n2 = 0, n3 = 0, n4 = 0, n6 = 0, nm = 0, nm3 = 0, nm4 = 0, nm6 = 0;
  for (int k = 0; k < m; ++k) {
    switch (Axes_Rotation(ss[static_cast<std::size_t>(k)])) {
      case 0:
        // ncr and crys keep the caller's values here, and an error set earlier is not cleared on
        // entry.
        detail::set_error(" Axes rotation wrong");
        return;
      case 2: ++n2; break;
      case 3: ++n3; break;
      case 4: ++n4; break;
      case 6: ++n6; break;
      case -2: ++nm; break;
      case -3: ++nm3; break;
      case -4: ++nm4; break;
      case -6: ++nm6; break;
      default: break;
    }
  }
  // The totals fit a list without centring copies or inversion partners: m-3 then counts 8
  // threefold operators, but 16 with the partners. The order of the tests matters because larger
  // groups contain smaller ones: group 6 also has two threefold rotations, and group 4 has one
  // twofold that would pass as monoclinic.
  if (n3 + nm3 == 8) {
    ncr = 7, crys = 'c';
  } else if (n6 + nm6 == 2) {
    ncr = 6, crys = 'h';
  } else if (n3 + nm3 == 2) {
    ncr = 5, crys = 'h';
  } else if (n4 + nm4 == 2) {
    ncr = 4, crys = 't';
  } else if (n2 + nm == 3) {
    ncr = 3, crys = 'o';
  } else if (n2 + nm == 1) {
    ncr = 2, crys = 'm';
  } else {
    ncr = 1, crys = 'a';
  }
}

void Get_Crystal_System_R_St(int n, std::span<const std::string> ss, int& ncr, char& crys) {
  // A negative n must become 0 before it sizes the vector, where the cast to size_t would make it
  // huge.
  const int m = std::min<int>(std::max(n, 0), static_cast<int>(ss.size()));
  std::vector<IMat3> rot(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) Read_Xsym(ss[static_cast<std::size_t>(k)], 1, rot[static_cast<std::size_t>(k)]);
  Get_Crystal_System_R_Op(m, rot, ncr, crys);
}

void Get_Laue_PG(const Space_Group_Type& spacegroup, std::string& laue_car, std::string& point_car) {
  laue_car.clear();
  point_car.clear();
  Init_Err_Symm();
  const int nops = std::min<int>(spacegroup.Num_Ops, static_cast<int>(spacegroup.SymOp.size()));
  if (nops <= 0) {
    detail::set_error(" No symmetry operators are given");
    return;
  }
  int n1 = 0, n2 = 0, n3 = 0, n4 = 0, n6 = 0, nb1 = 0, nm = 0, nb3 = 0, nb4 = 0, nb6 = 0;
  int first2 = -1, firstm = -1;
  for (int k = 0; k < nops; ++k) {
    const int o = Axes_Rotation(spacegroup.SymOp[static_cast<std::size_t>(k)].Rot);
    switch (o) {
      case 1: ++n1; break;
      case 2: ++n2; if (first2 < 0) first2 = k; break;
      case 3: ++n3; break;
      case 4: ++n4; break;
      case 6: ++n6; break;
      case -1: ++nb1; break;
      case -2: ++nm; if (firstm < 0) firstm = k; break;
      case -3: ++nb3; break;
      case -4: ++nb4; break;
      case -6: ++nb6; break;
      default:
        detail::set_error(" Rotation Not Determined");
        return;
    }
  }
  const int ntot = n1 + n2 + n3 + n4 + n6 + nb1 + nm + nb3 + nb4 + nb6;
  // For other values of Centred the list is taken as one half of the group, without the inversion
  // partners, so 12 operators can stand for the 24 of m-3.
  const bool acentric = spacegroup.Centred == 1;
  // reference index of the first operator of an order, searched in lo..hi
  auto ref = [&](int first, int lo, int hi) {
    int k = 0;
    // 0 lies in none of the index ranges tested below; without this return the -1 would wrap to a
    // huge subscript.
    if (first < 0) return 0;
    SearchOp(spacegroup.SymOp[static_cast<std::size_t>(first)].Rot, lo, hi, k);
    return k;
  };
  // Twofold rotations of the hexagonal holohedry along a, b, a+b (entries
  // 31-33) and along the directions between them (34-36): the class is
  // decided by the set the first one belongs to, whichever of the three
  // comes first in the list.
  auto along_axes = [](int k) { return k >= 31 && k <= 33; };
  auto across_axes = [](int k) { return k >= 34 && k <= 36; };
  auto put = [&](const char* pg, const char* laue) {
    point_car = pg;
    laue_car = laue;
  };

  // Totals that fit no branch leave both names empty without an error. Where the class is certain
  // but the group is not, laue_car alone is filled.
  if (n3 + nb3 == 8) {
    if (ntot == 12) {
      put(acentric ? "23" : "m-3", "m-3");
    } else if (ntot == 24) {
      if (!acentric) put("m-3m", "m-3m");
      else if (n4 == 6) put("432", "m-3m");
      else if (nb4 == 6) put("-43m", "m-3m");
      else laue_car = "m-3m";
    }
  } else if (n6 + nb6 == 2) {
    if (ntot == 6) {
      if (!acentric) put("6/m", "6/m");
      else if (n6 == 2) put("6", "6/m");
      else if (nb6 == 2) put("-6", "6/m");
      else laue_car = "6/m";
    } else if (ntot == 12) {
      if (!acentric) put("6/mmm", "6/mmm");
      else if (nb6 == 2) put(along_axes(ref(first2, 25, 36)) ? "-62m" : "-6m2", "6/mmm");
      else if (n6 == 2 && n2 == 7) put("622", "6/mmm");
      else if (n6 == 2 && nm == 6) put("6mm", "6/mmm");
      else laue_car = "6/mmm";
    }
  } else if (n3 + nb3 == 2) {
    if (ntot == 3) {
      put(acentric ? "3" : "-3", "-3");
    } else if (ntot == 6) {
      if (!spacegroup.Hexagonal_Axes) {
        if (!acentric) put("-3m", "-3m");
        else if (n2 == 3) put("32", "-3m");
        else if (nm == 3) put("3m", "-3m");
        else laue_car = "-3m";
      } else if (!acentric) {
        // a reduced set may hold the twofold axes in place of the mirrors:
        // mirror y,x,z and twofold -y,-x,-z come together
        if (firstm >= 0) {
          // A mirror is found under a negative index, the inverse of the twofold rotation normal
          // to it. Negating it allows the same range test: -35 becomes 35 and gives -31m.
          if (across_axes(-ref(firstm, 25, 36))) put("-31m", "-31m");
          else put("-3m", "-3m");
        } else if (first2 >= 0) {
          if (across_axes(ref(first2, 25, 36))) put("-31m", "-31m");
          else put("-3m", "-3m");
        }
      } else if (n2 == 3) {
        if (across_axes(ref(first2, 25, 36))) put("312", "-31m");
        else put("32", "-3m");
      } else if (nm == 3) {
        if (across_axes(-ref(firstm, 25, 36))) put("31m", "-31m");
        else put("3m", "-3m");
      }
    }
  } else if (n4 + nb4 == 2) {
    if (ntot == 4) {
      if (!acentric) put("4/m", "4/m");
      else if (n4 == 2) put("4", "4/m");
      else if (nb4 == 2) put("-4", "4/m");
      else laue_car = "4/m";
    } else if (ntot == 8) {
      if (!acentric) put("4/mmm", "4/mmm");
      else if (nb4 == 2) {
        // mirrors normal to a or b: -x,y,z or x,-y,z
        const int k = ref(firstm, 1, 24);
        // Both mirrors of the group are of one kind, so the first one settles the setting.
        put(k == -4 || k == -3 ? "-4m2" : "-42m", "4/mmm");
      }
      else if (n4 == 2 && n2 == 5) put("422", "4/mmm");
      else if (n4 == 2 && nm == 4) put("4mm", "4/mmm");
      else laue_car = "4/mmm";
    }
  } else if (n2 + nm == 3) {
    laue_car = "mmm";
    if (!acentric) {
      point_car = "mmm";
    } else if (n2 == 3) {
      point_car = "222";
    } else if (nm == 2) {
      const int k = ref(first2, 1, 24);
      // The group has a single twofold axis, and its direction gives the place of the 2 in the
      // symbol: entry 4 is along a, entry 3 along b, and the rest is read as along c.
      point_car = k == 4 ? "2mm" : k == 3 ? "m2m" : "mm2";
    }
  } else if (n2 + nm == 1) {
    laue_car = "2/m";
    if (!acentric) point_car = "2/m";
    else if (n2 == 1) point_car = "2";
    else if (nm == 1) point_car = "m";
  } else if (ntot == 1) {
    put(acentric ? "1" : "-1", "-1");
  }
}

}  // namespace TELK_Crystallographic_Symmetry
