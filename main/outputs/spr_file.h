// Final_Outputs: the profile-intensity file CODE.spr of a profile-matching
// pattern: for every point under the reflections of the last phase with Jbt
// 2, the observed and background values and each reflection's contribution
// (shape times jLP times the correction) to the point.  A later search with
// Ipr -2 reads it back.  Two-theta and time-of-flight patterns; an
// energy-dispersive one gets the counts line alone.
#pragma once

#include <string>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

// The text of the file; false with a reason when the pattern cannot have one.
bool Spr_File_Text(const Run_Model::Control_File_Model& m, int p, const Profile_Cw::Pattern_Work& w, std::string& text,
                   std::string& why);
// Writes it (temporary file renamed into place); a pattern whose name an
// earlier pattern writes already gets _p before the extension.
bool Write_Spr_File(const Run_Model::Control_File_Model& m, int p, const Profile_Cw::Pattern_Work& w, std::string& why);

}  // namespace Final_Outputs
