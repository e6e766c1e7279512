// gkirenza's commands on the kit: the input dialog filled from and read into
// the document, the atoms grid sized by its spin field, the runs of kirenza.
#include "tools/representations/gkirenza_window.h"

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "tools/bond-valence/front_end_shell.h"

namespace Gkirenza {
namespace {

constexpr int kInput = 101, kKvec = 1007, kAtoms = 1013, kCount = 1020;
const std::string kFilter = "Kirenza Input File|*.smb|", kTitle = "Kirenza Gui Interface";
const std::string kEditorTitle = "Kirenza Text Editor";
const std::string kReal = "(f9.5)";

void Size_Atoms_Grid(int n) {
  wkit::WDialogSelect(kInput);
  const int rows = n > 0 ? n : 3;
  wkit::WGridRows(kAtoms, rows);
  for (int r = 1; r <= rows; ++r) wkit::WGridLabelRow(kAtoms, r, "Atom #" + std::to_string(r));
  wkit::WDialogFieldState(kAtoms, n > 0 ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::take_dialog_error();
}

void Fill_Input_Dialog(const Document& d) {
  wkit::WDialogSelect(kInput);
  wkit::WDialogPutString(1002, d.name_code);
  wkit::WDialogPutString(1022, platform::current_directory());
  wkit::WDialogPutString(1004, d.title);
  wkit::WDialogPutString(1006, d.spg_text);
  for (int c = 0; c < 3; ++c) wkit::WGridPutCellReal(kKvec, c + 1, 1, d.k[static_cast<std::size_t>(c)], kReal);
  wkit::WDialogPutString(1012, d.bz_label);
  wkit::WDialogPutRadioButton(d.polar == 1 ? 1015 : 1016);
  wkit::WDialogPutCheckBox(1025, d.full_reps);
  wkit::WDialogPutCheckBox(1028, d.extended);
  wkit::WDialogPutCheckBox(1027, d.short_output);
  wkit::WDialogPutCheckBox(1017, d.atoms_in_cell);
  wkit::WDialogPutCheckBox(1026, d.sublattices);
  const int n = static_cast<int>(d.atoms.size());
  wkit::WDialogPutInteger(kCount, n);
  Size_Atoms_Grid(n);
  for (int r = 1; r <= n; ++r) {
    const Atom& a = d.atoms[static_cast<std::size_t>(r - 1)];
    wkit::WGridPutCellString(kAtoms, 1, r, a.label);
    wkit::WGridPutCellReal(kAtoms, 2, r, a.x, kReal);
    wkit::WGridPutCellReal(kAtoms, 3, r, a.y, kReal);
    wkit::WGridPutCellReal(kAtoms, 4, r, a.z, kReal);
  }
  wkit::take_dialog_error();
}

std::string get_text(int field) {
  std::string s;
  wkit::WDialogGetString(field, s);
  return text::rtrim(s);
}

void Read_Input_Dialog(Front_End_State& S) {
  Document& d = S.doc;
  std::vector<std::string> errors;
  wkit::WDialogSelect(kInput);
  d.name_code = text::strip(get_text(1002));
  if (d.name_code.empty()) errors.push_back("Codefil isn't defined, please enter a code for files!");
  d.working_dir = text::strip(get_text(1022));
  if (!d.working_dir.empty()) {
    if (platform::directory_exists(d.working_dir)) platform::change_directory(d.working_dir);
    else errors.push_back("The working directory " + d.working_dir + " does not exist");
  }
  d.title = get_text(1004);
  d.spg_text = get_text(1006);
  bool k_ok = true;
  for (int c = 0; c < 3; ++c) k_ok = wkit::WGridGetCellReal(kKvec, c + 1, 1, d.k[static_cast<std::size_t>(c)]) && k_ok;
  wkit::take_dialog_error();
  if (!k_ok) errors.push_back("K-Vector isn't defined");
  d.bz_label = text::fit(get_text(1012), 2);
  int sel = 0, on = 0;
  wkit::WDialogGetRadioButton(1015, sel);
  d.polar = sel == 1015 ? 1 : 0;
  wkit::WDialogGetCheckBox(1025, on), d.full_reps = on != 0;
  wkit::WDialogGetCheckBox(1028, on), d.extended = on != 0;
  wkit::WDialogGetCheckBox(1027, on), d.short_output = on != 0;
  wkit::WDialogGetCheckBox(1017, on), d.atoms_in_cell = on != 0;
  wkit::WDialogGetCheckBox(1026, on), d.sublattices = on != 0;
  int n = 0;
  wkit::WDialogGetInteger(kCount, n);
  d.atoms.assign(static_cast<std::size_t>(std::max(n, 0)), Atom{});
  bool atoms_ok = true;
  for (int r = 1; r <= n && atoms_ok; ++r) {
    Atom& a = d.atoms[static_cast<std::size_t>(r - 1)];
    atoms_ok = wkit::WGridGetCellString(kAtoms, 1, r, a.label) && wkit::WGridGetCellReal(kAtoms, 2, r, a.x) &&
               wkit::WGridGetCellReal(kAtoms, 3, r, a.y) && wkit::WGridGetCellReal(kAtoms, 4, r, a.z);
    a.label = text::strip(a.label);
  }
  wkit::take_dialog_error();
  if (!atoms_ok) errors.push_back("Maybe some cells on Atoms informations aren't defined");
  for (const auto& e : errors) Front_End::Error_Message(e);
  S.input_error = !errors.empty();
}

void Load_Input_File(Front_End_State& S) {
  Document& d = S.doc;
  if (text::strip(d.full_code).empty()) return;
  const std::string path = d.full_code + ".smb";
  if (!platform::file_exists(path)) {
    Front_End::Error_Message("File not exists");
    return;
  }
  for (const auto& m : Read_Input_Keywords(d, path)) Front_End::Error_Message(m);
  Fill_Input_Dialog(d);
}

void Set_Codes(Document& d, const std::string& path) {
  const std::string ext = platform::file_extension(path);
  d.full_code = path.substr(0, path.size() - ext.size());
  d.name_code = platform::file_stem(path);
}

void Write_Input_File(const Front_End_State& S) {
  std::string why;
  const std::string file = S.doc.name_code + ".smb";
  if (!Gkirenza::Write_Input_File(S.doc, file, &why))
    Front_End::Error_Message("The file " + Front_End::In_Current_Directory(file) + " cannot be written: " + why);
}

void Open_File(Front_End_State& S) {
  const std::string path = Front_End::Select_File(kFilter, kTitle, false);
  if (path.empty()) return;  // a cancelled selector changes nothing
  Clear_Input_Data(S.doc);
  S.input_error = false;
  Set_Codes(S.doc, path);
  Load_Input_File(S);
}

void Save_As(Front_End_State& S) {
  const std::string path = Front_End::Select_File(kFilter, kTitle, true);
  if (path.empty()) return;  // cancelled: nothing written
  Set_Codes(S.doc, path);
  Write_Input_File(S);
  wkit::WDialogSelect(kInput);
  wkit::WDialogPutString(1002, S.doc.name_code);
  wkit::WDialogPutString(1022, platform::current_directory());
}

void View_File(const std::string& file) {
  Front_End::View_Existing_File(file, kEditorTitle);
  wkit::WDialogSelect(kInput);
}

void Select_Working_Directory() {
  const std::string dir = Front_End::Select_Directory("Select Working Directory");
  wkit::WDialogSelect(kInput);
  if (!dir.empty()) wkit::WDialogPutString(1022, dir);
}

bool Command(Front_End_State& S, int id) {
  Document& d = S.doc;
  switch (id) {
    case 40005:
      Clear_Input_Data(d);
      S.input_error = false;
      Fill_Input_Dialog(d);
      break;
    case 40006: Open_File(S); break;
    case 40008:
      Read_Input_Dialog(S);
      if (!S.input_error) Write_Input_File(S);
      break;
    case 40009:
      Read_Input_Dialog(S);
      if (!S.input_error) Save_As(S);
      break;
    case 40002:
      Read_Input_Dialog(S);
      if (S.input_error) break;
      Write_Input_File(S);
      Front_End::Run_Console_Program("kirenza", d.name_code, 0);
      View_File(d.name_code + ".bsr");
      break;
    case 40007:
    case 40012: View_File(d.name_code + ".bsr"); break;
    case 40010: View_File(d.name_code + ".zdvr"); break;
    case 40102: View_File(d.name_code + ".smb"); break;
    case 40003: Front_End::Show_Help(S.suite_dir, "kirenza.html"); break;
    case 40004:
    case 40011: return false;
    default: break;
  }
  return true;
}

}  // namespace

int Gkirenza_Main(Front_End_State& S, const std::vector<std::string>& args) {
  if (!wkit::WInitialise() || !Register_Tables()) return 1;
  S.suite_dir = platform::get_env("ZANDROVI").value_or("");
  if (!args.empty() && !text::strip(args[0]).empty()) Set_Codes(S.doc, args[0]);
  using wkit::WindowOption;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::Resizable, 15, 15, 30001,
                        kTitle, kInput))
    return 1;
  wkit::status_bar_parts(0, {360, 180, -1});
  wkit::window_resize(0, 700, 1);
  Size_Atoms_Grid(0);
  if (!S.doc.full_code.empty()) S.doc.full_code = Front_End::Enter_Folder_Of(S.doc.full_code);
  Load_Input_File(S);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::Command && !Command(S, m.value1)) break;
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.kind == wkit::MessageKind::PushButton && m.value2 == kInput) {
      if (m.value1 == 9) Front_End::Show_Help(S.suite_dir, "kirenza.html");
      else Select_Working_Directory();
    }
    if (m.kind == wkit::MessageKind::FieldChanged && m.value2 == kInput && m.value1 == kCount) {
      int n = 0;
      wkit::WDialogSelect(kInput);
      wkit::WDialogGetInteger(kCount, n);
      Size_Atoms_Grid(std::max(n, 0));
    }
  }
  wkit::WindowClose();
  return 0;
}

}  // namespace Gkirenza
