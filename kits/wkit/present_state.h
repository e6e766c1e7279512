// State of the presentation graphics, shared by its source files.
#pragma once

#include <vector>

#include "kits/wkit/wkit.h"

namespace wkit::detail {

struct Presentation {
  float ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;  // area, fractions of the graphics units' range
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;      // plot units of its corners
  bool log_x = false, log_y = false;         // base-10 axes
  PlotKind kind = PlotKind::LineGraph;
  int sets = 1, values = 0;
  std::vector<SetStyle> styles;                  // by set, 0-based; grown on demand
  float lx1 = 0.85f, ly1 = 0.5f, lx2 = 0.95f, ly2 = 0.85f;  // legend area, fractions of the drawing area
  float rmax = 1;                                // polar units
  bool polar = false;
  float z1 = 0, z2 = 1;                          // 3-D units
  float rotation = 45, elevation = 30;           // view angles, degrees
  int bands = 0;                                 // bands of the last filled contour
  bool blended_key = false;                      // its bands blended from set 1 to set 2
  int decimals[3] = {0, 0, 0};                   // scale numbers of x, y, z: 0 from the tick step
  float label_angle[3] = {0, 0, 0};              // their angles, degrees anticlockwise
  std::vector<double> user_ticks[3];             // the caller's tick values of x, y, z; empty: the kit's
  bool three_set = false;                        // the uniform surface's three colours given
  unsigned three[3] = {0, 0, 0};                 // darkest first
};

Presentation& pg();
// The style of a set (1-based), the kit's default for a set never styled.
SetStyle& set_style(int set);
// Plot units to graphics units with the log axes; NaN for a point a log axis
// cannot show.
void plot_to_graphics(float x, float y, float& gx, float& gy);
// A point in plot units of the 3-D view: screen coordinates of the unit box
// turned and tilted, and its depth towards the viewer.
void view_of(float x, float y, float z, double& sx, double& sy, double& depth);
// The plotting area's corners in the graphics units of the selected surface.
void area_units(float& l, float& b, float& r, float& t);

}  // namespace wkit::detail
