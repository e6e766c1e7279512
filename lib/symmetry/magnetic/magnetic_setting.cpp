// TELK_Magnetic_Symmetry: change of setting of a magnetic space group.
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_group_detail.h"
#include "lib/symmetry/magnetic/magnetic_setting_steps.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Magnetic_Symmetry {

namespace {

using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::Max_Lattice_Vectors;
using TELK_Crystallographic_Symmetry::RMat3;
using detail::set_error;
using TELK_Math_General::Modulo_Lat;

// Rewrites the operators, translations and texts of a magnetic group for new axes and a new
// origin. The setting text becomes the matrices of Setting_Transform, read as x_old = T x_new + o.
// The translations of the new cell are collected first, because they give the lattice and the
// copies that a larger cell needs. Operators stay real in Work_Op until their number agrees with
// the expected multiplicity, and only then are rounded to integers. A step that can fail returns
// false after set_error, and Change_Magnetic_Setting stops there.
constexpr int Max_Translations = 192;

Vec3 mul(const RMat3& m, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
RMat3 mul(const RMat3& a, const RMat3& b) {
  RMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}
RMat3 to_real(const IMat3& m) {
  RMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}
// Serves as a test for the null vector only while no component is negative: (0.5, -0.5, 0) sums to
// 0 as well. The callers pass vectors that come from Modulo_Lat.
float component_sum(const Vec3& v) { return v[0] + v[1] + v[2]; }
float distance(const Vec3& a, const Vec3& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// An operator on its way to the new setting. The rotation is real because it comes from products
// with Ti and T; sign is the rounded Phas, -1 for time reversal.
struct Work_Op {
  RMat3 rot{};
  Vec3 tr{};
  int sign = 1;
};

// Operators that differ only in sign are distinct, so an operator and its time-reversed partner
// both stay in a list.
bool same_op(const Work_Op& a, const Work_Op& b) {
  return a.sign == b.sign && TELK_Math_General::Equal_Matrix_R(a.rot, b.rot, 3) &&
         TELK_Math_General::Equal_Vector_R(a.tr, b.tr, 3);
}

// Appends op unless an equal one is stored (searched newest first).
void add_op(std::vector<Work_Op>& ops, const Work_Op& op) {
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    if (same_op(*it, op)) return;
  ops.push_back(op);
}

// False (with the error) when the list of translations is full.
bool has_room(const std::vector<Vec3>& list) {
  if (static_cast<int>(list.size()) >= Max_Translations) {
    set_error(" => The new cell needs more than 192 centring translations");
    return false;
  }
  return true;
}

// v is no lattice vector and not yet in the list.
bool is_new_translation(const std::vector<Vec3>& list, const Vec3& v) {
  if (component_sum(v) < 0.0002f) return false;
  for (const Vec3& u : list)
    if (distance(u, v) < 0.0002f) return false;
  return true;
}

// Transformations to and from the standard setting.
void set_standard_transforms(const std::string& setting, const detail::Setting_Transform& tf,
                             Magnetic_Space_Group_Type& new_group) {
  // The inverse change is x_new = Ti x_old - Ti o, so its origin is -Ti o. With axes 2a,b,c and o
  // = (1/2,0,0), Ti o is (1/4,0,0) and (-1/4,0,0) is written.
  Vec3 op = mul(tf.Ti, tf.o);
  for (float& x : op) x = -x;
  std::string orig, mat;
  TELK_String_Utilities::Frac_Trans_2Dig(op, orig);
  orig = text::rtrim(orig);
  if (orig.size() >= 2 && orig.front() == '(' && orig.back() == ')') orig = orig.substr(1, orig.size() - 2);
  // The rows of Mi give the old axes in terms of the new ones, just as the rows of M give the new
  // axes in terms of the old.
  TELK_String_Utilities::Get_Symb_From_Mat(tf.Mi, mat, {'a', 'b', 'c'});
  new_group.trn_to_standard = (text::rtrim(mat) + ";" + orig).substr(0, 40);
  new_group.trn_from_standard =
      text::rtrim((text::rtrim(setting) + "   -> det: " + fortran_io::write_F(tf.d, 6, 2)).substr(0, 40));
}

// Multiplicity, lattice symbol and translations of the new group.
void set_lattice(const std::vector<Vec3>& list, float d, const Magnetic_Space_Group_Type& old_group,
                 Magnetic_Space_Group_Type& new_group) {
  // The number of operators per cell grows with the cell volume: 8 operators and d = 2 must give
  // 16. transform_operators checks its result against this number.
  new_group.Multip = static_cast<int>(fortran_io::nint(d * old_group.Multip));
  std::vector<Vec3> latc(Max_Lattice_Vectors, Vec3{});
  int count = static_cast<int>(list.size());
  for (int i = 0; i < count; ++i) latc[i] = list[i];
  std::string letter;
  TELK_Crystallographic_Symmetry::Get_Centring_Vectors(count, latc, letter);
  TELK_Crystallographic_Symmetry::Latsym(letter, count, latc);
  new_group.Lat_type = letter;
  new_group.Lat_symb = letter;
  // The list leaves out the null vector, which takes slot 0 of Latt_trans; the centring vectors
  // therefore start at index 1.
  new_group.Num_Lat = count + 1;
  new_group.Latt_trans.assign(new_group.Num_Lat, Vec3{});
  for (int i = 0; i < count; ++i) new_group.Latt_trans[i + 1] = latc[i];
}

// The old operators in the new setting (the first as it is), then their
// copies by the centring translations that the old cell did not have; false
// when the multiplicity is not recovered.
bool transform_operators(const Magnetic_Space_Group_Type& old_group, const detail::Setting_Transform& tf,
                         const Magnetic_Space_Group_Type& new_group, std::vector<Work_Op>& ops) {
  const int old_multip = std::min<int>(old_group.Multip, static_cast<int>(old_group.SymOp.size()));
  ops.reserve(std::max(new_group.Multip, 1));
  if (old_multip > 0) {
    // Copied without transformation, which relies on the first operator being the identity, the
    // one that no change of axes or origin alters.
    Work_Op first;
    first.rot = to_real(old_group.SymOp[0].Rot);
    first.tr = old_group.SymOp[0].Tr;
    first.sign = static_cast<int>(fortran_io::nint(old_group.MSymOp[0].Phas));
    ops.push_back(first);
  }
  for (int i = 1; i < old_multip; ++i) {
    const RMat3 R = to_real(old_group.SymOp[i].Rot);
    Work_Op w;
    // From x_old = T x_new + o, the operator (R, t) becomes Ti R T with the translation Ti (t + R
    // o - o). For an inversion with t = 0, o = (1/4,0,0) and unchanged axes, R o - o is
    // (-1/2,0,0), the same as (1/2,0,0) modulo the lattice.
    w.rot = mul(tf.Ti, mul(R, tf.T));
    Vec3 t = old_group.SymOp[i].Tr;
    const Vec3 ro = mul(R, tf.o);
    for (int c = 0; c < 3; ++c) t[c] += ro[c] - tf.o[c];
    w.tr = Modulo_Lat(mul(tf.Ti, t));
    w.sign = static_cast<int>(fortran_io::nint(old_group.MSymOp[i].Phas));
    add_op(ops, w);
  }
  // Fixed before any copy is added, so that the loop below copies the transformed operators and
  // not its own results.
  const std::size_t n_transformed = ops.size();
  // The transformed operators already include the copies by the old centrings, which
  // centring_translations puts first in its list. With an old Num_Lat of 2 and three translations
  // now, the copies are made for c = 1 and 2.
  const int first_new = std::max(old_group.Num_Lat - 1, 0);
  const int count = new_group.Num_Lat - 1;
  for (int c = first_new; c < count; ++c) {
    for (std::size_t K = 0; K < n_transformed; ++K) {
      Work_Op w = ops[K];
      for (int x = 0; x < 3; ++x) w.tr[x] += new_group.Latt_trans[c + 1][x];
      w.tr = Modulo_Lat(w.tr);
      add_op(ops, w);
      // One operator too many is enough to make the test after the loops fail, so there is no need
      // to copy further with this translation.
      if (static_cast<int>(ops.size()) > new_group.Multip) break;
    }
  }
  if (static_cast<int>(ops.size()) != new_group.Multip) {
    set_error(" => Error! The total multiplicity has not been recovered");
    return false;
  }
  return true;
}

constexpr IMat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr IMat3 minus_identity{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// Integer operators and their magnetic parts; the anti-translations.
void store_operators(const std::vector<Work_Op>& ops, Magnetic_Space_Group_Type& new_group) {
  const int m = new_group.Multip;
  new_group.SymOp.assign(m, {});
  new_group.MSymOp.assign(m, {});
  new_group.SymopSymb.assign(m, {});
  new_group.MSymopSymb.assign(m, {});
  for (int i = 0; i < m; ++i) {
    IMat3 r{};
    // Rounded rather than truncated, since a float product that comes out as 0.9999999 has to
    // become 1.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) r[a][b] = static_cast<int>(fortran_io::nint(ops[i].rot[a][b]));
    new_group.SymOp[i].Rot = r;
    new_group.SymOp[i].Tr = ops[i].tr;
    const int det = static_cast<int>(fortran_io::nint(TELK_Math_3D::Determ_A_R(ops[i].rot)));
    // A moment is an axial vector, so its matrix takes the determinant as well as the
    // time-reversal sign. The mirror diag(1,1,-1) with sign 1 has det = -1 and gives
    // diag(-1,-1,1): the component along z is kept and the other two are reversed.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) new_group.MSymOp[i].Rot[a][b] = det * ops[i].sign * r[a][b];
    new_group.MSymOp[i].Phas = static_cast<float>(ops[i].sign);
    // Identity with time reversal is an anti-translation. Num_aLat counts just these vectors,
    // without a leading null vector as in Num_Lat.
    if (r == identity && ops[i].sign == -1) new_group.aLatt_trans.push_back(ops[i].tr);
  }
  new_group.Num_aLat = static_cast<int>(new_group.aLatt_trans.size());
}

// What the new setting keeps of the old group's identity.
void copy_identity(const Magnetic_Space_Group_Type& old_group, Magnetic_Space_Group_Type& new_group) {
  // trn_from_parent is not carried over: it leads to the old axes, not to the new ones.
  new_group.Sh_number = old_group.Sh_number;
  new_group.BNS_num = old_group.BNS_num;
  new_group.OG_num = old_group.OG_num;
  new_group.BNS_symb = old_group.BNS_symb;
  new_group.OG_symb = old_group.OG_symb;
  new_group.MagType = old_group.MagType;
  new_group.MxMyMz = old_group.MxMyMz;
  new_group.Parent_num = old_group.Parent_num;
  new_group.Parent_spg = old_group.Parent_spg;
  new_group.CrystalSys = old_group.CrystalSys;
  new_group.Standard_setting = false;
}

// Centre of symmetry and the number of operators it leaves.
void set_centre(Magnetic_Space_Group_Type& new_group) {
  const int m = new_group.Multip;
  new_group.Centred = 0;
  int inv = -1;
  for (int i = 0; i < m; ++i) {
    // An inversion combined with time reversal does not count. One away from the origin sets 1 and
    // the search goes on, because a later copy may lie at the origin; that one sets 2 and ends it.
    if (new_group.SymOp[i].Rot == minus_identity && new_group.MSymOp[i].Phas > 0.0f) {
      new_group.Centred = 1;
      inv = i;
      const Vec3& t = new_group.SymOp[i].Tr;
      if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 0.001f) {
        new_group.Centred = 2;
        break;
      }
    }
  }
  // Centring copies are divided out first, and the inversion copies only when the centre is at the
  // origin: 16 operators with Num_Lat = 2 give 8, or 4 with Centred = 2.
  new_group.NumOps = m / new_group.Num_Lat;
  new_group.Centre = "Non-Centrosymmetric";
  if (new_group.Centred == 1) {
    new_group.Centre = "Centrosymmetric, -1 not @the origin";
    // The operator -x + t leaves x = t/2 fixed, so a translation of (1/2,0,0) puts the centre at
    // (1/4,0,0).
    for (int c = 0; c < 3; ++c) new_group.Centre_coord[c] = 0.5f * new_group.SymOp[inv].Tr[c];
  } else if (new_group.Centred == 2) {
    new_group.Centre = "Centrosymmetric, -1@the origin";
    new_group.NumOps /= 2;
  }
}

// Relies on store_operators having filled the matrices and sized both text lists.
void set_operator_texts(bool mxmymz, Magnetic_Space_Group_Type& new_group) {
  std::string text;
  for (int i = 0; i < new_group.Multip; ++i) {
    TELK_Crystallographic_Symmetry::Get_Shubnikov_Operator_Symbol(
        new_group.SymOp[i].Rot, new_group.MSymOp[i].Rot, new_group.SymOp[i].Tr, text, mxmymz);
    detail::split_operator_text(text, new_group.SymopSymb[i], new_group.MSymopSymb[i]);
  }
}

}  // namespace

namespace detail {

bool read_setting(const std::string& setting, Setting_Transform& tf) {
  TELK_String_Utilities::Get_Transf(setting, tf.M, tf.o);
  if (TELK_String_Utilities::Err_String) {
    set_error(" => Wrong setting: " + text::rtrim(setting) + " " + TELK_String_Utilities::Err_String_Message);
    return false;
  }
  tf.d = TELK_Math_3D::Determ_A_R(tf.M);
  // Also turns away positive determinants below 1, such as 0.5, so the later steps can count on a
  // cell no smaller than the old one. The margin allows for rounding in fractional matrices.
  if (tf.d < 1.0f - 1.0e-4f) {
    set_error(" => The transformation matrix should have a positive determinant!");
    return false;
  }
  // M has the new axes in rows; coordinates need them in columns, hence the transpose.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tf.T[i][j] = tf.M[j][i];
  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(tf.T, tf.Ti, ifail);
  if (ifail != 0) {
    set_error(" => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!");
    return false;
  }
  // ifail is not read again: T and M have the same determinant, so Mi exists whenever Ti does.
  TELK_Math_3D::Matrix_Inverse(tf.M, tf.Mi, ifail);
  return true;
}

bool centring_translations(const Magnetic_Space_Group_Type& old_group, const Setting_Transform& tf,
                           std::vector<Vec3>& list) {
  const RMat3& Ti = tf.Ti;
  for (int L = 1; L < old_group.Num_Lat && L < static_cast<int>(old_group.Latt_trans.size()); ++L) {
    const Vec3 v = Modulo_Lat(mul(Ti, old_group.Latt_trans[L]));
    if (component_sum(v) >= 0.0002f) {
      if (!has_room(list)) return false;
      list.push_back(v);
    }
  }
  for (int j = 0; j < 3; ++j) {
    // Column j of Ti is old axis j in new coordinates. For 2a,b,c the columns are (1/2,0,0),
    // (0,1,0) and (0,0,1); the last two reduce to null and are left out.
    const Vec3 v = Modulo_Lat(Vec3{Ti[0][j], Ti[1][j], Ti[2][j]});
    if (component_sum(v) >= 0.0002f) {
      if (!has_room(list)) return false;
      list.push_back(v);
    }
  }
  if (tf.d > 1.0f + 1.0e-4f) {
    const int N = static_cast<int>(fortran_io::nint(tf.d));
    // A cell of N old volumes holds N - 1 further lattice points, which bounds the search. For
    // 3a,b,c the axes have given (1/3,0,0), the point i = 1 repeats it and i = 2 adds (2/3,0,0).
    const std::size_t target = list.size() + N - 1;
    for (int i = 0; i < N && list.size() < target; ++i)
      for (int j = 0; j < N && list.size() < target; ++j)
        for (int k = 0; k < N && list.size() < target; ++k) {
          if (i == 0 && j == 0 && k == 0) continue;
          const Vec3 v = Modulo_Lat(mul(Ti, Vec3{float(i), float(j), float(k)}));
          if (is_new_translation(list, v)) {
            if (!has_room(list)) return false;
            list.push_back(v);
          }
        }
  }
  // Sums of centring translations are centring translations too.
  for (std::size_t a = 0; a < list.size(); ++a)
    for (std::size_t b = 0; b <= a; ++b) {
      // The outer loop reads the list size anew on each pass, so a sum added here is later summed
      // itself and the list ends closed under addition. The case b = a covers the doubles.
      Vec3 s{};
      for (int c = 0; c < 3; ++c) s[c] = list[a][c] + list[b][c];
      s = Modulo_Lat(s);
      if (is_new_translation(list, s)) {
        if (!has_room(list)) return false;
        list.push_back(s);
      }
    }
  return true;
}

}  // namespace detail

// old_group and new_group must be different objects, because new_group is cleared before old_group
// is read. After an error new_group may be partly filled, so the error state has to be checked
// before it is used. The order of the steps matters: set_lattice supplies the multiplicity and
// translations for transform_operators, and set_centre and the texts read what store_operators has
// written.
void Change_Magnetic_Setting(const std::string& setting, const Magnetic_Space_Group_Type& old_group,
                             Magnetic_Space_Group_Type& new_group) {
  new_group = Magnetic_Space_Group_Type{};
  Init_Err_MagSym();
  try {
    if (text::rtrim(setting).empty()) {
      set_error(" => The string containing the setting change is empty!");
      return;
    }
    detail::Setting_Transform tf;
    if (!detail::read_setting(setting, tf)) return;
    set_standard_transforms(setting, tf, new_group);
    std::vector<Vec3> list;
    if (!detail::centring_translations(old_group, tf, list)) return;
    set_lattice(list, tf.d, old_group, new_group);
    std::vector<Work_Op> ops;
    if (!transform_operators(old_group, tf, new_group, ops)) return;
    store_operators(ops, new_group);
    copy_identity(old_group, new_group);
    set_centre(new_group);
    set_operator_texts(old_group.MxMyMz, new_group);
  } catch (const std::exception& ex) {
    // Standard exceptions from any step end up in the module error state instead of reaching the
    // caller.
    set_error(std::string(" => Change_Magnetic_Setting: ") + ex.what());
  }
}

}  // namespace TELK_Magnetic_Symmetry
