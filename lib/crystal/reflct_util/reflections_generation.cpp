// Reflection generation: unique reflections and all reflections of a box.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/crystal/reflct_util/reflections_detail.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "platform/os.h"

namespace TELK_Reflections_Utilities {

namespace {

// Lists the reflections whose S lies between two limits by walking a box of integer indices,
// dropping the origin and the absent triples, and noting multiplicity and S. One scan keeps a
// single member of each symmetry class, the other keeps every reflection of the box. Both append
// to a vector of Found, which the public functions then copy into the caller's array or list. A
// failed allocation is caught in those functions and turned into the module error text. Nothing
// here resets that error state, so a caller who wants to tell one run from the next clears it
// beforehand.
constexpr const char* Store_Full = " Too many reflections: the work store limit was reached";

// Both ends are included; hi below lo makes an empty loop.
struct Range {
  int lo = 0, hi = 0;
};

// The reciprocal vector of a reflection has length 2S, so an index along an axis of length a is at
// most 2 a S. The added 1 is a margin for rounding. With a = 10 and smax = 0.5 the bound is 10 * 2
// * 0.5 + 1 = 11, and h runs from -11 to 11 at most.
IVec3 index_bounds(const Cell_Type& cell, float smax) {
  IVec3 m{};
  for (int i = 0; i < 3; ++i) m[i] = detail::nint(cell.Cell_Len[i] * 2.0f * smax + 1.0f);
  return m;
}

// Index ranges of the unique-reflection generators; uni marks the Hkl_Uni_
// routines (group 1 without Friedel's law scans l over the full range, and
// the setting text is taken as stored).
std::array<Range, 3> unique_ranges(const Space_Group_Type& sg, const IVec3& m, bool friedel, bool uni) {
  // The first letter gives the kind of range: f runs over both signs, h starts at 0. The ranges
  // only have to contain the asymmetric unit, because Asu_Hkl makes the final choice in
  // scan_unique. A range too wide costs time, one too narrow loses reflections.
  const Range fh{-m[0], m[0]}, hh{0, m[0]}, fk{-m[1], m[1]}, hk{0, m[1]}, fl{-m[2], m[2]}, hl{0, m[2]};
  const int n = sg.Spg_Num;
  if (n == 1 || n == 2) return {fh, fk, (uni && n == 1 && !friedel) ? fl : hl};
  if (n >= 3 && n <= 15) {
    const char ax = detail::setting_axis(sg.Setting_Choice, !uni);
    if (ax == 'a') return {hh, fk, hl};
    return {fh, hk, hl};
  }
  if (n >= 16 && n <= 142) return {hh, hk, hl};
  if (n >= 143 && n <= 148) return {hh, fk, hl};
  switch (n) {
    // These groups need both signs of l and must be picked out before the test below. Otherwise
    // 151, for example, would get l from 0 up, and 149 would fall through to the last return.
    case 149: case 151: case 153: case 157: case 159: case 162: case 163:
      return {hh, hk, fl};
    default:
      break;
  }
  if (n >= 150 && n <= 230) return {hh, hk, hl};
  // From scan_unique only number 231 gets this far, since units_by_number refuses the other
  // numbers outside 1 to 230.
  return {fh, fk, hl};
}

// Whether the asymmetric units by group number serve the group: a numbered
// group on the axes those units assume.  The rhombohedral groups on
// rhombohedral axes (primitive lattice) and groups without a number are not.
// Number 231 keeps its meaning there: no unit, no reflection.
bool units_by_number(const Space_Group_Type& sg) {
  const int n = sg.Spg_Num;
  if (n == 231) return true;
  if (n < 1 || n > 230) return false;
  // Number 166 with lattice letter "P", for example, gives false, and scan_unique then picks class
  // members with Class_Representative.
  const bool rhombohedral = n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167;
  return !rhombohedral || sg.Lattice_Letter == "R";
}

// Canonical member of a class under the Laue group: the largest of its
// equivalents and their Friedel mates.
class Class_Representative {
 public:
  // Num_Ops operators give at most that many images, and each may bring its negative, hence twice
  // the number. The group is held by reference and must outlive this object.
  explicit Class_Representative(const Space_Group_Type& sg)
      : sg_(sg), list_(static_cast<std::size_t>(2 * std::max(sg.Num_Ops, 1))) {}
  // The list contains h itself, which is not greater than itself, so exactly the largest member
  // passes. Of (1,0,0) and (-1,0,0) the first is kept and the second refused. The buffer is reused
  // between calls; only its first mul entries belong to the current h.
  bool is_representative(const IVec3& h) {
    int mul = 0;
    // Friedel mates are joined here whatever law the scan was asked for. Where mates must be
    // listed apart, scan_unique adds them itself.
    Hkl_Equiv_ListI(h, sg_, true, mul, list_);
    for (int i = 0; i < mul; ++i)
      if (list_[static_cast<std::size_t>(i)] > h) return false;
    return true;
  }

 private:
  const Space_Group_Type& sg_;
  std::vector<IVec3> list_;
};

// The absence test of Hkl_AbsentI with the operators grouped by rotation,
// so that h R is formed once per distinct rotation.
class Absence_Table {
 public:
  // Operators that differ only by translation share one entry. For example x,y,z and x+1/2,y+1/2,z
  // give one identity in rot_ and two vectors in tr_.
  explicit Absence_Table(const Space_Group_Type& sg) {
    const int n = detail::op_count(sg, sg.General_Multip);
    for (int i = 0; i < n; ++i) {
      const auto& op = sg.SymOp[static_cast<std::size_t>(i)];
      std::size_t j = 0;
      while (j < rot_.size() && rot_[j] != op.Rot) ++j;
      // rot_ and tr_ grow together, so the index j found in one is valid in the other.
      if (j == rot_.size()) {
        rot_.push_back(op.Rot);
        tr_.emplace_back();
      }
      tr_[j].push_back(op.Tr);
    }
  }
  bool absent(const IVec3& h) const {
    for (std::size_t j = 0; j < rot_.size(); ++j) {
      const auto& r = rot_[j];
      // h is a row vector multiplied from the left, as in Hr_I. The components are compared one by
      // one so that most rotations drop out at the first.
      if (h[0] * r[0][0] + h[1] * r[1][0] + h[2] * r[2][0] != h[0]) continue;
      if (h[0] * r[0][1] + h[1] * r[1][1] + h[2] * r[2][1] != h[1]) continue;
      if (h[0] * r[0][2] + h[1] * r[1][2] + h[2] * r[2][2] != h[2]) continue;
      for (const Vec3& t : tr_[j]) {
        const float p = static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] +
                        static_cast<float>(h[2]) * t[2];
        // An operator that leaves h unchanged but shifts its phase by a fraction of a turn cancels
        // the reflection. With t = (0,1/2,0), (0,3,0) gives p = 1.5 and is absent, while (0,2,0)
        // gives p = 1 and stays. The tolerance absorbs the rounding of translations such as 1/3.
        if (std::fabs(p - static_cast<float>(detail::nint(p))) > 0.0002f) return true;
      }
    }
    return false;
  }

 private:
  std::vector<TELK_Crystallographic_Symmetry::IMat3> rot_;
  std::vector<std::vector<Vec3>> tr_;
};

// S is stored with the indices so that sorting and output need not compute it again.
struct Found {
  IVec3 h;
  int mult;
  float s;
};

// The scan of the box shared by the unique-reflection generators; full is
// set when the capacity or the work-store limit ended it.
void scan_unique(const Cell_Type& cell, const Space_Group_Type& sg, bool friedel, bool uni, float smin, float smax,
                 long long capacity, std::vector<Found>& out, bool& full) {
  full = false;
  const IVec3 m = index_bounds(cell, smax);
  // Groups the units by number do not serve scan the whole box and keep the
  // canonical member of each class.
  const bool by_number = units_by_number(sg);
  const auto r = by_number ? unique_ranges(sg, m, friedel, uni)
                           : std::array<Range, 3>{Range{-m[0], m[0]}, Range{-m[1], m[1]}, Range{-m[2], m[2]}};
  Class_Representative canonical(sg);
  const Absence_Table absence(sg);
  // False tells the scan to stop. Reaching the capacity is the caller's own limit and sets no
  // error, while the work-store limit does. With capacity 3 and 3 entries stored, 3 + 1 > 3 ends
  // the scan at the next accepted reflection.
  auto add = [&](const IVec3& hh, float s) {
    if (static_cast<long long>(out.size()) + 1 > capacity) {
      full = true;
      return false;
    }
    if (static_cast<long long>(out.size()) >= Max_Work_Reflections) {
      detail::set_error(Store_Full);
      full = true;
      return false;
    }
    out.push_back({hh, Hkl_MultI(hh, sg, friedel), s});
    return true;
  };
  for (int h = r[0].lo; h <= r[0].hi; ++h)
    for (int k = r[1].lo; k <= r[1].hi; ++k)
      for (int l = r[2].lo; l <= r[2].hi; ++l) {
        platform::busy_point();  // a windowed caller serves its window here
        const IVec3 hh{h, k, l};
        // The origin would pass the S test when smin is 0, so it is taken out by name.
        if (Hkl_EqualI(hh, IVec3{0, 0, 0})) continue;
        const float s = Hs_I(hh, cell);
        if (!detail::within_s(s, smin, smax)) continue;
        // The asymmetric-unit test rejects most triples and costs less than
        // the absence test over all operators; both only filter.
        if (by_number ? Asu_Hkl(hh, sg) != hh : !canonical.is_representative(hh)) continue;
        if (absence.absent(hh)) continue;
        if (!add(hh, s)) return;
        // Without Friedel's law the mate of an acentric reflection is listed
        // beside it: the half ranges of the scan do not reach it.
        const IVec3 mate{-h, -k, -l};
        // Hkl_EquivI is called without Friedel's law, so it is true only if a symmetry operator
        // itself turns h into -h. With a twofold axis along b this holds for (1,0,1), which is
        // then listed once. The mate has the same S because S is even in h.
        if (uni && !friedel && sg.Centred == 1 && !Hkl_EquivI(hh, mate, sg) && !add(mate, s)) return;
      }
}

void limits(float v1, float v2, const std::string& code, bool uni, float& smin, float& smax) {
  smin = std::min(v1, v2);
  smax = std::max(v1, v2);
  // The values are d spacings here, and S = 1/(2d) reverses their order: 1.0 and 2.0 become smin =
  // 0.25 and smax = 0.5. The copies are needed because smin is overwritten before smax is
  // computed.
  if (uni && !code.empty() && (code[0] == 'r' || code[0] == 'R')) {
    const float dmin = smin, dmax = smax;
    smin = 1.0f / (2.0f * dmax);
    smax = 1.0f / (2.0f * dmin);
  }
}

// The order of output: by increasing S unless no_order.
std::vector<int> output_order(const std::vector<Found>& f, std::optional<bool> no_order) {
  // Element i of the result is the position in f of the i-th reflection to output, counted from 0.
  std::vector<int> idx(f.size());
  if (no_order.value_or(false) || f.empty()) {
    for (std::size_t i = 0; i < f.size(); ++i) idx[i] = static_cast<int>(i);
    return idx;
  }
  std::vector<float> s(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) s[i] = f[i].s;
  std::vector<int> ind;
  TELK_Math_General::Sort_R(s, static_cast<int>(s.size()), ind);
  // Sort_R numbers its positions from 1.
  for (std::size_t i = 0; i < f.size(); ++i) idx[i] = ind[i] - 1;
  return idx;
}

// The vector f must come in empty: the scan only appends, and it measures the whole size of f
// against the capacity.
void uni_common(const Cell_Type& cell, const Space_Group_Type& sg, bool friedel, float v1, float v2,
                const std::string& code, long long capacity, std::optional<bool> no_order, std::vector<Found>& f,
                std::vector<int>& order) {
  float smin = 0, smax = 0;
  limits(v1, v2, code, true, smin, smax);
  bool full = false;
  scan_unique(cell, sg, friedel, true, smin, smax, capacity, f, full);
  order = output_order(f, no_order);
}

// Accepts a permutation of 1, 2, 3, tested on a sorted copy: {2,3,1} passes and {1,1,3} does not.
// scan_sxtal uses the values as array indices, so this check also keeps them in range.
bool valid_order(const IVec3& o) {
  IVec3 s = o;
  std::sort(s.begin(), s.end());
  return s == IVec3{1, 2, 3};
}

// No asymmetric unit is applied, so symmetry equivalents are listed one by one, in loop order.
void scan_sxtal(const Cell_Type& cell, const Space_Group_Type& sg, float smin, float smax, long long capacity,
                std::optional<IVec3> ord, std::optional<Index_Limits> hlim, std::vector<Found>& out) {
  const IVec3 m = index_bounds(cell, smax);
  std::array<Range, 3> r{Range{-m[0], m[0]}, Range{-m[1], m[1]}, Range{-m[2], m[2]}};
  // Given limits replace the computed ranges altogether, but the S limits still apply to each
  // triple.
  if (hlim)
    for (int i = 0; i < 3; ++i) r[i] = Range{(*hlim)[i][0], (*hlim)[i][1]};
  const Absence_Table absence(sg);
  IVec3 o{3, 2, 1};
  if (ord && valid_order(*ord)) o = *ord;
  // The last entry of the order names the slowest index and the first the fastest. The default
  // {3,2,1} runs l innermost and h outermost; {1,2,3} runs h innermost.
  const int i3 = o[2] - 1, i2 = o[1] - 1, i1 = o[0] - 1;
  IVec3 hh{};
  for (int a = r[i3].lo; a <= r[i3].hi; ++a) {
    hh[i3] = a;
    for (int b = r[i2].lo; b <= r[i2].hi; ++b) {
      hh[i2] = b;
      for (int c = r[i1].lo; c <= r[i1].hi; ++c) {
        hh[i1] = c;
        if (Hkl_EqualI(hh, IVec3{0, 0, 0})) continue;
        const float s = Hs_I(hh, cell);
        if (!detail::within_s(s, smin, smax)) continue;
        if (absence.absent(hh)) continue;
        if (static_cast<long long>(out.size()) + 1 > capacity) return;
        if (static_cast<long long>(out.size()) >= Max_Work_Reflections) {
          detail::set_error(Store_Full);
          return;
        }
        out.push_back({hh, Hkl_MultI(hh, sg, false), s});
      }
    }
  }
}

// One found reflection into an output record.
template <class R>
void put(R& r, const Found& x) {
  // Only these three fields are written; the others keep what the record held before.
  r.H = x.h;
  r.Mult = x.mult;
  r.S = x.s;
}

// The unique reflections into an array, in output order; Num_Ref counts all
// found, also those beyond the array.
template <class R>
void uni_to_span(const Cell_Type& cell, const Space_Group_Type& sg, bool friedel, float v1, float v2,
                 const std::string& code, int& num_ref, std::span<R> reflex, std::optional<bool> no_order) {
  // The count is cleared first and set again only after the copy, so a failed allocation reports
  // no reflections.
  num_ref = 0;
  try {
    std::vector<Found> f;
    std::vector<int> order;
    // The capacity is the size of the array, so f cannot outgrow reflex and the copy below stays
    // within it.
    uni_common(cell, sg, friedel, v1, v2, code, static_cast<long long>(reflex.size()), no_order, f, order);
    for (std::size_t i = 0; i < order.size(); ++i) put(reflex[i], f[order[i]]);
    num_ref = static_cast<int>(f.size());
  } catch (const std::exception&) {
    detail::set_error(" Not enough memory for reflection generation");
  }
}

}  // namespace

// Takes S limits in either order and leaves the reflections in scan order, h slowest and l
// fastest. The mates of acentric reflections are not added on this path.
void Hkl_Gen(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel, float Value1,
             float Value2, int& Num_Ref, std::span<Reflect_Type> Reflex) {
  std::fill(Reflex.begin(), Reflex.end(), Reflect_Type{});
  Num_Ref = 0;
  try {
    float smin = 0, smax = 0;
    limits(Value1, Value2, "s", false, smin, smax);
    std::vector<Found> f;
    bool full = false;
    scan_unique(Crystalcell, Spacegroup, Friedel, false, smin, smax, static_cast<long long>(Reflex.size()), f, full);
    for (std::size_t i = 0; i < f.size(); ++i) put(Reflex[i], f[i]);
    Num_Ref = static_cast<int>(f.size());
  } catch (const std::exception&) {
    detail::set_error(" Not enough memory for reflection generation");
  }
}

void Hkl_Uni_Reflect(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel, float Value1,
                     float Value2, const std::string& Code, int& Num_Ref, std::span<Reflect_Type> Reflex,
                     std::optional<bool> No_Order) {
  // Clearing the whole array leaves default records beyond Num_Ref.
  std::fill(Reflex.begin(), Reflex.end(), Reflect_Type{});
  uni_to_span(Crystalcell, Spacegroup, Friedel, Value1, Value2, Code, Num_Ref, Reflex, No_Order);
}

// The array is not cleared here, unlike in Hkl_Uni_Reflect: entries beyond Num_Ref keep their old
// contents.
void Hkl_Uni_Reflection(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel,
                        float Value1, float Value2, const std::string& Code, int& Num_Ref,
                        std::span<Reflection_Type> Reflex, std::optional<bool> No_Order) {
  uni_to_span(Crystalcell, Spacegroup, Friedel, Value1, Value2, Code, Num_Ref, Reflex, No_Order);
}

void Hkl_Uni_Refllist(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, bool Friedel, float Value1,
                      float Value2, const std::string& Code, int MaxRef, Reflection_List_Type& Reflex,
                      std::optional<bool> No_Order) {
  Init_RefList(Reflex);
  try {
    std::vector<Found> f;
    std::vector<int> order;
    // A negative MaxRef counts as 0 and gives an empty list.
    uni_common(Crystalcell, Spacegroup, Friedel, Value1, Value2, Code, std::max(MaxRef, 0), No_Order, f, order);
    Reflex.Ref.assign(f.size(), Reflection_Type{});
    for (std::size_t i = 0; i < order.size(); ++i) put(Reflex.Ref[i], f[order[i]]);
    Reflex.NRef = static_cast<int>(f.size());
  } catch (const std::exception&) {
    // Ref and NRef are reset together so that the count matches the stored records.
    Reflex.Ref.clear();
    Reflex.NRef = 0;
    detail::set_error(" Not enough memory for reflection generation");
  }
}

// Stlmin must not exceed Stlmax: the limits are used as given, without the exchange made in
// limits.
void Hkl_Gen_Sxtal_Reflection(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, float Stlmin,
                              float Stlmax, int& Num_Ref, std::span<Reflect_Type> Reflex, std::optional<IVec3> Ord,
                              std::optional<Index_Limits> Hlim) {
  std::fill(Reflex.begin(), Reflex.end(), Reflect_Type{});
  Num_Ref = 0;
  try {
    std::vector<Found> f;
    scan_sxtal(Crystalcell, Spacegroup, Stlmin, Stlmax, static_cast<long long>(Reflex.size()), Ord, Hlim, f);
    for (std::size_t i = 0; i < f.size(); ++i) put(Reflex[i], f[i]);
    Num_Ref = static_cast<int>(f.size());
  } catch (const std::exception&) {
    detail::set_error(" Not enough memory for reflection generation");
  }
}

void Hkl_Gen_Sxtal_List(const Cell_Type& Crystalcell, const Space_Group_Type& Spacegroup, float Stlmin,
                        float Stlmax, int& Num_Ref, Reflection_List_Type& Reflex, std::optional<IVec3> Ord,
                        std::optional<Index_Limits> Hlim) {
  Init_RefList(Reflex);
  Num_Ref = 0;
  try {
    const IVec3 m = index_bounds(Crystalcell, Stlmax);
    long long box = 1;
    // Counts the triples of the box, for example 23 * 11 * 11 = 2783 for bounds 11, 5, 5. Accepted
    // triples are distinct and lie inside the bounds, so this is an upper limit for their number.
    // A negative bound contributes 0, so that two negative factors cannot make a positive product.
    for (int i = 0; i < 3; ++i) box *= std::max(0LL, 2LL * m[i] + 1);
    std::vector<Found> f;
    scan_sxtal(Crystalcell, Spacegroup, Stlmin, Stlmax, box, Ord, Hlim, f);
    Reflex.Ref.assign(f.size(), Reflection_Type{});
    for (std::size_t i = 0; i < f.size(); ++i) put(Reflex.Ref[i], f[i]);
    Num_Ref = static_cast<int>(f.size());
    Reflex.NRef = Num_Ref;
  } catch (const std::exception&) {
    Reflex.Ref.clear();
    Reflex.NRef = 0;
    Num_Ref = 0;
    detail::set_error(" Not enough memory for reflection generation");
  }
}

}  // namespace TELK_Reflections_Utilities
