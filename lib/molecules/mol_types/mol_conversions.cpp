// The twelve molecule conversions between Cartesian, fractional, spherical
// and Z-matrix coordinates, all run inside one frame: emptied output, source
// check, work copy, conversion step, target letter, delivery.
#include <cmath>
#include <exception>
#include <functional>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/molecules/mol_types/mol_detail.h"
#include "lib/molecules/mol_types/molecules.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Molecules {

namespace {

namespace mg = TELK_Math_General;
namespace m3 = TELK_Math_3D;
using detail::set_error;

// The messages of one conversion's refusals, in the order run_frame tests for them; the first that
// applies ends the run. Callers fill the struct by position, so the order of the fields matters.
struct Frame_Messages {
  const char* not_source;
  const char* no_atoms;
  const char* not_dimensioned;
};

// Runs the conversion frame.  check (may be empty) makes the routine's own
// tests on the input after the common ones; step converts the work copy and
// returns false on failure (with the error set).  With steps_set_type the
// work copy keeps the code its steps left instead of the target letter.
void run_frame(Molecule_Type& Mol, Molecule_Type* NewMol, char source, char target, const Frame_Messages& msg,
               const std::function<bool(Molecule_Type&)>& check, const std::function<bool(Molecule_Type&)>& step,
               bool steps_set_type = false) {
  // This has to come before the emptying below, which would otherwise wipe the input before it is
  // read.
  if (NewMol == &Mol) NewMol = nullptr;  // an output that is the input converts in place
  // Clears Err_Molec, so that steps and checks that read it see their own failures and not an
  // earlier one. It stands outside the try block, so an error set in the catch is in place when
  // its destructor decides whether to put the old state back.
  detail::Keep_Error_State keep;
  try {
    // Emptied ahead of the tests, so a refused conversion leaves an output without atoms and not
    // the caller's earlier contents.
    if (NewMol) detail::empty_molecule(*NewMol);
    if (Mol.Coordinate_Type != std::string(1, source)) {
      set_error(msg.not_source);
      return;
    }
    if (Mol.Natoms <= 0) {
      set_error(msg.no_atoms);
      return;
    }
    // The check gets Mol itself, not a copy: what it writes there stays in the input even if the
    // step fails later.
    if (check && !check(Mol)) return;
    // The step works on a copy, so a failure halfway through the atoms never leaves Mol with a mix
    // of two coordinate types.
    Molecule_Type W = Mol;
    if (!step(W)) return;
    if (!steps_set_type) W.Coordinate_Type = std::string(1, target);
    if (NewMol) {
      Init_Molecule(*NewMol, W.Natoms);
      if (NewMol->Natoms <= 0) {
        set_error(msg.not_dimensioned);
        return;
      }
      *NewMol = std::move(W);
    } else {
      Mol = std::move(W);
    }
  } catch (const std::exception& ex) {
    set_error(std::string("Error in a molecule conversion: ") + ex.what());
    if (NewMol) detail::empty_molecule(*NewMol);
  }
}

float norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Below this length two positions coincide, and below this sine three lie on a line.
constexpr float kCoincident = 1.0e-5f;
// A pure ratio: the tests multiply it by the lengths involved, so they do not depend on the size
// of the molecule. kCoincident, in contrast, is an absolute length in the unit of the coordinates.
constexpr float kCollinearSine = 1.0e-5f;

// The stored matrix wins over the angles: while Has_Orient_Matrix is set, a change to Orientation
// alone has no effect on the conversions here.
Mat3 orientation_of(const Molecule_Type& m) {
  if (m.Has_Orient_Matrix) return m.Orient_Matrix;
  Mat3 e{};
  Set_Euler_Matrix(m.Rotation_Type, m.Orientation[0], m.Orientation[1], m.Orientation[2], e);
  return e;
}

// ---- Conversion steps on the work copy ------------------------------------

bool spherical_step(Molecule_Type& W) {
  // Each triple holds the distance, the angle from z and the angle about z, both in degrees. (2,
  // 90, 0) gives st = 1, cp = 1 and so (2, 0, 0); with a second value of 0 the atom lies on z
  // whatever the third is.
  for (auto& c : W.Atom_Coor) {
    const float r = c[0], st = mg::Sind_sp(c[1]), ct = mg::Cosd_sp(c[1]);
    const float sp = mg::Sind_sp(c[2]), cp = mg::Cosd_sp(c[2]);
    c = {(st * cp) * r, (st * sp) * r, ct * r};
  }
  return true;
}

bool cartesian_to_spherical_step(Molecule_Type& W) {
  for (auto& c : W.Atom_Coor) {
    float r = 0, t = 0, p = 0;
    // The results go to r, t and p first, because c is still the input of the call; they are then
    // stored in the order spherical_step reads.
    m3::Get_Spheric_Coord_sp(c, r, t, p, "D");
    c = {r, t, p};
  }
  return true;
}

// Rotates each atom by the orientation, turns it into cell fractions and then adds Centre, which
// is itself fractional. An atom at the molecule's origin therefore lands exactly on Centre.
bool cartesian_to_fractional_step(Molecule_Type& W, const Cell_Type& Cell) {
  const Mat3 e = orientation_of(W);
  // The matrix used is kept with the molecule, so that fractional_to_cartesian_step can undo this
  // same rotation.
  W.Orient_Matrix = e;
  W.Has_Orient_Matrix = true;
  for (auto& c : W.Atom_Coor) {
    const Vec3 f = m3::mat_vec(Cell.Orth_Cr_cel, m3::mat_vec(e, c));
    c = {f[0] + W.Centre[0], f[1] + W.Centre[1], f[2] + W.Centre[2]};
  }
  return true;
}

bool fractional_to_cartesian_step(Molecule_Type& W, const Cell_Type& Cell) {
  const Mat3& M = Cell.Cr_Orth_cel;
  // For a molecule in a crystal this undoes cartesian_to_fractional_step in reverse order: Centre
  // off, cell matrix, then the transpose, which is the inverse of a rotation matrix. The result is
  // in the molecule's own frame, not the crystal's.
  if (W.In_Crystal) {
    const Mat3 e = orientation_of(W);
    W.Orient_Matrix = e;
    W.Has_Orient_Matrix = true;
    const Mat3 et = m3::transpose(e);
    for (auto& c : W.Atom_Coor) c = m3::mat_vec(et, m3::mat_vec(M, sub(c, W.Centre)));
    return true;
  }
  // Without crystal information there is no centre or rotation to undo. Fix_Orient_Cartesian
  // reports through Err_Molec, which can be read as its result because run_frame cleared it at the
  // start.
  for (auto& c : W.Atom_Coor) c = m3::mat_vec(M, c);
  Fix_Orient_Cartesian(W);
  return !Err_Molec;
}

// Places atom i (0-based) from its Z-matrix entry and the atoms before it.
bool place_zmatrix_atom(Molecule_Type& W, std::size_t i) {
  IVec3& cn = W.Conn[i];
  Vec3& x = W.Atom_Coor[i];
  if (i == 0) {
    x = {0, 0, 0};
    cn = {0, 0, 0};
    return true;
  }
  // The second atom keeps just its distance and lies on the x axis; reorient_for_zmatrix relies on
  // this placing.
  if (i == 1) {
    x = {x[0], 0, 0};
    cn = {1, 0, 0};
    return true;
  }
  const float d = x[0], theta = x[1];
  // The third atom lies in the xy plane, bound to atom 1 if its first reference is 1 and to atom 2
  // otherwise. With atom 2 at x = 1.5, d = 1 and an angle of 120 at atom 2, the turned angle is 60
  // and the atom lands at (2.0, 0.866, 0).
  if (i == 2) {
    if (cn[0] == 1) {
      x = {d * mg::Cosd_sp(theta), d * mg::Sind_sp(theta), 0};
      cn = {1, 2, 0};
    } else {
      const float x2 = W.Atom_Coor[1][0];
      x = {x2 + d * mg::Cosd_sp(180.0f - theta), d * mg::Sind_sp(180.0f - theta), 0};
      cn = {2, 1, 0};
    }
    return true;
  }
  // Tested before the range check below, which would refuse a reference of 0 as an error.
  if (cn[0] == 0 || cn[1] == 0 || cn[2] == 0) return true;  // kept as given
  // References are 1-based, so for i = 3 (atom 4) they may be 1 to 3. A later atom still holds
  // distance and angles in Atom_Coor, and reading those as a position would give a wrong place
  // without any error.
  const int self = static_cast<int>(i) + 1;
  for (int r : cn)
    if (r < 1 || r >= self) {
      set_error("Error in Zmatrix_to_Cartesian: the reference atoms must come before the atom: " +
                text::rtrim(W.Atom_Label[i]));
      return false;
    }
  const Vec3& A = W.Atom_Coor[static_cast<std::size_t>(cn[0] - 1)];
  const Vec3& B = W.Atom_Coor[static_cast<std::size_t>(cn[1] - 1)];
  const Vec3& C = W.Atom_Coor[static_cast<std::size_t>(cn[2] - 1)];
  const Vec3 ba = sub(B, A), cb = sub(C, B);
  const float lba = norm(ba);
  const std::string degenerate =
      "Error in Zmatrix_to_Cartesian: coincident or collinear reference atoms for atom: " + text::rtrim(W.Atom_Label[i]);
  if (lba <= kCoincident) {
    set_error(degenerate);
    return false;
  }
  const Vec3 n = m3::Cross_Product_sp(ba, cb);
  const float c = mg::Cosd_sp(theta);
  // The absolute value keeps rounding from putting a tiny negative number under the root when c is
  // close to 1 or -1.
  const float s = std::sqrt(std::abs(1.0f - c * c));
  // The length of the cross product is both lengths times the sine, hence the scaled bound. With
  // "<=" the test also holds when B and C coincide, where both sides are 0.
  if (norm(n) <= kCollinearSine * lba * norm(cb)) {
    // collinear references fix only a bond angle of 0 or 180: on their line
    if (s > kCollinearSine) {
      set_error(degenerate);
      return false;
    }
    // Here c is 1 or -1 within rounding: the atom goes from A towards B for 0 and away from B for
    // 180. With A at the origin, B at (1.5, 0, 0), d = 1.2 and 180 degrees it lands at (-1.2, 0,
    // 0). The torsion has no meaning on a line and is not used.
    for (std::size_t k = 0; k < 3; ++k) x[k] = A[k] + d * c * ba[k] / lba;
    return true;
  }
  // A separate result, since x still holds the entry that the call reads.
  Vec3 p{};
  Position_From_Zmatrix_Entry(x, p, A, B, C);
  x = p;
  return true;
}

// Atoms are placed in rising order because each one may refer to those before it. On failure the
// copy is left half converted, and run_frame drops it.
bool zmatrix_step(Molecule_Type& W) {
  for (std::size_t i = 0; i < W.Atom_Coor.size(); ++i)
    if (!place_zmatrix_atom(W, i)) return false;
  return true;
}

// ---- Cartesian to Z-matrix ---------------------------------------------------

// Angle a-b-c in degrees; false when a or c coincides with b.
bool bond_angle(const Vec3& a, const Vec3& b, const Vec3& c, float& angle) {
  const Vec3 u = sub(a, b), v = sub(c, b);
  const float nu = norm(u), nv = norm(v);
  // Tested before the angle is taken, as a direction of zero length has no angle.
  if (nu <= kCoincident || nv <= kCoincident) return false;
  angle = detail::angle_at(a, b, c);
  return true;
}

// New orientation (E R) and centre of a molecule placed in a crystal, for the
// frame of its first three atoms.
bool reorient_for_zmatrix(Molecule_Type& W, const std::vector<Vec3>& r, const Cell_Type* Cell) {
  const Mat3 e = orientation_of(W);
  // Positions come from r and not from W, whose first three atoms already hold Z-matrix entries at
  // this point.
  const Vec3 a2 = sub(r[1], r[0]), a3 = sub(r[2], r[0]);
  const float l2 = norm(a2);
  if (l2 <= kCoincident) {
    set_error("Error in Cartesian_to_Zmatrix: the first two atoms coincide");
    return false;
  }
  const Vec3 u1{a2[0] / l2, a2[1] / l2, a2[2] / l2};
  const Vec3 w = m3::Cross_Product_sp(u1, a3);
  const float lw = norm(w);
  // u1 has length 1, so lw is the length of a3 times the sine of the angle at atom 1. The second
  // test catches a third atom that lies on the first.
  if (lw <= kCollinearSine * norm(a3) || norm(a3) <= kCoincident) {
    set_error("Error in Cartesian_to_Zmatrix: the first three atoms are collinear");
    return false;
  }
  const Vec3 u3{w[0] / lw, w[1] / lw, w[2] / lw};
  const Vec3 u2 = m3::Cross_Product_sp(u3, u1);
  // The columns are the axes of the Z-matrix frame seen in the old one: x from atom 1 to atom 2, y
  // on the side of atom 3, z normal to their plane. R times (l2, 0, 0) gives back a2, which
  // matches where place_zmatrix_atom puts the atoms.
  Mat3 R{};
  for (std::size_t k = 0; k < 3; ++k) {
    R[k][0] = u1[k];
    R[k][1] = u2[k];
    R[k][2] = u3[k];
  }
  if (Cell) {
    // The Z-matrix puts atom 1 at the origin, so Centre takes over its offset. In a cubic cell of
    // edge 10 with no rotation, atom 1 at (1, 0, 0) moves Centre by 0.1 along the first axis.
    const Vec3 s = m3::mat_vec(Cell->Orth_Cr_cel, m3::mat_vec(e, r[0]));
    for (std::size_t k = 0; k < 3; ++k) W.Centre[k] += s[k];
  } else if (dot(r[0], r[0]) > 1.0e-5f) {
    // The bound applies to the squared length, so without a cell atom 1 may be about 0.003 from
    // the origin; Centre then stays as it was.
    set_error("Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
    return false;
  }
  // R acts first, from the Z-matrix frame to the old molecular frame, and e then leads on into the
  // crystal. The reverse order would give another orientation.
  W.Orient_Matrix = m3::mat_mul(e, R);
  W.Has_Orient_Matrix = true;
  // a refusal is left in the geometry module's state; otherwise that state is kept
  namespace gc = TELK_Geometry_Calc;
  const bool geom_flag = gc::Err_Geometry;
  std::string geom_mess = gc::Err_Geometry_Mess;
  gc::Init_Err_Geometry();
  float phi = 0, theta = 0, chi = 0;
  gc::Get_PhiTheChi(W.Orient_Matrix, phi, theta, chi, std::string("D"));
  // A refusal here does not fail the conversion: Orientation keeps its earlier angles, and
  // orientation_of goes by the matrix stored above.
  if (!gc::Err_Geometry) {
    gc::Err_Geometry = geom_flag;
    gc::Err_Geometry_Mess = std::move(geom_mess);
    // stored in the molecule's own convention, so that Set_Euler_Matrix gives the matrix back
    if (W.Rotation_Type == "E")
      W.Orientation = {phi - 90.0f, theta, chi + 90.0f};
    else
      W.Orientation = {phi, theta, chi};
  }
  return true;
}

// Needs at least three atoms and a filled Conn, both ensured by the check in Cartesian_to_Zmatrix;
// the first three entries are written without a size test.
bool zmatrix_from_cartesian_step(Molecule_Type& W, const Cell_Type* Cell) {
  // Atom_Coor is overwritten entry by entry, while later atoms still measure from the Cartesian
  // positions of earlier ones.
  const std::vector<Vec3> r = W.Atom_Coor;
  const auto n = r.size();
  const int natoms = static_cast<int>(n);
  // Returns false in each case, so a caller can set the error and leave in one statement.
  auto coincident = [&](std::size_t i) {
    set_error("Error in Cartesian_to_Zmatrix: coincident atoms in the bond angle of atom: " + text::rtrim(W.Atom_Label[i]));
    return false;
  };
  W.Atom_Coor[0] = {0, 0, 0};
  W.Conn[0] = {0, 0, 0};
  W.Atom_Coor[1] = {norm(sub(r[1], r[0])), 0, 0};
  W.Conn[1] = {1, 0, 0};
  float angle = 0;
  // The same choice as in place_zmatrix_atom, so the entry converts back. Atoms at (0, 0, 0),
  // (1.5, 0, 0) and (1.5, 1, 0), with the third bound to atom 2, give the entry (1, 90, 0).
  if (W.Conn[2][0] == 1) {
    if (!bond_angle(r[2], r[0], r[1], angle)) return coincident(2);
    W.Conn[2] = {1, 2, 0};
    W.Atom_Coor[2] = {norm(sub(r[2], r[0])), angle, 0};
  } else {
    if (!bond_angle(r[2], r[1], r[0], angle)) return coincident(2);
    W.Conn[2] = {2, 1, 0};
    W.Atom_Coor[2] = {norm(sub(r[2], r[1])), angle, 0};
  }
  if (W.In_Crystal && !reorient_for_zmatrix(W, r, Cell)) return false;
  for (std::size_t i = 3; i < n; ++i) {
    const IVec3 cn = W.Conn[i];
    // A reference of 0 is an error in this direction, whereas place_zmatrix_atom leaves such an
    // atom as given.
    if (cn[0] == 0 || cn[1] == 0 || cn[2] == 0) {
      set_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + W.Atom_Label[i]);
      return false;
    }
    for (int c : cn)
      if (c < 1 || c > natoms) {
        set_error("Error in Cartesian_to_Zmatrix: a reference atom is outside the molecule for atom: " +
                  text::rtrim(W.Atom_Label[i]));
        return false;
      }
    const Vec3& j = r[static_cast<std::size_t>(cn[0] - 1)];
    const Vec3& k = r[static_cast<std::size_t>(cn[1] - 1)];
    const Vec3& l = r[static_cast<std::size_t>(cn[2] - 1)];
    // Called for its test alone; the angle is not used, as the next call works out the whole
    // entry.
    if (!bond_angle(r[i], j, k, angle)) return coincident(i);
    Zmatrix_Entry_From_Positions(W.Atom_Coor[i], r[i], j, k, l);
  }
  return true;
}

// A conversion made of two on the work copy; a failure of either is
// reported under the chain's name ("Error in <name>: Intermediate procedure
// fail (I)!" or "(II)!").
void run_chain(Molecule_Type& Mol, Molecule_Type* NewMol, char source, char target, const Frame_Messages& msg,
               const std::string& name, const std::function<void(Molecule_Type&)>& first,
               const std::function<void(Molecule_Type&)>& second) {
  // Err_Molec tells the outcome of the conversion just run, because the enclosing frame cleared
  // it. The new message replaces the inner one, so the caller sees the chain's name and the stage.
  auto passed = [&](const char* which) {
    if (!Err_Molec) return true;
    set_error("Error in " + name + ": Intermediate procedure fail (" + which + ")!");
    return false;
  };
  // Both conversions run in place on W, each in a frame of its own that sets the type letter. From
  // 'S' to 'Z', the first leaves 'C', which is the source letter the second asks for.
  run_frame(Mol, NewMol, source, target, msg, {}, [&](Molecule_Type& W) {
    first(W);
    if (!passed("I")) return false;
    second(W);
    return passed("II");
  });
}

}  // namespace

// ---- The twelve conversions --------------------------------------------------

void Spherical_to_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol) {
  run_frame(Mol, NewMol, 'S', 'C',
            {"Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
             "Error in Spherical_to_Cartesian: No atoms are defined",
             "Error in Spherical to Cartesian: The optional variable was not dimensioned!"},
            {}, spherical_step);
}

void Fractional_to_Cartesian(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_frame(Mol, NewMol, 'F', 'C',
            {"Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
             "Error in Fractional_to_Cartesian: No atoms are defined",
             "Error in Fractional to Cartesian: The optional variable was not dimensioned!"},
            {}, [&](Molecule_Type& W) { return fractional_to_cartesian_step(W, Cell); });
}

void Zmatrix_to_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol) {
  run_frame(Mol, NewMol, 'Z', 'C',
            {"Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
             "Error in Zmatrix_to_Cartesian: Not atoms are defined",
             "Error in ZMatrix to Cartesian: The optional variable was not dimensioned!"},
            {}, zmatrix_step);
}

void Cartesian_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_frame(
      Mol, NewMol, 'C', 'F',
      {"Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable",
       "Error in Cartesian_to_Fractional: The optional variable was not dimensioned!"},
      [](Molecule_Type& m) {
        // Centre and orientation place the molecule in the cell, so fractions are refused for one
        // that is not in a crystal.
        if (m.In_Crystal) return true;
        set_error("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
        return false;
      },
      [&](Molecule_Type& W) { return cartesian_to_fractional_step(W, Cell); });
}

void Cartesian_to_Spherical(Molecule_Type& Mol, Molecule_Type* NewMol) {
  run_frame(Mol, NewMol, 'C', 'S',
            {"Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
             "Error in Cartesian_to_Spherical: No atoms are defined",
             "Error in Cartesian_to_Spherical: The optional variable was not dimensioned!"},
            {}, cartesian_to_spherical_step);
}

void Cartesian_to_Zmatrix(Molecule_Type& Mol, Molecule_Type* ZMol, const Cell_Type* Cell, std::optional<float> Dmin,
                          std::optional<float> Dmax) {
  run_frame(
      Mol, ZMol, 'C', 'Z',
      {"Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Zmatrix: Not atoms are defined",
       "Error in Cartesian_to_Zmatrix: The optional variable was not dimensioned!"},
      [&](Molecule_Type& m) {
        if (m.Natoms < 3) {
          set_error("Error in Cartesian_to_Zmatrix: You need at least three atoms");
          return false;
        }
        // Connectivity already present is used as it is, and Dmin and Dmax then play no part.
        // Otherwise it is worked out in the caller's molecule and stays there, even when the
        // result goes to ZMol.
        if (!m.Has_Connectivity) {
          Connectivity(m, Dmin, Dmax);
          if (Err_Molec) {
            set_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
            return false;
          }
          m.Has_Connectivity = true;
        }
        return true;
      },
      [&](Molecule_Type& W) { return zmatrix_from_cartesian_step(W, Cell); });
}

// Cell may be null; it is needed when the molecule is in a crystal and its first atom is off the
// origin. Connectivity worked out on the way goes into the work copy, not into Mol.
void Spherical_to_ZMatrix(Molecule_Type& Mol, Molecule_Type* ZMol, const Cell_Type* Cell) {
  run_chain(
      Mol, ZMol, 'S', 'Z',
      {"Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined",
       "Error in Spherical to ZMatrix: The optional variable was not dimensioned!"},
      "Spherical_to_Zmatrix", [&](Molecule_Type& W) { Spherical_to_Cartesian(W); },
      [&](Molecule_Type& W) { Cartesian_to_Zmatrix(W, nullptr, Cell); });
}

// The second step's refusal (a molecule without crystal information) is
// reported in its own words, and the Cartesian work copy is delivered.
void Zmatrix_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_frame(
      Mol, NewMol, 'Z', 'F',
      {"Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found",
       "Error in ZMatrix_to_Fractional: The optional variable was not dimensioned!"},
      {},
      [&](Molecule_Type& W) {
        Zmatrix_to_Cartesian(W);
        if (Err_Molec) return false;  // references the placement refuses: nothing delivered
        // Its error is not tested: the message stays set, W still has the letter 'C', and the
        // final true passed to run_frame keeps that letter from being replaced by 'F'.
        Cartesian_to_Fractional(W, Cell);
        return true;
      },
      true);
}

// Unlike Zmatrix_to_Fractional, a molecule without crystal information fails here at stage II and
// nothing is delivered.
void Spherical_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_chain(
      Mol, NewMol, 'S', 'F',
      {"Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined",
       "Error in Spherical to Fractional: The optional variable was not dimensioned!"},
      "Spherical_to_Fractional", [&](Molecule_Type& W) { Spherical_to_Cartesian(W); },
      [&](Molecule_Type& W) { Cartesian_to_Fractional(W, Cell); });
}

void Zmatrix_to_Spherical(Molecule_Type& Mol, Molecule_Type* NewMol) {
  run_chain(
      Mol, NewMol, 'Z', 'S',
      {"Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms found",
       "Error in ZMatrix to Spherical: The optional variable was not dimensioned!"},
      "Zmatrix_to_Spherical", [&](Molecule_Type& W) { Zmatrix_to_Cartesian(W); },
      [&](Molecule_Type& W) { Cartesian_to_Spherical(W); });
}

// For a molecule in a crystal the distances and angles are taken about Centre and in the
// molecule's own axes, since the first step removes both shift and rotation.
void Fractional_to_Spherical(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_chain(
      Mol, NewMol, 'F', 'S',
      {"Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined",
       "Error in Fractional to Spherical: The optional variable was not dimensioned!"},
      "Fractional_to_Spherical", [&](Molecule_Type& W) { Fractional_to_Cartesian(W, Cell); },
      [&](Molecule_Type& W) { Cartesian_to_Spherical(W); });
}

// Cell serves both steps: the second needs it to move Centre when the first atom is not at the
// molecule's origin.
void Fractional_to_Zmatrix(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol) {
  run_chain(
      Mol, NewMol, 'F', 'Z',
      {"Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined",
       "Error in Fractional to ZMatrix: The optional variable was not dimensioned!"},
      "Fractional_to_Zmatrix", [&](Molecule_Type& W) { Fractional_to_Cartesian(W, Cell); },
      [&](Molecule_Type& W) { Cartesian_to_Zmatrix(W, nullptr, &Cell); });
}

}  // namespace TELK_Molecules
