// Vesmaran's commands on the kit: the input dialog filled from and read into
// the document, the grids sized by their spin fields, the runs of tesvalor.
#include "tools/bond-valence/vesmaran_window.h"

#include <array>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/front_end_shell.h"

namespace Vesmaran {
namespace {

constexpr int kInput = 101, kRunning = 105, kOperators = 107;

// The three grids: spin field, grid, rows when empty, row label.
struct Grid_Of {
  int spin, grid, empty_rows;
  const char* label;
};
constexpr std::array<Grid_Of, 3> kGrids{{{1020, 1013, 3, "Atom #"}, {1025, 1015, 2, "BVSpar #"},
                                         {1035, 1033, 2, "Ykvx #"}}};

std::vector<std::string>& grid_strings(Document& d, int grid) {
  return grid == 1013 ? d.atoms : grid == 1015 ? d.bv_params : d.vesta_cmds;
}

// Rows 1..n of a grid in use and labelled; n = 0 leaves it disabled.
void Size_Grid(const Grid_Of& g, int n) {
  if (n > 0) {
    wkit::WDialogFieldState(g.grid, wkit::FieldState::Enabled);
    wkit::WGridRows(g.grid, n);
    for (int r = 1; r <= n; ++r) wkit::WGridLabelRow(g.grid, r, g.label + std::to_string(r));
  } else {
    wkit::WGridRows(g.grid, g.empty_rows);
    for (int r = 1; r <= g.empty_rows; ++r) wkit::WGridLabelRow(g.grid, r, g.label + std::to_string(r));
    wkit::WDialogFieldState(g.grid, wkit::FieldState::Disabled);
  }
  wkit::take_dialog_error();
}

void Put_Operator_List(const Document& d) {
  if (!wkit::WDialogSelect(kOperators)) wkit::WDialogLoad(kOperators);
  wkit::WDialogPutString(1046, Operator_List_Text(d.spg));
  wkit::WDialogSelect(kInput);
}

void Fill_Input_Dialog(const Document& d) {
  Put_Operator_List(d);
  wkit::WDialogPutString(1002, d.name_code);
  wkit::WDialogPutString(1041, d.restraints_file);
  wkit::WDialogPutCheckBox(1044, d.ops_given ? 1 : 0);
  wkit::WDialogPutString(1022, platform::current_directory());
  wkit::WDialogPutString(1004, d.title);
  wkit::WDialogPutString(1006, d.spg_symbol);
  wkit::WDialogPutString(1012, d.cell_text);
  wkit::WDialogPutString(1016, d.tol_text);
  wkit::WDialogPutString(1014, d.dmax_text);
  wkit::WDialogPutString(1040, d.restda_text);
  wkit::WDialogPutCheckBox(1009, d.distances ? 1 : 0);
  wkit::WDialogPutCheckBox(1011, d.restraints ? 1 : 0);
  wkit::WDialogPutCheckBox(1036, d.softbvs ? 1 : 0);
  static constexpr int maps[] = {1031, 1028, 1032}, ascii[] = {1037, 1038, 1039};
  if (d.map_kind >= 1 && d.map_kind <= 3) wkit::WDialogPutRadioButton(maps[d.map_kind - 1]);
  if (d.ascii_kind >= 1 && d.ascii_kind <= 3) wkit::WDialogPutRadioButton(ascii[d.ascii_kind - 1]);
  for (const Grid_Of& g : kGrids) {
    const auto& s = g.grid == 1013 ? d.atoms : g.grid == 1015 ? d.bv_params : d.vesta_cmds;
    const int n = static_cast<int>(s.size());
    wkit::WDialogPutInteger(g.spin, n);
    Size_Grid(g, n);
    for (int r = 1; r <= (n > 0 ? n : g.empty_rows); ++r)
      wkit::WGridPutCellString(g.grid, 1, r, n > 0 ? s[static_cast<std::size_t>(r - 1)] : std::string());
    if (g.grid == 1013) wkit::WDialogPutString(1029, d.map_text);
  }
  wkit::take_dialog_error();
}

std::string get_text(int field) {
  std::string s;
  wkit::WDialogGetString(field, s);
  return text::rtrim(s);
}

// Rows 1..count of a grid into its strings; false when a cell cannot be read.
bool Read_Grid(Document& d, const Grid_Of& g) {
  int n = 0;
  wkit::WDialogGetInteger(g.spin, n);
  auto& s = grid_strings(d, g.grid);
  s.assign(static_cast<std::size_t>(std::max(n, 0)), "");
  wkit::take_dialog_error();
  for (int r = 1; r <= n; ++r) {
    std::string cell;
    if (!wkit::WGridGetCellString(g.grid, 1, r, cell)) {
      wkit::take_dialog_error();
      return false;
    }
    s[static_cast<std::size_t>(r - 1)] = text::rtrim(cell);
  }
  return true;
}

void Read_Input_Dialog(Front_End_State& S) {
  Document& d = S.doc;
  wkit::WDialogSelect(kInput);
  S.input_error = false;
  d.name_code = text::strip(get_text(1002));
  d.restraints_file = get_text(1041);
  d.working_dir = text::strip(get_text(1022));
  if (!d.working_dir.empty() && platform::directory_exists(d.working_dir)) platform::change_directory(d.working_dir);
  d.title = get_text(1004);
  if (!d.ops_given) d.spg_symbol = get_text(1006);
  d.cell_text = get_text(1012);
  d.tol_text = get_text(1016);
  d.dmax_text = get_text(1014);
  d.restda_text = get_text(1040);
  int on = 0;
  wkit::WDialogGetCheckBox(1009, on), d.distances = on != 0;
  wkit::WDialogGetCheckBox(1011, on), d.restraints = on != 0;
  wkit::WDialogGetCheckBox(1036, on), d.softbvs = on != 0;
  int sel = 0;
  wkit::WDialogGetRadioButton(1031, sel);
  d.map_kind = sel == 1031 ? 1 : sel == 1028 ? 2 : sel == 1032 ? 3 : 0;
  wkit::WDialogGetRadioButton(1037, sel);
  d.ascii_kind = sel == 1037 ? 1 : sel == 1038 ? 2 : sel == 1039 ? 3 : 0;
  std::vector<std::string> errors = Check_Document(d);
  if (!Read_Grid(d, kGrids[0])) errors.push_back("Maybe some cells of the Atom information lines are not defined");
  d.map_text = get_text(1029);
  if (!Read_Grid(d, kGrids[1])) errors.push_back("Maybe some cells of the BVS parameters grids are not defined");
  if (!Read_Grid(d, kGrids[2])) errors.push_back("Maybe some cells of the YKVX commands grids are not defined");
  wkit::take_dialog_error();
  for (const auto& e : errors) Front_End::Error_Message(e);
  S.input_error = !errors.empty();
}

void Resize_Input_Grids(Front_End_State& S, int field) {
  for (const Grid_Of& g : kGrids) {
    if (g.spin != field) continue;
    int n = 0;
    wkit::WDialogSelect(kInput);
    wkit::WDialogGetInteger(g.spin, n);
    grid_strings(S.doc, g.grid).assign(static_cast<std::size_t>(std::max(n, 0)), "");
    Size_Grid(g, std::max(n, 0));
  }
}

void Show_Messages(const Messages& m) {
  for (const auto& e : m.errors) Front_End::Error_Message(e);
  for (const auto& i : m.infos) Front_End::Info_Message(i);
}

void Run_Vesta(const Front_End_State& S) {
  if (text::strip(S.vesta_path).empty()) return;
  const std::string file = S.doc.name_code + "_str.vesta";
  if (!platform::file_exists(file)) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1,
                      "The file: " + S.doc.name_code + "_str.vesta does not exist!", "Info_Message");
    return;
  }
  Front_End::Start_Program(Vesta_Arguments(S.vesta_path, file));
}

void View_Operator_List(const Front_End_State& S) {
  if (!wkit::WDialogSelect(kOperators)) Put_Operator_List(S.doc);
  wkit::WDialogSelect(kOperators);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  wkit::WDialogSelect(kInput);
}

void Import_Cif(Front_End_State& S, const Front_End::Texts& texts, Front_End::Document_View& view);

class View : public Front_End::Document_View {
 public:
  View(Front_End_State& s, const Front_End::Texts& t) : S(s), texts(t) {}
  std::string& Full_Code() override { return S.doc.full_code; }
  std::string& Name_Code() override { return S.doc.name_code; }
  void Clear() override {
    Clear_Input_Data(S.doc);
    S.input_error = false;
  }
  void Read_File(const std::string& path) override { Show_Messages(Read_Input_Keywords(S.doc, path)); }
  void Fill_Dialog() override { Fill_Input_Dialog(S.doc); }
  bool Read_Dialog() override {
    Read_Input_Dialog(S);
    return !S.input_error;
  }
  bool Write_File(const std::string& path, std::string& why) override {
    return Write_Input_File(S.doc, path, &why);
  }
  void Field_Changed(int field) override { Resize_Input_Grids(S, field); }
  std::string Result_File(int id) override {
    const std::string& c = S.doc.name_code;
    switch (id) {
      case 40007:
      case 40012: return c + ".bvs";
      case 40010: return text::strip(S.doc.restraints_file);
      case 40014: return c + "_sum.bvs";
      case 40102: return c + ".tkr";
      default: return "";
    }
  }
  bool Command(int id) override {
    if (id == 40013) Import_Cif(S, texts, *this);
    else if (id == 40015) Run_Vesta(S);
    else return false;
    return true;
  }
  bool Push_Button(int id) override {
    if (id != 1043) return false;
    View_Operator_List(S);
    return true;
  }

 private:
  Front_End_State& S;
  const Front_End::Texts& texts;
};

// The CIF as <name>_tkr.tkr beside it, asking before an existing one is
// replaced; on any failure the document stays as it was.
void Import_Cif(Front_End_State& S, const Front_End::Texts& texts, Front_End::Document_View& view) {
  const std::string path = Front_End::Select_File("Tesvalor Input File|*.cif|", texts.selector_title, false);
  if (path.empty()) return;
  Document fresh = S.doc;
  Clear_Input_Data(fresh);
  Set_Codes_From_Path(fresh, path);
  Messages m;
  const bool ok = Import_Cif_File(fresh, path, [&](const std::string& file) {
    return Front_End::Yes_No("The file " + file + " exists already. Replace it?", texts.selector_title);
  }, m);
  Show_Messages(m);
  if (!ok) return;
  S.doc = std::move(fresh);
  S.input_error = false;
  Front_End::Load_Input_File(view, texts);
}

}  // namespace

int Vesmaran_Main(Front_End_State& S, const std::vector<std::string>& args) {
  if (!wkit::WInitialise() || !Register_Tables()) return 1;
  S.vesta_path = Read_Vesta_Path(Settings_File(platform::get_env("HOME").value_or("")));
  Front_End::Texts t;
  t.extension = ".tkr";
  t.filter = "Tesvalor Input File|*.tkr|";
  t.selector_title = "Tesvalor GU-Interface";
  t.window_title = "Tesvalor GUI-Interface";
  t.editor_title = "Tesvalor Text Editor";
  t.program = "tesvalor";
  t.result_extension = ".bvs";
  t.help_page = "tesvalor.html";
  t.menu_help_page = "Tesvalor.html";
  t.missing_file = "Operation Cancelled: File does not exist";
  t.notice_dialog = kRunning;
  t.reload_after_run = true;
  t.blank_directory_first = true;
  t.ask_before_replacing = true;
  View view(S, t);
  // The code of the argument is its text before the extension: an argument
  // whose file name has no full stop names no file, and nothing is loaded.
  std::vector<std::string> a = args;
  if (!a.empty() && platform::file_name_part(a[0]).find('.') == std::string::npos) a[0].clear();
  return Front_End::Run_Program(view, t, a);
}

}  // namespace Vesmaran
