/*
 * Fills grid cells from the floats they point to, checks what the user typed, writes it back, and
 * runs the message loop that parameter pages share. Run_Page passes grid edits to
 * Grid_Cell_Changed, while a page's OK callback can call Store_Values, which checks the whole list
 * through Refused_Cells before it writes. Grid calls act on the selected dialog, so the page must
 * be loaded and selected before its cells are touched, and helpers that select a tab leave it
 * selected. Until a store, edits live in the grids only.
 */
#include "editor/refinement/page_protocol.h"

#include <algorithm>
#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

constexpr int Refine_All = 1342, Fix_All = 1343;

std::string shown(double v) { return text::strip(fortran_io::write_G(v, 12, 5)); }

// With dialog 0 the current selection stays, so the caller must have selected the page itself.
void select(const Grid_Value& c) {
  if (c.dialog != 0) wkit::WDialogSelect(c.dialog);
}

// The cell's text refused, or blank with its value.
std::string cell_refusal(const Grid_Value& c, double& v) {
  select(c);
  std::string t;
  wkit::WGridGetCellString(c.grid, c.column, c.row, t);
  return Cell_Refusal(t, c.min, c.max, v);
}

// A cell still showing its stored value as the grid wrote it: the value is
// kept as read, not as the few digits shown.
bool untouched(const Grid_Value& c) {
  select(c);
  std::string t;
  wkit::WGridGetCellString(c.grid, c.column, c.row, t);
  // With (f10.5) a stored 1.2345678 shows as 1.23457; equal text counts as unedited, and the
  // digits not shown survive. Such a cell also skips the range check.
  return text::strip(t) == text::strip(fortran_io::format(c.format, {static_cast<double>(*c.value)}));
}

}  // namespace

std::string Page_Of(const char* word, int number) { return std::string(word) + fortran_io::write_I(number, 1); }

std::string Cell_Refusal(const std::string& text, double min, double max, double& value) {
  const std::string t = text::strip(text);
  if (t.empty()) return "the cell is empty";
  float v = 0;
  // Both readers must accept the text: strtod has to consume all of it, so 1,2 is refused at the
  // comma, and isfinite turns away inf and nan. The output value is set only on success.
  const auto r = fortran_io::read_list(t, {&v});
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (r.status != 0 || !end || *end != '\0' || !std::isfinite(d)) return "\"" + t + "\" is not a number";
  if (d < min || d > max) return t + " is out of range (" + shown(min) + " to " + shown(max) + ")";
  value = d;
  return {};
}

void Fill_Values(const Editor_State& E, const Grid_Values& cells) {
  for (const Grid_Value& c : cells) {
    select(c);
    if (!c.code) {
      wkit::WGridPutCellReal(c.grid, c.column, c.row, *c.value, c.format);
      continue;
    }
    Cur_State = Code_State_Text(E.Model, *c.code);
    Put_Grid_Value_Code(c.grid, c.column, c.row, *c.value, Cur_State, c.format);
  }
}

std::string Refused_Cells(const Editor_State& E, const Grid_Values& cells) {
  std::string bad;
  for (const Grid_Value& c : cells) {
    double v = 0;
    // One reason per cell: a refused value skips the test of its code.
    if (const std::string why = untouched(c) ? std::string() : cell_refusal(c, v); !why.empty()) {
      bad += "\r" + c.name + ": " + why;
      continue;
    }
    if (!c.code) continue;
    // The box is applied to a copy, so checking leaves the model's code alone.
    float code = *c.code;
    Grid_Code_Checkbox(c.grid, c.column + 1, c.row, code);
    if (const std::string no = Code_Word_Refusal(E.Model, code); !no.empty()) bad += "\r" + c.name + ": " + no;
  }
  wkit::take_dialog_error();
  wkit::clear_error();
  return bad;
}

bool Store_Values(Editor_State& E, const Grid_Values& cells, const std::string& message) {
  if (const std::string bad = Refused_Cells(E, cells); !bad.empty()) {
    Error_Box((message + bad).substr(0, 800));
    return false;
  }
  // By now every cell has passed, so this second pass can write without stopping halfway.
  for (const Grid_Value& c : cells) {
    double v = 0;
    if (!untouched(c)) {
      cell_refusal(c, v);
      // Compared as float, since 0.1 as a double does not equal the float 0.1 and would mark the
      // model changed without a real edit.
      if (*c.value != static_cast<float>(v)) E.Changed = true;
      *c.value = static_cast<float>(v);
    }
    if (!c.code) continue;
    float code = *c.code;
    Grid_Code_Checkbox(c.grid, c.column + 1, c.row, code);
    if (*c.code != code) E.Changed = true;
    *c.code = code;
  }
  wkit::take_dialog_error();
  wkit::clear_error();
  Number_Page_Codes(E.Model);
  return true;
}

namespace {
// `wanted` unless v does not fit it (asterisks would not read back).
const std::string& fitting_format(const std::string& wanted, const std::string& fallback, double v) {
  // For example, 123456.789 needs ten characters and turns to asterisks in (f8.3), so the fallback
  // is used; a format that does not parse falls back too. The result refers to one of the
  // arguments, which must outlive it.
  if (wanted.empty()) return fallback;
  const fortran_io::Format f = fortran_io::Format::parse(wanted);
  const auto text = f.ok() ? f.write({v}) : std::vector<std::string>{};
  return !text.empty() && text.front().find('*') == std::string::npos ? wanted : fallback;
}
}  // namespace

void Set_All_States(const Grid_Values& cells, const char* state) {
  for (const Grid_Value& c : cells) {
    if (!c.code) continue;
    double v = 0;
    // The number comes from the cell, so edits not yet stored survive the rewrite.
    if (cell_refusal(c, v).empty())
      Put_Grid_Value_Code(c.grid, c.column, c.row, static_cast<float>(v), state, fitting_format(c.all_format, c.format, v));
  }
  wkit::take_dialog_error();
  wkit::clear_error();
}

void Grid_Cell_Changed(const Editor_State& E, const wkit::Message& msg, const Grid_Values& cells) {
  int column = 0, row = 0;
  if (!wkit::grid_message_cell(msg, column, row)) return;
  auto here = [&](const Grid_Value& c) { return c.grid == msg.value1 && (c.dialog == 0 || c.dialog == msg.value2); };
  for (const Grid_Value& c : cells) {
    if (!here(c) || c.row != row) continue;
    if (c.code && c.column + 1 == column) {
      Cur_Code = *c.code;
      double v = 0;
      const bool reads = wkit::WGridGetCellReal(c.grid, c.column, c.row, v);
      wkit::take_dialog_error();
      wkit::clear_error();
      Grid_Code_Cell_Changed(E.Model, msg, column, reads ? fitting_format(c.box_format, c.format, v) : c.format);
      return;
    }
    if (c.column != column) continue;
    double v = 0;
    const std::string why = cell_refusal(c, v);
    wkit::take_dialog_error();
    if (why.empty()) return;
    Error_Box(c.name + ": " + why);
    wkit::WDialogSelect(msg.value2);
    if (!c.code) {
      wkit::WGridPutCellReal(c.grid, c.column, c.row, *c.value, c.format);
    } else {
      int on = 0;
      wkit::WGridGetCellCheckBox(c.grid, c.column + 1, c.row, on);
      // The stored value comes back but the box stays as the user left it: ticked keeps the stored
      // code, or gives 1.0 when that was zero; unticked gives 0.0.
      const float code = on ? (std::abs(*c.code) < 0.001f ? 1.0f : *c.code) : 0.0f;
      Put_Grid_Value_Code(c.grid, c.column, c.row, *c.value, Code_State_Text(E.Model, code), c.format);
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    return;
  }
}

void Run_Page(Editor_State& E, const Page_Loop& page) {
  wkit::WDialogSelect(page.dialog);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // This is a warning only: the page still opens and its codes can be changed.
  if (page.cells) {
    std::string refused;
    for (const Grid_Value& c : page.cells())
      if (c.code)
        if (const std::string no = Code_Word_Refusal(E.Model, *c.code); !no.empty()) refused += "\r" + c.name + ": " + no;
    if (!refused.empty()) {
      Error_Box(("Codes that the main program refuses:" + refused).substr(0, 800));
      wkit::WDialogSelect(page.dialog);
    }
  }
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    if (msg.kind == wkit::MessageKind::CloseRequest && msg.window == 0) break;
    // Messages from other dialogs are dropped, so their buttons do nothing while the page is open.
    const bool own = msg.value2 == page.dialog ||
                     std::find(page.pages.begin(), page.pages.end(), msg.value2) != page.pages.end();
    if (!own) continue;
    wkit::WDialogSelect(msg.value2);
    if (msg.kind == wkit::MessageKind::FieldChanged) {
      int column = 0, row = 0;
      if (wkit::grid_message_cell(msg, column, row) && msg.value3 == msg.value1 && page.cells)
        Grid_Cell_Changed(E, msg, page.cells());
      // Grid_Cell_Changed may have selected the tab of one of the cells, so the message's dialog
      // is selected again for the callback.
      wkit::WDialogSelect(msg.value2);
      if (page.field) page.field(msg);
      wkit::WDialogSelect(page.dialog);
      continue;
    }
    if (msg.kind != wkit::MessageKind::PushButton) continue;
    if (msg.value1 == 2) break;
    if (msg.value1 == 9) {
      Page_Help(E, page.help);
    } else if (msg.value1 == 1) {
      // A false result keeps the page open; a page without an ok callback just closes.
      if (!page.ok || page.ok()) break;
    } else if (msg.value1 == Refine_All || msg.value1 == Fix_All) {
      const char* state = msg.value1 == Refine_All ? "refin" : "fixed";
      if (page.all) page.all(state);
      else if (page.cells) Set_All_States(page.cells(), state);
    } else if (page.button) {
      page.button(msg.value1);
    }
    wkit::WDialogSelect(page.dialog);
  }
  wkit::WDialogUnload(page.dialog);
}

int Complete_Rules(int grid, int most, std::vector<std::array<int, 5>>& rules) {
  rules.clear();
  // Reading stops at the first row that fails, so with row 3 incomplete the result is 2 even if
  // row 4 is whole. Column 6 is checked but its value is not returned.
  for (bool whole = true; whole && static_cast<int>(rules.size()) < most;) {
    const int r = static_cast<int>(rules.size()) + 1;
    std::array<int, 5> n{};
    for (int c = 1; c <= 6 && whole; ++c) {
      std::string t;
      double v = 0;
      wkit::WGridGetCellString(grid, c, r, t);
      whole = Cell_Refusal(t, c <= 5 ? -99 : -1.0e6, c <= 5 ? 99 : 1.0e6, v).empty() && (c == 6 || v == std::floor(v));
      if (whole && c <= 5) n[static_cast<std::size_t>(c - 1)] = static_cast<int>(v);
    }
    if (whole) rules.push_back(n);
  }
  wkit::take_dialog_error();
  wkit::clear_error();
  return static_cast<int>(rules.size());
}

void Lay_Out_Coefficients(int grid, const std::vector<std::string>& names, int columns) {
  if (wkit::WInfoGrid(grid, wkit::GridInfo::Columns) != columns) {
    std::vector<int> t;
    for (int c = 1; c <= columns; ++c) t.push_back(c % 2 == 1 ? 1 : 2);
    wkit::WGridColumns(grid, columns, t);
  }
  const int n = static_cast<int>(names.size());
  for (int c = 1; c <= columns; ++c) {
    // Columns 5 and 6 both give pair 3; with two names that pair is unused, so its number is
    // cleared and its box unticked.
    const bool used = (c + 1) / 2 <= n;
    wkit::WGridState(grid, c, used ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
    if (c % 2 == 1) wkit::WGridLabelColumn(grid, c, used ? names[static_cast<std::size_t>(c / 2)] : " ");
    if (!used && c % 2 == 1) wkit::WGridClearCell(grid, c, 1);
    if (!used && c % 2 == 0) wkit::WGridPutCellCheckBox(grid, c, 1, 0);
  }
  wkit::take_dialog_error();
  wkit::clear_error();
}

void Page_Help(const Editor_State& E, const std::string& file) {
  // No separator is added, so the help directory must end with one.
  wkit::WHelpFile(text::strip(E.Help_Directory) + file);
  wkit::clear_error();
}

}  // namespace Ovrin
