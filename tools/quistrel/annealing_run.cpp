// Simulated annealing of one configuration (Simanneal_Gen) and of several
// side by side (SimAnneal_MultiConf, with or without local optimisation).
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/quistrel/annealing.h"
#include "tools/quistrel/annealing_steps.h"

namespace TELK_Simulated_Annealing {

namespace {

using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;
using TELK_Messages::Console::Write_Scroll_Text;
using TELK_Random_Deviates::uniform_random;

// Minimises a cost function by simulated annealing, for one configuration or for several that
// share a single best result. Each temperature runs Metropolis cycles that move one parameter at a
// time, then turns the sums of the cycles after thermalisation into averages, lists them, tests
// for an end and adapts the steps. The single run keeps its state in a struct passed between
// helpers; the multiple run keeps it in a class whose methods must be called in the order used by
// multi_run. Sums are overwritten by their averages there, so changing that order changes what
// later tests read.
constexpr float kExpLimit = 88.7228f;

// One line to the console and the listing.
void both(std::ostream& ipr, const std::string& s) {
  Write_Scroll_Text(s);
  ipr << text::rtrim(s) << '\n';
}

// Fixed limits: a trial outside is drawn anew inside; periodic: wrapped by
// one range each way.
float bounded_trial(float x, float lo, float hi, int bcond) {
  // The redraw covers the whole range instead of clamping to the limit, so trials do not pile up
  // at the edges. With limits 0 and 10, a trial of 10.4 becomes any value in the range.
  if (bcond == 0) {
    if (x < lo || x > hi) x = lo + uniform_random() * (hi - lo);
    return x;
  }
  // The single value and its limits are passed as arrays of length one.
  Apply_Boundary_Conditions(1, &x, &lo, &hi, &bcond);
  return x;
}

// Metropolis acceptance of a cost change d at temperature t.
bool accepted(float d, float t) {
  // A cost that falls or stays equal is taken without drawing a random number, so the random
  // sequence advances only for uphill moves.
  if (!(d > 0.0f)) return true;
  const float a = d / t;
  // The probability is exp(-d/t): a rise of 1 at temperature 2 gives exp(-0.5), about 0.61. Beyond
  // the limit it is set to 0, and the comparison below then rejects every draw.
  const float p = a > kExpLimit ? 0.0f : std::exp(-a);
  return !(uniform_random() >= p);
}

// A NaN or infinite cost is never accepted.
float finite_or_huge(float c) { return std::isfinite(c) ? c : 3.4028235e38f; }

// Steers the step towards an acceptance ratio between 0.4 and 0.6, where it is left alone. A ratio
// of 0.8 gives the factor 1 + 2 * 0.2 / 0.4 = 2, a ratio of 1 triples the step and a ratio of 0
// divides it by three. It needs nstat above zero, and nacc counted over the same nstat cycles.
void corana(float& step, int nacc, int nstat, float range) {
  const float ratio = static_cast<float>(nacc) / static_cast<float>(nstat);
  const float c = 2.0f;
  if (ratio > 0.6f)
    step *= 1.0f + c * (ratio - 0.6f) / 0.4f;
  else if (ratio < 0.4f)
    step /= 1.0f + c * (0.4f - ratio) / 0.4f;
  // A step wider than the range would only throw more trials outside the limits.
  step = std::min(step, range);
}

// Opens the file without append mode, so an earlier file of the same name is emptied. It must
// therefore run once, before the first anl_record.
void anl_header(const std::string& code, const std::string& cost_name, int npar,
                const std::array<std::string, Max_Par>& names) {
  std::ofstream f(text::rtrim(code) + ".anl");
  f << "! Simulated Anneling Run with cost function: " << text::rtrim(cost_name) << '\n';
  f << "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
  for (int i = 0; i < std::min(npar, 26); ++i) f << "  " << text::fit(names[static_cast<std::size_t>(i)], 15);
  f << '\n';
}

// Reopens the file for each row and closes it again, so the rows of finished temperatures are
// already written out while the run goes on.
void anl_record(const std::string& code, int nt, const std::vector<float>& values) {
  std::ofstream f(text::rtrim(code) + ".anl", std::ios::app);
  f << write_I(nt, 4);
  for (float v : values) f << write_F(v, 10, 4);
  f << '\n';
}

}  // namespace

namespace detail {

// Turns the sums of one temperature into averages. The cost figures are divided by the number of
// accepted moves, while mean and sig are divided by nstat, because parameters are summed once per
// cycle whether or not they moved. The sums come in by value, so the substitute below does not
// reach the caller.
Gen_Averages Temperature_Averages(Gen_Sums s, float cur_cost, float last_d, float T, float ntot, int np, int nstat,
                                  const Vec80& step, const Vec80& sum, const Vec80& sumsq, Vec80& mean, Vec80& sig) {
  // With no accepted move the current cost and the last trial's change stand in as one sample,
  // which avoids a division by zero. The acceptance then reads as one move instead of none: 0.5
  // percent for an ntot of 200.
  if (s.n == 0) {
    s.n = 1;
    s.csum = cur_cost;
    s.dsum = last_d;
    s.d2sum = static_cast<double>(last_d) * last_d;
    s.dabs = std::fabs(last_d);
  }
  const int n = s.n;
  Gen_Averages a;
  a.mcost = static_cast<float>(s.csum / n);
  a.mdabs = static_cast<float>(s.dabs / n);
  // This is the variance of the accepted cost changes over T squared, worked in double because it
  // subtracts two numbers that can be nearly equal.
  a.cp = static_cast<float>((s.d2sum / n - (s.dsum / n) * (s.dsum / n)) / (static_cast<double>(T) * T));
  a.pacc = 100.0f * static_cast<float>(n) / ntot;
  float step_sum = 0.0f;
  for (int i = 0; i < Max_Par; ++i) step_sum += step[i];
  a.mstep = step_sum / static_cast<float>(np);
  for (int i = 0; i < np; ++i) {
    mean[i] = sum[i] / static_cast<float>(nstat);
    // Rounding can make the difference slightly negative when a parameter hardly moves; the
    // absolute value keeps the square root from giving NaN.
    sig[i] = std::sqrt(std::fabs(sumsq[i] / static_cast<float>(nstat) - mean[i] * mean[i]));
  }
  return a;
}

}  // namespace detail

namespace {

using detail::Gen_Averages;
using detail::Gen_Sums;

// The state of a single-configuration run between its temperatures.
struct Gen_Run {
  // The last accepted configuration. The Value array of the state vector holds the trial, and the
  // two agree again after each move.
  Vec80 current{};
  float cur_cost = 0.0f, best = 0.0f;
  // Accepted moves per parameter after thermalisation, for one temperature only.
  std::array<int, Max_Par> nacc{};
  Vec80 sum{}, sumsq{}, mean{}, sig{};
  long long nfev = 0;
  // Cost change of the latest trial, accepted or not; Temperature_Averages falls back on it when
  // nothing was accepted.
  float last_d = 0.0f;
};

// The first steps (the ranges for the first algorithm) and the starting values.
void gen_start_values(const Annealing_Conditions& c, Annealing_State_Vector& v) {
  const int np = v.npar;
  // Only algorithm 0 sets the steps here; for other values the steps already in the state vector
  // are used.
  if (c.nalgor == 0)
    for (int i = 0; i < np; ++i) v.Step[i] = v.High_Lim[i] - v.Low_lim[i];
  if (c.init_conf == 1) {
    for (int i = 0; i < np; ++i) v.Value[i] = v.BestConf[i];
  } else {
    // Only parameters with Code 1 get a random start. The others take their value from BestConf,
    // so it must be filled in even for a random start.
    for (int i = 0; i < np; ++i)
      v.Value[i] = v.Code[i] == 1 ? v.Low_lim[i] + uniform_random() * (v.High_Lim[i] - v.Low_lim[i]) : v.BestConf[i];
  }
}

void list_gen_start(std::ostream& ipr, const Annealing_Conditions& c, const Annealing_State_Vector& v, float cur_cost) {
  ipr << "\n" << text::fit(" ---- Simulated Annealing to minimize General Cost Functions ----", 256) << "\n";
  ipr << "     Cost-function name:  " << text::rtrim(c.cost_name) << "\n\n";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(" ---- Simulated Annealing to minimize General Cost Functions ----");
  Write_Scroll_Text(" ");
  both(ipr, " => Initial configuration cost: " + write_G(cur_cost, 16, 6));
  both(ipr, " => Initial configuration state vector: ");
  for (int i = 0; i < v.npar; ++i) both(ipr, write_I(i + 1, 6) + v.Name[i] + write_F(v.Value[i], 16, 5));
}

// The Metropolis cycles of one temperature, each parameter moved in turn.
Gen_Sums gen_temperature_cycles(const Cost_Function& cost, const Annealing_Conditions& c, Annealing_State_Vector& v,
                                Gen_Run& g, float T, const Scene_Writer* scene) {
  const int np = v.npar;
  g.sum.fill(0.0f);
  g.sumsq.fill(0.0f);
  Gen_Sums s;
  for (int j = 1; j <= c.nm_cycl; ++j) {
    for (int k = 0; k < np; ++k) {
      if (v.Code[k] == 0) continue;
      const float t = g.current[k] + (2.0f * uniform_random() - 1.0f) * v.Step[k];
      v.Value[k] = bounded_trial(t, v.Low_lim[k], v.High_Lim[k], v.BCond[k]);
      float cc = 0.0f;
      cost(v.Value, cc);
      cc = finite_or_huge(cc);
      ++g.nfev;
      const float d = cc - g.cur_cost;
      g.last_d = d;
      if (!accepted(d, T)) {
        // Only element k was changed, so restoring it alone makes the trial array equal to the
        // current configuration again.
        v.Value[k] = g.current[k];
        continue;
      }
      g.cur_cost = cc;
      g.current[k] = v.Value[k];
      // Testing only accepted moves misses nothing: the best cost is never above the current one,
      // so a trial below it is always downhill.
      if (cc < g.best) {
        g.best = cc;
        v.BestConf = g.current;
        v.best_cost = cc;
        if (scene) (*scene)(v.BestConf, g.best);
      }
      if (j > c.num_therm) {
        ++s.n;
        s.csum += cc;
        s.dsum += d;
        s.d2sum += static_cast<double>(d) * d;
        s.dabs += std::fabs(d);
        ++g.nacc[k];
      }
    }
    // The configuration is sampled once per cycle, after all parameters had their turn, so
    // rejected moves count through the value that was kept.
    if (j > c.num_therm)
      for (int i = 0; i < np; ++i) {
        g.sum[i] += g.current[i];
        g.sumsq[i] += g.current[i] * g.current[i];
      }
  }
  return s;
}

void list_gen_temperature(std::ostream& ipr, const Annealing_Conditions& c, const Annealing_State_Vector& v, int nt,
                          float T, const Gen_Averages& a, const Gen_Run& g) {
  const std::string line = " => NT:" + write_I(nt, 4) + " Temp:" + write_F(T, 8, 3) + " (%Acc):" +
                           write_F(a.pacc, 8, 3) + "  <Step>:" + write_F(a.mstep, 10, 5) + "  <" +
                           text::rtrim(c.cost_name) + ">:" + write_G(a.mcost, 14, 7);
  Write_Scroll_Text(line);
  ipr << "\n" << text::rtrim(line) << "\n";
  ipr << "    Cost-val:" << write_G(a.mdabs, 14, 7) << "     Cp:" << write_G(a.cp, 14, 7)
      << "     Num-Cost-Evaluations: " << write_I(g.nfev, 10) << "\n";
  ipr << " => Average value of parameters, sigmas and steps:\n";
  for (int i = 0; i < v.npar; ++i)
    ipr << write_I(i + 1, 6) << v.Name[i] << write_F(g.mean[i], 16, 5) << write_F(g.sig[i], 16, 5)
        << write_F(v.Step[i], 16, 5) << "\n";
}

// Below the cost threshold the best configuration is optimised locally and the run ends.
void gen_local_finish(const Cost_Function& cost, std::ostream& ipr, const Annealing_Conditions& c,
                      Annealing_State_Vector& v, Gen_Run& g, float mcost, const Scene_Writer* scene) {
  both(ipr, " => Local Optimization of the best configuration because <Cost> = " + write_F(mcost, 8, 2) +
                " is less than threshold " + write_F(c.cost_thresh, 8, 2));
  // Updates v.BestConf and g.best in place. The evaluation count it returns is dropped, so g.nfev
  // covers the Metropolis trials only.
  Random_Direction_Search(cost, v.npar, v.BestConf, g.best, v.Low_lim, v.High_Lim, v.BCond);
  both(ipr, " => Final configuration locally optimized. Final cost: " + write_F(g.best, 8, 2));
  // The current state follows the optimised one, so that value, best configuration and both costs
  // agree when the run ends.
  v.Value = v.BestConf;
  g.cur_cost = g.best;
  v.best_cost = g.best;
  // The scene shows the configuration passed, whatever the optimiser tried last.
  if (scene) (*scene)(v.BestConf, g.best);
}

// True when every step is below its share of the mean; else the steps follow the acceptance.
bool gen_steps_settled(const Annealing_Conditions& c, Annealing_State_Vector& v, const Gen_Run& g, int nstat) {
  const int np = v.npar;
  bool converged = true;
  for (int i = 0; i < np; ++i)
    if (v.Step[i] > std::fabs(g.mean[i] * c.min_acc * 0.01f)) converged = false;
  if (converged) return true;
  // A parameter with Code 0 is never moved and has no acceptances, so its step shrinks by a factor
  // of three each time.
  for (int i = 0; i < np; ++i) corana(v.Step[i], g.nacc[i], nstat, v.High_Lim[i] - v.Low_lim[i]);
  return false;
}

void list_gen_best(const Cost_Function& cost, std::ostream& ipr, const Annealing_State_Vector& v, const Vec80& sig) {
  float fcost = 0.0f;
  // The cost is evaluated afresh from BestConf, so the printed cost belongs to the parameters
  // printed below it.
  cost(v.BestConf, fcost);
  Write_Scroll_Text("  ");
  const std::string head =
      " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Write_Scroll_Text(head);
  ipr << "\n     " << head << "\n\n";
  const std::string bl = " -> Best Solution Cost (before eventual local optimization)=" + write_F(fcost, 16, 4) + " :: ";
  Write_Scroll_Text(bl);
  ipr << "\n" << text::rtrim(bl) << "\n";
  Write_Scroll_Text(" -> Configuration parameters :");
  ipr << " -> Configuration parameters :\n\n";
  for (int i = 0; i < v.npar; ++i) {
    const std::string l =
        write_I(i + 1, 6) + text::fit("  " + v.Name[i], 17) + write_F(v.BestConf[i], 16, 5) + write_F(sig[i], 16, 5);
    both(ipr, l);
  }
}

}  // namespace

void Simanneal_Gen(const Cost_Function& cost, Annealing_Conditions& c, Annealing_State_Vector& v, std::ostream& ipr,
                   const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  // The error flag is read straight after the check. On an error the message goes to the console
  // only, and neither the random generator nor the record file is touched.
  Check_State_Vector(c, v);
  if (Annealing_Error) {
    Write_Scroll_Text(Annealing_Error_Message);
    return;
  }
  // Seeding must come before gen_start_values, which already draws random numbers; otherwise a
  // fixed seed would not repeat the run.
  Seed_Random_Generator(c.seed_val);
  const int np = v.npar;
  if (fileav) anl_header(*fileav, c.cost_name, np, v.Name);
  gen_start_values(c, v);
  Gen_Run g;
  g.current = v.Value;
  cost(g.current, g.cur_cost);
  g.cur_cost = finite_or_huge(g.cur_cost);
  // The starting point is also the first best, which sets up the rule that the best cost never
  // exceeds the current one.
  g.best = g.cur_cost;
  v.BestConf = g.current;
  v.best_cost = g.best;
  list_gen_start(ipr, c, v, g.cur_cost);

  // Number of cycles that enter the averages. It is a divisor further on, so nm_cycl must exceed
  // num_therm.
  const int nstat = c.nm_cycl - c.num_therm;
  // Every parameter counts here, including those with Code 0 that make no trials, so the
  // acceptance percentage stays below 100 when some are fixed.
  const float ntot = static_cast<float>(np) * static_cast<float>(nstat);
  // Divided once in advance because the loop multiplies before use, so the first temperature is
  // T_ini. The annealing factor must not be zero.
  float T = c.T_ini / c.anneal;
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    T *= c.anneal;
    const Gen_Sums s = gen_temperature_cycles(cost, c, v, g, T, scene);
    // The averages are taken before the steps are adapted, so the mean step listed is the one the
    // cycles really used.
    const Gen_Averages a = detail::Temperature_Averages(s, g.cur_cost, g.last_d, T, ntot, np, nstat, v.Step, g.sum,
                                                        g.sumsq, g.mean, g.sig);
    list_gen_temperature(ipr, c, v, nt, T, a, g);
    if (fileav) {
      std::vector<float> rec{T, a.mcost, a.pacc, a.mstep, a.cp};
      for (int i = 0; i < std::min(np, 26); ++i) rec.push_back(g.mean[i]);
      anl_record(*fileav, nt, rec);
    }
    // The threshold is tested first because it is the only ending that adds a local optimisation;
    // the two tests below just stop.
    if (a.mcost < c.cost_thresh) {
      gen_local_finish(cost, ipr, c, v, g, a.mcost, scene);
      break;
    }
    if (a.pacc - c.min_acc <= 0.0f) break;
    if ((c.nalgor == 0 || c.nalgor == 1) && gen_steps_settled(c, v, g, nstat)) break;
    // Cleared only after corana has used the counts. Left to add up, they would exceed nstat and
    // push the acceptance ratio too high.
    g.nacc.fill(0);
  }
  list_gen_best(cost, ipr, v, g.sig);
}

// ---- Several configurations

namespace {

// Working arrays, indexed by configuration first. Several change meaning within a temperature:
// par_sum and par_sumsq become means and sigmas, and cost_sum becomes the average cost. After a
// local optimisation, par_sum and cost_sum hold the optimised point and its cost.
struct Multi_Work {
  std::array<Vec80, Max_Conf> conf{}, par_sum{}, par_sumsq{};
  // cost_prev gathers the average costs of three temperatures for the comparison made at every
  // fourth.
  std::array<float, Max_Conf> cost_now{}, cost_trial{}, cost_sum{}, cost_prev{}, acc_pct{};
  std::array<std::array<int, Max_Par>, Max_Conf> nacc_par{};
  std::array<int, Max_Conf> nacc_conf{};
  // Once set, this is never cleared during a run; a dead configuration makes no more moves.
  std::array<bool, Max_Conf> dead{};
};

std::string conf_no(int i) { return write_I(i, 3); }

// The state of a run of several configurations between its steps.
class Multi_Run {
 public:
  // Keeps references to the arguments, so they must outlive the object. No working arrays exist
  // yet: start_configurations has to be called before the other public methods.
  Multi_Run(const Cost_Function& cost, const Annealing_Conditions& c, Annealing_Multi_State_Vector& v,
            std::ostream& ipr, const Scene_Writer* scene, bool local)
      : cost_(cost), c_(c), v_(v), ipr_(ipr), scene_(scene), local_(local), np_(v.npar), nc_(v.nconf),
        nstat_(c.nm_cycl - c.num_therm), nmoves_(np_ * nstat_), T_(c.T_ini / c.anneal) {}

  void start_configurations();
  void list_start();
  void new_temperature(int nt);
  void cycles();
  void average_parameters(int nt);
  void judge_configuration(int i, int nt);
  void record(const std::string& fileav, int nt);
  bool all_dead();
  void adjust_steps();
  void end_temperature(int nt);
  void list_best();

 private:
  void new_best() {
    if (scene_) (*scene_)(v_.BestConf, best_);
  }
  void local_opt(int i);
  void best_from_local(int i);
  float list_average_cost(int i);
  void check_unchanged(int i, int nt, float mstep);
  void kill_equal_to(int i);
  void local_below_threshold(int i);

  const Cost_Function& cost_;
  const Annealing_Conditions& c_;
  Annealing_Multi_State_Vector& v_;
  std::ostream& ipr_;
  const Scene_Writer* scene_;
  const bool local_;
  // The order matters: members are initialised as declared, and nmoves_ is computed from np_ and
  // nstat_.
  const int np_, nc_, nstat_, nmoves_;
  // Kept on the heap, as the arrays are sized for the maximum number of configurations and
  // parameters whatever the run uses.
  std::unique_ptr<Multi_Work> W_;
  Vec80 r_{};
  float step_ref_ = 0.0f, best_ = 0.0f, T_;
  int jbest_ = 0;
  long long nfev_ = 0;
};

// The ranges, the first steps, the starting configurations and their costs.
void Multi_Run::start_configurations() {
  float rsum = 0.0f;
  for (int i = 0; i < np_; ++i) {
    r_[i] = v_.High_Lim[i] - v_.Low_lim[i];
    rsum += r_[i];
  }
  // Half the mean range, the bound under which check_unchanged regards the steps as small. Ranges
  // of 2 and 4 give 1.5; for algorithms other than 0 the factor 4 below raises that to 6.
  step_ref_ = 0.5f * rsum / static_cast<float>(np_);
  if (c_.nalgor == 0) {
    for (int j = 0; j < nc_; ++j)
      for (int i = 0; i < np_; ++i) v_.Step[j][i] = r_[i];
  } else {
    step_ref_ *= 4.0f;
  }
  W_ = std::make_unique<Multi_Work>();
  for (int j = 0; j < nc_; ++j)
    for (int i = 0; i < np_; ++i) {
      // BestConf serves as the given starting point here and is overwritten further down, so all
      // configurations must be filled first.
      float x = v_.BestConf[i];
      if (c_.init_conf != 1 && v_.Code[i] == 1) x = v_.Low_lim[i] + uniform_random() * r_[i];
      v_.Value[j][i] = W_->conf[j][i] = x;
    }
  for (int j = 0; j < nc_; ++j) {
    cost_(W_->conf[j], W_->cost_now[j]);
    W_->cost_now[j] = finite_or_huge(W_->cost_now[j]);
  }
  jbest_ = 0;
  // The strict comparison leaves the lowest number as the best when costs are equal.
  for (int j = 1; j < nc_; ++j)
    if (W_->cost_now[j] < W_->cost_now[jbest_]) jbest_ = j;
  v_.BestConf = W_->conf[jbest_];
  best_ = W_->cost_now[jbest_];
}

void Multi_Run::list_start() {
  const std::string title = " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
  ipr_ << "\n" << text::fit(title, 256) << "\n     Cost-function name:  " << text::rtrim(c_.cost_name) << "\n\n";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(title);
  Write_Scroll_Text(" ");
  for (int j = 0; j < nc_; ++j)
    both(ipr_, " => Initial configuration cost(" + write_I(j + 1, 2) + "): " + write_G(W_->cost_now[j], 12, 5));
  both(ipr_, " => Initial Best configuration state vector: ");
  for (int i = 0; i < np_; ++i) both(ipr_, write_I(i + 1, 6) + v_.Name[i] + write_F(v_.BestConf[i], 16, 5));
}

void Multi_Run::new_temperature(int nt) {
  // The per-parameter acceptances are not cleared here, since end_temperature does that once the
  // steps have been adapted.
  for (int j = 0; j < Max_Conf; ++j) {
    W_->nacc_conf[j] = 0;
    W_->cost_sum[j] = 0.0f;
    W_->par_sum[j].fill(0.0f);
    W_->par_sumsq[j].fill(0.0f);
  }
  T_ *= c_.anneal;
  const std::string tl = "  => New Temp:" + write_F(T_, 9, 5) + "  NT: " + write_I(nt, 5) +
                         "       Number of function evaluations:" + write_I(nfev_, 8);
  Write_Scroll_Text(tl);
  ipr_ << "\n" << text::rtrim(tl) << "\n";
}

// The Metropolis cycles of one temperature for each living configuration.
void Multi_Run::cycles() {
  auto& W = *W_;
  // Each configuration finishes all its cycles before the next begins. They interact here only
  // through the shared best result and the random sequence.
  for (int i = 0; i < nc_; ++i) {
    if (W.dead[i]) continue;
    for (int cy = 1; cy <= c_.nm_cycl; ++cy) {
      for (int k = 0; k < np_; ++k) {
        if (v_.Code[k] == 0) continue;
        const float x = (2.0f * uniform_random() - 1.0f) * v_.Step[i][k] + W.conf[i][k];
        v_.Value[i][k] = bounded_trial(x, v_.Low_lim[k], v_.High_Lim[k], v_.BCond[k]);
        cost_(v_.Value[i], W.cost_trial[i]);
        W.cost_trial[i] = finite_or_huge(W.cost_trial[i]);
        ++nfev_;
        if (!accepted(W.cost_trial[i] - W.cost_now[i], T_)) {
          v_.Value[i][k] = W.conf[i][k];
          continue;
        }
        W.cost_now[i] = W.cost_trial[i];
        W.conf[i][k] = v_.Value[i][k];
        if (W.cost_trial[i] < best_) {
          best_ = W.cost_trial[i];
          v_.BestConf = W.conf[i];
          jbest_ = i;
          new_best();
        }
        if (cy > c_.num_therm) {
          ++W.nacc_par[i][k];
          ++W.nacc_conf[i];
          W.cost_sum[i] += W.cost_trial[i];
        }
      }
      if (cy > c_.num_therm)
        for (int l = 0; l < np_; ++l) {
          W.par_sum[i][l] += W.conf[i][l];
          W.par_sumsq[i][l] += W.conf[i][l] * W.conf[i][l];
        }
    }
  }
}

// The sums of the parameters become their means and sigmas.
void Multi_Run::average_parameters(int nt) {
  auto& W = *W_;
  for (int j = 0; j < nc_; ++j) v_.cost[j] = W.cost_now[j];
  // At every fourth temperature cost_prev holds the sum of three average costs, which becomes
  // their mean: 10.1, 10.0 and 9.9 give 10.0.
  if (nt % 4 == 0)
    for (auto& p : W.cost_prev) p /= 3.0f;
  for (int i = 0; i < nc_; ++i) {
    if (W.dead[i]) continue;
    for (int l = 0; l < np_; ++l) {
      const float m = W.par_sum[i][l] / static_cast<float>(nstat_);
      W.par_sum[i][l] = m;
      W.par_sumsq[i][l] = std::sqrt(std::fabs(W.par_sumsq[i][l] / static_cast<float>(nstat_) - m * m));
    }
  }
}

void Multi_Run::local_opt(int i) {
  auto& W = *W_;
  // The search starts from the mean parameters in par_sum and overwrites them with the optimised
  // ones. It evaluates the cost at the start itself, so the earlier content of cost_sum has no
  // effect on the result.
  Random_Direction_Search(cost_, np_, W.par_sum[i], W.cost_sum[i], v_.Low_lim, v_.High_Lim, v_.BCond);
  v_.Value[i] = W.par_sum[i];
  v_.cost[i] = W.cost_now[i] = W.cost_sum[i];
}

void Multi_Run::best_from_local(int i) {
  both(ipr_, " => It becomes the best configuration for the moment!");
  best_ = W_->cost_sum[i];
  v_.BestConf = W_->par_sum[i];
  v_.sigma = W_->par_sumsq[i];
  jbest_ = i;
  new_best();
}

// The average cost and acceptance of configuration i, listed; returns its mean step.
float Multi_Run::list_average_cost(int i) {
  auto& W = *W_;
  float s = W.cost_sum[i];
  // With no accepted move the current cost counts as a single sample, so the division below is
  // valid and the acceptance reads 100 / nmoves_ instead of 0.
  if (W.nacc_conf[i] == 0) {
    W.nacc_conf[i] = 1;
    s = W.cost_now[i];
  }
  W.acc_pct[i] = 100.0f * static_cast<float>(W.nacc_conf[i]) / static_cast<float>(nmoves_);
  W.cost_sum[i] = s / static_cast<float>(W.nacc_conf[i]);
  float ssum = 0.0f;
  for (int m = 0; m < Max_Par; ++m) ssum += v_.Step[i][m];
  const float mstep = ssum / static_cast<float>(np_);
  // The sigmas are copied because new_temperature clears par_sumsq for every configuration, dead
  // ones included.
  if (local_ && i == jbest_) v_.sigma = W.par_sumsq[i];
  both(ipr_, "     Conf:" + write_I(i + 1, 4) + "  (%Acc):" + write_F(W.acc_pct[i], 8, 3) + "  <Step(" +
                 write_I(i + 1, 2) + ")>:" + write_F(mstep, 8, 3) + "  <" + text::rtrim(c_.cost_name) +
                 ">:" + write_G(W.cost_sum[i], 14, 7) + "  -> Current Cost:" + write_G(W.cost_now[i], 14, 7));
  ipr_ << "     Num-Cost-Evaluations: " << write_I(nfev_, 10) << "\n";
  return mstep;
}

// A configuration whose average cost no longer changes is dead (after a local
// optimisation in the local variant).
void Multi_Run::check_unchanged(int i, int nt, float mstep) {
  auto& W = *W_;
  // Between multiples of four cost_prev is only a partial sum, so it must not be compared then.
  // With a mean of 10.0 over three temperatures, an average of 9.9 at the fourth differs by 0.1
  // and counts as unchanged if the mean step is small as well.
  if (!(std::fabs(W.cost_prev[i] - W.cost_sum[i]) < 0.2f && nt % 4 == 0 && mstep < step_ref_)) return;
  W.dead[i] = true;
  if (!local_) {
    both(ipr_, " => Configuration #" + conf_no(i + 1) + " do not change anymore => dead in the algorithm!");
    return;
  }
  local_opt(i);
  both(ipr_, " => Configuration #" + conf_no(i + 1) +
                 " do not change anymore => dead in the algorithm after local optimization! Final cost: " +
                 write_F(W.cost_sum[i], 8, 2));
  if (best_ > W.cost_sum[i]) best_from_local(i);
}

// The later living configurations equal to configuration i die.
void Multi_Run::kill_equal_to(int i) {
  auto& W = *W_;
  // Only higher numbers are compared, so the first of several equal configurations is not killed
  // by its copies.
  for (int l = i + 1; l < nc_; ++l) {
    if (W.dead[l]) continue;
    if (detail::Same_Configuration(W.par_sum[i], W.par_sumsq[i], W.par_sum[l], W.par_sumsq[l])) {
      W.dead[l] = true;
      both(ipr_, " => Configuration #" + conf_no(l + 1) + " dead, because it is equal to Configuration #" +
                     conf_no(i + 1));
    }
  }
}

// In the local variant a living configuration below the threshold is optimised and dies.
void Multi_Run::local_below_threshold(int i) {
  auto& W = *W_;
  if (!(local_ && c_.cost_thresh > W.cost_sum[i] && !W.dead[i])) return;
  both(ipr_, " => Local Optimization of Configuration #" + conf_no(i + 1) + "   Average Cost: " +
                 write_F(W.cost_sum[i], 8, 2));
  // If the current point is already cheaper than the average, the search starts from it instead of
  // from the mean parameters.
  if (W.cost_now[i] < W.cost_sum[i]) {
    W.cost_sum[i] = W.cost_now[i];
    W.par_sum[i] = W.conf[i];
  }
  local_opt(i);
  W.dead[i] = true;
  both(ipr_, " => Configuration #" + conf_no(i + 1) +
                 " dead, because it has been locally optimized (cost < Threshold). Final cost: " +
                 write_F(W.cost_sum[i], 8, 2));
  if (W.cost_sum[i] < best_) best_from_local(i);
}

void Multi_Run::judge_configuration(int i, int nt) {
  auto& W = *W_;
  if (W.dead[i]) return;
  // Must come first: it turns cost_sum into the average cost and sets the acceptance, which the
  // tests below read.
  const float mstep = list_average_cost(i);
  if (W.acc_pct[i] <= c_.min_acc) {
    W.dead[i] = true;
    both(ipr_, " => Configuration #" + conf_no(i + 1) + " converged => dead in the algorithm!");
  }
  // These steps also run for a configuration that has just converged, but the dead flag keeps
  // local_below_threshold from optimising it. Equality is tested before that last step because it
  // would replace the means in par_sum.
  check_unchanged(i, nt, mstep);
  kill_equal_to(i);
  local_below_threshold(i);
}

void Multi_Run::record(const std::string& fileav, int nt) {
  std::vector<float> rec{T_, best_};
  for (int i = 0; i < std::min(np_, 29); ++i) rec.push_back(v_.BestConf[i]);
  anl_record(fileav, nt, rec);
}

bool Multi_Run::all_dead() {
  bool alive = false;
  for (int j = 0; j < nc_; ++j) alive = alive || !W_->dead[j];
  if (!alive) both(ipr_, " => Convergence reached, look the list of configurations");
  return !alive;
}

void Multi_Run::adjust_steps() {
  auto& W = *W_;
  for (int i = 0; i < nc_; ++i) {
    if (W.dead[i]) continue;
    bool settled = true;
    for (int k = 0; k < np_; ++k)
      if (v_.Step[i][k] > std::fabs(0.01f * c_.min_acc * W.par_sum[i][k])) settled = false;
    if (settled) break;  // this and every later configuration keep their steps
    // Needs the acceptances of the temperature just finished, so this has to run before
    // end_temperature clears them.
    for (int k = 0; k < np_; ++k) corana(v_.Step[i][k], W.nacc_par[i][k], nstat_, r_[k]);
  }
}

void Multi_Run::end_temperature(int nt) {
  auto& W = *W_;
  for (auto& a : W.nacc_par) a.fill(0);
  // The averages of three temperatures are added up; at the fourth, after judge_configuration has
  // compared them, the sum starts again from zero.
  if (nt % 4 != 0) {
    for (int j = 0; j < Max_Conf; ++j) W.cost_prev[j] += W.cost_sum[j];
  } else {
    W.cost_prev.fill(0.0f);
  }
}

void Multi_Run::list_best() {
  // Recomputes best_ from the stored best configuration, so the cost and the parameters listed
  // belong together.
  cost_(v_.BestConf, best_);
  const std::string head =
      " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(head);
  ipr_ << "\n     " << head << "\n\n";
  const std::string bl = local_ ? " -> Best Solution Cost (before eventual local optimization) = " +
                                      write_F(best_, 16, 4) + " :: from configuration: " + write_I(jbest_ + 1, 2)
                                : " -> Best Solution Cost (before eventual local optimization)= " +
                                      write_F(best_, 16, 4) + " :: ";
  Write_Scroll_Text(bl);
  ipr_ << "\n" << text::rtrim(bl) << "\n";
  Write_Scroll_Text(" -> Configuration parameters :");
  ipr_ << " -> Configuration parameters :\n\n";
  for (int i = 0; i < np_; ++i) {
    const float sg = local_ ? v_.sigma[i] : W_->par_sumsq[jbest_][i];
    both(ipr_, write_I(i + 1, 6) + text::fit("  " + v_.Name[i], 17) + write_F(v_.BestConf[i], 16, 5) +
                   write_F(sg, 16, 5));
  }
}

void multi_run(const Cost_Function& cost, Annealing_Conditions& c, Annealing_Multi_State_Vector& v,
               std::ostream& ipr, const std::optional<std::string>& fileav, const Scene_Writer* scene,
               bool local) {
  Check_Multi_State_Vector(c, v);
  if (Annealing_Error) {
    Write_Scroll_Text(Annealing_Error_Message);
    return;
  }
  Seed_Random_Generator(c.seed_val);
  if (fileav) anl_header(*fileav, c.cost_name, v.npar, v.Name);
  Multi_Run m(cost, c, v, ipr, scene, local);
  m.start_configurations();
  m.list_start();
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    m.new_temperature(nt);
    m.cycles();
    m.average_parameters(nt);
    // Ascending order matters, because kill_equal_to only looks at higher numbers and a
    // configuration it kills is then skipped in the same pass.
    for (int i = 0; i < v.nconf; ++i) m.judge_configuration(i, nt);
    if (fileav) m.record(*fileav, nt);
    // Ends before the steps are adapted, as no configuration is left to use them.
    if (m.all_dead()) break;
    if (c.nalgor == 0 || c.nalgor == 1) m.adjust_steps();
    m.end_temperature(nt);
  }
  m.list_best();
}

}  // namespace

namespace detail {

// Compares the summed distance between the means with half the summed sigmas, capped at 0.2.
// Sigmas adding up to 0.3 give a limit of 0.15, so a distance of 0.1 counts as equal. The
// comparison is strict: with all sigmas zero, even identical means are not equal. Entries past the
// parameters in use are zero in this run and add nothing.
bool Same_Configuration(const Vec80& mean_a, const Vec80& sig_a, const Vec80& mean_b, const Vec80& sig_b) {
  float d = 0.0f, s2 = 0.0f;
  for (int m = 0; m < Max_Par; ++m) {
    d += std::fabs(mean_a[m] - mean_b[m]);
    s2 += sig_a[m] + sig_b[m];
  }
  return d < std::min(0.2f, 0.5f * s2);
}

}  // namespace detail

// Runs without local optimisation: configurations die by low acceptance, unchanged cost or
// equality, and the cost threshold plays no part.
void SimAnneal_MultiConf(const Cost_Function& cost, Annealing_Conditions& c, Annealing_Multi_State_Vector& v,
                         std::ostream& ipr, const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  multi_run(cost, c, v, ipr, fileav, scene, false);
}

// Differs from SimAnneal_MultiConf in the last argument only: unchanged configurations and living
// ones whose average cost is below the threshold are optimised locally as they die, and may then
// become the best.
void SimAnneal_MultiConf_LocalOpt(const Cost_Function& cost, Annealing_Conditions& c,
                                  Annealing_Multi_State_Vector& v, std::ostream& ipr,
                                  const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  multi_run(cost, c, v, ipr, fileav, scene, true);
}

}  // namespace TELK_Simulated_Annealing
