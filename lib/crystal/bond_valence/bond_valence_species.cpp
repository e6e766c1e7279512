// Bond-valence atom list, species table and module error state.
#include <algorithm>
#include <cmath>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/bond_valence/bond_valence_detail.h"
#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Bond_Valence {

namespace BVT = TELK_Bond_Valence_Tables;

// Shared by the whole module and sticky: set_error raises the flag and a later successful call
// does not lower it. Calc_BVS resets it on entry, Set_Species_Table and the two cost functions do
// not, so their callers reset it first to tell a new error from an old one.
bool Err_BondValence = false;
std::string Err_BondValence_Mess;

void Init_Err_BondValence() {
  Err_BondValence = false;
  Err_BondValence_Mess.clear();
}

namespace detail {

void set_error(const std::string& msg) {
  Err_BondValence = true;
  // Keeps at most 150 characters; a second error replaces the text of the first.
  Err_BondValence_Mess = msg.substr(0, 150);
}

int atomic_prop_row(const std::string& key) {
  // Builds the table on first use, so callers need no set-up call. The result is a 0-based row, -1
  // when the key is absent.
  if (BVT::Atomic_Prop_Table.empty()) BVT::Set_Atomic_Prop_Table();
  for (std::size_t i = 0; i < BVT::Atomic_Prop_Table.size(); ++i)
    if (BVT::Equal_Key(BVT::Atomic_Prop_Table[i].Species, key)) return static_cast<int>(i);
  return -1;
}

int anion_column(const std::string& key) {
  for (int j = 0; j < BVT::N_Anions; ++j)
    if (BVT::Equal_Key(BVT::BV_Anions[static_cast<std::size_t>(j)], key)) return j;
  return -1;
}

float radius_factor(const BV_Atom_List_Type& A) {
  // Radii_Tol is a percentage: 20 gives a factor of 1.2. A tolerance of 0.1 % or less, negative
  // ones included, falls back to 20 %.
  const float t = A.Radii_Tol / 100.0f;
  return 1.0f + (t > 0.001f ? t : 0.2f);
}

}  // namespace detail

void Allocate_BV_Atom_List(int N, BV_Atom_List_Type& A) {
  A.Num_Atoms = N;
  A.Num_Species = A.Num_Anions = A.Num_Cations = 0;
  A.Radii_Tol = 20.0f;
  A.N_Atoms_UCell = 0.0f;
  const std::size_t n = static_cast<std::size_t>(std::max(N, 0));
  // Only an empty list gets storage. A list that already holds atoms keeps its size, and its first
  // N entries are reset.
  if (A.Atoms.empty()) A.Atoms.resize(n);
  for (std::size_t i = 0; i < std::min(n, A.Atoms.size()); ++i) TELK_Atoms::Init_Atom_Type(A.Atoms[i]);
}

void Deallocate_BV_Atom_List(BV_Atom_List_Type& A) {
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<Atom_Type>().swap(A.Atoms);
  A.Num_Atoms = A.Num_Species = A.Num_Anions = A.Num_Cations = 0;
}

std::string Species_Key(const std::string& symbol, int charge) {
  // The charge takes two characters, sign and digit: "fe" with 3 becomes "FE+3", and "O" with -2
  // becomes "O -2", packed and padded to "O-2 ". One digit is all that fits, which is why
  // collect_species turns away charges of 10 or more.
  std::string q = fortran_io::write_I(charge, 2);
  if (charge > 0) q[0] = '+';
  return text::fit(TELK_String_Utilities::Pack_String(text::upper(text::fit(symbol, 2)) + q), 4);
}

void Get_Prop_Radius(const std::string& Species, float& Radius) {
  const int r = detail::atomic_prop_row(Species);
  Radius = r < 0 ? 0.0f : BVT::Atomic_Prop_Table[static_cast<std::size_t>(r)].Eff_Radius;
  // A missing species and a tabulated radius below 0.01 both end as 1.0, so the result is never
  // zero.
  if (Radius < 0.01f) Radius = 1.0f;
}

namespace {

enum class Radius_Source { Ionic, Covalent, Table };

// Step 3: with Mult, every occupancy relative to that of atom 1, which counts
// as fully occupied; the cell content.  Atom 1 without occupancy or
// multiplicity gives no reference: the sites are then taken as they stand.
bool set_occupancies(BV_Atom_List_Type& A, const std::optional<int>& Mult) {
  const int n = A.Num_Atoms;
  float ref = 1.0f;
  if (Mult && n > 0) {
    const Atom_Type& a1 = A.Atoms[0];
    // Example: Mult 8 and a first atom with Occ 0.25 and multiplicity 4 give a reference of 0.5.
    // That atom's factor is then 8 / 4 / 0.5 = 4, and its occupancy becomes 1.0.
    const float r1 = a1.Mult > 0 ? a1.Occ * static_cast<float>(*Mult) / static_cast<float>(a1.Mult) : 0.0f;
    if (r1 > 0.0f) ref = r1;
  }
  float total = 0.0f;
  for (int i = 0; i < n; ++i) {
    Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    float f = 1.0f;
    // Multiplicity zero would divide by zero; such an atom gets occupancy 0 and adds nothing to
    // the cell content.
    if (Mult) f = a.Mult == 0 ? 0.0f : static_cast<float>(*Mult) / static_cast<float>(a.Mult) / ref;
    BV_Occ(a) = a.Occ * f;
    BV_Occ_Sigma(a) = a.Occ_Sigma * f;
    total += BV_Occ(a) * static_cast<float>(a.Mult);
  }
  A.N_Atoms_UCell = total;
  return true;
}

// Step 5: species names of all atoms, or false on a charge that makes none.
bool collect_species(const BV_Atom_List_Type& A, std::vector<std::string>& cations,
                     std::vector<std::string>& anions) {
  for (int i = 0; i < A.Num_Atoms; ++i) {
    const Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    // Charges are rounded to the nearest integer, so 0.3 counts as no charge and is refused.
    const long long q = fortran_io::nint(a.Charge);
    if (q == 0) {
      detail::set_error(" The Atom " + text::fit(a.Label, 20) + "has not charge");
      return false;
    }
    if (q >= 10 || q <= -10) {
      detail::set_error(" The Atom " + text::rtrim(a.Label) + " has a charge of 10 or more: no species name");
      return false;
    }
    const std::string key = Species_Key(a.Chem_Symbol, static_cast<int>(q));
    auto& list = q < 0 ? anions : cations;
    // One entry per distinct key: an element present with two charges, such as FE+2 and FE+3,
    // makes two species.
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  }
  return true;
}

float cation_radius(const std::string& name, Radius_Source src) {
  const std::size_t p = name.find('+');
  float r = 0.0f;
  switch (src) {
    case Radius_Source::Ionic:
      // "FE+3" splits at the plus sign into the symbol "FE" and the charge 3. This relies on
      // cation names from Species_Key carrying a '+' followed by one digit.
      TELK_Scattering_Chemical_Tables::Get_Ionic_Radius(name.substr(0, p), name[p + 1] - '0', r);
      break;
    case Radius_Source::Covalent:
      TELK_Scattering_Chemical_Tables::Get_Covalent_Radius(name.substr(0, p), r);
      break;
    case Radius_Source::Table:
      Get_Prop_Radius(name, r);
      break;
  }
  // The 0.8 fallback serves the ionic and covalent sources; Get_Prop_Radius has already turned a
  // missing value into 1.0.
  return r < 0.01f ? 0.8f : r;
}

// An anion outside the known list takes its radius from the atomic properties.
float anion_radius(const std::string& name, Radius_Source src) {
  float r = 0.0f;
  const int k = detail::anion_column(name);
  switch (src) {
    case Radius_Source::Ionic:
      if (k >= 0) r = Internal_Anion_Radius[static_cast<std::size_t>(k)];
      else Get_Prop_Radius(name, r);
      break;
    case Radius_Source::Covalent:
      TELK_Scattering_Chemical_Tables::Get_Covalent_Radius(name, r);
      break;
    case Radius_Source::Table:
      Get_Prop_Radius(name, r);
      break;
  }
  return r;
}

}  // namespace

void Set_Species_Table(BV_Atom_List_Type& A, const std::optional<int>& Mult, const std::optional<float>& Tol,
                       bool Covalent, bool Soft) {
  // An empty or short list returns silently, without setting the error.
  if (A.Num_Atoms <= 0 || A.Atoms.size() < static_cast<std::size_t>(A.Num_Atoms)) return;
  if (Tol) A.Radii_Tol = *Tol;
  if (!set_occupancies(A, Mult)) return;
  if (Soft && BVT::Atomic_Prop_Table.empty()) BVT::Set_Atomic_Prop_Table();

  std::vector<std::string> cations, anions;
  // On a bad charge the species table keeps its former content, but the occupancies and
  // N_Atoms_UCell have already been updated.
  if (!collect_species(A, cations, anions)) return;
  // Sorting makes the species numbers independent of the atom order. Cations come first, so
  // numbers 1 to Num_Cations are cations and anion j has number Num_Cations + j; the pair loops
  // depend on this.
  TELK_Math_General::Sort_Strings(cations);
  TELK_Math_General::Sort_Strings(anions);
  A.Num_Cations = static_cast<int>(cations.size());
  A.Num_Anions = static_cast<int>(anions.size());
  A.Num_Species = A.Num_Cations + A.Num_Anions;
  A.Species_Name = cations;
  A.Species_Name.insert(A.Species_Name.end(), anions.begin(), anions.end());

  // Soft affects the radii only together with Covalent; without Covalent the ionic radii are used
  // either way.
  const Radius_Source src =
      !Covalent ? Radius_Source::Ionic : (Soft ? Radius_Source::Table : Radius_Source::Covalent);
  A.Species_Radius.assign(static_cast<std::size_t>(A.Num_Species), 0.0f);
  for (int i = 0; i < A.Num_Species; ++i) {
    const std::string& name = A.Species_Name[static_cast<std::size_t>(i)];
    A.Species_Radius[static_cast<std::size_t>(i)] =
        i < A.Num_Cations ? cation_radius(name, src) : anion_radius(name, src);
  }

  for (int i = 0; i < A.Num_Atoms; ++i) {
    Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    // The key is built exactly as in collect_species, so each atom finds its species. The stored
    // index is 1-based.
    const std::string key = Species_Key(a.Chem_Symbol, static_cast<int>(fortran_io::nint(a.Charge)));
    for (int k = 0; k < A.Num_Species; ++k)
      if (A.Species_Name[static_cast<std::size_t>(k)] == key) {
        Species_Index(a) = k + 1;
        break;
      }
  }
}

}  // namespace TELK_Bond_Valence
