// Completion and check of the flat operator list of a magnetic CIF.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/magnetic_cif_symmetry_steps.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using namespace mstruct_detail;

constexpr IMat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr IMat3 minus_identity{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// Serves both as sort key and, against 1e-4, as test for a null translation. Different vectors may
// share a key: 1/2, 0, 0 and 0, 1/2, 0 both give 0.5.
float key(const Vec3& t) { return std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]); }
// Phas is a float that carries the time-reversal sign, so it is rounded before it is compared with
// 1.
int sign_of(float phas) { return static_cast<int>(std::lround(phas)); }
IMat3 negated(const IMat3& m) {
  IMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = -m[i][j];
  return r;
}
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

}  // namespace

bool Translation_In_List(const Vec3& v, std::span<const Vec3> list, int n, int& pos) {
  // A true result with pos 0 means that v needs no entry of the list; otherwise pos counts from 1.
  // Callers must go by the returned value and not by pos.
  pos = 0;
  if (TELK_Math_General::ZbelongV(v)) return true;
  // A negative n counts as 0 and one beyond the list is cut to its size, so n = 5 with three
  // entries looks at three.
  const std::size_t m = std::min(list.size(), static_cast<std::size_t>(n > 0 ? n : 0));
  for (std::size_t i = 0; i < m; ++i) {
    const Vec3 d{list[i][0] - v[0], list[i][1] - v[1], list[i][2] - v[2]};
    if (TELK_Math_General::ZbelongV(d)) {
      pos = static_cast<int>(i) + 1;
      return true;
    }
  }
  return false;
}

namespace detail {

void sort_by_translation(Magnetic_Space_Group_Type& g, std::size_t n) {
  std::vector<float> keys(n);
  for (std::size_t k = 0; k < n; ++k) keys[k] = key(g.SymOp[k].Tr);
  std::vector<int> idx;
  TELK_Math_General::Sort_R(keys, static_cast<int>(n), idx);
  std::vector<Sym_Oper_Type> so(n);
  std::vector<MSym_Oper_Type> mo(n);
  std::vector<std::string> ss(n), ms(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Sort_R numbers the entries from 1.
    const std::size_t s = static_cast<std::size_t>(idx[k] - 1);
    so[k] = g.SymOp[s];
    mo[k] = g.MSymOp[s];
    ss[k] = g.SymopSymb[s];
    ms[k] = g.MSymopSymb[s];
  }
  // The four arrays are parallel and have to be permuted together. Entries from n onwards keep
  // their place.
  for (std::size_t k = 0; k < n; ++k) {
    g.SymOp[k] = so[k];
    g.MSymOp[k] = mo[k];
    g.SymopSymb[k] = ss[k];
    g.MSymopSymb[k] = ms[k];
  }
}

bool move_identity_first(Magnetic_Space_Group_Type& g, std::size_t n) {
  auto is_identity = [&](std::size_t i) {
    // The sign of Phas is part of the test, since x,y,z with time reversal has the same rotation
    // and translation.
    return g.SymOp[i].Rot == identity && key(g.SymOp[i].Tr) < 1e-4f && g.MSymOp[i].Phas > 0.0f;
  };
  if (is_identity(0)) return true;
  // Slot 0 has been ruled out above, so 0 can stand for "not found".
  std::size_t found = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (is_identity(i)) {
      found = i;
      break;
    }
  if (found == 0) return false;
  g.SymOp[found] = g.SymOp[0];
  g.MSymOp[found] = g.MSymOp[0];
  g.SymopSymb[found] = g.SymopSymb[0];
  g.MSymopSymb[found] = g.MSymopSymb[0];
  // The operator from slot 0 has moved to the slot found, so nothing is lost. The identity is
  // written afresh, which also removes a remainder below 1e-4 from its translation.
  g.SymOp[0] = Sym_Oper_Type{identity, Vec3{}};
  g.MSymOp[0] = MSym_Oper_Type{identity, 1.0f};
  g.SymopSymb[0] = "x,y,z";
  g.MSymopSymb[0] = "mx,my,mz";
  return true;
}

}  // namespace detail

namespace {

// The state that the steps of the completion share: the translations found,
// the inversion chosen and the operators that follow from others.
class Cif_Completion {
 public:
  // The object keeps a reference to the group and takes its sizes from Multip. The caller must
  // have checked that Multip is positive and that the four arrays are at least that long.
  explicit Cif_Completion(Magnetic_Space_Group_Type& g)
      : g_(g), multip_(g.Multip), n_(static_cast<std::size_t>(multip_)), derived_(n_, 0) {}

  void inversion_second();
  void collect_translations();
  void find_inversions();
  void mark_derived_operators();
  bool keep_reduced_set();
  void set_centrosymmetry();
  bool add_translated_copies();
  void set_operator_texts();

 private:
  Magnetic_Space_Group_Type& g_;
  int multip_;
  std::size_t n_;
  // The flags go by position in SymOp, so the operators must not be reordered between the first
  // mark and the reduction.
  std::vector<char> derived_;
  std::vector<Vec3> cent_, acent_;
  bool grey_ = false;
  // Slot 0 holds the identity, which leaves 0 free to mean that there is no inversion.
  std::size_t e_ = 0;  // the inversion kept (0: none)
  bool at_origin_ = false;
  Vec3 inv_tr_e_{};
  std::size_t gs_ = 0, h_ = 0;  // reduced set, operators so far
};

// A time-reversed inversion at the origin second.
void Cif_Completion::inversion_second() {
  auto& g = g_;
  for (std::size_t i = 1; i < n_; ++i)
    if (g.SymOp[i].Rot == minus_identity && key(g.SymOp[i].Tr) < 1e-4f && g.MSymOp[i].Phas < 0.0f) {
      if (i != 1) {
        g.SymOp[i] = g.SymOp[1];
        g.MSymOp[i] = g.MSymOp[1];
        g.SymopSymb[i] = g.SymopSymb[1];
        g.MSymopSymb[i] = g.MSymopSymb[1];
      }
      g.SymOp[1] = Sym_Oper_Type{minus_identity, Vec3{}};
      g.MSymOp[1] = MSym_Oper_Type{minus_identity, -1.0f};
      g.SymopSymb[1] = "-x,-y,-z";
      g.MSymopSymb[1] = "-mx,-my,-mz";
      break;
    }
}

// Centring and anti-centring translations, and the magnetic type they give.
void Cif_Completion::collect_translations() {
  auto& g = g_;
  // Starts at 1, because the identity in slot 0 would otherwise be taken for a centring
  // translation.
  for (std::size_t k = 1; k < n_; ++k) {
    const int s = sign_of(g.MSymOp[k].Phas);
    // Type 3 is provisional: a reversed pure translation replaces it below.
    if (s < 0) g.MagType = 3;
    if (g.SymOp[k].Rot == identity) {
      (s == 1 ? cent_ : acent_).push_back(g.SymOp[k].Tr);
      derived_[k] = 1;
    }
  }
  // The null vector comes first, so Num_Lat is one more than the centring vectors found: 2 for a
  // body-centred lattice. The list of anti-translations has no such entry.
  g.Latt_trans.assign(1, Vec3{});
  g.Latt_trans.insert(g.Latt_trans.end(), cent_.begin(), cent_.end());
  g.Num_Lat = static_cast<int>(cent_.size()) + 1;
  // A null anti-translation is the time reversal itself: a grey group.
  for (const Vec3& a : acent_) grey_ = grey_ || key(a) < 1e-4f;
  if (!acent_.empty()) {
    // A reversed translation of 0, 0, 0 gives type 2, one of 1/2, 0, 0 alone gives type 4.
    g.MagType = grey_ ? 2 : 4;
    g.aLatt_trans = acent_;
    g.Num_aLat = static_cast<int>(acent_.size());
  }
}

// The inversion kept (at the origin when there is one), and the inversions
// that follow from it by a translation.
void Cif_Completion::find_inversions() {
  auto& g = g_;
  const int nc = static_cast<int>(cent_.size()), na = static_cast<int>(acent_.size());
  std::vector<std::size_t> inv, inv_tr;
  for (std::size_t k = 1; k < n_; ++k)
    if (g.SymOp[k].Rot == minus_identity) (sign_of(g.MSymOp[k].Phas) == 1 ? inv : inv_tr).push_back(k);
  // The first unreversed inversion is a fallback, used when the loop below finds none at the
  // origin.
  e_ = inv.empty() ? 0 : inv.front();
  for (std::size_t k : inv)
    if (key(g.SymOp[k].Tr) < 1e-4f) {
      e_ = k;
      // Marked because set_centrosymmetry generates it again. An inversion kept away from the
      // origin is not marked here and can stay in the reduced set.
      derived_[k] = 1;
      at_origin_ = true;
      break;
    }
  int pos = 0;
  for (std::size_t k : inv_tr)
    if (key(g.SymOp[k].Tr) >= 1e-4f &&
        (Translation_In_List(g.SymOp[k].Tr, cent_, nc, pos) || Translation_In_List(g.SymOp[k].Tr, acent_, na, pos)))
      derived_[k] = 1;
  // In a grey group -1' at the origin is -1 followed by the time reversal.
  if (grey_ && at_origin_)
    for (std::size_t k : inv_tr)
      if (key(g.SymOp[k].Tr) < 1e-4f) derived_[k] = 1;
}

// Operators that follow from others by a translation or by the inversion.
void Cif_Completion::mark_derived_operators() {
  auto& g = g_;
  const int nc = static_cast<int>(cent_.size()), na = static_cast<int>(acent_.size());
  int pos = 0;
  // The later operator of a pair is the one marked, so the earlier one stays as representative.
  // Slot 0 needs no partner, as the pure translations are marked already.
  for (std::size_t i = 1; i + 1 < n_; ++i)
    for (std::size_t j = i + 1; j < n_; ++j) {
      if (derived_[j]) continue;
      const Sym_Oper_Type& oi = g.SymOp[i];
      const Sym_Oper_Type& oj = g.SymOp[j];
      if (oj.Rot == oi.Rot) {
        const Vec3 d{oj.Tr[0] - oi.Tr[0], oj.Tr[1] - oi.Tr[1], oj.Tr[2] - oi.Tr[2]};
        if (Translation_In_List(d, cent_, nc, pos) || Translation_In_List(d, acent_, na, pos)) {
          derived_[j] = 1;
          continue;
        }
      }
      if (at_origin_ && oj.Rot == negated(oi.Rot)) {
        const Vec3& te = g.SymOp[e_].Tr;
        // Tests whether j is i followed by the inversion, up to a translation. With the inversion
        // at 0 and both translations 0, 1/2, 1/2, d is 0, -1, -1, a whole lattice vector, so j is
        // marked.
        const Vec3 d{te[0] - oj.Tr[0] - oi.Tr[0], te[1] - oj.Tr[1] - oi.Tr[1], te[2] - oj.Tr[2] - oi.Tr[2]};
        const bool same = sign_of(g.MSymOp[j].Phas) == sign_of(g.MSymOp[i].Phas);
        // Equal time-reversal signs are looked up among the centring vectors, opposite ones among
        // the anti-translations.
        if (same ? Translation_In_List(d, cent_, nc, pos) : Translation_In_List(d, acent_, na, pos)) derived_[j] = 1;
      }
    }
}

// Keeps the operators that follow from no other, when their count times the
// translations and the inversion gives the multiplicity.
bool Cif_Completion::keep_reduced_set() {
  auto& g = g_;
  std::vector<std::size_t> red;
  for (std::size_t k = 0; k < n_; ++k)
    if (!derived_[k]) red.push_back(k);
  const int gsz = static_cast<int>(red.size());
  const int f = at_origin_ ? 2 : 1;
  // For the four operators of P 21/c, the inversion and one of the other two non-trivial ones are
  // marked. Two remain, and 2 * 1 * 2 = 4 agrees.
  const long long calc = static_cast<long long>(gsz) * (static_cast<int>(cent_.size()) + static_cast<int>(acent_.size()) + 1) * f;
  // On a mismatch the operators stay as they are, but the magnetic type and the lattice
  // translations have already been set.
  if (calc != multip_) {
    set_error(fortran_io::format("(2(A,I4))", {std::string(" Warning! Multip="), static_cast<long long>(multip_),
                                              std::string(" Calculated Multip: "), calc}));
    return false;
  }
  // Has to be read before SymOp is replaced, because e_ is a position in the old order.
  inv_tr_e_ = e_ > 0 ? g.SymOp[e_].Tr : Vec3{};
  // Sized for the full group and not for the reduced set, since the following steps write their
  // copies into the slots behind it.
  std::vector<Sym_Oper_Type> so(n_);
  std::vector<MSym_Oper_Type> mo(n_);
  for (std::size_t o = 0; o < red.size(); ++o) {
    so[o] = g.SymOp[red[o]];
    mo[o] = g.MSymOp[red[o]];
  }
  g.SymOp = std::move(so);
  g.MSymOp = std::move(mo);
  g.NumOps = gsz;
  h_ = gs_ = red.size();
  return true;
}

void Cif_Completion::set_centrosymmetry() {
  auto& g = g_;
  if (at_origin_) {
    g.Centred = 2;
    g.Centre = "Centric (-1 at origin)";
    for (std::size_t o = 0; o < gs_; ++o) {
      const Sym_Oper_Type& s = g.SymOp[o];
      // Applying -1 after an operator changes the sign of both its rotation and its translation.
      // The count checked before guarantees room for this second half.
      g.SymOp[gs_ + o] = Sym_Oper_Type{negated(s.Rot), TELK_Math_General::Modulo_Lat(Vec3{-s.Tr[0], -s.Tr[1], -s.Tr[2]})};
      // Moments are axial vectors and do not change under inversion, so the magnetic part is
      // copied unaltered.
      g.MSymOp[gs_ + o] = g.MSymOp[o];
    }
    h_ = 2 * gs_;
  } else if (e_ != 0) {
    g.Centred = 0;
    g.Centre = "Centric (-1 not at origin)";
    // An inversion that takes x to 1/2 - x leaves x = 1/4 in place, so the centre lies at half the
    // translation.
    g.Centre_coord = {0.5f * inv_tr_e_[0], 0.5f * inv_tr_e_[1], 0.5f * inv_tr_e_[2]};
  } else {
    g.Centred = 1;
    g.Centre = "Acentric";
  }
}

// Anti-centred, then centred copies; false when they do not make up the
// multiplicity.
bool Cif_Completion::add_translated_copies() {
  auto& g = g_;
  // The size is fixed before copying, so each translation acts on the original set and not on
  // copies made on the way.
  const std::size_t base = h_;
  auto push = [&](const Sym_Oper_Type& s, const MSym_Oper_Type& m) {
    // Beyond the end the operator is counted but not stored, so the message below can give the
    // full number.
    if (h_ < n_) {
      g.SymOp[h_] = s;
      g.MSymOp[h_] = m;
    }
    ++h_;
  };
  for (const Vec3& a : acent_)
    for (std::size_t o = 0; o < base; ++o)
      push(Sym_Oper_Type{g.SymOp[o].Rot, TELK_Math_General::Modulo_Lat(add(g.SymOp[o].Tr, a))},
           MSym_Oper_Type{negated(g.MSymOp[o].Rot), -g.MSymOp[o].Phas});
  // Entry 0 is the null vector and would repeat the set itself.
  for (std::size_t c = 1; c < g.Latt_trans.size(); ++c)
    for (std::size_t o = 0; o < base; ++o)
      push(Sym_Oper_Type{g.SymOp[o].Rot, TELK_Math_General::Modulo_Lat(add(g.SymOp[o].Tr, g.Latt_trans[c]))},
           g.MSymOp[o]);
  if (h_ != n_) {
    set_error(fortran_io::format("(2(A,I3))", {std::string(" => Problem! the multiplicity "),
                                              static_cast<long long>(multip_),
                                              std::string(" has not been recovered, value of ng="),
                                              static_cast<long long>(h_)}));
    return false;
  }
  return true;
}

// Must come last: the reduction and the copies moved the operators but not their texts, which are
// in the old order until now. The symbol holds the part for the coordinates first and the part for
// the moments second.
void Cif_Completion::set_operator_texts() {
  auto& g = g_;
  for (std::size_t i = 0; i < n_; ++i) {
    std::string symb;
    CS::Get_Shubnikov_Operator_Symbol(g.SymOp[i].Rot, g.MSymOp[i].Rot, g.SymOp[i].Tr, symb, true);
    g.SymopSymb[i] = first_word(symb);
    g.MSymopSymb[i] = first_word(after_first_word(symb));
  }
}

}  // namespace

void Complete_Magnetic_CIF_Symmetry(Magnetic_Space_Group_Type& g) {
  const int multip = g.Multip;
  const std::size_t n = static_cast<std::size_t>(multip > 0 ? multip : 0);
  if (n == 0 || g.SymOp.size() < n || g.MSymOp.size() < n || g.SymopSymb.size() < n || g.MSymopSymb.size() < n) {
    set_error("The identity operator is not provided in the mCIF file");
    return;
  }
  // Sorting by size of translation brings the operators with small ones forward, so these are kept
  // as representatives when later ones follow from them.
  detail::sort_by_translation(g, n);
  g.MagType = 1;
  // The time reversal alone (x,y,z with -1) is not the identity: taken for
  // it, it would reverse every moment of the group.
  if (!detail::move_identity_first(g, n)) {
    set_error("The identity operator is not provided in the mCIF file");
    return;
  }
  Cif_Completion c(g);
  c.inversion_second();
  // Cleared before the steps that can still fail, so an error set by one of them remains for the
  // caller.
  Err_MagSym = false;
  c.collect_translations();
  c.find_inversions();
  c.mark_derived_operators();
  // A failure here or in the translated copies ends the work with the group partly changed, so the
  // caller has to look at the error before using it.
  if (!c.keep_reduced_set()) return;
  c.set_centrosymmetry();
  if (!c.add_translated_copies()) return;
  c.set_operator_texts();
}

}  // namespace TELK_Magnetic_Symmetry
