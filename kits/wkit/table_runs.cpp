// Scripted runs generated from dialog tables: a value into every field a
// person can fill (pages and grid cells included), then a button; and the
// check that each value reads back through the dialog calls.
#include <cmath>
#include <cstdlib>
#include <map>

#include "kits/wkit/dialog_state.h"

namespace wkit {

using namespace detail;

namespace {

// Rounds down, not towards zero: 49.5 gives "49" and -0.5 gives "-1". The text has no decimal
// point, so it can equal the std::to_string of the integer that check_table_run reads back.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::floor(v))); }

// Adds steps and expected values in step with each other: put appends one of each, so the values
// list what the script is to leave in the fields. Tab pages are other tables, filled by recursion
// with depth one higher.
void add_fields(const DialogTable& t, TableRun& run, int depth) {
  auto& tables = dialogs().tables;
  // Collected before the main loop because a group has one chosen button: only its last one gets a
  // step, and a value expected of an earlier one could not read back.
  std::map<int, int> last_radio;  // group -> its last button
  for (const DialogField& f : t.fields)
    if (f.kind == FieldKind::RadioButton) last_radio[f.radio_group] = f.id;
  // Column 0 means the field itself. Grid columns count from 1, so a non-zero column makes a Cell
  // step.
  auto put = [&](int id, const std::string& text, int column = 0, int row = 0) {
    ScriptStep st = script_step(column ? ScriptStep::Kind::Cell : ScriptStep::Kind::Field, id, t.resource, text);
    st.column = column;
    st.row = row;
    run.script.push_back(st);
    run.values.push_back({t.resource, id, column, row, text});
  };
  const double lo_default = 0, hi_default = 100;
  for (const DialogField& f : t.fields) {
    const double lo = f.has_range ? f.min : lo_default, hi = f.has_range ? f.max : hi_default;
    switch (f.kind) {
      case FieldKind::String:
      case FieldKind::TextView:
      case FieldKind::TextBox: put(f.id, "run " + std::to_string(f.id)); break;
      case FieldKind::Integer:
      case FieldKind::Trackbar:
      // A range of 1 to 4 gives 2.5 and so "2"; without a range the value is 7.
      case FieldKind::Spinner: put(f.id, whole(f.has_range ? (lo + hi) / 2 : 7)); break;
      case FieldKind::Real: {
        char buf[64];
        // The text has at most six significant digits, and this same text is both typed and
        // expected, so the rounding does not matter to the check.
        std::snprintf(buf, sizeof buf, "%.6g", f.has_range ? (lo + hi) / 2 : 1.5);
        put(f.id, buf);
        break;
      }
      // The opposite of the table's own value, so that a step that did nothing would be noticed.
      case FieldKind::CheckBox: put(f.id, f.value == "1" ? "0" : "1"); break;
      case FieldKind::RadioButton:
        // The empty text stands for "this button is chosen"; check_table_run gives the same empty
        // text when the group reads back as this button.
        if (last_radio[f.radio_group] == f.id) put(f.id, "");
        break;
      case FieldKind::OptionList:
      case FieldKind::ListBox:
        // The value is the position of the last option, counted from 1. An empty list has nothing
        // to choose and gets no step.
        if (!f.options.empty()) put(f.id, std::to_string(f.options.size()));
        break;
      case FieldKind::Tabs:
        // The pages are filled before the tab itself is set to its last page. A page without a
        // table is passed over, and the depth limit ends tables that name each other as pages.
        for (int p : f.pages)
          if (auto pt = tables.find(p); pt != tables.end() && depth < 8) add_fields(pt->second, run, depth + 1);
        put(f.id, std::to_string(f.pages.back()));
        break;
      case FieldKind::Grid:
        // One cell per column, in row 1; a grid without rows gets none.
        for (std::size_t c = 0; c < f.columns.size() && f.rows > 0; ++c) {
          const GridColumn& col = f.columns[c];
          const int column = int(c) + 1;
          switch (col.kind) {
            case GridColumnKind::Real: put(f.id, "2.5", column, 1); break;
            case GridColumnKind::Integer: put(f.id, "3", column, 1); break;
            case GridColumnKind::Text: put(f.id, "cell " + std::to_string(column), column, 1); break;
            case GridColumnKind::CheckBox: put(f.id, "1", column, 1); break;
            // A cell takes the option's text, where a list field takes its position; the check
            // reads cells back as text to match.
            case GridColumnKind::Option: put(f.id, col.options.back(), column, 1); break;
          }
        }
        break;
      default: break;  // labels, buttons, pictures, swatches, progress bars, trees, OpenGL
    }
  }
}

}  // namespace

// An unknown resource gives an empty run, with no steps and no values. Otherwise the button step
// follows all the values, those of nested pages included.
TableRun table_run(int resource, int button) {
  TableRun run;
  auto t = dialogs().tables.find(resource);
  if (t == dialogs().tables.end()) return run;
  add_fields(t->second, run, 0);
  run.script.push_back(script_step(ScriptStep::Kind::Button, button, resource));
  // The Escape step is added for button 9 alone, and then only if the table has help text.
  if (button == 9 && !t->second.help.empty())
    run.script.push_back(script_step(ScriptStep::Kind::Key, 0, resource, "Escape"));
  return run;
}

// Stops at the first value that differs or cannot be read and describes it in why; why is left as
// it was when all agree.
bool check_table_run(const TableRun& run, std::string& why) {
  // The loop selects one dialog after another, so the caller's selection is kept here and put back
  // by done on every way out, provided that dialog is still loaded.
  const int keep = dialogs().selected;
  auto done = [&](bool ok) {
    if (dialogs().loaded.count(keep)) dialogs().selected = keep;
    return ok;
  };
  for (const TableValue& v : run.values) {
    const std::string where = "dialog " + std::to_string(v.dialog) + " field " + std::to_string(v.field) +
                              (v.column ? " cell " + std::to_string(v.column) + "," + std::to_string(v.row) : "");
    // The comma operator sets why first and then returns what done gives.
    if (!WDialogSelect(v.dialog)) return why = where + ": not loaded", done(false);
    const DialogField& f = dialogs().loaded[v.dialog].fields[v.field];
    std::string got;
    bool ok = true;
    int n = 0;
    double x = 0;
    if (v.column) {
      const GridColumnKind k = f.columns[v.column - 1].kind;
      if (k == GridColumnKind::CheckBox) ok = WGridGetCellCheckBox(v.field, v.column, v.row, n), got = std::to_string(n);
      else if (k == GridColumnKind::Option) ok = WGridGetCellMenu(v.field, v.column, v.row, n, got);
      else ok = WGridGetCellString(v.field, v.column, v.row, got);
    } else {
      switch (f.kind) {
        case FieldKind::String:
        case FieldKind::TextView:
        case FieldKind::TextBox: ok = WDialogGetString(v.field, got); break;
        case FieldKind::Integer:
        case FieldKind::Spinner: ok = WDialogGetInteger(v.field, n), got = std::to_string(n); break;
        case FieldKind::Trackbar: ok = WDialogGetTrackbar(v.field, n), got = std::to_string(n); break;
        case FieldKind::Real: {
          ok = WDialogGetReal(v.field, x);
          // Compared as numbers, since "2.5" and std::to_string's "2.500000" differ as text. On a
          // match got takes the expected text to pass the comparison below; otherwise it shows the
          // number read.
          if (ok && x == std::strtod(v.text.c_str(), nullptr)) got = v.text;
          else got = std::to_string(x);
          break;
        }
        case FieldKind::CheckBox: ok = WDialogGetCheckBox(v.field, n), got = std::to_string(n); break;
        case FieldKind::RadioButton:
          ok = WDialogGetRadioButton(v.field, n);
          got = n == v.field ? "" : "button " + std::to_string(n);
          break;
        case FieldKind::OptionList:
        case FieldKind::ListBox: {
          std::string text;
          // The position is compared; the option's text is read but not used.
          ok = WDialogGetMenu(v.field, n, text), got = std::to_string(n);
          break;
        }
        case FieldKind::Tabs: ok = WDialogGetTab(v.field, n), got = std::to_string(n); break;
        default: break;
      }
    }
    // Tested before the text, because after a failed call got may hold only a starting value such
    // as "0".
    if (!ok) return why = where + ": " + error_text(), done(false);
    if (got != v.text) return why = where + " reads \"" + got + "\", not \"" + v.text + "\"", done(false);
  }
  return done(true);
}

}  // namespace wkit
