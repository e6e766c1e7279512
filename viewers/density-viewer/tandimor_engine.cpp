// Running the engine on a control file and reading the map it wrote.  The
// engine's exit status decides: a failed run shows the errors of its screen
// (or of its listing) and never an earlier map.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/os.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

std::string Engine_Listing_Name(const std::string& input_file) {
  const std::string root = Engine_Root_Name(input_file);
  if (platform::file_exists(root + ".fout") || !platform::file_exists(root + ".out")) return root + ".fout";
  return root + ".out";
}

namespace {

// The error lines of the engine's listing or screen, at most 20.
std::string error_lines(const std::string& file) {
  std::ifstream in(file);
  std::string errors;
  int n = 0;
  for (std::string line; std::getline(in, line) && n < 20;)
    if (line.find("=> Message Error:") != std::string::npos || line.find("=> Control file ") != std::string::npos ||
        line.find("=> Quendal Program finished in Error") != std::string::npos) {
      errors += line.substr(line.find("=>")) + "\n";
      ++n;
    }
  return errors;
}

std::string listing_errors(const std::string& listing) {
  if (!platform::file_exists(listing)) return "no listing " + listing;
  const std::string errors = error_lines(listing);
  return errors.empty() ? "see " + listing : errors + "(" + listing + ")";
}

}  // namespace

bool Run_Engine_And_Read_Map(const std::string& engine, const std::string& input_file, const Input_Data& D,
                             Map_State& M, std::string& message) {
  const std::string screen =
      (std::filesystem::temp_directory_path() / ("tandimor-engine-" + std::to_string(::getpid()) + ".txt")).string();
  const platform::RunResult r = platform::run_program({engine, input_file}, screen);
  const std::string said = error_lines(screen);
  platform::delete_file(screen);
  if (!r.ok) {
    message = "Error executing Fourier Calculations: " + r.error;
    return false;
  }
  if (r.exit_status != 0) {
    message = "Quendal Program finished in Error\n" +
              (said.empty() ? listing_errors(Engine_Listing_Name(input_file)) : said);
    return false;
  }
  return Read_Binary_Map_File(Binary_Map_Name(input_file, D), M, message);
}

}  // namespace Tandimor

namespace Tandimor {

bool Open_Data_File(const std::string& name, Input_Data& D, Map_State& M, int& kind, std::string& input_file,
                    std::string& binary_file, std::string& message) {
  kind = -1;
  Reset_Input_Data(D);
  std::string file = name;
  const auto a = file.find_first_not_of(' '), b = file.find_last_not_of(' ');
  file = a == std::string::npos ? std::string() : file.substr(a, b - a + 1);
  // The kind is given by the three characters after the first "." of the
  // file's name (a.b.inp is of the kind "b.i"); a name without one is a
  // control file.
  const std::size_t first_dot = platform::file_name_part(file).find('.');
  if (first_dot == std::string::npos) file += ".inp";
  if (!platform::file_exists(file)) {
    message = "Input Control File Not Found: " + file;
    return false;
  }
  std::string ext = platform::file_name_part(file).substr(first_dot == std::string::npos ? 0 : first_dot + 1, 3);
  if (first_dot == std::string::npos) ext = "inp";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string root = platform::folder_part(file) + platform::file_stem(file);
  input_file.clear();
  binary_file.clear();
  if (ext == "inp") {
    // A malformed line keeps what was read before it: the file stays the
    // current control file (kind 0) for editing, with the error reported.
    input_file = file;
    kind = 0;
    return Read_Engine_Input_File(file, D, message);
  }
  if (ext != "bin" && ext != "asc" && ext != "map") {
    message = "Input file type is unknown: " + file;
    return false;
  }
  if (ext != "bin" && !std::ifstream(file)) {
    message = (ext == "asc" ? "Error opening the ASC file: " : "Error opening the MAP file: ") + file;
    return false;
  }
  binary_file = ext == "bin" ? file : root + ".bin";
  if (ext == "map") {
    if (!Convert_Map_File(file, binary_file, D, M, message)) return false;
  } else if (!Read_Binary_Map_File(binary_file, M, message)) {
    return false;
  }
  kind = ext == "bin" ? 1 : ext == "asc" ? 2 : 3;
  return true;
}

}  // namespace Tandimor
