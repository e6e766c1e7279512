// Sx_Reflections: the final list of the integrated intensities of a phase in
// a pattern (every reflection read, with its observation, the calculated
// intensity of the last pass, F^2, the correction, its weight and whether it
// was used), and the agreement block of the summary.
#pragma once

#include <iosfwd>

#include "main/cycle/integrated_cycle.h"
#include "main/model/control_model.h"

namespace Sx_Reflections {

void Write_Integrated_List(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                           std::ostream& out);

}  // namespace Sx_Reflections
