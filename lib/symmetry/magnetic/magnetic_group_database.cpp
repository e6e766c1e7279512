// TELK_Magnetic_Symmetry: a magnetic space group from the database, by BNS or
// OG symbol or by its sequential number, in the standard or another setting.
#include <cmath>
#include <cstdlib>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/magnetic_group_detail.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace db = TELK_Magnetic_Database;
using TELK_Crystallographic_Symmetry::Get_Shubnikov_Operator_Symbol;
using TELK_Crystallographic_Symmetry::IMat3;
using detail::set_error;

// A free-format read of one integer; false when the text does not start
// with one.
bool read_integer(const std::string& text, int& value) {
  int v = 0;
  fortran_io::ListReadResult r = fortran_io::read_list(text, {&v});
  if (r.status != 0 || r.count != 1) return false;
  value = v;
  return true;
}

// The integer before the first '.' of a number text.
int leading_number(const std::string& text) {
  int v = 0;
  const std::size_t dot = text.find('.');
  if (!read_integer(text.substr(0, dot), v)) return 0;
  return v;
}

std::string crystal_system(int h) {
  if (h >= 1 && h <= 7) return "Triclinic";
  if (h >= 8 && h <= 98) return "Monoclinic";
  if (h >= 99 && h <= 660) return "Orthorhombic";
  if (h >= 661 && h <= 1230) return "Tetragonal";
  if (h >= 1231 && h <= 1338) return "Trigonal";
  if (h >= 1339 && h <= 1502) return "Hexagonal";
  if (h >= 1503 && h <= 1651) return "Cubic";
  return "Unknown";
}

// Parent symbol from a group symbol: apostrophes and blanks removed, and for
// an OG symbol of type 4 its lattice subscript.
std::string parent_symbol(const std::string& symbol, bool og_subscript) {
  std::string s = symbol.substr(0, std::min<std::size_t>(20, symbol.size()));
  s.resize(20, ' ');
  if (og_subscript) {
    if (s[2] == '2') {
      s[1] = s[2] = s[3] = ' ';
    } else {
      s[1] = s[2] = ' ';
    }
  }
  for (char& c : s)
    if (c == '\'') c = ' ';
  return text::rtrim(TELK_String_Utilities::Pack_String(s));
}

const IMat3 Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const IMat3 Minus_Identity{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// The operator of the group's list (first in list order) that a general
// position stands for: the same point part and a translation that differs
// by a lattice translation.  The list and the general position of the
// tables do not come in the same order.
int matching_operator(const db::Magnetic_Group_Entry& e, const TELK_Crystallographic_Symmetry::Sym_Oper_Type& pos,
                      const std::vector<Vec3>& centring) {
  const bool hex = e.bns_number_parts[0] >= 143 && e.bns_number_parts[0] <= 194;
  for (int i = 0; i < e.operator_count; ++i) {
    const int n = e.bns_op_point[i];
    const IMat3& r = hex ? db::point_matrix_hex[n - 1] : db::point_matrix[n - 1];
    if (r != pos.Rot) continue;
    for (const Vec3& c : centring) {
      bool same = true;
      for (int x = 0; x < 3 && same; ++x) {
        const float d = static_cast<float>(e.bns_op_trans[i][x]) / e.bns_op_den[i] - pos.Tr[x] - c[x];
        same = std::fabs(d - std::round(d)) < 0.0005f;
      }
      if (same) return i;
    }
  }
  return -1;
}

// The record of group h in the standard setting; false with the error set
// when the tables do not describe a usable group.
bool build_standard(int h, std::optional<bool> mxmymz, Magnetic_Space_Group_Type& g) {
  const db::Magnetic_Group_Entry& e = db::magnetic_groups[h - 1];
  g.Sh_number = h;
  g.BNS_num = e.bns_number;
  g.OG_num = e.og_number;
  g.BNS_symb = e.bns_symbol;
  g.OG_symb = e.og_symbol;
  g.MagType = e.magnetic_type;
  g.MxMyMz = mxmymz.value_or(false);
  g.M_cell = true;
  g.M_constr = false;
  g.trn_from_parent.clear();
  g.trn_to_standard = "a,b,c;0,0,0";
  g.trn_from_standard = "a,b,c;0,0,0";
  g.Standard_setting = true;
  g.CrystalSys = crystal_system(h);
  g.Lat_type = g.MagType == 4 ? text::rtrim(e.bns_symbol.substr(0, 3)) : e.bns_symbol.substr(0, 1);
  g.Lat_symb = g.Lat_type;

  const int n = e.bns_lattice_count;
  if (n < 3 || e.wyckoff_count < 1) {
    set_error(" => The data base entry of the group " + text::rtrim(e.bns_symbol) + " has no lattice or no Wyckoff sites");
    return false;
  }
  g.Num_Lat = n - 2;
  g.Latt_trans.assign(g.Num_Lat, Vec3{});
  for (int j = 4; j <= n; ++j)
    for (int c = 0; c < 3; ++c)
      g.Latt_trans[j - 3][c] = static_cast<float>(e.bns_lattice_vec[j - 1][c]) / e.bns_lattice_den[j - 1];

  const int p = e.wyckoff_pos_count[0];
  g.Multip = e.wyckoff_mult[0];
  if (g.Multip != p * g.Num_Lat || p > e.operator_count) {
    set_error(" => The general position of the group " + text::rtrim(e.bns_symbol) +
              " does not match its operators and lattice in the data base");
    return false;
  }
  g.SymOp.assign(g.Multip, {});
  g.MSymOp.assign(g.Multip, {});
  g.SymopSymb.assign(g.Multip, {});
  g.MSymopSymb.assign(g.Multip, {});
  int n_anti = 0;
  std::string text;
  for (int k = 0; k < p; ++k) {
    g.SymOp[k].Rot = e.bns_wyckoff_xyz[0][k];
    for (int c = 0; c < 3; ++c)
      g.SymOp[k].Tr[c] = static_cast<float>(e.bns_wyckoff_trans[0][k][c]) / e.bns_wyckoff_den[0][k];
    const int op = matching_operator(e, g.SymOp[k], g.Latt_trans);
    if (op < 0) {
      set_error(" => The general position of the group " + text::rtrim(e.bns_symbol) +
                " does not match its operators in the data base");
      return false;
    }
    g.MSymOp[k].Phas = static_cast<float>(e.bns_op_time[op]);
    // The action on a moment follows from the operator: Phas det(R) R.
    // The tables hold it too, but as zeros for the grey groups.
    const int f = e.bns_op_time[op] * TELK_Math_3D::Determ_A_I(g.SymOp[k].Rot);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g.MSymOp[k].Rot[i][j] = f * g.SymOp[k].Rot[i][j];
    Get_Shubnikov_Operator_Symbol(g.SymOp[k].Rot, g.MSymOp[k].Rot, g.SymOp[k].Tr, text, g.MxMyMz);
    detail::split_operator_text(text, g.SymopSymb[k], g.MSymopSymb[k]);
    if (g.SymOp[k].Rot == Identity && g.MSymOp[k].Phas < 0.0f) ++n_anti;
  }
  if (g.Num_Lat >= 2) {
    n_anti *= g.Num_Lat;
    std::string dummy;
    for (int L = 1; L < g.Num_Lat; ++L) {
      for (int k = 0; k < p; ++k) {
        const int m = L * p + k;
        g.SymOp[m].Rot = g.SymOp[k].Rot;
        Vec3 t{};
        for (int c = 0; c < 3; ++c) t[c] = g.SymOp[k].Tr[c] + g.Latt_trans[L][c];
        g.SymOp[m].Tr = TELK_Math_General::Modulo_Lat(t);
        g.MSymOp[m] = g.MSymOp[k];
        g.MSymopSymb[m] = g.MSymopSymb[k];
        Get_Shubnikov_Operator_Symbol(g.SymOp[m].Rot, g.MSymOp[m].Rot, g.SymOp[m].Tr, text);
        detail::split_operator_text(text, g.SymopSymb[m], dummy);
      }
    }
  }
  g.aLatt_trans.clear();
  g.aLatt_trans.reserve(n_anti);
  for (int m = 0; m < g.Multip; ++m)
    if (g.SymOp[m].Rot == Identity && g.MSymOp[m].Phas < 0.0f) g.aLatt_trans.push_back(g.SymOp[m].Tr);
  g.Num_aLat = static_cast<int>(g.aLatt_trans.size());

  g.Centred = 0;
  g.Centre_coord = {};
  int inv = -1;
  // Every entry, centring copies included: with a centred lattice the
  // inversion at the origin may be a centring copy of the listed one.
  for (int k = 0; k < g.Multip; ++k) {
    if (g.SymOp[k].Rot == Minus_Identity && g.MSymOp[k].Phas > 0.0f) {
      if (g.Centred != 2) g.Centred = 1;
      inv = k;
      const Vec3& t = g.SymOp[k].Tr;
      if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 0.001f) {
        g.Centred = 2;
        break;
      }
    }
  }
  g.NumOps = p;
  g.Centre = "Non-Centrosymmetric";
  if (g.Centred == 1) {
    g.Centre = "Centrosymmetric, -1 not @the origin";
    for (int c = 0; c < 3; ++c) g.Centre_coord[c] = 0.5f * g.SymOp[inv].Tr[c];
  } else if (g.Centred == 2) {
    g.Centre = "Centrosymmetric, -1@the origin";
    g.NumOps /= 2;
  }
  return true;
}

// Parent group, its number and the transformation from the parent.
void set_parent(const std::string& parent, Magnetic_Space_Group_Type& g) {
  std::string w = text::ltrim(parent);
  std::size_t i = w.find(' ');
  if (i == std::string::npos) i = w.size();
  g.Parent_spg = text::rtrim(parent.substr(0, std::min(i, parent.size())));
  if (g.Parent_spg.size() > 20) g.Parent_spg.resize(20);
  w = text::ltrim(w.substr(i));
  std::size_t j = w.find(' ');
  if (j == std::string::npos) j = w.size();
  int num = 0;
  if (!read_integer(w.substr(0, j), num)) {
    g.Parent_num = 0;
    g.trn_from_parent = w.substr(0, j);
  } else {
    g.Parent_num = num;
    w = text::ltrim(w.substr(j));
    g.trn_from_parent = w.substr(0, w.find(' '));
  }
  if (g.trn_from_parent.size() > 40) g.trn_from_parent.resize(40);
}

}  // namespace

void Set_Magnetic_Space_Group(const std::string& symbol, const std::string& setting,
                              Magnetic_Space_Group_Type& group, const std::string* parent,
                              std::optional<bool> mxmymz, bool keep_database) {
  group = Magnetic_Space_Group_Type{};
  Init_Err_MagSym();
  auto finish = [&] {
    if (!keep_database) db::release_magnetic_tables();
  };
  try {
    db::allocate_magnetic_tables();
    db::read_magnetic_data();
    if (db::err_magnetic_db) {
      set_error(db::err_magnetic_db_mess);
      finish();
      return;
    }

    int h = 0;
    if (read_integer(symbol, h)) {
      if (h < 1 || h > db::Magnetic_Group_Count) {
        set_error(" => The number of the Shubnikov group: " + fortran_io::write_I(h, 4) + " is illegal!");
        finish();
        return;
      }
    } else {
      const std::string s = text::rtrim(symbol);
      h = 0;
      for (int k = 1; k <= db::Magnetic_Group_Count && h == 0; ++k) {
        const db::Magnetic_Group_Entry& e = db::magnetic_groups[k - 1];
        if (s == text::rtrim(e.bns_symbol) || s == text::rtrim(e.og_symbol)) h = k;
      }
      if (h == 0) {
        set_error(" => The BNS symbol: " + s + " is illegal! ");
        finish();
        return;
      }
    }

    const std::string st = text::rtrim(setting);
    const bool change = !st.empty() && st != "a,b,c;0,0,0";

    Magnetic_Space_Group_Type work;
    if (!build_standard(h, mxmymz, work)) {
      finish();
      return;
    }
    if (parent) {
      set_parent(*parent, work);
    } else if (work.MagType >= 4) {
      work.Parent_num = leading_number(work.OG_num);
      work.Parent_spg = parent_symbol(work.OG_symb, true);
    } else {
      work.Parent_num = leading_number(work.BNS_num);
      work.Parent_spg = parent_symbol(work.BNS_symb, false);
    }

    if (change) {
      Change_Magnetic_Setting(setting, work, group);
    } else {
      group = std::move(work);
    }
  } catch (const std::exception& ex) {
    set_error(std::string(" => Set_Magnetic_Space_Group: ") + ex.what());
  }
  finish();
}

}  // namespace TELK_Magnetic_Symmetry
