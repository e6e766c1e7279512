// The peak-fit control file (.pik, .new): the parameter set of a peak fit,
// its reader (both kinds) and the time-of-flight writer.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace cardomex {

inline constexpr int Max_Bac_Points = 120;
inline constexpr int Max_Fit_Peaks = 300;

struct Pik_Peak {
  float Position = 0, Intensity = 0, Shift_Sigma = 0, Shift_Alpha = 0, Shift_Beta = 0, Shift_Eta = 0;
  int Active = 1;
  std::array<int, 6> Flags{1, 1, 1, 0, 0, 0};
};

struct Peak_Fit_Parameters {
  std::string Pik_Title;
  bool Tof = false;  // the kind: time of flight, else constant wavelength
  float Ang_init = 0, Ang_fin = 0;
  int Nbac = 0, Npeak = 0, Inst = 0, Jobt = 0, Cont = 0;
  // Fit conditions.
  int Ncyc = 0, Weight = 0, Corr = 0;
  bool Constr = false;
  float Percent = 0;
  float d2tof = 0, Lambda1 = 0, Lambda2 = 0;
  float Ka_Ratio = 0, S_L = 0, D_L = 0;
  int Ka_Ratio_Flag = 0;
  std::array<int, 2> Asym_Flags{};
  std::array<float, 6> Glb_Par{};
  std::array<int, 6> Glb_Flags{};
  std::vector<std::array<float, 2>> Bac_Points;  // position, value
  std::vector<int> Bac_Flags;
  std::vector<Pik_Peak> Fit_Peaks;
  bool Pik_Read = false;
};

// The next line of `in` that is not a comment ("!" first after blanks), cut
// to its first 150 columns and left-adjusted; a blank line counts.  found
// false at the end of the file.
void Read_Data_Line(std::istream& in, std::string& line, bool& found);
// Reads either kind into P; false with the message of the item that failed
// (the fields read so far keep their new values).
bool Read_Pik_File(const std::string& name, Peak_Fit_Parameters& P, std::string& message);
// The time-of-flight file of P beside the data file: base.pik, else
// base_01.pik, base_02.pik ... (never over an existing file); the name written.
std::string Tof_Pik_Text(const Peak_Fit_Parameters& P, double chi2, const std::string& title);
bool Write_TOF_Pik_File(const Peak_Fit_Parameters& P, double chi2, const std::string& data_file,
                        const std::string& title, std::string& written, std::string& message);

}  // namespace cardomex
