// Console_Program: the console front end `zdvk CODE [DATA] [lprompt|LOG]`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Console_Program {

// The arguments joined into one command line (an argument holding a blank
// is quoted), kept whole.
std::string Join_Arguments(const std::vector<std::string>& args);

struct Command_Words {
  std::string Code;      // control-file code, extension removed
  std::string Dat_Code;  // data-file code (the code when none is given)
  std::string Dat_Ext;   // its extension with the dot, six characters at most
  std::string Third;     // "lprompt", a log name, or blank
};
Command_Words Split_Command_Line(const std::string& line);

// The banner lines with the platform line of a system word.
std::vector<std::string> Banner(const std::string& system_word);

// The whole program: runs the job(s) and returns the exit status, 0 only
// after the normal end ("END "), 1 after any other stop.  in and out are the
// keyboard and the console.
int Console_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

}  // namespace Console_Program
