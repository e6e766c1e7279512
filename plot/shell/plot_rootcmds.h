// The root window's commands and mouse behaviour beyond the main handler:
// numbered runs, the copy of profile 1, the spectral lines and their
// markers, the labels of the reflections under the pointer and the
// clipboard dialog 128 they are copied into, the centre target, and the
// outside programs started from a selector.
#pragma once

#include <string>
#include <vector>

#include "plot/shell/plot_state.h"

namespace cardomex {

// false for a command that is none of these.
bool Root_Command(Plot_State& S, int command);
// The default mouse behaviour's spectral-line markers, reflection labels,
// clipboard and pointed pattern; true when the message needs nothing more.
bool Mouse_Default_Extras(Plot_State& S, const wkit::Message& m);
// The profile-result reflections labelled on screen (numbers from 1).
const std::vector<int>& Labelled_PRF_Reflections();
// The plot drawn again with the reflection labels that were on screen.
void Refresh_Keeping_Labels(Plot_State& S);
// Messages of the text-editor window; false for those of other windows.
bool Ihand_WinEditor(Plot_State& S, const wkit::Message& m);
// Buttons of the clipboard dialog 128.
void Ihand_ClipBoard(Plot_State& S, const wkit::Message& m);
// The centre target of the 2-D plot, when switched on (frame units).
void Draw_Centre_Target();
// With the profile list cleared: the centre target off, the labels and the
// clipboard dialog gone.
void Clear_Root_Extras();
void Register_Root_Dialogs();
// The program's icon (Images/cardomex/2001.png of the suite folder) into the
// picture field of the selected About dialog; left blank when it is missing.
void Put_Program_Icon(const Plot_State& S);

// 2 asin((w2 / w) sin(t / 2)), degrees; the arcsine of a value beyond 1 is 90.
float TwoTheta_At_Wavelength(float t, float w, float w2);
// Reflections of profile-result entry `active` within 2 % of the view width
// of x, while y lies in the tick band; at most 28, numbers from 1.
std::vector<int> Search_PRF_Refl(const Plot_State& S, float x, float y);
// The reflections of HKL Gen within 1 % of the view of x whose mark reaches
// above y (numbers from 1, at most 28).
std::vector<int> Search_HKLGen_Refl(const Plot_State& S, float x, float y);
// The profile whose intensity at x is nearest y (lower number on a tie);
// `profile` unchanged when none spans x.
void Search_Pointed_Pattern(const Plot_State& S, float x, float y, int& profile);
// The listing of the found reflections put on top of the clipboard text.
std::string Clipboard_Listing(const Plot_State& S, const std::vector<int>& found, const std::string& previous);
// The first n reflections of `list` listed on top of the clipboard dialog's
// text, the dialog opened first when it is closed; nothing when n < 1.
void Reflections_To_Clipboard(Plot_State& S, int n, const std::vector<int>& list);

}  // namespace cardomex
