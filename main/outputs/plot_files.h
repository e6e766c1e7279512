// The point and mark files CODE.pl1 / CODE.pl2 (Prf 4, 5, 6) for plotting
// outside the suite: one line per point, one line per reflection.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The texts of both files of pattern n (n_ref reflections; YC with the
// background; bmin and ymax of the final output).  Reads the model only:
// Prf 4 blanks the excluded regions in its own copies.
void Plot_File_Texts(const Run_Model::Control_File_Model& m, int n, int n_ref, float bmin, float ymax, std::string& pl1,
                     std::string& pl2);
// Writes both files with the stem `stem`; false with a reason.
bool Write_Plot_Files(const Run_Model::Control_File_Model& m, int n, int n_ref, float bmin, float ymax,
                      const std::string& stem, std::string& why);

}  // namespace Final_Outputs
