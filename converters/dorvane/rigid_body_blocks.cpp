// The spherical, Cartesian and Z-matrix blocks of one framed molecule, in
// the atom-line layout of the control file.
#include <ostream>

#include "converters/dorvane/dorvane.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Dorvane {

namespace {

namespace fio = fortran_io;
namespace TM = TELK_Molecules;
using V = fio::Value;

// These three wrap a number or text as a Value, so that one braced list can mix them for format().
// Integers are widened to long long on the way.
V I(int v) { return static_cast<long long>(v); }
V R(float v) { return v; }
V S(const std::string& s) { return s; }

// What differs between the blocks. The p6 and kind values are written with the first atom only,
// and kind 3 also selects the atom lines with connectivity numbers.
struct Block_Kind {
  const char* title;
  const char* header;
  float p6;
  int kind;
};

std::vector<V> zeros(int n) { return std::vector<V>(static_cast<std::size_t>(n), V(0.0f)); }

// The fractional atom of a block atom: the same label (a Z-matrix may have
// renumbered the atoms), else the same place.
std::size_t fractional_index(const TM::Molecule_Type& frac, const TM::Molecule_Type& mol, std::size_t j) {
  // Labels are compared without their padding, and the first match wins if a label occurs twice.
  // The fallback index may lie past the end of the fractional atoms, so the caller has to check
  // it.
  for (std::size_t k = 0; k < frac.Atom_Label.size(); ++k)
    if (text::strip(frac.Atom_Label[k]) == text::strip(mol.Atom_Label[j])) return k;
  return j;
}

// Writes four lines per atom: the atom line, a line of zeros, the internal coordinates and another
// line of zeros. The position, B and occupancy come from frac, the internal coordinates from mol.
// The first atom's lines are longer, as they also carry the centre and the angles of the whole
// body.
void block(std::ostream& o, const TM::Molecule_Type& mol, const TM::Molecule_Type& frac, const Block_Kind& b) {
  o << '\n' << b.title << '\n' << '\n';
  o << "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc" << '\n';
  o << b.header << '\n';
  const bool zmatrix = b.kind == 3;
  for (int j = 0; j < mol.Natoms; ++j) {
    const auto a = static_cast<std::size_t>(j);
    const std::size_t f = fractional_index(frac, mol, a);
    // An atom without a fractional counterpart has no position to print and is left out.
    if (f >= frac.Atom_Coor.size()) continue;
    const auto& x = frac.Atom_Coor[f];
    const std::string label = text::fit(text::strip(mol.Atom_Label[a]), 4);
    const std::string species = text::fit(text::strip(mol.Atom_Species[a]), 4);
    const auto& c = mol.Atom_Coor[a];
    if (j == 0) {
      // Orientation holds phi, theta, chi in that order, but the columns are THETA then PHI, hence
      // index 1 before 0. Chi, index 2, goes on the third line.
      o << fio::format("(A4,1X,A4,2X,6F9.5,2F9.3,I3)",
                       {S(label), S(species), R(x[0]), R(x[1]), R(x[2]), R(frac.Atom_Biso[f]), R(frac.Atom_Occ[f]),
                        R(b.p6), R(mol.Orientation[1]), R(mol.Orientation[0]), I(0)})
        << '\n';
      o << fio::format("(11X,8F9.2)", zeros(8)) << '\n';
      o << fio::format("(2X,F9.5,2F9.3,3F9.5,2F9.3,2I6)",
                       {R(c[0]), R(c[1]), R(c[2]), R(mol.Centre[0]), R(mol.Centre[1]), R(mol.Centre[2]),
                        R(mol.Orientation[2]), R(0.0f), I(1), I(b.kind)})
        << '\n';
      o << fio::format("(2X,7F9.2)", zeros(7)) << '\n';
      continue;
    }
    std::vector<V> v{S(label), S(species), R(x[0]), R(x[1]), R(x[2]), R(frac.Atom_Biso[f]), R(frac.Atom_Occ[f])};
    if (zmatrix) {
      // The connectivity list may be shorter than the atom list; the atoms beyond it get zeros.
      const auto& n = a < mol.Conn.size() ? mol.Conn[a] : TM::IVec3{};
      v.insert(v.end(), {I(n[0]), I(n[1]), I(n[2]), I(0)});
      o << fio::format("(A4,1X,A4,2X,5F9.5,8X,3I4,7X,I3)", v) << '\n';
    } else {
      // The fixed text fills the place of the connectivity numbers. The layouts keep the last
      // column aligned: 11 + 45 + 20 + 7 + 3 = 86 here, and 11 + 45 + 8 + 12 + 7 + 3 = 86 for the
      // Z-matrix.
      v.insert(v.end(), {S(" 0 0 0 "), I(0)});
      o << fio::format("(A4,1X,A4,2X,5F9.5,20X,A,I3)", v) << '\n';
    }
    o << fio::format("(11X,5F9.2)", zeros(5)) << '\n';
    o << fio::format("(2X,F9.5,2F9.3)", {R(c[0]), R(c[1]), R(c[2])}) << '\n';
    o << fio::format("(2X,3F9.2)", zeros(3)) << '\n';
  }
}

}  // namespace

void Write_Rigid_Body_Blocks(std::ostream& out, const Work_Molecules& w, const Failures& failed) {
  if (failed.count(1)) return;  // every block takes its positions from the fractional description
  const char* internal = "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND";
  if (!failed.count(2))
    block(out, w.Mol_Spherical, w.Mol_Fractional, {" => Spherical internal coordinates r,the,phi", internal, 1.0f, 0});
  if (!failed.count(3))
    block(out, w.Mol_Cartesian, w.Mol_Fractional, {" => Cartesian internal coordinates xc,yc,zc", internal, 1.0f, 1});
  if (!failed.count(4))
    block(out, w.Mol_Zmatrix, w.Mol_Fractional,
          {" => Z-matrix type: distance - bond angle - torsion angle",
           "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND", 4.0f, 3});
}

}  // namespace Dorvane
