// Steps of a time-of-flight row's set-up that tests reach on their own.
#pragma once

namespace Profile_Tof::detail {

// Time of flight of profile 10 at d: the epithermal line Te = zero + D1 d and
// the thermal curve Tt = zt + D1t d - D2t / d mixed by ne = erfc(u)/2,
// u = W (xc - 1/d); T adds the special reflection's shift spec2 first.
// Derivatives: dn_du, dn_dd and dT_dd.
struct Crossover_Time {
  float u = 0.0f, ne = 0.0f, dn_du = 0.0f, dn_dd = 0.0f, Te = 0.0f, Tt = 0.0f, T = 0.0f, dT_dd = 0.0f;
};
Crossover_Time Crossover_Time_Of(float d, float zero, float D1, float zt, float D1t, float D2t, float xc, float W, float spec2);

}  // namespace Profile_Tof::detail
