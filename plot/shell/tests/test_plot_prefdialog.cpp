// The preference dialog offscreen (filling, field changes, colour buttons,
// Apply, Exit, saves), and the numbered runs of the instrument database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <sstream>

#include "kits/wkit/wkit.h"
#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/engine/plot_graphics.h"
#include "plot/readers/plot_numors.h"
#include "plot/shell/plot_prefdialog.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/shell/plot_state.h"

namespace cardomex::Spectral {
extern bool Spectral_Lines_On;
}  // namespace cardomex::Spectral

namespace {

namespace fs = std::filesystem;
using namespace cardomex;
using wkit::FieldState;

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

class PlotPrefDialog : public ::testing::Test {
 protected:
  fs::path dir, old = fs::current_path();
  Plot_State S;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("plotpref_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    fs::current_path(dir);
    platform::set_env("HOME", (dir / "home").string());
    ASSERT_TRUE(kOffscreen && wkit::WInitialise());
    Register_Tables();
    init_configure(S);
    Init_Environment_Preferences(S);
    Init_Plot_Titles(S);
    if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  }
  void TearDown() override {
    wkit::end_script();
    wkit::WDialogUnload(Pref_Dialog);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // The dialog loaded and filled from S.
  void fill() {
    ASSERT_TRUE(wkit::WDialogLoad(Pref_Dialog));
    Fill_Preference_Dialog(S);
  }
  static std::string menu(int page, int field, int* entry = nullptr) {
    wkit::WDialogSelect(page);
    int e = 0;
    std::string t;
    wkit::WDialogGetMenu(field, e, t);
    if (entry) *entry = e;
    wkit::WDialogSelect(Pref_Dialog);
    return t;
  }
  static FieldState state(int page, int field) {
    wkit::WDialogSelect(page);
    const FieldState s = wkit::dialog_field_state(field);
    wkit::WDialogSelect(Pref_Dialog);
    return s;
  }
  static long swatch(int page, int field) {
    wkit::WDialogSelect(page);
    const long c = wkit::dialog_field_colour(field, true);
    wkit::WDialogSelect(Pref_Dialog);
    return c;
  }
  // A field-changed message of a combo or box changed in place.
  void change(int page, int field, int entry, bool box = false) {
    wkit::WDialogSelect(page);
    if (box) wkit::WDialogPutCheckBox(field, entry);
    else wkit::WDialogPutOption(field, entry);
    wkit::Message m;
    m.kind = wkit::MessageKind::FieldChanged;
    m.value1 = m.value3 = field;
    m.value2 = page;
    Preference_Field_Changed(S, m);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
};

TEST_F(PlotPrefDialog, FillingShowsStoredChoicesClampedAndGreyed) {
  S.Prefs.Profile_Styles[0].LineStyle = -1;
  S.Prefs.Profile_Styles[4].MarkerType = 8;
  S.Prefs.Contour_Levels = 70;
  S.Prefs.Contour_Granularity = 10;
  fill();
  EXPECT_EQ(menu(Page_Profiles, 1108), "-None-");
  EXPECT_EQ(state(Page_Profiles, 1109), FieldState::Disabled);
  EXPECT_EQ(state(Page_Profiles, 1209), FieldState::Enabled);
  EXPECT_EQ(menu(Page_Profiles, 1217), "custom6");
  EXPECT_EQ(state(Page_Profiles, 1199), FieldState::Disabled);  // match ticked: marker button off
  EXPECT_EQ(S.Prefs.Contour_Levels, 50);
  // The count is corrected in the edit copy; the preferences get it on Apply.
  EXPECT_EQ(Preferences_Edit_Copy.Contour_Granularity, 8);
  EXPECT_EQ(S.Prefs.Contour_Granularity, 10);
  int entry = 0;
  menu(Page_Contour, 1442, &entry);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(swatch(Page_Contour, 1444 + 7), rgb(3, 222, 222));
  for (int i = 8; i < 20; ++i) EXPECT_EQ(swatch(Page_Contour, 1444 + i), rgb(192, 192, 192)) << i;
  EXPECT_EQ(state(Page_Contour, 1471), FieldState::Enabled);
  EXPECT_EQ(state(Page_Contour, 1472), FieldState::Disabled);
  EXPECT_EQ(state(Page_Contour, 1483), FieldState::Disabled);
  EXPECT_EQ(state(Page_Graph2D, 1098), FieldState::Disabled);
  EXPECT_EQ(swatch(Page_Graph2D, 1057), rgb(150, 200, 150));
  EXPECT_EQ(menu(Page_Graph2D, 1091), "Cent/Rot+");
  Apply_Preference_Dialog(S);
  EXPECT_EQ(S.Prefs.Contour_Granularity, 8);
  wkit::WDialogUnload(Pref_Dialog);
  S.Prefs.Contour_Levels = 2;
  fill();
  EXPECT_EQ(S.Prefs.Contour_Levels, 3);
}

// The start leaves the CIF and PostScript viewers blank; the editor and the
// PDF reader are the platform's.
TEST_F(PlotPrefDialog, ViewersStartBlank) {
  fill();
  auto text = [](int field) {
    wkit::WDialogSelect(Page_Environment);
    std::string t;
    wkit::WDialogGetString(field, t);
    wkit::WDialogSelect(Pref_Dialog);
    return text::rtrim(t);
  };
  EXPECT_EQ(text(Environment_Page::Cif_Viewer), "");
  EXPECT_EQ(text(Environment_Page::Ps_Viewer), "");
  EXPECT_EQ(text(Environment_Page::Text_Editor), text::rtrim(S.Config.Text_Editor));
  EXPECT_FALSE(text::rtrim(S.Config.Text_Editor).empty());
}

TEST_F(PlotPrefDialog, ProfileResultTabNamesTheFileAndItsRow) {
  for (int i = 0; i < 14; ++i) {
    Diffraction_Pattern p;
    p.npts = 2, p.x = {1, 2}, p.y = {1, 1};
    PRF_Reflections r;
    r.Kind = i == 13 ? "MONO" : "DATA";
    r.File_Name = "run" + std::to_string(i + 1) + ".prf";
    ASSERT_TRUE(Append_Profile(S, p, r));
  }
  S.ProfilePRFactive = 14;
  S.ProfilePRFloaded = true;
  fill();
  wkit::WDialogSelect(Page_PRF);
  std::string name, row;
  wkit::WDialogGetString(1241, name);
  wkit::WDialogGetString(1240, row);
  EXPECT_EQ(name, "run14.prf");
  EXPECT_EQ(row, "    2");
  for (int id : {1243, 1242, 1249, 1248}) EXPECT_EQ(wkit::dialog_field_state(id), FieldState::Disabled) << id;
  S.Plot_Mode = "multi";
  EXPECT_EQ(Preference_Start_Page(S), Page_PRF);
  S.ProfilePRFloaded = false;
  EXPECT_EQ(Preference_Start_Page(S), Page_Graph2D);
  S.Plot_Mode = "graph3d";
  EXPECT_EQ(Preference_Start_Page(S), Page_Graph3D);
  S.Plot_Mode = "none";
  EXPECT_EQ(Preference_Start_Page(S), Page_Environment);
  S.QuickView_Open = true;
  EXPECT_EQ(Preference_Start_Page(S), Page_QuickView);
}

// The dialog opens on the tab of the plot mode; in the contour and 3-D modes
// the tabs "Profiles Data" and "Profile PRF" cannot be chosen.
TEST_F(PlotPrefDialog, OpeningTabAndTheProfileTabsOfTheSeriesModes) {
  const struct {
    const char* mode;
    int page;
    bool profiles;
  } cases[] = {{"multi", Page_Graph2D, true},          {"graph3d", Page_Graph3D, false},
               {"graph3dsurf", Page_Surface, false},   {"graph2dcontour_log", Page_Contour, false},
               {"calculation", Page_Environment, true}};
  for (const auto& c : cases) {
    S.Plot_Mode = c.mode;
    int shown = 0;
    wkit::set_script_probe([&](const std::string&) {
      wkit::WDialogSelect(Pref_Dialog);
      wkit::WDialogGetTab(Pref_Tabs, shown);
    });
    script("probe tab\nfield 1075 115 116\nbutton 2 115\n");
    Preferences_Dialog(S);
    wkit::set_script_probe({});
    EXPECT_EQ(shown, c.page) << c.mode;
    EXPECT_EQ(!wkit::script_failed(), c.profiles) << c.mode << " " << wkit::script_failure();
    wkit::end_script();
    wkit::WDialogUnload(Pref_Dialog);
  }
}

TEST_F(PlotPrefDialog, RowAllChoicesAndPalette) {
  fill();
  change(Page_Profiles, 1189, 5);  // "Dashed"
  for (const auto& st : Preferences_Edit_Copy.Profile_Styles) EXPECT_EQ(st.LineStyle, 2);
  EXPECT_EQ(menu(Page_Profiles, 1189), "------");
  EXPECT_EQ(menu(Page_Profiles, 1180), "Dashed");
  change(Page_Profiles, 1189, 2);  // "-None-"
  EXPECT_EQ(state(Page_Profiles, 1109), FieldState::Disabled);
  EXPECT_EQ(state(Page_Profiles, 1181), FieldState::Disabled);
  EXPECT_EQ(state(Page_Profiles, 1190), FieldState::Disabled);
  change(Page_Profiles, 1193, 4);  // "custom1" for every row
  EXPECT_EQ(Preferences_Edit_Copy.Profile_Styles[11].MarkerType, 3);
  change(Page_Contour, 1442, 3);  // 12 custom colours
  Preference_Button(S, 1506);
  EXPECT_EQ(Preferences_Edit_Copy.Contour_Colours[8], rgb(0, 0, 255));
  EXPECT_EQ(Preferences_Edit_Copy.Contour_Colours[11], rgb(255, 0, 0));
  EXPECT_EQ(Preferences_Edit_Copy.Contour_Colours[12], S.Prefs.Contour_Colours[12]);
  EXPECT_EQ(swatch(Page_Contour, 1444 + 11), rgb(255, 0, 0));
  EXPECT_EQ(swatch(Page_Contour, 1444 + 12), rgb(192, 192, 192));
  // Nothing of it reaches the preferences before Apply.
  EXPECT_EQ(S.Prefs.Profile_Styles[0].LineStyle, 0);
  Preference_Button(S, 1);
  EXPECT_EQ(S.Prefs.Profile_Styles[5].LineStyle, -1);
  EXPECT_EQ(S.Prefs.Profile_Styles[5].MarkerType, 3);
  EXPECT_EQ(S.Prefs.Contour_Granularity, 12);
  EXPECT_EQ(S.Prefs.Contour_Colours[8], rgb(0, 0, 255));
}

TEST_F(PlotPrefDialog, ColourButtonsFollowTheMatchRules) {
  fill();
  // Row 3: its line colour takes its marker along; "Same color" for the
  // markers leaves it, and the rows without the flag take row 1's marker.
  change(Page_Profiles, 1117, 0, true);  // row 2 unmatched
  script("selector 4660\nselector 1193046\nselector 255\n");
  Preference_Button(S, 1195);  // row 3 line colour
  const auto& E = Preferences_Edit_Copy.Profile_Styles;
  EXPECT_EQ(E[2].LineColour, 4660);
  EXPECT_EQ(E[2].MarkerColour, 4660);
  EXPECT_EQ(swatch(Page_Profiles, 1119), 4660);
  Preference_Button(S, 1192);  // same marker colour 1193046
  EXPECT_EQ(E[0].MarkerColour, 1193046);
  EXPECT_EQ(E[1].MarkerColour, 1193046);
  EXPECT_EQ(E[2].MarkerColour, 4660);
  // The frame foreground cancelled with the match box ticked: the excluded
  // regions still take the foreground colour.
  Preferences_Edit_Copy.ExclRegion_Colour = 7;
  Preference_Button(S, 1060);  // answers 255
  EXPECT_EQ(Preferences_Edit_Copy.G2D_ForeColour, 255);
  EXPECT_EQ(Preferences_Edit_Copy.ExclRegion_Colour, 255);
  script("selector\n");
  Preferences_Edit_Copy.ExclRegion_Colour = 7;
  Preference_Button(S, 1060);
  EXPECT_EQ(Preferences_Edit_Copy.ExclRegion_Colour, 255);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// A preferences file that cannot be written: the bare text of the box, for
// either save.
TEST_F(PlotPrefDialog, SaveThatCannotWriteShowsTheBareText) {
  fs::remove_all(dir / "home/.qmx");
  fs::create_directories(dir / "home");
  std::ofstream(dir / "home/.qmx") << "a file where the folder should be\n";
  script("button 1076 115\nbox 1\nbutton 1321 115\nbox 1\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_GE(S.Shown_Boxes.size(), 2u);
  EXPECT_EQ(S.Shown_Boxes[S.Shown_Boxes.size() - 2], "Trouble saving preferences! Check file!");
  EXPECT_EQ(S.Shown_Boxes.back(), "Trouble saving preferences! Check file!");
  fs::remove(dir / "home/.qmx");
}

TEST_F(PlotPrefDialog, ExitLosesEditsAndSavesKeepTheAppliedValues) {
  const Plot_Preferences before = S.Prefs;
  // Change a colour, save, exit: the file and the preferences hold the old one.
  script("field 1075 115 111\nbutton 1059 111\nselector 255\nbutton 1076 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(S.Prefs == before);
  Plot_State T = S;
  int status = -1;
  std::string message;
  Read_Preferences_File(T, (dir / "home/.qmx/cdmxp050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_EQ(T.Prefs.G2D_BackColour, before.G2D_BackColour);
  // Apply, then the local save (under ~/.qmx here) holds the new one.
  script("field 1075 115 118\nfield 1234 118 chromium --new-window\nfield 1235 118 1\nbutton 1059 111\nselector 255\n"
         "field 1301 111 A title longer than fifty characters is cut to fifty of them\n"
         "button 1 115\nbutton 1321 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(S.Prefs.G2D_BackColour, 255);
  EXPECT_EQ(S.Config.Browser_Path, "chromium --new-window");
  EXPECT_TRUE(S.Prefs.Env_AlwaysSaveContext);
  EXPECT_EQ(S.Prefs.G2D_TitleSingle, "A title longer than fifty characters is cut to fif");
  Read_Preferences_File(T, (dir / "home/.qmx/cdmxp050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_TRUE(T.Prefs == S.Prefs);
}

// Apply takes the whole x range of the profiles again, cut at the sides by
// excluded regions once "Ignore exclude region at sides" is ticked.
TEST_F(PlotPrefDialog, ApplyShowsTheWholeXRangeTrimmedBySideRegions) {
  Diffraction_Pattern p;
  for (int i = 0; i <= 90; ++i) p.x.push_back(10.0f + static_cast<float>(i));
  p.npts = static_cast<int>(p.x.size());
  p.y.assign(p.x.size(), 5.0f);
  p.x_min = 10, p.x_max = 100, p.y_min = p.y_max = 5;
  PRF_Reflections r;
  r.Num_Excluded = 2, r.Excluded_Low[0] = 0, r.Excluded_High[0] = 15, r.Excluded_Low[1] = 90, r.Excluded_High[1] = 120;
  ASSERT_TRUE(Append_Profile(S, p, r));
  S.Plot_Mode = "single";
  S.set_shown_view({30, 40, 0, 10});
  script("button 1 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 10);
  EXPECT_FLOAT_EQ(S.Plot_Xmax, 100);
  S.set_shown_view({30, 40, 0, 10});
  script("field 1395 117 1\nbutton 1 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(S.Prefs.ExclRegion_IgnoreSides);
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 15);
  EXPECT_FLOAT_EQ(S.Plot_Xmax, 90);
  EXPECT_FLOAT_EQ(S.Data.x_min, 15);
  EXPECT_FLOAT_EQ(S.Data.x_max, 90);
}

// A program chosen with its Select button is kept without Apply.
TEST_F(PlotPrefDialog, ChosenProgramIsKeptWithoutApply) {
  std::ofstream(dir / "myeditor") << "#!/bin/sh\n";
  const std::string editor = (dir / "myeditor").string();
  script("field 1075 115 118\nfield 1236 118 0\nbutton 1238 118\nselector " + editor + "\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(text::strip(S.Prefs.Env_TextEditor), editor);
  EXPECT_EQ(S.Config.Text_Editor, editor);
}

// Apply takes the suite directory as typed, one that does not exist (yet)
// or a blank one included.
TEST_F(PlotPrefDialog, ApplyTakesTheSuiteDirectoryAsTyped) {
  fs::create_directories(dir / "suite");
  S.Config.Suite_Directory = S.Prefs.Env_SuitePath = (dir / "suite").string();
  for (const std::string& typed : {(dir / "not_yet").string(), std::string()}) {
    script("field 1075 115 118\nfield 1232 118 " + typed + "\nbutton 1 115\nbutton 2 115\n");
    Preferences_Dialog(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(S.Config.Suite_Directory, typed);
    EXPECT_EQ(text::strip(S.Prefs.Env_SuitePath), typed);
  }
}

// A close request of any window ends the dialog; what was not applied is lost.
TEST_F(PlotPrefDialog, CloseRequestOfAnyWindowEndsTheDialog) {
  const Plot_Preferences before = S.Prefs;
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 10, 10, 300, 200, "Child");
  ASSERT_GT(child, 0);
  for (int window : {0, child}) {
    script("field 1075 115 116\nfield 1189 116 5\nclose " + std::to_string(window) + "\nbutton 1 115\nbutton 2 115\n");
    Preferences_Dialog(S);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_TRUE(S.Prefs == before) << "close of window " << window;
  }
  wkit::WindowCloseChild(child);
  script("");
}

TEST_F(PlotPrefDialog, FieldChangesActAfterADialogThatSwitchedThemOff) {
  // Offset/Align, Scaling, Playing and HKL Gen switch field-changed messages
  // off when they close; the dialog takes its own back, then leaves them so.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  script("field 1075 115 116\nfield 1189 116 5\nbutton 1 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  for (const auto& row : S.Prefs.Profile_Styles) EXPECT_EQ(row.LineStyle, 2);
  EXPECT_FALSE(wkit::message_enabled(wkit::MessageKind::FieldChanged));
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
}

// The generic-graphics window opens the dialog over itself; the main
// window's command over the main window.
TEST_F(PlotPrefDialog, DialogStaysOverTheWindowThatOpenedIt) {
  Init_Generic_Graphics();
  Generic().Gen_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 500, 400, "generic");
  ASSERT_GE(Generic().Gen_Window, 0);
  int owner = -2;
  wkit::set_script_probe([&](const std::string&) { owner = wkit::dialog_owner_window(Pref_Dialog); });
  script("probe owner\nbutton 2 115\n");
  int finish = 0;
  Generic_Graphics_Command(S, Cmd_Generic_Preferences, finish);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(owner, Generic().Gen_Window);
  wkit::end_script();
  owner = -2;
  script("probe owner\nbutton 2 115\n");
  Ihand_WinRoot(S, [] {
    wkit::Message m;
    m.kind = wkit::MessageKind::Command;
    m.value1 = Cmd_Preferences;
    return m;
  }());
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(owner, -1);
  wkit::set_script_probe({});
  wkit::WindowCloseChild(Generic().Gen_Window);
  Generic().Gen_Window = -1;
}

TEST_F(PlotPrefDialog, LoadLocalPreferences) {
  // No file: a box, and nothing changes.
  const Plot_Preferences before = S.Prefs;
  script("button 1393 115\nbox 1 ERROR: Local preferences file not found\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(S.Prefs == before);
  // The folder looked in is kept, file or no file.
  EXPECT_EQ(S.Config.Preferences_Directory, platform::current_directory());
  // A good file is taken whole; a damaged one gives the defaults.
  Plot_State other = S;
  other.Prefs.QV_BackColour = 4242;
  platform::replace_file((dir / "cdmxp050.set").string(), Preferences_File_Text(other));
  script("button 1393 115\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_EQ(S.Prefs.QV_BackColour, 4242);
  std::string text = Preferences_File_Text(other);
  text.resize(text.find("<-- Graph 3D"));
  platform::replace_file((dir / "cdmxp050.set").string(), text);
  script("button 1393 115\nbox 1 Error reading graphic 3D preferences values\nbutton 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(S.Prefs.QV_BackColour, before.QV_BackColour);
}

// ---- The default mouse behaviour's searches and the clipboard
TEST(PlotMouse, SpectralLinePositions) {
  EXPECT_NEAR(TwoTheta_At_Wavelength(30, 1.5406f, 1.5444f),
              2 * std::asin(1.5444 / 1.5406 * std::sin(15 * M_PI / 180)) * 180 / M_PI, 1e-4);
  EXPECT_NEAR(TwoTheta_At_Wavelength(30, 1.5406f, 1.5444f), 30.08, 0.01);
  EXPECT_FLOAT_EQ(TwoTheta_At_Wavelength(170, 1.0f, 2.0f), 180.0f);  // beyond 1: 90 degrees
}

TEST_F(PlotPrefDialog, ReflectionsUnderThePointerAndTheClipboard) {
  Diffraction_Pattern p;
  p.npts = 3, p.x = {10, 20, 30}, p.y = {100, 200, 50}, p.y_calc = p.y, p.y_min = 0, p.y_max = 200;
  p.x_min = 10, p.x_max = 30;
  PRF_Reflections r;
  r.Kind = "PRF", r.File_Name = "a.prf", r.Num_Phases = 1, r.Num_Reflections = 32;
  for (int j = 0; j < 32; ++j) {
    r.ref_pos.push_back(j < 30 ? 20.0f + 0.001f * j : 25.0f);
    r.Refl_Phase.push_back(1), r.hkl_code.push_back(1);
    r.ref_label.push_back("(" + std::to_string(j + 1) + " 0 0)   ");
  }
  ASSERT_TRUE(Append_Profile(S, p, r));
  Diffraction_Pattern q = p;
  q.y = {100, 190, 50};
  ASSERT_TRUE(Append_Profile(S, q, {}));
  S.ProfilePRFactive = 1, S.ProfilePRFloaded = true, S.Plot_Mode = "multi";
  S.set_shown_view({10, 30, -50, 200});
  Set_Tick_Band(S, 0, 200, 1);  // the one row from -17 to -10
  // Inside the drawn tick row only; 28 at most, in order.
  for (float y : {100.0f, -5.0f, -9.5f, -17.5f, -30.0f}) EXPECT_TRUE(Search_PRF_Refl(S, 20, y).empty()) << y;
  EXPECT_EQ(Search_PRF_Refl(S, 20, -10).size(), 28u);
  EXPECT_EQ(Search_PRF_Refl(S, 20, -17).size(), 28u);
  const auto found = Search_PRF_Refl(S, 20, -12);
  ASSERT_EQ(found.size(), 28u);
  EXPECT_EQ(found.front(), 1);
  EXPECT_EQ(found.back(), 28);
  EXPECT_EQ(Search_PRF_Refl(S, 25.3f, -12), std::vector<int>({31, 32}));
  int pointed = 0;
  // The point is the one that Locate_R gives: the second for x = 25.
  Search_Pointed_Pattern(S, 25, 195, pointed);  // equally near both: the first
  EXPECT_EQ(pointed, 1);
  Search_Pointed_Pattern(S, 25, 150, pointed);
  EXPECT_EQ(pointed, 2);
  pointed = 7;
  Search_Pointed_Pattern(S, 40, 150, pointed);
  EXPECT_EQ(pointed, 7);
  const std::string t = Clipboard_Listing(S, {12, 13}, "earlier");
  EXPECT_EQ(t, "   2)    20.0120(13 0 0)\r\n   1)    20.0110(12 0 0)\r\n---------\r\nearlier");
  // A click among the ticks with the live mode on opens the clipboard.
  S.Prefs.PRF_Refl.LiveMode = true;
  float gx = 0, gy = 0;
  for (gx = 0; gx < 1200; gx += 1) {
    float x = 0, y = 0;
    Pointer_To_Plot(S, gx, 0, x, y);
    if (x >= 25.3f) break;
  }
  for (gy = 0; gy < 800; gy += 1) {
    float x = 0, y = 0;
    Pointer_To_Plot(S, 0, gy, x, y);
    if (y >= -12) break;
  }
  wkit::Message m;
  m.kind = wkit::MessageKind::MouseMove, m.x = gx, m.y = gy;
  Mouse_Default_Extras(S, m);
  EXPECT_EQ(Labelled_PRF_Reflections(), std::vector<int>({31, 32}));
  // With the spectral lines on and no button held the labels still follow.
  Spectral::Spectral_Lines_On = true;
  wkit::Message away = m;
  away.x = 5, away.y = 5;
  Mouse_Default_Extras(S, away);
  EXPECT_TRUE(Labelled_PRF_Reflections().empty());
  Mouse_Default_Extras(S, m);
  EXPECT_EQ(Labelled_PRF_Reflections(), std::vector<int>({31, 32}));
  // The markers are drawn over the plot with its labels, which stay after the release.
  auto label_pixels = [] {
    int n = 0;
    for (int px = 0; px < wkit::window_width(0); px += 2)
      for (int py = 0; py < wkit::window_height(0); py += 2) n += wkit::picture_pixel(0, px, py) == 0xDCDCDC;
    return n;
  };
  const int with_labels = label_pixels();
  ASSERT_GT(with_labels, 0);
  wkit::Message press = m;
  press.kind = wkit::MessageKind::ButtonDown, press.value1 = 1;
  EXPECT_TRUE(Mouse_Default_Extras(S, press));
  EXPECT_GT(label_pixels(), 0);
  press.kind = wkit::MessageKind::ButtonUp;
  EXPECT_TRUE(Mouse_Default_Extras(S, press));
  EXPECT_EQ(label_pixels(), with_labels);
  Spectral::Spectral_Lines_On = false;
  // So is the rubber rectangle of a drag.
  press.kind = wkit::MessageKind::ButtonDown;
  Ihand_WinRoot(S, press);
  wkit::Message drag = m;
  drag.y = gy + 100;
  Ihand_WinRoot(S, drag);
  EXPECT_TRUE(S.Zoom_Active && S.Zoom_Drawn);
  EXPECT_GT(label_pixels(), 0);
  S.Zoom_Active = S.Zoom_Drawn = false;
  S.Zoom_Active = true, S.Zoom_Anchor[0] = gx, S.Zoom_Anchor[1] = gy;
  m.kind = wkit::MessageKind::ButtonUp, m.value1 = 1;
  EXPECT_TRUE(Mouse_Default_Extras(S, m));  // multi: the pointed pattern too
  ASSERT_TRUE(wkit::WDialogSelect(128));
  std::string clip;
  wkit::WDialogGetString(1264, clip);
  EXPECT_NE(clip.find("   1)    25.0000(31 0 0)"), std::string::npos) << clip;
  wkit::Message b;
  b.kind = wkit::MessageKind::PushButton, b.value1 = 1266, b.value2 = 128;
  Ihand_ClipBoard(S, b);
  wkit::WDialogGetString(1264, clip);
  EXPECT_EQ(text::strip(clip), "");
  b.value1 = 1267;
  Ihand_ClipBoard(S, b);
  EXPECT_FALSE(wkit::WDialogSelect(128));
  // The listing on its own: a count below 1 opens nothing; the first n of
  // the list go on top.
  Reflections_To_Clipboard(S, 0, {12, 13});
  EXPECT_FALSE(wkit::WDialogSelect(128));
  Reflections_To_Clipboard(S, 1, {12, 13});
  ASSERT_TRUE(wkit::WDialogSelect(128));
  wkit::WDialogGetString(1264, clip);
  // (the field shows the line breaks as newlines)
  EXPECT_EQ(clip, "   1)    20.0110(12 0 0)\n---------\n");
  Reflections_To_Clipboard(S, 2, {13, 12});
  wkit::WDialogGetString(1264, clip);
  EXPECT_EQ(clip, "   2)    20.0110(12 0 0)\n   1)    20.0120(13 0 0)\n---------\n"
                  "   1)    20.0110(12 0 0)\n---------\n");
  Ihand_ClipBoard(S, b);
  EXPECT_FALSE(wkit::WDialogSelect(128));
  // The reflections not shown: no search, the click copies nothing.
  S.Ops.PRF_ShowRefl = false;
  S.Zoom_Active = true;
  Mouse_Default_Extras(S, m);
  EXPECT_FALSE(wkit::WDialogSelect(128));
  S.Ops.PRF_ShowRefl = true;
  // A click copies what the last search found before the press, also when
  // the button comes up outside the tick rows at the same x.
  b.value1 = 1267;
  Ihand_ClipBoard(S, b);
  wkit::Message out = m;
  out.y = 790;
  S.Zoom_Active = true;
  Mouse_Default_Extras(S, out);
  ASSERT_TRUE(wkit::WDialogSelect(128));
  wkit::WDialogGetString(1264, clip);
  EXPECT_NE(clip.find("   2)    25.0000(32 0 0)"), std::string::npos) << clip;
  Ihand_ClipBoard(S, b);
  // Through the main window: a click with the live reflections leaves the
  // picture as it is; without them the plot is drawn again.
  auto red_corner = [&] {
    double px = 0, py = 0;
    wkit::units_to_pixels(0, 10, 10, px, py);
    return wkit::picture_pixel(0, static_cast<int>(px), static_cast<int>(py)) == 0x0000FF;
  };
  for (bool live_mode : {true, false}) {
    S.Prefs.PRF_Refl.LiveMode = live_mode;
    Plot_Refresh(S);
    wkit::WindowSelect(0);
    wkit::IGrUnits(0, 0, 1200, 800);
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(255);
    wkit::IGrRectangle(0, 0, 30, 30);
    ASSERT_TRUE(red_corner());
    S.Zoom_Active = true;
    Ihand_WinRoot(S, m);
    EXPECT_EQ(red_corner(), live_mode) << live_mode;
    EXPECT_FALSE(S.Zoom_Active);
    if (live_mode) Ihand_ClipBoard(S, b);
  }
  S.Prefs.PRF_Refl.LiveMode = true;
  // In calculation mode a click outside the plot's read-out does nothing.
  S.Plot_Mode = "calculation";
  Plot_Refresh(S);
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(255);
  wkit::IGrRectangle(0, 0, 30, 30);
  S.Readout_Valid = false, S.Zoom_Active = true, S.Zoom_Drawn = false;
  Ihand_WinRoot(S, m);
  EXPECT_TRUE(red_corner());
  EXPECT_FALSE(S.Zoom_Active);
  S.Plot_Mode = "multi";
  // Open again, then gone with the profile list.
  S.Zoom_Active = true;
  Mouse_Default_Extras(S, m);
  ASSERT_TRUE(wkit::WDialogSelect(128));
  Clear_All_Profiles(S);
  EXPECT_FALSE(wkit::WDialogSelect(128));
}

// The marks of HKL Gen under the pointer: within 1 % of the view and below
// the top of the mark; clearing the profiles takes them and the dialog, and
// shows the calculated curve, difference and ticks again.
TEST_F(PlotPrefDialog, GeneratedReflectionsUnderThePointer) {
  S.set_shown_view({10, 30, 0, 100});
  S.Ops.HklGen_List = {{20, 50, " 1 0 0"}, {20.1f, 30, " 0 1 0"}, {25, 80, " 1 1 0"}};
  EXPECT_EQ(Search_HKLGen_Refl(S, 20.05f, 40), std::vector<int>{1});
  EXPECT_EQ(Search_HKLGen_Refl(S, 20.05f, 20), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Search_HKLGen_Refl(S, 22, 20).empty());
  EXPECT_TRUE(Search_HKLGen_Refl(S, 20.05f, 120).empty());  // above the view
  S.Ops.PRF_ShowYcal = S.Ops.PRF_ShowDiff = S.Ops.PRF_ShowRefl = false;
  S.Ops.Hkl_Open = true;
  Clear_All_Profiles(S);
  EXPECT_TRUE(S.Ops.HklGen_List.empty());
  EXPECT_FALSE(S.Ops.Hkl_Open);
  EXPECT_TRUE(S.Ops.PRF_ShowYcal && S.Ops.PRF_ShowDiff && S.Ops.PRF_ShowRefl);
}

TEST_F(PlotPrefDialog, CopyOfProfileOneAndTheSpectralLines) {
  Diffraction_Pattern p;
  p.npts = 3, p.x = {10, 20, 30}, p.y = {1, 2, 3}, p.y_min = 1, p.y_max = 3, p.x_min = 10, p.x_max = 30;
  p.wavelengths = {1.5406f, 1.5444f, 0.5f, 1.3922f, 0};
  PRF_Reflections r;
  r.Kind = "DATA", r.File_Name = "first.xy";
  ASSERT_TRUE(Append_Profile(S, p, r));
  r.File_Name = "second.xy";
  ASSERT_TRUE(Append_Profile(S, p, r));
  ASSERT_TRUE(Root_Command(S, 40102));
  ASSERT_EQ(S.nperfiles, 3);
  EXPECT_EQ(S.ProfilePat[2].title, "Copy of first.xy");
  EXPECT_EQ(S.ProfilePRF[2].File_Name, "<copy>");
  EXPECT_EQ(S.ProfilePRF[2].Kind, "COPY");
  EXPECT_EQ(S.ProfilePat[2].y, S.ProfilePat[0].y);
  // The name without its trailing blanks: leading blanks stay.
  S.ProfilePRF[0].File_Name = " lead.xy   ";
  ASSERT_TRUE(Root_Command(S, 40102));
  EXPECT_EQ(S.ProfilePat[3].title, "Copy of  lead.xy");
  // With the lines on, the left button shows markers: no zoom, no click.
  ASSERT_TRUE(Root_Command(S, 40220));
  ASSERT_TRUE(Root_Command(S, 40217));
  EXPECT_EQ(wkit::WMenuGetState(40217, wkit::MenuState::Checked), 1);
  EXPECT_EQ(wkit::WMenuGetState(40215, wkit::MenuState::Checked), 1);  // the popup "Spectral lines"
  wkit::Message m;
  m.kind = wkit::MessageKind::ButtonDown, m.value1 = 1, m.x = 600, m.y = 400;
  EXPECT_TRUE(Mouse_Default_Extras(S, m));
  m.kind = wkit::MessageKind::ButtonUp;
  EXPECT_TRUE(Mouse_Default_Extras(S, m));
  ASSERT_TRUE(Root_Command(S, 40221));
  EXPECT_EQ(wkit::WMenuGetState(40217, wkit::MenuState::Checked), 0);
  EXPECT_EQ(wkit::WMenuGetState(40216, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(40215, wkit::MenuState::Checked), 0);
  m.kind = wkit::MessageKind::ButtonDown;
  EXPECT_FALSE(Mouse_Default_Extras(S, m));
}

// ---- Numbered runs
TEST(PlotNumors, NamesRangesAndTheRetrievalCommandLine) {
  EXPECT_EQ(Numor_File_Name(12, false), "000012");
  EXPECT_EQ(Numor_File_Name(123456, true), "123456.Z");
  EXPECT_EQ(Numor_Of_Name("000107.Z"), 107);
  EXPECT_EQ(Numor_Of_Name("notes.txt"), 0);
  EXPECT_EQ(Numor_Of_Name("000000"), 0);
  const fs::path d = fs::temp_directory_path() / ("plotnum_" + std::to_string(::getpid()));
  fs::create_directories(d);
  for (const char* n : {"000100", "000107", "notes.txt"}) std::ofstream(d / n) << "x\n";
  int first = 0, last = 0;
  ASSERT_TRUE(Numor_Range_Of_Folder(d.string(), first, last));
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 107);
  std::ofstream(d / "000120.dat") << "x\n";  // any entry, by its first six characters
  ASSERT_TRUE(Numor_Range_Of_Folder(d.string(), first, last));
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 120);
  fs::remove_all(d);
  struct Case {
    float monitor;
    int mode;
    std::string tail;
  } cases[] = {{99, 1, " -fmt 1"},
               {100, 1, " -nor 100.00 -fmt 1"},
               {10000, 3, " -nor 10000.00 -fmt 1 -add "},
               {10000, 2, " -nor 10000.00 -fmt 1 -add N 5"},
               {10000, 4, " -nor 10000.00 -fmt 1 -add T 0.500"}};
  for (const auto& c : cases) {
    Yelbrick_Options o;
    o.Instrument = "PL2", o.Data_Directory = " /data/run 1 ", o.First = 12, o.Last = 14;
    o.Monitor = c.monitor, o.Adding_Mode = c.mode, o.Block = 5;
    EXPECT_EQ(Yelbrick_Command_Line(o), "-ins PL2 -dir \" /data/run 1\" -num 12      14" + c.tail);
  }
  Yelbrick_Options o;
  o.Instrument = "PL1", o.XY_Sigma = false, o.With_Code = true, o.Code = " Fe ", o.With_Temperature = true;
  EXPECT_EQ(Yelbrick_Command_Line(o), "-ins PL1 -dir \"\" -num 0       0 -nor 10000.00 -fmt 2 -cod \" Fe\" -lab T");
}

TEST_F(PlotPrefDialog, RunsLoadedAsTheProfileList) {
  const std::string fixture = std::string(TELK_SOURCE_DIR) + "/lib/io/instrument_data/tests/data/pl2_a.num";
  for (int n : {12, 13, 14}) fs::copy_file(fixture, dir / Numor_File_Name(n, false));
  Diffraction_Pattern old;
  old.npts = 1;
  Append_Profile(S, old, {});
  Load_Numors(S, "PL2", dir.string(), {12, 13, 14}, {false, false, false}, true);
  ASSERT_EQ(S.nperfiles, 3) << (S.Shown_Boxes.empty() ? "" : S.Shown_Boxes.back());
  EXPECT_EQ(S.ProfilePRF[0].File_Name, "000012");
  EXPECT_EQ(S.ProfilePRF[2].Kind, "DATA");
  EXPECT_GT(S.ProfilePat[1].npts, 1);
  EXPECT_EQ(S.Config.Recent_Files[0], (dir / "000014").string());
  // A missing run ends the loading with the reader's message; the runs
  // before it stay.
  script("box 1 000015\n");
  Load_Numors(S, "PL2", dir.string(), {12, 15}, {false, false}, false);
  EXPECT_EQ(S.nperfiles, 1);
  EXPECT_EQ(S.ProfilePRF[0].File_Name, (dir / "000012").string());
  EXPECT_EQ(S.Shown_Boxes.back(), text::rtrim(TELK_Instrument_Data::Err_Instrument_Data_Mess));  // the reader's own text
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // A compressed run is decoded into the scratch folder, read, and its copy
  // removed; the user's file stays.
  ASSERT_TRUE(platform::run_program({"gzip", "-c", fixture}, (dir / "000016.Z").string()).ok);
  const auto size = fs::file_size(dir / "000016.Z");
  Load_Numors(S, "PL2", dir.string(), {16}, {true}, true);
  ASSERT_EQ(S.nperfiles, 1);
  EXPECT_EQ(S.ProfilePRF[0].File_Name, "000016");
  EXPECT_GT(S.ProfilePat[0].npts, 1);
  EXPECT_FALSE(fs::exists(TELK_Instrument_Data::Scratch_Dir + "000016"));
  EXPECT_EQ(fs::file_size(dir / "000016.Z"), size);
}


// The runs opened by the numor command are in the File menu's recent files
// at once.
TEST_F(PlotPrefDialog, OpenedRunsShowInTheRecentFilesMenu) {
  const std::string fixture = std::string(TELK_SOURCE_DIR) + "/lib/io/instrument_data/tests/data/pl2_a.num";
  fs::copy_file(fixture, dir / Numor_File_Name(12, false));
  Update_Recent_Files_Menu(S);
  ASSERT_EQ(wkit::menu_string(Cmd_Recent1), "1. <Empty>");
  script("field 1664 182 2\nfield 1659 182 " + dir.string() + "\nfield 1661 182 12\nfield 1662 182 12\nbutton 1 182\n");
  ASSERT_TRUE(Root_Command(S, Cmd_Open_Instrument_Numors));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 1) << (S.Shown_Boxes.empty() ? "" : S.Shown_Boxes.back());
  EXPECT_TRUE(S.Config.Recent_Files[0].ends_with("000012")) << S.Config.Recent_Files[0];
  // The whole 200-character entry, trailing blanks and all.
  EXPECT_EQ(wkit::menu_string(Cmd_Recent1), "1. " + text::fit(S.Config.Recent_Files[0], 200));
  // A blank entry is no free place: its blanks, enabled.
  S.Config.Recent_Files[1] = "";
  Update_Recent_Files_Menu(S);
  EXPECT_EQ(wkit::menu_string(Cmd_Recent2), "2. " + std::string(200, ' '));
}

// The powder dialog's instrument serves its own command only: picked run
// files still ask the instrument chooser.
TEST_F(PlotPrefDialog, PickedRunsAskTheInstrumentAfterThePowderDialog) {
  const std::string fixture = std::string(TELK_SOURCE_DIR) + "/lib/io/instrument_data/tests/data/pl2_a.num";
  fs::copy_file(fixture, dir / "000012");
  script("field 1661 182 5\nfield 1662 182 0\nbutton 1 182\nbox 1 No Numors\nselector " + (dir / "000012").string() +
         "\nbutton 2 180\n");
  Open_Instrument_Numors(S);
  EXPECT_EQ(S.nperfiles, 0);
  Open_Numor_File(S);
  EXPECT_EQ(S.nperfiles, 0);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// The powder dialog's code file holds 20 characters and its file name 40:
// the input file of the retrieval program gets them cut.
TEST_F(PlotPrefDialog, RetrievalInputFileTakesTheFieldsAtTheirLengths) {
  const std::string code(25, 'c'), name = std::string(36, 'n') + "_long.inp";
  script("field 1661 182 12\nfield 1662 182 14\nfield 1680 182 1\nfield 1675 182 1\nfield 1676 182 " + code +
         "\nfield 1670 182 " + name + "\nfield 1679 182 " + dir.string() + "\nbutton 1 182\nbox 1 Input File\n");
  Open_Instrument_Numors(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  std::ifstream in(dir / name.substr(0, 40));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find(" -cod \"" + code.substr(0, 20) + "\""), std::string::npos) << line;
}

// The powder dialog offers six instruments; the sixth, whose runs no reader
// takes, still names itself in the retrieval program's input file, and a
// load of its runs says that it has no reader.
TEST_F(PlotPrefDialog, SixthPowderInstrumentGoesToTheRetrievalInputFile) {
  script("field 1664 182 6\nfield 1661 182 12\nfield 1662 182 14\nfield 1680 182 1\nfield 1670 182 six.inp\n"
         "field 1679 182 " + dir.string() + "\nbutton 1 182\nbox 1 Input File\n");
  Open_Instrument_Numors(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  std::ifstream in(dir / "six.inp");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_TRUE(line.starts_with("-ins " + TELK_Instrument_Data::Instrm_Word("PL6") + " ")) << line;
}

// The header listing of runs of an instrument without a header reader:
// every picked run says so, then the (empty) listing is shown.
TEST_F(PlotPrefDialog, HeaderListingOfAnInstrumentWithoutReaderNamesEveryRun) {
  const std::string fixture = std::string(TELK_SOURCE_DIR) + "/lib/io/instrument_data/tests/data/pl2_a.num";
  fs::copy_file(fixture, dir / "000012");
  fs::copy_file(fixture, dir / "000013");
  script("selector " + (dir / "000012").string() + "|" + (dir / "000013").string() +
         "\nfield 1642 180 4\nbutton 1 180\nbox 1 Impossible to read Numor\nbox 1 Impossible to read Numor\nclose 0\n");
  View_Numor_Header(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  int told = 0;
  for (const auto& b : S.Shown_Boxes) told += b.find("Impossible to read Numor of Instrument TA1") != std::string::npos;
  EXPECT_EQ(told, 2);
}

// A run that the powder reader cannot read: the box holds the reader's
// message alone.
TEST_F(PlotPrefDialog, HeaderListingOfAnUnreadableRunShowsTheReadersText) {
  std::ofstream(dir / "000014") << "not a run\n";
  script("selector " + (dir / "000014").string() + "\nbutton 1 180\nbox 1\nclose 0\n");
  View_Numor_Header(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_FALSE(S.Shown_Boxes.empty());
  EXPECT_EQ(S.Shown_Boxes.back(), text::rtrim(TELK_Instrument_Data::Err_Instrument_Data_Mess));
}

}  // namespace

// An exposure while the dialog is up shows the main window's plot picture
// again beside the swatches.
TEST_F(PlotPrefDialog, ExposureRepaintsTheMainWindowFromItsPicture) {
  S.Plot_Mode = "none";
  Draw_Empty_Window(S);
  const wkit::Picture drawn = wkit::shown_picture(0);
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(255);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  ASSERT_NE(wkit::shown_picture(0).pixels, drawn.pixels);
  wkit::Message expose;
  expose.kind = wkit::MessageKind::Expose;
  expose.window = 0;
  wkit::post_message(expose);
  script("button 2 115\n");
  Preferences_Dialog(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::shown_picture(0).pixels, drawn.pixels);
}

// The loop of the shown dialog on its own: a button of the dialog acts, one
// of another window's dialog is dropped, and Exit ends it with the dialog
// still loaded.
TEST_F(PlotPrefDialog, DialogLoopRunsUntilExit) {
  ASSERT_TRUE(wkit::WDialogLoad(115));
  Fill_Preference_Dialog(S);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  fs::remove_all(dir / "home/.qmx");
  fs::create_directories(dir / "home");
  std::ofstream(dir / "home/.qmx") << "a file where the folder should be\n";
  S.Shown_Boxes.clear();
  script("button 1076 115\nbox 1\nbutton 2 115\n");
  Preferences_Dialog_Loop(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(S.Shown_Boxes, std::vector<std::string>{"Trouble saving preferences! Check file!"});
  EXPECT_TRUE(wkit::WDialogSelect(115));
  wkit::WDialogUnload(115);
  fs::remove(dir / "home/.qmx");
}
