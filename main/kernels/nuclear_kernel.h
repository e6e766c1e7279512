// Structure_Kernels: the chemical species of a pattern and the nuclear
// structure-factor kernel.
//
// `Set_Scattering_Coeffs` gives every atom of a phase its species in a
// pattern (X-ray, electron or neutron), creating species from the library's
// tables; `Sf_Nuclear` forms F^2 of one reflection row with the parts A, B and
// the phase angle written into the row, and adds dF^2/dp times each refined
// parameter's multiplier into `deriv` (indexed by parameter number - 1).
// Failures (an unknown species, too many species, a kind of atom whose form
// factor is not built) set the job error state.  Single precision.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "main/kernels/object_form_factors.h"
#include "main/model/control_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

// radiation: |Jtyp| of the phase in the pattern (1 or 3 neutrons, 4
// electrons, else X-rays); anode 1..5 picks the anomalous-dispersion column.
void Set_Scattering_Coeffs(Control_File_Model& m, int pattern, int phase, int anode, int radiation,
                           std::ostream* listing = nullptr);

// The user-tabulated form factor of species M of the pattern at abscissa X
// (2000 sin(theta)/lambda): linear between the points, the first value below
// the table and the last above it; value is kept when no interval holds X.
void Interp_Form_Factor_Table(const Control_File_Model& m, int pattern, float X, int species, float& value);

// Scattering factor f (f' included; Mott-Bethe for electrons, with its
// small-s limit at s^2 = 0) and f'' of species M of the pattern.  A user
// table is looked up with its value preset to `table_preset`: 1 in the
// nuclear kernel, 0 in the crystal-magnetic ones.
void Species_Factor(const Control_File_Model& m, int pattern, int M, float s2, bool electrons, float& f, float& fpp,
                    float table_preset = 0.0f);

// An atom that stands for a form-factor object (a negative species in the
// pattern): what its factor u + i w needs besides the rotated indices, shared
// by every kernel that meets such an atom.
struct Object_Context {
  const Run_Model::Phase_Record* ph = nullptr;
  const Run_Model::Atom_Record* atom = nullptr;
  const Run_Model::Sash_Record* sash = nullptr;
  float f = 1.0f, fpp = 0.0f, f0 = 0.0f;  // the chemical species, for the objects that take one
};

// Slots of an object's parameters that take derivatives: 19 .. 19 + N - 1.
constexpr int N_Object_Slots = 14;

// False when global atom `atom` is no object in the pattern.
bool Object_Of(const Control_File_Model& m, int pattern, int phase, int atom, float s2, Object_Context& c);

// u + i w of the object for the indices hp = h R_g of an operator.
Object_Factor Object_At(const Object_Context& c, const std::array<float, 3>& hp, bool want);

// The operators an atom is summed over: 1 and In + 1..Fin when both of its
// In, Fin are given (none when Fin < In), else 1..nsym.
template <class F>
inline void For_Each_Atom_Operator(const Run_Model::Atom_Record& atom, int nsym, F&& f) {
  const int in = atom.In_Fin[0], fin = atom.In_Fin[1];
  if (in != 0 && fin != 0) {
    if (fin >= in) {
      f(1);
      for (int g = in + 1; g <= fin; ++g) f(g);
    }
  } else {
    for (int g = 1; g <= nsym; ++g) f(g);
  }
}

// The phase angle of A + iB in radians, in [0, 2 pi): 0 (pi when A < 0) for
// A^2 + B^2 below 1e-6.
float Structure_Factor_Phase(float A, float B);
// The rows' phase angles are written: Fou of the pattern not 0, or Rpa -1,
// -4 or -5.
bool Writes_Phase_Angle(const Control_File_Model& m, int pattern);

// Phase: the phase angle where the row's FHASEN is written or no row is
// given (0 otherwise).
struct Nuclear_Parts {
  float A = 0.0f, B = 0.0f, F2 = 0.0f, Phase = 0.0f;
};

// F^2 of a pattern's rows kept between passes.  A row's values (with its
// derivatives and what the kernel writes into the row) are reused while every
// input of the kernel holds: the row's indices, s^2 and intensity form, its
// phase's symmetry and radiation (the phase key) and its atoms (two keys each,
// f, f'' and T; the rest), all compared once a pass by Begin_Pass, which
// numbers each distinct key of an atom (its version).  A row keeps the
// versions its parts were formed from, so after an atom changed the parts that
// did not change are reused in a value pass and summed again in atom order
// from the first atom that changed (the sums before it kept), with the row's
// operator terms kept.  A row also keeps the operator sums of the atom's
// version before: an atom set back to it (a rejected trial move) takes them
// again without computing.
struct Nuclear_Cache {
  static constexpr char Form_Same = 1, Rest_Same = 2, All_Same = 3;  // atom flags
  // What an atom's sums need of a row and operator g: h R_g and the products
  // h_j t_g,j.
  struct Op_Terms {
    std::array<float, 3> hp{}, ht{};
  };
  // The versions of an atom's two keys its row parts were formed from (0:
  // none), and the operator sums C, S of the atom's version before.
  struct Kept_Versions {
    std::uint64_t Form = 0, Rest = 0, Alt = 0;
    float C_Alt = 0.0f, S_Alt = 0.0f;
  };
  struct Entry {
    bool Valid = false, Friedel = false;
    int Phase = 0;
    std::array<float, 3> H{};
    float S2 = 0.0f, In_A = 0.0f, In_B = 0.0f;  // the row's ASFA, BSFA where they are read
    float Asfa = 0.0f, Bsfa = 0.0f, Fhasen = 0.0f;
    Nuclear_Parts Out;
    std::vector<float> dF2;
    std::vector<Kept_Versions> Ver;            // [atom - 1]: what the parts were formed from
    std::vector<std::array<float, 7>> Parts;   // [atom - 1]: f, f'', T, C, S, Y = f occ T, Q = f'' occ T
    std::vector<Op_Terms> Ops;                 // every operator of the phase (empty: not formed)
    // [k], k = 0..Nat: the sums YC, QC, YS, QS over atoms 1..k as the value
    // pass last formed them; [Nat + k]: atom k's terms.  Empty when the
    // parts came from the full kernel.
    std::vector<std::array<float, 4>> Prefix;
    std::uint64_t Done = 0;                    // the pass it was last computed in
  };
  std::vector<std::vector<float>> Phase_Key;              // [phase - 1]
  std::vector<float> Species_Key;                         // the pattern's species table
  std::vector<std::vector<std::array<std::vector<float>, 2>>> Atom_Key;  // [phase - 1][atom - 1]: form, rest
  std::vector<char> Plain;                                // [phase - 1]: no modes, rigid groups or objects
  // What the value pass reads of a phase, set once a pass.
  struct Phase_Values {
    int Nat = 0, Offset = 0, Nsym = 0, Irf = 0;
    bool Sines = false, Electrons = false, Reads = false;
    bool Read_Sine = false;  // the search: a read BSFA joins the sine sum of f
    bool Fast = false;  // unchanged, plain, kept in full, its rows' parts not read
    float Nfac = 1.0f;
  };
  std::vector<Phase_Values> Values;                       // [phase - 1]
  std::vector<char> Same;                                 // [phase - 1]: the key of the pass before
  std::vector<std::vector<char>> Atom_Same;               // [phase - 1][atom - 1]: flags
  std::vector<std::vector<std::size_t>> Changed;          // [phase - 1]: atoms (0-based) not All_Same
  // [phase - 1][atom - 1]: the versions of the atom's keys now, and its rest
  // key before the last change with that key's version.
  std::vector<std::vector<std::array<std::uint64_t, 2>>> Version;
  std::vector<std::vector<std::vector<float>>> Rest_Before;
  std::vector<std::vector<std::uint64_t>> Version_Before;
  std::uint64_t Versions = 0;                             // versions given
  // [phase - 1][atom - 1]: what the value pass reads of an atom, taken by Begin_Pass.
  struct Pass_Atom {
    const Run_Model::Atom_Record* Atom = nullptr;
    std::array<float, 18> P{};  // slots 1..18
    int M = 0;                  // species in the pattern
    bool Iso = true;            // no betas
    std::vector<int> Ops;       // the operators (0-based) it is summed over, in order
    int Ops_Need = 0;           // operator terms a row needs for all of them
    std::uint64_t Form = 0, Rest = 0;  // versions of its keys
  };
  std::vector<std::vector<Pass_Atom>> Atoms;
  bool Keep_Parts = true;                                 // rows times atoms small enough
  bool Keep_Ops = true;                                   // rows times operators small enough
  bool Writes_Phase = false;                              // the rows' FHASEN are written
  std::uint64_t Pass = 0;                                 // passes begun
  std::vector<Entry> Rows;                                // [row]
};

// Compares the phase keys of the pattern's rows with those of the pass
// before; call before the rows' kernels (which may then run in parallel).
void Begin_Pass(Control_File_Model& m, int pattern, int nfit, Nuclear_Cache& c);

// row: 0-based row of the pattern (ASFA, BSFA, FHASEN written; < 0 for none).
// friedel_mean: the intensity is the mean over the Friedel pair; otherwise
// A^2 + B^2.  With `kept` (and a zero `deriv` on entry) the row's values of
// the pass before are reused when no input changed.
Nuclear_Parts Sf_Nuclear(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& hkl,
                         float s2, bool friedel_mean, std::span<float> deriv = {}, Nuclear_Cache* kept = nullptr);

// F^2 of rows `rows` (0-based) of one phase in a value pass (no
// derivatives) with the cache, after Begin_Pass: F2[i] takes
// Sf_Nuclear(m, pattern, rows[i], phase, H_Eff of the row, s2[i],
// friedel_mean, {}, &c).F2, bit for bit, with the same effect on the rows
// and the cache; the checks that every row of the phase shares made once.
void Sf_Nuclear_Values(Control_File_Model& m, int pattern, int phase, std::span<const int> rows, std::span<const float> s2,
                       bool friedel_mean, Nuclear_Cache& c, std::span<float> F2);

}  // namespace Structure_Kernels
