// TELK_Crystal_Metrics: two-fold axes of a lattice, the conventional cell
// built from them, and the crystal family allowed by a metric.
#include <cmath>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Crystal_Metrics {

using TELK_Math_General::Acosd_sp;
using TELK_Math_General::Co_Linear_I;
using TELK_Math_General::Co_Prime;

namespace {

Vec3 lattice_vector(const IVec3& u, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 t{};
  for (int i = 0; i < 3; ++i) t[i] = u[0] * a[i] + u[1] * b[i] + u[2] * c[i];
  return t;
}

float norm(const Vec3& v) { return std::sqrt(detail::dot(v, v)); }

}  // namespace

void Get_TwoFold_Axes(const Cell_Type& Cell, float Tol, Twofold_Axes_Type& TwoFold) {
  TwoFold = Twofold_Axes_Type{};
  Vec3 a{}, b{}, c{};
  for (int i = 0; i < 3; ++i) {
    a[i] = Cell.Cr_Orth_cel[i][0];
    b[i] = Cell.Cr_Orth_cel[i][1];
    c[i] = Cell.Cr_Orth_cel[i][2];
  }
  TwoFold.Cart_A = a;
  TwoFold.Cart_B = b;
  TwoFold.Cart_C = c;
  Vec3 as = TELK_Math_3D::Cross_Product_sp(b, c), bs = TELK_Math_3D::Cross_Product_sp(c, a),
       cs = TELK_Math_3D::Cross_Product_sp(a, b);
  for (int i = 0; i < 3; ++i) {
    as[i] /= Cell.Cell_Vol;
    bs[i] /= Cell.Cell_Vol;
    cs[i] /= Cell.Cell_Vol;
  }
  std::vector<IVec3> trip;  // the triples in enumeration order, co-prime
  for (int u = 2; u >= 0; --u)
    for (int v = 2; v >= -2; --v)
      for (int w = 2; w >= -2; --w) {
        IVec3 t{u, v, w};
        if (Co_Prime(t, 2)) trip.push_back(t);
      }
  struct Found {
    Vec3 cart;
    IVec3 dir, rec;
    int dot;
    float dev, len;
  };
  std::vector<Found> found;
  for (const IVec3& d : trip) {
    if (found.size() >= 12) break;
    for (const IVec3& h : trip) {
      const int s = std::abs(d[0] * h[0] + d[1] * h[1] + d[2] * h[2]);
      if (s != 1 && s != 2) continue;
      const Vec3 t = lattice_vector(d, a, b, c);
      const Vec3 r = lattice_vector(h, as, bs, cs);
      const float delta = TELK_Math_General::Atand_sp(norm(TELK_Math_3D::Cross_Product_sp(t, r)) / s);
      if (std::fabs(delta) > Tol) continue;
      bool known = false;
      for (const Found& f : found)
        if (TELK_Math_3D::Determ_V_I({17, 41, 71}, d, f.dir) == 0) {
          known = true;
          break;
        }
      if (known) continue;
      found.push_back({t, d, h, s, delta, norm(t)});
      break;  // this row is stored: every later plane finds it known
    }
  }
  std::vector<float> lens;
  for (const Found& f : found) lens.push_back(f.len);
  std::vector<int> order;  // 1-based
  TELK_Math_General::Sort_R(lens, static_cast<int>(lens.size()), order);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[order[i] - 1];
    TwoFold.Cart_Axes[i] = f.cart;
    TwoFold.Dir_Axes[i] = f.dir;
    TwoFold.Rec_Axes[i] = f.rec;
    TwoFold.Dot_Prod[i] = f.dot;
    TwoFold.Ang_Dev[i] = f.dev;
    TwoFold.Axis_Len[i] = f.len;
  }
  TwoFold.N_Axes = static_cast<int>(found.size());
  TwoFold.Ang_Tol = Tol;
}

void Get_Conventional_Cell(const Twofold_Axes_Type& Twofold, Cell_Type& Cell, IMat3& Tr, std::string& Message,
                           bool& Ok, std::optional<float> Told) {
  const float tol = Told.value_or(0.2f);
  Tr = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Ok = true;
  const float T = Twofold.Ang_Tol;
  const float sT = TELK_Math_General::Sind_sp(T);
  const Vec3 &A = Twofold.Cart_A, &B = Twofold.Cart_B, &C = Twofold.Cart_C;
  const int n = Twofold.N_Axes;

  auto unit = [&](int k) {
    Vec3 e = Twofold.Cart_Axes[k];
    for (float& x : e) x /= Twofold.Axis_Len[k];
    return e;
  };
  auto angle = [&](int i, int j) { return Acosd_sp(detail::dot(unit(i), unit(j))); };
  auto row_vec = [&](int i) { return lattice_vector(Tr[i], A, B, C); };
  auto det = [&]() { return TELK_Math_3D::Determ_A_I(Tr); };
  auto negate = [&](int i) {
    for (int& x : Tr[i]) x = -x;
  };
  auto centring = [&](std::initializer_list<int> rows, std::initializer_list<int> factors) {
    IVec3 s{};
    auto f = factors.begin();
    for (int r : rows) {
      for (int j = 0; j < 3; ++j) s[j] += *f * Tr[r][j];
      ++f;
    }
    return !Co_Prime(s, 3);
  };
  auto sum_centring = [&](std::initializer_list<int> rows) {
    IVec3 s{};
    for (int r : rows)
      for (int j = 0; j < 3; ++j) s[j] += Tr[r][j];
    return !Co_Prime(s, 3);
  };
  // Rows of Tr from three twofold axes, the third negated for a right-handed set.
  auto right_handed_rows = [&](int ia, int ib, int ic) {
    Tr[0] = Twofold.Dir_Axes[ia];
    Tr[1] = Twofold.Dir_Axes[ib];
    Tr[2] = Twofold.Dir_Axes[ic];
    if (det() < 0) negate(2);
  };
  // Orthorhombic and cubic cells: the centring told by the determinant and the
  // sums of rows; the message is kept when d is 2 and no sum is centred.
  auto name_centring = [&](const std::string& system) {
    const int d = det();
    if (d == 1) {
      Message = system + ", Primitive cell";
    } else if (d == 2) {
      if (sum_centring({1, 2}))
        Message = system + ", A-centred cell";
      else if (sum_centring({0, 1, 2}))
        Message = system + ", I-centred cell";
      else if (sum_centring({0, 1}))
        Message = system + ", C-centred cell";
      else if (sum_centring({0, 2}))
        Message = system + ", B-centred cell";
    } else if (d >= 3) {
      Message = system + ", F-centred cell";
    }
  };
  auto complete = [&]() {
    Vec3 v[3] = {row_vec(0), row_vec(1), row_vec(2)};
    Vec3 len{norm(v[0]), norm(v[1]), norm(v[2])};
    Vec3 ang{Acosd_sp(detail::dot(v[1], v[2]) / (len[1] * len[2])),
             Acosd_sp(detail::dot(v[2], v[0]) / (len[2] * len[0])),
             Acosd_sp(detail::dot(v[0], v[1]) / (len[0] * len[1]))};
    Set_Crystal_Cell(len, ang, Cell);
    Ok = true;
  };
  auto search = [&]() {
    std::vector<IVec3> out;
    for (int u = -3; u <= 3; ++u)
      for (int v = -3; v <= 3; ++v)
        for (int w = 0; w <= 3; ++w) {
          IVec3 t{u, v, w};
          if (Co_Prime(t, 3)) out.push_back(t);
        }
    return out;
  };
  auto cos_to = [&](const IVec3& u, const Vec3& e) {
    const Vec3 t = lattice_vector(u, A, B, C);
    return detail::dot(t, e) / norm(t);
  };

  switch (n) {
    case 1: {
      Tr[1] = Twofold.Dir_Axes[0];
      const Vec3 e1 = unit(0);
      std::vector<IVec3> kept;
      for (const IVec3& t : search()) {
        if (!(std::fabs(cos_to(t, e1)) < sT)) continue;
        bool col = false;
        for (const IVec3& k : kept)
          if (Co_Linear_I(t, k, 3)) {
            col = true;
            break;
          }
        if (!col) kept.push_back(t);
      }
      if (kept.size() < 2) {
        Message = "Basis vectors a-c of the monoclinic cell not found!";
        Ok = false;
        return;
      }
      auto len_of = [&](const IVec3& u) { return norm(lattice_vector(u, A, B, C)); };
      std::size_t ia = 0;
      for (std::size_t i = 1; i < kept.size(); ++i)
        if (len_of(kept[i]) < len_of(kept[ia])) ia = i;
      std::size_t ic = ia == 0 ? 1 : 0;
      for (std::size_t i = 0; i < kept.size(); ++i)
        if (i != ia && len_of(kept[i]) < len_of(kept[ic])) ic = i;
      Tr[0] = kept[ia];
      Tr[2] = kept[ic];
      if (det() < 0) negate(1);
      if (detail::dot(row_vec(0), row_vec(2)) > 0.0f) {
        negate(1);
        negate(2);
      }
      const int d = det();
      bool bad = false;
      if (d == 1) {
        Message = "Monoclinic, primitive cell";
      } else if (d == 2) {
        if (sum_centring({1, 2}))
          Message = "Monoclinic, A-centred cell";
        else if (sum_centring({0, 1, 2}))
          Message = "Monoclinic, I-centred cell";
        else if (sum_centring({0, 1}))
          Message = "Monoclinic, C-centred cell";
      } else if (d >= 3) {
        Message = "Error in monoclinic cell";
        bad = true;
      }
      complete();
      if (bad) Ok = false;
      return;
    }
    case 3: {
      int imin = 0, imax = 0;
      for (int i = 1; i < 3; ++i) {
        if (Twofold.Axis_Len[i] < Twofold.Axis_Len[imin]) imin = i;
        if (Twofold.Axis_Len[i] > Twofold.Axis_Len[imax]) imax = i;
      }
      if (imin == imax) {
        imin = 0;
        imax = 2;
      }
      const int imid = 3 - imin - imax;
      Tr[0] = Twofold.Dir_Axes[imin];
      Tr[1] = Twofold.Dir_Axes[imid];
      Tr[2] = Twofold.Dir_Axes[imax];
      const Vec3 ea = unit(imin), eb = unit(imid), ec = unit(imax);
      const float cal = detail::dot(eb, ec), cbe = detail::dot(ec, ea), cga = detail::dot(ea, eb);
      if (std::fabs(cal) < sT && std::fabs(cbe) < sT && std::fabs(cga) < sT) {
        if (det() < 0) negate(2);
        name_centring("Orthorhombic");
        complete();
        return;
      }
      const float angs[3] = {Acosd_sp(cal), Acosd_sp(cbe), Acosd_sp(cga)};
      int which = -1;
      int s = 1;
      for (int i = 0; i < 3 && which < 0; ++i)
        if (std::fabs(angs[i] - 120.0f) < T) which = i;
      if (which < 0) {
        s = -1;
        for (int i = 0; i < 3 && which < 0; ++i)
          if (std::fabs(angs[i] - 60.0f) < T) which = i;
      }
      const char* rh_fail = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
      if (which < 0) {
        Message = rh_fail;
        Ok = false;
        return;
      }
      const int pairs[3][2] = {{imid, imax}, {imin, imax}, {imin, imid}};
      const int ka = pairs[which][0], kb = pairs[which][1];
      Tr[0] = Twofold.Dir_Axes[ka];
      for (int j = 0; j < 3; ++j) Tr[1][j] = s * Twofold.Dir_Axes[kb][j];
      const Vec3 ua = unit(ka);
      Vec3 ub = unit(kb);
      for (float& x : ub) x *= static_cast<float>(s);
      Ok = false;
      for (const IVec3& t : search()) {
        if (std::fabs(cos_to(t, ua)) < sT && std::fabs(cos_to(t, ub)) < sT) {
          Tr[2] = t;
          Ok = true;
          break;
        }
      }
      if (!Ok) {
        Message = rh_fail;
        return;
      }
      if (det() < 0) negate(2);
      const int d = det();
      if (d == 1)
        Message = "Primitive hexagonal cell";
      else if (d == 3)
        Message = centring({0, 1, 2}, {2, 1, 1}) ? "Rhombohedral, obverse setting cell"
                                                 : "Rhombohedral, reverse setting cell";
      complete();
      return;
    }
    case 5: {
      int ia = -1, ib = -1;
      bool marked[12] = {};
      for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) {
          const float w = angle(i, j);
          if (std::fabs(w - 45.0f) < T || std::fabs(w - 135.0f) < T) {
            marked[i] = marked[j] = true;
            const int k = Twofold.Axis_Len[i] <= Twofold.Axis_Len[j] ? i : j;
            if (ia < 0)
              ia = k;
            else
              ib = k;
          }
        }
      int ic = -1;
      for (int i = 0; i < 5 && ic < 0; ++i)
        if (!marked[i]) ic = i;
      if (ia < 0 || ib < 0 || ic < 0) {
        Message = "Basis vectors a-b not found!";
        Ok = false;
        return;
      }
      right_handed_rows(ia, ib, ic);
      const int d = det();
      if (d == 1) {
        Message = "Tetragonal, Primitive cell";
      } else if (d == 2) {
        Message = "Tetragonal, I-centred cell";
      } else if (d >= 3) {
        Message = "Error in tetragonal cell";
        Ok = false;
        return;
      }
      complete();
      return;
    }
    case 7: {
      int ia = -1, ib = -1;
      for (int i = 0; i < 6 && ia < 0; ++i)
        for (int j = i + 1; j < 7; ++j)
          if (std::fabs(angle(i, j) - 120.0f) < T &&
              std::fabs(Twofold.Axis_Len[i] - Twofold.Axis_Len[j]) < tol) {
            ia = i;
            ib = j;
            break;
          }
      if (ia < 0) {
        Ok = false;
        return;
      }
      int ic = -1;
      for (int k = 0; k < 7; ++k)
        if (std::fabs(angle(k, ia) - 90.0f) < T && std::fabs(angle(k, ib) - 90.0f) < T) {
          ic = k;
          break;
        }
      if (ic < 0) {
        Message = "The c-axis of a hexagonal cell was not found!";
        Ok = false;
        return;
      }
      right_handed_rows(ia, ib, ic);
      const int d = det();
      if (d == 1)
        Message = "Hexagonal, Primitive cell";
      else if (d >= 2)
        Message = "Hexagonal, centred cell? possible mistake";
      complete();
      return;
    }
    case 9: {
      int ia = -1, ib = -1, ic = -1;
      const auto& L = Twofold.Axis_Len;
      for (int i = 0; i < 7 && ia < 0; ++i)
        for (int j = i + 1; j < 8 && ia < 0; ++j)
          for (int k = j + 1; k < 9; ++k) {
            if (std::fabs(angle(i, j) - 90.0f) < T && std::fabs(angle(i, k) - 90.0f) < T &&
                std::fabs(angle(j, k) - 90.0f) < T && std::fabs(L[i] - L[j]) < tol && std::fabs(L[i] - L[k]) < tol &&
                std::fabs(L[j] - L[k]) < tol) {
              ia = i;
              ib = j;
              ic = k;
              break;
            }
          }
      if (ia < 0) {
        Message = "Pseudo-cubic but tolerance too small ... ";
        Ok = false;
        return;
      }
      right_handed_rows(ia, ib, ic);
      name_centring("Cubic");
      complete();
      return;
    }
    default:
      Message = "Wrong number of two-fold axes! " + fortran_io::write_I(n, 3);
      Ok = false;
      return;
  }
}

void Get_Cryst_Family(const Cell_Type& Cell, std::string& Car_Family, std::string& Car_Symbol,
                      std::string& Car_System) {
  Car_Family.assign(Car_Family.size(), ' ');
  Car_Symbol.assign(Car_Symbol.size(), ' ');
  Car_System.assign(Car_System.size(), ' ');
  const Vec3& l = Cell.Cell_Len;
  const Vec3& g = Cell.Cell_Ang;
  auto eq = [](float x, float y) { return std::fabs(x - y) <= 1.0e-4f; };
  const int nA = 1 + (eq(g[1], g[0]) ? 1 : 0) + (eq(g[2], g[0]) ? 1 : 0);
  const int nL = 1 + (eq(l[1], l[0]) ? 1 : 0) + (eq(l[2], l[0]) ? 1 : 0);
  const char* family = nullptr;
  const char* symbol = nullptr;
  const char* system = nullptr;
  auto set = [&](const char* f, const char* s, const char* y) {
    family = f;
    symbol = s;
    system = y;
  };
  if (nA == 1) {
    set("Triclinic", "a", "Triclinic");
  } else if (nA == 2 && eq(g[1], g[0])) {
    if (eq(g[0], 90.0f)) {
      if (eq(g[2], 120.0f)) {
        if (eq(l[1], l[0])) set("Hexagonal", "h", "Hexagonal");
      } else {
        set("Monoclinic", "m", "Monoclinic");
      }
    }
  } else if (nA == 2) {
    if (eq(g[0], 90.0f)) set("Monoclinic", "m", "Monoclinic");
  } else if (eq(g[0], 90.0f)) {
    if (nL == 1)
      set("Orthorhombic", "o", "Orthorhombic");
    else if (nL == 2) {
      if (eq(l[1], l[0])) set("Tetragonal", "t", "Tetragonal");
    } else {
      set("Cubic", "c", "Cubic");
    }
  } else if (nL == 3) {
    set("Hexagonal", "h", "Trigonal");
  }
  if (!family) {
    detail::fail(" Error obtaining Crystal Familiy");
    return;
  }
  Car_Family = family;
  Car_Symbol = symbol;
  Car_System = system;
}

}  // namespace TELK_Crystal_Metrics
