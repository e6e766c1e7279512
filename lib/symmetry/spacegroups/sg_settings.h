// Part of TELK_Crystallographic_Symmetry (included by crystallographic_symmetry.h).
#pragma once

namespace TELK_Crystallographic_Symmetry {
}  // namespace TELK_Crystallographic_Symmetry
