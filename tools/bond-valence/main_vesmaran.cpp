// vesmaran [file]: the windowed front end of tesvalor.
#include "kits/wkit/front_end_shell.h"
#include "tools/bond-valence/vesmaran_window.h"

int main(int argc, char** argv) {
  // VESMARAN_SCRIPT names a script of the kit that stands in for the person.
  return Front_End::Main(argc, argv, "VESMARAN_SCRIPT", "vesmaran", [](const std::vector<std::string>& args) {
    Vesmaran::Front_End_State S;
    return Vesmaran::Vesmaran_Main(S, args);
  });
}
