// Two-dimensional and presentation graphics beyond lines and rectangles,
// picture writers, and the hardcopy layer.  Included at the end of wkit.h.
//
// The programs' numeric codes (markers, fills, text styles, justification,
// plot kinds, hardcopy devices) become the typed options below; each family
// has one function that maps a code to its option and refuses unknown codes.
#pragma once

#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

namespace wkit {

// ---- Colours: the RGB model and a 256-entry palette
// Entries start as a grey ramp with the sixteen basic colours in 0-15.
enum class ColourModel : int { Palette = 8, Rgb = 24 };
bool colour_model(ColourModel model);
ColourModel colour_model();
bool palette_set(int entry, unsigned rgb);  // 0x00BBGGRR
long palette_entry(int entry);              // -1 outside 0-255
bool palette_colour(int entry);             // draws in the entry's colour
unsigned current_colour();

// ---- Lines and fills
// Line width in pixels (1 to 50).
bool line_width(int pixels);
int line_width();
// Fill of polygons, triangles, circles and rectangles.  Hatched fills draw
// parallel lines `density` (1 densest to 5 sparsest) apart at `angle`.
enum class FillCode : int { Outline = 0, Hatched = 2, Solid = 4, ByPlot = 10 };
enum class HatchAngle : int { Horizontal = 0, Rising = 1, Vertical = 2, Falling = 3 };
bool fill_code_of(int code, FillCode& fill);  // 0, 2, 4, 10
bool IGrFillPattern(FillCode fill, int density, HatchAngle angle);
FillCode fill_code();
// Line types by the programs' codes: 0 solid, 1 dotted, 2 dashed, 3 dash
// and dot, 4 dash and two dots.
bool line_type_of(int code, LineType& line);
// Line settings of the programs: 1 normal, 2 thick (frames), 3 thicker.
bool line_setting(int setting);

// ---- Shapes (graphics units)
bool IGrPolygon(const std::vector<float>& x, const std::vector<float>& y);
bool IGrTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
// A circle of radius r in x units, round in pixels whatever the units' aspect.
bool IGrCircle(float x, float y, float r);
// Arrow from (x1, y1) to the head at (x2, y2); the head's length is `head`
// of the drawing area's diagonal.  Style 1 open head, 2 filled head.
bool IGrArrow(float x1, float y1, float x2, float y2, int style = 1, float head = 0.015f);
// Filled circles of radius r (x units, round in pixels), circle i in colour
// rgb[i], drawn in order so later ones cover earlier ones; a centre that is
// not a number drops its circle.  The current colour is not changed.
// With `aspect` the shapes are ellipses whose height is aspect times their
// width in pixels.
bool filled_circles(const std::vector<float>& x, const std::vector<float>& y, float r, const std::vector<unsigned>& rgb,
                    float aspect = 1.0f);

// Marker symbols by the programs' codes: 0 dot, 1 plus, 221 open square,
// 222 open circle, 223 open triangle, 224 cross, 225 filled square, 226
// filled circle, 227 filled triangle, 33667 open diamond.  Size is one
// character cell of the current font.
enum class Marker : int {
  Dot = 0, Plus = 1, Square = 221, Circle = 222, Triangle = 223, Cross = 224,
  FilledSquare = 225, FilledCircle = 226, FilledTriangle = 227, Diamond = 33667
};
bool marker_of(int code, Marker& marker);
bool IGrMarker(float x, float y, Marker marker);
bool marker_symbols(const std::vector<float>& x, const std::vector<float>& y, Marker marker);

// ---- Text
// Style bits: 1 bold, 2 italic, 4 underlined, 8 opaque (on a white box);
// codes 0-15, as 3 bold italic, 7 bold italic underlined.
enum class TextStyle : unsigned { Plain = 0, Bold = 1, Italic = 2, Underline = 4, Opaque = 8 };
bool text_style(int code);
int text_style();
// Text angle in degrees anticlockwise (0 along x).
void text_angle(float degrees);
float text_angle();
// Justification: horizontal by one letter of "NLCR" (N keeps left), vertical
// base line, top, centre or bottom.
enum class VAlign : int { Base = 0, Top = 1, Centre = 2, Bottom = 3 };
bool justification_of(char letter, TextAlign& align);
// Text at (x, y) at the current angle and style.
bool text_at(float x, float y, const std::string& text, TextAlign align = TextAlign::Left, VAlign v = VAlign::Base);
// A real number written with a Fortran edit descriptor ("(f10.3)").
bool real_at(float x, float y, double value, const std::string& format, TextAlign align = TextAlign::Left);
// Width and height of a text at the current font, in graphics units along
// the text's own direction.
bool text_extent(const std::string& text, float& width, float& height);

// ---- Images and device information
// Loads a PNG or BMP file into the selected window or bitmap, scaled into
// the rectangle (graphics units); the whole drawing area when x1 == x2.
bool IGrLoadImage(const std::string& file, float x1 = 0, float y1 = 0, float x2 = 0, float y2 = 0);
// Device information: 91 page width and 92 page height of the printer
// (pixels at its resolution), 101 picture width and 102 picture height of
// the selected window or bitmap; -1 for an unknown item.
int device_info(int item);

// ---- Presentation graphics
enum class PlotKind : int { Histogram = 1, Pie = 3, LineGraph = 4, Curves = 6, Polar = 7, Contour = 8 };
bool plot_kind_of(int code, PlotKind& kind);
void pg_reset();  // the presentation-graphics definition back to its start
bool pg_new_plot(PlotKind kind, int sets, int values);
PlotKind pg_plot_kind();
// Style of a data set (1-based): line type, whether markers are drawn, the
// main and marker colours, the fill of bars, bands and slices.
struct SetStyle {
  LineType line = LineType::Solid;
  bool markers = false;
  bool lines = true;
  Marker marker = Marker::Plus;
  unsigned colour = 0;
  unsigned marker_colour = 0;
  FillCode fill = FillCode::Solid;
  int width = 1;
};
bool pg_set_style(int set, const SetStyle& style);
SetStyle pg_set_style(int set);
// A data set drawn as its style says: lines, markers or both.
bool pg_draw_set(int set, const std::vector<float>& x, const std::vector<float>& y);
// Vertical error bars from y - err/2 to y + err/2 with caps.
bool pg_error_bars(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& err);
// Logarithmic axes (base 10); a non-positive value of a log axis is not drawn.
bool pg_log_axes(bool x_log, bool y_log);
// Axes scales: "N" numbers, "T" ticks, in any order; the Y scale's numbers
// on the left.  Log axes get decades.
bool pg_scale_x(const std::string& options);
bool pg_scale_y(const std::string& options);
// Scale numbers of an axis, kept until pg_reset.  Number formats by the
// programs' two codes: notation 0 (fixed point, the only one), decimals 0
// as many as the tick step needs, 1 to 9 that many.  Label angles in
// degrees anticlockwise: a turned number ends at its tick (begins there when
// turned clockwise).
enum class ScaleAxis : int { X = 1, Y = 2, Z = 3 };
bool pg_number_format(ScaleAxis axis, int notation, int decimals);
bool pg_label_angle(ScaleAxis axis, float degrees);
// The caller's tick values of an axis, in any order, kept until pg_reset: the
// 2-D and 3-D scales of that axis put their ticks and numbers there (a value
// outside the axis is not drawn); an empty list gives the kit's ticks back.
bool pg_user_ticks(ScaleAxis axis, const std::vector<float>& values);
// Scales of the 3-D view ("T" ticks, "N" numbers): x and y along the base
// edges nearer the viewer, z up the upright furthest left on the screen;
// ticks and numbers point away from the box.
bool pg_scale_3d(ScaleAxis axis, const std::string& options);
// The title of an axis of the 3-D view, beyond its numbers, at the fraction
// `position` along the edge its scale is drawn on.
bool pg_title_3d(ScaleAxis axis, const std::string& text, float position = 0.5f);
// The same with a justification code: a place along the edge, T (its far
// end), C or B (its start), then V upwards, R horizontal or 9 downwards
// ("T" alone horizontal at the far end; blank the centre, horizontal;
// "--" no title).
bool pg_title_3d(ScaleAxis axis, const std::string& text, const std::string& code);
// Titles: the graph's above the area, the x title below, the y title left;
// `position` is the fraction along the axis, `align` its justification.
bool pg_title(const std::string& text, TextAlign align = TextAlign::Centre, float position = 0.5f);
bool pg_x_title(const std::string& text, TextAlign align = TextAlign::Centre, float position = 0.5f);
// `code` a two-letter code of "--TVTRT9CVCRC9BVBRB9": T, C or B the place
// along the axis (top, centre, bottom), V upwards, R horizontal, 9 downwards.
bool pg_y_title(const std::string& text, const std::string& code = "CV");
// Legend: an area in fractions of the drawing area, a box with a line and
// marker sample of each set and its name.
bool pg_legend_area(float x1, float y1, float x2, float y2);
bool pg_legend(const std::vector<std::string>& names, const std::string& title = {});
// Histogram bars of a set: one bar per value, centred at x.
bool pg_histogram(int set, const std::vector<float>& x, const std::vector<float>& y);
// Pie of the values, the first slice starting at `start` degrees going
// anticlockwise; an 'E' at position i of `emphasis` pulls slice i out.
bool pg_pie(const std::vector<float>& values, float start = 90, const std::string& emphasis = {});
// Polar plots: radius 0 to rmax on a circle inscribed in the area; angles in
// degrees anticlockwise from the x axis.
bool IPgUnitsPolar(float rmax);
bool pg_polar_to_units(float r, float angle, float& gx, float& gy);
bool pg_polar_axes(float rmin, float amin);
bool pg_polar_plot(int set, const std::vector<float>& r, const std::vector<float>& angle);
// 3-D units: IPgUnits gives x and y, IPgUnitsZ z; the view is turned by
// `rotation` about z and tilted by `elevation` (degrees).
bool IPgUnitsZ(float z1, float z2);
bool pg_view_angles(float rotation, float elevation);
// Projection of a point in plot units into graphics units: (u, v, w) its
// place in the unit box [-0.5, 0.5]^3, turned by the rotation a about w,
// (u', v') = (u cos a - v sin a, u sin a + v cos a), seen from the elevation
// e: screen (u', v' sin e + w cos e), scaled by 1 / sqrt(3) of the area's
// width and height about its centre.
bool pg_project(float x, float y, float z, float& gx, float& gy);
bool pg_line_3d(int set, const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z);
bool pg_box_3d();  // the base and the uprights of the unit box
// Grids: z[i + nx * j] at x = x1 + i (x2 - x1) / (nx - 1), likewise y.
// Contour lines at the levels, level k in the style of set k (colour, line
// type, width; past the last set the sets are taken again from set 1).  With
// two sets, the colours of the levels blend from set 1 to set 2.
bool pg_contour_lines(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels);
// Filled contours: band k (0 below level 1, k between levels k and k + 1,
// the last above the last level) in the main colour of set k + 1, the last
// set for bands past it; with two sets blended from set 1 to set 2.
bool IPgConFill2(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels);
// The colour key of the last filled contour: its bands with labels, placed
// "U" right of the area, "B" below it.
bool pg_colour_key(const std::vector<std::string>& labels, char placement = 'U');
// Surfaces by the programs' style codes: 2065 faces graded from `low` to
// `high` by height and shaded by their slope, 513 faces in three colours by
// their slope, 33 graded faces, each of these under a lattice in the
// `lattice` colour; 17 graded faces without the lattice; 5 the lattice on
// white faces.  Hidden faces are painted over back to front.
enum class SurfaceStyle : int { GraduatedShaded = 2065, Uniform = 513, Graduated = 33, Variable = 17, Lattice = 5 };
bool surface_style_of(int code, SurfaceStyle& style);
bool pg_surface(const std::vector<float>& z, int nx, int ny, unsigned lattice, unsigned low, unsigned high,
                SurfaceStyle style = SurfaceStyle::Graduated);
// The three-colour setting, option 4: the faces of the uniform style (513)
// by their slope, the one turned furthest away first; kept until the next
// pg_new_plot.  Without it those faces are `low` in three shades.
bool pg_three_colours(int option, unsigned first, unsigned second, unsigned third);
// The 3-D contour view: the contour lines lifted to their level's height.
bool pg_contour_3d(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels);
// Contour maps by the programs' codes.  Styles: 16 fine lines (20 levels)
// or granulated bands (10), 2064 gross lines (10 levels) or smooth bands
// (50), their levels evenly inside the grid's own range and their colours
// blended from set 1 to set 2; 8 custom, the caller's levels, level or band
// k in set k.  Variants: 0 contour lines, 8 filled bands, 33 the 3-D
// contour view.
enum class ContourStyle : int { Custom = 8, Fine = 16, Gross = 2064 };
enum class ContourVariant : int { Lines = 0, Filled = 8, View3d = 33 };
bool contour_style_of(int code, ContourStyle& style);
bool contour_variant_of(int code, ContourVariant& variant);
// The levels a style takes over z1 to z2 (none for custom or an empty range).
std::vector<float> pg_style_levels(ContourStyle style, ContourVariant variant, float z1, float z2);
// The map of a grid in its style and variant; `levels` only for custom.
bool pg_contour_map(ContourStyle style, ContourVariant variant, const std::vector<float>& z, int nx, int ny,
                    const std::vector<float>& levels = {});
// Scattered points onto an nx by ny grid over their box by inverse-distance
// weighting (the nearest node's point when it lies on it).
bool grid_scattered(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                    int nx, int ny, std::vector<float>& grid, float& dx, float& dy);

// Contour segments of a grid in plot units, two points a segment, and the
// filled bands as polygons (band index per polygon), for writers and tests.
struct ContourSegments {
  std::vector<float> x, y;   // pairs
  std::vector<int> level;    // per pair, 0-based
};
bool contour_segments(const std::vector<float>& z, int nx, int ny, float x1, float y1, float x2, float y2,
                      const std::vector<float>& levels, ContourSegments& out);
struct BandPolygon {
  int band = 0;
  std::vector<float> x, y;
};
bool contour_bands(const std::vector<float>& z, int nx, int ny, float x1, float y1, float x2, float y2,
                   const std::vector<float>& levels, std::vector<BandPolygon>& out);

// ---- Picture writers from the selected window or bitmap
// Raster BMP (24-bit) and PCX (8-bit palette of the picture's colours when
// there are at most 256, else 24-bit); DXF R12 lines, polylines and text
// from the record; CGM binary; HP-GL; EPS.  Every file is written whole or
// not at all.
enum class ExportKind : int { ByExtension = 0, Bmp, Pcx, Png, Dxf, Cgm, HpGl, Eps, PostScript, Svg, Metafile };
bool export_picture(const std::string& path, ExportKind kind = ExportKind::ByExtension);
// The name a picture of the kind is written under: a Windows metafile
// (.emf, .wmf) is written as SVG under the .svg name.
std::string export_name(const std::string& path, ExportKind kind = ExportKind::ByExtension);

// ---- Hardcopy
// Devices by the programs' codes: 2 PostScript file, 3 SVG, 6 BMP/PCX/PNG by
// the name, 8 DXF, 9 CGM, 10 printer (the system's or a PDF file), 11 the
// Windows metafile (SVG here), 12 HP-GL.
enum class HardcopyDevice : int {
  PostScript = 2, Svg = 3, Raster = 6, Dxf = 8, Cgm = 9, Printer = 10, Metafile = 11, HpGl = 12
};
bool hardcopy_device_of(int code, HardcopyDevice& device);
bool hardcopy_select(HardcopyDevice device);
// Options: 5 orientation (1 portrait, 2 landscape), 6 background (2 dark),
// 27 metafile kind, 101 text lines a page.
bool hardcopy_option(int option, int value);
int hardcopy_option(int option);
bool hardcopy_file(const std::string& name);
std::string hardcopy_file();
// The options dialog: the file name (for the printer blank is the system's
// printer, a name ending in .pdf or .ps that file) and the orientation.
// Under a script a selector step answers it: its path is the name, "-" a
// cleared name, no path a cancel.  False when cancelled.
bool WHardcopyOptions(std::string& file);
bool WHardcopyOptionsText(std::string& file);
// Opens the device: drawing on the windows goes to a page of the selected
// window's size until hardcopy_close (the screen stays as it was).  A file
// device without a name, or no window to copy, is refused with an error box.
bool hardcopy_open();
bool hardcopy_active();
// Close code 'S' writes the page whole (printers: a PDF fitted to an A4
// page, or PostScript for a .ps name) or prints it with lp; any other code
// drops it.  A file that cannot be written gives an error box naming it.
bool hardcopy_close(char code = 'S');
// Prints a text file in a fixed font to the hardcopy file (.pdf or .ps) or,
// with a blank name, to the system's printer; option 101 lines a page
// (default 60), a form feed starts a new page.
bool IGrHardcopyTextFile(const std::string& file);

}  // namespace wkit
