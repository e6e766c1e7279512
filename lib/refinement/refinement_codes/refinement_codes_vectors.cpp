// The refinable vector back into the records, and the clearing of codes.
#include <algorithm>

#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

// The setters decode their mode text into this once and hand it down to update. None is not an
// error: values stay as they are, but codes are still checked and a sigma is still written
// wherever update gets a pointer for it.
enum class Mode { Value, Shift, None };

// Only the first character counts, in either case, so "v", "Val" and "VALUE" are the same mode.
// Empty text is read as a blank and falls through to None, which keeps mode[0] from being relied
// on for an empty string.
Mode mode_of(const std::string& mode) {
  const char c = mode.empty() ? ' ' : mode[0];
  if (c == 'v' || c == 'V') return Mode::Value;
  if (c == 's' || c == 'S') return Mode::Shift;
  return Mode::None;
}

// One coded field; false (with the error set) on a code above the count.
// sigma may be null where the record keeps none.
bool update(Mode mode, int code, float mult, float& value, float* sigma) {
  // A code of 0 or less means the field is tied to no parameter. That counts as success, and both
  // the value and the old sigma are left alone.
  if (code < 1) return true;
  if (code > Refinable_Count) {
    set_error("Number of Refinable parameters is wrong");
    return false;
  }
  // Codes count from 1 and the vectors from 0. Code 3 with multiplier 0.5 reads index 2: a refined
  // value of 0.8 sets the field to 0.4, while in Shift mode a shift of 0.02 adds 0.01 to it.
  const auto i = static_cast<std::size_t>(code - 1);
  if (mode == Mode::Value)
    value = Refinable_Values[i] * mult;
  else if (mode == Mode::Shift)
    value += Refinable_Shifts[i] * mult;
  // The sigma is replaced in every mode, even in Shift mode where the value itself accumulates.
  if (sigma) *sigma = mult * Refinable_Sigmas[i];
  return true;
}

// Stops at the first bad code, so fields earlier in the order position, Biso, occupancy, tensor
// keep their new values. With sigmas false the sigma fields of the atom are not written.
bool update_atom(Mode mode, Atom_Type& a, bool sigmas) {
  for (std::size_t i = 0; i < 3; ++i)
    if (!update(mode, a.Coord_Code[i], a.Coord_Multiplier[i], a.Coord[i], sigmas ? &a.Coord_Sigma[i] : nullptr))
      return false;
  if (!update(mode, a.Biso_Code, a.Biso_Multiplier, a.Biso, sigmas ? &a.Biso_Sigma : nullptr)) return false;
  if (!update(mode, a.Occ_Code, a.Occ_Multiplier, a.Occ, sigmas ? &a.Occ_Sigma : nullptr)) return false;
  for (std::size_t t = 0; t < 6; ++t)
    if (!update(mode, a.Aniso_Code[t], a.Aniso_Multiplier[t], a.Aniso[t], sigmas ? &a.Aniso_Sigma[t] : nullptr))
      return false;
  return true;
}

// The atoms of the molecule go first, then its centre, orientation and the T, L and S tensors.
// Each call passes a null sigma, so only values change here.
bool update_molecule(Mode mode, Molecule_Type& m) {
  const int n = molecule_atoms(m);
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<std::size_t>(i);
    for (std::size_t k = 0; k < 3; ++k)
      if (!update(mode, m.Atom_Coor_Code[a][k], m.Atom_Coor_Mult[a][k], m.Atom_Coor[a][k], nullptr)) return false;
    if (!update(mode, m.Atom_Biso_Code[a], m.Atom_Biso_Mult[a], m.Atom_Biso[a], nullptr)) return false;
    if (!update(mode, m.Atom_Occ_Code[a], m.Atom_Occ_Mult[a], m.Atom_Occ[a], nullptr)) return false;
  }
  for (std::size_t k = 0; k < 3; ++k)
    if (!update(mode, m.Centre_Code[k], m.Centre_Mult[k], m.Centre[k], nullptr)) return false;
  for (std::size_t k = 0; k < 3; ++k)
    if (!update(mode, m.Orientation_Code[k], m.Orientation_Mult[k], m.Orientation[k], nullptr)) return false;
  for (std::size_t k = 0; k < 6; ++k)
    if (!update(mode, m.T_Code[k], m.T_Mult[k], m.T_Tensor[k], nullptr)) return false;
  for (std::size_t k = 0; k < 6; ++k)
    if (!update(mode, m.L_Code[k], m.L_Mult[k], m.L_Tensor[k], nullptr)) return false;
  // S is stored as a full 3 by 3 array with nine codes, whereas T and L above hold six each.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      if (!update(mode, m.S_Code[i][j], m.S_Mult[i][j], m.S_Tensor[i][j], nullptr)) return false;
  return true;
}

// Only codes and multipliers are reset; values and sigmas survive. With code 0, update returns
// before it looks at the multiplier.
void clear_atom(Atom_Type& a) {
  a.Coord_Code.fill(0);
  a.Coord_Multiplier.fill(0.0f);
  a.Occ_Code = 0;
  a.Occ_Multiplier = 0.0f;
  a.Biso_Code = 0;
  a.Biso_Multiplier = 0.0f;
  a.Aniso_Code.fill(0);
  a.Aniso_Multiplier.fill(0.0f);
}

void clear_molecule(Molecule_Type& m) {
  m.Centre_Code.fill(0);
  m.Centre_Mult.fill(0.0f);
  m.Orientation_Code.fill(0);
  m.Orientation_Mult.fill(0.0f);
  m.T_Code.fill(0);
  m.T_Mult.fill(0.0f);
  m.L_Code.fill(0);
  m.L_Mult.fill(0.0f);
  for (auto& r : m.S_Code) r.fill(0);
  for (auto& r : m.S_Mult) r.fill(0.0f);
  // The per-atom arrays are cleared over their whole length, not just over the atoms that
  // update_molecule would visit.
  for (auto& c : m.Atom_Coor_Code) c.fill(0);
  for (auto& c : m.Atom_Coor_Mult) c.fill(0.0f);
  for (int& c : m.Atom_Biso_Code) c = 0;
  for (float& c : m.Atom_Biso_Mult) c = 0.0f;
  for (int& c : m.Atom_Occ_Code) c = 0;
  for (float& c : m.Atom_Occ_Mult) c = 0.0f;
}

}  // namespace

// Value mode can be repeated with the same result, but Shift mode adds Refinable_Shifts again on
// each call, so one set of shifts must be applied once.
void Set_Atoms_From_Refinable_Vector(Atom_List_Type& atoms, const std::string& mode) {
  Init_Err_Refinement_Codes();
  const Mode md = mode_of(mode);
  // The stored count is held to what the vector contains: a negative count visits nothing, and a
  // count of 5 with three atoms visits three. The other list loops below use the same guard.
  const int n = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i)
    if (!update_atom(md, atoms.Atoms[static_cast<std::size_t>(i)], true)) return;
}

void Set_Molecule_From_Refinable_Vector(Molecule_Type& molecule, const std::string& mode) {
  Init_Err_Refinement_Codes();
  // The returned bool is dropped because update has already recorded the error, which is how the
  // caller learns of a failure.
  update_molecule(mode_of(mode), molecule);
}

void Set_Molcrys_From_Refinable_Vector(Molecular_Crystal_Type& crystal, const std::string& mode) {
  Init_Err_Refinement_Codes();
  const Mode md = mode_of(mode);
  const int nf = std::clamp(crystal.N_Free, 0, static_cast<int>(crystal.Free_Atom.size()));
  // Free atoms are done before the molecules, so a bad code here returns with every molecule
  // untouched. Their sigmas are not updated, unlike those of a plain atom list.
  for (int i = 0; i < nf; ++i)
    if (!update_atom(md, crystal.Free_Atom[static_cast<std::size_t>(i)], false)) return;
  const int nm = std::clamp(crystal.N_Mol, 0, static_cast<int>(crystal.Molecule.size()));
  for (int i = 0; i < nm; ++i)
    if (!update_molecule(md, crystal.Molecule[static_cast<std::size_t>(i)])) return;
}

void Set_NonAtomic_From_Refinable_Vector(NonAtomic_Parameter_List_Type& list, const std::string& mode) {
  Init_Err_Refinement_Codes();
  const Mode md = mode_of(mode);
  const int n = std::clamp(list.NPar, 0, static_cast<int>(list.Par.size()));
  for (int i = 0; i < n; ++i) {
    NonAtomic_Parameter_Type& p = list.Par[static_cast<std::size_t>(i)];
    // The sigma pointer is passed in all modes, so text that decodes to None still refreshes
    // Sigma.
    if (!update(md, p.Code, p.Multiplier, p.Value, &p.Sigma)) return;
  }
}

void Set_MAtoms_From_Refinable_Vector(MAtom_List_Type& atoms, const std::string& mode,
                                      const Magnetic_Structure_Type& model, Magnetic_Domain_Set_Type& domains) {
  Init_Err_Refinement_Codes();
  const Mode md = mode_of(mode);
  // The comparison is exact; any other text selects the non-spherical arrays. Both frames share
  // one set of codes and multipliers, and only the destination of value and sigma changes.
  const bool spherical = model.Coef_Frame == "Spherical_Frame";
  const int n = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) {
    MAtom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // Num_K counts from 1 and picks the single block of coefficients that is updated. An atom
    // whose Num_K is out of range is passed over without an error.
    if (a.Num_K < 1 || a.Num_K > TELK_Atoms::Max_Mag_K) continue;
    const auto k = static_cast<std::size_t>(a.Num_K - 1);
    for (std::size_t c = 0; c < 3; ++c) {
      float& re = spherical ? a.Fourier_Re_Spher[k][c] : a.Fourier_Re[k][c];
      float& re_s = spherical ? a.Fourier_Re_Spher_Sigma[k][c] : a.Fourier_Re_Sigma[k][c];
      // In None mode the Fourier sigmas are kept by passing null, while the phase and basis
      // coefficient sigmas below are written in every mode.
      if (!update(md, a.Fourier_Re_Code[k][c], a.Fourier_Re_Multiplier[k][c], re, md == Mode::None ? nullptr : &re_s))
        return;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      float& im = spherical ? a.Fourier_Im_Spher[k][c] : a.Fourier_Im[k][c];
      float& im_s = spherical ? a.Fourier_Im_Spher_Sigma[k][c] : a.Fourier_Im_Sigma[k][c];
      if (!update(md, a.Fourier_Im_Code[k][c], a.Fourier_Im_Multiplier[k][c], im, md == Mode::None ? nullptr : &im_s))
        return;
    }
    if (!update(md, a.Phase_Code[k], a.Phase_Multiplier[k], a.Phase[k], &a.Phase_Sigma[k])) return;
    for (std::size_t j = 0; j < 12; ++j)
      if (!update(md, a.Basis_Coef_Code[k][j], a.Basis_Coef_Multiplier[k][j], a.Basis_Coef[k][j],
                  &a.Basis_Coef_Sigma[k][j]))
        return;
  }
  const int nd = std::clamp(domains.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  // Without chirality only the first column of populations is used. Two domains with chirality
  // give four populations, without it two.
  const int nc = domains.Chirality ? 2 : 1;
  for (int d = 0; d < nd; ++d)
    for (int c = 0; c < nc; ++c) {
      const auto dd = static_cast<std::size_t>(d);
      const auto cc = static_cast<std::size_t>(c);
      if (!update(md, domains.Population_Code[dd][cc], domains.Population_Mult[dd][cc], domains.Population[dd][cc],
                  &domains.Population_Std[dd][cc]))
        return;
    }
}

// Each pointer may be null on its own and is then skipped. Refinable_Count and the parameter
// vectors are not touched, so a caller who wants an empty parameter list must reset them
// separately.
void Init_Refinement_Codes(Atom_List_Type* atoms, MAtom_List_Type* matoms, Magnetic_Domain_Set_Type* domains,
                           Molecular_Crystal_Type* crystal, Molecule_Type* molecule,
                           NonAtomic_Parameter_List_Type* list) {
  if (atoms) {
    const int n = std::clamp(atoms->Natoms, 0, static_cast<int>(atoms->Atoms.size()));
    for (int i = 0; i < n; ++i) clear_atom(atoms->Atoms[static_cast<std::size_t>(i)]);
  }
  if (matoms) {
    const int n = std::clamp(matoms->Natoms, 0, static_cast<int>(matoms->Atoms.size()));
    for (int i = 0; i < n; ++i) {
      MAtom_Type& a = matoms->Atoms[static_cast<std::size_t>(i)];
      // All blocks are cleared here, not only the one Num_K selects, so changing Num_K later finds
      // no stale code.
      for (auto& v : a.Fourier_Re_Code) v.fill(0);
      for (auto& v : a.Fourier_Re_Multiplier) v.fill(0.0f);
      for (auto& v : a.Fourier_Im_Code) v.fill(0);
      for (auto& v : a.Fourier_Im_Multiplier) v.fill(0.0f);
      a.Phase_Code.fill(0);
      a.Phase_Multiplier.fill(0.0f);
      for (auto& v : a.Basis_Coef_Code) v.fill(0);
      for (auto& v : a.Basis_Coef_Multiplier) v.fill(0.0f);
    }
  }
  if (domains) {
    const int n = std::clamp(domains->N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
    for (int d = 0; d < n; ++d) {
      // The fill covers both chirality columns whatever the Chirality flag says.
      domains->Population_Code[static_cast<std::size_t>(d)].fill(0);
      domains->Population_Mult[static_cast<std::size_t>(d)].fill(0.0f);
    }
  }
  if (crystal) {
    const int nf = std::clamp(crystal->N_Free, 0, static_cast<int>(crystal->Free_Atom.size()));
    for (int i = 0; i < nf; ++i) clear_atom(crystal->Free_Atom[static_cast<std::size_t>(i)]);
    const int nm = std::clamp(crystal->N_Mol, 0, static_cast<int>(crystal->Molecule.size()));
    for (int i = 0; i < nm; ++i) clear_molecule(crystal->Molecule[static_cast<std::size_t>(i)]);
  }
  if (molecule) clear_molecule(*molecule);
  if (list) {
    const int n = std::clamp(list->NPar, 0, static_cast<int>(list->Par.size()));
    for (int i = 0; i < n; ++i) {
      list->Par[static_cast<std::size_t>(i)].Code = 0;
      list->Par[static_cast<std::size_t>(i)].Multiplier = 0.0f;
    }
  }
}

}  // namespace TELK_Refinement_Codes
