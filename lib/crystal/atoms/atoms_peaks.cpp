// Atoms merged with the peaks of a density map: atoms that lie on a peak
// first (the peak number in their chemical-symbol field), then the other
// atoms, then one "Pk_" entry for every peak that is near no atom.
#include <algorithm>
#include <cmath>

#include "lib/crystal/atoms/atoms.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Atoms {

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

constexpr float Peak_Atom_Distance = 0.25f;

// Cartesian length of the shortest lattice image of the difference a - b.
float nearest_distance(const TELK_Crystal_Metrics::Cell_Type& Cell, const Vec3& a, const Vec3& b) {
  Vec3 d{};
  for (int r = 0; r < 3; ++r) {
    d[r] = a[r] - b[r];
    d[r] -= std::round(d[r]);
  }
  float s = 0.0f;
  for (int r = 0; r < 3; ++r) {
    const float c = Cell.Cr_Orth_cel[r][0] * d[0] + Cell.Cr_Orth_cel[r][1] * d[1] + Cell.Cr_Orth_cel[r][2] * d[2];
    s += c * c;
  }
  return std::sqrt(s);
}

}  // namespace

void Merge_Atoms_Peaks(const TELK_Crystal_Metrics::Cell_Type& Cell, const Atom_List_Type& A, int NPeaks,
                       std::span<const std::array<float, 5>> Peaks, const Space_Group_Type& SpG, Atom_List_Type& B) {
  Deallocate_Atom_List(B);
  const int npk = std::clamp(NPeaks, 0, static_cast<int>(Peaks.size()));
  const int na = std::clamp(A.Natoms, 0, static_cast<int>(A.Atoms.size()));
  const int nop = std::clamp(SpG.General_Multip, 0, static_cast<int>(SpG.SymOp.size()));
  std::vector<int> peak_of(static_cast<std::size_t>(na), 0);  // 1-based peak number, 0 none
  std::vector<bool> tied(static_cast<std::size_t>(npk), false);
  for (int i = 0; i < na; ++i) {
    const Vec3& xa = A.Atoms[static_cast<std::size_t>(i)].Coord;
    for (int j = 0; j < npk; ++j) {
      const Vec3 p{Peaks[j][0], Peaks[j][1], Peaks[j][2]};
      for (int k = 0; k < std::max(nop, 1); ++k) {
        const Vec3 y = nop > 0 ? CS::ApplySO(SpG.SymOp[static_cast<std::size_t>(k)], p) : p;
        if (nearest_distance(Cell, y, xa) <= Peak_Atom_Distance) {
          peak_of[static_cast<std::size_t>(i)] = j + 1;
          break;
        }
      }
    }
    if (peak_of[static_cast<std::size_t>(i)] > 0) tied[static_cast<std::size_t>(peak_of[i] - 1)] = true;
  }
  const int nfree = static_cast<int>(std::count(tied.begin(), tied.end(), false));
  Allocate_Atom_List(na + nfree, B);
  if (B.Atoms.size() != static_cast<std::size_t>(na + nfree)) return;
  std::size_t n = 0;
  for (int i = 0; i < na; ++i)
    if (peak_of[static_cast<std::size_t>(i)] > 0) {
      B.Atoms[n] = A.Atoms[static_cast<std::size_t>(i)];
      B.Atoms[n++].Chem_Symbol = fortran_io::write_I(peak_of[static_cast<std::size_t>(i)], 2);
    }
  for (int i = 0; i < na; ++i)
    if (peak_of[static_cast<std::size_t>(i)] == 0) B.Atoms[n++] = A.Atoms[static_cast<std::size_t>(i)];
  for (int j = 0; j < npk; ++j) {
    if (tied[static_cast<std::size_t>(j)]) continue;
    Atom_Type& a = B.Atoms[n];
    std::string num = fortran_io::write_I(static_cast<long long>(n) + 1, 4);
    num.erase(0, num.find_first_not_of(' '));
    a.Label = "Pk_" + num;
    a.Chem_Symbol = "**";
    a.Active = true;
    a.Coord = {Peaks[j][0], Peaks[j][1], Peaks[j][2]};
    a.Occ = Peaks[j][3];
    a.Mult = CS::Get_Multip_Pos(a.Coord, SpG);
    ++n;
  }
}

}  // namespace TELK_Atoms
