/*
 * Edits the geometry, resolution and correction settings of one pattern on a page with two tabs.
 * Geometry_Fill shows the model's values and disables fields that do not apply,
 * Geometry_Field_Changed keeps dependent fields in step, and Geometry_Store checks the input
 * before writing it back. The Choice tables join these steps: the same rows build the controls,
 * show a value and translate the selection back. Controls are used while their own tab is
 * selected, hence the many WDialogSelect calls, and each step ends with the main page selected
 * again.
 */
#include "editor/sections/geometry_page.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/sections/patterns_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/resolution_file.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Geometry = 1114, Tabs = 1487, Irf_File = 1185, Browse = 1105, Sent0 = 1183, Rpolarz = 1095,
              Rpolarz_Label = 1184, Cthm = 1096, MuR = 1036, AsyLim = 1037, Absorption = 1109;
// Passed as the upper bound, and negated as the lower one, where a number has no limits of its
// own.
constexpr double Any = std::numeric_limits<double>::infinity();

// One option of a control. The button is a radio button's id or, in the list tables, the entry's
// number counted from 1; the value is what the model holds for it.
struct Choice {
  int button;
  const char* text;
  int value;
};
// List 1114: entry n gives Ilo.
constexpr Choice Geometries[] = {{1, "Bragg-Brentano or Debye-Scherrer  Geometry", 0},
                                 {2, "Flat Plate PSD Geometry", 1},
                                 {3, "Lorent Polarization NOT perfomed", -1},
                                 {4, "Transmission Geometry (Stoe Geometry)", 2},
                                 {5, "Special Polarization Correction (Synchrotron)", 3}};
constexpr Choice Resolutions[] = {{1108, "None", 0},
                                  {1295, "Ireso1", 1},
                                  {20001, "Ireso2", 2},
                                  {1296, "Ireso3", 3},
                                  {20002, "Ireso4", 4},
                                  {1297, "", -1},
                                  {1298, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)", 5},
                                  {1299, "T.O.F. p-Voigt * B-to-b exponentials, TOF as a function of d-spacing", 6}};
constexpr Choice Orientations[] = {{1110, "Rietveld-Toraya (Exponential Function)", 0},
                                   {1187, "Modified March's Function", 1},
                                   {1188, "March-Dollase Multiaxial Function", 2},
                                   {1189, "March-Dollase Numeric Multiaxial Function", 3}};
constexpr Choice Corrections[] = {
    {1291, "None", 0}, {1292, "Linear Interpolation", 1}, {1293, "Empirical Function", 2}};
// List 1109: entry n gives Iabscor; entry 5 gives none.
constexpr Choice Absorptions[] = {{1, "None", 0},
                                  {2, "Flat plate perpendicular to the incident beam", 1},
                                  {3, "Cylindrical sample (first formula)", 2},
                                  {4, "Exponential correction", 3},
                                  {5, "Cylindrical sample (second formula)", -99}};
// The profile slots a resolution file supplies for a new file's pattern.
constexpr std::pair<int, int> Instrument_Slots[] = {{3, 5}, {14, 16}, {33, 37}, {43, 49}, {60, 63}};

const char* const Mosaic_Label = "Fraction of mosaic-crystal(transmission):";
const char* const Polarisation_Label = "Polarisation factor (Synchroton):";

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

// Finds the set button of a group, which is asked for by its first button. Callers pass the
// model's present value as none, so an id outside the table leaves the setting unchanged.
template <std::size_t N>
int chosen(const Choice (&table)[N], int none) {
  int id = 0;
  wkit::WDialogGetRadioButton(table[0].button, id);
  for (const auto& c : table)
    if (c.button == id) return c.value;
  return none;
}
// A value that is missing from the table sets no button.
template <std::size_t N>
void check(const Choice (&table)[N], int value) {
  for (const auto& c : table)
    if (c.value == value) wkit::WDialogPutRadioButton(c.button);
}
// Entries count from 1. The result stays 0 if the menu call sets nothing, so callers test the
// range before using it as an index.
int list_entry(int field) {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}
}  // namespace

void Geometry_Fill(const Editor_State& E, int p) {
  const auto& m = E.Model;
  const auto& pat = m.Pattern(p);
  wkit::WDialogSelect(Geometry_Page);
  wkit::WDialogTitle("Pattern Diffraction Geometry Information: Pattern " + fortran_io::write_I(p, 2));
  if (pat.Ins == 10) wkit::WDialogPutOption(Geometry, 5);
  for (const auto& g : Geometries)
    if (g.value == pat.Ilo) wkit::WDialogPutOption(Geometry, g.button);
  wkit::WDialogSelect(Geometry_Irf_Tab);
  check(Resolutions, pat.Res);
  // Without a resolution function there is no file to name, so the field and its button stay
  // closed until another radio button is chosen.
  if (pat.Res == 0) {
    state(Irf_File, false);
    state(Browse, false);
  } else {
    wkit::WDialogPutString(Irf_File, text::strip(pat.Irf_Name));
  }
  // Both T.O.F. functions are closed when Uni is 0. Otherwise Npr 9 closes 1299 and Npr 10 closes
  // 1298, leaving one of the two open; other Npr values leave both.
  if (pat.Uni == 0) {
    state(1298, false);
    state(1299, false);
  } else {
    if (pat.Npr == 9) state(1299, false);
    if (pat.Npr == 10) state(1298, false);
  }
  wkit::WDialogSelect(Geometry_Corrections_Tab);
  // Geometry_Store tests the same limits, 0 to 360, when it reads the two numbers.
  wkit::WDialogRangeReal(Sent0, 0, 360);
  wkit::WDialogRangeReal(AsyLim, 0, 360);
  check(Corrections, pat.Cor);
  check(Orientations, pat.Nor);
  if (pat.Uni == 0)
    Put_Real_Field(Sent0, pat.Sent0, "(f8.3)");
  else
    state(Sent0, false);
  // These four fields apply when Cry is 0. Geometry_Store skips them under the same condition, so
  // their stored numbers survive.
  if (m.Cry != 0) {
    for (int f : {Rpolarz, Cthm, MuR, AsyLim}) state(f, false);
  } else {
    // Rpolarz has two uses, told apart by label and format: a mosaic fraction for Ilo 2 and a
    // polarisation factor for Ilo 3. Whether the field is enabled here also decides later if
    // Geometry_Store reads it.
    if (pat.Ilo == 2)
      Put_Real_Field(Rpolarz, pat.Rpolarz, "(f9.4)");
    else if (pat.Ilo == 3) {
      wkit::WDialogPutString(Rpolarz_Label, Polarisation_Label);
      Put_Real_Field(Rpolarz, pat.Rpolarz, "(g12.5)");
    } else {
      state(Rpolarz, false);
    }
    Put_Real_Field(Cthm, pat.Cthm, "(f8.4)");
    Put_Real_Field(MuR, pat.muR[0], "(f8.4)");
    Put_Real_Field(AsyLim, pat.AsyLim, "(f8.2)");
  }
  // Absorption is offered when Uni is not 0, the opposite of the condition for Sent0.
  if (pat.Uni != 0) {
    for (const auto& a : Absorptions)
      if (a.value == pat.Iabscor) wkit::WDialogPutOption(Absorption, a.button);
  } else {
    state(Absorption, false);
  }
  // Drops an error raised while filling, so that it is not taken later for one in the user's
  // input.
  wkit::take_dialog_error();
  wkit::WDialogSelect(Geometry_Page);
}

// Handles one changed field: a resolution button opens or closes the file field, and the geometry
// list sets Ilo and the label of Rpolarz. For another id just the main page is selected again.
void Geometry_Field_Changed(Editor_State& E, int p, int field) {
  for (const auto& r : Resolutions)
    if (r.button == field) {
      wkit::WDialogSelect(Geometry_Irf_Tab);
      state(Irf_File, field != 1108);
      state(Browse, field != 1108);
    }
  if (field == Geometry && E.Model.Cry == 0) {
    wkit::WDialogSelect(Geometry_Page);
    const int entry = list_entry(Geometry);
    if (entry >= 1 && entry <= 5) {
      auto& ilo = E.Model.Pattern(p).Ilo;
      // Ilo goes into the model at once, so Geometry_Store will find it already equal to the
      // list's entry and the change has to be recorded here. Entry 4, for example, is
      // Geometries[3] and gives Ilo 2.
      if (ilo != Geometries[entry - 1].value) E.Changed = true;
      ilo = Geometries[entry - 1].value;
    }
    wkit::WDialogSelect(Geometry_Corrections_Tab);
    wkit::WDialogPutString(Rpolarz_Label, entry == 5 ? Polarisation_Label : Mosaic_Label);
  }
  wkit::WDialogSelect(Geometry_Page);
}

// Works in stages: the file name, the numbers into locals, the resolution file, and last the
// assignments. Each of the first three stages can return false, and none of the page's input has
// been assigned by then.
bool Geometry_Store(Editor_State& E, int p) {
  auto& m = E.Model;
  auto& pat = m.Pattern(p);
  wkit::WDialogSelect(Geometry_Irf_Tab);
  const int res = chosen(Resolutions, pat.Res);
  std::string file;
  wkit::WDialogGetString(Irf_File, file);
  file = text::strip(file);
  if (res != 0 && file.empty()) {
    Error_Box("Filename for IRF is neccessary");
    wkit::WDialogSelect(Geometry_Page);
    return false;
  }
  // The numbers before anything is stored.
  wkit::WDialogSelect(Geometry_Corrections_Tab);
  // The locals start from the model, so a field that is not read below keeps its value.
  double sent0 = pat.Sent0, cthm = pat.Cthm, mur = pat.muR[0], asylim = pat.AsyLim, rpolarz = pat.Rpolarz;
  const bool corrections = m.Cry == 0;
  // Rpolarz was shown for the geometry the page opened with.
  const bool rpol = corrections && wkit::dialog_field_state(Rpolarz) == FieldState::Enabled;
  // The chain stops at the first refused number, and the fields after it are not read.
  if ((pat.Uni == 0 && !Get_Real_Field(Sent0, "The illuminated-area correction", 0, 360, sent0)) ||
      (corrections && (!Get_Real_Field(Cthm, "The monochromator polarisation correction", -Any, Any, cthm) ||
                       !Get_Real_Field(MuR, "The absorption coefficient muR", -Any, Any, mur) ||
                       !Get_Real_Field(AsyLim, "The asymmetry limit", 0, 360, asylim))) ||
      (rpol && !Get_Real_Field(Rpolarz, "The mosaic fraction or polarisation factor", -Any, Any, rpolarz))) {
    wkit::WDialogSelect(Geometry_Page);
    return false;
  }
  // Read while the corrections tab is still selected, as is the absorption list; the geometry list
  // belongs to the main page selected after them.
  const int cor = chosen(Corrections, pat.Cor), nor = chosen(Orientations, pat.Nor);
  const int absorption = list_entry(Absorption);
  wkit::WDialogSelect(Geometry_Page);
  const int geometry = list_entry(Geometry);
  // A new file's pattern takes the instrumental part of its profile from the file.
  if (std::string why; res != 0 && E.New_File_Flag && !Take_Instrument_From_File(m, p, res, file, why)) {
    Error_Box(why);
    wkit::WDialogSelect(Geometry_Page);
    return false;
  }
  // Looked up afresh, since Take_Instrument_From_File may have moved a whole new model into m,
  // after which pat need not refer to its pattern any more.
  auto& q = m.Pattern(p);
  const auto before =
      std::tuple(q.Ilo, q.Res, q.Irf_Name, q.Cor, q.Nor, q.Sent0, q.Cthm, q.muR, q.AsyLim, q.Rpolarz, q.Iabscor);
  if (geometry >= 1 && geometry <= 5) q.Ilo = Geometries[geometry - 1].value;
  q.Res = res;
  // With None chosen, the earlier file name stays in the model.
  if (res != 0) q.Irf_Name = file;
  q.Cor = cor;
  q.Nor = nor;
  if (q.Uni == 0) q.Sent0 = static_cast<float>(sent0);
  if (corrections) {
    q.Cthm = static_cast<float>(cthm);
    q.muR[0] = static_cast<float>(mur);
    q.AsyLim = static_cast<float>(asylim);
    if (rpol) q.Rpolarz = static_cast<float>(rpolarz);
  }
  // Entry 5 is shut out by the limit, so -99 is never stored and Iabscor stays as it was. Entry 3
  // stores Absorptions[2], whose value is 2.
  if (q.Uni != 0 && absorption >= 1 && absorption <= 4) q.Iabscor = Absorptions[absorption - 1].value;
  if (std::tuple(q.Ilo, q.Res, q.Irf_Name, q.Cor, q.Nor, q.Sent0, q.Cthm, q.muR, q.AsyLim, q.Rpolarz, q.Iabscor) !=
      before)
    E.Changed = true;
  return true;
}

bool Take_Instrument_From_File(Run_Model::Control_File_Model& m, int p, int res, const std::string& file,
                               std::string& why) {
  Run_Model::Control_File_Model trial = m;
  auto& tp = trial.Pattern(p);
  tp.Res = res;
  tp.Irf_Name = file;
  // The comma operator sets why first and then returns the false after it. The trial model is
  // dropped along with whatever the reader had changed in it.
  if (!Instrument_Resolution_Files::Read_Instrument_Resolution(trial, p))
    return why = "The resolution file " + file + " cannot be read: " + text::strip(trial.Main_Error_Mess), false;
  // Cleared before trial becomes the model, so that no error state travels with it.
  trial.Main_Error = false;
  trial.Main_Error_Mess.clear();
  // Both ends of a range count: {3, 5} clears slots 3, 4 and 5, and the five ranges together clear
  // 22 slots in each phase.
  for (int n = 1; n <= trial.Nph; ++n)
    for (const auto& [a, b] : Instrument_Slots)
      for (int s = a; s <= b; ++s) trial.In_Pattern(n, p).Slots.Par(s) = 0.0f;
  m = std::move(trial);
  return true;
}

namespace {

bool page_message(int dialog) {
  return dialog == Geometry_Page || dialog == Geometry_Irf_Tab || dialog == Geometry_Corrections_Tab;
}

void browse() {
  std::string name;
  // The dot is looked for after the last slash, so one in a folder name does not count:
  // runs.old/inst becomes runs.old/inst.irf, while inst.dat stays as it is.
  if (wkit::WSelectFile("Instrumental Resolution File|*.irf|", wkit::SelectOption::MustExist, name,
                        "Zandrovi Input Files") &&
      name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
    name += ".irf";
  wkit::WDialogSelect(Geometry_Irf_Tab);
  wkit::WDialogPutString(Irf_File, name);
}

template <std::size_t N>
void radios(wkit::DialogTable& t, const Choice (&table)[N], int group, int radio_group) {
  // Buttons with the same radio_group exclude one another. The corrections tab uses numbers 1 and
  // 2, so that one choice can stand in each of its two sets.
  for (const auto& c : table) {
    DialogField f = dialog_field(c.button, FieldKind::RadioButton, c.text, group);
    f.radio_group = radio_group;
    t.fields.push_back(f);
  }
}

DialogField real(int id, const std::string& caption, int group) {
  DialogField f = dialog_field(id, FieldKind::Real, caption, group);
  f.value = "0.0000";
  f.width = 12;
  return f;
}

// Options follow the table's order, so entry n is table[n - 1]. Geometry_Field_Changed and
// Geometry_Store index the tables by that rule.
template <std::size_t N>
DialogField list(int id, const Choice (&table)[N], int group) {
  DialogField f = dialog_field(id, FieldKind::OptionList, "", group);
  for (const auto& c : table) f.options.push_back(c.text);
  f.value = "1";
  return f;
}

}  // namespace

void Page_Diffraction_Geometry(Editor_State& E, int p) {
  if (p < 1 || !wkit::WDialogLoad(Geometry_Page)) return;
  Geometry_Fill(E, p);
  Run_Page_Loop(
      Geometry_Page, page_message, [&](int f) { Geometry_Field_Changed(E, p, f); },
      [&] { return Geometry_Store(E, p); },
      [](int b) {
        if (b == Browse) browse();
      });
}

std::vector<wkit::DialogTable> Geometry_Page_Tables() {
  wkit::DialogTable page;
  page.resource = Geometry_Page;
  page.title = "Pattern Diffraction Geometry";
  page.help = "dialog_patgeometry.htm";
  page.groups = {{1015, "Diffraction Geometry"}};
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Geometry_Irf_Tab, Geometry_Corrections_Tab};
  page.fields = {list(Geometry, Geometries, 1015), tabs, dialog_field(1, FieldKind::PushButton, "OK"),
                 dialog_field(2, FieldKind::PushButton, "Cancel")};

  wkit::DialogTable irf;
  irf.resource = Geometry_Irf_Tab;
  irf.title = "IRF";
  irf.groups = {{1017, "Instrumental Resolution Function"}, {1, ""}};
  radios(irf, Resolutions, 1017, 1);
  irf.fields[0].value = "1";
  DialogField name = dialog_field(Irf_File, FieldKind::String, "Name of IRF file:", 1);
  name.width = 40;
  irf.fields.push_back(name);
  irf.fields.push_back(dialog_field(Browse, FieldKind::PushButton, "Browse...", 1, true));

  wkit::DialogTable cor;
  cor.resource = Geometry_Corrections_Tab;
  cor.title = "Corrections";
  cor.groups = {{1079, "External Correction of Integrated/Profile Intensities"},
                {1017, "Preferred Orientation"},
                {1025, "Others"},
                {1050, "Absorption correction (T.O.F.)"}};
  radios(cor, Corrections, 1079, 1);
  cor.fields[0].value = "1";
  radios(cor, Orientations, 1017, 2);
  // Index 3 is the first Orientations button because the three Corrections buttons come before it.
  // A row added to or removed from Corrections moves it.
  cor.fields[3].value = "1";
  cor.fields.push_back(real(Sent0, "Illuminated area correction (Sent0):", 1025));
  // The label is a field with its own id because its text changes with the geometry. The number
  // after it has an empty caption and is put on the same row.
  cor.fields.push_back(dialog_field(Rpolarz_Label, FieldKind::Label, "Fraction of mosaic-crystal (transmission):", 1025));
  cor.fields.push_back(real(Rpolarz, "", 1025));
  cor.fields.back().same_row = true;
  cor.fields.push_back(real(Cthm, "Monochromator polarization correction (Cthm):", 1025));
  cor.fields.push_back(real(MuR, "Absorption correction coefficient (muR):", 1025));
  cor.fields.push_back(real(AsyLim, "Peaks below this 2theta are corrected for asymmetry:", 1025));
  cor.fields.push_back(list(Absorption, Absorptions, 1050));
  return {page, irf, cor};
}

}  // namespace Ovrin
