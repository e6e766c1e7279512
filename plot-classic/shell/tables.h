// The kit records of cardomex's menu tree, powder toolbar and status bar,
// filled by menu_definition, powder_toolbar_definition and general_status_bar.
#pragma once

#include <vector>

#include "kits/rwkit/rwkit.h"

namespace cardomex {

const std::vector<rwkit::MenuItem>& menu_tree();
const std::vector<rwkit::ToolbarItem>& powder_toolbar();
const std::vector<rwkit::StatusPane>& status_layout();

}  // namespace cardomex
