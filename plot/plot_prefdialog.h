// Dialog 115 "Preferences": its eight tab pages, the choice lists of its
// combo boxes, the edit copy of the values it edits without reading them
// back from controls, and the routines that fill, read and repaint each tab.
// The routines work on the loaded dialog; each selects the page it needs
// and dialog 115 again before it returns.
#pragma once

#include <string>
#include <vector>

#include "plot/plot_state.h"

namespace cardomex {

// Page numbers of the tab control 1075, in the order of its tabs.
enum Preference_Page : int {
  Pref_Dialog = 115,
  Pref_Tabs = 1075,
  Page_Environment = 118,
  Page_Graph2D = 111,
  Page_Graph3D = 112,
  Page_Surface = 114,
  Page_Profiles = 116,
  Page_PRF = 117,
  Page_QuickView = 113,
  Page_Contour = 125,
};

// The choice lists (entries blank-padded to their width when shown).
namespace Pref_Lists {
extern const std::vector<std::string> Line_Styles_None, Line_Styles, Line_Styles_All, Pitches, Pitches_All, Markers,
    Markers_All, Text_Positions, Fonts, Text_Styles, YLabel_Orientations, Legend_Positions, Contour_Types,
    Colour_Counts, Surface_Types;
extern const int Marker_Codes[8], Marker_Second_Codes[8], Font_Codes[4], Style_Bits[9];
extern const char Justification[4];
extern const char* const Orientation_Codes[10];
}  // namespace Pref_Lists

// The values the dialog edits before Apply (colours, line styles, pitches,
// match flags, live mode, contour and surface choices).
extern Preferences Preferences_Edit_Copy;

void Register_Preference_Dialog();
void Fill_Preference_Dialog(Plot_State& S);
void Fill_Profile_Rows(Plot_State& S);
void PutFieldSubD_Pref_Environment(Plot_State& S);
void PutFieldSubD_Pref_PRF(Plot_State& S);
void PutFieldSubD_Pref_Contour(Plot_State& S);
void PutFieldSubD_Pref_Graph2D(Plot_State& S);
void PutFieldSubD_Pref_Graph3D(Plot_State& S);
void PutFieldSubD_Pref_Surface(Plot_State& S);
void GetFieldSubD_Pref_Profiles(Plot_State& S);
void GetFieldSubD_Pref_Graph2D(Plot_State& S);
void GetFieldSubD_Pref_PRF(Plot_State& S);
void Show_Swatches_Profiles();
void Show_Swatches_PRF();
void Show_Swatches_Contour();
void Show_Swatches_Graph2D();
void Show_Swatches_Graph3D();
void Show_Swatches_Surface();
void Show_Swatches_QuickView();
void Set_Palette_A();
// The page the dialog opens on for the plot mode (and the quick view).
int Preference_Start_Page(const Plot_State& S);
// A field-changed message of the dialog: acts only when the field left and
// the field entered are the same one.
void Preference_Field_Changed(Plot_State& S, const wkit::Message& m);
// A push button other than Exit; Apply, the saves, the load, the colour
// and program selectors.
void Preference_Button(Plot_State& S, int button);
// Apply: every tab into the preferences, then the plots redrawn.
void Apply_Preference_Dialog(Plot_State& S);

}  // namespace cardomex
