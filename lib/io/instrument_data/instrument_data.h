// TELK_Instrument_Data: numbered raw-data runs (numors) of neutron
// diffractometers and the current instrument with its orientation.
//
// This header holds the records and module variables that other modules
// read (the single-crystal numor, the current instrument and orientation),
// the numor list allocators and the orientation setters.  Arrays of the
// records are Matrix<float> indexed (row, column) from 0: Per_Frame_Values
// row r, frame f is the value r+1 of frame f+1; Counts(p, f) is pixel p+1 of
// frame f+1.  Texts are std::string; fixed widths apply where written.
// Routines that fail set Err_Instrument_Data and its message and return.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/general/matrix.h"

namespace TELK_Instrument_Data {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using TELK_Math_General::Matrix;

// ---- Module error state
extern bool Err_Instrument_Data;
extern std::string Err_Instrument_Data_Mess;  // at most 150 characters
void Init_Err_Instrument_Data();

// ---- Numor records
struct Powder_Numor_Type {
  int Numor = 0;
  int Principal_Angle = 0;
  int Calc_Angle_Type = 0;
  std::string Header;     // 32
  std::string Instrm;     // 12
  std::string Title;      // 32
  std::string Scan_Type;  // 8
  std::array<float, 5> Angles{};  // phi, chi, omega, gamma, psi
  std::array<float, 3> Scans{};   // start, step, width
  float Monitor = 0.0f;
  float Time = 0.0f;
  float Wave = 0.0f;
  std::array<float, 5> Conditions{};
  int Num_Pixels = 0;
  int Num_Frames = 0;
  int Num_Angles = 0;
  std::array<int, 11> Int_Values{};
  Matrix<float> Per_Frame_Values;  // (Num_Angles, Num_Frames) or as the reader sets
  Matrix<float> Counts;            // (Num_Pixels, Num_Frames)
};

struct SXTAL_Numor_Type {
  std::string File_Name;  // 512
  int Numor = 0;
  int Principal_Angle = 0;
  int Calc_Angle_Type = 0;
  std::string Header;     // 32
  std::string Instrm;     // 12
  std::string Title;      // 32
  std::string Scan_Type;  // 8: "omega", "phi", "q-scan", ...
  Vec3 Hmin{};
  Vec3 Hmax{};
  std::array<float, 5> Angles{};  // phi, chi, omega, gamma, psi
  Mat3 UB{};
  Vec3 Delta_Hkl{};
  Vec3 Scans{};
  float Preset = 0.0f;
  float Wave = 0.0f;
  float Aux_Real = 0.0f;
  float Coupling_Factor = 0.0f;
  std::array<float, 5> Conditions{};
  int Num_Pixels = 0;
  int Num_Frames = 0;
  int Num_Angles = 0;
  std::array<int, 11> Int_Values{};
  int Header_Lines = 0;
  int Lines_Per_Frame = 0;
  std::vector<int> Selected_Frames;
  Matrix<float> Per_Frame_Values;  // rows: time, monitor, counts, then the angles
  Matrix<float> Counts;            // (Num_Pixels, Num_Frames)
};

// Reset of one record to blanks and zeros with the given sizes; the counts
// (npix x nframes) and per-frame values (nang x nframes) are allocated, zero,
// only for positive sizes.
void Init_Powder_Numor(Powder_Numor_Type& num, int npix = 0, int nang = 0, int nframes = 0);
void Init_SXTAL_Numor(SXTAL_Numor_Type& num, int npix = 0, int nang = 0, int nframes = 0);
// A list of max(N, 0) records, each reset as above.
void Allocate_Powder_Numors(int N, int Num_Pixels, int Num_Angles, int Num_Frames,
                            std::vector<Powder_Numor_Type>& List);
void Allocate_SXTAL_Numors(int N, int Num_Pixels, int Num_Angles, int Num_Frames,
                           std::vector<SXTAL_Numor_Type>& List);

// ---- Current instrument and orientation
struct Diffractometer_Type {
  std::string Instrm_Info;  // 80
  std::string Name;         // 12
  std::string Geom;         // 15
  std::string Bl_Frame;     // 6
  std::string Dist_Units;   // 4
  std::string Angl_Units;   // 4
  std::string Det_Type;     // 30
  float Dist_Det = 0.0f;
  float Wave_Min = 0.0f;
  float Wave_Max = 0.0f;
  float Vert_Size = 0.0f;
  float Horiz_Size = 0.0f;
  float Anode_Gap = 0.0f;
  float Cathode_Gap = 0.0f;
  int Vert_Pixels = 0;
  int Horiz_Pixels = 0;
  int Geom_Code = 0;
  int Det_Kind = 0;
  Vec3 E1{}, E2{}, E3{};
  int Num_Ang = 0;
  std::array<std::string, 15> Ang_Names;
  std::array<std::array<float, 2>, 15> Ang_Limits{};  // [motor][0 min, 1 max]
  std::array<float, 15> Ang_Offsets{};
  int Num_Disp = 0;
  std::array<std::string, 10> Disp_Names;
  std::array<std::array<float, 2>, 10> Disp_Limits{};
  std::array<float, 10> Disp_Offsets{};
  Vec3 Det_Offsets{};
  Matrix<float> Alphas;  // (Horiz_Pixels, Vert_Pixels)
};

struct Orientation_Type {
  bool Orient_Set = false;
  float Wave = 0.0f;
  Mat3 UB{};      // setting matrix times the instrument's UB
  Mat3 UB_Inv{};
  Mat3 Setting{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

extern Diffractometer_Type Current_Instrm;
extern bool Current_Instrm_Set;
extern Orientation_Type Current_Orient;

// M = Setting x UB (UB alone without a setting); refused when |det M| < 1e-5.
void Set_Instrm_Orientation(float Wave, const Mat3& UB, const Mat3* Setting = nullptr);
void Set_Instrm_UB(float Wave, const Mat3& UB);

// Reads an instrument definition file into Current_Instrm (and the
// orientation when it gives UBMAT).  Lines are read whole.
void Read_Current_Instrm(const std::string& File_Name);
// Image(x-1, y-1) of frame Frame (1-based) by the pixel order Code 1..4;
// Image is left alone for another code.  Refused (error state) when the
// frame, its counts or the efficiencies do not fit the detector.
// The current instrument as a report (default) or, with file_form given, as
// definition-file lines; to std::cout without a unit.
void Write_Current_Instrm_Data(std::ostream* unit = nullptr, const bool* file_form = nullptr);
// Writes wave and ub into the WAVE and UBMAT lines of the file (the old file
// kept as file.bak, the new one written whole) and makes them the current
// orientation.  A file without WAVE, UBMAT or three rows after it is left
// untouched with the error set.
void Update_Current_Instrm_UB(const std::string& file_name, const Mat3& ub, float wave);
void Get_Frame_Image(int Frame, int Code, const SXTAL_Numor_Type& Numor, Matrix<float>& Image,
                     const bool* Apply_Efficiency = nullptr);
// Makes the current instrument a built-in default with its orientation: the
// Laue diffractometer when Laue is given (wavelength band Wave_Limits, else
// 0.7-5.5), otherwise the four-circle one.
void Set_Default_Instrm(const bool* Laue = nullptr, const std::array<float, 2>* Wave_Limits = nullptr);



// ---- Detector calibration record (filled by the calibration readers)
struct Calibration_Detector_Type {
  std::string Name;      // 12
  int NDet = 0;          // detectors (second index)
  int NPointsDet = 0;    // cells of each detector (first index)
  std::vector<float> PosX;   // NDet positions
  Matrix<float> Effic;       // (NPointsDet, NDet)
  Matrix<bool> Active;       // (NPointsDet, NDet)
};
// Cell indices (1-based) of the last multidetector calibration in order of
// increasing position.
extern std::vector<int> Calib_Cell_Order;
// Selects the reader by the upper-cased instrument name (site words of the
// labels CAL_BANK, CAL_TUBES, CAL_CELLS, CAL_MULTI).
void Read_Calibration_File(const std::string& file, const std::string& instrm, Calibration_Detector_Type& cal);
void Read_Calib_Detector_Bank(const std::string& file, Calibration_Detector_Type& cal);
void Read_Calib_Tube_Pairs(const std::string& file, Calibration_Detector_Type& cal);
void Read_Calib_Cell_Banks(const std::string& file, Calibration_Detector_Type& cal);
// Stores inverted efficiencies; a cell of efficiency <= 0 is inactive.
void Read_Calib_Multidetector(const std::string& file, Calibration_Detector_Type& cal);

// ---- Numor block format
// Numor files are held as lines of 80 characters (longer cut, shorter read as
// blank-padded).  Block types by index 1..7: R, A, S, F, I, J, V; a header
// line starts with ten copies of the type letter.  Line numbers are 1-based.
extern std::array<int, 7> Block_Count;
// Block_Pos[t-1][k-1] = {header line, last line} of the k-th block of type t;
// every vector empty when no block was located.
extern std::array<std::vector<std::array<int, 2>>, 7> Block_Pos;
extern std::vector<std::string> Block_Text;
extern int N_Text;
extern std::vector<int> Block_IVal;
extern int N_IVal;
extern std::vector<float> Block_RVal;
extern int N_RVal;
extern bool Numor_Header_Only;

using Numor_Lines = std::span<const std::string>;
void Count_Numor_Blocks(Numor_Lines lines, int n);
void Locate_Numor_Blocks(Numor_Lines lines, int n);
void Read_Block_R(Numor_Lines lines, int h, int last, int& numor, int& r3);
// text_len: the length of the caller's text (80, or 1024 for PL5).
void Read_Block_A(Numor_Lines lines, int h, int last, int& n_c, std::string& text, int text_len = 80);
void Read_Block_S(Numor_Lines lines, int h, int last, int& s1, int& s2, int& s3, int& s4, int& s6);
void Read_Block_F(Numor_Lines lines, int h, int last);
void Read_Block_I(Numor_Lines lines, int h, int last);
void Read_Block_J(Numor_Lines lines, int h, int last);
void Read_Block_V(Numor_Lines lines, int h, int last);

// ---- Layout words: the site's instrument word of a label ("PL1" ... "SL5"),
// from Docs/layout_words.txt of the suite directory, else the label itself.
std::string Instrm_Word(const std::string& label);

// ---- Powder numors (layouts PL1-PL5).  Texts of the record are stored with
// trailing blanks removed.
void Read_Powder_Numor(const std::string& filename, const std::string& instrm, Powder_Numor_Type& num,
                       const bool* header_only = nullptr);
void Read_Powder_Numor(const std::string& filename, const std::string& instrm, Powder_Numor_Type& num,
                       bool header_only);
void Read_Numor_PL1(const std::string& filename, Powder_Numor_Type& num);
void Read_Numor_PL2(const std::string& filename, Powder_Numor_Type& num);
void Read_Numor_PL3(const std::string& filename, Powder_Numor_Type& num);
void Read_Numor_PL4(const std::string& filename, Powder_Numor_Type& num);
void Read_Numor_PL5(const std::string& filename, Powder_Numor_Type& num);

// ---- PL5 numors with the names of their header values
template <class T>
struct Numor_Group {
  int N = 0;
  std::vector<std::string> Names;  // 40 characters each
  std::vector<T> Values;
};
struct Tagged_Numor_Type {
  int Numor = 0;
  std::string Instrm;    // 4
  std::string Header_1;  // 10: experiment name
  std::string Header_2;  // 20: date
  std::string Title;     // 80
  Numor_Group<std::string> Run_Texts;
  Numor_Group<float> Par_1, Par_2, Par_3, Par_4;
  Numor_Group<int> Group_6;  // acquisition flags; not filled
  Numor_Group<float> Par_5, Par_6;
  Numor_Group<int> Cell_Counts;
  Numor_Group<float> Group_10;  // not filled
};
void Read_Tagged_Numor_PL5(const std::string& filename, Tagged_Numor_Type& num);

// ---- Numor reports, to std::cout without a unit.  The single-crystal
// blocks use the angle units of the current instrument.
void Write_Numor_Header(const Powder_Numor_Type& Numor, std::ostream* unit = nullptr);
void Write_Powder_Numor_Info(const Powder_Numor_Type& Numor, std::ostream* unit = nullptr);
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& Numor, std::ostream* unit = nullptr);
void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& Numor, std::ostream* unit = nullptr);
// The parameter sections written depend on the instrument: the PL5 word, or
// the word of the label NRB (the site's second instrument).
void Write_Generic_Numor_Info(const Tagged_Numor_Type& Numor, std::ostream* unit = nullptr);

// ---- Single-crystal numors (layouts SL1-SL4).  frames: the SL4 selection.
void Read_SXTAL_Numor(const std::string& filename, const std::string& instrm, SXTAL_Numor_Type& num,
                      const bool* header_only = nullptr, const std::vector<int>* frames = nullptr);
void Read_SXTAL_Numor(const std::string& filename, const std::string& instrm, SXTAL_Numor_Type& num,
                      bool header_only, const std::vector<int>* frames = nullptr);
void Read_Numor_SL1(const std::string& filename, SXTAL_Numor_Type& num);
void Read_Numor_SL2(const std::string& filename, SXTAL_Numor_Type& num);
void Read_Numor_SL3(const std::string& filename, SXTAL_Numor_Type& num);
// Reads the header once per record and file name, then the selected frames;
// the file is opened by name on every call and closed before returning.
void Read_Numor_SL4(const std::string& filename, SXTAL_Numor_Type& num, const std::vector<int>* frames = nullptr);

// ---- Compressed numors: Unix compress (1F 9D, LZW of 9-16 bits, block
// mode) and gzip (1F 8B), told apart by content.  False with a message on a
// damaged or unknown stream; out then holds nothing.
bool Decompress_Numor_Data(std::span<const std::uint8_t> in, std::string& out, std::string& message);

// ---- Adding powder numors into one pattern (2theta, variances).  Active:
// one flag per numor; only the first N numors count.  Norm >= 0: monitor to
// normalise to; Norm < 0: counting time |Norm|.
using TELK_Pattern_Files::Diffraction_Pattern;
struct Add_Options {
  const float* Norm = nullptr;
  const int* Bank = nullptr;
  const Calibration_Detector_Type* Cal = nullptr;
  bool Use_Cal_Positions = false;
  bool Use_Cal_Order = false;
};
void Add_Numors(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                Diffraction_Pattern& Pat, const Add_Options& opt = {});
void Add_Numors_PL4(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                    Diffraction_Pattern& Pat, const float* Norm = nullptr, const int* Bank = nullptr,
                    const Calibration_Detector_Type* Cal = nullptr);
void Add_Numors_PL1(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                    Diffraction_Pattern& Pat, const float* Norm = nullptr,
                    const Calibration_Detector_Type* Cal = nullptr);
void Sum_Numors(const std::vector<Powder_Numor_Type>& Num, int N, const std::vector<bool>& Active,
                Powder_Numor_Type& Sum, const Calibration_Detector_Type* Cal = nullptr);
void Numor_To_Pattern(const Powder_Numor_Type& Sum, Diffraction_Pattern& Pat, const float* Norm = nullptr,
                      const Calibration_Detector_Type* Cal = nullptr, bool Use_Cal_Positions = false,
                      bool Use_Cal_Order = false);

// ---- Raw-data tree, scratch copies of compressed numors, directories.
// Directories end with "/" once set; paths given may use "/" or "\".
extern std::string Data_Root_Dir;
extern bool Data_Root_Exists;
extern std::string Scratch_Dir;
extern bool Scratch_Dir_Exists;
// The words of a program and its arguments, run with the ".Z" file as last
// argument and its standard output as the scratch copy (Scratch_Dir and the
// six-digit numor).  A search that finds it blank stores "7z e -y -so".
extern std::string Uncompress_Command;
extern int Search_Year;
extern int Search_Cycle;
extern std::string Instrm_Dir;
extern bool Instrm_Dir_Exists;
extern std::string Geometry_Dir;
extern bool Geometry_Dir_Exists;

// Root from the site's data-root variable, else the site share.
void Set_Raw_Data_Directory();
// Scratch from TEMP, TMP, TMPDIR, USERPROFILE, else /tmp.
void Set_Scratch_Directory();
// Both of the above, root first.  Returns Scratch_Dir_Exists.
bool Initialize_Data_Directory();
// Path: a readable uncompressed file, or blank when none was found (or a
// compressed one could not be unpacked: the error state says why).
void Get_Numor_File(int Numor, const std::string& Instrm, std::string& Path, const int* Year = nullptr,
                    const int* Cycle = nullptr, std::string* Actual_Path = nullptr);
void Set_Uncompress_Command(const std::string& Command);
// Reset: nullptr steps back one cycle; true restarts at cycle 7 of this year.
void Next_Cycle_Folder(std::string& Folder, const bool* Reset = nullptr);
void Count_Numor_Header_Frame(const std::string& File_Name, int& Header_Lines, int& Lines_Per_Frame);
// The calendar year used by the cycle searches (the clock by default).
void Set_Calendar_Year_Source(int (*source)());

void Set_Data_Root_Directory(const std::string& Directory);
void Set_Instrm_Directory(const std::string* Working_Dir = nullptr, const std::string* Instrm = nullptr,
                          const int* Year = nullptr, const int* Cycle = nullptr);
void Set_Instrm_Geometry_Directory(const std::string* Directory = nullptr);

}  // namespace TELK_Instrument_Data
