// Space-group menu: group report, operator list, Laue class, groups and Hall
// symbols from generators, operator symbols, comparison and settings.
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CS = TELK_Crystallographic_Symmetry;
namespace ST = TELK_Symmetry_Tables;
namespace SU = TELK_String_Utilities;
using fortran_io::write_I;

namespace detail {

// Drives the space-group options of the calculator and supplies the menu helpers that other menus
// use through the detail namespace. An option obtains a group from a symbol, by next_group or
// build_group, or from generators, by Ask_Generators followed by build_from_generators, and then
// derives, compares or converts it. Reports go to the console and for several options also to the
// log. The symmetry library signals failure through a shared flag and text, so these must be read
// right after the call concerned and cleared before calls that might otherwise inherit an old
// error.
void report(Console& con, const std::string& message) {
  con.line(text::rtrim(message));
  con.pause();
}

// The group is reset first so that nothing from an earlier symbol survives in it. On false the
// reason is in Symm_Error_Text, and sg no longer holds its previous group.
bool build_group(const std::string& symbol, Space_Group_Type& sg) {
  sg = Space_Group_Type{};
  CS::Set_SpaceGroup(symbol, sg);
  return !CS::Symm_Error_Flag;
}

void lines(Console& con, std::initializer_list<const char*> ls) {
  for (const char* l : ls) con.line(l);
}

// Normalises the answer to two left-aligned characters, so "1" and " 1" both become "1 " while
// "10" stays as it is. A blank answer is returned as an empty string, which cannot match any
// two-character key.
std::string menu_answer(Console& con) {
  const std::string raw = con.read_text(2);
  if (text::strip(raw).empty()) return "";
  return text::fit(text::ltrim(raw), 2);
}

// The screen is drawn again after each option returns and also after an unknown answer, which
// simply matches no choice. Blank or 0 leaves the menu. The answers in choices must be two
// characters wide, as menu_answer delivers them.
void menu_loop(Calculator& calc, void (*screen)(Console&), std::initializer_list<Menu_Choice> choices) {
  while (true) {
    screen(calc.con);
    const std::string a = menu_answer(calc.con);
    if (a.empty() || a == "0 ") return;
    for (const auto& c : choices)
      if (a == c.answer) c.option(calc);
  }
}

}  // namespace detail

using detail::lines;
using detail::report;

namespace {

const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";

void menu_screen(Console& con) {
  con.clear();
  lines(con, {"     CRYSTRALLOGRAPHIC CALCULATOR ", " ", "     Space Groups Menu ", " =========================",
              " ", " ", " [0] Back...", " ", " [ 1] Space Group Information (Complete information on the Screen)",
              " [ 2] List of the full list of Symmetry Operators (File/Screen)",
              " [ 3] Construct a Space Group from a set of Generators", " [ 4] Hall Symbol from a set of Generators",
              " [ 5] Comparison of Two Space Groups", " [ 6] Determination of the Laue class and Point Group",
              " [ 7] Determination of the Symbol for Symmetry Operators",
              " [ 8] Conversions: IT -> Kovalev, Miller&Love, Zack, etc...", " [ 9] Non-conventional space groups",
              " [10] Space Group in a new base and origin", " "});
  con.prompt(" OPTION: ");
}

// ---- Generators typed or taken from the tables.
struct Generators {
  std::vector<std::string> texts;  // 30 characters each
  // Equals texts.size() whenever Ask_Generators returns Ok.
  int count = 0;
};
// Ok means that the generators, or in generated_group the group, can be used. Restart means that
// the user has already seen an error message and the option should begin again. Leave means that
// the user gave 0 as the count.
enum class Asked { Ok, Restart, Leave };

// The wording of one generator dialogue, so that the options can share Ask_Generators;
// symbol_width limits how many characters of the symbol are read.
struct Ask_Texts {
  const char* yes_no;
  const char* symbol;
  std::size_t symbol_width;
  const char* count;
};
const Ask_Texts Option3{" Generators from International Tables ?(Y/[N]): ", " Give the space group symbol: ", 30,
                        " Give the number of generators (max 10): "};
const Ask_Texts Option4{" Generators from International Tables ?(Y/[N]): ",
                        " Give the number or the space group symbol : ", 30,
                        " Give the number of generators (max 10): "};
const Ask_Texts Option7{" Generators from International Tables ?(Y/[N]): ", " Give the space group symbol : ", 12,
                        " Give the number of generators (max 10): "};
const Ask_Texts Set1{" Generators from International Tables SET1 ?(Y/[N]): ", " Give the space group symbol (SET1)  : ",
                     20, " Give the number of generators SET 1 (max 10): "};
const Ask_Texts Set2{" Generators from International Tables SET2 ?(Y/[N]): ", " Give the space group symbol (SET2)  : ",
                     20, " Give the number of generators SET 2 (max 10): "};

std::string generator_line(int i, const std::string& g) {
  return "  => Generator #" + write_I(i, 3) + ": " + text::fit(g, 30);
}

// Fills gen either from the tables, after the answer Y, or from the keyboard; any other answer,
// Enter included, selects the keyboard. The earlier contents of gen are dropped at once, so they
// cannot be relied on after Restart or Leave.
Asked Ask_Generators(Console& con, const Ask_Texts& t, Generators& gen) {
  gen = Generators{};
  con.prompt(t.yes_no);
  const std::string yn = text::upper(con.read_text(1));
  if (yn == "Y") {
    con.prompt(t.symbol);
    const std::string symbol = con.read_text(t.symbol_width);
    std::string list;
    ST::Get_Generators(symbol, list, 140);
    // Reported and paused here, so callers only need to loop on Restart.
    if (ST::Err_Sym_Tables) {
      con.line(" => " + text::fit(ST::Err_Sym_Tables_Mess, 150));
      con.free(" ");
      con.pause();
      return Asked::Restart;
    }
    std::string rest = text::ltrim(list);
    while (true) {
      const auto p = rest.find(';');
      std::string piece = p == std::string::npos ? rest : rest.substr(0, p);
      // The table gives its generators in one string separated by ';'. Blank pieces are skipped,
      // so "-x,-y,z;x,-y,z;" gives two generators, and pieces beyond the tenth are ignored to keep
      // the same limit as typed input.
      if (!text::strip(piece).empty() && gen.count < 10) gen.texts.push_back(text::fit(piece, 30));
      gen.count = static_cast<int>(gen.texts.size());
      // The test stands after the piece is stored because the last generator need not be followed
      // by a ';'.
      if (p == std::string::npos) break;
      rest = rest.substr(p + 1);
    }
    for (int i = 0; i < gen.count; ++i) con.line(generator_line(i + 1, gen.texts[static_cast<std::size_t>(i)]));
    return Asked::Ok;
  }
  con.free(" ");
  int n = con.read_count(t.count);
  if (n == 0) return Asked::Leave;
  // A larger count is reduced without a message: after 15 the user is asked for 10 generators.
  if (n > 10) n = 10;
  gen.count = n;
  for (int i = 1; i <= n; ++i) {
    con.prompt(" -> Give the generator number " + std::to_string(i) + ": ");
    gen.texts.push_back(con.read_text(30));
  }
  return Asked::Ok;
}

// Builds the group in "gen" mode, in which the operators and not a symbol define it. The texts
// were padded to 30 characters for display, and the padding is removed first. On false the reason
// is in Symm_Error_Text.
bool build_from_generators(const Generators& gen, Space_Group_Type& sg) {
  sg = Space_Group_Type{};
  std::vector<std::string> g;
  for (const auto& s : gen.texts) g.push_back(text::rtrim(s));
  CS::Set_SpaceGroup("", sg, g, static_cast<int>(g.size()), "gen");
  return !CS::Symm_Error_Flag;
}

void log_generators(Calculator& calc, const Generators& gen) {
  calc.log() << '\n' << " Space Group generated from the set of generators:" << '\n';
  for (int i = 0; i < static_cast<int>(gen.texts.size()); ++i)
    calc.log() << generator_line(i + 1, gen.texts[static_cast<std::size_t>(i)]) << '\n';
}

// ---- Option 2: the operator lines, two to a line, then the closing blank line.
std::vector<std::string> operator_lines(const Space_Group_Type& sg) {
  std::vector<std::string> out;
  const int m = sg.General_Multip;
  // Operators are numbered from 1 for the reader but stored from 0, hence the i - 1.
  auto entry = [&](int i) {
    std::string symb;
    const auto& op = sg.SymOp[static_cast<std::size_t>(i - 1)];
    CS::Get_SymSymbI(op.Rot, op.Tr, symb);
    return " => SYMM(" + write_I(i, 3) + "): " + text::rtrim(symb);
  };
  for (int i = 1; i <= m; i += 2) {
    // The first entry is brought to 39 characters so that the second always begins in column 40.
    std::string l = text::fit(entry(i), 39);
    if (i + 1 <= m) l += entry(i + 1);
    out.push_back(text::fit(l, 80));
  }
  // The blank line is added only for an even count. With 4 operators the result is two full lines
  // and a blank one; with 5 it is three lines, the last holding a single operator.
  if (m % 2 == 0) out.push_back(std::string(80, ' '));
  return out;
}

void write_operator_list(std::ostream& o, const Space_Group_Type& sg) {
  o << " Full list of Symmetry Operators for space group: " << text::rtrim(sg.HM_Symbol) << '\n';
  o << " ============================================================" << '\n';
  o << " General Multiplicity: " << write_I(sg.General_Multip, 4) << '\n';
  o << '\n';
  for (const auto& l : operator_lines(sg)) o << l << '\n';
}

// The Hall symbol derived from the operators has no change-of-origin part and
// for some groups (P 31 1 2, P 61 2 2, ...) names another group.  It is
// checked by building it; when it differs, the symbol of the table setting
// that gives the group back is taken, else the derived symbol with the
// origin shift (in twelfths) that does.  Empty when none does.
std::string verified_hall(const Space_Group_Type& sg, const std::string& hall) {
  // A trial group counts only if it was built without error and equals sg. The error state is
  // cleared after each trial, because failed trials are expected here and must not look like an
  // error to the caller.
  auto builds = [&](const std::string& h) {
    Space_Group_Type t;
    CS::Set_SpaceGroup(h, t, nullptr, std::nullopt, std::string("HAL"));
    const bool ok = !CS::Symm_Error_Flag && CS::Spgr_Equal(t, sg);
    CS::Init_Err_Symm();
    return ok;
  };
  const std::string base = text::strip(hall);
  // The cheap candidates come first: the derived symbol as it is, then each table entry, and the
  // search over shifts only if both fail.
  if (builds(base)) return base;
  ST::Set_Spgr_Info();
  for (const auto& e : ST::Spgr_Info)
    if (builds(std::string(e.Hall))) return std::string(e.Hall);
  // The first pass tries shifts along the third axis alone, (0 0 1) to (0 0 11), and the second
  // the remaining ones, so a simple shift is preferred when several would do. The zero shift is
  // left out because the bare symbol has already failed. That makes 11 + 1716 = 1727 builds at
  // worst.
  for (int pass = 0; pass < 2; ++pass)
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b)
        for (int c = 0; c < 12; ++c) {
          if ((a == 0 && b == 0 && c == 0) || ((a != 0 || b != 0) && pass == 0)) continue;
          if (pass == 1 && a == 0 && b == 0) continue;
          const std::string h = base + " (" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + ")";
          if (builds(h)) return h;
        }
  return "";
}


}  // namespace

// The key "10" fills both characters and so needs no padding, unlike the one-digit keys.
void Space_Groups_Menu(Calculator& calc) {
  detail::menu_loop(calc, menu_screen,
                    {{"1 ", Space_Group_Information}, {"2 ", List_Symmetry_Operators}, {"3 ", Group_From_Generators},
                     {"4 ", Hall_Symbol_From_Generators}, {"5 ", Compare_Space_Groups},
                     {"6 ", Laue_Class_And_Point_Group}, {"7 ", Symbols_Of_Operators},
                     {"8 ", Convert_Settings_Conventions}, {"9 ", Non_Conventional_Group},
                     {"10", New_Base_And_Origin}});
}

void Space_Group_Information(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                "     Space Groups Information (Complete information on the Screen)",
                "   ==================================================================", " ", " "});
  };
  // Each pass asks for a new group and sends the same report to console and log, until next_group
  // returns false.
  while (detail::next_group(con, screen, 20, sg)) {
    CS::Write_SpaceGroup(sg, &con.out(), true);
    CS::Write_SpaceGroup(sg, &calc.log(), true);
    con.free(" ");
    con.pause();
  }
}

void List_Symmetry_Operators(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", "              GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                "     List of the full list of Symmetry Operators (File/Screen) ",
                " ==================================================================", " ", " "});
  };
  // Handles one group and then returns to the menu, unlike the options that loop on next_group.
  if (detail::next_group(con, screen, 20, sg)) {
    con.free(" ");
    std::string where;
    while (true) {
      con.prompt(" Output on Screen or File ([S]/F)? ");
      where = text::upper(text::strip(con.read_text(20)));
      // Enter selects the screen. The default has to be set before where[0] is examined; after
      // that only the first letter counts, so "file" is taken as F.
      if (where.empty()) where = "S";
      if (where[0] == 'S' || where[0] == 'F') break;
      con.line(" -> Answer S (screen) or F (file symoper.dat) ... retry!");
    }
    if (where[0] == 'F') {
      std::string error;
      // The list is written by the same function that serves the screen, so both outputs have the
      // same text. Success returns to the menu without a pause; a failure is shown and paused.
      const bool ok = platform::replace_file(
          "symoper.dat", [&](std::ostream& o) { write_operator_list(o, sg); return true; }, &error);
      if (!ok) report(con, " -> The file symoper.dat cannot be written: " + error);
      return;
    }
    write_operator_list(con.out(), sg);
    con.pause();
    return;
  }
}

void Laue_Class_And_Point_Group(Calculator& calc) {
  Console& con = calc.con;
  const char* rule = " =======================================================";
  Space_Group_Type sg;
  // Writes the heading to the log as well, so the log receives one each time the screen is drawn,
  // even when no group follows.
  auto screen = [&] {
    con.clear();
    lines(con, {" ", Title, " ", "     Determination of the Laue class and Point Group ", rule});
    calc.log() << " " << '\n' << "     Determination of the Laue class and Point Group " << '\n' << rule << '\n';
    lines(con, {" ", " "});
  };
  while (detail::next_group(con, screen, 20, sg)) {
    // Cleared so that the flag tested below can only come from Get_Laue_PG.
    CS::Init_Err_Symm();
    std::string laue, pg;
    CS::Get_Laue_PG(sg, laue, pg);
    if (CS::Symm_Error_Flag) {
      report(con, CS::Symm_Error_Text);
      continue;
    }
    // Puts the pair stored with the group beside the pair derived by Get_Laue_PG, so that a
    // disagreement is visible. The four values begin in columns 7, 22, 40 and 55, chosen to fall
    // under the headings; changing a width means changing the headings too.
    const std::string values = std::string(6, ' ') + text::fit(sg.Laue_Class, 5) + std::string(10, ' ') +
                               text::fit(sg.Point_Group, 5) + std::string(13, ' ') + text::fit(laue, 5) +
                               std::string(10, ' ') + text::fit(pg, 5);
    const char* heads[] = {"             Table                       Calculated",
                           "    Laue Group   Point Group       Laue Group   Point Group",
                           "   ========================================================="};
    lines(con, {" ", " "});
    for (const char* h : heads) con.line(h);
    con.line(values);
    std::ostream& log = calc.log();
    log << "  " << '\n' << " " << '\n' << " " << '\n';
    for (const char* h : heads) log << h << '\n';
    log << values << '\n' << "  " << '\n';
    con.pause();
  }
}

namespace {

// One pass of options 3 and 4: banner, generators, group.  Leave when the
// user gives the count 0, Restart when the pass must be shown again.
Asked generated_group(Console& con, const char* title, const char* rule, const Ask_Texts& texts, Generators& gen,
                      Space_Group_Type& sg) {
  con.clear();
  lines(con, {" ", Title, " ", title, rule, " ", " "});
  const Asked a = Ask_Generators(con, texts, gen);
  if (a != Asked::Ok) return a;
  // A failed build is reported here and becomes Restart, so both callers handle bad generators
  // exactly as they handle a bad table symbol. The group in sg has meaning only after Ok.
  if (build_from_generators(gen, sg)) return Asked::Ok;
  report(con, CS::Symm_Error_Text);
  return Asked::Restart;
}

}  // namespace

void Group_From_Generators(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  Generators gen;
  while (true) {
    const Asked a = generated_group(con, "     Space Group from Generators (Jones Faithful representation)",
                                    " ===================================================================", Option3,
                                    gen, sg);
    if (a == Asked::Leave) return;
    // Only an error repeats the dialogue; the first group built is reported and ends the option.
    if (a == Asked::Restart) continue;
    CS::Write_SpaceGroup(sg, &con.out(), true);
    log_generators(calc, gen);
    CS::Write_SpaceGroup(sg, &calc.log(), true);
    con.free(" ");
    con.pause();
    return;
  }
}

void Hall_Symbol_From_Generators(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  Generators gen;
  while (true) {
    const Asked a = generated_group(con, "     Hall Symbol from a set of Generators",
                                    " ============================================", Option4, gen, sg);
    if (a == Asked::Leave) return;
    if (a == Asked::Restart) continue;
    CS::Init_Err_Symm();
    std::string hall;
    // Derives the symbol from the operators of the finished group, not from the generators as
    // typed, so different generators of one group lead to the same starting point.
    CS::Get_HallSymb_from_Gener(sg, &hall);
    if (CS::Symm_Error_Flag) {
      report(con, CS::Symm_Error_Text);
      continue;
    }
    // The derived symbol is shown only after it has been proved to rebuild the group. The result
    // may therefore differ from hall, and the unverified one appears only in the error message.
    const std::string checked = verified_hall(sg, hall);
    if (checked.empty()) {
      report(con, " -> The Hall symbol " + text::rtrim(hall) + " does not build the generated group");
      continue;
    }
    const std::string h = text::fit(checked, 16);
    con.free(" ");
    con.free("  Calculated Hall Symbol : " + h);
    con.free(" ");
    log_generators(calc, gen);
    calc.log() << "  Calculated Hall Symbol : " << h << '\n';
    con.pause();
    return;
  }
}

void Symbols_Of_Operators(Calculator& calc) {
  Console& con = calc.con;
  Generators gen;
  const char* rule = " ==================================================";
  while (true) {
    con.clear();
    lines(con, {" ", Title, " ", "     Derivation symbols for symmetry operations", rule, " ", " "});
    calc.log() << " " << '\n' << "     Derivation symbols for symmetry operations" << '\n' << rule << '\n' << " " << '\n';
    const Asked a = Ask_Generators(con, Option7, gen);
    if (a == Asked::Leave) return;
    if (a == Asked::Restart) continue;
    // Each generator is treated on its own: a bad one is reported and the loop goes on to the
    // next.
    for (int j = 1; j <= static_cast<int>(gen.texts.size()); ++j) {
      const std::string& g = gen.texts[static_cast<std::size_t>(j - 1)];
      // Without this an error in one generator would still be set when the next is tested.
      CS::Init_Err_Symm();
      CS::IMat3 rot{};
      CS::Vec3 tr{};
      CS::Read_Xsym(text::rtrim(g), 1, rot, tr);
      con.free(" ");
      con.line(" Generator: " + std::to_string(j) + "     : " + text::fit(g, 30));
      if (CS::Symm_Error_Flag) {
        report(con, CS::Symm_Error_Text);
        continue;
      }
      std::string xyz, symb;
      // The operator is written back from the parsed matrix and translation, which shows how the
      // input was understood. The geometric symbol next to it is derived from the typed text.
      CS::Get_SymSymbI(rot, tr, xyz);
      CS::Symmetry_Symbol_Xyz(text::rtrim(g), symb);
      const std::string l = "    Symbol: " + std::string(6, ' ') + text::rtrim(xyz) + "   " + text::rtrim(symb);
      con.line(l);
      calc.log() << l << '\n';
    }
    con.free(" ");
    // The dialogue then starts again with new generators; giving 0 as their number is the way out.
    con.pause();
  }
}

// The first group always comes from generators; the option decides whether the second comes from
// generators or from a symbol or number. The groups are compared only when both have been built,
// and an error in either one restarts the dialogue from the option question.
void Compare_Space_Groups(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg1, sg2;
  Generators gen;
  while (true) {
    con.clear();
    lines(con, {" ", Title, " ", "       Comparison of Two Space Groups", "   ======================================",
                " ", " ", " [1] Generators <-> Generators", " [2] Generators <-> International Tables", " "});
    con.prompt(" OPTION: ");
    const std::string opt = con.read_text(1);
    if (opt == " ") return;
    if (opt != "1" && opt != "2") {
      con.free(" Wrong Option");
      continue;
    }
    con.free(" ");
    Asked a = Ask_Generators(con, Set1, gen);
    if (a == Asked::Leave) return;
    if (a == Asked::Restart) continue;
    if (!build_from_generators(gen, sg1)) {
      report(con, CS::Symm_Error_Text);
      continue;
    }
    con.free(" ");
    if (opt == "1") {
      a = Ask_Generators(con, Set2, gen);
      if (a == Asked::Leave) return;
      if (a == Asked::Restart) continue;
      if (!build_from_generators(gen, sg2)) {
        report(con, CS::Symm_Error_Text);
        continue;
      }
    } else {
      con.prompt(" Space Group SET2 (HM/Hall/Num): ");
      const std::string raw = con.read_text(80);
      if (text::strip(raw).empty()) return;
      const std::string ans = text::fit(text::ltrim(raw), 80);
      ST::Set_Spgr_Info();
      std::string symbol, mode;
      std::vector<float> r(100);
      std::vector<int> iv(100);
      int n = 0;
      // The answer is interpreted in a fixed order: a single number, then a Hermann-Mauguin
      // symbol, then a Hall symbol. Each later search runs only while symbol is still empty.
      SU::GETNUM(text::rtrim(ans), r, iv, n);
      if (n == 1) {
        for (const auto& e : ST::Spgr_Info)
          if (e.NumSpg == iv[0]) {
            symbol = std::string(e.HM);
            mode = "HMS";
            break;
          }
      }
      if (symbol.empty()) {
        // Upper case is applied to the answer only, so the match relies on the table holding these
        // symbols in upper case. The Hall comparison further down converts both sides.
        const std::string hm = text::rtrim(text::upper(ans.substr(0, 12)));
        for (const auto& e : ST::Spgr_Info)
          if (std::string(e.HM) == hm) {
            // A ':' in the table symbol marks one of several settings of a group. Such an entry is
            // built from its Hall symbol, which fixes the setting and origin, instead of from the
            // name.
            const bool colon = e.HM.find(':') != std::string_view::npos;
            symbol = std::string(colon ? e.Hall : e.HM);
            mode = colon ? "hall" : "HMS";
            break;
          }
      }
      if (symbol.empty()) {
        const std::string hall = text::rtrim(text::upper(ans.substr(0, 16)));
        for (const auto& e : ST::Spgr_Info)
          if (text::upper(e.Hall) == hall) {
            symbol = std::string(e.Hall);
            mode = "hall";
            break;
          }
      }
      if (symbol.empty()) continue;  // no table entry: the option starts again
      sg2 = Space_Group_Type{};
      CS::Set_SpaceGroup(symbol, sg2, nullptr, std::nullopt, mode);
      if (CS::Symm_Error_Flag) {
        report(con, CS::Symm_Error_Text);
        continue;
      }
    }
    con.free(" ");
    // Spgr_Equal compares the groups as built, so the outcome does not depend on how each was
    // entered.
    con.free(CS::Spgr_Equal(sg1, sg2) ? "  These Space Groups are EQUAL" : "  These Space Groups are NOT EQUAL");
    con.free(" ");
    con.pause();
  }
}

void Convert_Settings_Conventions(Calculator& calc) {
  Console& con = calc.con;
  ST::Set_Spgr_Info();
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", Title, " ", "     Conversion of Symmetry Operators of Space Groups",
                "          ONLY CALCULATIONS ON SYMMETRY OPERATORS",
                " ========================================================", " ", " "});
  };
  if (detail::next_group(con, screen, 20, sg)) {
    CS::Write_SpaceGroup(sg, &con.out());
    con.free(" ");
    con.pause();
    for (const char* code : {"ML", "KO", "ZA", "BC"}) {
      con.free(" ");
      con.free(std::string(" IT -> ") + code);
      // Every conversion starts from a fresh copy of the group entered. Converting sg itself would
      // apply the second change on top of the first, while each heading announces a change from
      // IT.
      Space_Group_Type copy = sg;
      std::string xyz1, xyz2;
      CS::Setting_Change_Conv("IT", code, copy, xyz1, xyz2);
      if (CS::Symm_Error_Flag) {
        // A convention that cannot be applied is reported, and the remaining ones are still tried.
        report(con, CS::Symm_Error_Text);
        continue;
      }
      con.free("            Applied Transformation: " + text::fit(xyz1, 35));
      con.free(" Inverse of Applied Transformation: " + text::fit(xyz2, 35));
      CS::Write_SpaceGroup(copy, &con.out());
      con.free(" ");
      con.pause();
    }
    return;
  }
}

namespace {

void write_ns_group(std::ostream& o, const CS::NS_Space_Group_Type& ns) {
  o << " => Setting: " << text::rtrim(ns.Setting_Info) << '\n';
  // Entry 0 is passed over, so a group with Num_Lat = 2 shows one centring vector, numbered 1. The
  // second condition, like the one in the next loop, keeps the index inside the stored array
  // whatever the count says.
  for (int k = 1; k < ns.Num_Lat && k < static_cast<int>(ns.Latt_trans.size()); ++k) {
    std::string t;
    SU::Frac_Trans_2Dig(ns.Latt_trans[static_cast<std::size_t>(k)], t);
    o << "   Lattice centring vector # " << write_I(k, 3) << "   " << text::rtrim(t) << '\n';
  }
  for (int i = 1; i <= ns.Num_Ops && i <= static_cast<int>(ns.SymopSymb.size()); ++i) {
    const std::string op = text::fit(ns.SymopSymb[static_cast<std::size_t>(i - 1)], 50);
    bool ok = false;
    std::string symb;
    // The operator is checked before its symbol is derived. If the check fails, the line shows
    // whatever Check_Generator left in symb in place of a symbol.
    CS::Check_Generator(op, ok, &symb);
    if (ok) CS::Symmetry_Symbol_Xyz(text::rtrim(op), symb);
    std::string l = "SymmOp" + write_I(i, 4) + ":  " + text::rtrim(op);
    // Padding to 61 characters puts all the symbols in one column.
    l = text::fit(l, 61) + "Symbol: " + text::rtrim(symb);
    o << l << '\n';
  }
}

}  // namespace

void Non_Conventional_Group(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  const char* banner[] = {"                Generation of Non-standard Space Groups     ",
                          "     Provided generators should be in string form separated by ';' and",
                          " Tranformations in form: m1a+m2b+m3c, m4a+m5b+m6c, m7a+m8b+m9c ; t1,t2,t3",
                          " =========================================================================="};
  // The loop repeats only after an error, and then from the generators; a completed transformation
  // returns to the menu. The banner is written to the log on each pass.
  while (true) {
    con.clear();
    lines(con, {" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " "});
    for (const char* b : banner) con.line(b);
    con.line(" ");
    calc.log() << " " << '\n';
    for (const char* b : banner) calc.log() << b << '\n';
    calc.log() << " " << '\n';
    con.line(" ");
    con.prompt(" Give the string with generators: ");
    std::string rest = text::strip(con.read_text(200));
    if (rest.empty()) return;
    std::vector<std::string> gens;
    // Cuts the string at each ';', keeping at most 10 pieces of at most 60 characters. For
    // "-x,-y,z; x,-y,z" the first piece is taken at the separator and the second when none is
    // left. A closing ';' leaves a blank remainder, which is not added.
    while (gens.size() < 10) {
      const auto p = rest.find(';');
      if (p == std::string::npos) {
        if (!text::strip(rest).empty()) gens.push_back(text::strip(rest.substr(0, 60)));
        break;
      }
      gens.push_back(text::strip(rest.substr(0, std::min<std::size_t>(p, 60))));
      rest = rest.substr(p + 1);
    }
    sg = Space_Group_Type{};
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "gen");
    if (CS::Symm_Error_Flag) {
      report(con, CS::Symm_Error_Text);
      continue;
    }
    CS::Write_SpaceGroup(sg, &con.out(), true);
    CS::Write_SpaceGroup(sg, &calc.log(), true);
    con.pause();
    con.prompt(" Give the string with setting transformation: ");
    std::string setting = text::strip(con.read_text(90));
    if (setting.empty()) setting = "a,b,c;0,0,0";
    // Packed before the comparison so that spacing typed inside the identity does not make it look
    // like a real transformation.
    setting = text::rtrim(SU::Pack_String(setting));
    // The identity needs no further output, because the group has already been printed as it
    // stands.
    if (setting != "a,b,c;0,0,0") {
      SU::Mat3 m{};
      SU::Vec3 orig{};
      // The string utilities keep an error state of their own, separate from that of the symmetry
      // library, so each is cleared before the call it belongs to.
      SU::Init_Err_String();
      SU::Get_Transf(setting, m, orig);
      if (SU::Err_String) {
        report(con, SU::Err_String_Message);
        continue;
      }
      CS::NS_Space_Group_Type ns;
      CS::Init_Err_Symm();
      CS::Setting_Change_NonConv(m, orig, sg, ns);
      if (CS::Symm_Error_Flag) {
        report(con, CS::Symm_Error_Text);
        continue;
      }
      write_ns_group(con.out(), ns);
      write_ns_group(calc.log(), ns);
    }
    con.pause();
    return;
  }
}

void New_Base_And_Origin(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg, sg2;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                "     Space Group in a new base and origin", "   ==========================================", " ",
                " "});
  };
  while (detail::next_group(con, screen, 80, sg)) {
    // Reads up to three numbers from a line and leaves the missing ones at zero, so "1 0" gives 1,
    // 0, 0 and an empty line gives a zero row. Numbers after the third are ignored.
    auto first_three = [](const std::string& l) {
      std::array<float, 3> v{};
      std::vector<float> r(100);
      std::vector<int> iv(100);
      int n = 0;
      SU::GETNUM(text::fit(text::ltrim(l), 80), r, iv, n);
      for (int i = 0; i < 3 && i < n; ++i) v[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)];
      return v;
    };
    lines(con, {" ", " Write the P Matrix (3x3)"});
    CS::RMat3 p{};
    // One line of input fills one row of the matrix, so the nine elements cannot be typed on a
    // single line.
    for (auto& row : p) row = first_three(con.read_text(80));
    lines(con, {" ", " Write the new Origin"});
    const CS::Vec3 orig = first_three(con.read_text(80));
    CS::NS_Space_Group_Type ns;
    CS::Init_Err_Symm();
    CS::Setting_Change_NonConv(p, orig, sg, ns, "IT");
    if (CS::Symm_Error_Flag) {
      report(con, CS::Symm_Error_Text);
      continue;
    }
    // Converts the result to the ordinary group type, which Write_SpaceGroup takes. The conversion
    // can fail by itself, so the error flag is tested a second time.
    CS::Copy_NS_SpG_to_SpG(ns, sg2);
    if (CS::Symm_Error_Flag) {
      // After an error in either step the dialogue returns to the group question, and matrix and
      // origin have to be entered again.
      report(con, CS::Symm_Error_Text);
      continue;
    }
    CS::Write_SpaceGroup(sg2, &con.out(), true);
    con.free(" ");
    con.pause();
  }
}

}  // namespace TELK_Calculator
