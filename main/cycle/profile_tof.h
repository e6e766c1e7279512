// Profile_Tof: time-of-flight (Uni 1) and energy-dispersive (Uni 2) rows of
// the profile pass.  The set-ups fill the pass's per-reflection record
// (position, Gaussian variance or width, Lorentzian width, mixing, the
// exponential rates and their derivatives with respect to every refined
// parameter); the point terms evaluate the library's shapes: back-to-back
// exponentials convolved with a pseudo-Voigt (codes 9 and 10), the
// moderator shape (13) and the TCH pseudo-Voigt (7), and for energies the
// pseudo-Voigt (5) and TCH pseudo-Voigt (7) without asymmetry.
#pragma once

#include <string>
#include <vector>

#include "main/cycle/profile_cw.h"

namespace Profile_Tof {

using Run_Model::Control_File_Model;

// What stops a job with time-of-flight or energy patterns before the cycles:
// a profile code the pattern kind has no shape for, zero denominators of the
// exponential rates, a texture model the pattern kind has not.  Empty when
// none.
std::string Check_Patterns(const Control_File_Model& m);

// Set-up of row r (0-based) of a time-of-flight / energy pattern.
void Peak_Setup_Tof(Control_File_Model& m, int pattern, int r, int nfit, Profile_Cw::Reflection_Setup& s,
                    Profile_Cw::Setup_Report& rep);
void Peak_Setup_Ed(Control_File_Model& m, int pattern, int r, int nfit, Profile_Cw::Reflection_Setup& s,
                   Profile_Cw::Setup_Report& rep);

// The row's shape value at x (0 outside its window) and, with a non-empty
// deriv, its terms of the point's derivatives added there.  False outside
// the window.
bool Row_Contribution(const Profile_Cw::Reflection_Setup& s, float x, float wdt, std::vector<float>& deriv, float& om);

// The shape value alone.
float Row_Value(const Profile_Cw::Reflection_Setup& s, float x, float wdt);

}  // namespace Profile_Tof
