// The five-atom Pnma fixture of the profile tests on a synthetic 2theta grid
// (20-60 deg in steps of 0.02 deg, flat counts of 50).
#pragma once

#include <gtest/gtest.h>

#include "main/reader/tests/pcr_fixture.h"

namespace pnma_test {

inline void Read_Pnma_On_Grid(Run_Model::Control_File_Model& m, const std::string& path) {
  pcr_test::read_file(m, path);
  ASSERT_EQ(pcr_test::status(), 0);
  auto& p = m.Pattern(1);
  p.Thmin = 20.0f, p.Step = 0.02f, p.Thmax = 60.0f;
  p.NPTS = 2001;
  p.TXV.resize(2001), p.Y.assign(2001, 50.0f), p.VAR.assign(2001, 50.0f), p.IWW.assign(2001, 1);
  for (int i = 0; i < 2001; ++i) p.TXV[static_cast<std::size_t>(i)] = 20.0f + 0.02f * static_cast<float>(i);
  p.Ymax = 1e9f;
}

}  // namespace pnma_test
