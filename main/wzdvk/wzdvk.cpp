// wzdvk: the windowed refinement program.
#include <string>
#include <vector>

#include "main/wzdvk/main_window.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Ctrl-C or a kill mid-run removes the half-written result files.
  platform::remove_temp_files_on_interrupt();
  return Main_Window::Main_Window_Program(std::vector<std::string>(argv + 1, argv + argc));
}
