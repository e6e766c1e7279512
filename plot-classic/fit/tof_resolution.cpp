// Resolution curves against 2theta (the Caglioti FWHM, the Gaussian,
// Lorentzian and pseudo-Voigt widths of the resolution in memory) written
// to small files and loaded as patterns; the instrumental widths.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

using fortran_io::write_F;

namespace {

// Marks a width that could not be computed. Callers test for a negative value, which no real width
// can have.
constexpr float Invalid_Width = -0.1f;

// tan and cos of theta for a 2theta in degrees.
void angles(float two_theta, double& t, double& cs) {
  // Halves the angle and converts it to radians. A 2theta of 90 becomes 45 degrees, with tangent 1
  // and cosine 0.7071.
  const long double th = 0.5L * two_theta * 3.141592653589793238L / 180.0L;
  t = std::tan(static_cast<double>(th));
  cs = std::cos(static_cast<double>(th));
}

std::string angle_line(float tt, float w) { return " " + write_F(tt, 6, 2) + " " + write_F(w, 8, 4); }
std::string problem_line(float tt) { return " " + write_F(tt, 6, 2) + " problem"; }
// Start, step and end of the curve. The step is fixed at 1 because the loops that write the curves
// advance by whole degrees.
std::string range_line(float lo, float hi) { return "! " + write_F(lo, 6, 1) + write_F(1.0, 6, 1) + write_F(hi, 6, 1); }

// The curve files go beside the data, where the program works.
std::string beside_data(const Cardomex& c, const std::string& name) {
  // The working directory is joined as it stands, so it must already end with a separator. Only
  // the fallback folder gets one added.
  return (c.working_directory.empty() ? platform::current_directory() + "/" : c.working_directory) + name;
}

bool write_text(Cardomex& c, const std::string& name, const std::string& text) {
  std::string why;
  if (cardomex_files::replace_text_file(beside_data(c, name), text, &why)) return true;
  box::say(c, "! Error opening the " + name + " file: " + why + " !");
  return false;
}

// The curve files read as new patterns (format 1), then the plot redrawn.
void load_curves(Cardomex& c, std::initializer_list<const char*> names) {
  // The reader takes its file and format from the shared state, so both are saved before being
  // borrowed.
  const int format = c.current_format;
  const std::string file = c.current_file;
  for (const char* n : names) {
    c.current_file = beside_data(c, n);
    c.current_format = 1;
    lecture_fichier(c);
  }
  c.current_format = format;
  // Success is checked once, after the last file. The format is restored in either case, but the
  // previous file name comes back only on failure. After a good read, current_file names the last
  // curve loaded.
  if (c.data_read_ok) {
    c.zoom_on = false;
    dessin(c);
    modification_menus(c);
  } else {
    c.current_file = file;
  }
}

}  // namespace

// FWHM at one angle from the four Caglioti parameters of the dialog state. At 2theta = 90, with U
// = 0.02, V = -0.01, W = 0.03 and Z = 0, the square is 0.04 and the width 0.2. A negative square
// is reported to the user and returned as Invalid_Width.
float caglioti_formula(Cardomex& c, float two_theta) {
  const Dialog_State& s = c.dlg;
  double t = 0, cs = 0;
  angles(two_theta, t, cs);
  const float f2 = static_cast<float>(s.caglioti_u * t * t + s.caglioti_v * t + s.caglioti_w + s.caglioti_z / cs);
  if (f2 >= 0) return std::sqrt(f2);
  box::say(c, "! Square of FWHM negative: check your U,V,W,Z parameters !");
  return Invalid_Width;
}

// Gaussian and Lorentzian widths at one angle, by the law that IRESO selects. A negative hg
// signals failure, and hl may then be left unset. An IRESO not handled here leaves both arguments
// untouched, so callers should initialise them.
void calcul_hg_hl(Cardomex& c, float two_theta, float& hg, float& hl) {
  const Dialog_State& s = c.dlg;
  const float U = s.irf_u, V = s.irf_v, W = s.irf_w, X = s.irf_x, Y = s.irf_y, Z = s.irf_z;
  double t = 0, cs = 0;
  angles(two_theta, t, cs);
  float g2 = 0;
  switch (c.irf.IRESO) {
    case -2:
      // The whole width is Gaussian under this law, and Z is the 1/cos term.
      g2 = static_cast<float>(U * t * t + V * t + W + Z / cs);
      hl = 0;
      break;
    case 1:
      g2 = static_cast<float>(U * t * t + V * t + W);
      // Here Z is a constant added to the Lorentzian width, unlike its role in the case above.
      hl = static_cast<float>(X * t + Y / cs + Z);
      break;
    case -1: {
      // U, V and W describe the total width H in this case, not its Gaussian part. The split into
      // hg and hl also needs tch_eta, which the caller must set for this same angle before the
      // call.
      const float h2 = static_cast<float>(U * t * t + V * t + W);
      if (h2 < 0) {
        box::say(c, "! Square of H negative: check your U,V,W parameters !");
        hg = Invalid_Width;
        return;
      }
      // q = HL/H from the mixing, then HG from H and HL (TCH relations).
      namespace pf = TELK_Peak_Fitting;
      const float H = std::sqrt(h2), eta = c.irf.tch_eta;
      bool bracketed = false;
      // The mixing polynomial reaches 1 at x = 1, so a solution exists for any eta from 0 to 1.
      // Without one, no split of H is possible.
      const float q = pf::Find_Root_Brent(
          [&](float x) { return eta - ((0.11116f * x - 0.47719f) * x + 1.36603f) * x; }, 0, 1, 1.0e-6f, bracketed);
      if (!bracketed) {
        box::say(c, " Wrong values to apply T.C.H. formulae !!");
        box::say(c, "! Problem to solve the TCH equations !");
        hg = Invalid_Width;
        return;
      }
      hl = q * H;
      const float L = hl;
      hg = pf::Find_Root_Brent(
          [&](float g) {
            const float s5 = static_cast<float>(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * L + 2.42843 * std::pow(g, 3) * L * L +
                                                4.47163 * g * g * std::pow(L, 3) + 0.07842 * g * std::pow(L, 4) + std::pow(L, 5));
            return H - std::pow(std::max(s5, 0.0f), 0.2f);
          },
          0, H, 1.0e-6f, bracketed);
      if (!bracketed) box::say(c, " Wrong values to apply T.C.H. formulae !!");
      // Returns directly because hg is already a width. The square-root step after the switch
      // serves only the two laws that fill g2.
      return;
    }
    default: return;
  }
  if (g2 >= 0) {
    hg = std::sqrt(g2);
  } else {
    box::say(c, "! Square of HG negative: check U,V,W parameters !");
    hg = Invalid_Width;
  }
}

// Combines a Gaussian and a Lorentzian integral breadth into that of their Voigt profile by an
// approximate formula. beta_g must be nonzero, as it is a divisor. With beta_l = 0, k is 0, the
// denominator is 1 and the result is beta_g itself.
float calcul_beta(float beta_g, float beta_l) {
  const double sp = std::sqrt(3.141592653589793);
  const double k = beta_l / (beta_g * sp);
  return static_cast<float>(beta_g / (0.5 * std::sqrt(3.141592653589793 * k * k + 4) - 0.5 * sp * k -
                                      0.234 * k * std::exp(-2.176 * k)));
}

void fwhm_calculation(Cardomex& c) {
  Resolution_State& r = c.irf;
  Dialog_State& s = c.dlg;
  // A diffractometer chosen in the fitting set-up stands for the dialog: its
  // curve is drawn over the previous range, whatever an earlier dialog answered.
  if (s.diffractometer_choice == 0) {
    // The range returns to 10–150 each time before the dialog receives it. A cancelled dialog ends
    // the calculation before any file is written.
    r.caglioti_min = 10, r.caglioti_max = 150;
    dialog_box_caglioti_params(c, r.caglioti_min, r.caglioti_max);
    if (!s.dialog_accepted) return;
  }
  std::ostringstream o;
  // the head shows the resolution in memory; the curve is the fit's law
  o << "! Instrumental resolution fonction: U = " << write_F(s.irf_u, 7, 4) << " V = " << write_F(s.irf_v, 7, 4)
    << " W = " << write_F(s.irf_w, 7, 4) << " Z = " << write_F(s.irf_z, 7, 4) << "\n"
    << "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)\n"
    << range_line(r.caglioti_min, r.caglioti_max) << "\n";
  // Both ends are included after truncation to whole degrees, so 10 to 150 gives 141 points.
  for (int i = static_cast<int>(r.caglioti_min); i <= static_cast<int>(r.caglioti_max); ++i) {
    const float f = caglioti_formula(c, static_cast<float>(i));
    // The first angle without a real width ends the curve. Stopping here also spares the user one
    // message per remaining angle, since caglioti_formula has already reported the problem.
    if (f < 0) {
      o << problem_line(static_cast<float>(i)) << "\n";
      break;
    }
    o << angle_line(static_cast<float>(i), f) << "\n";
  }
  // The curve is loaded from the file, so a failed write ends the work before the plot flag is
  // set.
  if (!write_text(c, "caglioti.xy", o.str())) return;
  box::say(c, "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file");
  r.caglioti_plot = true;
  load_curves(c, {"caglioti.xy"});
}

void irf_calculation(Cardomex& c) {
  Resolution_State& r = c.irf;
  Dialog_State& s = c.dlg;
  const int k = r.IRESO;
  if (k != 1 && k != -1 && k != 4 && k != 8) {
    box::say(c, "! IRF curves are calculated for IRESO = 1, -1, 4 or 8 only !");
    return;
  }
  // With a diffractometer chosen, no dialog appears and the stored range is used as it is.
  if (s.diffractometer_choice == 0) {
    r.irf_min = 10, r.irf_max = 150;
    if (k == 1 || k == -1) dialog_box_irf_hg_hl(c, k, r.irf_min, r.irf_max);
    else dialog_box_irf_ireso_4(c, r.irf_min, r.irf_max);
    if (!s.dialog_accepted) return;
  }
  const bool table = k == 4 || k == 8;
  // An empty table has to be caught here, before the spline set-up reads it.
  if (table && r.n_ireso_4 < 1) {
    box::say(c, "! No resolution table in memory: read an IRF file of IRESO = 4 or 8 first !");
    return;
  }
  const std::string dash = "!  -----------------------------------------------------------------";
  const std::string law_g = k == 1 ? "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W" : "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W";
  const std::string law_l = k == 1 ? "!   HL    = X.tan(theta) + Y/cos(theta) + Z" : "!   ETA     = Eta_0 + X.2theta  + Y.2theta**2";
  const std::string uvw = "!      U = " + write_F(s.irf_u, 7, 4) + ";  V = " + write_F(s.irf_v, 7, 4) + ";  W = " + write_F(s.irf_w, 7, 4);
  const std::string xyz = "!      X = " + write_F(s.irf_x, 7, 4) + ";  Y = " + write_F(s.irf_y, 7, 4) + ";  Z = " + write_F(s.irf_z, 7, 4);
  const std::string range = range_line(r.irf_min, r.irf_max);
  std::ostringstream g, l, h;
  g << "!  GAUSSIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" << dash << "\n!  Instrumental resolution fonction:\n";
  l << "!  LORENTZIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" << dash << "\n!  Instrumental resolution fonction:\n";
  h << "!  VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" << dash << "\n!  Instrumental resolution fonction:\n";
  if (!table) {
    // substr(4) drops the comment mark and its blanks, so the companion law can be quoted in
    // parentheses. Each of the two partial files thus shows both laws, with its own outside the
    // parentheses.
    g << law_g << "\n" << "!   (" << law_l.substr(4) << ")\n" << uvw << "\n";
    l << "!   (" << law_g.substr(4) << ")\n" << law_l << "\n";
    h << law_g << "\n" << law_l << "\n";
  }
  l << xyz << "\n";
  h << "!   T.C.H.: H = f(HG; HL)\n";
  g << range << "\n", l << range << "\n", h << range << "\n";
  // The second derivatives depend only on the table, so they are worked out once and reused by the
  // interpolation at each angle.
  std::vector<float> g2, l2;
  if (table) {
    // ends clamped to the slopes of the end chords
    TELK_Math_General::Second_Derivative(r.X_IRESO_4, r.HG_IRESO_4, r.n_ireso_4, g2);
    TELK_Math_General::Second_Derivative(r.X_IRESO_4, r.HL_IRESO_4, r.n_ireso_4, l2);
  }
  for (int i = static_cast<int>(r.irf_min); i <= static_cast<int>(r.irf_max); ++i) {
    const float tt = static_cast<float>(i);
    float hg = 0, hl = 0;
    if (table) {
      TELK_Math_General::Splint(r.X_IRESO_4, r.HG_IRESO_4, g2, r.n_ireso_4, tt, hg, spline_coincidence);
      TELK_Math_General::Splint(r.X_IRESO_4, r.HL_IRESO_4, l2, r.n_ireso_4, tt, hl, spline_coincidence);
    } else {
      // The mixing varies with angle, so it is refreshed before calcul_hg_hl reads it. Under this
      // law irf_x is the constant term: 0.1 with irf_y = 0.002 and irf_z = 0 gives 0.3 at 2theta =
      // 100.
      if (k == -1) r.tch_eta = s.irf_x + s.irf_y * tt + s.irf_z * tt * tt;
      calcul_hg_hl(c, tt, hg, hl);
      // A failed width stops all three curves at the same angle, so they keep equal lengths. The
      // problem line goes to the Gaussian file alone.
      if (hg < 0) {
        g << problem_line(tt) << "\n";
        break;
      }
    }
    g << angle_line(tt, hg) << "\n", l << angle_line(tt, hl) << "\n";
    float H = 0, eta = 0;
    // Only the combined width is written to the third file. The mixing returned beside it is not
    // used.
    TELK_Profile_Functions::Tch_Fwhm_Eta(hg, hl, H, eta);
    h << angle_line(tt, H) << "\n";
  }
  // The writes run in order and stop at the first failure. Files written before it stay on disk,
  // but nothing is loaded.
  if (!write_text(c, "IRF_HG.xy", g.str()) || !write_text(c, "IRF_HL.xy", l.str()) || !write_text(c, "IRF_Hpv.xy", h.str()))
    return;
  box::say(c, "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created");
  r.irf_plot = true;
  r.irf_loaded = true;
  load_curves(c, {"IRF_HG.xy", "IRF_HL.xy", "IRF_Hpv.xy"});
}

}  // namespace cardomex
