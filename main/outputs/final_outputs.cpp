/*
 * Writes the closing output of a refinement job: listing and summary blocks, the updated control
 * file, and the structure, reflection, profile and background files. Write_Final_Results sets up
 * one Final_Run, which carries the model, the cycle results and the growing tables through a fixed
 * sequence of steps; Main_Pattern_Step does the same for each active pattern. The order matters,
 * because several steps change model arrays that later ones read: the background is added to YC,
 * and BK is overwritten near the end. Most failures to write a file are reported through
 * Report_Line and the run goes on, while a failed reflection pass ends it early.
 */
#include "main/outputs/final_outputs.h"
#include "main/cycle/background.h"
#include "main/outputs/spr_file.h"
#include "main/outputs/ins_file.h"
#include "main/outputs/cif_file.h"
#include "main/outputs/vesta_file.h"
#include "main/outputs/magnetic_scene.h"
#include "main/outputs/sub_file.h"
#include "main/outputs/profile_listing.h"
#include "main/outputs/sim_file.h"
#include "main/outputs/map_inputs.h"
#include "main/outputs/pattern_cif.h"
#include "main/outputs/drawing_file.h"
#include "main/outputs/series_files.h"
#include "main/outputs/grouped_reflections.h"
#include "main/outputs/tkr_file.h"
#include "main/outputs/anomalous_files.h"
#include "main/reflections/intensity_file.h"
#include "main/results/sx_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/cycle/normal_equations.h"
#include "main/job/job.h"
#include "main/model/run_arrays.h"
#include "main/setup/multipolar_setup.h"
#include "main/outputs/background_files.h"
#include "main/outputs/bragg_factors.h"
#include "main/outputs/broadening_files.h"
#include "main/outputs/listing_reports.h"
#include "main/outputs/atm_file.h"
#include "main/outputs/magnetic_files.h"
#include "main/outputs/mic_file.h"
#include "main/outputs/mode_structures.h"
#include "main/outputs/spin_density_map.h"
#include "main/outputs/tof_irf_file.h"
#include "main/outputs/prf_file.h"
#include "main/outputs/reflection_pass.h"
#include "main/outputs/reflection_writers.h"
#include "main/outputs/scene_file.h"
#include "main/results/refinement_analysis.h"
#include "main/setup/preliminary.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

// Unit 7 is the listing. When the unit gives no stream the text is dropped without a message, so
// callers need not test for it.
void listing(const std::string& line) {
  if (std::ostream* o = fortran_io::unit_stream(7)) *o << line << '\n';
}

void listing(const std::vector<std::string>& lines) {
  if (std::ostream* o = fortran_io::unit_stream(7))
    for (const auto& l : lines) *o << l << '\n';
}

// Unit 8 is the summary, with the same silent skip when there is no stream.
void summary(const std::vector<std::string>& lines) {
  if (std::ostream* o = fortran_io::unit_stream(8))
    for (const auto& l : lines) *o << l << '\n';
}

// A phase described by a magnetic space group.
bool magnetic_group(const Run_Model::Phase_Record& ph) {
  // The sign of Jbt counts in the second case: -6 is a magnetic group, +6 is not. With Jbt 10 or
  // -10 it is Isy that decides.
  return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
}

bool calculated(const Run_Model::Pattern_Record& p) { return !p.observed(); }

// Phases that contribute to no active pattern are left out of every loop.
bool phase_active(const Control_File_Model& m, int ph) {
  // The exclusion flag wins over any contribution. The answer holds for the whole job, so a loop
  // inside one pattern that needs the phase there still has to test Phase_Contrib of that pattern.
  if (m.Phase(ph).Phase_Excluded) return false;
  for (int p = 1; p <= m.Npatt; ++p)
    if (m.Pattern(p).Pat_Flag != 0 && m.In_Pattern(ph, p).Phase_Contrib != 0) return true;
  return false;
}

// Cell volume of phase ph in pattern p from its refined metric coefficients,
// with the variance that the inverse normal matrix gives it.
void cell_volume(const Control_File_Model& m, int ph, int p, const Cycle_Results& in, double& V, double& varV) {
  const auto& sl = m.In_Pattern(ph, p).Slots;
  float A[6];
  for (int k = 0; k < 6; ++k) A[k] = sl.Par(6 + k);
  // The stored volume and a zero variance are the fallback results, set first so that each early
  // return below leaves both outputs defined.
  V = m.Phase(ph).Cell_Rec.Cell_Vol;
  varV = 0.0;
  // Reciprocal metric: 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
  const double g[3][3] = {{A[0], 0.5 * A[5], 0.5 * A[4]}, {0.5 * A[5], A[1], 0.5 * A[3]}, {0.5 * A[4], 0.5 * A[3], A[2]}};
  // Determinant of the reciprocal metric, which is the squared reciprocal volume. For a cubic cell
  // of edge 4 the three diagonal terms are 0.0625, the determinant is 1/4096 and V becomes 64.
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  // Written as a negation so that a determinant that is not a number also ends here, besides zero
  // and negative ones, before the square root and the divisions.
  if (!(det > 0.0)) return;
  V = 1.0 / std::sqrt(det);
  // Without an inverse matrix the volume still comes from the refined metric, but its variance
  // stays 0.
  if (!in.RJAC || in.Ld <= 0) return;
  // Inverse of g by cofactors; dV/dA_k = -V/2 tr(g^-1 dg/dA_k).
  double c[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the next two indices cyclically gives each cofactor its sign without a separate
      // factor of -1. The result goes to c[j][i], the transposed place, as an inverse by cofactors
      // requires.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c[j][i] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  // D, E and F each stand in two places of g with a factor 0.5, so the trace counts the
  // off-diagonal element of the inverse once and all six terms share the factor -V/2. In the cubic
  // example c[0][0] is 16 and the first term is -0.5 * 64 * 16 = -512.
  const double grad[6] = {-0.5 * V * c[0][0], -0.5 * V * c[1][1], -0.5 * V * c[2][2],
                          -0.5 * V * c[1][2], -0.5 * V * c[0][2], -0.5 * V * c[0][1]};
  int codes[6];
  float mult[6], cov[36];
  for (int k = 0; k < 6; ++k) {
    // A parameter number above N_Refined is passed as 0, so the covariance block is not asked for
    // a row beyond the refined parameters.
    codes[k] = sl.Num(6 + k) <= m.N_Refined ? sl.Num(6 + k) : 0;
    mult[k] = sl.Code(6 + k);
  }
  Normal_Equations::Metric_Covariance_Block(in.RJAC, in.Ld, codes, mult, cov);
  // The full double sum is needed, not just the diagonal: the metric coefficients of one cell are
  // usually correlated.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) varV += grad[i] * grad[j] * cov[i * 6 + j];
  // Rounding can leave a small negative sum; the absolute value keeps later square roots real.
  varV = std::abs(varV);
}

// The scene file CODEn.ykvx of phase ph, or its magnetic block at the end of
// its host phase's file.
void Scene_File_Step(Control_File_Model& m, int ph, const std::string& code, bool final) {
  // The target names the phase whose file receives the text, which for a magnetic block is the
  // host and not ph. A block is appended, so the host's own file, opened with Replace, has to be
  // written first; a later Replace would drop the block.
  const auto target = Scene_File_Target(m, ph, final);
  const std::string name = code + std::to_string(target.File_Phase) + ".ykvx";
  const int unit = 130 + target.File_Phase;
  const auto mode = target.Flag > 0 ? fortran_io::UnitMode::Append : fortran_io::UnitMode::Replace;
  std::string why;
  if (!fortran_io::open_unit(unit, name, mode, &why)) {
    Report_Line(m, "The scene file " + name + " is not written: " + why);
    return;
  }
  {
    // The braces bound the life of this object: it exists while the atoms are written and is gone
    // before the unit is closed.
    const Mode_Positions_In_Place built(m);
    Write_Ykvx_File(m, ph, m.Atom_Offset(ph), *fortran_io::unit_stream(unit), target.Flag);
  }
  // The outcome of the file is known only at the close, so a failure here is reported as a file
  // not written although the text was already streamed.
  if (!fortran_io::close_unit(unit, &why))
    Report_Line(m, "The scene file " + name + " is not written: " + why + " (the old file is kept)");
}

// The extracted intensities of profile-matching phase ph in pattern p, one
// line per reflection of the first wavelength: CODEn.hkl (CODEn_p.hkl when
// the job has several patterns).
void Phase_Reflection_File(Control_File_Model& m, int p, int ph, const std::string& code, const Phase_Pass& pass) {
  namespace fio = fortran_io;
  const auto& phase = m.Phase(ph);
  const auto& pat = m.Pattern(p);
  const auto& pp = m.In_Pattern(ph, p);
  const std::string name = Intensity_File::Phase_Reflection_Name(m, code, p, ph);
  const int unit = 16;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    Report_Line(m, "The reflection file " + name + " is not written: " + why);
    return;
  }
  std::ostream& o = *fio::unit_stream(unit);
  o << " Pattern#" << fio::write_I(p, 3) << " Phase No: " << fio::write_I(ph, 3) << ' '
    << text::fit(phase.Phase_Name, 20) << " Lambda: " << fio::write_F(pat.Lambda[0], 9, 6) << " CELL: ";
  for (float c : pp.Phase_Cell) o << fio::write_F(c, 10, 4);
  // The count comes from the reflection table of pattern p, or is 0 when the pattern has no table.
  // The lines below can be fewer, since the loop skips reflections whose Code is not 1.
  o << '\n'
    << fio::write_I(m.Reflections.size() >= static_cast<std::size_t>(p)
                        ? m.Reflections[static_cast<std::size_t>(p - 1)].Nref(ph)
                        : 0,
                    8)
    << fio::write_I(pat.Numor, 8) << fio::write_F(pat.TSAMP, 8, 2) << "  SPGr: " << text::rtrim(phase.SpG_Symbol)
    << "  <-- The number of effective reflections may be lower\n";
  // Limited to the vectors really stored, so that the loop below cannot index past Kvec when Nvk
  // is larger.
  const int nvk = std::min<int>(phase.Nvk, static_cast<int>(phase.Kvec.size()));
  if (nvk > 0) {
    o << " Number of propagation vectors:" << fio::write_I(nvk, 3) << '\n';
    for (int j = 1; j <= nvk; ++j) {
      o << fio::write_I(j, 3) << "  ";
      for (float c : phase.Kvec[static_cast<std::size_t>(j - 1)]) o << fio::write_F(c, 10, 5);
      o << '\n';
    }
  }
  const float s = pp.Slots.Par(1);
  for (const auto& r : pass.Refl) {
    if (r.Code != 1) continue;
    float y1 = 0.0f, y2 = 0.0f;
    // A zero divisor is replaced by 1, which leaves the value undivided instead of infinite.
    const float k = r.I.k != 0.0f ? r.I.k : 1.0f;
    // The sign of Jbt chooses the quantity. With 2 the line gives a scaled intensity and its
    // sigma; with -2 it gives a structure-factor modulus, for example F2 = 400 and k = 4 give
    // sqrt(100) = 10, with the sigma of F.
    if (phase.Jbt == 2) {
      y1 = std::max(std::abs(s * r.R3 * r.F2 * r.Corr) / k, 1e-6f);
      y2 = r.I.Sigma_Iobs;
    } else {
      y1 = std::sqrt(std::abs(r.F2 / k));
      y2 = r.I.Sigma_F;
    }
    for (int i = 0; i < 3; ++i) o << fio::write_I(r.H[static_cast<std::size_t>(i)], 4);
    // The extra column appears just when the header has listed propagation vectors, so a reader
    // has to take the line layout from the header.
    if (nvk > 0) o << fio::write_I(r.Ivk, 4);
    // The floors fit the three decimals of the format: a very weak reflection prints as 0.001 with
    // sigma 0.002, never as zero, which would be useless as a divisor or weight.
    o << fio::write_I(r.Mult, 5) << fio::write_F(std::max(y1, 0.001f), 15, 3) << fio::write_F(std::max(y2, 0.002f), 15, 3)
      << ' ' << fio::write_F(r.T, 12, 4) << ' ' << fio::write_F(r.Fwhm, 12, 4) << '\n';
  }
  if (!fio::close_unit(unit, &why)) Report_Line(m, "The reflection file " + name + " is not written: " + why);
}

// Gathers the refined parameters into plain vectors counted from 0, for the correlation report and
// the final parameter list.
Refined_Parameters refined_parameters(const Control_File_Model& m, const Cycle_Results& in) {
  Refined_Parameters r;
  const auto& a = m.Arrays;
  const int n = m.N_Refined;
  for (int k = 1; k <= n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // The sources count differently: names and shifts are stored from 0, values and sigmas are
    // indexed by the parameter number itself. Parameter 3 takes NAMPAR[2], VALX[3], SVALX[3] and
    // VX[2]. Arrays that are too short give an empty name or 0, so the vectors keep equal lengths.
    r.Names.push_back(u - 1 < a.NAMPAR.size() ? a.NAMPAR[u - 1] : std::string());
    r.Values.push_back(u < a.VALX.size() ? a.VALX[u] : 0.0);
    r.Sigmas.push_back(u < a.SVALX.size() ? a.SVALX[u] : 0.0);
    r.Shifts.push_back(in.VX ? in.VX[k - 1] : 0.0);
  }
  // RJAC has rows of length Ld, which may exceed n, and is copied into a compact n by n matrix. If
  // it is absent or too small, Inverse stays empty, and Correlation_Step takes that as the sign
  // that there is no matrix.
  if (in.RJAC && in.Ld >= n) {
    r.Inverse.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        r.Inverse[static_cast<std::size_t>(i * n + j)] = in.RJAC[static_cast<std::size_t>(i) * static_cast<std::size_t>(in.Ld) + static_cast<std::size_t>(j)];
  }
  return r;
}

}  // namespace

// The .mic file of a phase, then with |Jvi| 5 its size and strain files.
static void Micro_Structure_File(Control_File_Model& m, Refinement_Job::Job& job, int p, int ph, const std::string& code,
                          const Phase_Pass& pass) {
  const std::string name = code + std::to_string(ph) + text::rtrim(Refinement_Job::Pattern_Suffix(job, p)) + ".mic";
  std::string why;
  // When the .mic file cannot be opened the function returns at once, so the size and strain files
  // of the phase are not attempted either.
  if (!fortran_io::open_unit(29, name, fortran_io::UnitMode::Replace, &why)) {
    Report_Line(m, "The micro-structure file " + name + " is not written: " + why);
    return;
  }
  std::ostream& out = *fortran_io::unit_stream(29);
  Write_Micro_Header(out, m, ph, p, Refinement_Job::Date_Time_Text());
  const int npr = m.In_Pattern(ph, p).Npr_Phase;
  // The tallies fill up while the reflections are written. The summary and the size and strain
  // files below depend on them and therefore have to follow the loop.
  Micro_Tallies t;
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13)
    for (const auto& r : pass.Refl)
      if (r.Listed) Write_Micro_Reflection(out, m, p, r, t);
  if (npr == 7) Write_Micro_Summary(out, t);
  if (!fortran_io::close_unit(29, &why)) Report_Line(m, "The micro-structure file " + name + " is not written: " + why);
  // The two files are written when at least one reflection was tallied for them, each on its own
  // count, even if closing the .mic file failed.
  if (std::abs(m.Phase(ph).Jvi) == 5) {
    const std::string suffix = Refinement_Job::Pattern_Suffix(job, p);
    if (t.Size_Count >= 1 && !Write_Size_File(m, ph, p, t.Size_Cap, suffix, why))
      Report_Line(m, "The apparent-size file (.siz) of phase " + std::to_string(ph) + " is not written: " + why);
    if (t.Strain_Count >= 1 && !Write_Strain_File(m, ph, p, suffix, why))
      Report_Line(m, "The strain file (.str) of phase " + std::to_string(ph) + " is not written: " + why);
  }
}

// The analysis of pattern p in the summary, from the final tables and the
// last cycle's statistics.
static void Refinement_Analysis_Step(Control_File_Model& m, int p, int nph, const Cycle_Results& in, Final_Tables& t) {
  // Without a summary stream the whole analysis is skipped, and Sum_Io then keeps the intensity
  // sums of the reflection pass.
  std::ostream* sum = fortran_io::unit_stream(8);
  if (!sum) return;
  const auto q = static_cast<std::size_t>(p - 1);
  Refinement_Analysis::Phase_Inputs f{t.Chi2[q], t.R_Bragg[q], t.R_F[q], t.Sum_Io[q]};
  Cycle_Statistics::Pattern_Statistics st;
  // Missing statistics or point rows leave default-constructed values, so the analysis is still
  // written for the pattern.
  if (in.Statistics && q < in.Statistics->size()) st = (*in.Statistics)[q];
  Refinement_Analysis::Point_Rows rows;
  if (in.Work && q < in.Work->size()) rows = {(*in.Work)[q].First, (*in.Work)[q].Last, (*in.Work)[q].Order};
  Refinement_Analysis::Write_Refinement_Analysis(m, p, nph, m.N_Refined, f, st, rows, *sum,
                                                 fortran_io::unit_stream(2));
  // From here on the table no longer holds the intensity sums that Reflection_Pass_Step stored; a
  // step that needs the sums has to run earlier.
  t.Sum_Io[q] = f.Sum_Io;  // the phase fractions
}

// Scene files during the cycles, asked for by Ls2 = 5 of the first pattern. They pass false for
// the final flag, while Structure_Export_Step passes true at the end of the job.
void Write_Cycle_Scene_Files(Control_File_Model& m) {
  if (m.Pattern_Count() < 1 || m.Pattern(1).Ls2 != 5) return;
  const std::string code = text::rtrim(m.Job_Code);
  for (int ph = 1; ph <= std::min(m.Nph, m.Phase_Count()); ++ph) Scene_File_Step(m, ph, code, false);
}

// Gives one message to both the screen and the listing; the arrow is added for the listing alone,
// so callers pass the text without it.
void Report_Line(Control_File_Model& m, const std::string& text) {
  Run_Model::Write_Screen_Line(m, text);
  listing(" => " + text);
}

// Returns true after a successful close, not after the write. The body is streamed without a test,
// and close_unit is what reports trouble.
bool Write_Result_Text(Control_File_Model& m, int unit, const std::string& name, const std::string& what,
                       const std::string& body, fortran_io::UnitMode mode) {
  std::string why;
  if (!fortran_io::open_unit(unit, name, mode, &why)) {
    Report_Line(m, what + " " + name + " is not written: " + why);
    return false;
  }
  *fortran_io::unit_stream(unit) << body;
  if (!fortran_io::close_unit(unit, &why)) {
    Report_Line(m, what + " " + name + " is not written: " + why + " (the old file is kept)");
    return false;
  }
  return true;
}

void Report_Not_Written(Control_File_Model& m, const std::string& what) {
  Report_Line(m, what + " is not written: the calculated pattern of the last pass is not at hand");
}

// Writes the refined parameters back as a control file. It first warns about backgrounds that the
// file cannot express, then decides whether the result is good enough to replace the current file,
// and last turns the writer's status into messages and the error flag.
Pcr_Writer::Writer_Result Write_Updated_Control_File(Control_File_Model& m, float initial_chi2) {
  Pcr_Writer::Writer_Result r;
  // With Pcr 0 no control file is wanted, and the caller gets a default-constructed result.
  if (m.Pcr == 0) return r;
  for (int k = 1; k <= std::min(m.Npatt, m.Pattern_Count()); ++k) {
    bool faithful = true;
    const auto& p = m.Pattern(k);
    // The call is made for its flag; the words it returns are not used here. The test applies to
    // patterns with Nba 5 or -5 and a negative Nba_Sign, and the others count as faithful.
    if (std::abs(p.Nba) == 5 && p.Nba_Sign < 0) Background_Model::Chebyshev_File_Words(p, &faithful);
    if (faithful) continue;
    const std::string line = "The refined Chebyshev background of pattern " + std::to_string(k) +
                             " does not go into the control file's coefficients (argument over Thmin..Thmax, beyond"
                             " quadruple precision): the control file keeps the coefficients it gave; the refined ones, argument over" +
                             fortran_io::write_F(p.Cheb_Low, 10, 4) + " .." + fortran_io::write_F(p.Cheb_High, 10, 4) +
                             ", are in the summary";
    // Report_Line reaches the screen and the listing. The summary needs its own copy because the
    // message sends the reader there for the refined coefficients.
    Report_Line(m, line);
    summary({" => " + line});
  }
  int pcr = m.Pcr;
  bool worse = false;
  // The comparison of Chi2 is made for plain refinements. With Pcr 2, with Cry of magnitude 2 or
  // more, or in a sequential run, the chosen mode is used as it stands.
  if (pcr != 2 && std::abs(m.Cry) < 2 && m.Seq_Mode == 0) {
    // One active pattern without observed data is enough to switch off the comparison.
    bool fixed_job = false;
    for (int k = 1; k <= m.Npatt; ++k) {
      const auto& p = m.Pattern(k);
      if (p.Pat_Flag != 0 && !p.observed()) fixed_job = true;
    }
    // Without a Chi2 to compare with (none given, no cycle) nothing says worse.
    worse = !fixed_job && initial_chi2 > 0.0f && !(m.Global_Chi2 < 1.2f * initial_chi2);
    // Mode 2 sends the parameters to the file of extension NEW and spares the current one. With an
    // initial Chi2 of 2.0 the limit is 2.4: a final 2.3 replaces the file, 2.5 does not. A Chi2
    // that is not a number fails the negated comparison and so counts as worse. The model's own
    // Pcr is left unchanged.
    if (worse) pcr = 2;
  }
  r = Pcr_Writer::Write_Control_File(m, pcr, true);
  switch (r.Status) {
    case Pcr_Writer::Write_Status::Written:
      if (worse) {
        Run_Model::Write_Screen_Line(m, " W A R N I N G! ");
        Run_Model::Write_Screen_Line(
            m, " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
        Run_Model::Write_Screen_Line(m, " Current parameters are saved in a file of extension NEW ");
      }
      break;
    // Kept is reported but is no error of the run: Main_Error is set in the Failed case alone.
    case Pcr_Writer::Write_Status::Kept:
      Run_Model::Write_Screen_Line(m, " The control file " + r.Path + " is not written: " + r.Message);
      listing(" => The control file " + r.Path + " is not written: " + r.Message);
      break;
    case Pcr_Writer::Write_Status::Failed:
      Run_Model::Write_Screen_Line(m, " " + r.Message + " (the old file is kept)");
      listing(" => " + r.Message + " (the old file is kept)");
      // Write_Final_Results takes this flag back for a while, so that the remaining files are
      // still written, and sets it again at its end.
      m.Main_Error = true;
      m.Main_Error_Mess = " " + r.Message;
      break;
  }
  return r;
}

namespace {

// What the steps of the final output share.
struct Final_Run {
  // The three references are stored, not copied, so the model, the job and the cycle results must
  // outlive the Final_Run.
  Final_Run(Control_File_Model& model, Refinement_Job::Job& j, const Cycle_Results& results)
      : m(model), job(j), in(results) {}
  Control_File_Model& m;
  Refinement_Job::Job& job;
  const Cycle_Results& in;
  // Both counts are set in Write_Final_Results before the first step; they bound the loops and
  // size the tables, so they must not change afterwards.
  int np = 0, nph = 0;
  std::string code;
  // Result tables, indexed by pattern number less one and, for the reflection results, then by
  // phase number less one.
  Final_Tables t;
  // One bank per flagged pattern, appended before that pattern's reflection pass, which adds its
  // phases to the last element.
  std::vector<Tof_Irf_File::Bank> tof_banks;
  std::vector<Seq_Phase> seq;

  std::string pattern_name(int p, const std::string& what) const {
    return what + (np > 1 ? " of pattern " + std::to_string(p) : std::string());
  }
  // Null when the cycles left no work for the pattern. Callers must test it, and they report or
  // skip the output that needs the last calculated profile.
  const Profile_Cw::Pattern_Work* work_of(int p) const {
    return in.Work && p >= 1 && p <= static_cast<int>(in.Work->size()) ? &(*in.Work)[static_cast<std::size_t>(p - 1)]
                                                                        : nullptr;
  }
  // Null when there is no integrated work; p has to be 1 or more, as the test covers the upper end
  // alone.
  const Integrated_Cycle::Work* integrated_of(int p) const {
    return in.Integrated && p <= static_cast<int>(in.Integrated->size()) ? &(*in.Integrated)[static_cast<std::size_t>(p - 1)]
                                                                          : nullptr;
  }
  std::string suffix(int p) const { return text::rtrim(Refinement_Job::Pattern_Suffix(job, p)); }
};

// 1. The result tables.
void Result_Tables_Step(Final_Run& f) {
  auto& t = f.t;
  // Inactive patterns get entries too, so that p - 1 is a valid index in the later steps whatever
  // patterns are switched off.
  for (auto* v : {&t.R_Bragg, &t.Chi2, &t.Sum_Io, &t.R_F}) v->assign(static_cast<std::size_t>(f.np), {});
  t.Ymax.assign(static_cast<std::size_t>(f.np), 0.0f);
  t.Bmin.assign(static_cast<std::size_t>(f.np), 1.0e20f);
}

// 2. First pattern pass: the background files (the control-file step tests
// the calculated patterns itself).  Returns the reference pattern of the
// anomalous differences (0: none).
int Background_Files_Step(Final_Run& f) {
  int reference = 0;
  for (int p = 1; p <= f.np; ++p) {
    const auto& pat = f.m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    Background_File_Step(f.job, f.m, p);
    // If several active patterns have Anm = -1, the last one becomes the reference.
    if (pat.Anm == -1) reference = p;
  }
  return reference;
}

// 3. Anomalous differences.
void Anomalous_Step(Final_Run& f, int reference) {
  auto& m = f.m;
  // Without a reference there is nothing to subtract, and patterns with Anm 1 or 2 are passed over
  // without a message.
  if (reference == 0) return;
  for (int p = 1; p <= f.np; ++p) {
    if (m.Pattern(p).Anm == 1) {
      Anomalous_Difference_Patterns(m, p, reference);
      Run_Model::Write_Screen_Line(m, " Calculating Anomalous_Difference_Patterns ");
    }
    if (m.Pattern(p).Anm == 2) {
      // The simulated differences need the profile of the last cycle and Uni 0; if either is
      // missing, the message below replaces the files.
      if (const Profile_Cw::Pattern_Work* w = f.work_of(p); w && m.Pattern(p).Uni == 0) {
        Write_Anomalous_Difference_Files(m, p, reference, *w);
        Run_Model::Write_Screen_Line(m, " Calculating Anomalous_Simulated_Difference_Patterns ");
      } else {
        Report_Line(m, f.pattern_name(p, "The simulated anomalous-difference files") +
                           " are not written: the pattern has no profile of the last cycle in 2theta");
      }
    }
  }
}

// 4. Weight factors of the phases.
void Weight_Factor_Step(Final_Run& f) {
  for (int ph = 1; ph <= f.nph; ++ph) {
    if (!phase_active(f.m, ph)) continue;
    auto& phase = f.m.Phase(ph);
    const int a = std::abs(phase.Jbt);
    if (phase.Jbt == 0 || a == 4 || a == 6 || a == 10) {
      // The present ATZ goes in as the starting value and the result goes back to the phase.
      // Weight_Fraction_Step reads it from there, so this step has to precede the main pattern
      // pass. The mass is not used further.
      float mass = 0.0f, atz = phase.ATZ;
      Prelim_Setup::Write_Atomic_Masses(f.m, ph, mass, atz, false);
      phase.ATZ = atz;
    }
  }
}

// 6. Mode structures and magnetic domains.
void Mode_And_Domain_Step(Final_Run& f) {
  auto& m = f.m;
  for (int ph = 1; ph <= f.nph; ++ph)
    if (std::abs(m.Phase(ph).Jbt) == 6 && m.Phase(ph).Nat > 0 && phase_active(m, ph)) {
      std::string why;
      if (!Write_Mode_Structures(m, ph, why))
        Report_Line(m, "The symmetry-mode structure file of phase " + std::to_string(ph) + " is not written: " + why);
    }
  if (m.Any_Domains != 0)
    for (int ph = 1; ph <= f.nph; ++ph) {
      if (!phase_active(m, ph)) continue;
      std::string why;
      if (!Write_Domain_Ykvx_Files(m, ph, f.code, why))
        Report_Line(m, "The magnetic-domain scene files are not written: " + why);
    }
}

// 7. Correlations.
void Correlation_Step(Final_Run& f, const Refined_Parameters& params) {
  // A single parameter has no partner to correlate with, and Mat = 0 turns the report off; neither
  // case gives a message.
  if (params.N() < 2 || f.m.Mat == 0) return;
  if (params.Inverse.empty())
    Report_Line(f.m, "The correlation report is not written: the cycles left no inverse matrix");
  else
    listing(Matrix_And_Correlation_Lines(params, f.m.Mat));
}

// 8. Second pattern pass: YC takes the background.
void Background_Into_Profile_Step(Final_Run& f) {
  // Turns YC from the pure peak profile into the full calculated pattern and collects the extremes
  // for the profile file. It must run once per job, since a second run would add the background
  // again.
  auto& m = f.m;
  for (int p = 1; p <= f.np; ++p) {
    auto& pat = m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    // The .spr file is written before the loop below, while YC is still without background.
    if (pat.Ipr == -1 && m.Cry == 0) {
      std::string why;
      const auto* w = f.work_of(p);
      if (!w) Report_Not_Written(m, f.pattern_name(p, "The profile-intensity file (.spr)"));
      else if (!Write_Spr_File(m, p, *w, why))
        Report_Line(m, f.pattern_name(p, "The profile-intensity file (.spr)") + " is not written: " + why);
    }
    // The shortest of the point count and the two arrays bounds the loop, so an array that was
    // never filled gives no points.
    const int n = std::min<int>(pat.NPTS, static_cast<int>(std::min(pat.YC.size(), pat.Y.size())));
    float& ymax = f.t.Ymax[static_cast<std::size_t>(p - 1)];
    float& bmin = f.t.Bmin[static_cast<std::size_t>(p - 1)];
    ymax = 0.0f, bmin = 1.0e20f;
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      const float b = Background_Model::Background_At_Point(m, i, p);
      const float u = pat.YC[k] + b;
      // The observed value is read here before it can be replaced two lines below. With YC = 120,
      // background 30 and Y = 140, u is 150, so ymax rises to at least 150 and bmin falls to at
      // most 30.
      ymax = std::max({ymax, u, pat.Y[k]});
      bmin = std::min(bmin, b);
      // A pattern without observed data takes the calculated total as its Y, so later outputs that
      // read Y find a profile there.
      if (calculated(pat)) pat.Y[k] = u;
      pat.YC[k] = u;
    }
  }
}

// 10.2 Weight fractions of the phases in pattern p; the number of phases
// counted comes back in nref.
std::vector<Fraction_Phase> Weight_Fraction_Step(Final_Run& f, int p, int& nref) {
  auto& m = f.m;
  std::vector<Fraction_Phase> fr(static_cast<std::size_t>(f.nph));
  for (int ph = 1; ph <= f.nph; ++ph) {
    auto& x = fr[static_cast<std::size_t>(ph - 1)];
    auto& pp = m.In_Pattern(ph, p);
    const auto& phase = m.Phase(ph);
    // The values are copied into a local record, so setting the contribution to 0 below affects
    // the fractions and not the model.
    x.Jbt = phase.Jbt, x.Brind = pp.Brind, x.Contrib = pp.Phase_Contrib, x.Active = phase_active(m, ph);
    // The scale of an intensity file is not a share of the powder.
    if (Integrated_Cycle::Integrated_Phase(m, p, ph) && !Integrated_Cycle::Is_Integrated(m, p)) x.Contrib = 0;
    x.Nref = p <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(p - 1)].Nref(ph) : 0;
    x.Scale = pp.Slots.Par(1), x.ATZ = phase.ATZ;
    // The number of the scale parameter indexes SVALX directly. A number below 1 or past the array
    // leaves the variance of the scale at its default.
    const int num = pp.Slots.Num(1);
    if (num >= 1 && static_cast<std::size_t>(num) < m.Arrays.SVALX.size()) {
      const double sg = m.Arrays.SVALX[static_cast<std::size_t>(num)];
      x.Var_Scale = sg * sg;
    }
    cell_volume(m, ph, p, f.in, x.Volume, x.Var_Volume);
  }
  nref = Weight_Fractions(fr);
  for (int ph = 1; ph <= f.nph; ++ph) {
    auto& s = f.seq[static_cast<std::size_t>(ph - 1)];
    const auto& x = fr[static_cast<std::size_t>(ph - 1)];
    // The volume for the sequential file is that of pattern 1. The fractions beside it are
    // overwritten by each pattern treated, so those of the last one remain.
    if (p == 1) s.Volume = x.Volume, s.Sigma_Volume = std::sqrt(std::max(x.Var_Volume, 0.0));
    s.Fraction = x.Fraction, s.Sigma_Fraction = x.Sigma;
  }
  // A Brind that differs after Weight_Fractions is put back into the model here, before the
  // reflection pass of the same pattern.
  for (int ph = 1; ph <= f.nph; ++ph)
    if (fr[static_cast<std::size_t>(ph - 1)].Brind != m.In_Pattern(ph, p).Brind)
      m.In_Pattern(ph, p).Brind = fr[static_cast<std::size_t>(ph - 1)].Brind;
  return fr;
}

// 10.3 Structure exports.
void Structure_Export_Step(Final_Run& f) {
  // Runs once for each pattern treated, although it takes no pattern number: the file names carry
  // the phase and not the pattern.
  auto& m = f.m;
  const std::string& code = f.code;
  for (int ph = 1; ph <= f.nph; ++ph) {
    if (!phase_active(m, ph)) continue;
    const auto& phase = m.Phase(ph);
    const int a = std::abs(phase.Jbt);
    // This case and the next exclude each other through magnetic_group, so the two writers never
    // compete for the same .mcif name.
    if ((a == 1 || a == 10) && phase.Nvk < 3 && !magnetic_group(phase)) {
      if (const std::string why = Write_P1_Mcif(m, ph, code + std::to_string(ph) + ".mcif"); !why.empty()) Report_Line(m, why);
    }
    if (magnetic_group(phase)) {
      // The phase's VESTA file imports the magnetic CIF once it is written.
      const std::string mcif = code + std::to_string(ph) + ".mcif";
      // An empty string means success. The VESTA file is tried just in that case, because it
      // refers to the .mcif by name.
      if (const std::string why = Write_Mcif_File(m, ph, mcif); !why.empty()) {
        Report_Line(m, why);
      } else if (std::string why; !Write_Vesta_File(m, mcif, why, ph)) {
        Report_Line(m, "The VESTA file " + code + std::to_string(ph) + ".vesta is not written: " + why);
      }
    }
    // Jvi 1 or 2 gives the drawing file in place of the scene file; otherwise a scene is written
    // unless Jbt has magnitude 2 or 3.
    if (phase.Jvi == 1 || phase.Jvi == 2) {
      // The drawing shows the positions that the modes build.
      const Mode_Positions_In_Place built(m);
      Write_Drawing_File(m, ph);
    } else if (a != 2 && a != 3) {
      Scene_File_Step(m, ph, code, true);
    }
    if (phase.Jdi == 3 || phase.Jdi == 4)
      Write_Tkr_Bond_Valence(m, ph);
  }
}

// The reflection files of one pattern open during its reflection pass.
struct Reflection_Files {
  // A file that was not asked for or could not be opened stays closed, and the pass skips it by
  // testing Is_Open.
  Result_File hkl, fou;
  // Borrowed from unit 11, not owned. Both ways out of the main pattern step close that unit when
  // this pointer is set.
  std::ostream* sav = nullptr;
};

// 10.4 Reflection files.
void Open_Reflection_Files(Final_Run& f, int p, Reflection_Files& files) {
  auto& m = f.m;
  const auto& pat = m.Pattern(p);
  if (pat.Fou != 0 && !Integrated_Cycle::Is_Integrated(m, p))
    files.fou.Open(m, 9, f.code + f.suffix(p) + ".fou", "The Fourier file");
  // Integrated intensities write their own reflection files (and may read CODE.hkl).
  if (pat.Hkl != 0 && pat.Hkl != 10 && !Integrated_Cycle::Is_Integrated(m, p))
    files.hkl.Open(m, 10, f.code + f.suffix(p) + ".hkl", "The reflection file");
  // The intensities of profile-matching phases for sequential series,
  // appended pattern after pattern.
  if (m.Rpa != 2) return;
  std::string why;
  if (fortran_io::open_unit(11, f.code + ".sav", fortran_io::UnitMode::Append, &why)) {
    files.sav = fortran_io::unit_stream(11);
    // A title that begins with COMM loses those four letters and keeps the rest, blank included:
    // "COMM sample" gives " sample".
    const std::string title = text::rtrim(m.Title);
    *files.sav << (title.rfind("COMM", 0) == 0 ? title.substr(4) : title) << '\n'
               << fortran_io::write_I(f.nph, 8) << fortran_io::write_I(pat.Numor, 8)
               << fortran_io::write_F(pat.TSAMP, 8, 2) << '\n';
  } else {
    Report_Line(m, "The reflection file " + f.code + ".sav is not written: " + why);
  }
}

// A phase of integrated intensities in pattern p: its list, files and agreement.
void Integrated_Phase_Step(Final_Run& f, int p, int ph) {
  auto& m = f.m;
  const Integrated_Cycle::Work* iw = f.integrated_of(p);
  // Without integrated work this function writes nothing, and the caller then goes on to the next
  // phase.
  if (iw)
    if (std::ostream* o = fortran_io::unit_stream(7)) {
      std::string why;
      if (!Sx_Reflections::Write_Reflection_Listing(m, p, ph, *iw, *o, why)) Report_Line(m, why);
      Sx_Reflections::Write_Integrated_List(m, p, ph, *iw, *o);
    }
  if (m.Cry == 4 && iw) {
    // The simulated intensities as an intensity file, per phase.
    const std::string path =
        text::rtrim(m.Pattern(p).Dat_Name) + (f.nph > 1 ? std::to_string(ph) : std::string()) + ".int";
    std::string why;
    if (!Intensity_File::Write_Calculated_Int_File(m, p, ph, path, iw->Ic, why)) Report_Line(m, why);
  }
  if (iw) {
    std::string why;
    if (!Sx_Reflections::Write_Fourier_Files(m, p, ph, *iw, why)) Report_Line(m, why);
    if (!Sx_Reflections::Write_Reflection_Files(m, p, ph, *iw, why)) Report_Line(m, why);
  }
  // The agreement goes to the summary first and the listing second; it stands in for the Bragg
  // block, which leaves such phases out.
  if (iw)
    for (int unit : {8, 7})
      if (std::ostream* o = fortran_io::unit_stream(unit)) Integrated_Cycle::Write_Final_Agreement(m, p, ph, *iw, *o);
}

// The profile-matching phase's own files and its lines of the .sav file.
void Profile_Matching_Files(Final_Run& f, int p, int ph, const Phase_Pass& pass, std::ostream* sav) {
  auto& m = f.m;
  const auto& pat = m.Pattern(p);
  Phase_Reflection_File(m, p, ph, f.code, pass);
  if (std::abs(m.Phase(ph).Jvi) == 11 || std::abs(m.Phase(ph).Jvi) == 12) Write_Grouped_Reflections(m, p, ph, pass);
  if (!sav) return;
  for (const auto& r : pass.Refl) {
    // The .sav lines are limited to the plotted range, both ends included, whereas the phase's own
    // reflection file has no such limit.
    if (r.Code != 1 || r.T < pat.Plot_Min || r.T > pat.Plot_Max) continue;
    for (int i = 0; i < 3; ++i) *sav << fortran_io::write_I(r.H[static_cast<std::size_t>(i)], 4);
    *sav << fortran_io::write_I(r.Mult, 4) << fortran_io::write_F(std::max(r.I.Iobs, 0.001f), 14, 3)
         << fortran_io::write_F(r.T, 12, 4) << fortran_io::write_F(r.d, 12, 6) << '\n';
  }
}

// 10.5 Reflection pass of every contributing phase of pattern p, with the
// files it feeds; false when the pass failed (the job stops).
bool Reflection_Pass_Step(Final_Run& f, int p, Reflection_Files& files, std::vector<Bragg_Result>& rf) {
  auto& m = f.m;
  for (int ph = 1; ph <= f.nph; ++ph) {
    const auto& pp = m.In_Pattern(ph, p);
    // A phase skipped here keeps the default element of rf and the initial entries of the tables.
    if (pp.Phase_Contrib == 0 || !phase_active(m, ph)) continue;
    const auto& phase = m.Phase(ph);
    listing(Phase_Header_Lines(p, ph, phase.Phase_Name));
    if (std::abs(pp.Irf) == 4 || m.Cry == 4) {
      Integrated_Phase_Step(f, p, ph);
      continue;
    }
    // The work pointer can be null, when the cycles left no profile for this pattern.
    const Phase_Pass pass = Final_Reflection_Pass(m, p, ph, f.work_of(p));
    // Any error flag already standing stops the job here, not just one raised by the pass. That is
    // why Write_Final_Results clears the flag of a failed control file beforehand.
    if (m.Main_Error) return false;
    if (m.Pattern(p).Res != 0) Micro_Structure_File(m, f.job, p, ph, f.code, pass);
    // The last bank is the one Main_Pattern_Step has just appended for this pattern under the same
    // Flagged test; without that append there would be no element to use.
    if (Tof_Irf_File::Flagged(m, p)) Tof_Irf_File::Add_Phase(f.tof_banks.back(), m, p, ph, pass);
    for (Result_File* file : {&files.hkl, &files.fou}) {
      if (!file->Is_Open()) continue;
      // This is a notice about the contents and does not stop the writing: the phase still goes
      // into the file below.
      if (!Layout_Carries(m, p, ph, file == &files.fou))
        Report_Line(m, "The structure-factor parts of the magnetic phase " + std::to_string(ph) + " in " + file->Name() +
                           " are its nuclear parts (0 for purely magnetic reflections)");
      if (file == &files.hkl)
        Write_Hkl_Phase(*file, m, p, ph, pass);
      else
        Write_Fou_Phase(*file, m, p, ph, pass);
    }
    if (std::abs(phase.Jbt) == 2) Profile_Matching_Files(f, p, ph, pass, files.sav);
    listing(Reflection_List_Lines(m, p, ph, pass));
    Bragg_Result r = Bragg_R_Factors(pass.Sums);
    if (r.No_Reflections) Refinement_Job::Write_Message_Value(f.job, No_Reflections_Message, 0, 0.0f, 0);
    rf[static_cast<std::size_t>(ph - 1)] = r;
    const auto q = static_cast<std::size_t>(p - 1), j = static_cast<std::size_t>(ph - 1);
    f.t.R_Bragg[q][j] = static_cast<float>(r.R_Bragg);
    f.t.Chi2[q][j] = static_cast<float>(r.Chi2);
    f.t.Sum_Io[q][j] = static_cast<float>(r.Sum_Io);
    f.t.R_F[q][j] = static_cast<float>(r.R_F);
    // The model gets a copy of R_Bragg besides the table, so later writers that receive only the
    // model can read it.
    m.In_Pattern(ph, p).R_Bragg = static_cast<float>(r.R_Bragg);
  }
  return true;
}

// Closes the reflection files; the .ins and the map-program inputs that
// name the Fourier file written follow.
void Close_Reflection_Files(Final_Run& f, int p, Reflection_Files& files) {
  auto& m = f.m;
  const auto& pat = m.Pattern(p);
  // A line with -100 in the column of the first index closes the block of this pattern. The file
  // is opened in append mode, so the marker separates one pattern's reflections from the next.
  if (files.sav) {
    *files.sav << fortran_io::write_I(-100, 4) << '\n';
    fortran_io::close_unit(11);
  }
  // The name has to be taken before the files are closed below, as an open file is the sign that a
  // Fourier file exists.
  std::string fou_name = files.fou.Is_Open() ? files.fou.Name() : std::string();
  // Integrated intensities write a Fourier file per phase: the map-engine
  // template names that of phase 1.
  if (fou_name.empty() && Integrated_Cycle::Is_Integrated(m, p) && Sx_Reflections::Fourier_File_Written(m, p) &&
      std::abs(pat.Fou) != 7)
    fou_name = Sx_Reflections::Fourier_File_Name(m, p, 1);
  // Closed before the map inputs are written, so that the inputs name a finished file.
  files.hkl.Close(m), files.fou.Close(m);
  // The atoms of a mode phase as the modes place them.
  const Mode_Positions_In_Place built(m);
  if (std::abs(pat.Fou) == 2) Write_Ins_File(m, p);
  // Magnitudes of 3 and above get the template, except 7, which has its own pair of inputs below.
  // With no Fourier file at hand neither is written.
  if (!fou_name.empty() && std::abs(pat.Fou) >= 3 && std::abs(pat.Fou) != 7)
    Write_Quendal_Template(m, p, f.code + f.suffix(p) + ".inp", fou_name);
  if (!fou_name.empty() && std::abs(pat.Fou) == 7) {
    Write_Superflip_Input(m, p, f.code + ".spf", fou_name);
    Write_Edma_Input(m, p);
  }
}

// 10.6 The Bragg R-factor block.
void Bragg_Block_Step(Final_Run& f, int p, const std::vector<Fraction_Phase>& fr, const std::vector<Bragg_Result>& rf) {
  auto& m = f.m;
  if (m.Cry != 0 || m.Pattern(p).Int) return;
  const auto head = Bragg_Block_Heading(p);
  listing(head);
  summary(head);
  for (int ph = 1; ph <= f.nph; ++ph) {
    // Phases of integrated intensities have had their agreement written by Integrated_Phase_Step.
    if (std::abs(m.In_Pattern(ph, p).Irf) == 4) continue;
    const auto j = static_cast<std::size_t>(ph - 1);
    // There is no test for a contributing phase here, so one that the reflection pass left out
    // still gets its lines, from a default result.
    const auto lines = Bragg_Phase_Lines(ph, text::rtrim(m.Phase(ph).Phase_Name), fr[j], rf[j]);
    listing(lines);
    summary(lines);
    if (m.Rpa >= 1)
      if (std::ostream* o = fortran_io::unit_stream(2)) *o << Bragg_Rpa_Line(ph, fr[j], rf[j]) << '\n';
  }
}

// 10.8 Simulated pattern.
void Simulated_Pattern_Step(Final_Run& f, int p) {
  auto& m = f.m;
  const auto& pat = m.Pattern(p);
  // Must come before Profile_Output_Step, which then shows the simulated counts as the observed
  // points.
  if (std::abs(pat.Job) < 2 || m.Dum == 0 || pat.Int) return;
  // The Poisson counts of the file are the observed profile of the files after it.
  const std::string name = f.code + (f.np > 1 ? "_" + std::to_string(p) : std::string()) + ".sim";
  std::string why;
  if (!Write_Sim_File(m, p, name, why)) Report_Line(m, "The simulated pattern file " + name + " is not written: " + why);
}

// 10.9 Spin densities and magnetic structures.
void Spin_Density_Step(Final_Run& f, int p) {
  auto& m = f.m;
  for (int ph = 1; ph <= f.nph; ++ph) {
    if (!phase_active(m, ph)) continue;
    // Both outputs of this step are tied to pattern 1, so they are written once however many
    // patterns there are, and not at all when pattern 1 is switched off.
    if (m.In_Pattern(ph, p).itypd == 2 && p == 1) {
      if (std::ostream* o = fortran_io::unit_stream(7))
        Multipolar_Setup::Write_Form_Factor_Tables(m, ph, " => Refined magnetic form-factor for atom: ", *o);
      if (m.Pattern(p).Fou == 4) {
        Run_Model::Write_Screen_Line(m, " => Generating binary file with calculated spin density ...");
        // The writer returns a line for the report in every case, unlike the functions here that
        // return an empty string on success.
        Report_Line(m, Spin_Density_Map::Write_Spin_Density(m, p, ph));
      }
    }
    if (m.Phase(ph).Jdi != 0 && p == 1)
      if (const std::string why = Write_Mag_Structure_File(m, ph, f.code + std::to_string(ph) + ".atm"); !why.empty())
        Report_Line(m, why);
  }
}

// 10.11 - 10.13 The calculated pattern of a series, the profile file and the
// profile listing.
void Profile_Output_Step(Final_Run& f, int p, int nref) {
  auto& m = f.m;
  auto& pat = m.Pattern(p);
  const auto q = static_cast<std::size_t>(p - 1);
  if (m.Seq_Mode == 1 && m.Save_Calc_Files) Write_Calc_File(m, p, f.t.Ymax[q]);
  if (pat.Prf != 0 && !pat.Int) {
    // The raw-count profile goes into the profile file only; the arrays
    // read after it keep the normalised profile.
    Raw_Count_Profile raw;
    std::string why;
    // Raw_Count_Rescaling fills the three arrays of raw; when it fails, the profile file is still
    // written, on the normalised scale.
    const bool rescaled = pat.Ins == -11 && Raw_Count_Rescaling(m, p, raw, why);
    if (pat.Ins == -11 && !rescaled) Report_Line(m, "The profile is not put on the raw-count scale: " + why);
    // The arrays are exchanged, not copied, and the same three swaps after the file restore them.
    // A return added between the two would leave the model on the raw-count scale.
    if (rescaled) std::swap(pat.Y, raw.Y), std::swap(pat.VAR, raw.VAR), std::swap(pat.YC, raw.YC);
    Profile_File_Step(f.job, m, p, nref, f.t.Bmin[q], f.t.Ymax[q]);
    if (rescaled) std::swap(pat.Y, raw.Y), std::swap(pat.VAR, raw.VAR), std::swap(pat.YC, raw.YC);
  }
  // Comes after the swap back, so the listing shows the normalised profile even for a raw-count
  // file.
  if (pat.Ipr == 1 && !pat.Int) listing(Profile_Listing_Lines(m, p));
}

// 10.14 Magnetic structure factors.
void Magnetic_Structure_Factor_Step(Final_Run& f, int p) {
  auto& m = f.m;
  for (int ph = 1; ph <= f.nph; ++ph) {
    const auto& pp = m.In_Pattern(ph, p);
    if (!phase_active(m, ph)) continue;
    // Takes phases with Isy set whose Irf is 0 or negative, leaving out -4, which marks integrated
    // intensities, and those described by a magnetic group.
    if (m.Phase(ph).Isy != 0 && pp.Irf < 1 && pp.Irf != -4 && !magnetic_group(m.Phase(ph)))
      if (const std::string why = Write_Mstf_File(m, p, ph, f.code); !why.empty()) Report_Line(m, why);
  }
}

// 10. Main pattern pass over pattern p; false when the job stops.  With
// `last` a job on integrated intensities ends the pass after this pattern.
bool Main_Pattern_Step(Final_Run& f, int p, bool& last) {
  auto& m = f.m;
  // The bank must exist before the reflection pass, which adds to the last one.
  if (Tof_Irf_File::Flagged(m, p)) f.tof_banks.push_back({p, 0.0f, {}});
  int nref = 0;
  const std::vector<Fraction_Phase> fr = Weight_Fraction_Step(f, p, nref);
  Structure_Export_Step(f);
  Reflection_Files files;
  Open_Reflection_Files(f, p, files);
  std::vector<Bragg_Result> rf(static_cast<std::size_t>(f.nph));
  if (!Reflection_Pass_Step(f, p, files, rf)) {
    // A failed pass closes its files itself, since Close_Reflection_Files is not reached; the .sav
    // block then ends without its -100 line.
    if (files.sav) fortran_io::close_unit(11);
    files.hkl.Close(m), files.fou.Close(m);
    return false;
  }
  Close_Reflection_Files(f, p, files);
  Bragg_Block_Step(f, p, fr, rf);
  Simulated_Pattern_Step(f, p);
  Spin_Density_Step(f, p);
  // 10.10 A job on integrated intensities treats the first active pattern only.
  last = m.Cry != 0;
  // True is returned because this is a normal end: the caller sees last and leaves the loop, and
  // the profile outputs below are skipped.
  if (last) return true;
  Profile_Output_Step(f, p, nref);
  Magnetic_Structure_Factor_Step(f, p);
  return true;
}

// 11. The time-of-flight resolution file.
void Tof_Resolution_Step(Final_Run& f) {
  if (f.tof_banks.empty()) return;
  std::string why;
  if (!Tof_Irf_File::Write(f.m, f.tof_banks, Tof_Irf_File::File_Name, why))
    Report_Line(f.m, std::string("The time-of-flight resolution file ") + Tof_Irf_File::File_Name + " is not written: " + why);
}

// 12. Refinement analysis.
void Refinement_Analysis_Steps(Final_Run& f) {
  if (f.m.Cry != 0) return;
  for (int p = 1; p <= f.np; ++p) {
    const auto& pat = f.m.Pattern(p);
    // Needs at least one refined parameter and a Job of magnitude below 2; Simulated_Pattern_Step
    // takes the magnitudes from 2 upward.
    if (!pat.Int && std::abs(pat.Job) < 2 && f.m.N_Refined > 0 && pat.Ana != 0)
      Refinement_Analysis_Step(f.m, p, f.nph, f.in, f.t);
  }
}

// 14. BK holds the background of every point.
void Background_Array_Step(Final_Run& f) {
  // Goes over inactive patterns as well. Background_Into_Profile_Step asks for the same point
  // values and has to run before BK is overwritten here.
  for (int p = 1; p <= f.np; ++p) {
    auto& pat = f.m.Pattern(p);
    const int n = std::min<int>(pat.NPTS, static_cast<int>(pat.BK.size()));
    // Every point from the table as read (a shifted table samples earlier points).
    std::vector<float> b(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i - 1)] = Background_Model::Background_At_Point(f.m, i, p);
    std::copy(b.begin(), b.end(), pat.BK.begin());
  }
}

// 15. CIF files.
void Cif_Step(Final_Run& f) {
  auto& m = f.m;
  if (!(m.Rpa == -5 || m.Rpa == -4 || m.Rpa == -1) || m.Phase_Count() < 1 ||
      text::rtrim(m.Phase(1).Phase_Name).find("MAG_ONLY") != std::string::npos)
    return;
  // A job on integrated intensities counts as a single pattern, so its CIF name has no pattern
  // number and the loop below stops after pattern 1.
  const bool several = m.Cry == 0 && f.np > 1;
  const Mode_Positions_In_Place built(m);
  std::string imported;  // the CIF the VESTA file imports: that of the pattern to plot
  for (int p = 1; p <= (several ? f.np : std::min(f.np, 1)); ++p) {
    const auto& pat = m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    // The base is the data file's name, except with Cry set or Rpa -1, where it is the job code:
    // with two patterns, code abc and Rpa -1 give abc_1.cif and abc_2.cif.
    const std::string base = m.Cry == 0 && m.Rpa != -1 ? text::rtrim(pat.Dat_Name) : f.code;
    const std::string name = base + (several ? "_" + std::to_string(p) : std::string()) + ".cif";
    const Cycle_Statistics::Pattern_Statistics* st =
        f.in.Statistics && p <= static_cast<int>(f.in.Statistics->size())
            ? &(*f.in.Statistics)[static_cast<std::size_t>(p - 1)]
            : nullptr;
    std::string why;
    // The first CIF written is the choice for the VESTA import, and that of Plot_Pattern replaces
    // it if it is written too. A failed CIF is never chosen, and if all fail no VESTA file is
    // attempted.
    if (!Write_Structure_Report_Cif(m, name, f.nph, p, st, why))
      Report_Line(m, "The CIF file " + name + " is not written: " + why);
    else if (imported.empty() || p == m.Plot_Pattern)
      imported = name;
  }
  if (m.Cry == 0) Write_Pattern_Cif_Files(m, f.np, f.in.Statistics);
  std::string why;
  if (!imported.empty() && !Write_Vesta_File(m, imported, why))
    Report_Line(m, "The VESTA file " + f.code + ".vesta is not written: " + why);
}

// 16. Sequential results.
void Sequential_Step(Final_Run& f) {
  if (f.m.Rpa >= -1) return;
  for (int ph = 1; ph <= f.nph && !f.t.R_Bragg.empty(); ++ph) {
    // The agreement factors are those of pattern 1, at index 0; the volumes and fractions of seq
    // were stored during the main pass.
    f.seq[static_cast<std::size_t>(ph - 1)].R_Bragg = f.t.R_Bragg[0][static_cast<std::size_t>(ph - 1)];
    f.seq[static_cast<std::size_t>(ph - 1)].R_F = f.t.R_F[0][static_cast<std::size_t>(ph - 1)];
  }
  Write_Seq_File(f.m, f.seq);
}

// 18. Per-phase contributions.
void Phase_Contribution_Step(Final_Run& f) {
  auto& m = f.m;
  for (int p = 1; p <= f.np; ++p) {
    const auto& pat = m.Pattern(p);
    if (pat.Ipr < 2 || pat.Pat_Flag == 0 || m.Cry != 0 || pat.Int) continue;
    const Profile_Cw::Pattern_Work* w = f.work_of(p);
    if (!w) {
      Report_Not_Written(m, f.pattern_name(p, "The per-phase contribution files (.sub)"));
      continue;
    }
    std::vector<int> phases;
    for (int ph = 1; ph <= f.nph; ++ph)
      if (m.In_Pattern(ph, p).Phase_Contrib != 0 && phase_active(m, ph)) phases.push_back(ph);
    if (phases.empty()) continue;
    // The texts come back in the order of phases, so texts[j] belongs to phases[j] and not to
    // phase j.
    const std::vector<std::string> texts = Sub_File_Texts(m, p, Phase_Contributions(m, p, f.nph, *w), phases);
    for (std::size_t j = 0; j < phases.size(); ++j) {
      const int ph = phases[j];
      // The phase number follows the code directly and the pattern number comes after an
      // underscore: code abc, phase 2, pattern 1 of several gives abc2_1.sub.
      const std::string name = f.code + std::to_string(ph) + (f.np > 1 ? "_" + std::to_string(p) : std::string()) + ".sub";
      Refinement_Job::Write_Message_Value(f.job, " Contribution to Yi for phase: ", ph, 0.0f, 1);
      std::string why;
      if (!Write_Sub_Text(texts[j], name, why)) Report_Line(m, "The contribution file " + name + " is not written: " + why);
    }
  }
}

// The summary's conditions of a pattern whose wavelength was refined give
// the refined wavelengths: written over the set-up's two fields, of the same
// width, in the summary being written.
void Refined_Wavelength_Step(Control_File_Model& m) {
  std::ostream* o = fortran_io::unit_stream(8);
  if (!o) return;
  for (int k = 1; k <= std::min(m.Npatt, m.Pattern_Count()); ++k) {
    const auto& p = m.Pattern(k);
    // A negative field means that no position was recorded, and parameter number 0 means that the
    // wavelength was not refined; such patterns keep what the set-up wrote.
    if (p.Sum_Wavelength_Field < 0 || p.Uni > 0 || p.Glb_Num[Glb_Slot::Lambda] == 0) continue;
    o->flush();
    const std::streamoff end = o->tellp();
    // The two fields take 8 characters each, so 16 must already exist after the recorded position.
    // The test also rejects a failed tellp, which gives -1.
    if (end < p.Sum_Wavelength_Field + 16) continue;
    o->seekp(p.Sum_Wavelength_Field);
    *o << fortran_io::write_F(p.Lambda[0], 8, 5) << fortran_io::write_F(p.Lambda[1], 8, 5);
    // Back to the end, or the next text for the summary would overwrite the lines after the
    // wavelengths.
    o->seekp(end);
  }
}

}  // namespace

void Write_Final_Results(Control_File_Model& m, Refinement_Job::Job& job, const Cycle_Results& in, Final_Tables* tables) {
  Final_Run f(m, job, in);
  f.np = std::min(m.Npatt, m.Pattern_Count());
  // Max_Phases is held within 1 to 16 and the smallest count wins: 20 phases with Max_Phases 40
  // give 16, and Max_Phases 0 still allows one.
  f.nph = std::min({m.Nph, m.Phase_Count(), std::max(1, std::min(in.Max_Phases, 16))});
  f.code = text::rtrim(m.Job_Code);
  f.seq.resize(static_cast<std::size_t>(f.nph));
  Result_Tables_Step(f);
  // The argument is evaluated first, so the background files are written before the anomalous
  // differences start.
  Anomalous_Step(f, Background_Files_Step(f));
  Weight_Factor_Step(f);
  // The Chi2 of the file's head (1e8 without one), or cycle 1's when the head gives 0.
  // A control file that could not be written fails the run, after every
  // other output of the cycles is written.
  const bool before = m.Main_Error;
  // An error that stood before the call is not counted as this failure, so it is neither cleared
  // nor given a new message below.
  const bool failed = Write_Updated_Control_File(m, in.Start_Chi2 > 0.0f ? in.Start_Chi2 : m.Initial_Chi2).Status ==
                          Pcr_Writer::Write_Status::Failed && !before;  // 5.
  // The message is saved now because later steps can overwrite it.
  const std::string failure = m.Main_Error_Mess;
  // Cleared for the time of the remaining steps; otherwise Reflection_Pass_Step would take it for
  // an error of its own and stop the job.
  if (failed) m.Main_Error = false;
  Mode_And_Domain_Step(f);
  const Refined_Parameters params = refined_parameters(m, in);
  Correlation_Step(f, params);
  Background_Into_Profile_Step(f);
  for (int p = 1; p <= f.np; ++p) {
    if (m.Pattern(p).Pat_Flag == 0) continue;
    bool last = false;
    if (!Main_Pattern_Step(f, p, last)) {
      // An error raised by the pass keeps its own message. On this early return the caller's
      // tables stay as they were and the steps after the loop are not run.
      if (failed && !m.Main_Error) m.Main_Error = true, m.Main_Error_Mess = failure;
      return;
    }
    if (last) break;
  }
  Tof_Resolution_Step(f);
  Refinement_Analysis_Steps(f);
  listing(Final_Parameter_Lines(params));  // 13.
  Background_Array_Step(f);
  Cif_Step(f);
  Sequential_Step(f);
  // 17. End of the .rpa file.
  if (m.Rpa >= 1)
    if (std::ostream* o = fortran_io::unit_stream(2)) *o << std::string(80, '-') << '\n';
  Phase_Contribution_Step(f);
  Refined_Wavelength_Step(m);
  // 19. Dimensions.
  if (std::ostream* o = fortran_io::unit_stream(7)) Run_Model::Write_Dimensions_Report(m, *o);
  // The tables are moved out, so f.t must not be read after this; a null pointer means the caller
  // does not want them.
  if (tables) *tables = std::move(f.t);
  // The control-file failure takes effect again unless a later step has set an error of its own.
  if (failed && !m.Main_Error) m.Main_Error = true, m.Main_Error_Mess = failure;
}

}  // namespace Final_Outputs
