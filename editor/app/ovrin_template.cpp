/*
 * Runs the simple-calculation dialog and reads plain keyword files into a new model.
 * Dialog_Template loads the dialog and hands its loop three callbacks that share one Template_Run,
 * whose flags therefore last for a single opening. The import buttons change the model in
 * Editor_State and refill the two tab pages from it, while OK writes radiation and instrument into
 * that same model. Field calls act on the dialog selected last, so a page is selected before its
 * fields are touched. Template_Tables declares the controls under the ids used throughout.
 */
#include "editor/app/ovrin_template.h"

#include <array>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/geometry_page.h"
#include "editor/sections/page_loop.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "main/model/irf_file.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using wkit::GridColumnKind;

constexpr int Xray = 1377, Neutron = 1379, Tof = 1384, Defaults = 1245, Irf_File = 1450, Irf_Name = 1370,
              Browse = 1105, Ascii = 1456, Cif = 1452, Shelx = 1451, Tabs = 1388;
constexpr int Cell_Grid = 1372, Symbol = 1373, Magnetic = 1375, Operators = 1390, Operator_Grid = 1376;
constexpr int Atom_Grid = 1374, Magnetic_Grid = 1395;

// Gives the id of the pressed button in the group that starts at first. The 0 it begins with
// matches no button, so callers then fall through to X-ray and the default instrument.
int radio(int first) {
  int id = 0;
  wkit::WDialogGetRadioButton(first, id);
  return id;
}

// State of one opening of the dialog. imported tells accept to keep the held model; magnetic
// repeats the check box of the cell page, so that the atoms page can be set without selecting the
// other page.
struct Template_Run {
  Editor_State& E;
  bool imported = false, magnetic = false;

  void fill_pages();
  void import(int button);
  void browse();
  bool accept();
  void field_changed(int dialog, int field);
};

// Shows phase 1 of pattern 1 on both pages and leaves the main dialog selected. Without a phase or
// a pattern it returns first, as every access below uses index 1.
void Template_Run::fill_pages() {
  const auto& m = E.Model;
  if (m.Nph < 1 || m.Npatt < 1) return;
  wkit::WDialogSelect(Template_Cell_Page);
  const auto& cell = m.In_Pattern(1, 1).Phase_Cell;
  // Grid columns count from 1 and the cell array from 0. Columns 1 to 3 are lengths with six
  // decimals, 4 to 6 angles with three.
  for (int c = 1; c <= 6; ++c)
    wkit::WGridPutCellReal(Cell_Grid, c, 1, cell[static_cast<std::size_t>(c - 1)], c <= 3 ? "(f11.6)" : "(f11.3)");
  wkit::WDialogPutString(Symbol, text::strip(m.Phase(1).SpG_Symbol).substr(0, 20));
  Field_On(Operators, false);
  Field_On(Operator_Grid, false);
  wkit::WDialogSelect(Template_Atoms_Page);
  const int nat = m.Phase(1).Nat;
  wkit::WGridRows(Atom_Grid, nat);
  // The offset is added to an index that starts at 1, so the phase's first atom is first + 1.
  const int first = m.Atom_Offset(1);
  for (int i = 1; i <= nat; ++i) {
    const auto& a = m.Atom(first + i);
    wkit::WGridLabelRow(Atom_Grid, i, "Atom #" + std::to_string(i));
    wkit::WGridPutCellString(Atom_Grid, 1, i, text::strip(a.Atom_Lab));
    wkit::WGridPutCellString(Atom_Grid, 2, i, text::strip(a.Atom_Typ));
    // Parameters 1 to 5 go to columns 3 to 7, headed x, y, z, Biso and Occ in Template_Tables.
    for (int k = 1; k <= 5; ++k) wkit::WGridPutCellReal(Atom_Grid, 2 + k, i, a.Slots.Par(k), "(f10.5)");
  }
  Field_On(Magnetic_Grid, false);
  wkit::take_dialog_error();
  wkit::WDialogSelect(Template_Dialog);
}

void Template_Run::import(int button) {
  if (button == Ascii) {
    std::string chosen = text::strip(E.Last_Directory).empty() ? std::string() : text::strip(E.Last_Directory) + E.Path_Separator;
    chosen += "*.*";
    if (wkit::WSelectFile("Ascii Input File|*.*|", wkit::SelectOption::MustExist, chosen, "Zandrovi Editor Files")) {
      // The folder is remembered as soon as a file is chosen, even if reading it then fails.
      if (const auto sep = chosen.find_last_of("/\\"); sep != std::string::npos) E.Last_Directory = chosen.substr(0, sep);
      std::string message;
      if (Import_Plain_File(E, chosen, message)) {
        // The code and the file menu change only after a successful read; on failure the earlier
        // model still stands and keeps its code.
        E.Pcr_Code = Code_Of_Chosen_Name(chosen);
        Set_File_Menu_State(true);
      } else {
        Error_Box(message);
      }
      Update_Status_Bar(E);
    }
  } else {
    Import_File(E, button == Cif);
  }
  // Reached after a cancel or a failure as well, when the pages show whatever model is held. That
  // is why accept tests the model again and does not rely on imported alone.
  fill_pages();
  imported = true;
}

// Puts the chosen name into the Irf_Name field; cancelling the selector empties that field.
void Template_Run::browse() {
  const std::string here = wkit::IOsDirName();
  std::string name;
  if (wkit::WSelectFile("Name of Intrumental Resolution File|*.irf|", wkit::SelectOption::MustExist, name, "IRF Files")) {
    const auto sep = name.find_last_of("/\\");
    // The dot is looked for from the last separator on, so one in a folder name does not count:
    // "/run.1/lab" becomes "/run.1/lab.irf", while "lab.irf" stays.
    if (name.find('.', sep == std::string::npos ? 0 : sep) == std::string::npos) name += ".irf";
  } else {
    name.clear();
  }
  wkit::IOsDirChange(here);  // the selector leaves the working folder as it was
  wkit::WDialogSelect(Template_Dialog);
  wkit::WDialogPutString(Irf_Name, name);
}

// OK: false (after the box) keeps the dialog open.
bool Template_Run::accept() {
  auto& E0 = E;
  // A conversion that gave nothing (its selector cancelled with no model held) starts afresh too.
  if (!imported || !E0.Have_Model || E0.Model.Nph < 1 || E0.Model.Npatt < 1) {
    // The screen settings of the old model are carried into the new one. While imported is false
    // each OK builds afresh, so a retry after a refused resolution file does not start from a
    // half-changed model.
    Run_Model::Control_File_Model m = One_Phase_Model(E0.Model.Screen);
    if (text::strip(m.Title).empty()) m.Title = "COMM ";
    E0.Model = std::move(m);
    E0.Have_Model = true;
  }
  auto& m = E0.Model;
  E0.New_File_Flag = true;
  E0.Changed = true;
  auto& pat = m.Pattern(1);
  pat.Ls2 = 4;
  wkit::WDialogSelect(Template_Dialog);
  // Neutron gives Job 3, time of flight -3 together with Uni 1, and anything else 2.
  const int kind = radio(Xray);
  if (kind == Neutron) {
    pat.Job = 3;
  } else if (kind == Tof) {
    pat.Job = -3;
    pat.Uni = 1;
  } else {
    pat.Job = 2;
  }
  // With default values chosen this block is skipped, and Res and Irf_Name keep what the model
  // already holds.
  if (radio(Defaults) == Irf_File) {
    std::string file;
    wkit::WDialogGetString(Irf_Name, file);
    file = text::strip(file);
    if (file.empty()) {
      Error_Box("Instrumental Resolution File is neccesary...");
      wkit::WDialogSelect(Template_Dialog);
      return false;
    }
    const int res = Instrument_Resolution_Files::Get_Irf_Kind(file);
    // Kind 0 skips the reading, but the name and Res 0 are still stored below.
    if (res != 0) {
      std::string why;
      // The instrument is taken before the name and kind are stored, so a file that cannot be used
      // leaves those two as they were and the dialog open.
      if (!Take_Instrument_From_File(m, 1, res, file, why)) {
        Error_Box(why);
        wkit::WDialogSelect(Template_Dialog);
        return false;
      }
      if (res == 5) m.In_Pattern(1, 1).Npr_Phase = 9;
      if (res == 6) m.In_Pattern(1, 1).Npr_Phase = 10;
    }
    m.Pattern(1).Irf_Name = file;
    m.Pattern(1).Res = res;
  }
  m.Pattern(1).Prf = 3;
  return true;
}

// Keeps dependent fields in step with the control that governs them; events from other fields of
// the main dialog and the cell page change nothing.
void Template_Run::field_changed(int dialog, int field) {
  if (dialog == Template_Dialog && (field == Defaults || field == Irf_File)) {
    const bool file = radio(Defaults) == Irf_File;
    Field_On(Irf_Name, file);
    Field_On(Browse, file);
  } else if (dialog == Template_Cell_Page && (field == Magnetic || field == Operators)) {
    wkit::WDialogSelect(Template_Cell_Page);
    int box = 0, n = 0;
    wkit::WDialogGetCheckBox(Magnetic, box);
    magnetic = box != 0;
    Field_On(Operators, magnetic);
    wkit::WDialogGetInteger(Operators, n);
    Field_On(Operator_Grid, magnetic && n >= 1);
    // The spinner runs to 300 but the grid is declared with 100 rows, so a count of 150 shows 100.
    if (magnetic && n >= 1) wkit::WGridRows(Operator_Grid, std::min(n, 100));
  } else if (dialog == Template_Atoms_Page) {
    wkit::WDialogSelect(Template_Atoms_Page);
    // The check box sits on the other page, so the flag from its last change is applied whenever
    // something happens on this one.
    Field_On(Magnetic_Grid, magnetic);
  }
}

bool dialog_message(int d) { return d == Template_Dialog || d == Template_Cell_Page || d == Template_Atoms_Page; }

// The group number serves twice, for the titled group and for the set of buttons that exclude each
// other. A value of "1" marks the button pressed at the start.
DialogField radio_field(int id, const std::string& text, int group, bool chosen) {
  DialogField f = dialog_field(id, FieldKind::RadioButton, text, group);
  f.radio_group = group;
  f.value = chosen ? "1" : "";
  return f;
}


}  // namespace

// Everything is built in the local m and moved into the editor at the very end, so each early
// return leaves the held model untouched.
bool Import_Plain_File(Editor_State& E, const std::string& file, std::string& message) {
  int n = 0;
  SU::Number_Lines(file, n);
  if (n <= 0) return message = "No lines could be read", false;
  std::vector<std::string> lines(static_cast<std::size_t>(n));
  SU::Reading_Lines(file, n, lines);
  // Only the first 80 characters of a line are read; anything after them is ignored.
  for (auto& l : lines) l = l.substr(0, 80);
  Run_Model::Control_File_Model m = One_Phase_Model(E.Model.Screen);
  // The search starts at this line and moves it, so it is set back to 1 before each keyword. The
  // keywords may then stand in any order.
  int at = 1;
  std::string text;
  SU::Read_Key_Str(lines, at, n, "title", text);
  // The prefix counts towards the 150 characters, which leaves 145 for the title itself.
  m.Title = ("COMM " + text::strip(text)).substr(0, 150);
  std::array<float, 10> v{};
  std::array<int, 10> iv{};
  int count = 0;
  at = 1;
  SU::Read_Key_Value(lines, at, n, "cell", v, iv, count);
  if (count != 6) return message = "Cannot read Cell parameters! (" + file + ": a line \"cell\" with six numbers)", false;
  auto& cell = m.In_Pattern(1, 1).Phase_Cell;
  for (std::size_t k = 0; k < 6; ++k) cell[k] = v[k];
  at = 1;
  SU::Read_Key_Str(lines, at, n, "spgr", text);
  auto& ph = m.Phase(1);
  ph.SpG_Symbol = text::strip(text).substr(0, 20);
  CS::Space_Group_Type sg;
  // The symmetry library reports through a shared error flag. It is cleared first so that an old
  // error is not taken for this symbol's, and again after the text is copied.
  CS::Init_Err_Symm();
  CS::Set_SpaceGroup(ph.SpG_Symbol, sg);
  if (CS::Symm_Error_Flag || sg.Spg_Num == 0) {
    const std::string why = CS::Symm_Error_Flag ? text::strip(CS::Symm_Error_Text) : "no space group of that symbol";
    CS::Init_Err_Symm();
    return message = file + ": the space group \"" + ph.SpG_Symbol + "\" is not understood: " + why, false;
  }
  int nat = 0;
  for (at = 1; at <= n; ++at) {
    const int from = at;
    text.clear();
    SU::Read_Key_Str(lines, at, n, "atom", text);
    if (text.empty()) {
      // A bare "atom" line is passed over as a short one; none further ends the list.
      const bool bare = text::lower(text::strip(lines[static_cast<std::size_t>(at - 1)])) == "atom";
      if (at == from && !bare) break;
      continue;
    }
    std::string label, type;
    // Each call cuts the leading word off text, label first and type second, so only the numbers
    // remain for GETNUM.
    SU::Cutst(text, nullptr, &label);
    SU::Cutst(text, nullptr, &type);
    std::array<float, 10> x{};
    std::array<int, 10> ix{};
    int numbers = 0;
    SU::GETNUM(text, x, ix, numbers);
    SU::Init_Err_String();
    // A line without three coordinates is skipped before nat is raised, so the stored atoms stay
    // gapless.
    if (numbers < 3) continue;
    // Exactly NATS atoms are accepted; one more gives up the whole import.
    if (++nat > Run_Model::NATS)
      return message = file + ": more than " + std::to_string(Run_Model::NATS) + " atoms, the most a control file holds", false;
    auto& a = m.Atom(m.Atom_Offset(1) + nat);
    a.Atom_Lab = label.substr(0, 6);
    a.Atom_Typ = type.substr(0, 2);
    a.N_type = 0;
    for (int k = 0; k < 3; ++k) a.Slots.Par(1 + k) = x[static_cast<std::size_t>(k)];
    // Missing trailing values become 1: after x, y, z a single 0.4 gives Biso 0.4 and Occ 1.
    a.Slots.Par(4) = numbers >= 4 ? x[3] : 1.0f;
    a.Slots.Par(5) = numbers >= 5 ? x[4] : 1.0f;
  }
  ph.Nat = nat;
  E.Model = std::move(m);
  E.Have_Model = true;
  E.Changed = true;
  return true;
}

// Only whether with_import is empty matters here, not which word it holds.
void Dialog_Template(Editor_State& E, const std::string& with_import) {
  if (!wkit::WDialogLoad(Template_Dialog)) return;
  Template_Run run{E};
  wkit::WDialogSelect(Template_Cell_Page);
  wkit::WDialogColour(Operators, -1, 65535);
  Field_On(Operators, false);
  Field_On(Operator_Grid, false);
  wkit::WDialogSelect(Template_Dialog);
  Field_On(Irf_Name, false);
  Field_On(Browse, false);
  // After a conversion OK keeps the model. Opened blank, OK replaces even a model already held,
  // unless an import button was used first.
  if (!with_import.empty()) {
    run.fill_pages();
    run.imported = true;
  }
  wkit::WDialogSelect(Template_Dialog);
  Run_Dialog_Loop(
      Template_Dialog, dialog_message, [&](int dialog, int field) { run.field_changed(dialog, field); },
      [&] { return run.accept(); },
      [&](int b) {
        if (b == Browse) run.browse();
        if (b == Ascii || b == Cif || b == Shelx) run.import(b);
      });
}

// Describes the main dialog and its two pages; the Tabs field ties the pages to the dialog by
// their resource ids.
std::vector<wkit::DialogTable> Template_Tables() {
  wkit::DialogTable d;
  d.resource = Template_Dialog;
  d.title = "Simple Calculation Template";
  d.help = "dialog_template.htm";
  d.groups = {{1, "Type"}, {2, "Instrumental Resolution File"}, {3, "Import Files"}};
  DialogField name = dialog_field(Irf_Name, FieldKind::String, "", 2);
  name.width = 40;
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Template_Cell_Page, Template_Atoms_Page};
  d.fields = {radio_field(Xray, "Xray", 1, true),
              radio_field(Neutron, "Neutron", 1, false),
              radio_field(Tof, "T.O.F.", 1, false),
              radio_field(Defaults, "Default values", 2, true),
              radio_field(Irf_File, "IRF File", 2, false),
              name,
              dialog_field(Browse, FieldKind::PushButton, "Browse", 2, true),
              dialog_field(Ascii, FieldKind::PushButton, "Ascii", 3),
              dialog_field(Cif, FieldKind::PushButton, "Cif", 3, true),
              dialog_field(Shelx, FieldKind::PushButton, "Shelx", 3, true),
              tabs,
              dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};

  wkit::DialogTable cell;
  cell.resource = Template_Cell_Page;
  cell.title = "Cell Parameters/ SpaceGroup";
  std::vector<wkit::GridColumn> cell_columns;
  for (const char* h : {"a", "b", "c", "alpha", "beta", "gamma"}) cell_columns.push_back({GridColumnKind::Real, h, 11, {}});
  DialogField symbol = dialog_field(Symbol, FieldKind::String, "Space Group:");
  symbol.width = 20;
  DialogField operators = dialog_field(Operators, FieldKind::Spinner, "Number of total Operators:", 0, true);
  operators.has_range = true;
  operators.min = 0;
  operators.max = 300;
  operators.value = "0";
  cell.fields = {Grid_Field(Cell_Grid, cell_columns, 1, 1, 1), symbol,
                 dialog_field(Magnetic, FieldKind::CheckBox, "Magnetic Phase"), operators,
                 Grid_Field(Operator_Grid,
                      {{GridColumnKind::Text, "Operator", 24, {}},
                       {GridColumnKind::Text, "Magnetic matrix", 24, {}},
                       {GridColumnKind::Real, "Phase", 8, {}}},
                      100, 5)};

  wkit::DialogTable atoms;
  atoms.resource = Template_Atoms_Page;
  atoms.title = "Atoms Information";
  // The column order must match fill_pages, which writes label, type and then the five numbers by
  // position.
  std::vector<wkit::GridColumn> atom_columns = {{GridColumnKind::Text, "Label", 6, {}}, {GridColumnKind::Text, "Type", 4, {}}};
  for (const char* h : {"x", "y", "z", "Biso", "Occ"}) atom_columns.push_back({GridColumnKind::Real, h, 10, {}});
  std::vector<wkit::GridColumn> moment_columns = {{GridColumnKind::Text, "Label", 6, {}},
                                                  {GridColumnKind::Text, "Type", 4, {}}};
  for (const char* h : {"Mx", "My", "Mz", "Phase", "Set"}) moment_columns.push_back({GridColumnKind::Real, h, 8, {}});
  // The atom grid has room for NATS rows, the same limit that Import_Plain_File enforces.
  atoms.fields = {Grid_Field(Atom_Grid, atom_columns, Run_Model::NATS, 6, 0), Grid_Field(Magnetic_Grid, moment_columns, 100, 3, 0)};
  return {d, cell, atoms};
}

}  // namespace Ovrin
