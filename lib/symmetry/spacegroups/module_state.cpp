#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
