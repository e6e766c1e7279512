// Structure and grid writers.
//
// TELK_Export: the export module (PDB files and density grids as VTK .vts
// and VESTA .pgrid/.ggrid byte streams, little-endian).  Its error state
// Err_Export / Err_Export_Mess (at most 132 characters) is set by a failing
// writer and cleared by nothing here.
//
// TELK_Structure_Files (declared here beside the readers of that module):
// the library input-file (.tkr) writers, the SHELX template writer and the
// CIF structure and powder-profile writers.  Failures of the writers that
// open their own file set Err_XtalFile / Err_XtalFile_Mess.
//
// Every file written by name is replaced whole (temporary file beside it,
// then rename): a failed write leaves what was there before.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/molecules/mol_types/molecules.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Export {

extern bool Err_Export;
extern std::string Err_Export_Mess;  // at most 132 characters

// Largest grids whose 32-bit counts are right: the VTK byte count of the
// point block (12 bytes a point) and the VESTA point count.
inline constexpr std::int64_t Max_VTK_Grid_Points = 178956970;
inline constexpr std::int64_t Max_VESTA_Grid_Points = 2147483647;

// A grid of Ngrid[0] x Ngrid[1] x Ngrid[2] values, the first index fastest
// (value (i,j,k), counted from 1, at (i-1) + nx*((j-1) + ny*(k-1))).  An
// extent below 1 counts as 0.  Rho must hold every point; a shorter array, or
// a grid past the format's counts, is refused with Err_Export and no file.
void Write_Grid_VTK(std::span<const float> Rho, const std::array<int, 3>& Ngrid,
                    const TELK_Crystal_Metrics::Cell_Type& Cell, float xmin, float xmax, float ymin, float ymax,
                    float zmin, float zmax, const std::string& Filename);
// Gtype "P" or "p": Filename + ".pgrid" (type 1); otherwise + ".ggrid" (type 0).
void Write_Grid_VESTA(std::span<const float> Rho, const std::array<int, 3>& Ngrid,
                      const TELK_Crystal_Metrics::Cell_Type& Cell, const std::string& Title,
                      const std::string& Filename, const std::string& Gtype);
// Values are written as float32, the only width a VESTA grid holds.
void Write_Grid_VESTA_dp(std::span<const double> Rho, const std::array<int, 3>& Ngrid,
                         const TELK_Crystal_Metrics::Cell_Type& Cell, const std::string& Title,
                         const std::string& Filename, const std::string& Gtype);

// Filename + ".pdb": every atom of the cell (orbits of the listed atoms).
void Write_PDB_File(const TELK_Crystal_Metrics::Cell_Type& Cell,
                    const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG,
                    const TELK_Atoms::Atom_List_Type& A, const std::string& Filename);

}  // namespace TELK_Export

namespace TELK_Structure_Files {

// ---- Library input files (.tkr).  The stream is the caller's; nothing is
// opened, closed or reported.  A null Lun means standard output.
void Write_TKR(std::ostream& Lun, const TELK_Crystal_Metrics::Cell_Type& Cell,
               const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG, const TELK_Atoms::Atom_List_Type& A,
               const std::optional<std::string>& Title = std::nullopt);
void Write_TKR_Atoms(const TELK_Atoms::Atom_List_Type& A, std::ostream* Lun = nullptr,
                     const TELK_Crystal_Metrics::Cell_Type* Cell = nullptr);
// A molecular crystal: the header from its cell and group, then the content.
void Write_TKR_Molcrys(std::ostream& Lun, const TELK_Molecules::Molecular_Crystal_Type& Molcrys,
                       const std::optional<std::string>& Title = std::nullopt);
// The free-atom block (none without free atoms), then one MOLEX block per
// molecule, readable by Read_TKR_Molecules.
void Write_TKR_Molcrys_Content(const TELK_Molecules::Molecular_Crystal_Type& Molcrys, std::ostream* Lun = nullptr);
// The free-atom block alone ("!  No atoms ..." without free atoms).
void Write_TKR_Molcrys_Atoms(const TELK_Molecules::Molecular_Crystal_Type& Molcrys, std::ostream* Lun = nullptr);

// ---- SHELX symmetry cards of a group: the LATT number without its sign (1
// P, 2 I, 3 R obverse on hexagonal axes, 4 F, 5 A, 6 B, 7 C) and the
// operators of the SYMM cards (indices into SymopSymb, the identity left
// out).  A centring of a number gives the operators without its
// translations; any other centring (letter Z, or other translations than
// SHELX's) gives 1 and the operators with the translations.  With
// `inversion_by_latt` (a positive LATT: the centre at the origin) the
// inverted operators are left out too.
int Shx_Symmetry_Cards(const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG, bool inversion_by_latt,
                       std::vector<int>& cards);

// ---- SHELX instruction template.  Job 0 PATT, 1 TREF, 2 L.S. with the atoms.
// A centring without a SHELX lattice number is written as SYMM cards.
// Returns true when the whole file was written.  A group whose centre of
// symmetry is away from the origin is refused: Err_XtalFile is set and no
// file is written; so is a file that cannot be written.  The file is closed.
bool Write_SHX_Template(const std::string& Filename, int Code, const std::string& Title, float Lambda, int Z,
                        const TELK_Crystal_Metrics::Cell_Type& Cell,
                        const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG,
                        const TELK_Atoms::Atom_List_Type& A);

// ---- CIF files.  Code 0: single-crystal submission form; 1: powder
// submission form; 2: structural data only.  A file that cannot be written
// sets Err_XtalFile and leaves what was there before.
void Write_CIF_Template(const std::string& Filename, int Code, const std::string& DataBlock,
                        const TELK_Crystal_Metrics::Cell_Type& Cell,
                        const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG,
                        const TELK_Atoms::Atom_List_Type& A);
// "data_profile" with the loop of profile points; Block_Id 0 writes "?".
void Write_CIF_Powder_Profile(const std::string& Filename, int Block_Id);

}  // namespace TELK_Structure_Files
