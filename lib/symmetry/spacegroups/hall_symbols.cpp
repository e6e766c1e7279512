// Operators of a group from its Hall symbol: generators read from the
// symbol, closed into the reduced set in integer arithmetic (twelfths).
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

using sgb::Seitz12;

// Rotation of the notation by order (1,2,3,4,6) and axis (1 x, 2 y, 3 z).
IMat3 axis_matrix(int order, int axis) {
  static const IMat3 m2[3] = {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                              {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
                              {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
  static const IMat3 m3[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}},
                              {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                              {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}};
  static const IMat3 m4[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
                              {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                              {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
  static const IMat3 m6[3] = {{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}},
                              {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
                              {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
  switch (order) {
    case 1: return sgb::identity_rot();
    case 2: return m2[axis - 1];
    case 3: return m3[axis - 1];
    case 4: return m4[axis - 1];
    default: return m6[axis - 1];
  }
}

IVec3 letter_vector(char c) {
  switch (c) {
    case 'A': return {6, 0, 0};
    case 'B': return {0, 6, 0};
    case 'C': return {0, 0, 6};
    case 'N': return {6, 6, 6};
    case 'U': return {3, 0, 0};
    case 'V': return {0, 3, 0};
    case 'W': return {0, 0, 3};
    case 'D': return {3, 3, 3};
    default: return {0, 0, 0};
  }
}

bool is_translation_letter(char c) { return std::string_view("ABCNUVWD").find(c) != std::string_view::npos; }

// Axis codes: 1 x, 2 y, 3 z, 4 ' (face diagonal), 5 " (other face diagonal), 6 * (body diagonal).
int axis_code(char c) {
  switch (c) {
    case 'X': return 1;
    case 'Y': return 2;
    case 'Z': return 3;
    case '\'': return 4;
    case '"': return 5;
    case '*': return 6;
    default: return 0;
  }
}

}  // namespace

void Get_SO_from_Hall(int& ncrys, int& ncent, int& nlat, int& nsym, std::span<IMat3> rot, std::span<Vec3> tr,
                      std::string& latsym, Vec3& co, int& num_g, const std::string& hall) {
  nsym = 0;
  ncrys = 0;
  ncent = 1;
  nlat = 0;
  for (auto& r : rot) r = IMat3{};
  for (auto& t : tr) t = Vec3{};
  latsym.clear();
  co = {0, 0, 0};
  num_g = 1;
  Init_Err_Symm();

  std::string text = hall.substr(0, 16);
  TELK_String_Utilities::Ucase(text);
  std::size_t b = text.find_first_not_of(' ');
  text = b == std::string::npos ? std::string() : detail::rtrim(text.substr(b));

  std::size_t li = 0;
  IVec3 inv_t{0, 0, 0};  // translation of the inversion, twelfths
  if (!text.empty() && text[0] == '-') {
    ncent = 2;
    li = 1;
  } else {
    std::size_t paren = text.find('(');
    std::string_view head(text.data(), paren == std::string::npos ? text.size() : paren + 1);
    std::size_t p = head.rfind("-1");
    if (p != std::string_view::npos) {
      IVec3 sum{0, 0, 0};
      for (std::size_t i = p + 2; i < text.size(); ++i) {
        IVec3 v = letter_vector(text[i]);
        for (int k = 0; k < 3; ++k) sum[k] += v[k];
      }
      sum = sgb::reduce12(sum);
      for (int k = 0; k < 3; ++k) co[k] = static_cast<float>(sum[k]) / 24.0f;
      // A translation that is a centring vector of the lattice puts an
      // inversion centre at the origin as well.
      std::size_t lp = std::string_view("PABCIRF").find(text.empty() ? ' ' : text[0]);
      if (lp != std::string_view::npos && sgb::conventional_lattice(static_cast<int>(lp) + 1).contains(sum)) {
        sum = {0, 0, 0};
        co = {0, 0, 0};
      }
      if (sum != IVec3{0, 0, 0}) {
        ncent = 0;
        inv_t = sum;
        text = p >= 1 ? detail::rtrim(text.substr(0, p - 1)) : std::string();
      } else {
        ncent = 2;
        // An inversion at the origin written after other generators: the
        // centre code says it all, so the group is dropped.
        if (p >= 4 && text[p - 1] == ' ') {
          std::size_t e = text.find(' ', p);
          text.erase(p - 1, e == std::string::npos ? std::string::npos : e - (p - 1));
        }
      }
    }
  }
  const std::size_t L = text.size();
  char letter = li < L ? text[li] : ' ';
  static constexpr std::string_view kLetters = "PABCIRF";
  std::size_t lpos = kLetters.find(letter);
  if (letter == ' ' || lpos == std::string_view::npos) {
    detail::set_error(" IBRAVL is Equal Zero");
    return;
  }
  nlat = static_cast<int>(lpos) + 1;

  // Generator groups.
  std::vector<Seitz12> gens;
  std::vector<int> orders;
  std::vector<bool> improper_g;
  int first_axis = 0;
  std::size_t pos = li + 2;
  while (pos < L) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos || end > L) end = L;
    std::string_view grp(text.data() + pos, end - pos);
    if (!grp.empty() && grp[0] == '(') {
      // Origin shift in twelfths, one digit a component.
      if (text.find_first_not_of(" -0123456789", pos + 1) != L - 1 || text[L - 1] != ')') {
        const bool basis_form = text.find_first_of("XYZ,+/.", pos + 1) != std::string::npos;
        detail::set_error(basis_form ? " Origin shift of the Hall symbol not in twelfths: write it as (0 0 4), not "
                                       "as a change of basis"
                                     : " Origin shift of the Hall symbol not closed by \")\" within its first 16 "
                                       "characters");
        return;
      }
      IVec3 v{0, 0, 0};
      int comp = -1;
      bool neg = false;
      for (std::size_t i = pos + 1; i + 1 < L; ++i) {
        char c = text[i];
        if (c == ' ') continue;
        if (c == '-') {
          neg = true;
          continue;
        }
        if (++comp > 2) {
          detail::set_error(" Origin shift of the Hall symbol has more than three components: " +
                            text.substr(pos));
          return;
        }
        v[comp] = neg ? -(c - '0') : c - '0';
        neg = false;
      }
      for (Seitz12& g : gens) {
        IVec3 rv = sgb::mat_vec(g.r, v);
        for (int k = 0; k < 3; ++k) g.t[k] += v[k] - rv[k];
      }
      // The inversion at the origin moves with the origin: its translation
      // becomes 2v.
      if (ncent == 2) {
        const sgb::Lattice12 l = sgb::conventional_lattice(nlat);
        inv_t = sgb::lower_by_centring(sgb::reduce12({2 * v[0], 2 * v[1], 2 * v[2]}), nlat, l);
        if (!l.contains(inv_t)) {
          ncent = 0;
          for (int k = 0; k < 3; ++k) co[k] = static_cast<float>(inv_t[k]) / 24.0f;
        } else {
          inv_t = {0, 0, 0};
        }
      }
      break;
    }
    if (static_cast<int>(gens.size()) == Max_Hall_Generators) {
      detail::set_error(" Too many generators in the Hall symbol (at most 4)");
      return;
    }
    std::size_t i = 0;
    bool improper = false;
    if (i < grp.size() && grp[i] == '-') {
      improper = true;
      ++i;
    }
    static constexpr std::string_view kOrders = "12346";
    if (i >= grp.size() || kOrders.find(grp[i]) == std::string_view::npos) {
      Symm_Error_Flag = true;
      return;
    }
    const int order = grp[i] - '0';
    const int j = static_cast<int>(gens.size()) + 1;
    int axis = 0;
    for (std::size_t k = i + 1; k < grp.size(); ++k)
      if (axis_code(grp[k])) axis = axis_code(grp[k]);
    if (axis == 0) {
      if (j == 1)
        axis = 3;
      else if (j == 2)
        axis = (order == 2 && (orders[0] == 3 || orders[0] == 6)) ? 4 : 1;
      else if (j == 3)
        axis = order == 3 ? 6 : 1;
      else
        axis = 1;
    }
    IVec3 t{0, 0, 0};
    for (std::size_t k = i + 1; k < grp.size(); ++k) {
      char c = grp[k];
      if (is_translation_letter(c)) {
        IVec3 v = letter_vector(c);
        for (int m = 0; m < 3; ++m) t[m] += v[m];
      } else if (c >= '1' && c <= '5') {
        if (order != 3 && order != 4 && order != 6) {
          Symm_Error_Flag = true;
          return;
        }
        if (axis > 3) {
          detail::set_error(" A screw axis along a diagonal cannot be read from the Hall symbol");
          return;
        }
        t = {0, 0, 0};
        int s = c - '0';
        t[axis - 1] = order == 6 ? 2 * s : 12 * s / order;
      }
    }
    IMat3 r{};
    if (axis <= 3) {
      r = axis_matrix(order, axis);
    } else {
      int fa = j == 1 ? 0 : first_axis;
      if (order == 3 && axis == 6) {
        r = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
      } else if (order == 2 && axis == 4 && fa >= 1) {
        if (fa == 1)
          r = {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}};
        else if (fa == 2)
          r = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}};
        else
          r = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
      } else if (order == 2 && axis == 5 && fa >= 1 && fa <= 3) {
        if (fa == 1)
          r = {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
        else if (fa == 2)
          r = {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}};
        else
          r = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
      } else {
        detail::set_error(j == 1 && order == 2 && (axis == 4 || axis == 5)
                              ? " Hall symbol: a face-diagonal axis needs a first generator along x, y or z: " +
                                    std::string(grp)
                              : " Hall symbol: no rotation of that order along that axis: " + std::string(grp));
        return;
      }
    }
    if (improper)
      for (auto& row : r)
        for (int& e : row) e = -e;
    if (j == 1) first_axis = axis;
    gens.push_back({r, t});
    orders.push_back(order);
    improper_g.push_back(improper);
    pos = end + 1;
  }

  // Table: identity and generators, then closure by pairs.
  const sgb::Lattice12 lat = sgb::conventional_lattice(nlat);
  std::vector<Seitz12> Hall_Seitz_Table;
  Hall_Seitz_Table.reserve(Hall_Table_Size);
  Hall_Seitz_Table.push_back({sgb::identity_rot(), {0, 0, 0}});
  num_g = static_cast<int>(gens.size());
  // The table is closed modulo the inversion: an improper generator enters as
  // its product with the inversion.
  if (ncent != 1)
    for (std::size_t k = 0; k < gens.size(); ++k)
      if (improper_g[k]) {
        for (auto& row : gens[k].r)
          for (int& e : row) e = -e;
        gens[k].t = sgb::Lattice12::sub(inv_t, gens[k].t);
      }
  // Found when in the table modulo the lattice; a product with an entry's
  // rotation and another translation implies a translation the lattice
  // letter does not give.  An inversion that comes out of the closure (as in
  // P -3) is kept aside and the closure goes on modulo it.
  bool implied = false;
  bool closure_inv = false;
  Seitz12 inv{sgb::minus_identity_rot(), {0, 0, 0}};
  auto find = [&](const Seitz12& p) {
    if (ncent == 1 && p.r == inv.r) {
      if (!closure_inv) {
        closure_inv = true;
        inv = p;
      } else if (!lat.same(inv, p)) {
        implied = true;
      }
      return true;
    }
    for (const Seitz12& e : Hall_Seitz_Table) {
      if (e.r == p.r) {
        if (!lat.same(e, p)) implied = true;
        return true;
      }
      if (closure_inv && e.r == sgb::mat_mul(inv.r, p.r)) {
        if (!lat.same(e, sgb::product(inv, p))) implied = true;
        return true;
      }
    }
    return false;
  };
  auto implied_error = [&] {
    detail::set_error(std::string(" Hall symbol: the generators imply a lattice translation that lattice ") + letter +
                      " does not have");
  };
  if (!(gens.size() == 1 && orders[0] == 1)) {
    for (Seitz12 g : gens) {
      g.t = sgb::reduce12(g.t);
      if (find(g)) {
        if (implied) return implied_error();
        continue;
      }
      if (static_cast<int>(Hall_Seitz_Table.size()) == Hall_Table_Size) {
        detail::set_error(" Dimension of Table exceeded (II)");
        return;
      }
      Hall_Seitz_Table.push_back(g);
    }
  }
  bool added = true;
  while (added) {
    added = false;
    const std::size_t n = Hall_Seitz_Table.size();
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t k = i; k < n; ++k) {
        Seitz12 p = sgb::product(Hall_Seitz_Table[i], Hall_Seitz_Table[k]);
        p.t = sgb::lower_by_centring(p.t, nlat, lat);
        if (find(p)) {
          if (implied) return implied_error();
          continue;
        }
        if (static_cast<int>(Hall_Seitz_Table.size()) == Hall_Table_Size) {
          detail::set_error(" Dimension of Table exceeded (II)");
          return;
        }
        Hall_Seitz_Table.push_back(p);
        added = true;
      }
  }
  if (closure_inv) {
    inv_t = inv.t;
    if (lat.contains(inv_t)) {
      ncent = 2;
    } else {
      ncent = 0;
      for (int k = 0; k < 3; ++k) co[k] = static_cast<float>(inv_t[k]) / 24.0f;
    }
    // Entries made before the inversion was found may pair up: one operator
    // of each pair {g, -1 g} is kept, the first in table order.
    std::vector<Seitz12> kept;
    for (const Seitz12& e : Hall_Seitz_Table) {
      const Seitz12 partner = sgb::product(inv, e);
      bool seen = false;
      for (const Seitz12& k : kept)
        if (lat.same(k, partner)) seen = true;
      if (!seen) kept.push_back(e);
    }
    Hall_Seitz_Table = kept;
  }
  // The inversion must map the group onto itself: (-1,s) g (-1,s) = g
  // modulo the lattice, that is s - R s - 2t a lattice vector.
  if (ncent != 1)
    for (const Seitz12& e : Hall_Seitz_Table) {
      const IVec3 rs = sgb::mat_vec(e.r, inv_t);
      if (!lat.contains({inv_t[0] - rs[0] - 2 * e.t[0], inv_t[1] - rs[1] - 2 * e.t[1], inv_t[2] - rs[2] - 2 * e.t[2]}))
        return implied_error();
    }
  // The lattice the letter names must be mapped onto itself by every
  // rotation ("-A 3", "F 3"): otherwise the operators are no group.
  for (const Seitz12& e : Hall_Seitz_Table)
    for (const IVec3& c : lat.vec)
      if (!lat.contains(sgb::reduce12(sgb::mat_vec(e.r, c)))) {
        detail::set_error(" The lattice " + std::string(1, letter) + " does not fit the generators of the Hall symbol " +
                          detail::trim(hall.substr(0, 16)));
        return;
      }
  nsym = static_cast<int>(Hall_Seitz_Table.size());
  if (rot.size() < Hall_Seitz_Table.size() || tr.size() < Hall_Seitz_Table.size()) {
    nsym = 0;
    detail::set_error(" The operator lists are too short for the group");
    return;
  }
  for (std::size_t k = 0; k < Hall_Seitz_Table.size(); ++k) {
    rot[k] = Hall_Seitz_Table[k].r;
    tr[k] = sgb::to_real(Hall_Seitz_Table[k].t);
  }
  char cs = ' ';
  Get_Crystal_System_R_Op(nsym, std::span<const IMat3>(rot.data(), rot.size()), ncrys, cs);
  latsym = std::string{cs, letter};
  Latsym(std::string(1, letter));
}

}  // namespace TELK_Crystallographic_Symmetry
