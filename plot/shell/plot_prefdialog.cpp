// Dialog 115 "Preferences": tables of its eight pages, filling, field
// changes, colour and program selectors, Apply, saving and loading.
#include "plot/shell/plot_prefdialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/engine/plot_graphics.h"
#include "plot/shell/plot_dialog_ids.h"

namespace cardomex {

namespace Pref_Lists {
// Menu positions count from 1, and the order of these entries is part of the stored value: a
// profile's LineStyle of -1 is entry 1 and 0 is entry 2, so position = LineStyle + 2. Moving or
// inserting an entry shifts what the rows of the profiles page mean.
const std::vector<std::string> Line_Styles_None{"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
// Without "-None-" the offset is one smaller: the PRF page uses position = LineStyle + 1, so Solid
// is style 0 at position 1.
const std::vector<std::string> Line_Styles{"Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
// The dashes in front are the resting entry of the "All" row and mean no choice. They push the
// other entries down by one against Line_Styles_None, hence the k - 1 and k - 3 in the All_Style
// case.
const std::vector<std::string> Line_Styles_All{"------", "-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> Pitches{"1", "2", "3", "4", "5"};
// Shifted by one against Pitches for its resting entry: position 4 here is "3", which is position
// 3 there and LineWidth 3.
const std::vector<std::string> Pitches_All{"---", "1", "2", "3", "4", "5"};
const std::vector<std::string> Markers{"-none-",  "circle",  "custom1", "custom2",
                                       "custom3", "custom4", "custom5", "custom6"};
// Markers with a resting entry in front; position 3 here is "circle", position 2 in Markers.
// MarkerType is stored as the position in Markers, so "-none-" is 1 and not 0.
const std::vector<std::string> Markers_All{"--------", "-none-",  "circle",  "custom1", "custom2",
                                           "custom3",  "custom4", "custom5", "custom6"};
const std::vector<std::string> Text_Positions{"-none-", "Left", "Centre", "Right"};
const std::vector<std::string> Fonts{"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> Text_Styles{"Normal", "Bold", "Italic", "Underline", "Opaque",
                                           "B+I",    "B+I+U", "I+U",   "B+U"};
// Position field of the Y label only; the title and the X label take Text_Positions instead. The
// choice is made by the test i == 2 both where the page is built and where it is filled, and the
// two must agree.
const std::vector<std::string> YLabel_Orientations{" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                                   "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> Legend_Positions{"No leyend", "In left", "In right", "Out right"};
const std::vector<std::string> Contour_Types{"Line base - fine", "Line base - gross", "Fill base - granulated",
                                             "Fill base - smooth", "Fill custom - granulated"};
// Position k stands for 4 * k colours: the count is divided by 4 to select an entry and the entry
// multiplied by 4 to read it back. An entry that breaks the step of four would need other
// arithmetic in both places.
const std::vector<std::string> Colour_Counts{"   4 ", "   8 ", "  12 ", "  16 ", "  20 "};
const std::vector<std::string> Surface_Types{"Graduated contouring, smooth shading", "Uniform colour",
                                             "Graduated colour", "Variable"};
const int Marker_Codes[8] = {0, 221, 222, 223, 224, 225, 226, 227};
const int Marker_Second_Codes[8] = {0, 4, 4, 4, 4, 4, 4, 4};
const int Font_Codes[4] = {101, 102, 103, 104};
// In the order of Text_Styles, with the combined styles as sums of the single ones: Bold 1, Italic
// 2 and Underline 4 give B+I = 3, B+I+U = 7, I+U = 6 and B+U = 5. The two tables must be changed
// together.
const int Style_Bits[9] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
// One letter for each entry of Text_Positions, in the same order: "Centre" is menu position 3 and
// index 2 here, 'C'.
const char Justification[4] = {'N', 'L', 'C', 'R'};
// Runs parallel to YLabel_Orientations, ten entries in each; "Cent/Vert" at position 5 is index 4,
// "CV".
const char* const Orientation_Codes[10] = {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
}  // namespace Pref_Lists

// Working copy behind the dialog. Fill_Preference_Dialog overwrites it from S.Prefs, the colour
// buttons and many field changes alter it, and Apply_Preference_Dialog copies it back. Leaving
// with Exit copies nothing, and the next filling discards what was pending. Some values bypass it:
// marker types, sizes and texts stay in their fields until Apply, and the environment ticks go
// straight to S.Prefs.
Plot_Preferences Preferences_Edit_Copy;

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
namespace L = Pref_Lists;

// Packs a colour into one integer with red in the lowest byte: rgb(255, 0, 0) is 255 and rgb(0, 0,
// 255) is 16711680. The parts are not masked, so they must lie in 0 to 255 or they spill into the
// next one.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int Light_Grey = rgb(192, 192, 192);

using Profiles_Page::All_Marker;
using Profiles_Page::All_Pitch;
using Profiles_Page::All_Style;
using Profiles_Page::Rows;
using Profiles_Page::Same_Line;
using Profiles_Page::Same_Marker;

// A colour of the edit copy with its swatch and the button that changes it.
struct Colour_Control {
  int page, button, swatch;
  // Takes the preferences as an argument so that one entry serves both sides: colour(E()) is what
  // the swatch shows and the button edits, colour(P) is where Apply stores it.
  int& (*colour)(Plot_Preferences&);
};
// An entry here is enough for painting by show_swatches and for the click in colour_button. Apply
// walks this table only for the 2-D, contour and surface pages; the colours of the PRF, 3-D and
// QuickView pages are copied there by name, so a new entry on one of those needs its own line in
// Apply. The twelve profile rows and the twenty custom contour colours are not in the table and
// have their own handling.
const Colour_Control Colours[] = {
    {Page_Graph2D, Graph2D_Page::Back_Button, Graph2D_Page::Back_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_BackColour; }},
    {Page_Graph2D, Graph2D_Page::Fore_Button, Graph2D_Page::Fore_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_ForeColour; }},
    {Page_Graph2D, Graph2D_Page::Title_Button, Graph2D_Page::Title_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_Text[0].Colour; }},
    {Page_Graph2D, Graph2D_Page::X_Label_Button, Graph2D_Page::X_Label_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_Text[1].Colour; }},
    {Page_Graph2D, Graph2D_Page::Y_Label_Button, Graph2D_Page::Y_Label_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_Text[2].Colour; }},
    {Page_Graph2D, Graph2D_Page::X_Scale_Button, Graph2D_Page::X_Scale_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_Scale[0].Colour; }},
    {Page_Graph2D, Graph2D_Page::Y_Scale_Button, Graph2D_Page::Y_Scale_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G2D_Scale[1].Colour; }},
    {Page_PRF, Prf_Page::Calc_Button, Prf_Page::Calc_Swatch,
     [](Plot_Preferences& P) -> int& { return P.PRF_Calc.Colour; }},
    {Page_PRF, Prf_Page::Diff_Button, Prf_Page::Diff_Swatch,
     [](Plot_Preferences& P) -> int& { return P.PRF_Diff.Colour; }},
    {Page_PRF, Prf_Page::Refl_Button, Prf_Page::Refl_Swatch,
     [](Plot_Preferences& P) -> int& { return P.PRF_Refl.Colour; }},
    {Page_PRF, Prf_Page::Excluded_Button, Prf_Page::Excluded_Swatch,
     [](Plot_Preferences& P) -> int& { return P.ExclRegion_Colour; }},
    {Page_Graph3D, Graph3D_Page::Back_Button, Graph3D_Page::Back_Swatch,
     [](Plot_Preferences& P) -> int& { return P.G3D_BackColour; }},
    {Page_Surface, Surface_Page::Buttons[0], Surface_Page::Swatches[0],
     [](Plot_Preferences& P) -> int& { return P.Surf_BackColour; }},
    {Page_Surface, Surface_Page::Buttons[1], Surface_Page::Swatches[1],
     [](Plot_Preferences& P) -> int& { return P.Surf_LatticeColour; }},
    {Page_Surface, Surface_Page::Buttons[2], Surface_Page::Swatches[2],
     [](Plot_Preferences& P) -> int& { return P.Surf_MinZColour; }},
    {Page_Surface, Surface_Page::Buttons[3], Surface_Page::Swatches[3],
     [](Plot_Preferences& P) -> int& { return P.Surf_MaxZColour; }},
    {Page_Contour, Contour_Page::Buttons[0], Contour_Page::Swatches[0],
     [](Plot_Preferences& P) -> int& { return P.Contour_BackColour; }},
    {Page_Contour, Contour_Page::Buttons[1], Contour_Page::Swatches[1],
     [](Plot_Preferences& P) -> int& { return P.Contour_ForeColour; }},
    {Page_Contour, Contour_Page::Buttons[2], Contour_Page::Swatches[2],
     [](Plot_Preferences& P) -> int& { return P.Contour_MinZColour; }},
    {Page_Contour, Contour_Page::Buttons[3], Contour_Page::Swatches[3],
     [](Plot_Preferences& P) -> int& { return P.Contour_MaxZColour; }},
    {Page_QuickView, Quickview_Page::Back_Button, Quickview_Page::Back_Swatch,
     [](Plot_Preferences& P) -> int& { return P.QV_BackColour; }},
    {Page_QuickView, Quickview_Page::Fore_Button, Quickview_Page::Fore_Swatch,
     [](Plot_Preferences& P) -> int& { return P.QV_ForeColour; }},
};
using Contour_Page::Custom_Button1;
using Contour_Page::Custom_Swatch1;
using Contour_Page::Palette_Button;

// The text fields of tab 118 with their widths.
struct Env_Field {
  int id;
  // Pointer to member, so that the same table fills the fields from S.Prefs, reads them back on
  // Apply and stores a path picked with a selector.
  std::string Plot_Preferences::*value;
  // Longest text kept when the field is read back; anything beyond it is cut off after the
  // trailing blanks are removed.
  std::size_t width;
};
const Env_Field Env_Fields[] = {{Environment_Page::Suite_Path, &Plot_Preferences::Env_SuitePath, 512},
                                {Environment_Page::Main_Exe, &Plot_Preferences::Env_MainProgramExe, 30},
                                {Environment_Page::Text_Editor, &Plot_Preferences::Env_TextEditor, 200},
                                {Environment_Page::Web_Browser, &Plot_Preferences::Env_WebBrowser, 200},
                                {Environment_Page::Pdf_Reader, &Plot_Preferences::Env_PdfReader, 200},
                                {Environment_Page::Cif_Viewer, &Plot_Preferences::Env_CifViewer, 200},
                                {Environment_Page::Ps_Viewer, &Plot_Preferences::Env_PsViewer, 200},
                                {Environment_Page::Compression, &Plot_Preferences::Env_Compression, 200},
                                {Environment_Page::Console_Prefix, &Plot_Preferences::Env_ConsolePrefix, 30}};

// The selectors of tab 118: button, field, directory or file, filter, title.
struct Program_Button {
  // The field id is also the key by which program_button finds the matching entry of Env_Fields,
  // and through it the preference to store.
  int button, field;
  bool directory;
  // The filter is used for file selectors only; the directory entry leaves it empty because
  // WSelectDir takes none.
  const char *filter, *title;
};
const Program_Button Program_Buttons[] = {
    {Environment_Page::Select_Suite_Path, Environment_Page::Suite_Path, true, "", "Select Zandrovi Directory"},
    {Environment_Page::Select_Main_Exe, Environment_Page::Main_Exe, false, "Input executable Zandrovi File |*.exe|",
     "Select Zandrovi Executable file"},
    {Environment_Page::Select_Text_Editor, Environment_Page::Text_Editor, false, "Programs files|*.exe;*|",
     "Select text editor program"},
    {Environment_Page::Select_Web_Browser, Environment_Page::Web_Browser, false, "Programs files|*.exe;*|",
     "Select web navigator program"},
    {Environment_Page::Select_Pdf_Reader, Environment_Page::Pdf_Reader, false, "Programs files|*.exe;*|",
     "Select web navigator program"},
    {Environment_Page::Select_Cif_Viewer, Environment_Page::Cif_Viewer, false, "Programs files|*.exe;*|",
     "Select web navigator program"},
    {Environment_Page::Select_Ps_Viewer, Environment_Page::Ps_Viewer, false, "Programs files|*.exe;*|",
     "Select web navigator program"},
    {Environment_Page::Select_Compression, Environment_Page::Compression, false, "Programs files|*.exe;*|",
     "Select Compression program"}};

// Text, position, font, style and size controls of tab 111 (title, x label,
// y label); the legend and the scales have no position of their own here.
struct Text_Controls {
  // The meaning of position depends on the row: text position or orientation for the labels,
  // placement for the legend, and for the scales a format field that is shown but disabled.
  int position, font, style, size, size_min, size_max;
};
// Indexed together with G2D_Text: 0 the title, 1 the X label, 2 the Y label. The size limits serve
// both the spinner's range and the clamp when it is filled, so a title size of 5 is shown as 10.
constexpr Text_Controls Text_Rows[3] = {{Graph2D_Page::Title_Position, Graph2D_Page::Title_Font,
                                         Graph2D_Page::Title_Style, Graph2D_Page::Title_Size, 10, 60},
                                        {Graph2D_Page::X_Label_Position, Graph2D_Page::X_Label_Font,
                                         Graph2D_Page::X_Label_Style, Graph2D_Page::X_Label_Size, 1, 40},
                                        {Graph2D_Page::Y_Label_Orientation, Graph2D_Page::Y_Label_Font,
                                         Graph2D_Page::Y_Label_Style, Graph2D_Page::Y_Label_Size, 1, 40}};
constexpr Text_Controls Legend_Row{Graph2D_Page::Legend_Position,
                                   Graph2D_Page::Legend_Font,
                                   Graph2D_Page::Legend_Style,
                                   Graph2D_Page::Legend_Size,
                                   1,
                                   30};
// Indexed together with G2D_Scale, X first and then Y.
constexpr Text_Controls Scale_Rows[2] = {{Graph2D_Page::X_Scale_Format, Graph2D_Page::X_Scale_Font,
                                          Graph2D_Page::X_Scale_Style, Graph2D_Page::X_Scale_Size, 1, 30},
                                         {Graph2D_Page::Y_Scale_Format, Graph2D_Page::Y_Scale_Font,
                                          Graph2D_Page::Y_Scale_Style, Graph2D_Page::Y_Scale_Size, 1, 30}};

// Row n / 4 - 1 is the palette for n colours and lists exactly n of them; the remaining places of
// the 20 are filled with zero by the language. Set_Palette_A therefore has to stop at n, or it
// would write zeros over the later custom colours.
constexpr int Palettes[5][20] = {
    {rgb(255, 255, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 0, 0)},
    {rgb(255, 255, 192), rgb(255, 255, 0), rgb(192, 255, 0), rgb(0, 255, 0), rgb(0, 128, 128), rgb(0, 0, 255),
     rgb(128, 0, 128), rgb(255, 0, 0)},
    {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0), rgb(150, 255, 0), rgb(0, 255, 0),
     rgb(0, 192, 64), rgb(0, 128, 128), rgb(0, 0, 255), rgb(64, 0, 192), rgb(128, 0, 128), rgb(255, 0, 0)},
    {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0), rgb(150, 255, 0), rgb(0, 255, 0),
     rgb(0, 192, 64), rgb(0, 128, 128), rgb(200, 193, 255), rgb(0, 169, 255), rgb(0, 0, 255), rgb(100, 0, 115),
     rgb(170, 0, 153), rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0)},
    {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0), rgb(150, 255, 0), rgb(0, 255, 0),
     rgb(0, 192, 64), rgb(0, 128, 128), rgb(200, 193, 255), rgb(0, 169, 255), rgb(0, 0, 255), rgb(100, 0, 115),
     rgb(170, 0, 153), rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0), rgb(170, 0, 153), rgb(255, 0, 137),
     rgb(100, 0, 115), rgb(255, 0, 0)}};

Plot_Preferences& E() { return Preferences_Edit_Copy; }

// ---- Field access on one page; dialog 115 selected again afterwards.
struct On_Page {
  // Field calls act on the dialog selected last, so any access to a page's fields needs such a
  // guard alive around it.
  explicit On_Page(int page) { wkit::WDialogSelect(page); }
  // Goes back to dialog 115 and not to whatever was selected before. Guards therefore do not nest:
  // once an inner one ends, the outer scope is no longer on its page. Code that holds a guard and
  // calls a Show_Swatches function has to do its own field work first, or close its block before
  // the call.
  ~On_Page() { wkit::WDialogSelect(Pref_Dialog); }
  On_Page(const On_Page&) = delete;
  On_Page& operator=(const On_Page&) = delete;
};

// A combo filled with its list at a position kept inside the list.
void put_menu(int field, const std::vector<std::string>& list, int position) {
  // A stored value outside the list selects the nearest end: position 9 in a list of five becomes
  // 5. The list must hold at least one entry, since std::clamp needs its lower bound not to exceed
  // the upper.
  wkit::WDialogPutMenu(field, list, std::clamp(position, 1, static_cast<int>(list.size())));
}
// Gives the fallback when the call fails or when no entry is selected (below 1). Callers that pass
// the stored value thus keep it; those that pass a constant get that entry instead.
int get_menu(int field, int fallback) {
  int entry = fallback;
  std::string text;
  return wkit::WDialogGetMenu(field, entry, text) && entry >= 1 ? entry : fallback;
}
// Clamped before it is put, so that a value from a preferences file outside the spinner's range
// does not reach the field.
void put_spin(int field, int value, int lo, int hi) { wkit::WDialogPutInteger(field, std::clamp(value, lo, hi)); }
int get_spin(int field, int fallback) {
  int v = fallback;
  return wkit::WDialogGetInteger(field, v) ? v : fallback;
}
// A field that cannot be read counts as not ticked.
bool ticked(int field) {
  int on = 0;
  return wkit::WDialogGetCheckBox(field, on) && on != 0;
}
void enable(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
// Trailing blanks go first and the width is applied afterwards, so padding does not use up the
// width. Leading blanks stay; callers that mind them strip the text themselves.
std::string get_text(int field, std::size_t width) {
  std::string t;
  wkit::WDialogGetString(field, t);
  t = text::rtrim(t);
  return t.substr(0, std::min(t.size(), width));
}
void paint(int swatch, int colour) { wkit::WDialogColour(swatch, -1, colour); }

// Paints from the edit copy, so a colour shows as soon as it is chosen and before it is applied.
// It leaves dialog 115 selected.
void show_swatches(int page) {
  On_Page on(page);
  for (const auto& c : Colours)
    if (c.page == page) paint(c.swatch, c.colour(E()));
}

// The custom-colour buttons in groups of four, by the number in use.
void enable_custom_buttons(int count) {
  // The first four buttons stay enabled because the count is never below 4. Beyond them a group is
  // on when the count exceeds its first index: with 8 colours, buttons 4 to 7 test 8 > 4 and are
  // on, while 8 to 11 test 8 > 8 and are off. The page must already be selected.
  for (int i = 4; i < 20; ++i) enable(Custom_Button1 + i, count > (i / 4) * 4);
}

// The whole x range of the loaded profiles (cut at the sides by excluded
// regions when the preferences say so) becomes the view.
void get_profiles_xrange(Plot_State& S) {
  // With no profile loaded the present view is left as it is.
  if (S.nperfiles < 1) return;
  const Profiles_Xrange all = Get_Profiles_Xrange(S);
  // The data limits and the plotted limits are set together, which drops any zoom in x. The y
  // limits are not touched here.
  S.Data.x_min = S.Plot_Xmin = all.XminAll;
  S.Data.x_max = S.Plot_Xmax = all.XmaxAll;
}

// ---- The tables of the pages.
DialogField swatch(int id, const std::string& caption, bool same_row = false) {
  DialogField f = wkit::dialog_field(id, FieldKind::ColourSwatch, caption, 0, same_row);
  f.width = 32;
  f.height = 16;
  return f;
}
// Stays on the row of the field before it unless told otherwise, since a button here usually
// follows its swatch or text field; swatches and ticks start a new row by default.
DialogField button(int id, const std::string& caption, bool same_row = true) {
  return wkit::dialog_field(id, FieldKind::PushButton, caption, 0, same_row);
}
DialogField combo(int id, const std::string& caption, const std::vector<std::string>& list, bool same_row = true,
                  int group = 0) {
  DialogField f = wkit::dialog_field(id, FieldKind::OptionList, caption, group, same_row);
  f.options = list;
  // Entry 1 is a placeholder until the filling calls put_menu with the stored position.
  f.value = "1";
  return f;
}
DialogField spin(int id, const std::string& caption, int lo, int hi, bool same_row = true) {
  DialogField f = wkit::dialog_field(id, FieldKind::Spinner, caption, 0, same_row);
  // The range given here should be the one used by put_spin when the page is filled; for the text
  // rows both come from the same table, elsewhere the numbers are repeated.
  f.has_range = true, f.min = lo, f.max = hi;
  f.value = std::to_string(lo);
  return f;
}
DialogField edit(int id, const std::string& caption, int width) {
  DialogField f = wkit::dialog_field(id, FieldKind::String, caption);
  // Limits the visible width only. The 512 characters of the suite path are shown in a field of
  // 60; the length kept is decided by get_text when the field is read.
  f.width = std::min(width, 60);
  return f;
}
DialogField check(int id, const std::string& caption, bool same_row = false) {
  return wkit::dialog_field(id, FieldKind::CheckBox, caption, 0, same_row);
}
DialogField label(int id, const std::string& caption, bool same_row = false) {
  return wkit::dialog_field(id, FieldKind::Label, caption, 0, same_row);
}

wkit::DialogTable environment_page() {
  wkit::DialogTable t{Page_Environment, "Environment", {{1, " Zandrovi Suite context"}, {2, " Program utilities"}}, {}};
  // Adds a text field and its selector as a pair. The helpers create both with group 0, so the
  // group has to be set on each of them for the pair to land in the same box.
  auto text = [&t](int id, const std::string& caption, int width, int group, int select, const char* b) {
    DialogField f = edit(id, caption, width);
    f.group = group;
    t.fields.push_back(f);
    DialogField s = button(select, b);
    s.group = group;
    t.fields.push_back(s);
  };
  text(Environment_Page::Suite_Path, "Path Zandrovi", 512, 1, Environment_Page::Select_Suite_Path, "Search...");
  text(Environment_Page::Main_Exe, "Zandrovi exe", 30, 1, Environment_Page::Select_Main_Exe, "Select...");
  t.fields.push_back(check(Environment_Page::Always_Save, "Always save context"));
  t.fields.back().group = 1;
  text(Environment_Page::Text_Editor, "Text editor", 200, 2, Environment_Page::Select_Text_Editor, "Select...");
  t.fields.push_back(check(Environment_Page::Internal_Editor, "Use internal text editor"));
  t.fields.back().group = 2;
  text(Environment_Page::Web_Browser, "Web navigator", 200, 2, Environment_Page::Select_Web_Browser, "Select...");
  text(Environment_Page::Pdf_Reader, "PDF reader", 200, 2, Environment_Page::Select_Pdf_Reader, "Select...");
  text(Environment_Page::Cif_Viewer, "CIF viewer", 200, 2, Environment_Page::Select_Cif_Viewer, "Select...");
  text(Environment_Page::Ps_Viewer, "PS viewer", 200, 2, Environment_Page::Select_Ps_Viewer, "Select...");
  text(Environment_Page::Compression, "Compression", 200, 2, Environment_Page::Select_Compression, "Select...");
  // Has no selector beside it, because it holds a command prefix and not a file; it is therefore
  // built without the lambda.
  DialogField p = edit(Environment_Page::Console_Prefix, "Prefix command for invoking console programs", 30);
  p.group = 2;
  t.fields.push_back(p);
  return t;
}

wkit::DialogTable graph2d_page() {
  wkit::DialogTable t{Page_Graph2D, "Graphic 2D", {}, {}};
  auto& f = t.fields;
  f.push_back(swatch(Graph2D_Page::Back_Swatch, "Background"));
  f.push_back(button(Graph2D_Page::Back_Button, "Change"));
  f.push_back(swatch(Graph2D_Page::Fore_Swatch, "Foreground", true));
  f.push_back(button(Graph2D_Page::Fore_Button, "Change"));
  f.push_back(edit(Graph2D_Page::Title_Single, "Title (single)", 50));
  f.push_back(edit(Graph2D_Page::Title_Multi, "Title (multi)", 50));
  const char* names[3] = {"Title", "X label", "Y label"};
  const int swatches[3][2] = {{Graph2D_Page::Title_Swatch, Graph2D_Page::Title_Button},
                              {Graph2D_Page::X_Label_Swatch, Graph2D_Page::X_Label_Button},
                              {Graph2D_Page::Y_Label_Swatch, Graph2D_Page::Y_Label_Button}};
  // One line per text: the swatch starts the row and the other controls follow on it through their
  // default same_row.
  for (int i = 0; i < 3; ++i) {
    const auto& r = Text_Rows[i];
    f.push_back(swatch(swatches[i][0], names[i]));
    f.push_back(button(swatches[i][1], "Change"));
    f.push_back(combo(r.position, i == 2 ? "Orient." : "Pos.", i == 2 ? L::YLabel_Orientations : L::Text_Positions));
    f.push_back(combo(r.font, "Font", L::Fonts));
    f.push_back(combo(r.style, "Style", L::Text_Styles));
    f.push_back(spin(r.size, "Size", r.size_min, r.size_max));
  }
  f.push_back(combo(Legend_Row.position, "Legend", L::Legend_Positions, false));
  f.push_back(combo(Legend_Row.font, "Font", L::Fonts));
  f.push_back(combo(Legend_Row.style, "Style", L::Text_Styles));
  f.push_back(spin(Legend_Row.size, "Size", Legend_Row.size_min, Legend_Row.size_max));
  const char* scales[2] = {"X scale", "Y scale"};
  const int scale_swatches[2][2] = {{Graph2D_Page::X_Scale_Swatch, Graph2D_Page::X_Scale_Button},
                                    {Graph2D_Page::Y_Scale_Swatch, Graph2D_Page::Y_Scale_Button}};
  for (int i = 0; i < 2; ++i) {
    const auto& r = Scale_Rows[i];
    f.push_back(swatch(scale_swatches[i][0], scales[i]));
    f.push_back(button(scale_swatches[i][1], "Change"));
    // Holds a single dummy entry; the filling replaces it with the stored number and disables the
    // field.
    f.push_back(combo(r.position, "Format", {"0"}));
    f.push_back(combo(r.font, "Font", L::Fonts));
    f.push_back(combo(r.style, "Style", L::Text_Styles));
    f.push_back(spin(r.size, "Size", r.size_min, r.size_max));
  }
  return t;
}

wkit::DialogTable graph3d_page() {
  wkit::DialogTable t{Page_Graph3D, "Graphic 3D", {}, {}};
  // The type list has one blank entry and is disabled when the page is filled; Apply does not read
  // it.
  t.fields = {edit(Graph3D_Page::Title, "Title", 50), swatch(Graph3D_Page::Back_Swatch, "Background"),
              button(Graph3D_Page::Back_Button, "Change"), combo(Graph3D_Page::Type, "Type", {""}, false)};
  return t;
}

wkit::DialogTable surface_page() {
  wkit::DialogTable t{Page_Surface, "Graphic 3D Surf", {}, {}};
  t.fields = {edit(Surface_Page::Title, "Title", 50),
              combo(Surface_Page::Type, "Surface type", L::Surface_Types, false)};
  const char* names[4] = {"Background", "Lattice", "Minimum Z", "Maximum Z"};
  for (int i = 0; i < 4; ++i) {
    t.fields.push_back(swatch(Surface_Page::Swatches[i], names[i]));
    t.fields.push_back(button(Surface_Page::Buttons[i], "Change"));
  }
  return t;
}

wkit::DialogTable profiles_page() {
  wkit::DialogTable t{Page_Profiles, "Profiles Data", {}, {}};
  auto& f = t.fields;
  // The swatch with the row number opens the line, and the marker swatch has to ask for the same
  // row explicitly because swatches break the line by default.
  for (int r = 0; r < 12; ++r) {
    const auto& c = Rows[r];
    f.push_back(swatch(c.line_swatch, std::to_string(r + 1)));
    f.push_back(button(c.line_button, "Line"));
    f.push_back(combo(c.style, "", L::Line_Styles_None));
    f.push_back(combo(c.pitch, "", L::Pitches));
    f.push_back(swatch(c.marker_swatch, "", true));
    f.push_back(button(c.marker_button, "Marker"));
    f.push_back(combo(c.marker, "", L::Markers));
    f.push_back(spin(c.size, "", 1, 30));
    f.push_back(check(c.match, "Match", true));
  }
  // The last row acts on the twelve above it. Its three lists use the variants with a resting
  // entry, so that position 1 can mean that nothing was chosen.
  f.push_back(button(Same_Line, "Same color", false));
  f.push_back(combo(All_Style, "All", L::Line_Styles_All));
  f.push_back(combo(All_Pitch, "", L::Pitches_All));
  f.push_back(button(Same_Marker, "Same color"));
  f.push_back(combo(All_Marker, "", L::Markers_All));
  return t;
}

wkit::DialogTable prf_page() {
  wkit::DialogTable t{Page_PRF, "Profile PRF", {}, {}};
  auto& f = t.fields;
  f.push_back(label(Prf_Page::File, "--- No file PRF loaded --"));
  f.push_back(label(Prf_Page::Number, "---", true));
  f.push_back(swatch(Prf_Page::Calc_Swatch, "Calculated"));
  f.push_back(button(Prf_Page::Calc_Button, "Change"));
  f.push_back(combo(Prf_Page::Calc_Style, "", L::Line_Styles));
  f.push_back(combo(Prf_Page::Calc_Pitch, "", L::Pitches));
  f.push_back(combo(Prf_Page::Calc_Marker, "", L::Markers));
  f.push_back(spin(Prf_Page::Calc_Size, "", 1, 30));
  f.push_back(swatch(Prf_Page::Diff_Swatch, "Difference"));
  f.push_back(button(Prf_Page::Diff_Button, "Change"));
  f.push_back(combo(Prf_Page::Diff_Style, "", L::Line_Styles));
  f.push_back(combo(Prf_Page::Diff_Pitch, "", L::Pitches));
  f.push_back(combo(Prf_Page::Diff_Marker, "", L::Markers));
  f.push_back(spin(Prf_Page::Diff_Size, "", 1, 30));
  f.push_back(swatch(Prf_Page::Refl_Swatch, "Reflections"));
  f.push_back(button(Prf_Page::Refl_Button, "Change"));
  f.push_back(combo(Prf_Page::Refl_Pitch, "", L::Pitches));
  f.push_back(check(Prf_Page::Live_Mode, "Enable Live mode  Reflexions"));
  f.push_back(check(Prf_Page::Show_Excluded, "Show exclude regions"));
  f.push_back(swatch(Prf_Page::Excluded_Swatch, "Excluded regions"));
  f.push_back(button(Prf_Page::Excluded_Button, "Change"));
  f.push_back(check(Prf_Page::Match_Fore, "Match color with foreground"));
  f.push_back(check(Prf_Page::Ignore_Sides, "Ignore exclude region at sides"));
  f.push_back(check(Prf_Page::Hide_Negative, "Hide negative values"));
  return t;
}

wkit::DialogTable quickview_page() {
  wkit::DialogTable t{Page_QuickView, "QuickView PRF", {{1, "Windowd QuickView PRF"}}, {}};
  t.fields = {swatch(Quickview_Page::Back_Swatch, "Background"), button(Quickview_Page::Back_Button, "Change"),
              swatch(Quickview_Page::Fore_Swatch, "Foreground"), button(Quickview_Page::Fore_Button, "Change")};
  // The helpers set group 0; this moves the four fields into the one box declared for the page.
  for (auto& f : t.fields) f.group = 1;
  return t;
}

wkit::DialogTable contour_page() {
  wkit::DialogTable t{Page_Contour, "Graph 2D contour", {}, {}};
  auto& f = t.fields;
  f.push_back(edit(Contour_Page::Title, "Title", 120));
  f.push_back(combo(Contour_Page::Type, "Contour type", L::Contour_Types, false));
  f.push_back(spin(Contour_Page::Levels, "# Levels", 3, 50));
  f.push_back(combo(Contour_Page::Colour_Count, "Custom colours", L::Colour_Counts));
  const char* names[4] = {"Background", "Foreground", "Minimum Z", "Maximum Z"};
  for (int i = 0; i < 4; ++i) {
    // Two pairs to a line: odd indices stay on the row, even ones begin a new one.
    f.push_back(swatch(Contour_Page::Swatches[i], names[i], i % 2 == 1));
    f.push_back(button(Contour_Page::Buttons[i], "Change"));
  }
  for (int i = 0; i < 20; ++i) {
    // Five custom colours to a line, where the first of each line carries its number: 1, 6, 11 and
    // 16. Ids are formed by adding i to the first one, so the 20 swatch ids and the 20 button ids
    // must each be consecutive.
    f.push_back(swatch(Custom_Swatch1 + i, i % 5 == 0 ? std::to_string(i + 1) : "", i % 5 != 0));
    f.push_back(button(Custom_Button1 + i, "C"));
  }
  f.push_back(button(Palette_Button, "Palette A", false));
  return t;
}

// ---- Colour buttons (the edit copy; a cancelled selector leaves it).
bool choose_colour(int& colour) {
  // The selector works on a long, so the colour goes through a local one; the caller's value is
  // written only after a confirmed choice.
  long c = colour;
  if (!wkit::WSelectColour(c)) return false;
  colour = static_cast<int>(c);
  return true;
}

void row_colour_button(int button) {
  for (std::size_t r = 0; r < 12; ++r) {
    auto& st = E().Profile_Styles[r];
    // The order of the tests matters: the selector opens only for the button pressed, and the
    // marker follows the line only after a confirmed choice and only in a row set to match.
    if (button == Rows[r].line_button && choose_colour(st.LineColour) && st.MatchColour)
      st.MarkerColour = st.LineColour;
    if (button == Rows[r].marker_button) choose_colour(st.MarkerColour);
  }
  Show_Swatches_Profiles();
}

void same_colour_button(int button) {
  auto& rows = E().Profile_Styles;
  if (button == Same_Line) {
    // Row 1 supplies the colour the selector starts from. It goes into a local variable, so a
    // cancelled selector leaves all twelve rows alone.
    int c = rows[0].LineColour;
    if (choose_colour(c))
      for (auto& st : rows) {
        st.LineColour = c;
        // Rows set to match must keep marker and line equal, so their markers move with the new
        // line colour; the other rows keep their own marker colour.
        if (st.MatchColour) st.MarkerColour = c;
      }
  } else {
    int c = rows[0].MarkerColour;
    if (choose_colour(c)) {
      rows[0].MarkerColour = c;
      for (std::size_t r = 1; r < 12; ++r)
        if (!rows[r].MatchColour) rows[r].MarkerColour = c;
    }
  }
  Show_Swatches_Profiles();
}

// Returns true when the button belongs here, even if the selector was cancelled, so that
// Preference_Button does not go on to try it as a program selector.
bool colour_button(int button) {
  for (const auto& c : Colours) {
    if (c.button != button) continue;
    const bool chosen = choose_colour(c.colour(E()));
    if (chosen) show_swatches(c.page);
    if (button == Graph2D_Page::Fore_Button) {  // the frame foreground: the match rule runs, chosen or not
      bool match = false;
      {
        On_Page on(Page_PRF);
        // The tick is read from the field because the edit copy does not follow it:
        // ExclRegion_MatchFore is updated only on Apply. The block ends the guard before
        // Show_Swatches_PRF opens its own.
        match = ticked(Prf_Page::Match_Fore);
      }
      if (match) {
        E().ExclRegion_Colour = E().G2D_ForeColour;
        Show_Swatches_PRF();
      }
    }
    return true;
  }
  // The custom colours are found by offset: button Custom_Button1 + 6 edits Contour_Colours[6].
  if (button >= Custom_Button1 && button < Custom_Button1 + 20) {
    if (choose_colour(E().Contour_Colours[static_cast<std::size_t>(button - Custom_Button1)])) Show_Swatches_Contour();
    return true;
  }
  return false;
}

// A confirmed choice is the program's at once, as well as the field's text.
bool program_button(Plot_State& S, int button) {
  for (const auto& b : Program_Buttons) {
    if (b.button != button) continue;
    const Env_Field* field = nullptr;
    for (const auto& f : Env_Fields)
      if (f.id == b.field) field = &f;
    // 200 applies only to a field missing from Env_Fields; such a field would get its text but
    // store no preference.
    const std::size_t width = field ? field->width : 200;
    On_Page on(Page_Environment);
    std::string value = get_text(b.field, 180);
    const bool ok = b.directory ? wkit::WSelectDir(wkit::SelectOption::None, value, b.title)
                                : wkit::WSelectFile(b.filter, wkit::SelectOption::MustExist, value, b.title);
    // A cancelled selector still counts as handled: field and preference stay as they were, and
    // the caller must not look further.
    if (!ok) return true;
    value = value.substr(0, std::min(value.size(), width));
    if (field) {
      // Written straight to S.Prefs, so the choice outlasts Exit without Apply. Setting the
      // field's text afterwards keeps a later Apply, which reads the fields, from putting the old
      // path back.
      S.Prefs.*(field->value) = value;
      Apply_Preferences(S);
    }
    wkit::WDialogPutString(b.field, value);
    return true;
  }
  return false;
}

// Works from S as it stands; pending edits of the dialog are not applied first, so Apply has to
// come before saving if they are to be in S.Prefs.
void save_button(Plot_State& S, const std::string& mode) {
  int status = 0;
  std::string message;
  Write_Preferences_File(S, status, message, mode);
  if (status != 0) Error_Message(S, "Trouble saving preferences! Check file!");
}

void load_local_button(Plot_State& S) {
  S.Config.Preferences_Directory = platform::current_directory();
  const std::string path =
      S.Config.Preferences_Directory + S.Config.Path_Separator + text::strip(S.Config.Preferences_File_Name);
  if (!platform::file_exists(path)) {
    Info_Box(S, "Loading preferences file", "ERROR: Local preferences file not found");
    // Leaves before the refilling below, so edits still pending in the dialog survive a missing
    // file.
    return;
  }
  // Read into a copy: a damaged file gives the defaults, never half of it.
  Plot_State T = S;
  int status = 0;
  std::string message;
  Read_Preferences_File(T, path, status, message);
  if (status != 0) {
    Info_Box(S, "Loading preferences file",
             "ERROR: Reading local preferences file.\r" + text::strip(message) + "The preferences default will be restore");
    Init_Plot_Titles(S);
  } else {
    // Only the preferences are taken over from the copy; the rest of what reading may have changed
    // in T is dropped with it.
    S.Prefs = T.Prefs;
    Apply_Preferences(S);
  }
  // Runs after success and after failure alike, because S may have changed in both cases. It
  // renews the edit copy, so pending edits are lost here.
  Fill_Preference_Dialog(S);
  Plot_Refresh(S);
}

}  // namespace

// ---- Registration
void Register_Preference_Dialog() {
  wkit::DialogTable d{Pref_Dialog, "Preferences", {}, {}};
  DialogField tabs = wkit::dialog_field(Pref_Tabs, FieldKind::Tabs, "");
  // The order of the pages is the order of the tabs. A page listed here also needs its table in
  // the registration below, and its id in the list of Preferences_Dialog_Loop, or its messages are
  // passed over.
  tabs.pages = {Page_Environment, Page_Graph2D,  Page_Graph3D,   Page_Surface,
                Page_Profiles,    Page_PRF,      Page_QuickView, Page_Contour};
  d.fields = {tabs,
              button(Ok_Button, "Apply", false),
              button(Cancel_Button, "Exit"),
              button(Preference_Buttons::Save_Global, "Save global preferences", false),
              button(Preference_Buttons::Save_Local, "Save local pref."),
              button(Preference_Buttons::Load_Local, "Load local pref.")};
  wkit::register_dialogs({environment_page(), graph2d_page(), graph3d_page(), surface_page(), profiles_page(),
                          prf_page(), quickview_page(), contour_page(), d});
}

// ---- Swatches
void Show_Swatches_Profiles() {
  On_Page on(Page_Profiles);
  for (std::size_t r = 0; r < 12; ++r) {
    paint(Rows[r].line_swatch, E().Profile_Styles[r].LineColour);
    paint(Rows[r].marker_swatch, E().Profile_Styles[r].MarkerColour);
  }
}
void Show_Swatches_PRF() { show_swatches(Page_PRF); }
void Show_Swatches_Graph2D() { show_swatches(Page_Graph2D); }
void Show_Swatches_Graph3D() { show_swatches(Page_Graph3D); }
void Show_Swatches_Surface() { show_swatches(Page_Surface); }
void Show_Swatches_QuickView() { show_swatches(Page_QuickView); }
void Show_Swatches_Contour() {
  // Must come before the guard below: show_swatches ends by selecting dialog 115, which would take
  // the page away from the painting of the custom colours.
  show_swatches(Page_Contour);
  On_Page on(Page_Contour);
  const int n = E().Contour_Granularity;
  for (int i = 0; i < 20; ++i)
    paint(Custom_Swatch1 + i, i < 4 || n > (i / 4) * 4 ? E().Contour_Colours[static_cast<std::size_t>(i)] : Light_Grey);
}

void Set_Palette_A() {
  const int n = E().Contour_Granularity;
  // Counts that have no row in Palettes are ignored; without this test n / 4 - 1 could index
  // outside the table or the loop run past the 20 colours.
  if (n < 4 || n > 20 || n % 4 != 0) return;
  // Changes the edit copy alone; the caller repaints the swatches. For 12 colours it copies
  // Palettes[2], and custom colours 13 to 20 stay as they were.
  for (int i = 0; i < n; ++i) E().Contour_Colours[static_cast<std::size_t>(i)] = Palettes[n / 4 - 1][i];
}

// ---- Filling
void PutFieldSubD_Pref_Environment(Plot_State& S) {
  On_Page on(Page_Environment);
  // Filled from S.Prefs and not from the edit copy, since the ticks and selectors of this page
  // write to S.Prefs directly.
  for (const auto& f : Env_Fields) wkit::WDialogPutString(f.id, S.Prefs.*(f.value));
  wkit::WDialogPutCheckBox(Environment_Page::Always_Save, S.Prefs.Env_AlwaysSaveContext ? 1 : 0);
  wkit::WDialogPutCheckBox(Environment_Page::Internal_Editor, S.Prefs.Env_InternalEditor ? 1 : 0);
  // The path of an external editor is of no use while the internal one is chosen; the same pair of
  // calls follows the tick in Preference_Field_Changed.
  enable(Environment_Page::Text_Editor, !S.Prefs.Env_InternalEditor);
  enable(Environment_Page::Select_Text_Editor, !S.Prefs.Env_InternalEditor);
}

void Fill_Profile_Rows(Plot_State&) {
  {
    On_Page on(Page_Profiles);
    for (std::size_t r = 0; r < 12; ++r) {
      auto& st = E().Profile_Styles[r];
      const auto& c = Rows[r];
      // Style -1 selects "-None-" at position 1, 0 selects Solid at 2, and 4 selects DotDotDash at
      // 6.
      put_menu(c.style, L::Line_Styles_None, st.LineStyle + 2);
      put_menu(c.pitch, L::Pitches, st.LineWidth);
      // A row without a line has no width to choose; its stored width is kept for when a style is
      // chosen again.
      enable(c.pitch, st.LineStyle != -1);
      wkit::WDialogPutCheckBox(c.match, st.MatchColour ? 1 : 0);
      enable(c.marker_button, !st.MatchColour);
      // Restores the rule that a matching row has equal colours, in case the loaded preferences
      // differ. It has to happen before the swatches are painted at the end.
      if (st.MatchColour) st.MarkerColour = st.LineColour;
      put_menu(c.marker, L::Markers, st.MarkerType);
      put_spin(c.size, st.MarkerSize, 1, 30);
    }
    // Puts the "All" lists at rest, where they stand for no choice.
    put_menu(All_Style, L::Line_Styles_All, 1);
    put_menu(All_Pitch, L::Pitches_All, 1);
    put_menu(All_Marker, L::Markers_All, 1);
  }
  Show_Swatches_Profiles();
}

void PutFieldSubD_Pref_PRF(Plot_State& S) {
  {
    On_Page on(Page_PRF);
    bool shown = false;
    if (S.ProfilePRFloaded) {
      // A state that loading never leaves; shown and then treated as no file.
      if (S.ProfilePRFactive < 1 || S.ProfilePRFactive > S.nperfiles) {
        Error_Message(S, S.ProfilePRFactive < 1
                             ? "Fault: /vgraf_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive=0"
                             : "Fault: /vgraf_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive>nperfiles");
      } else {
        const auto& r = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
        wkit::WDialogPutString(Prf_Page::File, r.File_Name.substr(0, std::min<std::size_t>(r.File_Name.size(), 250)));
        // The styles repeat after twelve profiles, so the number shown is that of the style row:
        // profile 12 gives 12, profile 13 gives 1 and profile 14 gives 2.
        wkit::WDialogPutString(Prf_Page::Number, fortran_io::write_I((S.ProfilePRFactive - 1) % 12 + 1, 5));
        // For this kind the style and pitch of both curves cannot be changed; their markers stay
        // available.
        const bool mono = text::rtrim(r.Kind) == "MONO";
        for (int id : {Prf_Page::Calc_Style, Prf_Page::Calc_Pitch, Prf_Page::Diff_Style, Prf_Page::Diff_Pitch})
          enable(id, !mono);
        shown = true;
      }
    }
    // Also undoes the disabling above, which would otherwise remain from a file shown earlier.
    if (!shown) {
      wkit::WDialogPutString(Prf_Page::File, "--- No file PRF loaded --");
      wkit::WDialogPutString(Prf_Page::Number, "---");
      for (int id : {Prf_Page::Calc_Style, Prf_Page::Calc_Pitch, Prf_Page::Diff_Style, Prf_Page::Diff_Pitch})
        enable(id, true);
    }
    const auto& P = S.Prefs;
    put_menu(Prf_Page::Calc_Style, L::Line_Styles, E().PRF_Calc.LineStyle + 1);
    put_menu(Prf_Page::Diff_Style, L::Line_Styles, E().PRF_Diff.LineStyle + 1);
    put_menu(Prf_Page::Calc_Pitch, L::Pitches, E().PRF_Calc.LineWidth);
    put_menu(Prf_Page::Diff_Pitch, L::Pitches, E().PRF_Diff.LineWidth);
    // Marker types, sizes and the ticks taken from P have no copy that follows them while the
    // dialog is open; the fields hold them until Apply. When called from Fill_Preference_Dialog, P
    // and the edit copy are equal.
    put_menu(Prf_Page::Calc_Marker, L::Markers, P.PRF_Calc.MarkerType);
    put_menu(Prf_Page::Diff_Marker, L::Markers, P.PRF_Diff.MarkerType);
    put_spin(Prf_Page::Calc_Size, P.PRF_Calc.MarkerSize, 1, 30);
    put_spin(Prf_Page::Diff_Size, P.PRF_Diff.MarkerSize, 1, 30);
    put_menu(Prf_Page::Refl_Pitch, L::Pitches, E().PRF_Refl.Width);
    wkit::WDialogPutCheckBox(Prf_Page::Live_Mode, E().PRF_Refl.LiveMode ? 1 : 0);
    wkit::WDialogPutCheckBox(Prf_Page::Show_Excluded, P.ExclRegion_Show ? 1 : 0);
    wkit::WDialogPutCheckBox(Prf_Page::Match_Fore, P.ExclRegion_MatchFore ? 1 : 0);
    // While the colour follows the foreground it cannot be picked by hand.
    enable(Prf_Page::Excluded_Button, !P.ExclRegion_MatchFore);
    wkit::WDialogPutCheckBox(Prf_Page::Ignore_Sides, P.ExclRegion_IgnoreSides ? 1 : 0);
    wkit::WDialogPutCheckBox(Prf_Page::Hide_Negative, P.AxisY_HideNegative ? 1 : 0);
  }
  Show_Swatches_PRF();
}

void PutFieldSubD_Pref_Contour(Plot_State& S) {
  auto& P = S.Prefs;
  // The stored preference itself is brought into range, not just the number shown, and Apply uses
  // it as the fallback for the field.
  P.Contour_Levels = std::clamp(P.Contour_Levels, 3, 50);
  // The count is the edit copy's: Apply, not the filling, gives it back.
  int& n = E().Contour_Granularity;
  // Clamped first and then rounded down to a multiple of four: 2 becomes 4, 11 becomes 8 and 30
  // becomes 20. The list position n / 4 and the rows of Palettes rely on this.
  n = std::clamp(n, 4, 20) / 4 * 4;
  {
    On_Page on(Page_Contour);
    wkit::WDialogPutString(Contour_Page::Title, P.Contour_Title);
    put_menu(Contour_Page::Type, L::Contour_Types, E().Contour_Type);
    put_spin(Contour_Page::Levels, P.Contour_Levels, 3, 50);
    put_menu(Contour_Page::Colour_Count, L::Colour_Counts, n / 4);
    enable_custom_buttons(n);
  }
  Show_Swatches_Contour();
}

void PutFieldSubD_Pref_Graph2D(Plot_State& S) {
  const auto& P = S.Prefs;
  {
    On_Page on(Page_Graph2D);
    wkit::WDialogPutString(Graph2D_Page::Title_Single, P.G2D_TitleSingle);
    wkit::WDialogPutString(Graph2D_Page::Title_Multi, P.G2D_TitleMulti);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& r = Text_Rows[i];
      const auto& t = P.G2D_Text[i];
      put_menu(r.position, i == 2 ? L::YLabel_Orientations : L::Text_Positions, t.Position);
      put_menu(r.font, L::Fonts, t.Font);
      put_menu(r.style, L::Text_Styles, t.Style);
      put_spin(r.size, t.Size, r.size_min, r.size_max);
    }
    put_menu(Legend_Row.position, L::Legend_Positions, P.G2D_Legend.Position);
    put_menu(Legend_Row.font, L::Fonts, P.G2D_Legend.Font);
    put_menu(Legend_Row.style, L::Text_Styles, P.G2D_Legend.Style);
    put_spin(Legend_Row.size, P.G2D_Legend.Size, Legend_Row.size_min, Legend_Row.size_max);
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& r = Scale_Rows[i];
      const auto& t = P.G2D_Scale[i];
      // The list is replaced by the one stored number and disabled, so it only informs; reading
      // the page back skips it.
      wkit::WDialogPutMenu(r.position, {std::to_string(t.Position)}, 1);
      enable(r.position, false);
      put_menu(r.font, L::Fonts, t.Font);
      put_menu(r.style, L::Text_Styles, t.Style);
      put_spin(r.size, t.Size, r.size_min, r.size_max);
    }
  }
  Show_Swatches_Graph2D();
}

void PutFieldSubD_Pref_Graph3D(Plot_State& S) {
  {
    On_Page on(Page_Graph3D);
    wkit::WDialogPutString(Graph3D_Page::Title, S.Prefs.G3D_Title);
    enable(Graph3D_Page::Type, false);
  }
  Show_Swatches_Graph3D();
}

void PutFieldSubD_Pref_Surface(Plot_State& S) {
  {
    On_Page on(Page_Surface);
    wkit::WDialogPutString(Surface_Page::Title, S.Prefs.Surf_Title);
    put_menu(Surface_Page::Type, L::Surface_Types, E().Surf_Type);
  }
  Show_Swatches_Surface();
}

void Fill_Preference_Dialog(Plot_State& S) {
  // Must come first: the page functions below read the edit copy, and some also correct it.
  // Calling this drops edits not yet applied.
  Preferences_Edit_Copy = S.Prefs;
  PutFieldSubD_Pref_Environment(S);
  Fill_Profile_Rows(S);
  PutFieldSubD_Pref_PRF(S);
  PutFieldSubD_Pref_Contour(S);
  PutFieldSubD_Pref_Graph2D(S);
  PutFieldSubD_Pref_Graph3D(S);
  PutFieldSubD_Pref_Surface(S);
  Show_Swatches_QuickView();
}

// ---- Reading back (the steps of Apply)
void GetFieldSubD_Pref_Profiles(Plot_State& S) {
  On_Page on(Page_Profiles);
  for (std::size_t r = 0; r < 12; ++r) {
    auto& st = S.Prefs.Profile_Styles[r];
    const auto& e = E().Profile_Styles[r];
    // Marker type and size come from the fields because changing a single row's marker or size
    // sends nothing to the edit copy. Colours, style and width come from the edit copy, which the
    // handlers keep up to date.
    st.MarkerType = get_menu(Rows[r].marker, st.MarkerType);
    st.MarkerSize = get_spin(Rows[r].size, st.MarkerSize);
    st.LineColour = e.LineColour, st.LineStyle = e.LineStyle, st.LineWidth = e.LineWidth;
    st.MarkerColour = e.MarkerColour, st.MatchColour = e.MatchColour;
  }
}

void GetFieldSubD_Pref_Graph2D(Plot_State& S) {
  auto& P = S.Prefs;
  On_Page on(Page_Graph2D);
  P.G2D_TitleSingle = get_text(Graph2D_Page::Title_Single, 50);
  P.G2D_TitleMulti = get_text(Graph2D_Page::Title_Multi, 50);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& r = Text_Rows[i];
    auto& t = P.G2D_Text[i];
    // Positions, fonts and styles are stored as menu positions starting at 1. A field that cannot
    // be read keeps the value it had.
    t.Position = get_menu(r.position, t.Position);
    t.Font = get_menu(r.font, t.Font);
    t.Style = get_menu(r.style, t.Style);
    t.Size = get_spin(r.size, t.Size);
  }
  auto& g = P.G2D_Legend;
  g.Position = get_menu(Legend_Row.position, g.Position);
  g.Font = get_menu(Legend_Row.font, g.Font);
  g.Style = get_menu(Legend_Row.style, g.Style);
  g.Size = get_spin(Legend_Row.size, g.Size);
  for (std::size_t i = 0; i < 2; ++i) {
    // Position is left out on purpose of the reading: its field is disabled and shows the stored
    // number.
    auto& t = P.G2D_Scale[i];
    t.Font = get_menu(Scale_Rows[i].font, t.Font);
    t.Style = get_menu(Scale_Rows[i].style, t.Style);
    t.Size = get_spin(Scale_Rows[i].size, t.Size);
  }
  for (const auto& c : Colours)
    if (c.page == Page_Graph2D) c.colour(P) = c.colour(E());
}

void GetFieldSubD_Pref_PRF(Plot_State& S) {
  auto& P = S.Prefs;
  On_Page on(Page_PRF);
  P.PRF_Calc.MarkerType = get_menu(Prf_Page::Calc_Marker, P.PRF_Calc.MarkerType);
  P.PRF_Diff.MarkerType = get_menu(Prf_Page::Diff_Marker, P.PRF_Diff.MarkerType);
  P.PRF_Calc.MarkerSize = get_spin(Prf_Page::Calc_Size, P.PRF_Calc.MarkerSize);
  P.PRF_Diff.MarkerSize = get_spin(Prf_Page::Diff_Size, P.PRF_Diff.MarkerSize);
  // Field by field and not as a whole structure: the marker types and sizes just read from the
  // dialog would otherwise be replaced by the old ones in the edit copy.
  for (auto [to, from] : {std::pair{&P.PRF_Calc, &E().PRF_Calc}, std::pair{&P.PRF_Diff, &E().PRF_Diff}})
    to->Colour = from->Colour, to->LineStyle = from->LineStyle, to->LineWidth = from->LineWidth;
  P.PRF_Refl.Colour = E().PRF_Refl.Colour;
  P.PRF_Refl.Width = E().PRF_Refl.Width;
  P.PRF_Refl.LiveMode = E().PRF_Refl.LiveMode;
  P.ExclRegion_Show = ticked(Prf_Page::Show_Excluded);
  P.ExclRegion_MatchFore = ticked(Prf_Page::Match_Fore);
  P.ExclRegion_IgnoreSides = ticked(Prf_Page::Ignore_Sides);
  P.AxisY_HideNegative = ticked(Prf_Page::Hide_Negative);
  // With the match tick set, this already holds the foreground colour, provided the tick or the
  // foreground was changed in the dialog: both handlers copy it.
  P.ExclRegion_Colour = E().ExclRegion_Colour;
}

// Collects the pages into S.Prefs first and calls Apply_Preferences once they are complete; the
// QuickView and the plot are redrawn last, so they see the new values. The dialog stays open, and
// the edit copy keeps its state for further changes.
void Apply_Preference_Dialog(Plot_State& S) {
  auto& P = S.Prefs;
  GetFieldSubD_Pref_Profiles(S);
  GetFieldSubD_Pref_Graph2D(S);
  GetFieldSubD_Pref_PRF(S);
  P.QV_BackColour = E().QV_BackColour, P.QV_ForeColour = E().QV_ForeColour;
  {
    On_Page on(Page_Graph3D);
    P.G3D_Title = get_text(Graph3D_Page::Title, 50);
    P.G3D_BackColour = E().G3D_BackColour;
  }
  {
    On_Page on(Page_Contour);
    P.Contour_Title = get_text(Contour_Page::Title, 120);
    for (const auto& c : Colours)
      if (c.page == Page_Contour) c.colour(P) = c.colour(E());
    // The twenty custom colours are copied as a block, including those beyond the count in use, so
    // they return if the count is raised later.
    P.Contour_Colours = E().Contour_Colours;
    P.Contour_Type = E().Contour_Type;
    P.Contour_Granularity = E().Contour_Granularity;
    P.Contour_Levels = get_spin(Contour_Page::Levels, P.Contour_Levels);
  }
  {
    On_Page on(Page_Surface);
    P.Surf_Title = get_text(Surface_Page::Title, 50);
    for (const auto& c : Colours)
      if (c.page == Page_Surface) c.colour(P) = c.colour(E());
    P.Surf_Type = E().Surf_Type;
  }
  {
    On_Page on(Page_Environment);
    // The two ticks of this page are absent because their handlers have already stored them.
    for (const auto& f : Env_Fields) P.*(f.value) = get_text(f.id, f.width);
  }
  Apply_Preferences(S);
  S.Config.Suite_Directory = text::strip(P.Env_SuitePath);  // as typed, even blank or not (yet) there
  if (S.QuickView_Open) Plot_QuickView(S, S.QV.Home);
  if (S.Plot_Mode != "graph_2dcontour") {
    // Applying returns the view to the full x range, since the tick for excluded regions at the
    // sides may have changed it; the redraw has to follow.
    get_profiles_xrange(S);
    Plot_Refresh(S);
  }
}

// ---- Messages
void Preference_Field_Changed(Plot_State& S, const wkit::Message& m) {
  // Messages in which the two ids differ are ignored, which leaves one field to look at below.
  if (m.value1 != m.value3) return;
  const int id = m.value1;
  auto& rows = E().Profile_Styles;
  // Selects the page the message came from. Branches that repaint swatches do so as their last
  // step, because that selects dialog 115 again.
  On_Page on(m.value2);
  for (std::size_t r = 0; r < 12; ++r) {
    const auto& c = Rows[r];
    auto& st = rows[r];
    if (id == c.style) {
      // The fallback uses the same offset as the result, so a failed reading gives back the
      // present style: 1 + 2 - 2 = 1.
      st.LineStyle = get_menu(id, st.LineStyle + 2) - 2;
      enable(c.pitch, st.LineStyle != -1);
      return;
    }
    if (id == c.pitch) {
      st.LineWidth = get_menu(id, st.LineWidth);
      return;
    }
    if (id == c.match) {
      st.MatchColour = ticked(id);
      enable(c.marker_button, !st.MatchColour);
      // Ticking takes over the line colour at once; unticking leaves that colour in place as the
      // start for a separate choice.
      if (st.MatchColour) st.MarkerColour = st.LineColour;
      Show_Swatches_Profiles();
      return;
    }
  }
  switch (id) {
    case All_Style: {
      const int k = get_menu(id, 1);
      // The resting entry changes nothing. It is what the list is set back to below, so that reset
      // is harmless even if it raises a message of its own.
      if (k < 2) return;
      for (std::size_t r = 0; r < 12; ++r) {
        // Two offsets for two numberings: choosing "Dotted" gives k = 4, so LineStyle 1 and
        // position 3 in the row's own list. Choosing "-None-" gives k = 2, so -1 and position 1,
        // and the pitches are disabled.
        rows[r].LineStyle = k - 3;
        put_menu(Rows[r].style, L::Line_Styles_None, k - 1);
        enable(Rows[r].pitch, k != 2);
      }
      put_menu(All_Style, L::Line_Styles_All, 1);
      enable(All_Pitch, k != 2);
      return;
    }
    case All_Pitch: {
      const int k = get_menu(id, 1);
      if (k < 2) return;
      for (std::size_t r = 0; r < 12; ++r) {
        // Choosing "3" gives k = 4, so width 3. Rows without a line take it too, although their
        // pitch list is disabled.
        rows[r].LineWidth = k - 1;
        put_menu(Rows[r].pitch, L::Pitches, k - 1);
      }
      put_menu(All_Pitch, L::Pitches_All, 1);
      return;
    }
    case All_Marker: {
      const int k = get_menu(id, 1);
      if (k < 2) return;
      for (std::size_t r = 0; r < 12; ++r) {
        rows[r].MarkerType = k - 1;
        // This menu is what counts on Apply, which reads the marker type from the row's field and
        // not from the edit copy.
        put_menu(Rows[r].marker, L::Markers, k - 1);
      }
      put_menu(All_Marker, L::Markers_All, 1);
      return;
    }
    case Prf_Page::Calc_Style:
      // Solid at position 1 is style 0, and also the result when the field cannot be read.
      E().PRF_Calc.LineStyle = get_menu(id, 1) - 1;
      return;
    case Prf_Page::Diff_Style:
      E().PRF_Diff.LineStyle = get_menu(id, 1) - 1;
      return;
    case Prf_Page::Calc_Pitch:
      E().PRF_Calc.LineWidth = get_menu(id, 1);
      return;
    case Prf_Page::Diff_Pitch:
      E().PRF_Diff.LineWidth = get_menu(id, 1);
      return;
    case Prf_Page::Refl_Pitch:
      E().PRF_Refl.Width = get_menu(id, 1);
      return;
    case Prf_Page::Live_Mode:
      E().PRF_Refl.LiveMode = ticked(id);
      return;
    case Prf_Page::Match_Fore:
      if (ticked(id)) {
        enable(Prf_Page::Excluded_Button, false);
        // Uses the foreground of the edit copy, so a foreground chosen but not yet applied is
        // followed as well.
        E().ExclRegion_Colour = E().G2D_ForeColour;
        Show_Swatches_PRF();
      } else {
        enable(Prf_Page::Excluded_Button, true);
      }
      return;
    case Contour_Page::Type:
      E().Contour_Type = get_menu(id, 1);
      return;
    case Contour_Page::Colour_Count:
      // Position 3 gives 12 colours; if the list cannot be read, position 5 gives 20. The result
      // is one of the counts that Set_Palette_A accepts.
      E().Contour_Granularity = 4 * get_menu(id, 5);
      enable_custom_buttons(E().Contour_Granularity);
      Show_Swatches_Contour();
      return;
    case Surface_Page::Type:
      E().Surf_Type = get_menu(id, 1);
      Show_Swatches_Surface();
      return;
    case Environment_Page::Always_Save:
      // Takes effect without Apply and remains after Exit.
      S.Prefs.Env_AlwaysSaveContext = ticked(id);
      return;
    case Environment_Page::Internal_Editor:
      S.Prefs.Env_InternalEditor = ticked(id);
      enable(Environment_Page::Text_Editor, !S.Prefs.Env_InternalEditor);
      enable(Environment_Page::Select_Text_Editor, !S.Prefs.Env_InternalEditor);
      return;
    default: return;
  }
}

// Tries the handlers from the special buttons to the general tables and stops at the first that
// knows the id; program_button comes last and ignores ids it does not find. The button ids must be
// distinct across the pages, because the page is not passed on.
void Preference_Button(Plot_State& S, int b) {
  if (b == Ok_Button) return Apply_Preference_Dialog(S);
  if (b == Preference_Buttons::Save_Global) return save_button(S, "global");
  if (b == Preference_Buttons::Save_Local) return save_button(S, "local");
  if (b == Preference_Buttons::Load_Local) return load_local_button(S);
  if (b == Same_Line || b == Same_Marker) return same_colour_button(b);
  if (b == Palette_Button) {
    Set_Palette_A();
    Show_Swatches_Contour();
    return;
  }
  for (const auto& r : Rows)
    if (b == r.line_button || b == r.marker_button) return row_colour_button(b);
  if (colour_button(b)) return;
  program_button(S, b);
}

// An open QuickView takes precedence over the plot mode. For modes beginning with "graph" the
// result is never the profiles or the PRF page, which Preferences_Dialog disables for them.
int Preference_Start_Page(const Plot_State& S) {
  if (S.QuickView_Open) return Page_QuickView;
  const std::string& m = S.Plot_Mode;
  if (m == "single" || m == "multi" || m == "multi_log") return S.ProfilePRFloaded ? Page_PRF : Page_Graph2D;
  if (m == "graph2dcontour" || m == "graph_2dcontour" || m == "graph2dcontour_log") return Page_Contour;
  if (m == "graph3d") return Page_Graph3D;
  if (m == "graph3dsurf") return Page_Surface;
  return Page_Environment;
}

void Preferences_Dialog_Loop(Plot_State& S) {
  static const int ours[] = {Pref_Dialog,  Page_Environment, Page_Graph2D, Page_Graph3D, Page_Surface,
                             Page_Profiles, Page_PRF,        Page_QuickView, Page_Contour};
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    if (msg.kind == wkit::MessageKind::CloseRequest) break;  // of any window
    if (msg.kind == wkit::MessageKind::Expose) {
      // Every tab's swatches from the edit copy.
      Show_Swatches_Graph2D();
      Show_Swatches_Graph3D();
      Show_Swatches_Surface();
      Show_Swatches_Profiles();
      Show_Swatches_PRF();
      Show_Swatches_QuickView();
      Show_Swatches_Contour();
      Repaint_Window(S);
      wkit::WDialogSelect(Pref_Dialog);
      continue;
    }
    if (std::find(std::begin(ours), std::end(ours), msg.value2) == std::end(ours)) continue;  // others wait
    if (msg.kind == wkit::MessageKind::PushButton) {
      // Exit is taken here, before the button dispatch, and copies nothing from the edit copy.
      if (msg.value1 == Cancel_Button) break;
      wkit::WDialogSelect(Pref_Dialog);
      Preference_Button(S, msg.value1);
    } else if (msg.kind == wkit::MessageKind::FieldChanged) {
      Preference_Field_Changed(S, msg);
    }
    // Restores the selection whatever the handler left, so the next message starts from dialog
    // 115.
    wkit::WDialogSelect(Pref_Dialog);
  }
}

void Preferences_Dialog(Plot_State& S, int owner) {
  // A negative owner means none. If the dialog cannot be loaded, nothing has been changed yet and
  // there is nothing to undo.
  if (!(owner >= 0 ? wkit::WDialogLoadOwned(Pref_Dialog, owner) : wkit::WDialogLoad(Pref_Dialog))) return;
  // Needs the dialog to be loaded, since it writes into its fields, and comes before it is shown
  // so that the pages appear filled.
  Fill_Preference_Dialog(S);
  const std::string& m = S.Plot_Mode;
  if (m.rfind("graph", 0) == 0)
    for (int page : {Page_Profiles, Page_PRF}) wkit::WDialogTabState(Pref_Tabs, page, FieldState::Disabled);
  wkit::WDialogSetTab(Pref_Tabs, Preference_Start_Page(S));
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Field changes drive the lists and the row All; the state found here is
  // given back at the end (the detector panel needs them on).
  const bool field_messages = wkit::message_enabled(wkit::MessageKind::FieldChanged);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  // Returns only on Exit or a close request; the two steps after it restore the message state and
  // unload the dialog, so an early return must not be put between them.
  Preferences_Dialog_Loop(S);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, field_messages);
  wkit::WDialogUnload(Pref_Dialog);
}

}  // namespace cardomex
