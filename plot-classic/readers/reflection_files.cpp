// Reflection files: positions with a label each.
#include "plot-classic/readers/reflection_files.h"

#include <algorithm>
#include <fstream>

#include "platform/os.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

bool parse_reflections(const std::vector<std::string>& lines, std::size_t first, std::vector<Reflection_Line>& out,
                       std::size_t& bad_line, std::string& why) {
  out.clear();
  for (std::size_t k = first; k < lines.size(); ++k) {
    std::string l = lines[k].substr(0, 132);
    std::replace(l.begin(), l.end(), '\t', ' ');
    l = trim(l);
    if (l.empty()) continue;
    const auto blank = l.find(' ');
    Reflection_Line r;
    if (!read_real(l.substr(0, blank), r.x)) {
      bad_line = k + 1;
      why = "the position \"" + l.substr(0, blank) + "\" is not a number";
      return false;
    }
    if (blank != std::string::npos) r.label = trim(l.substr(blank));
    out.push_back(std::move(r));
  }
  return true;
}

void read_reflections_file(Cardomex& c) {
  const std::string file = trim(c.current_file);
  c.data_read_ok = false;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    message(c, "! ERROR OPENING THE " + file + " FILE !", "Cardomex message: ");
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  if (in.bad()) {
    // an input error: the box titled by the line last read, its text blank
    gestion_des_erreurs(c, 1, lines.empty() ? std::string() : lines.back().substr(0, 132), " ");
    return;
  }
  // the comment lines of the head are skipped, not decoded: a wavelength
  // named there is not the plotted patterns'
  std::size_t first = 0;
  while (first < lines.size() && is_comment_line(lines[first])) ++first;
  // nothing after the comments: the notice, and an empty list
  if (first >= lines.size()) message(c, file + " file contains no data !!", "Cardomex message: ");
  std::vector<Reflection_Line> refl;
  std::size_t bad = 0;
  std::string why;
  if (!parse_reflections(lines, first, refl, bad, why)) {
    message(c, "! " + platform::file_name_part(file) + ", line " + std::to_string(bad) + ": " + why + " !",
            "Cardomex message: ERROR in file " + trim(lines[bad - 1]));
    return;
  }
  // the positions have room for Max_Points, the labels for Max_Refl
  const std::size_t room = static_cast<std::size_t>(std::max(0, std::min(c.max_points, c.max_refl)));
  if (refl.size() > room) {
    message(c, "! " + platform::file_name_part(file) + " lists " + std::to_string(refl.size()) +
                   " reflections: the first " + std::to_string(room) +
                   " are kept; increase MaxRefl and MaxPoints in \"cardomex.set\" to keep them all !",
            "Cardomex message: ");
    refl.resize(room);
  }
  c.reflection_file_x.clear(), c.reflection_file_labels.clear();
  for (const Reflection_Line& r : refl) c.reflection_file_x.push_back(r.x), c.reflection_file_labels.push_back(r.label);
  c.reflections_file_read = true;
  c.data_read_ok = true;
  // the labels shown as the texts of the plot, without the positions
  c.dlg.write_positions = false;
  c.dlg.write_indices = true;
  c.dlg.reflexion_comments = true;
}

}  // namespace cardomex
