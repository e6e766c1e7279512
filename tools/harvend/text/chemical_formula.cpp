// Chemical formula parser: element symbols with amounts, groups in
// parentheses with a multiplier after them (no nesting).
#include <algorithm>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "tools/harvend/model/pdf_model.h"
#include "tools/harvend/text/text_utilities.h"

namespace Harvend {
namespace {

// Splits a formula into element symbols and their amounts. Parse_Words cuts the text at the
// parentheses; a word that starts with a digit or point multiplies the group before it, and other
// words go through parse_group, which extends the symbol and amount lists in step. The caller's
// data is written only at the end, so a refused formula leaves it as it was.
bool is_num(char c) { return c == '.' || (c >= '0' && c <= '9'); }

float read_number(const std::string& s) {
  float v = 0.0f;
  const auto res = fortran_io::read_list_reals(s, std::span<float>(&v, 1));
  return res.count >= 1 ? v : 0.0f;
}

// One group without parentheses into symbols and amounts.
void parse_group(std::string g, std::vector<std::string>& sym, std::vector<float>& amt, std::size_t capacity) {
  std::vector<std::string> text;
  while (g.find_first_not_of(' ') != std::string::npos) {
    // A full list stops at the next symbol, but a number still gets through because it belongs to
    // the last symbol taken.
    if (sym.size() + 1 > capacity && !is_num(g[0])) break;
    const char c = g[0];
    if (is_num(c)) {
      std::size_t n = 0;
      while (n < g.size() && is_num(g[n])) ++n;
      // The number replaces the default "1" of the latest symbol, cut to six characters: 12.34567
      // is read as 12.345.
      if (!text.empty()) text.back() = g.substr(0, std::min<std::size_t>(n, 6));
      g.erase(0, n);
    } else {
      const char d = g.size() > 1 ? g[1] : ' ';
      if (d >= 'a' && d <= 'z') {
        sym.push_back(std::string{c, d});
        g.erase(0, 2);
      } else {
        sym.push_back(std::string{c, ' '});
        g.erase(0, 1);
      }
      text.push_back("1");
    }
  }
  for (const auto& t : text) amt.push_back(read_number(t));
}

}  // namespace

void Parse_Chemical_Formula(const std::string& formula, std::vector<std::string>& symbols,
                            std::vector<float>& amounts, int capacity, int* n_entries, int* n_species,
                            std::ostream* out) {
  // Words split at "(" and ")", left-adjusted.
  std::vector<std::string> words;
  int m = 0;
  Parse_Words(formula, "()", words, m, static_cast<std::size_t>(std::max(capacity, 0)), 40);
  // m counts words, not elements. A negative capacity also ends here, which keeps the casts below
  // valid.
  if (m > capacity) {
    if (out) *out << " Formula is too long! Limited to " << fortran_io::write_I(capacity, 3) << " elements\n";
    return;
  }
  words.resize(static_cast<std::size_t>(m));
  std::vector<std::string> sym;
  std::vector<float> amt;
  std::size_t group = 0;
  for (std::size_t t = 0; t < words.size(); ++t) {
    std::string w = words[t];
    while (!w.empty() && w.back() == ' ') w.pop_back();
    if (w.empty()) continue;
    if (is_num(w[0])) {
      const float f = read_number(w);
      // Ca(OH)2 gives the words Ca, OH and 2. The last group then has two entries, so O and H
      // become 2 and Ca stays 1.
      for (std::size_t e = amt.size() - group; e < amt.size(); ++e) amt[e] *= f;
      continue;
    }
    const std::size_t before = sym.size();
    parse_group(w, sym, amt, static_cast<std::size_t>(capacity));
    group = sym.size() - before;
  }
  // Entries past the caller's capacity are dropped.
  const std::size_t n = std::min(sym.size(), static_cast<std::size_t>(capacity));
  // The vectors only grow, so old entries may follow the first n; n_entries tells where to stop.
  if (symbols.size() < n) symbols.resize(n);
  if (amounts.size() < n) amounts.resize(n);
  for (std::size_t e = 0; e < n; ++e) {
    symbols[e] = sym[e];
    amounts[e] = amt[e];
  }
  if (n_entries) *n_entries = static_cast<int>(n);
  if (n_species) {
    std::vector<std::string> seen;
    for (std::size_t e = 0; e < n; ++e) {
      bool found = false;
      // CH3COOH gives six entries but three species.
      for (const auto& s : seen) found = found || s == sym[e];
      if (!found) seen.push_back(sym[e]);
    }
    *n_species = static_cast<int>(seen.size());
  }
}

}  // namespace Harvend
