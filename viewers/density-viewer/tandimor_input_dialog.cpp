// Dialog 116 "Input Data": the title and the eight pages of the engine's
// control file.  Each page answers the actions init, write, read, modify and
// button; what a page stores on OK is the core's (tandimor_core.h).
#include <algorithm>
#include <iostream>

#include "lib/symmetry/tables/symmetry_tables.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace Tandimor {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using detail::beside;
using detail::field;
using detail::ranged;

// The names are seen from the dialog: Write puts the stored values into the fields and Read takes
// the fields back into the state. Init fills a blank dialog, Modify follows a changed field, and
// Button answers a selector button on the page.
enum class Action { Init, Write, Read, Modify, Button };

// The dialog numbers of the pages in tab order. The same order is used for filling and for
// reading, so it also decides which page's error is shown first.
constexpr int Pages[8] = {102, 103, 104, 106, 118, 115, 109, 105};
// The index matches Column_Positions and the engine's column tokens, so loops pair field and
// quantity by index. The ids do not run in step with it (1131 is the phase, at index 6), so they
// cannot be computed from the first one.
constexpr int Column_Fields[9] = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};  // h k l fo fc sigma phase a b

DialogField radio(int id, const std::string& caption, int group = 0) { return detail::radio(id, caption, 1, group); }

// Builds the descriptions of the frame, dialog 116, and of its eight pages. The ids given here are
// the ones the page functions use, and the tabs field ties the pages to the frame by number.
std::vector<wkit::DialogTable> input_tables() {
  namespace ST = TELK_Symmetry_Tables;
  ST::Set_Spgr_Info();
  std::vector<std::string> hm, hall;
  // Both lists are filled in table order, so option n of either is entry n of the symmetry table.
  // Page_Space_Group depends on this when it uses a menu position as a table index.
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i) {
    hm.emplace_back(ST::Spgr_Info(i).HM);
    hall.emplace_back(ST::Spgr_Info(i).Hall);
  }
  std::vector<wkit::DialogTable> t;
  DialogField tabs = field(1002, FieldKind::Tabs, "");
  tabs.pages.assign(std::begin(Pages), std::end(Pages));
  DialogField title = field(1147, FieldKind::String, "", 1001);
  title.width = 80;
  t.push_back({116, "Input Data", {{1001, "Title"}}, {title, tabs, field(1, FieldKind::PushButton, "OK"),
                                                       field(2, FieldKind::PushButton, "Cancel")}});
  t.push_back({102, "Data Files", {},
               {field(1028, FieldKind::String, "Codefile:"), field(1078, FieldKind::String, "Work Directory:"),
                beside(field(1082, FieldKind::PushButton, "Change...")), field(1049, FieldKind::String, "Output file:"),
                field(1063, FieldKind::CheckBox, "Binary file")}});
  t.push_back({103, "Cell Parameters", {},
               {ranged(1008, FieldKind::Real, "a:", 0, 200), beside(ranged(1009, FieldKind::Real, "b:", 0, 200)),
                beside(ranged(1010, FieldKind::Real, "c:", 0, 200)), ranged(1011, FieldKind::Real, "alpha:", 0, 150),
                beside(ranged(1012, FieldKind::Real, "beta:", 0, 150)),
                beside(ranged(1013, FieldKind::Real, "gamma:", 0, 150))}});
  {
    DialogField l1 = field(1017, FieldKind::ListBox, "");
    l1.options = hm;
    l1.height = 8;
    DialogField l2 = field(1018, FieldKind::ListBox, "");
    l2.options = hall;
    l2.height = 8;
    t.push_back({104, "Space Group", {},
                 {radio(1021, "Number on International Tables:"), beside(ranged(1020, FieldKind::Spinner, "", 0, 230)),
                  radio(1022, "Hermann-Mauguin Symbol:"), radio(1023, "Hall Symbol:"), l1, beside(l2)}});
  }
  {
    DialogField kinds = field(1016, FieldKind::ListBox, "", 1);
    // The position in this list is stored directly as Fourier_Type, so the order must stay that of
    // the types: the third option is type 3, written as "Fourier difference".
    kinds.options = {"Fobs Synthesis",   "Fcal Synthesis",   "(Fo-Fc) Difference",
                     "Fobs Patterson",   "Fcal Patterson",   "A,B User defined"};
    kinds.height = 6;
    t.push_back({106, "Fourier Calculations", {{1, "Fourier Synthesis"}, {2, "Grid Dimensions"}},
                 {kinds, field(1014, FieldKind::Real, "F000:", 1), beside(field(1015, FieldKind::Real, "Scale:", 1)),
                  radio(1019, "Automatic", 2), beside(radio(1024, "User defined", 2)),
                  ranged(1025, FieldKind::Spinner, "Nx:", 0, 1000, 2), beside(ranged(1026, FieldKind::Spinner, "Ny:", 0, 1000, 2)),
                  beside(ranged(1027, FieldKind::Spinner, "Nz:", 0, 1000, 2))}});
  }
  {
    DialogField grid = field(1007, FieldKind::Grid, "");
    // Column 1 is the label and columns 2 to 6 are reals. Page_Atoms addresses them by these
    // numbers, with its five values at 2 + c. The label's width of 4 is also what the control file
    // keeps.
    grid.columns = {{wkit::GridColumnKind::Text, "Label", 4, {}}, {wkit::GridColumnKind::Real, "x/a", 8, {}},
                    {wkit::GridColumnKind::Real, "y/b", 8, {}},   {wkit::GridColumnKind::Real, "z/c", 8, {}},
                    {wkit::GridColumnKind::Real, "Occ", 8, {}},   {wkit::GridColumnKind::Real, "B", 8, {}}};
    // Three rows are the least the grid shows; Prepare_Rows keeps to the same minimum.
    grid.rows = 3;
    grid.max_rows = Max_Input_Atoms;
    grid.height = 8;
    t.push_back({118, "Atoms List", {},
                 {radio(1003, "Not using atoms"), beside(radio(1004, "Atoms in a file")), beside(radio(1005, "Atoms list")),
                  field(1006, FieldKind::String, "Atoms file:"), beside(field(1271, FieldKind::PushButton, "Browse")),
                  ranged(1268, FieldKind::Spinner, "Number of Atoms:", 0, Max_Input_Atoms), grid}});
  }
  {
    static const char* const names[9] = {"h", "k", "l", "Fo", "Fc", "SFo", "Ph", "A", "B"};
    // Button 1271 is here and on the atoms page too, so its id alone does not tell which file is
    // wanted; Dialog_Input_Data asks for the current tab.
    wkit::DialogTable d{115, "Reflections", {{1, "Column Sort"}, {2, "Limits"}},
                        {field(1050, FieldKind::String, "Reflection file:"), beside(field(1271, FieldKind::PushButton, "Browse"))}};
    for (int c = 0; c < 9; ++c) {
      DialogField f = ranged(Column_Fields[c], FieldKind::Spinner, names[c], 0, 10, 1);
      // Puts three spinners on a row: c = 0, 3 and 6 start a new one.
      f.same_row = c % 3 != 0;
      d.fields.push_back(f);
    }
    d.fields.push_back(field(1077, FieldKind::Real, "S min:", 2));
    d.fields.push_back(beside(field(1149, FieldKind::Real, "S max:", 2)));
    d.fields.push_back(beside(field(1150, FieldKind::Real, "Sigma:", 2)));
    t.push_back(d);
  }
  t.push_back({109, "Search Peaks", {},
               {field(1031, FieldKind::CheckBox, "Active search procedure"),
                ranged(1030, FieldKind::Spinner, "Numer of peaks to found:", 0, 10000),
                field(1123, FieldKind::String, "Peaks File:")}});
  t.push_back({105, "Output Information", {{1, "For interatomic distances  :"}, {2, "For interatomic angles  :"}},
               {field(1064, FieldKind::CheckBox, "List atoms on Unit cell"),
                field(1118, FieldKind::CheckBox, "Geometric Calculations"), field(1119, FieldKind::Real, "d min (A) :", 1),
                beside(field(1122, FieldKind::Real, "d max (A):", 1)), field(1126, FieldKind::Real, "d max (A) :", 2)}});
  return t;
}

// The getters return no status that the pages look at, so a page fetches its fields first and then
// asks here once. The test stands to the left of the store call, which is then skipped after a
// failed read.
bool failed_reading() { return wkit::take_dialog_error() != wkit::DialogError::None; }
float get_real(int id) {
  // The zero is what comes back if the call leaves v unset.
  double v = 0;
  wkit::WDialogGetReal(id, v);
  return static_cast<float>(v);
}
int get_int(int id) {
  int v = 0;
  wkit::WDialogGetInteger(id, v);
  return v;
}
// Takes field ids without a dialog number, so the right page must have been selected beforehand.
void states(std::initializer_list<int> ids, bool on) {
  for (int id : ids) wkit::WDialogFieldState(id, on ? FieldState::Enabled : FieldState::Disabled);
}
// Work_Dir and the separator: where the selectors of the pages start.
std::string start_folder(const Viewer_State& S) { return text::strip(S.Work_Dir).empty() ? "" : text::strip(S.Work_Dir) + "/"; }

// Handles the code name, the working directory, the output file and the binary option. The code
// name is the one field that must be filled in.
bool Page_Data_Files(Viewer_State& S, Action a, const wkit::Message&, std::string& message) {
  wkit::WDialogSelect(102);
  switch (a) {
    case Action::Init:
      for (int id : {1028, 1078, 1049}) wkit::WDialogPutString(id, "");
      wkit::WDialogPutCheckBox(1063, 0);
      break;
    case Action::Write:
      wkit::WDialogPutString(1028, S.Code_File);
      wkit::WDialogPutCheckBox(1063, S.Input.Binary_Flag ? 1 : 0);
      wkit::WDialogPutString(1078, S.Work_Dir);
      wkit::WDialogPutString(1049, S.Output_File);
      break;
    case Action::Read: {
      std::string code, dir, out;
      int binary = 0;
      wkit::WDialogGetString(1028, code);
      wkit::WDialogGetString(1078, dir);
      wkit::WDialogGetCheckBox(1063, binary);
      wkit::WDialogGetString(1049, out);
      // Everything is fetched into locals first, so a refused page leaves the state unchanged.
      if (failed_reading() || text::strip(code).empty()) {
        message = "Some fields are undefined on Data File Dialog";
        return false;
      }
      S.Code_File = text::strip(code), S.Work_Dir = text::strip(dir), S.Output_File = text::strip(out);
      S.Input.Binary_Flag = binary != 0;
      break;
    }
    case Action::Button: {
      // The chosen directory goes into the field alone. S.Work_Dir takes it over when the page is
      // read on OK, and until then the other pages' selectors start from the old one.
      std::string dir = text::strip(S.Work_Dir);
      if (wkit::WSelectDir(wkit::SelectOption::None, dir, "Working Directory")) {
        // The directory selector has run in between, so the page is selected again before its
        // field is written.
        wkit::WDialogSelect(102);
        wkit::WDialogPutString(1078, dir);
      }
      break;
    }
    case Action::Modify: break;
  }
  return true;
}

// Fills and reads the six cell fields. It has nothing to do for Modify or Button, and the message
// loop does not send it field changes.
bool Page_Cell(Viewer_State& S, Action a, const wkit::Message&, std::string& message) {
  wkit::WDialogSelect(103);
  constexpr int ids[6] = {1008, 1009, 1010, 1011, 1012, 1013};
  if (a == Action::Init) {
    // The fields are cleared, not given values: Store_Cell_Page refuses zero, so a new cell has to
    // be typed in before OK succeeds.
    for (int id : ids) wkit::WDialogClearField(id);
  } else if (a == Action::Write) {
    for (int i = 0; i < 6; ++i) wkit::WDialogPutReal(ids[i], S.Input.Cell_Values[static_cast<std::size_t>(i)], i < 3 ? "(f8.4)" : "(f8.3)");
  } else if (a == Action::Read) {
    std::array<float, 6> cell{};
    for (int i = 0; i < 6; ++i) cell[static_cast<std::size_t>(i)] = get_real(ids[i]);
    std::string why;
    // The detailed reason in why is dropped in favour of one general message for the page.
    if (failed_reading() || !Store_Cell_Page(S.Input, cell, why)) {
      message = "Some fields are undefined on Cell parameters";
      return false;
    }
  }
  return true;
}

// Keeps three views of one choice in step: the number and the two symbol lists. The radio buttons
// decide which of them can be edited, and the others follow it.
bool Page_Space_Group(Viewer_State& S, Action a, const wkit::Message& m, std::string& message) {
  namespace ST = TELK_Symmetry_Tables;
  ST::Set_Spgr_Info();
  wkit::WDialogSelect(104);
  // Sets both lists to the same entry, which works because they share the table's order. Entry 0
  // stands for no selection.
  auto select_both = [](int entry) {
    wkit::WDialogPutOption(1017, entry);
    wkit::WDialogPutOption(1018, entry);
  };
  switch (a) {
    case Action::Init:
      wkit::WDialogPutRadioButton(1021);
      select_both(0);
      states({1017, 1018}, false);
      break;
    case Action::Write: {
      wkit::WDialogPutRadioButton(1022);
      states({1020, 1018}, false);
      int number = 0;
      const int entry = Space_Group_Entry(S.Input.Spgr_Symbol, number);
      // An unknown symbol is reported, and the number and the lists are left without a new value.
      // The page is selected again after the message box.
      if (entry == 0) {
        Info_Message("Space Group undetermined");
        wkit::WDialogSelect(104);
      } else {
        wkit::WDialogPutInteger(1020, number);
        select_both(entry);
      }
      break;
    }
    case Action::Modify: {
      int entry = 0;
      std::string text;
      if (m.value1 == 1017 || m.value1 == 1018) {
        wkit::WDialogGetMenu(m.value1, entry, text);
        // A position outside the table gives number 0 and avoids looking up an entry that does not
        // exist.
        wkit::WDialogPutInteger(1020, entry >= 1 && entry <= ST::Spgr_Info.size() ? ST::Spgr_Info(entry).NumSpg : 0);
        // The other list follows the one that was changed. Read depends on this, since it looks at
        // list 1017 even when the Hall symbol was the one chosen.
        wkit::WDialogPutOption(m.value1 == 1017 ? 1018 : 1017, entry);
      } else if (m.value1 == 1020) {
        const int number = get_int(1020);
        // The loop ends at the first entry with this number, the same one Store_Space_Group_Page
        // picks. If none matches, entry stays 0 and both selections are cleared.
        for (int i = 1; i <= ST::Spgr_Info.size() && entry == 0; ++i)
          if (ST::Spgr_Info(i).NumSpg == number) entry = i;
        select_both(entry);
      } else if (m.value1 == 1021 || m.value1 == 1022 || m.value1 == 1023) {
        // Opens the input that belongs to the chosen button and locks the other two.
        states({1020}, m.value1 == 1021);
        states({1017}, m.value1 == 1022);
        states({1018}, m.value1 == 1023);
      }
      break;
    }
    case Action::Read: {
      int on = 0, entry = 0;
      std::string text;
      // The call names the first button of the group and returns the id of the one that is set,
      // hence the comparison with 1021. The other two buttons both lead to the entry taken from
      // the list.
      wkit::WDialogGetRadioButton(1021, on);
      const int number = get_int(1020);
      wkit::WDialogGetMenu(1017, entry, text);
      std::string why;
      if (failed_reading() || !Store_Space_Group_Page(S.Input, on == 1021 ? 1021 : on, number, entry, why)) {
        message = "The SpaceGroup Information is undefined";
        return false;
      }
      break;
    }
    case Action::Button: break;
  }
  return true;
}

// Handles the kind of synthesis, the F000 and scale values, and the grid. The three grid fields
// are open only while "User defined" is chosen.
bool Page_Fourier(Viewer_State& S, Action a, const wkit::Message& m, std::string& message) {
  wkit::WDialogSelect(106);
  switch (a) {
    case Action::Init:
      wkit::WDialogPutOption(1016, 1);
      wkit::WDialogPutReal(1014, 0.0, "(f10.4)");
      wkit::WDialogPutReal(1015, 1.0, "(f10.4)");
      wkit::WDialogPutRadioButton(1019);
      states({1025, 1026, 1027}, false);
      break;
    case Action::Write: {
      const auto& D = S.Input;
      wkit::WDialogPutOption(1016, std::clamp(D.Fourier_Type, 1, 6));
      wkit::WDialogPutReal(1014, D.F000_Values[0], "(f10.4)");
      wkit::WDialogPutReal(1015, D.F000_Values[1], "(f10.4)");
      // A grid counts as user defined when none of its divisions is zero; an automatic one is
      // stored as three zeros.
      const bool user = D.Grid_Divisions[0] != 0 && D.Grid_Divisions[1] != 0 && D.Grid_Divisions[2] != 0;
      wkit::WDialogPutRadioButton(user ? 1024 : 1019);
      states({1025, 1026, 1027}, user);
      if (user)
        for (int i = 0; i < 3; ++i) wkit::WDialogPutInteger(1025 + i, D.Grid_Divisions[static_cast<std::size_t>(i)]);
      break;
    }
    case Action::Modify:
      if (m.value1 == 1019 || m.value1 == 1024) states({1025, 1026, 1027}, m.value1 == 1024);
      break;
    case Action::Read: {
      int entry = 0, on = 0;
      std::string text;
      wkit::WDialogGetMenu(1016, entry, text);
      const std::array<float, 2> f000{get_real(1014), get_real(1015)};
      wkit::WDialogGetRadioButton(1019, on);
      const std::array<int, 3> grid{get_int(1025), get_int(1026), get_int(1027)};
      std::string why;
      // If no kind is selected the menu position is 0, which Store_Fourier_Page refuses. The grid
      // values are passed in either case and are ignored unless button 1024 is set.
      if (failed_reading() || !Store_Fourier_Page(S.Input, entry, f000, on == 1024, grid, why)) {
        message = "Some fields on Fourier FFT are undefined";
        return false;
      }
      break;
    }
    case Action::Button: break;
  }
  return true;
}

// Rows 1 to n of the atoms grid open; spare rows up to 3 locked.
void Prepare_Rows(int n) {
  // With n = 1 the grid has three rows: row 1 can be edited, rows 2 and 3 are read-only.
  wkit::WGridRows(1007, std::max(n, 3));
  for (int r = 1; r <= std::max(n, 3); ++r) {
    wkit::WGridLabelRow(1007, r, "Atom " + std::to_string(r));
    for (int c = 1; c <= 6; ++c) wkit::WGridStateCell(1007, c, r, r <= n ? FieldState::Enabled : FieldState::ReadOnly);
  }
}

// Offers no atoms, a file or a typed list under buttons 1003, 1004 and 1005, and opens the fields
// that belong to the choice. Store_Atoms_Page does the checking and clears the source that was not
// chosen.
bool Page_Atoms(Viewer_State& S, Action a, const wkit::Message& m, std::string& message) {
  wkit::WDialogSelect(118);
  auto& D = S.Input;
  switch (a) {
    case Action::Init:
      wkit::WDialogPutRadioButton(1003);
      states({1006, 1271, 1268, 1007}, false);
      break;
    case Action::Write:
      // A file name comes before a list, the same precedence as when the control file is written.
      if (!text::strip(D.Atoms_File).empty()) {
        wkit::WDialogPutRadioButton(1004);
        wkit::WDialogPutString(1006, D.Atoms_File);
        states({1268, 1007}, false);
      } else if (D.Atom_List.Natoms > 0) {
        const int n = D.Atom_List.Natoms;
        states({1006, 1271}, false);
        wkit::WDialogPutRadioButton(1005);
        wkit::WDialogPutInteger(1268, n);
        states({1007}, true);
        // The rows must exist and be open before the cells are filled. Grid rows count from 1, the
        // atoms from 0.
        Prepare_Rows(n);
        for (int i = 1; i <= n; ++i) {
          const auto& at = D.Atom_List.Atoms[static_cast<std::size_t>(i - 1)];
          wkit::WGridPutCellString(1007, 1, i, at.Label);
          // The order must match the grid's columns 2 to 6: x, y, z, occupancy, B.
          const double v[5] = {at.Coord[0], at.Coord[1], at.Coord[2], at.Occ, at.Biso};
          for (int c = 0; c < 5; ++c) wkit::WGridPutCellReal(1007, 2 + c, i, v[c], "(f8.4)");
        }
      } else {
        wkit::WDialogPutRadioButton(1003);
        states({1006, 1271, 1268, 1007}, false);
      }
      break;
    case Action::Modify:
      if (m.value1 == 1003) {
        states({1006, 1271, 1268, 1007}, false);
      } else if (m.value1 == 1004) {
        states({1006, 1271}, true);
        states({1268, 1007}, false);
      } else if (m.value1 == 1005) {
        states({1006, 1271}, false);
        states({1268}, true);
        // With a count of zero there are no rows to edit, so the grid stays closed until the
        // spinner is raised.
        states({1007}, get_int(1268) > 0);
      } else if (m.value1 == 1268) {
        const int n = get_int(1268);
        if (n > 0) {
          states({1007}, true);
          Prepare_Rows(n);
        }
      }
      break;
    case Action::Button: {
      // The selector starts in the working directory: start_folder ends in a separator, or is
      // empty when no directory is set.
      std::string file = start_folder(S);
      if (wkit::WSelectFile("Fourier Atoms File|*.atm|", wkit::SelectOption::MustExist, file, "Load Atoms File")) {
        wkit::WDialogSelect(118);
        wkit::WDialogPutString(1006, file);
      }
      break;
    }
    case Action::Read: {
      int on = 0;
      wkit::WDialogGetRadioButton(1003, on);
      std::string file;
      std::vector<Atom_Row> rows;
      wkit::WDialogGetString(1006, file);
      // The grid is read for the list choice alone; for the other two, rows stays empty.
      if (on == 1005) {
        const int n = get_int(1268);
        for (int i = 1; i <= n; ++i) {
          Atom_Row r;
          double v[5] = {};
          wkit::WGridGetCellString(1007, 1, i, r.Label);
          for (int c = 0; c < 5; ++c) wkit::WGridGetCellReal(1007, 2 + c, i, v[c]);
          r.X = float(v[0]), r.Y = float(v[1]), r.Z = float(v[2]), r.Occ = float(v[3]), r.B = float(v[4]);
          rows.push_back(r);
        }
      }
      std::string why;
      // Translates the button ids into the choices of Store_Atoms_Page: 1004 is 1, 1005 is 2, and
      // anything else is 0.
      const int choice = on == 1004 ? 1 : on == 1005 ? 2 : 0;
      // The read errors are checked for every choice, and only then is anything stored. Choice 0
      // has nothing to validate and is handled below, where it clears both the file name and the
      // list.
      if (failed_reading() || (choice != 0 && !Store_Atoms_Page(D, choice, file, rows, why))) {
        message = "Some fields on Atoms informations are undefined";
        return false;
      }
      if (choice == 0) Store_Atoms_Page(D, 0, "", {}, why);
      break;
    }
  }
  return true;
}

// Handles the reflection file, the nine column positions and the data limits. The file must be
// given; it is checked before the numbers and has a message of its own.
bool Page_Reflections(Viewer_State& S, Action a, const wkit::Message&, std::string& message) {
  wkit::WDialogSelect(115);
  auto& D = S.Input;
  // The nine column spinners and the three limits, which are locked and unlocked as one group.
  const std::initializer_list<int> all = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137, 1077, 1149, 1150};
  switch (a) {
    case Action::Init: {
      // The usual order for a new file: h, k, l, fo, fc, sigma and phase in columns 1 to 7, with a
      // and b at 0 for not present.
      constexpr int start[9] = {1, 2, 3, 4, 5, 6, 7, 0, 0};
      for (int c = 0; c < 9; ++c) wkit::WDialogPutInteger(Column_Fields[c], start[c]);
      for (int id : {1077, 1149, 1150}) wkit::WDialogPutReal(id, 0.0, "(f8.3)");
      // On a blank dialog the columns and limits stay locked until a file has been picked with the
      // button, which opens them.
      states(all, false);
      break;
    }
    case Action::Write:
      wkit::WDialogPutString(1050, D.Reflection_File);
      wkit::WDialogPutReal(1077, D.S_Range[0], "(f8.3)");
      wkit::WDialogPutReal(1149, D.S_Range[1], "(f8.3)");
      wkit::WDialogPutReal(1150, D.Sigma_Cut, "(f8.3)");
      for (int c = 0; c < 9; ++c) wkit::WDialogPutInteger(Column_Fields[c], D.Column_Positions[static_cast<std::size_t>(c)]);
      break;
    case Action::Button: {
      std::string file = start_folder(S);
      if (wkit::WSelectFile("Fourier Reflections File|*.fou|", wkit::SelectOption::MustExist, file, "Load Reflections File")) {
        wkit::WDialogSelect(115);
        wkit::WDialogPutString(1050, file);
        states(all, true);
      }
      break;
    }
    case Action::Read: {
      std::string file;
      wkit::WDialogGetString(1050, file);
      if (text::strip(file).empty()) {
        message = "You need select a reflection file";
        return false;
      }
      std::array<int, 9> columns{};
      for (int c = 0; c < 9; ++c) columns[static_cast<std::size_t>(c)] = get_int(Column_Fields[c]);
      const std::array<float, 2> s{get_real(1077), get_real(1149)};
      const float sigma = get_real(1150);
      std::string why;
      if (failed_reading() || !Store_Reflections_Page(D, file, columns, s, sigma, why)) {
        message = "Some fields are undefined on Reflections Information";
        return false;
      }
      break;
    }
    case Action::Modify: break;
  }
  return true;
}

// Handles the peak search. A stored count of 0 means no search, so the check box is derived from
// the count and not from a flag.
bool Page_Peaks(Viewer_State& S, Action a, const wkit::Message& m, std::string& message) {
  wkit::WDialogSelect(109);
  // This runs on every action, so the peaks file name is for display only; it is not read back on
  // OK.
  wkit::WDialogFieldState(1123, FieldState::ReadOnly);
  switch (a) {
    case Action::Init: states({1030}, false); break;
    case Action::Modify:
      if (m.value1 == 1031) {
        int on = 0;
        wkit::WDialogGetCheckBox(1031, on);
        states({1030}, on != 0);
        wkit::WDialogPutString(1123, on ? "codefil.pks" : "");
      }
      break;
    case Action::Write:
      if (S.Input.Peak_Count != 0) {
        wkit::WDialogPutCheckBox(1031, 1);
        wkit::WDialogPutInteger(1030, S.Input.Peak_Count);
        wkit::WDialogPutString(1123, text::strip(S.Code_File) + ".pks");
      } else {
        wkit::WDialogPutCheckBox(1031, 0);
        states({1030}, false);
      }
      break;
    case Action::Read: {
      int on = 0;
      wkit::WDialogGetCheckBox(1031, on);
      // With the box off the spinner is not read, so its contents cannot cause a read error.
      const int count = on ? get_int(1030) : 0;
      if (failed_reading()) {
        message = "Some fields are undefined on Peaks Dialog";
        return false;
      }
      Store_Peaks_Page(S.Input, on != 0, count);
      break;
    }
    case Action::Button: break;
  }
  return true;
}

// Handles the two listing options, which share List_Code as flags 1 and 2. The three distance
// fields are open only while the geometric calculations are on.
bool Page_Output_Information(Viewer_State& S, Action a, const wkit::Message& m, std::string& message) {
  wkit::WDialogSelect(105);
  const auto& D = S.Input;
  switch (a) {
    case Action::Init: states({1119, 1122, 1126}, false); break;
    case Action::Modify:
      if (m.value1 == 1118) {
        int on = 0;
        wkit::WDialogGetCheckBox(1118, on);
        states({1119, 1122, 1126}, on != 0);
      }
      break;
    case Action::Write:
      wkit::WDialogPutCheckBox(1064, D.List_Code & 1);
      // The masked flag is 2 and the check box takes 0 or 1, so it is converted; flag 1 can be
      // passed as it is. A List_Code of 3 ticks both boxes.
      wkit::WDialogPutCheckBox(1118, (D.List_Code & 2) ? 1 : 0);
      states({1119, 1122, 1126}, (D.List_Code & 2) != 0);
      if (D.List_Code & 2) {
        const int ids[3] = {1119, 1122, 1126};
        for (int i = 0; i < 3; ++i) wkit::WDialogPutReal(ids[i], D.Distance_Limits[static_cast<std::size_t>(i)], "(f8.3)");
      }
      break;
    case Action::Read: {
      int cell = 0, geometry = 0;
      wkit::WDialogGetCheckBox(1064, cell);
      wkit::WDialogGetCheckBox(1118, geometry);
      std::array<float, 3> limits{};
      // The limits are read only when they are in use. Otherwise the zeros are passed on, and
      // Store_Output_Page leaves the stored limits alone.
      if (geometry) limits = {get_real(1119), get_real(1122), get_real(1126)};
      if (failed_reading()) {
        message = "Some fields are undefined on List Information";
        return false;
      }
      Store_Output_Page(S.Input, cell != 0, geometry != 0, limits);
      break;
    }
    case Action::Button: break;
  }
  return true;
}

// Sends an action to the function of the given page. False comes back when a page refuses to be
// read, with the reason in message. An unknown number does nothing and counts as success, so a
// page added to Pages needs a case here.
bool Page(Viewer_State& S, int page, Action a, const wkit::Message& m, std::string& message) {
  switch (page) {
    case 102: return Page_Data_Files(S, a, m, message);
    case 103: return Page_Cell(S, a, m, message);
    case 104: return Page_Space_Group(S, a, m, message);
    case 106: return Page_Fourier(S, a, m, message);
    case 118: return Page_Atoms(S, a, m, message);
    case 115: return Page_Reflections(S, a, m, message);
    case 109: return Page_Peaks(S, a, m, message);
    case 105: return Page_Output_Information(S, a, m, message);
    default: return true;
  }
}

// Returns the number of the page in front. It selects the frame dialog as a side effect; the page
// functions select their own page again before they touch a field.
int Current_Tab() {
  int page = 0;
  wkit::WDialogSelect(116);
  wkit::WDialogGetTab(1002, page);
  return page;
}

}  // namespace

// Has to run before Dialog_Input_Data, which loads the dialog by its number. A failure is printed
// and does not stop the program.
void Register_Input_Dialog() {
  if (!wkit::register_dialogs(input_tables())) std::cerr << "tandimor: " << wkit::error_text() << "\n";
}

// Runs the dialog until OK succeeds or it is cancelled. Page 0 opens it blank on the first tab;
// any other number fills it from S.Input and opens at that page. The result is left in
// Modified_Flag and Cancel_Flag.
void Dialog_Input_Data(Viewer_State& S, int page) {
  const wkit::Message none;
  std::string message;
  // Cleared at the start, so after a cancelled edit the flag stays false; OK sets it again. With
  // page 0 the flag is not touched at all.
  if (page != 0) S.Modified_Flag = false;
  wkit::WDialogLoad(116);
  // Every page is filled before the dialog is shown, since OK reads all of them, including those
  // the user never opened.
  for (int p : Pages) Page(S, p, page == 0 ? Action::Init : Action::Write, none, message);
  wkit::WDialogSelect(116);
  wkit::WDialogPutString(1147, page != 0 ? S.Input.Map_Title : "");
  wkit::WDialogSetTab(1002, page > 0 ? page : Pages[0]);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest ||
        (m.kind == wkit::MessageKind::PushButton && m.value1 == 2)) {
      S.Cancel_Flag = true;
      break;
    }
    if (m.kind == wkit::MessageKind::PushButton && (m.value1 == 1082 || m.value1 == 1271)) {
      const int tab = Current_Tab();
      // The tab must fit the button: 1082 belongs to the data files page, 1271 to the atoms and
      // reflections pages. Other combinations are ignored.
      if ((m.value1 == 1082 && tab == 102) || (m.value1 == 1271 && (tab == 118 || tab == 115)))
        Page(S, tab, Action::Button, m, message);
    } else if (m.kind == wkit::MessageKind::PushButton && m.value1 == 1) {
      std::string title;
      wkit::WDialogSelect(116);
      wkit::WDialogGetString(1147, title);
      S.Input.Map_Title = title;
      bool ok = true;
      // Pages store their values as they pass, so those before a refused page are already in
      // S.Input when its message appears. The dialog then stays open for another try, and the next
      // OK reads everything again.
      for (int p : Pages)
        if (!Page(S, p, Action::Read, none, message)) {
          Error_Message(message);
          ok = false;
          break;
        }
      if (ok) {
        if (page != 0) S.Modified_Flag = true;
        break;
      }
    } else if (m.kind == wkit::MessageKind::FieldChanged) {
      // value2 is used when it names one of the pages; otherwise the tab in front is taken as the
      // source of the change.
      const int tab = std::find(std::begin(Pages), std::end(Pages), m.value2) != std::end(Pages) ? m.value2 : Current_Tab();
      // The cell page has no fields that depend on one another, so its changes need no answer.
      if (tab != 103) Page(S, tab, Action::Modify, m, message);
    }
    // The page functions leave their own page selected, so the frame is selected again before the
    // next message.
    wkit::WDialogSelect(116);
  }
  // Both ways out of the loop, cancel and a successful OK, come through here, so the dialog is
  // unloaded in either case.
  wkit::WDialogUnload(116);
}

}  // namespace Tandimor
