// Single CIF items read from a range of lines.
#include <cmath>
#include <cstdlib>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

namespace {

// The text strictly between the first and the last single quote, else
// between double quotes; false when neither pair exists.
bool quoted(const std::string& t, std::string& out) {
  // Taking the outermost pair keeps a quote inside the text: 'a'b' gives a'b. Single quotes are
  // tried first, and double quotes count only when no single pair is there.
  for (char q : {'\'', '"'}) {
    const std::size_t a = t.find(q);
    const std::size_t b = t.rfind(q);
    // A lone quote is found at the same place by both searches, so a < b fails and the other kind
    // is tried. An empty pair '' succeeds with empty text.
    if (a != std::string::npos && b != std::string::npos && a < b) {
      out = t.substr(a + 1, b - a - 1);
      return true;
    }
  }
  return false;
}

// Value and deviation of an item whose line carries exactly one number.
bool one_value(Lines lines, int& n_ini, int n_end, const std::string& item, float& v, float& s) {
  std::array<float, 2> val{};
  std::array<float, 2> dev{};
  int n = 0;
  int i = n_ini;
  su::Read_Key_ValueSTD(lines, i, last_of(lines, n_end), item, val, dev, n);
  n_ini = i;  // the item's line once found, whatever its value
  // On failure v and s are left as the caller set them, so a caller may pass its default in
  // directly, as Read_CIF_Wavelength does.
  if (n != 1) return false;
  v = val[0];
  s = dev[0];
  return true;
}

// Text after an item, or "" when the item is not in the range.
std::string item_text(Lines lines, int& n_ini, int n_end, const std::string& item) {
  std::string t;
  su::Read_Key_Str(lines, n_ini, last_of(lines, n_end), item, t);
  return text::strip(t, detail::blanks);
}

// True when the item is in the range; n_ini then is its line and t its value.
bool find_item(Lines lines, int& n_ini, int n_end, const std::string& item, std::string& t) {
  // The search runs on a copy, so a failed one leaves n_ini where it was.
  int i = n_ini;
  su::Read_Key_Str(lines, i, last_of(lines, n_end), item, t);
  // An empty value cannot tell a missing item from one that stands alone on its line, as a loop
  // column does, so the line reached is itself checked for the tag, ignoring case.
  const std::string l = text::strip(line_at(lines, i), detail::blanks);
  if (l.empty() || l[0] == '!' || lower(l).find(lower(item)) == std::string::npos) return false;
  n_ini = i;
  return true;
}

// Space-group symbol item with the next-line rule, "?"/"#" and the quotes.
std::string symbol_value(std::string t) {
  t = text::strip(t, detail::blanks);
  // An unknown value, a bare comment sign and text without quotes all come back as an empty
  // symbol.
  if (t == "?" || t == "#") return "";
  std::string q;
  if (!quoted(t, q)) return "";
  return q;
}

}  // namespace

std::string detail::hm_suffix_rules(std::string s) {
  s = text::rtrim(s, detail::blanks);
  if (s.empty()) return s;
  const char c = upper_char(s.back());
  // A blank stands in when there is no character before the last, so a one-character symbol never
  // reads before its start.
  const char p = s.size() >= 2 ? upper_char(s[s.size() - 2]) : ' ';
  const std::size_t n = s.size();
  switch (c) {
    case '1':
      // Setting 1 written as S1 or Z1 becomes a colon suffix: "P n n n S1" gives "P n n n :1". An
      // ordinary final 1, as in "P 1", follows a blank and stays.
      if (p == 'S' || p == 'Z') s = s.substr(0, n - 2) + ":1";
      break;
    case 'S':
    case 'Z':
      // HS or HZ is dropped whole, RS or RZ turns into ":R", and a single S or Z is cut off.
      if (p == 'H') s = s.substr(0, n - 2);
      else if (p == 'R') s = s.substr(0, n - 2) + ":R";
      else s = s.substr(0, n - 1);
      break;
    case 'R':
      // "R -3 m R" becomes "R -3 m :R", a suffix already written ":R" is kept, and HR is dropped.
      if (p == 'H') s = s.substr(0, n - 2);
      else if (p != ':') s = s.substr(0, n - 1) + ":R";
      break;
    case 'H':
      // Hexagonal axes carry no suffix in the result: both "R -3 c :H" and "R -3 c H" end as "R -3
      // c" after the final trim.
      if (p == ':') s = s.substr(0, n - 2);
      else s = s.substr(0, n - 1);
      break;
    default:
      break;
  }
  return text::rtrim(s, detail::blanks);
}

void Read_CIF_Cell(Lines lines, int& n_ini, int n_end, std::array<float, 6>& cell, std::array<float, 6>* std) {
  static const char* items[6] = {"_cell_length_a", "_cell_length_b",   "_cell_length_c",
                                 "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  // Lengths of 1 and angles of 90 remain for every item that is not read, with a deviation of 0.
  cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> dev{};
  const int first = n_ini;
  int last_found = first;
  for (std::size_t k = 0; k < 6; ++k) {
    // Each item is searched from the same first line, so the six may stand in any order in the
    // file.
    int i = first;
    float v = 0.0f;
    float s = 0.0f;
    if (one_value(lines, i, n_end, items[k], v, s)) {
      cell[k] = v;
      dev[k] = s;
    }
    // Overwritten on each turn, found or not, so n_ini finally holds the line where the search for
    // gamma stopped.
    last_found = i;
  }
  n_ini = last_found;
  if (std) *std = dev;
}

void Read_CIF_Chemical_Name(Lines lines, int& n_ini, int n_end, std::string& name) {
  name.clear();
  const int first = n_ini;
  std::string t = item_text(lines, n_ini, n_end, "_chemical_name_common");
  if (t.empty()) {
    // The first search may have moved n_ini, so the second name is looked for from the original
    // line again.
    n_ini = first;
    t = item_text(lines, n_ini, n_end, "_chemical_name_systematic");
  }
  if (t == "; ?" || t == "#") return;
  std::string q;
  name = quoted(t, q) ? q : t;
}

void Read_CIF_Formula(Lines lines, int& n_ini, int n_end, int& n_elem, std::span<std::string> elem_type,
                      std::span<float> n_elem_type) {
  // Both arrays are cleared before anything can return, so a formula that is not read leaves empty
  // symbols, zero counts and n_elem 0.
  for (auto& e : elem_type) e.clear();
  for (auto& c : n_elem_type) c = 0.0f;
  n_elem = 0;
  std::string t = item_text(lines, n_ini, n_end, "_chemical_formula_sum");
  int found = n_ini;
  // A value too long for the item's line may stand on the next one.
  if (t.empty()) t = text::strip(line_at(lines, found + 1), detail::blanks);
  if (t.empty() || t[0] == '?') return;
  const std::size_t a = t.find('\'');
  const std::size_t b = t.rfind('\'');
  if (a == std::string::npos || b == std::string::npos || a >= b) return;
  std::array<std::string, 15> words;
  int nw = 0;
  su::Getword(t.substr(a + 1, b - a - 1), words, nw);
  const int room = static_cast<int>(elem_type.size());
  if (nw > room) nw = room;
  auto value = [](const std::string& s) { return std::strtof(s.c_str(), nullptr); };
  // strtof alone would turn letters into 0, so the text is checked first: "12", "0.5" and "-3"
  // pass, while "", "-", "." and "l2" do not.
  auto is_number = [](const std::string& s) {
    if (s.empty()) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size()) return false;
    int points = 0;
    int digits = 0;
    for (; i < s.size(); ++i) {
      if (s[i] == '.') {
        if (++points > 1) return false;
      } else if (s[i] >= '0' && s[i] <= '9') {
        ++digits;
      } else {
        return false;
      }
    }
    return digits > 0;
  };
  for (int k = 0; k < nw; ++k) {
    const std::string w = text::rtrim(words[static_cast<std::size_t>(k)], detail::blanks).substr(0, 10);
    std::string sym;
    float cnt = 1.0f;
    if (w.size() == 1) {
      sym = w;
    } else if (w.size() == 2) {
      // Two characters are either a letter with a count or a two-letter symbol: "H4" gives H and
      // 4, "Cl" gives Cl and 1.
      if (is_number(w.substr(1))) {
        sym = w.substr(0, 1);
        cnt = value(w.substr(1));
      } else {
        sym = w;
      }
    } else if (is_number(w.substr(1))) {
      // The one-letter reading is tried first: "C12" leaves "12", a number, so it is C with 12.
      // "Cl2" leaves "l2", fails here and is split after two characters into Cl and 2.
      sym = w.substr(0, 1);
      cnt = value(w.substr(1));
    } else if (is_number(w.substr(2))) {
      sym = w.substr(0, 2);
      cnt = value(w.substr(2));
    } else {
      sym = w.substr(0, 2);
    }
    elem_type[static_cast<std::size_t>(k)] = sym;
    // The count array may be shorter than the symbol array, which alone limited nw, so it needs
    // its own check.
    if (static_cast<std::size_t>(k) < n_elem_type.size()) n_elem_type[static_cast<std::size_t>(k)] = cnt;
  }
  n_elem = nw;
}

void Read_CIF_Hall(Lines lines, int& n_ini, int n_end, std::string& spgr_hall) {
  spgr_hall.clear();
  std::string t = item_text(lines, n_ini, n_end, "_symmetry_space_group_name_Hall");
  if (t.empty()) t = text::strip(line_at(lines, n_ini + 1), detail::blanks);
  if (t.empty()) {
    // the second item is searched from wherever the first search left the first line
    t = item_text(lines, n_ini, n_end, "_space_group_name_Hall");
    if (t.empty()) t = text::strip(line_at(lines, n_ini + 1), detail::blanks);
  }
  spgr_hall = symbol_value(t);
}

void Read_CIF_HM(Lines lines, int& n_ini, int n_end, std::string& spgr_hm) {
  spgr_hm.clear();
  const int first = n_ini;
  std::string t = item_text(lines, n_ini, n_end, "_symmetry_space_group_name_H-M");
  if (t.empty()) {
    n_ini = first;
    t = item_text(lines, n_ini, n_end, "_space_group_name_H-M_alt");
  }
  if (t.empty()) t = text::strip(line_at(lines, n_ini + 1), detail::blanks);
  // The quotes must go first, because the suffix rules look at the last characters and would
  // otherwise see only a quote.
  spgr_hm = hm_suffix_rules(text::rtrim(symbol_value(t), detail::blanks));
}

void Read_CIF_Wavelength(Lines lines, int& n_ini, int n_end, float& lambda) {
  // This default survives unless exactly one number is read, since one_value writes lambda only
  // then.
  lambda = 0.71073f;
  float s = 0.0f;
  one_value(lines, n_ini, n_end, "_diffrn_radiation_wavelength", lambda, s);
}

void Read_CIF_Pressure(Lines lines, int& n_ini, int n_end, float& p, float& dp) {
  p = 0.0f;
  dp = 1.0e-5f;
  float v = 0.0f;
  float s = 0.0f;
  if (one_value(lines, n_ini, n_end, "_diffrn_ambient_pressure", v, s)) {
    // Value and deviation are scaled alike, so 101325 is returned as 0.101325. The defaults are
    // replaced together or not at all.
    p = v * 1.0e-6f;
    dp = s * 1.0e-6f;
  }
}

void Read_CIF_Temperature(Lines lines, int& n_ini, int n_end, float& t, float& dt) {
  t = 298.0f;
  dt = 1.0f;
  float v = 0.0f;
  float s = 0.0f;
  if (one_value(lines, n_ini, n_end, "_diffrn_ambient_temperature", v, s)) {
    t = v;
    dt = s;
  }
}

void Read_CIF_Z(Lines lines, int& n_ini, int n_end, int& z) {
  z = 0;
  float v = 0.0f;
  float s = 0.0f;
  // The bound keeps the rounded value within int, and as a comparison with NaN is false, that is
  // refused too and z stays 0.
  if (one_value(lines, n_ini, n_end, "_cell_formula_units_Z", v, s) && std::abs(v) < 1.0e9f)
    z = static_cast<int>(std::lround(v));
}

void Read_CIF_Symm(Lines lines, int& n_ini, int n_end, int& n_oper, std::vector<std::string>& oper_symm) {
  // Old strings are emptied but the vector is not shrunk, so n_oper, not its size, tells how many
  // operators were read.
  for (auto& o : oper_symm) o.clear();
  n_oper = 0;
  auto add = [&](const std::string& op) {
    if (static_cast<std::size_t>(n_oper) >= oper_symm.size()) oper_symm.resize(static_cast<std::size_t>(n_oper) + 1);
    oper_symm[static_cast<std::size_t>(n_oper)] = op;
    ++n_oper;
  };
  const int first = n_ini;
  std::string t;
  if (!find_item(lines, n_ini, n_end, "_symmetry_equiv_pos_as_xyz", t)) {
    n_ini = first;
    if (!find_item(lines, n_ini, n_end, "_space_group_symop_operation_xyz", t)) return;
  }
  t = text::strip(t, detail::blanks);
  std::string q;
  // An operator may follow the tag on its own line, when the item is not in a loop.
  if (!t.empty() && t[0] != '#' && t[0] != '?' && quoted(t, q)) add(q);
  const int last = last_of(lines, n_end);
  for (int i = n_ini + 1; i <= last; ++i) {
    const std::string l = text::strip(line_at(lines, i), detail::blanks);
    if (l.empty()) {
      // A blank line ends the list, and n_ini moves past it.
      n_ini = i + 1;
      return;
    }
    if (l[0] == '#' || l[0] == '?') continue;
    // the loop ends at the next loop or block, or at an item once rows were read
    if (starts_with(lower(l), "loop_") || starts_with(lower(l), "data_") || (l[0] == '_' && n_oper > 0)) {
      // Here n_ini stays on the line that ended the list, so a later read can start with it.
      n_ini = i;
      return;
    }
    // Before the first operator, lines starting with "_" are further column tags and are passed
    // over. Only the quoted part of a row is taken, so 1 'x,y,z' gives x,y,z.
    if (l[0] != '_' && quoted(l, q)) add(q);
  }
}

void Read_CIF_Title(Lines lines, int& n_ini, int n_end, std::string& title) {
  title.clear();
  std::string t = item_text(lines, n_ini, n_end, "_publ_section_title");
  const int at = n_ini;
  if (t.empty()) t = text::strip(line_at(lines, at + 1), detail::blanks);
  if (t == "; ?" || t == "#") return;
  // Three characters or fewer are taken for the opening of a text field, such as a lone ";", so
  // the title is read from the second line after the item.
  if (t.size() <= 3) t = text::strip(line_at(lines, at + 2), detail::blanks);
  std::string q;
  title = quoted(t, q) ? q : t;
}

}  // namespace TELK_Structure_Files
