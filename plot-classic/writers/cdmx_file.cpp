// The plot file (".cdmx"): how the plot looks and which data files it
// shows; opening it reads those files again.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/rietveld_options.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// patterns() in the reader looks at the last eight characters of this line: the ending "offset_Y"
// tells it that nine items follow the colour on each curve line. With another ending it would read
// five items, and the factors and offsets would be passed over.
const char* const pattern_header =
    "  File_name              format   color       marker_type   marker_size     style  pen_width         title       "
    "           coef_mult_X    coef_mult_Y       offset_X       offset_Y";
// The order is that of the index k in colour_of. The reader finds the colours by position and
// skips each label up to its first colon, so a label may be reworded but not moved, and must hold
// no earlier colon.
const char* const colour_labels[9] = {"   main title             :  ", "   X legend               :  ",
                                      "   Y legend               :  ", "   X graduations          :  ",
                                      "   Y graduations          :  ", "   background screen color:  ",
                                      "   background text color  :  ", "   background plot color  :  ",
                                      "   plot frame color       :  "};

// One mapping from k (0 to 8) to the colour's place in c, returned by reference so that cdmx_text
// reads through it and colours_fonts_positions stores through it. Both sides keep the same order
// as long as they go through here.
int& colour_of(Cardomex& c, int k) {
  if (k < 5) return c.text_colors[static_cast<std::size_t>(k)];
  return k == 5 ? c.screen_color : k == 6 ? c.screen_text_color : k == 7 ? c.plot_area_color : c.frame_color;
}

// The order is X legend, Y legend, main title, file names. The writer's labels and the reader's
// defaults are arrays in this same order, so a change here has to be made in both.
std::array<float, 3>& position_of(Cardomex& c, int k) {
  return k == 0 ? c.x_legend_pos : k == 1 ? c.y_legend_pos : k == 2 ? c.title_pos : c.names_pos;
}

// k counts from 1, as pattern numbers do. A list shorter than the number of patterns is normal: a
// pattern without an entry gets the value "none".
float entry(const std::vector<float>& v, int k, float none) {
  return k >= 1 && k <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k - 1)] : none;
}

// A scale factor of pattern k; 1 where none was applied (0 is unset).
float scale_of(const std::vector<float>& v, int k) {
  const float f = entry(v, k, 1.0f);
  return f == 0.0f ? 1.0f : f;
}

// One free-format item: quoted when a blank, a comma or nothing would split it.
std::string item(const std::string& s) {
  return s.empty() || s.find_first_of(" ,\t'") != std::string::npos ? "\"" + s + "\"" : s;
}

// A pattern's title less its trailing blanks: its own leading blanks stay
// ahead of the item.
std::string title_field(const std::string& title) {
  // For "  run 1  " the trailing blanks go, lead is 2 and the result is two blanks followed by
  // "run 1" in quotes. An empty or blank title becomes a pair of quotes, so that the numbers after
  // it keep their places on the line.
  const std::string t = text::rtrim(title);
  const std::size_t lead = std::min(t.find_first_not_of(' '), t.size());
  return t.substr(0, lead) + item(t.substr(lead));
}

// Writes the seven-item form that Cdmx_Reader::range accepts: two limits, the first and last
// graduation, then three flags as 1 or 0.
std::string range_line(const char* label, float lo, float hi, const Axis_Graduations& g) {
  std::string s = label;
  for (float v : {lo, hi, g.start, g.end}) s += "  " + write_F(v, 15, 5);
  for (bool b : {g.auto_first, g.auto_last, g.extra_minor}) s += "  " + write_I(b ? 1 : 0, 2);
  return s;
}

// The data file's name as the plot file records it: relative to the plot
// file's folder, so that the file is found again from there.
std::string recorded_name(const std::string& folder, const std::string& path) {
  namespace fs = std::filesystem;
  // The error code overload keeps fs::absolute from throwing. The rest works on the text of the
  // paths alone: a file /a/c/d.dat seen from the folder /a/b is recorded as ../c/d.dat.
  std::error_code e;
  const fs::path rel = fs::path(path).lexically_proximate(fs::absolute(folder, e));
  return rel.empty() ? platform::file_name_part(path) : rel.generic_string();
}

// Builds the whole file in memory, one entry of L per line. The order is fixed by the reader,
// which walks the lines once: the keyword lines for settings(), the curve list for patterns(),
// then colours, fonts and positions. A line added or moved here needs the same change there.
std::string cdmx_text(Cardomex& c, const std::string& folder) {
  std::vector<std::string> L;
  // a micro-structure plot: 0, then -1 (Williamson-Hall) or -2 (size-strain)
  const int code = c.microstructure_plot ? (micro_structure_kind(c) == 2 ? -2 : -1)
                   : c.x_is_2theta       ? 0
                   : c.x_is_tof          ? 1
                   : c.x_is_energy       ? 2
                                         : 0;
  // The first number is 0 for a micro-structure plot and 1 otherwise. A TOF plot thus gives 1 and
  // 1, a size-strain plot 0 and -2.
  L.push_back("[X_space]: " + write_I(c.microstructure_plot ? 0 : 1, 3) + write_I(code, 3));
  L.push_back("[Main legend]: " + text::rtrim(c.title));
  L.push_back("[X legend]: " + text::rtrim(c.x_legend));
  L.push_back("[Y legend]: " + text::rtrim(c.y_legend));
  L.push_back(range_line("[Xmin Xmax]:         ", c.zoom_xmin, c.zoom_xmax, c.gx));
  L.push_back(range_line("[Ymin Ymax]:         ", c.zoom_ymin, c.zoom_ymax, c.gy));
  L.push_back("[X_shift Y_shift]:   " + ("  " + write_F(c.dlg.total_shift_x, 15, 5)) + "  " +
              write_F(c.dlg.total_shift_y, 15, 5));
  // An interval count of 0 stands for automatic graduations; settings() gets the automatic flag
  // back from that zero, as no separate flag is written.
  L.push_back("[X and Y graduations]: " + write_I(c.gx.automatic ? 0 : c.gx.intervals, 3) +
              write_I(c.gy.automatic ? 0 : c.gy.intervals, 3) + write_I(c.gx.minor_intervals, 3) +
              write_I(c.gy.minor_intervals, 3));
  L.push_back("[Write text](X grad., Y grad. , Yneg. grad. , file_name): " + write_I(c.write_x_graduations, 3) +
              write_I(c.write_y_graduations, 3) + write_I(c.negative_graduations, 3) + write_I(c.write_file_names, 3));
  L.push_back("[Grid (X and Y)]:          " + write_I(c.gx.grid, 3) + write_I(c.gy.grid, 3));
  // Ten values in all: the frame's share of the window, then nine whole numbers in the order of
  // the array k in Cdmx_Reader::frame. That count of ten is what makes the reader give X and Y
  // their own values.
  std::string frame = "[Frame features]:          " + write_F(c.frame_fraction, 5, 2);
  for (int v : {c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness, c.gx.minor_thickness,
                c.gy.minor_thickness, c.gx.major_length, c.gy.major_length, c.gx.minor_length, c.gy.minor_length})
    frame += "  " + write_I(v, 3);
  L.push_back(frame);
  // The flag is inverted: 0 means that hidden parts are plotted, 1 that they are not. settings()
  // turns it round again.
  L.push_back("[Hidden part / 3Dlines step]:     " + ("  " + write_I(c.plot_hidden_parts ? 0 : 1, 3)) + "  " +
              write_I(c.dlg.step_3dlines, 3));
  // The curve names below are relative to this folder, and the reader joins the two again in
  // pattern_line.
  L.push_back("[Data directory]:                 " + folder);
  L.push_back(std::string(180, '-'));
  L.push_back(pattern_header);
  const int n = std::min<int>(c.nb_patterns, static_cast<int>(c.pat.size()));
  for (int j = 0; j < n; ++j) {
    // With the plot order reversed the curves are listed from the last to the first: for n = 3, k
    // runs 3, 2, 1. Pattern numbers start at 1, the vector at 0.
    const int k = c.plot_order_positive ? j + 1 : n - j;
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    // A pattern that is not drawn gets no line, so opening the plot file does not ask for it.
    if (!p.trace_pattern) continue;
    const Plot_Features f = get_plot_features(c, k);
    take_data_directory(c, k);
    std::string name = item(trim(p.file.file_name).empty() ? f.name : recorded_name(folder, trim(p.file.file_name)));
    // Names are padded to line up in columns: up to 24 characters take 24, 25 to 48 take 48, and
    // longer ones keep their full length. Nothing is cut, since the name is needed to find the
    // data file.
    name.resize(name.size() <= 24 ? 24 : std::max<std::size_t>(48, name.size()), ' ');
    // The colour's closing bracket is a landmark for pattern_line: it takes name and format before
    // the colour and nine items after it, in this order: marker, size, style, pen width, title,
    // two factors, two offsets.
    L.push_back("  " + name + " " + write_I(p.file.format_number, 4) + "  " + get_rgb_color(f.style.colour) + "  " +
                write_I(f.style.marker, 6) + std::string(8, ' ') + write_F(f.style.size, 5, 2) + std::string(8, ' ') +
                write_I(f.style.style, 3) + std::string(8, ' ') + write_I(f.style.pen_width, 3) + std::string(8, ' ') +
                title_field(p.file.short_name) + std::string(5, ' ') + write_F(scale_of(c.calc.total_coef_mult_X, k), 15, 5) +
                write_F(scale_of(c.calc.total_coef_mult_Y, k), 15, 5) +
                write_F(entry(c.dlg.total_offset_X, k, 0), 15, 5) + write_F(entry(c.dlg.total_offset_Y, k, 0), 15, 5));
  }
  // This line ends the curve list: patterns() stops at a line that begins with ten dashes. Curve
  // lines start with two blanks and cannot be mistaken for it.
  L.push_back(std::string(180, '-'));
  L.push_back("[COLORS]:");
  for (int k = 0; k < 9; ++k) L.push_back(colour_labels[k] + get_rgb_color(colour_of(c, k)));
  // The reader takes one heading line here and then eight font lines before it looks for the
  // positions, so the number of lines added to L matters.
  write_text_fonts(c, "cdmx", L);
  L.push_back("[LEGENDS POSITIONS AND ROTATION]");
  const char* positions[4] = {"   X legend:     ", "   Y legend:     ", " main title:     ", "files names:     "};
  for (int k = 0; k < 4; ++k) {
    const auto& q = position_of(c, k);
    L.push_back(positions[k] + (" " + write_F(q[0], 6, 3)) + " " + write_F(q[1], 6, 3) + " " + write_F(q[2], 5, 1));
  }
  std::string text;
  for (const auto& l : L) text += l + "\n";
  return text;
}

}  // namespace

// Returns true only when the file has been written. A plot in another space, a cancelled box, a
// blank name and a failed write all give false; the first and the last also show a message.
bool save_as_cdmx(Cardomex& c) {
  if (c.x_space != 1 && !c.microstructure_plot) {
    // the box, and the log in its own words
    message_unlogged(c, "Please plot in 2Theta/TOF/Energy space !", "Cardomex message: ");
    if (c.log_window_on) write_log_file(c, "WARNING: Please plot in 2Theta/TOF/Energy space !");
    return false;
  }
  // The box works on a copy, so cancelling it leaves c.cdmx_file_name as it was.
  std::string path = c.cdmx_file_name;
  if (!rwkit::get_save_file_name(path, {{"Cardomex file (*.cdmx)", "*.CDMX"}}, "Select a file name to save the plot:",
                                 c.working_directory) ||
      trim(path).empty())
    return false;
  test_extension(path, ".CDMX");  // a dot anywhere, its folder's too, keeps the name
  // The name and the folder are taken over before the write, and they stay if the write fails.
  c.cdmx_file_name = path;
  std::string name, folder;
  get_name_directory(path, name, folder);
  // the plot file's folder is the data folder from now on (a data file's
  // own folder may take its place while the curves are listed)
  if (!folder.empty()) c.working_directory = folder;
  std::string why;
  if (!cardomex_files::replace_text_file(path, cdmx_text(c, folder), &why)) {
    message(c, "! Problem ! " + path + ": " + why, "Cardomex message: " + name);
    return false;
  }
  // A second save still passes the test at the top of this function, because that test lets
  // micro-structure plots through whatever x_space is.
  if (c.microstructure_plot) c.x_space = 0;  // as the file records it
  message(c, name + " file has been created", "Cardomex message:");
  return true;
}

// ---- Reading

namespace {

// Walks the lines once from top to bottom, with "at" as the next line to read. Settings go
// straight into c as they are met, so a read that fails halfway leaves c partly changed and the
// caller has to reset it. The curves are only collected in files; their data are read later.
struct Cdmx_Reader {
  Cardomex& c;
  std::vector<std::string> lines;
  std::size_t at = 0;
  std::string context;
  std::string folder;
  std::vector<Cdmx_File> files;

  // Always false, so that a caller can name the bad line and give up in one statement.
  bool fail(const std::string& where) {
    context = where;
    return false;
  }
  // The next line, or false at the end.
  bool next(std::string& line, const std::string& where) {
    // Set before the test, so that a file that ends too soon is reported under the line that was
    // expected.
    context = where;
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  }
  static std::string value_of(const std::string& line) {
    // Cuts at the first colon only: a value that holds colons of its own comes through whole.
    const auto colon = line.find(':');
    return colon == std::string::npos ? std::string() : trim(line.substr(colon + 1));
  }
  static std::vector<float> reals(const std::string& v, bool& good) { return free_reals(v, good); }
  // A keyword line: the next line, skipped (with its setting kept) when its
  // tag is not the one expected.
  bool keyword(const char* tag, const std::string& where, std::string& value, bool& found) {
    // False means the end of the file and nothing else. When the tag differs, the line is used up,
    // found is false, and value and text still hold what an earlier line gave; callers must test
    // found before using them.
    std::string line;
    found = false;
    if (!next(line, where)) return false;
    const auto k = line.find_first_not_of(' ');
    // Only the start of the line is compared, after its leading blanks. The tag "[Write text]"
    // therefore matches the much longer label that cdmx_text writes.
    if (k == std::string::npos || line.compare(k, std::char_traits<char>::length(tag), tag) != 0) return true;
    found = true;
    value = value_of(line);
    text = text_of(line);
    return true;
  }
  // A text as written: its own leading blanks stay, the one after the colon goes.
  static std::string text_of(const std::string& line) {
    // From "[Main legend]:   Run" this gives "  Run": the writer puts one blank after the colon,
    // and the other two belong to the text.
    const auto colon = line.find(':');
    std::string t = colon == std::string::npos ? std::string() : text::rtrim(line.substr(colon + 1));
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return t;
  }
  std::string text;  // the last keyword line's text
  bool list_ended_file = false;  // the file ends in its pattern list: no colours, fonts or positions
  bool settings();
  bool range(const std::string& v, bool x);
  bool frame(const std::string& v);
  bool patterns();
  bool pattern_line(const std::string& line, bool new_layout);
  bool colours_fonts_positions();
};

// Takes two limits alone, limits with graduations (six items), or those with the extra minor ticks
// (seven). Any other count fails before anything is stored in c.
bool Cdmx_Reader::range(const std::string& v, bool x) {
  bool good = false;
  const auto r = reals(v, good);
  if (!good || (r.size() != 2 && r.size() != 6 && r.size() != 7)) return false;
  Axis_Graduations& g = x ? c.gx : c.gy;
  (x ? c.zoom_xmin : c.zoom_ymin) = r[0];
  (x ? c.zoom_xmax : c.zoom_ymax) = r[1];
  if (r.size() >= 6) g.first = r[2], g.last = r[3], g.auto_first = r[4] == 1.0f, g.auto_last = r[5] == 1.0f;
  if (r.size() == 7) g.extra_minor = r[6] == 1.0f;  // the extra minor ticks; six items keep them as they are
  return true;
}

bool Cdmx_Reader::frame(const std::string& v) {
  bool good = false;
  const auto r = reals(v, good);
  if (!good || (r.size() != 1 && r.size() != 6 && r.size() != 10)) return false;
  float width = r[0];
  // Starts from the present values, so a line that holds the width alone leaves thicknesses and
  // lengths as they are.
  std::array<int, 9> k{c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness, c.gx.minor_thickness,
                       c.gy.minor_thickness, c.gx.major_length, c.gy.major_length, c.gx.minor_length,
                       c.gy.minor_length};
  if (r.size() == 6) {
    // The six-item form shares its values between the axes: "0.7 3 2 1 4 3" gives a frame of 3,
    // major ticks of thickness 2 and length 4, and minor ticks of thickness 1 and length 3, on
    // both X and Y.
    const int a = whole_number(r[1]), b = whole_number(r[2]), d = whole_number(r[3]);
    const int e = whole_number(r[4]), f = whole_number(r[5]);
    k = {a, b, b, d, d, e, e, f, f};
  } else if (r.size() == 10) {
    for (int j = 0; j < 9; ++j) k[j] = whole_number(r[j + 1]);
  }
  // A thickness or length outside 0 to 9 does not fail the line; that one value falls back to its
  // default and the others are kept.
  const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
  for (int j = 0; j < 9; ++j)
    if (k[j] < 0 || k[j] > 9) k[j] = defaults[j];
  // A width outside 0.2 to 0.8 is replaced, not clamped: 0.9 becomes 0.7.
  if (width > 0.8f || width < 0.2f) width = 0.7f;
  c.frame_fraction = c.frame_width = width;
  // the frame at once: the Y legend's default stands by its left edge
  c.frame_left = 0.5f - 0.5f * width, c.frame_right = 0.5f + 0.5f * width;
  c.frame_line_thickness = k[0];
  c.gx.major_thickness = k[1], c.gy.major_thickness = k[2], c.gx.minor_thickness = k[3], c.gy.minor_thickness = k[4];
  c.gx.major_length = k[5], c.gy.major_length = k[6], c.gx.minor_length = k[7], c.gy.minor_length = k[8];
  return true;
}

// Reads the keyword lines in their fixed order. A line with another tag leaves its setting alone,
// whereas a line with the right tag and bad values ends the read with its name in context.
bool Cdmx_Reader::settings() {
  std::string v;
  bool found = false;
  if (!keyword("[X_space]", "line 1 (X_space:)", v, found)) return false;
  if (found) {
    const auto items = free_items(v);
    int space = 0, code = 0;
    // A single 1 is enough and means 2theta, as code stays 0. A single 0 is refused below, since a
    // micro-structure plot needs -1 or -2.
    if (items.empty() || !read_int(items[0], space) || (items.size() == 2 && !read_int(items[1], code)))
      return fail("line 1 (X_space:)");
    if (space == 0) {  // a micro-structure plot
      if (code != -1 && code != -2) return fail("line 1 (X_space:)");
      c.microstructure_plot = true;
      c.dlg.whp_plot = code == -1;
      c.ass_plot = c.dlg.ass_plot = code == -2;
    } else if (space == 1) {
      // Any code other than 0 and 2 counts as TOF, so one of the three flags is always set.
      c.x_is_2theta = code == 0, c.x_is_tof = code != 0 && code != 2, c.x_is_energy = code == 2;
    } else {
      return fail("line 1 (X_space:)");
    }
  }
  if (!keyword("[Main legend]", "line 2 (Main legend)", v, found)) return false;
  // Legends are taken from text and not from v, which has lost the leading blanks.
  if (found) c.title = text;
  if (!keyword("[X legend]", "line 3 (X legend)", v, found)) return false;
  if (found) c.x_legend = text, c.legends_changed = true;
  if (!keyword("[Y legend]", "line 4 (Y legend)", v, found)) return false;
  if (found) c.y_legend = text, c.legends_changed = true;
  bool limits = false;
  if (!keyword("[Xmin Xmax]", "line 5 (Xmin Xmax)", v, found)) return false;
  if (found && !range(v, true)) return fail("line 5 (Xmin Xmax)");
  // The next keyword call overwrites found, so the result for X is kept here. The zoom goes on
  // only if both limit lines were there.
  limits = found;
  if (!keyword("[Ymin Ymax]", "line 6 (Ymin Ymax)", v, found)) return false;
  if (found && !range(v, false)) return fail("line 6 (Ymin Ymax)");
  c.zoom_on = limits && found;
  if (!keyword("[X_shift Y_shift]", "line 7 (X_shift Y_shift)", v, found)) return false;
  if (found) {
    bool good = false;
    const auto r = reals(v, good);
    if (!good || r.size() < 2) return fail("line 7 (X_shift Y_shift)");
    // Only noted at this point: there are no data to shift yet. open_cdmx_file applies both shifts
    // once the curves are read.
    c.shift_x = r[0], c.shift_y = r[1];
  }
  // Looks ahead without keyword(), which would use up the graduations line in files that do not
  // have this one.
  if (at < lines.size() && trim(lines[at]).rfind("[X_offset Y_offset]", 0) == 0) ++at;  // older files
  if (!keyword("[X and Y graduations]", "line 9 (X and Y graduations)", v, found)) return false;
  if (found) {
    bool good = false;
    const auto r = reals(v, good);
    if (!good || r.empty()) return fail("line 9 (X and Y graduations)");
    // "5 0 2 1" gives five intervals on X with two minor ones, and automatic graduations on Y.
    // With any other count of items the intervals stay as they are, and the automatic flags are
    // still worked out from them.
    if (r.size() == 2 || r.size() == 4) {
      c.gx.intervals = std::max(0, whole_number(r[0])), c.gy.intervals = std::max(0, whole_number(r[1]));
      c.gx.minor_intervals = r.size() == 4 ? std::max(0, whole_number(r[2])) : 0;
      c.gy.minor_intervals = r.size() == 4 ? std::max(0, whole_number(r[3])) : 0;
    }
    c.gx.automatic = c.gx.intervals == 0, c.gy.automatic = c.gy.intervals == 0;
  }
  if (!keyword("[Write text]", "line 10 (Write text (X grad ...))", v, found)) return false;
  if (found) {
    bool good = false;
    const auto r = reals(v, good);
    if (!good || r.size() < 4) return fail("line 10 (Write text (X grad ...))");
    c.write_x_graduations = r[0] == 1, c.write_y_graduations = r[1] == 1, c.negative_graduations = r[2] == 1;
    c.write_file_names = r[3] == 1;
  }
  if (!keyword("[Grid (X and Y)]", "line 11 (Grid (X and Y))", v, found)) return false;
  if (found) {
    bool good = false;
    const auto r = reals(v, good);
    if (!good || r.size() < 2) return fail("line 11 (Grid (X and Y))");
    c.gx.grid = r[0] == 1, c.gy.grid = r[1] == 1;
  }
  if (!keyword("[Frame features]", "line 12 (Frame features)", v, found)) return false;
  if (found && !frame(v)) return fail("line 12 (Frame features)");
  if (!keyword("[Hidden part / 3Dlines step]", "line 13 (Hidden part ...)", v, found)) return false;
  if (found) {
    bool good = false;
    const auto r = reals(v, good);
    if (!good || r.empty()) return fail("line 13 (Hidden part ...)");
    c.plot_hidden_parts = r[0] != 1;
    // The step also switches the 3D lines: 0, or no second value, turns them off.
    c.dlg.step_3dlines = r.size() == 2 ? std::max(0, whole_number(r[1])) : 0;
    c.dlg.plot_3dlines = c.dlg.step_3dlines != 0;
  }
  if (!keyword("[Data directory]", "line 14 (Data directory)", v, found)) return false;
  if (found) folder = v;
  return true;
}

// Reads one curve line in either colour form and adds it to files only when all its items are
// good, so a bad line leaves no half-filled entry.
bool Cdmx_Reader::pattern_line(const std::string& line, bool new_layout) {
  const auto items = free_items(line);
  Cdmx_File f;
  std::vector<std::string> rest;
  int colour = 0;
  // Eight items are the least this form can have: name, format, colour and the five that the older
  // layout puts after it.
  if (items.size() >= 8 && read_int(items[2], colour)) {  // the colour as one integer (older files)
    f.name = items[0];
    if (!read_int(items[1], f.format)) return false;
    rest.assign(items.begin() + 3, items.end());
  } else {  // the colour as its RGB text
    // The colour is cut out by its brackets before the line is split, because the commas inside it
    // would break it into several items.
    const auto a = line.find("RGB(");
    const auto e = a == std::string::npos ? a : line.find(')', a);
    if (e == std::string::npos || !decode_rgb_color(line.substr(a, e - a + 1), colour)) return false;
    const auto head = free_items(line.substr(0, a));
    if (head.size() < 2 || !read_int(head[1], f.format)) return false;
    f.name = head[0];
    rest = free_items(line.substr(e + 1));
  }
  f.style.colour = colour;
  // The older layout ends with the title. Its factors and offsets then keep the values that
  // Cdmx_File starts with.
  const std::size_t want = new_layout ? 9 : 5;
  if (rest.size() < want || !read_int(rest[0], f.style.marker) || !read_real(rest[1], f.style.size) ||
      !read_int(rest[2], f.style.style) || !read_int(rest[3], f.style.pen_width))
    return false;
  f.title = rest[4];
  if (new_layout && (!read_real(rest[5], f.mult_x) || !read_real(rest[6], f.mult_y) || !read_real(rest[7], f.offset_x) ||
                     !read_real(rest[8], f.offset_y)))
    return false;
  // A name that begins with "/" is used as it stands. Otherwise "a.dat" with the folder
  // "/data/run" becomes "/data/run/a.dat", and the slash is not doubled if the folder already ends
  // in one.
  f.path = f.name;
  if (!folder.empty() && !(f.name.size() > 0 && f.name[0] == '/'))
    f.path = folder + (folder.back() == '/' ? "" : "/") + f.name;
  files.push_back(std::move(f));
  return true;
}

// The first line is skipped unchecked and the header picks the layout. The list then runs to the
// closing dashes or to the end of the file; the latter is accepted if at least one curve was read.
bool Cdmx_Reader::patterns() {
  std::string line, header;
  if (!next(line, "line 15 (-----...)") || !next(header, "line 16 (File_name...)")) return false;
  const std::string h = trim(header);
  const bool new_layout = h.size() >= 8 && h.compare(h.size() - 8, 8, "offset_Y") == 0;
  bool dropped = false;
  for (;;) {
    if (!next(line, "\"File_name  format ...\"")) {
      list_ended_file = true;
      return !files.empty() || fail("\"File_name  format ...\"");
    }
    if (line.compare(0, 10, "----------") == 0) break;
    const std::size_t before = files.size();
    // next() has already moved on, so "at" is the number of the bad line counted from 1.
    if (!pattern_line(line, new_layout)) return fail("\"File_name  format ...\" (line " + std::to_string(at) + ")");
    // Surplus curves are parsed and dropped, and the loop goes on so that the closing dashes are
    // reached and the colours after them can be read. The message comes once, after the list.
    if (static_cast<int>(files.size()) > c.max_patterns) files.resize(before), dropped = true;
  }
  if (dropped)
    message(c, " !! Increase MaxPoints in " + trim(c.settings_file_name) + " to plot all the data files !!",
            "Cardomex message: ");
  return true;
}

bool Cdmx_Reader::colours_fonts_positions() {
  std::string line;
  if (!next(line, "separator")) return false;  // after the closing dashes the colours follow
  const char* names[9] = {"main title color",    "X legend color",         "Y legend color",
                          "X graduations color", "Y graduations color",    "background screen color",
                          "background text color", "background plot color", "plot frame color"};
  // Unlike the fonts and positions below, all nine colours are required: a missing or unreadable
  // one fails the whole read.
  for (int k = 0; k < 9; ++k) {
    if (!next(line, names[k])) return false;
    const std::string v = value_of(line);
    int colour = 0;
    // A colour may be RGB text, in capitals or not, or a plain integer.
    if (u_case(v).rfind("RGB(", 0) == 0 ? !decode_rgb_color(v, colour) : !read_int(v, colour)) return fail(names[k]);
    colour_of(c, k) = colour;
  }
  context = "TEXT FONTS";
  if (!next(line, "TEXT FONTS")) return true;
  // Stops early at the end of the file; the fonts not reached keep what they had.
  for (int k = 0; k < 8 && at < lines.size(); ++k) read_font_params(lines[at++], c.fonts[static_cast<std::size_t>(k)]);
  font_for_dialog_box(c);
  if (!next(line, "LEGENDS POSITIONS AND ROTATION")) return true;
  // In the order of position_of. The Y legend depends on frame_left, which frame() has set by now:
  // a width of 0.7 puts the left edge at 0.15 and this legend at 0.1125.
  const std::array<float, 3> defaults[4] = {
      {0.6f, 0.92f, 0.0f}, {0.75f * c.frame_left, 0.5f, 90.0f}, {-1.0f, 0.05f, 0.0f}, {0.7f, 0.25f, 0.0f}};
  for (int k = 0; k < 4; ++k) {
    bool good = false;
    // A missing or unreadable position takes its default and does not fail the read. "at" moves on
    // by one line each time, so the positions after a bad one stay in step.
    const auto r = at < lines.size() ? reals(value_of(lines[at++]), good) : std::vector<float>{};
    position_of(c, k) = good && r.size() >= 3 ? std::array<float, 3>{r[0], r[1], r[2]} : defaults[k];
  }
  // a centred main title (x below 0) is not turned
  if (c.title_pos[0] < 0 && c.title_pos[2] > 1e-6f) c.title_pos = defaults[2];
  return true;
}

}  // namespace

// Loads the lines, then runs the reader over them. On failure context names the line at fault, and
// both files and c may hold what was read before it, so the caller must not use them as a plot.
bool lecture_fichier_cdmx(Cardomex& c, std::vector<Cdmx_File>& files, std::string& context) {
  Cdmx_Reader r{c, {}, 0, {}, {}, {}, {}};
  std::ifstream in(trim(c.cdmx_file_name), std::ios::binary);
  if (!in) return context = "line 1 (X_space:)", false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The cut at 256 bytes comes before the conversion, so it counts bytes as they stand in the
    // file. Nothing beyond it is parsed.
    r.lines.push_back(cardomex_files::file_text(l.substr(0, 256)));
  }
  // The order matters, as each step starts where the one before stopped. A file that ends in its
  // curve list skips the last step, and a plot without any curve counts as a failure.
  const bool ok =
      r.settings() && r.patterns() && (r.list_ended_file || r.colours_fonts_positions()) && !r.files.empty();
  context = r.context;
  files = std::move(r.files);
  return ok;
}

// Resets the program, reads the plot file, then the data files it names, and only then applies
// shifts, factors and offsets. The zoom is put back last and the window redrawn.
void open_cdmx_file(Cardomex& c) {
  if (c.log_window_on) write_log_file(c, "> Open a Cardomex file:");
  std::string file = c.cdmx_file_name;
  if (!rwkit::get_open_file_name(file, {{"Cardomex file", "*.cdmx"}}, "Select a template file:", c.working_directory))
    return;
  // After the box, so that cancelling keeps the present plot, and before the read, because
  // settings() writes straight into c.
  reinitialisation(c);
  c.cdmx_file_name = file;
  // the file chosen is the last one, its folder the working folder
  c.current_file = c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  if (c.log_window_on) {
    write_log_file(c, " ");
    write_log_file(c, "          file name: " + trim(file));
  }
  std::vector<Cdmx_File> files;
  std::string context;
  if (!lecture_fichier_cdmx(c, files, context)) {
    message(c, "! Error reading the " + platform::file_name_part(file) + " file: " + context + " line !",
            "Cardomex message: ");
    // Clears the settings that were stored before the bad line was met.
    reinitialisation(c);
    return;
  }
  // Set aside now and put back after the data files are read and shifted, so that the limits shown
  // are the plot file's whatever those calls do to them.
  const bool zoom = c.zoom_on;
  const float limits[4] = {c.zoom_xmin, c.zoom_xmax, c.zoom_ymin, c.zoom_ymax};
  bool all_read = true;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const Cdmx_File& f = files[k];
    const int at = static_cast<int>(k) + 1;  // the pattern this line stands for
    // a line after the first of a file that holds several curves (a profile
    // file) is one of the curves read with it
    if (at > c.nb_patterns) {
      c.current_file = f.path;
      // a name with its folder makes that folder the working folder
      if (!platform::split_path(f.path).folder.empty())
        get_name_directory(f.path, c.selected_short_name, c.working_directory);
      bool unknown = false;
      // A read that reports success but adds no pattern is treated as a failure too, since this
      // line would have no curve to describe.
      const int before = c.nb_patterns;
      lecture_fichier_cmd(c, f.format, unknown);
      if (!c.data_read_ok || c.nb_patterns == before) {
        // the files read before it stay shown
        message(c, "! Error reading the " + f.path + " data file of " + platform::file_name_part(file) + " !",
                "Cardomex message: ");
        // Besides ending the loop, this skips the shifts, the factors and offsets, and the return
        // to the saved zoom.
        all_read = false;
        break;
      }
    }
    Pattern& p = c.pat[static_cast<std::size_t>(at - 1)];
    // kept for the next save
    per_pattern(c.calc.total_coef_mult_X, at) = f.mult_x;
    per_pattern(c.calc.total_coef_mult_Y, at) = f.mult_y;
    per_pattern(c.dlg.total_offset_X, at) = f.offset_x;
    per_pattern(c.dlg.total_offset_Y, at) = f.offset_y;
    // Without a title in the plot file the curve keeps the name it was given when its data were
    // read.
    if (!f.title.empty()) p.file.short_name = f.title;
    // the attributes go to the table the curve is drawn with
    if (Plot_Style* s = profile_style(c, at)) *s = f.style;
    else if (c.microstructure_plot && at <= static_cast<int>(c.MIC_pattern.size()))
      c.MIC_pattern[static_cast<std::size_t>(at - 1)] = f.style;
    else set_program_style(c, at, f.style);
  }
  // the staircase shifts first, then each pattern's factors and offsets
  if (all_read) {
    // Shifts smaller than 1e-6 are taken as none. The totals are set after both calls, so they
    // hold the plot file's values and the next save writes the same ones.
    if (std::fabs(c.shift_x) > 1e-6f) shift_calc(c, 'X', c.shift_x);
    if (std::fabs(c.shift_y) > 1e-6f) shift_calc(c, 'Y', c.shift_y);
    c.dlg.total_shift_x = c.shift_x, c.dlg.total_shift_y = c.shift_y;
  }
  // the files read before a failing one stay shown as they were read
  for (std::size_t k = 0; all_read && k < files.size() && static_cast<int>(k) < c.nb_patterns; ++k) {
    const Cdmx_File& f = files[k];
    Pattern& p = c.pat[k];
    // Factors come before offsets: X = 2 with a factor of 1.5 and an offset of 0.1 gives 3.1,
    // while the other order would give 3.15.
    for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] *= f.mult_x, p.Y[i] *= f.mult_y;
    // the sigmas scaled with Y, as the Multiply command scaled them
    if (p.sigma && c.use_sigmas)
      for (int i = 0; i < p.nombre_de_points && i < static_cast<int>(p.sigY.size()); ++i) p.sigY[i] *= f.mult_y;
    // The offsets move the points only; a sigma is a width and does not change when Y is
    // displaced.
    if (std::fabs(f.offset_x) > 1e-6f)
      for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] += f.offset_x;
    if (std::fabs(f.offset_y) > 1e-6f)
      for (int i = 0; i < p.nombre_de_points; ++i) p.Y[i] += f.offset_y;
  }
  if (all_read) {
    c.data_read_ok = true;
    c.zoom_on = zoom;
    if (zoom) c.zoom_xmin = limits[0], c.zoom_xmax = limits[1], c.zoom_ymin = limits[2], c.zoom_ymax = limits[3];
  }
  main_window_brush(c);  // the file's screen colour
  dessin(c);
  modification_menus(c);
}

}  // namespace cardomex
