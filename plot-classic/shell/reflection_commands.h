// The reflection commands of the Text menu: a reflection file opened and its
// labels drawn; the list of the reflections' positions in every x space.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// A reflection file chosen in a selector, read and drawn.
void open_reflections_file(Cardomex& c);
// "reflections_positions.lst" in the working directory (replaced whole) and
// shown in a window; single-crystal, Rietan and Jana data are refused with a
// message and the file keeps its header only.
void display_liste_reflexions(Cardomex& c);
// The text of that list: its header and one line a reflection seen on the
// plot; `refusal` the message when the data are refused.
std::string reflections_positions_text(const Cardomex& c, std::string& refusal);
// Ids 800 and 802; false for other ids.
bool reflection_command(Cardomex& c, int id);

}  // namespace cardomex
