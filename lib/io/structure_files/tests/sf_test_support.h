// Helpers of the structure-file tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace sf_test {

// A file of the temporary folder holding `body`; its path.
inline std::string temp_file(const std::string& name, const std::string& body) {
  const auto p = std::filesystem::temp_directory_path() / ("telk_sf_" + name);
  std::ofstream(p) << body;
  return p.string();
}

}  // namespace sf_test
