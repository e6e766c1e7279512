/*
 * Turns the first argument into a list of phase files, loads each into one control-file model and
 * writes that model as a .pcr beside the argument. The state travels in a single Run:
 * argument_kind sets its base name, read_buffer or the CIF branch fills Phase_File from slot 1 up,
 * and the loading loop works through those slots. The model's defaults, title and conversion
 * values are set before the first phase is loaded, the profile start values after the last. Text
 * reaches the disk only in the final step, so an earlier return leaves the .pcr alone.
 */
#include "converters/velmarot/velmarot.h"

#include <fstream>
#include <iostream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/pcr_defaults.h"
#include "main/writer/control_writer.h"
#include "platform/os.h"

namespace Velmarot {

namespace {

namespace fio = fortran_io;
const char* const kInvocation = " => The program should be invoked with the name of a CIF file or a buffer file!";

// Needs the console already attached by Set_Console, as the message goes to the run's stream but
// the pause goes through the console. The result is the exit status, so callers return it
// directly.
int stop_at_argument_error(Run& r, const std::string& message) {
  *r.Out << message << '\n';
  TELK_Messages::Console::Press_Enter_To_Finish(" => Press <enter> to finish ");
  return 1;
}

// Up to 16 phase files from the buffer; false when it cannot be read.
bool read_buffer(Run& r, const std::string& name) {
  std::ifstream in(name);
  if (!in) {
    *r.Out << " => ERROR: the buffer file cannot be opened: " << name << '\n';
    return false;
  }
  std::string line;
  int ignored = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The count is tested before a slot is taken, so surplus lines are still read, but only to be
    // counted for the warning. With 18 lines, 16 are kept and 2 reported.
    if (r.Phase_Count == Max_Phases) {
      ++ignored;
      continue;
    }
    r.Phase_File[static_cast<std::size_t>(++r.Phase_Count)] = text::rtrim(line.substr(0, 256));
    *r.Out << " => Phase #" << fio::write_I(r.Phase_Count, 3) << "  file: " << text::rtrim(line) << '\n';
  }
  if (ignored > 0)
    *r.Out << " => Warning: " << ignored << " line(s) after the " << Max_Phases
           << "th of the buffer file are ignored (at most " << Max_Phases << " phases)\n";
  *r.Out << " => TOTAL number of phases: " << fio::write_I(r.Phase_Count, 3) << '\n';
  return true;
}

// Kind of the first argument, from its file name alone: 1 buffer, 2 CIF, 0 neither.
int argument_kind(Run& r, std::string& stem) {
  // The extension is searched in the file name without its folder, so a folder called x.cif does
  // not decide the kind. For data/abc.cif the stem is abc, the base name is the folder part plus
  // abc, and the kind is 2.
  const std::string& arg = r.Phase_File[0];
  const std::string name = platform::file_name_part(arg);
  for (const auto& [ext, kind] : {std::pair<const char*, int>{".buf", 1}, {".cif", 2}}) {
    const auto at = name.find(ext);
    if (at == std::string::npos) continue;
    stem = name.substr(0, at);
    r.Base_Name = platform::folder_part(arg) + stem;
    return kind;
  }
  return 0;
}

}  // namespace

int Velmarot_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  TELK_Messages::Console::Set_Console(&out, &in);
  // Detaches the console on every return path; the streams belong to the caller and may not
  // outlive this call.
  struct Restore {
    ~Restore() { TELK_Messages::Console::Set_Console(nullptr, nullptr); }
  } restore;
  Run r;
  r.Args = args;
  r.Out = &out;
  r.In = &in;
  if (args.empty()) return stop_at_argument_error(r, kInvocation);
  r.Phase_File[0] = args[0].substr(0, 256);
  std::string stem;
  const int kind = argument_kind(r, stem);
  if (kind == 0) return stop_at_argument_error(r, kInvocation);
  if (kind == 1) {
    if (!read_buffer(r, r.Phase_File[0])) return 1;
    // A control file without a phase reads back as one with a missing phase.
    if (r.Phase_Count == 0) {
      out << " => Nothing written: the buffer file names no phase file; the control file " << r.Base_Name
          << ".pcr is left as it was\n";
      return 1;
    }
  } else {
    // Slot 0 held the argument. It moves to slot 1, where the loading loop starts, and slot 0
    // takes the name without extension, which then serves as the title source.
    r.Phase_File[1] = r.Phase_File[0];
    r.Phase_File[0] = r.Base_Name;
    r.Phase_Count = 1;
  }
  r.Title_Source = r.Phase_File[0];
  Run_Model::Control_File_Model& m = r.Model;
  m.Pattern(1).Irf_Name.clear();
  r.Res_Number = 0;
  if (args.size() >= 2) {
    if (args.size() >= 3) m.Pattern(1).Irf_Name = args[2].substr(0, 512);
    // The second argument must read as exactly one number; otherwise the run ends before any phase
    // is loaded. Without that argument the number stays 0.
    const auto read = fio::read_list(args[1].substr(0, 256), {&r.Res_Number});
    if (read.status != 0 || read.count != 1) return stop_at_argument_error(r, " => Bad number for the IRF file !");
  }
  Run_Model::Set_Pcr_Defaults(m);
  m.Title = ("COMM  Phases extracted from file: " + text::rtrim(r.Title_Source)).substr(0, 150);
  // The names written inside the file are those of its own folder.
  m.Job_Code = stem + ".pcr";
  m.Pattern(1).Dat_Name = stem;
  m.Pattern(1).Dat_Ext = ".dat";

  Set_Conversion_Values(r, r.Phase_Count, r.Res_Number);
  // Two separate outcomes: any_read decides whether a file is written, all_read decides the exit
  // status. With one failure among three phases the file is written and the status is 1.
  bool all_read = true, any_read = false;
  for (int n = 1; n <= r.Phase_Count; ++n) {
    Load_Phase_File(r, n, r.Phase_File[static_cast<std::size_t>(n)]);
    if (r.Error_Flag) out << " => ERROR: " << text::rtrim(r.Error_Text) << '\n';
    all_read = all_read && !r.Error_Flag;
    any_read = any_read || !r.Error_Flag;
    // No structure read: an earlier control file is kept.
    if (r.Stop || (n == r.Phase_Count && !any_read)) {
      out << " => Nothing written: the control file " << r.Base_Name << ".pcr is left as it was\n";
      return 1;
    }
  }
  Set_Profile_Start_Values(r);

  std::string text, why, error;
  // The whole text is built in memory first, so a model the writer refuses never touches the
  // existing file.
  if (!Pcr_Writer::Control_File_Text(m, 1, text, why)) {
    out << " => ERROR: " << why << '\n';
    return 1;
  }
  const std::string path = r.Base_Name + ".pcr";
  if (!platform::replace_file(path, text, &error)) {
    out << " => ERROR: the control file " << path << " cannot be written: " << error << '\n';
    return 1;
  }
  // The file is written with the phases that failed left empty; the status
  // tells a script that it needs attention.
  return all_read ? 0 : 1;
}

}  // namespace Velmarot
