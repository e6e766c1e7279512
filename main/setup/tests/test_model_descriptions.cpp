/*
 * Checks the fixed texts that describe the strain, shift and size models in the listing. The three
 * writers take just a model number, so one helper captures the output of any of them. The tests
 * compare line counts and chosen lines, and try numbers outside the known ranges. Such a number
 * gives no output for strain and size, but one message line for shifts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/setup/phase_report.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;

// Listing_Files is created before the call so that it catches what the writer puts out, and a new
// one per call keeps the descriptions apart.
std::vector<std::string> listing_of(void (*write)(int), int model) {
  Listing_Files files;
  write(model);
  return files.out();
}

TEST(ModelDescriptions, StrainModels) {
  for (int model = 1; model <= 11; ++model) {
    const auto out = listing_of(Prelim_Setup::Write_Strain_Model, model);
    // Stops here if the listing is too short, since front() and back() on an empty vector are
    // undefined.
    ASSERT_GE(out.size(), 4u) << model;
    EXPECT_EQ(out.back(), "") << model;  // every description ends with an empty line
    EXPECT_EQ(out.front().rfind(" => ", 0), 0u) << model;
  }
  EXPECT_EQ(listing_of(Prelim_Setup::Write_Strain_Model, 2).at(1), "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ");
  EXPECT_EQ(listing_of(Prelim_Setup::Write_Strain_Model, 11).size(), 11u);
  for (int model : {0, 12, -1}) EXPECT_TRUE(listing_of(Prelim_Setup::Write_Strain_Model, model).empty()) << model;
}

TEST(ModelDescriptions, ShiftModels) {
  struct Case {
    int model;
    const char* first;
    std::size_t lines;  // the empty line included
  } cases[] = {
      {1, " => Uniaxial shifts along a direction [S1,S2,S3] ", 6},
      {-1, " => Uniaxial shifts along a direction [S1,S2,S3] ", 6},
      {2, " =>  Shift of Bragg reflections of the form (Ishif= 2): ", 5},
      {-2, " =>  Shifts of Bragg reflections according to the expressions: ", 8},
      {-10, " =>  Shifts of Bragg reflections according to the expressions: ", 8},
      {101, " =>  Shifts of Bragg reflections according to the expressions: ", 9},
      {-102, " =>  Shifts of Bragg reflections according to the expressions: ", 9},
      {3, " ==> Sorry, no shift model available!   3", 1},
      {100, " ==> Sorry, no shift model available! 100", 1},
      {-11, " ==> Sorry, no shift model available! -11", 1},
  };
  // The sign matters for some models only: 1 and -1 share a text, while 2 and -2 have different
  // ones. The numbers -2 and -10 are the ends of a range with one text, and -11 falls just outside
  // it. In the message for an unknown model the number fills four characters, as in "   3" and "
  // -11".
  for (const auto& c : cases) {
    const auto out = listing_of(Prelim_Setup::Write_Shift_Model, c.model);
    ASSERT_EQ(out.size(), c.lines) << c.model;
    EXPECT_EQ(out[0], c.first) << c.model;
  }
  EXPECT_EQ(listing_of(Prelim_Setup::Write_Shift_Model, -102).at(5),
            "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}");
}

TEST(ModelDescriptions, SizeModels) {
  struct Case {
    int model;
    std::size_t lines;
    const char* last;
  } cases[] = {
      {1, 3, "    e is the anisotropic component and Phi=[hkl]^[uvw]"},
      {14, 1, " => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"},
      {-14, 1, " => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "},
      {-2, 8, ""},
      {-9, 8, ""},
      {17, 6, "    (harmonic method as published in a journal article of 1993, page 527)"},
      {22, 4, "    (harmonic method as published in a journal article of 1993, page 527)"},
  };
  // Here too the sign can change the meaning, as 14 and -14 show. Models 17 and 22 end with the
  // same line but differ in length, so the count is what tells them apart.
  for (const auto& c : cases) {
    const auto out = listing_of(Prelim_Setup::Write_Size_Model, c.model);
    ASSERT_EQ(out.size(), c.lines) << c.model;
    EXPECT_EQ(out.back(), c.last) << c.model;
  }
  // 23 and -10 lie just past the tested ends 22 and -9, and -13 and -15 surround the valid -14.
  for (int model : {0, 23, -10, -13, -15, -22})
    EXPECT_TRUE(listing_of(Prelim_Setup::Write_Size_Model, model).empty()) << model;
}

}  // namespace
