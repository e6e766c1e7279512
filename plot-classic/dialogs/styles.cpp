// The pattern style dialogs: the scope of a pattern command, style, pen
// width, marker and colour of one pattern or of every drawn pattern.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

using namespace box;

namespace {

// Asks for the style, pen width, marker and colour of patterns and writes the answers into their
// plot styles. The scope dialog comes first: it sets same_for_all and only_one_file, and the later
// dialogs read same_for_all to choose between every drawn pattern and the one they were given.
// Each attribute dialog clears its own changed flag in the dialog state and raises it again on an
// accepted choice, and it raises a second, program-wide flag as well. Style codes run from 0 and
// marker codes from 1, so the two name tables are indexed differently.
const char* const style_names[6] = {"Non-continuous line", "Continuous line", "Dashed line",
                                    "Dotted line",         "Histogram",       "Filled area"};
const char* const marker_names[8] = {"Plus sign",     "Cross",  "Star",          "Circle",
                                     "Filled Circle", "Square", "Filled square", "Vertical bar"};

std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The number right-aligned in three places, "- ", the name: leading blanks stay.
std::string per_pattern_title(const Cardomex& c, int i) { return ::text::rtrim(pattern_label(c, i), " "); }

// Blanks, the number, the name right-aligned in 24 places.
std::string log_head(const Cardomex& c, int j) {
  return "        " + fortran_io::write_I(j, 3) + " " +
         fortran_io::format("(A24)", {cut(::text::rtrim(c.pat[j - 1].file.short_name, " "), 24)});
}

// Calls f with the pattern number, counted from 1, for drawn patterns only; hidden ones keep the
// settings they had.
template <class F>
void for_traced(Cardomex& c, F f) {
  for (int j = 1; j <= pattern_total(c); ++j)
    if (c.pat[j - 1].trace_pattern) f(j);
}

}  // namespace

// The second button has no flag of its own: it is the case where both same_for_all and
// only_one_file end up false.
void dialog_box_same_for_all(Cardomex& c, const std::string& word) {
  const std::string w = trim(word);
  rwkit::DialogItems d;
  Builder b(d);
  // The label is held to 32 characters. "same " and " for all files" take 19 of them, so a word of
  // up to 13 characters fits whole; a longer one pushes out the end of the phrase, and one of 27
  // leaves none of it.
  const int same = b.choice(rwkit::RADIO_BUTTON, cut("same " + cut(w, 27) + " for all files", 32), true);
  b.choice(rwkit::RADIO_BUTTON, cut("one file, one " + w, 32), false);
  const int one = b.choice(rwkit::RADIO_BUTTON, "for a particular file", false);
  b.ok_cancel();
  // Cleared before the dialog opens, so a cancel leaves it false and the scope flags keep their
  // previous values.
  c.dlg.dialog_accepted = false;
  if (show(c, d, cut("Select " + w, 32)) != 1) return;
  c.dlg.dialog_accepted = true;
  c.dlg.same_for_all = ticked(d, same);
  c.dlg.only_one_file = ticked(d, one);
}

void dialog_box_select_every_or_single(Cardomex& c) {
  rwkit::DialogItems d;
  Builder b(d);
  b.choice(rwkit::RADIO_BUTTON, "for every file", true);
  const int single = b.choice(rwkit::RADIO_BUTTON, "for a particular file", false);
  b.ok_cancel();
  c.dlg.dialog_accepted = false;
  if (show(c, d, "Multiply data") != 1) return;
  c.dlg.dialog_accepted = true;
  // Reading one button is enough, since "for every file" is the only other choice.
  c.dlg.multiply_one_file = ticked(d, single);
}

void dialog_box_select_style(Cardomex& c, int i) {
  Dialog_State& s = c.dlg;
  s.style_changed = false;
  rwkit::DialogItems d;
  Builder b(d);
  b.group("Select pattern style:");
  const int current = get_plot_features(c, i).style.style;
  // The heading is item 1, so these buttons are items 2 to 7 and radio_on gives 1 to 6, one more
  // than the style code: "Dotted line" is the fourth button and is stored as style 3.
  for (int v = 0; v <= 5; ++v) b.choice(rwkit::RADIO_BUTTON, style_names[v], v == current);
  b.close_group();
  b.ok_cancel();
  if (show(c, d, s.same_for_all ? "Same style for all curves" : per_pattern_title(c, i)) != 1) return;
  // no button on (a style outside the list): one pattern keeps its style,
  // all patterns take the last style chosen in this dialog
  const int k = radio_on(d, 2, 7);
  if (k) s.last_style_choice = k - 1;
  s.style_changed = true;
  c.styles_changed = true;
  if (s.same_for_all) for_traced(c, [&](int j) { pattern_style(c, j).style = s.last_style_choice; });
  else if (k) pattern_style(c, i).style = k - 1;
  if (!c.log_window_on) return;
  for (int j = 1; j <= pattern_total(c); ++j) {
    // Hidden patterns are listed too, and the range test keeps a style outside 0 to 5 from
    // indexing past the name table.
    const int v = pattern_style(c, j).style;
    log(c, log_head(c, j) + fortran_io::format("(A24)", {std::string(v >= 0 && v <= 5 ? style_names[v] : "?")}));
  }
}

void dialog_box_select_pen_width(Cardomex& c, int i) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  b.line("Select pen width:");
  // The field opens with 1 whatever the present width is, so pressing OK without typing sets width
  // 1.
  const int f = b.at(12, rwkit::EDIT_INTEGER, "1", {.minimum = 1, .maximum = 5, .step = 1, .form = "(i2)"});
  b.ok_cancel();
  s.pen_width_changed = false;
  const int r = show(c, d, s.same_for_all ? "For all curves:" : per_pattern_title(c, i));
  if (s.same_for_all) default_text(d, f, "0");
  if (r != 1) return;
  // Raised as soon as OK is pressed; pen_widths_changed waits until the number has been read.
  s.pen_width_changed = true;
  int w = 0;
  if (!int_of(d, f, w)) return;
  c.pen_widths_changed = true;
  if (s.same_for_all) {
    for_traced(c, [&](int j) { pattern_style(c, j).pen_width = w; });
    // The width of the 3D lines follows only a choice made for all curves.
    s.pen_width_3dlines = w;
  } else {
    pattern_style(c, i).pen_width = w;
  }
  log(c, "          " + fortran_io::write_I(i, 3) + ::text::rtrim(c.pat[i - 1].file.short_name, " ") +
             fortran_io::write_I(pattern_style(c, i).pen_width, 4));
}

void dialog_box_select_marker(Cardomex& c, int i) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  b.group("Select type of marker:");
  const Plot_Style now = get_plot_features(c, i).style;
  // Marker codes start at 1, so the position given by radio_on for items 2 to 9 is the code
  // itself: "Filled Circle", the fifth button, is marker 5.
  for (int v = 1; v <= 8; ++v) b.choice(rwkit::RADIO_BUTTON, marker_names[v - 1], v == now.marker);
  b.close_group();
  b.line("Select size of marker:");
  const int f = b.at(12, rwkit::EDIT_REAL, transf_variable_text_formate(now.size),
                     {.minimum = 0.0, .maximum = 5.0, .step = 0.5, .form = "(f4.1)"});
  b.ok_cancel();
  const int r = show(c, d, s.same_for_all ? "Same marker for all curves" : per_pattern_title(c, i));
  if (s.same_for_all) default_text(d, f, "0");
  s.marker_changed = false;
  if (r != 1) return;
  s.marker_changed = true;
  const int type = radio_on(d, 2, 9);
  // With no button on, the last choice made in this dialog stays and is what all curves will get.
  if (type) s.last_marker_choice = type;
  float size = 0;
  const bool size_read = real_of(d, f, size);
  c.markers_changed = true;
  if (s.same_for_all) {
    // For all curves an unreadable size leaves both marker and size alone, whereas for a single
    // pattern the marker is stored before the size is checked.
    if (!size_read) return;
    for_traced(c, [&](int j) {
      pattern_style(c, j).marker = s.last_marker_choice;
      pattern_style(c, j).size = size;
    });
  } else {
    if (type) pattern_style(c, i).marker = type;
    if (!size_read) return;
    pattern_style(c, i).size = size;
  }
  if (!c.log_window_on) return;
  for (int j = 1; j <= pattern_total(c); ++j) {
    const Plot_Style& p = pattern_style(c, j);
    std::string name = p.marker >= 1 && p.marker <= 8 ? marker_names[p.marker - 1] : "?";
    // Padding every name to 16 characters keeps the size column aligned.
    name.resize(16, ' ');
    // The log shows the size as a whole number, halves rounded away from zero: 2.5 is stored but
    // logged as 3.
    log(c, log_head(c, j) + name + "   " + fortran_io::write_I(std::lround(p.size), 3) + ".");
  }
}

void change_pattern_color(Cardomex& c) {
  Dialog_State& s = c.dlg;
  s.color_changed = false;
  if (s.same_for_all) {
    const long colour = rwkit::choose_colour(-1, "Select color for all curves");
    if (colour < 0) return;
    s.color_changed = true;
    c.colors_changed = true;
    for_traced(c, [&](int j) { pattern_style(c, j).colour = static_cast<int>(colour); });
    s.color_3dlines = static_cast<int>(colour);
    return;
  }
  // One chooser opens for each drawn pattern, or just for selected_file when only_one_file is set.
  // A negative result skips that pattern and goes on to the next, and the colours already chosen
  // stay.
  for (int i = 1; i <= pattern_total(c); ++i) {
    if ((s.only_one_file && i != s.selected_file) || !c.pat[i - 1].trace_pattern) continue;
    const long colour = rwkit::choose_colour(get_plot_features(c, i).style.colour, per_pattern_title(c, i));
    if (colour < 0) continue;
    s.color_changed = true;
    c.colors_changed = true;
    pattern_style(c, i).colour = static_cast<int>(colour);
  }
}

}  // namespace cardomex
