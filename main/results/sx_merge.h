// Sx_Merge: equivalent reflections of an intensity list merged under the
// space group (with or without Friedel's law): the inverse-variance mean of
// each group, its sigma, the internal agreement, the data-reduction listing
// (.mrg) and the unique list.
//
// The sigma of a group's mean is (sum 1/sigma_i^2)^-1/2, or the error of the
// mean from the members' spread (their weighted variance over their number)
// when that is larger.  A sigma of 0 cannot weigh a
// reflection: the merge is refused with the reflection named.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Sx_Merge {

struct Record {
  std::array<int, 3> H{};
  float Fcalc = 0.0f, Phase = 0.0f, Fobs = 0.0f, Sigma = 0.0f, Stl = 0.0f;
  int Ivk = 0, Cod = 0;  // propagation vector and scale group (magnetic merging)
};

struct Group {
  Record First;       // the first member (by sin(theta)/lambda)
  int NEqv = 0, Ini = 0, Fin = 0;
  double Mean = 0.0, Sigma = 0.0;
};

struct Result {
  std::vector<Group> Groups;  // in order of increasing sin(theta)/lambda
  int Members = 0;            // reflections of groups of two or more
  double R_Internal = 0.0, R_Weighted = 0.0, Average_Sigma = 0.0;
  std::string Error;          // set when the merge is refused
};

// Merges `records`; with `listing` the data-reduction listing is written to it.
Result Merge_Equivalents(std::vector<Record> records, const TELK_Crystallographic_Symmetry::Space_Group_Type& group,
                         bool friedel, std::ostream* listing = nullptr);

// The six summary lines of a data-reduction listing (n reflections read).
void Write_Summary(std::ostream& out, int n, const Result& res);

// The reflections of a magnetic phase: two are equivalent when their
// sin(theta)/lambda agree within 1e-5 and their calculated intensities
// (Fcalc) within 1e-4 (relative above 1); no symmetry test.  Member lines carry the position of
// the group's first reflection, and the ivk column when `with_ivk`; the
// unique list and the summary are left to the caller.
Result Merge_Magnetic(std::vector<Record> records, bool with_ivk, std::ostream* listing = nullptr);

}  // namespace Sx_Merge
