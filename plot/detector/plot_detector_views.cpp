// What the detector window draws: the image of a zone with its axes and
// titles, the cross-section and omega-scan graphs, the frame views and the
// 3-D zone view; and the numor-information fields of the panel.
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/detector/plot_detector.h"
#include "plot/engine/plot_graphics.h"

namespace cardomex {

namespace DI = Detector_Ids;

namespace ID = TELK_Instrument_Data;
namespace DG = TELK_Diffractometer_Geometry;
using fortran_io::nint;

namespace {

// Index ranges of the image for a zone: pixels rounded, halves away from
// zero; r.l.u. bracketed on the axes.  Kept inside the image.
void zone_indices(const Zone& z, int& i1, int& i2, int& j1, int& j2) {
  const auto& D = Detector();
  if (!D.Rlu_View) {
    i1 = static_cast<int>(nint(z.x1)), i2 = static_cast<int>(nint(z.x2));
    j1 = static_cast<int>(nint(z.y1)), j2 = static_cast<int>(nint(z.y2));
  } else {
    // Pixel_X and Pixel_Y hold r.l.u. values once Reciprocal_Grid_Image has run, so in this view
    // the image must be built before a zone is converted.
    i1 = TELK_Math_General::Locate_Rb(D.Pixel_X, z.x1), i2 = TELK_Math_General::Locate_Rb(D.Pixel_X, z.x2);
    j1 = TELK_Math_General::Locate_Rb(D.Pixel_Y, z.y1), j2 = TELK_Math_General::Locate_Rb(D.Pixel_Y, z.y2);
  }
  // The upper index is held at or above the lower one, so at least one column and one row remain.
  // On an image 32 wide, 0.4 to 40 becomes 1 to 32, and a reversed 10 to 5 becomes the single
  // column 10.
  i1 = std::clamp(i1, 1, std::max(D.Image_NX, 1)), i2 = std::clamp(i2, i1, std::max(D.Image_NX, 1));
  j1 = std::clamp(j1, 1, std::max(D.Image_NY, 1)), j2 = std::clamp(j2, j1, std::max(D.Image_NY, 1));
}

// A graph of values evenly along x1..x2 (cross section, omega scan).
void line_graph(const std::vector<float>& values, float x1, float x2, float ylo, float yhi, const std::string& title,
                const std::string& xtitle, int record) {
  wkit::IGrAreaClear();
  wkit::pg_reset();
  const int n = static_cast<int>(values.size());
  // Equal limits would give an axis of no length, so a flat profile at 5 is drawn from 4.5 to 5.5.
  // The negated test also catches limits that are not numbers.
  if (!(yhi > ylo)) ylo -= 0.5f, yhi += 0.5f;
  if (!(x2 > x1)) x1 -= 0.5f, x2 += 0.5f;
  wkit::IPgArea(0.15f, 0.15f, 0.9f, 0.9f);
  wkit::IPgUnits(x1, ylo, x2, yhi);
  Area_Record A;
  A.pg_area = {0.15f, 0.15f, 0.9f, 0.9f};
  A.pg_units = {x1, ylo, x2, yhi};
  // The area and units are kept under the record number of this kind of graph, apart from record 1
  // of the detector image.
  Set_Area_Rec(record, A);
  // One point is announced even for an empty profile, which then gets its axes but no curve.
  wkit::pg_new_plot(wkit::PlotKind::LineGraph, 1, std::max(n, 1));
  wkit::SetStyle st;
  st.colour = 255 * 256 * 0 + 200;  // dark red line
  st.markers = true;
  st.marker_colour = 200;
  wkit::pg_set_style(1, st);
  wkit::WGrTextFont(101, 0, 0.0133f, 0.04f);
  wkit::IGrColourN(0);
  wkit::pg_title(title);
  wkit::pg_x_title(xtitle);
  wkit::pg_y_title("Intensity", "CV");
  wkit::pg_scale_x("TN");
  wkit::pg_scale_y("TN");
  wkit::IPgBorder();
  if (n > 0) {
    std::vector<float> x(static_cast<std::size_t>(n));
    // The first value falls on x1 and the last on x2: 50 values from 1 to 50 are one unit apart. A
    // single value is placed at x1, since n - 1 would be zero.
    for (int i = 0; i < n; ++i)
      x[static_cast<std::size_t>(i)] = n > 1 ? x1 + static_cast<float>(i) * (x2 - x1) / static_cast<float>(n - 1) : x1;
    wkit::pg_draw_set(1, x, values);
  }
}

}  // namespace

// Draws the part of D.Image inside the given limits, so the image must already have been built for
// the current view. The limits are pixels or r.l.u., as the view requires. The zone is copied into
// an array of its own to find its range of values and contour it, and record 1 keeps the layout
// for later calls.
void Draw_Detector_Image(Plot_State& S, float x1, float x2, float y1, float y2) {
  auto& D = Detector();
  // 1-2.
  D.Zone_Plot = {x1, x2, y1, y2};
  // The zone has been stored by now, even if there is nothing to draw.
  if (D.Image.empty() || D.Image_NX < 1 || D.Image_NY < 1) return;
  int i1, i2, j1, j2;
  zone_indices(D.Zone_Plot, i1, i2, j1, j2);
  const int nx = i2 - i1 + 1, ny = j2 - j1 + 1;
  // 3. The pane, drawn whole and shown at once.
  wkit::WindowSelect(D.Win_Detector);
  if (wkit::window_width(D.Win_Detector) < 1 || wkit::window_height(D.Win_Detector) < 1) return;
  // The hold must be matched by drawing_hold(false) at the end, so any early return belongs above
  // this line.
  wkit::drawing_hold(true);
  const auto& U = D.Saved_Units;
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(U[0], U[1], U[2], U[3]);
  // Starting from the stored record keeps those of its members that are not set here. It is stored
  // again below once the plot area and value range are known.
  Area_Record A = Get_Area_Rec(1);
  A.units = U;
  Set_Area_Rec(1, A);
  // 4. Side margins equal to the bottom one.
  const float m = D.Saved_Area[1];
  const std::array<float, 4> area{m, m, 1 - m, D.Saved_Area[3]};
  wkit::pg_reset();
  wkit::IPgArea(area[0], area[1], area[2], area[3]);
  // 5. Background and plot area.
  auto& P = S.Prefs;
  wkit::IGrAreaClear();
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(static_cast<unsigned>(P.Contour_BackColour));
  wkit::IGrRectangle(U[0], U[1], U[2], U[3]);
  const float w = U[2] - U[0], h = U[3] - U[1];
  wkit::IGrColourN(static_cast<unsigned>(P.Contour_ForeColour));
  // The area is in fractions of the pane and the rectangle in its units: with units from 0 to 200,
  // a margin of 0.15 starts at 30.
  wkit::IGrRectangle(U[0] + area[0] * w, U[1] + area[1] * h, U[0] + area[2] * w, U[1] + area[3] * h);
  // Back to outlines, so that shapes drawn later are not filled.
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  // 6-7. Units of the zone, the z range of the section.
  float ux1 = x1, ux2 = x2, uy1 = y1, uy2 = y2;
  // A zone one pixel wide or high has equal limits and is widened by half a unit on each side to
  // give the axis a length.
  if (!(ux2 > ux1)) ux1 -= 0.5f, ux2 += 0.5f;
  if (!(uy2 > uy1)) uy1 -= 0.5f, uy2 += 0.5f;
  wkit::IPgUnits(ux1, uy1, ux2, uy2);
  std::vector<float> section(static_cast<std::size_t>(nx * ny));
  // The range starts from a value of the zone itself; starting from 0 would stretch the contour
  // levels for a zone whose counts are all high.
  float zmin = D.Image_At(i1, j1), zmax = zmin;
  for (int j = j1; j <= j2; ++j)
    for (int i = i1; i <= i2; ++i) {
      const float v = D.Image_At(i, j);
      // Columns run fastest, with the lower left index of the zone as element 0; nx and ny are
      // passed on to the contouring in the same sense.
      section[static_cast<std::size_t>((i - i1) + nx * (j - j1))] = v;
      zmin = std::min(zmin, v), zmax = std::max(zmax, v);
    }
  A.pg_area = area;
  A.pg_units = {x1, y1, x2, y2};
  A.zmin = zmin, A.zmax = zmax;
  Set_Area_Rec(1, A);
  // 8. Contours by the preferences; the kit contours no grid narrower than 2 x 2.
  if (nx > 1 && ny > 1) Draw_Contour_Map(P, section, nx, ny, zmin, zmax);
  // 9-12. Titles and axes.
  if (P.G2D_Text[0].Position != 1) {
    // Position 1 means that the title is switched off. The test is made for the main title and the
    // x title; the y title is passed on with a code derived from its position.
    set_text_style(P.G2D_Text[0]);
    std::string title = text::rtrim(P.Contour_Title);
    if (S.Plot_Mode == "graph2dcontour_log") title += " (Log-Scale)";
    wkit::pg_title(title, align_of(P.G2D_Text[0].Position));
  }
  if (P.G2D_Text[1].Position != 1) {
    set_text_style(P.G2D_Text[1]);
    // The names follow x_axis and y_axis: the H view has K across and L upwards, the K view H and
    // L, the L view H and K.
    wkit::pg_x_title(!D.Rlu_View ? "X-Horizontal PIXEL" : (D.L_View || D.K_View) ? " H-(r.l.u.)" : " K-(r.l.u.)",
                     align_of(P.G2D_Text[1].Position));
  }
  set_text_style(P.G2D_Text[2]);
  wkit::pg_y_title(!D.Rlu_View ? "Y-Vertical PIXEL" : (D.H_View || D.K_View) ? " L-(r.l.u.)" : " K-(r.l.u.)",
                   y_title_code(P.G2D_Text[2].Position));
  Draw_Contour_Scales(P);
  wkit::IPgBorder();
  // 13.
  wkit::text_style(0);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(U[0], U[1], U[2], U[3]);
  wkit::drawing_hold(false);
  D.Plot_Drawn = true;
}

// Plots what Compute_Cross_Or_Omega left in the profiles, so that call has to come first. A view
// mode other than 0 or 1 clears the pane.
void Draw_Cross_Or_Omega() {
  auto& D = Detector();
  if (D.View_Mode == 0) {
    std::vector<float> v(D.Cross_Profile.begin(), D.Cross_Profile.begin() + 50);
    float xlo = D.Line_Points[0][0], xhi = xlo;
    // The horizontal axis spans the x positions of the selected line. A vertical line has no such
    // span, and line_graph then widens the axis.
    for (const auto& p : D.Line_Points) xlo = std::min(xlo, p[0]), xhi = std::max(xhi, p[0]);
    const auto [lo, hi] = std::minmax_element(D.Cross_Profile.begin(), D.Cross_Profile.end());
    // The factors leave a margin around the curve: values from 100 to 500 are drawn between 90 and
    // 550.
    line_graph(v, xlo, xhi, 0.9f * *lo, 1.1f * *hi, "Cross Section", "Pixels", 3);
  } else if (D.View_Mode == 1) {
    // An empty profile is drawn with axes from 0 to 1.
    float lo = 0, hi = 1;
    if (!D.Omega_Profile.empty()) {
      const auto [a, b] = std::minmax_element(D.Omega_Profile.begin(), D.Omega_Profile.end());
      lo = 0.9f * *a, hi = 1.1f * *b;
    }
    line_graph(D.Omega_Profile, 1, static_cast<float>(std::max(D.N_Frames, 1)), lo, hi, "Omega Scan", "Frames", 2);
    // The zone is now in frames and intensities, which is how Detector_Readout takes the pointer
    // position in this mode.
    D.Zone_Plot = {1, static_cast<float>(std::max(D.N_Frames, 1)), lo, hi};
  } else {
    wkit::IGrAreaClear();
  }
}

// Builds the image for the current view and draws it whole. The image comes first because
// Reciprocal_Grid_Image sets Zone_Full, which supplies the limits of the drawing.
void Plot_Frame_Contour(Plot_State& S) {
  auto& D = Detector();
  // Detector space needs a selected numor, whereas the reciprocal-space view draws from the grid
  // already built.
  if (D.Current_Numor < 1 && !D.Rlu_View) return;
  S.Prefs.Contour_Title = Frame_Title();
  if (D.Rlu_View) Reciprocal_Grid_Image();
  else Build_Frame_Image();
  Draw_Detector_Image(S, D.Zone_Full.x1, D.Zone_Full.x2, D.Zone_Full.y1, D.Zone_Full.y2);
  D.Plot_Drawn = true;
}

// Redraws the main view and then the additional window, if one is open. The order matters for the
// cross section, which is interpolated from the image that Plot_Frame_Contour has just built.
void Refresh_Detector_Plots(Plot_State& S) {
  auto& D = Detector();
  if (D.Current_Numor < 1) return;
  if (D.View_Mode == 0) {
    Plot_Frame_Contour(S);
  } else if (D.View_Mode == 1) {
    wkit::WindowSelect(D.Win_Detector);
    wkit::IGrUnits(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
    Compute_Cross_Or_Omega();
    Draw_Cross_Or_Omega();
    D.Plot_Drawn = true;
  }
  if (D.Extra_Plot == 1 && D.Win_Cross > 0) {
    wkit::WindowSelect(D.Win_Cross);
    wkit::IGrUnits(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
    Compute_Cross_Or_Omega();
    Draw_Cross_Or_Omega();
    D.Plot_Drawn = true;
  } else if (D.Extra_Plot == 2 && D.Win_Surface > 0) {
    Plot_Zone_3D(S);
  }
  if (D.Extra_Plot == 1) {
    wkit::WindowSelect(D.Win_Detector);
    // The graph in the other window set its own plot area and units. Those of the detector image
    // are put back from record 1 so that plot calls refer to the image again.
    const auto& A = Get_Area_Rec(1);
    wkit::IPgArea(A.pg_area[0], A.pg_area[1], A.pg_area[2], A.pg_area[3]);
    wkit::IPgUnits(A.pg_units[0], A.pg_units[1], A.pg_units[2], A.pg_units[3]);
  }
}

// ---- The 3-D zone view

bool Plot_Zone_Surface() {
  // Passes the selected zone to the 3-D kit as a grid of vertices whose height is the image value,
  // with the intensity scale already applied. False means that the zone was too small and the user
  // has been told so.
  auto& D = Detector();
  int L = 0, M = 0;
  const auto facets = Zone_Surface_Facets(D.Zone_Sel, L, M);
  // c1 and r1 must be rounded and limited exactly as in Zone_Surface_Facets, or the vertices would
  // belong to other pixels than its L and M describe.
  const int c1 = std::max(1, static_cast<int>(nint(D.Zone_Sel.x1)));
  const int r1 = std::max(1, static_cast<int>(nint(D.Zone_Sel.y1)));
  wkit::W3dWorkspace(std::max(L * M, 1), std::max(static_cast<int>(facets.size()), 1), 4);
  wkit::W3dTransformReset();
  std::vector<float> x, y, z;
  // Row by row with the column running fastest, since the facets refer to vertices by their
  // position in this order.
  for (int r = r1; r < r1 + M; ++r)
    for (int c = c1; c < c1 + L; ++c) {
      x.push_back(static_cast<float>(c)), y.push_back(static_cast<float>(r));
      // A pixel beyond the image gets height 0, so the number of vertices still matches L x M.
      z.push_back(c <= D.Image_NX && r <= D.Image_NY ? D.Image_At(c, r) : 0.0f);
    }
  if (!x.empty()) wkit::W3dVertices(x, y, z);
  if (facets.empty()) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, "You need to increase the zone to PLOT",
                      "Information Message");
    return false;
  }
  wkit::W3dMaterialN(1);
  for (const auto& f : facets) wkit::W3dFacet({f[0], f[1], f[2], f[3]}, 1);
  wkit::W3dMaterial(1, 16711680);
  return true;
}

// Gives the eye position and then the point looked at. Elements 8 to 10 of the rotation are the
// viewing direction, stretched to the distance E: without rotation they are 0, 0, 1 and the eye is
// at (0, 0, E). The target is the middle of the zone at height 0, so a zone of 10..20 by 30..50 is
// viewed at (15, 40).
std::array<float, 6> Zone3D_Observer(float E, const wkit::Matrix4& rotation, const Zone& z) {
  return {E * rotation[8], E * rotation[9], E * rotation[10], z.x1 + (z.x2 - z.x1) / 2, z.y1 + (z.y2 - z.y1) / 2, 0.0f};
}

// Scales the distance to the highest value of the whole image, not just of the zone: a peak of 50
// gives 150. An empty image gives 10.
float Zone3D_Distance(const std::vector<float>& image) {
  if (image.empty()) return 10.0f;
  return 3.0f * *std::max_element(image.begin(), image.end());
}

// Draws the surface already stored in the kit from a new eye position, so turning and zooming need
// no new vertices. Nothing happens once the window is closed.
void Redraw_Zone_3D(float E, const wkit::Matrix4& rotation) {
  const auto& D = Detector();
  if (D.Win_Surface <= 0 || !wkit::gl_select_window(D.Win_Surface)) return;
  const auto v = Zone3D_Observer(E, rotation, D.Zone_Sel);
  // Equal red, green and blue parts of 192 make a light grey.
  wkit::w3d_background(192 + 256 * 192 + 65536 * 192);
  wkit::w3d_observer(v[0], v[1], v[2], v[3], v[4], v[5]);
  wkit::w3d_draw(wkit::RenderMethod::Wireframe);
  wkit::gl_swap_buffers();
}

// Shows the zone and then runs its own message loop, so the call does not return until a window is
// closed, or at once if the zone is too small.
void Plot_Zone_3D(Plot_State& S) {
  (void)S;
  auto& D = Detector();
  if (D.Win_Surface <= 0 || !wkit::gl_select_window(D.Win_Surface)) return;
  // Degrees turned per pixel dragged: the full width of the window is half a turn, so 600 pixels
  // give 0.3 degrees each.
  const float s = 180.0f / static_cast<float>(std::max(wkit::gl_width(), 1));
  if (!Plot_Zone_Surface()) {
    wkit::WindowSelect(D.Win_Detector);
    return;
  }
  float E = Zone3D_Distance(D.Image);
  // The start matrix is saved, a reset matrix is kept as the initial rotation, and the start
  // matrix is put back. The rotation moves the observer only, so the kit's own transform must look
  // the same before each redraw.
  D.Zone3D_Start = wkit::W3dGetMatrix();
  wkit::W3dTransformReset();
  D.Zone3D_Rotation = wkit::W3dGetMatrix();
  wkit::W3dSetMatrix(D.Zone3D_Start);
  Redraw_Zone_3D(E, D.Zone3D_Rotation);
  bool dragging = false;
  auto pixels = [&](const wkit::Message& m, int& px, int& py) {
    double fx = 0, fy = 0;
    wkit::units_to_pixels(D.Win_Surface, m.x, m.y, fx, fy);
    px = static_cast<int>(fx), py = static_cast<int>(fy);
  };
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::ButtonDown:
        // Button 1 starts a drag and notes where it began. Buttons 4 and 5 move the eye 5 units
        // nearer or farther, down to 10 and up to 500.
        if (m.value1 == 1) dragging = true, pixels(m, D.Drag_X0, D.Drag_Y0);
        else if (m.value1 == 4) E = std::max(E - 5, 10.0f), Redraw_Zone_3D(E, D.Zone3D_Rotation);
        else if (m.value1 == 5) E = std::min(E + 5, 500.0f), Redraw_Zone_3D(E, D.Zone3D_Rotation);
        break;
      case wkit::MessageKind::ButtonUp:
        if (m.value1 == 1) dragging = false;
        break;
      case wkit::MessageKind::MouseMove:
        if (dragging) {
          // The stored rotation is loaded, turned a little further and saved, after which the
          // start matrix returns. Moving 20 pixels to the left at 0.3 degrees each turns it by 6
          // degrees about Y.
          wkit::W3dSetMatrix(D.Zone3D_Rotation);
          pixels(m, D.Drag_X1, D.Drag_Y1);
          wkit::W3dRotate(wkit::Axis::Y, static_cast<float>(D.Drag_X0 - D.Drag_X1) * s);
          wkit::W3dRotate(wkit::Axis::X, static_cast<float>(D.Drag_Y1 - D.Drag_Y0) * s);
          // The present position becomes the next starting point; otherwise each move would add
          // the whole drag again.
          D.Drag_X0 = D.Drag_X1, D.Drag_Y0 = D.Drag_Y1;
          D.Zone3D_Rotation = wkit::W3dGetMatrix();
          wkit::W3dSetMatrix(D.Zone3D_Start);
          Redraw_Zone_3D(E, D.Zone3D_Rotation);
        }
        break;
      case wkit::MessageKind::Expose:
      case wkit::MessageKind::Resize: Redraw_Zone_3D(E, D.Zone3D_Rotation); break;
      case wkit::MessageKind::CloseRequest:
        if (D.Win_Surface > 0) {
          // The drawing context is released while its window still exists.
          wkit::gl_release();
          wkit::WindowCloseChild(D.Win_Surface);
        }
        // The close of any window ends this view and goes no further.
        D.Win_Surface = -1;
        wkit::WindowSelect(D.Win_Detector);
        return;
      default: break;
    }
  }
}

// ---- Numor information

int Select_Numor(int numor) {
  auto& D = Detector();
  for (int k = 1; k <= D.N_Numors && k <= static_cast<int>(D.Numor_List.size()); ++k) {
    const auto& n = D.Numor_List[static_cast<std::size_t>(k - 1)];
    if (n.Numor != numor) continue;
    // The upper limit is kept at 1 or more, so a numor without frames still gives a valid range.
    wkit::WDialogRangeInteger(DI::Display_Frame, 1, std::max(n.Num_Frames, 1));
    D.Current_Frame = 1;
    D.N_Frames = n.Num_Frames;
    return k;
  }
  return 0;
}

void Update_Frame_Fields() {
  auto& D = Detector();
  // The omega scan and the projection cover all frames at once, so there is no frame to step
  // through.
  if (D.View_Mode == 1 || D.Projection_View) return;
  if (D.Current_Frame == 1)
    Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button}, false),
        Set_Field_States({DI::Next_Frame_Button, DI::Last_Frame_Button}, true);
  else if (D.Current_Frame == D.N_Frames)
    Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button}, true),
        Set_Field_States({DI::Next_Frame_Button, DI::Last_Frame_Button}, false);
  else
    Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button},
                     true);
  wkit::WDialogPutInteger(DI::Display_Frame, D.Current_Frame);
  // The planes of the grid are not measured frames and have no angles to show.
  if (D.Rlu_View) return;
  if (const auto* n = Current_Numor_Record())
    wkit::WDialogPutString(DI::Angles_Field, text::rtrim(Frame_Angles_Text(*n, D.Current_Frame)));
}

// Fills the information fields from the current numor and then makes its orientation current,
// which Pixel_Hkl needs for the read-out and the grid.
void Show_Numor_Info() {
  auto& D = Detector();
  const SXTAL_Numor_Type* n = Current_Numor_Record();
  if (!n) return;
  wkit::WDialogPutString(DI::Header_Field, text::rtrim(n->Header));
  wkit::WDialogPutString(DI::Title_Field, text::rtrim(n->Title));
  wkit::WDialogPutString(DI::Reflection_Field, Reflection_Line(*n));
  if (D.Rlu_View) {
    // In reciprocal space the number comes from the state, not from the numor.
    wkit::WDialogPutInteger(DI::Frames_Field, D.N_Frames);
  } else {
    wkit::WDialogPutString(DI::Angles_Field, text::rtrim(Frame_Angles_Text(*n, D.Current_Frame)));
    wkit::WDialogPutInteger(DI::Frames_Field, n->Num_Frames);
    wkit::WDialogPutString(DI::Wavelength_Field, text::rtrim(fortran_io::write_F(n->Wave, 10, 5)));
    wkit::WDialogPutString(DI::Scan_Type_Field, text::rtrim(n->Scan_Type));
  }
  if (D.Geometry_Set) Set_Numor_Orientation(*n);
}

// Sets the wavelength and UB matrix first and then the detector geometry. A matrix entered by the
// user takes precedence over the one in the numor.
void Set_Numor_Orientation(const SXTAL_Numor_Type& numor) {
  const auto& D = Detector();
  ID::Set_Instrm_Orientation(numor.Wave, D.User_UB_Given ? D.User_UB : numor.UB);
  // With loaded settings the geometry is set without explicit values; the built-in ones below are
  // for numors read without an instrument file.
  if (D.Load_Instrument_Settings) {
    DG::Set_Detector_Geometry();
    return;
  }
  // Names are compared letter for letter in just the spellings listed, and a name not recognised
  // gets the 32 x 32 detector.
  const std::string name = text::rtrim(D.Instrument_Name);
  // The large detector of the Zorna instrument is Kelvo's.
  const bool kelvo = name == "kelvo" || name == "KELVO" || name == "Kelvo" ||
                     ((name == "zorna" || name == "Zorna") && D.Npix_X == 128 && D.Npix_Y == 128);
  if (kelvo) DG::Set_Detector_Geometry(488.0f, 1.0f, 1.0f, 128, 128, 2);
  else if (name == "quastel" || name == "Quastel") DG::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  else DG::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
}

}  // namespace cardomex
