// Instrumental resolution files (.irf) as the control-file editor and the
// plotting programs write and read them; the main program's own reading of
// a pattern's resolution file is in main/model/resolution_file.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Instrument_Resolution_Files {

// The lines of a resolution file that the control-file editor writes and
// reads back: the kind after "ireso" on line 1, keyword lines with their
// presence flags, up to two lines of U..Z and a table of up to 60 points.
constexpr int Irf_Max_Points = 60;
struct Irf_File_Values {
  std::string Title;
  int Kind = 0;  // -1..6: -1..3 constant wavelength, 4 table, 5, 6 time of flight
  bool Has_Jobt = false, Has_Prof = false, Has_Wave = false, Has_Geom = false, Has_Thrg = false,
       Has_Cthm = false, Has_Rkk = false, Has_Asym = false, Has_Uvw = false;
  bool Has_Twoth = false, Has_Tofrg = false, Has_D2tof = false, Has_Sigma = false, Has_Gamma = false,
       Has_D2tot = false, Has_Alfbe = false, Has_Alfbt = false;
  int Jobt = 0;          // 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC, 0 none
  int Profile = 0;       // profile code 0..12
  std::array<float, 3> Shape{};
  std::array<float, 3> Wave{};  // Lambda_1, Lambda_2, Ratio
  int Geom = 0;          // 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD, 5 TRMB, 6 TRMF
  float Geom_Value = 0.0f;
  std::array<float, 3> Range{};  // THRG or TOFRG
  float Cthm = 0.0f, Rkk = 0.0f;
  std::array<float, 2> Asym{};
  int Uvw_Rows = 0;
  std::array<std::array<float, 6>, 2> Uvw{};
  float Two_Theta_Bank = 0.0f;
  std::array<float, 2> D2tof{};
  std::array<float, 3> Sigma{}, Gamma{};
  std::array<float, 4> D2tot{}, Alfbe{}, Alfbt{};
  int N_Points = 0;
  std::array<std::array<float, 3>, Irf_Max_Points> Points{};  // 2theta, Gaussian HW, Lorentzian HW
  // As read, for readers that show the lines or read them their own way:
  // the text after each keyword met before the first U..Z line (the last
  // line of each: the last bank block read), the count the
  // file gave before it was held to Irf_Max_Points, the points read, and
  // the bank blocks (END lines) passed.
  std::vector<std::pair<std::string, std::string>> Keyword_Texts;
  int Count_Given = 0, Points_Read = 0, Banks_Read = 0;
};
// The kind on line 1 of a file: the one number after "ireso", else 0.
int Get_Irf_Kind(const std::string& path);
// The file's text; false (why set) for a JOBT of the other family.
bool Format_Irf_File(const Irf_File_Values& v, std::string& text, std::string& why);
// Writes path whole (temporary file, then rename); an earlier file stays
// as it was on any failure.
bool Write_Irf_File(const std::string& path, const Irf_File_Values& v, std::string& why);
// Reads path for the given kind; false (why set, v unchanged) when the
// file cannot be opened or line 1 is unreadable.  The read ends at the END
// line of block `bank` (the blocks of a file for several banks); the values
// of the last block read are kept.
bool Read_Irf_File(const std::string& path, int kind, Irf_File_Values& v, std::string& why, int bank = 1);
// The text after a keyword as the file gave it; empty when not met.
std::string Irf_Keyword_Text(const Irf_File_Values& v, const std::string& key);

}  // namespace Instrument_Resolution_Files
