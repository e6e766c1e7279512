#include "main/job/cycle_driver.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/parameter_names.h"
#include "main/cycle/background.h"
#include "main/cycle/bragg_r_factors.h"
#include "main/cycle/normal_equations.h"

namespace Cycle_Driver {

namespace fio = fortran_io;
namespace RC = Refinement_Cycle;

namespace {

// Refinement number and multiplier of a slot, before or after decoding.
struct Refined {
  int k = 0;
  float mult = 0.0f;
};
Refined refined(const Control_File_Model& m, float code, int num) {
  if (m.Codes_Decoded) return {num, code};
  const float a = std::fabs(code);
  const int k = static_cast<int>(a / 10.0f);
  const float mult = a - 10.0f * static_cast<float>(k);
  return {k, code < 0.0f ? -mult : mult};
}

void say(const Cycle_Run& run, const std::string& text) {
  if (run.Screen) run.Screen(text);
}

bool final_report(const Control_File_Model& m, int cycle, int status) {
  return status == RC::Converged_Status || cycle >= m.NCY;
}

// The cell of phase n in pattern k from its metric coefficients.
bool rebuild_cell(Control_File_Model& m, const Cycle_Shifts::Shift_State& st, int n, int k, bool first, std::string& why) {
  auto& pp = m.In_Pattern(n, k);
  auto& sl = pp.Slots;
  float coeff[6], mult[6], v[36] = {}, cell[6];
  int codes[6];
  bool any = false;
  for (int j = 0; j < 6; ++j) {
    coeff[j] = sl.Par(6 + j);
    const Refined r = refined(m, sl.Code(6 + j), sl.Num(6 + j));
    codes[j] = r.k >= 1 && r.k <= st.NFIT ? r.k : 0;
    mult[j] = r.mult;
    any = any || codes[j] != 0;
  }
  if (!any) return true;
  Normal_Equations::Metric_Covariance_Block(st.arrays->RJAC.data(), st.ld, codes, mult, v);
  Normal_Equations::Cell_From_Metric(coeff, v, cell);
  bool finite = true;
  for (float c : cell) finite = finite && std::isfinite(c) && c > 0.0f;
  if (finite) {
    for (int j = 0; j < 6; ++j) pp.Phase_Cell[static_cast<std::size_t>(j)] = cell[j];
    if (first) {
      namespace CM = TELK_Crystal_Metrics;
      CM::Cell_Type rec;
      CM::Init_Err_Crys();
      CM::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, rec, std::string("A"));
      finite = !CM::Crys_Err_Flag && rec.Cell_Vol > 0.0f && std::isfinite(rec.Cell_Vol);
      if (finite) m.Phase(n).Cell_Rec = rec;
    }
  }
  if (!finite) why = " The refined cell of phase " + std::to_string(n) + " in pattern " + std::to_string(k) +
                     " is not a cell: the cycles end";
  return finite;
}

// N of both point sets: the points outside the excluded regions, and those
// of them a reflection reaches.
void count_points(const Point_Columns& c, Cycle_Statistics::Pattern_Statistics& s) {
  const auto excl = Cycle_Statistics::Excluded_Points(c.points);
  s.All_Points.N = s.Bragg_Points.N = 0;
  for (std::size_t i = 0; i < excl.size(); ++i) {
    if (excl[i] || c.kr[i] < 0) continue;
    ++s.All_Points.N;
    if (c.kr[i] > 0) ++s.Bragg_Points.N;
  }
}

void write_parameter_lines(const Control_File_Model& m, int n, std::ostream& out) {
  const auto& a = m.Arrays;
  out << "\n => Parameters, new values, shifts and standard deviations:\n";
  for (int k = 1; k <= n; ++k) {
    const std::string name = static_cast<std::size_t>(k) <= a.NAMPAR.size() ? a.NAMPAR[static_cast<std::size_t>(k - 1)] : "";
    const float v = static_cast<std::size_t>(k) < a.VALX.size() ? a.VALX[static_cast<std::size_t>(k)] : 0.0f;
    const float s = static_cast<std::size_t>(k) < a.SVALX.size() ? a.SVALX[static_cast<std::size_t>(k)] : 0.0f;
    const float d = static_cast<std::size_t>(k) <= a.DVX.size() ? a.DVX[static_cast<std::size_t>(k - 1)] : 0.0f;
    out << fio::format("(I5,2X,A20,3G16.7)", {static_cast<long long>(k), text::fit(name, 20), v, d, s}) << '\n';
  }
}

}  // namespace

RC::Cycle_Settings Settings_From_Model(const Control_File_Model& m) {
  RC::Cycle_Settings set;
  set.NCY = m.NCY;
  set.N_Refined = m.N_Refined;
  set.Eps = m.Eps;
  set.Dum = m.Dum == 2 && !m.Divergence_Stop ? 0 : m.Dum;
  set.Mat = m.Mat;
  const int job = m.Pattern_Count() > 0 ? std::abs(m.Pattern(1).Job) : 0;
  set.Calculation_Only = job >= 2 && job != 4;
  set.Initial_Chi2 = m.Initial_Chi2;
  set.NAMPAR = &m.Arrays.NAMPAR;
  return set;
}

std::string Refusal(const Control_File_Model& m) {
  const std::string f = RC::Refused_Feature(m);
  if (!f.empty()) return " The refinement cycles cannot run " + f + " yet";
  for (int k = 1; k <= m.Pattern_Count() && k <= m.Npatt; ++k) {
    const auto& p = m.Pattern(k);
    if (p.Pat_Flag == 0) continue;
    if (p.Calc_Mode != 0)
      return " The refinement cycles cannot run calculation mode " + std::to_string(p.Calc_Mode) + " (pattern " +
             std::to_string(k) + ") yet";
  }
  return {};
}

void Pattern_Point_Columns(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, Point_Columns& c) {
  const auto& p = m.Pattern(k);
  const int n = std::min({p.NPTS, static_cast<int>(p.Y.size()), static_cast<int>(p.YC.size()), static_cast<int>(p.VAR.size())});
  c.bk.resize(static_cast<std::size_t>(std::max(0, n)));
  c.kr.assign(static_cast<std::size_t>(std::max(0, n)), 0);
  for (int i = 1; i <= n; ++i) {
    const auto q = static_cast<std::size_t>(i - 1);
    c.bk[q] = Background_Model::Background_At_Point(m, i, k);
    if (q < w.Excluded.size() && w.Excluded[q]) c.kr[q] = -1;
    else if (q < w.First.size() && q < w.Last.size() && w.First[q] <= w.Last[q]) c.kr[q] = 1;
  }
  auto& pts = c.points;
  const auto N = static_cast<std::size_t>(std::max(0, n));
  pts.y = std::span<const float>(p.Y.data(), N);
  pts.yc = std::span<const float>(p.YC.data(), N);
  pts.var = std::span<const float>(p.VAR.data(), N);
  pts.bk = c.bk;
  pts.kr = c.kr;
  pts.max_reflx = -1;
  pts.excl_low = p.Excl_Low;
  pts.excl_high = p.Excl_High;
  pts.equal_step = p.Const_Step != 0;
  pts.thmin = p.Thmin;
  pts.step = p.Step;
  pts.txv = std::span<const float>(p.TXV.data(), std::min(N, p.TXV.size()));
}

bool Pattern_Cycle_Statistics(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, int p_prime,
                              Cycle_Statistics::Pattern_Statistics& s) {
  Point_Columns c;
  Pattern_Point_Columns(m, k, w, c);
  Cycle_Statistics::Scor_Factor(s, c.points, false);
  count_points(c, s);
  return Cycle_Statistics::Compute_Pattern_Statistics(s, p_prime);
}

bool Apply_Cycle_Shifts(Control_File_Model& m, Cycle_Shifts::Shift_State& st, std::string& why) {
  const float R_at = m.Relax[0], R_an = m.Relax[1], R_pr = m.Relax[2], R_gl = m.Relax[3];
  auto shift = [&](float& value, float code, int num, float relax, bool atom) {
    const Refined r = refined(m, code, num);
    if (r.k < 1 || r.k > st.NFIT) return;
    Cycle_Shifts::Apply_Parameter_Shift(st, value, r.k, r.mult, relax, atom);
  };
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n) {
    const int off = m.Atom_Offset(n);
    for (int i = 1; i <= m.Phase(n).Nat && off + i <= m.Atom_Count(); ++i) {
      auto& s = m.Atom(off + i).Slots;
      for (int sl = 1; sl <= std::min(s.Size(), Run_Model::NAT_P); ++sl)
        shift(s.Par(sl), s.Code(sl), s.Num(sl), sl <= 8 ? R_at : R_an, true);
    }
  }
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n)
    for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
      auto& s = m.In_Pattern(n, k).Slots;
      for (int sl = 1; sl <= s.Size(); ++sl) shift(s.Par(sl), s.Code(sl), s.Num(sl), R_pr, false);
    }
  for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
    auto& p = m.Pattern(k);
    for (int sl = 1; sl <= Run_Model::NGL; ++sl) {
      const auto q = static_cast<std::size_t>(sl - 1);
      shift(p.Glb[q], p.Glb_Code[q], p.Glb_Num[q], R_gl, false);
    }
  }
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n) {
    bool first = true;
    for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
      if (m.In_Pattern(n, k).Phase_Contrib == 0 && m.Npatt > 1) continue;
      if (!rebuild_cell(m, st, n, k, first, why)) return false;
      first = false;
    }
  }
  return true;
}

bool Basic_Cycle_Report(Control_File_Model& m, Cycle_Run& run, int cycle, int status) {
  auto& st = run.Shifts;
  Cycle_Shifts::Begin_Cycle(st);
  std::string why;
  if (!Apply_Cycle_Shifts(m, st, why)) {
    run.Stop_Text = why;
    return false;
  }
  const bool last = final_report(m, cycle, status);
  std::ostringstream none;
  std::ostream& listing = run.Listing ? *run.Listing : none;
  const int hits = static_cast<int>(st.Out_Of_Limits_List.size());
  if (hits > 0) Cycle_Shifts::Write_Out_Of_Limits(st, last, hits, listing, last ? run.Summary : nullptr);
  listing << fio::format("(/A,I5)", {std::string(" => CYCLE No.:"), static_cast<long long>(cycle)}) << '\n';
  write_parameter_lines(m, m.N_Refined, listing);
  Bragg_Factors::Bragg_R_Factors(m, run.Work, 1, &listing);
  if (m.Main_Error) {
    run.Stop_Text = m.Main_Error_Mess;
    return false;
  }
  const int p_prime = Cycle_Statistics::Parameters_Per_Pattern(m.N_Refined, static_cast<int>(run.Active.size()));
  for (int k : run.Active) {
    auto& s = run.Statistics[static_cast<std::size_t>(k - 1)];
    if (last) {
      Point_Columns c;
      Pattern_Point_Columns(m, k, run.Work[static_cast<std::size_t>(k - 1)], c);
      Cycle_Statistics::Scor_Factor(s, c.points, true, &listing, run.Summary);
      count_points(c, s);
      Cycle_Statistics::Compute_Pattern_Statistics(s, p_prime);
    }
    std::vector<std::string> screen;
    Cycle_Statistics::Report_Outputs out{&listing, run.Summary, nullptr, &screen};
    Cycle_Statistics::Write_Reliability_Factors(s, k, true, last, cycle, m.NCY, p_prime, 0, 0.0f, "Rietveld", out);
    for (const auto& l : screen) say(run, l);
  }
  if (run.Listing) run.Listing->flush();
  return true;
}

bool Run_Cycles(Control_File_Model& m, Cycle_Run& run, const Report_Function& report) {
  run.Stop_Text = Refusal(m);
  if (!run.Stop_Text.empty()) return false;
  const int n = std::max(0, m.N_Refined);
  Main_Codes::Build_Parameter_Names(m, n);
  auto& a = m.Arrays;
  run.ld = std::max(1, std::max(n, m.Dims.MaxPARAM));
  const auto need = static_cast<std::size_t>(run.ld) * static_cast<std::size_t>(std::max(1, n));
  if (a.RJAC.size() < need) a.RJAC.resize(need, 0.0f);
  if (a.VX.size() < static_cast<std::size_t>(n)) a.VX.resize(static_cast<std::size_t>(n), 0.0f);
  if (a.DVX.size() < static_cast<std::size_t>(n)) a.DVX.resize(static_cast<std::size_t>(n), 0.0f);
  for (auto* v : {&a.VALX, &a.SVALX})
    if (v->size() < static_cast<std::size_t>(n) + 1) v->resize(static_cast<std::size_t>(n) + 1, 0.0f);
  auto& st = run.Shifts;
  st.arrays = &a;
  st.NFIT = n;
  st.Nre = m.Nre;
  st.ld = run.ld;
  const auto P = static_cast<std::size_t>(m.Pattern_Count());
  run.Work.assign(P, {});
  run.Statistics.assign(P, {});
  run.Active.clear();
  std::vector<RC::Pattern_Pass> passes;
  for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
    const auto& p = m.Pattern(k);
    if (p.Pat_Flag == 0) continue;
    run.Active.push_back(k);
    RC::Pattern_Pass pass;
    pass.W_PAT = p.W_PAT;
    pass.name = text::rtrim(p.Dat_Name) + text::rtrim(p.Dat_Ext);
    passes.push_back(pass);
  }
  RC::Cycle_Hooks hooks;
  hooks.screen = [&run](const std::string& t) { say(run, t); };
  hooks.profile = [&](int, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
    for (std::size_t i = 0; i < run.Active.size(); ++i) {
      const int k = run.Active[i];
      auto& w = run.Work[static_cast<std::size_t>(k - 1)];
      Profile_Cw::Profile_Pass_Cw(m, k, acc, w, run.Listing);
      if (m.Main_Error) {
        run.Stop_Text = m.Main_Error_Mess;
        return false;
      }
      pats[i].Points_With_Peaks = w.Points_With_Peaks;
    }
    return true;
  };
  hooks.statistics = [&](int, int, std::vector<RC::Pattern_Pass>& pats) {
    const int p_prime = Cycle_Statistics::Parameters_Per_Pattern(n, static_cast<int>(run.Active.size()));
    for (std::size_t i = 0; i < run.Active.size(); ++i) {
      const int k = run.Active[i];
      auto& s = run.Statistics[static_cast<std::size_t>(k - 1)];
      Pattern_Cycle_Statistics(m, k, run.Work[static_cast<std::size_t>(k - 1)], p_prime, s);
      pats[i].Residual = s.Bragg_Points.Residual;
      pats[i].Points_With_Peaks = s.Bragg_Points.N;
    }
  };
  hooks.report = [&](int c, int status) { return report(m, run, c, status); };
  std::ostringstream none;
  std::ostream& listing = run.Listing ? *run.Listing : none;
  const RC::Cycle_Settings set = Settings_From_Model(m);
  run.Outcome = RC::Least_Squares_Cycles(set, hooks, passes, a.RJAC.data(), run.ld, a.VX.data(), listing);
  if (!set.Calculation_Only) m.Global_Chi2 = run.Outcome.Global_Chi2;
  // A diverging refinement leaves no final results and ends as failed.
  if (run.Outcome.Cycles_Failed != 0 && run.Stop_Text.empty())
    run.Stop_Text = " The refinement cycles ended abnormally: no final results are written";
  return run.Outcome.Cycles_Failed == 0 && run.Stop_Text.empty();
}

}  // namespace Cycle_Driver
