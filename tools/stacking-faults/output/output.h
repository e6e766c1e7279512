// The result files of strafex: profile files, the average cell with its
// Bragg positions, and the files of an explicit stack of layers.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "tools/stacking-faults/control/model.h"
#include "tools/stacking-faults/refinement/refinement.h"

namespace Strafex_Output {

using Strafex_Control::Diffraction_Pattern;
using Strafex_Control::Stacking_Model_Type;

// Reflections of the average structure: 2theta (degrees) and indices.
struct Bragg_List {
  std::vector<float> two_theta;
  std::vector<std::array<int, 3>> hkl;
};

// The whole text of a profile file.
std::string Profile_File_Text(const Stacking_Model_Type& m, const Diffraction_Pattern& p,
                              const Strafex_Control::Observed_Data& d, const Bragg_List& bragg, double lambda1,
                              double lambda2);

// The average cell from the cyclic list of layer types (into the model's
// average-cell values); false when the vectors sum to zero.
bool Compute_Average_Cell(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, std::ostream& out);
// The average cell when asked for, and the reflections of the average
// structure up to one degree of theta past the range; empty without a cell
// or a space group.
Bragg_List Average_Bragg_List(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, std::ostream& out);

// The stack of layers of the YKVX_CMD SEQ lines: the scene text, its atoms
// and the cell of the stack (for the CIF).
struct Stacked_Files {
  std::string scene;
  int atoms = 0;
  TELK_Atoms::Atom_List_Type list;
  TELK_Crystal_Metrics::Cell_Type cell;
};
// False, with the message on out, when the sequence cannot be read.  The
// model's cell takes the engine's current values.
bool Stacked_Structure_Text(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, Stacked_Files& f,
                            std::ostream& out);
// The scene file, the CIF and the VESTA file of the stack.
bool Write_Stacked_Structure(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, const std::string& scene_name,
                             const std::string& cif_name, const std::string& vesta_name, std::ostream& out);

}  // namespace Strafex_Output
