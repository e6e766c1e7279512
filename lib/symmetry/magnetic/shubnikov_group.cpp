// Shubnikov groups from their symbol, and their report.
#include "lib/symmetry/magnetic/shubnikov_group.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Magnetic_Symmetry {

namespace cs = TELK_Crystallographic_Symmetry;
namespace fio = fortran_io;

namespace {

// Turns a symbol with primes into a space group plus a sign of +1 or -1 for every operator, and
// writes a report of that group. Set_Shubnikov_Group splits the symbol into elements, builds the
// group from the text without primes, and ties elements to operators by rotation part and
// direction. The matched operators, -1 for primed ones, and the centring translations, +1, are
// then multiplied out until the signs cover the group. Operators are counted from 0 and operator 0
// has to be the identity. A failure leaves an empty space group.
struct Element {
  std::string text;  // at most 4 characters
  int part = 0;      // 0 lattice, 1-3 the parts after the blanks
  bool primed = false;
  int op = -1;       // 0-based operator matched
};

void fail(const std::string& message) {
  Err_MagSym = true;
  Err_MagSym_Mess = message.substr(0, 150);
}

bool one_of(const std::string& t, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* s) { return t == s; });
}

using cs::IMat3;
using IDir = std::array<int, 3>;

// Rotation parts are integer matrices of determinant 1 or -1, so the exact result tells proper
// from improper operators without a tolerance.
int det(const IMat3& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// Order of a proper rotation from its trace (0: none).
int proper_order(int trace) {
  // The trace of a rotation is 1 + 2 cos(angle) in whatever axes, so it fixes the order: a quarter
  // turn gives 1 and order 4, a half turn -1 and order 2. The 0 of the default case equals no
  // order that element_kind yields.
  switch (trace) {
    case 3: return 1;
    case -1: return 2;
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    default: return 0;
  }
}

// What an element of the symbol stands for: the order of the proper
// rotation R (proper) or -R (improper) of its operators; a plane is an
// improper element of order 2.  False for texts that name no element ("1").
struct Kind {
  int order = 0;
  bool proper = true;
};
bool element_kind(const std::string& t, Kind& k) {
  if (t.size() >= 2 && t[0] == '-' && t[1] >= '1' && t[1] <= '6') {
    k = {t[1] - '0', false};
  } else if (!t.empty() && t[0] >= '2' && t[0] <= '6') {
    // Only the first digit is read, so 2 and 21, or 6 and 63, are the same kind; the screw part is
    // left to the translation, which is not compared.
    k = {t[0] - '0', true};
  } else if (one_of(t, {"m", "a", "b", "c", "d", "e", "n"})) {
    // A plane z to -z has trace 1, so its -R has trace -1, a half turn about the normal. The glide
    // letter is dropped here: b and n are one kind.
    k = {2, false};
  } else {
    return false;
  }
  return true;
}

// The symmetry directions that position p of a symbol refers to; empty when
// any direction will do (monoclinic: one direction only).
std::vector<IDir> part_directions(const std::string& sys, int p, bool rhombohedral_axes) {
  // A direction is listed in one sense only, since an operator that keeps or reverses d does the
  // same to -d. Systems without a row, such as triclinic, end in the empty list, which rule_holds
  // takes as no match.
  if (sys == "Orth") {
    if (p == 1) return {{1, 0, 0}};
    if (p == 2) return {{0, 1, 0}};
    if (p == 3) return {{0, 0, 1}};
  } else if (sys == "Tetr") {
    if (p == 1) return {{0, 0, 1}};
    if (p == 2) return {{1, 0, 0}, {0, 1, 0}};
    if (p == 3) return {{1, 1, 0}, {1, -1, 0}};
  } else if (sys == "Rhom" || sys == "Hexa") {
    // The same axes have other indices in the two descriptions: the threefold axis is (1,1,1) here
    // but (0,0,1) in hexagonal axes. There is no third position in rhombohedral axes, so an
    // element there finds no direction.
    if (rhombohedral_axes) {
      if (p == 1) return {{1, 1, 1}};
      if (p == 2) return {{1, -1, 0}, {0, 1, -1}, {-1, 0, 1}};
    } else {
      if (p == 1) return {{0, 0, 1}};
      if (p == 2) return {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
      if (p == 3) return {{1, -1, 0}, {1, 2, 0}, {2, 1, 0}};
    }
  } else if (sys == "Cubi") {
    if (p == 1) return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (p == 2) return {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    if (p == 3) return {{1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}};
  }
  return {};
}

// The rotation part r is the element of kind k along one of the directions
// (its axis, or the normal of its plane): r d = d, or r d = -d when improper.
bool along(const IMat3& r, const Kind& k, const std::vector<IDir>& dirs) {
  // One fitting direction is enough. The mirror z to -z takes (0,0,1) to (0,0,-1), which is -d, so
  // it passes as an improper element along c.
  for (const IDir& d : dirs) {
    bool fixed = true;
    for (int i = 0; i < 3; ++i) {
      const int v = r[i][0] * d[0] + r[i][1] * d[1] + r[i][2] * d[2];
      fixed = fixed && v == (k.proper ? d[i] : -d[i]);
    }
    if (fixed) return true;
  }
  return false;
}

// The rule: the operator's rotation part is the element's kind of rotation,
// along the direction that the element's position in the symbol names.  The
// translation does not count, so screw axes and glide planes off the origin
// are found as well as those through it.
bool rule_holds(const std::string& sys, const Element& e, const IMat3& r, bool rhombohedral_axes) {
  Kind k;
  if (!element_kind(e.text, k) || e.part < 1) return false;
  const int d = det(r);
  if (d != (k.proper ? 1 : -1)) return false;
  const int trace = r[0][0] + r[1][1] + r[2][2];
  // An improper operator is tested through -R, whose trace is the negated one. For -4 along c the
  // trace is -1, so 1 goes in and order 4 comes out.
  if (proper_order(k.proper ? trace : -trace) != k.order) return false;
  if (sys == "Mono") return true;
  const std::vector<IDir> dirs = part_directions(sys, e.part, rhombohedral_axes);
  return !dirs.empty() && along(r, k, dirs);
}

// Steps 2 to 4: the symbol without primes and every element with its part.
bool split_symbol(const std::string& symbol, std::string& plain, std::vector<Element>& elements) {
  const std::size_t L = text::len_trim(symbol);
  int blanks = 0;
  std::string current;
  bool setting = false;  // an origin or axes choice after ":" is no element
  // "P 21'/c" gives the plain text "P 21/c" and two elements, a primed 21 and an unprimed c, both
  // in part 1. The lattice letter makes no element because no blank has been counted when it ends.
  for (std::size_t i = 0; i < L; ++i) {
    const char c = symbol[i];
    if (c == ':') setting = true;
    if (setting) {
      plain += c;
      continue;
    }
    // A slash ends an element but keeps the part number, so the axis and the plane of 4/m share
    // one direction. Each blank raises the number, so a doubled blank would shift the later
    // elements to the wrong directions.
    if (c == ' ' || c == '/') {
      if (!current.empty() && blanks > 0) elements.push_back({current, blanks, false, -1});
      current.clear();
      if (c == ' ' && ++blanks > 3) return false;
      plain += c;
      continue;
    }
    // The prime itself ends the element and is not copied to the plain text, so "m'm" yields two
    // elements of one part. Without a prime, "mm" stays one text, which element_kind refuses.
    if (c == '\'') {
      if (current.empty() || blanks == 0) continue;  // a prime on the lattice part has no rule
      elements.push_back({current, blanks, true, -1});
      current.clear();
      continue;
    }
    current += c;
    plain += c;
  }
  if (!current.empty() && blanks > 0) elements.push_back({current, blanks, false, -1});
  for (const Element& e : elements)
    if (e.text.size() > 4) return false;
  return std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.primed; }) <=
         Max_Primed_Elements;
}

// Step 9 for one kind of element (primed first, then the others for the closure).
void match(std::vector<Element>& elements, bool primed, const std::string& sys, const cs::Space_Group_Type& g,
           int n, bool rhombohedral_axes, std::vector<bool>& used) {
  // Operators are tried in list order, and each serves at most one element: the first one still
  // open that it fits. The identity at 0 is left out.
  for (int j = 1; j < n; ++j) {
    if (used[j]) continue;
    for (Element& e : elements) {
      if (e.primed != primed || e.op >= 0 || e.text == "-1") continue;
      if (rule_holds(sys, e, g.SymOp[j].Rot, rhombohedral_axes)) {
        e.op = static_cast<int>(j);
        used[j] = true;
        break;
      }
    }
  }
}

using Op_Key = std::array<int, 12>;

Op_Key key_of(const cs::IMat3& r, const cs::Vec3& t) {
  Op_Key k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[3 * i + j] = r[i][j];
  // Translations are compared modulo whole cells in steps of 1/48, which holds halves, thirds,
  // quarters, sixths and eighths exactly; rounding absorbs float error. Adding 48 lifts negative
  // remainders: -1/2 gives -24, then 24, the same as 1/2.
  for (int i = 0; i < 3; ++i) k[9 + i] = static_cast<int>(((std::lround(t[i] * 48.0f) % 48) + 48) % 48);
  return k;
}

// Closes the signs of the generators over the group; false on a contradiction
// or when the generators leave operators without a sign.
bool close_signs(const cs::Space_Group_Type& g, const std::vector<std::pair<int, int>>& generators,
                 std::array<int, Max_Shubnikov_Ops>& sign, std::string& why) {
  const int n = g.General_Multip;
  std::map<Op_Key, int> index;
  for (int j = 0; j < n; ++j) index[key_of(g.SymOp[j].Rot, g.SymOp[j].Tr)] = j;
  // 0 marks an operator whose sign is not yet known; the identity starts with +1.
  std::vector<int> s(n, 0);
  s[0] = 1;
  std::vector<int> reached{0};
  // The list grows while it is walked, so it is indexed rather than iterated. Every operator
  // reached is multiplied by every generator once, which is enough to reach all products of
  // generators.
  for (std::size_t q = 0; q < reached.size(); ++q) {
    const auto& a = g.SymOp[reached[q]];
    for (const auto& [gi, gs] : generators) {
      const auto& b = g.SymOp[gi];
      cs::IMat3 r{};
      cs::Vec3 t{};
      // The product applies b first, then a: rotation Ra Rb, translation ta + Ra tb.
      for (int i = 0; i < 3; ++i) {
        t[i] = a.Tr[i];
        for (int j = 0; j < 3; ++j) {
          t[i] += static_cast<float>(a.Rot[i][j]) * b.Tr[j];
          for (int k = 0; k < 3; ++k) r[i][j] += a.Rot[i][k] * b.Rot[k][j];
        }
      }
      const auto it = index.find(key_of(r, t));
      if (it == index.end()) continue;
      const int sp = s[reached[q]] * gs;
      // A second route to an operator must give the same sign. A primed threefold axis fails here:
      // its powers get -1, +1 and then -1 for the third, which is the identity and already has +1.
      if (s[it->second] == 0) {
        s[it->second] = sp;
        reached.push_back(it->second);
      } else if (s[it->second] != sp) {
        why = "contradictory primes: operator " + text::rtrim(g.SymopSymb[it->second]) + " would be both primed and not";
        return false;
      }
    }
  }
  // An unprimed element that matched nothing gives no generator, and the gap shows up here as
  // operators never reached.
  if (static_cast<int>(reached.size()) != n) {
    why = "the elements of the symbol do not fix the time reversal of every operator";
    return false;
  }
  for (int j = 0; j < n; ++j) sign[j] = s[j];
  return true;
}

}  // namespace

void Set_Shubnikov_Group(const std::string& Symbol, Shubnikov_Group_Type& Group, Magnetic_Structure_Type& MS) {
  Group = Shubnikov_Group_Type{};
  Init_Err_MagSym();
  Group.Shubnikov_Symbol = text::ltrim(Symbol).substr(0, 30);
  std::string& sym = Group.Shubnikov_Symbol;
  const std::size_t p1 = sym.find(' ');
  // Only the text from the first blank on is lowered; the lattice letter keeps its case, so "P
  // 21'/C" becomes "P 21'/c".
  if (p1 != std::string::npos) sym = sym.substr(0, p1) + text::lower(sym.substr(p1));
  Group.Time_Reversal.fill(1);
  std::string plain;
  std::vector<Element> elements;
  if (!split_symbol(sym, plain, elements)) {
    fail("Shubnikov symbol beyond the work storage (3 blanks, 10 primes, 4 characters an element): " +
         text::rtrim(sym));
    Init_Magnetic_Structure(MS);
    return;
  }
  // Only the first letter of the lattice part goes to the space-group builder: "Pa m m" is passed
  // on as "P m m".
  const std::size_t b = plain.find(' ');
  if (b != std::string::npos && b >= 2) plain = plain.substr(0, 1) + plain.substr(b);
  cs::Set_SpaceGroup(plain, Group.SpG);
  const cs::Space_Group_Type& g = Group.SpG;
  const int n = std::min<int>(g.General_Multip, static_cast<int>(g.SymOp.size()));
  // Time_Reversal has room for 192 signs, the number of operators of a face-centred cubic group
  // such as F m -3 m, so a larger count has to stop before the signs are closed.
  if (cs::Symm_Error_Flag || n < 1 || n > Max_Shubnikov_Ops) {
    if (!cs::Symm_Error_Flag && n > Max_Shubnikov_Ops) fail("Shubnikov group with too many operators");
    Group.SpG = cs::Space_Group_Type{};
    Init_Magnetic_Structure(MS);
    return;
  }
  // Trigonal groups take the rhombohedral rows.
  std::string sys = g.Crystal_Sys.substr(0, 4);
  if (sys == "Trig") sys = "Rhom";
  // Rhombohedral axes: the threefold axis along a+b+c, not c.
  bool rhombohedral_axes = false;
  // A threefold operator that keeps or reverses (1,1,1) decides the axes. The cyclic change z,x,y
  // keeps it, whereas -y,x-y,z turns it into (-1,0,1).
  if (sys == "Rhom")
    for (int j = 1; j < n; ++j) {
      const IMat3& r = g.SymOp[j].Rot;
      if (proper_order(det(r) * (r[0][0] + r[1][1] + r[2][2])) == 3 && along(r, {3, det(r) == 1}, {{1, 1, 1}}))
        rhombohedral_axes = true;
    }
  std::vector<bool> used(n, false);
  used[0] = true;
  // The inversion has no direction to look up, so it is not searched for: the operator at index
  // Num_Ops, the first after the reduced set, is taken. In P -1 that is index 1 of 2.
  for (Element& e : elements)
    if (e.text == "-1" && g.Num_Ops < n) {
      e.op = g.Num_Ops;
      used[g.Num_Ops] = true;
    }
  // Primed elements choose first, because one left without an operator is an error while an
  // unprimed one is passed over.
  match(elements, true, sys, g, n, rhombohedral_axes, used);
  match(elements, false, sys, g, n, rhombohedral_axes, used);
  std::vector<std::pair<int, int>> generators;
  // Centring translations never carry a time reversal here. They have to be generators, or the
  // operators of a centred cell beyond the first block might not be reached.
  for (int j = 1; j < n; ++j)
    if (g.SymOp[j].Rot == cs::IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) generators.emplace_back(j, 1);
  for (const Element& e : elements) {
    // Placeholders such as the 1s of "P 1 21 1" match nothing and are skipped. A primed 1 cannot
    // be skipped and ends in the error below.
    if (e.op >= 0) {
      generators.emplace_back(e.op, e.primed ? -1 : 1);
    } else if (e.primed) {
      fail("The primed element " + e.text + " of " + text::rtrim(sym) + " matches no operator");
      Group.SpG = cs::Space_Group_Type{};
      Init_Magnetic_Structure(MS);
      return;
    }
  }
  std::string why;
  // For "P 21'/c" the generators are the screw axis with -1 and the glide plane with +1. Their
  // product is the inversion, which gets -1, so all four operators have a sign.
  if (!close_signs(g, generators, Group.Time_Reversal, why)) {
    fail("Shubnikov symbol " + text::rtrim(sym) + ": " + why);
    Group.SpG = cs::Space_Group_Type{};
    Group.Time_Reversal.fill(1);
  }
  Init_Magnetic_Structure(MS);
}

void Write_Shubnikov_Group(const Shubnikov_Group_Type& Group, std::ostream* lun) {
  std::ostream& out = lun ? *lun : std::cout;
  const cs::Space_Group_Type& g = Group.SpG;
  auto a = [](const std::string& s, std::size_t w) { return text::fit(s, w); };
  out << "\n\n        Information on Space Group: \n";
  out << "        --------------------------- \n\n";
  out << " =>       Shubnikov Symbol: " << a(Group.Shubnikov_Symbol, 30) << '\n';
  out << " =>  Number of Space group: " << fio::write_I(g.Spg_Num, 3) << '\n';
  out << " => Hermann-Mauguin Symbol: " << a(g.HM_Symbol, 20) << '\n';
  out << " =>            Hall Symbol: " << a(g.Hall_Symbol, 16) << '\n';
  out << " =>   Table Setting Choice: " << a(g.Setting_Choice, 5) << '\n';
  out << " =>           Setting Type: " << a(g.Setting_Info, 90) << '\n';
  out << " =>         Crystal System: " << a(g.Crystal_Sys, 12) << '\n';
  out << " =>             Laue Class: " << a(g.Laue_Class, 5) << '\n';
  out << " =>            Point Group: " << a(g.Point_Group, 5) << '\n';
  out << " =>        Bravais Lattice: " << a(g.Lattice_Letter, 1) << '\n';
  out << " =>         Lattice Symbol: " << a(g.Lattice_Symbol, 2) << '\n';
  out << " => Reduced Number of S.O.: " << fio::write_I(g.Num_Ops, 3) << '\n';
  out << " =>   General multiplicity: " << fio::write_I(g.General_Multip, 3) << '\n';
  out << " =>         Centrosymmetry: " << a(g.Centre_Text, 80) << '\n';
  out << " => Generators (exc. -1&L): " << fio::write_I(g.Num_Generators, 3) << '\n';
  static const char* axis[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (int i = 0; i < 3; ++i)
    out << (i == 0 ? std::string(" =>        Asymmetric unit: ") : std::string(28, ' '))
        << fio::write_F(g.Asym_Unit[i][0], 6, 3) << axis[i] << fio::write_F(g.Asym_Unit[i][1], 6, 3) << '\n';
  if (g.Centred == 0) {
    std::string c;
    TELK_String_Utilities::Frac_Trans_1Dig(g.Centre_Coord, c);
    out << " =>              Centre at: " << text::rtrim(a(c, 100)) << '\n';
  }
  // The first lattice vector is not counted outside the letter Z, and the list below starts at
  // index 1 to match: Num_Lat 4 prints 3.
  if (!g.Lattice_Letter.empty() && g.Lattice_Letter[0] == 'Z')
    out << " => Non-conventional Centring vectors:" << fio::write_I(g.Num_Lat, 3) << '\n';
  else
    out << " => Centring vectors:" << fio::write_I(g.Num_Lat - 1, 3) << '\n';
  // Two vectors share a line, odd m at column 0 and even m at column 50, and the line advances
  // after an even m. The 24 lines hold 48 vectors; further ones are not printed.
  std::vector<std::string> area(24, std::string(100, ' '));
  std::size_t line = 0;
  const int nlat = std::min<int>(g.Num_Lat, static_cast<int>(g.Latt_trans.size()));
  for (int m = 1; m < nlat && line < area.size(); ++m) {
    std::string t;
    TELK_String_Utilities::Frac_Trans_1Dig(g.Latt_trans[m], t);
    const std::string half = a(" => Latt(" + fio::write_I(m, 2) + "): " + text::rtrim(a(t, 40)), 50);
    area[line].replace(m % 2 == 1 ? 0 : 50, 50, half);
    if (m % 2 == 0) ++line;
  }
  // The current line is printed even if nothing was put in it, so an even number of vectors, or
  // none, leaves a blank line.
  for (std::size_t k = 0; k <= line && k < area.size(); ++k) out << area[k] << '\n';
  out << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
  const int nsym = std::min<int>(g.General_Multip, static_cast<int>(g.SymopSymb.size()));
  for (int m = 1; m <= nsym; ++m) {
    std::string symb;
    cs::Symmetry_Symbol_Xyz(g.SymopSymb[m - 1], symb);
    out << fio::format("(a,i3,2a,t50,2a)", {std::string(" => SYMM("), static_cast<long long>(m), std::string("): "),
                                            text::rtrim(a(g.SymopSymb[m - 1], 50)), std::string("Symbol: "),
                                            text::rtrim(a(symb, 100))})
        << '\n';
  }
}

}  // namespace TELK_Magnetic_Symmetry
