// Connectivity of a Cartesian molecule, the reference-atom ordering and the
// internal reference frame.
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/molecules/mol_types/mol_detail.h"
#include "lib/molecules/mol_types/molecules.h"

namespace TELK_Molecules {

namespace {

using detail::set_error;

// Puts the atoms in the order given (0-based source positions), all
// per-atom arrays together.
void permute_atoms(Molecule_Type& m, const std::vector<std::size_t>& order) {
  // Entry q of order names the old position of the atom that moves to position q, so the order {2,
  // 0, 1} turns labels A, B, C into C, A, B. The copy in old is needed because v is overwritten
  // while it is still being read.
  auto apply = [&](auto& v) {
    auto old = v;
    for (std::size_t q = 0; q < order.size() && q < v.size(); ++q) v[q] = old[order[q]];
  };
  apply(m.Atom_Label);
  apply(m.Atom_Species);
  apply(m.Atom_Z);
  apply(m.Atom_Ptr);
  apply(m.Atom_Coor);
  apply(m.Atom_Coor_Mult);
  apply(m.Atom_Coor_Code);
  apply(m.Atom_Biso);
  apply(m.Atom_Biso_Mult);
  apply(m.Atom_Biso_Code);
  apply(m.Atom_Occ);
  apply(m.Atom_Occ_Mult);
  apply(m.Atom_Occ_Code);
  apply(m.Bond_Count);
  apply(m.Bond_Neighbours);
  apply(m.Bond_Kind);
  // Only the rows of Conn move here. The atom numbers inside them still refer to the old order, so
  // a caller must rewrite them, as Connectivity does, or translate them, as Fix_Reference does.
  apply(m.Conn);
}

// The match is exact after trimming: a species such as "H1" or "D" does not count as hydrogen.
bool is_hydrogen(const std::string& species) { return text::strip(species) == "H"; }

// Bond tables of one atom order: distances of bonded pairs (0 otherwise) and
// the lower atom number of each bonded pair (0 otherwise), both symmetric.
struct Bond_Tables {
  // Both tables are n by n, stored row after row. Indices are 0-based, but the numbers held in
  // pair are 1-based, which leaves 0 free to mean "not bonded".
  std::size_t n = 0;
  std::vector<float> dist;
  std::vector<int> pair;
  float d(std::size_t i, std::size_t j) const { return dist[i * n + j]; }
  int p(std::size_t i, std::size_t j) const { return pair[i * n + j]; }
};

Bond_Tables bond_tables(const Molecule_Type& m, float dmin, float dmax) {
  Bond_Tables t;
  t.n = static_cast<std::size_t>(m.Natoms);
  t.dist.assign(t.n * t.n, 0.0f);
  t.pair.assign(t.n * t.n, 0);
  for (std::size_t i = 0; i < t.n; ++i)
    for (std::size_t j = i + 1; j < t.n; ++j) {
      const float d = TELK_Geometry_Calc::Point_Distance(m.Atom_Coor[i], m.Atom_Coor[j]);
      // a distance of 0 is never a bond, whatever the lower limit
      if (d <= 0.0f || d < dmin || d > dmax) continue;
      // Two hydrogens on one carbon lie roughly 1.8 apart, inside the default limits of 0.6 to
      // 3.0, and would otherwise pass for a bond.
      if (is_hydrogen(m.Atom_Species[i]) && is_hydrogen(m.Atom_Species[j])) continue;
      t.dist[i * t.n + j] = t.dist[j * t.n + i] = d;
      // Since i is below j, i + 1 is the lower atom number of the pair. Atoms 2 and 5 bonded put 2
      // in both of their cells.
      t.pair[i * t.n + j] = t.pair[j * t.n + i] = static_cast<int>(i) + 1;
    }
  return t;
}

// The order is acceptable when each atom after the first is bonded to at least one atom before it.
// With bonds 1-3 and 2-3 only, atom 2 has no earlier partner and the answer is true.
bool needs_renumbering(const Bond_Tables& t) {
  for (std::size_t m = 1; m < t.n; ++m) {
    bool bonded = false;
    for (std::size_t c = 0; c < m && !bonded; ++c) bonded = t.p(m, c) != 0;
    if (!bonded) return true;
  }
  return false;
}

// Atom 1, then every atom with a bonded partner by the lowest number among
// its partners, then the atoms without any partner in their order.
std::vector<std::size_t> new_order(const Bond_Tables& t) {
  // Needs at least one atom, because atom 1 is listed unconditionally. For bonds 1-3 and 2-3, row
  // 1 adds atom 3 and row 3 adds atom 2, giving {0, 2, 1}.
  std::vector<std::size_t> order{0};
  std::vector<bool> listed(t.n, false);
  listed[0] = true;
  for (std::size_t p = 0; p < t.n; ++p)
    for (std::size_t k = 0; k < t.n; ++k)
      if (t.p(p, k) != 0 && !listed[k]) {
        listed[k] = true;
        order.push_back(k);
      }
  // Adding the unbonded atoms makes the result a full permutation, so permute_atoms loses and
  // repeats no atom.
  for (std::size_t k = 0; k < t.n; ++k)
    if (!listed[k]) order.push_back(k);
  return order;
}

// Nearest atom bonded to x among atoms 1..m-1 (0-based below m), not
// excluded; atom 1 when there is none.  Returns an atom number.
int nearest(const Bond_Tables& t, std::size_t x, std::size_t m, const std::set<int>& excluded) {
  int best = 0;
  float bd = 0.0f;
  for (std::size_t c = 0; c < m; ++c) {
    const float d = t.d(x, c);
    const int num = static_cast<int>(c) + 1;
    // The strict comparison keeps the lower atom number when two distances are equal.
    if (d > 0.0f && !excluded.count(num) && (best == 0 || d < bd)) {
      best = num;
      bd = d;
    }
  }
  return best == 0 ? 1 : best;
}

// Bonded partners (pair cell non-zero) in row x over atoms 1..m-1 whose cell
// differs from every excluded number.
int count_partners(const Bond_Tables& t, std::size_t x, std::size_t m, const std::set<int>& excluded) {
  // The cell of a partner numbered above x holds x's own number, so once that is excluded only
  // lower-numbered partners count. A positive count also ensures that nearest, called with the
  // same arguments, finds a real partner and does not fall back to atom 1.
  int c = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const int v = t.p(x, k);
    if (v != 0 && !excluded.count(v)) ++c;
  }
  return c;
}

int lowest_other(std::size_t m, const std::set<int>& excluded) {
  for (int k = 1; k <= static_cast<int>(m); ++k)
    if (!excluded.count(k)) return k;
  return 0;
}

// Here m is the 0-based position of the atom described, and so also the number of atoms before it;
// references are chosen among those only. In a chain 1-2-3-4, atom 4 gets {3, 2, 1}.
IVec3 references(const Bond_Tables& t, std::size_t m) {
  IVec3 r{0, 0, 0};
  r[0] = nearest(t, m, m, {});
  if (m < 2) return r;
  const int n1 = r[0];
  const auto i1 = static_cast<std::size_t>(n1 - 1);
  // The second reference is sought among the partners of the first, then among those of the atom
  // itself, then by lowest number. With atoms 2 and 3 both bonded only to atom 1, atom 3 reaches
  // the last rule and gets {1, 2, 0}.
  if (count_partners(t, i1, m, {n1}) > 0)
    r[1] = nearest(t, i1, m, {n1});
  else if (count_partners(t, m, m, {n1}) > 0)
    r[1] = nearest(t, m, m, {n1});
  else
    r[1] = lowest_other(m, {n1});
  if (m < 3) return r;
  const int n2 = r[1];
  const auto i2 = static_cast<std::size_t>(n2 - 1);
  const std::set<int> ex{n1, n2};
  if (count_partners(t, i2, m, ex) > 0)
    r[2] = nearest(t, i2, m, ex);
  else if (count_partners(t, i1, m, ex) > 0)
    r[2] = nearest(t, i1, m, ex);
  else if (count_partners(t, m, m, ex) > 0)
    r[2] = nearest(t, m, m, ex);
  else
    r[2] = lowest_other(m, ex);
  return r;
}

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 scaled(const Vec3& v, float f) { return {v[0] * f, v[1] * f, v[2] * f}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Axes e1, e2, e3 of the frame on atoms 2 and 3 (atom 1 at the origin);
// false when they are undefined.  With fewer than three atoms any
// right-handed completion of the axes that exist serves.
bool frame_axes(const std::vector<Vec3>& x, Vec3& e1, Vec3& e2, Vec3& e3) {
  constexpr float kTiny = 1.0e-5f;
  if (x.size() < 2) {
    e1 = {1, 0, 0};
    e2 = {0, 1, 0};
    e3 = {0, 0, 1};
    return true;
  }
  const float l2 = length(x[1]);
  if (l2 <= kTiny) return false;
  e1 = scaled(x[1], 1.0f / l2);
  Vec3 a3{};
  if (x.size() >= 3) {
    a3 = x[2];
  } else {
    // the cell axis least aligned with e1
    std::size_t k = 0;
    // The strict comparison keeps the first axis on a tie: for e1 = (1, 0, 0) the y axis is taken.
    // An axis far from e1 keeps the cross product below well away from zero.
    for (std::size_t j = 1; j < 3; ++j)
      if (std::abs(e1[j]) < std::abs(e1[k])) k = j;
    a3[k] = 1.0f;
  }
  const Vec3 v = TELK_Math_3D::Cross_Product_sp(e1, a3);
  const float lv = length(v);
  // The length of v is that of a3 times the sine of its angle to e1, so scaling the limit by a3
  // makes this a test of the angle, whatever the size of the molecule.
  if (lv <= kTiny * length(a3) || length(a3) <= kTiny) return false;
  e3 = scaled(v, 1.0f / lv);
  // e3 and e1 are perpendicular unit vectors, so e2 needs no normalising. This order of factors
  // gives atom 3 a positive y.
  e2 = TELK_Math_3D::Cross_Product_sp(e3, e1);
  return true;
}

}  // namespace

void Connectivity(Molecule_Type& Mol, std::optional<float> Dmin, std::optional<float> Dmax) {
  const float dmin = Dmin.value_or(0.6f), dmax = Dmax.value_or(3.0f);
  if (Mol.Coordinate_Type != "C") {
    set_error("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return;
  }
  if (Mol.Natoms <= 0) return;
  try {
    Bond_Tables t = bond_tables(Mol, dmin, dmax);
    if (t.n >= 2 && needs_renumbering(t)) {
      permute_atoms(Mol, new_order(t));
      // The first tables are indexed by the old atom order and must be rebuilt before references
      // are drawn from them.
      t = bond_tables(Mol, dmin, dmax);
    }
    bool missing = false;
    for (std::size_t m = 0; m < t.n; ++m) {
      const IVec3 r = m == 0 ? IVec3{0, 0, 0} : references(t, m);
      Mol.Conn[m] = r;
      if ((m == 1 && r[0] == 0) || (m == 2 && (r[0] == 0 || r[1] == 0)) ||
          (m >= 3 && (r[0] == 0 || r[1] == 0 || r[2] == 0)))
        missing = true;
    }
    if (missing) set_error("Error in Connectivity: Some Index are zeros");
  } catch (const std::exception& ex) {
    set_error(std::string("Error in Connectivity: ") + ex.what());
  }
}

void Fix_Reference(Molecule_Type& Mol, Molecule_Type* NewMol, int NAtom_O, int NAtom_X, int NAtom_XY) {
  // Without this, a caller passing the same object twice would have its input emptied on the next
  // line.
  if (NewMol == &Mol) NewMol = nullptr;
  if (NewMol) detail::empty_molecule(*NewMol);
  Init_Err_Molec();
  if (NAtom_O == NAtom_X) {
    set_error("The atom defining origin and X axis is the same");
    return;
  }
  if (NAtom_XY == NAtom_O || NAtom_XY == NAtom_X) {
    set_error("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return;
  }
  const int n = Mol.Natoms;
  if (n > 0) {
    // a position that the molecule lacks keeps its default number
    const int num[3] = {NAtom_O, NAtom_X, NAtom_XY};
    for (int p = 1; p <= 3; ++p) {
      const int k = num[p - 1];
      // With two atoms, for example, the first two numbers must lie in 1 to 2 and the third must
      // be exactly 3.
      if (p <= n ? (k < 1 || k > n) : k != p) {
        set_error("Error in Fix_Reference: a reference atom number is outside the molecule");
        return;
      }
    }
  }
  try {
    // The work is done on a copy, so Mol keeps its contents when a later step fails.
    Molecule_Type W = Mol;
    if (n > 0) {
      std::vector<std::size_t> order;
      const int num[3] = {NAtom_O, NAtom_X, NAtom_XY};
      // For five atoms with origin 3, X atom 1 and plane atom 5, order becomes {2, 0, 4, 1, 3}:
      // the chosen three, then the rest in their old sequence.
      for (int p = 0; p < std::min(n, 3); ++p) order.push_back(static_cast<std::size_t>(num[p] - 1));
      for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
        if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
      permute_atoms(W, order);
      if (W.Has_Connectivity) {
        // every atom's references follow their atoms
        std::vector<int> new_number(static_cast<std::size_t>(n));
        // This is the inverse of order: in that example old atom 3 becomes 1 and old atom 2
        // becomes 4. References of 0 are left as they are.
        for (std::size_t q = 0; q < order.size(); ++q) new_number[order[q]] = static_cast<int>(q) + 1;
        for (auto& c : W.Conn)
          for (int& e : c)
            if (e >= 1 && e <= n) e = new_number[static_cast<std::size_t>(e - 1)];
      }
    }
    if (NewMol) {
      Init_Molecule(*NewMol, W.Natoms);
      if (NewMol->Natoms < 1) {
        set_error("Error in Fix_Reference: The optional variable was not dimensioned!");
        return;
      }
      *NewMol = std::move(W);
    } else {
      Mol = std::move(W);
    }
  } catch (const std::exception& ex) {
    set_error(std::string("Error in Fix_Reference: ") + ex.what());
  }
}

void Fix_Orient_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol, int NAtom_O, int NAtom_X, int NAtom_XY,
                          Mat3* Axes_Matrix) {
  if (NewMol == &Mol) NewMol = nullptr;
  if (NewMol) detail::empty_molecule(*NewMol);
  try {
    Molecule_Type W;
    if (Mol.Natoms > 0) Init_Molecule(W, Mol.Natoms);
    Fix_Reference(Mol, &W, NAtom_O, NAtom_X, NAtom_XY);
    if (Err_Molec) return;
    auto& x = W.Atom_Coor;
    const Vec3 t = x[0];
    for (std::size_t i = 1; i < x.size(); ++i) x[i] = {x[i][0] - t[0], x[i][1] - t[1], x[i][2] - t[2]};
    x[0] = {0, 0, 0};
    Vec3 e1{}, e2{}, e3{};
    if (!frame_axes(x, e1, e2, e3)) {
      set_error("Error in Fix_Orient_Cartesian: the reference atoms coincide or lie on one line");
      return;
    }
    // The axes form the columns of the matrix, so it turns new coordinates back into the shifted
    // old ones; the loop below applies its transpose.
    if (Axes_Matrix)
      for (std::size_t k = 0; k < 3; ++k) (*Axes_Matrix)[k] = {e1[k], e2[k], e3[k]};
    // With atom 1 at the origin, atom 2 at (0, 2, 0) and atom 3 at (0, 0, 1), the new positions
    // are (2, 0, 0) and (0, 1, 0).
    for (std::size_t i = 1; i < x.size(); ++i) x[i] = {dot(e1, x[i]), dot(e2, x[i]), dot(e3, x[i])};
    if (NewMol) {
      if (W.Natoms < 1) {
        set_error("Error in Fix_Orient_Cartesian: The optional variable was not dimensioned!");
        return;
      }
      *NewMol = std::move(W);
    } else {
      Mol = std::move(W);
    }
  } catch (const std::exception& ex) {
    set_error(std::string("Error in Fix_Orient_Cartesian: ") + ex.what());
  }
}

}  // namespace TELK_Molecules
