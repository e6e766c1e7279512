/*
 * Works out the axis limits of one pattern from its data, then draws curves, ticks, excluded
 * regions and titles through wkit. State() holds the limits, pane, bitmap and title values that
 * these functions share with the main window. Live_Plot_Update is the entry during a run: it has
 * Live_Plot_Limits fill the limits, Live_Plot_Frame turn them into plot units, and Live_Plot_Draw
 * paint. Live_Plot_Draw sets no units of its own, so a change of the limits has to be followed by
 * Live_Plot_Frame before the next drawing.
 */
#include "main/wzdvk/live_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "kits/wkit/wkit.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Live_Plot {

namespace {

namespace fio = fortran_io;

// Starting value of the searches for a smallest or largest value. When no point falls in the range
// it stays in place and leaves Xmin above Xmax, which Drawable refuses.
constexpr float kBig = 1e10f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The plotting area: the whole pane but the room of the axis numbers and
// the y title at the left, the x numbers and title below and the title line
// above (their characters are fractions of the pane, so is the room).
constexpr float kLeft = 0.15f, kRight = 0.97f, kBottom = 0.11f, kTop = 0.91f;
// Character size of the axes and titles, in fractions of the picture.
constexpr float kCharWidth = 0.013333f, kCharHeight = 0.04f;
// Colour numbers hold red in the lowest byte, then green, then blue: 16711680 is 255 * 65536 and
// 32768 is 128 * 256.
constexpr unsigned kRed = 255, kBlack = 0, kBlue = 16711680, kGreen = 32768, kWhite = 16777215;

// The frame reaches three steps below Ymin and one above Ymax, to make room for ticks and
// difference curve. With Ymin 0, Ymax 100 and Ystep 8 it runs from -24 to 108, and the
// difference's zero line lies at -16.
float Bottom(const Plot_Limits_Type& l) { return l.Ymin - 3 * l.Ystep; }
float Top(const Plot_Limits_Type& l) { return l.Ymax + l.Ystep; }

// The drawing and the x title also ask for Ipr >= 0 before they treat a pattern as integrated;
// Limits_Of uses this rule alone.
bool Integrated_Rule(const Control_File_Model& m, int p) { return m.Cry > 0 || m.Pattern(p).Int; }

// The count is cut to the shorter array, so an index below it is valid in both TXV and Y. A
// negative NPTS becomes 0 before the cast, which would otherwise turn it into a huge count.
int Points(const Run_Model::Pattern_Record& r) {
  const std::size_t n = std::min({r.TXV.size(), r.Y.size(), static_cast<std::size_t>(std::max(r.NPTS, 0))});
  return static_cast<int>(n);
}

// Observed, calculated and difference values with the difference's zero
// line.  The intensities stay above Ymin, clear of the ticks below them at
// any zoom; everything else stays inside the frame (the clip is left on).
void Curves(const Control_File_Model& m, bool integrated, bool redraw) {
  const Plot_Limits_Type& l = State().Plot_Limits;
  const int p = State().Pattern;
  const Run_Model::Pattern_Record& r = m.Pattern(p);
  const int n = Points(r);
  const float ybot = Bottom(l), ytop = Top(l), zero = l.Ymin - 2 * l.Ystep;
  // Values far off the plot are held a few heights away, so that their
  // pixels stay small numbers; the clip cuts every curve at its edge.
  const float span = ytop - ybot;
  auto held = [&](float y) { return std::clamp(y, ybot - 4 * span, ytop + 4 * span); };
  std::vector<float> px, obs, calc, diff;
  for (int i = 1; i <= n; ++i) {
    const float x = r.TXV[i - 1];
    if (x < l.Xmin || x > l.Xmax) continue;
    // YC may be shorter than the observed data; points beyond its end count as calculated 0.
    const float yc = i <= static_cast<int>(r.YC.size()) ? r.YC[i - 1] : 0.0f;
    const float bg = (!integrated && !redraw && m.Cry == 0) ? Background_Model::Background_At_Point(m, i, p) : 0.0f;
    px.push_back(x);
    obs.push_back(held(r.Y[i - 1]));
    calc.push_back(held(yc + bg));
    // The background goes off here as it went onto the calculated curve, so both show the same
    // model. With zero at -16, observed 50, calculated 40 and background 5 the point lies at -11.
    diff.push_back(held(zero + r.Y[i - 1] - yc - bg));
  }
  float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, foot_x = 0, foot = 0;
  wkit::IPgUnitsToGrUnits(l.Xmin, ybot, fx1, fy1);
  wkit::IPgUnitsToGrUnits(l.Xmax, ytop, fx2, fy2);
  wkit::IPgUnitsToGrUnits(l.Xmin, l.Ymin, foot_x, foot);
  wkit::IGrClipRectangle(fx1, foot, fx2, fy2);
  wkit::IGrLineType(wkit::LineType::Solid);
  wkit::IGrColourN(kRed);
  wkit::IPgMarkerPlot(px, obs);
  wkit::IGrColourN(kBlack);
  if (integrated) wkit::IPgMarkerPlot(px, calc);
  else wkit::IPgLinePlot(px, calc);
  // The difference curve runs around a line two steps under Ymin, so the clip has to open to the
  // whole frame first; the narrower one would cut it away.
  wkit::IGrClipRectangle(fx1, fy1, fx2, fy2);
  wkit::IGrColourN(kBlue);
  if (integrated) wkit::IPgMarkerPlot(px, diff);
  else wkit::IPgLinePlot(px, diff);
  float a = 0, b = 0, c = 0, d = 0;
  wkit::IPgUnitsToGrUnits(l.Xmin, zero, a, b);
  wkit::IPgUnitsToGrUnits(l.Xmax, zero, c, d);
  wkit::IGrMoveTo(a, b);
  wkit::IGrLineTo(c, d);
}

// One green tick per reflection inside the x range, at its position with the
// zero and shift terms of its pattern and phase.
void Reflection_Ticks(const Control_File_Model& m) {
  const Plot_Limits_Type& l = State().Plot_Limits;
  const int p = State().Pattern;
  const Run_Model::Pattern_Record& r = m.Pattern(p);
  wkit::IGrColourN(kGreen);
  std::vector<float> tx, ty;  // one polyline, broken after each tick
  // Height unit of the tick rows, shrinking as phases are added so that the rows of phases 1 to
  // Nph stay above the difference's zero line. With Ystep 8 and one phase t is 2, and the tick of
  // phase 1 runs from Ymin - 2 to Ymin - 6.
  const float t = l.Ystep / static_cast<float>(std::max(4, m.Nph + 1));
  if (p >= 1 && p <= static_cast<int>(m.Reflections.size())) {
    for (const Run_Model::Reflection_Row& row : m.Reflections[static_cast<std::size_t>(p - 1)].Rows) {
      const int ph = row.Phase;
      const float pos = row.REFS[1];
      if (!(l.Xmin < pos && pos < l.Xmax)) continue;
      float s = 0;
      if (r.Uni == 0 && ph >= 1 && ph <= m.Nph) {
        const auto& sl = m.In_Pattern(ph, p).Slots;
        // The position is 2Theta in degrees and th is Theta in radians: 60 gives 30 / 57.2958 =
        // 0.5236. The cosine term below takes 2Theta for Job 1 and 3, Theta for the others.
        const float th = pos / 2 / 57.2958f;
        const float cc = (r.Job == 1 || r.Job == 3) ? std::cos(2 * th) : std::cos(th);
        s = sl.Par(Run_Model::Phase_Slot::Zero_ph) + (r.Glb[Glb_Slot::SySin] + sl.Par(Run_Model::Phase_Slot::SySin_ph)) * std::sin(2 * th) + (r.Glb[Glb_Slot::SyCos] + sl.Par(Run_Model::Phase_Slot::SyCos_ph)) * cc;
      } else if (r.Uni == 1 && ph >= 1 && ph <= m.Nph && m.In_Pattern(ph, p).Npr_Phase == 10) {
        // Cancels the Zero added below, so these ticks stay at the listed position.
        s = -r.Glb[Glb_Slot::Zero];
      } else if (r.Uni == 1) {
        const float d = row.REFS[3];  // the d^2 term of time of flight
        s = r.Dtt2_Eff * d * d;
      } else if (r.Uni == 2) {
        const float d = row.REFS[3];  // the 1/d^2 term of energy
        s = d > 0.0f ? r.Dtt2_Eff / (d * d) : 0.0f;
      }
      const float x = pos + r.Glb[Glb_Slot::Zero] + s;
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      wkit::IPgUnitsToGrUnits(x, l.Ymin - ph * t, x1, y1);
      wkit::IPgUnitsToGrUnits(x, l.Ymin - (ph + 2) * t, x2, y2);
      tx.insert(tx.end(), {x1, x2, kNaN});
      ty.insert(ty.end(), {y1, y2, kNaN});
    }
  }
  wkit::IGrPolyLine(tx, ty);
}

// White rectangles over the excluded regions, the full height of the plot.
void Excluded_Regions(const Run_Model::Pattern_Record& r) {
  const Plot_Limits_Type& l = State().Plot_Limits;
  wkit::IGrColourN(kWhite);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  const int nex = std::min<int>(r.Nex, static_cast<int>(std::min(r.Excl_Low.size(), r.Excl_High.size())));
  for (int k = 0; k < nex; ++k) {
    const float lo = std::max(l.Xmin, r.Excl_Low[k]), hi = std::min(l.Xmax, r.Excl_High[k]);
    // After the cut to the visible range a region outside it has its ends crossed or on the edge.
    // With Xmin 10, a region from 2 to 8 gives lo 10 and hi 8 and is skipped.
    if (hi <= l.Xmin || lo >= l.Xmax) continue;
    float ax = 0, ay = 0, bx = 0, by = 0;
    wkit::IPgUnitsToGrUnits(lo, Bottom(l), ax, ay);
    wkit::IPgUnitsToGrUnits(hi, Top(l), bx, by);
    wkit::IGrRectangle(ax, ay, bx, by);
  }
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
}

void Axes_And_Titles(const Control_File_Model& m, bool drawable) {
  const int p = State().Pattern;
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrLineType(wkit::LineType::Solid);
  wkit::IGrColourN(kBlack);
  wkit::IPgBorder();
  wkit::WGrTextFont(0, 0, kCharWidth, kCharHeight);
  // Limits that cannot be drawn still get border and titles, but no axis numbers.
  if (drawable) wkit::IPgAxes();
  const Run_Model::Pattern_Record& r = m.Pattern(p);
  std::string xtitle, ytitle;
  if (Integrated_Rule(m, p) && r.Ipr >= 0) xtitle = "sin(Theta)/Lambda", ytitle = "Intensity (arb. units)";
  else if (r.Uni == 0) xtitle = "2Theta", ytitle = "Intensity (arb. units)";
  else if (r.Uni == 1) xtitle = "TOF (usec)", ytitle = "Intensity (arb. units)";
  else if (r.Uni == 2) xtitle = "Energy (KeV)", ytitle = " ";
  if (!xtitle.empty()) wkit::IPgXTitle(xtitle);
  if (!text::strip(ytitle).empty()) wkit::IPgYTitle(ytitle);
  wkit::IPgTitle(Title_Line(m));
}

}  // namespace

Plot_State& State() {
  static Plot_State s;
  return s;
}

// Refuses NaN and infinite limits, the reversed x range that Limits_Of returns for no points, and
// a flat pattern, whose Ystep is 0.
bool Drawable(const Plot_Limits_Type& l) {
  return std::isfinite(l.Xmin) && std::isfinite(l.Xmax) && std::isfinite(l.Ymin) && std::isfinite(l.Ymax) &&
         std::isfinite(l.Ystep) && l.Xmin < l.Xmax && l.Ystep > 0;
}

Plot_Limits_Type Limits_Of(const Control_File_Model& m, int p) {
  Plot_Limits_Type l;
  const Run_Model::Pattern_Record& r = m.Pattern(p);
  const int n = Points(r);
  if (Integrated_Rule(m, p)) {
    l.Xmin = kBig;
    l.Xmax = -kBig;
    l.Ymax = -kBig;
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
      lo = std::min(lo, r.TXV[i]);
      hi = std::max(hi, r.TXV[i]);
      l.Ymax = std::max(l.Ymax, r.Y[i]);
    }
    // The margin keeps the outer points off the frame and gives a single point a range of its own:
    // one at 0.30 is plotted from 0.28 to 0.32.
    l.Xmin = lo - 0.02f;
    l.Xmax = hi + 0.02f;
    if (n == 0) l.Xmin = std::numeric_limits<float>::max(), l.Xmax = -std::numeric_limits<float>::max();
    l.Ymin = 0;
  } else {
    const std::span<const float> x(r.TXV.data(), static_cast<std::size_t>(n));
    const int i1 = TELK_Math_General::Locate_R(x, n, r.Thmin), i2 = TELK_Math_General::Locate_R(x, n, r.Thmax);
    float x1 = kBig, x2 = -kBig, ylow = kBig;
    for (int i = std::max(i1, 1); i <= i2; ++i) {
      x1 = std::min(x1, r.TXV[i - 1]);
      x2 = std::max(x2, r.TXV[i - 1]);
      ylow = std::min(ylow, r.Y[i - 1]);
    }
    l.Ymin = i2 >= std::max(i1, 1) ? std::max(0.0f, ylow) : kBig;
    const int nex = std::min<int>(r.Nex, static_cast<int>(std::min(r.Excl_Low.size(), r.Excl_High.size())));
    for (int k = 0; k < nex; ++k) {
      // Excluded regions at either end pull the range inwards. A first point at 5 under a region
      // from 0 to 10 moves Xmin to 10; a last point at 100 under one from 90 to 110 moves Xmax to
      // 90.
      if (x1 >= r.Excl_Low[k]) x1 = std::max(x1, r.Excl_High[k]);
      if (r.Excl_Low[k] <= x2 && x2 <= r.Excl_High[k]) x2 = r.Excl_Low[k];
    }
    l.Xmax = std::min(x2, r.Thmax);
    l.Xmin = std::max(x1, r.Thmin);
    l.Ymax = -kBig;
    for (int i = std::max(i1, 1); i <= i2; ++i) {
      bool excluded = false;
      for (int k = 0; k < nex && !excluded; ++k) excluded = r.Excl_Low[k] <= r.TXV[i - 1] && r.TXV[i - 1] <= r.Excl_High[k];
      if (!excluded) l.Ymax = std::max(l.Ymax, r.Y[i - 1]);
    }
  }
  // The zoom in the main window uses the same 8 percent, so the spacing below the curves looks
  // alike in both.
  l.Ystep = (l.Ymax - l.Ymin) * 0.08f;
  return l;
}

void Live_Plot_Limits(const Control_File_Model& m) { State().Plot_Limits = Limits_Of(m, State().Pattern); }

void Live_Plot_Frame() {
  wkit::IGrSelect(wkit::SelectKind::Window, State().Pane);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  const Plot_Limits_Type& l = State().Plot_Limits;
  wkit::IPgArea(kLeft, kBottom, kRight, kTop);
  wkit::IPgUnits(l.Xmin, Bottom(l), l.Xmax, Top(l));
}

std::string Title_Line(const Control_File_Model& m) {
  const Run_Model::Pattern_Record& r = m.Pattern(State().Pattern);
  const std::string name = text::strip(r.Dat_Name) + text::strip(r.Dat_Ext);
  const std::string chi2 = fio::write_G(State().Chi2, 10, 3);
  std::string t;
  if (m.Cry == 3) t = "Function evaluations: " + fio::write_I(State().Cycle_Counter, 10) + std::string(11, ' ') + name;
  else if (r.TSAMP > 1e-6f)
    t = "Temperature: " + fio::write_F(r.TSAMP, 8, 2) + "    Cycle:" + fio::write_I(State().Cycle_Counter, 3) +
        "     Chi2:" + chi2 + name;
  else t = "Cycle:" + fio::write_I(State().Cycle_Counter, 3) + "     Chi2:" + chi2 + name;
  return text::rtrim(t.substr(0, 120));
}

void Live_Plot_Draw(const Control_File_Model& m, bool redraw) {
  Plot_State& st = State();
  if (st.Pane < 0) return;
  wkit::IGrSelect(wkit::SelectKind::Window, st.Pane);
  // The old bitmap goes before the new one is made, so at most one is held and its size follows
  // the pane.
  if (st.Plot_Bitmap >= 1) wkit::WBitmapDestroy(st.Plot_Bitmap);
  st.Plot_Bitmap = wkit::WBitmapCreate(wkit::window_width(st.Pane), wkit::window_height(st.Pane));
  if (st.Plot_Bitmap == 0) return;
  wkit::IGrSelect(wkit::SelectKind::Bitmap, st.Plot_Bitmap);
  wkit::IGrAreaClear();
  wkit::WGrTextFont(0, 0, 0.004f, 0.005f);
  wkit::WGrTextFont(101, 0, 0.01f, 0.01f);  // of the marker plots
  const bool drawable = Drawable(st.Plot_Limits);
  if (drawable) {
    const Run_Model::Pattern_Record& r = m.Pattern(st.Pattern);
    const bool integrated = Integrated_Rule(m, st.Pattern) && r.Ipr >= 0;
    Curves(m, integrated, redraw);
    if (!integrated && !(r.Ipr < 0 && m.Cry != 0)) {
      Reflection_Ticks(m);
      Excluded_Regions(r);
    }
    // The titles and axis numbers lie outside the plotting area and would be cut by the clip that
    // Curves leaves on.
    wkit::IGrClipOff();
  }
  Axes_And_Titles(m, drawable);
  wkit::IGrSelect(wkit::SelectKind::Window, st.Pane);
  wkit::WBitmapPut(st.Plot_Bitmap);
}

// The limits are computed at the first call and again after Plot_Reset_Pending, which the main
// window sets at the end of each job. Between cycles they stay as they are, so the scale does not
// jump. A call with cycle 0 prepares the frame without drawing.
void Live_Plot_Update(const Control_File_Model& m, int cycle) {
  Plot_State& st = State();
  if (!st.Plot_Initialised) {
    Live_Plot_Limits(m);
    Live_Plot_Frame();
    st.Plot_Initialised = true;
  } else if (st.Plot_Reset_Pending) {
    Live_Plot_Limits(m);
    Live_Plot_Frame();
    st.Plot_Reset_Pending = false;
  }
  if (cycle > 0) Live_Plot_Draw(m, false);
}

}  // namespace Live_Plot
