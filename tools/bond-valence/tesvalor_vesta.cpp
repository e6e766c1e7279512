// The VESTA file of a map run: the generated CIF, the grid of the map and
// the BOX, CONN and POLY commands of the YKVX_CMD lines.
#include <string>

#include "lib/io/structure_writers/vesta_file.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/bond-valence/tesvalor.h"

namespace Tesvalor {

bool Write_Map_Vesta_File(const Run& r, std::string* error) {
  TELK_Structure_Files::Vesta_File_Type v;
  const std::string code = text::strip(r.code);
  v.Title = text::strip(r.set.title);
  v.Structure_File = code + "_gen.cif";
  v.Density_File = code + (r.set.bvs_map ? "_bvs.pgrid" : "_bvel.pgrid");
  TELK_Structure_Files::Vesta_Display_Commands(r.set.vesta_lines, v);
  return TELK_Structure_Files::Write_Vesta_File(code + "_str.vesta", v, error);
}

}  // namespace Tesvalor
