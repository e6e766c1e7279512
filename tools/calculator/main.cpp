// obranth: the crystallographic calculator; no arguments, all from the keyboard.
#include <iostream>

#include "tools/calculator/calculator.h"

int main() { return TELK_Calculator::Calculator_Main(std::cin, std::cout); }
