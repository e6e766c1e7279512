// TELK_Magnetic_Database: the 1651 tabulated magnetic space groups (BNS and
// OG descriptions) loaded from Docs/magnetic_data.txt of the suite directory,
// their binary cache magnetic_data.bin, and reports and listings of one group.
//
// The tables are held per group: magnetic_groups[k-1] is group k of the file
// order, and each of its arrays has exactly the entries the group's counts
// give (operator i is entry i-1, Wyckoff site s entry s-1, position q of a
// site entry q-1).  A matrix is IMat3 indexed [row][col]; the nine values of
// a matrix in the files run column by column, except the OG-BNS
// transformation's, which run row by row (row i: the i-th BNS basis vector
// in OG terms).  The file is parsed once per program run: later loads of the
// same unchanged file copy the parsed image.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Database {

using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::IVec3;
using TELK_Crystallographic_Symmetry::RMat3;
using TELK_Crystallographic_Symmetry::Vec3;

inline constexpr int Magnetic_Group_Count = 1651;
inline constexpr int Max_Magnetic_Operators = 96;  // per group and description
inline constexpr int Max_Magnetic_Lattice = 6;     // lattice vectors per description
inline constexpr int Max_Wyckoff_Sites = 27;
inline constexpr int Max_Wyckoff_Positions = 96;   // per site

// One group of the database.  The counts serve both descriptions; the OG
// arrays and the OG-BNS transformation are filled for type 4 groups only.
struct Magnetic_Group_Entry {
  std::string bns_number;  // 12
  std::array<int, 2> bns_number_parts{};
  std::string bns_symbol;  // 14
  std::string og_number;   // 12
  std::array<int, 3> og_number_parts{};
  std::string og_symbol;   // 14
  int magnetic_type = 0;
  IMat3 og_bns_matrix{};
  IVec3 og_bns_origin{};
  int og_bns_den = 0;
  int operator_count = 0;
  int wyckoff_count = 0;
  std::vector<int> wyckoff_pos_count;  // per site
  std::vector<int> wyckoff_mult;       // per site
  std::string wyckoff_letter;          // one character per site

  int bns_lattice_count = 0;
  std::vector<IVec3> bns_lattice_vec;
  std::vector<int> bns_lattice_den;
  std::vector<int> bns_op_point;
  std::vector<IVec3> bns_op_trans;
  std::vector<int> bns_op_den;
  std::vector<int> bns_op_time;
  std::vector<std::vector<IVec3>> bns_wyckoff_trans;  // [site][position]
  std::vector<std::vector<int>> bns_wyckoff_den;
  std::vector<std::vector<IMat3>> bns_wyckoff_xyz;
  std::vector<std::vector<IMat3>> bns_wyckoff_mom;

  int og_lattice_count = 0;
  std::vector<IVec3> og_lattice_vec;
  std::vector<int> og_lattice_den;
  std::vector<int> og_op_point;
  std::vector<IVec3> og_op_trans;
  std::vector<int> og_op_den;
  std::vector<int> og_op_time;
  std::vector<std::vector<IVec3>> og_wyckoff_trans;
  std::vector<std::vector<int>> og_wyckoff_den;
  std::vector<std::vector<IMat3>> og_wyckoff_xyz;
  std::vector<std::vector<IMat3>> og_wyckoff_mom;

  bool operator==(const Magnetic_Group_Entry&) const = default;
};

// ---- Module state
extern bool magnetic_db_allocated;
extern bool err_magnetic_db;
extern std::string err_magnetic_db_mess;  // empty when cleared; at most 256 characters
extern std::string magnetic_db_dir;       // ZANDROVI as last read
extern std::string magnetic_db_file;      // path of magnetic_data.txt as last built
// Wyckoff positions written with their moment parts as mx,my,mz instead of
// u,v,w; false at start.
extern bool Mxmymz_Operators;

extern std::array<std::string, 48> point_symbol;  // 8
extern std::array<std::string, 48> point_xyz;     // 10
extern std::array<IMat3, 48> point_matrix;
extern std::array<std::string, 24> point_symbol_hex;
extern std::array<std::string, 24> point_xyz_hex;
extern std::array<IMat3, 24> point_matrix_hex;
// 1651 entries while allocated, empty otherwise.
extern std::vector<Magnetic_Group_Entry> magnetic_groups;

// ---- Tables and loader
void allocate_magnetic_tables();
void release_magnetic_tables();
// Locates $ZANDROVI/Docs/magnetic_data.txt and loads it; err_magnetic_db and
// err_magnetic_db_mess tell the outcome.  Every count, group number, point
// operator number and denominator is checked; a faulty file leaves the
// groups as they were and names the line.
void read_magnetic_data();
// The path of the database under a suite directory: "Docs" and the file name
// joined with the separator that ends dir, else with the one dir uses.
std::string magnetic_data_path(const std::string& dir);

// ---- Report of one group.  out_unit null: the screen layout on standard
// output; otherwise the file layout on that stream.  A change of setting is
// in force only when both setting_matrix and setting_origin are given, as
// Get_Transf reads "b,c,a;0,0,1/2" (the rows of the matrix are the new axes):
// direct, the transform from the standard setting to the new one; otherwise
// the one from the new setting back to the standard.
void write_magnetic_data(int group_num, std::ostream* out_unit = nullptr, const RMat3* setting_matrix = nullptr,
                         const Vec3* setting_origin = nullptr, bool direct = true,
                         const std::string& description = "BNS");

// ---- Listings of one group.  The binary records are framed as Fortran
// sequential unformatted records: a 4-byte little-endian length before and
// after each record.  A group index outside 1-1651 or tables not loaded
// write nothing and set err_magnetic_db.
void write_magnetic_group_txt(int k, std::ostream& out);
void write_magnetic_group_bin(int k, std::ostream& out);

// ---- Binary cache magnetic_data.bin in the current directory.  The writer
// replaces the file whole; the reader allocates the tables, checks every
// count and fills the tables only when the whole cache was read.  Failures
// set err_magnetic_db and err_magnetic_db_mess.
void write_magnetic_cache();
void read_magnetic_cache();

namespace detail {
// Tells the loader that the tables no longer hold the parsed file (the cache
// reader filled them).
void tables_changed();
}  // namespace detail

}  // namespace TELK_Magnetic_Database
