// Helpers shared by the sources of TELK_Structure_Factors.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/beta_gradient.h"
#include "lib/refinement/structure_factors/structure_factors.h"

namespace TELK_Structure_Factors::detail {

inline constexpr double Two_Pi = 6.283185307179586;
inline constexpr float Mott_Bethe = 0.023934f;

// A mode as the table builders read it: leading blanks removed, three
// characters, upper case ("XRA" without one).
std::string mode_word(const Opt_Text& Mode);
// The radiation of the reflection tables: "XRA", "ELE", "NUC" (also for
// "NEU"), or "" for any other word (no scattering factors).
std::string radiation_of(const Opt_Text& Mode);
void set_error(const std::string& message);

// Operators summed: the reduced set, and the centred copies when the centre
// lies off the origin.
int summed_ops(const Space_Group_Type& Grp);
// m = w * NumLat.
float multiplicity_factor(const Space_Group_Type& Grp);
int natoms_of(const Atom_List_Type& Atm);
int nref_of(const Reflection_List_Type& Reflex);

// Sizes and radiation of the last successful Create_Reflection_Tables.
struct List_Tables_State {
  bool built = false;
  int natoms = 0, nref = 0, nops = 0;
  std::string radiation;
};
extern List_Tables_State list_state;
// False (with the error set) unless the list tables were built for these sizes.
bool list_tables_match(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                       const Space_Group_Type& Grp, const char* routine);

// 2 pi (h'.x + ht): the sum in single precision, reduced to a fraction of a
// turn (exact in floating point) so that the cosine and sine see arguments
// in [0, 2 pi), then multiplied by 2 pi in double.
inline float turns_to_phase(float sum) {
  return static_cast<float>(Two_Pi * static_cast<double>(sum - std::floor(sum)));
}
inline float phase_of(const IVec3& hp, const std::array<float, 3>& x, float ht) {
  return turns_to_phase(static_cast<float>(hp[0]) * x[0] + static_cast<float>(hp[1]) * x[1] +
                        static_cast<float>(hp[2]) * x[2] + ht);
}

inline bool is_aniso(const TELK_Atoms::Atom_Type& a) { return a.Therm_Type == "aniso"; }

inline float aniso_factor(const TELK_Atoms::Atom_Type& a, const IVec3& hp) {
  if (!is_aniso(a)) return 1.0f;
  const float h = static_cast<float>(hp[0]), k = static_cast<float>(hp[1]), l = static_cast<float>(hp[2]);
  const auto& b = a.Aniso;
  return std::exp(-(b[0] * h * h + b[1] * k * k + b[2] * l * l + 2.0f * b[3] * h * k + 2.0f * b[4] * h * l +
                    2.0f * b[5] * k * l));
}

// Coefficients of the gradient of the anisotropic exponent (h^2, k^2, l^2,
// 2hk, 2hl, 2kl), shared with the kernels of the main program.
using TELK_Crystal_Metrics::beta_gradient_coefficients;

// The operator rows of HR and HTR as float columns, element k + nops * i,
// padded with zeros by one Chunk and up to a whole number of Chunks.
struct Index_Columns {
  std::vector<float> h, k, l, t;
};
extern Index_Columns index_columns;

// The work tables and species factors a structure-factor routine reads, as
// one argument: the caller holds them (the public routines pass the
// module's tables, module_tables()).
struct Factor_Tables {
  const std::vector<float>& AF0;     // (natoms, nref)
  const std::vector<float>& AFP;     // (natoms)
  const std::vector<float>& AFPP;    // (natoms)
  const std::vector<IVec3>& HR;      // (nops, nref)
  const std::vector<float>& HTR;     // (nops, nref)
  const std::vector<float>& Occ_DW;  // (natoms, nref)
  int Nspecies;
  const std::vector<std::array<float, 4>>& Species_A;
  const std::vector<std::array<float, 4>>& Species_B;
  const std::vector<float>& Species_C;
  const std::vector<float>& Species_Z;
  const std::vector<int>& Atom_Species;
  const Index_Columns& Columns;      // HR and HTR as columns
};
inline Factor_Tables module_tables() {
  return {AF0,       AFP,       AFPP,      HR,        HTR,          Occ_DW,       Nspecies,
          Species_A, Species_B, Species_C, Species_Z, Atom_Species, index_columns};
}

// The tables the list route writes, held by the caller as well (the public
// routines pass the module's, module_sums()): the thermal table (the same
// table as the Occ_DW the sums read from Factor_Tables) and the geometric
// sums A_j, B_j.
struct Sum_Tables {
  std::vector<float>& Occ_DW;  // (natoms, nref)
  std::vector<float>& Aj;      // (natoms, nref)
  std::vector<float>& Bj;      // (natoms, nref)
};
inline Sum_Tables module_sums() { return {Occ_DW, Aj, Bj}; }

inline float h_dot_t(const IVec3& h, const std::array<float, 3>& t) {
  return static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] + static_cast<float>(h[2]) * t[2];
}

// Four-Gaussian sum at s^2.
inline float form_at(const std::array<float, 4>& a, const std::array<float, 4>& b, float c, float s2) {
  return c + a[0] * std::exp(-b[0] * s2) + a[1] * std::exp(-b[1] * s2) + a[2] * std::exp(-b[2] * s2) +
         a[3] * std::exp(-b[3] * s2);
}

// Mott-Bethe electron factor; at s = 0 its small-s limit, the constant times
// the sum of a_n b_n (the neutral-atom limit of (Z - f)/s^2).
inline float electron_factor(float z, const std::array<float, 4>& a, const std::array<float, 4>& b, float c,
                             float s2) {
  if (s2 <= 0.0f) return Mott_Bethe * (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
  return Mott_Bethe * (z - form_at(a, b, c, s2)) / s2;
}

// The phase of x + iy in degrees, in [0, 360): an arc tangent polynomial on
// [-tan(pi/8), tan(pi/8)] after the octant is taken off (about 2e-5 degrees).
inline float phase_degrees(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float mx = ax > ay ? ax : ay, mn = ax > ay ? ay : ax;
  float t = mx > 0.0f ? mn / mx : 0.0f;
  float r = 0.0f;
  if (t > 0.41421356237f) {
    r = 0.78539816340f;
    t = (t - 1.0f) / (t + 1.0f);
  }
  const float z = t * t;
  r += (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t + t;
  if (ay > ax) r = 1.57079632679f - r;
  if (std::signbit(x)) r = 3.14159265359f - r;
  if (std::signbit(y)) r = -r;
  float deg = static_cast<float>(static_cast<double>(r) * 57.29577951308232);
  if (deg < 0.0f) deg += 360.0f;
  return deg;
}

// Index of the dispersion column nearest to the wavelength (lower on a tie).
int dispersion_column(float lambda);

}  // namespace TELK_Structure_Factors::detail

namespace TELK_Structure_Factors::detail {
// A_j and B_j of one atom at reflection i (0-based) from HR and HTR.
void geometric_sum(const Factor_Tables& tb, const TELK_Atoms::Atom_Type& a, int i, int nops, bool centric, float& A,
                   float& B);
}

// ---- Vector kernels of the list route ------------------------------------------
// Plain loops of fixed length over contiguous floats, which the compiler turns
// into vector code at the baseline instruction set.
namespace TELK_Structure_Factors::detail {

inline constexpr int Chunk = 64;

// c = cos(2 pi t), s = sin(2 pi t) for Chunk values of t in turns.
void sincos_turns(const float* t, float* c, float* s);
// y = exp(x) for Chunk values (about 1 ulp; below -87 it gives about 1e-38, not 0).
void exp_chunk(const float* x, float* y);

// The columns of the tables' HR and HTR.
void fill_index_columns(const Factor_Tables& tb, Index_Columns& columns);

// Threads for the list route (0: the hardware's count, at most 8).  Every
// reflection is summed alone in a fixed order, so the results do not depend on it.
extern int list_threads;
// Calc and Update take the scalar route (libm cosine, sine and exponential)
// instead of the vector kernels; kept to check the kernels against.
extern bool scalar_route;

// Raised by every routine that rebuilds the work tables; sums kept from
// before a change are not used again.
extern long table_generation;

// A_j and B_j of atom j for reflections [i0, i1) from the index columns.
void geometric_sums_block(const Factor_Tables& tb, Sum_Tables& sums, const TELK_Atoms::Atom_Type& a, int j, int i0,
                          int i1, int natoms, int nops, bool centric);
// The same for the atoms listed (0-based) in cache-sized sub-blocks.
void geometric_sums_range(const Factor_Tables& tb, Sum_Tables& sums, const Atom_List_Type& Atm,
                          std::span<const int> atoms, int i0, int i1, int natoms, int nops, bool centric);
// Occ_DW of atom j for reflections [i0, i1).
void thermal_block(Sum_Tables& sums, const TELK_Atoms::Atom_Type& a, int j, int natoms,
                   const Reflection_List_Type& Reflex, int i0, int i1);
// f(i0, i1) over blocks of reflections, on threads when the work is large.
void for_reflection_blocks(int nref, double work, const std::function<void(int, int)>& f);

}  // namespace TELK_Structure_Factors::detail
