/*
 * Turns the description of one rigid molecule from one form into another, rewriting its
 * coordinates in place, and lists it. A Z-matrix first becomes Cartesian coordinates in the
 * molecule's own frame, then fractional ones through the Euler matrix, the cell and the centre.
 * The way back starts from Cartesian coordinates, derives reference atoms when none are defined,
 * and adjusts the orientation and centre so that no atom moves. The in-place routines that can
 * fail report through one shared flag and message, cleared as each starts, so a caller must look
 * before the next call. The numerical Z-matrix construction returns its error text instead.
 */
#include "main/kernels/rigid_molecules.h"

#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Rigid_Molecules {

bool Err_Rigid_Mol = false;
std::string Err_Rigid_Mol_Mess;

void Init_Err_Rigid_Mol() {
  Err_Rigid_Mol = false;
  Err_Rigid_Mol_Mess.clear();
}

namespace {

namespace fio = fortran_io;
using D3 = std::array<double, 3>;
// Degrees per radian: multiplying by it gives degrees, dividing by it gives radians.
constexpr double deg = 57.29577951308232;

D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 cross(const D3& a, const D3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const D3& a) { return std::sqrt(dot(a, a)); }

// Returns nothing, so a void routine can leave with `return fail(...)`. A later call replaces the
// earlier message, and the text is cut at 150 characters.
void fail(const std::string& text) {
  Err_Rigid_Mol = true;
  Err_Rigid_Mol_Mess = text.substr(0, 150);
}

// Angle between two vectors, 0 when either has no length. The clamp is needed because rounding can
// push the cosine just past 1, where acos gives NaN.
double angle_deg(const D3& a, const D3& b) {
  const double n = norm(a) * norm(b);
  return n <= 0 ? 0.0 : std::acos(std::clamp(dot(a, b) / n, -1.0, 1.0)) * deg;
}

// Torsion p0-p1-p2-p3 in degrees with the sign of the library's
// Dihedral_Angle (the opposite of the right-hand rule), which the Z-matrix
// construction follows; in double, from its sine and cosine.
double dihedral_deg(const D3& p0, const D3& p1, const D3& p2, const D3& p3) {
  const D3 b1 = sub(p1, p0), b2 = sub(p2, p1), b3 = sub(p3, p2);
  return -std::atan2(norm(b2) * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3))) * deg;
}

}  // namespace

// Every per-atom array gets the same length, since the other routines index them together.
// `Natoms` is set for a positive n only.
void Allocate_Molecule_Atoms(Rigid_Molecule_Type& mol, int n) {
  mol.AtName.clear(), mol.AtSymb.clear(), mol.I_Coor.clear(), mol.Biso.clear(), mol.Occ.clear(), mol.Conn.clear();
  if (n <= 0) return;
  const auto k = static_cast<std::size_t>(n);
  mol.AtName.assign(k, std::string(6, ' ')), mol.AtSymb.assign(k, std::string(4, ' '));
  mol.I_Coor.assign(k, {}), mol.Biso.assign(k, 0.0f), mol.Occ.assign(k, 0.0f), mol.Conn.assign(k, {});
  mol.Natoms = n;
}

// The whole record is reset first because the allocation touches only the atom arrays and the
// count; the Euler matrix, centre and flags would otherwise survive from the previous molecule.
void Init_Rigid_Molecule(Rigid_Molecule_Type& mol, int n) {
  mol = Rigid_Molecule_Type{};
  mol.Coor_Type = " ", mol.Therm = "   ";
  Allocate_Molecule_Atoms(mol, n);
}

// Takes distances, angles and torsions in radians and 1-based references. An empty return means
// success; after an error `xyz` may be filled only in part and must not be used.
std::string Zmatrix_Positions(const std::vector<std::array<double, 3>>& z, const std::vector<std::array<int, 3>>& conn,
                              std::vector<std::array<double, 3>>& xyz) {
  const int n = static_cast<int>(z.size());
  if (n < 3 || static_cast<int>(conn.size()) < n) return "a Z-matrix molecule needs at least 3 atoms, it has" + fio::write_I(n, 3);
  xyz.assign(z.size(), D3{});
  // The first three atoms fix the frame: atom 1 at the origin, atom 2 on x, atom 3 in the xy
  // plane. Their unused internal coordinates are not read.
  xyz[1] = {z[1][0], 0, 0};
  const double d3 = z[2][0], t3 = z[2][1];
  // The angle sits at the atom that atom 3 is bonded to. Bonded to atom 2 at x = 1, with distance
  // 1 and angle 120 degrees, atom 3 gets x = 1 + 0.5 = 1.5 and y = 0.866.
  if (conn[2][0] == 1) xyz[2] = {d3 * std::cos(t3), d3 * std::sin(t3), 0};
  else xyz[2] = {xyz[1][0] - d3 * std::cos(t3), d3 * std::sin(t3), 0};
  // Here k counts from 0 while references count from 1, so a reference may be 1 to k: the atoms
  // already placed. Anything higher would read a position not yet computed.
  for (int k = 3; k < n; ++k) {
    const auto& c = conn[static_cast<std::size_t>(k)];
    for (int r = 0; r < 3; ++r)
      if (c[r] < 1 || c[r] > k)
        return "atom #" + std::to_string(k + 1) + ": its reference N" + std::to_string(r + 1) + " =" + fio::write_I(c[r], 4) +
               " is not an earlier atom of the molecule";
    if (c[0] == c[1] || c[0] == c[2] || c[1] == c[2])
      return "atom #" + std::to_string(k + 1) + ": its three references must be different atoms";
    const D3 &A = xyz[static_cast<std::size_t>(c[0] - 1)], &B = xyz[static_cast<std::size_t>(c[1] - 1)],
             &C = xyz[static_cast<std::size_t>(c[2] - 1)];
    const D3 ba = sub(B, A), cb = sub(C, B);
    D3 u3 = cross(ba, cb);
    const double l1 = norm(ba), l3 = norm(u3);
    // The length of u3 is l1 times |cb| times the sine of the angle at B, so the test is relative
    // to the bond lengths. Without a plane through A, B and C the torsion has no meaning and u3
    // could not be normalised.
    if (l1 < 1e-8 || l3 < 1e-8 * l1 * std::max(norm(cb), 1e-8))
      return "atom #" + std::to_string(k + 1) + ": its three references are on one line";
    const D3 u1{ba[0] / l1, ba[1] / l1, ba[2] / l1};
    for (auto& v : u3) v /= l3;
    // u1 points from A to B and u2 towards the side of C, so torsion 0 puts the atom on C's side.
    // With A (0,0,0), B (1,0,0), C (1,1,0), distance 1 and angle 90 degrees, torsion 0 gives
    // (0,1,0) and torsion 90 gives (0,0,1).
    const D3 u2 = cross(u3, u1);
    const double d = z[static_cast<std::size_t>(k)][0], t = z[static_cast<std::size_t>(k)][1], f = z[static_cast<std::size_t>(k)][2];
    // The torsion (k, N1, N2, N3) with the sign of Dihedral_Angle: a positive
    // one puts atom k on the side of u3; its side from sin(phi), so phi and
    // phi - 360 agree.
    const double a = d * std::cos(t), b = d * std::sin(t) * std::cos(f), cc = d * std::sin(t) * std::sin(f);
    for (int i = 0; i < 3; ++i) xyz[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = A[i] + a * u1[i] + b * u2[i] + cc * u3[i];
  }
  return {};
}

// The result is in the molecule's own frame; Euler matrix and centre are left for
// Rigid_Cartesian_to_Fractional. On an error the coordinates and references stay as they were.
void Rigid_Zmatrix_to_Cartesian(Rigid_Molecule_Type& mol) {
  Init_Err_Rigid_Mol();
  const auto n = mol.I_Coor.size();
  std::vector<std::array<double, 3>> z(n), xyz;
  std::vector<std::array<int, 3>> conn(mol.Conn.begin(), mol.Conn.end());
  // The record holds angles in degrees and the construction needs radians; the first column is a
  // length and is not scaled.
  for (std::size_t i = 0; i < n; ++i) z[i] = {mol.I_Coor[i][0], mol.I_Coor[i][1] / deg, mol.I_Coor[i][2] / deg};
  const std::string e = Zmatrix_Positions(z, conn, xyz);
  if (!e.empty()) {
    std::string t = e;
    const auto at = t.find("atom #");
    // Swaps the atom number for its name: "atom #5: its three..." becomes "atom C5: its three..."
    // when the fifth atom is called C5. A message without a number passes unchanged.
    if (at != std::string::npos) {
      const auto k = static_cast<std::size_t>(std::atoi(t.c_str() + at + 6));
      if (k >= 1 && k <= n) t = t.substr(0, at) + "atom " + text::strip(mol.AtName[k - 1]) + t.substr(t.find(':', at));
    }
    return fail("Error in Rigid_Zmatrix_to_Cartesian: " + t);
  }
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) mol.I_Coor[i][static_cast<std::size_t>(k)] = static_cast<float>(xyz[i][static_cast<std::size_t>(k)]);
  mol.Conn[0] = {0, 0, 0}, mol.Conn[1] = {1, 0, 0};
  // Any first reference other than 1 was built as atom 2, so the stored references are brought
  // into line with that.
  mol.Conn[2] = mol.Conn[2][0] == 1 ? std::array<int, 3>{1, 2, 0} : std::array<int, 3>{2, 1, 0};
  mol.Coor_Type = "C";
}

// Computes centre + M (E r) for each atom, so an atom at the molecule's origin lands on the
// centre. The coordinates must be Cartesian on entry: the form is not tested, and a second call
// would transform them again.
void Rigid_Cartesian_to_Fractional(Rigid_Molecule_Type& mol, const TELK_Crystal_Metrics::Cell_Type& cell) {
  for (auto& v : mol.I_Coor) {
    D3 r{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) r[a] += double(mol.Euler[a][b]) * v[b];
    for (int a = 0; a < 3; ++a) {
      double x = mol.Centre[a];
      for (int b = 0; b < 3; ++b) x += double(cell.Orth_Cr_cel[a][b]) * r[b];
      v[static_cast<std::size_t>(a)] = static_cast<float>(x);
    }
  }
  mol.Coor_Type = "F";
  mol.Placed = true;
}

// Chooses for each atom up to three different earlier atoms as Z-matrix references, from distances
// between dmin and dmax (0.6 and 3.0 by default). The coordinates must be Cartesian.
void Connectivity(Rigid_Molecule_Type& mol, std::optional<float> dmin, std::optional<float> dmax) {
  Init_Err_Rigid_Mol();
  const int n = mol.Natoms;
  const float lo = dmin.value_or(0.6f), hi = dmax.value_or(3.0f);
  std::vector<std::vector<float>> dist(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(n), 0.0f));
  std::vector<std::vector<int>> bond(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), 0));
  const auto at = [](int i) { return static_cast<std::size_t>(i - 1); };
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const auto& p = mol.I_Coor[at(i)];
      const auto& q = mol.I_Coor[at(j)];
      const float d = TELK_Geometry_Calc::Point_Distance(p, q);
      const bool hh = text::fit(mol.AtName[at(i)], 6) == "H     " && text::fit(mol.AtName[at(j)], 6) == "H     ";
      if (d < lo || d > hi || hh) continue;
      // Pairs that were skipped keep distance 0, which the search below reads as no bond.
      dist[at(i)][at(j)] = dist[at(j)][at(i)] = d;
      // Both entries hold the smaller number of the pair. For a bond 2-5, row 5 yields its partner
      // 2, while row 2 yields 2 itself, which the callers of `candidate` exclude.
      bond[at(i)][at(j)] = bond[at(j)][at(i)] = i;
    }
  std::vector<std::array<int, 3>> c(static_cast<std::size_t>(n), {0, 0, 0});
  // The smallest candidate of row r below atom j, other than the excluded atoms.
  const auto candidate = [&](int r, int j, int x1, int x2) {
    int best = 0;
    for (int col = 1; col < j; ++col) {
      const int v = bond[at(r)][at(col)];
      if (v > 0 && v != x1 && v != x2 && (best == 0 || v < best)) best = v;
    }
    return best;
  };
  // The first reference is the nearest bonded earlier atom, the lower number on a tie, or atom 1
  // without a bond. In a chain 1-2-3-4 where only neighbours are in range, atom 4 gets 3, 2, 1.
  for (int j = 2; j <= n; ++j) {
    int n1 = 0;
    float best = 0;
    for (int k = 1; k < j; ++k) {
      const float d = dist[at(j)][at(k)];
      if (d > 0 && (n1 == 0 || d < best)) n1 = k, best = d;
    }
    if (n1 == 0) n1 = 1;
    int n2 = 0, n3 = 0;
    if (j >= 3) {
      // Prefers a partner of the first reference, then one of atom j, then atom 1 or 2, whichever
      // is still free.
      n2 = candidate(n1, j, n1, 0);
      if (n2 == 0) n2 = candidate(j, j, n1, 0);
      if (n2 == 0) n2 = n1 != 1 ? 1 : 2;
    }
    if (j >= 4) {
      n3 = candidate(n2, j, n1, n2);
      if (n3 == 0) n3 = candidate(n1, j, n1, n2);
      if (n3 == 0) n3 = candidate(j, j, n1, n2);
      // From atom 4 on there are at least three earlier atoms, so one other than n1 and n2 is
      // always found.
      if (n3 == 0)
        for (int k = 1; k < j && n3 == 0; ++k)
          if (k != n1 && k != n2) n3 = k;
    }
    c[at(j)] = {n1, j >= 3 ? n2 : 0, j >= 4 ? n3 : 0};
  }
  for (int i = 1; i <= n; ++i) {
    mol.Conn[at(i)] = c[at(i)];
    const auto& r = c[at(i)];
    if ((i == 2 && r[0] <= 0) || (i == 3 && (r[0] <= 0 || r[1] <= 0)) || (i >= 4 && (r[0] <= 0 || r[1] <= 0 || r[2] <= 0)))
      fail("Error in Connectivity: Some Index are zeros");
  }
}

// Needs Cartesian coordinates and gives angles in degrees. An existing connectivity is kept;
// otherwise one is derived and stays in `mol` even if a later step fails.
void Cartesian_to_Zmatrix(Rigid_Molecule_Type& mol, const TELK_Crystal_Metrics::Cell_Type& cell, std::optional<float> dmin,
                          std::optional<float> dmax) {
  Init_Err_Rigid_Mol();
  if (mol.Natoms < 3) return fail("Error in Cartesian_to_Zmatrix: a molecule needs at least 3 atoms");
  if (!mol.Connectivity_Defined) {
    Connectivity(mol, dmin, dmax);
    if (Err_Rigid_Mol) return fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
    mol.Connectivity_Defined = true;
  }
  const int n = mol.Natoms;
  const auto P = [&](int k) { const auto& v = mol.I_Coor[static_cast<std::size_t>(k - 1)]; return D3{v[0], v[1], v[2]}; };
  // Results go into a copy because `P` must go on reading the old Cartesian coordinates, and an
  // early return then leaves those of `mol` intact.
  Rigid_Molecule_Type z = mol;
  const auto set = [&](int k, double a, double b, double c) {
    z.I_Coor[static_cast<std::size_t>(k - 1)] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  };
  set(1, 0, 0, 0);
  z.Conn[0] = {0, 0, 0};
  set(2, norm(sub(P(2), P(1))), 0, 0);
  z.Conn[1] = {1, 0, 0};
  if (mol.Conn[2][0] == 1) {
    z.Conn[2] = {1, 2, 0};
    set(3, norm(sub(P(3), P(1))), angle_deg(sub(P(3), P(1)), sub(P(2), P(1))), 0);
  } else {
    z.Conn[2] = {2, 1, 0};
    set(3, norm(sub(P(3), P(2))), angle_deg(sub(P(3), P(2)), sub(P(1), P(2))), 0);
  }
  // New frame: atom 1 at the origin, atom 2 on x, atom 3 in the xy plane.
  const D3 e12 = sub(P(2), P(1));
  const D3 u{e12[0] / norm(e12), e12[1] / norm(e12), e12[2] / norm(e12)};
  D3 w = cross(u, sub(P(3), P(1)));
  // As u has unit length, this is the distance of atom 3 from the line through atoms 1 and 2.
  const double lw = norm(w);
  if (lw < 1e-8) return fail("Error in Cartesian_to_Zmatrix: atoms 1, 2 and 3 are on one line");
  for (auto& x : w) x /= lw;
  // This choice gives atom 3 a positive y, as Zmatrix_Positions places it; the opposite sign would
  // not reproduce the molecule.
  const D3 v = cross(w, u);
  // The new axes u, v, w are the columns multiplied by the old Euler matrix, so the new matrix
  // takes coordinates of the new frame straight to the old orientation.
  TELK_Crystal_Metrics::Mat3 EF{};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const D3 col = b == 0 ? u : b == 1 ? v : w;
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(mol.Euler[a][k]) * col[k];
      EF[a][b] = static_cast<float>(s);
    }
  z.Euler = EF;
  // Cleared first so that an earlier geometry error is not taken for one of this call. If the
  // angles cannot be extracted, `Orient` keeps its old values while the matrix is already the new
  // one.
  TELK_Geometry_Calc::Init_Err_Geometry();
  float ph = 0, th = 0, ch = 0;
  TELK_Geometry_Calc::Get_PhiTheChi(EF, ph, th, ch, std::string("D"));
  if (!TELK_Geometry_Calc::Err_Geometry) z.Orient = {ph, th, ch};
  // The centre that keeps every atom where it was: c + M (E P(1)).
  const D3 p1 = P(1);
  // Atom 1 becomes the origin, so its offset moves into the centre. With a unit Euler matrix, a
  // cubic cell of edge 10 and atom 1 at (1,0,0), a centre x of 0.2 becomes 0.3.
  for (int a = 0; a < 3; ++a) {
    double s = mol.Centre[a];
    for (int b = 0; b < 3; ++b) {
      double e = 0;
      for (int k = 0; k < 3; ++k) e += double(mol.Euler[b][k]) * p1[k];
      s += double(cell.Orth_Cr_cel[a][b]) * e;
    }
    z.Centre[static_cast<std::size_t>(a)] = static_cast<float>(s);
  }
  for (int k = 4; k <= n; ++k) {
    const auto& c = mol.Conn[static_cast<std::size_t>(k - 1)];
    // The references may come from the caller, and they index the atom list just below.
    if (c[0] < 1 || c[1] < 1 || c[2] < 1 || c[0] > n || c[1] > n || c[2] > n)
      return fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + text::fit(mol.AtName[static_cast<std::size_t>(k - 1)], 6));
    const D3 A = P(c[0]), B = P(c[1]), C = P(c[2]), X = P(k);
    double t = dihedral_deg(X, A, B, C);
    // -180 and 180 are the same torsion, and rounding decides which comes out; -179.9995 is stored
    // as 180.
    if (std::fabs(t + 180.0) < 0.001) t = 180.0;
    set(k, norm(sub(X, A)), angle_deg(sub(X, A), sub(B, A)), t);
    z.Conn[static_cast<std::size_t>(k - 1)] = c;
  }
  z.Coor_Type = "Z";
  mol = std::move(z);
}

void Write_Rigid_Molecule(const Rigid_Molecule_Type& mol, std::ostream& out) {
  const std::string name = text::rtrim(mol.Name);
  out << "\n\n =>  MOLECULE of name :  " << name << '\n';
  const char t = mol.Coor_Type.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mol.Coor_Type[0])));
  const char* kind = t == 'C' ? "CARTESIAN COORDINATES" : t == 'F' ? "FRACTIONAL COORDINATES" : t == 'S' ? "SPHERICAL COORDINATES"
                   : t == 'Z' ? "Z-MATRIX" : "UNKNOWN ";
  out << "            Type of Molecular description: " << kind << '\n';
  out << "                          Number of atoms: " << fio::write_I(mol.Natoms, 3) << '\n';
  out << "         Fractional coordinates of centre: ";
  for (float c : mol.Centre) out << fio::write_F(c, 11, 5);
  out << "\n   Orientation POLAR angles (PHI,THE,CHI): ";
  for (float c : mol.Orient) out << fio::write_F(c, 11, 5);
  out << " (radians:";
  // `Orient` is held in degrees; the factor is pi/180.
  for (float c : mol.Orient) out << fio::write_F(static_cast<float>(c * 0.017453292519943295), 9, 5);
  out << ")\n";
  const char* head = t == 'C' ? "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
                   : t == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "
                   : t == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
                   : t == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                              : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  out << std::string(28, ' ') << head << '\n';
  std::array<double, 3> sum{};
  int summed = 0;
  for (int i = 0; i < mol.Natoms; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out << std::string(28, ' ') << text::fit(mol.AtName[k], 6) << "  " << text::fit(mol.AtSymb[k], 4);
    for (float c : mol.I_Coor[k]) out << fio::write_F(c, 12, 5);
    for (int c : mol.Conn[k]) out << fio::write_I(c, 4);
    out << fio::write_F(mol.Biso[k], 12, 5) << fio::write_F(mol.Occ[k], 12, 5) << '\n';
    // Atoms with symbol ZE are listed but left out of the centre, a plain mean without masses:
    // three atoms, one of them ZE, are divided by 2.
    if (text::fit(mol.AtSymb[k], 4) != "ZE  " && ++summed)
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += mol.I_Coor[k][static_cast<std::size_t>(c)];
  }
  // Averaging distances and angles would give no position, so the centre is printed for Cartesian
  // and fractional coordinates only. The divisor is at least 1 in case no atom was counted.
  if (t == 'C' || t == 'F') {
    out << "\n\n  => Geometrical centre of molecule ( " << name << " ):";
    for (double s : sum) out << fio::write_F(static_cast<float>(s / std::max(summed, 1)), 10, 5);
    out << '\n';
  }
  out << "\n  => Euler Matrix of molecule ( " << name << " ):\n";
  for (const auto& row : mol.Euler) {
    out << std::string(28, ' ');
    for (float e : row) out << fio::write_F(e, 10, 5);
    out << '\n';
  }
}

}  // namespace Rigid_Molecules
