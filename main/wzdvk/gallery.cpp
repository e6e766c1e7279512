// wkit_gallery: one picture per declared dialog, menu and toolbar of the tree's
// windowed programs, for a person to look over.
//   wkit_gallery OUT_DIR   writes OUT_DIR/<program>-dialog-<n>.png and
//                          OUT_DIR/<program>-menu-<n>.png and
//                          OUT_DIR/<program>-toolbar-<n>.png, one line each
//   wkit_gallery --list    names the pictures without drawing them
// A program with tables of its own adds them to `programs` below.
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "main/wzdvk/wzdvk_tables.h"
#include "kits/wkit/wkit.h"

namespace {

struct Program_Tables {
  std::string name;
  std::function<std::vector<wkit::DialogTable>()> dialogs;
  std::function<std::vector<wkit::MenuTable>()> menus;
  std::function<std::vector<wkit::ToolbarTable>()> toolbars = {};
};

const std::vector<Program_Tables>& programs() {
  static const std::vector<Program_Tables> p = {
      {"wzdvk", Wzdvk_Tables::Dialog_Tables, Wzdvk_Tables::Menu_Tables},
  };
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wkit_gallery OUT_DIR | --list\n";
    return 2;
  }
  const bool list = std::string(argv[1]) == "--list";
  if (!list && !wkit::WInitialise()) {
    std::cerr << "wkit_gallery: no display can be opened\n";
    return 1;
  }
  const std::filesystem::path out = list ? std::filesystem::path() : std::filesystem::path(argv[1]);
  std::error_code ec;
  if (!list) std::filesystem::create_directories(out, ec);
  int failures = 0;
  for (const Program_Tables& p : programs()) {
    const auto dialogs = p.dialogs();
    const auto menus = p.menus();
    const auto toolbars = p.toolbars ? p.toolbars() : std::vector<wkit::ToolbarTable>{};
    if (!list && (!wkit::register_dialogs(dialogs) || !wkit::register_menus(menus) ||
                  !wkit::register_toolbars(toolbars))) {
      std::cerr << "wkit_gallery: " << p.name << ": " << wkit::error_text() << "\n";
      ++failures;
      continue;
    }
    auto draw = [&](const char* kind, int resource, bool (*save)(int, const std::string&)) {
      const std::string file = p.name + "-" + kind + "-" + std::to_string(resource) + ".png";
      if (list) {
        std::cout << file << "\n";
        return;
      }
      if (!save(resource, (out / file).string())) {
        std::cerr << "wkit_gallery: " << file << ": " << wkit::error_text() << "\n";
        wkit::clear_error();
        ++failures;
        return;
      }
      std::cout << (out / file).string() << "\n";
    };
    for (const auto& d : dialogs) draw("dialog", d.resource, wkit::save_dialog_picture);
    for (const auto& m : menus) draw("menu", m.resource, wkit::save_menu_picture);
    for (const auto& t : toolbars) draw("toolbar", t.resource, wkit::save_toolbar_picture);
  }
  return failures == 0 ? 0 : 1;
}
