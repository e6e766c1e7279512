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

// What the header of a UXD file says beyond its points: a data block of
// counts per second ("_CPS", "_2THETACPS"), the drive of its first scan and
// whether a second scan follows.
struct Uxd_Head {
  bool in_cps = false, more_scans = false;
  std::string drive;
};

Uxd_Head uxd_head(const std::string& path) {
  Uxd_Head h;
  std::ifstream in(path, std::ios::binary);
  int blocks = 0;
  for (std::string l; std::getline(in, l);) {
    const bool cps = l.rfind("_CPS", 0) == 0 || l.rfind("_2THETACPS", 0) == 0;
    if (cps || l.rfind("_COUNTS", 0) == 0 || l.rfind("_2THETACOUNTS", 0) == 0) {
      if (++blocks == 1) h.in_cps = cps;
      else return h.more_scans = true, h;
    }
    if (blocks == 0 && l.rfind("_DRIVE", 0) == 0 && l.find('=') != std::string::npos) {
      auto words = free_items(l.substr(l.find('=') + 1));
      if (words.empty()) continue;
      std::string d = words[0];
      if (!d.empty() && d.front() == '\'') d.erase(0, 1);
      if (!d.empty() && d.back() == '\'') d.pop_back();
      h.drive = u_case(trim(d));
    }
  }
  return h;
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
  const Uxd_Head head = xrdml(c) ? Uxd_Head{} : uxd_head(trim(c.current_file));
  const bool in_cps = head.in_cps;
  if (xrdml(c) && c.data_cps) t = xrdml_counting_time(trim(c.current_file));
  if (c.data_cps && t < 1e-6f) {
    message(c, xrdml(c) ? " \"commonCountingTime\" item not defined in the .XRDML file !"
                        : " \"STEP_TIME\" item not defined in the .UXD file !",
            "Cardomex message: ");
    c.data_read_ok = false;
    return false;
  }
  // Phi and omega scans: their own axis, the legend from the file.
  if (head.drive == "PHI" || head.drive == "OMEGA") {
    const bool phi = head.drive == "PHI";
    c.x_legend = phi ? "Phi (deg.)" : "Omega (deg.)";
    c.x_space = phi ? 8 : 6;
    c.x_is_2theta = false;
    c.legends_changed = true;
  } else if (head.drive == "COUPLED") {
    c.x_space = 1;
  }
  if (head.more_scans)
    message(c, " ! Only the first scan of this multiple scan file can be displayed  !",
            "Cardomex message: " + trim(c.current_file));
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
