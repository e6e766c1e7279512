// Pattern arithmetic and rescaling: the sum, average and difference of the
// shown patterns as the computed curve, the multiplying coefficients, the
// normalisation to a maximum and a pattern recalculated for another
// wavelength.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

using box::Builder;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Coefficients and rates below this, negative ones included, are replaced by their defaults.
constexpr float eps = 1.0e-6f;

// Never shrinks. Growing may move the patterns in memory, so a reference into c.pat taken before
// the call must not be used after it.
void grow(Cardomex& c, int n) {
  if (static_cast<int>(c.pat.size()) < n) c.pat.resize(static_cast<std::size_t>(n));
  if (static_cast<int>(c.style.size()) < n) c.style.resize(static_cast<std::size_t>(n));
}

// Pattern numbers count from 1, which leaves 0 free to mean none. The computed curve lies beyond
// nb_patterns and is never found; `skip` lets a caller look for the second shown pattern.
int first_shown(const Cardomex& c, int skip = 0) {
  for (int k = 1; k <= c.nb_patterns; ++k)
    if (c.pat[k - 1].trace_pattern && k != skip) return k;
  return 0;
}

// The box, and the log's own warning line in place of the box's text.
void not_identical(Cardomex& c, const std::string& title) {
  const bool log = c.log_window_on;
  c.log_window_on = false;
  message(c, "! X values are not identical !", "Cardomex message: " + title);
  c.log_window_on = log;
  if (log) {
    write_log_file(c, " => WARNING: X values are not identical !");
    write_log_file(c, " ");
  }
  // Takes an earlier computed curve off the display count as well, so a failed calculation does
  // not leave an old result looking like the new one.
  c.nb_calculated_patterns = 0;
}

// Sum of the shown patterns lined up with the reference: the count taken,
// the sums and the deviations, sqrt(s^2 + s_i^2) pattern by pattern.
struct Accumulated {
  // `with_sigma` counts whole patterns that bring deviations, whether or not a point of theirs
  // lined up; `sigma_added` needs at least one such point.
  int taken = 0, with_sigma = 0;
  bool sigma_added = false;  // a deviation summed at some point
  std::vector<float> y, sig;
  std::string last_name;
};

// Adds point by point at equal index, passing over patterns whose number of points differs from
// the reference. The reference matches itself, so `taken` is at least 1 and callers read 1 as
// "nothing to combine".
Accumulated accumulate(Cardomex& c, int ref) {
  const Pattern& r = c.pat[ref - 1];
  Accumulated a;
  a.y.assign(static_cast<std::size_t>(r.nombre_de_points), 0.0f);
  a.sig.assign(static_cast<std::size_t>(r.nombre_de_points), 0.0f);
  for (int k = 1; k <= c.nb_patterns; ++k) {
    const Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern || p.nombre_de_points != r.nombre_de_points) continue;
    ++a.taken;
    a.last_name = text::rtrim(p.file.short_name);
    const bool sig = p.sigma && c.use_sigmas;
    a.with_sigma += sig;
    for (int j = 0; j < r.nombre_de_points; ++j) {
      // Written as a negated test so that a NaN position is skipped too.
      if (!(std::fabs(p.X[j] - r.X[j]) < 0.005f)) continue;
      a.y[j] += p.Y[j];
      if (!sig) continue;
      // Squares add up through the running root: deviations 3 and 4 give 5, and a further 12 gives
      // 13.
      a.sig[j] = std::sqrt(a.sig[j] * a.sig[j] + p.sigY[j] * p.sigY[j]);
      a.sigma_added = true;
    }
  }
  return a;
}

}  // namespace

// The inner max keeps the clamp's range valid with no patterns loaded. The answer is then 1, so
// callers must still know that a pattern exists before using it as an index.
int current_pattern(const Cardomex& c) { return std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns)); }

Pattern& store_computed_curve(Cardomex& c, int source, const std::vector<float>& y, const std::vector<float>& sig,
                              bool sigma, const std::string& name) {
  // A copy, because computed_slot may move the patterns and wipes the slot it returns, while `r`
  // is still read below.
  const Pattern r = c.pat[source - 1];
  // The shorter of the two lengths rules, so X and Y always match; missing deviations are filled
  // with zeros.
  const int n = std::min(static_cast<int>(y.size()), r.nombre_de_points);
  Pattern& s = computed_slot(c);
  s.X.assign(r.X.begin(), r.X.begin() + n);
  s.Y.assign(y.begin(), y.begin() + n);
  s.sigY = sig;
  s.sigY.resize(static_cast<std::size_t>(n), 0.0f);
  s.nombre_de_points = n;
  s.sigma = sigma;
  s.longueur_d_onde = r.longueur_d_onde;
  s.file.format_number = 1;
  s.file.short_name = name;
  c.nb_calculated_patterns = 1;
  return s;
}

// Gives an emptied slot just behind the loaded patterns: with 3 loaded it is index 3. The caller
// fills it and then sets nb_calculated_patterns; until then the curve is not counted. The
// reference holds until c.pat next grows.
Pattern& computed_slot(Cardomex& c) {
  grow(c, c.nb_patterns + 1);
  Pattern& s = c.pat[static_cast<std::size_t>(c.nb_patterns)];
  s = Pattern{};
  return s;
}

Pattern& appended_pattern(Cardomex& c) {
  // The computed curve sits in the very slot the new pattern takes, so it is given up before
  // nb_patterns rises.
  c.nb_calculated_patterns = 0;
  grow(c, c.nb_patterns + 1);
  c.nb_patterns += 1;
  Pattern& p = c.pat[static_cast<std::size_t>(c.nb_patterns - 1)];
  p = Pattern{};
  return p;
}

void addition(Cardomex& c) {
  const int ref = first_shown(c);
  if (ref == 0) return not_identical(c, "Summed curve");
  Accumulated a = accumulate(c, ref);
  if (a.taken <= 1) return not_identical(c, "Summed curve");
  // One summed deviation is enough for the curve to carry deviations; the average below asks for
  // more.
  store_computed_curve(c, ref, a.y, a.sig, a.sigma_added, "summed_curve");
}

void moyenne(Cardomex& c) {
  const int ref = first_shown(c);
  if (ref == 0) return not_identical(c, "Averaged curve");
  Accumulated a = accumulate(c, ref);
  // the last pattern taken names the curve, also when nothing but the reference was
  c.calc.extra_curve_label = (a.last_name + " \\ ").substr(0, 128);
  if (a.taken <= 1) return not_identical(c, "Averaged curve");
  // Compared with all loaded patterns and not with `taken`: if one is hidden or has no deviations,
  // the average is stored as having none.
  const bool sigma = a.with_sigma == c.nb_patterns;
  const float f = 1.0f / static_cast<float>(a.taken);
  for (float& v : a.y) v *= f;
  // The deviation of a mean is the root of the summed squares over the count: 3 and 4 give 5, then
  // 2.5.
  for (float& v : a.sig) v /= static_cast<float>(a.taken);
  // The prefix has 15 characters, so 113 more keep the label within 128.
  const std::string label = "Average curve: " + c.calc.extra_curve_label.substr(0, 113);
  store_computed_curve(c, ref, a.y, a.sig, sigma, "averaged_curve");
  c.calc.extra_curve_label = label;
  box::log(c, std::string(10, ' ') + label);
}

// Subtracts the second shown pattern from the first, or the reverse if chosen in the dialog. Mode
// "CMD" shows no dialog and keeps the first order.
void soustraction(Cardomex& c, const std::string& mode) {
  int a = first_shown(c);
  int b = a ? first_shown(c, a) : 0;
  if (a == 0 || b == 0) {
    message(c, "! Two shown patterns are needed for a difference !", "Cardomex message: Difference curve");
    c.nb_calculated_patterns = 0;
    return;
  }
  const auto name = [&](int k) { return text::rtrim(c.pat[k - 1].file.short_name); };
  std::string ab = (name(a) + " - " + name(b)).substr(0, 64), ba = (name(b) + " - " + name(a)).substr(0, 64);
  if (mode != "CMD") {
    rwkit::DialogItems d;
    Builder bld(d);
    bld.choice(rwkit::RADIO_BUTTON, ab, true);
    const int second = bld.choice(rwkit::RADIO_BUTTON, ba, false);
    bld.ok_cancel();
    if (box::show(c, d, "- Difference curve -") != 1) {
      c.nb_calculated_patterns = 0;
      return;
    }
    // Patterns and labels are swapped together, so the label goes on naming the subtraction
    // actually made.
    if (box::ticked(d, second)) std::swap(a, b), std::swap(ab, ba);
  }
  c.calc.extra_curve_label = ab;
  const Pattern& A = c.pat[a - 1];
  const Pattern& B = c.pat[b - 1];
  const int n_small = std::min(A.nombre_de_points, B.nombre_de_points), n_large = std::max(A.nombre_de_points, B.nombre_de_points);
  const bool sig = A.sigma && B.sigma && c.use_sigmas;
  std::vector<float> x, y, s;
  for (int j = 1; j <= n_small; ++j) {
    // Two positions match within a quarter of A's local step: a step of 0.02 allows less than
    // 0.005. The first point has no predecessor and uses the step after it; a single point gets
    // tolerance 0 and so matches nothing.
    const float step = j == 1 ? (A.nombre_de_points > 1 ? A.X[1] - A.X[0] : 0.0f) : A.X[j - 1] - A.X[j - 2];
    const float tol = std::fabs(0.25f * step);
    int k = 0;
    if (std::fabs(A.X[j - 1] - B.X[j - 1]) < tol) {
      k = j;
    } else {
      // Looks for a shifted partner, starting after as many points of B as have been accepted.
      // With A at 10.00, 10.02, 10.04 and B starting at 10.04, A's first two points find none; the
      // third pairs with B's first, and the search for the fourth starts at B's second.
      for (int q = static_cast<int>(x.size()) + 1; q <= std::min(n_large, B.nombre_de_points) && !k; ++q)
        if (std::fabs(A.X[j - 1] - B.X[q - 1]) < tol) k = q;
    }
    if (!k) continue;
    x.push_back(k == j ? A.X[j - 1] : B.X[k - 1]);
    y.push_back(A.Y[j - 1] - B.Y[k - 1]);
    // A zero is stored when deviations are off, which keeps the three lists equally long.
    s.push_back(sig ? std::sqrt(A.sigY[j - 1] * A.sigY[j - 1] + B.sigY[k - 1] * B.sigY[k - 1]) : 0.0f);
  }
  const auto log_label = [&c] { box::log(c, std::string(10, ' ') + c.calc.extra_curve_label); };
  if (x.empty()) return not_identical(c, "Difference curve"), log_label();
  // Read before computed_slot, which may move the patterns and leave A and B dangling; neither may
  // be used below it.
  const float wavelength = A.longueur_d_onde;
  Pattern& r = computed_slot(c);
  r.X = x, r.Y = y, r.sigY = s;
  r.nombre_de_points = static_cast<int>(x.size());
  r.sigma = sig;
  r.longueur_d_onde = wavelength;
  r.file.format_number = 1;
  r.file.short_name = "difference_curve";
  c.nb_calculated_patterns = 1;
  log_label();
}

// Reads and stores the two coefficients without multiplying any data. Callers must look at
// coefficients_read: dialog_accepted is true as soon as the box is confirmed, even if a field
// could not be read.
void enter_coef(Cardomex& c, int pattern) {
  Calc_State& s = c.calc;
  // a pattern never multiplied offers 1; a 0 read with an unreadable partner is offered again
  for (auto* v : {&s.coef_mult_X, &s.coef_mult_Y})
    if (static_cast<int>(v->size()) < pattern) v->resize(static_cast<std::size_t>(std::max(pattern, 1)), 1.0f);
  float& cx = per_pattern(s.coef_mult_X, pattern);
  float& cy = per_pattern(s.coef_mult_Y, pattern);
  float& tx = per_pattern(s.total_coef_mult_X, pattern);
  float& ty = per_pattern(s.total_coef_mult_Y, pattern);
  // A total of 0 would stay 0 however often it is multiplied, so it starts from 1.
  if (tx == 0) tx = 1.0f;
  if (ty == 0) ty = 1.0f;
  rwkit::DialogItems d;
  Builder b(d);
  const int fx = b.field("X multiplying coefficient:", transf_variable_text_formate(cx), 130);
  const int fy = b.field("Y multiplying coefficient:", transf_variable_text_formate(cy), 130);
  b.ok_cancel();
  c.dlg.dialog_accepted = false;
  s.coefficients_read = false;
  if (box::show(c, d, pattern_label(c, pattern)) != 1) return;
  c.dlg.dialog_accepted = true;
  // each field read into its coefficient; one that cannot be read keeps its
  // own, and nothing is applied
  float vx = 0, vy = 0;
  // Both fields are read before either result is tested, so one bad field does not keep the other
  // from being stored.
  const bool read_x = box::real_of(d, fx, vx), read_y = box::real_of(d, fy, vy);
  if (read_x) cx = vx;
  if (read_y) cy = vy;
  if (!read_x || !read_y) return;
  if (cx < eps) cx = 1.0f;
  if (cy < eps) cy = 1.0f;
  s.coefficients_read = true;  // the totals follow when the coefficients are applied
  box::log(c, std::string(10, ' ') + write_I(pattern, 3) + write_F(cx, 8, 4) + write_F(cy, 8, 4));
}

// Scales each shown pattern so that its highest point equals the rate: with a maximum of 250 and a
// rate of 100 the factor is 0.4, and an intensity of 50 becomes 20.
void data_normalization(Cardomex& c) {
  float rate = 100.0f;
  rwkit::DialogItems d;
  Builder b(d);
  const int f = b.field("Enter normalization rate: [100]:", transf_variable_text_formate(rate), 160);
  b.ok_cancel();
  c.dlg.dialog_accepted = false;
  if (box::show(c, d, "Normalization") == 1) {
    // An unreadable rate leaves at once, without the refresh of the limits below, which a
    // cancelled dialog does reach.
    if (!box::real_of(d, f, rate)) return;
    if (rate < eps) rate = 100.0f;
    // The upper bound takes in the computed curve, which lies directly behind the loaded patterns.
    for (int k = 1; k <= c.nb_patterns + c.nb_calculated_patterns; ++k) {
      Pattern& p = c.pat[k - 1];
      if (!p.trace_pattern || p.nombre_de_points == 0) continue;
      const float ymax = *std::max_element(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
      if (!(std::fabs(ymax) > 0)) continue;  // a pattern of zeros keeps its values
      const float factor = rate / ymax;
      for (int j = 0; j < p.nombre_de_points; ++j) p.Y[j] *= factor;
      if (p.sigma && c.use_sigmas)
        for (int j = 0; j < p.nombre_de_points && j < static_cast<int>(p.sigY.size()); ++j) p.sigY[j] *= factor;
    }
    box::log(c, std::string(10, ' ') + " ===> normalization_rate: " + write_F(rate, 10, 4));
    c.dlg.dialog_accepted = true;
  }
  // the limits follow the new intensities; the zoom switch stays as it is
  calcul_extrema(c);
  c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
}

// Recalculates the current pattern for another wavelength, writes it to a .NWL file and adds it as
// a new pattern. The current pattern needs a wavelength of its own first, since the conversion
// divides by it.
void change_wave_length(Cardomex& c) {
  const int cur = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  if (c.pat[cur - 1].longueur_d_onde < 0.1f) {
    select_longueurdonde(c, cur);
    if (!c.dlg.wavelength_ok) return;
  }
  // the dialog starts on the new slot's own wavelength (0 for a slot never
  // used); a computed curve held there stays until the new pattern replaces it
  const int n = c.nb_patterns + 1;
  // The slot must exist for the dialog to store its wavelength in, but nb_patterns rises only at
  // the end, so a cancelled dialog adds no pattern.
  grow(c, n);
  c.dlg.dialog_accepted = false;
  select_longueurdonde(c, n, true);
  if (!c.dlg.wavelength_ok) return;
  c.dlg.dialog_accepted = true;
  const Pattern src = c.pat[cur - 1];
  const float old_w = src.longueur_d_onde, new_w = c.pat[n - 1].longueur_d_onde;
  const std::string& full = src.file.file_name.empty() ? src.file.short_name : src.file.file_name;
  const std::string name = platform::file_name_part(full);
  const auto dot = name.rfind('.');
  // Only the last extension is replaced: data/run.v2.dat becomes data/run.v2.NWL. Without a dot,
  // rfind gives npos and the whole name is kept.
  const std::string out = full.substr(0, full.size() - name.size()) + name.substr(0, dot) + ".NWL";
  std::string text = "! Powder Diffraction Pattern calculated from : " + text::rtrim(full) + "\n";
  text += "! Old wavelength: " + write_F(old_w, 10, 5) + " \xC3\x85\n";
  text += "! New wavelength: " + write_F(new_w, 10, 5) + " \xC3\x85\n";
  Pattern p;
  p.longueur_d_onde = new_w;
  for (int j = 0; j < src.nombre_de_points; ++j) {
    // X is the full diffraction angle in degrees, so dividing by 360 halves it on the way to
    // radians. Bragg's law keeps sine over wavelength constant: 60 degrees at 1.0 has sine 0.5,
    // which at 1.2 becomes 0.6, an angle of about 73.74 degrees.
    const float s = static_cast<float>(std::sin(src.X[j] * M_PI / 360.0) * new_w / old_w);
    // A sine of 1 or more has no angle, so the point is dropped and the new pattern may be
    // shorter: 90 degrees with the wavelength doubled would need 1.41.
    if (!(s * s < 1.0f)) continue;
    // The arc sine, written through the arc tangent; the test above keeps the root from being
    // zero.
    const float t = static_cast<float>(2.0 * std::atan(s / std::sqrt(1.0 - double(s) * s)) * 180.0 / M_PI);
    text += write_F(t, 15, 5) + write_F(src.Y[j], 15, 5) + "\n";
    p.X.push_back(t), p.Y.push_back(src.Y[j]), p.sigY.push_back(0.0f);
  }
  std::string why;
  // The file is written before the counts change, so a failed write adds no pattern to the list.
  if (!cardomex_files::replace_text_file(out, text, &why)) {
    message(c, "! " + out + " can not be written: " + why, "Cardomex message: ");
    return;
  }
  c.nb_calculated_patterns = 0;
  c.nb_patterns = n;
  // Counted from the points kept, not taken from the source, as some may have been dropped.
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.file.format_number = 1;
  p.file.file_name = out;
  p.file.short_name = "new_wave_length";
  c.pat[n - 1] = p;
  c.nb_selected_patterns = n;
  message(c, out + " has been created ", "Cardomex message: ");
}

}  // namespace cardomex
