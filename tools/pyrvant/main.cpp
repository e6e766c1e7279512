// pyrvant: information on the magnetic space groups.
#include <iostream>

#include "tools/pyrvant/pyrvant.h"

int main() { return TELK_Pyrvant::Run_Pyrvant(std::cin, std::cout); }
