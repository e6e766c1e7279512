// Runs the whole calculator on a typed script in a fresh working directory
// and gives back the screen, the log and the files it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"

namespace calc_test {

struct Run_Result {
  int status = -1;
  std::string screen;
  std::string log;  // what this run added to the log
  std::vector<std::string> lines;  // screen lines
};

inline std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = platform::current_directory();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("obranth_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    platform::change_directory(dir_.string());
  }
  void TearDown() override {
    platform::change_directory(home_);
    std::filesystem::remove_all(dir_);
  }
  Run_Result run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    Run_Result r;
    const std::string before = read_file("Obranth.log");
    r.status = TELK_Calculator::Calculator_Main(in, out);
    r.screen = out.str();
    r.log = read_file("Obranth.log").substr(before.size());  // this run's part
    r.lines = text::split_lines(r.screen);
    return r;
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  std::string home_;
  std::filesystem::path dir_;
};

}  // namespace calc_test
