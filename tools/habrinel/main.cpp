// habrinel [FILE]: super-cells or propagation vectors from a .sat file, in
// one scrolling text window.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "tools/habrinel/habrinel.h"

// Checks the options, starts the kit, then hands habrinel_main a Screen whose three callbacks lead
// to one scrolling window and a file selector. An unknown option ends with status 1 before a
// window is opened; a bad script setting, a kit that does not start or a failed script gives 2;
// otherwise the status of habrinel_main is returned.
int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("habrinel", bad) << "\nUsage: habrinel [FILE]\n";
    return 1;
  }
  // HABRINEL_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("HABRINEL_SCRIPT", why)) {
    std::cerr << "habrinel: " << why << "\n";
    return 2;
  }
  if (!rwkit::initialise_kit()) {
    std::cerr << "habrinel: " << rwkit::last_error() << "\n";
    return 2;
  }
  const int font = rwkit::select_font("courier", 8);
  const int win = rwkit::create_window("Habrinel", 0.2, 0.04, 0.6, 0.45, {}, 0, font);
  window_module::Screen screen;
  // Trailing blanks are cut from a copy of the line, so a line of blanks reaches the window with
  // length 0.
  screen.window.mess = [win](const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    rwkit::write_scroll_line(win, t, static_cast<int>(t.size()));
  };
  screen.window.read_line = [win](std::string& line) { return rwkit::read_scroll_line(win, line) == 0; };
  screen.select_file = [](std::string& path, const std::string& start) {
    return rwkit::get_open_file_name(path, {{"Input Habrinel files", "*.sat; *.pic"}}, "Select input Habrinel file:",
                                     start);
  };
  const int status = window_module::habrinel_main(std::vector<std::string>(argv + 1, argv + argc), screen);
  // A failed script outranks the status of the run: a scripted run that came back with 0 still
  // ends with 2.
  if (wkit::script_failed()) {
    std::cerr << "habrinel: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
