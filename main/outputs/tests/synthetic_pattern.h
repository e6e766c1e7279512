// A synthetic pattern for the final output: one phase with isolated
// Gaussian peaks (profile code 0) and the last profile pass that goes with
// them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace synthetic {

using Run_Model::Control_File_Model;

constexpr float kH = 0.2f, kB = 50.0f, kZero = 0.03f;

inline float gauss(float x, float t) {
  const float c = 4.0f * std::log(2.0f) / (kH * kH);
  return std::sqrt(c / 3.14159265f) * std::exp(-c * (x - t) * (x - t));
}

// One phase, Gaussian peaks (code 0) at the stored positions `pos` (plus the
// zero shift), observed areas 1.1 times the calculated ones with a ripple,
// points 20..40 deg in steps of 0.01.  YC holds the Bragg part only, as the
// cycles leave it.
struct Synthetic {
  Control_File_Model m;
  std::vector<Profile_Cw::Pattern_Work> work{1};
  std::vector<float> calc_area;

  explicit Synthetic(const std::vector<float>& pos, const std::vector<int>& comp = {},
                     const std::vector<float>& d = {}, const std::vector<std::array<int, 3>>& hkl = {}) {
    m.Nph = 1;
    m.Npatt = 1;
    Run_Model::Size_Records(m);
    m.Job_Code = "synth";
    m.Pcr = 0;
    m.Phase(1).Phase_Name = "Gaussian test phase";
    m.Phase(1).Cell_Rec.Cell_Vol = 100.0f;
    auto& p = m.Pattern(1);
    p.Job = 0, p.Uni = 0, p.Prf = 0, p.Ioc = 1, p.Wdt = 8.0f, p.Step = 0.01f, p.Const_Step = 1;
    p.Glb[0] = kZero;
    auto& pp = m.In_Pattern(1, 1);
    pp.Phase_Contrib = 1, pp.Npr_Phase = 0, pp.Brind = 1.0f;
    pp.Slots.Par(1) = 2.0f;  // scale
    m.Reflections.resize(1);
    auto& R = m.Reflections[0];
    R.NREF.assign(1, 0);
    auto& w = work[0];
    for (std::size_t k = 0; k < pos.size(); ++k) {
      Run_Model::Reflection_Row row;
      row.Phase = 1;
      row.H = k < hkl.size() ? hkl[k] : std::array<int, 3>{1, 0, static_cast<int>(k)};
      row.H_Eff = {static_cast<float>(row.H[0]), static_cast<float>(row.H[1]), static_cast<float>(row.H[2])};
      row.Component = k < comp.size() ? comp[k] : 1;
      row.MLT = 6;
      row.REFS = {kH, pos[k], 3.0f, k < d.size() ? d[k] : 2.5f, 0.0f, 0.0f};
      row.FF = 50.0f + 10.0f * static_cast<float>(k);
      row.CORR = 1.5f;
      R.Rows.push_back(row);
      ++R.NREF[0];
      calc_area.push_back(std::abs(2.0f * 3.0f * row.FF * row.CORR));
      Profile_Cw::Reflection_Setup s;
      s.Usable = true, s.Code = 0, s.H = s.HG = kH, s.Pos = pos[k] + kZero, s.Tan = 0.3f, s.Tan2 = 0.6f;
      s.I = calc_area.back();
      w.Refl.push_back(s);
    }
    const int n = 2001;
    p.NPTS = n;
    for (int i = 0; i < n; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i);
      float calc = 0.0f, obs = 0.0f;
      for (std::size_t k = 0; k < pos.size(); ++k) {
        const float g = gauss(x, pos[k] + kZero);
        calc += calc_area[k] * g;
        obs += 1.1f * calc_area[k] * g * (1.0f + 0.05f * std::sin(40.0f * (x - pos[k])));
      }
      p.TXV.push_back(x);
      p.YC.push_back(calc);
      p.Y.push_back(kB + obs);
      p.VAR.push_back(kB + obs);
      p.BK.push_back(kB);
      p.Ymax = std::max(p.Ymax, kB + obs);
    }
    p.TXV.push_back(40.01f);
    w.First.assign(static_cast<std::size_t>(n), 0);
    w.Last.assign(static_cast<std::size_t>(n), static_cast<int>(pos.size()) - 1);
  }
  // As the driver does before the pass.
  void add_background() {
    for (auto& v : m.Pattern(1).YC) v += kB;
  }
  // Trapezoid integral of y - b over the peak's window.
  double trapz(float t) const {
    const auto& p = m.Pattern(1);
    double s = 0.0;
    for (int i = 1; i < p.NPTS; ++i) {
      const float a = p.TXV[static_cast<std::size_t>(i - 1)], b = p.TXV[static_cast<std::size_t>(i)];
      if (a < t - 8.0f * kH || b > t + 8.0f * kH) continue;
      s += 0.5 * ((p.Y[static_cast<std::size_t>(i - 1)] - kB) + (p.Y[static_cast<std::size_t>(i)] - kB)) * (b - a);
    }
    return s;
  }
};
}  // namespace synthetic
