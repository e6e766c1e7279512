// Run_Model: the reflection rows of a pattern.
//
// One `Reflection_Row` per reflection and wavelength component, phase after
// phase (`NREF`(phase) rows each).  A row holds everything the cycle reads of
// a reflection, so a re-sort permutes whole rows and nothing is left behind.
// Indices are kept unpacked (no byte limit); `Packed_Index` gives the packed
// word of the files for indices that fit it.
#pragma once

#include <array>
#include <cstddef>
#include <complex>
#include <vector>

namespace Run_Model {

// The places of REFS: those of a profile row, and of a row of integrated
// intensities (integrated_data.h).
namespace Refs_Slot {
inline constexpr std::size_t FWHM = 0, Position = 1, Intensity_Factor = 2, S2_Or_D = 3;
inline constexpr std::size_t Stl = 3, Own_Lambda = 4, Laue_Mult = 5;
}

struct Reflection_Row {
  std::array<int, 3> H{};           // indices of the fundamental (times the pass sign)
  std::array<float, 3> H_Eff{};     // effective indices (satellite: H + k)
  int Component = 1;                // wavelength component, 1 or 2
  int Phase = 0;
  int IHKL = 0;                     // propagation-vector number, 0 for the fundamental
  int MLT = 0;
  // REFS: [0] FWHM, [1] position without zero and displacement, [2] intensity
  // factor, [3] sin^2(theta) (2theta) or d, [4] [5] time-of-flight terms.
  std::array<float, 6> REFS{};
  // REFS[2] without its Lorentz-polarisation factor (layer factor, n_k,
  // multiplicity, a file's intensity): the factor follows the angles of the
  // cycle's set-up.  0 for rows whose REFS[2] is not a profile row's factor.
  float Lp_Rest = 0.0f;
  float HALFG = 0.0f, HALFL = 0.0f, GAM = 0.0f;
  float GGI = 0.0f, CCI = 0.0f, ALFI = 0.0f, BETI = 0.0f, SL_I = 0.0f, DL_I = 0.0f;
  int SPEC_REF = 0, ICOD = 0;
  float FF = 0.0f, CORR = 1.0f, ASFA = 0.0f, BSFA = 0.0f;
  float FOBS = 0.0f, SIGM = 0.0f, FHASEN = 0.0f, WGHT = 0.0f;
  float Mag_F2 = 0.0f;       // magnetic part of F^2
  float F2_Obs = 0.0f;       // observed F^2 of the final pass (the .mstf file), kept apart from A and B
  float F2_Meas = 0.0f;      // observed F^2 of the final pass on the structure's scale, FF Iobs / Icalc
  std::array<std::complex<float>, 3> Mhv{};  // magnetic structure-factor vector (unit axis vectors)
  float Shift_Coeff = 0.0f;  // coefficient of a selective shift line
  bool Usable = true;        // false when the reflection cannot be set up this cycle
  bool operator==(const Reflection_Row&) const = default;
};

// Intensity-correction settings of a pattern that the set-up fills from the
// correction file and the microabsorption switch.
struct Pattern_Corrections {
  int Microabs = 0;                      // 1 or 3: microabsorption applies
  std::vector<float> Table_X, Table_Y;   // correction table, increasing x
  int Function_Type = 0;                 // 1: polynomial
  std::vector<float> Function_Coef;      // c1..cn
  bool operator==(const Pattern_Corrections&) const = default;
};

struct Pattern_Reflections {
  std::vector<Reflection_Row> Rows;
  Pattern_Corrections Corrections;
  std::vector<int> NREF;  // NREF[phase - 1]
  int Nref(int phase) const {
    return phase >= 1 && phase <= static_cast<int>(NREF.size()) ? NREF[static_cast<std::size_t>(phase - 1)] : 0;
  }
  // Rows of the phases before `phase`.
  int First_Row(int phase) const {
    int o = 0;
    for (int j = 1; j < phase; ++j) o += Nref(j);
    return o;
  }
  bool operator==(const Pattern_Reflections&) const = default;
};

// The multiplicity folded into the row's intensity factor (once, at set-up).
inline void Fold_Multiplicity(Reflection_Row& r) {
  r.REFS[2] *= static_cast<float>(r.MLT);
  r.Lp_Rest *= static_cast<float>(r.MLT);
}

// The packed word of a row: sign (phase > 8 negative), phase, component and
// the three indices in bytes; 0 when an index lies outside -128..127.
inline int Packed_Index(const Reflection_Row& r) {
  for (int v : r.H)
    if (v < -128 || v > 127) return 0;
  const int ph = r.Phase <= 8 ? r.Phase : r.Phase - 8;
  const int w = (r.H[2] + 128) + 256 * (r.H[1] + 128) + 65536 * (r.H[0] + 128) + 16777216 * r.Component +
                134217728 * ph;
  return r.Phase <= 8 ? w : -w;
}

}  // namespace Run_Model
