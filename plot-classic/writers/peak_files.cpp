// The peak files of the automatic peak search (".APS", ".PRN").
#include "plot-classic/writers/peak_files.h"

#include <algorithm>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/writers/save_menu.h"

namespace cardomex {

namespace {

using fortran_io::write_F;

const std::string ten(10, ' ');

// (10X,3(2X,F15.5))
std::string peak_line(float position, float intensity, float background) {
  return ten + "  " + write_F(position, 15, 5) + "  " + write_F(intensity, 15, 5) + "  " + write_F(background, 15, 5);
}

}  // namespace

// Builds the block, adds it to the file chosen and repeats the peaks in the log. `prn_output`
// chooses the layout and the proposed extension, so the caller sets it beforehand.
void save_peak_search_results(Cardomex& c) {
  const bool prn = c.prn_output;
  const rwkit::FileFilter filter = prn ? rwkit::FileFilter{"Save results of peak search (*.PRN)", "*.PRN"}
                                       : rwkit::FileFilter{"Save results of peak search (*.APS)", "*.APS"};
  const std::string path = choose_point_file(c, c.peak_results_file, filter, prn ? ".prn" : ".aps");
  if (path.empty()) return;
  const Calc_State& s = c.calc;
  // The three lists are read side by side, so the shortest sets the number of peaks.
  const std::size_t n = std::min({s.position_pic.size(), s.intensite_pic.size(), s.background_pic.size()});
  std::vector<std::string> b;
  if (!prn) {
    // Pattern numbers start at 1; the clamp gives 1 when no pattern is held.
    const int shown = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
    b = {"! data file: " + text::rtrim(c.pat[static_cast<std::size_t>(shown - 1)].file.short_name),
         "! Results of the automatic peaks search:  position   intensity    background", "!" + std::string(76, '-')};
  }
  // The log has a heading of its own, so only the lines after the file's heading are repeated
  // there; the .PRN layout has none and `head` is 0.
  const std::size_t head = b.size();
  for (std::size_t i = 0; i < n; ++i) b.push_back(peak_line(s.position_pic[i], s.intensite_pic[i], s.background_pic[i]));
  if (!append_block(c, path, b)) return;
  if (!prn) {
    box::log(c, ten + "! " + trim(c.selected_short_name));
    box::log(c, ten + "! Results of the automatic peaks search:    position   intensity   background");
    box::log(c, ten + "!" + std::string(77, '-'));
  }
  for (std::size_t i = head; i < b.size(); ++i) box::log(c, b[i]);
}

bool peak_file_command(Cardomex& c, int id) {
  if (id == 403) {
    // The id is reported as handled even when there are no peaks to save, so the caller does not
    // look further.
    if (!c.calc.search_peaks_on) return true;
    box::log(c, "> Save results of automatic peak search :");
    save_peak_search_results(c);
    return true;
  }
  if (id == 404) {
    // The switch holds for this one save and is cleared below, or the next "Save peaks" would
    // write the .PRN layout.
    c.prn_output = true;
    if (c.calc.search_peaks_on) {
      box::log(c, "> Save results of automatic peak search in a .PRN file :");
      save_peak_search_results(c);
    }
    c.prn_output = false;
    return true;
  }
  return false;
}

}  // namespace cardomex
