// Instrument_Resolution_Files: the instrumental resolution file of a pattern
// (unit 13) read into the pattern's record, and the instrumental terms of
// one reflection from its formulas or lookup tables.  The report of what
// was read is the main program's (main/data/resolution).
//
// The layout follows Res and Uni: Res 4 a table of 2theta/energy, HG, HL;
// Res 8 the same with S_L, D_L; Uni 1 the time-of-flight keywords (with
// LIST table blocks against d-spacing); otherwise the constant-wavelength
// keywords and two parameter lines.  Consecutive patterns naming the same
// file read consecutive blocks of it.  A failure sets the job's error flag
// and message, naming the file, and returns false.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "main/model/control_model.h"
#include "main/model/irf_file.h"

namespace Instrument_Resolution_Files {

using Run_Model::Control_File_Model;
using Run_Model::Pattern_Record;

bool Read_Instrument_Resolution(Control_File_Model& m, int n);

// Instrumental terms of one reflection; the flags tell which were set.
struct Resolution_Terms {
  float GGI = 0.0f, CCI = 0.0f, SL_I = 0.0f, DL_I = 0.0f, ALFI = 0.0f, BETI = 0.0f;
  bool widths = false, asymmetry = false, decay = false, shift = false;
};
// Constant wavelength: s the 2theta in degrees, p2 tan^2(theta),
// p3 tan(theta), p4 cos(theta); energy dispersive: s the energy, s^2, s, 1.
// w is the wavelength (1 or 2).
Resolution_Terms Resolution_Table_Widths(const Pattern_Record& p, int w, float s, float p2, float p3, float p4);
// Time of flight at d-spacing d, from the tables the file gave.
Resolution_Terms Interpolate_Tof_Resolution(const Pattern_Record& p, float d);

// The instrumental terms of a reflection row at its position P (2theta or
// energy), for wavelength t: from the formulas or tables of Res, or for time
// of flight from the tables at d.  The generation sets them, and each
// cycle's set-up again at the position of the refined cell.
void Set_Row_Resolution_Terms(const Pattern_Record& p, int t, float P, float tanth, float costh, float d,
                              Run_Model::Reflection_Row& r);

// Items of a text separated by sep (blank by default).
int Count_Line_Items(const std::string& text, char sep = ' ');

}  // namespace Instrument_Resolution_Files
