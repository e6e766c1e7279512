// Peak_Shapes: the normalised peak shapes of the profile calculation, the
// TCH width and mixing formulas and the unit-width pseudo-Voigt functions.
//
// A shape is evaluated at the squared reduced distance x2 = (Delta/H)^2 and
// returned normalised to unit area over Delta; `Dprdx2` of the evaluation
// state receives -(1/f) df/d(x2).  The state of the reflection being
// evaluated is a record the caller owns (no module-level run data).  Single
// precision throughout.
#pragma once

#include <array>
#include <cmath>
#include <string>

#include "lib/maths/profiles/profile_functions.h"

namespace Run_Model {
struct Numerical_Profile;
}

namespace Peak_Shapes {

// Derived Pearson VII terms of one exponent m.
struct Pearson_VII_Terms {
  float Sqrt_K = 0.0f, Half_Ln2_P_Over_K = 0.0f, Four_Ln2_P_Over_M = 0.0f, Four_M_K = 0.0f, Dln_Norm_Dm = 0.0f,
        Four_K = 0.0f, Norm = 0.0f;
};

// The reflection being evaluated at the current point.
struct Peak_Eval_State {
  int Cur_Phase = 1;
  bool Asym_On = false, Hps_Flag = false;
  float Delta = 0.0f, Fwhm = 1.0f, Fwhm_Right = 1.0f;
  float Dprdx2 = 0.0f;
  float Tri_W1 = 0.0f, Tri_W2 = 0.0f, Tri_D = 0.0f;
  float Axial_SL = 0.0f, Axial_DL = 0.0f, X_Point = 0.0f, X_Peak = 0.0f;
  float Dprd_Pos = 0.0f, Dprd_Fwhm = 0.0f, Dprd_Eta = 0.0f, Dprd_SL = 0.0f, Dprd_DL = 0.0f;
  float Cur_Shape1 = 0.0f, Cur_Shape2 = 0.0f;  // eta (or m) of the reflection; right-side eta
  Pearson_VII_Terms Pearson;
  const Run_Model::Numerical_Profile* Shape_Table = nullptr;  // user shape of code 8
  bool Error = false;
  std::string Error_Mess;
  std::string Error_Listing;  // the lines of the error for the listing, when it has some
};

// TCH width, mixing and their derivatives, and the unit-width pseudo-Voigt
// functions: the library's.
using TELK_Profile_Functions::Tch_Derivatives;
using TELK_Profile_Functions::Tch_Fwhm_Eta;

namespace detail {
using TELK_Profile_Functions::detail::four_ln2;
using TELK_Profile_Functions::detail::gauss_exp;
using TELK_Profile_Functions::detail::gauss_norm;
using TELK_Profile_Functions::detail::lorentz_norm;
}  // namespace detail

using TELK_Profile_Functions::Pseudo_Voigt_DEta;
using TELK_Profile_Functions::Pseudo_Voigt_DX2;
using TELK_Profile_Functions::Pseudo_Voigt_Norm;
using TELK_Profile_Functions::Pseudo_Voigt_Unit;
using TELK_Profile_Functions::Pseudo_Voigt_Unit_DEta;

// The two functions of the peak-asymmetry correction at z = Delta/H:
// Fa = 2 z exp(-z^2), Fb = Fa (4 z^2 - 3); returns exp(-z^2).
inline float Asymmetry_Fa_Fb(float z, float& Fa, float& Fb) {
  const float ez = std::exp(-z * z);
  Fa = 2.0f * z * ez, Fb = (4.0f * z * z - 3.0f) * Fa;
  return ez;
}

// The TCH formulas by mode: 0 gives H = |P(HG, HL)|^(1/5), q = HL/H and,
// with eta, the mixing of q; 1 the width derivatives at the given H when
// both are asked; 2 deta/dq at the given q when asked.  Other modes do
// nothing.
void Tch_Pseudo_Voigt(int mode, float HG, float HL, float& H, float& q, float* eta = nullptr, float* dH_dHG = nullptr,
                      float* dH_dHL = nullptr, float* deta_dq = nullptr);

// Pearson VII terms of m = st.Cur_Shape1; m below 0.6 sets the state's error.
void Pearson_VII_Value(Peak_Eval_State& st);

// Codes 0-8, 11 and 12 (constant wavelength); codes 7 and 12 need the
// asymmetric-profile tables of the maths library, code 8 the user's table
// (`Shape_Table`, interpolated at the position `X_Peak`; none gives 0).
// Other codes set the state's error and give 0.
float Profile_Function_Value(Peak_Eval_State& st, int code, float x2);

}  // namespace Peak_Shapes
