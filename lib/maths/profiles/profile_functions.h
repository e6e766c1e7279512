// TELK_Profile_Functions: normalised peak shapes at one point and the
// Thompson-Cox-Hastings combination of Gaussian and Lorentzian widths, in
// single precision, shared by the programs that broaden patterns.
#pragma once

namespace TELK_Profile_Functions {

// (1 - eta) G(x; H) + eta L(x; H), par = {H, eta}; no checks (H > 0).
float Pseudo_Voigt_Point(float x, const float par[2]);

// TCH: H = (HG^5 + 2.69269 HG^4 HL + ... + HL^5)^(1/5), q = HL/H and
// eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3, raised to 1e-6 when smaller.
void Tch_Fwhm_Eta(float HG, float HL, float& H, float& eta);

}  // namespace TELK_Profile_Functions
