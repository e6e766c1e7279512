// The reading-data notice, the pattern-selection dialogs (fixed and grown
// item counts, one routine for both) and the extension prompt.
#include <algorithm>

#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

int create_reading_data_box(Cardomex& c, const std::string& mode) {
  close_reading_data_box(c);
  if (c.command_line_plot || nobody_to_answer()) return 0;
  std::string text = "Reading and process the data";
  if (mode.compare(0, 4, "read") == 0) text = "Cardomex is reading the data";
  else if (mode.size() >= 7 && mode.compare(0, 7, "process") == 0) text = "Processing data for plot. Please wait ...";
  c.dlg.busy_window = rwkit::create_notice_window();
  Builder b(c.dlg.reading_items);
  b.line(text);
  rwkit::DialogSetting s;
  // the name without its trailing blanks, its leading ones kept
  s.title = c.dlg.reading_title = ::text::rtrim(c.current_file, " ") + ":";
  s.parent = c.dlg.busy_window;
  c.dlg.reading_box = rwkit::dialog_box_modeless(c.dlg.reading_items, s);
  return 0;
}

void close_reading_data_box(Cardomex& c) {
  if (c.dlg.reading_box && rwkit::dialog_exists(c.dlg.reading_box)) rwkit::close_dialog(c.dlg.reading_box);
  if (c.dlg.busy_window && rwkit::notice_window_exists(c.dlg.busy_window)) rwkit::destroy_notice_window(c.dlg.busy_window);
  c.dlg.reading_box = c.dlg.busy_window = 0;
}

Reading_Notice::Reading_Notice(Cardomex& c) : c_(c) { create_reading_data_box(c, "read"); }
Reading_Notice::~Reading_Notice() {
  if (!c_.data_read_ok) close_reading_data_box(c_);
}

namespace {

// One check box per pattern (with its label beside it in the column
// dialog), columns of 20; OK and Cancel on the row under the last box.
void select_patterns(Cardomex& c, bool label_items, bool title_update) {
  const int n = pattern_total(c);
  if (n < 1) return;
  rwkit::DialogItems d;
  Builder b(d);
  const int column = label_items ? 170 : 140;
  std::vector<int> boxes;
  for (int i = 1; i <= n; ++i) {
    const int x = 8 + ((i - 1) / 20) * column, y = 8 + ((i - 1) % 20) * 12;
    b.set_y(y);
    std::string label = pattern_label(c, i);
    if (label.size() > 128) label.resize(128);
    label = ::text::rtrim(label, " ");  // the number stays right-aligned
    ItemOptions o;
    o.state = c.pat[i - 1].trace_pattern ? 1 : 0;
    if (label_items) {
      boxes.push_back(b.at(x, rwkit::CHECK_BOX, "", o, 12));
      b.at(x + 14, rwkit::STATIC_TEXT, label);
    } else {
      boxes.push_back(b.at(x, rwkit::CHECK_BOX, label, o, column - 10));
    }
  }
  const int last_x = 8 + ((n - 1) / 20) * column + (label_items ? 14 : 0);
  // the row under the last check box, in its column
  const int foot = 8 + ((n - 1) % 20 + 1) * 12 + 6;
  b.add(rwkit::OK_BUTTON, "OK", {}, last_x, foot);
  b.add(rwkit::CANCEL_BUTTON, "Cancel", {}, last_x + 56, foot);
  const int columns = (n - 1) / 20 + 1;
  // the patterns held are the columns of one file (the last read)
  const bool columns_of_a_file = c.dlg.columns_file || c.multi_column_read;
  // one width per column used, with room for OK and Cancel beside each other
  const int r = show(c, d, columns_of_a_file ? "Select columns to plot -" : "Select files to plot -",
                     columns * (column + 70));
  c.dlg.selection_ok = false;
  c.nb_selected_patterns = 0;
  if (r == 1) {
    c.dlg.selection_ok = true;
    int lowest = 0;
    for (int i = 1; i <= n; ++i) {
      const bool on = ticked(d, boxes[static_cast<std::size_t>(i - 1)]);
      c.pat[i - 1].trace_pattern = on;
      if (on) {
        ++c.nb_selected_patterns;
        if (!lowest) lowest = i;
      }
    }
    if (lowest) c.selected_pattern = lowest;
  } else {
    c.nb_selected_patterns = c.nb_patterns;
  }
  if (title_update && c.nb_selected_patterns == 1 && !c.dlg.seq_hkl_plot && c.selected_pattern >= 1)
    c.title = c.pat[c.selected_pattern - 1].file.short_name;
}

}  // namespace

void dialog_box_select_files(Cardomex& c) {
  if (pattern_total(c) > 80) return;
  select_patterns(c, true, false);
}

void new_dialog_box_select_files(Cardomex& c) { select_patterns(c, false, true); }

void dialob_box_select_files_nb_item(Cardomex& c, int nb_item) {
  if (nb_item < 4 || nb_item > 33) return;
  select_patterns(c, false, true);
}

void get_extension_box(Cardomex& c, std::string& extension) {
  c.dlg.lecture_ok = false;
  rwkit::DialogItems d;
  Builder b(d);
  ItemOptions heading;
  heading.font = bold_font();
  b.at(8, rwkit::STATIC_TEXT, "Enter files extension:", heading, 90);
  b.at(100, rwkit::EDIT_TEXT, ::text::rtrim(extension, " "), {.length = 16});
  b.ok_cancel();
  if (show(c, d, "Cardomex: create buffer file") != 1) return;
  const std::string typed = text(d, 2);
  const auto words = free_items(typed);
  if (words.empty()) return;
  std::string v = words[0];
  // a slash ends the item unless it is quoted
  const auto start = typed.find_first_not_of(" \t,");
  const bool quoted = start != std::string::npos && (typed[start] == '\'' || typed[start] == '"');
  if (const auto slash = v.find('/'); slash != std::string::npos && !quoted) v.resize(slash);
  if (v.size() > 16) v.resize(16);
  if (const auto semi = v.find(';'); semi != std::string::npos) v.resize(semi);
  if (!v.empty() && v[0] == '.') v = "*" + v;
  else if (v.rfind("*.", 0) != 0) v = "*." + (v == "*" ? std::string("*") : v);
  if (v.size() > 16) v.resize(16);
  extension = v;
  c.dlg.lecture_ok = true;
}

}  // namespace cardomex
