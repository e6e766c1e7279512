/*
 * Fills the reflection rows of one phase, pattern by pattern, and prepares what depends on them.
 * The propagation vectors are reported first; then, for each contributing pattern, Cry and Irf
 * decide whether rows are generated or read. On the common path the plotting range, scattering
 * coefficients, listing and multiplicity folding follow in that order, while the Cry 4 and Irf ±4
 * paths end after the coefficients. Results go into the shared Control_File_Model, whose
 * Main_Error is tested between steps, so a failure leaves the remaining patterns untouched.
 */
#include "main/setup/phase_reflections.h"

#include <cmath>
#include <ostream>

#include "main/model/job_error.h"
#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reflections/intensity_file.h"
#include "main/reflections/laue_sets.h"
#include "main/reflections/reflection_lists.h"

namespace Phase_Reflection_Setup {

namespace {

namespace fio = fortran_io;

void fail(Control_File_Model& m, const std::string& text) { Run_Model::Set_Main_Error(m, text); }

// Start and end of the data without the outer excluded regions; the plotting
// range is kept within them.
void plotting_range(Run_Model::Pattern_Record& p) {
  // Only the first and the last excluded region are looked at, and they count only if they reach
  // over an end of the data. With data from 5 to 120, a first region from 0 to 10 moves lo to 10,
  // while one from 20 to 30 leaves it at 5.
  float lo = p.Thmin, hi = p.Thmax;
  if (!p.Excl_Low.empty() && !p.Excl_High.empty()) {
    if (p.Excl_High.front() > p.Thmin && p.Excl_Low.front() <= p.Thmin) lo = p.Excl_High.front();
    if (p.Thmax > p.Excl_Low.back() && p.Excl_High.back() >= p.Thmax) hi = p.Excl_Low.back();
  }
  // A span below a hundredth of Thmax, such as 0 to 0, counts as no range and takes both data
  // limits. The two lines after it then correct each limit on its own, so a zero minimum is
  // replaced even if the maximum is usable.
  if (p.Plot_Max - p.Plot_Min < p.Thmax / 100.0f) p.Plot_Min = lo, p.Plot_Max = hi;
  if (p.Plot_Min <= 0.0f || p.Plot_Min < lo) p.Plot_Min = lo;
  if (p.Plot_Max <= 0.0f || p.Plot_Max > hi) p.Plot_Max = hi;
}

// Pattern and phase count from 1, but the tables and their rows are indexed from 0, hence the r +
// 1 in the printed number.
void list_rows(const Control_File_Model& m, int pattern, int phase, std::ostream& out) {
  const auto& t = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const int first = t.First_Row(phase), n = t.Nref(phase);
  const bool tch = m.In_Pattern(phase, pattern).Npr_Phase == 7, kv = m.Phase(phase).Nvk > 0;
  for (int r = first; r < first + n; ++r) {
    const auto& w = t.Rows[static_cast<std::size_t>(r)];
    // Headings fall on rows 0, 60, 120 and so on of the pattern's table, which is counted across
    // phases and not from this phase's first row.
    if (r % 60 == 0) {
      if (tch)
        out << (kv ? "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA \n"
                   : "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA \n");
      else
        out << (kv ? "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta\n"
                   : "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta\n");
    }
    out << ' ' << fio::write_I(r + 1, 4) << fio::write_I(w.Component, 4) << "   " << fio::write_I(w.H[0], 4)
        << fio::write_I(w.H[1], 4) << fio::write_I(w.H[2], 4);
    // The widths of this column and the next trade places by profile: 5 + 6 or 6 + 5, so both take
    // 11 characters together and the columns after them stay aligned.
    if (kv) out << fio::write_I(w.IHKL, tch ? 5 : 6);
    out << fio::write_I(w.MLT, tch || !kv ? 6 : 5) << fio::write_F(w.REFS[0], 12, 3) << fio::write_F(w.REFS[1], 12, 3);
    if (tch)
      out << fio::write_F(w.REFS[2], 14, 4) << fio::write_F(w.HALFL, 8, 3) << fio::write_F(w.HALFG, 8, 3)
          << fio::write_F(w.GAM, 8, 3) << '\n';
    else
      out << fio::write_F(w.REFS[2], 14, 4) << fio::write_F(w.REFS[3], 14, 4) << fio::write_F(w.REFS[4], 14, 4)
          << fio::write_F(w.REFS[5], 14, 4) << '\n';
  }
}

}  // namespace

// The result has one flag per vector, in the order of Kvec. The "not used" marks only affect the
// listing and are not returned.
std::vector<int> Report_Propagation_Vectors(const Control_File_Model& m, int phase, std::ostream* listing) {
  const auto& ph = m.Phase(phase);
  // The smaller of the declared count and the stored vectors bounds the loops below; a count of
  // zero or less gives an empty result and no report.
  const int nvk = std::min<int>(ph.Nvk, static_cast<int>(ph.Kvec.size()));
  std::vector<int> equiv(static_cast<std::size_t>(std::max(nvk, 0)), 0);
  if (nvk <= 0) return equiv;
  // Without a stored lattice symbol, the first letter of the space group symbol stands in for it.
  const std::string latt = text::strip(ph.SpG.Lattice_Symbol.empty() ? ph.SpG_Symbol.substr(0, 1) : ph.SpG.Lattice_Symbol);
  std::vector<bool> used(static_cast<std::size_t>(nvk), true);
  const bool augmented = ph.K_Equiv_Flag == "Y";
  for (int i = 0; i < nvk; ++i) {
    equiv[static_cast<std::size_t>(i)] = TELK_Propagation_Vectors::K_Equiv_Minus_K(ph.Kvec[static_cast<std::size_t>(i)], latt) ? 1 : 0;
    // In an augmented list the second half is treated as the -K partners. With four vectors, only
    // the third and fourth can be marked, and only when K is equivalent to -K, since the partner
    // then adds nothing new.
    if (augmented && i >= nvk / 2 && equiv[static_cast<std::size_t>(i)]) used[static_cast<std::size_t>(i)] = false;
  }
  if (!listing) return equiv;
  auto& out = *listing;
  if (augmented)
    out << "\n => The list of [K] vectors has been augmented with [-K]\n\n\n => Number of propagation vectors [K]+[-K] = "
        << fio::write_I(nvk, 3) << " -> The effective number may be lower if some Ks are equivalent to -K\n";
  else
    out << "\n => Number of propagation vectors [K] = " << fio::write_I(nvk, 3) << '\n';
  for (int i = 0; i < nvk; ++i) {
    const auto& k = ph.Kvec[static_cast<std::size_t>(i)];
    out << " => Vector [K]: " << fio::write_I(i + 1, 3) << fio::write_F(k[0], 8, 4) << fio::write_F(k[1], 8, 4)
        << fio::write_F(k[2], 8, 4);
    if (!used[static_cast<std::size_t>(i)]) out << " -> Not used (eq. to a previous k-vector)";
    out << "\n          Code: " << fio::write_I(i + 1, 3);
    for (int c = 0; c < 3; ++c) {
      // Kvec_Code may be shorter than Kvec; a vector without codes is printed with 0.00.
      const float code = static_cast<std::size_t>(i) < ph.Kvec_Code.size() ? ph.Kvec_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] : 0.0f;
      out << fio::write_F(code, 8, 2);
    }
    out << '\n';
  }
  return equiv;
}

int Anode_Code(float lambda) {
  // The added 0.1 lets a wavelength slightly below a limit still reach its class: 1.54 becomes
  // 1.64, passes 1.54051 and gives 3. The limits must stay in falling order because the first
  // match wins.
  const float w = lambda + 0.1f;
  if (w > 2.28962f) return 1;
  if (w > 1.93597f) return 2;
  if (w > 1.54051f) return 3;
  if (w > 0.70926f) return 4;
  if (w > 0.556363f) return 5;
  return 6;
}

void Set_Phase_Reflections(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing) {
  // The returned flags are dropped here; the call serves only the listing.
  Report_Propagation_Vectors(m, phase, listing);
  Set_Pattern_Reflections(m, phase, MaxREFLX, listing);
}

void Set_Pattern_Reflections(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing) {
  auto& ph = m.Phase(phase);
  for (int t = 1; t <= m.Npatt; ++t) {
    auto& pp = m.In_Pattern(phase, t);
    if (pp.Phase_Contrib == 0) continue;
    auto& p = m.Pattern(t);
    if (m.Cry == 4) {
      // A simulation: the reflections of pattern 1 within its limits.
      if (t != 1) continue;
      Intensity_File::Generate_Reflections_Dmin(m, phase, MaxREFLX, listing);
      if (m.Main_Error) return;
      // Anode_Code can return 6, so the code is capped at 5 before it is passed on. A positive
      // SX_Lambda of the phase takes precedence over the pattern's first wavelength.
      const int anode = std::min(5, Anode_Code(pp.SX_Lambda > 0.0f ? pp.SX_Lambda : p.Lambda[0]));
      Structure_Kernels::Set_Scattering_Coeffs(m, t, phase, anode, std::abs(pp.Jtyp), listing);
      if (m.Main_Error) return;
      continue;
    }
    if (pp.Irf == 0 || pp.Irf == -1) {
      // With Pat_Flag 0 no rows are made here, but the common steps after the branches still run
      // for this pattern.
      if (p.Pat_Flag != 0) {
        Run_Model::Write_Screen_Line(m, "Generating reflections for pattern: " + std::to_string(t));
        Run_Model::Write_Screen_Line(m, "                      Phase number: " + std::to_string(phase));
        Reflection_Lists::Generate_Reflections(m, t, MaxREFLX, phase, listing);
      }
    } else if (std::abs(pp.Irf) >= 1 && std::abs(pp.Irf) <= 3) {
      // Irf -1 was taken by the generating branch, so the values arriving here are 1, 2, 3, -2 and
      // -3.
      if (p.Pat_Flag != 0) {
        if (pp.Irf == 1) {
          Run_Model::Write_Screen_Line(m, " => Reading reflections for pattern: " + std::to_string(t));
          Run_Model::Write_Screen_Line(m, "                       Phase number: " + std::to_string(phase));
        } else {
          Run_Model::Write_Screen_Line(m, "Reading reflections for pattern: " + std::to_string(t));
          Run_Model::Write_Screen_Line(m, "                   Phase number: " + std::to_string(phase));
        }
        Reflection_Lists::Read_Reflection_File(m, t, MaxREFLX, phase, listing);
      }
    } else if (std::abs(pp.Irf) == 4) {
      // Read whether or not the pattern is used.
      if (p.Uni == 10) Laue_Sets::Read_Raw_Intensities(m, t, phase, MaxREFLX, listing);
      else Intensity_File::Read_Integrated_Data(m, t, phase, MaxREFLX, listing);
      if (m.Main_Error) return;
      // The anomalous-dispersion column of the wavelength of the data: the
      // file's, or for intensity sets the mean wavelength of their lines.
      float lambda = pp.SX_Lambda > 0.0f ? pp.SX_Lambda : p.Lambda[0];
      // Only positive REFS[4] values enter the mean: 1.0, 1.4 and 0 give 1.2. If there are none,
      // the wavelength chosen above stays, which also avoids a division by zero.
      if (p.Uni == 10 && static_cast<int>(m.Reflections.size()) >= t) {
        const auto& tab = m.Reflections[static_cast<std::size_t>(t - 1)];
        double sum = 0.0;
        int n = 0;
        for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r)
          if (tab.Rows[static_cast<std::size_t>(r)].REFS[4] > 0.0f) sum += tab.Rows[static_cast<std::size_t>(r)].REFS[4], ++n;
        if (n > 0) lambda = static_cast<float>(sum / n);
      }
      const int anode = std::min(5, Anode_Code(lambda));
      Structure_Kernels::Set_Scattering_Coeffs(m, t, phase, anode, std::abs(pp.Jtyp), listing);
      if (m.Main_Error) return;
      continue;
    } else {
      return fail(m, " Illegal IRF value ");
    }
    if (m.Main_Error) return;
    plotting_range(p);
    const int jb = std::abs(ph.Jbt);
    // Profile matching with variable scale, or with fixed scale and no atoms, needs no scattering
    // coefficients.
    if (!(jb == 3 || (jb == 2 && ph.Nat == 0))) {
      const int anode = std::min(5, Anode_Code(p.Lambda[0]));
      Structure_Kernels::Set_Scattering_Coeffs(m, t, phase, anode, std::abs(pp.Jtyp), listing);
      if (m.Main_Error) return;
    }
    // The table vector may not reach this pattern, and indexing it below would then run past its
    // end.
    if (static_cast<int>(m.Reflections.size()) < t) continue;
    // Listed before the loop below folds in the multiplicity, so the rows appear as they were
    // generated or read.
    if (p.Ls1 == 1 && listing) list_rows(m, t, phase, *listing);
    auto& tab = m.Reflections[static_cast<std::size_t>(t - 1)];
    const int first = tab.First_Row(phase);
    // A profile-matching phase with atoms starts from its structure factors.
    const bool structure_start = jb == 2 && ph.Nat > 0 && (pp.Irf == 0 || pp.Irf == -1);
    for (int r = first; r < first + tab.Nref(phase); ++r) {
      auto& w = tab.Rows[static_cast<std::size_t>(r)];
      Run_Model::Fold_Multiplicity(w);
      if (structure_start) {
        // Sf_Nuclear receives the square of the Hs_R value. A structure start implies jb 2 with
        // atoms, so the coefficient call above has already been made for this phase.
        const float s = TELK_Reflections_Utilities::Hs_R(w.H_Eff, ph.Cell_Rec);
        w.FF = Structure_Kernels::Sf_Nuclear(m, t, r, phase, w.H_Eff, s * s, true).F2;
      }
    }
  }
}

}  // namespace Phase_Reflection_Setup
