// The editing tools of the main window: fit peaks, detected peaks and
// background points picked by mouse, their commands, and the files they are
// saved to (the library's background points and peak files).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"
#include "plot/shell/plot_table_fields.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace PK = TELK_Peak_Files;

namespace {

// Routes a plot click by S.Overlay_Kind to one of three editors, which change the fit range and
// fit peaks, the detected peaks or the background points held in Plot_State. Edit_Command is the
// menu side: it switches the overlay through Set_Menus_Edit_Mode, raises the insert and delete
// flags that the click handlers read, and clears, loads or saves the lists. Clicks on detected
// peaks and background points have no effect until a command has raised one of those flags. A save
// goes through the parameter dialog, if the format has one, then the file selector, the text
// builder and the write. Leaving either window ends the save with the message "Cancelled", which
// Edit_Command does not show.
void status1(const std::string& t) { wkit::status_bar_text(0, 1, t.empty() ? " " : t); }

// The exchange sort of the point lists by increasing x (as the search sorts
// its points): equal x values are never exchanged with each other.
template <class T, class Key>
void sort_by_x(std::vector<T>& v, Key x) {
  // The bound is written i + 1 < size() because size() - 1 on an empty list would wrap to a huge
  // unsigned value. Lists of none or one pass through untouched.
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j)
      if (x(v[i]) > x(v[j])) std::swap(v[i], v[j]);
}

// A save selector with the overwrite question; false when cancelled.
// With `keep_directory` the working directory stays as it was.
bool save_name(const std::string& proposed, const std::string& filter, const std::string& title,
               const std::string& ending, std::string& name, bool keep_directory = false) {
  // The proposal goes in through the same variable that brings the chosen name back. Besides a
  // cancelled selector, a blank name and a "no" to the overwrite question also return false, so
  // callers treat all three as a cancel.
  name = proposed;
  const std::string before = platform::current_directory();
  const bool chosen = wkit::WSelectFile(filter, wkit::SelectOption::Save, name, title);
  // The selector can move the working directory to the folder that was browsed.
  if (chosen && keep_directory && platform::current_directory() != before) {
    // The name must be made absolute before the directory is changed back: a relative name still
    // refers to the browsed folder here and would point elsewhere after the next step.
    if (!name.empty()) name = std::filesystem::absolute(name).string();
    platform::change_directory(before);
  }
  if (!chosen) return false;
  name = text::rtrim(name);
  if (name.empty()) return false;
  // The ending is added before the existence test, so the overwrite question concerns the file
  // that will really be written. With ".inp", "peaks" becomes "peaks.inp", while "peaks.txt" stays
  // as typed.
  if (!ending.empty() && platform::file_extension(name).empty()) name += ending;
  return !platform::file_exists(name) ||
         wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2,
                           "The file exist,\nDo you want overwrite it?", "Over Write this file?") == 1;
}

}  // namespace

// Works as a small state machine on Fit_Range: the first click sets the lower limit, the second
// the upper one, and later clicks inside the range add a peak or delete the one already there. The
// y values of the two limit clicks become the ends of a straight background line.
void Mouse_Fit_Peaks(Plot_State& S, float x, float y, bool tof) {
  auto& R = S.Fit_Range;
  if (!R.Fit_LeftSet) {
    R.Ang_init = x, R.Bac_Left = y, R.Fit_LeftSet = true;
    status1("Select now the upper limit on background points");
    return;
  }
  if (!R.Fit_RightSet) {
    R.Ang_fin = x, R.Bac_Right = y, R.Fit_RightSet = true;
    // Written as a negated "greater than" so that an equal x is refused too. This keeps the range
    // width above zero for the division in the background interpolation.
    if (!(x > R.Ang_init)) {
      Error_Message(S, "ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      // The left limit stays set, so the next click is taken as a new try for the upper limit.
      R.Fit_RightSet = false;
    }
    status1("From now, you only need add/delete peaks into the range defined previously");
    return;
  }
  if (static_cast<int>(S.Fit_Peak_List.size()) >= MaxEditPoints) {
    Info_Box(S, "Information Message", "The maximum number of peaks to fit was reached!");
    return;
  }
  if (x < R.Ang_init || x > R.Ang_fin) return;
  // Background under the click, interpolated linearly between the two limits. With limits (10,
  // 100) and (20, 200), a click at x = 15 gives 100 + 0.5 * 100 = 150.
  const float bg = R.Bac_Left + (x - R.Ang_init) / (R.Ang_fin - R.Ang_init) * (R.Bac_Right - R.Bac_Left);
  float w = 0;
  if (!tof) {
    // The width is measured on the data of the first profile, so without one there is nothing to
    // measure. Time-of-flight clicks skip this block and carry no width.
    if (S.nperfiles < 1) return;
    w = TELK_Pattern_Files::Calculate_Peak_FWHM(S.ProfilePat.front(), x, y, bg);
    // A negative width ends the click here, before the list is searched or changed.
    if (w < 0) return;
  }
  auto& L = S.Fit_Peak_List;
  // Two positions count as the same peak within a thousandth of the range: for limits 10 and 20
  // that is 0.01.
  const float near = 0.001f * (R.Ang_fin - R.Ang_init);
  const auto hit =
      std::find_if(L.begin(), L.end(), [&](const Fit_Peak& p) { return std::fabs(p.position - x) <= near; });
  // A click on a listed peak removes it, so the same gesture serves to add and to delete, and two
  // peaks closer than the tolerance cannot be entered by mouse.
  if (hit != L.end()) {
    L.erase(hit);
    status1("A peak was deleted");
    return;
  }
  Fit_Peak p;
  p.position = x, p.height = y, p.Selected = true;
  // The half-height line is derived from the measured width and the background. For x = 15, w =
  // 0.4, y = 300 and bg = 100, it starts at 14.8 and lies at level 200. Half_Set marks these
  // values as filled, which does not happen for time of flight.
  if (!tof) p.left_half = x - w / 2, p.half_level = bg + (y - bg) / 2, p.fwhm = w, p.Half_Set = true;
  L.push_back(p);
  status1("A peak was added");
}

// Inserts or removes one detected peak, depending on the two flags. With both or neither raised,
// the click does nothing.
void Mouse_Peak_Point(Plot_State& S, float x, float y, bool insert, bool remove) {
  auto& L = S.Peak_List;
  if (insert && !remove) {
    if (static_cast<int>(L.size()) >= MaxEditPoints) {
      Error_Message(S, "The limit number of peaks has been attained!");
      return;
    }
    const int n = static_cast<int>(L.size());
    // Locate_R searches a plain array of positions, so they are copied out of the peak records.
    // The neighbours it leads to are right only for a list in increasing x, which is why each
    // insertion ends with a sort.
    std::vector<float> pos;
    for (const auto& p : L) pos.push_back(p.position);
    const int i = TELK_Math_General::Locate_R(pos, n, x);
    // The width and the background level under the new peak from its
    // neighbours; an empty list: a hundredth of the view's x range and 0.
    float w = 0.01f * (S.Plot_Xmax - S.Plot_Xmin), bg = 0;
    if (n >= 1) {
      // The index from Locate_R counts from 1, so the peaks on either side of x are entries i - 1
      // and i of the vector. With n = 5 and i = 2 they are L[1] and L[2]. At i >= n the new peak
      // lies past the end, and both references fall on the last entry.
      const auto& a = L[static_cast<std::size_t>(i >= n ? n - 1 : i - 1)];
      const auto& b = L[static_cast<std::size_t>(i >= n ? n - 1 : i)];
      // Between two peaks the mean is used, so widths of 0.2 and 0.4 give 0.3. Past the last peak
      // its own width is copied, and the background follows the same rule.
      w = i >= n ? a.width : 0.5f * (a.width + b.width);
      bg = i >= n ? a.background : 0.5f * (a.background + b.background);
    }
    // The references a and b are out of use by now, which matters because push_back may move the
    // vector's storage.
    L.push_back({x, y, w, bg});
    sort_by_x(L, [](const Detected_Peak& p) { return p.position; });
  } else if (remove && !insert) {
    // The reach scales with the zoom: a view from 10 to 110 gives 1 on each side of the click, and
    // zooming in makes the pick finer.
    const float t = 0.01f * (S.Plot_Xmax - S.Plot_Xmin);
    // The first peak in list order within the open interval is taken, without comparing distances.
    const auto hit = std::find_if(L.begin(), L.end(),
                                  [&](const Detected_Peak& p) { return x - t < p.position && p.position < x + t; });
    if (hit == L.end()) Error_Message(S, "No peaks found in this position for removing");
    else L.erase(hit);
  }
}

// Same flag rules as for detected peaks. A second point at the same x is accepted, as no duplicate
// test is made.
void Mouse_Background_Point(Plot_State& S, float x, float y, bool insert, bool remove) {
  auto& L = S.Background_Points;
  if (insert && !remove) {
    if (static_cast<int>(L.size()) >= MaxEditPoints) {
      Error_Message(S, "The limit number of background points has been attained!");
      return;
    }
    L.push_back({x, y});
    sort_by_x(L, [](const PK::Background_Point& p) { return p.x; });
  } else if (remove && !insert) {
    // Unlike the peak removal, the click must also be near in y, a hundredth of the view's height,
    // so that points close together in x can be told apart by their level.
    const float tx = 0.01f * (S.Plot_Xmax - S.Plot_Xmin), ty = 0.01f * (S.Plot_Ymax - S.Plot_Ymin);
    const auto hit = std::find_if(L.begin(), L.end(), [&](const PK::Background_Point& p) {
      return x - tx < p.x && p.x < x + tx && y - ty < p.y && p.y < y + ty;
    });
    if (hit == L.end()) Error_Message(S, "No background point found in this position for removing");
    else L.erase(hit);
  }
}

// Overlay_Kind is set by Set_Menus_Edit_Mode: 1 for fit peaks, 2 for detected peaks, 3 for
// background points. With any other value the click is ignored.
void Edit_Click(Plot_State& S, float x, float y) {
  switch (S.Overlay_Kind) {
    case 1: {
      if (S.nperfiles < 1) return;
      // The scattering variable of the first profile decides whether a peak width is measured. It
      // is compared in lower case, so "TOF" and "tof" are the same, and a variable other than
      // these two leaves the click without effect.
      const std::string v = text::lower(text::rtrim(S.ProfilePat.front().scat_var));
      if (v == "2theta") Mouse_Fit_Peaks(S, x, y, false);
      else if (v == "tof") Mouse_Fit_Peaks(S, x, y, true);
      break;
    }
    case 2: Mouse_Peak_Point(S, x, y, S.Insert_Peak, S.Delete_Peak); break;
    case 3: Mouse_Background_Point(S, x, y, S.Insert_Point, S.Delete_Point); break;
    default: break;
  }
}

std::string First_Profile_File(const Plot_State& S) {
  // Without a profile the result is the bare path separator, not an empty string, so the callers
  // need no test of their own before writing it.
  if (S.nperfiles < 1) return std::string(1, S.Config.Path_Separator);
  const auto& r = S.ProfilePRF.front();
  // A name read without its folder stands alone (not under the root).
  if (text::strip(r.Directory).empty()) return text::rtrim(r.File_Name);
  return text::rtrim(r.Directory) + S.Config.Path_Separator + text::rtrim(r.File_Name);
}

void Save_Background_File(Plot_State& S, bool& error, std::string& message) {
  // The error flag starts raised and is lowered at the very end, so each early return reports a
  // failure. The message then holds the reason, or on success the name of the written file.
  error = true;
  if (S.Background_Points.empty()) {
    message = "No background points has been selected";
    return;
  }
  std::string name;
  // The empty ending means that a name typed without an extension is kept without one.
  if (!save_name("background.bgr", "Background points data file (*.bgr)|*.bgr|", "Save Background Points Data File",
                 "", name)) {
    message = "Cancelled";
    return;
  }
  // Points can exist with no profile loaded, so the first profile is read only when the count
  // allows it.
  const std::string format = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().instrument) : std::string();
  const std::string line_end = S.Config.Platform_Word == "WIND" ? "\r\n" : "\n";  // the platform's
  if (!plot_files::replace_text_file(
          name, PK::Background_Points_Text(First_Profile_File(S), format, S.Background_Points, line_end))) {
    message = "Unable to write background points data file!";
    return;
  }
  error = false;
  message = name;
}

namespace {

// Wavelength fields show every decimal that the input files write, and
// more when the value needs them to read back the same.
constexpr const char* Wavelength_Format = "(f12.6)";

// Wavelength 1, 2 and ratio of the "! WAVE:" comment, after the peak type.
void wavelengths(const Plot_State& S, float& w1, float& w2, float& ratio) { Peak_Type_Wavelengths(S, w1, w2, ratio); }

// The wavelength field of the indexing dialogs starts at wavelength 1, or at
// Cu K-alpha1 when the peak type is none of the four.
float dialog_wavelength(float w1) {
  // The preset wave1 is kept for types 1 to 4. The field is only a starting value, since the user
  // can overwrite it before OK.
  const int t = Detection_Peak_Type();
  return t >= 1 && t <= 4 ? w1 : 1.540599f;
}

// The ITO dialog's own wavelength for each peak type.
float ito_wavelength(const Plot_State& S) {
  switch (Detection_Peak_Type()) {
    // Only this type takes the wavelength from the loaded data, and it gives 0 when no profile is
    // there. The others have fixed values whatever the profile says.
    case 1: return S.nperfiles > 0 ? S.ProfilePat.front().wavelengths[0] : 0.0f;
    case 2: return 1.540599f;
    case 3: return 0.71354f;
    case 4: return 1.79278f;
    default: return 0.0f;
  }
}

std::string proposed_name(const Plot_State& S, const std::string& ending) {
  // With no profile to borrow a name from, the proposal is "peaks" plus the ending.
  if (S.nperfiles < 1) return "peaks" + ending;
  // The name is cut to 200 characters before the dot is searched, so the cut can take the
  // extension with it.
  const std::string f = text::rtrim(S.ProfilePRF.front().File_Name).substr(0, 200);
  const auto dot = f.find_last_of('.');
  // Only the last extension is replaced: "sample.run.dat" with ".inp" gives "sample.run.inp".
  return (dot == std::string::npos ? f : f.substr(0, dot)) + ending;
}

// Dialog 168: the TREOR parameters, preset from the first profile.
bool treor_dialog(const Plot_State& S, PK::Treor_Input& in) {
  // A dialog that fails to load returns the same false as a cancelled one, so the caller reports
  // "Cancelled" in both cases.
  if (!wkit::WDialogLoad(Treor_Dialog::Id)) return false;
  wkit::WDialogPutString(Treor_Dialog::Title, in.title);
  wkit::WDialogPutRadioButton(Treor_Dialog::Two_Theta);
  wkit::WDialogPutReal(Treor_Dialog::Cell_Edge, 20.0);
  wkit::WDialogPutReal(Treor_Dialog::Volume, 1500.0);
  wkit::WDialogPutReal(Treor_Dialog::Beta, 125.0);
  // The preset depends on in.wave1, so the caller has to fill the wavelengths before opening this
  // dialog.
  Put_Real_Exact(Treor_Dialog::Wavelength, dialog_wavelength(in.wave1), Wavelength_Format);
  wkit::WDialogPutReal(Treor_Dialog::Zero_Shift, 0.0);
  wkit::WDialogPutReal(Treor_Dialog::Merit, 10.0);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  const bool ok = wkit::dialog_exit_button() == Ok_Button;
  // The input record is changed only after OK. Cancel leaves it as the caller filled it.
  if (ok) {
    std::string title;
    wkit::WDialogGetString(Treor_Dialog::Title, title);
    in.title = title;
    // Starting from the preset button means that a read which sets nothing still ends in choice 2.
    int on = Treor_Dialog::Two_Theta;
    wkit::WDialogGetRadioButton(Treor_Dialog::Theta, on);
    in.choice = on == Treor_Dialog::Theta ? 1 : on == Treor_Dialog::D_Spacing ? 3 : 2;
    double v = 0;
    // Each number is stored only if its field could be read; otherwise the record keeps the value
    // it had. The library hands out doubles while the record holds floats, hence the cast.
    if (wkit::WDialogGetReal(Treor_Dialog::Cell_Edge, v)) in.cem = static_cast<float>(v);
    if (wkit::WDialogGetReal(Treor_Dialog::Volume, v)) in.vol = static_cast<float>(v);
    if (wkit::WDialogGetReal(Treor_Dialog::Beta, v)) in.mono = static_cast<float>(v);
    if (wkit::WDialogGetReal(Treor_Dialog::Wavelength, v)) in.wave = static_cast<float>(v);
    if (wkit::WDialogGetReal(Treor_Dialog::Merit, v)) in.merit = static_cast<float>(v);
  }
  // Unloading comes after the fields have been read and is reached on both OK and Cancel.
  wkit::WDialogUnload(Treor_Dialog::Id);
  (void)S;
  return ok;
}

// Dialog 150: the parameters of the powder indexing.
bool dic_dialog(PK::Dic_Input& in) {
  if (!wkit::WDialogLoad(Indexing_Dialog::Id)) return false;
  wkit::WDialogPutString(Indexing_Dialog::Title, in.title);
  wkit::WDialogPutInteger(Indexing_Dialog::Lines, in.lines);
  wkit::WDialogPutRadioButton(Indexing_Dialog::Two_Theta);
  // Theta and Q are greyed, which leaves 2-theta and d-spacing to choose from. The mapping after
  // OK still covers all four buttons.
  wkit::WDialogFieldState(Indexing_Dialog::Theta, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Indexing_Dialog::Q, wkit::FieldState::Disabled);
  // The six symmetry boxes are addressed as Cubic + k, so their identifiers must stay consecutive
  // and in the order of in.symmetry.
  for (int k = 0; k < 6; ++k)
    wkit::WDialogPutCheckBox(Indexing_Dialog::Cubic + k, in.symmetry[static_cast<std::size_t>(k)]);
  // One table ties each field to its place in the record. It serves both to fill the dialog and to
  // read it back, so a new real parameter needs a single row here.
  const std::pair<int, float*> reals[] = {{Indexing_Dialog::A_Max, &in.amax},
                                          {Indexing_Dialog::B_Max, &in.bmax},
                                          {Indexing_Dialog::C_Max, &in.cmax},
                                          {Indexing_Dialog::Beta_Min, &in.bemin},
                                          {Indexing_Dialog::Beta_Max, &in.bemax},
                                          {Indexing_Dialog::Volume_Min, &in.volmin},
                                          {Indexing_Dialog::Volume_Max, &in.volmax},
                                          {Indexing_Dialog::Wavelength, &in.wave},
                                          {Indexing_Dialog::Weight, &in.poimol},
                                          {Indexing_Dialog::Density, &in.dens},
                                          {Indexing_Dialog::Density_Error, &in.delden},
                                          {Indexing_Dialog::Eps, &in.eps},
                                          {Indexing_Dialog::Merit, &in.fom}};
  // The wavelength gets six decimals and the other fields four, since rounding at the fourth would
  // alter a value such as 1.540599.
  for (const auto& [id, v] : reals) Put_Real_Exact(id, *v, id == Indexing_Dialog::Wavelength ? Wavelength_Format : "(f12.4)");
  wkit::WDialogPutInteger(Indexing_Dialog::Impurities, in.impurities);
  wkit::WDialogPutCheckBox(Indexing_Dialog::Zero_Search, 0);
  wkit::WDialogPutCheckBox(Indexing_Dialog::Zero_Refinement, 1);
  wkit::WDialogPutCheckBox(Indexing_Dialog::Option, 0);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  const bool ok = wkit::dialog_exit_button() == Ok_Button;
  if (ok) {
    std::string title;
    wkit::WDialogGetString(Indexing_Dialog::Title, title);
    // The title is limited to 30 characters; a longer one loses its tail.
    in.title = title.substr(0, std::min<std::size_t>(title.size(), 30));
    wkit::WDialogGetInteger(Indexing_Dialog::Lines, in.lines);
    int on = Indexing_Dialog::Two_Theta;
    wkit::WDialogGetRadioButton(Indexing_Dialog::Theta, on);
    // The buttons map to 1 for theta, 2 for 2-theta, 3 for d-spacing and 4 for what remains, which
    // is Q.
    in.spacing = on == Indexing_Dialog::Theta       ? 1
                 : on == Indexing_Dialog::Two_Theta ? 2
                 : on == Indexing_Dialog::D_Spacing ? 3
                                                    : 4;
    for (int k = 0; k < 6; ++k)
      wkit::WDialogGetCheckBox(Indexing_Dialog::Cubic + k, in.symmetry[static_cast<std::size_t>(k)]);
    for (const auto& [id, v] : reals) {
      double d = 0;
      // A field that cannot be read leaves the record's earlier value in place, as the pointer is
      // written only on success.
      if (wkit::WDialogGetReal(id, d)) *v = static_cast<float>(d);
    }
    wkit::WDialogGetInteger(Indexing_Dialog::Impurities, in.impurities);
    int c = 0;
    wkit::WDialogGetCheckBox(Indexing_Dialog::Zero_Search, c), in.zero_search = c != 0;
    wkit::WDialogGetCheckBox(Indexing_Dialog::Zero_Refinement, c), in.zero_refinement = c != 0;
    wkit::WDialogGetCheckBox(Indexing_Dialog::Option, c), in.option = c != 0;
  }
  wkit::WDialogUnload(Indexing_Dialog::Id);
  return ok;
}

// Dialog 167: the ITO parameters.
bool ito_dialog(PK::Ito_Input& in) {
  if (!wkit::WDialogLoad(Ito_Dialog::Id)) return false;
  wkit::WDialogPutString(Ito_Dialog::Title, in.title);
  // Here the wavelength comes ready in in.wave, set by the caller through ito_wavelength, and not
  // from dialog_wavelength as for the other two indexing formats.
  Put_Real_Exact(Ito_Dialog::Wavelength, in.wave, Wavelength_Format);
  wkit::WDialogPutReal(Ito_Dialog::Zero_Shift, 0.0);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  const bool ok = wkit::dialog_exit_button() == Ok_Button;
  if (ok) {
    wkit::WDialogGetString(Ito_Dialog::Title, in.title);
    double v = 0;
    if (wkit::WDialogGetReal(Ito_Dialog::Wavelength, v)) in.wave = static_cast<float>(v);
    if (wkit::WDialogGetReal(Ito_Dialog::Zero_Shift, v)) in.zero = static_cast<float>(v);
  }
  wkit::WDialogUnload(Ito_Dialog::Id);
  return ok;
}

// Dialog 164: the parameters of the propagation-vector search.
bool sat_dialog(PK::Sat_Input& in) {
  if (!wkit::WDialogLoad(Sat_Dialog::Id)) return false;
  // All these parameters are kept as text, so what the user types, including its spacing, reaches
  // the record without a conversion to numbers.
  const std::pair<int, std::string*> fields[] = {
      {Sat_Dialog::Title, &in.title},         {Sat_Dialog::Lattice, &in.lattice}, {Sat_Dialog::Cell, &in.cell},
      {Sat_Dialog::Tolerance, &in.tolerance}, {Sat_Dialog::K_Range, &in.k_range}, {Sat_Dialog::Points, &in.points},
      {Sat_Dialog::Wavelength, &in.wave}};
  for (const auto& [id, t] : fields) wkit::WDialogPutString(id, *t);
  wkit::WDialogPutRadioButton(Sat_Dialog::Short_Output);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  const bool ok = wkit::dialog_exit_button() == Ok_Button;
  if (ok) {
    // Each field holds 80 characters.
    for (const auto& [id, t] : fields) wkit::WDialogGetString(id, *t), t->resize(std::min<std::size_t>(t->size(), 80));
    int on = Sat_Dialog::Short_Output, k = 0;
    wkit::WDialogGetRadioButton(Sat_Dialog::Short_Output, on);
    // Turns the button identifier into a number from 1: Short_Output itself gives 1 and the button
    // after it 2. This needs the group's identifiers to be consecutive.
    in.output = on - Sat_Dialog::Short_Output + 1;
    wkit::WDialogGetCheckBox(Sat_Dialog::Special_K, k);
    in.commensurate = k != 0;
  }
  wkit::WDialogUnload(Sat_Dialog::Id);
  return ok;
}

}  // namespace

// Each format branch fills its own input record, lets the user adjust it, asks for the file name
// and builds the text in body. The write and its error handling are shared by all branches at the
// end. The error flag stays raised until the file has been written.
void Save_Peaks_File(Plot_State& S, const std::string& format, bool& error, std::string& message,
                     std::string* file_name) {
  error = true;
  // Cleared first, so a caller that passes a string finds it empty after any failure.
  if (file_name) file_name->clear();
  if (S.Peak_List.empty()) {
    message = "No peaks has been selected";
    return;
  }
  std::vector<PK::Peak_Entry> peaks;
  // The formats receive position, height and background. The stored width of a detected peak is
  // not passed on.
  for (const auto& p : S.Peak_List) peaks.push_back({p.position, p.height, p.background});
  const std::string instrument = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().instrument) : std::string();
  // Trailing blanks are dropped, but the comparisons that follow are case-sensitive, so the word
  // must match exactly.
  const std::string word = text::rtrim(format);
  std::string body, name;
  if (word == "FreeFormat") {
    if (!save_name("peak.aps", "Peaks data file (*.*)|*.*|", "Save Peaks Data File", "", name)) {
      message = "Cancelled";
      return;
    }
    body = PK::Peak_List_Text(First_Profile_File(S), instrument, peaks);
  } else if (word == "TreorFormat") {
    PK::Treor_Input in;
    in.file_name = S.nperfiles > 0 ? S.ProfilePRF.front().File_Name : std::string();
    in.instrument = instrument;
    in.title = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().title) : std::string();
    wavelengths(S, in.wave1, in.wave2, in.ratio);
    // The || stops at the first false, so the file selector appears only after the dialog was left
    // with OK. The last argument keeps the working directory where it was.
    if (!treor_dialog(S, in) ||
        !save_name(proposed_name(S, ".inp"), "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File", ".inp", name, true)) {
      message = "Cancelled";
      return;
    }
    body = PK::Treor_Text(in, peaks);
  } else if (word == "MarbixFormat") {
    PK::Dic_Input in;
    in.date = PK::Peak_File_Date();
    in.file_name = S.nperfiles > 0 ? S.ProfilePRF.front().File_Name : std::string();
    in.instrument = instrument;
    in.title = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().title) : std::string();
    wavelengths(S, in.wave1, in.wave2, in.ratio);
    // Must follow the call that fills in.wave1, and must precede the dialog, which shows in.wave
    // as its preset.
    in.wave = dialog_wavelength(in.wave1);
    // The line count starts at the number of listed peaks, and the user can change it in the
    // dialog.
    in.lines = static_cast<int>(peaks.size());
    if (!dic_dialog(in) || !save_name(proposed_name(S, ".dic"), "Marbix06 data file (*.dic)|*.dic;*.dic04;*.dic06|",
                                      "Marbix06 Data File", ".dic", name)) {
      message = "Cancelled";
      return;
    }
    body = PK::Dic_Text(in, peaks);
  } else if (word == "ItoFormat") {
    PK::Ito_Input in;
    in.title = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().title) : std::string();
    in.wave = ito_wavelength(S);
    if (!ito_dialog(in) ||
        !save_name(proposed_name(S, ".ito"), "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File", ".ito", name, true)) {
      message = "Cancelled";
      return;
    }
    body = PK::Ito_Text(in, peaks);
  } else if (word == "qorvexFormat") {
    PK::Sat_Input in;
    in.date = PK::Peak_File_Date();
    in.data_file = First_Profile_File(S);
    in.variable = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().scat_var) : std::string();
    in.list_variable = Present_Xspace(S);  // the x space of the plot, "----" before any
    const std::string title = S.nperfiles > 0 ? text::rtrim(S.ProfilePat.front().title) : std::string();
    // Derives the title, lattice and cell fields from the profile title. They are presets too,
    // shown for editing in the dialog that follows.
    PK::Sat_Presets(title, in.title, in.lattice, in.cell);
    // The preset follows the scattering variable, with an empty field for one that is neither of
    // the two.
    in.tolerance = in.variable == "2theta" ? "  0.300 " : in.variable == "TOF" ? " 2000.00 " : "";
    in.k_range = "   0.0  0.5    0.0  0.5    0.0  0.5 ";
    in.points = "      100         100         100 ";
    // Written as Fortran F14.5, so 1.5406 becomes 1.54060 right-justified in 14 columns. The trim
    // takes blanks off the end and leaves the leading ones.
    in.wave = text::rtrim(fortran_io::write_F(S.nperfiles > 0 ? S.ProfilePat.front().wavelengths[0] : 0.0f, 14, 5));
    if (!sat_dialog(in) ||
        !save_name("qorvex.sat", "qorvex data file (*.sat)|*.sat|", "Save Satellites Data File", ".sat", name)) {
      message = "Cancelled";
      return;
    }
    body = PK::Sat_Text(in, peaks);
  } else {
    message = "File format unknow!";
    return;
  }
  // Reached only with a name chosen and the text complete, so a cancelled save never touches the
  // disk.
  if (!plot_files::replace_text_file(name, body)) {
    message = word == "qorvexFormat" ? "Unable to write Satellites data file!" : "Unable to write peaks data file!";
    return;
  }
  error = false;
  message = name;
  if (file_name) *file_name = name;
}

// Returns true when the command belongs to the editing tools, even if the user cancelled or an
// error was shown. False means the command is not one of these and is left to the caller.
bool Edit_Command(Plot_State& S, int c) {
  auto refresh = [&S] { Plot_Refresh(S); };
  switch (c) {
    case Cmd_Fit_Enable:
      // Fit_Restart is raised by the clear-all command. It makes the next enabling start from an
      // empty fit; without it, the earlier range and peaks are kept.
      if (S.Fit_Restart) {
        Clear_Profile_Fitting(S);
        S.Fit_Restart = false;
      }
      Set_Menus_Edit_Mode(S, 1);
      status1("Select the range for fitting procedure on two Background points");
      refresh();
      return true;
    case Cmd_Fit_Disable:
      wkit::WMenuSetState(Cmd_Fit_Auto_Detection, wkit::MenuState::Checked, 0);
      // The order matters: the edit mode sets the mode word to "calculation", and
      // Set_Menus_Profiles then puts it back to "single" and enables the profile commands again.
      // The argument true keeps the range and the fit peaks.
      Set_Menus_Edit_Mode(S, 0);
      Set_Menus_Profiles(S, true);
      // Lowered by hand, because keeping the fit also skips the reset that would have lowered it.
      Fit_State().Peak_Fit_Done = false;
      S.ProfilePRFloaded = false;
      TELK_Messages::Close_Scroll_Window();
      status1("");
      refresh();
      return true;
    case Cmd_Load_Pik: {
      std::string path;
      if (!wkit::WSelectFile("Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|", wkit::SelectOption::MustExist, path,
                             "Select PIK/NEW file to open"))
        return true;
      // Read over the current set: what the file does not give (a zero
      // Constr, the values of the other kind) stays as it was.
      Peak_Fit_Parameters P = S.Pik;
      std::string message;
      if (!Read_Pik_File(path, P, message)) {
        // The reader's own box names what failed; the command's box follows.
        Error_Message(S, message);
        Error_Message(S, "Error Reading the PIK file!");
        return true;
      }
      // The range, background points and peaks of the file on the plot; the
      // set-up offers the cycles of its own field, not those of the file.
      S.Pik = P;
      // Both limits are marked as picked, so the next click in fit mode adds or deletes a peak
      // instead of setting the range.
      S.Fit_Range = {P.Ang_init, 0, P.Ang_fin, 0, true, true};
      // The first and last points give the two levels. For points (10, 100), (15, 120) and (20,
      // 90) the left level is 100 and the right 90, and the click handler's line ignores the
      // middle one. A file without points leaves both at 0.
      if (!P.Bac_Points.empty()) S.Fit_Range.Bac_Left = P.Bac_Points.front()[1], S.Fit_Range.Bac_Right = P.Bac_Points.back()[1];
      S.Background_Points.clear();
      for (const auto& b : P.Bac_Points) S.Background_Points.push_back({b[0], b[1]});
      S.Fit_Peak_List.clear();
      for (const auto& k : P.Fit_Peaks) {
        // Only position and height come from the file. The half-height values keep their defaults,
        // as for a peak added in time of flight.
        Fit_Peak f;
        f.position = k.Position, f.height = k.Intensity, f.Selected = true;
        S.Fit_Peak_List.push_back(f);
      }
      // No drawing here: the set-up and the fit follow, and the fit draws.
      return true;
    }
    case Cmd_Fit_Clear_All:
      wkit::WMenuSetState(Cmd_Fit_Auto_Detection, wkit::MenuState::Checked, 0);
      // Only the fitted pattern stays: the profiles of its single peaks go.
      if (S.nperfiles > 1) {
        S.nperfiles = 1;
        // The three lists run parallel to nperfiles, so they are cut together with the count.
        S.ProfilePat.resize(1), S.ProfilePRF.resize(1), S.Selection_Marks.resize(1);
      }
      S.ProfilePRFloaded = false;
      S.Peaks_Shown = false;
      S.Background_Points.clear();
      TELK_Messages::Close_Scroll_Window();
      Clear_Profile_Fitting(S);
      // The flag is raised after the clear, so that enabling the fit again also starts afresh.
      S.Fit_Restart = true;
      status1("Select the range for fitting procedure on two Background points");
      refresh();
      return true;
    case Cmd_Peaks_Enable:
      Set_Menus_Edit_Mode(S, 2);
      status1("Peaks allocation: ");
      refresh();
      return true;
    case Cmd_Peaks_Disable:
    case Cmd_Background_Disable:
      Set_Menus_Edit_Mode(S, 0);
      Set_Menus_Profiles(S);
      wkit::WCursorShape(wkit::CursorShape::Arrow);
      status1("");
      refresh();
      return true;
    case Cmd_Peaks_Clear_All:
      S.Peak_List.clear();
      S.Peaks_Shown = false;
      refresh();
      return true;
    case Cmd_Insert_Peak:
    case Cmd_Delete_Peak:
      // Exactly one of the two flags is raised, so choosing one tool drops the other.
      // Mouse_Peak_Point would ignore clicks with both up.
      S.Insert_Peak = c == Cmd_Insert_Peak, S.Delete_Peak = c == Cmd_Delete_Peak;
      wkit::WCursorShape(wkit::CursorShape::Cross);
      status1(c == Cmd_Insert_Peak ? "Peaks allocation: Insert peak" : "Peaks allocation: Delete peak");
      return true;
    case Cmd_Background_Enable:
      Set_Menus_Edit_Mode(S, 3);
      status1("Background allocation: ");
      refresh();
      return true;
    case Cmd_Background_Clear_All:
      S.Background_Points.clear();
      refresh();
      return true;
    case Cmd_Insert_Point:
    case Cmd_Delete_Point:
      // Set as a pair for the same reason as the peak flags, here for Mouse_Background_Point.
      S.Insert_Point = c == Cmd_Insert_Point, S.Delete_Point = c == Cmd_Delete_Point;
      wkit::WCursorShape(wkit::CursorShape::Cross);
      status1(c == Cmd_Insert_Point ? "Background allocation: Insert point" : "Background allocation: Delete point");
      return true;
    case Cmd_Save_Background:
    case Cmd_Save_Peaks_Free_Format:
    case Cmd_Save_Peaks_Marbix:
    case Cmd_Save_Peaks_Ito:
    case Cmd_Save_Peaks_Qorvex:
    case Cmd_Save_Peaks_Treor: {
      bool error = false;
      std::string message, written;
      // Both savers report through the same error and message pair, so one check afterwards covers
      // them all. The free format passes no string for the name, because no program is offered for
      // it.
      if (c == Cmd_Save_Background) Save_Background_File(S, error, message);
      else
        Save_Peaks_File(S,
                        c == Cmd_Save_Peaks_Free_Format   ? "FreeFormat"
                        : c == Cmd_Save_Peaks_Marbix ? "MarbixFormat"
                        : c == Cmd_Save_Peaks_Ito ? "ItoFormat"
                        : c == Cmd_Save_Peaks_Qorvex ? "qorvexFormat"
                                     : "TreorFormat",
                        error, message, c == Cmd_Save_Peaks_Free_Format ? nullptr : &written);
      // Leaving a dialog or the selector is no failure to report, so this exact word is filtered
      // out. The savers and this test must keep the same spelling.
      if (error && message != "Cancelled") Error_Message(S, message);
      // The indexing and propagation-vector programs offered on the file.
      struct Offer {
        int command, entry;
        const char *question, *title;
      };
      // Each row links a save command to the entry number handed to Start_Suite_Program and to the
      // texts of the question. Background and free-format saves have no row, so nothing is offered
      // after them.
      static const Offer offers[] = {{Cmd_Save_Peaks_Marbix, 7, "Do you want to run MARBIX06?", "Running MARBIX06"},
                                     {Cmd_Save_Peaks_Ito, 11, "Do you want to run ITO15?", "Running ITO15"},
                                     {Cmd_Save_Peaks_Qorvex, 8, "Do you want to run Qorvex?", "Running Qorvex"},
                                     {Cmd_Save_Peaks_Treor, 9, "Do you want to run TREOR90?", "Running TREOR90"}};
      for (const auto& o : offers) {
        // Also skips every row after a failed or cancelled save, when there is no file to run on.
        if (error || o.command != c) continue;
        if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2, o.question, o.title) != 1) break;
        std::string file = written;
        if (c == Cmd_Save_Peaks_Ito) {
          // ITO reads its input under a fixed name in the current folder.
          file = "ito_inp.dat";
          // The copy leaves the file under the user's chosen name in place. If it fails, the
          // program is not started.
          if (!platform::copy_file(written, file)) {
            Error_Message(S, "Unable to copy " + written + " to ito_inp.dat");
            break;
          }
        }
        // Qorvex runs alongside, in a console; the indexing programs by their
        // bare names (from the PATH), waited for.
        if (c == Cmd_Save_Peaks_Qorvex) Start_Suite_Program(S, o.entry, file, false, S.Config.Console_Prefix);
        else Start_Suite_Program(S, o.entry, file, true, {}, true);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace cardomex
