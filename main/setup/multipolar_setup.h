// Multipolar_Setup: the run set-up of the atoms with refinable magnetic form
// factors (MPOL and the multipolar DIPO, QUAD, HXAP, DISP, MULT) of a phase:
// the matrix of every site into its local frame (from the angle and axis of
// the rotation, or from four atoms of the phase), the checks that the cycles
// rely on, and the listing of every atom's initial form factor.
//
// The site matrix takes Cartesian components of the crystal frame into
// local ones: Rot_Matrix(axis, angle) for an angle and axis, the transpose
// of the matrix whose columns are the local axes for a frame from atoms.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "main/model/control_model.h"

namespace Multipolar_Setup {

using Run_Model::Control_File_Model;
using Run_Model::RMat3;

// Normalises e1, sets e3 = e1 x v normalised and v = e3 x e1; error 1 when
// |e1| or |e1 x v| is below 1e-7 (the vectors are then unchanged).
void Orthonormal_Frame(std::array<float, 3>& e1, std::array<float, 3>& v, std::array<float, 3>& e3, int& error);

// The matrix whose column j is local axis j, from the line "Ia Ip A B C D"
// of a site of phase n (atom offset off): axis Ia along B - A, axis Ip in
// the plane of D - C.  Unusable lines leave the unit matrix and write the
// two warning lines to `listing`.
void Set_Local_Frame(const Control_File_Model& m, int off, int n, const std::string& line, RMat3& mat, std::ostream* listing);

// Everything above for phase n, after its scattering species are set; false
// (the run stopped with a message naming the atom) when a flipping-ratio
// phase cannot be refined as its codes ask.
// The local frame of every multipolar object of phase n (MULT, DIPO, QUAD,
// HXAP, DISP) kept in its site, from its neighbouring atoms or its rotation;
// with a listing each frame's matrix, by atom.
void Set_Local_Frames(Control_File_Model& m, int n, std::ostream* listing);
bool Set_Up_Multipolar_Atoms(Control_File_Model& m, int n, std::ostream* listing);

// The form factor of every MPOL and multipolar atom of phase n in pattern 1
// at sin(theta)/lambda = 0.01 .. 1.00 (along the local z axis), under the
// heading `head`; initial: the set-up's layout (label and species, blank
// lines around the count line, ten F12.5 a line).
void Write_Form_Factor_Tables(Control_File_Model& m, int n, const std::string& head, std::ostream& out,
                              bool initial = false);

}  // namespace Multipolar_Setup
