// Steps of the profile-file writer, reachable by tests.
#pragma once

namespace Final_Outputs::detail {

// The intensity scale of a profile file: the factor h (a power of ten that
// brings the largest intensity ymax below 10^6), the largest intensity as
// written E, the step between the mark rows of the phases (E / 16) and the
// decimals of the intensity columns.
struct Prf_Scale {
  float h = 1.0f;
  float E = 0.0f;
  int step = 0;
  int d = 4;
};
Prf_Scale prf_scale(float ymax);

}  // namespace Final_Outputs::detail
