// The calculation mode of every pattern: which profile routines the cycles use.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/setup/phase_report.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

// Class of a contributing phase: 1 plain neutron, 5 plain X-ray, others general.
int phase_class(const Run_Model::Phase_Record& ph, int jtyp, bool plain) {
  const int j = ph.Jbt;
  // Jtyp 0 and 2 count as X-ray; the other values are sorted into neutron classes or 0 below.
  const bool xray = jtyp == 0 || jtyp == 2;
  if (j == 4) return xray ? 7 : (jtyp == 1 || jtyp == -1 || jtyp == 3 || jtyp == -3) ? 4 : 0;
  if (j == 0 || std::abs(j) == 2 || std::abs(j) == 3) {
    // The caller tests only for classes 1 and 5, so a phase that is not plain leads to the general
    // routines whatever its class.
    if (xray) return plain ? 5 : 6;
    if (jtyp == 1 || jtyp == 3) return plain ? 1 : 3;
    return 0;
  }
  if (std::abs(j) == 1) return 2;
  return 0;
}

}  // namespace

// Returns one mode per pattern, pattern k at index k - 1, and all zeros when Opt is off. The mode
// is also the index into names, so the order of that list must match the sums formed below.
std::vector<int> Set_Calculation_Modes(const Control_File_Model& m) {
  static const std::array<const char*, 19> names = {
      "CM_GENERAL",      "CM_NEUTRONS_N",   "CM_NEUTRONS_NM",  "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
      "CM_XRAYS",        "CM_XRAYS_MIC",    "CM_XRAYS_RB",     "CM_PROFILEMATCH", "CM_GENERAL",
      "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",   "PV_NEUTRONS_NM",  "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
      "PV_XRAYS",        "PV_XRAYS_MIC",    "PV_XRAYS_RB",     "PV_PROFILEMATCH"};
  std::vector<int> mode(static_cast<std::size_t>(std::max(m.Npatt, 0)), 0);
  W7("");
  if (!m.Opt) {
    W7(" => No optimization for routine tasks");
    return mode;
  }
  W7(" => Optimizations for routine tasks applied:");
  for (int k = 1; k <= m.Npatt; ++k) {
    // The "all" flags start true and a single phase can clear them. any keeps a pattern without
    // contributing phases from passing as plain neutron.
    bool all_tch = true, any = false, all1 = true, all5 = true;
    for (int n = 1; n <= m.Nph; ++n) {
      const auto& pp = m.In_Pattern(n, k);
      if (pp.Phase_Contrib == 0) continue;
      const auto& ph = m.Phase(n);
      any = true;
      if (pp.Npr_Phase != 7) all_tch = false;
      // The routine set-ups leave special reflections out: such a phase is not plain.
      const bool plain = ph.Size_Model == 0 && ph.Str == 0 && ph.Strain_Model == 0 && pp.Nsp_Ref == 0 &&
                         (pp.Npr_Phase == 5 || pp.Npr_Phase == 12 || (pp.Npr_Phase == 7 && m.Pattern(k).Uni == 0));
      const int c = phase_class(ph, pp.Jtyp, plain);
      all1 = all1 && c == 1;
      all5 = all5 && c == 5;
    }
    // Adds 10 when every contributing phase has Npr_Phase 7, then 1 or 5 if all phases share that
    // class. Plain X-ray phases with Npr_Phase 7 give 15, PV_XRAYS; one neutron and one X-ray
    // phase add 0.
    const int v = (all_tch ? 10 : 0) + (!any ? 0 : all1 ? 1 : all5 ? 5 : 0);
    mode[static_cast<std::size_t>(k - 1)] = v;
    W7(" => Calculation mode for patter#: " + fortran_io::write_I(k, 3) + "  " +
       text::fit(names[static_cast<std::size_t>(v)], 15));
  }
  W7("");
  return mode;
}

}  // namespace Prelim_Setup
