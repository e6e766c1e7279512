// The line tools of the settings reader and the sections of cardomex.set
// beside the plot's own: the older option sections and the further option
// keys, screen size, peak-search thresholds, fit-file styles, 3-D plot
// options, resolution parameters and IRF file, intrinsic profile, data-file
// extensions and the single-crystal command-line values.
//
// Lines are cut to 132 characters; a section is found by its search text
// anywhere in a line, case ignored.  A line that does not read is named in
// `settings_problems` (file, line, section) and its section takes defaults.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex::set_detail {

struct Set_File {
  std::vector<std::string> lines;  // cut to 132 characters
  bool exists = false;
};

Set_File load(const std::string& path);
// Index of the line after the first line holding `search` (case ignored);
// -1 when absent or when that line is a comment.
int find_section(const Set_File& f, const std::string& search);
// Reals of a line, all fields of it; false unless exactly `n` (n > 0) or at
// least one (n == 0) read.
bool reals(const std::string& line, std::vector<float>& out, int n);
// The first n values of a line read free-form; what follows is not looked at.
bool first_reals(const std::string& line, std::vector<float>& out, int n);
// A counted line: as many reals as it has blank-separated columns; false on
// an empty line, a value that does not read, or not n values (n > 0).
bool counted_reals(const std::string& line, std::vector<float>& out, int n);
bool has_line(const Set_File& f, int k);
// The text of lines k on, joined, up to the first that brings n free-form
// items (blank lines are passed over, as free-form input does).
std::string free_form_text(const Set_File& f, int k, std::size_t n);
// One plot-style record, numeric form or text form.
bool read_style(const std::string& line, Plot_Style& s);
std::string style_line(int n, const Plot_Style& s);
void settings_problem(Cardomex& c, const std::string& path, int k, const std::string& section, const std::string& what);
// A line the column counter refuses (a "-NaN" field): its warning shown,
// and true; the line is then not usable.
bool nan_field(Cardomex& c, const std::string& line);

// "LOG FILE", "HELP FILES", "SIGMA ARRAYS": the older forms of three options
// (read before "[OPTIONS]", which can switch them on as well).
void read_older_options(Cardomex& c, const Set_File& f);
// Defaults of the further keys of "[OPTIONS]".
void further_option_defaults(Cardomex& c);
// One line of "[OPTIONS]", lower case without blanks; true when it is one of
// the further keys.
bool further_option(Cardomex& c, const std::string& stripped);
// The sections read after the plot's own (screen, thresholds, fit-file
// styles, 3-D options, resolution, IRF, intrinsic profile, extensions,
// single-crystal values); `report`: an IRF file that is not there is named.
void read_further_sections(Cardomex& c, const Set_File& f, const std::string& path, bool report);

// The writer's lines, section by section.
std::vector<std::string> option_lines(const Cardomex& c);
std::vector<std::string> screen_and_threshold_lines(const Cardomex& c);  // after the shifts: their last two keys too
std::vector<std::string> xrf_and_3d_lines(const Cardomex& c);
std::vector<std::string> resolution_lines(const Cardomex& c);  // resolution, IRF, intrinsic profile, extensions
std::vector<std::string> single_crystal_lines(const Cardomex& c);

}  // namespace cardomex::set_detail

namespace cardomex {

// A colour line of the settings: the value after its ":" as an integer, else
// as a colour text; ok 0 when it is neither, colour and ok unchanged when it
// is empty. The caller sets ok to 1.
void read_color(const std::string& line, int& colour, int& ok);
// The settings after the screen colours: text colours, legend positions,
// fonts, the further sections and the outside programs (`exists`: the
// settings file is there), then cardomex.dir; `exists` then tells whether
// cardomex.dir is there.
void read_cardomex_set_suite(Cardomex& c, const set_detail::Set_File& f, bool report, int& exists);

}  // namespace cardomex
