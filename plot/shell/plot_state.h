// cardomex-2006, the newer plotting program: its run object (start-up
// configuration, the profile list, plot and mouse modes, view limits) and the
// steps of a run.  The program asks the kit (kits/wkit) for its windows; the
// readers are the library's (lib/io pattern and profile files).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/peak_files/peak_files.h"
#include "lib/io/profile_files/profile_files.h"
#include "plot/readers/plot_pik.h"

namespace wkit {
struct Message;
}

namespace cardomex {

using TELK_Pattern_Files::Diffraction_Pattern;
using TELK_Profile_Files::PRF_Reflections;

inline constexpr int MaxProfiles = 2000;

struct Plot_Program_Config {
  std::string Program_Name = "Cardomex-2006";
  std::string Program_Version = "Version: 0.50";
  std::string Program_Date = "June 2013";
  std::string Description1 = "a Powder Diffraction graphic tool";
  std::string Description2 = "for Windows, Linux and MacOS";
  std::string Preferences_File_Name;
  std::string Recent_Files_File_Name = "cardomex.mlf";
  std::string Platform_Word = "LINU";
  char Path_Separator = '/';
  std::string Start_Directory;
  // the folder a local preferences file was last taken from; on Windows also
  // the one the preferences file is looked for in first (the current one after
  // the directory settings)
  std::string Preferences_Directory;
  std::array<std::string, 5> Recent_Files{"-", "-", "-", "-", "-"};
  std::string Text_Editor = "gedit", File_Explorer = "gnome-open", Browser_Path = "firefox", Pdf_Reader = "acroread";
  std::string Compression = "gzip", Terminal = "xterm", Console_Prefix = "xterm -e";
  std::string Last_Directory, Last_Control_File, Last_Data_File;
  std::string Suite_Directory, Settings_Directory;
  std::vector<std::string> Program_Table{"wzdvk",   "ovrin",  "lumidor", "vesmaran", "gkirenza", "tandimor",
                                         "marbix06", "qorvex", "treor90", "Yelbrick", "ito15"};
  std::string Pdf_Program = "Harvend";
  int Main_Width = 800, Main_Height = 500;
  unsigned Colour1 = 130 + 256 * 200 + 65536 * 130, Colour2 = 255 * 65536;
};

// ---- Preferences (the preferences file, 59 lines in nine sections).
// Colours are red + 256 green + 65536 blue.
struct Profile_Style {
  int LineColour = 0, LineStyle = 0, LineWidth = 1, MarkerColour = 0, MarkerType = 2, MarkerSize = 5;
  bool MatchColour = true;
  bool operator==(const Profile_Style&) const = default;
};
// One of the twelve rows of the profile styles, as the preference dialog calls it.
using Profile_Style_Row = Profile_Style;
struct Text_Style {
  int Colour = 0, Position = 3, Font = 1, Style = 1, Size = 12;
  bool operator==(const Text_Style&) const = default;
};
struct Curve_Style {
  int Colour = 0, LineStyle = 0, LineWidth = 1, MarkerType = 2, MarkerSize = 5;
  bool operator==(const Curve_Style&) const = default;
};
struct Plot_Preferences {
  int MainWin_Width = 800, MainWin_Height = 500;
  int MainWin_BackColour = 130 + 256 * 200 + 65536 * 130, MainWin_ForeColour = 255 * 65536;
  bool MainWin_ExitFlag = true;
  bool Env_AlwaysSaveContext = false, Env_InternalEditor = true;
  std::string Env_SuitePath, Env_TextEditor, Env_WebBrowser, Env_PdfReader, Env_CifViewer, Env_PsViewer,
      Env_Compression, Env_MainProgramExe, Env_ConsolePrefix;
  std::array<Profile_Style, 12> Profile_Styles{};
  std::string G2D_TitleSingle, G2D_TitleMulti;
  int G2D_BackColour = 0, G2D_ForeColour = 0;
  std::array<Text_Style, 3> G2D_Text{};
  Text_Style G2D_Legend{};  // Colour unused
  std::array<Text_Style, 2> G2D_Scale{};  // Position holds the format
  int ExclRegion_Colour = 0;
  bool ExclRegion_Show = true, ExclRegion_MatchFore = true, Ignore_Excluded_At_Sides = false;
  bool AxisY_HideNegative = true;
  Curve_Style PRF_Calc{}, PRF_Diff{};
  int PRF_Refl_Colour = 0, PRF_Refl_Width = 1;
  bool PRF_Refl_LiveMode = false;
  std::string Contour_Title;
  int Contour_BackColour = 0, Contour_ForeColour = 0, Contour_MinZColour = 0, Contour_MaxZColour = 0;
  int Contour_Type = 1, Contour_Granularity = 20, Contour_Levels = 30;
  std::array<int, 20> Contour_Colours{};
  std::string G3D_Title;
  int G3D_BackColour = 0;
  std::string Surf_Title;
  int Surf_BackColour = 0, Surf_LatticeColour = 0, Surf_MinZColour = 0, Surf_MaxZColour = 0, Surf_Type = 1;
  int QV_BackColour = 0, QV_ForeColour = 0, QV_Colour3 = 0;
  bool QV_Flag = true;
  bool operator==(const Plot_Preferences&) const = default;
};

// The lists that the editing tools change by mouse.
struct Detected_Peak {
  float position = 0, height = 0, width = 0;
  float background = 0;  // under the peak: from the search, or from the neighbours of a peak picked by mouse
};
struct Fit_Peak {
  float position = 0, height = 0;
  bool first = false;
  float left_half = 0, half_level = 0, fwhm = 0;
  bool second = false;
};
struct Fit_Range_Points {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool lower_set = false, upper_set = false;
};
inline constexpr int MaxEditPoints = 300;

// The view limits of the 2-D plot, in plot units.
struct View {
  float x_min = 0, x_max = 1, y_min = 0, y_max = 1;
};

// The quick-view window: the readable profile files of one directory.
struct QuickView_State {
  int Window = -1;
  std::string Directory;
  std::string Chosen;  // the folder chosen last, listed or not: where the selector opens
  std::vector<std::string> Names, Temperatures;
  int Position = 0;  // from 1
  int Count() const { return static_cast<int>(Names.size()); }
  Diffraction_Pattern Pattern;  // the file on show
  PRF_Reflections Reflections;
  View Home, Shown;  // the file's full extent; the limits last drawn
  View Viewed;       // the limits last asked for (scan, zoom, unzoom)
  bool Band = false;
  float Band_X = 0, Band_Y = 0;   // fixed corner, plot units
  float Band_G[4] = {0, 0, 0, 0};  // fixed and moving corners, graphics units
  int Bitmap = 0;  // the window's picture as last drawn (kit bitmap; 0 none)
};

// The x space the loaded profiles are drawn in ("----": none chosen yet) and
// the axis legends drawn with it.
struct Xspace_Session {
  std::string Present = "----";
  std::string Xaxis_Legend, Yaxis_Legend;
};

// ---- Profile operations (pattern operations, runs, HKL Gen): what they keep
// while the program runs.
struct Hkl_Gen_Reflection {
  float position = 0, height = 0;
  std::string label;  // " h k l"
};
struct Ops_State {
  std::vector<char> Profile_Shown;  // by list position; positions past its end are shown
  // By list position: the calculated curve of a data profile (kind RIETV) is drawn.
  std::vector<char> Profile_ShowYcal = std::vector<char>(2000, 0);
  bool Show_Ycalc = true, Show_Difference = true, Show_Reflections = true, Show_Background = false;
  float Last_Shift_X = 0, Last_Shift_Y = 0;
  std::vector<float> Cumulative_Shifts = std::vector<float>(2000, 0.0f);
  std::vector<float> Cumulative_Multipliers = std::vector<float>(2000, 1.0f);
  // HKL Gen
  std::string Hkl_Spg = "P b m n", Hkl_System;
  std::array<float, 6> Hkl_Cell{5, 5, 5, 90, 90, 90}, Hkl_Ref_Cell{5, 5, 5, 90, 90, 90};
  std::array<float, 6> Hkl_Scales{200, 200, 200, 200, 200, 200};
  bool Hkl_Open = false, Hkl_Running = false;
  std::vector<Hkl_Gen_Reflection> Hkl_Reflections;
};

struct Plot_State {
  Plot_Program_Config Config;
  Xspace_Session Xspace;  // set by Set_Axis_Legends; cleared with the profiles
  bool Mixed_Scat_Var = false;  // the profiles come from files of different scattering variables
  QuickView_State QV;
  bool QuickView_Open = false;
  Plot_Preferences Prefs;
  std::string Command_Line_File;
  bool Have_Size_Arguments = false;
  std::vector<Diffraction_Pattern> ProfilePat;  // the profile list: entry n of one
  std::vector<PRF_Reflections> ProfilePRF;      // belongs to entry n of the other
  int nperfiles = 0;
  int ProfilePRFactive = 0;  // from 1; 0 none
  bool ProfilePRFloaded = false;
  std::string Plot_Mode = "none";
  int MoveMode = 0;
  View Data;  // extent of the loaded profiles
  // Band of the reflection ticks under a profile result (plot units): rows
  // from the band bottom, one per phase.
  float Plot_YminRefl = 0;
  float Refl_BandBottom = 0, Refl_BandHeight = 0, Refl_Step = 0;
  int Refl_NPhases = 0;
  std::vector<float> Refl_RowTop, Refl_RowBottom;
  View Shown; // what the plot shows
  // Rubber band of the zoom (left button held).
  bool Zoom_Active = false;
  std::array<float, 2> Zoom_Anchor{0, 0}, Zoom_Last{0, 0};  // graphics units: the press, the last rectangle corner
  bool Zoom_Drawn = false;
  // Editing tools: 0 none, 1 profile fitting, 2 peak detection, 3 background, 4 calculation.
  int Overlay_Kind = 0;
  bool Insert_Peak = false, Delete_Peak = false, Insert_Point = false, Delete_Point = false;
  bool Fit_Restart = false;  // set by the fit's Clear all: the next Enable starts afresh
  bool Readout_Valid = false;  // the last move of the pointer lay inside the plot
  // The peak marks are on: set by the automatic detections of peaks (40092)
  // and of the peaks to fit (40194), cleared by their "Clear all" (40147, 40146).
  bool Peaks_Shown = false;
  std::vector<Detected_Peak> Detected_Peaks;
  std::vector<TELK_Peak_Files::Background_Point> Background_Points;
  std::vector<Fit_Peak> Fit_Peak_List;
  Fit_Range_Points Fit_Range;
  Peak_Fit_Parameters Pik;  // the peak-fit parameter set
  // The gestures of the special mouse modes (MoveMode 1 to 5), graphics units.
  struct Drag_State {
    bool active = false, inside = false, Pivot_Set = false, positive = true;
    float x0 = 0, y0 = 0;                        // last pointer, plot units (drag)
    float gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;  // start and end of a band or arrow
    float gpivot = 0;                            // the scaling pivot, graphics x (or y)
  } Drag;
  std::vector<int> Selection_Marks;  // 1: the profile is selected (new profiles are)
  int Data_Format_Code = 0;
  bool Uniform_Profiles = false;
  bool Raw_Efficiency_Correction = false;  // the choice of dialog 158  // a series loaded from a buffer file into an empty list
  bool Exit_Requested = false;
  std::vector<std::string> Shown_Boxes;  // texts of the boxes shown (for the run log)
  Ops_State Ops;  // the profile operations' own state
  std::array<int, 2> Shown_Toolbars{0, 0};  // on the main window: the mode's bar and the navigation bar
};

// ---- Start-up configuration
void init_configure(Plot_State& S);
void Platform_Defaults(Plot_Program_Config& C);  // the tools and programs of Platform_Word
void Read_Directory_Settings(Plot_State& S);

// ---- Preferences file
// The graphics defaults, the profile styles and the two environment switches.
void Init_Plot_Titles(Plot_State& S);
// The main-window values and environment texts from the start-up configuration.
void Init_Environment_Preferences(Plot_State& S);
// The main-window size and colours, suite path and tools of the preferences.
void Apply_Preferences(Plot_State& S);
// status -1 until every line was read, then 0; message names the line that failed.
void Read_Preferences_File(Plot_State& S, const std::string& path, int& status, std::string& message);
// mode "global" or "local"; written whole (a temporary file, then a rename).
void Write_Preferences_File(const Plot_State& S, int& status, std::string& message, const std::string& mode);
std::string Preferences_File_Text(const Plot_State& S);
// Dialog 115, the tabbed preference dialog (plot/shell/plot_prefdialog.h),
// over the owner window when one is given (-1: the main window).
void Preferences_Dialog(Plot_State& S, int owner = -1);
std::string Preferences_Path(const Plot_State& S, const std::string& mode);
// The preferences file looked for at start: on Windows in the current
// directory, else in the suite directory; elsewhere under HOME/.qmx only.
std::string Startup_Preferences_Path(const Plot_State& S);

// ---- Command line: the file (quotes dropped), then width and height.
void Read_Command_Line(Plot_State& S, const std::vector<std::string>& args);

// ---- Profile list and files
// The list emptied with everything that hangs on it (Reset).
void Clear_All_Profiles(Plot_State& S);
// Appends a pair; false with the limit message when the list is full.
bool Append_Profile(Plot_State& S, Diffraction_Pattern pat, PRF_Reflections refl);
// Entries 1..nperfiles reordered by their keys (order 1 ascending, 2
// descending, any other nothing); equal keys and NaN keep their order; the
// keys move with the entries.
void Sort_Profile_List(Plot_State& S, int order, std::vector<float>& keys);
// a and b exchange their whole contents (header and arrays).
void Swap_Diffraction_Pattern(Diffraction_Pattern& a, Diffraction_Pattern& b);
void Swap_Prf_Reflections(PRF_Reflections& a, PRF_Reflections& b);
// The x, y and ycalc arrays of `pat` cut to its own npts from the newest entry.
void Load_Pattern_From_List(const Plot_State& S, Diffraction_Pattern& pat);
void Open_Prf_File(Plot_State& S, const std::string& name, bool& error, std::string& message);

// ---- The x space of a new profile
// Accepts `pat` (the newest entry of the list, or a profile about to be
// appended) into the present x space: unchanged, converted into the present
// d, Q or s space, or refused.  code 0 when accepted ("noerror" when not
// converted); -1 with the two lines of the refusal (joined by a carriage
// return) in message.
void Set_Profiles_Xspace(Plot_State& S, Diffraction_Pattern& pat, PRF_Reflections& refl, int& code,
                         std::string& message);
// The first conversion constant (wavelength, Dtt1) must be positive.
void Check_Lambda_Positive(const Diffraction_Pattern& pat, const std::string& file, int& code, std::string& message);
void Check_Dtt1_Positive(const Diffraction_Pattern& pat, const std::string& file, int& code, std::string& message);
// A new present x space, its axis legends (an x legend, and a y legend for
// the general abscissae, taken from the file when given) and menu marks.
void Set_Axis_Legends(Plot_State& S, const std::string& word, bool prf = false, const std::string& x_legend = "",
                      const std::string& y_legend = "");
// A profile file's profile: alone in the list it sets the x space and
// legends by its own word; beside other profiles it must fit their x space
// (false with the refusal).
bool Accept_Profile_File(Plot_State& S, Diffraction_Pattern& pat, PRF_Reflections& refl, bool alone,
                         std::string& message);
// The newest `added` entries of the list through Set_Profiles_Xspace; at the
// first refusal its box is shown and the newest `appended` entries (by
// default the `added` ones) are dropped (false).
bool Accept_New_Profiles(Plot_State& S, int added, int appended = -1);
// A blank name asks for the files in a selector.
void Open_Data_Files(Plot_State& S, const std::string& name);
void Add_Recent_File(Plot_State& S, const std::string& path);
// Reads one data file in the format of `code` (1 to 13); false with the
// message of the box (the file's name and what was wrong).
bool Read_Data_File(const std::string& path, int code, Diffraction_Pattern& pat, std::string& why);
// The banks of an ISIS multi-bank file that pass the checks, with the
// messages of those that do not; false when the file cannot be read.  With
// `per_bank` every bank is kept and its message (blank when it passes) goes
// there, in the order of the banks.
bool Read_Data_Banks(const std::string& path, std::vector<Diffraction_Pattern>& banks, std::vector<std::string>& why,
                     std::vector<std::string>* per_bank = nullptr);
// The recent-files list, cardomex.mlf in the start directory: five lines,
// "-" for none, each cut to 200 characters; lines after the fifth are not
// read.  Lines are taken as written; a file that cannot be read leaves the
// list as it was, and nothing is reported.
std::string Recent_Files_Path(const Plot_State& S);
bool Read_Recent_Files(Plot_State& S, std::string& message);
bool Write_Recent_Files(const Plot_State& S);  // whole: a temporary file, then a rename
// The five items of the File menu: "N. file", greyed for none.
void Update_Recent_Files_Menu(const Plot_State& S);
// The format code of an extension (".XY" ...), 0 when the dialog must ask.
int Data_Format_Of_Extension(const std::string& extension);
const std::vector<std::string>& Data_Format_Words();
// Opens the command-line file by its extension (start-up step 17).
void Open_Command_Line_File(Plot_State& S);

// ---- Raw data files of the multidetector instruments
// Detectors by the name: ".d70" 70, ".d20" 20, any other 50.
int Raw_Detector_Count(const std::string& name);
// One profile per detector, titled from the list place `first` on; false
// with the message when a line cannot be read (nothing is returned).
bool Read_Multidetector_File(const std::string& name, int detectors, bool ignore_efficiency,
                             std::vector<Diffraction_Pattern>& pats, std::vector<PRF_Reflections>& refls, int first,
                             std::string& message);
void Open_Raw_Data_File(Plot_State& S, const std::string& name);

// ---- Buffer files: lists of data files read in one format.
int Ask_Data_Format();  // dialog 104; 0 when cancelled
// The files a buffer file lists (bare names beside it) and its title line.
bool Read_Buffer_File(const std::string& path, std::vector<std::string>& files, std::string& title, bool& has_title);
void Load_Buffer_File(Plot_State& S, const std::string& name);  // blank: chosen in a selector
// A recent file opened by the reader of its extension (.buf, .dat, .xy,
// .xys, .bac, .gss, .prf, in lower or upper case); others are refused.
void Open_File_By_Extension(Plot_State& S, const std::string& name);
std::string Buffer_File_Text(const Plot_State& S);
void Save_Buffer_File(Plot_State& S);

// ---- Pattern exports (File > Export)
// Decimals of the free format from the largest resampled intensity.
int Free_Format_Decimals(float largest);
// The profile on an equal step, at least 2 points: its counts as read when
// its points lie on one, else resampled by a cubic spline.
bool Write_Free_Format_Export(const Diffraction_Pattern& p, const std::string& name);
// The points of [xmin, xmax] less the background a x + b; xspace, when not
// blank, labels the x column (the profile's own variable otherwise).
bool Write_Xys_Export(const Diffraction_Pattern& p, const std::string& name, float xmin, float xmax, float a, float b,
                      const std::string& xspace = "");
void Save_Free_Format_File(Plot_State& S);
void Save_Xys_File(Plot_State& S);

// ---- Quick-view window
void Open_QuickView_Window(Plot_State& S);
void Plot_QuickView(Plot_State& S, View limits);
// The empty window of the opening, before a directory is listed.
void Draw_QuickView_Empty(Plot_State& S);
// The excluded regions of the profile on show over the plot area drawn
// with the limits x1..x2, y1..y2, into the current drawing target.
void Paint_QuickView_Excluded(const Plot_State& S, float x1, float y1, float x2, float y2);
void ihand_winqvprf(Plot_State& S, const wkit::Message& m);

// ---- Drawing
void Draw_Empty_Window(const Plot_State& S);
void Plot_ReMake(Plot_State& S);
// ln y above 1, else 0: the intensities of the logarithmic plot.
std::vector<float> Log_Intensities(const Diffraction_Pattern& p);
// The title drawn: the multi-profile title, the single title of the
// preferences (five characters or more), else the profile's without its cell.
std::string Plot_Title(const Plot_State& S);
void Plot_Refresh(Plot_State& S);
// The 2-D plot of profiles 1 to n within the limits (taken as the view
// shown); opt "log" for the intensities of the logarithmic plot.
void plot_graph2d(Plot_State& S, int n, float xlo, float xhi, float ylo, float yhi, const std::string& opt = "");
// Shows the pictures of the last full drawings again, the quick view's first,
// then the main window's with the editing overlay in calculation mode.
void Repaint_Window(Plot_State& S);
// The fit range with its background line, background points and fit peaks
// over the plot area of the view shown.
void Draw_Fit_Overlay(const Plot_State& S);
// Replaces `bitmap` by a copy of the picture of `window`.
void Keep_Window_Picture(int& bitmap, int window);
// The limits of the whole extent of the loaded profiles, with the tick band
// of a profile result (the limits step of Plot_ReMake).
void Reset_Plot_Limits(Plot_State& S);
// Plot units of a pointer given in graphics units (the plot frame 0..1200 x 0..800).
void Pointer_To_Plot(const Plot_State& S, float gx, float gy, float& x, float& y);

// ---- Windows, menus, messages
void Register_Tables();
// The commands of the main menu and toolbars (popups left out), menu order first.
std::vector<int> Main_Command_Ids();
void Reset_Menus(Plot_State& S);
// The main window's toolbars: 30101 with no profile, 30102 (one profile) or
// 30103 (2-D, contour and 3-D plots), each with the navigation bar 30104
// after it in the 2-D modes (0: none).
void Show_Main_Toolbars(Plot_State& S, int bar, int navigation);
// Without keep_fit the peak-fit parameter set is emptied (Clear_Profile_Fitting).
void Set_Menus_Profiles(Plot_State& S, bool keep_fit = false);
// The peak-fit parameter set emptied: no peaks, no range, the global
// parameters 0 and 30 cycles; the background points stay.
void Clear_Profile_Fitting(Plot_State& S);
void Set_Menus_Graph2D(Plot_State& S, bool log = false);
void Set_Menus_Edit_Mode(Plot_State& S, int mode);
void Set_Menus_Graph3D(Plot_State& S);
void Set_Menus_Graph3DSurf(Plot_State& S);
void Set_Menus_Graph2DContour(Plot_State& S);
void Set_Menus_Graph2DContour_Log(Plot_State& S);

// ---- Special mouse modes: 1 drag the plot, 2 excluded region, 3 offset,
// 4 scale y, 5 scale x; changes to profiles only after confirmation.
bool Mouse_Special_Mode(Plot_State& S, const wkit::Message& m);  // false: not in such a mode
// The handlers of those modes (1 to 5), on the profiles of `Selection_Marks`.
void MouseMovement_DragPlot(Plot_State& S, const wkit::Message& m);
void MouseMovement_SelExclReg(Plot_State& S, const wkit::Message& m);
void MouseMovement_OffsetAlign(Plot_State& S, const wkit::Message& m);
void MouseMovement_ScaleY(Plot_State& S, const wkit::Message& m);
void MouseMovement_ScaleX(Plot_State& S, const wkit::Message& m);
// The general mouse of the 2-D plot: read-out, live reflections, zoom by a
// rubber rectangle, the whole pattern again, clicks of the editing tools.
void MouseMovement_Default(Plot_State& S, const wkit::Message& m);
bool Move_Mode_Command(Plot_State& S, int command);              // false: not such a command
void Shift_Profiles(Plot_State& S, float dx, float dy);           // the selected profiles
void Scale_Profiles(Plot_State& S, float factor, bool on_x);

// ---- Peaks and background points by mouse (a click at x, y in plot units)
void Mouse_Fit_Peaks(Plot_State& S, float x, float y, bool tof);
void Mouse_Peak_Point(Plot_State& S, float x, float y, bool insert, bool remove);
void Mouse_Background_Point(Plot_State& S, float x, float y, bool insert, bool remove);
// The click of the edit mode.
void Edit_Click(Plot_State& S, float x, float y);
// The commands of the editing tools; false for a command that is none of them.
bool Edit_Command(Plot_State& S, int command);
// Background points file (.bgr) and peak files; "Cancelled" is not shown.
void Save_Background_File(Plot_State& S, bool& error, std::string& message);
// The written file's name is the message on success, and `file_name` too
// when given (cleared on entry): the outside program is started on it.
void Save_Peaks_File(Plot_State& S, const std::string& format, bool& error, std::string& message,
                     std::string* file_name = nullptr);
// The first profile's file with its folder, and its instrument word.
std::string First_Profile_File(const Plot_State& S);
void Ihand_WinRoot(Plot_State& S, const wkit::Message& m);
// Entry `entry` (from 1) of the program table with its argument as one
// element of the argument vector; a box when it is not installed.
// With `wait`, returns when the program ends (the windows served meanwhile).
// With `bare`, the program's name alone, found on the PATH.
void Start_Suite_Program(Plot_State& S, int entry, const std::string& argument, bool wait = false,
                         const std::string& prefix = {}, bool bare = false);
void Error_Message(Plot_State& S, const std::string& text);
void Info_Box(Plot_State& S, const std::string& title, const std::string& text);
// The part of the program that took a command of the main window's menus
// and toolbars; None: no handler has it, and it was ignored.
enum class Command_Taker : int { None, Quick_View, Ops, Fit, Edit, Move_Mode, Root, Graphics, Detector, Main_Window };
const char* Command_Taker_Name(Command_Taker t);
// A command as the message loop hands it on: the quick-view toolbar's to that
// window (while it is open), every other to the root window's handlers.
Command_Taker Plot_Command(Plot_State& S, int command);
int Plot_Program_Main(Plot_State& S, const std::vector<std::string>& args);

// Menu and toolbar command numbers, named after their captions.
enum Command : int {
  // File
  Cmd_Open_Data = 40014, Cmd_Open_Prf = 40016, Cmd_Open_Buffer = 40015, Cmd_Open_Raw = 40157, Cmd_Open_Numor = 40212,
  Cmd_Open_Instrument_Numors = 40211, Cmd_View_Header_Numor = 40210, Cmd_Save_Free_Format = 40208,
  Cmd_Save_Xys = 40209, Cmd_Save_Buffer = 40009, Cmd_Save_Graphic = 40044, Cmd_Quick_View_Prf = 40030,
  Cmd_Cardomex_2D = 40169, Cmd_Generic_Graphs = 40179, Cmd_Print = 40122, Cmd_Reset = 40019, Cmd_Recent1 = 40038,
  Cmd_Recent2 = 40067, Cmd_Recent3 = 40068, Cmd_Recent4 = 40069, Cmd_Recent5 = 40070, Cmd_Exit = 40005,
  // Plot
  Cmd_Focus = 40021, Cmd_View_Target = 40111, Cmd_Graph2D = 40027, Cmd_Graph2D_Log = 40226, Cmd_Graph3D = 40028,
  Cmd_Graph2D_Contour = 40031, Cmd_Graph2D_Contour_Log = 40227, Cmd_Graph3D_Surface = 40125,
  Cmd_OpenGL_3D_Model = 40022,
  // Profiles
  Cmd_Shift = 40141, Cmd_Offset_Align = 40149, Cmd_Scaling_X = 40124, Cmd_Scaling_Y = 40115, Cmd_Focus_Profile = 40036,
  Cmd_Normalize_Monitor = 40026, Cmd_Copy_Profile = 40102, Cmd_Show = 40023, Cmd_Sorting = 40025, Cmd_Delete = 40037,
  // Options
  Cmd_Select_Excluded_Regions = 40110, Cmd_Insert_Excluded_Regions = 40151, Cmd_Admin_Excluded_Regions = 40034,
  Cmd_Playing = 40158, Cmd_Preferences = 40033,
  // X space
  Cmd_Two_Theta = 40042, Cmd_Time_Tof = 40043, Cmd_D_Space = 40017, Cmd_Q_Space = 40089, Cmd_S_Space = 40081,
  Cmd_Change_Wavelength = 40087, Cmd_Change_Dtt = 40088,
  // Calculations
  Cmd_Summation = 40100, Cmd_Difference = 40101, Cmd_Multiply_Shift_Normalize = 40162, Cmd_Average = 40123,
  Cmd_Apply_Eff_Corr = 40163, Cmd_Fourier_Filtering = 40020, Cmd_Polynomial_Filtering = 40090,
  // Calculations, Profile fitting
  Cmd_Fit_Enable = 40095, Cmd_Fit_Disable = 40099, Cmd_Fit_Auto_Detection = 40194, Cmd_Edit_Pik = 40225,
  Cmd_Load_Pik = 40224, Cmd_Fit_Clear_All = 40146, Cmd_Start_Refinement = 40150,
  // Calculations, Peak detection
  Cmd_Peaks_Enable = 40096, Cmd_Peaks_Disable = 40097, Cmd_Peaks_Auto_Detection = 40092,
  Cmd_Satellites_Detection = 40180, Cmd_Peaks_Clear_All = 40147, Cmd_Insert_Peak = 40093, Cmd_Delete_Peak = 40094,
  // Calculations, Save peaks
  Cmd_Save_Peaks_Free_Format = 40010, Cmd_Save_Peaks_Marbix = 40098, Cmd_Save_Peaks_Ito = 40160,
  Cmd_Save_Peaks_Qorvex = 40177, Cmd_Save_Peaks_Treor = 40191,
  // Calculations, Background
  Cmd_Background_Enable = 40138, Cmd_Background_Disable = 40139, Cmd_Background_Auto_Detection = 40159,
  Cmd_Background_Clear_All = 40148, Cmd_Insert_Point = 40144, Cmd_Delete_Point = 40145, Cmd_Save_Background = 40002,
  // Ext. Applications
  Cmd_Open_Cmd_Window = 40128, Cmd_Explorer = 40132, Cmd_Text_Editor = 40107, Cmd_Prepare_Tkr = 40213,
  Cmd_Run_Zandrovi = 40135, Cmd_Run_Sequential = 40161, Cmd_Run_Ovrin = 40117, Cmd_Run_Vesmaran = 40129,
  Cmd_Run_Kirenza = 40142, Cmd_Run_Tandimor = 40134, Cmd_Run_Lumidor = 40108, Cmd_Run_Marbix = 40188,
  Cmd_Run_Ito = 40192, Cmd_Run_Qorvex = 40178, Cmd_Run_Treor = 40193, Cmd_Run_Yelbrick = 40197,
  Cmd_Run_Harvend = 40207,
  // Tools
  Cmd_Crystallographic_Calc = 40140, Cmd_Hkl_Gen = 40154, Cmd_Lines_Enable = 40220, Cmd_Lines_Disable = 40221,
  Cmd_Line_K_Alpha1 = 40216, Cmd_Line_K_Alpha2 = 40217, Cmd_Line_K_Beta = 40218, Cmd_Line_L_Alpha1 = 40219,
  Cmd_Lines_Settings = 40222, Cmd_Lines_Popup = 40215,
  // Help
  Cmd_Users_Guide = 40082, Cmd_Manual_Pdf = 40085, Cmd_Manual_Html = 40084, Cmd_Lumidor_Guide = 40086,
  Cmd_News = 40076, Cmd_News_Editor = 40121, Cmd_News_Html = 40156, Cmd_Web_Site = 40130,
  Cmd_Download_Cardomex = 40080, Cmd_Download_Suite = 40079, Cmd_About = 40018,
  // Toolbars: PCR file, sequential results, navigation bar, quick view
  Cmd_Edit_Pcr = 40104, Cmd_View_Sequential_Results = 40155, Cmd_Shift_All_Graphically = 40105, Cmd_End_Shift = 40113,
  Cmd_Left = 40106, Cmd_Right = 40109, Cmd_All_Left = 40133, Cmd_All_Right = 40116, Cmd_Go_Up = 40118,
  Cmd_Go_Down = 40119, Cmd_Contract = 40136, Cmd_Expand = 40137, Cmd_Select_Directory = 40127,
  Cmd_Previous_File = 40103, Cmd_Next_File = 40131, Cmd_Set_Prf_To_Main = 40126, Cmd_Close_Quick_View = 40114,
  // 3D model window
  Cmd_Model_Save_As = 40032, Cmd_Model_Save_W3d = 40223, Cmd_Model_Print = 40039, Cmd_Model_Exit = 40041,
  Cmd_Model_Wireframe = 40050, Cmd_Model_Hidden_Lines = 40051, Cmd_Model_Solid_Unlit = 40052,
  Cmd_Model_Lit_Flat = 40053, Cmd_Model_Lit_Gouraud = 40054, Cmd_Model_Lit_Phong = 40055,
  Cmd_Model_Light_Position = 40046, Cmd_Model_View_Position = 40047, Cmd_Model_Scale_Factor = 40062,
  Cmd_Model_Lowpass_Filter = 40061, Cmd_Model_Colour = 40063, Cmd_Model_Edge_Colour = 40048,
  Cmd_Model_Play_High = 40040, Cmd_Model_Play_Medium = 40060, Cmd_Model_Play_Low = 40071, Cmd_Model_Clockwise = 40073,
  Cmd_Model_Anticlockwise = 40074, Cmd_Model_Stop = 40059, Cmd_Model_Info = 40078, Cmd_Model_About = 40066,
  Cmd_Model_Web_Site = 40065,
  // Generic graphs window
  Cmd_Generic_Open = 40200, Cmd_Generic_Close = 40203, Cmd_Generic_Print = 40201, Cmd_Generic_Export_Ps = 40195,
  Cmd_Generic_Export_Emf = 40196, Cmd_Generic_Exit = 40205, Cmd_Generic_Preferences = 40206,
  Cmd_Generic_Reload = 40198,
  // Detector window toolbar
  Cmd_Detector_Contour = 40189, Cmd_Detector_Omega_Scan = 40190, Cmd_Detector_Cross_Section = 40181,
  Cmd_Detector_3D_Plot = 40182, Cmd_Detector_Linear_Scale = 40183, Cmd_Detector_Root_Scale = 40184,
  Cmd_Detector_Log_Scale = 40185, Cmd_Detector_Rectangle_Select = 40186, Cmd_Detector_Line_Select = 40187,
};

// ---- Profile operations (plot/calc/plot_ops.h): their menu commands; false
// for a command that is none of them.
bool Ops_Command(Plot_State& S, int command);
inline bool Profile_Is_Shown(const Plot_State& S, int i) {  // i from 0
  return static_cast<std::size_t>(i) >= S.Ops.Profile_Shown.size() || S.Ops.Profile_Shown[static_cast<std::size_t>(i)];
}

}  // namespace cardomex
