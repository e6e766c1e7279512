// What the PostScript and HP-GL plots take alike from the plot state (the
// screen takes its error bars from here too).
#pragma once

#include <utility>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The patterns (from 1) in the order the screen draws them.
std::vector<int> drawing_order(const Cardomex& c);
// The patterns (from 1) given error bars, each with the pattern whose
// standard deviations its bars take: with the sigma arrays kept, every
// pattern of the drawing order with its own; else the last one only, with
// those of pattern 1.  Patterns shown and carrying sigmas only.
std::vector<std::pair<int, int>> error_bar_patterns(const Cardomex& c);
// Point i (from 0) of pattern k (from 1) is left out: in an excluded region
// while the regions apply, else, on a profile plot, where the observed and
// calculated profiles both are zero.
bool plot_point_hidden(const Cardomex& c, int k, int i);
// Offsets of the major graduations 0..n along an axis `extent` long: equal
// divisions when the frame spans first to last graduation, else by value.
std::vector<float> graduation_offsets(const Axis_Graduations& g, float extent);
// The list of the plotted files is written on the plot.
bool file_names_shown(const Cardomex& c);
// The diagonal y = x of an F2calc = F2obs plot is drawn.
bool y_equals_x_line(const Cardomex& c);

}  // namespace cardomex
