/*
 * Builds a space group from a symbol or from generators, moves it into the requested setting and
 * keeps the result as a Group_View of plain trimmed values. Go_Command and Generators_Command
 * share apply_setting and assign st.current only once a group has been built, so a refused input
 * leaves the earlier group in place. The library reports failure through global flags, which are
 * cleared before a call and tested right after it. Group_Information works from the view alone.
 */
#include "tools/symmetry_calculator/symmetry_calculator.h"

#include <algorithm>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"

namespace TELK_Symmetry_Calculator {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;

// Removes spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string trim(const std::string& t) {
  std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

template <class G>
void fill_common(const G& g, Group_View& v) {
  v.number = g.Spg_Num;
  v.hm = trim(g.HM_Symbol);
  v.hall = trim(g.Hall_Symbol);
  v.general = trim(g.GHall_Symbol);
  v.crystal_system = trim(g.Crystal_Sys);
  v.laue = trim(g.Laue_Class);
  v.point_group = trim(g.Point_Group);
  v.lattice = g.Lattice_Letter.substr(0, 1);
  v.centre_text = trim(g.Centre_Text);
  v.setting = trim(g.Setting_Info);
  v.reduced_ops = g.Num_Ops;
  v.multiplicity = g.General_Multip;
  v.centred = g.Centred;
  v.op_symbols.clear();
  // Bounded by both the multiplicity and the stored symbols, so op_symbols can be shorter than
  // v.multiplicity.
  for (int i = 0; i < g.General_Multip && i < static_cast<int>(g.SymopSymb.size()); ++i)
    v.op_symbols.push_back(trim(g.SymopSymb[static_cast<std::size_t>(i)]));
}

// The standard record and a group in a new setting carry the same items.
template <class G>
Group_View view_of(const G& g) {
  Group_View v;
  fill_common(g, v);
  // The origin is put in by hand and copying starts at index 1, so entry 0 is {0,0,0} for every
  // group.
  v.lattice_points.push_back({0, 0, 0});
  for (int k = 1; k < g.Num_Lat && k < static_cast<int>(g.Latt_trans.size()); ++k)
    v.lattice_points.push_back(g.Latt_trans[static_cast<std::size_t>(k)]);
  return v;
}

// The built group in the setting of the field; the message of a refused
// setting (the group then stays standard).
std::string apply_setting(const CS::Space_Group_Type& built, std::string& setting_field, Group_View& out) {
  // Filled before any check, so each refusal below leaves the caller with the standard view.
  out = view_of(built);
  if (Standard_Setting(setting_field)) return {};
  const std::string packed = SU::Pack_String(setting_field);
  // The flag is global; without the reset an earlier error would be taken for a refusal of this
  // setting.
  SU::Init_Err_String();
  SU::Mat3 mat{};
  SU::Vec3 orig{};
  SU::Get_Transf(packed, mat, orig);
  if (SU::Err_String) return trim(SU::Err_String_Message);
  CS::Init_Err_Symm();
  CS::NS_Space_Group_Type ns;
  CS::Setting_Change_NonConv(mat, orig, built, ns);
  if (CS::Symm_Error_Flag) return trim(CS::Symm_Error_Text);
  out = view_of(ns);
  return {};
}

}  // namespace

// Tests and also edits: a blank field is overwritten with the standard text. " a, b, c ; 0,0,0 x"
// packs to "a,b,c;0,0,0x", whose first 11 characters match, so it is standard too.
bool Standard_Setting(std::string& setting_field) {
  if (trim(setting_field).empty()) setting_field = "a,b,c;0,0,0";
  return SU::Pack_String(setting_field).substr(0, 11) == "a,b,c;0,0,0";
}

std::string Go_Command(Calculator_State& st, const std::string& group_field, std::string& setting_field) {
  // The cut to 40 characters comes before the trim, so leading spaces use up part of the 40.
  const std::string symbol = trim(group_field.substr(0, std::min<std::size_t>(40, group_field.size())));
  if (symbol.empty()) return {};
  CS::Init_Err_Symm();
  CS::Space_Group_Type built;
  CS::Set_SpaceGroup(symbol, built);
  if (CS::Symm_Error_Flag) return trim(CS::Symm_Error_Text);
  Group_View v;
  std::string message = apply_setting(built, setting_field, v);
  // Reached even when the setting was refused; v then holds the standard view and message says
  // why.
  st.current = std::move(v);
  return message;
}

std::vector<std::string> Split_Generators(const std::string& text) {
  std::vector<std::string> gens;
  std::string rest = text.substr(0, std::min<std::size_t>(512, text.size()));
  // For a text of only spaces the search gives npos, which min turns into the full length, so
  // everything is erased.
  rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
  // Ten generators at most; text after the tenth is dropped.
  while (gens.size() < 10) {
    std::size_t p = rest.find(';');
    if (p != std::string::npos) {
      // A piece ended by a semicolon is cut to 60 characters but keeps its spaces, while the last
      // piece is trimmed first: "x; y ;z " gives "x", " y " and "z".
      gens.push_back(rest.substr(0, std::min<std::size_t>(p, 60)));
      rest = rest.substr(p + 1);
    } else {
      if (!trim(rest).empty()) gens.push_back(trim(rest).substr(0, 60));
      break;
    }
  }
  return gens;
}

std::string Generators_Command(Calculator_State& st, const std::string& generators_field, std::string& setting_field,
                               bool& information) {
  information = false;
  if (trim(generators_field).empty()) {
    information = true;
    return "You need introduce generators separed by \";\" !";
  }
  std::vector<std::string> gens = Split_Generators(generators_field);
  CS::Init_Err_Symm();
  CS::Space_Group_Type built;
  // The symbol is passed blank because "gen" has the group built from the list of generators.
  CS::Set_SpaceGroup(std::string(20, ' '), built, gens, static_cast<int>(gens.size()), "gen");
  if (CS::Symm_Error_Flag) return trim(CS::Symm_Error_Text);
  Group_View v;
  std::string message = apply_setting(built, setting_field, v);
  st.current = std::move(v);
  return message;
}

Panel Group_Information(const Group_View& g, int radio) {
  Panel p;
  int n = g.multiplicity;
  if (radio == 2) n = g.reduced_ops;
  // Leaves out the lattice centring but keeps the centre of symmetry: 24 reduced operators give
  // 48, or stay 24 when centred is 1.
  if (radio == 3) n = g.centred == 1 ? g.reduced_ops : 2 * g.reduced_ops;
  n = std::min(n, static_cast<int>(g.op_symbols.size()));
  // At least six rows: with n = 4, rows 5 and 6 are blank and disabled.
  for (int i = 0; i < std::max(n, 6); ++i) {
    if (i < n)
      p.rows.push_back({fortran_io::write_I(i + 1, 3), g.op_symbols[static_cast<std::size_t>(i)], true});
    else
      p.rows.push_back({" ", " ", false});
  }
  p.text = "Setting: " + g.setting + "\r\n\r\n";
  // Starts at 1 because entry 0 is the origin, not a centring vector.
  for (std::size_t k = 1; k < g.lattice_points.size(); ++k) {
    std::string frac;
    SU::Frac_Trans_2Dig(g.lattice_points[k], frac);
    std::string line = "   Lattice centring vector # " + fortran_io::write_I(static_cast<long long>(k), 3) + "   " +
                       trim(frac);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    p.text += line + "\r\n";
  }
  return p;
}

}  // namespace TELK_Symmetry_Calculator
