// Steps of the change of setting of a magnetic space group, reachable for
// tests.
#pragma once

#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

// A setting "a',b',c';origin": M its matrix (new axes in rows), o the
// origin, d = det M, T the transpose of M, Ti and Mi the inverses.
struct Setting_Transform {
  TELK_Crystallographic_Symmetry::RMat3 M{}, T{}, Ti{}, Mi{};
  TELK_Crystallographic_Symmetry::Vec3 o{};
  float d = 0.0f;
};

// Reads the setting; false with the error for a text that cannot be read,
// a determinant below 1 or a matrix without inverse.
bool read_setting(const std::string& setting, Setting_Transform& tf);

// Centring translations of the new cell, in its own axes: the old ones, the
// old axes, the points of a larger cell, and all their sums. False with the
// error when more than 192 are needed.
bool centring_translations(const Magnetic_Space_Group_Type& old_group, const Setting_Transform& tf,
                           std::vector<TELK_Crystallographic_Symmetry::Vec3>& list);

}  // namespace TELK_Magnetic_Symmetry::detail
