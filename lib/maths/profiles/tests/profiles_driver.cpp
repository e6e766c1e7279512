// Reads one command a line from standard input and prints the results of the
// peak-shape routines, for the scipy reference scripts.
//   pv eta gamma a1 a2 tth tth0 use_asym use_hps -> P dT dG dE dA1 dA2
//   cpv tth0 eta fwhm a1 a2 n x1 .. xn           -> n values
//   dfunc psi t | extra psi                      -> value
//   erfc x                                       -> Erfcc Derfcc Erfccp Derfccp
//   e1 re im                                     -> re im of Expi_E1
//   jor dt alpha beta sigma2                     -> value d_alpha d_beta d_dt d_sigma2 d_gamma
//   jvd lor dt alpha beta H eta                  -> value and the six derivatives
//   carp lor dt d alpha beta H eta kappa f       -> value and the seven derivatives
//   shape name np p1 .. pnp n x1 .. xn           -> n values of the unit-area shape name
//   tch HG HL                                    -> H eta dH/dHG dH/dHL deta/dHG deta/dHL
//   pvunit eta x2                                -> Norm DX2 DEta Unit Unit_DEta
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/profiles/tof_profiles.h"

namespace {

void put(std::initializer_list<double> v) {
  bool first = true;
  for (double x : v) {
    std::printf(first ? "%.17g" : " %.17g", x);
    first = false;
  }
  std::printf("\n");
}

void put_deriv(float value, const tof_profiles::Tof_Derivatives& d) {
  put({value, d.d_alpha, d.d_beta, d.d_dt, d.d_sigma2, d.d_gamma, d.d_eta, d.d_kappa});
}

}  // namespace

int main() {
  namespace F = TELK_PowderProfiles_Finger;
  F::Init_Prof_Val();
  namespace T = tof_profiles;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) continue;
    if (cmd == "shape") {
      namespace P = TELK_Profile_Functions;
      std::string name;
      int np = 0, n = 0;
      in >> name >> np;
      std::vector<float> par(np);
      for (auto& v : par) in >> v;
      in >> n;
      using Fn = float (*)(float, const float*);
      Fn f = name == "pv"         ? [](float x, const float* q) { return P::Pseudo_Voigt_Point(x, q); }
             : name == "spv"      ? P::Split_Pseudo_Voigt_Point
             : name == "tch"      ? P::TCH_Pseudo_Voigt_Point
             : name == "gauss"    ? P::Gaussian_Point
             : name == "lorentz"  ? P::Lorentzian_Point
             : name == "b2b"      ? P::Back_To_Back_Exponential_Point
             : name == "exp"      ? P::Exponential_Point
             : name == "hat"      ? P::Hat_Point
                                  : P::Ikeda_Carpenter_Point;
      for (int i = 0; i < n; ++i) {
        float x = 0;
        in >> x;
        std::printf(i ? " %.9g" : "%.9g", f(x, par.data()));
      }
      std::printf("\n");
      continue;
    }
    if (cmd == "tch") {
      namespace P = TELK_Profile_Functions;
      float hg = 0, hl = 0, h = 0, eta = 0, a = 0, b = 0, c = 0, d = 0;
      in >> hg >> hl;
      P::Tch_Fwhm_Eta(hg, hl, h, eta);
      P::Tch_Derivatives(hg, hl, h, a, b, c, d);
      put({h, eta, a, b, c, d});
      continue;
    }
    if (cmd == "pvunit") {
      namespace P = TELK_Profile_Functions;
      float eta = 0, x2 = 0;
      in >> eta >> x2;
      put({P::Pseudo_Voigt_Norm(eta, x2), P::Pseudo_Voigt_DX2(eta, x2), P::Pseudo_Voigt_DEta(x2),
           P::Pseudo_Voigt_Unit(eta, x2), P::Pseudo_Voigt_Unit_DEta(x2)});
      continue;
    }
    if (cmd == "pv") {
      float eta, gam, a1, a2, tth, tth0;
      int ua, uh;
      in >> eta >> gam >> a1 >> a2 >> tth >> tth0 >> ua >> uh;
      float dt, dg, de, ds, dd, p;
      F::Prof_Val(eta, gam, a1, a2, tth, tth0, dt, dg, de, ds, dd, p, ua != 0, uh != 0);
      put({p, dt, dg, de, ds, dd});
    } else if (cmd == "cpv") {
      float tth0, eta, fwhm, a1, a2;
      int n;
      in >> tth0 >> eta >> fwhm >> a1 >> a2 >> n;
      std::vector<float> x(n), y(n);
      for (auto& v : x) in >> v;
      F::Calc_Pseudo_Voigt(x, y, tth0, eta, fwhm, a1, a2);
      for (int i = 0; i < n; ++i) std::printf(i ? " %.9g" : "%.9g", y[i]);
      std::printf("\n");
    } else if (cmd == "dfunc") {
      float psi, t;
      in >> psi >> t;
      put({F::Dfunc_Int(psi, t)});
    } else if (cmd == "extra") {
      float psi;
      in >> psi;
      put({F::Extra_Int(psi)});
    } else if (cmd == "erfc") {
      double x;
      in >> x;
      put({T::Erfcc(static_cast<float>(x)), T::Derfcc(x), T::Erfccp(static_cast<float>(x)), T::Derfccp(x)});
    } else if (cmd == "e1") {
      double re, im;
      in >> re >> im;
      const auto r = T::Expi_E1({re, im});
      put({r.real(), r.imag()});
    } else if (cmd == "jor") {
      float dt, a, b, s2, v;
      in >> dt >> a >> b >> s2;
      T::Tof_Derivatives d;
      T::Tof_Jorgensen(dt, a, b, s2, v, &d);
      put_deriv(v, d);
    } else if (cmd == "jvd") {
      int lor;
      float dt, a, b, h, eta, v;
      in >> lor >> dt >> a >> b >> h >> eta;
      T::Lorentzian_Component = lor != 0;
      T::Tof_Derivatives d;
      T::Tof_Jorgensen_VonDreele(dt, a, b, h, eta, v, &d);
      put_deriv(v, d);
    } else if (cmd == "carp") {
      int lor;
      float dt, dsp, a, b, h, eta, kap, f, v;
      in >> lor >> dt >> dsp >> a >> b >> h >> eta >> kap >> f;
      T::Lorentzian_Component = lor != 0;
      T::Tof_Derivatives d;
      T::Tof_Carpenter(dt, dsp, a, b, h, eta, kap, f, v, &d);
      put_deriv(v, d);
    } else {
      std::fprintf(stderr, "unknown command: %s\n", cmd.c_str());
      return 2;
    }
  }
  return 0;
}
