// The file commands: New, Open, Close, Save, Save As, Reload, the load at
// start-up and the check for changes made by other programs.
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "editor/app/ovrin_window.h"

namespace Ovrin {
namespace {

const char* const Pcr_Filter = "Zandrovi Input File|*.pcr|";
const char* const Pcr_Title = "Zandrovi Files (PCR)";


std::string before_last_separator(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// The save selector; false when it is not accepted.
bool choose_save_name(const Editor_State& E, std::string& chosen) {
  chosen = Selector_Start(E);
  return wkit::WSelectFile(Pcr_Filter, wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt, chosen,
                           Pcr_Title);
}

void enable_all(bool on) {
  Set_Panel_Buttons_State(on);
  Set_File_Menu_State(on);
}

void put_default_picture(Editor_State& E) {
  E.Panel_Picture.clear();
  wkit::WDialogSelect(Main_Panel);
  wkit::WDialogPutImage(Panel_Picture_Field, "");
  wkit::clear_error();
}

bool write_file(Editor_State& E) {
  std::string message;
  if (Write_Current_File(E, message)) return true;
  Error_Box(message);
  return false;
}

// The input files that the file names and that are missing: opened all the
// same, so that the names can be corrected; the run reports them.
void name_missing_inputs(const Editor_State& E) {
  const auto& missing = E.Model.Missing_Input_Files;
  if (missing.empty()) return;
  std::string t = "The file " + Control_File_Path(E) + " names input files that do not exist:";
  for (const auto& f : missing) t += "\r" + f;
  Info_Box(t.substr(0, 800));
}

// The no-file state after a failed load: nothing is left that Close, Run or
// Reload could write over the unreadable file.
void no_file(Editor_State& E) {
  Drop_Model(E);
  enable_all(false);
  put_default_picture(E);
  Update_Status_Bar(E);
}

}  // namespace

bool Offer_Saving(Editor_State& E, const std::string& why) {
  const std::string name = E.Pcr_Code.empty() ? std::string("the new control file") : Control_File_Path(E);
  if (!Question_Box(why + "\r\nSave " + name + " first?")) return !wkit::script_failed();
  return Save_File(E);
}

void Load_Current_File(Editor_State& E) {
  if (E.Pcr_Code.empty()) return;
  std::string message;
  if (!Read_Current_File(E, message)) {
    Error_Box(message);
    no_file(E);
    return;
  }
  enable_all(true);
  Update_Editor_Menu(E);
  Update_Status_Bar(E);
  Show_Panel_Picture(E);
  name_missing_inputs(E);
}

void New_File(Editor_State& E) {
  if (E.Changed && !Offer_Saving(E, "The control file has unsaved changes.")) return;
  New_Model(E);
  enable_all(true);
  Update_Status_Bar(E);
  put_default_picture(E);
}

void Open_File(Editor_State& E) {
  if (E.Changed && !Offer_Saving(E, "The control file has unsaved changes.")) return;
  std::string chosen = Selector_Start(E) + "*.pcr";
  if (!wkit::WSelectFile(Pcr_Filter, wkit::SelectOption::MustExist, chosen, Pcr_Title)) return;
  E.Last_Directory = before_last_separator(chosen);
  E.Pcr_Code = Code_Of_Chosen_Name(chosen);
  Load_Current_File(E);
}

void Close_File(Editor_State& E) {
  // A model not saved since it was read or begun is saved without a
  // question; one that cannot be written is kept open (a cancelled selector
  // closes it).
  if (E.Have_Model && !E.Saved_Flag && E.Model.Npatt >= 1) {
    const bool named = !E.Pcr_Code.empty();
    if (!Save_File(E) && (named || !E.Pcr_Code.empty())) return;
  } else if (E.Changed && !Offer_Saving(E, "The control file has unsaved changes.")) {
    return;  // changed since it was saved: asked as before
  }
  Drop_Model(E);
  enable_all(false);
  Update_Status_Bar(E);
  put_default_picture(E);
}

bool Save_File(Editor_State& E) {
  if (!E.Have_Model) return false;
  // A model without a pattern gives a file that no reader takes back.
  if (E.Model.Npatt < 1) {
    Error_Box("The control file has no pattern yet: it is not written");
    return false;
  }
  if (E.Pcr_Code.empty()) {
    std::string chosen;
    if (!choose_save_name(E, chosen)) return false;
    E.Pcr_Code = Code_Of_Chosen_Name(chosen);
  }
  if (!write_file(E)) return false;
  E.Saved_Flag = true;
  Update_Editor_Menu(E);
  Update_Status_Bar(E);
  return true;
}

void Save_File_As(Editor_State& E) {
  if (!E.Have_Model) return;
  if (E.Model.Npatt < 1) {
    Error_Box("The control file has no pattern yet: it is not written");
    return;
  }
  std::string chosen;
  if (!choose_save_name(E, chosen)) return;  // cancelled: nothing written
  const std::string old_code = E.Pcr_Code;
  E.Last_Directory = before_last_separator(chosen);
  E.Pcr_Code = Code_Of_Chosen_Name(chosen);
  if (!write_file(E)) {
    E.Pcr_Code = old_code;
    return;
  }
  Update_Editor_Menu(E);
  Update_Status_Bar(E);
}

void Reload_File(Editor_State& E) {
  if (E.Pcr_Code.empty()) return;
  if (E.Changed && !Question_Box("Reload " + Control_File_Path(E) + " and lose the changes made since it was read?"))
    return;
  std::string message;
  if (!Read_Current_File(E, message)) {
    Error_Box(message);  // the model stays as it was
    return;
  }
  Set_File_Menu_State(true);
  Update_Editor_Menu(E);
  Update_Status_Bar(E);
  name_missing_inputs(E);
}

void Check_External_Change(Editor_State& E) {
  if (E.Pcr_Code.empty() || !E.Have_Model) return;
  const platform::FileStamp now = platform::file_stamp(Control_File_Path(E));
  if (!Stamp_Changed(E.File_Stamp, now)) return;
  E.File_Stamp = now;  // one change is offered once
  if (Question_Box("The PCR File was modified by external program\r\nRe-load PCR File?")) Load_Current_File(E);
}

}  // namespace Ovrin
