/*
 * Writes the profile file of a pattern and decides which writer makes it. Profile_File_Step first
 * hides the rows of integrated phases where needed, then a private step picks the writer from Prf,
 * opens the job's profile unit, and closes it or reports why it could not. Write_Prf_File is the
 * writer for layouts 3 and -3: it fixes scale and layout first, then writes the header lines, the
 * column headings and the rows. The header, the headings and the rows must agree on that one
 * layout, which is why it is passed along.
 */
#include "main/outputs/prf_file.h"
#include "main/outputs/prf_file_steps.h"
#include "main/outputs/grace_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/cycle/integrated_cycle.h"
#include "main/job/job.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/prf_step_file.h"
#include "main/outputs/igor_file.h"
#include "main/outputs/plot_files.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

using fortran_io::append_F;
using fortran_io::append_I;

constexpr char TAB = '\t';

using text::rtrim;

// Layout: the side-by-side one only when every reflection has its point.
// Another switch (a step layout that does not fit) gets the point layout.
int prf_layout(const Run_Model::Pattern_Record& p, const Run_Model::Pattern_Reflections& refl) {
  // Side by side needs a point row for each reflection: 101 reflections on 100 points fall back to
  // 3. A Prf other than -3 gives 3 as well, which a step-layout pattern sent here relies on.
  int layout = p.Prf == -3 ? -3 : 3;
  int s = 0;
  for (int ph = 1; ph <= 16; ++ph) s += refl.Nref(ph);
  if (s > p.NPTS) layout = 3;
  return layout;
}

// Line 1: title and cell of phase 1.
void write_title_line(const Run_Model::Control_File_Model& m, std::ostream& out) {
  // The title is cut to 150 characters before trimming, and a leading COMM keyword is dropped
  // while the blank after it stays.
  std::string title = rtrim(m.Title.substr(0, std::min<std::size_t>(m.Title.size(), 150)));
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  const auto& ph1 = m.Phase(1);
  std::string cell = "  CELL: ";
  for (int k = 0; k < 3; ++k) append_F(cell, ph1.Cell_Rec.Cell_Len[k], 10, 5);
  for (int k = 0; k < 3; ++k) append_F(cell, ph1.Cell_Rec.Cell_Ang[k], 10, 4);
  cell += "   SPGR: " + text::fit(ph1.SpG_Symbol, 20) + "   TEMP:  ";
  append_F(cell, m.Pattern(1).TSAMP, 8, 2);
  out << title << "  " << rtrim(cell) << '\n';
}

// Line 2: counts, wavelengths and the zero and conversion terms.
void write_pattern_line(const Run_Model::Control_File_Model& m, const Run_Model::Pattern_Record& p, std::ostream& out) {
  // With Uni nonzero the last three terms are the conversion constants, each the refined value
  // plus its _i part; for angles the same columns hold the zero and the two displacement terms.
  const bool tof_like = p.Uni != 0;
  std::string l2;
  append_I(l2, m.Nph, 3);
  append_I(l2, p.NPTS, 7);
  append_F(l2, p.Lambda[0], 12, 5);
  append_F(l2, p.Lambda[1], 12, 5);
  append_F(l2, tof_like ? p.Glb[Glb_Slot::Zero] + p.Zero_i : p.Glb[Glb_Slot::Zero], 12, 5);
  append_F(l2, tof_like ? p.Glb[Glb_Slot::Dtt1] + p.Dtt1_i : p.Glb[Glb_Slot::SyCos], 12, 5);
  append_F(l2, tof_like ? p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i : p.Glb[Glb_Slot::SySin], 12, 5);
  append_I(l2, tof_like ? p.Uni : 0, 5);
  out << l2 << '\n';
}

// Line 3: reflections and propagation vectors per phase, and Nex; then the
// vectors and the excluded regions.
void write_counts_vectors_regions(const Run_Model::Control_File_Model& m, const Run_Model::Pattern_Record& p,
                                  const Run_Model::Pattern_Reflections& refl, int layout, int n_vk, std::ostream& out) {
  // The column width depends on the layout, 6 for points followed by reflections and 5 for side by
  // side.
  const int w = layout == 3 ? 6 : 5;
  auto counts = [&](int from, int to, bool last) {
    std::string l;
    for (int ph = from; ph <= to; ++ph) append_I(l, refl.Nref(ph), w);
    for (int ph = from; ph <= to; ++ph) append_I(l, m.Phase(ph).Nvk, w);
    if (last) append_I(l, p.Nex, w);
    out << l << '\n';
  };
  // At most eight phases go on a line. With 10 phases the first line holds 8 reflection counts and
  // 8 vector counts, the second 2 and 2, and Nex ends only the last line.
  if (m.Nph <= 8) {
    counts(1, m.Nph, true);
  } else {
    counts(1, 8, false);
    counts(9, m.Nph, true);
  }
  if (n_vk != 0) {
    for (int ph = 1; ph <= m.Nph; ++ph) {
      const auto& phase = m.Phase(ph);
      // The stored vectors bound the loop too, so a phase whose Nvk exceeds its list is not read
      // past the end.
      for (int v = 0; v < phase.Nvk && v < static_cast<int>(phase.Kvec.size()); ++v) {
        std::string l;
        for (int c = 0; c < 3; ++c) append_F(l, phase.Kvec[static_cast<std::size_t>(v)][c], 10, 5);
        out << l << '\n';
      }
    }
  }
  for (int e = 0; e < p.Nex; ++e) {
    std::string l;
    append_F(l, p.Excl_Low[static_cast<std::size_t>(e)], 14, 5);
    append_F(l, p.Excl_High[static_cast<std::size_t>(e)], 14, 5);
    out << l << '\n';
  }
}

// The headings mirror the row builders: side-by-side rows carry the reflection position in a
// column of its own (Bragg), while in layout 3 it shares the first column with the points. A Uni
// outside 0..2 gets no heading line.
void write_headings(const Run_Model::Pattern_Record& p, int layout, std::ostream& out) {
  const char* xname = p.Uni == 0 ? " 2Theta" : p.Uni == 1 ? " T.O.F." : p.Uni == 2 ? " Energy" : nullptr;
  if (!xname) return;
  out << xname << TAB << "Yobs" << TAB << "Ycal" << TAB << "Yobs-Ycal" << TAB << "Backg";
  if (layout == -3) out << TAB << "Bragg";
  out << TAB << "Posr" << TAB << "(hkl)" << TAB << "K" << '\n';
}

// The texts of the point and reflection rows of pattern n.
struct Prf_Rows {
  // These references point into the model, so a Prf_Rows must not outlive it. The members are
  // filled by position in Write_Prf_File; reordering them means changing that initialiser too.
  const Run_Model::Control_File_Model& m;
  const Run_Model::Pattern_Record& p;
  const Run_Model::Pattern_Reflections& refl;
  int n;
  float bmin;
  detail::Prf_Scale sc;

  // x, yobs, ycalc, difference, background of point i (1-based).
  std::string point(int i) const {
    const auto k = static_cast<std::size_t>(i - 1);
    const float x = p.TXV[k];
    bool excluded = false;
    for (int e = 0; e < p.Nex; ++e)
      if (p.Excl_Low[static_cast<std::size_t>(e)] <= x && x <= p.Excl_High[static_cast<std::size_t>(e)])
        excluded = true;
    // Inside an excluded region, limits included, the difference is drawn as zero while the
    // observed and calculated values are still written.
    const float diff = excluded ? 0.0f : (p.Y[k] - p.YC[k]) * sc.h;
    std::string l;
    append_F(l, x, 12, 4);
    l += TAB;
    // Eight columns are enough because prf_scale pairs the size with the decimals: 99.9999,
    // 999.999 and 99999.9 all take seven, leaving one for a sign.
    append_F(l, p.Y[k] * sc.h, 8, sc.d);
    l += TAB;
    append_F(l, p.YC[k] * sc.h, 8, sc.d);
    l += TAB;
    // The difference curve is lowered by a quarter of the scaled maximum: with E = 200000 a
    // perfect fit prints -50000.
    append_F(l, diff - 0.25f * sc.E, 8, sc.d);
    l += TAB;
    // The background comes from the background model, not from a stored array, and is lowered by a
    // quarter of the smallest background on the same scale.
    append_F(l, Background_Model::Background_At_Point(m, i, n) * sc.h - 0.25f * sc.h * bmin, 8, sc.d);
    return l;
  }
  // Position of reflection k (1-based), shifted as the pattern's positions.
  std::string position(int k) const {
    const auto& r = refl.Rows[static_cast<std::size_t>(k - 1)];
    const float T = r.REFS[1], dk = r.REFS[3];
    float P = T;
    if (p.Uni == 0) {
      const auto& sl = m.In_Pattern(r.Phase, n).Slots;
      const bool cos2 = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
      const float t = T / 57.2958f;
      const float c = cos2 ? std::cos(t) : std::cos(t / 2.0f);
      // Pattern and phase terms add up. At T = 60 with Zero 0.02, SyCos 0.1, the half angle and
      // the other terms 0, P = 60 + 0.02 + 0.1 * 0.866 = 60.1066.
      P = T + p.Glb[Glb_Slot::Zero] + sl.Par(Run_Model::Phase_Slot::Zero_ph) + (p.Glb[Glb_Slot::SyCos] + sl.Par(Run_Model::Phase_Slot::SyCos_ph)) * c + (p.Glb[Glb_Slot::SySin] + sl.Par(Run_Model::Phase_Slot::SySin_ph)) * std::sin(t);
    } else if (p.Uni == 1) {
      // With Npr 10 the stored position is written unshifted.
      if (p.Npr != 10) P = T + (p.Glb[Glb_Slot::Zero] + p.Zero_i) + (p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i) * dk * dk;
    } else if (p.Uni == 2) {
      // The zero shift belongs to the position in both layouts.
      P = T + p.Glb[Glb_Slot::Zero] + (p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i) / (dk * dk);
    }
    std::string l;
    append_F(l, P, 12, 4);
    return l;
  }
  // Mark row and indices of reflection k (1-based).
  void append_mark(std::string& l, int k) const {
    const auto& r = refl.Rows[static_cast<std::size_t>(k - 1)];
    // Phase 1 is marked at 0 and each later phase one step lower: with a step of 1000, phase 3 is
    // at -2000.
    append_I(l, -(r.Phase - 1) * sc.step, 8);
    l += TAB;
    l += '(';
    for (int c = 0; c < 3; ++c) append_I(l, r.H[static_cast<std::size_t>(c)], 3);
    l += ')';
    l += TAB;
    append_I(l, r.IHKL, 3);
    append_I(l, r.Component, 3);
  }
};

// Layout 3: the points, then the reflections with blank profile columns.
void write_points_then_reflections(const Prf_Rows& rows, int nref, std::ostream& out) {
  for (int i = 1; i <= rows.p.NPTS; ++i) out << rows.point(i) << '\n';
  for (int k = 1; k <= nref; ++k) {
    std::string l = rows.position(k);
    l += TAB;
    // Four blank columns as wide as the intensities stand for Yobs, Ycal, difference and
    // background, so the mark lands under Posr.
    for (int c = 0; c < 4; ++c) {
      l += "        ";
      l += TAB;
    }
    rows.append_mark(l, k);
    out << l << '\n';
  }
}

// Layout -3: reflection k beside point k, then the points left.
void write_points_beside_reflections(const Prf_Rows& rows, int nref, std::ostream& out) {
  const int npt = rows.p.NPTS;
  // The layout choice normally leaves at least as many points as reflections; the minimum keeps
  // both indices in range whatever counts are passed in.
  const int both = std::min(npt, nref);
  for (int i = 1; i <= both; ++i) {
    std::string l = rows.point(i);
    const std::string pos = rows.position(i);
    l += TAB;
    l += pos;
    l += TAB;
    rows.append_mark(l, i);
    out << l << '\n';
  }
  for (int i = both + 1; i <= npt; ++i) out << rows.point(i) << '\n';
}

}  // namespace

namespace detail {

Prf_Scale prf_scale(float ymax) {
  Prf_Scale sc;
  sc.h = 1.0f;
  sc.E = ymax;
  while (sc.E >= 1.0e6f) {
    sc.h *= 0.1f;
    // E is recomputed from ymax each time so that it stays exactly the value the factor h
    // produces. A ymax of 2500000 takes one pass: h = 0.1, E = 250000, step = 15625 and no
    // decimals.
    sc.E = ymax * sc.h;
  }
  sc.step = static_cast<int>(sc.E * 0.0625f);
  sc.d = sc.E < 100.0f ? 4 : sc.E < 1000.0f ? 3 : sc.E < 10000.0f ? 2 : sc.E < 100000.0f ? 1 : 0;
  return sc;
}

}  // namespace detail

bool Write_Prf_File(Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref, int n_vk,
                    float bmin, float ymax) {
  static const Run_Model::Pattern_Reflections no_reflections;
  const auto& refl = n >= 1 && n <= static_cast<int>(m.Reflections.size())
                         ? m.Reflections[static_cast<std::size_t>(n - 1)]
                         : no_reflections;
  // Order matters here: the layout is read from Prf before the next statement may reset Prf, and
  // the scale is needed by the rows further down.
  const detail::Prf_Scale sc = detail::prf_scale(ymax);
  const int layout = prf_layout(m.Pattern(n), refl);
  // A side-by-side switch that did not fit stays 3 for the rest of the run.
  if (m.Pattern(n).Prf == -3 && layout == 3) m.Pattern(n).Prf = 3;
  const auto& p = m.Pattern(n);
  write_title_line(m, out);
  write_pattern_line(m, p, out);
  write_counts_vectors_regions(m, p, refl, layout, n_vk, out);
  write_headings(p, layout, out);
  const Prf_Rows rows{m, p, refl, n, bmin, sc};
  // The caller's count is limited to the rows present, since the row builders index without a
  // check.
  const int nref = std::min<int>(n_ref, static_cast<int>(refl.Rows.size()));
  if (layout == 3)
    write_points_then_reflections(rows, nref, out);
  else
    write_points_beside_reflections(rows, nref, out);
  // The stream keeps its failed state, so this single test covers the rows written above.
  return static_cast<bool>(out);
}

namespace {

void profile_file_step(Refinement_Job::Job& job, Run_Model::Control_File_Model& m, int n, int n_ref, float bmin,
                       float ymax) {
  const auto& p = m.Pattern(n);
  // Patterns with integrated intensities have no profile to write, and Prf 0 asks for none.
  if (p.Prf == 0 || p.Int) return;
  int layout = p.Prf;
  switch (p.Prf) {
    case 1: {
      // The step layout holds limits and positions in F8.3: a pattern reaching
      // 10000 (time of flight in microseconds) gets the point layout.
      const auto wide = [](float v) { return !(v < 9999.9995f && v > -999.9995f); };
      // Only the two end points are tested, which is enough for an ordered axis; the reflection
      // positions are tested one by one because they are written in the same field.
      bool too_wide = p.NPTS > 0 && !p.TXV.empty() && (wide(p.TXV.front()) || wide(p.TXV[static_cast<std::size_t>(std::min<int>(p.NPTS, static_cast<int>(p.TXV.size())) - 1)]));
      if (n >= 1 && n <= static_cast<int>(m.Reflections.size()))
        for (int k = 0; k < n_ref && k < static_cast<int>(m.Reflections[static_cast<std::size_t>(n - 1)].Rows.size()); ++k)
          too_wide = too_wide || wide(m.Reflections[static_cast<std::size_t>(n - 1)].Rows[static_cast<std::size_t>(k)].REFS[1]);
      if (too_wide) {
        Report_Line(m, " The profile file of pattern " + std::to_string(n) +
                           " is written in the point layout: its positions do not fit the step layout");
        layout = 3;
      }
      break;
    }
    case 2: break;
    case 4: case 5: case 6: {
        // The pattern number joins the stem only in a job with several patterns: CODE for one,
        // CODE_2 for the second of two.
        const std::string stem = text::rtrim(m.Job_Code) + (m.Pattern_Count() > 1 ? "_" + std::to_string(n) : std::string());
        std::string why;
        if (!Write_Plot_Files(m, n, n_ref, bmin, ymax, stem, why))
          Report_Line(m, " The point and mark files of pattern " + std::to_string(n) + " are not written: " + why);
        return;
      }
    case 7: Write_Grace_File(m, n, n_ref, ymax); return;
    case 3: case -3: break;
    default: layout = 0; break;  // the file is opened and left empty
  }
  // The name is built only for the messages; the unit is opened from the same kind and pattern
  // number.
  const std::string name = Refinement_Job::Job_File_Name(job, m, Refinement_Job::Kind_Profile, n, 1);
  Refinement_Job::Open_Job_File(job, m, Refinement_Job::Kind_Profile, n, 1);
  std::ostream* out = fortran_io::unit_stream(17);
  if (job.Job_Error_Flag || !out) {
    Report_Line(m, " The profile file " + name + " is not written: " + job.Job_Error_Text);
    // The error has been reported and is cleared here, so a profile file that cannot be opened
    // does not stop the job.
    job.Job_Error_Flag = false;
    return;
  }
  // The writers use this total over all phases only to decide whether vector lines follow.
  int n_vk = 0;
  for (int ph = 1; ph <= m.Nph; ++ph) n_vk += m.Phase(ph).Nvk;
  if (layout == 1)
    Write_Prf_Step_File(m, *out, n, n_ref, n_vk, ymax);
  else if (layout == 2)
    Write_Igor_File(m, *out, n, n_ref);
  else if (layout != 0)
    Write_Prf_File(m, *out, n, n_ref, n_vk, bmin, ymax);
  // A write that did not complete is not renamed over the old file.
  std::string why;
  if (!fortran_io::close_unit(17, &why))
    Report_Line(m, " The profile file " + name + " is not written: " + why + " (the old file is kept)");
}

}  // namespace

void Profile_File_Step(Refinement_Job::Job& job, Run_Model::Control_File_Model& m, int n, int n_ref, float bmin,
                       float ymax) {
  // The direct path serves patterns without a reflection table, without integrated phases, or
  // integrated as a whole. Only a mix of profile and integrated phases needs the filtering below.
  if (n < 1 || n > static_cast<int>(m.Reflections.size()) || !Integrated_Cycle::Has_Integrated_Phases(m, n) ||
      Integrated_Cycle::Is_Integrated(m, n))
    return profile_file_step(job, m, n, n_ref, bmin, ymax);
  // The marks are the reflections of the phases fitted to the profile: the
  // rows of phases observed through intensity files are left out.
  auto& tab = m.Reflections[static_cast<std::size_t>(n - 1)];
  Run_Model::Pattern_Reflections shown;
  shown.Corrections = tab.Corrections;
  // The counts start at zero and are rebuilt from the kept rows, so they match the list. Rows of
  // phases 1, 2, 1 with phase 2 integrated leave two rows and counts of 2 and 0.
  shown.NREF.assign(tab.NREF.size(), 0);
  const int rows = std::min<int>(n_ref, static_cast<int>(tab.Rows.size()));
  for (int k = 0; k < rows; ++k) {
    const auto& r = tab.Rows[static_cast<std::size_t>(k)];
    if (r.Phase >= 1 && Integrated_Cycle::Integrated_Phase(m, n, r.Phase)) continue;
    shown.Rows.push_back(r);
    if (r.Phase >= 1 && r.Phase <= static_cast<int>(shown.NREF.size())) ++shown.NREF[static_cast<std::size_t>(r.Phase - 1)];
  }
  const int kept = static_cast<int>(shown.Rows.size());
  // The swap puts the filtered table into the model itself, so the writers see it without knowing
  // about the filter. The second swap must follow before returning: it restores the full list and
  // drops the filtered one.
  std::swap(tab, shown);
  profile_file_step(job, m, n, kept, bmin, ymax);
  std::swap(tab, shown);
}

}  // namespace Final_Outputs
