// The x space of a profile as it is loaded: accepted into the present x space
// of the list, converted into the present d, Q or s space, or refused; the
// axis legends and "X space" menu marks of a new present x space.
#include <array>
#include <string>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"
#include "plot/shell/plot_table_fields.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

namespace XS = TELK_X_Space;
using XS::Xspace_Step;

// The general abscissae, in the order they are tested.
constexpr std::array<const char*, 7> General_Words{"Lambda", "Energy",   "Temperature", "Frequency",
                                                   "Time",   "Distance", "r.l.u."};

// Decides whether a newly loaded profile may join the list, by comparing its scattering word with
// the present x space. fit_xspace is the core: a first profile sets the space, a matching 2theta,
// TOF or general word passes, 2theta and TOF data are converted when the list shows d, Q or s, and
// the rest is refused with a message. Accept_Profile_File applies it to one profile,
// Accept_New_Profiles to the tail of the list, which it cuts off at a refusal. Set_Axis_Legends
// records the space in S.Xspace and sets legends and menus to match.
bool is_general(const std::string& w) {
  for (const char* g : General_Words)
    if (w == g) return true;
  return false;
}

std::string two_lines(const std::string& a, const std::string& b) { return a + "\r" + b; }

const std::string Merge_Variables = "It is not possible to merge different scattering variables";
const std::string Merge_Spaces = "It is not possible to merge different x-spaces";
const std::string No_Conversion = "conversion of xspace is not permitted";

// The refusal of a new word against a present x space that is not a
// reciprocal space; empty when the profile is accepted as it is.
std::string refusal(const std::string& present, const std::string& w) {
  // Each branch returns for the words it knows; any other word falls through to the last return. A
  // file in "d-space" is thus refused as unknown against a present 2theta.
  const bool general = is_general(w);
  if (present == "2theta") {
    if (w == "2theta") return {};
    if (w == "TOF") return two_lines("Present space: 2theta, file in TOF,", Merge_Variables + " ");
    if (w == "mono") return two_lines("Present Space: 2theta, file type Integrated Intensity,", No_Conversion);
    if (general) return two_lines("Present Space: 2theta, file type: General Abcisa,", Merge_Spaces);
  } else if (present == "TOF") {
    if (w == "TOF") return {};
    if (w == "2theta") return two_lines("Present space: TOF, file in 2theta,", Merge_Variables);
    if (w == "mono") return two_lines("Present space: TOF, file type Integrated Intensity,", No_Conversion);
    if (general) return two_lines("Present Space: TOF, file type: General Abcisa,", Merge_Spaces);
  } else if (present == "mono") {
    if (w == "2theta") return two_lines("Present space: Integrated Intensity, file in 2theta,", No_Conversion);
    if (w == "TOF") return two_lines("Present space: Integrated Intensity, file in TOF,", No_Conversion);
    // Unlike 2theta and TOF, this space refuses its own word: only one integrated-intensity
    // profile can be shown at a time.
    if (w == "mono")
      return two_lines("Present space: Integrated Intensity, file type Integrated Intensity,",
                       "only one profile of type Integrated Intensity can be plotted at same time");
    if (general) return two_lines("Present Space: Integrated Intensity, file type: General Abcisa,", Merge_Spaces);
  } else {  // a general abscissa
    if (w == "2theta") return two_lines("Present space: " + present + ", file in 2Theta,", Merge_Spaces);
    if (w == "TOF") return two_lines("Present space: " + present + ", file in TOF,", Merge_Spaces);
    if (w == "mono") return two_lines("Present Space: " + present + ", file type Integrated Intensity ", Merge_Spaces);
    // Must come before the test for general words: "Time" joins "Time", but "Time" against
    // "Energy" is refused by the next line.
    if (w == present) return {};
    if (general) return two_lines("Present Space: " + present + ", file type General Abcisa ", Merge_Spaces);
  }
  return "Unknown scattering variable: " + w;
}

// The refusals of a reciprocal present space ("d-space", "q-space", "s-space").
std::string reciprocal_refusal(const std::string& present, const std::string& w) {
  // fit_xspace sends 2theta and TOF to the conversion before it comes here, so there is no word
  // left to accept and the result is never empty.
  if (w == "mono") {
    if (present == "d-space")
      return two_lines("Present space: d-spacing, file type Integrated Intensity,",
                       "only a single Integrated Intensity type is allowed at the same time");
    if (present == "q-space")
      return two_lines("Present Space: q-space, file type Integrated Intensity ,",
                       "only one profile of type Integrated Intensity is allowed at same time");
    return two_lines("Present Space: s-space, file type Integrated Intensity,",
                     "only one Integrated Intensity pattern is allowed at the same time");
  }
  if (is_general(w)) {
    const std::string name = present == "d-space" ? "d-spacing" : present;
    return two_lines("Present Space: " + name + ", file type: General Abcisa,", Merge_Spaces);
  }
  return "Unknown scattering variable: " + w;
}

// Tests wavelengths[0] alone, which holds lambda for 2theta data and Dtt1 for TOF data. On success
// only code is set; message keeps whatever it held.
void check_positive(const Diffraction_Pattern& pat, const std::string& file, const std::string& what, int& code,
                    std::string& message) {
  if (pat.wavelengths[0] > 0) {
    code = 0;
    return;
  }
  code = -1;
  message = two_lines(what + " - Value incorrect for " + text::rtrim(file), "Operation cancelled.");
}

void register_constant_dialogs() {
  // The static flag makes repeated calls harmless: the two dialogs are registered once per run,
  // just before the first use.
  static bool done = false;
  if (done) return;
  done = true;
  using wkit::DialogField;
  using wkit::FieldKind;
  auto text = [](int id, const std::string& c) {
    return DialogField{.id = id, .kind = FieldKind::String, .caption = c, .width = 40};
  };
  auto real = [](int id, const std::string& c) {
    return DialogField{.id = id, .kind = FieldKind::Real, .caption = c, .width = 12};
  };
  auto button = [](int id, const std::string& c, bool same_row) {
    return DialogField{.id = id, .kind = FieldKind::PushButton, .caption = c, .same_row = same_row};
  };
  // Both dialogs show the file name in field 1315; ask_constants relies on these numbers, 1314 for
  // lambda and 1316 and 1317 for Dtt1 and Dtt2.
  wkit::register_dialogs({{124, "Set lambda to...", {},
                           {text(1315, "File"), real(1314, "Lambda"), button(1, "OK", false), button(2, "Cancel", true)}},
                          {134, "Set dtt1/dtt2 to...", {},
                           {text(1315, "File"), real(1316, "Dtt1"), real(1317, "Dtt2"), button(1, "OK", false),
                            button(2, "Cancel", true)}}});
}

// Dialog 124 (wavelength) or 134 (Dtt1, Dtt2): the edited constants go back
// into the pattern whichever button closed it; false after Cancel.
bool ask_constants(Diffraction_Pattern& pat, const std::string& file, bool tof) {
  register_constant_dialogs();
  const int dialog = tof ? 134 : 124;
  // A dialog that does not load counts as Cancel, so the caller gives up the profile instead of
  // converting with a bad constant.
  if (!wkit::WDialogLoad(dialog)) return false;
  wkit::WDialogPutString(1315, text::rtrim(file));
  wkit::WDialogFieldState(1315, wkit::FieldState::ReadOnly);
  Put_Real_Exact(tof ? 1316 : 1314, pat.wavelengths[0], "(f12.6)");
  if (tof) Put_Real_Exact(1317, pat.wavelengths[1], "(f12.6)");
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  // The locals start from the pattern's own values, so a field that yields nothing leaves its
  // constant as it was.
  double a = pat.wavelengths[0], b = pat.wavelengths[1];
  wkit::WDialogGetReal(tof ? 1316 : 1314, a);
  if (tof) wkit::WDialogGetReal(1317, b);
  pat.wavelengths[0] = static_cast<float>(a);
  if (tof) pat.wavelengths[1] = static_cast<float>(b);
  const bool ok = wkit::dialog_exit_button() != Cancel_Button;
  wkit::WDialogUnload(dialog);
  return ok;
}

// Step 5: a 2theta or TOF profile into the present reciprocal space.
void convert_new(Plot_State& S, const std::string& present, bool tof, Diffraction_Pattern& pat,
                 PRF_Reflections& refl, int& code, std::string& message) {
  // Called twice below, before and after the dialog, so the same rule judges the file's constant
  // and the edited one.
  auto check = [&] {
    tof ? Check_Dtt1_Positive(pat, refl.File_Name, code, message)
        : Check_Lambda_Positive(pat, refl.File_Name, code, message);
  };
  check();
  // The user is asked once. With lambda 0 in the file and 1.54 entered, the second check passes
  // and the conversion goes on; if the entry is still not positive, the profile is refused with
  // the check's own message.
  if (code != 0) {
    if (!ask_constants(pat, refl.File_Name, tof)) {
      code = -1;
      message = "Load profile cancelled";
      return;
    }
    check();
    if (code != 0) return;
  }
  // Every conversion goes through d: TOF data in a present q-space take Tof_To_D, then D_To_Q. A
  // present d-space needs the first step alone.
  std::vector<Xspace_Step> chain{tof ? Xspace_Step::Tof_To_D : Xspace_Step::Two_Theta_To_D};
  if (present == "q-space") chain.push_back(Xspace_Step::D_To_Q);
  if (present == "s-space") chain.push_back(Xspace_Step::D_To_S);
  Convert_Profile_Xspace(S, pat, refl, chain);
  code = 0;
}

// The profiles before `pat` in the list (all of them when it is not in it).
int profiles_before(const Plot_State& S, const Diffraction_Pattern& pat) {
  // Compares addresses, not contents: the caller must pass the list's own element, since a copy
  // would count as not yet in the list and be compared with all profiles.
  for (int i = 0; i < S.nperfiles; ++i)
    if (&S.ProfilePat[static_cast<std::size_t>(i)] == &pat) return i;
  return S.nperfiles;
}

// The legends of a first profile: the file's own for a general abscissa
// (both when both are given, else the x legend when it is).
void legends_of_file(Plot_State& S, const Diffraction_Pattern& pat, const std::string& w, bool prf) {
  if (!is_general(w)) return Set_Axis_Legends(S, w, prf);
  const bool x = !text::strip(pat.legend_x).empty(), y = !text::strip(pat.legend_y).empty();
  Set_Axis_Legends(S, w, prf, x ? pat.legend_x : "", x && y ? pat.legend_y : "");
}

// Set_Profiles_Xspace on the word `w` of the new profile.
void fit_xspace(Plot_State& S, const std::string& w, Diffraction_Pattern& pat, PRF_Reflections& refl, int& code,
                std::string& message);

}  // namespace

bool Accept_Profile_File(Plot_State& S, Diffraction_Pattern& pat, PRF_Reflections& refl, bool alone,
                         std::string& message) {
  // a file of ours holds its texts in Latin-1
  pat.title = plot_files::file_text(pat.title);
  // A profile that stands alone has nothing to clash with, so its word is not checked. An unknown
  // word is accepted too; Set_Axis_Legends then finds no row and leaves the legends as they were.
  if (alone) {
    legends_of_file(S, pat, Scattering_Word(pat), true);
    return true;
  }
  // Starts as a refusal, and the result rests on code, not on whether message is empty.
  int code = -1;
  fit_xspace(S, Scattering_Word(pat), pat, refl, code, message);
  return code == 0;
}

void Check_Lambda_Positive(const Diffraction_Pattern& pat, const std::string& file, int& code, std::string& message) {
  check_positive(pat, file, "lambda<=0", code, message);
}

// TOF data keep Dtt1 in the slot that holds lambda for 2theta data, so both checks share one test
// and differ in the message.
void Check_Dtt1_Positive(const Diffraction_Pattern& pat, const std::string& file, int& code, std::string& message) {
  check_positive(pat, file, "vtt1 <= 0", code, message);
}

void Set_Axis_Legends(Plot_State& S, const std::string& word, bool prf, const std::string& x_legend,
                      const std::string& y_legend) {
  // Trailing blanks go; a leading blank makes a word of no row.
  const std::string w = text::rtrim(std::string_view(word).substr(0, 20));
  // Stored before the table is searched, so a word without a row still becomes the present space,
  // with the menu marks cleared below.
  S.Xspace.Present = w;
  using wkit::MenuState;
  // Everything is cleared first and the matching row then sets its own items; without this the
  // mark of the previous space would stay beside the new one. 40042 and 40043 are only unchecked
  // here, never disabled.
  for (int item : {40042, 40043, 40017, 40089, 40081}) wkit::WMenuSetState(item, MenuState::Checked, 0);
  for (int item : {40017, 40089, 40081, 40087, 40088}) wkit::WMenuSetState(item, MenuState::Enabled, 0);
  // One x space: its word, the default legends, the menu item to check (0 for none) and the items
  // to enable.
  struct Row {
    const char* word;
    std::string x, y;
    int checked;
    std::vector<int> enabled;
  };
  const std::string intensity = "Intensity (arb. units)";
  // 2theta, TOF and the three reciprocal spaces enable 40017, 40089 and 40081; 2theta adds 40087
  // and TOF 40088. The integrated-intensity and general rows enable nothing. Words must match
  // exactly, so a new space needs the same spelling here and in the tests above.
  const Row rows[] = {
      {"2theta", "2theta (deg)", intensity, 40042, {40087, 40017, 40089, 40081}},
      {"TOF", "TOF (\u00b5sec)", intensity, 40043, {40088, 40017, 40089, 40081}},
      {"mono", "sin(theta)/lambda", "Fcalc. - Fobs.", 0, {}},
      {"d-space", "d-spacing (\u00c5)", intensity, 40017, {40017, 40089, 40081}},
      {"q-space", "Q (\u00c5-1)", intensity, 40089, {40017, 40089, 40081}},
      {"s-space", "s (\u00c5-1)", intensity, 40081, {40017, 40089, 40081}},
      {"Lambda", "Lambda", "F(Lambda)", 0, {}},
      {"Energy", "Energy", "F(Energy).", 0, {}},
      {"Frequency", "Frequency", "F(Frequency)", 0, {}},
      {"Temperature", "Temperature", "F(Temperature)", 0, {}},
      {"Time", "Time", "F(time)", 0, {}},
      {"r.l.u.", "r.l.u.", intensity, 0, {}},
      {"Distance", "Distance(R) (Angstroms)", prf ? "G(R) x 1000" : "G(R)", 0, {}},
  };
  for (const Row& r : rows) {
    if (w != r.word) continue;
    // A legend from the caller replaces the default only when it is not blank, and is cut to 40
    // characters.
    S.Xspace.Plot_XLegend = text::strip(x_legend).empty() ? r.x : text::rtrim(x_legend.substr(0, 40));
    // The y legend of the caller counts for general abscissae alone: one given with "2theta" is
    // ignored and the intensity text stays.
    S.Xspace.Plot_YLegend = is_general(w) && !text::strip(y_legend).empty() ? text::rtrim(y_legend.substr(0, 40)) : r.y;
    if (r.checked) wkit::WMenuSetState(r.checked, MenuState::Checked, 1);
    for (int item : r.enabled) wkit::WMenuSetState(item, MenuState::Enabled, 1);
    return;
  }
}

namespace {

void fit_xspace(Plot_State& S, const std::string& w, Diffraction_Pattern& pat, PRF_Reflections& refl, int& code,
                std::string& message) {
  // Refusal is the starting state, so each early return below refuses unless it has set code to 0.
  code = -1;
  // The profiles loaded before the new one decide the present x space.
  const std::string present = profiles_before(S, pat) < 1 ? std::string("----") : Present_Xspace(S);
  // "----" stands for no earlier profile. The first one defines the space and needs a known word;
  // "d-space" is not among them, because the reciprocal spaces are entered by conversion only.
  if (present == "----") {
    if (w == "2theta" || w == "TOF" || w == "mono" || is_general(w)) {
      legends_of_file(S, pat, w, false);
    } else {
      message = "Unknown scattering variable: " + w;
      return;
    }
    code = 0;
    message = "noerror";
    return;
  }
  const bool reciprocal = present == "d-space" || present == "q-space" || present == "s-space";
  // Guards refusal(), whose last branch takes any other present word for a general abscissa.
  if (!reciprocal && present != "2theta" && present != "TOF" && present != "mono" && !is_general(present)) {
    message = "Cardomex in unknown X-space ";
    return;
  }
  // Must come before the refusals, since reciprocal_refusal would call these two words unknown.
  // The conversion sets no "noerror", and message may still hold the text of a first failed check,
  // so callers must go by code.
  if (reciprocal && (w == "2theta" || w == "TOF")) return convert_new(S, present, w == "TOF", pat, refl, code, message);
  const std::string why = reciprocal ? reciprocal_refusal(present, w) : refusal(present, w);
  if (!why.empty()) {
    message = why;
    return;
  }
  code = 0;
  message = "noerror";
}

}  // namespace

// Trailing blanks are dropped, so "TOF  " passes as TOF, while "tof" and " TOF" match no word and
// are refused.
void Set_Profiles_Xspace(Plot_State& S, Diffraction_Pattern& pat, PRF_Reflections& refl, int& code,
                         std::string& message) {
  // The word as the file gave it: case and leading blanks count.
  fit_xspace(S, text::rtrim(std::string_view(pat.scat_var).substr(0, 20)), pat, refl, code, message);
}

// Checks the last `added` profiles; `appended` is how many to remove on a refusal, a negative
// value meaning the same number. With 7 profiles and added 3, indices 4 to 6 are checked and a
// refusal at 5 cuts the list back to 4, dropping the already accepted index 4 as well.
bool Accept_New_Profiles(Plot_State& S, int added, int appended) {
  const int first = S.nperfiles - (appended < 0 ? added : appended);
  for (int i = S.nperfiles - added; i < S.nperfiles; ++i) {
    int code = -1;
    std::string message;
    const auto k = static_cast<std::size_t>(i);
    // Passes the list's own elements, as profiles_before needs. In an empty list the first new
    // profile sets the space and the next ones are judged against it.
    Set_Profiles_Xspace(S, S.ProfilePat[k], S.ProfilePRF[k], code, message);
    if (code == 0) continue;
    Error_Message(S, text::strip(message));
    // The three vectors run parallel to each other and to nperfiles, so all four must shrink
    // together.
    S.ProfilePat.resize(static_cast<std::size_t>(first));
    S.ProfilePRF.resize(static_cast<std::size_t>(first));
    S.Selection_Marks.resize(static_cast<std::size_t>(first));
    S.nperfiles = first;
    // With no profile left, the space set by the refused batch must not linger for the next load.
    if (first == 0) S.Xspace = {};
    return false;
  }
  return true;
}

}  // namespace cardomex
