// cardomex's menu tree, its two toolbars and its status-bar layouts, as
// tables; and the routines that change the states of their items.
#include <algorithm>
#include <map>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/rietveld_options.h"
#include "plot-classic/shell/tables.h"

namespace cardomex {

namespace {

// One row of the menu tree: depth (0 for the bar's menus), identifier (0 for
// a popup, -1 for a separator), text, hint ("" restates the text), greyed.
struct Row {
  // A row names no parent: the children of a popup are the rows right after it, one level deeper.
  // The popup holding 105 to 108 sits at depth 1, those four at depth 2, and row 109, back at
  // depth 1, ends the group. Moving a popup without its children therefore hands them to another
  // menu.
  int depth;
  // The same number stands for one command in the menu, in the toolbar table and in
  // built_commands, so changing it here means changing it there and in the tests of build() and
  // tool_item().
  int id;
  // The '&' stays in the text given to the kit. enable_submenu() compares against this spelling,
  // so rewording a popup's text also affects callers that look it up.
  const char* text;
  // Must not be null: build() reads its first character to see whether it is empty.
  const char* hint;
  // The starting state; enable_submenu() can change it later on popups, and check_menu_item()
  // reads the state on the bar rather than this flag.
  bool grey;
};

// Kept apart from the 0 of popups so that build() does not open a submenu here, and below zero so
// that command_count() passes over it.
constexpr int SEP = -1;

// Row order is display order. A popup needs id 0, or build() would not recurse and the deeper rows
// after it would land beside it at its own level. The rows with empty texts (910 to 913, 930 to
// 941, 1134 to 1138) keep places for entries that build() fills from the settings; their ids must
// stay consecutive, because the index into the settings is the id less the first id of its group.
const Row menu_rows[] = {
    {0, 0, "&File", "File and high-level functions", false},
    {1, 101, "&Open pattern file", "", false},
    {1, 102, "Open &raw data file", "", false},
    {1, 103, "Open &Rieveld/profile file", "Open a file for a Rietveld plot", false},
    {1, 0, "Open &Microstructural file", "", false},
    {2, 105, "Open &ZDVR_MIC file", "Open a MIC file (created by Zandrovi)", false},
    {2, 106, "Open &WHP file", "Open a WHP file for a Williamson Hall Plot", false},
    {2, 107, "Open &ASS file", "Open a ASS file for Average Size Strain plot", false},
    {2, 108, "Open &IPC file", "Open a IPC file (created by Cardomex)", false},
    {1, 109, "open XYY &multicolumns file", "Open a multicolumns file with TAB separator (.XYY file)", false},
    {1, 110, "open &Buffer file", "Buffer file contains a file name list", false},
    {1, 111, "open .&Cdmx file", "Open a Cardomex file.CDMX", false},
    {1, 112, "open .&Pgf file", "Open a Cardomex file.PGF", false},
    {1, 113, "&Select files", "select loaded files to plot", true},
    {1, 114, "&select section", "", true},
    {1, 115, "&View file", "", false},
    {1, 116, "file &Infos", "", true},
    {1, SEP, "", "", false},
    {1, 117, "save Sup file", "Save data created by the calculation option", true},
    {1, 0, "save data as ...", "", false},
    {2, 119, "save data as multicolumns file", "", true},
    {2, 120, "save data as XYY file", "Save data in a multicolumns format with one X and several Y columns", true},
    {2, 121, "save data as XY file", "Save data in a 2 columns XY format", true},
    {2, 122, "save data as INSTRM_0 file", "Save data in a free format (INSTRM=0)", true},
    {2, 123, "save UXD file as single scans", "Save individual scans from multiple scan UXD file (INSTRM10 format)", true},
    {1, 0, "save graphics &as", "", false},
    {2, 125, "Save as .&Cdmx file", "Save Cardomex plot in a file.CDMX", true},
    {2, 126, "Save as .&Pgf file", "Save Cardomex plot in a file.PGF", true},
    {1, SEP, "", "", false},
    {1, 127, "&Reset", "Reset all the arrays", false},
    {1, 128, "Load a setting file", "", false},
    {1, 129, "&Save settings", "Save Cardomex settings in Cardomex.set", false},
    {1, SEP, "", "", false},
    {1, 130, "&Print", "", true},
    {1, 0, "&Export graphics", "", false},
    {2, 132, "export as PostScript file", "Save as PostScript file (.EPS)", true},
    {2, 133, "export as HPGL file", "Save as HPGL file (.HPG)", true},
    {2, 134, "export as BMP file", "Save as Bitmap file (.BMP)", true},
    {1, SEP, "", "", false},
    {1, 16385, "E&xit", "Exit the Cardomex program", false},

    {0, 0, "&Plot", "Plot on screen", false},
    {1, 201, "&Focus", "Change X extrema", true},
    {1, 202, "&Zoom", "Change X and Y extrema", true},
    {1, SEP, "", "", false},
    {1, 203, "&Zero shift on 2Theta", "", true},
    {1, 204, "&Shift on X,Y", "X and Y plot shifts", true},
    {1, 205, "&Offset on X,Y", "X and Y offset", true},
    {1, SEP, "", "", false},
    {1, 0, "plot  3D", "", false},
    {2, 207, "plot  3D -", "Plot in a pseudo-3D mode (default negative parameters)", true},
    {2, 208, "plot &3D +", "Plot in a pseudo-3D mode (default positive parameters)", true},
    {2, 209, "&Hidden part", "", true},
    {2, 210, "&3d lines", "Plot or not 3D lines", true},
    {2, 211, "&Reverse order", "", true},
    {1, SEP, "", "", false},
    {1, 212, "&Frame width", "Enter the frame width", false},
    {1, SEP, "", "", false},
    {1, 213, "&Error bars", "Plot the Y's sigma as error bars", true},
    {1, SEP, "", "", false},
    {1, 216, "e&xcluded regions", "", true},
    {1, 217, "excluded regions &color", "", true},
    {1, SEP, "", "", false},
    {1, 218, "draw &horizontal line", "", true},
    {1, 219, "draw &vertical line", "", true},
    {1, SEP, "", "", false},
    {1, 220, "selected (hkl) reflexion", "Select and display (hkl) reflexion (single crystal data)", true},

    {0, 0, "&Options", "Graphic options", false},
    {1, 0, "Y scale", "", false},
    {2, 302, "Linear Y scale", "", true},
    {2, 303, "Log Y scale", "", true},
    {2, 304, "SQRT(Y) scale", "", true},
    {2, 305, "I.Q2 scale", "Plot data as a I(Q).Q2 curve", true},
    {1, 306, "&Graduations", "Select number of graduations", true},
    {1, 307, "Grid", "Plot X,Y grid", true},
    {1, 308, "Patterns &Colors", "", true},
    {1, 309, "Patterns &Markers", "", true},
    {1, 310, "Patterns &Style", "", true},
    {1, 311, "Patterns &Pen width", "", true},
    {1, 0, "Background colors", "", false},
    {2, 312, "Background &Screen color", "", false},
    {2, 313, "Background &Text color", "", false},
    {2, 314, "Background &Plot color", "", false},
    {2, 315, "&Frame color", "", false},
    {1, 316, "Frame features", "Change frame features", true},

    {0, 0, "Points &Selection", "Select and save points", false},
    {1, 401, "Automatic peak search", "", true},
    {1, 402, "Automatic satellites search (on .PRF file)", "", true},
    {1, 403, "Save peaks", "", true},
    {1, 404, "Save peaks as .PRN file", "Save results of the automatic peaks search in a .PRN file", true},
    {1, SEP, "", "", false},
    {1, 405, "&Automatic background", "", true},
    {1, 406, "&Select background points", "", true},
    {1, 407, "Sa&Ve background points", "", true},
    {1, SEP, "", "", false},
    {1, 408, "&Select points", "", true},
    {1, 409, "Sa&Ve selected points", "", true},
    {1, 0, "Save &as ...", "", true},
    {2, 411, "Save points for MARBIX0&6", "Save points in .DIC file for WinMARBIX06", true},
    {2, 412, "Save points for &TREOR", "Save points in .INP file for WinTREOR90", true},
    {2, 413, "Save points for &ITO", "Save points in .ITO file for WinITO", true},
    {2, 414, "Save points for &McMaille", "Save points in .DAT file for McMaille (black box mode)", true},
    {2, 415, "Save points for &Habrinel", "Save points in .SAT file for Habrinel", true},
    {2, 416, "Save points for &Qorvex", "Save points in .SAT file for Qorvex", true},
    {1, SEP, "", "", false},
    {1, 417, "&Add peaks/background points", "Add reflexions to the automatic peaks list", true},
    {1, 418, "&Remove peaks/background points", "", true},
    {1, 419, "Cancel display of peaks/background points", "", true},

    {0, 0, "&X space", "Change the X space", false},
    {1, 501, "&Enter wavelength (\xC3\x85)", "", true},
    {1, 502, "Change X to &2Theta/T.O.F./Energy", "Plot in 2Theta / time of flight or Energy space", true},
    {1, 503, "Change X to &Q (\xC3\x85-1)", "", true},
    {1, 504, "Change X to &d (\xC3\x85)", "", true},
    {1, 505, "Change X to &sinTheta/l", "Plot in sinTheta / lambda space", true},
    {1, 506, "Change X to s = 1/&d", "Plot in 1/ d  space", true},
    {1, 507, "Change X_space from X1 to X2", "", true},
    {1, SEP, "", "", false},
    {1, 508, "&Change to W.H. plot", "Display Williamson Hall plot [beta* = f(d*)]", true},
    {1, 509, "Save data as WHP file", "Save data as Williamson Hall plot file [beta* = f(d*)]", true},
    {1, 510, "&Change to ASS plot", "Display Average Size Strain plot [(beta*/d*)2 = f(beta*/d*2)]", true},
    {1, 511, "Save data as ASS file", "Save data as Average Size Strain plot file [(beta*/d*)2 = f(beta*/d*2)]", true},
    {1, SEP, "", "", false},
    {1, 512, "&Change wavelength", "Display powder pattern with another wavelength", true},

    {0, 0, "&Calculations", "Calculation on the data", false},
    {1, 601, "&Summation", "", true},
    {1, 602, "&Difference", "", true},
    {1, 603, "&Average", "", true},
    {1, 604, "&Multiply X and/or Y", "Multiply X and Y values by a constant value", true},
    {1, 605, "&Derivative data", "", true},
    {1, 0, "&Smoothing", "", false},
    {2, 606, "&Conventional Smoothing", "", true},
    {2, 607, "&Fourier Filtering", "", true},
    {1, 608, "&Normalization", "", true},
    {1, 609, "Multi-scans data &normalisation", "Create normalized data from multiscans data", true},
    {1, SEP, "", "", false},
    {1, 610, "&Centroid", "", true},
    {1, 611, "&Integration", "", true},
    {1, SEP, "", "", false},
    {1, 612, "&Profile fitting", "", true},
    {1, 613, "&Reload data file", "", true},
    {1, 614, "&Fit with CWL .PIK/.NEW", "Profile fitting from a CWL PIK file", false},
    {1, 615, "&Fit with TOF .PIK/.NEW", "Profile fitting from a TOF PIK file", false},
    {1, SEP, "", "", false},
    {1, 616, "Fit &single peak", "Fit automatically data with a single peak", true},
    {1, 0, "Fit X-ray Ka doublet", "", false},
    {2, 617, "K_alpha Cu", "Fit X-ray K_alpha Cupper doublet", true},
    {2, 618, "K_alpha Mo", "Fit X-ray K_alpha Molydenum doublet", true},
    {2, 619, "K_alpha Co", "Fit X-ray K_alpha Cobalt doublet", true},
    {2, 620, "K_alpha Fe", "Fit X-ray K_alpha Iron doublet", true},
    {1, SEP, "", "", false},
    {1, 0, "&Background substraction", "", false},
    {2, 621, "&Background points", "", true},
    {2, 622, "&Data - background", "Remove background contribution", true},
    {1, SEP, "", "", false},
    {1, 623, "&FWHM (Caglioti)", "Fwhm calculation (Caglioti formula)", false},
    {1, 624, "&I.R.F. (U,V,W,X,Y,Z) [IRESO=+1]", "Instrumental Resolution Fonction", false},
    {1, 625, "&Read I.R.F. file", "", false},
    {1, SEP, "", "", false},
    {1, 626, "&Linear fit", "Lineat fit of the microstructural plot", false},
    {1, SEP, "", "", false},
    {1, 627, "&Polymer crystallinity rate", "Determination of the crystallinity rate of a polymer", false},

    {0, 0, "&Rietveld plot options", "Rietveld files plot options", false},
    {1, 701, "&(hkl) list", "", true},
    {1, 702, "&Zero difference", "Plot Yobs-Ycalc = 0", true},
    {1, 703, "&Reload Rietveld file", "", true},
    {1, 704, "&Excluded regions", "", true},
    {1, 705, "&Tics and diff. curve positions", "Manage tics and difference curve positions", true},
    {1, 706, "&Colored tics", "", true},
    {1, 707, "&Plot equi-F2 line", "Plot or not the y = x line", true},
    {1, 708, "&Save as PRF template", "", true},
    {1, 709, "&Open and apply PRF file template", "", true},

    {0, 0, "&Text", "text display", false},
    {1, 800, "&Open reflexions file", "", true},
    {1, 801, "&Write reflexions text", "Write reflexions text (hkl indices, positions)", true},
    {1, 802, "&Display reflexions list", "", true},
    {1, 803, "&Filename (ON/OFF)", "", true},
    {1, 804, "Display filenames in a &Window (ON/OFF)", "", true},
    {1, 805, "legend &Text", "Enter legends", true},
    {1, 806, "&Write graduations", "Write or not the X and Y graduations", true},
    {1, 807, "&Negative graduations", "", true},
    {1, 0, "text colors", "", false},
    {2, 808, "main legend &Color", "", true},
    {2, 809, "X legend color", "", true},
    {2, 810, "Y legend color", "", true},
    {2, 811, "X graduations color", "", true},
    {2, 812, "Y graduations color", "", true},
    {2, 813, "Indices color", "", true},
    {1, 0, "text fonts", "", false},
    {2, 814, "main legend &Font", "", true},
    {2, 815, "X legend font", "", true},
    {2, 816, "Y legend font", "", true},
    {2, 817, "X graduations font", "", true},
    {2, 818, "Y graduations font", "", true},
    {2, 819, "File name font", "", true},
    {2, 820, "(hkl) indices font", "", true},
    {1, 821, "&Legends positions", "Change positions and rotation values for legends", true},

    {0, 0, "&External applications", "External applications", false},
    {1, 901, "&DOS window", "Open a DOS window", false},
    {1, 902, "&Explorer", "Run the Windows explorer in the current folder", false},
    {1, 0, "Edit a file", "", false},
    {2, 903, "*.* file", "", false},
    {2, 904, "*.&PCR file", "Edit PCR file (input file for Zandrovi)", false},
    {2, 905, "*.&PIK file", "Edit PIK file (input file for profile fitting)", false},
    {2, 906, "*.&DIC file", "Edit DIC file (input file for Marbix)", false},
    {2, 907, "*.&INP file", "Edit IND file (input file for TREOR)", false},
    {2, 908, "*.I&TO file", "Edit ITO file (input file for ITO)", false},
    {2, 909, "*.&SAT file", "Edit SAT file (input file for Habrinel)", false},
    {2, 910, "", "Edit ", false},
    {2, 911, "", "Edit ", false},
    {2, 912, "", "Edit ", false},
    {2, 913, "", "Edit ", false},
    {2, SEP, "", "", false},
    {2, 914, "Cardomex.set file", "Edit the Cardomex.set settings file", false},
    {2, 915, "WMARBIX04.ini file", "Edit the WMARBIX04.ini settings file", false},
    {2, 916, "WTREOR90.ini file", "Edit the WTREOR90.ini settings file", false},
    {1, 917, "Run &Zandrovi", "Run Zandrovi Rietveld program", false},
    {1, 923, "Run &MARBIX", "Run MARBIX program", false},
    {1, 924, "Run &TREOR", "Run TREOR90 program", false},
    {1, 925, "Run &ITO", "Run WinITO program", false},
    {1, 926, "Run &Habrinel", "Run Habrinel program", false},
    {1, 927, "Run &Ovrin", "Run Ovrin program (edition of PCR files)", false},
    {1, 928, "Run &Vesmaran", "Run Vesmaran program (Distance/Angle/BVS calculations)", false},
    {1, 929, "Run &Tandimor", "Run Tandimor program (Fourier Maps calculations)", false},
    {1, 0, "Run user's programs", "", false},
    {2, 930, "", "", false}, {2, 931, "", "", false}, {2, 932, "", "", false}, {2, 933, "", "", false},
    {2, 934, "", "", false}, {2, 935, "", "", false}, {2, 936, "", "", false}, {2, 937, "", "", false},
    {2, 938, "", "", false}, {2, 939, "", "", false}, {2, 940, "", "", false}, {2, 941, "", "", false},
    {1, 942, "Select EXE file", "Select EXE file to run", false},
    {1, SEP, "", "", false},
    {1, 943, "Define applications", "Define system appplications (editor, PDF reader, PostScript viewer ...)", false},
    {1, 944, "Launch PDF reader", "Run the PDF reader with a selected .pdf file ", false},
    {1, 945, "Launch PostScript viewer", "Run the PostScript viewer with a selected PS file ", false},
    {1, 946, "Launch BMP viewer", "Run the BMP viewer with a selected BMP file ", false},
    {1, 947, "Launch HGL viewer", "Run the HGL viewer with a selected BMP file ", false},
    {1, 948, "Launch CIF viewer", "Run the CIF viewer with a selected CIF file ", false},
    {1, SEP, "", "", false},
    {1, 949, "Run the Windows calculator", "", false},

    {0, 0, "&Tools", "Some crystallographic tools", false},
    {1, 1001, "Create buffer file", "Create a buffer file with a particular extension", false},
    {1, 1002, "Run a script", "Launch script (.bat) file", false},
    {1, 1003, "Run Cardomex command file", "", false},
    {1, SEP, "", "", false},
    {1, 1004, "&PCR space group info", "get info about space group in PCR file", false},
    {1, 1005, "&Space groups info", "", false},
    {1, 1006, "hkl list generation", "Generation of hkl list", false},
    {1, 1007, "Unit cell &volume calculation", "", false},
    {1, 1008, "Molecular &weight calculation", "", false},
    {1, SEP, "", "", false},
    {1, 1009, "Remove blank lines in a file", "", false},

    {0, 0, "&Help", "Help and About", false},
    {1, 0, "&User's guides", "", false},
    {2, 0, "Cardomex user's guide", "", false},
    {3, 1101, "Cardomex user's guide (ASCII format)", "", false},
    {3, 1102, "&Cardomex user's guide (PDF format)", "Display Cardomex user's guide (Cardomex.pdf)", false},
    {2, 0, "Zandrovi user's guide", "", false},
    {3, 1103, "Zandrovi user's guide (ASCII format)", "", false},
    {3, 1104, "&Zandrovi manual (PDF format)", "Display Zandrovi user's guide (Zandrovi_manual.pdf)", false},
    {3, 1105, "&Zandrovi manual (HTML format)", "Display Zandrovi user's guide (Zdvr_frame.HTML)", false},
    {3, 1106, "&Zandrovi and tof data treatmant", "Display 'Zandrovi and TOF data' user's guide (TOF_zandrovi.pdf)", false},
    {3, 1107, "&Zandrovi and microstructural effects",
     "Display 'Micro-structural effects and Zandrovi (microstructural_effects.pdf)", false},
    {2, 1108, "&Marbix user's guide", "", false},
    {2, 1109, "&Treor user's guide", "", false},
    {2, 1110, "&ITO user's guide", "", false},
    {2, 1111, "&Habrinel user's guide", "", false},
    {2, 1112, "&Lumidor user's guide", "", false},
    {2, 0, "Kirenza user's guide", "", false},
    {3, 1113, "Kirenza user's guide (ASCII format)", "", false},
    {3, 1114, "&Kirenza manual (HTML format)", "Display Kirenza user's guide (Kirenza.htm)", false},
    {2, 0, "Sulvenor user's guide", "", false},
    {3, 1115, "Sulvenor user's guide (ASCII format)", "", false},
    {3, 1116, "&Sulvenor manual (HTML format)", "Display Sulvenor user's guide (Sulvenor.htm)", false},
    {1, 0, "Cardomex news?", "", false},
    {2, 1117, "Cardomex news? (ASCII format)", "", false},
    {2, 1118, "Cardomex news? (HTML format)", "", false},
    {2, 1119, "Cardomex news? (Cardomex web site)", "", false},
    {1, 0, "Zandrovi news?", "", false},
    {2, 1120, "Zandrovi news? (ASCII format)", "", false},
    {2, 1121, "Zandrovi news? (HTML format)", "", false},
    {2, 1122, "Zandrovi news? (QMX web site)",
     "Zandrovi news on the suite's web site, hosted by the Zandrovi Institute", false},
    {1, 1123, "&Settings", "Cardomex.set", false},
    {1, 1124, "&Environment variables", "CARDOMEX and ZANDROVI Environment variables", false},
    {1, 1125, "Help Files (ON/OFF)", "", false},
    {1, 1126, "Cardomex Help file", "load the Cardomex.HLP file", false},
    {1, SEP, "", "", false},
    {1, 1127, "&Cardomex web site", "Internet access to the Cardomex web site", false},
    {1, 1128, "&Download Cardomex", "Download Cardomex in the Cardomex web site", false},
    {1, 1129, "&Zandrovi Suite Web site",
     "Internet access to the suite's web site, hosted by the Zandrovi Institute", false},
    {1, 1130, "Download &Zandrovi Suite", "Download Zandrovi Suite in the Zandrovi web site", false},
    {1, SEP, "", "", false},
    {1, 0, "Links to", "", false},
    {2, 1132, "CCP14", "", false},
    {2, 1133, "IUCr", "Link to the IUCr web site (powder commission)", false},
    {2, 1134, "", "Link to the ", false}, {2, 1135, "", "Link to the ", false}, {2, 1136, "", "Link to the ", false},
    {2, 1137, "", "Link to the ", false}, {2, 1138, "", "Link to the ", false},
    {1, SEP, "", "", false},
    {1, 1139, "&About", "", false},
};

// "Run " + the main refinement program the settings name + " Rietveld program".
std::string rietveld_hint(const Cardomex& c) { return "Run " + trim(c.programs.path[0]) + " Rietveld program"; }

// Makes a plain hint or title from a menu text by dropping each '&', wherever it stands: "Save
// points for MARBIX0&6" becomes "Save points for MARBIX06". An empty text stays empty.
std::string restated(const char* text) {
  std::string s = text;
  // std::remove moves the kept characters forward and returns the new end without shortening the
  // string; the erase then cuts off the leftover tail.
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// Builds the items of depth `depth` from row `k` on, until a row of lower depth.
std::vector<rwkit::MenuItem> build(std::size_t& k, int depth, const Cardomex& c) {
  // k is shared by reference with the nested calls, so when a submenu returns, k already stands on
  // the first row after it and this loop goes on from there. At the end of the table, or at a
  // shallower row, the level is complete and the row is left for the caller.
  std::vector<rwkit::MenuItem> out;
  const std::size_t n = std::size(menu_rows);
  // The bound is tested before the depth, so the row past the end is not read. The >= also lets in
  // a row deeper than this level; it is then added here as a sibling, which is why rows may go
  // deeper only straight after a popup.
  while (k < n && menu_rows[k].depth >= depth) {
    const Row& r = menu_rows[k];
    rwkit::MenuItem item;
    // Steps on before any recursion, so that build() for a submenu starts at the first child and
    // not at the popup itself, which would not advance. r stays valid, as it refers to the fixed
    // table and not to k.
    ++k;
    // The -1 of the table is not copied into item.id; the state alone marks the separator, and its
    // text and hint stay empty.
    if (r.id == SEP) {
      item.state = rwkit::MenuSeparator;
    } else {
      item.text = r.text;
      // The hint shown for "&Open pattern file", whose own hint is empty, is thus "Open pattern
      // file".
      item.hint = *r.hint ? r.hint : restated(r.text);
      item.id = r.id;
      // The state is a set of bits: the tick for 1125 is or-ed in below and must not wipe out the
      // grey bit.
      item.state = r.grey ? rwkit::MenuGrey : 0;
      // The tick is taken from c at the time of building, so a rebuilt menu agrees with the
      // current help setting; between builds check_menu_item() is the way to change it.
      if (r.id == 1125 && c.help_windows_on) item.state |= rwkit::MenuChecked;
      if (r.id == 917) item.hint = rietveld_hint(c);  // the main program of the settings
      if (r.id >= 930 && r.id <= 941) {  // the user's programs of the settings file
        // Turns the id into a place in the list: 930 gives 0 and 941 gives 11. The list may be
        // shorter than twelve, hence the size test before each access.
        const std::size_t u = static_cast<std::size_t>(r.id - 930);
        const bool defined = u < c.programs.user.size();
        // Since the cut comes first, leading blanks use up part of the 16 characters: a name with
        // 3 leading blanks keeps at most 13 of those that follow. A place without a program stays
        // in the menu with empty text.
        item.text = defined ? trim(c.programs.user[u].name.substr(0, 16)) : "";  // cut to its field, then trimmed
        item.hint = defined ? c.programs.user[u].help : "";
      }
      if (r.id >= 910 && r.id <= 913) {  // the user's file kinds of the settings file
        // The ids 910 to 913 read entries 0 to 3 directly, so user_files must hold at least four
        // entries; an unused one may have blank strings, which give an empty text and the hint
        // "Edit ".
        const auto& [extension, type] = c.programs.user_files[static_cast<std::size_t>(r.id - 910)];
        item.text = trim(extension);
        item.hint = "Edit " + trim(type);
      }
      if (r.id >= 1134 && r.id <= 1138) {  // the user's web links
        // Five places, 1134 to 1138, map to entries 0 to 4; links beyond the fifth get no menu
        // item.
        const std::size_t w = static_cast<std::size_t>(r.id - 1134);
        const bool defined = w < c.programs.web.size();
        // Here the trim comes before the cut, the reverse of the user's programs: leading blanks
        // do not count towards the 32 characters, but the cut may leave a blank at the end.
        item.text = defined ? trim(c.programs.web[w].name).substr(0, 32) : "";
        item.hint = "Link to the " + (defined ? trim(c.programs.web[w].comment) : std::string());
      }
      // Takes in the rows one level deeper and moves k past them. Nesting can go on: the user's
      // guides popup of Help holds popups at depth 2, whose items are at depth 3. A popup with no
      // deeper row after it gets an empty submenu.
      if (r.id == 0) item.submenu = build(k, depth + 1, c);
    }
    // the kit's record: texts and hints of at most 128 characters
    rwkit::define_menu_item(item, item.text, item.hint, std::move(item.submenu), item.id, item.state);
    // Moved rather than copied, since an item may carry a whole tree of submenus; item is not used
    // again.
    out.push_back(std::move(item));
  }
  return out;
}

// Commands carried out by this build; every other item shows the
// not-available box.
const int built_commands[] = {
    103,  109,  116,  127,  128,  129,  134,  16385,                                  // File
    207,  208,  209,  211,  213,  214,  215,                                           // Plot
    302,  303,  304,  305,  312,  313,  314,  315,                                     // Options
    502,  503,  504,  505,  506,                                                       // X space
    701,  702,  803,  804,  807,  808,  809,  810,  811,  812,  813,                   // profile plot, Text
    814,  815,  816,  817,  818,  819,  820,
    901,  902,  927,  928,  929,  1001, 1003, 1009,                                    // programs, Tools
    1123, 1124, 1125, 1139, 2023,                                                      // Help, REDO
    2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012};           // plot range


struct Tool {
  // 0 marks a separator, so separators cannot be told apart by id; modif_powder_toolbar() has to
  // reach one by its place instead. Numbers shared with the menu start the same command.
  int id;
  // Each button of the table has either an image name here or a nonzero number in standard, not
  // both; tool_item() hands the two on unchanged.
  const char* image;
  int standard;
  // Left empty for 2024 to 2028, which take their hint from the settings' links in tool_item().
  const char* hint;
  // The starting state on the powder toolbar. It does not bind the single-crystal toolbar, which
  // passes its own choice, nor buttons 2024 to 2028, whose visibility follows the number of links.
  bool hidden;
};

// The order gives the slot numbers. Nine entries come before 2001, the twelve navigation buttons
// fill slots 10 to 21, and the separator after them is slot 22, the number written in
// modif_powder_toolbar(); adding or removing a row above it means changing that number. The first
// row is also the one powder_tool() falls back on.
const Tool powder_tools[] = {
    {101, "", 8, "This button will open a file in a scrolling window", false},
    {129, "", 9, "This button will save the Cardomex setings", false},
    {0, "", 0, "", false},
    {130, "", 15, "This button will print a plot", false},
    {0, "", 0, "", false},
    {201, "", 10, "Access to the focus option", false},
    {202, "", 13, "Access to the zoom option", false},
    {214, "frame_increase", 0, "Increase the frame width", false},
    {215, "frame_decrease", 0, "Decrease the frame width", false},
    {2001, "left_stop", 0, "Move the patterns to the left stop", true},
    {2002, "left_arrow", 0, "Move the patterns to the left", true},
    {2003, "right_arrow", 0, "Move the patterns to the right", true},
    {2004, "right_stop", 0, "Move the patterns to the right stop", true},
    {2005, "right_left", 0, "Shrink X range", true},
    {2006, "left_right", 0, "Expand X range", true},
    {2007, "xmin_xmax", 0, "Display all the X data", true},
    {2008, "bas_haut", 0, "Shrink Y range", true},
    {2009, "haut_bas", 0, "Expand Y range", true},
    {2010, "ymin_ymax", 0, "Display all the Y data", true},
    {2011, "up_arrow", 0, "Move the pattern to the top", true},
    {2012, "down_arrow", 0, "Move the patterns to the low ", true},
    {0, "", 0, "", false},  // shown until the first toggle of the navigation group
    {612, "profile_fit", 0, "Profile peaks fitting", true},
    {0, "", 0, "", false},
    {904, "edit_pcr", 0, "Edit .PCR file", false},
    {927, "ovrin", 0, "Run Ovrin", false},
    {928, "vesmaran", 0, "Run Vesmaran", false},
    {929, "tandimor", 0, "Run Tandimor", false},
    {917, "zandrovi", 0, "Run Zandrovi Rietveld program", false},
    {2017, "open_PRF", 0, "Open a Zandrovi .PRF file", false},
    {2020, "lumidor", 0, "Launch Lumidor for structure visualisation", false},
    {2021, "zdvr_toolbar", 0, "Launch Zandrovi toolbar", false},
    {2022, "sorvinel", 0, "Launch Sorvinel program", false},
    {948, "view_cif", 0, "Display crystal structure from a CIF file", false},
    {918, "zdvr_seq", 0, "Run Zandrovi in sequential mode", false},
    {919, "zdvr_plot_seq", 0, "Plot .SEQ file (Sequential Zandrovi results)", false},
    {920, "zdvr_plot_seq_hkl", 0, "Plot HKL features from sequential refinement (Zandrovi results)", false},
    {921, "zdvr_plot_seq_dis", 0, "Plot interatomic distances from sequential refinements (Zandrovi results)", false},
    {922, "zdvr_plot_seq_mic", 0, "Plot microstructural parameters from sequential refinements (Zandrovi results)",
     false},
    {0, "", 0, "", false},
    {923, "marbix", 0, "Run Marbix program", false},
    {0, "", 0, "", false},
    {2013, "hkl_moins", 0, "Display previous (hkl) reflexion", true},
    {2014, "hkl_plus", 0, "Display next (hkl) reflexion", true},
    {0, "", 0, "", false},
    {2015, "PRF_moins", 0, "Display previous Zandrovi .PRF file present in folder", true},
    {2016, "PRF_plus", 0, "Display next Zandrovi .PRF file present in folder", true},
    {0, "", 0, "", false},
    {2018, "DIST_moins", 0, "Display previous interatomic distance", true},
    {2019, "DIST_plus", 0, "Display next interatomic distance", true},
    {0, "", 0, "", false},
    {2023, "redo", 0, "REDO button", true},
    {2024, "link_exe_1", 0, "", true},
    {2025, "link_exe_2", 0, "", true},
    {2026, "link_exe_3", 0, "", true},
    {2027, "link_exe_4", 0, "", true},
    {2028, "link_exe_5", 0, "", true},
    {0, "", 0, "", false},
    {901, "DOS", 0, "Access to the DOS shell", false},
    {902, "run_explorer", 0, "Run the Windows explorer", false},
    {127, "RESET", 0, "Reset all the arrays", false},
    {16385, "", 6, "Exit the Cardomex program", false},
};

// The kit's records live for the whole run.
std::vector<rwkit::MenuItem> g_menu;
// Empty until powder_toolbar_definition() runs, which must therefore come before
// set_powder_toolbar() for the buttons to appear.
std::vector<rwkit::ToolbarItem> g_powder;
// Filled by single_crystal_toolbar_definition() and kept beside g_powder, so switching between the
// toolbars needs no rebuilding.
std::vector<rwkit::ToolbarItem> g_crystal;
// The six-pane layout with its last texts. It is kept while the three-pane layout is on show, so
// set_status_texts() can still write to it.
std::vector<rwkit::StatusPane> g_status;
// The fields of the main status bar: 6 (general) or 3 (the mouse tools).
int g_status_fields = 6;
// The three-pane layout last set by three_panes(), kept so that status_coordinates() can change
// two panes without losing the prompt in the first.
std::vector<rwkit::StatusPane> g_three;

}  // namespace

// The list holds toolbar commands too, such as 214 or 2023, so one test serves ids from either
// source. An unknown id, 0 and -1 all give false.
bool command_built(int id) { return std::find(std::begin(built_commands), std::end(built_commands), id) != std::end(built_commands); }
// Finds a title for a command, asking the menu before the toolbar: 129 gives "Save settings"
// although its button has another hint, and 214, which has no menu row, gives "Increase the frame
// width".
std::string command_text(int id) {
  // Reads the fixed table, not g_menu, so it works before menu_definition(), but names taken from
  // the settings do not show: 930 gives an empty string.
  for (const Row& r : menu_rows)
    if (r.id == id) return restated(r.text);
  for (const Tool& t : powder_tools)
    if (t.id == id) return t.hint;
  // An id in neither table ends here with an empty string, so a caller cannot tell it from a
  // command whose text is empty.
  return {};
}

// Counts the menu rows that are commands. Places reserved for the settings count even when their
// texts are empty; commands that exist only on the toolbar do not.
int command_count() {
  int n = 0;
  // The comparison adds 1 or 0: popups (0) and separators (-1) drop out.
  for (const Row& r : menu_rows) n += r.id > 0;
  return n;
}

// Builds the menu afresh from the table and the current settings, without installing it on a
// window. It has to run before enable_submenu() and check_menu_item(), which search g_menu and do
// nothing when it is empty. Running it again replaces the whole tree, so ticks and greying set in
// the old one are lost, apart from what build() derives from c.
void menu_definition(Cardomex& c) {
  // One call starting at row 0 and depth 0 takes in the whole table, as no row is shallower than
  // 0.
  std::size_t k = 0;
  g_menu = build(k, 0, c);
}

namespace {

// A record of the toolbar: a separator for id 0; a user tool button (2024 to
// 2028) live and hinted when the settings made that link.
rwkit::ToolbarItem tool_item(const Cardomex& c, const Tool& t, bool hidden) {
  rwkit::ToolbarItem item;
  if (t.id == 0) {
    // A separator can be hidden like a button, and leaves at once because none of the hint rules
    // below apply to it.
    rwkit::define_toolbar_item(item, "", 0, 0, rwkit::ToolSeparator, hidden ? rwkit::ToolHidden : rwkit::ToolEnabled, "");
    return item;
  }
  std::string hint = t.hint;
  // Format 101 keeps the hints of the table; any other value replaces those of all three buttons.
  if (t.id >= 2015 && t.id <= 2017 && c.prf_format != 101) {  // the profile-file buttons name the reader's program
    // The order must follow the ids, since the index is the id less 2015: 2015 takes the
    // "previous" text, 2016 the "next" text and 2017 the "open" text.
    static const char* const jana[] = {"Display previous Jana2000/Jana2006 .PRF file present in folder",
                                       "Display next Jana2000/Jana2006 .PRF file present in folder",
                                       "Open a Jana2000/Jana2006 .PRF file"};
    // Only 102 has texts here; with any format other than 101 and 102 the three buttons remain but
    // have an empty hint.
    hint = c.prf_format == 102 ? jana[t.id - 2015] : "";
  }
  // The same wording as the menu item 917, so the two agree when both are built from the same
  // settings.
  if (t.id == 917) hint = rietveld_hint(c);
  if (t.id >= 2024 && t.id <= 2028) {
    const std::size_t k = static_cast<std::size_t>(t.id - 2024);
    // Overrides what the caller asked for. With two links, 2024 and 2025 (k = 0 and 1) are shown
    // and 2026 to 2028 hidden. The test also guards the access to links[k] below.
    hidden = k >= c.programs.links.size();
    if (!hidden) hint = c.programs.links[k].second;
  }
  rwkit::define_toolbar_item(item, t.image, t.standard, t.id, rwkit::ToolButton,
                             hidden ? rwkit::ToolHidden : rwkit::ToolEnabled, hint);
  return item;
}

// Looks up a row by id so that the single-crystal toolbar can borrow it. The reference points into
// the fixed table and stays valid for the whole run.
const Tool& powder_tool(int id) {
  for (const Tool& t : powder_tools)
    if (t.id == id) return t;
  // An id that is not in the table gives the first row, the button of 101, so a mistyped id shows
  // up as a second such button rather than as an error.
  return powder_tools[0];
}

}  // namespace

// Works from the table's own hidden flags, not from the toggles kept in c, so the records describe
// the starting state even after groups have been switched on.
void powder_toolbar_definition(Cardomex& c) {
  // Emptied first, since a second call would otherwise append all the buttons again and shift the
  // slots.
  g_powder.clear();
  for (const Tool& t : powder_tools) g_powder.push_back(tool_item(c, t, t.hidden));
}

// Picks its buttons from the powder table by id, so a new image or hint there appears here too;
// only the selection and the order belong to this toolbar.
void single_crystal_toolbar_definition(Cardomex& c) {
  // 0 a separator; the buttons as on the powder toolbar, 612, 2013 and 2014 shown
  static const int ids[] = {101,  129,  0,    130,  0,    201,  202,  214, 215, 0,   612, 0,     2013,
                            2014, 0,    0,    2023, 2024, 2025, 2026, 2027, 2028, 901, 902, 127, 16385};
  // Handed over directly because id 0 is shared by all separators of the powder table; being
  // static, it can be bound to the same reference type as a table row.
  static const Tool separator{0, "", 0, "", false};
  g_crystal.clear();
  for (int id : ids) {
    const Tool& t = id == 0 ? separator : powder_tool(id);
    // The table's hidden flag is ignored here. The REDO button alone starts hidden by this
    // argument, until update_toolbar_redo() receives a command, while 2024 to 2028 are settled by
    // tool_item().
    g_crystal.push_back(tool_item(c, t, id == 2023));
  }
}

// Puts the prepared records on the window. Without a window it just notes the choice.
void set_powder_toolbar(Cardomex& c) {
  if (c.main_window) rwkit::install_toolbar(c.main_window, g_powder);
  // modif_powder_toolbar() tests this flag before it touches buttons or slots, so it must follow
  // each change of toolbar.
  c.powder_toolbar_on = true;
}

// The counterpart of set_powder_toolbar(). Clearing the flag matters because slot 22 of this
// toolbar is not the navigation separator: here it holds button 2028.
void set_single_crystal_toolbar(Cardomex& c) {
  if (c.main_window) rwkit::install_toolbar(c.main_window, g_crystal);
  c.powder_toolbar_on = false;
}

// Sets up the six-pane layout and makes it the current one. The panes are created anew, so
// coordinates shown earlier are wiped.
void general_status_bar(Cardomex& c) {
  // From here on status_coordinates() writes to panes 5 and 6 of this layout instead of panes 2
  // and 3 of the other.
  g_status_fields = 6;
  g_status.assign(6, {});
  // Shares of the bar's width, adding up to 1: four times 0.1 and twice 0.3.
  const double widths[6] = {0.1, 0.1, 0.1, 0.1, 0.3, 0.3};
  // The two text panes must stay last, because set_status_texts() writes to numbers 5 and 6.
  const int kinds[6] = {rwkit::StatusDate, rwkit::StatusTime, rwkit::StatusNum, rwkit::StatusCaps, rwkit::StatusText,
                        rwkit::StatusText};
  // j counts from 0, whereas set_status_item() is given numbers counted from 1: the panes at j = 4
  // and 5 are its 5 and 6.
  for (int j = 0; j < 6; ++j) rwkit::define_status_pane(g_status[j], "", widths[j], kinds[j]);
  // a layout of the mouse tools gives way to the general one
  if (c.main_window) rwkit::set_status_bar(c.main_window, g_status, 6);
}

namespace {
// Shared by new_status() and clear_status(), which differ only in the text of the first pane. The
// layout is recorded even without a window, so the state in memory stays the same either way.
void three_panes(Cardomex& c, const std::string& first) {
  std::vector<rwkit::StatusPane> panes(3);
  const double widths[3] = {0.5, 0.25, 0.25};
  // Half of the width goes to the prompt and a quarter to each coordinate; the latter two start
  // empty and are filled by status_coordinates().
  for (int j = 0; j < 3; ++j) rwkit::define_status_pane(panes[j], j == 0 ? first : "", widths[j], rwkit::StatusText);
  g_three = panes;
  // Remains 3 until general_status_bar() sets it back to 6; while it does, coordinates go into
  // this layout.
  g_status_fields = 3;
  if (c.main_window) rwkit::set_status_bar(c.main_window, panes, 3);
}
}  // namespace

// Shows the prompt for picking points with the mouse and turns the other two panes over to the
// coordinates.
void new_status(Cardomex& c) { three_panes(c, "Mouse: Left : select point / Right: Valid & exit"); }
// Blanks the prompt and the coordinates but stays in the three-pane layout; going back to date,
// time and key states takes a call of general_status_bar().
void clear_status(Cardomex& c) { three_panes(c, ""); }

// Shows a passing message. The pane is local and neither g_status_fields nor the stored layouts
// change, so the next status_coordinates() brings back whichever layout was current before.
void one_pane_status(Cardomex& c, const std::string& text) {
  if (!c.main_window) return;
  std::vector<rwkit::StatusPane> pane(1);
  rwkit::define_status_pane(pane[0], text, 0.5, rwkit::StatusText);
  rwkit::set_status_bar(c.main_window, pane, 1);
}

// A reference to the shared tree: it is empty before menu_definition(), and pointers to items
// taken from it do not outlive the next rebuild.
const std::vector<rwkit::MenuItem>& menu_tree() { return g_menu; }
// The records as last defined for the powder toolbar, whichever toolbar is installed.
const std::vector<rwkit::ToolbarItem>& powder_toolbar() { return g_powder; }
// The six-pane layout, even while three panes or a single message are on show.
const std::vector<rwkit::StatusPane>& status_layout() { return g_status; }

// Writes the last two panes of the general layout, numbered from 1 as in the parameter names, and
// sends the whole layout to the window, which also replaces a one-pane message.
void set_status_texts(Cardomex& c, const std::string& pane5, const std::string& pane6) {
  // The size test covers a call made before general_status_bar(), when g_status is still empty and
  // has no panes 5 and 6.
  if (!c.main_window || g_status.size() < 6) return;
  rwkit::set_status_item(g_status, 5, pane5);
  rwkit::set_status_item(g_status, 6, pane6);
  rwkit::set_status_bar(c.main_window, g_status, 6);
}

// Lets callers report the pointer's position without knowing which layout is current: x and y land
// in panes 5 and 6 of the general bar, or in 2 and 3 of the mouse tools' bar.
void status_coordinates(Cardomex& c, const std::string& x, const std::string& y) {
  // Both tests must hold for the three-pane path, so that panes 2 and 3 surely exist in g_three;
  // otherwise the general path is taken, which makes its own checks.
  if (g_status_fields != 3 || g_three.size() != 3) return set_status_texts(c, x, y);
  if (!c.main_window) return;
  // Pane 1 is left alone, so the prompt stays readable while the coordinates change. The stored
  // copy is updated first and then sent whole.
  rwkit::set_status_item(g_three, 2, x);
  rwkit::set_status_item(g_three, 3, y);
  rwkit::set_status_bar(c.main_window, g_three, 3);
}

namespace {
// Searches depth first, testing an item before its submenu, and returns the first match. Useful
// for command ids, which are distinct; 0 would just give the first popup met. The pointer leads
// into the vector itself, so changes made through it reach g_menu.
rwkit::MenuItem* find_item(std::vector<rwkit::MenuItem>& items, int id) {
  for (auto& i : items) {
    // i is a reference; taking the address of a copy would leave a dangling pointer after the loop
    // step.
    if (i.id == id) return &i;
    // A null result from one submenu does not end the search, which goes on with the next item.
    if (auto* f = find_item(i.submenu, id)) return f;
  }
  return nullptr;
}
}  // namespace

// Greys or enables a popup by its text, since popups share id 0. It looks just one level below the
// bar and needs the exact spelling, '&' included: "Save &as ..." is found, "Save as ..." is not,
// nor is a popup at depth 2. Without a match nothing happens. The bit operations change the grey
// bit and leave the others as they were.
void enable_submenu(const std::string& text, bool enable) {
  for (auto& top : g_menu)
    for (auto& item : top.submenu)
      if (item.id == 0 && item.text == text)
        rwkit::update_menu_item(item, enable ? (item.state & ~rwkit::MenuGrey) : (item.state | rwkit::MenuGrey));
}

// Sets or removes the tick of one command at any depth of the menu; an id that is not in g_menu is
// ignored.
void check_menu_item(int id, bool checked) {
  rwkit::MenuItem* item = find_item(g_menu, id);
  if (!item) return;
  // the item stays enabled or greyed as it is now on the bar
  const int live = rwkit::menu_item_state(id);
  // A negative live state means that the kit has none to give, and the stored one is used. Taking
  // the live bit first matters when the two differ: an item greyed on the bar but enabled in
  // g_menu stays greyed, where the stored state would have enabled it as a side effect of ticking.
  const int grey = (live >= 0 ? live : item->state) & rwkit::MenuGrey;
  // Both bits are cleared before being put back. If the old tick stayed in, a call with checked =
  // false could not remove it.
  const int rest = item->state & ~(rwkit::MenuGrey | rwkit::MenuChecked);
  rwkit::update_menu_item(*item, rest | grey | (checked ? rwkit::MenuChecked : 0));
}

// Shows or hides the navigation group in turn. A toggle of 1 means shown: a call with 0 enables
// the buttons and leaves 1, the next call hides them and leaves 0.
void modif_powder_toolbar(Cardomex& c) {
  // Worked out from the value before the flip at the end; flipping first would reverse the result.
  const int state = c.navigation_toggle == 1 ? rwkit::ToolHidden : rwkit::ToolEnabled;
  if (c.powder_toolbar_on) {  // the buttons and their separator are the powder toolbar's
    // Relies on 2001 to 2012 being consecutive and all belonging to this group.
    for (int id = 2001; id <= 2012; ++id) rwkit::update_toolbar_item(id, state);
    // The separator has id 0 like the others, so it is reached by its place: nine entries, twelve
    // navigation buttons, then this one, counted from 1.
    rwkit::update_toolbar_slot(22, state);
  }
  // Flipped even when the single-crystal toolbar is installed and no button was touched.
  c.navigation_toggle = c.navigation_toggle == 1 ? 0 : 1;
}

// Shows or hides one pair of previous/next buttons, chosen by name. Trailing blanks are dropped
// first, so "hkl  " matches, but case and leading blanks count.
void modif_toolbar(Cardomex& c, const std::string& name) {
  std::string n = name;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // Points to the toggle of the chosen pair, so that one piece of code below serves all three.
  int* flag = nullptr;
  int a = 0, b = 0;
  // The commas keep the three assignments in a single statement; with semicolons and no braces the
  // else branches would no longer attach to this if.
  if (n == "hkl") flag = &c.hkl_pair_toggle, a = 2013, b = 2014;
  else if (n == "prf") flag = &c.prf_pair_toggle, a = 2015, b = 2016;
  else if (n == "dist") flag = &c.dist_pair_toggle, a = 2018, b = 2019;
  // Any other name, the empty one included, leaves buttons and toggles untouched.
  if (!flag) return;
  // With "prf" and a toggle of 0, buttons 2015 and 2016 are enabled and the toggle becomes 1; a
  // second call hides them again. As above, the state is read before the toggle changes.
  const int state = *flag == 1 ? rwkit::ToolHidden : rwkit::ToolEnabled;
  rwkit::update_toolbar_item(a, state);
  rwkit::update_toolbar_item(b, state);
  *flag = *flag == 1 ? 0 : 1;
}

// Keeps the command for a later REDO and lets the button follow it: hidden without a command,
// otherwise shown with the command in its hint.
void update_toolbar_redo(Cardomex& c, const std::string& command) {
  // Stored exactly as given, blanks included, and before the test, so a blank command also
  // replaces the previous one.
  c.redo_command = command;
  // The trimmed copy serves this test alone, so a command made up of spaces counts as none.
  if (trim(command).empty())
    rwkit::update_toolbar_item(2023, rwkit::ToolHidden);
  else
    rwkit::update_toolbar_item(2023, rwkit::ToolEnabled, "REDO command: " + text::rtrim(command, " \t"));  // leading blanks kept
}

}  // namespace cardomex
