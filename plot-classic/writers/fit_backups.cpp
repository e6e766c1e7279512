// The backups of the profile fits' set-ups.
#include "plot-classic/writers/fit_backups.h"

#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace PF = TELK_Peak_Fitting;
using fortran_io::write_F;
using fortran_io::write_I;

// The name of the file last chosen in a file dialog, without its trailing
// blanks (blank before any).
std::string data_name(const Cardomex& c) { return ::text::rtrim(c.selected_short_name); }

// Mean over the peaks of the Caglioti width at the peak plus its FWHM
// shift; 0 without peaks.
float mean_width(const PF::CW_Fit_Setup& s) {
  if (s.Peaks.empty()) return 0.0f;
  const float u = s.Glb_Par[0], v = s.Glb_Par[1], w = s.Glb_Par[2], z = s.Glb_Par[3];
  double sum = 0;
  for (const auto& p : s.Peaks) {
    const float th = p.Position * 3.14159265f / 360.0f, t = std::tan(th);
    sum += std::sqrt(std::max(0.0f, (u * t + v) * t + w)) + z / std::cos(th) + p.Shift_Fwhm;
  }
  return static_cast<float>(sum / static_cast<double>(s.Peaks.size()));
}

std::string backup_path(const char* name) {
  std::string folder = platform::current_directory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

}  // namespace

std::string mordax_cwl_backup_text(Cardomex& c) {
  const Cwl_Module& m = cwl_module(c);
  const PF::CW_Fit_Setup& s = m.setup;
  // Two background heights: the ends of the range.
  const float left = s.Bac_Points.empty() ? 0.0f : s.Bac_Points.front()[1];
  const float right = s.Bac_Points.empty() ? 0.0f : s.Bac_Points.back()[1];
  const int fleft = s.Bac_Flags.empty() ? 0 : s.Bac_Flags.front(), fright = s.Bac_Flags.empty() ? 0 : s.Bac_Flags.back();
  std::string t = "TITLE: " + data_name(c) + "\n";
  t += write_F(s.Ang_init, 10, 4) + write_F(s.Ang_fin, 10, 4);
  for (int v : {static_cast<int>(s.Peaks.size()), s.Ncyc, 1, m.Inte, m.fit_data_zdvr, m.Jobt, m.Cont, 0}) t += write_I(v, 6);
  t += "\n";
  for (float v : {s.Lambda1, s.Lambda2, left, right, s.S_L, s.D_L, mean_width(s), s.Glb_Par[4]}) t += write_F(v, 12, 6);
  t += "\n" + std::string(24, ' ') + write_I(fleft, 10) + write_I(fright, 10);
  for (int f : {s.Asym_Flags[0], s.Asym_Flags[1], 1, s.Glb_Flags[4]}) t += write_I(f, 8);
  t += "\n";
  for (const auto& p : s.Peaks) {
    t += write_F(p.Position, 14, 6) + write_F(p.Intensity, 14, 2) + write_F(p.Shift_Fwhm, 14, 6) + write_F(p.Shift_Eta, 14, 6);
    for (int f : p.Flags) t += write_I(f, 3);
    t += "\n";
  }
  return t;
}

std::string mordax_tof_backup_text(const Cardomex& c) {
  const Tof_Fit_State& T = c.tof;
  PF::TOF_Pik_Control k;
  k.Title = "TITLE: " + data_name(c);
  k.Ncyc = T.setup.Ncyc, k.Inst = T.inst, k.Jobt = T.jobt, k.Cont = 0;
  k.Weight = T.weight, k.Corr = T.corr, k.Constr = 0, k.Percent = T.percent;
  // the title line as built, its blank after "TITLE:" kept
  const std::string t = PF::TOF_Pik_Text(T.setup, k, true);
  return k.Title + t.substr(t.find('\n'));
}

bool save_as_mordax_cwl_file(Cardomex& c) {
  return cardomex_files::replace_text_file(backup_path("old_mordax_CWL.pik"), mordax_cwl_backup_text(c));
}

bool save_as_mordax_tof_file(Cardomex& c) {
  return cardomex_files::replace_text_file(backup_path("old_mordax_TOF.pik"), mordax_tof_backup_text(c));
}

}  // namespace cardomex
