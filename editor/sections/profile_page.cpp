/*
 * Edits the data file, job, wavelengths, peak shape and range of one pattern on a page with three
 * tabs. Page_Profile_Data loads the page, lets Profile_Fill copy the model into the fields and
 * then runs the page loop. While it runs, Profile_Field_Changed adjusts fields that depend on
 * another one without touching the model, and Profile_Store checks the numbers and writes them
 * back. Field calls act on the selected dialog, so the right tab must be selected before its
 * fields are used, and fill, change and a successful store end with the page itself selected. The
 * choice tables turn buttons and list entries into model codes and also supply the captions in
 * Profile_Page_Tables.
 */
#include "editor/sections/profile_page.h"

#include <cmath>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/sections/patterns_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Tabs = 1441, Data_File = 1099, Browse = 1105, Lambda1 = 1159, Lambda2 = 1160, Ratio = 1161, Anode = 1207,
              Thmin = 1165, Thmax = 1166, Step = 1167, Wdt = 1168, PSD = 1169, Shape = 1107, Own_Shp = 1286,
              Global_Shp = 1288, Min_Label = 1098, Max_Label = 1130;

// Ties a control to a model code. `button` is a radio button's number, except in Shapes, where it
// is the list entry.
struct Choice {
  int button;
  const char* text;
  int value;
};
// The data formats (Ins) and the jobs, both ways, in the order of their buttons.
constexpr Choice Formats[] = {{1100, "Instrument pair A (old format)", 1},
                              {1101, "Instrument pair A, instruments E and F", 6},
                              {1102, "Instrument B (old format)", 2},
                              {1142, "Instruments B and C", 3},
                              {1143, "Instrument D, instrument C (variant)", 7},
                              {1144, "DMC/HRPD (P.S.I.)", 8},
                              {1145, "Free Format (2thetaI, step, 2ThetaF)", 0},
                              {1146, "Two Axis Instrument, instrument G", 5},
                              {1147, "GSAS Format", 12},
                              {1148, "Socabim Software", 9},
                              {1149, "Synchroton (Brookhaven)", 4},
                              {1150, "Synchroton (DBWS Software)", -4},
                              {1151, "Variable Time X-ray Data", 11},
                              {1152, "X,Y,SIGMA (XYDATA)", 10},
                              {1170, "X'Celerator (PANalytical)", 13},
                              {1171, "ISIS multi-bank normalized", 14}};
constexpr Choice Jobs[] = {{1153, "X-Ray", 0},
                           {1154, "Neutron - CW (Nuclear and Magnetic)", 1},
                           {1155, "Neutron - T.O.F (Nuclear and Magnetic)", -1},
                           {1156, "Pattern Calculation (X-Ray)", 2},
                           {1157, "Pattern Calculation (Neutron - CW)", 3},
                           {1158, "Pattern Calculation (Neutron - T.O.F.)", -3}};
// The three button numbers must stay consecutive and in the order of Uni, because
// Profile_Field_Changed gets Uni by subtracting 1162.
constexpr Choice Variables[] = {{1162, "2Theta", 0}, {1163, "T.O.F. (microseconds)", 1}, {1164, "Energy (keV)", 2}};
// Peak shapes of list 1107, entry n (from 1) giving Npr.
constexpr Choice Shapes[] = {{1, "Cauchy (Lorentzian)", 1},
                             {2, "Gaussian", 0},
                             {3, "Modified 1 Lorentzian", 2},
                             {4, "Modified 2 Lorentzian", 3},
                             {5, "Numerical profile", 8},
                             {6, "Pearson VII", 6},
                             {7, "Pseudo-Voigt", 5},
                             {8, "Pseudo-Voigt * Axial divergence asymmetry", 12},
                             {9, "Split pseudo-Voigt", 11},
                             {10, "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", 7},
                             {11, "Tripled pseudo-Voigt", 4},
                             {12, "T.O.F. p-Voigt * B-t-B exponential", 9},
                             {13, "T.O.F. p-Voigt * B-t-B exponential (TOF as a function of d-spacing)", 10},
                             {14, "T.O.F. Ikeda-Carpenter * pVoigt ", 13}};
// The two wavelengths that choosing this anode puts in Lambda1 and Lambda2.
struct Anode_Lines {
  const char* name;
  double k1, k2;
};
// Entries 2.. of list 1207 (entry 1 "User Defined").
constexpr Anode_Lines Anodes[] = {{"Cr", 2.28988, 2.29428}, {"Fe", 1.93631, 1.94043}, {"Cu", 1.54059, 1.54431},
                                  {"Mo", 0.70932, 0.71360}, {"Ag", 0.55942, 0.56380}, {"Co", 1.78919, 1.79321},
                                  {"Ni", 1.65805, 1.66199}};

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

// Reads a radio group through the first button of its table and gives the code of the button set,
// so 1155 in Jobs gives -1. The last argument is returned when the button set is not in the table.
int chosen(const Choice* table, std::size_t n, int value_if_none) {
  int id = 0;
  wkit::WDialogGetRadioButton(table[0].button, id);
  for (std::size_t i = 0; i < n; ++i)
    if (table[i].button == id) return table[i].value;
  return value_if_none;
}

// A value the table lacks sets no button, and the group keeps the choice it had.
void check(const Choice* table, std::size_t n, int value) {
  for (std::size_t i = 0; i < n; ++i)
    if (table[i].value == value) wkit::WDialogPutRadioButton(table[i].button);
}

int list_entry(int field) {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}

// The extension of the single-pattern layout's data file <code>.ext.
std::string single_layout_extension(const std::string& code) {
  // The first file that exists wins: with both .dat and .csv present the answer is .dat. With none
  // of them it is empty.
  for (const char* e : {".dat", ".csv", ".xrdml"})
    if (platform::file_exists(code + e)) return e;
  return {};
}

bool single_layout(const Run_Model::Control_File_Model& m) { return m.Single_Format && m.Npatt == 1; }

// The name as the page shows it. In the single-pattern layout a data file named like the control
// file gets its extension from the disk: code "abc" with abc.csv present shows "abc.csv".
// Profile_Store compares the typed name with this same result to tell whether the user named
// another file.
std::string shown_name(const Editor_State& E, int p) {
  const auto& pat = E.Model.Pattern(p);
  if (single_layout(E.Model) && text::strip(pat.Dat_Name) == text::strip(E.Pcr_Code))
    return text::strip(E.Pcr_Code) + single_layout_extension(text::strip(E.Pcr_Code));
  return text::strip(pat.Dat_Name) + text::strip(pat.Dat_Ext);
}

// The range of the scattering-variable fields: degrees, or time of flight / energy.
void variable_ranges(bool angle) {
  // The shape tab must be selected. The limits are those Profile_Store checks against, so the two
  // have to change together.
  for (int f : {Thmin, Thmax, Step, Wdt, PSD}) wkit::WDialogRangeReal(f, 0, angle ? 360 : 1e16);
}

// The wavelength fields lie on the job tab, but the caller is working on the shape tab, so that
// one is selected again at the end.
void wavelengths_state(bool on) {
  wkit::WDialogSelect(Profile_Job_Tab);
  for (int f : {Lambda1, Lambda2, Ratio, Anode}) state(f, on);
  wkit::WDialogSelect(Profile_Shape_Tab);
}

void variable_labels(int uni) {
  const char* labels[][2] = {{"Theta_min:", "Theta_max:"}, {"TOF_min:", "TOF_max:"}, {"E_min:", "E_max:"}};
  // A Uni outside 0 to 2 falls back to the angle labels, which keeps the index inside the table.
  const int u = uni >= 0 && uni <= 2 ? uni : 0;
  wkit::WDialogPutString(Min_Label, labels[u][0]);
  wkit::WDialogPutString(Max_Label, labels[u][1]);
}

void put_wavelengths(double l1, double l2, double ratio) {
  Put_Real_Field(Lambda1, l1, "(f9.6)");
  Put_Real_Field(Lambda2, l2, "(f9.6)");
  Put_Real_Field(Ratio, ratio, "(f8.4)");
}

}  // namespace

void Profile_Fill(const Editor_State& E, int p) {
  const auto& m = E.Model;
  const auto& pat = m.Pattern(p);
  wkit::WDialogSelect(Profile_Page);
  wkit::WDialogTitle("Profile Data Information: Pattern " + fortran_io::write_I(p, 2));
  wkit::WDialogSelect(Profile_File_Tab);
  wkit::WDialogPutString(Data_File, shown_name(E, p));
  check(Formats, std::size(Formats), pat.Ins);
  wkit::WDialogSelect(Profile_Job_Tab);
  // The upper limits 50, 50 and 10 appear again in Profile_Store.
  wkit::WDialogRangeReal(Lambda1, 0, 50);
  wkit::WDialogRangeReal(Lambda2, 0, 50);
  wkit::WDialogRangeReal(Ratio, 0, 10);
  check(Jobs, std::size(Jobs), pat.Job);
  // Wavelengths can be edited only with Cry 0 and 2Theta as the variable. Otherwise they are
  // greyed and keep the values the dialog was loaded with.
  if (m.Cry != 0 || pat.Uni != 0) {
    for (int f : {Lambda1, Lambda2, Ratio, Anode}) state(f, false);
  } else {
    // The ratio is shown without its sign, as its field starts at 0.
    put_wavelengths(pat.Lambda[0], pat.Lambda[1], std::abs(pat.Lambda_Weight[1]));
    int entry = 1;
    // Only the first line is compared, within 1e-4. A Lambda1 of 1.54056 is 0.00003 from Cu, at
    // index 2, so entry 4 is chosen; the 2 added covers "User Defined" and the count from 1.
    // Without a match entry 1 stays.
    for (std::size_t i = 0; i < std::size(Anodes); ++i)
      if (std::abs(Anodes[i].k1 - pat.Lambda[0]) < 1e-4) entry = static_cast<int>(i) + 2;
    wkit::WDialogPutOption(Anode, entry);
  }
  wkit::WDialogSelect(Profile_Shape_Tab);
  variable_ranges(pat.Uni == 0);
  check(Variables, std::size(Variables), pat.Uni);
  variable_labels(pat.Uni);
  // The incident beam angle has a meaning for 2Theta only, so it is neither filled nor open to
  // editing for the other variables.
  if (pat.Uni == 0)
    Put_Real_Field(PSD, pat.PSD, "(f8.3)");
  else
    state(PSD, false);
  Put_Real_Field(Thmin, pat.Thmin, "(f11.4)");
  Put_Real_Field(Thmax, pat.Thmax, "(f11.4)");
  Put_Real_Field(Step, pat.Step, "(f11.4)");
  if (m.Cry != 0)
    state(Wdt, false);
  else
    Put_Real_Field(Wdt, pat.Wdt, "(f8.4)");
  state(Own_Shp, false);
  state(Global_Shp, false);
  for (const auto& s : Shapes)
    if (s.value == pat.Npr) wkit::WDialogPutOption(Shape, s.button);
  // The two .SHP buttons matter for the numerical profile, Npr 8. Which one is set depends on
  // whether <code>.shp exists on disk, not on a value in the model.
  if (pat.Npr == 8) {
    state(Own_Shp, true);
    state(Global_Shp, true);
    wkit::WDialogPutRadioButton(platform::file_exists(text::strip(E.Pcr_Code) + ".shp") ? Own_Shp : Global_Shp);
  }
  wkit::take_dialog_error();
  wkit::WDialogSelect(Profile_Page);
}

// Keeps the fields in step with a choice just made. The model is const here, and pat serves only
// as the source of the old wavelengths.
void Profile_Field_Changed(const Editor_State& E, int p, int field) {
  const auto& pat = E.Model.Pattern(p);
  if (field == 1162 || field == 1163 || field == 1164) {
    wkit::WDialogSelect(Profile_Shape_Tab);
    // Button 1162 gives 0 (2Theta), 1163 gives 1 and 1164 gives 2.
    const int uni = field - 1162;
    variable_labels(uni);
    state(PSD, uni == 0);
    variable_ranges(uni == 0);
    wavelengths_state(uni == 0 && E.Model.Cry == 0);
  } else if (field == Anode) {
    wkit::WDialogSelect(Profile_Job_Tab);
    const int entry = list_entry(Anode);
    // "User Defined" brings back the wavelengths stored in the model. Entries 2 to 8 are the seven
    // anodes: entry 4 reads Anodes[2], Cu, and puts 1.54059, 1.54431 and a ratio of 0.5. The bound
    // 8 must grow with the table.
    if (entry == 1)
      put_wavelengths(pat.Lambda[0], pat.Lambda[1], std::abs(pat.Lambda_Weight[1]));
    else if (entry >= 2 && entry <= 8)
      put_wavelengths(Anodes[entry - 2].k1, Anodes[entry - 2].k2, 0.5);
  } else if (field == Shape) {
    wkit::WDialogSelect(Profile_Shape_Tab);
    // Entry 5 is the numerical profile, so this number depends on the order of Shapes.
    const bool numerical = list_entry(Shape) == 5;
    state(Own_Shp, numerical);
    state(Global_Shp, numerical);
  }
  wkit::WDialogSelect(Profile_Page);
}

// Checks and reads the tabs in turn, then writes the pattern, and sets Changed only if a value
// differs afterwards. It returns false at the first refused number, with the model still
// untouched.
bool Profile_Store(Editor_State& E, int p) {
  auto& m = E.Model;
  auto& pat = m.Pattern(p);
  // Every number first: a refused one stores nothing.
  double l1 = pat.Lambda[0], l2 = pat.Lambda[1], ratio = pat.Lambda_Weight[1];
  const bool waves = m.Cry == 0 && pat.Uni == 0;
  wkit::WDialogSelect(Profile_Job_Tab);
  if (waves && (!Get_Real_Field(Lambda1, "Lambda1", 0, 50, l1) || !Get_Real_Field(Lambda2, "Lambda2", 0, 50, l2) ||
                !Get_Real_Field(Ratio, "The ratio Lambda2/Lambda1", 0, 10, ratio)))
    return false;
  // The job is read while its tab is still selected, but written with the rest further down.
  const int job = chosen(Jobs, std::size(Jobs), pat.Job);
  wkit::WDialogSelect(Profile_Shape_Tab);
  // The variable chosen on the page, not the stored one, sets the limit: 400 is refused as an
  // angle and accepted as a time of flight.
  const int uni = chosen(Variables, std::size(Variables), pat.Uni);
  const double top = uni == 0 ? 360 : 1e16;
  // wdt and psd start from the model because their fields are not read when Cry is not 0 or the
  // variable is not 2Theta.
  double thmin = 0, thmax = 0, step = 0, wdt = pat.Wdt, psd = pat.PSD;
  // The chain stops at the first refusal, so the fields after it are not checked in that round.
  if (!Get_Real_Field(Thmin, "The first value of the scattering variable", 0, top, thmin) ||
      !Get_Real_Field(Thmax, "The last value of the scattering variable", 0, top, thmax) ||
      !Get_Real_Field(Step, "The step", 0, top, step) ||
      (uni == 0 && !Get_Real_Field(PSD, "The incident beam angle", 0, 360, psd)) ||
      (m.Cry == 0 && !Get_Real_Field(Wdt, "The range of calculation of a single reflection", 0, top, wdt)))
    return false;
  const int entry = list_entry(Shape);
  wkit::WDialogSelect(Profile_File_Tab);
  std::string name;
  wkit::WDialogGetString(Data_File, name);
  // The data file as one name: the same name split at another dot is no change.
  const auto file = [&pat] { return text::strip(pat.Dat_Name) + text::strip(pat.Dat_Ext); };
  const auto before = std::tuple(file(), pat.Ins, pat.Job, pat.Lambda, pat.Lambda_Weight, pat.Uni,
                                 pat.PSD, pat.Thmin, pat.Thmax, pat.Step, pat.Wdt, pat.Npr);
  const std::string typed = text::strip(name.substr(0, 255));
  // A data file named by the user is written into the file.
  if (typed != shown_name(E, p)) m.Keep_Single_Layout = false;
  // Splits at the last dot unless a slash follows it: "data/abc.xrdml" becomes "data/abc" and
  // ".xrdml", while the dot in "run.1/abc" belongs to a folder. An extension is cut to six
  // characters with its dot, just enough for ".xrdml".
  if (const auto dot = typed.rfind('.'); dot != std::string::npos && typed.find('/', dot) == std::string::npos) {
    pat.Dat_Name = typed.substr(0, dot);
    pat.Dat_Ext = typed.substr(dot, 6);
  } else {
    pat.Dat_Name = typed;
  }
  pat.Ins = chosen(Formats, std::size(Formats), 0);
  pat.Job = job;
  if (waves) {
    pat.Lambda = {static_cast<float>(l1), static_cast<float>(l2)};
    pat.Lambda_Weight[1] = static_cast<float>(ratio);  // the sign stays in Ratio_Neg
  }
  pat.Uni = uni;
  if (uni == 0) pat.PSD = static_cast<float>(psd);
  pat.Thmin = static_cast<float>(thmin);
  pat.Thmax = static_cast<float>(thmax);
  pat.Step = static_cast<float>(step);
  if (m.Cry == 0) pat.Wdt = static_cast<float>(wdt);
  // The entry is checked before it is used as an index; outside the list, Npr keeps its value.
  if (entry >= 1 && entry <= static_cast<int>(std::size(Shapes))) pat.Npr = Shapes[entry - 1].value;
  if (std::tuple(file(), pat.Ins, pat.Job, pat.Lambda, pat.Lambda_Weight, pat.Uni, pat.PSD,
                 pat.Thmin, pat.Thmax, pat.Step, pat.Wdt, pat.Npr) != before)
    E.Changed = true;
  wkit::WDialogSelect(Profile_Page);
  return true;
}

namespace {

// The page and its three tabs count as one dialog for the loop, so messages from a tab are not
// taken for those of another dialog.
bool page_message(int dialog) {
  return dialog == Profile_Page || dialog == Profile_File_Tab || dialog == Profile_Job_Tab ||
         dialog == Profile_Shape_Tab;
}

// Puts the chosen file in the name field and nothing more; the model learns of it when the page is
// stored. Leaving the file box without a choice keeps the field as it was.
void browse(const Editor_State& E) {
  wkit::WDialogSelect(Profile_File_Tab);
  std::string name;
  wkit::WDialogGetString(Data_File, name);
  name = text::strip(name);
  if (!wkit::WSelectFile("Name of Profile Data|*.dat;*.csv;*.xrdml|", wkit::SelectOption::MustExist, name,
                         "Zandrovi Input Files"))
    return;
  // The search for a dot starts at the last slash, so the one in "run.1/abc" does not pass for an
  // extension.
  if (name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
    name += single_layout_extension(text::strip(E.Pcr_Code));
  wkit::WDialogSelect(Profile_File_Tab);
  wkit::WDialogPutString(Data_File, name);
}

// `group` is the frame the button is drawn in, and `radio_group` the set in which one button
// excludes the others.
DialogField radio(const Choice& c, int group, int radio_group) {
  DialogField f = dialog_field(c.button, FieldKind::RadioButton, c.text, group);
  f.radio_group = radio_group;
  return f;
}

DialogField real(int id, const std::string& caption, int group, const char* initial = "0.0000") {
  DialogField f = dialog_field(id, FieldKind::Real, caption, group);
  f.value = initial;
  f.width = 12;
  return f;
}

}  // namespace

// Does nothing for a pattern number below 1 or when the page cannot be loaded. The fields are
// filled before the loop starts, and Browse is the one extra button handled here.
void Page_Profile_Data(Editor_State& E, int p) {
  if (p < 1 || !wkit::WDialogLoad(Profile_Page)) return;
  Profile_Fill(E, p);
  Run_Page_Loop(
      Profile_Page, page_message, [&](int f) { Profile_Field_Changed(E, p, f); }, [&] { return Profile_Store(E, p); },
      [&](int b) {
        if (b == Browse) browse(E);
      });
}

// Describes the page and its tabs as tables, with starting values that Profile_Fill replaces where
// the model has its own. The index numbers used below to preset a radio button depend on the order
// in which the fields are added.
std::vector<wkit::DialogTable> Profile_Page_Tables() {
  wkit::DialogTable page;
  page.resource = Profile_Page;
  page.title = "Profile Data Information";
  page.help = "dialog_patdatafile.htm";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Profile_File_Tab, Profile_Job_Tab, Profile_Shape_Tab};
  page.fields = {tabs, dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};

  wkit::DialogTable file;
  file.resource = Profile_File_Tab;
  file.title = "Data File / Format";
  file.groups = {{1, ""}, {1128, "Format"}};
  DialogField name = dialog_field(Data_File, FieldKind::String, "Data File:", 1);
  name.width = 48;
  file.fields = {name, dialog_field(Browse, FieldKind::PushButton, "Browse...", 1, true)};
  for (const auto& c : Formats) file.fields.push_back(radio(c, 1128, 1));
  // Two fields stand before the formats, the name and Browse, and Free Format is at index 6 of
  // Formats. A field or format put in ahead of it shifts this index.
  file.fields[2 + 6].value = "1";  // Free Format, the resource's choice

  wkit::DialogTable job;
  job.resource = Profile_Job_Tab;
  job.title = "Refinement / Simulation";
  job.groups = {{1079, "Simulation / Refinement Data"}, {1015, "Wavelength"}};
  for (const auto& c : Jobs) job.fields.push_back(radio(c, 1079, 1));
  job.fields[0].value = "1";
  DialogField anode = dialog_field(Anode, FieldKind::OptionList, "", 1015);
  // "User Defined" comes first, which is why the anode at index i is entry i + 2 elsewhere.
  anode.options = {"User Defined"};
  for (const auto& a : Anodes) anode.options.push_back(a.name);
  anode.value = "1";
  job.fields.push_back(anode);
  job.fields.push_back(real(Lambda1, "Lambda1:", 1015, "1.540560"));
  job.fields.push_back(real(Lambda2, "Lambda2:", 1015, "1.544330"));
  job.fields.push_back(real(Ratio, "Ratio:", 1015, "0.5000"));

  wkit::DialogTable shape;
  shape.resource = Profile_Shape_Tab;
  shape.title = "Pattern Calculation/Peak Shape";
  shape.groups = {{1097, "Peak Shape"}, {1087, "Scattering Variable"}, {1128, "Range"}};
  DialogField list = dialog_field(Shape, FieldKind::OptionList, "", 1097);
  // Added in table order, so that entry n is Shapes[n - 1], as Profile_Store expects. The preset
  // entry 7 is Pseudo-Voigt.
  for (const auto& s : Shapes) list.options.push_back(s.text);
  list.value = "7";
  DialogField own = dialog_field(Own_Shp, FieldKind::RadioButton, "Codefil.SHP", 1097);
  own.radio_group = 1;
  own.value = "1";
  DialogField global = dialog_field(Global_Shp, FieldKind::RadioButton, "Global.SHP", 1097, true);
  global.radio_group = 1;
  shape.fields = {list, own, global};
  // Radio group 2, because the two .SHP buttons on this tab already form group 1.
  for (const auto& c : Variables) shape.fields.push_back(radio(c, 1087, 2));
  // Index 3 is the first variable, 2Theta, behind the list and the two .SHP buttons.
  shape.fields[3].value = "1";
  shape.fields.push_back(dialog_field(Min_Label, FieldKind::Label, "Theta_min:", 1128));
  shape.fields.push_back(real(Thmin, "", 1128));
  // back() is the field just added, so this line has to follow its push_back directly.
  shape.fields.back().same_row = true;
  shape.fields.push_back(dialog_field(Max_Label, FieldKind::Label, "Theta_max:", 1128));
  shape.fields.push_back(real(Thmax, "", 1128));
  shape.fields.back().same_row = true;
  shape.fields.push_back(real(Step, "Step:", 1128));
  shape.fields.push_back(real(Wdt, "Range of calculation of a single reflection in units of FWHM:", 1128));
  shape.fields.push_back(real(PSD, "Incident beam angle at sample surface (º):", 1128));
  return {page, file, job, shape};
}

}  // namespace Ovrin
