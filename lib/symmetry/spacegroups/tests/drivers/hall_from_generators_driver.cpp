// Reference-test driver of the Hall symbols worked out from operators: for
// each input line "HAL|hall symbol" or "GEN|generator;generator;..." it builds
// the group (by the Hall symbol, or in the generator mode of the constructor),
// derives the Hall symbol of its operators and prints
// "ok|derived symbol|record's Hall_Symbol|record's HM_Symbol", or "err|message".
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace CS = TELK_Crystallographic_Symmetry;

using text::strip;

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string mode = line.substr(0, bar);
    const std::string text = line.substr(bar + 1);
    CS::Space_Group_Type sg;
    if (mode == "GEN") {
      std::vector<std::string> gens;
      std::istringstream in(text);
      std::string g;
      while (std::getline(in, g, ';')) gens.push_back(g);
      CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    } else {
      CS::Set_SpaceGroup(text, sg, nullptr, std::nullopt, std::string("HAL"));
    }
    if (CS::Symm_Error_Flag) {
      std::cout << "err|" << CS::Symm_Error_Text << "\n";
      continue;
    }
    std::string derived;
    CS::Space_Group_Type work = sg;
    CS::Get_HallSymb_from_Gener(work, &derived);
    if (CS::Symm_Error_Flag) {
      std::cout << "err|" << CS::Symm_Error_Text << "\n";
      continue;
    }
    std::cout << "ok|" << strip(derived) << "|" << strip(sg.Hall_Symbol) << "|" << strip(sg.HM_Symbol) << "\n";
  }
  return 0;
}
