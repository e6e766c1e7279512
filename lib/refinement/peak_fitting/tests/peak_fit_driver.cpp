// A constant-wavelength fit from the command line, for the comparisons with
// other fitting programs and the benchmark:
//   peak_fit_driver DATA FROM TO LAMBDA1 LAMBDA2 RATIO W ETA0 POS:AREA[:SHIFT_FWHM[:SHIFT_ETA[:FLAGS]]]...
// (FLAGS four digits, 0 for a fixed position, area, FWHM or mixing)
//   peak_fit_driver --tof DATA FROM TO D2TOF ALPHA BETA SIG2 SIG1 SIG0 ETA POS:INTENSITY...
// (time of flight: alpha, beta, Sig-1 and each position and intensity
// refined, Eta too when it is not 0)
//   peak_fit_driver --search DATA [REPEAT [PEAK_THR SHOULDER_THR BKG_THR ITERATIONS]]:
// the automatic peak search over the whole pattern; the peaks found, then
// the CPU seconds of one search (the best of REPEAT).
//   peak_fit_driver --xspace DATA C1 C2 STEP... : the pattern (x y, variance
// = y) converted by the x-space steps (2theta-d d-2theta tof-d d-tof d-s s-d
// d-q q-d s-q q-s) with the constants C1, C2; prints "left N" and x y var.
//   peak_fit_driver --smooth DATA points | fourier W : y smoothed by the five points,
// or by the Fourier filter of window W; prints y.
// DATA holds x, y and optionally sigma (else sigma^2 = max(y, 1)); the
// background is a line through the range ends.  Prints the refined values
// with their deviations, one "name value esd" a line, then chi2, the
// message and the CPU seconds of the fit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "lib/io/pattern_files/x_space.h"
#include "lib/maths/fft/smoothing.h"
#include "platform/os.h"

using namespace TELK_Peak_Fitting;

namespace {

bool read_data(const char* path, std::vector<float>& x, std::vector<float>& y, std::vector<float>& var) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    float a, b, s;
    if (!(l >> a >> b)) continue;
    x.push_back(a), y.push_back(b);
    var.push_back(l >> s ? s * s : std::max(b, 1.0f));
  }
  return true;
}

void print_fit(const Fit_State_Base& f, double cpu) {
  for (int j = 0; j < f.Fit_Vector.Param_Count; ++j)
    if (f.Fit_Vector.Codes[j] != 0)
      std::printf("%s %.9g %.9g\n", f.Fit_Vector.Param_Names[j].c_str(), f.Fit_Vector.Values[j], f.Fit_Vector.Sigmas[j]);
  std::printf("chi2 %.9g\nnobs %d\njacobians %d\nsegments %d\nmessage %s\ncpu %.6f\n", f.Fit_Chi2, f.Data.Nobs,
              f.Fit_Cond.Jacobian_Count, f.Segment_Count, f.Message.c_str(), cpu);
}

int tof_main(int argc, char** argv) {
  std::vector<float> x, y, var;
  if (argc < 13 || !read_data(argv[2], x, y, var)) {
    std::fprintf(stderr, "usage: %s --tof DATA FROM TO D2TOF ALPHA BETA SIG2 SIG1 SIG0 ETA POS:INT...\n", argv[0]);
    return 2;
  }
  TOF_Fit_Setup st;
  st.Tof_init = std::strtof(argv[3], nullptr), st.Tof_fin = std::strtof(argv[4], nullptr);
  st.d2tof = std::strtof(argv[5], nullptr);
  for (int g = 0; g < 6; ++g) st.Glb_Par[g] = std::strtof(argv[6 + g], nullptr);
  st.Glb_Flags = {1, 1, 0, 1, 0, st.Glb_Par[5] != 0 ? 1 : 0};
  st.Bac_Points = {{st.Tof_init, y.front()}, {st.Tof_fin, y.back()}};
  st.Bac_Flags = {1, 1};
  st.Ncyc = 4000;
  for (int a = 12; a < argc; ++a) {
    TOF_Peak p;
    std::sscanf(argv[a], "%f:%f", &p.Position, &p.Intensity);
    p.Flags = {1, 1, 0, 0, 0, 0};
    st.Peaks.push_back(p);
  }
  TOF_Fit f;
  std::string why;
  const double t0 = platform::cpu_time();
  if (!TOF_Peak_Fit(st, x, y, var, f, why, [](const TOF_Fit&) { return true; })) {
    std::printf("refused %s\n", why.c_str());
    return 1;
  }
  print_fit(f, platform::cpu_time() - t0);
  return 0;
}

int xspace_main(int argc, char** argv) {
  std::vector<float> x, y, var;
  if (argc < 6 || !read_data(argv[2], x, y, var)) {
    std::fprintf(stderr, "usage: %s --xspace DATA C1 C2 STEP...\n", argv[0]);
    return 2;
  }
  using St = TELK_X_Space::Xspace_Step;
  const std::pair<const char*, St> steps[] = {
      {"2theta-d", St::Two_Theta_To_D}, {"d-2theta", St::D_To_Two_Theta}, {"tof-d", St::Tof_To_D},
      {"d-tof", St::D_To_Tof}, {"d-s", St::D_To_S}, {"s-d", St::S_To_D}, {"d-q", St::D_To_Q},
      {"q-d", St::Q_To_D}, {"s-q", St::S_To_Q}, {"q-s", St::Q_To_S}};
  TELK_Pattern_Files::Diffraction_Pattern p;
  p.x = x, p.y = y, p.sigma = var, p.npts = static_cast<int>(x.size());
  p.wavelengths[0] = std::strtof(argv[3], nullptr), p.wavelengths[1] = std::strtof(argv[4], nullptr);
  TELK_X_Space::Xspace_Report rep;
  for (int a = 5; a < argc; ++a)
    for (const auto& [name, step] : steps)
      if (std::string(argv[a]) == name) TELK_X_Space::Convert_Pattern_Xspace(p, step, {}, rep);
  std::printf("left %d\n", rep.left_out);
  for (int i = 0; i < p.npts; ++i) std::printf("%.9g %.9g %.9g\n", p.x[i], p.y[i], p.sigma[i]);
  return 0;
}

int smooth_main(int argc, char** argv) {
  std::vector<float> x, y, var;
  if (argc < 4 || !read_data(argv[2], x, y, var)) {
    std::fprintf(stderr, "usage: %s --smooth DATA points|fourier W\n", argv[0]);
    return 2;
  }
  if (std::string(argv[3]) == "points") TELK_Smoothing::Smooth_5_Points(y.data(), static_cast<std::ptrdiff_t>(y.size()));
  else TELK_Smoothing::Smooth_FFT_Filter(y.data(), static_cast<std::ptrdiff_t>(y.size()), std::strtof(argv[4], nullptr));
  for (float v : y) std::printf("%.9g\n", v);
  return 0;
}

int search_main(int argc, char** argv) {
  std::vector<float> x, y, var;
  if (argc < 3 || !read_data(argv[2], x, y, var)) {
    std::fprintf(stderr, "usage: %s --search DATA [REPEAT]\n", argv[0]);
    return 2;
  }
  const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  if (argc > 7) {
    Search_Pars.peak_threshold = std::strtof(argv[4], nullptr);
    Search_Pars.shoulder_threshold = std::strtof(argv[5], nullptr);
    Search_Pars.bkg_threshold = std::strtof(argv[6], nullptr);
    Search_Pars.Iterations = std::atoi(argv[7]);
  }
  Search_Result r;
  double best = 1e30;
  for (int k = 0; k < repeat; ++k) {
    const double t0 = platform::cpu_time();
    Automatic_Peak_Search(x, y, {}, {}, x.front(), x.back(), " ", r, argv[2], "XYSIGMA",
                          platform::folder_part(argv[2]).empty() ? "." : platform::folder_part(argv[2]));
    best = std::min(best, platform::cpu_time() - t0);
  }
  if (Search_Error) {
    std::printf("error %s\n", Search_Message.c_str());
    return 1;
  }
  for (int k = 0; k < r.count; ++k) std::printf("peak %.6f %.3f %.3f\n", r.position[k], r.intensity[k], r.background[k]);
  std::printf("cpu %.6f\n", best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--tof") return tof_main(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--search") return search_main(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--xspace") return xspace_main(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--smooth") return smooth_main(argc, argv);
  if (argc < 10) {
    std::fprintf(stderr, "usage: %s DATA FROM TO LAMBDA1 LAMBDA2 RATIO W ETA0 POS:AREA[:SF[:SE]]...\n", argv[0]);
    return 2;
  }
  std::vector<float> x, y, var;
  if (!read_data(argv[1], x, y, var)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  CW_Fit_Setup st;
  st.Ang_init = std::strtof(argv[2], nullptr), st.Ang_fin = std::strtof(argv[3], nullptr);
  st.Lambda1 = std::strtof(argv[4], nullptr), st.Lambda2 = std::strtof(argv[5], nullptr);
  st.Ka_Ratio = std::strtof(argv[6], nullptr);
  st.Glb_Par = {0, 0, std::strtof(argv[7], nullptr), 0, std::strtof(argv[8], nullptr), 0};
  // Background: the mean of the first and last points of the range.
  auto near = [&](float t) {
    float best = 0, d = 1e30f;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::abs(x[i] - t) < d) d = std::abs(x[i] - t), best = y[i];
    return best;
  };
  st.Bac_Points = {{st.Ang_init, near(st.Ang_init)}, {st.Ang_fin, near(st.Ang_fin)}};
  st.Bac_Flags = {1, 1};
  st.Ncyc = 2000;
  for (int a = 9; a < argc; ++a) {
    CW_Peak p;
    float v[4] = {0, 0, 0, 0};
    char fixed[8] = "";
    std::sscanf(argv[a], "%f:%f:%f:%f:%7s", &v[0], &v[1], &v[2], &v[3], fixed);
    p.Position = v[0], p.Intensity = v[1], p.Shift_Fwhm = v[2], p.Shift_Eta = v[3];
    p.Flags = {1, 1, 1, 1};
    for (int k = 0; k < 4 && fixed[k]; ++k) p.Flags[k] = fixed[k] == '0' ? 0 : 1;
    st.Peaks.push_back(p);
  }
  CW_Fit f;
  std::string why;
  const double t0 = platform::cpu_time();
  const bool ok = CW_Peak_Fit(st, x, y, var, f, why, [](const CW_Fit&) { return true; });
  const double t1 = platform::cpu_time();
  if (!ok) {
    std::printf("refused %s\n", why.c_str());
    return 1;
  }
  print_fit(f, t1 - t0);
  return 0;
}
