// Main_Codes: codes that the site symmetry of an atom imposes on its
// coordinates and anisotropic betas, and betas from an isotropic B.
//
// Codes follow the code-word scheme of refinement_codes.h; a new parameter
// number is ++Maximum_Lcode.  Betas are in the order 11, 22, 33, 12, 13, 23.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/model/control_model.h"

namespace Main_Codes {

using Vec3 = std::array<float, 3>;
using Six = std::array<float, 6>;

// The stabiliser of a position: order (identity included), the numbers
// (1-based) of the group's operators and the lattice translations that
// complete them.
struct Stabilizer {
  int order = 1;
  std::array<int, 48> ptr{};
  std::array<Vec3, 48> atr{};
};
Stabilizer Site_Stabilizer(const Vec3& x, const TELK_Crystallographic_Symmetry::Space_Group_Type& spg);

// The three position tokens (a, b, c, -a, 2a, 0 ...) are returned in tokens
// when wanted; codes are changed in place.
// With a debug stream the position, the stabiliser's elements and the codes
// found are listed there.
void Get_atompos_ctr(const Vec3& x, const TELK_Crystallographic_Symmetry::Space_Group_Type& spg, int& Maximum_Lcode,
                     Vec3& codes, const Stabilizer* st = nullptr, std::array<std::string, 3>* tokens = nullptr,
                     std::ostream* debug = nullptr);
void get_atombet_ctr(const Vec3& x, Six& betas, const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                     int& Maximum_Lcode, Six& codes, const Stabilizer* st = nullptr, std::ostream* debug = nullptr);
void Get_Betas_from_Biso_Codes(const Run_Model::Control_File_Model& m, int n, float biso, float biso_code, Six& betas,
                               Six& codes);

}  // namespace Main_Codes
