// Root-window commands beyond the main handler's table: the numbered runs,
// the copy of profile 1, the spectral-line switches, the indexing and
// retrieval programs chosen in a selector, the web pages and the editing of
// the control file.
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/readers/plot_numors.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/shell/plot_rootcmds.h"

namespace cardomex {

// The spectral lines: the switch of the markers and the four lines
// (K-alpha1, K-alpha2, K-beta, L-alpha1), as ticked in the Tools menu.
namespace Spectral {
bool Spectral_Lines_On = false;
int Switches[4] = {0, 0, 0, 0};
}  // namespace Spectral
extern bool Plot_CentreTarget;

namespace {

constexpr const char* Web_Address = "https://www.zandrovi.example/cardomex/";
// Both download commands open the one download page.
constexpr const char* Download_Page = "https://www.zandrovi.example/download.html";

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> v;
  for (std::size_t a = 0, b; a < s.size(); a = b + 1) {
    b = s.find(' ', a);
    if (b == std::string::npos) b = s.size();
    if (b > a) v.push_back(s.substr(a, b - a));
  }
  return v;
}

// A program of the table (from 1) with its arguments, after the words of
// `prefix`; from the suite directory, else the PATH.  No shell in between.
void start_entry(Plot_State& S, int entry, const std::vector<std::string>& args, const std::string& prefix = {}) {
  const std::string name = S.Config.Program_Table[static_cast<std::size_t>(entry - 1)];
  const std::string in_suite = S.Config.Suite_Directory + "/" + name;
  std::string program;
  if (!S.Config.Suite_Directory.empty() && platform::file_exists(in_suite)) program = in_suite;
  else if (platform::program_on_path(name)) program = name;
  if (program.empty()) {
    Error_Message(S, "The program " + name + " is not installed (neither in the suite directory nor on the PATH)");
    return;
  }
  std::vector<std::string> argv = words(prefix);
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  if (!platform::program_on_path(argv[0]) && !platform::file_exists(argv[0])) {
    Error_Message(S, "The program " + argv[0] + " is not installed (not on the PATH)");
    return;
  }
  const auto r = platform::start_program(argv);
  if (!r.ok) Error_Message(S, "The program " + name + " cannot be started: " + r.error);
}

// A configured tool (its words) with one more argument.
void start_tool(Plot_State& S, const std::string& tool, const std::string& argument) {
  std::vector<std::string> argv = words(tool);
  if (argv.empty()) {
    Error_Message(S, "No program is set for this command (see the preferences)");
    return;
  }
  if (!platform::program_on_path(argv[0]) && !platform::file_exists(argv[0])) {
    Error_Message(S, "The program " + argv[0] + " is not installed (not on the PATH)");
    return;
  }
  if (!argument.empty()) argv.push_back(argument);
  const auto r = platform::start_program(argv);
  if (!r.ok) Error_Message(S, "The program " + argv[0] + " cannot be started: " + r.error);
}

// A text file (or none) in the program's own editor window when the
// preferences say so, else in the outside editor.
int Editor_Window = -1;
void text_editing(Plot_State& S, const std::string& file) {
  if (!S.Prefs.Env_InternalEditor) {
    start_tool(S, S.Config.Text_Editor, file);
    return;
  }
  using wkit::WindowOption;
  const int w = wkit::WindowOpenChild(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                                          WindowOption::Resizable,
                                      0, 0, 600, 400, "Cardomex text editor");
  if (w < 0) {
    Error_Message(S, "The editor window cannot be opened");
    return;
  }
  Editor_Window = w;
  wkit::WindowSelect(w);
  wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Fixed);
  wkit::WindowSelect(0);
}

bool select(const std::string& filter, const std::string& title, std::string& path) {
  return wkit::WSelectFile(filter, wkit::SelectOption::MustExist, path, title);
}

void copy_profile(Plot_State& S) {
  if (S.nperfiles < 1) return;
  Diffraction_Pattern pat;
  PRF_Reflections refl;
  TELK_Profile_Files::Copy_Diffraction_Pattern(S.ProfilePat.front(), pat);
  TELK_Profile_Files::Copy_Prf_Reflections(S.ProfilePRF.front(), refl);
  pat.title = ("Copy of " + text::rtrim(refl.File_Name)).substr(0, 180);
  refl.File_Name = "<copy>";
  refl.Kind = "COPY";
  if (Append_Profile(S, std::move(pat), std::move(refl))) Plot_ReMake(S);
}

void spectral_lines(Plot_State& S, int c) {
  using wkit::MenuState;
  if (c == Cmd_Lines_Enable) {
    Spectral::Spectral_Lines_On = true;
    wkit::WMenuSetState(Cmd_Lines_Enable, MenuState::Enabled, 0);
    wkit::WMenuSetState(Cmd_Lines_Disable, MenuState::Enabled, 1);
    for (int id = Cmd_Line_K_Alpha1; id <= Cmd_Line_L_Alpha1; ++id) wkit::WMenuSetState(id, MenuState::Enabled, 1);
    wkit::WMenuSetState(Cmd_Lines_Popup, MenuState::Checked, 1);
    if (S.nperfiles > 0) {
      const auto& w = S.ProfilePat.front().wavelengths;
      if (w[0] < 0.1f || w[1] < 0.1f || w[3] < 0.1f) {  // the settings ask for them
        wkit::Message m;
        m.kind = wkit::MessageKind::Command;
        m.value1 = Cmd_Lines_Settings;
        wkit::post_message(m);
      }
    }
  } else if (c == Cmd_Lines_Disable) {
    Spectral::Spectral_Lines_On = false;
    wkit::WMenuSetState(Cmd_Lines_Enable, MenuState::Enabled, 1);
    wkit::WMenuSetState(Cmd_Lines_Disable, MenuState::Enabled, 0);
    for (int id = Cmd_Line_K_Alpha1; id <= Cmd_Line_L_Alpha1; ++id) {
      wkit::WMenuSetState(id, MenuState::Checked, 0);
      wkit::WMenuSetState(id, MenuState::Enabled, 0);
    }
    wkit::WMenuSetState(Cmd_Lines_Popup, MenuState::Checked, 0);
    for (int& s : Spectral::Switches) s = 0;
  } else {
    int& s = Spectral::Switches[c - Cmd_Line_K_Alpha1];
    s = s ? 0 : 1;
    wkit::WMenuSetState(c, MenuState::Checked, s);
  }
}

void run_with_selected(Plot_State& S, int c) {
  struct Run {
    int command, entry;
    const char *filter, *title;
  };
  static const Run runs[] = {
      {Cmd_Run_Marbix, 7, "Select MARBIX06 file (*.dic)|*.dic;*.dic04;*.dic06|", "Run MARBIX06 program"},
      {Cmd_Run_Ito, 11, "Select ITO15 file (*.ito)|*.ito|", "Run ITO15 program"},
      {Cmd_Run_Qorvex, 8, "Select Qorvex file (*.sat)|*.sat;*.tkr|", "Run QORVEX program"},
      {Cmd_Run_Treor, 9, "Select TREOR90 file (*.inp)|*.inp|", "Run TREOR90 program"},
      {Cmd_Run_Yelbrick, 10, "Select Yelbrick file (*.inp)|*.inp|", "Run Yelbrick program"}};
  for (const auto& r : runs) {
    if (r.command != c) continue;
    std::string path;
    if (!select(r.filter, r.title, path)) return;
    if (c == Cmd_Run_Ito) {
      // The program reads its input under one fixed name.
      std::string why;
      if (!platform::copy_file(path, "ito_inp.dat", &why)) {
        Error_Message(S, "Unable to copy " + path + " to ito_inp.dat: " + why);
        return;
      }
      start_entry(S, r.entry, {"ito_inp.dat"});
    } else if (c == Cmd_Run_Qorvex) {
      start_entry(S, r.entry, {path}, S.Config.Console_Prefix);
    } else if (c == Cmd_Run_Yelbrick) {
      const bool blank = path.find(' ') != std::string::npos;
      start_entry(S, r.entry, {"-fil", path}, blank ? S.Config.Console_Prefix : std::string());
    } else {
      start_entry(S, r.entry, {path});
    }
    return;
  }
}

}  // namespace

bool Ihand_WinEditor(Plot_State&, const wkit::Message& m) {
  if (Editor_Window < 0 || m.window != Editor_Window) return false;
  if (m.kind == wkit::MessageKind::CloseRequest || (m.kind == wkit::MessageKind::PushButton && m.value1 == 2)) {
    wkit::WindowCloseChild(Editor_Window);
    Editor_Window = -1;
    wkit::WindowSelect(0);
  }
  return true;
}

bool Root_Command(Plot_State& S, int c) {
  switch (c) {
    case Cmd_View_Header_Numor: case Cmd_Open_Instrument_Numors: case Cmd_Open_Numor:
      Set_Numor_Directory_Once(S);
      if (c == Cmd_View_Header_Numor) {
        View_Numor_Header(S);
      } else {
        c == Cmd_Open_Instrument_Numors ? Open_Instrument_Numors(S) : Open_Numor_File(S);
        Update_Recent_Files_Menu(S);
        Plot_ReMake(S);
      }
      return true;
    case Cmd_Crystallographic_Calc: return true;  // greyed: nothing
    case Cmd_Copy_Profile: copy_profile(S); return true;
    case Cmd_View_Target:
      Plot_CentreTarget = !Plot_CentreTarget;
      wkit::WMenuSetState(Cmd_View_Target, wkit::MenuState::Checked, Plot_CentreTarget ? 1 : 0);
      Plot_Refresh(S);
      return true;
    case Cmd_Line_K_Alpha1: case Cmd_Line_K_Alpha2: case Cmd_Line_K_Beta: case Cmd_Line_L_Alpha1:
    case Cmd_Lines_Enable: case Cmd_Lines_Disable: spectral_lines(S, c); return true;
    case Cmd_Run_Marbix: case Cmd_Run_Ito: case Cmd_Run_Qorvex: case Cmd_Run_Treor: case Cmd_Run_Yelbrick:
      run_with_selected(S, c);
      return true;
    case Cmd_Web_Site: start_tool(S, S.Config.Browser_Path, Web_Address); return true;
    case Cmd_Download_Cardomex:
    case Cmd_Download_Suite: start_tool(S, S.Config.Browser_Path, Download_Page); return true;
    case Cmd_Text_Editor: text_editing(S, ""); return true;
    case Cmd_Edit_Pcr:  // no control file run yet: the editor without a file
      // Leading blanks belong to the name, as the start-up read it.
      text_editing(S, text::strip(S.Config.Last_Control_File).empty() ? std::string()
                                                                      : text::rtrim(S.Config.Last_Control_File));
      return true;
    case Cmd_Edit_Pik: {
      std::string path;
      if (select("Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|", "Select PIK/NEW file to open", path))
        text_editing(S, path);
      return true;
    }
    default: return false;
  }
}

void Put_Program_Icon(const Plot_State& S) {
  const std::string icon = S.Config.Suite_Directory + "/Images/cardomex/2001.png";
  if (S.Config.Suite_Directory.empty() || !platform::file_exists(icon)) return;
  if (!wkit::WDialogPutImage(About_Dialog::Icon, icon)) wkit::take_dialog_error(), wkit::clear_error();
}

}  // namespace cardomex
