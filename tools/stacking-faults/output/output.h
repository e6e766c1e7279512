// The result files of strafex: profile files, the average cell with its
// Bragg positions, and the files of an explicit stack of layers.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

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

}  // namespace Strafex_Output
