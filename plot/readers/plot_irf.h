// The resolution file for fitting (.irf): the keywords that give the fit
// set-ups their starting values.
#pragma once

#include <array>
#include <string>

namespace cardomex {

// Given-flags, in order of the keyword table, then the six-number lines.
enum Irf_Key : int {
  Irf_JOBT, Irf_PROF, Irf_GEOM, Irf_THRG, Irf_WAVE, Irf_CTHM, Irf_RKK, Irf_ASYM, Irf_D2TOF, Irf_TWOTH, Irf_TOFRG,
  Irf_D2TOT, Irf_SIGMA, Irf_GAMMA, Irf_ALFBE, Irf_ALFBT, Irf_ROWS6
};

struct Irf_Fit {
  std::array<int, 17> Irf_Given{};
  std::string Title;
  int ireso = 0, Job = 0, Profile = 0, Geometry = 0, Irf_Count = 0, Rows6 = 0;
  float Geometry_Value = 0, CTHM = 0, RKK = 0, TWOTH = 0;
  std::array<float, 2> ASYM{}, D2TOF{};
  std::array<float, 3> Profile_Values{}, Range{}, WAVE{}, SIGMA{}, GAMMA{};
  std::array<float, 4> D2TOT{}, ALFBE{}, ALFBT{};
  std::array<std::array<float, 6>, 2> Irf_Rows6{};
  std::array<std::array<float, 3>, 60> Irf_Rows3{};
};

// 0 when read (errors in value lines are silent: the line's flag stays 0);
// 1 with the message when the file cannot be opened or its first line read.
// A name without "." is given ".irf".
int Read_Irf_For_Fitting(const std::string& name, Irf_Fit& irf, std::string& message);

}  // namespace cardomex
