// Main routine, the message loop, the root-window handler (menu commands,
// view navigation, the mouse on the 2-D plot) and the exit sequence.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <span>
#include <string>

#include "kits/wkit/wkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/engine/plot_graphics.h"
#include "plot/fit/plot_fit.h"
#include "plot/calc/plot_ops.h"
#include "plot/detector/plot_detector.h"
#include "plot/shell/plot_state.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

void show_status(int part, const std::string& t) { wkit::status_bar_text(0, part, t.empty() ? " " : t); }

}  // namespace

// A recent file reopened by its extension, in lower or upper case as the
// table has it: profile results, buffer files and data files; any other
// extension is refused with the bare text.
void Open_File_By_Extension(Plot_State& S, const std::string& name) {
  if (text::strip(name).empty()) {
    Error_Message(S, "Bad name: len_trim=0");
    return;
  }
  const std::string trimmed = text::rtrim(name);
  const auto dot = trimmed.find_last_of('.');
  if (dot == std::string::npos) {
    Error_Message(S, "Bad name: without extension");
    return;
  }
  const std::string ext = trimmed.substr(dot, 10);
  static const std::string data = ".dat .DAT .xy .XY .xys .XYS .bac .BAC .gss .GSS";
  if (ext == ".prf" || ext == ".PRF") {
    bool error = false;
    std::string message;
    Open_Prf_File(S, name, error, message);
    if (error && text::strip(message) != "Cancelled") Error_Message(S, message);
  } else if (ext == ".buf" || ext == ".BUF") {
    Load_Buffer_File(S, name);
  } else if ((data + " ").find(ext + " ") != std::string::npos) {
    Open_Data_Files(S, name);
  } else {
    Error_Message(S, "Unknown file extension ");
  }
}

namespace {

void pan(Plot_State& S, int command) {
  if (S.nperfiles == 0) return;
  View v = S.shown_view();
  const float w = v.x_max - v.x_min, h = v.y_max - v.y_min;
  switch (command) {
    case Cmd_Left: v.x_min -= w / 10, v.x_max -= w / 10; break;
    case Cmd_Right: v.x_min += w / 10, v.x_max += w / 10; break;
    case Cmd_All_Left: v.x_min = S.Data.x_min, v.x_max = S.Data.x_min + w; break;
    case Cmd_All_Right: v.x_max = S.Data.x_max, v.x_min = S.Data.x_max - w; break;
    case Cmd_Go_Up: v.y_min -= h / 20, v.y_max -= h / 20; break;
    case Cmd_Go_Down: v.y_min += h / 20, v.y_max += h / 20; break;
    case Cmd_Contract: v.x_min -= w / 20, v.x_max += w / 20; break;
    case Cmd_Expand: v.x_min += w / 20, v.x_max -= w / 20; break;
    default: break;
  }
  S.set_shown_view(v);
  Plot_Refresh(S);
}

// The argument of a suite program: the control file's stem with an ending,
// only when that file exists; blank otherwise.
std::string stem_file(const Plot_State& S, const std::string& ending) {
  const std::string& last = S.Config.Last_Control_File;
  const auto dot = last.find_last_of('.');
  if (text::strip(last).empty() || dot == std::string::npos) return {};
  const std::string f = last.substr(0, dot) + ending;
  return platform::file_exists(f) ? f : std::string();
}

}  // namespace

// Entry `entry` (from 1) of the program table, from the suite directory or
// else the PATH, with its argument as one element of the argument vector;
// after the words of `prefix` (a console) when one is given.
void Start_Suite_Program(Plot_State& S, int entry, const std::string& argument, bool wait, const std::string& prefix,
                         bool bare) {
  const std::string name = S.Config.Program_Table[static_cast<std::size_t>(entry - 1)];
  const std::string in_suite = S.Config.Suite_Directory + "/" + name;
  std::vector<std::string> argv;
  if (!bare && !S.Config.Suite_Directory.empty() && platform::file_exists(in_suite)) argv.push_back(in_suite);
  else if (platform::program_on_path(name)) argv.push_back(name);
  if (argv.empty()) {
    Error_Message(S, "The program " + name +
                         (bare ? " is not installed (not on the PATH)"
                               : " is not installed (neither in the suite directory nor on the PATH)"));
    return;
  }
  std::vector<std::string> console;
  for (std::size_t a = 0, b; a < prefix.size(); a = b + 1) {
    b = prefix.find(' ', a);
    if (b == std::string::npos) b = prefix.size();
    if (b > a) console.push_back(prefix.substr(a, b - a));
  }
  if (!console.empty() && !platform::program_on_path(console[0]) && !platform::file_exists(console[0])) {
    Error_Message(S, "The program " + console[0] + " is not installed (not on the PATH)");
    return;
  }
  argv.insert(argv.begin(), console.begin(), console.end());
  if (!text::strip(argument).empty()) argv.push_back(argument);
  if (wait) platform::set_busy_hook([] { wkit::process_events(); });
  const auto r = wait ? platform::run_program(argv) : platform::start_program(argv);
  if (wait) platform::clear_busy_hook();
  if (!r.ok && r.exit_status < 0) Error_Message(S, "The program " + name + " cannot be started: " + r.error);
}

namespace {

// An outside tool of the configuration (its words as the program and its
// options) with the document or address as one more element of the vector.
void start_tool(Plot_State& S, const std::string& tool, const std::string& document) {
  std::vector<std::string> argv;
  for (std::size_t a = 0, b; a < tool.size(); a = b + 1) {
    b = tool.find(' ', a);
    if (b == std::string::npos) b = tool.size();
    if (b > a) argv.push_back(tool.substr(a, b - a));
  }
  if (argv.empty()) {
    Error_Message(S, "No program is set for this command (see the preferences)");
    return;
  }
  if (!document.empty()) argv.push_back(document);
  if (!platform::program_on_path(argv[0]) && !platform::file_exists(argv[0])) {
    Error_Message(S, "The program " + argv[0] + " is not installed (not on the PATH)");
    return;
  }
  const auto r = platform::start_program(argv);
  if (!r.ok) Error_Message(S, "The program " + argv[0] + " cannot be started: " + r.error);
}

// A document of the folder Docs of the suite opened with a tool; a missing
// document is the tool's to report.
void open_document(Plot_State& S, const std::string& tool, const std::string& name) {
  start_tool(S, tool, text::rtrim(S.Config.Suite_Directory) + "/Docs/" + name);
}

void exit_sequence(Plot_State& S) {
  S.Config.Last_Directory = platform::current_directory();
  // Kept where the start-up reads it back: the settings directory.
  if (!S.Config.Settings_Directory.empty() && platform::directory_exists(S.Config.Settings_Directory))
    plot_files::replace_text_file(S.Config.Settings_Directory + "/cardomex.dir",
                                  text::strip(S.Config.Last_Directory) + "\n");
  Write_Recent_Files(S);
  S.Exit_Requested = true;
}

bool quick_view_command(int c) {
  return c == Cmd_Previous_File || c == Cmd_Close_Quick_View || c == Cmd_Set_Prf_To_Main || c == Cmd_Select_Directory ||
         c == Cmd_Next_File;
}

// The root window's own commands; false for a number it does not have.
bool window_command(Plot_State& S, int c) {
  switch (c) {
    case Cmd_Open_Data:
      Open_Data_Files(S, "");
      Plot_ReMake(S);
      break;
    case Cmd_Open_Prf: {
      std::string path;
      if (wkit::WSelectFile("Input PRF File (*.prf)|*.prf;*.xrf|", wkit::SelectOption::MustExist, path,
                            "Select PRF files to open")) {
        bool error = false;
        std::string message;
        Open_Prf_File(S, path, error, message);
        if (error && text::strip(message) != "Cancelled") Error_Message(S, message);
      }
      Plot_ReMake(S);
      break;
    }
    case Cmd_Reset:
      Clear_All_Profiles(S);
      S.Peak_List.clear();
      S.Background_Points.clear();
      S.Fit_Peak_List.clear();
      S.Fit_Range = {};
      Reset_Menus(S);
      Draw_Empty_Window(S);
      break;
    case Cmd_Exit: exit_sequence(S); break;
    case Cmd_Graph2D:
    case Cmd_Graph2D_Log: {
      // The view limits carry over; the log scale keeps its own, so a
      // change of scale takes the whole range again.
      const bool was_log = S.Plot_Mode == "multi_log";
      if (S.nperfiles > 0) Set_Menus_Graph2D(S, c == Cmd_Graph2D_Log);
      if (was_log != (c == Cmd_Graph2D_Log) || !(S.Plot_Xmax > S.Plot_Xmin) || !(S.Plot_Ymax > S.Plot_Ymin))
        Reset_Plot_Limits(S);
      Plot_Refresh(S);
      break;
    }
    case Cmd_About:
      if (!wkit::WDialogLoad(About_Dialog::Id)) break;
      wkit::WDialogPutString(About_Dialog::Name, text::strip(S.Config.Program_Name).substr(0, 30));
      wkit::WDialogPutString(About_Dialog::Version,
                             (text::strip(S.Config.Program_Version) + text::strip(S.Config.Program_Date)).substr(0, 60));
      Put_Program_Icon(S);
      wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
      wkit::WDialogUnload(About_Dialog::Id);
      break;
    case Cmd_Recent1: case Cmd_Recent2: case Cmd_Recent3: case Cmd_Recent4: case Cmd_Recent5: {
      const int k = c == Cmd_Recent1 ? 0 : c - Cmd_Recent2 + 1;
      const std::string f = S.Config.Recent_Files[static_cast<std::size_t>(k)];
      if (text::rtrim(f) != "-") Open_File_By_Extension(S, f);
      Plot_ReMake(S);
      break;
    }
    case Cmd_Save_Buffer: Save_Buffer_File(S); break;
    case Cmd_Open_Raw: {
      std::string path;
      if (wkit::WSelectFile("Raw data of the multidetector instruments (*.d50, *.d70, *.d20)|*.d50;*.d70;*.d20|All "
                            "files|*|",
                            wkit::SelectOption::MustExist, path, "Select RawData file to open"))
        Open_Raw_Data_File(S, path);
      Plot_ReMake(S);
      break;
    }
    case Cmd_Open_Buffer:
      Load_Buffer_File(S, "");
      Plot_ReMake(S);
      break;
    case Cmd_Save_Free_Format: Save_Free_Format_File(S); break;
    case Cmd_Save_Xys: Save_Xys_File(S); break;
    case Cmd_Preferences: Preferences_Dialog(S); break;
    case Cmd_Quick_View_Prf: Open_QuickView_Window(S); break;
    case Cmd_View_Sequential_Results:  // the generic mode at its file selector; the main window stays as it was
      Generic_Graphics_Main(S, 1);
      break;
    case Cmd_Open_Cmd_Window: start_tool(S, S.Config.Terminal, ""); break;
    case Cmd_Explorer: start_tool(S, S.Config.File_Explorer, platform::current_directory()); break;
    case Cmd_Users_Guide: open_document(S, S.Config.Text_Editor, "zandrovi.ins"); break;
    case Cmd_Manual_Pdf: open_document(S, S.Config.Pdf_Reader, "Zandrovi_Manual.pdf"); break;
    case Cmd_Manual_Html: open_document(S, S.Config.Browser_Path, "zdvr_frame.htm"); break;
    case Cmd_Lumidor_Guide: open_document(S, S.Config.Pdf_Reader, "Manual_Lumidor.pdf"); break;
    case Cmd_News: open_document(S, S.Config.Text_Editor, "cardomex-2006_news.txt"); break;
    case Cmd_News_Editor: open_document(S, S.Config.Text_Editor, "zdvk.inf"); break;
    case Cmd_News_Html: open_document(S, S.Config.Browser_Path, "Zandrovi_News.htm"); break;
    case Cmd_Run_Ovrin: Start_Suite_Program(S, 2, S.Config.Last_Control_File); break;
    case Cmd_Run_Vesmaran: Start_Suite_Program(S, 4, stem_file(S, ".tkr")); break;
    case Cmd_Run_Kirenza: Start_Suite_Program(S, 5, ""); break;
    case Cmd_Run_Tandimor: Start_Suite_Program(S, 6, stem_file(S, ".inp")); break;
    case Cmd_Run_Lumidor: Start_Suite_Program(S, 3, stem_file(S, "1.ykvx")); break;
    case Cmd_Left: case Cmd_Right: case Cmd_All_Left: case Cmd_All_Right:
    case Cmd_Go_Up: case Cmd_Go_Down: case Cmd_Contract: case Cmd_Expand: pan(S, c); break;
    default: return false;
  }
  Update_Recent_Files_Menu(S);
  return true;
}

// Numbers outside 40002..40227 and numbers that no handler has are ignored.
Command_Taker root_command(Plot_State& S, int c) {
  using T = Command_Taker;
  if (c < 40002 || c > 40227) return T::None;
  if (Ops_Command(S, c)) return T::Ops;
  if (Fit_Command(S, c)) return T::Fit;
  if (Edit_Command(S, c)) return T::Edit;
  if (Move_Mode_Command(S, c)) return T::Move_Mode;
  if (Root_Command(S, c)) return T::Root;
  if (Graphics_Command(S, c)) return T::Graphics;
  if (Detector_Command(S, c)) return T::Detector;
  if (window_command(S, c)) return T::Main_Window;
  return T::None;
}

// Mouse on the 2-D plot: read-out, zoom by a rubber rectangle (left
// button), back to the whole pattern (right button).
void mouse(Plot_State& S, const wkit::Message& m) {
  if (S.nperfiles == 0 || S.Plot_Mode == "none") return;
  if (Graphics_Mouse(S, m)) return;
  // Other plot words (the detector view's contour word among them) take no mouse.
  const std::string& mode = S.Plot_Mode;
  if (mode != "single" && mode != "multi" && mode != "multi_log" && mode != "calculation") return;
  // The release of the left button is delivered from its press to itself.
  if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 1) wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
  if (m.kind == wkit::MessageKind::ButtonUp && m.value1 == 1) wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
  if (Mouse_Special_Mode(S, m)) return;
  MouseMovement_Default(S, m);
}

}  // namespace

void MouseMovement_Default(Plot_State& S, const wkit::Message& m) {
  if (Mouse_Default_Extras(S, m)) return;
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  const auto& v = S.shown_view();
  if (m.kind == wkit::MessageKind::MouseMove) {
    const auto& p = S.ProfilePat.front();
    S.Readout_Valid = x >= v.x_min && x <= v.x_max && y >= v.y_min && y <= v.y_max;
    if (S.Readout_Valid) {
      const int at = TELK_Math_General::Locate_R(std::span<const float>(p.x).first(static_cast<std::size_t>(p.npts)), p.npts, x);
      show_status(2, " N= " + text::rtrim(fortran_io::write_I(std::max(1, at), 6)));
      show_status(3, " X= " + text::rtrim(fortran_io::write_F(x, 12, 4)));
      show_status(4, " Y= " + text::rtrim(fortran_io::write_F(y, 12, 1)));
    } else {
      for (int part : {2, 3, 4}) show_status(part, " ");
    }
    if (S.Zoom_Active) {
      // The rubber rectangle over a fresh picture with its labels (the
      // redraw is cheap: one line per pixel column, whatever the number of
      // points).
      Refresh_Keeping_Labels(S);
      wkit::IGrUnits(0, 0, 1200, 800);
      wkit::IGrColour("Yellow");
      wkit::IGrFillPattern(wkit::FillStyle::Outline);
      wkit::IGrRectangle(S.Zoom_Anchor[0], S.Zoom_Anchor[1], m.x, m.y);
      S.Zoom_Last = {m.x, m.y};
      S.Zoom_Drawn = true;
    }
  } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 1) {
    S.Zoom_Active = true;
    S.Zoom_Drawn = false;
    S.Zoom_Anchor = S.Zoom_Last = {m.x, m.y};
  } else if (m.kind == wkit::MessageKind::ButtonDown && m.value1 == 3) {
    // Back to the whole pattern: the editing tools keep their state in
    // calculation mode; the profile plots are made anew.
    if (S.Plot_Mode == "calculation") {
      Reset_Plot_Limits(S);
      Plot_Refresh(S);
    } else {
      Plot_ReMake(S);
    }
  } else if (m.kind == wkit::MessageKind::ButtonUp && m.value1 == 1 && S.Zoom_Active) {
    const bool drawn = S.Zoom_Drawn;
    S.Zoom_Active = false;
    S.Zoom_Drawn = false;
    float x1 = 0, y1 = 0;
    Pointer_To_Plot(S, S.Zoom_Anchor[0], S.Zoom_Anchor[1], x1, y1);
    if (std::fabs(x1 - x) > 0.002f && std::fabs(y1 - y) > 0) {
      S.set_shown_view({std::min(x1, x), std::max(x1, x), std::min(y1, y), std::max(y1, y)});
    } else if (std::fabs(x1 - x) <= 0.002f && S.Plot_Mode == "calculation") {
      // A click: the action of the editing tool where the button went
      // down, when the pointer's last move lay inside the plot; outside it
      // the picture stays unless the rubber rectangle is to be taken away.
      if (S.Readout_Valid) Edit_Click(S, x1, y1);
      else if (!drawn) return;
    }
    Plot_Refresh(S);
  }
}

void Error_Message(Plot_State& S, const std::string& text) {
  S.Shown_Boxes.push_back(text);
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1, shown, "Error Message");
}

void Info_Box(Plot_State& S, const std::string& title, const std::string& text) {
  S.Shown_Boxes.push_back(text);
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, shown, title);
}

void Update_Recent_Files_Menu(const Plot_State& S) {
  static const int items[5] = {Cmd_Recent1, Cmd_Recent2, Cmd_Recent3, Cmd_Recent4, Cmd_Recent5};
  for (int i = 0; i < 5; ++i) {
    const auto& f = S.Config.Recent_Files[static_cast<std::size_t>(i)];
    const bool empty = text::rtrim(f) == "-";  // a free place; a blank entry is shown as it is
    wkit::WMenuSetString(items[i], std::to_string(i + 1) + ". " + (empty ? std::string("<Empty>") : text::fit(f, 200)));
    wkit::WMenuSetState(items[i], wkit::MenuState::Enabled, empty ? 0 : 1);
  }
}

const char* Command_Taker_Name(Command_Taker t) {
  static const char* const names[] = {"none", "quick view", "profile operations", "fit", "editing tools",
                                      "mouse modes", "root commands", "graphics", "detector", "main window"};
  return names[static_cast<int>(t)];
}

Command_Taker Plot_Command(Plot_State& S, int c) {
  if (quick_view_command(c)) {
    if (!S.QuickView_Open) return Command_Taker::None;
    wkit::Message m;
    m.kind = wkit::MessageKind::Command;
    m.value1 = c;
    m.window = S.QV.QV_Window;
    ihand_winqvprf(S, m);
    return Command_Taker::Quick_View;
  }
  return root_command(S, c);
}

void Ihand_WinRoot(Plot_State& S, const wkit::Message& m) {
  if (ihand_hklgen(S, m)) return;
  switch (m.kind) {
    case wkit::MessageKind::Command: root_command(S, m.value1); break;
    case wkit::MessageKind::PushButton: Ihand_ClipBoard(S, m); break;
    case wkit::MessageKind::ButtonDown:
    case wkit::MessageKind::ButtonUp:
    case wkit::MessageKind::MouseMove: mouse(S, m); break;
    case wkit::MessageKind::Expose: Repaint_Window(S); break;
    case wkit::MessageKind::Resize: Plot_Refresh(S); break;
    case wkit::MessageKind::CloseRequest: exit_sequence(S); break;
    default: break;
  }
}

int Plot_Program_Main(Plot_State& S, const std::vector<std::string>& args) {
  // 1. The command line: file, then width and height.
  // A size argument that is no number leaves its 0: the preferences' value holds.
  S.Config.Main_Width = S.Config.Main_Height = 0;
  Read_Command_Line(S, args);
  const int arg_w = S.Config.Main_Width, arg_h = S.Config.Main_Height;
  const bool sized = S.Have_Size_Arguments;
  // 2-5. Kit, identity and directories.
  if (!wkit::WInitialise()) {
    std::cerr << "cardomex-2006: no display\n";
    return 1;
  }
  const std::string file = S.Command_Line_File;
  init_configure(S);
  S.Command_Line_File = file;
  Read_Directory_Settings(S);
  if (S.Config.Platform_Word == "WIND") S.Config.Preferences_Directory = platform::current_directory();
  // 6-9. Defaults, then the preferences file when there is one; a damaged
  // file is named with its line, left as it is, and the defaults hold.
  Init_Environment_Preferences(S);
  Init_Plot_Titles(S);
  const std::string prefs = Startup_Preferences_Path(S);
  const bool have_prefs = platform::file_exists(prefs);
  int prefs_status = 0;
  std::string prefs_message;
  if (have_prefs) {
    Read_Preferences_File(S, prefs, prefs_status, prefs_message);
    if (prefs_status != 0) {
      Init_Environment_Preferences(S);
      Init_Plot_Titles(S);
    } else {
      Apply_Preferences(S);
    }
  }
  if (sized && arg_w > 0) S.Config.Main_Width = arg_w;
  if (sized && arg_h > 0) S.Config.Main_Height = arg_h;
  // 10-13. The main window, its status bar of five parts, menu and toolbar.
  Register_Tables();
  using wkit::WindowOption;
  const std::string title = text::strip(S.Config.Program_Name) + " " + text::strip(S.Config.Program_Version) + "-2012";
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                            WindowOption::Resizable,
                        0, 0, S.Config.Main_Width, S.Config.Main_Height, 30001, title))
    return 1;
  Show_Main_Toolbars(S, 30101, 0);
  wkit::clear_error();
  // Shares of the window's width, kept when the window is resized.
  wkit::status_bar_parts_shared(0, {4500, 1500, 1500, 1500, -1});
  wkit::process_events();  // the window takes its final size before the first picture
  std::string recent_error;
  Read_Recent_Files(S, recent_error);
  Update_Recent_Files_Menu(S);
  // 14-15. Boxes on the preferences.
  if (!have_prefs)
    Info_Box(S, "Loading preferences file",
             "WARNING: No preferences file.\rDefault preferences will be used\rGo to <Options> menu, click on "
             "<Preferences>\rand then on <Save global preferences>");
  else if (prefs_status != 0)
    Info_Box(S, "Loading preferences file",
             "ERROR: loading preferences file.\r" + text::strip(prefs_message) + "\rDefault preferences will be used");
  // 16-17. Empty window, then the file of the command line.
  Clear_All_Profiles(S);
  Reset_Menus(S);
  Draw_Empty_Window(S);
  Open_Command_Line_File(S);
  Update_Recent_Files_Menu(S);
  // The message loop: every message of the main window to its handler.
  while (!S.Exit_Requested) {
    const wkit::Message m = wkit::wait_message();
    // The quick-view window's toolbar commands go to it.
    if (m.kind == wkit::MessageKind::Command && quick_view_command(m.value1)) {
      Plot_Command(S, m.value1);
    } else if (m.window == 0) {
      Ihand_WinRoot(S, m);
    } else if (S.QuickView_Open && m.window == S.QV.QV_Window) {
      ihand_winqvprf(S, m);
    } else {
      Ihand_WinEditor(S, m);
    }
  }
  wkit::WindowClose();
  return 0;
}

}  // namespace cardomex
