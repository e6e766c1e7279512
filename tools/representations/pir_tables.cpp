// The index of the database by space group: the compact symbols in number
// order and the record range of each group.
#include "tools/representations/pir_database.h"

namespace TELK_Pir_Data {

// Group n stands at index n - 1, so the order is part of the data: P2_1/c is the 14th entry and
// group 14. pir_data_group_number compares these texts exactly with the output of
// pir_data_compact_symbol, so a symbol is written without blanks and with an underscore in its
// screw axes; another spelling of an entry would make its group unreachable by symbol.
const std::array<const char*, 230> sg_symbol_table = {
    "P1", "P-1", "P2", "P2_1", "C2", "Pm", "Pc", "Cm", "Cc", "P2/m",
    "P2_1/m", "C2/m", "P2/c", "P2_1/c", "C2/c", "P222", "P222_1", "P2_12_12", "P2_12_12_1", "C222_1",
    "C222", "F222", "I222", "I2_12_12_1", "Pmm2", "Pmc2_1", "Pcc2", "Pma2", "Pca2_1", "Pnc2",
    "Pmn2_1", "Pba2", "Pna2_1", "Pnn2", "Cmm2", "Cmc2_1", "Ccc2", "Amm2", "Abm2", "Ama2",
    "Aba2", "Fmm2", "Fdd2", "Imm2", "Iba2", "Ima2", "Pmmm", "Pnnn", "Pccm", "Pban",
    "Pmma", "Pnna", "Pmna", "Pcca", "Pbam", "Pccn", "Pbcm", "Pnnm", "Pmmn", "Pbcn",
    "Pbca", "Pnma", "Cmcm", "Cmca", "Cmmm", "Cccm", "Cmma", "Ccca", "Fmmm", "Fddd",
    "Immm", "Ibam", "Ibca", "Imma", "P4", "P4_1", "P4_2", "P4_3", "I4", "I4_1",
    "P-4", "I-4", "P4/m", "P4_2/m", "P4/n", "P4_2/n", "I4/m", "I4_1/a", "P422", "P42_12",
    "P4_122", "P4_12_12", "P4_222", "P4_22_12", "P4_322", "P4_32_12", "I422", "I4_122", "P4mm", "P4bm",
    "P4_2cm", "P4_2nm", "P4cc", "P4nc", "P4_2mc", "P4_2bc", "I4mm", "I4cm", "I4_1md", "I4_1cd",
    "P-42m", "P-42c", "P-42_1m", "P-42_1c", "P-4m2", "P-4c2", "P-4b2", "P-4n2", "I-4m2", "I-4c2",
    "I-42m", "I-42d", "P4/mmm", "P4/mcc", "P4/nbm", "P4/nnc", "P4/mbm", "P4/mnc", "P4/nmm", "P4/ncc",
    "P4_2/mmc", "P4_2/mcm", "P4_2/nbc", "P4_2/nnm", "P4_2/mbc", "P4_2/mnm", "P4_2/nmc", "P4_2/ncm", "I4/mmm", "I4/mcm",
    "I4_1/amd", "I4_1/acd", "P3", "P3_1", "P3_2", "R3", "P-3", "R-3", "P312", "P321",
    "P3_112", "P3_121", "P3_212", "P3_221", "R32", "P3m1", "P31m", "P3c1", "P31c", "R3m",
    "R3c", "P-31m", "P-31c", "P-3m1", "P-3c1", "R-3m", "R-3c", "P6", "P6_1", "P6_5",
    "P6_2", "P6_4", "P6_3", "P-6", "P6/m", "P6_3/m", "P622", "P6_122", "P6_522", "P6_222",
    "P6_422", "P6_322", "P6mm", "P6cc", "P6_3cm", "P6_3mc", "P-6m2", "P-6c2", "P-62m", "P-62c",
    "P6/mmm", "P6/mcc", "P6_3/mcm", "P6_3/mmc", "P23", "F23", "I23", "P2_13", "I2_13", "Pm-3",
    "Pn-3", "Fm-3", "Fd-3", "Im-3", "Pa-3", "Ia-3", "P432", "P4_232", "F432", "F4_132",
    "I432", "P4_332", "P4_132", "I4_132", "P-43m", "F-43m", "I-43m", "P-43n", "F-43c", "I-43d",
    "Pm-3m", "Pn-3n", "Pm-3n", "Pn-3m", "Fm-3m", "Fm-3c", "Fd-3m", "Fd-3c", "Im-3m", "Ia-3d",
};

namespace {

struct Range {
  // Both ends belong to the range: group 2 runs from record 10 to record 26, 17 records, and
  // record 27 opens group 3. Record numbers start at 1.
  int group, first, last;
};
// Only these ranges are known; the records of the other groups lie between
// record 271 and record 10075 in an order this build does not hold.
constexpr std::array<Range, 17> known_ranges = {{
    {1, 1, 9}, {2, 10, 26}, {3, 27, 53}, {4, 54, 76}, {5, 77, 92}, {6, 93, 117},
    {7, 118, 138}, {8, 139, 153}, {9, 154, 166}, {10, 167, 211}, {11, 212, 243}, {12, 244, 270},
    {226, 10076, 10122}, {227, 10123, 10164}, {228, 10165, 10200}, {229, 10201, 10258}, {230, 10259, 10294},
}};

}  // namespace

// False is returned for the groups without an entry, for example 100, and for numbers outside 1 to
// 230. In that case first and last are left as they were, so callers have to test the result
// before they loop from first to last inclusive.
bool sg_record_range(int n, int& first, int& last) {
  for (const Range& r : known_ranges)
    if (r.group == n) {
      // A group number occurs once in the table, so the first match settles the search.
      first = r.first;
      last = r.last;
      return true;
    }
  return false;
}

}  // namespace TELK_Pir_Data
