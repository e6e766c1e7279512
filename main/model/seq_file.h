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
  std::vector<std::array<int, 2>> Seq_Blocks;
  std::string Title;
  int NumPar = 0, NPatt = 0, Seq_NPhase = 0;
  std::vector<std::string> Seq_Names;
};
// Value and standard deviation (0 for quantities 1 and 2) of a quantity
// (from 1) in a block (from 1); false when the block lacks its line or word.
bool Seq_Quantity(const Seq_File& f, int quantity, int block, float& value, float& sigma);
// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string> Seq_Words(const std::string& line);

// The whole table the older plotting program plots: one record per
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

// CODE.seq read once for both plotting programs, each with its own
// acceptance and messages. File: the lines (cut to 132 characters), the
// blocks, the header and the quantities; File_Error empty when they read,
// else one of "No lines could be read", "No Sequential Blocks was found!",
// "Error reading the number of Parameters!", ... (the line named where one
// is at fault). Table: the whole table, its Error empty when it reads.
struct Seq_Reading {
  Seq_File File;
  std::string File_Error;
  Seq_Table Table;
};
Seq_Reading Read_Seq(const std::string& path);
Seq_Reading Read_Seq_Text(const std::string& text);

}  // namespace Final_Outputs
