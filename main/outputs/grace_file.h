// The Grace project file of a pattern (Prf 7): page, fonts, colours, one
// graph with its axes and legend, and four sets: observed, calculated, the
// difference shifted below the profiles and the reflection positions as one
// row of ticks per phase.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Position of a reflection as the plots draw it: 2theta with the zero,
// displacement and phase shifts; time of flight with the quadratic term and
// the zeros (the stored position for profile function 10); energy with the
// 1/d^2 term.
float Drawn_Position(const Run_Model::Control_File_Model& m, int n, const Run_Model::Reflection_Row& r);

// The file text of pattern n: n_ref reflections (all phases), ymax the
// largest observed or calculated value; YC already holds the background.
std::string Grace_File_Text(const Run_Model::Control_File_Model& m, int n, int n_ref, float ymax, const std::string& date_time);
// Writes CODE.agr (CODE_n.agr in a job with several patterns); a file that
// cannot be written gives a listing line.
void Write_Grace_File(Run_Model::Control_File_Model& m, int n, int n_ref, float ymax);

}  // namespace Final_Outputs
