#include "main/outputs/final_outputs.h"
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

namespace Final_Outputs {

namespace {

void listing(const std::string& line) {
  if (std::ostream* o = fortran_io::unit_stream(7)) *o << line << '\n';
}

void listing(const std::vector<std::string>& lines) {
  if (std::ostream* o = fortran_io::unit_stream(7))
    for (const auto& l : lines) *o << l << '\n';
}

void summary(const std::vector<std::string>& lines) {
  if (std::ostream* o = fortran_io::unit_stream(8))
    for (const auto& l : lines) *o << l << '\n';
}

// A phase described by a magnetic space group.
bool magnetic_group(const Run_Model::Phase_Record& ph) {
  return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
}

bool calculated(const Run_Model::Pattern_Record& p) { return std::abs(p.Job) >= 2 && p.Job != 4; }

// Phases that contribute to no active pattern are left out of every loop.
bool phase_active(const Control_File_Model& m, int ph) {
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
  V = m.Phase(ph).Cell_Rec.Cell_Vol;
  varV = 0.0;
  // Reciprocal metric: 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
  const double g[3][3] = {{A[0], 0.5 * A[5], 0.5 * A[4]}, {0.5 * A[5], A[1], 0.5 * A[3]}, {0.5 * A[4], 0.5 * A[3], A[2]}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  if (!(det > 0.0)) return;
  V = 1.0 / std::sqrt(det);
  if (!in.RJAC || in.Ld <= 0) return;
  // Inverse of g by cofactors; dV/dA_k = -V/2 tr(g^-1 dg/dA_k).
  double c[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c[j][i] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  const double grad[6] = {-0.5 * V * c[0][0], -0.5 * V * c[1][1], -0.5 * V * c[2][2],
                          -0.5 * V * c[1][2], -0.5 * V * c[0][2], -0.5 * V * c[0][1]};
  int codes[6];
  float mult[6], cov[36];
  for (int k = 0; k < 6; ++k) {
    codes[k] = sl.Num(6 + k) <= m.N_Refined ? sl.Num(6 + k) : 0;
    mult[k] = sl.Code(6 + k);
  }
  Normal_Equations::Metric_Covariance_Block(in.RJAC, in.Ld, codes, mult, cov);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) varV += grad[i] * grad[j] * cov[i * 6 + j];
  varV = std::abs(varV);
}

// The scene file CODEn.ykvx of phase ph, or its magnetic block at the end of
// its host phase's file.
void Scene_File_Step(Control_File_Model& m, int ph, const std::string& code, bool final) {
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
    const Mode_Positions_In_Place built(m);
    Write_Ykvx_File(m, ph, m.Atom_Offset(ph), *fortran_io::unit_stream(unit), target.Flag);
  }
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
  const std::string name =
      code + std::to_string(ph) + (m.Pattern_Count() > 1 ? "_" + std::to_string(p) : std::string()) + ".hkl";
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
  o << '\n'
    << fio::write_I(m.Reflections.size() >= static_cast<std::size_t>(p)
                        ? m.Reflections[static_cast<std::size_t>(p - 1)].Nref(ph)
                        : 0,
                    8)
    << fio::write_I(pat.Numor, 8) << fio::write_F(pat.TSAMP, 8, 2) << "  SPGr: " << text::rtrim(phase.SpG_Symbol)
    << "  <-- The number of effective reflections may be lower\n";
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
    const float k = r.I.k != 0.0f ? r.I.k : 1.0f;
    if (phase.Jbt == 2) {
      y1 = std::max(std::abs(s * r.R3 * r.F2 * r.Corr) / k, 1e-6f);
      y2 = r.I.Sigma_Iobs;
    } else {
      y1 = std::sqrt(std::abs(r.F2 / k));
      y2 = r.I.Sigma_F;
    }
    for (int i = 0; i < 3; ++i) o << fio::write_I(r.H[static_cast<std::size_t>(i)], 4);
    if (nvk > 0) o << fio::write_I(r.Ivk, 4);
    o << fio::write_I(r.Mult, 5) << fio::write_F(std::max(y1, 0.001f), 15, 3) << fio::write_F(std::max(y2, 0.002f), 15, 3)
      << ' ' << fio::write_F(r.T, 12, 4) << ' ' << fio::write_F(r.Fwhm, 12, 4) << '\n';
  }
  if (!fio::close_unit(unit, &why)) Report_Line(m, "The reflection file " + name + " is not written: " + why);
}

Refined_Parameters refined_parameters(const Control_File_Model& m, const Cycle_Results& in) {
  Refined_Parameters r;
  const auto& a = m.Arrays;
  const int n = m.N_Refined;
  for (int k = 1; k <= n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    r.Names.push_back(u - 1 < a.NAMPAR.size() ? a.NAMPAR[u - 1] : std::string());
    r.Values.push_back(u < a.VALX.size() ? a.VALX[u] : 0.0);
    r.Sigmas.push_back(u < a.SVALX.size() ? a.SVALX[u] : 0.0);
    r.Shifts.push_back(in.VX ? in.VX[k - 1] : 0.0);
  }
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
  if (!fortran_io::open_unit(29, name, fortran_io::UnitMode::Replace, &why)) {
    Report_Line(m, "The micro-structure file " + name + " is not written: " + why);
    return;
  }
  std::ostream& out = *fortran_io::unit_stream(29);
  Write_Micro_Header(out, m, ph, p, Refinement_Job::Date_Time_Text());
  const int npr = m.In_Pattern(ph, p).Npr_Phase;
  Micro_Tallies t;
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13)
    for (const auto& r : pass.Refl)
      if (r.Listed) Write_Micro_Reflection(out, m, p, r, t);
  if (npr == 7) Write_Micro_Summary(out, t);
  if (!fortran_io::close_unit(29, &why)) Report_Line(m, "The micro-structure file " + name + " is not written: " + why);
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
  std::ostream* sum = fortran_io::unit_stream(8);
  if (!sum) return;
  const auto q = static_cast<std::size_t>(p - 1);
  Refinement_Analysis::Phase_Inputs f{t.Chi2[q], t.R_Bragg[q], t.R_F[q], t.Sum_Io[q]};
  Cycle_Statistics::Pattern_Statistics st;
  if (in.Statistics && q < in.Statistics->size()) st = (*in.Statistics)[q];
  Refinement_Analysis::Point_Rows rows;
  if (in.Work && q < in.Work->size()) rows = {(*in.Work)[q].First, (*in.Work)[q].Last};
  Refinement_Analysis::Write_Refinement_Analysis(m, p, nph, m.N_Refined, f, st, rows, *sum,
                                                 fortran_io::unit_stream(2));
  t.Sum_Io[q] = f.Sum_Io;  // the phase fractions
}

void Write_Cycle_Scene_Files(Control_File_Model& m) {
  if (m.Pattern_Count() < 1 || m.Pattern(1).Ls2 != 5) return;
  const std::string code = text::rtrim(m.Job_Code);
  for (int ph = 1; ph <= std::min(m.Nph, m.Phase_Count()); ++ph) Scene_File_Step(m, ph, code, false);
}

void Report_Line(Control_File_Model& m, const std::string& text) {
  Run_Model::Write_Screen_Line(m, text);
  listing(" => " + text);
}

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

Pcr_Writer::Writer_Result Write_Updated_Control_File(Control_File_Model& m, float initial_chi2) {
  Pcr_Writer::Writer_Result r;
  if (m.Pcr == 0) return r;
  int pcr = m.Pcr;
  bool worse = false;
  if (pcr == 1 && std::abs(m.Cry) < 2 && m.Seq_Mode == 0) {
    bool fixed_job = false;
    for (int k = 1; k <= m.Npatt; ++k) {
      const auto& p = m.Pattern(k);
      if (p.Pat_Flag != 0 && std::abs(p.Job) >= 2 && p.Job != 4) fixed_job = true;
    }
    worse = !fixed_job && !(m.Global_Chi2 < 1.2f * initial_chi2);
    if (worse) pcr = 2;
  }
  r = Pcr_Writer::Write_Control_File(m, pcr);
  switch (r.Status) {
    case Pcr_Writer::Write_Status::Written:
      if (worse) {
        Run_Model::Write_Screen_Line(m, " W A R N I N G! ");
        Run_Model::Write_Screen_Line(
            m, " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
        Run_Model::Write_Screen_Line(m, " Current parameters are saved in a file of extension NEW ");
      }
      break;
    case Pcr_Writer::Write_Status::Kept:
      Run_Model::Write_Screen_Line(m, " The control file " + r.Path + " is not written: " + r.Message);
      listing(" => The control file " + r.Path + " is not written: " + r.Message);
      break;
    case Pcr_Writer::Write_Status::Failed:
      Run_Model::Write_Screen_Line(m, " " + r.Message + " (the old file is kept)");
      listing(" => " + r.Message + " (the old file is kept)");
      m.Main_Error = true;
      m.Main_Error_Mess = " " + r.Message;
      break;
  }
  return r;
}

void Write_Final_Results(Control_File_Model& m, Refinement_Job::Job& job, const Cycle_Results& in, Final_Tables* tables) {
  const int np = std::min(m.Npatt, m.Pattern_Count());
  const int nph = std::min({m.Nph, m.Phase_Count(), std::max(1, std::min(in.Max_Phases, 16))});
  const std::string code = text::rtrim(m.Job_Code);
  const auto pattern_name = [&](int p, const std::string& what) {
    return what + (np > 1 ? " of pattern " + std::to_string(p) : std::string());
  };
  const auto work_of = [&](int p) -> const Profile_Cw::Pattern_Work* {
    return in.Work && p >= 1 && p <= static_cast<int>(in.Work->size()) ? &(*in.Work)[static_cast<std::size_t>(p - 1)]
                                                                        : nullptr;
  };
  // 1. The result tables.
  Final_Tables t;
  for (auto* v : {&t.R_Bragg, &t.Chi2, &t.Sum_Io, &t.R_F}) v->assign(static_cast<std::size_t>(np), {});
  t.Ymax.assign(static_cast<std::size_t>(np), 0.0f);
  t.Bmin.assign(static_cast<std::size_t>(np), 1.0e20f);
  // 2. First pattern pass (the control-file step tests the calculated patterns itself).
  int reference = 0;
  for (int p = 1; p <= np; ++p) {
    const auto& pat = m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    Background_File_Step(job, m, p);
    if (pat.Anm == -1) reference = p;
  }
  // 3. Anomalous differences.
  if (reference != 0)
    for (int p = 1; p <= np; ++p) {
      if (m.Pattern(p).Anm == 1) {
        Anomalous_Difference_Patterns(m, p, reference);
        Run_Model::Write_Screen_Line(m, " Calculating Anomalous_Difference_Patterns ");
      }
      if (m.Pattern(p).Anm == 2) {
        if (const Profile_Cw::Pattern_Work* w = work_of(p); w && m.Pattern(p).Uni == 0) {
          Write_Anomalous_Difference_Files(m, p, reference, *w);
          Run_Model::Write_Screen_Line(m, " Calculating Anomalous_Simulated_Difference_Patterns ");
        } else {
          Report_Line(m, pattern_name(p, "The simulated anomalous-difference files") +
                             " are not written: the pattern has no profile of the last cycle in 2theta");
        }
      }
    }
  // 4. Weight factors of the phases.
  for (int ph = 1; ph <= nph; ++ph) {
    auto& phase = m.Phase(ph);
    const int a = std::abs(phase.Jbt);
    if (phase.Jbt == 0 || a == 4 || a == 6 || a == 10) {
      float mass = 0.0f, atz = phase.ATZ;
      Prelim_Setup::Write_Atomic_Masses(m, ph, mass, atz, false);
      phase.ATZ = atz;
    }
  }
  // 5. The control file.
  Write_Updated_Control_File(m, m.Initial_Chi2);
  // 6. Mode structures and magnetic domains.
  for (int ph = 1; ph <= nph; ++ph)
    if (std::abs(m.Phase(ph).Jbt) == 6 && m.Phase(ph).Nat > 0) {
      std::string why;
      if (!Write_Mode_Structures(m, ph, why))
        Report_Line(m, "The symmetry-mode structure file of phase " + std::to_string(ph) + " is not written: " + why);
    }
  if (m.Any_Domains != 0)
    for (int ph = 1; ph <= nph; ++ph) {
      std::string why;
      if (!Write_Domain_Ykvx_Files(m, ph, code, why)) Report_Line(m, "The magnetic-domain scene files are not written: " + why);
    }
  // 7. Correlations.
  const Refined_Parameters params = refined_parameters(m, in);
  if (params.N() >= 2 && m.Mat != 0) {
    if (params.Inverse.empty())
      Report_Line(m, "The correlation report is not written: the cycles left no inverse matrix");
    else
      listing(Matrix_And_Correlation_Lines(params, m.Mat));
  }
  // 8. Second pattern pass: YC takes the background.
  for (int p = 1; p <= np; ++p) {
    auto& pat = m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    if (pat.Ipr == -1 && m.Cry == 0) {
      std::string why;
      const auto* w = work_of(p);
      if (!w) Report_Not_Written(m, pattern_name(p, "The profile-intensity file (.spr)"));
      else if (!Write_Spr_File(m, p, *w, why))
        Report_Line(m, pattern_name(p, "The profile-intensity file (.spr)") + " is not written: " + why);
    }
    const int n = std::min<int>(pat.NPTS, static_cast<int>(std::min(pat.YC.size(), pat.Y.size())));
    float& ymax = t.Ymax[static_cast<std::size_t>(p - 1)];
    float& bmin = t.Bmin[static_cast<std::size_t>(p - 1)];
    ymax = 0.0f, bmin = 1.0e20f;
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      const float b = Background_Model::Background_At_Point(m, i, p);
      const float u = pat.YC[k] + b;
      ymax = std::max({ymax, u, pat.Y[k]});
      bmin = std::min(bmin, b);
      if (calculated(pat)) pat.Y[k] = u;
      pat.YC[k] = u;
    }
  }
  // 9. Time-of-flight resolution file.
  std::vector<Tof_Irf_File::Bank> tof_banks;
  std::vector<Seq_Phase> seq(static_cast<std::size_t>(nph));
  // 10. Main pattern pass.
  for (int p = 1; p <= np; ++p) {
    auto& pat = m.Pattern(p);
    if (pat.Pat_Flag == 0) continue;
    if (Tof_Irf_File::Flagged(m, p)) tof_banks.push_back({p, 0.0f, {}});
    // 10.2 Weight fractions.
    std::vector<Fraction_Phase> fr(static_cast<std::size_t>(nph));
    for (int ph = 1; ph <= nph; ++ph) {
      auto& f = fr[static_cast<std::size_t>(ph - 1)];
      auto& pp = m.In_Pattern(ph, p);
      const auto& phase = m.Phase(ph);
      f.Jbt = phase.Jbt, f.Brind = pp.Brind, f.Contrib = pp.Phase_Contrib, f.Active = phase_active(m, ph);
      // The scale of an intensity file is not a share of the powder.
      if (Integrated_Cycle::Integrated_Phase(m, p, ph) && !Integrated_Cycle::Is_Integrated(m, p)) f.Contrib = 0;
      f.Nref = p <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(p - 1)].Nref(ph) : 0;
      f.Scale = pp.Slots.Par(1), f.ATZ = phase.ATZ;
      const int num = pp.Slots.Num(1);
      if (num >= 1 && static_cast<std::size_t>(num) < m.Arrays.SVALX.size()) {
        const double sg = m.Arrays.SVALX[static_cast<std::size_t>(num)];
        f.Var_Scale = sg * sg;
      }
      cell_volume(m, ph, p, in, f.Volume, f.Var_Volume);
    }
    const int nref = Weight_Fractions(fr);
    for (int ph = 1; ph <= nph; ++ph) {
      auto& s = seq[static_cast<std::size_t>(ph - 1)];
      const auto& f = fr[static_cast<std::size_t>(ph - 1)];
      if (p == 1) s.Volume = f.Volume, s.Sigma_Volume = std::sqrt(std::max(f.Var_Volume, 0.0));
      s.Fraction = f.Fraction, s.Sigma_Fraction = f.Sigma;
    }
    for (int ph = 1; ph <= nph; ++ph)
      if (fr[static_cast<std::size_t>(ph - 1)].Brind != m.In_Pattern(ph, p).Brind)
        m.In_Pattern(ph, p).Brind = fr[static_cast<std::size_t>(ph - 1)].Brind;
    // 10.3 Structure exports.
    for (int ph = 1; ph <= nph; ++ph) {
      const auto& phase = m.Phase(ph);
      const int a = std::abs(phase.Jbt);
      if ((a == 1 || a == 10) && phase.Nvk < 3 && !magnetic_group(phase)) {
        if (const std::string why = Write_P1_Mcif(m, ph, code + std::to_string(ph) + ".mcif"); !why.empty()) Report_Line(m, why);
      }
      if (magnetic_group(phase)) {
        // The phase's VESTA file imports the magnetic CIF once it is written.
        const std::string mcif = code + std::to_string(ph) + ".mcif";
        if (const std::string why = Write_Mcif_File(m, ph, mcif); !why.empty()) {
          Report_Line(m, why);
        } else if (std::string why; !Write_Vesta_File(m, mcif, why, ph)) {
          Report_Line(m, "The VESTA file " + code + std::to_string(ph) + ".vesta is not written: " + why);
        }
      }
      if (phase.Jvi == 1 || phase.Jvi == 2)
        Write_Drawing_File(m, ph);
      else if (a != 2 && a != 3)
        Scene_File_Step(m, ph, code, true);
      if (phase.Jdi == 3 || phase.Jdi == 4)
        Write_Tkr_Bond_Valence(m, ph);
    }
    // 10.4 Reflection files.
    Result_File hkl_file, fou_file;
    if (pat.Fou != 0 && !Integrated_Cycle::Is_Integrated(m, p)) {
      fou_file.Open(m, 9, code + text::rtrim(Refinement_Job::Pattern_Suffix(job, p)) + ".fou", "The Fourier file");
    }
    // Integrated intensities write their own reflection files (and may read CODE.hkl).
    if (pat.Hkl != 0 && pat.Hkl != 10 && !Integrated_Cycle::Is_Integrated(m, p)) {
      hkl_file.Open(m, 10, code + text::rtrim(Refinement_Job::Pattern_Suffix(job, p)) + ".hkl", "The reflection file");
    }
    // The intensities of profile-matching phases for sequential series,
    // appended pattern after pattern.
    std::ostream* sav = nullptr;
    if (m.Rpa == 2) {
      std::string why;
      if (fortran_io::open_unit(11, code + ".sav", fortran_io::UnitMode::Append, &why)) {
        sav = fortran_io::unit_stream(11);
        const std::string title = text::rtrim(m.Title);
        *sav << (title.rfind("COMM", 0) == 0 ? title.substr(4) : title) << '\n'
             << fortran_io::write_I(nph, 8) << fortran_io::write_I(pat.Numor, 8) << fortran_io::write_F(pat.TSAMP, 8, 2)
             << '\n';
      } else {
        Report_Line(m, "The reflection file " + code + ".sav is not written: " + why);
      }
    }
    // 10.5 Reflection pass of every contributing phase.
    std::vector<Bragg_Result> rf(static_cast<std::size_t>(nph));
    for (int ph = 1; ph <= nph; ++ph) {
      const auto& pp = m.In_Pattern(ph, p);
      if (pp.Phase_Contrib == 0 || !phase_active(m, ph)) continue;
      const auto& phase = m.Phase(ph);
      listing(Phase_Header_Lines(p, ph, phase.Phase_Name));
      if (std::abs(pp.Irf) == 4 || m.Cry == 4) {
        if (in.Integrated && p <= static_cast<int>(in.Integrated->size()))
          if (std::ostream* o = fortran_io::unit_stream(7))
            Sx_Reflections::Write_Integrated_List(m, p, ph, (*in.Integrated)[static_cast<std::size_t>(p - 1)], *o);
        if (m.Cry == 4 && in.Integrated && p <= static_cast<int>(in.Integrated->size())) {
          // The simulated intensities as an intensity file, per phase.
          const std::string path = text::rtrim(m.Pattern(p).Dat_Name) + (nph > 1 ? std::to_string(ph) : std::string()) + ".int";
          std::string why;
          if (!Intensity_File::Write_Calculated_Int_File(m, p, ph, path, (*in.Integrated)[static_cast<std::size_t>(p - 1)].Ic, why))
            Report_Line(m, why);
        }
        if (in.Integrated && p <= static_cast<int>(in.Integrated->size())) {
          std::string why;
          if (!Sx_Reflections::Write_Fourier_Files(m, p, ph, (*in.Integrated)[static_cast<std::size_t>(p - 1)], why))
            Report_Line(m, why);
          if (!Sx_Reflections::Write_Reflection_Files(m, p, ph, (*in.Integrated)[static_cast<std::size_t>(p - 1)], why))
            Report_Line(m, why);
        }
        if (std::ostream* o = fortran_io::unit_stream(8)) Integrated_Cycle::Write_Agreement(m, p, m.N_Refined, *o);
        continue;
      }
      const Phase_Pass pass = Final_Reflection_Pass(m, p, ph, work_of(p));
      if (m.Main_Error) {
        if (sav) fortran_io::close_unit(11);
        hkl_file.Close(m), fou_file.Close(m);
        return;
      }
      if (pat.Res != 0) Micro_Structure_File(m, job, p, ph, code, pass);
      if (Tof_Irf_File::Flagged(m, p)) Tof_Irf_File::Add_Phase(tof_banks.back(), m, p, ph, pass);
      for (Result_File* f : {&hkl_file, &fou_file}) {
        if (!f->Is_Open()) continue;
        if (!Layout_Carries(m, p, ph, f == &fou_file))
          Report_Line(m, "The structure-factor parts of the magnetic phase " + std::to_string(ph) + " in " + f->Name() +
                             " are its nuclear parts (0 for purely magnetic reflections)");
        if (f == &hkl_file)
          Write_Hkl_Phase(*f, m, p, ph, pass);
        else
          Write_Fou_Phase(*f, m, p, ph, pass);
      }
      if (std::abs(phase.Jbt) == 2) {
        Phase_Reflection_File(m, p, ph, code, pass);
        if (std::abs(phase.Jvi) == 11 || std::abs(phase.Jvi) == 12)
          Write_Grouped_Reflections(m, p, ph, pass);
        if (sav)
          for (const auto& r : pass.Refl) {
            if (r.Code != 1 || r.T < pat.Plot_Min || r.T > pat.Plot_Max) continue;
            for (int i = 0; i < 3; ++i) *sav << fortran_io::write_I(r.H[static_cast<std::size_t>(i)], 4);
            *sav << fortran_io::write_I(r.Mult, 4) << fortran_io::write_F(std::max(r.I.Iobs, 0.001f), 14, 3)
                 << fortran_io::write_F(r.T, 12, 4) << fortran_io::write_F(r.d, 12, 6) << '\n';
          }
      }
      listing(Reflection_List_Lines(m, p, ph, pass));
      Bragg_Result r = Bragg_R_Factors(pass.Sums);
      if (r.No_Reflections) Refinement_Job::Write_Message_Value(job, No_Reflections_Message, 0, 0.0f, 0);
      rf[static_cast<std::size_t>(ph - 1)] = r;
      const auto q = static_cast<std::size_t>(p - 1), j = static_cast<std::size_t>(ph - 1);
      t.R_Bragg[q][j] = static_cast<float>(r.R_Bragg);
      t.Chi2[q][j] = static_cast<float>(r.Chi2);
      t.Sum_Io[q][j] = static_cast<float>(r.Sum_Io);
      t.R_F[q][j] = static_cast<float>(r.R_F);
      m.In_Pattern(ph, p).R_Bragg = static_cast<float>(r.R_Bragg);
    }
    if (sav) {
      *sav << fortran_io::write_I(-100, 4) << '\n';
      fortran_io::close_unit(11);
    }
    const std::string fou_name = fou_file.Is_Open() ? fou_file.Name() : std::string();
    hkl_file.Close(m), fou_file.Close(m);
    if (std::abs(pat.Fou) == 2) Write_Ins_File(m, p);
    // The map-program inputs name the Fourier file written for this pattern.
    if (!fou_name.empty() && std::abs(pat.Fou) >= 3 && std::abs(pat.Fou) != 7)
      Write_Quendal_Template(m, p, code + text::rtrim(Refinement_Job::Pattern_Suffix(job, p)) + ".inp", fou_name);
    if (!fou_name.empty() && std::abs(pat.Fou) == 7) {
      Write_Superflip_Input(m, p, code + ".spf", fou_name);
      Write_Edma_Input(m, p);
    }
    // 10.6 The Bragg R-factor block.
    if (m.Cry == 0 && !pat.Int) {
      const auto head = Bragg_Block_Heading(p);
      listing(head);
      summary(head);
      for (int ph = 1; ph <= nph; ++ph) {
        const auto& pp = m.In_Pattern(ph, p);
        if (std::abs(pp.Irf) == 4) continue;
        const auto lines = Bragg_Phase_Lines(ph, text::rtrim(m.Phase(ph).Phase_Name), fr[static_cast<std::size_t>(ph - 1)],
                                             rf[static_cast<std::size_t>(ph - 1)]);
        listing(lines);
        summary(lines);
        if (const auto d = Density_Line(ph, m.Phase(ph).Cell_Mass, fr[static_cast<std::size_t>(ph - 1)].Volume); !d.empty())
          summary({d});
        if (m.Rpa >= 1)
          if (std::ostream* o = fortran_io::unit_stream(2))
            *o << Bragg_Rpa_Line(ph, fr[static_cast<std::size_t>(ph - 1)], rf[static_cast<std::size_t>(ph - 1)]) << '\n';
      }
    }
    // 10.8 Simulated pattern.
    if (std::abs(pat.Job) >= 2 && m.Dum != 0 && !pat.Int) {
      // Poisson deviates for this file only: Y and the files after it keep the calculated profile.
      const std::string name = code + (np > 1 ? "_" + std::to_string(p) : std::string()) + ".sim";
      std::string why;
      if (!Write_Sim_File(m, p, name, why))
        Report_Line(m, "The simulated pattern file " + name + " is not written: " + why);
    }
    // 10.9 Spin densities and magnetic structures.
    for (int ph = 1; ph <= nph; ++ph) {
      if (m.In_Pattern(ph, p).itypd == 2 && p == 1) {
        if (std::ostream* o = fortran_io::unit_stream(7))
          Multipolar_Setup::Write_Form_Factor_Tables(m, ph, " => Refined magnetic form-factor for atom: ", *o);
        if (pat.Fou == 4) {
          Run_Model::Write_Screen_Line(m, " => Generating binary file with calculated spin density ...");
          Report_Line(m, Spin_Density_Map::Write_Spin_Density(m, p, ph));
        }
      }
      if (m.Phase(ph).Jdi != 0 && p == 1)
        if (const std::string why = Write_Mag_Structure_File(m, ph, code + std::to_string(ph) + ".atm"); !why.empty())
          Report_Line(m, why);
    }
    // 10.10 A job on integrated intensities treats the first active pattern only.
    if (m.Cry != 0) break;
    // 10.11 The calculated pattern beside each data file of a series.
    if (m.Seq_Mode == 1 && m.Save_Calc_Files) Write_Calc_File(m, p, t.Ymax[static_cast<std::size_t>(p - 1)]);
    // 10.12 The profile file.
    if (pat.Prf != 0 && !pat.Int) {
      // The raw-count profile goes into the profile file only; the arrays
      // read after it keep the normalised profile.
      Raw_Count_Profile raw;
      std::string why;
      const bool rescaled = pat.Ins == -11 && Raw_Count_Rescaling(m, p, raw, why);
      if (pat.Ins == -11 && !rescaled) Report_Line(m, "The profile is not put on the raw-count scale: " + why);
      if (rescaled) std::swap(pat.Y, raw.Y), std::swap(pat.VAR, raw.VAR), std::swap(pat.YC, raw.YC);
      Profile_File_Step(job, m, p, nref, t.Bmin[static_cast<std::size_t>(p - 1)], t.Ymax[static_cast<std::size_t>(p - 1)]);
      if (rescaled) std::swap(pat.Y, raw.Y), std::swap(pat.VAR, raw.VAR), std::swap(pat.YC, raw.YC);
    }
    // 10.13 The profile listing.
    if (pat.Ipr == 1 && !pat.Int) {
      listing(Profile_Listing_Lines(m, p));
    }
    // 10.14 Magnetic structure factors.
    for (int ph = 1; ph <= nph; ++ph) {
      const auto& pp = m.In_Pattern(ph, p);
      if (m.Phase(ph).Isy != 0 && pp.Irf < 1 && pp.Irf != -4 && !magnetic_group(m.Phase(ph)))
        if (const std::string why = Write_Mstf_File(m, p, ph, code); !why.empty()) Report_Line(m, why);
    }
  }
  if (!tof_banks.empty()) {
    std::string why;
    if (!Tof_Irf_File::Write(m, tof_banks, Tof_Irf_File::File_Name, why))
      Report_Line(m, std::string("The time-of-flight resolution file ") + Tof_Irf_File::File_Name + " is not written: " + why);
  }
  // 12. Refinement analysis.
  if (m.Cry == 0)
    for (int p = 1; p <= np; ++p) {
      const auto& pat = m.Pattern(p);
      if (!pat.Int && std::abs(pat.Job) < 2 && m.N_Refined > 0 && pat.Ana != 0)
        Refinement_Analysis_Step(m, p, nph, in, t);
    }
  // 13. The final parameter list.
  listing(Final_Parameter_Lines(params));
  // 14. BK holds the background of every point.
  for (int p = 1; p <= np; ++p) {
    auto& pat = m.Pattern(p);
    const int n = std::min<int>(pat.NPTS, static_cast<int>(pat.BK.size()));
    for (int i = 1; i <= n; ++i) pat.BK[static_cast<std::size_t>(i - 1)] = Background_Model::Background_At_Point(m, i, p);
  }
  // 15. CIF files.
  if ((m.Rpa == -5 || m.Rpa == -4 || m.Rpa == -1) && m.Phase_Count() >= 1 &&
      text::rtrim(m.Phase(1).Phase_Name).find("MAG_ONLY") == std::string::npos) {
    const bool several = m.Cry == 0 && np > 1;
    const Mode_Positions_In_Place built(m);
    std::string imported;  // the CIF the VESTA file imports: that of the pattern to plot
    for (int p = 1; p <= (several ? np : std::min(np, 1)); ++p) {
      const auto& pat = m.Pattern(p);
      if (pat.Pat_Flag == 0) continue;
      const std::string base = m.Cry == 0 && m.Rpa != -1 ? text::rtrim(pat.Dat_Name) : code;
      const std::string name = base + (several ? "_" + std::to_string(p) : std::string()) + ".cif";
      const Cycle_Statistics::Pattern_Statistics* st =
          in.Statistics && p <= static_cast<int>(in.Statistics->size()) ? &(*in.Statistics)[static_cast<std::size_t>(p - 1)]
                                                                         : nullptr;
      std::string why;
      if (!Write_Structure_Report_Cif(m, name, nph, p, st, why))
        Report_Line(m, "The CIF file " + name + " is not written: " + why);
      else if (imported.empty() || p == m.Plot_Pattern)
        imported = name;
    }
    if (m.Cry == 0) Write_Pattern_Cif_Files(m, np, in.Statistics);
    std::string why;
    if (!imported.empty() && !Write_Vesta_File(m, imported, why))
      Report_Line(m, "The VESTA file " + code + ".vesta is not written: " + why);
  }
  // 16. Sequential results.
  if (m.Rpa < -1) {
    for (int ph = 1; ph <= nph && !t.R_Bragg.empty(); ++ph) {
      seq[static_cast<std::size_t>(ph - 1)].R_Bragg = t.R_Bragg[0][static_cast<std::size_t>(ph - 1)];
      seq[static_cast<std::size_t>(ph - 1)].R_F = t.R_F[0][static_cast<std::size_t>(ph - 1)];
    }
    Write_Seq_File(m, seq);
  }
  // 17. End of the .rpa file.
  if (m.Rpa >= 1)
    if (std::ostream* o = fortran_io::unit_stream(2)) *o << std::string(80, '-') << '\n';
  // 18. Per-phase contributions.
  for (int p = 1; p <= np; ++p) {
    const auto& pat = m.Pattern(p);
    if (pat.Ipr < 2 || pat.Pat_Flag == 0 || m.Cry != 0 || pat.Int) continue;
    const Profile_Cw::Pattern_Work* w = work_of(p);
    if (!w) {
      Report_Not_Written(m, pattern_name(p, "The per-phase contribution files (.sub)"));
      continue;
    }
    std::vector<int> phases;
    for (int ph = 1; ph <= nph; ++ph)
      if (m.In_Pattern(ph, p).Phase_Contrib != 0 && phase_active(m, ph)) phases.push_back(ph);
    if (phases.empty()) continue;
    const std::vector<std::string> texts = Sub_File_Texts(m, p, Phase_Contributions(m, p, nph, *w), phases);
    for (std::size_t j = 0; j < phases.size(); ++j) {
      const int ph = phases[j];
      const std::string name = code + std::to_string(ph) + (np > 1 ? "_" + std::to_string(p) : std::string()) + ".sub";
      Refinement_Job::Write_Message_Value(job, " Contribution to Yi for phase: ", ph, 0.0f, 1);
      std::string why;
      if (!Write_Sub_Text(texts[j], name, why))
        Report_Line(m, "The contribution file " + name + " is not written: " + why);
    }
  }
  // 19. Dimensions.
  if (std::ostream* o = fortran_io::unit_stream(7)) Run_Model::Write_Dimensions_Report(m, *o);
  if (tables) *tables = std::move(t);
}

}  // namespace Final_Outputs
