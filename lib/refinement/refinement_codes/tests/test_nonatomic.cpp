// Non-atomic parameters: codes, fix and vary rules with crystal-system
// constraints, and the gfix / gvary reader.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

// Builds a list in which no entry is refined: code and multiplier start at 0. NPar is set from the
// number of entries and has to agree with the size of Par.
RC::NonAtomic_Parameter_List_Type plist(const std::vector<std::pair<std::string, float>>& entries) {
  RC::NonAtomic_Parameter_List_Type l;
  l.NPar = static_cast<int>(entries.size());
  for (const auto& [name, value] : entries) l.Par.push_back({value, 0.0f, 0, 0.0f, name});
  return l;
}

// The tests address entries by position: 0 is the scale, 1-6 the cell of phase 1, 7-12 the cell of
// phase 2, 13-14 the background, 15-16 the extinction entries and 17-18 the two Up entries. A new
// entry anywhere but at the end shifts these. The cell of phase 1 has six different values, so
// that a constraint forced on it is visible.
RC::NonAtomic_Parameter_List_Type cell_list() {
  return plist({{"Scalef_01", 1.0f}, {"Cell-a_01", 5.0f}, {"Cell-b_01", 5.1f}, {"Cell-c_01", 5.2f},
                {"C-alpha_01", 89.0f}, {"C-beta_01", 91.0f}, {"C-gamma_01", 92.0f}, {"Cell-a_02", 7.0f},
                {"Cell-b_02", 7.0f}, {"Cell-c_02", 7.0f}, {"C-alpha_02", 90.0f}, {"C-beta_02", 90.0f},
                {"C-gamma_02", 90.0f}, {"bkg_1", 10.0f}, {"bkg_2", 11.0f}, {"BCExt1_01", 0.1f}, {"Ext11", 0.2f},
                {"Up", 0.01f}, {"Up_01", 0.02f}});
}

std::vector<int> codes(const RC::NonAtomic_Parameter_List_Type& l) {
  std::vector<int> v;
  for (const auto& p : l.Par) v.push_back(p.Code);
  return v;
}

using NonAtomic = ModuleTest;

TEST_F(NonAtomic, AddTieAndDeleteKeepTheListDense) {
  auto l = plist({{"Cell-a", 5.0f}, {"Cell-b", 5.0f}, {"Cell-c", 5.0f}, {"Zero", 0.1f}});
  // Cell-a opens parameter 1. The two calls with false make Cell-b and Cell-c share it, and the
  // call with true opens parameter 2 for Zero.
  RC::Add_NonAtomic_Refinable(1, 1, 9, 0.1f, 2, l);
  RC::Assign_NonAtomic_Code(2, false, 0, 0, 0, 0, l);
  RC::Assign_NonAtomic_Code(3, false, 0, 0, 0, 0, l);
  RC::Assign_NonAtomic_Code(4, true, 0, 1, 0, 0, l);
  EXPECT_EQ(codes(l), (std::vector<int>{1, 1, 1, 2}));
  EXPECT_EQ(RC::Refinable_Count, 2);
  EXPECT_EQ(name(1), "Cell-a");
  EXPECT_EQ(RC::Refinable_Owners[1], 4);
  RC::Refinable_Sigmas[1] = 0.5f;
  // Deleting a shared parameter clears the code of every entry tied to it, here all three cell
  // lengths, and moves Zero from 2 to 1.
  RC::Delete_NonAtomic_Refinable(1, l);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(l.Par[1].Multiplier, 0.0f);
  EXPECT_EQ(RC::Refinable_Count, 1);
  EXPECT_EQ(name(1), "Zero");
  EXPECT_EQ(RC::Refinable_Sigmas[0], 0.0f);  // the sigmas are not moved
  EXPECT_EQ(RC::Refinable_Sigmas[1], 0.5f);
}

TEST_F(NonAtomic, GroupsSelectByTheirRules) {
  struct Case {
    int code;
    std::string key;
    std::vector<int> want;
  };
  // Each want list holds the codes of the whole list in order, so an entry selected by mistake
  // fails the case too. Group 6 takes Ext11 but not BCExt1_01, group 3 takes Up but not Up_01, and
  // group 2 without a crystal system takes just the three lengths of phase 1.
  const std::vector<Case> cases = {
      {1, "gvar", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0}},
      {6, "gvar", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {3, "gvar", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {2, "gvar", {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The parameter count is shared state. Without a reset the numbering would go on from the
    // previous case, and the expected codes start at 1.
    SetUp();
    auto l = cell_list();
    RC::Set_NonAtomic_Refinement_Codes(c.code, c.key, "group", 0, 0, 0, 0, l, nullptr, 1);
    EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
    EXPECT_EQ(codes(l), c.want) << c.code;
  }
  SetUp();
  auto l = cell_list();
  // Code 8 varies every entry, so each code equals the entry's position plus one.
  RC::Set_NonAtomic_Refinement_Codes(8, "gvar", "all", 0, 0, 0, 0, l);
  EXPECT_EQ(RC::Refinable_Count, 19);
  // bkg_1 had parameter 14. Its removal moves bkg_2 from 15 to 14.
  RC::Set_NonAtomic_Refinement_Codes(1, "gfix", "bkg", 0, 0, 0, 0, l);
  EXPECT_EQ(l.Par[13].Code, 0);
  EXPECT_EQ(l.Par[14].Code, 14);
  // Unlike varying group 6, fixing it by this name reaches BCExt1_01 as well, which brings the
  // count from 18 to 16.
  RC::Set_NonAtomic_Refinement_Codes(6, "gfix", "extinct", 0, 0, 0, 0, l);
  EXPECT_EQ(l.Par[15].Code, 0);
  EXPECT_EQ(l.Par[16].Code, 0);
  EXPECT_EQ(RC::Refinable_Count, 16);
  RC::Set_NonAtomic_Refinement_Codes(9, "gvar", "odd", 0, 0, 0, 0, l);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Incompatible information for this Non-atomic parameter odd");
  RC::Set_NonAtomic_Refinement_Codes(0, "gvar", "  ", 0, 0, 0, 0, l);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "No name for a parameter to be refined");
}

TEST_F(NonAtomic, CrystalSystemsConstrainTheCell) {
  struct Case {
    std::string system;
    int added;
    std::vector<float> values;  // a b c alpha beta gamma of phase 1
  };
  // Each row gives the number of parameters added and the cell after the call, since a vary also
  // overwrites values that the system fixes. Trigonal, for example, copies a into b, sets the
  // angles to 90, 90 and 120, and refines just a and c. Monoclinic frees an angle if the setting
  // follows the word, as in c1; without it the three lengths are refined and the angles keep their
  // values.
  const std::vector<Case> cases = {
      {"Triclinic P", 6, {5.0f, 5.1f, 5.2f, 89.0f, 91.0f, 92.0f}},
      {"Monoclinic c1", 4, {5.0f, 5.1f, 5.2f, 90.0f, 90.0f, 92.0f}},
      {"Monoclinic ", 3, {5.0f, 5.1f, 5.2f, 89.0f, 91.0f, 92.0f}},
      {"Orthorhombic x", 3, {5.0f, 5.1f, 5.2f, 90.0f, 90.0f, 90.0f}},
      {"Trigonal R", 2, {5.0f, 5.0f, 5.2f, 90.0f, 90.0f, 120.0f}},
      {"Cubic F", 1, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}},
  };
  for (const Case& c : cases) {
    SetUp();
    auto l = cell_list();
    RC::Set_NonAtomic_Refinement_Codes(2, "gvar", "cell", 0, 0, 0, 0, l, &c.system, 1);
    EXPECT_FALSE(RC::Err_RefCodes) << c.system << RC::Err_RefCodes_Mess;
    EXPECT_EQ(RC::Refinable_Count, c.added) << c.system;
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(l.Par[static_cast<std::size_t>(1 + k)].Value, c.values[static_cast<std::size_t>(k)]) << c.system;
  }
  // A second vary adds nothing; a triclinic cell made cubic loses the angles
  // and the own parameters of b and c.
  SetUp();
  auto l = cell_list();
  const std::string tri = "Triclinic P", cub = "Cubic F";
  RC::Set_NonAtomic_Refinement_Codes(2, "gvar", "cell", 0, 0, 0, 0, l, &tri, 1);
  RC::Set_NonAtomic_Refinement_Codes(2, "gvar", "cell", 0, 0, 0, 0, l, &tri, 1);
  EXPECT_EQ(RC::Refinable_Count, 6);
  // Of the six parameters, b and c lose theirs to a and the three angles are deleted, which leaves
  // one.
  RC::Set_NonAtomic_Refinement_Codes(2, "gvar", "cell", 0, 0, 0, 0, l, &cub, 1);
  EXPECT_EQ(RC::Refinable_Count, 1);
  const std::vector<int> cs = codes(l);
  EXPECT_EQ((std::vector<int>(cs.begin() + 1, cs.begin() + 7)), (std::vector<int>{1, 1, 1, 0, 0, 0}));
  // No six cell entries.
  auto short_list = plist({{"Cell-a", 1}, {"Cell-b", 1}});
  RC::Set_NonAtomic_Refinement_Codes(2, "gvar", "cell", 0, 0, 0, 0, short_list, &cub);
  EXPECT_TRUE(RC::Err_RefCodes);
}

TEST_F(NonAtomic, FieldsStartAtWholeNames) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  // Numbers stay with the name ahead of them. Strain inside LStrain must not open a field, and
  // text without a whole known name comes back as a single field.
  const std::vector<Case> cases = {
      {"Scalef Cell-a", {"Scalef", "Cell-a"}},
      {"Cell-a 0.0 10.0 0.1 1", {"Cell-a 0.0 10.0 0.1 1"}},
      {"Scalef Gsize", {"Scalef", "Gsize"}},
      {"LStrain Strain", {"LStrain", "Strain"}},
      {"cell scalefs", {"cell scalefs"}},
  };
  for (const Case& c : cases) {
    int n = 0;
    std::vector<std::string> f;
    RC::Split_NonAtomic_Fields(c.text, n, f);
    EXPECT_EQ(f, c.fields) << c.text;
  }
}

TEST_F(NonAtomic, GlobalLinesVaryAndFixTheirBlock) {
  auto l = cell_list();
  const std::string cubic = "Cubic F";
  const auto text = lines({"! gvary all", "gvary cell", "GVARY Scalef 0.0 10.0 0.1 1 ! scale", "gfixe Scalef",
                           "gvary Up", "gvary"});
  RC::Read_Global_Refinement_Codes(text, 1, 5, l, &cubic, 1);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(l.Par[1].Code, 1);
  EXPECT_EQ(l.Par[2].Code, 1);
  EXPECT_EQ(l.Par[3].Code, 1);
  // Scalef keeps its code, so the gfixe line has not fixed it.
  EXPECT_EQ(l.Par[0].Code, 2);
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[1][1], 10.0f);
  EXPECT_EQ(RC::Refinable_Conditions[1], 1);
  EXPECT_EQ(l.Par[18].Code, 3);  // Up_01: the block number is added to the name
  EXPECT_EQ(l.Par[17].Code, 0);
  RC::Read_Global_Refinement_Codes(text, 6, 6, l, &cubic, 1);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "No name for a parameter to be refined");
  RC::Read_Global_Refinement_Codes(lines({"gvary Zero"}), 1, 1, l, nullptr, 1);
  EXPECT_EQ(RC::Err_RefCodes_Mess, " NonAtomic label not found for Zero");
  RC::Read_Global_Refinement_Codes(lines({"gvary 1 2 3 4 5"}), 1, 1, l);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Maximum of 4 numbers in 1 2 3 4 5");
}

}  // namespace
}  // namespace rc_test
