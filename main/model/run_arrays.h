// Run_Model: run dimensions, run arrays and their byte count, the dimension
// report.
//
// The run dimensions come from the dimensions file `zandrovi.dim` (current
// directory first, else the directory named by ZANDROVI).  The run arrays are
// the per-parameter arrays the control-file reader fills and the weighting
// records of the patterns; the per-reflection and per-point arrays belong to
// the reflection and profile code, which sizes them itself.  The byte count
// covers all 53 arrays of a job at their counted sizes, in 64 bits.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Run_Model {

struct Control_File_Model;

struct Run_Dimensions {
  int MaxPOINT = 0;
  int MaxREFLX = 0;
  int MaxPARAM = 0;
  int MaxOVERL = 0;
};
inline constexpr Run_Dimensions Standard_Dimensions{70000, 20000, 500, 2024};

// Approximate bytes of the program's fixed arrays, where the count starts.
inline constexpr std::int64_t Fixed_Array_Memory = 97726916;

// Values of a pattern's WGHT line.
struct Wght_Record {
  bool Refine = false;
  std::array<float, 6> Coef{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f};
  bool operator==(const Wght_Record&) const = default;
};

struct Run_Arrays {
  bool Allocated = false;
  std::vector<std::string> NAMPAR;          // 1..MaxPARAM, 20 characters
  std::vector<int> ILI, NUMPAR, JPOUT, IANA;  // 1..MaxPARAM
  std::vector<float> SHF, VLIM1, VLIM2;
  std::vector<char> VL_Ch;
  std::vector<float> DERIV, VX, DVX;
  std::vector<float> VALX, SVALX;           // 0..MaxPARAM
  std::vector<float> RJAC;                  // MaxPARAM x MaxPARAM
  std::vector<float> SOLUC;                 // MaxPARAM x NSOL
  std::vector<Wght_Record> WGHT;            // 1..P
  std::vector<float> Y_SimAnneal;           // MaxPOINT x 2 of an annealing job
  // Counted bytes of each array as allocated, in allocation order.
  std::vector<std::pair<std::string, std::int64_t>> counted;
};

// Reads the dimensions file; warnings through Write_Screen_Line.  A file of
// fewer than four lines, or a value below 1, gives the warning and the
// standard value of each dimension it misses.  system is "WIN", "LIN", "MAC"
// or "SOL": the separator put between the ZANDROVI directory and the name.
void Read_Dimensions_File(Control_File_Model& m, const std::string& system = "LIN");

// ---- The dimensions file's layout, for the programs that edit it
// Lines 1 to 4 hold MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL by position:
// the integer between the first "=" and the first "!" of the line's first 80
// characters, at least 1 (false otherwise).  The first line that holds
// "shorten" gives the windowed program's share of the screen: the number
// after its "=", above 0; Standard_Shorten when absent or unreadable.
inline constexpr float Standard_Shorten = 0.7f;
bool Dimension_Line_Value(const std::string& line, int& value);
float Shorten_Factor(const std::vector<std::string>& lines);
struct Dimension_File_Values {
  Run_Dimensions Dims = Standard_Dimensions;
  float Shorten = Standard_Shorten;
};
// What the program takes from the file: each value as above, the standard
// value where a line is missing or unreadable (all of them without a file).
Dimension_File_Values Read_Dimension_Values(const std::string& path);
// The five lines of a new file, with the standard values.
std::vector<std::string> Default_Dimension_Lines();
// The lines with the values written in: lines 1-4 and the "shorten" line keep
// their key and comment (a line that has no room for its value is rebuilt
// from the default line of its place); missing lines come from the default
// lines; every other line is kept as it was.  Without `add_shorten` a file
// that has no "shorten" line gets none (the share is then written nowhere).
std::vector<std::string> Dimension_File_Lines(const std::vector<std::string>& old, const Dimension_File_Values& v,
                                              bool add_shorten = true);
// Rewrites the file whole with the values, keeping its other lines; refused
// (false, the file untouched) for a value below 1 or a share not above 0, or
// when the lines would not read back as the values.  With `base` the values
// go into those lines in place of the file's (an editor's default lines);
// `add_shorten` as for Dimension_File_Lines.
bool Write_Dimensions_File(const std::string& path, const Dimension_File_Values& v, std::string* why = nullptr,
                           const std::vector<std::string>* base = nullptr, bool add_shorten = true);

// Allocates the run arrays for the model's dimensions and pattern count and
// adds the counted bytes of all 53 arrays to Allocated_Memory.  A failed
// allocation calls Allocation_Failure, which does not return.
void Allocate_Run_Arrays(Control_File_Model& m);
// The observed profile of a simulated-annealing job: two columns.
void Allocate_Annealing_Arrays(Control_File_Model& m);
// Releases every run array and lowers the count by what each held.
void Deallocate_Run_Arrays(Control_File_Model& m);
// Three lines, release of every run array, exit status 1.
[[noreturn]] void Allocation_Failure(Control_File_Model& m, const std::string& name);

// The table of dimensions and fixed limits written into the listing.
void Write_Dimensions_Report(const Control_File_Model& m, std::ostream& out);

}  // namespace Run_Model
