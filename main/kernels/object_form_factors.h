// Structure_Kernels (form-factor objects): the form factor u + i w of an
// "atom" that stands for a small object instead of a point scatterer, with
// its derivatives with respect to the atom's parameters:
//
//   SPHS  spherical shell of the chemical species (p19 radius, p20 scale)
//   ANOM  the chemical species with refinable f' (p19) and f'' (p20)
//   SPHE  homogeneous sphere (p19 radius, p20 scale, p21 profile 1 or 2)
//   CYLI  two coaxial cylinders along the object's z axis (p19 inner and p20
//         outer radius, p21 height, p29 and p30 their densities)
//   PARA  two boxes with edges along the object's axes (p19-p21 and p22-p24
//         half-edges, p29 and p30 their densities)
//   ELLI  a spheroid of three concentric shells (p19-p21 radii, p22 the
//         eccentricity, p29-p31 densities)
//   multipolar codes (MPOL, DIPO, QUAD, HXAP, OCTU, DISP, MULT) and any other
//         oriented object: unit scatterers.
//
// The oriented objects take their orientation from p26 (Phi), p27 (Th) and
// p28 (Chi), radians: the object frame is that of the transpose of
// Rz(Phi) Ry(Th) Rz(Chi).  Every factor is taken at its limit where the
// closed form has a removable singularity (q along or across an axis,
// q = 0, a zero radius or edge).
#pragma once

#include <array>
#include <string>

#include "main/model/control_model.h"

namespace Structure_Kernels {

// Object kinds the kernels compute.
bool Is_Computed_Object(const std::string& typ);

struct Object_Factor {
  double u = 1.0, w = 0.0;
  std::array<double, 64> dU{}, dW{};  // dU[j - 1] = du / dp_j
};

// The factor of an object of type `typ` with parameters `sl` for the
// scattering vector q (Cartesian, 1/A, no 2 pi) with s^2 = (sin(theta)/lambda)^2
// = |q|^2 / 4.  Derivatives only when `want`.
// SPHS and ANOM take the chemical species' f and f'' (f0: f without f' and
// without the electron conversion).
Object_Factor Object_Form_Factor(const std::string& typ, const Run_Model::Slot_Table& sl, const std::array<double, 3>& q,
                                 bool want, double f = 1.0, double fpp = 0.0, double f0 = 0.0);

// Objects whose factor takes the chemical species named by the atom's label.
bool Object_Takes_Species(const std::string& typ);

// The factor of a SASH atom: sqrt(4 pi) a (f + i f'') sum_j i^l_j c_j
// y_j(v) j_l_j(Q r), with v the direction of q in the record's local axes,
// r = p19, a = p20, c_j = p20+j; f and f'' those of the atom's chemical species.
Object_Factor Sash_Form_Factor(const Run_Model::Sash_Record& rec, const Run_Model::Slot_Table& sl,
                               const std::array<double, 3>& q, double f, double fpp, bool want);

}  // namespace Structure_Kernels
