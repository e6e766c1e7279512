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

namespace TELK_Simulated_Annealing {

namespace {

using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;
using TELK_Messages::Console::Write_Scroll_Text;
using TELK_Random_Deviates::uniform_random;

constexpr float kExpLimit = 88.7228f;

// One line to the console and the listing.
void both(std::ostream& ipr, const std::string& s) {
  Write_Scroll_Text(s);
  ipr << text::rtrim(s) << '\n';
}

// Fixed limits: a trial outside is drawn anew inside; periodic: brought back
// modulo the range.
float bounded_trial(float x, float lo, float hi, int bcond) {
  if (bcond == 0) {
    if (x < lo || x > hi) x = lo + uniform_random() * (hi - lo);
    return x;
  }
  Apply_Boundary_Conditions(1, &x, &lo, &hi, &bcond);
  return x;
}

// Metropolis acceptance of a cost change d at temperature t.
bool accepted(float d, float t) {
  if (!(d > 0.0f)) return true;
  const float a = d / t;
  const float p = a > kExpLimit ? 0.0f : std::exp(-a);
  return !(uniform_random() >= p);
}

// A NaN or infinite cost is never accepted.
float finite_or_huge(float c) { return std::isfinite(c) ? c : 3.4028235e38f; }

void corana(float& step, int nacc, int nstat, float range) {
  const float ratio = static_cast<float>(nacc) / static_cast<float>(nstat);
  const float c = 2.0f;
  if (ratio > 0.6f)
    step *= 1.0f + c * (ratio - 0.6f) / 0.4f;
  else if (ratio < 0.4f)
    step /= 1.0f + c * (0.4f - ratio) / 0.4f;
  step = std::min(step, range);
}

void anl_header(const std::string& code, const std::string& cost_name, int npar,
                const std::array<std::string, Max_Par>& names) {
  std::ofstream f(text::rtrim(code) + ".anl");
  f << "! Simulated Anneling Run with cost function: " << text::rtrim(cost_name) << '\n';
  f << "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
  for (int i = 0; i < std::min(npar, 26); ++i) f << "  " << text::fit(names[static_cast<std::size_t>(i)], 15);
  f << '\n';
}

void anl_record(const std::string& code, int nt, const std::vector<float>& values) {
  std::ofstream f(text::rtrim(code) + ".anl", std::ios::app);
  f << write_I(nt, 4);
  for (float v : values) f << write_F(v, 10, 4);
  f << '\n';
}

}  // namespace

void Simanneal_Gen(const Cost_Function& cost, Annealing_Conditions& c, Annealing_State_Vector& v, std::ostream& ipr,
                   const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  Check_State_Vector(c, v);
  if (Annealing_Error) {
    Write_Scroll_Text(Annealing_Error_Message);
    return;
  }
  Seed_Random_Generator(c.seed_val);
  const int np = v.npar;
  if (fileav) anl_header(*fileav, c.cost_name, np, v.Name);
  if (c.nalgor == 0)
    for (int i = 0; i < np; ++i) v.Step[i] = v.High_Lim[i] - v.Low_lim[i];
  if (c.init_conf == 1) {
    for (int i = 0; i < np; ++i) v.Value[i] = v.BestConf[i];
  } else {
    for (int i = 0; i < np; ++i)
      v.Value[i] = v.Code[i] == 1 ? v.Low_lim[i] + uniform_random() * (v.High_Lim[i] - v.Low_lim[i]) : v.BestConf[i];
  }
  Vec80 current = v.Value;
  float cur_cost = 0.0f;
  cost(current, cur_cost);
  cur_cost = finite_or_huge(cur_cost);
  float best = cur_cost;
  v.BestConf = current;
  v.best_cost = best;

  ipr << "\n" << text::fit(" ---- Simulated Annealing to minimize General Cost Functions ----", 256) << "\n";
  ipr << "     Cost-function name:  " << text::rtrim(c.cost_name) << "\n\n";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(" ---- Simulated Annealing to minimize General Cost Functions ----");
  Write_Scroll_Text(" ");
  both(ipr, " => Initial configuration cost: " + write_G(cur_cost, 16, 6));
  both(ipr, " => Initial configuration state vector: ");
  for (int i = 0; i < np; ++i)
    both(ipr, write_I(i + 1, 6) + v.Name[i] + write_F(v.Value[i], 16, 5));

  const int nstat = c.nm_cycl - c.num_therm;
  const float ntot = static_cast<float>(np) * static_cast<float>(nstat);
  float T = c.T_ini / c.anneal;
  std::array<int, Max_Par> nacc{};
  Vec80 sum{}, sumsq{}, mean{}, sig{};
  long long nfev = 0;
  float last_d = 0.0f;
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    sum.fill(0.0f);
    sumsq.fill(0.0f);
    int n = 0;
    double csum = 0, dsum = 0, d2sum = 0, dabs = 0;
    T *= c.anneal;
    for (int j = 1; j <= c.nm_cycl; ++j) {
      for (int k = 0; k < np; ++k) {
        if (v.Code[k] == 0) continue;
        const float t = current[k] + (2.0f * uniform_random() - 1.0f) * v.Step[k];
        v.Value[k] = bounded_trial(t, v.Low_lim[k], v.High_Lim[k], v.BCond[k]);
        float cc = 0.0f;
        cost(v.Value, cc);
        cc = finite_or_huge(cc);
        ++nfev;
        const float d = cc - cur_cost;
        last_d = d;
        if (!accepted(d, T)) {
          v.Value[k] = current[k];
          continue;
        }
        cur_cost = cc;
        current[k] = v.Value[k];
        if (cc < best) {
          best = cc;
          v.BestConf = current;
          v.best_cost = cc;
          if (scene) (*scene)(v.BestConf, best);
        }
        if (j > c.num_therm) {
          ++n;
          csum += cc;
          dsum += d;
          d2sum += static_cast<double>(d) * d;
          dabs += std::fabs(d);
          ++nacc[k];
        }
      }
      if (j > c.num_therm)
        for (int i = 0; i < np; ++i) {
          sum[i] += current[i];
          sumsq[i] += current[i] * current[i];
        }
    }
    if (n == 0) {
      n = 1;
      csum = cur_cost;
      dsum = last_d;
      d2sum = static_cast<double>(last_d) * last_d;
      dabs = std::fabs(last_d);
    }
    const float mcost = static_cast<float>(csum / n);
    const float mdabs = static_cast<float>(dabs / n);
    const float cp = static_cast<float>((d2sum / n - (dsum / n) * (dsum / n)) / (static_cast<double>(T) * T));
    const float pacc = 100.0f * static_cast<float>(n) / ntot;
    float step_sum = 0.0f;
    for (int i = 0; i < Max_Par; ++i) step_sum += v.Step[i];
    const float mstep = step_sum / static_cast<float>(np);
    for (int i = 0; i < np; ++i) {
      mean[i] = sum[i] / static_cast<float>(nstat);
      sig[i] = std::sqrt(std::fabs(sumsq[i] / static_cast<float>(nstat) - mean[i] * mean[i]));
    }
    const std::string line = " => NT:" + write_I(nt, 4) + " Temp:" + write_F(T, 8, 3) + " (%Acc):" +
                             write_F(pacc, 8, 3) + "  <Step>:" + write_F(mstep, 10, 5) + "  <" + text::rtrim(c.cost_name) +
                             ">:" + write_G(mcost, 14, 7);
    Write_Scroll_Text(line);
    ipr << "\n" << text::rtrim(line) << "\n";
    ipr << "    Cost-val:" << write_G(mdabs, 14, 7) << "     Cp:" << write_G(cp, 14, 7)
        << "     Num-Cost-Evaluations: " << write_I(nfev, 10) << "\n";
    ipr << " => Average value of parameters, sigmas and steps:\n";
    for (int i = 0; i < np; ++i)
      ipr << write_I(i + 1, 6) << v.Name[i] << write_F(mean[i], 16, 5) << write_F(sig[i], 16, 5)
          << write_F(v.Step[i], 16, 5) << "\n";
    if (fileav) {
      std::vector<float> rec{T, mcost, pacc, mstep, cp};
      for (int i = 0; i < std::min(np, 26); ++i) rec.push_back(mean[i]);
      anl_record(*fileav, nt, rec);
    }
    if (mcost < c.cost_thresh) {
      both(ipr, " => Local Optimization of the best configuration because <Cost> = " + write_F(mcost, 8, 2) +
                    " is less than threshold " + write_F(c.cost_thresh, 8, 2));
      Random_Direction_Search(cost, np, v.BestConf, best, v.Low_lim, v.High_Lim, v.BCond);
      both(ipr, " => Final configuration locally optimized. Final cost: " + write_F(best, 8, 2));
      v.Value = v.BestConf;
      cur_cost = best;
      v.best_cost = best;
      // The scene shows the configuration passed, whatever the optimiser tried last.
      if (scene) (*scene)(v.BestConf, best);
      break;
    }
    if (pacc - c.min_acc <= 0.0f) break;
    if (c.nalgor == 0 || c.nalgor == 1) {
      bool converged = true;
      for (int i = 0; i < np; ++i)
        if (v.Step[i] > std::fabs(mean[i] * c.min_acc * 0.01f)) converged = false;
      if (converged) break;
      for (int i = 0; i < np; ++i) corana(v.Step[i], nacc[i], nstat, v.High_Lim[i] - v.Low_lim[i]);
    }
    nacc.fill(0);
  }
  float fcost = 0.0f;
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
  for (int i = 0; i < np; ++i) {
    const std::string l =
        write_I(i + 1, 6) + text::fit("  " + v.Name[i], 17) + write_F(v.BestConf[i], 16, 5) + write_F(sig[i], 16, 5);
    both(ipr, l);
  }
}

// ---- Several configurations

namespace {

struct Multi_Work {
  std::array<Vec80, Max_Conf> conf{}, par_sum{}, par_sumsq{};
  std::array<float, Max_Conf> cost_now{}, cost_trial{}, cost_sum{}, cost_prev{}, acc_pct{};
  std::array<std::array<int, Max_Par>, Max_Conf> nacc_par{};
  std::array<int, Max_Conf> nacc_conf{};
  std::array<bool, Max_Conf> dead{};
};

std::string conf_no(int i) { return write_I(i, 3); }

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
  const int np = v.npar, nc = v.nconf;
  Vec80 r{};
  float rsum = 0.0f;
  for (int i = 0; i < np; ++i) {
    r[i] = v.High_Lim[i] - v.Low_lim[i];
    rsum += r[i];
  }
  float step_ref = 0.5f * rsum / static_cast<float>(np);
  if (c.nalgor == 0) {
    for (int j = 0; j < nc; ++j)
      for (int i = 0; i < np; ++i) v.Step[j][i] = r[i];
  } else {
    step_ref *= 4.0f;
  }
  auto W = std::make_unique<Multi_Work>();
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < np; ++i) {
      float x = v.BestConf[i];
      if (c.init_conf != 1 && v.Code[i] == 1) x = v.Low_lim[i] + uniform_random() * r[i];
      v.Value[j][i] = W->conf[j][i] = x;
    }
  for (int j = 0; j < nc; ++j) {
    cost(W->conf[j], W->cost_now[j]);
    W->cost_now[j] = finite_or_huge(W->cost_now[j]);
  }
  int jbest = 0;
  for (int j = 1; j < nc; ++j)
    if (W->cost_now[j] < W->cost_now[jbest]) jbest = j;
  v.BestConf = W->conf[jbest];
  float best = W->cost_now[jbest];
  const auto new_best = [&]() {
    if (scene) (*scene)(v.BestConf, best);
  };

  const std::string title = " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
  ipr << "\n" << text::fit(title, 256) << "\n     Cost-function name:  " << text::rtrim(c.cost_name) << "\n\n";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(title);
  Write_Scroll_Text(" ");
  for (int j = 0; j < nc; ++j)
    both(ipr, " => Initial configuration cost(" + write_I(j + 1, 2) + "): " + write_G(W->cost_now[j], 12, 5));
  both(ipr, " => Initial Best configuration state vector: ");
  for (int i = 0; i < np; ++i) both(ipr, write_I(i + 1, 6) + v.Name[i] + write_F(v.BestConf[i], 16, 5));

  float T = c.T_ini / c.anneal;
  long long nfev = 0;
  const int nstat = c.nm_cycl - c.num_therm;
  const int nmoves = np * nstat;
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    for (int j = 0; j < Max_Conf; ++j) {
      W->nacc_conf[j] = 0;
      W->cost_sum[j] = 0.0f;
      W->par_sum[j].fill(0.0f);
      W->par_sumsq[j].fill(0.0f);
    }
    T *= c.anneal;
    const std::string tl = "  => New Temp:" + write_F(T, 9, 5) + "  NT: " + write_I(nt, 5) +
                           "       Number of function evaluations:" + write_I(nfev, 8);
    Write_Scroll_Text(tl);
    ipr << "\n" << text::rtrim(tl) << "\n";
    for (int i = 0; i < nc; ++i) {
      if (W->dead[i]) continue;
      for (int cy = 1; cy <= c.nm_cycl; ++cy) {
        for (int k = 0; k < np; ++k) {
          if (v.Code[k] == 0) continue;
          const float x = (2.0f * uniform_random() - 1.0f) * v.Step[i][k] + W->conf[i][k];
          v.Value[i][k] = bounded_trial(x, v.Low_lim[k], v.High_Lim[k], v.BCond[k]);
          cost(v.Value[i], W->cost_trial[i]);
          W->cost_trial[i] = finite_or_huge(W->cost_trial[i]);
          ++nfev;
          if (!accepted(W->cost_trial[i] - W->cost_now[i], T)) {
            v.Value[i][k] = W->conf[i][k];
            continue;
          }
          W->cost_now[i] = W->cost_trial[i];
          W->conf[i][k] = v.Value[i][k];
          if (W->cost_trial[i] < best) {
            best = W->cost_trial[i];
            v.BestConf = W->conf[i];
            jbest = i;
            new_best();
          }
          if (cy > c.num_therm) {
            ++W->nacc_par[i][k];
            ++W->nacc_conf[i];
            W->cost_sum[i] += W->cost_trial[i];
          }
        }
        if (cy > c.num_therm)
          for (int l = 0; l < np; ++l) {
            W->par_sum[i][l] += W->conf[i][l];
            W->par_sumsq[i][l] += W->conf[i][l] * W->conf[i][l];
          }
      }
    }
    for (int j = 0; j < nc; ++j) v.cost[j] = W->cost_now[j];
    if (nt % 4 == 0)
      for (auto& p : W->cost_prev) p /= 3.0f;
    for (int i = 0; i < nc; ++i) {
      if (W->dead[i]) continue;
      for (int l = 0; l < np; ++l) {
        const float m = W->par_sum[i][l] / static_cast<float>(nstat);
        W->par_sum[i][l] = m;
        W->par_sumsq[i][l] = std::sqrt(std::fabs(W->par_sumsq[i][l] / static_cast<float>(nstat) - m * m));
      }
    }
    const auto local_opt = [&](int i) {
      Random_Direction_Search(cost, np, W->par_sum[i], W->cost_sum[i], v.Low_lim, v.High_Lim, v.BCond);
      v.Value[i] = W->par_sum[i];
      v.cost[i] = W->cost_now[i] = W->cost_sum[i];
    };
    const auto best_from_local = [&](int i) {
      both(ipr, " => It becomes the best configuration for the moment!");
      best = W->cost_sum[i];
      v.BestConf = W->par_sum[i];
      v.sigma = W->par_sumsq[i];
      jbest = i;
      new_best();
    };
    for (int i = 0; i < nc; ++i) {
      if (W->dead[i]) continue;
      float s = W->cost_sum[i];
      if (W->nacc_conf[i] == 0) {
        W->nacc_conf[i] = 1;
        s = W->cost_now[i];
      }
      W->acc_pct[i] = 100.0f * static_cast<float>(W->nacc_conf[i]) / static_cast<float>(nmoves);
      W->cost_sum[i] = s / static_cast<float>(W->nacc_conf[i]);
      float ssum = 0.0f;
      for (int m = 0; m < Max_Par; ++m) ssum += v.Step[i][m];
      const float mstep = ssum / static_cast<float>(np);
      if (local && i == jbest) v.sigma = W->par_sumsq[i];
      both(ipr, "     Conf:" + write_I(i + 1, 4) + "  (%Acc):" + write_F(W->acc_pct[i], 8, 3) + "  <Step(" +
                    write_I(i + 1, 2) + ")>:" + write_F(mstep, 8, 3) + "  <" + text::rtrim(c.cost_name) +
                    ">:" + write_G(W->cost_sum[i], 14, 7) + "  -> Current Cost:" + write_G(W->cost_now[i], 14, 7));
      ipr << "     Num-Cost-Evaluations: " << write_I(nfev, 10) << "\n";
      if (W->acc_pct[i] <= c.min_acc) {
        W->dead[i] = true;
        both(ipr, " => Configuration #" + conf_no(i + 1) + " converged => dead in the algorithm!");
      }
      if (std::fabs(W->cost_prev[i] - W->cost_sum[i]) < 0.2f && nt % 4 == 0 && mstep < step_ref) {
        W->dead[i] = true;
        if (!local) {
          both(ipr, " => Configuration #" + conf_no(i + 1) + " do not change anymore => dead in the algorithm!");
        } else {
          local_opt(i);
          both(ipr, " => Configuration #" + conf_no(i + 1) +
                        " do not change anymore => dead in the algorithm after local optimization! Final cost: " +
                        write_F(W->cost_sum[i], 8, 2));
          if (best > W->cost_sum[i]) best_from_local(i);
        }
      }
      for (int l = i + 1; l < nc; ++l) {
        if (W->dead[l]) continue;
        float d = 0.0f, s2 = 0.0f;
        for (int m = 0; m < Max_Par; ++m) {
          d += std::fabs(W->par_sum[i][m] - W->par_sum[l][m]);
          s2 += W->par_sumsq[i][m] + W->par_sumsq[l][m];
        }
        if (d < std::min(0.2f, 0.5f * s2)) {
          W->dead[l] = true;
          both(ipr, " => Configuration #" + conf_no(l + 1) + " dead, because it is equal to Configuration #" +
                        conf_no(i + 1));
        }
      }
      if (local && c.cost_thresh > W->cost_sum[i] && !W->dead[i]) {
        both(ipr, " => Local Optimization of Configuration #" + conf_no(i + 1) + "   Average Cost: " +
                      write_F(W->cost_sum[i], 8, 2));
        if (W->cost_now[i] < W->cost_sum[i]) {
          W->cost_sum[i] = W->cost_now[i];
          W->par_sum[i] = W->conf[i];
        }
        local_opt(i);
        W->dead[i] = true;
        both(ipr, " => Configuration #" + conf_no(i + 1) +
                      " dead, because it has been locally optimized (cost < Threshold). Final cost: " +
                      write_F(W->cost_sum[i], 8, 2));
        if (W->cost_sum[i] < best) best_from_local(i);
      }
    }
    if (fileav) {
      std::vector<float> rec{T, best};
      for (int i = 0; i < std::min(np, 29); ++i) rec.push_back(v.BestConf[i]);
      anl_record(*fileav, nt, rec);
    }
    bool alive = false;
    for (int j = 0; j < nc; ++j) alive = alive || !W->dead[j];
    if (!alive) {
      both(ipr, " => Convergence reached, look the list of configurations");
      break;
    }
    if (c.nalgor == 0 || c.nalgor == 1) {
      for (int i = 0; i < nc; ++i) {
        if (W->dead[i]) continue;
        bool settled = true;
        for (int k = 0; k < np; ++k)
          if (v.Step[i][k] > std::fabs(0.01f * c.min_acc * W->par_sum[i][k])) settled = false;
        if (settled) break;  // this and every later configuration keep their steps
        for (int k = 0; k < np; ++k) corana(v.Step[i][k], W->nacc_par[i][k], nstat, r[k]);
      }
    }
    for (auto& a : W->nacc_par) a.fill(0);
    if (nt % 4 != 0) {
      for (int j = 0; j < Max_Conf; ++j) W->cost_prev[j] += W->cost_sum[j];
    } else {
      W->cost_prev.fill(0.0f);
    }
  }
  cost(v.BestConf, best);
  const std::string head =
      " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
  Write_Scroll_Text(" ");
  Write_Scroll_Text(head);
  ipr << "\n     " << head << "\n\n";
  const std::string bl = local ? " -> Best Solution Cost (before eventual local optimization) = " +
                                     write_F(best, 16, 4) + " :: from configuration: " + write_I(jbest + 1, 2)
                               : " -> Best Solution Cost (before eventual local optimization)= " +
                                     write_F(best, 16, 4) + " :: ";
  Write_Scroll_Text(bl);
  ipr << "\n" << text::rtrim(bl) << "\n";
  Write_Scroll_Text(" -> Configuration parameters :");
  ipr << " -> Configuration parameters :\n\n";
  for (int i = 0; i < np; ++i) {
    const float sg = local ? v.sigma[i] : W->par_sumsq[jbest][i];
    both(ipr, write_I(i + 1, 6) + text::fit("  " + v.Name[i], 17) + write_F(v.BestConf[i], 16, 5) +
                  write_F(sg, 16, 5));
  }
}

}  // namespace

void SimAnneal_MultiConf(const Cost_Function& cost, Annealing_Conditions& c, Annealing_Multi_State_Vector& v,
                         std::ostream& ipr, const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  multi_run(cost, c, v, ipr, fileav, scene, false);
}

void SimAnneal_MultiConf_LocalOpt(const Cost_Function& cost, Annealing_Conditions& c,
                                  Annealing_Multi_State_Vector& v, std::ostream& ipr,
                                  const std::optional<std::string>& fileav, const Scene_Writer* scene) {
  multi_run(cost, c, v, ipr, fileav, scene, true);
}

}  // namespace TELK_Simulated_Annealing
