// Pictures of loaded dialogs as they stand, their fields as filled.
#include "kits/wkit/dialog_state.h"
#include "kits/wkit/wkit.h"

namespace wkit {

bool save_loaded_dialog_picture(int resource, const std::string& path) {
  auto it = detail::dialogs().loaded.find(resource);
  if (it == detail::dialogs().loaded.end() || !it->second.dialog)
    return detail::dialog_fail(DialogError::NoDialog, "save_loaded_dialog_picture: dialog " + std::to_string(resource) +
                                                          " is not loaded");
  QDialog* d = it->second.dialog;
  if (!d->isVisible()) d->adjustSize();
  return detail::save_widget_picture(d, path);
}

}  // namespace wkit
