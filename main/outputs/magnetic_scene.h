// The magnetic parts of the 3-D viewer's scene files: the moments of a
// magnetic phase as crystal components of Fourier coefficients, the magnetic
// block ("{" ... "}": lattice, propagation vectors, magnetic symmetry,
// "MATOM" and "SKP" lines) and the scene files of the magnetic domains.
#pragma once

#include <ostream>
#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Crystal components (along a, b, c, in the axes' units times their
// lengths) of the Cartesian moment of modulus M at angles phi (from x towards
// y) and theta (from z), degrees; A turns Cartesian into fractional
// components, s holds the cell lengths.
Run_Model::Vec3 Spher_To_Crystal_Moment(float M, float phi, float theta, const Run_Model::RMat3& A,
                                        const Run_Model::Vec3& s);

// How rotation R with time-reversal sign tr acts on a moment: the symbol of
// e R (e = tr, or -tr for an improper R) with x, y, z written u, v, w.
std::string Get_Moment_Operator_Symbol(const Run_Model::IMat3& R, int tr);

// The magnetic block of phase n (atoms offset + 1 .. offset + Nat) for the
// scene-file flag: -1 a magnetic phase in its own file, -10 a phase of the
// crystal and its moments, m > 0 a magnetic phase appended to phase m's file.
void Write_Magnetic_Block(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag);

// One scene file per magnetic domain of phase n (none for twin domains):
// CODE_phN_domD.ykvx.  False with a reason when a file could not be written
// (the others are still tried).
bool Write_Domain_Ykvx_Files(const Run_Model::Control_File_Model& m, int n, const std::string& code,
                             std::string& why);

namespace detail {
// The Fourier component (real R, imaginary I, crystal axes) of atom a of a
// phase n given by basis functions, for operator position op (0-based).
void basis_moment(const Run_Model::Control_File_Model& m, int n, const Run_Model::Atom_Record& a, int op, Run_Model::Vec3& R,
                  Run_Model::Vec3& I);
}  // namespace detail

}  // namespace Final_Outputs
