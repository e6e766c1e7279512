// The plot graphics file (".pgf"): the plot's settings, then every plotted
// pattern with its style and points, written as "# KEYWORD : value" lines
// and read back into the same plot without the data files.  The reader also
// takes the shorter files of the main program (two-value ranges, six frame
// values, "FILE NAME" pattern lines).
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// kind "last": "last.pgf" in the program directory, no dialog and no
// message; "save": the name asked for (".PGF" added to a name without a
// dot).  False when nothing was written.
bool save_as_pgf(Cardomex& c, const std::string& kind);
// The plot text of a graphics file, as save_as_pgf writes it.
std::string pgf_text(Cardomex& c);

// Reads `current_file` into a plot that the caller has reset; sets
// `data_read_ok`.  A failure names the file, the line and what was wrong.
void lecture_fichier_pgf(Cardomex& c, const std::string& kind = "PGF");

}  // namespace cardomex
