// The quick-view window: the profile files of a directory, one at a time,
// with zoom and read-out, and the copy of the one on show to the main window.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/shell/plot_prefdialog.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

namespace {

constexpr float GX0 = 180, GX1 = 1020, GY0 = 120, GY1 = 680;

void qv_status(const Plot_State& S, int part, const std::string& t) {
  wkit::status_bar_text(S.QV.QV_Window, part, t.empty() ? " " : t);
}

std::string three(int v) { return fortran_io::write_I(v, 3, 3); }

bool read_entry(Plot_State& S, int position) {
  auto& Q = S.QV;
  Q.Pattern = Diffraction_Pattern{};
  Q.Reflections = PRF_Reflections{};
  bool error = false;
  std::string message;
  TELK_Profile_Files::Read_Prf_File(Q.Directory + S.Config.Path_Separator + Q.Names[static_cast<std::size_t>(position - 1)], Q.Pattern,
                                    Q.Reflections, error, message);
  return !error;
}

void home_limits(Plot_State& S) {
  auto& Q = S.QV;
  const auto& p = Q.Pattern;
  Q.Home = {p.x_min, p.x_max, p.y_min - 0.2f * (p.y_max - p.y_min), p.y_max};
  if (!(Q.Home.x_max > Q.Home.x_min)) Q.Home.x_max = Q.Home.x_min + 1;
  if (!(Q.Home.y_max > Q.Home.y_min)) Q.Home.y_max = Q.Home.y_min + 1;
}

void show_position(Plot_State& S, bool after_scan) {
  auto& Q = S.QV;
  qv_status(S, 1, text::rtrim(Q.Directory) + S.Config.Path_Separator + Q.Names[static_cast<std::size_t>(Q.Position - 1)] +
                      text::rtrim(Q.Temperatures[static_cast<std::size_t>(Q.Position - 1)]));
  qv_status(S, 2, after_scan ? "( 1 / " + three(Q.Count()) + " )"
                             : "( " + three(Q.Position) + " / " + three(Q.Count()) + " )");
}

// The kept picture back into the window.
void put_picture(const Plot_State& S) {
  if (S.QV.QV_Bitmap && wkit::WindowSelect(S.QV.QV_Window)) {
    wkit::WBitmapPut(S.QV.QV_Bitmap);
    wkit::WindowSelect(0);
  }
}

void buttons(const Plot_State& S) {
  const auto& Q = S.QV;
  wkit::WMenuSetState(Cmd_Previous_File, wkit::MenuState::Enabled, Q.Count() > 0 && Q.Position > 1 ? 1 : 0);
  wkit::WMenuSetState(Cmd_Next_File, wkit::MenuState::Enabled, Q.Count() > 0 && Q.Position < Q.Count() ? 1 : 0);
}

// Listing a directory: the readable profile files, the .prf before the .xrf.
void list_directory(Plot_State& S) {
  auto& Q = S.QV;
  std::string dir = !Q.Chosen.empty() ? Q.Chosen : Q.Directory.empty() ? platform::current_directory() : Q.Directory;
  if (!wkit::WSelectDir(wkit::SelectOption::None, dir, "Select Directory to Search")) return;
  // The list keeps its own folder until another is listed.
  Q.Chosen = dir;
  auto names = platform::files_with_extension(dir, ".prf");
  const auto xrf = platform::files_with_extension(dir, ".xrf");
  names.insert(names.end(), xrf.begin(), xrf.end());
  if (names.empty()) {
    Error_Message(S, "No PRF/XRF file in the selected directory ");
    return;
  }
  if (names.size() > 999) {
    Error_Message(S, "Too many PRF/XRF (> 999) files in the selected directory ");
    return;
  }
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == S.Config.Path_Separator)) dir.pop_back();
  Q.Directory = dir;
  Q.Names.clear();
  Q.Temperatures.clear();
  std::string rejected;
  wkit::WDialogLoad(Scan_Dialog::Id);
  wkit::WDialogRangeInteger(Scan_Dialog::Progress, 1, static_cast<int>(names.size()));
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  int i = 0;
  for (const auto& n : names) {
    wkit::WDialogSelect(Scan_Dialog::Id);
    wkit::WDialogPutTrackbar(Scan_Dialog::Progress, ++i);
    wkit::process_events();
    Diffraction_Pattern p;
    PRF_Reflections r;
    bool error = false;
    std::string message;
    TELK_Profile_Files::Read_Prf_File(dir + S.Config.Path_Separator + n, p, r, error, message);
    // A read that succeeds lists the file, an empty intensity list too.
    if (error) {
      rejected += "\r" + n;
      continue;
    }
    Q.Names.push_back(n);
    Q.Temperatures.push_back("   Temperature: " + fortran_io::write_F(p.t_sample, 8, 2) + " K -- " +
                             fortran_io::write_F(p.t_sample - 273.16f, 8, 2) + " C");
  }
  wkit::WDialogUnload(Scan_Dialog::Id);
  put_picture(S);
  if (!rejected.empty()) Info_Box(S, "Attention", "Unkown format files:" + rejected.substr(0, 250));
  if (Q.Count() == 0) {
    Q.Position = 0;
    buttons(S);
    Error_Message(S, "No valid PRF file in the selected directory");
    return;
  }
  Q.Position = 1;
  buttons(S);
  wkit::WMenuSetState(Cmd_Set_Prf_To_Main, wkit::MenuState::Enabled, 1);
  read_entry(S, 1);
  show_position(S, true);
  home_limits(S);
  Q.Viewed = Q.Home;
  Plot_QuickView(S, Q.Home);
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);  // a left press takes its release
}

void copy_to_main(Plot_State& S) {
  auto& Q = S.QV;
  // Greyed (nothing listed, or the file on show could not be read): nothing
  // to copy. A later scan that found no readable file leaves the file on
  // show, and the command, as they were.
  if (wkit::WMenuGetState(Cmd_Set_Prf_To_Main, wkit::MenuState::Enabled) == 0) return;
  if (S.Plot_Mode != "single" && S.Plot_Mode != "none") {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1,
                      "Unable to add profile to main\nwindow in mode 2D contour, 3D, 3D Surf\nor fitting", "Warning");
    return;
  }
  // The profile on show checked against the list first, in the x space of
  // the list; a refusal asks nothing.
  Diffraction_Pattern pat = Q.Pattern;
  PRF_Reflections refl = Q.Reflections;
  int code = -1;
  std::string why;
  Set_Profiles_Xspace(S, pat, refl, code, why);
  if (code != 0) return Error_Message(S, text::strip(why));
  if (S.ProfilePRFloaded) {
    // A state that loading never leaves: shown, and nothing is copied.
    if (S.ProfilePRFactive < 1 || S.ProfilePRFactive > S.nperfiles)
      return Error_Message(S, "Fault /vgraf_win_qvprf/ihand_winqvprf/20");
    const auto k = static_cast<std::size_t>(S.ProfilePRFactive - 1);
    const std::string q = "The main window contain a PRF profile:\n" + text::rtrim(S.ProfilePRF[k].File_Name) +
                          "\n\nDo you want overwrite this profile?";
    if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Exclamation, 2, q, "Warning") != 1) return;
    TELK_Profile_Files::Copy_Diffraction_Pattern(pat, S.ProfilePat[k]);
    TELK_Profile_Files::Copy_Prf_Reflections(refl, S.ProfilePRF[k]);
  } else if (!Append_Profile(S, std::move(pat), std::move(refl))) {
    return;
  }
  Plot_ReMake(S);
}

// The rubber band on the window's overlay: drawn a second time, it is removed.
void toggle_band(const Plot_State& S) {
  const auto& g = S.QV.Band_G;
  wkit::WindowSelect(S.QV.QV_Window);
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::overlay_drawing(true);
  wkit::IGrColour("Yellow");
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrRectangle(std::min(g[0], g[2]), std::min(g[1], g[3]), std::max(g[0], g[2]), std::max(g[1], g[3]));
  wkit::overlay_drawing(false);
  wkit::WindowSelect(0);
}

void close_window(Plot_State& S) {
  if (S.QV.QV_Bitmap) wkit::WBitmapDestroy(S.QV.QV_Bitmap);
  S.QV.QV_Bitmap = 0;
  wkit::WindowCloseChild(S.QV.QV_Window);
  S.QV.QV_Window = -1;
  S.QuickView_Open = false;
  wkit::WMenuSetState(Cmd_Quick_View_Prf, wkit::MenuState::Enabled, 1);
}

}  // namespace

void Draw_QuickView_Empty(Plot_State& S) {
  wkit::WindowSelect(S.QV.QV_Window);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::IGrColourN(static_cast<unsigned>(S.Prefs.QV_BackColour));
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColourN(0);
  wkit::WGrTextFont(102, 0, 0.02f, 0.05f);
  wkit::WGrTextString(0.5f, 0.5f, "Select the directory to view", wkit::TextAlign::Centre);
  Keep_Window_Picture(S.QV.QV_Bitmap, S.QV.QV_Window);
  wkit::WindowSelect(0);
}

void Open_QuickView_Window(Plot_State& S) {
  if (S.QuickView_Open) return;
  const int w = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton |
                                          wkit::WindowOption::MaxButton | wkit::WindowOption::Resizable,
                                      wkit::DefaultPosition, wkit::DefaultPosition, 400, 300, "Quick View PRF Window");
  if (w < 0) {
    Error_Message(S, "The quick-view window cannot be opened");
    return;
  }
  // The directory, the list and the file last read stay for this opening;
  // it starts with the empty picture and the file commands greyed.
  S.QV.QV_Window = w;
  S.QuickView_Open = true;
  wkit::WMenuSetState(Cmd_Quick_View_Prf, wkit::MenuState::Enabled, 0);
  wkit::WMenuToolbar(30105, w);
  // The four parts of the status bar: 750, 80 and 100 thousandths of the
  // window's width and the rest, at any width.
  wkit::status_bar_parts_shared(w, {7500, 800, 1000, -1});
  for (int c : {Cmd_Previous_File, Cmd_Next_File, Cmd_Set_Prf_To_Main})
    wkit::WMenuSetState(c, wkit::MenuState::Enabled, 0);
  Draw_QuickView_Empty(S);
}

// The regions take the full height of the plot area, whatever the y limits.
void Paint_QuickView_Excluded(const Plot_State& S, float x1, float /*y1*/, float x2, float /*y2*/) {
  const auto& r = S.QV.Reflections;
  auto gx = [&](float x) { return GX0 + (x - x1) / (x2 - x1) * (GX1 - GX0); };
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(static_cast<unsigned>(S.Prefs.QV_ForeColour));
  for (int e = 0; e < r.Num_Excluded; ++e) {
    const float lo = std::max(x1, r.Excluded_Low[static_cast<std::size_t>(e)]);
    const float hi = std::min(x2, r.Excluded_High[static_cast<std::size_t>(e)]);
    if (lo < hi) wkit::IGrRectangle(gx(lo), GY0, gx(hi), GY1);
  }
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
}

void Plot_QuickView(Plot_State& S, View v) {
  auto& Q = S.QV;
  const auto& p = Q.Pattern;
  const auto& r = Q.Reflections;
  S.Prefs.QV_Colour3 = S.Prefs.QV_ForeColour;
  const auto& P = S.Prefs;
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);  // the read-out follows every drawing
  Q.Shown = v;
  wkit::WindowSelect(Q.QV_Window);
  wkit::drawing_hold(true);
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::IGrAreaClear();
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(static_cast<unsigned>(P.QV_BackColour));
  wkit::IGrRectangle(0, 0, 1200, 800);
  wkit::IGrColourN(static_cast<unsigned>(P.QV_ForeColour));
  wkit::IGrRectangle(GX0, GY0, GX1, GY1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const float b = p.y_min - 0.14f * (p.y_max - p.y_min);
  auto gx = [&](float x) { return GX0 + (x - v.x_min) / (v.x_max - v.x_min) * (GX1 - GX0); };
  auto gy = [&](float y) { return GY0 + (y - v.y_min) / (v.y_max - v.y_min) * (GY1 - GY0); };
  wkit::IGrClipRectangle(GX0, GY0, GX1, GY1);
  const bool mono = r.Kind == "MONO";
  std::vector<float> x, yo, yc, yd;
  for (int i = 0; i < p.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // the neighbours just outside carry the curves to the frame's edges
    const bool before = i + 1 < p.npts && p.x[k + 1] < v.x_min, after = i > 0 && p.x[k - 1] > v.x_max;
    if (before || after) continue;
    x.push_back(gx(p.x[k]));
    yo.push_back(gy(p.y[k]));
    yc.push_back(gy(p.y_calc[k]));
    yd.push_back(gy(p.y[k] - p.y_calc[k] + b));
  }
  // Observed: markers in the marker colour of style row 1, joined by a line
  // in its line colour.
  wkit::IGrColourN(static_cast<unsigned>(P.Profile_Styles[0].MarkerColour));
  wkit::IGrMarkers(x, yo, 2);
  wkit::IGrColourN(static_cast<unsigned>(P.Profile_Styles[0].LineColour));
  if (!mono && x.size() >= 2) wkit::IGrPolyLine(x, yo);
  wkit::IGrColourN(static_cast<unsigned>(P.PRF_Calc.Colour));
  if (mono) {
    wkit::IGrMarkers(x, yc, 2);
  } else if (x.size() >= 2) {
    wkit::LineType t = wkit::LineType::Solid;
    if (wkit::line_type_of(std::max(P.PRF_Calc.LineStyle, 0), t)) wkit::IGrLineType(t);
    wkit::IGrPolyLine(x, yc);
    wkit::IGrLineType(wkit::LineType::Solid);
  }
  wkit::IGrColourN(mono ? static_cast<unsigned>(P.PRF_Diff.Colour) : 255u * 65536u);
  if (mono) wkit::IGrMarkers(x, yd, 2);
  else if (x.size() >= 2) wkit::IGrPolyLine(x, yd);
  wkit::IGrColourN(128u * 256u);
  for (int j = 0; j < r.Num_Reflections; ++j) {
    const float pos = r.ref_pos[static_cast<std::size_t>(j)];
    const float f = 0.3f + 0.1f * static_cast<float>(r.Refl_Phase[static_cast<std::size_t>(j)] - 1);
    const float s = b * f;
    if (!(v.x_min < pos && pos < v.x_max && v.y_min < s)) continue;
    const float e = std::max(b * (f + 0.085f), v.y_min);
    wkit::IGrMoveTo(gx(pos), gy(s));
    wkit::IGrLineTo(gx(pos), gy(e));
  }
  // Excluded regions over the full height, in the area colour, unless the
  // preferences file switched them off.
  if (P.QV_Flag) Paint_QuickView_Excluded(S, v.x_min, v.y_min, v.x_max, v.y_max);
  wkit::IGrClipOff();
  wkit::IGrColourN(0);
  wkit::IGrRectangle(GX0, GY0, GX1, GY1);
  // The title in the title font (normal style); scales and axis titles in
  // the font and style of the x scale.
  auto font = [](int choice) { return Pref_Lists::Font_Codes[std::clamp(choice, 1, 4) - 1]; };
  wkit::IGrColourN(static_cast<unsigned>(P.G2D_Text[0].Colour));
  wkit::WGrTextFont(font(P.G2D_Text[0].Font), 0, 0.01333f, 0.04f);
  wkit::WGrTextString(600, GY1 + 25, text::rtrim(p.title), wkit::TextAlign::Centre);
  wkit::IGrColourN(static_cast<unsigned>(P.G2D_Text[1].Colour));
  wkit::WGrTextFont(font(P.G2D_Scale[0].Font), Pref_Lists::Style_Bits[std::clamp(P.G2D_Scale[0].Style, 1, 9) - 1],
                    0.01333f, 0.04f);
  const std::string var = text::rtrim(p.scat_var);
  const std::string xt = var == "2theta" ? "2Theta" : var == "TOF" ? "TOF (usec)" : var == "mono" ? "Intensity (arb. units)" : "";
  const std::string yt = var == "mono" ? "Fcalc. - Fobs." : var == "2theta" || var == "TOF" ? "Intensity (arb. units)" : "";
  wkit::WGrTextString(600, GY0 - 80, xt, wkit::TextAlign::Centre);
  wkit::WGrTextString(GX0 - 120, 400, yt, wkit::TextAlign::Centre, true);
  for (int t = 0; t <= 4; ++t) {
    const float xv = v.x_min + (v.x_max - v.x_min) * static_cast<float>(t) / 4;
    const float yv = v.y_min + (v.y_max - v.y_min) * static_cast<float>(t) / 4;
    // Tick marks inside the frame, then the numbers outside it.
    wkit::IGrMoveTo(gx(xv), GY0), wkit::IGrLineTo(gx(xv), GY0 + 12);
    wkit::IGrMoveTo(gx(xv), GY1), wkit::IGrLineTo(gx(xv), GY1 - 12);
    wkit::IGrMoveTo(GX0, gy(yv)), wkit::IGrLineTo(GX0 + 12, gy(yv));
    wkit::IGrMoveTo(GX1, gy(yv)), wkit::IGrLineTo(GX1 - 12, gy(yv));
    wkit::WGrTextString(gx(xv), GY0 - 40, text::strip(fortran_io::write_F(xv, 12, 2)), wkit::TextAlign::Centre);
    wkit::WGrTextString(GX0 - 8, gy(yv) - 8, text::strip(fortran_io::write_F(yv, 12, 0)), wkit::TextAlign::Right);
  }
  Keep_Window_Picture(Q.QV_Bitmap, Q.QV_Window);
  wkit::drawing_hold(false);
  wkit::WindowSelect(0);
}

void ihand_winqvprf(Plot_State& S, const wkit::Message& m) {
  auto& Q = S.QV;
  switch (m.kind) {
    case wkit::MessageKind::Command:
      switch (m.value1) {
        case Cmd_Select_Directory: list_directory(S); break;
        case Cmd_Previous_File:
        case Cmd_Next_File:
          if (Q.Count() == 0) break;
          Q.Position = std::clamp(Q.Position + (m.value1 == Cmd_Next_File ? 1 : -1), 1, Q.Count());
          buttons(S);
          // A file that can no longer be read leaves nothing on show to copy.
          if (!read_entry(S, Q.Position)) {
            wkit::WMenuSetState(Cmd_Set_Prf_To_Main, wkit::MenuState::Enabled, 0);
            Error_Message(S, "The file " + Q.Names[static_cast<std::size_t>(Q.Position - 1)] + " can no longer be read");
            break;
          }
          wkit::WMenuSetState(Cmd_Set_Prf_To_Main, wkit::MenuState::Enabled, 1);
          show_position(S, false);
          home_limits(S);
          Plot_QuickView(S, Q.Shown);  // a zoom carries over to the next file
          break;
        case Cmd_Set_Prf_To_Main: copy_to_main(S); break;
        case Cmd_Close_Quick_View: close_window(S); break;
        default: break;
      }
      break;
    case wkit::MessageKind::CloseRequest:
      if (S.Plot_Mode == "none")
        for (auto k : {wkit::MessageKind::MouseMove, wkit::MessageKind::ButtonUp, wkit::MessageKind::ButtonDown})
          wkit::WMessageEnable(k, false);
      close_window(S);
      break;
    case wkit::MessageKind::Expose:
      // The kept picture: after a scan with no readable file, the last plot.
      if (Q.QV_Bitmap) {
        put_picture(S);
        break;
      }
      [[fallthrough]];
    case wkit::MessageKind::Resize:
      if (Q.Count() == 0) Draw_QuickView_Empty(S);
      else Plot_QuickView(S, Q.Viewed);
      break;
    case wkit::MessageKind::ButtonDown:
    case wkit::MessageKind::ButtonUp:
    case wkit::MessageKind::MouseMove: {
      if (Q.Count() == 0) break;
      const View& v = Q.Shown;
      const float x = v.x_min + (m.x - GX0) / (GX1 - GX0) * (v.x_max - v.x_min);
      const float y = v.y_min + (m.y - GY0) / (GY1 - GY0) * (v.y_max - v.y_min);
      if (m.kind == wkit::MessageKind::MouseMove) {
        const bool inside = x >= v.x_min && x <= v.x_max && y >= v.y_min && y <= v.y_max;
        qv_status(S, 3, inside ? "X= " + text::rtrim(fortran_io::write_F(x, 12, 4)) : "");
        qv_status(S, 4, inside ? "Y= " + text::rtrim(fortran_io::write_F(y, 12, 1)) : "");
        if (Q.Band) {
          toggle_band(S);
          Q.Band_G[2] = m.x, Q.Band_G[3] = m.y;
          toggle_band(S);
        }
      } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 1) {
        if (Q.Band) toggle_band(S);
        Q.Band = true, Q.Band_X = x, Q.Band_Y = y;
        Q.Band_G[0] = Q.Band_G[2] = m.x, Q.Band_G[1] = Q.Band_G[3] = m.y;
        wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
        toggle_band(S);
      } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 3) {
        Q.Viewed = Q.Home;
        Plot_QuickView(S, Q.Home);
      } else if (m.kind == wkit::MessageKind::ButtonUp && m.value1 == 1 && Q.Band) {
        Q.Band = false;
        wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
        toggle_band(S);
        View z = v;
        if (std::fabs(x - Q.Band_X) > 0.02f && y != Q.Band_Y)
          z = {std::min(x, Q.Band_X), std::max(x, Q.Band_X), std::min(y, Q.Band_Y), std::max(y, Q.Band_Y)};
        Q.Viewed = z;
        Plot_QuickView(S, z);
      }
      break;
    }
    default: break;
  }
}

}  // namespace cardomex
