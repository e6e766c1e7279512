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
// The phase reflection file written for `phase` in `pattern`: CODEn.hkl
// (CODEn_p.hkl with several patterns), "hkl_out" in place of the code when
// the last reflection file read was found under a later name.
std::string Phase_Reflection_Name(const Control_File_Model& m, const std::string& code, int pattern, int phase);

// Becker-Coppens angular coefficients of c = cos(2theta).
float BC_Gauss_A(float c);
float BC_Gauss_B(float c);
float BC_Lorentz_A(float c);
float BC_Lorentz_B(float c);

// Lorentz-polarisation and absorption factor of a powder cluster reflection.
float Cluster_Lp_Factor(int jtyp, float cthm, float p, float muR, float s2, float cos_theta);

void Read_Integrated_Data(Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing);

// The listing lines of the observation threshold (" -> Reflections included
// only when F2>"), and of the sums and the weighting scheme of a set.
void Write_Threshold_Line(std::ostream& out, float rmub);
void Write_Sums_And_Weighting(std::ostream& out, const Run_Model::Integrated_Set& set, int iwg);

// The variance floor of a set whose rows are rows[first..]: 0.01 of the
// median sigma^2 of the rows with sigma > 0 (1 when there is none).  Rows of
// sigma 0 take the floor as their sigma^2; the count and the floor go to the
// listing.
void Set_Variance_Floor(Run_Model::Integrated_Set& set, std::vector<Run_Model::Reflection_Row>& rows, std::size_t first,
                        std::ostream& out);

// Simulation (Cry 4): the reflections of `phase` in pattern 1 between the
// 2theta limits of the pattern (and DLIM) at the phase's wavelength, one row
// per unique reflection, sigma 0.1 and group 1; with propagation vectors the
// satellites of the origin, then h + k and, for records with a zero index,
// -h + k (a satellite equivalent to one listed is left out); sorted by 2theta.
// A list that does not fit MaxREFLX is an error, not a cut.
void Generate_Reflections_Dmin(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing);

// The calculated intensities of `phase` in `pattern` as an intensity file
// that this reader takes back: title, the format of the columns written,
// the parameter line, then h, k, l, Gcalc, 0.1, 1, y, q, 0 per reflection.
// Written whole through a temporary file; false with `why` on failure.
bool Write_Calculated_Int_File(const Control_File_Model& m, int pattern, int phase, const std::string& path,
                               const std::vector<float>& calc, std::string& why);

}  // namespace Intensity_File
