// Calculations > Smoothing: the five-point polynomial smoothing and the
// Fourier filter of the library on the first or every profile (dialog 140),
// a new smoothed profile, and the efficiency file of the Fourier filter.
#include <sstream>

#include "kits/wkit/wkit.h"
#include "lib/maths/fft/smoothing.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/calc/plot_ops.h"
#include "plot/fit/plot_fit.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

std::string kind_of(const Plot_State& S, int k) { return text::rtrim(S.ProfilePRF[static_cast<std::size_t>(k)].Kind); }

// A copy of profile 1 appended as "SMOO", titled after its smoothing and its
// file; its index, or -1 when the list is full.
int new_smoothed(Plot_State& S, bool fourier) {
  if (S.nperfiles >= MaxProfiles) {
    Error_Message(S, "The maximum number of profiles has been attained!");
    return -1;
  }
  Diffraction_Pattern p = S.ProfilePat.front();
  PRF_Reflections r = S.ProfilePRF.front();
  p.title = ((fourier ? "Smoothing Fourier of " : "Smoothing polynomial of ") + r.File_Name).substr(0, 180);
  r.Kind = "SMOO";
  r.File_Name = "<smoothing>";
  if (!Append_Profile(S, std::move(p), std::move(r))) return -1;
  return S.nperfiles - 1;
}

void write_efficiency(Plot_State& S, int smoothed) {
  const auto& raw = S.ProfilePat.front();
  const auto& s = S.ProfilePat[static_cast<std::size_t>(smoothed)];
  std::ostringstream o;
  for (int i = 0; i < raw.npts; ++i) {
    const float v = s.y[static_cast<std::size_t>(i)];
    o << fortran_io::write_I(i + 1, 5) << fortran_io::write_F(0.0, 14, 5)
      << fortran_io::write_F(v > 0 ? raw.y[static_cast<std::size_t>(i)] / v : 1.0f, 14, 5) << "\n";
  }
  std::string why;
  if (!plot_files::replace_text_file("cardomex-2006.eff", o.str(), &why))
    Error_Message(S, "ERROR Opening file: cardomex-2006.eff\r" + why);
}

void smooth(Diffraction_Pattern& p, bool fourier, float w) {
  if (fourier) TELK_Smoothing::Smooth_FFT_Filter(p.y.data(), p.npts, w);
  else TELK_Smoothing::Smooth_5_Points(p.y.data(), std::min<std::ptrdiff_t>(p.npts, static_cast<std::ptrdiff_t>(p.y.size())));
}

// The smoothing that OK on dialog 140 asks for.
void carry_out(Plot_State& S, bool fourier, int window, int radio, int make_new, int efficiency) {
  if (fourier && (window < 1 || window > 250)) {
    Error_Message(S, "Incorrect value of parameter ");
    return;
  }
  const float w = static_cast<float>(window);
  auto allowed = [&](int k) {
    const std::string kind = kind_of(S, k);
    return fourier ? kind == "DATA" || kind == "SMOO" : kind != "PRF" && kind != "MONO";
  };
  if (radio != 1021) {
    if (!allowed(0)) {
      Error_Message(S, "Operation not permitted over this profile type");
      return;
    }
    if (make_new == 1) {
      const int k = new_smoothed(S, fourier);
      if (k < 0) return;
      smooth(S.ProfilePat[static_cast<std::size_t>(k)], fourier, w);
      if (fourier && efficiency == 1) write_efficiency(S, k);
    } else {
      smooth(S.ProfilePat.front(), fourier, w);
    }
  } else {
    for (int k = 0; k < S.nperfiles; ++k) {
      if (!allowed(k)) {
        Error_Message(S, "Profile " + text::rtrim(S.ProfilePRF[static_cast<std::size_t>(k)].File_Name) + "\r" +
                             (fourier ? "is not of DATA type. It will be ignored" : "is of PRF type. It will be ignored"));
        continue;
      }
      smooth(S.ProfilePat[static_cast<std::size_t>(k)], fourier, w);
    }
  }
}

// Dialog 140: OK carries out the smoothing while the dialog stands, which
// closes after it.
void smoothing(Plot_State& S, bool fourier) {
  if (S.nperfiles < 1) return;
  Register_Fit_Tables();
  if (!wkit::WDialogLoad(140)) return;
  wkit::WDialogPutString(1329, fourier ? "No. points for Fourier window" : "Select order polynomial");
  wkit::WDialogPutInteger(1282, 5);
  wkit::WDialogPutRadioButton(1020);
  wkit::WDialogPutCheckBox(1330, 1);
  const bool single = S.Plot_Mode == "single";
  wkit::WDialogFieldState(1020, single ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  wkit::WDialogFieldState(1021, single ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  if (!fourier) wkit::WDialogFieldState(1282, wkit::FieldState::Disabled);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  // "All profiles" makes no new profile: its box is greyed meanwhile.
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, 140);
    // Only the dialog's own buttons close it; the main window's close is ignored.
    // (the close that ends a script run out still ends the dialog)
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0 && m.value2 != 140 &&
        m.value1 != wkit::script_end_close)
      continue;
    if (Dialog_Closing(m)) break;
    if (m.kind == wkit::MessageKind::FieldChanged && (m.value1 == 1020 || m.value1 == 1021))
      wkit::WDialogFieldState(1330, m.value1 == 1020 ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
    if (m.kind == wkit::MessageKind::PushButton && m.value1 == 1) {
      int window = 5, radio = 1020, make_new = 0, efficiency = 0;
      wkit::WDialogSelect(140);
      wkit::WDialogGetInteger(1282, window);
      wkit::WDialogGetRadioButton(1020, radio);
      wkit::WDialogGetCheckBox(1330, make_new);
      wkit::WDialogGetCheckBox(1647, efficiency);
      carry_out(S, fourier, window, radio, make_new, efficiency);
      break;
    }
  }
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  wkit::WDialogUnload(140);
}

}  // namespace

void Smooth_Polynomial(Plot_State& S) { smoothing(S, false); }
void Smooth_Fourier(Plot_State& S) { smoothing(S, true); }

// The menus and the plot follow after every way out of the dialog.
void Smoothing_Command(Plot_State& S, bool fourier) {
  if (fourier)
    Smooth_Fourier(S);
  else
    Smooth_Polynomial(S);
  if (S.nperfiles >= 2) Set_Menus_Graph2D(S);
  Plot_Refresh(S);
}

}  // namespace cardomex
