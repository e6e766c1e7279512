// The File menu's save items that hand over to the export writers: the XY,
// instrument-format-0, multicolumn (XYN) and XYY files, the PostScript and
// HP-GL pictures of the plot.  Each asks for its
// limits or columns in its dialog and for the name where the layout says so.
#pragma once

#include <string>
#include <vector>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// True when `id` is one of these items (it has then been carried out).
bool save_menu_command(Cardomex& c, int id);

// The plot on screen as a PostScript file (".EPS" encapsulated, else one
// page): mode "" asks for the name, "CMD" takes it from the current data
// file.  False when nothing was written.
bool create_postscript_file(Cardomex& c, const std::string& mode);
// The plot as an HP-GL file, its name asked for.
bool create_hpgl_file(Cardomex& c);
// The command files' PostScript keywords: the plot redrawn, then written.
bool postscript_keyword(Cardomex& c);

// The points picked on the plot offered for saving (Yes/No), then appended
// as a block to the file chosen: background points (".BGR"; cancelling the
// selector keeps them pending) and selected points with their d, Q and
// sinTheta/lambda (".PIC").  Nothing when no point is pending.
void save_background_points(Cardomex& c);
void save_selected_points(Cardomex& c);

// What the point files share: the save selector (the name proposed is
// `last`, which takes the choice; `ext` appended to a name without a dot;
// the folder becomes the working directory), empty when cancelled; and a
// block added after the earlier blocks of a file, written whole (a box
// says why it could not be).
std::string choose_point_file(Cardomex& c, std::string& last, const rwkit::FileFilter& filter, const char* ext);
bool append_block(Cardomex& c, const std::string& path, const std::vector<std::string>& block);

}  // namespace cardomex
