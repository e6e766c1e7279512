/*
 * Walks the reflections of one phase after the last cycle and shares the measured profile among
 * them in proportion to the calculated one. Final_Reflection_Pass places each peak, finds its
 * range of points and collects Window_Points; Partition_Window reduces these to sums,
 * Observed_Intensities turns the sums into intensities and structure factors, and Add_To_Sums
 * gathers the agreement sums. Without observed data the calculated values take their place.
 * Results go to the returned Phase_Pass, and some also into the model's reflection rows.
 */
#include "main/outputs/reflection_pass.h"

#include <cmath>

namespace Final_Outputs {

// Distance to the next point, and for the last point the distance from the one before: x = 1, 2, 4
// gives 1, 2, 2. Impossible indices or a short array give 0, so such a point adds nothing.
float Point_Width(const std::vector<float>& x, int n, int i) {
  if (n < 2 || i < 1 || i > n || static_cast<int>(x.size()) < n) return 0.0f;
  const int a = i < n ? i : n - 1;
  return x[static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(a - 1)];
}

Partition_Sums Partition_Window(const std::vector<Window_Point>& points, float y_max) {
  Partition_Sums w;
  for (const auto& pt : points) {
    const float c = pt.omega * pt.dx;
    w.P += c;
    const float n = pt.yc - pt.b;
    float g = 0.0f, r = 1.0f;
    // Where the calculated profile hardly rises above the background, the ratio would blow up;
    // such a point counts as fitting perfectly (r = 1) and adds no variance. Otherwise, with c =
    // 0.01, a net calculated 100 and a net observed 120, r = 1.2 and L grows by 0.012.
    if (!(std::abs(n) < 1e-6f * y_max)) {
      g = c / n;
      r = (pt.y - pt.b) / n;
    }
    w.L += r * c;
    w.Vs += g * g * pt.var;
  }
  return w;
}

Reflection_Intensities Observed_Intensities(Partition_Sums w, float s, float r3, float f2, float corr, float mag) {
  Reflection_Intensities o;
  o.Sigma_o = std::sqrt(std::abs(w.Vs));
  // The sums are a copy, so they can be raised to a floor here. The floor keeps the later
  // divisions finite for an empty window, which ends with k = 1 and equal, nearly zero
  // intensities.
  if (w.P < 1e-8f) w.P = 1e-8f;
  if (w.L <= 1e-8f) {
    o.k = 1.0f;
    w.L = 1e-8f;
  } else {
    // k is the ratio Fc / Fo: P = 1 and L = 1.21 give k = 0.909, and Fo comes out 1.1 times Fc.
    o.k = std::sqrt(w.P / w.L);
    o.Sigma_o = o.Sigma_o * 0.5f / (w.L * o.k);
  }
  const float ic0 = std::abs(s * r3 * f2 * corr);
  o.Icalc = w.P * ic0;
  o.Iobs = w.L * ic0;
  const float rs = r3 * s;
  // A zero scale or R3 would divide by zero, so the structure factors are then set to 0.
  o.Fc = rs != 0.0f ? std::sqrt(std::abs(o.Icalc / r3 / s)) : 0.0f;
  o.Fo = rs != 0.0f ? std::sqrt(std::abs(o.Iobs / r3 / s)) : 0.0f;
  const float d = o.Iobs - o.Icalc;
  o.Sigma_Iobs = std::sqrt(o.Icalc * o.Icalc * std::abs(w.Vs) + d * d * w.L * w.L);
  // sigma(F) from sigma(Fo^2) = sigma(Iobs) / (r3 s): sqrt(Fo^2 + sigma(Fo^2)) - Fo.
  o.Sigma_F = rs != 0.0f ? std::sqrt(o.Fo * o.Fo + std::abs(o.Sigma_Iobs / rs)) - o.Fo : 0.0f;
  o.I_mag = r3 * w.P * s * mag * corr;
  return o;
}

Reflection_Intensities Calculated_Intensities(float s, float r3, float f2, float corr, float mag) {
  Reflection_Intensities o;
  o.Icalc = o.Iobs = s * r3 * f2 * corr;
  o.Fc = o.Fo = f2;
  o.Sigma_F = 0.5f * std::sqrt(std::abs(f2));
  o.Sigma_o = 0.5f * std::sqrt(std::abs(o.Icalc));
  o.I_mag = r3 * s * mag * corr;
  return o;
}

void Add_To_Sums(Bragg_Sums& sums, const Reflection_Intensities& r) {
  sums.Sum_Io += r.Iobs;
  sums.Sum_Dif += std::abs(r.Iobs - r.Icalc);
  // A reflection with practically no sigma is left out of the chi-square sum but still counts in
  // the others.
  if (r.Sigma_Iobs > 1e-6f) {
    const double q = (r.Iobs - r.Icalc) / r.Sigma_Iobs;
    sums.Sum_Chi2 += q * q;
  }
  sums.Sum_Fo += r.Fo;
  sums.Sum_DifF += std::abs(r.Fo - r.Fc);
}

Bragg_Sums Calculated_Pattern_Sums() { return {1.0, 0.0, 0.0, 1.0, 0.0}; }

}  // namespace Final_Outputs

#include <algorithm>
#include <cstdlib>
#include <span>

#include "lib/maths/general/math_general.h"
#include "main/cycle/background.h"
#include "main/model/job_error.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

bool displacement_cos2(const Run_Model::Pattern_Record& p) {
  return p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
}

bool in_region(const Run_Model::Pattern_Record& p, float x, float left, float right) {
  const int n = std::min<int>(p.Nex, static_cast<int>(std::min(p.Excl_Low.size(), p.Excl_High.size())));
  for (int l = 0; l < n; ++l)
    if (p.Excl_Low[static_cast<std::size_t>(l)] - left <= x && x <= p.Excl_High[static_cast<std::size_t>(l)] + right)
      return true;
  return false;
}

}  // namespace

Phase_Pass Final_Reflection_Pass(Control_File_Model& m, int p, int ph, const Profile_Cw::Pattern_Work* work) {
  Phase_Pass out;
  if (p < 1 || p > static_cast<int>(m.Reflections.size())) return out;
  const auto& pat = m.Pattern(p);
  const auto& phase = m.Phase(ph);
  const auto& pp = m.In_Pattern(ph, p);
  const auto& sl = pp.Slots;
  auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  const int code = pp.Npr_Phase;
  const int npts = std::min<int>(pat.NPTS, static_cast<int>(std::min({pat.TXV.size(), pat.Y.size(), pat.YC.size()})));
  const bool observed = pat.observed();
  const float x_end = npts > 0 ? pat.TXV[static_cast<std::size_t>(npts - 1)] : 0.0f;
  // With Dum 3 a reflection is dropped as soon as its window touches an excluded region; otherwise
  // only when its centre lies inside one.
  const float m_x = m.Dum == 3 ? 1.0f : 0.0f;
  const float s = sl.Par(1), shape1 = sl.Par(17), X = sl.Par(15), Yp = sl.Par(16);
  const float zero = pat.Glb[Glb_Slot::Zero], sycos = pat.Glb[Glb_Slot::SyCos], sysin = pat.Glb[Glb_Slot::SySin];
  const float D2 = pat.Dtt2_Eff + pat.Dtt2_i;
  const bool tof_code = code == 9 || code == 10 || code == 13;
  const bool tch = code == 7 || tof_code;
  int number = 0;
  float eta = shape1;
  std::vector<Window_Point> window;
  const auto x_at = [&](int i) { return pat.TXV[static_cast<std::size_t>(i - 1)]; };
  for (int u = 0; u < static_cast<int>(rows.size()); ++u) {
    auto& row = rows[static_cast<std::size_t>(u)];
    // The table holds the rows of all phases together, so u stays an index into the whole table,
    // and into the work table as well.
    if (row.Phase != ph) continue;
    Pass_Reflection r;
    r.Row = u, r.Code = row.Component, r.Ivk = row.IHKL, r.Mult = row.MLT, r.H = row.H;
    r.H_Sat = row.H_Eff;
    r.Fwhm = row.REFS[0], r.T = row.REFS[1], r.R3 = row.REFS[2], r.d = row.REFS[3];
    r.Alpha = row.REFS[4], r.Beta = row.REFS[5];
    r.F2 = row.FF, r.Corr = row.CORR;
    const float H = r.Fwhm, T = r.T;
    float Wl = pat.Wdt * H, Wr = Wl;
    if (code == 11) {
      r.H_R = row.HALFL;
      Wr = pat.Wdt * r.H_R;
      r.Eta_R = sl.Par(49) + sl.Par(50) * T;
    }
    // Position.
    float delta = 0.0f;
    bool asym = false;
    if (pat.Uni == 1) {
      // For code 10 the stored position is final: this cancels the zero added below, and Zero_i is
      // skipped too.
      delta = code == 10 ? -zero : D2 * r.d * r.d;
      if (code != 7 && r.Alpha > 0.0f && r.Beta > 0.0f) {
        // The exponential tails lengthen the window, Beta on the right and Alpha on the left; code
        // 13 uses the right-hand width on both sides. Both parameters must be positive because
        // they divide.
        Wr = pat.Wdt * (H + 1.3862944f / r.Beta);
        Wl = code == 13 ? Wr : pat.Wdt * (H + 1.3862944f / r.Alpha);
      }
    } else if (pat.Uni == 2) {
      delta = r.d != 0.0f ? D2 / (r.d * r.d) : 0.0f;
    } else {
      const float th = T / 57.2958f;
      const float c = displacement_cos2(pat) ? std::cos(th) : std::cos(0.5f * th);
      delta = sl.Par(95) + c * (sycos + sl.Par(96)) + std::sin(th) * (sysin + sl.Par(97));
      asym = T <= pat.AsyLim;
    }
    r.t = T + delta + zero;
    // The cycles place time-of-flight peaks with the resolution file's zero too.
    if (pat.Uni == 1 && code != 10) r.t += pat.Zero_i;
    // Range.
    if (npts == 0 || r.t > x_end) continue;
    if (pat.Nex >= 1 && in_region(pat, r.t, m_x * Wl, m_x * Wr)) continue;
    // Point window.
    if (pat.Const_Step != 0 && pat.Step != 0.0f) {
      const float x0 = pat.TXV[0];
      r.i1 = static_cast<int>((r.t - Wl - x0) / pat.Step + 1.5f);
      r.i2 = static_cast<int>((r.t + Wr - x0) / pat.Step + 1.5f);
    } else {
      std::span<const float> x(pat.TXV.data(), static_cast<std::size_t>(npts));
      r.i1 = TELK_Math_General::Locate_R(x, npts, r.t - Wl);
      r.i2 = TELK_Math_General::Locate_R(x, npts, r.t + Wr);
    }
    r.i1 = std::min(npts, std::max(1, r.i1));
    // The upper end is only capped. A window lying wholly before the first point can leave i2
    // below i1, and the point loop then does nothing.
    r.i2 = std::min(npts, r.i2);
    // Mixing values.
    if (code == 5 || code == 11 || code == 12) {
      eta = shape1 + X * T;
    } else if (code == 6) {
      eta = T != 0.0f ? shape1 + 100.0f * X / T + 10000.0f * Yp / (T * T) : shape1;
    } else if (tch) {
      eta = row.GAM, r.HwG = row.HALFG, r.HwL = row.HALFL;
      // For time of flight HALFG holds a variance, so it is kept as Sig2 and converted to a width
      // for HwG.
      if (pat.Uni == 1) r.Sig2 = row.HALFG, r.HwG = std::sqrt(5.5451775f * row.HALFG);
    }
    if (code == 4) eta = shape1;
    r.Eta = eta;
    if (observed) {
      // The shape the last cycle fitted, centred on this walk's position.
      const Profile_Cw::Reflection_Setup* fit = nullptr;
      // Without a usable setup from the last cycle the window stays empty, and the floors in
      // Observed_Intensities supply the result.
      if (work && u < static_cast<int>(work->Refl.size()) && work->Refl[static_cast<std::size_t>(u)].Usable)
        fit = &work->Refl[static_cast<std::size_t>(u)];
      window.clear();
      if (fit) {
        // The setup is copied because position and asymmetry are changed for this walk; the
        // cycle's own table stays as it was.
        Profile_Cw::Reflection_Setup shape = *fit;
        shape.Pos = r.t;
        shape.Asym = asym && pat.Uni == 0;
        Peak_Shapes::Peak_Eval_State st;
        st.Cur_Phase = ph;
        for (int i = r.i1; i <= r.i2; ++i) {
          platform::busy_point();
          const auto k = static_cast<std::size_t>(i - 1);
          // Points no reflection reaches, and points the cycles leave out.
          if (k < work->First.size() && work->First[k] > work->Last[k]) continue;
          if (pat.Nex >= 1 && in_region(pat, x_at(i), 0.0f, 0.0f)) continue;
          const float om = Profile_Cw::Row_Profile_Value(shape, x_at(i), pat.Wdt, st);
          // A failed shape evaluation ends the whole pass: the message goes to the model, and the
          // caller gets the reflections finished so far.
          if (st.Error) {
            Run_Model::Set_Main_Error(m, st.Error_Mess);
            return out;
          }
          if (om == 0.0f) continue;
          Window_Point w;
          // Points skipped above do not stretch their neighbours, since the width comes from the
          // full axis and not from the window.
          w.dx = Point_Width(pat.TXV, npts, i);
          w.y = pat.Y[k], w.var = k < pat.VAR.size() ? pat.VAR[k] : 0.0f, w.yc = pat.YC[k];
          w.b = Background_Model::Background_At_Point(m, i, p);
          w.omega = om;
          window.push_back(w);
        }
      }
      r.I = Observed_Intensities(Partition_Window(window, pat.Ymax), s, r.R3, r.F2, r.Corr, row.Mag_F2);
      Add_To_Sums(out.Sums, r.I);
    } else {
      r.I = Calculated_Intensities(s, r.R3, r.F2, r.Corr, row.Mag_F2);
      // Assigned, not added: the sums stay at the same fixed values however many reflections the
      // phase has.
      out.Sums = Calculated_Pattern_Sums();
    }
    // Hand-over.
    r.Q = r.d != 0.0f ? 6.2831855f / r.d : 0.0f;
    r.Stl = r.d != 0.0f ? 0.5f / r.d : 0.0f;
    // Observed F squared is Iobs with R3, scale and correction divided out again; the product is
    // tested first so that none of the three divisors is zero.
    if (phase.Isy != 0 && pp.Irf < 1 && pp.Irf != -4 && r.R3 * s * r.Corr != 0.0f)
      row.F2_Obs = r.I.Iobs / r.R3 / s / r.Corr;
    // Component 2 reflections get a number only from Ioc 2 upward. Others are numbered from 1
    // within this phase; an uncounted one is still returned, just not listed.
    const bool counted = r.Code != 2 || pat.Ioc >= 2;
    if (counted) r.Number = ++number;
    r.Listed = counted && pat.Ioc != 0;
    // Only listed reflections update the row. F2_Meas scales F squared by the intensity ratio: 100
    // with Iobs 60 and Icalc 50 gives 120. Without a positive Icalc the calculated value is kept.
    if (r.Listed && std::abs(phase.Jbt) != 2 && r.I.k != 0.0f) {
      row.FOBS = r.F2 / r.I.k;
      row.F2_Meas = r.I.Icalc > 0.0f ? std::abs(r.F2) * std::abs(r.I.Iobs) / r.I.Icalc : r.F2;
    }
    out.Refl.push_back(r);
  }
  return out;
}

}  // namespace Final_Outputs
