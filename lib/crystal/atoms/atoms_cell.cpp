// Atoms of the asymmetric unit carried through the operators to the whole
// cell, and peaks merged into an atom list.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <ostream>
#include <stdexcept>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/atoms/atoms_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Atoms {

namespace CS = TELK_Crystallographic_Symmetry;
namespace MG = TELK_Math_General;
using fortran_io::write_F;

namespace {

using text::rtrim;

// Trailing blanks go before the suffix is added, so "Fe1  " with m = 3 gives "Fe1_3". The cut
// keeps the result within the 20 characters of the record's label.
std::string image_label(const std::string& label, int m) {
  std::string s = rtrim(label) + "_" + std::to_string(m);
  if (s.size() > 20) s.resize(20);
  return s;
}

std::string fixed_width(const std::string& s, std::size_t w) { return text::fit(s, w); }

Vec3 in_cell(const Vec3& x) { return MG::Modulo_Lat(x); }

// Number of leading operators to apply: the general multiplicity for the conventional cell,
// otherwise Num_Ops, doubled when Centred is 2 (4 operators give 8). The clamp to the size of
// SymOp keeps the callers' SymOp[j] in range.
int operator_count(const Space_Group_Type& SpG, bool conven) {
  int n = conven ? SpG.General_Multip : (SpG.Centred == 2 ? 2 * SpG.Num_Ops : SpG.Num_Ops);
  return std::clamp(n, 0, static_cast<int>(SpG.SymOp.size()));
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// a - b with each component brought to its nearest value about zero, so that
// two points on either side of a cell face (0.99999994 and 0) compare close.
Vec3 cell_difference(const Vec3& a, const Vec3& b) {
  Vec3 d = sub(a, b);
  // Taking off the nearest whole number leaves each component between -0.5 and 0.5: 0.99999994 - 0
  // becomes about -0.00000006 instead of almost a full cell.
  for (float& c : d) c -= std::round(c);
  return d;
}

}  // namespace

// Expands each active atom into its distinct images; inactive atoms are left out. The first entry
// keeps the atom's own label and Mult, while further images get a numbered label and Mult 1.
void Atom_List_To_Cell(const Space_Group_Type& SpG, const Atom_List_Type& A, Atom_List_Type& Ac, bool Conven) {
  const int nop = operator_count(SpG, Conven);
  std::vector<Atom_Type> work;
  try {
    // Natoms may be negative or differ from the vector's size, so the smaller non-negative count
    // bounds the loop.
    const std::size_t na = std::min(static_cast<std::size_t>(std::max(A.Natoms, 0)), A.Atoms.size());
    work.reserve(na * static_cast<std::size_t>(std::max(nop, 1)));
    std::vector<Vec3> images;
    for (std::size_t i = 0; i < na; ++i) {
      const Atom_Type& at = A.Atoms[i];
      if (!at.Active) continue;
      const std::size_t first = work.size();
      const Vec3 x = in_cell(at.Coord);
      work.push_back(at);
      work.back().Coord = x;
      images.assign(1, x);
      // Starts at 1 because x itself already stands for operator 0, which is taken to be the
      // identity.
      for (int j = 1; j < nop; ++j) {
        const Vec3 y = in_cell(CS::ApplySO(SpG.SymOp[j], x));
        std::size_t k = 0;
        const Vec3 zero{};
        for (; k < images.size(); ++k)
          if (MG::Equal_Vector_R(cell_difference(y, images[k]), zero, 3)) break;
        if (k < images.size()) {
          // images and work grow together, so image k is entry first + k. Each operator landing on
          // a known image adds the occupancy again: with 8 operators on a site of 4 positions, an
          // Occ of 0.5 is counted twice per image and ends at 1.0.
          work[first + k].Occ += at.Occ;
          continue;
        }
        images.push_back(y);
        Atom_Type img = at;
        img.Label = image_label(at.Label, static_cast<int>(images.size()));
        img.Coord = y;
        img.Active = true;
        img.Mult = 1;
        work.push_back(std::move(img));
      }
    }
    // Ac is freed only once work is complete, so it may be the same list as A.
    Deallocate_Atom_List(Ac);
    Ac.Natoms = static_cast<int>(work.size());
    Ac.Atoms = std::move(work);
  } catch (const std::exception&) {
    // A failure on the way, such as lack of storage, gives an emptied list instead of a partial
    // one.
    Deallocate_Atom_List(Ac);
  }
}

// Fills the in-cell arrays with the distinct positions of each atom, active or not, and writes the
// number found back into A as Mult. The first position is stored as given; only the generated ones
// are brought into the cell.
void Set_Atoms_In_Cell(std::ostream& Lun, bool Prt, bool Conven, const Space_Group_Type& SpG, Atom_List_Type& A,
                       Atoms_In_Cell_Type& Ac) {
  const int nop = operator_count(SpG, Conven);
  if (Prt) {
    if (Conven)
      Lun << "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"
             "     =============================================== \n\n";
    else
      Lun << "\n     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL \n"
             "     =========================================== \n\n";
  }
  auto line = [&](const std::string& label, const Vec3& x, const Atom_Type& at) {
    Lun << "       " << fixed_width(label, 5) << "  " << write_F(x[0], 10, 5) << write_F(x[1], 10, 5)
        << write_F(x[2], 10, 5) << "   M = " << write_F(at.Moment, 6, 3) << " Q = " << write_F(at.Charge, 6, 3)
        << '\n';
  };
  std::size_t n = 0;
  auto store = [&](const std::string& label, const Vec3& x, const Atom_Type& at) {
    // Doubling keeps regrowth rare: a full table of 8 grows to 16, and n + 1 covers the start from
    // 0. n advances only after all four values are written, so it counts complete entries.
    if (Ac.Cell_Label.size() <= n || Ac.Cell_Coord.size() <= n || Ac.Cell_Charge.size() <= n ||
        Ac.Cell_Moment.size() <= n)
      detail::grow_in_cell(Ac, std::max<std::size_t>(n + 1, 2 * n));
    Ac.Cell_Label[n] = label;
    Ac.Cell_Coord[n] = x;
    Ac.Cell_Charge[n] = at.Charge;
    Ac.Cell_Moment[n] = at.Moment;
    ++n;
  };
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(A.Natoms, 0)), A.Atoms.size());
  std::vector<Vec3> images;
  try {
    for (std::size_t i = 0; i < na; ++i) {
      Atom_Type& at = A.Atoms[i];
      const Vec3 x = at.Coord;
      store(image_label(at.Label, 1), x, at);
      images.assign(1, x);
      if (Prt) {
        Lun << "\n => Equivalent positions of atom: " << fixed_width(at.Label, 5) << '\n';
        line(image_label(at.Label, 1), x, at);
      }
      for (int j = 1; j < nop; ++j) {
        const Vec3 y = in_cell(CS::ApplySO(SpG.SymOp[j], x));
        bool same = false;
        for (const Vec3& im : images) {
          const Vec3 d = sub(im, y);
          // For the conventional cell only whole-cell shifts make two positions the same.
          // Otherwise centring translations do too, so in a body-centred lattice 0,0,0 and
          // 1/2,1/2,1/2 count once.
          same = Conven ? MG::ZbelongV(d) : CS::Lattice_Trans(d, SpG.Lattice_Letter);
          if (same) break;
        }
        if (same) continue;
        images.push_back(y);
        const std::string lab = image_label(at.Label, static_cast<int>(images.size()));
        store(lab, y, at);
        if (Prt) line(lab, y, at);
      }
      at.Mult = static_cast<int>(images.size());
    }
  } catch (const std::exception&) {
  }
  // Also reached after an exception, when the entries stored so far are kept and counted.
  Ac.Natoms = static_cast<int>(n);
  if (Prt) Lun << "\n\n";
}

// Builds one orbit per atom over the conventional cell. Orb is filled even when Lun is null, which
// only turns the printing off; A is left unchanged, the multiplicity going into the orbit.
void Write_Atoms_In_Cell(const Space_Group_Type& SpG, const TELK_Crystal_Metrics::Cell_Type& Cell,
                         const Atom_List_Type& A, Atom_Orbit_List_Type& Orb, std::ostream* Lun) {
  Orb.Orbits.clear();
  Orb.Orbits.shrink_to_fit();
  const std::size_t na = std::min(static_cast<std::size_t>(std::max(A.Natoms, 0)), A.Atoms.size());
  Orb.Natoms = static_cast<int>(na);
  Orb.Orbits.resize(na);
  if (Lun)
    *Lun << "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"
            "     =============================================== \n\n";
  const int nop = operator_count(SpG, true);
  auto cart = [&](const Vec3& x) {
    Vec3 c{};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) c[r] += Cell.Cr_Orth_cel[r][k] * x[k];
    return c;
  };
  // Dereferences Lun, so it may be called only after the null test.
  auto line = [&](const std::string& label, const Vec3& x) {
    const Vec3 c = cart(x);
    *Lun << "       " << fixed_width(label, 20) << "  " << write_F(x[0], 10, 5) << write_F(x[1], 10, 5)
         << write_F(x[2], 10, 5) << "  " << write_F(c[0], 10, 5) << write_F(c[1], 10, 5) << write_F(c[2], 10, 5)
         << '\n';
  };
  for (std::size_t i = 0; i < na; ++i) {
    const Atom_Type& at = A.Atoms[i];
    Atom_Orbit_Type& o = Orb.Orbits[i];
    const Vec3 x = in_cell(at.Coord);
    o.Orbit_Coord.assign(1, x);
    o.Orbit_Label.assign(1, image_label(at.Label, 1));
    if (Lun) {
      *Lun << "\n => Equivalent positions of atom: " << fixed_width(at.Label, 20) << '\n'
           << "                                    x         y         z          Xc        Yc        Zc\n";
      line(o.Orbit_Label[0], x);
    }
    for (int j = 1; j < nop; ++j) {
      const Vec3 y = in_cell(CS::ApplySO(SpG.SymOp[j], x));
      bool same = false;
      for (const Vec3& im : o.Orbit_Coord) {
        const Vec3 d = cell_difference(y, im);
        // The tolerance is on the sum of the three fractional differences: 0.001, 0.0005 and
        // 0.0003 add to 0.0018 and match, while three of 0.001 do not.
        if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 0.002f) {
          same = true;
          break;
        }
      }
      if (same) continue;
      o.Orbit_Coord.push_back(y);
      o.Orbit_Label.push_back(image_label(at.Label, static_cast<int>(o.Orbit_Coord.size())));
      if (Lun) line(o.Orbit_Label.back(), y);
    }
    o.Mult = static_cast<int>(o.Orbit_Coord.size());
    o.Chem_Symbol = at.Chem_Symbol;
  }
  if (Lun) *Lun << "\n\n";
}

// B must not be the same list as A, since it is freed before A is read.
void Add_Peaks_To_Atom_List(const TELK_Crystal_Metrics::Cell_Type& Cell, const Atom_List_Type& A, int N,
                            std::span<const std::array<float, 4>> Peaks, const Space_Group_Type& SpG,
                            Atom_List_Type& B) {
  Deallocate_Atom_List(B);
  const int npk = std::clamp(N, 0, static_cast<int>(Peaks.size()));
  const int na = std::clamp(A.Natoms, 0, static_cast<int>(A.Atoms.size()));
  // Makes a list entry from peak j (0-based); place is its 1-based position in B and gives the
  // label, so place 7 becomes "Pk_7" once the padding is stripped.
  auto peak_atom = [&](int j, int place) {
    Atom_Type a;
    std::string num = fortran_io::write_I(place, 4);
    num.erase(0, num.find_first_not_of(' '));
    a.Label = "Pk_" + num;
    a.Chem_Symbol = "**";
    a.Coord = {Peaks[j][0], Peaks[j][1], Peaks[j][2]};
    a.Occ = Peaks[j][3];
    a.Active = true;
    a.Mult = CS::Get_Multip_Pos(a.Coord, SpG);
    return a;
  };
  if (na < 1) {
    Allocate_Atom_List(npk, B);
    // Bounded by the size obtained, so nothing is written if the allocation fell short.
    for (int j = 0; j < static_cast<int>(B.Atoms.size()); ++j) B.Atoms[j] = peak_atom(j, j + 1);
    return;
  }
  const int nop = std::clamp(SpG.General_Multip, 0, static_cast<int>(SpG.SymOp.size()));
  // Peak number tied to each atom, counted from 1 so that 0 can mean none.
  std::vector<int> t(na, 0);
  std::vector<bool> tied(npk, false);
  for (int i = 0; i < na; ++i) {
    const Vec3 xa = in_cell(A.Atoms[i].Coord);
    for (int j = 0; j < npk; ++j) {
      const Vec3 p{Peaks[j][0], Peaks[j][1], Peaks[j][2]};
      for (int k = 0; k < nop; ++k) {
        const Vec3 d = sub(in_cell(CS::ApplySO(SpG.SymOp[k], p)), xa);
        Vec3 c{};
        for (int r = 0; r < 3; ++r)
          for (int q = 0; q < 3; ++q) c[r] += Cell.Cr_Orth_cel[r][q] * d[q];
        if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) <= 0.25f) {
          t[i] = j + 1;
          // Leaves only the operator loop; later peaks are still tried and overwrite t[i]. With
          // peaks 2 and 5 both in range, t[i] ends at 5.
          break;
        }
      }
    }
    // Done after the peak loop, so an atom marks only its final peak.
    if (t[i] > 0) tied[t[i] - 1] = true;
  }
  int nfree = 0;
  for (int j = 0; j < npk; ++j)
    if (!tied[j]) ++nfree;
  Allocate_Atom_List(na + nfree, B);
  // The fill below writes exactly na + nfree entries without further checks, so any other size
  // must stop here.
  if (B.Atoms.size() != static_cast<std::size_t>(na + nfree)) return;
  std::size_t n = 0;
  // Tied atoms come first, carrying the peak number in place of their chemical symbol; the two
  // passes keep the order of A within each group.
  for (int i = 0; i < na; ++i)
    if (t[i] > 0) {
      B.Atoms[n] = A.Atoms[i];
      B.Atoms[n++].Chem_Symbol = fortran_io::write_I(t[i], 2);
    }
  for (int i = 0; i < na; ++i)
    if (t[i] == 0) B.Atoms[n++] = A.Atoms[i];
  for (int j = 0; j < npk; ++j)
    if (!tied[j]) {
      // The label follows the place in B, not the peak number: after 3 atoms the first free peak
      // is "Pk_4" whichever peak it was.
      B.Atoms[n] = peak_atom(j, static_cast<int>(n) + 1);
      ++n;
    }
}

}  // namespace TELK_Atoms
