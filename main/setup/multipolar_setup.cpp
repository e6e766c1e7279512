/*
 * Gives each multipolar site of a phase its local frame and checks that its atoms can be computed
 * before the cycles start. Set_Up_Multipolar_Atoms drives the work: it has Set_Local_Frames fill
 * the site matrices, builds a form-factor record per atom in the first pattern the phase
 * contributes to, refuses what cannot be handled, then lists the initial curves. The matrices live
 * in m.Multipolar_Sites, which atoms reach through their one-based Spc. Set_Local_Frames can also
 * be called by itself with a listing, and running it twice is harmless because it recomputes each
 * matrix from the site's own input.
 */
#include "main/setup/multipolar_setup.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/kernels/multipolar_form_factors.h"
#include "main/kernels/multipolar_kernel.h"

namespace Multipolar_Setup {

namespace {

namespace MF = Multipolar_Form_Factors;
namespace fio = fortran_io;

// The species of an object: the element its label begins with.
std::string object_species(const Run_Model::Atom_Record& a) {
  // The label is brought to two characters first because the second is read next. A digit there
  // becomes a blank, so O1 gives "O " while Fe1 keeps "Fe".
  std::string species = text::fit(a.Atom_Lab, 2);
  if (species[1] >= '0' && species[1] <= '9') species[1] = ' ';
  return species;
}
using V3 = std::array<float, 3>;

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float norm(const V3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Accepts an optional sign followed by digits and leaves v alone on failure. The limit of six
// characters keeps the value within 999999, so stoi cannot overflow; "+3" gives 3, while "3." and
// a lone "-" are refused.
bool whole_number(const std::string& w, int& v) {
  if (w.empty() || w.size() > 6) return false;
  std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
  if (i == w.size()) return false;
  for (std::size_t k = i; k < w.size(); ++k)
    if (w[k] < '0' || w[k] > '9') return false;
  v = std::stoi(w);
  return true;
}

// A null stream drops the warning silently. The unit matrix it mentions has already been stored by
// Set_Local_Frame before any of its warning returns.
void frame_warning(std::ostream* out, const std::string& line) {
  if (!out) return;
  *out << "  => WARNING! The given atom information cannot be used for calculating the rotation matrix\n"
       << "     The input line is:" << text::rtrim(line) << " -> The rotation matrix is fixed to be the unit matrix\n";
}

// The stop of a flipping-ratio phase whose atom cannot be refined as asked.
bool refuse(Control_File_Model& m, const Run_Model::Atom_Record& a, int n, const std::string& why) {
  return Observed_Data::Stop_Run(m, " Atom " + text::strip(a.Atom_Lab) + " of phase " + std::to_string(n) + ": " + why);
}

// Slots are counted from 1. Slots 6 to 12 and numbers outside 1 to 18 give an empty name, which
// check_codes replaces by the number, as in "parameter 7".
const char* slot_name(int s) {
  static const char* names[] = {"x", "y", "z", "Biso", "Occ", "", "", "", "", "", "", "", "beta11", "beta22", "beta33",
                                "beta12", "beta13", "beta23"};
  return s >= 1 && s <= 18 ? names[s - 1] : "";
}

// The parameters the flipping-ratio kernel forms no derivative for.
bool check_codes(Control_File_Model& m, int n) {
  const int off = m.Atom_Offset(n);
  // Every atom of the phase is examined, multipolar or not, and the first slot with a parameter
  // number ends the check, so one message is given at a time.
  for (int j = 1; j <= m.Phase(n).Nat; ++j) {
    const auto& a = m.Atom(off + j);
    for (int s = 1; s <= 18; ++s)
      if (a.Slots.Num(s) != 0)
        return refuse(m, a, n,
                      std::string("the flipping ratios give no derivative for ") +
                          (*slot_name(s) ? slot_name(s) : ("parameter " + std::to_string(s)).c_str()) +
                          ": refine only scale, extinction and form-factor parameters");
  }
  return true;
}

// MPOL needs the tabulated integrals in every case. For DIPO, QUAD and HXAP, l is 1, 2 and 3, and
// a second radial entry from 0 to l asks for them: QUAD with 2 does, with 3 does not. Other
// expansions keep l at -1 and need none.
bool needs_table(const MF::Form_Factor_Record& r) {
  const int l = r.Type == MF::Expansion::Dipo ? 1 : r.Type == MF::Expansion::Quad ? 2 : r.Type == MF::Expansion::Hxap ? 3 : -1;
  return r.Type == MF::Expansion::Mpol || (l > 0 && r.Radial[1] >= 0 && r.Radial[1] <= l);
}

// Patterns count from 1, so 0 is free to mean that the phase contributes to none.
int first_pattern(const Control_File_Model& m, int n) {
  for (int k = 1; k <= m.Pattern_Count(); ++k)
    if (m.In_Pattern(n, k).Phase_Contrib != 0) return k;
  return 0;
}

}  // namespace

void Orthonormal_Frame(V3& e1, V3& v, V3& e3, int& error) {
  error = 1;
  const float l1 = norm(e1);
  if (l1 < 1e-7f) return;
  const V3 u{e1[0] / l1, e1[1] / l1, e1[2] / l1};
  // Just the part of v perpendicular to e1 matters, and parallel vectors fail the length test
  // below. For e1 = (2,0,0) and v = (1,3,0), w is (0,0,3), so the frame becomes x, y, z.
  V3 w = cross(u, v);
  const float l3 = norm(w);
  if (l3 < 1e-7f) return;
  for (float& x : w) x /= l3;
  e1 = u, e3 = w, v = cross(w, u);
  error = 0;
}

void Set_Local_Frame(const Control_File_Model& m, int off, int n, const std::string& line, RMat3& mat, std::ostream* listing) {
  // Set before any parsing so that every early return leaves a usable matrix.
  mat = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::vector<std::string> w = text::words_of(line);
  if (w.size() > 6) w.resize(6);
  int a = 0, b = 0;
  if (w.size() < 6 || !whole_number(w[0], a) || !whole_number(w[1], b) || a < 1 || a > 3 || b < 1 || b > 3 || a == b)
    return frame_warning(listing, line);
  // The three axis numbers add up to 6, so axes 3 and 1 leave 2 for the normal.
  const int c = 6 - a - b;
  std::array<V3, 4> x{};
  for (int k = 0; k < 4; ++k) {
    // Labels are compared at six characters on both sides, and the first atom of the phase that
    // matches supplies the position.
    const std::string lab = text::fit(w[static_cast<std::size_t>(2 + k)].substr(0, 6), 6);
    bool found = false;
    for (int j = 1; j <= m.Phase(n).Nat && !found; ++j) {
      const auto& at = m.Atom(off + j);
      if (text::fit(at.Atom_Lab, 6) != lab) continue;
      x[static_cast<std::size_t>(k)] = {at.Slots.Par(1), at.Slots.Par(2), at.Slots.Par(3)};
      found = true;
    }
    if (!found) return frame_warning(listing, line);
  }
  const auto& M = m.Phase(n).Cell_Rec.Cr_Orth_cel;
  // Differences of atom coordinates are turned into Cartesian components with the cell's matrix;
  // lengths and angles taken from raw cell fractions would be wrong in a general cell.
  const auto cart = [&](const V3& p, const V3& q) {
    V3 d{q[0] - p[0], q[1] - p[1], q[2] - p[2]}, r{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) r[static_cast<std::size_t>(i)] += M[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * d[static_cast<std::size_t>(k)];
    return r;
  };
  V3 u = cart(x[0], x[1]), t = cart(x[2], x[3]), nn{};
  int err = 0;
  Orthonormal_Frame(u, t, nn, err);
  if (err) return frame_warning(listing, line);
  for (int i = 0; i < 3; ++i) {
    mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(a - 1)] = u[static_cast<std::size_t>(i)];
    mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(b - 1)] = t[static_cast<std::size_t>(i)];
    mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(c - 1)] = nn[static_cast<std::size_t>(i)];
  }
}

void Write_Form_Factor_Tables(Control_File_Model& m, int n, const std::string& head, std::ostream& out, bool initial) {
  const int p = first_pattern(m, n);
  const int off = m.Atom_Offset(n);
  for (int j = 1; j <= m.Phase(n).Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const MF::Expansion e = MF::Expansion_Type(a.Atom_Typ);
    if (e == MF::Expansion::None) continue;
    const MF::Form_Factor_Record r = MF::Make_Record(m, p, off + j);
    if (initial)
      out << '\n' << head << text::fit(a.Atom_Lab, 6) << "  " << text::fit(object_species(a), 4) << '\n'
          << "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): \n\n";
    else
      out << head << text::strip(a.Atom_Lab) << '\n'
          << "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): \n";
    std::string row;
    for (int i = 1; i <= 100; ++i) {
      const float s = 0.01f * static_cast<float>(i);
      float fr = 0, fi = 0;
      // Both routines take the square of sinTheta/Lambda. The MPOL one gets no direction, while
      // the others are evaluated along local z; the imaginary part is computed but not listed.
      if (e == MF::Expansion::Mpol) MF::Magnetic_Form_Factor(r, s * s, fr, fi, nullptr, nullptr);
      else MF::Multipolar_Form_Factor_Value(r, s * s, {0.0f, 0.0f, 1.0f}, fr, fi);
      row += fio::write_F(fr, initial ? 12 : 9, 5);
      // Ten values make a line, and clearing the row here gives ten full lines per atom with
      // nothing left over at the end.
      if (i % 10 == 0) out << row << '\n', row.clear();
    }
  }
}

namespace {

// Only crystal-and-magnetic phases read the site blocks and use the magnetic
// density; elsewhere such an atom is a nuclear scatterer.
bool magnetic_density_phase(const Run_Model::Phase_Record& ph) { return std::abs(ph.Jbt) == 10 || ph.Jbt == -6; }

}  // namespace

void Set_Local_Frames(Control_File_Model& m, int n, std::ostream* listing) {
  const auto& ph = m.Phase(n);
  if (!magnetic_density_phase(ph)) return;
  const int off = m.Atom_Offset(n);
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    // Spc is a one-based index into the sites, so it is checked before 1 is subtracted from it.
    if (!MF::Is_Multipolar(a.Atom_Typ) || a.Spc < 1 || a.Spc > static_cast<int>(m.Multipolar_Sites.size())) continue;
    auto& site = m.Multipolar_Sites[static_cast<std::size_t>(a.Spc - 1)];
    if (site.Frame_Flag == -1) {
      RMat3 cols{};
      Set_Local_Frame(m, off, n, site.Frame_Text, cols, listing);
      // Set_Local_Frame returns the axes as columns, whereas a site keeps them as rows, hence the
      // swapped indices.
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) site.Mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = cols[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
    } else {
      // The rotation by minus the object's angle about its axis (in crystal
      // coordinates of the phase's cell), kept transposed as the frames
      // from atoms are: rows are the local axes.
      site.Mat = TELK_Crystal_Metrics::Rot_Matrix(site.Axis, site.Angle, &ph.Cell_Rec);
    }
    if (!listing) continue;
    *listing << "\n => Rotation matrix to local cartesian axis for atom: " << text::fit(a.Atom_Lab, 6) << "  "
             << text::fit(object_species(a), 4) << '\n';
    // The matrix whose columns are the local axes, row by row.
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t k = 0; k < 3; ++k) *listing << fio::write_F(site.Mat[k][i], 12, 4);
      *listing << '\n';
    }
  }
}

bool Set_Up_Multipolar_Atoms(Control_File_Model& m, int n, std::ostream* listing) {
  const auto& ph = m.Phase(n);
  if (!magnetic_density_phase(ph)) return true;
  // Phases that contribute to no pattern had no report that set their frames.
  Set_Local_Frames(m, n, nullptr);
  const int off = m.Atom_Offset(n);
  // With no contributing pattern p is 0 and no record can be built, so the loop skips its checks
  // and the set-up succeeds without a listing.
  const int p = first_pattern(m, n);
  bool any = false;
  for (int j = 1; j <= ph.Nat; ++j) {
    auto& a = m.Atom(off + j);
    const MF::Expansion e = MF::Expansion_Type(a.Atom_Typ);
    if (e == MF::Expansion::None) continue;
    any = true;
    if (p == 0) continue;
    const MF::Form_Factor_Record r = MF::Make_Record(m, p, off + j);
    if (needs_table(r) && !r.Has_Species)
      return refuse(m, a, n, "its radial model takes the tabulated <j> integrals, but no magnetic form factor is known for it");
  }
  if (!any || p == 0) return true;
  // Reached when the phase holds at least one atom with a magnetic expansion; the code check then
  // covers its ordinary atoms too.
  if (Structure_Kernels::Flipping_Phase(m, n) && !check_codes(m, n)) return false;
  if (listing) Write_Form_Factor_Tables(m, n, " => Initial magnetic form-factor for atom: ", *listing, true);
  return true;
}

}  // namespace Multipolar_Setup
