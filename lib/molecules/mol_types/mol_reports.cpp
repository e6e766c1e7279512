// Reports of free atoms, molecules and molecular crystals.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <span>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/molecules/mol_types/mol_detail.h"
#include "lib/molecules/mol_types/molecules.h"
#include "lib/symmetry/spacegroups/sg_settings.h"

namespace TELK_Molecules {

namespace {

namespace fio = fortran_io;

// A report line whose items are placed from given columns; a later item
// overwrites what an earlier one left there.
class Line {
 public:
  // Columns count from 1, so column 5 on an empty line gives four blanks and then the item. A
  // column of 0 would wrap around in the subtraction and must not be passed. Returning the line
  // itself allows the calls to be chained.
  Line& at(std::size_t column, const std::string& item) {
    const std::size_t p = column - 1;
    if (s_.size() < p + item.size()) s_.resize(p + item.size(), ' ');
    s_.replace(p, item.size(), item);
    return *this;
  }
  // Appends directly behind the last character, with no gap; any spacing must come from the width
  // of the item.
  Line& add(const std::string& item) { return at(s_.size() + 1, item); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// Accepts any sequence that can be walked as floats, so vectors, tensors and matrix rows share it.
// The fields are joined without separators.
template <class Seq>
std::string fields_F(const Seq& v, int w, int d) {
  std::string s;
  for (float x : v) s += fio::write_F(x, w, d);
  return s;
}

std::ostream& out_of(std::ostream* Unit) { return Unit ? *Unit : std::cout; }

// An empty text gives a blank, which leads to the "UNKNOWN" kind and the neutral column titles.
char upper_letter(const std::string& s) { return s.empty() ? ' ' : text::upper_char(s[0]); }

void free_atom_lines(std::ostream& out, std::span<const TELK_Atoms::Atom_Type> Atoms, int N) {
  out << " \n";
  out << " => Number of Free Atoms: " << fio::write_I(N, 4) << '\n';
  out << " \n";
  out << Line().at(5, " Atom      Chem        x/a        y/b        z/c       Occ     Biso").str() << '\n';
  out << Line().at(5, std::string(68, '=')).str() << '\n';
  // The heading prints N as given, while the rows stop at the shorter of N and the span.
  for (int i = 0; i < N && static_cast<std::size_t>(i) < Atoms.size(); ++i) {
    const auto& a = Atoms[static_cast<std::size_t>(i)];
    // Occ comes before Biso here, to match the column titles above.
    const std::array<float, 5> v{a.Coord[0], a.Coord[1], a.Coord[2], a.Occ, a.Biso};
    // The label field covers columns 5 to 24, so the symbol from column 16 and the numbers from
    // column 21 are laid over its tail. Placing them in another order would let the label hide
    // them.
    out << Line().at(5, text::fit(a.Label, 20)).at(16, text::fit(a.Chem_Symbol, 2)).at(21, fields_F(v, 11, 4)).str()
        << '\n';
  }
}

void placement_lines(std::ostream& out, const Molecule_Type& Mol) {
  const std::string codes = "                         Refinement codes: ";
  out << "         Fractional coordinates of centre: " << fields_F(Mol.Centre, 11, 5) << '\n';
  out << codes << fields_F(Mol.Centre_Mult, 11, 5) << '\n';
  std::string rad;
  // The factor is pi / 180, so an angle of 90 degrees is shown as 1.57080.
  for (float a : Mol.Orientation) rad += fio::write_F(static_cast<double>(a) * 0.017453292519943295, 9, 5);
  // Any rotation type other than exactly "E" is labelled as polar, in line with the block reader,
  // which stores "P" for everything else.
  out << (Mol.Rotation_Type == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                   : "   Orientation POLAR angles (PHI,THE,CHI): ")
      << fields_F(Mol.Orientation, 11, 5) << " (radians:" << rad << ")\n";
  out << codes << fields_F(Mol.Orientation_Mult, 11, 5) << '\n';
  // Padding to three characters makes the three index tests below valid for a short type. Each
  // letter counts only in its own place: "T" alone prints the T tensor, while an "L" in first
  // place prints nothing.
  const std::string t = text::fit(Mol.Thermal_Type, 3);
  if (t[0] == 'T') {
    out << "       T-tensor (T11,T22,T33,T12,T13,T23): " << fields_F(Mol.T_Tensor, 11, 5) << '\n';
    out << codes << fields_F(Mol.T_Mult, 11, 5) << '\n';
  }
  if (t[1] == 'L') {
    out << "       L-tensor (L11,L22,L33,L12,L13,L23): " << fields_F(Mol.L_Tensor, 11, 5) << '\n';
    out << codes << fields_F(Mol.L_Mult, 11, 5) << '\n';
  }
  if (t[2] == 'S') {
    const char* row[3] = {"       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
                          "                            (S31,S32,S33): "};
    // Each row of S shares a line with its codes, unlike T and L, whose codes follow on a line of
    // their own.
    for (std::size_t r = 0; r < 3; ++r)
      out << row[r] << fields_F(Mol.S_Tensor[r], 11, 5) << "     " << fields_F(Mol.S_Mult[r], 11, 5) << '\n';
  }
}

std::string atom_heading(char type, bool in_crystal) {
  std::string h;
  switch (type) {
    case 'C': h = "Atom    Type        XC          YC          ZC    N1  N2  N3 "; break;
    case 'F': h = "Atom    Type        X           Y           Z     N1  N2  N3 "; break;
    case 'S': h = "Atom    Type    distance      Theta       Phi     N1  N2  N3 "; break;
    case 'Z': h = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "; break;
    default: h = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 "; break;
  }
  if (in_crystal) h += "     Biso        Occ ";
  return h;
}

}  // namespace

void Write_Free_Atoms(std::span<const TELK_Atoms::Atom_Type> Atoms, int N, std::ostream* Unit) {
  free_atom_lines(out_of(Unit), Atoms, N);
}

void Write_Molecule(const Molecule_Type& Mol, std::ostream* Unit) {
  std::ostream& out = out_of(Unit);
  const std::string name = text::rtrim(Mol.Name);
  const char type = upper_letter(Mol.Coordinate_Type);
  out << "\n\n =>  MOLECULE of name :  " << name << '\n';
  const std::string kind = type == 'C'   ? "CARTESIAN COORDINATES"
                           : type == 'F' ? "FRACTIONAL COORDINATES"
                           : type == 'S' ? "SPHERICAL COORDINATES"
                           : type == 'Z' ? "Z-MATRIX"
                                         : "UNKNOWN ";
  out << "            Type of Molecular description: " << kind << '\n';
  out << "                          Number of atoms: " << fio::write_I(Mol.Natoms, 3) << '\n';
  if (Mol.In_Crystal) placement_lines(out, Mol);
  out << Line().at(29, atom_heading(type, Mol.In_Crystal)).str() << '\n';
  // Atoms of this species are still listed below but do not enter the centre. The comparison is
  // exact in case and ignores trailing blanks only.
  const std::string excluded = Mol.In_Crystal ? "ZE" : "DU";
  Vec3 sum{0, 0, 0};
  int summed = 0;
  // The bound comes from Natoms and the coordinates alone. The other per-atom arrays are read with
  // the same index and must be at least as long, as Init_Molecule makes them.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Mol.Natoms, 0)), Mol.Atom_Coor.size());
  for (std::size_t i = 0; i < n; ++i) {
    Line l;
    // Label, gap, species and three coordinates take 20 + 2 + 4 + 36 = 62 characters, so the
    // reference numbers added next start at column 91.
    l.at(29, text::fit(Mol.Atom_Label[i], 20) + "  " + text::fit(Mol.Atom_Species[i], 4) +
                 fields_F(Mol.Atom_Coor[i], 12, 5));
    for (int c : Mol.Conn[i]) l.add(fio::write_I(c, 4));
    if (Mol.In_Crystal) l.add(fio::write_F(Mol.Atom_Biso[i], 12, 5) + fio::write_F(Mol.Atom_Occ[i], 12, 5));
    out << l.str() << '\n';
    if (Mol.In_Crystal) {
      const auto& cm = Mol.Atom_Coor_Mult[i];
      const float bm = Mol.Atom_Biso_Mult[i], om = Mol.Atom_Occ_Mult[i];
      // The codes line is printed only if at least one code differs from zero by more than
      // 0.00001. Magnitudes are compared, so a negative code counts as well.
      bool any = std::abs(bm) > 0.00001f || std::abs(om) > 0.00001f;
      for (float x : cm) any = any || std::abs(x) > 0.00001f;
      if (any)
        out << Line()
                   .at(41, fields_F(cm, 12, 5) + std::string(12, ' ') + fio::write_F(bm, 12, 5) +
                               fio::write_F(om, 12, 5))
                   .str()
            << '\n';
    }
    if (text::rtrim(Mol.Atom_Species[i]) != excluded) {
      for (std::size_t k = 0; k < 3; ++k) sum[k] += Mol.Atom_Coor[i][k];
      ++summed;
    }
  }
  // the centre of the atoms summed; none when no atom counts
  if ((type == 'C' || type == 'F') && summed > 0) {
    // This is a plain average without masses: atoms at x = 0 and x = 3 give 1.5. Spherical and
    // Z-matrix entries are left out because averaging lengths and angles does not yield a
    // position.
    const Vec3 c{sum[0] / static_cast<float>(summed), sum[1] / static_cast<float>(summed),
                 sum[2] / static_cast<float>(summed)};
    out << "\n\n  => Geometrical centre of molecule ( " << name << " ):" << fields_F(c, 10, 5) << '\n';
  }
  out << "\n  => Euler Matrix of molecule ( " << name << " ):\n";
  // The matrix is printed for every molecule, including those outside a crystal, whose placement
  // lines are omitted.
  for (const auto& row : Mol.Orient_Matrix) out << Line().at(29, fields_F(row, 10, 5)).str() << '\n';
}

void Write_Mol_Crys(const Molecular_Crystal_Type& MolCrys, std::ostream* Unit) {
  std::ostream& out = out_of(Unit);
  out << "\n\n      Molecular Crystal Information  \n";
  out << "      ----------------------------- \n";
  out << " \n";
  TELK_Crystal_Metrics::Write_Crystal_Cell(MolCrys.Cell, out);
  out << " \n \n";
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(MolCrys.SpG, &out);
  out << " \n";
  // Without free atoms the whole section is left out, its heading included.
  if (MolCrys.N_Free > 0) {
    out << " \n";
    free_atom_lines(out, MolCrys.Free_Atom, MolCrys.N_Free);
    out << " \n";
  }
  const auto nmol = std::min<std::size_t>(static_cast<std::size_t>(std::max(MolCrys.N_Mol, 0)),
                                          MolCrys.Molecule.size());
  // All stored molecules are reported, and the In_Crystal flag of each one decides whether its
  // placement, Biso and Occ appear.
  for (std::size_t i = 0; i < nmol; ++i) {
    out << " \n";
    Write_Molecule(MolCrys.Molecule[i], &out);
    out << " \n";
  }
}

}  // namespace TELK_Molecules
