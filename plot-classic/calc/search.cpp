// The automatic peak and background searches of the drawn frame (the
// library's search, with the older program's files), the background points
// chosen automatically or with the mouse, interpolated and subtracted.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// The search files go to the current directory.
std::string folder(const Cardomex&) {
  // An empty directory name stays empty, so the files get relative names. Otherwise exactly one
  // slash ends the result and callers append a bare file name: "/data" gives "/data/peak.aps".
  const std::string f = platform::current_directory();
  return f.empty() || f.back() == '/' ? f : f + "/";
}

// Drops both search modes and the background points, so no later step works on the remains of a
// failed search. The peak lists need no clearing here, because automatic_search empties them
// before it starts. nb_background_points is left to the caller.
void fail_search(Cardomex& c) {
  Calc_State& s = c.calc;
  s.search_peaks_on = s.search_background_on = false;
  s.background_X.clear(), s.background_Y.clear();
}

// Colour, marker and line of pattern k (from 1) in the settings twin of its
// slot, its pen width kept; the style table stays the user's.
void settings_style(Cardomex& c, int k, const Plot_Style& style) {
  const std::size_t i = static_cast<std::size_t>(k - 1);
  // Both tables grow to reach slot k. both_styles relies on the second resize, since it indexes
  // c.style without a check of its own.
  if (c.set_pattern.size() <= i) c.set_pattern.resize(i + 1, Plot_Style{0, 0, 0.0f, 1, 1});
  if (c.style.size() <= i) c.style.resize(i + 1);
  Plot_Style& st = c.set_pattern[i];
  st.colour = style.colour, st.marker = style.marker, st.size = style.size, st.style = style.style;
}

// Colour, marker and line of pattern k in both its tables, each keeping its
// pen width: a curve drawn beside a computed curve takes the style table.
void both_styles(Cardomex& c, int k, const Plot_Style& style) {
  // Must come first: it makes sure that c.style has an entry k - 1 before the reference below is
  // taken.
  settings_style(c, k, style);
  Plot_Style& st = c.style[static_cast<std::size_t>(k - 1)];
  st.colour = style.colour, st.marker = style.marker, st.size = style.size, st.style = style.style;
}

// Adds a pattern for a search result and records its number in search_pattern. Only the name,
// format, wavelength and style are set; the caller fills X, Y, sigY and nombre_de_points through
// the returned reference.
Pattern& new_pattern(Cardomex& c, const std::string& name, Plot_Style style) {
  Pattern& q = appended_pattern(c);
  q.file.format_number = 1;
  q.file.short_name = name;
  q.longueur_d_onde = c.pat[0].longueur_d_onde;
  // nb_patterns is read after the append, so that it gives the number of the new slot.
  settings_style(c, c.nb_patterns, style);
  c.calc.search_pattern = c.nb_patterns;
  c.calc.search_hidden = 0;
  return q;
}

}  // namespace

void write_background_window(Cardomex&, int& w, const std::vector<float>& x, const std::vector<float>& y) {
  // The old window is replaced rather than reused. w is a reference, so the caller's handle
  // follows the new window.
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = rwkit::create_window("Background points:", 0.6, 0.05, 0.4, 0.3, {}, rwkit::load_icon("cardomex_icon"),
                           rwkit::select_font("courier", 9));
  if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
  rwkit::write_scroll_line(w, "", 0);
  rwkit::write_scroll_line(w, "!         background_position   background_value");
  // Stops at the shorter list, so lists of unequal length are never read past their end. Rows are
  // numbered from 1.
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k)
    rwkit::write_scroll_line(w, "  " + write_I(static_cast<long long>(k + 1), 3) + "  " + write_F(x[k], 12, 5) + "  " +
                                    write_F(y[k], 12, 5));
}

namespace {

// A peak search in peak-list mode keeps its background levels to itself;
// a background search shows them whatever list went before.  The window is
// the one the point tools rewrite.
void write_background_window(Cardomex& c) {
  Calc_State& s = c.calc;
  if (c.peak_list_on && !s.search_background_on) return;
  write_background_window(c, c.dlg.background_window, s.background_X, s.background_Y);
}

// The shared peak / selected-points window, created under TITLE when absent;
// marked text is copied to the clipboard.
int peaks_window(Cardomex& c, const std::string& title) {
  Calc_State& s = c.calc;
  // An open window keeps the title it was created with; the title argument counts only when a new
  // one is made.
  if (s.peaks_window && rwkit::window_exists(s.peaks_window)) return s.peaks_window;
  s.peaks_window =
      rwkit::create_window(title, 0.6, 0.05, 0.4, 0.3, {}, rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 9));
  if (s.peaks_window) rwkit::capture_mouse_events(s.peaks_window, drag_proc, rwkit::MouseTextDrag);
  return s.peaks_window;
}

}  // namespace

void write_peaks_window(Cardomex& c) {
  Calc_State& s = c.calc;
  const int w = peaks_window(c, "Automatic peaks search results:");
  rwkit::write_scroll_line(w, "", 0);
  rwkit::write_scroll_line(w, "! peak    peak_position   peak_intensity   background");
  // The length of position_pic governs all three lists, so they must be filled together, as
  // automatic_search does.
  for (std::size_t k = 0; k < s.position_pic.size(); ++k)
    rwkit::write_scroll_line(w, "  " + write_I(static_cast<long long>(k + 1), 3) + "  " + write_F(s.position_pic[k], 12, 5) +
                                    "  " + write_F(s.intensite_pic[k], 12, 5) + "  " +
                                    write_F(s.background_pic[k], 12, 5));
}

// The selected points in the peak-search window (one window for both),
// created as "Points selection:" when absent.
void write_selected_points_window(Cardomex& c) {
  const int w = peaks_window(c, "Points selection:");
  const auto& x = c.dlg.select_point_X;
  const auto& y = c.dlg.select_point_Y;
  rwkit::write_scroll_line(w, "", 0);
  rwkit::write_scroll_line(w, "! peak    peak_position   peak_intensity");
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k)
    rwkit::write_scroll_line(w, "  " + write_I(static_cast<long long>(k + 1), 3) + "  " + write_F(x[k], 12, 5) + "  " +
                                    write_F(y[k], 12, 5));
}

namespace {

// A radio choice of two; 0 when cancelled.
int two_choices(Cardomex& c, const std::string& title, const std::string& first, const std::string& second) {
  rwkit::DialogItems d;
  box::Builder b(d);
  b.choice(rwkit::RADIO_BUTTON, first, true);
  const int two = b.choice(rwkit::RADIO_BUTTON, second, false);
  b.ok_cancel();
  // Cleared before the box is shown, so any way out other than acceptance leaves it false. The
  // callers test this flag to tell a cancel from a choice.
  c.dlg.dialog_accepted = false;
  if (box::show(c, d, title) != 1) return 0;
  c.dlg.dialog_accepted = true;
  return box::ticked(d, two) ? 2 : 1;
}

// The starting model of a constant-wavelength fit from the search: the
// range, background points (the two ends, or the lowest of each group of
// five), the default widths and each peak's net intensity refined.
void prepare_fit(Cardomex& c, float first, float last) {
  // Needs at least one background point, because front() and back() are taken below;
  // automatic_search returns before this call when it has fewer than two.
  Calc_State& s = c.calc;
  PF::CW_Fit_Setup& f = s.search_fit;
  // Starts from a fresh setup, since the points and peaks below are appended and those of an
  // earlier search would otherwise remain.
  f = PF::CW_Fit_Setup{};
  f.Ang_init = first, f.Ang_fin = last;
  const auto& bx = s.background_X;
  const auto& by = s.background_Y;
  const std::size_t nb = bx.size();
  if (nb <= 10) {
    f.Bac_Points = {{bx.front(), by.front()}, {bx.back(), by.back()}};
  } else {
    // Only full groups count: 23 points give 4 groups, points 0 to 19, and the last three are not
    // used. At most 100 groups are taken, which covers the first 500 points.
    for (std::size_t g = 0; g < nb / 5 && g < 100; ++g) {
      // The comparison is strict, so the first of several equally low points is kept.
      std::size_t low = 5 * g;
      for (std::size_t k = 5 * g + 1; k < 5 * g + 5; ++k)
        if (by[k] < by[low]) low = k;
      f.Bac_Points.push_back({bx[low], by[low]});
    }
  }
  // One flag per background point, so the two lists keep the same length; zero leaves the level
  // out of the refinement.
  f.Bac_Flags.assign(f.Bac_Points.size(), 0);
  f.Glb_Par = {0.2f, -0.1f, 0.2f, 0.0f, 0.1f, 0.0f};
  f.Glb_Flags = {};
  for (std::size_t j = 0; j < s.position_pic.size(); ++j) {
    PF::CW_Peak p;
    p.Position = s.position_pic[j];
    // The difference shift was already taken off both terms, so it has no effect on the net
    // height.
    p.Intensity = s.intensite_pic[j] - s.background_pic[j];
    // Only the second flag is set: the intensity is refined while the other peak parameters stay
    // at their starting values.
    p.Flags = {0, 1, 0, 0};
    f.Peaks.push_back(p);
  }
  const int mode = c.dlg.peak_detection_mode;
  // Modes 2 to 5 select wavelength pairs 0 to 3, so mode 4 takes pair 2. In any other mode both
  // wavelengths are the same and the ratio is zero.
  if (mode >= 2 && mode <= 5) {
    f.Ka_Ratio = 0.5f;
    const auto& pair = c.kalpha_wavelengths[static_cast<std::size_t>(mode - 2)];
    f.Lambda1 = pair[0], f.Lambda2 = pair[1];
  } else {
    f.Ka_Ratio = 0.0f;
    // A first pattern without a usable wavelength, at or below 1e-6, falls back on the default
    // one.
    f.Lambda1 = f.Lambda2 = c.pat[0].longueur_d_onde > 1e-6f ? c.pat[0].longueur_d_onde : c.default_wavelength;
  }
  s.search_fit_ready = true;
}

}  // namespace

// Runs one search over the visible x range and stores its result as a new pattern. The caller sets
// search_background_on beforehand: when true the run ends with the background points, otherwise it
// goes on to the peaks and the starting model of the fit. Earlier results are cleared first, so an
// early return cannot leave an old list behind.
void automatic_search(Cardomex& c) {
  Calc_State& s = c.calc;
  const Dialog_State& dl = c.dlg;
  s.position_pic.clear(), s.intensite_pic.clear(), s.background_pic.clear();
  s.background_X.clear(), s.background_Y.clear();
  s.search_fit_ready = false;
  // On a profile plot with at least three patterns the third one is searched, whatever the current
  // pattern is.
  const bool profile = c.rietveld_plot && c.nb_patterns >= 3;
  const int k = profile ? 3 : current_pattern(c);
  const Pattern& p = c.pat[k - 1];
  // The axis may run from high to low, so its ends are put in order before points are compared
  // with them. Points exactly on either end are included.
  const float lo = std::min(c.gx.axis_min, c.gx.axis_max), hi = std::max(c.gx.axis_min, c.gx.axis_max);
  std::vector<float> x, y;
  for (int i = 0; i < p.nombre_de_points; ++i)
    if (lo <= p.X[i] && p.X[i] <= hi) x.push_back(p.X[i]), y.push_back(p.Y[i]);
  s.difference_shift = 0;
  if (profile && c.pat[0].nombre_de_points > 0) {
    // Moves the third pattern to its drawn height for the search. With a lowest point of 500 in
    // the first pattern and an offset of 20 the shift is 520: a value of -30 is searched as 490,
    // and a peak found there is brought back to -30 below. The point count is tested first,
    // because an empty range has no minimum to read.
    s.difference_shift = *std::min_element(c.pat[0].Y.begin(), c.pat[0].Y.begin() + c.pat[0].nombre_de_points) + c.difference_offset;
    for (float& v : y) v += s.difference_shift;
  }
  PF::Sort_Points_By_X(x, y);  // d-spacing data come in decreasing x
  // These parameters are shared by the whole library, not local to this call, so each setting the
  // search depends on is written before it starts.
  PF::Search_Pars.peak_threshold = dl.peak_threshold;
  PF::Search_Pars.shoulder_threshold = dl.shoulder_threshold;
  PF::Search_Pars.bkg_threshold = dl.background_threshold;
  PF::Search_Pars.peak_type = dl.peak_detection_mode;
  PF::Search_Pars.Iterations = dl.nb_smoothing_iterations;
  PF::Search_Pars.classic_files = true;
  // The names as held, leading blanks kept.
  PF::Search_Pars.pattern_name = text::rtrim(p.file.short_name, " \t\r\n");
  PF::Search_Pars.file_offset = s.difference_shift;
  PF::Search_Pars.check_on_data = profile;
  PF::Search_Pars.classic_shoulders = true;
  PF::Search_Result r;
  // Kept in a local so that the kind of search passed to the library and the branch taken
  // afterwards agree.
  const bool background = s.search_background_on;
  const std::string full = text::rtrim(p.file.file_name.empty() ? p.file.short_name : p.file.file_name, " \t\r\n");
  // With fewer than two points the search is skipped and r keeps its initial state; the test on
  // background_x below then reports the lack of points.
  if (x.size() >= 2)
    PF::Automatic_Peak_Search(x, y, {}, {}, x.front(), x.back(), background ? "background" : "peaks", r, full,
                              std::to_string(p.file.format_number), folder(c));
  // These four settings are put back after the call, so that another user of the shared parameters
  // does not inherit them. The thresholds, the peak type and the name stay as set.
  PF::Search_Pars.classic_files = false;
  PF::Search_Pars.file_offset = 0;
  PF::Search_Pars.check_on_data = false;
  PF::Search_Pars.classic_shoulders = false;
  if (r.background_x.size() < 2) {
    message(c,
            "! Not enough data points to determine correctly background points !\n"
            "   ==> Increase number of data points or change the background threshold",
            std::string("Cardomex message: ") + (s.search_peaks_on ? "Peak search procedure:" : "Background points search procedure"));
    c.nb_background_points = 0;
    return fail_search(c);
  }
  // The kind of failure is recognised by words in the library's message, so a change in that
  // wording would change the branch taken here. A failure on the background file stops at once;
  // one on the peak file is held until the background points and dropped peaks have been shown.
  const bool file_failed = PF::Search_Error && PF::Search_Message.find("Problem") != std::string::npos;
  if (file_failed && PF::Search_Message.find("'background.xy'") != std::string::npos) {
    message(c, PF::Search_Message, "Cardomex message: Automatic peaks search procedure:");
    return fail_search(c);
  }
  s.background_X = r.background_x, s.background_Y = r.background_y;
  write_background_window(c);
  if (background) {
    // The points serve the background subtraction; a peak search keeps them
    // for its own use only.
    c.nb_background_points = static_cast<int>(s.background_X.size());
    // This pattern holds only the points themselves. interpolate_background_points later
    // overwrites the last pattern with a curve that has one value for each data point.
    Pattern& q = new_pattern(c, "background", Plot_Style{32768, 5, 3.0f, 1, 1});
    q.X = s.background_X, q.Y = s.background_Y;
    q.sigY.assign(q.X.size(), 0.0f);
    q.nombre_de_points = static_cast<int>(q.X.size());
    // Tells remove_background_contribution to use background_X and background_Y as they stand,
    // instead of reading clicked points from the last pattern.
    s.automatic_background = true;
    return;
  }
  // Peaks without a background beneath them, reported in the results window.
  for (const float x : r.no_background) {
    if (!s.peaks_window || !rwkit::window_exists(s.peaks_window))
      rwkit::write_scroll_line(peaks_window(c, "Automatic peaks search results: "), "", 0);
    rwkit::write_scroll_line(s.peaks_window, "  X= " + write_F(x, 15, 5) + " :   >> negative background value !");
  }
  // "peak.aps" not written: the background points and the dropped peaks stay shown.
  if (file_failed) {
    message(c, PF::Search_Message, "Cardomex message: Automatic peaks search procedure:");
    return fail_search(c);
  }
  // Finding no peak is not treated as a failure: the background points are kept, while the peak
  // window is closed and its handle zeroed so that the next use creates a new one.
  if (r.count == 0) {
    message(c, " ! No peak detected !", "Cardomex message: Automatic peaks search results:");
    c.nb_calculated_patterns = 0;
    s.search_peaks_on = false;
    if (s.peaks_window && rwkit::window_exists(s.peaks_window)) rwkit::destroy_window(s.peaks_window);
    s.peaks_window = 0;
    c.nb_selected_points = 0;  // the list is the search's: empty
    return;
  }
  s.position_pic = r.position, s.intensite_pic = r.intensity, s.background_pic = r.background;
  // Takes the shift off again, so that the listed heights are on the scale of the pattern's own
  // data.
  for (float& v : s.intensite_pic) v -= s.difference_shift;
  for (float& v : s.background_pic) v -= s.difference_shift;
  Pattern& q = new_pattern(c, "peaks.aps", Plot_Style{32768, 1, 0.0f, 4, 1});
  q.X = s.position_pic, q.Y = s.intensite_pic;
  q.sigY.assign(q.X.size(), 0.0f);
  q.nombre_de_points = static_cast<int>(q.X.size());
  q.file.file_name = folder(c) + "peak.aps";
  write_peaks_window(c);
  message(c, write_I(r.count, 3) + " peaks have been found", "Cardomex message: Automatic peaks search results:");
  // Exactly 100 peaks still allow the fit. Above that the function returns before prepare_fit, and
  // search_fit_ready keeps the false value set at the start.
  if (r.count > 100) {
    message(c, "! Number of peaks is greater than 100: automatic fit will not be allowed !", "Cardomex Warning !");
    rwkit::change_menu_item_enable(612, false);
    if (c.main_window) rwkit::update_toolbar_item(612, rwkit::ToolGreyed);  // its toolbar button too
    return;
  }
  // x was sorted in ascending order, so its ends are the lowest and highest abscissae searched.
  prepare_fit(c, x.front(), x.back());
  c.nb_selected_points = r.count;
}

// This function and the four after it each hand the work record to one library step.
// automatic_search does not go through them; it calls the library's complete search.
void recherche_du_bruit_de_fond(PF::Search_Work& w) { PF::Select_Background_Points(w); }
void new_recherche_de_pics(PF::Search_Work& w) { PF::Detect_Peaks(w); }
void bruit_de_fond_pic(PF::Search_Work& w) { PF::Background_At_Peaks(w); }
void verif_intensite(PF::Search_Work& w) { PF::Filter_Peaks_Above_Background(w); }
void search_doublets(PF::Search_Work& w) { PF::Remove_Doublets(w); }

void background_type_box(Cardomex& c, int& choice) {
  const int k = two_choices(c, "Select your background selection:", "automatic background", "select background points");
  // A cancelled box leaves the caller's value unchanged, so the caller has to look at
  // dialog_accepted before using it.
  if (k != 0) choice = k;
}

void interpolation_type_box(Cardomex& c, int& kind) {
  const int k = two_choices(c, "Select your interpolation type:", "Linear interpolation", "Spline interpolation");
  if (k != 0) kind = k;
}

void background_points_selection(Cardomex& c) {
  Calc_State& s = c.calc;
  // Points already held are not replaced; a new selection can start only once the count is back at
  // zero.
  if (c.nb_background_points != 0) return;
  int choice = 0;
  background_type_box(c, choice);
  if (!c.dlg.dialog_accepted) return;
  if (choice == 1) {
    s.search_peaks_on = false;
    dialog_box_background_threshold(c);
    // The flag now belongs to the threshold box, which has overwritten the answer of the type box.
    if (!c.dlg.dialog_accepted) {
      s.search_background_on = s.automatic_background = false;
      return;
    }
    // Set before the call, because automatic_search reads search_background_on to choose between
    // points and peaks.
    s.search_background_on = s.automatic_background = true;
    automatic_search(c);
    if (c.nb_patterns == 2) dessin(c);  // the points beside the one pattern
    modification_menus(c);
    box::log(c, "   . automatic background points selection");
    return;
  }
  s.search_peaks_on = false;
  s.search_background_on = true;
  // With this false, the points are later read from the last pattern, where the mouse selection
  // holds them.
  s.automatic_background = false;
  s.integration_mode = s.crystallinity_mode = false;
  start_point_series(c, true);
  general_status_bar(c);
  box::log(c, "   . background points selection");
}

void remove_background_contribution(Cardomex& c) {
  Calc_State& s = c.calc;
  // Without any points an automatic search is run first, using the thresholds already held and
  // without showing their box.
  if (c.nb_background_points == 0) {
    s.search_background_on = s.automatic_background = true;
    s.search_peaks_on = false;
    automatic_search(c);
    if (c.nb_patterns == 2) dessin(c);
    modification_menus(c);
    box::log(c, "   . automatic background points selection");
  }
  // Tested a second time because the automatic search may have failed, in which case the count is
  // still zero.
  if (c.nb_background_points == 0) {
    message(c, " You have to select background points before !", "Cardomex message:");
    return;
  }
  if (!s.automatic_background) {  // the clicked points, held as the last pattern
    const Pattern& b = c.pat[c.nb_patterns - 1];
    // The smaller of the two counts is used, so the copy cannot run past the points the pattern
    // reports.
    const int n = std::min(c.nb_background_points, b.nombre_de_points);
    s.background_X.assign(b.X.begin(), b.X.begin() + n);
    s.background_Y.assign(b.Y.begin(), b.Y.begin() + n);
    c.dlg.mouse_background_points = c.dlg.picking_background = false;
    // the limits go back to the data's extrema
    c.zoom_on = c.focus_active = c.range_from_command = false;
    general_status_bar(c);
  }
  int kind = 0;
  interpolation_type_box(c, kind);
  if (!c.dlg.dialog_accepted) return;
  // The order matters: the interpolation writes the background curve into the last pattern, and
  // the subtraction reads it from there point by point.
  interpolate_background_points(c, kind);
  data_moins_background(c);
  dessin(c);
  modification_menus(c);
}

// Replaces the last pattern, until now the background points, by a curve at the abscissae of the
// current pattern. At least one background point is needed, since the ends of the list are read
// directly.
void interpolate_background_points(Cardomex& c, int kind) {
  Calc_State& s = c.calc;
  std::vector<float> bx = s.background_X, by = s.background_Y;
  PF::Sort_Points_By_X(bx, by);  // points clicked from right to left
  const int n = static_cast<int>(bx.size());
  // A copy, so the source values cannot change while the last pattern is being rewritten.
  const Pattern src = c.pat[current_pattern(c) - 1];
  Pattern& b = c.pat[c.nb_patterns - 1];
  b.X.assign(src.X.begin(), src.X.begin() + src.nombre_de_points);
  b.Y.assign(static_cast<std::size_t>(src.nombre_de_points), 0.0f);
  b.sigY.assign(static_cast<std::size_t>(src.nombre_de_points), 0.0f);
  std::vector<float> y2;
  // The second derivatives depend only on the background points, so they are computed once, ahead
  // of the loop.
  if (kind == 2) derivee_seconde(bx, by, n, y2);
  for (int i = 0; i < src.nombre_de_points; ++i) {
    const float x = src.X[i];
    float& v = b.Y[i];
    // The spline is tried before the range tests, so the constant levels beyond the first and last
    // points belong to the linear case, or to a spline request with fewer than two points.
    if (kind == 2 && n >= 2) {
      splint(bx, by, n, y2, x, v);
    } else if (x <= bx.front()) {
      v = by.front();
    } else if (x > bx.back()) {
      v = by.back();
    } else {
      // There is no break, so the last k with bx[k] below x decides. For points (10, 100), (20,
      // 200), (30, 100) and x = 25, k = 0 gives 250 and k = 1 then replaces it by 200 - 100 * 5 /
      // 10 = 150. Two equal abscissae divide by zero only in a step that a later k overwrites.
      for (int k = 0; k + 1 < n; ++k)
        if (bx[k] < x) v = (by[k + 1] - by[k]) * (x - bx[k]) / (bx[k + 1] - bx[k]) + by[k];
    }
  }
  box::log(c, kind == 2 ? "   . background points determination by Spline interpolation"
                        : "   . background points determination by linear interpolation");
  b.file.short_name = kind == 2 ? "background (spline interpol.)" : "background (linear interpol.)";
  b.file.format_number = 1;
  b.nombre_de_points = src.nombre_de_points;
  b.trace_pattern = true;
  b.sigma = false;
  // green circles joined by a line
  both_styles(c, c.nb_patterns, Plot_Style{32768, 5, 0.0f, 1, 1});
  // The points are used up: the last pattern is now a curve, and a zero count makes the next
  // removal look for new points.
  c.nb_background_points = 0;
  c.dlg.series_pattern = 0;
}

// Must follow interpolate_background_points, because bg.Y[i] is paired with src.Y[i] by index
// alone and the abscissae are not compared.
void data_moins_background(Cardomex& c) {
  // Both operands are copied before computed_slot is called, so nothing it does to the patterns
  // can alter them.
  const Pattern src = c.pat[current_pattern(c) - 1];
  const Pattern bg = c.pat[c.nb_patterns - 1];
  Pattern& d = computed_slot(c);
  // Errors are propagated only if the pattern has them, their use is switched on and there is one
  // for each point. A sigma of 3 over a background of 16 then gives sqrt(9 + 16) = 5; otherwise
  // zeros are stored.
  const bool sig = src.sigma && c.use_sigmas && static_cast<int>(src.sigY.size()) >= src.nombre_de_points;
  for (int i = 0; i < src.nombre_de_points; ++i) {
    // Values are appended, so the slot has to be empty on arrival for index i to match the source
    // point.
    d.X.push_back(src.X[i]);
    d.Y.push_back(src.Y[i] - bg.Y[i]);
    // The background counted as a Poisson variance (a negative one adds nothing).
    d.sigY.push_back(sig ? std::sqrt(src.sigY[i] * src.sigY[i] + std::max(0.0f, bg.Y[i])) : 0.0f);
  }
  d.nombre_de_points = src.nombre_de_points;
  d.sigma = sig;
  d.longueur_d_onde = src.longueur_d_onde;
  d.file.format_number = 1;
  d.file.short_name = "data - background";
  // The difference is the one computed curve, in the slot just after the nb_patterns held ones;
  // the style call below uses that number.
  c.nb_calculated_patterns = 1;
  c.nb_selected_patterns += 1;  // the difference counts as one more data set
  // blue circles joined by a line
  both_styles(c, c.nb_patterns + 1, Plot_Style{8388608, 5, 0.0f, 1, 1});
  c.calc.extra_curve_label = "data - background";
  box::log(c, "   . data - background calculation");
}

}  // namespace cardomex
