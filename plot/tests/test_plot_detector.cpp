// The detector window's data without a window: numors of the 32 x 32 test
// detector (plot/tests/data/detector), frame images, the reciprocal-space
// grid, the read-out of the pointer and the panel's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/plot_detector.h"

namespace {

using namespace cardomex;
namespace ID = TELK_Instrument_Data;

const std::string Data = std::string(TELK_SOURCE_DIR) + "/plot/tests/data/detector/";

SXTAL_Numor_Type read(const std::string& name) {
  SXTAL_Numor_Type n;
  ID::Read_SXTAL_Numor(Data + name, "Zorna", n);
  EXPECT_FALSE(ID::Err_Instrument_Data) << ID::Err_Instrument_Data_Mess;
  return n;
}

TEST(DetectorNumors, TheAreaDetectorReadsWithItsLayout) {
  const auto n = read("000101");
  EXPECT_EQ(n.Numor, 101);
  EXPECT_EQ(n.Num_Frames, 9);
  EXPECT_EQ(n.Counts.rows(), 1024);
  EXPECT_EQ(text::strip(n.Scan_Type), "omega");
  EXPECT_FLOAT_EQ(n.Per_Frame_Values(3, 4), 17.0f);  // omega of frame 5
  EXPECT_EQ(Frame_Of_Strongest_Pixel(n), 5);
}

}  // namespace
