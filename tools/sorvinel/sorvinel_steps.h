// Steps of the space-group test of sorvinel, reachable from its tests.
#pragma once

#include <vector>

#include "tools/sorvinel/sorvinel.h"

namespace TELK_Sorvinel::detail {

// Marks the good reflections and returns their count. Powder: the first, and
// each inner one separated from both neighbours by width_factor times their
// mean FWHM. Single crystal: those above sigma_factor sigmas; the first is
// marked in any case but counted only when it passes.
int Mark_Good_Reflections(const Group_Test_Settings& s, std::vector<Test_Reflection>& ref);

// Single crystal: the report order of the accepted settings (0-based), by
// decreasing count of absences.
std::vector<int> Absences_Order(const std::vector<Accepted_Setting>& acc);

}  // namespace TELK_Sorvinel::detail
