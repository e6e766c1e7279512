// TELK_Crystallographic_Symmetry: symmetry operators, their texts and symbols,
// lattice centring, Laue class and point group, the space-group record and
// its constructor, orbits, settings and subgroups.
#pragma once

namespace TELK_Crystallographic_Symmetry {
}  // namespace TELK_Crystallographic_Symmetry

// Group builders and the constructor; reports, settings and subgroups.
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
