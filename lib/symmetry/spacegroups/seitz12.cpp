// Integer operators in twelfths shared by the group builders.
#include <algorithm>
#include <cmath>

#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry::sgb {

// Handles translations held as integer twelfths of a cell edge, so that 1/2 is 6, 1/3 is 4 and
// comparisons are exact. The lattice codes that choose the centring vectors also choose how a
// translation is lowered by them, so both switches have to stay in step. Code 8 is the exception:
// its vectors come from the caller's list.
Vec3 to_real(const IVec3& t) {
  return {static_cast<float>(t[0]) / 12.0f, static_cast<float>(t[1]) / 12.0f, static_cast<float>(t[2]) / 12.0f};
}

Lattice12 conventional_lattice(int code) {
  Lattice12 l;
  switch (code) {
    case 2: l.vec.push_back({0, 6, 6}); break;
    case 3: l.vec.push_back({6, 0, 6}); break;
    case 4: l.vec.push_back({6, 6, 0}); break;
    case 5: l.vec.push_back({6, 6, 6}); break;
    case 6:
      l.vec.push_back({8, 4, 4});
      l.vec.push_back({4, 8, 8});
      break;
    case 7:
      l.vec.push_back({0, 6, 6});
      l.vec.push_back({6, 0, 6});
      l.vec.push_back({6, 6, 0});
      break;
    // Other codes, 8 among them, give an empty list; the zero vector is not listed for any code.
    default: break;
  }
  return l;
}

IVec3 lower_by_centring(const IVec3& t, int code, const Lattice12& lat) {
  IVec3 r = t;
  auto low = [&](int a, int b) {
    if (r[a] >= 6 && r[b] >= 6) {
      r[a] -= 6;
      r[b] -= 6;
      return true;
    }
    return false;
  };
  switch (code) {
    case 2: low(1, 2); break;
    case 3: low(0, 2); break;
    case 4: low(0, 1); break;
    case 5:
      if (r[0] >= 6 && r[1] >= 6 && r[2] >= 6) r = {r[0] - 6, r[1] - 6, r[2] - 6};
      break;
    case 6:
      // Neither vector is taken off if a component would turn negative: {9,5,4} becomes {1,1,0}.
      if (r[0] >= 8 && r[1] >= 4 && r[2] >= 4)
        r = {r[0] - 8, r[1] - 4, r[2] - 4};
      else if (r[0] >= 4 && r[1] >= 8 && r[2] >= 8)
        r = {r[0] - 4, r[1] - 8, r[2] - 8};
      break;
    case 7:
      // At most one face vector is taken off: {6,6,6} stops at {6,0,0}.
      if (!low(1, 2) && !low(0, 1)) low(0, 2);
      break;
    case 8: {
      IVec3 best = r;
      for (const IVec3& c : lat.vec) {
        // Reduced first, so that candidates compare within one cell.
        IVec3 s = reduce12({r[0] + c[0], r[1] + c[1], r[2] + c[2]});
        if (s < best) best = s;
      }
      r = best;
      break;
    }
    default: break;
  }
  return r;
}

}  // namespace TELK_Crystallographic_Symmetry::sgb
