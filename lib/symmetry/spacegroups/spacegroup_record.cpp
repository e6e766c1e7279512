// The space-group record: its constant texts and the equality test.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/maths/general/same_key_sets.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/written_symbol.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

const std::array<std::string_view, 9> Bravais_Text = {
    "",
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+"};

const std::array<std::string_view, 3> Centro_Text = {"Centric (-1 not at origin)", "Acentric",
                                                     "Centric (-1 at origin)"};

const std::array<std::string_view, 8> Sys_Cry_Text = {"",           "Triclinic", "Monoclinic", "Orthorhombic",
                                                      "Tetragonal", "Trigonal",  "Hexagonal",  "Cubic"};

const std::vector<Wyckoff_Orbit_Entry>& Wyckoff_Orbit_List::view() const {
  static const std::vector<Wyckoff_Orbit_Entry> none(size());
  return e_.empty() ? none : e_;
}

namespace {

// Symbols of the settings table that name an element the group does not
// have: No. 66 on the axes b,c,a has a b-glide, not an a-glide, normal to a
// (the table's "B A M B"); written as other programs name the setting.
std::string as_others_name_it(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "B A M B" ? std::string("B b m b") : s;
}

}  // namespace

std::string Written_HM_Symbol(const Space_Group_Type& sg) {
  const std::string s = as_others_name_it(text::strip(sg.HM_Symbol));
  if (s.empty() || s.find(':') != std::string::npos) return s;
  const std::string& c = sg.Setting_Choice;
  return !c.empty() && c[0] == '2' ? s + ":2" : s;
}

bool Spgr_Equal(const Space_Group_Type& sg1, const Space_Group_Type& sg2) {
  if (sg1.General_Multip <= 0 || sg2.General_Multip <= 0) return false;
  if (sg1.General_Multip != sg2.General_Multip) return false;
  if (sg1.SymopSymb.size() < static_cast<std::size_t>(sg1.General_Multip) ||
      sg2.SymopSymb.size() < static_cast<std::size_t>(sg2.General_Multip))
    return false;
  // Both lists as sets of texts, trailing blanks ignored: the distinct
  // texts of the first in an open-addressed table twice as large as the
  // list, each text of the second looked up there and its place marked;
  // the sets are equal when every text is found and every place marked.
  auto text_of = [](const Space_Group_Type& g, std::size_t i) {
    std::string_view t = g.SymopSymb[i];
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : t.substr(0, e + 1);
  };
  const std::size_t n = static_cast<std::size_t>(sg1.General_Multip);
  std::vector<std::string_view> ta(n), tb(n);
  for (std::size_t i = 0; i < n; ++i) ta[i] = text_of(sg1, i), tb[i] = text_of(sg2, i);
  return TELK_Math_General::Same_Key_Sets<std::string_view>(
      ta, tb, [](std::string_view t) { return static_cast<std::uint64_t>(std::hash<std::string_view>{}(t)); });
}

}  // namespace TELK_Crystallographic_Symmetry
