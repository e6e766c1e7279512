// Helpers shared by the source files of TELK_Refinement_Codes.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"

namespace TELK_Refinement_Codes::detail {

// Sets the error state; the message is cut to 150 characters.
void set_error(const std::string& message);
// The same, returning false for the walks that stop on a failure.
inline bool fail(const std::string& message) {
  set_error(message);
  return false;
}

// A new entry n = Refinable_Count + 1 (the stores grow when full); returns n.
int add_refinable(float value, const std::string& name, float lower, float upper, float step, int condition,
                  int owner);

// The instruction line as the readers see it: left-adjusted, 132
// characters, comment cut; empty when the line is to be skipped.
std::string instruction_line(const std::string& raw);

// Exactly one number in the word (GETNUM count 1); value receives it.
bool single_number(const std::string& word, float& value);
// Every number GETNUM reads from the text.
std::vector<float> numbers_of(const std::string& text, std::vector<int>* integers = nullptr);

// Bounds from the number words of a name: lower = upper = first, upper,
// step, condition.
struct Bounds {
  float lower = 0.0f, upper = 0.0f, step = 0.0f;
  int condition = 0;
};
void take_number(Bounds& b, int position, float value);

// A name word of a piece and the bounds its number words give; numbers
// ahead of the first name belong to none.
struct NameWord {
  std::string word;
  Bounds bounds;
};
// The name words of a piece in order; empty when it holds numbers only.
std::vector<NameWord> name_words(const std::string& text);
// The bounds of a piece of numbers only; false unless it holds 1 to 4.
bool number_bounds(const std::string& text, Bounds& b);

// Code name (up to and with the first "_") and the six label characters
// after it; a word without "_" has no code name and its first six
// characters are the label.
void split_code_label(const std::string& word, std::string& code_name, std::string& label);

// The walk of one fix or vary piece: a blank piece, or one of numbers
// only, goes to all(bounds) (not 1 to 4 numbers: the error
// numbers_message); otherwise named(name word) for each name word
// until it fails (returns false).
template <class All, class Named>
void read_piece(const std::string& text, All all, Named named, const std::string& numbers_message) {
  if (text::len_trim(text) == 0) return all(Bounds{});
  const std::vector<NameWord> names = name_words(text);
  if (names.empty()) {
    Bounds b;
    if (!number_bounds(text, b)) return set_error(numbers_message);
    return all(b);
  }
  for (const NameWord& nw : names)
    if (!named(nw)) return;
}

// The code-name index (index_of, 0 when none is written) and the atom
// (atom_of on the label) of a name word; false with the error set when the
// code name or the atom is unknown (the atom error quotes text).
template <class IndexOf, class AtomOf>
bool name_and_atom(const NameWord& nw, IndexOf index_of, AtomOf atom_of, const std::string& text, int& index,
                   int& atom) {
  std::string code_name, label;
  split_code_label(nw.word, code_name, label);
  index = code_name.empty() ? 0 : index_of(code_name);
  if (!code_name.empty() && index == 0) return fail("Code-name not found for " + text::rtrim(nw.word));
  atom = atom_of(label);
  if (atom == 0) return fail(" Atom label not found for " + text::rtrim(text));
  return true;
}

// The atom (atom_of on the label) and code-name index (index_of) of a
// dependent word of an EQUAL line; false with the error set when the word has
// no code name or its atom or code name is unknown.
template <class AtomOf, class IndexOf>
bool equal_dependent(const std::string& word, AtomOf atom_of, IndexOf index_of, int& atom, int& index) {
  if (word.find('_') == std::string::npos) return fail("No Telkora code-name was found for " + word);
  std::string code_name, label;
  split_code_label(word, code_name, label);
  atom = atom_of(label);
  if (atom == 0) return fail(" Atom label not found for " + word);
  index = index_of(code_name);
  if (index == 0) return fail("Code-name not found for " + word);
  return true;
}

// The words of an EQUAL line; empty, with the error set, when there are
// fewer than two or the first lacks the marker of a code name.
std::vector<std::string> equal_words(const std::string& text, char marker = '_');

// A dependent of an EQUAL line follows the master code with the factor: its
// own parameter goes first (remove; master is read after it, as the removal
// may renumber it).
template <class Remove>
void follow_master(int& code, float& mult, const int& master, float factor, Remove remove) {
  if (code >= 1 && code != master) remove(code);
  code = master;
  mult = factor;
  ++Constraint_Count;
}

// The master of an EQUAL line, words[0]: its atom (atom_of on the label) and
// code-name index (index_of); false with the error set when either is
// unknown (the atom error quotes text).
template <class AtomOf, class IndexOf>
bool equal_master(const std::vector<std::string>& words, const std::string& text, AtomOf atom_of, IndexOf index_of,
                  int& atom, int& index) {
  std::string code_name, label;
  split_code_label(words[0], code_name, label);
  atom = atom_of(label);
  if (atom == 0) return fail(" Atom label not found for " + text::rtrim(text));
  index = index_of(code_name);
  if (index == 0) return fail("Code-name not found for parameter name: " + words[0]);
  return true;
}

// The dependents of an EQUAL line, words[1..] in turn: one without the
// marker ends the walk with an error; take(word, j) handles the word and
// moves j past it and its factor, returning false to end the walk.
template <class Take>
void each_dependent(const std::vector<std::string>& words, char marker, Take take) {
  std::size_t j = 1;
  while (j < words.size()) {
    const std::string& word = words[j];
    if (word.find(marker) == std::string::npos) return set_error("No Telkora code-name was found for " + word);
    if (!take(word, j)) return;
  }
}

// The factor after a dependent of an EQUAL line: the number word j + 1
// when there is one (j then moves past it), else fallback; j moves on.
float take_factor(const std::vector<std::string>& words, std::size_t& j, float fallback);


// Index 1..21 of the code name in Atom_Code_Names (0 when not found).
int atom_code_index(const std::string& code_name);

// Code names and labels compare upper-cased, trailing blanks ignored.
bool same_label(const std::string& a, const std::string& b);

// Atoms of a list that its array holds, and the number 1.. of the first
// whose label equals label (0: none).
template <class List>
int list_count(const List& atoms) {
  return std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
}
template <class List>
int find_label(const List& atoms, const std::string& label) {
  const int n = list_count(atoms);
  for (int i = 0; i < n; ++i)
    if (same_label(atoms.Atoms[static_cast<std::size_t>(i)].Label, label)) return i + 1;
  return 0;
}

// The fix or vary piece of a list of count atoms: a piece of numbers only
// applies to atoms 1..count with code-name index 0, each name word to the
// atom of its label (atom_of) and its code-name index (index_of);
// apply(atom, index, bounds).
template <class IndexOf, class AtomOf, class Apply>
void read_code_names(const std::string& text, int count, IndexOf index_of, AtomOf atom_of, Apply apply) {
  const auto all = [&](const Bounds& b) {
    for (int i = 1; i <= count; ++i) apply(i, 0, b);
  };
  const auto named = [&](const NameWord& nw) {
    int index = 0, atom = 0;
    if (!name_and_atom(nw, index_of, atom_of, text, index, atom)) return false;
    apply(atom, index, nw.bounds);
    return !Err_RefCodes;
  };
  read_piece(text, all, named, "Only numbers in " + text::rtrim(text));
}

// Whether a fix or vary of atom 1..count may go on (error set for an atom
// out of range); fix tells which of "fix" and "var" the mode is.
bool fix_or_vary(int atom, int count, const std::string& mode, bool& fix);

// The code-name indexes of a fix or vary: code_index alone (option 0, up to
// max_index) or of_option(option) for options below max_option; false when
// there are none, with the error set where the index or option is out of
// range.
bool selected_indexes(int option, bool fix, int code_index, int max_index, int max_option,
                      std::vector<int> (*of_option)(int), std::vector<int>& indexes);

// The keyword of an instruction line (its first four characters, lower
// case) and whether it is a fix or a vary.
struct Instruction {
  std::string key;
  bool fix = false, vary = false;
};

// The instruction lines first..last (1-based) of a reader: those of fix,
// vary and EQUAL and those whose key is in more_keys go, their keyword cut,
// to take(instruction, line); the walk ends when take returns false.
template <class Take>
void walk_instructions(const Line_List_Type& lines, int first, int last, std::initializer_list<const char*> more_keys,
                       Take take) {
  if (last < first) return;
  const int top = std::min(last, static_cast<int>(lines.line.size()));
  for (int i = std::max(first, 1); i <= top; ++i) {
    std::string line = instruction_line(lines.line[static_cast<std::size_t>(i - 1)]);
    if (line.empty()) continue;
    Instruction in;
    in.key = text::lower(text::fit(line, 4));
    in.fix = in.key == "fix " || in.key == "fixe";
    in.vary = in.key == "vary";
    bool handled = in.fix || in.vary || in.key == "equa";
    for (const char* k : more_keys) handled = handled || in.key == k;
    if (!handled) continue;
    TELK_String_Utilities::Cutst(line);
    if (!take(in, line)) return;
  }
}

// Option 1..8 of a piece of a fix or vary line: its first four characters
// among "xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther" (0: none).
int code_option(const std::string& piece);

// The pieces of a fix or vary line as split splits them: each goes to
// read(option, mode, piece) with option_of its option (a negative one ends
// the reading; a positive one has its option word cut) and mode "fix" or
// "var"; false once a read sets the error or a negative option ends it.
template <class Split, class OptionOf, class Read>
bool read_pieces(const std::string& line, bool fix, Split split, OptionOf option_of, Read read) {
  int count = 0;
  std::vector<std::string> pieces;
  split(line, count, pieces);
  for (std::string piece : pieces) {
    const int option = option_of(piece);
    if (option < 0) return false;  // an option of another reader ends the reading, without error
    if (option > 0) TELK_String_Utilities::Cutst(piece);
    read(option, fix ? "fix" : "var", text::rtrim(piece));
    if (Err_RefCodes) return false;
  }
  return true;
}

// Splits text at the first occurrence of each option word (upper-cased
// comparison); the text ahead of the first one is a piece of its own.
std::vector<std::string> split_at_positions(const std::string& text, std::vector<int> positions);

// The name of a parameter: code name and label, trimmed, cut to 20.
std::string param_name(const std::string& code_name, const std::string& label);

// A refinable field of a record and the name its new parameter takes.
struct Field {
  float* value;
  float* mult;
  int* code;
  std::string name;
};

// Codes above old_count that a site routine handed out become dense numbers
// in field order (ties keep sharing one number); each new number gets its
// entry from the first field that carries it.
void close_up(std::span<const Field> fields, int old_count, const Bounds& b, int owner);

// Vary coordinate i (1..3) of a position: the multiplier becomes 1 and,
// with a space group, the site constraints decide; names are those of x, y, z.
void vary_position(Vec3& x, IVec3& codes, Vec3& mult, int i, const Space_Group_Type* spg,
                   const std::array<std::string, 3>& names, const Bounds& b, int owner);

// Vary of code-name index 1..12 of an atom record (owner: its number).
void vary_atom_index(Atom_Type& a, int owner, int index, const Space_Group_Type* spg, const Bounds& b);
// The code and the multiplier of index 1..11 of an atom record.
int& atom_code(Atom_Type& a, int index);
float& atom_mult(Atom_Type& a, int index);

// Atoms of a molecule whose per-atom arrays all hold them (0 otherwise).
int molecule_atoms(const Molecule_Type& m);

// Renumbering after removing parameter n: a code equal to n becomes 0
// (with its multiplier; found set), a code above n falls by one.
template <class M>
inline void drop_code(int& code, M& mult, int n, bool& found) {
  if (code == n) {
    code = 0;
    mult = 0.0f;
    found = true;
  } else if (code > n) {
    --code;
  }
}

}  // namespace TELK_Refinement_Codes::detail
