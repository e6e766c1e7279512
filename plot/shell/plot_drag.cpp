// The special mouse modes of the 2-D profile plots: dragging the plot,
// marking an excluded region, shifting the profiles by an arrow and scaling
// their x or y values by a factor; the last three ask before they change
// any profile.
#include <algorithm>
#include <cmath>
#include <string>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/calc/plot_ops.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

namespace {

using wkit::MessageKind;

// The plot area's frame in graphics units, on a page of 1200 by 800: 840 units wide and 560 high,
// with y growing upward along with the data.
constexpr float GX0 = 180, GX1 = 1020, GY0 = 120, GY1 = 680;

// An empty text is sent as one blank, so callers pass "" to clear a part.
void status(int part, const std::string& t) { wkit::status_bar_text(0, part, t.empty() ? " " : t); }

// Shows the pointer's position in parts 3 and 4. Outside the view both parts are blanked, so no
// stale coordinates stay on show.
void readout(const Plot_State& S, float x, float y, bool inside) {
  status(3, inside ? " X= " + text::rtrim(fortran_io::write_F(x, 12, 4)) : "");
  status(4, inside ? " Y= " + text::rtrim(fortran_io::write_F(y, 12, 1)) : "");
  (void)S;
}

// The comparisons are strict: a point exactly on the frame counts as outside.
bool inside_view(const View& v, float x, float y) {
  return v.x_min < x && x < v.x_max && v.y_min < y && y < v.y_max;
}

// Linear map from plot coordinates to graphics units. With x running from 0 to 100, x = 25 gives
// 180 + 0.25 * 840 = 390. It does not clamp, so a point beyond the view lands outside the frame,
// and it divides by the view's extent, which must not be zero.
void plot_to_graphics(const Plot_State& S, float x, float y, float& gx, float& gy) {
  const View& v = S.shown_view();
  gx = GX0 + (x - v.x_min) / (v.x_max - v.x_min) * (GX1 - GX0);
  gy = GY0 + (y - v.y_min) / (v.y_max - v.y_min) * (GY1 - GY0);
}

// Selects the 1200 by 800 units in which the frame constants and the pointer positions kept in
// Drag are counted, so it has to run before an overlay is drawn.
void overlay_units() {
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::IGrColour("Yellow");
}

// Asks before a change, listing under the head the file names of the profiles whose mark is 1, the
// same test that Shift_Profiles and Scale_Profiles use to pick what they change. True only when
// the box returns 1.
bool confirmed(Plot_State& S, const std::string& head) {
  std::string m = head;
  for (int k = 0; k < S.nperfiles; ++k)
    if (S.Selection_Marks[static_cast<std::size_t>(k)] == 1)
      m += text::rtrim(S.ProfilePRF[static_cast<std::size_t>(k)].File_Name) + "\r";
  // The record keeps the text with its '\r' breaks; only the copy that is shown gets new lines.
  S.Shown_Boxes.push_back(m);
  std::replace(m.begin(), m.end(), '\r', '\n');  // the box breaks its lines at new lines
  return wkit::WMessageBox(wkit::BoxButtons::OkCancel, wkit::BoxIcon::Question, 1, m, "Confirmation") == 1;
}

std::string left_adjusted(float v) {
  const std::string t = fortran_io::write_F(v, 12, 4);
  return text::fit(text::ltrim(t), t.size());
}

// Leaves the special mode: with MoveMode 0, Mouse_Special_Mode no longer takes the messages. Drag
// is wiped as well, so a caller that still needs the gesture's end points must convert them before
// calling this.
void end_mode(Plot_State& S) {
  S.MoveMode = 0;
  S.Drag = {};
  wkit::WCursorShape(wkit::CursorShape::Arrow);
}

// Dragging the whole plot (1).
void drag_plot(Plot_State& S, const wkit::Message& m, float x, float y) {
  auto& D = S.Drag;
  if (m.kind == MessageKind::ButtonDown && m.value1 == 1) {
    // A drag can only start inside the view; a press elsewhere leaves the mode on and waits for
    // another one.
    if (inside_view(S.shown_view(), x, y)) D.active = true, D.x0 = x, D.y0 = y;
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 3) {
    // Button 3 leaves the mode and swaps the two menu entries back, as Cmd_End_Shift does in
    // Move_Mode_Command.
    end_mode(S);
    wkit::WMenuSetState(Cmd_End_Shift, wkit::MenuState::Enabled, 0);
    wkit::WMenuSetState(Cmd_Shift_All_Graphically, wkit::MenuState::Enabled, 1);
  } else if (m.kind == MessageKind::ButtonUp) {
    D.active = false;
  } else if (m.kind == MessageKind::MouseMove) {
    if (D.active && inside_view(S.shown_view(), x, y)) {
      // The window moves against the pointer by half its step, so the data follow it. A pointer
      // going from x = 10 to x = 12 gives dx = -1, and both x limits drop by 1, which keeps the
      // window's width.
      const float dx = (D.x0 - x) / 2, dy = (D.y0 - y) / 2;
      S.Plot_Xmin += dx, S.Plot_Xmax += dx, S.Plot_Ymin += dy, S.Plot_Ymax += dy;
      Plot_Refresh(S);
    }
    // Updated on every move, also when idle or outside, so that coming back into the view does not
    // add up the whole way travelled outside.
    D.x0 = x, D.y0 = y;
  }
}

// Gives the graphics x for one edge of the band, pulled in when the pointer is off the allowed
// range. In a window from -10 to 90, x = -4 snaps to x = 0, at 180 + 0.1 * 840 = 264, and x = 95
// snaps to the right side, 1020. Within the range the pointer's own gx is kept.
float band_edge(const Plot_State& S, float gx, float x) {
  float e = gx;
  if (x < 0) {
    float g0 = 0, unused = 0;
    plot_to_graphics(S, 0, 0, g0, unused);
    e = g0;
  } else if (x < S.Plot_Xmin) {
    e = GX0;
  }
  if (x > S.Plot_Xmax) e = GX1;
  return e;
}

void draw_band(const Plot_State::Drag_State& D) {
  overlay_units();
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  // The edges are sorted because the band may be dragged to the left as well as to the right.
  wkit::IGrRectangle(std::min(D.gx0, D.gx1), GY0, std::max(D.gx0, D.gx1), GY1);
}

// Marking an excluded region (2): a band between press and release.
void excluded_region(Plot_State& S, const wkit::Message& m, float x, float y) {
  auto& D = S.Drag;
  if (m.kind == MessageKind::MouseMove) {
    readout(S, x, y, inside_view(S.shown_view(), x, y));
    if (D.active) {
      D.gx1 = band_edge(S, m.x, x);
      // The plot is redrawn first and the band goes on top; in the other order the redraw could
      // cover the band.
      Plot_Refresh(S);
      draw_band(D);
    }
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 1) {
    D.active = true;
    // Both edges start at the press. It may lie outside the view, since band_edge brings it in.
    D.gx0 = D.gx1 = band_edge(S, m.x, x);
    draw_band(D);
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 3) {
    wkit::WMenuSetState(Cmd_Select_Excluded_Regions, wkit::MenuState::Enabled, 1);
    end_mode(S);
  } else if (m.kind == MessageKind::ButtonUp && m.value1 == 1 && D.active) {
    wkit::WMenuSetState(Cmd_Select_Excluded_Regions, wkit::MenuState::Enabled, 1);
    float a = 0, b = 0, unused = 0;
    // The edges go back to plot x here, before end_mode clears them. Only x matters for a region,
    // so GY0 serves as any y.
    Pointer_To_Plot(S, D.gx0, GY0, a, unused);
    Pointer_To_Plot(S, D.gx1, GY0, b, unused);
    end_mode(S);
    if (S.nperfiles == 1) {
      // One profile: the region is its own, no question asked.
      if (!Add_Excluded_Region(S, {1}, std::min(a, b), std::max(a, b)).empty())
        Error_Message(S, "Profile No " + text::rtrim(S.ProfilePRF[0].File_Name) +
                             "has too much number of Excluded Regions");
    } else {
      // This int hides the function status() within the branch.
      int status = 0;
      std::string message;
      // With several profiles the question of which ones get the region is left to this call; a
      // "Cancelled" answer is not reported as an error.
      Insert_Excluded_Region(S, a, b, status, message);
      if (status != 0 && text::strip(message) != "Cancelled") Error_Message(S, message);
    }
    if (S.Prefs.ExclRegion_IgnoreSides) Plot_ReMake(S);
    else Plot_Refresh(S);
  }
}

// Shifting the selected profiles by a dragged arrow (3).
void offset_align(Plot_State& S, const wkit::Message& m, float x, float y) {
  auto& D = S.Drag;
  const View& v = S.shown_view();
  if (m.kind == MessageKind::MouseMove) {
    D.inside = inside_view(v, x, y);
    readout(S, x, y, D.inside);
    if (D.active) {
      float gx = m.x, gy = m.y;
      // Outside the view the arrow's tip stays on the frame: the pointer is clamped in plot
      // coordinates and mapped back. With x from 0 to 100, a pointer at x = 120 puts the tip at gx
      // = 1020.
      if (!D.inside) plot_to_graphics(S, std::clamp(x, v.x_min, v.x_max), std::clamp(y, v.y_min, v.y_max), gx, gy);
      D.gx1 = gx, D.gy1 = gy;
      Plot_Refresh(S);
      overlay_units();
      wkit::line_width(2);
      wkit::IGrArrow(D.gx0, D.gy0, D.gx1, D.gy1);
      wkit::line_width(1);
    }
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 1) {
    if (!inside_view(v, x, y)) return;
    D.active = true;
    // Tail and tip start together, so a click without a move yields a shift of 0, 0.
    D.gx0 = D.gx1 = m.x, D.gy0 = D.gy1 = m.y;
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 3) {
    end_mode(S);
  } else if (m.kind == MessageKind::ButtonUp && m.value1 == 1 && D.active) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The shift is taken from the drawn arrow, not from the release position, so a release outside
    // the view uses the clamped tip. Both ends must be read before end_mode.
    Pointer_To_Plot(S, D.gx0, D.gy0, x0, y0);
    Pointer_To_Plot(S, D.gx1, D.gy1, x1, y1);
    end_mode(S);
    const float dx = x1 - x0, dy = y1 - y0;
    const std::string head = "The following profiles will be shift to\rthe relative position: " +
                             text::rtrim(fortran_io::write_F(dx, 8, 3)) + " , " +
                             text::rtrim(fortran_io::write_F(dy, 8, 1)) + "\r";
    if (confirmed(S, head)) Shift_Profiles(S, dx, dy);
    // Redraws after a refusal too, which takes the arrow off the plot.
    Plot_Refresh(S);
  }
}

// A reference line of a scaling gesture through graphics x (or y) g, over
// the plot area's height (or width).
void reference_line(float g, bool on_x) {
  if (on_x) wkit::IGrMoveTo(g, GY0), wkit::IGrLineTo(g, GY1);
  else wkit::IGrMoveTo(GX0, g), wkit::IGrLineTo(GX1, g);
}

// The scaling overlay: the pivot line dotted in black (width 2), the start
// line in black, then the arrow (width 2) and the marker line in yellow.
void scale_overlay(const Plot_State& S, bool on_x, bool with_arrow) {
  const auto& D = S.Drag;
  wkit::IGrUnits(0, 0, 1200, 800);
  wkit::IGrColour("Black");
  wkit::IGrLineType(wkit::LineType::Dotted);
  wkit::line_width(2);
  reference_line(D.gpivot, on_x);
  wkit::line_width(1);
  wkit::IGrLineType(wkit::LineType::Solid);
  // Right after the pivot click there is no start point or drag yet, so only the pivot line is
  // drawn.
  if (!with_arrow) return;
  reference_line(on_x ? D.gx0 : D.gy0, on_x);
  wkit::IGrColour("Yellow");
  wkit::line_width(2);
  wkit::IGrArrow(D.gx0, D.gy0, D.gx1, D.gy1);
  wkit::line_width(1);
  reference_line(on_x ? D.gx1 : D.gy1, on_x);
}

// Scaling x (5) or y (4): a pivot click, then a drag from a start point.
void scale(Plot_State& S, const wkit::Message& m, float x, float y, bool on_x) {
  auto& D = S.Drag;
  const View& v = S.shown_view();
  const std::string X = on_x ? "X" : "Y";
  if (m.kind == MessageKind::MouseMove) {
    D.inside = inside_view(v, x, y);
    if (D.inside) {
      status(1, D.Pivot_Set ? "Select multiply factor to scaling " + X + "."
                            : "Select pivot reference point to scaling " + X + ".");
    } else {
      status(1, "Warning, out of plotting zone.");
    }
    readout(S, x, y, D.inside);
    if (D.active && D.Pivot_Set) {
      float px = on_x ? std::clamp(x, v.x_min, v.x_max) : x, py = on_x ? y : std::clamp(y, v.y_min, v.y_max);
      // A reference to the scaled coordinate, so that the limits below write straight into px or
      // py.
      float& t = on_x ? px : py;
      // The end value may not cross zero from the side where the drag started. A start at 50 with
      // the pointer at -10 gives t = 0, which keeps the factor from turning negative.
      if (D.positive && t <= 0) {
        t = 0;
        status(1, "Warning, " + X + " final value can't be lower that " + X + " ref selected.");
      } else if (!D.positive && t >= 0) {
        t = 0;
        status(1, "Warning, " + X + " final value can't be upper that " + X + " ref selected.");
      }
      plot_to_graphics(S, px, py, D.gx1, D.gy1);
      // The arrow is held parallel to the scaled axis. The other coordinate was left unclamped
      // above because it is replaced here.
      if (on_x) D.gy1 = D.gy0;
      else D.gx1 = D.gx0;
      Plot_Refresh(S);
      scale_overlay(S, on_x, true);
    }
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 1) {
    if (!inside_view(v, x, y)) return;
    D.active = true;
    D.gx0 = D.gx1 = m.x, D.gy0 = D.gy1 = m.y;
    // The second press fixes the sign of the start value, which limits the moves that follow.
    if (D.Pivot_Set) D.positive = (on_x ? x : y) > 0, scale_overlay(S, on_x, true);
    else status(1, "Select multiply factor to scaling " + X + ".");
  } else if (m.kind == MessageKind::ButtonDown && m.value1 == 3) {
    status(1, "");
    end_mode(S);
  } else if (m.kind == MessageKind::ButtonUp && m.value1 == 1 && D.active) {
    if (!inside_view(v, x, y)) return;  // ignored outside; the next release inside ends it
    D.active = false;
    // The first click only sets the pivot and returns with the mode still on; the next press and
    // release supply the factor.
    if (!D.Pivot_Set) {
      float x0 = 0, y0 = 0;
      Pointer_To_Plot(S, D.gx0, D.gy0, x0, y0);
      if (std::fabs(on_x ? y0 - y : x0 - x) > 0.02f) {
        Error_Message(S, "Error selecting " + X + " ref. Try again!");
        return;
      }
      D.Pivot_Set = true;
      D.gpivot = on_x ? m.x : m.y;
      scale_overlay(S, on_x, false);
      return;
    }
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Pointer_To_Plot(S, D.gx0, D.gy0, x0, y0);
    Pointer_To_Plot(S, D.gx1, D.gy1, x1, y1);
    status(1, "");
    end_mode(S);
    const float start = on_x ? x0 : y0, end = on_x ? x1 : y1;
    if (start == 0) {
      Plot_Refresh(S);  // no factor from a start at 0
      return;
    }
    // Both values are measured from 0: a drag from 40 to 60 gives 1.5, one from 40 to 20 gives
    // 0.5.
    const float f = end / start;
    const std::string eq = text::rtrim(X + "' = " + left_adjusted(f) + X + text::rtrim(left_adjusted(0)));
    const std::string head = "The following profiles will be scaling at " + X + " according\rto following equation: " +
                             eq + "\r";
    if (confirmed(S, head)) Scale_Profiles(S, f, on_x);
    Plot_Refresh(S);
  }
}

}  // namespace

// Like its four siblings below, turns the pointer position into plot coordinates and passes these
// on along with the message, whose own m.x and m.y remain in graphics units for the overlays.
void MouseMovement_DragPlot(Plot_State& S, const wkit::Message& m) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  drag_plot(S, m, x, y);
}

void MouseMovement_SelExclReg(Plot_State& S, const wkit::Message& m) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  excluded_region(S, m, x, y);
}

void MouseMovement_OffsetAlign(Plot_State& S, const wkit::Message& m) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  offset_align(S, m, x, y);
}

void MouseMovement_ScaleY(Plot_State& S, const wkit::Message& m) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  scale(S, m, x, y, false);
}

void MouseMovement_ScaleX(Plot_State& S, const wkit::Message& m) {
  float x = 0, y = 0;
  Pointer_To_Plot(S, m.x, m.y, x, y);
  scale(S, m, x, y, true);
}

// Moves the data of the marked profiles themselves, not the window. The stored limits move along
// so that they still match the points, and excluded regions follow in x only: with dx = 0.5, a
// region from 10 to 12 becomes 10.5 to 12.5.
void Shift_Profiles(Plot_State& S, float dx, float dy) {
  for (int k = 0; k < S.nperfiles; ++k) {
    if (S.Selection_Marks[static_cast<std::size_t>(k)] != 1) continue;
    auto& p = S.ProfilePat[static_cast<std::size_t>(k)];
    auto& r = S.ProfilePRF[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.npts; ++i) p.x[static_cast<std::size_t>(i)] += dx, p.y[static_cast<std::size_t>(i)] += dy;
    p.x_min += dx, p.x_max += dx, p.y_min += dy, p.y_max += dy;
    for (int j = 0; j < r.Num_Excluded; ++j)
      r.Excluded_Low[static_cast<std::size_t>(j)] += dx, r.Excluded_High[static_cast<std::size_t>(j)] += dx;
  }
}

// Multiplies one axis of the marked profiles in place. A negative f would swap the order of
// minimum and maximum and of the low and high ends of the regions, so callers should pass one that
// is not negative.
void Scale_Profiles(Plot_State& S, float f, bool on_x) {
  for (int k = 0; k < S.nperfiles; ++k) {
    if (S.Selection_Marks[static_cast<std::size_t>(k)] != 1) continue;
    auto& p = S.ProfilePat[static_cast<std::size_t>(k)];
    auto& r = S.ProfilePRF[static_cast<std::size_t>(k)];
    auto& a = on_x ? p.x : p.y;
    for (int i = 0; i < p.npts; ++i) a[static_cast<std::size_t>(i)] *= f;
    // Excluded regions are ranges of x, so scaling y leaves them alone.
    if (on_x) {
      p.x_min *= f, p.x_max *= f;
      for (int j = 0; j < r.Num_Excluded; ++j)
        r.Excluded_Low[static_cast<std::size_t>(j)] *= f, r.Excluded_High[static_cast<std::size_t>(j)] *= f;
    } else {
      p.y_min *= f, p.y_max *= f;
    }
  }
}

// Returns true when a special mode has taken the message, and false when no mode is on or the plot
// is of another kind, so the caller can handle the message otherwise. The numbers are those set by
// Move_Mode_Command.
bool Mouse_Special_Mode(Plot_State& S, const wkit::Message& m) {
  if (S.MoveMode < 1 || S.MoveMode > 5) return false;
  if (S.Plot_Mode != "single" && S.Plot_Mode != "multi" && S.Plot_Mode != "multi_log") return false;
  switch (S.MoveMode) {
    case 1: MouseMovement_DragPlot(S, m); break;
    case 2: MouseMovement_SelExclReg(S, m); break;
    case 3: MouseMovement_OffsetAlign(S, m); break;
    case 4: MouseMovement_ScaleY(S, m); break;
    case 5: MouseMovement_ScaleX(S, m); break;
    default: break;
  }
  return true;
}

// The return value tells whether the command belongs to this group, not whether a mode was
// started.
bool Move_Mode_Command(Plot_State& S, int c) {
  const bool profiles = S.nperfiles > 0 &&
                        (S.Plot_Mode == "single" || S.Plot_Mode == "multi" || S.Plot_Mode == "multi_log");
  int mode = 0;
  switch (c) {
    case Cmd_Shift_All_Graphically: mode = 1; break;
    case Cmd_Select_Excluded_Regions: mode = 2; break;
    case Cmd_Offset_Align: mode = 3; break;
    case Cmd_Scaling_Y: mode = 4; break;
    case Cmd_Scaling_X: mode = 5; break;
    case Cmd_End_Shift:
      // Whatever mode followed the drag, the drag command comes back.
      end_mode(S);
      wkit::WMenuSetState(Cmd_End_Shift, wkit::MenuState::Enabled, 0);
      wkit::WMenuSetState(Cmd_Shift_All_Graphically, wkit::MenuState::Enabled, 1);
      return true;
    default: return false;
  }
  // Without profiles in a fitting plot mode the command counts as handled but changes nothing.
  if (!profiles) return true;
  S.MoveMode = mode;
  // Clears what an earlier gesture left, above all Pivot_Set; otherwise scaling would skip the
  // pivot click.
  S.Drag = {};
  if (mode == 1) {
    wkit::WCursorShape(wkit::CursorShape::Drag);
    // The start and end entries of the drag are enabled in turn, so only one of them can be chosen
    // at a time.
    wkit::WMenuSetState(Cmd_Shift_All_Graphically, wkit::MenuState::Enabled, 0);
    wkit::WMenuSetState(Cmd_End_Shift, wkit::MenuState::Enabled, 1);
  } else if (mode == 2) {
    // Enabled again by excluded_region, when the band is released or button 3 is pressed.
    wkit::WMenuSetState(Cmd_Select_Excluded_Regions, wkit::MenuState::Enabled, 0);
  } else if (mode == 4 || mode == 5) {
    status(1, std::string("Select pivot reference point to scaling ") + (mode == 5 ? "X" : "Y"));
  }
  return true;
}

}  // namespace cardomex
