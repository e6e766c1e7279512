// Fix, vary and EQUAL lines on magnetic atoms and domain populations.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

// Four atoms and two domains with chirality, so there are four domain populations. A test passes
// text lines to read and then checks the codes written into m and d against the shared tables in
// RC (count, names, bounds, owners). Codes are parameter numbers from 1, and 0 means that the
// value is not refined, while the Refinable tables are indexed from 0.
class MagneticCodes : public ModuleTest {
 protected:
  RC::MAtom_List_Type m;
  RC::Magnetic_Domain_Set_Type d;
  void SetUp() override {
    ModuleTest::SetUp();
    m.Natoms = 4;
    m.Atoms.resize(4);
    const std::array<std::string, 4> labels = {"Fe1", "Fe2", "Fe1long", "Fe3"};
    for (std::size_t i = 0; i < 4; ++i) {
      m.Atoms[i].Label = labels[i];
      m.Atoms[i].Num_K = 1;
      m.Atoms[i].Fourier_Re[0] = {1.0f + static_cast<float>(i), 2.0f, 3.0f};
      m.Atoms[i].Fourier_Re_Spher[0] = {4.0f, 50.0f, 60.0f};
    }
    // Fe2 gets a second propagation vector whose coefficients are not filled in. A vary line that
    // picks the last vector therefore shows up as a value of 0 and a code in set index 1, not 0.
    m.Atoms[1].Num_K = 2;
    d.N_Domains = 2;
    d.Chirality = true;
    d.Population[0] = {0.5f, 0.1f};
    d.Population[1] = {0.3f, 0.1f};
    // Labels follow the population indices: magdom01 is [0][0], magdom02 is [0][1], magdom03 is
    // [1][0] and magdom04 is [1][1].
    d.Domain_Label[0] = {"magdom01", "magdom02"};
    d.Domain_Label[1] = {"magdom03", "magdom04"};
  }
  // Reads the whole text as one file. Codes and counts from earlier calls stay in force, so
  // successive reads within a test build on each other, but an error left by an earlier read does
  // not carry over into a good one.
  void read(const std::vector<std::string>& text) {
    const auto l = lines(text);
    RC::Read_Magnetic_Refinement_Codes_File(l, 1, l.nlines, m, d);
  }
};

TEST_F(MagneticCodes, NamesOptionsAndTheLastPropagationVector) {
  // Rx_Fe1 becomes 1 and Rphi_Fe2 becomes 2. The rxyz line numbers just the two components of Fe1
  // that had no code, as 3 and 4. The last two lines add no parameter, so the count stays at 4.
  read({" vary Rx_Fe1 Rphi_fe2", "vary rxyz Fe1 -5 5 0.1 2", "vary Rm_Fe1", "variable ixyz Fe1"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Refinable_Count, 4);
  EXPECT_EQ(name(1), "Rx_Fe1");
  EXPECT_EQ(name(2), "Rphi_Fe2");
  EXPECT_FLOAT_EQ(RC::Refinable_Values[1], 0.0f);  // set 2 of Fe2 holds nothing yet
  EXPECT_EQ(m.Atoms[1].Fourier_Re_Code[1][1], 2);
  EXPECT_EQ(m.Atoms[1].Fourier_Re_Code[0][1], 0);
  EXPECT_EQ(m.Atoms[0].Fourier_Re_Code[0], (RC::IVec3{1, 3, 4}));
  // Parameter 3 sits at index 2. Of the four numbers on the rxyz line, the first two are its
  // bounds and the fourth is its condition.
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[2][0], -5.0f);
  EXPECT_EQ(RC::Refinable_Conditions[3], 2);
  EXPECT_EQ(RC::Refinable_Owners[3], 1);
}

TEST_F(MagneticCodes, BasisCoefficientsTenToTwelveNameNoParameter) {
  read({"vary C9_Fe1 C1_Fe1"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(m.Atoms[0].Basis_Coef_Code[0][8], 1);
  EXPECT_EQ(name(1), "C9_Fe1");
  struct Case {
    std::string line, message;
  };
  // An empty message means that the line must pass without an error. The cases run on the two
  // parameters varied above, and none of them may change that count.
  const std::vector<Case> cases = {
      {"vary C10_Fe1", "Option Not defined by this type of variables"},
      {"vary C12_Fe1", "Option Not defined by this type of variables"},
      {"fix C10_Fe1", "Option not defined for this type of variable "},
      {"fix C11_Fe1", ""},
      {"fix C12_Fe1", ""},
      {"equal C10_Fe1 C9_Fe2", "Incompatible Code-name for parameter name: C10_Fe1"},
  };
  for (const Case& c : cases) {
    read({c.line});
    EXPECT_EQ(RC::Err_RefCodes, !c.message.empty()) << c.line;
    EXPECT_EQ(RC::Err_RefCodes_Mess, c.message) << c.line;
  }
  EXPECT_EQ(m.Atoms[0].Basis_Coef_Code[0][9], 0);
  EXPECT_EQ(m.Atoms[0].Basis_Coef_Code[0][11], 0);
  EXPECT_EQ(RC::Refinable_Count, 2);
  // A later C10_ to C12_ is counted and ties nothing; C9_ ties.
  read({"equal C9_Fe1 C11_Fe2 C9_Fe2"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Constraint_Count, 2);
  EXPECT_EQ(m.Atoms[1].Basis_Coef_Code[0][10], 0);
  EXPECT_EQ(m.Atoms[1].Basis_Coef_Code[0][8], 1);
}

TEST_F(MagneticCodes, FixAndEqualRenumber) {
  read({"vary mxyz Fe1 Fe2"});  // Fe1 1-6, Fe2 7-12
  ASSERT_EQ(RC::Refinable_Count, 12);
  // Deleting parameters 1 to 6 moves those of Fe2 down from 7-12 to 1-6, so that the numbering
  // stays without gaps.
  read({"fix mxyz Fe1"});
  EXPECT_EQ(RC::Refinable_Count, 6);
  EXPECT_EQ(m.Atoms[1].Fourier_Re_Code[1][0], 1);
  // The vary lines give Rx_Fe3 7, Ry_Fe3 8 and Rx_Fe1 9. Tying both Fe3 components to Rx_Fe1 drops
  // 7 and 8, and the master moves from 9 to 7. A number applies to the name before it, and a
  // dependent without one gets multiplier 1.
  read({"vary Rx_Fe3 Ry_Fe3", "vary Rx_Fe1", "equal Rx_Fe1 Rx_Fe3 0.5 Ry_Fe3 Rx_Fe1"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Refinable_Count, 7);
  EXPECT_EQ(m.Atoms[0].Fourier_Re_Code[0][0], 7);
  EXPECT_EQ(m.Atoms[3].Fourier_Re_Code[0], (RC::IVec3{7, 7, 0}));
  EXPECT_FLOAT_EQ(m.Atoms[3].Fourier_Re_Multiplier[0][0], 0.5f);
  EXPECT_FLOAT_EQ(m.Atoms[3].Fourier_Re_Multiplier[0][1], 1.0f);
  EXPECT_EQ(name(7), "Rx_Fe1");
  // All three names after the master are counted, including the master's own name when it is
  // repeated.
  EXPECT_EQ(RC::Constraint_Count, 3);
}

TEST_F(MagneticCodes, Errors) {
  // No case leaves a refined parameter behind. That is why the last one fails: an EQUAL master
  // must already have a code.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"vary X_Fe1", "Code-name not found for X_Fe1"},
      {"vary Rx_Fe1long", " Atom label not found for Rx_Fe1long"},
      {"vary 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
      {"vary Fe1", "Option not defined"},
      {"equal Rx_Fe1", "EQUAL keyword needs two labels: Rx_Fe1"},
      {"equal Rx_Fe1 Rx_Fe2", "No refinable parameter was selected for Rx_Fe1"},
  };
  for (const auto& [line, message] : cases) {
    read({line});
    EXPECT_EQ(RC::Err_RefCodes_Mess, message) << line;
  }
  // The dependent lacks the master's propagation vector.
  read({"vary Rx_Fe2", "equal Rx_Fe2 Rx_Fe1"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Not enough propagation vectors for Rx_Fe1");
  m.Atoms[0].Num_K = 13;
  read({"vary Rx_Fe1"});
  EXPECT_TRUE(RC::Err_RefCodes);
}

TEST_F(MagneticCodes, DomainPopulations) {
  // Without a label, magd varies every population, domain by domain.
  read({"vary magd"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Refinable_Count, 4);
  EXPECT_EQ(d.Population_Code[0], (std::array<int, 2>{1, 2}));
  EXPECT_EQ(d.Population_Code[1], (std::array<int, 2>{3, 4}));
  EXPECT_EQ(name(3), "magdom03");
  // Fixing magdom02 removes parameter 2, so magdom03 and magdom04 drop to 2 and 3. Varying it
  // again does not restore its old place: it is appended as 4.
  read({"fix magd magdom02", "vary magd magdom02"});
  EXPECT_EQ(d.Population_Code[1], (std::array<int, 2>{2, 3}));
  EXPECT_EQ(d.Population_Code[0][1], 4);
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[3][1], 1.0f);
  EXPECT_EQ(RC::Refinable_Conditions[3], 1);
  // After a magd piece EQUAL lines go to the domains.
  read({"vary magd magdom01", "equal magdom01 magdom03 -1 magdom01"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // magdom03 gives up its own parameter 2 and takes 1, which brings the count from 4 to 3. Listing
  // the master among its own dependents leaves its code as it was.
  EXPECT_EQ(d.Population_Code[1][0], 1);
  EXPECT_FLOAT_EQ(d.Population_Mult[1][0], -1.0f);
  EXPECT_EQ(d.Population_Code[0][0], 1);
  EXPECT_EQ(RC::Refinable_Count, 3);
  // A master that names no population fixes its dependents, without a message.
  read({"vary magd", "equal magdom99 magdom01 magdom04 0.5"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(d.Population_Code[0][0], 0);
  EXPECT_FLOAT_EQ(d.Population_Mult[0][0], 0.0f);
  EXPECT_EQ(d.Population_Code[1][1], 0);
  EXPECT_FLOAT_EQ(d.Population_Mult[1][1], 0.5f);
  // Parameter 1 (magdom01, and magdom03 tied to it) and then magdom04's are gone.
  EXPECT_EQ(d.Population_Code[1][0], 0);
  // Before this read magdom01 and magdom03 had code 1, magdom04 had 2 and magdom02 had 3. Each
  // deletion shifts the rest down, so magdom02 goes from 3 to 2 to 1.
  EXPECT_EQ(d.Population_Code[0][1], 1);
  EXPECT_EQ(RC::Refinable_Count, 1);
  // An unknown label is an error when it stands as a dependent, unlike in the master's place
  // above.
  read({"vary magd", "equal magdom01 magdom99"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Domain label not found for magdom99");
  // The third argument is the domain number, and 3 is beyond the two domains of the fixture.
  RC::Fix_Vary_Domain_Population(4, "var", 3, 1, 0, 0, 0, 0, d);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Number of domains no defined");
  RC::Fix_Vary_Domain_Population(2, "var", 1, 1, 0, 0, 0, 0, d);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Option not defined");
  // Option 1 names no population and is no error: nothing changes.
  const int before = RC::Refinable_Count;
  for (const char* mode : {"var", "fix"}) {
    RC::Fix_Vary_Domain_Population(1, mode, 1, 1, 0, 0, 0, 0, d);
    EXPECT_FALSE(RC::Err_RefCodes) << mode << ": " << RC::Err_RefCodes_Mess;
    EXPECT_EQ(RC::Refinable_Count, before);
  }
  // With chirality off, asking for the second population of domain 1 must fail.
  d.Chirality = false;
  RC::Fix_Vary_Domain_Population(4, "var", 1, 2, 0, 0, 0, 0, d);
  EXPECT_TRUE(RC::Err_RefCodes);
}

TEST_F(MagneticCodes, TextAheadOfAllFourOptionWordsIsDropped) {
  read({"vary Rx_Fe3 rxyz Fe1 ixyz Fe1 mxyz Fe2 magd magdom01"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(m.Atoms[3].Fourier_Re_Code[0][0], 0);
  // The terms are rxyz Fe1 (1-3), ixyz Fe1 (4-6), mxyz Fe2 (7-12) and magdom01 (13).
  EXPECT_EQ(RC::Refinable_Count, 3 + 3 + 6 + 1);
  EXPECT_EQ(name(1), "Rx_Fe1");
  EXPECT_EQ(d.Population_Code[0][0], 13);
  // With fewer than four, it is a piece of its own, read first.
  read({"vary Rx_Fe3 rxyz Fe1 magd magdom02"});
  // 14 is the first free number after the 13 above, since rxyz Fe1 is already varied and adds
  // nothing.
  EXPECT_EQ(m.Atoms[3].Fourier_Re_Code[0][0], 14);
}

TEST(SplitMagneticOptions, OptionWordsGluedToUnderscoresAreNames) {
  int n = 0;
  std::vector<std::string> p;
  RC::Split_Magnetic_Code_Options("rxyz Fe1 Fe2 ixyz Fe3", n, p);
  EXPECT_EQ(p, (std::vector<std::string>{"rxyz Fe1 Fe2", "ixyz Fe3"}));
  RC::Split_Magnetic_Code_Options("Rxyz_a Fe1", n, p);
  EXPECT_EQ(p, (std::vector<std::string>{"Rxyz_a Fe1"}));
  RC::Split_Magnetic_Code_Options("Fe1 magd dom1", n, p);
  EXPECT_EQ(p, (std::vector<std::string>{"Fe1", "magd dom1"}));
  // The option words match in either case, and the pieces keep the order of the text. All four
  // words occur here, so the leading Fe1 is lost, whereas the call before, with magd alone, keeps
  // it as a piece.
  RC::Split_Magnetic_Code_Options("Fe1 Magd d1 mxyz Fe2 ixyz Fe3 Rxyz Fe4", n, p);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(p, (std::vector<std::string>{"Magd d1", "mxyz Fe2", "ixyz Fe3", "Rxyz Fe4"}));
}

}  // namespace
}  // namespace rc_test
