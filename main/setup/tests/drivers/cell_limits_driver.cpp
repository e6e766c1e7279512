// Reads lines "a b c alpha beta gamma p low high" from stdin: a phase in one
// pattern with that cell, cell parameter p (1..6) refined as parameter 1
// with the limits low..high.  Writes the cell volume the phase report keeps
// and the converted limits.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "main/setup/phase_report.h"
#include "main/setup/preliminary.h"

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    Run_Model::Control_File_Model m;
    auto& pp = m.In_Pattern(1, 1);
    int p = 0;
    float lo = 0, hi = 0;
    for (float& c : pp.Phase_Cell) in >> c;
    if (!(in >> p >> lo >> hi) || p < 1 || p > 6) continue;
    pp.Phase_Contrib = 1;
    pp.Slots.Num(5 + p) = 1;
    m.Codes_Decoded = true;
    m.Nre = 1;
    m.Arrays.ILI = {1};
    m.Arrays.VLIM1 = {lo};
    m.Arrays.VLIM2 = {hi};
    Prelim_Setup::Report_Phase_In_Patterns(m, 1);
    const bool flag = Prelim_Setup::Set_Cell_Limits(m);
    std::printf("%.9g %.9g %.9g %d\n", pp.Cell_Volume, m.Arrays.VLIM1[0], m.Arrays.VLIM2[0], flag ? 1 : 0);
  }
  return 0;
}
