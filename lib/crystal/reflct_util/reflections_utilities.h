// TELK_Reflections_Utilities: reflection records and lists, operations on
// single reflections, the asymmetric unit of reciprocal space, reflection
// generation, reflection conditions of a space group, reflection reports and
// the reflections of magnetic space groups.
//
// Reflections transform as row vectors: the image of h under an operator is
// h Rot.  Arithmetic is single precision; real indices and phases compare
// within 0.0002.  Arrays provided by the caller are spans whose size is the
// capacity; growable outputs are std::vector.  Reports write to a
// std::ostream; an optional unit is a pointer (nullptr for the default).
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Reflections_Utilities {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using TELK_Crystallographic_Symmetry::Sym_Oper_Type;
using TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type;
using IVec3 = std::array<int, 3>;
using Vec3 = std::array<float, 3>;

// ---- Records ----------------------------------------------------------------
struct Reflect_Type {
  IVec3 H{};
  int Mult = 0;
  float S = 0.0f;
  int Contribution = 0;  // 0 nuclear, 1 magnetic, 2 both (magnetic generator only)
};

struct Reflection_Type {
  IVec3 H{};
  int Mult = 0;
  float Fobs = 0.0f;
  float Fc = 0.0f;
  float SFobs = 0.0f;
  float S = 0.0f;
  float Free_1 = 0.0f;
  float Phase = 0.0f;
  float F_Real = 0.0f;
  float F_Imag = 0.0f;
  float Free_2 = 0.0f;
  float Free_3 = 0.0f;
};

struct Reflection_List_Type {
  int NRef = 0;
  std::vector<Reflection_Type> Ref;  // element 0 is reflection 1
};

// ---- Module error state ---------------------------------------------------------
extern bool Refl_Err_Flag;
extern std::string Refl_Err_Text;  // empty when cleared; at most 150 characters
void Init_Err_Refl();

// Largest work store of the generators (reflections); a run that needs more
// sets the error state and keeps what it has.
inline constexpr long long Max_Work_Reflections = 20000000;

void Init_RefList(Reflection_List_Type& List, std::optional<int> N = std::nullopt);

// ---- Single reflections ---------------------------------------------------------
float Hs_I(const IVec3& h, const Cell_Type& Cell);
float Hs_R(const Vec3& h, const Cell_Type& Cell);
IVec3 Hr_I(const IVec3& h, const Sym_Oper_Type& Op);
Vec3 Hr_R(const Vec3& h, const Sym_Oper_Type& Op);
bool Hkl_EqualI(const IVec3& h, const IVec3& k);
bool Hkl_EqualR(const Vec3& h, const Vec3& k);
bool Hkl_EquivI(const IVec3& h, const IVec3& k, const Space_Group_Type& Spacegroup,
                std::optional<bool> Friedel = std::nullopt);
bool Hkl_EquivR(const Vec3& h, const Vec3& k, const Space_Group_Type& Spacegroup,
                std::optional<bool> Friedel = std::nullopt);
// Friedel true or a centric group: twice the number of classes {v, -v} among
// the images; Friedel false in an acentric group: the number of distinct images.
int Hkl_MultI(const IVec3& h, const Space_Group_Type& Spacegroup, bool Friedel);
int Hkl_MultR(const Vec3& h, const Space_Group_Type& Spacegroup, bool Friedel);
bool Hkl_AbsentI(const IVec3& h, const Space_Group_Type& Spacegroup);
bool Hkl_AbsentR(const Vec3& h, const Space_Group_Type& Spacegroup);
// Absent when h.t is not an integer for one of the centring vectors 2 to n
// (latc[j-1] is vector j; the count is cut to the size of latc).
bool Hkl_Lat_Absent(const IVec3& h, std::span<const Vec3> Latc, int n);
void Hkl_Rpi(const IVec3& h, float Phase, const Sym_Oper_Type& Op, IVec3& k, float& Phasen);
void Hkl_Rpr(const Vec3& h, float Phase, const Sym_Oper_Type& Op, Vec3& k, float& Phasen);
// The zero triple gives the zero vector.
Vec3 Unit_Cart_HklI(const IVec3& h, const Cell_Type& Cell);
Vec3 Unit_Cart_HklR(const Vec3& h, const Cell_Type& Cell);
// The list must hold 2 x NumOps triples; a shorter one is filled up to its size.
void Hkl_Equiv_ListI(const IVec3& h, const Space_Group_Type& Spacegroup, bool Friedel, int& Mul,
                     std::span<IVec3> Hlist);
void Hkl_Equiv_ListR(const Vec3& h, const Space_Group_Type& Spacegroup, bool Friedel, int& Mul,
                     std::span<Vec3> Hlist);
int Get_MaxNumRef(float SinTLMax, float VolCell, std::optional<float> SinTLMin = std::nullopt,
                  std::optional<int> Mult = std::nullopt);

// ---- Asymmetric unit of reciprocal space ------------------------------------------
IVec3 Asu_Hkl(const IVec3& h, const Space_Group_Type& Spacegroup);
IVec3 Asu_Hkl_Triclinic(const IVec3& h);
IVec3 Asu_Hkl_Monoclinic(const IVec3& h, const std::optional<std::string>& Axis = std::nullopt);
IVec3 Asu_Hkl_Orthorhombic(const IVec3& h);
IVec3 Asu_Hkl_Tetragonal(const IVec3& h, const std::string& Laue);
IVec3 Asu_Hkl_Trigonal(const IVec3& h, const std::string& Laue);
IVec3 Asu_Hkl_Hexagonal(const IVec3& h, const std::string& Laue);
IVec3 Asu_Hkl_Cubic(const IVec3& h, const std::string& Laue);
IVec3 Get_Hequiv_Asu(const IVec3& h, const Space_Group_Type& Spacegroup);

// ---- Reflection generation -----------------------------------------------------
void Hkl_Gen(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel, float Value1,
             float Value2, int& Num_Ref, std::span<Reflect_Type> Reflex);
void Hkl_Uni_Reflect(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel,
                     float Value1, float Value2, const std::string& Code, int& Num_Ref,
                     std::span<Reflect_Type> Reflex, std::optional<bool> No_Order = std::nullopt);
void Hkl_Uni_Reflection(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel,
                        float Value1, float Value2, const std::string& Code, int& Num_Ref,
                        std::span<Reflection_Type> Reflex, std::optional<bool> No_Order = std::nullopt);
void Hkl_Uni_Refllist(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel,
                      float Value1, float Value2, const std::string& Code, int MaxRef,
                      Reflection_List_Type& Reflex, std::optional<bool> No_Order = std::nullopt);
// Limits: Hlim[i][0] minimum and Hlim[i][1] maximum of index i (h, k, l).
using Index_Limits = std::array<std::array<int, 2>, 3>;
void Hkl_Gen_Sxtal_Reflection(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, float Stlmin,
                              float Stlmax, int& Num_Ref, std::span<Reflect_Type> Reflex,
                              std::optional<IVec3> Ord = std::nullopt,
                              std::optional<Index_Limits> Hlim = std::nullopt);
void Hkl_Gen_Sxtal_List(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, float Stlmin,
                        float Stlmax, int& Num_Ref, Reflection_List_Type& Reflex,
                        std::optional<IVec3> Ord = std::nullopt, std::optional<Index_Limits> Hlim = std::nullopt);

// ---- Reflection conditions -------------------------------------------------------
extern std::array<std::string, 58> Ref_Cond;  // 80 characters each once filled
extern bool Ref_Cond_Loaded;
void Init_Ref_Cond();
void Integral_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit = nullptr);
void Glide_Planes_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit = nullptr);
void Screw_Axis_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit = nullptr);
void Search_Extinctions_Iunit(const Space_Group_Type& SpaceGroup, std::ostream& Iunit);
// Lines are delivered without trailing blanks, cut to Line_Length characters;
// the report stops at the size of Lines.
void Search_Extinctions_File(const Space_Group_Type& SpaceGroup, int& Nlines, std::span<std::string> Lines,
                             int Line_Length = 132);

// ---- Reports ------------------------------------------------------------------------
// nullptr writes to standard output.
void Write_Asu(const Space_Group_Type& SpaceGroup, std::ostream* Iunit = nullptr);
void Write_RefList_Info(const Reflection_List_Type& RefList, std::ostream* Iunit = nullptr,
                        const std::optional<std::string>& Mode = std::nullopt);

// ---- Magnetic space groups ---------------------------------------------------------
bool Hkl_Absent_Sh(const IVec3& h, const Magnetic_Space_Group_Type& Shubg);
bool Hkl_Equiv_Sh(const IVec3& h, const IVec3& k, const Magnetic_Space_Group_Type& Shubg);
int Hkl_Mult_Sh(const IVec3& h, const Magnetic_Space_Group_Type& Shubg);
bool MHkl_Absent(const IVec3& h, const Magnetic_Space_Group_Type& Shubg);
void Hkl_Gen_Shub(const Cell_Type& Crystalcell, const Magnetic_Space_Group_Type& Shubg, float Smax, int& Num_Ref,
                  std::vector<Reflect_Type>& Reflex);

}  // namespace TELK_Reflections_Utilities
