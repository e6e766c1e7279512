// The atom-site and anisotropic loops of a tokenized CIF block, read into plain rows.
#include <algorithm>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"

namespace TELK_Structure_Files::detail {

namespace {

// Factor 8 pi squared in B = 8 pi^2 U: a U of 0.05 gives a B of about 3.948.
constexpr float kEightPi2 = 78.95683f;

// Value and deviation of a loop entry; 0 and 0 when absent or not a number.
void number(const cif::Loop& l, std::size_t row, int col, float& v, float& s) {
  v = 0.0f;
  s = 0.0f;
  // Loop::column returns -1 for a tag the loop lacks, and at() does no check of its own, so the
  // column must be tested before the entry is read.
  if (col < 0) return;
  double dv = 0.0;
  double ds = 0.0;
  if (cif::Number(l.at(row, col).text(), dv, ds)) {
    v = static_cast<float>(dv);
    s = static_cast<float>(ds);
  }
}

std::string_view text_of(const cif::Loop& l, std::size_t row, int col) {
  if (col < 0) return {};
  const cif::Value& v = l.at(row, col);
  // A missing value and an absent column both become an empty view, so callers need only one test.
  return v.missing() ? std::string_view() : v.text();
}

// A symbol of the element table (the boron-11 and null scatterer rows aside).
bool is_element(const std::string& symbol) {
  if (symbol == "Bs" || symbol == "Ze") return false;
  int z = 0;
  std::string s;
  TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(symbol, s, &z);
  return z > 0;
}

// The charge a type symbol carries after its letters: "Ti4+", "O2-", "Na+",
// "O-2" ("+" or "-" alone is one); 0 when it carries none.
float charge_of_type(std::string_view w) {
  // "Ti4+" leaves "4+" after its letters, the sign is taken from the end and the result is 4.
  // "O-2" leaves "-2", the sign is taken from the front and the result is -2.
  std::size_t i = 0;
  while (i < w.size() && ((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z'))) ++i;
  std::string_view rest = w.substr(i);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty()) return 0.0f;
  char sign = 0;
  if (rest.front() == '+' || rest.front() == '-') {
    sign = rest.front();
    rest.remove_prefix(1);
  } else if (rest.back() == '+' || rest.back() == '-') {
    sign = rest.back();
    rest.remove_suffix(1);
  }
  // Digits without a sign, as in "Fe3", are not a charge, and neither are more than two characters
  // beside the sign.
  if (!sign || rest.size() > 2) return 0.0f;
  // A sign alone skips the digit loop, so the start value of 1 is the result: "Na+" gives 1.
  int v = rest.empty() ? 1 : 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return 0.0f;
    v = 10 * v + (c - '0');
  }
  return sign == '-' ? -static_cast<float>(v) : static_cast<float>(v);
}

std::string lower_text(std::string_view w) {
  std::string r(w);
  for (char& c : r) c = lower_char(c);
  return r;
}

// Charges of the atom-type list (_atom_type_oxidation_number) for the atoms
// whose type symbol it names; an atom read without a type symbol takes the
// one type of its element, when there is one.
void oxidation_numbers(const cif::Block& b, const std::vector<std::string>& types, TELK_Atoms::Atom_List_Type& list) {
  const std::vector<cif::Value> sym = b.column("_atom_type_symbol");
  const std::vector<cif::Value> ox = b.column("_atom_type_oxidation_number");
  // Symbols and numbers are paired by row, which needs columns of equal length.
  if (sym.empty() || sym.size() != ox.size()) return;
  for (std::size_t r = 0; r < types.size(); ++r) {
    TELK_Atoms::Atom_Type& a = list.Atoms[r];
    double q = 0.0;
    int matches = 0;
    for (std::size_t k = 0; k < sym.size(); ++k) {
      double v = 0.0, su = 0.0;
      // Entries with no symbol or no readable number do not count as matches, so a "?" here leaves
      // the charge read from the type symbol in place.
      if (sym[k].missing() || !cif::Number(ox[k].text(), v, su)) continue;
      // The atom's type symbol is already in lower case, so only the list's side is converted.
      const bool same = types[r].empty() ? chem_symbol_of(sym[k].text()) == a.Chem_Symbol
                                         : lower_text(sym[k].text()) == types[r];
      // The first match supplies the charge, while the count goes on so that ambiguity shows
      // afterwards.
      if (same && matches++ == 0) q = v;
    }
    // For an atom without a type symbol, two entries of its element, such as Fe2+ and Fe3+, leave
    // the choice open and the charge unchanged. With a type symbol, the first of repeated entries
    // is used.
    if (matches == 1 || (matches > 1 && !types[r].empty())) a.Charge = static_cast<float>(q);
  }
}

}  // namespace

std::string chem_symbol_of(std::string_view w) {
  std::size_t i = 0;
  while (i < w.size() && !((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z'))) ++i;
  if (i >= w.size()) return "";
  const std::string one(1, upper_char(w[i]));
  // The second letter may be in either case, so "CA1" is tried as "Ca" before "C".
  const bool letter2 = i + 1 < w.size() && ((w[i + 1] >= 'a' && w[i + 1] <= 'z') || (w[i + 1] >= 'A' && w[i + 1] <= 'Z'));
  if (!letter2) return one;
  const std::string two = one + lower_char(w[i + 1]);
  // the two letters when they name an element, else the first alone when it
  // does ("OW1" -> O, "HN1" -> H), else the two letters as written
  if (is_element(two)) return two;
  if (is_element(one)) return one;
  return two;
}

// The x coordinate identifies the loop, because a loop with labels alone holds no positions. Tags
// are asked for in lower case, as the document stores them.
const cif::Loop* cif_site_loop(const cif::Block& b) { return b.find_loop("_atom_site_fract_x"); }

bool cif_sites_of(const cif::Block& b, TELK_Atoms::Atom_List_Type& list, std::string& why,
                  std::vector<std::string_view>* labels) {
  const cif::Loop* l = cif_site_loop(b);
  if (!l) {
    // A loop that has labels but no x column gets a message of its own with its line, to tell it
    // from a block without atoms.
    const cif::Loop* any = b.find_loop("_atom_site_label");
    why = any ? " Error reading atoms (no _atom_site_fract_x column in the loop at line " + std::to_string(any->line) + ")"
              : " Error reading atoms (no atom-site loop)";
    return false;
  }
  const int c_label = l->column("_atom_site_label");
  const int c_type = l->column("_atom_site_type_symbol");
  const int cx[3] = {l->column("_atom_site_fract_x"), l->column("_atom_site_fract_y"),
                     l->column("_atom_site_fract_z")};
  const int c_occ = l->column("_atom_site_occupancy");
  const int c_u = l->column("_atom_site_u_iso_or_equiv");
  const int c_b = l->column("_atom_site_b_iso_or_equiv");
  if (cx[1] < 0 || cx[2] < 0) {
    why = " Error reading atoms (no _atom_site_fract_y or _z column in the loop at line " + std::to_string(l->line) + ")";
    return false;
  }
  const std::size_t n = l->rows();
  if (n == 0) {
    why = " Error reading atoms (the atom-site loop at line " + std::to_string(l->line) + " has no rows)";
    return false;
  }
  // Column and row checks come before this, so their failures leave the caller's list untouched.
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(n), list);
  if (labels) labels->resize(n);
  std::vector<std::string> types(n);  // lower case, for the atom-type list
  for (std::size_t r = 0; r < n; ++r) {
    TELK_Atoms::Atom_Type& a = list.Atoms[r];
    const std::string_view type = text_of(*l, r, c_type);
    const std::string_view label = text_of(*l, r, c_label).substr(0, 20);
    a.Label.assign(label);
    if (!type.empty()) {
      a.Sfac_Symbol.assign(type.substr(0, 4));
      a.Chem_Symbol = chem_symbol_of(type);
      a.Charge = charge_of_type(type);
      types[r] = lower_text(type);
    } else {
      // Without a type symbol the element is derived from the label, the charge is not set here,
      // and types[r] stays empty, which makes oxidation_numbers match by element.
      a.Chem_Symbol = chem_symbol_of(a.Label);
      a.Sfac_Symbol = a.Chem_Symbol;
    }
    // An unlabelled atom is named from its element and its row counted from 1: O3 for an oxygen in
    // the third row, X3 when no element is known.
    if (a.Label.empty()) a.Label = (a.Chem_Symbol.empty() ? std::string("X") : a.Chem_Symbol) + std::to_string(r + 1);
    // Views normally point into the document's text, but for a generated name into the list
    // itself, so the list must stay unchanged while the labels are in use.
    if (labels) (*labels)[r] = label.empty() ? std::string_view(a.Label) : label;
    for (std::size_t k = 0; k < 3; ++k) {
      const cif::Value& x = l->at(r, cx[k]);
      double dv = 0.0, ds = 0.0;
      // An unknown coordinate is accepted and read as 0 below. Only text that is neither missing
      // nor a number stops the read.
      if (!x.missing() && !cif::Number(x.text(), dv, ds)) {
        // The list is released before returning, so no half-filled one is left. The message can
        // still use label, which views the document and not the list.
        TELK_Atoms::Deallocate_Atom_List(list);
        why = " Error reading atoms (line " + std::to_string(x.line) + ": the " + std::string(1, "xyz"[k]) +
              " coordinate of " + std::string(label) + ", '" + std::string(x.text().substr(0, 20)) +
              "', is not a number)";
        return false;
      }
      number(*l, r, cx[k], a.Coord[k], a.Coord_Sigma[k]);
    }
    a.Occ = 1.0f;
    a.Occ_Sigma = 0.0f;
    // number() would set an unknown occupancy to 0, so a missing entry is skipped to keep the full
    // occupancy of 1.
    if (c_occ >= 0 && !l->at(r, c_occ).missing()) number(*l, r, c_occ, a.Occ, a.Occ_Sigma);
    float v = 0.0f;
    float d = 0.0f;
    a.Uequiv = a.Biso = a.Biso_Sigma = 0.0f;
    // U takes precedence, and B is used when the U column is absent or this row's U is missing.
    // Either way both quantities are filled, the other one through kEightPi2.
    if (c_u >= 0 && !l->at(r, c_u).missing()) {
      number(*l, r, c_u, v, d);
      a.Uequiv = v;
      a.Biso = kEightPi2 * v;
      a.Biso_Sigma = kEightPi2 * d;
    } else if (c_b >= 0) {
      number(*l, r, c_b, v, d);
      a.Uequiv = v / kEightPi2;
      a.Biso = v;
      a.Biso_Sigma = d;
    }
    a.Aniso_Type = "u_ij";
  }
  // Runs after all rows because it compares element symbols and may replace the charges taken from
  // type symbols.
  oxidation_numbers(b, types, list);
  return true;
}

// Null is returned unless all six U columns are present. In that case cols may be partly filled
// and must not be used.
const cif::Loop* cif_aniso_loop(const cif::Block& b, Aniso_Columns& cols) {
  const cif::Loop* l = b.find_loop("_atom_site_aniso_label");
  if (!l) return nullptr;
  static const char* names[6] = {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
                                 "_atom_site_aniso_u_12", "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};
  for (std::size_t k = 0; k < 6; ++k)
    if ((cols.u[k] = l->column(names[k])) < 0) return nullptr;
  cols.label = l->column("_atom_site_aniso_label");
  return l;
}

void cif_aniso_row(const cif::Loop& l, std::size_t r, const Aniso_Columns& cols, Cif_Aniso& row) {
  row.label = text_of(l, r, cols.label);
  for (std::size_t k = 0; k < 6; ++k) number(l, r, cols.u[k], row.u[k], row.su[k]);
}

namespace {

// FNV-1a with a final mix, so that the low bits index the table well.
std::uint32_t label_hash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  // The cast keeps bytes above 127 from being sign-extended where char is signed, so a label
  // hashes alike on every platform.
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

// The index keeps views only, so the text of the labels must outlive it.
Label_Index::Label_Index(std::vector<std::string_view> labels) : trimmed_(std::move(labels)) {
  for (std::string_view& l : trimmed_) l = l.substr(0, text::len_trim(l, detail::blanks));
  // The size is a power of two so that the mask can replace a division, and at least twice the
  // number of labels so that probing always meets an empty slot. Ten labels need 20 and get 32.
  std::size_t size = 16;
  while (size < 2 * trimmed_.size()) size *= 2;
  slots_.resize(size);
  first_.assign(trimmed_.size(), 1);
  const std::size_t mask = size - 1;
  for (std::size_t k = 0; k < trimmed_.size(); ++k) {
    const std::uint32_t h = label_hash(trimmed_[k]);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.atom < 0) {
        s = Slot{h, static_cast<int>(k)};
        break;
      }
      if (s.hash == h && trimmed_[static_cast<std::size_t>(s.atom)] == trimmed_[k]) {  // first wins
        // A repeated label is not entered in the table, and the cleared flag stops the hint path
        // from returning the later atom.
        first_[k] = 0;
        break;
      }
    }
  }
}

int Label_Index::match(std::string_view label, std::size_t hint) const {
  // When rows follow the order of the atoms, the hint saves hashing. It is accepted only for the
  // first atom of that label, so the answer equals that of a search without a hint.
  if (hint < trimmed_.size() && first_[hint] && trimmed_[hint] == label.substr(0, text::len_trim(label, detail::blanks)))
    return static_cast<int>(hint);
  return match(label);
}

int Label_Index::exact(std::string_view want) const {
  // The stored labels have no trailing blanks, so want must be trimmed before it comes here.
  const std::uint32_t h = label_hash(want);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    // Entries are not removed, so an empty slot on the probe path proves that the label is absent.
    if (s.atom < 0) return -1;
    if (s.hash == h && trimmed_[static_cast<std::size_t>(s.atom)] == want) return s.atom;
  }
}

int Label_Index::match(std::string_view label) const {
  const std::string_view want = label.substr(0, text::len_trim(label, detail::blanks));
  if (const int k = exact(want); k >= 0) return k;
  // the four-character rule is needed only for labels that match no atom exactly
  if (prefix_.empty())
    for (std::size_t k = 0; k < trimmed_.size(); ++k) {
      // The table of prefixes is built at the first label without an exact match and then kept.
      // Blanks are trimmed again after the cut: "Fe1 A" is cut to "Fe1 " and stored as "Fe1".
      const std::string_view h = trimmed_[k].substr(0, 4);
      prefix_.emplace(h.substr(0, text::len_trim(h, detail::blanks)), static_cast<int>(k));
    }
  // The wanted label is cut and trimmed in the same way as the keys, so "Fe12B" can find an atom
  // called "Fe12A" through "Fe12".
  const std::string_view h = want.substr(0, std::min<std::size_t>(4, want.size()));
  if (auto it = prefix_.find(h.substr(0, text::len_trim(h, detail::blanks))); it != prefix_.end()) return it->second;
  return -1;
}

}  // namespace TELK_Structure_Files::detail
