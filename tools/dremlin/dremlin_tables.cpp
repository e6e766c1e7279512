// Menu 30001, toolbar 30101 and input dialog 102 of the calculator.
#include <string>
#include <utility>
#include <vector>

#include "kits/wkit/wkit.h"
#include "tools/dremlin/dremlin_window.h"

namespace Dremlin {

namespace {

// Builds one menu entry. An id of 0 is used for the headings File and Help, which only hold
// children; the other entries carry a Cmd_ value that Do_Command switches on.
wkit::MenuItem item(int id, const std::string& text, const std::string& prompt = {},
                    std::vector<wkit::MenuItem> children = {}) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.prompt = prompt;
  m.children = std::move(children);
  return m;
}

wkit::GridColumn col(wkit::GridColumnKind kind, const std::string& heading, int width) {
  wkit::GridColumn c;
  c.kind = kind;
  c.heading = heading;
  c.width = width;
  return c;
}

// Builds the whole of dialog 102 as data. The field numbers are the contract with the code that
// handles the dialog: Event_Loop, for instance, tests for 1044, so a number changed here must be
// changed there too.
wkit::DialogTable input_dialog() {
  using K = wkit::FieldKind;
  using G = wkit::GridColumnKind;
  enum { Title = 1, Crystal, Atoms, Instrument, Size, Output };
  wkit::DialogTable t;
  t.resource = Input_Dialog;
  t.title = "Powder Pattern Calculation";
  t.groups = {{Title, "Title"},           {Crystal, "Crystallographic parameters"}, {Atoms, "Atoms Information"},
              {Instrument, "Instrumental parameters"}, {Size, "Size"},      {Output, "Output Information"}};
  // Sets the four members that every field needs; whatever is not assigned afterwards keeps the
  // kit's default.
  auto field = [](int id, K kind, const std::string& caption, int group) {
    wkit::DialogField f;
    f.id = id;
    f.kind = kind;
    f.caption = caption;
    f.group = group;
    return f;
  };
  auto f1002 = field(1002, K::String, "", Title);
  f1002.width = 70;
  auto f1013 = field(1013, K::String, "Space Group:", Crystal);
  f1013.width = 20;
  auto f1004 = field(1004, K::Grid, "", Crystal);
  f1004.columns = {col(G::Real, "a", 10), col(G::Real, "b", 10), col(G::Real, "c", 10),
                   col(G::Real, "Alpha", 8), col(G::Real, "Beta", 8), col(G::Real, "Gamma", 8)};
  // Cell parameters are a single record, so the grid is held at one row; the Habrinel, FWHM and
  // Range grids do the same.
  f1004.rows = f1004.max_rows = 1;
  f1004.height = 2;
  auto f1037 = field(1037, K::CheckBox, "Activate Habrinel calculations", Atoms);
  auto f1031 = field(1031, K::Real, "Random distortion:", Atoms);
  f1031.width = 10;
  auto f1028 = field(1028, K::Grid, "Habrinel:", Atoms);
  f1028.columns = {col(G::Integer, "N1", 5), col(G::Integer, "N2", 5), col(G::Integer, "N3", 5)};
  f1028.rows = f1028.max_rows = 1;
  f1028.height = 2;
  auto f1033 = field(1033, K::Spinner, "Number of Atoms:", Atoms);
  // The upper limit of 100 atoms equals max_rows of grid 1034 below. Raise both together, or the
  // spinner could ask for more rows than the grid can have.
  f1033.has_range = true, f1033.min = 0, f1033.max = 100, f1033.value = "0";
  auto f1034 = field(1034, K::Grid, "", Atoms);
  f1034.columns = {col(G::Text, "Label", 8), col(G::Text, "Chem", 4),   col(G::Real, "x/a", 9), col(G::Real, "y/b", 9),
                   col(G::Real, "z/c", 9),   col(G::Real, "Biso", 9), col(G::Real, "Occ", 9)};
  // Five rows are there at the start, and up to 100 are allowed.
  f1034.rows = 5;
  f1034.max_rows = 100;
  f1034.height = 9;
  auto f1036 = field(1036, K::CheckBox, "Save a list for all Atoms generated", Atoms);
  auto f1014 = field(1014, K::RadioButton, "X-Rays", Instrument);
  // Both radiation buttons carry radio group 1, which makes them alternatives; the value "1" marks
  // X-Rays as the one chosen when the dialog is built.
  f1014.radio_group = 1, f1014.value = "1";
  auto f1015 = field(1015, K::RadioButton, "Neutrons", Instrument);
  f1015.radio_group = 1, f1015.same_row = true;
  auto f1017 = field(1017, K::Real, "Wavelength:", Instrument);
  f1017.width = 12;
  auto f1018 = field(1018, K::Grid, "FWHM:", Instrument);
  f1018.columns = {col(G::Real, "U", 10), col(G::Real, "V", 10), col(G::Real, "W", 10), col(G::Real, "X", 10)};
  f1018.rows = f1018.max_rows = 1;
  f1018.height = 2;
  auto f1019 = field(1019, K::Grid, "Range:", Instrument);
  // The step stands between the two limits, the same order as in the input file, where "Pattern 10
  // 0.02 100" means from 10 to 100 in steps of 0.02. Swapping columns would swap the values for
  // code that goes by column number.
  f1019.columns = {col(G::Real, "T_min", 10), col(G::Real, "Step", 10), col(G::Real, "T_max", 10)};
  f1019.rows = f1019.max_rows = 1;
  f1019.height = 2;
  auto f1023 = field(1023, K::Real, "Background level:", Instrument);
  f1023.width = 12;
  auto f1038 = field(1038, K::Real, "Lorentzian:", Size);
  f1038.width = 12;
  auto f1039 = field(1039, K::Real, "Gaussian:", Size);
  f1039.width = 12;
  // Shares the row of the field listed before it in t.fields, here 1038, so the two must stay
  // neighbours in that list. Button 1044 depends on 1042 in the same way.
  f1039.same_row = true;
  auto f1046 = field(1046, K::CheckBox, "Save a list of Reflections generated", Output);
  auto f1042 = field(1042, K::String, "Work Directory:", Output);
  f1042.width = 50;
  auto f1044 = field(1044, K::PushButton, "Browse...", Output);
  f1044.same_row = true;
  auto f1045 = field(1045, K::String, "Output Data File:", Output);
  f1045.width = 40;
  // A field built above belongs to the dialog only if it is listed here.
  t.fields = {f1002, f1013, f1004, f1037, f1031, f1028, f1033, f1034, f1036, f1014, f1015,
              f1017, f1018, f1019, f1023, f1038, f1039, f1046, f1042, f1044, f1045};
  return t;
}

}  // namespace

// Has to run before the main window is opened. Menu entries and toolbar buttons use the same Cmd_
// values, so Do_Command needs one case for both.
void Register_Dremlin_Tables() {
  wkit::register_menus(
      {{Main_Menu,
        {item(0, "&File", "File",
              {item(Cmd_New, "&New", "New File"), item(Cmd_Template, "&Template"), item(Cmd_Open, "&Open", "Open File"),
               item(Cmd_Close, "&Close", "Close File"), item(Cmd_Save, "&Save", "Save file"),
               item(Cmd_Save_As, "Save &as ...", "Save as ..."), item(Cmd_Print, "&Print", "Print file"),
               item(Cmd_Exit, "E&xit", "Exit")}),
         item(Cmd_Calculate, "&Pattern Calculation", "Pattern calculation"), item(Cmd_View, "&View Results"),
         item(0, "&Help", "Help", {item(Cmd_About, "&About", "About..."), item(Cmd_Manual, "&Manual", "Manual")})}}});
  auto b = [](int id, const std::string& tip) {
    wkit::ToolbarButton t;
    t.id = id;
    t.tooltip = tip;
    return t;
  };
  // One separator object is enough, because the button list takes a copy at each of the three
  // places.
  wkit::ToolbarButton sep;
  sep.separator = true;
  wkit::register_toolbars({{Main_Toolbar,
                            24,
                            {b(Cmd_New, "New File"), b(Cmd_Open, "Open file"), b(Cmd_Close, "Close file"),
                             b(Cmd_Save, "Save file"), b(Cmd_Print, "Print file"), sep,
                             b(Cmd_Calculate, "Pattern calculation"), sep, b(Cmd_Manual, "Help"), sep,
                             b(Cmd_Exit, "Exit of the program")}}});
  wkit::register_dialogs({input_dialog()});
}

}  // namespace Dremlin
