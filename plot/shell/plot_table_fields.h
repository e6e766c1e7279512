// Fields of the program's dialog tables by their commonest members.
#pragma once

#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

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
