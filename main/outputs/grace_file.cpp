/*
 * Builds the text of a Grace project that plots one pattern, and writes it to an .agr file named
 * from the job code. Write_Grace_File gets the whole body from Grace_File_Text before it opens the
 * unit. Grace_File_Text collects a Grace_Data first, takes the tick steps and decimals from its
 * ranges, and then lets the section writers append to one stream. The sections depend on each
 * other through numbers: the set descriptions and data targets share the indexes 0 to 3, and
 * colours are named by their place in the colour map, so a change in one place must be carried to
 * the others.
 */
#include "main/outputs/grace_file.h"
#include "main/outputs/grace_file_steps.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/job/job.h"
#include "main/outputs/final_outputs.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;

// Shifts the stored position of a reflection, REFS[1], by the zero and displacement terms of the
// model, so that its mark falls on the measured scale. The unit of the pattern chooses the
// formula; the result stays in that unit.
float Drawn_Position(const Run_Model::Control_File_Model& m, int n, const Run_Model::Reflection_Row& r) {
  const auto& p = m.Pattern(n);
  const float T = r.REFS[1], dk = r.REFS[3];
  // With Npr 10 the stored position is taken as it is. Otherwise, T 10000 with a zero sum of 5, a
  // Dtt2 sum of 2 and dk 3 gives 10000 + 5 + 2 * 9 = 10023.
  if (p.Uni == 1) return p.Npr == 10 ? T : T + (p.Glb[Glb_Slot::Zero] + p.Zero_i) + (p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i) * dk * dk;
  // Here the Dtt2 sum is divided by dk squared, so a row with dk 0 keeps its position instead of
  // dividing by zero.
  if (p.Uni == 2) return dk != 0.0f ? T + (p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i) / (dk * dk) : T;  // no zero term
  // The angular case adds terms of the reflection's own phase to those of the pattern, so equal
  // stored positions in two phases can be drawn apart.
  const auto& sl = m.In_Pattern(r.Phase, n).Slots;
  // Chooses the angle of the cosine term only: the full angle for these Job and Ilo values, half
  // of it otherwise. The sine term below uses the full angle in both cases.
  const bool cos2 = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
  // Degrees to radians for the trigonometric calls; T itself stays in degrees for the sum. For T
  // 60 the cosine is 0.5 with the full angle and 0.866 with the half angle.
  const float t = T / 57.2958f;
  const float c = cos2 ? std::cos(t) : std::cos(t / 2.0f);
  // For T 60 with the half angle, a zero of 0.02 and a SyCos sum of 0.1, the other terms being 0,
  // the mark is at 60 + 0.02 + 0.0866 = 60.1066.
  return T + p.Glb[Glb_Slot::Zero] + sl.Par(Run_Model::Phase_Slot::Zero_ph) + (p.Glb[Glb_Slot::SyCos] + sl.Par(Run_Model::Phase_Slot::SyCos_ph)) * c + (p.Glb[Glb_Slot::SySin] + sl.Par(Run_Model::Phase_Slot::SySin_ph)) * std::sin(t);
}

namespace {

// Halves round away from zero, so a range of 9.5 steps counts as 10 and makes grace_ticks double
// the step.
long nint(double v) { return std::lround(v); }

// What the project's sets and axes are drawn from: the points, the
// reflections and excluded regions the arrays hold, the difference curve
// (zero in the excluded regions) a quarter of ymax down.
struct Grace_Data {
  // Held by reference, not copied: a Grace_Data is valid only while the model lives and its
  // pattern and reflection vectors are not resized.
  const Run_Model::Pattern_Record& p;
  const Run_Model::Pattern_Reflections& refl;
  int npt = 0, nref = 0, nex = 0;
  std::vector<float> D{};
  float ymin = 0.0f;
  // Both ends of a region count as excluded. The regions need no order and may overlap, since the
  // first hit decides.
  bool excluded(float x) const {
    for (int r = 0; r < nex; ++r)
      if (p.Excl_Low[static_cast<std::size_t>(r)] <= x && x <= p.Excl_High[static_cast<std::size_t>(r)]) return true;
    return false;
  }
};

Grace_Data grace_data(const Run_Model::Control_File_Model& m, int n, int n_ref, float ymax) {
  const auto& p = m.Pattern(n);
  // Used for a pattern number without a reflection record. It is static because the returned
  // Grace_Data keeps a reference to it after this function ends.
  static const Run_Model::Pattern_Reflections none;
  const auto& refl = n >= 1 && n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)] : none;
  Grace_Data g{p, refl};
  // The counts are cut to the shortest array they index, so the loops over points, reflections and
  // regions can't run past the end even when a stated count is larger than what is stored.
  g.npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.TXV.size(), p.Y.size(), p.YC.size()})));
  g.nref = std::min<int>(n_ref, static_cast<int>(refl.Rows.size()));
  // Must be set before the loop below, because excluded() reads nex; with nex still 0 no point
  // would be masked.
  g.nex = std::min<int>(p.Nex, static_cast<int>(std::min(p.Excl_Low.size(), p.Excl_High.size())));
  g.D.assign(static_cast<std::size_t>(g.npt), 0.0f);
  for (int i = 0; i < g.npt; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // With ymax 1000, Y 500 and YC 480 the value is 20 - 250 = -230. A point in an excluded region
    // gives -250, the base line of the curve.
    g.D[k] = (g.excluded(p.TXV[k]) ? 0.0f : p.Y[k] - p.YC[k]) - 0.25f * ymax;
    // Starts from the first value, not from 0, so it is the true lowest point of the curve.
    // Excluded points take part through their base line value; without points it stays 0.
    g.ymin = i == 0 ? g.D[k] : std::min(g.ymin, g.D[k]);
  }
  return g;
}

// Page, fonts, colours, defaults, time stamp, regions and graph g0.
void write_grace_page(std::ostream& o, const std::string& date_time) {
  const auto L = [&o](const std::string& s) { o << s << '\n'; };
  L("# Grace project file"), L("#"), L("@version 50110");
  L("@page size 792, 612"), L("@page scroll 5%"), L("@page inout 5%"), L("@link page off");
  static const char* fonts[] = {"Times-Roman",  "Times-Italic",      "Times-Bold",          "Times-BoldItalic",
                                "Helvetica",    "Helvetica-Oblique", "Helvetica-Bold",      "Helvetica-BoldOblique",
                                "Courier",      "Courier-Oblique",   "Courier-Bold",        "Courier-BoldOblique",
                                "Symbol",       "ZapfDingbats"};
  // The bound is the length of the font table and has to change with it. The index becomes the
  // font number used by the later font lines.
  for (int i = 0; i < 14; ++i)
    L("@map font " + std::to_string(i) + " to \"" + fonts[i] + "\", \"" + fonts[i] + "\"");
  // The place in this table is the colour number used elsewhere: the sets use 1 black, 2 red, 4
  // blue and 15 green4. Inserting a row in the middle would recolour them.
  static const struct { int r, g, b; const char* name; } colours[] = {
      {255, 255, 255, "white"}, {0, 0, 0, "black"},        {255, 0, 0, "red"},       {0, 255, 0, "green"},
      {0, 0, 255, "blue"},      {255, 255, 0, "yellow"},   {188, 143, 143, "brown"}, {220, 220, 220, "grey"},
      {148, 0, 211, "violet"},  {0, 255, 255, "cyan"},     {255, 0, 255, "magenta"}, {255, 165, 0, "orange"},
      {114, 33, 188, "indigo"}, {103, 7, 72, "maroon"},    {64, 224, 208, "turquoise"}, {0, 139, 0, "green4"}};
  for (int i = 0; i < 16; ++i) {
    const auto& c = colours[i];
    L("@map color " + std::to_string(i) + " to (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
      std::to_string(c.b) + "), \"" + c.name + "\"");
  }
  for (const char* l : {"@reference date 0", "@date wrap off", "@date wrap year 1950", "@default linewidth 1.0",
                        "@default linestyle 1", "@default color 1", "@default pattern 1", "@default font 0",
                        "@default char size 1.00", "@default symbol size 1.00", "@default sformat \"%.8g\"",
                        "@background color 0", "@page background fill on", "@timestamp off", "@timestamp 0.03, 0.03",
                        "@timestamp color 1", "@timestamp rot 0", "@timestamp font 0", "@timestamp char size 1.0"})
    L(l);
  L("@timestamp def  \"" + text::rtrim(date_time) + "\" ");
  for (int r = 0; r <= 4; ++r) {
    const std::string g = "@r" + std::to_string(r);
    L(g + " off"), L("@link r" + std::to_string(r) + " to g0"), L(g + " type above"), L(g + " linestyle 1"),
        L(g + " linewidth 1.0"), L(g + " color 1"), L(g + " line 0, 0, 0, 0");
  }
  // The closing "with g0" line makes g0 the current graph, to which the world, axis, legend, frame
  // and set lines written afterwards apply, so it has to stay last.
  for (const char* l : {"@g0 on", "@g0 hidden false", "@g0 type XY", "@g0 stacked false", "@g0 bar hgap 0.000000",
                        "@g0 fixedpoint off", "@g0 fixedpoint type 0", "@g0 fixedpoint xy 0.000000, 0.000000",
                        "@g0 fixedpoint format general general", "@g0 fixedpoint prec 6, 6", "@with g0"})
    L(l);
}

// World and view of g0 and the title.
void write_grace_world(std::ostream& o, const Run_Model::Control_File_Model& m, const Grace_Data& g, float ymax) {
  const auto L = [&o](const std::string& s) { o << s << '\n'; };
  const auto& p = g.p;
  const int npt = g.npt;
  // The limits are the first and last stored points, not a searched minimum and maximum, so the
  // positions are expected to ascend. Points in excluded regions still count here; with no points
  // both limits are 0.
  L("@    world xmin " + fio::write_F(npt > 0 ? p.TXV[0] : 0.0f, 14, 5));
  L("@    world xmax " + fio::write_F(npt > 0 ? p.TXV[static_cast<std::size_t>(npt - 1)] : 0.0f, 14, 5));
  L("@    world ymin " + fio::write_F(g.ymin, 14, 2));
  L("@    world ymax " + fio::write_F(ymax, 14, 2));
  for (const char* l : {"@    stack world 0, 0, 0, 0", "@    znorm 1", "@    view xmin 0.1500", "@    view xmax 1.1500",
                        "@    view ymin 0.1500", "@    view ymax 0.8500"})
    L(l);
  std::string title = text::fit(m.Title, 150);
  // Only a COMM at the very start is dropped, and just its four letters: "COMM sample" becomes "
  // sample", with the blank kept.
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  L("@    title \" " + text::rtrim(title) + " \" ");
  for (const char* l : {"@    title font 0", "@    title size 1.50000", "@    title color 1", "@    subtitle \"\"",
                        "@    subtitle font 0", "@    subtitle size 1.00", "@    subtitle color 1", "@    xaxes scale Normal",
                        "@    yaxes scale Normal", "@    xaxes invert off", "@    yaxes invert off"})
    L(l);
}

// The x axis (x) or the y axis with its label and major tick.
void write_grace_axis(std::ostream& o, bool x, int uni, int tick) {
  const std::string a = x ? "@    xaxis  " : "@    yaxis  ";
  const std::string label = !x ? "Intensity (a. u.)" : uni == 0 ? "2Theta (degrees)" : uni == 1 ? "T.O.F.(micro-seconds)" : "Energy(KeV)";
  // The two axes get the same items in the same order; the x tests change only how some numbers
  // are spelled, not their values.
  const std::vector<std::string> items = {
        "on", "type zero false", x ? "offset 0.000000 , 0.000000" : "offset 0.0 , 0.0", "bar on", "bar color 1",
        "bar linestyle 1", "bar linewidth 1.0", "label \"" + label + "\"", "label layout para", "label place auto",
        x ? "label char size 1.0" : "label char size 1.000000", "label font 0", "label color 1", "label place normal",
        "tick on", "tick major" + fio::write_I(tick, 8), "tick minor ticks 1", "tick default 6",
        "tick place rounded true", "tick in", x ? "tick major size 1.000000" : "tick major size 1.00", "tick major color 1",
        "tick major linewidth 1.0", "tick major linestyle 1", "tick major grid off", "tick minor color 1",
        "tick minor linewidth 1.0", "tick minor linestyle 1", "tick minor grid off",
        x ? "tick minor size 0.500" : "tick minor size 0.500000", "ticklabel on", "ticklabel format general",
        "ticklabel prec 5", "ticklabel formula \"\"", "ticklabel append \"\"", "ticklabel prepend \"\"", "ticklabel angle 0",
        "ticklabel skip 0", "ticklabel stagger 0", "ticklabel place normal", "ticklabel offset auto",
        x ? "ticklabel offset 0.000000 , 0.010000" : "ticklabel offset 0.000000 , 0.010", "ticklabel start type auto",
        "ticklabel start 0.000000", "ticklabel stop type auto", "ticklabel stop 0.000000",
        x ? "ticklabel char size 1.000000" : "ticklabel char size 1.000", "ticklabel font 0", "ticklabel color 1",
        "tick place both", "tick spec type none"};
  for (const auto& i : items) o << a + i << '\n';
}

// Alternative axes, legend and frame.
void write_grace_legend_frame(std::ostream& o) {
  const auto L = [&o](const std::string& s) { o << s << '\n'; };
  L("@    altxaxis  off"), L("@    altyaxis  off");
  for (const char* l : {"on", "loctype view", "0.85, 0.8", "box color 1", "box pattern 1", "box linewidth 1.0",
                        "box linestyle 1", "box fill color 0", "box fill pattern 1", "font 0", "char size 1.000000",
                        "color 1", "length 4", "vgap 1", "hgap 1", "invert false"})
    L(std::string("@    legend ") + l);
  for (const char* l : {"type 0", "linestyle 1", "linewidth 1.0", "color 1", "pattern 1", "background color 0",
                        "background pattern 0"})
    L(std::string("@    frame ") + l);
}

// The descriptions of the sets: Yobs, Ycalc, Yobs-Ycalc and the Bragg positions.
void write_grace_set_descriptions(std::ostream& o) {
  const auto L = [&o](const std::string& s) { o << s << '\n'; };
  // One row per set, in set number order. All fields are text because they are pasted into the
  // lines unchanged, which keeps the differing numbers of decimals.
  static const struct { const char *S, *Z, *C, *H, *Lt, *LC, *E, *comment, *legend; } sets[] = {
      {"1", "0.250000", "1", "65", "0", "1", "1.000", "Cols 1:2", "Yobs"},
      {"0", "1.0000", "2", "65", "1", "2", "1.000", "Cols 1:3", "Ycalc"},
      {"0", "1.0", "4", "65", "1", "4", "1.0000", "Cols 1:4", "Yobs-Ycalc"},
      {"11", "1.000000", "15", "124", "0", "4", "1.000", "Cols 1:2", "Bragg Pos."}};
  for (int s = 0; s < 4; ++s) {
    const auto& v = sets[s];
    const std::string a = "@    s" + std::to_string(s) + " ";
    const std::string S = v.S, Z = v.Z, C = v.C, H = v.H, Lt = v.Lt, LC = v.LC, E = v.E;
    const std::vector<std::string> items = {
        "hidden false", "type xy", "symbol " + S, "symbol size " + Z, "symbol color " + C, "symbol pattern 1",
        "symbol fill color " + C, "symbol fill pattern 0", "symbol linewidth 1.0", "symbol linestyle 1",
        "symbol char " + H, "symbol char font 0", "symbol skip 0", "line type " + Lt, "line linestyle 1",
        "line linewidth 1.0", "line color " + LC, "line pattern 1", "baseline type 0", "baseline off", "dropline off",
        "fill type 0", "fill rule 0", "fill color 1", "fill pattern 1", "avalue off", "avalue type 2",
        "avalue char size 1.00", "avalue font 0", "avalue color 1", "avalue rot 0", "avalue format general",
        "avalue prec 3", "avalue prepend \"\"", "avalue append \"\"", "avalue offset 0.00 , 0.00", "errorbar on",
        "errorbar place both", "errorbar color " + C, "errorbar pattern 1", "errorbar size " + E,
        "errorbar linewidth 1.0", "errorbar linestyle 1", "errorbar riser linewidth 1.0", "errorbar riser linestyle 1",
        "errorbar riser clip off", "errorbar riser clip length 0.10", std::string("comment \"") + v.comment + "\"",
        std::string("legend  \"") + v.legend + "\""};
    for (const auto& i : items) L(a + i);
  }
}

// The data sets: the points outside the excluded regions, then the drawn
// positions of the reflections at the mark row of their phase.
void write_grace_data_sets(std::ostream& o, const Run_Model::Control_File_Model& m, int n, const Grace_Data& g,
                           int xd, int yd, int tick_step) {
  const auto L = [&o](const std::string& s) { o << s << '\n'; };
  const auto& p = g.p;
  const auto xy = [&](float x, float y) { o << fio::write_F(x, 12, xd) << fio::write_F(y, 12, yd) << '\n'; };
  // Sets 0 to 2 share the same x values and skip the same points, so they stay aligned. Set 2
  // takes D, which already carries the shift of a quarter of ymax.
  for (int s = 0; s < 3; ++s) {
    L("@target G0.S" + std::to_string(s)), L("@type xy");
    for (int i = 0; i < g.npt; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (g.excluded(p.TXV[k])) continue;
      xy(p.TXV[k], s == 0 ? p.Y[k] : s == 1 ? p.YC[k] : g.D[k]);
    }
  }
  L("@target G0.S3"), L("@type xy");
  for (int k = 0; k < g.nref; ++k) {
    const auto& r = g.refl.Rows[static_cast<std::size_t>(k)];
    // The exclusion test uses the shifted position, the one really drawn, so a reflection whose
    // stored position is outside a region can still be left out, and the reverse.
    const float P = Drawn_Position(m, n, r);
    if (g.excluded(P)) continue;
    // Phase 1 lies at 0 and each further phase one step lower: with a step of 62, phase 3 is at
    // -124.
    o << fio::write_F(P, 12, xd) << fio::write_I(-(r.Phase - 1) * tick_step, 10) << '\n';
  }
}

}  // namespace

namespace detail {

// Picks decimals and major tick steps from the ranges. The y step is doubled until the range
// rounds to fewer than 10 steps: ymax 9000 and ymin -2250 start at 1000, where 11.25 steps are too
// many, and end at 2000 with 5.6.
Grace_Ticks grace_ticks(int uni, float x_first, float x_last, bool have_points, float ymax, float ymin) {
  Grace_Ticks t;
  t.xd = uni == 1 ? 3 : 5;
  t.yd = 0;
  t.ytick = 1000000;
  // Each further decade of ymax gives up one decimal, so larger intensities still fit the 12
  // columns of a data value. From 1000000 on, the values set above remain: no decimals and a step
  // of 1000000.
  if (ymax < 1000.0f) t.yd = 4, t.ytick = 100;
  else if (ymax < 10000.0f) t.yd = 3, t.ytick = 1000;
  else if (ymax < 100000.0f) t.yd = 2, t.ytick = 10000;
  else if (ymax < 1000000.0f) t.yd = 1, t.ytick = 100000;
  t.xtick = uni == 1 ? 500 : 10;
  // Only the T.O.F. step adapts; the other units keep 10. A range of 20000 goes from 500 over 1000
  // and 2000 to 4000, because exactly 10 steps still double.
  if (uni == 1 && have_points)
    while (nint((x_last - x_first) / t.xtick) >= 10) t.xtick *= 2;
  while (nint((ymax - ymin) / t.ytick) >= 10) t.ytick *= 2;
  return t;
}

}  // namespace detail

std::string Grace_File_Text(const Run_Model::Control_File_Model& m, int n, int n_ref, float ymax, const std::string& date_time) {
  const Grace_Data g = grace_data(m, n, n_ref, ymax);
  const auto& p = g.p;
  // One sixteenth of ymax, cut to a whole number because the mark rows are written as integers:
  // 1000 gives 62. A ymax below 16 gives 0, which puts the marks of all phases on the same row.
  const int tick_step = static_cast<int>(ymax * 0.0625f);
  const bool have_points = g.npt > 0;
  const detail::Grace_Ticks t = detail::grace_ticks(
      p.Uni, have_points ? p.TXV[0] : 0.0f, have_points ? p.TXV[static_cast<std::size_t>(g.npt - 1)] : 0.0f,
      have_points, ymax, g.ymin);

  std::ostringstream o;
  // The page section goes first, since it defines the fonts and colours and selects the graph that
  // the later sections fill.
  write_grace_page(o, date_time);
  write_grace_world(o, m, g, ymax);
  write_grace_axis(o, true, p.Uni, t.xtick);
  write_grace_axis(o, false, p.Uni, t.ytick);
  write_grace_legend_frame(o);
  write_grace_set_descriptions(o);
  write_grace_data_sets(o, m, n, g, t.xd, t.yd, tick_step);
  return o.str();
}

void Write_Grace_File(Run_Model::Control_File_Model& m, int n, int n_ref, float ymax) {
  // The pattern number is added only when there are several patterns: job code "abc" gives abc.agr
  // for a single one and abc_2.agr for the second of several.
  const std::string name =
      text::rtrim(m.Job_Code) + (m.Pattern_Count() > 1 ? "_" + std::to_string(n) : std::string()) + ".agr";
  const std::string body = Grace_File_Text(m, n, n_ref, ymax, Refinement_Job::Date_Time_Text());
  std::string why;
  const int unit = 65;
  // A failure here or at the close is told only by a report line; nothing is returned, so the
  // caller carries on with its other output.
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    Report_Line(m, "The Grace file " + name + " is not written: " + why);
    return;
  }
  *fio::unit_stream(unit) << body;
  // The close is checked as well, because a file that opened can still fail to be completed.
  if (!fio::close_unit(unit, &why)) Report_Line(m, "The Grace file " + name + " is not written: " + why + " (the old file is kept)");
}

}  // namespace Final_Outputs
