// The simple-calculation template (dialog 213): the model made into a
// one-phase, one-pattern calculation of an X-ray, neutron or time-of-flight
// powder pattern, the instrument from defaults or a resolution file, the
// structure from an import made before (CIF, SHELX) or from the dialog's
// own import buttons (CIF, SHELX, a plain keyword file).
#pragma once

#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Template_Dialog = 213, Template_Cell_Page = 252, Template_Atoms_Page = 259;

// with_import: opened after a conversion ("cif", "shelx"); blank: from the
// Templates menu.
void Dialog_Template(Editor_State& E, const std::string& with_import);
std::vector<wkit::DialogTable> Template_Tables();

// The plain keyword file ("title", "cell" with six numbers, "spgr", one
// "atom" line per atom: label, type, x, y, z [Biso [Occ]]) into a new
// one-pattern, one-phase model.  False with why when the file has no lines,
// no six cell numbers, a symbol the library cannot build or too many atoms;
// the model is then as it was.
bool Import_Plain_File(Editor_State& E, const std::string& file, std::string& message);

}  // namespace Ovrin
