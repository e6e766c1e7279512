// Adding powder numors into one observed pattern: cell sums for the
// position-sensitive layouts (PL2, PL5), spline averages on a common grid
// for the moving detector rows and banks (PL1, PL4).
#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

// Entry i is the cell, counted from 1, that supplies point i of the pattern. Numor_To_Pattern
// reads it when calibrated positions or the calibrated order are in use, and it must then cover
// all points.
std::vector<int> Calib_Cell_Order;

namespace {

using detail::set_error;
namespace MG = TELK_Math_General;

// Returns indices from 0 in list order. The loop stops at the shortest of N, the list and the
// flags, so an N that is too large reads nothing beyond the end and numors without a flag count as
// inactive.
std::vector<int> active_list(int N, const std::vector<bool>& Active, std::size_t size) {
  std::vector<int> a;
  for (int i = 0; i < N && static_cast<std::size_t>(i) < size && static_cast<std::size_t>(i) < Active.size(); ++i)
    if (Active[static_cast<std::size_t>(i)]) a.push_back(i);
  return a;
}

// Records the error and returns false through the comma operator, so a caller needs just one test
// to leave early.
bool check_list(int N, const std::vector<int>& act) {
  if (N < 1) return set_error(" Number of Numors in the List was zero!"), false;
  if (act.empty()) return set_error(" Number of active Numors in the List was zero!"), false;
  return true;
}

std::string pattern_title(const Powder_Numor_Type& n) {
  return text::rtrim(n.Title) + ", Instr: " + text::rtrim(n.Instrm) + ", Header:" + text::rtrim(n.Header);
}

// With no points the limits keep their start values, which leaves y_min above y_max.
void y_limits(Diffraction_Pattern& p) {
  p.y_min = std::numeric_limits<float>::max();
  p.y_max = -std::numeric_limits<float>::max();
  for (float v : p.y) {
    p.y_min = std::min(p.y_min, v);
    p.y_max = std::max(p.y_max, v);
  }
}

// One detector curve of one numor: the kept points and their spline.
struct Curve {
  std::vector<float> all_x;      // every point, for the interval search
  // After keep the x values increase and x and y have equal length. y2, the second derivatives of
  // the spline, is filled later by average_on_grid.
  std::vector<float> x, y, y2;   // kept points
  float weight = 1.0f;           // variance weight of a contribution
  std::vector<float> effic;      // per point of all_x (1 without calibration)
  std::vector<bool> active;      // per point of all_x
};

// Steps shared by the spline averages: grid, interpolation, final fields.
void average_on_grid(std::vector<std::vector<Curve>>& curves, float step, float xmin, float xmax,
                     const std::vector<int>* only, Diffraction_Pattern& Pat, bool grid_by_eight) {
  // The callers start xmin at 1e10 and xmax at -1e10, so the pair is still inverted when no curve
  // kept a point.
  if (xmax < xmin) return;  // no cell took part: no points
  // The derivatives depend on the curve alone, so they are computed once here and reused for all
  // grid points.
  for (auto& per : curves)
    for (auto& c : per)
      if (!c.x.empty()) MG::Second_Derivative(c.x, c.y, static_cast<int>(c.x.size()), c.y2);
  // Both ends belong to the grid: a range of 7.875 at 0.125 gives 63 intervals and 64 points.
  // Rounding to the nearest integer keeps a small float error from dropping the last one.
  const int npts = grid_by_eight ? static_cast<int>(fortran_io::nint((xmax - xmin) * 8.0)) + 1
                                 : static_cast<int>(fortran_io::nint((xmax - xmin) / step)) + 1;
  Allocate_Diffraction_Pattern(Pat, npts);
  for (int j = 0; j < npts; ++j) {
    // Each position is computed from its index, not by repeated addition, so rounding errors do
    // not pile up along the grid.
    const float x = static_cast<float>(j) * step + xmin;
    Pat.x[static_cast<std::size_t>(j)] = x;
    float y = 0.0f, s = 0.0f;
    int m = 0;
    for (std::size_t b = 0; b < curves.size(); ++b) {
      // The list holds bank indices from 0. The grid still spans the range passed in, so points
      // that the chosen bank does not reach end up without contributions.
      if (only && std::find(only->begin(), only->end(), static_cast<int>(b)) == only->end()) continue;
      for (const auto& c : curves[b]) {
        // Outside its kept points a curve does not contribute, because a spline is unreliable
        // beyond its ends.
        if (c.x.empty() || x < c.x.front() || x > c.x.back()) continue;
        // The search runs over all points, not just the kept ones, and returns an interval counted
        // from 1. If the point opening that interval is inactive the curve is skipped, otherwise
        // the spline would bridge the gap left by a dead cell.
        const int k = MG::Locate_R(c.all_x, static_cast<int>(c.all_x.size()), x);
        if (k < 1 || k > static_cast<int>(c.all_x.size()) || !c.active[static_cast<std::size_t>(k - 1)]) continue;
        float v = 0.0f;
        MG::Splint(c.x, c.y, c.y2, static_cast<int>(c.x.size()), x, v);
        y += v;
        // With v = N f / e for N counts, the variance N (f / e)^2 equals v f / e, where f is the
        // weight. For N = 100, f = 2 and e = 0.5, v is 400 and the term is 2 / 0.5 * 400 = 1600.
        s += c.weight / std::fabs(c.effic[static_cast<std::size_t>(k - 1)]) * v;
        ++m;
      }
    }
    // The mean divides by m and its variance by m squared: two contributions of 100 with variance
    // 100 each give 100 and 200 / 4 = 50. Sigma thus holds a variance, and fabs covers a spline
    // that dips below zero.
    if (m > 0) {
      Pat.y[static_cast<std::size_t>(j)] = y / static_cast<float>(m);
      Pat.sigma[static_cast<std::size_t>(j)] = std::fabs(s) / static_cast<float>(m * m);
    } else {
      // A grid point nobody reached gets a variance of 1, which keeps 1 / sigma finite. The zero
      // in contributions tells it from a measured zero.
      Pat.y[static_cast<std::size_t>(j)] = 0.0f;
      Pat.sigma[static_cast<std::size_t>(j)] = 1.0f;
    }
    Pat.contributions[static_cast<std::size_t>(j)] = m;
  }
}

void final_fields(const Powder_Numor_Type& first, const std::string& word, float g, float T, float xmin, float xmax,
                  float step, Diffraction_Pattern& Pat) {
  // The monitor field takes the value the counts were normalised to, which is a counting time when
  // the caller gave a negative Norm.
  Pat.monitor = g;
  Pat.instrument = word;
  Pat.counting_time = T;
  Pat.x_min = xmin;
  Pat.x_max = xmax;
  Pat.step = step;
  // The limits are read from y, so the averaging has to be finished before this function is
  // called.
  y_limits(Pat);
  Pat.title = pattern_title(first);
  Pat.diffraction_kind = "neutrons_cw";
  Pat.scat_var = "2theta";
  Pat.t_setting = first.Conditions[0];
  Pat.t_sample = first.Conditions[2];
  Pat.wavelengths[0] = first.Wave;
}

// Keeps the active points of a curve in increasing 2theta.
void keep(Curve& c, const std::vector<float>& y) {
  // The interval search and the spline need increasing x. When the ends are in falling order, x,
  // efficiency, flags and a copy of y are reversed together so that an index still means the same
  // cell, and the second pass then goes straight to the loop. Just the two ends are compared, so
  // the points must already be monotonic.
  if (c.all_x.size() > 1 && c.all_x.front() > c.all_x.back()) {
    std::reverse(c.all_x.begin(), c.all_x.end());
    std::vector<float> r(y.rbegin(), y.rend());
    std::reverse(c.effic.begin(), c.effic.end());
    std::reverse(c.active.begin(), c.active.end());
    return keep(c, r);
  }
  // Inactive points are left out of x and y but stay in all_x, where average_on_grid needs them to
  // recognise gaps.
  for (std::size_t i = 0; i < c.all_x.size(); ++i)
    if (c.active[i]) {
      c.x.push_back(c.all_x[i]);
      c.y.push_back(y[i]);
    }
}

}  // namespace

void Sum_Numors(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                Powder_Numor_Type& Sum, const Calibration_Detector_Type* Cal) {
  // The result is cleared before the checks, and all checks come before the first addition, so an
  // error never leaves a partial sum.
  Init_Powder_Numor(Sum);
  Init_Err_Instrument_Data();
  if (N < 1) return set_error(" Number of Numors in the List was zero!");
  const auto act = active_list(N, Active, Num.size());
  if (act.empty()) return set_error(" Number of active Numors in the List was zero!");
  const auto& first = Num[static_cast<std::size_t>(act[0])];
  for (int i : act) {
    // The comparison is with the first active numor, not between all pairs. Against 2.40 a
    // wavelength of 2.45 passes and 2.55 is refused.
    if (std::fabs(Num[static_cast<std::size_t>(i)].Wave - first.Wave) > 0.1f)
      return set_error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
    if (std::fabs(Num[static_cast<std::size_t>(i)].Scans[0] - first.Scans[0]) > 0.1f)
      return set_error("Impossible to add the numors selected. Not all Numors have the same initial Angle!");
  }
  // The first active numor sets the number of cells. A longer one is accepted and its extra cells
  // are ignored, a shorter one is refused.
  const int cells = first.Counts.rows();
  for (int i : act) {
    const auto& n = Num[static_cast<std::size_t>(i)];
    if (n.Counts.rows() < cells || n.Counts.cols() < 1)
      return set_error("Impossible to add the numors selected. Numor " + std::to_string(n.Numor) + " has " +
                       std::to_string(n.Counts.rows()) + " cells, the first " + std::to_string(cells));
  }
  // For this layout the efficiencies lie in row 0 with one column per cell, unlike the cell by
  // bank table of Add_Numors_PL4.
  if (Cal && cells > 0 && (Cal->Effic.rows() < 1 || Cal->Effic.cols() < cells))
    return set_error("Impossible to add the numors selected. The calibration has fewer cells than the numors");
  // The copy brings the title, angles and conditions of the first numor. Its counts and totals
  // must then be zeroed, since the loop below adds that numor again.
  Sum = first;
  Sum.Counts.assign(first.Counts.rows(), first.Counts.cols(), 0.0f);
  Sum.Monitor = Sum.Time = 0.0f;
  for (int i : act) {
    const auto& n = Num[static_cast<std::size_t>(i)];
    Sum.Monitor += n.Monitor;
    Sum.Time += n.Time;
    // Just the first column is summed. An efficiency of 0.8 turns 100 counts into 125.
    for (int k = 0; k < cells; ++k) Sum.Counts(k, 0) += Cal ? n.Counts(k, 0) / Cal->Effic(0, k) : n.Counts(k, 0);
  }
}

void Numor_To_Pattern(const Powder_Numor_Type& Sum, Diffraction_Pattern& Pat, const float* Norm,
                      const Calibration_Detector_Type* Cal, bool Use_Cal_Positions, bool Use_Cal_Order) {
  Pat = Diffraction_Pattern{};
  // The smaller of the stated pixel number and the stored rows is used, and a numor without
  // columns gives no points.
  const int npts = std::min(Sum.Num_Pixels, Sum.Counts.cols() > 0 ? Sum.Counts.rows() : 0);
  const float s = Sum.Scans[0], d = Sum.Scans[1];
  const bool order = Cal && (Use_Cal_Positions || Use_Cal_Order);
  if (order && static_cast<int>(Calib_Cell_Order.size()) < npts)
    return set_error("The cell order of the calibration does not cover the numor");
  float f = 1.0f;
  // A Norm of zero or more refers to the monitor and a negative one to the counting time. The
  // divisor is checked here, before any point is allocated.
  if (Norm) {
    const float K = *Norm;
    if (K >= 0 && Sum.Monitor == 0.0f) return set_error("Impossible to normalise: the monitor of the numors is zero");
    if (K < 0 && Sum.Time == 0.0f) return set_error("Impossible to normalise: the counting time of the numors is zero");
  }
  if (npts >= 1) Allocate_Diffraction_Pattern(Pat, npts);
  for (int i = 0; i < npts; ++i) {
    // Cells are counted from 1 to match the calibration order, so reads of the counts subtract 1.
    int c = i + 1;
    if (order) c = Calib_Cell_Order[static_cast<std::size_t>(i)];
    if (c < 1 || c > Sum.Counts.rows()) return set_error("Cell " + std::to_string(c) + " of the calibration order is not in the numor");
    const float y = Sum.Counts(c - 1, 0);
    // Without calibrated positions the points are equidistant: a start of 10 and a step of 0.05
    // put point 20 at 11.
    float x = s + static_cast<float>(i) * d;
    if (Cal && Use_Cal_Positions) {
      if (c > static_cast<int>(Cal->PosX.size())) return set_error("The calibration has no position for cell " + std::to_string(c));
      // The position is looked up by cell number, not by point number, and is relative to the
      // starting angle of the numor.
      x = Cal->PosX[static_cast<std::size_t>(c - 1)] + s;
    }
    Pat.x[static_cast<std::size_t>(i)] = x;
    Pat.y[static_cast<std::size_t>(i)] = y;
    // The variance is set equal to the summed value, as for counting statistics. Sigma is a
    // variance here too.
    Pat.sigma[static_cast<std::size_t>(i)] = y;
    Pat.contributions[static_cast<std::size_t>(i)] = 1;
  }
  Pat.npts = std::max(npts, 0);
  Pat.title = pattern_title(Sum);
  Pat.diffraction_kind = "neutrons_cw";
  Pat.scat_var = "2theta";
  Pat.instrument = Sum.Instrm;
  Pat.monitor = Sum.Monitor;
  Pat.counting_time = Sum.Time;
  Pat.x_min = s;
  Pat.x_max = npts >= 1 ? Pat.x[static_cast<std::size_t>(npts - 1)] : s;
  Pat.step = d;
  Pat.t_setting = Sum.Conditions[0];
  Pat.t_sample = Sum.Conditions[2];
  Pat.wavelengths[0] = Sum.Wave;
  Pat.norm_monitor = Sum.Monitor;
  if (Norm) {
    const float K = *Norm;
    if (K >= 0) {
      // Scaling by f multiplies the variance by f squared. For K = 1000 and a monitor of 500, f is
      // 2, so y = 100 with variance 100 becomes 200 with 400.
      Pat.norm_monitor = K;
      f = K / Sum.Monitor;
    } else {
      // For K = -60 and a counting time of 120, f is 0.5 and the monitor is halved along with the
      // counts.
      f = std::fabs(K) / Sum.Time;
      Pat.norm_monitor = Sum.Monitor * f;
    }
    for (int i = 0; i < npts; ++i) {
      Pat.y[static_cast<std::size_t>(i)] *= f;
      Pat.sigma[static_cast<std::size_t>(i)] *= f * f;
    }
  }
  // Taken after the scaling, so that the limits match the normalised values.
  y_limits(Pat);
}

void Add_Numors_PL4(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                    Diffraction_Pattern& Pat, const float* Norm, const int* Bank,
                    const Calibration_Detector_Type* Cal) {
  Pat = Diffraction_Pattern{};
  Init_Err_Instrument_Data();
  const auto act = active_list(N, Active, Num.size());
  if (!check_list(N, act)) return;
  if (Cal && (Cal->Effic.rows() < 64 || Cal->Effic.cols() < 9 || Cal->PosX.size() < 9))
    return set_error("The calibration does not describe nine banks of 64 cells");
  const auto& first = Num[static_cast<std::size_t>(act[0])];
  // A negative Norm normalises to the counting time |Norm|.
  const bool by_time = Norm && *Norm < 0.0f;
  // Without Norm, the other numors are scaled to the monitor of the first active one.
  const float g = Norm ? std::fabs(*Norm) : first.Monitor;
  float T = 0.0f, xmin = 1.0e10f, xmax = -1.0e10f;
  std::vector<std::vector<Curve>> curves(9);
  for (int i : act) {
    const auto& n = Num[static_cast<std::size_t>(i)];
    // Row 2 of the frame values holds the angle, hence the three rows, and the first frame alone
    // is used.
    if (n.Counts.rows() < 64 || n.Counts.cols() < 9 || n.Per_Frame_Values.rows() < 3 || n.Per_Frame_Values.cols() < 1)
      return set_error("Numor " + std::to_string(n.Numor) + " does not hold nine banks of 64 cells");
    const float base = by_time ? n.Time : n.Monitor;
    if (base == 0.0f)
      return set_error(std::string("Impossible to normalise: the ") + (by_time ? "counting time" : "monitor") +
                       " of numor " + std::to_string(n.Numor) + " is zero");
    const float R = n.Per_Frame_Values(2, 0);
    T += n.Time;
    for (int b = 0; b < 9; ++b) {
      Curve c;
      std::vector<float> y;
      c.weight = g / base;
      for (int k = 0; k < 64; ++k) {
        // Cells are 0.125 apart and banks 15. Cell 8 of bank 2 at R = 1 lies at 1 + 30 + 1 = 32. A
        // bank spans 7.875, so the gap to the next one is filled by numors taken at other angles.
        c.all_x.push_back(static_cast<float>(k) * 0.125f + static_cast<float>(b) * 15.0f + R + (Cal ? Cal->PosX[static_cast<std::size_t>(b)] : 0.0f));
        const float e = Cal ? Cal->Effic(k, b) : 1.0f;
        // For 50 counts, g = 1000, a base of 500 and an efficiency of 0.5 the value is 200.
        y.push_back(n.Counts(k, b) * g / base / e);
        c.effic.push_back(e);
        c.active.push_back(Cal ? static_cast<bool>(Cal->Active(k, b)) : true);
      }
      keep(c, y);
      // A bank with all its cells inactive has no kept points, and front and back would then be
      // invalid. The limits are read before the curve is moved into the list.
      if (!c.x.empty()) {
        xmin = std::min(xmin, c.x.front());
        xmax = std::max(xmax, c.x.back());
      }
      curves[static_cast<std::size_t>(b)].push_back(std::move(c));
    }
  }
  std::vector<int> only;
  // The caller counts banks from 1, the averaging from 0.
  if (Bank) only.push_back(*Bank - 1);
  average_on_grid(curves, 0.125f, xmin, xmax, Bank ? &only : nullptr, Pat, true);
  // With no kept point the inverted start values would otherwise reach the pattern as its limits.
  if (xmax < xmin) xmin = xmax = 0.0f;
  final_fields(first, Instrm_Word("PL4"), g, T, xmin, xmax, 0.125f, Pat);
}

void Add_Numors_PL1(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                    Diffraction_Pattern& Pat, const float* Norm, const Calibration_Detector_Type* Cal) {
  Pat = Diffraction_Pattern{};
  Init_Err_Instrument_Data();
  const auto act = active_list(N, Active, Num.size());
  if (!check_list(N, act)) return;
  const auto& first = Num[static_cast<std::size_t>(act[0])];
  // The grid step is the distance between the first two frames of this numor. Equal angles would
  // give a step of zero, by which the averaging divides.
  if (first.Per_Frame_Values.rows() < 3 || first.Per_Frame_Values.cols() < 2 ||
      first.Per_Frame_Values(2, 0) == first.Per_Frame_Values(2, 1))
    return set_error("Numor " + std::to_string(first.Numor) + " needs two frames at two angles to give a step");
  const bool by_time = Norm && *Norm < 0.0f;
  // In the frame values row 0 is the counting time, row 1 the monitor and row 2 the angle. Without
  // Norm the monitor of the very first frame is the reference.
  const float g = Norm ? std::fabs(*Norm) : first.Per_Frame_Values(1, 0);
  const float step = std::fabs(first.Per_Frame_Values(2, 0) - first.Per_Frame_Values(2, 1));
  float T = 0.0f, xmin = 1.0e10f, xmax = -1.0e10f;
  // There is a single group, and it collects one curve per detector and numor.
  std::vector<std::vector<Curve>> curves(1);
  for (int i : act) {
    const auto& n = Num[static_cast<std::size_t>(i)];
    T += n.Time;
    const int D = n.Counts.rows(), F = std::min(n.Counts.cols(), n.Per_Frame_Values.cols());
    // A numor without frames or without the three rows is passed over and raises no error, unlike
    // in Add_Numors_PL4.
    if (F < 1 || n.Per_Frame_Values.rows() < 3) continue;
    if (Cal && (Cal->PosX.size() < static_cast<std::size_t>(D) || Cal->Effic.cols() < D || Cal->Effic.rows() < 1))
      return set_error("The calibration has fewer detectors than numor " + std::to_string(n.Numor));
    for (int d = 1; d <= D; ++d) {
      Curve c;
      std::vector<float> y;
      const float e = Cal ? Cal->Effic(0, D - d) : 1.0f;
      const bool on = Cal ? static_cast<bool>(Cal->Active(0, d - 1)) : true;
      c.weight = 1.0f;
      for (int f = 0; f < F; ++f) {
        // Normalisation goes frame by frame here, so a single frame with a zero divisor refuses
        // the whole addition.
        const float a = n.Per_Frame_Values(2, f), mon = n.Per_Frame_Values(by_time ? 0 : 1, f);
        if (mon == 0.0f)
          return set_error("Impossible to normalise: frame " + std::to_string(f + 1) + " of numor " +
                           std::to_string(n.Numor) + (by_time ? " has a zero counting time" : " has a zero monitor"));
        // Detectors sit 6 degrees apart towards lower angles: with the first at 120 the third is
        // at 108.
        float x = a - 6.0f * static_cast<float>(d - 1);
        // The first position is an offset shared by all detectors, and those from the second on
        // add their own. With 0.1 and -12.05 the third detector at a = 120 lies at 108.05.
        if (Cal) x = a + Cal->PosX[0] + (d >= 2 ? Cal->PosX[static_cast<std::size_t>(d - 1)] : 0.0f);
        c.all_x.push_back(x);
        y.push_back(n.Counts(d - 1, f) * g / mon / e);
        c.effic.push_back(e);
        c.active.push_back(on);
      }
      keep(c, y);
      if (!c.x.empty()) {
        xmin = std::min(xmin, c.x.front());
        xmax = std::max(xmax, c.x.back());
      }
      curves[0].push_back(std::move(c));
    }
  }
  average_on_grid(curves, step, xmin, xmax, nullptr, Pat, false);
  if (xmax < xmin) xmin = xmax = 0.0f;
  final_fields(first, Instrm_Word("PL1"), g, T, xmin, xmax, step, Pat);
}

void Add_Numors(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                Diffraction_Pattern& Pat, const Add_Options& opt) {
  Pat = Diffraction_Pattern{};
  Init_Err_Instrument_Data();
  const auto act = active_list(N, Active, Num.size());
  if (!check_list(N, act)) return;
  const auto& first = Num[static_cast<std::size_t>(act[0])];
  // The name is compared without leading blanks, in capitals and by at most four characters, so "
  // abcdef" becomes "ABCD".
  const std::string word = text::rtrim(text::upper(text::ltrim(first.Instrm)).substr(0, 4));
  if (word.empty()) return set_error(" The Instrument name for the first active numor was empty!");
  if (word == Instrm_Word("PL2") || word == Instrm_Word("PL5")) {
    Powder_Numor_Type sum;
    Sum_Numors(Num, N, Active, sum, opt.Cal);
    // A failed sum is still converted (an empty pattern); its message stays.
    const bool sum_failed = Err_Instrument_Data;
    // The conversion can report an error of its own on the empty sum, for instance a zero monitor,
    // so the original message is saved first and put back afterwards.
    const std::string sum_message = Err_Instrument_Data_Mess;
    // Calibrated positions take precedence over the bare order, and without a calibration both
    // options are off whatever the caller set.
    Numor_To_Pattern(sum, Pat, opt.Norm, opt.Cal, opt.Cal && opt.Use_Cal_Positions,
                     opt.Cal && !opt.Use_Cal_Positions && opt.Use_Cal_Order);
    if (sum_failed) {
      Err_Instrument_Data = true;
      Err_Instrument_Data_Mess = sum_message;
    }
  } else if (word == Instrm_Word("PL1")) {
    Add_Numors_PL1(Num, N, Active, Pat, opt.Norm, opt.Cal);
  } else if (word == Instrm_Word("PL4")) {
    Add_Numors_PL4(Num, N, Active, Pat, opt.Norm, opt.Bank, opt.Cal);
  }
  // The two numbers are those of the first and last active numors in list order, not the smallest
  // and largest.
  const std::string suffix = " Numors added from " + fortran_io::write_I(first.Numor, 7) + " to " +
                             fortran_io::write_I(Num[static_cast<std::size_t>(act.back())].Numor, 7);
  // An empty title leaves a leading blank in front of the suffix, which the outer strip removes.
  Pat.title = text::strip(text::rtrim(Pat.title) + " " + text::strip(suffix));
}

}  // namespace TELK_Instrument_Data
