// The generated rows of the bond-valence tables (bond_valence_tables_data.cpp).
#pragma once

#include "lib/crystal/bond_valence/bond_valence_tables.h"

namespace TELK_Bond_Valence_Tables::detail {

extern const std::array<Atomic_Prop_Type, N_Atomic_Prop> Atomic_Prop_Rows;
extern const std::array<BVEL_Par_Type, N_BVEL> BVEL_Rows;
extern const std::array<BVS_Par_Type, N_BVS> BVS_Rows;
extern const std::array<SBVS_Par_Type, N_SBVS> SBVS_Rows;

}  // namespace TELK_Bond_Valence_Tables::detail
