// Simulated annealing of the searched parameters of every |Irf| 4 phase,
// with its trace files CODE.anl and CODE.cfg.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/outputs/moment_components.h"
#include "main/outputs/scene_file.h"
#include "main/search/annealing_search_steps.h"
#include "main/search/configuration_search.h"
#include "main/search/search_report.h"

namespace Configuration_Search {

namespace fio = fortran_io;

namespace {

constexpr int Anl_Unit = 99, Cfg_Unit = 98, Snl_Unit = 97, Ykvx_Unit = 30;
constexpr int Max_Trace_Pars = 46;

std::string name8(const Search_Parameter& q) { return text::fit(q.Name, 8); }

std::string trace_header(const std::string& head, const Phase_Search& p) {
  std::string l = head;
  for (std::size_t j = 0; j < p.Pars.size() && j < Max_Trace_Pars; ++j) l += "  " + name8(p.Pars[j]);
  return l;
}

std::string trace_values(int nt, const std::vector<float>& v) {
  std::string l = fio::write_I(nt, 4);
  for (float x : v) l += fio::write_F(x, 10, 4);
  return l;
}

// A trial value: a uniform step around the current value, kept on the
// walls, or wrapped into one period.
float trial_value(const Search_Parameter& q, float current, float step) {
  const float x = current + (2.0f * TELK_Random_Deviates::uniform_random() - 1.0f) * step;
  if (!q.Periodic) return std::min(q.High, std::max(q.Low, x));
  const float range = q.High - q.Low;
  float t = std::fmod(x - q.Low, range);
  if (t < 0.0f) t += range;
  return q.Low + t;
}

bool accept(float delta, float T) {
  if (delta <= 0.0f) return true;
  if (!(T > 0.0f) || delta / T > 88.7228f) return false;
  return TELK_Random_Deviates::uniform_random() < std::exp(-delta / T);
}

bool nuclear(const Run_Model::Phase_Record& ph) { return std::abs(ph.Jbt) == 0 || std::abs(ph.Jbt) == 4; }
bool magnetic(const Run_Model::Phase_Record& ph) {
  const int j = std::abs(ph.Jbt);
  return j == 1 || j == 5 || j == 10;
}

void frames_header(const Control_File_Model& m, const Phase_Search& p, std::ostream& o) {
  const auto& ph = m.Phase(p.Phase);
  const std::string title = text::rtrim(m.Title.size() > 4 ? m.Title.substr(4) : std::string());
  o << "   Zandrovi Simulated Annealing for: " << title << '\n';
  o << "NFRAMES " << fio::write_I(std::min<long long>(static_cast<long long>(m.NumTemps) * m.NCyclM, 9999), 4) << '\n';
  o << "CELL ";
  for (int i = 0; i < 3; ++i) o << fio::write_F(ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(i)], 12, 7);
  for (int i = 0; i < 3; ++i) o << fio::write_F(ph.Cell_Rec.Cell_Ang[static_cast<std::size_t>(i)], 12, 7);
  o << '\n' << "LATT " << ph.SpG.Lattice_Letter << '\n';
  if (nuclear(ph)) o << "Crystal Structure \n";
  if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) {
    o << "Magnetic Structure \n";
    const int nv = ph.K_Equiv_Flag == "Y" ? std::abs(ph.Nvk) / 2 : std::abs(ph.Nvk);
    o << "VECK " << fio::write_I(nv, 3) << '\n';
    for (int i = 1; i <= nv && i <= static_cast<int>(ph.Kvec.size()); ++i) {
      o << "Vk_" << fio::write_I(i, 1) << ' ';
      for (float v : ph.Kvec[static_cast<std::size_t>(i - 1)]) o << fio::write_F(v, 9, 5);
      o << '\n';
    }
  }
}

// One frame: every image of every atom of the phase in the cell.
void frame(Search& s, const Phase_Search& p, std::ostream& o) {
  const Control_File_Model& m = s.m;
  const auto& ph = m.Phase(p.Phase);
  if (magnetic(ph)) {
    // The symmetry header once per phase and run.
    const bool first = std::find(s.Framed.begin(), s.Framed.end(), p.Phase) == s.Framed.end();
    if (first) s.Framed.push_back(p.Phase);
    return Write_Magnetic_Frame(m, p.Phase, o, first);
  }
  if (!nuclear(ph)) return;
  o << "   \n";
  std::vector<TELK_Crystallographic_Symmetry::Vec3> orb(static_cast<std::size_t>(std::max(ph.SpG.General_Multip, 1)) + 1);
  const int offset = m.Atom_Offset(p.Phase);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const auto& a = m.Atom(i);
    int mult = 0;
    TELK_Crystallographic_Symmetry::Get_Orbit({a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)}, ph.SpG, mult, orb);
    const std::string label = text::fit(a.Atom_Typ, 4) + "  " + text::fit(a.Atom_Lab, 6) + "    ";
    for (int k = 0; k < mult && k < static_cast<int>(orb.size()); ++k) {
      for (int c = 0; c < 3; ++c) o << fio::write_F(orb[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], 14, 8);
      o << std::string(10, ' ') << label << '\n';
    }
  }
}

// The structure-viewer file of the searched phase, replaced after each sweep.
void viewer_file(const Control_File_Model& m, const Phase_Search& p) {
  const auto& ph = m.Phase(p.Phase);
  const int jbt = std::abs(ph.Jbt);
  const int flag = jbt == 0 || jbt == 4 ? 0 : jbt == 1 || jbt == 5 ? -1 : jbt == 10 ? -10 : 1;
  if (flag > 0 && jbt != 6) return;
  if (!fio::open_unit(Ykvx_Unit, "simann.ykvx", fio::UnitMode::Replace)) return;
  if (jbt == 6)
    Write_Current_Structure(m, p.Phase, *fio::unit_stream(Ykvx_Unit));
  else
    Final_Outputs::Write_Ykvx_File(m, p.Phase, m.Atom_Offset(p.Phase), *fio::unit_stream(Ykvx_Unit), flag);
  fio::close_unit(Ykvx_Unit);
}

// The live plot's points: observed and calculated intensities of each
// compared pool against sin(theta)/lambda (or the profile points against
// their abscissa).
void plot_points(Search& s, const Phase_Search& p) { Annealing_Cost(s, p, false, true); }

struct Saved {
  std::vector<float> values, populations;
};

// Into `v` (its storage kept from move to move).
void save(const Search& s, const Phase_Search& p, const Search_Parameter& q, Saved& v) {
  v.values.clear();
  if (q.Population) v.populations = Domain_Populations(s, p);
  for (const auto& pl : q.Places)
    if (pl.Domain == 0)
      v.values.push_back(pl.Atom > 0 ? s.m.Atom(pl.Atom).Slots.Par(pl.Slot) : s.m.In_Pattern(p.Phase, s.Pattern).Slots.Par(pl.Slot));
}

void restore(Search& s, const Phase_Search& p, const Search_Parameter& q, const Saved& v) {
  std::size_t k = 0;
  for (const auto& pl : q.Places)
    if (pl.Domain == 0)
      (pl.Atom > 0 ? s.m.Atom(pl.Atom).Slots.Par(pl.Slot) : s.m.In_Pattern(p.Phase, s.Pattern).Slots.Par(pl.Slot)) = v.values[k++];
  if (q.Population) Set_Domain_Populations(s, p, v.populations);
}

// The scale slots a renormalising cost changes: restored with a rejected move.
void scales(const Search& s, const Phase_Search& p, std::vector<float>& v) {
  v.clear();
  const auto& pp = s.m.In_Pattern(p.Phase, s.Pattern);
  for (int slot : p.Scale_Slots) v.push_back(pp.Slots.Par(slot));
}
std::vector<float> scales(const Search& s, const Phase_Search& p) {
  std::vector<float> v;
  scales(s, p, v);
  return v;
}
void restore_scales(Search& s, const Phase_Search& p, const std::vector<float>& v) {
  auto& pp = s.m.In_Pattern(p.Phase, s.Pattern);
  for (std::size_t k = 0; k < p.Scale_Slots.size() && k < v.size(); ++k) pp.Slots.Par(p.Scale_Slots[k]) = v[k];
}

struct Schedule_State {
  std::vector<float> current, step;
  float cost = 0.0f, best = 0.0f;
  bool switch_stop = false;
};

// The temperature's sums of accepted moves (after thermalisation).
struct Temperature_Sums {
  double cost = 0.0, d = 0.0, d2 = 0.0, ad = 0.0;
  int accepted = 0, switches = 0;
  void add(float c, float delta) {
    cost += c, d += delta, d2 += static_cast<double>(delta) * delta, ad += std::abs(delta);
    ++accepted;
  }
};

// Real/imaginary switch moves after a sweep: each listed indicator drawn 0 or
// 1, kept by the acceptance rule.
void switch_moves(Search& s, Phase_Search& p, Schedule_State& st, Temperature_Sums& t, float T, bool counted,
                  long long& evaluations, float& last_delta) {
  auto& ind = s.m.Phase(p.Phase).Coef_Imag;
  for (int k : p.Switches) {
    int& v = ind[static_cast<std::size_t>(k)];
    const int old = v;
    const std::vector<float> old_scales = s.m.Nscalef != 0 ? scales(s, p) : std::vector<float>{};
    v = TELK_Random_Deviates::uniform_random() < 0.5f ? 0 : 1;
    const float c = Annealing_Cost(s, p, false);
    ++evaluations;
    const float delta = c - st.cost;
    last_delta = delta;
    if (!accept(delta, T)) {
      v = old;
      if (s.m.Nscalef != 0) restore_scales(s, p, old_scales);
      continue;
    }
    st.cost = c;
    if (c < st.best) {
      st.best = c;
      Store_Configuration(s, p, 1, c);
    }
    // An accepted move of the temperature, and an accepted switch.
    if (counted) t.add(c, delta), ++t.switches;
  }
}

// The state of the annealing of one phase shared by its steps.
struct Anneal_Run {
  Search& s;
  Phase_Search& p;
  Control_File_Model& m;
  const std::string& label;
  std::size_t n;
  std::ostream* anl = nullptr;
  std::ostream* cfg = nullptr;
  std::ostream* snl = nullptr;
  int ls2 = 0;
  int M = 0;  // cycles after thermalisation
  Schedule_State st{};
  long long evaluations = 0;
  std::vector<int> accepted_par{};
};

// The sums of one temperature and the storage of the moves tried at it.
struct Temperature_Pass {
  float T = 0.0f;
  std::vector<double> sum, sum2;
  Temperature_Sums t;
  float last_delta = 0.0f;
  Saved old;
  std::vector<float> old_scales;
};

// The headings of the trace files (and the frames file with Ls2 6).
void open_traces(Anneal_Run& r) {
  const Control_File_Model& m = r.m;
  r.anl = fio::unit_stream(Anl_Unit);
  r.cfg = fio::unit_stream(Cfg_Unit);
  if (r.anl) {
    *r.anl << "! " << text::fit(m.Phase(r.p.Phase).Phase_Name, 30) << '\n';
    *r.anl << trace_header("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   ", r.p) << '\n';
  }
  if (r.cfg) *r.cfg << trace_header("! NT    Temp   R-optimum", r.p) << '\n';
  r.ls2 = m.Pattern(r.s.Pattern).Ls2;
  r.snl = r.ls2 == 6 ? fio::unit_stream(Snl_Unit) : nullptr;
  if (r.snl) frames_header(m, r.p, *r.snl);
}

// The first steps and the starting configuration: the control file's, or
// drawn within the limits; a phase with domains draws its populations only.
void start_configuration(Anneal_Run& r) {
  Search& s = r.s;
  Phase_Search& p = r.p;
  Control_File_Model& m = r.m;
  Schedule_State& st = r.st;
  st.step.resize(r.n);
  for (std::size_t j = 0; j < r.n; ++j) {
    const auto& q = p.Pars[j];
    st.step[j] = m.NAlgor == 0 && !q.Given_Step ? q.High - q.Low : q.Step;
  }
  if (m.InitConf != 1 && p.Dom_Set != 0) {
    Random_Populations(s, p);
  } else if (m.InitConf != 1) {
    for (const auto& q : p.Pars)
      if (!q.Given_Step && !q.Population)
        Set_Parameter(m, s.Pattern, p.Phase, q, q.Low + (q.High - q.Low) * TELK_Random_Deviates::uniform_random());
  }
  for (const auto& q : p.Pars) st.current.push_back(Parameter_Value(m, s.Pattern, p.Phase, q));
  st.cost = st.best = Annealing_Cost(s, p, false);
  Store_Configuration(s, p, 1, st.cost);
  Report::Blank(s);
  Report::All(s, " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****", true);
  Report::All(s, " => Initial configuration cost: " + fio::write_F(st.cost, 8, 2));
  Report::All(s, " => Initial configuration state vector: ");
  Report::Parameter_Block(s, p, {&st.current}, true);
}

// One move of each parameter in turn, kept by the acceptance rule.
void move_parameters(Anneal_Run& r, Temperature_Pass& tp, int cycle) {
  Search& s = r.s;
  Phase_Search& p = r.p;
  Schedule_State& st = r.st;
  for (std::size_t j = 0; j < r.n; ++j) {
    const auto& q = p.Pars[j];
    save(s, p, q, tp.old);
    if (r.m.Nscalef != 0) scales(s, p, tp.old_scales);
    const float trial = Annealing_Move(s, p, j, st.current[j], trial_value(q, st.current[j], st.step[j]));
    const float c = Annealing_Cost(s, p, false);
    ++r.evaluations;
    const float delta = c - st.cost;
    tp.last_delta = delta;
    if (!accept(delta, tp.T)) {
      restore(s, p, q, tp.old);
      if (r.m.Nscalef != 0) restore_scales(s, p, tp.old_scales);
      continue;
    }
    st.cost = c;
    st.current[j] = trial;
    if (c < st.best) {
      st.best = c;
      Store_Configuration(s, p, 1, c);
    }
    if (cycle > r.m.NumThCyc) tp.t.add(c, delta), ++r.accepted_par[j];
  }
}

// After a sweep: the configuration trace, the frame, the viewer file, the
// sums of the cycles after thermalisation and the switch moves.
void end_of_cycle(Anneal_Run& r, Temperature_Pass& tp, int nt, int cycle) {
  Schedule_State& st = r.st;
  const std::size_t n = r.n;
  if (r.cfg) {
    std::vector<float> v{tp.T, st.cost};
    v.insert(v.end(), st.current.begin(), st.current.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, Max_Trace_Pars)));
    *r.cfg << trace_values(nt, v) << '\n';
  }
  if (r.snl) frame(r.s, r.p, *r.snl);
  if ((r.ls2 == 4 || r.ls2 == 5) && r.s.Out.Viewer_Every_Sweep) viewer_file(r.m, r.p);
  // Means and sigmas over the cycles after thermalisation only.
  if (cycle > r.m.NumThCyc)
    for (std::size_t j = 0; j < n; ++j) tp.sum[j] += st.current[j], tp.sum2[j] += static_cast<double>(st.current[j]) * st.current[j];
  if (!r.p.Switches.empty() && !st.switch_stop)
    switch_moves(r.s, r.p, st, tp.t, tp.T, cycle > r.m.NumThCyc, r.evaluations, tp.last_delta);
}

// What a temperature is reported with.
struct Temperature_Summary {
  float acc_pc = 0.0f, mean_cost = 0.0f, Cp = 0.0f, mean_ad = 0.0f, mean_step = 0.0f;
  std::vector<float> mean, sigma;
};

// The acceptance, mean cost, specific heat, means and sigmas of the
// parameters (also into VALX and SVALX) and the mean step; a temperature
// with no accepted move takes the last move's.
Temperature_Summary summarise_temperature(Anneal_Run& r, Temperature_Pass& tp) {
  const std::size_t n = r.n;
  const int M = r.M;
  Temperature_Sums& t = tp.t;
  Temperature_Summary ts;
  const float nM = static_cast<float>(n * static_cast<std::size_t>(M));
  ts.acc_pc = n > 0 ? 100.0f * static_cast<float>(t.accepted) / nM : 0.0f;
  if (n > 0 && 100.0f * static_cast<float>(t.switches) / nM < 5.0f) r.st.switch_stop = true;
  int N = t.accepted;
  if (N == 0) t.cost = r.st.cost, t.d = tp.last_delta, t.d2 = static_cast<double>(tp.last_delta) * tp.last_delta,
              t.ad = std::abs(tp.last_delta), N = 1;
  ts.mean_cost = static_cast<float>(t.cost / N);
  ts.Cp = static_cast<float>((t.d2 / N - (t.d / N) * (t.d / N)) / (static_cast<double>(tp.T) * tp.T));
  ts.mean_ad = static_cast<float>(t.ad / N);
  ts.mean.resize(n);
  ts.sigma.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    ts.mean[j] = static_cast<float>(tp.sum[j] / M);
    ts.sigma[j] = static_cast<float>(std::sqrt(std::abs(tp.sum2[j] / M - static_cast<double>(ts.mean[j]) * ts.mean[j])));
    const auto nn = static_cast<std::size_t>(r.p.Pars[j].Number);
    if (nn < r.m.Arrays.VALX.size()) r.m.Arrays.VALX[nn] = ts.mean[j], r.m.Arrays.SVALX[nn] = ts.sigma[j];
    ts.mean_step += r.st.step[j];
  }
  if (n > 0) ts.mean_step /= static_cast<float>(n);
  return ts;
}

// The lines of a temperature, its trace line, the viewer file and the plot.
void report_temperature(Anneal_Run& r, const Temperature_Pass& tp, const Temperature_Summary& ts, int nt) {
  Search& s = r.s;
  const std::string line = " => NT:" + fio::write_I(nt, 4) + " Temp:" + fio::write_F(tp.T, 8, 4) + " (%Acc):" +
                           fio::write_F(ts.acc_pc, 8, 4) + "  <Step>:" + fio::write_F(ts.mean_step, 8, 4) + "  " +
                           r.label + ":" + fio::write_F(ts.mean_cost, 8, 4);
  Report::Screen(s, line);
  Report::Files(s, "");
  Report::Files(s, line);
  Report::Files(s, "   Abs|R-F|:" + fio::write_F(ts.mean_ad, 10, 4) + "     Cp:" + fio::write_E(ts.Cp, 14, 5) +
                       "     Num-RF-Evaluations: " + fio::write_I(r.evaluations, 10));
  Report::Files(s, " => Average value of parameters, sigmas and steps:");
  Report::Parameter_Block(s, r.p, {&ts.mean, &ts.sigma, &r.st.step}, false);
  if (r.anl) {
    std::vector<float> v{tp.T, ts.mean_cost, ts.acc_pc, ts.mean_step, ts.Cp};
    v.insert(v.end(), ts.mean.begin(), ts.mean.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(r.n, Max_Trace_Pars)));
    *r.anl << trace_values(nt, v) << '\n';
  }
  if ((r.ls2 == 4 || r.ls2 == 5) && !s.Out.Viewer_Every_Sweep) viewer_file(r.m, r.p);
  if (r.ls2 == 4 && s.Out.Temperature_Done) {
    plot_points(s, r.p);
    s.Out.Temperature_Done(nt);
  }
}

// Whether the schedule goes on after a temperature: the steps adapted to
// the acceptance of each parameter, the populations back to a sum of one
// (the cost following the model).
bool next_temperature(Anneal_Run& r, const Temperature_Summary& ts) {
  Control_File_Model& m = r.m;
  Schedule_State& st = r.st;
  if (ts.acc_pc <= m.Accept) return false;
  if (m.NAlgor == 0 || m.NAlgor == 1) {
    if (m.Accept > ts.mean_step) return false;
    for (std::size_t j = 0; j < r.n; ++j)
      st.step[j] = detail::adapted_step(st.step[j], r.accepted_par[j], r.M, r.p.Pars[j].High - r.p.Pars[j].Low);
  }
  if (Normalise_Populations(r.s, r.p)) {
    for (std::size_t j = 0; j < r.n; ++j) st.current[j] = Parameter_Value(m, r.s.Pattern, r.p.Phase, r.p.Pars[j]);
    st.cost = Annealing_Cost(r.s, r.p, false);
  }
  std::fill(r.accepted_par.begin(), r.accepted_par.end(), 0);
  return true;
}

// The best configuration, evaluated on all reflections of the phase, its
// steps into DVX and the solutions listed.
void finish_phase(Anneal_Run& r, std::chrono::steady_clock::time_point t0) {
  Search& s = r.s;
  Phase_Search& p = r.p;
  Control_File_Model& m = r.m;
  Load_Best_Configuration(s, p);
  p.Final_Cost = Annealing_Cost(s, p, true);
  p.Evaluations = r.evaluations;
  p.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (std::size_t j = 0; j < r.n; ++j) {
    const auto k = static_cast<std::size_t>(p.Pars[j].Line - 1);
    if (k < m.Arrays.DVX.size()) m.Arrays.DVX[k] = r.st.step[j];
  }
  Report::Solutions(s, p, "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:", r.label);
  // Moments given as modulus and angles: their components on the cell axes.
  if (m.Phase(p.Phase).Jbt < 0 && s.Out.Listing) Final_Outputs::Write_Moment_Fourier_Components(m, p.Phase, *s.Out.Listing);
}

void anneal_phase(Search& s, Phase_Search& p, const std::string& label) {
  Control_File_Model& m = s.m;
  // Num_Ref 0 (or above the phase's count) is kept as the count searched.
  m.Num_Ref = p.Num_Ref;
  const auto t0 = std::chrono::steady_clock::now();
  Anneal_Run r{s, p, m, label, p.Pars.size()};
  open_traces(r);
  start_configuration(r);
  r.M = m.NCyclM - m.NumThCyc;
  r.accepted_par.assign(r.n, 0);
  float T = m.T_ini / m.Anneal;
  for (int nt = 1; nt <= m.NumTemps; ++nt) {
    T *= m.Anneal;
    Temperature_Pass tp;
    tp.T = T;
    tp.sum.assign(r.n, 0.0);
    tp.sum2.assign(r.n, 0.0);
    for (int cycle = 1; cycle <= m.NCyclM; ++cycle) {
      move_parameters(r, tp, cycle);
      end_of_cycle(r, tp, nt, cycle);
    }
    const Temperature_Summary ts = summarise_temperature(r, tp);
    report_temperature(r, tp, ts, nt);
    if (!next_temperature(r, ts)) break;
  }
  finish_phase(r, t0);
}

}  // namespace

namespace detail {

float adapted_step(float step, int accepted, int M, float range) {
  const float rho = static_cast<float>(accepted) / static_cast<float>(M);
  if (rho > 0.6f) step *= 1.0f + 2.0f * (rho - 0.6f) / 0.4f;
  else if (rho < 0.4f) step /= 1.0f + 2.0f * (0.4f - rho) / 0.4f;
  return std::min(step, range);
}

}  // namespace detail

bool Simulated_Annealing_Search(Search& s, std::string& error) {
  Control_File_Model& m = s.m;
  if (m.NCyclM <= m.NumThCyc) {
    error = " The cycles per temperature NCyclM must exceed the thermalisation cycles NumThCyc: NCyclM =" +
            fio::write_I(m.NCyclM, 6) + ", NumThCyc =" + fio::write_I(m.NumThCyc, 6);
    return false;
  }
  if (m.Var_Real_Imag > 0 && !(m.Phase(1).Isy == -2 && std::abs(m.In_Pattern(1, s.Pattern).Irf) == 4)) {
    error = " The real/imaginary switches (Var-Real/Imag) need phase 1 searched and described by basis functions (Isy -2)";
    return false;
  }
  if (!(m.Anneal > 0.0f) || !(m.T_ini > 0.0f)) {
    error = " The starting temperature T_ini and the cooling factor Anneal must be positive";
    return false;
  }
  std::vector<Phase_Search> phases;
  if (!Set_Up_Phases(s, phases, error)) return false;
  Set_Random_Seed(m.Seed_Random);
  s.Chi2 = m.Chi2_Cost;
  const std::string code = text::rtrim(m.Job_Code);
  std::string why;
  if (!fio::open_unit(Anl_Unit, code + ".anl", fio::UnitMode::Replace, &why) ||
      !fio::open_unit(Cfg_Unit, code + ".cfg", fio::UnitMode::Replace, &why)) {
    error = " " + why;
    fio::close_unit(Anl_Unit);
    return false;
  }
  for (int u : {Anl_Unit, Cfg_Unit}) *fio::unit_stream(u) << "! Simulated Anneling Run from Zandrovi 2000\n";
  const bool frames = m.Pattern(s.Pattern).Ls2 == 6;
  if (frames && !fio::open_unit(Snl_Unit, code + ".snl", fio::UnitMode::Replace, &why)) {
    error = " " + why;
    for (int u : {Anl_Unit, Cfg_Unit}) fio::close_unit(u);
    return false;
  }
  std::string label = Profile_Mode(m, s.Pattern) ? "<Rp-Factor(y)> " : "<R-factor(F2)> ";
  if (phases.empty()) Report::All(s, " => No phase with Irf 4 in pattern 1: nothing is searched");
  // Every phase may change the label, searched or not; a change stays.
  auto next = phases.begin();
  for (int ph = 1; ph <= m.Nph; ++ph) {
    if (m.In_Pattern(ph, s.Pattern).itypd == 2) label = "<R-factor(Flip)";
    if (s.Chi2) label = "<Chi-squared>  ";
    if (next == phases.end() || next->Phase != ph) continue;
    anneal_phase(s, *next, label);
    s.Phases.push_back(*next++);
  }
  // The profile of the best configuration (the last evaluation).
  if (Profile_Mode(m, s.Pattern) && s.Out.Listing) {
    std::ostream& o = *s.Out.Listing;
    o << "\n\n" << std::string(92, '-') << '\n'
      << "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---\n"
      << std::string(92, '-') << "\n\n\n";
    for (const auto& q : m.Spr_Points.Points)
      o << fio::write_F(q.X, 14, 5) << fio::write_F(q.Yobs + q.Backg, 14, 5) << fio::write_F(q.Ycal + q.Backg, 14, 5)
        << fio::write_F(q.Backg, 14, 5) << '\n';
  }
  bool ok = true;
  if (frames && !fio::close_unit(Snl_Unit, &why)) ok = false, error = " " + why;
  for (int u : {Anl_Unit, Cfg_Unit})
    if (!fio::close_unit(u, &why)) ok = false, error = " " + why;
  if (!ok) return false;
  return Write_Solution_Files(s, error);
}

}  // namespace Configuration_Search
