// The main window, its event loop and the commands of menu 30001.
#include <cstdio>

#include "lib/maths/messages/messages.h"
#include "platform/os.h"
#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "tools/dremlin/dremlin_window.h"

namespace Dremlin {

namespace {

const char* const kFilter = "Powder Pattern Calculation File|*.tkr;*.cif|";
const char* const kTitle = "Powder Pattern Calculation";

// Dremlin_Main hands this to the core as S.ask_save_name, so a save can ask for a name without the
// core knowing the kit. A cancelled selector gives an empty string, and then nothing is written.
std::string ask_save_name() {
  std::string path;
  if (!wkit::WSelectFile(kFilter, wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, path, kTitle)) return {};
  return path;
}

// Open: a cancelled selector or a file that cannot be read changes nothing.
void open_file(Program_State& S) {
  std::string path = wkit::IOsDirName() + S.separator + "*.tkr";
  if (!wkit::WSelectFile(kFilter, wkit::SelectOption::MustExist, path, kTitle)) return;
  // Read_Input_File takes its name from the state, so the new name goes in first and the old pair
  // is kept for the way back. A path /data/Fe.tkr gives the file name Fe.tkr and the code Fe.
  const std::string old_name = S.file_name, old_code = S.code;
  S.file_name = Name_Part(path);
  S.code = Code_Of(S.file_name);
  Read_Input_File(S);
  if (S.status != 0) {
    S.file_name = old_name, S.code = old_code;
    return;
  }
  Fill_Dialog(S);
}

void template_file(Program_State& S) {
  std::string path = "SrTiO3_Template.tkr";
  if (!wkit::WSelectFile("TKR file|*.tkr;*.cif|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, path,
                         "Saving Template for Powder Pattern Calculation"))
    return;
  // The output name is replaced here as well, so three values are kept; the code st gives
  // st_dremlin.dat.
  const std::string old_name = S.file_name, old_code = S.code, old_output = S.output_file;
  S.file_name = Name_Part(path);
  S.code = Template_Code(S.file_name);
  S.output_file = S.code + "_dremlin.dat";
  S.status = 0;
  Write_Template(S);
  // Reading the new file back brings the template's values into the state, from which the dialog
  // is then filled. The next test catches a failed write as well as a failed read.
  if (S.status == 0) Read_Input_File(S);
  if (S.status != 0) {
    S.file_name = old_name, S.code = old_code, S.output_file = old_output;
    return;
  }
  Fill_Dialog(S);
}

}  // namespace

void Run_Viewer(Program_State& S) {
  if (!platform::file_exists(S.output_file)) {
    TELK_Messages::Error_Message("Sorry, the file " + S.output_file + " was not found");
    S.status = 1;
    return;
  }
  // Cleared first so that the message below does not quote an error from an earlier call.
  wkit::clear_error();
  if (!wkit::IOsCommand({"cardomex-2006", S.output_file}, wkit::CommandOption::None)) {
    TELK_Messages::Error_Message("The plotting program cardomex-2006 could not be started on the pattern file " +
                                 S.output_file + ": " + wkit::error_text());
    wkit::clear_error();
    S.status = 1;
  }
}

// A missing listing gets an information box and leaves the status alone, whereas Run_Viewer sets 1
// for a missing pattern file.
void View_Results(Program_State& S) {
  const std::string listing = Listing_Name(S);
  if (!platform::file_exists(listing)) {
    TELK_Messages::Info_Message("The file " + listing + " does not exist!");
    return;
  }
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable |
                                              wkit::WindowOption::MaxButton,
                                          wkit::DefaultPosition, wkit::DefaultPosition, 800, 600, "Dremlin Text Editor");
  if (child < 0) return;
  wkit::WindowSelect(child);
  wkit::WEditFile(listing, wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed);
  // This loop takes the messages in place of Event_Loop, so menu commands are dropped until a
  // window asks to close.
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind != wkit::MessageKind::CloseRequest) continue;
    if (m.window == 0) S.status = -1;  // the main window asked to close: the program ends
    break;
  }
  wkit::WindowCloseChild(child);
  wkit::WindowSelect(0);
}

void Do_Command(Program_State& S, int id) {
  switch (id) {
    case Cmd_New:
      New_Input(S);
      break;
    case Cmd_Template:
      template_file(S);
      break;
    case Cmd_Open:
      open_file(S);
      break;
    case Cmd_Close:
      Read_Dialog(S);
      // The input is cleared only after it has been written; a write that returns false leaves the
      // dialog as it is.
      if (S.status == 0 && Write_Input_File(S)) {
        New_Input(S);
        Set_Input_State(S, 0);
      }
      break;
    case Cmd_Save:
      Read_Dialog(S);
      if (S.status == 0) Write_Input_File(S);
      break;
    case Cmd_Save_As: {
      Read_Dialog(S);
      if (S.status != 0) break;
      // A blank code makes Write_Input_File ask for a name. A cancelled save leaves the code
      // blank, so the old one is put back here.
      const std::string code = S.code;
      S.code.clear();
      if (!Write_Input_File(S)) S.code = code;
      break;
    }
    case Cmd_Exit:
      S.status = -1;
      break;
    case Cmd_Calculate:
      Read_Dialog(S);
      if (S.status == 0) {
        // Event_Loop cannot fetch messages until the calculation returns, so the hook lets the kit
        // be served meanwhile. It is taken out again straight after.
        platform::set_busy_hook([] { wkit::serve_while_busy(); });
        Calculate_Pattern(S);
        platform::clear_busy_hook();
      }
      if (S.status == 0) Run_Viewer(S);
      break;
    case Cmd_View:
      View_Results(S);
      break;
    default:  // Print, About, Manual: no action
      break;
  }
}

void Event_Loop(Program_State& S) {
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::Command:
        Do_Command(S, m.value1);
        if (S.status == -1) return;
        // A status of 1 marks a failed command and is cleared so that the next one starts from 0;
        // -1 has already left the loop.
        if (S.status == 1) S.status = 0;
        break;
      case wkit::MessageKind::PushButton:
        if (m.value1 == 1044) Browse_Work_Dir(S);
        break;
      case wkit::MessageKind::CloseRequest:
        if (m.window == 0) return;
        break;
      case wkit::MessageKind::FieldChanged:
        if (m.value1 == m.value3) Field_Changed(S, m.value1);
        break;
      default:
        break;
    }
  }
}

int Dremlin_Main(Program_State& S) {
  S.separator = '/';
  if (!wkit::WInitialise()) {
    std::fprintf(stderr, "dremlin: no display can be had\n");
    return 1;
  }
  // The tables must be registered before WindowOpen and WMenuToolbar refer to them by number.
  Register_Dremlin_Tables();
  Windowed_Messages::Kit_Messages messages;
  // The service is a local object registered by address, so every return below has to unregister
  // it first.
  platform::set_message_service(&messages);
  if (!wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton, 3, 125, Main_Menu,
                        "Powder Pattern Calculator", Input_Dialog)) {
    std::fprintf(stderr, "dremlin: %s\n", wkit::error_text().c_str());
    platform::set_message_service(nullptr);
    return 1;
  }
  wkit::WMenuToolbar(Main_Toolbar, 0);
  wkit::clear_error();
  wkit::status_bar_parts(0, {-1});
  S.ask_save_name = ask_save_name;
  S.status = 0;
  Set_Defaults(S);
  Set_Input_State(S, 0);
  // Switched on only once the defaults are in place, so that setting them is not taken for a
  // change by the user.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  Event_Loop(S);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  wkit::WindowClose();
  platform::set_message_service(nullptr);
  return 0;
}

}  // namespace Dremlin
