// Helpers of the structure-file tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/io/structure_files/structure_files.h"

namespace sf_test {

// A structure read from a file by Read_Xtal_Structure in the given mode.
struct Read {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
};
inline Read read_structure(const std::string& path, const std::string& mode) {
  Read r;
  TELK_Structure_Files::Read_Xtal_Structure(path, r.cell, r.spg, r.atoms, &mode);
  return r;
}

// A file of the temporary folder holding `body`; its path.
inline std::string temp_file(const std::string& name, const std::string& body) {
  const auto p = std::filesystem::temp_directory_path() / ("telk_sf_" + name);
  std::ofstream(p) << body;
  return p.string();
}

}  // namespace sf_test
