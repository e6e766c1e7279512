// The reflections of a profile-matching phase regrouped into clusters of
// overlapped reflections: Jvi 11 and -11 the cluster file CODEn_cltr.int,
// which reads back as integrated intensities; Jvi 12 and -12 the reflection
// file CODE.pow of a powder structure-solution program with its template
// CODE.cdr.
#pragma once

#include <string>
#include <vector>

#include "main/outputs/reflection_pass.h"

namespace Final_Outputs {

// One reflection of the phase in list order with the observed value and
// sigma the final pass extracted for grouping.
struct Grouped_Entry {
  const Pass_Reflection* R = nullptr;
  float Obs = 0.0f, Sigma = 0.0f;
};

// The extracted values of the pass's first-wavelength reflections as the
// phase's Jvi and Jtyp ask for them.
std::vector<Grouped_Entry> Grouping_Entries(const Control_File_Model& m, int p, int ph, const Phase_Pass& pass);

// The clusters: every entry's Obs becomes -1 for a member and the sum of
// its cluster for the reflection that closes it (its sigma the combined
// one); size and closing flag per entry.
struct Clusters {
  std::vector<float> Obs, Sigma, Sum;  // Sum: the cluster's summed intensity, every member
  std::vector<int> Size, Number;       // Size: members of the entry's cluster; Number: 1-based cluster
  std::vector<bool> Closes, First;
};
Clusters Group_Reflections(const std::vector<Grouped_Entry>& e, float cw, float ci);

std::string Cluster_File_Text(const Control_File_Model& m, int p, int ph, const std::vector<Grouped_Entry>& e,
                              const Clusters& c);
std::string Pow_File_Text(const Control_File_Model& m, int p, int ph, const std::vector<Grouped_Entry>& e,
                          const Clusters& c);
std::string Cdr_File_Text(const Control_File_Model& m, int p, int ph);

// Writes the files of phase ph in pattern p; a file that cannot be written
// gives a listing line.
void Write_Grouped_Reflections(Control_File_Model& m, int p, int ph, const Phase_Pass& pass);

}  // namespace Final_Outputs
