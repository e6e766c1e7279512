// VESTA scene files importing a CIF file.
#include "lib/io/structure_writers/vesta_scene.h"

#include "lib/io/structure_writers/vesta_file.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Structure_Files {

std::string Vesta_Scene_Text(const std::string& title, const std::string& cif_file,
                             const std::vector<std::string>& commands, bool density_place) {
  Vesta_File_Type v;
  // Density_File stays empty here, so this switch alone decides whether the extra blank line
  // appears.
  v.Density_Place = density_place;
  v.Title = title;
  // Vesta_File_Text writes the structure name as it stands, unlike the title, so trailing blanks
  // must go here.
  v.Structure_File = text::rtrim(cif_file);
  Vesta_Display_Commands(commands, v);
  return Vesta_File_Text(v);
}

bool Write_Vesta_Scene(const std::string& path, const std::string& title, const std::string& cif_file,
                       const std::vector<std::string>& commands, std::string* error, bool density_place) {
  // The arguments go through Vesta_Scene_Text unchanged, so the file holds exactly the text that
  // function returns.
  return platform::replace_file(path, Vesta_Scene_Text(title, cif_file, commands, density_place), error);
}

}  // namespace TELK_Structure_Files
