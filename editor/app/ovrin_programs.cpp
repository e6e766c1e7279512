// Outside programs, the job's files in a text editor, the unsaved model,
// printing and About.
#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_3d_os.h"
#include "kits/wkit/wkit_dialogs.h"
#include "kits/wkit/wkit_graphics.h"
#include "main/model/job_start.h"
#include "main/writer/control_writer.h"

namespace Ovrin {

// The current folder is noted before the selector opens and set back afterwards, whether a file
// was chosen or not. Write_Settings stores the current folder as the last one worked in, so
// browsing for a data file or a file to print must not move it.
bool Select_Keeping_Folder(const std::string& filter, const std::string& title, std::string& chosen) {
  const std::string here = platform::current_directory();
  const bool ok = wkit::WSelectFile(filter, wkit::SelectOption::MustExist, chosen, title);
  platform::change_directory(here);
  return ok;
}

namespace {

// The file in the outside editor (waited for) or in the kit's editor window
// until it is closed.
void show_file(const Editor_State& E, const std::string& file) {
  // The true makes the call wait for the outside editor. View_Unsaved_File depends on this,
  // because it deletes the file as soon as show_file returns.
  if (!E.Editor_Command.empty()) {
    Start_Program({E.Editor_Command, file}, true);
    return;
  }
  const int h = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                      wkit::DefaultPosition, wkit::DefaultPosition, 640, 480,
                                      "External Ovrin Text Editor");
  if (h < 0) return;
  // The editor goes into the child window: the main window keeps its panel.
  const int keep = wkit::selected_window();
  wkit::WindowSelect(h);
  wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Fixed);
  wkit::WindowSelect(keep);
  wkit::clear_error();
  // Messages other than a close request for this child, or for window 0, are read here and
  // dropped, so the caller goes on only once the window is closed.
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && (m.window == h || m.window == 0)) break;
  }
  wkit::WindowCloseChild(h);
  wkit::WindowSelect(keep);
  wkit::clear_error();
}

}  // namespace

// Works in a fixed order: find the code, bring the file up to date, check that it exists, ask for
// a data file if the job needs one, run, then offer to reload. Each early return leaves the later
// steps undone.
void Run_Main_Program(Editor_State& E) {
  std::string code = E.Pcr_Code;
  if (code.empty()) {
    std::string chosen = E.Last_Directory.empty() ? std::string() : E.Last_Directory + E.Path_Separator;
    if (!wkit::WSelectFile("Zandrovi Input File|*.pcr|", wkit::SelectOption::MustExist, chosen,
                           "Zandrovi Files (PCR)"))
      return;
    // The chosen path keeps its folder and loses its extension: "/work/lab6.pcr" becomes
    // "/work/lab6", to which ".pcr" is added again below.
    code = Code_Of_Chosen_Name(chosen);
  }
  // The run reads the file: a model not saved since it was read or begun is
  // saved first, without a question.
  if (E.Have_Model && !E.Saved_Flag)
    Save_File(E);
  else if (E.Have_Model && E.Changed && !Offer_Saving(E, "Zandrovi runs on the control file as it is saved."))
    return;
  // The check comes after the saving, so that a new model has had its file written by then.
  if (!platform::file_exists(code + ".pcr")) {
    Error_Box("The required input file wasn't found: " + code + ".pcr");
    return;
  }
  std::string data;
  // With a model held, format and job are taken from memory. Otherwise the head of the file is
  // scanned, and single format means that it is not multi-pattern.
  const bool single = E.Have_Model ? E.Model.Single_Format : !Refinement_Job::Scan_Control_File_Head(code + ".pcr").Multi_Pattern;
  const int job = E.Have_Model ? E.Model.Pattern(1).Job : Refinement_Job::Scan_Control_File_Head(code + ".pcr").Job;
  if (Refinement_Job::Needs_Data_File(single, job, code)) {
    std::string chosen;
    // Cancelling this selector does not stop the run; data stays empty and the arguments are built
    // without a name.
    if (Select_Keeping_Folder("Zandrovi Data File|*.dat;*.int;*.csv|", "Zandrovi Files (DAT, INT, etc)", chosen))
      data = Code_Of_Chosen_Name(chosen);
  }
  if (!Start_Program(Refinement_Job::Main_Program_Arguments(E.Main_Program_Command, code, data), true)) return;
  if (Question_Box("Re-load PCR File?"))
    Load_Current_File(E);
  Update_Editor_Menu(E);
}

void Start_Suite_Program(const std::string& program) { Start_Program({program}, false); }

void View_Job_File(const Editor_State& E, const std::string& ext) {
  const auto names = wkit::IOsDirInfo("", E.Pcr_Code + "*." + ext, 10);
  wkit::clear_error();
  show_file(E, names.empty() ? std::string() : names.front());
}

// Neither Saved_Flag nor Changed is set here, since the model's own file is not written. Edits
// made to Unsaved.pcr are not read back: the file is deleted once the viewer closes.
void View_Unsaved_File(Editor_State& E) {
  if (!E.Have_Model) return;
  std::string text, why;
  E.Model.Pcr = 1;
  if (!Pcr_Writer::Control_File_Text(E.Model, 1, text, why)) {
    Error_Box("The model cannot be written: " + why);
    return;
  }
  if (!platform::replace_file("Unsaved.pcr", text, &why)) {
    Error_Box("The file Unsaved.pcr cannot be written: " + why);
    return;
  }
  show_file(E, "Unsaved.pcr");
  platform::delete_file("Unsaved.pcr");
}

void Print_File() {
  std::string chosen;
  if (!Select_Keeping_Folder("Zandrovi Files|*.pcr;*.out|", "Print Zandrovi Files", chosen)) return;
  wkit::hardcopy_option(5, 2);
  wkit::hardcopy_option(101, 85);
  // The error text has to be fetched before clear_error on the next line.
  if (!wkit::IGrHardcopyTextFile(chosen)) Error_Box("The file " + chosen + " cannot be printed: " + wkit::error_text());
  wkit::clear_error();
}

void Fill_About_Dialog() {
  wkit::WDialogPutString(1351, "Ovrin (version 2.00)");
  wkit::WDialogPutString(1312, "Apr-2005");
  wkit::WDialogColour(1351, 255, -1);             // red
  // The colour number holds red in its lowest byte and blue in its third, so 191 * 65536 is blue
  // at strength 191.
  wkit::WDialogColour(1312, 191L * 65536L, -1);  // dark blue
}

// The labels can be filled only between loading and showing. The modal show returns when the
// dialog is closed, and the dialog is then unloaded.
void Show_About() {
  if (!wkit::WDialogLoad(About_Dialog)) return;
  Fill_About_Dialog();
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  wkit::WDialogUnload(About_Dialog);
}

}  // namespace Ovrin
