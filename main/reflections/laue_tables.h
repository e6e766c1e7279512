// Laue_Tables: after the observations of every pattern of intensity sets
// (Uni 10) are read, each phase's unique reflections within the
// sin(theta)/lambda limits of these patterns are generated and the
// observations matched to them (symmetry equivalents and Friedel mates are
// one reflection); the screen gets the counts of assigned and unassigned
// observations and of unique reflections never measured.  The observed
// wavelengths of each such pattern are counted in 100 bins from Lambda_min
// to Lambda_max, written to exp_wavelength_histogram.dat (with _n, the
// pattern number, in jobs of several patterns).
#pragma once

#include <array>
#include <string>

#include "main/model/control_model.h"

namespace Laue_Tables {

struct Match_Counts {
  int Unique = 0;      // unique reflections of the phase within the limits
  int Assigned = 0;    // observations matched to one of them
  int Unassigned = 0;  // observations outside the limits
  int Measured = 0;    // unique reflections with at least one observation
};

// The histogram of the wavelengths of the observations (satellites apart).
// Bin 1 takes lambda <= Lambda_min, bin 100 lambda >= Lambda_max, bin i
// e(i) <= lambda < e(i+1), e(i) = Lambda_min + (i - 1) w, w the range / 99.
std::array<int, 100> Wavelength_Histogram(const Run_Model::Control_File_Model& m, int pattern);
std::string Histogram_File_Name(const Run_Model::Control_File_Model& m, int pattern);

// Every Uni 10 pattern: the matching and the histogram file.  False with the
// run's error set when the file cannot be written.
bool Prepare_Laue_Reflections(Run_Model::Control_File_Model& m);

// The counts of phase `phase` in pattern `pattern`.
Match_Counts Match_Laue_Observations(const Run_Model::Control_File_Model& m, int pattern, int phase);

}  // namespace Laue_Tables
