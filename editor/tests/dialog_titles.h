// The title of a loaded dialog window, found by the start of its title:
// the kit keeps titles in its Qt windows and has no query of its own.
#pragma once

#include <QApplication>
#include <QWidget>
#include <string>

namespace ovrin_test {

inline std::string dialog_title(const std::string& start) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (!w->isWindow()) continue;
    const std::string t = w->windowTitle().toStdString();
    if (t.rfind(start, 0) == 0) return t;
  }
  return {};
}

}  // namespace ovrin_test
