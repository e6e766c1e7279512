// The graphics window's dialogs (levels, colours, line types, adding layers,
// plane, limits), the isosurface view and the pointer read-out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "lib/maths/strings/text_helpers.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace Tandimor {
namespace {

using wkit::DialogError;
using wkit::DialogMode;
using wkit::FieldState;
using wkit::MessageKind;

// Used by the isosurface dialog: two levels closer than this count as the same level, so no new
// mesh is computed.
constexpr float Tol = 1e-4f;

// Packs the first component into the lowest byte, so {30, 60, 140} gives 0x8C3C1E. Each component
// must lie in 0 to 255, as a larger one would carry into the next byte.
long Rgb(const std::array<int, 3>& c) { return c[0] + 256L * c[1] + 65536L * c[2]; }
// The inverse of Rgb for the low 24 bits; higher bits are dropped.
std::array<int, 3> Rgb_Triple(long rgb) {
  return {static_cast<int>(rgb & 255), static_cast<int>((rgb >> 8) & 255), static_cast<int>((rgb >> 16) & 255)};
}

// The value stays 0 if the field gives none. A caller that must reject a bad entry clears the
// pending dialog error before its reads and tests it after them.
float Real_Of(int field) {
  double v = 0.0;
  wkit::WDialogGetReal(field, v);
  return static_cast<float>(v);
}

// The extent of the Limits_Map (the empty map: the widest reversed range).
std::array<float, 2> Limits_Range(const Map_State& M) {
  // Starting from the reversed range, the first value replaces both ends. A NaN fails both
  // comparisons and so leaves the range as it was.
  std::array<float, 2> r{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  for (float v : M.Limits_Map) r[0] = std::min(r[0], v), r[1] = std::max(r[1], v);
  return r;
}

// ---- Dialog 112: the colours of the levels
void Dialog_Colours(Viewer_State& S) {
  auto& G = S.Settings;
  wkit::WDialogLoad(112);
  // Button 1198 stands for set 1, 1221 for set 2 and 1242 for the user's own set 3. The same
  // mapping is read backwards when button 1 closes the dialog.
  wkit::WDialogPutRadioButton(G.Colour_Set == 2 ? 1221 : G.Colour_Set == 3 ? 1242 : 1198);
  // Set 1 fills the fields 1301 to 1320 and set 2 the fields 1321 to 1340.
  for (int set = 1; set <= 2; ++set)
    for (int k = 1; k <= 20; ++k)
      wkit::WDialogColour(1300 + 20 * (set - 1) + k, -1, Rgb(Built_In_Colours(set)[static_cast<std::size_t>(k - 1)]));
  // Colours are edited in a copy, which goes into the settings at the end, and only if the user
  // set is then the chosen one. Its fields are filled just when such a set has been defined
  // before.
  auto working = G.User_Colours;
  if (S.User_Set_Defined)
    for (int k = 1; k <= 20; ++k) wkit::WDialogColour(1222 + k - 1, -1, Rgb(working[static_cast<std::size_t>(k - 1)]));
  bool edited = false;
  const int before = G.Colour_Set;
  wkit::WDialogShow(-1, -1, DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == MessageKind::FieldChanged && m.value1 >= 1222 && m.value1 <= 1241) {
      int on = 0;
      wkit::WDialogGetRadioButton(1242, on);
      // A user colour can be edited only while the user set is the selected one; a click on its
      // field is otherwise ignored.
      if (on != 1242) continue;
      const auto k = static_cast<std::size_t>(m.value1 - 1222);
      long rgb = Rgb(working[k]);
      if (wkit::WSelectColour(rgb)) {
        working[k] = Rgb_Triple(rgb);
        edited = true;
      }
      // The colour selector may have changed the current dialog, and the field calls name no
      // dialog, so 112 is made current again before the field is repainted.
      wkit::WDialogSelect(112);
      wkit::WDialogColour(m.value1, -1, Rgb(working[k]));
      continue;
    }
    if (m.kind == MessageKind::CloseRequest) break;
    if (m.kind != MessageKind::PushButton) continue;
    if (m.value1 == 1) {
      int on = 0;
      wkit::WDialogGetRadioButton(1198, on);
      G.Colour_Set = on == 1221 ? 2 : on == 1242 ? 3 : 1;
      break;
    }
    if (m.value1 == 2) break;
  }
  wkit::WDialogUnload(112);
  // Changing over to the user set stores it even without an edit, since from then on it counts as
  // defined.
  if (G.Colour_Set == 3 && (before != 3 || edited)) {
    G.User_Colours = working;
    S.User_Set_Defined = true;
    S.Settings_Changed = true;
  }
}

// ---- Dialog 117: line type and width per level
void Dialog_Styles(Viewer_State& S) {
  // Zero means that the level was not touched. A stored width or type is at least 1, so zero can't
  // be confused with a choice.
  std::array<std::array<int, 2>, 20> work{};  // width, type
  wkit::WDialogLoad(117);
  wkit::WDialogRangeInteger(1246, 1, 20);
  wkit::WDialogRangeInteger(1245, 1, 5);
  wkit::WDialogPutInteger(1246, 1);
  wkit::WDialogPutInteger(1245, 1);
  wkit::WDialogPutRadioButton(1247);
  wkit::WDialogShow(-1, -1, DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == MessageKind::CloseRequest) break;
    if (m.kind != MessageKind::PushButton) continue;
    // Button 1 stores the choice for one level and keeps the dialog open for the next; 1254 stores
    // it and closes.
    if (m.value1 == 1 || m.value1 == 1254) {
      int level = 1, width = 1, on = 0;
      wkit::WDialogGetInteger(1246, level);
      wkit::WDialogGetInteger(1245, width);
      wkit::WDialogGetRadioButton(1247, on);
      // The level indexes the array, so a number outside 1 to 20 is dropped, while a width is
      // clamped to 1 to 5. The radio buttons 1247 to 1250 give the types 1 to 4 (1249 gives 3),
      // and anything else gives type 1.
      if (level >= 1 && level <= 20)
        work[static_cast<std::size_t>(level - 1)] = {std::clamp(width, 1, 5), on >= 1247 && on <= 1250 ? on - 1246 : 1};
      if (m.value1 == 1254) break;
    } else if (m.value1 == 2) {
      break;
    }
  }
  wkit::WDialogUnload(117);
  // The settings are marked as changed only if a value really differs. In Level_Style the width is
  // element 2 and the type element 1, the other way round than in the work array.
  for (std::size_t k = 0; k < 20; ++k) {
    auto& st = S.Settings.Level_Style[k];
    if (work[k][0] > 0 && work[k][0] != st[2]) st[2] = work[k][0], S.Settings_Changed = true;
    if (work[k][1] > 0 && work[k][1] != st[1]) st[1] = work[k][1], S.Settings_Changed = true;
  }
}

// Fields 1089, 1090 and 1183 of dialog 114 in density or sigma units.
void Show_Level_Range(const Viewer_State& S, const Level_Settings& L, bool sigma) {
  // The caller must ask for sigma units only when Map_Sigma is not zero, as it is a divisor here.
  // Both pairs of Level_Range are kept in density units: with a sigma of 0.25, a stored 0.5 is
  // shown as 2.
  const float s = S.Map.Map_Sigma;
  const float lo = sigma ? L.Level_Range[2] / s : L.Level_Range[0];
  const float hi = sigma ? L.Level_Range[3] / s : L.Level_Range[1];
  wkit::WDialogPutReal(1089, lo, "(f14.6)");
  wkit::WDialogPutReal(1090, hi, "(f14.6)");
  // The step between levels, for example 0.2 for a range of 0 to 2 with 10 levels. A count of zero
  // is taken as 1 to avoid a division by zero.
  wkit::WDialogPutReal(1183, std::fabs(hi - lo) / static_cast<float>(std::max(1, L.Level_Count)), "(f12.6)");
}

// ---- Dialog 120: the isosurface level
void Dialog_Iso_Level(Viewer_State& S) {
  wkit::WDialogLoad(120);
  wkit::WDialogPutReal(1256, S.Iso.Iso_Sigma_Level, "(f4.1)");
  for (;;) {
    wkit::WDialogShow(-1, -1, DialogMode::Modal);
    if (wkit::dialog_exit_button() != 1 || wkit::script_failed()) {
      wkit::WDialogUnload(120);
      return;
    }
    // Clears an error left by earlier dialog calls, so that the test below sees only that of this
    // read. A bad entry shows the dialog again.
    wkit::take_dialog_error();
    const float level = Real_Of(1256);
    if (wkit::take_dialog_error() != DialogError::None) continue;
    wkit::WDialogUnload(120);
    // An unchanged level needs neither a new mesh nor a redraw.
    if (std::fabs(level - S.Iso.Iso_Sigma_Level) < Tol) return;
    S.Iso.Iso_Sigma_Level = level;
    break;
  }
  // The mesh is computed for the new level, so the bonds are centred again first, and the view
  // frame is then applied to both together. Applying it before the mesh is rebuilt would leave the
  // new mesh unturned.
  if (S.Links.Links_File_Loaded) Centre_Links(S.Map, S.Links);
  std::string note;
  Compute_Iso_Mesh(S.Map, S.Links, S.Iso, note);
  if (!note.empty()) Info_Message(note);
  Apply_View_Frame(S.View_Frame, S.Links, S.Iso.Iso_Mesh);
  Draw_Isosurface(S);
}

// The plot window over the given points, without a margin; a side of no
// width keeps 1 A each way of its middle.
template <class Points>
std::array<float, 4> Extent(const Points& p) {
  // The order is x low, x high, y low, y high. Without points all four stay 0, and the widening
  // below turns them into -1 to 1 on both axes.
  std::array<float, 4> w{0, 0, 0, 0};
  bool first = true;
  for (const auto& q : p) {
    if (first) w = {q[0], q[0], q[1], q[1]}, first = false;
    w = {std::min(w[0], q[0]), std::max(w[1], q[0]), std::min(w[2], q[1]), std::max(w[3], q[1])};
  }
  for (int a = 0; a < 4; a += 2)
    if (!(w[static_cast<std::size_t>(a + 1)] - w[static_cast<std::size_t>(a)] > 0.0f)) {
      // If all points have x = 2.5, the side becomes 1.5 to 3.5, so a later division by the width
      // of the window does not meet zero.
      const float c = 0.5f * (w[static_cast<std::size_t>(a)] + w[static_cast<std::size_t>(a + 1)]);
      w[static_cast<std::size_t>(a)] = c - 1.0f, w[static_cast<std::size_t>(a + 1)] = c + 1.0f;
    }
  return w;
}

// Asks for a centre in fractional coordinates and a range in length units, and rebuilds the mesh
// inside that box. With links loaded, the atoms are moved to the new centre and their own extent
// sets the box.
void Iso_Limits(Viewer_State& S) {
  std::array<float, 3> centre{};
  float range = 3.0f;
  S.Iso_Box = {};
  wkit::WDialogLoad(121);
  const int ids[3] = {1261, 1262, 1263};
  for (int a = 0; a < 3; ++a) wkit::WDialogPutReal(ids[a], 0.0, "(f8.4)");
  wkit::WDialogPutReal(1260, range, "(f4.2)");
  wkit::WDialogShow(-1, -1, DialogMode::Modal);
  if (wkit::dialog_exit_button() != 1 || wkit::script_failed()) {
    wkit::WDialogUnload(121);
    return;
  }
  for (int a = 0; a < 3; ++a) centre[static_cast<std::size_t>(a)] = Real_Of(ids[a]);
  range = Real_Of(1260);
  wkit::WDialogUnload(121);
  const Map_State& M = S.Map;
  // Half the range goes to each side of the centre; the sign of the entry does not matter.
  const float h = 0.5f * std::fabs(range);
  for (int a = 0; a < 3; ++a) {
    const float len = static_cast<float>(M.Cell.Cell_Len[static_cast<std::size_t>(a)]);
    // Dividing by the cell edge turns the length into a fraction. A centre of 0.5 and a range of 3
    // on an edge of 30 give 1.5 / 30 = 0.05 each way, so 0.45 to 0.55.
    S.Iso_Box[static_cast<std::size_t>(2 * a)] = centre[static_cast<std::size_t>(a)] - h / len;
    S.Iso_Box[static_cast<std::size_t>(2 * a + 1)] = centre[static_cast<std::size_t>(a)] + h / len;
  }
  S.Iso.Iso_Window_Set = true;
  std::array<float, 3> c{};
  Frac_To_Cartesian(M, centre[0], centre[1], centre[2], c[0], c[1], c[2]);
  Links_State& L = S.Links;
  if (L.Links_File_Loaded && !L.Frac.empty()) {
    // Cart holds positions relative to Mesh_Centre. Adding the old centre and taking off the new
    // one keeps the true position: 0.5 about a centre of 4 becomes 3.5 about a centre of 1.
    Centre_Links(M, L);
    for (auto& p : L.Cart)
      for (int a = 0; a < 3; ++a)
        p[static_cast<std::size_t>(a)] += L.Mesh_Centre[static_cast<std::size_t>(a)] - c[static_cast<std::size_t>(a)];
    // Must come after the loop, which still needs the old centre.
    L.Mesh_Centre = c;
    for (int a = 0; a < 3; ++a) {
      // Here the box becomes the smallest one that holds all atoms in fractional coordinates, in
      // place of the one from the typed range. Frac[0] exists because the empty list was ruled out
      // above.
      float lo = L.Frac[0][static_cast<std::size_t>(a)], hi = lo;
      for (const auto& f : L.Frac) lo = std::min(lo, f[static_cast<std::size_t>(a)]), hi = std::max(hi, f[static_cast<std::size_t>(a)]);
      S.Iso_Box[static_cast<std::size_t>(2 * a)] = lo, S.Iso_Box[static_cast<std::size_t>(2 * a + 1)] = hi;
    }
  }
  std::string note;
  Compute_Iso_Mesh(M, L, S.Iso, note, &S.Iso_Box);
  if (!note.empty()) Info_Message(note);
  S.Iso.Plot_Window = L.Links_File_Loaded && !L.Cart.empty() ? Extent(L.Cart) : Extent(S.Iso.Iso_Mesh);
  Draw_Isosurface(S);
}

}  // namespace

void Info_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, text, "Information");
}

// Called at each drawing of the isosurface, so changed settings show at once. The numbers are
// packed as in Rgb, which makes 0x0000FF red. The ramp ends at {234, 240, 248}, so no component
// passes 255 and spills into its neighbour.
void Set_Palette(const Viewer_State& S) {
  wkit::palette_set(0, static_cast<unsigned>(S.Settings.Background_Colour));
  wkit::palette_set(120, static_cast<unsigned>(S.Settings.Foreground_Colour));
  // Atoms on (16), below (128) and above (192) the section.
  wkit::palette_set(16, 0x0000FFu), wkit::palette_set(128, 0xFF8000u), wkit::palette_set(192, 0x00C000u);
  // The depth ramp of the isosurface: 95 far (light), 83 near (deep blue).
  for (int i = 0; i <= 12; ++i)
    wkit::palette_set(83 + i, static_cast<unsigned>(Rgb({30 + 17 * i, 60 + 15 * i, 140 + 9 * i})));
}

void Dialog_Levels(Viewer_State& S) {
  if (S.View_Mode == 4) {
    Dialog_Iso_Level(S);
    return;
  }
  Level_Settings& L = S.Levels;
  // Closing the window or button 2 puts this copy back, which also undoes the default ranges
  // filled in below. Colours and line styles belong to the settings and are not covered by it.
  const Level_Settings saved = L;
  wkit::WDialogLoad(114);
  wkit::WDialogRangeInteger(1088, 1, 20);
  // Until the user has set levels, the range follows the map each time the dialog opens.
  if (!L.User_Levels) {
    const auto r = Limits_Range(S.Map);
    L.Level_Range[0] = r[0], L.Level_Range[1] = r[1];
  }
  // Sigma units only while the map has a spread.
  const bool sigma_ok = S.Map.Map_Sigma != 0.0f;
  if (!L.User_Levels) L.Level_Range[2] = L.Level_Range[0], L.Level_Range[3] = L.Level_Range[1];
  const bool sigma = L.Use_Sigma && sigma_ok;
  wkit::WDialogPutInteger(1088, L.Level_Count);
  wkit::WDialogPutRadioButton(sigma ? 1180 : 1179);
  if (!sigma_ok) wkit::WDialogFieldState(1180, FieldState::Disabled);
  Show_Level_Range(S, L, sigma);
  if (S.View_Mode != 1) wkit::WDialogFieldState(1244, FieldState::Disabled);
  wkit::WDialogShow(-1, -1, DialogMode::SemiModeless);
  for (bool open = true; open;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == MessageKind::CloseRequest) {
      L = saved;
      break;
    }
    // Switching units shows the stored range again in the new units, so limits typed but not yet
    // confirmed are overwritten.
    if (m.kind == MessageKind::FieldChanged && (m.value1 == 1179 || m.value1 == 1180 || m.value3 == 1179 || m.value3 == 1180)) {
      int on = 0;
      wkit::WDialogGetRadioButton(1179, on);
      wkit::WDialogPutInteger(1088, L.Level_Count);
      Show_Level_Range(S, L, on == 1180 && sigma_ok);
      continue;
    }
    if (m.kind != MessageKind::PushButton) continue;
    switch (m.value1) {
      case 1: {
        int count = L.Level_Count, on = 0;
        wkit::WDialogGetInteger(1088, count);
        wkit::WDialogGetRadioButton(1179, on);
        const float lo = Real_Of(1089), hi = Real_Of(1090);
        L.Level_Count = std::clamp(count, 1, 20);
        // Only the pair of the chosen unit is replaced. Sigma entries are multiplied back into
        // density: 3 with a sigma of 0.25 is stored as 0.75, which Show_Level_Range divides again.
        if (on == 1180 && sigma_ok) {
          L.Level_Range[2] = lo * S.Map.Map_Sigma, L.Level_Range[3] = hi * S.Map.Map_Sigma;
          L.Use_Sigma = true;
        } else {
          L.Level_Range[0] = lo, L.Level_Range[1] = hi;
          L.Use_Sigma = false;
        }
        // From now on the range of the map no longer replaces these limits when the dialog opens.
        L.User_Levels = true;
        open = false;
        break;
      }
      case 2:
        L = saved;
        open = false;
        break;
      case 1243:
        Dialog_Colours(S);
        // The nested dialog was the current one; the reads under button 1 need 114 to be current
        // again.
        wkit::WDialogSelect(114);
        break;
      case 1244:
        Dialog_Styles(S);
        wkit::WDialogSelect(114);
        break;
      default: break;
    }
  }
  wkit::WDialogUnload(114);
  Draw_Section(S);
}

void Dialog_Adding_Layers(Viewer_State& S) {
  View_State& V = S.View;
  wkit::WDialogLoad(108);
  wkit::WDialogPutReal(1115, 0.0, "(f6.4)");
  wkit::WDialogPutReal(1173, 1.0, "(f6.4)");
  wkit::WDialogRangeReal(1115, -1.0, 1.999);
  wkit::WDialogRangeReal(1173, -1.0, 1.999);
  wkit::WDialogPutRadioButton(1098);
  float from = 0, to = 0;
  int sum = 0;
  for (;;) {
    wkit::WDialogShow(-1, -1, DialogMode::Modal);
    if (wkit::dialog_exit_button() != 1 || wkit::script_failed()) {
      wkit::WDialogUnload(108);
      // Leaving without confirming also switches off an addition of layers that was active before.
      V.Adding_Layers = false;
      V.Layer_Ranges.clear();
      return;
    }
    wkit::take_dialog_error();
    from = Real_Of(1115), to = Real_Of(1173);
    int on = 0;
    wkit::WDialogGetRadioButton(1098, on);
    // Button 1098, and any other answer, gives 0; 1099 gives 1 and 1100 gives 2.
    sum = on == 1099 ? 1 : on == 1100 ? 2 : 0;
    if (wkit::take_dialog_error() == DialogError::None) break;
  }
  wkit::WDialogUnload(108);
  std::string message;
  if (!Set_Adding_Layers(V, from, to, sum, message)) {
    Error_Message(message);
    return;
  }
  Draw_Section(S);
}

void Dialog_Plane_3_Points(Viewer_State& S) {
  wkit::WDialogLoad(101);
  const int ids[3] = {1095, 1096, 1097};
  for (int i = 0; i < 3; ++i) wkit::WDialogPutString(ids[i], S.Plane_Points[static_cast<std::size_t>(i)]);
  wkit::WDialogPutReal(1059, 5.0, "(f8.2)");
  std::array<std::string, 3> points;
  float radius = 5.0f;
  for (;;) {
    wkit::WDialogShow(-1, -1, DialogMode::Modal);
    if (wkit::dialog_exit_button() != 1 || wkit::script_failed()) {
      wkit::WDialogUnload(101);
      return;
    }
    wkit::take_dialog_error();
    for (int i = 0; i < 3; ++i) wkit::WDialogGetString(ids[i], points[static_cast<std::size_t>(i)]);
    radius = Real_Of(1059);
    if (wkit::take_dialog_error() == DialogError::None) break;
  }
  wkit::WDialogUnload(101);
  std::string message;
  if (!Plane_From_Points(S.Map, S.View, points, radius, message)) {
    Info_Message(message);
    return;
  }
  // Stored only after a plane was found, so the dialog next opens with the last points that
  // worked.
  S.Plane_Points = points;
  Draw_Section(S);
}

void Map_Limits_Command(Viewer_State& S) {
  if (S.View_Mode == 4) {
    Iso_Limits(S);
    return;
  }
  View_State& V = S.View;
  // Done before the dialog opens, so even a cancelled dialog goes back to the first layers; the
  // redraw at the end therefore runs in every case.
  V.Current_Layer = {1, 1, 1};
  V.Adding_Layers = false;
  V.Layer_Ranges.clear();
  wkit::WDialogLoad(110);
  // Map_Limits alternates between two groups of three fields: element 0 is field 1071, element 1
  // is 1074 and element 2 is 1072.
  const int ids[6] = {1071, 1074, 1072, 1075, 1073, 1076};
  for (;;) {
    // Inside the loop, so that after a rejected entry the fields show the limits held by the map
    // again.
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(ids[i], S.Map.Map_Limits[static_cast<std::size_t>(i)], "(f8.3)");
    wkit::WDialogShow(-1, -1, DialogMode::Modal);
    if (wkit::dialog_exit_button() != 1 || wkit::script_failed()) break;
    wkit::take_dialog_error();
    std::array<float, 6> limits{};
    for (int i = 0; i < 6; ++i) limits[static_cast<std::size_t>(i)] = Real_Of(ids[i]);
    if (wkit::take_dialog_error() != DialogError::None) continue;
    std::string message;
    if (Apply_Map_Limits(S.Map, limits, message)) break;
    Error_Message(message);
  }
  wkit::WDialogHide();
  wkit::WDialogUnload(110);
  Draw_Section(S);
}

void Show_Isosurface(Viewer_State& S) {
  // When the view is already on, the links are not read again and the turned view is kept.
  if (S.View_Mode == 4) return;
  S.View_Mode = 4;
  for (int id : {40072, 40074, 40075}) wkit::WMenuSetState(id, wkit::MenuState::Checked, 0);
  wkit::WMenuSetState(40076, wkit::MenuState::Checked, 1);
  for (int id : {40034, 40036, 40037, 40048, 40004, 40030, 40032, 40043, 40049, 40038, 40003})
    wkit::WMenuSetState(id, wkit::MenuState::Enabled, 0);
  wkit::status_bar_text(0, 1, "");
  std::string notes;
  // Beside the data: in the folder of the file opened.
  const std::string folder = text::strip(S.Work_Dir);
  // A folder of "/data" and a code of "abc" give "/data/abc.enl"; without a folder the name is
  // relative to the current directory.
  const std::string links = (folder.empty() ? std::string() : folder + "/") + text::strip(S.Code_File) + ".enl";
  // On failure the links are emptied, so no bonds of an earlier file stay in the picture. Notes
  // are shown in both cases.
  if (!Read_Links_File(links, S.Map, S.Links, notes)) S.Links = Links_State();
  if (!notes.empty()) Info_Message(notes);
  std::string note;
  Compute_Iso_Mesh(S.Map, S.Links, S.Iso, note);
  if (!note.empty()) Info_Message(note);
  S.View_Frame = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Track_Pointer turns or moves the surface from these mouse messages.
  wkit::WMessageEnable(MessageKind::MouseMove, true);
  wkit::WMessageEnable(MessageKind::ButtonDown, true);
  wkit::WMessageEnable(MessageKind::ButtonUp, true);
  Draw_Isosurface(S);
}

void Draw_Isosurface(Viewer_State& S) {
  // During hardcopy the drawing goes to the active page; otherwise it goes into the bitmap, which
  // is copied to the window at the end.
  const bool page = wkit::hardcopy_active();
  if (!page) wkit::IGrSelect(wkit::SelectKind::Bitmap, S.Graphics_Bitmap);
  Set_Palette(S);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::palette_colour(0);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(0, 0, 1, 1);
  // The plot window widened on its short side to the picture's proportions,
  // so that the surface is not stretched.
  const auto& w = S.Iso.Plot_Window;
  float u0 = w[0], u1 = w[1] > w[0] ? w[1] : w[0] + 1.0f, v0 = w[2], v1 = w[3] > w[2] ? w[3] : w[2] + 1.0f;
  const float aspect = static_cast<float>(std::max(1, wkit::device_info(101))) /
                       static_cast<float>(std::max(1, wkit::device_info(102)));
  // With an aspect of 2, a 4 by 4 window has the ratio 1 and is widened to 8 by 4 about its
  // middle. An 8 by 2 window has the ratio 4 and grows in height to 8 by 4.
  if ((u1 - u0) / (v1 - v0) < aspect) {
    const float half = 0.5f * (v1 - v0) * aspect, c = 0.5f * (u0 + u1);
    u0 = c - half, u1 = c + half;
  } else {
    const float half = 0.5f * (u1 - u0) / aspect, c = 0.5f * (v0 + v1);
    v0 = c - half, v1 = c + half;
  }
  wkit::IGrUnits(u0, v0, u1, v1);
  const Links_State& L = S.Links;
  if (L.Links_File_Loaded) {
    // Bonds from the far atoms first, each drawn from its lower end.
    std::vector<std::size_t> order(L.Cart.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return L.Cart[a][2] < L.Cart[b][2]; });
    wkit::palette_colour(120);
    for (std::size_t i : order) {
      const auto& e = L.Link_Table[i];
      for (int k = 0; k < e[1]; ++k) {
        // Element 1 of a table row is the number of partners, which follow from element 2 on,
        // counted from 1. An entry of 0 wraps to a huge index and is dropped by the next test.
        const auto j = static_cast<std::size_t>(e[static_cast<std::size_t>(2 + k)] - 1);
        // A partner that lies lower is skipped, so a bond listed at both of its atoms is drawn
        // once, from the lower one.
        if (j >= L.Cart.size() || L.Cart[j][2] < L.Cart[i][2]) continue;
        wkit::IGrMoveTo(L.Cart[i][0], L.Cart[i][1]);
        wkit::IGrLineTo(L.Cart[j][0], L.Cart[j][1]);
      }
    }
  }
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  std::vector<float> x, y;
  // The polygons are filled over the bonds, and a later polygon covers an earlier one, so their
  // order decides what stays visible.
  for (const Iso_Polygon& p : Iso_Polygons(S.Iso)) {
    x.clear(), y.clear();
    for (int c = 0; c < p.corners; ++c) x.push_back(p.xy[static_cast<std::size_t>(c)][0]), y.push_back(p.xy[static_cast<std::size_t>(c)][1]);
    wkit::palette_colour(p.colour);
    wkit::IGrPolygon(x, y);
    if (p.line_after) {
      // The pen stands at the polygon's last corner.
      const auto& last = p.xy[static_cast<std::size_t>(p.corners - 1)];
      wkit::IGrMoveTo(last[0], last[1]);
      wkit::IGrLineTo(p.line_to[0], p.line_to[1]);
    }
  }
  // Puts the fill, the colour and the 0 to 1 units back; the pointer messages are read in these
  // units.
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::palette_colour(120);
  wkit::IGrUnits(0, 0, 1, 1);
  if (!page) {
    wkit::WindowSelect(0);
    wkit::WBitmapPut(S.Graphics_Bitmap);
  }
}

void Redraw(Viewer_State& S) {
  if (S.View_Mode == 4) Draw_Isosurface(S);
  else Draw_Section(S);
}

void Track_Pointer(Viewer_State& S, const wkit::Message& m) {
  if (S.View_Mode == 1 || S.View_Mode == 2) {
    float u = 0, v = 0;
    wkit::IPgUnitsFromGrUnits(m.x, m.y, u, v);
    std::string text;
    // Where there is no value to read under the pointer, the caption of the section takes its
    // place.
    if (Pointer_Readout(S.Map, S.View, u, v, text)) wkit::status_bar_text(0, 1, text);
    else wkit::status_bar_text(0, 1, Section_Caption(S.Map, S.View));
    return;
  }
  if (S.View_Mode != 3 && S.View_Mode != 4) return;
  const float dx = m.x - S.Drag_Position[0], dy = m.y - S.Drag_Position[1];
  // Updated on every move in these modes, with or without a button held, so that a drag starts
  // from the latest position and does not jump.
  S.Drag_Position = {m.x, m.y};
  if (S.View_Mode == 3) {
    if (S.Mouse_Button != 1) return;
    Drag_Contour_View(S.View_Angles, dx, dy, S.Mouse_Button);
    Draw_Section(S);
    return;
  }
  if (S.Mouse_Button != 1 && S.Mouse_Button != 3) return;
  // The window's units run 0 to 1: the drag in the plot's units.
  const auto& w = S.Iso.Plot_Window;
  Drag_Isosurface(S.Iso, S.Links, S.View_Frame, dx * (w[1] - w[0]), dy * (w[3] - w[2]), S.Mouse_Button);
  Draw_Isosurface(S);
}

}  // namespace Tandimor
