// Spin_Density_Map: the magnetisation (spin) density of a phase refined on
// flipping ratios with refinable magnetic form factors, Fourier-synthesised
// from the magnetic structure factors of every unique reflection up to
// sin(theta)/lambda = 1 and written as a VESTA grid: CODE_dens.pgrid for
// phase 1, CODE_dens<n>.pgrid for phase n > 1.  Values in 10^-12 cm per A^3
// (divide by 0.269542 for Bohr magnetons per A^3).
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/model/control_model.h"

namespace Spin_Density_Map {

using Run_Model::Control_File_Model;

struct Spin_Density {
  std::array<int, 3> N{};   // grid divisions
  std::vector<float> Rho;   // (i, j, k) at i + N0 (j + N1 k), fractional (i/N0, j/N1, k/N2)
  int Nref = 0;             // unique reflections synthesised
  std::string Error;        // empty when the map was made
};

// The synthesis alone: coefficients F(h) (10^-12 cm) of unique reflections
// spread over the operators (F(hR) = F(h) exp(-2 pi i h.t), Friedel mates
// conjugate), divided by V and transformed on the grid N (powers of two);
// Error set when the grid cannot be allocated or transformed.
void Synthesise(const std::vector<std::array<int, 3>>& h, const std::vector<std::complex<float>>& F,
                const std::vector<TELK_Crystallographic_Symmetry::Sym_Oper_Type>& ops, float V, Spin_Density& d);

// The map of phase n from pattern `pattern` (the file is not written).
Spin_Density Spin_Density_Grid(Control_File_Model& m, int pattern, int n);

// The grid file of phase n; returns the line to report (what was written,
// or why nothing was).
std::string Write_Spin_Density(Control_File_Model& m, int pattern, int n);

}  // namespace Spin_Density_Map
