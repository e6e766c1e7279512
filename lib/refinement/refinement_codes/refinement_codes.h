// TELK_Refinement_Codes: the list of refinable parameters, the restraint
// arrays, the fix / vary / EQUAL / DFIX / AFIX / TFIX readers for atom lists,
// magnetic atoms and domains, molecules and molecular crystals, site
// constraints on positions, the non-atomic parameter list, the copy of the
// refinable vector back into the records, and the reports.
//
// Conventions of the interface:
// - A refinement code is a parameter number: 0 fixed, n (1..Refinable_Count)
//   entry n of the list, kept in the vectors below at index n-1.
// - The stores grow when a reader needs more room than was allocated;
//   Refinable_Capacity follows the size of the parameter vectors.
// - Routines never throw; the readers clear and set Err_RefCodes and
//   Err_RefCodes_Mess (empty when cleared, at most 150 characters).
// - Line numbers of a Line_List_Type count from 1; atom numbers likewise.
#pragma once

#include <array>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/molecules/mol_types/molecules.h"
#include "lib/symmetry/magnetic/magnetic_structure_record.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Refinement_Codes {

using TELK_Atoms::Atom_List_Type;
using TELK_Atoms::Atom_Type;
using TELK_Atoms::MAtom_List_Type;
using TELK_Atoms::MAtom_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using TELK_Crystallographic_Symmetry::Vec3;
using TELK_Magnetic_Symmetry::Magnetic_Domain_Set_Type;
using TELK_Magnetic_Symmetry::Magnetic_Structure_Type;
using TELK_Molecules::Molecular_Crystal_Type;
using TELK_Molecules::Molecule_Type;
using TELK_Structure_Files::Line_List_Type;
using IVec3 = std::array<int, 3>;

// ---- Error state
extern bool Err_RefCodes;
extern std::string Err_RefCodes_Mess;
void Init_Err_Refinement_Codes();

// ---- Refinable-parameter list
extern int Refinable_Count;
extern int Refinable_Capacity;
extern int Constraint_Count;
extern std::vector<float> Refinable_Values;
extern std::vector<std::string> Refinable_Names;  // 20
extern std::vector<std::array<float, 3>> Refinable_Bounds;  // lower, upper, step
extern std::vector<int> Refinable_Conditions;
extern std::vector<int> Refinable_Owners;
extern std::vector<float> Refinable_Shifts;
extern std::vector<float> Refinable_Sigmas;

// ---- Restraints
struct Restraint_Distance_Type {
  float Target = 0.0f;
  float Calculated = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 2> Atoms{};
  std::array<std::string, 1> Sym_Codes;  // 8 each
};
struct Restraint_Angle_Type {
  float Target = 0.0f;
  float Calculated = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 3> Atoms{};
  std::array<std::string, 2> Sym_Codes;
};
struct Restraint_Torsion_Type {
  float Target = 0.0f;
  float Calculated = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 4> Atoms{};
  std::array<std::string, 3> Sym_Codes;
};

// An empty array is an unallocated one; the filled part is 1..count.
extern std::vector<Restraint_Distance_Type> Distance_Restraints;
extern std::vector<Restraint_Angle_Type> Angle_Restraints;
extern std::vector<Restraint_Torsion_Type> Torsion_Restraints;
extern int Distance_Restraint_Count;
extern int Angle_Restraint_Count;
extern int Torsion_Restraint_Count;

// ---- Tables (table entry k, counted from 1, is element k-1)
extern const std::array<std::string, 21> Atom_Code_Names;
extern const std::array<std::string, 25> Magnetic_Code_Names;
extern const std::array<std::string, 8> Code_Options;
extern const std::array<std::string, 4> Magnetic_Code_Options;
extern const std::array<std::string, 87> NonAtomic_Code_Names;

// ---- Allocation and removal
void Allocate_Restraint_Arrays(const Line_List_Type& lines);
// One entry per line list in each count array (resized to the lists).
void Allocate_Restraint_Arrays_Range(std::span<const Line_List_Type> lists, std::vector<int>& distance_lines,
                                     std::vector<int>& angle_lines, std::vector<int>& torsion_lines);
void Allocate_Refinable_Parameters(int n);
// n outside 1..Refinable_Count changes nothing.
void Remove_Refinable_Parameter(int n);
void Remove_Domain_Parameter(int n, Magnetic_Domain_Set_Type& domains);

// ---- Atom lists
void Read_Refinement_Codes_File(const Line_List_Type& lines, int first, int last, Atom_List_Type& atoms,
                                const Space_Group_Type* spg = nullptr);
// Pieces begin at the option words "XYZ ", "OCC ", ... (any number of them).
void Split_Code_Options(const std::string& text, int& count, std::vector<std::string>& pieces);
void Read_Atom_Code_Names(int option, const std::string& mode, const std::string& text, Atom_List_Type& atoms,
                          const Space_Group_Type* spg = nullptr);
void Fix_Vary_Atom_Parameters(int option, const std::string& mode, int atom, int code_index, float lower,
                              float upper, float step, int condition, Atom_List_Type& atoms,
                              const Space_Group_Type* spg = nullptr);
// A number below 1 changes nothing.
void Remove_Atom_Parameter(int n, Atom_List_Type& atoms);
void Apply_Equal_Atoms(const std::string& text, Atom_List_Type& atoms);
void Read_Distance_Restraints(const std::string& text, const Atom_List_Type& atoms);
void Read_Angle_Restraints(const std::string& text, const Atom_List_Type& atoms);
void Read_Torsion_Restraints(const std::string& text, const Atom_List_Type& atoms);

// ---- Site constraints on a position
// Coordinates whose code is below 1 and whose multiplier exceeds 0.001 get
// the next numbers; then the ties of the site (the space common to the
// fixed spaces of the stabiliser's rotations) are applied: a coordinate is
// fixed, free, or tied to the first free one with its ratio.  The stabiliser
// is taken from the caller when order and ops are given (operator numbers
// from 1), else computed.
void Get_Position_Site_Constraints(const Vec3& x, const Space_Group_Type& spg, int& counter, IVec3& codes,
                                   Vec3& mult, const int* order = nullptr, std::span<const int> ops = {},
                                   std::span<const Vec3> translations = {}, std::ostream* lun = nullptr);

// ---- Magnetic atoms and domains
void Read_Magnetic_Refinement_Codes_File(const Line_List_Type& lines, int first, int last, MAtom_List_Type& atoms,
                                         Magnetic_Domain_Set_Type& domains);
void Split_Magnetic_Code_Options(const std::string& text, int& count, std::vector<std::string>& pieces);
void Read_Domain_Population_Labels(int option, const std::string& mode, const std::string& text,
                                   Magnetic_Domain_Set_Type& domains);
// domain and component count from 1.
void Fix_Vary_Domain_Population(int option, const std::string& mode, int domain, int component, float lower,
                                float upper, float step, int condition, Magnetic_Domain_Set_Type& domains);
void Apply_Equal_Domains(const std::string& text, Magnetic_Domain_Set_Type& domains);
void Read_Magnetic_Atom_Code_Names(int option, const std::string& mode, const std::string& text,
                                   MAtom_List_Type& atoms);
void Fix_Vary_Magnetic_Atom_Parameters(int option, const std::string& mode, int atom, int code_index,
                                       float lower, float upper, float step, int condition,
                                       MAtom_List_Type& atoms);
void Remove_Magnetic_Atom_Parameter(int n, MAtom_List_Type& atoms);
void Apply_Equal_Magnetic_Atoms(const std::string& text, MAtom_List_Type& atoms);

// ---- Molecules and molecular crystals
// Atoms of a crystal are numbered free atoms first, then the atoms of
// molecule 1, 2, ...; a molecule number -1 means none, 0 every molecule.
void Delete_Molcrys_Refinable(int n, Molecular_Crystal_Type& crystal);
void Set_Molcrys_Refinement_Codes(int option, const std::string& mode, int atom, int code_index, float lower,
                                  float upper, float step, int condition, Molecular_Crystal_Type& crystal,
                                  int molecule);
void Read_Molecular_Refinement_Codes_File(const Line_List_Type& lines, int first, int last,
                                          Molecular_Crystal_Type& crystal);
void Read_Molecular_Code_Names(int option, const std::string& mode, const std::string& text,
                               Molecular_Crystal_Type& crystal, int selector);
void Read_Molcrys_Equal_Line(const std::string& text, Molecular_Crystal_Type& crystal);

// A molecule alone: atom numbers count within the molecule.
void Delete_Molecule_Refinable(int n, Molecule_Type& molecule);
void Set_Molecule_Refinement_Codes(int option, const std::string& mode, int atom, int code_index, float lower,
                                   float upper, float step, int condition, Molecule_Type& molecule,
                                   const Space_Group_Type* spg = nullptr);
void Read_Molecule_Code_Field(int option, const std::string& mode, const std::string& field,
                              Molecule_Type& molecule, const Space_Group_Type* spg = nullptr);
void Read_Molecule_Refinement_Codes(const Line_List_Type& lines, int first, int last, Molecule_Type& molecule,
                                    const Space_Group_Type* spg = nullptr);
void Apply_Equal_Molecule(const std::string& text, Molecule_Type& molecule);

// ---- Non-atomic parameters
struct NonAtomic_Parameter_Type {
  float Value = 0.0f;
  float Sigma = 0.0f;
  int Code = 0;
  float Multiplier = 0.0f;
  std::string Name;  // 20
};
struct NonAtomic_Parameter_List_Type {
  int NPar = 0;
  std::vector<NonAtomic_Parameter_Type> Par;
};

// i counts from 1.
void Add_NonAtomic_Refinable(int i, float lower, float upper, float step, int condition,
                             NonAtomic_Parameter_List_Type& list);
void Assign_NonAtomic_Code(int i, bool is_new, float lower, float upper, float step, int condition,
                           NonAtomic_Parameter_List_Type& list);
void Delete_NonAtomic_Refinable(int n, NonAtomic_Parameter_List_Type& list);
// key "gfix" or "gvar"; number 1..99 or 0 for none.
void Set_NonAtomic_Refinement_Codes(int code, const std::string& key, const std::string& name, float lower,
                                    float upper, float step, int condition, NonAtomic_Parameter_List_Type& list,
                                    const std::string* system = nullptr, int number = 0);
void Read_Global_Refinement_Codes(const Line_List_Type& lines, int first, int last,
                                  NonAtomic_Parameter_List_Type& list, const std::string* system = nullptr,
                                  int number = 0);
void Split_NonAtomic_Fields(const std::string& text, int& count, std::vector<std::string>& fields);
void Read_NonAtomic_Code_Field(int code, const std::string& key, const std::string& field,
                               const std::string& label, NonAtomic_Parameter_List_Type& list,
                               const std::string* system = nullptr, int number = 0);

// ---- Refinable vector back into the records
// mode: first character "v"/"V" values, "s"/"S" (default) shifts, any other
// leaves the values.
void Set_Atoms_From_Refinable_Vector(Atom_List_Type& atoms, const std::string& mode = "s");
void Set_Molcrys_From_Refinable_Vector(Molecular_Crystal_Type& crystal, const std::string& mode = "s");
void Set_Molecule_From_Refinable_Vector(Molecule_Type& molecule, const std::string& mode = "s");
void Set_NonAtomic_From_Refinable_Vector(NonAtomic_Parameter_List_Type& list, const std::string& mode = "s");
// Only set Num_K of each atom is visited; Coef_Frame "Spherical_Frame"
// sends the Fourier components to the spherical arrays.
void Set_MAtoms_From_Refinable_Vector(MAtom_List_Type& atoms, const std::string& mode,
                                      const Magnetic_Structure_Type& model, Magnetic_Domain_Set_Type& domains);
inline void Set_MAtoms_From_Refinable_Vector(MAtom_List_Type& atoms, const Magnetic_Structure_Type& model,
                                             Magnetic_Domain_Set_Type& domains) {
  Set_MAtoms_From_Refinable_Vector(atoms, "s", model, domains);
}

// ---- Reports (standard output when no stream is given).  Fields whose
// code lies outside 1..Refinable_Count, and restraints whose atoms or
// operators are not in the records, are left out.
void Write_NonAtomic_Refinable_Parameters(const NonAtomic_Parameter_List_Type& list, std::ostream& lun = std::cout);
void Write_Refinable_Parameter_List(std::ostream& lun = std::cout);
// Restraints of zero sigma have no row and no cost term.
void Write_Restraints_Report(const Atom_List_Type& atoms, std::ostream& lun = std::cout);
void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg,
                                std::ostream& lun = std::cout);
void Write_Refinable_Parameters_Molcrys(const Molecular_Crystal_Type& crystal, std::ostream& lun = std::cout);
void Write_Refinable_Parameters_Molec(const Molecule_Type& molecule, std::ostream& lun = std::cout);
void Write_Refinable_Parameters_Magnetic(const MAtom_List_Type& atoms, const Magnetic_Domain_Set_Type& domains,
                                         const Magnetic_Structure_Type& model, std::ostream& lun = std::cout);

// ---- Clearing: every record given has its codes and multipliers set to 0.
void Init_Refinement_Codes(Atom_List_Type* atoms = nullptr, MAtom_List_Type* matoms = nullptr,
                           Magnetic_Domain_Set_Type* domains = nullptr, Molecular_Crystal_Type* crystal = nullptr,
                           Molecule_Type* molecule = nullptr, NonAtomic_Parameter_List_Type* list = nullptr);

// ---- The same data and routines under their other names
inline void Init_Err_RefCodes() { Init_Err_Refinement_Codes(); }
inline std::vector<int>& Refinable_Atom_Index = Refinable_Owners;
inline const std::array<std::string, 21>& Atomic_Code_Names = Atom_Code_Names;
inline const std::array<std::string, 87>& NonAtomic_Parameter_Names = NonAtomic_Code_Names;
using Distance_Restraint_Type = Restraint_Distance_Type;
using Angle_Restraint_Type = Restraint_Angle_Type;
using Torsion_Restraint_Type = Restraint_Torsion_Type;
inline void Split_Option_Fields(const std::string& text, int& count, std::vector<std::string>& fields) {
  Split_Code_Options(text, count, fields);
}
inline void Fix_Vary_Molecular_Parameters(int option, const std::string& mode, int atom, int code_index, float lower,
                                          float upper, float step, int condition, Molecular_Crystal_Type& crystal,
                                          int selector) {
  Set_Molcrys_Refinement_Codes(option, mode, atom, code_index, lower, upper, step, condition, crystal, selector);
}
inline void Apply_Equal_Molecular_Crystal(const std::string& text, Molecular_Crystal_Type& crystal) {
  Read_Molcrys_Equal_Line(text, crystal);
}
inline void Remove_Molecule_Parameter(int n, Molecule_Type& molecule) { Delete_Molecule_Refinable(n, molecule); }

}  // namespace TELK_Refinement_Codes
