// Prelim_Setup: the preliminary calculations of a job, between the reading
// of the control file and the first cycle, with the report of the
// conditions of the run in the listing (unit 7) and the summary (unit 8).
//
// Preliminary_Calculations(m) runs the steps in their fixed order.  A fatal
// problem sets the job's error flag and message (`Main_Error`,
// `Main_Error_Mess`) and returns; the job shows the message in its stop box.
// A failed second decoding of the codes leaves the format reader's status
// set instead, as the reader's own errors do.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

void Preliminary_Calculations(Control_File_Model& m);

// ---- Steps of the phases and the end of the set-up ----------------------
// Distance, angle and moment constraints of phase n, to the listing and
// the summary.
void Report_Soft_Constraints(Control_File_Model& m, int n);
// The codes decoded for the cycles, the refined phases marked, the limits
// (cell limits converted), the search settings and the names and initial
// values of the varied parameters.  False when the decoding failed (the
// format reader's status is then set).
bool Report_Varied_Parameters(Control_File_Model& m);
// Holes among the varied parameter numbers, points of zero variance, room
// for points and reflections.  False when the run stops.
bool Check_Before_Cycles(Control_File_Model& m);
// True when some pattern is calculated only (|Job| 2, 3) or of electrons.
bool Any_Calculation_Pattern(const Control_File_Model& m);

// ---- Steps of the patterns, also called on their own by tests ----------
// True for a background read from a file, by Fourier filtering and the
// 12-term polynomial.
bool Background_By_Function(const Run_Model::Pattern_Record& p);
// Step 9: the background-points table, heights fixed inside excluded
// regions, the excluded regions.
void Report_Background_Points(Control_File_Model& m, int n);
// Step 14: the additional background profiles of a pattern with MORE 2, 3.
bool Read_Additional_Backgrounds(Control_File_Model& m, int n);
// Step 15: the starting background BK at every point of pattern n.
bool Starting_Background(Control_File_Model& m, int n);

// The limits of cell parameters (a..gamma, in the limit list) turned into
// limits on the refined reciprocal-metric coefficients of each slot, as the
// smaller and larger of the values at the two limiting cells; true when any
// limit belongs to a cell parameter.
bool Set_Cell_Limits(Control_File_Model& m);

// Mass of the cell content and ATZ of phase n, with the site multiplicity
// and normalised occupancy of its atoms and the phase's occupancy
// normaliser; with list, one line per atom in the listing.
void Write_Atomic_Masses(Control_File_Model& m, int n, float& mass, float& atz, bool list = false);

}  // namespace Prelim_Setup
