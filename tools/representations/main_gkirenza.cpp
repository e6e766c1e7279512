// gkirenza [file]: the windowed front end of kirenza.
#include "kits/wkit/front_end_shell.h"
#include "tools/representations/gkirenza_window.h"

int main(int argc, char** argv) {
  // GKIRENZA_SCRIPT names a script of the kit that stands in for the person.
  return Front_End::Main(argc, argv, "GKIRENZA_SCRIPT", "gkirenza", [](const std::vector<std::string>& args) {
    Gkirenza::Front_End_State S;
    return Gkirenza::Gkirenza_Main(S, args);
  });
}
