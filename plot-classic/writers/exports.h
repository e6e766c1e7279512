// cardomex's single-pattern exports: the XY column file and the regular-step
// integer-count file of the main program's instrument format 0.  Both are
// written by the library's column writer, whole (a failed write leaves an
// earlier file as it was), under a name made from the data file's name, in
// the current directory from a command file and beside the data file from
// the menu.  The limits and switches that the export dialogs edit are
// parameters here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The fixed-point descriptor for intensities of the size of v ("F15.5" for 5000).
std::string get_yformat(float v);
// The columns written through the pattern-file writer, the header in the
// program's code page; false with a box naming the file.
bool write_or_tell(Cardomex& c, const std::string& name, const std::vector<std::string>& header,
                   std::string_view row_format, const std::vector<std::vector<fortran_io::Value>>& rows);
bool write_or_tell(Cardomex& c, const std::string& name, const std::vector<std::string>& header,
                   const std::vector<std::string>& row_formats,
                   const std::vector<std::vector<fortran_io::Value>>& rows);

// The name part of a data file split at its last "." (stem empty and the
// extension the whole name when it has none); folders never take part.
void stem_and_extension(const std::string& path, std::string& stem, std::string& extension);

struct Xy_Export {
  std::string keyword;     // "SUBSTRACT": the difference of patterns 1 and 2
  float factor = 1.0f;     // intensity factor
  float xmin = 0, xmax = 0;
  bool header = true;      // "Write header"
  bool save_esd = false;   // "Save esd's"
  bool cmd = true;         // from a command file: no box at the end
  std::string folder;      // where the file goes (empty: the current directory)
  int pattern = 0;         // the pattern written (0: `selected_pattern`)
  std::string path;        // the file chosen in a selector (empty: the name made from the data file)
};
// Writes pattern `pattern` or `selected_pattern`; the name written, or empty after a message.
std::string save_as_xy_file(Cardomex& c, const Xy_Export& e);

struct Instrm0_Export {
  float xmin = 0, xmax = 0, step = 0;
  bool checkcell = false;  // four blank lines in place of the header
  bool cmd = true;
  std::string folder;      // where the file goes (empty: the current directory)
};
// Command-file form: the whole pattern on its own step.
Instrm0_Export instrm0_from_data(const Cardomex& c);
std::string save_as_instrm_0_file(Cardomex& c, const Instrm0_Export& e);

// Multi-pattern column files.  The choices of the column dialogs are
// parameters: one switch per pattern (from 1), and the plot's X range.
struct Columns_Export {
  std::string path;           // the file chosen in the save dialog
  std::vector<bool> x, y;     // XYN: X and Y columns chosen; XYY: y only
  float xmin = -3.4e38f, xmax = 3.4e38f;
};
// Side by side, row i holding point i of every chosen pattern (".XYN").
bool save_as_multi_file(Cardomex& c, const Columns_Export& e);
// One X column and a Y column a pattern, TAB-separated (".XYY"), read back
// by the XYY reader.
bool save_as_xyy_file(Cardomex& c, const Columns_Export& e);

// The description of a data format ("12. CPI (Xrays)"), else its number.
std::string format_description(int format);

// Keyword-file entries: the keyword's items; false after a message.
bool save_xy_keyword(Cardomex& c, const std::vector<std::string>& items, float& xmin, float& xmax);
bool save_instrm0_keyword(Cardomex& c);

}  // namespace cardomex
