// The molecular-weight calculator: element symbols and counts asked one by
// one in a text window of its own, then the table of atomic weights and
// percentages, the formula and the weight.  Atomic weights are the
// library's element table.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/crystal/chem_tables/chem_tables.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

namespace {

namespace CT = TELK_Scattering_Chemical_Tables;
using fortran_io::write_F;
using fortran_io::write_I;

std::string right(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// One answer; false when the window went away (the dialogue ends).
bool ask(int w, const std::string& question, std::string& answer) {
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, question);
  return rwkit::read_scroll_line(w, answer) == 0;
}

// A number that is asked again until it reads and is above zero; false
// when the window went away.
bool ask_count(int w, int i, float& count) {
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

}  // namespace

bool element_weight(const std::string& label, float& weight) {
  if (CT::Chem_Info.empty()) CT::Set_Chem_Info();
  const std::string want = u_case(trim(label));
  if (want.empty() || want.size() > 2) return false;
  for (const CT::Chem_Info_Type& e : CT::Chem_Info) {
    // the elements and deuterium; not the zero scatterer nor boron-11
    const std::string symbol = trim(e.Symbol);
    if (symbol == "ZE" || symbol == "BS") continue;
    if (symbol == want) {
      weight = e.Atomic_Mass;
      return true;
    }
  }
  return false;
}

void molecular_formula(std::vector<Weight_Row>& rows, std::string& formula, double& weight) {
  formula.clear();
  weight = 0;
  double atoms = 0;
  for (const Weight_Row& r : rows) {
    weight += double(r.count) * r.weight;
    atoms += r.count;
    formula += r.label;
    const long n = static_cast<long>(r.count);
    if (n < 1000) formula += std::to_string(n);
  }
  for (Weight_Row& r : rows) {
    r.weight_percent = static_cast<float>(double(r.count) * r.weight * 100.0 / weight);
    r.atomic_percent = static_cast<float>(double(r.count) * 100.0 / atoms);
  }
}

void molecular_weight(Cardomex& c) {
  if (c.weight_window && rwkit::window_exists(c.weight_window)) rwkit::destroy_window(c.weight_window);
  const int w = c.weight_window = rwkit::create_window("Molecular weight calculation:", 0.3, 0.1, 0.45, 0.6, {},
                                                       rwkit::load_icon("cardomex_icon"),
                                                       rwkit::select_font("courier", 9));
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
      if (!items.empty()) label = u_case(items[0].substr(0, 4));
    }
    Weight_Row r;
    if (!ask_count(w, i, r.count)) return;
    if (!element_weight(label, r.weight)) {
      rwkit::write_scroll_line(w, "");
      rwkit::write_scroll_line(w, " >>> incorrect atomic symbol !!");
      rwkit::write_scroll_line(w, " Press [return] key to continue");
      std::string a;
      if (rwkit::read_scroll_line(w, a) == 0) close();
      return;
    }
    if (label.size() == 2) label[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[1])));
    r.label = label;
    rows.push_back(r);
  }
  std::string formula;
  double weight = 0;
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
  rwkit::write_scroll_line(w, " >> Molecular formula   :  " + right(formula, 22));
  rwkit::write_scroll_line(w, " >> Molecular weight (g):  " + write_F(weight, 22, 2));
  rwkit::write_scroll_line(w, "");
  rwkit::write_scroll_line(w, "   Press [return] key to exit");
  std::string a;
  if (rwkit::read_scroll_line(w, a) == 0) close();
}

}  // namespace cardomex
