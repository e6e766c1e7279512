// The hkl-dependent shifts of a phase in a pattern (dialog 199 with the tab
// pages 130, 207 and 261): Shift1..3, and the shift model with its axis,
// rules or Laue-class coefficients.
#include <algorithm>
#include <array>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

// Field ids go to calls that take no dialog, so they act on whichever dialog or tab page was
// selected last. Code that touches a field must select its page first, and again after calling a
// helper that selects another.
constexpr int Page = 199, In_Use = 1386, Shifts = 1259, Tabs = 1204, Axis_Tab = 130, Rules_Tab = 207, Laue_Tab = 261,
              Axis = 1260, Rules = 1277, Laue = 1284, Coefficients = 1412;

// The Laue classes of combo box 1284 and their ModS, in option order.
constexpr std::array<int, 15> Laue_ModS = {101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};

// Gives the 1-based option, or 0 for a ModS outside the Laue list: -102 gives 3, while 1 and -5
// give 0.
int option_of(int mods) {
  const auto it = std::find(Laue_ModS.begin(), Laue_ModS.end(), mods);
  return it == Laue_ModS.end() ? 0 : static_cast<int>(it - Laue_ModS.begin()) + 1;
}

bool laue_model(int mods) { return option_of(mods) > 0; }

void enable(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

}  // namespace

// The order and number of names fix the storage: laue_cells puts the first list in slots from 64
// and the second in slots from 70. The first list can therefore hold six names at most, as 101
// does, before it would run into the second. An unlisted ModS gives two empty lists.
std::pair<std::vector<std::string>, std::vector<std::string>> Shift_Coefficient_Names(int mods) {
  switch (mods) {
    case 101:
      return {{"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110"},
              {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_211", "D4_121", "D4_112", "D4_310",
               "D4_301", "D4_130", "D4_103", "D4_013", "D4_031"}};
    case 102:
      return {{"D2_200", "D2_020", "D2_002", "D2_101"},
              {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_121", "D4_301", "D4_103"}};
    case -102:
      return {{"D2_200", "D2_020", "D2_002", "D2_110"},
              {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_112", "D4_310", "D4_130"}};
    case 103: return {{"D2_200", "D2_020", "D2_002"}, {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022"}};
    case 104:
    case 105: return {{"D2_200", "D2_002"}, {"D4_400", "D4_004", "D4_220", "D4_202"}};
    case 106:
    case 107: return {{"D2_200", "D2_002"}, {"D4_400", "D4_004", "D4_112", "D4_211"}};
    case 108:
    case 109:
    case 110:
    case 111:
    case 112: return {{"D2_200", "D2_002"}, {"D4_400", "D4_004", "D4_112"}};
    case 113:
    case 114: return {{"D2_200"}, {"D4_400", "D4_220"}};
    default: return {};
  }
}

// The two lists are joined into one row of pairs: 103 has 3 + 6 names and gets 18 columns, while
// 113 has 3 names and gets 8 instead of 6. An unlisted ModS leaves the grid as it stands. The
// callers here have Laue_Tab selected at this point.
void Set_Shift_Labels(int mods) {
  auto [names, d4] = Shift_Coefficient_Names(mods);
  if (names.empty()) return;
  names.insert(names.end(), d4.begin(), d4.end());
  // 113 and 114: a blank fourth pair, read-only.
  Lay_Out_Coefficients(Coefficients, names, std::max(2 * static_cast<int>(names.size()), 8));
}

namespace {

// The page's state and its steps: filled from the model, its cells for the
// loop, the shortcuts, and OK reading the model of the tab in front.
struct Shifts_Page {
  // The members below that are references reach into the live model, so a write through phase or
  // slots takes effect at once. What must wait for OK is kept in axis and rules.
  Editor_State& E;
  Run_Model::Control_File_Model& m;
  int ph, q;
  Run_Model::Phase_Record& phase;
  Run_Model::Slot_Table& slots;
  // The page's own copies of the axis and the rules.
  std::array<float, 3> axis;
  std::vector<std::array<int, 5>> rules;

  // Members are initialised in the order they are declared: m before phase and slots, phase before
  // axis. Reordering the fields would let an initialiser use a reference that is not bound yet.
  Shifts_Page(Editor_State& e, int phase_number, int pattern)
      : E(e), m(e.Model), ph(phase_number), q(pattern), phase(m.Phase(ph)), slots(m.In_Pattern(ph, q).Slots),
        axis{phase.Shift_Axis[0], phase.Shift_Axis[1], phase.Shift_Axis[2]} {}

  // Ties a grid cell to slot s by pointers into the slot table, so a value stored through the cell
  // needs no further copying to reach the model.
  Grid_Value value(int dialog, int grid, int column, int row, int s) {
    Grid_Value g;
    g.dialog = dialog, g.grid = grid, g.column = column, g.row = row;
    g.value = &slots.Par(s), g.code = &slots.Code(s);
    g.name = Main_Codes::Phase_Pattern_Parameter_Name(m, ph, s, q);
    g.format = "(f12.5)";
    g.min = -1.0e6, g.max = 1.0e6;
    return g;
  }
  Grid_Values shifts() {
    Grid_Values g;
    for (int k = 0; k < 3; ++k) g.push_back(value(Page, Shifts, 2 * k + 1, 1, 38 + k));
    for (auto& c : g) c.format = "(f10.5)";
    return g;
  }
  // These cells have no code and point at the page's copy of the axis, so the phase keeps its own
  // vector until store() copies it over.
  Grid_Values axis_cells() {
    Grid_Values g;
    for (int k = 0; k < 3; ++k) {
      Grid_Value c;
      c.dialog = Axis_Tab, c.grid = Axis, c.column = k + 1, c.row = 1, c.value = &axis[static_cast<std::size_t>(k)];
      c.name = "Shift axis component " + std::to_string(k + 1);
      c.format = "(f8.4)";
      g.push_back(c);
    }
    return g;
  }
  // Leaves Laue_Tab selected, which field() relies on when it hands the class to Set_Shift_Labels.
  static int laue_option() {
    int entry = 0;
    std::string text;
    wkit::WDialogSelect(Laue_Tab);
    wkit::WDialogGetMenu(Laue, entry, text);
    return entry;
  }
  // With nothing chosen (option 0) the first class, 101, is taken; option 3 gives -102.
  static int chosen_laue_mods() { return Laue_ModS[static_cast<std::size_t>(std::max(1, laue_option()) - 1)]; }
  // The column runs on from the first loop to the second, but the slots jump. For 103 the D2
  // values take columns 1, 3, 5 and slots 64 to 66, and the D4 values take columns 7 to 17 and
  // slots 70 to 75; slots 67 to 69 are passed over.
  Grid_Values laue_cells(int mods) {
    Grid_Values g;
    const auto [d2, d4] = Shift_Coefficient_Names(mods);
    int column = 1;
    for (std::size_t i = 0; i < d2.size(); ++i, column += 2)
      g.push_back(value(Laue_Tab, Coefficients, column, 1, 64 + static_cast<int>(i)));
    for (std::size_t j = 0; j < d4.size(); ++j, column += 2)
      g.push_back(value(Laue_Tab, Coefficients, column, 1, 70 + static_cast<int>(j)));
    return g;
  }
  // Ten rules take slots 64 to 73, which the Laue coefficients also use. The two models cannot be
  // stored side by side, so OK stores the model cells of one tab only.
  Grid_Values rule_values(int n) {
    Grid_Values g;
    for (int r = 1; r <= n; ++r) g.push_back(value(Rules_Tab, Rules, 6, r, 63 + r));
    return g;
  }
  static bool in_use() {
    int on = 0;
    wkit::WDialogSelect(Page);
    wkit::WDialogGetCheckBox(In_Use, on);
    return on == 1;
  }
  static int front() {
    int page = Axis_Tab;
    wkit::WDialogSelect(Page);
    wkit::WDialogGetTab(Tabs, page);
    return page;
  }
  // Each tab page is selected before its own fields are switched, and the main dialog is selected
  // again at the end for the caller.
  static void enable_all(bool on) {
    wkit::WDialogSelect(Page);
    enable(Shifts, on);
    for (int t : {Axis_Tab, Rules_Tab, Laue_Tab})
      wkit::WDialogTabState(Tabs, t, on ? FieldState::Enabled : FieldState::Disabled);
    enable(Tabs, on);
    for (auto [t, fields] :
         {std::pair<int, std::vector<int>>{Axis_Tab, {Axis}}, {Rules_Tab, {Rules}}, {Laue_Tab, {Laue, Coefficients}}}) {
      wkit::WDialogSelect(t);
      for (int f : fields) enable(f, on);
    }
    wkit::WDialogSelect(Page);
  }

  // Every tab filled from the model, so that a model chosen anew starts from
  // its values; the tab of the phase's model in front.
  void fill() {
    const int mods = phase.ModS;
    wkit::WDialogSelect(Laue_Tab);
    wkit::WDialogPutOption(Laue, std::max(1, option_of(mods)));
    // The grid is laid out before Fill_Values writes into it. A phase without a Laue model gets
    // the layout of 101, so that the tab is ready if the user turns to it.
    Set_Shift_Labels(laue_model(mods) ? mods : 101);
    Fill_Values(E, shifts());
    Fill_Values(E, axis_cells());
    Fill_Values(E, laue_cells(laue_model(mods) ? mods : 101));
    // With Sol at 0 the stored ModS is not shown at all; ticking the box later enables the tabs
    // through field().
    if (phase.Sol == 0) enable_all(false);
    else show_model_tab(mods);
    wkit::take_dialog_error();
    wkit::clear_error();
    wkit::WDialogSelect(Page);
  }
  void show_model_tab(int mods) {
    wkit::WDialogSelect(Page);
    wkit::WDialogPutCheckBox(In_Use, 1);
    if (mods == 1 || mods == -1) {
      wkit::WDialogSetTab(Tabs, Axis_Tab);
    } else if (mods <= -2 && mods >= -10) {
      wkit::WDialogSetTab(Tabs, Rules_Tab);
      wkit::WDialogSelect(Rules_Tab);
      // The second limit guards against a ModS that promises more rules than Shift_Cond holds.
      for (int r = 1; r <= -mods && r <= static_cast<int>(phase.Shift_Cond.size()); ++r)
        for (int c = 0; c < 5; ++c)
          wkit::WGridPutCellInteger(Rules, c + 1, r,
                                    phase.Shift_Cond[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]);
      Fill_Values(E, rule_values(-mods));
    } else if (laue_model(mods)) {
      wkit::WDialogSetTab(Tabs, Laue_Tab);
    } else {
      // A ModS of no known kind, such as 0, leaves the shifts editable but locks the tabs and the
      // axis grid; switching the box on again unlocks them.
      wkit::WDialogSelect(Page);
      enable(Tabs, false);
      wkit::WDialogSetTab(Tabs, Axis_Tab);
      wkit::WDialogSelect(Axis_Tab);
      enable(Axis, false);
    }
  }

  // Cells of all three tabs are listed, whichever is in front. Rules and Laue cells may name the
  // same slot and differ by dialog and grid.
  Grid_Values cells() {
    Grid_Values g = shifts();
    for (const auto& part : {axis_cells(), rule_values(10), laue_cells(chosen_laue_mods())})
      g.insert(g.end(), part.begin(), part.end());
    return g;
  }
  void field(const wkit::Message& msg) {
    if (msg.value2 == Page && msg.value1 == In_Use) enable_all(in_use());
    else if (msg.value2 == Laue_Tab && msg.value1 == Laue) Set_Shift_Labels(chosen_laue_mods());
  }
  // Refine All / Fix All: the shifts and the cells of the tab in front.
  void all(const char* state) {
    Grid_Values g;
    wkit::WDialogSelect(Page);
    if (wkit::dialog_field_state(Shifts) == FieldState::Enabled) g = shifts();
    if (in_use()) {
      const int t = front();
      // The axis tab adds nothing, since its cells have no codes to refine or fix.
      const Grid_Values more = t == Rules_Tab ? rule_values(10) : t == Laue_Tab ? laue_cells(chosen_laue_mods()) : Grid_Values{};
      g.insert(g.end(), more.begin(), more.end());
    }
    Set_All_States(g, state);
  }

  // The model of tab t read: its cells and its ModS; false (said in a box)
  // when a cell is refused or the rules are too few.
  bool read_model_tab(int t, Grid_Values& model_cells, int& new_mods) {
    if (t == Axis_Tab) {
      if (const std::string bad = Refused_Cells(E, axis_cells()); !bad.empty())
        return Error_Box("Some cells are undefined in axis vector" + bad), false;
      // A phase with ModS 1 stays at 1; one with -1, 101 or -4 becomes -1.
      new_mods = phase.ModS == 1 ? 1 : -1;  // the kind of axis shift is kept
      model_cells = axis_cells();
      return true;
    }
    if (t == Rules_Tab) {
      wkit::WDialogSelect(Rules_Tab);
      const int n = Complete_Rules(Rules, 10, rules);
      // A single rule would be stored as -1, which is the value of an axis model, so two is the
      // least that can be told apart.
      if (n < 2) return Error_Box("Insufficient number of relations"), false;
      model_cells = rule_values(n);
      if (const std::string bad = Refused_Cells(E, model_cells); !bad.empty())
        return Error_Box("Some cells are undefined" + bad), false;
      new_mods = -n;
      return true;
    }
    new_mods = chosen_laue_mods();
    model_cells = laue_cells(new_mods);
    if (const std::string bad = Refused_Cells(E, model_cells); !bad.empty())
      return Error_Box("Some Cells are undefined" + bad), false;
    return true;
  }
  // Everything reads: the shifts and the model's cells stored together, then
  // the axis or the rules and the switches of the phase.
  void store(int t, const Grid_Values& model_cells, int new_mods) {
    // Axis cells are stored into the page's copy, so copying that to the phase has to come after
    // Store_Values.
    Grid_Values every = shifts();
    every.insert(every.end(), model_cells.begin(), model_cells.end());
    Store_Values(E, every);
    if (t == Axis_Tab)
      for (int k = 0; k < 3; ++k) phase.Shift_Axis[static_cast<std::size_t>(k)] = axis[static_cast<std::size_t>(k)];
    if (t == Rules_Tab) phase.Shift_Cond.assign(rules.begin(), rules.begin() + (-new_mods));
    // Sol and ModS are compared with their old values, so this test must stay ahead of the
    // assignments below.
    if (phase.Sol == 0 || new_mods != phase.ModS) E.Changed = true;
    if (phase.Sol == 0) phase.Sol = 1;
    if (phase.More == 0) phase.More = 1;  // the line that holds Sol
    phase.ModS = new_mods;
  }
  // With the box unticked only Sol is cleared: ModS, the coefficients and the cells on screen are
  // neither checked nor altered. Otherwise the shifts and the front tab must both pass before
  // store() runs, so a refusal leaves the phase's model and switches as they were.
  bool ok() {
    if (!in_use()) {
      if (phase.Sol != 0) E.Changed = true;
      phase.Sol = 0;
      return true;
    }
    if (const std::string bad = Refused_Cells(E, shifts()); !bad.empty())
      return Error_Box("Some cells are undefined" + bad), false;
    const int t = front();
    Grid_Values model_cells;
    int new_mods = phase.ModS;
    if (!read_model_tab(t, model_cells, new_mods)) return false;
    store(t, model_cells, new_mods);
    return true;
  }
};

}  // namespace

void Page_Shifts(Editor_State& E, int ph, int q) {
  if (!wkit::WDialogLoad(Page)) return;
  wkit::WDialogTitle("HKL Shifts: Phase" + fortran_io::write_I(ph, 5) + " Pattern" + fortran_io::write_I(q, 3));
  // The callbacks below capture this object by reference, so it has to outlive Run_Page. It is
  // filled first because they read the tabs and options that fill() sets.
  Shifts_Page page(E, ph, q);
  page.fill();
  Page_Loop loop;
  loop.dialog = Page;
  loop.pages = {Axis_Tab, Rules_Tab, Laue_Tab};
  loop.help = "dialog_refphapatshifts.htm";
  loop.cells = [&] { return page.cells(); };
  loop.field = [&](const wkit::Message& msg) { page.field(msg); };
  loop.all = [&](const char* state) { page.all(state); };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
