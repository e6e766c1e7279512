// Monte Carlo (grid) search: NCyclM random configurations of every |Irf| 4
// phase, the Nsolu best kept in the phase's ordered list.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/search/configuration_search.h"
#include "main/search/search_report.h"

namespace Configuration_Search {

namespace fio = fortran_io;

namespace {

// Every position of the ordered list, reached or not (an unreached one
// keeps the starting cost, shown as asterisks), with the parameter numbers
// and values in groups of eight.
void list_solutions(Search& s, const Phase_Search& p, const std::string& label) {
  const std::string head = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
  Report::Blank(s);
  Report::Screen(s, head + fio::write_I(p.Phase, 3));
  Report::Files(s, "");
  Report::Files(s, head + fio::write_I(p.Phase, 3));
  Report::Files(s, "");
  std::string l = " -> Configuration parameters (       reflections):";
  l.replace(30, 6, fio::write_I(p.Num_Ref, 6));
  Report::Screen(s, l);
  Report::Files(s, l);
  Report::Files(s, "");
  for (std::size_t k = 0; k < p.List.Cost.size(); ++k) {
    const std::string sol = " Sol#:" + fio::write_I(static_cast<int>(k) + 1, 2) + " " + label + "=" +
                            fio::write_F(p.List.Cost[k], 8, 3) + " :: ";
    Report::Blank(s);
    Report::Screen(s, sol);
    Report::Files(s, "");
    Report::Files(s, sol);
    const auto& v = p.List.Values[k];
    for (std::size_t j0 = 0; j0 < p.Pars.size(); j0 += 8) {
      std::string numbers = "  ", values = "  ";
      for (std::size_t j = j0; j < std::min(j0 + 8, p.Pars.size()); ++j) {
        numbers += fio::write_I(p.Pars[j].Number, 9);
        values += fio::write_F(j < v.size() ? v[j] : 0.0f, 9, 4);
      }
      Report::All(s, numbers);
      Report::All(s, values);
    }
  }
}

void search_phase(Search& s, Phase_Search& p) {
  Control_File_Model& m = s.m;
  const auto t0 = std::chrono::steady_clock::now();
  const std::string head = m.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                       : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  // Fresh costs for the phase: a position no configuration reaches keeps this one.
  std::fill(p.List.Cost.begin(), p.List.Cost.end(), 9.9999e24f);
  int insertions = -1;
  for (int d = 1; d <= m.NCyclM; ++d) {
    Random_Configuration(s, p);
    const float cost = Montecarlo_Cost(s, p, false);
    ++p.Evaluations;
    int pos = 0;
    for (std::size_t i = 0; i < p.List.Cost.size(); ++i)
      if (p.List.Cost[i] > cost) {
        pos = static_cast<int>(i) + 1;
        break;
      }
    if (pos == 0) continue;
    if (++insertions % 4 == 0) {
      Report::Blank(s);
      Report::Screen(s, head);
      Report::Blank(s);
    }
    Report::Blank(s);
    Report::Screen(s, " => RF2-Factor for the best" + fio::write_I(pos, 2) + "th solution: " + fio::write_F(cost, 8, 3));
    Store_Configuration(s, p, pos, cost);
    // The configuration stored, listed: its parameter numbers and values, eight a line.
    if (d != 1) Report::Screen(s, " -> Parameters of configuration no.: " + fio::write_I(d, 8));
    const auto& stored = p.List.Values[static_cast<std::size_t>(pos - 1)];
    for (std::size_t j0 = 0; j0 < p.Pars.size(); j0 += 8) {
      std::string numbers, values;
      for (std::size_t j = j0; j < std::min(j0 + 8, p.Pars.size()); ++j) {
        numbers += fio::write_I(p.Pars[j].Number, 9);
        values += fio::write_F(j < stored.size() ? stored[j] : 0.0f, 9, 4);
      }
      Report::Screen(s, numbers);
      Report::Screen(s, values);
    }
  }
  if (!Load_Best_Configuration(s, p)) Report::All(s, " => No configuration was drawn: the model keeps its values");
  p.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  list_solutions(s, p, Profile_Mode(m, s.Pattern) ? "Rp" : "RF2");
  float w = 1.0f;
  p.Final_Cost = Montecarlo_Cost(s, p, true, &w);
  // The scale of the final evaluation (reflection mode; the profile-point
  // cost rescales itself).
  if (m.Nscalef != 0 && !Profile_Mode(m, s.Pattern)) {
    auto& pp = m.In_Pattern(p.Phase, s.Pattern);
    for (int slot : {1, 2, 3, 4, 5, 12}) pp.Slots.Par(slot) *= w;
  }
  Report::Blank(s);
  Report::Screen(s, " => RF2-Factor for the best solution (all reflections): " + fio::write_F(p.Final_Cost, 8, 3));
  Report::Blank(s);
}

}  // namespace

bool Montecarlo_Search(Search& s, std::string& error) {
  Control_File_Model& m = s.m;
  std::vector<Phase_Search> phases;
  if (!Set_Up_Phases(s, phases, error)) return false;
  Set_Random_Seed(m.Seed_Random);
  s.Chi2 = false;
  if (phases.empty()) Report::All(s, " => No phase with Irf 4 in pattern 1: nothing is searched");
  for (auto& p : phases) {
    search_phase(s, p);
    s.Phases.push_back(p);
  }
  return Write_Solution_Files(s, error);
}

bool Run_Search(Control_File_Model& m, const Output& out, std::string& error) {
  Search s(m);
  s.Out = out;
  // A grid search without limited parameters runs and changes nothing.
  if (m.Nre < 1 && m.Cry != -2) {
    error = " A search for a starting configuration needs limited parameters: Nre = 0";
    return false;
  }
  if (std::abs(m.Cry) == 3) return Simulated_Annealing_Search(s, error);
  return Montecarlo_Search(s, error);
}

}  // namespace Configuration_Search
