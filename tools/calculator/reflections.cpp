// Reflections menu: asymmetric unit, equivalents with phases, absences,
// multiplicities and the file of unique reflections.
#include <cmath>
#include <string>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CS = TELK_Crystallographic_Symmetry;
namespace RU = TELK_Reflections_Utilities;
namespace CM = TELK_Crystal_Metrics;
using detail::lines;
using detail::report;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Runs the reflection options as console dialogues: each reads a space group, then reflections or
// an interval, and hands the arithmetic to the reflection utilities. Four options share
// reflection_loop, which owns the group and the prompts and calls a small work function once per
// reflection. The two that deal with phases build on equivalents, which expands one reflection
// through the group operators. The file option works in a fixed order: group and cell once, then
// interval, size check, list in memory, and only then the file name. No state outlives an option;
// everything is held in its local variables.
const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
// The largest list of unique reflections one file is asked to hold.
constexpr int Max_List_Reflections = 20000000;

void option_screen(Console& con, const char* title, const char* rule) {
  con.clear();
  lines(con, {" ", Title, " ", title, rule, " ", " "});
}

// Gives each index four columns, so the reflection 1 0 -2 becomes "   1   0  -2" and successive
// output lines stay aligned.
std::string hkl_text(const IVec3& h) { return write_I(h[0], 4) + write_I(h[1], 4) + write_I(h[2], 4); }

// Numbers read in free form over as many lines as it takes (blanks, commas
// and line ends separate them); false when an item is not a number or an
// integer is asked where a real was typed.
bool read_free_numbers(Console& con, int n_int, int n_real, std::vector<double>& v) {
  // The caller may index v only after true. The first n_int items are parsed as integers and the
  // rest as reals, so with 3 and 1 the input "1,0,2 45.5" gives 1, 0, 2 and 45.5. A blank line
  // adds nothing and the loop reads on.
  v.clear();
  const int n = n_int + n_real;
  bool ok = true;
  while (static_cast<int>(v.size()) < n) {
    std::string l = con.read_text();
    for (char& c : l)
      if (c == ',') c = ' ';
    for (const auto& w : text::words_of(l)) {
      // Surplus items on the last line are dropped, not kept for the next question.
      if (static_cast<int>(v.size()) >= n) break;
      if (static_cast<int>(v.size()) < n_int) {
        int i = 0;
        if (fortran_io::read_list(w, {&i}).status != 0) ok = false;
        v.push_back(i);
      } else {
        double d = 0.0;
        if (fortran_io::read_list(w, {&d}).status != 0) ok = false;
        v.push_back(d);
      }
    }
    // Tested after the whole line has been walked, so the rest of a bad line is already consumed
    // and the retry begins with fresh input.
    if (!ok) return false;
  }
  return true;
}

// The group asked once; false when the user leaves.
bool ask_group_once(Console& con, const char* title, const char* rule, const char* prompt_text,
                    Space_Group_Type& sg) {
  // The screen is passed as a function so that next_group can draw it itself; at most 20
  // characters are accepted for the symbol.
  return detail::next_group(con, [&] { option_screen(con, title, rule); }, 20, sg, prompt_text);
}

// A reflection together with the phase it takes under the operator that produced it; the two must
// be kept as a pair.
struct Equivalent {
  IVec3 h;
  float phase;
};

// Expands h through the operators of the group, without repeats. The input itself takes the place
// of operator 0, so the loop starts at 1 and the list is never empty. When several operators lead
// to the same indices the first phase found is kept and later ones are discarded. With 8 operators
// of which pairs give equal indices, 4 entries remain.
std::vector<Equivalent> equivalents(const IVec3& h, float phase, const Space_Group_Type& sg) {
  std::vector<Equivalent> list{{h, phase}};
  for (int i = 1; i < sg.General_Multip; ++i) {
    IVec3 k{};
    float pk = 0.0f;
    RU::Hkl_Rpi(h, phase, sg.SymOp[static_cast<std::size_t>(i)], k, pk);
    bool seen = false;
    for (const auto& e : list)
      if (RU::Hkl_EqualI(e.h, k)) seen = true;
    if (!seen) list.push_back({k, pk});
  }
  return list;
}

// Frame of options 2, 3, 4 and 6: with_phase asks hkl and a phase.
template <class Work>
void reflection_loop(Calculator& calc, const char* title, const char* rule, const char* group_prompt,
                     bool with_phase, int blank_lines, Work work) {
  // The group is asked once and serves every reflection until 0 0 0 is entered. With a phase, four
  // numbers are needed before the exit test is reached, so typing just "0 0 0" makes the reader
  // wait for a fourth one.
  Console& con = calc.con;
  Space_Group_Type sg;
  if (!ask_group_once(con, title, rule, group_prompt, sg)) return;
  while (true) {
    option_screen(con, title, rule);
    con.line(" ");
    con.line("  Space Group: " + text::rtrim(sg.HM_Symbol));
    con.prompt(with_phase ? "  Reflection hkl and phase (0 0 0 0 for exit): " : "  Reflection hkl (0 0 0 for exit): ");
    std::vector<double> v;
    if (!read_free_numbers(con, 3, with_phase ? 1 : 0, v)) {
      con.line(with_phase ? " -> Error in the reflection and phase ... retry!" : " -> Error in the reflection ... retry!");
      con.pause();
      continue;
    }
    for (int i = 0; i < blank_lines; ++i) con.line(" ");
    // The casts lose nothing, because the first three items were parsed as integers before being
    // stored as doubles.
    const IVec3 h{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
    if (h[0] == 0 && h[1] == 0 && h[2] == 0) return;
    work(sg, h, with_phase ? static_cast<float>(v[3]) : 0.0f);
  }
}

void menu_screen(Console& con) {
  con.clear();
  lines(con, {" ", Title, " ", "     Reflections Menu ", " ========================", " ", " ", " [0] Back...", " ",
              " [1] Asymmetric Unit in Reciprocal Space", " [2] Change an arbitrary reflection to the Asymmetric Unit",
              " [3] Systematic Absence of Reflections", " [4] List of Equivalent Reflections",
              " [5] List of unique reflections within a range of S or D (output to a File)",
              " [6] Multiplicity of reflections", " "});
  con.prompt(" OPTION: ");
}

}  // namespace

// The keys are two characters wide because menu_loop compares them with an answer padded to that
// width; a key written as "1" would never match.
void Reflections_Menu(Calculator& calc) {
  detail::menu_loop(calc, menu_screen,
                    {{"1 ", Reflection_Asu_Option}, {"2 ", Reflections_To_Asu_Option}, {"3 ", Absence_Option},
                     {"4 ", Equivalent_Reflections_Option}, {"5 ", Unique_Reflections_File},
                     {"6 ", Reflection_Multiplicity_Option}});
}

// Two nested dialogues: the inner one takes reflections for the current group, and an empty line
// there returns to the group question. Leaving the option itself happens at the group question.
void Reflection_Asu_Option(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "     Asymmetric Unit in Reciprocal Space";
  const char* rule = " ===========================================";
  Space_Group_Type sg;
  while (true) {
    if (!ask_group_once(con, title, rule, " => Space Group (HM/Hall/Num): ", sg)) return;
    RU::Write_Asu(sg, &con.out());
    con.line(" ");
    con.pause();
    while (true) {
      con.prompt(" Enter a reflection [3 integers] <cr> -> stops: ");
      const std::string t = text::strip(con.read_text(20));
      if (t.empty()) break;
      std::vector<int> v;
      if (!read_ints(t, 3, v)) continue;  // not three integers: asked again
      const IVec3 h{v[0], v[1], v[2]};
      const IVec3 k = RU::Get_Hequiv_Asu(h, sg);
      con.line(" Input reflection: " + hkl_text(h) + "   Equivalent reflection in A.U.: " + hkl_text(k));
    }
  }
}

// Every equivalent of the typed reflection is tried, and those that Asu_Hkl can place are printed
// with the phase that belongs to that equivalent, not the phase typed in.
void Reflections_To_Asu_Option(Calculator& calc) {
  reflection_loop(calc, "     Put Reflections in the Asymmetric Unit", " ==============================================",
                  " => Space Group (HM/Hall/Num): ", true, 2,
                  [&](const Space_Group_Type& sg, const IVec3& h, float phase) {
                    for (const auto& e : equivalents(h, phase, sg)) {
                      const IVec3 g = RU::Asu_Hkl(e.h, sg);
                      // A result of 0 0 0 is treated as no placement and is not printed.
                      const bool zero = g[0] == 0 && g[1] == 0 && g[2] == 0;
                      // Detects a placement that merely reverses all three signs, such as -1 -2 -3
                      // going to 1 2 3. By Friedel's law the opposite reflection has the opposite
                      // phase, so printing e.phase beside g would pair the indices with the wrong
                      // phase.
                      const bool minus = g[0] == -e.h[0] && g[1] == -e.h[1] && g[2] == -e.h[2];
                      if (!zero && !minus)
                        calc.con.line(" Reflection in asymmetric unit: " + hkl_text(g) + write_F(e.phase, 8, 1));
                    }
                    calc.con.line(" ");
                    calc.con.pause();
                  });
}

void Absence_Option(Calculator& calc) {
  reflection_loop(calc, "     Systematic Absence of Reflections", "  =======================================",
                  " => Space Group (HM/Hall/Num): ", false, 1,
                  [&](const Space_Group_Type& sg, const IVec3& h, float) {
                    calc.con.line(RU::Hkl_AbsentI(h, sg) ? " This reflexion IS a Systematic Absence"
                                                         : " This reflexion IS NOT a Systematic Absence");
                    calc.con.line(" ");
                    calc.con.pause();
                  });
}

void Equivalent_Reflections_Option(Calculator& calc) {
  reflection_loop(calc, "     List of equivalent reflections ", " ======================================",
                  " => Space Group (HM/Hall/Num): ", true, 1,
                  [&](const Space_Group_Type& sg, const IVec3& h, float phase) {
                    Console& con = calc.con;
                    const auto list = equivalents(h, phase, sg);
                    int written = 0;
                    // Two equivalents share a line, and an odd last one stands alone: 5 entries
                    // take 3 lines.
                    for (std::size_t i = 0; i < list.size(); i += 2) {
                      std::string l = "     " + hkl_text(list[i].h) + write_F(list[i].phase, 8, 1);
                      if (i + 1 < list.size())
                        l += std::string(10, ' ') + hkl_text(list[i + 1].h) + write_F(list[i + 1].phase, 8, 1);
                      con.line(l);
                      // Stops after every 12 lines, that is 24 reflections, so that a long list
                      // can be read before it scrolls away. The pause after the loop comes in
                      // addition to these.
                      if (++written % 12 == 0) {
                        con.line(" ");
                        con.pause();
                        con.line(" ");
                      }
                    }
                    con.line(" ");
                    con.pause();
                  });
}

void Reflection_Multiplicity_Option(Calculator& calc) {
  reflection_loop(calc, "        Multiplicity of Reflections", "  ======================================",
                  " Space Group (HM/Hall/Num): ", false, 1,
                  [&](const Space_Group_Type& sg, const IVec3& h, float) {
                    const int m = RU::Hkl_MultI(h, sg, true);
                    calc.con.line("      Multiplicity of reflection: " + hkl_text(h) + " : " + write_I(m, 6));
                    calc.con.line(" ");
                    calc.con.pause();
                  });
}

// ---- Unique reflections.

std::vector<RU::Reflect_Type> Unique_Reflections(const Cell_Type& cell, const Space_Group_Type& group, float s1,
                                                 float s2) {
  std::vector<RU::Reflect_Type> list;
  // An interval that is reversed or ends at or below zero gives an empty list without calling the
  // generator.
  if (s2 < s1 || s2 <= 0.0f) return list;
  // The size estimate is only a starting point; 64 spare places are added and 64 is also the
  // minimum. A negative lower limit counts as zero here, while the generator still receives s1
  // unchanged.
  std::size_t capacity =
      static_cast<std::size_t>(std::max(64, RU::Get_MaxNumRef(s2, cell.Cell_Vol, std::max(s1, 0.0f)) + 64));
  while (true) {
    list.assign(capacity, RU::Reflect_Type{});
    int n = 0;
    RU::Hkl_Uni_Reflect(cell, group, true, s1, s2, "s", n, list);
    // A count below the capacity proves that the list was not cut short. A completely filled list
    // might have been, so the capacity is doubled and the whole search is repeated: 164 found in
    // 164 places leads to a second run with 328.
    if (static_cast<std::size_t>(n) < capacity) {
      list.resize(static_cast<std::size_t>(n));
      return list;
    }
    capacity *= 2;
  }
}

bool Write_Unique_Reflections(const std::string& path, const Space_Group_Type& group, const Cell_Type& cell,
                              float s1, float s2, const std::vector<RU::Reflect_Type>& list, std::string* error) {
  // The rows are produced inside the callback given to replace_file, which supplies the stream;
  // its result is passed back unchanged, and error is where the caller looks for the reason.
  return platform::replace_file(
      path,
      [&](std::ostream& o) {
        o << "    LIST OF UNIQUE REFLECTIONS" << '\n' << " ================================" << '\n';
        CS::Write_SpaceGroup(group, &o);
        CM::Write_Crystal_Cell(cell, o);
        o << '\n' << " => List of reflections within: " << write_F(s1, 8, 4) << write_F(s2, 8, 4) << " 1/Ang" << '\n';
        o << '\n' << '\n' << "   h   k   l    m     1/d         #" << '\n' << "   ================================"
          << '\n';
        std::string l;
        for (std::size_t i = 0; i < list.size(); ++i) {
          const auto& r = list[i];
          l.clear();
          fortran_io::append_I(l, r.H[0], 4);
          fortran_io::append_I(l, r.H[1], 4);
          fortran_io::append_I(l, r.H[2], 4);
          fortran_io::append_I(l, r.Mult, 5);
          // S is sin(theta)/lambda and the column shows 1/d, which is twice that by Bragg's law: S
          // = 0.25 is printed as 0.50000. The interval in the heading stays in S, so a list up to
          // 0.5 has values up to 1.0 in this column.
          fortran_io::append_F(l, 2.0 * static_cast<double>(r.S), 10, 5);
          fortran_io::append_I(l, static_cast<long long>(i + 1), 8);
          l += '\n';
          o << l;
        }
        return true;
      },
      error);
}

void Unique_Reflections_File(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  Cell_Type cell;
  // Stays true until both group and cell have been accepted; later passes then go straight to the
  // interval and reuse them.
  bool first = true;
  while (true) {
    con.clear();
    lines(con, {" ", "         GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                "     Output List of Unique Reflections to a file  ", "   ===============================================",
                " ", " "});
    if (first) {
      con.prompt(" => Space Group (HM/Hall/Num): ");
      const std::string g = text::strip(con.read_text(20));
      if (g.empty()) return;
      if (!detail::build_group(g, sg)) {
        report(con, CS::Symm_Error_Text);
        continue;
      }
      while (true) {
        con.prompt(" Unit Cell Parameters ( a b c alpha beta gamma): ");
        std::vector<float> c;
        if (!read_reals(con.read_text(), 6, c)) {
          con.line(" -> Error in the unit cell parameters ... retry!");
          continue;
        }
        CM::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
        // Written as a negated comparison so that a volume that is not a number is refused along
        // with zero and negative ones.
        if (CM::Crys_Err_Flag || !(cell.Cell_Vol > 0.0f)) {
          con.line(text::rtrim(CM::Crys_Err_Flag ? CM::Crys_Err_Text : std::string(" Bad cell parameters ")));
          continue;
        }
        break;
      }
      first = false;
    }
    std::vector<float> s;
    while (true) {
      con.line(" ");
      con.prompt(" INTERVAL in Sin_Theta/Lambda (0 0 for exit): ");
      if (read_reals(con.read_text(), 2, s)) break;
      con.line(" -> Error in the interval ... retry!");
    }
    // Both limits must be practically zero to leave, because an interval such as 0 0.5 that starts
    // at the origin is a valid request.
    if (s[0] < 1e-5f && s[1] < 1e-5f) return;
    // Lattice points within sin(theta)/lambda = s2 (the estimate of Get_MaxNumRef, in double).
    const double estimate = 4.0 * 3.14159265 / 3.0 * cell.Cell_Vol * 8.0 * std::pow(double(s[1]), 3);
    // This must come before Unique_Reflections, which allocates memory for the list from a similar
    // estimate held in an int.
    if (estimate > Max_List_Reflections) {
      // Limiting the value to 1e18 keeps the conversion to long long in range for very large
      // intervals.
      con.line(" -> About " + std::to_string(static_cast<long long>(std::min(estimate, 1e18))) +
               " reflections in this interval: more than " +
               std::to_string(Max_List_Reflections) + " for one list ... retry!");
      continue;
    }
    con.line(" ");
    const auto list = Unique_Reflections(cell, sg, s[0], s[1]);
    // Only the name is asked again when writing fails; the list already computed is kept.
    while (true) {
      con.line(" ");
      con.prompt(" Name of the output file: ");
      const std::string name = text::strip(con.read_text(80));
      if (name.empty()) {
        con.line(" -> A file name must be given ... retry!");
        continue;
      }
      std::string error;
      if (Write_Unique_Reflections(name, sg, cell, s[0], s[1], list, &error)) break;
      con.line(" -> The file " + name + " cannot be written: " + error);
    }
  }
}

}  // namespace TELK_Calculator
