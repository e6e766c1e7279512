// Bragg_Factors: the agreement of observed and calculated integrated
// intensities of every phase in every active pattern.
//
// The observed intensity of a reflection is the calculated one shared out of
// the observed net counts of its points in proportion to its share of each
// point's calculated value.  Positions, widths and intensities are those of
// the last profile pass (its set-up rows), so the partition uses the shapes
// the cycle fitted.  Profile-matching phases take the extracted intensities
// as their new intensity factors.
#pragma once

#include <iosfwd>
#include <vector>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace Bragg_Factors {

using Run_Model::Control_File_Model;

// One phase in one pattern.
struct Phase_R_Factors {
  int Pattern = 0, Phase = 0;
  bool Magnetic = false;
  float R_Bragg = 0.0f, R_F = 0.0f;
};

// `work`[pattern - 1] holds the set-up rows of the last pass.  Bit 0 of
// `listing_switch` also writes the lines to `listing`; the screen lines are
// always written.  R_Bragg of each phase in pattern is stored in the model.
// Patterns other than constant wavelength and phases of integrated
// intensities are not partitioned here: each gets one screen line saying so.
// A Pearson VII exponent below 0.6 sets the job error and stops the call.
std::vector<Phase_R_Factors> Bragg_R_Factors(Control_File_Model& m, const std::vector<Profile_Cw::Pattern_Work>& work,
                                             int listing_switch, std::ostream* listing);

}  // namespace Bragg_Factors
