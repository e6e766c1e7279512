// Listings of the annealing conditions and of the state vectors.
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/quistrel/annealing.h"

namespace TELK_Simulated_Annealing {

using fortran_io::write_F;
using fortran_io::write_I;

// Prints plain-text listings of an annealing run: its conditions, and the state vector of one
// configuration or of several. The three functions are independent of each other, read their
// argument and write to the stream, and keep nothing between calls. Numbers go through fixed-width
// write_I and write_F fields, so the column headings are literal strings that must be changed
// together with the widths below them.
void Write_Annealing_Conditions(std::ostream& ipr, const Annealing_Conditions& c) {
  ipr << "\n     ====================================\n     =  SIMULATED ANNEALING CONDITIONS  =\n"
      << "     ====================================\n\n";
  ipr << " =>               Cost Function name: " << text::rtrim(c.cost_name) << "\n";
  ipr << " =>              Initial Temperature: " << write_F(c.T_ini, 8, 3) << "\n";
  ipr << " =>                 Annealing Factor: " << write_F(c.anneal, 8, 3) << "\n";
  ipr << " =>   Maximum number of Temperatures: " << write_I(c.num_temps, 4) << "\n";
  // Values 0 and 1 share one label; in a run they differ only in where the first steps come from,
  // since 0 replaces them with the parameter ranges.
  ipr << (c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  "
                                         : " => Const. step conventional algorithm ")
      << "\n";
  ipr << " =>  Number of Montecarlo cycles/Temp: " << write_I(c.nm_cycl, 4) << "\n";
  ipr << " =>   Number of thermalization cycles: " << write_I(c.num_therm, 4) << "\n";
  // The cost threshold is listed only when there are at least two configurations.
  if (c.num_conf < 2) {
    ipr << " => Conventional SAnn single configuration \n";
  } else {
    ipr << " => Number of paralell configurations: " << write_I(c.num_conf, 8) << "\n";
    ipr << " =>   Cost threshold for good configs: " << write_F(c.cost_thresh, 8, 3) << "\n";
  }
  // Zero means that no seed was chosen, so it can never be listed as a user's seed.
  if (c.seed_val != 0)
    ipr << " =>     Initial Seed selected by user: " << write_I(c.seed_val, 8) << "\n";
  else
    ipr << " => Random Seed selected from system clock \n";
  ipr << (c.init_conf != 0 ? " =>    Initial configuration as given  " : " =>    Initial random configuration ")
      << "\n";
}

void Write_State_Vector(std::ostream& ipr, const Annealing_State_Vector& v, const std::string& title) {
  ipr << "\n     =================================================\n";
  ipr << "     => SIMULATED ANNEALING STATE VECTOR: " << text::rtrim(title) << "\n";
  ipr << "     =================================================\n\n";
  ipr << "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf\n";
  for (int i = 0; i < v.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Rows are numbered from 1 while the arrays start at 0. Leading blanks are removed so that
    // names line up on the left.
    ipr << write_I(i + 1, 6) << "   " << text::fit(text::ltrim(v.Name[k]), 8) << write_F(v.Value[k], 12, 5)
        << write_F(v.Low_lim[k], 12, 5) << write_F(v.High_Lim[k], 12, 5) << write_I(v.BCond[k], 7)
        << write_F(v.Step[k], 12, 5) << write_I(v.Code[k], 7) << write_F(v.BestConf[k], 12, 5) << "\n";
  }
}

void Write_Multi_State_Vector(std::ostream& ipr, const Annealing_Multi_State_Vector& v, const std::string& title,
                              bool with_costs) {
  ipr << "\n     =========================================================\n";
  ipr << "     => SIMULATED ANNEALING MULTI-STATE VECTOR: " << text::rtrim(title) << "\n";
  ipr << "     =========================================================\n\n";
  ipr << "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
  // Each heading is 22 characters plus a two-digit number, 24 in all, which spans the two 12-wide
  // fields written per configuration in the rows.
  for (int j = 1; j <= v.nconf; ++j) ipr << "      Value&Step Conf#" << write_I(j, 2);
  ipr << "\n";
  for (int i = 0; i < v.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ipr << write_I(i + 1, 6) << "   " << text::fit(text::ltrim(v.Name[k]), 12) << write_F(v.Low_lim[k], 12, 5)
        << write_F(v.High_Lim[k], 12, 5) << write_I(v.BCond[k], 6) << write_I(v.Code[k], 6)
        << write_F(v.BestConf[k], 12, 5);
    // Value and Step are indexed by configuration first and parameter second, so one row walks
    // across the configurations.
    for (int j = 0; j < v.nconf; ++j) {
      const auto c = static_cast<std::size_t>(j);
      ipr << write_F(v.Value[c][k], 12, 5) << write_F(v.Step[c][k], 12, 5);
    }
    ipr << "\n";
  }
  if (!with_costs) return;
  ipr << "\n  ==> Cost Function values of the different configurations\n\n";
  // All costs go on one line, numbered from 1 like the headings.
  for (int j = 0; j < v.nconf; ++j)
    ipr << "      Cost#" << write_I(j + 1, 2) << ":" << write_F(v.cost[static_cast<std::size_t>(j)], 10, 4);
  ipr << "\n";
}

}  // namespace TELK_Simulated_Annealing
