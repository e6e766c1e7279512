// User factor lines, species records from the tables and their listing.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/refinement/structure_factors/tests/sf_test_support.h"

namespace {

using namespace sf_test;

TELK_Structure_Files::Line_List_Type lines(std::vector<std::string> l) {
  TELK_Structure_Files::Line_List_Type L;
  L.nlines = static_cast<int>(l.size());
  L.line = std::move(l);
  return L;
}

// Five lines give four species: the title is skipped, and keywords are accepted in either case and
// after leading blanks. The message starts as "old" to show that success clears it.
TEST(AdditionalFactors, LinesOfEveryKind) {
  sf::Species_Factors_Type add;
  bool ok = false;
  std::string mess = "old";
  sf::Read_Additional_Factors(lines({"  b_Fe 0.945 0.0", "title line", "XCOEFF_Fe+3 1 2 3 4 5 6 7 8 9 extra",
                                     "delt_Cu12345 -1.5, 0.6", "B_ 1.0 2.0"}),
                              add, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_EQ(mess, "");
  ASSERT_EQ(add.Species_Count, 4);
  EXPECT_EQ(add.Code[0], "Fe    ");
  EXPECT_FLOAT_EQ(add.Br[0], 0.945f);
  EXPECT_EQ(add.Code[1], "Fe+3  ");
  // The nine numbers after XCOEFF_ are stored as four a, four b and then c, so 1 to 9 split into
  // 1-4, 5-8 and 9; the trailing word is ignored.
  EXPECT_EQ(add.Xray_Coef[1].a, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(add.Xray_Coef[1].b, (std::array<float, 4>{5, 6, 7, 8}));
  EXPECT_FLOAT_EQ(add.Xray_Coef[1].c, 9.0f);
  // A species known only from its XCOEFF_ line still has an entry in Br, set to zero, so that the
  // arrays share one index.
  EXPECT_FLOAT_EQ(add.Br[1], 0.0f);
  // A code keeps four characters of the name and is padded with blanks to six: "Cu12345" becomes
  // "Cu12" and two blanks. The comma after -1.5 is accepted as a separator.
  EXPECT_EQ(add.Code[2], "Cu12  ");
  EXPECT_FLOAT_EQ(add.Dfp[2], -1.5f);
  EXPECT_FLOAT_EQ(add.Dfpp[2], 0.6f);
  // A prefix with no name behind it still makes a record, under an all-blank code.
  EXPECT_EQ(add.Code[3], "      ");
}

TEST(AdditionalFactors, ErrorsStoreNothing) {
  struct Case {
    std::vector<std::string> text;
    std::string mess;
  };
  // One line more than the limit of 20. The lines are identical, and repeats count towards the
  // limit like different species.
  std::vector<std::string> many(21, "B_Fe 1 0");
  // The two numbers start beyond column 130, too far right to be read, so the line fails like one
  // without numbers, and the message quotes it without them or the blanks.
  const std::string far = "B_Fe" + std::string(130, ' ') + "1 0";
  const Case cases[] = {
      {{"B_Fe 0.945"}, "Error reading scattering length on line containing: B_Fe 0.945"},
      {{"DELT_Fe a b"}, "Error reading anomalous scattering terms on line containing: DELT_Fe a b"},
      {{"XCOEFF_O 1 2 3"}, "Error reading X-ray scattering coefficients on line containing: XCOEFF_O 1 2 3"},
      {many, "The number of additional scattering factors is limited to  20 !!!"},
      {{far}, "Error reading scattering length on line containing: B_Fe"},
  };
  for (const Case& c : cases) {
    sf::Species_Factors_Type add;
    // Starts as true, so that the check below shows the reader clearing it on failure.
    bool ok = true;
    std::string mess;
    sf::Read_Additional_Factors(lines(c.text), add, ok, mess);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mess, c.mess);
    EXPECT_EQ(add.Species_Count, 0);
    EXPECT_TRUE(add.Br.empty());
  }
  // The upper bound itself is allowed: 20 lines pass where 21 were refused.
  std::vector<std::string> twenty(20, "B_Fe 1 0");
  sf::Species_Factors_Type add;
  bool ok = false;
  std::string mess;
  sf::Read_Additional_Factors(lines(twenty), add, ok, mess);
  EXPECT_TRUE(ok);
  EXPECT_EQ(add.Species_Count, 20);
}

// Atoms are merged by element, whatever the charge, number or case in their codes: "Fe+3", "FE1"
// and "Fe+2" share species 1 and O becomes species 2. The build also writes to the atoms,
// normalising Chem_Symbol and setting Z and Aux_Index.
TEST(SpeciesFactors, OneSpeciesPerElement) {
  auto A = atoms({atom("Fe+3", 0, 0, 0), atom("O", 0.5f, 0, 0), atom("FE1", 0.2f, 0, 0), atom("Fe+2", 0.3f, 0, 0)});
  A.Atoms[0].Chem_Symbol = "fe";
  sf::Species_Factors_Type scf;
  bool ok = false;
  std::string mess;
  sf::Build_Species_Factors(A, scf, ok, mess, 1.5406f);
  ASSERT_TRUE(ok) << mess;
  ASSERT_EQ(scf.Species_Count, 2);
  EXPECT_EQ(A.Atoms[0].Chem_Symbol, "Fe");
  EXPECT_EQ(A.Atoms[0].Z, 26);
  EXPECT_EQ(scf.Xray_Coef[0].Symbol, "fe+3");  // from the first atom's code
  EXPECT_EQ(scf.Code[0], "Fe+2  ");            // the last atom's code
  EXPECT_NEAR(scf.Br[0], 0.945f, 1e-3f);
  EXPECT_LT(scf.Dfp[0], 0.0f);
  EXPECT_GT(scf.Dfpp[0], 2.0f);
  // Aux_Index[0] is the species number counted from one, so 1 points to scf.Code[0] and 2 to
  // scf.Code[1].
  for (int j : {0, 2, 3}) EXPECT_EQ(A.Atoms[j].Aux_Index[0], 1);
  EXPECT_EQ(A.Atoms[1].Aux_Index[0], 2);

  // The tables want the sign before the digit: "Fe+3" was found above, "Fe3+" is not. The flag is
  // still true from the first build, so this also shows a failing build clearing it.
  auto B = atoms({atom("Fe3+", 0, 0, 0)});
  sf::Build_Species_Factors(B, scf, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error: X-ray scattering form factor coefficients not found for fe3+");
}

// An element without a Fermi length is refused, even where only X-rays are
// wanted; the atoms before it are normalised, the record is released.
TEST(SpeciesFactors, MissingFermiLengthIsRefused) {
  auto A = atoms({atom("o", 0.5f, 0.5f, 0.5f), atom("Po", 0.1f, 0.2f, 0.3f)});
  sf::Species_Factors_Type scf;
  bool ok = true;
  std::string mess;
  sf::Build_Species_Factors(A, scf, ok, mess, 1.5406f);
  EXPECT_FALSE(ok);
  // The message gives the symbol in upper case and padded with blanks, so the spaces before "was"
  // are part of the expected text.
  EXPECT_EQ(mess, "The Fermi Length of Species PO   was not found");
  EXPECT_EQ(scf.Species_Count, 0);
  EXPECT_EQ(A.Atoms[0].Chem_Symbol, "O");
}

TEST(SpeciesFactors, AdditionalEntriesReplaceWhatTheyGive) {
  auto A = atoms({atom("Fe", 0, 0, 0), atom("O", 0.5f, 0, 0)});
  sf::Species_Factors_Type add, scf;
  bool ok = false;
  std::string mess;
  // B_Fe replaces the neutron length and XCOEFF_Fe the X-ray coefficients of the same species,
  // each leaving the other's fields alone. The later B_fe line must not displace the 0.5 and 0.1
  // given first.
  sf::Read_Additional_Factors(lines({"B_Fe 0.5 0.1", "XCOEFF_O 0 0 0 0 5 6 7 8 9", "XCOEFF_Fe 1 1 1 1 0 0 0 0 2",
                                     "B_fe 9 9"}),
                              add, ok, mess);
  ASSERT_TRUE(ok);
  sf::Species_Factors_Type plain;
  // A build without additions gives the tabulated values that the O checks below compare with.
  sf::Build_Species_Factors(A, plain, ok, mess);
  sf::Build_Species_Factors(A, scf, ok, mess, std::nullopt, nullptr, &add);
  ASSERT_TRUE(ok) << mess;
  EXPECT_FLOAT_EQ(scf.Br[0], 0.5f);
  EXPECT_FLOAT_EQ(scf.Bi[0], 0.1f);
  // These a sum to 4, so the user's set is taken even though its b are all zero; the symbol stays
  // the one from the table.
  EXPECT_EQ(scf.Xray_Coef[0].a, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(scf.Xray_Coef[0].c, 2.0f);
  EXPECT_EQ(scf.Xray_Coef[0].Symbol, "fe  ");
  // The O line is passed over as a whole although its b and c are not zero.
  EXPECT_EQ(scf.Xray_Coef[1].a, plain.Xray_Coef[1].a);  // four a summing to zero
  EXPECT_FLOAT_EQ(scf.Br[1], plain.Br[1]);
}

// The species route against the table routes, for all three radiations,
// with the centre at and off the origin (-1 at the origin is no longer 4 f^2).
TEST(SpeciesFactors, SpeciesRouteEqualsTheTableRoutes) {
  // The first two groups have a centre of symmetry, P 21 21 21 has none, so the factors are also
  // compared where they are truly complex.
  for (const std::string symbol : {"P -1", "P n n n:1", "P 21 21 21"}) {
    SCOPED_TRACE(symbol);
    const auto g = group(symbol);
    auto A = mixed_structure();
    sf::Species_Factors_Type scf;
    bool ok = false;
    std::string mess;
    sf::Build_Species_Factors(A, scf, ok, mess, 1.5406f);
    ASSERT_TRUE(ok) << mess;
    for (const IVec3 h : {IVec3{1, 0, 0}, IVec3{1, 2, -3}, IVec3{-2, 1, 1}}) {
      // This is s^2 = |h|^2 / 4a^2 for a cubic cell of edge 5; 1 2 -3 gives 14 x 0.01 = 0.14.
      const float s2 = 0.01f * (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
      std::complex<float> fn, fx, fe, tn, tx, te;
      sf::Calc_Species_StrFactors({float(h[0]), float(h[1]), float(h[2])}, s2, A, g, scf, fn, fx, fe);
      float sf2 = 0.0f;
      // The single reflection route works with the factors set up last, so each radiation needs
      // its own call directly before its reflection call.
      sf::Set_Scattering_Factors(A, "NUC");
      sf::Calc_Reflection_StrFactor('S', 'N', h, s2, A, g, sf2, {}, &tn);
      sf::Set_Scattering_Factors(A, "XRA", 1.5406f);
      sf::Calc_Reflection_StrFactor('S', 'X', h, s2, A, g, sf2, {}, &tx);
      sf::Set_Scattering_Factors(A, "ELE");
      sf::Calc_Reflection_StrFactor('S', 'E', h, s2, A, g, sf2, {}, &te);
      // The added 1 keeps an absolute margin of 1e-4 for extinct reflections, such as 1 0 0 in P
      // 21 21 21, where a purely relative bound would shrink to nothing.
      EXPECT_NEAR(std::abs(fn - tn), 0.0f, 1e-4f * (std::abs(tn) + 1.0f));
      EXPECT_NEAR(std::abs(fx - tx), 0.0f, 1e-4f * (std::abs(tx) + 1.0f));
      // The species route returns only the electron numerator, so the factor over s^2 is applied
      // here; at 1 0 0 it is 0.023934 / 0.01 = 2.3934. The list holds no 0 0 0, where this would
      // divide by zero.
      EXPECT_NEAR(std::abs(fe * (0.023934f / s2) - te), 0.0f, 1e-4f * (std::abs(te) + 1.0f));
    }
  }
}

TEST(SpeciesFactors, Listing) {
  auto A = atoms({atom("O", 0, 0, 0)});
  sf::Species_Factors_Type scf;
  bool ok = false;
  std::string mess;
  std::ostringstream out;
  sf::Build_Species_Factors(A, scf, ok, mess, std::nullopt, &out);
  ASSERT_TRUE(ok);
  const std::string text = out.str();
  // rfind with start position 0 can match only at the beginning, so this checks that the listing
  // opens with these lines.
  EXPECT_EQ(text.rfind("\n  WAVELENGTH NOT PROVIDED! \n\n  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS\n", 0),
            0u);
  // Column widths are part of the check: the blanks between the fields have to match exactly.
  EXPECT_NE(text.find("\n     O            0.580300  0.000000                           8\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  O             o             3.04850 13.27710  2.28680  5.70110  1.54630  0.32390  0.86700"
                      " 32.90890  0.25080  0.00000  0.00000\n"),
            std::string::npos)
      << text;
}

}  // namespace
