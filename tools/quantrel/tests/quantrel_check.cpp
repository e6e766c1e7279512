// Test driver: one command a line on standard input, fields separated by '|':
//   family|bns|TEXT  family|og|TEXT  groups|SYSTEM|TYPE  go|TEXT|SETTING  ops
//   orbit|TEXT  full|NUMBER|OG(0/1)|SETTING
// For each: "@@ <line>", "@@message: ..." when there is one, the output text
// with plain line ends when it was rebuilt, then "@@end".
#include <iostream>
#include <string>
#include <vector>

#include "tools/quantrel/quantrel.h"

using namespace TELK_Quantrel;

int main() {
  std::string why;
  if (!Load_Database(why)) {
    std::cerr << why << '\n';
    return 2;
  }
  Quantrel_State st;
  for (std::string line; std::getline(std::cin, line);) {
    std::vector<std::string> f;
    for (std::size_t b = 0;;) {
      const std::size_t e = line.find('|', b);
      f.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
      if (e == std::string::npos) break;
      b = e + 1;
    }
    f.resize(4);
    Command_Result r;
    if (f[0] == "family") r = Family_Command(st, f[2], f[1] == "og");
    else if (f[0] == "groups") r = List_Groups_Command(st, std::stoi(f[1]), std::stoi(f[2]));
    else if (f[0] == "go") r = Go_Command(st, f[1], f[2]);
    else if (f[0] == "ops") r = Symbol_Operators_Command(st);
    else if (f[0] == "orbit") r = Orbit_Command(st, f[1]);
    else if (f[0] == "full") r = Full_Info_Command(st, std::stoi(f[1]), f[2] == "1", f[3]);
    else continue;
    std::cout << "@@ " << line << '\n';
    if (!r.message.empty()) std::cout << "@@message: " << r.message << '\n';
    if (r.shown) {
      for (char c : st.output)
        if (c != '\r') std::cout << c;
      if (!st.output.empty() && st.output.back() != '\n') std::cout << '\n';
    }
    std::cout << "@@end\n";
  }
  return 0;
}
