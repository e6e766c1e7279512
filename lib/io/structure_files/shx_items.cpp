// Item readers of SHELX .ins/.res files.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

namespace detail {

namespace {

// Words of a SHELX line: blanks and tabs separate, "!" starts a comment.
std::vector<std::string> shx_words(std::string_view l) {
  // A "!" ends a word as well as the line, so "C1!note" gives just "C1". An empty result means a
  // blank or comment-only line, which shx_cards skips.
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == '\r')) ++i;
    if (i >= l.size() || l[i] == '!') break;
    std::size_t j = i;
    while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != '\r' && l[j] != '!') ++j;
    w.emplace_back(l.substr(i, j - i));
    i = j;
  }
  return w;
}

// Names of SHELX instructions: a line that begins with one is never an atom.
bool is_instruction(const std::string& name) {
  // binary_search needs this table in ascending byte order, which is why "L.S." stands before
  // "LATT"; a name added out of order could make others go unfound. Names are compared after the
  // cut to four characters and upper-casing done in shx_cards, so "sadi_2" matches "SADI".
  static constexpr std::string_view names[] = {  // sorted
      "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BEDE", "BIND", "BLOC", "BOND", "BUMP", "CELL", "CGLS",
      "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "END", "EQIV", "EXTI", "EXYZ",
      "FEND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF", "HOPE", "HTAB", "ISOR", "L.S.", "LATT",
      "LAUE", "LIST", "LONE", "MERG", "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT", "PART", "PLAN", "PRIG",
      "REM", "RESI", "RIGU", "RTAB", "SADI", "SADM", "SAME", "SFAC", "SHEL", "SIMU", "SIZE", "SPEC", "STAG", "STIR",
      "SUMP", "SWAT", "SYMM", "TEMP", "TIME", "TITL", "TWIN", "TWST", "UNIT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR"};
  return std::binary_search(std::begin(names), std::end(names), std::string_view(name));
}

}  // namespace

// Turns a line range into cards, the form that all the item readers below and the atom reader work
// on. A card carries the number of its first line even when continued, and cards come out in
// ascending line order; the readers rely on that when they compare c.line with n_ini.
std::vector<Shx_Card> shx_cards(Lines lines, int first, int last) {
  std::vector<Shx_Card> cards;
  // The range is clamped at both ends: last_of limits the end here and the loop starts no lower
  // than 1. An empty or reversed range gives no cards.
  last = last_of(lines, last);
  cards.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
  for (int i = std::max(first, 1); i <= last; ++i) {
    const std::string& raw = line_at(lines, i);
    std::vector<std::string> w = shx_words(raw);
    if (w.empty()) continue;
    Shx_Card c;
    c.line = i;
    c.name = upper(head(w[0], 4));
    // Free text is handled before the continuation test, so a title that ends in "=" does not
    // swallow the next line.
    if (c.name == "TITL" || c.name == "REM") {
      // free text: kept whole, "!" and "=" included
      const std::size_t p = raw.find_first_not_of(" \t");
      std::size_t q = p == std::string::npos ? raw.size() : raw.find_first_of(" \t", p);
      if (q == std::string::npos) q = raw.size();
      c.text = text::strip(raw.substr(q), detail::blanks);
      cards.push_back(std::move(c));
      continue;
    }
    // a line holding only "=" continues nothing
    if (w.size() == 1 && w[0] == "=") continue;
    // a last word "=" continues the instruction on the next line
    while (w.size() > 1 && w.back() == "=") {
      // The mark is dropped before the next line's words are added, and the loop then looks at the
      // new last word, so a chain of continued lines becomes one card. Because i advances too, a
      // continuation line is never read again as a card of its own. A mark on the last line of the
      // range is dropped and nothing more is read.
      w.pop_back();
      if (i >= last) break;
      ++i;
      const auto more = shx_words(line_at(lines, i));
      w.insert(w.end(), more.begin(), more.end());
    }
    c.atom_name = std::move(w[0]);
    c.words.assign(std::make_move_iterator(w.begin() + 1), std::make_move_iterator(w.end()));
    // Words are joined by single blanks, so text no longer shows tabs, comments or line breaks:
    // "SYMM -X,  Y" split over two lines reads the same as on one.
    for (std::size_t k = 0; k < c.words.size(); ++k) {
      if (k) c.text += ' ';
      c.text += c.words[k];
    }
    c.instruction = is_instruction(c.name);
    cards.push_back(std::move(c));
  }
  return cards;
}

// Succeeds only when the word holds exactly one number. On failure v keeps its old value, so
// callers set their default beforehand.
bool shx_number(const std::string& w, float& v) {
  std::array<float, 2> val{};
  std::array<int, 2> iv{};
  int n = 0;
  su::GETNUM(w, val, iv, n);
  if (n != 1 || su::Err_String) return false;
  v = val[0];
  return true;
}

}  // namespace detail

namespace {

// The first card `name` from n_ini on; n_ini moves to its line.  Null when none.
const Shx_Card* find_card(const std::vector<Shx_Card>& cards, int& n_ini, const char* name) {
  // The line test matters for a card list shared by several readers: n_ini then says where the
  // search begins. When nothing is found n_ini stays put.
  for (const Shx_Card& c : cards)
    if (c.line >= n_ini && c.name == name) {
      n_ini = c.line;
      return &c;
    }
  return nullptr;
}

// Numbers of a card's words, all of them when every word is one.
std::vector<float> card_numbers(const Shx_Card& c) {
  std::vector<float> v;
  for (const auto& w : c.words) {
    float x = 0.0f;
    // Reading stops at the first word that is not a number. A caller that expects a fixed count
    // therefore sees a short list and can reject the whole card.
    if (!shx_number(w, x)) break;
    v.push_back(x);
  }
  return v;
}

}  // namespace

// The Read_SHX_ functions split the lines themselves and hand the cards to a detail version, where
// there is one. Read_SHX_Structure calls the detail versions directly, so a file is split once for
// all items.
void Read_SHX_Titl(Lines lines, int& n_ini, int n_end, std::string& title) {
  title.clear();
  const auto cards = shx_cards(lines, n_ini, n_end);
  if (const Shx_Card* c = find_card(cards, n_ini, "TITL")) title = c->text;
}

void Read_SHX_Cell(Lines lines, int& n_ini, int n_end, std::array<float, 6>& cell, std::array<float, 6>* std,
                   float* wavelength, int* z) {
  shx_cell(shx_cards(lines, n_ini, n_end), n_ini, cell, std, wavelength, z);
}

void detail::shx_cell(const std::vector<Shx_Card>& cards, int& n_ini, std::array<float, 6>& cell,
                      std::array<float, 6>* std, float* wavelength, int* z) {
  // Outputs are zeroed first, and a card without exactly seven numbers leaves them so without an
  // error; cell_card_read does the reporting for whole structures.
  cell = {};
  if (std) *std = {};
  if (wavelength) *wavelength = 0.0f;
  if (z) *z = 0;
  if (const Shx_Card* c = find_card(cards, n_ini, "CELL")) {
    const auto v = card_numbers(*c);
    if (v.size() == 7) {
      if (wavelength) *wavelength = v[0];
      // The wavelength comes first: "CELL 0.71 10 11 12 90 95 90" gives wavelength 0.71 and
      // cell[0] = 10.
      for (std::size_t k = 0; k < 6; ++k) cell[k] = v[k + 1];
    }
  }
  // n_ini now stands on the CELL line if there was one, so ZERR is looked for from there on.
  if (const Shx_Card* c = find_card(cards, n_ini, "ZERR")) {
    const auto v = card_numbers(*c);
    if (v.size() == 7) {
      // The bound keeps the conversion to int in range; a larger Z, or one that is not a number,
      // leaves z at 0.
      if (z && std::abs(v[0]) < 1.0e9f) *z = static_cast<int>(v[0]);
      if (std)
        for (std::size_t k = 0; k < 6; ++k) (*std)[k] = v[k + 1];
    }
  }
}

void Read_SHX_Cont(Lines lines, int& n_ini, int n_end, int& n_species, std::vector<std::string>& species,
                   std::array<float, 15>* counts) {
  shx_cont(shx_cards(lines, n_ini, n_end), n_ini, n_species, species, counts);
}

void detail::shx_cont(const std::vector<Shx_Card>& cards, int& n_ini, int& n_species, std::vector<std::string>& species,
                      std::array<float, 15>* counts) {
  n_species = 0;
  for (auto& s : species) s.clear();
  if (counts) counts->fill(0.0f);
  // every SFAC card adds to one list; a card whose second word is a number
  // gives one element with its scattering-factor coefficients
  std::vector<std::string> names;
  int at = 0;
  for (const Shx_Card& c : cards) {
    if (c.line < n_ini || c.name != "SFAC" || c.words.empty()) continue;
    if (at == 0) at = c.line;
    float x = 0.0f;
    // "SFAC C H N" adds three names, while "SFAC Cu 13.3 2.8" adds only Cu, since its second word
    // is a number.
    if (c.words.size() > 1 && shx_number(c.words[1], x)) {
      names.push_back(c.words[0]);
    } else {
      for (const auto& w : c.words) names.push_back(w);
    }
  }
  if (at > 0) n_ini = at;
  // species never shrinks: entries past n_species remain as empty strings, so n_species and not
  // species.size() is the count.
  if (species.size() < names.size()) species.resize(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) species[k] = names[k];
  n_species = static_cast<int>(names.size());
  if (counts) {
    // The search for UNIT starts at the first SFAC line, and finding it moves n_ini on to the UNIT
    // line.
    if (const Shx_Card* c = find_card(cards, n_ini, "UNIT")) {
      const auto v = card_numbers(*c);
      for (std::size_t k = 0; k < v.size() && k < 15; ++k) (*counts)[k] = v[k];
    }
  }
}

void Read_SHX_Fvar(Lines lines, int& n_ini, int n_end, int& n_fvar, std::vector<float>& fvar) {
  shx_fvar(shx_cards(lines, n_ini, n_end), n_ini, n_fvar, fvar);
}

void detail::shx_fvar(const std::vector<Shx_Card>& cards, int& n_ini, int& n_fvar, std::vector<float>& fvar) {
  // Without any FVAR number the result is one variable, 15 entries of 1, and n_ini unmoved.
  n_fvar = 1;
  fvar.assign(15, 1.0f);
  // several FVAR cards continue one list
  std::vector<float> v;
  int at = 0;
  for (const Shx_Card& c : cards) {
    if (c.line < n_ini || c.name != "FVAR") continue;
    if (at == 0) at = c.line;
    const auto more = card_numbers(c);
    v.insert(v.end(), more.begin(), more.end());
  }
  if (v.empty()) return;
  n_ini = at;
  n_fvar = static_cast<int>(v.size());
  // Free variable k is fvar[k-1]. "FVAR 0.5 0.6" followed by "FVAR 0.7" gives n_fvar 3 and twelve
  // zeros of padding; the decoders check n_fvar so that padding is not taken for a value.
  fvar.assign(std::max<std::size_t>(15, v.size()), 0.0f);
  std::copy(v.begin(), v.end(), fvar.begin());
}

void Read_SHX_Latt(Lines lines, int& n_ini, int n_end, int& latt) {
  shx_latt(shx_cards(lines, n_ini, n_end), n_ini, latt);
}

void detail::shx_latt(const std::vector<Shx_Card>& cards, int& n_ini, int& latt) {
  // 1 is the SHELX default, a primitive centrosymmetric lattice. It also stands when the card has
  // other than one number or a number out of range.
  latt = 1;
  if (const Shx_Card* c = find_card(cards, n_ini, "LATT")) {
    const auto v = card_numbers(*c);
    if (v.size() == 1 && std::abs(v[0]) < 100.0f) latt = static_cast<int>(std::lround(v[0]));
  }
}

void Read_SHX_Symm(Lines lines, int& n_ini, int n_end, int& n_oper, std::vector<std::string>& oper) {
  shx_symm(shx_cards(lines, n_ini, n_end), n_ini, n_oper, oper);
}

void detail::shx_symm(const std::vector<Shx_Card>& cards, int& n_ini, int& n_oper, std::vector<std::string>& oper) {
  n_oper = 0;
  for (auto& o : oper) o.clear();
  for (const Shx_Card& c : cards) {
    if (c.line < n_ini || c.name != "SYMM") continue;
    if (oper.size() <= static_cast<std::size_t>(n_oper)) oper.resize(static_cast<std::size_t>(n_oper) + 1);
    oper[static_cast<std::size_t>(n_oper++)] = c.text.substr(0, 80);
    // Cards ascend in line, so moving n_ini here does not hide later SYMM cards. It ends one past
    // the last one found, not on it.
    n_ini = c.line + 1;
  }
}

float Decode_SHX_Occupancy(float c, int n_fvar, std::span<const float> fvar) {
  const int nf = std::min<int>(n_fvar, static_cast<int>(fvar.size()));
  // Values within 10 of zero are plain occupancies and pass unchanged.
  if (c >= -10.0f && c <= 10.0f) return c;
  const float a = c > 0.0f ? c : -c;
  for (int k = 2; k <= nf; ++k) {
    // With fv(2) = 0.6, code 21 gives 1 * 0.6 = 0.6 and -21 gives 1 * (1 - 0.6) = 0.4, so a pair
    // of such sites adds up to full occupancy. The bounds are strict: an exact 20 matches no
    // variable.
    if (a > 10.0f * static_cast<float>(k) && a < 10.0f * static_cast<float>(k + 1)) {
      const float f = fvar[static_cast<std::size_t>(k - 1)];
      return c > 0.0f ? (a - 10.0f * static_cast<float>(k)) * f : (a - 10.0f * static_cast<float>(k)) * (1.0f - f);
    }
  }
  // Code 11 ends here as 1, an occupancy fixed at full.
  return c > 0.0f ? c - 10.0f : c;
}

}  // namespace TELK_Structure_Files
