// Runs of the main program from the plot: on a control file ("Run
// Zandrovi"), its profile file read back and drawn; and the sequential mode
// over numbered data files (dialog 151).  The program starts through the
// argument vector of main/job, its screen output kept in a file that a
// failing run shows with its exit status; the run's profile replaces the
// list.
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/job_start.h"
#include "platform/os.h"
#include "plot/fit/plot_fit.h"

namespace cardomex {

namespace {

// The main program by its name in the preferences: in the suite folder, else on PATH.
std::string main_program(const Plot_State& S) {
  std::string name = text::strip(S.Prefs.Env_MainProgramExe);
  if (name.empty()) name = S.Config.Program_Table.front();
  const std::string in_suite = S.Config.Suite_Directory + "/" + name;
  if (!S.Config.Suite_Directory.empty() && platform::file_exists(in_suite)) return in_suite;
  if (name.find('/') != std::string::npos ? platform::file_exists(name) : platform::program_on_path(name)) return name;
  return {};
}

std::string tail_of(const std::string& path, std::size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string l; std::getline(in, l);) all.push_back(text::rtrim(l));
  std::string t;
  for (std::size_t k = all.size() > lines ? all.size() - lines : 0; k < all.size(); ++k) t += all[k] + "\r";
  return t;
}

// Runs argv in the current folder, the window served meanwhile; the screen
// output goes to `screen`.  False (with the box shown) when it could not
// start or ended with a nonzero status.
bool run_and_wait(Plot_State& S, const std::vector<std::string>& argv, const std::string& screen) {
  platform::set_busy_hook([] { wkit::process_events(); });
  const platform::RunResult r = platform::run_program(argv, screen, "/dev/null");
  platform::clear_busy_hook();
  if (!r.ok && r.exit_status < 0) {
    Error_Message(S, "The program " + argv.front() + " cannot be started: " + r.error);
    return false;
  }
  if (r.exit_status != 0) {
    Error_Message(S, "The run of " + argv.front() + " failed with exit status " + std::to_string(r.exit_status) +
                         (r.error.empty() ? "" : " (" + r.error + ")") + "\rIts last screen lines (" + screen + "):\r" +
                         tail_of(screen, 15));
    return false;
  }
  return true;
}

std::string field_text(int field) {
  std::string t;
  wkit::WDialogGetString(field, t);
  return text::strip(t);
}

// The console build's sequence script: a batch file on Windows, a shell script elsewhere.
std::string script_ending(const Plot_State& S) {
  return S.Config.Platform_Word == "WIND" ? "_ZDVRseq.bat" : "_ZDVRseq.sh";
}

std::string code_of(const std::string& name) {
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of("/\\");
  return dot == std::string::npos || (sep != std::string::npos && dot < sep) ? name : name.substr(0, dot);
}

}  // namespace

std::string Script_Word(const std::string& word, bool batch) {
  const bool plain = std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("._-+/\\:=,@").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain) return word;
  if (batch) {
    // Between double quotes cmd takes ^, & and | as they stand; % is doubled.
    std::string q = "\"";
    for (char c : word) q += c == '%' ? std::string("%%") : c == '"' ? std::string() : std::string(1, c);
    return q + "\"";
  }
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The profile file of a run read into position nperfiles + 1; false with
// the reason.  A profile file of the pair-distribution program sets the
// axis legends of a profile file itself.
bool Load_Run_Profile(Plot_State& S, const std::string& name, std::string& message, bool prf_legends) {
  Diffraction_Pattern pat;
  PRF_Reflections refl;
  bool error = false;
  TELK_Profile_Files::Read_Prf_File(name, pat, refl, error, message);
  if (!error && pat.npts < 1) error = true, message = "no points";
  if (error) {
    message = (message.rfind("ERROR 00", 0) == 0 ? "PRF File not found" : "Unknown PRF Format") + std::string("\r") +
              name + "\r" + text::rtrim(message);
    return false;
  }
  const std::string word = pat.scat_var;
  if (!Append_Profile(S, std::move(pat), std::move(refl))) {
    message = "The maximum number of profiles has been attained!";
    return false;
  }
  if (prf_legends) Set_Axis_Legends(S, word, true);
  return true;
}

namespace {

// The profile list with what names its x space, set aside while a run reads
// its result into an empty list.
struct Profile_List {
  std::vector<Diffraction_Pattern> pat;
  std::vector<PRF_Reflections> prf;
  std::vector<int> marks;
  int n = 0, active = 0;
  bool prf_loaded = false, mixed = false;
  Xspace_Session xspace;
};

Profile_List take_list(Plot_State& S) {
  Profile_List l{std::move(S.ProfilePat), std::move(S.ProfilePRF), std::move(S.Selection_Marks), S.nperfiles,
                 S.ProfilePRFactive, S.ProfilePRFloaded, S.XSpace_Mixed, std::move(S.Xspace)};
  S.ProfilePat.clear(), S.ProfilePRF.clear(), S.Selection_Marks.clear();
  S.nperfiles = S.ProfilePRFactive = 0;
  S.ProfilePRFloaded = S.XSpace_Mixed = false;
  S.Xspace = {};
  return l;
}

void put_list(Plot_State& S, Profile_List l) {
  S.ProfilePat = std::move(l.pat), S.ProfilePRF = std::move(l.prf), S.Selection_Marks = std::move(l.marks);
  S.nperfiles = l.n, S.ProfilePRFactive = l.active;
  S.ProfilePRFloaded = l.prf_loaded, S.XSpace_Mixed = l.mixed;
  S.Xspace = std::move(l.xspace);
}

}  // namespace

void Run_Result_Command(Plot_State& S, const std::function<int()>& run) {
  // The run's profile becomes position 1 of an empty list; the loaded list
  // is replaced only by it, so a cancelled selector, a failed run or a
  // refused profile leaves the plot as it was.
  Profile_List loaded_list = take_list(S);
  const int status = run();
  int code = -1;
  std::string message;
  if (status == 0) {
    // The legends that a loader of profile files set stay: the check finds
    // the profile in its own x space.
    const Xspace_Session legends = S.Xspace;
    Set_Profiles_Xspace(S, S.ProfilePat.front(), S.ProfilePRF.front(), code, message);
    if (code == 0 && legends.Present != "----") S.Xspace = legends;
  }
  if (code != 0) {
    put_list(S, std::move(loaded_list));
    Error_Message(S, status != 0 ? std::string("Error loading PRF file ...") : text::strip(message));
    Plot_Refresh(S);
    return;
  }
  Profile_List result = take_list(S);
  put_list(S, std::move(loaded_list));
  // The menus reset and the list emptied, the rest of the plot state as it
  // stands (display choices, background points, the last stagger, an open
  // HKL Gen, the Info Window).
  Reset_Menus(S);
  put_list(S, std::move(result));
  Set_Menus_Profiles(S);
  S.ProfilePRFloaded = true;
  Plot_ReMake(S);
}

int Run_Zandrovi(Plot_State& S) {
  std::string chosen = S.Config.Last_Control_File;
  if (!wkit::WSelectFile("Input PCR File|*.pcr;*.new|", wkit::SelectOption::MustExist, chosen, "Zandrovi Program"))
    return -1;
  const std::string folder = platform::folder_part(chosen);
  if (!folder.empty()) platform::change_directory(folder);
  const std::string file = platform::file_name_part(chosen);
  const Refinement_Job::Control_File_Head head =
      Refinement_Job::Scan_Control_File_Head(file, Refinement_Job::Head_Scan_Rules{});
  if (!head.Read) {
    Error_Message(S, "ERROR Opening file: " + chosen + "\rThe control file cannot be read");
    return -1;
  }
  std::string code = code_of(file);
  // A ".new" or ".NEW" file is run as the control file of its code.
  const std::string ext = file.substr(code.size());
  if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
    std::string why;
    if (!platform::copy_file(file, code + ".pcr", &why)) {
      Error_Message(S, "ERROR: cannot copy " + file + " to " + code + ".pcr\r" + why);
      return -1;
    }
  }
  const bool no_data = head.Multi_Pattern || std::abs(head.Job) == 2 || std::abs(head.Job) == 3;
  std::string data;
  if (!no_data) {
    // The code's .dat file, else its .int file, else one asked for.
    for (const char* ext : {".dat", ".int"})
      if (data.empty() && platform::file_exists(code + ext)) data = code + ext;
    if (!data.empty()) {
      // The data file with the chosen control file's folder.
      S.Config.Last_Data_File = chosen.substr(0, chosen.size() - file.size()) + data;
      data = code;
    } else {
      std::string d = S.Config.Last_Data_File;
      // The run stays in the control file's folder, wherever the data file lies.
      const std::string here = platform::current_directory();
      const bool chosen = wkit::WSelectFile(
          "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
          wkit::SelectOption::MustExist, d, "Zandrovi Program");
      platform::change_directory(here);
      if (!chosen) return -1;
      S.Config.Last_Data_File = d;
      data = platform::file_name_part(d);
    }
  }
  S.Config.Last_Control_File = code + ".pcr";
  const std::string program = main_program(S);
  if (program.empty()) {
    Error_Message(S, "The main program " + text::strip(S.Prefs.Env_MainProgramExe) +
                         " is not installed (neither in the suite directory nor on the PATH)");
    return -1;
  }
  // A windowed build ("w...") runs alone; the console build in the console
  // that the prefix opens, told so by "lprompt".
  std::vector<std::string> argv = Refinement_Job::Main_Program_Arguments(program, code, data);
  if (platform::file_name_part(program).rfind('w', 0) != 0) {
    if (argv.size() < 3) argv.emplace_back();
    argv.emplace_back("lprompt");
    argv = Console_Command(S, argv);
  }
  if (!run_and_wait(S, argv, code + "_run.out")) return -1;
  if (S.nperfiles >= MaxProfiles) {
    Error_Message(S, "The maximum number of profiles has been attained!");
    return -1;
  }
  std::string prf = code + ".prf";
  if (!platform::file_exists(prf)) prf = code + "_1.prf";
  std::string message;
  if (!Load_Run_Profile(S, prf, message)) {
    Error_Message(S, message);
    return -1;
  }
  return 0;
}

int Run_Temperature_Sequence(Plot_State& S, std::vector<std::string>& args, std::string& message) {
  Register_Fit_Tables();
  static std::string script_name;
  if (!wkit::WDialogLoad(151)) return -1;
  wkit::WDialogPutInteger(1401, 1);
  wkit::WDialogPutInteger(1402, 2);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  int status = -1;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) break;
    if (m.kind == wkit::MessageKind::Expose && m.window == 0) {
      Repaint_Window(S);
      continue;
    }
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != 151) continue;
    wkit::WDialogSelect(151);
    if (m.value1 == 2) break;
    if (m.value1 == 1400) {
      std::string f;
      if (wkit::WSelectFile("Input PCR File (*.pcr)|*.pcr|", wkit::SelectOption::MustExist, f, "Select PCR file")) {
        if (!platform::folder_part(f).empty()) platform::change_directory(platform::folder_part(f));
        // The chosen name with its folder, without its extension.
        const std::string c = code_of(f);
        script_name = c + script_ending(S);
        wkit::WDialogSelect(151);
        wkit::WDialogPutString(1326, c);
      }
    } else if (m.value1 == 1711) {
      std::string f;
      // The temperature file's folder does not become the current one: the
      // run starts in the control file's folder.
      const std::string here = platform::current_directory();
      const bool chosen =
          wkit::WSelectFile("Input temp File |*.*|", wkit::SelectOption::MustExist, f, "Select Temperature file");
      platform::change_directory(here);
      if (chosen) {
        // Only a Windows name loses its folder (up to the last backslash).
        const auto cut = f.find_last_of('\\');
        if (S.Config.Platform_Word == "WIND" && cut != std::string::npos) f = f.substr(cut + 1);
        wkit::WDialogSelect(151);
        wkit::WDialogPutString(1674, f);
      }
    } else if (m.value1 == 1) {
      int first = 1, last = 2;
      wkit::WDialogGetInteger(1401, first);
      wkit::WDialogGetInteger(1402, last);
      args = {"seq", field_text(1326), field_text(1407), std::to_string(first), std::to_string(last)};
      for (int box : {1403, 1404, 1405, 1406, 1710}) {
        int on = 0;
        wkit::WDialogGetCheckBox(box, on);
        args.push_back(on == 1 ? "Y" : "N");
      }
      if (!field_text(1674).empty()) args.push_back("-temp"), args.push_back(field_text(1674));
      int script = 0;
      wkit::WDialogGetCheckBox(1736, script);
      if (script == 1) {
        // No control file chosen yet: the script takes the code typed in field 1326.
        const std::string name = script_name.empty() ? field_text(1326) + script_ending(S) : script_name;
        // The numbers right-aligned in six columns (i6), as the console build reads them.
        // A name with blanks or characters of the script's shell stands
        // quoted, so that it stays one word and runs nothing.
        // A number too wide for six columns is written whole, not as asterisks.
        const auto six = [](const std::string& n) {
          const std::string t = fortran_io::write_I(std::stoll(n), 6);
          return t.find('*') == std::string::npos ? t : n;
        };
        std::string line = "zdvk";
        for (std::size_t k = 0; k < args.size(); ++k)
          line += " " + (k == 3 || k == 4 ? six(args[k]) : Script_Word(args[k], S.Config.Platform_Word == "WIND"));
        std::string why;
        if (!platform::replace_file(name, line + "\n", &why)) Error_Message(S, "Unable to write " + name + ": " + why);
      }
      status = 0;
      break;
    }
  }
  wkit::WDialogUnload(151);
  message = status == 0 ? " " : "Cancelled";
  return status;
}

std::vector<std::string> Console_Command(const Plot_State& S, const std::vector<std::string>& argv) {
  std::vector<std::string> all;
  std::istringstream words(S.Config.Console_Prefix);
  for (std::string w; words >> w;) all.push_back(w);
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

bool Run_Program_And_Wait(Plot_State& S, const std::vector<std::string>& argv, const std::string& screen) {
  return run_and_wait(S, argv, screen);
}

bool Run_Command(Plot_State& S, int c) {
  std::string message;
  switch (c) {
    case Cmd_Run_Zandrovi: Run_Result_Command(S, [&S] { return Run_Zandrovi(S); }); return true;
    case Cmd_Run_Sequential: {
      std::vector<std::string> args;
      if (Run_Temperature_Sequence(S, args, message) != 0) {
        if (text::strip(message) != "Cancelled") Error_Message(S, message);
        return true;
      }
      const std::string program = main_program(S);
      if (program.empty()) {
        Error_Message(S, "The main program " + text::strip(S.Prefs.Env_MainProgramExe) +
                             " is not installed (neither in the suite directory nor on the PATH)");
        return true;
      }
      args.insert(args.begin(), program);
      run_and_wait(S, args, args[2] + "_seq.out");
      return true;
    }
    default: return false;
  }
}

}  // namespace cardomex
