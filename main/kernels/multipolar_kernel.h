// Structure_Kernels (flipping ratios): the calculated flipping ratio
// R = I+/I- of a polarised-neutron reflection of a phase of type +-10 whose
// data are flipping ratios, from the nuclear structure factor N and the
// magnetic structure factor M of its MPOL and multipolar atoms, with the
// extinction of the two spin states and their derivatives.
//
// Conventions: N and M in 10^-12 cm, summed over every operator of the
// group (centring and inversion included, so centric phases need no
// special case and odd multipoles keep their sign); the atom at R x + t of
// operator (R, t) takes its form factor at the local direction L B (h R),
// B the reciprocal Cartesian matrix and L the site's matrix into its local
// frame.  Derivatives go to `deriv` by parameter number - 1, each times the
// parameter's code multiplier.
#pragma once

#include <array>
#include <complex>
#include <span>
#include <string>
#include <vector>

#include "main/kernels/multipolar_form_factors.h"
#include "main/model/control_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

// True when phase n is of type +-10 and every pattern it contributes to
// observes flipping ratios.
bool Flipping_Phase(const Control_File_Model& m, int n);

// The three extinction factors of a reflection measured with polarised
// neutrons (35.109): y+, y-, y_sf; their derivatives with respect to Ext1..6
// and with respect to Re M, Im M.
struct Flipping_Extinction {
  float y_plus = 1.0f, y_minus = 1.0f, y_sf = 1.0f;
  std::array<float, 6> d_plus{}, d_minus{}, d_sf{};
  std::array<float, 6> d_nm{};  // dy+/dMre, dy+/dMim, dy-/dMre, dy-/dMim, dysf/dMre, dysf/dMim
  bool warn = false;            // sin(theta) >= 1: factors 1
};
Flipping_Extinction Flipping_Ratio_Extinction(const Control_File_Model& m, int pattern, int phase,
                                              const Run_Model::Reflection_Row& row, float s2, std::complex<float> N,
                                              std::complex<float> M);

// What a pass prepares once per phase: the form-factor record and nuclear
// length of every atom, the operators and the cell matrices.
struct Multipolar_Phase {
  int Phase = 0, Pattern = 0;
  std::vector<Multipolar_Form_Factors::Form_Factor_Record> Rec;  // [j - 1]
  std::vector<std::complex<float>> b;                             // nuclear length of each atom
  std::vector<int> Kind;  // 0 nuclear only, 1 MPOL, 2 multipolar, 3 magnetic without a form factor, 4 object
  std::vector<Run_Model::IMat3> Rot;
  std::vector<Run_Model::Vec3> Tr;
  Run_Model::RMat3 B{};  // h -> Cartesian reciprocal vector (1/A, no 2 pi)
  // The scaled form-factor weights of each atom in crystal axes [j - 1]
  // (Prepare_Site_Weights, again after Rec changes); when missing, each
  // reflection builds them.
  std::vector<Multipolar_Form_Factors::Prepared_Form_Factor> Weights;
  // [j - 1]: the first atom with the same weights and radial parameters
  // (j - 1 itself when none), whose form-factor coefficients atom j shares.
  std::vector<int> Same_Weights;
};
// Builds it (reducing the orbital phases modulo 360 in the model), with the weights.
Multipolar_Phase Prepare_Multipolar_Phase(Control_File_Model& m, int pattern, int phase);
// The weights of every multipolar atom from its record.
void Prepare_Site_Weights(Multipolar_Phase& mp);

struct Flipping_Value {
  float R = 1.0f;
  std::complex<float> N, M;  // M after its scale factor
  bool Defined = true;       // false when N = M = 0 (0/0)
  bool Ext_Warning = false;
  bool Scale_Warning = false;  // scale group above 6: M taken as 0
};
// The ratio of one reflection; the row receives GGI, CCI (N), ASFA, BSFA
// (M), Mag_F2 = |M|^2 and FHASEN (phase of M, radians).
Flipping_Value Sf_Multipolar_Magnetic(const Control_File_Model& m, const Multipolar_Phase& mp,
                                      Run_Model::Reflection_Row& row, float s2, std::span<float> deriv);

// The magnetic structure factor (10^-12 cm, unscaled) of indices h, value
// only: for the spin-density map.
std::complex<float> Spin_Density_Coefficient(const Multipolar_Phase& mp, const Run_Model::Vec3& h, float s2);

}  // namespace Structure_Kernels
