// Library input-file (.tkr) writers of molecular crystals: free atoms and
// MOLEX blocks.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Structure_Files {

namespace {

namespace fio = fortran_io;
namespace mo = TELK_Molecules;
using writers_detail::blanks;
using writers_detail::fixed;
using writers_detail::strip;

std::span<const TELK_Atoms::Atom_Type> free_atoms(const mo::Molecular_Crystal_Type& mc) {
  const auto n = static_cast<std::size_t>(std::clamp<int>(mc.N_Free, 0, static_cast<int>(mc.Free_Atom.size())));
  return std::span<const TELK_Atoms::Atom_Type>(mc.Free_Atom).first(n);
}

// Atoms that every per-atom array written here holds.
int atoms_of(const mo::Molecule_Type& m) {
  std::size_t n = static_cast<std::size_t>(std::max(m.Natoms, 0));
  for (std::size_t s : {m.Atom_Label.size(), m.Atom_Species.size(), m.Atom_Coor.size(), m.Conn.size(),
                        m.Atom_Biso.size(), m.Atom_Occ.size(), m.Atom_Coor_Mult.size(), m.Atom_Biso_Mult.size(),
                        m.Atom_Occ_Mult.size()})
    n = std::min(n, s);
  return static_cast<int>(n);
}

// The block reader splits the MOLEX line into words: a name with blanks
// inside goes in double quotes.
std::string name_word(const std::string& name) {
  const std::string t = text::rtrim(name);
  return strip(t).find(' ') == std::string::npos ? t : "\"" + t + "\"";
}

// The position line is read as eight words: a blank rotation type is the
// polar one ("P"), and blanks leading the thermal type (which would shift its
// T, L, S flags) are "N" (no tensor).
std::string rotation_word(const std::string& r) {
  const std::string w = fixed(r, 1);
  return w == " " ? std::string("P") : w;
}

std::string thermal_word(const std::string& t) {
  std::string w = fixed(t, 3);
  for (char& c : w) {
    if (c != ' ') break;
    c = 'N';
  }
  return w;
}

char flag(const std::string& word, std::size_t k) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(word[k])));
}

const char* atom_header(const std::string& coordinate_type) {
  switch (std::toupper(static_cast<unsigned char>(fixed(coordinate_type, 1)[0]))) {
    case 'C':
      return "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
    case 'F':
      return "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
    case 'S':
      return "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
    case 'Z':
      return "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
    default:
      return "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  }
}

// A refinement code as the block reader keeps it (the _Mult fields): a whole
// number as an integer, any other with the decimals that it carries.
std::string code_field(float v) {
  if (std::abs(v) < 1.0e8f && v == std::nearbyint(v)) return fio::write_I(fio::nint(v), 10);
  return fio::write_F(v, 10, 4);
}

std::string code_fields(std::span<const float> v) {
  std::string s;
  for (float x : v) s += code_field(x);
  return s;
}

// One tensor line of the TLS model and the line of its codes.
void tensor_lines(std::ostream& out, std::span<const float> v, std::span<const float> code) {
  std::string a;
  for (float x : v) a += fio::write_F(x, 11, 5);
  out << a << '\n' << code_fields(code) << '\n';
}

void molecule_block(std::ostream& out, const mo::Molecule_Type& m) {
  const int nat = atoms_of(m);
  out << '\n';
  out << "MOLEX  " << fio::write_I(nat, 3) << "  " << name_word(m.Name) << "  " << fixed(m.Coordinate_Type, 1)
      << '\n';
  out << "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal\n";
  std::string l;
  for (float x : m.Centre) l += fio::write_F(x, 11, 5);
  for (float x : m.Orientation) l += fio::write_F(x, 11, 5);
  const std::string thermal = thermal_word(m.Thermal_Type);
  out << l << blanks(6) << rotation_word(m.Rotation_Type) << blanks(10) << thermal << '\n';
  out << code_fields(m.Centre_Mult) << code_fields(m.Orientation_Mult) << "  " << " ! Refinemencodes\n";
  // The reader takes the tensor lines that the thermal type announces.
  if (flag(thermal, 0) == 'T') tensor_lines(out, m.T_Tensor, m.T_Mult);
  if (flag(thermal, 1) == 'L') tensor_lines(out, m.L_Tensor, m.L_Mult);
  if (flag(thermal, 2) == 'S') {
    std::array<float, 9> s{};
    std::array<float, 9> c{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        s[3 * i + j] = m.S_Tensor[i][j];
        c[3 * i + j] = m.S_Mult[i][j];
      }
    tensor_lines(out, s, c);
  }
  out << atom_header(m.Coordinate_Type) << '\n';
  for (int i = 0; i < nat; ++i) {
    const auto k = static_cast<std::size_t>(i);
    l = fixed(m.Atom_Label[k], 20) + "  " + fixed(m.Atom_Species[k], 4);
    for (float x : m.Atom_Coor[k]) l += fio::write_F(x, 12, 5);
    for (int c : m.Conn[k]) l += fio::write_I(c, 4);
    l += fio::write_F(m.Atom_Biso[k], 12, 5) + fio::write_F(m.Atom_Occ[k], 12, 5);
    // an atom with codes is marked VARY and followed by its codes line
    const std::array<float, 5> codes{m.Atom_Coor_Mult[k][0], m.Atom_Coor_Mult[k][1], m.Atom_Coor_Mult[k][2],
                                     m.Atom_Biso_Mult[k], m.Atom_Occ_Mult[k]};
    const bool vary = std::any_of(codes.begin(), codes.end(), [](float c) { return c != 0.0f; });
    out << l << (vary ? "  VARY" : "") << '\n';
    if (vary) out << blanks(26) << code_fields(codes) << '\n';
  }
}

}  // namespace

void Write_TKR_Molcrys(std::ostream& Lun, const mo::Molecular_Crystal_Type& Molcrys,
                       const std::optional<std::string>& Title) {
  writers_detail::tkr_header(Lun, Molcrys.Cell, Molcrys.SpG, Title);
  Write_TKR_Molcrys_Content(Molcrys, &Lun);
}

void Write_TKR_Molcrys_Content(const mo::Molecular_Crystal_Type& Molcrys, std::ostream* Lun) {
  std::ostream& out = Lun ? *Lun : std::cout;
  const auto atoms = free_atoms(Molcrys);
  if (!atoms.empty()) writers_detail::tkr_atoms(out, atoms, &Molcrys.Cell);
  const int nmol = std::clamp<int>(Molcrys.N_Mol, 0, static_cast<int>(Molcrys.Molecule.size()));
  for (int k = 0; k < nmol; ++k) molecule_block(out, Molcrys.Molecule[static_cast<std::size_t>(k)]);
}

void Write_TKR_Molcrys_Atoms(const mo::Molecular_Crystal_Type& Molcrys, std::ostream* Lun) {
  writers_detail::tkr_atoms(Lun ? *Lun : std::cout, free_atoms(Molcrys), &Molcrys.Cell);
}

}  // namespace TELK_Structure_Files
