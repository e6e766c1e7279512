// Final_Outputs: the structures of a phase described by symmetry modes
// (types +-6), after the last cycle: the structure of each single mode (or
// of each irreducible representation, with its global amplitude) in the
// listing and in scene files (<code>_<phase>_mode_<n>.ykvx,
// <code>_<phase>_Irrep_<label>.ykvx), and the final structure of all modes
// with standard deviations from the refined amplitudes, in the listing, the
// summary and a library input file (<code>_<phase>.tkr).  A phase of
// magnetic modes (type -6) gives its Shubnikov group by its operators in
// both files, and its scene files draw the moments beside the
// displacements.  The model is read
// only: its atoms keep their reference positions, which the control file
// writes with the amplitudes.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs {

struct Mode_Atom_Position {
  std::array<float, 3> X{}, Sigma{};
};

// The final positions of the atoms of phase p (all modes), with their
// deviations from SVALX.
std::vector<Mode_Atom_Position> Final_Mode_Positions(const Run_Model::Control_File_Model& m, int p);

// The atoms of every mode phase at their mode-built positions while the
// guard lives (for the structure exports), back at the reference positions
// after it.
class Mode_Positions_In_Place {
 public:
  explicit Mode_Positions_In_Place(Run_Model::Control_File_Model& m);
  ~Mode_Positions_In_Place();
  Mode_Positions_In_Place(const Mode_Positions_In_Place&) = delete;
  Mode_Positions_In_Place& operator=(const Mode_Positions_In_Place&) = delete;

 private:
  Run_Model::Control_File_Model& m_;
  std::vector<std::pair<int, std::array<float, 3>>> kept_;  // global atom, reference position
};

// Listing (unit 7), summary (unit 8) and library input file of phase p.
// False with `error` set when the library input file cannot be written.
bool Write_Mode_Structures(const Run_Model::Control_File_Model& m, int p, std::string& error);

}  // namespace Final_Outputs
