// VESTA scene files (format 3.1.9) that import a CIF file and add the display
// commands of the suite's input files: BOX (the displayed range), CONN (bond
// searches between two species, with their distance limits) and POLY (the
// species drawn as polyhedron centres).  Part of TELK_Structure_Files; the
// file is written whole (temporary file, then rename).
#pragma once

#include <string>
#include <vector>

namespace TELK_Structure_Files {

// The scene text; commands are the texts after YKVX_CMD, in order.
// density_place false: one blank line, not two, between the CIF name and BOUND.
std::string Vesta_Scene_Text(const std::string& title, const std::string& cif_file,
                             const std::vector<std::string>& commands, bool density_place = true);
// False with error set when the file could not be written; an earlier file stays.
bool Write_Vesta_Scene(const std::string& path, const std::string& title, const std::string& cif_file,
                       const std::vector<std::string>& commands, std::string* error = nullptr,
                       bool density_place = true);

}  // namespace TELK_Structure_Files
