// Fix, vary and EQUAL instructions for molecular crystals (free atoms and
// molecules) and for single molecules.  Internal coordinates get site
// constraints only when they are fractional.
#include <algorithm>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

constexpr const char* kNoMolecule = "Number of molecule no defined";

// The clamp to the real array size keeps loops inside the array when N_Free is negative or larger
// than the storage.
int free_count(const Molecular_Crystal_Type& c) {
  return std::clamp(c.N_Free, 0, static_cast<int>(c.Free_Atom.size()));
}
int mol_count(const Molecular_Crystal_Type& c) { return std::clamp(c.N_Mol, 0, static_cast<int>(c.Molecule.size())); }
// Takes a 1-based number and does not check it. Callers stay within 1..mol_count.
Molecule_Type& mol(Molecular_Crystal_Type& c, int n) { return c.Molecule[static_cast<std::size_t>(n - 1)]; }

// Code and multiplier of a refinable quantity.
struct Slot {
  // Removal and EQUAL work on these two alone. Where a value and a name are needed to create a
  // parameter, Field is used instead.
  int* code;
  float* mult;
};

// The 27 molecule-level slots: centre, orientation, T, L, S.
std::vector<Slot> molecule_slots(Molecule_Type& m) {
  // The count is 3 + 3 + 6 + 6 + 9 = 27. Removal depends on this list: a refinable array of the
  // molecule missing from it would keep its codes when a parameter is deleted.
  std::vector<Slot> s;
  for (std::size_t k = 0; k < 3; ++k) s.push_back({&m.Centre_Code[k], &m.Centre_Mult[k]});
  for (std::size_t k = 0; k < 3; ++k) s.push_back({&m.Orientation_Code[k], &m.Orientation_Mult[k]});
  for (std::size_t k = 0; k < 6; ++k) s.push_back({&m.T_Code[k], &m.T_Mult[k]});
  for (std::size_t k = 0; k < 6; ++k) s.push_back({&m.L_Code[k], &m.L_Mult[k]});
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s.push_back({&m.S_Code[i][j], &m.S_Mult[i][j]});
  return s;
}

void drop_in_molecule(int n, Molecule_Type& m, bool& found) {
  // The slots are copied, but their pointers still lead into the molecule, so the changes reach
  // it.
  for (Slot s : molecule_slots(m)) drop_code(*s.code, *s.mult, n, found);
  // When the atom arrays are too short this is 0, and only the molecule-level terms are scanned.
  const int na = molecule_atoms(m);
  for (int i = 0; i < na; ++i) {
    const auto a = static_cast<std::size_t>(i);
    for (std::size_t k = 0; k < 3; ++k) drop_code(m.Atom_Coor_Code[a][k], m.Atom_Coor_Mult[a][k], n, found);
    drop_code(m.Atom_Biso_Code[a], m.Atom_Biso_Mult[a], n, found);
    drop_code(m.Atom_Occ_Code[a], m.Atom_Occ_Mult[a], n, found);
  }
}

// Atom fields of a molecule by code-name index 1..5.
Field molecule_atom_field(Molecule_Type& m, int atom, int index) {
  const auto a = static_cast<std::size_t>(atom - 1);
  // The name is built for each call, even where a caller wants only the code. The atom must be at
  // least 1 and within the molecule's arrays.
  const std::string name = param_name(Atom_Code_Names[static_cast<std::size_t>(index - 1)], m.Atom_Label[a]);
  if (index <= 3) {
    const auto k = static_cast<std::size_t>(index - 1);
    return {&m.Atom_Coor[a][k], &m.Atom_Coor_Mult[a][k], &m.Atom_Coor_Code[a][k], name};
  }
  if (index == 4) return {&m.Atom_Biso[a], &m.Atom_Biso_Mult[a], &m.Atom_Biso_Code[a], name};
  // Any index other than 1 to 4 ends up here, so callers must not pass one above 5.
  return {&m.Atom_Occ[a], &m.Atom_Occ_Mult[a], &m.Atom_Occ_Code[a], name};
}

// Centre (index 13..15) or orientation (16..18) of a molecule.
Field molecule_level_field(Molecule_Type& m, int index, const std::string& name) {
  // Index 13 gives Centre[0] and 18 gives Orientation[2]. An index outside 13..18 would leave the
  // arrays, and callers rule that out.
  if (index <= 15) {
    const auto k = static_cast<std::size_t>(index - 13);
    return {&m.Centre[k], &m.Centre_Mult[k], &m.Centre_Code[k], name};
  }
  const auto k = static_cast<std::size_t>(index - 16);
  return {&m.Orientation[k], &m.Orientation_Mult[k], &m.Orientation_Code[k], name};
}

void add_plain(const Field& f, const Bounds& b, int owner) {
  // A quantity already refined keeps its parameter, so repeating an instruction does not create a
  // second one. The owner is an atom number, the negative molecule number in a crystal, or 0 for a
  // single molecule.
  if (*f.code != 0) return;
  *f.mult = 1.0f;
  *f.code = add_refinable(*f.value, f.name, b.lower, b.upper, b.step, b.condition, owner);
}

// Vary of atom index 1..5 of a molecule atom; fractional coordinates follow
// the site symmetry.
void vary_molecule_atom(Molecule_Type& m, int atom, int index, const Space_Group_Type* spg, const Bounds& b,
                        int owner) {
  const auto a = static_cast<std::size_t>(atom - 1);
  if (index <= 3) {
    const std::string& label = m.Atom_Label[a];
    const std::array<std::string, 3> names = {param_name("X_", label), param_name("Y_", label),
                                              param_name("Z_", label)};
    // The space group acts on fractional coordinates. For other coordinate types a null pointer is
    // passed, so each such axis is varied without site constraints.
    const bool fractional = text::rtrim(m.Coordinate_Type) == "F";
    // The whole coordinate triplet and all three names are passed although one index is asked for,
    // because a site symmetry can tie the axes to each other.
    vary_position(m.Atom_Coor[a], m.Atom_Coor_Code[a], m.Atom_Coor_Mult[a], index, fractional ? spg : nullptr,
                  names, b, owner);
    return;
  }
  add_plain(molecule_atom_field(m, atom, index), b, owner);
}

// Place 1.. of the first atom of the molecule with the label (0: none).
int find_in_molecule(const Molecule_Type& m, const std::string& label) {
  for (int j = 1; j <= molecule_atoms(m); ++j)
    if (same_label(m.Atom_Label[static_cast<std::size_t>(j - 1)], label)) return j;
  return 0;
}

// Two-column molecule number, left-justified ("**" above 99).
std::string mol_number_text(int n) { return text::strip(fortran_io::write_I(n, 2)); }

// Crystal-wide number of atom j of molecule n.
int crystal_atom_number(const Molecular_Crystal_Type& c, int n, int j) {
  // Free atoms come first, then the molecules in order. With 2 free atoms and molecules of 3 and 4
  // atoms, atom 1 of molecule 2 has the number 2 + 3 + 1 = 6.
  int number = free_count(c);
  for (int i = 1; i < n; ++i) number += molecule_atoms(c.Molecule[static_cast<std::size_t>(i - 1)]);
  return number + j;
}

// The molecule and place of a crystal-wide atom number beyond the free
// atoms; the molecule that holds it ends the search.
bool locate(const Molecular_Crystal_Type& c, int atom, int& molecule, int& place) {
  // This is the inverse of crystal_atom_number. With 2 free atoms and molecules of 3 and 4 atoms,
  // number 6 leaves a rest of 4, then 1 after the first molecule, which gives molecule 2, place 1.
  // Both functions must count with molecule_atoms, or their numbers would drift apart.
  int rest = atom - free_count(c);
  for (int n = 1; n <= mol_count(c); ++n) {
    const int na = molecule_atoms(c.Molecule[static_cast<std::size_t>(n - 1)]);
    if (rest <= na) {
      molecule = n;
      place = rest;
      // A number that belongs to a free atom leaves a rest below 1 and gives false, even though
      // the two outputs have been written.
      return rest >= 1;
    }
    rest -= na;
  }
  return false;
}

// 0 stands for every molecule and a valid number for that one. A negative or too large number
// gives an empty list, so loops over it do nothing.
std::vector<int> molecules_of(const Molecular_Crystal_Type& c, int molecule) {
  std::vector<int> v;
  if (molecule == 0)
    for (int n = 1; n <= mol_count(c); ++n) v.push_back(n);
  else if (molecule >= 1 && molecule <= mol_count(c))
    v.push_back(molecule);
  return v;
}

// Molecule-level work of a crystal: indexes 13..18 on the molecules given.
void molcrys_molecule_level(Molecular_Crystal_Type& c, bool fix, const std::vector<int>& indexes,
                            const std::vector<int>& molecules, bool short_centre, const Bounds& b) {
  if (fix) {
    for (int n : molecules)
      for (int index : indexes) {
        Field f = molecule_level_field(mol(c, n), index, "");
        // The code is read right before each deletion and not collected beforehand, because an
        // earlier deletion can have changed it.
        Delete_Molcrys_Refinable(*f.code, c);
      }
    return;
  }
  // Vary: all centres first, then all orientations.
  for (bool centre : {true, false})
    for (int n : molecules)
      for (int index : indexes) {
        if ((index <= 15) != centre) continue;
        const std::string cell = text::rtrim(Atom_Code_Names[static_cast<std::size_t>(index - 1)]);
        // The name is made of code name, infix and molecule number, cut to 20 characters. The
        // short infix applies to centres only.
        const std::string infix = !centre ? "Orient_Mol" : short_centre ? "Mol" : "entre_Mol";
        // The owner is the negative molecule number, which cannot be confused with the positive
        // atom numbers passed for atoms.
        add_plain(molecule_level_field(mol(c, n), index, (cell + infix + mol_number_text(n)).substr(0, 20)), b, -n);
      }
}

}  // namespace

namespace detail {

// Returns Natoms only if all ten per-atom arrays hold at least that many entries, and 0 otherwise.
// Loops bounded by it can index any of these arrays without a further check, and an incompletely
// allocated molecule counts as having no atoms.
int molecule_atoms(const Molecule_Type& m) {
  const int n = std::max(m.Natoms, 0);
  const auto fits = [n](std::size_t size) { return size >= static_cast<std::size_t>(n); };
  if (!fits(m.Atom_Label.size()) || !fits(m.Atom_Coor.size()) || !fits(m.Atom_Coor_Code.size()) ||
      !fits(m.Atom_Coor_Mult.size()) || !fits(m.Atom_Biso.size()) || !fits(m.Atom_Biso_Code.size()) ||
      !fits(m.Atom_Biso_Mult.size()) || !fits(m.Atom_Occ.size()) || !fits(m.Atom_Occ_Code.size()) ||
      !fits(m.Atom_Occ_Mult.size()))
    return 0;
  return n;
}

}  // namespace detail

// ---- Removal

void Delete_Molecule_Refinable(int n, Molecule_Type& molecule) {
  // Code 0 means not refined, so fixing a quantity that is already fixed ends here.
  if (n < 1) return;
  bool found = false;
  drop_in_molecule(n, molecule, found);
  // The parameter list is changed last, after the codes of the whole molecule have been scanned,
  // and only if one of them held the number.
  if (found) Remove_Refinable_Parameter(n);
}

// Works on the whole crystal, since an EQUAL line can give free atoms and molecules the same
// parameter. n is a copy because callers pass a stored code that the scan may overwrite.
void Delete_Molcrys_Refinable(int n, Molecular_Crystal_Type& crystal) {
  if (n < 1) return;
  bool found = false;
  for (int i = 0; i < free_count(crystal); ++i) {
    Atom_Type& a = crystal.Free_Atom[static_cast<std::size_t>(i)];
    // Index 12 is not visited: it is a short form for 6 to 11, which are covered here.
    for (int index = 1; index <= 11; ++index) drop_code(atom_code(a, index), atom_mult(a, index), n, found);
  }
  for (int m = 1; m <= mol_count(crystal); ++m) drop_in_molecule(n, mol(crystal, m), found);
  if (found) Remove_Refinable_Parameter(n);
}

// ---- Molecular crystals

void Set_Molcrys_Refinement_Codes(int option, const std::string& mode, int atom, int code_index, float lower,
                                  float upper, float step, int condition, Molecular_Crystal_Type& crystal,
                                  int molecule) {
  Init_Err_Refinement_Codes();
  // The atom number is needed even for options that touch only centres or orientations.
  if (atom < 1) {
    set_error("Number of atom no defined");
    return;
  }
  // A negative number passes, since it stands for no molecule. It is refused further down if the
  // option needs one.
  if (molecule > mol_count(crystal)) {
    set_error(kNoMolecule);
    return;
  }
  const std::string key = text::rtrim(mode);
  const bool fix = key == "fix";
  if (!fix && key != "var") return;
  // Values out of range end the call without an error, unlike the combinations refused in the
  // switch. The code index matters for option 0 only.
  if (option < 0 || option > 8 || (option == 0 && (code_index < 0 || code_index > 21))) return;
  const Bounds b{lower, upper, step, condition};

  int mnum = 0, place = 0;
  const bool is_free = atom <= free_count(crystal);
  // A number beyond the last atom of the last molecule ends the call without an error.
  if (!is_free && !locate(crystal, atom, mnum, place)) return;

  std::vector<int> atom_indexes, level_indexes;
  bool code_name = false;
  // Returns void, so "return reject()" sets the error and leaves the method in one statement.
  auto reject = [&] { set_error("Option Not defined"); };
  switch (option) {
    case 0:
      // Option 0 works on a named quantity, and 0 means that no code name was given.
      if (code_index == 0) return reject();
      if (code_index <= 5) atom_indexes = {code_index};
      else if (code_index <= 12) {
        // Indexes 6 to 12 are the anisotropic terms, which atoms inside a molecule do not have.
        if (!is_free) return reject();
        atom_indexes = {code_index};
      } else if (code_index <= 18) {
        level_indexes = {code_index};
        code_name = true;
      }
      break;
    case 1: atom_indexes = {1, 2, 3}; break;
    case 2: atom_indexes = {5}; break;
    case 3: atom_indexes = {4}; break;
    case 4:
      if (!is_free) return reject();
      atom_indexes = {12};
      break;
    case 5:
      // Index 5 stands before 4, so a new occupancy parameter is created before the one for Biso.
      atom_indexes = is_free ? std::vector<int>{1, 2, 3, 5, 4, 12} : std::vector<int>{1, 2, 3, 5, 4};
      level_indexes = {13, 14, 15, 16, 17, 18};
      break;
    case 6: level_indexes = {13, 14, 15}; break;
    case 7: level_indexes = {16, 17, 18}; break;
    // Option 8 is accepted by the range check but selects nothing.
    default: return;
  }
  for (int index : atom_indexes) {
    // The short form 12 is replaced by its six terms, so the calls below see single terms.
    std::vector<int> expanded = index == 12 ? std::vector<int>{6, 7, 8, 9, 10, 11} : std::vector<int>{index};
    for (int k : expanded) {
      if (is_free) {
        Atom_Type& a = crystal.Free_Atom[static_cast<std::size_t>(atom - 1)];
        if (fix)
          Delete_Molcrys_Refinable(atom_code(a, k), crystal);
        else
          vary_atom_index(a, atom, k, &crystal.SpG, b);
      } else {
        // The atom is addressed by its place inside the molecule, while the owner passed on is its
        // crystal-wide number.
        Molecule_Type& m = mol(crystal, mnum);
        if (fix)
          Delete_Molcrys_Refinable(*molecule_atom_field(m, place, k).code, crystal);
        else
          vary_molecule_atom(m, place, k, &crystal.SpG, b, atom);
      }
    }
  }
  // Options that concern atoms alone leave here, so a molecule number of -1, as used for free
  // atoms, is valid for them.
  if (level_indexes.empty()) return;
  if (molecule < 0) return reject();
  // Centre code names on every molecule take the short infix.
  molcrys_molecule_level(crystal, fix, level_indexes, molecules_of(crystal, molecule), code_name && molecule == 0, b);
}

void Read_Molecular_Code_Names(int option, const std::string& mode, const std::string& text,
                               Molecular_Crystal_Type& crystal, int selector) {
  Init_Err_Refinement_Codes();
  if (selector > mol_count(crystal)) return set_error(kNoMolecule);
  std::vector<int> selection;
  // The selector -1 means the free atoms, 0 the atoms of every molecule and a positive number
  // those of one molecule. The selection holds crystal-wide numbers, as
  // Set_Molcrys_Refinement_Codes expects.
  if (selector == -1)
    for (int i = 1; i <= free_count(crystal); ++i) selection.push_back(i);
  for (int n : selector >= 0 ? molecules_of(crystal, selector) : std::vector<int>{})
    for (int j = 1; j <= molecule_atoms(mol(crystal, n)); ++j) selection.push_back(crystal_atom_number(crystal, n, j));

  // The call is made once per atom, so options with centres or orientations meet the same molecule
  // terms repeatedly. When varying, a term that already has a code is skipped. An empty selection
  // makes no call at all.
  const auto apply_all = [&](const Bounds& b) {
    for (int atom : selection)
      Set_Molcrys_Refinement_Codes(option, mode, atom, 0, b.lower, b.upper, b.step, b.condition, crystal, selector);
  };
  const auto named = [&](const NameWord& nw) {
    std::string code_name, label;
    split_code_label(nw.word, code_name, label);
    // Index 0 is an error only when a code name was written. A bare label is passed on with 0, and
    // the option then decides what is changed.
    const int index = code_name.empty() ? 0 : atom_code_index(code_name);
    if (!code_name.empty() && index == 0) return fail("Code-name not found for " + text::rtrim(nw.word));
    int atom = 0;
    if (selector == -1) {
      // Among free atoms the first matching label wins, since the loop ends as soon as atom is
      // set.
      for (int i = 1; i <= free_count(crystal) && atom == 0; ++i)
        if (same_label(crystal.Free_Atom[static_cast<std::size_t>(i - 1)].Label, label)) atom = i;
    } else if (selector >= 0) {
      for (int n : molecules_of(crystal, selector)) {
        const int j = find_in_molecule(crystal.Molecule[static_cast<std::size_t>(n - 1)], label);
        if (j > 0) atom = crystal_atom_number(crystal, n, j);  // a later molecule replaces an earlier one
      }
    }
    if (atom == 0) return fail(" Atom label not found for " + text::rtrim(text));
    const Bounds& b = nw.bounds;
    Set_Molcrys_Refinement_Codes(option, mode, atom, index, b.lower, b.upper, b.step, b.condition, crystal, selector);
    // The callee resets and sets the error state itself, so its outcome is read from the flag.
    return !Err_RefCodes;
  };
  read_piece(text, apply_all, named, "Only numbers in " + text::rtrim(text));
}

void Read_Molecular_Refinement_Codes_File(const Line_List_Type& lines, int first, int last,
                                          Molecular_Crystal_Type& crystal) {
  Init_Err_Refinement_Codes();
  walk_instructions(lines, first, last, {}, [&](const Instruction& in, std::string line) {
    if (!in.fix && !in.vary) {
      Read_Molcrys_Equal_Line(text::rtrim(line), crystal);
      return true;
    }
    // Without a "MOL" word the line concerns the free atoms.
    int selector = -1;
    // The comparison also makes sure that the line has at least three characters, which substr(3)
    // below needs.
    if (text::upper(line.substr(0, 3)) == "MOL") {
      const auto blank = line.find(' ');
      float v = 0.0f;
      // The number is what stands between "MOL" and the next blank. For "MOL12 " the blank is at
      // 5, so 5 - 3 = 2 characters are read and the selector is 12. If no number can be read the
      // selector is 0, which means every molecule.
      selector = single_number(line.substr(3, blank == std::string::npos ? std::string::npos : blank - 3), v)
                     ? static_cast<int>(v)
                     : 0;
    }
    // The check is made before the line is cut, so the message can still quote its first word.
    if (selector > mol_count(crystal)) {
      set_error(std::string(kNoMolecule) + ": " + text::rtrim(line.substr(0, line.find(' '))));
      return false;
    }
    TELK_String_Utilities::Cutst(line);
    return read_pieces(text::rtrim(line), in.fix, Split_Code_Options, code_option,
                       [&](int option, const std::string& mode, const std::string& piece) {
                         Read_Molecular_Code_Names(option, mode, piece, crystal, selector);
                       });
  });
}

namespace {

// A quantity of a molecular crystal named in an EQUAL line.
struct CrystalName {
  int index = 0;     // code-name index, 0 when not found
  int molecule = -1; // from "MOL": -1 none, 0 every molecule
  int free = 0;      // free-atom number, or
  int mnum = 0, place = 0;  // molecule and place of a molecule atom
  // At most one of the two is set: a free atom ends the search before molecules are looked at.
  bool atom_found() const { return free > 0 || mnum > 0; }
};

// False (error set) when the characters after "MOL" are not a number, or
// name a molecule that does not exist.
bool read_crystal_name(const Molecular_Crystal_Type& c, const std::string& word, CrystalName& n) {
  // Without an underscore, us + 1 wraps to 0. The code part is then empty and the label is read
  // from the start of the word.
  const auto us = word.find('_');
  n.index = atom_code_index(word.substr(0, us + 1));
  const std::string up = text::upper(word);
  const auto p = up.find("MOL");
  if (p != std::string::npos) {
    // At most two characters are read as the number, so longer numbers are not taken whole.
    const std::string digits = text::rtrim(text::fit(word.substr(p + 3), 2));
    long long v = 0;
    // "MOL" with nothing after it means every molecule, the same as a written 0.
    if (digits.empty()) {
      n.molecule = 0;
    } else if (digits.find_first_not_of(" 0123456789") == std::string::npos && fortran_io::read_I(digits, v)) {
      n.molecule = static_cast<int>(v);
    } else {
      set_error("Molecule number not valid in " + text::rtrim(word));
      return false;
    }
    // 0, written or blank, names every molecule.
    if (n.molecule > mol_count(c)) {
      set_error(std::string(kNoMolecule) + ": " + text::rtrim(word));
      return false;
    }
  }
  const std::string label = text::rtrim(word.substr(us + 1, 6));
  // Free atoms take precedence over molecule atoms with the same label.
  for (int i = 1; i <= free_count(c) && n.free == 0; ++i)
    if (same_label(c.Free_Atom[static_cast<std::size_t>(i - 1)].Label, label)) n.free = i;
  if (n.free > 0) return true;
  // The first molecule holding the label wins here, whereas Read_Molecular_Code_Names keeps the
  // last one.
  for (int m = 1; m <= mol_count(c) && n.mnum == 0; ++m) {
    const Molecule_Type& mo = c.Molecule[static_cast<std::size_t>(m - 1)];
    for (int j = 1; j <= molecule_atoms(mo); ++j)
      if (same_label(mo.Atom_Label[static_cast<std::size_t>(j - 1)], label)) {
        n.mnum = m;
        n.place = j;
        break;
      }
  }
  // A label that was not found is no failure at this point, because centre and orientation names
  // need no atom. Callers test atom_found for indexes below 13.
  return true;
}

// Slots of a named quantity: one, six (Bns_) or one per molecule.  Empty
// with the error set when the name does not fit its record.
std::vector<Slot> crystal_slots(Molecular_Crystal_Type& c, const CrystalName& n, bool reference) {
  auto invalid = [] {
    set_error("Option no valid");
    return std::vector<Slot>{};
  };
  if (n.index <= 12) {
    // Callers have made sure that an atom was found. With neither a free atom nor a molecule the
    // index built from mnum would wrap.
    if (n.free > 0) {
      Atom_Type& a = c.Free_Atom[static_cast<std::size_t>(n.free - 1)];
      if (n.index == 12) {
        std::vector<Slot> s;
        for (std::size_t t = 0; t < 6; ++t) s.push_back({&a.Aniso_Code[t], &a.Aniso_Multiplier[t]});
        return s;
      }
      // The addresses are those of the atom's own members, so writes through the slot reach the
      // crystal.
      return {{&atom_code(a, n.index), &atom_mult(a, n.index)}};
    }
    if (n.index >= 6) return invalid();
    Field f = molecule_atom_field(mol(c, n.mnum), n.place, n.index);
    return {{f.code, f.mult}};
  }
  // Centre and orientation need a "MOL" in the name. A name without it keeps molecule at -1 and is
  // refused.
  if (n.molecule < 0) return invalid();
  std::vector<Slot> s;
  // A master must be a single quantity, so "every molecule" is reduced to molecule 1. A dependent
  // keeps the full list and gives one slot per molecule.
  const std::vector<int> ms = reference && n.molecule == 0 ? std::vector<int>{1} : molecules_of(c, n.molecule);
  for (int m : ms) {
    Field f = molecule_level_field(mol(c, m), n.index, "");
    s.push_back({f.code, f.mult});
  }
  if (s.empty()) return invalid();
  return s;
}

}  // namespace

void Read_Molcrys_Equal_Line(const std::string& text, Molecular_Crystal_Type& crystal) {
  Init_Err_Refinement_Codes();
  const std::vector<std::string> words = equal_words(text);
  if (words.empty()) return;
  CrystalName ref;
  if (!read_crystal_name(crystal, words[0], ref)) return;
  if (ref.index == 0) {
    set_error("Code-name not found for parameter name: " + words[0]);
    return;
  }
  if (ref.index < 13 && !ref.atom_found()) {
    set_error("Incompatible option for parameter name: " + words[0]);
    return;
  }
  // Index 12 stands for six terms and cannot serve as one master, although it is allowed as a
  // dependent.
  if (ref.index == 12 || ref.index > 18) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  const std::vector<Slot> rs = crystal_slots(crystal, ref, true);
  if (rs.empty()) return;
  const Slot r = rs.front();
  // Copied before any dependent is changed, so each factor refers to the same starting value.
  const float M = *r.mult;
  if (*r.code == 0) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  each_dependent(words, '_', [&](const std::string& word, std::size_t& j) {
    CrystalName dep;
    if (!read_crystal_name(crystal, word, dep)) return false;
    if (dep.index == 0 || dep.index > 18) return fail("Code-name not found for " + word);
    if (dep.index < 13 && !dep.atom_found()) return fail("Incompatible option for parameter name: " + word);
    // The factor is taken before the slots are checked, which keeps the word position right. One
    // factor serves all slots of the dependent.
    const float f = take_factor(words, j, M);
    const std::vector<Slot> ds = crystal_slots(crystal, dep, false);
    if (ds.empty()) return false;
    // By default each slot follows the same master, for example one centre coordinate of several
    // molecules.
    std::vector<Slot> masters(ds.size(), r);
    if (dep.index == 12) {
      // Bns_ follows the six terms of the reference's free atom.
      if (ref.free == 0) return fail("Option no valid");
      Atom_Type& a = crystal.Free_Atom[static_cast<std::size_t>(ref.free - 1)];
      // Term t follows term t of the reference atom, whichever of its quantities was named in the
      // line.
      for (std::size_t t = 0; t < 6; ++t) masters[t] = {&a.Aniso_Code[t], &a.Aniso_Multiplier[t]};
    }
    // The master's code is read through its pointer for each slot, so a change caused by releasing
    // the previous slot is taken into account.
    for (std::size_t q = 0; q < ds.size(); ++q)
      follow_master(*ds[q].code, *ds[q].mult, *masters[q].code, f,
                    [&](int code) { Delete_Molcrys_Refinable(code, crystal); });
    return true;
  });
}

// ---- A molecule alone

void Set_Molecule_Refinement_Codes(int option, const std::string& mode, int atom, int code_index, float lower,
                                   float upper, float step, int condition, Molecule_Type& molecule,
                                   const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  if (atom < 1) {
    set_error("Number of atom no defined");
    return;
  }
  const std::string key = text::rtrim(mode);
  const bool fix = key == "fix";
  if (!fix && key != "var") return;
  if (option < 0 || option > 8 || (option == 0 && (code_index < 0 || code_index > 21))) return;
  std::vector<int> atom_indexes, level_indexes;
  switch (option) {
    case 0:
      // A single molecule has no anisotropic terms, so 6 to 12 are refused together with a missing
      // code name.
      if (code_index == 0 || (code_index >= 6 && code_index <= 12)) {
        set_error("Option not defined");
        return;
      }
      // Indexes 19 to 21 select nothing and set no error.
      if (code_index <= 5) atom_indexes = {code_index};
      else if (code_index <= 18) level_indexes = {code_index};
      break;
    case 1: atom_indexes = {1, 2, 3}; break;
    case 2: atom_indexes = {5}; break;
    case 3: atom_indexes = {4}; break;
    case 4: set_error("Option not defined"); return;
    case 5:
      atom_indexes = {1, 2, 3, 5, 4};
      level_indexes = {13, 14, 15, 16, 17, 18};
      break;
    case 6: level_indexes = {13, 14, 15}; break;
    case 7: level_indexes = {16, 17, 18}; break;
    default: return;
  }
  // The upper limit is tested only when atom terms are selected. For centre and orientation any
  // atom number from 1 up is accepted, even if the molecule has fewer atoms.
  if (!atom_indexes.empty() && atom > molecule_atoms(molecule)) {
    set_error("Number of atom no defined");
    return;
  }
  const Bounds b{lower, upper, step, condition};
  for (int index : atom_indexes) {
    // The code is looked up anew for each index, since the deletion before it can have changed the
    // numbers.
    if (fix)
      Delete_Molecule_Refinable(*molecule_atom_field(molecule, atom, index).code, molecule);
    else
      vary_molecule_atom(molecule, atom, index, spg, b, atom);
  }
  for (int index : level_indexes) {
    const bool centre = index <= 15;
    if (fix) {
      Delete_Molecule_Refinable(*molecule_level_field(molecule, index, "").code, molecule);
      continue;
    }
    const std::string cell = text::rtrim(Atom_Code_Names[static_cast<std::size_t>(index - 1)]);
    // Option 5 gives centre and orientation different suffixes. With the other options both take
    // the short one.
    const std::string suffix = option == 5 ? (centre ? "entre_Mol" : "Orient_Mol") : "Mol";
    // A copy is changed, so clearing the condition for an orientation does not carry over to the
    // next index.
    Bounds bl = b;
    if (!centre && option != 7) bl.condition = 0;
    // The owner is 0 because there is no molecule number to tell apart, unlike in a crystal.
    add_plain(molecule_level_field(molecule, index, (cell + suffix).substr(0, 20)), bl, 0);
  }
}

void Read_Molecule_Code_Field(int option, const std::string& mode, const std::string& field,
                              Molecule_Type& molecule, const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  // The count comes from molecule_atoms, so a molecule with incomplete arrays offers no atoms to
  // the reader. The space group is passed on unchanged and reaches the coordinates through
  // vary_molecule_atom.
  read_code_names(
      field, molecule_atoms(molecule), atom_code_index,
      [&](const std::string& label) { return find_in_molecule(molecule, label); },
      [&](int atom, int index, const Bounds& b) {
        Set_Molecule_Refinement_Codes(option, mode, atom, index, b.lower, b.upper, b.step, b.condition, molecule,
                                      spg);
      });
}

namespace {

// Atom (0 when not found) and code-name index (0 when not found) of a name.
void read_molecule_name(const Molecule_Type& m, const std::string& word, int& atom, int& index) {
  // A word without an underscore gives an empty code part, because us + 1 wraps to 0. The label is
  // limited to six characters.
  const auto us = word.find('_');
  index = atom_code_index(word.substr(0, us + 1));
  atom = find_in_molecule(m, text::rtrim(word.substr(us + 1, 6)));
}

Slot molecule_slot(Molecule_Type& m, int atom, int index) {
  // Valid for 1 to 5 with an atom found, and for 13 to 18. Other indexes must be refused by the
  // caller, as nothing is checked here.
  Field f = index <= 5 ? molecule_atom_field(m, atom, index) : molecule_level_field(m, index, "");
  return {f.code, f.mult};
}

}  // namespace

void Apply_Equal_Molecule(const std::string& text, Molecule_Type& molecule) {
  Init_Err_Refinement_Codes();
  const std::vector<std::string> words = equal_words(text);
  if (words.empty()) return;
  int atom = 0, k = 0;
  read_molecule_name(molecule, words[0], atom, k);
  if (k == 0) {
    set_error("Code-name not found for parameter name: " + words[0]);
    return;
  }
  // Only atom terms need the label to be found. For centre and orientation names an unknown label
  // does not matter.
  if (k < 6 && atom == 0) {
    set_error("Incompatible relation: " + words[0]);
    return;
  }
  if (k >= 6 && k <= 12) {
    set_error("Incompatible Code-name for parameter name: " + words[0]);
    return;
  }
  // Together with the tests above this leaves 1 to 5 and 13 to 18, the range that molecule_slot
  // can handle.
  if (k > 18) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  const Slot r = molecule_slot(molecule, atom, k);
  const float M = *r.mult;
  if (*r.code == 0) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  each_dependent(words, '_', [&](const std::string& word, std::size_t& j) {
    int a2 = 0, k2 = 0;
    read_molecule_name(molecule, word, a2, k2);
    if (k2 == 0) return fail("Code-name not found for " + word);
    // Taken before the remaining checks, so that a factor after a name above 18 is also used up.
    const float f = take_factor(words, j, M);
    if (k2 < 6 && a2 == 0) return fail("Incompatible relation: " + word);
    if (k2 >= 6 && k2 <= 12) return fail("Incompatible Code-name for " + word);
    if (k2 <= 18) {
      const Slot q = molecule_slot(molecule, a2, k2);
      // The master's code is read through the slot at each dependent, because releasing an earlier
      // one can have changed it.
      follow_master(*q.code, *q.mult, *r.code, f, [&](int code) { Delete_Molecule_Refinable(code, molecule); });
    } else {
      // A name above 18 has no slot, so it is counted as a constraint and nothing is tied.
      ++Constraint_Count;
    }
    return true;
  });
}

void Read_Molecule_Refinement_Codes(const Line_List_Type& lines, int first, int last, Molecule_Type& molecule,
                                    const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  walk_instructions(lines, first, last, {}, [&](const Instruction& in, const std::string& line) {
    if (!in.fix && !in.vary) {
      Apply_Equal_Molecule(text::rtrim(line), molecule);
      return true;
    }
    // A molecule has no anisotropic terms: a "bani" field ends the reading.
    const auto molecule_option = [](const std::string& field) {
      // Option 4 is turned into -1 before any work on that field starts. Other options pass
      // through unchanged.
      const int option = code_option(field);
      return option == 4 ? -1 : option;
    };
    return read_pieces(text::rtrim(line), in.fix, Split_Code_Options, molecule_option,
                       [&](int option, const std::string& mode, const std::string& field) {
                         Read_Molecule_Code_Field(option, mode, field, molecule, spg);
                       });
  });
}

}  // namespace TELK_Refinement_Codes
