// Structure_Kernels (parameter maps): the refined parameters of one phase in
// one pattern and the places that use them.
//
// The places of a phase, in visiting order: columns 1..64 of its atoms
// first_atom + 1 .. first_atom + natoms (global numbers), its phase-in-pattern
// slots 1..1800, then, when the phase has a magnetic-domain set, the first and
// the second population of each of its Nd domains.  A place is coded as
// 65 a + k for column k of global atom a, as the slot number k for a phase
// slot, and as j (first population) or Nd + j (second) for domain j.
//
// Parameter numbers are 1-based indices into the run arrays IANA, DVX,
// DERIV, SHF and ILI; a place of number 0 is not refined, and a number
// outside 1..MaxPARAM names no place.  Place lists are 1-based through index
// i - 1 of the caller's spans.
#pragma once

#include <span>

#include "main/model/control_model.h"

namespace Structure_Kernels {

// IANA(m) = 1 and DVX(m) = the value of the first place of number m, for
// every parameter the phase uses; IANA is cleared first.
void Gather_Phase_Parameters(Run_Model::Control_File_Model& m, int pattern, int phase, int first_atom, int natoms);

// Gives parameter `number` the value `value`: its first place takes the
// value (DERIV(number) keeps the value before and SHF(number) the change),
// each further place moves by its multiplier times that change.  False, and
// nothing changed, when number names no parameter.
bool Set_Phase_Parameter(Run_Model::Control_File_Model& m, int pattern, int phase, int first_atom, int natoms,
                         int number, float value);

// For each i = 1..npar, the places of parameter ILI(i): its atom places when
// it has any (counts(i) their number), else its phase places, else its domain
// places (counts(i) minus their number; 0 for none).  The first place goes to
// entry i of its list, every further one to entry npar + 1, npar + 2, ... of
// that list, one counter shared by the three lists.  The lists and counts are
// cleared first.  False when npar exceeds counts or ILI, or a place did not
// fit its list (nothing is written beyond a span; counts stay whole).
bool Map_Parameter_Places(const Run_Model::Control_File_Model& m, int pattern, int phase, int natoms, int first_atom,
                          int npar, std::span<int> counts, std::span<int> atom_places, std::span<int> phase_places,
                          std::span<int> domain_places);

}  // namespace Structure_Kernels
