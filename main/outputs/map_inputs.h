// Inputs of the map programs for the job's first phase, pointing at the
// Fourier reflection file that the final output writes for pattern p:
// the density-map engine's control file (.inp, |Fou| >= 3 other than 7),
// and for Fou ±7 the charge-flipping input (.spf) with its density-analysis
// companion (edma.input).  Each is written to a temporary file renamed over
// the old one; a file that cannot be written gives a listing line.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The lines of the map-engine control file; fou_name is the Fourier file.
std::string Quendal_Template_Text(const Run_Model::Control_File_Model& m, int p, const std::string& fou_name);
// The superflip and EDMA inputs.
std::string Superflip_Input_Text(const Run_Model::Control_File_Model& m, int p, const std::string& fou_name);
std::string Edma_Input_Text(const Run_Model::Control_File_Model& m, int p);

// Cell content of phase 1 for pattern p: "  Fe4  O8" (species in order of
// first use, counts rounded); blank for a phase without atoms.
std::string Composition_Text(const Run_Model::Control_File_Model& m, int p);
// Every occurrence of old_text in text replaced by new_text; the text keeps
// its length (cut or blank-padded).
void Replace_Substring(std::string& text, const std::string& old_text, const std::string& new_text);

void Write_Quendal_Template(Run_Model::Control_File_Model& m, int p, const std::string& name, const std::string& fou_name);
void Write_Superflip_Input(Run_Model::Control_File_Model& m, int p, const std::string& name, const std::string& fou_name);
void Write_Edma_Input(Run_Model::Control_File_Model& m, int p);

}  // namespace Final_Outputs
