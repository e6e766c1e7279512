// prf_driver FILE: what the profile-file reader takes from FILE, as text.
// "error MESSAGE" on failure; else a header line, one line per point
// (x yobs ycalc background), one per reflection (position phase kvec code
// label) and one per excluded region.
#include <cstdio>
#include <string>

#include "lib/io/profile_files/profile_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: prf_driver FILE\n");
    return 2;
  }
  TELK_Pattern_Files::Diffraction_Pattern pat;
  TELK_Profile_Files::PRF_Reflections r;
  bool error = false;
  std::string message;
  TELK_Profile_Files::Read_Prf_File(argv[1], pat, r, error, message);
  if (error) {
    std::printf("error %s\n", message.c_str());
    return 1;
  }
  std::printf("header %d %d %d %d %s %.6g %.6g %.6g %.6g %.6g\n", pat.npts, r.Num_Phases, r.Num_Reflections,
              r.Num_Excluded, pat.scat_var.c_str(), pat.wavelengths[0], pat.wavelengths[1], pat.y_min, pat.y_max,
              pat.t_sample);
  for (int i = 0; i < pat.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::printf("p %.9g %.9g %.9g %.9g\n", pat.x[k], pat.y[k], pat.y_calc[k], pat.background[k]);
  }
  for (int j = 0; j < r.Num_Reflections; ++j) {
    const auto k = static_cast<std::size_t>(j);
    std::printf("r %.9g %d %d %d|%s\n", r.ref_pos[k], r.Refl_Phase[k], r.Refl_Kvec[k], r.hkl_code[k],
                r.ref_label[k].c_str());
  }
  for (int e = 0; e < r.Num_Excluded; ++e)
    std::printf("e %.9g %.9g\n", r.Excluded_Low[static_cast<std::size_t>(e)],
                r.Excluded_High[static_cast<std::size_t>(e)]);
  return 0;
}
