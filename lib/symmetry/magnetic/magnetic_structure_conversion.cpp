// Magnetic space groups as magnetic structure records and back.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace TELK_Magnetic_Symmetry {

namespace cs = TELK_Crystallographic_Symmetry;
namespace su = TELK_String_Utilities;

namespace {

// Turns a magnetic group into a structure record with the null propagation vector, and such a
// record back into a group. Both results hold one full operator list with one magnetic operator
// each, so neither needs expanding again; on the way back the centre and the centring are
// multiplied out first. Each direction clears the error state and its output at entry, and
// failures pass through this function, which cuts the message to 150 characters.
void fail(const std::string& m) {
  Err_MagSym = true;
  Err_MagSym_Mess = m.substr(0, 150);
}

bool parent_given(const Magnetic_Space_Group_Type& g) {
  if (g.Parent_num < 1 && text::strip(g.Parent_spg).empty()) return false;
  if (text::strip(g.trn_from_parent).empty()) return false;
  // The flag is shared by the string utilities. It is cleared before the trial reading so that an
  // older error does not count, and afterwards so that a failed trial leaves no trace.
  su::Err_String = false;
  su::Mat3 m{};
  Vec3 v{};
  su::Get_Transf(g.trn_from_parent, m, v);
  const bool ok = !su::Err_String;
  su::Err_String = false;
  return ok;
}

// "mx,-my,mz" of a moment rotation.
std::string moment_text(const IMat3& r) {
  std::string xyz;
  cs::Get_SymSymbI(r, Vec3{}, xyz);
  std::string m;
  for (char c : text::rtrim(xyz)) {
    if (c == 'x' || c == 'y' || c == 'z') m += 'm';
    m += c;
  }
  return m;
}

}  // namespace

void Magnetic_Structure_From_Group(const Magnetic_Space_Group_Type& MGp, const std::string& Mode,
                                   Magnetic_Structure_Type& MS) {
  Init_Err_MagSym();
  MS = Magnetic_Structure_Type{};
  Init_Magnetic_Structure(MS);
  // Two letters decide, in either case: "MC" and "mcell" select the same mode.
  const std::string mode = text::lower(Mode.substr(0, 2));
  if (mode == "mc" && !MGp.M_cell) {
    fail(" The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
    return;
  }
  if (mode == "cc" && !parent_given(MGp)) {
    fail(" This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
    return;
  }
  if (mode != "mc" && mode != "cc") return;
  // The text is cut to the 31 characters of Model_Name and ends as "Using the crystal cell and
  // k-ve".
  MS.Model_Name = mode == "mc" ? "Using the magnetic cell" : std::string("Using the crystal cell and k-vectors ").substr(0, 31);
  MS.Coef_Frame = "Crystal_Frame";
  MS.BNS_num = MGp.BNS_num;
  MS.OG_num = MGp.OG_num;
  MS.BNS_symb = MGp.BNS_symb;
  MS.OG_symb = MGp.OG_symb;
  MS.MagType = MGp.MagType;
  MS.Parent_num = MGp.Parent_num;
  MS.Parent_spg = MGp.Parent_spg;
  const std::string parent = text::ltrim(MGp.Parent_spg);
  // In mode "cc" the lattice letter is the first letter of the parent symbol, so " I 4/m" gives
  // "I".
  MS.Lattice = mode == "mc" || parent.empty() ? "P" : parent.substr(0, 1);
  MS.N_irreps = 0;
  // The operator list already contains the copies by centre and centring. Centred = 2 or a larger
  // Num_Lat would make Magnetic_Group_From_Structure add them a second time.
  MS.N_MSym = MS.Centred = MS.MCentred = MS.N_kv = MS.Num_Lat = 1;
  // Multip is held to what both lists contain, so a short list shortens the record instead of
  // being read past its end.
  const int n = std::clamp(MGp.Multip, 0, static_cast<int>(std::min(MGp.SymopSymb.size(), MGp.MSymOp.size())));
  MS.NumOps = MS.Multip = n;
  MS.SymopSymb.assign(MGp.SymopSymb.begin(), MGp.SymopSymb.begin() + n);
  // With too few matrices SymOp stays empty; Magnetic_Group_From_Structure refuses such a record.
  if (MGp.SymOp.size() >= static_cast<std::size_t>(n)) MS.SymOp.assign(MGp.SymOp.begin(), MGp.SymOp.begin() + n);
  MS.MSymOp.resize(n);
  MS.MSymopSymb.resize(n);
  for (int i = 0; i < n; ++i) {
    MS.MSymOp[i] = {MGp.MSymOp[i]};
    std::string t = i < static_cast<int>(MGp.MSymopSymb.size()) ? MGp.MSymopSymb[i] : std::string();
    // The m becomes a blank for Pack_String to close up, so "mx,-my,mz" turns into "u,-v,w, 0.0".
    // Texts not written in mx,my,mz are kept as they are.
    if (MGp.MxMyMz) {
      for (char& c : t) {
        if (c == 'm') c = ' ';
        if (c == 'x') c = 'u';
        if (c == 'y') c = 'v';
        if (c == 'z') c = 'w';
      }
      t = su::Pack_String(t) + ", 0.0";
    }
    MS.MSymopSymb[i] = {t};
  }
}

void Magnetic_Group_From_Structure(const Magnetic_Structure_Type& MS, Magnetic_Space_Group_Type& MGp) {
  Init_Err_MagSym();
  MGp = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(MGp);
  for (int k = 0; k < std::min(MS.N_kv, Max_Prop_Vectors); ++k)
    for (float v : MS.Kv[k])
      if (std::fabs(v) > 1e-5f) {
        fail("Magnetic_Group_From_Structure: only a structure with the null propagation vector is a magnetic space group");
        return;
      }
  const int nops = MS.NumOps;
  if (nops < 1 || MS.N_MSym < 1 || MS.N_irreps > 0 || MS.SymOp.size() < static_cast<std::size_t>(nops) ||
      MS.MSymOp.size() < static_cast<std::size_t>(nops) ||
      std::any_of(MS.MSymOp.begin(), MS.MSymOp.begin() + nops, [](const auto& m) { return m.empty(); })) {
    fail("Magnetic_Group_From_Structure: the structure holds no operators with magnetic operators");
    return;
  }
  // The reduced list, the centred copies, then the centring translations.
  std::vector<Sym_Oper_Type> ops(MS.SymOp.begin(), MS.SymOp.begin() + nops);
  std::vector<MSym_Oper_Type> mops;
  for (int i = 0; i < nops; ++i) mops.push_back(MS.MSymOp[i][0]);
  if (MS.Centred == 2) {
    for (int i = 0; i < nops; ++i) {
      Sym_Oper_Type c = ops[i];
      for (auto& row : c.Rot)
        for (int& v : row) v = -v;
      for (float& t : c.Tr) t = -t;
      MSym_Oper_Type m = mops[i];
      // Inversion leaves an axial vector unchanged, so with MCentred = 2 the moment matrix stays.
      // Otherwise the centre also reverses the moments.
      if (MS.MCentred != 2)
        for (auto& row : m.Rot)
          for (int& v : row) v = -v;
      ops.push_back(c);
      mops.push_back(m);
    }
  }
  const int nred = static_cast<int>(ops.size());
  // Starts at 1 because the list as it stands answers for the null translation, and stops at 4,
  // the room in Latt_trans. Four operators with Centred = 2 and Num_Lat = 2 grow to 8 and then 16.
  for (int l = 1; l < std::clamp(MS.Num_Lat, 1, 4); ++l)
    for (int i = 0; i < nred; ++i) {
      Sym_Oper_Type c = ops[i];
      for (int j = 0; j < 3; ++j) c.Tr[j] += MS.Latt_trans[l][j];
      ops.push_back(c);
      mops.push_back(mops[i]);
    }
  const int n = static_cast<int>(ops.size());
  MGp.BNS_num = MS.BNS_num;
  MGp.OG_num = MS.OG_num;
  MGp.BNS_symb = MS.BNS_symb;
  MGp.OG_symb = MS.OG_symb;
  MGp.MagType = MS.MagType;
  MGp.Parent_num = MS.Parent_num;
  MGp.Parent_spg = MS.Parent_spg;
  // Lets Magnetic_Structure_From_Group accept the result in mode "mc"; MxMyMz matches the form
  // that moment_text writes.
  MGp.M_cell = true;
  MGp.MxMyMz = true;
  MGp.Num_Lat = 1;
  MGp.Latt_trans.assign(1, Vec3{});
  MGp.Centred = 1;
  MGp.NumOps = MGp.Multip = n;
  MGp.SymOp = ops;
  MGp.MSymOp = mops;
  MGp.SymopSymb.resize(n);
  MGp.MSymopSymb.resize(n);
  for (int i = 0; i < n; ++i) {
    // Brings translations into the cell, -0.25 to 0.75 and 1.5 to 0.5, before the symbol is
    // written from them.
    for (float& t : MGp.SymOp[i].Tr) t -= std::floor(t);
    cs::Get_SymSymbI(MGp.SymOp[i].Rot, MGp.SymOp[i].Tr, MGp.SymopSymb[i]);
    MGp.MSymopSymb[i] = moment_text(mops[i].Rot);
  }
}

}  // namespace TELK_Magnetic_Symmetry
