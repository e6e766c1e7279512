// TELK_Pyrvant: menu, queries, descriptions and listings.
#include "tools/pyrvant/pyrvant.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/terminal.h"

namespace TELK_Pyrvant {

namespace {

namespace md = TELK_Magnetic_Database;
namespace cs = TELK_Crystallographic_Symmetry;
using fortran_io::write_I;

// Runs a text menu over the table of magnetic space groups. Run_Pyrvant loads the database, then
// loops: a query sets found and found_index in the shared Pyrvant_Run, and Describe_Group prints
// that group and adds it to results_text, which is written out whole each time. Input comes in
// through Read_Answer, which raises end_of_input when the stream is dry; the menu checks this
// after its steps so that no loop goes on asking. The global flag Hexa is set for each described
// group and reset before each menu choice is carried out.
std::string padded(const std::string& s, std::size_t w) {
  std::string t = s.substr(0, std::min(w, s.size()));
  t.resize(w, ' ');
  return t;
}
// Group numbers run from 1 to Magnetic_Group_Count while the table counts from 0. k is not checked
// here.
const md::Magnetic_Group_Entry& group(int k) { return md::magnetic_groups[k - 1]; }

// The first item of a free-format list as an integer.
bool read_integer(const std::string& text, int& n) {
  std::size_t b = text.find_first_not_of(" ,");
  if (b == std::string::npos) return false;
  std::size_t e = text.find_first_of(" ,", b);
  const std::string item = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
  char* end = nullptr;
  const long v = std::strtol(item.c_str(), &end, 10);
  // The whole item must be a number: "62 x" gives 62, but "62.441" and "P6_3/mmc" fail and leave n
  // as it was. family relies on this to tell a number from a symbol.
  if (end == item.c_str() || *end != '\0') return false;
  n = static_cast<int>(v);
  return true;
}

// A prompt has no line end, so it is flushed to be visible before the program waits for the
// answer.
void prompt(Pyrvant_Run& run, const std::string& text) { run.out << text << std::flush; }

void clear_screen(Pyrvant_Run& run) {
  // The escape sequences go out only when standard output is a terminal, which keeps them out of
  // redirected output.
  if (platform::stdout_is_terminal()) run.out << "\033[2J\033[H" << std::flush;
}

// A key wait: one line read.
bool wait(Pyrvant_Run& run) {
  prompt(run, " => Press <Enter> to continue ...");
  std::string line;
  return Read_Answer(run, 80, line);
}

bool save_results(Pyrvant_Run& run) {
  std::string error;
  // The file is replaced by the full text collected so far, so results_text must only be added to,
  // or earlier results vanish from the file.
  if (!platform::replace_file(run.results_path, run.results_text, &error)) {
    run.out << " => Error writing the results file " << run.results_path << ": " << error << '\n';
    return false;
  }
  return true;
}

std::string transformation_text(const md::Magnetic_Group_Entry& g, std::size_t width) {
  std::string s;
  // The origin is stored as numerators over a common denominator; a zero denominator is taken as 1
  // to avoid dividing by zero.
  const float d = static_cast<float>(g.og_bns_den == 0 ? 1 : g.og_bns_den);
  cs::Get_Trasfm_Symbol(g.og_bns_matrix, {g.og_bns_origin[0] / d, g.og_bns_origin[1] / d, g.og_bns_origin[2] / d},
                        s);
  return text::strip(s.substr(0, std::min(width, s.size())));
}

// Repeats the prompt until match finds a group or the answer is blank.
template <class Match>
bool query(Pyrvant_Run& run, const std::string& text, Match match) {
  // Cleared first, so that a blank answer cannot leave the group of an earlier query for
  // Describe_Group to print.
  run.found = false;
  for (;;) {
    run.out << '\n';
    prompt(run, text);
    if (!Read_Answer(run, 14, run.query)) return false;
    // A blank answer and the end of the input both return false; end_of_input tells them apart.
    if (text::rtrim(run.query).empty()) return false;
    if (match(text::rtrim(run.query))) return true;
  }
}

bool query_symbol(Pyrvant_Run& run, const std::string& text, bool og, const std::string& what) {
  return query(run, text, [&](const std::string& answer) {
    for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
      // The comparison is exact, upper and lower case included, and the first group in database
      // order wins.
      if (text::rtrim(og ? group(k).og_symbol : group(k).bns_symbol) == answer) {
        run.found = true;
        run.found_index = k;
        return true;
      }
    }
    run.out << " => The " << what << " symbol: " << text::strip(answer) << " is illegal! " << '\n';
    return false;
  });
}

std::string no_blanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

void family(Pyrvant_Run& run, bool og) {
  for (;;) {
    run.out << '\n';
    prompt(run,
           " => Enter the symbol (or the number) of the crystallographic space group (eg: "
           "P2_12_12_1,P6_3/mmc,...): ");
    std::string answer;
    if (!Read_Answer(run, 14, answer) || text::rtrim(answer).empty()) return;
    int n = 0;
    // An answer that is not a plain integer is looked up as a BNS symbol, and the first number
    // part of the group found becomes the family number, for the OG listing as well.
    if (!read_integer(answer, n)) {
      bool hit = false;
      for (int k = 1; k <= md::Magnetic_Group_Count && !hit; ++k) {
        if (text::rtrim(group(k).bns_symbol) == text::rtrim(answer)) {
          n = group(k).bns_number_parts[0];
          hit = true;
        }
      }
      // An unknown symbol leads straight back to the prompt, without a message.
      if (!hit) continue;
    }
    int count = 0;
    for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
      const md::Magnetic_Group_Entry& g = group(k);
      // The family is the first part of the group number in the chosen setting. A number that no
      // group carries lists nothing, and the prompt returns.
      if ((og ? g.og_number_parts[0] : g.bns_number_parts[0]) != n) continue;
      ++count;
      // The padding to fixed widths keeps the BNS, OG and type columns aligned whatever the length
      // of the symbols.
      run.out << "  #" << write_I(count, 4) << " -> Group Number: " << write_I(k, 4)
              << padded(" BNS: " + padded(g.bns_number, 12) + " " + padded(g.bns_symbol, 14), 33)
              << padded("  OG: " + padded(g.og_number, 12) + " " + padded(g.og_symbol, 14) +
                            "     Magnetic Group type:",
                        58)
              << write_I(g.magnetic_type, 1) << '\n';
      if (g.magnetic_type == 4)
        run.out << "           OG-BNS transformation: " << transformation_text(g, 30) << '\n';
    }
  }
}

const char* const Banner[] = {
    " --------------------------------------------",
    " ----  MAGNETIC SPACE GROUPS INFORMATION ----",
    " --------------------------------------------",
    "  Program to get information about magnetic groups ",
    "  The program uses following database:  ",
    "  Magnetic Space Groups",
    "  compiled by the keepers of the magnetic space-group tables",
    "  of the crystallographic data service",
    "  June 2010",
    "  These data are based on data from:",
    "  the published tables of the magnetic space-group types",
    "  (an article on the types of the magnetic space groups)",
    "  and the monograph on the theory of symmetry in solids",
    "  with its tables of the Shubnikov groups",
    " ",
    "  Program pyrvant of the Telkora suite",
    " ",
};

}  // namespace

bool Read_Answer(Pyrvant_Run& run, std::size_t width, std::string& answer) {
  std::string line;
  if (!std::getline(run.in, line)) {
    run.end_of_input = true;
    // Even at the end of the input the answer has its full width, so callers may look at answer[0]
    // without a length test.
    answer = std::string(width, ' ');
    return false;
  }
  // Lines ending in carriage return and newline would otherwise carry the return into the
  // comparisons.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  answer = padded(line, width);
  return true;
}

bool Query_Litvin(Pyrvant_Run& run) {
  run.found = false;
  for (;;) {
    run.out << '\n';
    prompt(run, " => Enter the number of the Shubnikov group (Litvin last number): ");
    if (!Read_Answer(run, 14, run.query)) return false;
    int n = 0;
    // A blank or non-numeric answer gives up the query here, while a number out of range is asked
    // for again.
    if (!read_integer(run.query, n)) return false;
    if (n < 1 || n > md::Magnetic_Group_Count) {
      run.out << " => The number of the Shubnikov group should be between 1 and 1651!" << '\n';
      continue;
    }
    // The database order keeps a group far from its Litvin number for some
    // groups: search them all.
    for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
      // The third part of the OG number is the running number that the user enters; found_index is
      // the position in the table, which may differ.
      if (group(k).og_number_parts[2] == n) {
        run.found = true;
        run.found_index = k;
        return true;
      }
    }
    run.out << " => The Shubnikov group number n_OG=" << write_I(n, 4) << "    is outside the range: "
            << write_I(1, 5) << write_I(md::Magnetic_Group_Count, 5) << '\n';
  }
}

bool Query_OG_Symbol(Pyrvant_Run& run) {
  return query_symbol(run, " => Enter the symbol of the Shubnikov group (OG setting): ", true, "OG");
}
bool Query_BNS_Symbol(Pyrvant_Run& run) {
  return query_symbol(run, " => Enter the symbol of the Shubnikov group (BNS setting): ", false, "BNS");
}

bool Query_OG_Label(Pyrvant_Run& run) {
  return query(run, " => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
               [&](const std::string& answer) {
                 for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
                   const auto& p = group(k).og_number_parts;
                   // write_I pads with blanks, so 55, 4 and 444 must be squeezed to "55.4.444"
                   // before they can equal the typed label.
                   if (no_blanks(write_I(p[0], 3) + "." + write_I(p[1], 3) + "." + write_I(p[2], 4)) == answer) {
                     run.found = true;
                     run.found_index = k;
                     return true;
                   }
                 }
                 run.out << " => The Litvin (OG) number: " << text::strip(answer) << " is not correct! " << '\n';
                 return false;
               });
}

bool Query_BNS_Label(Pyrvant_Run& run) {
  return query(run, " => Enter the full label number of the group (BNS setting, eg: 45.237): ",
               [&](const std::string& answer) {
                 for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
                   const auto& p = group(k).bns_number_parts;
                   // BNS labels have two parts, as in 45.237; the answer must match without
                   // leading zeros or inner blanks.
                   if (no_blanks(write_I(p[0], 3) + "." + write_I(p[1], 3)) == answer) {
                     run.found = true;
                     run.found_index = k;
                     return true;
                   }
                 }
                 run.out << " => The BNS number: " << text::strip(answer) << " is not correct! " << '\n';
                 return false;
               });
}

void Describe_Group(Pyrvant_Run& run, bool og_setting) {
  // A query ended by a blank answer also arrives here, with found false.
  if (!run.found) {
    run.out << " => Error in the previous command ..." << '\n';
    return;
  }
  const int k = run.found_index;
  const int parent = group(k).og_number_parts[0];
  // Space groups 143 to 194 are the trigonal and hexagonal ones. The flag is global, so it must be
  // set before the output calls that follow.
  cs::Hexa = parent >= 143 && parent <= 194;
  const std::string kind = og_setting ? "OG" : "BNS";
  // The description is written without passing run.out, so run.out is flushed before it and
  // std::cout after it to keep the texts in order.
  run.out << std::flush;
  md::write_magnetic_data(k);
  std::cout << std::flush;
  std::ostringstream file;
  // The same description is produced a second time into a string, for the results file.
  md::write_magnetic_data(k, &file);
  run.results_text += file.str();
  save_results(run);
  run.out << " . . . " << '\n';
  prompt(run, " => Enter a new " + kind + " setting (e.g.: -b,a,c;0,0,1/2) (<cr>=none): ");
  if (!Read_Answer(run, 80, run.setting)) return;
  // Answers of up to ten characters count as none: "a,b,c" is ignored, while "a,b,c;0,0,0" with
  // its eleven is read.
  if (text::rtrim(run.setting).size() <= 10) return;
  RMat3 mat{};
  Vec3 orig{};
  TELK_String_Utilities::Get_Transf(text::rtrim(run.setting), mat, orig);
  if (TELK_String_Utilities::Err_String) {
    run.out << " => The setting " << text::strip(run.setting)
            << " cannot be read: " << text::strip(TELK_String_Utilities::Err_String_Message) << '\n';
    return;
  }
  // Rounding lets small floating-point errors pass. "-b,a,c" has determinant 1 and is accepted;
  // "a,c,b" has -1 and is refused.
  if (std::lround(TELK_Math_3D::Determ_A_R(mat)) != 1) {
    run.out << " => The transformation matrix should have a determinant equal to ONE!" << '\n';
    return;
  }
  // Stored only after both checks, so a rejected setting does not replace the last good matrix and
  // origin.
  run.setting_matrix = mat;
  run.setting_origin = orig;
  prompt(run, " => Is this a direct transform (d) or the inverse (i)?: ");
  std::string answer;
  if (!Read_Answer(run, 80, answer)) return;
  // Blank or a leading lower-case "d" means direct; any other answer selects the inverse.
  const bool direct = text::rtrim(answer).empty() || answer[0] == 'd';
  run.out << std::flush;
  md::write_magnetic_data(k, nullptr, &run.setting_matrix, &run.setting_origin, direct, kind);
  std::cout << std::flush;
  std::ostringstream file2;
  md::write_magnetic_data(k, &file2, &run.setting_matrix, &run.setting_origin, direct, kind);
  run.results_text += file2.str();
  save_results(run);
}

void List_Family_OG(Pyrvant_Run& run) { family(run, true); }
void List_Family_BNS(Pyrvant_Run& run) { family(run, false); }

void List_Type4_Transformations(Pyrvant_Run& run) {
  for (int k = 1; k <= md::Magnetic_Group_Count; ++k) {
    const md::Magnetic_Group_Entry& g = group(k);
    // Only type 4 groups are listed, in table order, with the transformation cut at 50 characters
    // instead of the 30 used in the family lists.
    if (g.magnetic_type != 4) continue;
    run.out << write_I(k, 5) << padded("  BNS:" + padded(g.bns_number, 12) + " " + text::rtrim(g.bns_symbol), 34)
            << padded(" OG:" + padded(g.og_number, 12) + " " + text::rtrim(g.og_symbol), 34) << "  "
            << transformation_text(g, 50) << '\n';
  }
}

int Run_Pyrvant(std::istream& in, std::ostream& out) {
  Pyrvant_Run run(in, out);
  out << " ... Reading database ...." << '\n';
  md::read_magnetic_data();
  if (md::err_magnetic_db) {
    out << " ... Error reading the database ...." << '\n' << text::strip(md::err_magnetic_db_mess) << '\n';
    prompt(run, " ... Press <cr> to finish");
    std::string line;
    // The answer is not used; the read only holds the error message on the screen until a key line
    // arrives.
    Read_Answer(run, 80, line);
    out << '\n';
    return 1;
  }
  out << " ... done ...." << '\n';
  // Writing the file before the first menu shows at once whether the path can be written; if not,
  // the program ends with 1 before any query is made.
  if (!save_results(run)) return 1;
  for (;;) {
    clear_screen(run);
    for (const char* l : Banner) out << l << '\n';
    if (run.first_pass) {
      run.first_pass = false;
      prompt(run, " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: ");
      if (!Read_Answer(run, 4, run.option)) break;
      // Asked once per run. Any answer but "2" leaves the operator flag as it was.
      if (text::rtrim(run.option) == "2") md::Mxmymz_Operators = true;
    }
    out << " \n     Main Menu \n ======================\n \n \n [0] Exit\n \n"
        << " [1] Get Full Information from the Litvin final number\n"
        << " [2] Get Full Information from the OG symbol\n"
        << " [3] Get Full Information from the OG full number label\n"
        << " [4] Get Full Information from the BNS symbol\n"
        << " [5] Get Full Information from the BNS full number label\n"
        << " [6] List of Shubnikov groups from the family of a Space Group (OG)\n"
        << " [7] List of Shubnikov groups from the family of a Space Group (BNS)\n"
        << " [8] List of OG-BNS transformations for Type 4 groups\n"
        << " \n";
    prompt(run, " OPTION: ");
    if (!Read_Answer(run, 4, run.option)) break;
    const std::string choice = text::strip(run.option);
    if (choice.empty() || choice == "0") break;
    // Describe_Group may have left the flag set for a hexagonal group; without the reset it would
    // carry over into the next choice.
    cs::Hexa = false;
    if (choice.size() == 1 && choice[0] >= '1' && choice[0] <= '5') {
      bool og = false;
      switch (choice[0]) {
        // og stays false for the Litvin number, so the prompt for a new setting then speaks of
        // BNS.
        case '1': Query_Litvin(run); break;
        case '2': Query_OG_Symbol(run); og = true; break;
        case '3': Query_OG_Label(run); og = true; break;
        case '4': Query_BNS_Symbol(run); break;
        default: Query_BNS_Label(run); break;
      }
      // Checked before the description, since Describe_Group would otherwise report an error for a
      // query that merely ran out of input.
      if (run.end_of_input) break;
      Describe_Group(run, og);
      if (run.end_of_input) break;
      out << " " << '\n';
      if (!wait(run)) break;
    } else if (choice == "6" || choice == "7") {
      // No key wait is needed after these lists, because they keep prompting until a blank answer.
      if (choice == "6") List_Family_OG(run); else List_Family_BNS(run);
      if (run.end_of_input) break;
    } else if (choice == "8") {
      List_Type4_Transformations(run);
      out << " " << '\n';
      if (!wait(run)) break;
    } else {
      out << " => Error in the previous command ..." << '\n' << " " << '\n';
      if (!wait(run)) break;
    }
  }
  // Running out of input is a normal end: it adds a message, but the return value is 0 as for a
  // chosen exit.
  if (run.end_of_input) out << '\n' << " => End of input: pyrvant ends." << '\n';
  out << std::flush;
  return 0;
}

}  // namespace TELK_Pyrvant
