// Scratch folder and file helpers of the writer tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/lines.h"

namespace writers_test {

// Gives each test a folder of its own under the system temp directory, named after suite, test and
// a random number. Tests reach it through path(), and TearDown deletes it with all it holds.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("telk_writers_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(std::random_device{}()));  // other builds on the machine run the same tests
    // Removing a folder that does not exist is no error, so this only matters when a leftover has
    // the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

inline std::string read_bytes(const std::string& file) {
  // Binary mode keeps line ends as written. A file that cannot be opened gives an empty string.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> read_lines(const std::string& file) {
  std::vector<std::string> v;
  std::istringstream in(read_bytes(file));
  // A final newline adds no empty last line: "a\nb\n" gives two entries.
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

using test_support::lines_of;

}  // namespace writers_test
