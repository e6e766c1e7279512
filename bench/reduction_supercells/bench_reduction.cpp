// The averaging of sulvenor alone on a control file's observations: reading
// and ordering first, then Average_Equivalents timed (best of three runs).
// Prints "read <s>", "average <s>" and the number of groups.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/sulvenor/sulvenor.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_reduction CONTROL_NAME (without .red)\n";
    return 2;
  }
  std::ostringstream screen;
  std::istringstream keys;
  TELK_Sulvenor::Reduction_Run run(screen, keys);
  run.set.control_name = argv[1];
  run.set.control_mode = true;
  try {
    const auto t0 = std::chrono::steady_clock::now();
    TELK_Sulvenor::Read_Reduction_Control(run);
    std::ifstream input(run.set.input_name);
    TELK_Sulvenor::Read_Observations(run, input);
    TELK_Sulvenor::Order_Observations(run);
    TELK_Sulvenor::Set_Run_Group(run);
    const double t_read = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
      run.out.str("");
      run.rej.str("");
      run.absences = run.obs_with_equivalents = 0;
      run.sum_a = run.sum_b = run.sum_d = run.sum_s = run.sum_sigma = 0;
      const auto t1 = std::chrono::steady_clock::now();
      TELK_Sulvenor::Average_Equivalents(run);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
    }
    std::cout << "read " << t_read << "\naverage " << best << "\ngroups " << run.groups.size() << '\n';
  } catch (const TELK_Sulvenor::Reduction_Stop&) {
    std::cerr << screen.str();
    return 1;
  }
  return 0;
}
