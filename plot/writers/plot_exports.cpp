// Pattern exports of the File menu: the free format of instrument code 0
// (on an equal step: the counts as read, or resampled by a cubic spline when
// the steps differ) and the XY format.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "kits/wkit/wkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Pattern_Files;

namespace {

// The name of a save selector, with `ending` when it holds no full stop.
bool save_name(const std::string& filter, const std::string& ending, const std::string& box_title,
               std::string& name) {
  name.clear();
  if (!wkit::WSelectFile(filter, wkit::SelectOption::Save, name, "Export Pattern File")) return false;
  name = text::rtrim(name);
  if (name.empty()) return false;
  if (name.find('.') == std::string::npos) name += ending;
  if (platform::file_exists(name) &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Stop, 2, "The file exist,\nDo you want overwrite it?",
                        box_title) != 1)
    return false;
  return true;
}

// The first selected profile (the first of all when none is).
const Diffraction_Pattern* exported_profile(const Plot_State& S) {
  if (S.nperfiles < 1) return nullptr;
  for (int i = 0; i < S.nperfiles && static_cast<std::size_t>(i) < S.Selection_Marks.size(); ++i)
    if (S.Selection_Marks[static_cast<std::size_t>(i)] == 1) return &S.ProfilePat[static_cast<std::size_t>(i)];
  return &S.ProfilePat.front();
}

}  // namespace

int Free_Format_Decimals(float largest) {
  const long m = std::lround(largest);
  if (m >= 0 && m <= 99) return 4;
  if (m >= 100 && m <= 999) return 3;
  if (m >= 1000 && m <= 9999) return 2;
  return 1;
}

namespace {

// Points no further than a hundredth of the step from an equal-step grid
// read back at their own places: their counts are written as read.
constexpr double Equal_Step_Tolerance = 0.01;

bool on_equal_steps(const Diffraction_Pattern& p, float x0, float step) {
  for (int l = 0; l < p.npts; ++l)
    if (std::fabs(static_cast<double>(p.x[static_cast<std::size_t>(l)]) - (x0 + static_cast<float>(l) * step)) >
        Equal_Step_Tolerance * std::fabs(static_cast<double>(step)))
      return false;
  return true;
}

// The intensities at x0 + l step by the cubic spline through the points.
// Counts near the largest real number would overflow the spline's sums into
// NaN: the spline is then made of y over a power of two near the largest |y|
// and scaled back (exactly).
bool resampled(const Diffraction_Pattern& p, float x0, float step, std::vector<float>& out) {
  const int n = p.npts;
  float largest_y = 0;
  for (int l = 0; l < n; ++l) largest_y = std::max(largest_y, std::fabs(p.y[static_cast<std::size_t>(l)]));
  const float scale = largest_y > 1.0e30f && std::isfinite(largest_y) ? std::ldexp(1.0f, std::ilogb(largest_y)) : 1.0f;
  std::vector<float> ys(p.y.begin(), p.y.begin() + n), y2;
  for (float& v : ys) v /= scale;
  TELK_Math_General::Second_Derivative(p.x, ys, n, y2);
  out.resize(static_cast<std::size_t>(n));
  for (int l = 0; l < n; ++l) {
    float v = 0;
    TELK_Math_General::Splint(p.x, ys, y2, n, x0 + static_cast<float>(l) * step, v);
    out[static_cast<std::size_t>(l)] = v * scale;
    // A value the format cannot hold (beyond the largest real): no file.
    if (!std::isfinite(out[static_cast<std::size_t>(l)])) return false;
  }
  return true;
}

}  // namespace

bool Write_Free_Format_Export(const Diffraction_Pattern& p, const std::string& name) {
  const int n = p.npts;
  // The profile's range on an equal step, in single precision as the file's
  // readers take it.
  const float x0 = p.x_min;
  const float step = (p.x_max - p.x_min) / static_cast<float>(n - 1);
  PF::Diffraction_Pattern out;
  out.title = text::latin1_from_utf8(p.title);
  out.scat_var = text::latin1_from_utf8(p.scat_var);
  out.npts = n;
  out.step = step;
  out.constant_step = true;
  out.x.resize(static_cast<std::size_t>(n));
  if (on_equal_steps(p, x0, step)) out.y.assign(p.y.begin(), p.y.begin() + n);
  else if (!resampled(p, x0, step, out.y)) return false;
  float largest = -INFINITY;
  for (int l = 0; l < n; ++l) {
    out.x[static_cast<std::size_t>(l)] = x0 + static_cast<float>(l) * step;
    largest = std::max(largest, out.y[static_cast<std::size_t>(l)]);
  }
  out.x.back() = p.x_max;  // the header ends at the profile's x maximum
  out.x_min = out.x.front(), out.x_max = out.x.back();
  PF::Write_Pattern_Free(name, out, nullptr, std::nullopt, std::nullopt, Free_Format_Decimals(largest));
  return !PF::ERR_Patt;
}

bool Write_Xys_Export(const Diffraction_Pattern& p, const std::string& name, float xmin, float xmax, float a,
                      float b, const std::string& xspace) {
  const std::string var = text::rtrim(text::strip(xspace).empty() ? p.scat_var : text::strip(xspace));
  const std::vector<std::string> header{"XYDATA",
                                        "TITLE: " + text::rtrim(p.title),
                                        "! File saved from Cardomex-2006",
                                        "! File name: " + name,
                                        "! Scattering variable: " + var,
                                        "! " + var + "     Intensity"};
  const auto n = static_cast<std::size_t>(std::max(p.npts, 0));
  // x keeps the decimals that hold its points apart (four for most steps);
  // a count too wide for its column is written wider, after a blank.
  const int d = PF::X_Decimals(std::span<const float>(p.x.data(), std::min(n, p.x.size())), xmin, xmax);
  const std::string format = "(F" + std::to_string(10 + d) + "." + std::to_string(d) + ",2X,2F16.4)";
  std::vector<std::vector<fortran_io::Value>> rows;
  for (std::size_t k = 0; k < n; ++k) {
    if (p.x[k] < xmin || p.x[k] > xmax) continue;
    const float s = k < p.sigma.size() ? p.sigma[k] : 0.0f;
    const float sd = p.sigma_is_variance ? std::sqrt(std::max(s, 0.0f)) : std::fabs(s);
    rows.push_back({fortran_io::Value{p.x[k]}, fortran_io::Value{p.y[k] - (a * p.x[k] + b)}, fortran_io::Value{sd}});
  }
  return PF::Write_Pattern_Columns(name, plot_files::latin1_lines(header), format, rows);
}

void Save_Free_Format_File(Plot_State& S) {
  const Diffraction_Pattern* p = exported_profile(S);
  if (!p) return;
  std::string name;
  if (!save_name("Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", ".dat", "Overwrite DAT file?", name)) return;
  if (p->npts < 2) {
    Error_Message(S, "Number of Points to Save was Wrong!");
    return;
  }
  if (!Write_Free_Format_Export(*p, name)) Error_Message(S, "Unable to write Free Format Pattern File!");
}

void Save_Xys_File(Plot_State& S) {
  const Diffraction_Pattern* p = exported_profile(S);
  if (!p) return;
  if (!wkit::WDialogLoad(Xys_Dialog::Id)) return;
  wkit::WDialogPutReal(Xys_Dialog::X_Min, p->x_min);
  wkit::WDialogPutReal(Xys_Dialog::X_Max, p->x_max);
  wkit::WDialogPutReal(Xys_Dialog::Slope, 0.0);
  wkit::WDialogPutReal(Xys_Dialog::Offset, 0.0);
  // The limits as the fields show them: a field left so keeps the whole
  // range, since the shown decimals may cut off an end point.
  double shown_min = p->x_min, shown_max = p->x_max;
  wkit::WDialogGetReal(Xys_Dialog::X_Min, shown_min);
  wkit::WDialogGetReal(Xys_Dialog::X_Max, shown_max);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  double xmin = p->x_min, xmax = p->x_max, a = 0, b = 0;
  const bool ok = wkit::dialog_exit_button() == Ok_Button;
  if (ok) {
    wkit::WDialogGetReal(Xys_Dialog::X_Min, xmin);
    wkit::WDialogGetReal(Xys_Dialog::X_Max, xmax);
    if (xmin == shown_min) xmin = -std::numeric_limits<double>::max();
    if (xmax == shown_max) xmax = std::numeric_limits<double>::max();
    wkit::WDialogGetReal(Xys_Dialog::Slope, a);
    wkit::WDialogGetReal(Xys_Dialog::Offset, b);
  }
  wkit::WDialogUnload(Xys_Dialog::Id);
  if (!ok) return;
  std::string name;
  if (!save_name("XY Pattern File Format (*.xys)|*.xys|", ".xys", "Overwrite XY file?", name)) return;
  auto limit = [](double v) {
    return static_cast<float>(std::clamp(v, double(-std::numeric_limits<float>::max()),
                                         double(std::numeric_limits<float>::max())));
  };
  if (!Write_Xys_Export(*p, name, limit(xmin), limit(xmax), static_cast<float>(a), static_cast<float>(b),
                        Present_Xspace(S)))
    Error_Message(S, "Unable to write XY Pattern File!");
}

}  // namespace cardomex
