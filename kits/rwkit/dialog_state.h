// Internal state shared by the dialog and box files of the call-back kit.
#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <string>

#include "kits/rwkit/rwkit_dialogs.h"

namespace rwkit::detail {

DialogFont& kit_dialog_font();
QFont to_qfont(const DialogFont& font);
// The widget as drawn, children included, to a PNG file (replaced whole).
bool write_widget_png(QWidget* widget, const std::string& path);
// The notice window of a handle; null when it is none.
QWidget* notice_widget(int handle);
std::function<void*(int)>& window_lookup();
// The next answer of a modal dialog taken from the kit's script.
bool script_dialog_answer(const std::string& title, DialogAnswer& answer);

}  // namespace rwkit::detail
