// Completion and check of the flat operator list of a magnetic CIF.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using namespace mstruct_detail;

constexpr IMat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr IMat3 minus_identity{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

float key(const Vec3& t) { return std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]); }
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
  pos = 0;
  if (TELK_Math_General::ZbelongV(v)) return true;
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

void Complete_Magnetic_CIF_Symmetry(Magnetic_Space_Group_Type& g) {
  const int multip = g.Multip;
  const std::size_t n = static_cast<std::size_t>(multip > 0 ? multip : 0);
  if (n == 0 || g.SymOp.size() < n || g.MSymOp.size() < n || g.SymopSymb.size() < n || g.MSymopSymb.size() < n) {
    set_error("The identity operator is not provided in the mCIF file");
    return;
  }

  // 1. Sort by the size of the translation.
  {
    std::vector<float> keys(n);
    for (std::size_t k = 0; k < n; ++k) keys[k] = key(g.SymOp[k].Tr);
    std::vector<int> idx;
    TELK_Math_General::Sort_R(keys, multip, idx);
    std::vector<Sym_Oper_Type> so(n);
    std::vector<MSym_Oper_Type> mo(n);
    std::vector<std::string> ss(n), ms(n);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t s = static_cast<std::size_t>(idx[k] - 1);
      so[k] = g.SymOp[s];
      mo[k] = g.MSymOp[s];
      ss[k] = g.SymopSymb[s];
      ms[k] = g.MSymopSymb[s];
    }
    for (std::size_t k = 0; k < n; ++k) {
      g.SymOp[k] = so[k];
      g.MSymOp[k] = mo[k];
      g.SymopSymb[k] = ss[k];
      g.MSymopSymb[k] = ms[k];
    }
  }
  g.MagType = 1;

  // 2. The identity first.  The time reversal alone (x,y,z with -1) is not
  // the identity: taken for it, it would reverse every moment of the group.
  auto is_identity = [&](std::size_t i) {
    return g.SymOp[i].Rot == identity && key(g.SymOp[i].Tr) < 1e-4f && g.MSymOp[i].Phas > 0.0f;
  };
  if (!is_identity(0)) {
    std::size_t found = 0;
    for (std::size_t i = 1; i < n; ++i)
      if (is_identity(i)) {
        found = i;
        break;
      }
    if (found == 0) {
      set_error("The identity operator is not provided in the mCIF file");
      return;
    }
    g.SymOp[found] = g.SymOp[0];
    g.MSymOp[found] = g.MSymOp[0];
    g.SymopSymb[found] = g.SymopSymb[0];
    g.MSymopSymb[found] = g.MSymopSymb[0];
    g.SymOp[0] = Sym_Oper_Type{identity, Vec3{}};
    g.MSymOp[0] = MSym_Oper_Type{identity, 1.0f};
    g.SymopSymb[0] = "x,y,z";
    g.MSymopSymb[0] = "mx,my,mz";
  }

  // 3. A time-reversed inversion at the origin second.
  for (std::size_t i = 1; i < n; ++i)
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
  Err_MagSym = false;

  // 4-5. Centring and anti-centring translations.
  std::vector<char> derived(n, 0);
  std::vector<Vec3> cent, acent;
  for (std::size_t k = 1; k < n; ++k) {
    const int s = sign_of(g.MSymOp[k].Phas);
    if (s < 0) g.MagType = 3;
    if (g.SymOp[k].Rot == identity) {
      (s == 1 ? cent : acent).push_back(g.SymOp[k].Tr);
      derived[k] = 1;
    }
  }
  g.Latt_trans.assign(1, Vec3{});
  g.Latt_trans.insert(g.Latt_trans.end(), cent.begin(), cent.end());
  g.Num_Lat = static_cast<int>(cent.size()) + 1;
  // A null anti-translation is the time reversal itself: a grey group.
  bool grey = false;
  for (const Vec3& a : acent) grey = grey || key(a) < 1e-4f;
  if (!acent.empty()) {
    g.MagType = grey ? 2 : 4;
    g.aLatt_trans = acent;
    g.Num_aLat = static_cast<int>(acent.size());
  }
  const int nc = static_cast<int>(cent.size());
  const int na = static_cast<int>(acent.size());

  // 6-7. Inversions.
  std::vector<std::size_t> inv, inv_tr;
  for (std::size_t k = 1; k < n; ++k)
    if (g.SymOp[k].Rot == minus_identity) (sign_of(g.MSymOp[k].Phas) == 1 ? inv : inv_tr).push_back(k);
  std::size_t e = inv.empty() ? 0 : inv.front();
  bool at_origin = false;
  for (std::size_t k : inv)
    if (key(g.SymOp[k].Tr) < 1e-4f) {
      e = k;
      derived[k] = 1;
      at_origin = true;
      break;
    }
  const int f = at_origin ? 2 : 1;
  int pos = 0;
  for (std::size_t k : inv_tr)
    if (key(g.SymOp[k].Tr) >= 1e-4f &&
        (Translation_In_List(g.SymOp[k].Tr, cent, nc, pos) || Translation_In_List(g.SymOp[k].Tr, acent, na, pos)))
      derived[k] = 1;
  // In a grey group -1' at the origin is -1 followed by the time reversal.
  if (grey && at_origin)
    for (std::size_t k : inv_tr)
      if (key(g.SymOp[k].Tr) < 1e-4f) derived[k] = 1;

  // 8. Operators that follow from others.
  for (std::size_t i = 1; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (derived[j]) continue;
      const Sym_Oper_Type& oi = g.SymOp[i];
      const Sym_Oper_Type& oj = g.SymOp[j];
      if (oj.Rot == oi.Rot) {
        const Vec3 d{oj.Tr[0] - oi.Tr[0], oj.Tr[1] - oi.Tr[1], oj.Tr[2] - oi.Tr[2]};
        if (Translation_In_List(d, cent, nc, pos) || Translation_In_List(d, acent, na, pos)) {
          derived[j] = 1;
          continue;
        }
      }
      if (at_origin && oj.Rot == negated(oi.Rot)) {
        const Vec3& te = g.SymOp[e].Tr;
        const Vec3 d{te[0] - oj.Tr[0] - oi.Tr[0], te[1] - oj.Tr[1] - oi.Tr[1], te[2] - oj.Tr[2] - oi.Tr[2]};
        const bool same = sign_of(g.MSymOp[j].Phas) == sign_of(g.MSymOp[i].Phas);
        if (same ? Translation_In_List(d, cent, nc, pos) : Translation_In_List(d, acent, na, pos))
          derived[j] = 1;
      }
    }

  // 9-10. Reduced set and count check.
  std::vector<std::size_t> red;
  for (std::size_t k = 0; k < n; ++k)
    if (!derived[k]) red.push_back(k);
  const int gsz = static_cast<int>(red.size());
  const long long calc = static_cast<long long>(gsz) * (nc + na + 1) * f;
  if (calc != multip) {
    set_error(fortran_io::format("(2(A,I4))", {std::string(" Warning! Multip="), static_cast<long long>(multip),
                                              std::string(" Calculated Multip: "), calc}));
    return;
  }
  const Vec3 inv_tr_e = e > 0 ? g.SymOp[e].Tr : Vec3{};
  {
    std::vector<Sym_Oper_Type> so(n);
    std::vector<MSym_Oper_Type> mo(n);
    for (std::size_t o = 0; o < red.size(); ++o) {
      so[o] = g.SymOp[red[o]];
      mo[o] = g.MSymOp[red[o]];
    }
    g.SymOp = std::move(so);
    g.MSymOp = std::move(mo);
  }
  g.NumOps = gsz;
  std::size_t h = red.size();
  const std::size_t gs = red.size();

  // 12. Centrosymmetry.
  if (at_origin) {
    g.Centred = 2;
    g.Centre = "Centric (-1 at origin)";
    for (std::size_t o = 0; o < gs; ++o) {
      const Sym_Oper_Type& s = g.SymOp[o];
      g.SymOp[gs + o] = Sym_Oper_Type{negated(s.Rot),
                                      TELK_Math_General::Modulo_Lat(Vec3{-s.Tr[0], -s.Tr[1], -s.Tr[2]})};
      g.MSymOp[gs + o] = g.MSymOp[o];
    }
    h = 2 * gs;
  } else if (e != 0) {
    g.Centred = 0;
    g.Centre = "Centric (-1 not at origin)";
    g.Centre_coord = {0.5f * inv_tr_e[0], 0.5f * inv_tr_e[1], 0.5f * inv_tr_e[2]};
  } else {
    g.Centred = 1;
    g.Centre = "Acentric";
  }

  // 13. Anti-centred, then centred copies.
  const std::size_t base = h;
  auto push = [&](const Sym_Oper_Type& s, const MSym_Oper_Type& m) {
    if (h < n) {
      g.SymOp[h] = s;
      g.MSymOp[h] = m;
    }
    ++h;
  };
  for (const Vec3& a : acent)
    for (std::size_t o = 0; o < base; ++o)
      push(Sym_Oper_Type{g.SymOp[o].Rot, TELK_Math_General::Modulo_Lat(add(g.SymOp[o].Tr, a))},
           MSym_Oper_Type{negated(g.MSymOp[o].Rot), -g.MSymOp[o].Phas});
  for (std::size_t c = 1; c < g.Latt_trans.size(); ++c)
    for (std::size_t o = 0; o < base; ++o)
      push(Sym_Oper_Type{g.SymOp[o].Rot, TELK_Math_General::Modulo_Lat(add(g.SymOp[o].Tr, g.Latt_trans[c]))},
           g.MSymOp[o]);
  if (h != n) {
    set_error(fortran_io::format("(2(A,I3))", {std::string(" => Problem! the multiplicity "),
                                              static_cast<long long>(multip),
                                              std::string(" has not been recovered, value of ng="),
                                              static_cast<long long>(h)}));
    return;
  }

  // 15. Texts.
  for (std::size_t i = 0; i < n; ++i) {
    std::string symb;
    CS::Get_Shubnikov_Operator_Symbol(g.SymOp[i].Rot, g.MSymOp[i].Rot, g.SymOp[i].Tr, symb, true);
    g.SymopSymb[i] = first_word(symb);
    g.MSymopSymb[i] = first_word(after_first_word(symb));
  }
}

}  // namespace TELK_Magnetic_Symmetry
