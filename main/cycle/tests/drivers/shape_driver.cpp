// Reads lines "code x0 H eta H_right eta_right S_L D_L x" and writes the
// normalised profile value of that shape at x for a peak at x0 (degrees).
#include <cmath>
#include <cstdio>

#include "main/cycle/peak_shape_functions.h"

int main() {
  int code = 0;
  float x0 = 0, H = 0, eta = 0, HR = 0, etaR = 0, SL = 0, DL = 0, x = 0;
  while (std::scanf("%d %f %f %f %f %f %f %f %f", &code, &x0, &H, &eta, &HR, &etaR, &SL, &DL, &x) == 9) {
    Peak_Shapes::Peak_Eval_State st;
    st.Fwhm = H, st.Fwhm_Right = HR, st.Cur_Shape1 = eta, st.Cur_Shape2 = etaR;
    st.Axial_SL = SL, st.Axial_DL = DL, st.X_Point = x, st.X_Peak = x0, st.Delta = x - x0;
    st.Asym_On = SL > 0.0f || DL > 0.0f;
    if (code == 6) Peak_Shapes::Pearson_VII_Value(st);
    const float w = code == 11 && st.Delta > 0.0f ? HR : H;
    const float x2 = st.Delta * st.Delta / (w * w);
    const float v = Peak_Shapes::Profile_Function_Value(st, code, x2);
    if (st.Error) {
      std::fprintf(stderr, "code %d x0 %g x %g:%s\n", code, x0, x, st.Error_Mess.c_str());
      return 1;
    }
    std::printf("%.8g\n", v);
  }
  return 0;
}
