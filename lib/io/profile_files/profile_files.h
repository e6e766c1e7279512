// TELK_Profile_Files: the profile result files (.prf) that the main program
// writes, read into a pattern record and a reflections record.  One reader
// for the plotting programs and the control-file editor.
//
// Conventions of this interface:
// - The points go into the library's Diffraction_Pattern (x, y, y_calc,
//   background, npts, ranges, title, scattering variable, wavelengths); the
//   reflections of every phase, the propagation vectors and the excluded
//   regions into PRF_Reflections.  Arrays are 0-based: reflection r of the
//   file (from 1) is element r-1; phase and vector numbers stay 1-based data.
// - Read_Prf_File empties both records first, so a failed read leaves an
//   empty pair; it reports through its error flag and message (a message
//   that starts with "ERROR 00" only when the file does not exist).
// - Positions are stored with the zero shift removed (Position_Shift).
#pragma once

#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"

namespace TELK_Profile_Files {

inline constexpr int Max_Prf_Phases = 16;
inline constexpr int Max_Excluded = 100;
// Peaks of a fitted-peak file beyond its points are kept up to this count.
inline constexpr int Max_Xrf_Peaks = 100000;
inline constexpr std::size_t Refl_Label_Width = 80;

struct PRF_Reflections {
  std::string File_Name;        // 250, without the directory
  std::string Directory;        // 250, blank when the name has no separator
  std::string Kind;             // 10: "PRF", "MONO", "DATA"
  std::string Instrument_Name;  // 30
  int Num_Phases = 0;
  int Num_Reflections = 0;
  std::vector<int> Phase_Num_Kvecs;  // Num_Phases
  // Vector k (from 1) of phase p (from 1): Kvectors[((p-1)*Max_Kvecs + (k-1))*3 + c].
  int Max_Kvecs = 0;
  std::vector<float> Kvectors;
  // The first 30 columns of each vector's line as the file writes them, at (p-1)*Max_Kvecs + (k-1).
  std::vector<std::string> Kvector_Text;
  std::vector<int> hkl_code;
  std::vector<int> Refl_Kvec;
  std::vector<int> Refl_Phase;
  std::vector<float> ref_pos;
  std::vector<float> Refl_Height;       // the mark height the file gives (current layout only)
  std::vector<int> Refl_Wave;           // the wavelength index the file gives (current layout only)
  std::vector<std::string> ref_label;  // 80 each
  int Num_Excluded = 0;
  std::vector<float> Excluded_Low = std::vector<float>(Max_Excluded, 0.0f);
  std::vector<float> Excluded_High = std::vector<float>(Max_Excluded, 0.0f);

  float kvector(int c, int k, int p) const {  // c 1..3, k and p from 1
    return Kvectors[static_cast<std::size_t>(((p - 1) * Max_Kvecs + (k - 1)) * 3 + (c - 1))];
  }
  bool excluded(float x) const;  // both ends of a region included
};

void Init_Prf_Reflections(PRF_Reflections& r);
void Init_Diffraction_Pattern(TELK_Pattern_Files::Diffraction_Pattern& pat);
// Deep copies of one entry of the profile list into another.
void Copy_Diffraction_Pattern(const TELK_Pattern_Files::Diffraction_Pattern& source,
                              TELK_Pattern_Files::Diffraction_Pattern& target);
void Copy_Prf_Reflections(const PRF_Reflections& source, PRF_Reflections& target);

// z + c1 cos(x/2) + c2 sin(x), x = 2theta in degrees, as the main program
// shifts its positions; z alone for time of flight.
float Position_Shift(float x, float z, float c1, float c2, bool tof = false);

// The packed code of a reflection: q 2^27 + w 2^24 + (h+128) 2^16 + (k+128) 2^8 + (l+128),
// q = p for phases 1..8 and 8 - p for 9..16.
int Pack_Reflection_Code(int phase, int wavelength, int h, int k, int l);

// Reads a profile result file of the current kind (Prf = 3 or -3).  error is
// false on success; on failure message holds the reason (message is left as
// it was on success).  The counts line of the older kind (second line
// "3111") holds fields of 5 columns up to the eighth and of 3 past it, or of
// 5 throughout with five_column_counts.  With cardomex_rules (the older
// plotting program's reading of the current kind): space code 2 is energy
// (x - GLB1), a time of flight is the positive root of its quadratic law,
// and the phases of the reflections come from the levels of their mark
// heights (read as reals); the older kind's excluded regions keep the limits
// as written.
void Read_Prf_File(const std::string& name, TELK_Pattern_Files::Diffraction_Pattern& pat, PRF_Reflections& refl,
                   bool& error, std::string& message, bool five_column_counts = false, bool cardomex_rules = false);

}  // namespace TELK_Profile_Files
