/*
 * Turns magnetic CIF files into control-file templates written beside them. Trelmix_Main takes its
 * first argument as a single file or, when the file name contains ".buf", as a list of names, and
 * passes each one through Derive_Names and then Treat_Magnetic_Cif_File. That order matters,
 * because the first fills the names the second reads from and writes to. Both work on one Run,
 * which also holds the records of the current file and gathers the bad files. A failure does not
 * stop the list but makes the exit status 1.
 */
#include "converters/trelmix/trelmix.h"

#include <fstream>
#include <iostream>

#include "lib/io/magnetic_cif/magnetic_cif.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "platform/os.h"

namespace Trelmix {

namespace {

namespace fio = fortran_io;
namespace MS = TELK_Magnetic_Symmetry;

void finish(std::ostream& out) {
  out << '\n';
  TELK_Messages::Console::Press_Enter_To_Finish(" => Press <enter> to finish ");
}

// Up to 600 names; false when the buffer cannot be read.
bool read_buffer(const std::string& name, std::vector<std::string>& list, std::ostream& out) {
  std::ifstream in(name);
  if (!in) {
    out << " => ERROR: the buffer file cannot be opened: " << name << '\n';
    return false;
  }
  std::string line;
  int ignored = 0;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file on the line, where it would become part of
    // the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines count as names too. With 605 lines the first 600 are kept and ignored ends at 5.
    if (static_cast<int>(list.size()) == Max_Files) ++ignored;
    else list.push_back(text::rtrim(line.substr(0, 132)));
  }
  if (ignored > 0)
    out << " => Warning: " << ignored << " line(s) after the " << Max_Files
        << "th of the buffer file are ignored (at most " << Max_Files << " files)\n";
  return true;
}

}  // namespace

void Derive_Names(Run& r) {
  const std::string name = platform::file_name_part(r.Current_Name);
  // Searched in the file name only, so a folder with ".mcif" in its name does not cut the path.
  // run/fe.mcif is read as it stands and gives run/fe.pcr; plain run/fe reads run/fe.mcif.
  const auto at = name.find(".mcif");
  if (at != std::string::npos) {
    r.Mcif_Name = r.Current_Name;
    r.Current_Name = platform::folder_part(r.Current_Name) + name.substr(0, at);
  } else {
    r.Mcif_Name = text::rtrim(r.Current_Name) + ".mcif";
  }
  r.Pcr_Name = text::rtrim(r.Current_Name) + ".pcr";
}

bool Treat_Magnetic_Cif_File(Run& r) {
  std::ostream& out = *r.Out;
  const std::string mcif = text::rtrim(r.Mcif_Name);
  MS::Init_Err_MagSym();
  out << " => Reading Input mCIF file: " << mcif << '\n';
  // Fresh records: nothing of an earlier file can reach this template.
  r.Cell = TELK_Crystal_Metrics::Cell_Type{};
  r.MGp = MS::Magnetic_Space_Group_Type{};
  r.Am = TELK_Atoms::MAtom_List_Type{};
  MS::Read_Magnetic_CIF(mcif, r.Cell, r.MGp, r.Am);
  if (MS::Err_MagSym) {
    out << " => Error found in treating the input mCIF file: " << mcif << '\n';
    out << " => " << text::rtrim(MS::Err_MagSym_Mess) << '\n';
    // Only files that fail to read are listed here; a template that cannot be written also returns
    // false but is not counted as a bad file.
    r.Bad_Files.push_back(mcif);
    out << " => Warning! Input mCIF file: " << mcif << " has not been treated properly!" << '\n';
    out << "    No PCR file is generated for it: " << text::rtrim(r.Pcr_Name) << " is left as it was" << '\n';
    return false;
  }
  out << " => Input mCIF file: " << mcif << " treated correctly!" << '\n';
  TELK_Crystallographic_Symmetry::Write_Magnetic_Space_Group(r.MGp, &out, true);
  const std::string base = platform::file_name_part(text::rtrim(r.Current_Name));
  const std::string text = Write_Pcr_Template(base, r.Cell, r.MGp, r.Am, Read_Instrument_Settings());
  std::string error;
  if (!platform::replace_file(text::rtrim(r.Pcr_Name), text, &error)) {
    out << " => ERROR: the template " << text::rtrim(r.Pcr_Name) << " cannot be written: " << error << '\n';
    return false;
  }
  return true;
}

int Trelmix_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  TELK_Messages::Console::Set_Console(&out, &in);
  // The destructor detaches the console on every return path, so the message library keeps no
  // pointers to the caller's streams.
  struct Restore {
    ~Restore() { TELK_Messages::Console::Set_Console(nullptr, nullptr); }
  } restore;
  Run r;
  r.Out = &out;
  if (args.empty()) {
    out << " => The program should be invoked with the name of an mCIF file or a buffer file!" << '\n';
    finish(out);
    return 1;
  }
  r.Current_Name = args[0].substr(0, 132);
  bool all_good = true;
  if (platform::file_name_part(r.Current_Name).find(".buf") != std::string::npos) {
    std::vector<std::string> list;
    if (!read_buffer(r.Current_Name, list, out)) {
      finish(out);
      return 1;
    }
    for (const std::string& name : list) {
      r.Current_Name = name;
      Derive_Names(r);
      out << " => Treating file: " << text::rtrim(r.Mcif_Name) << '\n';
      // The call stands left of &&, so a file is still treated after an earlier one has failed.
      all_good = Treat_Magnetic_Cif_File(r) && all_good;
    }
    out << " => The total number of treated files is: " << fio::write_I(static_cast<int>(list.size()), 4) << '\n';
    if (!r.Bad_Files.empty()) {
      out << " => The number of bad files is: " << fio::write_I(static_cast<int>(r.Bad_Files.size()), 4) << '\n';
      for (std::size_t i = 0; i < r.Bad_Files.size(); ++i)
        out << fio::write_I(static_cast<int>(i + 1), 4) << "   " << r.Bad_Files[i] << '\n';
    }
  } else {
    Derive_Names(r);
    all_good = Treat_Magnetic_Cif_File(r);
  }
  finish(out);
  return all_good ? 0 : 1;
}

}  // namespace Trelmix
