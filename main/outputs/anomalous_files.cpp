/*
 * Builds difference curves between two powder patterns of one model and writes them as graphics
 * and profile text. One path corrects both patterns, brings them to a common grid in 2
 * sin(theta)/lambda and subtracts the reference. The other stays on the 2theta points of a single
 * pattern, simulates it with the structure factors of the reference and subtracts the simulation.
 * Curves are computed from a const model before any text is formatted. The second path also
 * reseeds the random generator and lends the pattern's Y and YC to the profile writer for a
 * moment.
 */
#include "main/outputs/anomalous_files.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "lib/maths/random/random_deviates.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/prf_step_file.h"
#include "main/outputs/sub_file.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;
namespace MG = TELK_Math_General;

namespace {

// Local time as text. The format gives 23 characters, which fit the buffer with their terminator.
std::string stamp_now() {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%d-%m-%Y  at %H:%M:%S", std::localtime(&now));
  return stamp;
}


// Drops trailing blanks and a leading COMM, tested at position 0 only. The blank after it stays:
// "COMM kept" gives " kept".
std::string without_comm(const std::string& title) {
  const std::string t = text::rtrim(title);
  return t.rfind("COMM", 0) == 0 ? t.substr(4) : t;
}

// One curve of a .pgf file and the heading of its block.
struct Curve {
  // Written out exactly as given, so blanks at either end of a string belong to the file format.
  const char *label, *title, *size, *rgb;
  // In both tables below, 0 goes with a marker size above zero and 1 with size 0.0.
  int style;
};
// Heading of one block. The caller must follow it with exactly N lines of X and Y, because N is
// printed here as the number of points.
void curve_header(std::ostream& o, int number, const Curve& v, const std::string& names, int N) {
  o << '#' << std::string(128, '-') << '\n'
    << "# >>>>>>>> PATTERN #: " << fio::write_I(number, 6) << '\n'
    << "#        FILE NAME  : " << v.label << names << '\n'
    << "#            TITLE  : " << v.title << '\n'
    << "#  NUMBER OF POINTS : " << fio::write_I(N, 10) << '\n'
    << "#            MARKER : 4\n"
    << "#              SIZE : " << v.size << '\n'
    << "#          RGBCOLOR : " << v.rgb << '\n'
    << "#             STYLE : " << v.style << '\n'
    << "#         PEN WIDTH : 1\n"
    << "#        DATA: X Y  \n";
}

}  // namespace

// Replaces y by its linear interpolation at x0, x0 + step and so on. x_in must ascend, step must
// not be negative and x0 must not lie before x_in[0], because the interval index only moves
// forward. With x_in 0, 1, 2 and y 0, 10, 20, a grid from 0.5 with step 1 and two points gives 5
// and 15.
void Interpolate_On_Grid(int n_in, const std::vector<float>& x_in, std::vector<float>& y, float x0, float step, int n_out) {
  n_in = std::min<int>({n_in, static_cast<int>(x_in.size()), static_cast<int>(y.size())});
  // A separate result, since y is still being read while the grid is filled. Points that find no
  // interval keep this zero.
  std::vector<float> out(static_cast<std::size_t>(std::max(n_out, 0)), 0.0f);
  int i = 0;
  for (int k = 0; k < n_out; ++k) {
    const float x = x0 + static_cast<float>(k) * step;
    while (i < n_in - 1 && !(x_in[static_cast<std::size_t>(i)] <= x && x <= x_in[static_cast<std::size_t>(i + 1)])) ++i;
    if (i >= n_in - 1) continue;  // past the last interval: the rest finds none either
    const auto a = static_cast<std::size_t>(i);
    const float dx = x_in[a + 1] - x_in[a];
    // Two equal x values would divide by zero; the left value is taken instead.
    out[static_cast<std::size_t>(k)] = dx != 0.0f ? y[a] + (x - x_in[a]) * (y[a + 1] - y[a]) / dx : y[a];
  }
  // y may grow but never shrinks: when it is longer than the grid, its tail is zero rather than
  // old data.
  std::fill(y.begin(), y.end(), 0.0f);
  if (y.size() < out.size()) y.resize(out.size());
  std::copy(out.begin(), out.end(), y.begin());
}

// Corrects both patterns, scales f to the reference, resamples them on the range they share and
// subtracts. f and ref count from 1. If either pattern has no points, the curves come back empty.
Anomalous_Curves Anomalous_Differences(const Run_Model::Control_File_Model& m, int f, int ref) {
  struct Corrected {
    std::vector<float> s, o, c;
    // A double, because thousands of float terms are added and the scale between the patterns
    // rests on the sum.
    double sum_c = 0.0;
  };
  const auto corrected = [&](int p) {
    const auto& pat = m.Pattern(p);
    // Takes the shortest of the point count and the three arrays, so the loop cannot run past any
    // of them.
    const int n = std::min<int>(pat.NPTS, static_cast<int>(std::min({pat.TXV.size(), pat.Y.size(), pat.YC.size()})));
    Corrected r;
    r.s.resize(static_cast<std::size_t>(n)), r.o.resize(static_cast<std::size_t>(n)), r.c.resize(static_cast<std::size_t>(n));
    const float K = pat.Rpolarz;
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      // TXV is 2theta in degrees; the zero shift comes off before halving.
      const float th = (pat.TXV[k] - pat.Glb[Glb_Slot::Zero]) / 2.0f;
      const float st = MG::Sind_sp(th), ct = MG::Cosd_sp(th);
      const float c2 = 1.0f - 2.0f * st * st;
      const float den = st * st * ct;
      // Polarisation and Lorentz factor, with c2 = cos(2theta) found from the sine. For K = 0.5
      // and theta = 30 this is 0.3125 / 0.2165 = 1.44. Where the divisor vanishes, as at theta =
      // 0, the point is left uncorrected.
      const float lp = den != 0.0f ? 0.5f * (1.0f - K + K * c2 * c2) / den : 1.0f;
      r.s[k] = 2.0f * st / pat.Lambda[0];
      // The background comes off the observed value only; YC is used as it stands.
      // Background_At_Point takes the point number from 1, not the index k.
      r.o[k] = (pat.Y[k] - Background_Model::Background_At_Point(m, i, p)) / lp;
      r.c[k] = pat.YC[k] / lp;
      r.sum_c += r.c[k];
    }
    return r;
  };
  Corrected a = corrected(f), b = corrected(ref);
  Anomalous_Curves c;
  if (a.s.empty() || b.s.empty()) return c;
  // Sums of 200 for f and 100 for the reference give 0.5. Observed and calculated values of f get
  // the same factor, so their ratio is unchanged. The sums are taken on the original points,
  // before resampling.
  const float w = a.sum_c != 0.0 ? static_cast<float>(b.sum_c / a.sum_c) : 1.0f;
  for (auto& v : a.o) v *= w;
  for (auto& v : a.c) v *= w;
  // As many grid points as the longer pattern, spread over the overlap only. Ranges 0.1 to 0.9 and
  // 0.2 to 1.1 with N = 8 give 0.2 to 0.9 in steps of 0.1.
  const int N = static_cast<int>(std::max(a.s.size(), b.s.size()));
  const float x0 = std::max(a.s.front(), b.s.front());
  const float xend = std::min(a.s.back(), b.s.back());
  const float step = N > 1 ? (xend - x0) / static_cast<float>(N - 1) : 0.0f;
  // Each curve is read against the s of its own pattern, which stays untouched and so serves
  // twice. None has more than N points, so all four leave with exactly N and the loop below can
  // index them alike.
  for (auto* v : {&a.o, &b.o, &a.c, &b.c}) {
    const Corrected& src = v == &a.o || v == &a.c ? a : b;
    Interpolate_On_Grid(static_cast<int>(src.s.size()), src.s, *v, x0, step, N);
  }
  c.X.resize(static_cast<std::size_t>(N)), c.Obs.resize(c.X.size()), c.Calc.resize(c.X.size()), c.Diff.resize(c.X.size());
  float lowest = 0.0f, shift_base = 0.0f;
  for (int k = 0; k < N; ++k) {
    const auto u = static_cast<std::size_t>(k);
    c.X[u] = x0 + static_cast<float>(k) * step;
    c.Obs[u] = a.o[u] - b.o[u];
    c.Calc[u] = a.c[u] - b.c[u];
    // The first point starts each extreme; starting from 0 would give a wrong minimum for
    // all-positive data.
    shift_base = k == 0 ? c.Obs[u] : std::min(shift_base, c.Obs[u]);
    c.Ymax = k == 0 ? c.Obs[u] : std::max(c.Ymax, c.Obs[u]);
    lowest = k == 0 ? c.Obs[u] - c.Calc[u] : std::min(lowest, c.Obs[u] - c.Calc[u]);
  }
  // Moves the difference curve by 1.2 times the lowest observed difference. With a lowest value of
  // -50 the shift is -60, and a lowest residual of -10 then puts Ymin at -70.
  const float shift = 1.2f * shift_base;
  for (int k = 0; k < N; ++k) c.Diff[static_cast<std::size_t>(k)] = shift + c.Obs[static_cast<std::size_t>(k)] - c.Calc[static_cast<std::size_t>(k)];
  c.Ymin = lowest + shift;
  return c;
}

// Formats curves already computed. The time stamp is an argument, so equal input gives equal text.
// Empty curves still give a complete file, with an x range of zero and blocks without points.
std::string Pgf_File_Text(const Run_Model::Control_File_Model& m, int f, int ref, const Anomalous_Curves& c,
                          const std::string& date_time) {
  std::ostringstream o;
  const int N = static_cast<int>(c.X.size());
  const float x0 = N > 0 ? c.X.front() : 0.0f, xend = N > 0 ? c.X.back() : 0.0f;
  o << "\n# .PGF (Cardomex Graphics file) created by Zandrovi:\n"
    << "# " << date_time << "\n#\n"
    << "# X SPACE:           1  0\n"
    << "# MAIN LEGEND TEXT:  " << text::rtrim(m.Title) << '\n'
    << "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)\n"
    << "# Y LEGEND TEXT   : Dif-Intensity (a.u.)\n"
    << "# XMIN XMAX: " << fio::write_F(x0, 14, 6) << fio::write_F(xend, 14, 6) << fio::write_F(x0, 14, 6)
    << fio::write_F(xend, 14, 6) << fio::write_I(1, 4) << fio::write_I(1, 4) << '\n'
    << "# YMIN YMAX: " << fio::write_F(c.Ymin, 14, 6) << fio::write_F(c.Ymax, 14, 6) << fio::write_F(c.Ymin, 14, 6)
    << fio::write_F(c.Ymax, 14, 6) << fio::write_I(1, 4) << fio::write_I(1, 4) << '\n';
  // The 3 in the last of these lines must agree with the number of blocks written below.
  for (const char* l : {"# X AND Y GRADUATIONS:   6  8  5  5",
                        "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
                        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)",
                        "# NUMBER OF PATTERNS:            3          "})
    o << l << '\n';
  const std::string names = text::rtrim(m.Pattern(f).Dat_Name) + " minus " + text::rtrim(m.Pattern(ref).Dat_Name);
  // The order is tied to the choice of y in the loop: observed, calculated, difference.
  static const Curve curves[] = {
      {" Observed: ", " Delta{Yobs(res)-Yobs(nres)} ", "1.0", "RGB(  0,  0,255)", 0},
      {" Calculated: ", " Delta{Ycal(res)-Ycal(nres)}", "0.0", "RGB(  0,  0,  0) ", 1},
      {" Difference: ", " Difference {Delta(obs)-Delta(cal)}", "0.0", "RGB(255,  0,  0) ", 1}};
  for (int k = 0; k < 3; ++k) {
    const auto& v = curves[k];
    const std::vector<float>& y = k == 0 ? c.Obs : k == 1 ? c.Calc : c.Diff;
    curve_header(o, k + 1, v, names, N);
    for (int i = 0; i < N; ++i)
      o << fio::write_F(c.X[static_cast<std::size_t>(i)], 10, 6) << fio::write_F(y[static_cast<std::size_t>(i)], 14, 6) << '\n';
  }
  o << "# END OF FILE \n";
  return o.str();
}

// Job code "job" with f = 1 and ref = 2 gives job_12.pgf.
void Anomalous_Difference_Patterns(Run_Model::Control_File_Model& m, int f, int ref) {
  const std::string name = text::rtrim(m.Job_Code) + "_" + std::to_string(f) + std::to_string(ref) + ".pgf";
  Write_Result_Text(m, 38, name, "The anomalous-difference file", Pgf_File_Text(m, f, ref, Anomalous_Differences(m, f, ref), stamp_now()));
}

// Fills four curves on the points of n: observed (Oa) and calculated (Ca), then the calculated
// pattern with structure factors of r (Cb) and a noisy measurement of it (Ob). All end on one
// scale, with the background removed.
Simulated_Difference Simulated_Anomalous_Difference(const Run_Model::Control_File_Model& m, int n, int r,
                                                    const Profile_Cw::Pattern_Work& work) {
  const auto& pat = m.Pattern(n);
  const int N = std::min<int>(pat.NPTS, static_cast<int>(std::min({pat.TXV.size(), pat.Y.size(), pat.YC.size()})));
  Simulated_Difference d;
  std::vector<float> bk(static_cast<std::size_t>(N));
  d.Oa.resize(bk.size()), d.Ca.resize(bk.size());
  float top = 0.0f;
  for (int i = 1; i <= N; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    // Kept for the simulation below, which needs the background again.
    bk[k] = Background_Model::Background_At_Point(m, i, n);
    d.Oa[k] = pat.Y[k] - bk[k];
    top = i == 1 ? d.Oa[k] : std::max(top, d.Oa[k]);
  }
  // Sets the highest net observed point to 100: a top of 250 gives 0.4. A top of zero leaves the
  // scale at 1.
  const float u = top != 0.0f ? 100.0f / top : 1.0f;
  for (std::size_t k = 0; k < bk.size(); ++k) d.Oa[k] *= u, d.Ca[k] = u * pat.YC[k];
  // Each reflection of n takes the structure factor of the reflection of r
  // of the same phase and indices, whatever its wavelength component (a
  // reference with one wavelength serves both components of n); both lists
  // are in order of position.
  const auto same = [](const Run_Model::Reflection_Row& a, const Run_Model::Reflection_Row& b) {
    return a.Phase == b.Phase && a.H == b.H && a.IHKL == b.IHKL;
  };
  // Stands in when a pattern has no reflection list; being static, it can be bound by reference
  // without copying the real lists.
  static const Run_Model::Pattern_Reflections none;
  const auto& rn = n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)] : none;
  const auto& rr = r <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(r - 1)] : none;
  // A reflection of n without a partner in r keeps intensity 0.
  std::vector<float> intensity(rn.Rows.size(), 0.0f);
  std::size_t c = 0;
  for (std::size_t k = 0; k < rn.Rows.size() && c < rr.Rows.size(); ++k) {
    std::size_t j = c;
    while (j < rr.Rows.size() && !same(rr.Rows[j], rn.Rows[k])) ++j;
    if (j == rr.Rows.size()) continue;
    // Scale, intensity factor and corrections of n, the structure factor of r.
    const auto& row = rn.Rows[k];
    const int ph = row.Phase;
    const float scale = ph >= 1 && ph <= m.Phase_Count() ? m.In_Pattern(ph, n).Slots.Par(1) : 0.0f;
    intensity[k] = scale * row.REFS[2] * row.CORR * rr.Rows[j].FF;
    // The next search begins five rows before this match, so the order of the two lists may differ
    // slightly: a match at row 12 restarts at 7. After a failed search c stays where it was.
    c = j >= 5 ? j - 5 : 0;
  }
  d.Cb.assign(bk.size(), 0.0f);
  // Recomputes the profile of each phase with the intensities built above in place of the
  // pattern's own, then adds the phases up.
  for (const auto& v : Phase_Contributions(m, n, std::min(m.Nph, m.Phase_Count()), work, &intensity))
    for (std::size_t k = 0; k < d.Cb.size() && k < v.size(); ++k) d.Cb[k] += v[k];
  // Seeds come from the clock, so the noise differs from run to run. The masks keep them
  // non-negative, and "| 1" keeps the third from being zero.
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  const std::array<int, 4> seeds{static_cast<int>(now & 0x7fffffff), static_cast<int>((now >> 31) & 0x7fffffff),
                                 static_cast<int>((now >> 13) & 0x7fffffff) | 1, 12345};
  TELK_Random_Deviates::set_random_seeds(seeds);
  d.Ob.resize(bk.size());
  for (std::size_t k = 0; k < bk.size(); ++k) {
    int count = 0;
    // Counting noise depends on the total count, so the draw uses unscaled intensity plus
    // background, and Cb must be read before it is scaled below. With Cb 30, background 10, a draw
    // of 44 and u = 0.5, Ob is 17 and Cb becomes 15. A mean of zero or less counts as 0.
    const float mean = d.Cb[k] + bk[k];
    if (mean > 0.0f) TELK_Random_Deviates::random_Poisson(mean, count);
    d.Ob[k] = u * (static_cast<float>(count) - bk[k]);
    d.Cb[k] *= u;
  }
  return d;
}

// Writes a profile file and a graphics file for one simulated difference. The model is not const
// because the pattern's arrays are exchanged while the profile text is made.
void Write_Anomalous_Difference_Files(Run_Model::Control_File_Model& m, int n, int r, const Profile_Cw::Pattern_Work& work) {
  const Simulated_Difference d = Simulated_Anomalous_Difference(m, n, r, work);
  const std::string stem = text::rtrim(m.Job_Code) + "_" + std::to_string(n) + std::to_string(r);
  auto& pat = m.Pattern(n);
  const int N = static_cast<int>(d.Oa.size());
  std::vector<float> dobs(d.Oa.size()), dcal(d.Oa.size());
  for (std::size_t k = 0; k < dobs.size(); ++k) dobs[k] = d.Oa[k] - d.Ob[k], dcal[k] = d.Ca[k] - d.Cb[k];
  // The step layout of the profile file with the differences in its blocks:
  // three decimals, fewer when a difference would not fit F7.3 (below -99.999).
  float widest = 0.0f;
  for (std::size_t k = 0; k < dobs.size(); ++k) widest = std::max({widest, std::abs(dobs[k]), std::abs(dcal[k])});
  std::ostringstream prf;
  {
    std::vector<float> y(dobs), yc(dcal);
    // At least as long as the arrays they replace, so the writer can index them as before.
    y.resize(std::max(y.size(), pat.Y.size())), yc.resize(std::max(yc.size(), pat.YC.size()));
    // The writer takes its data from the model, so the differences stand in for Y and YC. The
    // second swap must be reached, with no return in between, or the model would keep them.
    std::swap(pat.Y, y), std::swap(pat.YC, yc);
    int n_vk = 0;
    for (int ph = 1; ph <= m.Nph; ++ph) n_vk += m.Phase(ph).Nvk;
    const int nref = n <= static_cast<int>(m.Reflections.size()) ? static_cast<int>(m.Reflections[static_cast<std::size_t>(n - 1)].Rows.size()) : 0;
    // The last argument is at least 500 and grows with the data: a widest difference of 30 gives
    // 500, one of 120 gives 1200.
    Write_Prf_Step_File(m, prf, n, nref, n_vk, std::max(500.0f, 10.0f * widest));
    std::swap(pat.Y, y), std::swap(pat.YC, yc);
  }
  std::string body = prf.str();
  // Exchanges the first line of the profile text for a new title. If there is no line end, min
  // keeps substr in range and only the title remains.
  body = "Anomalous-Difference patterns for : " + without_comm(m.Title) + body.substr(std::min(body.size(), body.find('\n')));
  Write_Result_Text(m, 38, stem + ".prf", "The anomalous-difference profile file", body);
  // The graphics file: four curves against 2theta.
  float shift = 0.0f, ymin = 0.0f, ymax = 0.0f;
  for (int i = 0; i < N; ++i) {
    const auto k = static_cast<std::size_t>(i);
    shift = i == 0 ? dobs[k] : std::min(shift, dobs[k]);
    ymax = i == 0 ? dobs[k] : std::max(ymax, dobs[k]);
    ymin = i == 0 ? dobs[k] - dcal[k] : std::min(ymin, dobs[k] - dcal[k]);
  }
  // ymin was collected without the shift, so the shift is added once its final value is known.
  shift *= 1.2f;
  ymin += shift;
  const float x0 = N > 0 ? pat.TXV[0] : 0.0f, x1 = N > 0 ? pat.TXV[static_cast<std::size_t>(N - 1)] : 0.0f;
  std::ostringstream o;
  o << "\n# .PGF (Cardomex Graphics file) created by Zandrovi:\n# " << stamp_now() << "\n#\n"
    << "# X SPACE:           1  0\n"
    << "# MAIN LEGEND TEXT:  " << text::rtrim(m.Title) << '\n'
    << "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : " << without_comm(m.Title) << '\n'
    << "# X LEGEND TEXT   : 2Theta (degrees)\n"
    << "# Y LEGEND TEXT   : Dif-Intensity (a.u.)\n"
    << "# XMIN XMAX: " << fio::write_F(x0, 14, 6) << fio::write_F(x1, 14, 6) << fio::write_F(x0, 14, 6)
    << fio::write_F(x1, 14, 6) << fio::write_I(1, 4) << fio::write_I(1, 4) << '\n'
    << "# YMIN YMAX: " << fio::write_F(ymin, 14, 6) << fio::write_F(ymax, 14, 6) << fio::write_F(ymin, 14, 6)
    << fio::write_F(ymax, 14, 6) << fio::write_I(1, 4) << fio::write_I(1, 4) << '\n';
  // The 4 in the last line must match the four blocks below.
  for (const char* l : {"# X AND Y GRADUATIONS:   6  8  5  5",
                        "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
                        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)",
                        "# NUMBER OF PATTERNS:            4          "})
    o << l << '\n';
  const std::string names = text::rtrim(pat.Dat_Name) + " minus " + text::rtrim(m.Pattern(r).Dat_Name);
  static const Curve curves[] = {
      {" Observed: ", " Yobs(res) ", "1.5", "RGB(  0,  0,255)", 0},
      {" Observed: ", " Ycal(res) ", "0.0", "RGB(  0,  0,255)", 1},
      {" Observed: ", " Ycal(non-res) ", "0.0", "RGB(  255,  0,0)", 1},
      {" Calculated: ", "  Ycal(res)-Ycal(non-res)", "0.0", "RGB(  0,  0,  0) ", 1}};
  for (int k = 0; k < 4; ++k) {
    const auto& v = curves[k];
    curve_header(o, k + 1, v, names, N);
    for (int i = 0; i < N; ++i) {
      const auto q = static_cast<std::size_t>(i);
      // Must follow the order of the table above. Only the last curve is shifted; the simulated
      // measurement Ob is not drawn itself but enters the limits through dobs.
      const float y = k == 0 ? d.Oa[q] : k == 1 ? d.Ca[q] : k == 2 ? d.Cb[q] : dcal[q] + shift;
      o << fio::write_F(pat.TXV[q], 10, 6) << fio::write_F(y, 14, 6) << '\n';
    }
  }
  o << "# END OF FILE \n";
  Write_Result_Text(m, 38, stem + ".pgf", "The anomalous-difference graphics file", o.str());
}

}  // namespace Final_Outputs
