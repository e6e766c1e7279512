// Buffer files (.buf): the list of the data files that make up one plot.
// Header lines ("!", "#", "-" comments, "COMMENT ..." and "TITLE ..." giving
// the plot's title), then one name a line, relative to the working folder,
// up to an empty line, a "-" line or Max_Patterns names.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Reads `current_file` into the records of patterns 1 .. m; sets
// `nb_selected_patterns` = m, `file_list_mode` and `data_read_ok`.
void lecture_fichier_tampon(Cardomex& c);
// Reads every listed file with format `current_format`; the first failure
// stops the list and leaves no pattern.  `file_list_mode` is cleared.
// With `log_names` each name goes to the log (when it is on) before its read.
void read_listed_files(Cardomex& c, bool log_names = false);

}  // namespace cardomex
