// The dialog tables of the main window's file commands, for the tests.
#pragma once

#include <vector>

#include "kits/wkit/wkit.h"

namespace cardomex::tables_detail {

// Format of the data file: a radio button per format, in the order of
// Data_Format_Words, then OK and Cancel.
std::vector<wkit::DialogField> format_fields();
// The format, export, indexing, propagation-vector, raw-data, scan and
// About dialogs as registered.
std::vector<wkit::DialogTable> file_dialogs();

}  // namespace cardomex::tables_detail
