// Chemical menu: an element of the table by symbol or atomic number.
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CT = TELK_Scattering_Chemical_Tables;
namespace SU = TELK_String_Utilities;
using detail::lines;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

std::string field(const char* label, const std::string& value) { return std::string(5, ' ') + label + value; }

}  // namespace

void Chemical_Menu(Calculator& calc) {
  auto screen = [](Console& con) {
    con.clear();
    lines(con, {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "            Chemical Information ",
                "        ============================", " ", " ", " [0] Back...", " ", " [1] International Table",
                " "});
    con.prompt(" OPTION: ");
  };
  // The table is filled before each lookup because Element_Lookup only searches CT::Chem_Info.
  auto lookup = [](Calculator& c) {
    CT::Set_Chem_Info();
    Element_Lookup(c);
  };
  detail::menu_loop(calc, screen, {{"1 ", lookup}});
}

// Asks for elements until a blank answer. Each round finds one table entry, builds its lines once
// and sends the same text to screen and log, with only the blank lines around them differing.
void Element_Lookup(Calculator& calc) {
  Console& con = calc.con;
  std::ostream& log = calc.log();
  while (true) {
    con.clear();
    lines(con, {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     International Chemical Table ",
                " ====================================", " ", " "});
    con.prompt(" => Enter chemical symbol or atomic number of the Element: ");
    const std::string t = text::strip(con.read_text(20));
    if (t.empty()) return;
    log << " " << '\n' << "     International Chemical Table " << '\n' << " ====================================" << '\n'
        << " " << '\n';
    std::vector<float> r(20);
    std::vector<int> iv(20);
    int n = 0;
    SU::GETNUM(t, r, iv, n);
    // Exactly one number in the answer selects by atomic number, so 26 is compared with Z;
    // otherwise the text is taken as a symbol.
    const bool by_number = n == 1;
    const CT::Chem_Info_Type* e = nullptr;
    // Capitals and exactly two characters: c becomes C and a blank, calcium is cut to CA. The
    // table's symbol is only padded, so it must itself be in capitals to match.
    const std::string sym = text::fit(text::upper(t), 2);
    for (const auto& c : CT::Chem_Info) {
      if (by_number ? c.Z == iv[0] : text::fit(c.Symbol, 2) == sym) {
        e = &c;
        break;
      }
    }
    // An unknown element leaves e null, so this must come before the fields are read.
    if (e == nullptr) {
      con.pause();
      continue;
    }
    const std::vector<std::string> f = {
        field("            Name: ", text::fit(e->Name, 12)),
        field("          Symbol: ", text::fit(e->Symbol, 2)),
        field("   Atomic Number: ", write_I(e->Z, 3)),
        field("   Atomic Weight: ", by_number ? write_F(e->Atomic_Mass, 10, 5) : write_F(e->Atomic_Mass, 8, 4)),
        field(" Covalent Radius: ", (by_number ? "" : "  ") + write_F(e->Covalent_Radius, 6, 3)),
        field("    Waals Radius: ", (by_number ? "" : "  ") + write_F(e->Waals_Radius, 6, 3))};
    std::string ox;
    // A zero ends the list of states. Each state takes three columns, so the cut to 20 below
    // leaves room for six whole ones.
    for (int s : e->Oxidation_States) {
      if (s == 0) break;
      ox = text::rtrim(ox) + write_I(s, 3);
    }
    const std::string ox_line = field("Oxidation States: ", text::fit(ox, 20));
    if (by_number) {
      lines(con, {" ", " "});
      log << " " << '\n';
    } else {
      con.line(" ");
      log << " " << '\n' << " " << '\n';
    }
    for (const auto& l : f) con.line(l);
    for (const auto& l : f) log << l << '\n';
    con.line(ox_line);
    if (by_number) con.line(" ");
    log << ox_line << '\n' << " " << '\n';
    if (!by_number) lines(con, {" ", " "});
    con.pause();
  }
}

}  // namespace TELK_Calculator
