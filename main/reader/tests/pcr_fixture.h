// Reading a control file (a fixture of data/ or an inline text) into a
// fresh model, the way the job does: unit 1, Job_Code and Dat_Name(1) set.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "main/reader/control_reader.h"

namespace pcr_test {

namespace fs = std::filesystem;
namespace SU = TELK_String_Utilities;

inline std::string data_path(const std::string& name) { return std::string(TELK_TEST_DATA_DIR) + "/" + name; }

// The lines of a fixture of data/.
inline std::vector<std::string> data_lines(const std::string& name) {
  std::ifstream in(data_path(name));
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Reads path; the data file is named by code (the control-file code) unless
// data is given.  Screen lines go to the model's log only.
inline void read_file(Run_Model::Control_File_Model& m, const std::string& path, const std::string& data = "",
                      std::optional<int> plot = 1) {
  static std::ostringstream sink;
  m.Screen = &sink;
  const std::string code = fs::path(path).replace_extension().string();
  m.Job_Code = code;
  m.Pattern(1).Dat_Name = data.empty() ? code : data;
  ASSERT_TRUE(fortran_io::open_unit(1, path, fortran_io::UnitMode::Read)) << path;
  // Data-file names are relative to the control file's directory.
  const auto here = fs::current_path();
  fs::current_path(fs::path(path).parent_path());
  Pcr_Reader::Read_Control_File(m, plot);
  fs::current_path(here);
  fortran_io::close_unit(1);
}

// An inline control file written to a temporary file first.
// Each test has its own directory: ctest runs the tests side by side.
inline std::string test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path d = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name() + "." +
                                                         std::to_string(::getpid()));
  fs::create_directories(d);
  return d.string() + "/";
}

inline void read_text(Run_Model::Control_File_Model& m, const std::string& text, const std::string& name = "inline.pcr",
                      std::optional<int> plot = 1) {
  const std::string path = test_dir() + name;
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  read_file(m, path, "", plot);
}

inline int status() { return SU::FindFMT_Status; }
inline std::string messages() {
  std::string s;
  for (int i = 0; i < SU::FindFMT_Message.nlines; ++i) s += SU::FindFMT_Message.txt[static_cast<std::size_t>(i)] + "\n";
  return s;
}

}  // namespace pcr_test
