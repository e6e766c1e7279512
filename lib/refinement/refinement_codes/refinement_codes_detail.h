// Helpers shared by the source files of TELK_Refinement_Codes.
#pragma once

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

// The factor after a dependent of an EQUAL line: the number word j + 1
// when there is one (j then moves past it), else fallback; j moves on.
float take_factor(const std::vector<std::string>& words, std::size_t& j, float fallback);


// Index 1..21 of the code name in Atom_Code_Names (0 when not found).
int atom_code_index(const std::string& code_name);

// Code names and labels compare upper-cased, trailing blanks ignored.
bool same_label(const std::string& a, const std::string& b);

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
// The code of index 1..11 of an atom record.
int& atom_code(Atom_Type& a, int index);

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
