// Reflection marks and their labels over the 2-D plot, printing and export
// of the current plot, and the commands and mouse of the series plots.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/engine/plot_graphics.h"

namespace cardomex {

namespace {

// The marks are drawn through two coordinate systems that share the kit's current area and units:
// this one lays the data limits of the view over the plot area, and window_units lays Win_Width by
// Win_Height over the whole window. A function that switches to data units has to go back to
// window units before it returns, since later drawing relies on whichever system was set last.
void plot_units(const Plot_State& S) {
  wkit::IGrArea(Plot_Area.left, Plot_Area.bottom, Plot_Area.right, Plot_Area.top);
  wkit::IGrUnits(S.Plot_Xmin, S.Plot_Ymin, S.Plot_Xmax, S.Plot_Ymax);
}
void window_units() {
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
}

// Returns true at once when there is no such file; otherwise only the answer 1 of the box lets the
// caller go on. The question is also kept in S.Shown_Boxes, without the line break of the box.
bool confirm_replace(Plot_State& S, const std::string& path) {
  if (!platform::file_exists(path)) return true;
  S.Shown_Boxes.push_back("The file " + path + " exists. Replace it?");
  return wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2,
                           "The file " + path + " exists.\nReplace it?", "Replace file") == 1;
}

// A name without an extension gets the device's own.
std::string with_extension(const std::string& name, wkit::HardcopyDevice d) {
  // An extension already typed wins over the device: "plot.eps" keeps its name even when SVG was
  // chosen, while "plot" becomes "plot.svg".
  if (!platform::file_extension(name).empty()) return name;
  switch (d) {
    case wkit::HardcopyDevice::PostScript: return name + ".ps";
    case wkit::HardcopyDevice::Svg: return name + ".svg";
    case wkit::HardcopyDevice::Raster: return name + ".png";
    case wkit::HardcopyDevice::Dxf: return name + ".dxf";
    case wkit::HardcopyDevice::Cgm: return name + ".cgm";
    case wkit::HardcopyDevice::Metafile: return name + ".emf";
    default: return name;
  }
}

// The views that show the whole series through a grid or in 3-D. Focus leaves them alone, because
// it fits the y range of a 2-D plot.
bool is_series_mode(const std::string& m) {
  return m == "graph3d" || m == "graph3dsurf" || m == "graph2dcontour" || m == "graph2dcontour_log";
}

// An empty text is written as one blank, so the part is overwritten rather than handed an empty
// string.
void status(int part, const std::string& t) { wkit::status_bar_text(0, part, t.empty() ? " " : t); }

// The rotation and elevation of the 3-D views in status parts 3 and 4.
void show_turn(const Series_View& V) {
  // The number is right-aligned in eight places with two decimals, so 12.5 gives three blanks and
  // "12.50"; only trailing blanks are trimmed.
  status(3, " Rotation : " + text::rtrim(fortran_io::write_F(V.Rotation, 8, 2)));
  status(4, " Elevation : " + text::rtrim(fortran_io::write_F(V.Elevation, 8, 2)));
}

// A grid for the series command, or the error box.
bool series_grid(Plot_State& S, float xmin, float xmax, int first, int last, bool log) {
  int st = 0;
  std::string message;
  // The check also fills the shared grid behind Patterns_Grid(), so it has to succeed before a
  // surface, contour map or 3-D model is drawn. With "log" the grid holds ln(max(value, 1)), which
  // puts counts of 1 or below at 0.
  Check_Patterns_Grid(S, xmin, xmax, first, last, st, message, log ? "log" : "");
  if (st != 0) Error_Message(S, "ERROR: " + message);
  return st == 0;
}

}  // namespace

// ---- Reflection marks

void Tick_Row(const Plot_State& S, int phase, float& top, float& bottom) {
  // Without any rows both ends stay at the bottom of the band, which gives a mark of no height.
  top = bottom = S.Refl_BandBottom;
  const int n = static_cast<int>(std::min(S.Refl_RowTop.size(), S.Refl_RowBottom.size()));
  if (n < 1) return;
  // Phases count from 1 and rows from 0. A phase outside the range takes the nearest row, so phase
  // 0 uses the first row and phase 5 of 2 uses the last.
  const auto k = static_cast<std::size_t>(std::clamp(phase, 1, n) - 1);
  top = S.Refl_BandBottom + S.Refl_RowTop[k];
  bottom = S.Refl_BandBottom + S.Refl_RowBottom[k];
}

// Divides the band into 8n + 20 steps. Each phase gets a row 7 steps high with 1 step between
// rows, with 10 steps free above the first row and 11 below the last. For two phases and h = 14
// there are 36 steps, and the rows run from 10 to 17 and from 18 to 25 steps below the top. The
// stored heights are offsets from the band's bottom, which Tick_Row adds.
void Build_Tick_Rows(Plot_State& S, float h) {
  const int n = std::max(S.Refl_NPhases, 0);
  S.Refl_Step = h / static_cast<float>(8 * n + 20);
  S.Refl_RowTop.resize(static_cast<std::size_t>(n));
  S.Refl_RowBottom.resize(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    S.Refl_RowTop[static_cast<std::size_t>(k - 1)] = h - static_cast<float>(8 * (k - 1) + 10) * S.Refl_Step;
    S.Refl_RowBottom[static_cast<std::size_t>(k - 1)] = h - static_cast<float>(8 * (k - 1) + 17) * S.Refl_Step;
  }
}

// Places the band directly under ymin and lowers the plot's bottom a little further. With ymin = 0
// and r = 100 the band runs from -14 to 0 and the plot starts at -20, leaving 6 free below the
// ticks.
void Set_Tick_Band(Plot_State& S, float ymin, float r, int phases) {
  S.Plot_YminRefl = ymin - 0.2f * r;
  S.Refl_BandHeight = 0.14f * r;
  S.Refl_BandBottom = ymin - 0.14f * r;
  // The phase count has to be stored before the rows are built, because Build_Tick_Rows reads it
  // from S.
  S.Refl_NPhases = phases;
  Build_Tick_Rows(S, S.Refl_BandHeight);
}

// Draws thick red ticks over the given reflections of the active profile result. The entries of
// `which` are zero-based, as Search_PRF_Refl returns them, whereas ProfilePRFactive counts from 1
// and a value below 1 means that no result is active.
void Mark_PRF_Reflections(const Plot_State& S, const std::vector<int>& which) {
  if (which.empty() || S.ProfilePRFactive < 1) return;
  const auto& r = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
  wkit::WindowSelect(0);
  wkit::IGrColourN(255);
  wkit::line_setting(3);
  plot_units(S);
  for (int i : which) {
    // Indices that do not fit the active result are passed over, so a list found for another
    // result does not read past this one's reflections.
    if (i < 0 || i >= r.Num_Reflections) continue;
    float top = 0, bottom = 0;
    Tick_Row(S, r.Refl_Phase[static_cast<std::size_t>(i)], top, bottom);
    const float x = r.ref_pos[static_cast<std::size_t>(i)];
    wkit::IGrMoveTo(x, top);
    wkit::IGrLineTo(x, bottom);
  }
  // Data units and the thick line would otherwise carry over into whatever is drawn next.
  window_units();
  wkit::line_setting(1);
}

void Mark_HKLGen_Reflections(const Plot_State& S, const std::vector<HklGen_Entry>& list,
                             const std::vector<int>& which) {
  if (which.empty()) return;
  wkit::WindowSelect(0);
  // Red and blue together give magenta, which sets these marks apart from the red ones of a
  // profile result.
  wkit::IGrColourN(255 + 65536 * 255);
  wkit::line_setting(3);
  plot_units(S);
  for (int i : which) {
    if (i < 0 || i >= static_cast<int>(list.size())) continue;
    // These marks have no phase rows: each rises from the lower edge of the view to the height
    // stored in its own entry.
    wkit::IGrMoveTo(list[static_cast<std::size_t>(i)].x, S.Plot_Ymin);
    wkit::IGrLineTo(list[static_cast<std::size_t>(i)].x, list[static_cast<std::size_t>(i)].top);
  }
  window_units();
  wkit::line_setting(1);
}

// Allows 10 window units for each character of the longest label and 20 for each label, with the
// pointer position as the lower left corner.
Label_Box Reflection_Label_Box(float x0, float y0, int longest, int n) {
  Label_Box b{x0, y0, x0 + 10.0f * static_cast<float>(longest), y0 + 20.0f * static_cast<float>(n)};
  // A box that would cross the right or upper edge moves back by half the window, separately in x
  // and y, and keeps its size. In a window of 1200 by 800, a box of 120 by 60 at (1150, 790) would
  // end at (1270, 850), so it moves to (550, 390).
  if (b.x1 > Win_Width) b.x0 -= Win_Width / 2, b.x1 -= Win_Width / 2;
  if (b.y1 > Win_Height) b.y0 -= Win_Height / 2, b.y1 -= Win_Height / 2;
  return b;
}

void Draw_Reflection_Labels(const std::vector<std::string>& labels, float x0, float y0, int longest) {
  const int n = static_cast<int>(labels.size());
  if (n < 1 || longest < 1) return;
  const Label_Box b = Reflection_Label_Box(x0, y0, longest, n);
  wkit::WindowSelect(0);
  window_units();
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(220 + 256 * 220 + 65536 * 220);
  wkit::IGrRectangle(b.x0, b.y0, b.x1, b.y1);
  wkit::IGrColourN(0);
  // Black along the lower and right edges and white along the other two makes the box look raised.
  // The white lines go on from the corner where the black ones stopped, so the order of these
  // calls matters.
  wkit::IGrMoveTo(b.x0, b.y0), wkit::IGrLineTo(b.x1, b.y0), wkit::IGrLineTo(b.x1, b.y1);
  wkit::IGrColourN(0xFFFFFF);
  wkit::IGrLineTo(b.x0, b.y1), wkit::IGrLineTo(b.x0, b.y0);
  // The solid fill was meant for the background only; with the outline style back, later
  // rectangles do not cover what lies under them.
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  // The area shrinks to the box and the units become characters across and labels up. Label k is
  // then centred at height k - 0.5, with the first label in the bottom row.
  wkit::IGrArea(b.x0 / Win_Width, b.y0 / Win_Height, b.x1 / Win_Width, b.y1 / Win_Height);
  wkit::IGrUnits(0, 0, static_cast<float>(longest), static_cast<float>(n));
  wkit::IGrColourN(0);
  wkit::WGrTextFont(101, 0, 0.007f, 0.015f);
  for (int k = 1; k <= n; ++k)
    wkit::text_at(0.5f, static_cast<float>(k) - 0.5f, labels[static_cast<std::size_t>(k - 1)], wkit::TextAlign::Left,
                  wkit::VAlign::Centre);
  window_units();
}

// Finds the reflections whose tick lies under the pointer: y must fall in the row of a phase, and
// x must be within dx of the position of a reflection of that phase. Several may match, and they
// come back as zero-based indices ordered by phase. For the band from -14 to 0 with two phases, y
// = -4 hits the first row and y = -8 the second.
std::vector<int> Search_PRF_Refl(const Plot_State& S, float x, float y, float dx) {
  std::vector<int> found;
  if (!S.ProfilePRFloaded || S.ProfilePRFactive < 1) return found;
  const auto& r = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
  // A result that names no phases is still searched as if it had one.
  for (int ph = 1; ph <= std::max(1, r.Num_Phases); ++ph) {
    float top = 0, bottom = 0;
    Tick_Row(S, ph, top, bottom);
    if (y > top || y < bottom) continue;
    for (int i = 0; i < r.Num_Reflections; ++i)
      if (r.Refl_Phase[static_cast<std::size_t>(i)] == ph &&
          std::fabs(r.ref_pos[static_cast<std::size_t>(i)] - x) <= dx)
        found.push_back(i);
  }
  return found;
}

// ---- Printing and export

void Draw_Window_Title(const Plot_State& S) {
  window_units();
  wkit::IGrColour("Blue");
  // The style the drawing left stands; only the family and the size change.
  wkit::WGrTextFont(101, wkit::text_style(), 0.006f, 0.015f);
  wkit::WGrTextString(0.99f * Win_Width, 0.02f * Win_Height,
                      text::strip(S.Config.Program_Name) + " " + text::strip(S.Config.Program_Version), wkit::TextAlign::Right);
}

namespace {

// Draws the current plot once more, this time into the hardcopy device. The caller must have
// selected the device and its file beforehand; if the device does not open, nothing is drawn. The
// title is added after the refresh so that it lies on top of the plot.
void redraw_to_device(Plot_State& S) {
  wkit::WindowSelect(0);
  if (!wkit::hardcopy_open()) return;
  Plot_Refresh(S);
  Draw_Window_Title(S);
  wkit::hardcopy_close('S');
}

}  // namespace

// Linux and macOS print into a PostScript file, with a question before an existing file is
// replaced; Windows goes to the printer through its options dialog. Any other platform word is
// refused with an error box.
void Print_Plot(Plot_State& S) {
  const std::string os = S.Config.Platform_Word;
  std::string file;
  if (os == "LINU" || os == "MACO") {
    // A PostScript file under the name of the options dialog.
    file = "filename.ps";
    wkit::hardcopy_select(wkit::HardcopyDevice::PostScript);
    if (!wkit::WHardcopyOptions(file)) return;
    if (text::strip(file).empty()) {
      Error_Message(S, "Incorrect Filename");
      return;
    }
    if (!confirm_replace(S, text::strip(file))) return;
  } else if (os == "WIND") {
    wkit::hardcopy_select(wkit::HardcopyDevice::Printer);
    if (!wkit::WHardcopyOptions(file)) return;
  } else {
    Error_Message(S, "Error detecting the Operating System");
    return;
  }
  wkit::hardcopy_file(file);
  redraw_to_device(S);
}

// The graphic format dialog: one radio button per format.
constexpr int Graphic_Format_Dialog = 122, Ps_Button = 1020, Svg_Button = 1021, Bitmap_Button = 1022,
              Dxf_Button = 1023, Cgm_Button = 1024, Wmf_Button = 1285;

void Save_Graphics_File(Plot_State& S) {
  // The format dialog must be registered before it can be loaded; repeated calls cost nothing.
  Register_Graphics_Tables();
  if (!wkit::WDialogLoad(Graphic_Format_Dialog)) return;
  if (S.Config.Platform_Word != "WIND") wkit::WDialogFieldState(Wmf_Button, wkit::FieldState::Disabled);
  // Preselects PostScript. The same id is used below to ask the radio group which of its buttons
  // is set.
  wkit::WDialogPutRadioButton(Ps_Button);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  int chosen = 0;
  wkit::WDialogGetRadioButton(Ps_Button, chosen);
  // The choice and the exit button are read while the dialog is still loaded, and only OK leads on
  // to the file selection.
  const int button = wkit::dialog_exit_button();
  wkit::WDialogUnload(Graphic_Format_Dialog);
  if (button != Ok_Button) return;
  static const std::pair<int, int> devices[] = {{Ps_Button, 2},  {Svg_Button, 3}, {Bitmap_Button, 6},
                                                {Dxf_Button, 8}, {Cgm_Button, 9}, {Wmf_Button, 11}};
  // PostScript remains the device when the chosen button matches no entry of the table.
  wkit::HardcopyDevice device = wkit::HardcopyDevice::PostScript;
  for (const auto& [id, code] : devices)
    if (id == chosen) wkit::hardcopy_device_of(code, device);
  std::string file = "filename";
  if (!wkit::WSelectFile("Saving Graphics|*|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, file,
                         "Exporting Graphics"))
    return;
  if (text::strip(file).empty()) {
    Error_Message(S, "Incorrect Filename ");
    return;
  }
  const std::string named = with_extension(text::strip(file), device);
  // The file selector has asked only about the name as typed. When an extension was added, the
  // file to be written is a different one: "run" may be new while "run.svg" exists, so the
  // question is put again for the full name.
  if (named != text::strip(file) && !confirm_replace(S, named)) return;
  wkit::hardcopy_select(device);
  wkit::hardcopy_file(named);
  redraw_to_device(S);
}

// ---- Commands and mouse

bool Graphics_Command(Plot_State& S, int c) {
  Register_Graphics_Tables();
  auto& V = Series();
  switch (c) {
    case Cmd_Focus:  // Focus
      if (S.nperfiles < 1 || is_series_mode(S.Plot_Mode)) return true;
      Focus_Plot(S);
      Plot_Refresh(S);
      return true;
    case Cmd_Graph3D:  // Graph 3D
      if (S.nperfiles < 1) return true;
      Set_Menus_Graph3D(S);
      V.Rotation = 0, V.Elevation = 22;
      // The x range of the 2-D view shown.
      V.Lines_Range = true, V.Lines_X1 = S.Plot_Xmin, V.Lines_X2 = S.Plot_Xmax;
      Plot_Refresh(S);
      show_turn(V);
      return true;
    case Cmd_Graph3D_Surface:  // Graph 3D Surface
      // The grid is checked before the menus change, so a refused surface leaves the present view
      // and its menus as they were. The surface takes the whole series, within the x range shown.
      if (S.nperfiles < 1 || !series_grid(S, S.Plot_Xmin, S.Plot_Xmax, 1, S.nperfiles, false)) return true;
      Set_Menus_Graph3DSurf(S);
      V.Rotation = 0, V.Elevation = 22;
      Plot_Refresh(S);
      show_turn(V);
      return true;
    case Cmd_Graph2D_Contour:
    case Cmd_Graph2D_Contour_Log: {  // the contour maps
      const bool log = c == Cmd_Graph2D_Contour_Log;
      const float x1 = S.Plot_Xmin, x2 = S.Plot_Xmax;
      // The patterns of the series view: all of them, or those of a zoom.
      const int first = V.Plot_FirstProfile, last = V.Plot_NProfiles;
      if (S.nperfiles < 1 || !series_grid(S, x1, x2, first, last, log)) return true;
      if (log) Set_Menus_Graph2DContour_Log(S);
      else Set_Menus_Graph2DContour(S);
      plot_graph2dcontour(S, x1, x2, first, last);
      return true;
    }
    case Cmd_OpenGL_3D_Model:  // OpenGL 3D model
      if (S.nperfiles < 1 || !series_grid(S, S.Plot_Xmin, S.Plot_Xmax, V.Plot_FirstProfile, V.Plot_NProfiles, false)) return true;
      Model3D_Main(S);
      return true;
    case Cmd_Save_Graphic: Save_Graphics_File(S); return true;
    case Cmd_Print: Print_Plot(S); return true;
    case Cmd_Generic_Graphs:
      Generic_Graphics_Main(S);
      // The remake rebuilds the 2-D plot after the generic graphics, also when a contour or 3-D
      // view was shown before.
      Plot_ReMake(S);
      return true;
    default: return false;
  }
}

namespace {

// Contour view: the pointer in plot units of the grid.
bool contour_point(float gx, float gy, float& x, float& y) {
  const auto& G = Patterns_Grid();
  if (G.Grid_X.empty() || G.Grid_Y.empty()) return false;
  const float x1 = *std::min_element(G.Grid_X.begin(), G.Grid_X.end());
  const float x2 = *std::max_element(G.Grid_X.begin(), G.Grid_X.end());
  const float y1 = *std::min_element(G.Grid_Y.begin(), G.Grid_Y.end());
  const float y2 = *std::max_element(G.Grid_Y.begin(), G.Grid_Y.end());
  x = x1 + (gx - Area_X0) / (Area_X1 - Area_X0) * (x2 - x1);
  y = y1 + (gy - Area_Y0) / (Area_Y1 - Area_Y0) * (y2 - y1);
  return gx >= Area_X0 && gx <= Area_X1 && gy >= Area_Y0 && gy <= Area_Y1;
}

// The x and the pattern (rounded) under the pointer, in parts 3 and 4,
// within the drawn x range: the height of the map in plot units taken as a
// pattern number, on either axis.
void contour_readout(const Plot_State& S, float gx, float gy) {
  float x = 0, y = 0;
  contour_point(gx, gy, x, y);
  // With an empty grid y stays 0, which is below the first pattern, so both parts are blanked.
  const bool inside = x >= S.Plot_Xmin && x <= S.Plot_Xmax && y >= 1 && y <= static_cast<float>(S.nperfiles);
  if (!inside) {
    for (int part : {3, 4}) status(part, " ");
    return;
  }
  status(3, " X= " + text::rtrim(fortran_io::write_F(x, 12, 4)));
  status(4, " Pattern: " + text::rtrim(fortran_io::write_I(static_cast<int>(0.5f + y), 3)));
}

// The patterns of the grid whose y values lie in [y1, y2].
// The patterns between two heights of the map: by number (rounded), or by
// the sample temperatures of the profiles.
void contour_patterns(const Plot_State& S, float lo, float hi, int& first, int& last) {
  // The title of the grid's y axis tells what the heights mean. For pattern numbers, heights 2.4
  // and 4.6 give patterns 2 to 5; these are not limited here, which is left to the caller.
  if (Patterns_Grid().Grid_Y_Title.find("Patt") != std::string::npos) {
    first = static_cast<int>(lo + 0.5f), last = static_cast<int>(0.5f + hi);
    return;
  }
  std::vector<float> t;
  for (int i = 0; i < S.nperfiles; ++i) t.push_back(S.ProfilePat[static_cast<std::size_t>(i)].t_sample);
  first = std::clamp(TELK_Math_General::Locate_R(t, S.nperfiles, lo), 1, S.nperfiles);
  last = std::clamp(TELK_Math_General::Locate_R(t, S.nperfiles, hi), 1, S.nperfiles);
  // In a series measured while cooling, the lower temperature belongs to the later pattern, so the
  // two ends are exchanged to keep first <= last.
  if (first > last) std::swap(first, last);
}

}  // namespace

// Left button down starts a band, moving redraws it, and the release zooms to it; button 3 returns
// to the whole series. The band lives in Series() between the messages, and its corners are kept
// in the pointer's own units until the release converts them.
void MouseMovement_graph2dcontour(Plot_State& S, const wkit::Message& m) {
  auto& V = Series();
  const bool log = S.Plot_Mode == "graph2dcontour_log";
  if (m.kind == wkit::MessageKind::MouseMove) {
    contour_readout(S, m.x, m.y);
    if (V.Band) {
      // The map is drawn anew for each move, which wipes the previous rectangle before the next
      // one goes on top.
      plot_graph2dcontour(S, S.Plot_Xmin, S.Plot_Xmax, V.Plot_FirstProfile, V.Plot_NProfiles);
      wkit::IGrUnits(0, 0, Win_Width, Win_Height);
      wkit::IGrColour("Yellow");
      wkit::IGrFillPattern(wkit::FillStyle::Outline);
      wkit::line_width(2);
      wkit::IGrRectangle(V.Band_X, V.Band_Y, m.x, m.y);
      wkit::line_width(1);
    }
  } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 1) {
    // The release ends the band, whatever another window's drag switched off.
    wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
    V.Band = true, V.Band_X = m.x, V.Band_Y = m.y;
  } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 3) {
    // The whole series again; refused, the map of the view is drawn again
    // (the stored patterns stay).
    const auto all = Get_Profiles_Xrange(S);
    if (series_grid(S, all.XminAll, all.XmaxAll, 1, S.nperfiles, log)) {
      plot_graph2dcontour(S, all.XminAll, all.XmaxAll, 1, S.nperfiles);
    } else {
      // Drawing records the pattern range it is given as the one shown. The old range is saved and
      // put back, so that later commands still work on the patterns of the view.
      const int first = V.Plot_FirstProfile, last = V.Plot_NProfiles;
      plot_graph2dcontour(S, S.Plot_Xmin, S.Plot_Xmax, 1, S.nperfiles);
      V.Plot_FirstProfile = first, V.Plot_NProfiles = last;
    }
  } else if (m.kind == wkit::MessageKind::ButtonUp && m.value1 == 1 && V.Band) {
    wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
    V.Band = false;
    float xa = 0, ya = 0, xb = 0, yb = 0;
    contour_point(V.Band_X, V.Band_Y, xa, ya);
    contour_point(m.x, m.y, xb, yb);
    int first = 0, last = 0;
    contour_patterns(S, std::min(ya, yb), std::max(ya, yb), first, last);
    float x1 = std::min(xa, xb), x2 = std::max(xa, xb);
    // A band no wider than 0.02 in x counts as a click and keeps the present view: from 6 to 6.005
    // nothing is zoomed, however high the band is.
    if (std::fabs(xa - xb) > 0.02f) {
      // The corners may lie outside the map, so patterns are held to 1..nperfiles and x to the
      // range drawn before the grid is checked.
      first = std::max(first, 1), last = std::min(last, S.nperfiles);
      x1 = std::max(S.Plot_Xmin, x1), x2 = std::min(S.Plot_Xmax, x2);
      if (!series_grid(S, x1, x2, first, last, log)) {
        // A refused view leaves the one shown.
        x1 = S.Plot_Xmin, x2 = S.Plot_Xmax, first = V.Plot_FirstProfile, last = V.Plot_NProfiles;
        // The grid is shared and the refused check worked on other limits, so it is made again for
        // the view that is about to be redrawn.
        series_grid(S, x1, x2, first, last, log);
      }
    } else {
      x1 = S.Plot_Xmin, x2 = S.Plot_Xmax, first = V.Plot_FirstProfile, last = V.Plot_NProfiles;
    }
    plot_graph2dcontour(S, x1, x2, first, last);
  }
}

// The 3-D views turn, while a button is held, by a degree for each step of
// the pointer.
void MouseMovement_graph3d(Plot_State& S, const wkit::Message& m) {
  auto& V = Series();
  // The last pointer position and the held state must outlast the call, since press, moves and
  // release arrive as separate messages.
  static float last_x = 0, last_y = 0;
  static bool turning = false;
  if (m.kind == wkit::MessageKind::ButtonDown) {
    wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
    turning = true, last_x = m.x, last_y = m.y;
  } else if (m.kind == wkit::MessageKind::ButtonUp) {
    wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
    turning = false;
  } else if (m.kind == wkit::MessageKind::MouseMove && turning) {
    // The distance moved does not count, only its direction: a move right and up from rotation 0
    // and elevation 22 gives 1 and 23. Rotation stays within -180 to 180 and elevation within 0 to
    // 45.
    if (m.x > last_x) {
      if (V.Rotation < 180) V.Rotation += 1;
    } else if (V.Rotation > -180) {
      V.Rotation -= 1;
    }
    if (m.y > last_y) {
      if (V.Elevation < 45) V.Elevation += 1;
    } else if (V.Elevation > 0) {
      V.Elevation -= 1;
    }
    show_turn(V);
    last_x = m.x, last_y = m.y;
    V.Lines_Range = false;  // a turned view shows the data's whole x extent
    Refresh_Series_Plot(S);
  }
}

// True means that the message was used up by a contour or 3-D view; false, also without profiles,
// leaves it to the default mouse handling.
bool Graphics_Mouse(Plot_State& S, const wkit::Message& m) {
  if (S.nperfiles < 1) return false;
  if (S.Plot_Mode == "graph2dcontour" || S.Plot_Mode == "graph2dcontour_log") {
    MouseMovement_graph2dcontour(S, m);
    return true;
  }
  if (S.Plot_Mode == "graph3d" || S.Plot_Mode == "graph3dsurf") {
    MouseMovement_graph3d(S, m);
    return true;
  }
  // The reflection ticks under the pointer belong to the default mouse
  // behaviour (Live mode).
  return false;
}

void Register_Graphics_Tables() {
  // The tables are registered once per run, so every entry point that needs them can call this
  // without checking first.
  static bool done = false;
  if (done) return;
  done = true;
  using wkit::FieldKind;
  // All format buttons share one radio group, so setting one clears the others and a single format
  // can be read back.
  auto radio = [](int id, const std::string& t) {
    return wkit::DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = 1, .radio_group = 1};
  };
  wkit::register_dialogs(
      {{Graphic_Format_Dialog,
        "Select Graphic Format File",
        {{1, "Format to export"}},
        {radio(Ps_Button, "PostScript (PS)"),
         radio(Svg_Button, "Scalable Vector Graphics (SVG)"),
         radio(Bitmap_Button, "BMP, PCX or PNG"),
         radio(Dxf_Button, "Autocad (DXF)"),
         radio(Cgm_Button, "Computer Graphics Metafile (CGM)"),
         radio(Wmf_Button, "Windows Metafile (XMF, EMF)"),
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
         {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}}}});
  Register_Generic_Tables();
  Register_Model3D_Tables();
}

}  // namespace cardomex
