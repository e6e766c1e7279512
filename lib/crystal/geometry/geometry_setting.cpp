// Position lists and the setting change of a structure.
#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/crystal/geometry/geometry_detail.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"

namespace TELK_Geometry_Calc {

using namespace detail;
using TELK_Crystallographic_Symmetry::ApplySO;
using TELK_Crystallographic_Symmetry::Lattice_Trans;

namespace {

// Brings positions into one cell, so that points differing by whole cells can be compared
// directly.
Vec3 reduce3(const Vec3& v) { return {Reduce_Frac(v[0]), Reduce_Frac(v[1]), Reduce_Frac(v[2])}; }

using TELK_Math_3D::transpose;

// Keeps the three arrays at one length and at least doubles it, so that adding points one by one
// stays cheap: 8 entries with 9 needed become 16. Entries already there are kept; new ones have
// blank labels and tag 0.
void ensure_capacity(Position_List_Type& PL, std::size_t n) {
  if (PL.Positions.size() >= n && PL.Labels.size() >= n && PL.Tags.size() >= n) return;
  const std::size_t cap = std::max(n, 2 * PL.Positions.size());
  PL.Positions.resize(cap, Vec3{0.0f, 0.0f, 0.0f});
  PL.Labels.resize(cap, std::string(12, ' '));
  PL.Tags.resize(cap, 0);
}

// Orbit tags of points 0..n-1 of PL; returns the number of orbits.
int tag_orbits(const Space_Group_Type& SpG, Position_List_Type& PL, int n) {
  // Zero marks a point not yet in an orbit, and the whole array is cleared, including unused
  // entries beyond n. The array must hold at least n tags.
  std::fill(PL.Tags.begin(), PL.Tags.end(), 0);
  int norb = 0;
  const int nops = std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymOp.size()));
  for (int l = 0; l < n; ++l) {
    if (PL.Tags[l] != 0) continue;
    // The first untagged point starts a new orbit, so tags count from 1 in order of first
    // appearance. If points 0 and 2 are equivalent and 1 is not, the tags are 1, 2, 1 and the
    // result is 2.
    PL.Tags[l] = ++norb;
    for (int s = 0; s < nops; ++s) {
      const Vec3 y = reduce3(ApplySO(SpG.SymOp[s], PL.Positions[l]));
      // Points match when they differ by a translation of the group's lattice, so centring
      // translations join points into one orbit as well.
      for (int m = 0; m < n; ++m)
        if (PL.Tags[m] == 0 && Lattice_Trans(sub(PL.Positions[m], y), SpG.Lattice_Letter)) PL.Tags[m] = norb;
    }
  }
  return norb;
}

}  // namespace

// ---- Position lists -----------------------------------------------------------------

void Allocate_Position_List(int n, Position_List_Type& PL, int& ierr) {
  // ierr is 1 for a size below one, with the list left untouched, 0 on success and -1 when the
  // memory cannot be had.
  if (n < 1) {
    ierr = 1;
    return;
  }
  ierr = 0;
  try {
    // An allocated array keeps its capacity; one too small for n points grows to n.
    auto size = [n](std::size_t old) { return std::max(old, static_cast<std::size_t>(n)); };
    PL.Labels.assign(size(PL.Labels.size()), std::string(12, ' '));
    PL.Tags.assign(size(PL.Tags.size()), 0);
    PL.Positions.assign(size(PL.Positions.size()), Vec3{0.0f, 0.0f, 0.0f});
    // The array sizes are capacity only; whoever fills the list must set the number of points.
    PL.Num_Points = 0;
  } catch (const std::exception&) {
    ierr = -1;
  }
}

// Num_Points is not changed here. Code that reads a list takes the smaller of that count and the
// array size.
void Deallocate_Position_List(Position_List_Type& PL) {
  PL.Labels = {};
  PL.Tags = {};
  PL.Positions = {};
}

// ---- Setting change -------------------------------------------------------------------

void Transform_Position_List(const Mat3& M, const Vec3& o, const Position_List_Type& Pin, Position_List_Type& Pout,
                             int& ifail) {
  // A non-zero value from the inversion means that M cannot be used, and Pout is then left as it
  // was. Pin and Pout must be different lists, because Pout is written while Pin is still being
  // read.
  ifail = 0;
  Mat3 Minv{};
  TELK_Math_3D::Matrix_Inverse(M, Minv, ifail);
  if (ifail != 0) return;
  // The rows of M are the new axes in terms of the old ones, so coordinates change with the
  // transposed inverse.
  const Mat3 T = transpose(Minv);
  std::array<int, 3> lo{}, hi{};
  for (int i = 0; i < 3; ++i) {
    const float c1 = M[0][i], c2 = M[1][i], c3 = M[2][i];
    // The corners of the new cell, apart from the origin, measured along old axis i. Their
    // extremes tell how many old cells to search: for a doubled first axis the range is 0 to 2
    // there and 0 to 1 on the others.
    const float sums[7] = {c1, c2, c3, c1 + c2, c1 + c3, c2 + c3, c1 + c2 + c3};
    float mn = 0.0f, mx = 1.0f;
    for (float s : sums) {
      mn = std::min(mn, s);
      mx = std::max(mx, s);
    }
    lo[i] = static_cast<int>(fortran_io::nint(mn));
    hi[i] = static_cast<int>(fortran_io::nint(mx));
  }
  try {
    int c = 0;
    const int nin = std::min<int>(Pin.Num_Points, static_cast<int>(Pin.Positions.size()));
    for (int j = 0; j < nin; ++j) {
      for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
        for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
          for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
            const Vec3 x{Pin.Positions[j][0] + t1 - o[0], Pin.Positions[j][1] + t2 - o[1],
                         Pin.Positions[j][2] + t3 - o[2]};
            const Vec3 y = reduce3(mat_vec(T, x));
            bool dup = false;
            // Translations at both ends of the range often give the same point. With the first
            // axis doubled and no origin shift, x = 0.2 becomes 0.1, 0.6 and again 0.1, so two
            // points remain. Points from different input entries are compared as well.
            for (int l = c - 1; l >= 0 && !dup; --l) dup = Lattice_Trans(sub(Pout.Positions[l], y), "P");
            if (dup) continue;
            ensure_capacity(Pout, static_cast<std::size_t>(c) + 1);
            Pout.Positions[c] = y;
            ++c;
            const std::string lab = j < static_cast<int>(Pin.Labels.size()) ? rtrim(Pin.Labels[j]) : std::string();
            // The number runs through the whole output list and does not restart for each input
            // point.
            Pout.Labels[c - 1] = lab + "_" + std::to_string(c);
          }
    }
    // Set only when all points are done; after an exception the old count remains and ifail is -1.
    Pout.Num_Points = c;
  } catch (const std::exception&) {
    ifail = -1;
  }
}

// Leaves the orbit numbers in PL.Tags; their total is not returned. The count is limited to the
// arrays' real size before tagging.
void Position_List_Orbits(const Space_Group_Type& SpG, Position_List_Type& PL) {
  const int n = std::min<int>(PL.Num_Points, static_cast<int>(std::min(PL.Positions.size(), PL.Tags.size())));
  tag_orbits(SpG, PL, std::max(n, 0));
}

// Transforms each orbit of A into the new cell, adds the points a larger cell contains, and splits
// the result into orbits under SpG, each giving one atom of At. SpG is applied to the transformed
// coordinates, so it must describe the new setting. At is emptied first and stays empty when the
// matrix cannot be inverted.
void Change_Setting_SG(const Space_Group_Type& SpG, const Atom_Orbit_List_Type& A, const Mat3& M, const Vec3& o,
                       Atom_List_Type& At, const std::optional<std::string>& Code, bool Trace) {
  TELK_Atoms::Deallocate_Atom_List(At);
  // With this code M is used as given, with the new axes in its columns; otherwise they are in its
  // rows and it is transposed. Only "IT" and "it" are recognised, not mixed case.
  const bool it = Code && (Code->substr(0, 2) == "IT" || Code->substr(0, 2) == "it");
  const Mat3 S = it ? M : transpose(M);
  Mat3 Sinv{};
  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(S, Sinv, ifail);
  if (ifail != 0) {
    set_error("Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  std::ostringstream trace;
  // The trace is gathered in memory and written in one go, so every return from here on must call
  // this first.
  auto flush_trace = [&]() {
    if (Trace) platform::replace_file("similar_debug.lis", trace.str());
  };
  if (Trace) trace << "  Debugging SIMILAR calculations  \n  ============================== \n\n";

  // Volume of the new cell in units of the old one. Above 1 the cell holds more points than one
  // old orbit supplies, so old lattice translations have to be added.
  const float D = std::fabs(TELK_Math_3D::Determ_A_R(S));
  std::vector<Vec3> trans;
  if (D > 1.0001f) {
    std::array<int, 3> n{};
    for (int j = 0; j < 3; ++j) {
      float mx = 0.0f;
      for (int i = 0; i < 3; ++i) mx = std::max(mx, std::fabs(S[i][j]));
      // At least one step is taken along each axis. For a diagonal matrix (3,1,1) the limits are
      // 2, 1 and 1, which gives 11 translations; (0,0,0) is left out because the orbit itself is
      // entered separately.
      n[j] = std::max(1, static_cast<int>(fortran_io::nint(mx)) - 1);
    }
    for (int i1 = 0; i1 <= n[0]; ++i1)
      for (int i2 = 0; i2 <= n[1]; ++i2)
        for (int i3 = 0; i3 <= n[2]; ++i3)
          if (i1 != 0 || i2 != 0 || i3 != 0)
            trans.push_back(Vec3{static_cast<float>(i1), static_cast<float>(i2), static_cast<float>(i3)});
  }

  const int natoms = std::min<int>(A.Natoms, static_cast<int>(A.Orbits.size()));
  int mmax = 0;
  for (int i = 0; i < natoms; ++i) mmax = std::max(mmax, A.Orbits[i].Mult);
  // Upper limit for the points of one orbit, twice the number expected from the volume:
  // multiplicity 4 in a doubled cell gives 16.
  const int K = static_cast<int>(2.0f * static_cast<float>(mmax) * D);
  // Widened before multiplying so that the product cannot overflow an int. It is below one when
  // there are no atoms or no multiplicities.
  const long long N = static_cast<long long>(std::max(natoms, 0)) * K;
  if (N < 1) {
    set_error(" Error allocating PL for " + fortran_io::write_I(K, 8) + " values");
    flush_trace();
    return;
  }

  struct New_Atom {
    std::string label;
    Vec3 x;
  };
  // New atoms are collected here first, because their number is known only after all orbits have
  // been split, and At is allocated once for that number.
  std::vector<New_Atom> work;
  try {
    Position_List_Type PL;
    int ierr = 0;
    Allocate_Position_List(std::max(K, 1), PL, ierr);
    if (ierr != 0) {
      set_error(" Error allocating PL for " + fortran_io::write_I(K, 8) + " values");
      flush_trace();
      return;
    }
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < natoms; ++i) {
      const auto& orb = A.Orbits[i];
      const std::string first = orb.Orbit_Label.empty() ? std::string() : orb.Orbit_Label[0];
      const auto us = first.find('_');
      // The atom's name is the part before the first underscore, so "Fe1_3" gives "Fe1".
      const std::string root = fixed(us == std::string::npos ? first : first.substr(0, us), 12);
      const int mult = std::min<int>(orb.Mult, static_cast<int>(orb.Orbit_Coord.size()));
      // Trace line of position k: the orbit point x and its image y.
      auto trace_position = [&](int k, const Vec3& x, const Vec3& y) {
        trace << fortran_io::format("(i4,2(a,3f8.4),a)",
                                    {static_cast<long long>(k), "  Atom: " + root + " at (", static_cast<double>(x[0]),
                                     static_cast<double>(x[1]), static_cast<double>(x[2]),
                                     std::string(") trasform to ("), static_cast<double>(y[0]),
                                     static_cast<double>(y[1]), static_cast<double>(y[2]), std::string(")")})
              << '\n';
      };
      int k = 0;
      for (int j = 0; j < mult; ++j) {
        const Vec3 y = mat_vec(Sinv, sub(orb.Orbit_Coord[j], o));
        ++k;
        if (Trace) trace_position(k, orb.Orbit_Coord[j], y);
        // An orbit larger than the capacity makes the list grow.
        ensure_capacity(PL, static_cast<std::size_t>(k));
        // The points of the orbit itself are entered without a test for repeats; only the
        // translated copies below are compared with what is there.
        PL.Positions[k - 1] = reduce3(y);
      }
      if (D > 1.0f && !trans.empty()) {
        bool full = k >= K;
        for (int j = 0; j < mult && !full; ++j)
          for (const Vec3& t : trans) {
            const Vec3 y = reduce3(mat_vec(Sinv, add(sub(t, o), orb.Orbit_Coord[j])));
            bool is_new = true;
            for (int l = 0; l < k && is_new; ++l) {
              const Vec3& p = PL.Positions[l];
              if (std::fabs(p[0] - y[0]) + std::fabs(p[1] - y[1]) + std::fabs(p[2] - y[2]) < 0.002f) is_new = false;
            }
            if (!is_new) continue;
            ensure_capacity(PL, static_cast<std::size_t>(k) + 1);
            PL.Positions[k] = y;
            ++k;
            if (Trace) trace_position(k, orb.Orbit_Coord[j], y);
            // Both loops end once the limit K is reached, and further translated points are not
            // looked at.
            if (k >= K) {
              full = true;
              break;
            }
          }
      }
      // PL is reused for each orbit, so an empty one would otherwise pick up the first position of
      // the orbit before it.
      if (k < 1) continue;
      work.push_back({rtrim(root), PL.Positions[0]});
      tag_orbits(SpG, PL, k);
      int with_atom = 1;
      for (int m = 1; m < k; ++m) {
        // Tags rise in order of first appearance, so a tag above with_atom marks the first point
        // of the next orbit. The first orbit keeps the plain name and later ones add a letter:
        // Fe1, Fe1a, Fe1b. After z the letters start again at a.
        if (PL.Tags[m] > with_atom) {
          work.push_back({rtrim(root) + letters[static_cast<std::size_t>((with_atom - 1) % 26)], PL.Positions[m]});
          ++with_atom;
        }
      }
    }
  } catch (const std::exception&) {
    set_error(" Error allocating PL for " + fortran_io::write_I(K, 8) + " values");
    flush_trace();
    return;
  }

  int status = 0;
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(work.size()), At, &status);
  if (status != 0) {
    At.Natoms = 0;
    if (Trace)
      trace << fortran_io::format("(a,i4,a)", {std::string("  Error on Allocate_Atom_List for "),
                                               static_cast<long long>(At.Natoms), std::string(" atoms")})
            << '\n';
    flush_trace();
    return;
  }
  std::vector<Vec3> orbit(static_cast<std::size_t>(std::max(192, SpG.General_Multip)));
  for (std::size_t i = 0; i < work.size(); ++i) {
    auto& a = At.Atoms[i];
    a.Label = work[i].label;
    a.Coord = work[i].x;
    int mult = 0;
    TELK_Crystallographic_Symmetry::Get_Orbit(a.Coord, SpG, mult, orbit);
    a.Mult = mult;
    // Occupancy is the share of the general multiplicity: 4 of 8 gives 0.5. A group without
    // operators gives 0 instead of a division by zero.
    a.Occ = SpG.General_Multip > 0 ? static_cast<float>(mult) / static_cast<float>(SpG.General_Multip) : 0.0f;
  }
  flush_trace();
}

}  // namespace TELK_Geometry_Calc
