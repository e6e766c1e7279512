// The anomalous-difference plot of a resonant pattern against the
// non-resonant reference (Anm 1 against Anm -1): CODE_fm.pgf, the
// keyword graphics file of the plotting program, with the differences of
// the observed and of the calculated profiles on one grid in 2 sin(theta)/lambda
// and their difference shifted below.
#pragma once

#include <string>
#include <vector>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

// y(0 .. n_in-1) at the increasing x_in replaced by its linear
// interpolation at x0 + k step, k = 0 .. n_out-1; points in no interval are 0.
void Interpolate_On_Grid(int n_in, const std::vector<float>& x_in, std::vector<float>& y, float x0, float step, int n_out);

struct Anomalous_Curves {
  std::vector<float> X, Obs, Calc, Diff;  // Diff already shifted
  float Ymin = 0.0f, Ymax = 0.0f;
};
// The three curves of resonant pattern f against reference m (YC without
// the background).
Anomalous_Curves Anomalous_Differences(const Run_Model::Control_File_Model& m, int f, int ref);
std::string Pgf_File_Text(const Run_Model::Control_File_Model& m, int f, int ref, const Anomalous_Curves& c,
                          const std::string& date_time);
// Writes the file; one that cannot be written gives a listing line.
void Anomalous_Difference_Patterns(Run_Model::Control_File_Model& m, int f, int ref);

// The simulated anomalous difference of resonant pattern n against
// reference r (Anm 2): the profile of n recomputed with the structure
// factors of r (the shapes of n's last profile pass `work`; each
// reflection's intensity the scale, intensity factor and corrections of n
// times F^2 of r), a non-resonant observation
// drawn from it with Poisson noise, all on the scale where n's largest net
// observed intensity is 100.
struct Simulated_Difference {
  std::vector<float> Oa, Ca, Cb, Ob;
};
Simulated_Difference Simulated_Anomalous_Difference(const Run_Model::Control_File_Model& m, int n, int r,
                                                    const Profile_Cw::Pattern_Work& work);
// Writes CODE_nr.prf (step layout, the differences in its blocks) and
// CODE_nr.pgf (four curves); a file that cannot be written gives a listing line.
void Write_Anomalous_Difference_Files(Run_Model::Control_File_Model& m, int n, int r, const Profile_Cw::Pattern_Work& work);

}  // namespace Final_Outputs
