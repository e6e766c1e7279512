// cardomex's plot engine: the full redraw, the layers of one plot drawn into
// a kit target (window picture, bitmap, printer page), the data extent and
// the plot limits, the automatic graduations and the frame, the intensity
// scales and the change of x space.
//
// Positions on a target are fractions of its drawing area, x from the left
// and y from the top.  A data point (x, y) is drawn at
// frame_left + (x - axis_xmin) scale_x, frame_bottom - (y - axis_ymin) scale_y.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Result of the automatic graduation rule on [lo, hi].
struct Auto_Graduations {
  double step = 0, first = 0, last = 0;
  int n = 0;
};
Auto_Graduations graduations_automatiques(double lo, double hi);
// The step alone of the rule with the power of ten truncated: for automatic
// intervals counted from a typed first or last graduation.
Auto_Graduations new_graduations_automatiques(double lo, double hi);
// Labels of the graduations start + j step, j = 0..n: every label with the
// decimals (at most 4, or at most `most`) that the most demanding value needs.
// Labels without decimals are the integer part of each value, or with
// `nearest` the value rounded to the nearest whole number.
std::vector<std::string> graduation_labels(double start, double step, int n, int most = -1, bool nearest = false);

void dessin(Cardomex& c);
void plot_patterns(Cardomex& c, rwkit::Target& t);
// The plot drawn again as it stands, after the main window took another
// size: its texts laid out anew for that size.
void redraw_plot(Cardomex& c);
// The lines of the main title as the plot draws them on the target (one, or
// two when one does not fit), in the font size chosen; that font is left in use.
struct Title_Layout {
  std::vector<std::string> lines;
  int size = 0;
};
Title_Layout title_layout(Cardomex& c, rwkit::Target& t);
// The drawing attributes of pattern k (from 1) as the plot draws it, and
// the name shown and saved with it (the profile file's for the curves of a
// profile plot, else the pattern's file name without its folder).
struct Plot_Features {
  Plot_Style style;
  std::string name;
};
Plot_Features get_plot_features(const Cardomex& c, int k);
// As the drawing and the plot-file writers name curve k, the folder of its
// data file becomes the working directory; the curves of a profile plot, a
// plot of a graphics file and a 1/d abscissa leave it, as does a curve
// whose file has no folder.
void take_data_directory(Cardomex& c, int k);
// Pattern k's style in use and its settings-file twin, for a curve the
// program styles itself (the drawing takes what the user did not choose
// from the twin).
void set_program_style(Cardomex& c, int k, const Plot_Style& st);
// The curves drawn with the styles given them, every attribute as chosen.
void styles_of_their_own(Cardomex& c);
// The profile table that gives pattern k (from 1) its style while the
// patterns are drawn in increasing order and the user chose none: the
// fit-profile curves' (1 to 5), the profile curves' (1 to 4), else none.
Plot_Style* profile_style(Cardomex& c, int k);
const Plot_Style* profile_style(const Cardomex& c, int k);
// Which standard x legend a text is, or begins: 1 the 2theta, 2 the time of
// flight, 3 the sinTheta/lambda legend; 0 none.
int standard_x_legend(const std::string& text);
// A profile file of the main program is plotted, of any of its kinds
// (powder, older or IGOR text, pair distribution, single crystal).
bool prf_plotted(const Cardomex& c);
void calcul_extrema(Cardomex& c);
void calcul_yextrema_range(Cardomex& c);
void new_graduations(Cardomex& c);
void new_trace_cadre(Cardomex& c, rwkit::Target& t);
void trace_des_points(Cardomex& c, rwkit::Target& t);
// x lies in one of the excluded regions (limits included).
bool test_zone_exclue(const Cardomex& c, float x);
// Points in the excluded regions are left out of the plot (the regions not
// plotted): no curve there and no part in the data extent.
bool excluded_regions_skipped(const Cardomex& c);
// A mouse mode that picks points (background, points, integration, peaks,
// a fit's selection): the plot shows the cross cursor.
bool editing_mouse_mode(const Cardomex& c);
// Labels at the reflection marks of a profile plot (indices, positions, d),
// each at its place in window fractions, and the reflection's position and
// the height of its label in plot values.
struct Reflection_Label {
  std::string text;
  double x = 0, y = 0;
  float at = 0, height = 0;
};
// The PostScript and HP-GL files join the parts of a label with one blank
// and write the propagation vector as " +k" (`file_texts`).  A position
// keeps the leading blanks of its F12.4 field on the screen, in HP-GL and in
// PostScript (`position_blanks`).  The PostScript plot labels every
// reflection (`every_reflection`): the second line of a doublet too, the
// coincident ones joined whatever their phase, a blank label kept.
std::vector<Reflection_Label> reflection_labels(const Cardomex& c, bool file_texts = false);
std::vector<Reflection_Label> reflection_labels(const Cardomex& c, bool file_texts, bool position_blanks,
                                               bool every_reflection = false);
void display_reflexion_text(Cardomex& c, rwkit::Target& t);
// Height of the label of a reflection at x: above the observed and
// calculated profiles around it.
float label_height(const Cardomex& c, float x);
// The wavelength of a profile reflection (1, or 2 for the second line of a
// doublet), from the "Lambda:" of its label.
int wavelength_index(const std::string& label);
// The 3-D joining lines of the stacked view, drawn after the curves and
// before the error bars; the fit's selection marks over both.
void trace_3dlines(Cardomex& c, rwkit::Target& t);
void draw_overlays(Cardomex& c, rwkit::Target& t);
// The horizontal and vertical lines the user placed, over the frame.
void draw_reference_lines(Cardomex& c, rwkit::Target& t);
void trace_ligne_horizontale(Cardomex& c, rwkit::Target& t);
void trace_ligne_verticale(Cardomex& c, rwkit::Target& t);
// Window fractions of a plot value.
double window_x(const Cardomex& c, float x);
double window_y(const Cardomex& c, float y);
// Window fraction of a plot value on axis "X" or "Y" (blank-padded; the Y
// fraction clamped into the frame), and the plot value of a window fraction
// (only the first character of the axis counts; not clamped).  Any other
// axis leaves the result as it was.
void get_coord_pixel(const Cardomex& c, const std::string& axis, double value, double& fraction);
// The picking tolerances of the mouse, in window fractions: a point lies
// under the pointer within these distances.
double pick_tolerance_x(const Cardomex& c);
double pick_tolerance_y(const Cardomex& c);
void get_position_curseur(const Cardomex& c, const std::string& axis, double fraction, double& value);
void trace_symbole(rwkit::Target& t, double x, double y, int kind, float size, int colour, int background);
// One error bar at window (x, y): the vertical line and its two caps.
void plot_error_bar(rwkit::Target& t, double x, double y, double half_length);
// Both ranges held to the data: limits wholly outside the data are replaced
// by it and a range narrower than 1e-4 is widened.
void test_min_max(float& lo, float& hi, float dlo, float dhi);

// Intensity scales; mode "plot" redraws, "no_plot" does not.
void linear_y_scale(Cardomex& c, const std::string& mode);
void sqrt_y_scale(Cardomex& c, const std::string& mode);
bool log_y_scale(Cardomex& c, const std::string& mode);
void y_q2_scale(Cardomex& c, const std::string& mode);
// The y limits and the data's y extent anew, after the intensities changed.
void get_ymin_ymax(Cardomex& c);
// The first pattern read in the intensity scale of the settings (no redraw).
void first_pattern_y_scale(Cardomex& c);
// Abscissa of the held patterns from one space to another ("2theta", "tof",
// "energy", "q", "d", "stl", "1sd"); false for a pair with no conversion.
bool transf_x_space(Cardomex& c, const std::string& from, const std::string& to);

// The stacked pseudo-3-D view ("+" shows the hidden parts, "-" hides them):
// pattern p >= 2 moved by (p - 1) times the shifts, every pattern in the
// 3-D style.
void plot_3d_options(Cardomex& c, const std::string& sign);

// Picking with the mouse: a series of background points (menu "Select
// background points") or of selected points started; the mouse events of
// the plot in that mode, or in zoom mode the left click on reflection marks
// (true when the event was taken).
void start_point_series(Cardomex& c, bool background);
// Plot values of a window point; false outside the frame (edges included).
bool plot_values(const Cardomex& c, int window, rwkit::Point p, float& x, float& y);
// The mouse of a series of background points and of selected points.
bool mouse_background(Cardomex& c, int event, rwkit::Point p, int window);
bool selected_points_proc(Cardomex& c, int event, rwkit::Point p, int window);
bool picking_mouse(Cardomex& c, int event, rwkit::Point p, int window);
// The reflection marks under a window point: their description lines (and
// their numbers, from 1, in `found`).
std::vector<std::string> reflections_under(const Cardomex& c, double fx, double fy, std::vector<int>* found = nullptr);
// The reflections under the pointer marked straight on the window (not kept
// for repainting), the earlier marks given back their tick; the number found.
int mark_reflections_under(Cardomex& c, double fx, double fy);
// The reflections under the pointer: "move" marks them; "click" also writes
// their lines in the information window and puts them, at most 24, in menu.
// hits: the number found.
void affichage_hkl(Cardomex& c, const std::string& form, int& hits, double fx, double fy, rwkit::PopupMenu& menu);
// A line appended to the reflection information window, and to that of
// the peaks of a peak-fit file; each window made on its first line.
void affichage_info_reflexions(Cardomex& c, const std::string& line);
void affichage_info_reflexions_xrf(Cardomex& c, const std::string& line);
// The description of peak i (from 1) of a peak-fit file at x: its number,
// position, integrated intensity, FWHM and eta.
std::string fit_peak_line(int i, float x, const std::array<float, 3>& par);
// What the readers keep of reflection i (from 0) of pattern r (from 1): its
// phase (1 when none is given), its wavelength index (of pattern 4: 2 for
// the second line of a doublet) and the text of its propagation vector
// (32 characters, blank when it has none).
int reflection_phase(const Cardomex& c, int r, int i);
int reflection_wave(const Cardomex& c, int i);
std::string k_text(const Cardomex& c, int r, int i);
void draw_marked_reflections(Cardomex& c, rwkit::Target& t);
// The points of a zoom-mode click kept as the pattern after the patterns
// held, titled `title`, in `style`; a click that picks nothing empties a
// marker pattern held and leaves any other computed curve.
void store_marker_pattern(Cardomex& c, int source, const std::vector<int>& points, const std::string& title,
                          const Plot_Style& style);
// One more point (i of the selected pattern) counted and, with room for it,
// added to the marker pattern of a micro-structure click: red marks of the
// pattern's symbol and size, without lines.
void create_selected_hkl_file(Cardomex& c, int i, int& count);
// `mk` held as the pattern after those read (the marker pattern), drawn in `style`.
void hold_marker_pattern(Cardomex& c, Pattern mk, const Plot_Style& style);
// The marker pattern over the plot's kept picture (the plot drawn whole when
// there is none yet).
void draw_marker_pattern(Cardomex& c);
// The pattern after those held is the marker of a click or of the
// reflection stepping.
bool marker_pattern_held(const Cardomex& c);
// A computed curve other than the marker pattern is held.
bool computed_curve_held(const Cardomex& c);
// The reflections of the plotted profile in the visible range, written to
// "bragg.hkl" in the working folder and shown in a window.
void liste_hkl(Cardomex& c);
// The "selected_(hkl)" marker moved to the previous or next reflection, each
// reflection reached described in the information window.
void affichage_reflexion_precedente(Cardomex& c);
void affichage_reflexion_suivante(Cardomex& c);
// A plot whose reflections the marker can step through.
bool reflection_stepping(const Cardomex& c);
// Plot values of a window point; false outside the frame (edges included).
bool plot_values(const Cardomex& c, int window, rwkit::Point p, float& x, float& y);
// Adding points to the list of the last series (or removing them from it)
// with the mouse: a left click adds or marks, a right click ends.
void start_point_tool(Cardomex& c, bool add);
// The mouse of the add and remove tools of a peak or background list.
bool add_peaks_proc(Cardomex& c, int event, rwkit::Point p, int window);
bool remove_peaks_proc(Cardomex& c, int event, rwkit::Point p, int window);
bool point_tool_mouse(Cardomex& c, int event, rwkit::Point p, int window);
// A zoom-mode left click on a peak-fit or micro-structure plot: the
// reflections or points under it described; false for other plots.
bool pick_points(Cardomex& c, int window, rwkit::Point at);
void draw_tool_marks(Cardomex& c, rwkit::Target& t);

// The zoom of the plot by a dragged rectangle and back to the whole data by a
// right click.
void install_zoom_mouse(Cardomex& c);
// The pointer's data position: X text in status pane 5, Y text in pane 6.
void pointer_info(Cardomex& c, double fx, double fy);
void affichage_coordonnees(Cardomex& c, double fx, double fy);
// The values of a data point at window fractions (px, py), in the status
// bar and written on the plot.
void affichage_coordonnees_point(Cardomex& c, rwkit::Target& t, double px, double py);
// The zoom-mode mouse: rectangle zoom, right click back to the data, pointer
// moves (coordinates, a rewritten profile file read again, reflection marks,
// the locked cursor); false for events it leaves to others.
bool mouse_zoom(Cardomex& c, int event, rwkit::Point p1, rwkit::Point p2, int window);
// Graduations of both axes back to automatic.
void automatic_graduations(Cardomex& c);
// The plotted range back to the data's, the zoom off, the graduations automatic.
void init_grad(Cardomex& c);
// The time of the profile file just read, to notice its rewriting.
void remember_profile_time(Cardomex& c);
std::string reflection_under(const Cardomex& c, double fx, double fy);

// The plot drawn into a bitmap and saved as BMP: with `cmd` beside the data
// file (its name up to the last "." and ".BMP"), else at `path`.  False
// after a message.
bool create_bmp_file(Cardomex& c, bool cmd, const std::string& path = {});
// Bitmap size from the window fractions of the settings.
void bitmap_size(const Cardomex& c, int& width, int& height);

}  // namespace cardomex
