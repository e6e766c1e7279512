// cardomex_calc: runs cardomex's menu commands from a script on standard
// input, offscreen, and prints what they leave.  One command a line:
//   read FORMAT FILE        a data file read through the program's reader
//   kind tof|energy         the data's measured space
//   p1 K VALUE              the t.o.f. or energy coefficient of pattern K
//   select K                the current pattern
//   range XMIN XMAX         the drawn x range
//   sigmas on               "sigma_arrays=y"
//   answer ITEM=VALUE ...   values for the next dialog, ended by Enter
//   cancel                  the next dialog cancelled
//   menu ID                 the menu command, its dialogs answered as queued
//   click X Y | rclick      a left click at plot values, a right click
//   keyword WORDS...        one line of a keyword command file, run
//   print K                 pattern K: "# pattern K npts name" and "x y sigma" lines
//   state                   the results kept by the calculations
//   bmp FILE                the plot as a bitmap
// Messages go to standard error; the status is 1 when a dialog answer failed.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/tests/plot_pixels.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"

using namespace cardomex;

using cardomex_tests::pixel_at;

namespace {

void print_pattern(const Cardomex& c, int k) {
  if (k < 1 || k > static_cast<int>(c.pat.size())) return;
  const Pattern& p = c.pat[k - 1];
  std::printf("# pattern %d %d %s\n", k, p.nombre_de_points, p.file.short_name.c_str());
  for (int i = 0; i < p.nombre_de_points; ++i)
    std::printf("%.9g %.9g %.9g\n", p.X[i], p.Y[i], i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : 0.0f);
}

void print_state(const Cardomex& c) {
  const Calc_State& s = c.calc;
  std::printf("# held %d computed %d space %d modes %d %d clicks %d\n", c.nb_patterns, c.nb_calculated_patterns, c.x_space,
              s.integration_mode, s.crystallinity_mode, s.integration_clicks);
  std::printf("# centroid %.9g %.9g %.9g %.9g peak %.9g %.9g %.9g\n", s.centroid_x, s.centroid_height, s.centroid_bg,
              s.centroid_fwhm, s.peak_x, s.peak_y, s.peak_bg);
  std::printf("# integration");
  for (double v : s.last_integration) std::printf(" %.12g", v);
  std::printf("\n# limits %.9g %.9g %.9g %.9g", s.limit_x[0], s.limit_y[0], s.limit_x[1], s.limit_y[1]);
  std::printf("\n# crystallinity %.9g\n# label %s\n", s.last_crystallinity, s.extra_curve_label.c_str());
  for (std::size_t k = 0; k < s.position_pic.size(); ++k)
    std::printf("# peak %.9g %.9g %.9g\n", s.position_pic[k], s.intensite_pic[k], s.background_pic[k]);
  for (std::size_t k = 0; k < s.background_X.size(); ++k)
    std::printf("# background %.9g %.9g\n", s.background_X[k], s.background_Y[k]);
  if (s.peaks_window && rwkit::window_exists(s.peaks_window)) {
    std::istringstream in(rwkit::window_text(s.peaks_window));
    for (std::string l; std::getline(in, l);) std::printf("# peakswindow %s\n", l.c_str());
  }
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!rwkit::initialise_kit()) return 2;
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  rw_main(c, false);
  std::vector<rwkit::DialogAnswer> answers;
  bool failed = false;
  const auto to_pixel = [&](float x, float y) {
    return pixel_at(c.main_window, c.frame_left + (x - c.gx.axis_min) * c.gx.scale,
                    c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  };
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string w;
    if (!(in >> w) || w[0] == '#') continue;
    if (w == "read") {
      in >> c.current_format >> c.current_file;
      lecture_fichier(c);
      c.selected_pattern = c.nb_patterns;
      if (c.data_read_ok) dessin(c);
    } else if (w == "kind") {
      std::string k;
      in >> k;
      c.x_is_tof = k == "tof", c.x_is_energy = k == "energy", c.x_is_2theta = !c.x_is_tof && !c.x_is_energy;
    } else if (w == "p1") {
      int k = 1;
      float v = 0;
      in >> k >> v;
      per_pattern(c.dlg.p1, k) = v;
      c.dlg.coef_ok = v > 1e-6f;
    } else if (w == "select") {
      in >> c.selected_pattern;
    } else if (w == "range") {
      in >> c.zoom_xmin >> c.zoom_xmax;
      c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
      c.zoom_on = true;
      dessin(c);
    } else if (w == "sigmas") {
      c.use_sigmas = true;
    } else if (w == "answer" || w == "cancel") {
      rwkit::DialogAnswer a;
      a.end = w == "cancel" ? rwkit::DialogAnswer::End::Escape : rwkit::DialogAnswer::End::Enter;
      for (std::string v; in >> v;) {
        const auto eq = v.find('=');
        std::string text = v.substr(eq + 1);
        for (char& ch : text) ch = ch == '_' ? ' ' : ch;
        a.values.push_back({std::stoi(v.substr(0, eq)), text});
      }
      answers.push_back(a);
    } else if (w == "menu") {
      int id = 0;
      in >> id;
      rwkit::set_dialog_answers(answers);
      rw_control(c, id);
      if (rwkit::dialog_answers_failed() || rwkit::dialog_answers_left()) {
        std::cerr << "cardomex_calc: menu " << id << ": " << rwkit::dialog_answers_failure() << " ("
                  << rwkit::dialog_answers_left() << " answers left)\n";
        failed = true;
      }
      rwkit::end_dialog_answers();
      answers.clear();
    } else if (w == "click" || w == "rclick") {
      float x = 0, y = 0;
      in >> x >> y;
      const int event = w == "click" ? rwkit::MouseLeftClick : rwkit::MouseRightClick;
      if (!calc_mouse(c, event, to_pixel(x, y), c.main_window)) picking_mouse(c, event, to_pixel(x, y), c.main_window);
    } else if (w == "keyword") {
      std::string rest;
      std::getline(in, rest);
      const std::string file = "cardomex_calc.cmd";
      std::ofstream(file) << rest << "\n";
      if (!run_command_file(c, file)) std::printf("# keyword failed\n");
      c.command_file_mode = true;
    } else if (w == "print") {
      int k = 0;
      in >> k;
      print_pattern(c, k);
    } else if (w == "bmp") {
      std::string file;
      in >> file;
      dessin(c);
      if (!create_bmp_file(c, false, file)) std::printf("# bitmap failed\n");
    } else if (w == "state") {
      print_state(c);
    } else {
      std::cerr << "cardomex_calc: unknown command " << w << "\n";
      return 2;
    }
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}
