// Each molecule framed by its xyz_frame points, converted into the four
// descriptions and listed; framed molecules get their blocks.
#include <cmath>
#include <functional>
#include <iostream>

#include "converters/dorvane/dorvane.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Dorvane {

namespace {

namespace fio = fortran_io;
namespace TM = TELK_Molecules;
using V = fio::Value;
using Mat3 = TM::Mat3;

// The int is widened to long long first, so the Value made from it does not depend on how a plain
// int would convert.
V I(int v) { return static_cast<long long>(v); }
V R(float v) { return v; }
V S(const std::string& s) { return s; }

// One conversion judged by its own outcome; false when it failed.
struct Judge {
  // Codes name the description that could not be made: 1 fractional, 2 spherical, 3 Cartesian, 4
  // Z-matrix. frame_path reads this set to choose which molecules to write and hands it on to
  // Write_Rigid_Body_Blocks.
  Failures failed;
  std::vector<std::string> messages;
  bool operator()(int code, const std::function<void()>& conversion) {
    // The error state is shared by the whole molecule library. It is cleared before the
    // conversion, so that an earlier failure is not charged to this one, and again once a failure
    // has been recorded.
    TM::Init_Err_Molec();
    conversion();
    if (!TM::Err_Molec) return true;
    failed.insert(code);
    messages.push_back(text::rtrim(TM::Err_Molec_Mess));
    TM::Init_Err_Molec();
    return false;
  }
};

// Both callers run this after their conversions and before writing results, so the messages stand
// ahead of the molecules in the listing.
void error_lines(Run& r, int i, const Judge& j) {
  for (const std::string& m : j.messages) {
    r.File << '\n' << " => ERROR for Molecule #" << fio::write_I(i, 2) << '\n' << "   " << m << '\n' << '\n';
    *r.Out << '\n' << " => ERROR for Molecule #" << fio::write_I(i, 2) << '\n' << "    " << m << '\n' << '\n';
  }
}

void refusal(Run& r, const std::string& text) {
  r.File << '\n' << " => ERROR: " << text << '\n';
  *r.Out << " => ERROR: " << text << '\n';
}

// |M (P1 - P3) x M (P2 - P3)|: below 1e-4 A^2 the points give no frame.
float frame_area(const std::array<Vec3, 3>& p, const Mat3& m) {
  Vec3 u{}, v{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) {
      // Differences are taken in fractional coordinates and then multiplied by the cell matrix,
      // row a giving Cartesian component a. With 10 on the diagonal, P1 = (0.1,0,0), P2 =
      // (0,0.1,0) and P3 at the origin, u is (1,0,0), v is (0,1,0) and the result is 1.
      u[a] += m[a][b] * (p[0][b] - p[2][b]);
      v[a] += m[a][b] * (p[1][b] - p[2][b]);
    }
  const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2], cz = u[0] * v[1] - u[1] * v[0];
  return static_cast<float>(std::sqrt(cx * cx + cy * cy + cz * cz));
}

// The cell alone decides how the input is taken, not mol.Coordinate_Type: as fractional when a
// cell was given, as a Z-matrix when not. Only conversions that need no frame points are tried.
void no_frame_path(Run& r, int i, TM::Molecule_Type& mol) {
  std::ostream& out = *r.Out;
  out << fio::write_list({S(" => No XYZ_Frame instruction has been given for molecule #"), I(i)}) << '\n';
  Work_Molecules w;
  Judge judge;
  bool a_ok, b_ok;
  if (r.Cell_Given) {
    out << fio::write_list({S(" => Transformation to Z-matrix of molecule #"), I(i)}) << '\n';
    // Both conversions start from mol itself, so one can fail and the other still be written.
    a_ok = judge(3, [&] { TM::Fractional_to_Cartesian(mol, r.Cell, &w.Mol_Cartesian); });
    b_ok = judge(4, [&] { TM::Fractional_to_Zmatrix(mol, r.Cell, &w.Mol_Zmatrix); });
    w.Mol_Fractional = mol;
    error_lines(r, i, judge);
    TM::Write_Molecule(w.Mol_Fractional, &r.File);
    if (a_ok) TM::Write_Molecule(w.Mol_Cartesian, &r.File);
    if (b_ok) TM::Write_Molecule(w.Mol_Zmatrix, &r.File);
  } else {
    out << fio::write_list({S(" => Transformation from Z-matrix to cartesian of molecule #"), I(i)}) << '\n';
    w.Mol_Zmatrix = mol;
    a_ok = judge(2, [&] { TM::Zmatrix_to_Spherical(mol, &w.Mol_Spherical); });
    b_ok = judge(3, [&] { TM::Zmatrix_to_Cartesian(mol, &w.Mol_Cartesian); });
    error_lines(r, i, judge);
    // The input is listed whatever the outcome; only the converted molecules depend on their own
    // success.
    TM::Write_Molecule(mol, &r.File);
    if (a_ok) TM::Write_Molecule(w.Mol_Spherical, &r.File);
    if (b_ok) TM::Write_Molecule(w.Mol_Cartesian, &r.File);
  }
}

void frame_listing(Run& r, int i, const Mat3& e, const std::array<Vec3, 3>& p) {
  std::ostream& f = r.File;
  f << '\n' << " => INPUT MOLECULE #" << fio::write_I(i, 2) << '\n';
  f << "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3" << '\n';
  f << "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame " << '\n' << '\n';
  f << text::fit(" => Euler Matrix (get_euler_from_fract)", 61)
    << "Input Points                      Fractional to Cartesian" << '\n';
  const Mat3& c = r.Cell.Cr_Orth_cel;
  // Line k puts three rows side by side: row k of the Euler matrix, point k + 1, and row k of the
  // cell matrix.
  for (std::size_t k = 0; k < 3; ++k)
    f << fio::format("(3(10X,3F10.5))", {R(e[k][0]), R(e[k][1]), R(e[k][2]), R(p[k][0]), R(p[k][1]), R(p[k][2]),
                                         R(c[k][0]), R(c[k][1]), R(c[k][2])})
      << '\n';
}

// The three conversions of the molecule's own kind; a conversion whose
// source failed is not run, and fails with it.
void convert(Run& r, TM::Molecule_Type& mol, Work_Molecules& w, Judge& judge) {
  const auto& cell = r.Cell;
  // Only the first letter counts. An empty type gives an empty string here and, like any letter
  // other than F, C or S, is handled as a Z-matrix.
  const std::string kind = mol.Coordinate_Type.substr(0, 1);
  if (kind == "F") {
    // In each branch the source is copied unjudged and its own code cannot enter the failed set,
    // so frame_path always writes that description.
    w.Mol_Fractional = mol;
    // Cartesian is made from the spherical result here. When code 2 fails, code 3 is added by
    // hand: it brings no second message, but the Cartesian molecule is left out too.
    if (judge(2, [&] { TM::Fractional_to_Spherical(mol, cell, &w.Mol_Spherical); }))
      judge(3, [&] { TM::Spherical_to_Cartesian(w.Mol_Spherical, &w.Mol_Cartesian); });
    else
      judge.failed.insert(3);
    judge(4, [&] { TM::Fractional_to_Zmatrix(mol, cell, &w.Mol_Zmatrix); });
  } else if (kind == "C") {
    w.Mol_Cartesian = mol;
    judge(2, [&] { TM::Cartesian_to_Spherical(mol, &w.Mol_Spherical); });
    judge(1, [&] { TM::Cartesian_to_Fractional(mol, cell, &w.Mol_Fractional); });
    judge(4, [&] { TM::Cartesian_to_Zmatrix(mol, &w.Mol_Zmatrix); });
  } else if (kind == "S") {
    w.Mol_Spherical = mol;
    judge(1, [&] { TM::Spherical_to_Fractional(mol, cell, &w.Mol_Fractional); });
    judge(3, [&] { TM::Spherical_to_Cartesian(mol, &w.Mol_Cartesian); });
    judge(4, [&] { TM::Spherical_to_ZMatrix(mol, &w.Mol_Zmatrix); });
  } else {
    w.Mol_Zmatrix = mol;
    judge(2, [&] { TM::Zmatrix_to_Spherical(mol, &w.Mol_Spherical); });
    judge(1, [&] { TM::Zmatrix_to_Fractional(mol, cell, &w.Mol_Fractional); });
    judge(3, [&] { TM::Zmatrix_to_Cartesian(mol, &w.Mol_Cartesian); });
  }
}

void frame_path(Run& r, int i, TM::Molecule_Type& mol, const std::array<Vec3, 3>& p) {
  // The points are fractional, so without a cell they have no lengths or angles to build a frame
  // from.
  if (!r.Cell_Given) return refusal(r, "the xyz_frame of molecule #" + std::to_string(i) + " needs a cell");
  // This must precede the Euler angles: coincident or collinear points span no plane, so the x and
  // y directions would be undefined.
  if (frame_area(p, r.Cell.Cr_Orth_cel) < 1.0e-4f)
    return refusal(r, "the xyz_frame points of molecule #" + std::to_string(i) +
                          " coincide or lie on one line: they give no frame");
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  Mat3 e{};
  TELK_Geometry_Calc::Get_Euler_From_Frame(p[0], p[1], p[2], r.Cell.Cr_Orth_cel, phi, theta, chi, &e,
                                           std::string("D"));
  frame_listing(r, i, e, p);
  // P3, the point both frame vectors start from, becomes the centre. Centre, angles and matrix are
  // set before the molecule is written and converted, so both steps get the new frame. mol refers
  // to the entry in r.Molecules, which keeps these values afterwards.
  mol.Centre = p[2];
  mol.Orientation = {phi, theta, chi};
  Mat3 m{};
  // The stored matrix is rebuilt from the angles by the molecule's own Rotation_Type; e serves
  // only the listing.
  TM::Set_Euler_Matrix(mol.Rotation_Type, phi, theta, chi, m);
  mol.Orient_Matrix = m;
  mol.Has_Orient_Matrix = true;
  TM::Write_Molecule(mol, &r.File);

  Work_Molecules w;
  Judge judge;
  convert(r, mol, w, judge);
  error_lines(r, i, judge);
  r.File << '\n' << " => OUTPUT MOLECULE #" << fio::write_I(i, 2) << '\n';
  const Failures& f = judge.failed;
  if (!f.count(2)) TM::Write_Molecule(w.Mol_Spherical, &r.File);
  if (!f.count(1)) TM::Write_Molecule(w.Mol_Fractional, &r.File);
  if (!f.count(3)) TM::Write_Molecule(w.Mol_Cartesian, &r.File);
  if (!f.count(4)) TM::Write_Molecule(w.Mol_Zmatrix, &r.File);
  Write_Rigid_Body_Blocks(r.File, w, f);
}

}  // namespace

void Transform_Molecules(Run& r) {
  if (r.Cell_Given) TELK_Crystal_Metrics::Write_Crystal_Cell(r.Cell, r.File);
  for (std::size_t k = 0; k < r.Molecules.size(); ++k) {
    // Messages count molecules from 1, the vectors from 0. Xyz_Frame_Given and Xyz_Frame_Points
    // are indexed by the same k and must be at least as long as Molecules.
    const int i = static_cast<int>(k + 1);
    if (r.Xyz_Frame_Given[k]) frame_path(r, i, r.Molecules[k], r.Xyz_Frame_Points[k]);
    else no_frame_path(r, i, r.Molecules[k]);
  }
}

}  // namespace Dorvane
