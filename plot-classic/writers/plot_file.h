// The plot graphics file (".pgf"): the plot's settings, then every plotted
// pattern with its style and points, written as "# KEYWORD : value" lines
// and read back into the same plot without the data files.  The reader also
// takes the shorter files of the main program (two-value ranges, six frame
// values, "FILE NAME" pattern lines).
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// kind "last": "last.pgf" in the program directory, no dialog and no
// message; "save": the name asked for (".PGF" added to a name without a
// dot); "PRF_template": a template of the plot's settings and pattern
// styles, without data (".TPL" added to a name without a dot).  False when
// nothing was written.
bool save_as_pgf(Cardomex& c, const std::string& kind);
// The plot text of a graphics file (a template with `tpl`), as save_as_pgf
// writes it.
std::string pgf_text(Cardomex& c, bool tpl = false);

// Reads `current_file` into a plot that the caller has reset; sets
// `data_read_ok`.  A failure names the file, the line and what was wrong.
// Kind "TPL" reads the template `prf_template_file` onto the plot held: the
// settings and the styles of the profile curves change; the patterns, their
// x variable, the plot range, the legend texts and the intensity scale of the
// data do not (the scale word is left in `template_y_scale` for the caller
// to apply).
void lecture_fichier_pgf(Cardomex& c, const std::string& kind = "PGF");

// The text-font block: kind "set" for the settings file (after a blank
// line), "pgf" for a graphics file, any other for the plot file.
void write_text_fonts(const Cardomex& c, const std::string& kind, std::vector<std::string>& lines);

// The plot file (".cdmx"): the plot's look and the list of its data files
// with their format, drawing attributes, title, scale factors and offsets.
// Names with blanks are quoted, and a data file outside the plot file's
// folder is recorded relative to it.
bool save_as_cdmx(Cardomex& c);
struct Cdmx_File {
  std::string name, path, title;
  int format = 0;
  Plot_Style style;
  float mult_x = 1, mult_y = 1, offset_x = 0, offset_y = 0;
};
// Reads `cdmx_file_name` into the settings of a reset plot and the list of
// its files; false with `context` naming the line that failed.
bool lecture_fichier_cdmx(Cardomex& c, std::vector<Cdmx_File>& files, std::string& context);
// The menu's "open .cdmx file": the file chosen, read, and every data file
// it lists read again with its attributes.
void open_cdmx_file(Cardomex& c);

}  // namespace cardomex
