// The micro-structure of a phase in a pattern (dialog 198): the formulation
// Str, the strain side (page 210: Str1..3, the Lorentzian mixing and one
// strain model on tab pages 169, 244, 269) and the size side (page 134: a
// platelet vector, size rules, harmonics for a Laue class on 205, 265, 280,
// and the generalized size parameters on 286).
//
// A model the page does not show (Str 4, a strain model of another
// formulation, a size model outside its list) is kept, with its values, as
// long as the combo box of its side is left as it opened.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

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

// Field and tab calls act on the dialog selected last. Several helpers below select a page in
// order to read it and do not restore the earlier one, so callers select their own page again
// afterwards.
constexpr int Page = 198, Formulation = 1413, Sides = 1208, Strain_Side = 210, Size_Side = 134;
constexpr int Strains = 1385, Lorentz = 1414, Strain_Kind = 1310, Strain_Tabs = 1410;
constexpr int Axial_Tab = 169, Additional_Tab = 244, Quartic_Tab = 269;
constexpr int Axial = 1247, Additional = 1398, Quartic_Class = 1392, Quartic = 1402;
constexpr int Size_Kind = 1255, Size_Tabs = 1290, Platelet_Tab = 205, Rules_Tab = 265, Harmonic_Tab = 280, General_Tab = 286;
constexpr int Platelet = 1294, Rules = 1387, Harmonic_Class = 1393, Harmonic = 1391, General = 1394;
// Bounds the rule grid, the rules array and the slots: rule 9 takes slot 59.
constexpr int Most_Rules = 9;

// Str of the options of 1413; Strain-Model of the Laue classes of 1392;
// Size-Model of the classes of 1393 (the last entry of each is blank).
constexpr std::array<int, 5> Str_Of = {0, 1, 2, -1, 3};
// The numbers are also stored as Strain_Model under Str 0, where 7 means the axial model instead
// of the seventh class here.
constexpr std::array<int, 15> Quartic_Of = {1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// 17, 19 and 21 each stand for two classes. Both options read back as the same model, but looking
// the model up finds the first of the two: choosing option 5 gives 17, and relabelling then puts
// the box on option 4.
constexpr std::array<int, 11> Harmonic_Of = {22, 15, 16, 17, 17, 18, 19, 19, 20, 21, 21};

// Inverse of model_of, counting from 1, with 0 for a model the list does not hold. Str 4 gives 0
// in Str_Of, which is how the page learns that it cannot show it.
template <std::size_t N>
int option_of(const std::array<int, N>& list, int model) {
  const auto it = std::find(list.begin(), list.end(), model);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin()) + 1;
}
// Options outside the list, including the blank last entry, give 0. For the two class lists 0
// means no model, but for Str_Of it is also the value of the first option.
template <std::size_t N>
int model_of(const std::array<int, N>& list, int option) {
  return option >= 1 && option <= static_cast<int>(N) ? list[static_cast<std::size_t>(option - 1)] : 0;
}

// The formulations whose size side uses the generalized parameters; in these the general tab is
// open and its six cells are checked and stored by OK.
bool general_size(int str) { return str == -1 || str == 2 || str == 3; }
// Str1..Str3 are the strain parameters of the profile line.
bool plain_strains(int str, int strain_model) { return str == 0 || str == 3 || (str == 1 && strain_model == 0); }

void enable(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
void tab(int control, int page, bool on) { wkit::WDialogTabState(control, page, on ? FieldState::Enabled : FieldState::Disabled); }

// Selects `dialog` and leaves it selected, so a caller that goes on to touch a field elsewhere
// must select again.
int option(int dialog, int field) {
  int entry = 0;
  std::string text;
  wkit::WDialogSelect(dialog);
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}

// Gives the page id of the tab in front, not its position, and selects `dialog` as a side effect.
int front(int dialog, int control) {
  int page = 0;
  wkit::WDialogSelect(dialog);
  wkit::WDialogGetTab(control, page);
  return page;
}

}  // namespace

// The names follow the slots from 18 on, and their number decides how many slots quartic_cells
// reads. Fifteen, as for model 1, is the most that fits: they reach slot 32, and slot 33 is the
// Lorentzian mixing. An unlisted model gives no names and so no cells.
std::vector<std::string> Strain_Coefficient_Names(int strain_model) {
  switch (strain_model) {
    case 1:
      return {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121",
              "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"};
    case 2: return {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"};
    case -2: return {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"};
    case 3: return {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"};
    case 4:
    case 5: return {"S_400", "S_004", "S_220", "S_202"};
    case 6:
    case 7: return {"S_400", "S_004", "S_112", "S_211"};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: return {"S_400", "S_004", "S_112"};
    case 13:
    case 14: return {"S_400", "S_220"};
    default: return {};
  }
}

// Position in the list is the slot, counted from 51, so reordering names would attach stored
// values to other harmonics. The longest list, model 15 with nine names, ends at slot 59.
std::vector<std::string> Size_Harmonic_Names(int size_model) {
  switch (size_model) {
    case 15: return {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"};
    case 16: return {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"};
    case 17: return {"K00", "K41", "K61", "K62", "K81"};
    case 18: return {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"};
    case 19: return {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"};
    case 20: return {"Y00", "Y20", "Y40", "Y43+", "Y43-"};
    case 21: return {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"};
    case 22: return {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"};
    default: return {};
  }
}

// Sets the class box as well as the grid. For the blank class both are left alone, so the former
// labels stay on screen. Callers select Quartic_Tab first, since the box belongs to that page.
void Set_Strain_Labels(int strain_model) {
  const auto names = Strain_Coefficient_Names(strain_model);
  if (names.empty()) return;
  wkit::WDialogPutOption(Quartic_Class, option_of(Quartic_Of, strain_model));
  // Two or three coefficients: the grid keeps four pairs, the rest blank.
  Lay_Out_Coefficients(Quartic, names, std::max(2 * static_cast<int>(names.size()), 8));
}

// No minimum width is needed here: the shortest list, model 17, has five names and takes ten
// columns.
void Set_Size_Harmonic_Labels(int size_model) {
  const auto names = Size_Harmonic_Names(size_model);
  if (names.empty()) return;
  wkit::WDialogPutOption(Harmonic_Class, option_of(Harmonic_Of, size_model));
  Lay_Out_Coefficients(Harmonic, names, 2 * static_cast<int>(names.size()));
}

namespace {

// The combo boxes are the source of truth while the page is open: the *_now methods work out Str
// and the models from them on each call, and the phase keeps its old values until ok().
// Three-component vectors, Str1..Str3 and the rule integers are edited in copies, while the other
// cells point straight at their slots.
struct Size_Strain_Page {
  Editor_State& E;
  int ph, q;
  Run_Model::Phase_Record& phase;
  Run_Model::Slot_Table& slots;
  // As the page opened: the options shown and whether they show the model.
  int str_option = 0, strain_option = 0, size_option = 0;
  // False means the box shows something other than the phase's model. As long as the option still
  // equals the one recorded at opening, the phase's own model is used in its place.
  bool str_shown = true, strain_shown = true, size_shown = true;
  // The page's copies of what has no slot of its own or only sometimes one.
  std::array<float, 3> strains{}, strain_codes{}, axis{}, platelet{};
  // Fixed at nine rows; only the first n are meaningful after Fill_Size_Grids or complete_rules.
  std::array<std::array<int, 5>, Most_Rules> rules{};

  Size_Strain_Page(Editor_State& e, int phase_number, int pattern)
      : E(e), ph(phase_number), q(pattern), phase(e.Model.Phase(phase_number)), slots(e.Model.In_Pattern(phase_number, pattern).Slots) {
    // Done before any cell takes the address of a slot. The highest slot the page uses is 59,
    // reached by rule 9 and by the ninth harmonic.
    slots.Reserve(60);
  }

  // Connects a grid cell to slot s of the pattern; the stored value and code are the slot's own,
  // not copies. strain_cells redirects both pointers, because its slots may belong to another
  // model.
  Grid_Value entry(int dialog, int grid, int column, int row, int s) {
    Grid_Value g;
    g.dialog = dialog, g.grid = grid, g.column = column, g.row = row;
    g.value = &slots.Par(s), g.code = &slots.Code(s);
    g.name = Main_Codes::Phase_Pattern_Parameter_Name(E.Model, ph, s, q);
    g.format = "(f14.5)";
    g.box_format = "(f12.5)", g.all_format = "(f10.5)";
    g.min = -1.0e6, g.max = 1.0e6;
    return g;
  }
  // Count entries from `first`, value k in column 2k-1.
  Grid_Values run(int dialog, int grid, int first, int count) {
    Grid_Values g;
    for (int k = 0; k < count; ++k) g.push_back(entry(dialog, grid, 2 * k + 1, 1, first + k));
    return g;
  }
  // The cells point into the array passed in, so it has to outlive them; callers pass the page's
  // own members. They have no code, as a vector is not refined here.
  Grid_Values triple(int dialog, int grid, std::array<float, 3>& v, const std::string& what) {
    Grid_Values g;
    for (int k = 0; k < 3; ++k) {
      Grid_Value c;
      c.dialog = dialog, c.grid = grid, c.column = k + 1, c.row = 1, c.value = &v[static_cast<std::size_t>(k)];
      c.name = what + " component " + std::to_string(k + 1);
      c.format = dialog == Axial_Tab ? "(f8.4)" : "(f14.5)";
      c.min = -1.0e3, c.max = 1.0e3;
      g.push_back(c);
    }
    return g;
  }

  // The formulation chosen now (an unchanged option keeps a Str it does not show).
  int str_now() {
    const int o = option(Page, Formulation);
    return !str_shown && o == str_option ? phase.Str : model_of(Str_Of, o);
  }
  int quartic_now() { return model_of(Quartic_Of, option(Quartic_Tab, Quartic_Class)); }
  int harmonic_now() { return model_of(Harmonic_Of, option(Harmonic_Tab, Harmonic_Class)); }
  // Compares with the option recorded by Fill_Strain_Grids, so moving the box away and back to
  // where it opened counts as unchanged.
  bool strain_kept() { return !strain_shown && option(Strain_Side, Strain_Kind) == strain_option; }
  bool size_kept() { return !size_shown && option(Size_Side, Size_Kind) == size_option; }
  // The strain model OK would store.
  int strain_model_now() {
    if (strain_kept()) return phase.Strain_Model;
    switch (option(Strain_Side, Strain_Kind)) {
      case 2: return 7;
      // Under Str 0 the additional parameters need a model above 8. A phase that already has one
      // keeps it, for instance 11; a phase coming from Str 1 gets 9. Under the other formulations
      // the same option means the general parameters, stored as model 0.
      case 3: return str_now() == 0 ? (phase.Str == 0 && phase.Strain_Model > 8 ? phase.Strain_Model : 9) : 0;
      case 4: return quartic_now();
      default: return 0;
    }
  }

  // Name and limits come from slots 18 to 20, but value and code are redirected to the page's
  // copies. Typing in this grid then cannot overwrite quartic coefficients in the same slots; ok()
  // points the cells back when the strains own them.
  Grid_Values strain_cells() {
    Grid_Values g;
    for (int k = 0; k < 3; ++k) {
      Grid_Value c = entry(Strain_Side, Strains, 2 * k + 1, 1, 18 + k);
      c.value = &strains[static_cast<std::size_t>(k)], c.code = &strain_codes[static_cast<std::size_t>(k)];
      c.format = "(f10.5)";
      g.push_back(c);
    }
    return g;
  }
  Grid_Values lorentz_cells() { return {entry(Strain_Side, Lorentz, 1, 1, 33)}; }
  // Both layouts start at slot 21, so a change of formulation shows the same first five values
  // under other names. Twelve values end at slot 32, just below the Lorentzian mixing.
  int additional_count() { return str_now() == 0 ? 5 : 12; }
  Grid_Values additional_cells() { return run(Additional_Tab, Additional, 21, additional_count()); }
  Grid_Values quartic_cells(int model) {
    return run(Quartic_Tab, Quartic, 18, static_cast<int>(Strain_Coefficient_Names(model).size()));
  }
  Grid_Values harmonic_cells(int model) {
    return run(Harmonic_Tab, Harmonic, 51, static_cast<int>(Size_Harmonic_Names(model).size()));
  }
  // Shares slots 51 to 56 with the harmonics and with the first six rules.
  Grid_Values general_cells() { return run(General_Tab, General, 51, 6); }
  // Rule r has its size in slot 50 + r, in the sixth column after its five integers.
  Grid_Values rule_cells(int n) {
    Grid_Values g;
    for (int r = 1; r <= n; ++r) g.push_back(entry(Rules_Tab, Rules, 6, r, 50 + r));
    return g;
  }

  // Grid 1398 for the formulation: five parameters after Str1..3 (Str 0),
  // else the twelve general ones "Str1" .. "Str12"; filled from the model.
  void lay_out_additional() {
    const int n = additional_count();
    std::vector<std::string> names;
    // With five parameters the names run from Str4 to Str8, as Str1 to Str3 have a grid of their
    // own.
    for (int i = 1; i <= n; ++i) names.push_back("Str" + std::to_string(n == 5 ? i + 3 : i));
    wkit::WDialogSelect(Additional_Tab);
    wkit::WDialogTitle(n == 5 ? "Additional Parameters" : "General Parameters");
    // The column count tells which layout is in place, 10 or 24. If it already fits, the grid is
    // left alone, so entries typed so far survive a change between two formulations with the same
    // count.
    if (wkit::WInfoGrid(Additional, wkit::GridInfo::Columns) == 2 * n) return;
    Lay_Out_Coefficients(Additional, names, 2 * n);
    Fill_Values(E, additional_cells());
  }
  // The Lorentzian mixing is read (and written to the file) with a strain model only.
  void lorentz_state() {
    // Working out the model selects other pages, which is why Strain_Side is selected after this
    // line and not before it.
    const bool on = E.Model.In_Pattern(ph, q).Npr_Phase >= 7 && strain_model_now() != 0;
    wkit::WDialogSelect(Strain_Side);
    enable(Lorentz, on);
  }

  // Run once at opening, after str_option and str_shown are set, because laying out the additional
  // grid depends on str_now(). It picks the option and front tab that fit the phase, and records
  // them for strain_kept().
  void Fill_Strain_Grids(int str, int strain_model) {
    wkit::WDialogSelect(Strain_Side);
    const bool plain = plain_strains(str, strain_model);
    for (int k = 0; k < 3; ++k) {
      // When the slots hold something else the strains start at zero, so quartic coefficients do
      // not appear as Str1..Str3.
      strains[static_cast<std::size_t>(k)] = plain ? slots.Par(18 + k) : 0.0f;
      strain_codes[static_cast<std::size_t>(k)] = plain ? slots.Code(18 + k) : 0.0f;
    }
    Fill_Values(E, strain_cells());
    Fill_Values(E, lorentz_cells());
    for (int t : {Axial_Tab, Additional_Tab, Quartic_Tab}) tab(Strain_Tabs, t, false);
    // Option 1 stands both for no model and for a model that the page cannot show.
    int shown = 1, front_tab = Axial_Tab;
    const bool quartic = option_of(Quartic_Of, strain_model) > 0;
    // The formulation is tested along with the model because the numbers overlap: model 7 is axial
    // under Str 0 but a quartic class under Str 1 or -1.
    if (str == 0 && strain_model == 7) shown = 2, front_tab = Axial_Tab;
    else if (str == 0 && strain_model > 8) shown = 3, front_tab = Additional_Tab;
    else if ((str == 1 || str == -1) && strain_model == 0) shown = 3, front_tab = Additional_Tab;
    else if ((str == 1 || str == -1) && quartic) shown = 4, front_tab = Quartic_Tab;
    else if (str == 3) shown = 3, front_tab = Additional_Tab;
    // Str 0 with model 3 matches no branch and stays at option 1, so it counts as not shown and is
    // kept. Model 0 at option 1 is shown correctly.
    strain_shown = strain_model == 0 || shown > 1;
    // Recorded before strain_tabs runs, since that ends in lorentz_state, which asks strain_kept()
    // about this option.
    strain_option = shown;
    wkit::WDialogPutOption(Strain_Kind, shown);
    // Every tab filled, so that a model chosen anew starts from the model's values.
    for (int i = 0; i < 3; ++i) axis[static_cast<std::size_t>(i)] = phase.Strain_Axis[static_cast<std::size_t>(i)];
    Fill_Values(E, triple(Axial_Tab, Axial, axis, "Axial vector"));
    lay_out_additional();
    // Needed besides the call above, which returns without filling when the grid already has the
    // right width.
    Fill_Values(E, additional_cells());
    wkit::WDialogSelect(Quartic_Tab);
    // A phase without a quartic model gets class 1, the widest layout, filled from the same slots.
    Set_Strain_Labels(quartic ? strain_model : 1);
    Fill_Values(E, quartic_cells(quartic ? strain_model : 1));
    wkit::WDialogSelect(Strain_Side);
    strain_tabs(shown, front_tab);
    // The general size and strain formulation opens its twelve parameters
    // shown but not editable until the strain model is chosen again.
    if (str == 3) tab(Strain_Tabs, Additional_Tab, false);
    wkit::WDialogSelect(Page);
  }

  // Tab pages of the strain model option; `front_tab` brought to the front.
  void strain_tabs(int shown, int front_tab) {
    wkit::WDialogSelect(Strain_Side);
    tab(Strain_Tabs, Axial_Tab, shown == 2);
    tab(Strain_Tabs, Additional_Tab, shown == 3);
    tab(Strain_Tabs, Quartic_Tab, shown == 4);
    wkit::WDialogSetTab(Strain_Tabs, front_tab);
    wkit::WDialogSelect(Axial_Tab);
    enable(Axial, shown == 2);
    wkit::WDialogSelect(Additional_Tab);
    enable(Additional, shown == 3);
    wkit::WDialogSelect(Quartic_Tab);
    enable(Quartic_Class, shown == 4);
    enable(Quartic, shown == 4);
    lorentz_state();
  }

  // Size models are told apart by number: 1 and -1 are a vector, -2 to -9 that many rules, 15 to
  // 22 harmonics. Anything else except 0 opens at option 1 as not shown and is kept.
  void Fill_Size_Grids(int str, int size_model) {
    wkit::WDialogSelect(Size_Side);
    const bool rules_model = size_model >= -Most_Rules && size_model <= -2;
    const bool vector_model = size_model == 1 || size_model == -1;
    const bool harmonic = option_of(Harmonic_Of, size_model) > 0;
    const int shown = vector_model ? 2 : rules_model ? 3 : harmonic ? 4 : 1;
    size_shown = size_model == 0 || shown > 1;
    size_option = shown;
    wkit::WDialogPutOption(Size_Kind, shown);
    for (int i = 0; i < 3; ++i) platelet[static_cast<std::size_t>(i)] = phase.Platelet_Axis[static_cast<std::size_t>(i)];
    Fill_Values(E, triple(Platelet_Tab, Platelet, platelet, "Platelet vector"));
    const int n = rules_model ? -size_model : 0;
    wkit::WDialogSelect(Rules_Tab);
    for (int r = 1; r <= n; ++r) {
      // If the phase has fewer rules than its model says, the rest appear as rows of zeros instead
      // of being read past the end.
      const auto c = static_cast<std::size_t>(r - 1) < phase.Size_Cond.size() ? phase.Size_Cond[static_cast<std::size_t>(r - 1)]
                                                                               : std::array<float, 5>{};
      for (int k = 0; k < 5; ++k) {
        // The phase holds these integers as floats; rounding keeps a 2.9999 at 3, where a plain
        // cast would give 2.
        rules[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)] = static_cast<int>(std::lround(c[static_cast<std::size_t>(k)]));
        wkit::WGridPutCellInteger(Rules, k + 1, r, rules[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)]);
      }
    }
    Fill_Values(E, rule_cells(n));
    wkit::WDialogSelect(Harmonic_Tab);
    // The first class, 22, stands in when the phase has no harmonic model.
    Set_Size_Harmonic_Labels(harmonic ? size_model : 22);
    Fill_Values(E, harmonic_cells(harmonic ? size_model : 22));
    Fill_Values(E, general_cells());
    size_tabs(shown, general_size(str));
    wkit::WDialogSelect(Page);
  }

  // Tab pages of the size model option and of the formulation; the model's
  // tab in front (the platelet tab without a model) unless `front_tab` is given.
  void size_tabs(int shown, bool general, int front_tab = 0) {
    wkit::WDialogSelect(Size_Side);
    tab(Size_Tabs, Platelet_Tab, shown == 2);
    tab(Size_Tabs, Rules_Tab, shown == 3);
    tab(Size_Tabs, Harmonic_Tab, shown == 4);
    tab(Size_Tabs, General_Tab, general);
    if (front_tab == 0) front_tab = shown == 3 ? Rules_Tab : shown == 4 ? Harmonic_Tab : Platelet_Tab;
    wkit::WDialogSetTab(Size_Tabs, front_tab);
    wkit::WDialogSelect(Platelet_Tab);
    enable(Platelet, shown == 2);
    wkit::WDialogSelect(Rules_Tab);
    enable(Rules, shown == 3);
    wkit::WDialogSelect(Harmonic_Tab);
    enable(Harmonic_Class, shown == 4);
    enable(Harmonic, shown == 4);
    wkit::WDialogSelect(General_Tab);
    enable(General, general);
  }

  // Dispatches on page and field together. Grids are laid out for the new choice before the tabs
  // are switched, and the chosen values are always read back from the boxes.
  void field(const wkit::Message& msg) {
    const int d = msg.value2, f = msg.value1;
    if (d == Page && f == Formulation) {
      // The number of additional parameters depends on Str, so the grid is rebuilt even when its
      // tab is not in front.
      lay_out_additional();
      // The formulation only enables or disables the general tab: the front stays.
      const bool general = general_size(str_now());
      // Read before size_tabs, which sets a front tab itself. If the general tab was in front and
      // has just been closed, the platelet tab takes its place.
      const int was = front(Size_Side, Size_Tabs);
      size_tabs(option(Size_Side, Size_Kind), general, was == General_Tab && !general ? Platelet_Tab : was);
      lorentz_state();
    } else if (d == Strain_Side && f == Strain_Kind) {
      const int o = option(Strain_Side, Strain_Kind);
      if (o == 3) lay_out_additional();
      if (o == 4) {
        wkit::WDialogSelect(Quartic_Tab);
        // A blank class gives 0 here and the labels stay unchanged; ok() refuses that case later.
        Set_Strain_Labels(quartic_now());
      }
      strain_tabs(o, o == 3 ? Additional_Tab : o == 4 ? Quartic_Tab : Axial_Tab);
    } else if (d == Quartic_Tab && f == Quartic_Class) {
      wkit::WDialogSelect(Quartic_Tab);
      Set_Strain_Labels(quartic_now());
      lorentz_state();
    } else if (d == Size_Side && f == Size_Kind) {
      const int o = option(Size_Side, Size_Kind);
      if (o == 4) {
        wkit::WDialogSelect(Harmonic_Tab);
        Set_Size_Harmonic_Labels(harmonic_now());
      }
      size_tabs(o, general_size(str_now()));
    } else if (d == Harmonic_Tab && f == Harmonic_Class) {
      wkit::WDialogSelect(Harmonic_Tab);
      Set_Size_Harmonic_Labels(harmonic_now());
    }
    // Errors raised by switching pages and fields are dropped here, so that they are not taken for
    // errors of a later step.
    wkit::take_dialog_error();
    wkit::clear_error();
  }

  // Every value cell with a code the page may read; Grid_Cell_Changed finds
  // the one of a message among them.
  Grid_Values every_cell() {
    Grid_Values g = strain_cells();
    for (auto part : {lorentz_cells(), additional_cells(), quartic_cells(quartic_now() != 0 ? quartic_now() : 1), rule_cells(Most_Rules),
                      harmonic_cells(harmonic_now() != 0 ? harmonic_now() : 22), general_cells(),
                      triple(Axial_Tab, Axial, axis, "Axial vector"), triple(Platelet_Tab, Platelet, platelet, "Platelet vector")})
      g.insert(g.end(), part.begin(), part.end());
    return g;
  }

  // Works on what the user can see: the side in front, then the tab in front of that side. On the
  // strain side Str1..Str3 are included whichever tab is open. The vector tabs add nothing, having
  // no codes.
  void all(const char* state) {
    Grid_Values g;
    if (front(Page, Sides) == Strain_Side) {
      g = strain_cells();
      wkit::WDialogSelect(Strain_Side);
      if (wkit::dialog_field_state(Lorentz) == FieldState::Enabled) g.push_back(lorentz_cells()[0]);
      const int t = front(Strain_Side, Strain_Tabs);
      // A blank class gives model 0, for which there are no names and so no cells.
      const Grid_Values more = t == Additional_Tab ? additional_cells() : t == Quartic_Tab ? quartic_cells(quartic_now()) : Grid_Values{};
      g.insert(g.end(), more.begin(), more.end());
    } else {
      const int t = front(Size_Side, Size_Tabs);
      g = t == Rules_Tab ? rule_cells(Most_Rules) : t == Harmonic_Tab ? harmonic_cells(harmonic_now()) : t == General_Tab ? general_cells() : Grid_Values{};
    }
    Set_All_States(g, state);
  }

  // The complete rules from row 1 on, their integers into the page's copy.
  int complete_rules() {
    std::vector<std::array<int, 5>> read;
    wkit::WDialogSelect(Rules_Tab);
    const int n = Complete_Rules(Rules, Most_Rules, read);
    for (int r = 0; r < n; ++r) rules[static_cast<std::size_t>(r)] = read[static_cast<std::size_t>(r)];
    return n;
  }

  // OK: every group the options ask for is checked, then all are stored
  // together; a group that does not read names its cells and nothing is stored.
  bool ok() {
    // Taken before anything is written, since these methods compare the boxes with the phase's
    // present Str and models.
    const int str = str_now(), strain_model = strain_model_now();
    const bool keep_strain = strain_kept(), keep_size = size_kept();
    Grid_Values store;
    // Checks a set of cells and, if they read, appends them to the list that is stored at the end.
    // The message names the refused cells and is cut at 800 characters.
    auto group = [&](const Grid_Values& cells, const char* message) {
      if (const std::string bad = Refused_Cells(E, cells); !bad.empty()) return Error_Box((message + bad).substr(0, 800)), false;
      store.insert(store.end(), cells.begin(), cells.end());
      return true;
    };
    // This group must stay first: the code that later redirects or drops Str1..Str3 takes them to
    // be entries 0 to 2 of the list.
    if (!group(strain_cells(), "Undefine Values parameters")) return false;
    wkit::WDialogSelect(Strain_Side);
    // The mixing is required only while its field is enabled, which lorentz_state decides.
    if (wkit::dialog_field_state(Lorentz) == FieldState::Enabled && !group(lorentz_cells(), "Lorentzian Strain mixing is undefined"))
      return false;
    const int strain_option_now = option(Strain_Side, Strain_Kind);
    if (!keep_strain) {
      if (strain_option_now == 2 && !group(triple(Axial_Tab, Axial, axis, "Axial vector"), "Axial vector is undefined")) return false;
      if (strain_option_now == 3 && !group(additional_cells(), "Additional Strain Parameters are undefined")) return false;
      if (strain_option_now == 4) {
        const char* message = "Broadening model was not completly fill";
        if (strain_model == 0) return Error_Box(message), false;  // the blank class
        if (!group(quartic_cells(strain_model), message)) return false;
      }
    }
    const int size_option_now = option(Size_Side, Size_Kind);
    int size_model = phase.Size_Model, n_rules = 0;
    if (!keep_size) {
      switch (size_option_now) {
        case 2:
          if (!group(triple(Platelet_Tab, Platelet, platelet, "Platelet vector"), "Platelets vector is undefined")) return false;
          // Only a phase already at -1 stays at -1; any other former model, such as -3 or 17,
          // becomes 1.
          size_model = phase.Size_Model == -1 ? -1 : 1;  // the needle or platelet kind is kept
          break;
        case 3:
          n_rules = complete_rules();
          // One rule would give -1, the number of a vector model, so at least two are asked for.
          if (n_rules < 2) return Error_Box("Incorrect number of rules"), false;
          if (!group(rule_cells(n_rules), "Incorrect number of rules")) return false;
          size_model = -n_rules;
          break;
        case 4:
          // The blank class gives 0, which would otherwise be stored as having no size model.
          size_model = harmonic_now();
          if (size_model == 0) return Error_Box("Broadening Spherical Model are undefined"), false;
          if (!group(harmonic_cells(size_model), "Broadening Spherical Model are undefined")) return false;
          break;
        default: size_model = 0; break;
      }
    }
    // The generalized size parameters last: they share slots 51-56 with the harmonics.
    if (general_size(str) && !group(general_cells(), "Generalized Size Parameters undefined")) return false;
    // Str1..Str3 reach their slots only where the profile line holds them.
    if (plain_strains(str, strain_model)) {
      for (int k = 0; k < 3; ++k) {
        Grid_Value& c = store[static_cast<std::size_t>(k)];
        // The cells were read into the page's copies; here they get the slots as their target, so
        // the store below reaches the model.
        c.value = &slots.Par(18 + k), c.code = &slots.Code(18 + k);
      }
    } else {
      // The slots belong to other parameters in this case, so the strains leave the list. The
      // erase relies on their being the first three entries.
      store.erase(store.begin(), store.begin() + 3);
    }
    // make_tuple copies the members, so the later comparison sees the state before the store. Slot
    // values are not part of it.
    const auto before = std::make_tuple(phase.Str, phase.Strain_Model, phase.Size_Model, phase.Strain_Axis, phase.Platelet_Axis,
                                        phase.Size_Cond);
    Store_Values(E, store);
    phase.Str = str;
    if (!keep_strain) {
      // When the model is kept this is skipped, so a strain model the page cannot show survives OK
      // together with its axis.
      phase.Strain_Model = strain_model;
      // The vector cells point at the page's copy, so it goes to the phase only after Store_Values
      // has run. With another option the phase's former axis stays.
      if (strain_option_now == 2)
        for (int i = 0; i < 3; ++i) phase.Strain_Axis[static_cast<std::size_t>(i)] = axis[static_cast<std::size_t>(i)];
    }
    if (!keep_size) {
      phase.Size_Model = size_model;
      if (size_option_now == 2)
        for (int i = 0; i < 3; ++i) phase.Platelet_Axis[static_cast<std::size_t>(i)] = platelet[static_cast<std::size_t>(i)];
      if (size_option_now == 3) {
        phase.Size_Cond.resize(static_cast<std::size_t>(n_rules));
        // Kept at the same length as Size_Cond. Resizing preserves the entries of rules that
        // remain and adds zero-initialised ones for new rules.
        phase.Size_Add_Cond.resize(static_cast<std::size_t>(n_rules));
        for (int r = 0; r < n_rules; ++r)
          for (int k = 0; k < 5; ++k)
            phase.Size_Cond[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
                static_cast<float>(rules[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]);
      }
    }
    if (before != std::make_tuple(phase.Str, phase.Strain_Model, phase.Size_Model, phase.Strain_Axis, phase.Platelet_Axis,
                                  phase.Size_Cond))
      E.Changed = true;
    return true;
  }
};

}  // namespace

// Nothing is done if the dialog cannot be loaded. The page object lives through Run_Page, as the
// callbacks hold it by reference.
void Page_Size_Strain(Editor_State& E, int ph, int q) {
  if (!wkit::WDialogLoad(Page)) return;
  Size_Strain_Page page(E, ph, q);
  auto& phase = E.Model.Phase(ph);
  wkit::WDialogTitle("Size / Strain Information: Phase" + fortran_io::write_I(ph, 5) + " Pattern" + fortran_io::write_I(q, 3));
  // These two members must be set before the grids are filled, because str_now() uses them while
  // the additional parameters are laid out.
  page.str_option = option_of(Str_Of, phase.Str);
  page.str_shown = page.str_option > 0;
  if (page.str_shown) {
    wkit::WDialogSelect(Page);
    wkit::WDialogPutOption(Formulation, page.str_option);
  } else {
    // For a Str outside the list the box keeps what it shows, and that option is recorded as the
    // unchanged one. With Str 4, OK then stores 4 again unless the user picks another.
    page.str_option = option(Page, Formulation);
  }
  page.Fill_Strain_Grids(phase.Str, phase.Strain_Model);
  page.Fill_Size_Grids(phase.Str, phase.Size_Model);
  wkit::take_dialog_error();
  wkit::clear_error();
  wkit::WDialogSelect(Page);
  Page_Loop loop;
  loop.dialog = Page;
  loop.pages = {Strain_Side, Size_Side, Axial_Tab, Additional_Tab, Quartic_Tab, Platelet_Tab, Rules_Tab, Harmonic_Tab, General_Tab};
  loop.help = "dialog_refphapatmicrostruct.htm";
  loop.cells = [&] { return page.every_cell(); };
  loop.field = [&](const wkit::Message& msg) { page.field(msg); };
  loop.all = [&](const char* state) { page.all(state); };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
