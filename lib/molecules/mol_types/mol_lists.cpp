// Molecules and molecular crystals as atom lists, their formulas and
// weights, and the free-atom reader.
#include <algorithm>
#include <array>
#include <exception>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/molecules/mol_types/mol_detail.h"
#include "lib/molecules/mol_types/molecules.h"

namespace TELK_Molecules {

namespace {

namespace ct = TELK_Scattering_Chemical_Tables;
namespace at = TELK_Atoms;
using detail::set_error;

// ---- Conversion to a wanted kind of coordinates ----------------------------

enum class Cell_Need { None, Required, When_Given };

// Converts W in place to the wanted letter; false when it failed.
bool convert_to(Molecule_Type& W, char wanted, const Cell_Type* Cell) {
  const std::string& s = W.Coordinate_Type;
  // An empty or longer type text becomes '?', which matches no case below, so such a molecule is
  // left unconverted.
  const char stored = s.size() == 1 ? s[0] : '?';
  using Conv = void (*)(Molecule_Type&, const Cell_Type*);
  // A null conv after the switch means that there is nothing to do, either because the molecule
  // already has the wanted type or because the pair of letters is not covered.
  Conv conv = nullptr;
  Cell_Need need = Cell_Need::None;
  auto pick = [&](Conv c, Cell_Need n) {
    conv = c;
    need = n;
  };
  constexpr auto R = Cell_Need::Required;
  constexpr auto G = Cell_Need::When_Given;
  constexpr auto N = Cell_Need::None;
  switch (wanted) {
    case 'C':
      // The lambdas that dereference the cell are registered as Required, and the check after the
      // switch stops them from running on a null pointer. A new conversion that uses *c must be
      // registered the same way.
      if (stored == 'F') pick([](Molecule_Type& m, const Cell_Type* c) { Fractional_to_Cartesian(m, *c); }, R);
      if (stored == 'S') pick([](Molecule_Type& m, const Cell_Type*) { Spherical_to_Cartesian(m); }, N);
      if (stored == 'Z') pick([](Molecule_Type& m, const Cell_Type*) { Zmatrix_to_Cartesian(m); }, N);
      break;
    case 'F':
      if (stored == 'C') pick([](Molecule_Type& m, const Cell_Type* c) { Cartesian_to_Fractional(m, *c); }, R);
      if (stored == 'S') pick([](Molecule_Type& m, const Cell_Type* c) { Spherical_to_Fractional(m, *c); }, R);
      if (stored == 'Z') pick([](Molecule_Type& m, const Cell_Type* c) { Zmatrix_to_Fractional(m, *c); }, R);
      break;
    case 'S':
      if (stored == 'C') pick([](Molecule_Type& m, const Cell_Type*) { Cartesian_to_Spherical(m); }, N);
      if (stored == 'F') pick([](Molecule_Type& m, const Cell_Type* c) { Fractional_to_Spherical(m, *c); }, R);
      if (stored == 'Z') pick([](Molecule_Type& m, const Cell_Type*) { Zmatrix_to_Spherical(m); }, N);
      break;
    case 'Z':
      // When_Given hands the pointer on as it is, null included, so the check for a missing cell
      // does not apply to it.
      if (stored == 'C') pick([](Molecule_Type& m, const Cell_Type* c) { Cartesian_to_Zmatrix(m, nullptr, c); }, G);
      if (stored == 'F') pick([](Molecule_Type& m, const Cell_Type* c) { Fractional_to_Zmatrix(m, *c); }, R);
      if (stored == 'S') pick([](Molecule_Type& m, const Cell_Type* c) { Spherical_to_ZMatrix(m, nullptr, c); }, G);
      break;
    default:
      break;
  }
  if (!conv) return true;
  if (need == Cell_Need::Required && !Cell) {
    set_error("You need the Cell_Type on this routine");
    return false;
  }
  conv(W, Cell);
  // The converters return nothing, so their outcome is read from the shared error flag.
  return !Err_Molec;
}

// Expects W already in the wanted coordinates and i within all its per-atom arrays. The
// coordinates are copied as they stand, without their type, which the atom record does not receive
// here.
void fill_atom(at::Atom_Type& a, const Molecule_Type& W, std::size_t i) {
  a.Label = W.Atom_Label[i];
  a.Sfac_Symbol = W.Atom_Species[i];
  // The chemical symbol is derived from the species copied on the line before, so the two
  // statements must keep this order.
  ct::Get_Chem_Symbol(a.Sfac_Symbol, a.Chem_Symbol);
  a.Active = true;
  a.Z = W.Atom_Z[i];
  a.Mult = 1;
  a.Coord = W.Atom_Coor[i];
  a.Coord_Multiplier = W.Atom_Coor_Mult[i];
  a.Coord_Code = W.Atom_Coor_Code[i];
  a.Occ = W.Atom_Occ[i];
  a.Occ_Multiplier = W.Atom_Occ_Mult[i];
  a.Occ_Code = W.Atom_Occ_Code[i];
  a.Biso = W.Atom_Biso[i];
  a.Biso_Multiplier = W.Atom_Biso_Mult[i];
  a.Biso_Code = W.Atom_Biso_Code[i];
}

// ---- Formulas -----------------------------------------------------------------

// Formula and weight of atoms given by their two-character symbols.  With
// atoms to visit the element table is loaded and then released, also when the
// caller had loaded it; without, it is not touched.
void formula_of(bool visit, const std::vector<std::string>& symbols, std::string& Formula, float* Weight) {
  // The outputs are reset before anything else, so a call without atoms still leaves an empty
  // formula and a weight of zero.
  Formula.clear();
  if (Weight) *Weight = 0.0f;
  if (!visit) return;
  ct::Set_Chem_Info();
  // Atoms are counted per row of the element table. The formula therefore follows the order of the
  // table, not the order in which the atoms come.
  std::array<int, ct::Num_Chem_Info> count{};
  const std::size_t rows = std::min<std::size_t>(ct::Chem_Info.size(), count.size());
  for (const auto& s : symbols) {
    // Symbols are brought to two upper-case characters before the comparison, so "Cl" becomes "CL"
    // and "C" becomes "C" with a blank. A symbol found in no row adds nothing to the formula or
    // the weight.
    const std::string sym = text::upper(text::fit(s, 2));
    for (std::size_t k = 0; k < rows; ++k)
      if (text::fit(ct::Chem_Info[k].Symbol, 2) == sym) {
        ++count[k];
        break;
      }
  }
  float w = 0.0f;
  for (std::size_t k = 0; k < rows; ++k) {
    if (count[k] == 0) continue;
    std::string sym = text::fit(ct::Chem_Info[k].Symbol, 2);
    // The table symbol is at least two characters long after the fit, so index 1 exists. A count
    // of 4 for "CL" is written as "Cl4", and a count of 1 is written out too, as in "O1".
    sym[1] = text::lower_char(sym[1]);
    Formula += text::rtrim(sym) + text::strip(fortran_io::write_I(count[k], 5));
    w += static_cast<float>(count[k]) * ct::Chem_Info[k].Atomic_Mass;
  }
  if (Weight) *Weight = w;
  // The table is released only after the last use of its symbols and masses.
  ct::Remove_Chem_Info();
}

std::string chem_symbol(const std::string& species) {
  std::string s;
  ct::Get_Chem_Symbol(species, s);
  return s;
}

void molecule_symbols(const Molecule_Type& m, std::vector<std::string>& out) {
  // A negative Natoms is raised to 0 before the cast, since it would otherwise become a huge
  // unsigned number. The symbols are appended to out, which lets Formula_Of_Mol_Crys gather
  // several molecules in one list.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(m.Natoms, 0)), m.Atom_Species.size());
  for (std::size_t i = 0; i < n; ++i) out.push_back(chem_symbol(m.Atom_Species[i]));
}

}  // namespace

// ---- Atom lists ------------------------------------------------------------------

void Molecule_To_Atom_List(const Molecule_Type& Mol, at::Atom_List_Type& Atoms,
                           const std::optional<std::string>& Coor_Type, const Cell_Type* Cell) {
  // The list is emptied first, so a failed conversion or a molecule without atoms leaves it empty
  // and not with its former contents.
  at::Deallocate_Atom_List(Atoms);
  if (Mol.Natoms <= 0) return;
  detail::Keep_Error_State keep;
  try {
    // Fractional coordinates are the default. Only the capitals C, F, S and Z select a conversion;
    // a blank text or another letter leaves the coordinates as stored.
    char wanted = 'F';
    if (Coor_Type) {
      const std::string t = text::ltrim(*Coor_Type);
      wanted = t.empty() ? ' ' : t[0];
    }
    // The conversion works in place, so it is given a copy and the caller's molecule stays
    // unchanged.
    Molecule_Type W = Mol;
    if (!convert_to(W, wanted, Cell)) return;
    at::Allocate_Atom_List(Mol.Natoms, Atoms);
    for (std::size_t i = 0; i < Atoms.Atoms.size() && i < W.Atom_Coor.size(); ++i) fill_atom(Atoms.Atoms[i], W, i);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(Atoms);
    set_error(std::string("Error in Molecule_To_Atom_List: ") + ex.what());
  }
}

// The list holds the free atoms first and then the atoms of each molecule in turn. Molecules
// without atoms or not flagged In_Crystal are passed over, so the total can be smaller than the
// sum over all molecules.
void Mol_Crys_To_Atom_List(const Molecular_Crystal_Type& MolCrys, at::Atom_List_Type& Atoms) {
  at::Deallocate_Atom_List(Atoms);
  detail::Keep_Error_State keep;
  try {
    std::vector<at::Atom_Type> list;
    const auto nfree = std::min<std::size_t>(static_cast<std::size_t>(std::max(MolCrys.N_Free, 0)),
                                             MolCrys.Free_Atom.size());
    list.assign(MolCrys.Free_Atom.begin(), MolCrys.Free_Atom.begin() + static_cast<std::ptrdiff_t>(nfree));
    const auto nmol = std::min<std::size_t>(static_cast<std::size_t>(std::max(MolCrys.N_Mol, 0)),
                                            MolCrys.Molecule.size());
    at::Atom_List_Type part;
    for (std::size_t i = 0; i < nmol; ++i) {
      const Molecule_Type& m = MolCrys.Molecule[i];
      if (m.Natoms <= 0 || !m.In_Crystal) continue;
      Molecule_To_Atom_List(m, part, std::string("F"), &MolCrys.Cell);
      // This leaves the loop but not the function: if the second of three molecules fails, the
      // free atoms and the first molecule are still stored in Atoms.
      if (Err_Molec) break;
      list.insert(list.end(), part.Atoms.begin(), part.Atoms.end());
      at::Deallocate_Atom_List(part);
    }
    // The count is taken before the move, because list has no dependable size afterwards.
    Atoms.Natoms = static_cast<int>(list.size());
    Atoms.Atoms = std::move(list);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(Atoms);
    set_error(std::string("Error in Mol_Crys_To_Atom_List: ") + ex.what());
  }
}

// ---- Formulas ----------------------------------------------------------------------

void Formula_Of_Atom_List(const at::Atom_List_Type& Atoms, std::string& Formula, float* Weight) {
  std::vector<std::string> s;
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Atoms.Natoms, 0)), Atoms.Atoms.size());
  for (std::size_t i = 0; i < n; ++i) s.push_back(Atoms.Atoms[i].Chem_Symbol);
  // Whether the element table is loaded depends on Natoms and not on the symbols gathered.
  formula_of(Atoms.Natoms > 0, s, Formula, Weight);
}

// Unlike Mol_Crys_To_Atom_List, this counts the molecules whether or not they are flagged
// In_Crystal. Each stored atom counts once, without regard to multiplicity or occupancy.
void Formula_Of_Mol_Crys(const Molecular_Crystal_Type& MolCrys, std::string& Formula, float* Weight) {
  std::vector<std::string> s;
  const auto nfree = std::min<std::size_t>(static_cast<std::size_t>(std::max(MolCrys.N_Free, 0)),
                                           MolCrys.Free_Atom.size());
  for (std::size_t i = 0; i < nfree; ++i) s.push_back(MolCrys.Free_Atom[i].Chem_Symbol);
  const auto nmol = std::min<std::size_t>(static_cast<std::size_t>(std::max(MolCrys.N_Mol, 0)),
                                          MolCrys.Molecule.size());
  for (std::size_t i = 0; i < nmol; ++i) molecule_symbols(MolCrys.Molecule[i], s);
  formula_of(MolCrys.N_Free > 0 || MolCrys.N_Mol > 0, s, Formula, Weight);
}

void Formula_Of_Molecule(const Molecule_Type& Mol, std::string& Formula, float* Weight) {
  std::vector<std::string> s;
  molecule_symbols(Mol, s);
  formula_of(Mol.Natoms > 0, s, Formula, Weight);
}

// ---- Free-atom reader ------------------------------------------------------------------

void Read_Free_Atoms(int Unit, std::vector<at::Atom_Type>& Atoms, int& Count) {
  Init_Err_Molec();
  Count = 0;
  namespace su = TELK_String_Utilities;
  auto next = [&](std::string& line) {
    if (fortran_io::read_line(Unit, line) != 0) return false;
    // The line is cut to 80 characters before its leading blanks go, so indentation uses up part
    // of the 80.
    line = text::ltrim(line.substr(0, std::min<std::size_t>(line.size(), 80)));
    return true;
  };
  auto numbers = [](const std::string& t, std::vector<float>& v, std::vector<int>& iv) {
    // Both buffers are refilled with zeros on each call, so no value from an earlier line survives
    // in them.
    v.assign(6, 0.0f);
    iv.assign(6, 0);
    int n = 0;
    su::GETNUM(t, v, iv, n);
    return n;
  };
  try {
    std::string line;
    bool found = false;
    while (next(line))
      if (text::upper(line.substr(0, 4)) == "ATOM") {
        found = true;
        break;
      }
    if (!found) {
      set_error("Atoms Information not found in file! ");
      return;
    }
    std::vector<float> v;
    std::vector<int> iv;
    // The keyword is taken off so that the atom count is the single number expected on the rest of
    // the line.
    su::Cutst(line, nullptr, nullptr, nullptr);
    if (numbers(line, v, iv) != 1) {
      set_error("Number of Free atoms not found in file! ");
      return;
    }
    // Count takes the declared number before any atom is read, and it keeps that value if a later
    // line fails. A count below 1 ends the reading without an error and leaves Atoms as it was.
    Count = iv[0];
    if (Count < 1) return;
    // The vector only grows. If it was longer than Count, its further entries remain, so callers
    // must go by Count and not by the size.
    if (Atoms.size() < static_cast<std::size_t>(Count)) {
      at::Atom_Type blank;
      at::Init_Atom_Type(blank);
      Atoms.resize(static_cast<std::size_t>(Count), blank);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(Count); ++i) {
      if (!next(line)) {
        set_error("Free atoms Information was incomplete ");
        return;
      }
      std::string label, species;
      su::Cutst(line, nullptr, &label, nullptr);
      su::Cutst(line, nullptr, &species, nullptr);
      label = label.substr(0, 6);
      species = species.substr(0, 4);
      // Upper-casing lets "vary" match in any case. The text from that word onwards is then cut
      // off, so only the numeric part is scanned.
      std::string rest = text::upper(line);
      const std::size_t vary = rest.find("VARY");
      if (vary != std::string::npos) rest = rest.substr(0, vary);
      const int n = numbers(rest, v, iv);
      at::Atom_Type& a = Atoms[i];
      a.Label = label;
      // The first two characters of the species serve as symbol, so "Fe+3" gives "Fe".
      a.Chem_Symbol = species.substr(0, 2);
      // Missing values get defaults: fewer than three numbers put the atom at the origin, Biso
      // falls back to 0 and Occ to 1. Four numbers 0.1 0.2 0.3 0.5 thus set the position and a
      // Biso of 0.5, with Occ 1.
      a.Coord = n >= 3 ? Vec3{v[0], v[1], v[2]} : Vec3{0, 0, 0};
      a.Biso = n >= 4 ? v[3] : 0.0f;
      a.Occ = n >= 5 ? v[4] : 1.0f;
      // Without VARY no codes line is consumed, and the multipliers keep whatever the entry
      // already held.
      if (vary == std::string::npos) continue;
      bool codes = false;
      // Lines that start with '!' are passed over here. An empty line ends the search and is then
      // taken as the codes line.
      while (next(line))
        if (line.empty() || line[0] != '!') {
          codes = true;
          break;
        }
      if (!codes) {
        set_error("Error reading the refinement codes of free atoms ");
        return;
      }
      const int nc = numbers(line, v, iv);
      if (nc != 3 && nc != 5) {
        set_error("Error reading the refinement codes of free atoms  ");
        return;
      }
      // With three codes only the coordinate multipliers are set; those of Biso and Occ change
      // only when five are given.
      a.Coord_Multiplier = {v[0], v[1], v[2]};
      if (nc == 5) {
        a.Biso_Multiplier = v[3];
        a.Occ_Multiplier = v[4];
      }
    }
  } catch (const std::exception& ex) {
    set_error(std::string("Error reading the free atoms: ") + ex.what());
  }
}

}  // namespace TELK_Molecules
