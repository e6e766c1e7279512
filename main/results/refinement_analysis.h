// Refinement_Analysis: the closing analysis of a refined profile pattern in
// the summary: range of its reflections, average width, residuals by
// region, the Rp expected from counting statistics, effective numbers of
// reflections once peak overlap is counted, refined parameters by class,
// standard-deviation factors, shared parameters and an assessment; keyed
// lines (EXRP, REFL, REFP, SOLV, SCOR) go to the .rpa stream.
//
// Positions are those of the final pass: zero, SyCos/SySin and the phase's
// zero for 2theta; Dtt2 d^2 and the file's zero for time of flight; StE2/d^2
// for energy.  A figure whose divisor is 0 is printed as 0; points of zero
// variance take no part in the expected Rp.
#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "main/model/control_model.h"
#include "main/results/pattern_statistics.h"

namespace Refinement_Analysis {

using Run_Model::Control_File_Model;

// What the final output hands over for pattern n, by phase - 1 (16 entries).
struct Phase_Inputs {
  std::array<float, 16> Chi2I{}, R_Bragg{}, R_F{}, Sum_Io{};
};

// The pattern's reflection rows under each point from its last profile
// pass: Order[First..Last] (0-based, First > Last: none; Order empty: the
// rows' own order); First and Last empty: each reflection is its own only
// neighbour.
struct Point_Rows {
  std::vector<int> First, Last, Order;
};

// Writes the analysis of pattern n to sum (and the keyed lines to rpa when
// not null and Rpa > 0).  P is the number of refined parameters.  Sum_Io of
// `in` is turned into the phase fractions.
void Write_Refinement_Analysis(const Control_File_Model& m, int n, int nph, int P, Phase_Inputs& in,
                               const Cycle_Statistics::Pattern_Statistics& st, const Point_Rows& rows,
                               std::ostream& sum, std::ostream* rpa);

bool Value_In_Range(float x, float low, float high);

}  // namespace Refinement_Analysis
