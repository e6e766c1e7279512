// Instrument_Resolution_Files: the instrumental resolution file of a pattern
// (unit 13), its report in the listing, and the instrumental terms of one
// reflection from its formulas or lookup tables.
//
// The layout follows Res and Uni: Res 4 a table of 2theta/energy, HG, HL;
// Res 8 the same with S_L, D_L; Uni 1 the time-of-flight keywords (with
// LIST table blocks against d-spacing); otherwise the constant-wavelength
// keywords and two parameter lines.  Consecutive patterns naming the same
// file read consecutive blocks of it.  A failure sets the job's error flag
// and message, naming the file, and returns false.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "main/model/control_model.h"

namespace Instrument_Resolution_Files {

using Run_Model::Control_File_Model;
using Run_Model::Pattern_Record;

bool Read_Instrument_Resolution(Control_File_Model& m, int n);
// The resolution block of the listing; zeroes the time-of-flight
// coefficients that a listed table replaces.
void Report_Instrument_Resolution(Control_File_Model& m, int n);

// Instrumental terms of one reflection; the flags tell which were set.
struct Resolution_Terms {
  float GGI = 0.0f, CCI = 0.0f, SL_I = 0.0f, DL_I = 0.0f, ALFI = 0.0f, BETI = 0.0f;
  bool widths = false, asymmetry = false, decay = false, shift = false;
};
// Constant wavelength: s the 2theta in degrees, p2 tan^2(theta),
// p3 tan(theta), p4 cos(theta); energy dispersive: s the energy, s^2, s, 1.
// w is the wavelength (1 or 2).
Resolution_Terms Resolution_Table_Widths(const Pattern_Record& p, int w, float s, float p2, float p3, float p4);
// Time of flight at d-spacing d, from the tables the file gave.
Resolution_Terms Interpolate_Tof_Resolution(const Pattern_Record& p, float d);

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

// Items of a text separated by sep (blank by default).
int Count_Line_Items(const std::string& text, char sep = ' ');

}  // namespace Instrument_Resolution_Files
