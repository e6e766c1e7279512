// cardomex's Rietveld plot options and micro-structure plots: the switches
// of a profile plot (excluded regions plotted or not, reflection marks in the
// colour of their phase, the y = x line of an F2calc = F2obs plot), the PRF
// templates (a graphics file of styles saved from one profile plot and
// applied to another), and a micro-structure plot turned between its
// Williamson-Hall and average size-strain forms and saved as a .WHP or .ASS
// file.
//
// A .WHP or .ASS file: comment lines ("!"), then one point a line, x and y
// with 2(2X,F12.5), followed by 5X and h, k, l (3I3) when the points carry
// reflection labels; the points are written from the last to the first.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The menu commands of this file: true when `id` was one of them.
bool rietveld_options_command(Cardomex& c, int id);
// Greys or enables the items of these commands for the plot shown.
void rietveld_options_menus(Cardomex& c);

// The kind of micro-structure plot shown: 1 Williamson-Hall, 2 average
// size-strain, 0 no micro-structure plot.
int micro_structure_kind(const Cardomex& c);
// Every loaded pattern converted in place and the legends set; false, with
// nothing changed and `why` naming the point, when a point has no image
// (x = 0, or a negative y for the size-strain form).
bool change_from_whp_to_ass(Cardomex& c, std::string& why);
bool change_from_ass_to_whp(Cardomex& c, std::string& why);
// The text of a .WHP (`whp`) or .ASS file of pattern p (from 1).
std::string mic_file_text(const Cardomex& c, int p, bool whp);
// The shown micro-structure pattern saved in the file the user names.
void save_as_mic_file(Cardomex& c);

}  // namespace cardomex
