// Intensity_File: the integrated-intensity file of one phase in one pattern
// (single-crystal F^2 or F, summed intensities of powder clusters) read into
// the pattern's reflection rows, behind the rows of the earlier phases.
//
// The file: a title; lines up to the column format "(...)"; the parameter
// line Lambda, Itypdata, iPow, polarp, polarm, UB_mat, Iext, Inuc; the X-ray
// line of powder clusters; the UB rows; the propagation vectors; then one
// line per reflection, "0 0 0" ending the list.  A line that cannot be read
// with the format is an error naming the file and the line.  Blank and
// comment lines are skipped.  Errors set the job's error state.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Intensity_File {

using Run_Model::Control_File_Model;

// Names tried in order for the file of `phase` in `pattern`.
std::vector<std::string> File_Tries(const Control_File_Model& m, int pattern, int phase);

// Becker-Coppens angular coefficients of c = cos(2theta).
float BC_Gauss_A(float c);
float BC_Gauss_B(float c);
float BC_Lorentz_A(float c);
float BC_Lorentz_B(float c);

// Lorentz-polarisation and absorption factor of a powder cluster reflection.
float Cluster_Lp_Factor(int jtyp, float cthm, float p, float muR, float s2, float cos_theta);

void Read_Integrated_Data(Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing);

}  // namespace Intensity_File
