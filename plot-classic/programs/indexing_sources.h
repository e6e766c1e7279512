// The peak list that the input files of the indexing and cell-search
// programs (marbix06, TREOR, ITO, McMaille, habrinel, qorvex) are written
// from, and the menu's tests before any of those files is made.
//
// Two flags of the run choose the list:
//   peak_list_on and peak_list_auto: the automatic peak search (position,
//     intensity and background of each peak);
//   peak_list_on alone: the points selected with the mouse (position and
//     intensity of each point);
//   peak_list_on clear: the peaks marked for profile fitting, with the
//     values of the last fit (position only): those of the constant-
//     wavelength fit, or of the time-of-flight fit on time-of-flight data.
// Positions are kept in the x space they were found in; nothing is shifted
// or converted.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

enum class Peak_Source { search, selection, fit };

struct Peak_List {
  Peak_Source source = Peak_Source::fit;
  // intensity is empty for the fit's peaks, background for all but the search.
  std::vector<float> position, intensity, background;

  Peak_List() = default;
  // (position, intensity) pairs are a point selection.
  Peak_List(const std::vector<std::pair<float, float>>& pairs);
  Peak_List(std::initializer_list<std::pair<float, float>> pairs);

  std::size_t size() const { return position.size(); }
  bool empty() const { return position.empty(); }
  // Values a peak carries: 3 for the search, 2 for a selection, 1 for a fit.
  int columns() const;
};

Peak_Source peak_source(const Cardomex& c);
Peak_List current_peak_list(const Cardomex& c);
// The name, without folder, of the data file the files are named after and
// that they record: the file read (the curves of a profile file carry
// their label as short name), else the short name.
std::string data_file_name(const Pattern& p);
// One line per peak, each value after two blanks in F15.5 (the layout of
// the marbix06 and TREOR files).
std::string peak_lines(const Peak_List& peaks);

// The file kinds of the "Save points for ..." commands.
enum class Indexing_File { marbix, treor, ito, mcmaille, habrinel, qorvex };
// The refusals before the file's dialog (no peak at all, too few for ITO and
// McMaille, McMaille off 2theta): false after the box.
bool peaks_for_indexing(Cardomex& c, Indexing_File kind);
// Before the marbix06 file: the search's background.xy kept beside the data
// file as NAME_background.xy (the name cut at its first dot).
void keep_search_background(Cardomex& c);

}  // namespace cardomex
