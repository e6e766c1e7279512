// The per-phase contribution file CODEn.sub (Ipr >= 2): the part of the
// calculated profile that the reflections of one phase give, alone (Ipr 2)
// or on the background (Ipr >= 3).
#pragma once

#include <string>
#include <vector>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

// The contribution of phase ph at every point of pattern p from the shapes
// of the last profile pass `work` (without background).  Reads the model
// only; the run arrays are left as they are.
// With `intensity`, each reflection row takes its entry in place of the
// integrated intensity of the profile pass.
std::vector<float> Phase_Contribution(const Run_Model::Control_File_Model& m, int p, int ph,
                                      const Profile_Cw::Pattern_Work& work, const std::vector<float>* intensity = nullptr);
// The contributions of phases 1 .. nph in one walk over the windows.
std::vector<std::vector<float>> Phase_Contributions(const Run_Model::Control_File_Model& m, int p, int nph,
                                                   const Profile_Cw::Pattern_Work& work,
                                                   const std::vector<float>* intensity = nullptr);
// The file text of phase ph in pattern p.
std::string Sub_File_Text(const Run_Model::Control_File_Model& m, int p, int ph, const std::vector<float>& v);
// Writes the file `name`; false with a reason when it is not written.
bool Write_Sub_File(const Run_Model::Control_File_Model& m, int p, int ph, const Profile_Cw::Pattern_Work& work,
                    const std::string& name, std::string& why);
// The same from the contribution v computed already.
bool Write_Sub_File(const Run_Model::Control_File_Model& m, int p, int ph, const std::vector<float>& v,
                    const std::string& name, std::string& why);
// The file texts of the given phases (v: every phase's contribution), side by side.
std::vector<std::string> Sub_File_Texts(const Run_Model::Control_File_Model& m, int p,
                                        const std::vector<std::vector<float>>& v, const std::vector<int>& phases);
// Writes a file text made by Sub_File_Text(s).
bool Write_Sub_Text(const std::string& body, const std::string& name, std::string& why);

}  // namespace Final_Outputs
