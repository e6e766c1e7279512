// Part of TELK_Crystallographic_Symmetry (included by crystallographic_symmetry.h):
// reports of space groups and magnetic groups, binary storage of the record,
// subgroups and the multiplication table, changes of setting and similarity
// transformations.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Magnetic_Symmetry {
struct Magnetic_Space_Group_Type;
}

namespace TELK_Crystallographic_Symmetry {

// ---------------------------------------------------------------------------
// Reports.  A null unit is the standard output.
// ---------------------------------------------------------------------------
// Full stands for the presence of the optional argument.
void Write_SpaceGroup(const Space_Group_Type& SpaceGroup, std::ostream* Unit = nullptr, bool Full = false);
void Write_Wyckoff(const Wyckoff_Block_Type& Wyckoff_Block, const std::string& Symbol, std::ostream* Unit = nullptr,
                   bool Sorted = false);

// All_Ops: list every operator rather than the reduced set.
void Write_Magnetic_Space_Group(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& SpG,
                                std::ostream* Unit = nullptr, bool All_Ops = false);
void Write_Sym(std::ostream& Unit, int Indx, const IMat3& Sym, const Vec3& Tt, float Phas, bool Magnetic);

// ---------------------------------------------------------------------------
// Non-conventional settings
// ---------------------------------------------------------------------------
struct NS_Sym_Oper_Type {
  RMat3 Rot{};
  Vec3 Tr{};
};

struct NS_Space_Group_Type {
  int Spg_Num = 0;
  std::string HM_Symbol;       // 20
  std::string Hall_Symbol;     // 16
  std::string GHall_Symbol;    // 90
  std::string Crystal_Sys;     // 12
  std::string Laue_Class;      // 5
  std::string Point_Group;     // 5
  std::string Setting_Choice;  // 5
  std::string Setting_Info;    // 90
  std::string Lattice_Letter;  // 1
  std::string Lattice_Symbol;  // 2
  int Num_Lat = 1;
  std::vector<Vec3> Latt_trans;
  std::string Bravais;         // 51
  std::string Centre_Text;     // 80
  int Centred = 0;
  Vec3 Centre_Coord{};
  int Num_Ops = 0;
  int General_Multip = 0;
  int Num_Generators = 0;
  std::vector<NS_Sym_Oper_Type> SymOp;
  std::vector<std::string> SymopSymb;  // 50 each
};

// Description of the change of basis and origin, cut at Len characters.
// Matkind "IT"/"it": the columns of Mat are the new basis vectors; otherwise
// its rows are.
void Get_Setting_Info(const RMat3& Mat, const Vec3& Orig, std::string& Setstring, const std::string& Matkind = "",
                      int Len = 180);
void Setting_Change_NonConv(const RMat3& Mat, const Vec3& Orig, const Space_Group_Type& SpG,
                            NS_Space_Group_Type& Spgn, const std::string& Matkind = "");

// ---------------------------------------------------------------------------
// Binary storage and copy.  The streams are opened in binary mode by the
// caller and positioned at the symmetry section.
// ---------------------------------------------------------------------------
void Write_Bin_SpaceGroup(const Space_Group_Type& SpaceGroup, std::ostream& Unit);
// Counts that cannot belong to a record (negative, more than the record can
// hold, more than the stream has left) give Ok false, the error state set,
// and the default record.
void Read_Bin_SpaceGroup(Space_Group_Type& SpaceGroup, std::istream& Unit, bool& Ok);
void Copy_NS_SpG_to_SpG(const NS_Space_Group_Type& SpgN, Space_Group_Type& Spg);

// ---------------------------------------------------------------------------
// Subgroups and multiplication table
// ---------------------------------------------------------------------------
// SubG.size() is the most subgroups returned.  Point (when given) is resized
// to General_Multip rows and SubG.size() columns: (k, s) true when operator
// k+1 of the group belongs to subgroup s+1.
void Get_T_Subgroups(const Space_Group_Type& SpG, std::span<Space_Group_Type> SubG, int& nsg,
                     TELK_Math_General::Matrix<int>* Point = nullptr);
// Table is resized to n x n: Table(j, i) (0-based) is the number (from 1) of
// the operator equal to operator j+1 applied after operator i+1.
void Set_Spg_Mult_Table(const Space_Group_Type& SpG, TELK_Math_General::Matrix<int>& Table, bool Complete = false);

// ---------------------------------------------------------------------------
// Setting changes between tabulated conventions ("IT", "ML", "KO", "BC", "ZA")
// ---------------------------------------------------------------------------
// A tabulated transformation that is not unimodular is refused.
void Setting_Change_Conv(const std::string& Conv1, const std::string& Conv2, Space_Group_Type& SpG,
                         std::string& Xyz1, std::string& Xyz2);

// ---------------------------------------------------------------------------
// Similarity transformations
// ---------------------------------------------------------------------------
void Similar_Transf_SG(const RMat3& Mat, const Vec3& Orig, const Space_Group_Type& SpG, Space_Group_Type& Spgn,
                       const std::string& Matkind = "", const std::optional<std::string>& Fix_Lat = std::nullopt);

}  // namespace TELK_Crystallographic_Symmetry
