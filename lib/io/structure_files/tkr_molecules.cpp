// Molecules of .tkr files and molecular crystals by file kind.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace mo = TELK_Molecules;
namespace at = TELK_Atoms;
using namespace detail;

namespace {
// MOLE may stand anywhere in the line, in either case, so a title can match too;
// Read_TKR_Molecules deals with that. Lines starting with '!' do not count.
bool is_molecule_line(const std::string& raw) {
  const std::string l = upper(adjustl(raw));
  return !l.empty() && l[0] != '!' && l.find("MOLE") != std::string::npos;
}
}  // namespace

// Counts the candidate lines of the phase, makes room for them, then walks the range once with i,
// filling one molecule per step. molcrys.Cell must be set beforehand, because XYZ_FRAME lines are
// converted with it.
void Read_TKR_Molecules(Lines lines, int nlines, mo::Molecular_Crystal_Type& molcrys, int phase) {
  try {
    const auto range = tkr_phase_range(lines, nlines, phase);
    const int n_ini = range[0];
    const int n_end = last_of(lines, range[1]);
    int count = 0;
    for (int i = n_ini; i <= n_end; ++i)
      if (is_molecule_line(line_at(lines, i))) ++count;
    // Without a molecule line molcrys is left as it came, earlier molecules included.
    if (count == 0) return;
    // Sized once before the loop, so the reference mol stays valid while its molecule is read and
    // placed.
    molcrys.Molecule.assign(static_cast<std::size_t>(count), mo::Molecule_Type{});
    molcrys.N_Mol = count;
    int i = n_ini;
    for (int k = 1; k <= count; ++k) {
      mo::Molecule_Type& mol = molcrys.Molecule[static_cast<std::size_t>(k - 1)];
      while (i <= n_end && !is_molecule_line(line_at(lines, i))) ++i;
      int first = i;
      mo::Read_Molecule_From_Lines(lines, first, n_end, mol);
      // The search goes on from where the reader left first, not from the line where the block
      // began.
      i = first;
      if (mo::Err_Molec && mo::Err_Molec_Mess == "Not found Molecule") {
        // a line that mentions MOLE without starting a block: no further molecule
        molcrys.N_Mol = k - 1;
        molcrys.Molecule.resize(static_cast<std::size_t>(k - 1));
        return;
      }
      if (mo::Err_Molec) {
        set_error(mo::Err_Molec_Mess + " (line " + std::to_string(first) + ")");
        // Only N_Mol is cut back here; the vector keeps its full size. Loops over the molecules
        // must run to N_Mol.
        molcrys.N_Mol = k - 1;
        return;
      }
      // an XYZ_FRAME line places the molecule; the next MOLE line starts the next one
      for (++i; i <= n_end; ++i) {
        const std::string l = upper(text::strip(line_at(lines, i), detail::blanks));
        if (starts_with(l, "XYZ_FRAME")) {
          std::array<float, 10> v{};
          std::array<int, 10> iv{};
          int nv = 0;
          // XYZ_FRAME fills columns 1 to 9, so the numbers start at column 10.
          su::GETNUM(from_col(l, 10), v, iv, nv);
          // Two points and an origin, three coordinates each. With any other count the line is
          // passed over without an error and the molecule gets no placement here.
          if (nv == 9) {
            const Vec3 x1{v[0], v[1], v[2]};
            const Vec3 x2{v[3], v[4], v[5]};
            const Vec3 xo{v[6], v[7], v[8]};
            float phi = 0.0f;
            float theta = 0.0f;
            float chi = 0.0f;
            TELK_Geometry_Calc::Get_Euler_From_Frame(x1, x2, xo, molcrys.Cell.Cr_Orth_cel, phi, theta, chi, nullptr,
                                                     std::string("D"));
            mol.Orientation = {phi, theta, chi};
            mol.Centre = xo;
            // The matrix is built from the angles just stored, so the two agree; the flags below
            // are set only once both are there.
            mo::Set_Euler_Matrix(mol.Rotation_Type, phi, theta, chi, mol.Orient_Matrix);
            mol.In_Crystal = true;
            mol.Has_Orient_Matrix = true;
          }
          // Steps past the frame line, so the search for the next molecule starts after it.
          ++i;
          break;
        }
        // Leaves i on the MOLE line, where the next round of the outer loop picks it up.
        if (starts_with(l, "MOLE")) break;
      }
    }
  } catch (const std::exception& ex) {
    set_error(std::string("Error reading the molecules: ") + ex.what());
  }
}

// Reads cell, group and free atoms by file kind, then, for kinds other than cif, pcr and shx, the
// molecules. The structure reader has to run first, as it fills the cell that the molecules need.
void Read_Molecular_Xtal_Structure(const std::string& filename, mo::Molecular_Crystal_Type& molcrys,
                                   const std::string* mode, const int* phase, Job_Info_Type* job_info,
                                   Line_List_Type* file_list, const std::string* frame) {
  // Outputs are reset before anything can fail, so an early return leaves no values from a former
  // file.
  if (job_info) *job_info = Job_Info_Type{};
  mo::Init_Mol_Crys(molcrys);
  Init_Err_XtalFile();
  try {
    Line_List_Type own;
    bool from_file = false;
    const Line_List_Type* text = reader_lines(filename, own, file_list, from_file);
    if (!text) return;
    // Takes the smaller of the stated and the real line count, so the view never reaches past the
    // vector.
    const int n = std::min<int>(text->nlines, static_cast<int>(text->line.size()));
    Lines lines(text->line.data(), static_cast<std::size_t>(n));
    // The first three letters of mode choose the kind, in either case. A null mode gives three
    // blanks, which takes the molecule branch below.
    const std::string kind = mode ? lower(head(*mode, 3)) : std::string("   ");
    const int p = phase ? *phase : 1;
    at::Atom_List_Type atoms;
    read_structure_kind(lines, n, kind, molcrys.Cell, molcrys.SpG, atoms, frame, p, job_info);
    if (kind != "cif" && kind != "pcr" && kind != "shx") {
      // the molecules are read whatever the structure reader reported
      const bool err = Err_XtalFile;
      const std::string mess = Err_XtalFile_Mess;
      Read_TKR_Molecules(lines, n, molcrys, p);
      // Puts the structure error back if reading the molecules cleared it. When the molecules fail
      // themselves, their message stands.
      if (err && !Err_XtalFile) {
        Err_XtalFile = true;
        Err_XtalFile_Mess = mess;
      }
    }
    // The file name is added only when the lines came from a file, not from a list passed in.
    if (Err_XtalFile && from_file) name_file(filename);
    // Free atoms are taken over only from a clean read; after an error the list stays as
    // Init_Mol_Crys left it.
    if (!Err_XtalFile) {
      molcrys.N_Free = std::max(atoms.Natoms, 0);
      molcrys.Free_Atom.assign(atoms.Atoms.begin(), atoms.Atoms.begin() + molcrys.N_Free);
      const auto& c = molcrys.Cell.Cell_Len;
      // With three positive cell lengths every molecule counts as in the crystal, including those
      // without an XYZ_FRAME line.
      if (c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f)
        for (int k = 0; k < molcrys.N_Mol; ++k) molcrys.Molecule[static_cast<std::size_t>(k)].In_Crystal = true;
    }
    at::Deallocate_Atom_List(atoms);
  } catch (const std::exception& ex) {
    set_error("Error reading " + text::rtrim(filename, detail::blanks) + ": " + ex.what());
  }
}

}  // namespace TELK_Structure_Files
