// pir_smb_dialogue: the database's console dialogue; the irreps blocks of
// the answers go to smb_file.smb in the current directory.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/representations/pir_database.h"

int main(int argc, char** argv) {
  // No arguments: one that looks like an option is refused before anything runs.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("pir_smb_dialogue", bad) << " (pir_smb_dialogue takes no arguments)\n";
    return 1;
  }
  return TELK_Pir_Data::pir_data_smb_dialogue(std::cin, std::cout);
}
