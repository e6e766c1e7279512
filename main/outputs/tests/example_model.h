// An example's control file read into a model, for the output tests.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/reader/control_reader.h"

namespace test_support {

// Reads examples/CODE/CODE.pcr of the source tree into m, its screen lines
// going to screen.  Call it under ASSERT_NO_FATAL_FAILURE.
inline void read_example_model(Run_Model::Control_File_Model& m, std::ostream& screen, const std::string& code) {
  m.Screen = &screen;
  m.Job_Code = code;
  const auto pcr = std::filesystem::path(TELK_SOURCE_DIR) / "examples" / code / (code + ".pcr");
  ASSERT_TRUE(fortran_io::open_unit(1, pcr.string(), fortran_io::UnitMode::Read));
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
}

}  // namespace test_support
