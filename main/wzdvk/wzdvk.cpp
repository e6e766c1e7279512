// wzdvk: the windowed refinement program.
#include <string>
#include <vector>

#include "main/wzdvk/main_window.h"

int main(int argc, char** argv) {
  return Main_Window::Main_Window_Program(std::vector<std::string>(argv + 1, argv + argc));
}
