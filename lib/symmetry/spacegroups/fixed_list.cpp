// Groups from a fixed, complete operator list: lattice, centring vectors,
// centre of symmetry and crystal system of the list.
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry {

// Classifies a complete operator list in three passes: pure translations give the lattice, which
// Latsym then installs, inversions give the centre, and the rotations give the crystal system. The
// first character of lat picks how the lattice is named: a letter yields only P or Z, a blank asks
// for the conventional type. An early return sets the error state and leaves latsym empty.
void Get_SO_from_Fix(int& isystm, int& isymce, int& ibravl, int n, std::span<const IMat3> rot,
                     std::span<const Vec3> tr, std::string& latsym, Vec3& co, std::string& spaceg,
                     const std::string& lat) {
  isystm = 0;
  isymce = 1;
  ibravl = 0;
  latsym.clear();
  co = {0, 0, 0};
  char letter = lat.empty() ? ' ' : lat[0];
  if (n > static_cast<int>(rot.size()) || n > static_cast<int>(tr.size())) {
    detail::set_error(" More operators than the operator lists hold");
    spaceg = std::string(1, letter);
    return;
  }
  const IMat3 ident = sgb::identity_rot();
  const IMat3 minus = sgb::minus_identity_rot();
  std::vector<Vec3> cent;
  auto add = [&](const Vec3& t) {
    // One below the maximum, because that maximum counts the null vector and cent does not.
    if (static_cast<int>(cent.size()) == Max_Lattice_Vectors - 1) {
      detail::set_error(" Too many centring translations in the operator list (at most 191)");
      return false;
    }
    cent.push_back(t);
    return true;
  };
  if (letter != ' ') {
    if (n < 2) {
      letter = 'P';
      ibravl = 1;
    } else {
      // Entry 0 is taken to be the identity itself.
      for (int k = 1; k < n; ++k)
        if (rot[k] == ident && !add(tr[k])) {
          spaceg = std::string(1, letter);
          return;
        }
      letter = cent.empty() ? 'P' : 'Z';
      ibravl = cent.empty() ? 1 : 8;
    }
  } else {
    bool fA = false, fB = false, fC = false, fI = false, fR = false, fZ = false;
    for (int k = 0; k < n; ++k) {
      if (rot[k] != ident) continue;
      IVec3 u = sgb::twelfths(tr[k]);
      if (u == IVec3{0, 0, 0}) continue;
      if (!add(tr[k])) {
        spaceg = " ";
        return;
      }
      // Rows follow Centring_Twelfths: (1/2,1/2,1/2) is {6,6,6}, row 3, hence I.
      const int row = detail::centring_row(u);
      switch (row) {
        case 0: fA = true; break;
        case 1: fB = true; break;
        case 2: fC = true; break;
        case 3: fI = true; break;
        case 4:
        case 5: fR = true; break;
        default: fZ = true; break;
      }
    }
    bool fF = false;
    // Two face centrings add up to the third, as A + B gives C, so two are enough for F.
    if (static_cast<int>(fA) + static_cast<int>(fB) + static_cast<int>(fC) >= 2) {
      fA = fB = fC = fI = false;
      fF = true;
    } else {
      letter = 'P';
      ibravl = 1;
    }
    if (fA) letter = 'A', ibravl = 2;
    if (fB) letter = 'B', ibravl = 3;
    if (fC) letter = 'C', ibravl = 4;
    if (fI) letter = 'I', ibravl = 5;
    if (fR) letter = 'R', ibravl = 6;
    if (fF) letter = 'F', ibravl = 7;
    // Tested last, so one vector outside the table overrides any conventional letter.
    if (fZ) letter = 'Z', ibravl = 8;
  }
  spaceg = std::string(1, letter);
  if (letter == ' ') {
    detail::set_error(" Lattice Type couldn't be determined");
    return;
  }
  {
    std::vector<Vec3> work(cent);
    // Keeps the span non-empty for a primitive lattice, while the count passed stays 0.
    if (work.empty()) work.push_back(Vec3{0, 0, 0});
    Latsym(spaceg, static_cast<int>(cent.size()), work);
  }
  for (int k = 0; k < n; ++k) {
    if (rot[k] != minus) continue;
    IVec3 u = sgb::twelfths(tr[k]);
    if (u != IVec3{0, 0, 0}) {
      isymce = 0;
      // x' = -x + t leaves t/2 fixed: t = (1/2,0,0) puts the centre at (1/4,0,0).
      for (int i = 0; i < 3; ++i) co[i] = 0.5f * tr[k][i];
    } else {
      isymce = 2;
    }
  }
  char cs = ' ';
  Get_Crystal_System_R_Op(n, rot, isystm, cs);
  // Codes count from 1, so ibravl 5 picks element 4, I.
  latsym = std::string{cs, Lattice_Letters[ibravl - 1]};
}

}  // namespace TELK_Crystallographic_Symmetry
