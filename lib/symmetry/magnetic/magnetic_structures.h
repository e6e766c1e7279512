// TELK_Magnetic_Symmetry: magnetic groups from control-file lines, magnetic
// orbits and moment constraints, completion of the operator list of a
// magnetic CIF, magnetic form-factor codes and operators on Fourier
// coefficients.
//
// Operator numbers in orbit and stabilizer lists count from 1, as the
// operator lists of the group record are numbered in the files.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <span>
#include <string>

#include "lib/symmetry/magnetic/magnetic_structure_record.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

using TELK_Crystallographic_Symmetry::IMat3;

// ---- Groups from control-file lines
// Lines[N_Ini-1] .. Lines[N_End-1] describe the group.  Mode "pcr" (explicit
// operators) or "database" (symbol and setting); a line holding "Transform
// from standard:" selects the database.  With xyz_type the moment parts are
// written in u,v,w.  Failures set Err_MagSym; the flag is cleared at entry.
void Read_Magnetic_Space_Group(std::span<const std::string> Lines, int N_Ini, int N_End,
                               Magnetic_Space_Group_Type& MGp, const std::string& Mode,
                               const std::string* Xyz_Type = nullptr);

// x, y, z of Symb become mx, my, mz (MxMyMz) or u, v, w; blanks are dropped;
// the result has the length of Symb.
std::string Xyz_To_Moment_Symbol(const std::string& Symb, bool MxMyMz);

// ---- Orbits, stabilizers and moment constraints
// The spans give the room: an orbit or stabilizer stops when it is full
// (room for Multip entries always suffices).
void Get_Magnetic_Position_Orbit(const Vec3& x, const Magnetic_Space_Group_Type& Spg, int& mult,
                                 std::span<Vec3> orb, std::span<int> ptr = {});
void Get_Magnetic_Orbit(const Vec3& x, const Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& mult,
                        std::span<Vec3> orb, std::span<Vec3> morb, std::span<int> ptr = {});
void Get_Magnetic_Stabilizer(const Vec3& x, const Magnetic_Space_Group_Type& Spg, int& order,
                             std::span<int> ptr, std::span<Vec3> atr);
// codes: sign x (10 x parameter number + multiplier).  The stabilizer given
// by the caller (order, ptr, atr) is used when order is given; otherwise it
// is searched on x reduced into the cell.  lun: listing of the work.
void Get_Moment_Constraints(const Vec3& x, Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& counter,
                            Vec3& codes, const int* order = nullptr, std::span<const int> ptr = {},
                            std::span<const Vec3> atr = {}, std::ostream* lun = nullptr);

// ---- Completion of a flat operator list (magnetic CIF)
void Complete_Magnetic_CIF_Symmetry(Magnetic_Space_Group_Type& MGp);
// pos counts from 1 (0: v is itself a lattice vector, or not found).
bool Translation_In_List(const Vec3& v, std::span<const Vec3> list, int n, int& pos);

// ---- Form-factor codes and Fourier coefficients
// Six characters, upper case, blank-padded ("MFE3  ", "JHO3  ").
std::string Get_Magnetic_Form_Code(const std::string& Species);
std::array<std::complex<float>, 3> ApplyMSO(const MSym_Oper_Type& Op, const std::array<std::complex<float>, 3>& Sk);

// ---- Magnetic space group <-> magnetic structure record
// Mode "mc" (magnetic cell) or "cc" (crystal cell and propagation vectors;
// needs the parent group and its transformation): the full operator list
// with one magnetic operator each and the null propagation vector.  Other
// modes leave MS at its defaults.  Failures set Err_MagSym.
void Magnetic_Structure_From_Group(const Magnetic_Space_Group_Type& MGp, const std::string& Mode,
                                   Magnetic_Structure_Type& MS);
// The inverse, for a record with one magnetic operator per operator and no
// propagation vector other than the null one: the centre and the centring
// are expanded into the full operator list.  Err_MagSym otherwise.
void Magnetic_Group_From_Structure(const Magnetic_Structure_Type& MS, Magnetic_Space_Group_Type& MGp);

}  // namespace TELK_Magnetic_Symmetry
