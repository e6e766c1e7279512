/*
 * Puts numbers into dialog fields and grid cells and reads them back without losing the digits
 * that the display format drops. Each put remembers the value with the text the control then
 * shows; a later read returns that value while the text is the same, and otherwise parses what was
 * typed. Reads with a range end in one shared refusal box and leave the caller's variable alone
 * when they fail. The remaining helpers read and switch simple controls and build pieces of dialog
 * tables.
 */
#include "editor/sections/field_checks.h"

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

// The last text put into each real field and the value it stands for.
struct Shown_Real {
  // The text as read back from the control, compared character for character later.
  std::string text;
  double value = 0;
};
// Kept for the life of the program and keyed by field id alone, so a new put to the same id
// replaces the earlier entry, whichever dialog it was in.
std::map<int, Shown_Real>& shown_reals() {
  static std::map<int, Shown_Real> shown;
  return shown;
}
std::map<std::tuple<int, int, int>, Shown_Real>& shown_cells() {
  static std::map<std::tuple<int, int, int>, Shown_Real> shown;
  return shown;
}

// Whole numbers below 1e9 in size lose their decimals, so 1.0 gives "1" while 0.5 stays "0.5". The
// size test also keeps infinity away from the integer conversion.
std::string number_text(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e9) return std::to_string(static_cast<long long>(v));
  std::ostringstream o;
  o << v;
  return o.str();
}

// Returns false so that a reader can return its result directly. For limits without bounds the box
// reads, for example: The first condition (pattern 2) must be a number (any value) (not "abc"):
// nothing is stored.
bool refuse(int field, const std::string& name, double min, double max) {
  std::string shown;
  wkit::WDialogGetString(field, shown);
  wkit::take_dialog_error();
  Error_Box(name + " must be a number " + Range_Text(min, max) + " (not \"" + shown + "\"): nothing is stored");
  return false;
}

}  // namespace

// Only a range open at both ends is called "any value"; with one open end the infinite limit is
// written out as a number.
std::string Range_Text(double min, double max) {
  if (std::isinf(min) && std::isinf(max)) return "(any value)";
  return "from " + number_text(min) + " to " + number_text(max);
}

void Put_Real_Field(int field, double value, const std::string& format) {
  wkit::WDialogPutReal(field, value, format);
  std::string text;
  // Reads the text back instead of formatting it again, so the comparison uses exactly what the
  // control holds. With "(f7.3)", 0.12345 is remembered beside a text showing 0.123.
  wkit::WDialogGetString(field, text);
  shown_reals()[field] = {text, value};
}

bool Shown_Real_Field(int field, double& value) {
  std::string text;
  wkit::WDialogGetString(field, text);
  const auto it = shown_reals().find(field);
  if (it == shown_reals().end() || it->second.text != text) return false;
  value = it->second.value;
  return true;
}

// The remembered value is used only if it is in range; otherwise the shown digits are judged. With
// a maximum of 1 and "(f7.3)", a put 1.0004 shows 1.000: the value itself is too large, but the
// text parses as 1 and is accepted.
bool Get_Real_Field(int field, const std::string& name, double min, double max, double& value) {
  if (double shown = 0; Shown_Real_Field(field, shown) && shown >= min && shown <= max) {
    value = shown;
    return true;
  }
  double v = 0;
  wkit::take_dialog_error();
  // The finite test is needed because comparisons with NaN are false and infinite limits would let
  // infinity through.
  if (!wkit::WDialogGetReal(field, v) || !std::isfinite(v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

void Put_Real_Cell(int grid, int column, int row, double value, const std::string& format) {
  wkit::WGridPutCellReal(grid, column, row, value, format);
  std::string text;
  wkit::WGridGetCellString(grid, column, row, text);
  shown_cells()[{grid, column, row}] = {text, value};
}

// Unlike the field version, this checks no range and shows no box; the caller must deal with
// false.
bool Get_Real_Cell(int grid, int column, int row, double& value) {
  std::string text;
  wkit::WGridGetCellString(grid, column, row, text);
  if (const auto it = shown_cells().find({grid, column, row}); it != shown_cells().end() && it->second.text == text) {
    value = it->second.value;
    return true;
  }
  return wkit::WGridGetCellReal(grid, column, row, value);
}

bool Get_Integer_Field(int field, const std::string& name, int min, int max, int& value) {
  int v = 0;
  wkit::take_dialog_error();
  // The limits are inclusive, and value is written only after the test has passed.
  if (!wkit::WDialogGetInteger(field, v) || v < min || v > max) return refuse(field, name, min, max);
  value = v;
  return true;
}

void Field_On(int field, bool enabled) {
  wkit::WDialogFieldState(field, enabled ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
}

int Integer_Of(int field) {
  int v = 0;
  // Sets 0 again after a failed read, so the result does not depend on what the failed call left
  // in v.
  if (!wkit::WDialogGetInteger(field, v)) v = 0;
  return v;
}

bool Ticked(int check_box) {
  int v = 0;
  wkit::WDialogGetCheckBox(check_box, v);
  return v != 0;
}

int Entry_Of(int list) {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(list, entry, text);
  return entry;
}

wkit::DialogField Spinner_Field(int id, const std::string& caption, int min, int max, bool same_row) {
  wkit::DialogField f = wkit::dialog_field(id, wkit::FieldKind::Spinner, caption, 0, same_row);
  f.has_range = true;
  f.min = min;
  f.max = max;
  // The spinner starts at its lowest allowed value, so its starting value is in range.
  f.value = std::to_string(min);
  return f;
}

wkit::DialogField Grid_Field(int id, std::vector<wkit::GridColumn> columns, int max_rows, int height, int rows) {
  wkit::DialogField g = wkit::dialog_field(id, wkit::FieldKind::Grid, "");
  g.columns = std::move(columns);
  g.rows = rows;
  g.max_rows = max_rows;
  g.height = height;
  return g;
}

namespace {
struct Navigation {
  int button;
  const char* verb;
  int label;
  const char* name;
};
constexpr Navigation Navigation_Buttons[] = {{1136, "First", 1057, "Initial"}, {1137, "Previous", 1021, "Previous"},
                                             {1138, "Add", 1012, "Add"},       {1139, "Delete", 1013, "Del"},
                                             {1140, "Next", 1014, "Next"},     {1141, "Last", 1056, "Last"}};
}  // namespace

// The first button starts a row and the later ones are placed beside it. Each label is added
// directly after its button and marked to stand under it, so the pairs must stay together.
void Add_Navigation_Row(std::vector<wkit::DialogField>& fields, const std::string& item) {
  bool beside = false;
  for (const auto& n : Navigation_Buttons) {
    wkit::DialogField b = wkit::dialog_field(n.button, wkit::FieldKind::PushButton, std::string(n.verb) + " " + item,
                                             0, beside);
    b.width = 22, b.height = 16;  // dialog units
    wkit::DialogField l = wkit::dialog_field(n.label, wkit::FieldKind::Label, n.name);
    l.under = true;
    fields.push_back(b);
    fields.push_back(l);
    beside = true;
  }
}

void Colour_Navigation_Labels() {
  // 191 * 65536 puts 191 in the third byte, the blue part, and leaves the two lower bytes at zero.
  for (const auto& n : Navigation_Buttons) wkit::WDialogColour(n.label, 191L * 65536L, -1);
}

}  // namespace Ovrin
