// The report steps of the preliminary calculations over the patterns of a
// job (inside the set-up module; see preliminary.h).
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

// Lines to the listing (7), the summary (8) or both, when open.
void W7(const std::string& line);
void W8(const std::string& line);
void W78(const std::string& line);
// The title as shown: from its fifth character when it begins "COMM".
std::string Shown_Title(const std::string& title);

void Report_Data_Files(Control_File_Model& m);                 // step 3
bool Report_Pattern_Conditions(Control_File_Model& m, int n);  // step 4, one pattern
bool Report_Searches_And_Restraints(Control_File_Model& m);    // step 5
bool Open_Result_Files(Control_File_Model& m);                 // step 6
void Report_Output_Options(Control_File_Model& m);             // step 7 with step 8 per pattern
void Report_Refinement_Controls(Control_File_Model& m);        // end of step 8
void Report_Scattering_Factors(Control_File_Model& m, int n);  // step 10
void Report_Pattern_Block(Control_File_Model& m, int n);       // step 13, parameters
bool Report_Laue_Block(Control_File_Model& m, int n);          // step 13, intensity sets
bool Set_Up_Observed_Data(Control_File_Model& m, int n);       // step 13, points
void Set_Anode_Code(Control_File_Model& m, int n);             // step 16

}  // namespace Prelim_Setup
