// Run_Model: what the set-up keeps of the integrated intensities of one
// phase in one pattern (the intensity file's header and its counts), and
// what the cycles leave of them (the agreement sums).
//
// The reflections themselves are rows of the pattern's reflection table:
// for these rows H is the line's indices, H_Eff its scattering vector, IHKL
// the propagation-vector number, ICOD the scale group or domain (0:
// excluded), FOBS and SIGM the observation (F^2 after the conversion of F
// data), REFS[0..2] the extinction terms, REFS[3] sin(theta)/lambda,
// REFS[4] the reflection's own wavelength and REFS[5] its Laue multiplier.
// SPEC_REF keeps the line's domain for the lambda/2 companion.
// FF and CORR take F^2 and the correction of every cycle, WGHT the weight.
// Component 2 marks a lambda/2 companion row, which follows its main row.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Run_Model {

struct Integrated_Set {
  bool Read = false;         // an intensity file was read for this phase and pattern
  std::string File;          // its name
  std::string Title, Format;
  float Lambda = 0.0f;
  int Itypdata = 0, iPow = 0, UB_mat = 0, Iext = 0, Inuc = 0;
  float Polarp = 0.0f, Polarm = 0.0f;
  std::array<float, 3> Xray{};  // cos^2(2theta) of the monochromator, polarisation constant, muR
  // Counts of the lines.
  int Lines = 0;              // data lines read
  int Excluded_Absent = 0;    // forbidden by the space group
  int Excluded_Domain = 0;    // domain 0 or outside 1-24
  int Excluded_Negative = 0;  // negative F of F data
  int Beyond_Dmin = 0;        // d below Int_Dmin: not stored
  int Companions = 0;         // lambda/2 companion rows
  // Statistics of the file (observed: ICOD not 0 and Obs >= Rmub sigma).
  int Nref = 0, Nobs = 0;
  double SumF = 0.0, SumF2 = 0.0, SumF2w = 0.0, MeanVar = 0.0;
  // The same over the fundamental reflections (n = 0) and the satellites of
  // a phase with propagation vectors.
  int Nobs_Fund = 0, Nobs_Sat = 0;
  double SumF_Fund = 0.0, SumF_Sat = 0.0, SumF2_Fund = 0.0, SumF2_Sat = 0.0, SumF2w_Fund = 0.0, SumF2w_Sat = 0.0;
  // Agreement of the last cycle (all observations used by it).
  int Used = 0;
  double Residual = 0.0;       // sum w (Fo - Fc)^2
  double Sum_wFo2 = 0.0;       // sum w Fo^2
  double Sum_dF2 = 0.0, Sum_Fo2 = 0.0;  // sum |Fo^2 - Fc^2|, sum Fo^2
  double Sum_dF = 0.0, Sum_Fo = 0.0;    // the same on F, Fo^2 > 0
  int N_2sig = 0;              // Fo^2 > 2 sigma
  double Sum_dF_2sig = 0.0, Sum_Fo_2sig = 0.0;
  double Sat_dF2 = 0.0, Sat_Fo2 = 0.0, Sat_dF = 0.0, Sat_Fo = 0.0;  // the same over satellites
  // Flipping ratios: sum |Fo|, sum w Fo^2, sum |1 - Fo|, sum w (1 - Fo)^2.
  double Flip_Sum_R = 0.0, Flip_Sum_WR2 = 0.0, Flip_Sum_1 = 0.0, Flip_Sum_W1 = 0.0;
  float Variance_Scale = 1.0f;
  // The variance given to reflections whose sigma is 0 (a fraction of the
  // median sigma^2 of the set, so that it scales with the data) and their count.
  float Var_Floor = 0.0f;
  int Floored = 0;
  bool operator==(const Integrated_Set&) const = default;
};

// The block of a pattern of intensity sets (Uni 10): the data-set files and
// the models of the incident spectrum, the absorption and the detector
// efficiency (all 0 for monochromatic data).  Their coefficients are the
// pattern's parameters (Glb): 1-12 the efficiency, 13-40 the absorption,
// 41-100 the Chebyshev spectrum or 41.. the fluxes of a table.
struct Intensity_Sets {
  int Laue_Sets = 0, Inc_Spect = 0, Abs_Model = 0, Det_Eff = 0;
  float Stl_Min = 0.0f, Stl_Max = 0.0f, Delta_Stl = 0.01f;
  float Lambda_Min = 0.0f, Lambda_Max = 0.0f, Lambda_Norm = 0.0f;
  std::string Histogram_File;
  bool Multiphase = false;
  std::vector<std::string> Files;
  std::vector<int> File_Lines;         // the control-file line of each name
  std::vector<float> Spectrum_Lambda;  // wavelengths of a spectrum given by points, or of the histogram file
  std::vector<float> Fixed_Flux;       // the fluxes of the histogram file (Inc_Spect 2)
  bool operator==(const Intensity_Sets&) const = default;
};

}  // namespace Run_Model
