// The OpenGL model of a series of patterns: the grid as a faceted surface
// with axis rods, tick labels and titles in the kit's model workspace, drawn
// in a window of its own that turns with the mouse, the wheel and a timer,
// and the light and observer dialogs.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "lib/maths/fft/smoothing.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/engine/plot_graphics.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace {

// The model's dialogs: scaling, counts, and the light and observer controls.
constexpr int Scale_Dialog = 131, Info_Dialog = 132, Light_Dialog = 130, Observer_Dialog = 123;
constexpr int Scale_X_Field = 1308, Scale_Y_Field = 1309, Scale_Z_Field = 1310, Scale_X_Range = 1314,
              Scale_Y_Range = 1315, Scale_Z_Range = 1316;
constexpr int Vertices_Field = 1246, Facets_Field = 1261, Max_Vertices_Field = 1312, Max_Facets_Field = 1313;
// Close_Control is a button of both the light and the observer dialog, so control_loop also
// compares the dialog id before it ends.
constexpr int Close_Control = 1257, Light_Elevation_Bar = 1258, Light_Rotation_Bar = 1259, Light_X = 1271,
              Light_Y = 1272, Light_Z = 1293, Light_Picture = 1045;
constexpr int Observer_Elevation_Bar = 1263, Observer_Rotation_Bar = 1265, Observer_Distance_Bar = 1262,
              Observer_X = 1268, Observer_Y = 1269, Observer_Z = 1270, Observer_Picture = 1311;
// The captions of the trackbars and the texts at their ends (caption, low, high).
constexpr int Light_Elevation_Text = 1320, Light_Rotation_Text = 1323, Observer_Elevation_Text = 1320,
              Observer_Rotation_Text = 1323, Observer_Distance_Text = 1326;
// The static captions above the position texts.
constexpr int Light_X_Caption = 1294, Light_Y_Caption = 1295, Light_Z_Caption = 1296, Observer_X_Caption = 1294,
              Observer_Y_Caption = 1295, Observer_Z_Caption = 1296;

// Pi / 180: turns the degrees kept in the model's state into radians for sin and cos.
constexpr float Deg = 0.017453292f;

// F20.1 without its padding, so that centred and right-aligned labels are placed by their digits
// and not by blanks: 12.34 gives "12.3".
std::string f1(float v) { return text::strip(fortran_io::write_F(v, 20, 1)); }
// F8.2 with its leading blanks.
std::string f2(float v) { return text::rtrim(fortran_io::write_F(v, 8, 2)); }

// Keeps the low 24 bits, the three colour bytes, and drops the sign: -1 becomes 0xFFFFFF.
unsigned kit_rgb(int c) { return static_cast<unsigned>(c) & 0xFFFFFFu; }

// A rod with five tick discs across [-t/2, t/2] along the model y axis.
void rod(float t) {
  // Positions along the axis, paired by index with the radii in r; both lists need the same
  // length, 20 here. A repeated position with two radii makes a flat disc face. On the positive
  // side the profile steps back by 0.005, so that the discs at t/4 and t/2 lie inside those marks
  // and the rod ends at t/2 exactly.
  const std::vector<float> a{-t / 2, -t / 2, -t / 2 + 0.005f, -t / 2 + 0.005f, -t / 4, -t / 4, -t / 4 + 0.005f,
                             -t / 4 + 0.005f, -0.0025f, -0.0025f, 0.0025f, 0.0025f, t / 4, t / 4, t / 4 - 0.005f,
                             t / 4 - 0.005f, t / 2, t / 2, t / 2 - 0.005f, t / 2 - 0.005f};
  // 0.025 is the radius of a disc and 0.005 that of the thin rod; the zeros at both ends close the
  // solid on its axis.
  const std::vector<float> r{0, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f,
                             0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0};
  wkit::W3dRevolve(a, r, 8);
}

// A text lying on the base plane (rotated -90 degrees about x), scaled and
// placed so that its origin lands at (x, -H/3, z).
void flat_text(const std::string& t, float sx, float sy, float sz, float x, float z, float H, float turn_z = 0) {
  // Starts from a clean transform, so whatever rotation or shift the caller had set is gone
  // afterwards.
  wkit::W3dTransformReset();
  wkit::W3dRotate(wkit::Axis::X, -90);
  if (turn_z != 0) wkit::W3dRotate(wkit::Axis::Z, turn_z);
  wkit::W3dScale(sx, sy, sz);
  // The shift is given in the rotated and scaled frame. After the turn local y points to -z and
  // local z points up, hence the changed order and signs, and each distance is divided by its
  // scale. With x = -1.5 and sx = 0.05 the shift is -30, which the scale brings back to -1.5.
  wkit::W3dTranslate(x / sx, -z / sy, -(H / 3) / sz);
  wkit::W3dText(t);
}

}  // namespace

// One state for the whole program, kept between openings of the window. Model3D_Main sets angles,
// distances, scales and render method anew, but the colours and the W3D file name chosen earlier
// stay.
Model3D_State& Model3D() {
  static Model3D_State m;
  return m;
}

// Spherical to Cartesian, angles in degrees: e is the height above the xz plane, r turns about the
// vertical y axis starting from +z, d is the distance from the origin. The light's start values e
// = 45, r = 0, d = 12 give about (0, 8.49, 8.49).
std::array<float, 3> Position_Vector(float e, float r, float d) {
  return {d * std::cos(e * Deg) * std::sin(r * Deg), d * std::sin(e * Deg), d * std::cos(e * Deg) * std::cos(r * Deg)};
}
// Has to follow a change of the observer's angles or distance: Redraw_Model3D reads the Cartesian
// position alone and would otherwise show the old view.
void Set_Observer_Vector() {
  auto& M = Model3D();
  M.Observer_Position = Position_Vector(M.Observer_Elevation, M.Observer_Rotation, M.Observer_Distance);
}
// The same for the light. Light_Control changes the two angles, so the distance stays as
// Model3D_Main set it.
void Set_Light_Vector() {
  auto& M = Model3D();
  M.Light_Position = Position_Vector(M.Light_Elevation, M.Light_Rotation, M.Light_Distance);
}

// Smooths the surface in two passes, first along x within a pattern, then across the patterns at
// one x. It overwrites the grid that Patterns_Grid returns and keeps no copy, so a further call
// smooths the already smoothed values again.
void LowPass_Model3D() {
  auto& G = Patterns_Grid();
  std::vector<float> line;
  for (int j = 0; j < G.ny; ++j) {
    // Row j holds nx consecutive values starting at j * nx, so it can be copied out and back as a
    // block.
    line.assign(G.Grid_Z.begin() + static_cast<long>(j) * G.nx, G.Grid_Z.begin() + static_cast<long>(j + 1) * G.nx);
    TELK_Smoothing::Smooth_5_Points(line.data(), static_cast<std::ptrdiff_t>(line.size()));
    std::copy(line.begin(), line.end(), G.Grid_Z.begin() + static_cast<long>(j) * G.nx);
  }
  // The buffer now takes a column, one value per pattern.
  line.resize(static_cast<std::size_t>(G.ny));
  for (int i = 0; i < G.nx; ++i) {
    // The values of a column lie nx apart, while the smoothing takes a contiguous array; they are
    // gathered here and scattered back below. They already carry the row pass.
    for (int j = 0; j < G.ny; ++j) line[static_cast<std::size_t>(j)] = G.Grid_Z[static_cast<std::size_t>(i + G.nx * j)];
    TELK_Smoothing::Smooth_5_Points(line.data(), static_cast<std::ptrdiff_t>(line.size()));
    for (int j = 0; j < G.ny; ++j) G.Grid_Z[static_cast<std::size_t>(i + G.nx * j)] = line[static_cast<std::size_t>(j)];
  }
}

// Fills the model workspace from the grid, the scales and the colours. A change to one of these
// shows after a rebuild followed by Redraw_Model3D, whereas a new light, observer or render method
// needs the redraw alone. Grid_Z must hold nx * ny values.
void Build_Model3D(const Plot_State& S) {
  const auto& G = Patterns_Grid();
  const auto& M = Model3D();
  const int nx = G.nx, nz = G.ny, n = nx * nz;
  // A surface needs two points each way; with one, the divisions by nx - 1 or nz - 1 below would
  // be by zero. The workspace is then left as it was.
  if (nx < 2 || nz < 2) return;
  // Width, depth and height of the model. At scale 1 it is 3 wide, 2 deep and 2.5 high, whatever
  // the units of the data.
  const float Sx = 3 * M.Scale_X, U = 2 * M.Scale_Z, H = 2.5f * M.Scale_Y;
  const auto [gmin_it, gmax_it] = std::minmax_element(G.Grid_Z.begin(), G.Grid_Z.end());
  const float gmin = *gmin_it, gmax = *gmax_it;
  // A flat grid lies at the base level.
  const float span = gmax > gmin ? gmax - gmin : 1.0f;
  std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), z(x.size());
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      // The same row-major index as in the grid: j is the pattern, i the point along x.
      const auto k = static_cast<std::size_t>(j * nx + i);
      // Points are spaced evenly by index and centred on zero: with nx = 5 and Sx = 3 they lie at
      // -1.5, -0.75, 0, 0.75 and 1.5.
      x[k] = -Sx / 2 + static_cast<float>(i) * Sx / static_cast<float>(nx - 1);
      // The lowest value lands at -H/3, the base plane of axes and texts, and the highest at 2H/3.
      // With values from 100 to 300 and H = 2.5, a value of 200 gives 1.25 - 0.83 = 0.42.
      y[k] = (G.Grid_Z[k] - gmin) * H / span - H / 3;
      // The first pattern is at the back, -U/2, and the last in front, U/2; the z labels below
      // follow this order.
      z[k] = -U / 2 + static_cast<float>(j) * U / static_cast<float>(nz - 1);
    }
  // The sizes follow the grid: 50 points by 20 patterns give n = 1000, hence 3000 and 9000. The
  // surface itself takes n vertices and fewer than n facets; the rods and texts go into the same
  // workspace.
  wkit::W3dWorkspace(3 * n, 9 * n, 30);
  wkit::W3dTransformReset();
  // The surface's vertices go in ahead of the rods and texts, so that the facets below can work
  // out vertex numbers from the grid position.
  wkit::W3dVertices(x, y, z);
  wkit::W3dEdgeColour(kit_rgb(M.Edge_Colour));
  // Material 1 carries the user's colour, and the facets name it by that number. The colour is
  // stored here, which is why a new choice needs a rebuild.
  wkit::W3dMaterial(1, kit_rgb(M.Model_Colour));
  wkit::W3dMaterialN(1);
  for (int j = 1; j <= nz - 1; ++j)
    for (int i = 1; i <= nx - 1; ++i) {
      // Vertex numbers count from 1, so both loops do too. With nx = 5 the first cell has k = 1
      // and its facet runs 1, 2, 7, 6 and back to 1, closing the outline.
      const int k = (j - 1) * nx + i;
      wkit::W3dFacet({k, k + 1, k + nx + 1, k + nx, k}, 1);
    }
  wkit::W3dMaterial(2, 30 + 256 * 212 + 65536 * 192);
  wkit::W3dMaterial(3, 192);
  wkit::W3dMaterial(4, 256 * 192);
  wkit::W3dMaterial(5, 65536 * 192);
  wkit::W3dMaterial(6, 0);
  // x axis in front of the last pattern.
  wkit::W3dTransformReset();
  // Material 6, defined just above with colour 0, is set for the axis and its labels in place of
  // the surface's.
  wkit::W3dMaterialN(6);
  wkit::W3dRotate(wkit::Axis::Z, -90);
  // The rod is made along y; the turn by -90 degrees about z lays it along x and points local x
  // downwards. The first argument, H/3, therefore lowers it to the base plane, and 0.55 * U puts
  // it just beyond the front edge at 0.5 * U.
  wkit::W3dTranslate(H / 3, 0, 0.55f * U);
  rod(Sx);
  wkit::W3dTextFont(102, wkit::TextAlign3d::Centre);
  const float x1 = G.Grid_X.front(), xn = G.Grid_X.back();
  for (int t = 0; t < 5; ++t) {
    // The five places match the discs that rod sets at the ends, the quarters and the middle of
    // the axis.
    const float tick = -Sx / 2 + static_cast<float>(t) * Sx / 4;
    // The last tick is the last x itself, not first + (last - first).
    const float value = t == 4 ? xn : x1 + 0.25f * static_cast<float>(t) * (xn - x1);
    // With x from 10 to 90 the labels read 10.0, 30.0, 50.0, 70.0 and 90.0. They lie at 0.625 * U,
    // between the rod at 0.55 * U and the title at 0.7 * U.
    flat_text(f1(value), 0.05f, 0.12f, 0.08f, tick, 0.625f * U, H);
  }
  flat_text(Plot_X_Legend(S), 0.08f, 0.15f, 0.1f, 0, 0.7f * U, H);
  // z axis left of the surface.
  wkit::W3dTransformReset();
  wkit::W3dMaterialN(6);
  wkit::W3dRotate(wkit::Axis::X, 90);
  // Turned by 90 degrees about x, the rod runs along z and local z points down, so here H/3 in the
  // third place lowers it to the base plane.
  wkit::W3dTranslate(-0.55f * Sx, 0, H / 3);
  rod(U);
  // Right-aligned, the labels end at -0.56 * Sx beside the rod and longer numbers grow away from
  // the surface.
  wkit::W3dTextFont(102, wkit::TextAlign3d::Right);
  const int m = nz;
  // Takes a pattern number counted from 1 and limits it to 1..m, so that the integer quarters
  // below stay inside Grid_Y even for few patterns: m = 2 makes m / 4 zero, which is read as 1.
  const auto v = [&](int idx) { return G.Grid_Y[static_cast<std::size_t>(std::clamp(idx, 1, m) - 1)]; };
  // With fewer than five patterns the quarter and middle labels stay empty and just the first and
  // last pattern are marked.
  const bool middle = S.nperfiles >= 5;
  const float zs[5] = {U / 2, U / 4, 0, -U / 4, -U / 2};
  // Listed from front to back to match zs. With 10 patterns the labels come from patterns 10, 7,
  // 5, 2 and 1, as the divisions round down.
  const std::string labels[5] = {f1(v(m)), middle ? f1(v(3 * m / 4)) : "", middle ? f1(v(m / 2)) : "",
                                 middle ? f1(v(m / 4)) : "", f1(v(1))};
  for (int t = 0; t < 5; ++t) flat_text(labels[t], 0.05f, 0.12f, 0.08f, -0.56f * Sx, zs[t], H);
  // Back from right-aligned to centred, so that the title sits about the middle of the axis.
  wkit::W3dTextFont(102, wkit::TextAlign3d::Centre);
  // The title reads along +z: turned a further -90 degrees about z.
  wkit::W3dTransformReset();
  wkit::W3dRotate(wkit::Axis::X, -90);
  wkit::W3dRotate(wkit::Axis::Z, -90);
  wkit::W3dScale(0.08f, 0.15f, 0.1f);
  // After the second turn local y runs along the model's x, so the distance to the left goes into
  // the second argument and is divided by the y scale: with Sx = 3 it is -2.1 / 0.15 = -14.
  wkit::W3dTranslate(0, -0.7f * Sx / 0.15f, -(H / 3) / 0.1f);
  wkit::W3dText(text::strip(G.Grid_Y_Title));
  wkit::W3dTransformReset();
}

// Draws what the workspace holds with the current light, observer and method; it doesn't look at
// the grid or the scales.
void Redraw_Model3D() {
  const auto& M = Model3D();
  // Win_Model3D is -1 while no model window is open, and a window without area has nothing to draw
  // into; both cases return quietly.
  if (M.Win_Model3D < 0 || wkit::window_width(M.Win_Model3D) < 1 || wkit::window_height(M.Win_Model3D) < 1) return;
  if (!wkit::gl_select_window(M.Win_Model3D)) return;
  wkit::w3d_background(192 + 256 * 192 + 65536 * 192);
  wkit::w3d_light(M.Light_Position[0], M.Light_Position[1], M.Light_Position[2], 0xFFFFFF);
  wkit::w3d_observer(M.Observer_Position[0], M.Observer_Position[1], M.Observer_Position[2]);
  // Limited to 0..5 before the cast, so that a stray number can't become a render method outside
  // that range.
  wkit::w3d_draw(static_cast<wkit::RenderMethod>(std::clamp(M.Render_Method, 0, 5)));
  wkit::gl_swap_buffers();
}

// Gives the name the extension w3d, replacing one that is there: "out/model.dat" becomes
// "out/model.w3d" and "model" becomes "model.w3d". Trailing blanks go first, and both kinds of
// slash count as folder separators, so "run.1/model" becomes "run.1/model.w3d".
std::string W3d_Name(const std::string& name) {
  const std::string t = text::rtrim(name);
  const auto slash = t.find_last_of("/\\");
  const auto dot = t.find_last_of('.');
  // The extension comes from the file name only, not from a folder's name.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return t + ".w3d";
  return t.substr(0, dot + 1) + "w3d";
}

// Turns the observer by the pointer's movement since the last call. Previous_X and Previous_Y must
// have been set at the button press, or the first step would jump.
void Model3D_Drag_Step(float x, float y) {
  auto& M = Model3D();
  // The pointer comes in the window units of 1200 by 800 set in Model3D_Main, so a drag over the
  // full width or height is 180 degrees at any window size. Moving left from x = 600 to 300 adds
  // 45 degrees.
  M.Observer_Rotation += 180 * (M.Previous_X - x) / 1200;
  M.Observer_Elevation += 180 * (M.Previous_Y - y) / 800;
  // The new point becomes the base of the next step, so the movements add up without being counted
  // twice.
  M.Previous_X = x, M.Previous_Y = y;
  while (M.Observer_Rotation > 180) M.Observer_Rotation -= 360;
  while (M.Observer_Rotation < -180) M.Observer_Rotation += 360;
  // Stops short of the pole: at 90 degrees the cosine is zero, x and z vanish, and the rotation
  // would no longer change the observer's position.
  if (M.Observer_Elevation >= 90) M.Observer_Elevation = 89.9f;
  if (M.Observer_Elevation <= -90) M.Observer_Elevation = -89.9f;
  Set_Observer_Vector();
}

// One timer tick: adds Step_Angle, whose sign is the direction. It changes the state alone; the
// caller redraws.
void Model3D_Animation_Step() {
  auto& M = Model3D();
  float r = M.Observer_Rotation + M.Step_Angle;
  // Past the end of the range the turn starts again one step in from the other end: 180 + 5 = 185
  // becomes -175. For a negative step the next line does the same the other way round, -180 - 5
  // giving 175.
  if (r > 180) r = -180 + M.Step_Angle;
  if (r < -180) r = 180 + M.Step_Angle;
  M.Observer_Rotation = r;
  Set_Observer_Vector();
}

namespace {

// Ticks the entry of the current method and clears the others. It counts the method from
// Cmd_Model_Wireframe, as model_command does, so the render commands must keep consecutive ids.
void check_render(int method) {
  for (int c = Cmd_Model_Wireframe; c <= Cmd_Model_Lit_Phong; ++c)
    wkit::WMenuSetState(c, wkit::MenuState::Checked, c - Cmd_Model_Wireframe == method ? 1 : 0);
}

}  // namespace

// Asks for the three scales and takes them together or not at all: one bad value leaves the old
// scales and the model as they are. Cancel changes nothing.
void Scale_Model3D(Plot_State& S) {
  auto& M = Model3D();
  if (!wkit::WDialogLoad(Scale_Dialog)) return;
  Put_Real_Exact(Scale_X_Field, M.Scale_X, "(F4.2)");
  Put_Real_Exact(Scale_Y_Field, M.Scale_Y, "(F4.2)");
  Put_Real_Exact(Scale_Z_Field, M.Scale_Z, "(F4.2)");
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() == Ok_Button) {
    // The results of the three reads are joined with & and not &&, so that all three fields are
    // read even when an earlier one fails.
    double a = 0, b = 0, c = 0;
    // A value outside the field's range comes back clamped to it, with a
    // failure: it is refused, not taken at the limit.
    const bool read = wkit::WDialogGetReal(Scale_X_Field, a) & wkit::WDialogGetReal(Scale_Y_Field, b) &
                      wkit::WDialogGetReal(Scale_Z_Field, c);
    // The small margin lets a typed 0.2 or 5.0 pass even if its binary value falls just outside
    // the limit. The limits are those of the dialog's fields in Register_Model3D_Tables.
    const auto ok = [](double v) { return v >= 0.2 - 1e-6 && v <= 5.0 + 1e-6; };
    if (!read || !ok(a) || !ok(b) || !ok(c)) {
      Error_Message(S, "Invalid value. Try again.");
    } else {
      M.Scale_X = static_cast<float>(a), M.Scale_Y = static_cast<float>(b), M.Scale_Z = static_cast<float>(c);
      // The scales enter the vertex positions in Build_Model3D, so a redraw alone would still show
      // the old size.
      Build_Model3D(S);
      Redraw_Model3D();
    }
  }
  wkit::WDialogUnload(Scale_Dialog);
}

void Info_Model3D() {
  if (!wkit::WDialogLoad(Info_Dialog)) return;
  // Counts come from the workspace as Build_Model3D last filled it. The surface of a 50 by 20 grid
  // alone accounts for 1000 vertices and 49 * 19 = 931 facets.
  const auto c = wkit::W3dCounts();
  wkit::WDialogPutInteger(Vertices_Field, c.vertices);
  wkit::WDialogPutInteger(Facets_Field, c.facets);
  wkit::WDialogPutInteger(Max_Vertices_Field, c.max_vertices);
  wkit::WDialogPutInteger(Max_Facets_Field, c.max_facets);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  wkit::WDialogUnload(Info_Dialog);
}

void About_Model3D(Plot_State& S) {
  if (!wkit::WDialogLoad(About_Dialog::Id)) return;
  wkit::WDialogPutString(About_Dialog::Name, S.Config.Program_Name);
  // The version and the date each in their 30 characters, untrimmed.
  wkit::WDialogPutString(About_Dialog::Version, text::fit(S.Config.Program_Version, 30) + text::fit(S.Config.Program_Date, 30));
  Put_Program_Icon(S);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  wkit::WDialogUnload(About_Dialog::Id);
}

void Save_Model3D_Message(Plot_State& S) {
  Info_Box(S, "Information", "This option is not working presently, please use the W3D option. ");
}

void Save_Model3D_W3d(Plot_State& S) {
  auto& M = Model3D();
  Info_Box(S, "Information",
           "This option saves the image to disk as a file with the extension .w3d. The file can be shown by a "
           "separate 3D viewer utility, which can change its orientation and save the image in various formats.");
  // The dialog opens with the name used last; it works on a copy, so a cancel leaves the stored
  // name alone.
  std::string path = M.W3d_File_Name;
  if (!wkit::WSelectFile("Winteracter 3D model files|*.w3d|",
                         wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, path, "Save 3D model file"))
    return;
  M.W3d_File_Name = path;
  const std::string name = W3d_Name(path);
  // The file dialog has asked about overwriting the name as it was typed. If W3d_Name changed it,
  // say from "model.dat" to "model.w3d", another file is about to be written and the question must
  // be put again. An answer other than 1 saves nothing.
  if (name != text::rtrim(path) && platform::file_exists(name) &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2,
                        "The file " + name + " exists.\nReplace it?", "Replace file") != 1)
    return;
  if (!wkit::W3dSave(name)) Error_Message(S, "The model file " + name + " cannot be written");
}

void Print_Model3D(Plot_State& S) {
  auto& M = Model3D();
  const std::string os = S.Config.Platform_Word;
  std::string file;
  if (os == "LINU" || os == "MACO") {
    // The suggestion starts afresh at each print; the name kept from the last one isn't offered.
    M.Ps_File_Name = "filename.ps";
    file = M.Ps_File_Name;
    wkit::hardcopy_select(wkit::HardcopyDevice::PostScript);
    // The options dialog may change the file name, hence the test for a blank one after it. A
    // cancel prints nothing.
    if (!wkit::WHardcopyOptions(file)) return;
    if (text::strip(file).empty()) {
      Error_Message(S, "Incorrect Filename ");
      return;
    }
    M.Ps_File_Name = file;
  } else if (os == "WIND") {
    // The file name stays empty here: the output goes to the printer.
    wkit::hardcopy_select(wkit::HardcopyDevice::Printer);
    if (!wkit::WHardcopyOptions(file)) return;
  } else {
    Error_Message(S, "Error detecting the Operating System");
    return;
  }
  wkit::hardcopy_file(file);
  // The model window is selected before the output is opened, since it is the model that is to be
  // drawn there.
  wkit::WindowSelect(M.Win_Model3D);
  if (!wkit::hardcopy_open()) return;
  // Drawn once while the output is open, with the title, and once more after it is closed, so that
  // the window shows the model again.
  Redraw_Model3D();
  Draw_Window_Title(S);
  wkit::hardcopy_close('S');
  Redraw_Model3D();
}

namespace {

// Sets the speed in degrees per tick and starts the timer. The callers pass positive steps, so
// choosing a speed also goes back to the clockwise direction. Timer 1 is the number that the loop
// of Model3D_Main tests and that Stop ends.
void start_animation(float step) {
  Model3D().Step_Angle = step;
  wkit::WMessageEnable(wkit::MessageKind::Timer, true);
  wkit::start_timer(1, 30, true);
}

// True when the loop is to end.
bool model_command(Plot_State& S, int c) {
  auto& M = Model3D();
  switch (c) {
    case Cmd_Model_Save_As: Save_Model3D_Message(S); break;
    case Cmd_Model_Save_W3d: Save_Model3D_W3d(S); break;
    case Cmd_Model_Print: Print_Model3D(S); break;
    case Cmd_Model_Exit: return true;
    case Cmd_Model_Wireframe: case Cmd_Model_Solid_Unlit: case Cmd_Model_Lit_Flat: case Cmd_Model_Lit_Gouraud:
      // The commands are numbered like the render methods, so the difference from the first is the
      // method itself.
      M.Render_Method = c - Cmd_Model_Wireframe;
      check_render(M.Render_Method);
      Redraw_Model3D();
      break;
    case Cmd_Model_Light_Position: Light_Control(); break;
    case Cmd_Model_View_Position: Observer_Control(); break;
    case Cmd_Model_Scale_Factor: Scale_Model3D(S); break;
    case Cmd_Model_Lowpass_Filter:
      // The order matters: the grid is smoothed, the model is rebuilt from it, then drawn.
      LowPass_Model3D();
      Build_Model3D(S);
      Redraw_Model3D();
      break;
    case Cmd_Model_Colour:
    case Cmd_Model_Edge_Colour: {
      // The chooser works on a copy, so a cancelled choice leaves the colour and the model
      // untouched.
      long rgb = c == Cmd_Model_Colour ? M.Model_Colour : M.Edge_Colour;
      if (wkit::WSelectColour(rgb)) {
        (c == Cmd_Model_Colour ? M.Model_Colour : M.Edge_Colour) = static_cast<int>(rgb);
        Build_Model3D(S);
        Redraw_Model3D();
      }
      break;
    }
    case Cmd_Model_Play_High: start_animation(5); break;
    case Cmd_Model_Play_Medium: start_animation(2); break;
    case Cmd_Model_Play_Low: start_animation(1); break;
    // The direction is the sign of the step: both commands keep the speed and act from the next
    // tick, without starting a stopped timer.
    case Cmd_Model_Clockwise: M.Step_Angle = std::fabs(M.Step_Angle); break;
    case Cmd_Model_Anticlockwise: M.Step_Angle = -std::fabs(M.Step_Angle); break;
    case Cmd_Model_Stop: wkit::stop_timer(1); break;
    case Cmd_Model_Web_Site: Root_Command(S, Cmd_Web_Site); break;
    case Cmd_Model_Info: Info_Model3D(); break;
    case Cmd_Model_About: About_Model3D(S); break;
    default: break;
  }
  return false;
}

// Puts back the menus of the plot that was on screen before the model, chosen by the plot mode.
// Trailing blanks are cut first, since the names are compared exactly.
void restore_root_menus(Plot_State& S) {
  const std::string mode = text::rtrim(S.Plot_Mode);
  if (mode == "multi") Set_Menus_Graph2D(S);
  else if (mode == "multi_log") Set_Menus_Graph2D(S, true);
  else if (mode == "graph2dcontour" || mode == "graph_2dcontour") Set_Menus_Graph2DContour(S);
  else if (mode == "graph2dcontour_log") Set_Menus_Graph2DContour_Log(S);
  else if (mode == "graph3d") Set_Menus_Graph3D(S);
  else if (mode == "graph3dsurf") Set_Menus_Graph3DSurf(S);
  else if (mode == "single") Set_Menus_Profiles(S);
  // Any other mode (calculation, none) keeps the menus it has.
}

}  // namespace

// Opens the model window and runs its own message loop until the window or the program is closed;
// the caller gets control back after the main window's menus and plot are restored. If the window
// can't be opened it returns at once.
void Model3D_Main(Plot_State& S) {
  auto& M = Model3D();
  using wkit::WindowOption;
  M.Win_Model3D = wkit::WindowOpenChild(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                                            WindowOption::Resizable,
                                        wkit::DefaultPosition, wkit::DefaultPosition, 800, 600,
                                        text::strip(S.Config.Program_Name) + " " + text::strip(S.Config.Program_Version));
  if (M.Win_Model3D < 0) return;
  wkit::window_menu(M.Win_Model3D, 30002);
  wkit::WindowSelect(M.Win_Model3D);
  wkit::IGrUnits(0, 0, 1200, 800);  // the pointer in the standard window units
  // Draw_Observer_Preview writes the rotation and elevation into parts 3 and 4; part 5 takes the
  // rest of the bar.
  wkit::status_bar_parts_shared(M.Win_Model3D, {4500, 1500, 1500, 1500, -1});
  wkit::status_bar_text(M.Win_Model3D, 5, "Model 3D");
  // Hidden lines and Phong shading can't be chosen: model_command has no case for them.
  wkit::WMenuSetState(Cmd_Model_Hidden_Lines, wkit::MenuState::Enabled, 0);
  wkit::WMenuSetState(Cmd_Model_Lit_Phong, wkit::MenuState::Enabled, 0);
  M.Render_Method = 4;
  check_render(4);
  M.Light_Elevation = 45, M.Light_Rotation = 0, M.Light_Distance = 12;
  M.Observer_Elevation = 22.5f, M.Observer_Rotation = -45, M.Observer_Distance = 20;
  M.Scale_X = M.Scale_Y = M.Scale_Z = 1;
  M.Dragging = false;
  // Both vectors are needed before the first redraw, which takes the positions from them.
  Set_Observer_Vector();
  Set_Light_Vector();
  // The grid is smoothed once on every opening, before the model is built. The smoothed values
  // remain in the shared grid.
  LowPass_Model3D();
  Build_Model3D(S);
  Redraw_Model3D();
  bool leave = false;
  while (!leave) {
    const wkit::Message m = wkit::wait_message();
    const bool mine = m.window == M.Win_Model3D;
    switch (m.kind) {
      case wkit::MessageKind::Command:
        if (mine) leave = model_command(S, m.value1);
        break;
      case wkit::MessageKind::ButtonDown:
        if (!mine) break;
        if (m.value1 == 1) {
          // Release messages are switched on for the length of a drag and off again when the
          // button comes up.
          wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
          M.Dragging = true;
          // The point of the press is the base for the first Model3D_Drag_Step.
          M.Previous_X = m.x, M.Previous_Y = m.y;
        } else if (m.value1 == 4 || m.value1 == 5) {
          // The wheel arrives as buttons 4 and 5: 4 moves the observer one unit away, up to 30,
          // and 5 one unit nearer, down to 2. The distance trackbar has the same limits.
          M.Observer_Distance =
              m.value1 == 4 ? std::min(30.0f, M.Observer_Distance + 1) : std::max(2.0f, M.Observer_Distance - 1);
          Set_Observer_Vector();
          Redraw_Model3D();
        }
        break;
      case wkit::MessageKind::ButtonUp:
        if (!mine) break;
        wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
        M.Dragging = false;
        break;
      case wkit::MessageKind::MouseMove:
        // Movements count during a drag alone; without one there is no valid previous point to
        // measure from.
        if (mine && M.Dragging) {
          Model3D_Drag_Step(m.x, m.y);
          Redraw_Model3D();
        }
        break;
      case wkit::MessageKind::Expose:
      case wkit::MessageKind::Resize:
        if (mine) Redraw_Model3D();
        break;
      case wkit::MessageKind::CloseRequest:
        // The program's close (the main window's, or the end of a script)
        // ends the model and goes on to the main window.
        if (mine || m.window == 0) leave = true;
        // A close meant for the main window is put back in the queue. This loop ends without
        // waiting again, so the message is left for the main window's own loop.
        if (m.window == 0) wkit::post_message(m);
        break;
      case wkit::MessageKind::Timer:
        // Timer 1 is the animation started by start_animation; other timers are ignored.
        if (m.value1 == 1) {
          Model3D_Animation_Step();
          Redraw_Model3D();
        }
        break;
      default: break;
    }
  }
  // The timer is stopped and the OpenGL side released while the window still exists; the window is
  // closed after that.
  wkit::stop_timer(1);
  wkit::gl_release();
  wkit::WindowCloseChild(M.Win_Model3D);
  // From here on Redraw_Model3D sees that there is no window and does nothing.
  M.Win_Model3D = -1;
  // The main window is selected again before its menus are set and its plot is drawn.
  wkit::WindowSelect(0);
  restore_root_menus(S);
  Update_Recent_Files_Menu(S);
  Plot_Refresh(S);
}

// ---- Light and observer dialogs

namespace {

// Writes the position into the dialog's three texts and draws a picture of it: on the left the
// view from above with the rotation, on the right the view from the side with the elevation. The
// drawing goes through a bitmap and a temporary PNG into the picture field.
void preview(int dialog, int picture, float e, float r, const std::array<float, 3>& pos, bool light) {
  wkit::WDialogSelect(dialog);
  const int tx = light ? Light_X : Observer_X, ty = light ? Light_Y : Observer_Y, tz = light ? Light_Z : Observer_Z;
  wkit::WDialogPutString(tx, f2(pos[0]));
  wkit::WDialogPutString(ty, f2(pos[1]));
  wkit::WDialogPutString(tz, f2(pos[2]));
  const int bm = wkit::WBitmapCreate(300, 100);
  // Without a bitmap the three texts are already up to date; just the picture stays as it was.
  if (bm == 0) return;
  wkit::IGrSelect(wkit::SelectKind::Bitmap, bm);
  wkit::IGrArea(0, 0, 1, 1);
  // One unit per pixel of the bitmap, so the coordinates below can be read as pixels, with y
  // running upwards.
  wkit::IGrUnits(0, 0, 300, 100);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(light ? 100 + 256 * 162 + 65536 * 80 : 194 + 256 * 162 + 65536 * 156);
  wkit::IGrRectangle(0, 0, 300, 100);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColourN(0);
  wkit::IGrRectangle(0, 0, 150, 100);
  wkit::IGrRectangle(150, 0, 300, 100);
  wkit::IGrMoveTo(75, 5), wkit::IGrLineTo(75, 95);
  wkit::IGrMoveTo(20, 50), wkit::IGrLineTo(130, 50);
  wkit::IGrCircle(75, 50, 40);
  std::vector<float> ax, ay;
  // Half a circle in 37 points, from 270 to 450 degrees in steps of 5: its right side, from
  // straight down to straight up, because the elevation runs from -90 to 90.
  for (int k = 0; k <= 36; ++k) {
    const float a = (270.0f + 5.0f * static_cast<float>(k)) * Deg;
    ax.push_back(225 + 40 * std::cos(a)), ay.push_back(50 + 40 * std::sin(a));
  }
  wkit::IGrPolyLine(ax, ay);
  wkit::WGrTextFont(101, 0, 0.04f, 0.16f);
  wkit::WGrTextString(135, 60, "+X");
  wkit::WGrTextString(100, 10, "+Z");
  wkit::WGrTextString(205, 90, "+Y");
  wkit::WGrTextString(205, 10, "-Y");
  // The model itself, a small square in its own colour at the centre of both views.
  const auto square = [](float x1, float y1, float x2, float y2) {
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(kit_rgb(Model3D().Model_Colour));
    wkit::IGrRectangle(x1, y1, x2, y2);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::IGrColourN(255u * 65536u);
    wkit::IGrRectangle(x1, y1, x2, y2);
  };
  square(69, 46, 81, 54);
  square(219, 46, 231, 54);
  const auto disc = [light](float x, float y) {
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(light ? 220 + 256 * 220 + 65536 * 220 : 255 + 256 * 50 + 65536 * 50);
    wkit::IGrCircle(x, y, 5);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::IGrColourN(255u * 65536u);
    wkit::IGrCircle(x, y, 5);
  };
  // Seen from above with +Z at the bottom: a rotation of 0 puts the disc at (75, 10) and one of 90
  // at (115, 50), on the +X side.
  disc(75 + 40 * std::sin(r * Deg), 50 - 40 * std::cos(r * Deg));
  // On the half circle an elevation of 0 lies at the right, (265, 50), and one of 45 at about
  // (253, 78).
  disc(225 + 40 * std::cos(e * Deg), 50 + 40 * std::sin(e * Deg));
  // The process id and the dialog number are in the name, so that two running programs or the two
  // dialogs don't write over each other's picture.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("cardomex_preview_" + std::to_string(::getpid()) + "_" + std::to_string(dialog) + ".png"))
                               .string();
  wkit::save_picture(file);
  // Drawing goes back to the model window before the bitmap that was the target is destroyed.
  wkit::IGrSelect(wkit::SelectKind::Window, Model3D().Win_Model3D);
  wkit::WBitmapDestroy(bm);
  wkit::WDialogSelect(dialog);
  wkit::WDialogPutImage(picture, file);
  // The picture holds the image now; the file was only its way in.
  platform::delete_file(file);
}

}  // namespace

// Shows the stored light position, so Set_Light_Vector has to run first after an angle has
// changed.
void Draw_Light_Preview() {
  const auto& M = Model3D();
  preview(Light_Dialog, Light_Picture, M.Light_Elevation, M.Light_Rotation, M.Light_Position, true);
}
// As for the light, Set_Observer_Vector comes first. The angles are also shown in the model
// window's status bar.
void Draw_Observer_Preview() {
  const auto& M = Model3D();
  preview(Observer_Dialog, Observer_Picture, M.Observer_Elevation, M.Observer_Rotation, M.Observer_Position, false);
  wkit::status_bar_text(M.Win_Model3D, 3, " Rotation : " + f2(M.Observer_Rotation));
  wkit::status_bar_text(M.Win_Model3D, 4, " Elevation : " + f2(M.Observer_Elevation));
}

namespace {

// The dialog's loop: trackbar moves redraw, a close request of the main
// window ends it and is handed on, everything else is dropped.
template <class Moved>
void control_loop(int dialog, Moved moved) {
  // The dialog is modeless, so its messages come through this loop. Timer ticks are among those
  // dropped, so a running animation stands still until the dialog is closed.
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  while (true) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::PushButton && m.value2 == dialog &&
        (m.value1 == Close_Control || m.value1 == Cancel_Button))
      break;
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) {
      // Put back in the queue, the close request reaches the loop of Model3D_Main next and ends
      // the model window too.
      wkit::post_message(m);
      break;
    }
    if (m.kind == wkit::MessageKind::FieldChanged && m.value2 == dialog && m.value1 == m.value3) {
      int v = 0;
      wkit::WDialogSelect(dialog);
      wkit::WDialogGetTrackbar(m.value1, v);
      // The callback stores the value, sets the vector and draws the preview; the redraw after it
      // then shows the new position in the model.
      moved(m.value1, static_cast<float>(v));
      Redraw_Model3D();
    }
  }
  wkit::WDialogUnload(dialog);
  // Undoes the enabling above, so that these messages arrive only while such a dialog is open.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
}

}  // namespace

// Lets the user move the light with two trackbars, with the model following at once. There is no
// cancel that takes the change back: what was set stays.
void Light_Control() {
  auto& M = Model3D();
  if (!wkit::WDialogLoad(Light_Dialog)) return;
  wkit::WDialogPutTrackbar(Light_Elevation_Bar, static_cast<int>(M.Light_Elevation));
  wkit::WDialogPutTrackbar(Light_Rotation_Bar, static_cast<int>(M.Light_Rotation));
  Set_Light_Vector();
  Draw_Light_Preview();
  // The reference stays valid throughout, as the state it names is the static one in Model3D.
  control_loop(Light_Dialog, [&M](int field, float v) {
    if (field == Light_Elevation_Bar) M.Light_Elevation = v;
    else if (field == Light_Rotation_Bar) M.Light_Rotation = v;
    Set_Light_Vector();
    Draw_Light_Preview();
  });
}

void Observer_Control() {
  auto& M = Model3D();
  if (!wkit::WDialogLoad(Observer_Dialog)) return;
  // Trackbars take whole numbers, so the fraction is cut for display: the starting elevation of
  // 22.5 shows as 22, while the state keeps 22.5 until that bar is moved.
  wkit::WDialogPutTrackbar(Observer_Rotation_Bar, static_cast<int>(M.Observer_Rotation));
  wkit::WDialogPutTrackbar(Observer_Distance_Bar, static_cast<int>(M.Observer_Distance));
  wkit::WDialogPutTrackbar(Observer_Elevation_Bar, static_cast<int>(M.Observer_Elevation));
  Set_Observer_Vector();
  Draw_Observer_Preview();
  control_loop(Observer_Dialog, [&M](int field, float v) {
    // The same limit as in Model3D_Drag_Step keeps the observer off the poles.
    if (field == Observer_Elevation_Bar) M.Observer_Elevation = std::clamp(v, -89.9f, 89.9f);
    else if (field == Observer_Rotation_Bar) M.Observer_Rotation = v;
    else if (field == Observer_Distance_Bar) M.Observer_Distance = v;
    Set_Observer_Vector();
    Draw_Observer_Preview();
  });
}

// Registers the model window's menu and the four dialogs under the ids that Model3D_Main and the
// dialog functions ask for, so it has to run before any of them is used.
void Register_Model3D_Tables() {
  using wkit::FieldKind;
  using wkit::MenuItem;
  auto item = [](int id, const std::string& t) {
    MenuItem m;
    m.id = id, m.text = t;
    return m;
  };
  // A popup gets no command id of its own; its children carry the commands.
  auto popup = [](const std::string& t, std::vector<MenuItem> c) {
    MenuItem m;
    m.text = t, m.children = std::move(c);
    return m;
  };
  wkit::register_menus(
      {{30002,
        {popup("&File", {item(Cmd_Model_Save_As, "Save as..."), item(Cmd_Model_Save_W3d, "Save as W3D file"),
                         item(Cmd_Model_Print, "Print...(low quality)"), item(Cmd_Model_Exit, "Exit 3D OpenGL Model")}),
         popup(
             "&Render Method",
             {item(Cmd_Model_Wireframe, "Wireframe"), item(Cmd_Model_Hidden_Lines, "Wireframe / Hidden lines"),
              item(Cmd_Model_Solid_Unlit, "Solid / unlit"), item(Cmd_Model_Lit_Flat, "Lit / Flat shading"),
              item(Cmd_Model_Lit_Gouraud, "Lit / Gouraud shading"), item(Cmd_Model_Lit_Phong, "Lit / Phong shading")}),
         popup("&Controls",
               {item(Cmd_Model_Light_Position, "Light position"), item(Cmd_Model_View_Position, "View position"),
                item(Cmd_Model_Scale_Factor, "Scale factor"), item(Cmd_Model_Lowpass_Filter, "LowPass Filter"),
                item(Cmd_Model_Colour, "Color of model material"), item(Cmd_Model_Edge_Colour, "Color of edge lines")}),
         popup("&Animate", {popup("Play", {item(Cmd_Model_Play_High, "High"), item(Cmd_Model_Play_Medium, "Medium"),
                                           item(Cmd_Model_Play_Low, "Low")}),
                            popup("Direction", {item(Cmd_Model_Clockwise, "Clockwise"),
                                                item(Cmd_Model_Anticlockwise, "Anti Clockwise")}),
                            item(Cmd_Model_Stop, "Stop")}),
         popup("&Help", {item(Cmd_Model_Web_Site, "Cardomex-2006 Web Site"), item(Cmd_Model_Info, "Info model"),
                         item(Cmd_Model_About, "About...")})}}});
  // The range is the one Scale_Model3D checks again and the one printed beside the fields; a
  // change has to be made in all three places.
  auto real = [](int id, const std::string& t) {
    return wkit::DialogField{
        .id = id, .kind = FieldKind::Real, .caption = t, .has_range = true, .min = 0.2, .max = 5.0};
  };
  auto label = [](int id, const std::string& t, bool same = true) {
    return wkit::DialogField{.id = id, .kind = FieldKind::Label, .caption = t, .same_row = same};
  };
  auto bar = [](int id, int lo, int hi, int tick, int page) {
    return wkit::DialogField{.id = id, .kind = FieldKind::Trackbar, .has_range = true, .min = double(lo),
                             .max = double(hi), .same_row = true, .step = 2, .page_step = page, .tick = tick};
  };
  // A trackbar under its caption, between the texts of its two ends.
  auto labelled_bar = [&](std::vector<wkit::DialogField>& fields, int caption_id, const std::string& t, int id, int lo,
                          int hi, int tick, int page, const std::string& low, const std::string& high) {
    // The end texts take the two ids after the caption's, so captions must lie three apart: 1320
    // uses 1321 and 1322, and the next caption is 1323.
    fields.push_back(label(caption_id, t, false));
    if (!low.empty()) fields.push_back(label(caption_id + 1, low, false));
    // The bar goes on the row of whatever came before it: the low text if there is one, otherwise
    // the caption.
    fields.push_back(bar(id, lo, hi, tick, page));
    if (!high.empty()) fields.push_back(label(caption_id + 2, high));
  };
  std::vector<wkit::DialogField> light, observer;
  // Appends the second list to the first, so the trackbars come before the position texts, the
  // picture and the close button.
  auto with = [](std::vector<wkit::DialogField> first, const std::vector<wkit::DialogField>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  labelled_bar(light, Light_Elevation_Text, "Ang. Elevation", Light_Elevation_Bar, -89, 89, 10, 10, "-90", "+90");
  labelled_bar(light, Light_Rotation_Text, "Ang. Rotation", Light_Rotation_Bar, -180, 180, 20, 10, "-180", "+180");
  labelled_bar(observer, Observer_Elevation_Text, "Ang. Elevation", Observer_Elevation_Bar, -89, 89, 10, 10, "", "");
  labelled_bar(observer, Observer_Rotation_Text, "Ang. Rotation", Observer_Rotation_Bar, -180, 180, 20, 10, "", "");
  // From 2 to 30, like the limits of the mouse wheel in Model3D_Main.
  labelled_bar(observer, Observer_Distance_Text, "Distance", Observer_Distance_Bar, 2, 30, 2, 4, "2", "30");
  // A caption of the group with the position text under it.
  auto caption = [](int id, const std::string& t, bool same) {
    return wkit::DialogField{.id = id, .kind = FieldKind::Label, .caption = t, .group = 1, .same_row = same};
  };
  // Starts as a blank; preview fills it with the coordinate.
  auto text_out = [](int id) {
    return wkit::DialogField{.id = id, .kind = FieldKind::Label, .caption = " ", .group = 1, .under = true};
  };
  auto integer = [](int id, const std::string& t) {
    return wkit::DialogField{.id = id, .kind = FieldKind::Integer, .caption = t};
  };
  wkit::register_dialogs(
      {{Scale_Dialog,
        "Scaling model 3D",
        {},
        {real(Scale_X_Field, "X Axis (Right/Left)"),
         label(Scale_X_Range, "0.2-5.0"),
         real(Scale_Y_Field, "Y Axis (Up/Down)"),
         label(Scale_Y_Range, "0.2-5.0"),
         real(Scale_Z_Field, "Z Axis (Front/Back)"),
         label(Scale_Z_Range, "0.2-5.0"),
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
         {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}}},
       {Info_Dialog,
        "Info model",
        {},
        {integer(Vertices_Field, "Vertices :"),
         integer(Facets_Field, "Facets :"),
         integer(Max_Vertices_Field, "Max. Vertices :"),
         integer(Max_Facets_Field, "Max. Facets :"),
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"}}},
       {Light_Dialog,
        "Quorabex 3D Light Control",
        {{1, "Light position"}},
        with(light,
             {caption(Light_X_Caption, "X", false),
              text_out(Light_X),
              caption(Light_Y_Caption, "Y", true),
              text_out(Light_Y),
              caption(Light_Z_Caption, "Z", true),
              text_out(Light_Z),
              {.id = Light_Picture, .kind = FieldKind::Picture, .height = 100},
              {.id = Close_Control, .kind = FieldKind::PushButton, .caption = "Close Light Control"}})},
       {Observer_Dialog,
        "Quorabex 3D Obs. Control",
        {{1, "Pos. Obs."}},
        with(observer,
             {caption(Observer_X_Caption, "X", false),
              text_out(Observer_X),
              caption(Observer_Y_Caption, "Y", true),
              text_out(Observer_Y),
              caption(Observer_Z_Caption, "Z", true),
              text_out(Observer_Z),
              {.id = Observer_Picture, .kind = FieldKind::Picture, .height = 100},
              {.id = Close_Control, .kind = FieldKind::PushButton, .caption = "Close Obs. Control"}})}});
}

}  // namespace cardomex
