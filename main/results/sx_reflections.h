// Sx_Reflections: the final list of the integrated intensities of a phase in
// a pattern (every reflection read, with its observation, the calculated
// intensity of the last pass, F^2, the correction, its weight and whether it
// was used), and the agreement block of the summary.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <string>

#include "main/cycle/integrated_cycle.h"
#include "main/model/control_model.h"

namespace Sx_Reflections {

// The part of a reflection's magnetic structure-factor vector Mhv
// perpendicular to its scattering vector, in the frame of Mhv (unit vectors
// along the cell axes).
std::array<std::complex<float>, 3> Magnetic_Interaction(const Run_Model::Phase_Record& ph, const Run_Model::Reflection_Row& row);

// The reflection listing of the final agreement of a phase: the heading of
// its kind of data (powder intensities of constant wavelength or time of
// flight, flipping ratios, F^2, Laue intensities) and every reflection with
// its observation, calculated and magnetic intensities, Delta/sigma and
// remark (" Excl": not used), and the structure-factor and interaction
// vectors of monochromatic data; a member of a group observed together
// gives one line of its own.  Flipping ratios with Hkl 2 also go to
// code[_pattern].hkl (false with `why` when it cannot be written).
bool Write_Reflection_Listing(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                              std::ostream& out, std::string& why);

void Write_Integrated_List(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                           std::ostream& out);

// The pattern's Fourier files are written (Fou not 0; a Laue set only in a
// single-crystal job and never in layout 6).
bool Fourier_File_Written(const Run_Model::Control_File_Model& m, int pattern);
// The Fourier file of a phase of integrated intensities: CODE, the phase
// number when the job has several phases, _n when it has several patterns,
// ".fou".
std::string Fourier_File_Name(const Run_Model::Control_File_Model& m, int pattern, int phase);

// With the pattern's Fou: the Fourier-data file (code[phase][_pattern].fou)
// in the layout of |Fou| (1, 2, 3, 4, 6; others as 5 unmerged): F_Calc,
// F_Obs = F_Calc sqrt(Iobs/U) of its group and its sigma, the phase in
// degrees; a Laue set only when Cry is not 0 and never in layout 6.  With Fou
// 5 the equivalents merged into it and the data-reduction listing (.mrg).
// Each file is written whole through a temporary file.  False with `why`
// when a file cannot be written or the merge is refused.
bool Write_Fourier_Files(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                         std::string& why);

// The phase's profile file (Prf not 0: code[_pattern][phase].prf, the used
// observations by increasing sin(theta)/lambda: s, Gobs, Gcal, sigma,
// Delta/sigma, h, k, l, iv) and, outside simulations, the file of its bad
// reflections (code[phase][_pattern]_bad_refl.hkl: |Delta/sigma| above 0.6
// times the largest of this phase in this pattern).  False with `why`.
// For a pattern of intensity sets also the factors of its observations in
// use by increasing wavelength: h, k, l, lambda, flux, absorption (1),
// efficiency and extinction (correction_file[phase][_pattern].inf).
bool Write_Reflection_Files(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                            std::string& why);

// A magnetic phase (Jbt +-1, +-5) with MAG_MERGE: its reflections of equal
// sin(theta)/lambda and calculated intensity merged (code_phase_pattern.mrg)
// and written as an intensity file that reads back
// (code_phase_pattern_merged.int).  False with `why`.
bool Write_Magnetic_Merge(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                          std::string& why);

std::string Correction_File_Name(const Run_Model::Control_File_Model& m, int pattern, int phase);

}  // namespace Sx_Reflections
