/*
 * Holds the bond-valence reference tables as shared global vectors that start empty and are filled
 * on demand from constant row arrays. The Set functions all go through fill and the Remove
 * functions through release, so a table they manage is either empty or complete. No locking is
 * done: building or removing a table must not overlap with its use in another thread.
 */
#include "lib/crystal/bond_valence/bond_valence_tables.h"

#include <algorithm>

#include "lib/crystal/bond_valence/bond_valence_tables_detail.h"

namespace TELK_Bond_Valence_Tables {

std::vector<Atomic_Prop_Type> Atomic_Prop_Table;
std::vector<BVEL_Par_Type> BVEL_Table;
std::vector<BVS_Par_Type> BVS_Table;
std::vector<SBVS_Par_Type> SBVS_Table;

const std::array<std::string, N_Anions> BV_Anions = {"O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2",
                                                     "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};
const std::array<float, N_Anions> BV_Anion_Radii = {1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
                                                    2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};
const std::string BVEL_Anion = "O-2 ";

namespace {

// Allocates only when not built; a built table keeps its storage.
template <class Row, std::size_t N>
void fill(std::vector<Row>& table, const std::array<Row, N>& rows) {
  if (table.size() != N) table.assign(rows.begin(), rows.end());
  else std::copy(rows.begin(), rows.end(), table.begin());
}

template <class Row>
void release(std::vector<Row>& table) {
  // After this, references into the table's rows are invalid; the next Set call builds it anew.
  std::vector<Row>().swap(table);
}

}  // namespace

void Set_Atomic_Prop_Table() { fill(Atomic_Prop_Table, detail::Atomic_Prop_Rows); }
void Set_BVEL_Table() { fill(BVEL_Table, detail::BVEL_Rows); }
void Set_BVS_Table() { fill(BVS_Table, detail::BVS_Rows); }
void Set_SBVS_Table() { fill(SBVS_Table, detail::SBVS_Rows); }
void Remove_Atomic_Prop_Table() { release(Atomic_Prop_Table); }
void Remove_BVEL_Table() { release(BVEL_Table); }
void Remove_BVS_Table() { release(BVS_Table); }
void Remove_SBVS_Table() { release(SBVS_Table); }

bool Equal_Key(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Missing trailing characters count as blanks, so "O-2" equals "O-2 ". Case and leading blanks
    // still matter.
    const char ca = i < a.size() ? a[i] : ' ';
    const char cb = i < b.size() ? b[i] : ' ';
    if (ca != cb) return false;
  }
  return true;
}

}  // namespace TELK_Bond_Valence_Tables
