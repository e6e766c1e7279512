// Translationengleiche subgroups of a space group and its multiplication table.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/sg_settings_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

// Operators without the centring translations: the reduced set and, for a
// centrosymmetric group, its inversion partners.
int block_size(const Space_Group_Type& g) { return g.Centred == 1 ? g.Num_Ops : 2 * g.Num_Ops; }

}  // namespace

// Finds subgroups by closing small generator lists, each made of all centring translations plus
// none, one or two further operators, and keeps a result when no earlier record equals it. For a
// centrosymmetric group, every list that gave something new is tried again with the inversion
// added. Results fill SubG from the front, nsg counts them, and the search stops when the span is
// full. The multiplication table is independent of this search and works on operators rather than
// texts.
void Get_T_Subgroups(const Space_Group_Type& SpG, std::span<Space_Group_Type> SubG, int& nsg,
                     TELK_Math_General::Matrix<int>* Point) {
  for (Space_Group_Type& s : SubG) s = Space_Group_Type{};
  nsg = 0;
  const int nops = static_cast<int>(SpG.SymopSymb.size());
  // Operators stand in blocks of m, one block per lattice vector, so the first entry of block L is
  // the pure translation: with m = 8, the second vector is at index 8.
  const int m = std::min(block_size(SpG), nops);
  const std::size_t cap = SubG.size();

  std::vector<std::string> gen;
  for (int L = 2; L <= SpG.Num_Lat; ++L) {
    const int k = m * (L - 1);  // 0-based index of the pure centring translation L
    if (k >= 0 && k < nops) gen.push_back(detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(k)]));
  }
  const std::size_t ncent = gen.size();
  const bool centro = SpG.Centred != 1 && SpG.Num_Ops < nops;
  const std::string inversion = centro ? detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(SpG.Num_Ops)]) : "";

  // Builds the group of the list into the next free record; true when new.
  auto try_list = [&](const std::vector<std::string>& list) {
    // The candidate is built directly in the first free slot. nsg rises only once it proves new,
    // so a rejected record is wiped and its slot used again.
    if (static_cast<std::size_t>(nsg) >= cap) return false;
    Space_Group_Type& rec = SubG[static_cast<std::size_t>(nsg)];
    rec = Space_Group_Type{};
    Set_SpaceGroup("", rec, list, static_cast<int>(list.size()), "gen");
    for (int s = 0; s < nsg; ++s)
      if (Spgr_Equal(rec, SubG[static_cast<std::size_t>(s)])) {
        rec = Space_Group_Type{};
        return false;
      }
    // The base constructor names no group built from generators: the
    // subgroup takes its number and symbols from its derived Hall symbol.
    if (!detail::derive_generator_symbols) Get_HallSymb_from_Gener(rec);
    ++nsg;
    return true;
  };
  auto candidate = [&](std::vector<std::string> list) {
    if (static_cast<std::size_t>(nsg) >= cap) return;
    // The inversion is tried only after a list that gave a new group; a duplicate list ends here.
    if (!try_list(list) || !centro) return;
    list.push_back(inversion);
    try_list(list);
  };

  candidate(gen);
  // One extra operator per list. The first operator is left out, and m already covers the
  // inversion partners of a centrosymmetric group.
  for (int j = 2; j <= m && static_cast<std::size_t>(nsg) < cap; ++j) {
    std::vector<std::string> list = gen;
    list.push_back(detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(j - 1)]));
    candidate(list);
  }
  // Pairs with j < k, so each pair is tried once.
  for (int j = 2; j <= m - 1 && static_cast<std::size_t>(nsg) < cap; ++j)
    for (int k = j + 1; k <= m && static_cast<std::size_t>(nsg) < cap; ++k) {
      std::vector<std::string> list(gen.begin(), gen.begin() + static_cast<std::ptrdiff_t>(ncent));
      list.push_back(detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(j - 1)]));
      list.push_back(detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(k - 1)]));
      candidate(list);
    }

  if (Point) {
    const int nrows = std::max(SpG.General_Multip, 0);
    // One row per operator of the group and one column per slot of SubG, including unused slots,
    // which stay 0.
    Point->assign(nrows, static_cast<int>(cap), 0);
    for (int s = 0; s < nsg; ++s) {
      const Space_Group_Type& sub = SubG[static_cast<std::size_t>(s)];
      std::vector<std::string> texts;
      for (const std::string& t : sub.SymopSymb) texts.push_back(detail::rtrim(t));
      for (int k = 0; k < nrows && k < nops; ++k) {
        const std::string t = detail::rtrim(SpG.SymopSymb[static_cast<std::size_t>(k)]);
        // Membership is decided by identical text, so the same operator with another lattice
        // translation does not count.
        if (std::find(texts.begin(), texts.end(), t) != texts.end()) (*Point)(k, s) = 1;
      }
    }
  }
}

// Entry (j, i) is the 1-based number of the operator equal to operator j times operator i. The
// short table works on one block modulo the group's lattice letter; the complete one takes all
// operators with letter "P", so that centred copies stay distinct.
void Set_Spg_Mult_Table(const Space_Group_Type& SpG, TELK_Math_General::Matrix<int>& Table, bool Complete) {
  std::string letter = SpG.Lattice_Letter;
  int n = block_size(SpG);
  if (Complete) {
    letter = "P";
    n = SpG.General_Multip;
  }
  n = std::min(n, static_cast<int>(SpG.SymOp.size()));
  Table.assign(std::max(n, 0), std::max(n, 0), 0);
  if (n < 1) return;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const Sym_Oper_Type p =
          Product_Symop(SpG.SymOp[static_cast<std::size_t>(j)], SpG.SymOp[static_cast<std::size_t>(i)]);
      int found = 0;
      for (int k = 0; k < n && found == 0; ++k)
        if (Equiv_Symop(p, SpG.SymOp[static_cast<std::size_t>(k)], letter)) found = k + 1;
      // On a product missing from the list the error is set and the table is left partly filled,
      // with 0 in the entries not reached.
      if (found == 0) {
        detail::set_error(" Problems constructing the multiplication Table of the space group: " +
                          detail::rtrim(SpG.HM_Symbol));
        return;
      }
      Table(j, i) = found;
    }
}

}  // namespace TELK_Crystallographic_Symmetry
