// Structure_Kernels (rigid bodies): the atoms of a phase of type +-4 placed
// from its groups (rigid bodies, satellites, frame-defined groups, TLS groups
// and Z-matrix molecules), with the derivatives of every position and TLS
// beta with respect to the refined group parameters.
//
// Angles of the atom table are in radians (the set-up converts the groups
// given in degrees).  Group atoms carry no betas of their own: a plain group
// atom is isotropic, a TLS atom takes 2 pi^2 M U M^T with U from its group's
// T, L, S and its lever arm from the group's centre, M the phase's
// Cartesian-to-crystal matrix.  One record per phase
// (`Phase_Record::Rigid`), keyed by everything it is built from: the kernels
// read it, or a copy built on the spot when it is stale.  The positions are
// built in double precision; their derivatives are central differences of
// that construction (exact for the origins and the TLS parameters, to about
// 1e-9 for angles and internal coordinates).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/model/rigid_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

bool Rigid_Phase(const Run_Model::Phase_Record& ph);

using Run_Model::Split_Label;

// Mass of an element symbol (2 characters, any case) in atomic units from the
// library's element table; error 1 when the symbol is not there.
void Element_Mass(std::string& symbol, float& mass, int& error);

// The record of a phase built from the model now (`Error` set on a fault of
// its groups).
Run_Model::Rigid_Build Build_Rigid_Bodies(const Control_File_Model& m, int phase);

// Once for a rigid-body phase before the cycles: angles in degrees into
// radians with the limits of the refined ones, Uij of free atoms into betas
// (Dum 0 then becomes 1), the groups checked and placed.  `row`, when
// given, is called for each atom (1..Nat of the phase) before its
// conversion, so that the warnings of its limits follow its listing rows.
// False (with the job error set) on a fault of the groups.
bool Set_Rigid_Body_Groups(Control_File_Model& m, int phase, const std::function<void(int)>& row = {});

// The limits and step of every limit entry whose parameter number is in
// `numbers` (angles the set-up turned from degrees into radians), once per
// entry (`VL_Ch` marks it), with the warning lines in the listing.
void Angle_Limits_To_Radians(Control_File_Model& m, const std::vector<int>& numbers);

// Rebuilds the record of every rigid-body phase whose key changed and writes
// the positions, and what the groups rewrite (frame groups into standard
// ones, satellite origins and angles, S22 of TLS groups), into the model.
void Ensure_Rigid_Bodies(Control_File_Model& m);

// The record to use for `phase`: its own, or `scratch` filled.  Without
// `links` (values only) the record serves while the values it was built from
// stand, whatever the codes.
const Run_Model::Rigid_Build& Rigid_Bodies_Of(const Control_File_Model& m, int phase, Run_Model::Rigid_Build& scratch, bool links = true);

// U (Cartesian, U11 U22 U33 U12 U13 U23) of a point at lever arm r from the
// TLS centre: T + A L A^T + A S + (A S)^T, A the rows (0, z, -y), (-z, 0, x),
// (y, -x, 0); T, L as 11 22 33 12 13 23, S as S(i, j) by rows.
std::array<double, 6> Tls_U(const std::array<double, 6>& T, const std::array<double, 6>& L,
                            const std::array<std::array<double, 3>, 3>& S, const std::array<double, 3>& r);

// Betas b11 b22 b33 b12 b13 b23 of a Cartesian U: 2 pi^2 M U M^T, M the
// Cartesian-to-crystal matrix.
std::array<double, 6> Beta_From_U(const TELK_Crystal_Metrics::Mat3& M, const std::array<double, 6>& U);

}  // namespace Structure_Kernels
