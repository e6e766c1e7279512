// The detector image of the instrument of 128 tubes of 128 vertical cells:
// frames of each numor normalised and placed on a regular 2theta grid, the
// image file, then the central band of cells integrated, corrected for the
// curvature of the Debye-Scherrer cones, into a powder pattern.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

namespace TELK_Yelbrick {

namespace ID = TELK_Instrument_Data;
namespace PF = TELK_Pattern_Files;
namespace MG = TELK_Math_General;
using fortran_io::nint;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

constexpr int kTubes = 128;
constexpr int kCells = 128;
constexpr std::size_t kFrameCells = static_cast<std::size_t>(kTubes) * kCells;

void fail(const std::string& m) {
  ID::Err_Instrument_Data = true;
  ID::Err_Instrument_Data_Mess = m.substr(0, 150);
}

std::string six(int n) { return write_I(n, 6, 6); }

// Work arrays of one call.  Cells and tubes are 0-based here; grid points
// keep their 1-based numbers only where Locate_Rb returns them.
struct Image_Work {
  std::vector<float> eff;  // (cell, tube), cell fastest
  std::vector<bool> on;
  std::vector<int> act;    // list index of each active numor
  std::vector<std::vector<bool>> frame_ok;  // frames with a monitor (a counting time)
  int nf_max = 0, npts = 0, step_mdeg = 0;
  // The monitor, or with by_time the counting time, every frame is normalised to.
  float norm_to = 1.0f, tth_max = 0.0f, grid_step = 0.0f;
  bool by_time = false;
  // Cell fastest, so that the binning runs along the cells of one tube.
  std::vector<float> frame_image;  // (cell, tube, frame, active numor)
  std::vector<float> frame_tth;    // (frame, tube, active numor)
  std::vector<float> tth_grid, image, image_var;  // image: (cell, grid point)
  std::vector<int> hits;
  std::size_t fi(int f, int c, int d, int a) const {
    return ((static_cast<std::size_t>(a) * static_cast<std::size_t>(nf_max) + static_cast<std::size_t>(f)) * kTubes +
            static_cast<std::size_t>(d)) *
               kCells +
           static_cast<std::size_t>(c);
  }
  std::size_t ft(int f, int d, int a) const {
    return (static_cast<std::size_t>(a) * kTubes + static_cast<std::size_t>(d)) * static_cast<std::size_t>(nf_max) +
           static_cast<std::size_t>(f);
  }
};

float monitor_of(const ID::Powder_Numor_Type& n, int f) { return n.Per_Frame_Values(1, f); }
// What frame f is normalised by: its monitor, or its counting time (row 1).
float norm_of(const Image_Work& w, const ID::Powder_Numor_Type& n, int f) {
  return w.by_time ? n.Per_Frame_Values(0, f) : monitor_of(n, f);
}
float angle_of(const ID::Powder_Numor_Type& n, int f) { return n.Per_Frame_Values(3, f); }

// The efficiencies and flags of this call: the calibration's, else the
// initial tables.  Active cells of efficiency 0 are left out.
void set_tables(Retrieval_Run& run, Image_Work& w, const ID::Calibration_Detector_Type* cal) {
  w.eff.assign(kFrameCells, 1.0f);
  w.on.assign(kFrameCells, true);
  if (!cal) return;
  int dropped = 0;
  for (int d = 0; d < kTubes; ++d)
    for (int c = 0; c < kCells; ++c) {
      const std::size_t q = static_cast<std::size_t>(d) * kCells + static_cast<std::size_t>(c);
      const bool inside = c < cal->Effic.rows() && d < cal->Effic.cols();
      w.eff[q] = inside ? cal->Effic(c, d) : 1.0f;
      w.on[q] = inside && c < cal->Active.rows() && d < cal->Active.cols() ? cal->Active(c, d) : false;
      if (w.on[q] && w.eff[q] == 0.0f) {
        w.on[q] = false;
        ++dropped;
        run.note(" => Cell " + std::to_string(c + 1) + " of tube " + std::to_string(d + 1) +
                 " has efficiency 0: left out");
      }
    }
  if (dropped > 0)
    run.note(" => " + std::to_string(dropped) + " active cells of efficiency 0 take no part in the image");
}

// The active numors, the monitor to normalise to, the frames that count.
bool survey_numors(Retrieval_Run& run, Image_Work& w, const std::vector<ID::Powder_Numor_Type>& num, int k,
                   const std::vector<bool>& active, const float* norm) {
  w.by_time = norm && *norm < 0.0f;
  w.norm_to = norm ? std::fabs(*norm) : 1.0f;
  bool monitor_set = norm != nullptr;
  const std::string what = w.by_time ? "counting time" : "monitor";
  for (int i = 0; i < k && i < static_cast<int>(active.size()) && i < static_cast<int>(num.size()); ++i) {
    if (!active[static_cast<std::size_t>(i)]) continue;
    const auto& n = num[static_cast<std::size_t>(i)];
    const int nf = std::min(n.Num_Frames, n.Per_Frame_Values.cols());
    if (n.Per_Frame_Values.rows() < 4 || n.Counts.rows() < static_cast<int>(kFrameCells) || n.Counts.cols() < nf) {
      fail(" The Numor " + six(n.Numor) + " does not hold 128 tubes of 128 cells in each frame");
      return false;
    }
    float travel = 0.0f;
    for (int f = 0; f + 1 < nf; ++f) travel += std::fabs(angle_of(n, f + 1) - angle_of(n, f));
    if (travel > 1.25f) {
      fail(" The number of frames and step for each frame are incompatible with this routine!");
      return false;
    }
    std::vector<bool> ok(static_cast<std::size_t>(nf), true);
    for (int f = 0; f < nf; ++f) {
      const float m = norm_of(w, n, f);
      if (!(m > 0.0f)) {
        ok[static_cast<std::size_t>(f)] = false;
        run.note(" => Numor " + six(n.Numor) + ", frame " + std::to_string(f + 1) + ": zero " + what + ", left out");
      } else if (!monitor_set) {
        w.norm_to = m;  // the first frame with a monitor
        monitor_set = true;
      }
    }
    w.act.push_back(i);
    w.frame_ok.push_back(std::move(ok));
    w.nf_max = std::max(w.nf_max, nf);
  }
  if (w.nf_max == 0) {
    fail(" The active Numors hold no frames: no image");
    return false;
  }
  if (!monitor_set) {
    fail(" Every frame of the active Numors has a zero " + what + "!");
    return false;
  }
  return true;
}

// Frame images and the 2theta of every tube at every frame.
void frame_images(Image_Work& w, const std::vector<ID::Powder_Numor_Type>& num,
                  const ID::Calibration_Detector_Type* cal) {
  const std::size_t n_act = w.act.size();
  w.frame_image.assign(static_cast<std::size_t>(w.nf_max) * kFrameCells * n_act, 0.0f);
  w.frame_tth.assign(static_cast<std::size_t>(w.nf_max) * kTubes * n_act, 0.0f);
  for (std::size_t a = 0; a < n_act; ++a) {
    const auto& n = num[static_cast<std::size_t>(w.act[a])];
    const int ai = static_cast<int>(a);
    const int nf = static_cast<int>(w.frame_ok[a].size());
    for (int f = 0; f < nf; ++f) {
      const float t0 = angle_of(n, f);
      for (int d = 0; d < kTubes; ++d) {
        const bool offset = cal && d < static_cast<int>(cal->PosX.size());
        w.frame_tth[w.ft(f, d, ai)] = offset ? t0 + cal->PosX[static_cast<std::size_t>(d)] : t0 - 1.25f * d;
      }
      if (!w.frame_ok[a][static_cast<std::size_t>(f)]) continue;
      const float s = w.norm_to / norm_of(w, n, f);
      for (int d = 0; d < kTubes; ++d)
        for (int m = 0; m < kCells; ++m) {
          const int c = d % 2 == 0 ? m : kCells - 1 - m;  // even tubes (odd 0-based) read backwards
          const float e = w.eff[static_cast<std::size_t>(d) * kCells + static_cast<std::size_t>(c)];
          if (e == 0.0f) continue;
          w.frame_image[w.fi(f, c, d, ai)] = n.Counts(d * kCells + m, f) * s / e;
        }
    }
  }
}

// The grid from 0.05 degrees; false when it would be empty.
bool make_grid(Image_Work& w) {
  w.tth_max = -std::numeric_limits<float>::max();
  for (std::size_t a = 0; a < w.act.size(); ++a)
    for (int f = 0; f < static_cast<int>(w.frame_ok[a].size()); ++f)
      for (int d = 0; d < kTubes; ++d) w.tth_max = std::max(w.tth_max, w.frame_tth[w.ft(f, d, static_cast<int>(a))]);
  w.npts = kCells * w.nf_max;
  w.step_mdeg = static_cast<int>(nint(1000.0 * w.tth_max / (w.npts - 1)));
  if (w.step_mdeg < 1) {
    fail(" The 2theta grid is empty: largest 2theta " + write_F(w.tth_max, 10, 3) + " over " +
         std::to_string(w.npts) + " points");
    return false;
  }
  w.grid_step = static_cast<float>(w.step_mdeg) * 0.001f;
  w.tth_grid.resize(static_cast<std::size_t>(w.npts));
  for (int j = 0; j < w.npts; ++j)
    w.tth_grid[static_cast<std::size_t>(j)] = static_cast<float>(50 + j * w.step_mdeg) * 0.001f;
  return true;
}

// Binning on the grid, off-grid values dropped, then the
// normalisation by the number of cells that take part.
void bin_frames(Retrieval_Run& run, Image_Work& w, const std::vector<bool>& excl_det) {
  const std::size_t np = static_cast<std::size_t>(w.npts);
  w.image.assign(np * kCells, 0.0f);
  w.image_var.assign(np * kCells, 0.0f);
  w.hits.assign(np, 0);
  const std::span<const float> grid(w.tth_grid);
  // Below the first point, or a step or more above the last, a value has no
  // grid point; within the last step it belongs to the last point.
  const float lo = grid.front(), hi = grid.back() + w.grid_step;
  long long off_grid = 0;
  // The grid point and the interpolation of a tube at a frame serve all its
  // cells; each image cell still gathers its values in numor, tube, frame order.
  for (std::size_t a = 0; a < w.act.size(); ++a) {
    const int ai = static_cast<int>(a);
    const auto& ok = w.frame_ok[a];
    const int nf = static_cast<int>(ok.size());
    for (int d = 0; d < kTubes; ++d) {
      if (d < static_cast<int>(excl_det.size()) && excl_det[static_cast<std::size_t>(d)]) continue;
      const auto on = w.on.begin() + static_cast<std::ptrdiff_t>(d) * kCells;
      const int n_on = static_cast<int>(std::count(on, on + kCells, true));
      if (n_on == 0) continue;
      for (int f = 0; f < nf; ++f) {
        if (!ok[static_cast<std::size_t>(f)]) continue;
        const float t = w.frame_tth[w.ft(f, d, ai)];
        if (t < lo || t >= hi) {
          off_grid += n_on;
          continue;
        }
        const int j = MG::Locate_Rb(grid, t) - 1;
        const int p = f > 0 && ok[static_cast<std::size_t>(f - 1)] ? f - 1 : f;
        const float tp = w.frame_tth[w.ft(p, d, ai)];
        const float delta = t - tp;
        const float* vf = &w.frame_image[w.fi(f, 0, d, ai)];
        const float* vp = &w.frame_image[w.fi(p, 0, d, ai)];
        float* row = &w.image[static_cast<std::size_t>(j) * kCells];
        if (std::fabs(delta) <= 0.1f) {
          for (int c = 0; c < kCells; ++c)
            if (on[c]) row[c] += vf[c];
        } else {
          const float r = (grid[static_cast<std::size_t>(j)] - tp) / delta;
          for (int c = 0; c < kCells; ++c)
            if (on[c]) row[c] += vp[c] + r * (vf[c] - vp[c]);
        }
        w.hits[static_cast<std::size_t>(j)] += n_on;
      }
    }
  }
  if (off_grid > 0) run.note(" => " + std::to_string(off_grid) + " cell values outside the 2theta grid dropped");
  const float n_on = static_cast<float>(std::count(w.on.begin(), w.on.end(), true));
  for (std::size_t j = 0; j < np; ++j) {
    const float s = n_on / static_cast<float>(std::max(w.hits[j], 1));
    for (std::size_t c = 0; c < kCells; ++c) {
      float& v = w.image[j * kCells + c];
      v *= s;
      w.image_var[j * kCells + c] = v * s;
    }
  }
}

bool write_image(const Image_Work& w, const std::string& name) {
  std::string b;
  b.reserve(8 + 4 * w.image.size());
  auto put = [&](std::int32_t x) {
    char c[4];
    std::memcpy(c, &x, 4);
    b.append(c, 4);
  };
  put(kCells);
  put(w.npts);
  for (float v : w.image) put(static_cast<std::int32_t>(nint(v)));
  std::string err;
  if (!platform::replace_file(name, b, &err)) {
    fail(" The image file " + name + " cannot be written: " + err);
    return false;
  }
  return true;
}

// The pattern from the central band of cells, each cell moved to the
// 2theta of the cone it sees.
void vertical_integration(Retrieval_Run& run, const Image_Work& w, const ID::Powder_Numor_Type& first,
                          PF::Diffraction_Pattern& pat, const float* vert_percent) {
  PF::Allocate_Diffraction_Pattern(pat, w.npts);
  if (PF::ERR_Patt) return fail(PF::ERR_Patt_Mess);
  pat.title = text::rtrim(first.Title);
  pat.diffraction_kind = "neutron";
  pat.scat_var = "2theta";
  pat.instrument = text::upper(text::strip(run.opt.instrument));
  pat.x_min = 0.05f;
  pat.x_max = w.tth_max;
  pat.step = w.grid_step;
  pat.monitor = first.Per_Frame_Values.cols() > 0 ? monitor_of(first, 0) : 0.0f;
  pat.t_sample = first.Conditions[2];
  pat.t_setting = first.Conditions[0];
  pat.wavelengths[0] = first.Wave;
  pat.x = w.tth_grid;
  pat.sigma_is_variance = true;

  const float percent = vert_percent ? *vert_percent : 100.0f;
  const int half_band = std::clamp(static_cast<int>(nint(0.64 * percent)), 1, 64);
  const int c1 = 65 - half_band, c2 = 64 + half_band;  // 1-based cells
  run.say(" => Vertical Integration between cells: " + write_I(c1, 4) + write_I(c2, 4));
  std::array<float, kCells> cos_psi{};
  for (int c = 0; c < kCells; ++c) {
    const double z = c * 300.0 / 127.0 - 150.0;
    cos_psi[static_cast<std::size_t>(c)] = static_cast<float>(std::cos(std::atan2(z, 1500.0)));
  }
  const int last = w.npts - 1;  // the last grid point is never filled
  std::vector<double> y(static_cast<std::size_t>(last), 0.0), v(static_cast<std::size_t>(last), 0.0);
  std::vector<int>& n = pat.contributions;
  for (int i = 0; i < last; ++i) {
    const float u = MG::Cosd_sp(w.tth_grid[static_cast<std::size_t>(i)]);
    for (int c = c1 - 1; c <= c2 - 1; ++c) {
      const float t = MG::Acosd_sp(cos_psi[static_cast<std::size_t>(c)] * u);
      const long long j = nint((t - 0.05f) / w.grid_step);  // 0-based target
      if (j < 0 || j >= last) continue;
      const std::size_t src = static_cast<std::size_t>(i) * kCells + static_cast<std::size_t>(c);
      ++n[static_cast<std::size_t>(j)];
      y[static_cast<std::size_t>(j)] += w.image[src];
      v[static_cast<std::size_t>(j)] += w.image_var[src];
    }
  }
  for (int i = 0; i < last; ++i) {
    const double m = std::max(n[static_cast<std::size_t>(i)], 1);
    pat.y[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)] / m);
    pat.sigma[static_cast<std::size_t>(i)] = static_cast<float>(v[static_cast<std::size_t>(i)] / (m * m));
  }
  pat.npts = last;
  const auto [mn, mx] = std::minmax_element(pat.y.begin(), pat.y.begin() + last);
  pat.y_min = last > 0 ? *mn : 0.0f;
  pat.y_max = last > 0 ? *mx : 0.0f;
}

}  // namespace

void Write_Calibration_Image(Retrieval_Run& run, const ID::Calibration_Detector_Type& cal) {
  std::string b;
  auto put = [&](std::int32_t x) {
    char c[4];
    std::memcpy(c, &x, 4);
    b.append(c, 4);
  };
  put(kCells);
  put(kTubes);
  for (int d = 0; d < kTubes; ++d)
    for (int c = 0; c < kCells; ++c) {
      const bool on = c < cal.Active.rows() && d < cal.Active.cols() && cal.Active(c, d);
      put(on && c < cal.Effic.rows() && d < cal.Effic.cols() ? static_cast<std::int32_t>(nint(1000.0f * cal.Effic(c, d)))
                                                              : 0);
    }
  const std::string name = "calib_" + text::lower(text::strip(run.opt.instrument)) + ".bin";
  std::string err;
  if (!platform::replace_file(name, b, &err)) run.error("The calibration image " + name + " cannot be written: " + err);
}

void Integrate_2D_Powder_Detector(Retrieval_Run& run, const std::vector<ID::Powder_Numor_Type>& numors, int k,
                                  const std::vector<bool>& active, const std::vector<bool>& excl_det,
                                  PF::Diffraction_Pattern& pattern, const float* norm, const float* vert_percent,
                                  const ID::Calibration_Detector_Type* cal) {
  pattern = PF::Diffraction_Pattern{};
  const double t_start = platform::cpu_time();
  MG::Init_Err_MathGen();
  ID::Init_Err_Instrument_Data();
  if (k < 1) return fail(" Number of Numors in the List is zero!");
  if (std::find(active.begin(), active.end(), true) == active.end())
    return fail(" Number of active Numors in the List was zero!");
  try {
    Image_Work w;
    set_tables(run, w, cal);
    if (!survey_numors(run, w, numors, k, active, norm)) return;
    frame_images(w, numors, cal);
    if (!make_grid(w)) return;
    bin_frames(run, w, excl_det);
    if (!write_image(w, text::lower(text::strip(run.opt.instrument)) + ".bin")) return;
    vertical_integration(run, w, numors[0], pattern, vert_percent);
  } catch (const std::bad_alloc&) {
    fail(" Not enough memory for the detector image of " + std::to_string(k) + " Numors");
  }
  if (ID::Err_Instrument_Data) {
    pattern = PF::Diffraction_Pattern{};
    return;
  }
  run.say(" => CPU-time for calculating and writing image and diff-pat: " +
          write_F(platform::cpu_time() - t_start, 8, 2) + " seconds");
}

}  // namespace TELK_Yelbrick
