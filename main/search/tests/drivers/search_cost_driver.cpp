// search_cost_driver CODE: reads and sets up the job CODE.pcr (a |Cry| 2 or 3
// search), then for every line of standard input (the values of the searched
// parameters of the first searched phase, in limits-line order) sets the
// model and writes the cost of the search window and of all reflections.
// The first output line lists the searched parameter numbers; an empty
// input line evaluates the model as the control file gave it.
// search_cost_driver f2 CODE: the calculated intensity of every reflection
// of the first searched phase (h k l n Icalc), as the control file gives it.
// search_cost_driver run CODE ...: zdvk itself.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "main/job/console.h"
#include "main/job/job.h"
#include "main/search/configuration_search.h"

namespace CS = Configuration_Search;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "run") {
    args.erase(args.begin());
    return Console_Program::Console_Main(args, std::cin, std::cout);
  }
  const bool f2 = args.size() == 2 && args[0] == "f2";
  if (f2) args.erase(args.begin());
  if (args.size() != 1) {
    std::cerr << "usage: search_cost_driver [f2] CODE < configurations\n";
    return 2;
  }
  std::ostringstream screen;
  Refinement_Job::Job job;
  job.Screen = &screen;
  int status = 1;
  job.Configuration_Search = [&](Run_Model::Control_File_Model& m, Refinement_Job::Job&) {
    CS::Search s(m);
    s.Chi2 = m.Chi2_Cost;
    for (int ph = 1; ph <= m.Nph; ++ph) {
      if (std::abs(m.In_Pattern(ph, 1).Irf) != 4) continue;
      CS::Phase_Search p;
      std::string why;
      if (!CS::Set_Up_Phase(s, ph, p, why)) {
        std::cerr << why << '\n';
        return false;
      }
      if (f2) {
        CS::Annealing_Cost(s, p, true);
        const auto& rows = m.Reflections[0].Rows;
        for (int r = p.First; r < p.First + p.Count; ++r) {
          const auto& row = rows[static_cast<std::size_t>(r)];
          std::printf("%d %d %d %d %.9g\n", row.H[0], row.H[1], row.H[2], row.IHKL, s.Work.Ic[static_cast<std::size_t>(r)]);
        }
        status = 0;
        return false;
      }
      for (const auto& q : p.Pars) std::cout << q.Number << ' ';
      std::cout << '\n';
      std::string line;
      while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<float> v;
        float x = 0.0f;
        while (in >> x) v.push_back(x);
        if (!v.empty()) CS::Set_Configuration(s, p, v);
        // The Monte Carlo and grid searches (|Cry| 2) have their own RF2.
        const bool mc = std::abs(m.Cry) == 2;
        const float window = mc ? CS::Montecarlo_Cost(s, p, false) : CS::Annealing_Cost(s, p, false);
        const float all = mc ? CS::Montecarlo_Cost(s, p, true) : CS::Annealing_Cost(s, p, true);
        std::printf("%.9g %.9g\n", window, all);
      }
      status = 0;
      return false;
    }
    std::cerr << "no phase with Irf 4\n";
    return false;
  };
  Run_Model::Control_File_Model m;
  m.Job_Code = args[0];
  m.Pattern(1).Dat_Name = args[0];
  Refinement_Job::Run_Refinement_Job(job, m, 0);
  if (status != 0) std::cerr << screen.str();
  return status;
}
