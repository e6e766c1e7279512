// The background points (".BGR") and the selected points (".PIC") picked
// on the plot, each save a block appended to its file.
#include <cmath>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/writers/save_menu.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

constexpr float eps = 1e-6f;
constexpr double pi = 3.14159265358979323846;

const int yes_no = rwkit::MB_YESNO | rwkit::MB_ICONQUESTION;

}  // namespace

// The earlier blocks of the file, then this one; whole or not at all.
bool append_block(Cardomex& c, const std::string& path, const std::vector<std::string>& block) {
  std::string text;
  if (std::ifstream in{path, std::ios::binary}) {
    std::ostringstream old;
    old << in.rdbuf();
    text = old.str();
    // An old file whose last line was left open is closed first, or the first line of the new
    // block would run on from it.
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  for (const auto& l : block) text += l + "\n";
  std::string why;
  if (cardomex_files::replace_text_file(path, text, &why)) return true;
  message(c, "! The " + path + " file could not be written: " + why + " !", "Cardomex message:");
  return false;
}

// The save selector of a point file; empty when cancelled.
std::string choose_point_file(Cardomex& c, std::string& last, const rwkit::FileFilter& filter, const char* ext) {
  std::string file = last;
  // The selector works on a copy, so a cancelled or blank choice leaves `last` as it was for the
  // next save.
  if (!rwkit::get_save_file_name(file, {filter}, "", c.working_directory) || trim(file).empty()) return {};
  // The dot is looked for in the file name alone, so that one in a folder name does not pass for
  // an extension.
  if (platform::file_name_part(file).find('.') == std::string::npos) file += ext;
  last = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  return file;
}

namespace {

// The picked points' pattern is dropped once saved or refused.
void drop_series(Cardomex& c, bool background) {
  // Lowering the count gives up the last pattern; its entry in c.pat is neither cleared nor
  // removed.
  if (c.nb_patterns > 0) c.nb_patterns -= 1;
  (background ? c.dlg.picking_background : c.dlg.picking_points) = false;
}

const Pattern& series(const Cardomex& c) {
  // A series number below 1 means none was set, and the last pattern is taken. The inner maximum
  // keeps the index at 0 when there are no patterns, but c.pat itself must have an entry.
  const int k = c.dlg.series_pattern >= 1 ? c.dlg.series_pattern : c.nb_patterns;
  return c.pat[static_cast<std::size_t>(std::max(1, k) - 1)];
}

// The upper bound is held at 1 or more because std::clamp needs its bounds in order; with no
// patterns the answer is 1.
int shown(const Cardomex& c) { return std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns)); }

// Bragg's law solved for the angle, 2 asin(wave / 2d), in degrees. With wave 1.54 and d 1.54 the
// sine is 0.5 and the column reads 60.00000. A d too short for the wavelength has no angle and is
// written as 180, which also keeps asin within its domain.
std::string two_theta(float wave, double d) {
  const double s = wave / (2.0 * d);
  return write_F(std::fabs(s) >= 1.0 ? 180.0 : 2.0 * std::asin(s) * 180.0 / pi, 16, 5);
}

}  // namespace

void save_background_points(Cardomex& c) {
  if (c.nb_background_points == 0) return;
  if (message(c, "Save background points ?", "", yes_no) == rwkit::IDNO) return drop_series(c, true);
  const std::string path =
      choose_point_file(c, c.background_points_file, {"Save as background file (*.BGR)", "*.BGR; *.BF"}, ".BGR");
  if (path.empty()) return;  // the points stay pending
  const Pattern& q = series(c);
  const Pattern& data = c.pat[static_cast<std::size_t>(shown(c) - 1)];
  const int n = q.nombre_de_points;
  std::vector<std::string> b = {"! Data file : " + trim(data.file.file_name),
                                "! Format:    " + write_I(data.file.format_number, 4),
                                "! Number of background points: " + write_I(n, 6), "! background:  positions   intensity: ",
                                "!" + std::string(38, '-')};
  // Marks where the point lines begin, for the copy to the log below. The log takes the two column
  // heading lines by their index, 3 and 4, so a line added to the heading or moved within it
  // changes what is logged.
  const std::size_t head = b.size();
  for (int i = 0; i < n; ++i) b.push_back("  " + write_F(q.X[i], 15, 5) + "  " + write_F(q.Y[i], 15, 5));
  // After a failed write the points stay pending, with their count and pattern untouched, so the
  // save can be tried again.
  if (!append_block(c, path, b)) return;
  const std::string name = trim(c.selected_short_name);
  message(c, " The " + name + " has been created: it contains " + write_I(n, 5) + " background points",
          "Cardomex message:");
  if (c.log_window_on) {
    write_log_file(c, std::string(10, ' ') + "! background file: " + name + ": " + write_I(n, 5) + " background points");
    write_log_file(c, std::string(10, ' ') + b[3]);
    write_log_file(c, std::string(10, ' ') + b[4]);
    for (std::size_t i = head; i < b.size(); ++i) write_log_file(c, b[i]);
  }
  // The count is cleared only once the file and the log are written. The series is dropped before
  // the editor is offered, so the state is settled whatever the answer.
  c.nb_background_points = 0;
  drop_series(c, true);
  if (message(c, "Edit background points file ?", "", yes_no) != rwkit::IDNO)
    edition_fichier(c, path);
}

void save_selected_points(Cardomex& c) {
  if (c.nb_selected_points == 0) return;
  if (message(c, "Save selected points ?", "Cardomex message:", yes_no) == rwkit::IDNO) return drop_series(c, false);
  // The first pattern shown, or pattern 1 when none is.
  int reference = 1;
  for (int k = 1; k <= c.nb_patterns; ++k)
    if (c.pat[static_cast<std::size_t>(k - 1)].trace_pattern) {
      reference = k;
      break;
    }
  // The wavelength and the conversion constant come from the pattern on view when the points
  // belong to a single pattern, otherwise from the first one shown.
  const int r = c.nb_selected_patterns == 1 ? shown(c) : reference;
  const Pattern& ref = c.pat[static_cast<std::size_t>(r - 1)];
  const float wave = ref.longueur_d_onde;
  // the conversion constant of time-of-flight (microseconds a A) or energy (keV A) data
  const float cc = r >= 1 && r <= static_cast<int>(c.dlg.p1.size()) ? c.dlg.p1[static_cast<std::size_t>(r - 1)] : 0.0f;
  const std::string path = choose_point_file(c, c.selected_points_file, {"Save selected points (.PIC)", "*.PIC"}, ".PIC");
  if (!path.empty()) {
    // an x of no known kind (an omega scan, a micro-structure plot) has no conversion
    const bool tof = c.x_is_tof, energy = !tof && c.x_is_energy, cw = !tof && !energy && c.x_is_2theta;
    // At most one of the three is true: time of flight goes before energy, and energy before
    // 2theta. Given `kind`, the choices below can therefore test `cw` and `tof` alone and take
    // what remains as energy.
    const bool kind = cw || tof || energy;
    const bool known = std::fabs(cc) >= eps;
    const int space = c.x_space;
    const char* own = cw ? "2Theta(deg.)" : tof ? "tof(micrsec)" : "Energy(Kev) ";
    // The Angstrom sign is the single Latin-1 byte C5, so bytes and columns agree in the padded
    // heading. A hexadecimal escape swallows every hexadecimal digit after it, so the character
    // that follows must not be one.
    const std::string dqs = "        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity";
    std::string h;
    std::vector<std::string> b;
    if (!kind || space < 1 || space > 5) {
      h = "#                X   intensity";  // and no point line
    } else if (space == 1 && cw && wave >= eps) {
      b = {"#", fortran_io::format("(A,3(2X,F10.5))", {fortran_io::Value{std::string("# Wave (A): ")},
                                                       fortran_io::Value{c.default_wavelength}, fortran_io::Value{c.second_wavelength},
                                                       fortran_io::Value{c.lambda_ratio}}),
           "#"};
      h = "#     2Theta(deg.)" + dqs;
    } else if (space == 1 && !cw && known) {
      h = (tof ? "#    tof(micrsec.)" : "#    Energy (KeV) ") + dqs;
    } else if (space == 1) {
      h = cw ? "#     2Theta(deg.)   intensity" : tof ? "#    tof(micrsec.)   intensity" : "#    Energy (KeV)    intensity";
    } else if (space == 2) {
      h = std::string("#          Q(\xC5-1)        d(\xC5)      sinTh/l ") + own + " intensity";
    } else if (space == 3) {
      h = std::string("#            d(\xC5)      Q(\xC5-1)      sinTh/l ") + own + " intensity";
    } else {
      // 1/d is written as the value of its column, as its label says
      h = std::string(space == 5 ? "#           1/d(\xC5)      Q(\xC5-1)         d(\xC5) "
                                 : "#         sinTh/l      Q(\xC5-1)         d(\xC5) ") +
          own + " intensity";
    }
    // the heading in a field of 128 characters, its trailing blanks kept
    b.push_back(h + std::string(h.size() < 128 ? 128 - h.size() : 0, ' '));
    b.push_back("#" + std::string(80, '-'));
    // The heading takes two lines, or five when the wavelength lines come first, so the start of
    // the points is measured for the log.
    const std::size_t first_point = b.size();
    const Pattern& q = series(c);
    for (int k = 0; k < q.nombre_de_points && kind && space >= 1 && space <= 5; ++k) {
      const double x = q.X[k], I = q.Y[k];
      std::string line = write_I(k + 1, 4) + write_F(x, 16, 5);
      const auto put = [&line](double v) { line += write_F(v, 16, 5); };
      // the column of the data's own variable from d: 2theta, c d (tof) or c/d (energy)
      const auto own_column = [&](double d) {
        if (cw) line += two_theta(wave, d);
        else put(tof ? cc * d : cc / d);
      };
      if (space == 1) {
        // x is 2theta, halved and turned into radians in one step. With wave 1.54 and x = 60,
        // sin(th) is 0.5, which gives d = 1.54, sinTh/l = 0.32468 and Q = 4.07999.
        if (cw && wave >= eps) {
          const double th = x * pi / 360.0;
          const double sn = std::sin(th) / wave;
          put(wave / (2.0 * std::sin(th))), put(4.0 * pi * sn), put(sn);
        } else if (!cw && known && std::fabs(x) > eps) {
          // Time of flight grows with d while energy falls with it, hence the two quotients. A
          // constant of 5000 and a time of 10000 give d = 2, Q = 3.14159 and sinTh/l = 0.25.
          const double d = tof ? x / cc : cc / x, Q = 2.0 * pi / d;
          put(d), put(Q), put(Q / (4.0 * pi));
        }
      } else if (std::fabs(x) <= eps) {
        // no d, Q or sinTh/l at x = 0
      } else if (space == 2) {
        const double d = 2.0 * pi / x;
        if (cw || known) put(d), put(x / (4.0 * pi)), own_column(d);
      } else if (space == 3) {
        if (cw || known || energy) put(2.0 * pi / x), put(1.0 / (2.0 * x)), own_column(x);
      } else {
        // Space 4 holds sinTh/l and space 5 holds 1/d. For x = 0.25 the first gives Q = 3.14159
        // and d = 2, the second Q = 1.57080 and d = 4.
        const double Q = space == 4 ? 4.0 * pi * x : 2.0 * pi * x, d = space == 4 ? 1.0 / (2.0 * x) : 1.0 / x;
        put(Q), put(d);
        if (cw || known || energy) own_column(d);
      }
      // The intensity is written last in each case, so on a line without conversions it follows x
      // directly.
      put(I);
      b.push_back(line);
    }
    if (append_block(c, path, b) && c.log_window_on) {
      write_log_file(c, "! PIC file: " + trim(c.selected_short_name));
      write_log_file(c, trim(h));
      write_log_file(c, std::string(80, '-'));
      for (std::size_t k = first_point; k < b.size(); ++k) write_log_file(c, b[k]);
    }
  }
  c.nb_selected_points = 0;
  drop_series(c, false);
}

}  // namespace cardomex
