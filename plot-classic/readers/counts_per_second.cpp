// Counts or counts per second of UXD and XRDML files.
#include "plot-classic/readers/counts_per_second.h"

#include <cmath>
#include <fstream>

#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

bool xrdml(const Cardomex& c) { return l_case(platform::file_extension(trim(c.current_file))) == ".xrdml"; }

// A UXD data block of counts per second ("_CPS" or "_2THETACPS").
bool uxd_in_cps(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("_CPS", 0) == 0 || l.rfind("_2THETACPS", 0) == 0) return true;
    if (l.rfind("_COUNTS", 0) == 0 || l.rfind("_2THETACOUNTS", 0) == 0) return false;
  }
  return false;
}

// The counting time of the first scan of an XRDML file ("<commonCountingTime
// ...>t</commonCountingTime>"); 0 when there is none.
float xrdml_counting_time(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    const auto a = l.find("<commonCountingTime");
    if (a == std::string::npos) continue;
    const auto b = l.find('>', a), e = l.find("</commonCountingTime>", a);
    float t = 0;
    if (b != std::string::npos && e != std::string::npos && b < e && read_real(l.substr(b + 1, e - b - 1), t)) return t;
    return 0;
  }
  return 0;
}

}  // namespace

bool counts_question_format(const Cardomex& c) {
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  return (c.current_format == 9 && ext != ".dql") || (c.current_format == 13 && ext == ".xrdml");
}

bool counts_per_second(Cardomex& c, float t) {
  const bool quiet = c.command_line_plot || (c.command_file_mode && nobody_to_answer());
  if (!quiet && !c.data_cps_defined) {
    int cps = c.data_cps ? 1 : 0;
    dialog_box_cps(c, cps, platform::file_name_part(trim(c.current_file)) + (xrdml(c) ? " :" : " !"));
    if (!c.dlg.dialog_accepted) {
      c.data_read_ok = false;
      return false;
    }
    c.data_cps = cps != 0;
  }
  const bool in_cps = !xrdml(c) && uxd_in_cps(trim(c.current_file));
  if (xrdml(c) && c.data_cps) t = xrdml_counting_time(trim(c.current_file));
  if (c.data_cps && t < 1e-6f) {
    message(c, xrdml(c) ? " \"commonCountingTime\" item not defined in the .XRDML file !"
                        : " \"STEP_TIME\" item not defined in the .UXD file !",
            "Cardomex message: ");
    c.data_read_ok = false;
    return false;
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  p.counting_time = t;
  if (!in_cps && !c.data_cps) return true;  // counts as read, sigma sqrt of them
  for (int i = 0; i < p.npts; ++i) {
    float& y = p.y[i];
    float s = 0;
    if (in_cps && c.data_cps) s = std::sqrt(std::fabs(t * y)) / t;
    else if (in_cps) y *= t, s = std::sqrt(std::fabs(y));
    else if (c.data_cps) s = std::sqrt(std::fabs(y)) / t, y /= t;
    else s = std::sqrt(std::fabs(y));
    p.sig[i] = s > 1e-5f ? s : 1.0f;
  }
  return true;
}

}  // namespace cardomex
