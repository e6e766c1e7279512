// For each stdin line "<hall symbol>|x y z" prints the codes that the site
// symmetry gives to refined coordinates (codes 11 21 31) and betas (codes 41
// .. 91), with Maximum_Lcode 9:  "x1 x2 x3 b1 .. b6 | tokens".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/site_codes.h"

int main() {
  namespace CS = TELK_Crystallographic_Symmetry;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto bar = line.find('|');
    CS::Space_Group_Type g;
    CS::Init_Err_Symm();
    std::string hall = line.substr(0, bar);
    hall.erase(0, hall.find_first_not_of(' '));
    CS::Set_SpaceGroup(hall, g, nullptr, std::nullopt, std::string("HALL"));
    std::istringstream in(line.substr(bar + 1));
    Main_Codes::Vec3 x{};
    in >> x[0] >> x[1] >> x[2];
    Main_Codes::Vec3 c{11, 21, 31};
    Main_Codes::Six b{0.01f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f}, bc{41, 51, 61, 71, 81, 91};
    int lcode = 9;
    std::array<std::string, 3> tk;
    Main_Codes::Get_atompos_ctr(x, g, lcode, c, nullptr, &tk);
    Main_Codes::get_atombet_ctr(x, b, g, lcode, bc, nullptr);
    for (float v : c) std::printf("%.4f ", static_cast<double>(v));
    for (float v : bc) std::printf("%.4f ", static_cast<double>(v));
    std::printf("| %s %s %s%s\n", tk[0].c_str(), tk[1].c_str(), tk[2].c_str(), CS::Symm_Error_Flag ? " error" : "");
  }
  return 0;
}
