// Shared pieces of cardomex's dialogs.
#include "plot-classic/dialogs/box_tools.h"

#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

// Formats numbers and pattern labels, picks the style a pattern is drawn with, and builds, shows
// and reads back dialogs. Builder appends items and returns their numbers from 1; after show, the
// same numbers go to text, ticked, real_of and the other readers, which look up element number -
// 1. Patterns are numbered from 1 in the same way.
std::string transf_variable_text_formate(double value) {
  // A single-precision value: its significant decimals as single precision
  // holds it (0.6 is 0.60000002), the integer part when there are none.
  const float single = static_cast<float>(value);
  if (std::isfinite(single) && static_cast<double>(single) == value) {
    const int d = determ_format(value, 8);
    char buf[64];
    // Truncated first because %.0f alone would round a fraction; a small negative value then
    // prints as "-0", which the return turns into "0".
    if (d == 0) std::snprintf(buf, sizeof buf, "%.0f", std::trunc(value));
    else std::snprintf(buf, sizeof buf, "%.*f", d, value);
    return std::string(buf) == "-0" ? "0" : buf;
  }
  const double a = std::fabs(value);
  // Eight decimals of the fraction as a whole number, rounded to single precision: 0.87654321
  // becomes 87654320, and the loop below strips the zero, which gives "0.8765432".
  const float frac = static_cast<float>(std::round((a - std::floor(a)) * 1.0e8));
  // A fraction can round up to a whole unit: 2.999999999 gives 1.0e8 here and prints as "3".
  if (frac == 0.0f || frac >= 1.0e8f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
    return buf;
  }
  long long digits = static_cast<long long>(frac);
  int decimals = 8;
  while (decimals > 0 && digits % 10 == 0) digits /= 10, --decimals;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string pattern_label(const Cardomex& c, int k) {
  const std::string name = k >= 1 && k <= static_cast<int>(c.pat.size()) ? ::text::rtrim(c.pat[k - 1].file.short_name) : "";
  return fortran_io::write_I(k, 3) + "- " + name;
}

Plot_Style& pattern_style(Cardomex& c, int k) {
  // the rule the drawing follows
  if (k == c.marker_pattern && marker_pattern_held(c)) return c.marker_style;
  // The order of the cases decides: a marker style held goes before a profile style, that before a
  // microstructure style, and the general list comes last.
  if (Plot_Style* s = profile_style(c, k)) return *s;
  if (c.microstructure_plot && !c.dlg.linear_fit_shown && c.plot_order_positive && !c.own_styles && k >= 1 &&
      k <= static_cast<int>(c.MIC_pattern.size()))
    return c.MIC_pattern[static_cast<std::size_t>(k - 1)];
  // Grown on demand; k must be 1 or more here. Growing may move the styles, so a reference got
  // earlier must not be kept across a call with a larger k.
  if (static_cast<int>(c.style.size()) < k) c.style.resize(static_cast<std::size_t>(k));
  return c.style[static_cast<std::size_t>(k - 1)];
}

// The two kinds are numbered in one run from 1 in c.pat, and the loops below rely on it holding
// this many entries.
int pattern_total(const Cardomex& c) { return c.nb_patterns + c.nb_calculated_patterns; }

int first_traced(const Cardomex& c) {
  for (int k = 1; k <= pattern_total(c); ++k)
    if (c.pat[k - 1].trace_pattern) return k;
  return 0;
}

int traced_count(const Cardomex& c) {
  int n = 0;
  for (int k = 1; k <= pattern_total(c); ++k) n += c.pat[k - 1].trace_pattern ? 1 : 0;
  return n;
}

namespace box {

rwkit::DialogFont bold_font() {
  rwkit::DialogFont f = rwkit::dialog_font();
  f.bold = true;
  return f;
}

int Builder::add(int kind, const std::string& text, ItemOptions o, int x, int y, int w, int h) {
  d_.emplace_back();
  rwkit::set_dialog_item(d_.back(), kind, text, x, y, w, h, std::move(o));
  return static_cast<int>(d_.size());
}

int Builder::at(int x, int kind, const std::string& text, ItemOptions o, int w) {
  // The row does not advance here, so several items can share it until next_row.
  return add(kind, text, std::move(o), x, y_, w, rwkit::KitSize);
}

int Builder::line(const std::string& text, bool bold) {
  ItemOptions o;
  if (bold) o.font = bold_font();
  const int n = at(8, rwkit::STATIC_TEXT, text, std::move(o));
  next_row(12);
  return n;
}

int Builder::field(const std::string& label, const std::string& value, int label_width, ItemOptions o, int kind,
                   bool bold) {
  ItemOptions lo;
  if (bold) lo.font = bold_font();
  at(8, rwkit::STATIC_TEXT, label, std::move(lo), label_width);
  // The label takes the number before this one. With the default width of 130 the label ends at
  // 138 and the field starts at 142.
  const int n = at(12 + label_width, kind, value, std::move(o));
  next_row();
  return n;
}

int Builder::choice(int kind, const std::string& text, bool on, int x) {
  ItemOptions o;
  o.state = on ? 1 : 0;
  const int n = at(x, kind, text, std::move(o));
  next_row(12);
  return n;
}

int Builder::group(const std::string& text) {
  const int n = at(6, rwkit::GROUP_BOX, text);
  next_row(12);
  return n;
}

int Builder::ok_cancel(bool cancel) {
  const int ok = add(rwkit::OK_BUTTON, "OK");
  if (cancel) add(rwkit::CANCEL_BUTTON, "Cancel");
  return ok;
}

int show(Cardomex& c, DialogItems& items, const std::string& title, int width) {
  rwkit::DialogSetting s;
  s.title = title;
  s.width = width;
  s.parent = c.main_window;
  return rwkit::dialog_box(items, s);
}

std::string text(const DialogItems& d, int item) {
  // A number outside the array reads as empty text instead of indexing past the end.
  return item >= 1 && item <= static_cast<int>(d.size()) ? d[static_cast<std::size_t>(item - 1)].text : std::string();
}

bool empty(const DialogItems& d, int item) { return trim(text(d, item)).empty(); }

void default_text(DialogItems& d, int item, const std::string& t) {
  if (empty(d, item)) d[static_cast<std::size_t>(item - 1)].text = t;
}

bool ticked(const DialogItems& d, int item) {
  return item >= 1 && item <= static_cast<int>(d.size()) && d[static_cast<std::size_t>(item - 1)].options.state == 1;
}

bool real_of(const DialogItems& d, int item, float& v) {
  const auto items = free_items(text(d, item));
  // The first item of the field is the one read; a blank field gives false before read_real is
  // called and leaves v as it was.
  return !items.empty() && read_real(items[0], v);
}

bool int_of(const DialogItems& d, int item, int& v) {
  const auto items = free_items(text(d, item));
  return !items.empty() && read_int(items[0], v);
}

// The buttons must be added one after another. With items 5 to 8 and number 7 on, the result is 7
// - 5 + 1 = 3.
int radio_on(const DialogItems& d, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (ticked(d, k)) return k - first + 1;
  return 0;
}

void log(Cardomex& c, const std::string& line) {
  if (!c.log_window_on) return;
  std::string s = line;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  write_log_file(c, s);
}

std::string labelled(int blanks, const std::string& label, std::initializer_list<double> values, int w, int d) {
  // blanks must not be negative, as the cast would make it a huge length. With 0 blanks, no label
  // and the values 10 and 20.5, the default w and d give "   10.0000   20.5000".
  std::string s(static_cast<std::size_t>(blanks), ' ');
  s += label;
  for (double v : values) s += fortran_io::write_F(v, w, d);
  return s;
}

void say(Cardomex& c, const std::string& text, const std::string& title) { message(c, text, title); }

}  // namespace box
}  // namespace cardomex
