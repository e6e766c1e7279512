// Fields of the program's dialog tables by their commonest members.
#pragma once

#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace cardomex::table_fields {

inline wkit::GridColumn real_column(const std::string& heading, int width) {
  return {wkit::GridColumnKind::Real, heading, width, {}};
}
inline wkit::GridColumn box_column(const std::string& heading = "", int width = 2) {
  return {wkit::GridColumnKind::CheckBox, heading, width, {}};
}
inline wkit::DialogField grid_field(int id, std::vector<wkit::GridColumn> columns, int rows, int max_rows, int group,
                                    int height = 0) {
  return wkit::DialogField{.id = id, .kind = wkit::FieldKind::Grid, .group = group, .height = height,
                           .columns = std::move(columns), .rows = rows, .max_rows = max_rows};
}
inline wkit::DialogField push_button(int id, const std::string& caption, bool same_row = true, int group = 0) {
  return wkit::DialogField{.id = id, .kind = wkit::FieldKind::PushButton, .caption = caption, .group = group,
                           .same_row = same_row};
}

}  // namespace cardomex::table_fields

namespace cardomex {

// A real into a dialog field in a text that reads back to the same 32-bit
// value, so that OK on the untouched field keeps it: FIRST when it holds the
// value, else as many digits as it needs.
inline void Put_Real_Exact(int field, float v, const char* first = "(f10.5)") {
  for (const char* format : {first, "(f12.6)", "(g15.7)", "(g16.9)"}) {
    wkit::WDialogPutReal(field, v, format);
    double back = 0;
    if (wkit::WDialogGetReal(field, back) && static_cast<float>(back) == v) return;
  }
}
// The same in a grid cell.
inline void Put_Cell_Exact(int grid, int column, int row, float v, const char* first = "(f12.4)") {
  for (const char* format : {first, "(f12.6)", "(g15.7)", "(g16.9)"}) {
    wkit::WGridPutCellReal(grid, column, row, v, format);
    double back = 0;
    if (wkit::WGridGetCellReal(grid, column, row, back) && static_cast<float>(back) == v) return;
  }
}

// A real in a grid cell as (Fw.d) writes it, its leading blanks kept.
inline void Put_Cell_Fixed(int grid, int column, int row, float v, int width, int decimals) {
  wkit::WGridPutCellString(grid, column, row, fortran_io::write_F(v, width, decimals));
}

}  // namespace cardomex
