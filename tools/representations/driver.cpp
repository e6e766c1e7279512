// The driver of kirenza: the code of the input file, the order of the steps
// and the two output files, written whole at every stop.
#include <cerrno>
#include <fstream>
#include <iostream>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/representations/kirenza.h"

namespace TELK_Representations {
namespace {

// Both outputs replaced whole; false when either could not be written.
bool write_outputs(Run& run) {
  std::string err;
  bool ok = true;
  for (const auto& [ext, text] : {std::pair{std::string(".bsr"), run.bsr.str()}, {std::string(".zdvr"), run.zdvr.str()}})
    if (!platform::replace_file(run.code + ext, text, &err)) {
      *run.console << " => Error writing " << run.code << ext << ": " << err << '\n';
      ok = false;
    }
  return ok;
}

int stop(Run& run) {
  write_outputs(run);
  return 1;
}

}  // namespace

int Kirenza_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Run run;
  run.console = &out;
  out << "\n\n"
      << "      ++++++++++++++++++++++++++++++++++++++++++++++++++\n"
      << "      +     KIRENZA: representation analysis, 1.0     +\n"
      << "      ++++++++++++++++++++++++++++++++++++++++++++++++++\n\n";
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    out << platform::unknown_option_line("kirenza", bad) << " (kirenza [code]: the code of the input file)\n";
    return 1;
  }
  std::string code = args.empty() ? std::string() : text::strip(args[0], " \t\r");
  if (code.empty()) {
    out << " => Code of the Input file (XX for XX.opr or XX.smb): " << std::flush;
    if (!std::getline(in, code)) {
      out << "\n => End of input: no code given, nothing done\n";
      return 0;
    }
    code = text::strip(code, " \t\r");
  }
  if (const auto bang = code.find('!'); bang != std::string::npos) code = text::strip(code.substr(0, bang), " \t\r");
  namespace os = platform;
  // A name with a "." is the input file itself; the outputs take the name up
  // to its first ".".
  if (os::file_name_part(code).find('.') != std::string::npos) {
    run.input_file = code;
    run.code = os::path_before_first_dot(code);
  } else {
    run.code = code;
    run.input_file = os::file_exists(code + ".tkr") ? code + ".tkr" : code + ".smb";
  }
  run.zdvr << "   -------------------------------\n"
           << "   Output of Kirenza for Zandrovi\n"
           << "   -------------------------------\n"
           << "   The group of lines starting with the symbol of space groups and \n"
           << "   finishing with the last keyword BASI, may be pasted into the PCR file\n"
           << "  \n";
  // No input file, or one that cannot be read without error: nothing is
  // written, the earlier results stay.  Later stops write both outputs whole.
  if (!os::file_exists(run.input_file)) {
    out << "  => Error opening the input file of code: " << text::strip(run.code, " \t\r") << " (" << run.input_file
        << " not found): nothing written\n";
    return 1;
  } else if (const std::string fault = os::text_file_fault(run.input_file); !fault.empty()) {
    out << " => The input file " << run.input_file << " " << fault << ": " << run.code << ".bsr and " << run.code
        << ".zdvr are left as they were\n";
    return 1;
  } else {
    std::ifstream f(run.input_file, std::ios::binary);
    if (!f) {
      out << "  IER: " << errno << '\n' << " => Error opening the input file of code: " << text::strip(run.code, " \t\r") << '\n';
      return 1;
    }
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (char& c : line)
        if (c == '\t') c = ' ';
      if (line.size() > 2530) line.resize(2530);
      run.lines.push_back(line);
    }
    if (f.bad()) {
      out << " => Error reading the input file " << run.input_file << " after line " << run.lines.size()
          << ": nothing written\n";
      return 1;
    }
  }
  // An input that holds an error leaves the results of an earlier run as they were.
  if (!Read_Input_File(run)) {
    out << " => The input file " << run.input_file << " holds an error: " << run.code << ".bsr and " << run.code
        << ".zdvr are left as they were\n";
    return 1;
  }
  if (!run.kvec_given) {
    out << " => Calculation of IRreps omitted ... no KVEC keyword given! \n"
        << " => The input file " << run.input_file << " has no KVEC line: " << run.code << ".bsr and " << run.code
        << ".zdvr are left as they were\n";
    return 1;
  }
  if (run.atoms_given) {
    for (int s = 1; s <= static_cast<int>(run.sites.size()); ++s) {
      Site_Calculations(run, s);
      Decompose_Gamma(run, s);
      if (run.long_output) General_Information(run, s);
      if (!Projection_Basis_Functions(run, s)) return stop(run);
    }
  } else {
    const std::string m = run.too_many_sites
                              ? " => Calculation of basis functions omitted ... too many atoms given! "
                              : " => Calculation of basis functions omitted ... no ATOM keywords given! ";
    out << m << '\n';
    run.bsr << m << '\n';
  }
  if (!write_outputs(run)) return 1;
  out << " => Normal End ... Results in file: " << run.code << ".bsr\n";
  if (run.lost_images > 0) {
    out << " => " << run.input_file << ": " << run.lost_images
        << " image(s) of atoms had no returning vector: the results of their sites are wrong\n";
    return 1;
  }
  return 0;
}

}  // namespace TELK_Representations
