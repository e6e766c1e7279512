// The sequential results file (CODE.seq) read back: its lines and blocks,
// the quantities the plotting programs plot, the whole table.  Written by
// the main program's series outputs.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Final_Outputs {

// The file read back (the plotting program plots its quantities): the
// lines (each cut to 132 characters), the blocks (first and last line,
// from 1), and from the first block its title, counts and the names of the
// NUMPAR + 5 quantities: 1 "Temperature", 2 "Global Chi**2", 3-5 the
// three figures of phase 1, then the refined parameters.
struct Seq_File {
  std::vector<std::string> Lines;
  std::vector<std::array<int, 2>> Blocks;
  std::string Title;
  int NumPar = 0, NPatt = 0, NPhase = 0;
  std::vector<std::string> Names;
};
// The lines of the file (a closing CR dropped) and its blocks, each from
// its "NEW_REF..." line (any case, blanks before it) to the next; false
// when the file cannot be opened. The two readings below start from it.
bool Read_Seq_Lines(const std::string& path, Seq_File& f);
void Seq_Lines_Of(const std::string& text, Seq_File& f);
// False with one of the file's messages ("No lines could be read", "No
// Sequential Blocks was found!", "Error reading the number of Parameters!",
// ...), the line named where one is at fault.
bool Read_Seq_File(const std::string& path, Seq_File& f, std::string& message);
// Value and standard deviation (0 for quantities 1 and 2) of a quantity
// (from 1) in a block (from 1); false when the block lacks its line or word.
bool Seq_Quantity(const Seq_File& f, int quantity, int block, float& value, float& sigma);
// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string> Seq_Words(const std::string& line);

// The whole table read back for the older plotting program (from the same
// lines and blocks as Read_Seq_File): one record per
// block with every phase's three lines and every parameter line.
struct Seq_Value {
  std::string Name;
  double Value = 0.0, Sigma = 0.0;
};
struct Seq_Block {
  std::string Data_File;       // of the NEW_REFINEMENT line
  int Number = 0;              // data-file number of the PARVAL line
  double Parameter = 0.0;      // external parameter of the PARVAL line
  double Chi2 = 0.0;
  std::vector<Seq_Value> Phase_Lines;  // three per phase (R factors, volume, fraction)
  std::vector<Seq_Value> Parameters;   // NUMPAR lines
};
struct Seq_Table {
  int Numpar = 0, Nphase = 0;  // of the first block
  std::vector<Seq_Block> Blocks;
  // A refused file: what was wrong and its line (1-based, 0 for the file).
  std::string Error;
  int Error_Line = 0;
};
// Reads the text of CODE.seq; the error names the line that does not read.
Seq_Table Read_Seq_Text(const std::string& text);
Seq_Table Seq_Table_Of(const Seq_File& f);
Seq_Table Read_Seq_Table(const std::string& path);

}  // namespace Final_Outputs
