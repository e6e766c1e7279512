// Test driver: "AXES" "ANGLES" "SETTING" -> the message line ("message: ...")
// when there is one, then the report with plain line ends.
#include <iostream>
#include <string>

#include "tools/quantrel/cell_metrics.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: cell_metrics_check AXES ANGLES SETTING\n";
    return 2;
  }
  TELK_Crystal_Metrics::Cell_Type cell;
  std::string setting = argv[3];
  auto r = TELK_Cell_Metrics::Metrics_Command(argv[1], argv[2], setting, cell, "The unit cell parameters must be given");
  if (!r.message.empty()) std::cout << "message: " << r.message << '\n';
  std::cout << "setting: " << setting << '\n';
  for (char c : r.text)
    if (c != '\r') std::cout << c;
  return 0;
}
