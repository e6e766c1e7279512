// Laue_Sets: the data-set files of a pattern of intensity sets (Uni 10) read
// into the reflection rows of a phase: one row per kept line, ICOD the
// number of its set (whose scale it takes), REFS[3] sin(theta)/lambda,
// REFS[4] the wavelength of the reflection, GGI 1/sin^2(theta); HALFG,
// HALFL (d), ALFI, BETI, SL_I and DL_I the geometric columns.  The wavelength window applies only
// when the pattern has an incident spectrum.  An unreadable line is an error
// naming the file and the line.
#pragma once

#include <iosfwd>

#include "main/model/control_model.h"

namespace Laue_Sets {

void Read_Raw_Intensities(Run_Model::Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing);

}  // namespace Laue_Sets
