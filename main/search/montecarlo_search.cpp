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

void search_phase(Search& s, Phase_Search& p) {
  Control_File_Model& m = s.m;
  const auto t0 = std::chrono::steady_clock::now();
  const std::string head = m.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                       : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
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
  float w = 1.0f;
  p.Final_Cost = Montecarlo_Cost(s, p, true, &w);
  // The scale of the final evaluation (reflection mode; the profile-point
  // cost rescales itself).
  if (m.Nscalef != 0 && !Profile_Mode(m, s.Pattern)) {
    auto& pp = m.In_Pattern(p.Phase, s.Pattern);
    for (int slot : {1, 2, 3, 4, 5, 12}) pp.Slots.Par(slot) *= w;
  }
  p.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Report::Blank(s);
  Report::Screen(s, " => RF2-Factor for the best solution (all reflections): " + fio::write_F(p.Final_Cost, 8, 3));
  const char* label = Profile_Mode(m, s.Pattern) ? "Rp" : s.Chi2 ? "Chi2" : "RF2";
  Report::Solutions(s, p, "=> BEST STARTING CONFIGURATIONS FOR PHASE:", label);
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
  if (m.Nre < 1) {
    error = " A search for a starting configuration needs limited parameters: Nre = 0";
    return false;
  }
  if (std::abs(m.Cry) == 3) return Simulated_Annealing_Search(s, error);
  return Montecarlo_Search(s, error);
}

}  // namespace Configuration_Search
