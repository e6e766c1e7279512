// Running the engine on a control file and reading the map it wrote.  The
// engine's exit status and listing decide: a failed run shows its errors and
// never an earlier map.
#include <fstream>

#include "platform/os.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

std::string Engine_Listing_Name(const std::string& input_file) {
  const std::string root = platform::folder_part(input_file) + platform::file_stem(input_file);
  if (platform::file_exists(root + ".fout") || !platform::file_exists(root + ".out")) return root + ".fout";
  return root + ".out";
}

namespace {

// The error lines of a listing (" => Message Error: ..."), at most 20.
std::string listing_errors(const std::string& listing) {
  std::ifstream in(listing);
  if (!in) return "no listing " + listing;
  std::string errors;
  int n = 0;
  for (std::string line; std::getline(in, line) && n < 20;)
    if (line.find("=> Message Error:") != std::string::npos) {
      errors += line.substr(line.find("=>")) + "\n";
      ++n;
    }
  return errors.empty() ? "see " + listing : errors + "(" + listing + ")";
}

}  // namespace

bool Run_Engine_And_Read_Map(const std::string& engine, const std::string& input_file, const Input_Data& D,
                             Map_State& M, std::string& message) {
  const platform::RunResult r = platform::run_program({engine, input_file});
  if (!r.ok) {
    message = "Error executing Fourier Calculations: " + r.error;
    return false;
  }
  if (r.exit_status != 0) {
    message = "Quendal Program finished in Error\n" + listing_errors(Engine_Listing_Name(input_file));
    return false;
  }
  return Read_Binary_Map_File(Binary_Map_Name(input_file, D), M, message);
}

}  // namespace Tandimor
