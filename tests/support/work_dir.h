// A scratch directory that is the working directory for the time of one
// test, and the whole text of a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace test_support {

struct WorkDir {
  TempDir dir;
  std::filesystem::path here = std::filesystem::current_path();
  explicit WorkDir(const std::string& prefix = "telk") : dir(prefix) { std::filesystem::current_path(dir.path); }
  ~WorkDir() { std::filesystem::current_path(here); }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
};

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test_support
