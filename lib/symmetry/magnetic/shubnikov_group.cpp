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

bool has(const std::string& g, const std::string& s) { return g.find(s) != std::string::npos; }

bool one_of(const std::string& t, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* s) { return t == s; });
}

// Parts 2 and 3 by the location texts of their axes or planes.
bool in_part(const std::string& g, int p, std::initializer_list<const char*> second,
             std::initializer_list<const char*> third) {
  if (p != 2 && p != 3) return false;
  const auto& list = p == 2 ? second : third;
  return std::any_of(list.begin(), list.end(), [&](const char* s) { return has(g, s); });
}

// The matching rules by crystal system, element text and part.
bool rule_holds(const std::string& sys, const Element& e, const std::string& g) {
  const std::string& t = e.text;
  const std::string t1 = t.substr(0, 1);
  const int p = e.part;
  auto by_part = [&](const char* a, const char* b, const char* c, bool present) {
    const char* want = p == 1 ? a : p == 2 ? b : p == 3 ? c : nullptr;
    if (want == nullptr || *want == '\0') return false;
    return has(g, t1) && (has(g, want) == present);
  };
  const bool mirror = one_of(t, {"m", "a", "b", "c", "d", "n"});
  const bool two = one_of(t, {"2", "21"});
  if (t1 == "-") return t.size() > 1 && has(g, t1 + t.substr(1, 1) + "+") && (sys != "Cubi" || has(g, "x,x,x"));
  if (sys == "Mono") return has(g, t1);
  if (sys == "Orth") {
    if (two) return by_part("x", "y", "z", true);
    if (mirror) return by_part("x", "y", "z", false);
  } else if (sys == "Tetr") {
    // Parts 2 and 3 are the axes (and the planes normal to them) along a, b
    // and along the diagonals; "x" alone would also find the diagonals.
    if (one_of(t, {"4", "41", "42", "43"})) return has(g, "4+");
    if (two) return has(g, t1) && in_part(g, p, {"x,0,0", "0,y,0"}, {"x,x,0", "x,-x,0"});
    if (mirror) return has(g, t1) && (p == 1 ? !has(g, "z") : in_part(g, p, {"0,y,z", "x,0,z"}, {"x,x,z", "x,-x,z"}));
  } else if (sys == "Rhom" || sys == "Hexa") {
    if (sys == "Rhom" ? one_of(t, {"3", "31", "32"}) : one_of(t, {"6", "61", "62", "63", "64", "65"}))
      return has(g, sys == "Rhom" ? "3+" : "6+");
    if (two)
      return has(g, t1) && in_part(g, p, {"x,0,0", "0,y,0", "x,x,0"}, {"x,-x,0", "x,2x,0", "2x,x,0"});
    if (one_of(t, {"m", "c"}))
      return has(g, t1) && (p == 1 ? !has(g, "z") || has(g, "x,y,")
                                   : in_part(g, p, {"x,2x,z", "2x,x,", "x,-x,z"}, {"x,x,z", "x,0,z", "0,y,z"}));
  } else if (sys == "Cubi") {
    if (one_of(t, {"4", "41", "42", "43"})) return has(g, "4+") && has(g, "z");
    if (t == "3") return has(g, "3+") && has(g, "x,x,x");
    if (two) return by_part("z", "", "-x", true);
    if (mirror) return by_part("x,y,0", "", "x,x,z", true);
  }
  return false;
}

// Steps 2 to 4: the symbol without primes and every element with its part.
bool split_symbol(const std::string& symbol, std::string& plain, std::vector<Element>& elements) {
  const std::size_t L = text::len_trim(symbol);
  int blanks = 0;
  std::string current;
  bool setting = false;  // an origin or axes choice after ":" is no element
  for (std::size_t i = 0; i < L; ++i) {
    const char c = symbol[i];
    if (c == ':') setting = true;
    if (setting) {
      plain += c;
      continue;
    }
    if (c == ' ' || c == '/') {
      if (!current.empty() && blanks > 0) elements.push_back({current, blanks, false, -1});
      current.clear();
      if (c == ' ' && ++blanks > 3) return false;
      plain += c;
      continue;
    }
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
void match(std::vector<Element>& elements, bool primed, const std::string& sys,
           const std::vector<std::string>& geometric, std::vector<bool>& used) {
  for (std::size_t j = 1; j < geometric.size(); ++j) {
    if (used[j]) continue;
    for (Element& e : elements) {
      if (e.primed != primed || e.op >= 0 || e.text == "-1") continue;
      if (rule_holds(sys, e, geometric[j])) {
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
  std::vector<int> s(n, 0);
  s[0] = 1;
  std::vector<int> reached{0};
  for (std::size_t q = 0; q < reached.size(); ++q) {
    const auto& a = g.SymOp[reached[q]];
    for (const auto& [gi, gs] : generators) {
      const auto& b = g.SymOp[gi];
      cs::IMat3 r{};
      cs::Vec3 t{};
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
      if (s[it->second] == 0) {
        s[it->second] = sp;
        reached.push_back(it->second);
      } else if (s[it->second] != sp) {
        why = "contradictory primes: operator " + text::rtrim(g.SymopSymb[it->second]) + " would be both primed and not";
        return false;
      }
    }
  }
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
  const std::size_t b = plain.find(' ');
  if (b != std::string::npos && b >= 2) plain = plain.substr(0, 1) + plain.substr(b);
  cs::Set_SpaceGroup(plain, Group.SpG);
  const cs::Space_Group_Type& g = Group.SpG;
  const int n = std::min<int>(g.General_Multip, static_cast<int>(g.SymOp.size()));
  if (cs::Symm_Error_Flag || n < 1 || n > Max_Shubnikov_Ops) {
    if (!cs::Symm_Error_Flag && n > Max_Shubnikov_Ops) fail("Shubnikov group with too many operators");
    Group.SpG = cs::Space_Group_Type{};
    Init_Magnetic_Structure(MS);
    return;
  }
  std::vector<std::string> geometric(n);
  for (int j = 0; j < n; ++j) cs::Symmetry_Symbol_Xyz(g.SymopSymb[j], geometric[j]);
  // Trigonal groups take the rhombohedral rows.
  std::string sys = g.Crystal_Sys.substr(0, 4);
  if (sys == "Trig") sys = "Rhom";
  std::vector<bool> used(n, false);
  used[0] = true;
  for (Element& e : elements)
    if (e.text == "-1" && g.Num_Ops < n) {
      e.op = g.Num_Ops;
      used[g.Num_Ops] = true;
    }
  match(elements, true, sys, geometric, used);
  match(elements, false, sys, geometric, used);
  std::vector<std::pair<int, int>> generators;
  if (std::getenv("SHUB_DEBUG"))
    for (const Element& e : elements) std::cerr << e.text << " p" << e.part << (e.primed ? "'" : "") << " -> " << e.op << "\n";
  for (int j = 1; j < n; ++j)
    if (g.SymOp[j].Rot == cs::IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) generators.emplace_back(j, 1);
  for (const Element& e : elements) {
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
  if (!g.Lattice_Letter.empty() && g.Lattice_Letter[0] == 'Z')
    out << " => Non-conventional Centring vectors:" << fio::write_I(g.Num_Lat, 3) << '\n';
  else
    out << " => Centring vectors:" << fio::write_I(g.Num_Lat - 1, 3) << '\n';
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
