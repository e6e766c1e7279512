// Main_Codes: symbolic names of refinable parameters (X_Fe1_ph2,
// Scale_ph1_pat3, Bck_0_pat1 ...).  A builder returns the name without
// trailing blanks, at most `length` characters; a name that does not fit
// ends in " ..?" (further-parameter names and phZero-style words are cut).
// An empty result is a slot without a name.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Main_Codes {

std::string Atom_Parameter_Name(const Run_Model::Control_File_Model& m, int atom, int slot, int phase, int length = 20);
std::string Kvector_Parameter_Name(int phase, int vector, int component, int length = 20);
std::string Domain_Parameter_Name(int phase, int slot, int domain, int length = 20);
std::string Phase_Pattern_Parameter_Name(const Run_Model::Control_File_Model& m, int phase, int slot, int pattern,
                                         int length = 20);
std::string Pattern_Parameter_Name(const Run_Model::Control_File_Model& m, int slot, int pattern, int length = 20);
// "(a,iN,a,iM)" for the sizes of n and m; format unchanged when n < 1.
void Index_Format(int n, int m, std::string& format);

// Names of parameters 1..n into NAMPAR (20 characters, blank-padded): the
// first place in the search order that carries a number names it.
void Build_Parameter_Names(Run_Model::Control_File_Model& m, int n);
// Every parameter the model could refine, names of 30 characters at most.
std::vector<std::string> List_All_Parameter_Names(const Run_Model::Control_File_Model& m);

}  // namespace Main_Codes
