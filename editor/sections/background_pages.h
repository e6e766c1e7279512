// The background page (118: the kind of background of a pattern, the
// origin of its polynomial and the window of a Fourier filter) and the
// excluded-regions page (119: up to 25 ranges left out) of the Patterns
// dialog.  Each stores on its own OK; a number out of its range, or a
// region cell that holds none, is refused and nothing is stored.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Background_Page = 118, Excluded_Regions_Page = 119;

void Page_Background(Editor_State& E, int pattern);
void Page_Excluded_Regions(Editor_State& E, int pattern);
std::vector<wkit::DialogTable> Background_Page_Tables();

// Their steps on the loaded dialogs (the pages' loops call them).
void Background_Fill(const Editor_State& E, int pattern);
void Background_Field_Changed(int field);
bool Background_Store(Editor_State& E, int pattern);
void Excluded_Fill(const Editor_State& E, int pattern);
void Excluded_Count_Changed();
bool Excluded_Store(Editor_State& E, int pattern);

// The control-file value of Nba (its sign: the kind) stored for the chosen
// entry (1..8) of the background kinds, from the value held (kept for 0:
// none chosen).
int Background_Kind_Stored(int entry, int held);
// The entry (1..8) that shows a control-file value of Nba; 0 none.
int Background_Kind_Entry(int nba);

}  // namespace Ovrin
