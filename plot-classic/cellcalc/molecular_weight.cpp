// The molecular-weight calculator: element symbols and counts asked one by
// one in a text window of its own, then the table of atomic weights and
// percentages, the formula and the weight.  Atomic weights are the
// calculator's own table (weight_module), not the library's.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// Right-aligns s in w columns; a longer text is returned uncut, so it pushes the rest of its line
// to the right.
std::string right(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// One answer; false when the window went away (the dialogue ends).
bool ask(int w, const std::string& question, std::string& answer) {
  // A nonzero result from the read is taken as the window being gone, so after a false the callers
  // return without writing to it or destroying it.
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, question);
  return rwkit::read_scroll_line(w, answer) == 0;
}

// A number that is asked again until it reads and is above zero; false
// when the window went away.
bool ask_count(int w, int i, float& count) {
  // Only the first item of the answer is read. An empty answer, zero or a negative number asks
  // again without a message; text that is no number gets one first.
  for (;;) {
    std::string a;
    if (!ask(w, "  > Enter number of atoms (integer value) for atom type #" + write_I(i, 2) + ":", a)) return false;
    const auto items = free_items(a);
    if (items.empty()) continue;
    if (!read_real(items[0], count)) {
      rwkit::write_scroll_line(w, " >>> " + trim(a) + " is not a number");
      continue;
    }
    if (count > 0) return true;
  }
}

struct Element {
  const char* element_symbol;  // upper case
  float element_weight;        // g/mol
};
// Elements 1 to 103 by atomic number, then deuterium.
constexpr Element weight_module[] = {
    {"H", 1.0079f}, {"HE", 4.0026f}, {"LI", 6.941f}, {"BE", 9.01218f}, {"B", 10.81f}, {"C", 12.011f},
    {"N", 14.0067f}, {"O", 15.9994f}, {"F", 18.998404f}, {"NE", 20.179f}, {"NA", 22.98977f}, {"MG", 24.305f},
    {"AL", 26.98154f}, {"SI", 28.0855f}, {"P", 30.97376f}, {"S", 32.06f}, {"CL", 35.453f}, {"AR", 39.9484f},
    {"K", 39.0983f}, {"CA", 40.08f}, {"SC", 44.9559f}, {"TI", 47.905f}, {"V", 50.9415f}, {"CR", 51.996f},
    {"MN", 54.938f}, {"FE", 55.847f}, {"CO", 58.9332f}, {"NI", 58.7f}, {"CU", 63.546f}, {"ZN", 65.38f},
    {"GA", 69.72f}, {"GE", 72.59f}, {"AS", 74.9216f}, {"SE", 78.96f}, {"BR", 79.904f}, {"KR", 83.8f},
    {"RB", 85.4678f}, {"SR", 87.62f}, {"Y", 88.9059f}, {"ZR", 91.22f}, {"NB", 92.9064f}, {"MO", 95.94f},
    {"TC", 98.0f}, {"RU", 101.07f}, {"RH", 102.9055f}, {"PD", 106.4f}, {"AG", 107.868f}, {"CD", 112.41f},
    {"IN", 114.82f}, {"SN", 118.69f}, {"SB", 121.75f}, {"TE", 127.6f}, {"I", 126.9045f}, {"XE", 131.3f},
    {"CS", 132.9024f}, {"BA", 137.33f}, {"LA", 138.9055f}, {"CE", 140.12f}, {"PR", 140.9077f}, {"ND", 144.24f},
    {"PM", 145.0f}, {"SM", 150.4f}, {"EU", 151.96f}, {"GD", 157.25f}, {"TB", 158.9254f}, {"DY", 162.5f},
    {"HO", 164.9304f}, {"ER", 167.26f}, {"TM", 168.9342f}, {"YB", 173.04f}, {"LU", 174.967f}, {"HF", 178.49f},
    {"TA", 180.9479f}, {"W", 183.85f}, {"RE", 186.207f}, {"OS", 190.2f}, {"IR", 192.22f}, {"PT", 195.09f},
    {"AU", 196.9665f}, {"HG", 200.59f}, {"TL", 204.37f}, {"PB", 207.2f}, {"BI", 208.9804f}, {"PO", 209.0f},
    {"AT", 210.0f}, {"RN", 222.0f}, {"FR", 223.0f}, {"RA", 226.0f}, {"AC", 227.0278f}, {"TH", 232.0381f},
    {"PA", 231.0359f}, {"U", 238.029f}, {"NP", 237.0482f}, {"PU", 244.0f}, {"AM", 243.0f}, {"CM", 247.0f},
    {"BK", 247.0f}, {"CF", 251.0f}, {"ES", 252.0f}, {"FM", 257.0f}, {"MD", 258.0f}, {"NO", 259.0f}, {"LW", 260.0f},
    {"D", 2.0158f}};

}  // namespace

// Builds a fresh copy of the table on each call; element_weight keeps one for its lookups.
std::vector<std::pair<std::string, float>> definition_data() {
  std::vector<std::pair<std::string, float>> table;
  for (const Element& e : weight_module) table.emplace_back(e.element_symbol, e.element_weight);
  return table;
}

// The table is built at the first call and kept. The label is trimmed and put in upper case to
// match it, so "fe" finds "FE" and 55.847. When nothing matches, weight is left alone.
bool element_weight(const std::string& label, float& weight) {
  static const std::vector<std::pair<std::string, float>> table = definition_data();
  const std::string want = u_case(trim(label));
  for (const auto& [symbol, w] : table)
    if (want == symbol) {
      weight = w;
      return true;
    }
  return false;
}

// Two passes, since the percentages need the totals first. Both totals are divisors, so the rows
// must contain a positive count. For two H and one O, w is 18.0152: H gets 66.67 atomic percent
// and 11.19 weight percent.
void molecular_formula(std::vector<Weight_Row>& rows, std::string& formula, double& weight) {
  formula.clear();
  // in single precision, as the table's weights: H6O4 weighs 70.04
  float w = 0, atoms = 0;
  for (const Weight_Row& r : rows) {
    w += r.count * r.weight;
    atoms += r.count;
    formula += r.label;
    // A count of one is written as well, so water reads "H2O1". The number is cut to its whole
    // part here, while the sums above use the full count.
    if (r.count < 1000) formula += std::to_string(static_cast<long>(r.count));
  }
  for (Weight_Row& r : rows) {
    r.weight_percent = r.count * r.weight * 100.0f / w;
    r.atomic_percent = r.count * 100.0f / atoms;
  }
  weight = w;
}

void molecular_weight(Cardomex& c) {
  // One calculator window at a time. The stored number can outlive its window, because a failed
  // read returns without clearing it; hence the test that the window still exists before
  // destroying it.
  if (c.weight_window && rwkit::window_exists(c.weight_window)) rwkit::destroy_window(c.weight_window);
  const int w = c.weight_window = rwkit::create_window("Molecular weight calculation:", 0.3, 0.1, 0.45, 0.6, {},
                                                       rwkit::load_icon("cardomex_icon"),
                                                       rwkit::select_font("courier", 9));
  // For endings where the window is still open: it destroys the window and clears the stored
  // number together. Paths that follow a failed read return without it.
  const auto close = [&] {
    rwkit::destroy_window(w);
    c.weight_window = 0;
  };
  for (const char* line : {"     -----------------------------------------------", "            Molecular weight calculation",
                           "     -----------------------------------------------", "",
                           "   >> Enter number of different atoms in the molecule (max=10):"})
    rwkit::write_scroll_line(w, line);
  int n = 0;
  for (;;) {
    std::string a;
    if (rwkit::read_scroll_line(w, a) != 0) return;
    const auto items = free_items(a);
    // An empty answer to this first question ends the calculator, whereas later empty answers are
    // asked again.
    if (items.empty()) return close();
    if (read_int(items[0], n)) break;
    rwkit::write_scroll_line(w, " >>> " + trim(a) + " is not a number");
  }
  if (n == 0 || n > 10) return close();
  std::vector<Weight_Row> rows;
  for (int i = 1; i <= n; ++i) {
    std::string label;
    while (label.empty()) {
      std::string a;
      if (!ask(w, "  > Enter label for atom type #" + write_I(i, 2) + ":", a)) return;
      const auto items = free_items(a);
      // Upper case here lets the label match the table and gives the later respelling a known
      // form. At most four characters are kept; three or four letters match no element and end in
      // the error message.
      if (!items.empty()) label = u_case(items[0].substr(0, 4));
    }
    Weight_Row r;
    if (!ask_count(w, i, r.count)) return;
    // The symbol is looked up only after its count was given, so a wrong one is reported after
    // both questions and ends the whole calculation, dropping the rows entered so far.
    if (!element_weight(label, r.weight)) {
      rwkit::write_scroll_line(w, "");
      rwkit::write_scroll_line(w, " >>> incorrect atomic symbol !!");
      rwkit::write_scroll_line(w, " Press [return] key to continue");
      std::string a;
      // Waits for Return so that the message can be read; if the window vanished meanwhile, there
      // is nothing left to destroy.
      if (rwkit::read_scroll_line(w, a) == 0) close();
      return;
    }
    // Done after the lookup, for display: "FE" becomes "Fe", while one-letter symbols stay as they
    // are. The formula is joined from these labels.
    if (label.size() == 2) label[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[1])));
    r.label = label;
    rows.push_back(r);
  }
  std::string formula;
  double weight = 0;
  // Fills the percentages in rows, so it has to come before the table is printed.
  molecular_formula(rows, formula, weight);
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, "    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
  rwkit::write_scroll_line(w, "");
  for (const Weight_Row& r : rows)
    rwkit::write_scroll_line(w, right(r.label, 8) + std::string(10, ' ') + write_F(r.weight, 8, 4) + std::string(8, ' ') +
                                    write_F(r.count, 6, 2) + std::string(10, ' ') + write_F(r.atomic_percent, 6, 2) +
                                    std::string(10, ' ') + write_F(r.weight_percent, 6, 2));
  rwkit::write_scroll_line(w, "");
  // without trailing blanks: an empty formula ends the line at the colon
  rwkit::write_scroll_line(w, text::rtrim(" >> Molecular formula   :  " + right(formula, 22), " "));
  rwkit::write_scroll_line(w, " >> Molecular weight (g):  " + write_F(weight, 22, 2));
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, "   Press [return] key to exit");
  // Holds the results on screen until Return is pressed.
  std::string a;
  if (rwkit::read_scroll_line(w, a) == 0) close();
}

}  // namespace cardomex
