// Structure_Kernels (magnetic part): the magnetic species of a pattern, the
// converted moments of a phase, the magnetic Fourier-coefficient and
// crystal-magnetic kernels and the dispatch that picks a phase's kernel and
// mixes chiral mates and domains.
//
// Conventions: moments in Bohr magnetons along the unit vectors of a, b, c;
// the magnetic structure-factor vector `Mhv` (times 0.269542) likewise; the
// magnetic intensity is |M|^2 - (sum_a h_a M_a / l_a)^2 / (4 s^2) in the
// metric of the unit axis vectors.  Magnetic matrices are the crystallographic
// ones: they act on the fractional components m/l.  Every kernel reads the
// model `const` (rows of a pattern run on several threads) and writes only
// the row it is given and `deriv` (indexed by parameter number - 1; each
// derivative times the parameter's code multiplier).  Single precision.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <span>
#include <vector>

#include "main/model/control_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

// The magnetic species (column 2 of the species table) of the atoms of a
// neutron phase with moments: from the <j0> table, created on first sight.
void Set_Magnetic_Species(Control_File_Model& m, int pattern, int phase, int& n, std::ostream* listing);

// Magnetic form factor of the magnetic species of global atom `atom`.
float Magnetic_Form_Factor(const Control_File_Model& m, int pattern, int atom, float s2);

// The moments of a phase converted once for every kernel that reads them:
// per atom the real and imaginary parts along the unit axis vectors, the
// parts of unit modulus (spherical input) and the derivatives of the parts
// with respect to the angles (per degree).
struct Moment_Atom {
  bool Magnetic = false;
  Run_Model::Vec3 R{}, I{}, R_Unit{}, I_Unit{};
  std::array<Run_Model::Vec3, 4> dAngle{};  // dR/dphi, dR/dtheta, dI/dphi, dI/dtheta
  // Helices (Hel 2): R = Mr u, I = Mi v; dR/dChi, dR/dPhi, dR/dTheta, then dI.
  std::array<Run_Model::Vec3, 6> dHelix{};
  // Magnetic-mode phases (type -6): moments in spherical form (slot 12 > 1),
  // and for the components form the refined magnetic amplitudes that move
  // each component (phase slot, component, per unit amplitude).
  bool Spherical = false;
  std::vector<Run_Model::Mode_Build::Link> Mode_Links;
};
struct Moment_Record {
  std::vector<Moment_Atom> Atom;  // [j - 1], j = 1..Nat
  Run_Model::Vec3 L{};            // a, b, c
  Run_Model::RMat3 G{};           // metric of the unit axis vectors
};
Moment_Record Convert_Moments(const Control_File_Model& m, int phase);

// A magnetic domain: rotation D (and translation t) acting on the moments
// (and positions), or on the indices for twin domains.
struct Domain_Op {
  Run_Model::IMat3 Rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Run_Model::Vec3 Trans{};
  bool With_Translation = false, Twin = false;
};

using Magnetic_Vector = std::array<std::complex<float>, 3>;

// |M_perp|^2 times NL^2 of one reflection of a Fourier-coefficient phase
// (types +-1).  h is the scattering vector (H + k_u), kappa the number u of
// its propagation vector (0: none).  `mhv`, when given, receives NL x the
// structure-factor vector.
float Sf_Magnetic_Fourier(const Control_File_Model& m, int pattern, int phase, int kappa, const Run_Model::Vec3& h,
                          float s2, const Moment_Record& mom, bool mate, const Domain_Op* dom, std::span<float> deriv,
                          Magnetic_Vector* mhv = nullptr);

// The same for moments given as coefficients of basis vectors (Isy -2): the
// coefficients C1..C6 in slots 6..11, C7..C9 in 13..15, MagPh in 12; the
// vectors of the atom's representation (its Mag) by operator.
float Sf_Magnetic_Basis(const Control_File_Model& m, int pattern, int phase, int kappa, const Run_Model::Vec3& h,
                        float s2, const Moment_Record& mom, bool mate, const Domain_Op* dom, std::span<float> deriv,
                        Magnetic_Vector* mhv = nullptr);

// |M_perp|^2 of a conical phase (types +-5): every atom listed with its
// moment Mom, cone half-angle Phic and phase (slots 6, 7, 8); the cone axis
// from the first atom's Phi, Theta (slots 9, 10).  H the integer indices,
// h = H + k_kappa.
float Sf_Magnetic_Conical(const Control_File_Model& m, int pattern, int phase, int kappa, const Run_Model::IVec3& H,
                          const Run_Model::Vec3& h, float s2, std::span<float> deriv);

// Once per cycle before a conical phase's structure factors: the warnings
// on its centre (Cen should be 1) and operators (Nsym should be 0), which
// the kernel ignores, to the listing when given; the refined phases of the
// cones reduced to their signed fractional parts.
void Conical_Cycle_Start(Control_File_Model& m, int phase, std::ostream* listing);

// Nuclear and magnetic intensities of one reflection of a phase described by
// its Shubnikov group (types +-10 with Isy 2).  contribution: 0 nuclear, 1
// magnetic, 2 both, 3 magnetic only (as the generator marks the row).
struct Crystal_Magnetic_Value {
  float F2 = 0.0f, F2_Mag = 0.0f;
};
Crystal_Magnetic_Value Sf_Crystal_Magnetic(const Control_File_Model& m, int pattern, int phase, int contribution,
                                           const Run_Model::Vec3& h, float s2, const Moment_Record& mom,
                                           const Domain_Op* dom, std::span<float> deriv,
                                           Run_Model::Reflection_Row* row = nullptr);

// A phase of type +-10 or +-15 whose centre of symmetry (Cen 2) reverses
// time: the sign after the Nsym signs of its time-reversal line is -1.
bool Reversed_Centre(const Run_Model::Phase_Record& ph);

// Moments given as helices (Hel 2): semi-axes Mr, Mi and the angles Chi,
// Phi, Theta in slots 6..10, for types +-1, +-10 and +-15.
bool Helical_Moments(const Run_Model::Phase_Record& ph);

// The phase types the dispatch has a kernel for.
bool Magnetic_Kernel_Available(const Run_Model::Phase_Record& ph);

// Once a pass: a refined MagPh of the atoms of Fourier-coefficient phases
// (types +-1, +-10 without a Shubnikov group) and of modulated phases
// (+-15) keeps only its signed fractional part (1.25 gives 0.25), stored
// back in the atom.
void Reduce_Magnetic_Phases(Control_File_Model& m);

// F^2 of row `row` of a magnetic phase: the kernel of the phase, its chiral
// mate and its domains combined, the magnetic part kept in the row's Mag_F2
// and Mhv, the derivatives of the combined value (chiral fraction and domain
// populations included) added to `deriv`.  Types +-10 without a Shubnikov
// group add the nuclear kernel's F^2 on the fundamentals (it writes the
// row's ASFA, BSFA, FHASEN when the row belongs to the pattern).  With a
// domain set, `domains` (when given) receives the magnetic F^2 of each
// domain, then of each domain's chiral mate in a chiral set (left empty
// when no domain was computed).
float Sf_Phase_Dispatch(Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float s2,
                        std::span<float> deriv, std::vector<float>* domains = nullptr);

}  // namespace Structure_Kernels
