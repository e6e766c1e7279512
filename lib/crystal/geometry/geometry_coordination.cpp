// The coordination record and its two searches.
#include <cmath>
#include <exception>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/crystal/geometry/geometry_search.h"

namespace TELK_Geometry_Calc {

// Keeps the shared coordination record and fills it with the neighbours found around each atom
// within a distance limit. Allocate_Coordination_Arrays has to size the record first, as both
// searches return at once when the atom list is longer than the record. A search hands the
// symmetry images of the atoms to an Image_Search and copies each reported image into the next
// free entry of the atom's row, growing the rows when they are full. Set_Coordination_Info redoes
// the whole list, Set_Coordination_Info_Orbits the rows touched by one moved atom.
Coordination_Info_Type Coordination_Info;

namespace detail {

// Images are laid out atom by atom, so operator s on atom k sits at k * nops + s, counted from 0;
// with 4 operators, atom 2 under operator 3 is entry 11. nops must not exceed the size of SymOp.
std::vector<Vec3> operator_images(const std::vector<Vec3>& x, const Space_Group_Type& SpG, int nops) {
  std::vector<Vec3> r(x.size() * static_cast<std::size_t>(nops));
  for (std::size_t k = 0; k < x.size(); ++k)
    for (int s = 0; s < nops; ++s) r[k * nops + s] = TELK_Crystallographic_Symmetry::ApplySO(SpG.SymOp[s], x[k]);
  return r;
}

std::vector<Vec3> atom_positions(const Atom_List_Type& A) {
  const int n = std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size()));
  std::vector<Vec3> x(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) x[k] = A.Atoms[k].Coord;
  return x;
}

std::vector<Vec3> centring_vectors(const Space_Group_Type& SpG) {
  std::vector<Vec3> c;
  const int n = std::min<int>(std::max(SpG.Num_Lat, 1), static_cast<int>(SpG.Latt_trans.size()));
  for (int l = 0; l < n; ++l) c.push_back(SpG.Latt_trans[l]);
  // The result is never empty: a zero vector stands in for an empty Latt_trans.
  if (c.empty()) c.push_back(Vec3{0.0f, 0.0f, 0.0f});
  return c;
}

// Room for one more neighbour of every atom: the capacity doubles.
void grow_coordination(Coordination_Info_Type& C, int need) {
  if (need <= C.Max_Coordination) return;
  const int cap = std::max(need, 2 * C.Max_Coordination);
  for (int i = 0; i < C.Num_Coord_Atoms; ++i) {
    C.Neighbour_Atom[i].resize(cap, 0);
    C.Neighbour_Op[i].resize(cap, 0);
    C.Neighbour_Dist[i].resize(cap, 0.0f);
    C.Neighbour_Dist_Sigma[i].resize(cap, 0.0f);
    C.Neighbour_Trans[i].resize(cap, Vec3{0.0f, 0.0f, 0.0f});
  }
  // Raised after the rows, so that if a resize throws, each row still holds at least the stated
  // capacity.
  C.Max_Coordination = cap;
}

}  // namespace detail

using namespace detail;

// The capacity per atom is the larger of atoms times operators and the cube of d_max / 0.4. For 10
// atoms, 8 operators and d_max 4.0 that is max(80, 1000) = 1000. A non-finite d_max makes the cube
// 0, and when memory runs out the record is left empty with max_coord 0.
void Allocate_Coordination_Arrays(int n_atoms, int n_ops, float d_max, int& max_coord) {
  Deallocate_Coordination_Arrays();
  auto& C = Coordination_Info;
  const double q = static_cast<double>(d_max) / 0.4;
  const double cube = std::isfinite(q) ? std::min(q * q * q, 1.0e8) : 0.0;
  const long long a = static_cast<long long>(std::max(n_atoms, 0)) * std::max(n_ops, 0);
  const long long cap = std::max(a, static_cast<long long>(std::trunc(cube)));
  try {
    const std::size_t n = static_cast<std::size_t>(std::max(n_atoms, 0));
    const std::size_t c = static_cast<std::size_t>(cap);
    C.Coord_Count.assign(n, 0);
    C.Neighbour_Atom.assign(n, std::vector<int>(c, 0));
    C.Neighbour_Op.assign(n, std::vector<int>(c, 0));
    C.Neighbour_Dist.assign(n, std::vector<float>(c, 0.0f));
    C.Neighbour_Dist_Sigma.assign(n, std::vector<float>(c, 0.0f));
    C.Neighbour_Trans.assign(n, std::vector<Vec3>(c, Vec3{0.0f, 0.0f, 0.0f}));
    C.Num_Coord_Atoms = n_atoms;
    C.Max_Coordination = static_cast<int>(cap);
  } catch (const std::exception&) {
    Deallocate_Coordination_Arrays();
  }
  max_coord = C.Max_Coordination;
}

void Deallocate_Coordination_Arrays() {
  auto& C = Coordination_Info;
  C.Coord_Count = {};
  C.Neighbour_Atom = {};
  C.Neighbour_Op = {};
  C.Neighbour_Dist = {};
  C.Neighbour_Dist_Sigma = {};
  C.Neighbour_Trans = {};
  C.Num_Coord_Atoms = 0;
  C.Max_Coordination = 0;
}

namespace {

struct Full_Search {
  Image_Search search;
  int natoms;
};

Full_Search make_full_search(float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG,
                             const Atom_List_Type& A) {
  const std::vector<Vec3> x = atom_positions(A);
  const int nops = std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymOp.size()));
  std::array<int, 3> n{};
  // One more than the whole cells that fit in d_max: 12 angstroms along a 5 angstrom axis give 2 +
  // 1 = 3.
  for (int m = 0; m < 3; ++m) n[m] = static_cast<int>(std::trunc(d_max / Cell.Cell_Len[m])) + 1;
  const int natoms = static_cast<int>(x.size());
  return Full_Search{Image_Search(Cell, operator_images(x, SpG, std::max(nops, 0)), natoms, std::max(nops, 0), n, {},
                                  d_max),
                     natoms};
}

// Neighbours of atom i (0-based) into the record; trans: write the translations.
void search_atom(Image_Search& S, const Atom_List_Type& A, int i, bool trans) {
  auto& C = Coordination_Info;
  int count = 0;
  S.run(A.Atoms[i].Coord, [&](const Search_Image& im) {
    if (count >= C.Max_Coordination) grow_coordination(C, count + 1);
    C.Neighbour_Atom[i][count] = im.k + 1;
    C.Neighbour_Op[i][count] = im.s + 1;
    C.Neighbour_Dist[i][count] = im.d;
    if (trans)
      C.Neighbour_Trans[i][count] = Vec3{static_cast<float>(im.t[0]), static_cast<float>(im.t[1]),
                                         static_cast<float>(im.t[2])};
    ++count;
    return true;
  });
  // Entries beyond this count may be left over from an earlier fill and must not be read.
  C.Coord_Count[i] = count;
}

bool record_fits(const Atom_List_Type& A) {
  const auto& C = Coordination_Info;
  const int n = std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size()));
  return n <= C.Num_Coord_Atoms && n <= static_cast<int>(C.Coord_Count.size());
}

}  // namespace

void Set_Coordination_Info(int /*max_coord*/, float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A) {
  if (!record_fits(A)) return;
  try {
    Full_Search F = make_full_search(d_max, Cell, SpG, A);
    for (int i = 0; i < F.natoms; ++i) search_atom(F.search, A, i, true);
  } catch (const std::exception&) {
  }
}

// A must already hold the new position of atom n while the record still holds its old row. If atom
// 3 had neighbours 1 and 4 and now has 4 and 6, rows 3, 1, 4 and 6 are searched again.
void Set_Coordination_Info_Orbits(int n, int /*max_coord*/, float d_max, const Cell_Type& Cell,
                                  const Space_Group_Type& SpG, const Atom_List_Type& A) {
  if (!record_fits(A)) return;
  auto& C = Coordination_Info;
  try {
    Full_Search F = make_full_search(d_max, Cell, SpG, A);
    const int N = F.natoms;
    if (n < 1 || n > N) return;
    const int c = n - 1;
    std::vector<char> mA(static_cast<std::size_t>(N), 0), mB(static_cast<std::size_t>(N), 0);
    mA[c] = 1;
    // The old neighbours are marked before search_atom overwrites row c, because an atom that has
    // lost its contact with c appears in the old row alone.
    for (int j = 0; j < C.Coord_Count[c]; ++j) {
      const int k = C.Neighbour_Atom[c][j];
      if (k >= 1 && k <= N) mA[k - 1] = 1;
    }
    search_atom(F.search, A, c, false);
    mA[c] = 0;
    mB[c] = 0;
    for (int j = 0; j < C.Coord_Count[c]; ++j) {
      const int k = C.Neighbour_Atom[c][j];
      if (k >= 1 && k <= N) mB[k - 1] = 1;
    }
    for (int h = 0; h < N; ++h)
      if (mA[h] || mB[h]) search_atom(F.search, A, h, false);
  } catch (const std::exception&) {
  }
}

}  // namespace TELK_Geometry_Calc
