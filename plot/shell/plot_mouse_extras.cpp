// The default mouse behaviour on the 2-D plot beyond zoom and read-out:
// spectral-line markers while the left button is held, labels of the
// reflections under the pointer, their copy into the clipboard dialog, the
// pointed pattern; the centre target.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/engine/plot_graphics.h"
#include "plot/shell/plot_rootcmds.h"

namespace cardomex {

namespace Spectral {
extern bool Spectral_Lines_On;
extern int Switches[4];
}  // namespace Spectral
bool Plot_CentreTarget = false;

namespace {

constexpr int Clipboard = 128, Max_Found = 28;
// The clipboard dialog: its text, its buttons.
constexpr int Clipboard_Field = 1264, Clear_Button = 1266, Close_Button = 1267;
constexpr std::size_t Clipboard_Limit = 10000;
constexpr const char* Line_Break = "\r\n";  // the program's line end on every platform
bool Clipboard_Open = false;
bool Markers_Held = false;
std::vector<int> PRF_Labels_Shown;  // reflections labelled on screen
std::vector<int> HKLGen_Labels_Shown;  // generated reflections labelled on screen
std::vector<int> Found_Reflections;    // of the last search
float Label_GX = 0, Label_GY = 0;  // where the labels on screen were drawn

bool two_d(const Plot_State& S) {
  const auto& m = S.Plot_Mode;
  return m == "single" || m == "multi" || m == "multi_log";
}

// Graphics units of a plot point (the inverse of Pointer_To_Plot).
void plot_to_pointer(const Plot_State& S, float x, float y, float& gx, float& gy) {
  float x0, y0, x1, y1;
  Pointer_To_Plot(S, 0, 0, x0, y0);
  Pointer_To_Plot(S, 1200, 800, x1, y1);
  gx = (x - x0) / (x1 - x0) * 1200.0f;
  gy = (y - y0) / (y1 - y0) * 800.0f;
}

// The tick band of the profile-result entry: its rows from the first
// phase's top down to the last phase's bottom.
// The y band of the drawn tick rows: from the bottom of the last row to the
// top of the first.
void tick_band(const Plot_State& S, float& lo, float& hi) {
  float bottom = 0;
  Tick_Row(S, 1, hi, bottom);
  float top = 0;
  Tick_Row(S, std::max(1, static_cast<int>(S.Refl_RowBottom.size())), top, lo);
}

void draw_markers(const Plot_State& S, float gx) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, gx, 0, x, y);
  const auto& w = S.ProfilePat.front().wavelengths;
  const float lines[4] = {x, TwoTheta_At_Wavelength(x, w[0], w[1]), TwoTheta_At_Wavelength(x, w[0], w[3]),
                          TwoTheta_At_Wavelength(x, w[0], 1.4763f)};
  static const char* colours[4] = {"Yellow", "Magenta", "Green", "Cyan"};
  wkit::IGrUnits(0, 0, 1200, 800);
  for (int k = 0; k < 4; ++k) {
    if (!Spectral::Switches[k]) continue;
    float lx = 0, unused = 0;
    plot_to_pointer(S, lines[k], 0, lx, unused);
    wkit::IGrColour(colours[k]);
    wkit::IGrMoveTo(lx, 0);
    wkit::IGrLineTo(lx, 800);
  }
}

// The found reflections marked and their labels in a box beside the pointer:
// those of the profile result, then the generated ones (labels of 14).
void draw_labels(Plot_State& S, const std::vector<int>& found, const std::vector<int>& generated, float gx, float gy) {
  Label_GX = gx, Label_GY = gy;
  Repaint_Window(S);
  if (!found.empty()) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
    std::vector<int> which;
    std::vector<std::string> Reflection_Labels;
    int longest = 0;
    for (int j : found) {
      which.push_back(j - 1);
      Reflection_Labels.push_back(text::rtrim(r.ref_label[static_cast<std::size_t>(j - 1)]));
      longest = std::max(longest, static_cast<int>(Reflection_Labels.back().size()));
    }
    Mark_PRF_Reflections(S, which);
    Draw_Reflection_Labels(Reflection_Labels, gx, gy, longest);
  }
  if (!generated.empty()) {
    std::vector<HklGen_Entry> list;
    for (const auto& h : S.Ops.HklGen_List) list.push_back({h.position, h.height});
    std::vector<int> which;
    std::vector<std::string> Reflection_Labels;
    for (int j : generated) {
      which.push_back(j - 1);
      Reflection_Labels.push_back(text::fit(S.Ops.HklGen_List[static_cast<std::size_t>(j - 1)].label, 30));
    }
    Mark_HKLGen_Reflections(S, list, which);
    Draw_Reflection_Labels(Reflection_Labels, gx, gy, 14);
  }
}

}  // namespace

void Reflections_To_Clipboard(Plot_State& S, int n, const std::vector<int>& list) {
  const std::vector<int> found(list.begin(), list.begin() + std::clamp<std::ptrdiff_t>(n, 0, std::ssize(list)));
  if (found.empty()) return;
  if (!Clipboard_Open) {
    Clipboard_Open = true;
    wkit::WDialogLoad(Clipboard);
    wkit::WDialogShow(200, 100, wkit::DialogMode::Modeless);
  }
  wkit::WDialogSelect(Clipboard);
  std::string Clipboard_Text;
  wkit::WDialogGetString(Clipboard_Field, Clipboard_Text);
  wkit::WDialogPutString(Clipboard_Field, Clipboard_Listing(S, found, Clipboard_Text));
}

namespace {

bool live(const Plot_State& S) {
  return S.Prefs.PRF_Refl.LiveMode && S.ProfilePRFloaded && S.Ops.PRF_ShowRefl && S.ProfilePRFactive >= 1 &&
         S.ProfilePRFactive <= S.nperfiles;
}

}  // namespace

float TwoTheta_At_Wavelength(float t, float w, float w2) {
  if (w == 0) return t;
  const double s = std::clamp(static_cast<double>(w2) / w * std::sin(t * 0.5 * M_PI / 180.0), -1.0, 1.0);
  return static_cast<float>(2.0 * std::asin(s) * 180.0 / M_PI);
}

std::vector<int> Search_PRF_Refl(const Plot_State& S, float x, float y) {
  std::vector<int> found;
  const auto k = static_cast<std::size_t>(S.ProfilePRFactive - 1);
  const auto& r = S.ProfilePRF[k];
  const auto& v = S.shown_view();
  float lo = 0, hi = 0;
  tick_band(S, lo, hi);
  if (r.Num_Reflections < 1 || x < v.x_min || x > v.x_max || y < lo || y > hi) return found;
  const float t = 0.02f * (v.x_max - v.x_min);
  for (int j = 0; j < r.Num_Reflections && static_cast<int>(found.size()) < Max_Found; ++j) {
    const float p = r.ref_pos[static_cast<std::size_t>(j)];
    if (x - t < p && p < x + t) found.push_back(j + 1);
  }
  return found;
}

std::vector<int> Search_HKLGen_Refl(const Plot_State& S, float x, float y) {
  std::vector<int> found;
  const auto& v = S.shown_view();
  if (x < v.x_min || x > v.x_max || y < v.y_min || y > v.y_max) return found;
  const float t = 0.01f * (v.x_max - v.x_min);
  const auto& list = S.Ops.HklGen_List;
  for (std::size_t j = 0; j < list.size() && static_cast<int>(found.size()) < Max_Found; ++j)
    if (x - t < list[j].position && list[j].position < x + t && y < list[j].height)
      found.push_back(static_cast<int>(j) + 1);
  return found;
}

void Search_Pointed_Pattern(const Plot_State& S, float x, float y, int& profile) {
  float best = 1e30f;
  for (int n = 0; n < S.nperfiles; ++n) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(n)];
    if (p.npts < 1 || x < p.x_min || x > p.x_max) continue;
    const int i = std::clamp(TELK_Math_General::Locate_R(p.x, p.npts, x), 1, p.npts);
    const float d = std::fabs(p.y[static_cast<std::size_t>(i - 1)] - y);
    if (d < best) best = d, profile = n + 1;
  }
}

std::string Clipboard_Listing(const Plot_State& S, const std::vector<int>& found, const std::string& previous) {
  const auto& r = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
  std::string block = " ";
  for (std::size_t k = 0; k < found.size(); ++k) {
    const auto i = static_cast<std::size_t>(found[k] - 1);
    const std::string line = text::rtrim(fortran_io::write_I(static_cast<int>(k + 1), 4)) + ") " +
                             fortran_io::write_F(r.ref_pos[i], 10, 4) + text::rtrim(r.ref_label[i]) + Line_Break;
    block = line + text::rtrim(block);
  }
  std::string t = text::rtrim(block) + "---------" + Line_Break + text::rtrim(previous);
  return t.substr(0, std::min(t.size(), Clipboard_Limit));
}

const std::vector<int>& Labelled_PRF_Reflections() { return PRF_Labels_Shown; }

// The rubber rectangle and the spectral-line markers are drawn over this.
void Refresh_Keeping_Labels(Plot_State& S) {
  Plot_Refresh(S);
  if (!PRF_Labels_Shown.empty() || !HKLGen_Labels_Shown.empty())
    draw_labels(S, PRF_Labels_Shown, HKLGen_Labels_Shown, Label_GX, Label_GY);
}

bool Mouse_Default_Extras(Plot_State& S, const wkit::Message& m) {
  if (S.nperfiles == 0 || !(two_d(S) || S.Plot_Mode == "calculation")) return false;
  using K = wkit::MessageKind;
  if (Spectral::Spectral_Lines_On) {
    // The markers follow the pointer while the left button is held; no zoom
    // and no click.
    if (m.kind == K::ButtonDown && m.value1 == 1) {
      Markers_Held = true;
      Refresh_Keeping_Labels(S);
      draw_markers(S, m.x);
      return true;
    }
    if (m.kind == K::MouseMove && Markers_Held) {
      float px = 0, py = 0;
      Pointer_To_Plot(S, m.x, m.y, px, py);
      if (px < std::min(S.Plot_Xmin, S.Plot_Xmax) || px > std::max(S.Plot_Xmin, S.Plot_Xmax)) return false;
      Refresh_Keeping_Labels(S);
      draw_markers(S, m.x);
      return false;  // the read-out still follows
    }
    if (m.kind == K::ButtonUp && m.value1 == 1 && Markers_Held) {
      Markers_Held = false;
      Refresh_Keeping_Labels(S);
      return true;
    }
    // Without the button the labels still follow the pointer.
    if (m.kind != K::MouseMove || Markers_Held) return false;
  }
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  if (m.kind == K::MouseMove && !S.Zoom_Active) {
    Found_Reflections = live(S) ? Search_PRF_Refl(S, x, y) : std::vector<int>{};
    const std::vector<int> generated =
        S.Ops.Hkl_Open && !S.Ops.HklGen_List.empty() ? Search_HKLGen_Refl(S, x, y) : std::vector<int>{};
    if (Found_Reflections != PRF_Labels_Shown || generated != HKLGen_Labels_Shown) {  // redrawn only when a set changes
      PRF_Labels_Shown = Found_Reflections;
      HKLGen_Labels_Shown = generated;
      draw_labels(S, PRF_Labels_Shown, HKLGen_Labels_Shown, m.x, m.y);
    }
    return false;
  }
  if (m.kind == K::ButtonUp && m.value1 == 1 && S.Zoom_Active && two_d(S)) {
    float x1 = 0, y1 = 0;
    Pointer_To_Plot(S, S.Zoom_Anchor[0], S.Zoom_Anchor[1], x1, y1);
    if (std::fabs(x1 - x) > 0.002f) return false;  // a zoom
    // A click.  With the live reflections it copies those of the last
    // search, made before the press, and leaves the picture and its labels
    // as they are unless a rubber rectangle was drawn.
    const bool keep = S.Prefs.PRF_Refl.LiveMode && S.ProfilePRFloaded && S.Ops.PRF_ShowRefl && !S.Zoom_Drawn;
    if (live(S)) Reflections_To_Clipboard(S, static_cast<int>(Found_Reflections.size()), Found_Reflections);
    S.Zoom_Active = S.Zoom_Drawn = false;
    if (!keep) {
      Plot_Refresh(S);
      PRF_Labels_Shown.clear(), HKLGen_Labels_Shown.clear();  // gone with the redraw
    }
    if (S.Plot_Mode.rfind("multi", 0) == 0) {
      int p = 0;
      Search_Pointed_Pattern(S, x, y, p);
      wkit::status_bar_text(0, 2, p > 0 ? "Pointed Pattern " + fortran_io::write_I(p, 4) : " No pattern here");
    }
    return true;
  }
  return false;
}

void Ihand_ClipBoard(Plot_State&, const wkit::Message& m) {
  if (m.kind != wkit::MessageKind::PushButton || m.value2 != Clipboard) return;
  wkit::WDialogSelect(Clipboard);
  if (m.value1 == Clear_Button) {
    wkit::WDialogPutString(Clipboard_Field, " ");
  } else if (m.value1 == Close_Button || m.value1 == Cancel_Button) {
    wkit::WDialogUnload(Clipboard);
    Clipboard_Open = false;
  }
}

void Draw_Centre_Target() {
  if (!Plot_CentreTarget) return;
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColourN(0);
  wkit::IGrMoveTo(600, 120);
  wkit::IGrLineTo(600, 680);
  wkit::IGrMoveTo(180, 400);
  wkit::IGrLineTo(1020, 400);
  wkit::IGrRectangle(500, 320, 700, 480);
  wkit::IGrRectangle(400, 240, 800, 560);
}

void Clear_Root_Extras() {
  Plot_CentreTarget = false;
  wkit::WMenuSetState(40111, wkit::MenuState::Checked, 0);
  PRF_Labels_Shown.clear();
  HKLGen_Labels_Shown.clear();
  Found_Reflections.clear();
  if (Clipboard_Open) wkit::WDialogUnload(Clipboard);
  Clipboard_Open = false;
  wkit::clear_error();
}

void Register_Root_Dialogs() {
  wkit::DialogField text = wkit::dialog_field(Clipboard_Field, wkit::FieldKind::TextBox, "");
  text.height = 12;
  text.width = 60;
  wkit::register_dialogs({{Clipboard,
                           "Cardomex ClipBoard",
                           {},
                           {text, wkit::dialog_field(Clear_Button, wkit::FieldKind::PushButton, "Clear"),
                            wkit::dialog_field(Close_Button, wkit::FieldKind::PushButton, "Close", 0, true)}}});
}

}  // namespace cardomex
