// Toolbar buttons of the programs' tables, their images found by command id.
#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace wkit {

ToolbarButton toolbar_button(int id, const std::string& tooltip, bool checkable, const std::string& image_folder) {
  ToolbarButton b;
  b.id = id;
  b.tooltip = tooltip;
  b.checkable = checkable;
  const std::string image = image_folder + std::to_string(id) + ".png";
  if (!image_folder.empty() && platform::file_exists(image)) b.image = image;
  return b;
}

ToolbarButton toolbar_separator() {
  ToolbarButton b;
  b.separator = true;
  return b;
}

}  // namespace wkit
