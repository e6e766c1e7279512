// Reflection records, the module error state and operations on single
// reflections.
#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/maths/strings/fortran_io.h"

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/crystal/reflct_util/reflections_detail.h"

namespace TELK_Reflections_Utilities {

// Holds the module's error flag and text and the basic operations on one reflection: S, images
// under an operator, equivalence, multiplicity, absence, phase shift and direction. Most
// operations are written once as a template, and the public pairs for integer and real indices
// pass straight to it. Images from Hr_I and Hr_R feed the tests for equivalence and absence and
// the lists of equivalents. The error state is global: it stays set until Init_Err_Refl is called,
// and a later error replaces the text of an earlier one.
bool Refl_Err_Flag = false;
std::string Refl_Err_Text;

void Init_Err_Refl() {
  Refl_Err_Flag = false;
  Refl_Err_Text.clear();
}

namespace detail {

void set_error(const std::string& text) {
  Refl_Err_Flag = true;
  // Longer texts are cut to 150 characters.
  Refl_Err_Text = text.substr(0, 150);
}

int nint(float x) {
  const long long n = fortran_io::nint(x);
  // Values beyond the range of int stop at its ends instead of wrapping round.
  return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int op_count(const Space_Group_Type& sg, int n) {
  return std::max(0, std::min<int>(n, static_cast<int>(sg.SymOp.size())));
}

float phase_of(const IVec3& h, const Vec3& t) {
  return static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] + static_cast<float>(h[2]) * t[2];
}

}  // namespace detail

using detail::op_count;

// Without N the list is left empty. With a positive N it holds N default records, or none and an
// error if memory runs out.
void Init_RefList(Reflection_List_Type& List, std::optional<int> N) {
  List.Ref.clear();
  List.Ref.shrink_to_fit();
  List.NRef = 0;
  if (!N) return;
  List.NRef = *N;
  if (*N <= 0) return;
  try {
    List.Ref.assign(static_cast<std::size_t>(*N), Reflection_Type{});
  } catch (const std::exception&) {
    List.Ref.clear();
    List.NRef = 0;
    detail::set_error(" Not enough memory for the reflection list");
  }
}

// ---- sin(theta)/lambda, images, equality -------------------------------------
namespace {

template <typename V>
float hs_generic(const V& h, const Cell_Type& c) {
  const float x = static_cast<float>(h[0]), y = static_cast<float>(h[1]), z = static_cast<float>(h[2]);
  const auto& g = c.GR;
  // The reciprocal metric tensor is symmetric, so each mixed term is taken once and doubled. With
  // g[0][0] = 0.01, (2,0,0) gives q = 0.04 and S = 0.5 * 0.2 = 0.1.
  const float q = g[0][0] * x * x + g[1][1] * y * y + g[2][2] * z * z +
                  2.0f * (g[0][1] * x * y + g[0][2] * x * z + g[1][2] * y * z);
  return 0.5f * std::sqrt(q);
}

// Serves both for comparing real indices and for deciding whether h.t is an integer.
constexpr float Tol = 0.0002f;

bool eq_r(const Vec3& a, const Vec3& b) {
  return std::fabs(a[0] - b[0]) <= Tol && std::fabs(a[1] - b[1]) <= Tol && std::fabs(a[2] - b[2]) <= Tol;
}
bool eq_i(const IVec3& a, const IVec3& b) { return a == b; }
// The overloads of neg, same and image let the templates below work on both index types: integers
// compare exactly, reals within Tol.
IVec3 neg(const IVec3& a) { return {-a[0], -a[1], -a[2]}; }
Vec3 neg(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }
bool same(const IVec3& a, const IVec3& b) { return eq_i(a, b); }
bool same(const Vec3& a, const Vec3& b) { return eq_r(a, b); }
IVec3 image(const IVec3& h, const Sym_Oper_Type& op) { return Hr_I(h, op); }
Vec3 image(const Vec3& h, const Sym_Oper_Type& op) { return Hr_R(h, op); }

template <typename V>
bool equiv_generic(const V& h, const V& k, const Space_Group_Type& sg, std::optional<bool> friedel) {
  // A centric group also examines the operators combined with the centre,
  // wherever the centre lies.
  const int n = op_count(sg, sg.Centred == 1 ? sg.Num_Ops : 2 * sg.Num_Ops);
  // Friedel's law counts only when the caller asks for it.
  const bool fr = friedel.value_or(false);
  for (int i = 0; i < n; ++i) {
    const V v = image(h, sg.SymOp[i]);
    if (same(v, k)) return true;
    if (fr && same(v, neg(k))) return true;
  }
  return false;
}

// Images of h under the reduced set: the classes {v, -v} when by_class,
// else the distinct images.
template <typename V>
int reduced_images(const V& h, const Space_Group_Type& sg, bool by_class, V* list, int cap) {
  // Used as working store when the caller wants only the count.
  V local[192];
  V* store = list ? list : local;
  const int room = list ? cap : 192;
  if (room < 1) return 0;
  int m = 1;
  // h is entered first, so the loop starts at 1 and operator 0 is taken to be the identity.
  store[0] = h;
  const int n = op_count(sg, sg.Num_Ops);
  for (int i = 1; i < n; ++i) {
    const V v = image(h, sg.SymOp[i]);
    bool found = false;
    // With by_class, an image (-1,-2,-3) is already covered by a stored (1,2,3); without it the
    // two count separately.
    for (int j = 0; j < m && !found; ++j) found = same(v, store[j]) || (by_class && same(v, neg(store[j])));
    if (found) continue;
    // A full store ends the search, and the count is then that of the images stored.
    if (m >= room) break;
    store[m++] = v;
  }
  return m;
}

template <typename V>
int mult_generic(const V& h, const Space_Group_Type& sg, bool friedel) {
  // A centric group or Friedel's law: every image comes with its negative.
  if (friedel || sg.Centred != 1) return 2 * reduced_images<V>(h, sg, true, nullptr, 0);
  return reduced_images<V>(h, sg, false, nullptr, 0);
}

template <typename V>
void equiv_list_generic(const V& h, const Space_Group_Type& sg, bool friedel, int& mul, std::span<V> list) {
  // Clears only the slots this group could fill; later entries of a longer list are left as they
  // were.
  const int nz = std::min<int>(2 * std::max(sg.Num_Ops, 0), static_cast<int>(list.size()));
  for (int i = 0; i < nz; ++i) list[i] = V{};
  mul = 0;
  if (list.empty()) return;
  const bool pairs = friedel || sg.Centred != 1;
  const int m = reduced_images<V>(h, sg, pairs, list.data(), static_cast<int>(list.size()));
  mul = m;
  if (!pairs) return;
  // The negatives follow the images in the same order, as far as the list reaches. With 3 classes
  // and 4 slots one negative fits, and mul becomes 4.
  for (int i = 0; i < m && m + i < static_cast<int>(list.size()); ++i) list[m + i] = neg(list[i]);
  mul = std::min<int>(2 * m, static_cast<int>(list.size()));
}

template <typename V>
bool absent_generic(const V& h, const Space_Group_Type& sg) {
  const int n = op_count(sg, sg.General_Multip);
  for (int i = 0; i < n; ++i) {
    const V v = image(h, sg.SymOp[i]);
    // Only operators that map h onto itself can cancel it; for the others the phase relation links
    // two different reflections.
    if (!same(v, h)) continue;
    const auto& t = sg.SymOp[i].Tr;
    const float p = static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] +
                    static_cast<float>(h[2]) * t[2];
    if (std::fabs(p - static_cast<float>(detail::nint(p))) > Tol) return true;
  }
  return false;
}

template <typename V>
void rp_generic(const V& h, float phase, const Sym_Oper_Type& op, V& k, float& phasen) {
  k = image(h, op);
  const auto& t = op.Tr;
  const float ht = static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] +
                   static_cast<float>(h[2]) * t[2];
  // The image has the phase of h less 360 h.t degrees. The 3600 lifts moderately negative values
  // above 0, because fmod keeps the sign of its argument. A phase of 30 with h.t = 0.5 gives 3450,
  // which is reduced to 210.
  phasen = std::fmod(phase - 360.0f * ht + 3600.0f, 360.0f);
}

template <typename V>
Vec3 unit_cart_generic(const V& h, const Cell_Type& c) {
  const Vec3 hf{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Vec3 v{}, u{};
  // The reciprocal metric turns the indices into components along the direct axes, which the next
  // step takes to Cartesian axes.
  for (int i = 0; i < 3; ++i) v[i] = c.GR[i][0] * hf[0] + c.GR[i][1] * hf[1] + c.GR[i][2] * hf[2];
  for (int i = 0; i < 3; ++i) u[i] = c.Cr_Orth_cel[i][0] * v[0] + c.Cr_Orth_cel[i][1] * v[1] + c.Cr_Orth_cel[i][2] * v[2];
  const float n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // Written as a negation so that a NaN length also returns the zero vector; (0,0,0) ends here
  // too.
  if (!(n > 0.0f)) return Vec3{};
  return {u[0] / n, u[1] / n, u[2] / n};
}

}  // namespace

float Hs_I(const IVec3& h, const Cell_Type& Cell) { return hs_generic(h, Cell); }
float Hs_R(const Vec3& h, const Cell_Type& Cell) { return hs_generic(h, Cell); }

IVec3 Hr_I(const IVec3& h, const Sym_Oper_Type& Op) {
  IVec3 k{};
  // h is a row vector, so the first index of Rot is summed over. Swapping the indices would apply
  // the transposed operator.
  for (int j = 0; j < 3; ++j) k[j] = h[0] * Op.Rot[0][j] + h[1] * Op.Rot[1][j] + h[2] * Op.Rot[2][j];
  return k;
}

Vec3 Hr_R(const Vec3& h, const Sym_Oper_Type& Op) {
  Vec3 k{};
  for (int j = 0; j < 3; ++j)
    k[j] = h[0] * static_cast<float>(Op.Rot[0][j]) + h[1] * static_cast<float>(Op.Rot[1][j]) +
           h[2] * static_cast<float>(Op.Rot[2][j]);
  return k;
}

bool Hkl_EqualI(const IVec3& h, const IVec3& k) { return eq_i(h, k); }
bool Hkl_EqualR(const Vec3& h, const Vec3& k) { return eq_r(h, k); }

bool Hkl_EquivI(const IVec3& h, const IVec3& k, const Space_Group_Type& Spacegroup, std::optional<bool> Friedel) {
  return equiv_generic(h, k, Spacegroup, Friedel);
}
bool Hkl_EquivR(const Vec3& h, const Vec3& k, const Space_Group_Type& Spacegroup, std::optional<bool> Friedel) {
  return equiv_generic(h, k, Spacegroup, Friedel);
}

int Hkl_MultI(const IVec3& h, const Space_Group_Type& Spacegroup, bool Friedel) {
  return mult_generic(h, Spacegroup, Friedel);
}
int Hkl_MultR(const Vec3& h, const Space_Group_Type& Spacegroup, bool Friedel) {
  return mult_generic(h, Spacegroup, Friedel);
}

bool Hkl_AbsentI(const IVec3& h, const Space_Group_Type& Spacegroup) { return absent_generic(h, Spacegroup); }
bool Hkl_AbsentR(const Vec3& h, const Space_Group_Type& Spacegroup) { return absent_generic(h, Spacegroup); }

bool Hkl_Lat_Absent(const IVec3& h, std::span<const Vec3> Latc, int n) {
  n = std::min<int>(n, static_cast<int>(Latc.size()));
  // Starts at 1 because entry 0 is taken to be the zero translation. With (1/2,1/2,0) at entry 1,
  // (1,0,0) gives 0.5 and is absent, while (1,1,0) gives 1 and passes this vector.
  for (int j = 1; j < n; ++j) {
    const float p = detail::phase_of(h, Latc[j]);
    if (std::fabs(p - static_cast<float>(detail::nint(p))) > Tol) return true;
  }
  return false;
}

void Hkl_Rpi(const IVec3& h, float Phase, const Sym_Oper_Type& Op, IVec3& k, float& Phasen) {
  rp_generic(h, Phase, Op, k, Phasen);
}
void Hkl_Rpr(const Vec3& h, float Phase, const Sym_Oper_Type& Op, Vec3& k, float& Phasen) {
  rp_generic(h, Phase, Op, k, Phasen);
}

Vec3 Unit_Cart_HklI(const IVec3& h, const Cell_Type& Cell) { return unit_cart_generic(h, Cell); }
Vec3 Unit_Cart_HklR(const Vec3& h, const Cell_Type& Cell) { return unit_cart_generic(h, Cell); }

void Hkl_Equiv_ListI(const IVec3& h, const Space_Group_Type& Spacegroup, bool Friedel, int& Mul,
                     std::span<IVec3> Hlist) {
  equiv_list_generic(h, Spacegroup, Friedel, Mul, Hlist);
}
void Hkl_Equiv_ListR(const Vec3& h, const Space_Group_Type& Spacegroup, bool Friedel, int& Mul,
                     std::span<Vec3> Hlist) {
  equiv_list_generic(h, Spacegroup, Friedel, Mul, Hlist);
}

// Estimates the count as the volume of a reciprocal sphere of radius 2S times the cell volume. The
// outer sphere is enlarged by 5 percent, and the inner one, if given, is subtracted as it is.
// SinTLMax = 0.5 and a volume of 1000 give 1.05 * 4.18879 * 1000, cut to 4398.
int Get_MaxNumRef(float SinTLMax, float VolCell, std::optional<float> SinTLMin, std::optional<int> Mult) {
  float r = 8.0f * SinTLMax;
  r *= SinTLMax;
  r *= SinTLMax;
  r *= 1.05f;
  if (SinTLMin) r -= 8.0f * *SinTLMin * *SinTLMin * *SinTLMin;
  const double v = static_cast<double>(r) * 12.566370614359172 * static_cast<double>(VolCell) / 3.0;
  // Large cells and limits give more than an int holds: the estimate stops there.
  double n = std::trunc(v);
  // Divides by the multiplicity and doubles: 4398 with Mult = 4 becomes 2199. A Mult below 1 is
  // taken as 1, which avoids a division by zero.
  if (Mult) n = std::trunc(2.0 * n / std::max(*Mult, 1));
  return n >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

}  // namespace TELK_Reflections_Utilities
