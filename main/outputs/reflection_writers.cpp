/*
 * Turns the reflections of a finished pass into fixed-width text, phase by phase, in the layout
 * picked by the pattern's Hkl or Fou switch. Each phase writer builds a reflection's line as a
 * string and hands it to the Result_File, which counts the lines holding asterisks and reports
 * them once, on Close. The file must be open before a phase is written, because Out() dereferences
 * the stream pointer, and it must be closed after the last phase to put the result in place.
 * Intensities, widths and positions come from the pass; the parts ASFA and BSFA and the phase
 * FHASEN are looked up in the model's rows through r.Row.
 */
#include "main/outputs/reflection_writers.h"

#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }

std::string hkl(const Pass_Reflection& r, int w) {
  return I(r.H[0], w) + I(r.H[1], w) + I(r.H[2], w);
}

// The propagation vectors of a phase, one line each (I3,2X,3F10.5); `gap` 0 gives (I3,3F10.5).
void vector_lines(std::ostream& o, const Run_Model::Phase_Record& phase, int gap) {
  // Both Nvk and the number of stored vectors bound the loop, so a count larger than the list
  // prints only the vectors that exist.
  for (int j = 1; j <= phase.Nvk && j <= static_cast<int>(phase.Kvec.size()); ++j) {
    o << I(j, 3) << std::string(static_cast<std::size_t>(gap), ' ');
    for (float k : phase.Kvec[static_cast<std::size_t>(j - 1)]) o << F(k, 10, 5);
    o << '\n';
  }
}

// The amplitudes of a Fourier file: Fc that of the structure, Fo on its
// scale (Fo^2 = Fc^2 Iobs / Icalc: neither the corrections nor the share of
// the profile inside the data enter), sigma(F) from sigma(Fo^2).
struct Amplitudes {
  float Fc = 0.0f, Fo = 0.0f, Sigma_F = 0.0f;
};
// The ratio q = F2/Icalc takes an intensity to the scale of F^2. With F2 = 100, Icalc = 400, Iobs
// = 484 and Sigma_Iobs = 92, q is 0.25, Fc 10, Fo = sqrt(121) = 11 and Sigma_F = sqrt(121 + 23) -
// 11 = 1.
Amplitudes fourier_amplitudes(const Pass_Reflection& r) {
  Amplitudes a;
  a.Fc = std::sqrt(std::abs(r.F2));
  // Written as a negation so that a NaN Icalc also leaves here. Without a positive Icalc there is
  // no ratio to form, and the pass's own Fo and Sigma_F are used.
  if (!(r.I.Icalc > 0.0f)) return {a.Fc, r.I.Fo, r.I.Sigma_F};
  const float q = std::abs(r.F2) / r.I.Icalc;
  a.Fo = std::sqrt(std::abs(r.I.Iobs) * q);
  // The step from Fo to sqrt(Fo^2 + sigma) stays finite at Fo = 0, where dividing sigma(Fo^2) by 2
  // Fo would not.
  a.Sigma_F = std::sqrt(a.Fo * a.Fo + r.I.Sigma_Iobs * q) - a.Fo;
  return a;
}

// sigma(F^2) of the pass: sigma(Iobs) over the intensity factor, scale and corrections.
float sigma_f2(const Pass_Reflection& r, float s) {
  const float q = r.R3 * s * r.Corr;
  // A zero scale, intensity factor or correction makes q zero; the sigma is then given as 0
  // instead of dividing.
  return q != 0.0f ? r.I.Sigma_Iobs / q : 0.0f;
}

}  // namespace

// Types 1, 5 and 10 count with either sign of Jbt, but 6 only when negative. A nonzero Isy or any
// propagation vector is enough by itself.
bool Magnetic_Reflections(const Control_File_Model& m, int ph) {
  const auto& phase = m.Phase(ph);
  const int a = std::abs(phase.Jbt);
  return a == 1 || a == 5 || a == 10 || phase.Jbt == -6 || phase.Isy != 0 || phase.Nvk > 0;
}

bool Layout_Carries(const Control_File_Model& m, int p, int ph, bool fou) {
  if (!Magnetic_Reflections(m, ph)) return true;
  // FF holds the total F^2 (nuclear and magnetic); A and B only the nuclear part.
  const int v = fou ? m.Pattern(p).Fou : m.Pattern(p).Hkl;
  // Fou 1, 2 and ±7 pass because Write_Fou_Phase takes them from F2 through fourier_amplitudes; -1
  // and -2 are built from A and B and fail. In the .hkl file only ±3 prints A and B. A layout
  // added to either writer needs its place here too.
  return fou ? v == 1 || v == 2 || std::abs(v) == 7 : std::abs(v) != 3;
}

bool Result_File::Open(Control_File_Model& m, int unit, const std::string& name, const std::string& what) {
  std::string why;
  // All state is reset before the attempt, so one object can serve several files in turn. After a
  // failure out_ is null: Is_Open() is false and Close() returns at once.
  unit_ = unit, name_ = name, what_ = what, wide_.clear(), wide_count_ = 0, out_ = nullptr;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    Report_Line(m, what + " " + name + " is not written: " + why);
    return false;
  }
  out_ = fio::unit_stream(unit);
  return out_ != nullptr;
}

void Result_File::Reflection_Line(const std::string& line, const std::array<int, 3>& h) {
  Out() << line << '\n';
  // A Fortran-style field fills with asterisks when its value does not fit, so one search of the
  // finished line covers all its fields. Any line text that held a literal asterisk would be
  // counted as well.
  if (line.find('*') == std::string::npos) return;
  // The count goes on past ten but the stored indices do not, which keeps the warning line short.
  if (++wide_count_ <= 10)
    wide_.push_back(std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]));
}

void Result_File::Close(Control_File_Model& m) {
  if (!out_) return;
  // Cleared before the unit is closed, so the file no longer counts as open even if closing fails,
  // and a second Close does nothing.
  out_ = nullptr;
  std::string why;
  if (!fio::close_unit(unit_, &why)) {
    Report_Line(m, what_ + " " + name_ + " is not written: " + why + " (the old file is kept)");
    return;
  }
  if (wide_count_ == 0) return;
  std::string list;
  for (const auto& w : wide_) list += (list.empty() ? "" : ", ") + std::string("(") + w + ")";
  // With 13 wide lines the list names ten reflections and ends in "and 3 more".
  if (wide_count_ > static_cast<int>(wide_.size())) list += " and " + std::to_string(wide_count_ - static_cast<int>(wide_.size())) + " more";
  Report_Line(m, "W A R N I N G: " + name_ + ": a value too wide for its field (asterisks) in " +
                     std::to_string(wide_count_) + " reflection line(s): " + list);
}

void Write_Hkl_Phase(Result_File& f, const Control_File_Model& m, int p, int ph, const Phase_Pass& pass) {
  const auto& pat = m.Pattern(p);
  const auto& phase = m.Phase(ph);
  const auto& pp = m.In_Pattern(ph, p);
  const int hk = pat.Hkl;
  const bool obs = pat.observed();
  const bool vk = phase.Nvk > 0;
  const float s = pp.Slots.Par(1);
  // This count comes from the model's reflection list, not from the pass, so the header may
  // announce more reflections than the lines that follow.
  const int nref = p <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(p - 1)].Nref(ph) : 0;
  std::ostream& o = f.Out();
  if (hk == -2) {
    o << ">  h   k   l          Fwhm         F2 \n";
  } else {
    o << ">Phase no.: " << I(ph, 3) << ' ' << text::fit(phase.Phase_Name, 15) << ' ' << I(nref, 6)
      << " reflections, N&T: " << I(pat.Numor, 8) << F(pat.TSAMP, 8, 2) << "    (The # of eff. reflections may be lower)\n";
    o << "!  SPGR: " << text::rtrim(phase.SpG_Symbol) << ";  CELL: ";
    for (float c : pp.Phase_Cell) o << F(c, 12, 5);
    o << '\n';
    switch (hk) {
      case 1:
        o << (obs ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                  : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )")
          << '\n';
        break;
      case 2: o << "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2\n"; break;
      case 3:
      case -3: o << "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code\n"; break;
      // Layout 4 opens with the Fortran format of its own reflection lines: 3i4 for h k l (4i4
      // when r.Ivk follows), 2f12.4 for F^2 and its sigma, i4 for the constant 1. The format text
      // and the line built in the loop must change together.
      case 4:
        o << (vk ? "(4i4,2f12.4,i4,3f8.0)\n" : "(3i4,2f12.4,i4,3f8.4)\n") << F(pat.Lambda[0], 8, 4) << "   0   0\n";
        if (vk) o << I(phase.Nvk, 4) << '\n', vector_lines(o, phase, 0);
        break;
      case 5:
        if (vk) {
          o << "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2\n"
            << " Number of propagation vectors:" << I(phase.Nvk, 3) << '\n';
          vector_lines(o, phase, 2);
          break;
        }
        o << "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:"
          << F(phase.ATZ, 15, 4) << '\n';
        break;
      default: break;
    }
  }
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  for (const auto& r : pass.Refl) {
    // Reflections of further wavelength components appear only in layout 1 of an observed pattern;
    // elsewhere only Code 1 is written.
    if (r.Code != 1 && !(hk == 1 && obs)) continue;
    const auto& row = rows[static_cast<std::size_t>(r.Row)];
    const float f2 = r.F2;
    std::string l;
    switch (hk) {
      case 1:
        // Tested before the time-of-flight case, so a phase with propagation vectors uses this
        // form for every Uni, and only the decimals of the width change.
        if (obs && vk) {  // satellites: the vector and the satellite position
          l = I(r.Ivk, 3) + F(r.H_Sat[0], 8, 4) + F(r.H_Sat[1], 8, 4) + F(r.H_Sat[2], 8, 4) + I(r.Mult, 8) +
              F(r.d, 9, 5) + F(r.T, 10, 3) + (pat.Uni == 1 ? F(r.Fwhm, 10, 3) : F(r.Fwhm, 10, 6)) +
              F(r.I.Iobs, 9, 2) + F(r.I.Icalc, 9, 2);
        } else if (obs && pat.Uni == 1)  // time of flight: the width in microseconds
          l = I(r.Code, 3) + hkl(r, 4) + I(r.Mult, 6) + F(r.d, 10, 6) + F(r.T, 10, 3) + F(r.Fwhm, 10, 3) +
              F(r.I.Iobs, 9, 1) + F(r.I.Icalc, 9, 1) + F(r.I.Iobs - r.I.Icalc, 9, 1);
        else if (obs)
          l = I(r.Code, 3) + hkl(r, 4) + I(r.Mult, 6) + F(r.d, 10, 6) + F(r.T, 10, 3) + F(r.Fwhm, 10, 6) +
              F(r.I.Iobs, 12, 1) + F(r.I.Icalc, 12, 1) + F(r.I.Iobs - r.I.Icalc, 12, 1);
        else
          l = hkl(r, 4) + I(r.Mult, 5) + F(r.I.Icalc, 13, 2) + F(std::sqrt(std::abs(f2)), 12, 4) + F(r.T, 12, 4) +
              F(r.d, 10, 6) + F(r.Q, 10, 6);
        break;
      case 2:
        l = hkl(r, 4) + I(r.Mult, 8) + F(r.Stl, 10, 5) + F(r.T, 10, 4) + F(r.Fwhm, 10, 5) + F(f2, 12, 3) +
            F(sigma_f2(r, s), 12, 3);
        break;
      case -2: l = hkl(r, 4) + F(r.Fwhm, 15, 6) + F(f2, 15, 4); break;
      case 3:
      case -3:
        l = hkl(r, 4) + I(r.Mult, 8) + F(row.ASFA, 12, 4) + F(row.BSFA, 12, 4) + F(r.T, 12, 4) + F(r.I.Icalc, 16, 4) +
            I(row.ICOD, 5);
        break;
      case 4:
        l = hkl(r, 4) + (vk ? I(r.Ivk, 4) : std::string()) + F(f2, 12, 4) + F(sigma_f2(r, s), 12, 4) + "   1";
        break;
      case 5:
        l = hkl(r, 4) + (vk ? I(r.Ivk, 4) : std::string()) + I(r.Mult, 5) + F(std::sqrt(std::abs(f2)), 14, 5) +
            F(r.T, 14, 4) + F(r.d, 14, vk ? 5 : 6) + F(r.Q, 14, vk ? 5 : 6) + F(f2, 14, 5);
        break;
      default: break;
    }
    // A value of hk without a layout leaves the string empty, and no line is written for it.
    if (!l.empty()) f.Reflection_Line(l, r.H);
  }
  // In layout 1 a line of eight blanks closes each phase, even one without reflections.
  if (hk == 1) o << std::string(8, ' ') << '\n';
}

void Write_Fou_Phase(Result_File& f, const Control_File_Model& m, int p, int ph, const Phase_Pass& pass) {
  const auto& pat = m.Pattern(p);
  const auto& phase = m.Phase(ph);
  const int fou = pat.Fou;
  const int a = std::abs(phase.Jbt);
  const bool no_model = a == 2 || a == 3;
  std::ostream& o = f.Out();
  // The ±7 layouts get no title line, so the file holds data lines only.
  if (std::abs(fou) != 7) o << " Phase no.: " << I(ph, 3) << ' ' << text::fit(phase.Phase_Name, 30) << '\n';
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  constexpr float deg = 57.29578f;
  for (const auto& r : pass.Refl) {
    // One line per reflection: the second wavelength repeats the first.
    if (r.Code != 1) continue;
    const auto& row = rows[static_cast<std::size_t>(r.Row)];
    // k divides below, so a zero correction is replaced by 1, which leaves the amplitude unscaled.
    const float k = r.I.k != 0.0f ? r.I.k : 1.0f;
    const float phi = row.FHASEN;
    // Parts of a phase without a structure model: the modulus at phase 0.
    float A = row.ASFA, B = row.BSFA, M = 0.0f, Mp = 0.0f, S = 0.0f;
    if (no_model) {
      M = Mp = std::sqrt(std::abs(r.F2 / k));
      A = M, B = 0.0f;
    } else {
      // The modulus comes from the two parts, and dividing by k gives the observed amplitude: A =
      // 3 and B = 4 give M = 5, and k = 1.25 gives Mp = 4. Sigma_o enters as a relative error and
      // is multiplied by M.
      M = std::sqrt(A * A + B * B);
      Mp = M / k;
      S = r.I.Sigma_o * M;
    }
    // A reflection with practically no amplitude and no sigma gets sigma 1, since a printed sigma
    // of 0 would read as an exact value. Layouts 1, 2 and ±7 take their sigma from amp and are not
    // touched by this.
    if (S < 0.01f && Mp < 0.01f) S = 1.0f;
    const Amplitudes amp = fourier_amplitudes(r);
    std::string l;
    switch (fou) {
      case 1: l = hkl(r, 5) + F(amp.Fc, 10, 4) + F(phi, 10, 4) + F(amp.Fo, 10, 4) + F(amp.Sigma_F, 10, 4); break;
      case -1: l = hkl(r, 5) + F(M, 10, 4) + F(phi, 10, 4) + F(Mp, 10, 4) + F(S, 10, 4); break;
      case 2: l = hkl(r, 4) + F(amp.Fo, 8, 2) + F(amp.Sigma_F, 8, 2); break;
      case -2: l = hkl(r, 4) + F(Mp, 8, 2) + F(S, 8, 2); break;
      case 3:
      case -3: l = hkl(r, 4) + F(A, 12, 4) + F(B, 12, 4) + F(Mp, 12, 4) + F(r.Stl, 8, 5); break;
      // FHASEN is in radians, as the cosine and sine of layout 6 take it; only this layout
      // converts it to degrees.
      case 4:
      case -4: l = hkl(r, 4) + F(Mp, 12, 4) + F(M, 12, 4) + F(phi * deg, 12, 4); break;
      case 6: l = hkl(r, 4) + F(Mp * std::cos(phi), 12, 4) + F(Mp * std::sin(phi), 12, 4) + F(S, 12, 4); break;
      case -6: l = hkl(r, 4) + F(A, 12, 4) + F(B, 12, 4) + F(S, 12, 4); break;
      case 7:
      // The fields are 8 wide with 2 decimals, so an Fo^2 of 100000 or more no longer fits and
      // ends up in the warning of Close.
      case -7: {
        // F^2 data in the SHELX layout (3I4,2F8.2): Fo^2 and sigma(Fo^2) = 2 Fo sigma(F).
        l = hkl(r, 4) + F(amp.Fo * amp.Fo, 8, 2) + F(2.0f * amp.Fo * amp.Sigma_F, 8, 2);
        break;
      }
      default: break;
    }
    if (!l.empty()) f.Reflection_Line(l, r.H);
  }
}

}  // namespace Final_Outputs
