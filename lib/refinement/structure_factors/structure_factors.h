// TELK_Structure_Factors: scattering tables for X-rays, electrons and
// neutrons and structure factors of reflection lists and single reflections.
//
// Conventions of this header:
// - Work tables are module state, single precision, first extent fastest:
//   element (j, i) of a natoms x nref table is index j + natoms * i (0-based).
// - The operator sums run over the reduced set of the group; for a group
//   whose centre lies off the origin (Centred 0) they also run over the
//   operators combined with the centre (the next Num_Ops of SymOp), and for a
//   centre at the origin (Centred 2) the factor 2 lives in the tables.
// - Radiation codes: leading blanks removed, the first three characters upper
//   cased: "XRA", "ELE", "NUC" or "NEU" (both neutrons); absent is "XRA";
//   anything else is an error.
// - Atom numbers in lists and reflection numbers are 1-based as callers give
//   them.  An atom's species in a Species_Factors_Type is its Aux_Index[0].
// - A routine that fails sets SF_Error and SF_Error_Mess (at most 150
//   characters), leaves the caller's records unchanged and returns.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Structure_Factors {

using TELK_Atoms::Atom_List_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using TELK_Reflections_Utilities::Reflection_List_Type;
using IVec3 = std::array<int, 3>;
using Opt_Text = std::optional<std::string>;

// ---- Module state ---------------------------------------------------------------
extern bool SF_Tables_Ready;
extern bool SF_Error;
extern std::string SF_Error_Mess;

extern std::vector<float> AF0;   // (natoms, nref)
extern std::vector<float> AFP;   // (natoms)
extern std::vector<float> AFPP;  // (natoms)
extern std::vector<IVec3> HR;    // (nops, nref)
extern std::vector<float> HTR;   // (nops, nref)
extern std::vector<float> Occ_DW;  // (natoms, nref)
extern std::vector<float> Aj;      // (natoms, nref)
extern std::vector<float> Bj;      // (natoms, nref)

extern std::string Current_Radiation;  // "XRA" until the first Set_Scattering_Factors
extern int Nspecies;
extern std::vector<std::array<float, 4>> Species_A;
extern std::vector<std::array<float, 4>> Species_B;
extern std::vector<float> Species_C;
extern std::vector<float> Species_Z;
extern std::vector<int> Atom_Species;  // 1-based species number of each atom

// ---- Work tables ----------------------------------------------------------------
void Init_Structure_Factors(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                            const Space_Group_Type& Grp, const Opt_Text& Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt, std::ostream* Lun = nullptr);
void Init_Tables_And_Thermal(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                             const Space_Group_Type& Grp, const Opt_Text& Mode = std::nullopt,
                             std::optional<float> Lambda = std::nullopt, std::ostream* Lun = nullptr);
void Fill_Index_Tables(const Reflection_List_Type& Reflex, const Space_Group_Type& Grp);
void Fill_Thermal_Table(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm);
void Fill_Geometric_Sums(int Nref, const Atom_List_Type& Atm, const Space_Group_Type& Grp);

// ---- Scattering tables ------------------------------------------------------------
void Set_Scattering_Factors(const Atom_List_Type& Atm, const Opt_Text& Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt, std::ostream* Lun = nullptr);
void Create_Reflection_Tables(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                              const Space_Group_Type& SpG, const Opt_Text& Mode = std::nullopt,
                              std::optional<float> Lambda = std::nullopt, std::ostream* Lun = nullptr);
void Set_Xray_Tables(const Atom_List_Type& Atm, std::optional<float> Lambda, bool Electron,
                     std::ostream* Lun);
void Fill_Fermi_Lengths(const Atom_List_Type& Atm, std::ostream* Lun);
void Fill_AF0_Xray(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                   std::optional<float> Lambda, std::ostream* Lun);
void Fill_AF0_Electrons(const Reflection_List_Type& Reflex, const Atom_List_Type& Atm, std::ostream* Lun);

// ---- Reflection lists ---------------------------------------------------------------
void Calc_Structure_Factors(const Atom_List_Type& Atm, const Space_Group_Type& Grp,
                            Reflection_List_Type& Reflex, const Opt_Text& Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt);
// List holds 1-based atom numbers; the first N are used.
void Update_Structure_Factors(Reflection_List_Type& Reflex, const Atom_List_Type& Atm,
                              const Space_Group_Type& Grp, std::span<const int> List, int N,
                              const Opt_Text& Partial = std::nullopt, const Opt_Text& Mode = std::nullopt);
void Sum_StrFactors_Xray(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, int Centred);
void Sum_StrFactors_Neutron(Reflection_List_Type& Reflex, const Atom_List_Type& Atm, int Centred);
void Write_Structure_Factors(std::ostream& Lun, const Reflection_List_Type& Reflex,
                             const Opt_Text& Mode = std::nullopt);

// ---- Additional scattering factors ------------------------------------------------------
struct Species_Factors_Type {
  int Species_Count = 0;
  std::vector<std::string> Code;  // 6 characters, blank-padded
  std::vector<float> Br;          // 10^-12 cm
  std::vector<float> Bi;
  std::vector<float> Dfp;
  std::vector<float> Dfpp;
  std::vector<TELK_Scattering_Chemical_Tables::Xray_Form_Type> Xray_Coef;
};

inline constexpr int Max_Additional_Factors = 20;

void Allocate_Species_Factors(int N, Species_Factors_Type& Record);
void Read_Additional_Factors(const TELK_Structure_Files::Line_List_Type& Lines, Species_Factors_Type& Add,
                             bool& Ok, std::string& Mess);
float Xray_Form_Value(float S, const std::array<float, 4>& A, const std::array<float, 4>& B, float C);

// Species of a structure from the tables; an element without a Fermi length
// is refused (Ok false, Mess); Lun receives the listing.
void Build_Species_Factors(Atom_List_Type& Atm, Species_Factors_Type& Scf, bool& Ok, std::string& Mess,
                           std::optional<float> Lambda = std::nullopt, std::ostream* Lun = nullptr,
                           const Species_Factors_Type* Add = nullptr);

// ---- One reflection ----------------------------------------------------------------------
// Mode "P" powder form (Friedel mean), anything else single crystal.  Rad
// "N", "X" or "E".  Sn is s^2.  Deriv, when given, receives d|F|^2/dp added
// at each parameter's code (1-based), with the sign of its multiplier.
void Calc_Reflection_StrFactor(char Mode, char Rad, const IVec3& H, float Sn, const Atom_List_Type& Atm,
                               const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv = {},
                               std::complex<float>* Fc = nullptr);
void Calc_Listed_StrFactor(char Mode, char Rad, int I, float Sn, const Atom_List_Type& Atm,
                           const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv = {},
                           std::complex<float>* Fc = nullptr);
void Calc_Species_StrFactors(const std::array<float, 3>& H, float Sn, const Atom_List_Type& Atm,
                             const Space_Group_Type& Grp, const Species_Factors_Type& Scf,
                             std::complex<float>& FN, std::complex<float>& FX, std::complex<float>& FE);

}  // namespace TELK_Structure_Factors
