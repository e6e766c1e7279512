// Non-atomic (global) parameters: their refinable codes, the fix and vary
// rules with the crystal-system constraints on the cell, and the reader of
// gfix and gvary lines.
#include <algorithm>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

// Turns gfix and gvary lines into changes of the refinement codes of global parameters, where code
// 0 means fixed and a positive code is the 1-based number of a refinable parameter. Control runs
// from Read_Global_Refinement_Codes, which splits a line into fields, through
// Read_NonAtomic_Code_Field, which resolves names and bounds, to Set_NonAtomic_Refinement_Codes,
// which picks the list entries. Adding and deleting go through the shared refinable-parameter
// table, so list codes and table have to change together. Errors travel through the shared
// Err_RefCodes flag, which is reset on entry and tested after each field.
int entry_count(const NonAtomic_Parameter_List_Type& list) {
  return std::clamp(list.NPar, 0, static_cast<int>(list.Par.size()));
}

// Entries are counted from 1, matching the positions handed to add_refinable. There is no range
// check here, so i must already lie in 1..entry_count(list).
NonAtomic_Parameter_Type& entry(NonAtomic_Parameter_List_Type& list, int i) {
  return list.Par[static_cast<std::size_t>(i - 1)];
}

bool starts(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Decides whether an entry belongs to a group; lname must already be trimmed and lower case. Code
// 0 wants the exact name, 1 to 7 test parts of it, and 8 falls to the default and takes
// everything. With number_text "02", code 2 accepts only cell names containing "02". Names
// starting with "bcext" join group 6 when fixing but not when varying.
bool selected(int code, const std::string& lname, const std::string& name, const std::string& number_text,
              bool fix) {
  switch (code) {
    case 0: return lname == text::lower(text::rtrim(name));
    case 1: return starts(lname, "bkg");
    case 2: return lname.find("cell") != std::string::npos &&
                   (number_text.empty() || lname.find(number_text) != std::string::npos);
    case 3: return lname == "up" || lname == "vp" || lname == "wp";
    case 4: return starts(lname, "siz") || starts(lname, "gsiz");
    case 5: return starts(lname, "str") || starts(lname, "lstr");
    case 6: return starts(lname, "ext") || (fix && starts(lname, "bcext"));
    case 7: return starts(lname, "sc");
    default: return true;
  }
}

std::string two_digits(int number) { return fortran_io::write_I(number, 2, 2); }

struct Limits {
  float lower, upper, step;
  int condition;
};

// An entry that already has a code is left alone, so varying twice neither creates a second
// parameter nor replaces the first bounds.
void vary_entry(NonAtomic_Parameter_List_Type& list, int i, const Limits& l) {
  if (entry(list, i).Code == 0) Add_NonAtomic_Refinable(i, l.lower, l.upper, l.step, l.condition, list);
}

// b (and c) follow a: an own parameter is given up first.
void tie_entry(NonAtomic_Parameter_List_Type& list, int i, int master) {
  // The master's code is read afresh after the deletion, because deleting runs through the codes
  // of the whole list and may alter it. A fixed master passes on code 0, and the multiplier then
  // becomes 0 as well.
  NonAtomic_Parameter_Type& p = entry(list, i);
  if (p.Code != 0 && p.Code != entry(list, master).Code) Delete_NonAtomic_Refinable(p.Code, list);
  p.Code = entry(list, master).Code;
  p.Multiplier = p.Code == 0 ? 0.0f : 1.0f;
}

// An angle set by the system loses its parameter.
void fix_entry(NonAtomic_Parameter_List_Type& list, int i, float value) {
  // The value is set even when the entry was not refined, so the angle agrees with the crystal
  // system in either case.
  entry(list, i).Value = value;
  if (entry(list, i).Code != 0) Delete_NonAtomic_Refinable(entry(list, i).Code, list);
}

// Finds the first cell entry and treats it and the next five as a, b, c, alpha, beta, gamma, so
// the list must hold them together and in that order. The system text is "Name setting", for
// example "Monoclinic b". An unrecognised name changes nothing.
void vary_cell_by_system(NonAtomic_Parameter_List_Type& list, const std::string& system,
                         const std::string& number_text, const Limits& l) {
  const int n = entry_count(list);
  int a = 0;
  for (int i = 1; i <= n && a == 0; ++i)
    if (selected(2, text::lower(text::rtrim(entry(list, i).Name)), "", number_text, false)) a = i;
  // With a at position 3, gamma is at 8, so a list of 7 entries is refused before any code or
  // value is touched.
  if (a == 0 || a + 5 > n) {
    set_error("The six cell parameters needed by the crystal-system constraints were not found");
    return;
  }
  const auto blank = system.find(' ');
  // The system name is what stands before the first blank; a text without a blank gives an empty
  // name and matches no branch.
  const std::string crys = blank == std::string::npos ? std::string() : system.substr(0, std::min<std::size_t>(blank, 15));
  const std::string setting = blank == std::string::npos ? std::string() : system.substr(blank + 1, 5);
  const int b = a + 1, c = a + 2, alpha = a + 3, beta = a + 4, gamma = a + 5;
  auto vary = [&](int i) { vary_entry(list, i, l); };
  if (crys == "Triclinic") {
    for (int i = a; i <= gamma; ++i) vary(i);
  } else if (crys == "Monoclinic") {
    vary(a), vary(b), vary(c);
    // The letter names the free angle: "b" frees beta and sets the other two to 90. If none of the
    // three letters is present, the angles keep their values and codes.
    if (setting.find('b') != std::string::npos) {
      fix_entry(list, alpha, 90.0f), fix_entry(list, gamma, 90.0f), vary(beta);
    } else if (setting.find('c') != std::string::npos) {
      fix_entry(list, alpha, 90.0f), fix_entry(list, beta, 90.0f), vary(gamma);
    } else if (setting.find('a') != std::string::npos) {
      fix_entry(list, beta, 90.0f), fix_entry(list, gamma, 90.0f), vary(alpha);
    }
  } else if (crys == "Orthorhombic") {
    for (int i = alpha; i <= gamma; ++i) fix_entry(list, i, 90.0f);
    vary(a), vary(b), vary(c);
  } else if (crys == "Tetragonal" || crys == "Trigonal" || crys == "Hexagonal") {
    const bool hex = crys != "Tetragonal";
    // b takes the value of a before the codes are joined, so the shared parameter starts from
    // equal lengths.
    entry(list, b).Value = entry(list, a).Value;
    fix_entry(list, alpha, 90.0f), fix_entry(list, beta, 90.0f), fix_entry(list, gamma, hex ? 120.0f : 90.0f);
    // a must be varied before b is tied to it, since tie_entry copies whatever code a has at that
    // moment.
    vary(a), tie_entry(list, b, a), vary(c);
  } else if (crys == "Cubic") {
    for (int i = alpha; i <= gamma; ++i) fix_entry(list, i, 90.0f);
    entry(list, b).Value = entry(list, a).Value;
    entry(list, c).Value = entry(list, a).Value;
    vary(a), tie_entry(list, b, a), tie_entry(list, c, a);
  }
}

}  // namespace

// Creates a new parameter from the entry's current value and name, and passes i along as its
// owner. An index outside the list is ignored without an error.
void Add_NonAtomic_Refinable(int i, float lower, float upper, float step, int condition,
                             NonAtomic_Parameter_List_Type& list) {
  if (i < 1 || i > entry_count(list)) return;
  NonAtomic_Parameter_Type& p = entry(list, i);
  p.Code = add_refinable(p.Value, p.Name, lower, upper, step, condition, i);
  p.Multiplier = 1.0f;
}

// When is_new is false, the entry joins the parameter numbered Refinable_Count, the last one in
// the table, with factor 1. The bounds, step and condition are then unused.
void Assign_NonAtomic_Code(int i, bool is_new, float lower, float upper, float step, int condition,
                           NonAtomic_Parameter_List_Type& list) {
  if (is_new) {
    Add_NonAtomic_Refinable(i, lower, upper, step, condition, list);
    return;
  }
  if (i < 1 || i > entry_count(list)) return;
  entry(list, i).Code = Refinable_Count;
  entry(list, i).Multiplier = 1.0f;
}

// Removes parameter n from the entries first and from the table afterwards. n is passed by value,
// so it stays fixed while the codes it was read from change. If no entry reports a use of n, the
// table is left as it is.
void Delete_NonAtomic_Refinable(int n, NonAtomic_Parameter_List_Type& list) {
  if (n < 1) return;
  bool found = false;
  const int np = entry_count(list);
  for (int i = 1; i <= np; ++i) drop_code(entry(list, i).Code, entry(list, i).Multiplier, n, found);
  if (found) Remove_Refinable_Parameter(n);
}

// The keys are the four-letter "gvar" and "gfix"; another key returns without an error. A blank
// name is refused even for a group, where it does not take part in the selection.
void Set_NonAtomic_Refinement_Codes(int code, const std::string& key, const std::string& name, float lower,
                                    float upper, float step, int condition, NonAtomic_Parameter_List_Type& list,
                                    const std::string* system, int number) {
  Init_Err_Refinement_Codes();
  if (text::len_trim(name) == 0) {
    set_error("No name for a parameter to be refined");
    return;
  }
  if (code < 0 || code > 8) {
    set_error("Incompatible information for this Non-atomic parameter " + text::rtrim(name));
    return;
  }
  const std::string k = text::rtrim(key);
  const bool vary = k == "gvar";
  if (!vary && k != "gfix") return;
  const std::string number_text = number > 0 ? two_digits(number) : std::string();
  const Limits l{lower, upper, step, condition};
  // Varying the cell with a known crystal system bypasses the plain loop, so that angles and equal
  // axes are constrained together. Fixing the cell always takes the loop.
  if (vary && code == 2 && system) {
    vary_cell_by_system(list, *system, number_text, l);
    return;
  }
  // The list length is taken anew at each turn, and a deletion changes codes, not positions, so i
  // stays valid throughout.
  for (int i = 1; i <= entry_count(list); ++i) {
    if (!selected(code, text::lower(text::rtrim(entry(list, i).Name)), name, number_text, !vary)) continue;
    NonAtomic_Parameter_Type& p = entry(list, i);
    if (vary) {
      if (p.Code != 0) continue;
      Add_NonAtomic_Refinable(i, lower, upper, step, condition, list);
      if (code == 0) return;
    } else {
      if (p.Code != 0) Delete_NonAtomic_Refinable(p.Code, list);
      if (code <= 1) return;
    }
  }
}

// Cuts a line at the known names, working on its first 132 characters. The search uses an
// upper-case padded copy, while the fields are cut from the original text and keep their case.
void Split_NonAtomic_Fields(const std::string& text, int& count, std::vector<std::string>& fields) {
  const std::string line = text.substr(0, 132);
  const std::string buffer = text::upper(text::fit(line, std::max<std::size_t>(150, line.size() + 10)));
  std::vector<int> positions;
  for (const std::string& name : NonAtomic_Code_Names) {
    const std::string key = text::fit(text::upper(name), 10);
    int found = 0;
    for (auto p = buffer.find(key); p != std::string::npos && p < line.size(); p = buffer.find(key, p + 1))
      if (p == 0 || buffer[p - 1] == ' ') {  // names start words
        // Positions are 1-based so that 0 can mean that the name does not occur.
        found = static_cast<int>(p) + 1;
        break;
      }
    positions.push_back(found);
  }
  fields = split_at_positions(line, positions);
  count = static_cast<int>(fields.size());
}

// Hands read_piece two callbacks: one applies bounds to the whole group or label, the other
// handles a named parameter with bounds of its own.
void Read_NonAtomic_Code_Field(int code, const std::string& key, const std::string& field,
                               const std::string& label, NonAtomic_Parameter_List_Type& list,
                               const std::string* system, int number) {
  Init_Err_Refinement_Codes();
  const auto all = [&](const Bounds& b) {
    Set_NonAtomic_Refinement_Codes(code, key, label, b.lower, b.upper, b.step, b.condition, list, system, number);
  };
  const auto named = [&](const NameWord& nw) {
    std::string name = text::upper(nw.word.substr(0, 20));
    if (number > 0) {
      const std::string digits = two_digits(number);
      // With number 2, "SCALE" becomes "SCALE_02", while a name already containing "02" is kept.
      if (name.find(digits) == std::string::npos) name += "_" + digits;
    }
    int found = 0;
    for (int i = 1; i <= entry_count(list) && found == 0; ++i)
      if (text::upper(entry(list, i).Name).find(text::rtrim(name)) != std::string::npos) found = i;
    if (found == 0) return fail(" NonAtomic label not found for " + text::rtrim(field));
    const Bounds& b = nw.bounds;
    // The search accepts part of a name and takes the first hit, but the full stored name is
    // passed on, because code 0 compares for equality.
    Set_NonAtomic_Refinement_Codes(code, key, entry(list, found).Name, b.lower, b.upper, b.step, b.condition, list,
                                   system, number);
    return !Err_RefCodes;
  };
  read_piece(field, all, named, "Maximum of 4 numbers in " + text::rtrim(label));
}

// Lines first to last are 1-based and clipped to the list. The first error ends the reading, and
// changes made by earlier fields remain.
void Read_Global_Refinement_Codes(const Line_List_Type& lines, int first, int last,
                                  NonAtomic_Parameter_List_Type& list, const std::string* system, int number) {
  static const std::array<std::string, 8> groups = {"bkg",     "cell",    "uvw",     "asize",
                                                    "astrain", "extinct", "scalefs", "all"};
  Init_Err_Refinement_Codes();
  if (first > last) return;
  const int top = std::min(last, static_cast<int>(lines.line.size()));
  for (int k = std::max(first, 1); k <= top; ++k) {
    std::string line = instruction_line(lines.line[static_cast<std::size_t>(k - 1)]);
    if (line.empty()) continue;
    const std::string head = text::lower(text::fit(line, 5));
    const bool vary = head == "gvary";
    if (!vary && head != "gfix ") continue;
    TELK_String_Utilities::Cutst(line);
    int count = 0;
    std::vector<std::string> fields;
    Split_NonAtomic_Fields(text::rtrim(line), count, fields);
    for (std::string field : fields) {
      const std::string label = text::lower(text::rtrim(field)).substr(0, 20);
      int code = 0;
      for (std::size_t g = 0; g < groups.size(); ++g)
        if (label == groups[g]) code = static_cast<int>(g) + 1;
      if (code > 0) TELK_String_Utilities::Cutst(field);
      Read_NonAtomic_Code_Field(code, vary ? "gvar" : "gfix", text::rtrim(field), label, list,
                                vary ? system : nullptr, number);
      if (Err_RefCodes) return;
    }
  }
}

}  // namespace TELK_Refinement_Codes
