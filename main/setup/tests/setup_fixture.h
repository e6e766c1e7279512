// A pattern model for the set-up steps, with the listing (unit 7) and the
// summary (unit 8) written into the test's own directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/model/control_model.h"
#include "main/reader/tests/pcr_fixture.h"

namespace setup_test {

namespace fs = std::filesystem;

inline std::string test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path d = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(d);
  return d.string() + "/";
}

inline std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Listing_Files {
  std::string dir = test_dir();
  Listing_Files() {
    fortran_io::open_unit(7, dir + "job.out", fortran_io::UnitMode::Write);
    fortran_io::open_unit(8, dir + "job.sum", fortran_io::UnitMode::Write);
  }
  ~Listing_Files() {
    fortran_io::close_unit(7);
    fortran_io::close_unit(8);
  }
  // The lines written so far (units closed first; they stay closed).
  std::vector<std::string> out() {
    fortran_io::close_unit(7);
    fortran_io::close_unit(8);
    return lines_of(dir + "job.out");
  }
  std::vector<std::string> sum() {
    fortran_io::close_unit(7);
    fortran_io::close_unit(8);
    return lines_of(dir + "job.sum");
  }
};

// Pattern 1 on an equally spaced grid.
inline void grid(Run_Model::Pattern_Record& p, float thmin, float step, int npts) {
  p.Thmin = thmin;
  p.Step = step;
  p.NPTS = npts;
  p.Thmax = thmin + step * static_cast<float>(npts - 1);
  p.Const_Step = 1;
  p.TXV.assign(static_cast<std::size_t>(npts) + 1, 0.0f);
  for (int i = 0; i < npts; ++i) p.TXV[static_cast<std::size_t>(i)] = thmin + step * static_cast<float>(i);
  p.Y.assign(static_cast<std::size_t>(npts), 1.0f);
  p.VAR = p.Y;
  p.BK.assign(static_cast<std::size_t>(npts), 0.0f);
}

inline bool contains(const std::vector<std::string>& lines, const std::string& l) {
  for (const auto& x : lines)
    if (x == l) return true;
  return false;
}

// The control file of examples/<name>/ read into a fresh model.
inline Run_Model::Control_File_Model example_model(const std::string& name) {
  Run_Model::Control_File_Model m;
  pcr_test::read_file(m, std::string(TELK_SOURCE_DIR) + "/examples/" + name + "/" + name + ".pcr");
  EXPECT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  return m;
}

}  // namespace setup_test
