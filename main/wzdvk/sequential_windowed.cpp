/*
 * Turns a sequential command line, or the answers of dialog 101, into Series_Options and runs that
 * series on the shared Sequential_Runs engine. Choose_Series settles the options and Run_Series
 * takes them through a fixed order: the starting control file is saved, the log opened, the number
 * width found, the runs made, the log closed. Short messages go to the text pane, while the log
 * stays on Log_Unit from open_log to Close_Series_Log. The output channel, the working directory
 * and the remembered last log are state of the whole process, so one series can influence the
 * next.
 */
#include "main/wzdvk/sequential_windowed.h"

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/wzdvk/pane_output.h"
#include "main/wzdvk/wzdvk_tables.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"

namespace Sequential_Windowed {

namespace {

namespace SR = ::Sequential_Runs;
namespace T = Wzdvk_Tables;
namespace fio = fortran_io;
using Pane_Output::Error_Message_Box;
using Pane_Output::Write_Screen_Line;

const char* const Dashes = "    ----------------------------------------------------------------------------";

// "Browse": the chosen control file without its extension into field 1007.
void browse_control_file() {
  std::string path;
  if (!wkit::WSelectFile("Starting PCR File (*.pcr)|*.pcr|", wkit::SelectOption::MustExist, path,
                         "Select PCR file"))
    return;
  // The dot counts only when it stands after the last slash, so "/a/b/start.pcr" gives
  // "/a/b/start" but "/runs.v2/start" stays whole.
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  wkit::WDialogPutString(T::Field_Pcr_Code, path);
}

// The code of the starting control file, typed or browsed: a path to it is
// taken as the selector takes the chosen file (its folder becomes the
// working directory, where the data files are looked for) and ".pcr" is cut.
std::string starting_code(const std::string& typed) {
  const platform::PathSplit p = platform::split_path(typed);
  std::string code = p.name;
  if (text::lower(platform::file_extension(code)) == ".pcr") code.erase(code.size() - 4);
  // The bare code is returned only once the directory has really changed; otherwise the folder
  // stays in front, so the code still points to the same file.
  if (!p.folder.empty() && !code.empty() && wkit::IOsDirChange(p.folder)) return code;
  return p.folder + code;
}

// Shows the text as typed in the box, since v holds no usable number then; the caller must stop at
// false.
bool read_number(int field, const char* caption, int& v) {
  if (wkit::WDialogGetInteger(field, v)) return true;
  wkit::take_dialog_error();
  std::string shown;
  wkit::WDialogGetString(field, shown);
  Error_Message_Box(std::string(caption) + " \"" + text::strip(shown) + "\" is not a whole number");
  return false;
}

bool checked(int field) {
  int on = 0;
  return wkit::WDialogGetCheckBox(field, on) && on != 0;
}

// The fields after "OK"; false when a number cannot be read.
bool read_fields(SR::Series_Options& o) {
  // The || stops at the first bad number, so one box appears at a time. Both numbers are read
  // before starting_code runs, because that call can change the working directory and a refused
  // dialog must not do so.
  if (!read_number(T::Field_First, "First:", o.First) || !read_number(T::Field_Last, "Last:", o.Last)) return false;
  wkit::WDialogGetString(T::Field_Pcr_Code, o.Code);
  wkit::WDialogGetString(T::Field_Data_Code, o.Dat_Code);
  wkit::WDialogGetString(T::Field_Extension, o.Dat_Ext);
  o.Code = starting_code(text::strip(o.Code));
  o.Dat_Code = text::strip(o.Dat_Code);
  o.Dat_Ext = text::strip(o.Dat_Ext);
  o.Save_Prf = checked(T::Check_Prf);
  o.Save_Hkl = checked(T::Check_Hkl);
  o.Save_Mic = checked(T::Check_Mic);
  o.Save_Dis = checked(T::Check_Dis);
  o.Save_Calc = checked(T::Check_Calc);
  return true;
}

// The log on its unit, with the windowed header.  A series of the code of
// the session's last series continues that series' log; any other starts
// its own.
bool open_log(const SR::Series_Options& o) {
  static std::string last_log;  // the log of this session's last series
  const std::string log_name = text::rtrim(o.Code) + ".log";
  const std::string where = platform::current_directory() + "/" + log_name;
  // The comparison must come before last_log is overwritten. With the series code, other, code,
  // the third starts a new log, since only the latest path is remembered. The directory is part of
  // the path, so equal codes in two folders have separate logs.
  const bool again = where == last_log && platform::file_exists(log_name);
  last_log = where;
  std::string message;
  if (!fio::open_unit(SR::Log_Unit, log_name, again ? fio::UnitMode::Append : fio::UnitMode::Replace, &message)) {
    Error_Message_Box("! Error opening the log file " + log_name + ": " + message + " !");
    return false;
  }
  SR::Write_Log_Header(*fio::unit_stream(SR::Log_Unit), o, true);
  return true;
}

void write_pane_banner() {
  for (const char* l : {"", "        **********************************************************",
                        "        ** PROGRAM Zandrovi.2k (Version 6.00 - Mar2017-JQX QVZ) **",
                        "        **********************************************************",
                        "                       M U L T I -- P A T T E R N                ",
                        "            Rietveld, Profile Matching & Integrated Intensity",
                        "                 Refinement of X-ray and/or Neutron Data",
                        "                           Sequential Mode  ", ""})
    Write_Screen_Line(l);
}

void write_running_lines(const std::string& line) {
  for (const char* l : {"", Dashes, "    -- Running Zandrovi (Version 6.00 - Mar2017-JQX QVZ) in sequential mode ... ",
                        Dashes, ""})
    Write_Screen_Line(l);
  if (!line.empty()) {
    Write_Screen_Line("  Command line: " + line);
    Write_Screen_Line("");
  }
}

// The options from the line or the dialog; false when there is no series.
bool series_options(const std::string& line, bool& multi_pattern, SR::Series_Options& o) {
  o.Multi_Pattern = multi_pattern;
  if (line.empty()) {
    if (!Sequential_Options_Dialog(o)) {
      Write_Screen_Line("  Sequential run of Zandrovi cancelled! ");
      return false;
    }
    // A substring is enough here, and the flag is only ever raised, in the caller's variable and
    // in the options together.
    if (o.Dat_Code.find("multi_pattern") != std::string::npos) multi_pattern = o.Multi_Pattern = true;
    // The default extension belongs to the dialog; a command line that leaves it empty keeps it
    // empty here.
    if (o.Dat_Ext.empty()) o.Dat_Ext = ".dat";
  } else if (std::string shown, why; !SR::Parse_Command_Line(line, false, o, shown, &why)) {
    Write_Screen_Line("  ==> Error in command line! cmd_line=" + shown);
    Pane_Output::Stop_Warning_Box("Zandrovi stopped!\nError in the sequential command line: " + why, 1);
    return false;
  }
  o.Pause = false;
  // "dat" becomes ".dat"; an empty extension is left alone, which also keeps the index 0 valid.
  if (!o.Dat_Ext.empty() && o.Dat_Ext[0] != '.') o.Dat_Ext = "." + o.Dat_Ext;
  // A blank code means no series, without a message.
  return !text::strip(o.Code).empty();
}

void write_series_end(const SR::Series_Result& r, const SR::Series_Options& o) {
  if (r.Processed == 0) {
    Write_Screen_Line(" WARNING!: No file processed! Check the input code for data files! ");
    return;
  }
  Pane_Output::Write_Message_Value(" Number of processed files: ", r.Processed, 0, 1);
  Write_Screen_Line(" => Normal end...Details in " + text::rtrim(o.Code) + ".log file");
}

}  // namespace

bool Sequential_Options_Dialog(SR::Series_Options& o) {
  // A dialog that cannot be loaded counts as cancelled.
  if (!wkit::WDialogLoad(T::Dialog_Sequential)) return false;
  // The dialog stays loaded over Browse and over a refused number, so it is selected and shown
  // again with its other fields kept. It is unloaded on the way out only, after read_fields has
  // taken its values.
  for (;;) {
    wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
    const int button = wkit::dialog_exit_button();
    if (button == T::Button_Browse) {
      browse_control_file();
      wkit::WDialogSelect(T::Dialog_Sequential);
      continue;
    }
    if (button == 1 && !read_fields(o)) {
      wkit::WDialogSelect(T::Dialog_Sequential);
      continue;
    }
    wkit::WDialogUnload(T::Dialog_Sequential);
    return button == 1;
  }
}

bool Choose_Series(const std::string& text, bool& multi_pattern, SR::Series_Options& o) {
  // Set before the options are read, so that the cancel and error lines reach the pane.
  Pane_Output::Output_Channel() = Pane_Output::Screen_Channel;
  o = SR::Series_Options{};
  return series_options(text::strip(text), multi_pattern, o);
}

void Sequential_Runs(const std::string& text, bool& multi_pattern, const SR::Job_Runner& run,
                     const std::function<bool()>& go_on) {
  SR::Series_Options o;
  if (Choose_Series(text, multi_pattern, o)) Run_Series(text, o, run, go_on);
}

void Run_Series(const std::string& text, const SR::Series_Options& o, const SR::Job_Runner& run,
                const std::function<bool()>& go_on) {
  // Set again because a caller may come here with options chosen earlier, and the channel is
  // shared.
  Pane_Output::Output_Channel() = Pane_Output::Screen_Channel;
  const std::string line = text::strip(text);
  // The control file as it was before the runs rewrite it.
  if (std::string why; !SR::Save_Starting_Control_File(o.Code, &why))
    Write_Screen_Line(" Cannot save the starting control file: " + why);
  if (!open_log(o)) return;
  write_pane_banner();
  std::string candidate;
  const int width = SR::Find_Number_Width(o, &candidate);
  // A negative width means that no data file name fitted; candidate then holds the name tried,
  // such as scan12.dat.
  if (width < 0) {
    Write_Screen_Line("  Command line: " + line);
    Write_Screen_Line("  Initial file name: " + candidate);
    Error_Message_Box("Abnormal end... Illegal format of data files' names!: " + SR::Missing_Files_Text(o));
    SR::Close_Series_Log(Pane_Output::Pane_Stream());
    return;
  }
  write_running_lines(line);
  Refinement_Job::Job job;
  job.Read_User_Line = [] { return Pane_Output::Read_User_Line(); };
  job.Value_Form = Refinement_Job::Message_Form::Windowed;
  const SR::Series_Result r = SR::Run_Series(job, o, width, Pane_Output::Pane_Stream(), run, go_on);
  if (r.Stop.Stopped) {
    Write_Screen_Line(r.Stop.Text);
    // The log is closed before the box, because flag 1 ends the program there and nothing after it
    // would run.
    SR::Close_Series_Log(Pane_Output::Pane_Stream());
    Pane_Output::Stop_Warning_Box(r.Stop.Text, 1);
    return;
  }
  write_series_end(r, o);
  SR::Close_Series_Log(Pane_Output::Pane_Stream());
}

}  // namespace Sequential_Windowed
