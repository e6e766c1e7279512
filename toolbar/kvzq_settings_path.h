// Where the toolbar keeps its settings file kvzq.set, for the toolbar and for
// the programs that read its last folder.
#pragma once

#include <string>

namespace Kvzq {

// The suite folder ($ZANDROVI) on Windows, ~/.qmx elsewhere.
std::string Settings_File_Path(bool windows);
// The same for the platform the program was built for.
std::string Settings_File_Path();

}  // namespace Kvzq
