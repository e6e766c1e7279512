// Live_Plot: the observed pattern of the run in the plot pane, redrawn after
// each cycle (observed points, calculated and difference curves, reflection
// ticks, excluded regions, axes and a title line), and again after the run
// when the main window zooms, resets or is resized.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Live_Plot {

using Run_Model::Control_File_Model;

struct Plot_Limits_Type {
  float Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0, Ystep = 0;
};

struct Plot_State {
  Plot_Limits_Type Plot_Limits;
  bool Plot_Initialised = false;
  bool Plot_Reset_Pending = false;
  int Pane = -1;         // the plot pane
  int Plot_Bitmap = 0;   // the off-screen picture of the last drawing; 0 none
  int Pattern = 1;       // the plotted pattern
  int Cycle_Counter = 0; // shown in the title line
  float Chi2 = 0;        // of the plotted pattern
};
Plot_State& State();

// The ranges of the plotted pattern (no drawing).
Plot_Limits_Type Limits_Of(const Control_File_Model& m, int pattern);
// Sets State().Plot_Limits from the plotted pattern.
void Live_Plot_Limits(const Control_File_Model& m);
// Clears the pane and sets its units, the plotting area and its plot units
// from the limits.
void Live_Plot_Frame();
// The whole picture, drawn into an off-screen bitmap of the pane's size and
// copied into the pane in one step.  Without `redraw` (an update during the
// cycles) the background is added to the calculated intensities.
void Live_Plot_Draw(const Control_File_Model& m, bool redraw);
// Sets the frame up when needed, then draws when cycle > 0.
void Live_Plot_Update(const Control_File_Model& m, int cycle);

// The title line of the picture; its Chi2 is that of the plotted pattern
// over all its non-excluded points, which the title says after the line.
std::string Title_Line(const Control_File_Model& m);

// Limits that can be drawn: finite, Xmin < Xmax and Ystep > 0.
bool Drawable(const Plot_Limits_Type& l);

}  // namespace Live_Plot
