// gkirenza's commands on the kit: the input dialog filled from and read into
// the document, the atoms grid sized by its spin field, the runs of kirenza.
#include "tools/representations/gkirenza_window.h"

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/front_end_shell.h"

namespace Gkirenza {
namespace {

// Numbers of the dialog and its fields as input_dialog() in gkirenza_tables.cpp gives them; the
// two places must agree.
constexpr int kInput = 101, kKvec = 1007, kAtoms = 1013, kCount = 1020;
// Reals are shown with five decimals, so 1/3 stands in a cell as 0.33333.
const std::string kReal = "(f9.5)";

// Gives the atoms grid one labelled row per atom. With n = 0 it keeps three rows but disables
// them, so the grid stays visible; n = 5 gives five enabled rows.
void Size_Atoms_Grid(int n) {
  wkit::WDialogSelect(kInput);
  const int rows = n > 0 ? n : 3;
  wkit::WGridRows(kAtoms, rows);
  for (int r = 1; r <= rows; ++r) wkit::WGridLabelRow(kAtoms, r, "Atom #" + std::to_string(r));
  wkit::WDialogFieldState(kAtoms, n > 0 ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  wkit::take_dialog_error();
}

// Copies the document into the dialog. The directory shown is the current one of the process, not
// d.working_dir, because Read_Input_Dialog changes directory as soon as it accepts a new one.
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
  // The rows have to exist before the loop below writes into them, so the grid is sized first.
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

// Only trailing blanks go; a title keeps its leading ones, and the callers strip the file code and
// the directory on both sides.
std::string get_text(int field) {
  std::string s;
  wkit::WDialogGetString(field, s);
  return text::rtrim(s);
}

// Copies the dialog into the document and gathers all complaints before showing them, so one pass
// tells the user everything. The document is overwritten even when something is wrong;
// S.input_error is what tells View::Read_Dialog to refuse.
void Read_Input_Dialog(Front_End_State& S) {
  Document& d = S.doc;
  std::vector<std::string> errors;
  wkit::WDialogSelect(kInput);
  d.name_code = text::strip(get_text(1002));
  if (d.name_code.empty()) errors.push_back("Codefil isn't defined, please enter a code for files!");
  d.working_dir = text::strip(get_text(1022));
  // A blank directory field leaves the current directory as it is.
  if (!d.working_dir.empty()) {
    if (platform::directory_exists(d.working_dir)) platform::change_directory(d.working_dir);
    else errors.push_back("The working directory " + d.working_dir + " does not exist");
  }
  d.title = get_text(1004);
  d.spg_text = get_text(1006);
  if (const std::string fault = Group_Field_Fault(d.spg_text); !fault.empty()) errors.push_back(fault);
  bool k_ok = true;
  // The cell is read before k_ok is tested, so a bad kx does not keep ky and kz from being read.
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
  // The old atoms are dropped and the list takes the spinner's length; a negative count gives an
  // empty list.
  d.atoms.assign(static_cast<std::size_t>(std::max(n, 0)), Atom{});
  bool atoms_ok = true;
  // Reading stops at the first row with an unreadable cell; the atoms after it keep a blank label
  // and zero coordinates.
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

// Connects the shell's commands to the document. It holds only a reference, so the state must
// outlive the view.
class View : public Front_End::Document_View {
 public:
  explicit View(Front_End_State& s) : S(s) {}
  std::string& Full_Code() override { return S.doc.full_code; }
  std::string& Name_Code() override { return S.doc.name_code; }
  void Clear() override {
    Clear_Input_Data(S.doc);
    S.input_error = false;
  }
  void Read_File(const std::string& path) override {
    for (const auto& m : Read_Input_Keywords(S.doc, path)) Front_End::Error_Message(m);
  }
  std::string Format_Fault(const std::string& path) override { return Input_File_Fault(path); }
  void Fill_Dialog() override { Fill_Input_Dialog(S.doc); }
  bool Read_Dialog() override {
    Read_Input_Dialog(S);
    return !S.input_error;
  }
  bool Write_File(const std::string& path, std::string& why) override {
    const bool ok = Write_Input_File(S.doc, path, &why, &S.pir);
    // A file can be written and still lack its irreps block; that message is shown although the
    // result is true.
    if (ok && !S.pir.message.empty()) Front_End::Error_Message(S.pir.message);
    return ok;
  }
  void Field_Changed(int field) override {
    if (field != kCount) return;
    int n = 0;
    wkit::WDialogGetInteger(kCount, n);
    Size_Atoms_Grid(std::max(n, 0));
  }
  std::string Result_File(int id) override {
    const std::string& c = S.doc.name_code;
    // The names carry no directory, so they are looked for in the current one. A command without a
    // result file gives a blank name.
    switch (id) {
      case 40007:
      case 40012: return c + ".bsr";
      case 40010: return c + ".zdvr";
      case 40102: return c + ".smb";
      default: return "";
    }
  }
  void Window_Opened() override { Size_Atoms_Grid(0); }

 private:
  Front_End_State& S;
};

}  // namespace

// Starts the kit, then registers the tables, then hands control to the shell with the view; the
// result is 1 when the kit or the tables fail.
int Gkirenza_Main(Front_End_State& S, const std::vector<std::string>& args) {
  if (!wkit::WInitialise() || !Register_Tables()) return 1;
  Front_End::Texts t;
  t.extension = ".smb";
  t.filter = "Kirenza Input File|*.smb|";
  t.selector_title = t.window_title = "Kirenza Gui Interface";
  t.editor_title = "Kirenza Text Editor";
  t.program = "kirenza";
  t.result_extension = ".bsr";
  t.help_page = "kirenza.html";
  t.missing_file = "File not exists";
  t.missing_result_box = false;
  t.width = 700;
  t.status_parts = {360, 180, -1};
  // Without the environment variable the database folder stays blank.
  S.pir.directory = text::strip(platform::get_env("ZANDROVI").value_or(""));
  View view(S);
  return Front_End::Run_Program(view, t, args);
}

}  // namespace Gkirenza
