// Peak_Values: one reflection row of the last profile pass evaluated at one
// point, apart from the cycle's sums: the intensity factor times the
// normalised shape times the row's correction (no scale factor, no F^2).
// The value is the row's term of the calculated profile divided by
// scale x F^2 (x preferred orientation), 0 outside the row's window as in
// the pass.  And the TCH derivatives with the Gaussian part given by its
// variance.
#pragma once

#include "main/cycle/peak_shape_functions.h"
#include "main/cycle/profile_cw.h"

namespace Peak_Values {

using Run_Model::Control_File_Model;

// Time-of-flight or energy row r (0-based) of pattern n at point i (1-based),
// set up in `work`; 0 for a row that is not set up.
float Tof_Peak_Value(const Control_File_Model& m, const Profile_Cw::Pattern_Work& work, int i, int r, int n);

// Constant-wavelength row r of pattern n at point i; st receives the point,
// the row's phase, FWHM, asymmetry switch, peak position, distance to it,
// axial-divergence terms and mixing.
float Cw_Peak_Value(const Control_File_Model& m, const Profile_Cw::Pattern_Work& work, int i, int r, int n,
                    Peak_Shapes::Peak_Eval_State& st);

// TCH total FWHM H and mixing eta from sigma2 (Gaussian variance, HG^2 =
// 8 ln2 sigma2) and HL: dH/dHG, dH/dHL, deta/dsigma2, deta/dHL (at fixed
// sigma2, through H) and deta/dH (at fixed HL).  deta/dsigma2 grows without
// bound as sigma2 goes to 0: it is 0 there.
void Tch_Derivatives_Variance(float sigma2, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dsigma2,
                              float& deta_dHL, float& deta_dH);

}  // namespace Peak_Values
