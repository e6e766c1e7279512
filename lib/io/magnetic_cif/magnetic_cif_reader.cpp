// Magnetic CIF reader: single items, loops, operators and centrings, then the
// irreps, propagation vectors, atoms, moments, constraints and form factors.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/io/magnetic_cif/magnetic_cif.h"
#include "lib/io/structure_files/cif_document.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
namespace CM = TELK_Crystal_Metrics;
namespace AT = TELK_Atoms;
using namespace mstruct_detail;

constexpr float eight_pi2 = 78.95683f;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Values of a CIF line: quoted values end at the matching quote that is
// followed by white space; '#' starts a comment.
std::vector<std::string> cif_tokens(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    if (i >= s.size() || s[i] == '#') break;
    if (s[i] == '\'' || s[i] == '"') {
      const char q = s[i];
      std::size_t j = i + 1;
      while (j < s.size() && !(s[j] == q && (j + 1 == s.size() || is_blank(s[j + 1])))) ++j;
      out.emplace_back(s.substr(i + 1, (j < s.size() ? j : s.size()) - i - 1));
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < s.size() && !is_blank(s[j])) ++j;
      out.emplace_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string word_at(const std::vector<std::string>& w, int col) {
  return col >= 1 && static_cast<std::size_t>(col) <= w.size() ? w[static_cast<std::size_t>(col - 1)] : std::string();
}

bool num_std(const std::string& text, float& v, float& s) {
  std::array<float, 6> val{}, sd{};
  int ic = 0;
  SU::Init_Err_String();
  SU::Getnum_Std(text, val, sd, ic);
  if (SU::Err_String || ic < 1) return false;
  v = val[0];
  s = sd[0];
  return true;
}

std::string mx_text(const IMat3& m) {
  std::string s;
  CS::Get_SymSymbI(m, Vec3{}, s);
  std::string out;
  for (char c : s) {
    if (c == ' ') continue;
    if (c == 'x' || c == 'y' || c == 'z') out += 'm';
    out += c;
  }
  return out;
}

// An operator text of a row read into r and t; false (error set, naming the
// operator and the row) when it is no operator: a text that does not read,
// or a matrix of determinant other than 1 or -1.
bool read_symmetry_operator(const std::string& xyz, const std::string& shown, const std::string& row, IMat3& r,
                            Vec3& t) {
  CS::Read_Xsym(xyz, 1, r, t);
  const bool bad = CS::Symm_Error_Flag || std::abs(TELK_Math_3D::Determ_A_I(r)) != 1;
  const std::string why = CS::Symm_Error_Flag ? text::strip(CS::Symm_Error_Text, mstruct_detail::blanks)
                                              : std::string("the determinant of its matrix is not 1 or -1");
  CS::Init_Err_Symm();
  if (!bad) return true;
  set_error(" Error reading the symmetry operator '" + text::strip(shown, mstruct_detail::blanks) +
            "' in line: " + text::strip(row, mstruct_detail::blanks) + " -> " + why);
  return false;
}

// Moment rotation from a text in mx,my,mz (every "m" blanked) or u,v,w;
// false (error set) when it is no operator.
bool moment_rotation(const std::string& text, const std::string& row, IMat3& r) {
  std::string s = text;
  for (char& c : s) {
    if (c == 'm' || c == 'M') c = ' ';
    else if (c == 'u' || c == 'U') c = 'x';
    else if (c == 'v' || c == 'V') c = 'y';
    else if (c == 'w' || c == 'W') c = 'z';
  }
  Vec3 t{};
  return read_symmetry_operator(text::rtrim(SU::Pack_String(s), mstruct_detail::blanks), text, row, r, t);
}

struct Loop {
  std::vector<std::string> items;  // lower case
  std::vector<std::string> rows;   // the values of each row, one blank between
  int col(std::string_view name) const {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) return static_cast<int>(i) + 1;
    return 0;
  }
  int col_containing(std::string_view part) const {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (contains(items[i], part)) return static_cast<int>(i) + 1;
    return 0;
  }
  int count_containing(std::string_view part) const {
    int n = 0;
    for (std::size_t i = 1; i < items.size(); ++i)
      if (contains(items[i], part)) ++n;
    return n;
  }
  bool has(std::string_view name) const { return col(name) > 0; }
};

struct Reading {
  std::array<float, 6> cell{}, cell_std{};
  std::vector<std::string> op_rows_a, op_rows_b, cen_rows;
  Loop irreps, kvs, types, constraints, sites, moments;
  bool four_field = false, kxkykz = false, symmform = false;
  int op_xyz_col = 2, op_mom_col = 0;
  int cen_xyz_col = 2;
};

// A value as one word of a row that cif_tokens splits back the same way.
std::string row_word(std::string_view v) {
  if (v.empty()) return "''";
  if (v.find_first_of(" \t") == std::string_view::npos && v[0] != '\'' && v[0] != '"' && v[0] != '#')
    return std::string(v);
  const char q = v.find("' ") == std::string_view::npos && v.back() != '\'' ? '\'' : '"';
  return q + std::string(v) + q;
}

// A tokenized loop as items and row texts.
Loop loop_of(const TELK_Structure_Files::cif::Loop& l) {
  Loop lp;
  lp.items = l.tags;
  const std::size_t nt = l.tags.size();
  for (std::size_t r = 0; r < l.rows(); ++r) {
    std::string row;
    for (std::size_t c = 0; c < nt; ++c) row += (c ? " " : "") + row_word(l.at(r, static_cast<int>(c)).text());
    lp.rows.push_back(std::move(row));
  }
  return lp;
}

// Time inversion of an operator, the last field of its text: +1 or -1.
bool read_time_inversion(std::string_view text, int& tr) { return read_ints(text, {&tr}) && (tr == 1 || tr == -1); }

void read_operator(const std::string& row, int xyz_col, int mom_col, Magnetic_Space_Group_Type& g, std::size_t k,
                   bool& ok) {
  const std::vector<std::string> w = cif_tokens(row);
  std::string xyz = word_at(w, xyz_col);
  const std::size_t lc = xyz.rfind(',');
  int tr = 0;
  if (lc == std::string::npos || !read_time_inversion(xyz.substr(lc + 1), tr)) {
    set_error(" Error reading the time inversion in line: " + text::strip(row, mstruct_detail::blanks));
    ok = false;
    return;
  }
  xyz = SU::Pack_String(xyz.substr(0, lc));
  xyz = text::rtrim(xyz, mstruct_detail::blanks);
  g.MSymOp[k].Phas = static_cast<float>(tr);
  g.SymopSymb[k] = xyz;
  if (!read_symmetry_operator(xyz, word_at(w, xyz_col), row, g.SymOp[k].Rot, g.SymOp[k].Tr)) {
    ok = false;
    return;
  }
  const std::string mom = mom_col > 0 ? SU::Pack_String(word_at(w, mom_col)) : std::string();
  if (!text::strip(mom, mstruct_detail::blanks).empty()) {
    g.MSymopSymb[k] = text::rtrim(mom, mstruct_detail::blanks);
    if (!moment_rotation(mom, row, g.MSymOp[k].Rot)) {
      ok = false;
      return;
    }
  } else {
    const IMat3& r = g.SymOp[k].Rot;
    const int f = TELK_Math_3D::Determ_A_I(r) * tr;
    IMat3 m{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) m[a][b] = f * r[a][b];
    g.MSymOp[k].Rot = m;
    g.MSymopSymb[k] = mx_text(m);
  }
  ok = true;
}

// Symbol rule: first character upper case, then the second in lower case
// unless it is a digit or a sign.
std::string chem_symbol(const std::string& w) {
  std::string s;
  if (w.empty()) return s;
  s += static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
  if (w.size() > 1 && std::string("1234567890+-").find(w[1]) == std::string::npos)
    s += static_cast<char>(std::tolower(static_cast<unsigned char>(w[1])));
  return s;
}

// The irreducible representations; none when an identifier is "?".
void read_irreps(const Reading& rd, Magnetic_Space_Group_Type& g) {
  g.N_irreps = 0;
  if (!rd.irreps.rows.empty()) {
    const std::size_t n = rd.irreps.rows.size();
    g.N_irreps = static_cast<int>(n);
    g.Irrep_id.assign(n, std::string());
    g.Irrep_dim.assign(n, 0);
    g.Small_irrep_dim.assign(n, 0);
    g.Irrep_modes_number.assign(n, 0);
    g.Irrep_direction.assign(n, std::string());
    g.Irrep_action.assign(n, std::string());
    const Loop& lp = rd.irreps;
    const int c_dim = lp.col("_irrep_dimension");
    const int c_small = std::max(lp.col("_small_irrep_dimension"), lp.col("_irrep_small_dimension"));
    const int c_dir = lp.col("_irrep_direction_type");
    const int c_act = lp.col("_irrep_action");
    const int c_modes = lp.col("_irrep_modes_number");
    const int c_id = lp.col("_irrep_id");
    auto int_of = [](const std::string& s) {
      int v = 0;
      return read_ints(s, {&v}) ? v : 0;
    };
    for (std::size_t k = 0; k < n; ++k) {
      const std::vector<std::string> w = cif_tokens(lp.rows[k]);
      g.Irrep_id[k] = cut(word_at(w, c_id), 15);
      if (text::strip(g.Irrep_id[k], mstruct_detail::blanks) == "?") {
        g.N_irreps = 0;
        break;
      }
      if (c_dim) g.Irrep_dim[k] = int_of(word_at(w, c_dim));
      if (c_small) g.Small_irrep_dim[k] = int_of(word_at(w, c_small));
      if (c_modes) g.Irrep_modes_number[k] = int_of(word_at(w, c_modes));
      if (c_dir) g.Irrep_direction[k] = cut(word_at(w, c_dir), 20);
      if (c_act) g.Irrep_action[k] = cut(word_at(w, c_act), 20);
    }
  }
}

// The components of a propagation vector row: the kxkykz text in brackets
// (commas or blanks between), else every word but the label.
std::vector<std::string> vector_components(const Reading& rd, const std::vector<std::string>& w, int c_lab) {
  std::vector<std::string> comp;
  if (rd.kxkykz) {
    std::string t = word_at(w, rd.kvs.col_containing("kxkykz"));
    t = text::strip(t, mstruct_detail::blanks);
    if (t.size() >= 2 && std::string("[(").find(t.front()) != std::string::npos) t = t.substr(1, t.size() - 2);
    // components separated by commas, or by blanks as in "[0 0 1/2]"
    const char sep = t.find(',') != std::string::npos ? ',' : ' ';
    std::size_t p = 0;
    while (true) {
      const std::size_t q = t.find(sep, p);
      const std::string part = t.substr(p, q == std::string::npos ? std::string::npos : q - p);
      if (sep == ',' || !text::strip(part, mstruct_detail::blanks).empty()) comp.push_back(part);
      if (q == std::string::npos) break;
      p = q + 1;
    }
  } else {
    for (std::size_t i = 0; i < w.size(); ++i)
      if (static_cast<int>(i) + 1 != c_lab) comp.push_back(w[i]);
  }
  return comp;
}

void read_propagation_vectors(const Reading& rd, Magnetic_Space_Group_Type& g) {
  for (std::size_t k = 0; k < rd.kvs.rows.size(); ++k) {
    const std::vector<std::string> w = cif_tokens(rd.kvs.rows[k]);
    const int c_lab = std::max({1, rd.kvs.col("_magnetic_propagation_vector_seq_id"),
                                rd.kvs.col("_parent_propagation_vector.id")});
    g.Kv_label[k] = cut(word_at(w, c_lab), 15);
    const std::vector<std::string> comp = vector_components(rd, w, c_lab);
    Vec3 kv{};
    if (comp.size() >= 3) {
      const std::string text =
          SU::Pack_String(comp[0] + "a," + comp[1] + "b," + text::strip(comp[2], mstruct_detail::blanks) + "c");
      SU::Mat3 m{};
      SU::Get_Mat_From_Symb(text::rtrim(text, mstruct_detail::blanks), m, {'a', 'b', 'c'});
      kv = {m[0][0], m[1][1], m[2][2]};
    }
    g.Kv[k] = kv;
  }
}

// The number of distinct positions of the orbit of x.
int orbit_size(const Magnetic_Space_Group_Type& g, const Vec3& x) {
  std::vector<Vec3> orb(static_cast<std::size_t>(std::max(g.Multip, 1)));
  int mult = 0;
  Get_Magnetic_Position_Orbit(x, g, mult, orb);
  return mult;
}

// The asymmetric unit: labels, types, positions, displacement, occupancy
// (per cell of the group), multiplicity and Wyckoff letter.
void read_sites(const Loop& st, const Magnetic_Space_Group_Type& g, AT::MAtom_List_Type& am) {
  const int c_label = std::max(st.col("_atom_site_label"), st.col("_magnetic_atom_site_label"));
  const int c_type = st.col_containing("_atom_site_type_symbol");
  const int c_x = st.col_containing("_atom_site_fract_x");
  const int c_y = st.col_containing("_atom_site_fract_y");
  const int c_z = st.col_containing("_atom_site_fract_z");
  const int c_u = st.col_containing("_atom_site_u_iso_or_equiv");
  const int c_b = st.col_containing("_atom_site_b_iso_or_equiv");
  const int c_occ = st.col_containing("_atom_site_occupancy");
  const int c_mult = st.col_containing("_atom_site_symmetry_multiplicity");
  const int c_wyck = st.col_containing("_atom_site_wyckoff_label");
  const int n = static_cast<int>(st.rows.size());
  AT::Allocate_MAtom_List(n, am);
  for (int k = 0; k < n; ++k) {
    AT::MAtom_Type& a = am.Atoms[static_cast<std::size_t>(k)];
    const std::vector<std::string> w = cif_tokens(st.rows[static_cast<std::size_t>(k)]);
    a.Label = cut(word_at(w, c_label), 10);
    if (c_type) {
      const std::string t = word_at(w, c_type);
      a.Sfac_Symbol = cut(t, 4);
      a.Chem_Symbol = chem_symbol(t);
    } else {
      a.Chem_Symbol = chem_symbol(a.Label);
      a.Sfac_Symbol = a.Chem_Symbol;
    }
    const int cc[3] = {c_x, c_y, c_z};
    for (int i = 0; i < 3; ++i) num_std(word_at(w, cc[i]), a.Coord[i], a.Coord_Sigma[i]);
    float v = 0, s = 0;
    if (c_u && num_std(word_at(w, c_u), v, s)) {
      a.Uequiv = v;
      a.Biso = eight_pi2 * v;
      a.Biso_Sigma = eight_pi2 * s;
    } else if (c_b && num_std(word_at(w, c_b), v, s)) {
      a.Biso = v;
      a.Biso_Sigma = s;
      a.Uequiv = v / eight_pi2;
    } else {
      a.Uequiv = a.Biso = a.Biso_Sigma = 0.0f;
    }
    a.Aniso_Type = "u_ij";
    a.Occ = 1.0f;
    a.Occ_Sigma = 0.0f;
    if (c_occ) num_std(word_at(w, c_occ), a.Occ, a.Occ_Sigma);
    int mult = 0;
    if (!(c_mult && read_ints(word_at(w, c_mult), {&mult}) && mult >= 1)) mult = orbit_size(g, a.Coord);
    a.Mult = mult;
    if (g.Multip > 0) {
      a.Occ = static_cast<float>(a.Mult) * a.Occ / static_cast<float>(g.Multip);
      a.Occ_Sigma = static_cast<float>(a.Mult) * a.Occ_Sigma / static_cast<float>(g.Multip);
    }
    if (c_wyck) {
      const std::string wl = word_at(w, c_wyck);
      if (!wl.empty()) a.Wyckoff = wl.substr(0, 1);
    }
  }
}

// The moments of the first propagation vector, by label; false (error set)
// on a row of the wrong length.
bool read_moments(const Loop& lp, AT::MAtom_List_Type& am) {
  const std::size_t expected = lp.items.size();
  const int c_lab = std::max({lp.col("_magnetic_atom_site_moment_label"), lp.col("_atom_site_moment_label"),
                              lp.col("_atom_site_moment.label")});
  // The components along the axes: crystalaxis_x, or crystalaxis_mx in the
  // earliest form of the loop.
  int c_m[3];
  const char* ax[3] = {"crystalaxis_x", "crystalaxis_y", "crystalaxis_z"};
  const char* max[3] = {"crystalaxis_mx", "crystalaxis_my", "crystalaxis_mz"};
  for (int j = 0; j < 3; ++j) {
    c_m[j] = lp.col_containing(ax[j]);
    if (c_m[j] == 0) c_m[j] = lp.col_containing(max[j]);
    if (c_m[j] == 0 && !lp.rows.empty()) {
      set_error(std::string(" Error reading the magnetic_atom_site_moment loop -> no item of the moment along ") +
                "xyz"[j]);
      return false;
    }
  }
  for (std::size_t k = 0; k < lp.rows.size(); ++k) {
    const std::vector<std::string> w = cif_tokens(lp.rows[k]);
    if (w.size() != expected) {
      set_error(" Error reading magnetic moment #" + fortran_io::write_I(static_cast<long long>(k + 1), 4) +
                " -> 4-5 items expected in this line: 'Label mx my mz', read: " + text::strip(lp.rows[k], mstruct_detail::blanks));
      return false;
    }
    const std::string lab = cut(word_at(w, c_lab), 10);
    if (std::none_of(am.Atoms.begin(), am.Atoms.end(), [&](const AT::MAtom_Type& a) { return a.Label == lab; })) {
      set_error(" Error reading magnetic moment #" + fortran_io::write_I(static_cast<long long>(k + 1), 4) +
                " -> its label " + lab + " is that of no atom of the atom-site loop: " +
                text::strip(lp.rows[k], mstruct_detail::blanks));
      return false;
    }
    for (AT::MAtom_Type& a : am.Atoms) {
      if (a.Label != lab) continue;
      for (int j = 0; j < 3; ++j) {
        num_std(word_at(w, c_m[j]), a.Fourier_Re[0][j], a.Fourier_Re_Sigma[0][j]);
        a.Fourier_Im[0][j] = 0.0f;
        a.Fourier_Im_Sigma[0][j] = 0.0f;
      }
      a.Moment = 99.0f;
    }
  }
  return true;
}

// The symmetry constraints of the moments, applied to the atoms of their labels.
void apply_moment_constraints(const Loop& constraints, AT::MAtom_List_Type& am) {
  for (const std::string& row : constraints.rows) {
    const std::vector<std::string> w = cif_tokens(row);
    const std::string lab = cut(word_at(w, 1), 10);
    std::string text;
    if (w.size() == 2) {
      text = w[1];
    } else {
      for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? "," : "") + w[i];
    }
    if (text.find(',') == std::string::npos) {
      const std::vector<std::string> parts = cif_tokens(text);
      text.clear();
      for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "," : "") + parts[i];
    }
    for (char& c : text)
      if (c == 'm') c = ' ';
    SU::Mat3 cm{};
    SU::Get_Mat_From_Symb(text::rtrim(SU::Pack_String(text), mstruct_detail::blanks), cm, {'x', 'y', 'z'});
    for (AT::MAtom_Type& a : am.Atoms) {
      if (a.Label != lab) continue;
      for (Vec3& col : a.Fourier_Re) {
        const Vec3 o = col;
        for (int i = 0; i < 3; ++i) col[i] = cm[i][0] * o[0] + cm[i][1] * o[1] + cm[i][2] * o[2];
      }
      a.Info = cut(working_line(row, 1000), 40);
      a.Moment = 99.0f;
      break;
    }
  }
}

// The scattering symbols of the atom types, by chemical symbol.
void apply_atom_types(const Loop& types, AT::MAtom_List_Type& am) {
  for (const std::string& row : types.rows) {
    const std::vector<std::string> w = cif_tokens(row);
    if (w.size() < 2) continue;
    for (AT::MAtom_Type& a : am.Atoms) {
      if (text::rtrim(a.Chem_Symbol, mstruct_detail::blanks) != text::rtrim(w[0], mstruct_detail::blanks)) continue;
      a.Sfac_Symbol = cut(w[1], 4);
      if (w[1] != ".") a.Moment = 99.0f;
    }
  }
}

// The magnetic form-factor entry of each atom.
void set_form_factor_indexes(AT::MAtom_List_Type& am) {
  namespace CT = TELK_Scattering_Chemical_Tables;
  CT::Set_Magnetic_Form_Info();
  for (AT::MAtom_Type& a : am.Atoms) {
    const std::string code = Get_Magnetic_Form_Code(SU::L_Case(a.Sfac_Symbol)).substr(0, 4);
    for (std::size_t i = 0; i < CT::Mag_Form_J0.size(); ++i)
      if (text::rtrim(CT::Mag_Form_J0[i].Code, mstruct_detail::blanks) == text::rtrim(code, mstruct_detail::blanks)) {
        a.Aux_Index[1] = static_cast<int>(i) + 1;
        break;
      }
  }
}

bool build_stage(Reading& rd, Magnetic_Space_Group_Type& g, AT::MAtom_List_Type& am) {
  read_irreps(rd, g);
  read_propagation_vectors(rd, g);
  if (rd.sites.rows.empty()) {
    am.Natoms = 0;
    return true;
  }
  read_sites(rd.sites, g, am);
  if (!read_moments(rd.moments, am)) return false;
  apply_moment_constraints(rd.constraints, am);
  apply_atom_types(rd.types, am);
  set_form_factor_indexes(am);
  return true;
}

// The file's lines, tabs turned into blanks; a line that begins with "!"
// (outside a text field) is a comment and reads as an empty line.
std::vector<std::string> file_lines(const std::string& filenam) {
  TELK_Structure_Files::Line_List_Type F;
  TELK_Structure_Files::File_To_Line_List(text::rtrim(filenam, mstruct_detail::blanks), F);
  std::vector<std::string>& lines = F.line;
  lines.resize(static_cast<std::size_t>(std::max(0, F.nlines)));
  bool in_text = false;
  for (std::string& l : lines) {
    std::replace(l.begin(), l.end(), '\t', ' ');
    if (!l.empty() && l[0] == ';') in_text = !in_text;
    if (!in_text && !l.empty() && l[0] == '!') l.clear();
  }
  return std::move(lines);
}

bool key_in(const std::string& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

const char* const kCellNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
const char* const kCellKeys[6][2] = {{"_magnetic_cell_length_a", "_cell_length_a"},
                                     {"_magnetic_cell_length_b", "_cell_length_b"},
                                     {"_magnetic_cell_length_c", "_cell_length_c"},
                                     {"_magnetic_cell_angle_alpha", "_cell_angle_alpha"},
                                     {"_magnetic_cell_angle_beta", "_cell_angle_beta"},
                                     {"_magnetic_cell_angle_gamma", "_cell_angle_gamma"}};

// A cell parameter item; false (error set) when its value cannot be read.
bool read_cell_item(const std::string& key, const std::string& value, Reading& rd, Magnetic_Space_Group_Type& g) {
  for (int c = 0; c < 6; ++c)
    if (key == kCellKeys[c][0] || key == kCellKeys[c][1]) {
      if (!num_std(value, rd.cell[c], rd.cell_std[c])) {
        set_error(std::string(" Error reading the magnetic unit cell parameter '") + kCellNames[c] + "' -> " +
                  text::strip(SU::Err_String_Message, mstruct_detail::blanks));
        return false;
      }
      if (c == 0) g.M_cell = true;
    }
  return true;
}

// The texts of the group that single items give: the names a file may use,
// the field and its width.
struct Text_Item {
  std::array<const char*, 3> names;
  std::string Magnetic_Space_Group_Type::*field;
  std::size_t width;
};
const Text_Item kTextItems[] = {
    {{"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"},
     &Magnetic_Space_Group_Type::BNS_num, 15},
    {{"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"},
     &Magnetic_Space_Group_Type::BNS_symb, 34},
    {{"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"},
     &Magnetic_Space_Group_Type::OG_num, 15},
    {{"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group"},
     &Magnetic_Space_Group_Type::PG_symb, 34},
    {{"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"},
     &Magnetic_Space_Group_Type::OG_symb, 34},
    {{"_magnetic_space_group.transform_from_parent_pp_abc", "_magnetic_space_group_transform_from_parent_pp_abc",
      "_parent_space_group.child_transform_pp_abc"},
     &Magnetic_Space_Group_Type::trn_from_parent, 40},
    {{"_magnetic_space_group.transform_to_standard_pp_abc", "_magnetic_space_group_transform_to_standard_pp_abc",
      "_space_group_magn.transform_bns_pp_abc"},
     &Magnetic_Space_Group_Type::trn_to_standard, 40},
};

const Text_Item* text_item(const std::string& key) {
  for (const Text_Item& it : kTextItems)
    for (const char* n : it.names)
      if (key == n) return &it;
  return nullptr;
}

// One single item of the block; false (error set) on a failure.
bool read_item(const std::string& key, const std::string& qv, Reading& rd, Magnetic_Space_Group_Type& g) {
  if (key_in(key, {"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
    if (!qv.empty() && (qv[0] == 'y' || qv[0] == 'Y')) g.Standard_setting = true;
  } else if (key_in(key, {"_parent_space_group.name_h-m", "_parent_space_group_name_h-m",
                          "_parent_space_group.name_h-m_alt", "_parent_space_group_name_h-m_alt"})) {
    g.Parent_spg = cut(qv, 20);
  } else if (const Text_Item* it = text_item(key)) {
    g.*(it->field) = cut(qv, it->width);
  } else if (key_in(key, {"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
    int num = 0;
    if (!read_ints(first_word(qv), {&num})) {
      set_error(" Error reading the number of the parent space group");
      return false;
    }
    g.Parent_num = num;
  } else {
    return read_cell_item(key, qv, rd, g);
  }
  return true;
}

// True for the keys that read_item takes.
bool single_item(const std::string& key) {
  if (text_item(key) ||
      key_in(key, {"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting",
                   "_parent_space_group.name_h-m", "_parent_space_group_name_h-m", "_parent_space_group.name_h-m_alt",
                   "_parent_space_group_name_h-m_alt", "_parent_space_group.it_number",
                   "_parent_space_group_it_number"}))
    return true;
  for (const auto& names : kCellKeys)
    if (key == names[0] || key == names[1]) return true;
  return false;
}

// The line text from the first word to the end of the last (a comment cut),
// its outer quotes dropped.
std::string line_value(const std::string& rest, std::size_t words) {
  const std::size_t b = rest.find_first_not_of(" \t");
  std::size_t e = b;
  for (std::size_t k = 0; k < words; ++k) {
    e = rest.find_first_not_of(" \t", e);
    if (rest[e] == '\'' || rest[e] == '"') {
      const char q = rest[e];
      std::size_t j = e + 1;
      while (j < rest.size() && !(rest[j] == q && (j + 1 == rest.size() || is_blank(rest[j + 1])))) ++j;
      e = std::min(j + 1, rest.size());
    } else {
      while (e < rest.size() && !is_blank(rest[e])) ++e;
    }
  }
  std::string v = rest.substr(b, e - b);
  if (v.size() >= 2 && (v[0] == '\'' || v[0] == '"')) v = v.substr(1, v.size() - 2);
  return v;
}

// True for a loop that take_loop reads, by its items (lower case).
bool loop_read(const std::vector<std::string>& items) {
  static const char* const names[] = {
      "_space_group_magn_transforms.id", "_irrep_id", "_magnetic_propagation_vector_seq_id",
      "_parent_propagation_vector.id", "_magnetic_atom_site_moment_symmetry_constraints_label",
      "_magnetic_space_group_symop_id", "_space_group_symop_magn_operation.id",
      "_space_group_symop_magn_operation.xyz", "_space_group_symop.magn_id", "_space_group_symop_magn_id",
      "_space_group_symop.magn_operation_id", "_space_group_symop.magn_operation_xyz",
      "_space_group_symop_magn_operation_xyz", "_space_group_symop.magn_centering_id",
      "_space_group_symop.magn_centering_xyz", "_space_group_symop_magn_centering_xyz",
      "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz", "_magnetic_atom_site_label",
      "_atom_site_label", "_magnetic_atom_site_moment_label", "_atom_site_moment_label", "_atom_site_moment.label"};
  if (!items.empty() && items[0] == "_atom_type_symbol") return true;
  for (const std::string& it : items)
    for (const char* n : names)
      if (it == n) return true;
  return false;
}

// Item lines the tokenizer would refuse are read by their line: a value of
// several unquoted words (an unquoted P 4/m m m) is the rest of the line up
// to a comment; an item with no value before the next item, loop or block
// has an empty value; a line of text outside any item or loop is passed
// over, and so are the value of an item not read (on its line or the next,
// a text field apart) and a loop not read, whatever they hold.  An item
// line read here is left to the tokenizer as the key and "?"; the values of
// the items read here are kept by line number, those of other items are
// dropped.
using Line_Values = std::vector<std::pair<int, std::string>>;
using Loop_Rows = std::vector<std::pair<int, std::vector<std::string>>>;

// A loop read whose rows do not split into whole rows of its items, or
// whose values of one line run on into the next row (a short row, a long
// one; whole rows on one line are read as such): each line is then one row,
// as written, kept under the line of "loop_", and the line left to the
// tokenizer holds one value per item.
void rows_by_line(std::vector<std::string>& lines, const std::vector<std::size_t>& row_lines, std::size_t n_items,
                  int loop_line, Loop_Rows& loop_rows) {
  std::size_t count = 0;
  bool by_line = false;
  for (std::size_t j : row_lines) {
    const std::vector<std::string> w = cif_tokens(lines[j]);
    // a list or table value may run over blanks and lines: left to the tokenizer
    const auto list = [](const std::string& v) { return !v.empty() && (v[0] == '[' || v[0] == '{'); };
    if (std::any_of(w.begin(), w.end(), list)) return;
    const std::size_t k = w.size(), o = count % n_items;
    if (o + k > n_items && !(o == 0 && k % n_items == 0)) by_line = true;
    count += k;
  }
  if (!by_line && count % n_items == 0) return;
  std::vector<std::string> rows;
  for (std::size_t j : row_lines) {
    std::vector<std::string> w = cif_tokens(lines[j]);
    rows.push_back(text::strip(lines[j], mstruct_detail::blanks));
    w.resize(n_items, "?");
    std::string l;
    for (const std::string& v : w) l += (l.empty() ? "" : " ") + (v == "?" ? v : row_word(v));
    lines[j] = l;
  }
  loop_rows.emplace_back(loop_line, std::move(rows));
}

Line_Values take_line_values(std::vector<std::string>& lines, Loop_Rows& loop_rows) {
  Line_Values out;
  bool in_text = false;
  enum class At { item, header, rows } at = At::item;
  bool awaiting = false;  // an item line whose value stands on the next line
  std::size_t loop_start = 0;
  std::vector<std::string> loop_items;
  std::vector<std::size_t> row_lines;
  bool text_in_rows = false;
  const auto end_loop = [&](std::size_t end) {
    if (!loop_items.empty() && !loop_read(loop_items))
      for (std::size_t j = loop_start; j < end; ++j) lines[j].clear();
    else if (!loop_items.empty() && !text_in_rows && !row_lines.empty())
      rows_by_line(lines, row_lines, loop_items.size(), static_cast<int>(loop_start) + 1, loop_rows);
    loop_items.clear();
    row_lines.clear();
    text_in_rows = false;
  };
  const auto significant = [&](std::size_t i) {
    const std::string t = text::ltrim(lines[i], mstruct_detail::blanks);
    return !t.empty() && t[0] != '#';
  };
  const auto reserved = [](const std::string& w) {
    return w.rfind("loop_", 0) == 0 || w.rfind("data_", 0) == 0 || w.rfind("save_", 0) == 0 ||
           w.rfind("global_", 0) == 0 || w.rfind("stop_", 0) == 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (!l.empty() && l[0] == ';') {
      in_text = !in_text;
      if (at != At::item) text_in_rows = true;
    }
    if (in_text || !significant(i)) continue;
    const std::string t = text::ltrim(l, mstruct_detail::blanks);
    const std::size_t p = std::min(t.find(' '), t.size());
    const std::string key = SU::L_Case(t.substr(0, p));
    if (reserved(key)) {
      end_loop(i);
      at = key.rfind("loop_", 0) == 0 ? At::header : At::item;
      loop_start = i;
      awaiting = false;
      continue;
    }
    if (t[0] != '_') {
      if (at == At::header) at = At::rows;
      if (at == At::rows) row_lines.push_back(i);
      // a line of text outside any item or loop is passed over
      if (at == At::item && !awaiting && t[0] != ';') l.clear();
      awaiting = false;
      continue;
    }
    if (at == At::header) {
      loop_items.push_back(key);
      continue;
    }
    end_loop(i);
    at = At::item;
    awaiting = false;
    const std::string rest = t.substr(p);
    const std::vector<std::string> w = cif_tokens(rest);
    if (std::any_of(w.begin(), w.end(), [](const std::string& x) { return !x.empty() && x[0] == '_'; })) continue;
    std::string v;
    if (w.empty()) {
      std::size_t j = i + 1;
      while (j < lines.size() && !significant(j)) ++j;
      const std::string next = j < lines.size() ? SU::L_Case(text::ltrim(lines[j], mstruct_detail::blanks)) : "_";
      if (next[0] != '_' && !reserved(next)) {
        if (single_item(key) || next[0] == ';') {
          awaiting = true;
          continue;
        }
        lines[j].clear();  // the value line of an item not read
      }
    } else if (w.size() >= 2) {
      v = line_value(rest, w.size());
    } else if (single_item(key)) {
      continue;
    }
    if (single_item(key)) out.emplace_back(static_cast<int>(i) + 1, v);
    l = key + " ?";
  }
  end_loop(lines.size());
  return out;
}

bool fail_unless(bool ok, const char* msg) {
  if (!ok) set_error(msg);
  return ok;
}

bool has_any(const Loop& lp, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (lp.has(n)) return true;
  return false;
}

// The transformation to the standard setting: the pp_abc of the first row
// whose source starts with "BNS".
void take_transforms(const Loop& lp, Magnetic_Space_Group_Type& g) {
  const int c_pp = lp.col_containing("pp_abc");
  const int c_src = lp.col_containing("source");
  for (const std::string& row : lp.rows) {
    const std::vector<std::string> w = cif_tokens(row);
    const std::string src = word_at(w, c_src > 0 ? c_src : 3);
    if (src.rfind("BNS", 0) == 0) {
      g.trn_to_standard = cut(word_at(w, c_pp > 0 ? c_pp : 2), 40);
      break;
    }
  }
}

void take_propagation_vectors(const Loop& lp, Reading& rd, Magnetic_Space_Group_Type& g) {
  rd.kxkykz = lp.col_containing("kxkykz") > 0;
  rd.kvs = lp;
  g.N_kv = static_cast<int>(lp.rows.size());
  g.Kv_label.assign(lp.rows.size(), std::string());
  g.Kv.assign(lp.rows.size(), Vec3{});
}

// The operator loops of the four spellings and the two centring loops;
// false when the loop is none of them (checked is then untouched), else
// checked tells whether its items were complete (error set otherwise).
bool take_operator_loop(const Loop& lp, Reading& rd, Magnetic_Space_Group_Type& g, bool& checked) {
  if (lp.has("_magnetic_space_group_symop_id")) {
    checked = fail_unless(lp.count_containing("_magnetic_space_group_symop_operation") >= 3,
                          " Error reading the _magnetic_space_group_symop_operation loop");
    if (!checked) return true;
    rd.op_rows_a = lp.rows;
    rd.op_xyz_col = lp.col_containing("xyz");
    rd.op_mom_col = lp.col_containing("mxmymz");
    g.Multip = static_cast<int>(lp.rows.size());
  } else if (lp.has("_space_group_symop_magn_operation.id") || lp.has("_space_group_symop_magn_operation.xyz")) {
    // the identifier is optional: the operation alone makes the loop
    checked = fail_unless(lp.has("_space_group_symop_magn_operation.xyz"),
                          " Error reading the _space_group_symop_magn_operation loop");
    if (!checked) return true;
    rd.op_rows_a = lp.rows;
    rd.op_xyz_col = lp.col("_space_group_symop_magn_operation.xyz");
    rd.op_mom_col = lp.col_containing("mxmymz");
    g.Multip = static_cast<int>(lp.rows.size());
  } else if (has_any(lp, {"_space_group_symop.magn_id", "_space_group_symop_magn_id",
                          "_space_group_symop.magn_operation_id", "_space_group_symop.magn_operation_xyz",
                          "_space_group_symop_magn_operation_xyz"})) {
    // the older names, with an identifier of either name or none: the
    // operation alone is enough, its text ends in the time reversal
    checked = fail_unless(lp.col_containing("operation_xyz") > 0 ||
                              lp.count_containing("_space_group_symop.magn_operation") +
                                      lp.count_containing("_space_group_symop_magn_operation") >=
                                  1,
                          " Error reading the _space_group_symop.magn_operation loop");
    if (!checked) return true;
    rd.op_rows_b = lp.rows;
    rd.op_xyz_col = lp.col_containing("operation_xyz");
    if (rd.op_xyz_col == 0) rd.op_xyz_col = 2;
    rd.op_mom_col = lp.col_containing("mxmymz");
  } else if (has_any(lp, {"_space_group_symop.magn_centering_id", "_space_group_symop.magn_centering_xyz",
                          "_space_group_symop_magn_centering_xyz"})) {
    checked = fail_unless(lp.col_containing("centering_xyz") > 0 ||
                              lp.count_containing("_space_group_symop.magn_centering") +
                                      lp.count_containing("_space_group_symop_magn_centering") >=
                                  1,
                          " Error reading the _space_group_symop_magn_centering loop");
    if (!checked) return true;
    rd.cen_rows = lp.rows;
    rd.cen_xyz_col = lp.col_containing("centering_xyz");
    if (rd.cen_xyz_col == 0) rd.cen_xyz_col = 2;
    // a second centring item that is no mxmymz one marks operator rows of
    // four fields: identifier, x,y,z, moment text, time reversal
    const int c_id = lp.col("_space_group_symop.magn_centering_id");
    if (c_id > 0 && static_cast<std::size_t>(c_id) + 2 <= lp.items.size()) {
      const std::string& second = lp.items[static_cast<std::size_t>(c_id) + 1];
      const auto centring = [](const std::string& it) {
        return contains(it, "_space_group_symop.magn_centering") || contains(it, "_space_group_symop_magn_centering");
      };
      if (centring(lp.items[static_cast<std::size_t>(c_id)]) && centring(second) &&
          !contains(second, "_space_group_symop.magn_centering_mxmymz") &&
          !contains(second, "_space_group_symop_magn_centering_mxmymz"))
        rd.four_field = true;
    }
  } else if (lp.has("_space_group_symop_magn_centering.id") || lp.has("_space_group_symop_magn_centering.xyz")) {
    checked = fail_unless(lp.has("_space_group_symop_magn_centering.xyz"),
                          " Error reading the _space_group_symop_magn_centering.xyz loop");
    if (!checked) return true;
    rd.cen_rows = lp.rows;
    rd.cen_xyz_col = lp.col("_space_group_symop_magn_centering.xyz");
  } else {
    return false;
  }
  return true;
}

// The sites and moments loops; false when the loop is neither (see above).
bool take_structure_loop(const Loop& lp, Reading& rd, bool& checked) {
  if (has_any(lp, {"_magnetic_atom_site_label", "_atom_site_label"})) {
    checked = fail_unless(lp.col_containing("_atom_site_fract_x") > 0 && lp.col_containing("_atom_site_fract_y") > 0 &&
                              lp.col_containing("_atom_site_fract_z") > 0,
                          " Error reading the asymmetric unit of magnetic atoms");
    if (!checked) return true;
    rd.sites = lp;  // rows whole, however wide
  } else if (has_any(lp, {"_magnetic_atom_site_moment_label", "_atom_site_moment_label",
                          "_atom_site_moment.label"})) {
    checked = fail_unless(lp.count_containing("_atom_site_moment_crystalaxis") +
                                  lp.count_containing("_atom_site_moment.crystalaxis") >=
                              3,
                          " Error reading the magnetic_atom_site_moment loop");
    if (!checked) return true;
    rd.symmform = lp.col_containing("_atom_site_moment.symmform") > 0;
    rd.moments = lp;
  } else {
    return false;
  }
  return true;
}

// One loop of the block, kept for the build stage; the first kind that
// matches takes it.  False (error set) when its items are incomplete.
bool take_loop(const Loop& lp, Reading& rd, Magnetic_Space_Group_Type& g) {
  if (lp.items.empty()) return true;
  if (lp.has("_space_group_magn_transforms.id")) {
    if (!fail_unless(lp.count_containing("_space_group_magn_transforms") >= 2,
                     " Error reading _space_group_magn_transforms in loop"))
      return false;
    take_transforms(lp, g);
  } else if (lp.has("_irrep_id")) {
    rd.irreps = lp;
  } else if (lp.has("_magnetic_propagation_vector_seq_id") || lp.has("_parent_propagation_vector.id")) {
    // one kxkykz column, or a column for each of the three components
    int components = 0;
    for (const std::string& it : lp.items)
      if (contains(it, "_magnetic_propagation_vector") && it != "_magnetic_propagation_vector_seq_id") ++components;
    if (!fail_unless(lp.col_containing("kxkykz") > 0 || components >= 3, " Error reading the propagation vector loop"))
      return false;
    take_propagation_vectors(lp, rd, g);
  } else if (lp.items[0] == "_atom_type_symbol") {
    if (!fail_unless(lp.count_containing("_atom_type_symbol") >= 3, " Error reading the _atom_type_symbol in loop"))
      return false;
    rd.types = lp;
  } else if (lp.has("_magnetic_atom_site_moment_symmetry_constraints_label")) {
    if (!fail_unless(lp.count_containing("_atom_site_magnetic_moment_symmetry_constraints_mxmymz") >= 1,
                     " Error reading the magnetic_atom_site_moment_symmetry_constraints loop"))
      return false;
    rd.constraints = lp;
    g.M_constr = true;
  } else {
    bool checked = true;
    if (!take_operator_loop(lp, rd, g, checked)) take_structure_loop(lp, rd, checked);
    return checked;
  }
  return true;
}

// The items and loops of the block in the order of the file, so that the
// last one read wins; false (error set) on the first failure.
bool read_block(const TELK_Structure_Files::cif::Block& block, const Line_Values& line_values,
                const Loop_Rows& loop_rows, Reading& rd, Magnetic_Space_Group_Type& g) {
  std::size_t ip = 0, il = 0;
  while (ip < block.pairs.size() || il < block.loops.size()) {
    if (il == block.loops.size() || (ip < block.pairs.size() && block.pairs[ip].line < block.loops[il].line)) {
      const auto& pr = block.pairs[ip++];
      std::string v = pr.value.missing() ? std::string("?") : std::string(pr.value.text());
      for (const auto& [line, text] : line_values)
        if (line == pr.line) v = text;
      if (!read_item(pr.tag, v, rd, g)) return false;
    } else {
      const int at_line = block.loops[il].line;
      Loop lp = loop_of(block.loops[il++]);
      for (const auto& [line, rows] : loop_rows)
        if (line == at_line) lp.rows = rows;
      if (!take_loop(lp, rd, g)) return false;
    }
  }
  return true;
}

void set_magnetic_cell(const Reading& rd, CM::Cell_Type& cell) {
  CM::Set_Crystal_Cell({rd.cell[0], rd.cell[1], rd.cell[2]}, {rd.cell[3], rd.cell[4], rd.cell[5]}, cell);
  cell.Len_Sigma = {rd.cell_std[0], rd.cell_std[1], rd.cell_std[2]};
  cell.Ang_Sigma = {rd.cell_std[3], rd.cell_std[4], rd.cell_std[5]};
}

void size_operators(std::size_t mult, Magnetic_Space_Group_Type& g) {
  g.Multip = static_cast<int>(mult);
  g.SymopSymb.assign(mult, std::string());
  g.MSymopSymb.assign(mult, std::string());
  g.SymOp.assign(mult, Sym_Oper_Type{});
  g.MSymOp.assign(mult, MSym_Oper_Type{});
}

// Rows of identifier, x,y,z, moment text and time reversal (an x,y,z text
// without the time reversal after a third comma); false (error set) on a
// time reversal that cannot be read.
bool read_four_field_operators(const std::vector<std::string>& rows, Magnetic_Space_Group_Type& g) {
  const std::size_t n = rows.size();
  size_operators(n, g);
  for (std::size_t k = 0; k < n; ++k) {
    const std::vector<std::string> w = cif_tokens(rows[k]);
    int tr = 0;
    if (w.size() < 4 || !read_time_inversion(w[3], tr)) {
      set_error(" Error reading the time inversion in line: " + text::strip(rows[k], mstruct_detail::blanks));
      return false;
    }
    g.SymopSymb[k] = w[1];
    g.MSymopSymb[k] = w[2];
    g.MSymOp[k].Phas = static_cast<float>(tr);
    if (!read_symmetry_operator(w[1], w[1], rows[k], g.SymOp[k].Rot, g.SymOp[k].Tr) ||
        !moment_rotation(w[2], rows[k], g.MSymOp[k].Rot))
      return false;
  }
  return true;
}

// Copies of the n operators for each centring row but the first, from
// position n on; false (error set) on a time reversal that cannot be read.
bool add_centred_copies(const Reading& rd, std::size_t n, Magnetic_Space_Group_Type& g) {
  std::size_t last = n;
  for (std::size_t c = 1; c < rd.cen_rows.size(); ++c) {
    const std::vector<std::string> w = cif_tokens(rd.cen_rows[c]);
    std::string xyz = word_at(w, rd.cen_xyz_col);
    const std::size_t lc = xyz.rfind(',');
    int sc = 0;
    if (lc == std::string::npos || !read_time_inversion(xyz.substr(lc + 1), sc)) {
      set_error(" Error reading the time inversion in line: " + text::strip(rd.cen_rows[c], mstruct_detail::blanks));
      return false;
    }
    IMat3 r{};
    Vec3 tc{};
    if (!read_symmetry_operator(SU::Pack_String(xyz.substr(0, lc)), xyz, rd.cen_rows[c], r, tc)) return false;
    for (std::size_t j = 0; j < n; ++j) {
      Sym_Oper_Type& so = g.SymOp[last];
      MSym_Oper_Type& mo = g.MSymOp[last];
      so.Rot = g.SymOp[j].Rot;
      so.Tr = TELK_Math_General::Modulo_Lat(
          Vec3{g.SymOp[j].Tr[0] + tc[0], g.SymOp[j].Tr[1] + tc[1], g.SymOp[j].Tr[2] + tc[2]});
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) mo.Rot[a][b] = sc * g.MSymOp[j].Rot[a][b];
      mo.Phas = static_cast<float>(sc) * g.MSymOp[j].Phas;
      std::string s;
      CS::Get_SymSymbI(so.Rot, so.Tr, s);
      g.SymopSymb[last] = s;
      g.MSymopSymb[last] = mx_text(mo.Rot);
      ++last;
    }
  }
  return true;
}

// Operators with the time reversal in their x,y,z text, times the centrings.
bool read_centred_operators(const std::vector<std::string>& rows, const Reading& rd, Magnetic_Space_Group_Type& g) {
  const std::size_t n = rows.size();
  const std::size_t ncen = rd.cen_rows.size();
  size_operators(ncen > 0 ? n * ncen : n, g);
  bool ok = true;
  for (std::size_t k = 0; k < n; ++k) {
    read_operator(rows[k], rd.op_xyz_col, rd.op_mom_col, g, k, ok);
    if (!ok) return false;
  }
  return add_centred_copies(rd, n, g);
}

// The operators of whichever loop the file gives (the dotted one first);
// false (error set) when there are none or one cannot be read.
bool read_operators(Reading& rd, Magnetic_Space_Group_Type& g, const std::string& filenam) {
  const std::size_t na = rd.op_rows_a.size(), nb = rd.op_rows_b.size();
  if (na == 0 && nb == 0) {
    set_error(" No symmetry operators have been provided in the MCIF file " + text::strip(filenam, mstruct_detail::blanks));
    return false;
  }
  // the four-field rows are those of the first kind of loop, else of the other
  if (rd.four_field) return read_four_field_operators(na != 0 ? rd.op_rows_a : rd.op_rows_b, g);
  return read_centred_operators(nb != 0 ? rd.op_rows_b : rd.op_rows_a, rd, g);
}

void read_file(const std::string& filenam, CM::Cell_Type& cell, Magnetic_Space_Group_Type& g,
               AT::MAtom_List_Type& am) {
  std::vector<std::string> lines = file_lines(filenam);
  Loop_Rows loop_rows;
  const Line_Values line_values = take_line_values(lines, loop_rows);
  Reading rd;
  Init_Magnetic_Space_Group(g);
  // One tokenizer for the file: its items and loops.
  TELK_Structure_Files::cif::Document doc;
  TELK_Structure_Files::cif::Parse(lines, 1, static_cast<int>(lines.size()), doc);
  if (!doc.ok) {
    set_error(" Error in the magnetic CIF file " + text::strip(filenam, mstruct_detail::blanks) + ", " + doc.error);
    return;
  }
  // every block in the order of the file, so the last one read wins
  for (const TELK_Structure_Files::cif::Block& block : doc.blocks)
    if (!read_block(block, line_values, loop_rows, rd, g)) return;
  if (g.M_cell) set_magnetic_cell(rd, cell);
  if (!read_operators(rd, g, filenam)) return;
  Complete_Magnetic_CIF_Symmetry(g);
  if (Err_MagSym) return;
  build_stage(rd, g, am);
}

}  // namespace

void Read_Magnetic_CIF(const std::string& filenam, TELK_Crystal_Metrics::Cell_Type& Cell,
                       Magnetic_Space_Group_Type& MGp, TELK_Atoms::MAtom_List_Type& Am) {
  TELK_Atoms::Deallocate_MAtom_List(Am);
  Am = TELK_Atoms::MAtom_List_Type{};
  MGp = Magnetic_Space_Group_Type{};
  Init_Err_MagSym();
  try {
    read_file(filenam, Cell, MGp, Am);
  } catch (const std::exception& e) {
    set_error(std::string(" Error reading the magnetic CIF file: ") + e.what());
  }
}

}  // namespace TELK_Magnetic_Symmetry
