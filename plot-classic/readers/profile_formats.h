// cardomex's readers of the fit-profile file of its own profile fitting (format
// 100: Yobs, Ycalc, the difference, the background and the peaks) and of the
// result files of other refinement programs, and the main program's profile
// file in its IGOR text form (format 101, first line "IGOR");
// the Rietan plot file (format 103, an IGOR text file), the DEBVIN plot file
// (104: x, Yobs, Ycalc, background a line) and the XND plot file (106) with
// its reflection file (.hkl) when one lies beside it, and the powder-profile
// CIF (105, read by readers/cif_profile.h).  They fill patterns Yobs, Ycalc,
// Yobs-Ycalc and either Bragg_position or Background_points.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// What a reader leaves: the profile points, and either reflections or a background.
struct Profile {
  std::vector<float> x, yobs, ycalc, background;
  std::vector<float> refl_x;
  std::vector<int> refl_phase;
  std::vector<std::string> refl_label;
  std::vector<int> refl_wave;                // wavelength index of each, when the file has two
  std::vector<std::array<float, 3>> refl_f2;  // F2_obs, F2_calc, F_phase of each (powder CIF)
  int phases = 1;
  std::string title;
  bool with_background = false;
  bool tof = false, energy = false;
  int x_space = 1;  // 3: the x of a time-of-flight file are d-spacings (Jana's abscissa kind 2)
  float wavelength = 0;
  std::vector<float> sigma;  // of the observed points, when the file gives them
  std::vector<std::pair<float, float>> excluded;  // regions left out of the fit
  bool clear_excluded_limits = false;             // every region limit set to 0 too
  std::vector<int> code;                          // Jana: 1 a point of the fit, 0 one left out
  std::string x_legend;  // when the file's x is not an angle
  std::string y_legend;  // when its y is not an intensity
  bool enlarge = false;  // the capacities grow to hold the whole file
  bool notice_at_limit = false;  // the point-limit notice names Max_Points, where the reading stopped
};

// The profile into patterns 1 to 4 of `current_file` in `current_format`
// (at most `max_points` points, with the point-limit notice), the plot
// state of a profile plot, the difference curve and the marks placed.
void store_profile(Cardomex& c, Profile& P);

bool other_profile_format(int n);
// The forms of the main program's profile file read here rather than by the
// library's reader: 1 an IGOR text file (first line "IGOR"), 2 a
// pair-distribution file (second line "# R", its pairs file beside it), 3 a
// single-crystal file (second line " Sinthet/lamb"); 0 any other.
int own_profile_form(const std::string& path);
// Reads `current_file` (format `current_format`); sets `data_read_ok`.
void read_other_profile(Cardomex& c);

// The box "! Erroneous format!" of a block of an IGOR text file that does not
// begin with "BEGIN"; `data_read_ok` false until the file is read.
void info_erroneous_format(Cardomex& c);

// The exchange sort of x(1..n) by increasing value: every exchange is made in
// y and in the companions given (names kept to len characters). Equal x are
// not exchanged with each other, but may change places through a smaller one.
template <class A1 = int, class A2 = float>
void classement_par_ordre_croissant(std::vector<float>& x, std::vector<float>& y, int n,
                                    std::vector<std::string>* names = nullptr, std::vector<A1>* a1 = nullptr,
                                    std::vector<A2>* a2 = nullptr, std::size_t len = 256) {
  const std::size_t m = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (names)
    for (std::size_t i = 0; i < m && i < names->size(); ++i)
      if ((*names)[i].size() > len) (*names)[i].resize(len);
  for (std::size_t i = 0; i + 1 < m; ++i)
    for (std::size_t j = i + 1; j < m; ++j) {
      if (!(x[j] < x[i])) continue;
      std::swap(x[i], x[j]), std::swap(y[i], y[j]);
      if (names) std::swap((*names)[i], (*names)[j]);
      if (a1) std::swap((*a1)[i], (*a1)[j]);
      if (a2) std::swap((*a2)[i], (*a2)[j]);
    }
}

// The points of a single-crystal profile by increasing x, each with its
// observed and calculated values, its label and its phase.
void sort_single_crystal_data(Profile& P);

}  // namespace cardomex
