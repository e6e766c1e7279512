// What a time-of-flight fit leaves: the rewritten control file, the
// profile file, the reference table, the result window and the curves.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;
using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;

namespace {

// The last line gets its newline too, so a block appended later starts on a line of its own.
std::string join(const std::vector<std::string>& L) {
  std::string t;
  for (const auto& l : L) t += l + "\n";
  return t;
}

// Tells the user about a failed write and returns false. The callers below go on regardless, so
// one failed file does not stop the rest of the output.
bool write_or_say(Cardomex& c, const std::string& path, const std::string& text) {
  std::string why;
  if (cardomex_files::replace_text_file(path, text, &why)) return true;
  box::say(c, "! " + path + " can not be written: " + why + " !");
  return false;
}

}  // namespace

// Builds the control file from the set-up as it stands now. Both the _PF.new file and the result
// window take their text from here, so they agree as long as the state does not change between the
// two calls.
std::string tof_pik_text(const Cardomex& c) {
  const Tof_Fit_State& T = c.tof;
  PF::TOF_Pik_Control k;
  k.Title = "TITLE: " + text::rtrim(T.short_file_name, " \t\r\n");
  k.Ncyc = T.setup.Ncyc, k.Inst = T.inst, k.Jobt = 1, k.Cont = T.cont, k.Weight = T.weight, k.Corr = T.corr;
  k.Percent = T.percent;
  return PF::TOF_Pik_Text(T.setup, k, true);
}

// Background height at x, by linear interpolation between the background points. No points give 0
// and a single point gives a constant. With points (1000, 10) and (2000, 20), x = 1500 gives 15.
// The interval search relies on abscissae in ascending order.
float backa_tof(const Cardomex& c, float x) {
  const auto& b = c.tof.setup.Bac_Points;
  const std::size_t n = b.size();
  if (n == 0) return 0;
  if (n == 1) return b[0][1];
  // The first interval holding x (the lower one on a shared point); outside
  // them all, the heights of points 1 and 2 over the span of the points.
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (b[i][0] <= x && x <= b[i + 1][0])
      return b[i][1] + (b[i + 1][1] - b[i][1]) * (x - b[i][0]) / (b[i + 1][0] - b[i][0]);
  const float t = (x - b[0][0]) / (b[n - 1][0] - b[0][0]);
  return b[0][1] + (b[1][1] - b[0][1]) * t;
}

void tof_output_files(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  // The control file is written before the test for data, so it is produced even when there is no
  // profile to write.
  write_or_say(c, T.file_code + "_PF.new", tof_pik_text(c));
  const std::size_t n = T.x.size();
  if (n == 0) return;
  float ymax = T.yobs[0], ymin = T.yobs[0];
  for (float y : T.yobs) ymax = std::max(ymax, y), ymin = std::min(ymin, y);
  // Fewer decimals as the counts grow, to keep values within the 8-column fields: a maximum of
  // 523.4 takes three decimals and prints as 523.400, while one of 100000 or more takes none.
  const int d = ymax < 100 ? 4 : ymax < 1000 ? 3 : ymax < 10000 ? 2 : ymax < 100000 ? 1 : 0;
  // The difference curve is lowered to lie under the data, its zero 20% of the range below the
  // minimum, and the peak marks sit 10% below it. With ymin = 100 and ymax = 1100 the shift is
  // -100 and the marks are at 0.
  const float shift = ymin - 0.2f * (ymax - ymin);
  const int marks = static_cast<int>(ymin - 0.1f * (ymax - ymin));
  std::ostringstream o;
  const std::string tab = "\t";
  o << "TITLE: " << text::rtrim(T.short_file_name, " \t\r\n") << "\n";
  o << write_I(1, 3) << write_I(static_cast<long long>(n), 7) << write_F(1.0, 12, 5) << write_F(1.0, 12, 5)
    << write_F(0.0, 12, 5) << write_F(T.setup.d2tof, 12, 5) << write_F(0.0, 12, 5) << write_I(1, 5) << "\n";
  o << write_I(T.npeak, 5) << write_I(0, 5) << write_I(0, 5) << "\n";
  o << " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
  std::vector<float> positions;
  // Inactive peaks are left out, so the index into positions is not the index into the set-up's
  // peak list.
  for (const auto& p : T.setup.Peaks)
    if (p.Active > 0) positions.push_back(p.Position);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = T.x[i], yo = T.yobs[i], yc = T.ycalc[i];
    o << write_F(x, 12, 4) << tab << write_F(yo, 8, d) << tab << write_F(yc, 8, d) << tab
      << write_F(shift + yo - yc, 8, d) << tab << write_F(backa_tof(c, x), 8, d);
    // The peak columns share the rows of the profile only to save space: row i carries the i-th
    // active peak, whatever abscissa that row has.
    if (i < positions.size())
      o << tab << write_F(positions[i], 12, 4) << tab << write_I(marks, 8) << tab << "(" << write_I(0, 3) << write_I(0, 3)
        << write_I(0, 3) << ")" << tab << write_I(0, 3);
    o << "\n";
  }
  write_or_say(c, T.file_code + "_TOF.prf", o.str());
}

// Writes the fit report to the scrolling window, keeps a copy of its lines, and adds the peak
// table to the reference file. It expects the fit, its sigmas and the calculated profile to be in
// the state already.
void tof_xrf_output_window(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  const PF::TOF_Fit& f = T.fit;
  const auto& s = T.setup;
  if (!T.result_window || !rwkit::window_exists(T.result_window)) {
    T.result_window = rwkit::create_window("Time of flight data profile refinement:", 0.5, 0.05, 0.45, 0.35, {},
                                           rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 9));
    if (T.result_window) rwkit::capture_mouse_events(T.result_window, drag_proc, rwkit::MouseTextDrag);
  }
  const int w = T.result_window;
  // Each line without its trailing blanks: right-aligned numbers and
  // leading blanks stay as their formats give them.
  auto show = [&](const std::string& l) {
    // An empty line is sent as a single blank. The text stored in result_lines is exactly what the
    // window received.
    const std::string t = text::rtrim(l, " \t\r\n").empty() ? " " : text::rtrim(l, " \t\r\n");
    rwkit::write_scroll_line(w, t);
    T.result_lines.push_back(t);
  };
  // The title: the control file's name, or the name of the pattern fitted.
  const int k0 = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  // The pattern's own name is used only outside control file mode and when the clamped 1-based
  // number really has an entry in the table.
  const std::string title = T.control_file_mode || k0 > static_cast<int>(c.pat.size())
                                ? text::rtrim(T.short_file_name, " \t\r\n")
                                : text::rtrim(c.pat[static_cast<std::size_t>(k0 - 1)].file.short_name, " \t\r\n");
  // The leading empty string separates this block from the one before it in the reference file.
  std::vector<std::string> ref{"", " => TITLE: " + title};
  if (T.fit_shown) show(" "), show(" ");
  show(" Data file            : " + T.fit_data_file);
  if (T.control_file_mode) show(" Input parameters file: " + T.fit_input_file);
  show(" ");
  show(" => TITLE: " + title);
  show("! TOF(init)    TOF(fin)    No. of Peaks ");
  show(write_F(s.Tof_init, 12, 4) + write_F(s.Tof_fin, 12, 4) + write_I(T.npeak, 9));
  // Lines 4 on of the rewritten control file.
  std::istringstream pik(tof_pik_text(c));
  int n = 0;
  for (std::string l; std::getline(pik, l);)
    if (++n >= 4) show(l);
  show(" ");
  const std::string head =
      "!    TOF-Bragg          d(A)     Intensity      Variance          FWHM         Alpha          Beta           Eta"
      "         HG**2            HG            HL        beta*G        beta*L         beta*";
  show(head), ref.push_back(head);
  const double pi = 3.141592653589793, ln2 = std::log(2.0);
  // Turns false when a peak's eta has no root. The statistics and the list of output files are
  // then left out, but the reference table still receives the rows gathered so far.
  bool complete = true;
  int k = 0;
  for (const auto& pk : s.Peaks) {
    if (pk.Active <= 0) continue;
    // Index of this peak's position sigma: six entries and the background ones come first, then
    // six per active peak. With Nbac = 2 the first active peak starts at 8 and the second at 14. k
    // advances only for active peaks, so the skip above must stay ahead of it.
    const int i = 6 + f.Nbac + 6 * k++;
    const float dd = pk.Position / s.d2tof, d2 = dd * dd;
    // The variance is a polynomial in d², evaluated in nested form, plus the peak's own shift.
    // With coefficients 1, 2, 3, d = 2 and no shift it is (1·4 + 2)·4 + 3 = 27.
    const float V = (s.Glb_Par[2] * d2 + s.Glb_Par[3]) * d2 + s.Glb_Par[4] + pk.Shift_Sigma;
    // The FWHM of a Gaussian is sqrt(8 ln 2) times its standard deviation, so a variance of 1
    // gives about 2.355. The absolute value keeps the root defined when the variance is negative.
    const float H = static_cast<float>(std::sqrt(8 * ln2 * std::fabs(V)));
    const float alpha = s.Glb_Par[0] + pk.Shift_Alpha, beta = s.Glb_Par[1] + pk.Shift_Beta;
    const float eta = s.Glb_Par[5] + pk.Shift_Eta;
    // The Lorentzian share from eta ends the report when it has no root;
    // the Gaussian width then found from the FWHM does not.
    bool bracketed = false;
    // Finds q = HL/H from eta. The cubic rises from 0 at t = 0 to 1 at t = 1, so an eta between 0
    // and 1 has one root there, and an eta outside that range has none.
    const float q = PF::Find_Root_Brent(
        [&](float t) { return eta - (1.36603f * t - 0.47719f * t * t + 0.11116f * t * t * t); }, 0, 1, 1.0e-6f, bracketed);
    if (!bracketed) {
      message(c, " Wrong values to apply T.C.H. formulae !!", "Cardomex message:");
      complete = false;
      break;
    }
    const float HL = q * H;
    // Finds the Gaussian width which, combined with HL, gives back H. At g = 0 the combined width
    // is HL, no more than H, and at g = H it is at least H, so the root lies between the two ends.
    const float HG = PF::Find_Root_Brent(
        [&](float g) {
          const float s5 = static_cast<float>(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * HL + 2.42843 * std::pow(g, 3) * HL * HL +
                                              4.47163 * g * g * std::pow(HL, 3) + 0.07842 * g * std::pow(HL, 4) + std::pow(HL, 5));
          return H - std::pow(std::max(s5, 0.0f), 0.2f);
        },
        0, H, 1.0e-6f, bracketed);
    if (!bracketed) message(c, " Wrong values to apply T.C.H. formulae !!", "Cardomex message:");
    // Integral breadths from the widths: about 1.0645·HG for the Gaussian part and 1.5708·HL for
    // the Lorentzian.
    const float bG = static_cast<float>(0.5 * HG * std::sqrt(pi / ln2)), bL = static_cast<float>(HL * pi / 2);
    // Breadth of the mixed profile. It reduces to the Lorentzian formula at eta = 1 and to the
    // Gaussian one at eta = 0.
    const float b = static_cast<float>(0.5 * pi * H / (eta + (1 - eta) * std::sqrt(pi * ln2)));
    std::string row;
    // The values must keep the order of the headings in head, each in a 14-column field.
    for (float v : {pk.Position, dd, pk.Intensity, V, H, alpha, beta, eta, HG * HG, HG, HL, bG, bL, b}) row += write_F(v, 14, 4);
    // The 14 blanks skip the d column, so the two sigmas fall under the position and the
    // intensity.
    const std::string sd = write_F(f.Fit_Vector.Sigmas[static_cast<std::size_t>(i)], 14, 4) + std::string(14, ' ') +
                           write_F(f.Fit_Vector.Sigmas[static_cast<std::size_t>(i + 1)], 14, 4);
    show(row), show(sd), ref.push_back(row), ref.push_back(sd);
  }
  if (complete) {
    // Rwp and Rexp over the sum of the observed values.
    double so = 0, sa = 0, sw = 0;
    const std::size_t n = T.x.size();
    for (std::size_t j = 0; j < n; ++j) {
      // A point without a stored weight counts with weight 1.
      const double wj = j < f.Fit_Weights.size() ? f.Fit_Weights[j] : 1.0, d = T.yobs[j] - T.ycalc[j];
      so += T.yobs[j], sa += std::fabs(d), sw += wj * d * d;
    }
    // Dividing by the plain sum gives the usual weighted ratio when the weights are 1/yobs, since
    // w·yobs² is then yobs. A sum that is not positive yields 0 instead of a division by zero.
    const double rp = so > 0 ? 100 * sa / so : 0, rwp = so > 0 ? 100 * std::sqrt(sw / so) : 0;
    // The max keeps the square root real when there are more free parameters than points.
    const double rexp = so > 0 ? 100 * std::sqrt(std::max(0.0, double(n) - f.Fit_Cond.Free_Count) / so) : 0;
    show(" ");
    show("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
    show(write_F(rp, 10, 1) + write_F(rwp, 10, 1) + "  " + write_F(rexp, 10, 4) + "  " + write_G(f.Fit_Chi2, 14, 6));
    show(" ");
    show(" Output files:");
    const std::string b = text::rtrim(T.short_file_name, " \t\r\n");
    for (const char* t : {"_PF.new:  input file with refined parameters ", "_PF.out:  summary of the fitting procedure",
                          "_PF.ref:  refined profile parameters (positions, intensities, H ... )",
                          "_PF.prf:  calculated and observed profiles"})
      show("    . " + b + t);
  }
  // The reference table grows by one block per fit.
  const std::string path = T.file_code + "_PF.REF";
  std::string old;
  // The earlier blocks are read back because the file is replaced as a whole, not opened for
  // appending. A file that does not exist yet leaves old empty.
  if (std::ifstream in(path); in) {
    std::stringstream ss;
    ss << in.rdbuf();
    old = ss.str();
  }
  write_or_say(c, path, old + join(ref));
}

// Replaces the pattern list with the curves of the fit, writing each one to a file as well. A
// nonzero status leaves only the observed points and the peak marks, without the calculated and
// difference curves.
void tof_fit_final_plot(Cardomex& c, int status) {
  Tof_Fit_State& T = c.tof;
  const std::size_t n = T.x.size();
  // the extremes of both fits' plots since start-up
  float& fit_ymin = cwl_module(c).fit_ymin;
  float& fit_ymax = cwl_module(c).fit_ymax;
  // The limits are shared state and are only ever widened here, so a small profile fitted after a
  // large one keeps the larger range.
  for (float y : T.yobs) fit_ymin = std::min(fit_ymin, y), fit_ymax = std::max(fit_ymax, y);
  const float range = cwl_module(c).fit_yrange = fit_ymax - fit_ymin;
  struct Curve {
    const char* file;
    std::string comment, title;
    std::vector<float> x, y;
    Plot_Style style;
  };
  std::vector<Curve> curves;
  // The order of this list fixes the pattern numbers. The observed curve must come first, since
  // the loop gives pattern 1 special treatment.
  curves.push_back({"cdmx_fit.dom", "", "Yobs", T.x, T.yobs, {255, 4, 1.5f, 0, 1}});
  if (status == 0) {
    std::vector<float> diff(n);
    // With fit_ymin = 0 and a range of 1000, a perfect fit draws a flat line at -200, below the
    // peak marks at -100.
    for (std::size_t i = 0; i < n; ++i) diff[i] = T.yobs[i] - T.ycalc[i] + fit_ymin - 0.2f * range;
    curves.push_back({"cdmx_fit.cal", "! Calculated profile with " + write_I(T.n_fit_peaks, 2) + (T.n_fit_peaks == 1 ? " peak" : " peaks"),
                      "cdmx_fit.cal", T.x, T.ycalc, {0, 1, 0.0f, 1, 1}});
    curves.push_back({"obs_calc.xy", "! Yobs - Ycalc ", "Yobs-Ycalc", T.x, diff, {16711680, 1, 0.0f, 1, 1}});
  }
  Curve marks{"peaks.xy", "! peaks position", "peaks positions", {}, {}, {32768, 8, 2.5f, 0, 1}};
  // Peaks exactly on a limit of the fitted range get no mark.
  for (const auto& p : T.setup.Peaks)
    if (p.Active > 0 && p.Position > T.setup.Tof_init && p.Position < T.setup.Tof_fin)
      marks.x.push_back(p.Position), marks.y.push_back(fit_ymin - 0.1f * range);
  curves.push_back(marks);
  // the pattern fitted: its title heads every file, as it stands when written
  const std::size_t current = static_cast<std::size_t>(std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns)) - 1);
  // pattern 1 keeps its data file and format, and the observed curve the
  // deviations the fit took: a fit from the dialog weights it the same way
  const Data_File_Features first_file = c.pat.empty() ? Data_File_Features{} : c.pat[0].file;
  // Copied by value before the loop, whose first pass overwrites slot 1.
  const int first_zdvr = c.pat.empty() ? 0 : c.pat[0].ZDVR_format;
  // Only the counters are reset. The old entries stay in c.pat until the loop reaches their slots,
  // which is why the title can still be read from there.
  c.nb_patterns = 0;
  c.nb_calculated_patterns = 0;
  for (const Curve& k : curves) {
    // a new pattern's number equal to the table's size: the curve is skipped
    if (c.nb_patterns > 0 && c.nb_patterns + 1 >= c.max_patterns) break;
    // its leading blanks kept
    const std::string title = current < c.pat.size() ? text::rtrim(c.pat[current].file.short_name, " \t\r\n") : std::string();
    // The title is looked up on each pass. If pattern 1 was the one fitted, the first file carries
    // its old name, and the later ones carry Yobs, the name the first pass gave it.
    std::string text = "! TITLE: " + title + "\n" + (k.comment.empty() ? "" : k.comment + "\n");
    for (std::size_t i = 0; i < k.x.size(); ++i) text += "  " + write_F(k.x[i], 12, 5) + "  " + write_F(k.y[i], 12, 5) + "\n";
    // the observed curve under its bare name, in the current folder
    const std::string folder = c.working_directory.empty() || std::string(k.file) == "cdmx_fit.dom"
                                   ? platform::current_directory() + "/"
                                   : c.working_directory;
    const std::string path = folder + k.file;
    write_or_say(c, path, text);
    const int m = ++c.nb_patterns;
    // The tables grow when needed and never shrink here, so nb_patterns, not their size, tells how
    // many patterns are valid.
    if (static_cast<int>(c.pat.size()) < m) c.pat.resize(static_cast<std::size_t>(m));
    if (static_cast<int>(c.style.size()) < m) c.style.resize(static_cast<std::size_t>(m));
    Pattern& p = c.pat[static_cast<std::size_t>(m - 1)];
    // Clears whatever the previous pattern left in the slot before the curve's fields are set.
    p = Pattern{};
    p.X = k.x, p.Y = k.y, p.sigY.assign(k.x.size(), 0.0f);
    p.nombre_de_points = static_cast<int>(k.x.size());
    p.trace_pattern = true;
    p.fit_result = true;
    p.file.file_name = path, p.file.short_name = k.title, p.file.format_number = 1;
    // Without a file name there is nothing to keep, and pattern 1 is then described like the other
    // curves.
    if (m == 1 && !trim(first_file.file_name).empty()) {
      p.file = first_file, p.file.short_name = k.title, p.ZDVR_format = first_zdvr;
      // The deviations are taken only if there is one for each point. Otherwise the zeros assigned
      // above remain.
      if (T.sig.size() == k.x.size()) p.sigY = T.sig;
    }
    // colour, marker and line; the slot keeps its pen width
    Plot_Style& st = c.style[static_cast<std::size_t>(m - 1)];
    // Must be read before the assignment below, which replaces the whole style.
    const int pen = st.pen_width;
    st = k.style, st.pen_width = pen;
    if (std::string(k.file) == "peaks.xy") c.peak_marks_pattern = m;
  }
  c.nb_selected_patterns = c.nb_patterns;
  c.selected_pattern = 1;
  styles_of_their_own(c);
}

}  // namespace cardomex
