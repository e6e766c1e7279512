/*
 * Builds a space group from a symbol or from generators, moves it to another setting on request
 * and formats its data as text. Go_Command and Generators_Command work on a local record, pass it
 * through apply_setting and then replace st.current and st.group together, so both describe the
 * same group. The panel and the operator listing read only the Group_View, while the orbit,
 * extinction and Wyckoff listings read the record in st.group. Failures of the symmetry and string
 * libraries come back through shared flags, which are reset just before the calls they are tested
 * for.
 */
#include "tools/symmetry-calculator/symmetry_calculator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"

namespace TELK_Symmetry_Calculator {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;

template <class G>
void fill_common(const G& g, Group_View& v) {
  v.number = g.Spg_Num;
  v.hm = text::strip(g.HM_Symbol);
  v.hall = text::strip(g.Hall_Symbol);
  v.general = text::strip(g.GHall_Symbol);
  v.crystal_system = text::strip(g.Crystal_Sys);
  v.laue = text::strip(g.Laue_Class);
  v.point_group = text::strip(g.Point_Group);
  v.lattice = g.Lattice_Letter.substr(0, 1);
  v.centre_text = text::strip(g.Centre_Text);
  v.setting = text::strip(g.Setting_Info);
  v.reduced_ops = g.Num_Ops;
  v.multiplicity = g.General_Multip;
  v.centred = g.Centred;
  v.op_symbols.clear();
  // Bounded by the stored symbols as well as the multiplicity, so op_symbols can be shorter than
  // multiplicity; operator_count allows for that.
  for (int i = 0; i < g.General_Multip && i < static_cast<int>(g.SymopSymb.size()); ++i)
    v.op_symbols.push_back(text::strip(g.SymopSymb[static_cast<std::size_t>(i)]));
}

// The standard record and a group in a new setting carry the same items.
template <class G>
Group_View view_of(const G& g) {
  Group_View v;
  fill_common(g, v);
  // The origin is written explicitly and the loop starts at 1, skipping entry 0 of Latt_trans:
  // Num_Lat 4 gives the origin and three centring vectors. Group_Information relies on the origin
  // being at index 0.
  v.lattice_points.push_back({0, 0, 0});
  for (int k = 1; k < g.Num_Lat && k < static_cast<int>(g.Latt_trans.size()); ++k)
    v.lattice_points.push_back(g.Latt_trans[static_cast<std::size_t>(k)]);
  return v;
}

// A group in a new setting as a record: its operators and lattice points.
CS::Space_Group_Type record_of(const CS::NS_Space_Group_Type& ns) {
  // Only the members assigned below carry over; the others, Wyckoff_Block among them, keep the
  // values of a fresh record.
  CS::Space_Group_Type g;
  g.Spg_Num = ns.Spg_Num;
  g.HM_Symbol = ns.HM_Symbol;
  g.Hall_Symbol = ns.Hall_Symbol;
  g.GHall_Symbol = ns.GHall_Symbol;
  g.Crystal_Sys = ns.Crystal_Sys;
  g.Laue_Class = ns.Laue_Class;
  g.Point_Group = ns.Point_Group;
  g.Setting_Info = ns.Setting_Info;
  g.Lattice_Letter = ns.Lattice_Letter;
  g.Lattice_Symbol = ns.Lattice_Symbol;
  g.Num_Lat = ns.Num_Lat;
  g.Latt_trans = ns.Latt_trans;
  g.Bravais = ns.Bravais;
  g.Centre_Text = ns.Centre_Text;
  g.Centred = ns.Centred;
  g.Centre_Coord = ns.Centre_Coord;
  g.Num_Ops = ns.Num_Ops;
  g.General_Multip = ns.General_Multip;
  for (const auto& op : ns.SymOp) {
    CS::Sym_Oper_Type o;
    // Rounded, not truncated: an element of 0.9999 becomes 1, where a plain cast would make it 0.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) o.Rot[i][j] = static_cast<int>(std::lround(op.Rot[i][j]));
    o.Tr = op.Tr;
    g.SymOp.push_back(o);
  }
  g.SymopSymb = ns.SymopSymb;
  return g;
}

// The built group in the setting of the field; the message of a refused
// setting (the group then stays standard).
std::string apply_setting(CS::Space_Group_Type& built, std::string& setting_field, Group_View& out) {
  // The standard view is stored first, so each early return below leaves out and built in
  // agreement.
  out = view_of(built);
  if (Standard_Setting(setting_field)) return {};
  const std::string packed = SU::Pack_String(setting_field);
  // The flag is shared by the string library; without this reset an earlier failure would look
  // like a refusal of this setting.
  SU::Init_Err_String();
  SU::Mat3 mat{};
  SU::Vec3 orig{};
  SU::Get_Transf(packed, mat, orig);
  if (SU::Err_String) return text::strip(SU::Err_String_Message);
  CS::Init_Err_Symm();
  CS::NS_Space_Group_Type ns;
  CS::Setting_Change_NonConv(mat, orig, built, ns);
  if (CS::Symm_Error_Flag) return text::strip(CS::Symm_Error_Text);
  // Both results are taken from ns only after the error test, so a refused change leaves the
  // standard group untouched.
  out = view_of(ns);
  built = record_of(ns);
  return {};
}

}  // namespace

bool Standard_Setting(std::string& setting_field) {
  if (text::strip(setting_field).empty()) setting_field = "a,b,c;0,0,0";
  // The text "a,b,c ;  0,0,0" packs to the 11 characters compared here, so blanks typed around the
  // separators make no difference.
  return SU::Pack_String(setting_field).substr(0, 11) == "a,b,c;0,0,0";
}

std::string Go_Command(Calculator_State& st, const std::string& group_field, std::string& setting_field,
                       bool* was_built) {
  // Cleared before anything else, so the returns for a blank field and for a refused symbol both
  // report false.
  if (was_built) *was_built = false;
  // The cut to 40 characters comes before the strip, so leading blanks use up part of the 40.
  const std::string symbol = text::strip(group_field.substr(0, std::min<std::size_t>(40, group_field.size())));
  if (symbol.empty()) return {};
  CS::Init_Err_Symm();
  CS::Space_Group_Type built;
  CS::Set_SpaceGroup(symbol, built);
  if (CS::Symm_Error_Flag) return text::strip(CS::Symm_Error_Text);
  // Set before the setting is tried: a refused setting therefore returns a message together with
  // true, and the state is still replaced, by the standard group.
  if (was_built) *was_built = true;
  Group_View v;
  std::string message = apply_setting(built, setting_field, v);
  st.current = std::move(v);
  st.group = std::move(built);
  return message;
}

TELK_Cell_Metrics::Metrics_Result Metrics_Command(Calculator_State& st, const std::string& axes,
                                                  const std::string& angles, std::string& setting_field) {
  // Of the state only st.cell is handed on; the current group is not touched.
  return TELK_Cell_Metrics::Metrics_Command(axes, angles, setting_field, st.cell, "");
}

std::vector<std::string> Split_Generators(const std::string& text) {
  std::vector<std::string> gens;
  std::string rest = text.substr(0, std::min<std::size_t>(512, text.size()));
  // For a text of blanks only, find_first_not_of gives npos and the min turns that into erasing
  // the whole text.
  rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
  while (gens.size() < 10) {
    std::size_t p = rest.find(';');
    if (p != std::string::npos) {
      // A piece that ends at a semicolon is kept as it stands, even when empty, and counts towards
      // the ten; only the text after the last semicolon is stripped, and dropped when blank. So
      // "x,y,z;-x,y,-z;" gives two generators, and "x,y,z;;-x,y,-z" gives three with an empty one
      // in the middle.
      gens.push_back(rest.substr(0, std::min<std::size_t>(p, 60)));
      rest = rest.substr(p + 1);
    } else {
      if (!text::strip(rest).empty()) gens.push_back(text::strip(rest).substr(0, 60));
      break;
    }
  }
  return gens;
}

std::string Generators_Command(Calculator_State& st, const std::string& generators_field, std::string& setting_field,
                               bool& information, bool* was_built) {
  information = false;
  if (was_built) *was_built = false;
  if (text::strip(generators_field).empty()) {
    information = true;
    return "You need introduce generators separed by \";\" !";
  }
  std::vector<std::string> gens = Split_Generators(generators_field);
  CS::Init_Err_Symm();
  CS::Space_Group_Type built;
  // The symbol is blank here; the group comes from the generators and their count, with "gen" as
  // the mode.
  CS::Set_SpaceGroup(std::string(20, ' '), built, gens, static_cast<int>(gens.size()), "gen");
  if (CS::Symm_Error_Flag) return text::strip(CS::Symm_Error_Text);
  if (was_built) *was_built = true;
  Group_View v;
  std::string message = apply_setting(built, setting_field, v);
  st.current = std::move(v);
  st.group = std::move(built);
  return message;
}

namespace {
// The count selects the first n entries of op_symbols, so it depends on the reduced set being
// stored first, then its copies through the centre, then those shifted by centring. With
// multiplicity 192, reduced_ops 24 and centred other than 1, radio 1 gives 192, radio 2 gives 24
// and radio 3 gives 48.
int operator_count(const Group_View& g, int radio) {
  int n = g.multiplicity;
  if (radio == 2) n = g.reduced_ops;
  if (radio == 3) n = g.centred == 1 ? g.reduced_ops : 2 * g.reduced_ops;
  return std::min(n, static_cast<int>(g.op_symbols.size()));
}
}  // namespace

std::string List_Symmetry_Operators(const Group_View& g, int radio) {
  std::string text;
  const int n = operator_count(g, radio);
  for (int i = 0; i < n; ++i) {
    const std::string& s = g.op_symbols[static_cast<std::size_t>(i)];
    bool ok = false;
    std::string symbol;
    CS::Check_Generator(s, ok, &symbol);
    if (ok) CS::Symmetry_Symbol_Xyz(s, symbol);
    // Fixed columns: the label takes 11 characters and is padded to 13, the operator starts in
    // column 14 and "Symbol:" in column 45. The resize to 44 also cuts an operator longer than 31
    // characters.
    std::string line = "SymmOp" + fortran_io::write_I(i + 1, 4) + ":";
    line.resize(13, ' ');
    line += s;
    line.resize(44, ' ');
    line += "Symbol: " + text::strip(symbol);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

bool List_Orbit(const Calculator_State& st, const std::string& coordinates, std::string& text) {
  std::string t;
  Vec3 x{};
  int n = 0;
  std::string all;
  for (char c : coordinates.substr(0, std::min<std::size_t>(90, coordinates.size()))) all += c == ',' ? ' ' : c;
  std::istringstream words(all);
  while (n < 3 && words >> t) {
    char* end = nullptr;
    // The whole word must be a number. For "1/4" strtof stops at the slash, so the branch below
    // reads 1 and 4 separately and gives 0.25. A missing part or a zero denominator ends the loop
    // with n below 3, which becomes the error text.
    float v = std::strtof(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0') {
      // Fractions such as 1/4.
      std::size_t slash = t.find('/');
      if (slash == std::string::npos) break;
      char* e1 = nullptr;
      char* e2 = nullptr;
      std::string a = t.substr(0, slash), b = t.substr(slash + 1);
      float num = std::strtof(a.c_str(), &e1), den = std::strtof(b.c_str(), &e2);
      if (a.empty() || b.empty() || *e1 != '\0' || *e2 != '\0' || den == 0.0f) break;
      v = num / den;
    }
    x[static_cast<std::size_t>(n++)] = v;
  }
  if (n < 3) {
    text = "The coordinates in (x,y,z)-field are not correct!";
    return false;
  }
  // Room for the largest general position of a space group, 48 operations times 4 lattice points.
  std::vector<Vec3> orb(192);
  int m = 0;
  CS::Get_Orbit(x, st.group, m, orb);
  text = "  Equivalent positions of the atom provided in Orbit of an Atom\r\n"
         "  =============================================================\r\n\r\n";
  for (int j = 0; j < m; ++j) {
    std::string line = fortran_io::write_I(j + 1, 3) + ": ";
    for (int k = 0; k < 3; ++k) line += fortran_io::write_F(orb[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)], 10, 6);
    text += line + "\r\n";
  }
  return true;
}

std::string List_Extinctions(const Calculator_State& st) {
  std::vector<std::string> lines(100);
  int n = 0;
  TELK_Reflections_Utilities::Search_Extinctions_File(st.group, n, lines);
  std::string text;
  for (int i = 0; i < n && i < 100; ++i) {
    std::string l = lines[static_cast<std::size_t>(i)];
    while (!l.empty() && l.back() == ' ') l.pop_back();
    text += l + "\r\n";
  }
  return text;
}

std::string List_Wyckoff_Positions(const Calculator_State& st) {
  const auto& w = st.group.Wyckoff_Block;
  // Sites are lettered from 'a' by their index, so 26 keeps the letter within 'a' to 'z'.
  const int kmax = std::min(w.Num_Orbits, 26);
  if (kmax <= 0) return {};
  std::string text = "Special Wyckoff Positions for " + text::strip(st.group.HM_Symbol) + "\r\n" +
                     "    Multp    Site           Representative Coordinates (centring translations excluded)\r\n";
  // Places t at the 1-based column col; the resize pads a short line and cuts a long one, so calls
  // must go from left to right.
  auto at = [](std::string& line, std::size_t col, const std::string& t) {
    line.resize(col - 1, ' ');
    line += t;
  };
  for (int k = kmax; k >= 1; --k) {
    const auto& o = w.Orbits[static_cast<std::size_t>(k - 1)];
    std::string mult = fortran_io::write_I(o.Multiplicity, 3);
    std::string site(12, ' ');
    site[0] = static_cast<char>('a' + k - 1);
    const int c = std::min(o.Num_Images, 48);
    // Three images to a line, rounded up: 4 images give two lines, the second holding only index
    // 3. The multiplicity and letter appear on the first line alone.
    for (int l = 1; l <= (c + 2) / 3; ++l) {
      std::string line = "    " + (l == 1 ? mult : std::string(3, ' '));
      at(line, 15, l == 1 ? site : std::string(12, ' '));
      for (int j = 0; j < 3; ++j) {
        const int idx = 3 * l - 3 + j;
        std::string img = idx < c ? o.Images[static_cast<std::size_t>(idx)] : std::string();
        img.resize(40, ' ');
        // Images are padded to 40, but the next placement cuts the line at its own column, leaving
        // 20 characters for each of the first two.
        at(line, j == 0 ? 30 : (j == 1 ? 50 : 70), img);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\r\n";
    }
  }
  return text;
}

Panel Group_Information(const Group_View& g, int radio) {
  Panel p;
  const int n = operator_count(g, radio);
  // At least six rows come out; those past the operators are blank and disabled, so a group with
  // two operators gives two live rows and four fillers.
  for (int i = 0; i < std::max(n, 6); ++i) {
    if (i < n)
      p.rows.push_back({fortran_io::write_I(i + 1, 3), g.op_symbols[static_cast<std::size_t>(i)], true});
    else
      p.rows.push_back({" ", " ", false});
  }
  p.text = "Setting: " + g.setting + "\r\n\r\n";
  // Starts at 1 to leave out the origin, so a lattice with no centring adds no lines.
  for (std::size_t k = 1; k < g.lattice_points.size(); ++k) {
    std::string frac;
    SU::Frac_Trans_2Dig(g.lattice_points[k], frac);
    std::string line = "   Lattice centring vector # " + fortran_io::write_I(static_cast<long long>(k), 3) + "   " +
                       text::strip(frac);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    p.text += line + "\r\n";
  }
  return p;
}

}  // namespace TELK_Symmetry_Calculator
