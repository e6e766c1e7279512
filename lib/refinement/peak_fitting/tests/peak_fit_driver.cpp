// A constant-wavelength fit from the command line, for the comparisons with
// other fitting programs and the benchmark:
//   peak_fit_driver DATA FROM TO LAMBDA1 LAMBDA2 RATIO W ETA0 POS:AREA[:SHIFT_FWHM[:SHIFT_ETA]]...
// DATA holds x, y and optionally sigma (else sigma^2 = max(y, 1)); the
// background is a line through the range ends.  Prints the refined values
// with their deviations, one "name value esd" a line, then chi2, the
// message and the CPU seconds of the fit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"

using namespace TELK_Peak_Fitting;

int main(int argc, char** argv) {
  if (argc < 10) {
    std::fprintf(stderr, "usage: %s DATA FROM TO LAMBDA1 LAMBDA2 RATIO W ETA0 POS:AREA[:SF[:SE]]...\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<float> x, y, var;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    float a, b, s;
    if (!(l >> a >> b)) continue;
    x.push_back(a), y.push_back(b);
    var.push_back(l >> s ? s * s : std::max(b, 1.0f));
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
  if (const char* t = std::getenv("PEAK_FIT_TOLERANCE")) st.Tolerance = std::strtof(t, nullptr);
  for (int a = 9; a < argc; ++a) {
    CW_Peak p;
    float v[4] = {0, 0, 0, 0};
    std::sscanf(argv[a], "%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3]);
    p.Position = v[0], p.Intensity = v[1], p.Shift_Fwhm = v[2], p.Shift_Eta = v[3];
    p.Flags = {1, 1, 1, 1};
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
  for (int j = 0; j < f.Vector.Param_Count; ++j)
    if (f.Vector.Codes[j] != 0)
      std::printf("%s %.9g %.9g\n", f.Vector.Param_Names[j].c_str(), f.Vector.Values[j], f.Vector.Sigmas[j]);
  std::printf("chi2 %.9g\nnobs %d\nmessage %s\ncpu %.6f\n", f.Chi2, f.Data.Nobs, f.Message.c_str(), t1 - t0);
  return 0;
}
