// cardomex_read FORMAT FILE [MAX_POINTS]: reads FILE through cardomex's
// dispatcher (format -2: a XYY file) and prints every pattern read ("# pattern k npts name", then
// "x y sigma" a line); the messages go to standard error.  Exit status 0 when
// the read succeeded, 1 when it was refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cardomex_read FORMAT FILE [MAX_POINTS]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // nobody to answer a question
  cardomex::Cardomex c;
  c.command_file_mode = true;  // messages to standard error, no box
  if (argc > 3) c.max_points = std::atoi(argv[3]);
  cardomex::allocate_arrays(c);
  cardomex::init_param(c);
  c.command_line_plot = true;  // read as a file named on the command line: no question
  cardomex::definition_couleurs(c);
  c.current_format = std::atoi(argv[1]);
  c.current_file = argv[2];
  if (c.current_format >= 100 && c.current_format <= 106)
    cardomex::lecture_rietveld_file(c);
  else if (c.current_format == -2)
    cardomex::lecture_fichier_xyy(c);
  else
    cardomex::lecture_fichier(c);
  if (!c.data_read_ok) return 1;
  std::printf("# title %s\n# wavelength %.6f\n# tof %d\n", c.title.c_str(), c.pat[c.nb_patterns - 1].longueur_d_onde,
              c.x_is_tof ? 1 : 0);
  std::printf("# wave2 %.6f %.6f\n", c.second_wavelength, c.lambda_ratio);
  std::printf("# prf_title %s\n# two_theta %d\n", c.prf_title.c_str(), c.x_is_2theta ? 1 : 0);
  std::printf("# diffractometer [%s]\n", c.pat[c.nb_patterns - 1].diffractometer.c_str());
  std::printf("# x_space %d\n# energy %d\n# x_legend %s\n", c.x_space, c.x_is_energy ? 1 : 0, c.x_legend.c_str());
  for (int j = 0; j < c.dlg.nb_excluded_regions; ++j)
    std::printf("# excluded %.6f %.6f\n", c.dlg.excluded_min[j], c.dlg.excluded_max[j]);
  const cardomex::Pattern& marks = c.pat[3];
  for (std::size_t j = 0; c.rietveld_plot && j < c.refl_labels.size(); ++j)
    std::printf("# reflection %.6f %d %s\n", marks.X[j], j < marks.phase.size() ? marks.phase[j] : 1,
                c.refl_labels[j].c_str());
  for (int k = 0; k < c.nb_patterns; ++k) {
    const cardomex::Pattern& p = c.pat[k];
    std::printf("# pattern %d %d %s\n", k + 1, p.nombre_de_points, p.file.short_name.c_str());
    for (int i = 0; i < p.nombre_de_points; ++i) std::printf("%.9g %.9g %.9g\n", p.X[i], p.Y[i], p.sigY[i]);
  }
  return 0;
}
