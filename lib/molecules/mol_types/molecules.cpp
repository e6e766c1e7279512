// Molecule records, the molecule block reader and the orientation and
// Z-matrix primitives.
#include "lib/molecules/mol_types/molecules.h"

#include "lib/molecules/mol_types/mol_detail.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <functional>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Molecules {

namespace su = TELK_String_Utilities;
namespace mg = TELK_Math_General;

bool Err_Molec = false;
std::string Err_Molec_Mess;

void Init_Err_Molec() {
  Err_Molec = false;
  Err_Molec_Mess.clear();
}

namespace detail {

void set_error(const std::string& m) {
  Err_Molec = true;
  std::string t = m;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  Err_Molec_Mess = t.substr(0, 150);
}

void empty_molecule(Molecule_Type& m) {
  m = Molecule_Type{};
  m.Rotation_Type.clear();
  m.Coordinate_Type.clear();
  m.Thermal_Type.clear();
}

}  // namespace detail

namespace {

using detail::set_error;

std::string adjustl(std::string_view s) { return text::ltrim(s, " \t"); }
using text::upper;

using text::words_of;

// Numbers of a text: at most `room` are kept; the count tells more.
int numbers(const std::string& text, std::vector<float>& v, std::vector<int>& iv, std::size_t room) {
  v.assign(room + 1, 0.0f);
  iv.assign(room + 1, 0);
  int n = 0;
  su::GETNUM(text, v, iv, n);
  return n;
}

bool is_integer_word(const std::string& w, int& value) {
  if (w.empty()) return false;
  std::size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  if (i >= w.size()) return false;
  for (std::size_t k = i; k < w.size(); ++k)
    if (w[k] < '0' || w[k] > '9') return false;
  try {
    value = std::stoi(w);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Sizes the atom arrays to n, keeping the atoms already there.
void size_atoms(Molecule_Type& Mol, std::size_t n) {
  Mol.Natoms = static_cast<int>(n);
  Mol.Atom_Label.resize(n, "");
  Mol.Atom_Species.resize(n, "");
  Mol.Atom_Z.resize(n, 0);
  Mol.Atom_Ptr.resize(n, {0, 0});
  Mol.Atom_Coor.resize(n, Vec3{});
  Mol.Atom_Coor_Mult.resize(n, Vec3{});
  Mol.Atom_Coor_Code.resize(n, IVec3{});
  Mol.Atom_Biso.resize(n, 0.0f);
  Mol.Atom_Biso_Mult.resize(n, 0.0f);
  Mol.Atom_Biso_Code.resize(n, 0);
  Mol.Atom_Occ.resize(n, 0.0f);
  Mol.Atom_Occ_Mult.resize(n, 0.0f);
  Mol.Atom_Occ_Code.resize(n, 0);
  Mol.Bond_Count.resize(n, 0);
  Mol.Bond_Neighbours.resize(n, std::array<int, 10>{});
  Mol.Bond_Kind.resize(n, std::array<int, 10>{});
  Mol.Conn.resize(n, IVec3{});
}

}  // namespace

void Init_Molecule(Molecule_Type& Mol, int N) {
  Mol = Molecule_Type{};
  if (N <= 0) return;
  size_atoms(Mol, static_cast<std::size_t>(N));
}

void Init_Mol_Crys(Molecular_Crystal_Type& MolCrys, int NFree, int NMol) {
  MolCrys = Molecular_Crystal_Type{};
  if (NMol > 0) {
    MolCrys.N_Mol = NMol;
    MolCrys.Molecule.assign(static_cast<std::size_t>(NMol), Molecule_Type{});
  }
  if (NFree > 0) {
    MolCrys.N_Free = NFree;
    MolCrys.Free_Atom.assign(static_cast<std::size_t>(NFree), TELK_Atoms::Atom_Type{});
    for (auto& a : MolCrys.Free_Atom) TELK_Atoms::Init_Atom_Type(a);
  }
}

void Set_Euler_Matrix(const std::string& Rot_Type, float Ang1, float Ang2, float Ang3, Mat3& M) {
  float phi = Ang1;
  float theta = Ang2;
  float chi = Ang3;
  if (!Rot_Type.empty() && Rot_Type[0] == 'E') {
    phi = Ang1 + 90.0f;
    chi = Ang3 - 90.0f;
  }
  const float cp = mg::Cosd_sp(phi), sp = mg::Sind_sp(phi);
  const float ct = mg::Cosd_sp(theta), st = mg::Sind_sp(theta);
  const float cx = mg::Cosd_sp(chi), sx = mg::Sind_sp(chi);
  M[0][0] = cp * ct * cx - sp * sx;
  M[1][0] = sp * ct * cx + cp * sx;
  M[2][0] = -st * cx;
  M[0][1] = -cp * ct * sx - sp * cx;
  M[1][1] = cp * cx - sp * ct * sx;
  M[2][1] = st * sx;
  M[0][2] = cp * st;
  M[1][2] = sp * st;
  M[2][2] = ct;
}

void Position_From_Zmatrix_Entry(const Vec3& Zm, Vec3& Pos, const Vec3& A, const Vec3& B, const Vec3& C) {
  const float d = Zm[0];
  // s = sqrt|1 - c^2| and the out-of-plane length d s sin(tau) taken from
  // the sines, without the loss of precision of the differences near
  // straight angles; the sine keeps its sign, so tau and tau - 360 (200 and
  // -160) place the atom alike.
  const float c = mg::Cosd_sp(Zm[1]);
  const float s = std::abs(mg::Sind_sp(Zm[1]));
  const float ct = mg::Cosd_sp(Zm[2]);
  const float x = d * c;
  const float y = d * s * ct;
  const float z = d * s * mg::Sind_sp(Zm[2]);
  auto unit = [](Vec3 v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0.0f)
      for (float& e : v) e /= n;
    return v;
  };
  const Vec3 ba{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  const Vec3 cb{C[0] - B[0], C[1] - B[1], C[2] - B[2]};
  const Vec3 e1 = unit(ba);
  const Vec3 n = unit(TELK_Math_3D::Cross_Product_sp(ba, cb));
  const Vec3 e2 = TELK_Math_3D::Cross_Product_sp(n, e1);
  for (std::size_t k = 0; k < 3; ++k) Pos[k] = A[k] + x * e1[k] + y * e2[k] + z * n[k];
}

namespace detail {

namespace {

using D3 = std::array<double, 3>;
D3 diff(const Vec3& a, const Vec3& b) { return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]}; }
double dot3(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 cross3(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
constexpr double kDeg = 57.29577951308232;

}  // namespace

// The angle between the arc cosine of the normalised dot product and the
// arc tangent of sine over cosine is the same; the arc tangent keeps its
// precision near 0 and 180, where single-precision arc cosines lose it.
float angle_at(const Vec3& p, const Vec3& vertex, const Vec3& q) {
  const D3 u = diff(p, vertex), w = diff(q, vertex);
  const D3 c = cross3(u, w);
  return static_cast<float>(std::atan2(std::sqrt(dot3(c, c)), dot3(u, w)) * kDeg);
}

// Torsion p-a-b-c with the sign and limits of Dihedral_Angle (0 for a plane
// normal shorter than 1.0e-5), taken from its sine and cosine.
float torsion(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const D3 b1 = diff(a, p), b2 = diff(b, a), b3 = diff(c, b);
  const D3 P = cross3(b1, b2), Q = cross3(b2, b3);
  if (std::sqrt(dot3(P, P)) < 1.0e-5 || std::sqrt(dot3(Q, Q)) < 1.0e-5) return 0.0f;
  const double sine = -dot3(cross3(P, Q), b2) / std::sqrt(dot3(b2, b2));
  const double t = std::atan2(sine, dot3(P, Q)) * kDeg;
  return static_cast<float>(sine == 0.0 ? -std::abs(t) : t);
}

}  // namespace detail

void Zmatrix_Entry_From_Positions(Vec3& Zm, const Vec3& P, const Vec3& A, const Vec3& B, const Vec3& C) {
  const Vec3 u{P[0] - A[0], P[1] - A[1], P[2] - A[2]};
  Zm[0] = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  Zm[1] = detail::angle_at(P, A, B);
  const float t = detail::torsion(P, A, B, C);
  Zm[2] = std::abs(t + 180.0f) <= 0.001f ? 180.0f : t;
}

namespace detail {

bool clean_block_line(const std::string& r, bool from_unit, std::string& out) {
  std::string l = from_unit ? adjustl(r.substr(0, 150)) : adjustl(r).substr(0, 150);
  if (!l.empty() && l[0] == '!') return false;
  const std::size_t b = l.find('!');
  if (b != std::string::npos) l = l.substr(0, b);
  out = l;
  return true;
}

bool bad_connectivity(const IVec3& cn, int a) {
  return cn[0] >= a || cn[1] >= a || cn[2] >= a || (a == 3 && (cn[0] == 0 || cn[1] == 0)) ||
         (a >= 4 && (cn[0] == 0 || cn[1] == 0 || cn[2] == 0));
}

}  // namespace detail

namespace {

// The block reader of both sources.  raw() gives the next line as stored
// (false at the end); from_unit selects the unit reader's messages, line
// cutting and torsion ranges.  Each step sets the error and returns false
// when it fails.
struct Block_Reader {
  const std::function<bool(std::string&)>& raw;
  bool from_unit;
  Molecule_Type& Mol;
  std::string line;
  std::vector<float> v;
  std::vector<int> iv;
  std::string name;  // the molecule's name, for messages

  // next line, cleaned; comment lines are passed over
  bool next(std::string& out) {
    std::string r;
    while (raw(r))
      if (detail::clean_block_line(r, from_unit, out)) return true;
    return false;
  }

  // next line into line, or "Error reading Molecule information! "
  bool next_or_fail() {
    if (next(line)) return true;
    set_error("Error reading Molecule information! ");
    return false;
  }

  bool find_header();
  bool read_header(int& natoms, bool& molex);
  bool read_placement(std::string& tt);
  bool read_six(Vec6& dst, const std::string& msg);
  bool read_nine(Mat3& dst, const std::string& msg);
  bool read_thermal(const std::string& tt);
  bool read_atom(int a, int natoms);
  bool read_atom_codes(std::size_t k);
};

// Passes over lines up to the one starting "MOLE".
bool Block_Reader::find_header() {
  while (next(line))
    if (upper(line.substr(0, 4)) == "MOLE") return true;
  set_error(from_unit ? "Molecule not found in file! " : "Not found Molecule");
  return false;
}

// MOLE[X] N_Atoms Molecule_Name Coordinates_Type: sizes the molecule and
// sets its name and coordinate type.
bool Block_Reader::read_header(int& natoms, bool& molex) {
  molex = upper(line.substr(0, 5)) == "MOLEX";
  std::vector<std::string> w = words_of(line);
  if (w.size() != 4) {
    set_error(from_unit ? "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "
                        : "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ");
    return false;
  }
  for (auto& x : w) x = x.substr(0, 20);
  natoms = 0;
  if (!is_integer_word(w[1], natoms) || natoms <= 0) {
    set_error("Error reading the number of atoms in a molecule: " + text::rtrim(line, " \t\r"));
    return false;
  }
  // The arrays grow with the atom lines read, so that a count in the file
  // larger than its lines does not size them.
  constexpr int kFirstAtoms = 1024;
  Init_Molecule(Mol, std::min(natoms, kFirstAtoms));
  Mol.Name = w[2];
  const char ct = w[3].empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(w[3][0])));
  if (ct != 'C' && ct != 'F' && ct != 'S' && ct != 'Z') {
    set_error("Coordinates Type for Molecule Unknown! ");
    return false;
  }
  Mol.Coordinate_Type = std::string(1, ct);
  name = text::rtrim(Mol.Name, " \t\r");
  return true;
}

// MOLEX lines: centre, orientation, rotation and thermal types, then their
// refinement codes; sets the orientation matrix. tt gets the thermal type.
bool Block_Reader::read_placement(std::string& tt) {
  const std::string pos_msg = "Error reading the position and angles of the molecule: " + name;
  if (!next_or_fail()) return false;
  const std::vector<std::string> w = words_of(line);
  if (w.size() != 8) {
    set_error(pos_msg);
    return false;
  }
  if (numbers(w[0] + " " + w[1] + " " + w[2], v, iv, 3) != 3) {
    set_error(pos_msg);
    return false;
  }
  Mol.Centre = {v[0], v[1], v[2]};
  if (numbers(w[3] + " " + w[4] + " " + w[5], v, iv, 3) != 3) {
    set_error(pos_msg);
    return false;
  }
  Mol.Orientation = {v[0], v[1], v[2]};
  Mol.Rotation_Type = upper(w[6].substr(0, 1));
  tt = upper(w[7].substr(0, 3));
  tt.resize(3, ' ');
  Mol.Thermal_Type = tt;
  if (!next_or_fail()) return false;
  if (numbers(line, v, iv, 6) != 6) {
    set_error(pos_msg);
    return false;
  }
  Mol.Centre_Mult = {v[0], v[1], v[2]};
  Mol.Orientation_Mult = {v[3], v[4], v[5]};
  Mol.In_Crystal = true;
  if (Mol.Rotation_Type != "E") Mol.Rotation_Type = "P";
  Set_Euler_Matrix(Mol.Rotation_Type, Mol.Orientation[0], Mol.Orientation[1], Mol.Orientation[2],
                   Mol.Orient_Matrix);
  Mol.Has_Orient_Matrix = true;
  return true;
}

bool Block_Reader::read_six(Vec6& dst, const std::string& msg) {
  if (!next_or_fail()) return false;
  if (numbers(line, v, iv, 6) != 6) {
    set_error(msg + name);
    return false;
  }
  for (std::size_t k = 0; k < 6; ++k) dst[k] = v[k];
  return true;
}

bool Block_Reader::read_nine(Mat3& dst, const std::string& msg) {
  if (!next_or_fail()) return false;
  if (numbers(line, v, iv, 9) != 9) {
    set_error(msg + name);
    return false;
  }
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) dst[r][c] = v[3 * r + c];
  return true;
}

// The T, L and S tensors and their codes that the thermal type names.
bool Block_Reader::read_thermal(const std::string& tt) {
  if (tt[0] == 'T') {
    if (!read_six(Mol.T_Tensor, "Error reading the tensor T of the molecule: ")) return false;
    if (!read_six(Mol.T_Mult, "Error reading the codes of tensor T of the molecule: ")) return false;
  }
  if (tt[1] == 'L') {
    if (!read_six(Mol.L_Tensor, "Error reading the tensor L of the molecule: ")) return false;
    if (!read_six(Mol.L_Mult, "Error reading the codes of the tensor L of the molecule: ")) return false;
  }
  if (tt[2] == 'S') {
    if (!read_nine(Mol.S_Tensor, "Error reading the tensor S of the molecule: ")) return false;
    if (!read_nine(Mol.S_Mult, "Error reading the code of tensor S of the molecule: ")) return false;
  }
  return true;
}

// Atom a (1-based): label, species, coordinates, connectivity, Biso, Occ and
// an optional "VARY" that announces a line of refinement codes.
bool Block_Reader::read_atom(int a, int natoms) {
  const auto k = static_cast<std::size_t>(a - 1);
  if (!next_or_fail()) return false;
  if (k >= Mol.Atom_Label.size())
    size_atoms(Mol, std::min<std::size_t>(2 * Mol.Atom_Label.size(), static_cast<std::size_t>(natoms)));
  std::string rest = line;
  std::string label;
  std::string species;
  su::Cutst(rest, nullptr, &label, nullptr);
  su::Cutst(rest, nullptr, &species, nullptr);
  rest = text::rtrim(adjustl(rest), " \t\r");
  Mol.Atom_Label[k] = label.substr(0, 20);
  Mol.Atom_Species[k] = species.substr(0, 4);
  const std::vector<std::string> rw = words_of(rest);
  bool vary = false;
  if (!rw.empty() && upper(adjustl(rw.back()).substr(0, 4)) == "VARY") {
    vary = true;
    const std::size_t b = rest.rfind(' ');
    if (b == std::string::npos) {
      set_error("Error reading Molecule information (II)! ");
      return false;
    }
    rest = rest.substr(0, b + 1);
  }
  const int n = numbers(rest, v, iv, 8);
  if (n >= 9) {
    set_error("Error reading the atoms in the molecule: " + name);
    return false;
  }
  Vec3 c{};
  IVec3 cn{};
  for (int j = 0; j < std::min(n, 3); ++j) c[static_cast<std::size_t>(j)] = v[static_cast<std::size_t>(j)];
  for (int j = 3; j < std::min(n, 6); ++j) cn[static_cast<std::size_t>(j - 3)] = iv[static_cast<std::size_t>(j)];
  // From a unit, a Z-matrix torsion is brought towards -180..180 by one shift.
  if (from_unit && Mol.Coordinate_Type == "Z") {
    if (c[2] > 180.0f) c[2] -= 360.0f;
    if (c[2] < -180.0f) c[2] += 360.0f;
  }
  Mol.Atom_Coor[k] = c;
  Mol.Conn[k] = cn;
  Mol.Atom_Biso[k] = n >= 7 ? v[6] : 0.5f;
  Mol.Atom_Occ[k] = n >= 8 ? v[7] : 1.0f;
  const bool bad = detail::bad_connectivity(cn, a);
  if (Mol.Coordinate_Type == "Z") {
    if (a == 2 && cn[0] == 0 && cn[1] == 0 && cn[2] == 0) Mol.Conn[k][0] = 1;
    if (bad) {
      set_error("The Z-matrix connectivity is wrong: " + text::rtrim(rest, " \t\r"));
      return false;
    }
  } else if (bad) {
    Mol.Has_Connectivity = false;
  }
  Mol.Atom_Coor_Mult[k] = Vec3{};
  Mol.Atom_Biso_Mult[k] = 0.0f;
  Mol.Atom_Occ_Mult[k] = 0.0f;
  return !vary || read_atom_codes(k);
}

// The line after a "VARY" atom: 3 coordinate codes, or 5 with Biso and Occ.
bool Block_Reader::read_atom_codes(std::size_t k) {
  const std::string msg = "Error reading the refinement codes of atoms in the molecule: " + name;
  if (!next(line)) {
    set_error(msg);
    return false;
  }
  const int nc = numbers(line, v, iv, 5);
  if (nc != 3 && nc != 5) {
    set_error(msg);
    return false;
  }
  Mol.Atom_Coor_Mult[k] = {v[0], v[1], v[2]};
  if (nc == 5) {
    Mol.Atom_Biso_Mult[k] = v[3];
    Mol.Atom_Occ_Mult[k] = v[4];
  }
  return true;
}

void read_block(const std::function<bool(std::string&)>& raw, bool from_unit, Molecule_Type& Mol) {
  Block_Reader r{raw, from_unit, Mol, {}, {}, {}, {}};
  try {
    int natoms = 0;
    bool molex = false;
    if (!r.find_header() || !r.read_header(natoms, molex)) return;
    if (molex) {
      std::string tt;
      if (!r.read_placement(tt) || !r.read_thermal(tt)) return;
    }
    Mol.Has_Connectivity = true;
    for (int a = 1; a <= natoms; ++a)
      if (!r.read_atom(a, natoms)) return;
  } catch (const std::exception& ex) {
    set_error(std::string("Error reading the molecule: ") + ex.what());
  }
}

}  // namespace

void Read_Molecule_From_Lines(std::span<const std::string> Lines, int& First_Line, int Last_Line,
                              Molecule_Type& Mol) {
  Init_Molecule(Mol);
  Init_Err_Molec();
  if (First_Line > Last_Line) {
    set_error("Not found Molecule");
    return;
  }
  const int last = std::min<int>(Last_Line, static_cast<int>(Lines.size()));
  int i = First_Line - 1;
  auto raw = [&](std::string& out) {
    while (++i <= last) {
      if (i < 1) continue;
      First_Line = i;
      out = Lines[static_cast<std::size_t>(i - 1)];
      return true;
    }
    First_Line = Last_Line + 1;
    return false;
  };
  read_block(raw, false, Mol);
}

void Read_Molecule_From_Unit(int Unit, Molecule_Type& Mol) {
  Init_Molecule(Mol);
  Init_Err_Molec();
  auto raw = [&](std::string& out) { return fortran_io::read_line(Unit, out) == 0; };
  read_block(raw, true, Mol);
}

}  // namespace TELK_Molecules
