// Test driver.  "table": Go on the Hall symbol of every table setting, one
// line each.  "go SYMBOL SETTING" and "gens TEXT SETTING": one line, or
// "error: " and the message.  Line fields separated by '|': number, HM,
// Hall, Laue class, point group, lattice, reduced and general operator
// counts, centring code, lattice points (as fractions), operators (';').
// "orbit SYMBOL SETTING X,Y,Z", "ops SYMBOL SETTING", "ext SYMBOL SETTING": the listings.
#include <iostream>
#include <string>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "tools/symmetry-calculator/symmetry_calculator.h"

namespace {

void print(const TELK_Symmetry_Calculator::Group_View& g) {
  std::cout << g.number << '|' << g.hm << '|' << g.hall << '|' << g.laue << '|' << g.point_group << '|' << g.lattice
            << '|' << g.reduced_ops << '|' << g.multiplicity << '|' << g.centred << '|';
  for (const auto& v : g.lattice_points) {
    std::string f;
    TELK_String_Utilities::Frac_Trans_2Dig(v, f);
    std::cout << f << ' ';
  }
  std::cout << '|';
  for (const auto& s : g.op_symbols) std::cout << s << ';';
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace TELK_Symmetry_Calculator;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "table") {
    TELK_Symmetry_Tables::Set_Spgr_Info();
    for (int p = 1; p <= 612; ++p) {
      Calculator_State st;
      std::string setting;
      std::string m = Go_Command(st, std::string(TELK_Symmetry_Tables::Spgr_Info(p).Hall), setting);
      if (!m.empty()) std::cout << "error: " << m << '\n';
      else print(st.current);
    }
    return 0;
  }
  if ((mode == "go" || mode == "gens") && argc > 3) {
    Calculator_State st;
    std::string setting = argv[3];
    bool info = false;
    std::string m = mode == "go" ? Go_Command(st, argv[2], setting) : Generators_Command(st, argv[2], setting, info);
    if (!m.empty()) std::cout << "error: " << m << '\n';
    if (st.current.number != 0 || st.current.multiplicity != 0) print(st.current);
    return 0;
  }
  if ((mode == "orbit" || mode == "ops" || mode == "ext" || mode == "wyc") && argc > 3) {
    Calculator_State st;
    std::string setting = argv[3];
    std::string m = Go_Command(st, argv[2], setting);
    if (!m.empty()) std::cout << "error: " << m << '\n';
    std::string text;
    if (mode == "orbit") {
      if (!List_Orbit(st, argc > 4 ? argv[4] : "", text)) std::cout << "error: ";
    } else {
      text = mode == "ops" ? List_Symmetry_Operators(st.current, 1)
                          : mode == "ext" ? List_Extinctions(st) : List_Wyckoff_Positions(st);
    }
    for (char c : text)
      if (c != '\r') std::cout << c;
    std::cout << '\n';
    return 0;
  }
  std::cerr << "usage: symmetry_calculator_check table | go SYMBOL SETTING | gens TEXT SETTING\n";
  return 2;
}
