// Steps of the integrated-intensity pass that tests reach on their own.
#pragma once

#include "main/model/control_model.h"

namespace Integrated_Cycle::detail {

// The lambda/2 companion of a row: the same row with its indices (and the
// effective ones) doubled, observed as the second component.
Run_Model::Reflection_Row Half_Wavelength_Row(const Run_Model::Reflection_Row& row);

}  // namespace Integrated_Cycle::detail
