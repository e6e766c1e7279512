// Internals shared by the source files of TELK_Structure_Files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/io/structure_files/cif_document.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Structure_Files::detail {

// The blanks of the readers' lines (for text::rtrim, text::strip): tabs and
// carriage returns count as blanks.
inline constexpr std::string_view blanks = " \t\r";
inline bool is_blank(std::string_view s) { return text::len_trim(s, blanks) == 0; }
// Leading blanks removed (the result is not padded).
inline std::string adjustl(std::string_view s) { return text::ltrim(s, " \t"); }
using text::lower;
using text::lower_char;
using text::upper;
using text::upper_char;
inline bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
inline std::string head(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
// Text from 1-based column col on ("" past the end).
inline std::string from_col(std::string_view s, std::size_t col) {
  return col - 1 < s.size() ? std::string(s.substr(col - 1)) : std::string();
}
// Line i (1-based) of the array, "" outside it.
inline std::string line_at(Lines lines, int i) {
  return (i >= 1 && static_cast<std::size_t>(i) <= lines.size()) ? lines[static_cast<std::size_t>(i - 1)]
                                                                   : std::string();
}
// Last line of a range, never past the array.
inline int last_of(Lines lines, int n_end) {
  return n_end < static_cast<int>(lines.size()) ? n_end : static_cast<int>(lines.size());
}

// Sets the module error state; the message is cut at 150 characters.
void set_error(const std::string& message);

// The whole of a file; false when it is missing or empty.
bool read_whole_file(const std::string& name, std::string& all);

// The structure of a line list read by the reader `kind` names: "cif", "pcr",
// "shx", else the .tkr reader; the frame is "A" when none is given.
void read_structure_kind(Lines lines, int n, const std::string& kind, TELK_Crystal_Metrics::Cell_Type& cell,
                         TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                         const std::string* frame, int phase, Job_Info_Type* job_info);

// Anisotropic terms of a site read as U or B turned into betas with the cell,
// their s.u. by the same factors; the U-type text becomes "beta".
void to_betas(TELK_Atoms::Atom_Type& a, const TELK_Crystal_Metrics::Cell_Type& cell);

// Adds the file's name to a reader's message (cut at 150 characters).
void name_file(const std::string& filename);

// The lines a reader works on: the caller's list when it holds lines, else the
// file (copied to the caller's list when one is given); from_file tells which.
// Null when the file could not be read (module error set).
const Line_List_Type* reader_lines(const std::string& filename, Line_List_Type& own, Line_List_Type* file_list,
                                   bool& from_file);

// Number of phases a control file announces (0 when none).
int pcr_phase_count(const std::vector<std::string>& text);

// One row of a CIF anisotropic loop: U11 U22 U33 U12 U13 U23.
struct Cif_Aniso {
  std::string_view label;  // in the document
  std::array<float, 6> u{};
  std::array<float, 6> su{};
};

// Chemical symbol from a type symbol or label: its first letter in upper
// case and a second letter that follows it in lower case ("C(11)" -> C,
// "FE3+" -> Fe, "O2-" -> O).
std::string chem_symbol_of(std::string_view w);
// The loop of a block that holds the atom sites (null when none).
const cif::Loop* cif_site_loop(const cif::Block& b);
// The structure of data block `phase` of a tokenized CIF (Read_CIF_Structure
// after the tokenizer).
void read_cif_document(const cif::Document& doc, TELK_Crystal_Metrics::Cell_Type& cell,
                       TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atm_list,
                       const std::string& frame, int phase);
// The atom-site loop into the list (labels, symbols, positions, occupancies,
// isotropic terms as read); false with the reason when there is none, it has
// no rows or it lacks x, y or z.
// With labels, the label of each atom as a view into the document (or into
// the atom's own label when it was made up).
bool cif_sites_of(const cif::Block& b, TELK_Atoms::Atom_List_Type& list, std::string& why,
                  std::vector<std::string_view>* labels = nullptr);
// Columns of the anisotropic loop: label, U11 U22 U33 U12 U13 U23.
struct Aniso_Columns {
  int label = -1;
  std::array<int, 6> u{};
};
// The anisotropic loop of a block; null when there is none or a U column is missing.
const cif::Loop* cif_aniso_loop(const cif::Block& b, Aniso_Columns& cols);
// Row r of that loop.
void cif_aniso_row(const cif::Loop& l, std::size_t r, const Aniso_Columns& cols, Cif_Aniso& row);
// The Hermann-Mauguin suffix rules of the CIF symbol items ("R -3 m R" -> "R -3 m :R").
std::string hm_suffix_rules(std::string s);
// Index of the atom a row label belongs to: the first atom with the same
// label, else the first with the same first four characters; -1 when none.
// The texts the labels view must outlive the index.
struct Label_Index {
  explicit Label_Index(std::vector<std::string_view> labels);
  int match(std::string_view label) const;
  // The same, tried first on atom `hint` (rows usually follow the atoms).
  int match(std::string_view label, std::size_t hint) const;

 private:
  // Open addressing over the trimmed labels: a flat table of (hash, atom)
  // slots, a power of two long; atom -1 marks an empty slot.
  struct Slot {
    std::uint32_t hash = 0;
    int atom = -1;
  };
  int exact(std::string_view want) const;
  std::vector<Slot> slots_;
  std::vector<std::string_view> trimmed_;
  std::vector<char> first_;  // the atom is the first with its label
  mutable std::unordered_map<std::string_view, int> prefix_;  // filled on the first label without an exact match
};

// One SHELX line (with its "=" continuations): the first word's first four
// characters in upper case, the words after it, and their text.
struct Shx_Card {
  std::string name;
  std::string atom_name;  // the first word whole
  std::vector<std::string> words;
  std::string text;  // TITL and REM: the rest of the line as written
  int line = 0;
  bool instruction = false;  // a SHELX instruction, never an atom
};
std::vector<Shx_Card> shx_cards(Lines lines, int first, int last);
// The SHELX item readers on cards already made (a structure makes them once).
void shx_cell(const std::vector<Shx_Card>& cards, int& n_ini, std::array<float, 6>& cell, std::array<float, 6>* std,
              float* wavelength, int* z);
void shx_latt(const std::vector<Shx_Card>& cards, int& n_ini, int& latt);
void shx_symm(const std::vector<Shx_Card>& cards, int& n_ini, int& n_oper, std::vector<std::string>& oper);
void shx_cont(const std::vector<Shx_Card>& cards, int& n_ini, int& n_species, std::vector<std::string>& species,
              std::array<float, 15>* counts);
void shx_fvar(const std::vector<Shx_Card>& cards, int& n_ini, int& n_fvar, std::vector<float>& fvar);
void shx_atoms(const std::vector<Shx_Card>& cards, int n_fvar, std::span<const float> fvar,
               std::span<const std::string> species, const TELK_Crystal_Metrics::Cell_Type& cell,
               TELK_Atoms::Atom_List_Type& atoms);
// The single number of a word.
bool shx_number(const std::string& w, float& v);

// Atom lines of a .tkr range as Read_TKR_Atoms reads them.
void read_tkr_atom_lines(Lines lines, int n_ini, int n_end, TELK_Atoms::Atom_List_Type& atom_list);

// First and last line of phase `phase` of a .tkr file.
std::array<int, 2> tkr_phase_range(Lines lines, int nlines, int phase);

}  // namespace TELK_Structure_Files::detail
