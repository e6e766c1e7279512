// TELK_Geometry_Calc: angles, distances and rotation matrices, orientation
// angles of frames, distances, angles and torsions with standard deviations,
// position lists and setting changes, the coordination record with its
// neighbour searches, distance and angle listings, the restraints file and
// CIF geometry loops, and distances among the atoms of a unit cell.
//
// Conventions of this header:
// - Reals are single precision unless a name ends in _dp; angles in degrees
//   unless a routine says radians; lengths in angstroms.
// - A one-character code argument is optional: std::nullopt means absent.
// - Atom and operator numbers stored in the coordination record are the
//   1-based numbers written in the listings; the arrays themselves are
//   indexed from 0 ([atom][entry]).
// - Output units are streams; a null pointer means the unit is absent.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Geometry_Calc {

using Vec3 = std::array<float, 3>;
using DVec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using TELK_Atoms::Atom_List_Type;
using TELK_Atoms::Atom_Orbit_List_Type;
using TELK_Atoms::Atoms_In_Cell_Type;
using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystal_Metrics::Deriv3x3x6;
using TELK_Crystallographic_Symmetry::Space_Group_Type;

// ---- Module error state --------------------------------------------------------
extern bool Err_Geometry;
extern std::string Err_Geometry_Mess;  // empty when cleared; at most 150 characters
void Init_Err_Geometry();

// ---- Angles, distances and rotation matrices -----------------------------------
float Dihedral_Angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);
float Dihedral_Angle_Vectors(const Vec3& b1, const Vec3& b2, const Vec3& b3);
// G, when not empty, is the n x n metric in row-major order.
float Angle_UvR(std::span<const float> u, std::span<const float> v, std::span<const float> G = {});
float Angle_UvI(std::span<const int> u, std::span<const int> v, std::span<const float> G = {});
float Angle_UvR(const Vec3& u, const Vec3& v, const Mat3& G);
float Angle_UvI(const std::array<int, 3>& u, const std::array<int, 3>& v, const Mat3& G);
float Reduce_Angle(float x);
std::vector<float> Reduce_Angle_V(std::span<const float> x);
float Reduce_Frac(float x);
std::vector<float> Reduce_Frac_V(std::span<const float> x);
float Cell_Distance(const Vec3& x0, const Vec3& x1, const Cell_Type& Cell);
double Cell_Distance_dp(const DVec3& x0, const DVec3& x1, const Cell_Type& Cell);
float Point_Distance(const Vec3& p0, const Vec3& p1, const std::optional<std::string>& Code = std::nullopt);
Mat3 Matrix_PhiTheChi(float phi, float theta, float chi, const std::optional<std::string>& Code = std::nullopt);
Mat3 Matrix_Rx(float ang, const std::optional<std::string>& Code = std::nullopt);
Mat3 Matrix_Ry(float ang, const std::optional<std::string>& Code = std::nullopt);
Mat3 Matrix_Rz(float ang, const std::optional<std::string>& Code = std::nullopt);
Mat3 Matrix_RxRyRz(float a1, float a2, float a3);

// ---- Orientation angles and frames ---------------------------------------------
void Get_PhiTheChi(const Mat3& M, float& phi, float& theta, float& chi,
                   const std::optional<std::string>& Code = std::nullopt);
void Get_OmegaChiPhi(const Mat3& M, float& omega, float& chi, float& phi,
                     const std::optional<std::string>& Code = std::nullopt);
void Get_Euler_From_Frame(const Vec3& x1, const Vec3& x2, const Vec3& x0, const Mat3& M, float& phi, float& theta,
                          float& chi, Mat3* Frame = nullptr, const std::optional<std::string>& Code = std::nullopt);
void Rotation_Onto_Vector(const Vec3& u, const Vec3& v, Mat3& R, Vec3* Axis = nullptr, float* Angle = nullptr);
void Axis_Angle_From_Matrix(const Mat3& M, Vec3& Axis, float& Angle);

// ---- Distances, angles and torsions with standard deviations ------------------
// D is Get_Deriv_Orth_Cell of the same cell.  Coincident positions give d = 0, sd = 0.
void Distance_And_Sigma(const Cell_Type& Cell, const Deriv3x3x6& D, const Vec3& x0, const Vec3& x1, const Vec3& s0,
                        const Vec3& s1, float& dis, float& s);
void Angle_And_Sigma(const Cell_Type& Cell, const Deriv3x3x6& D, const Vec3& x1, const Vec3& x2, const Vec3& x3,
                     const Vec3& s1, const Vec3& s2, const Vec3& s3, float& ang, float& s);
void Torsion_And_Sigma(const Cell_Type& Cell, const Vec3& x1, const Vec3& x2, const Vec3& x3, const Vec3& x4,
                       const Vec3& sx1, const Vec3& sx2, const Vec3& sx3, const Vec3& sx4, float& tor, float& s);

// ---- Position lists ---------------------------------------------------------------
struct Position_List_Type {
  int Num_Points = 0;
  std::vector<std::string> Labels;  // 12 characters each
  std::vector<int> Tags;
  std::vector<Vec3> Positions;
};
// ierr: 0, 1 when n < 1, -1 when the storage cannot be obtained.  The
// arrays always end with capacity n.
void Allocate_Position_List(int n, Position_List_Type& PL, int& ierr);
void Deallocate_Position_List(Position_List_Type& PL);

// ---- Setting change of a structure ---------------------------------------------
// The output list grows when it is too small for the points made.
void Transform_Position_List(const Mat3& M, const Vec3& o, const Position_List_Type& Pin, Position_List_Type& Pout,
                             int& ifail);
void Position_List_Orbits(const Space_Group_Type& SpG, Position_List_Type& PL);
// Trace (when true) writes the listing "similar_debug.lis".
void Change_Setting_SG(const Space_Group_Type& SpG, const Atom_Orbit_List_Type& A, const Mat3& M, const Vec3& o,
                       Atom_List_Type& At, const std::optional<std::string>& Code = std::nullopt, bool Trace = false);

// ---- Coordination record and neighbour searches --------------------------------
struct Coordination_Info_Type {
  int Num_Coord_Atoms = 0;
  int Max_Coordination = 0;
  std::vector<int> Coord_Count;                         // [atom]
  std::vector<std::vector<int>> Neighbour_Atom;         // [atom][entry], 1-based atom number
  std::vector<std::vector<int>> Neighbour_Op;           // [atom][entry], 1-based operator number
  std::vector<std::vector<float>> Neighbour_Dist;       // [atom][entry]
  std::vector<std::vector<float>> Neighbour_Dist_Sigma; // [atom][entry]
  std::vector<std::vector<Vec3>> Neighbour_Trans;       // [atom][entry]
};
extern Coordination_Info_Type Coordination_Info;

void Allocate_Coordination_Arrays(int n_atoms, int n_ops, float d_max, int& max_coord);
void Deallocate_Coordination_Arrays();
// The searches grow the record (Max_Coordination) when an atom has more
// neighbours than it holds.
void Set_Coordination_Info(int max_coord, float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A);
// n is the 1-based number of the atom that moved.
void Set_Coordination_Info_Orbits(int n, int max_coord, float d_max, const Cell_Type& Cell,
                                  const Space_Group_Type& SpG, const Atom_List_Type& A);

// ---- Distance and angle listings -----------------------------------------------
void Calc_Distances_Angles(float d_max, float d_angle, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A, std::ostream* Lun = nullptr);
void List_Distances(std::ostream& Lun, float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG,
                    const Atom_List_Type& A);

// ---- Distances and angles with standard deviations, restraints file -----------
// Restraints_Unit: when given, the restraints file (File_Name, default
// "TELK_Restraints.tpcr") is opened on that unit of the unit table, written
// whole and closed.
void Write_Restraints_File(float d_max, float d_angle, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A, std::ostream* Listing = nullptr,
                           std::optional<int> Restraints_Unit = std::nullopt, std::ostream* Cif = nullptr,
                           const std::optional<std::string>& File_Name = std::nullopt,
                           std::optional<float> D_Restraint = std::nullopt,
                           std::optional<float> Angle_Min = std::nullopt);

// ---- Distances among the atoms of a unit cell -----------------------------------
void P1_dist(float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG, Atoms_In_Cell_Type& Cell_Atoms,
             std::ostream* Lun = nullptr);

}  // namespace TELK_Geometry_Calc
