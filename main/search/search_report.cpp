/*
 * Formats the result lines of a search and hands them to the sinks in s.Out: a screen callback and
 * two streams, the listing and the summary. A sink may be absent, and its lines are then dropped.
 * Screen and Files test for this, and the other functions write only through them. Solutions
 * reports one phase from top to bottom and calls Parameter_Block once for each position of the
 * list.
 */
#include "main/search/search_report.h"

#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Configuration_Search::Report {

namespace fio = fortran_io;

void Screen(Search& s, const std::string& line) {
  if (s.Out.Screen) s.Out.Screen(line);
}

void Files(Search& s, const std::string& line) {
  for (std::ostream* o : {s.Out.Listing, s.Out.Summary})
    if (o) *o << line << '\n';
}

void All(Search& s, const std::string& line, bool blank_around_files) {
  Screen(s, line);
  if (blank_around_files) Files(s, "");
  Files(s, line);
  if (blank_around_files) Files(s, "");
}

void Blank(Search& s) { Screen(s, " "); }

void Parameter_Block(Search& s, const Phase_Search& p, const std::vector<const std::vector<float>*>& rows, bool on_screen) {
  const std::size_t n = p.Pars.size();
  // No parameters means no output, not even the rows; eleven give blocks of eight and three.
  for (std::size_t b = 0; b < n; b += 8) {
    std::string names = "  ", numbers = "  ";
    for (std::size_t j = b; j < std::min(n, b + 8); ++j) {
      // A blank and eight characters match the nine columns of the numbers and values below.
      names += " " + text::fit(p.Pars[j].Name, 8);
      numbers += fio::write_I(p.Pars[j].Number, 9);
    }
    std::vector<std::string> lines{names, numbers};
    for (const auto* r : rows) {
      std::string l = "  ";
      // A row shorter than the parameter list shows 0.0000 for its missing values; the row
      // pointers themselves must not be null.
      for (std::size_t j = b; j < std::min(n, b + 8); ++j) l += fio::write_F(j < r->size() ? (*r)[j] : 0.0f, 9, 4);
      lines.push_back(l);
    }
    for (const auto& l : lines) {
      if (on_screen) Screen(s, l);
      Files(s, l);
    }
  }
}

void Solutions(Search& s, const Phase_Search& p, const std::string& head, const std::string& label) {
  Blank(s);
  Screen(s, head + fio::write_I(p.Phase, 3));
  Files(s, "");
  Files(s, "     " + head + fio::write_I(p.Phase, 3));
  Files(s, "");
  std::string l = " -> Configuration parameters (       reflections):";
  // Index 30 follows the parenthesis, and six of the seven blanks are replaced: 50 gives "(    50
  // reflections)".
  l.replace(30, 6, fio::write_I(p.Num_Ref, 6));
  Screen(s, l);
  Files(s, l);
  Files(s, "");
  // Every position of the list; one no configuration reached keeps its
  // starting cost.
  for (int k = 1; k <= static_cast<int>(p.List.Cost.size()); ++k) {
    const auto q = static_cast<std::size_t>(k - 1);
    const std::string sol = " Sol#:" + fio::write_I(k, 2) + " " + text::rtrim(label) + ": " +
                            fio::write_F(p.List.Cost[q], 8, 3) + " :: ";
    Screen(s, "   " + sol);
    Files(s, "");
    Files(s, sol);
    Parameter_Block(s, p, {&p.List.Values[q]}, true);
  }
  All(s, " => Cost of the best configuration on all" + fio::write_I(p.Count, 6) + " reflections: " +
             fio::write_F(p.Final_Cost, 10, 4));
  // A time of zero gives a rate of 0.0 in place of a division by zero.
  All(s, " => Evaluations:" + fio::write_I(p.Evaluations, 12) + "   Time (s):" + fio::write_F(p.Seconds, 10, 3) +
             "   Evaluations per second:" +
             fio::write_F(p.Seconds > 0.0 ? static_cast<double>(p.Evaluations) / p.Seconds : 0.0, 12, 1));
}

}  // namespace Configuration_Search::Report
