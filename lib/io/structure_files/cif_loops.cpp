// The atom-site and anisotropic loops of a CIF block, read into plain rows.
#include <algorithm>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files::detail {

namespace su = TELK_String_Utilities;

namespace {

// First line from `from` to `last` that contains `key` (any case); 0 when none.
int find_containing(Lines lines, int from, int last, const std::string& key) {
  const std::string k = lower(key);
  for (int i = std::max(from, 1); i <= last; ++i)
    if (lower(line_at(lines, i)).find(k) != std::string::npos) return i;
  return 0;
}

// Loop header from line `start`: col[k] is the column (from 1) of names[k], 0
// when absent.  Returns the first data line.
int read_header(Lines lines, int start, int last, const std::vector<std::string>& names,
                const std::vector<std::string>& other, std::vector<int>& col) {
  col.assign(names.size(), 0);
  int ncol = 0;
  int i = start;
  for (; i <= last; ++i) {
    const std::string l = strip(line_at(lines, i));
    bool known = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (starts_with(l, names[k])) {
        ++ncol;
        if (col[k] == 0) col[k] = ncol;
        known = true;
        break;
      }
    }
    if (known) continue;
    bool counted = false;
    for (const auto& o : other)
      if (starts_with(l, o)) counted = true;
    if (!counted) break;
    ++ncol;
  }
  return i;
}

// Next row of a loop with at least `need` words, joined over lines.  Returns
// the line on which the row ended, or 0 when the loop ended (at the line
// stored in `stop`).
int next_row(Lines lines, int& i, int last, std::size_t need, std::vector<std::string>& words, int& stop) {
  std::string joined;
  for (; i <= last; ++i) {
    const std::string l = strip(line_at(lines, i));
    if (!l.empty() && (l[0] == '#' || l[0] == '?')) continue;  // comment lines are never joined
    joined = strip(trim(joined) + " " + l);
    if (joined.empty() || joined[0] == '_' || starts_with(lower(joined), "loop_") ||
        starts_with(lower(joined), "data_")) {
      stop = i;
      return 0;
    }
    std::vector<std::string> w = text::words_of(joined);
    if (w.size() >= need) {
      words = std::move(w);
      return i++;
    }
  }
  stop = last + 1;
  return 0;
}

// Value and deviation of a word; 0 and 0 when it is not a number.
void number(const std::vector<std::string>& words, int col, float& v, float& s) {
  v = 0.0f;
  s = 0.0f;
  if (col < 1 || static_cast<std::size_t>(col) > words.size()) return;
  std::array<float, 1> val{};
  std::array<float, 1> dev{};
  int n = 0;
  su::Getnum_Std(words[static_cast<std::size_t>(col - 1)], val, dev, n);
  if (n == 1) {
    v = val[0];
    s = dev[0];
  }
}

std::string word(const std::vector<std::string>& words, int col) {
  if (col < 1 || static_cast<std::size_t>(col) > words.size()) return "";
  return words[static_cast<std::size_t>(col - 1)];
}

}  // namespace

constexpr float kEightPi2 = 78.95683f;

std::string chem_symbol_of(const std::string& w) {
  if (w.empty()) return "";
  std::string s(1, upper_char(w[0]));
  if (w.size() >= 2 && std::string("1234567890+-").find(w[1]) == std::string::npos) s += lower_char(w[1]);
  return s;
}

bool read_cif_site_loop(Lines lines, int& first, int last, std::vector<Cif_Site>& sites) {
  sites.clear();
  last = last_of(lines, last);
  const int at = find_containing(lines, first, last, "_atom_site_");
  if (at == 0) {
    set_error(" Error reading atoms");
    return false;
  }
  first = at;
  static const std::vector<std::string> names{"_atom_site_label",     "_atom_site_type_symbol",
                                              "_atom_site_fract_x",   "_atom_site_fract_y",
                                              "_atom_site_fract_z",   "_atom_site_occupancy",
                                              "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"};
  static const std::vector<std::string> other{"_atom_site_", "_oxford_atom_site_"};
  std::vector<int> col;
  int i = read_header(lines, at, last, names, other, col);
  if (col[2] == 0 || col[3] == 0 || col[4] == 0) {
    set_error(" Error reading atoms (no _atom_site_fract_x, _y or _z column in the loop at line " +
              std::to_string(at) + ")");
    return false;
  }
  // a row must reach the last interpreted column
  const auto need = static_cast<std::size_t>(*std::max_element(col.begin(), col.end()));
  std::vector<std::string> w;
  int stop = last + 1;
  while (next_row(lines, i, last, need, w, stop) != 0) {
    Cif_Site s;
    s.label = word(w, col[0]).substr(0, 20);
    if (col[1] > 0) {
      const std::string t = word(w, col[1]);
      s.sfac = t.substr(0, 4);
      s.chem = chem_symbol_of(t);
    } else {
      s.chem = chem_symbol_of(s.label);
      s.sfac = s.chem;
    }
    for (int k = 0; k < 3; ++k)
      number(w, col[static_cast<std::size_t>(2 + k)], s.x[static_cast<std::size_t>(k)],
             s.sx[static_cast<std::size_t>(k)]);
    if (col[5] > 0) number(w, col[5], s.occ, s.socc);
    float v = 0.0f;
    float d = 0.0f;
    if (col[6] > 0) {
      number(w, col[6], v, d);
      s.uequiv = v;
      s.biso = kEightPi2 * v;
      s.sbiso = kEightPi2 * d;
    } else if (col[7] > 0) {
      number(w, col[7], v, d);
      s.uequiv = v / kEightPi2;
      s.biso = v;
      s.sbiso = d;
    }
    sites.push_back(std::move(s));
  }
  first = stop;
  return true;
}

void read_cif_aniso_loop(Lines lines, int& first, int last, std::vector<Cif_Aniso>& rows) {
  rows.clear();
  last = last_of(lines, last);
  const int at = find_containing(lines, first, last, "_atom_site_aniso_");
  if (at == 0) return;
  static const std::vector<std::string> names{"_atom_site_aniso_label", "_atom_site_aniso_U_11",
                                              "_atom_site_aniso_U_22",  "_atom_site_aniso_U_33",
                                              "_atom_site_aniso_U_12",  "_atom_site_aniso_U_13",
                                              "_atom_site_aniso_U_23"};
  static const std::vector<std::string> other{"_atom_site_aniso"};
  std::vector<int> col;
  int i = read_header(lines, at, last, names, other, col);
  if (std::find(col.begin(), col.end(), 0) != col.end()) return;
  const auto need = static_cast<std::size_t>(*std::max_element(col.begin(), col.end()));
  std::vector<std::string> w;
  int stop = 0;
  int row_line = 0;
  while ((row_line = next_row(lines, i, last, need, w, stop)) != 0) {
    Cif_Aniso a;
    a.label = word(w, col[0]);
    for (int k = 0; k < 6; ++k)
      number(w, col[static_cast<std::size_t>(1 + k)], a.u[static_cast<std::size_t>(k)],
             a.su[static_cast<std::size_t>(k)]);
    rows.push_back(std::move(a));
    first = row_line;
  }
}

Label_Index::Label_Index(const std::vector<std::string>& labels) {
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const std::string l = trim(labels[k]);
    exact.emplace(l, static_cast<int>(k));  // the first atom of a label wins
    prefix.emplace(trim(head(l, 4)), static_cast<int>(k));
  }
}

int Label_Index::match(const std::string& label) const {
  const std::string want = trim(label);
  if (auto it = exact.find(want); it != exact.end()) return it->second;
  if (auto it = prefix.find(trim(head(want, 4))); it != prefix.end()) return it->second;
  return -1;
}

}  // namespace TELK_Structure_Files::detail
