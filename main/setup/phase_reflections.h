// Phase_Reflection_Setup: the propagation vectors of a phase and, for every
// pattern the phase contributes to, its reflection rows, the pattern's
// plotting range, the scattering coefficients of its species, the optional
// reflection listing and the multiplicity folded into the intensity factor.
//
// One call per phase, phases in increasing order (the rows of a pattern lie
// phase after phase).  Failures set the job error state and end the call.
#pragma once

#include <iosfwd>
#include <vector>

#include "main/model/control_model.h"

namespace Phase_Reflection_Setup {

using Run_Model::Control_File_Model;

// Per propagation vector: 1 when k is equivalent to -k in the phase's
// lattice; the report of the vectors goes to the listing.
std::vector<int> Report_Propagation_Vectors(const Control_File_Model& m, int phase, std::ostream* listing);

// Anode code (1 Cr .. 5 Ag, 6 beyond) of a wavelength.
int Anode_Code(float lambda);

void Set_Phase_Reflections(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing = nullptr);
// The same without the report of the propagation vectors: the rows of every
// pattern the phase contributes to.
void Set_Pattern_Reflections(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing = nullptr);

}  // namespace Phase_Reflection_Setup
