// Orbits, stabilizers, sub-orbits and multiplicities of sites.
#include <cmath>
#include <cstdint>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace MG = TELK_Math_General;

Vec3 diff(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The low three bits of each element of a rotation, packed.
std::uint32_t rotation_key(const IMat3& r) {
  std::uint32_t k = 0;
  for (const auto& row : r)
    for (const int v : row) k = (k << 3) | (static_cast<std::uint32_t>(v) & 7u);
  return k;
}

// Operators to loop over; none, with an error, for a record whose size
// does not fit its lattice.
int op_count(const Space_Group_Type& spg) {
  if (!detail::group_size_ok(spg)) {
    detail::set_error(" The space group holds more operators than its lattice allows");
    return 0;
  }
  return std::min<int>(spg.General_Multip, static_cast<int>(spg.SymOp.size()));
}

// Number of distinct images of x modulo the record's lattice, compared
// with the maths module's epsilon (set by the caller).
int distinct_images(const Vec3& x, const Space_Group_Type& spg) {
  // Images are compared modulo the lattice: the point is taken into the
  // cell first, so that a shift by whole cells loses no precision.  The
  // images stay on the stack, and a primitive lattice's test is the integer
  // test itself: readers call this once per site.
  const int n = op_count(spg);
  const bool primitive = detail::rtrim(spg.Lattice_Letter) == "P";
  std::array<Vec3, 192> local;
  std::vector<Vec3> spill(n > static_cast<int>(local.size()) ? static_cast<std::size_t>(n) : 0);
  Vec3* const list = spill.empty() ? local.data() : spill.data();
  list[0] = MG::Modulo_Lat(x);
  int count = 1;
  // On a centred lattice an operator that differs from an earlier one by a
  // centring translation gives an image equivalent to that one's, which is
  // already listed or matched: only the first of each such set is applied,
  // so that a large lattice costs its operators once rather than per image.
  std::array<int, 192> local_ops;
  std::vector<int> spill_ops(!primitive && n > static_cast<int>(local_ops.size()) ? static_cast<std::size_t>(n) : 0);
  int* const ops = spill_ops.empty() ? local_ops.data() : spill_ops.data();
  int nops = n;
  if (!primitive && n > 0) {
    // The operators kept, chained by the key of their rotation: only those
    // of the same key are compared.
    const std::size_t spill = n > 192 ? static_cast<std::size_t>(n) : 0;
    std::array<std::uint32_t, 192> local_keys;
    std::array<int, 192> local_next;
    std::vector<std::uint32_t> spill_keys(spill);
    std::vector<int> spill_next(spill);
    std::uint32_t* const keys = spill_keys.empty() ? local_keys.data() : spill_keys.data();
    int* const next = spill_next.empty() ? local_next.data() : spill_next.data();
    std::array<int, 256> head;
    head.fill(-1);
    nops = 0;
    for (int k = 0; k < n; ++k) {
      const Sym_Oper_Type& o = spg.SymOp[static_cast<std::size_t>(k)];
      const std::uint32_t key = rotation_key(o.Rot);
      const std::size_t slot = (key * 2654435761u) >> 24;
      bool copy = false;
      for (int r = head[slot]; r >= 0 && !copy; r = next[r]) {
        if (keys[r] != key) continue;
        const Sym_Oper_Type& p = spg.SymOp[static_cast<std::size_t>(ops[r])];
        copy = p.Rot == o.Rot && Lattice_Trans(diff(o.Tr, p.Tr), spg.Lattice_Letter);
      }
      if (!copy) {
        keys[nops] = key;
        next[nops] = head[slot];
        head[slot] = nops;
        ops[nops++] = k;
      }
    }
  }
  for (int q = 1; q < nops; ++q) {
    const int k = primitive ? q : ops[q];
    const Vec3 img = MG::Modulo_Lat(ApplySO(spg.SymOp[static_cast<std::size_t>(k)], list[0]));
    bool is_new = true;
    for (int i = 0; i < count; ++i) {
      const Vec3 d = diff(list[i], img);
      if (primitive ? MG::ZbelongV(d) : Lattice_Trans(d, spg.Lattice_Letter)) {
        is_new = false;
        break;
      }
    }
    if (is_new) list[count++] = img;
  }
  return count;
}

void capacity_error(const char* routine, std::size_t cap) {
  detail::set_error(std::string(" ") + routine + ": the caller's list holds only " + std::to_string(cap) + " entries");
}

}  // namespace

// Both site routines compare at 0.001 and leave the maths epsilon at its
// default afterwards, whatever the caller had set.
int Get_Multip_Pos(const Vec3& x, const Space_Group_Type& spg) {
  MG::Set_Epsg(0.001f);
  const int n = spg.General_Multip < 2 ? 1 : distinct_images(x, spg);
  MG::Set_Epsg_Default();
  if (spg.General_Multip < 2) return spg.Num_Lat;
  return detail::group_size_ok(spg) ? n * spg.Num_Lat : 0;
}

float Get_Occ_Site(const Vec3& x, const Space_Group_Type& spg) {
  MG::Set_Epsg(0.001f);
  const int n = spg.General_Multip < 2 ? 1 : distinct_images(x, spg);
  MG::Set_Epsg_Default();
  if (spg.General_Multip == 0) return 0.0f;
  return static_cast<float>(n * spg.Num_Lat) / static_cast<float>(spg.General_Multip);
}

void Get_Orbit(const Vec3& x, const Space_Group_Type& spg, int& mult, std::span<Vec3> orb, std::span<int> ptr,
               bool prim, bool orig, bool no_reduce) {
  mult = 0;
  if (orb.empty()) {
    capacity_error("Get_Orbit", 0);
    return;
  }
  const std::string lat = prim ? spg.Lattice_Letter : std::string("P");
  orb[0] = x;
  mult = 1;
  if (!ptr.empty()) ptr[0] = 1;
  const int n = op_count(spg);
  for (int k = 1; k < n; ++k) {
    Vec3 img = ApplySO(spg.SymOp[static_cast<std::size_t>(k)], x);
    if (!no_reduce) img = MG::Modulo_Lat(img);
    bool is_new = true;
    for (int i = 0; i < mult && is_new; ++i) {
      const Vec3 d = diff(orb[static_cast<std::size_t>(i)], img);
      if (Lattice_Trans(d, spg.Lattice_Letter) && Lattice_Trans(d, lat)) is_new = false;
    }
    if (!is_new) continue;
    if (static_cast<std::size_t>(mult) >= orb.size()) {
      capacity_error("Get_Orbit", orb.size());
      break;
    }
    orb[static_cast<std::size_t>(mult)] = img;
    if (static_cast<std::size_t>(mult) < ptr.size()) ptr[static_cast<std::size_t>(mult)] = k + 1;
    ++mult;
  }
  if (orig) {
    for (int i = 0; i < mult; ++i)
      for (float& c : orb[static_cast<std::size_t>(i)])
        if (c >= 0.5f) c -= 1.0f;
  }
}

void Get_Stabilizer(const Vec3& x, const Space_Group_Type& spg, int& order, std::span<int> ptr,
                    std::span<Vec3> atr) {
  for (int& p : ptr) p = 0;
  for (Vec3& v : atr) v = Vec3{};
  order = 0;
  if (ptr.empty() || atr.empty()) {
    capacity_error("Get_Stabilizer", 0);
    return;
  }
  const std::size_t cap = std::min(ptr.size(), atr.size());
  ptr[0] = 1;
  order = 1;
  const int n = op_count(spg);
  // The search runs on the point taken into the cell; each translation is
  // then given for the caller's point: R(x0 + s) + t + (u + s - R s) = x0 + s.
  const Vec3 x0 = MG::Modulo_Lat(x);
  const Vec3 shift = diff(x, x0);
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      for (int k = -1; k <= 1; ++k) {
        for (int l = 1; l < n; ++l) {
          const Sym_Oper_Type& op = spg.SymOp[static_cast<std::size_t>(l)];
          const Vec3 img = ApplySO(op, x0);
          const float s = std::fabs(img[0] + static_cast<float>(i) - x0[0]) +
                          std::fabs(img[1] + static_cast<float>(j) - x0[1]) +
                          std::fabs(img[2] + static_cast<float>(k) - x0[2]);
          if (s > 0.0004f) continue;
          if (static_cast<std::size_t>(order) >= cap) {
            capacity_error("Get_Stabilizer", cap);
            return;
          }
          ptr[static_cast<std::size_t>(order)] = l + 1;
          const Vec3 u{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
          Vec3 t{};
          for (int a = 0; a < 3; ++a) {
            float rs = 0.0f;
            for (int b = 0; b < 3; ++b) rs += static_cast<float>(op.Rot[a][b]) * shift[b];
            t[a] = std::round(u[a] + shift[a] - rs);
          }
          atr[static_cast<std::size_t>(order)] = t;
          ++order;
        }
      }
    }
  }
}

void Get_SubOrbits(const Vec3& x, const Space_Group_Type& spg, std::span<const int> ptr, int& mult,
                   std::span<Vec3> orb, std::span<int> ind, bool conv) {
  mult = 0;
  for (int& v : ind) v = 0;
  if (orb.empty()) {
    capacity_error("Get_SubOrbits", 0);
    return;
  }
  const std::string lat = conv ? std::string("P") : spg.Lattice_Letter;
  orb[0] = x;
  mult = 1;
  const int n = op_count(spg);
  for (int k = 1; k < n; ++k) {
    const Vec3 img = MG::Modulo_Lat(ApplySO(spg.SymOp[static_cast<std::size_t>(k)], x));
    bool is_new = true;
    for (int i = 0; i < mult && is_new; ++i)
      if (Lattice_Trans(diff(orb[static_cast<std::size_t>(i)], img), lat)) is_new = false;
    if (!is_new) continue;
    if (static_cast<std::size_t>(mult) >= orb.size()) {
      capacity_error("Get_SubOrbits", orb.size());
      break;
    }
    orb[static_cast<std::size_t>(mult++)] = img;
  }
  const int m = std::min<int>(mult, static_cast<int>(ind.size()));
  int next = 1;
  for (int j = 0; j < m; ++j) {
    if (ind[static_cast<std::size_t>(j)] != 0) continue;
    const std::size_t np = std::min<std::size_t>(ptr.size(), static_cast<std::size_t>(std::max(spg.General_Multip, 0)));
    for (std::size_t p = 0; p < np; ++p) {
      const int o = ptr[p];
      if (o == 0) break;
      if (o < 1 || o > n) continue;
      const Vec3 img = MG::Modulo_Lat(ApplySO(spg.SymOp[static_cast<std::size_t>(o - 1)], orb[static_cast<std::size_t>(j)]));
      for (int l = 0; l < m; ++l) {
        if (ind[static_cast<std::size_t>(l)] != 0) continue;
        if (Lattice_Trans(diff(orb[static_cast<std::size_t>(l)], img), lat)) {
          ind[static_cast<std::size_t>(l)] = next;
          break;
        }
      }
    }
    ++next;
  }
}

void Wyckoff_Orbit(const Space_Group_Type& spg, const std::string& wyckoff, int& n, std::span<std::string> orbit) {
  for (std::string& s : orbit) s.clear();
  n = 0;
  const std::string rep = text::strip(wyckoff);
  if (rep.empty()) return;
  if (orbit.empty()) {
    capacity_error("Wyckoff_Orbit", 0);
    return;
  }
  n = 1;
  orbit[0] = rep;
  Sym_Oper_Type r0;
  Read_Xsym(rep, 1, r0.Rot, r0.Tr);
  // the matrix of a special position is singular: the reader's verdict does not count
  Symm_Error_Flag = false;
  const int nlat = std::max(spg.Num_Lat, 1);
  const int nops = std::min(spg.General_Multip / nlat, op_count(spg));
  auto reduce = [](float v) { return (v + 10.0f) - std::floor(v + 10.0f); };
  auto listed = [&](const std::string& s) {
    for (int i = 0; i < n; ++i)
      if (orbit[static_cast<std::size_t>(i)] == s) return true;
    return false;
  };
  for (int k = 1; k < nops; ++k) {
    const Sym_Oper_Type& op = spg.SymOp[static_cast<std::size_t>(k)];
    RMat3 r{};
    Vec3 t{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        int s = 0;
        for (int l = 0; l < 3; ++l) s += op.Rot[i][l] * r0.Rot[l][j];
        r[i][j] = static_cast<float>(s);
      }
      float s = op.Tr[i];
      for (int l = 0; l < 3; ++l) s += static_cast<float>(op.Rot[i][l]) * r0.Tr[l];
      t[i] = reduce(s);
    }
    std::string text1;
    Get_SymSymbR(r, t, text1);
    bool found = listed(text1);
    for (int c = 1; c < spg.Num_Lat && c < static_cast<int>(spg.Latt_trans.size()) && !found; ++c) {
      Vec3 tc{};
      for (int i = 0; i < 3; ++i) tc[i] = reduce(t[i] + spg.Latt_trans[static_cast<std::size_t>(c)][i]);
      std::string text2;
      Get_SymSymbR(r, tc, text2);
      found = listed(text2);
    }
    if (found) continue;
    if (static_cast<std::size_t>(n) >= orbit.size()) {
      capacity_error("Wyckoff_Orbit", orbit.size());
      return;
    }
    orbit[static_cast<std::size_t>(n++)] = text::strip(text1);
  }
}

}  // namespace TELK_Crystallographic_Symmetry
