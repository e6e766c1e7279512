// Profile_Routine: the constant-wavelength profile of patterns whose
// calculation mode is one of the routine-task classes: modes 1 and 5
// (crystal-structure or profile-matching phases without strain, size or
// shift models; pseudo-Voigt or TCH shapes) and modes 10 and above (every
// phase TCH, with strain, size and shift models and propagation vectors).
//
// The set-ups fill the same per-reflection record as the general set-up, so
// the points, ranges, weights and normal-matrix sums are those of the general
// pass; a pattern gives the same profile and derivatives in its routine mode
// as in mode 0.  The TCH modes hand Prof_Val the small-D_L switch of their
// own rows, so no state passes from one pattern to the next.
#pragma once

#include <iosfwd>
#include <vector>

#include "main/cycle/profile_cw.h"

namespace Profile_Routine {

using Run_Model::Control_File_Model;

// F^2 of the routine modes: the nuclear kernel's value and derivatives.
float Sf_Nuclear_Routine(Control_File_Model& m, int pattern, int r, int phase, const std::array<float, 3>& hkl,
                         float s2, std::vector<float>& deriv);

// Set-up of row r (0-based) in modes 1 and 5 (shapes 5, 7 and 12).
void Peak_Setup_Cw_Routine(Control_File_Model& m, int pattern, int r, int nfit, Profile_Cw::Reflection_Setup& s,
                           Profile_Cw::Setup_Report& rep);

// Set-up of row r in modes 10 and above (shape 7 only).
void Peak_Setup_Cw_Tch(Control_File_Model& m, int pattern, int r, int nfit, Profile_Cw::Reflection_Setup& s,
                       Profile_Cw::Setup_Report& rep);

// One point (1-based) of a pattern set up by the routine above; as
// Profile_Cw::Profile_Point_Cw.
float Profile_Points_Cw_Routine(Control_File_Model& m, int pattern, int i, const Profile_Cw::Pattern_Work& w,
                                std::vector<float>& deriv);
float Profile_Points_Cw_Tch(Control_File_Model& m, int pattern, int i, const Profile_Cw::Pattern_Work& w,
                            std::vector<float>& deriv);

// The set-up of a calculation mode: the general one for mode 0 and for modes
// below 10 other than 1 and 5.
Profile_Cw::Setup_Fn Setup_For_Mode(int mode);

// Gives w the set-up of the pattern's calculation mode; a change of mode
// drops the shape values kept for the other one.
void Use_Mode_Setup(const Control_File_Model& m, int pattern, Profile_Cw::Pattern_Work& w);

// The whole pattern in its own calculation mode (`Calc_Mode` of the pattern),
// as Profile_Cw::Profile_Pass_Cw.
void Profile_Pass_By_Mode(Control_File_Model& m, int pattern, int nfit, std::vector<double>& RJAC,
                          std::vector<double>& VX, Profile_Cw::Pattern_Work& w, std::ostream* listing = nullptr,
                          int threads = 1);

}  // namespace Profile_Routine
