// The U, V, W table of the resolution listing, for both wavelengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/data/resolution_steps.h"

// Each wavelength gives one line under the heading. Res 1 lists six columns; Res -1 leaves out
// Z_inst and prints X_inst and Y_inst under the headings Eta-inst and X-inst.
TEST(ResolutionSteps, UvwTableLines) {
  Run_Model::Instrument_Resolution r;
  r.U_inst = {0.0123f, -1.5f};
  r.V_inst = {-0.0456f, 0.0f};
  r.W_inst = {0.0789f, 2.0f};
  r.X_inst = {0.001f, 0.0f};
  r.Y_inst = {0.25f, 123456.7f};  // too wide for F11.5
  // Y_inst for the second wavelength needs twelve characters with five decimals, so its field
  // becomes eleven stars and the columns after it stay in place.
  r.Z_inst = {-0.5f, 0.0f};
  struct Case {
    int res;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1,
       {"     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst",
        "    0.01230   -0.04560    0.07890    0.00100    0.25000   -0.50000",
        "   -1.50000    0.00000    2.00000    0.00000***********    0.00000"}},
      {-1,
       {"   U-inst    V-inst     W-inst     Eta-inst    X-inst   ",
        "    0.01230   -0.04560    0.07890    0.00100    0.25000",
        "   -1.50000    0.00000    2.00000    0.00000***********"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Instrument_Resolution_Files::detail::uvw_lines(r, c.res), c.lines) << c.res;
}
