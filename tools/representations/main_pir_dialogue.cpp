// pir_smb_dialogue: the database's console dialogue; the irreps blocks of
// the answers go to smb_file.smb in the current directory.
#include <iostream>

#include "tools/representations/pir_database.h"

int main() { return TELK_Pir_Data::pir_data_smb_dialogue(std::cin, std::cout); }
