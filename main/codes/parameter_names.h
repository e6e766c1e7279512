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

// Slot families of the names.  Pattern: the named globals, then the
// background terms, Bck_n in slot Background_Slot_0 + n.
inline constexpr int Background_Slot_0 = 14;
// Atom: the named slots (coordinates, moments, betas), then the form-factor
// terms, FFn in slot Form_Factor_Slot_0 + n.
inline constexpr int Form_Factor_Slot_0 = 18;
// Phase in a pattern: the fixed words up to Last_Fixed_Phase_Slot (the last
// three, from First_Phase_Shift_Slot, are phZero, phSyCos and phSySin), then
// the further parameters, further name g in slot Last_Fixed_Phase_Slot + g.
inline constexpr int First_Phase_Shift_Slot = 95;
inline constexpr int Last_Fixed_Phase_Slot = 97;
// Mphas_ names slot Moment_Phase_Slot, but slot Conical_Moment_Phase_Slot in
// a conical phase (Jbt Conical_Jbt), whose slot 12 is X_RGB_.
inline constexpr int Moment_Phase_Slot = 12;
inline constexpr int Conical_Moment_Phase_Slot = 8;
inline constexpr int Conical_Jbt = 5;

std::string Atom_Parameter_Name(const Run_Model::Control_File_Model& m, int atom, int slot, int phase, int length = 20);
std::string Kvector_Parameter_Name(int phase, int vector, int component, int length = 20);
std::string Domain_Parameter_Name(int phase, int slot, int domain, int length = 20);
std::string Phase_Pattern_Parameter_Name(const Run_Model::Control_File_Model& m, int phase, int slot, int pattern,
                                         int length = 20);
std::string Pattern_Parameter_Name(const Run_Model::Control_File_Model& m, int slot, int pattern, int length = 20);
// The kinds of place a symbolic name designates.
enum Parameter_Kind : int {
  No_Place = 0,
  Pattern_Place = 1,        // a pattern parameter (slot, pattern)
  Atom_Place = 2,           // an atom parameter (slot, atom over all phases, phase)
  Phase_Pattern_Place = 3,  // a parameter of a phase in a pattern (slot, phase, pattern)
  Kvector_Place = 4,        // a propagation-vector component (slot = the component, vector, phase)
};
// The place a symbolic name designates, all 0 (No_Place) when nothing was
// recognised; `kind` is a Parameter_Kind.
struct Parameter_Place {
  int kind = 0, slot = 0, atom = 0, vector = 0, phase = 0, pattern = 0;
  bool operator==(const Parameter_Place&) const = default;
};
inline constexpr int Name_Not_Recognised = 1;
inline constexpr int Name_No_Number = -1;  // a number missing where the name needs one
inline constexpr int Name_Bad_Number = 2;  // a text that is no integer where the name needs one
// The inverse of the builders above for atom, propagation-vector, pattern
// (not Laue) and phase-in-pattern names; magnetic-domain names, the words
// PhCon_, ThCon_, Dom_x, x-Lamb1_2, Chir_frac and the Laue words are not
// recognised.  Words and further names compare in any case, atom labels as
// the model holds them; the text before the suffix must be a whole word
// (with its index where it has one).  `status`: 0; Name_No_Number or
// Name_Bad_Number when a number of the name could not be read (that field
// is 0, the rest is decoded; the first failure stands);
// Name_Not_Recognised.  Pattern and vector numbers, and the phase of a name
// that is not an atom's, are not checked against the model.
Parameter_Place Decode_Parameter_Name(const Run_Model::Control_File_Model& m, const std::string& name, int& status);

// "(a,iN,a,iM)" for the sizes of n and m; format unchanged when n < 1.
void Index_Format(int n, int m, std::string& format);

// Names of parameters 1..n into NAMPAR (20 characters, blank-padded): the
// first place in the search order that carries a number names it.
void Build_Parameter_Names(Run_Model::Control_File_Model& m, int n);
// Every parameter the model could refine, names of 30 characters at most.
std::vector<std::string> List_All_Parameter_Names(const Run_Model::Control_File_Model& m);

}  // namespace Main_Codes
