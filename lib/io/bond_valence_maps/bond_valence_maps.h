// TELK_Bond_Valence (maps): the bond-valence energy landscape and the
// bond-valence-sum map of a test ion over a grid of the unit cell, written
// as a VESTA grid (root + "_bvel.pgrid" / root + "_bvs.pgrid") and a ".map"
// text file.  The atom list carries the structure and at least one point atom
// of the test species (which never contributes); the species table and the
// pair tables of the energy landscape (Set_Species_BVEL_Table) or of the sums
// (Set_Species_BVS_Table) are built first.
//
// Optional outputs are pointers (null = absent).  Errors go to
// Err_BondValence / Err_BondValence_Mess, which are not cleared here.
#pragma once

#include <optional>
#include <string>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Bond_Valence {

// Emin, N_Pixels and Volume are computed when Delta and all three are given.
// Map_File_Switch: absent = no ".map"; true = the grid as a block, false = one line a point.
void Calc_Map_BVEL(const BV_Atom_List_Type& A, const TELK_Crystallographic_Symmetry::Space_Group_Type& Group,
                   const TELK_Crystal_Metrics::Cell_Type& Cell, const std::string& File_Code, int ndimx, int ndimy,
                   int ndimz, const std::string& Test_Species, float Drmax,
                   const std::optional<float>& Delta = std::nullopt, float* Volume = nullptr,
                   float* Emin = nullptr, int* N_Pixels = nullptr,
                   const std::optional<bool>& Map_File_Switch = std::nullopt);

// With Delta: only points within Delta of the formal valence and free of
// repulsion keep their sum (Volume, when given, their volume); without it
// every sum is kept and the favourable positions are listed.
void Calc_Map_BVS(const BV_Atom_List_Type& A, const TELK_Crystallographic_Symmetry::Space_Group_Type& Group,
                  const TELK_Crystal_Metrics::Cell_Type& Cell, const std::string& File_Code, int ndimx, int ndimy,
                  int ndimz, const std::string& Test_Species, float Drmax,
                  const std::optional<float>& Delta = std::nullopt, float* Volume = nullptr);

}  // namespace TELK_Bond_Valence
