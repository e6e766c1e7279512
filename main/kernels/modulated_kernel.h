// Structure_Kernels (modulated part): the nuclear structure factor of a
// displacively modulated phase (types +-15), made commensurate.
//
// Each structural propagation vector is approximated by fractions; the least
// common multiples of the denominators along a, b, c give the commensurate
// cell of N1 N2 N3 basic cells.  F is summed over the atoms, the operators and
// the basic cells L of that cell, the atom of operator k displaced in cell L
// by D(m,k) u(L), u_i = (R_i cos b + I_i sin b) / a_i with
// b = 2 pi (k_w.L + Ph_w + Ph(m,k)) for each wave w, and divided by N.  A
// centrosymmetric phase (Cen 2) averages each operator with its centric
// partner.  An atom that stands for a form-factor object (no waves of its
// own) scatters with the object's u + i w at each operator's indices, on the
// images of both parts.  The intensity carries the phase's factor n^2 as the
// nuclear kernel does.  Derivatives of what is computed, times each parameter's
// code multiplier.
#pragma once

#include <array>
#include <span>

#include "main/model/control_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

// N1, N2, N3 of the commensurate cell of phase `phase`.
std::array<int, 3> Modulation_Cell_Size(const Run_Model::Phase_Record& ph);

// The denominator taken for a component x of a propagation vector: the first
// num/den (num 1..500, den 2..1000) within 0.001 of |x|; 1 for an integer.
int Modulation_Denominator(float x);

// F^2 of one reflection (h = H + k_u) of a modulated phase; ASFA and BSFA of
// row `row` (0-based, < 0 for none) written.
float Sf_Modulated(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& h, float s2,
                   std::span<float> deriv);

}  // namespace Structure_Kernels
