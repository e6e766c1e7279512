// The "Atoms information:" report of an atom list.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <ostream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Atoms {

namespace CM = TELK_Crystal_Metrics;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

using text::rtrim;

std::string fixed_width(const std::string& s, std::size_t w) { return text::fit(s, w); }

// Writes text into line from column col (counted from 1), over what stands there.
void put(std::string& line, std::size_t col, const std::string& text) {
  // Columns count from 1 and string positions from 0, so column 16 is position 15.
  const std::size_t at = col - 1;
  // Pads with blanks first, because std::string::replace throws when its start lies beyond the
  // end. A short line can therefore take text at a far column.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

// Keeps the storage order 11, 22, 33, 12, 13, 23, which is also the order of the T_ headings in
// Write_Atom_List.
std::string six(const Tensor6& t) {
  std::string s;
  for (float v : t) fortran_io::append_F(s, v, 12, 6);
  return s;
}

// Uses the same columns as the atom's own row, name at 16 and values from 20, so converted tensors
// line up under the headings.
void conversion_line(std::ostream& out, const char* name, const Tensor6& t) {
  std::string line;
  put(line, 16, name);
  put(line, 20, six(t));
  out << line << '\n';
}

// Expects beta whatever the atom was given in, so U and B tensors must be converted before the
// call. Dividing by 2*pi^2 and applying the cell matrix on both sides gives U in the orthogonal
// system. If the first row of the matrix is (10, 0, 0), a beta_11 of 0.02 gives 0.02 / 19.739 *
// 100 = 0.1013 A**2.
void principal_axes(std::ostream& out, const Tensor6& beta, const CM::Cell_Type& cell) {
  using M3 = std::array<std::array<float, 3>, 3>;
  const float f = static_cast<float>(2.0 * std::numbers::pi * std::numbers::pi);
  // Spreads the six stored values over a full symmetric matrix: positions 3, 4 and 5 are the 12,
  // 13 and 23 terms.
  M3 m{{{beta[0], beta[3], beta[4]}, {beta[3], beta[1], beta[5]}, {beta[4], beta[5], beta[2]}}};
  for (auto& r : m)
    for (float& v : r) v /= f;
  const M3& c = cell.Cr_Orth_cel;
  M3 cm{}, uc{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) cm[i][j] += c[i][k] * m[k][j];
  // Reading c as [j][k] multiplies by its transpose, which keeps the result symmetric for the
  // eigenvalue step.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) uc[i][j] += cm[i][k] * c[j][k];
  std::array<float, 3> e{};
  M3 v{};
  TELK_Math_3D::Matrix_DiagEigen(uc, e, v);
  out << "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)\n";
  for (int k = 0; k < 3; ++k) {
    std::string line(15, ' ');
    line += write_F(e[k], 10, 5);
    // A negative eigenvalue has no real square root, so its line ends with the message in place of
    // an R.M.S. value. Zero passes and prints an R.M.S. of 0.
    line += e[k] >= 0.0f ? "          ---(" : "          --- ";
    for (int i = 0; i < 3; ++i) line += " " + write_F(v[i][k], 10, 5);
    if (e[k] >= 0.0f)
      line += ")" + write_F(std::sqrt(e[k]), 14, 5);
    else
      line += "   -> Matrix U non-positive definite!";
    out << line << '\n';
  }
  // The eigenvalues add up to the trace, so their mean is the isotropic equivalent in any
  // orientation of the axes. A Uequiv of 0.02 gives a Bequiv of 78.957 * 0.02 = 1.5791.
  const float ueq = (e[0] + e[1] + e[2]) / 3.0f;
  const float b = static_cast<float>(8.0 * std::numbers::pi * std::numbers::pi) * ueq;
  out << "               Isotropic temperature factor Uequiv(A**2): " << write_F(ueq, 8, 4) << '\n'
      << "               Isotropic temperature factor Bequiv(A**2): " << write_F(b, 8, 4) << "\n\n";
}

}  // namespace

// A null Lun sends the report to std::cout. A null Cell drops only the conversions that need cell
// dimensions. Level chooses the columns of the first table and has no effect on the anisotropic
// one.
void Write_Atom_List(const Atom_List_Type& A, int Level, std::ostream* Lun, const CM::Cell_Type* Cell) {
  std::ostream& out = Lun ? *Lun : std::cout;
  if (A.Natoms == 0) {
    out << "\n  => No atoms provided!\n\n";
    return;
  }
  out << "\n        Atoms information:\n        ------------------\n\n";
  // Limits the rows to records that exist, and turns a negative count into no rows.
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(A.Natoms, 0)), A.Atoms.size());
  if (Level == 0) {
    out << "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult\n"
        << "    " << std::string(75, '=') << '\n';
  } else if (Level == 1) {
    out << "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   "
           "Mult\n"
        << "    " << std::string(102, '=') << '\n';
  }
  if (Level == 0 || Level == 1) {
    for (std::size_t i = 0; i < na; ++i) {
      const Atom_Type& at = A.Atoms[i];
      std::string line;
      // The order of these calls matters: the symbol and the numbers are written over the right
      // part of the 20-column label field.
      put(line, 5, fixed_width(at.Label, 20));
      put(line, 16, fixed_width(at.Chem_Symbol, 2));
      std::string nums;
      for (float x : at.Coord) nums += write_F(x, 10, 4);
      nums += write_F(at.Biso, 10, 4) + write_F(at.Occ, 10, 4);
      if (Level == 0) {
        nums += write_I(at.Mult, 9);
        put(line, 21, nums);
      } else {
        nums += write_F(at.Moment, 10, 4) + write_F(at.Charge, 10, 4);
        put(line, 21, nums);
        // Seven numbers of ten columns fill 21 to 90. An inactive atom is then marked with a dash
        // in column 96, while an active one leaves it blank.
        put(line, 96, at.Active ? " " : "-");
        put(line, 97, write_I(at.Mult, 9));
      }
      line += "  " + rtrim(at.Info);
      out << line << '\n';
    }
  }

  // Looks ahead so that the second heading appears only when at least one atom has a row under it.
  bool any = false;
  for (std::size_t i = 0; i < na; ++i)
    if (rtrim(A.Atoms[i].Therm_Type) == "aniso") any = true;
  if (!any) return;
  out << "\n\n    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23\n"
      << "    " << std::string(85, '=') << '\n';
  for (std::size_t i = 0; i < na; ++i) {
    const Atom_Type& at = A.Atoms[i];
    if (rtrim(at.Therm_Type) != "aniso") continue;
    const std::string kind = rtrim(at.Aniso_Type);
    std::string line;
    put(line, 5, fixed_width(at.Label, 20));
    put(line, 16, fixed_width(at.Aniso_Type, 4));
    put(line, 20, six(at.Aniso));
    out << line << '\n';
    // Beta depends on the cell, so without one a beta atom gets just its own row. The U and B
    // branches still convert into each other without a cell. Any other kind prints its values
    // unconverted.
    if (kind == "beta") {
      if (Cell) {
        conversion_line(out, "U_ij", CM::Convert_Betas_U(at.Aniso, *Cell));
        conversion_line(out, "B_ij", CM::Convert_Betas_B(at.Aniso, *Cell));
        principal_axes(out, at.Aniso, *Cell);
      }
    } else if (kind == "u_ij") {
      conversion_line(out, "B_ij", CM::Convert_U_B(at.Aniso));
      if (Cell) {
        const Tensor6 beta = CM::Convert_U_Betas(at.Aniso, *Cell);
        conversion_line(out, "Beta", beta);
        principal_axes(out, beta, *Cell);
      }
    } else if (kind == "b_ij") {
      conversion_line(out, "U_ij", CM::Convert_B_U(at.Aniso));
      if (Cell) {
        const Tensor6 beta = CM::Convert_B_Betas(at.Aniso, *Cell);
        conversion_line(out, "Beta", beta);
        principal_axes(out, beta, *Cell);
      }
    }
  }
}

}  // namespace TELK_Atoms
