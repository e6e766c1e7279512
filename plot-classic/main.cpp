// cardomex [FILE [FORMAT|INSTRM=n [PATTERN]] | FILE.cmd]:
// the older plotting program.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/shell/cardomex.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    std::cout << platform::unknown_option_line("cardomex", bad)
              << "\nUsage: cardomex [FILE [FORMAT|INSTRM=n [PATTERN]] | FILE.cmd]\n";
    return 1;
  }
  // CARDOMEX_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("CARDOMEX_SCRIPT", why)) {
    std::cerr << "cardomex: " << why << "\n";
    return 2;
  }
  platform::remove_temp_files_on_interrupt();
  cardomex::Cardomex run;
  if (std::string(argv[0]).find('/') != std::string::npos) run.self_path = std::filesystem::absolute(argv[0]).string();
  const int status = cardomex::cardomex_main(run, args);
  if (wkit::script_failed()) {
    std::cerr << "cardomex: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
