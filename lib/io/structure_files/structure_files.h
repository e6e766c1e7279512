// TELK_Structure_Files: line lists and the readers of structure files (CIF
// items and structures, the library's .tkr keyword files, SHELX .ins/.res
// files, control-file phases) working on lines already held in memory.
//
// Lines are numbered from 1, as in the files; a range n_ini..n_end is
// inclusive and never read past the end of the array.  Lines are kept whole
// (not cut at 256 characters); every comparison ignores trailing blanks.
// Failures set Err_XtalFile and Err_XtalFile_Mess; nothing throws.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/molecules/mol_types/molecules.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Structure_Files {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using Lines = std::span<const std::string>;

// ---- Module error state and line lists
extern bool Err_XtalFile;
extern std::string Err_XtalFile_Mess;  // empty when cleared; at most 150 characters

void Init_Err_XtalFile();

struct Line_List_Type {
  int nlines = 0;
  std::vector<std::string> line;  // line[0] is line 1 of the file
};

void File_To_Line_List(const std::string& filename, Line_List_Type& F);
// Removes the first word of line; cell (a b c alpha beta gamma) written only on success.
void Read_Cell_Line(std::string& line, std::array<float, 6>& cell);

// ---- CIF items.  n_ini moves to the line where the item was found.
void Read_CIF_Cell(Lines lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* std = nullptr);
void Read_CIF_Chemical_Name(Lines lines, int& n_ini, int n_end, std::string& name);
// At most min(15, elem_type.size()) elements; counts stored when n_elem_type is not empty.
void Read_CIF_Formula(Lines lines, int& n_ini, int n_end, int& n_elem, std::span<std::string> elem_type,
                      std::span<float> n_elem_type = {});
void Read_CIF_Hall(Lines lines, int& n_ini, int n_end, std::string& spgr_hall);
void Read_CIF_HM(Lines lines, int& n_ini, int n_end, std::string& spgr_hm);
void Read_CIF_Wavelength(Lines lines, int& n_ini, int n_end, float& lambda);
void Read_CIF_Pressure(Lines lines, int& n_ini, int n_end, float& p, float& dp);
void Read_CIF_Temperature(Lines lines, int& n_ini, int n_end, float& t, float& dt);
// The operator list grows with the operators found.
void Read_CIF_Symm(Lines lines, int& n_ini, int n_end, int& n_oper, std::vector<std::string>& oper_symm);
void Read_CIF_Title(Lines lines, int& n_ini, int n_end, std::string& title);
void Read_CIF_Z(Lines lines, int& n_ini, int n_end, int& z);

// ---- CIF structures
// The atom-site loop (and the anisotropic loop after it) from n_ini on.
void Read_CIF_Atoms(Lines lines, int& n_ini, int n_end, int& n_atom, TELK_Atoms::Atom_List_Type& atm_list);
// Data block `phase` (from 1) into cell, group and atoms; occupancies scaled
// by multiplicity, displacement parameters as B and betas.
void Read_CIF_Structure(Lines lines, int nlines, TELK_Crystal_Metrics::Cell_Type& cell,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atm_list,
                        const std::string& frame = "A", int phase = 1);

// ---- Library input files (.tkr): value readers
void Read_TKR_Cell_Params(Lines lines, int n_ini, int n_end, std::array<float, 6>& cell);
void Read_TKR_Cell(Lines lines, int n_ini, int n_end, TELK_Crystal_Metrics::Cell_Type& cell,
                   const std::string& frame = "A");
void Read_TKR_Wave(Lines lines, int n_ini, int n_end, float& lambda1, float& lambda2, float& ratio);
void Read_TKR_Stl_Range(Lines lines, int n_ini, int n_end, float& stl_min, float& stl_max);
void Read_TKR_SpG_Symbol(Lines lines, int n_ini, int n_end, std::string& symbol, bool subgroup = false);
void Read_TKR_Transf(Lines lines, int n_ini, int n_end, Mat3& matrix, Vec3& origin);

// ---- Library input files (.tkr): atoms
// line loses the words read.
void Read_TKR_Atom(std::string& line, TELK_Atoms::Atom_Type& atom);
void Read_TKR_Aniso(std::string& line, TELK_Atoms::Atom_Type& atom, const std::string& u_type);
// Atom lines (from column 1) of the range; the list grows to the atoms stored.
void Read_TKR_Atoms(Lines lines, int n_ini, int n_end, TELK_Atoms::Atom_List_Type& atom_list);
// Labels and positions of the atom lines; the list grows to the points stored.
void Read_TKR_Points(Lines lines, int n_ini, int n_end, TELK_Geometry_Calc::Position_List_Type& positions);

// ---- Library input files (.tkr): structure and job information
struct Range_Type {
  float minv = 0.0f;
  float maxv = 0.0f;
};

struct Job_Info_Type {
  std::string Title = " General Job: Telkora";  // 120
  int Phase_Count = 0;
  int Pattern_Count = 0;
  int Command_Count = 0;
  std::vector<std::string> Pattern_Kind;   // 16 each
  std::vector<std::string> Phase_Names;    // 128 each
  std::vector<std::string> Command_Lines;  // 128 each
  std::vector<Range_Type> Stl_Range;
  std::vector<Range_Type> Q_Range;
  std::vector<Range_Type> D_Range;
  std::vector<Range_Type> Two_Theta_Range;
  std::vector<Range_Type> Energy_Range;
  std::vector<Range_Type> Tof_Range;
  std::vector<Range_Type> Wavelengths;
  std::vector<float> Wavelength_Ratio;
  std::vector<float> Dtt1;
  std::vector<float> Dtt2;
};

// Phase `phase` (from 1) of a .tkr file; job_info (when given) is replaced.
void Read_TKR_Structure(Lines lines, int nlines, TELK_Crystal_Metrics::Cell_Type& cell,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                        const std::string& frame = "A", int phase = 1, Job_Info_Type* job_info = nullptr);
void Read_TKR_Job_Info(Lines lines, int n_ini, int n_end, Job_Info_Type& job_info);

// ---- SHELX item readers.  n_ini moves to the line of the keyword found.
void Read_SHX_Titl(Lines lines, int& n_ini, int n_end, std::string& title);
void Read_SHX_Cell(Lines lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* std = nullptr, float* wavelength = nullptr, int* z = nullptr);
// species grows to the SFAC words; counts (when given) get up to 15 UNIT numbers.
void Read_SHX_Cont(Lines lines, int& n_ini, int n_end, int& n_species, std::vector<std::string>& species,
                   std::array<float, 15>* counts = nullptr);
// fvar: 15 entries, or as many as the FVAR line has numbers.
void Read_SHX_Fvar(Lines lines, int& n_ini, int n_end, int& n_fvar, std::vector<float>& fvar);
void Read_SHX_Latt(Lines lines, int& n_ini, int n_end, int& latt);
void Read_SHX_Symm(Lines lines, int& n_ini, int n_end, int& n_oper, std::vector<std::string>& oper);
// Occupancy of a SHELX site-occupation code with free variables fvar[0..n_fvar-1].
float Decode_SHX_Occupancy(float code, int n_fvar, std::span<const float> fvar);

// Warnings of the SHELX atom reader (cleared by it): lines it rejected and
// occupancy codes it decoded without a free variable.
extern bool Warn_XtalFile;
extern std::vector<std::string> Warn_XtalFile_Mess;

// Atom lines from n_ini to n_end; a last word "=" continues a line.  A type
// outside the species list rejects the line.
void Read_SHX_Atoms(Lines lines, int n_ini, int n_end, int n_fvar, std::span<const float> fvar,
                    std::span<const std::string> species, const TELK_Crystal_Metrics::Cell_Type& cell,
                    TELK_Atoms::Atom_List_Type& atoms);
void Read_SHX_Structure(Lines lines, int nlines, TELK_Crystal_Metrics::Cell_Type& cell,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                        const std::string& frame = "A");

// ---- Control-file phases and reading by file kind
// frame: null for the cell constructor's own default frame.
void Read_PCR_Structure(Lines lines, int nlines, TELK_Crystal_Metrics::Cell_Type& cell,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                        const std::string* frame = nullptr, int phase = 1);
// mode "cif", "pcr", "shx" (first three characters, any case); anything else
// or none reads a .tkr file.  A file_list holding lines is read instead of
// the file; an empty one receives the file's lines.  Null pointers are
// absent arguments.
void Read_Xtal_Structure(const std::string& filename, TELK_Crystal_Metrics::Cell_Type& cell,
                         TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                         const std::string* mode = nullptr, const int* phase = nullptr,
                         Job_Info_Type* job_info = nullptr, Line_List_Type* file_list = nullptr,
                         const std::string* frame = nullptr);

// ---- Molecules
// Every MOLE/MOLEX block of phase `phase`, each placed by the XYZ_FRAME line
// that may follow it; the molecule list is replaced when the phase has one.
void Read_TKR_Molecules(Lines lines, int nlines, TELK_Molecules::Molecular_Crystal_Type& molcrys, int phase = 1);
// As Read_Xtal_Structure into one molecular-crystal record.
void Read_Molecular_Xtal_Structure(const std::string& filename, TELK_Molecules::Molecular_Crystal_Type& molcrys,
                                   const std::string* mode = nullptr, const int* phase = nullptr,
                                   Job_Info_Type* job_info = nullptr, Line_List_Type* file_list = nullptr,
                                   const std::string* frame = nullptr);

// ---- Phase location (the file is read here)
// names and lines grow to the phases found; lines[k] = {first, last} of phase k+1.
void Locate_CIF_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                       std::vector<std::array<int, 2>>& phase_lines);
void Locate_PCR_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                       std::vector<std::array<int, 2>>& phase_lines);
void Locate_File_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                        std::vector<std::array<int, 2>>& phase_lines);

// ---- A CIF file read once for both uses: where its phases are and the
// structure of each, with what Locate_CIF_Phases and Read_Xtal_Structure
// (mode "cif") give from the file, messages included.
namespace cif {
struct Document;
}
namespace detail {
struct CIF_File {
  std::string name;                          // as given
  std::shared_ptr<const cif::Document> doc;  // null when the file could not be read
};
// False with the module error set when the file is missing or empty.
bool read_cif_file(const std::string& filename, CIF_File& f);
void locate_cif_phases(const CIF_File& f, int& nphase, std::vector<std::string>& names,
                       std::vector<std::array<int, 2>>& phase_lines);
// frame: null for "A".
void read_cif_file_structure(const CIF_File& f, TELK_Crystal_Metrics::Cell_Type& cell,
                             TELK_Crystallographic_Symmetry::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms,
                             int phase = 1, const std::string* frame = nullptr);
}  // namespace detail

}  // namespace TELK_Structure_Files
